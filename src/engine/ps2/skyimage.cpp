/*
 * Converts pixels between images, which hold 32-bit RGBA or one palette index per byte, and
 * rasters in GS layouts of direct colour or of 8-bit and 4-bit indices. A raster record first gets
 * a format and size derived from the image. Setting the image then locks the raster, branches on
 * the palette bits 0x60 of cFormat, and either converts colours one by one or stores indices and a
 * palette, quantising when the image's depth does not fit. Reading back reverses this without
 * quantising. Both directions share the colour converters and swapIndex, so a change to one side
 * needs its counterpart changed too.
 */
#include "engine/ps2/skyimage.h"

#include <cstring>

#include "engine/core/rwengine.h"
#include "engine/core/rwpalquant.h"
#include "engine/ps2/skydevice.h"
#include "engine/ps2/skyraster.h"
#include "platform/kernel/kernel.h"

namespace {

// The GS takes alpha 0x80 as opaque: 255 goes in as 128 and comes back as 255.
inline u32 to8888(const RwRGBA& c) {
  // Multiplying by 0x808081 scales alpha by about 128/255 straight into the top byte: 255 gives
  // 0x8000007F, masked to 0x80000000. The mask drops the fraction that would otherwise spill into
  // blue.
  return u32(c.red) | u32(c.green) << 8 | u32(c.blue) << 16 | ((u32(c.alpha) * 0x808081u) & 0xFF000000u);
}
// Keeps the top five bits of each colour, red lowest, and moves alpha's top bit to bit 15, so
// alpha 128 and above counts as opaque and 127 as clear.
inline u16 to1555(const RwRGBA& c) {
  return u16((c.red >> 3) | (c.green >> 3) << 5 | (c.blue >> 3) << 10 | (c.alpha & 0x80) << 8);
}
inline RwRGBA from8888(u32 p) {
  // Undoes the scaling by division: 0x80000000 / 0x808080 is 255. Middle values lose a little on a
  // round trip: 128 is stored as 64 and returns as 127.
  return RwRGBA{u8(p), u8(p >> 8), u8(p >> 16), u8((p & 0xFF000000u) / 0x808080u)};
}
// The low three bits of each colour come back as zero, so 255 stored as 31 returns as 248.
inline RwRGBA from1555(u32 p) {
  return RwRGBA{u8((p << 3) & 0xF8), u8((p >> 2) & 0xF8), u8((p >> 7) & 0xF8), u8((p & 0x8000) ? 255 : 0)};
}
// Replaces bits 3 and 4 of a palette index through the table and keeps the rest. Writing and
// reading both apply it, so the mapping must be its own inverse or colours would return in the
// wrong order.
inline RwUInt32 swapIndex(RwUInt32 i) { return (i & 0xE7) | swapPalIndexBits[(i >> 3) & 3]; }

// Copying bytes avoids an unaligned load, since pixel and palette addresses come from byte
// arithmetic.
inline u32 rd32(const u8* p) { u32 v; memcpy(&v, p, 4); return v; }
inline u16 rd16(const u8* p) { u16 v; memcpy(&v, p, 2); return v; }

// Writes one colour in the raster's pixel layout; FALSE for a layout without a direct colour.
bool putPixel(u8* dst, RwUInt32 layout, const RwRGBA& c) {
  switch (layout) {
    case 0x05: { u32 v = to8888(c); memcpy(dst, &v, 4); return true; }
    case 0x06: dst[0] = c.red; dst[1] = c.green; dst[2] = c.blue; return true;
    case 0x01: case 0x00: { u16 v = to1555(c); memcpy(dst, &v, 2); return true; }
    default: return false;
  }
}
// Meaningful only for the layouts putPixel accepts; anything else also gives 2, so callers check
// the layout first.
RwInt32 bytesPerPixel(RwUInt32 layout) { return layout == 0x05 ? 4 : layout == 0x06 ? 3 : 2; }

// Takes the position in the raster's own palette order. For 8-bit rasters the caller must pass the
// index through swapIndex first; 4-bit palettes are stored unswapped.
RwRGBA paletteEntry(const RwRaster* r, RwUInt32 stored) {
  if ((r->cFormat & 0x0F) == 0x05) return from8888(rd32(r->palette + 4 * stored));
  return from1555(rd16(r->palette + 2 * stored));
}

}  // namespace

