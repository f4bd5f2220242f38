// Engine core services that are not built yet: each does the least its callers rely on.
#pragma once
#include "platform/types.h"

struct RwFrame;
struct RwCamera;
struct RwRaster;
struct RwImage;
struct RpWorld;
struct RpWorldSector;
struct RpLight;
struct RwStream;

struct RwV2d {
  f32 x, y;
};
struct RwV3d {
  f32 x, y, z;
};
struct RwBBox {
  RwV3d sup;
  RwV3d inf;
};
struct RwRGBA {
  u8 red, green, blue, alpha;
};
struct RwRGBAReal {
  f32 red, green, blue, alpha;
};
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
using RwImageCallBackRead = RwImage* (*)(const char* name);
using RwImageCallBackWrite = RwImage* (*)(RwImage* image, const char* name);

enum : s32 {
  rwRASTERTYPECAMERA = 0x02,
  rwRASTERTYPEZBUFFER = 0x01,
  rpLIGHTDIRECTIONAL = 1,
  rpLIGHTAMBIENT = 2,
  rwCOMBINEREPLACE = 0,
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

s32 RwEngineInit(void* memFuncs, u32 flags, u32 resArenaSize);
s32 RwEngineOpen(RwEngineOpenParams* params);
s32 RwEngineStart();
s32 RwEngineSetVideoMode(s32 mode);
s32 RwEngineGetCurrentVideoMode();
RwVideoMode* RwEngineGetVideoModeInfo(RwVideoMode* mode, s32 index);
s32 RwResourcesSetArenaSize(u32 size);
s32 RwRenderStateSet(s32 state, void* value);
s32 RwRenderStateGet(s32 state, void* value);

RwFrame* RwFrameCreate();
s32 RwFrameDestroy(RwFrame* frame);
RwFrame* RwFrameRotate(RwFrame* frame, const RwV3d* axis, f32 angle, s32 combine);
RwFrame* RwFrameGetParent(const RwFrame* frame);
RwFrame* RwFrameGetRoot(const RwFrame* frame);
RwFrame* RwFrameRemoveChild(RwFrame* child);
s32 RwFrameListSetAutoUpdate(s32 on);

RwCamera* RwCameraCreate();
s32 RwCameraDestroy(RwCamera* camera);
RwCamera* RwCameraSetFrame(RwCamera* camera, RwFrame* frame);
RwFrame* RwCameraGetFrame(const RwCamera* camera);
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

RwRaster* RwRasterCreate(s32 width, s32 height, s32 depth, s32 flags);
s32 RwRasterDestroy(RwRaster* raster);
s32 RwRasterGetWidth(const RwRaster* raster);
s32 RwRasterGetHeight(const RwRaster* raster);
s32 RwRasterGetDepth(const RwRaster* raster);
u8* RwRasterGetPixels(const RwRaster* raster);
void RwRasterSetPixels(RwRaster* raster, u8* pixels);
u8* RwRasterLock(RwRaster* raster, u8 level, s32 lockMode);
RwRaster* RwRasterUnlock(RwRaster* raster);

RwImage* RwImageCreate(s32 width, s32 height, s32 depth);
s32 RwImageDestroy(RwImage* image);
RwImage* RwImageAllocatePixels(RwImage* image);
RwImage* RwImageSetFromRaster(RwImage* image, RwRaster* raster);
s32 RwImageRegisterImageFormat(const char* extension, RwImageCallBackRead read, RwImageCallBackWrite write);

RpWorld* RpWorldCreate(RwBBox* box);
s32 RpWorldDestroy(RpWorld* world);
RpWorld* RpWorldAddCamera(RpWorld* world, RwCamera* camera);
RpWorld* RpWorldRemoveCamera(RpWorld* world, RwCamera* camera);
RpWorld* RpWorldSetSectorRenderCallBack(RpWorld* world, RpWorldSectorCallBackRender cb);
RpWorld* RpWorldRender(RpWorld* world);
s32 RpWorldPluginAttach();

RpLight* RpLightCreate(s32 type);
s32 RpLightDestroy(RpLight* light);
RpLight* RpLightSetColor(RpLight* light, const RwRGBAReal* colour);
RpLight* RpLightSetFrame(RpLight* light, RwFrame* frame);
