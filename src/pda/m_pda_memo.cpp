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

// ---- the memo page ----

#include "core/hh_pad.h"
#include "core/memory.h"
#include "core/vost_assert.h"
#include "core/vosttask.h"
#include "pda/m_pda.h"
#include "pda/m_pda_cont.h"
#include "pda/m_pda_dat.h"
#include "pda/m_pda_util.h"
#include "ui2d/h_blbrd.h"

namespace {

constexpr s32 MEMO_PAGES = 26, MEMOS = 14;

M_PDA_MemoProcWork* work(ProcessRecord* p) { return static_cast<M_PDA_MemoProcWork*>(getProcessData(p)); }

s32 memo_row(s32 page) { return page == 0 ? 0 : (page - 1) / 2 + 1; }

void create_marks(M_PDA_MemoProcWork* w) {
  for (BlbrdSprite*& m : w->mark) {
    H_DestroyBlbrd(m);
    m = nullptr;
  }
  const PDAWork* pda = St_GetPDAWork();
  s32 n = 0;
  for (s32 p = 0; p < MEMO_PAGES; ++p) {
    if (pda->memoStat[p] == 0) continue;
    const bool read = pda->memoWord[p] != 0;
    const f32 x = (p % 2) ? 384.0f : 419.0f;
    w->mark[n] = H_CreateBlbrd(PDA_BLBRD, read ? 67 : 66, x, 128.0f + 15.0f * f32(memo_row(p)), BLBRD_PLAY_LOOP, 18);
    M_PDA_Alpha(w->mark[n], 0);
    ++n;
  }
}

bool obtained(s32 memo) {
  const PDAContWork* e = AddrPDAContWork(3, 0, memo);
  return e && (e->flags & 0x1u);
}

void hide(M_PDA_MemoProcWork* w) {
  M_PDA_Alpha(w->list, 0);
  M_PDA_Alpha(w->cursor, 0);
  for (BlbrdSprite* m : w->mark) M_PDA_Alpha(m, 0);
}

ProcWord M_PDA_MemoProc(ProcessRecord* p) {
  M_PDA_MemoProcWork* w = work(p);
  ProcessRecord* key = M_PDA_KeyOf(w->keyLink);
  const PadInfo* pad = M_PDA_PadInfo(key);
  const bool input = pad && !M_PDA_KeyInvalid(key);
  if (input && w->state != 4 && w->state != 5 && (pad->pressed & (PAD_TRIANGLE | PAD_CROSS))) {
    startM_PDA_AccessRandomDraw(p);
    w->state = 5;
  }
  switch (w->state) {
    case 0:
      w->cursorY = 129.0f;
      w->list = H_CreateBlbrd(PDA_BLBRD, 2, 71, 76, BLBRD_PLAY_LOOP, 97);
      w->cursor = H_CreateBlbrd(PDA_BLBRD, 13, 367, w->cursorY, BLBRD_PLAY_LOOP, 17);
      M_PDA_Alpha(w->list, 0);
      M_PDA_Alpha(w->cursor, 0);
      create_marks(w);
      w->title = startM_PDA_TitleDraw(p, 3);
      w->frame = 0;
      w->state = 2;
      [[fallthrough]];
    case 2:
      if (w->frame == 0) {
        __startH_BlbrdFadeInDraw(p, w->list, 0);
        for (BlbrdSprite* m : w->mark)
          if (m) __startH_BlbrdFadeInDraw(p, m, 0);
      }
      if (++w->frame > 30) {
        M_PDA_Alpha(w->cursor, 255);
        w->frame = 0;
        w->state = 3;
      }
      break;
    case 3:
      if (!input) break;
      if ((pad->pressed & PAD_CIRCLE) && obtained(w->memo)) {
        startM_PDA_AccessRandomDraw(p);
        hide(w);
        M_PDA_Flag_ReadMemo(w->memo);
        create_marks(w);
        w->result = 0;
        w->viewer = startM_PDA_ContProc(p, w->keyLink, 3, 0, w->memo, &w->result, nullptr, -1);
        w->state = 4;
        break;
      }
      if (pad->repeat & PAD_UP)
        w->memo = w->memo == 0 ? MEMOS - 1 : w->memo - 1;
      else if (pad->repeat & PAD_DOWN)
        w->memo = w->memo == MEMOS - 1 ? 0 : w->memo + 1;
      if (w->cursor) w->cursor->y = w->cursorY + 15.0f * f32(w->memo);
      break;
    case 4:
      if (w->viewer && existProcess(w->viewer) && getProcessStat(w->viewer) != PROC_STATE_ENDING) break;
      w->viewer = nullptr;
      if (w->result != 0) return PROC_END;
      w->frame = 0;
      w->state = 2;
      break;
    default:
      return PROC_END;
  }
  return PROC_CONTINUE;
}

void M_PDA_MemoProcDel(ProcessRecord* p) {
  M_PDA_MemoProcWork* w = work(p);
  if (!w) return;
  H_DestroyBlbrd(w->list);
  H_DestroyBlbrd(w->cursor);
  for (BlbrdSprite* m : w->mark) H_DestroyBlbrd(m);
  custom_free(w);
}

}  // namespace

ProcessRecord* startM_PDA_MemoProc(ProcessRecord* pda, void* keyLink) {
  auto* w = static_cast<M_PDA_MemoProcWork*>(custom_calloc(1, sizeof(M_PDA_MemoProcWork), MEM_CATEGORY_GAME, "m_pda_memo", __LINE__));
  if (!w) {
    VOST_ASSERT_FAIL();
    return nullptr;
  }
  w->keyLink = keyLink;
  ProcessRecord* p = regProcess__(pda, 2113, "M_PDA_MemoProc", M_PDA_MemoProc, M_PDA_MemoProcDel, w);
  if (!p) {
    VOST_ASSERT_FAIL();
    custom_free(w);
  }
  return p;
}

s32 M_PDA_Memo_SyncWait(ProcessRecord* page) {
  if (!page || !existProcess(page)) return 0;
  M_PDA_MemoProcWork* w = work(page);
  return w && w->state == 3 ? 1 : 0;
}