// Here the layout sits in bits 8 to 11 of the format, where cFormat holds the same value shifted
// down by 8. Four bytes are written even for a 16-bit pixel, so the output must have room for
// them.
RwBool _rwSkyRGBToPixel(void* out, void* in, RwInt32 format) {
  const RwRGBA& c = *static_cast<const RwRGBA*>(in);
  u32 v;
  switch (format & 0xF00) {
    case 0x600: v = u32(c.red) | u32(c.green) << 8 | u32(c.blue) << 16 | 0x80000000u; break;
    case 0x500: v = to8888(c); break;
    case 0x100: case 0: v = to1555(c); break;
    default: return FALSE;
  }
  memcpy(out, &v, 4);
  return TRUE;
}

RwBool _rwSkyPixelToRGB(void* out, void* in, RwInt32 format) {
  // Reads four bytes whatever the format, so a 16-bit pixel also needs two readable bytes after
  // it.
  u32 p = rd32(static_cast<const u8*>(in));
  RwRGBA c;
  switch (format & 0xF00) {
    case 0x600: c = RwRGBA{u8(p), u8(p >> 8), u8(p >> 16), 255}; break;
    case 0x500: c = from8888(p); break;
    case 0x100: case 0: c = from1555(p); break;
    default: return FALSE;
  }
  memcpy(out, &c, sizeof c);
  return TRUE;
}

RwBool _rwSkyImageFindRasterFormat(void* recordIn, void* imageIn, RwInt32 flags) {
  auto* r = static_cast<RwRaster*>(recordIn);
  auto* image = static_cast<RwImage*>(imageIn);
  r->width = image->width;
  r->height = image->height;
  r->depth = 0;
  r->cType = RwUInt8(flags & 7);
  r->cFlags = RwUInt8(flags & 0xF8);
  // Before a video mode is set, the working record's draw mode supplies the depth.
  const RwVideoMode* vm = skyVideoMode ? skyVideoMode : &customMode.draw;
  switch (flags & 7) {
    case rwRASTERTYPEZBUFFER: r->cFormat = 0; return TRUE;
    case rwRASTERTYPECAMERA: case rwRASTERTYPECAMERATEXTURE: r->cFormat = vm->depth == 32 ? 0x05 : 0x01; return TRUE;
    case rwRASTERTYPENORMAL: r->cFormat = (flags & 0xF00) ? RwUInt8((flags & 0xF00) >> 8) : 0x01; return TRUE;
    case rwRASTERTYPETEXTURE: break;
    default: return FALSE;
  }
  RwVideoMode mode{};
  RwEngineGetVideoModeInfo(&mode, RwEngineGetCurrentVideoMode());
  // 16-bit colour is chosen only in a 16-bit mode and when the image's alpha type is not 3. The
  // format bits in flags are not consulted for textures.
  RwInt32 format = (mode.depth == 16 && _rwImageFindAlphaType(image) != 3) ? 0x100 : 0x500;
  if (image->depth == 4) format |= 0x4000;
  if (image->depth == 8) format |= 0x2000;
  // Drops the format word to cFormat's scale and carries over the two flag bits 0x9000: an 8-bit
  // image with 32-bit colour gives 0x2500, stored as 0x25. Masking with 0x6F later removes those
  // two bits again.
  r->cFormat = RwUInt8((format >> 8) | ((flags & 0x9000) >> 8));
  // Textures are powers of two, at most 1024 on a side.
  auto pow2 = [](RwInt32 v) -> RwInt32 {
    if (v <= 0) return 0;
    // Rounds down to the top set bit, so a width of 100 becomes 64 and the image still covers the
    // raster, as SkyRasterSetImageNormal requires.
    RwInt32 p = 1 << _rwSkyFindMSB(RwUInt32(v));
    return p > 1024 ? 1024 : p;
  };
  r->width = pow2(image->width);
  r->height = pow2(image->height);
  return TRUE;
}

