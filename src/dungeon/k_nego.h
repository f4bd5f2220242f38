// The negotiator ("3d negotiater"): who may act in the dungeon. Each claimant raises the counter of
// its mode and lowers it when done; the mode with the highest counter (the lower mode on a tie) is in
// force and decides which dungeon processes run, whether the event observer sees the pad, whether a
// battle is paused and whether the command panel takes input.
#pragma once
#include "platform/types.h"

struct ProcessRecord;

constexpr s32 NEGO_MODES = 9;
enum : s32 {
  NEGO_ALL_FREEZE = 0,
  NEGO_EVENT = 1,
  NEGO_CAMERA = 2,
  NEGO_FREEZE = 3,
  NEGO_JUMP = 4,
  NEGO_CMDPANEL = 5,
  NEGO_PANEL_MOVE = 6,
  NEGO_BATTLE = 7,
  NEGO_NORMAL = 8,
};

ProcessRecord* k_createNego3D(ProcessRecord* parent);
void k_negoSetActive(ProcessRecord* nego, s32 mode);
void k_negoSetDeactive(ProcessRecord* nego, s32 mode);
void k_negoClearActive(ProcessRecord* nego, s32 mode);
s32 k_negoGetActive(ProcessRecord* nego);
// The counter as it stood at the start of this frame's negotiator step.
s32 k_negoGetActiveCounter(ProcessRecord* nego, s32 mode);
// The negotiator of the running visit (0 outside one).
ProcessRecord* k_dngNegotiator();

// Applies a mode to the processes of the dungeon work.
void setNego(s32 mode);
void k_dungeonNormalEnable();
void k_dungeonNormalDisable();
void k_dungeonFreezeEnable();
void k_dungeonFreezeDisable();
void k_dungeonCameraFreezeEnable();
void k_dungeonCameraFreezeDisable();
void k_dungeonEventEnable();
void k_dungeonEventDisable();
void k_dungeonAllFreezeEnable();
