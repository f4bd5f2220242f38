// Texture rasters: the TEX0 image of the format, the layout of levels and palette in GS memory and
// the system-memory rows the uploads read.
#include <cstring>

#include "core/memory.h"
#include "platform/kernel/kernel.h"
#include "engine/core/rwerror.h"
#include "engine/ps2/skydevice.h"
#include "engine/ps2/skymipplace.h"
#include "engine/ps2/skyraster.h"
#include "engine/ps2/skytexcache.h"

namespace {

// Finds the smallest n for which 1 << n reaches v, so 256 gives 8, 640 gives 10, and 1 or less
// gives 0. The 64-bit shift keeps the comparison valid for large v.
RwUInt32 log2up(RwInt32 v) {
  RwUInt32 n = 0;
  while ((s64(1) << n) < v) ++n;
  return n;
}

// One row for each accepted format. A palBytes of 0 marks a format without a palette; otherwise it
// is the size of one palette entry.
struct TexFormat {
  RwUInt32 format;  // pixel format with palette bits
  RwUInt32 psm, tcc, cpsm, palBytes;
};
const TexFormat texFormats[] = {
    {0x500, SCE_GS_PSMCT32, 1, 0, 0},
    {0x600, SCE_GS_PSMCT24, 0, 0, 0},
    {0x100, SCE_GS_PSMCT16S, 1, 0, 0},
    {0x4500, SCE_GS_PSMT4, 1, SCE_GS_PSMCT32, 4},
    {0x4100, SCE_GS_PSMT4, 1, SCE_GS_PSMCT16S, 2},
    {0x2500, SCE_GS_PSMT8, 1, SCE_GS_PSMCT32, 4},
    {0x2100, SCE_GS_PSMT8, 1, SCE_GS_PSMCT16S, 2},
};

// Tag for nloop A+D items with one register per loop. The end-of-packet bit stays clear because
// more GIF data follows.
u64 giftagAD(u32 nloop) { return u64(nloop) | u64(1) << 60; }

void put(RwUInt8*& p, u64 lo, u64 hi) {
  std::memcpy(p, &lo, 8);
  std::memcpy(p + 8, &hi, 8);
  p += 16;
}

// The five quadwords in front of every transfer's data.
void putTransferHeader(RwUInt8*& p, u32 trxpos, RwUInt32 w, RwUInt32 h, RwUInt32 qw) {
  put(p, giftagAD(3), 0xE);
  put(p, gs_trxpos(0, 0, trxpos & 0xFFFF, trxpos >> 16), GS_TRXPOS);
  put(p, gs_trxreg(w, h), GS_TRXREG);
  put(p, gs_trxdir(GS_XDIR_HOST_TO_LOCAL), GS_TRXDIR);
  put(p, u64(qw) | u64(2) << 58, 0);
}

u64 bitblt(u32 block, u32 bw, u32 psm) { return gs_bitbltbuf(0, bw, psm, block, bw, psm); }

// Adds `qw` quadwords to a record's closing DMA tag and to the VIF DIRECT count beside it.
void growRecord(RwUInt8* record, RwUInt32 qw) {
  u32 tag, direct;
  std::memcpy(&tag, record + 48, 4);
  std::memcpy(&direct, record + 60, 4);
  tag = (tag & ~0xFFFFu) | ((tag + qw) & 0xFFFF);
  direct = (direct & ~0xFFFFu) | ((direct + qw) & 0xFFFF);
  std::memcpy(record + 48, &tag, 4);
  std::memcpy(record + 60, &direct, 4);
}

// Writes 64 bytes: a CNT tag with two quadwords that set BITBLTBUF, then a tag for the data at
// address. With tagId 3 (REF) the data is fetched from there; with 1 (CNT) it must be copied in
// right behind the record, and the address only tells the upload where the stored header lies.
void putRecord(RwUInt8* record, u64 bitbltbuf, RwUInt32 tagId, RwUInt32 qw, RwUInt32 address) {
  RwUInt8* p = record;
  put(p, u64(1) << 28 | 2, u64(0x50000002u) << 32);
  put(p, giftagAD(1), 0xE);
  put(p, bitbltbuf, GS_BITBLTBUF);
  put(p, u64(tagId) << 28 | qw | u64(address) << 32, u64(0x50000000u | qw) << 32);
}

// A texture whose levels fit one GIF image transfer keeps its texels in a pre-built upload packet:
// the texture cache then sends it by copying a few quadwords per transfer record.
RwBool buildPacketRaster(RwRaster* r, RwUInt32 psm, RwUInt32 cpsm, RwUInt32 palBytesPerEntry,
                         const SkyMipLayout& layout) {
  SkyRasterExt* ext = RASTEREXTFROMRASTER(r);
  ext->flags = 1;
  if (psm == SCE_GS_PSMT8) ext->flags |= 2;
  if (psm == SCE_GS_PSMT4) ext->flags |= 4;
  const bool wide = (ext->flags & 6) != 0;
  const bool palette = palBytesPerEntry != 0;
  const bool volatilePal = palette && (r->cFlags & 0x40);
  u32 palPos = 0;
  const bool palInside = palette && skyPaletteInLastBuffer(&layout, psm, cpsm, &palPos);
  RwInt32 minW, minH;
  skyTransferMinSize(psm, ext->flags, &minW, &minH);
  const RwInt32 levels = layout.levels;
  auto levelSize = [&](RwInt32 l, RwUInt32* w, RwUInt32* h) {
    const RwInt32 lw = r->width >> l, lh = r->height >> l;
    *w = RwUInt32(lw > minW ? lw : minW);
    *h = RwUInt32(lh > minH ? lh : minH);
  };
  RwUInt32 sysMem = 80 * RwUInt32(levels);
  RwUInt32 records = 0;
  for (RwInt32 l = 0; l < levels; ++l) {
    RwUInt32 w, h;
    levelSize(l, &w, &h);
    sysMem += (RwUInt32(r->depth) * w * h / 8 + 15) & ~15u;
    // A level at offset 0 opens a new buffer and needs its own record; the others share the record
    // before them.
    if (layout.offset[l] == 0) ++records;
  }
  const RwUInt32 palW = r->depth <= 4 ? 8 : 16, palRows = r->depth <= 4 ? 3 : 16;
  const RwUInt32 palData = palette ? palW * palRows * palBytesPerEntry : 0;
  const RwUInt32 palSize = palette ? palData + 80 : 0;
  if (palette) ++records;
  const RwUInt32 H = 16 + 64 * records;
  const bool ownBuffer = palette && !palInside;
  // A palette with its own buffer starts on a 128-byte boundary after the texels, otherwise it
  // follows them directly. The 112 spare bytes cover aligning the data area.
  const RwUInt32 bytes = ownBuffer ? ((palSize + 63) & ~63u) + H + 112 + ((sysMem + 127) & ~127u)
                                   : ((sysMem + palSize + 63) & ~63u) + H + 112;
  RwUInt8* block = static_cast<RwUInt8*>(custom_malloc(bytes, 0x30411, __FILE__, __LINE__));
  if (!block) {
    RwError e{rwID_COREPLUGIN, _rwerror(E_RW_NOMEM, bytes)};
    RwErrorSet(&e);
    return FALSE;
  }
  std::memset(block, 0, bytes);
  ext->sysMemSize = sysMem;
  // Unlike the sizes of plain rasters, both sizes here include the transfer headers. A 256-entry
  // 32-bit palette counts 1024 + 80 = 1104 bytes.
  ext->sysMemPalSize = palSize;
  // Rounds the end of the records up to 128 bytes: with two records and a block at 0x1000, they
  // end at 0x1090 and the data starts at 0x1100.
  RwUInt8* data = reinterpret_cast<RwUInt8*>((reinterpret_cast<uintptr_t>(block) + 143 + 64 * records) & ~uintptr_t(127));

  RwUInt8* cursor = data;
  RwUInt8* record = block + 16;
  RwUInt8* last = nullptr;
  for (RwInt32 l = 0; l < levels; ++l) {
    RwUInt32 w, h;
    levelSize(l, &w, &h);
    const RwUInt32 q = (RwUInt32(r->depth) * w * h / 8 + 15) / 16;
    u32 pos = layout.offset[l];
    // Indexed texels travel as a wider format at half the width and height, so positions halve
    // too. A 128 by 64 8-bit level is 8192 bytes, the same as 64 by 32 at 32 bits.
    if (wide) pos = ((pos & 0xFFFFu & ~1u) / 2) | (((pos >> 16) & ~1u) / 2) << 16;
    RwUInt8* header = cursor;
    putTransferHeader(cursor, pos, wide ? w / 2 : w, wide ? h / 2 : h, q);
    if (layout.offset[l] == 0) {
      const u64 tbw = wide ? (layout.tbw[l] & 0x3E) / 2 : layout.tbw[l];
      const u64 bpsm = (ext->flags & 2) ? SCE_GS_PSMCT32 : (ext->flags & 4) ? SCE_GS_PSMCT16 : psm;
      putRecord(record, bitblt(layout.tbp[l], tbw, bpsm), 3, 5 + q, ee_addr(header));
      last = record;
      record += 64;
    } else if (last) {
      // The level lies directly behind the previous one in memory, so lengthening that REF sends
      // its header and texels as well.
      growRecord(last, 5 + q);
    }
    cursor += q * 16;
  }
  RwUInt8* palArea = nullptr;
  if (palette) {
    palArea = palInside ? cursor : data + ((sysMem + 127) & ~127u);
    RwUInt8* p = palArea;
    const RwUInt32 P = (palData + 15) / 16;
    putTransferHeader(p, palInside ? palPos : 0, palW, palRows, P);
    u64 blt = bitblt(ext->palOffset, 1, cpsm);
    // A palette inside the last texel buffer must use that buffer's address, width and format;
    // palPos then selects its place there.
    if (palInside && last) std::memcpy(&blt, last + 32, 8);
    // A volatile palette keeps a separate record, the last one, so that an upload can copy the
    // current entries into the stream and a palette-only upload can find it.
    if (volatilePal) {
      putRecord(record, blt, 1, 5 + P, ee_addr(palArea));
      record += 64;
    } else if (palInside && last) {
      // The palette joins the last texel record, so the record reserved for it is dropped before
      // the count is stored.
      --records;
      growRecord(last, 5 + P);
    } else {
      putRecord(record, blt, 3, 5 + P, ee_addr(palArea));
      record += 64;
    }
  }
  const u32 n = records, dataAddr = ee_addr(data);
  std::memcpy(block, &n, 4);
  std::memcpy(block + 4, &dataAddr, 4);
  std::memcpy(block + 8, &n, 4);
  // DMA reads main memory, so the packet must leave the data cache before an upload can use it.
  SyncDCache(block, palArea ? palArea + palSize : data + sysMem);
  r->originalPixels = block;
  r->originalStride = r->stride;
  // Callers see the first level's texels, past its header. Code that needs the whole data area
  // steps back 80 bytes, while originalPixels keeps the packet for uploads.
  r->cpPixels = data + 80;
  r->palette = palArea ? palArea + 80 : nullptr;
  return TRUE;
}

}  // namespace

