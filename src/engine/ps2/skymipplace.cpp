#include "engine/ps2/skymipplace.h"

#include "engine/ps2/skydevice.h"
#include "engine/ps2/skyraster.h"

namespace {

u32 cdiv(u32 a, u32 b) { return b ? (a + b - 1) / b : 0; }
u32 umax(u32 a, u32 b) { return a > b ? a : b; }

// First-column block offsets of each eighth of a page, in the GS arrangement of the PSM.
const u32 PSCMT3224BlockOffsets[8] = {0, 2, 2, 8, 8, 10, 10, 32};
const u32 PSMT8BlockOffsets[8] = {0, 2, 2, 8, 8, 10, 10, 32};
const u32 PSCMT16BlockOffsets[8] = {0, 1, 4, 5, 16, 17, 20, 21};
const u32 PSMT4BlockOffsets[8] = {0, 1, 4, 5, 16, 17, 20, 21};
const u32 PSCMT16SBlockOffsets[8] = {0, 1, 8, 9, 4, 5, 12, 13};

const u32* firstColumnTable(RwUInt32 psm) {
  switch (psm) {
    case SCE_GS_PSMCT32: case SCE_GS_PSMCT24: return PSCMT3224BlockOffsets;
    case SCE_GS_PSMT8: return PSMT8BlockOffsets;
    case SCE_GS_PSMCT16: return PSCMT16BlockOffsets;
    case SCE_GS_PSMT4: return PSMT4BlockOffsets;
    case SCE_GS_PSMCT16S: return PSCMT16SBlockOffsets;
    default: return nullptr;
  }
}

struct FreeArea {
  u32 block, width, height;
};

// Buffers wider than a page are numbered page by page on the GS, not row by row across the buffer.
u64 renumberPages(u64 n, u32 c, u32 pw, u32 bw, u32 bpr) {
  if (c * 64 / pw < 2) return n;
  u64 R = u64(c) * 64 / bw, Q = u64(c) * 2048 / pw;
  return (n & ~(Q - bpr)) | ((n & (R - bpr)) * (Q / R)) | ((n & (Q - R)) / (R / bpr));
}

}  // namespace

u32 skyGsBlockInPage(RwUInt32 psm, u32 n) {
  auto bit = [n](int b) { return (n >> b) & 1u; };
  switch (psm) {
    case SCE_GS_PSMCT32: case SCE_GS_PSMCT24: case SCE_GS_PSMT8: case SCE_GS_PSMT8H: case SCE_GS_PSMT4HL:
    case SCE_GS_PSMT4HH: case SCE_GS_PSMZ32: case SCE_GS_PSMZ24: {
      // 8 x 4 blocks: column bits 0-2, row bits 3-4 in the linear number.
      u32 c0 = bit(0), c1 = bit(1), c2 = bit(2), r0 = bit(3), r1 = bit(4);
      u32 g = c0 | r0 << 1 | c1 << 2 | r1 << 3 | c2 << 4;
      return (psm == SCE_GS_PSMZ32 || psm == SCE_GS_PSMZ24) ? g ^ 24 : g;
    }
    case SCE_GS_PSMCT16: case SCE_GS_PSMT4: case SCE_GS_PSMZ16: {
      // 4 x 8 blocks: column bits 0-1, row bits 2-4.
      u32 c0 = bit(0), c1 = bit(1), r0 = bit(2), r1 = bit(3), r2 = bit(4);
      u32 g = r0 | c0 << 1 | r1 << 2 | c1 << 3 | r2 << 4;
      return psm == SCE_GS_PSMZ16 ? g ^ 24 : g;
    }
    case SCE_GS_PSMCT16S: case SCE_GS_PSMZ16S: {
      u32 c0 = bit(0), c1 = bit(1), r0 = bit(2), r1 = bit(3), r2 = bit(4);
      u32 g = r0 | c0 << 1 | r2 << 2 | r1 << 3 | c1 << 4;
      return psm == SCE_GS_PSMZ16S ? g ^ 24 : g;
    }
    default: return n & 31;
  }
}

