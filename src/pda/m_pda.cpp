// The PDA shell.
#include "pda/m_pda.h"

#include <cstdio>

#include "core/vost_assert.h"
#include "state/vost_dat.h"

namespace {

const s32 kRunBonus[7] = {0, 2000, 4000, 8000, 16000, 32000, 64000};

// Counts come from the save record as they were stored; the text shows what a signed number of
// them reads.
s32 count(u32 v) { return s32(v > 0x7FFFFFFFu ? 0x7FFFFFFFu : v); }

}  // namespace

void M_PDA_MenuCount(s32 page, s32* unread, s32* total) {
  const PDAWork* p = St_GetPDAWork();
  s32 u = 0, t = 0;
  switch (page) {
    case 0: u = count(p->mailRecv), t = count(p->mailNum); break;
    case 1: u = count(p->dicCnt[1]), t = count(p->dicCnt[0]); break;
    case 2: u = count(p->enemyCnt[1]), t = count(p->enemyCnt[0]); break;
    case 3: u = count(p->memoNum0), t = count(p->memoNum); break;
    case 4: u = count(p->helpCnt[1]), t = count(p->helpCnt[0]); break;
    default: break;
  }
  if (unread) *unread = u;
  if (total) *total = t;
}

void M_PDA_MenuNumStr(s32 page, char* out, u32 size) {
  if (!out || size == 0) return;
  s32 u, t;
  M_PDA_MenuCount(page, &u, &t);
  std::snprintf(out, size, "%3d/%3d", u, t);
}

s32 M_PDA_HunterPoint() {
  u16 gmap = St_GetGlobalMapId(0);
  if (gmap < 1 || gmap > 135) return 0;
  const GldWork* g = GetRankWork();
  s32 run = g->runCount;
  if (run < 0 || run > 6) {
    VOST_ASSERT_FAIL();
    run = run < 0 ? 0 : 6;
  }
  return s32(g->runPoint + u32(kRunBonus[run]));
}

void M_PDA_HunterPointStr(char* out, u32 size) {
  if (!out || size == 0) return;
  std::snprintf(out, size, "HUNTER-POINT %6d", M_PDA_HunterPoint());
}
