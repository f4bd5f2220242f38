// Raster rendering, clears and sprites. A camera raster is drawn into by the GS: the source goes up
// through the texture cache in strips of at most 64 rows (a blit raster is the strip's view of the
// source) and each strip is one textured sprite. A raster in main memory is drawn into by the CPU.
#include "engine/ps2/skyrasrender.h"

#include <cstring>

#include "core/memory.h"
#include "engine/ps2/badma.h"
#include "engine/ps2/skycamera.h"
#include "engine/ps2/skydevice.h"
#include "engine/ps2/skyraster.h"
#include "engine/ps2/skyrender.h"
#include "engine/ps2/skytexcache.h"
#include "platform/kernel/kernel.h"

// Copies or fills pixels on whichever raster _rwSkyRasterSetContext made current; that call also
// loads the clip rectangle the copies use. The three render entries meet in render, which moves
// the target by the raster's offset, clips source and target together and then picks cpuRender or
// gsRender by the current raster's type. On the GS side the sprite calls go between spriteSetup
// and spriteUnsetup, which share oldSkyTex1_1 and so must not be nested. Clears do not use the
// clip rectangle: the CPU loop trims the rectangle itself, and the GS draws one flat sprite.
RwInt32 destClipRect[4];
// skyTex1_1 as spriteSetup found it, kept for spriteUnsetup. There is one slot, so a second setup
// before the unsetup would lose the first value.
u64 oldSkyTex1_1;

