// Native texture stream. A native texture is a platform chunk ("PS2" and the filter/addressing word),
// the name and mask name, and the raster: a 64-byte header with the raster's GS register images and
// sizes, then its pixel memory exactly as the device keeps it.
//
// The stream comes from disc files, so nothing in it is trusted: every chunk must lie inside the
// chunk that holds it, the raster must be a texture format this device makes, and the header's sizes
// must be the ones creation computes for its width, height, depth, format and level count, which is
// what bounds every read into the raster's memory.
#include "engine/ps2/skytexstream.h"

#include <cstring>

#include "engine/core/rwerror.h"
#include "engine/core/rwraster.h"
#include "engine/core/rwstream.h"
#include "engine/core/rwtexture.h"
#include "engine/ps2/skydevice.h"
#include "engine/ps2/skyraster.h"
#include "platform/kernel/kernel.h"

namespace {

constexpr RwUInt32 kHeaderBytes = 64;
constexpr RwUInt32 kPlatformBytes = 8;
constexpr RwUInt32 kTransferHeader = 80;
constexpr RwUInt8 kLockBits = rwRASTERPIXELLOCKEDREAD | rwRASTERPIXELLOCKEDWRITE | rwRASTERPALETTELOCKEDREAD |
                              rwRASTERPALETTELOCKEDWRITE;
constexpr RwUInt8 kPlatformTag[4] = {'P', 'S', '2', 0};

// What is left of the chunk being read. Memory streams know their end, so a chunk that claims more
// than its parent holds is refused before anything is made for it; other streams end a read short
// instead, which fails it just the same.
struct ChunkBudget {
  RwStream* s;
  RwUInt32 floor = 0;  // bytes of the stream that lie after the chunk
  bool bounded = false;

