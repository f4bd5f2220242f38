// Uploads of texture rasters into GS memory: host-to-local transfers queued in the DMA stream.
//
// A plain raster is sent straight from its rows: a transfer header in the stream calls a chain that
// references the pixels in place, so nothing is copied. A packet raster already holds its transfer
// records; they are copied (four quadwords each) into the manager's asynchronous upload list, whose
// chain reads the texels from the raster's packet.
#include <cstring>

#include "core/memory.h"
#include "engine/ps2/badma.h"
#include "engine/ps2/skydevice.h"
#include "engine/ps2/skytexcache.h"
#include "platform/dma/dma.h"
#include "platform/kernel/kernel.h"

namespace {

constexpr RwUInt32 kPieceQW = 32750;  // a DMA ref moves at most this many quadwords per piece
constexpr u64 kGifImage = u64(2) << 58;
constexpr u32 kVifDirect = 0x50000000u;

u64 giftagAD(u32 nloop, bool eop) { return u64(nloop) | u64(eop ? 1 : 0) << 15 | u64(1) << 60; }

void put(RwUInt8*& p, u64 lo, u64 hi) {
  std::memcpy(p, &lo, 8);
  std::memcpy(p + 8, &hi, 8);
  p += 16;
}

RwUInt8* align64(void* p) {
  return reinterpret_cast<RwUInt8*>((reinterpret_cast<uintptr_t>(p) + 63) & ~uintptr_t(63));
}

// The three quadwords that end every chain: back to the caller with a TEXFLUSH.
void putChainEnd(RwUInt8*& p) {
  put(p, dma_tag(DMA_TAG_RET, 2, 0), u64(kVifDirect | 2) << 32);
  put(p, giftagAD(1, true), 0xE);
  put(p, 0, GS_TEXFLUSH);
}

u64 bitbltbuf(RwUInt32 block, RwUInt32 bufferWidth, RwUInt32 psm) {
  return gs_bitbltbuf(0, 10, psm, block, bufferWidth, psm);
}

u64 levelMiptbp(const SkyRasterExt* ext, RwInt32 level) {
  return level <= 3 ? (u64(ext->miptbp1Msb) << 32 | ext->miptbp1Lsb) : (u64(ext->miptbp2Msb) << 32 | ext->miptbp2Lsb);
}

RwUInt32 levelBlockOffset(const SkyRasterExt* ext, RwInt32 level) {
  if (level == 0) return 0;
  return GsMiptbp::tbp(u32((level - 1) % 3)).of(levelMiptbp(ext, level));
}

RwUInt32 levelBufferWidth(const SkyRasterExt* ext, RwInt32 level) {
  if (level == 0) return GsTex0::TBW.of(ext->lsb);
  return GsMiptbp::tbw(u32((level - 1) % 3)).of(levelMiptbp(ext, level));
}

// Where each level's rows start in a plain raster: every level begins on a 16-byte boundary.
const RwUInt8* levelPixels(const RwRaster* r, RwInt32 level) {
  const RwUInt8* p = r->cpPixels;
  for (RwInt32 i = 0; i < level; ++i) {
    const RwUInt32 bytes = RwUInt32(r->stride >> i) * RwUInt32(r->height >> i);
    p = reinterpret_cast<const RwUInt8*>((reinterpret_cast<uintptr_t>(p + bytes) + 15) & ~uintptr_t(15));
  }
  return p;
}

bool aligned16(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 15) == 0; }

RwUInt32 levelBytes(const RwRaster* r, RwInt32 level) {
  return RwUInt32(r->width >> level) * RwUInt32(r->height >> level) * RwUInt32(r->depth) / 8;
}

RwUInt32 paletteBytes(const RwRaster* r, const SkyRasterExt* ext, RwInt32* w, RwInt32* h) {
  *w = r->depth <= 4 ? 8 : 16;
  *h = r->depth <= 4 ? 2 : 16;
  const RwUInt32 cpsm = (ext->msb >> 19) & 0xF;
  return RwUInt32(*w * *h) * (cpsm == SCE_GS_PSMCT32 ? 4 : 2);
}

