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
// The day's buddy choice ("H_BadyChoiceDraw"); it chooses no next game mode.
ProcessRecord* startH_BuddyChoiceDraw(ProcessRecord* parent);

// Reads the HUD line textures from pack "BLBRD/B_GP002.BIN"; called once by the debug print set-up.
void InitBtlBlbTexture();

// The dungeon's item use ("use item", built) and its full floor map, started from the command hub;
// the caller waits until each has ended.
ProcessRecord* k_createUseEventItem(ProcessRecord* parent);
ProcessRecord* startH_AllMapDispDraw(ProcessRecord* parent);
// The loading display of free-movement transitions ("h_NowLoad2Blbrd"): kind 0 or 1; the caller ends
// it with killProcess.
ProcessRecord* startH_NowLoad2(ProcessRecord* parent, s32 kind);
// The buddy choice's end (1 once it has finished) and its answer (1 buddies chosen, 0 cancelled).
s32 syncH_BuddyChoiceDraw(ProcessRecord* choice);
s32 ansH_BuddyChoiceDraw(ProcessRecord* choice);


// The madame object's fades (to alpha 0.0 or 1.0 over the frames) and its return effect; the
// placeholders end at once.
ProcessRecord* k_createFadeoutMadame(ProcessRecord* parent, s32 frames);
ProcessRecord* k_createFadeinMadame(ProcessRecord* parent, s32 frames);
ProcessRecord* k_createReturnMadame(ProcessRecord* parent);
// The madame object turning to face the player for its entrance; the placeholder ends at once.
ProcessRecord* k_createEnterMadame(ProcessRecord* parent);
// The buddy screen where a new buddy (character 0x8000 | n) joins; the placeholder only records the
// joining (game flag 500 + n) and ends.
ProcessRecord* startH_GetBuddyDraw(ProcessRecord* parent, u16 buddy);

// Test screens of the debug menu.
ProcessRecord* k_initTestProc(ProcessRecord* parent);
ProcessRecord* k_createEffectTest(ProcessRecord* parent);
// 1: the dungeon's event debugging is on.
extern s32 talven_event_debug_sw;
// The debug menu's dungeon viewer: starts a visit at the map of the menu's current number under the
// menu's owner and leaves it as the menu's process.
ProcessRecord* k_createDungeonMain_forBromelCall(ProcessRecord* menu, s32 step, s32 four, s32 repeat);
#include "dungeon/k_warning.h"

// The dungeon's side of the item screens (built): whether an object stands in front of the player,
// and the item chosen for the item use (type 1 bag slot, 0 event item).
#include "dungeon/k_check.h"
void k_itemSetSelectedItem(ProcessRecord* parent, u16 kind, u16 value);

// The dungeon work record's camera controller ("camera controler") and player frame controller
// ("frame controler") processes; none until the dungeon is built.
ProcessRecord* k_dngGetCameraCtrl();
ProcessRecord* k_dngGetFrameCtrl();

// The dungeon work record's fog level (0-3), goggles process ("3d goggle", none while they are off)
// and radar process ("H_RadarDraw").
s32 k_dngGetFogLevel();
void k_dngSetFogLevel(s32 level);
ProcessRecord* k_dngGetGoggleProc();
ProcessRecord* k_dngGetRadarProc();
// The radar drawing's view depth (0 or 7), and the last one asked for (-1 before the first).
void H_SetEyeDepthRadarDraw(ProcessRecord* radar, s32 depth);
s32 H_lastEyeDepthRadarDraw();

// The dungeon work record's word of the script's camera shake: above 0 while one runs.
s32* k_dngScriptShakeWord();

// The jump test of the player frame controller and the command icons of the HUD ("H_CmdIconDraw"),
// icon 3 the jump: colour 0 normal, 1 grey.
s32 k_checkJumpButton();
ProcessRecord* k_dngGetCmdIconProc();
void H_ChgColorCmdIconDraw(ProcessRecord* panel, s32 icon, s32 colour);
// The colour last asked for an icon (-1 before the first).
s32 H_lastCmdIconColour(s32 icon);

