// Immediate-mode 2D through the engine's functions, drawn by a process of the real frame loop in
// the 2D pass, against a golden picture of the frame the player sees.
#include <cmath>

#include "engine/core/rwcore.h"
#include "engine/core/rwcamera.h"
#include "engine/ps2/skydevice.h"
#include "game_fixture.h"
#include "golden.h"
#include "platform/vmath.h"

namespace {

RwIm2DVertex vtx(f32 x, f32 y, u8 r, u8 g, u8 b, u8 a, f32 depth = 100.0f) {
  RwIm2DVertex v{};
  v.x = x;
  v.y = y;
  v.z = RwIm2DGetNearScreenZ() - depth;
  v.camZ = 1.0f;
  v.recipZ = 1.0f / RwCameraGetNearClipPlane(getVostCameraA());
  v.r = r;
  v.g = g;
  v.b = b;
  v.a = a;
  return v;
}

void* word(intptr_t v) { return reinterpret_cast<void*>(v); }

ProcWord drawShapes(ProcessRecord*) {
  RwRenderStateSet(rwRENDERSTATETEXTURERASTER, nullptr);
  RwRenderStateSet(rwRENDERSTATESHADEMODE, word(rwSHADEMODEGOURAUD));
  RwRenderStateSet(rwRENDERSTATEVERTEXALPHAENABLE, word(1));
  RwRenderStateSet(rwRENDERSTATESRCBLEND, word(rwBLENDSRCALPHA));
  RwRenderStateSet(rwRENDERSTATEDESTBLEND, word(rwBLENDINVSRCALPHA));

  // A triangle list: two opaque triangles with red, green and blue corners.
  RwIm2DVertex list[6] = {vtx(40, 40, 255, 0, 0, 255),   vtx(200, 60, 0, 255, 0, 255),
                          vtx(80, 200, 0, 0, 255, 255),  vtx(220, 90, 255, 255, 0, 255),
                          vtx(240, 210, 0, 255, 255, 255), vtx(120, 230, 255, 0, 255, 255)};
  RwIm2DRenderPrimitive(rwPRIMTYPETRILIST, list, 6);

  // A half-transparent strip across them, yellow to cyan.
  RwIm2DVertex strip[8];
  for (int i = 0; i < 4; ++i) {
    u8 t = u8(85 * i);
    strip[2 * i] = vtx(20.0f + 80.0f * f32(i), 130, 255 - t, 255, t, 128);
    strip[2 * i + 1] = vtx(20.0f + 80.0f * f32(i), 170, 255 - t, 255, t, 128);
  }
  RwIm2DRenderPrimitive(rwPRIMTYPETRISTRIP, strip, 8);

  // A fan: a hexagon with a white centre fading to transparent magenta at the rim.
  RwIm2DVertex fan[8];
  fan[0] = vtx(380, 120, 255, 255, 255, 255);
  for (int i = 0; i <= 6; ++i) {
    f32 a = f32(i) * 3.14159265f / 3.0f;
    fan[1 + i] = vtx(380.0f + 90.0f * vm_cosf(a), 120.0f + 90.0f * vm_sinf(a), 255, 0, 255, i % 2 ? 64 : 200);
  }
  RwIm2DRenderPrimitive(rwPRIMTYPETRIFAN, fan, 8);

  // Lines: a list of three white lines and an orange zig-zag polyline.
  RwIm2DVertex lines[6] = {vtx(280, 260, 255, 255, 255, 255), vtx(490, 260, 255, 255, 255, 255),
                           vtx(280, 280, 255, 255, 255, 255), vtx(490, 300, 255, 255, 255, 255),
                           vtx(300, 320, 255, 0, 0, 255),     vtx(300, 420, 0, 0, 255, 255)};
  RwIm2DRenderPrimitive(rwPRIMTYPELINELIST, lines, 6);
  RwIm2DVertex zig[6];
  for (int i = 0; i < 6; ++i) zig[i] = vtx(330.0f + 30.0f * f32(i), i % 2 ? 420.0f : 340.0f, 255, 140, 0, 255);
  RwIm2DRenderPrimitive(rwPRIMTYPEPOLYLINE, zig, 6);

  // An indexed quad and the single-primitive entries.
  RwIm2DVertex quad[4] = {vtx(40, 280, 0, 128, 255, 160), vtx(240, 280, 0, 128, 255, 160),
                          vtx(240, 420, 0, 255, 128, 160), vtx(40, 420, 0, 255, 128, 160)};
  RwImVertexIndex idx[6] = {0, 1, 2, 0, 2, 3};
  RwIm2DRenderIndexedPrimitive(rwPRIMTYPETRILIST, quad, 4, idx, 6);
  RwIm2DVertex single[3] = {vtx(60, 300, 255, 255, 255, 255), vtx(220, 400, 255, 255, 255, 255),
                            vtx(140, 300, 255, 255, 0, 255)};
  RwIm2DRenderLine(single, 3, 0, 1);
  RwIm2DRenderTriangle(single, 3, 0, 2, 1);
  return 0;
}

TEST_F(GameTest, Im2DShapesReachTheFrameThroughVU1) {
  setVostCameraABg(30, 30, 60, 255);
  GsPicture p = frameDrawnBy("im2d shapes", drawShapes);
  ASSERT_EQ(p.width, 512u);
  ASSERT_EQ(p.height, 448u);
  EXPECT_GOLDEN("ps2", "im2d_shapes", p.width, p.height, p.rgba);
}

}  // namespace