bool hasPalette(const RwRaster* r, const SkyRasterExt* ext) { return ext->sysMemPalSize != 0 && r->depth <= 8; }

// A kept chain for `bytes` of pixels: built once into an allocator block the raster keeps.
void* keptChain(void*& slot, const void* pixels, RwUInt32 bytes) {
  if (slot) return slot;
  void* buf = custom_malloc(skyContiguousChainSize(bytes), 0x30411, __FILE__, __LINE__);
  if (!buf) return nullptr;
  slot = skyFillInPktForUpLoadAlignedContiguousRectangle(buf, pixels, bytes, TRUE);
  return slot;
}

// A chain that lives in this frame's DMA buffer (for rasters that keep none).
void* frameChain(const void* pixels, RwUInt32 bytes) {
  RwUInt32 at = _rwDMADMAPktAllocHigh(skyContiguousChainSize(bytes), FALSE);
  if (!at) return nullptr;
  return skyFillInPktForUpLoadAlignedContiguousRectangle(ee_ptr<void>(at), pixels, bytes, FALSE);
}

// The transfer variant a level is sent with: 8-bit and 4-bit texels kept in the layout of a wider
// format go as that format at half the size.
struct Variant {
  RwInt32 w, h;
  RwUInt32 bw, psm;
  RwInt32 bits;
};
// Only levels the raster locks convert (whole groups of four rows by 16 or 32 texels, at most 1024
// wide) hold that layout; a smaller level keeps plain rows and goes in its own format, or its texels
// would land scrambled.
Variant levelVariant(const SkyRasterExt* ext, RwInt32 w, RwInt32 h, RwUInt32 bw, RwUInt32 psm, RwInt32 depth) {
  const bool groups = h % 4 == 0 && w <= 1024;
  if ((ext->flags & 2) && psm == SCE_GS_PSMT8 && groups && w % 16 == 0) return {w / 2, h / 2, bw / 2, SCE_GS_PSMCT32, 32};
  if ((ext->flags & 4) && psm == SCE_GS_PSMT4 && groups && w % 32 == 0) return {w / 2, h / 2, bw / 2, SCE_GS_PSMCT16, 16};
  return {w, h, bw, psm, depth};
}

// Copies one stored transfer record of a packet raster, its destination moved by dbp (the raster's
// block address in the BITBLTBUF word's DBP field).
RwUInt8* putRebasedRecord(RwUInt8* p, const RwUInt8* rec, u64 dbp) {
  std::memcpy(p, rec, 64);
  u64 blt;
  std::memcpy(&blt, p + 32, 8);
  blt += dbp;
  std::memcpy(p + 32, &blt, 8);
  return p + 64;
}

// Copies the palette's stored transfer header that the last level's record points at, then the
// palette itself padded to whole quadwords.
RwUInt8* putPaletteRecord(RwUInt8* p, const RwUInt8* lastRec, const RwRaster* r, const SkyRasterExt* ext) {
  u32 header;
  std::memcpy(&header, lastRec + 52, 4);
  std::memcpy(p, ee_ptr<void>(header), 80);
  p += 80;
  const RwUInt32 bytes = ext->sysMemPalSize - 80;
  const RwUInt32 qw = (bytes + 15) / 16;
  std::memcpy(p, r->palette, bytes);
  if (qw * 16 > bytes) std::memset(p + bytes, 0, qw * 16 - bytes);
  return p + qw * 16;
}

