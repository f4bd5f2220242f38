// Mip levels of a camera texture made by the GS itself: each level is drawn from the one above it
// with bilinear sprites at half size, the source level bound as the texture and the destination
// level's memory as the frame buffer. Nothing goes back to main memory.
#include "engine/ps2/skygsmip.h"

#include "engine/ps2/badma.h"
#include "engine/ps2/skydevice.h"
#include "engine/ps2/skyraster.h"

namespace {

u64 mipImage(const SkyRasterExt* ext, RwInt32 level) {
  return level <= 3 ? (u64(ext->miptbp1Msb) << 32 | ext->miptbp1Lsb) : (u64(ext->miptbp2Msb) << 32 | ext->miptbp2Lsb);
}

// Base block and buffer width of a level (level 0 from TEX0, the others relative to it).
void levelPlace(const SkyRasterExt* ext, RwInt32 level, u32* block, u32* width) {
  const u32 tbp0 = GsTex0::TBP0.of(ext->lsb);
  if (level == 0) {
    *block = tbp0;
    *width = GsTex0::TBW.of(ext->lsb);
    return;
  }
  const u32 k = u32((level - 1) % 3);
  const u64 m = mipImage(ext, level);
  *block = (tbp0 + GsMiptbp::tbp(k).of(m)) & 0x3FFF;
  *width = GsMiptbp::tbw(k).of(m);
}

}  // namespace

void skyGSMipPageOffset(RwUInt32 psm, RwUInt32 block, RwInt32* x, RwInt32* y) {
  const u32 b = block & 31;
  auto bit = [b](int i) { return RwInt32((b >> i) & 1); };
  switch (psm) {
    case 0x00: case 0x01:  // PSMCT32, PSMCT24
      *x = 8 * (bit(0) + 2 * bit(2) + 4 * bit(4));
      *y = 8 * (bit(1) + 2 * bit(3));
      return;
    case 0x0A:  // PSMCT16S
      *x = 16 * (bit(1) + 2 * bit(4));
      *y = 8 * (bit(0) + 2 * bit(3) + 4 * bit(2));
      return;
    default:
      *x = *y = 0;
      return;
  }
}

void SkyGSMipGenerate(RwRaster* raster) {
  SkyRasterExt* ext = RASTEREXTFROMRASTER(raster);
  const RwInt32 mxl = ext->maxMipLevel >> 2;
  if (mxl == 0) return;
  RwUInt32 extra = 0;
  for (RwInt32 L = 0, w = raster->width; L < mxl && w > 64; ++L, w >>= 1) extra += 4 * RwUInt32(w / 64 - 1);
  const RwUInt32 nloop = extra + 9 * RwUInt32(mxl) + 8;
  if (!_rwDMAOpenVIFPkt(rwDMAPKTDIRECT, nloop + 1)) return;
  const u64 sprite = gs_prim(GS_PRIM_SPRITE, 0, 1, 0, 0, 0, 1);
  rwDMAPktPut64(u64(nloop) | u64(1) << 15 | u64(1) << 46 | sprite << 47 | u64(1) << 60, 0xE);
  rwDMAPktPut64(gs_tex1(0, 0, GS_LINEAR, GS_LINEAR, 0, 0, 0), GS_TEX1_1);
  rwDMAPktPut64(kTestAlwaysPass, GS_TEST_1);
  rwDMAPktPut64(GsZbuf::ZMSK.set(skyZbuf_1, 1), GS_ZBUF_1);
  rwDMAPktPut64(gs_clamp(GS_CLAMP, GS_CLAMP, 0, 0, 0, 0), GS_CLAMP_1);
  rwDMAPktPut64(gs_xyoffset(0, 0), GS_XYOFFSET_1);
  const u64 tex0 = u64(ext->msb) << 32 | ext->lsb;
  const u32 psm = GsTex0::PSM.of(tex0);
  const u32 tw = GsTex0::TW.of(tex0), th = GsTex0::TH.of(tex0);
  RwInt32 w = raster->width, h = raster->height;
  for (RwInt32 L = 0; L < mxl; ++L) {
    // The source level, decal.
    u32 sb, sw;
    levelPlace(ext, L, &sb, &sw);
    u64 src = GsTex0::TFX.set(tex0, GS_TFX_DECAL);
    src = GsTex0::TBP0.set(src, sb);
    src = GsTex0::TBW.set(src, sw);
    src = GsTex0::TW.set(src, tw > u32(L) ? tw - u32(L) : 0);
    src = GsTex0::TH.set(src, th > u32(L) ? th - u32(L) : 0);
    rwDMAPktPut64(src, GS_TEX0_1);
    // The destination level as the frame buffer, drawn at its place inside its page.
    u32 db, dw;
    levelPlace(ext, L + 1, &db, &dw);
    RwInt32 ox, oy;
    skyGSMipPageOffset(psm, db, &ox, &oy);
    rwDMAPktPut64(gs_frame(db / 32, dw, psm), GS_FRAME_1);
    const RwInt32 hw = w / 2 > 0 ? w / 2 : 1, hh = h / 2 > 0 ? h / 2 : 1;
    rwDMAPktPut64(gs_scissor(u32(ox), u32(ox + hw - 1), u32(oy), u32(oy + hh - 1)), GS_SCISSOR_1);
    // Columns of 64 source texels; the coordinates sit on texel corners so each pixel is the
    // average of a 2 x 2 block.
    for (RwInt32 c = 0; c < w; c += 64) {
      const RwInt32 cw = w < 64 ? w : 64;
      const RwInt32 dx = ox + c / 2, dcw = w / 2 < 32 ? w / 2 : 32;
      rwDMAPktPut64(gs_uv(u32((c + 1) * 16), 16), GS_UV);
      rwDMAPktPut64(gs_xyz(u32(dx * 16), u32(oy * 16), 0), GS_XYZ2);
      rwDMAPktPut64(gs_uv(u32((c + 1 + cw) * 16), u32((h + 1) * 16)), GS_UV);
      rwDMAPktPut64(gs_xyz(u32((dx + dcw) * 16), u32((oy + h / 2) * 16), 0), GS_XYZ2);
    }
    rwDMAPktPut64(0, GS_TEXFLUSH);
    rwDMAPktPut64(gs_frame(0, 1, 0), GS_FRAME_1);
    w >>= 1;
    h >>= 1;
  }
  skyTexCacheRestoreRequired = 1;
  rwDMAPktPut64(skyTest_1, GS_TEST_1);
  rwDMAPktPut64(skyZbuf_1, GS_ZBUF_1);
  rwDMAPktPut64(skyClamp_1, GS_CLAMP_1);
}
