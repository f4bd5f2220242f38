// Placeholders for dungeon exploration: each does the least that its callers rely on.
#include "dungeon/pending.h"
#include "scripts/y_effscript.h"

#include <cstdio>

#include "core/d_sysm.h"
#include "core/vosttask.h"
#include "platform/notbuilt.h"
#include "state/h_gmseq.h"
#include "state/vost_dat.h"

// The dungeon visit ends at once by its first kind of exit: back to the school (7), or, for the entry
// at global map 1, after the player has reached global map 65 (the episode's end, 11). The player
// then stands on no dungeon map.
namespace {

ProcWord dungeon_proc(ProcessRecord*) {
  H_SetNextGmSeq(St_GetGlobalMapId(0) == 65 ? 11 : 7);
  St_SetGlobalMapId(0, 0);
  return PROC_END;
}

ProcWord buddy_choice_proc(ProcessRecord*) { return PROC_END; }

}  // namespace

ProcessRecord* k_createDungeonMain(ProcessRecord* parent, u16 gmap, s16 lmap, s16 x, s16 y, s16 dir) {
  vostNotBuilt("k_createDungeonMain");
  St_SetGlobalMapId(0, gmap == 1 ? 65 : gmap);
  St_SetLocalMapId(0, u16(lmap < 0 ? 0 : lmap));
  St_Set2D_X(0, u16(x));
  St_Set2D_Y(0, u16(y));
  St_SetDir(0, u16(dir));
  return regProcess__(parent, 2113, "dungeon main proc", dungeon_proc, nullptr, nullptr);
}

ProcessRecord* startH_BuddyChoiceDraw(ProcessRecord* parent) {
  vostNotBuilt("startH_BuddyChoiceDraw");
  return regProcess__(parent, 2113, "H_BadyChoiceDraw", buddy_choice_proc, nullptr, nullptr);
}

// The HUD line textures are not read yet.
void InitBtlBlbTexture() { vostNotBuilt("InitBtlBlbTexture"); }

ProcessRecord* k_createUseEventItem(ProcessRecord* parent) {
  vostNotBuilt("k_createUseEventItem");
  return vostClosedScreen(parent, "k_UseEventItem");
}
ProcessRecord* startH_AllMapDispDraw(ProcessRecord* parent) {
  vostNotBuilt("startH_AllMapDispDraw");
  return vostClosedScreen(parent, "H_AllMapDispDraw");
}
// The loading display shows nothing; it sets the flag that holds the mail back while it stands.
ProcessRecord* startH_NowLoad2(ProcessRecord* parent, s32) {
  vostNotBuilt("startH_NowLoad2");
  SetGameFlag(2500, "h_nowload", __LINE__);
  return regProcess__(
      parent, 2113, "h_NowLoad2Blbrd", [](ProcessRecord*) -> ProcWord { return PROC_CONTINUE; },
      [](ProcessRecord*) { ClrGameFlag(2500, "h_nowload", __LINE__); }, nullptr);
}
// The buddy choice is over at once with buddies chosen.
s32 syncH_BuddyChoiceDraw(ProcessRecord*) {
  vostNotBuilt("syncH_BuddyChoiceDraw");
  return 1;
}
s32 ansH_BuddyChoiceDraw(ProcessRecord*) { return 1; }

// ---- the dungeon's words of the effect scripts ----
// A dungeon test holds for no event and a dungeon command has nothing to act on: the statement is
// stepped over and the script goes on with the next one.
void DUNGEON_COMMAND(EffectScriptWork* w, u8) {
  vostNotBuilt("DUNGEON_COMMAND");
  w->dngEnd = Y_EffNextStatement(w->stmtStart);
  Y_ScriptEndPhase(w);
  w->secondStep = 0;
  w->firstStep = 0;
}

namespace {
ProcWord madame_proc(ProcessRecord*) { return PROC_END; }
}  // namespace

ProcessRecord* k_createFadeoutMadame(ProcessRecord* parent, s32) {
  vostNotBuilt("k_createFadeoutMadame");
  return regProcess__(parent, 2113, "k_fadeMadame", madame_proc, nullptr, nullptr);
}

ProcessRecord* k_createFadeinMadame(ProcessRecord* parent, s32) {
  vostNotBuilt("k_createFadeinMadame");
  return regProcess__(parent, 2113, "k_fadeMadame", madame_proc, nullptr, nullptr);
}

ProcessRecord* k_createReturnMadame(ProcessRecord* parent) {
  vostNotBuilt("k_createReturnMadame");
  return regProcess__(parent, 2113, "k_returnMadame", madame_proc, nullptr, nullptr);
}

ProcessRecord* k_createEnterMadame(ProcessRecord* parent) {
  vostNotBuilt("k_createEnterMadame");
  return regProcess__(parent, 2113, "k_enterMadame", madame_proc, nullptr, nullptr);
}

ProcessRecord* startH_GetBuddyDraw(ProcessRecord* parent, u16 buddy) {
  vostNotBuilt("startH_GetBuddyDraw");
  const s32 n = buddy & 0xFF;
  if (n >= 1 && n <= 26) SetGameFlag(u16(500 + n), "h_badysel.c", __LINE__);
  return regProcess__(parent, 2113, "H_BadyChoiceDraw", madame_proc, nullptr, nullptr);
}

