// The PDA shell: the device, its main menu of six pages and the pages' counters.
#pragma once
#include "platform/types.h"

constexpr s32 PDA_PAGES = 6;

// The unread and total counts a page's icon shows (pages 0-4: mail, glossary, enemy data, memo,
// help); 0 for another page.
void M_PDA_MenuCount(s32 page, s32* unread, s32* total);
// The icon's counter text ("%3d/%3d"), and the hunter points above the menu ("HUNTER-POINT %6d"):
// the run's points and its quest bonus while the hero is on a dungeon map, else 0.
void M_PDA_MenuNumStr(s32 page, char* out, u32 size);
s32 M_PDA_HunterPoint();
void M_PDA_HunterPointStr(char* out, u32 size);
