// Plugin registries, extension chunks, the engine globals and the core modules.
#include "engine/core/rwplugin.h"

#include <cstring>

#include "core/memory.h"
#include "engine/core/rwtexture.h"
#include "engine/core/rwcamera.h"
#include "engine/core/rwraster.h"
#include "engine/core/rwerror.h"
#include "engine/core/rwframe.h"
#include "engine/core/rwimage.h"
#include "engine/core/rwmatrix.h"
#include "engine/core/rwresources.h"
#include "engine/core/rwstream.h"
#include "engine/ps2/pending.h"

// This code lets modules attach extra data to objects by reserving byte ranges behind a base
// struct, and it saves and loads that data as chunks in a stream. Each registry is a linked list
// of entries. Registration appends an entry and grows the object size, then the object functions
// walk the list to construct, copy, destroy or stream each range. The engine globals block works
// the same way, so the core modules are plugins of engineTKList whose constructors and destructors
// serve as open and close. The order is: open the entry free list and set the base sizes, register
// plugins, and only then create objects.
alignas(64) static RwUInt8 ourGlobals[rwENGINEGLOBALSSIZE];
void* RwEngineInstance = ourGlobals;
RwInt32 _rwEngineNumInstances = 0;

RwPluginRegistry engineTKList;
RwPluginRegistry frameTKList;
RwPluginRegistry cameraTKList;
RwPluginRegistry rasterTKList;
RwPluginRegistry imageTKList;
RwPluginRegistry textureTKList;
RwPluginRegistry texDictTKList;

namespace {

RwFreeList regEntrySpace;
// Null means the registry system is closed: registration then returns -1 and close has nothing to
// do.
RwFreeList* regEntryFreeList = nullptr;
// Registries met while objects are allocated plainly, so that the registry close can reset them.
RwPluginRegistry** rememberedRegs = nullptr;
RwInt32 numRememberedRegs = 0;

// These stand in for callbacks a plugin leaves out, so the walks over a registry can call through
// the pointers without null tests. The constructor must return non-null, because null counts as
// failure. With the default copy, the destination keeps whatever its range already held.
void* PluginDefaultConstructor(void* object, RwInt32, RwInt32) { return object; }
void* PluginDefaultDestructor(void* object, RwInt32, RwInt32) { return object; }
void* PluginDefaultCopy(void* dst, const void*, RwInt32, RwInt32) { return dst; }

// A linear search is enough to identify a plugin, since registration refuses to add a second entry
// with the same ID to a registry.
RwPluginRegEntry* findEntry(const RwPluginRegistry* reg, RwUInt32 id) {
  for (RwPluginRegEntry* e = reg->firstRegEntry; e; e = e->nextRegEntry)
    if (e->pluginID == id) return e;
  return nullptr;
}

// Adds a registry to the list once, and returns true if it was already there. The array grows by
// one slot per new registry. The new array is allocated before the old one is freed, so a failed
// allocation leaves the list intact.
bool rememberRegistry(RwPluginRegistry* reg) {
  for (RwInt32 i = 0; i < numRememberedRegs; ++i)
    if (rememberedRegs[i] == reg) return true;
  auto** n = static_cast<RwPluginRegistry**>(RwMalloc(sizeof(void*) * (numRememberedRegs + 1), 0x40000));
  if (!n) return false;
  if (numRememberedRegs) std::memcpy(n, rememberedRegs, sizeof(void*) * numRememberedRegs);
  if (rememberedRegs) RwFree(rememberedRegs);
  rememberedRegs = n;
  rememberedRegs[numRememberedRegs++] = reg;
  return true;
}

}  // namespace

// Only unlinks the entries and does not free them, so they stay in the entry free list until it is
// closed. A maxSize of 0 means no limit.
void _rwPluginRegistryReset(RwPluginRegistry* reg, RwInt32 baseSize, RwInt32 maxSize) {
  reg->sizeOfStruct = baseSize;
  reg->origSizeOfStruct = baseSize;
  reg->maxSizeOfStruct = maxSize;
  reg->firstRegEntry = reg->lastRegEntry = nullptr;
}