  ChunkBudget(RwStream* stream, RwInt32 length) : s(stream) {
    RwUInt32 left = _rwStreamBytesLeft(stream);
    if (length <= 0 || left == 0xFFFFFFFFu) return;
    bounded = true;
    floor = left >= RwUInt32(length) ? left - RwUInt32(length) : left;
  }
  // Whether n more bytes lie inside the chunk (and nothing was read past its end already).
  bool fits(RwUInt32 n) const {
    if (!bounded) return true;
    RwUInt32 left = _rwStreamBytesLeft(s);
    return left >= floor && left - floor >= n;
  }
};

// Finds the next struct chunk and checks that it lies inside the budget.
bool findStruct(RwStream* s, const ChunkBudget& budget, RwUInt32* length) {
  if (!RwStreamFindChunk(s, rwID_STRUCT, length, nullptr)) return false;
  return budget.fits(*length);
}

RwUInt32 versionOf(RwRaster* r) {
  const SkyRasterExt* ext = RASTEREXTFROMRASTER(r);
  if (ext->flags & 1) return rwNATIVETEXPACKET;
  if (ext->flags == 2 && r->depth == 8) return rwNATIVETEXPLAIN8AS32;
  return rwNATIVETEXPLAIN;
}

RwUInt32 psmOf(const SkyRasterExt* ext) { return GsTex0::PSM.of(ext->lsb); }

// The 80-byte transfer headers of a packet raster: one before each level's texels in the data area
// and one before the palette. They are rebuilt from the layout by creation; a stream must carry the
// same, since the DMA sends them to the GS as they are.
struct PacketHeaders {
  RwUInt8* at[8];
  RwUInt8 saved[8][kTransferHeader];
  RwInt32 count = 0;
};

bool collectPacketHeaders(RwRaster* r, PacketHeaders* h) {
  const SkyRasterExt* ext = RASTEREXTFROMRASTER(r);
  RwUInt8* data = r->cpPixels - kTransferHeader;
  RwInt32 minW, minH;
  skyTransferMinSize(psmOf(ext), ext->flags, &minW, &minH);
  const RwInt32 levels = ext->maxMipLevel / 4 + 1;
  if (levels > 7) return false;
  RwUInt32 offset = 0;
  RwInt32 w = r->width, h2 = r->height;
  for (RwInt32 l = 0; l < levels; ++l) {
    const s64 tw = w > minW ? w : minW, th = h2 > minH ? h2 : minH;
    const s64 q = (s64(r->depth) * tw * th / 8 + 15) / 16;
    if (offset + kTransferHeader + q * 16 > ext->sysMemSize) return false;
    h->at[h->count++] = data + offset;
    offset += RwUInt32(kTransferHeader + q * 16);
    w >>= 1;
    h2 >>= 1;
  }
  if (offset != ext->sysMemSize) return false;
  if (ext->sysMemPalSize) {
    if (!r->palette) return false;
    h->at[h->count++] = r->palette - kTransferHeader;
  }
  for (RwInt32 i = 0; i < h->count; ++i) std::memcpy(h->saved[i], h->at[i], kTransferHeader);
  return true;
}

bool packetHeadersUnchanged(const PacketHeaders& h) {
  for (RwInt32 i = 0; i < h.count; ++i)
    if (std::memcmp(h.saved[i], h.at[i], kTransferHeader) != 0) return false;
  return true;
}

RwUInt32 le32(const RwUInt8* p) { return RwUInt32(p[0]) | RwUInt32(p[1]) << 8 | RwUInt32(p[2]) << 16 | RwUInt32(p[3]) << 24; }

void put32(RwUInt8* p, RwUInt32 v) {
  for (int i = 0; i < 4; ++i) p[i] = RwUInt8(v >> (8 * i));
}

RwRaster* readRaster(RwStream* stream, const ChunkBudget& outer) {
  RwUInt32 length;
  if (!findStruct(stream, outer, &length) || length != kHeaderBytes) return nullptr;
  RwUInt8 header[kHeaderBytes] = {};
  if (RwStreamRead(stream, header, kHeaderBytes) != kHeaderBytes) return nullptr;
  RwUInt32 w[16];
  for (int i = 0; i < 16; ++i) w[i] = le32(header + 4 * i);
  const RwInt32 width = RwInt32(w[0]), height = RwInt32(w[1]), depth = RwInt32(w[2]);
  const RwUInt32 formatType = w[3] & 0xFFFF, version = w[3] >> 16;
  const RwUInt32 type = formatType & 0xFF;
  const RwUInt32 mxl = w[7];
  const RwUInt32 S = w[12], P = w[13];
  // A texture of this device: no flag bits in its type byte (a stored raster always has pixels), a
  // size the GS can address, a level count the layout knows, and pixel data inside its chunk.
  if (version > rwNATIVETEXPACKET) return nullptr;
  if (type != rwRASTERTYPETEXTURE && type != rwRASTERTYPECAMERATEXTURE) return nullptr;
  if (width < 1 || width > 1024 || height < 1 || height > 1024) return nullptr;
  if (mxl > (6u << 2) || (mxl & 3)) return nullptr;
  if (S > 0x7FFFFFFFu || P > 0x7FFFFFFFu || !outer.fits(S + P)) return nullptr;

  const RwInt32 savedMax = skyMaxMipLevels;
  if (version != rwNATIVETEXPACKET) skyNoNewStyleRasters = 1;
  skyMaxMipLevels = RwInt32(mxl >> 2) + 1;
  RwRaster* r = RwRasterCreate(width, height, depth, RwInt32(formatType));
  skyMaxMipLevels = savedMax;
  skyNoNewStyleRasters = 0;
  if (!r) return nullptr;
  auto refuse = [&]() -> RwRaster* {
    RwRasterDestroy(r);
    return nullptr;
  };
  SkyRasterExt* ext = RASTEREXTFROMRASTER(r);
  // The sizes creation computed bound the reads below; a header that disagrees describes another
  // raster than the one it would be read into.
  if (!r->cpPixels || ext->sysMemSize != S || ext->sysMemPalSize != P || ext->nTexCacheSize != w[14] ||
      ext->maxMipLevel != (mxl & 0xFF))
    return refuse();
  if (w[6] != 0 && w[6] >= w[14] / 64) return refuse();  // the palette lies inside the raster's GS area

  ext->lsb = w[4];
  ext->msb = w[5];
  ext->palOffset = w[6];
  ext->maxMipLevel = RwUInt8(mxl);
  ext->miptbp1Lsb = w[8];
  ext->miptbp1Msb = w[9];
  ext->miptbp2Lsb = w[10];
  ext->miptbp2Msb = w[11];
  ext->mipmapKL = RwUInt16(w[15]);

  const bool packet = (ext->flags & 1) != 0;
  if (version == rwNATIVETEXPLAIN8AS32) {
    if (packet) return refuse();
    ext->flags |= 2;
  } else if (version == rwNATIVETEXPLAIN) {
    if (packet) return refuse();
    ext->flags &= RwUInt8(~2);
  } else if (!packet) {
    return refuse();
  }
  if (version != rwNATIVETEXPACKET && P) r->palette = r->cpPixels + S;

  if (!findStruct(stream, outer, &length) || length != S + P) return refuse();
  if (version == rwNATIVETEXPACKET) {
    PacketHeaders headers;
    if (!collectPacketHeaders(r, &headers)) return refuse();
    RwUInt8* data = r->cpPixels - kTransferHeader;
    if (RwStreamRead(stream, data, S) != S) return refuse();
    if (P && RwStreamRead(stream, r->palette - kTransferHeader, P) != P) return refuse();
    if (!packetHeadersUnchanged(headers)) return refuse();
    SyncDCache(data, (P ? r->palette - kTransferHeader + P : data + S) - 1);
  } else {
    if (RwStreamRead(stream, r->cpPixels, S + P) != S + P) return refuse();
    if (S + P) SyncDCache(r->cpPixels, r->cpPixels + S + P - 1);
  }
  return r;
}

}  // namespace

RwBool SkyNativeTextureGetSize(void* sizeOut, void* textureIn, RwInt32) {
  auto* t = static_cast<RwTexture*>(textureIn);
  RwUInt32 S = 0, P = 0;
  if (t->raster) {
    const SkyRasterExt* ext = RASTEREXTFROMRASTER(t->raster);
    S = ext->sysMemSize;
    P = ext->sysMemPalSize;
  }
  *static_cast<RwInt32*>(sizeOut) = RwInt32(20 + (_rwStringStreamGetSize(t->name) + 12) +
                                            (_rwStringStreamGetSize(t->mask) + 12) + (100 + S + P));
  return TRUE;
}

