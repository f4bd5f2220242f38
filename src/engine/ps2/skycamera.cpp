// Camera begin (frame buffer, drawing window, guard-band frustum, per-camera VU1 values), end and
// clear.
#include "engine/ps2/skycamera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/rwerror.h"
#include "engine/ps2/badma.h"
#include "engine/ps2/pending.h"
#include "engine/ps2/skydevice.h"
#include "engine/ps2/skygsmip.h"
#include "engine/ps2/skyraster.h"
#include "engine/ps2/skytexcache.h"
#include "engine/ps2/skyvu1.h"
#include "platform/kernel/kernel.h"

namespace {

RwV3d add(const RwV3d& a, const RwV3d& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
RwV3d sub(const RwV3d& a, const RwV3d& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
RwV3d scale(const RwV3d& a, RwReal s) { return {a.x * s, a.y * s, a.z * s}; }
RwV3d cross(const RwV3d& a, const RwV3d& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

bool isCameraTexture(const RwRaster* r) { return (r->cType & rwRASTERTYPEMASK) == rwRASTERTYPECAMERATEXTURE; }

// skyFrame_1 for the camera's raster: a camera texture draws into its own GS area, anything else
// into the frame buffer not being shown.
bool setFrame(RwRaster* r) {
  // A camera texture's place is a TEX0 value held in two 32-bit halves. TBP0 counts blocks while
  // the frame base counts pages of 32 blocks, so block 4480 becomes page 140. Without bLocked the
  // function fails and skyFrame_1 keeps its old value.
  if (isCameraTexture(r)) {
    SkyRasterExt* ext = RASTEREXTFROMRASTER(r);
    if (!ext->bLocked) return false;
    const u64 tex0 = u64(ext->lsb) | u64(ext->msb) << 32;
    skyFrame_1 = gs_frame(GsTex0::TBP0.of(tex0) / 32, GsTex0::TBW.of(tex0), GsTex0::PSM.of(tex0));
    return true;
  }
  // The parity must match _rpSkyFrameBufferRastersUpdate, so that the draw raster and the frame
  // register name one buffer.
  skyFrame_1 = (skyFrameBit & 1) ? _rwDMAFlipData->db.draw01.frame1 : _rwDMAFlipData->db.draw11.frame1;
  return true;
}

// Builds the plane through point whose normal is u x v, so swapping u and v turns it round, and
// parallel edges give no usable normal. A closest flag is 0 for a negative component and 1
// otherwise; signbit counts -0.0 as negative.
void setPlane(RwFrustumPlane* p, const RwV3d& u, const RwV3d& v, const RwV3d& point) {
  RwV3d n = cross(u, v);
  RwV3d unit = n;
  _rwV3dNormalize(&unit, &n);
  p->plane.normal = unit;
  p->plane.distance = point.x * unit.x + point.y * unit.y + point.z * unit.z;
  p->closestX = std::signbit(unit.x) ? 0 : 1;
  p->closestY = std::signbit(unit.y) ? 0 : 1;
  p->closestZ = std::signbit(unit.z) ? 0 : 1;
  p->pad = 0;
}

}  // namespace

RwUInt32 skyHalfLineOffset() {
  if (!_rwDMAUseHalfOffset) return 0;
  // Interrupts go off so that the three values are read as one state, and come back on only if
  // they were on before. The result is a parity: pending 0, current 1 and one queued flip give 0.
  s32 was = DIntr();
  RwUInt32 v = RwUInt32(_rwDMAFlipPending ^ _rwDMACurrentHalfOffset ^ (_rwDMANumFlipsInQueue & 1)) & 1;
  if (was) EIntr();
  return v;
}

RwBool SkyCameraBeginUpdate(void*, void* cameraIn, RwInt32) {
  auto* camera = static_cast<RwCamera*>(cameraIn);
  RwRaster* r = camera->frameBuffer;
  if (r->width > skyVideoMode->width || r->height > skyVideoMode->height) {
    RwError e{rwID_COREPLUGIN, _rwerror(E_RW_DEVICEERROR)};
    RwErrorSet(&e);
    return FALSE;
  }
  _rwDMAWaitQueue();
  if (!setFrame(r)) return FALSE;
  if (skyTexCacheRestoreRequired) {
    RpSkyTexCacheRestore();
    skyTexCacheRestoreRequired = 0;
  }
  if (isCameraTexture(r)) {
    // Offsets are 12.4 fixed point, hence the shift. A camera texture is centred on 2048, so a
    // width of 256 gives 1920, and it takes no half-line shift.
    skyXyoffset_1 = gs_xyoffset(u32(2048 - r->width / 2) << 4, u32(2048 - r->height / 2) << 4);
  } else {
    skyXyoffset_1 = skyXyoffsetForField(gs_xyoffset(u32(skyXOff) << 4, u32(skyYOff) << 4), skyHalfLineOffset());
  }
  const u32 x0 = u32(r->nOffsetX) & 0x7FF, y0 = u32(r->nOffsetY) & 0x7FF;
  const u64 scissor = gs_scissor(x0, x0 + u32(r->width) - 1, y0, y0 + u32(r->height) - 1);
  // One tag and nine registers make the ten quadwords; the 9 in the tag's low word has to follow a
  // change in the list.
  if (_rwDMAOpenVIFPkt(rwDMAPKTDIRECT, 10)) {
    rwDMAPktPut(0x00008009u, 0x10000000u, 0xE, 0);
    rwDMAPktPut64(skyXyoffset_1, GS_XYOFFSET_1);
    rwDMAPktPut64(skyXyoffset_1, GS_XYOFFSET_2);
    rwDMAPktPut64(scissor, GS_SCISSOR_1);
    rwDMAPktPut64(scissor, GS_SCISSOR_2);
    rwDMAPktPut64(skyTest_1, GS_TEST_1);
    rwDMAPktPut64(skyTest_1, GS_TEST_2);
    rwDMAPktPut64(gs_dthe(r->depth < 24 ? 1 : 0), GS_DTHE);
    rwDMAPktPut64(skyFrame_1, GS_FRAME_1);
    rwDMAPktPut64(skyFrame_1, GS_FRAME_2);
  }
  _rwSkyPipeSetupForCamera(camera);

  // The guard band: the camera's frustum pushed out to the edge of the GS drawing area.
  SkyCameraExt* ext = CAMERAEXTFROMCAMERA(camera);
  const RwV3d* c = camera->frustumCorners;
  RwV3d* g = ext->guardCorners;
  const RwReal G = 2047.9374f;
  // For a height of 448, h2 is 224 and sy about 3.57; for a width of 640, w2 is 320 and sx about
  // 2.2. A and B are the quad's sides times these, so the corners move out by 3.57 heights and 2.2
  // widths.
  RwReal h2 = RwReal(r->height / 2), w2 = RwReal(r->width / 2);
  RwReal sy = ((G - h2) / h2 - 1.0f) * 0.5f, sx = ((G - w2) / w2 - 1.0f) * 0.5f;
  for (int q = 0; q < 8; q += 4) {
    RwV3d A = scale(sub(c[q + 1], c[q + 2]), sy), B = scale(sub(c[q + 3], c[q + 2]), sx);
    RwV3d P = add(A, B), M = sub(A, B);
    g[q] = add(c[q], P);
    g[q + 1] = add(c[q + 1], M);
    g[q + 2] = sub(c[q + 2], P);
    g[q + 3] = sub(c[q + 3], M);
  }
  ext->guardPlanes[0] = camera->frustumPlanes[0];
  ext->guardPlanes[1] = camera->frustumPlanes[1];
  setPlane(&ext->guardPlanes[2], sub(g[1], g[5]), sub(g[6], g[5]), g[1]);
  setPlane(&ext->guardPlanes[3], sub(g[4], g[5]), sub(g[1], g[5]), g[1]);
  setPlane(&ext->guardPlanes[4], sub(g[3], g[7]), sub(g[4], g[7]), g[3]);
  setPlane(&ext->guardPlanes[5], sub(g[6], g[7]), sub(g[3], g[7]), g[3]);
  return TRUE;
}

RwBool SkyCameraEndUpdate(void*, void* cameraIn, RwInt32) {
  auto* camera = static_cast<RwCamera*>(cameraIn);
  RwRaster* r = camera->frameBuffer;
  if (r && isCameraTexture(r)) {
    // The flush makes later texture reads see the pixels just drawn, so it goes before the mip
    // levels are made from them.
    if (_rwDMAOpenVIFPkt(rwDMAPKTDIRECT, 2)) {
      rwDMAPktPut(0x00008001u, 0x10000000u, 0xE, 0);
      rwDMAPktPut64(0, GS_TEXFLUSH);
    }
    if ((r->cFormat & 0x80) && (r->cFormat & 0x10)) SkyGSMipGenerate(r);
  }
  return TRUE;
}

RwBool SkyCameraClear(void* cameraIn, void* colourIn, RwInt32 flags) {
  auto* camera = static_cast<RwCamera*>(cameraIn);
  auto* colour = static_cast<const RwRGBA*>(colourIn);
  RwRaster* r = camera->frameBuffer;
  _rwDMAWaitQueue();
  if (!setFrame(r)) return FALSE;
  const s32 x = r->nOffsetX, y = r->nOffsetY, w = r->width, h = r->height;
  // Counts the 32-pixel columns touched: width 640 at x 0 gives 20, at x 10 gives 672 / 32 = 21.
  // The packet is one tag, six set-up registers, three per strip and four at the end, 3n + 11
  // quadwords.
  const u32 n = u32((((x + w + 31) & ~31) - (x & ~31)) / 32);
  if (!_rwDMAOpenVIFPkt(rwDMAPKTDIRECT, 3 * n + 11)) return TRUE;
  rwDMAPktPut(0x00008000u | (3 * n + 10), 0x10000000u, 0xE, 0);
  // Masks keep what is not cleared.
  const u64 frame = GsFrame::FBMSK.set(skyFrame_1, (flags & rwCAMERACLEARIMAGE) ? 0 : 0xFFFFFFFFu);
  const u64 zbuf = GsZbuf::ZMSK.set(skyZbuf_1, (flags & rwCAMERACLEARZ) ? 0 : 1);
  rwDMAPktPut64(frame, GS_FRAME_1);
  rwDMAPktPut64(zbuf, GS_ZBUF_1);
  rwDMAPktPut64(skyTestPassAll(skyTest_1), GS_TEST_1);
  rwDMAPktPut64(gs_xyoffset(0, 0), GS_XYOFFSET_1);
  rwDMAPktPut64(kScissorOpen, GS_SCISSOR_1);
  rwDMAPktPut64(gs_prim(GS_PRIM_SPRITE), GS_PRIM);
  // The GS takes alpha 128 as full, and 255 * 0.502 truncates to 128.
  const u32 alpha = (flags & rwCAMERACLEARIMAGE) ? u32(RwInt32(RwReal(colour->alpha) * 0.502f)) : 0;
  const u64 rgbaq = gs_rgbaq(colour->red, colour->green, colour->blue, alpha, 0.0f);
  s32 left = x;
  for (u32 i = 0; i < n; ++i) {
    s32 right = std::min(left + 32, x + w);
    if (i == 0) right = std::min(x + 32, x + w);
    // Two XYZ2 writes make one sprite. Depth 0 is the far end of the range under the GEQUAL depth
    // test.
    rwDMAPktPut64(gs_xyz(u32(left << 4), u32(y << 4), 0), GS_XYZ2);
    rwDMAPktPut64(rgbaq, GS_RGBAQ);
    rwDMAPktPut64(gs_xyz(u32(right << 4), u32((y + h) << 4), 0), GS_XYZ2);
    left = (left + 32) & ~31;
  }
  // The unmasked frame and depth registers go back here; TEST_1 and SCISSOR_1 are sent again by
  // SkyCameraBeginUpdate.
  rwDMAPktPut64(skyFrame_1, GS_FRAME_1);
  rwDMAPktPut64(skyZbuf_1, GS_ZBUF_1);
  const u64 xy = skyXyoffsetForField(skyXyoffset_1, skyHalfLineOffset());
  rwDMAPktPut64(xy, GS_XYOFFSET_1);
  rwDMAPktPut64(xy, GS_XYOFFSET_2);
  return TRUE;
}
