// Rasters: records from the raster free list, storage and pixel work in the device.
#include "engine/core/rwraster.h"

#include "engine/core/rwengine.h"
#include "engine/core/rwerror.h"
#include "engine/core/rwimage.h"
#include "engine/core/rwmemory.h"
#include "engine/core/rwresources.h"

namespace {

// Creates, locks, shows and converts rasters by routing requests through one helper into the
// device's table of standard functions, where an empty slot counts as a refusal. Records come from
// a free list kept in the engine instance, so the module must be open before a raster is created.
// Plugin data is built last on creation and torn down first on destruction, so plugin code runs
// while the device storage still exists.
RwModuleInfo rasterModule;
RwFreeList rasterFreeListSpace;

RwFreeList* rasterFreeList() { return RWMODULEGLOBAL(RwRasterGlobals, rasterModule).rasterFreeList; }

// The index is not range checked here. A null entry gives FALSE, so callers treat a device that
// lacks a function just like one whose function failed.
RwBool standard(RwInt32 index, void* out, void* inOut, RwInt32 in) {
  RwStandardFunc f = RWSRCGLOBAL(stdFunc)[index];
  return f ? f(out, inOut, in) : FALSE;
}

}  // namespace

void* _rwRasterOpen(void* instance, RwInt32 offset, RwInt32) {
  rasterModule.globalsOffset = offset;
  // The record size is read from rasterTKList at this moment, so plugins have to be registered
  // before the module opens; space added later would not exist in these records.
  RwFreeList* fl =
      RwFreeListCreateAndPreallocateSpace(rasterTKList.sizeOfStruct, 128, 16, 1, &rasterFreeListSpace, 0x40407);
  if (!fl) return nullptr;
  RWPLUGINOFFSET(RwRasterGlobals, instance, offset)->rasterFreeList = fl;
  ++rasterModule.numInstances;
  return instance;
}

void* _rwRasterClose(void* instance, RwInt32 offset, RwInt32) {
  // Taken by reference so that the slot inside the instance is nulled, not a local copy.
  RwFreeList*& fl = RWPLUGINOFFSET(RwRasterGlobals, instance, offset)->rasterFreeList;
  if (fl) RwFreeListDestroy(fl);
  fl = nullptr;
  --rasterModule.numInstances;
  return instance;
}

RwInt32 RwRasterRegisterPlugin(RwInt32 size, RwUInt32 pluginID, RwPluginObjectConstructor constructCB,
                               RwPluginObjectDestructor destructCB, RwPluginObjectCopy copyCB) {
  return _rwPluginRegistryAddPlugin(&rasterTKList, size, pluginID, constructCB, destructCB, copyCB);
}

RwInt32 RwRasterGetPluginOffset(RwUInt32 pluginID) { return _rwPluginRegistryGetPluginOffset(&rasterTKList, pluginID); }

RwRaster* RwRasterCreate(RwInt32 width, RwInt32 height, RwInt32 depth, RwInt32 flags) {
  auto* r = static_cast<RwRaster*>(RwFreeListAlloc(rasterFreeList(), 0x30407));
  if (!r) {
    rwErrorRecord(E_RW_NOMEM);
    return nullptr;
  }
  r->privateFlags = 0;
  r->cFlags = 0;
  r->cType = 0;
  r->cFormat = 0;
  r->width = width;
  r->height = height;
  r->depth = depth;
  r->stride = 0;
  r->nOffsetX = r->nOffsetY = 0;
  // A new raster is its own parent. RwRasterSubRaster relies on this when it copies
  // parent->parent.
  r->parent = r;
  r->cpPixels = nullptr;
  r->palette = nullptr;
  r->originalPixels = nullptr;
  r->originalWidth = r->originalHeight = r->originalStride = 0;
  // The device fills type, format, stride and its storage; when it refuses nothing is kept.
  if (!standard(rwSTANDARDRASTERCREATE, nullptr, r, flags)) {
    RwFreeListFree(rasterFreeList(), r);
    return nullptr;
  }
  // Plugin constructors run only once the device has accepted the raster, so the failure path
  // above can free the record without running destructors.
  _rwPluginRegistryInitObject(&rasterTKList, r);
  return r;
}

RwBool RwRasterDestroy(RwRaster* raster) {
  _rwPluginRegistryDeInitObject(&rasterTKList, raster);
  standard(rwSTANDARDRASTERDESTROY, nullptr, raster, 0);
  RwFreeListFree(rasterFreeList(), raster);
  return TRUE;
}

