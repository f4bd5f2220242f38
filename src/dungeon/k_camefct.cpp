// Camera shakes, the walking sway, the turn-down of the view and the dip after a landing.
#include "dungeon/k_camefct.h"

#include <cmath>

#include "core/memory.h"
#include "core/vost.h"
#include "core/vost_assert.h"
#include "core/vosttask.h"
#include "dungeon/k_dngwk.h"
#include "dungeon/pending.h"
#include "engine/core/rwcamera.h"
#include "engine/core/rwframe.h"
#include "engine/plugins/rprandom.h"
#include "platform/vmath.h"
#include "state/vost_dat.h"

namespace {

constexpr u32 kCategory = 0x40000;
constexpr f32 kPi = 3.14159265f;

// Flipped at each new walk, so the first one sways with -1.
f32 g_sign = 1.0f;

template <typename T>
T* alloc(const char* file, s32 line) {
  return static_cast<T*>(custom_calloc(1, sizeof(T), kCategory, file, line));
}

void putPosition(RwFrame* f, f32 x, f32 y, f32 z) {
  if (!f) return;
  RwMatrix* m = RwFrameGetMatrix(f);
  m->pos = RwV3d{x, y, z};
  // With a null tolerance the matrix flags are worked out again from the contents, and the update
  // marks the frame so that its world matrix is rebuilt.
  RwMatrixOptimize(m, nullptr);
  RwFrameUpdateObjects(f);
}

RwFrame* cameraFrame(RwCamera* c) { return c ? RwCameraGetFrame(c) : nullptr; }

void freeData(ProcessRecord* self) {
  if (void* w = getProcessData(self)) custom_free(w);
  self->data = nullptr;
}

// The offset is added to base each frame, not to the last position, so the shake cannot drift.
// Ending takes two calls: one sets runState to 1, the next returns PROC_END.
ProcWord shake(ProcessRecord* self) {
  auto* w = static_cast<ShakeWork*>(getProcessData(self));
  if (!w || w->runState == 1) return PROC_END;
  if (w->framesLeft == 0) {
    w->runState = 1;
    return PROC_CONTINUE;
  }
  f32 pos[3] = {w->base[0], w->base[1], w->base[2]};
  for (s32 i = 0; i < 3; ++i) {
    w->amplitude[i] -= w->decayStep[i];
    const f32 a = w->amplitude[i];
    // Below 1 the axis rests, which also keeps range from being 0 in the modulo.
    if (!(a >= 1.0f)) continue;
    // An amplitude of 20 gives r from 0 to 39999, so the offset runs from -0.2 to just under 0.2.
    const u32 range = u32(a * 2000.0f);
    const u32 r = RpRandom() % range;
    pos[i] += (f32(r) / 1000.0f - a) / 100.0f;
  }
  putPosition(w->frame, pos[0], pos[1], pos[2]);
  if (w->framesLeft > 0) --w->framesLeft;
  return PROC_CONTINUE;
}

void shakeDell(ProcessRecord* self) {
  if (auto* w = static_cast<ShakeWork*>(getProcessData(self))) putPosition(w->frame, w->base[0], w->base[1], w->base[2]);
  // Clearing the word makes existDungeonScriptCameraShake answer 0 again.
  s32* word = &k_getDngWk()->shakeCamera;
  if (word && *word) *word = 0;
  freeData(self);
}

// base stays at the zeroes from calloc, so the sway is around the parent frame's origin, and
// walkDell returns the camera there.
ProcWord walk(ProcessRecord* self) {
  auto* w = static_cast<WalkCamWork*>(getProcessData(self));
  if (!w || w->runState == 1) return PROC_END;
  if (w->stepIndex < w->stepCount) {
    const f32* o = w->offset[w->stepIndex];
    putPosition(cameraFrame(w->camera), w->base[0] + o[0], w->base[1] + o[1], w->base[2] + o[2]);
    ++w->stepIndex;
  } else {
    w->runState = 1;
  }
  return PROC_CONTINUE;
}

void walkDell(ProcessRecord* self) {
  if (auto* w = static_cast<WalkCamWork*>(getProcessData(self)))
    putPosition(cameraFrame(w->camera), w->base[0], w->base[1], w->base[2]);
  freeData(self);
}

ProcWord turndown(ProcessRecord* self) {
  auto* w = static_cast<TurndownWork*>(getProcessData(self));
  if (!w || w->runState == 1) return PROC_END;
  RwFrame* f = cameraFrame(w->camera);
  if (w->framesLeft < 1) {
    putPosition(f, w->baseX, w->targetY, w->baseZ);
    w->runState = 1;
    return PROC_CONTINUE;
  }
  f32 y = f ? RwFrameGetMatrix(f)->pos.y : 0.0f;
  // Each frame covers an equal share of what is left, starting from the y the frame has now: 0 to
  // -0.4 in 10 frames is -0.04 a frame.
  y += (w->targetY - y) / f32(w->framesLeft);
  f32 z = w->baseZ;
  // The dip is deepest halfway, 0.5 with 5 of 10 frames left, and uses framesLeft before it is
  // counted down.
  if (w->kind == 1) z -= vm_sinf(kPi / f32(w->total) * f32(w->total - w->framesLeft)) / 2.0f;
  --w->framesLeft;
  putPosition(f, w->baseX, y, z);
  return PROC_CONTINUE;
}

// A turn-down that has ended, or has already gone, no longer holds the dip.
bool ended(ProcessRecord* p) {
  const s32 st = getProcessStat(p);
  return st == 3 || st == 0;
}

// Waits for the turn-down to -0.4 begun by createEffectAfterJump, then starts a 7-frame one back
// to 0 and ends when that has ended.
ProcWord ajump(ProcessRecord* self) {
  auto* w = static_cast<AfterJumpWork*>(getProcessData(self));
  if (!w) return PROC_END;
  if (w->runState == 0) {
    if (!ended(w->turndown)) return PROC_CONTINUE;
    w->turndown = createTurndownCamera(self, getVostCameraA(), 7, 0, 0.0f);
    w->runState = 1;
    return PROC_CONTINUE;
  }
  return ended(w->turndown) ? PROC_END : PROC_CONTINUE;
}

}  // namespace

