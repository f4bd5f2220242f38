// Raster formats and their GS layout, and the device's raster create, sub-raster and destroy.
#include "engine/ps2/skyraster.h"
#include "engine/ps2/skytexcache.h"

#include "core/memory.h"
#include "engine/core/rwtexture.h"
#include "engine/core/rwerror.h"
#include "engine/ps2/badma.h"
#include "engine/ps2/pending.h"
#include "engine/ps2/skydevice.h"

// Decides what a new raster may look like, gives it memory and cache sizes, makes views of other
// rasters and takes rasters down again. SkyRasterCreate first lets SkyGetRasterFormat settle type,
// format and depth from the flags, then sizes the raster by type and hands textures on to
// skyTextureRasterCreate. SkyRasterSubRaster fills in a view that points into the top raster's
// pixels without owning them. The current raster and the two blit rasters are shared with the
// rendering code; the blit rasters last from _rwSkyRasterFinaliseStart to
// _rwSkyRasterInitiateStop.
const RwInt32 rasterPageWidths[32] = {128, 128, 128, 128, 128, 128, 128, 128, 64, 64, 64, 64, 64, 64, 64, 64,
                                      64,  64,  64,  64,  64,  64,  64,  64,  64, 64, 64, 64, 64, 64, 64, 64};
// Both tables are indexed by depth - 1 and give the GS page size in pixels: depth 8 reads entry 7,
// a page of 128 by 64, and depth 32 reads entry 31, 64 by 32.
const RwInt32 rasterPageHeights[32] = {128, 128, 128, 128, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64,
                                       32,  32,  32,  32,  32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32};
// Indexed by bits 3 and 4 of a palette index, with the two bits swapped in the result: row 1
// (entries 8 to 15) maps to 16, row 2 to 8.
const RwUInt8 swapPalIndexBits[4] = {0, 16, 8, 24};

// Two empty headers that gsRender turns into views of its source strips, taking them in turn
// through rasterNum.
RwRaster* blitRaster[2];
RwRaster* skyCurRas;
RwInt32 rasterNum;

namespace {

// Lets a failed check record its error and return in one statement.
RwBool fail(RwInt32 code) {
  rwErrorRecord(code);
  return FALSE;
}

// Out of memory, with the byte count asked for.
RwBool failNoMem(RwUInt32 bytes) {
  RwError e{rwID_COREPLUGIN, _rwerror(E_RW_NOMEM, bytes)};
  RwErrorSet(&e);
  return FALSE;
}

// Keeps the table index within 0 to 31, whatever the depth.
RwInt32 depthIndex(RwInt32 depth) { return depth < 1 ? 0 : depth > 32 ? 31 : depth - 1; }

}  // namespace

// Page and block size in pixels. A block is 256 bytes and a page 32 blocks in each format; the
// 24-bit and the H formats live inside 32-bit words and so share that geometry.
void skyPsmGeometry(RwUInt32 psm, RwInt32* pw, RwInt32* ph, RwInt32* bw, RwInt32* bh) {
  switch (psm) {
    case SCE_GS_PSMCT32: case SCE_GS_PSMCT24: case SCE_GS_PSMT8H: case SCE_GS_PSMT4HL: case SCE_GS_PSMT4HH:
    case SCE_GS_PSMZ32: case SCE_GS_PSMZ24:
      *pw = 64; *ph = 32; *bw = 8; *bh = 8;
      return;
    case SCE_GS_PSMT8:
      *pw = 128; *ph = 64; *bw = 16; *bh = 16;
      return;
    case SCE_GS_PSMT4:
      *pw = 128; *ph = 128; *bw = 32; *bh = 16;
      return;
    default:  // the 16-bit formats and anything else
      *pw = 64; *ph = 64; *bw = 16; *bh = 8;
      return;
  }
}