// Reserves a range at the current end of the object and returns its offset, or -1 on failure. The
// registry's size and list change only after every check and the entry allocation have succeeded,
// so a refused plugin leaves no gap in the layout.
RwInt32 _rwPluginRegistryAddPlugin(RwPluginRegistry* reg, RwInt32 size, RwUInt32 pluginID,
                                   RwPluginObjectConstructor constructCB, RwPluginObjectDestructor destructCB,
                                   RwPluginObjectCopy copyCB) {
  if (!regEntryFreeList) return -1;
  // Offsets must be settled before the engine runs: an object made earlier would have neither the
  // room nor the constructed data for a plugin added later.
  if (_rwEngineNumInstances > 0) {
    rwErrorRecord(E_RW_PLUGININIT);
    return -1;
  }
  if (_rwMemoryPlainAllocation() && !rememberRegistry(reg)) return -1;
  // A repeated ID records an error but still returns the first registration's offset. The new size
  // and callbacks are ignored, so a caller that only tests for a negative result sees success.
  if (RwPluginRegEntry* e = findEntry(reg, pluginID)) {
    rwErrorRecord(E_RW_PLUGININIT);
    return e->offset;
  }
  if (size < 0) return -1;
  // Rounds the size up to a multiple of the pointer size. With 8-byte pointers a request of 33
  // becomes (33 + 7) & ~7 = 40, a request of 8 stays 8, and a request of 0 takes no room.
  RwInt32 newSize = reg->sizeOfStruct + ((size + rwPLUGINALIGN - 1) & ~(rwPLUGINALIGN - 1));
  if (reg->maxSizeOfStruct && reg->maxSizeOfStruct < newSize) return -1;
  auto* e = static_cast<RwPluginRegEntry*>(RwFreeListAlloc(regEntryFreeList, 0x40000));
  if (!e) return -1;
  // The plugin starts where the object used to end. If sizeOfStruct was 64 and the rounded size is
  // 40, the offset is 64 and the next plugin starts at 104.
  e->offset = reg->sizeOfStruct;
  reg->sizeOfStruct = newSize;
  // The size is kept as requested, not rounded, and this is the value the callbacks receive.
  e->size = size;
  e->pluginID = pluginID;
  e->readCB = nullptr;
  e->writeCB = nullptr;
  e->getSizeCB = nullptr;
  e->alwaysCB = nullptr;
  e->rightsCB = nullptr;
  e->constructCB = constructCB ? constructCB : PluginDefaultConstructor;
  e->destructCB = destructCB ? destructCB : PluginDefaultDestructor;
  e->copyCB = copyCB ? copyCB : PluginDefaultCopy;
  e->parentRegistry = reg;
  e->nextRegEntry = nullptr;
  // Entries are appended at the tail, so list order is registration order. Construction relies on
  // it going forwards and destruction going backwards.
  e->prevRegEntry = reg->lastRegEntry;
  if (reg->lastRegEntry) reg->lastRegEntry->nextRegEntry = e;
  else reg->firstRegEntry = e;
  reg->lastRegEntry = e;
  return e->offset;
}

// Attaches the stream callbacks to a plugin that is already registered, and returns -1 if the ID
// is unknown. All three pointers are overwritten, so passing null removes an earlier callback.
RwInt32 _rwPluginRegistryAddPluginStream(RwPluginRegistry* reg, RwUInt32 pluginID,
                                         RwPluginDataChunkReadCallBack readCB,
                                         RwPluginDataChunkWriteCallBack writeCB,
                                         RwPluginDataChunkGetSizeCallBack getSizeCB) {
  RwPluginRegEntry* e = findEntry(reg, pluginID);
  if (!e) return -1;
  e->readCB = readCB;
  e->writeCB = writeCB;
  e->getSizeCB = getSizeCB;
  return e->offset;
}

RwInt32 _rwPluginRegistryAddPlgnStrmlwysCB(RwPluginRegistry* reg, RwUInt32 pluginID,
                                           RwPluginDataChunkAlwaysCallBack alwaysCB) {
  RwPluginRegEntry* e = findEntry(reg, pluginID);
  if (!e) return -1;
  e->alwaysCB = alwaysCB;
  return e->offset;
}

RwInt32 _rwPluginRegistryAddPlgnStrmRightsCB(RwPluginRegistry* reg, RwUInt32 pluginID,
                                             RwPluginDataChunkRightsCallBack rightsCB) {
  RwPluginRegEntry* e = findEntry(reg, pluginID);
  if (!e) return -1;
  e->rightsCB = rightsCB;
  return e->offset;
}