// Test screens of the debug menu that are not built yet: each closes at once, so the menu comes back.
ProcessRecord* k_initTestProc(ProcessRecord* parent) {
  vostNotBuilt("k_initTestProc");
  return vostClosedScreen(parent, "k_testProc");
}
ProcessRecord* k_createEffectTest(ProcessRecord* parent) {
  vostNotBuilt("k_createEffectTest");
  return vostClosedScreen(parent, "k_effectTest");
}

s32 talven_event_debug_sw;

ProcessRecord* k_createDungeonMain_forBromelCall(ProcessRecord* menu, s32, s32, s32) {
  vostNotBuilt("k_createDungeonMain_forBromelCall");
  ProcessRecord* p = vostClosedScreen(D_SYSM_GetParent(menu), "dungeon main proc");
  D_SYSM_SetRunProc(menu, p);
  return p;
}

namespace {
char g_warning[64];
}  // namespace

// The warning is not drawn yet; its text is kept for whoever looks.
ProcessRecord* k_createWarning(ProcessRecord* parent, s32, s32, const char* text) {
  vostNotBuilt("k_createWarning");
  std::snprintf(g_warning, sizeof g_warning, "%s", text ? text : "");
  return vostClosedScreen(parent, "k_warning");
}
const char* k_lastWarningText() { return g_warning; }

namespace {
k_ItemHandOver g_item_hand_over;
s32 g_exist_dungeon = 0;
}  // namespace
s32 k_existDungeon() {
  vostNotBuilt("k_existDungeon");
  return g_exist_dungeon;
}
void k_pendingSetExistDungeon(s32 exists) { g_exist_dungeon = exists; }
s32 k_checkPutItem() {
  vostNotBuilt("k_checkPutItem");
  return 0;
}
void k_itemSetSelectedItem(ProcessRecord*, u16 kind, u16 value) {
  vostNotBuilt("k_itemSetSelectedItem");
  ++g_item_hand_over.count;
  g_item_hand_over.kind = kind;
  g_item_hand_over.value = value;
}
const k_ItemHandOver* k_lastItemHandOver() { return &g_item_hand_over; }

// The controllers are found by name, as the dungeon work record will hold them.
ProcessRecord* k_dngGetCameraCtrl() {
  vostNotBuilt("k_dngGetCameraCtrl");
  return searchProcessName("camera controler");
}
ProcessRecord* k_dngGetFrameCtrl() {
  vostNotBuilt("k_dngGetFrameCtrl");
  return searchProcessName("frame controler");
}
void k_frameSetLookat(ProcessRecord*, s32) { vostNotBuilt("k_frameSetLookat"); }
void k_frameSetStatus(ProcessRecord*, u32) { vostNotBuilt("k_frameSetStatus"); }

namespace {
s32 g_fog_level;
s32 g_radar_depth = -1;
}  // namespace

s32 k_dngGetFogLevel() {
  vostNotBuilt("k_dngGetFogLevel");
  return g_fog_level;
}
void k_dngSetFogLevel(s32 level) {
  vostNotBuilt("k_dngSetFogLevel");
  g_fog_level = level < 0 ? 0 : level > 3 ? 3 : level;
}
ProcessRecord* k_dngGetGoggleProc() {
  vostNotBuilt("k_dngGetGoggleProc");
  return searchProcessName("3d goggle");
}
ProcessRecord* k_dngGetRadarProc() {
  vostNotBuilt("k_dngGetRadarProc");
  return searchProcessName("H_RadarDraw");
}
// The radar draws nothing yet; the depth asked for is kept for whoever looks.
void H_SetEyeDepthRadarDraw(ProcessRecord*, s32 depth) {
  vostNotBuilt("H_SetEyeDepthRadarDraw");
  g_radar_depth = depth;
}
s32 H_lastEyeDepthRadarDraw() { return g_radar_depth; }

namespace {
s32 g_script_shake;
}  // namespace

s32* k_dngScriptShakeWord() {
  vostNotBuilt("k_dngScriptShakeWord");
  return &g_script_shake;
}

namespace {
s32 g_icon_colour[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
}  // namespace

// No jump is possible while the player cannot walk.
s32 k_checkJumpButton() {
  vostNotBuilt("k_checkJumpButton");
  return 0;
}
ProcessRecord* k_dngGetCmdIconProc() {
  vostNotBuilt("k_dngGetCmdIconProc");
  return searchProcessName("H_CmdIconDraw");
}
// The icons are not drawn yet; the colour asked for is kept.
void H_ChgColorCmdIconDraw(ProcessRecord*, s32 icon, s32 colour) {
  vostNotBuilt("H_ChgColorCmdIconDraw");
  if (icon >= 0 && icon < 8) g_icon_colour[icon] = colour;
}
s32 H_lastCmdIconColour(s32 icon) { return icon >= 0 && icon < 8 ? g_icon_colour[icon] : -1; }
