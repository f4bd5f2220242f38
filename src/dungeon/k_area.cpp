#include "dungeon/k_area.h"

#include <cstdio>

#include "adventure/h_fade.h"
#include "battle/pending.h"
#include "core/h_snd.h"
#include "core/memory.h"
#include "core/vost.h"
#include "core/vosttask.h"
#include "dungeon/k_dffctl.h"
#include "dungeon/k_dngcmd.h"
#include "dungeon/k_dngmain.h"
#include "dungeon/k_dngobj.h"
#include "dungeon/k_dngwk.h"
#include "dungeon/k_fade3d.h"
#include "dungeon/k_fog.h"
#include "dungeon/k_hit2d.h"
#include "dungeon/k_nego.h"
#include "dungeon/k_world.h"
#include "dungeon/pending.h"
#include "scripts/y_effscript.h"
#include "state/vost_dat.h"

namespace {

struct AreaReadCtl {
  u32 state;
  u32 mode;    // 1 through a door, 3 direct
  s32 map;     // -1: no request
  ProcessRecord* loader;
  ProcessRecord* arrivalDoor;
  u16 x, y, lmap;
  s32 nextObject;
  s32 nextDoor;
  ProcessRecord* blindBox;
  u32 positionGiven;
  s32 idle;  // frames counted in the idle states
};

AreaReadCtl* area_of(ProcessRecord* p) { return p ? static_cast<AreaReadCtl*>(p->data) : nullptr; }

// Moves between these areas drop the battle's loaded resource group. -1 is any map; the last pair
// names map 128, which a signed byte could not hold.
const s16 enemyFreeRoom[][2] = {
    {-1, 1},   {-1, 112}, {-1, 16},  {-1, 94},  {-1, 126}, {-1, 71},  {-1, 36},   {-1, 53},  {-1, 29},  {-1, 93},
    {110, 37}, {-1, 30},  {15, 14},  {15, 16},  {92, 24},  {92, 25},  {35, 31},   {35, 36},  {41, 39},  {41, 42},
    {50, 48},  {50, 52},  {61, 59},  {61, 66},  {70, 68},  {70, 71},  {115, 77},  {115, 81}, {89, 87},  {89, 94},
    {100, 98}, {100, 101}, {109, 107}, {113, 112}, {113, 114}, {127, 126}, {127, 128}, {-1, -1},
};

bool script_read(u8 run) { return run == 2 || run == 3 || run == 5; }

void fade_out(s32 frames) {
  H_SetFadeFrame(frames);
  H_SetFadeType(1);
  H_ReqFadeOut();
}
void fade_in(s32 frames) {
  H_SetFadeFrame(frames);
  H_SetFadeType(1);
  H_ReqFadeIn();
}

// A read that cannot go on (the area has no hit map): the visit ends as a leave back to the school
// does, and the reader is idle again so that the main process sees it.
void give_up(AreaReadCtl* w) {
  if (w->loader) killProcess(w->loader);
  w->loader = nullptr;
  if (Y_ReExistenceStat()) Y_AdvEffectScriptFree();
  DngWk* wk = k_getDngWk();
  k_dngeonSetStatus(DNG_LEAVE_SCHOOL);
  k_negoSetDeactive(wk->nego, NEGO_FREEZE);
  w->map = -1;
  w->state = 0;
}

void arrival(AreaReadCtl* w) {
  DngWk* wk = k_getDngWk();
  St_SetGlobalMapId(0, u16(w->map));
  k_requestBGM_dungeon();
  if (w->positionGiven) {
    fade_in(30);
    St_SetLocalMapId(0, w->lmap);
    St_Set2D_X(0, w->x);
    St_Set2D_Y(0, w->y);
    k_frameAdjustV3d(wk->frameCtl);
    wk->roomName = startM_BtlEffDraw(wk->areaCtl, 3, w->map);
  } else {
    fade_in(60);
    k_setRandomPlayerPosition(w->map);
  }
  H_RadarRead(wk->radar);
  if (wk->nowLoad) killProcess(wk->nowLoad);
  wk->nowLoad = nullptr;
  D_BTLCTL_EnterDungeon();
  D_UPSTAT_SetHeroPosition(St_GetLocalMapId(0), St_Get2D_X(0), St_Get2D_Y(0), St_GetDir(0));
  if (w->mode == 1) {
    k_frameRegistCommand(wk->frameCtl, 0x000E0016u, 1);
    w->state = 24;
  } else {
    w->state = 25;
  }
  if (w->positionGiven && !ChkGameFlag(3300, "k_area", __LINE__)) ReqVoiceNaviSe(0);
}

// The read begins: the observer stops, the battle leaves the dungeon and the screen goes dark
// (a door walked through waits for its animation first).
void begin_leave(ProcessRecord* self, AreaReadCtl* w) {
  if (DngWk* wk = k_getDngWk(); wk->observer) setProcessFlag(wk->observer, PROC_FLAG_STOPPED, 0);
  D_BTLCTL_ExitDungeon();
  ClrGameFlag(1500, "k_area", __LINE__);
  ClrGameFlag(1501, "k_area", __LINE__);
  if (w->mode == 3) {
    w->state = 4;
  } else {
    k_fogFadeCreate(self, 0, 120);
    w->blindBox = k_mekakushiBoxCreate(self);
    w->state = w->mode;
  }
}

// The old area goes: its battle resources, models, world, scripts, effect slots and impasses.
// False while the battle's resources still load.
bool tear_down(ProcessRecord* self, AreaReadCtl* w) {
  DngWk* wk = k_getDngWk();
  if (searchEnemyFreeRoom(St_GetGlobalMapId(0), w->map)) {
    if (D_BTLCTL_SystemSync()) return false;
    D_BTLCTL_ReleaseResources();
  }
  if (!wk->nowLoad) wk->nowLoad = startH_NowLoad(self);
  if (w->blindBox) killProcess(w->blindBox);
  w->blindBox = nullptr;
  D_BTLCTL_ExitBattle();
  deleteVostWorld_idx(activeWorldIdx);
  k_destroyDngDffAll(activeWorldIdx);
  createVostWorld_idx(activeWorldIdx);
  if (Y_ReExistenceStat()) Y_AdvEffectScriptFree();
  k_dngEffSlotsRelease();
  k_clearImpass();
  return true;
}

// The new area's files and its set-up script are asked for.
void start_read(ProcessRecord* self, AreaReadCtl* w) {
  DngWk* wk = k_getDngWk();
  if (wk->ambientSe) StopSe(wk->ambientSe & 0xFFFF);
  wk->ambientSe = 0;
  if (w->map == 1 && GetGeneralGameDataPtr()->day == 13) w->map = 112;
  w->loader = k_loadDungeon(self, w->map);
  ClrGameFlag(3300, "k_area", __LINE__);
  wk->worldSlot = activeWorldIdx;
  Y_AdvEffectScriptInit(w->map + 1000);
  Y_AdvEffectScriptReadCom();
  SetGameFlag(u16(2146 + w->map), "k_area", __LINE__);
}

// The read world, collision world and hit map become the dungeon's, and its models are made.
// False (and the visit given up) when the area has no hit map of this version.
bool take_area(ProcessRecord* self, AreaReadCtl* w) {
  DngWk* wk = k_getDngWk();
  if (RpWorld* world = k_getDungeonWorld(w->loader)) {
    deleteVostWorld_idx(activeWorldIdx);
    setVostWorld_idx(world, activeWorldIdx);
    setVostCollis_idx(k_getDungeonCollis(w->loader), activeWorldIdx);
  } else if (RpWorld* coll = k_getDungeonCollis(w->loader)) {
    // The empty world made for the read stays; the collision world goes with it.
    if (Collision[activeWorldIdx]) RpWorldDestroy(Collision[activeWorldIdx]);
    setVostCollis_idx(coll, activeWorldIdx);
  }
  k_deleteHit2D(wk->hit2d);
  wk->hit2d = k_getDungeonHit2D(w->loader);
  if (!wk->hit2d || wk->hit2d->version != HIT2D_VERSION) {
    give_up(w);
    return false;
  }
  k_frameSetHit2D(wk->frameCtl, wk->hit2d);
  w->nextObject = 64;
  w->nextDoor = 1000;
  w->arrivalDoor = nullptr;
  createDff(self);
  return true;
}

// The set-up script has run: the event script of the area is read next.
void read_event_script(AreaReadCtl* w) {
  if (Y_ReExistenceStat() && Y_AdvEffectScriptStat() > 0) Y_AdvEffectScriptFree();
  k_fogSetStage(u16(w->map), 1);
  Y_AdvEffectScriptInit(w->map + 1256);
  Y_AdvEffectScriptReadCom();
}

// The hero is free again in the new area: its event script starts.
void hand_over(AreaReadCtl* w) {
  DngWk* wk = k_getDngWk();
  k_localJumpCheck(wk->frameCtl);
  k_frameAdjustV3d(wk->frameCtl);
  if (wk->observer) resetProcessFlag(wk->observer, PROC_FLAG_STOPPED, 0);
  k_negoSetDeactive(wk->nego, NEGO_FREEZE);
  H_ChgColorCmdIconDraw(wk->cmdIcon, 3, k_checkJumpButton() == 1 && !(St_GetBadStatus(0) & 0x40u) ? 0 : 1);
  k_eventRunCurrentScript(wk->observer);
  w->map = -1;
  w->state = 0;
}

ProcWord areaRead(ProcessRecord* self) {
  AreaReadCtl* w = area_of(self);
  if (!w) return PROC_END;
  DngWk* wk = k_getDngWk();
  switch (w->state) {
    case 0:
      if (w->map != -1) begin_leave(self, w);
      break;
    case 1:
      // A door that cannot animate never reaches its middle: the walk out goes on at once.
      if (wk->waitProc && existProcess(wk->waitProc) && (k_dffGetStatus(wk->waitProc) & 0x0800u) &&
          k_dffGetAnimKeyFrame(wk->waitProc) < 0.5f)
        break;
      fade_out(30);
      k_frameResetStatus(wk->frameCtl, 0x80000000u);
      k_frameRegistCommand(wk->frameCtl, 0x000E0016u, 1);
      w->state = 2;
      break;
    case 2:
      if (k_frameGetMoveStat(wk->frameCtl) >= 10) w->state = 4;
      break;
    case 4:
      if (!H_SyncFade() || !tear_down(self, w)) break;
      w->idle = 0;
      w->state = 5;
      break;
    case 5:
      if (++w->idle >= 5) w->state = 10;
      break;
    case 10:
      start_read(self, w);
      w->state = 11;
      break;
    case 11:
      if (k_checkDungeonReadEnd(w->loader) && take_area(self, w)) w->state = 12;
      break;
    case 12:
      if (!script_read(Y_AdvEffectScriptMainLoop())) break;
      wk->fogLevel = 1;
      D_BTLCTL_ChangeDungeon();
      if (talven_event_debug_sw == 1) {
        Y_AdvEffectScriptStartCom();
        Y_AdvEffectScriptMainLoop();
      }
      w->state = 13;
      break;
    case 13:
      if (talven_event_debug_sw == 1 && Y_AdvEffectScriptMainLoop() != 5) break;
      read_event_script(w);
      w->state = 14;
      break;
    case 14:
      if (k_dngDffAllLoaded(activeWorldIdx)) w->state = 15;
      break;
    case 15:
      if (!script_read(Y_AdvEffectScriptMainLoop())) break;
      k_decRefTexDictionary(k_getTexDictionaryMergeList(w->loader));
      killProcess(w->loader);
      w->loader = nullptr;
      w->idle = 0;
      w->state = 16;
      break;
    case 16:
      if (++w->idle >= 7) w->state = 23;
      break;
    case 23: arrival(w); break;
    case 24:
      if (k_frameGetMoveStat(wk->frameCtl) < 10) break;
      if (w->arrivalDoor) k_dffSetStatus(w->arrivalDoor, 0x8000u);
      w->state = 25;
      break;
    case 25:
      if (ChkSe2(244)) w->state = 26;
      break;
    case 26:
      if (!w->positionGiven && k_roomNameShown()) break;
      k_frameSetStatus(wk->frameCtl, 0x80000000u);
      w->state = 27;
      break;
    case 27: hand_over(w); break;
    default: w->state = 0; break;
  }
  return PROC_CONTINUE;
}

void areaReadDell(ProcessRecord* self) {
  custom_free(self->data);
  self->data = nullptr;
}

}  // namespace

