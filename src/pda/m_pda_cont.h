// The PDA's content viewer: one mail, word, enemy, memo or help entry, scrolled line by line.
#pragma once
#include "platform/types.h"

constexpr s32 PDA_CONT_WINDOW = 222;  // the text window's height
constexpr s32 PDA_CONT_LINE = 21;

struct PDAContRange {
  f32 height, width;  // content size
  f32 vrange, hrange; // the largest scroll positions
  f32 hstart;         // where the horizontal position starts
};
// The viewer's content size and scroll ranges: text of `lines` lines, or a memo of one or two pages.
PDAContRange M_PDA_Cont_Range(s32 lines, s32 memo, s32 memo_pages);
