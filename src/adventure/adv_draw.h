// Small helpers for the scene's immediate-mode 2D drawing: vertices at a layer depth and the render
// states that the fades, pictures and backgrounds set before they draw.
#pragma once
#include <cstdint>

#include "engine/core/rwengine.h"
#include "engine/core/rwplugin.h"
#include "platform/types.h"
#include "ui2d/ui2d_draw.h"

struct RwRaster;

inline void* adv_rs(s32 v) { return reinterpret_cast<void*>(intptr_t(v)); }

// Without a running engine (logic tests) nothing is drawn.
inline bool adv_can_draw() { return RwEngineInstance != nullptr; }
inline void adv_state(s32 state, void* value) {
  if (adv_can_draw()) RwRenderStateSet(state, value);
}
inline void adv_prim(RwPrimitiveType type, RwIm2DVertex* v, s32 n) {
  if (adv_can_draw()) RwIm2DRenderPrimitive(type, v, n);
}

// z-test on, Gouraud, z-write on, source alpha over inverse source alpha, linear filter, vertex alpha on.
inline void adv_set_2d_states(s32 destBlend = rwBLENDINVSRCALPHA) {
  adv_state(rwRENDERSTATEZTESTENABLE, adv_rs(1));
  adv_state(rwRENDERSTATESHADEMODE, adv_rs(rwSHADEMODEGOURAUD));
  adv_state(rwRENDERSTATEZWRITEENABLE, adv_rs(1));
  adv_state(rwRENDERSTATESRCBLEND, adv_rs(rwBLENDSRCALPHA));
  adv_state(rwRENDERSTATEDESTBLEND, adv_rs(destBlend));
  adv_state(rwRENDERSTATETEXTUREFILTER, adv_rs(2));
  adv_state(rwRENDERSTATEVERTEXALPHAENABLE, adv_rs(1));
}

inline void adv_set_raster(RwRaster* r) { adv_state(rwRENDERSTATETEXTURERASTER, r); }

// The near screen z of the device; 2D layers subtract their depth from it.
inline f32 adv_near_z() {
  f32 z = adv_can_draw() ? RwIm2DGetNearScreenZ() : 0.0f;
  return z != 0.0f ? z : 65535.0f;
}

inline void adv_vtx(RwIm2DVertex& v, f32 x, f32 y, f32 z, f32 u, f32 vv, f32 r, f32 g, f32 b, f32 a) {
  v = RwIm2DVertex{};
  v.x = x;
  v.y = y;
  v.z = z;
  v.camZ = 0.0f;
  v.u = u;
  v.v = vv;
  v.recipZ = Ui2dRecipZ();
  v.r = r;
  v.g = g;
  v.b = b;
  v.a = a;
}

// A quad as a four-vertex strip: (x0,y0) (x1,y0) (x0,y1) (x1,y1), texture 0-1 unless given.
inline void adv_quad(f32 x0, f32 y0, f32 x1, f32 y1, f32 z, f32 r, f32 g, f32 b, f32 a, f32 u0 = 0.0f,
                     f32 v0 = 0.0f, f32 u1 = 1.0f, f32 v1 = 1.0f) {
  RwIm2DVertex v[4];
  adv_vtx(v[0], x0, y0, z, u0, v0, r, g, b, a);
  adv_vtx(v[1], x1, y0, z, u1, v0, r, g, b, a);
  adv_vtx(v[2], x0, y1, z, u0, v1, r, g, b, a);
  adv_vtx(v[3], x1, y1, z, u1, v1, r, g, b, a);
  adv_prim(rwPRIMTYPETRISTRIP, v, 4);
}