// ---- parts of a visit not built yet ----
// The view filter and the radar cursor: nothing drawn; the cursor reads as loaded.
ProcessRecord* k_viewFilterCreate(ProcessRecord* parent);
ProcessRecord* k_radarCursor(ProcessRecord* parent);
s32 k_radarCursorReadEnd(ProcessRecord* cursor);
// The player frame controller ("frame controler"): it owns the player's frame and keeps a status
// word; the placeholder takes every command and has finished it at once (movement code 10), and
// places the frame at the player's status cell.
ProcessRecord* k_createFrameCtrl_(ProcessRecord* parent, f32 heightOffset);
RwFrame* k_frameGetRwFrame(ProcessRecord* frame);
void k_frameSetHit2D(ProcessRecord* frame, Hit2DMap* map);
void k_frameAdjustV3d(ProcessRecord* frame);
u32 k_frameGetStatus(ProcessRecord* frame);
void k_frameSetStatus(ProcessRecord* frame, u32 bits);
void k_frameResetStatus(ProcessRecord* frame, u32 bits);
void k_frameSetLookat(ProcessRecord* frame, s32 dir);
s32 k_frameRegistCommand(ProcessRecord* frame, u32 command, s32 force);
s32 k_frameGetMoveStat(ProcessRecord* frame);
void k_localJumpCheck(ProcessRecord* frame);
// The dungeon pad under the frame controller.
ProcessRecord* k_createDungeonPad(ProcessRecord* frame);
// The event observer: it starts the area's event script and, until the player can walk, leaves the
// area by its first kind of exit once it is entered (on global map 1 through the episode's end room,
// map 65).
ProcessRecord* k_createDungeonEventObserver(ProcessRecord* parent);
void k_eventRunCurrentScript(ProcessRecord* observer);
void k_recreateRope();
// The blind box of a door exit: nothing drawn.
ProcessRecord* k_mekakushiBoxCreate(ProcessRecord* parent);
// The area's models: none is made until the model controller is built.
void createDff(ProcessRecord* reader);
s32 k_dngDffAllLoaded(s32 slot);
// The HUD pieces: they draw nothing and record their show, hide and slide calls.
ProcessRecord* startH_RadarDraw(ProcessRecord* parent);
ProcessRecord* startH_BtlVitalDraw(ProcessRecord* parent);
ProcessRecord* startH_CmdIconDraw(ProcessRecord* parent);
ProcessRecord* startH_TalkBuddyTask(ProcessRecord* parent);
ProcessRecord* startH_VoiceDraw(ProcessRecord* parent);
void H_SetVisibleRadarDraw(ProcessRecord* radar, s32 on);
void SetVisibleH_PcVaital(ProcessRecord* vital, s32 on);
void SetVisibleH_CmdIconDraw(ProcessRecord* panel, s32 on);
void SetVisibleH_VoiceDraw(ProcessRecord* meter, s32 on);
s32 H_DispBuddyDraw(ProcessRecord* panel, s32 on);
void H_RadarRead(ProcessRecord* radar);
struct VostHudCall {
  char piece[24];  // the process's name
  char call[28];
  s32 value;
  u32 frame;       // the game tick it came at
};
s32 vostPendingHudCount();
const VostHudCall* vostPendingHud(s32 i);
void vostPendingHudReset();

// ---- what battle asks of the dungeon (trap effects, the quest effect, goggles, music) ----
// The trap effect processes of the trap rooms and burners: made at once, ready at once, a firing
// hits nobody and a reset does nothing. Each firing is counted by kind for whoever looks.
#define VOST_TRAP_EFFECT_DECL(nn)                       \
  ProcessRecord* k_createTrapEffect##nn(ProcessRecord*); \
  s32 k_trapEffect##nn##_sync(ProcessRecord*);           \
  s32 k_trapEffect##nn(ProcessRecord*);
