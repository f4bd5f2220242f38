// Raster rendering, clears and sprites: one raster copied onto the current raster, or a rectangle of
// it filled. Camera rasters are drawn by the GS with sprites; rasters in main memory by the CPU.
#pragma once
#include "engine/core/rwraster.h"
#include "engine/core/rwtypes.h"
#include "platform/types.h"

extern RwInt32 destClipRect[4];  // the current raster's x and y offset, width, height
extern u64 oldSkyTex1_1;

RwBool _rwSkyRasterSetContext(void* ignored, void* raster, RwInt32 unused);
RwBool _rwSkyRasterClear(void* ignored, void* ignored2, RwInt32 pixelValue);
RwBool _rwSkyRasterClearRect(void* ignored, void* rect, RwInt32 pixelValue);
// The position is an RwRect of which x and y are read; render scaled reads all of it.
RwBool _rwSkyRasterRender(void* source, void* position, RwInt32 unused);
RwBool _rwSkyRasterRenderScaled(void* source, void* rect, RwInt32 unused);
RwBool _rwSkyRasterRenderFast(void* source, void* position, RwInt32 unused);

void skyRasterSetupForUpload(RwRaster* raster);
void spriteSetup(RwInt32 rasterType);
void spriteRGBAZ(RwInt32 x0, RwInt32 y0, RwInt32 x1, RwInt32 y1, RwUInt32 r, RwUInt32 g, RwUInt32 b, RwUInt32 a,
                 RwUInt32 z, RwBool blend);
void spriteUV(RwInt32 x0, RwInt32 y0, RwInt32 x1, RwInt32 y1, RwInt32 uLeft, RwInt32 vTop, RwInt32 uRight,
              RwInt32 vBottom, RwBool blend);
void spriteUnsetup();
RwInt32 unScaledSpriteClip(RwRect* source, RwRect* destination);
RwInt32 scaledSpriteClip(RwRect* source, RwRect* destination);
