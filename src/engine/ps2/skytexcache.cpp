// The texture cache. GS texture memory, from the top of the depth buffer to the end, is a ring of
// rasters placed one after the other in the order they were first needed; when the next raster does
// not fit above the last one it wraps to the start, and whatever it lands on is evicted, oldest
// first. Locked rasters sit at the very top, below the end of memory, outside the ring.
#include "engine/ps2/skytexcache.h"

#include "core/memory.h"
#include "engine/ps2/badma.h"
#include "engine/ps2/skydevice.h"

RwInt32 skyGNumTexMemBlocks = 196;
RwInt32 skyTexCacheLastWasSpec;
alignas(16) u64 skyTexCacheUploadState[8];
SkyTexCache skyTexCache = {1, -1, -1, 196, 196, nullptr, 0, 0, nullptr, nullptr, 0, -1, -1};

namespace {

u64 giftagAD(u32 nloop, bool eop) { return u64(nloop) | u64(eop ? 1 : 0) << 15 | u64(1) << 60; }

SkyRasterExt* extOf(RwRaster* r) { return RASTEREXTFROMRASTER(r); }

bool isCamera(const RwRaster* r) { return (r->cType & rwRASTERTYPEMASK) == rwRASTERTYPECAMERA; }

RwInt32 slotIndex(const SkyTexCacheSlot* s) {
  SkyTexCache& c = skyTexCache;
  if (!c.slots || s < c.slots || s >= c.slots + c.slotCount) return -1;
  return RwInt32(s - c.slots);
}

// TBP0 and CBP of the TEX0 image follow the raster's place in GS memory.
void rewriteTex0(SkyRasterExt* ext) {
  const RwUInt32 block = ext->cacheSlot->address >> 6;
  const u64 tex0 = GsTex0::CBP.set(GsTex0::TBP0.set(u64(ext->msb) << 32 | ext->lsb, block), block + ext->palOffset);
  ext->lsb = RwUInt32(tex0);
  ext->msb = RwUInt32(tex0 >> 32);
}

void unlinkSlot(RwInt32 i) {
  SkyTexCacheSlot& s = skyTexCache.slots[i];
  if (s.raster) {
    extOf(s.raster)->cacheSlot = nullptr;
    // Its registers are stale once its memory may be overwritten: the next access sends them again.
    if (skyTexCache.lastRaster == s.raster) skyTexCache.lastRaster = nullptr;
  }
  s.raster = nullptr;
}

RwInt32 nextSlot(RwInt32 i) { return i + 1 >= skyTexCache.ringSize ? 0 : i + 1; }

// Enters a raster placed at `at` into the ring, evicting from the tail what it overwrites. With
// `dryRun` nothing changes: the result tells what would be evicted.
struct Eviction {
  bool any = false;
  bool bound = false;  // the slot bound in context 1 or 2
};
Eviction enterRing(RwRaster* raster, RwUInt32 at, RwUInt32 rounded, bool dryRun) {
  SkyTexCache& c = skyTexCache;
  Eviction ev;
  auto evict = [&](RwInt32 i) {
    if (c.slots[i].raster) {
      ev.any = true;
      if (i == c.context1Slot || i == c.context2Slot) ev.bound = true;
    }
    if (!dryRun) unlinkSlot(i);
  };
  if (c.head < 0) {
    if (!dryRun) {
      c.slots[0] = {raster, at, rounded};
      extOf(raster)->cacheSlot = &c.slots[0];
      c.head = c.tail = 0;
    }
    return ev;
  }
  const RwUInt32 H = c.slots[c.head].address, HE = H + c.slots[c.head].size;
  RwInt32 tail = c.tail;
  const RwInt32 n = nextSlot(c.head);
  if (n == tail) {
    evict(tail);
    tail = nextSlot(tail);
  } else if (c.slots[n].raster) {
    evict(n);  // never expected: the slot after the head is free unless the ring is full
  }
  if (!dryRun) {
    c.slots[n] = {raster, at, rounded};
    extOf(raster)->cacheSlot = &c.slots[n];
  }
  const RwUInt32 NS = at, NE = at + rounded;
  const bool wrapped = NS < HE;
  while (tail != n) {
    const SkyTexCacheSlot& t = c.slots[tail];
    if (!t.raster) {
      tail = nextSlot(tail);
      continue;
    }
    const RwUInt32 E = t.address;
    const bool goes = E <= H ? (NS <= E && E < NE) : (wrapped || E < NE);
    if (!goes) break;
    evict(tail);
    tail = nextSlot(tail);
  }
  if (!dryRun) {
    c.tail = tail;
    c.head = n;
  }
  return ev;
}

void putRegisters(RwRaster* raster, RwInt32 context, bool flush) {
  SkyRasterExt* ext = extOf(raster);
  const SkyTexCache& c = skyTexCache;
  u64 tex0 = u64(ext->msb) << 32 | ext->lsb;
  if (isCamera(raster)) {
    const SkyFlipData* fd = _rwDMAFlipData;
    const u64 frame = (skyFrameBit & 1) ? fd->db.draw11.frame1 : fd->db.draw01.frame1;
    tex0 = GsTex0::TBP0.set(tex0, GsTex0::TBP0.of(tex0) + 32 * GsFrame::FBP.of(frame));
  }
  // The levels' places are kept relative to level 0 and made absolute here.
  const u32 T = GsTex0::TBP0.of(tex0);
  u64 mip1 = u64(ext->miptbp1Msb) << 32 | ext->miptbp1Lsb;
  u64 mip2 = u64(ext->miptbp2Msb) << 32 | ext->miptbp2Lsb;
  if (c.on) {
    const u64 B = GsMiptbp::TBP1(T) | GsMiptbp::TBP2(T) | GsMiptbp::TBP3(T);
    mip1 += B;
    mip2 += B;
  }
  const u64 kl = ext->mipmapKL;
  u64 tex1 = GsTex1::MXL.set(skyTex1_1, ext->maxMipLevel >> 2);
  tex1 = GsTex1::MTBA.set(tex1, 0);
  tex1 = GsTex1::L.set(tex1, kl >> 12);
  tex1 = GsTex1::K.set(tex1, kl);
  const bool sendTex1 = !flush || !context;
  if (sendTex1) skyTex1_1 = tex1;
  const u32 nloop = flush ? (context ? 4 : 5) : 4;
  if (!_rwDMAOpenVIFPkt(rwDMAPKTDIRECT, context ? 31 : 32)) return;
  rwDMAPktPut64(giftagAD(nloop, true), 0xE);
  if (flush) rwDMAPktPut64(0, GS_TEXFLUSH);
  rwDMAPktPut64(tex0, gs_ctx_reg(GS_TEX0_1, context));
  if (sendTex1) rwDMAPktPut64(tex1, gs_ctx_reg(GS_TEX1_1, context));
  rwDMAPktPut64(mip1, gs_ctx_reg(GS_MIPTBP1_1, context));
  rwDMAPktPut64(mip2, gs_ctx_reg(GS_MIPTBP2_1, context));
}

// The ring is closed off at the lowest locked raster.
RwUInt32 ringTop() {
  const SkyTexCache& c = skyTexCache;
  return c.ringSize < c.slotCount ? c.slots[c.ringSize].address : c.start + c.size;
}

// End of the raster placed last; memory below it may hold rasters drawn in the open packet.
RwUInt32 placedEnd;

// Draws already queued in the open packet may still read what an upload is about to overwrite, and
// the uploads of one packet go to the GS together at its first gate: such an upload starts a packet
// of its own.
void fencePacket() {
  if (_rwDMAPktPtr || _rwDMAAsyncPktPtr) _rwDMAClosePkt();
}

}  // namespace

