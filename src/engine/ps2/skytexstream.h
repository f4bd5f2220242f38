// Native texture stream: a texture's raster in the device's own form (the raster's memory image with
// its GS layout), written into and read from texture-dictionary chunks without converting a texel.
#pragma once
#include "engine/core/rwtypes.h"

struct RwRaster;
struct RwStream;

// Standard functions 25 (size), 26 (read) and 27 (write) of the device.
RwBool SkyNativeTextureGetSize(void* sizeOut, void* texture, RwInt32 unused);
RwBool SkyNativeTextureRead(void* stream, void* textureOut, RwInt32 chunkLength);
RwBool SkyNativeTextureWrite(void* stream, void* texture, RwInt32 chunkLength);

RwRaster* writeTEXToStream(RwStream* stream, RwRaster* raster, RwInt32 length);
RwRaster* readTEXFromStream(RwStream* stream, RwInt32 length);

// Layout versions of the stored pixel data.
constexpr RwUInt32 rwNATIVETEXPLAIN = 0;        // plain rows (and the palette after them)
constexpr RwUInt32 rwNATIVETEXPLAIN8AS32 = 1;   // plain 8-bit rows kept in the 32-bit transfer layout
constexpr RwUInt32 rwNATIVETEXPACKET = 2;       // the upload packet's data area