ProcessRecord* createShakeCamera__(ProcessRecord* parent, RwFrame* frame, s32 ax, s32 ay, s32 az, s32 frames,
                                   u32 decay, f32 bx, f32 by, f32 bz) {
  auto* w = alloc<ShakeWork>("k_camefct.cpp", __LINE__);
  if (!w) return nullptr;
  w->frame = frame;
  w->base[0] = bx;
  w->base[1] = by;
  w->base[2] = bz;
  w->amplitude[0] = f32(ax);
  w->amplitude[1] = f32(ay);
  w->amplitude[2] = f32(az);
  w->framesLeft = frames;
  // An endless shake has no length to spread the decay over, so it keeps its strength. With decay
  // 1, an amplitude of 20 over 20 frames loses 1 a frame, and the first frame already shakes with
  // 19.
  w->decay = frames < 0 ? 0 : decay;
  if (w->decay == 1 && frames >= 1)
    for (s32 i = 0; i < 3; ++i) w->decayStep[i] = w->amplitude[i] / f32(frames);
  ProcessRecord* p = regProcess__(parent, 10, "shake camera", shake, shakeDell, w);
  if (!p) custom_free(w);
  return p;
}

s32 existDungeonScriptCameraShake() {
  s32* word = &k_getDngWk()->shakeCamera;
  return word && *word > 0 ? 1 : 0;
}

f32 walkCameraSign() { return g_sign; }

ProcessRecord* createWalkCamera(ProcessRecord* parent, RwCamera* camera, s32 frames, s32 kind) {
  if (GetPDAConfig_cameraEffect2walk() == 0) return nullptr;
  auto* w = alloc<WalkCamWork>("k_camefct.cpp", __LINE__);
  if (!w) return nullptr;
  w->camera = camera;
  g_sign = g_sign < 0.0f ? 1.0f : -1.0f;
  // Only so many offsets fit: a longer walk sways over the first of its frames.
  if (frames >= WALK_CAMERA_OFFSETS) VOST_ASSERT_FAIL();
  const s32 n = frames < 0 ? 0 : frames > WALK_CAMERA_OFFSETS ? WALK_CAMERA_OFFSETS : frames;
  // Rounds down to a multiple of 4, while the curve is still laid over all n: 10 frames play 8
  // offsets, and fewer than 4 play none.
  w->stepCount = n - n % 4;
  // These are divisors, so a larger one means less sway: 30 peaks at about 0.033, while kind 1
  // reaches 0.1 sideways but only 0.001 up.
  f32 dx = 30.0f, dy = 30.0f;
  if (kind == 1) dx = 10.0f, dy = 1000.0f;
  else if (frames < 20) dx = 40.0f, dy = 20.0f;
  for (s32 i = 0; i < n; ++i) {
    const f32 a = kPi / f32(n) * f32(i);
    w->offset[i][0] = g_sign * vm_sinf(a) / dx;
    w->offset[i][1] = vm_sinf(a) / dy;
    w->offset[i][2] = 0.0f;
  }
  ProcessRecord* p = regProcess__(parent, 10, "walk camera", walk, walkDell, w);
  if (!p) custom_free(w);
  return p;
}

ProcessRecord* createTurndownCamera(ProcessRecord* parent, RwCamera* camera, s32 frames, s32 kind, f32 targetY) {
  auto* w = alloc<TurndownWork>("k_camefct.cpp", __LINE__);
  if (!w) return nullptr;
  w->camera = camera;
  if (RwFrame* f = cameraFrame(camera)) {
    w->baseX = RwFrameGetMatrix(f)->pos.x;
    w->baseZ = RwFrameGetMatrix(f)->pos.z;
  }
  w->targetY = targetY;
  w->total = frames;
  w->framesLeft = frames;
  w->kind = kind;
  ProcessRecord* p = regProcess__(parent, 10, "turndown camera", turndown, freeData, w);
  if (!p) custom_free(w);
  return p;
}

ProcessRecord* createEffectAfterJump(ProcessRecord* parent) {
  auto* w = alloc<AfterJumpWork>("k_camefct.cpp", __LINE__);
  if (!w) return nullptr;
  ProcessRecord* p = regProcess__(parent, 10, "effect after jump", ajump, freeData, w);
  if (!p) {
    custom_free(w);
    return nullptr;
  }
  w->turndown = createTurndownCamera(p, getVostCameraA(), 10, 0, -0.4f);
  return p;
}

// The dip to -0.4 passes -0.1 on its third frame, at -0.12, and counts until the way back has
// risen above that line.
s32 checkCameraEffectStat() {
  RwFrame* f = cameraFrame(getVostCameraA());
  return f && RwFrameGetMatrix(f)->pos.y < -0.1f ? 1 : 0;
}
