// The texture cache: GS texture memory shared by the texture rasters, resident on demand and evicted
// oldest first, and the uploads that copy a raster's levels and palette into it.
#pragma once
#include "engine/core/rwraster.h"
#include "engine/core/rwtypes.h"
#include "engine/ps2/skyraster.h"
#include "platform/types.h"

// The cache state. Slots 0 .. ringSize - 1 form the ring of rasters placed on demand; slots
// ringSize .. slotCount - 1 hold locked rasters, the lowest locked raster first.
struct SkyTexCache {
  RwInt32 on;
  RwInt32 head;       // slot placed last, -1 when the ring is empty
  RwInt32 tail;       // oldest slot of the ring, -1 when the ring is empty
  RwInt32 slotCount;
  RwInt32 ringSize;
  SkyTexCacheSlot* slots;
  RwUInt32 start;     // first word of texture memory
  RwUInt32 size;      // words of texture memory
  void (*uploader)(RwRaster* raster, RwBool speculative);
  RwRaster* lastRaster;  // raster whose texture registers were sent last
  RwInt32 lastContext;   // 0 context 1, 1 context 2
  RwInt32 context1Slot;  // ring slot last bound to context 1, or -1
  RwInt32 context2Slot;
};

extern SkyTexCache skyTexCache;
extern RwInt32 skyGNumTexMemBlocks;
extern RwInt32 skyTexCacheLastWasSpec;
// The four quadwords every transfer header copies: TEXFLUSH, TRXPOS 0, TRXDIR 0, then the GIF tag of
// five A+D items.
extern u64 skyTexCacheUploadState[8];

// ---- the cache ----
RwBool skyTexCacheOpenCache(RwUInt32 start, RwUInt32 size);
void skyTexCacheCloseCache();
// Forgets every resident and every locked raster (the ring empty, every lock undone) and leaves the
// cache open. The device does this when it begins to stop, before the engine's modules free rasters
// that the program never destroyed.
void skyTexCacheReleaseAll();
void skyTexCacheEndFrame();
void RpSkyTexCacheAccessSpeculate(RwRaster* raster);
RwBool RpSkyTexCacheAccessRaster(RwRaster* raster, RwInt32 context);
void RpSkyTexCacheReleaseRaster(RwRaster* raster);
RwBool RpSkyTexCacheRasterLock(RwRaster* raster, RwBool lock);
void RpSkyTexCacheRestore();
RwRaster* RpSkyTexGetTex0(RwRaster* raster, RwUInt32* high, RwUInt32* low);
RwRaster* RpSkyTexCalcTex1(RwRaster* raster, u64* tex1, RwInt32 filterMode);
void _skyTexCacheUploadRaster(RwRaster* raster, RwBool speculative);
void _skyTexCacheNullUploadRaster(RwRaster* raster, RwBool speculative);

// ---- uploads ----
// Queues the upload of the whole raster to GS word `address`. FALSE when nothing could be queued (the
// memory for its transfer chains could not be had); the raster must then stay non-resident.
RwBool skyTexCacheMemRasterToGs(RwRaster* raster, RwUInt32 address, RwBool speculative);
void skyPrepareUploadRaster(RwRaster* raster);
RwBool skyTexCacheUploadPalette(RwRaster* raster);
void* skyFillInPktForUpLoadAlignedContiguousRectangle(void* buffer, const void* pixels, RwUInt32 bytes,
                                                      RwBool keep);
void _SkyDdispatchUpLoadAlignedContiguousRectangle(RwInt32 width, RwInt32 height, RwUInt32 block,
                                                   RwUInt32 bufferWidth, RwUInt32 psm, void* chain, RwBool keep);
RwBool _SkyUpLoadAlignedRectangle(RwInt32 width, RwInt32 height, const RwUInt8* pixels, RwUInt32 block,
                                  RwUInt32 bufferWidth, RwInt32 bitsPerTexel, RwUInt32 psm, RwInt32 stride);
// Bytes of a contiguous chain buffer for `bytes` of pixels.
inline RwUInt32 skyContiguousChainSize(RwUInt32 bytes) { return 48 * (bytes / 16 / 32750 + 1) + 176; }
// Raises the raster's DMA reference counts for one queued transfer that reads its memory.
void skyTexCacheCountDMARef(SkyRasterExt* ext);