// Smallest transfer rectangle of a format. Bit 1 of formatFlags matters only for PSMT8 and bit 2
// only for PSMT4. An unknown format gives width 0, which callers must not divide by.
void skyTransferMinSize(RwUInt32 psm, RwUInt32 formatFlags, RwInt32* width, RwInt32* height) {
  *height = 1;
  switch (psm) {
    case SCE_GS_PSMCT32: case SCE_GS_PSMZ32:
      *width = 2;
      return;
    case SCE_GS_PSMCT16: case SCE_GS_PSMCT16S: case SCE_GS_PSMZ16: case SCE_GS_PSMZ16S:
      *width = 4;
      return;
    case SCE_GS_PSMT8:
      if (formatFlags & 2) {
        *width = 16;
        *height = 4;
      } else {
        *width = 8;
      }
      return;
    case SCE_GS_PSMT4:
      if (formatFlags & 4) {
        *width = 32;
        *height = 4;
      } else {
        *width = 8;
      }
      return;
    case SCE_GS_PSMCT24: case SCE_GS_PSMT8H: case SCE_GS_PSMT4HL: case SCE_GS_PSMT4HH: case SCE_GS_PSMZ24:
      *width = 8;
      return;
    default:
      *width = 0;
      return;
  }
}

RwBool SkyGetRasterFormat(void*, void* rasterIn, RwInt32 flags) {
  auto* r = static_cast<RwRaster*>(rasterIn);
  // The flags split into pixel format (F), palette bits (P) and mip bits (M); the low byte holds
  // type and creation flags. A depth or format of 0 asks for a default. Fields are written as the
  // checks go along, so a refused raster is left partly changed.
  RwInt32 F = flags & 0xF00, P = flags & 0x6000, M = flags & 0x9000;
  RwInt32 type = flags & 7;
  r->cType = RwUInt8(type);
  r->cFlags = RwUInt8(flags & 0xF8);
  switch (type) {
    case rwRASTERTYPEZBUFFER: {
      if (M || P) return fail(E_RW_INVRASTERFORMAT);
      if (r->depth && r->depth != zBufferDepth) return fail(E_RW_INVRASTERDEPTH);
      r->depth = zBufferDepth;
      RwInt32 zf = zBufferDepth == 16 ? 0x700 : 0x900;
      if (F && F != zf) return fail(E_RW_INVRASTERFORMAT);
      r->cFormat = RwUInt8(zf >> 8);
      return TRUE;
    }
    case rwRASTERTYPECAMERA: {
      if (M || P) return fail(E_RW_INVRASTERFORMAT);
      if (r->depth && r->depth != customMode.draw.depth && r->depth != customMode.display.depth)
        return fail(E_RW_INVRASTERDEPTH);
      // Without a depth the raster takes that of the active video mode, or the custom draw mode
      // when none is set.
      if (!r->depth) r->depth = skyVideoMode ? skyVideoMode->depth : customMode.draw.depth;
      if (F && F != RwInt32(currentCameraFormat) && F != RwInt32(customMode.draw.format) &&
          F != RwInt32(customMode.display.format))
        return fail(E_RW_INVRASTERFORMAT);
      if (!F) F = RwInt32(currentCameraFormat);
      // Here 32 bits go with 0x500 and every other depth with 0x100.
      if ((r->depth == 32) != (F == 0x500) || (r->depth != 32 && F != 0x100)) return fail(E_RW_INVRASTERFORMAT);
      r->cFormat = RwUInt8(F >> 8);
      return TRUE;
    }
    case rwRASTERTYPENORMAL:
      if (M || P) return fail(E_RW_INVRASTERFORMAT);
      break;
    case rwRASTERTYPECAMERATEXTURE:
      if (P) return fail(E_RW_INVRASTERFORMAT);
      break;
    case rwRASTERTYPETEXTURE:
      break;
    default:
      // An unknown type fails without recording an error.
      return FALSE;
  }
  // The format follows from the depth; 8 and 4 bits also turn on their palette bit. Depth 0 gets
  // 0x100 and so ends as 16 bits below.
  if (!F) {
    switch (r->depth) {
      case 16: F = 0x100; break;
      case 32: F = 0x500; break;
      case 24: F = 0x600; break;
      case 8: F = 0x100; P = 0x2000; break;
      case 4: F = 0x100; P = 0x4000; break;
      default: F = 0x100; break;
    }
  }
  // The low byte is already in cType and cFlags, so only the upper one is kept: 0x2000 with 0x100
  // becomes 0x21.
  r->cFormat = RwUInt8((P | F | M) >> 8);
  if (P == 0x2000 || P == 0x4000) {
    RwInt32 want = P == 0x2000 ? 8 : 4;
    if (r->depth != 0 && r->depth != want) return fail(E_RW_INVRASTERDEPTH);
    r->depth = want;
    if (F != 0x500 && F != 0x100) return fail(E_RW_INVRASTERFORMAT);
    return TRUE;
  }
  // Both palette bits together name no depth.
  if (P == 0x6000) return fail(E_RW_INVRASTERFORMAT);
  RwInt32 want;
  switch (F) {
    case 0x500: want = 32; break;
    case 0x600: want = 24; break;
    case 0x100: want = 16; break;
    default: return fail(E_RW_INVRASTERFORMAT);
  }
  if (r->depth != 0 && r->depth != want) return fail(E_RW_INVRASTERDEPTH);
  r->depth = want;
  return TRUE;
}

