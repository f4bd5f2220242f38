// The PDA's glossary page: its word names by kana row, and the ten-line list window it shares with
// the help page.
#pragma once
#include "platform/types.h"

constexpr s32 PDA_DIC_ROWS = 10;
extern const s32 m_pda_dic_size[PDA_DIC_ROWS];   // slots per row
extern const s32 m_pda_dic_named[PDA_DIC_ROWS];  // slots holding a word
extern const char* const m_pda_dic_cate_str[PDA_DIC_ROWS];

// The word name of (row, slot); the empty text outside the rows.
const char* M_PDA_DicMenuStr(s32 row, s32 slot);

// The list window over `count` entries (visible = min(count, 10) lines): the cursor's list position,
// its line on screen and the position shown on line 0.
struct PDAListWin {
  s32 count;
  s32 visible;
  s32 index;
  s32 line;
  s32 top;
};
void M_PDA_ListWin_Set(PDAListWin* w, s32 count);
// One frame of list input: a fresh UP at the start or DOWN at the end jumps to the other end; the
// repeat word moves by one and stops at the ends. Returns 1 when the lines must be redrawn.
s32 M_PDA_ListWin_Move(PDAListWin* w, u16 pressed, u16 repeat);
// The list position shown on line k (k below visible).
s32 M_PDA_ListWin_Entry(const PDAListWin* w, s32 k);

struct ProcessRecord;
struct BlbrdSprite;

constexpr s32 PDA_LIST_LINES = 10;
constexpr s32 PDA_LIST_TABS = 10;

// What a list page (the glossary, the help) shows: its tabs, their entries and how they look.
struct PDAListPageDef {
  s32 kind;       // content kind: 1 glossary, 4 help
  s32 page;       // page number (its title)
  s32 tabs;
  const s32* size;  // entries per tab
  const char* const* heading;
  f32 headingX[PDA_LIST_TABS];
  s32 tabCursorAnim;
  f32 tabCursorX, tabCursorStep;
  f32 leftX, rightX;
  s32 fixedIcon;  // -1: each word's own icon (icon number + 25), recreated with its line
  const char* (*name)(s32 tab, s32 entry);
  const char* empty;
};
extern const PDAListPageDef m_pda_dic_def;

struct PDAListPageWork {
  const PDAListPageDef* def;
  ProcessRecord* title;
  ProcessRecord* viewer;
  ProcessRecord* bar;
  void* keyLink;
  BlbrdSprite* rowCursor;
  BlbrdSprite* tabCursor;
  BlbrdSprite* icon[PDA_LIST_LINES];
  BlbrdSprite* mark[PDA_LIST_LINES];
  BlbrdSprite* barSprite;
  BlbrdSprite* left;
  BlbrdSprite* right;
  ProcessRecord* line[PDA_LIST_LINES];
  ProcessRecord* heading[PDA_LIST_TABS];
  s16 state;  // 0 build, 1 title, 2 opening, 3 re-show, 4 input, 5 viewer, 6 end
  s32 tab;
  PDAListWin win;
  s32 frame;
  s32 count[PDA_LIST_TABS];
  s16 list[PDA_LIST_TABS][255];
  s32 result;
};
using PDADicPageWork = PDAListPageWork;

ProcessRecord* startM_PDA_ListPage(ProcessRecord* pda, void* keyLink, const PDAListPageDef* def, const char* name,
                                   void (*del)(ProcessRecord*));
ProcessRecord* startM_PDA_DicProc(ProcessRecord* pda, void* keyLink);
s32 M_PDA_Dic_SyncWait(ProcessRecord* page);
// 1 while a list page takes list input.
s32 M_PDA_ListPage_SyncWait(ProcessRecord* page);