RwRaster* RwRasterSubRaster(RwRaster* raster, RwRaster* parent, RwRect* rect) {
  // Only a raster carrying the don't-allocate flag may become a window onto another one.
  if (!(raster->cFlags & rwRASTERDONTALLOCATE)) return nullptr;
  raster->width = rect->w;
  raster->height = rect->h;
  // The parent's offset is already measured from the storage owner, so adding gives a total
  // offset: a parent at x 16 and a rect at x 4 give 20. The sum is narrowed to 16 bits.
  raster->nOffsetX = RwInt16(parent->nOffsetX + rect->x);
  raster->nOffsetY = RwInt16(parent->nOffsetY + rect->y);
  if (!standard(rwSTANDARDRASTERSUBRASTER, raster, parent, 0)) return nullptr;
  // Takes the parent's parent, so a sub-raster of a sub-raster points straight at the storage
  // owner and chains stay one step deep.
  raster->parent = parent->parent;
  return raster;
}

RwUInt8* RwRasterLock(RwRaster* raster, RwUInt8 level, RwInt32 lockMode) {
  RwUInt8* pixels = nullptr;
  // Level and mode travel in one integer, so the mode must stay below 256: level 2 with a read
  // lock gives 2 * 256 + 2 = 514.
  if (!standard(rwSTANDARDRASTERLOCK, &pixels, raster, RwInt32(level) * 256 + lockMode)) return nullptr;
  return pixels;
}

RwRaster* RwRasterUnlock(RwRaster* raster) {
  standard(rwSTANDARDRASTERUNLOCK, nullptr, raster, 0);
  return raster;
}

RwUInt8* RwRasterLockPalette(RwRaster* raster, RwInt32 lockMode) {
  RwUInt8* palette = nullptr;
  if (!standard(rwSTANDARDRASTERLOCKPALETTE, &palette, raster, lockMode)) return nullptr;
  return palette;
}

RwRaster* RwRasterUnlockPalette(RwRaster* raster) {
  standard(rwSTANDARDRASTERUNLOCKPALETTE, nullptr, raster, 0);
  // Both palette lock bits are dropped whatever the device answered.
  raster->privateFlags &= RwUInt8(~(rwRASTERPALETTELOCKEDREAD | rwRASTERPALETTELOCKEDWRITE));
  return raster;
}

RwInt32 RwRasterGetNumLevels(RwRaster* raster) {
  // cFormat holds only the high byte of the format, so the mipmap bit 0x8000 is tested as 0x80.
  // Without it the answer is 1 and the device is not asked; -1 means the device refused.
  if (!(raster->cFormat & (rwRASTERFORMATMIPMAP >> 8))) return 1;
  RwInt32 n = 0;
  if (!standard(rwSTANDARDRASTERGETMIPLEVELS, &n, raster, 0)) return -1;
  return n;
}

RwRaster* RwRasterShowRaster(RwRaster* raster, void* dev, RwUInt32 flags) {
  // Each show turns over the resource lists, even if the device then refuses: entries in use until
  // now become the first candidates for eviction.
  _rwResourcesPurge();
  if (!standard(rwSTANDARDRASTERSHOWRASTER, raster, dev, RwInt32(flags))) return nullptr;
  return raster;
}

RwImage* RwImageSetFromRaster(RwImage* image, RwRaster* raster) {
  if (!standard(rwSTANDARDIMAGEGETRASTER, image, raster, 0)) return nullptr;
  // The gamma mark is only ever added: an image already marked stays marked even if this raster is
  // not. RwRasterSetFromImage does the same in the other direction.
  if (raster->privateFlags & rwRASTERGAMMACORRECTED) image->flags |= 0x02;
  return image;
}

RwRaster* RwRasterSetFromImage(RwRaster* raster, RwImage* image) {
  if (!standard(rwSTANDARDRASTERSETIMAGE, raster, image, 0)) return nullptr;
  if (image->flags & 0x02) raster->privateFlags |= rwRASTERGAMMACORRECTED;
  return raster;
}

RwImage* RwImageFindRasterFormat(RwImage* image, RwInt32 rasterType, RwInt32* width, RwInt32* height,
                                 RwInt32* depth, RwInt32* format) {
  // A zeroed record on the stack carries the device's answer. It has no plugin data and never
  // enters the free list. The four outputs are written only on success and must not be null.
  RwRaster temp{};
  if (!standard(rwSTANDARDIMAGEFINDRASTERFORMAT, &temp, image, rasterType)) return nullptr;
  *width = temp.width;
  *height = temp.height;
  *depth = temp.depth;
  *format = RwInt32(temp.cFormat) << 8 | temp.cType;
  return image;
}
