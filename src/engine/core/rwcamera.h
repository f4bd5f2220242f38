// Cameras: a view on a frame with its view window, clip planes and projection, the view matrix and
// frustum rebuilt whenever it changes, and the begin/end update that hand over to the device.
#pragma once
#include "engine/core/rwframe.h"
#include "engine/core/rwmatrix.h"
#include "engine/core/rwplugin.h"
#include "engine/core/rwraster.h"
#include "engine/core/rwtypes.h"

// Holds the camera record and the calls that work on it. The inline accessors just read or write
// the record, while the setters for window, offset, clip planes and projection also refresh the
// derived fields or mark the camera's frame so that CameraSync rebuilds them. Writing those inputs
// directly therefore leaves matrix, planes and z mapping stale. Drawing belongs between
// RwCameraBeginUpdate and RwCameraEndUpdate, and the frustum test relies on planes from the last
// sync.
struct RwCamera;
typedef RwCamera* (*RwCameraBeginUpdateFunc)(RwCamera* camera);
typedef RwCamera* (*RwCameraEndUpdateFunc)(RwCamera* camera);

// RwCameraSetProjection accepts just the perspective and parallel values; zero is refused with an
// error.
enum RwCameraProjection : RwUInt32 {
  rwNACAMERAPROJECTION = 0,
  rwPERSPECTIVE = 1,
  rwPARALLEL = 2,
};
// Bits that can be combined: 0x3 asks for both image and z. The mode is passed to the device as it
// stands.
enum RwCameraClearMode : RwInt32 {
  rwCAMERACLEARIMAGE = 0x1,
  rwCAMERACLEARZ = 0x2,
};
// Outside is zero, so a result used as a condition means at least possibly visible.
enum RwFrustumTestResult : RwInt32 {
  rwSPHEREOUTSIDE = 0,
  rwSPHEREBOUNDARY = 1,
  rwSPHEREINSIDE = 2,
};

// A point p lies on the plane when dot(normal, p) equals distance; in the frustum a larger value
// means outside.
struct RwPlane {
  RwV3d normal;
  RwReal distance;
};
struct RwFrustumPlane {
  RwPlane plane;
  // Derived from the signs of the normal's components, so they must be set again whenever the
  // normal changes.
  RwUInt8 closestX, closestY, closestZ, pad;
};
struct RwSphere {
  RwV3d center;
  RwReal radius;
};

struct RwCamera {
  // Must stay the first member: the frame's sync callback casts this object back to the camera.
  RwObjectHasFrame object;  // type 4
  RwUInt32 projectionType;
  RwCameraBeginUpdateFunc beginUpdate;
  RwCameraEndUpdateFunc endUpdate;
  RwMatrix viewMatrix;
  // Both rasters are merely referenced; creating or destroying a camera neither makes nor frees
  // them.
  RwRaster* frameBuffer;
  RwRaster* zBuffer;
  // Half the width and height of the view at depth 1: a window of 0.5 spans -0.5 to 0.5 there.
  RwV2d viewWindow;
  // One over viewWindow, kept in step by RwCameraSetViewWindow.
  RwV2d recipViewWindow;
  RwV2d viewOffset;
  RwReal nearPlane;
  RwReal farPlane;
  RwReal fogPlane;
  // Device z is zShift + zScale / z in perspective and zShift + zScale * z in parallel projection.
  RwReal zScale, zShift;
  // In order: far, near, then the sides towards -right, +up, +right and -up, with normals pointing
  // outwards.
  RwFrustumPlane frustumPlanes[6];
  RwBBox frustumBoundBox;
  // World space: 0-3 on the near plane and 4-7 on the far plane, in the same order round, so
  // corner i and corner i + 4 share an edge.
  RwV3d frustumCorners[8];
};
constexpr RwUInt8 rwCAMERA = 4;

struct RwCameraGlobals {
  RwFreeList* cameraFreeList;
};
constexpr RwInt32 rwCAMERAMODULESIZE = 16;
void* _rwCameraOpen(void* instance, RwInt32 offset, RwInt32 size);
void* _rwCameraClose(void* instance, RwInt32 offset, RwInt32 size);