namespace {

// GIF tag in packed mode: NLOOP in the low bits, EOP at bit 15 and one register per loop at bit
// 60. The callers put 0xE, the A+D descriptor, in the upper half, so nloop must equal the number
// of register writes that follow.
u64 giftagAD(u32 nloop) { return u64(nloop) | u64(1) << 15 | u64(1) << 60; }

RwInt32 typeOf(const RwRaster* r) { return r->cType & rwRASTERTYPEMASK; }

// Smallest n for which 2^n is not below v, stopping at 30 so that the shift stays in range: 640
// gives 10, 64 gives 6, and 1 or less gives 0.
RwInt32 log2up(RwInt32 v) {
  RwInt32 n = 0;
  while ((RwInt32(1) << n) < v && n < 30) ++n;
  return n;
}

// Division rounded up, for a of zero or more and b above zero: 65 by 64 gives 2.
RwInt32 cdiv(RwInt32 a, RwInt32 b) { return (a + b - 1) / b; }

// ---- CPU path ----

struct Pixels {
  RwUInt8* base;
  RwInt32 stride, bytes;
};

u32 readPixel(const Pixels& p, RwInt32 depth, RwInt32 x, RwInt32 y) {
  const RwUInt8* row = p.base + p.stride * y;
  switch (depth) {
    // Two pixels share a byte, the one with even x in the low four bits.
    case 4: return (x & 1) ? row[x / 2] >> 4 : row[x / 2] & 15;
    case 8: return row[x];
    case 16: {
      u16 v;
      std::memcpy(&v, row + 2 * x, 2);
      return v;
    }
    // The size check in cpuRender lets no 3-byte raster through, so whole 4-byte pixels are read
    // here.
    default: {
      u32 v;
      std::memcpy(&v, row + 4 * x, 4);
      return v;
    }
  }
}

// Moves each five-bit colour to the top of its byte and leaves the low three bits zero, so 31
// becomes 248, not 255. Bit 15 is dropped, and the callers add the alpha.
u32 expand16(u32 s) { return ((s & 0x1F) << 3) + ((s & 0x3E0) << 6) + ((s & 0x7C00) << 9); }
// Keeps the top five bits of each colour: 255 becomes 31 and 7 becomes 0. Bit 15 stays clear for
// the callers to set.
u32 shrink32(u32 s) { return ((s & 0xFF) >> 3) + (((s >> 8) & 0xFF) >> 3 << 5) + (((s >> 16) & 0xFF) >> 3 << 10); }

// The pixel rules of render and render scaled.
u32 blendPixel(u32 s, bool s16, u32 d, bool d16) {
  if (s16) {
    if (!(s & 0x8000)) return d;
    return d16 ? s : 0x80000000u + expand16(s);
  }
  const u32 a = s >> 24;
  if (a >= 128) return d16 ? 0x8000u + shrink32(s) : s;
  const u32 ia = 128 - a;
  if (!d16) {
    // With s 200, d 100 and a 64 the sum is 19200, and the shift by 7 makes it 150. No sum passes
    // 255 * 128 = 0x7F80, so the mask drops only the fraction.
    u32 out = 0;
    for (int c = 0; c < 3; ++c) {
      const u32 sc = (s >> (8 * c)) & 0xFF, dc = (d >> (8 * c)) & 0xFF;
      out |= (((sc * a + dc * ia) & 0x7F80) >> 7) << (8 * c);
    }
    return out | (((a * a + (d >> 24) * ia) & 0x7F80) >> 7) << 24;
  }
  const u32 sr = s & 0xFF, sg = (s >> 8) & 0xFF, sb = (s >> 16) & 0xFF;
  const u32 dr = (d & 0x1F) << 3, dg = ((d >> 5) & 0x1F) << 3, db = ((d >> 10) & 0x1F) << 3;
  // The same sum, of which the mask keeps the top five bits, 10 to 14. Red and green are shifted
  // down to their places; blue is already in its own.
  const u32 r = ((sr * a + dr * ia) & 0x7C00) >> 10;
  const u32 g = ((sg * a + dg * ia) & 0x7C00) >> 5;
  const u32 b = (sb * a + db * ia) & 0x7C00;
  // The mixed alpha rounded to one bit, 8192 being half of 128 * 128. Over a clear bit, a must be
  // at least 91 to set it (8281 + 8192 reaches 16384); a bit already set stays set for every a.
  const u32 alpha = ((a * a + 128 * ia * ((d >> 15) & 1) + 8192) >> 14) & 1;
  return r | g | b | alpha << 15;
}

// The pixel rules of render fast.
u32 fastPixel(u32 s, bool s16, bool d16) {
  if (s16 == d16) return s;
  if (d16) return shrink32(s) | (s >= 0x40000000u ? 0x8000u : 0);
  return expand16(s) | ((s & 0x8000) ? 0x80000000u : 0);
}

// Every size but 2 is written as 4 bytes, so callers rule out other sizes first.
void writePixel(const Pixels& p, RwInt32 x, RwInt32 y, u32 v) {
  RwUInt8* at = p.base + p.stride * y + p.bytes * x;
  if (p.bytes == 2) {
    const u16 h = u16(v);
    std::memcpy(at, &h, 2);
  } else {
    std::memcpy(at, &v, 4);
  }
}

enum class Mode { render, scaled, fast };

RwBool cpuRender(RwRaster* src, RwRaster* dst, const RwRect& s, const RwRect& dRect, Mode mode) {
  if (!src->cpPixels || !dst->cpPixels) return FALSE;
  const RwInt32 sBytes = (src->depth + 7) / 8, dBytes = (dst->depth + 7) / 8;
  // Source bytes in the ones and destination bytes in the tens: 24 is a 4-byte source onto a
  // 2-byte raster. Palettised rasters can be read but not drawn into, and 3-byte pixels are
  // refused on both sides.
  const RwInt32 kind = sBytes + 10 * dBytes;
  if (kind != 21 && kind != 22 && kind != 24 && kind != 41 && kind != 42 && kind != 44) return FALSE;
  RwRect d = dRect;
  // render added the raster's offset, but a sub-raster's cpPixels already starts at that offset,
  // so it comes off again before addressing memory.
  d.x -= dst->nOffsetX;
  d.y -= dst->nOffsetY;
  const bool palettised = sBytes == 1;
  bool lockedHere = false;
  // A palettised source is locked for reading unless its owner holds a lock already; only a lock
  // taken here is undone at the end. The pixel pointers are read after this point, so they are as
  // the lock leaves them.
  if (palettised && !(src->privateFlags & (rwRASTERPIXELLOCKEDREAD | rwRASTERPIXELLOCKEDWRITE))) {
    if (!RwRasterLock(src, 0, rwRASTERLOCKREAD)) return FALSE;
    lockedHere = true;
  }
  const Pixels sp{src->cpPixels, src->stride, sBytes}, dp{dst->cpPixels, dst->stride, dBytes};
  const bool d16 = dBytes == 2;
  const bool pal16 = (src->cFormat & 0xF) == 1;
  auto source = [&](RwInt32 x, RwInt32 y, bool* s16) -> u32 {
    u32 v = readPixel(sp, src->depth, x, y);
    if (!palettised) {
      *s16 = sBytes == 2;
      return v;
    }
    // Swaps bits 3 and 4 of the index, because an 8-bit palette is stored in the GS's order: index
    // 8 reads entry 16, and 24 stays 24. Four-bit indices need no swap.
    if (src->depth == 8) v = (v & 0xE7) | ((v & 0x08) << 1) | ((v & 0x10) >> 1);
    *s16 = pal16;
    // Without a palette the pixel is 0, which the blending modes treat as fully transparent; the
    // fast mode writes it.
    if (!src->palette) return 0;
    if (pal16) {
      u16 e;
      std::memcpy(&e, src->palette + 2 * v, 2);
      return e;
    }
    u32 e;
    std::memcpy(&e, src->palette + 4 * v, 4);
    return e;
  };
  auto put = [&](RwInt32 dx, RwInt32 dy, RwInt32 sx, RwInt32 sy) {
    bool s16 = false;
    const u32 sv = source(sx, sy, &s16);
    if (mode == Mode::fast) {
      writePixel(dp, dx, dy, fastPixel(sv, s16, d16));
    } else {
      writePixel(dp, dx, dy, blendPixel(sv, s16, readPixel(dp, dst->depth, dx, dy), d16));
    }
  };
  if (mode == Mode::scaled) {
    RwInt32 sy = s.y;
    // Steps through the source with a running error instead of a division per pixel. Starting at
    // minus the target size, the sum lets sy advance s.h - 1 times over the whole height, and sx
    // likewise over a row, so neither leaves the source rectangle.
    RwInt32 rowAcc = -d.h;
    for (RwInt32 y = 0; y < d.h; ++y) {
      RwInt32 sx = s.x;
      RwInt32 acc = -d.w;
      for (RwInt32 x = 0; x < d.w; ++x) {
        put(d.x + x, d.y + y, sx, sy);
        acc += s.w;
        while (acc > 0) {
          acc -= d.w;
          ++sx;
        }
      }
      rowAcc += s.h;
      while (rowAcc > 0) {
        rowAcc -= d.h;
        ++sy;
      }
    }
  } else if (mode == Mode::fast && !palettised && sBytes == dBytes) {
    // Equal pixel sizes and no palette need no conversion, so whole rows are copied.
    for (RwInt32 y = 0; y < d.h; ++y)
      std::memcpy(dp.base + dp.stride * (d.y + y) + dBytes * d.x, sp.base + sp.stride * (s.y + y) + sBytes * s.x,
                  size_t(d.w) * size_t(dBytes));
  } else {
    for (RwInt32 y = 0; y < d.h; ++y)
      for (RwInt32 x = 0; x < d.w; ++x) put(d.x + x, d.y + y, s.x + x, s.y + y);
  }
  if (lockedHere) RwRasterUnlock(src);
  return TRUE;
}

// ---- GS path ----

RwBool gsRender(RwRaster* src, const RwRect& s, const RwRect& d, Mode mode) {
  spriteSetup(rwRASTERTYPECAMERA);
  // The fast mode overwrites the target; the other two blend with it.
  const RwBool blend = mode == Mode::fast ? FALSE : TRUE;
  RwInt32 y = s.y, remaining = s.h;
  RwInt32 screenY = d.y;
  u32 fixedY = u32(d.y) << 16;
  while (remaining > 0) {
    const RwInt32 k = remaining < 64 ? remaining : 64;
    // When more rows follow, the 64th row is uploaded but not drawn and becomes the first row of
    // the next strip, so the linear filter has its neighbour at the seam. A height of 100 is drawn
    // as 63 rows from row 0 and 37 from row 63.
    const RwInt32 drawn = remaining > 64 ? 63 : k;
    RwRaster* blit = blitRaster[rasterNum];
    // The view gives up its cache slot before it is pointed at other rows, since what was uploaded
    // belongs to its previous strip.
    RpSkyTexCacheReleaseRaster(blit);
    RwRect strip{s.x, y, s.w, k};
    if (RwRasterSubRaster(blit, src, &strip)) {
      skyRasterSetupForUpload(blit);
      if (RpSkyTexCacheAccessRaster(blit, 0)) {
        RwInt32 y0, y1;
        if (mode == Mode::scaled) {
          // Strip height on the target in 16.16 fixed point. The fraction carries over in fixedY,
          // so one strip's bottom edge is the next one's top: 100 rows drawn 50 high from y 10
          // give 31.5 and 18.5, thus 10 to 41 and 41 to 60.
          const u32 h = u32((u64(u32(drawn) << 16) * u32(d.h)) / u32(s.h));
          y0 = RwInt32(fixedY >> 16);
          y1 = RwInt32((fixedY + h) >> 16);
          fixedY += h;
        } else {
          y0 = screenY;
          y1 = screenY + drawn;
          screenY += drawn;
        }
        // Texture coordinates are in sixteenths of a texel. They run from the centre of the first
        // texel, 8, to the centre of the last: 1016 for a width of 64.
        spriteUV(d.x, y0, d.x + d.w, y1, 8, 8, s.w * 16 - 8, k * 16 - 8, blend);
      }
    }
    rasterNum ^= 1;
    y += drawn;
    remaining -= drawn;
  }
  spriteUnsetup();
  // The queued uploads read the source's own memory, so the reference is counted on the source and
  // not on the views, which are reused strip by strip.
  skyTexCacheCountDMARef(RASTEREXTFROMRASTER(src));
  return TRUE;
}

// Common path of the three render entries. Clipping comes before the type checks, so a copy that
// falls wholly outside succeeds whatever the types are.
RwBool render(RwRaster* src, const RwRect* where, Mode mode) {
  RwRaster* cur = skyCurRas;
  if (!src || !where || !cur) return FALSE;
  if (RASTEREXTFROMRASTER(src)->flags & 6) return FALSE;
  RwRect s{0, 0, src->width, src->height};
  RwRect d;
  if (mode == Mode::scaled) {
    d = {where->x + destClipRect[0], where->y + destClipRect[1], where->w, where->h};
    if (!scaledSpriteClip(&s, &d)) return TRUE;
  } else {
    // The unscaled modes take the size from the source and ignore the width and height of where.
    d = {where->x + destClipRect[0], where->y + destClipRect[1], src->width, src->height};
    if (!unScaledSpriteClip(&s, &d)) return TRUE;
  }
  const RwInt32 st = typeOf(src), ct = typeOf(cur);
  if (st == rwRASTERTYPEZBUFFER || st == rwRASTERTYPECAMERA || ct == rwRASTERTYPEZBUFFER) return FALSE;
  if (ct == rwRASTERTYPECAMERA) return gsRender(src, s, d, mode);
  if (ct == rwRASTERTYPENORMAL || ct == rwRASTERTYPETEXTURE) return cpuRender(src, cur, s, d, mode);
  return FALSE;
}

// True when no pixel is shared. Right and bottom edges are exclusive, so rectangles that merely
// touch count as outside.
bool outside(const RwRect* d) {
  const RwInt32 cx = destClipRect[0], cy = destClipRect[1], cw = destClipRect[2], ch = destClipRect[3];
  return d->x + d->w <= cx || d->y + d->h <= cy || d->x >= cx + cw || d->y >= cy + ch;
}

}  // namespace

