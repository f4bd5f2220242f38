// The dungeon event observer ("dungeon event observer"): after every action of the player it decides
// what follows: leaving the area through an exit cell, the area's pending event script, a key-action
// quest met on its cell and the finding buddy's passive skill. It also keeps the command panel's action
// word that key-action quests test.
#pragma once
#include "platform/types.h"

struct ProcessRecord;

struct ObserverWork {
  s32 state;       // 0 watching, 1 a script runs, 2-3 the quest effect, 4 a buddy skill shows
  s32 questSlot;   // -1 none
  s32 forced;      // the next frame checks as after an action
  ProcessRecord* questEffect;
};

ProcessRecord* k_createDungeonEventObserver(ProcessRecord* parent);
void k_eventForceGlobalJump(ProcessRecord* observer);
// Starts the pending event script: 1 when it runs on (the observer steps it), 0 otherwise.
s32 k_eventRunCurrentScript(ProcessRecord* observer);
void k_commandPanelAction(u32 bits);
// The quest slot whose key action the player has met on its cell, or -1; mode 1 passes over the
// kinds that only count right after an action.
s32 checkKeyActionQuest(s32 mode);
// The finding buddy's item once the player has walked 200 steps: 1 when an item was put in the bag.
s32 checkSkill();

// The event debug switch: while it is not 1 the observer starts no script.
extern s32 talven_event_debug_sw;
s32 talven_event_debug_get();

extern const s32 g_skill_passive_gendo_reflimit_tbl[8];
extern const u16 g_skill_passive_gendo_item_tbl[16];
