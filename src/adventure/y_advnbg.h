// The scene's 2D background task "adv normal bg disp" (the panorama side and the shared background
// record are the panorama task's).
#pragma once
#include "platform/types.h"

struct ProcessRecord;

struct AdvNBgRecord {
  ProcessRecord* task;  // "adv normal bg disp"
  u8 created;
};
extern AdvNBgRecord* AdvNBg;

void Y_AdvNormalBgInit();
void Y_AdvNormalBgFree();
ProcessRecord* Y_AdvNormalBgDisp(ProcessRecord* parent);
void Y_AdvNormaBgReadCom(ProcessRecord* task);
void Y_AdvNormalBgFadeCommand(ProcessRecord* task, s32 kind);
s32 Y_AdvNormalBgCommandSearch(ProcessRecord* task);
ProcessRecord* Y_ReAdvBgTask(ProcessRecord* task);
void Y_NormalBgComplusionFree();
// The 2D task's state (tests).
s32 Y_AdvNormalBgTaskState(ProcessRecord* task);
