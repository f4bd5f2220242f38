// How the 2D layer reaches the device: render states by number and immediate-mode 2D triangle
// strips. Every 2D drawer goes through here, so what was drawn (states, rasters, vertex arrays) can
// also be recorded and checked.
#pragma once
#include <vector>

#include "platform/types.h"

struct RwRaster;

// The immediate-mode 2D vertex: screen x, y, z, camera z, u, v, 1/w, a spare word, colour (0-255),
// normal and a spare word.
struct Ui2dVertex {
  f32 x, y, z;
  f32 camZ;
  f32 u, v;
  f32 recipZ;
  f32 spare;
  f32 r, g, b, a;
  f32 nx, ny, nz;
  f32 spare2;
};
static_assert(sizeof(Ui2dVertex) == 64, "sixteen 32-bit words");

enum : s32 {
  UI2D_RS_TEXTURERASTER = 1,
  UI2D_RS_PERSPECTIVE = 5,
  UI2D_RS_ZTEST = 6,
  UI2D_RS_SHADEMODE = 7,
  UI2D_RS_ZWRITE = 8,
  UI2D_RS_FILTER = 9,
  UI2D_RS_SRCBLEND = 10,
  UI2D_RS_DESTBLEND = 11,
  UI2D_RS_VERTEXALPHA = 12,
};
enum : s32 { UI2D_BLEND_ONE = 2, UI2D_BLEND_SRCALPHA = 5, UI2D_BLEND_INVSRCALPHA = 6 };
constexpr s32 UI2D_PRIM_TRISTRIP = 4;

void Ui2dRenderStateSet(s32 state, u32 value);
void Ui2dSetRaster(RwRaster* raster);
void Ui2dIm2DRenderPrimitive(s32 primType, Ui2dVertex* v, s32 count);

// The device's near z-buffer value (the z of 2D vertices) and 1 / the main camera's near plane.
f32 Ui2dZNear();
f32 Ui2dRecipZ();

// ---- recording (tests and tools) ----
struct Ui2dDrawEvent {
  s32 kind;        // 0 render state, 1 primitive
  s32 state;       // render state number, or the primitive type
  u32 value;       // the state's value (a raster's low address bits for the raster state)
  RwRaster* raster;  // the texture raster in force
  std::vector<Ui2dVertex> verts;
};
// Starts (or, with null, stops) recording into the list.
void Ui2dRecord(std::vector<Ui2dDrawEvent>* list);
