// The accepted-quest screen: reporting a quest done with its requested item, or refusing it; its
// send pointer and help bar.
#pragma once
#include "platform/types.h"

struct ProcessRecord;
struct BlbrdSprite;
struct QstWork;

constexpr s32 QST_TRUST_MAX = 20;
constexpr s32 QSTSEL_SPRITES = 22;
constexpr s32 QSTSEL_TEXTS = 24;

struct QstSelWork {
  ProcessRecord* send;    // the send pointer
  ProcessRecord* help;    // the help bar
  ProcessRecord* detail;  // the detail board
  ProcessRecord* dialog;  // the message dialog
  s16 state;
  s16 step;
  s32 mode;  // 0 report, 1 refuse
  BlbrdSprite* sprite[QSTSEL_SPRITES];
  ProcessRecord* canvas[QSTSEL_TEXTS];
  s16 select;  // the selected quest row
  s16 source;  // item source: 0 home storage, 1 held, 2 equipped
  s32 frame;
  s16 sub;     // index into the sub-state functions
  s16 input;   // 0 choosing a quest, 1 choosing the item source
  s16 answer;  // -1 leave, 0 detail board to view, 2 detail board to complete
  u16 storage, held, equipped;
  s32 setup;  // 1 once the billboard groups were requested
  QstWork* slot;
};

struct QstSelSendWork {
  BlbrdSprite* piece[3];
  s16 state;
  s32 frame;
  s32 end, update;
  s32 row, column, next;
};

struct QstSelHelpWork {
  BlbrdSprite* piece[8];
  s16 state;
  s32 frame;
  s32 toggle, shown, fade, dir;  // dir: 1 fade in, 0 fade out
};

// The accepted quests: mode 0 reports (the hub's quest command), mode 1 refuses (the guild).
ProcessRecord* startM_QstSelProc(ProcessRecord* parent, s32 mode);
// The staff menu's copy: report mode, no parent, the HUD left alone.
ProcessRecord* startM_QstSelTestProc(ProcessRecord* parent);
// The guild's report-and-refuse page: the screen in refuse mode, waited for.
ProcessRecord* startM_GldRfsProc(ProcessRecord* parent);

// Prints the three numbers of row `row` (every row for -1) moved down by `dy` and with the alpha
// byte `alpha` (negative: the table's), and those of the other rows plainly.
void M_QstSel_SetNumFnt_Param(ProcessRecord* p, s32 row, f32 dy, s32 alpha);
// The next item source from `source` by `dir` (-1, +1) over 0, 1, 2, skipping those with no piece;
// `source` itself when no other has one.
s16 M_QstSel_NextSource(s16 source, s32 dir, const u16 count[3]);

// Completes the selected quest: takes its item from the source, raises the client's trust, pays one
// gift tier when the trust reaches it, pays the reward and empties the slot.
void M_QstSel_ItemMl(ProcessRecord* p);
// What a refusal leaves behind once its row has faded: the client's trust falls by 4 (not below 0)
// and the quest leaves its slot.
void M_QstSel_QstRfs_Done(ProcessRecord* p);
