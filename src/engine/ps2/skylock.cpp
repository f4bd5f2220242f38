/*
 * Gives the CPU access to raster texels and palettes, then puts them back in the form the GS
 * transfers use. For camera rasters and camera textures, SkyRasterLock copies the image out of GS
 * memory through readBack. For other lockable rasters it steps to the requested mip level, points
 * the raster's own fields at it and, for a read, turns rearranged 8-bit and 4-bit texels into
 * plain rows. SkyRasterUnlock converts back, flushes the data cache and restores the saved fields,
 * so locks on one raster must not nest. Work buffers and the transfer descriptor are static, so
 * calls must not overlap.
 */
#include "engine/ps2/skylock.h"

#include <cstring>

#include "engine/core/rwtexture.h"
#include "engine/core/rwerror.h"
#include "engine/ps2/badma.h"
#include "engine/ps2/pending.h"
#include "engine/ps2/skydevice.h"
#include "engine/ps2/skyraster.h"
#include "engine/ps2/skytexcache.h"
#include "platform/kernel/kernel.h"
#include "platform/libgraph/libgraph.h"

GsStoreImage skySis;

namespace {

RwBool fail(RwInt32 code) {
  rwErrorRecord(code);
  return FALSE;
}

// Stored byte i of an 8-bit group holds the texel d (x in bits 0-3, row in bits 4-5) of the group.
inline u32 group8Texel(u32 i, u32 b) {
  // Each bit of i lands in its own bit of d, so the 64 bytes map one to one. With b = 0, byte 1
  // gives 32 | 4 = 36, row 2 column 4; with b = 1 it gives 32, row 2 column 0.
  u32 p = ((i & 2) << 2) | ((i & 4) >> 2) | ((i & 8) >> 2) | ((i & 16) >> 2) | ((i & 32) >> 1);
  return p ^ (((i & 1) << 5) | (((i & 1) ^ b) << 2));
}
// Stored nibble i of a 4-bit group holds the texel d (x in bits 0-4, row in bits 5-6).
inline u32 group4Texel(u32 i, u32 b) {
  // The same scheme with one more column bit: with b = 0, nibble 1 gives 64 | 4 = 68, which is row
  // 2, column 4.
  u32 q = ((i & 2) << 2) | ((i & 32) >> 1) | ((i & 4) >> 2) | ((i & 8) >> 2) | ((i & 16) >> 2) | ((i & 64) >> 1);
  return q ^ (((i & 1) << 6) | (((i & 1) ^ b) << 2));
}

// The converters work on whole groups of four rows and 16 (8-bit) or 32 (4-bit) columns, and on rows
// the work buffer can hold; a level outside that is left in the layout it has.
bool convertible(const RwRaster* r, RwInt32 groupW, RwInt32 rowBytes) {
  // Lock and unlock both apply this test to the same level, so a level skipped on the way out is
  // skipped on the way back too.
  if (!r->cpPixels || r->width <= 0 || r->height <= 0) return false;
  if (r->height % 4 != 0 || r->width > 1024) return false;
  RwInt32 groups = (r->width + groupW - 1) / groupW;
  return r->stride >= groups * rowBytes;
}

// Four full rows are gathered here because the stored bytes of one group lie where plain texels of
// other groups go; writing in place would destroy texels not yet read.
u8 work8[4][1024];
u8 work4[4][512];

}  // namespace

void SkyRasterLock_32to8(RwRaster* r) {
  if (!convertible(r, 16, 16)) return;
  const RwInt32 stride = r->stride, copy = (r->width + 15) & ~15;
  for (RwInt32 y = 0; y < r->height; y += 4) {
    // b alternates between bands of four rows: 0 for y = 0, 1 for y = 4, 0 again for y = 8.
    const u32 b = (u32(y) >> 2) & 1;
    u8* row0 = r->cpPixels + y * stride;
    u8* row2 = r->cpPixels + (y + 2) * stride;
    for (RwInt32 x = 0; x < r->width; x += 16) {
      for (u32 i = 0; i < 64; ++i) {
        // A group takes 32 bytes from each pair of rows but is only 16 texels wide, so it starts
        // at byte 2 * x of the pair: x = 16 reads bytes 32 to 63 from row0 and from row2.
        u8 v = i < 32 ? row0[2 * x + i] : row2[2 * x + i - 32];
        u32 d = group8Texel(i, b);
        work8[d >> 4][x + (d & 15)] = v;
      }
    }
    for (int k = 0; k < 4; ++k) memcpy(r->cpPixels + (y + k) * stride, work8[k], size_t(copy));
  }
}

