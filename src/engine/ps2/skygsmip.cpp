// Mip levels of a camera texture made by the GS itself: each level is drawn from the one above it
// with bilinear sprites at half size, the source level bound as the texture and the destination
// level's memory as the frame buffer. Nothing goes back to main memory.
#include "engine/ps2/skygsmip.h"

#include "engine/ps2/badma.h"
#include "engine/ps2/skydevice.h"
#include "engine/ps2/skyraster.h"

namespace {

constexpr u64 kRegUv = 0x03, kRegXyz2 = 0x05, kRegTex0 = 0x06, kRegClamp1 = 0x08, kRegTex1 = 0x14,
              kRegXyoffset1 = 0x18, kRegTexflush = 0x3F, kRegScissor1 = 0x40, kRegTest1 = 0x47, kRegFrame1 = 0x4C,
              kRegZbuf1 = 0x4E;

u64 mipImage(const SkyRasterExt* ext, RwInt32 level) {
  return level <= 3 ? (u64(ext->miptbp1Msb) << 32 | ext->miptbp1Lsb) : (u64(ext->miptbp2Msb) << 32 | ext->miptbp2Lsb);
}

// Base block and buffer width of a level (level 0 from TEX0, the others relative to it).
void levelPlace(const SkyRasterExt* ext, RwInt32 level, u32* block, u32* width) {
  const u32 tbp0 = ext->lsb & 0x3FFF;
  if (level == 0) {
    *block = tbp0;
    *width = (ext->lsb >> 14) & 0x3F;
    return;
  }
  const u32 shift = u32(20 * ((level - 1) % 3));
  const u64 m = mipImage(ext, level);
  *block = (tbp0 + (u32(m >> shift) & 0x3FFF)) & 0x3FFF;
  *width = u32(m >> (shift + 14)) & 0x3F;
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
  rwDMAPktPut64(u64(nloop) | u64(1) << 15 | u64(1) << 46 | u64(0x116) << 47 | u64(1) << 60, 0xE);
  rwDMAPktPut64(0x60, kRegTex1);
  rwDMAPktPut64(0x30000, kRegTest1);
  rwDMAPktPut64(skyZbuf_1 | u64(1) << 32, kRegZbuf1);
  rwDMAPktPut64(5, kRegClamp1);
  rwDMAPktPut64(0, kRegXyoffset1);
  const u64 tex0 = u64(ext->msb) << 32 | ext->lsb;
  const u32 psm = (ext->lsb >> 20) & 0x3F;
  const u32 tw = (ext->lsb >> 26) & 0xF, th = u32((tex0 >> 30) & 0xF);
  RwInt32 w = raster->width, h = raster->height;
  for (RwInt32 L = 0; L < mxl; ++L) {
    // The source level, decal.
    u32 sb, sw;
    levelPlace(ext, L, &sb, &sw);
    u64 src = (tex0 & ~(u64(3) << 35)) | u64(1) << 35;
    src = (src & ~(u64(0x3FFF) | u64(0x3F) << 14 | u64(0xF) << 26 | u64(0xF) << 30)) | sb | u64(sw) << 14 |
          u64(tw > u32(L) ? tw - u32(L) : 0) << 26 | u64(th > u32(L) ? th - u32(L) : 0) << 30;
    rwDMAPktPut64(src, kRegTex0);
    // The destination level as the frame buffer, drawn at its place inside its page.
    u32 db, dw;
    levelPlace(ext, L + 1, &db, &dw);
    RwInt32 ox, oy;
    skyGSMipPageOffset(psm, db, &ox, &oy);
    rwDMAPktPut64(u64(db / 32) | u64(dw) << 16 | u64(psm) << 24, kRegFrame1);
    const RwInt32 hw = w / 2 > 0 ? w / 2 : 1, hh = h / 2 > 0 ? h / 2 : 1;
    rwDMAPktPut64(u64(u32(ox) & 0x7FF) | u64(u32(ox + hw - 1) & 0x7FF) << 16 | u64(u32(oy) & 0x7FF) << 32 |
                      u64(u32(oy + hh - 1) & 0x7FF) << 48,
                  kRegScissor1);
    // Columns of 64 source texels; the coordinates sit on texel corners so each pixel is the
    // average of a 2 x 2 block.
    for (RwInt32 c = 0; c < w; c += 64) {
      const RwInt32 cw = w < 64 ? w : 64;
      const RwInt32 dx = ox + c / 2, dcw = w / 2 < 32 ? w / 2 : 32;
      rwDMAPktPut64(u64(u32((c + 1) * 16) & 0x3FFF) | u64(16) << 16, kRegUv);
      rwDMAPktPut64(u64(u32(dx * 16) & 0xFFFF) | u64(u32(oy * 16) & 0xFFFF) << 16, kRegXyz2);
      rwDMAPktPut64(u64(u32((c + 1 + cw) * 16) & 0x3FFF) | u64(u32((h + 1) * 16) & 0x3FFF) << 16, kRegUv);
      rwDMAPktPut64(u64(u32((dx + dcw) * 16) & 0xFFFF) | u64(u32((oy + h / 2) * 16) & 0xFFFF) << 16, kRegXyz2);
    }
    rwDMAPktPut64(0, kRegTexflush);
    rwDMAPktPut64(0x10000, kRegFrame1);
    w >>= 1;
    h >>= 1;
  }
  skyTexCacheRestoreRequired = 1;
  rwDMAPktPut64(skyTest_1, kRegTest1);
  rwDMAPktPut64(skyZbuf_1, kRegZbuf1);
  rwDMAPktPut64(skyClamp_1, kRegClamp1);
}