RwBool SkyNativeTextureWrite(void* streamIn, void* textureIn, RwInt32) {
  auto* s = static_cast<RwStream*>(streamIn);
  auto* t = static_cast<RwTexture*>(textureIn);
  if (!t->raster) return FALSE;
  const SkyRasterExt* ext = RASTEREXTFROMRASTER(t->raster);
  RwUInt8 platform[kPlatformBytes] = {'P', 'S', '2', 0};
  put32(platform + 4, t->filterAddressing & 0xFFFF);
  if (!RwStreamWriteChunkHeader(s, rwID_STRUCT, kPlatformBytes) || !RwStreamWrite(s, platform, kPlatformBytes))
    return FALSE;
  if (!_rwStringStreamWrite(t->name, s) || !_rwStringStreamWrite(t->mask, s)) return FALSE;
  const RwUInt32 D = ext->sysMemSize + ext->sysMemPalSize;
  if (!RwStreamWriteChunkHeader(s, rwID_STRUCT, RwInt32(88 + D))) return FALSE;
  return writeTEXToStream(s, t->raster, 0) ? TRUE : FALSE;
}

RwRaster* writeTEXToStream(RwStream* s, RwRaster* r, RwInt32) {
  if (r->privateFlags & kLockBits) return nullptr;
  const SkyRasterExt* ext = RASTEREXTFROMRASTER(r);
  const RwUInt32 version = versionOf(r);
  const RwUInt32 S = ext->sysMemSize, P = ext->sysMemPalSize;
  const RwUInt32 words[16] = {RwUInt32(r->width),
                              RwUInt32(r->height),
                              RwUInt32(r->depth),
                              RwUInt32(RwRasterGetFormat(r) & 0xFFFF) | version << 16,
                              ext->lsb,
                              ext->msb,
                              ext->palOffset,
                              ext->maxMipLevel,
                              ext->miptbp1Lsb,
                              ext->miptbp1Msb,
                              ext->miptbp2Lsb,
                              ext->miptbp2Msb,
                              S,
                              P,
                              ext->nTexCacheSize,
                              ext->mipmapKL};
  RwUInt8 header[kHeaderBytes];
  for (int i = 0; i < 16; ++i) put32(header + 4 * i, words[i]);
  if (!RwStreamWriteChunkHeader(s, rwID_STRUCT, kHeaderBytes) || !RwStreamWrite(s, header, kHeaderBytes))
    return nullptr;
  if (!RwStreamWriteChunkHeader(s, rwID_STRUCT, RwInt32(S + P))) return nullptr;
  if (version == rwNATIVETEXPACKET) {
    if (S && !RwStreamWrite(s, r->cpPixels - kTransferHeader, S)) return nullptr;
    if (P && !RwStreamWrite(s, r->palette - kTransferHeader, P)) return nullptr;
  } else if (S + P && !RwStreamWrite(s, r->cpPixels, S + P)) {
    return nullptr;
  }
  return r;
}

RwRaster* readTEXFromStream(RwStream* s, RwInt32 length) { return readRaster(s, ChunkBudget(s, length)); }

RwBool SkyNativeTextureRead(void* streamIn, void* textureOut, RwInt32 chunkLength) {
  auto* s = static_cast<RwStream*>(streamIn);
  auto** out = static_cast<RwTexture**>(textureOut);
  *out = nullptr;
  const ChunkBudget budget(s, chunkLength);
  RwUInt32 length;
  if (!findStruct(s, budget, &length) || length != kPlatformBytes) return FALSE;
  RwUInt8 platform[kPlatformBytes] = {};
  if (RwStreamRead(s, platform, kPlatformBytes) != kPlatformBytes) return FALSE;
  if (std::memcmp(platform, kPlatformTag, 4) != 0) return FALSE;
  const RwUInt32 word = le32(platform + 4);

  RwChar name[128], mask[128];
  if (!_rwStringStreamFindAndRead(name, s, sizeof(name)) || !_rwStringStreamFindAndRead(mask, s, sizeof(mask)) ||
      !budget.fits(0))
    return FALSE;

  if (!findStruct(s, budget, &length)) return FALSE;
  RwRaster* r = readTEXFromStream(s, RwInt32(length));
  if (!r) return FALSE;
  if (!budget.fits(0)) {
    RwRasterDestroy(r);
    return FALSE;
  }
  RwTexture* t = RwTextureCreate(r);
  if (!t) {
    RwRasterDestroy(r);
    return FALSE;
  }
  RwTextureSetName(t, name);
  RwTextureSetMaskName(t, mask);
  RwUInt32 u = (word >> 8) & 0xF, v = (word >> 12) & 0xF;
  if (v == 0) v = u;
  t->filterAddressing = (t->filterAddressing & ~0xFFFFu) | (word & 0xFF) | u << 8 | v << 12;
  *out = t;
  return TRUE;
}