RwBool SkyRasterCreate(void*, void* rasterIn, RwInt32 flags) {
  auto* r = static_cast<RwRaster*>(rasterIn);
  if (!SkyGetRasterFormat(nullptr, r, flags)) return FALSE;
  SkyRasterExt* ext = RASTEREXTFROMRASTER(r);
  if (!(r->cFormat & 0x60)) r->cFlags &= RwUInt8(~0x40);
  // Pointers are cleared before any size check can fail, so a refused raster holds no stray ones.
  r->cpPixels = nullptr;
  r->palette = nullptr;
  ext->bLocked = 0;
  ext->cacheUploadChains = 0;
  ext->flags = 0;
  ext->palUploadChain = nullptr;
  for (auto& c : ext->levelUploadChains) c = nullptr;
  ext->cacheSlot = nullptr;
  r->originalWidth = r->width;
  r->originalHeight = r->height;
  r->originalPixels = nullptr;
  const RwVideoMode* vm = skyVideoMode ? skyVideoMode : &customMode.draw;
  const RwInt32 type = r->cType & rwRASTERTYPEMASK;
  if (r->width == 0 || r->height == 0) {
    // An empty raster gets no memory. The blit rasters start this way and receive their size and
    // pixels from SkyRasterSubRaster.
    r->cFlags = rwRASTERDONTALLOCATE;
    r->stride = r->originalStride = 0;
  } else if (type == rwRASTERTYPEZBUFFER) {
    // Compares buffer area, with widths rounded up to 64 pixels, and not the sides one by one: at
    // 640 by 448 the limit is 10 * 448 = 4480, so 512 by 512 passes with 4096.
    if (s64((r->width + 63) / 64) * r->height > s64((vm->width + 63) / 64) * vm->height)
      return fail(E_RW_DEVICEERROR);
    r->stride = r->originalStride = 0;
    r->cFlags = rwRASTERDONTALLOCATE;
  } else if (type == rwRASTERTYPECAMERA) {
    if (!bz5120 && (r->width > vm->width || r->height > vm->height)) return fail(E_RW_DEVICEERROR);
    // The stride is that of the whole frame buffer, not of this raster's width: 640 pixels of 32
    // bits give 2560.
    r->stride = r->originalStride = ((vm->width + 63) / 64) * 64 * ((vm->depth + 7) / 8);
    r->cFlags = rwRASTERDONTALLOCATE;
  } else if (type == rwRASTERTYPENORMAL) {
    r->stride = r->depth * r->width / 8;
    // Sizes beyond 32 bits cannot be had: refused as a failed allocation, not wrapped round.
    const u64 bytes = u64(u32(r->height)) * u64(u32(r->stride));
    if (bytes > 0xFFFFFFFFull) return failNoMem(0xFFFFFFFFu);
    ext->sysMemSize = RwUInt32(bytes);
    RwInt32 pw = rasterPageWidths[depthIndex(r->depth)], ph = rasterPageHeights[depthIndex(r->depth)];
    // Whole pages of 2048 words, since the cache size is counted in GS words.
    ext->nTexCacheSize = RwUInt32((r->width + pw - 1) / pw) * RwUInt32((r->height + ph - 1) / ph) * 2048;
    if (!(r->cFlags & rwRASTERDONTALLOCATE)) {
      r->cpPixels = static_cast<RwUInt8*>(custom_malloc(ext->sysMemSize, 0x30411, __FILE__, __LINE__));
      if (!r->cpPixels) return failNoMem(ext->sysMemSize);
    }
    r->originalPixels = r->cpPixels;
    r->originalStride = r->stride;
  } else {
    if (type == rwRASTERTYPECAMERATEXTURE &&
        s64((r->width + 63) / 64) * r->height > s64((vm->width + 63) / 64) * vm->height)
      return fail(E_RW_INVRASTERFORMAT);
    if (!skyTextureRasterCreate(r, flags)) return FALSE;
  }
  ext->dmaRefCount = 0;
  ext->dmaClrCount = 0;
  return TRUE;
}