RwBool uploadPacketRaster(RwRaster* r, SkyRasterExt* ext, RwUInt32 address, RwBool speculative) {
  skyTexCacheLastWasSpec = speculative ? 1 : 0;
  const RwUInt8* packet = r->originalPixels;
  RwUInt32 n;
  std::memcpy(&n, packet, 4);
  const bool volatilePal = (r->cFlags & 0x40) != 0;
  RwUInt32 count = 4 * n + 4;
  if (volatilePal) count += ext->sysMemPalSize / 16;
  if (!_rwDMAAddImageUpload(speculative, count)) return FALSE;
  RwUInt8* const first = ee_ptr<RwUInt8>(_rwDMAAsyncPktPtr);
  RwUInt8* p = first;
  const u64 dbp = u64(address >> 6) << 32;
  const RwUInt8* rec = packet + 16;
  for (RwUInt32 i = 0; i < n; ++i, rec += 64) p = putRebasedRecord(p, rec, dbp);
  if (volatilePal && n) p = putPaletteRecord(p, rec - 64, r, ext);
  put(p, dma_tag(DMA_TAG_CNT, 2, 0), u64(kVifDirect | 2) << 32);
  put(p, giftagAD(1, true), 0xE);
  put(p, 0, GS_NOP);
  _rwDMAAsyncPktPtr += RwUInt32(p - first);
  skyTexCacheCountDMARef(ext);
  return TRUE;
}

// Every kept chain of a plain raster that can have one, built now. FALSE when an allocation failed.
bool prepareKeptChains(RwRaster* r, SkyRasterExt* ext) {
  if (!ext->cacheUploadChains || !r->cpPixels) return true;
  bool ok = true;
  const bool contiguous = r->stride == r->width * r->depth / 8;
  const RwInt32 levels = ext->maxMipLevel / 4 + 1;
  for (RwInt32 i = 0; i < levels && i < 7; ++i) {
    const RwUInt8* px = levelPixels(r, i);
    if (!contiguous || !aligned16(px)) continue;
    if (!keptChain(ext->levelUploadChains[i], px, levelBytes(r, i))) ok = false;
  }
  if (hasPalette(r, ext) && r->palette) {
    RwInt32 pw, ph;
    if (!keptChain(ext->palUploadChain, r->palette, paletteBytes(r, ext, &pw, &ph))) ok = false;
  }
  return ok;
}

RwBool uploadPlainRaster(RwRaster* r, SkyRasterExt* ext, RwUInt32 address) {
  skyTexCacheLastWasSpec = 0;
  // A kept chain that cannot be built means no upload at all: nothing half sent.
  if (!prepareKeptChains(r, ext)) return FALSE;
  const RwUInt32 psm = GsTex0::PSM.of(ext->lsb);
  const bool contiguous = r->stride == r->width * r->depth / 8;
  const RwInt32 levels = ext->maxMipLevel / 4 + 1;
  const RwUInt32 base = address >> 6;
  for (RwInt32 i = 0; i < levels && i < 7; ++i) {
    const RwInt32 W = r->width >> i, H = r->height >> i, S = r->stride >> i;
    const RwUInt32 block = base + levelBlockOffset(ext, i);
    const Variant v = levelVariant(ext, W, H, levelBufferWidth(ext, i), psm, r->depth);
    const RwUInt8* px = levelPixels(r, i);
    if (contiguous && aligned16(px)) {
      if (!_rwDMAOpenGIFPkt(10)) return FALSE;
      void* chain = ext->cacheUploadChains ? ext->levelUploadChains[i] : frameChain(px, levelBytes(r, i));
      if (!chain) return FALSE;
      _SkyDdispatchUpLoadAlignedContiguousRectangle(v.w, v.h, block, v.bw, v.psm, chain, ext->cacheUploadChains);
    } else if (!_SkyUpLoadAlignedRectangle(v.w, v.h, px, block, v.bw, v.bits, v.psm, S)) {
      return FALSE;
    }
  }
  if (hasPalette(r, ext) && r->palette) {
    RwInt32 pw, ph;
    const RwUInt32 bytes = paletteBytes(r, ext, &pw, &ph);
    const RwUInt32 cpsm = (ext->msb >> 19) & 0xF;
    if (!_rwDMAOpenGIFPkt(10)) return FALSE;
    void* chain = ext->cacheUploadChains ? ext->palUploadChain : frameChain(r->palette, bytes);
    if (!chain) return FALSE;
    _SkyDdispatchUpLoadAlignedContiguousRectangle(pw, ph, base + ext->palOffset, 1, cpsm, chain,
                                                  ext->cacheUploadChains);
  }
  skyTexCacheCountDMARef(ext);
  return TRUE;
}

}  // namespace