void SkyRasterUnlock_8to32(RwRaster* r) {
  if (!convertible(r, 16, 16)) return;
  const RwInt32 stride = r->stride, copy = (r->width + 15) & ~15;
  for (RwInt32 y = 0; y < r->height; y += 4) {
    const u32 b = (u32(y) >> 2) & 1;
    // The plain rows must be saved before the loop below starts writing stored bytes over them.
    for (int k = 0; k < 4; ++k) memcpy(work8[k], r->cpPixels + (y + k) * stride, size_t(copy));
    u8* row0 = r->cpPixels + y * stride;
    u8* row2 = r->cpPixels + (y + 2) * stride;
    for (RwInt32 x = 0; x < r->width; x += 16) {
      for (u32 i = 0; i < 64; ++i) {
        u32 d = group8Texel(i, b);
        u8 v = work8[d >> 4][x + (d & 15)];
        if (i < 32) row0[2 * x + i] = v;
        else row2[2 * x + i - 32] = v;
      }
    }
  }
}

void SkyRasterLock_16to4(RwRaster* r) {
  if (!convertible(r, 32, 16)) return;
  const RwInt32 stride = r->stride, copy = ((r->width + 31) & ~31) / 2;
  for (RwInt32 y = 0; y < r->height; y += 4) {
    const u32 b = (u32(y) >> 2) & 1;
    u8* row0 = r->cpPixels + y * stride;
    u8* row2 = r->cpPixels + (y + 2) * stride;
    for (RwInt32 x = 0; x < r->width; x += 32) {
      // Nibbles are ORed in below, so what an earlier band left in the buffer has to be cleared
      // first.
      for (int k = 0; k < 4; ++k) memset(&work4[k][x / 2], 0, 16);
      for (u32 i = 0; i < 128; ++i) {
        u32 byte = i / 2;
        // Here 32 texels fill 16 bytes of a row, or 32 bytes of a row pair, so the group starts at
        // byte x itself.
        u8 src = byte < 32 ? row0[x + byte] : row2[x + byte - 32];
        u8 nib = (i & 1) ? u8(src >> 4) : u8(src & 15);
        u32 d = group4Texel(i, b);
        u32 tx = u32(x) + (d & 31);
        // The even column of a pair sits in the low nibble, the odd one in the high nibble.
        work4[d >> 5][tx / 2] |= (tx & 1) ? u8(nib << 4) : nib;
      }
    }
    for (int k = 0; k < 4; ++k) memcpy(r->cpPixels + (y + k) * stride, work4[k], size_t(copy));
  }
}

void SkyRasterUnlock_4to16(RwRaster* r) {
  if (!convertible(r, 32, 16)) return;
  const RwInt32 stride = r->stride, copy = ((r->width + 31) & ~31) / 2;
  for (RwInt32 y = 0; y < r->height; y += 4) {
    const u32 b = (u32(y) >> 2) & 1;
    for (int k = 0; k < 4; ++k) memcpy(work4[k], r->cpPixels + (y + k) * stride, size_t(copy));
    u8* row0 = r->cpPixels + y * stride;
    u8* row2 = r->cpPixels + (y + 2) * stride;
    for (RwInt32 x = 0; x < r->width; x += 32) {
      for (u32 i = 0; i < 128; ++i) {
        u32 d = group4Texel(i, b);
        u32 tx = u32(x) + (d & 31);
        u8 src = work4[d >> 5][tx / 2];
        u8 nib = (tx & 1) ? u8(src >> 4) : u8(src & 15);
        u32 byte = i / 2;
        u8* dst = byte < 32 ? &row0[x + byte] : &row2[x + byte - 32];
        // The even nibble, which comes first, overwrites the whole byte and the odd one then fills
        // the upper half, so i must run upwards.
        if (i & 1) *dst = u8((*dst & 15) | nib << 4);
        else *dst = nib;
      }
    }
  }
}