// Cuts the target to the clip rectangle and moves the source start by the same pixels: x -10 and
// width 64 against a clip at 0 become x 0, width 54 and a source start 10 further right. Returns 0
// when nothing is left.
RwInt32 unScaledSpriteClip(RwRect* s, RwRect* d) {
  if (outside(d)) return 0;
  const RwInt32 cx = destClipRect[0], cy = destClipRect[1], cw = destClipRect[2], ch = destClipRect[3];
  if (d->x < cx) {
    const RwInt32 cut = cx - d->x;
    s->x += cut;
    d->w -= cut;
    d->x = cx;
  }
  if (d->y < cy) {
    const RwInt32 cut = cy - d->y;
    s->y += cut;
    d->h -= cut;
    d->y = cy;
  }
  if (d->x + d->w > cx + cw) d->w = cx + cw - d->x;
  if (d->y + d->h > cy + ch) d->h = cy + ch - d->y;
  if (d->w < 1 || d->h < 1) return 0;
  s->w = d->w;
  s->h = d->h;
  return 1;
}

RwInt32 scaledSpriteClip(RwRect* s, RwRect* d) {
  if (outside(d)) return 0;
  const RwInt32 cx = destClipRect[0], cy = destClipRect[1], cw = destClipRect[2], ch = destClipRect[3];
  // Checked before the cuts below, which divide by the target size.
  if (d->w < 1 || d->h < 1) return 0;
  if (d->x < cx) {
    const RwInt32 cut = cx - d->x;
    // The source loses the same share as the target, rounded down: cutting 10 of 64 target pixels
    // takes 5 of 32 source pixels. It must be computed before d->w shrinks; the 64-bit product
    // cannot overflow.
    const RwInt32 ds = RwInt32(s64(cut) * s->w / d->w);
    s->x += ds;
    s->w -= ds;
    d->w -= cut;
    d->x = cx;
  }
  if (d->w >= 1 && d->x + d->w > cx + cw) {
    const RwInt32 cut = d->x + d->w - (cx + cw);
    s->w -= RwInt32(s64(cut) * s->w / d->w);
    d->w -= cut;
  }
  if (d->h >= 1 && d->y < cy) {
    const RwInt32 cut = cy - d->y;
    const RwInt32 ds = RwInt32(s64(cut) * s->h / d->h);
    s->y += ds;
    s->h -= ds;
    d->h -= cut;
    d->y = cy;
  }
  if (d->h >= 1 && d->y + d->h > cy + ch) {
    const RwInt32 cut = d->y + d->h - (cy + ch);
    s->h -= RwInt32(s64(cut) * s->h / d->h);
    d->h -= cut;
  }
  if (s->w < 1 || s->h < 1 || d->w < 1 || d->h < 1) return 0;
  return 1;
}