RwBool SkyRasterDestroy(void*, void* rasterIn, RwInt32) {
  auto* r = static_cast<RwRaster*>(rasterIn);
  SkyRasterExt* ext = RASTEREXTFROMRASTER(r);
  // The cache must let go of the raster before its memory is freed.
  if (ext->bLocked) RpSkyTexCacheRasterLock(r, FALSE);
  RpSkyTexCacheReleaseRaster(r);
  // A view stops here. Its originalPixels points into another raster's memory, and freeing it
  // would corrupt the heap.
  if (r->cFlags & rwRASTERDONTALLOCATE) return TRUE;
  // DMA transfers still queued may read the pixels: let them pass first.
  while (ext->dmaRefCount > 0 && _rwDMAIsOpen()) {
    _rwDMAForceBufferSwap();
    _rwDMAForceBufferSwap();
  }
  ext->dmaRefCount = 0;
  // Frees originalPixels rather than cpPixels, as it is the address kept from creation.
  if (r->originalPixels) custom_free(r->originalPixels);
  r->originalPixels = nullptr;
  if (ext->palUploadChain) custom_free(ext->palUploadChain);
  ext->palUploadChain = nullptr;
  for (auto& c : ext->levelUploadChains) {
    if (c) custom_free(c);
    c = nullptr;
  }
  return TRUE;
}

