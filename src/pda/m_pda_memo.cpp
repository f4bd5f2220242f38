// The PDA's memo page and the memo-get popup.
#include "pda/m_pda_memo.h"

#include <cstdio>

#include "state/vost_dat.h"

// Runs two state machines on zeroed work blocks that their delete callbacks free. The list page
// fades its sprites in, moves a cursor over fourteen rows, hands the chosen memo to a content
// viewer and fades back in when the viewer ends, unless the viewer left a nonzero result. The
// popup has its argument resolved into a page and picture, loads a sprite group and a texture over
// several frames, plays a frame-counted animation, stores the page near its end and can then start
// the automatic PDA driver on that page.
s32 M_PDA_MemoGet_Arg(s32 arg, s32* page, s32* alt, s32* file) {
  s32 p = -1, a = 0, f = -1;
  if (arg >= 0 && arg < PDA_MEMOS) {
    p = arg;
    f = arg;
  } else if (arg == 107 || arg == 108) {
    // Tested before the general 100 range, which would also match: 107 gives page 7 and file 26,
    // 108 gives page 8 and file 27.
    p = arg - 100;
    a = 1;
    f = arg - 81;
  } else if (arg >= 100 && arg < 100 + PDA_MEMOS) {
    // Only pages 7 and 8 have a second picture; the page itself is still the event's to give.
    p = arg - 100;
    f = p;
    std::fprintf(stderr, "vost: pda: memo argument %d: page %d has no alternative picture, stored as normal\n", arg, p);
  } else {
    // The outputs are left untouched on this path, so callers must check the return value.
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

// Page 0 has row 0 to itself and later pages share rows in pairs: 7 and 8 both give row 4, 25
// gives row 13.
s32 memo_row(s32 page) { return page == 0 ? 0 : (page - 1) / 2 + 1; }

// Rebuilds the marks from the stored page state. They are packed from slot 0, so a slot's index is
// not its page number, and unused slots stay null. They start at alpha 0 and wait for state 2 to
// fade them in.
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
    // Odd and even pages form two columns: page 7 lands at x 384, y 128 + 15 * 4 = 188, and page 8
    // in the same row at x 419.
    const f32 x = (p % 2) ? 384.0f : 419.0f;
    w->mark[n] = H_CreateBlbrd(PDA_BLBRD, read ? 67 : 66, x, 128.0f + 15.0f * f32(memo_row(p)), BLBRD_PLAY_LOOP, 18);
    M_PDA_Alpha(w->mark[n], 0);
    ++n;
  }
}

// Takes a list row 0-13, not a page 0-25; a null entry counts as not obtained.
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
  // The cancel buttons are ignored in state 4, while the viewer is up on the same key link. State
  // 5 has no case of its own, so the switch below ends the process in this same frame.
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
    // State 4 comes back here with frame 0, which restarts the fades. The cursor appears and input
    // opens on the 31st pass.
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
        // The marks are rebuilt after this call so that they pick up the read state. The new ones
        // are at alpha 0 and so need no second hide().
        M_PDA_Flag_ReadMemo(w->memo);
        create_marks(w);
        // Cleared before the viewer gets a pointer to it, because state 4 reads it once the viewer
        // is gone.
        w->result = 0;
        w->viewer = startM_PDA_ContProc(p, w->keyLink, 3, 0, w->memo, &w->result, nullptr, -1);
        w->state = 4;
        break;
      }
      if (pad->repeat & PAD_UP)
        w->memo = w->memo == 0 ? MEMOS - 1 : w->memo - 1;
      else if (pad->repeat & PAD_DOWN)
        w->memo = w->memo == MEMOS - 1 ? 0 : w->memo + 1;
      // Memo 13 puts the cursor at 129 + 15 * 13 = 324.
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
  // Without a process no delete callback will run, so the block is freed here and null is
  // returned.
  if (!p) {
    VOST_ASSERT_FAIL();
    custom_free(w);
  }
  return p;
}

s32 M_PDA_Memo_SyncWait(ProcessRecord* page) {
  if (!page || !existProcess(page)) return 0;
  M_PDA_MemoProcWork* w = work(page);
  // Only state 3 counts as ready, so the fade-in and an open viewer both give 0.
  return w && w->state == 3 ? 1 : 0;
}

// ---- the memo-get popup ----

#include "core/h_cdvd.h"
#include "core/h_rwwrap.h"
#include "core/h_snd.h"
#include "engine/core/rwtexture.h"
#include "pda/m_pda_saver.h"

