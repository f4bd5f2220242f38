// The PDA's common look: title bar, access animation, fade-ins and the list scroll bar.
#include "pda/m_pda_util.h"

#include <cstring>

#include "core/h_cdvd.h"
#include "core/h_rwwrap.h"
#include "core/memory.h"
#include "engine/core/rwtexture.h"
#include "core/vost_assert.h"
#include "core/vosttask.h"
#include "engine/plugins/rprandom.h"
#include "platform/text/sjis.h"
#include "ui2d/h_blbrd.h"
#include "ui2d/h_msgdlg.h"
#include "ui2d/s_chrfnt.h"

// Runs the small animated parts that PDA screens share, each as its own process. A start function
// allocates a work record, fills in the parameters and registers a step function that advances the
// animation a little per call until it returns PROC_END; the delete function then releases the
// record and any sprite it owns. Text fades are layered: the title starts a string fade, which
// starts one fade per glyph. M_PDA_ReapRead differs in being registered without a parent, so that
// it can outlast the screen that gave up its read.
const char* const m_pda_title_str[PDA_TITLES] = {
    "【メインメニュー】"_sj, "【メール】"_sj, "【用語辞典】"_sj, "【敵】"_sj,
    "【睡院メモ】"_sj,       "【ヘルプ】"_sj, "【コンフィグ】"_sj,
};
// Colour components from 0 to 1. M_PDA_Canvas uses the first three and takes the alpha from its
// caller.
const f32 m_pda_nmlfnt_col[4] = {0.078f, 0.797f, 0.227f, 1.0f};