void spriteSetup(RwInt32 type) {
  const SkyFlipData* fd = _rwDMAFlipData;
  // Takes the frame register of the buffer now being drawn, so spriteUnsetup can later send it
  // back unmasked.
  skyFrame_1 = (skyFrameBit & 1) ? fd->db.draw01.frame1 : fd->db.draw11.frame1;
  const RwRaster* cur = skyCurRas;
  const u32 half = skyHalfLineOffset();
  // Offsets are in sixteenths of a pixel, so a half line adds 8.
  const u32 ox = u32((cur ? cur->nOffsetX : 0) & 0xFFF) * 16, oy = u32((cur ? cur->nOffsetY : 0) & 0xFFF) * 16 + 8 * half;
  if (!_rwDMAOpenVIFPkt(rwDMAPKTDIRECT, 32)) return;
  rwDMAPktPut64(giftagAD(6), 0xE);
  // Only the buffer being drawn is written.
  if (type == rwRASTERTYPEZBUFFER) {
    rwDMAPktPut64(GsZbuf::ZMSK.set(skyZbuf_1, 0), GS_ZBUF_1);
    rwDMAPktPut64(GsFrame::FBMSK.set(skyFrame_1, 0xFFFFFFFFu), GS_FRAME_1);
  } else {
    rwDMAPktPut64(GsFrame::FBMSK.set(skyFrame_1, 0), GS_FRAME_1);
    rwDMAPktPut64(GsZbuf::ZMSK.set(skyZbuf_1, 1), GS_ZBUF_1);
  }
  rwDMAPktPut64(skyTestPassAll(skyTest_1), GS_TEST_1);
  // Dithering is on only for camera rasters of fewer than 24 bits, where colours lose their low
  // bits.
  rwDMAPktPut64(gs_dthe(type == rwRASTERTYPECAMERA && cur && cur->depth < 24 ? 1 : 0), GS_DTHE);
  rwDMAPktPut64(kAlphaBlend, GS_ALPHA_1);
  rwDMAPktPut64(gs_xyoffset(ox, oy), GS_XYOFFSET_1);
  oldSkyTex1_1 = skyTex1_1;
  // Only the filter bits change.
  skyTex1_1 = (skyTex1_1 & ~kTex1FilterMask) | skyTex1Filter(GS_LINEAR, GS_LINEAR);
}