void skySingleLevelLayout(RwInt32 width, RwInt32 height, RwInt32 depth, RwBool palette, SkyMipLayout* out) {
  *out = SkyMipLayout{};
  RwInt32 d = depth < 1 ? 1 : depth > 32 ? 32 : depth;
  u32 pw = u32(rasterPageWidths[d - 1]), ph = u32(rasterPageHeights[d - 1]);
  u32 w = u32(width), h = u32(height);
  u32 across = cdiv(w, pw), down = cdiv(h, ph);
  out->tbw[0] = (pw / 64) * across;
  out->levels = 1;
  out->miptbp1[0] = out->miptbp2[0] = 0x4000;
  out->miptbp1[1] = out->miptbp2[1] = 0x400004;
  out->gsSize = across * down * 2048;
  out->sysMemSize = ((u32(depth) * w * h) / 8 + 15) & ~15u;
  if (!palette) return;
  if (w < across * pw || h < down * ph) {
    // The texture leaves the bottom right corner of its last page free: the palette fits there.
    out->palOffset = out->gsSize / 64 - 4;
  } else {
    out->palOffset = out->gsSize / 64;
    out->gsSize += 2048;  // an 8 x 2 or 16 x 16 palette takes one page of either palette format
  }
}

RwInt32 skyMipFirstPass(RwInt32 width, RwInt32 height, RwInt32 depth, RwUInt32 psm, u64* tbp, u64* tbw,
                        u32* sysMemSize) {
  RwInt32 d = depth < 1 ? 1 : depth > 32 ? 32 : depth;
  u32 pw = u32(rasterPageWidths[d - 1]), ph = u32(rasterPageHeights[d - 1]);
  for (int i = 0; i < 7; ++i) tbp[i] = 0, tbw[i] = 1;
  const u32* table = firstColumnTable(psm);
  u32 A = 0, S = 0, prevStart = 0;
  u64 prevTbw = umax(u32(width), pw) / 64;
  RwInt32 l = 0, w = width, h = height;
  RwInt32 maxLevels = skyMaxMipLevels > 7 ? 7 : skyMaxMipLevels;
  while (w > 0 && h > 0 && l < maxLevels && (width < 8 || height < 8 || (w >= 8 && h >= 8))) {
    S += ((u32(depth) * u32(w) * u32(h)) / 8 + 15) & ~15u;
    tbw[l] = u32(w) > pw ? u32(w) / 64 : pw / 64;
    if (tbw[l] != prevTbw && l > 0) {
      A = prevStart + cdiv(u32(width >> (l - 1)), pw) * cdiv(u32(height >> (l - 1)), ph) * 2048;
      A &= ~2047u;
    }
    A = (A + 63) & ~63u;
    prevStart = A;
    prevTbw = tbw[l];
    tbp[l] = table ? 32 * (A / 2048) + table[(A % 2048) / 256] : 0;
    A = (prevStart + u32(h) * (u32(depth) * u32(tbw[l]) * 64 / 8) / 4 + 63) & ~63u;
    ++l;
    w >>= 1;
    h >>= 1;
  }
  *sysMemSize = S;
  return l;
}