void* skyFillInPktForUpLoadAlignedContiguousRectangle(void* buffer, const void* pixels, RwUInt32 bytes, RwBool) {
  RwUInt8* start = align64(buffer);
  RwUInt8* p = start;
  RwUInt32 remaining = (bytes + 15) / 16;
  RwUInt32 addr = ee_addr(pixels);
  do {
    const RwUInt32 qw = remaining > kPieceQW ? kPieceQW : remaining;
    put(p, dma_tag(DMA_TAG_CNT, 1, 0), u64(kVifDirect | 1) << 32);
    put(p, u64(qw) | kGifImage, 0);
    put(p, dma_tag(DMA_TAG_REF, qw, addr), u64(kVifDirect | qw) << 32);
    addr += qw * 16;
    remaining -= qw;
  } while (remaining > 0);
  putChainEnd(p);
  SyncDCache(start, p);
  return buffer;
}

void _SkyDdispatchUpLoadAlignedContiguousRectangle(RwInt32 width, RwInt32 height, RwUInt32 block,
                                                   RwUInt32 bufferWidth, RwUInt32 psm, void* chain, RwBool) {
  rwDMAPktPut64(dma_tag(DMA_TAG_CALL, 6, ee_addr(align64(chain))), 0);
  rwDMAPktPutQW(&skyTexCacheUploadState[6]);
  rwDMAPktPutQW(&skyTexCacheUploadState[0]);
  rwDMAPktPut64(bitbltbuf(block, bufferWidth, psm), GS_BITBLTBUF);
  rwDMAPktPutQW(&skyTexCacheUploadState[2]);
  rwDMAPktPut64(gs_trxreg(u32(width), u32(height)), GS_TRXREG);
  rwDMAPktPutQW(&skyTexCacheUploadState[4]);
}

RwBool _SkyUpLoadAlignedRectangle(RwInt32 width, RwInt32 height, const RwUInt8* pixels, RwUInt32 block,
                                  RwUInt32 bufferWidth, RwInt32 bits, RwUInt32 psm, RwInt32 stride) {
  if (width <= 0 || height <= 0 || bits <= 0) return TRUE;
  if (!_rwDMAOpenGIFPkt(10)) return FALSE;
  const RwUInt32 rowBytes = (RwUInt32(width) * RwUInt32(bits) + 7) / 8;
  const RwUInt32 q = (rowBytes + 15) / 16;
  // DMA reads whole quadwords from 16-byte boundaries: rows that do not start on one (a strip of a
  // raster whose rows are not a multiple of 16 bytes) would arrive shifted. They are copied into
  // this frame's DMA buffer, after the chain, in the same allocation.
  const bool stage = ((ee_addr(pixels) | RwUInt32(stride)) & 15) != 0;
  const RwUInt32 chainBytes = (48 * RwUInt32(height + 1) + 63) & ~63u;
  const RwUInt32 at = _rwDMADMAPktAllocHigh(chainBytes + (stage ? q * 16 * RwUInt32(height) : 0), FALSE);
  if (!at) return FALSE;
  RwUInt8* start = ee_ptr<RwUInt8>(at);
  if (stage) {
    RwUInt8* dst = start + chainBytes;
    for (RwInt32 y = 0; y < height; ++y) {
      std::memcpy(dst + q * 16 * RwUInt32(y), pixels + stride * y, rowBytes);
      std::memset(dst + q * 16 * RwUInt32(y) + rowBytes, 0, q * 16 - rowBytes);
    }
    SyncDCache(dst, dst + q * 16 * RwUInt32(height));
    pixels = dst;
    stride = RwInt32(q * 16);
  }
  RwUInt8* p = start;
  for (RwInt32 y = 0; y < height; ++y) {
    put(p, dma_tag(DMA_TAG_CNT, 1, 0), u64(kVifDirect | 1) << 32);
    put(p, u64(q) | kGifImage, 0);
    put(p, dma_tag(DMA_TAG_REF, q, ee_addr(pixels + stride * y)), u64(kVifDirect | q) << 32);
  }
  putChainEnd(p);
  SyncDCache(start, p);
  const RwInt32 rowWidth = RwInt32(q * 128 / RwUInt32(bits));
  _SkyDdispatchUpLoadAlignedContiguousRectangle(rowWidth, height, block, bufferWidth, psm, start, FALSE);
  return TRUE;
}