RwInt32 _rwPluginRegistryGetPluginOffset(const RwPluginRegistry* reg, RwUInt32 pluginID) {
  RwPluginRegEntry* e = findEntry(reg, pluginID);
  return e ? e->offset : -1;
}

// Constructs the plugin ranges in registration order, so a constructor may rely on plugins
// registered before it.
const RwPluginRegistry* _rwPluginRegistryInitObject(const RwPluginRegistry* reg, void* object) {
  for (RwPluginRegEntry* e = reg->firstRegEntry; e; e = e->nextRegEntry) {
    if (!e->constructCB(object, e->offset, e->size)) {
      // Unwinding starts at the entry before the failed one, in reverse order. The failed
      // constructor gets no matching destructor call, so it must release whatever it acquired
      // before returning null.
      for (RwPluginRegEntry* d = e->prevRegEntry; d; d = d->prevRegEntry) d->destructCB(object, d->offset, d->size);
      return nullptr;
    }
  }
  return reg;
}

// Runs backwards so that a plugin is torn down before those registered ahead of it, on which it
// may depend. Return values are ignored and every destructor runs.
const RwPluginRegistry* _rwPluginRegistryDeInitObject(const RwPluginRegistry* reg, void* object) {
  for (RwPluginRegEntry* e = reg->lastRegEntry; e; e = e->prevRegEntry) e->destructCB(object, e->offset, e->size);
  return reg;
}

// Copy callbacks cannot report failure, because their results are ignored.
const RwPluginRegistry* _rwPluginRegistryCopyObject(const RwPluginRegistry* reg, void* dst, const void* src) {
  for (RwPluginRegEntry* e = reg->firstRegEntry; e; e = e->nextRegEntry) e->copyCB(dst, src, e->offset, e->size);
  return reg;
}

// Gives the payload size of the extension chunk, without the extension's own header. A plugin with
// nothing to save adds neither payload nor header: sizes of 20, 0 and 8 give 28 plus two headers.
RwInt32 _rwPluginRegistryGetSize(const RwPluginRegistry* reg, const void* object) {
  RwInt32 total = 0;
  for (RwPluginRegEntry* e = reg->firstRegEntry; e; e = e->nextRegEntry) {
    if (!e->getSizeCB) continue;
    RwInt32 n = e->getSizeCB(object, e->offset, e->size);
    if (n > 0) total += n + (RwInt32)rwCHUNKHEADERSIZE;
  }
  return total;
}

const RwPluginRegistry* _rwPluginRegistryWriteDataChunks(const RwPluginRegistry* reg, RwStream* stream,
                                                         const void* object) {
  RwInt32 total = _rwPluginRegistryGetSize(reg, object);
  // The extension header is written even when the total is 0, so a reader that looks for the chunk
  // still finds one.
  if (!RwStreamWriteChunkHeader(stream, rwID_EXTENSION, total)) return nullptr;
  for (RwPluginRegEntry* e = reg->firstRegEntry; e; e = e->nextRegEntry) {
    if (!e->getSizeCB || !e->writeCB) continue;
    // The size is asked for a second time here, after the total has gone into the extension
    // header. A size callback must therefore give the same answer both times, and the write
    // callback must write exactly n bytes.
    RwInt32 n = e->getSizeCB(object, e->offset, e->size);
    if (n <= 0) continue;
    if (!RwStreamWriteChunkHeader(stream, (RwInt32)e->pluginID, n)) return nullptr;
    if (!e->writeCB(stream, n, object, e->offset, e->size)) return nullptr;
  }
  return reg;
}