VOST_TRAP_EFFECT_DECL(00)
VOST_TRAP_EFFECT_DECL(03)
VOST_TRAP_EFFECT_DECL(04)
VOST_TRAP_EFFECT_DECL(06)
VOST_TRAP_EFFECT_DECL(08)
VOST_TRAP_EFFECT_DECL(09)
VOST_TRAP_EFFECT_DECL(10)
VOST_TRAP_EFFECT_DECL(12)
VOST_TRAP_EFFECT_DECL(13)
VOST_TRAP_EFFECT_DECL(14)
VOST_TRAP_EFFECT_DECL(15)
VOST_TRAP_EFFECT_DECL(16)
VOST_TRAP_EFFECT_DECL(17)
VOST_TRAP_EFFECT_DECL(19)
#undef VOST_TRAP_EFFECT_DECL
// The cell traps (kinds 01, 02, 05, 11) stand on a cell.
ProcessRecord* k_createTrapEffect01(ProcessRecord* parent, s32 lmap, s32 x, s32 y, s32 dir);
ProcessRecord* k_createTrapEffect02(ProcessRecord* parent, s32 lmap, s32 x, s32 y, s32 dir);
ProcessRecord* k_createTrapEffect05(ProcessRecord* parent, s32 lmap, s32 x, s32 y, s32 dir);
ProcessRecord* k_createTrapEffect11(ProcessRecord* parent, s32 lmap, s32 x, s32 y, s32 dir);
void k_trapEffect06_reset(ProcessRecord*);
void k_trapEffect08_reset(ProcessRecord*);
void k_trapEffect09_reset(ProcessRecord*);
// Firings of trap kind 0-19 since start (or the last reset).
s32 vostPendingTrapFires(s32 kind);
void vostPendingTrapFiresReset();
// The quest effect at a cell: made at once and ready at once.
ProcessRecord* k_createQuestEffect(ProcessRecord* parent, s32 lmap, s32 x, s32 y);
s32 k_questEffectSync(ProcessRecord* effect);
// The goggles switch (the placeholder only says so) and the player's movement lock (never locked).
void k_switchGoggle(s32 mode);
s32 k_frameGetMoveDisableStat(ProcessRecord* frame);
// The music to go back to after a battle (-1 stops it) and the dungeon's sound switch (always on).
extern s32 k_returnBGM;
extern s32 k_soundSwitch;
// ---- what the dungeon script's words call that is not built yet ----
// The frame controller's position log: (global map, layer, x, y) of the last placement.
void k_frameSetPositionLog(ProcessRecord* frame, u16 gmap, u16 lmap, u16 x, u16 y);
// The HUD's slides: recorded as HUD calls ("pop", "slide").
void H_PopBtlVitalDraw(ProcessRecord* vital, s32 in);
void H_SrideInCmdIconDraw(ProcessRecord* icons);
void H_SrideOutCmdIconDraw(ProcessRecord* icons);
void H_PopVoiceDraw(ProcessRecord* meter, s32 in);
void H_PopRadar(ProcessRecord* radar, s32 in);
// Buddy talk n on the buddy panel: recorded as a HUD call ("talk").
void H_ExecTalkBuddyTask(ProcessRecord* panel, s32 talk);
// Character 0x801A into party slot 0, and the buddy of party slot 0 dropped.
void AddBuddyZoruzuvo();
void ClrBuddyZoruzuvo();
// The command icons refreshed for what the player may do now (the examine icon among them).
void k_changeIcon2D(ProcessRecord* frame);
// The cell `count` cells from the player in the direction (facing + dir) mod 4, and the hit cell in
// front of the player (0 for none).
void k_frameGetRelativePos(ProcessRecord* frame, s32 dir, s32 count, u16* lmap, u16* x, u16* y);
struct Hit2DCell;
Hit2DCell* k_frameGetSideCell_L(ProcessRecord* frame, s32 dir);
// A command icon of the HUD flickering (1) or still (0): recorded as a HUD call ("flicker").
void H_ChgFlickerCmdIconDraw(ProcessRecord* icons, s32 icon, s32 on);
