// Hero step updates: the player controller reports each step as it starts and the cell where it
// ends; the hero's battle target follows, its AP is priced from its reach field in a battle, and the
// waiting enemies turn towards it. The state lives in the battle control work.
#pragma once
#include "platform/types.h"

enum : u32 {
  UPSTAT_SET = 0x1,
  UPSTAT_EXIT = 0x8,
  UPSTAT_ROPE = 0x10,
  UPSTAT_FREE_AP = 0x20,
  UPSTAT_FREE_CAMERA = 0x40,
  UPSTAT_MOVE_OBJECT = 0x80,
  UPSTAT_AP_STOPPED = 0x100,
};

enum : s32 {
  UPSTAT_FORWARD = 1, UPSTAT_LEFT = 2, UPSTAT_BACK = 3, UPSTAT_RIGHT = 4,
  UPSTAT_TURN_LEFT = 5, UPSTAT_TURN_RIGHT = 6, UPSTAT_TURN_BACK = 7,
  UPSTAT_LADDER_UP = 8, UPSTAT_LADDER_DOWN = 9, UPSTAT_JUMP = 10, UPSTAT_DROP = 11,
  UPSTAT_ROPE_STEP = 12, UPSTAT_KNOCK_BACK = 13,
};

void D_UPSTAT_Start(s32 kind, s32 arg);
void D_UPSTAT_SetHeroPosition(u16 lmap, u16 x, u16 y, u16 dir);
s32 D_UPSTAT_SyncGlobalJump();
void D_UPSTAT_StartFreeCamera();
void D_UPSTAT_EndFreeCamera();
s32 D_UPSTAT_SyncFreeCamera();
void D_UPSTAT_UpdateFreeCamera();
void D_UPSTAT_StartMoveObject();
void D_UPSTAT_EndMoveObject();
void D_UPSTAT_StopApUpdate();
void D_UPSTAT_RegainApUpdate();
void D_UPSTAT_UpdateTargetReflect();
void D_UPSTAT_UpdateTargetReflect_FreeCamera();