namespace {

bool dmaBusy() {
  return (ee_reg_read32(0x10009000) & 0x100) || (ee_reg_read32(0x1000A000) & 0x100);
}

// Reads the rectangle of the raster from GS memory (base block, width, PSM) into its pixel buffer.
RwBool readBack(RwRaster* r, RwUInt32 sbp, RwUInt32 sbw, RwUInt32 psm) {
  // The transfer needs a buffer aligned to 16 bytes; the band size chosen below keeps that true
  // for every later band.
  if (!r->cpPixels || (reinterpret_cast<uintptr_t>(r->cpPixels) & 15)) return FALSE;
  _rwDMAForceBufferSwap();
  _rwDMAForceBufferSwap();
  sceGsSyncPath(0, 0);
  const RwInt32 B = r->width * r->depth / 8;
  if (B <= 0 || r->height <= 0) return FALSE;
  // One transfer carries at most 0xFFFF0 bytes, so a tall image is read in bands. When it is
  // split, n drops until a band is a multiple of 16 bytes. For 640 x 448 at 32 bits, B is 2560 and
  // n is 409, giving bands of 409 and 39 rows.
  RwInt32 n = 0xFFFF0 / B;
  if (n < r->height) {
    while (n > 0 && (n * B) % 16 != 0) --n;
    if (n == 0) return FALSE;
  } else {
    n = r->height;
  }
  // Dirty cache lines over the buffer must be gone before the transfer, or they could later be
  // written back over the pixels it delivered.
  SyncDCache(r->cpPixels, r->cpPixels + r->height * B);
  RwInt32 rows = r->height, y = r->nOffsetY;
  u8* buf = r->cpPixels;
  while (rows > 0) {
    sceGsSetDefStoreImage(&skySis, s16(sbp), s16(sbw), s16(psm), s16(r->nOffsetX & 0x7FF), s16(y & 0x7FF),
                          s16(r->width), s16(n));
    // The descriptor is rebuilt for each band and has to reach memory before the DMA hardware
    // reads it.
    SyncDCache(&skySis, &skySis + 1);
    // The wait is bounded: after about a million polls the read fails instead of hanging.
    for (int spin = 0; dmaBusy(); ++spin)
      if (spin > (1 << 20)) return FALSE;
    sceGsSyncPath(0, 0);
    // A failed transfer is tried once more before the lock is given up.
    if (sceGsExecStoreImage(&skySis, buf) == -1 && sceGsExecStoreImage(&skySis, buf) == -1) return FALSE;
    rows -= n;
    y += n;
    buf += n * B;
    if (n > rows) n = rows;
  }
  r->stride = B;
  return TRUE;
}

}  // namespace

