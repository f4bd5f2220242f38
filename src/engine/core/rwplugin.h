// Plugin registries (per object kind, and the engine globals for module blocks), extension chunks,
// the engine globals record and the core module attachment.
#pragma once
#include "engine/core/rwerror.h"
#include "engine/core/rwmemory.h"
#include "engine/core/rwtypes.h"

// Declares how plugins extend objects and the engine globals with their own data. A registry holds
// the running object size and a list of entries, and each entry ties a plugin ID to a byte range
// and its callbacks. Registration returns the offset of that range, which the offset macros turn
// into a typed pointer. Module blocks are placed the same way behind the RwGlobals record, in the
// block RwEngineInstance points to.
struct RwStream;

// Returning null reports failure: the plugins constructed before it are destroyed and the object's
// initialisation fails.
typedef void* (*RwPluginObjectConstructor)(void* object, RwInt32 offsetInObject, RwInt32 sizeInObject);
// The return value is ignored, so a destructor has no way to stop the teardown.
typedef void* (*RwPluginObjectDestructor)(void* object, RwInt32 offsetInObject, RwInt32 sizeInObject);
typedef void* (*RwPluginObjectCopy)(void* dstObject, const void* srcObject, RwInt32 offsetInObject,
                                    RwInt32 sizeInObject);
// Must consume exactly binaryLength bytes, which excludes the chunk header. Null aborts reading of
// the whole extension.
typedef RwStream* (*RwPluginDataChunkReadCallBack)(RwStream* stream, RwInt32 binaryLength, void* object,
                                                   RwInt32 offsetInObject, RwInt32 sizeInObject);
// Here binaryLength is the value the size callback has just returned, and its header is already in
// the stream. Null aborts the write.
typedef RwStream* (*RwPluginDataChunkWriteCallBack)(RwStream* stream, RwInt32 binaryLength, const void* object,
                                                    RwInt32 offsetInObject, RwInt32 sizeInObject);
// Returns the payload size without the chunk header. Zero or a negative value means there is
// nothing to save, and no chunk is written for the plugin.
typedef RwInt32 (*RwPluginDataChunkGetSizeCallBack)(const void* object, RwInt32 offsetInObject,
                                                    RwInt32 sizeInObject);
// Called after the extension has been read, whether or not the stream held data for the plugin.
// FALSE makes the read fail.
typedef RwBool (*RwPluginDataChunkAlwaysCallBack)(void* object, RwInt32 offsetInObject, RwInt32 sizeInObject);
typedef RwBool (*RwPluginDataChunkRightsCallBack)(void* object, RwInt32 offsetInObject, RwInt32 sizeInObject,
                                                  RwUInt32 extraData);

struct RwPluginRegEntry;

// The layout of one kind of object: the base struct followed by the plugin ranges in registration
// order.
struct RwPluginRegistry {
  // The full size including all plugins registered so far, which is also the offset the next
  // plugin will get.
  RwInt32 sizeOfStruct;
  // The size without plugins, to which closing the registries returns sizeOfStruct.
  RwInt32 origSizeOfStruct;
  // Upper limit for sizeOfStruct, where 0 means unlimited. A plugin that would exceed it is
  // refused.
  RwInt32 maxSizeOfStruct;
  RwPluginRegEntry* firstRegEntry;
  RwPluginRegEntry* lastRegEntry;
};

// One plugin's range and callbacks. The stream, always and rights callbacks may be null and are
// tested before use, while the constructor, destructor and copy pointers are filled with defaults
// at registration.
struct RwPluginRegEntry {
  RwInt32 offset;
  // The size as requested. The range reserved in the object may be larger because of rounding.
  RwInt32 size;
  RwUInt32 pluginID;
  RwPluginDataChunkReadCallBack readCB;
  RwPluginDataChunkWriteCallBack writeCB;
  RwPluginDataChunkGetSizeCallBack getSizeCB;
  RwPluginDataChunkAlwaysCallBack alwaysCB;
  RwPluginDataChunkRightsCallBack rightsCB;
  RwPluginObjectConstructor constructCB;
  RwPluginObjectDestructor destructCB;
  RwPluginObjectCopy copyCB;
  RwPluginRegEntry* nextRegEntry;
  // The back link serves teardown and the unwinding of a failed construction, which both run in
  // reverse.
  RwPluginRegEntry* prevRegEntry;
  // Lets the registry close find and reset the owner when it has only the entry in hand.
  RwPluginRegistry* parentRegistry;
};