void copyRGBAPalette(RwRaster* r, const RwRGBA* pal) {
  // The mask keeps the palette bits and the colour layout. The source must hold 256 entries for
  // the 0x20 formats and 16 for the 0x40 ones; another format leaves the palette untouched.
  switch (r->cFormat & 0x6F) {
    case 0x25:
      for (RwUInt32 i = 0; i < 256; ++i) { u32 v = to8888(pal[swapIndex(i)]); memcpy(r->palette + 4 * i, &v, 4); }
      // Writes the entries back from the data cache, so that DMA, which reads main memory, sees
      // them.
      SyncDCache(r->palette, r->palette + 1024);
      break;
    case 0x21: case 0x20:
      for (RwUInt32 i = 0; i < 256; ++i) { u16 v = to1555(pal[swapIndex(i)]); memcpy(r->palette + 2 * i, &v, 2); }
      SyncDCache(r->palette, r->palette + 512);
      break;
    case 0x45:
      for (RwUInt32 i = 0; i < 16; ++i) { u32 v = to8888(pal[i]); memcpy(r->palette + 4 * i, &v, 4); }
      SyncDCache(r->palette, r->palette + 64);
      break;
    case 0x41: case 0x40:
      for (RwUInt32 i = 0; i < 16; ++i) { u16 v = to1555(pal[i]); memcpy(r->palette + 2 * i, &v, 2); }
      SyncDCache(r->palette, r->palette + 32);
      break;
    default: break;
  }
}

RwBool SkyRasterSetImageNormal(RwRaster* r, RwImage* image) {
  const RwUInt32 layout = r->cFormat & 0x6F;
  if (layout != 0x05 && layout != 0x06 && layout != 0x01 && layout != 0x00) return FALSE;
  if (image->depth != 32 && image->depth != 8 && image->depth != 4) return FALSE;
  // The image must cover the raster.
  if (image->width < r->width || image->height < r->height || !image->cpPixels) return FALSE;
  if ((image->depth != 32) && !image->palette) return FALSE;
  const RwInt32 bpp = bytesPerPixel(layout);
  const RwRGBA* pal = reinterpret_cast<const RwRGBA*>(image->palette);
  const RwUInt32 entries = image->depth == 8 ? 256u : 16u;
  // Loops over the raster's size, so a larger image is cropped to its top left corner, not scaled.
  for (RwInt32 y = 0; y < r->height; ++y) {
    const u8* src = image->cpPixels + y * image->stride;
    u8* dst = r->cpPixels + y * r->stride;
    for (RwInt32 x = 0; x < r->width; ++x) {
      RwRGBA c;
      if (image->depth == 32) c = RwRGBA{src[4 * x], src[4 * x + 1], src[4 * x + 2], src[4 * x + 3]};
      else c = pal[src[x] % entries];
      putPixel(dst + x * bpp, layout, c);
    }
    if (image->depth != 32) SyncDCache(dst, dst + r->stride);
  }
  return TRUE;
}

RwBool SkyRasterPalQuantImage(RwRaster* r, RwImage* image) {
  RwPalQuant pq;
  if (!RwPalQuantInit(&pq)) return FALSE;
  RwRGBA pal[256] = {};
  RwPalQuantAddImage(&pq, image, 1.0f);
  // The raster's depth sets the palette size: 8 asks for 256 colours, 4 for 16. It must not exceed
  // 8, the capacity of pal. Pixels can be matched only after this step has fixed the palette.
  RwPalQuantResolvePalette(pal, 1 << r->depth, &pq);
  RwPalQuantMatchImage(r->cpPixels, r->stride, r->depth, TRUE, &pq, image);
  SyncDCache(r->cpPixels, r->cpPixels + r->stride * r->height);
  copyRGBAPalette(r, pal);
  RwPalQuantTerm(&pq);
  return TRUE;
}