// The low byte of arg holds the mode and the next byte the mip level, so 0x0201 means mode 1 on
// level 2. On success, out receives the pixel pointer.
RwBool SkyRasterLock(void* out, void* rasterIn, RwInt32 arg) {
  auto* r = static_cast<RwRaster*>(rasterIn);
  auto** pixelsOut = static_cast<RwUInt8**>(out);
  const RwInt32 mode = arg & 0xFF, level = (arg >> 8) & 0xFF;
  SkyRasterExt* ext = RASTEREXTFROMRASTER(r);
  const RwInt32 type = r->cType & rwRASTERTYPEMASK;

  if (type == rwRASTERTYPECAMERA || type == rwRASTERTYPECAMERATEXTURE) {
    RwUInt32 sbp, sbw, psm;
    if (type == rwRASTERTYPECAMERA) {
      if (mode & ~(rwRASTERLOCKREAD | rwRASTERLOCKNOFETCH)) return fail(0x8000000E);
      if (level != 0) return fail(0x8000000F);
      // FBP counts pages of 2048 words while the transfer wants blocks of 64 words, hence the
      // factor 32: FBP 70 becomes block 2240. TBP0 in the branch below already counts blocks.
      sbp = GsFrame::FBP.of(skyFrame_1) * 32;
      sbw = GsFrame::FBW.of(skyFrame_1);
      psm = GsFrame::PSM.of(skyFrame_1);
    } else {
      if (r->cFlags & rwRASTERDONTALLOCATE) return FALSE;
      if ((mode & ~(rwRASTERLOCKREAD | rwRASTERLOCKNOFETCH)) || !ext->cacheSlot) return fail(0x8000000E);
      if (level != 0) return fail(0x8000000F);
      sbp = GsTex0::TBP0.of(ext->lsb);
      sbw = GsTex0::TBW.of(ext->lsb);
      psm = GsTex0::PSM.of(ext->lsb);
    }
    if (!readBack(r, sbp, sbw, psm)) return FALSE;
    *pixelsOut = r->cpPixels;
    // Recorded whatever the mode was, because SkyRasterUnlock refuses a raster with neither the
    // read nor the write bit.
    r->privateFlags |= rwRASTERPIXELLOCKEDREAD;
    return TRUE;
  }
  if (type == rwRASTERTYPEZBUFFER) return fail(0x8000000E);

  // maxMipLevel holds four times the highest level: a value of 12 permits levels 0 to 3.
  if (level > ext->maxMipLevel / 4) return fail(0x8000000F);
  if (mode & rwRASTERLOCKWRITE) RpSkyTexCacheReleaseRaster(r);

  // Levels are laid out by the size of the parent, so a sub-raster must step through them with the
  // parent's dimensions while its own width and height are halved alongside.
  RwRaster* top = r->parent ? r->parent : r;
  RwInt32 lw = top->width, lh = top->height;
  RwUInt8* pixels = r->cpPixels;
  const RwUInt32 psm = GsTex0::PSM.of(ext->lsb);
  if (ext->flags & 1) {
    RwInt32 minW, minH;
    skyTransferMinSize(psm, ext->flags, &minW, &minH);
    for (RwInt32 l = 0; l < level; ++l) {
      RwInt32 w = lw > minW ? lw : minW, h = lh > minH ? lh : minH;
      // Each level is padded to the minimum transfer size, rounded up to 16 bytes and followed by
      // 80 bytes before the next level's texels. A 64 x 64 level at 8 bits that needs no padding
      // advances 4096 + 80 = 4176 bytes.
      pixels += ((u32(r->depth) * u32(w) * u32(h) / 8 + 15) & ~15u) + 80;
      lw >>= 1, lh >>= 1;
      r->width >>= 1, r->height >>= 1;
    }
    r->stride = r->depth * (lw > minW ? lw : minW) / 8;
  } else {
    for (RwInt32 l = 0; l < level; ++l) {
      RwInt32 stride = r->depth * lw / 8;
      // Without packets, levels follow each other directly, each start rounded up to 16. A 10 x 10
      // level at 8 bits ends at byte 100, so the next starts at 112.
      pixels = reinterpret_cast<RwUInt8*>((reinterpret_cast<uintptr_t>(pixels) + 15) & ~uintptr_t(15)) + stride * lh;
      lw >>= 1, lh >>= 1;
      r->width >>= 1, r->height >>= 1;
    }
    pixels = reinterpret_cast<RwUInt8*>((reinterpret_cast<uintptr_t>(pixels) + 15) & ~uintptr_t(15));
    r->stride = r->depth * lw / 8;
  }
  // The converters work from the raster's fields, so pointer, size and stride must describe the
  // level before they are called.
  r->cpPixels = pixels;
  // A write-only lock hands out the stored bytes unconverted, yet SkyRasterUnlock converts the
  // whole level. A caller that changes only some texels must therefore ask for read as well.
  if ((mode & rwRASTERLOCKREAD) && !(mode & rwRASTERLOCKRAW) && r->stride >= 16) {
    if ((ext->flags & 2) && psm == SCE_GS_PSMT8) SkyRasterLock_32to8(r);
    else if ((ext->flags & 4) && psm == SCE_GS_PSMT4) SkyRasterLock_16to4(r);
  }
  *pixelsOut = pixels;
  ext->lockedMipLevel = RwUInt8(level);
  if (mode & rwRASTERLOCKREAD) r->privateFlags |= rwRASTERPIXELLOCKEDREAD;
  if (mode & rwRASTERLOCKWRITE) r->privateFlags |= rwRASTERPIXELLOCKEDWRITE;
  if (mode & rwRASTERLOCKRAW) r->privateFlags |= rwRASTERPIXELLOCKEDRAW;
  return TRUE;
}

