// The PDA shell: the device sliding on and off the screen, its key task (the PDA's own copy of the
// controller, the button lamps and the screen saver switch), the main menu of six pages with their
// counters, and the page protocol every page follows.
#pragma once
#include "core/hh_pad.h"
#include "engine/core/rwengine.h"
#include "platform/types.h"

struct ProcessRecord;
struct BlbrdSprite;

constexpr s32 PDA_PAGES = 6;

using PDAPageStart = ProcessRecord* (*)(ProcessRecord* pda, void* keyLink);
using PDAPageWait = s32 (*)(ProcessRecord* page);
extern const PDAPageStart m_pda_func[PDA_PAGES];
extern const PDAPageWait m_pda_wait_func[PDA_PAGES - 1];

struct PDAProcWork {
  ProcessRecord* body;
  ProcessRecord* menu;
  ProcessRecord* page;
  s16 state;  // 0-9
  s16 pageNo; // the page last chosen; -1 after CROSS in the menu
  s32 dungeon;
};

struct PDABodyWork {
  ProcessRecord* key;  // first field: the pages reach the key task through a link to this record
  BlbrdSprite* body;
  BlbrdSprite* s11;
  BlbrdSprite* s51;
  BlbrdSprite* s61;
  BlbrdSprite* screen;
  BlbrdSprite* s59;
  s16 state;  // 0 create, 2 opening, 3 open, 4 closing, 5 closed, 6 end
  s16 frame;
  s32 dungeon;
  RwIm2DVertex mask[4][4];
  RwIm2DVertex shade[4];
};

enum : s32 { PDA_LAMP_UP, PDA_LAMP_RIGHT, PDA_LAMP_LEFT, PDA_LAMP_DOWN, PDA_LAMP_TRIANGLE, PDA_LAMP_SQUARE,
             PDA_LAMP_CROSS, PDA_LAMP_CIRCLE, PDA_LAMPS };

struct PDAKeyWork {
  ProcessRecord* saver;
  BlbrdSprite* lamp[PDA_LAMPS];
  s16 state;  // 0 create, 1 lamp flash, 2 running, 3 end
  s32 frame;
  s32 saverOn;
  s32 keyLock;
  PadInfo pad;  // the PDA's own copy of pad 0
};

struct PDAMenuWork {
  void* keyLink;
  ProcessRecord* title;
  BlbrdSprite* cursor;
  BlbrdSprite* icon[PDA_PAGES];
  BlbrdSprite* badge[PDA_PAGES - 1];
  s16 state;  // 0 create, 1 title, 2 fade-in, 3 input, 4 chosen, 5 end
  s32 frame;
  s16 select;
  s16 column, row;
};

extern s32 g_keyLock;
extern void* g_pTskKey;

ProcessRecord* startM_PDAProc(ProcessRecord* parent);
ProcessRecord* startM_PDAProc2(ProcessRecord* parent);
ProcessRecord* startM_PDAProc_test(ProcessRecord* parent);
// 1 while the shell waits for a choice in the main menu.
s32 M_PDA_SyncWait(ProcessRecord* pda);
// Whether the open page (0-4) takes list input; 0 while no page of those runs.
s32 M_PDA_Menu_SyncWait(ProcessRecord* pda);
void* M_PDA_KeyTask(ProcessRecord* pda);

// The key task behind a key-task link (its first field), or null.
ProcessRecord* M_PDA_KeyOf(void* keyLink);
PadInfo* M_PDA_PadInfo(ProcessRecord* key);
s32 M_PDA_KeyInvalid(ProcessRecord* key);
void M_PDA_SetKeyLock(ProcessRecord* key, s32 lock);

ProcessRecord* startM_PDA_MenuDraw(ProcessRecord* parent, s32 page, void* keyLink);

// The unread and total counts a page's icon shows (pages 0-4: mail, glossary, enemy data, memo,
// help); 0 for another page.
void M_PDA_MenuCount(s32 page, s32* unread, s32* total);
// The icon's counter text ("%3d/%3d"), and the hunter points above the menu ("HUNTER-POINT %6d"):
// the run's points and its quest bonus while the hero is on a dungeon map, else 0.
void M_PDA_MenuNumStr(s32 page, char* out, u32 size);
s32 M_PDA_HunterPoint();
void M_PDA_HunterPointStr(char* out, u32 size);