ProcessRecord* k_createDungeonAreaReadCTL(ProcessRecord* parent) {
  auto* w = static_cast<AreaReadCtl*>(custom_calloc(1, sizeof(AreaReadCtl), MEM_CATEGORY_GAME, "k_area", __LINE__));
  if (!w) return nullptr;
  w->map = -1;
  ProcessRecord* p = regProcess__(parent, 10, "dungeon area CTL", areaRead, areaReadDell, w);
  if (!p) custom_free(w);
  return p;
}

s32 k_reqAreaRead_(ProcessRecord* reader, s32 map, s32 lmap, s32 x, s32 y, s32 mode) {
  AreaReadCtl* w = area_of(reader);
  if (!w || w->map != -1) return 0;
  w->map = map;
  w->lmap = u16(lmap);
  w->x = u16(x);
  w->y = u16(y);
  w->positionGiven = 1;
  if (mode == 0) w->mode = 1;
  else if (mode == 1) w->mode = 3;
  else if (mode == 2) w->mode = 3, w->positionGiven = 0;
  return 1;
}

s32 k_getAreaReadStatus(ProcessRecord* reader) {
  AreaReadCtl* w = area_of(reader);
  return w && w->map != -1 ? 1 : 0;
}

void k_getAreaReadRequest(ProcessRecord* reader, u16* map, u16* lmap, u16* x, u16* y) {
  AreaReadCtl* w = area_of(reader);
  if (!w) return;
  if (map) *map = u16(w->map);
  if (lmap) *lmap = w->lmap;
  if (x) *x = w->x;
  if (y) *y = w->y;
}