// Hands each sub-chunk to the plugin with the matching ID, then runs the always callbacks. A null
// return can leave the object partly filled, since plugins read before the failure keep their
// data.
const RwPluginRegistry* _rwPluginRegistryReadDataChunks(const RwPluginRegistry* reg, RwStream* stream,
                                                        void* object) {
  RwUInt32 length, version;
  if (!RwStreamFindChunk(stream, rwID_EXTENSION, &length, &version)) return nullptr;
  // The sub-chunks are bounded by the extension's payload: a sub-chunk that claims more than is
  // left of it is a corrupt file, not a reason to read into the next object.
  while (length > 0) {
    RwUInt32 type, subLength;
    // Both length checks come before their subtractions because the values are unsigned. Otherwise
    // a remainder of 4 less a larger header size would wrap to a huge number and the loop would
    // run on.
    if (length < rwCHUNKHEADERSIZE) {
      rwErrorRecord(E_RW_READ);
      return nullptr;
    }
    if (!_rwStreamReadChunkHeader(stream, &type, &subLength, nullptr, nullptr)) return nullptr;
    length -= rwCHUNKHEADERSIZE;
    if (subLength > length) {
      rwErrorRecord(E_RW_READ);
      return nullptr;
    }
    RwPluginRegEntry* e = findEntry(reg, type);
    // Data of an unregistered plugin, or of one without a read callback, is skipped, so files with
    // unknown extensions still load. A read callback must consume exactly subLength bytes, because
    // the next header is read from wherever it stops.
    if (e && e->readCB) {
      if (!e->readCB(stream, (RwInt32)subLength, object, e->offset, e->size)) return nullptr;
    } else if (!RwStreamSkip(stream, subLength)) {
      return nullptr;
    }
    length -= subLength;
  }
  // These run after all sub-chunks have been read, and also for plugins that had no data in the
  // stream, which lets a plugin finish or default its state.
  for (RwPluginRegEntry* e = reg->firstRegEntry; e; e = e->nextRegEntry)
    if (e->alwaysCB && !e->alwaysCB(object, e->offset, e->size)) return nullptr;
  return reg;
}

const RwPluginRegistry* _rwPluginRegistrySkipDataChunks(const RwPluginRegistry* reg, RwStream* stream) {
  RwUInt32 length;
  // No version check: the data is thrown away.
  RwUInt32 type;
  if (!_rwStreamReadChunkHeader(stream, &type, &length, nullptr, nullptr)) return nullptr;
  // Passes over other chunks until the extension is found. The search ends only at an extension or
  // when a stream call fails.
  while (type != rwID_EXTENSION) {
    if (!RwStreamSkip(stream, length)) return nullptr;
    if (!_rwStreamReadChunkHeader(stream, &type, &length, nullptr, nullptr)) return nullptr;
  }
  while (length > 0) {
    RwUInt32 subLength;
    if (length < rwCHUNKHEADERSIZE) return nullptr;
    // The type is not requested because every sub-chunk is skipped, whoever owns it.
    if (!_rwStreamReadChunkHeader(stream, nullptr, &subLength, nullptr, nullptr)) return nullptr;
    length -= rwCHUNKHEADERSIZE;
    if (subLength > length) return nullptr;
    if (!RwStreamSkip(stream, subLength)) return nullptr;
    length -= subLength;
  }
  return reg;
}

// Null has two meanings that the caller cannot tell apart: the plugin or its rights callback is
// absent, or the callback returned FALSE.
const RwPluginRegistry* _rwPluginRegistryInvokeRights(const RwPluginRegistry* reg, RwUInt32 id, void* obj,
                                                      RwUInt32 extraData) {
  RwPluginRegEntry* e = findEntry(reg, id);
  if (!e || !e->rightsCB) return nullptr;
  return e->rightsCB(obj, e->offset, e->size, extraData) ? reg : nullptr;
}

// Must succeed before any plugin is registered. The remembered list is dropped without being
// freed, which is correct at startup or after a close, when it is already empty.
RwBool _rwPluginRegistryOpen() {
  regEntryFreeList =
      RwFreeListCreateAndPreallocateSpace(sizeof(RwPluginRegEntry), 64, 4, 1, &regEntrySpace, 0x40000);
  numRememberedRegs = 0;
  rememberedRegs = nullptr;
  return regEntryFreeList ? TRUE : FALSE;
}

static void destroyEntryCB(void* mem, void*) {
  auto* e = static_cast<RwPluginRegEntry*>(mem);
  RwPluginRegistry* reg = e->parentRegistry;
  // Entries are visited one by one and several can share a registry. The first one resets it, and
  // the rest find both pointers null and are merely freed.
  if (reg && (reg->firstRegEntry || reg->lastRegEntry)) {
    reg->sizeOfStruct = reg->origSizeOfStruct;
    reg->firstRegEntry = reg->lastRegEntry = nullptr;
  }
  RwFreeListFree(regEntryFreeList, e);
}