RwBool skyTextureRasterCreate(RwRaster* r, RwInt32) {
  SkyRasterExt* ext = RASTEREXTFROMRASTER(r);
  // Keeps the pixel format and palette bits only, so the mipmap flag does not affect the table
  // lookup.
  const RwUInt32 format = (RwUInt32(r->cFormat) << 8) & 0x6F00;
  const TexFormat* tf = nullptr;
  for (const TexFormat& f : texFormats)
    if (f.format == format) tf = &f;
  if (!tf) {
    rwErrorRecord(0x8000000D);
    return FALSE;
  }
  const RwInt32 d = r->depth < 1 ? 1 : r->depth > 32 ? 32 : r->depth;
  const RwUInt32 pageW = RwUInt32(rasterPageWidths[d - 1]);
  const RwUInt32 tbw = (RwUInt32(r->width) > pageW ? RwUInt32(r->width) : pageW) / 64;
  const RwUInt32 tw = log2up(r->width), th = log2up(r->height);
  const RwUInt32 cld = tf->palBytes ? 1 : 0;
  // The texture and palette addresses stay 0 here, since creation assigns no place in GS memory.
  const u64 tex0 = gs_tex0(0, tbw, tf->psm, tw, th, tf->tcc, GS_TFX_MODULATE, 0, tf->cpsm, 0, 0, cld);
  ext->lsb = RwUInt32(tex0);
  ext->msb = RwUInt32(tex0 >> 32);
  ext->mipmapKL = skyDefaultMipmapKL;
  ext->cacheUploadChains = 1;
  const RwUInt32 palEntries = (format & 0x4000) ? 16 : (format & 0x2000) ? 256 : 0;
  r->stride = r->depth * r->width / 8;

  SkyMipLayout layout;
  if (r->cFormat & (rwRASTERFORMATMIPMAP >> 8))
    skyMipLayout(r->width, r->height, r->depth, tf->psm, palEntries != 0, &layout);
  else
    skySingleLevelLayout(r->width, r->height, r->depth, palEntries != 0, &layout);
  // Stored as the highest level times four: three levels give 8, and readers divide by 4 and add
  // 1.
  ext->maxMipLevel = RwUInt8((layout.levels - 1) << 2);
  ext->miptbp1Lsb = layout.miptbp1[0], ext->miptbp1Msb = layout.miptbp1[1];
  ext->miptbp2Lsb = layout.miptbp2[0], ext->miptbp2Msb = layout.miptbp2[1];
  ext->palOffset = palEntries ? layout.palOffset : 0;
  ext->nTexCacheSize = layout.gsSize;
  ext->sysMemSize = (layout.sysMemSize + 15) & ~15u;
  ext->sysMemPalSize = palEntries * tf->palBytes;

  // Dividing bits by 128 gives quadwords. A 512 by 512 raster makes 16384 at 8 bits and gets a
  // packet, but 32768 at 16 bits and stays plain.
  if (!skyNoNewStyleRasters && !(r->cFlags & rwRASTERDONTALLOCATE) &&
      (s64(r->width) * r->height * r->depth) / 128 < 0x7FFF)
    return buildPacketRaster(r, tf->psm, tf->cpsm, palEntries ? tf->palBytes : 0, layout);

  // Plain rows: the uploads reference them in place. 8-bit texels are kept in the layout of a
  // 32-bit transfer so that they go to the GS at a quarter of the transfer count.
  r->cFlags &= RwUInt8(~0x40);
  if (r->cFlags & rwRASTERDONTALLOCATE) {
    r->cpPixels = nullptr;
    r->palette = nullptr;
    r->stride = 0;
  } else {
    const RwUInt32 bytes = ext->sysMemSize + ext->sysMemPalSize;
    r->cpPixels = static_cast<RwUInt8*>(custom_malloc(bytes, 0x30411, __FILE__, __LINE__));
    if (!r->cpPixels) {
      RwError e{rwID_COREPLUGIN, _rwerror(E_RW_NOMEM, bytes)};
      RwErrorSet(&e);
      return FALSE;
    }
    if (palEntries) r->palette = r->cpPixels + ext->sysMemSize;
    // Makes the upload send suitable 8-bit levels as 32-bit transfers, so the rows must be stored
    // in that layout.
    if (tf->psm == SCE_GS_PSMT8) ext->flags |= 2;
  }
  r->originalPixels = r->cpPixels;
  r->originalStride = r->stride;
  // The result can be ignored: an upload builds any chain still absent and fails if it cannot.
  skyPrepareUploadRaster(r);
  return TRUE;
}