RwBool SkyRasterUnlock(void*, void* rasterIn, RwInt32) {
  auto* r = static_cast<RwRaster*>(rasterIn);
  const RwUInt8 locked = r->privateFlags;
  if (!(locked & (rwRASTERPIXELLOCKEDREAD | rwRASTERPIXELLOCKEDWRITE))) return FALSE;
  SkyRasterExt* ext = RASTEREXTFROMRASTER(r);
  const RwInt32 type = r->cType & rwRASTERTYPEMASK;
  // Taken while width and height still describe the locked level; they are reset further down.
  const RwUInt32 bytes = RwUInt32(r->width) * RwUInt32(r->height) * RwUInt32(r->depth) / 8;
  if (type == rwRASTERTYPEZBUFFER || type == rwRASTERTYPECAMERA || type == rwRASTERTYPECAMERATEXTURE) {
    if (r->cpPixels) SyncDCache(r->cpPixels, r->cpPixels + bytes);
  } else {
    if (r->cpPixels) {
      const RwUInt32 psm = GsTex0::PSM.of(ext->lsb);
      // This depends on the raw bit alone, so a read-only lock is also converted back and the
      // stored layout survives it.
      if (!(locked & rwRASTERPIXELLOCKEDRAW) && r->stride >= 16) {
        if ((ext->flags & 2) && psm == SCE_GS_PSMT8) SkyRasterUnlock_8to32(r);
        else if ((ext->flags & 4) && psm == SCE_GS_PSMT4) SkyRasterUnlock_4to16(r);
      }
      // The flush has to follow the conversion, which writes through the cache.
      SyncDCache(r->cpPixels, r->cpPixels + bytes);
    }
    r->width = r->originalWidth;
    r->height = r->originalHeight;
    r->stride = r->originalStride;
    if (ext->flags & 1) {
      // A packet raster keeps its upload packet in the saved pointer; level 0's texels sit 80 bytes
      // into the packet's data area.
      u32 dataArea = 0;
      memcpy(&dataArea, r->originalPixels + 4, 4);
      r->cpPixels = reinterpret_cast<RwUInt8*>(uintptr_t(dataArea)) + 80;
    } else {
      r->cpPixels = r->originalPixels;
    }
  }
  // The bits are cleared before mipmaps are generated so that the raster no longer counts as
  // locked there; the test below uses the copy in locked.
  r->privateFlags &= RwUInt8(~(rwRASTERPIXELLOCKEDREAD | rwRASTERPIXELLOCKEDWRITE | rwRASTERPIXELLOCKEDRAW));
  if ((r->cFormat & 0x80) && (r->cFormat & 0x10) && (locked & rwRASTERPIXELLOCKEDWRITE))
    RwTextureRasterGenerateMipmaps(r, nullptr);
  return TRUE;
}

RwBool SkyRasterLockPalette(void* out, void* rasterIn, RwInt32 mode) {
  auto* r = static_cast<RwRaster*>(rasterIn);
  if (!(r->cFormat & 0x60) || (r->cFlags & rwRASTERDONTALLOCATE)) return FALSE;
  // With 0x40 set in cFlags the cache entry is kept, and SkyRasterUnlockPalette uploads the
  // palette by itself.
  if ((mode & rwRASTERLOCKWRITE) && !(r->cFlags & 0x40)) RpSkyTexCacheReleaseRaster(r);
  *static_cast<RwUInt8**>(out) = r->palette;
  if (mode & rwRASTERLOCKWRITE) r->privateFlags |= rwRASTERPALETTELOCKEDWRITE;
  if (mode & rwRASTERLOCKREAD) r->privateFlags |= rwRASTERPALETTELOCKEDREAD;
  return TRUE;
}

RwBool SkyRasterUnlockPalette(void*, void* rasterIn, RwInt32) {
  auto* r = static_cast<RwRaster*>(rasterIn);
  if (!(r->cFormat & 0x60)) return FALSE;
  if (!r->palette) return TRUE;
  // The flushed size follows entry count and colour size: 256 entries of 4 bytes make 1024 bytes,
  // 16 entries of 2 bytes make 32. Other colour formats fail with the lock bits still set.
  const RwUInt32 entries = (r->cFormat & 0x40) ? 16 : 256;
  RwUInt32 bytes;
  switch (r->cFormat & 0x0F) {
    case 0x5: bytes = entries * 4; break;
    case 0x1: bytes = entries * 2; break;
    default: return fail(0x8000000D);
  }
  if (!(r->cFlags & 0x40)) {
    SyncDCache(r->palette, r->palette + bytes);
  } else if ((r->privateFlags & rwRASTERGAMMACORRECTED) && RASTEREXTFROMRASTER(r)->cacheSlot) {
    skyTexCacheUploadPalette(r);
  }
  r->privateFlags &= RwUInt8(~(rwRASTERPALETTELOCKEDREAD | rwRASTERPALETTELOCKEDWRITE));
  return TRUE;
}
