// Materials (shared, reference-counted) and material lists, with their stream forms.
#pragma once
#include "engine/core/rwtexture.h"
#include "engine/core/rwplugin.h"
#include "engine/ps2/p2core.h"

// Defines the material, the growable list that holds materials, and the calls that create, share,
// stream and release them. A material starts with one reference; RpMaterialAddRef adds one and
// RpMaterialDestroy removes one, freeing the material with the last. Lists take their own
// reference on append, so a caller still has to drop its own. The rights functions carry a
// pipeline's plugin id and data through the stream.
struct RwSurfaceProperties {
  RwReal ambient;
  RwReal specular;
  RwReal diffuse;
};

struct RpMaterial {
  // Holds a counted reference; replace it through RpMaterialSetTexture so the old texture is
  // released.
  RwTexture* texture;
  RwRGBA color;
  // Starts null. Its pluginId and pluginData are what the rights chunk stores.
  RxPipeline* pipeline;
  RwSurfaceProperties surfaceProps;
  RwInt16 refCount;
};

// Slots from numMaterials up to space are allocated but not initialised, so loops must stop at
// numMaterials.
struct RpMaterialList {
  RpMaterial** materials;
  RwInt32 numMaterials;
  RwInt32 space;
};

struct RpMaterialGlobals {
  RwFreeList* materialFreeList;
};

extern RwPluginRegistry materialTKList;
extern RwSurfaceProperties defaultSurfaceProperties;
extern RwUInt32 lastSeenRightsPluginId;
extern RwUInt32 lastSeenExtraData;

void* _rpMaterialOpen(void* instance, RwInt32 offset, RwInt32 size);
void* _rpMaterialClose(void* instance, RwInt32 offset, RwInt32 size);
RpMaterial* RpMaterialCreate();
RwBool RpMaterialDestroy(RpMaterial* material);
RpMaterial* RpMaterialSetTexture(RpMaterial* material, RwTexture* texture);
// Does not check for null; each call needs a matching RpMaterialDestroy.
inline RpMaterial* RpMaterialAddRef(RpMaterial* m) {
  ++m->refCount;
  return m;
}
void _rpMaterialSetDefaultSurfaceProperties(const RwSurfaceProperties* props);
RpMaterial* RpMaterialStreamRead(RwStream* stream);
RwInt32 RpMaterialRegisterPlugin(RwInt32 size, RwUInt32 pluginID, RwPluginObjectConstructor constructCB,
                                 RwPluginObjectDestructor destructCB, RwPluginObjectCopy copyCB);
RwInt32 RpMaterialRegisterPluginStream(RwUInt32 pluginID, RwPluginDataChunkReadCallBack readCB,
                                       RwPluginDataChunkWriteCallBack writeCB,
                                       RwPluginDataChunkGetSizeCallBack getSizeCB);
RwInt32 RpMaterialSetStreamRightsCallBack(RwUInt32 pluginID, RwPluginDataChunkRightsCallBack rightsCB);
RwStream* _rpReadMaterialRights(RwStream* stream, RwInt32 length, void* object, RwInt32 offset, RwInt32 size);
RwStream* _rpWriteMaterialRights(RwStream* stream, RwInt32 length, const void* object, RwInt32 offset, RwInt32 size);
RwInt32 _rpSizeMaterialRights(const void* object, RwInt32 offset, RwInt32 size);

RpMaterialList* _rpMaterialListInitialize(RpMaterialList* list);
RpMaterialList* _rpMaterialListDeinitialize(RpMaterialList* list);
// Returns null for an index outside the list and adds no reference to the material it returns.
RpMaterial* _rpMaterialListGetMaterial(const RpMaterialList* list, RwInt32 index);
// Returns the new slot's index, or -1 when the array cannot grow, in which case no reference is
// taken.
RwInt32 _rpMaterialListAppendMaterial(RpMaterialList* list, RpMaterial* material);
RwInt32 _rpMaterialListFindMaterialIndex(const RpMaterialList* list, const RpMaterial* material);
RpMaterialList* _rpMaterialListStreamRead(RwStream* stream, RpMaterialList* list);
