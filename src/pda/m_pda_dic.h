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