void _skyTexCacheNullUploadRaster(RwRaster*, RwBool) {}

void _skyTexCacheUploadRaster(RwRaster* raster, RwBool speculative) {
  SkyTexCache& c = skyTexCache;
  SkyRasterExt* ext = extOf(raster);
  if (speculative && !(ext->flags & 1)) return;
  if (ext->cacheSlot || ext->bLocked || !c.slots || c.ringSize <= 0) return;
  const RwUInt32 top = ringTop();
  const RwUInt32 gsSize = ext->nTexCacheSize;
  const RwUInt32 rounded = (gsSize + 2047) & ~2047u;
  RwUInt32 at = c.start;
  if (c.head >= 0) {
    at = c.slots[c.head].address + c.slots[c.head].size;
    if (u64(at) + gsSize > top) at = c.start;
  }
  if (u64(at) + gsSize > top) return;
  if (speculative && c.head >= 0) {
    if (c.context1Slot >= 0 && !c.slots[c.context1Slot].raster) c.context1Slot = -1;
    if (c.context2Slot >= 0 && !c.slots[c.context2Slot].raster) c.context2Slot = -1;
  }
  const Eviction ev = enterRing(raster, at, rounded, true);
  if (speculative && ev.bound) return;
  // An upload over memory that other rasters held (after a wrap, an eviction, or below the last
  // placement where a released raster was) gets a packet of its own, so that it cannot overtake
  // draws already queued with them.
  if (ev.any || (at == c.start && c.head >= 0) || at < placedEnd) fencePacket();
  if (!skyTexCacheMemRasterToGs(raster, at, speculative)) return;
  enterRing(raster, at, rounded, false);
  placedEnd = at + rounded;
}