void skyTexCacheCountDMARef(SkyRasterExt* ext) {
  const s32 was = DIntr();
  ext->dmaRefCount = ext->dmaRefCount + 1;
  if (was) EIntr();
  if (++ext->dmaClrCount == 1) _rwDMAAddPURef(ext);
}

RwBool skyTexCacheMemRasterToGs(RwRaster* r, RwUInt32 address, RwBool speculative) {
  SkyRasterExt* ext = RASTEREXTFROMRASTER(r);
  if (ext->flags & 1) return uploadPacketRaster(r, ext, address, speculative);
  return uploadPlainRaster(r, ext, address);
}

void skyPrepareUploadRaster(RwRaster* r) { prepareKeptChains(r, RASTEREXTFROMRASTER(r)); }

RwBool skyTexCacheUploadPalette(RwRaster* r) {
  SkyRasterExt* ext = RASTEREXTFROMRASTER(r);
  if (!ext->cacheSlot || !(r->cFlags & 0x40) || !(ext->flags & 1)) return FALSE;
  const RwUInt8* packet = r->originalPixels;
  RwUInt32 n;
  std::memcpy(&n, packet, 4);
  if (n == 0 || ext->sysMemPalSize < 80) return FALSE;
  if (!_rwDMAAddImageUpload(FALSE, 8 + ext->sysMemPalSize / 16)) return FALSE;
  RwUInt8* const first = ee_ptr<RwUInt8>(_rwDMAAsyncPktPtr);
  RwUInt8* p = first;
  const RwUInt8* rec = packet + 16 + 64 * (n - 1);
  p = putRebasedRecord(p, rec, u64(ext->cacheSlot->address >> 6) << 32);
  p = putPaletteRecord(p, rec, r, ext);
  put(p, dma_tag(DMA_TAG_CNT, 2, 0), u64(kVifDirect | 2) << 32);
  put(p, giftagAD(1, true), 0xE);
  put(p, 0, GS_NOP);
  _rwDMAAsyncPktPtr += RwUInt32(p - first);
  skyTexCacheCountDMARef(ext);

  const SkyTexCache& c = skyTexCache;
  const RwInt32 bound = c.lastContext ? c.context2Slot : c.context1Slot;
  if (c.lastRaster == r && c.slots && bound >= 0 && &c.slots[bound] == ext->cacheSlot) {
    if (_rwDMAOpenVIFPkt(rwDMAPKTDIRECT, 3)) {
      rwDMAPktPut64(giftagAD(2, true), 0xE);
      rwDMAPktPut64(0, GS_TEXFLUSH);
      rwDMAPktPut64(u64(ext->msb) << 32 | ext->lsb, gs_ctx_reg(GS_TEX0_1, c.lastContext));
    }
  }
  return TRUE;
}
