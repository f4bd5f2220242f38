// The spine of the program: start-up of the console services, the engine and the middleware, the
// per-frame step and the outer loop that keeps a root process alive.
#pragma once
#include "engine/core/rplight.h"
#include "engine/core/rpworld.h"
#include "engine/core/rwcamera.h"
#include "engine/core/rwframe.h"
#include "engine/core/rwraster.h"
#include "engine/core/rwtypes.h"
#include "platform/types.h"

struct ProcessRecord;

extern u64 HighCount;
extern s32 vostGameTickCount;
extern RpWorld* World[2];
extern RpWorld* Collision[2];
extern s32 activeWorldIdx;
extern RwCamera* CameraA;
extern RpLight* AmbientLight;
extern RpLight* MainLight;
extern RwRGBA vostBgColorA;
extern u32 renderStat[18];
extern s32 vostWorldFog;
extern u8 vostWorldFogColorR, vostWorldFogColorG, vostWorldFogColorB, vostWorldFogColorA;
// Set until the program's first frame, which only counts itself (see Idle).
extern bool vostIdleFirstFrame;

// The program's entry: prints "qrt604" and runs vostMain, which never returns.
int vost_main();
void vostMain();
void initializePS2();
void initializeRWG();
void initializeUser();
// One pass of the outer loop: a root process, a game reset, frames while the root exists.
void vostMainCycle();
s32 Idle();
void initVostGame();
s32 TimerHandler(s32 cause);
void adx_err_func(void* obj, char* message);
// The free-running millisecond clock: (HighCount | timer-0 count) / 9216.
u32 vostMilliseconds();

RwCamera* vostCameraCreate(s32 width, s32 height, s32 zBuffer);
void vostCameraSize(RwCamera* camera, RwRect* rect, f32 viewWindow, f32 aspectRatio);
RwCamera* getVostCameraA();
RwRGBA* getVostCameraABg();
void setVostCameraABg(u8 r, u8 g, u8 b, u8 a);
s32 createVostWorld_idx(s32 slot);
void deleteVostWorld_idx(s32 slot);
RpWorld* getVostWorld_idx(s32 slot);
RpWorld* getVostCollis_idx(s32 slot);
void setVostWorld_idx(RpWorld* world, s32 slot);
void setVostCollis_idx(RpWorld* world, s32 slot);
void getDefaultRenderStat();
void setDefaultRenderStat();
void D_VOST_CheckFrameDestroy(RwFrame* frame);