RwBool skyTexCacheOpenCache(RwUInt32 start, RwUInt32 size) {
  SkyTexCache& c = skyTexCache;
  c.start = start;
  c.size = size;
  placedEnd = 0;
  skyTexCacheLastWasSpec = 0;
  if (c.on) {
    c.slots = static_cast<SkyTexCacheSlot*>(
        custom_calloc(RwUInt32(skyGNumTexMemBlocks), sizeof(SkyTexCacheSlot), 0x40411, __FILE__, __LINE__));
    if (!c.slots) return FALSE;
    c.lastRaster = nullptr;
    c.head = c.tail = c.context1Slot = c.context2Slot = -1;
    c.slotCount = c.ringSize = skyGNumTexMemBlocks;
    c.uploader = _skyTexCacheUploadRaster;
  } else {
    c.uploader = _skyTexCacheNullUploadRaster;
  }
  skyTexCacheUploadState[0] = 0;
  skyTexCacheUploadState[1] = GS_TEXFLUSH;
  skyTexCacheUploadState[2] = gs_trxpos(0, 0, 0, 0);
  skyTexCacheUploadState[3] = GS_TRXPOS;
  skyTexCacheUploadState[4] = gs_trxdir(GS_XDIR_HOST_TO_LOCAL);
  skyTexCacheUploadState[5] = GS_TRXDIR;
  skyTexCacheUploadState[6] = giftagAD(5, true);
  skyTexCacheUploadState[7] = 0xE;
  return TRUE;
}

void skyTexCacheReleaseAll() {
  SkyTexCache& c = skyTexCache;
  if (c.on && c.slots) {
    if (c.head >= 0)
      for (RwInt32 i = c.tail;; i = nextSlot(i)) {
        unlinkSlot(i);
        if (i == c.head) break;
      }
    for (RwInt32 i = c.ringSize; i < c.slotCount; ++i) {
      if (c.slots[i].raster) extOf(c.slots[i].raster)->bLocked = 0;
      unlinkSlot(i);
    }
    c.head = c.tail = c.context1Slot = c.context2Slot = -1;
    c.ringSize = c.slotCount;
  }
  c.lastRaster = nullptr;
}

void skyTexCacheCloseCache() {
  SkyTexCache& c = skyTexCache;
  skyTexCacheReleaseAll();
  if (c.on && c.slots) custom_free(c.slots);
  c.slots = nullptr;
  c.head = c.tail = 0;
  c.on = 1;
  c.slotCount = c.ringSize = 0;
  c.start = c.size = 0xFFFFFFFFu;
  c.uploader = nullptr;
  c.lastRaster = nullptr;
}

void skyTexCacheEndFrame() {}

void RpSkyTexCacheAccessSpeculate(RwRaster* raster) {
  SkyTexCache& c = skyTexCache;
  SkyRasterExt* ext = extOf(raster);
  if (raster != c.lastRaster && !(raster->cType & 0x80) && raster->cpPixels && !ext->cacheSlot && c.uploader)
    c.uploader(raster, TRUE);
  if (ext->cacheSlot && c.on) rewriteTex0(ext);
}

RwBool RpSkyTexCacheAccessRaster(RwRaster* raster, RwInt32 context) {
  SkyTexCache& c = skyTexCache;
  SkyRasterExt* ext = extOf(raster);
  context = context ? 1 : 0;
  if (raster != c.lastRaster && !(raster->cType & 0x80) && raster->cpPixels && !ext->cacheSlot && c.uploader)
    c.uploader(raster, FALSE);
  if (ext->cacheSlot && c.on) rewriteTex0(ext);
  if (!isCamera(raster) && !ext->cacheSlot) return FALSE;
  if (raster == c.lastRaster && context == c.lastContext && (!isCamera(raster) || raster->parent == raster))
    return TRUE;
  c.lastRaster = raster;
  c.lastContext = context;
  if (ext->cacheSlot && c.on) (context ? c.context2Slot : c.context1Slot) = slotIndex(ext->cacheSlot);
  if (!ext->bLocked && !skyTexCacheLastWasSpec && c.on) _rwDMAGateSlot = 0;
  putRegisters(raster, context, true);
  skyTexCacheLastWasSpec = 0;
  return TRUE;
}