s32 searchEnemyFreeRoom(s32 from, s32 to) {
  for (const auto& pair : enemyFreeRoom) {
    if (pair[0] == -1 && pair[1] == -1) break;
    if ((pair[0] == -1 || pair[0] == from) && pair[1] == to) return 1;
  }
  return 0;
}

ProcessRecord* k_createDungeonNode(ProcessRecord* parent) { return regProcess__(parent, 10, "node", nullptr, nullptr, nullptr); }

u32 k_areaReadState(ProcessRecord* reader) {
  AreaReadCtl* w = area_of(reader);
  return w ? w->state : 0;
}

ProcessRecord* k_areaLoader(ProcessRecord* reader) {
  AreaReadCtl* w = area_of(reader);
  return w ? w->loader : nullptr;
}
s32* k_areaNextObject(ProcessRecord* reader) {
  static s32 none;
  AreaReadCtl* w = area_of(reader);
  return w ? &w->nextObject : &none;
}
s32* k_areaNextDoor(ProcessRecord* reader) {
  static s32 none;
  AreaReadCtl* w = area_of(reader);
  return w ? &w->nextDoor : &none;
}
void k_areaSetArrivalDoor(ProcessRecord* reader, ProcessRecord* door) {
  if (AreaReadCtl* w = area_of(reader)) w->arrivalDoor = door;
}
void k_areaSetLoader(ProcessRecord* reader, ProcessRecord* loader) {
  if (AreaReadCtl* w = area_of(reader)) w->loader = loader;
}