// One flat sprite. The GS takes a sprite's colour and depth from its second corner, so RGBAQ need
// only be set before the last XYZ2.
void spriteRGBAZ(RwInt32 x0, RwInt32 y0, RwInt32 x1, RwInt32 y1, RwUInt32 r, RwUInt32 g, RwUInt32 b, RwUInt32 a,
                 RwUInt32 z, RwBool blend) {
  if (!_rwDMAOpenVIFPkt(rwDMAPKTDIRECT, 5)) return;
  rwDMAPktPut64(giftagAD(4), 0xE);
  rwDMAPktPut64(gs_prim(GS_PRIM_SPRITE, 0, 0, 0, blend ? 1 : 0), GS_PRIM);
  rwDMAPktPut64(gs_xyz(u32(x0 * 16), u32(y0 * 16), z), GS_XYZ2);
  rwDMAPktPut64(gs_rgbaq(r, g, b, a, 0.0f), GS_RGBAQ);
  rwDMAPktPut64(gs_xyz(u32(x1 * 16), u32(y1 * 16), z), GS_XYZ2);
}

void spriteUV(RwInt32 x0, RwInt32 y0, RwInt32 x1, RwInt32 y1, RwInt32 uLeft, RwInt32 vTop, RwInt32 uRight,
              RwInt32 vBottom, RwBool blend) {
  if (!_rwDMAOpenVIFPkt(rwDMAPKTDIRECT, 7)) return;
  rwDMAPktPut64(giftagAD(6), 0xE);
  // The final 1 selects UV addressing in texels. Each UV must precede its XYZ2, because writing
  // XYZ2 issues the vertex with the values then set.
  rwDMAPktPut64(gs_prim(GS_PRIM_SPRITE, 0, 1, 0, blend ? 1 : 0, 0, 1), GS_PRIM);
  rwDMAPktPut64(gs_uv(u32(uLeft), u32(vTop)), GS_UV);
  rwDMAPktPut64(gs_xyz(u32(x0 * 16), u32(y0 * 16), 0), GS_XYZ2);
  rwDMAPktPut64(gs_rgbaq(0xFF, 0xFF, 0xFF, 0x80, 0.0f), GS_RGBAQ);
  rwDMAPktPut64(gs_uv(u32(uRight), u32(vBottom)), GS_UV);
  rwDMAPktPut64(gs_xyz(u32(x1 * 16), u32(y1 * 16), 0), GS_XYZ2);
}