namespace {

// The levels of a mipmapped texture packed into GS memory, level 0 first, each level's blocks
// counted from level 0's first block. A level of whole pages starts a buffer of its own; a smaller
// level goes beside or under the one before it in the same buffer, or into a corner an earlier level
// left free.
struct MipPacking {
  // Geometry of the pixel format: page and block sizes in pixels, blocks in a page's row.
  u32 pageW, pageH, blockW, blockH, blocksPerRow;
  u64* tbp;                  // per level: first block
  u64* tbw;                  // per level: buffer width in 64-pixel units
  u32 bufferPages[7] = {};   // per level: height of its buffer in pages
  u32 bufferStart[7] = {};   // per level: first block of its buffer
  // The place of the next level inside the current buffer's first page, in pixels.
  u32 across = 0, down = 0;
  bool wentDown = false;     // a level was put under the one before it
  FreeArea freeCorners[8];   // corners left free beside levels, the latest last
  int freeCount = 0;
};

void rememberFreeCorner(MipPacking& p, u32 block, u32 width, u32 height) {
  if (p.freeCount < 8) p.freeCorners[p.freeCount++] = {block, width, height};
}

// Level i right of level i - 1 (of size lw x lh); what is under level i - 1 stays free.
void placeBeside(MipPacking& p, RwInt32 i, u32 lw, u32 lh) {
  const u64 prev = p.tbp[i - 1];
  rememberFreeCorner(p, u32(prev) + cdiv(lh, p.blockH) * p.blocksPerRow, umax(p.blockW, lw), umax(p.blockH, lh));
  p.across += umax(lw, p.blockW);
  p.tbp[i] = prev + cdiv(lw, p.blockW);
}

// Level i under level i - 1.
void placeUnder(MipPacking& p, RwInt32 i, u32 lh) {
  p.down += umax(p.blockH, lh);
  p.tbp[i] = p.tbp[i - 1] + u64(cdiv(lh, p.blockH)) * p.blocksPerRow;
}

// Level i (half of lw x lh) in the latest free corner, or under level i - 1 when none is left; the
// corner shrinks by what the level takes, across first.
void placeInFreeCorner(MipPacking& p, RwInt32 i, u32 lw, u32 lh) {
  if (p.freeCount == 0) return placeUnder(p, i, lh);
  FreeArea& f = p.freeCorners[p.freeCount - 1];
  p.tbp[i] = f.block;
  const u32 hw = lw / 2, hh = lh / 2;
  if (umax(p.blockW, hw) < f.width) {
    f.block += cdiv(hw, p.blockW);
    f.width -= umax(p.blockW, hw);
  } else if (umax(p.blockH, hh) < f.height) {
    f.block += cdiv(hh, p.blockH) * p.blocksPerRow;
    f.height -= umax(p.blockH, hh);
  } else {
    --p.freeCount;
  }
}

// Places level i, given the size lw x lh of level i - 1.
void placeLevel(MipPacking& p, RwInt32 i, u32 lw, u32 lh) {
  const u32 pw = p.pageW, ph = p.pageH;
  if (lw >= pw && lh >= ph) {
    // Level i - 1 fills whole pages: level i starts a buffer after it.
    p.tbp[i] = p.tbp[i - 1] + u64(lw / p.blockW) * (lh / p.blockH);
    p.tbw[i] = (pw / 64) * cdiv(lw / 2, pw);
    p.bufferPages[i] = cdiv(lh / 2, ph);
    p.bufferStart[i] = u32(p.tbp[i]);
    p.across = p.down = 0;
    return;
  }
  p.bufferStart[i] = p.bufferStart[i - 1];
  p.tbw[i] = p.tbw[i - 1];
  p.bufferPages[i] = p.bufferPages[i - 1];
  if (lw < pw && lh >= ph) {  // narrower than a page
    if (p.across + umax(lw, p.blockW) < pw) {
      placeBeside(p, i, lw, lh);
    } else if (p.freeCount == 0) {
      placeUnder(p, i, lh);
    } else {
      placeInFreeCorner(p, i, lw, lh);
      p.wentDown = true;
    }
  } else if (lw >= pw && lh < ph) {  // lower than a page
    if (p.down + umax(lh, p.blockH) < ph) {
      p.down += umax(p.blockH, lh);
      p.tbp[i] = p.tbp[i - 1] + (p.tbw[i] / (pw / 64)) * cdiv(lh, p.blockH) * p.blocksPerRow;
    } else {
      p.across += umax(p.blockW, lw);
      p.tbp[i] = p.tbp[i - 1] + cdiv(lw, p.blockW);
    }
  } else {  // inside one page
    if (p.across + umax(lw, p.blockW) < p.tbw[i] * 64) {
      placeBeside(p, i, lw, lh);
    } else if (p.down + umax(p.blockH, lh) < p.bufferPages[i] * ph && !p.wentDown) {
      placeUnder(p, i, lh);
      p.wentDown = true;
    } else {
      placeInFreeCorner(p, i, lw, lh);
    }
  }
}

// Which levels one transfer can upload: a level inside the buffer of the one before it gets its
// place in that buffer (offset, y << 16 | x in pixels); the block numbers become the GS's (pages of a
// wide buffer numbered page by page, blocks in the format's order). Returns the last buffer's width.
u64 shareTransferBuffers(MipPacking& p, RwInt32 levels, RwUInt32 psm, u32* offset) {
  u64 width = p.tbw[0], start = p.bufferStart[0];
  for (RwInt32 i = 0; i < levels; ++i) {
    bool shares = false;
    if (p.tbw[i] == width && p.tbp[i] >= start) {
      const u64 blocks = p.tbp[i] - start;
      const u64 y = ((blocks * p.blockW) / (width * 64)) * p.blockH;
      if (y < 0x800) {
        offset[i] = u32(y << 16) | u32((blocks * p.blockW) % (width * 64));
        shares = true;
      }
    }
    if (!shares) {
      width = p.tbw[i];
      start = p.bufferStart[i];
      offset[i] = 0;
    }
    const u64 n = renumberPages(p.tbp[i], u32(width), p.pageW, p.blockW, p.blocksPerRow);
    p.tbp[i] = (n & ~u64(31)) | skyGsBlockInPage(psm, u32(n & 31));
  }
  return width;
}

// The palette's block: after the last level when it fills its buffer, else in the corner it leaves.
u32 paletteBlock(const MipPacking& p, RwInt32 last, RwUInt32 psm, u32 lastW, u32 lastH, u64 bufferWidth) {
  const u32 pagesAcross = u32(p.tbw[last]) * 64 / p.pageW;
  const u32 start = p.bufferStart[last];
  u32 pal = 0;
  const bool paletted = psm == SCE_GS_PSMT8 || psm == SCE_GS_PSMT4;
  if (lastW == p.tbw[last] * 64 && lastH == p.bufferPages[last] * p.pageH) {
    if (paletted) pal = start + (lastW / p.blockW) * (p.bufferPages[last] * p.pageH / p.blockH);
  } else if (psm == SCE_GS_PSMT8) {
    pal = start + p.bufferPages[last] * pagesAcross * 32 - pagesAcross * p.blocksPerRow - 2;
  } else if (psm == SCE_GS_PSMT4) {
    pal = start + p.bufferPages[last] * pagesAcross * 32 - 1;
  }
  const u64 n = renumberPages(pal, u32(bufferWidth), p.pageW, p.blockW, p.blocksPerRow);
  return u32((n & ~u64(31)) | skyGsBlockInPage(psm, u32(n & 31)));
}

}  // namespace