// Frees all entries and puts their registries back to base size, keeping the maximum. Under plain
// allocation it walks the remembered registries; otherwise it visits the used entries of the free
// list and reaches each registry through its entry. Closing twice is harmless.
RwBool _rwPluginRegistryClose() {
  if (!regEntryFreeList) return TRUE;
  if (_rwMemoryPlainAllocation()) {
    for (RwInt32 i = 0; i < numRememberedRegs; ++i) {
      RwPluginRegistry* reg = rememberedRegs[i];
      RwPluginRegEntry* e = reg->firstRegEntry;
      while (e) {
        // The link is read before the entry is freed, since its memory may not be touched
        // afterwards.
        RwPluginRegEntry* n = e->nextRegEntry;
        RwFreeListFree(regEntryFreeList, e);
        e = n;
      }
      reg->sizeOfStruct = reg->origSizeOfStruct;
      reg->firstRegEntry = reg->lastRegEntry = nullptr;
    }
    if (rememberedRegs) RwFree(rememberedRegs);
    rememberedRegs = nullptr;
    numRememberedRegs = 0;
  } else {
    RwFreeListForAllUsed(regEntryFreeList, destroyEntryCB, nullptr);
  }
  RwFreeListDestroy(regEntryFreeList);
  regEntryFreeList = nullptr;
  return TRUE;
}

// ---------------------------------------------------------------- object-kind front ends

RwInt32 RwEngineRegisterPlugin(RwInt32 size, RwUInt32 pluginID, RwPluginObjectConstructor initCB,
                               RwPluginObjectDestructor termCB) {
  // Engine plugins pass no copy callback, so they get the default one that copies nothing.
  return _rwPluginRegistryAddPlugin(&engineTKList, size, pluginID, initCB, termCB, nullptr);
}

RwInt32 RwEngineGetPluginOffset(RwUInt32 pluginID) { return _rwPluginRegistryGetPluginOffset(&engineTKList, pluginID); }

RwInt32 RwFrameRegisterPlugin(RwInt32 size, RwUInt32 id, RwPluginObjectConstructor c, RwPluginObjectDestructor d,
                              RwPluginObjectCopy cp) {
  return _rwPluginRegistryAddPlugin(&frameTKList, size, id, c, d, cp);
}
RwInt32 RwImageRegisterPlugin(RwInt32 size, RwUInt32 id, RwPluginObjectConstructor c, RwPluginObjectDestructor d,
                              RwPluginObjectCopy cp) {
  return _rwPluginRegistryAddPlugin(&imageTKList, size, id, c, d, cp);
}
RwInt32 RwTextureRegisterPlugin(RwInt32 size, RwUInt32 id, RwPluginObjectConstructor c, RwPluginObjectDestructor d,
                                RwPluginObjectCopy cp) {
  return _rwPluginRegistryAddPlugin(&textureTKList, size, id, c, d, cp);
}
RwInt32 RwTexDictionaryRegisterPlugin(RwInt32 size, RwUInt32 id, RwPluginObjectConstructor c,
                                      RwPluginObjectDestructor d, RwPluginObjectCopy cp) {
  return _rwPluginRegistryAddPlugin(&texDictTKList, size, id, c, d, cp);
}
RwInt32 RwFrameRegisterPluginStream(RwUInt32 id, RwPluginDataChunkReadCallBack r, RwPluginDataChunkWriteCallBack w,
                                    RwPluginDataChunkGetSizeCallBack g) {
  return _rwPluginRegistryAddPluginStream(&frameTKList, id, r, w, g);
}
RwInt32 RwTextureRegisterPluginStream(RwUInt32 id, RwPluginDataChunkReadCallBack r,
                                      RwPluginDataChunkWriteCallBack w, RwPluginDataChunkGetSizeCallBack g) {
  return _rwPluginRegistryAddPluginStream(&textureTKList, id, r, w, g);
}

// ---------------------------------------------------------------- core modules

