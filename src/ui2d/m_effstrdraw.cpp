#include "ui2d/m_effstrdraw.h"

#include <cstring>

#include "core/h_snd.h"
#include "core/memory.h"
#include "core/vost_assert.h"
#include "core/vosttask.h"
#include "ui2d/h_blbrd.h"
#include "ui2d/s_chrfnt.h"
#include "ui2d/s_font.h"

namespace {

const char kSrc[] = "m_effstrdraw.c";
constexpr s32 kGroup = 2;
constexpr s32 kCursorAnim = 142, kSparkAnim = 140;
constexpr s32 kTail = 8;  // frames after the last character before the line counts as shown
constexpr s32 kGlyphShownAge = 8, kSparkFreeAge = 16;
constexpr s32 kSparkSe = 42;
constexpr size_t kTextMax = 0x10000;

bool lead_byte(u8 b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

ProcWord eff_str(ProcessRecord* self);

ProcessRecord* canvas_of(const EffStrWork* w) { return w->canvas ? *w->canvas : nullptr; }

bool canvas_gone(const EffStrWork* w) {
  ProcessRecord* c = canvas_of(w);
  return !c || !existProcess(c) || (c->flags & PROC_STATE_MASK) == PROC_STATE_ENDING;
}

// The codes the canvas holds before its end code: what the reveal walks. A keyword such as a line
// break or a name is one code here however many characters it took in the text.
s32 canvas_codes(ProcessRecord* canvas) {
  s32 n = 0;
  while (n < 0x7FFF && S_CHRFNT_GetDrawBufCode(canvas, n) != S_CODE_END) ++n;
  return n;
}

void start_spark(EffStrWork* w, ProcessRecord* canvas) {
  const f32 step = 16.0f + w->pitch;
  for (s32 i = 0; i < w->sparkNum; ++i) {
    EffStrSpark& s = w->spark[i];
    if (s.active) continue;
    if (s.sprite) H_DestroyBlbrd(s.sprite);
    s.sprite = H_CreateBlbrd(kGroup, kSparkAnim, w->x + f32(w->index) * step + 8.0f, w->y + 8.0f, BLBRD_PLAY_END,
                             w->depth - 1.0f);
    s.canvas = w->canvas;
    s.active = 1;
    s.age = 0;
    s.glyph = w->sparks++;
    ReqSe(kSparkSe);
    return;
  }
  // Every record is busy (a name printed into the line made it longer than its text): the glyph
  // shows at once rather than never.
  S_CHRFNT_SetAlphaPN(canvas, w->sparks++, 1.0f);
}

void age_sparks(EffStrWork* w, ProcessRecord* canvas) {
  for (s32 i = 0; i < w->sparkNum; ++i) {
    EffStrSpark& s = w->spark[i];
    if (!s.active) continue;
    ++s.age;
    if (s.age == kGlyphShownAge) S_CHRFNT_SetAlphaPN(canvas, s.glyph, 1.0f);
    if (s.age >= kSparkFreeAge) s.active = 0;  // the sprite stays until the record is taken again
  }
}

ProcWord eff_str(ProcessRecord* self) {
  auto* w = static_cast<EffStrWork*>(self->data);
  if (!w) return PROC_END;
  if (w->endRequested || canvas_gone(w)) w->state = 5;
  ProcessRecord* canvas = canvas_of(w);
  switch (w->state) {
    case 0:
      _H_SetupBlbrdFile(kGroup, kSrc, __LINE__);
      w->state = 1;
      break;
    case 1:
      if (H_ChkSetupEndBlbrd(kGroup) == 1) w->state = 2;
      break;
    case 2: {
      f32 at[2] = {0, 0};
      Y_CHRFNT_ReCoordinate(at, canvas);
      w->x = at[0], w->y = at[1];
      w->cursor = H_CreateBlbrd(kGroup, kCursorAnim, w->x, w->y + 17.0f, BLBRD_PLAY_LOOP, w->depth);
      S_CHRFNT_SjisPrintf(canvas, "%s", w->text);
      M_CHRFNT_SetAlphaP(canvas, 0.0f);
      w->chars = canvas_codes(canvas);
      w->width = s32(f32(w->chars) * (16.0f + w->pitch));
      w->counter = w->index = w->sparks = 0;
      w->state = 3;
      break;
    }
    case 3: {
      const s32 f = w->framesPerChar, n = w->chars;
      if (w->counter < n * f) {
        if (w->cursor) w->cursor->x += (16.0f + w->pitch) / f32(f);
        if (w->counter % f == 0 && w->index < n) {
          // Spaces, line breaks and the other control codes draw no glyph: no spark and no click,
          // so that the sparks keep counting the canvas's glyphs.
          if (!S_IsCtrlCode(S_CHRFNT_GetDrawBufCode(canvas, w->index))) start_spark(w, canvas);
          ++w->index;
        }
      }
      age_sparks(w, canvas);
      if (++w->counter >= n * f + kTail) {
        if (w->hideCursor) M_SetAlphaBLBRD(0, w->cursor, 0);
        w->counter = 0;
        w->state = 4;
      }
      break;
    }
    case 4: break;
    default: return PROC_END;
  }
  return PROC_CONTINUE;
}

void eff_str_dell(ProcessRecord* self) {
  auto* w = static_cast<EffStrWork*>(self->data);
  if (!w) return;
  if (w->cursor) H_DestroyBlbrd(w->cursor);
  for (s32 i = 0; i < w->sparkNum; ++i)
    if (w->spark[i].sprite) H_DestroyBlbrd(w->spark[i].sprite);
  // The group was asked for in the first frame; a task ended before it holds nothing.
  if (w->state >= 1) _H_ReleaseBlbrdFile(kGroup, kSrc, __LINE__);
  custom_free(w);
  self->data = nullptr;
}

}  // namespace

s32 M_EffStrCharCount(const char* text) {
  if (!text) return 0;
  s32 n = 0;
  for (const u8* s = reinterpret_cast<const u8*>(text); *s; ++n) s += lead_byte(*s) && s[1] ? 2 : 1;
  return n;
}

EffStrWork* M_EffStrWork(ProcessRecord* task) {
  return task && existProcess(task) && task->proc == eff_str ? static_cast<EffStrWork*>(task->data) : nullptr;
}

ProcessRecord* _startM_EffStrDraw(ProcessRecord* parent, ProcessRecord** canvas, const char* text, s32 option,
                                  s32 option2) {
  if (!canvas || !text) {
    VOST_ASSERT_FAIL();
    return nullptr;
  }
  // The work, its spark records and a copy of the text in one block: a caller may print from a
  // buffer of its own that is gone by the frame the text goes onto the canvas.
  const size_t len = std::strlen(text);
  // A line longer than any canvas prints is refused before its size is worked out in 32 bits.
  if (len > kTextMax) return nullptr;
  const u32 chars = u32(M_EffStrCharCount(text));
  const u32 size = u32(sizeof(EffStrWork)) + chars * u32(sizeof(EffStrSpark)) + u32(len) + 1;
  auto* w = static_cast<EffStrWork*>(custom_calloc(1, size, MEM_CATEGORY_GAME, kSrc, __LINE__));
  if (!w) return nullptr;
  w->spark = reinterpret_cast<EffStrSpark*>(w + 1);
  w->sparkNum = s32(chars);
  char* copy = reinterpret_cast<char*>(w->spark + chars);
  std::memcpy(copy, text, len + 1);
  w->text = copy;
  w->canvas = canvas;
  w->chars = s32(chars);
  w->hideCursor = option;
  // The cursor's step divides by the frames per character, and a character starts on every f-th
  // frame: no step of 0 frames.
  w->framesPerChar = option2 < 1 ? 1 : option2;
  if (*canvas) {
    w->pitch = M_CHRFNT_GetPitch(*canvas);
    w->depth = M_CHRFNT_GetDepth(*canvas);
  }
  w->width = s32(f32(w->chars) * (16.0f + w->pitch));
  ProcessRecord* p = regProcess__(parent, 2113, "M_EffStrDraw", eff_str, eff_str_dell, w);
  if (!p) custom_free(w);
  return p;
}

s32 syncM_EffStrDraw(ProcessRecord* task) {
  // A task that has ended (its canvas went first) leaves nothing to wait for.
  const EffStrWork* w = M_EffStrWork(task);
  return !w || w->state == 4 ? 1 : 0;
}

void endM_EffStrDraw(ProcessRecord* task) {
  if (EffStrWork* w = M_EffStrWork(task)) w->endRequested = 1;
}
