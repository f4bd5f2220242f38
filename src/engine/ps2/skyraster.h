// Raster formats, the device's raster extension, and raster create, sub-raster and destroy.
#pragma once
#include "engine/core/rwraster.h"
#include "engine/core/rwtypes.h"
#include "platform/types.h"

struct SkyTexCacheSlot;

// The device's record attached to every raster. It begins with the two DMA reference counters
// (rwDMARefCounts) so that a raster can be queued as a referenced record.
struct SkyRasterExt {
  volatile RwInt32 dmaRefCount;   // queued transfers that read the raster's memory
  RwUInt32 dmaClrCount;           // references taken in the current DMA buffer
  RwUInt32 lsb;                   // TEX0 image, bits 0-31
  RwUInt32 msb;                   // TEX0 image, bits 32-63
  RwUInt32 palOffset;             // block offset of the palette
  RwUInt16 mipmapKL;
  RwUInt8 maxMipLevel;            // (levels - 1) << 2
  RwUInt8 bLocked;                // locked in the texture cache
  RwUInt32 miptbp1Lsb, miptbp1Msb;
  RwUInt32 miptbp2Lsb, miptbp2Msb;
  RwUInt32 sysMemSize;
  RwUInt32 sysMemPalSize;
  RwUInt32 nTexCacheSize;         // GS words
  RwUInt8 cacheUploadChains;      // keep the upload chains of plain rasters
  RwUInt8 lockedMipLevel;
  RwUInt8 flags;                  // bit 0 packet raster, bit 1 8-bit as 32, bit 2 4-bit as 16
  RwUInt8 pad;
  void* palUploadChain;
  void* levelUploadChains[7];
  SkyTexCacheSlot* cacheSlot;
};

// A texture-cache slot: the raster resident at a GS word address. The frame buffers use four static
// ones.
struct SkyTexCacheSlot {
  RwRaster* raster;
  RwUInt32 address;  // GS word address
  RwUInt32 size;     // words
};

inline SkyRasterExt* RASTEREXTFROMRASTER(RwRaster* r);

// GS pixel storage formats.
enum SkyPsm : RwUInt32 {
  SCE_GS_PSMCT32 = 0x00, SCE_GS_PSMCT24 = 0x01, SCE_GS_PSMCT16 = 0x02, SCE_GS_PSMCT16S = 0x0A,
  SCE_GS_PSMT8 = 0x13, SCE_GS_PSMT4 = 0x14, SCE_GS_PSMT8H = 0x1B, SCE_GS_PSMT4HL = 0x24,
  SCE_GS_PSMT4HH = 0x2C, SCE_GS_PSMZ32 = 0x30, SCE_GS_PSMZ24 = 0x31, SCE_GS_PSMZ16 = 0x32,
  SCE_GS_PSMZ16S = 0x3A,
};

extern const RwInt32 rasterPageWidths[32];
extern const RwInt32 rasterPageHeights[32];
extern const RwUInt8 swapPalIndexBits[4];

RwBool SkyGetRasterFormat(void* ignored, void* raster, RwInt32 flags);
void skyTransferMinSize(RwUInt32 psm, RwUInt32 formatFlags, RwInt32* width, RwInt32* height);
// Page and block geometry of a PSM in pixels.
void skyPsmGeometry(RwUInt32 psm, RwInt32* pageW, RwInt32* pageH, RwInt32* blockW, RwInt32* blockH);

RwBool SkyRasterCreate(void* ignored, void* raster, RwInt32 flags);
// Texture and camera-texture rasters: TEX0 image, GS layout and pixel memory.
RwBool skyTextureRasterCreate(RwRaster* raster, RwInt32 flags);
RwBool SkyRasterDestroy(void* ignored, void* raster, RwInt32 unused);
RwBool SkyRasterSubRaster(void* sub, void* parent, RwInt32 unused);
RwBool SkyRasterGetMipLevels(void* out, void* raster, RwInt32 unused);
RwBool SkyTextureSetRaster(void* texture, void* raster, RwInt32 unused);
RwBool SkyHintRenderFront2Back(void* out, void* inOut, RwInt32 flag);

// Blit rasters made at finalise-start (used by raster rendering).
extern RwRaster* blitRaster[2];
extern RwRaster* skyCurRas;
extern RwInt32 rasterNum;
RwBool _rwSkyRasterFinaliseStart();
void _rwSkyRasterInitiateStop();

extern RwInt32 skyRasterExt;
inline SkyRasterExt* RASTEREXTFROMRASTER(RwRaster* r) {
  return reinterpret_cast<SkyRasterExt*>(reinterpret_cast<RwUInt8*>(r) + skyRasterExt);
}
