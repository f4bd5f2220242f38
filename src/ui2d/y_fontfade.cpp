// Typing fades of a text canvas: one process per glyph raises that glyph's alpha factor over a number
// of frames, and one process per canvas creates the glyph fades and starts them one after another at a
// fixed interval. Both are children of the canvas, so ending the canvas ends them.
#include <cstring>

#include "core/memory.h"
#include "core/vost_assert.h"
#include "core/vosttask.h"
#include "platform/text/sjis.h"
#include "ui2d/s_chrfnt.h"

namespace {

enum : u8 {
  ALLFADE_CREATE = 0,
  ALLFADE_READY = 1,
  ALLFADE_START = 2,
  ALLFADE_WAIT = 3,
  ALLFADE_NEXT = 4,
  ALLFADE_END_REQ = 5,
  ALLFADE_DONE = 7,
};
enum : u8 { FADE_NEW = 0, FADE_READY = 1, FADE_RUN = 2, FADE_DONE = 3 };

struct AllFadeWork {
  s32 interval;
  f32 param;
  ProcessRecord* canvas;
  u8 state;
  s16 current;
  s16 count;
  u8 counter;
  s32 duration;
  ProcessRecord* fades[Y_FONT_FADE_SLOTS];
};

struct FontFadeWork {
  s32 counter;
  ChrFntEntry* entry;
  s32 duration;
  f32 param;
  ProcessRecord* canvas;
  u8 state;
  s32 number;
};

// The n-th entry of the canvas, counting every entry (control and parameter entries too).
ChrFntEntry* entry_n(ChrFntCanvas* c, s32 n) {
  if (!c || n < 0) return nullptr;
  for (ChrFntEntry* e = c->first; e; e = e->next)
    if (n-- == 0) return e;
  return nullptr;
}

ProcWord Y_FontFadeTaskConstructor(ProcessRecord* self);
void Y_FontFadeTaskDestructor(ProcessRecord* self);

// A slot's glyph fade while it still runs. A fade that has ended leaves its record to the scheduler,
// which may hand it to another process: the record must still be a glyph fade of this canvas.
FontFadeWork* fade_work(ProcessRecord* p, ProcessRecord* canvas) {
  if (!p || !existProcess(p) || p->dell != Y_FontFadeTaskDestructor || p->parent != canvas) return nullptr;
  return static_cast<FontFadeWork*>(p->data);
}

ProcWord Y_FontFadeTaskConstructor(ProcessRecord* self) {
  auto* w = static_cast<FontFadeWork*>(self->data);
  switch (w->state) {
    case FADE_NEW: w->state = FADE_READY; break;
    case FADE_READY: break;
    case FADE_RUN: {
      // The entry is looked up again each step: a print on the canvas replaces its entries.
      ChrFntCanvas* c = S_CHRFNT_Work(w->canvas);
      w->entry = entry_n(c, w->number);
      // Without a duration the glyph shows at once; a division by zero would only give the same.
      f32 a = w->duration > 0 ? f32(w->counter) / f32(w->duration) : 1.0f;
      ++w->counter;
      if (w->counter >= w->duration) {
        a = 1.0f;
        w->state = FADE_DONE;
      }
      if (w->entry) w->entry->fa = a;
      if (c) setOriginalStrObj(c);
      break;
    }
    default: return PROC_END;
  }
  return PROC_CONTINUE;
}

void Y_FontFadeTaskDestructor(ProcessRecord* self) { custom_free(self->data); }

ProcWord Y_AllFontFadeTaskConstructor(ProcessRecord* self) {
  auto* w = static_cast<AllFadeWork*>(self->data);
  ChrFntCanvas* c = S_CHRFNT_Work(w->canvas);
  switch (w->state) {
    case ALLFADE_CREATE: {
      static const char* const bar = "│"_sj;
      const u16 barCode = u16(u8(bar[0]) << 8 | u8(bar[1]));
      for (s16 n = 0; n < w->count; ++n) {
        u16 next = n + 1 < w->count ? Y_ReStringData(c, n + 1) : 0;
        u8 join = Y_ReStringData(c, n) == barCode && next == barCode;
        s16 name = c ? RePlayerNameData(c, n) : s16(-1);
        w->fades[n] = Y_FONT_WordPointFadeProc(w->canvas, n, w->duration, join, name, w->param);
      }
      w->state = ALLFADE_READY;
      break;
    }
    case ALLFADE_READY: break;
    case ALLFADE_START: {
      if (FontFadeWork* f = fade_work(w->fades[w->current], w->canvas); f && f->state == FADE_READY) f->state = FADE_RUN;
      ++w->current;
      w->state = ALLFADE_WAIT;
      break;
    }
    case ALLFADE_WAIT:
      if (w->interval <= s32(w->counter)) {
        w->counter = 0;
        w->state = w->current < w->count ? ALLFADE_START : ALLFADE_DONE;
      } else {
        ++w->counter;
      }
      break;
    case ALLFADE_NEXT: w->state = w->current < w->count ? ALLFADE_START : ALLFADE_DONE; break;
    case ALLFADE_END_REQ:
      for (s16 n = 0; n < w->count; ++n)
        if (fade_work(w->fades[n], w->canvas)) killProcess(w->fades[n]);
      // Shows the whole text: the canvas's factor and every glyph's, then one layout.
      M_CHRFNT_SetAlphaP(w->canvas, 1.0f);
      w->state = ALLFADE_DONE;
      break;
    default: return PROC_END;
  }
  return PROC_CONTINUE;
}

void Y_AllFontFadeTaskDestructor(ProcessRecord* self) { custom_free(self->data); }

AllFadeWork* all_work(ProcessRecord* p) { return p && existProcess(p) ? static_cast<AllFadeWork*>(p->data) : nullptr; }

}  // namespace

