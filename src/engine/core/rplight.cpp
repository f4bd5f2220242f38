// Lights.
#include "engine/core/rplight.h"

#include <cstring>

#include "core/memory.h"
#include "engine/core/rwerror.h"
#include "engine/core/rwstream.h"

// Creates, destroys, recolours and stream-reads lights, which live in a free list kept in the
// engine instance's globals. _rpLightOpen has to run first, since it records the globals offset
// through which the other functions find that list. Creation fills the built-in fields and then
// runs the plugin constructors from lightTKList; destruction runs the plugin destructors, detaches
// the frame and returns the entry to the list.
RwPluginRegistry lightTKList = {sizeof(RpLight), sizeof(RpLight), 0, nullptr, nullptr};

static RwModuleInfo lightModule;
static RwFreeList lightFreeListSpace;

static RwFreeList* lightFreeList() { return RWMODULEGLOBAL(RpLightGlobals, lightModule).lightFreeList; }

// A light keeps no data derived from its frame's matrix, so the frame sync callback has nothing to
// update.
static RwObjectHasFrame* LightSync(RwObjectHasFrame* o) { return o; }

void* _rpLightOpen(void* instance, RwInt32 offset, RwInt32) {
  lightModule.globalsOffset = offset;
  // The entry size is taken from the registry at this moment, so plugin space added to lightTKList
  // later would not fit in the entries.
  RwFreeList* fl =
      RwFreeListCreateAndPreallocateSpace(lightTKList.sizeOfStruct, 32, 16, 1, &lightFreeListSpace, 0x40012);
  if (!fl) return nullptr;
  RWPLUGINOFFSET(RpLightGlobals, instance, offset)->lightFreeList = fl;
  ++lightModule.numInstances;
  return instance;
}

static void LightTidyDestroyLight(void* mem, void*) { RpLightDestroy(static_cast<RpLight*>(mem)); }

void* _rpLightClose(void* instance, RwInt32 offset, RwInt32) {
  RwFreeList*& fl = RWPLUGINOFFSET(RpLightGlobals, instance, offset)->lightFreeList;
  if (fl) {
    // Lights still in use go through RpLightDestroy, so plugin data and frame links are released
    // before the storage. The list pointer is cleared only afterwards because RpLightDestroy looks
    // it up again.
    RwFreeListForAllUsed(fl, LightTidyDestroyLight, nullptr);
    RwFreeListDestroy(fl);
  }
  fl = nullptr;
  --lightModule.numInstances;
  return instance;
}

RpLight* RpLightCreate(RwInt32 type) {
  auto* l = static_cast<RpLight*>(RwFreeListAlloc(lightFreeList(), 0x30012));
  if (!l) {
    rwErrorRecord(E_RW_NOMEM);
    return nullptr;
  }
  l->object.object.type = rpLIGHT;
  // Only the low byte of the kind is kept.
  l->object.object.subType = RwUInt8(type);
  l->object.object.flags = rpLIGHTLIGHTATOMICS | rpLIGHTLIGHTWORLD;
  l->object.object.privateFlags = rpLIGHTPRIVATENOCHROMA;
  l->object.object.parent = nullptr;
  rwLLLinkInitialize(&l->object.lFrame);
  l->object.sync = LightSync;
  l->radius = 0.0f;
  l->color = {1.0f, 1.0f, 1.0f, 1.0f};
  l->minusCosAngle = 0.0f;
  rwLinkListInitialize(&l->WorldSectorsInLight);
  rwLLLinkInitialize(&l->inWorld);
  // One behind the global counter, so a new light does not carry the current stamp; a counter of 0
  // wraps to 0xFFFF.
  l->lightFrame = RwUInt16(RWSRCGLOBAL(lightFrame) - 1);
  // On failure the entry is freed directly, because RpLightDestroy would also deinitialise the
  // plugin data.
  if (!_rwPluginRegistryInitObject(&lightTKList, l)) {
    RwFreeListFree(lightFreeList(), l);
    return nullptr;
  }
  return l;
}

RwBool RpLightDestroy(RpLight* l) {
  _rwPluginRegistryDeInitObject(&lightTKList, l);
  _rwObjectHasFrameReleaseFrame(l);
  RwFreeListFree(lightFreeList(), l);
  return TRUE;
}

RpLight* RpLightSetColor(RpLight* l, const RwRGBAReal* c) {
  l->color = *c;
  // Exact comparison without alpha: (0.5, 0.5, 0.5) counts as grey whatever its alpha.
  if (c->red == c->green && c->red == c->blue) l->object.object.privateFlags = rpLIGHTPRIVATENOCHROMA;
  else l->object.object.privateFlags = 0;
  return l;
}

// Copying the bytes avoids an unaligned or aliased float access.
static RwReal f32At(const RwUInt8* p) {
  RwReal f;
  std::memcpy(&f, p, 4);
  return f;
}

RpLight* RpLightStreamRead(RwStream* stream) {
  RwUInt32 length, version;
  if (!RwStreamFindChunk(stream, rwID_STRUCT, &length, &version)) return nullptr;
  // Layout: radius at 0, red, green and blue at 4, 8 and 12, minusCosAngle at 16, flags at 20,
  // kind at 22. Alpha is not stored and keeps the 1.0 from RpLightCreate.
  RwUInt8 rec[24] = {};
  if (!_rwStreamReadStruct(stream, rec, 24, length)) return nullptr;
  RwUInt16 flags = RwUInt16(rec[20] | rec[21] << 8);
  RwUInt16 kind = RwUInt16(rec[22] | rec[23] << 8);
  RpLight* l = RpLightCreate(kind & 0xFF);
  if (!l) return nullptr;
  l->radius = f32At(rec);
  l->color.red = f32At(rec + 4);
  l->color.green = f32At(rec + 8);
  l->color.blue = f32At(rec + 12);
  l->minusCosAngle = f32At(rec + 16);
  // The colour was written field by field, so the grey flag that RpLightSetColor would maintain is
  // worked out here.
  l->object.object.privateFlags =
      (l->color.red == l->color.green && l->color.red == l->color.blue) ? rpLIGHTPRIVATENOCHROMA : 0;
  l->object.object.flags = RwUInt8(flags & 0xFF);
  if (!_rwPluginRegistryReadDataChunks(&lightTKList, stream, l)) {
    // The half-read light is not handed out, so it is released here rather than leaked.
    RpLightDestroy(l);
    return nullptr;
  }
  return l;
}

RwInt32 RpLightRegisterPlugin(RwInt32 size, RwUInt32 id, RwPluginObjectConstructor c, RwPluginObjectDestructor d,
                              RwPluginObjectCopy cp) {
  return _rwPluginRegistryAddPlugin(&lightTKList, size, id, c, d, cp);
}

RwInt32 RpLightRegisterPluginStream(RwUInt32 id, RwPluginDataChunkReadCallBack r, RwPluginDataChunkWriteCallBack w,
                                    RwPluginDataChunkGetSizeCallBack g) {
  return _rwPluginRegistryAddPluginStream(&lightTKList, id, r, w, g);
}