// Plugin data on the host is rounded to the pointer size so that plugin records holding pointers
// stay naturally aligned (the console's 4-byte rounding would misalign them on a 64-bit host).
constexpr RwInt32 rwPLUGINALIGN = (RwInt32)sizeof(void*);

// Room for the RwGlobals record and all module blocks together. The block is a static array that
// cannot grow, so this value is also the engine registry's maximum, and a module that does not fit
// gets -1.
constexpr RwInt32 rwENGINEGLOBALSSIZE = 16384;

// The offset counts bytes from the start of the object, hence the cast to a byte pointer first.
// The offset is not checked, so a -1 from a failed registration must be caught before it gets
// here.
#define RWPLUGINOFFSET(type, base, offset) (reinterpret_cast<type*>(reinterpret_cast<RwUInt8*>(base) + (offset)))
#define RWPLUGINOFFSETCONST(type, base, offset) \
  (reinterpret_cast<const type*>(reinterpret_cast<const RwUInt8*>(base) + (offset)))

// ---- the engine globals ----
typedef RwBool (*RwSystemFunc)(RwInt32 request, void* out, void* inOut, RwInt32 in);
typedef RwBool (*RwStandardFunc)(void* out, void* inOut, RwInt32 in);

struct RwDevice {
  RwReal gammaCorrection;
  RwSystemFunc fpSystem;
  RwReal zBufferNear;
  RwReal zBufferFar;
  void* fpRenderStateSet;
  void* fpRenderStateGet;
  void* fpIm2DRenderLine;
  void* fpIm2DRenderTriangle;
  void* fpIm2DRenderPrimitive;
  void* fpIm2DRenderIndexedPrimitive;
  void* fpExtra[4];
};

constexpr RwInt32 rwSTANDARDNUMOFSTANDARD = 29;

enum RwEngineStatus : RwInt32 {
  rwENGINESTATUSIDLE = 0,
  rwENGINESTATUSINITED = 1,
  rwENGINESTATUSOPENED = 2,
  rwENGINESTATUSSTARTED = 3,
};

// The fixed head of the globals block. Its size is the base size of the engine registry, so adding
// a field moves every module block and leaves less room for them.
struct RwGlobals {
  void* curCamera;
  void* curWorld;
  RwUInt16 renderFrame;
  RwUInt16 lightFrame;
  RwDevice dOpenDevice;
  RwStandardFunc stdFunc[rwSTANDARDNUMOFSTANDARD];
  RwLinkList dirtyFrameList;
  RwFileFunctions fileFuncs;
  RwStringFunctions stringFuncs;
  RwMemoryFunctions memoryFuncs;
  RwFreeListAllocFn memoryAlloc;
  RwFreeListFreeFn memoryFree;
  RwInt32 engineStatus;
  RwUInt32 resArenaInitSize;
};

extern void* RwEngineInstance;  // the 16 KB globals block; the RwGlobals record stands at its start
#define RWSRCGLOBAL(field) (reinterpret_cast<RwGlobals*>(RwEngineInstance)->field)
// Yields the module's block as an lvalue. It is valid only once the module's open function has
// stored its offset in globalsOffset; with an offset of 0 it would address the RwGlobals record
// instead.
#define RWMODULEGLOBAL(type, module) \
  (*reinterpret_cast<type*>(reinterpret_cast<RwUInt8*>(RwEngineInstance) + (module).globalsOffset))

extern RwPluginRegistry engineTKList;
extern RwPluginRegistry frameTKList;
extern RwPluginRegistry cameraTKList;
extern RwPluginRegistry rasterTKList;
extern RwPluginRegistry imageTKList;
extern RwPluginRegistry textureTKList;
extern RwPluginRegistry texDictTKList;

// Returns the plugin's byte offset in the object, or -1. Keep the result or query it later by ID,
// since it depends on which plugins were registered earlier.
RwInt32 _rwPluginRegistryAddPlugin(RwPluginRegistry* reg, RwInt32 size, RwUInt32 pluginID,
                                   RwPluginObjectConstructor constructCB, RwPluginObjectDestructor destructCB,
                                   RwPluginObjectCopy copyCB);
// This and the next two functions only add callbacks to an existing entry, so the plugin must be
// registered first; otherwise they return -1.
RwInt32 _rwPluginRegistryAddPluginStream(RwPluginRegistry* reg, RwUInt32 pluginID,
                                         RwPluginDataChunkReadCallBack readCB,
                                         RwPluginDataChunkWriteCallBack writeCB,
                                         RwPluginDataChunkGetSizeCallBack getSizeCB);
