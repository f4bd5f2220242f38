// The 3D fade quad and the screen blur.
#include "dungeon/k_fade3d.h"

#include "core/d_sysm.h"
#include "core/memory.h"
#include "core/vost.h"
#include "core/vosttask.h"
#include "engine/core/rpclump.h"
#include "engine/core/rpgeometry.h"
#include "engine/core/rpmaterial.h"
#include "engine/core/rwcamera.h"
#include "engine/core/rwraster.h"
#include "engine/ps2/skydevice.h"

namespace {

constexpr u32 kCategory = 0x40000;
constexpr u32 kRunning = 0x2, kTowardsClear = 0x1;
// Two triangles, 0-1-2 and 0-2-3, share the diagonal 0-2. This fits corners that run around the
// rectangle, as CreateImmediateModeData lays them out.
constexpr RwImVertexIndex kIndex[6] = {0, 1, 2, 0, 2, 3};

Fade3dWork* fadeWork(ProcessRecord* p) { return p ? static_cast<Fade3dWork*>(getProcessData(p)) : nullptr; }

void* word(u32 v) { return RwRenderStateWord(v); }

// Advances the fade by one frame, then draws the quad. A finished fade to opaque stays in state 0
// and keeps covering the scene at its target; a finished fade towards clear goes idle and is no
// longer drawn.
ProcWord fadeDraw(ProcessRecord* self) {
  Fade3dWork* w = fadeWork(self);
  if (!w || w->runState == 2) return PROC_END;
  if (w->runState != 0) return PROC_CONTINUE;
  if (w->framesLeft) {
    if (w->flags & kTowardsClear) {
      w->alpha -= w->step;
      // The running value is clamped before the cast, because converting a float outside 0-255 to
      // u8 is undefined.
      w->a = u8(w->alpha < 0.0f ? 0.0f : w->alpha > 255.0f ? 255.0f : w->alpha);
      if (--w->framesLeft == 0) {
        w->flags &= ~(kTowardsClear | kRunning);
        w->runState = 1;
        // The last frame takes the exact target, so rounding in the accumulated steps leaves no
        // trace.
        w->a = u8(w->target);
      }
    } else {
      w->alpha += w->step;
      w->a = u8(w->alpha < 0.0f ? 0.0f : w->alpha > 255.0f ? 255.0f : w->alpha);
      if (--w->framesLeft == 0) {
        w->flags |= kTowardsClear;
        w->flags &= ~kRunning;
        w->a = u8(w->target);
      }
    }
  }
  // Tested again because the step above may have ended the fade in this very frame.
  if (w->runState != 0) return PROC_CONTINUE;
  w->material->color = RwRGBA{w->r, w->g, w->b, w->a};
  // The quad darkens what lies behind it by its alpha: black over the scene at 255, nothing at 0.
  RwRenderStateSet(rwRENDERSTATESRCBLEND, word(rwBLENDSRCALPHA));
  RwRenderStateSet(rwRENDERSTATEDESTBLEND, word(rwBLENDINVSRCALPHA));
  RwRenderStateSet(rwRENDERSTATEVERTEXALPHAENABLE, word(1));
  RpGeometryUnlock(w->quad->geometry);
  RpAtomicRender(w->quad);
  return PROC_CONTINUE;
}

void fadeDell(ProcessRecord* self) {
  Fade3dWork* w = fadeWork(self);
  if (!w) return;
  if (w->quad) dSprRelease(w->quad);
  if (w->material) RpMaterialDestroy(w->material);
  custom_free(w);
  self->data = nullptr;
}

// A fade of `frames` from the present alpha to the target.
void startFade(Fade3dWork* w, s32 frames, s32 target, bool towardsClear) {
  w->target = u16(target);
  if (frames <= 0) {
    w->alpha = f32(target);
    w->a = u8(target);
    return;
  }
  // Starts from the alpha now shown, so a fade that interrupts another one does not jump.
  const f32 now = f32(w->a);
  // The step is a positive distance and the flag gives its direction: from 255 to 0 over 30 frames
  // it is 8.5, subtracted once per frame.
  w->step = (target > w->a ? f32(target) - now : now - f32(target)) / f32(frames);
  w->alpha = now;
  w->framesLeft = u16(frames > 0xFFFF ? 0xFFFF : frames);
  w->runState = 0;
  w->flags = kRunning | (towardsClear ? kTowardsClear : 0);
}

BlurWork* blurWork(ProcessRecord* p) { return p ? static_cast<BlurWork*>(getProcessData(p)) : nullptr; }

ProcWord blur(ProcessRecord* self) {
  BlurWork* w = blurWork(self);
  if (!w || w->runState == 1) return PROC_END;
  if (w->runState != 0) return PROC_CONTINUE;
  // The vertex colours are rewritten on each draw, which is how a new alpha from k_blurSetAlpha
  // reaches the screen.
  for (RwIm2DVertex& v : w->v) {
    v.r = f32(w->r);
    v.g = f32(w->g);
    v.b = f32(w->b);
    v.a = f32(w->alpha);
  }
  RwRenderStateSet(rwRENDERSTATETEXTUREFILTER, word(1));
  RwRenderStateSet(rwRENDERSTATEFOGENABLE, word(0));
  RwRenderStateSet(rwRENDERSTATEZTESTENABLE, word(0));
  RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, word(0));
  // The displayed picture is the texture, so each result feeds the next frame. At alpha 64 about a
  // quarter of the old picture remains, then a quarter of that, which makes the trail.
  RwRenderStateSet(rwRENDERSTATETEXTURERASTER, w->display);
  RwRenderStateSet(rwRENDERSTATEVERTEXALPHAENABLE, word(1));
  RwRenderStateSet(rwRENDERSTATESRCBLEND, word(rwBLENDSRCALPHA));
  RwRenderStateSet(rwRENDERSTATEDESTBLEND, word(rwBLENDINVSRCALPHA));
  RwIm2DRenderIndexedPrimitive(rwPRIMTYPETRILIST, w->v, 4, const_cast<RwImVertexIndex*>(kIndex), 6);
  // The raster and the two depth states are put back; filter, fog and blending stay as set here,
  // so later drawing must set its own.
  RwRenderStateSet(rwRENDERSTATETEXTURERASTER, nullptr);
  RwRenderStateSet(rwRENDERSTATEZTESTENABLE, word(1));
  RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, word(1));
  return PROC_CONTINUE;
}