void spriteUnsetup() {
  const u64 xy = skyXyoffsetForField(skyXyoffset_1, skyHalfLineOffset());
  if (_rwDMAOpenVIFPkt(rwDMAPKTDIRECT, 6)) {
    rwDMAPktPut64(giftagAD(5), 0xE);
    rwDMAPktPut64(skyFrame_1, GS_FRAME_1);
    rwDMAPktPut64(skyZbuf_1, GS_ZBUF_1);
    rwDMAPktPut64(skyAlpha_1, GS_ALPHA_1);
    rwDMAPktPut64(xy, GS_XYOFFSET_1);
    rwDMAPktPut64(xy, GS_XYOFFSET_2);
  }
  // Puts back the filter bits alone, keeping other changes made to skyTex1_1 since the setup.
  skyTex1_1 = (skyTex1_1 & ~kTex1FilterMask) | (oldSkyTex1_1 & kTex1FilterMask);
  // The sprites may have set another texture, so none is remembered as current.
  skyTextureRaster = nullptr;
}

// Gives a raster without mip levels its TEX0, memory size and cache size. gsRender calls it for
// each strip, after the view has moved.
void skyRasterSetupForUpload(RwRaster* r) {
  SkyRasterExt* ext = RASTEREXTFROMRASTER(r);
  // Chains left from an earlier use describe other rows and must not be sent again.
  if (ext->palUploadChain) custom_free(ext->palUploadChain);
  ext->palUploadChain = nullptr;
  for (auto& c : ext->levelUploadChains) {
    if (c) custom_free(c);
    c = nullptr;
  }
  const RwInt32 lw = log2up(r->width), lh = log2up(r->height);
  const RwInt32 W2 = 1 << lw, H2 = 1 << lh;
  // The buffer width counts 64 pixels and is at least 1: a width of 640 rounds up to 1024 and
  // gives 16.
  const RwUInt32 tbw = RwUInt32(W2 / 64 > 1 ? W2 / 64 : 1);
  // TEX0 of the format; the buffer and CLUT bases come with the raster's cache slot.
  u32 psm = SCE_GS_PSMCT32, tcc = 1, tfx = GS_TFX_DECAL, cbp = 1, cpsm = SCE_GS_PSMCT32, cld = 0;
  // cFormat holds the format flags shifted down by 8; the mask drops the mip bits. The palettised
  // cases set CLD so that the CLUT is loaded.
  switch (r->cFormat & 0x6F) {
    case 0x05: break;
    case 0x01: psm = SCE_GS_PSMCT16S; break;
    case 0x45: psm = SCE_GS_PSMT4; cld = 1; break;
    case 0x41: psm = SCE_GS_PSMT4; cpsm = SCE_GS_PSMCT16S; cld = 1; break;
    case 0x25: psm = SCE_GS_PSMT8; cld = 1; break;
    case 0x21: psm = SCE_GS_PSMT8; cpsm = SCE_GS_PSMCT16S; cld = 1; break;
    case 0x06: psm = SCE_GS_PSMCT24; [[fallthrough]];
    default: tcc = 0; tfx = GS_TFX_MODULATE; cbp = 0; break;
  }
  const u64 tex0 = gs_tex0(0, tbw, psm, u32(lw), u32(lh), tcc, tfx, cbp, cpsm, 0, 0, cld);
  ext->mipmapKL = 0;
  ext->lsb = RwUInt32(tex0);
  ext->msb = RwUInt32(tex0 >> 32);
  const RwInt32 bpp = (r->depth + 7) / 8;
  ext->sysMemSize = RwUInt32(bpp) * RwUInt32(W2) * RwUInt32(H2);
  RwInt32 pages;
  if (r->depth > 16) {
    pages = cdiv(r->width, 64) * cdiv(r->height, 32);
    ext->sysMemPalSize = 0;
    ext->nTexCacheSize = RwUInt32(pages) * 2048;
    ext->palOffset = 0;
  } else if (r->depth == 16) {
    pages = cdiv(r->width, 64) * cdiv(r->height, 64);
    ext->sysMemPalSize = 0;
    ext->nTexCacheSize = RwUInt32(pages) * 2048;
    ext->palOffset = 0;
  } else {
    pages = r->depth == 8 ? cdiv(r->width, 128) * cdiv(r->height, 64) : cdiv(r->width, 128) * cdiv(r->height, 128);
    // The palette starts one page after the pixel pages, at 32 blocks of 64 words a page. An 8-bit
    // raster of 256 by 64 has 2 pages, so its palette is at block 96 and the whole takes 4 pages.
    ext->palOffset = RwUInt32(pages + 1) * 2048 / 64;
    ext->nTexCacheSize = RwUInt32(pages + 2) * 2048;
    ext->sysMemPalSize = 1;
  }
  constexpr u64 kMiptbp = gs_miptbp(0, 1, 0, 1, 0, 1);  // TBW 1 for all three levels
  ext->miptbp1Lsb = ext->miptbp2Lsb = RwUInt32(kMiptbp);
  ext->miptbp1Msb = ext->miptbp2Msb = RwUInt32(kMiptbp >> 32);
  ext->maxMipLevel = 0;
}