namespace {

RwModuleInfo colourModule;
RwModuleInfo chunkGroupModule;
RwFreeList chunkGroupSpace;

// This module is registered with size 0, so its offset is also that of the next module registered.
// It must not store anything there.
void* _rwColorOpen(void* instance, RwInt32 offset, RwInt32) {
  colourModule.globalsOffset = offset;
  ++colourModule.numInstances;
  return instance;
}
void* _rwColorClose(void* instance, RwInt32, RwInt32) {
  --colourModule.numInstances;
  return instance;
}

void* _rwChunkGroupOpen(void* instance, RwInt32 offset, RwInt32) {
  chunkGroupModule.globalsOffset = offset;
  RwFreeList* fl = RwFreeListCreateAndPreallocateSpace(33, 16, 4, 1, &chunkGroupSpace, 0x40412);
  // The failure return comes before the instance count is raised. This matches the unwinding,
  // which does not call the close function of a module whose open failed.
  if (!fl) return nullptr;
  *RWPLUGINOFFSET(RwFreeList*, instance, offset) = fl;
  ++chunkGroupModule.numInstances;
  return instance;
}
void* _rwChunkGroupClose(void* instance, RwInt32 offset, RwInt32) {
  // A reference to the pointer slot inside the globals block, so that clearing it below changes
  // the block itself and not a local copy.
  RwFreeList*& fl = *RWPLUGINOFFSET(RwFreeList*, instance, offset);
  if (fl) RwFreeListDestroy(fl);
  fl = nullptr;
  --chunkGroupModule.numInstances;
  return instance;
}

}  // namespace

// Has to run before any registration, because it empties every list. The engine registry starts
// behind RwGlobals and is capped at the size of the static block; the others have no cap.
void _rwPluginRegistriesSetUp() {
  _rwPluginRegistryReset(&engineTKList, sizeof(RwGlobals), rwENGINEGLOBALSSIZE);
  _rwPluginRegistryReset(&frameTKList, sizeof(RwFrame), 0);
  _rwPluginRegistryReset(&cameraTKList, sizeof(RwCamera), 0);
  _rwPluginRegistryReset(&rasterTKList, sizeof(RwRaster), 0);
  _rwPluginRegistryReset(&imageTKList, sizeof(RwImage), 0);
  _rwPluginRegistryReset(&textureTKList, sizeof(RwTexture), 0);
  _rwPluginRegistryReset(&texDictTKList, sizeof(RwTexDictionary), 0);
}

// The order of registration is the order in which the modules open, and the reverse of the order
// in which they close. The error module therefore opens first and closes last. Moving a line also
// moves the offsets of the blocks after it.
RwBool CorePluginAttach() {
  bool ok = true;
  // The &= operator does not short-circuit, so later modules are still registered after one has
  // failed, and the failure shows only in the final result.
  ok &= RwEngineRegisterPlugin(sizeof(RwError), 0x40F, _rwErrorOpen, _rwErrorClose) >= 0;
  ok &= RwEngineRegisterPlugin(sizeof(RwVectorGlobals), 0x401, _rwVectorOpen, _rwVectorClose) >= 0;
  ok &= RwEngineRegisterPlugin(0, 0x40D, _rwColorOpen, _rwColorClose) >= 0;
  ok &= RwEngineRegisterPlugin(sizeof(RwMatrixGlobals), 0x402, _rwMatrixOpen, _rwMatrixClose) >= 0;
  ok &= RwEngineRegisterPlugin(sizeof(RwFrameGlobals), 0x403, _rwFrameOpen, _rwFrameClose) >= 0;
  ok &= RwEngineRegisterPlugin(sizeof(void*), 0x404, _rwStreamModuleOpen, _rwStreamModuleClose) >= 0;
  ok &= RwEngineRegisterPlugin(rwCAMERAMODULESIZE, 0x405, _rwCameraOpen, _rwCameraClose) >= 0;
  ok &= RwEngineRegisterPlugin(sizeof(RwImageGlobals), 0x406, _rwImageOpen, _rwImageClose) >= 0;
  ok &= RwEngineRegisterPlugin(rwRASTERMODULESIZE, 0x407, _rwRasterOpen, _rwRasterClose) >= 0;
  ok &= RwEngineRegisterPlugin(rwTEXTUREMODULESIZE, 0x408, _rwTextureOpen, _rwTextureClose) >= 0;
  ok &= RwEngineRegisterPlugin(rwPIPEMODULESIZE, 0x409, _rwRenderPipelineOpen, _rwRenderPipelineClose) >= 0;
  ok &= RwEngineRegisterPlugin(sizeof(void*), 0x412, _rwChunkGroupOpen, _rwChunkGroupClose) >= 0;
  ok &= _rwPipeAttach() != FALSE;
  ok &= RwEngineRegisterPlugin(rwIM3DMODULESIZE, 0x40A, _rwIm3DOpen, _rwIm3DClose) >= 0;
  ok &= RwEngineRegisterPlugin(sizeof(RwResourcesGlobals), 0x40B, _rwResourcesOpen, _rwResourcesClose) >= 0;
  return ok ? TRUE : FALSE;
}
