// Screen flash and screen veil: FLASH runs the global fade out to a colour and back; SRNFADE lays a
// coloured veil over the whole screen that grows opaque, holds and clears ("Y Screen Fade"); FADESET
// chooses the veil's colour and depth. Both are stepped by the scene's object pass.
#include "adventure/adv_draw.h"
#include "adventure/h_fade.h"
#include "core/memory.h"
#include "core/vost.h"
#include "core/vosttask.h"
#include "engine/core/rwcamera.h"
#include "scripts/y_effscript.h"

namespace {
const char kSrc[] = "y_efffade.c";

struct ScreenFadeWork {
  f32 left, top;
  f32 depth;
  u8 r, g, b;
  u8 baseAlpha;
  s16 alpha;
  s32 width, height;
  u8 drawState;
  RwIm2DVertex v[4];
  s16 in, hold, out;
  // A phase ends once the counter passes its frames: it counts in 32 bits, or a phase of 32767
  // frames (a script's SRNFADE 32767) would wrap it first and never end.
  s32 counter;
  u8 phase;
};

ProcWord Y_ScreenFadeDrawProc(ProcessRecord* self) {
  auto* f = static_cast<ScreenFadeWork*>(self->data);
  adv_set_2d_states();
  adv_state(rwRENDERSTATETEXTUREFILTER, adv_rs(rwFILTERLINEAR));
  adv_set_raster(nullptr);
  if (f->drawState == 2) return PROC_END;
  const f32 z = adv_near_z() - f->depth;
  const RwCamera* cam = getVostCameraA();
  const f32 recip = cam && RwCameraGetNearClipPlane(cam) != 0.0f ? 1.0f / RwCameraGetNearClipPlane(cam) : 1.0f;
  // The alpha runs a little past both ends of its range (the hold shows (in + 1) x 255 / in): the
  // veil shows it limited to 0-255.
  s32 a = s32(f->baseAlpha) + f->alpha;
  a = a < 0 ? 0 : a > 255 ? 255 : a;
  const f32 xs[4] = {f->left, f->left + f32(f->width), f->left, f->left + f32(f->width)};
  const f32 ys[4] = {f->top, f->top, f->top + f32(f->height), f->top + f32(f->height)};
  for (s32 i = 0; i < 4; ++i) {
    adv_vtx(f->v[i], xs[i], ys[i], z, 0.0f, 0.0f, f->r, f->g, f->b, f32(a));
    f->v[i].recipZ = recip;
  }
  adv_prim(rwPRIMTYPETRISTRIP, f->v, 4);
  f->drawState = 1;
  return PROC_CONTINUE;
}

void Y_ScreenFadeDrawDellProc(ProcessRecord* self) {
  custom_free(self->data);
  self->data = nullptr;
}

void kill_veil(EffectScriptWork* w) {
  if (w->veil.proc && existProcess(w->veil.proc)) killProcess(w->veil.proc);
  w->veil.proc = nullptr;
}

// The flash's colour over the screen: faded to it (out) or back from it.
void flash_fade(const EffFlash& f, bool out) {
  if (out)
    H_ReqFadeOut();
  else
    H_ReqFadeIn();
  H_SetFadeType(3);
  H_SetFadeRGB(f.r, f.g, f.b);
  H_SetFadeFrame(out ? f.outFrames : f.inFrames);
}

}  // namespace

ProcessRecord* Y_ScreenFadeProc(ProcessRecord* parent, u8 r, u8 g, u8 b, s16 in, s16 hold, s16 out, f32 depth) {
  auto* f = static_cast<ScreenFadeWork*>(custom_calloc(1, sizeof(ScreenFadeWork), MEM_CATEGORY_GAME, kSrc, __LINE__));
  if (!f) return nullptr;
  ProcessRecord* p = regProcess(parent, "Y Screen Fade", 3146, Y_ScreenFadeDrawProc, Y_ScreenFadeDrawDellProc, f);
  if (!p) {
    custom_free(f);
    return nullptr;
  }
  f->depth = depth;
  f->r = r, f->g = g, f->b = b;
  f->width = f->height = 512;
  f->in = in, f->hold = hold, f->out = out;
  return p;
}

s16 Y_ScreenFadeAlpha(ProcessRecord* veil) {
  if (!veil || !existProcess(veil) || !veil->data) return 0;
  return static_cast<ScreenFadeWork*>(veil->data)->alpha;
}