RwBool _rwSkyRasterSetContext(void*, void* rasterIn, RwInt32) {
  auto* r = static_cast<RwRaster*>(rasterIn);
  skyCurRas = r;
  // A null raster leaves the old clip rectangle; the drawing entries test skyCurRas first.
  if (r) {
    destClipRect[0] = r->nOffsetX;
    destClipRect[1] = r->nOffsetY;
    destClipRect[2] = r->width;
    destClipRect[3] = r->height;
  }
  return TRUE;
}

RwBool _rwSkyRasterClear(void*, void*, RwInt32 value) {
  if (!skyCurRas) return FALSE;
  RwRect all{0, 0, skyCurRas->width, skyCurRas->height};
  return _rwSkyRasterClearRect(nullptr, &all, value);
}

RwBool _rwSkyRasterClearRect(void*, void* rectIn, RwInt32 value) {
  RwRaster* cur = skyCurRas;
  const auto* rect = static_cast<const RwRect*>(rectIn);
  if (!cur || !rect) return FALSE;
  const RwInt32 type = typeOf(cur);
  if (type == rwRASTERTYPENORMAL || type == rwRASTERTYPETEXTURE) {
    if (!cur->cpPixels) return FALSE;
    const RwInt32 bytes = (cur->depth + 7) / 8;
    // Sizes that writePixel cannot store are refused.
    if (bytes != 2 && bytes != 4) return FALSE;
    // Kept inside the raster: a rectangle reaching past it would write outside its memory.
    const RwInt32 x0 = rect->x < 0 ? 0 : rect->x, y0 = rect->y < 0 ? 0 : rect->y;
    const RwInt32 x1 = rect->x + rect->w > cur->width ? cur->width : rect->x + rect->w;
    const RwInt32 y1 = rect->y + rect->h > cur->height ? cur->height : rect->y + rect->h;
    const Pixels p{cur->cpPixels, cur->stride, bytes};
    for (RwInt32 y = y0; y < y1; ++y)
      for (RwInt32 x = x0; x < x1; ++x) writePixel(p, x, y, u32(value));
    return TRUE;
  }
  if (type != rwRASTERTYPECAMERA && type != rwRASTERTYPEZBUFFER) return FALSE;
  spriteSetup(type);
  const u32 v = u32(value);
  u32 r, g, b, a;
  if ((cur->cFormat & 0xF) == 1) {
    // Each five-bit colour goes to the top of its byte, and bit 15 becomes alpha 128.
    r = (v & 0x1F) << 3;
    g = (v & 0x3E0) >> 2;
    b = (v & 0x7C00) >> 7;
    a = (v & 0x8000) >> 8;
  } else {
    r = v & 0xFF;
    g = (v >> 8) & 0xFF;
    b = (v >> 16) & 0xFF;
    a = v >> 24;
  }
  // The raw value is also the depth, which is what counts for a z-buffer, whose colour writes
  // spriteSetup has masked.
  spriteRGBAZ(rect->x, rect->y, rect->x + rect->w, rect->y + rect->h, r, g, b, a, v, FALSE);
  spriteUnsetup();
  return TRUE;
}

RwBool _rwSkyRasterRender(void* source, void* position, RwInt32) {
  return render(static_cast<RwRaster*>(source), static_cast<const RwRect*>(position), Mode::render);
}

RwBool _rwSkyRasterRenderScaled(void* source, void* rect, RwInt32) {
  return render(static_cast<RwRaster*>(source), static_cast<const RwRect*>(rect), Mode::scaled);
}

RwBool _rwSkyRasterRenderFast(void* source, void* position, RwInt32) {
  return render(static_cast<RwRaster*>(source), static_cast<const RwRect*>(position), Mode::fast);
}