RwInt32 calcOffsets(RwInt32 width, RwInt32 height, RwUInt32 psm, u64* TBP, u64* TBW, u32* offset, u32* gsSize,
                    u32* palBlock) {
  RwInt32 ipw, iph, ibw, ibh;
  skyPsmGeometry(psm, &ipw, &iph, &ibw, &ibh);
  MipPacking p{u32(ipw), u32(iph), u32(ibw), u32(ibh), u32(ipw) / u32(ibw), TBP, TBW};
  const u32 w = u32(width), h = u32(height);
  // Levels down to 8 texels on the shorter side.
  const RwInt32 maxLevels = skyMaxMipLevels > 7 ? 7 : skyMaxMipLevels;
  RwInt32 levels = 1;
  for (u32 m = w < h ? w : h; m > 8 && levels < maxLevels; m /= 2) ++levels;

  TBP[0] = 0;
  TBW[0] = (p.pageW / 64) * cdiv(w, p.pageW);
  p.bufferPages[0] = cdiv(h, p.pageH);
  p.bufferStart[0] = 0;
  for (RwInt32 i = 1; i < levels; ++i) placeLevel(p, i, w >> (i - 1), h >> (i - 1));

  const u64 lastBufferWidth = shareTransferBuffers(p, levels, psm, offset);
  const RwInt32 last = levels - 1;
  *palBlock = paletteBlock(p, last, psm, w >> last, h >> last, lastBufferWidth);
  *gsSize = (p.bufferStart[last] + (u32(TBW[last]) * 64 / p.blockW) * (p.pageH * p.bufferPages[last] / p.blockH)) * 64;
  return levels;
}