RwBool SkyRasterSubRaster(void* subIn, void* parentIn, RwInt32) {
  auto* sub = static_cast<RwRaster*>(subIn);
  auto* parent = static_cast<RwRaster*>(parentIn);
  // The offsets in sub count from the top raster, so the top supplies the pixel base.
  // parent->parent must not be null, and sub's offset and size must be set before the call.
  RwRaster* top = parent->parent;
  SkyRasterExt* subExt = RASTEREXTFROMRASTER(sub);
  SkyRasterExt* parExt = RASTEREXTFROMRASTER(parent);
  if ((sub->cType & rwRASTERTYPEMASK) == rwRASTERTYPETEXTURE)
    subExt->flags = RwUInt8((subExt->flags & ~3) | (parExt->flags & 2));
  if (parExt->flags & 2) {
    if ((sub->nOffsetX & 0x15) || (sub->nOffsetY & 7)) return FALSE;
    subExt->flags |= 2;
  }
  sub->cFormat = parent->cFormat;
  sub->stride = parent->stride;
  sub->depth = parent->depth;
  if ((parent->cType & rwRASTERTYPEMASK) == rwRASTERTYPECAMERA &&
      (sub->cType & rwRASTERTYPEMASK) == rwRASTERTYPECAMERATEXTURE) {
    sub->cType = RwUInt8(parent->cType | 0x80);
    // A frame-buffer texture: the rectangle follows the GS's texture rules.
    RwInt32 x = sub->nOffsetX, w = sub->width;
    // The left edge moves down to a multiple of 64 and the width grows to match, then rises to a
    // power of two: x 70 and width 100 become x 64 and width 106, then 128.
    RwInt32 lost = x & 63;
    x -= lost;
    w += lost;
    if (w & (w - 1)) w = 2 << _rwSkyFindMSB(RwUInt32(w));
    RwInt32 over = x + w - parent->width;
    // A rectangle past the right edge slides left if there is room: in a 640-wide parent, x 576
    // with width 128 becomes x 512.
    if (over > 0 && over < x) x -= over;
    // The y offset is aligned to the frame buffer's page height (32 lines for 32-bit pixels, 64
    // for 16-bit ones), so that the texture base lands on a block.
    RwInt32 y = sub->nOffsetY, h = sub->height;
    RwInt32 mask = (parent->depth == 32 ? 32 : 64) - 1;
    RwInt32 ylost = y & mask;
    y -= ylost;
    h += ylost;
    if (h & (h - 1)) h = 2 << _rwSkyFindMSB(RwUInt32(h));
    RwInt32 yover = y + h - parent->height;
    if (yover > 0 && yover < y) y -= yover;
    sub->nOffsetX = RwInt16(x);
    sub->nOffsetY = RwInt16(y);
    sub->width = w;
    sub->height = h;
    // A page is 64 pixels wide and holds 32 blocks, hence x / 2; one line of a 2560-byte stride
    // adds 10, so 32 lines make 320, a full row of ten pages. With x 64 and y 32 the base is 352.
    const RwUInt32 tbp = (RwUInt32((x & 0xFFF) / 2) + RwUInt32(parent->stride / 256) * RwUInt32(y)) & 0x1FF;
    const RwUInt32 tw = RwUInt32(_rwSkyFindMSB(RwUInt32(w))), th = RwUInt32(_rwSkyFindMSB(RwUInt32(h)));
    // Buffer width and format come from the frame register, so the texture reads the pixels in the
    // layout they were drawn in.
    const u64 tex0 = gs_tex0(tbp, GsFrame::FBW.of(skyFrame_1), GsFrame::PSM.of(skyFrame_1), tw, th, 0, GS_TFX_MODULATE);
    subExt->lsb = RwUInt32(tex0);
    subExt->msb = RwUInt32(tex0 >> 32);
    subExt->maxMipLevel = 0;
  } else {
    sub->cType = parent->cType;
  }
  // Counts in half bytes so that 4-bit pixels work: x 10 gives 5 bytes at depth 4 and 40 at depth
  // 32. A top raster without memory gives a null pointer.
  sub->cpPixels = top->cpPixels ? top->cpPixels + top->stride * sub->nOffsetY +
                                      (((top->depth + 3) / 4) * sub->nOffsetX) / 2
                                : nullptr;
  sub->palette = top->palette;
  sub->originalPixels = sub->cpPixels;
  sub->originalWidth = sub->width;
  sub->originalHeight = sub->height;
  sub->originalStride = sub->stride;
  return TRUE;
}

RwBool SkyRasterGetMipLevels(void* out, void* rasterIn, RwInt32) {
  auto* r = static_cast<RwRaster*>(rasterIn);
  // Without pixels the call fails and out is not written.
  if (!r->cpPixels && !r->originalPixels) return FALSE;
  // maxMipLevel holds (levels - 1) * 4, so 12 means 4 levels.
  RwInt32 n = (r->cFormat & 0x80) ? RASTEREXTFROMRASTER(r)->maxMipLevel / 4 + 1 : 1;
  *static_cast<RwInt32*>(out) = n;
  return TRUE;
}

RwBool SkyTextureSetRaster(void* texture, void* raster, RwInt32) {
  // Stores the pointer only; the raster held before is not released.
  static_cast<RwTexture*>(texture)->raster = static_cast<RwRaster*>(raster);
  return TRUE;
}

RwBool SkyHintRenderFront2Back(void*, void*, RwInt32) { return TRUE; }

// Creates both blit rasters or neither: if the second fails, the first is destroyed again.
RwBool _rwSkyRasterFinaliseStart() {
  skyCurRas = nullptr;
  blitRaster[0] = RwRasterCreate(0, 0, 0, rwRASTERDONTALLOCATE);
  if (!blitRaster[0]) return FALSE;
  blitRaster[1] = RwRasterCreate(0, 0, 0, rwRASTERDONTALLOCATE);
  if (!blitRaster[1]) {
    RwRasterDestroy(blitRaster[0]);
    blitRaster[0] = nullptr;
    return FALSE;
  }
  rasterNum = 0;
  return TRUE;
}

void _rwSkyRasterInitiateStop() {
  for (auto& r : blitRaster) {
    if (r) RwRasterDestroy(r);
    // Cleared so that a second stop, or one after a failed start, destroys nothing twice.
    r = nullptr;
  }
}