namespace {

constexpr u32 PDA_PRIORITY = 2113;

// The start functions set only their parameters and count on zeroed memory for state 0, frame 0
// and null pointers. A failed allocation gives null, which reg() passes on as a null process.
template <typename W>
W* alloc_work(s32 line) {
  auto* w = static_cast<W*>(custom_calloc(1, sizeof(W), MEM_CATEGORY_GAME, "m_pda_util", line));
  if (!w) VOST_ASSERT_FAIL();
  return w;
}

// Registers a process with its record; a failure frees the record and says so.
template <typename W>
ProcessRecord* reg(ProcessRecord* parent, const char* name, ProcFunc f, DellFunc d, W* w) {
  if (!w) return nullptr;
  ProcessRecord* p = regProcess__(parent, PDA_PRIORITY, name, f, d, w);
  if (!p) {
    VOST_ASSERT_FAIL();
    custom_free(w);
  }
  return p;
}

// The whole delete function for fades, which own nothing but their record; the title and access
// versions call it last, after reading their sprite from the record.
void free_work(ProcessRecord* p) { custom_free(getProcessData(p)); }

ProcessRecord* canvas_of(ProcessRecord** link) { return link ? *link : nullptr; }

// ---- title bar ----

ProcWord M_PDA_TitleDraw(ProcessRecord* p) {
  auto* w = static_cast<PDATitleWork*>(getProcessData(p));
  switch (w->state) {
    case 0: {
      w->bar = H_CreateBlbrd(PDA_BLBRD, 31, 439.0f, 114.0f, BLBRD_PLAY_LOOP, 17.0f);
      // Zero width at first; state 1 stretches it in twelve steps.
      if (w->bar) w->bar->scaleX = 0.0f;
      // Alpha 0 hides the title until the glyph fade reveals it.
      w->canvas = M_PDA_Canvas(p, 75.0f, 93.0f, 16.0f, 0.0f);
      if (w->canvas) S_CHRFNT_SjisPrintf(w->canvas, "%s", m_pda_title_str[w->title]);
      w->frame = 0;
      w->state = 1;
      break;
    }
    case 1:
      if (w->frame < 12) {
        if (w->bar) w->bar->scaleX += 1.0f / 12.0f;
      } else if (w->frame == 12) {
        // Twelve additions of 1/12 need not sum to exactly 1 in floating point, so the final width
        // is set outright.
        if (w->bar) w->bar->scaleX = 1.0f;
        // Titles are double-byte text, so bytes / 2 is the glyph count: 10 bytes make 5 glyphs.
        s32 glyphs = s32(std::strlen(m_pda_title_str[w->title]) / 2);
        w->fade = startM_PDA_FadeInStrN(p, &w->canvas, glyphs < 1 ? 1 : glyphs, 3, 30);
      } else if (!w->fade || getProcessStat(w->fade) == PROC_STATE_ENDING || !existProcess(w->fade)) {
        // The pointer is dropped as soon as the fade is over or if it never started, because the
        // process record does not outlive its process.
        w->fade = nullptr;
        w->state = 2;
      }
      // Counting on past 12 ensures that the fade is started only once.
      ++w->frame;
      break;
    case 3:
      return PROC_END;
    default:
      break;
  }
  return PROC_CONTINUE;
}

void M_PDA_TitleDrawDel(ProcessRecord* p) {
  auto* w = static_cast<PDATitleWork*>(getProcessData(p));
  if (w) H_DestroyBlbrd(w->bar);
  free_work(p);
}

// ---- access animation ----

ProcWord M_PDA_AccessDraw(ProcessRecord* p) {
  auto* w = static_cast<PDAAccessWork*>(getProcessData(p));
  switch (w->state) {
    case 0:
      // Variants 0-2 select animations 52-54.
      w->sprite = H_CreateBlbrd(PDA_BLBRD, 52 + w->variant, 58.0f, 43.0f, BLBRD_PLAY_END, 11.0f);
      w->state = 1;
      break;
    case 1:
      // The 62nd call in this state moves on, and the call after that ends the process.
      if (++w->frame > 61) w->state = 2;
      break;
    default:
      return PROC_END;
  }
  return PROC_CONTINUE;
}

void M_PDA_AccessDrawDel(ProcessRecord* p) {
  auto* w = static_cast<PDAAccessWork*>(getProcessData(p));
  if (w) H_DestroyBlbrd(w->sprite);
  free_work(p);
}

// ---- fade-ins ----

ProcWord M_PDA_FadeInChar(ProcessRecord* p) {
  auto* w = static_cast<PDAFadeCharWork*>(getProcessData(p));
  if (w->k >= w->frames) return PROC_END;
  // Using k + 1 makes the ramp end at full opacity: with 30 frames it runs from 1/30 to 30/30, and
  // the call that sets 1.0 also ends the process.
  S_CHRFNT_SetAlphaPN(canvas_of(w->canvas), w->n, f32(w->k + 1) / f32(w->frames));
  return ++w->k >= w->frames ? PROC_END : PROC_CONTINUE;
}

ProcWord M_PDA_FadeInStr(ProcessRecord* p) {
  auto* w = static_cast<PDAFadeStrWork*>(getProcessData(p));
  if (w->k >= w->frames) return PROC_END;
  M_CHRFNT_SetAlphaP(canvas_of(w->canvas), f32(w->k + 1) / f32(w->frames));
  return ++w->k >= w->frames ? PROC_END : PROC_CONTINUE;
}

// Null counts as ended, so a fade that could not be started never keeps its parent waiting.
// Existence is tested before the state is read from the record.
bool ended(ProcessRecord* p) { return !p || !existProcess(p) || getProcessStat(p) == PROC_STATE_ENDING; }

// The phase runs 0..step: at step - 1 the next glyph starts, at step the glyph index moves on.
ProcWord M_PDA_FadeInStrN(ProcessRecord* p) {
  auto* w = static_cast<PDAFadeStrNWork*>(getProcessData(p));
  // The glyph fades are children of this process, so it stays until the last one is over; ending
  // earlier would take that one down with it.
  if (w->next >= w->count) return ended(w->last) ? PROC_END : PROC_CONTINUE;
  // With step 3 the phase goes 0, 1, 2 (start a glyph), 3 (advance the index), so a glyph starts
  // every fourth call, not every third. At 30 frames several glyphs fade at the same time.
  if (w->phase == w->step - 1) w->last = startM_PDA_FadeInChar(p, w->canvas, w->next, w->frames);
  if (w->phase == w->step) {
    ++w->next;
    w->phase = 0;
  } else {
    ++w->phase;
  }
  return PROC_CONTINUE;
}

// ---- a picture read its screen no longer waits for ----

// The reader thread still owns a request a screen gave up (the saver switched off or the PDA
// closed while a picture loaded): this process waits for it and destroys what it brings.
struct SaverReapWork {
  RwWrapReq* read;
  CDvdReadReq* disc;
};

ProcWord M_PDA_SaverReap(ProcessRecord* p) {
  auto* w = static_cast<SaverReapWork*>(getProcessData(p));
  s32 done = 0;
  auto* t = static_cast<RwTexture*>(__H_SyncRwWrap(w->read, &done, nullptr));
  if (!done) return PROC_CONTINUE;
  if (t) RwTextureDestroy(t);
  w->read = nullptr;
  return PROC_END;
}

// Frees the disc request whether or not the wait was completed.
void M_PDA_SaverReapDel(ProcessRecord* p) {
  auto* w = static_cast<SaverReapWork*>(getProcessData(p));
  if (w && w->disc) H_CDvdFree(w->disc);
  custom_free(w);
}

}  // namespace

// Takes over both requests, so the caller must forget its pointers after the call.
void M_PDA_ReapRead(RwWrapReq* read, CDvdReadReq* disc) {
  auto* w = static_cast<SaverReapWork*>(custom_calloc(1, sizeof(SaverReapWork), MEM_CATEGORY_GAME, "m_pda_util", __LINE__));
  ProcessRecord* p = w ? regProcess__(nullptr, PDA_PRIORITY, "M_PDA_SaverReap", M_PDA_SaverReap, M_PDA_SaverReapDel, w) : nullptr;
  if (p) {
    w->read = read;
    w->disc = disc;
    return;
  }
  custom_free(w);
  if (disc) H_CDvdFree(disc);
}


