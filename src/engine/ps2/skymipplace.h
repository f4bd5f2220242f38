// Where a texture's mip levels and palette sit inside the GS area the texture cache gives it.
#pragma once
#include "engine/core/rwtypes.h"
#include "platform/types.h"

// Layout of one texture raster relative to its first GS block. TBP values are GS block numbers,
// TBW in units of 64 pixels, offsets the level's position in its transfer buffer (x low, y high).
struct SkyMipLayout {
  u64 tbp[7];
  u64 tbw[7];
  u32 offset[7];
  RwInt32 levels;      // levels the raster keeps (the MXL byte is (levels - 1) << 2)
  u32 sysMemSize;      // bytes of plain rows for all levels
  u32 gsSize;          // GS words for levels and palette
  u32 palOffset;       // palette block offset, 0 without a palette
  u32 miptbp1[2], miptbp2[2];
};

// A texture without mip levels: its level 0 and palette.
void skySingleLevelLayout(RwInt32 width, RwInt32 height, RwInt32 depth, RwBool palette, SkyMipLayout* out);
// First pass over the mip chain: the level count and a provisional place for each level.
RwInt32 skyMipFirstPass(RwInt32 width, RwInt32 height, RwInt32 depth, RwUInt32 psm, u64* tbp, u64* tbw,
                        u32* sysMemSize);
// Packs levels into shared buffers and places the palette; returns the number of levels it handled.
RwInt32 calcOffsets(RwInt32 width, RwInt32 height, RwUInt32 psm, u64* tbp, u64* tbw, u32* offset, u32* gsSize,
                    u32* palBlock);
// The whole layout of a mip-mapped texture: first pass, packing and the MIPTBP images.
void skyMipLayout(RwInt32 width, RwInt32 height, RwInt32 depth, RwUInt32 psm, RwBool palette, SkyMipLayout* out);
// GS block number of a linear block number inside a page of the PSM (low five bits only).
u32 skyGsBlockInPage(RwUInt32 psm, u32 linear);
// For an 8-bit texture with a 32-bit palette whose last level's buffer is one page wide: the palette's
// TRXPOS inside that buffer. FALSE when the palette needs a buffer of its own.
RwBool skyPaletteInLastBuffer(const SkyMipLayout* layout, RwUInt32 psm, RwUInt32 cpsm, u32* trxpos);