void skyMipLayout(RwInt32 width, RwInt32 height, RwInt32 depth, RwUInt32 psm, RwBool palette, SkyMipLayout* out) {
  *out = SkyMipLayout{};
  u64 firstTbp[7], firstTbw[7];
  out->levels = skyMipFirstPass(width, height, depth, psm, firstTbp, firstTbw, &out->sysMemSize);
  u64 tbp[7] = {}, tbw[7] = {};
  u32 offset[7] = {};
  u32 palBlock = 0;
  RwInt32 handled = calcOffsets(width, height, psm, tbp, tbw, offset, &out->gsSize, &palBlock);
  for (RwInt32 i = 0; i < 7; ++i) {
    if (i < handled) {
      out->tbp[i] = tbp[i], out->tbw[i] = tbw[i], out->offset[i] = offset[i];
    } else {
      // Levels below 8 texels are not packed: each opens a buffer of its own.
      out->tbp[i] = firstTbp[i], out->tbw[i] = firstTbw[i], out->offset[i] = 0;
    }
  }
  if (palette) {
    out->palOffset = palBlock;
    if (u64(palBlock) * 64 == out->gsSize) out->gsSize += 2048;
  }
  auto miptbp = [out](int first) {
    return gs_miptbp(u32(out->tbp[first]), u32(out->tbw[first]), u32(out->tbp[first + 1]), u32(out->tbw[first + 1]),
                     u32(out->tbp[first + 2]), u32(out->tbw[first + 2]));
  };
  const u64 m1 = miptbp(1), m2 = miptbp(4);
  out->miptbp1[0] = u32(m1), out->miptbp1[1] = u32(m1 >> 32);
  out->miptbp2[0] = u32(m2), out->miptbp2[1] = u32(m2 >> 32);
}

RwBool skyPaletteInLastBuffer(const SkyMipLayout* layout, RwUInt32 psm, RwUInt32 cpsm, u32* trxpos) {
  if (psm != SCE_GS_PSMT8 || cpsm != SCE_GS_PSMCT32 || layout->levels < 1) return FALSE;
  const RwInt32 last = layout->levels - 1;
  if (layout->tbw[last] != 2) return FALSE;
  // Counted from the start of the buffer, which is one page wide: the pages lie one under the other,
  // 32 blocks each, so a palette in a later page than the level must count those pages too (else it
  // would be placed over the texels).
  auto linear = [](u32 g) {
    u32 b = g & 31;
    u32 col = (b & 1) | ((b >> 2) & 1) << 1 | ((b >> 4) & 1) << 2;
    u32 row = ((b >> 1) & 1) | ((b >> 3) & 1) << 1;
    return s64(g >> 5) * 32 + s64(row * 8 + col);
  };
  s64 Cp = linear(layout->palOffset), Tl = linear(u32(layout->tbp[last]));
  s64 x = layout->offset[last] & 0xFFFF, y = layout->offset[last] >> 16;
  s64 n = Cp - (Tl - x / 16 - 8 * (y / 16));
  if (n < 0) return FALSE;
  s64 dsax = (8 * n) % 64, dsay = ((8 * n) / 64) * 8;
  if (dsay >= 0x800) return FALSE;
  *trxpos = u32(dsax) | u32(dsay) << 16;
  return TRUE;
}
