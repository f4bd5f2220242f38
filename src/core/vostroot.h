// The root process and the fixed draw passes that frame every frame's drawing.
#pragma once
#include "engine/core/rwimage.h"
#include "platform/types.h"

struct ProcessRecord;

struct RootWork {
  s32 state;
  ProcessRecord* child;
};

extern ProcessRecord* rootProcessId;
extern s32 VOST_WAIT_TMR;
extern s32 VOST_DEBUG_MENU_FLG;
extern ProcessRecord* pipeline3d;
extern RwImage* cameraImage;
extern s32 cameraImageCopy;

ProcessRecord* initRootTask();
void rootProcDell(ProcessRecord* self);
ProcessRecord* init3dDrawTask(ProcessRecord* parent);
ProcessRecord* initRCameraPostSwapDrawBeginTask();
ProcessRecord* initRCameraPostSwapDrawEndTask();
ProcessRecord* initMCameraBeginTask();
ProcessRecord* initMCameraPreEndTask();
ProcessRecord* initMCameraEndTask();
ProcessRecord* init3on2CameraBeginTask();
ProcessRecord* init3on2CameraEndTask();
ProcessRecord* initEtcCameraBeginTask();
ProcessRecord* initEtcCameraDrawTask();
ProcessRecord* initEtcCameraEndTask();
ProcessRecord* initShowRasterTask();
RwImage* createVostCameraImage();

// Gives the root `child` as the process it waits for (its last state), so that it starts neither the
// game sequence nor the debug menu while `child` lives; a child it started already is ended. For
// tests and benches that run screens on their own under a root.
void vostRootKeep(ProcessRecord* child);
