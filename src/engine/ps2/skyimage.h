// Images into rasters and back: format choice, colour conversion, palettes and quantising.
#pragma once
#include "engine/core/rwimage.h"
#include "engine/core/rwraster.h"
#include "engine/core/rwtypes.h"

// These five share one signature, two void pointers and an RwInt32, so the compiler accepts a
// raster and an image passed in the wrong order. _rwSkyRasterSetImage takes the raster first,
// _rwSkyImageGetRaster the image first.
RwBool _rwSkyRGBToPixel(void* outPixel, void* rgba, RwInt32 format);
RwBool _rwSkyPixelToRGB(void* outRgba, void* pixel, RwInt32 format);
RwBool _rwSkyImageFindRasterFormat(void* rasterRecord, void* image, RwInt32 flags);
RwBool _rwSkyRasterSetImage(void* raster, void* image, RwInt32 unused);
RwBool _rwSkyImageGetRaster(void* image, void* raster, RwInt32 unused);

RwBool SkyRasterSetImageNormal(RwRaster* raster, RwImage* image);
RwBool SkyRasterSetImageNormalPalettised(RwRaster* raster, RwImage* image);
RwBool SkyRasterPalQuantImage(RwRaster* raster, RwImage* image);
void copyRGBAPalette(RwRaster* raster, const RwRGBA* palette);
