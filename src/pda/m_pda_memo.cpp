// The PDA's memo page and the memo-get popup.
#include "pda/m_pda_memo.h"

#include <cstdio>

#include "state/vost_dat.h"

s32 M_PDA_MemoGet_Arg(s32 arg, s32* page, s32* alt, s32* file) {
  s32 p = -1, a = 0, f = -1;
  if (arg >= 0 && arg < PDA_MEMOS) {
    p = arg;
    f = arg;
  } else if (arg == 107 || arg == 108) {
    p = arg - 100;
    a = 1;
    f = arg - 81;
  } else if (arg >= 100 && arg < 100 + PDA_MEMOS) {
    // Only pages 7 and 8 have a second picture; the page itself is still the event's to give.
    p = arg - 100;
    f = p;
    std::fprintf(stderr, "vost: pda: memo argument %d: page %d has no alternative picture, stored as normal\n", arg, p);
  } else {
    std::fprintf(stderr, "vost: pda: memo argument %d names no memo page\n", arg);
    return 0;
  }
  if (page) *page = p;
  if (alt) *alt = a;
  if (file) *file = f;
  return 1;
}
