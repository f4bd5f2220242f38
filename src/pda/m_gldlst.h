// The guild's quest list: the offered quests as client panels, the viewing fee, and the refill
// after the detail board closes.
#pragma once
#include "platform/types.h"

struct ProcessRecord;

// The viewing fee of a quest: 5 % of its reward in single precision, truncated.
s32 M_GldLst_Fee(s32 reward);
// Charges the fee of the selected quest when fewer than six quests are accepted and the money
// reaches it: 1 charged, 0 short of money, -1 six quests already accepted.
s32 M_GldLst_Charge(s32 reward);
// After a detail view: the viewed quest leaves the list and, when the count stays, a new one joins.
void M_GldLst_Refill(ProcessRecord* p);

// ---- the screen ----
#include "pda/m_qst.h"

struct BlbrdSprite;

constexpr s32 GLDLST_PAGE_SPRITES = 7;  // bottom bar, ornament, selection frame, two ornaments, two arrows
constexpr s32 GLDLST_COLUMNS = 4;
constexpr s32 GLDLST_MARKS = 9;

struct GldLstWork {
  QstGenWork gen;  // first: the generation reads the process data as its work (gen.sel: the selected quest)
  s16 state;       // 0-6
  s16 phase;
  ProcessRecord* detail;
  ProcessRecord* dialog;
  BlbrdSprite* page[GLDLST_PAGE_SPRITES];
  BlbrdSprite* panel[GLDLST_COLUMNS];
  BlbrdSprite* tens[GLDLST_COLUMNS][GLDLST_MARKS];
  BlbrdSprite* units[GLDLST_COLUMNS][GLDLST_MARKS];
  s32 column;                 // the cursor column, 0-3
  s32 table[GLDLST_COLUMNS];  // the quest shown in each column, -1 none
  s32 frame;
  s32 visible;  // min(quests, 4)
  s16 spare0;
  s32 spare1;
  s16 sub;  // index into m_gldlst_func
};

// The guild's quest list ("M_GldLstProc"); null when its work cannot be had. It ends by itself.
ProcessRecord* startM_GldLstProc(ProcessRecord* parent);
// One frame of the list's keys (the selection, the columns, the pages of four), as the screen reads
// them in its waiting states; exposed for the tests of its paging.
void M_GldLst_Ctrl(ProcessRecord* p);
