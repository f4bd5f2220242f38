// Engine core services that are not built yet (textures and texture dictionaries, worlds): each does the least its callers rely on. The built parts'
// headers are included so that callers of the start-up code find them here too.
#pragma once
#include "engine/core/rplight.h"
#include "engine/core/rwcamera.h"
#include "engine/core/rwengine.h"
#include "engine/core/rwframe.h"
#include "engine/core/rwimage.h"
#include "engine/core/rwmatrix.h"
#include "engine/core/rwplugin.h"
#include "engine/core/rwraster.h"
#include "engine/core/rwresources.h"
#include "engine/core/rwtypes.h"
#include "platform/types.h"

struct RpWorld;
struct RpWorldSector;

using RpWorldSectorCallBackRender = RpWorldSector* (*)(RpWorldSector*);

// ---- textures and dictionaries ----
struct RwTexDictionary;
struct RwTexture {
  RwRaster* raster;
  RwTexDictionary* dict;
  RwLLLink lInDictionary;
  RwChar name[32];
  RwChar mask[32];
  RwUInt32 filterAddressing;
  RwInt32 refCount;
};
struct RwTexDictionary {
  RwUInt8 type, subType, flags, privateFlags;
  void* parent;
  RwLinkList texturesInDict;
  RwLLLink lInInstance;
};
typedef RwTexture* (*RwTextureCallBack)(RwTexture* texture, void* data);

constexpr RwInt32 rwTEXTUREMODULESIZE = 64;
void* _rwTextureOpen(void* instance, RwInt32 offset, RwInt32 size);
void* _rwTextureClose(void* instance, RwInt32 offset, RwInt32 size);
RwTexture* RwTextureCreate(RwRaster* raster);
RwBool RwTextureDestroy(RwTexture* texture);
RwTexture* RwTextureAddRef(RwTexture* texture);
RwTexture* RwTextureSetName(RwTexture* texture, const RwChar* name);
RwTexture* RwTextureSetMaskName(RwTexture* texture, const RwChar* name);
// Finds a texture by name in the current dictionary (or every dictionary when none is current) and
// adds a reference; building textures from image files comes with the texture module.
RwTexture* RwTextureRead(const RwChar* name, const RwChar* maskName);
RwBool RwTextureSetMipmapping(RwBool enable);
RwBool RwTextureGetMipmapping();
RwBool RwTextureSetAutoMipmapping(RwBool enable);
RwBool RwTextureGetAutoMipmapping();
RwTexDictionary* RwTexDictionaryCreate();
RwBool RwTexDictionaryDestroy(RwTexDictionary* dict);
RwTexture* RwTexDictionaryAddTexture(RwTexDictionary* dict, RwTexture* texture);
const RwTexDictionary* RwTexDictionaryForAllTextures(const RwTexDictionary* dict, RwTextureCallBack cb, void* data);
RwTexDictionary* RwTexDictionarySetCurrent(RwTexDictionary* dict);
RwTexDictionary* RwTexDictionaryGetCurrent();

// ---- worlds ----
// Attaches the world library; so far only the modules that exist (materials, meshes, lights).
RwBool RpWorldPluginAttach();
RpWorld* RpWorldCreate(RwBBox* box);
s32 RpWorldDestroy(RpWorld* world);
RpWorld* RpWorldAddCamera(RpWorld* world, RwCamera* camera);
RpWorld* RpWorldRemoveCamera(RpWorld* world, RwCamera* camera);
RpWorld* RpWorldSetSectorRenderCallBack(RpWorld* world, RpWorldSectorCallBackRender cb);
RpWorld* RpWorldRender(RpWorld* world);

// Rebuilds mip levels 1 and up of a raster from level 0 through the texture module's mip-map callback.
RwBool RwTextureRasterGenerateMipmaps(RwRaster* raster, RwImage* image);