namespace {

constexpr s32 MEMOGET_GROUP = 59;
struct GetParam {
  s32 anim;
  f32 x, y;
};
// Indexed by the enum below, as is the work block's sprite array, so the orders must agree. The
// two prompts share a position because the second replaces the first.
const GetParam arrM_PDA_MemoGet_ParamBlbrd[4] = {{0, 256, 224}, {2, 412, 17}, {3, 412, 17}, {4, -10, 0}};
enum { STAMP = 0, PROMPT = 1, PROMPT2 = 2, SWEEP = 3 };

M_PDA_MemoGetProcWork* getw(ProcessRecord* p) { return static_cast<M_PDA_MemoGetProcWork*>(getProcessData(p)); }

// Runs in state 7 and again from the delete callback, so each pointer and the group flag is
// cleared once released. Sprites go before the group and the texture they draw from.
void M_PDA_MemoGetProcDel_Blbrd(M_PDA_MemoGetProcWork* w) {
  for (BlbrdSprite*& s : w->sprite) {
    H_DestroyBlbrd(s);
    s = nullptr;
  }
  H_DestroyBlbrd(w->picture);
  w->picture = nullptr;
  if (w->groupRequested) {
    _H_ReleaseBlbrdFile(MEMOGET_GROUP, "m_pda_memo", __LINE__);
    w->groupRequested = 0;
  }
  if (w->texture) RwTextureDestroy(w->texture);
  w->texture = nullptr;
  if (w->read) {
    // The reap takes the pending read together with its disc request; the plain free below is for
    // a disc request with no read in flight.
    M_PDA_ReapRead(w->read, w->disc);
    w->read = nullptr;
    w->disc = nullptr;
  } else if (w->disc) {
    H_CDvdFree(w->disc);
    w->disc = nullptr;
  }
}

// Callers return afterwards instead of breaking out of the switch: the shared ++frame would start
// the new state at 1 and skip its frame 0 step.
void next(M_PDA_MemoGetProcWork* w, s32 state) {
  w->state = state;
  w->frame = 0;
}

ProcWord M_PDA_MemoGetProc(ProcessRecord* p) {
  M_PDA_MemoGetProcWork* w = getw(p);
  const u16 pressed = padinfo[0].pressed;
  const s32 f = w->frame;
  switch (w->state) {
    case 0:
      _H_SetupBlbrdFile(MEMOGET_GROUP, "m_pda_memo", __LINE__);
      w->groupRequested = 1;
      // Alternative pictures are numbered after the 26 normal ones: a stored 107 gives 107 - 81 =
      // 26, so MEMO_026.TMX.
      std::snprintf(w->path, sizeof w->path, "BLBRD/MEMO/MEMO_%03d.TMX", w->page < 100 ? w->page : w->page - 81);
      w->disc = H_ReqCDvdRead(w->path, 0);
      next(w, 1);
      return PROC_CONTINUE;
    case 1:
      if (H_ChkSetupEndBlbrd(MEMOGET_GROUP) != 1 || !H_ReqCdvdReadSync(w->disc)) return PROC_CONTINUE;
      w->read = __H_ReqRwWrapRead(RWWRAP_TEXTURE, w->path);
      next(w, 2);
      return PROC_CONTINUE;
    case 2: {
      s32 done = 0;
      // Only done tells that the read has finished; a null texture after that means the picture
      // failed.
      w->texture = static_cast<RwTexture*>(__H_SyncRwWrap(w->read, &done, nullptr));
      if (!done) return PROC_CONTINUE;
      // Dropped so that the teardown does not reap a read that has already finished.
      w->read = nullptr;
      // A missing or damaged picture: the popup goes on without it.
      if (!w->texture) std::fprintf(stderr, "vost: pda: %s: not a picture the texture reader accepts\n", w->path);
      for (s32 i = 0; i < 4; ++i) {
        const GetParam& g = arrM_PDA_MemoGet_ParamBlbrd[i];
        w->sprite[i] = H_CreateBlbrd(MEMOGET_GROUP, g.anim, g.x, g.y, BLBRD_PLAY_LOOP, 197.0f);
        M_SetAlphaBLBRD(0, w->sprite[i], 0);
      }
      if (w->disc) H_CDvdFree(w->disc);
      w->disc = nullptr;
      // Starts at y 458, from where state 3 slides it to 45.
      if (w->texture) w->picture = H_CreateBlbrdTex(w->texture, 144.0f, 458.0f, 512, 512, 0, 198.0f);
      if (w->picture) w->picture->scaleX = w->picture->scaleY = 0.7f;
      next(w, 3);
      return PROC_CONTINUE;
    }
    case 3:
      if (f == 0) {
        startM_MoveBlbrd(p, w->picture, 144.0f, 45.0f, 0.3f);
        ReqSe(41);
      } else if (f == 30) {
        startM_ChgAlphaBlbrd(p, w->sprite[PROMPT], 10, 0, 255);
      } else if (f == 50) {
        // Forces full alpha before state 4 accepts a press; CIRCLE has no effect before then.
        M_SetAlphaBLBRD(0, w->sprite[PROMPT], 255);
        next(w, 4);
        return PROC_CONTINUE;
      }
      break;
    case 4:
      if (pressed & PAD_CIRCLE) {
        M_SetAlphaBLBRD(0, w->sprite[PROMPT], 0);
        startM_ChgAlphaBlbrd(p, w->sprite[PROMPT2], 10, 0, 255);
        next(w, 5);
      }
      return PROC_CONTINUE;
    case 5:
      if (f == 0) {
        M_SetAlphaBLBRD(0, w->sprite[SWEEP], 255);
        startH_MoveBlbrd(p, w->sprite[SWEEP], 0, 0.0f, 468.0f, 120);
      }
      // Plays at frames 10, 15 and so on up to 95, 18 times in all.
      if (f >= 10 && f <= 95 && (f - 10) % 5 == 0) ReqSe(43);
      if (f == 130) ReqSe(139);
      if (f == 160)
        for (BlbrdSprite* s : {w->sprite[PROMPT2], w->sprite[SWEEP], w->picture}) startM_ChgAlphaBlbrd(p, s, 10, 255, 0);
      if (f == 180) {
        // Static, so the pointer handed to the zoom stays valid after this call returns.
        static const f32 one[2] = {1.0f, 1.0f};
        M_SetAlphaBLBRD(0, w->sprite[STAMP], 255);
        if (w->sprite[STAMP]) w->sprite[STAMP]->scaleX = w->sprite[STAMP]->scaleY = 0.0f;
        startH_ZoomBlbrd(p, w->sprite[STAMP], 0, one, 10);
        ReqSe(6);
      }
      // The page is stored only here, after the stamp's 10-frame zoom, so a popup killed earlier
      // stores nothing. The second argument is 1 for the normal picture and 0 for the alternative.
      if (f == 190) {
        if (w->page < 100)
          SetPDAContWork_GetMemo(w->page, 1);
        else
          SetPDAContWork_GetMemo(w->page - 100, 0);
        next(w, 6);
        return PROC_CONTINUE;
      }
      break;
    case 6:
      if (pressed & (PAD_CIRCLE | PAD_CROSS)) {
        static const f32 zero[2] = {0.0f, 0.0f};
        startH_ZoomBlbrd(p, w->sprite[STAMP], 0, zero, 10);
        // CIRCLE wins if both buttons are pressed in one frame.
        const bool open = (pressed & PAD_CIRCLE) != 0;
        ReqSe(open ? 1 : 2);
        next(w, open ? 7 : 9);
      }
      return PROC_CONTINUE;
    case 7:
      // Waits out the 10-frame shrink before destroying the stamp; the driver starts a frame
      // later.
      if (f == 10) M_PDA_MemoGetProcDel_Blbrd(w);
      if (f == 11) {
        const s32 page = w->page < 100 ? w->page : w->page - 100;
        // The page number goes in as the row count, and the driver converts it to a list row: page
        // 8 becomes row 4.
        w->autoTask = startM_PDA_AutoProc(p, 3, 0, page);
        if (!w->autoTask) vostAssertFunc_("m_pda_memo", __LINE__);
        next(w, 8);
        return PROC_CONTINUE;
      }
      break;
    case 8:
      // A driver that failed to start counts as finished, so the popup still ends.
      if (!w->autoTask || !existProcess(w->autoTask) || getProcessStat(w->autoTask) == PROC_STATE_ENDING) next(w, 10);
      return PROC_CONTINUE;
    case 9:
      if (f == 10) {
        next(w, 10);
        return PROC_CONTINUE;
      }
      break;
    default: return PROC_END;
  }
  ++w->frame;
  return PROC_CONTINUE;
}

void M_PDA_MemoGetProcDel(ProcessRecord* p) {
  M_PDA_MemoGetProcWork* w = getw(p);
  if (!w) return;
  M_PDA_MemoGetProcDel_Blbrd(w);
  custom_free(w);
}

}  // namespace

