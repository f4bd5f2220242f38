// Mip levels of camera textures generated on the GS.
#pragma once
#include "engine/core/rwraster.h"
#include "engine/core/rwtypes.h"
#include "platform/types.h"

// Does nothing for a raster without mip levels.
void SkyGSMipGenerate(RwRaster* raster);
// Where a level whose base block is `block` starts inside its page, in pixels of the PSM.
void skyGSMipPageOffset(RwUInt32 psm, RwUInt32 block, RwInt32* x, RwInt32* y);
