// Rasters: the device-independent record of a drawable or texturable picture whose storage the
// device keeps, and the thin set of operations that hand over to the device's standard functions.
#pragma once
#include "engine/core/rwplugin.h"
#include "engine/core/rwtypes.h"

// Describes a raster as a plain record, with the flag values packed into its byte fields and
// accessors that unpack them. Type and format share one integer in the calls: the low byte goes
// with cType and the next byte with cFormat. A raster either is its own parent or refers to the
// one that has the storage, with offsets locating its window there.
struct RwImage;

struct RwRaster {
  RwRaster* parent;        // the raster whose storage this one shows (itself when it has its own)
  RwUInt8* cpPixels;       // pixel pointer while locked
  RwUInt8* palette;        // palette pointer while the palette is locked
  RwInt32 width, height, depth, stride;
  // Offsets from the top-level parent, not from the raster it was cut from; zero for a raster with
  // its own storage.
  RwInt16 nOffsetX, nOffsetY;
  RwUInt8 cType;
  RwUInt8 cFlags;
  // Holds the 8-bit gamma and lock constants declared below, which are separate from the creation
  // flags.
  RwUInt8 privateFlags;
  // The format bits shifted right by 8: 0x8500 is kept as 0x85. Shift a format constant the same
  // way before testing it here.
  RwUInt8 cFormat;
  RwUInt8* originalPixels;  // level 0, kept while a mip level is locked
  RwInt32 originalWidth, originalHeight, originalStride;
};

// In RwRasterSubRaster x and y count from the given parent, which may itself be a sub-raster.
struct RwRect {
  RwInt32 x, y, w, h;
};

// The kinds are values, not bits to combine: camera texture is 0x05, while camera or-ed with
// texture would be 0x06. Mask first, then compare.
enum RwRasterType : RwInt32 {
  rwRASTERTYPENORMAL = 0x00,
  rwRASTERTYPEZBUFFER = 0x01,
  rwRASTERTYPECAMERA = 0x02,
  rwRASTERTYPETEXTURE = 0x04,
  rwRASTERTYPECAMERATEXTURE = 0x05,
  rwRASTERTYPEMASK = 0x07,
  // Lies outside the type mask, so it can accompany a kind; it is tested in cFlags.
  rwRASTERDONTALLOCATE = 0x80,
};
// The pixel layout is one value under the 0x0F00 mask, while the four entries after the mask are
// single bits that can be added: 8888 with mipmaps is 0x0500 | 0x8000 = 0x8500.
enum RwRasterFormat : RwInt32 {
  rwRASTERFORMAT1555 = 0x0100,
  rwRASTERFORMAT8888 = 0x0500,
  rwRASTERFORMAT888 = 0x0600,
  rwRASTERFORMAT16 = 0x0700,
  rwRASTERFORMAT32 = 0x0900,
  rwRASTERFORMATPIXELFORMATMASK = 0x0F00,
  rwRASTERFORMATAUTOMIPMAP = 0x1000,
  rwRASTERFORMATPAL8 = 0x2000,
  rwRASTERFORMATPAL4 = 0x4000,
  rwRASTERFORMATMIPMAP = 0x8000,
};
// These bits can be or-ed together and must stay below 256, since RwRasterLock adds the mip level
// above them.
enum RwRasterLockMode : RwInt32 {
  rwRASTERLOCKWRITE = 0x01,
  rwRASTERLOCKREAD = 0x02,
  rwRASTERLOCKNOFETCH = 0x04,
};
constexpr RwUInt8 rwRASTERGAMMACORRECTED = 0x01;
constexpr RwUInt8 rwRASTERPIXELLOCKEDREAD = 0x02;
constexpr RwUInt8 rwRASTERPIXELLOCKEDWRITE = 0x04;
constexpr RwUInt8 rwRASTERPALETTELOCKEDREAD = 0x08;
constexpr RwUInt8 rwRASTERPALETTELOCKEDWRITE = 0x10;

struct RwRasterGlobals {
  RwFreeList* rasterFreeList;
};

constexpr RwInt32 rwRASTERMODULESIZE = 16;
void* _rwRasterOpen(void* instance, RwInt32 offset, RwInt32 size);
void* _rwRasterClose(void* instance, RwInt32 offset, RwInt32 size);

// Rebuilds the combined value, so cFormat 0x05 and cType 0x04 give 0x0504. The bits in cFlags are
// not part of it.
inline RwInt32 RwRasterGetFormat(const RwRaster* r) { return (RwInt32(r->cFormat) << 8) | r->cType; }
inline RwInt32 RwRasterGetType(const RwRaster* r) { return r->cType & rwRASTERTYPEMASK; }
inline RwInt32 RwRasterGetWidth(const RwRaster* r) { return r->width; }
inline RwInt32 RwRasterGetHeight(const RwRaster* r) { return r->height; }
inline RwInt32 RwRasterGetDepth(const RwRaster* r) { return r->depth; }
inline RwInt32 RwRasterGetStride(const RwRaster* r) { return r->stride; }
inline RwRaster* RwRasterGetParent(const RwRaster* r) { return r->parent; }

RwRaster* RwRasterCreate(RwInt32 width, RwInt32 height, RwInt32 depth, RwInt32 flags);
RwBool RwRasterDestroy(RwRaster* raster);
RwRaster* RwRasterSubRaster(RwRaster* raster, RwRaster* parent, RwRect* rect);
RwUInt8* RwRasterLock(RwRaster* raster, RwUInt8 level, RwInt32 lockMode);
RwRaster* RwRasterUnlock(RwRaster* raster);
RwUInt8* RwRasterLockPalette(RwRaster* raster, RwInt32 lockMode);
RwRaster* RwRasterUnlockPalette(RwRaster* raster);
RwInt32 RwRasterGetNumLevels(RwRaster* raster);
RwRaster* RwRasterShowRaster(RwRaster* raster, void* dev, RwUInt32 flags);
RwInt32 RwRasterRegisterPlugin(RwInt32 size, RwUInt32 pluginID, RwPluginObjectConstructor constructCB,
                               RwPluginObjectDestructor destructCB, RwPluginObjectCopy copyCB);
RwInt32 RwRasterGetPluginOffset(RwUInt32 pluginID);
RwImage* RwImageSetFromRaster(RwImage* image, RwRaster* raster);
RwRaster* RwRasterSetFromImage(RwRaster* raster, RwImage* image);
RwImage* RwImageFindRasterFormat(RwImage* image, RwInt32 rasterType, RwInt32* width, RwInt32* height,
                                 RwInt32* depth, RwInt32* format);