RwCamera* RwCameraCreate();
RwBool RwCameraDestroy(RwCamera* camera);
RwCamera* RwCameraSetFrame(RwCamera* camera, RwFrame* frame);
inline RwFrame* RwCameraGetFrame(const RwCamera* c) { return rwObjectHasFrameGetFrame(&c->object); }
inline RwCamera* RwCameraSetRaster(RwCamera* c, RwRaster* r) {
  c->frameBuffer = r;
  return c;
}
inline RwRaster* RwCameraGetRaster(const RwCamera* c) { return c->frameBuffer; }
inline RwCamera* RwCameraSetZRaster(RwCamera* c, RwRaster* r) {
  c->zBuffer = r;
  return c;
}
inline RwRaster* RwCameraGetZRaster(const RwCamera* c) { return c->zBuffer; }
inline RwReal RwCameraGetNearClipPlane(const RwCamera* c) { return c->nearPlane; }
inline RwReal RwCameraGetFarClipPlane(const RwCamera* c) { return c->farPlane; }
inline RwReal RwCameraGetFogDistance(const RwCamera* c) { return c->fogPlane; }
inline RwCamera* RwCameraSetFogDistance(RwCamera* c, RwReal d) {
  // No sync is needed, as neither the view matrix nor the frustum depends on the fog distance.
  c->fogPlane = d;
  return c;
}
inline RwInt32 RwCameraGetProjection(const RwCamera* c) { return RwInt32(c->projectionType); }
inline const RwV2d* RwCameraGetViewWindow(const RwCamera* c) { return &c->viewWindow; }
inline const RwV2d* RwCameraGetViewOffset(const RwCamera* c) { return &c->viewOffset; }
// Sets the fog distance without marking the camera for synchronisation (the camera chunk reader).
RwCamera* _rwCameraSetFogDistanceDirect(RwCamera* camera, RwReal distance);
// Points into the camera, so its contents change with the next sync.
inline RwMatrix* RwCameraGetViewMatrix(RwCamera* c) { return &c->viewMatrix; }
RwCamera* RwCameraSetViewWindow(RwCamera* camera, const RwV2d* viewWindow);
RwCamera* RwCameraSetViewOffset(RwCamera* camera, const RwV2d* offset);
RwCamera* RwCameraSetNearClipPlane(RwCamera* camera, RwReal nearClip);
RwCamera* RwCameraSetFarClipPlane(RwCamera* camera, RwReal farClip);
RwCamera* RwCameraSetProjection(RwCamera* camera, RwUInt32 projection);
RwCamera* RwCameraBeginUpdate(RwCamera* camera);
RwCamera* RwCameraEndUpdate(RwCamera* camera);
RwCamera* RwCameraClear(RwCamera* camera, RwRGBA* colour, RwInt32 clearMode);
RwCamera* RwCameraShowRaster(RwCamera* camera, void* dev, RwUInt32 flags);
RwInt32 RwCameraFrustumTestSphere(const RwCamera* camera, const RwSphere* sphere);
RwInt32 RwCameraRegisterPlugin(RwInt32 size, RwUInt32 pluginID, RwPluginObjectConstructor constructCB,
                               RwPluginObjectDestructor destructCB, RwPluginObjectCopy copyCB);
RwInt32 RwCameraRegisterPluginStream(RwUInt32 pluginID, RwPluginDataChunkReadCallBack readCB,
                                     RwPluginDataChunkWriteCallBack writeCB,
                                     RwPluginDataChunkGetSizeCallBack getSizeCB);
RwInt32 RwCameraGetPluginOffset(RwUInt32 pluginID);
RwCamera* RwCameraGetCurrentCamera();

RwCamera* CameraBeginUpdate(RwCamera* camera);
RwCamera* CameraEndUpdate(RwCamera* camera);
RwCamera* CameraSync(RwCamera* camera);
RwCamera* CameraUpdateZShiftScale(RwCamera* camera);
void CameraBuildPerspViewMatrix(RwCamera* camera);
void CameraBuildParallelViewMatrix(RwCamera* camera);
void CameraBuildPerspClipPlanes(RwCamera* camera);
void CameraBuildParallelClipPlanes(RwCamera* camera);
// The device's pipeline set-up at every camera begin (nothing to do on this device).
void _rwPipeInitForCamera();
