// The developer menu the root starts in place of the game sequence when R1 is held at start-up: a
// tree of system menus from which each screen and tool starts on its own, and the switches of the
// dungeon's event debugging and of battles linked to the dungeon scripts.
#pragma once
#include "core/d_sysm.h"
#include "platform/types.h"

struct ProcessRecord;

// 1: battles are not started by the dungeon scripts (battles unlinked).
extern s32 vostBattle_debug;

extern const SysmWord debugMenuData[];
extern const SysmWord debugMenuData_Test[];
extern const SysmWord debugMenuData_Wexlina[];
extern const SysmWord debugMenuData_Talven[];
extern const SysmWord debugMenuData_Quib[];
extern const SysmWord debugMenuData_Orbin[];
extern const SysmWord debugMenuData_Doravesk[];
extern const SysmWord debugMenuData_Peliquar[];
extern const SysmWord debugMenuData_Dungeon[];
extern const SysmWord debugMenuData_texdict[];
extern const SysmWord debugMenuData_3devt[];
extern const SysmWord debugMenuData_Effect[];

struct DebugMenuWork {
  s32 state;  // 0 create, 1 running, 2 ending
  s32 spare;
  ProcessRecord* menu;
};

// "debugMenu proc" without a parent (the root links it) and its draw process; 0 when either fails.
ProcessRecord* initDebugMenu(ProcessRecord* root);

// Rounds half away from the integer part: truncates toward zero, adds 1 when the rest is 0.5 or more
// (so a negative value is truncated).
f32 k_roundNumberF(f32 x);
