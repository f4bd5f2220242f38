// Raster pixel and palette locks: plain rows for the caller, the stored transfer layout for the GS,
// and frame read-back from GS memory for camera rasters.
#pragma once
#include "engine/core/rwraster.h"
#include "engine/core/rwtypes.h"

// Lock argument bits besides read and write: the caller takes the stored layout as it is.
constexpr RwInt32 rwRASTERLOCKRAW = 0x08;
constexpr RwUInt8 rwRASTERPIXELLOCKEDRAW = 0x20;

RwBool SkyRasterLock(void* out, void* raster, RwInt32 modeAndLevel);
RwBool SkyRasterUnlock(void* ignored, void* raster, RwInt32 ignored2);
RwBool SkyRasterLockPalette(void* out, void* raster, RwInt32 mode);
RwBool SkyRasterUnlockPalette(void* ignored, void* raster, RwInt32 ignored2);

// In-place converters on the locked level (width, height, stride, pixel pointer).
void SkyRasterLock_32to8(RwRaster* raster);
void SkyRasterUnlock_8to32(RwRaster* raster);
void SkyRasterLock_16to4(RwRaster* raster);
void SkyRasterUnlock_4to16(RwRaster* raster);