void blurDell(ProcessRecord* self) {
  if (void* w = getProcessData(self)) custom_free(w);
  self->data = nullptr;
}

}  // namespace

ProcessRecord* startFade3dProc(ProcessRecord* parent) {
  auto* w = static_cast<Fade3dWork*>(custom_calloc(1, sizeof(Fade3dWork), kCategory, "k_fade3d.cpp", __LINE__));
  if (!w) return nullptr;
  // Starts idle with zeroed colour and alpha, which is a black quad at full transparency, until a
  // fade sets state 0.
  w->runState = 1;
  w->quad = dSprCreate(1, rpGEOMETRYPRELIT | rpGEOMETRYMODULATEMATERIALCOLOR);
  w->material = RpMaterialCreate();
  if (!w->quad || !w->material) {
    if (w->quad) dSprRelease(w->quad);
    if (w->material) RpMaterialDestroy(w->material);
    custom_free(w);
    return nullptr;
  }
  // The whole 512 x 448 screen, just behind the near plane.
  RpGeometry* g = w->quad->geometry;
  RwV3d* v = g->morphTarget[0].verts;
  // The corners run in rows, top left, top right, bottom left, bottom right, unlike the blur's
  // corners.
  v[0] = {0.0f, 0.0f, 0.0f};
  v[1] = {512.0f, 0.0f, 0.0f};
  v[2] = {0.0f, 448.0f, 0.0f};
  v[3] = {512.0f, 448.0f, 0.0f};
  dSprFixPrj(v, dZBufToZDis(65520));
  // White vertex colours leave the tint to the material, whose colour fadeDraw sets.
  if (RwRGBA* c = g->preLitLum)
    for (s32 i = 0; i < 4; ++i) c[i] = RwRGBA{255, 255, 255, 254};
  RpGeometryLock(g, 0x1A);
  dSprSetMat(w->quad, 0, w->material);
  ProcessRecord* p = regProcess(parent, "fade draw", 2079, fadeDraw, fadeDell, w);
  if (!p) {
    // Without a process fadeDell will not run, so quad, material and work are released here.
    dSprRelease(w->quad);
    RpMaterialDestroy(w->material);
    custom_free(w);
  }
  return p;
}

