// The item widgets and rules shared by the item screens: alchemy, item use, the icon cache, the
// category filters.
#pragma once
#include "platform/types.h"

struct ProcessRecord;
struct RwTexture;

// ---- Alchemy ----
// The item that a and b make together (in either order), 0xFFFF when they make nothing. With a hint
// flag, the flag is 1 when the recipe's better result needs more Preparation than the player has.
u16 _H_AnsAlchemy(u16 a, u16 b, u32* hint);

// ---- Item use ----
// Applies a consumable to the player: 1 used (the caller removes one piece), 0 refused (nothing has
// changed).
s32 H_UseItem(u16 item);
// The consumable record of an item, or null when the item is not a consumable with a record.
struct item_data_fmt;
const item_data_fmt* H_GetItemDataFmt(u16 item);