RwInt32 _rwPluginRegistryAddPlgnStrmlwysCB(RwPluginRegistry* reg, RwUInt32 pluginID,
                                           RwPluginDataChunkAlwaysCallBack alwaysCB);
RwInt32 _rwPluginRegistryAddPlgnStrmRightsCB(RwPluginRegistry* reg, RwUInt32 pluginID,
                                             RwPluginDataChunkRightsCallBack rightsCB);
RwInt32 _rwPluginRegistryGetPluginOffset(const RwPluginRegistry* reg, RwUInt32 pluginID);
// Expects memory of at least sizeOfStruct bytes. It touches only the plugin ranges, through their
// constructors, and leaves the base struct to the caller.
const RwPluginRegistry* _rwPluginRegistryInitObject(const RwPluginRegistry* reg, void* object);
const RwPluginRegistry* _rwPluginRegistryDeInitObject(const RwPluginRegistry* reg, void* object);
const RwPluginRegistry* _rwPluginRegistryCopyObject(const RwPluginRegistry* reg, void* dstObject,
                                                    const void* srcObject);
RwInt32 _rwPluginRegistryGetSize(const RwPluginRegistry* reg, const void* object);
const RwPluginRegistry* _rwPluginRegistryWriteDataChunks(const RwPluginRegistry* reg, RwStream* stream,
                                                         const void* object);
const RwPluginRegistry* _rwPluginRegistryReadDataChunks(const RwPluginRegistry* reg, RwStream* stream,
                                                        void* object);
// Moves the stream past the next extension without needing an object, for callers that discard the
// plugin data.
const RwPluginRegistry* _rwPluginRegistrySkipDataChunks(const RwPluginRegistry* reg, RwStream* stream);
const RwPluginRegistry* _rwPluginRegistryInvokeRights(const RwPluginRegistry* reg, RwUInt32 id, void* obj,
                                                      RwUInt32 extraData);
RwBool _rwPluginRegistryOpen();
RwBool _rwPluginRegistryClose();
// Puts a registry back to its base size with no entries (tests and module close).
void _rwPluginRegistryReset(RwPluginRegistry* reg, RwInt32 baseSize, RwInt32 maxSize);

RwInt32 RwEngineRegisterPlugin(RwInt32 size, RwUInt32 pluginID, RwPluginObjectConstructor initCB,
                               RwPluginObjectDestructor termCB);
RwInt32 RwEngineGetPluginOffset(RwUInt32 pluginID);
RwBool CorePluginAttach();
// Sets the registries' base sizes and empties them: the first step of engine initialisation.
void _rwPluginRegistriesSetUp();

RwInt32 RwFrameRegisterPluginStream(RwUInt32 pluginID, RwPluginDataChunkReadCallBack readCB,
                                    RwPluginDataChunkWriteCallBack writeCB,
                                    RwPluginDataChunkGetSizeCallBack getSizeCB);
RwInt32 RwTextureRegisterPluginStream(RwUInt32 pluginID, RwPluginDataChunkReadCallBack readCB,
                                      RwPluginDataChunkWriteCallBack writeCB,
                                      RwPluginDataChunkGetSizeCallBack getSizeCB);
RwInt32 RwImageRegisterPlugin(RwInt32 size, RwUInt32 pluginID, RwPluginObjectConstructor constructCB,
                              RwPluginObjectDestructor destructCB, RwPluginObjectCopy copyCB);
RwInt32 RwFrameRegisterPlugin(RwInt32 size, RwUInt32 pluginID, RwPluginObjectConstructor constructCB,
                              RwPluginObjectDestructor destructCB, RwPluginObjectCopy copyCB);
RwInt32 RwTextureRegisterPlugin(RwInt32 size, RwUInt32 pluginID, RwPluginObjectConstructor constructCB,
                                RwPluginObjectDestructor destructCB, RwPluginObjectCopy copyCB);
RwInt32 RwTexDictionaryRegisterPlugin(RwInt32 size, RwUInt32 pluginID, RwPluginObjectConstructor constructCB,
                                      RwPluginObjectDestructor destructCB, RwPluginObjectCopy copyCB);

// The engine instance count (successful opens); registration is refused once it is non-zero.
extern RwInt32 _rwEngineNumInstances;