RwBool SkyRasterSetImageNormalPalettised(RwRaster* r, RwImage* image) {
  if (!image->cpPixels || (image->depth != 32 && !image->palette)) return FALSE;
  // The image's size bounds the copies; it must not run past the raster either.
  const RwInt32 w = image->width < r->width ? image->width : r->width;
  const RwInt32 h = image->height < r->height ? image->height : r->height;
  if (r->cFormat & 0x20) {
    if (image->depth == 32) return SkyRasterPalQuantImage(r, image);
    if (image->depth != 8 && image->depth != 4) return FALSE;
    // A 4-bit image supplies just 16 entries; the zeroed local copy lets copyRGBAPalette read all
    // 256 without running past the image's palette.
    RwRGBA pal[256] = {};
    memcpy(pal, image->palette, size_t(image->depth == 8 ? 256 : 16) * sizeof(RwRGBA));
    copyRGBAPalette(r, pal);
    for (RwInt32 y = 0; y < h; ++y) memcpy(r->cpPixels + y * r->stride, image->cpPixels + y * image->stride, size_t(w));
    return TRUE;
  }
  if (r->cFormat & 0x40) {
    // Even an 8-bit image is quantised here, because its indices can exceed 15.
    if (image->depth == 32 || image->depth == 8) return SkyRasterPalQuantImage(r, image);
    if (image->depth != 4) return FALSE;
    copyRGBAPalette(r, reinterpret_cast<const RwRGBA*>(image->palette));
    for (RwInt32 y = 0; y < h; ++y) {
      const u8* src = image->cpPixels + y * image->stride;
      u8* dst = r->cpPixels + y * r->stride;
      for (RwInt32 x = 0; x < w; ++x) {
        u8 v = src[x] & 15;
        // Two pixels share a byte, the even position in the low nibble, and the other nibble is
        // preserved. With an even offset, indices 3 and 10 make 0xA3. The pointer moves on only
        // after a high nibble.
        if ((x + r->nOffsetX) & 1) *dst = u8((*dst & 0x0F) | v << 4), ++dst;
        else *dst = u8((*dst & 0xF0) | v);
      }
    }
    return TRUE;
  }
  return FALSE;
}

RwBool _rwSkyRasterSetImage(void* rasterIn, void* imageIn, RwInt32) {
  auto* r = static_cast<RwRaster*>(rasterIn);
  auto* image = static_cast<RwImage*>(imageIn);
  // Takes a lock only if the caller does not already hold it, and later releases only what was
  // taken here, so the caller's own locks survive.
  const bool lockPixels = !(r->privateFlags & rwRASTERPIXELLOCKEDWRITE);
  if (lockPixels && !RwRasterLock(r, 0, rwRASTERLOCKWRITE)) return FALSE;
  const bool palettised = (r->cFormat & 0x60) != 0;
  bool lockPal = palettised && !(r->privateFlags & rwRASTERPALETTELOCKEDWRITE);
  if (lockPal && !RwRasterLockPalette(r, rwRASTERLOCKWRITE)) {
    if (lockPixels) RwRasterUnlock(r);
    return FALSE;
  }
  RwBool ok = palettised ? SkyRasterSetImageNormalPalettised(r, image) : SkyRasterSetImageNormal(r, image);
  if (lockPal) RwRasterUnlockPalette(r);
  if (lockPixels) RwRasterUnlock(r);
  return ok;
}