u16 Y_ReStringData(ChrFntCanvas* c, s32 n) {
  if (!c || n < 0) return 0;
  const size_t at = size_t(n) * 2;
  if (at + 1 >= sizeof c->kept || !c->kept[at] || !c->kept[at + 1]) return 0;
  return u16(u8(c->kept[at]) << 8 | u8(c->kept[at + 1]));
}

ProcessRecord* Y_FONT_AllFadeProc(ProcessRecord* canvas, s32 count, s32 interval, s32 duration, f32 param) {
  auto* w = static_cast<AllFadeWork*>(custom_calloc(1, sizeof(AllFadeWork), MEM_CATEGORY_GAME, "s_chrfnt", 1700));
  if (!w) {
    VOST_ASSERT_FAIL();
    return nullptr;
  }
  // There are slots for 32 glyph fades; a longer text fades its first 32 glyphs and the end command
  // (or the end of the fade) shows the rest.
  if (count > Y_FONT_FADE_SLOTS) {
    VOST_ASSERT_FAIL();
    count = Y_FONT_FADE_SLOTS;
  }
  w->count = s16(count < 0 ? 0 : count);
  w->interval = interval;
  w->duration = duration;
  w->param = param;
  w->canvas = canvas;
  ProcessRecord* p =
      regProcess__(canvas, 10, "all font fade proc", Y_AllFontFadeTaskConstructor, Y_AllFontFadeTaskDestructor, w);
  if (!p) {
    VOST_ASSERT_FAIL();
    custom_free(w);
  }
  return p;
}

void Y_FONT_FadeStartCom(ProcessRecord* fade) {
  if (AllFadeWork* w = all_work(fade); w && w->state == ALLFADE_READY) w->state = ALLFADE_START;
}

void Y_FONT_AllFadeEndCom(ProcessRecord* fade) {
  if (AllFadeWork* w = all_work(fade); w && w->state > ALLFADE_CREATE) w->state = ALLFADE_END_REQ;
}

s16 Y_FONT_ReNowFadeNum(ProcessRecord* fade) {
  AllFadeWork* w = all_work(fade);
  return w ? w->current : 0;
}

u8 Y_FONT_ReAllFadeStat(ProcessRecord* fade) {
  AllFadeWork* w = all_work(fade);
  return w ? w->state : 0;
}

ProcessRecord* Y_FONT_WordPointFadeProc(ProcessRecord* canvas, s32 n, s32 duration, u8 join, s16 nameIndex,
                                        f32 param) {
  auto* w = static_cast<FontFadeWork*>(custom_calloc(1, sizeof(FontFadeWork), MEM_CATEGORY_GAME, "s_chrfnt", 1760));
  if (!w) {
    VOST_ASSERT_FAIL();
    return nullptr;
  }
  w->duration = duration;
  w->param = param;
  w->canvas = canvas;
  w->number = n;
  // An entry number beyond the canvas gives a fade without an entry, which changes nothing.
  w->entry = entry_n(S_CHRFNT_Work(canvas), n);
  if (w->entry) {
    w->entry->join = join;
    w->entry->nameIndex = nameIndex;
  }
  ProcessRecord* p =
      regProcess__(canvas, 10, "y_font fade proc", Y_FontFadeTaskConstructor, Y_FontFadeTaskDestructor, w);
  if (!p) {
    VOST_ASSERT_FAIL();
    custom_free(w);
  }
  return p;
}