ProcessRecord* startM_PDA_MemoGetProc(ProcessRecord* parent, s32 page) {
  // An argument naming no page stores nothing; one is kept as the page and picture it names.
  s32 pg = 0, alt = 0, file = 0;
  if (!M_PDA_MemoGet_Arg(page, &pg, &alt, &file)) {
    vostAssertFunc_("m_pda_memo", __LINE__);
    return nullptr;
  }
  auto* w = static_cast<M_PDA_MemoGetProcWork*>(
      custom_calloc(1, sizeof(M_PDA_MemoGetProcWork), MEM_CATEGORY_GAME, "m_pda_memo", __LINE__));
  if (!w) {
    vostAssertFunc_("m_pda_memo", __LINE__);
    return nullptr;
  }
  ProcessRecord* p = regProcess__(parent, 2113, "M_PDA_MemoGetProc", M_PDA_MemoGetProc, M_PDA_MemoGetProcDel, w);
  if (!p) {
    custom_free(w);
    vostAssertFunc_("m_pda_memo", __LINE__);
    return nullptr;
  }
  // State 0 builds the file path from this, so it must be set before the first step. Argument 112
  // is kept as 12 and 107 as 107: from here on, 100 or more means an alternative picture.
  w->page = alt ? 100 + pg : pg;
  return p;
}

ProcessRecord* startM_PDA_MemoGetProc_Test(ProcessRecord* parent) { return startM_PDA_MemoGetProc(parent, 24); }