RwBool _rwSkyImageGetRaster(void* imageIn, void* rasterIn, RwInt32) {
  auto* image = static_cast<RwImage*>(imageIn);
  auto* r = static_cast<RwRaster*>(rasterIn);
  const bool lockPixels = !(r->privateFlags & rwRASTERPIXELLOCKEDREAD);
  if (lockPixels && !RwRasterLock(r, 0, rwRASTERLOCKREAD)) return FALSE;
  const bool palettised = (r->cFormat & 0x60) != 0;
  const bool lockPal = palettised && !(r->privateFlags & rwRASTERPALETTELOCKEDREAD);
  if (lockPal && !RwRasterLockPalette(r, rwRASTERLOCKREAD)) {
    if (lockPixels) RwRasterUnlock(r);
    return FALSE;
  }
  // Each return from here on goes through this helper, which releases the locks in reverse order.
  auto done = [&](RwBool ok) {
    if (lockPal) RwRasterUnlockPalette(r);
    if (lockPixels) RwRasterUnlock(r);
    return ok;
  };
  if (!image->cpPixels || image->width < r->width || image->height < r->height) return done(FALSE);
  if (palettised && !r->palette) return done(FALSE);
  const RwUInt32 layout = r->cFormat & 0x6F, nibble = r->cFormat & 0x0F;
  const bool pal4 = (r->cFormat & 0x40) != 0, pal8 = (r->cFormat & 0x20) != 0;
  auto nibbleAt = [&](const u8* row, RwInt32 x) -> u8 {
    // Rows of a 4-bit raster start at the raster's x offset: an odd offset begins on a high nibble.
    RwInt32 n = x + (r->nOffsetX & 1);
    u8 b = row[n / 2];
    return (n & 1) ? u8(b >> 4) : u8(b & 15);
  };
  // An indexed image can receive a 4-bit raster at either depth, but an 8-bit raster only at depth
  // 8; direct colour is refused, as nothing is quantised on reading.
  if (image->depth == 4 || image->depth == 8) {
    if (!image->palette) return done(FALSE);
    auto* ipal = reinterpret_cast<RwRGBA*>(image->palette);
    if (pal4) {
      if (nibble == 0x05 || nibble == 0x01)
        for (RwUInt32 i = 0; i < 16; ++i) ipal[i] = paletteEntry(r, i);
      for (RwInt32 y = 0; y < r->height; ++y) {
        const u8* src = r->cpPixels + y * r->stride;
        u8* dst = image->cpPixels + y * image->stride;
        for (RwInt32 x = 0; x < r->width; ++x) dst[x] = nibbleAt(src, x);
      }
      return done(TRUE);
    }
    if (image->depth == 8 && pal8) {
      if (nibble == 0x05 || nibble == 0x01)
        for (RwUInt32 i = 0; i < 256; ++i) ipal[i] = paletteEntry(r, swapIndex(i));
      // Indices are copied unchanged, since undoing the swap in the palette alone restores the
      // image's order.
      for (RwInt32 y = 0; y < r->height; ++y)
        memcpy(image->cpPixels + y * image->stride, r->cpPixels + y * r->stride, size_t(r->width));
      return done(TRUE);
    }
    return done(FALSE);
  }
  if (image->depth != 32) return done(FALSE);
  // Expands each pixel to RGBA. The palette bits are tested before the layout, because layout
  // still includes them and 0x25 would not match 0x05.
  for (RwInt32 y = 0; y < r->height; ++y) {
    const u8* src = r->cpPixels + y * r->stride;
    u8* dst = image->cpPixels + y * image->stride;
    for (RwInt32 x = 0; x < r->width; ++x) {
      RwRGBA c;
      if (pal8) c = paletteEntry(r, swapIndex(src[x]));
      else if (pal4) c = paletteEntry(r, nibbleAt(src, x));
      else if (layout == 0x05) c = from8888(rd32(src + 4 * x));
      else if (layout == 0x06) c = RwRGBA{src[3 * x], src[3 * x + 1], src[3 * x + 2], 255};
      else if (layout == 0x01 || layout == 0x00) c = from1555(rd16(src + 2 * x));
      else return done(FALSE);
      memcpy(dst + 4 * x, &c, 4);
    }
  }
  return done(TRUE);
}
