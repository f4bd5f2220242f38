// Camera begin, end and clear on the PS2 device.
#pragma once
#include "engine/core/rwcamera.h"
#include "engine/core/rwtypes.h"

// The device's camera extension: the guard-band frustum, the region the GS can draw unclipped.
struct SkyCameraExt {
  RwV3d guardCorners[8];
  RwFrustumPlane guardPlanes[6];
};

extern RwInt32 skyCameraExt;
inline SkyCameraExt* CAMERAEXTFROMCAMERA(RwCamera* c) {
  return reinterpret_cast<SkyCameraExt*>(reinterpret_cast<RwUInt8*>(c) + skyCameraExt);
}

RwBool SkyCameraBeginUpdate(void* target, void* camera, RwInt32 value);
RwBool SkyCameraEndUpdate(void* target, void* camera, RwInt32 value);
RwBool SkyCameraClear(void* camera, void* colour, RwInt32 flags);
// The half-line offset of frame-rendered interlaced modes (bit 35 of XYOFFSET), from the flips
// queued and done.
RwUInt32 skyHalfLineOffset();