Fade3dWork* fade3dWork(ProcessRecord* fade) { return fadeWork(fade); }

s32 fade3dLevel(ProcessRecord* fade) {
  Fade3dWork* w = fadeWork(fade);
  return w ? w->a : 0;
}

void fade3dOut(ProcessRecord* fade, s32 frames, s32 target) {
  Fade3dWork* w = fadeWork(fade);
  // Only a rise is accepted, as fade3dIn accepts only a fall: at alpha 100 a target of 80 is
  // ignored here. This keeps the step in startFade positive.
  if (!w || target > 255 || !(s32(w->a) < target)) return;
  startFade(w, frames, target, false);
}

void fade3dIn(ProcessRecord* fade, s32 frames, s32 target) {
  Fade3dWork* w = fadeWork(fade);
  if (!w || target < 0 || !(target < s32(w->a))) return;
  startFade(w, frames, target, true);
}

s32 fade3dCheck(ProcessRecord* fade) {
  Fade3dWork* w = fadeWork(fade);
  return w && (w->flags & kRunning) ? 1 : 0;
}

void CreateImmediateModeData(RwCamera* camera, const RwV2d* size, RwRaster* raster, RwIm2DVertex* v) {
  const f32 W = size->x, H = size->y;
  const f32 Wr = f32(raster->width), Hr = f32(raster->height);
  const f32 nearZ = RwIm2DGetNearScreenZ(), camZ = RwCameraGetNearClipPlane(camera);
  const f32 xs[4] = {0.0f, 0.0f, W, W}, ys[4] = {0.0f, H, H, 0.0f};
  for (s32 i = 0; i < 4; ++i) {
    v[i] = RwIm2DVertex{};
    v[i].x = xs[i];
    v[i].y = ys[i];
    v[i].z = nearZ;
    v[i].camZ = camZ;
    // A near plane at 0 would divide by zero, so 1 stands in for the reciprocal.
    v[i].recipZ = camZ != 0.0f ? 1.0f / camZ : 1.0f;
    // Texture coordinates are shifted by half a texel: with a raster 512 wide the left edge
    // samples at 0.5 / 512.
    v[i].u = (xs[i] + 0.5f) / Wr;
    v[i].v = (ys[i] + 0.5f) / Hr;
    v[i].r = v[i].g = v[i].b = v[i].a = 255.0f;
  }
}

ProcessRecord* k_createBlur(ProcessRecord* parent, s32 alpha) {
  auto* w = static_cast<BlurWork*>(custom_calloc(1, sizeof(BlurWork), kCategory, "k_fade3d.cpp", __LINE__));
  if (!w) return nullptr;
  ProcessRecord* p = regProcess(parent, "effect blur", 5229, blur, blurDell, w);
  if (!p) {
    custom_free(w);
    return nullptr;
  }
  RwCamera* cam = getVostCameraA();
  RwRaster* fb = cam ? RwCameraGetRaster(cam) : nullptr;
  w->display = RpSkyGetDisplayBufferRaster();
  if (!w->display || !fb) {
    // The process already owns the work, so ending it lets blurDell free it; a custom_free here as
    // well would free it twice.
    killProcess(p);
    return nullptr;
  }
  w->width = fb->width;
  w->height = fb->height;
  const RwV2d size{f32(w->width), f32(w->height)};
  // Corner positions take the camera raster's size, while texture coordinates are scaled by the
  // display raster's.
  CreateImmediateModeData(cam, &size, w->display, w->v);
  w->r = w->g = w->b = 255;
  w->alpha = u8(alpha < 0 ? 0 : alpha > 255 ? 255 : alpha);
  return p;
}

void k_blurSetAlpha(ProcessRecord* blur, s32 alpha) {
  if (BlurWork* w = blurWork(blur)) w->alpha = u8(alpha < 0 ? 0 : alpha > 255 ? 255 : alpha);
}
