// Texture rasters: the TEX0 image of the format, the layout of levels and palette in GS memory and
// the system-memory rows the uploads read.
#include "core/memory.h"
#include "engine/core/rwerror.h"
#include "engine/ps2/skydevice.h"
#include "engine/ps2/skymipplace.h"
#include "engine/ps2/skyraster.h"
#include "engine/ps2/skytexcache.h"

namespace {

RwUInt32 log2up(RwInt32 v) {
  RwUInt32 n = 0;
  while ((s64(1) << n) < v) ++n;
  return n;
}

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

}  // namespace

RwBool skyTextureRasterCreate(RwRaster* r, RwInt32) {
  SkyRasterExt* ext = RASTEREXTFROMRASTER(r);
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
  ext->lsb = (tbw & 0x3F) << 14 | tf->psm << 20 | (tw & 15) << 26 | (th & 3) << 30;
  ext->msb = (th >> 2) | tf->tcc << 2 | tf->cpsm << 19 | cld << 29;
  ext->mipmapKL = skyDefaultMipmapKL;
  ext->cacheUploadChains = 1;
  const RwUInt32 palEntries = (format & 0x4000) ? 16 : (format & 0x2000) ? 256 : 0;
  r->stride = r->depth * r->width / 8;

  SkyMipLayout layout;
  if (r->cFormat & (rwRASTERFORMATMIPMAP >> 8))
    skyMipLayout(r->width, r->height, r->depth, tf->psm, palEntries != 0, &layout);
  else
    skySingleLevelLayout(r->width, r->height, r->depth, palEntries != 0, &layout);
  ext->maxMipLevel = RwUInt8((layout.levels - 1) << 2);
  ext->miptbp1Lsb = layout.miptbp1[0], ext->miptbp1Msb = layout.miptbp1[1];
  ext->miptbp2Lsb = layout.miptbp2[0], ext->miptbp2Msb = layout.miptbp2[1];
  ext->palOffset = palEntries ? layout.palOffset : 0;
  ext->nTexCacheSize = layout.gsSize;
  ext->sysMemSize = (layout.sysMemSize + 15) & ~15u;
  ext->sysMemPalSize = palEntries * tf->palBytes;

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
    if (tf->psm == SCE_GS_PSMT8) ext->flags |= 2;
  }
  r->originalPixels = r->cpPixels;
  r->originalStride = r->stride;
  skyPrepareUploadRaster(r);
  return TRUE;
}
