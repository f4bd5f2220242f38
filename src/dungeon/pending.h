// Calls into dungeon exploration that are not built yet.
#pragma once
#include "platform/types.h"

struct ProcessRecord;
struct RpClump;
struct RwFrame;
struct Hit2DMap;

// The fog of a dungeon stage (kind 0 when the player gains status 0x20, 1 when it is lost).
#include "dungeon/k_fog.h"

#include "dungeon/k_dngmain.h"
#include "dungeon/k_dngwk.h"
#include "dungeon/k_frame.h"
#include "dungeon/k_observer.h"
#include "dungeon/k_pad.h"

// The vitals panel and the HUD line textures (built).
#include "dungeon/h_btlvital.h"

// The dungeon's item use ("use item", built) and its full floor map, started from the command hub;
// the caller waits until each has ended.
ProcessRecord* k_createUseEventItem(ProcessRecord* parent);
#include "dungeon/h_allmap.h"
// The command icon panel (built).
#include "dungeon/h_cmdicon.h"
// The voice meter (built).
#include "dungeon/h_voice.h"
// The now-loading displays (built).
#include "dungeon/h_nowload.h"


// The madame object's effects and the dungeon's test processes (built).
#include "dungeon/k_madame.h"

// The debug menu's dungeon viewer: starts a visit at the map of the menu's current number under the
// menu's owner and leaves it as the menu's process.
ProcessRecord* k_createDungeonMain_forBromelCall(ProcessRecord* menu, intptr_t data);
#include "dungeon/k_warning.h"

// The dungeon's side of the item screens (built): whether an object stands in front of the player,
// and the item chosen for the item use (type 1 bag slot, 0 event item).
#include "dungeon/k_check.h"
void k_itemSetSelectedItem(ProcessRecord* parent, u16 kind, u16 value);

// The radar and its jump target selection (built).
#include "dungeon/h_radar.h"



// ---- parts of a visit not built yet ----
// The view filter and the radar cursor (built).
#include "dungeon/k_viewfilter.h"
#include "dungeon/k_radarcursor.h"
// The rope gun (built).
#include "dungeon/k_rope.h"
// The goggles (built).
#include "dungeon/k_goggle.h"
// Refreshes the examine icon after an action of the player.
void k_changeIcon2D(ProcessRecord* frame);
#include "dungeon/k_dngobj.h"
// The buddy panel and the buddy choice screen (built).
#include "dungeon/h_badysel.h"
#include "dungeon/h_talkbuddy.h"

// ---- what battle asks of the dungeon (trap effects, the quest effect, goggles, music) ----
// The trap effect processes (built).
#include "dungeon/k_trap.h"
// The music to go back to after a battle (-1 stops it) and the dungeon's sound switch (always on).
extern s32 k_returnBGM;
extern s32 k_soundSwitch;

// ---- what the dungeon script's words call that is not built yet ----
struct Hit2DCell;
