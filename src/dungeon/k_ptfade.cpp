/*
 * Each step reads the parent particle's colour, moves only its alpha towards the target and writes
 * it back, ending one step after the exact target has been set.
 */
#include "dungeon/k_ptfade.h"

#include "core/memory.h"
#include "core/vosttask.h"
#include "particles/t_particle.h"

namespace {

struct ParticleFadeWork {
  s32 state;  // 0 fading, 1 finishing
  s32 framesLeft;
  f32 target;
};

// Clamped before the conversion so that the result fits the top byte.
u32 truncated_alpha(f32 a) { return u32(a < 0.0f ? 0.0f : a > 255.0f ? 255.0f : a); }

ProcWord fade(ProcessRecord* self) {
  auto* w = static_cast<ParticleFadeWork*>(self->data);
  if (!w || w->state == 1) return PROC_END;
  if (w->state != 0) return PROC_CONTINUE;
  const u32 rgba = T_tsk_GetParticleColor(self->parent);
  const u32 alpha = rgba >> 24 & 0xFF;
  u32 next;
  if (w->framesLeft < 1) {
    next = truncated_alpha(w->target);
    w->state = 1;
  } else {
    // Dividing what is left by the frames left corrects for truncation as it goes: from 200 to 0
    // in 4 frames gives 150, 100, 50, 0.
    next = truncated_alpha(f32(alpha) - (f32(alpha) - w->target) / f32(w->framesLeft));
    --w->framesLeft;
  }
  T_tsk_SetParticleColor(self->parent, (rgba & 0x00FFFFFFu) | next << 24);
  return PROC_CONTINUE;
}

void fade_dell(ProcessRecord* self) {
  custom_free(self->data);
  self->data = nullptr;
}

}  // namespace

ProcessRecord* k_createPtFade(ProcessRecord* parent, s32 frames, f32 targetAlpha) {
  auto* w = static_cast<ParticleFadeWork*>(
      custom_calloc(1, sizeof(ParticleFadeWork), MEM_CATEGORY_GAME, "k_ptfade", __LINE__));
  if (!w) return nullptr;
  // With 0 frames the first step sets the target at once.
  w->framesLeft = frames < 0 ? 1 : frames;
  w->target = targetAlpha;
  ProcessRecord* p = regProcess__(parent, 10, "particle fade", fade, fade_dell, w);
  if (!p) custom_free(w);
  return p;
}