s32 Y_StartScreenFade(ProcessRecord* veil) {
  if (!veil || !existProcess(veil) || !veil->data) return 1;
  auto* f = static_cast<ScreenFadeWork*>(veil->data);
  switch (f->phase) {
    case 0:
      // A phase of no frames is over at once (its ramp would divide by zero).
      f->alpha = f->in > 0 ? s16(s32(f32(f->counter) * 255.0f / f32(f->in))) : 255;
      if (f->counter > f->in || f->in <= 0) {
        f->phase = 1;
        f->counter = 0;
      } else {
        ++f->counter;
      }
      return 0;
    case 1:
      if (f->counter > f->hold) {
        f->phase = 2;
        f->counter = 0;
      } else {
        ++f->counter;
      }
      return 0;
    case 2:
      f->alpha = f->out > 0 ? s16(s32(255.0f - f32(f->counter) * 255.0f / f32(f->out))) : 0;
      if (f->counter > f->out || f->out <= 0) {
        f->phase = 3;
        f->counter = 0;
        f->drawState = 2;
        return 1;
      }
      ++f->counter;
      return 0;
    default: return 1;
  }
}

void Y_ADV_CMDFUNC_EFFECT_FLASH(EffectScriptWork* w, u8) {
  s32 v[6];
  Y_EffNums(w, v, 6);
  EffFlash& f = w->flash;
  f.r = Y_EffByte(v[0]), f.g = Y_EffByte(v[1]), f.b = Y_EffByte(v[2]);
  f.outFrames = Y_EffCount16(v[3]), f.holdFrames = Y_EffCount16(v[4]), f.inFrames = Y_EffCount16(v[5]);
  f.active = 1;
  f.holdCounter = 0;
  f.state = 0;
  w->firstStep = 0;
  w->secondStep = 0;
}

void Y_ADV_CMDFUNC_SCREEN_FADE(EffectScriptWork* w, u8) {
  s32 v[3];
  Y_EffNums(w, v, 3);
  w->veil.inFrames = Y_EffCount16(v[0]), w->veil.holdFrames = Y_EffCount16(v[1]),
  w->veil.outFrames = Y_EffCount16(v[2]);
  w->veil.state = 1;
  Y_EffFinish(w);
}

void Y_ADV_CMDFUNC_SET_SCREEN_FADE(EffectScriptWork* w, u8) {
  s32 v[4];
  Y_EffNums(w, v, 4);
  w->veil.r = Y_EffByte(v[0]), w->veil.g = Y_EffByte(v[1]), w->veil.b = Y_EffByte(v[2]);
  w->veil.depth = v[3];
  // A veil no longer stepped would stay on the screen for good: it goes.
  kill_veil(w);
  w->veil.state = 0;
  Y_EffFinish(w);
}

void Y_EffFlashStep(EffectScriptWork* w) {
  EffFlash& f = w->flash;
  if (f.active != 1) return;
  switch (f.state) {
    case 0: f.state = 1; break;
    case 1:
      flash_fade(f, true);
      f.state = 2;
      break;
    case 2:
      if (H_SyncFade()) f.state = 3;
      break;
    case 3:
      if (++f.holdCounter >= f.holdFrames) f.state = 4;
      break;
    case 4:
      flash_fade(f, false);
      f.state = 5;
      break;
    case 5:
      if (H_SyncFade()) f.state = 6;
      break;
    default: f.active = 0; break;
  }
}

void Y_EffVeilStep(EffectScriptWork* w) {
  EffVeil& v = w->veil;
  if (v.state == 1) {
    kill_veil(w);
    v.proc = Y_ScreenFadeProc(nullptr, v.r, v.g, v.b, v.inFrames, v.holdFrames, v.outFrames, f32(v.depth));
    if (!v.proc) Y_EffTrace(w, "the screen veil could not be made\n");
    v.state = v.proc ? 2 : 0;
  } else if (v.state == 2) {
    if (Y_StartScreenFade(v.proc)) {
      v.state = 0;
      kill_veil(w);
    }
  }
}

void Y_EffFadeTeardown(EffectScriptWork* w) {
  // Torn down between its fade-out and its fade-in, a flash would leave the screen faded out.
  EffFlash& f = w->flash;
  if (f.active == 1 && f.state >= 2 && f.state <= 4) flash_fade(f, false);
  f.active = 0;
  kill_veil(w);
  w->veil.state = 0;
}
