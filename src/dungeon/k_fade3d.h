// The dungeon's two screen effects drawn by the engine: the 3D fade ("fade draw"), a black quad in
// the last slot of the 3D object pass that hides the scene but not the HUD, and the blur ("effect
// blur"), the last shown picture laid over the new one in the overlay pass.
#pragma once
#include "engine/core/rwcore.h"
#include "engine/core/rwengine.h"
#include "platform/types.h"

struct ProcessRecord;
struct RpAtomic;
struct RpMaterial;

struct Fade3dWork {
  u32 runState;  // 0 drawn and stepping, 1 idle, 2 end
  u32 flags;     // bit 1 a fade runs; bit 0 towards transparency
  u16 framesLeft;
  u16 target;
  f32 step;
  f32 alpha;
  u8 r, g, b, a;
  RpAtomic* quad;
  RpMaterial* material;
};

struct BlurWork {
  u32 runState;  // 0 drawn, 1 end, other idle
  s32 width, height;
  RwRaster* display;
  RwIm2DVertex v[4];
  u8 r, g, b, alpha;
};

ProcessRecord* startFade3dProc(ProcessRecord* parent);
void fade3dOut(ProcessRecord* fade, s32 frames, s32 target);
void fade3dIn(ProcessRecord* fade, s32 frames, s32 target);
s32 fade3dCheck(ProcessRecord* fade);
// The fade's alpha now (0 clear, 255 black).
s32 fade3dLevel(ProcessRecord* fade);
Fade3dWork* fade3dWork(ProcessRecord* fade);

ProcessRecord* k_createBlur(ProcessRecord* parent, s32 alpha);
void k_blurSetAlpha(ProcessRecord* blur, s32 alpha);
void CreateImmediateModeData(RwCamera* camera, const RwV2d* size, RwRaster* raster, RwIm2DVertex* v);
