// The dungeon cameras: the follow camera "camera controler", whose second frame hangs under the
// player's frame and carries the main camera, tilting it with the floor's slope; and the scripted
// "move camera" and "round camera" that take the main camera off it for events.
#pragma once
#include "engine/core/rwcore.h"
#include "platform/types.h"

struct ProcessRecord;

constexpr s32 DNG_EVENT_CAMERAS = 35;

struct CameraCtrlWork {
  s32 state;  // 1 follow, 2 tilting
  s32 framesLeft;
  f32 tiltTarget;
  f32 tilted;
  f32 floorAngle;
  RwFrame* second;
};

struct MoveCameraWork {
  s32 state;
  s32 eventCamera;
  s32 framesLeft;
  RwV3d target;
};

struct RoundCameraWork {
  s32 state;
  s32 framesLeft;
  f32 target[3];
  f32 turned[3];
};

// The event cameras' orientations and positions; the move camera goes to the position of 1-34.
extern RwMatrix dungeonEventCamera[DNG_EVENT_CAMERAS];

ProcessRecord* k_createCameraCtrl(ProcessRecord* parent);
RwFrame* k_cameraGetSecondFrame(ProcessRecord* camera);
s32 k_cameraRotateAdjust(ProcessRecord* camera, const RwV3d* position, s32 frames);
// The floor's slope at the position along the player's facing, in degrees (half the slope, negative
// uphill); 0 when no floor with a slope vector is found under the probes.
s32 getFloorAngle(const RwV3d* position, f32* angle);
// The player's frame: the one the camera controller's second frame hangs under.
RwFrame* k_cameraGetPlayerFrame(ProcessRecord* camera);
ProcessRecord* k_createMoveCamera(ProcessRecord* parent, s32 eventCamera, s32 frames);
ProcessRecord* k_createRoundCamera(ProcessRecord* parent, s32 frames, f32 x, f32 y, f32 z);