ProcessRecord* M_PDA_Canvas(ProcessRecord* parent, f32 x, f32 y, f32 depth, f32 alpha) {
  const f32* c = m_pda_nmlfnt_col;
  return S_CHRFNT_CreateCanvas(parent, 0, 0, 0xFFFFFFFFu, x, y, 512.0f, 448.0f, 0.0f, 0.0f, depth, c[0], c[1], c[2],
                               alpha);
}

// Clamps before narrowing to a byte; otherwise 256 would wrap to 0 and -1 to 255.
void M_PDA_Alpha(BlbrdSprite* s, s32 a) {
  if (s) M_SetAlphaBLBRD(0, s, u8(a < 0 ? 0 : a > 255 ? 255 : a));
}

// The main menu's title comes first in the table, hence the shift by one: page -1 uses title 0 and
// page 5 uses title 6. Any other page is reported and shown as the main menu.
ProcessRecord* startM_PDA_TitleDraw(ProcessRecord* parent, s32 page) {
  if (page < -1 || page >= PDA_TITLES - 1) {
    VOST_ASSERT_FAIL();
    page = -1;
  }
  auto* w = alloc_work<PDATitleWork>(__LINE__);
  if (w) w->title = s16(page + 1);
  return reg(parent, "M_PDA_TitleDraw", M_PDA_TitleDraw, M_PDA_TitleDrawDel, w);
}

ProcessRecord* startM_PDA_AccessDraw(ProcessRecord* parent, s32 variant) {
  if (variant < 0 || variant > 2) {
    VOST_ASSERT_FAIL();
    variant = 0;
  }
  auto* w = alloc_work<PDAAccessWork>(__LINE__);
  if (w) w->variant = s16(variant);
  return reg(parent, "M_PDA_AccessDraw", M_PDA_AccessDraw, M_PDA_AccessDrawDel, w);
}

ProcessRecord* startM_PDA_AccessRandomDraw(ProcessRecord* parent) {
  return startM_PDA_AccessDraw(parent, s32(RpRandom() % 3u));
}

// At least one frame, since the alpha step divides by this value. The canvas argument is the
// address of the owner's pointer, which has to stay valid as long as the fade runs.
ProcessRecord* startM_PDA_FadeInChar(ProcessRecord* parent, ProcessRecord** canvas, s32 n, s32 frames) {
  auto* w = alloc_work<PDAFadeCharWork>(__LINE__);
  if (w) *w = {canvas, frames < 1 ? 1 : frames, 0, n};
  return reg(parent, "M_PDA_FadeInChar", M_PDA_FadeInChar, free_work, w);
}

ProcessRecord* startM_PDA_FadeInStrN(ProcessRecord* parent, ProcessRecord** canvas, s32 count, s32 step, s32 frames) {
  auto* w = alloc_work<PDAFadeStrNWork>(__LINE__);
  // A step of 0 would advance the index at phase 0 without ever starting a glyph, so it is raised
  // to 1. The braces follow the field order: canvas, last, frames, step, count, phase, next.
  if (w) *w = {canvas, nullptr, frames < 1 ? 1 : frames, step < 1 ? 1 : step, count < 1 ? 1 : count, 0, 0};
  return reg(parent, "M_PDA_FadeInStrN", M_PDA_FadeInStrN, free_work, w);
}

ProcessRecord* startM_PDA_FadeInStr(ProcessRecord* parent, ProcessRecord** canvas, s32 frames) {
  auto* w = alloc_work<PDAFadeStrWork>(__LINE__);
  if (w) *w = {canvas, frames < 1 ? 1 : frames, 0};
  return reg(parent, "M_PDA_FadeInStr", M_PDA_FadeInStr, free_work, w);
}

// Without a parent it reports the error and leaves *sprite and *bar as they were. Any mode other
// than 1 gets the vertical layout. The sprite is not tied to *parent, so whoever receives it has
// to destroy it.
void M_PDA_ScrCreate(s32 mode, ProcessRecord** parent, BlbrdSprite** sprite, ProcessRecord** bar, s16 max, s16 width) {
  if (!parent || !*parent) {
    VOST_ASSERT_FAIL();
    return;
  }
  struct Layout {
    s32 anim;
    f32 sx, sy, bx, by;
    s16 track, style, start;
  };
  static const Layout kLayout[2] = {{32, 421, 122, 424, 125, 208, 4, 0}, {47, 97, 323, 100, 326, 312, 5, 136}};
  const Layout& l = kLayout[mode == 1 ? 1 : 0];
  // An empty list is treated as one row of which one is visible, so the bar never gets a zero
  // range.
  if (max < 1) max = width = 1;
  BlbrdSprite* s = H_CreateBlbrd(PDA_BLBRD, l.anim, l.sx, l.sy, BLBRD_PLAY_LOOP, 19.0f);
  M_PDA_Alpha(s, 0);
  ProcessRecord* b = startH_ScrBarDraw(*parent, l.bx, l.by, 0x00FFFFFFu, max, l.start, width, l.track, l.style, 18.9f);
  if (sprite) *sprite = s;
  if (bar) *bar = b;
}