void RpSkyTexCacheReleaseRaster(RwRaster* raster) {
  SkyTexCache& c = skyTexCache;
  SkyRasterExt* ext = extOf(raster);
  const RwInt32 i = slotIndex(ext->cacheSlot);
  if (c.on && i >= 0) {
    c.slots[i].raster = nullptr;
    if (c.context1Slot == i) c.context1Slot = -1;
    if (c.context2Slot == i) c.context2Slot = -1;
    if (i == c.head) {
      while (c.head != c.tail && !c.slots[c.head].raster) c.head = c.head == 0 ? c.ringSize - 1 : c.head - 1;
    } else if (i == c.tail) {
      while (c.tail != c.head && !c.slots[c.tail].raster) c.tail = nextSlot(c.tail);
    }
    if (c.head >= 0 && !c.slots[c.head].raster) c.head = c.tail = -1;
  }
  // A frame-buffer raster's slot is the device's own and stays.
  if (i >= 0) ext->cacheSlot = nullptr;
  if (c.lastRaster == raster) c.lastRaster = nullptr;
}

RwBool RpSkyTexCacheRasterLock(RwRaster* raster, RwBool lock) {
  SkyTexCache& c = skyTexCache;
  RwRaster* top = raster->parent ? raster->parent : raster;
  SkyRasterExt* ext = extOf(top);
  if (!c.on || !c.slots) return FALSE;
  if (lock) {
    if (ext->bLocked) return TRUE;
    if (c.ringSize < 7) return FALSE;
    const RwUInt32 ceiling = ringTop();
    if (ext->nTexCacheSize > ceiling - c.start) return FALSE;
    if (c.head >= 0)
      for (RwInt32 i = c.tail;; i = nextSlot(i)) {
        unlinkSlot(i);
        if (i == c.head) break;
      }
    c.head = c.tail = -1;
    // A ring raster just forgotten may still be drawn by the open packet.
    fencePacket();
    const RwInt32 n = c.ringSize - 1;
    c.slots[n] = {top, ceiling - ext->nTexCacheSize, ext->nTexCacheSize};
    ext->cacheSlot = &c.slots[n];
    c.ringSize = n;
    ext->bLocked = 1;
    if (!(top->cType & 0x80) && top->cpPixels) skyTexCacheMemRasterToGs(top, c.slots[n].address, FALSE);
    rewriteTex0(ext);
    return TRUE;
  }
  if (!ext->bLocked) return TRUE;
  ext->bLocked = 0;
  const RwInt32 i = slotIndex(ext->cacheSlot);
  if (i >= 0) c.slots[i].raster = nullptr;
  ext->cacheSlot = nullptr;
  if (c.lastRaster == top) c.lastRaster = nullptr;
  // The ring grows back over the free locked slots at its top (also when a release already took
  // this raster's slot away).
  if (i == c.ringSize || i < 0)
    while (c.ringSize < c.slotCount && !c.slots[c.ringSize].raster) ++c.ringSize;
  return TRUE;
}

void RpSkyTexCacheRestore() {
  SkyTexCache& c = skyTexCache;
  if (c.lastRaster) putRegisters(c.lastRaster, c.lastContext, false);
}

RwRaster* RpSkyTexGetTex0(RwRaster* raster, RwUInt32* high, RwUInt32* low) {
  SkyRasterExt* ext = extOf(raster);
  *high = ext->msb;
  *low = ext->lsb;
  return raster;
}

RwRaster* RpSkyTexCalcTex1(RwRaster* raster, u64* tex1, RwInt32 filterMode) {
  SkyRasterExt* ext = extOf(raster);
  const u64 kl = ext->mipmapKL;
  u64 v = gs_tex1(0, ext->maxMipLevel >> 2, 0, 0, 0, u32(kl >> 12), u32(kl));
  switch (filterMode) {
    case 2: v |= skyTex1Filter(GS_LINEAR, GS_LINEAR); break;
    case 3: v |= skyTex1Filter(GS_NEAREST, GS_NEAREST_MIPMAP_NEAREST); break;
    case 4: v |= skyTex1Filter(GS_LINEAR, GS_LINEAR_MIPMAP_NEAREST); break;
    case 6: v |= skyTex1Filter(GS_LINEAR, GS_LINEAR_MIPMAP_LINEAR); break;
    default:
      if (filterMode >= 5) v |= skyTex1Filter(GS_NEAREST, GS_NEAREST_MIPMAP_LINEAR);
      break;
  }
  *tex1 = v;
  return raster;
}
