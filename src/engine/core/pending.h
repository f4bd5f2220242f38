// Engine core services that are not built yet (life cycle, cameras, rasters, textures and texture
// dictionaries, worlds, render states): each does the least its callers rely on. The built parts'
// headers are included so that callers of the start-up code find them here too.
#pragma once
#include "engine/core/rplight.h"
#include "engine/core/rwframe.h"
#include "engine/core/rwimage.h"
#include "engine/core/rwmatrix.h"
#include "engine/core/rwplugin.h"
#include "engine/core/rwresources.h"
#include "engine/core/rwtypes.h"
#include "platform/types.h"

struct RwCamera;
struct RpWorld;
struct RpWorldSector;

struct RwRect {
  s32 x, y, w, h;
};
struct RwVideoMode {
  s32 width;
  s32 height;
  s32 depth;
  u32 flags;
  s32 refRate;
  u32 format;
};
struct RwEngineOpenParams {
  void* displayID;
};

using RpWorldSectorCallBackRender = RpWorldSector* (*)(RpWorldSector*);

enum : s32 {
  rwRASTERTYPECAMERA = 0x02,
  rwRASTERTYPEZBUFFER = 0x01,
  rwCAMERACLEARIMAGE = 0x1,
  rwCAMERACLEARZ = 0x2,
  rwVIDEOMODEEXCLUSIVE = 0x1,
  rwRASTERLOCKREAD = 0x02,
};

enum RwRenderState : s32 {
  rwRENDERSTATETEXTURERASTER = 1,
  rwRENDERSTATEFOGENABLE = 14,
  rwRENDERSTATEFOGCOLOR = 15,
  rwRENDERSTATEFOGTYPE = 16,
  rwRENDERSTATEZTESTENABLE = 6,
  rwRENDERSTATEZWRITEENABLE = 8,
};
constexpr s32 rwFOGTYPELINEAR = 1;

// ---- engine life cycle ----
RwBool RwEngineInit(const RwMemoryFunctions* memFuncs, RwUInt32 initFlags, RwUInt32 resArenaSize);
RwBool RwEngineOpen(void* openParams);
RwBool RwEngineStart();
s32 RwEngineSetVideoMode(s32 mode);
s32 RwEngineGetCurrentVideoMode();
RwVideoMode* RwEngineGetVideoModeInfo(RwVideoMode* mode, s32 index);
s32 RwRenderStateSet(s32 state, void* value);
s32 RwRenderStateGet(s32 state, void* value);

// ---- cameras ----
constexpr RwInt32 rwCAMERABASESIZE = 256;
constexpr RwInt32 rwCAMERAMODULESIZE = 16;
void* _rwCameraOpen(void* instance, RwInt32 offset, RwInt32 size);
void* _rwCameraClose(void* instance, RwInt32 offset, RwInt32 size);
RwCamera* RwCameraCreate();
s32 RwCameraDestroy(RwCamera* camera);
RwCamera* RwCameraSetFrame(RwCamera* camera, RwFrame* frame);
RwFrame* RwCameraGetFrame(const RwCamera* camera);
struct RwRaster;
RwCamera* RwCameraSetRaster(RwCamera* camera, RwRaster* raster);
RwRaster* RwCameraGetRaster(const RwCamera* camera);
RwCamera* RwCameraSetZRaster(RwCamera* camera, RwRaster* raster);
RwRaster* RwCameraGetZRaster(const RwCamera* camera);
RwCamera* RwCameraSetFarClipPlane(RwCamera* camera, f32 farClip);
RwCamera* RwCameraSetNearClipPlane(RwCamera* camera, f32 nearClip);
RwCamera* RwCameraSetViewWindow(RwCamera* camera, const RwV2d* viewWindow);
RwCamera* RwCameraSetFogDistance(RwCamera* camera, f32 distance);
RwCamera* RwCameraClear(RwCamera* camera, RwRGBA* colour, s32 clearMode);
RwCamera* RwCameraBeginUpdate(RwCamera* camera);
RwCamera* RwCameraEndUpdate(RwCamera* camera);
RwCamera* RwCameraShowRaster(RwCamera* camera, void* dev, u32 flags);
RwCamera* RwCameraSetViewOffset(RwCamera* camera, const RwV2d* offset);
RwCamera* RwCameraSetProjection(RwCamera* camera, s32 projection);  // 1 perspective, 2 parallel
RwCamera* _rwCameraSetFogDistanceDirect(RwCamera* camera, f32 distance);
const RwV2d* RwCameraGetViewWindow(const RwCamera* camera);
const RwV2d* RwCameraGetViewOffset(const RwCamera* camera);
f32 RwCameraGetNearClipPlane(const RwCamera* camera);
f32 RwCameraGetFarClipPlane(const RwCamera* camera);
f32 RwCameraGetFogDistance(const RwCamera* camera);
s32 RwCameraGetProjection(const RwCamera* camera);

// ---- rasters ----
struct RwRaster {
  RwRaster* parent;
  RwUInt8* cpPixels;
  RwUInt8* palette;
  RwInt32 width, height, depth, stride;
  RwInt16 nOffsetX, nOffsetY;
  RwUInt8 cType;
  RwUInt8 cFlags;
  RwUInt8 privateFlags;
  RwUInt8 cFormat;
  RwUInt8* originalPixels;
  RwInt32 originalWidth, originalHeight, originalStride;
};
constexpr RwInt32 rwRASTERMODULESIZE = 16;
void* _rwRasterOpen(void* instance, RwInt32 offset, RwInt32 size);
void* _rwRasterClose(void* instance, RwInt32 offset, RwInt32 size);
inline RwInt32 RwRasterGetFormat(const RwRaster* r) { return (RwInt32(r->cFormat) << 8) | r->cType; }
RwRaster* RwRasterCreate(s32 width, s32 height, s32 depth, s32 flags);
s32 RwRasterDestroy(RwRaster* raster);
s32 RwRasterGetWidth(const RwRaster* raster);
s32 RwRasterGetHeight(const RwRaster* raster);
s32 RwRasterGetDepth(const RwRaster* raster);
u8* RwRasterGetPixels(const RwRaster* raster);
void RwRasterSetPixels(RwRaster* raster, u8* pixels);
u8* RwRasterLock(RwRaster* raster, u8 level, s32 lockMode);
RwRaster* RwRasterUnlock(RwRaster* raster);
RwImage* RwImageSetFromRaster(RwImage* image, RwRaster* raster);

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
