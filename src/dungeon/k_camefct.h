// Camera effects: short processes that move a frame of the dungeon camera rig and end by themselves
// ("shake camera", "walk camera", "turndown camera", "effect after jump").
#pragma once
#include "engine/core/rwcore.h"
#include "platform/types.h"

struct ProcessRecord;

constexpr s32 WALK_CAMERA_OFFSETS = 30;

struct ShakeWork {
  u32 runState;
  RwFrame* frame;
  f32 base[3];
  f32 amplitude[3];
  s32 framesLeft;  // negative: no end
  u32 decay;
  f32 decayStep[3];
};

struct WalkCamWork {
  u32 runState;
  RwCamera* camera;
  f32 base[3];
  f32 offset[WALK_CAMERA_OFFSETS][3];
  s32 stepCount;
  s32 stepIndex;
};

struct TurndownWork {
  u32 runState;
  RwCamera* camera;
  f32 baseX, targetY, baseZ;
  s32 total;
  s32 framesLeft;
  s32 kind;  // 1: with a dip of z
};

struct AfterJumpWork {
  u32 runState;
  ProcessRecord* turndown;
};

ProcessRecord* createShakeCamera__(ProcessRecord* parent, RwFrame* frame, s32 ax, s32 ay, s32 az, s32 frames,
                                   u32 decay, f32 bx, f32 by, f32 bz);
s32 existDungeonScriptCameraShake();
ProcessRecord* createWalkCamera(ProcessRecord* parent, RwCamera* camera, s32 frames, s32 kind);
ProcessRecord* createTurndownCamera(ProcessRecord* parent, RwCamera* camera, s32 frames, s32 kind, f32 targetY);
ProcessRecord* createEffectAfterJump(ProcessRecord* parent);
s32 checkCameraEffectStat();
// The side the next walk sways to is the opposite of this one's.
f32 walkCameraSign();
