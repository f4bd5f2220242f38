/*
 * Runs one dungeon visit as a process built on a state machine. k_createDungeonMain sets up the
 * status store, builds the child processes under two nodes, starts the static pack read and
 * registers dungeonMain, which then waits for the loads, shows the HUD and the picture, and polls
 * the leave flags. dungeonMainDell takes the visit down again and restores the player's status.
 * Handles to the children live in the shared DngWk record, while the progress of the visit lives
 * in the process's own work block. k_setRandomPlayerPosition and k_requestBGM_dungeon work on the
 * same shared record and need the area's hit map and map id to be in place first.
 */
#include "dungeon/k_dngmain.h"

#include <cstdio>
#include <cstring>

#include "adventure/h_fade.h"
#include "battle/pending.h"
#include "core/h_cdvd.h"
#include "core/h_snd.h"
#include "core/memory.h"
#include "core/vost.h"
#include "core/vosttask.h"
#include "dungeon/k_area.h"
#include "dungeon/k_camera.h"
#include "dungeon/k_dffctl.h"
#include "dungeon/k_dngcmd.h"
#include "dungeon/k_dngobj.h"
#include "dungeon/k_dngwk.h"
#include "dungeon/k_fade3d.h"
#include "dungeon/k_fog.h"
#include "dungeon/k_hit2d.h"
#include "dungeon/k_nego.h"
#include "dungeon/k_spline.h"
#include "dungeon/k_world.h"
#include "dungeon/pending.h"
#include "engine/core/rwengine.h"
#include "engine/core/rwframe.h"
#include "engine/plugins/pending.h"
#include "items/pending.h"
#include "scripts/y_effscript.h"
#include "state/h_gmseq.h"
#include "state/st_tbl.h"
#include "state/vost_dat.h"
#include "ui2d/h_blbrd.h"
#include "ui2d/h_dvlicon.h"

// SAMPLE CONTENT: the areas of the sample story's maps (1 and 65 the odd days' dungeon, 62-64 the
// afternoon's); every other map has none and plays no music.
const u8 Global_to_Area_Tbl[136] = {
    0xFF, 1,    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 2,    2,    2,    1,    0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
};
// k_requestBGM_dungeon bounds the map id with the same literal 136, so the table size and that
// test have to change together.
static_assert(sizeof Global_to_Area_Tbl == 136);

namespace {

// Allocated zeroed, so the machine starts in state 0 with null handles. The process owns the block
// from registration on, and dungeonMainDell frees it.
struct DungeonMainWork {
  u32 state;
  CDvdReadReq* staticPack;
  // The requested start, kept here until state 1 hands it to the area reader, because the global
  // map in the status store is set to 0 at creation.
  s32 firstMap, firstLmap, firstX, firstY;
  ProcessRecord* nodeA;
  ProcessRecord* nodeB;
  ProcessRecord* stageLoader;
  ProcessRecord* fade;
  ProcessRecord* marker;
  // Frame count shared by states 4 and 5; each resets it for the next use.
  s32 counter;
  s32 sound148;  // 1 from the frame that shows the last HUD piece: the sound follows a frame later
};

const ObjDtlRect startUpRect[5] = {
    {94, 89, 149, 154}, {69, 386, 129, 93}, {200, 404, 112, 52}, {314, 404, 109, 50}, {444, 350, 132, 164},
};

// Set by k_createDungeonMain when the local map is negative and read later by
// k_setRandomPlayerPosition, once the hit map exists.
bool g_randomStart;

// Maps entered along a spline. k_createDungeonMain picks a spline file for the same three ids, so
// a new ride map has to be added in both places.
bool ride_map(s32 map) { return map == 1 || map == 112 || map == 62; }

void fade_out(s32 frames) {
  H_SetFadeFrame(frames);
  H_SetFadeType(1);
  H_ReqFadeOut();
}

void neutral_frame_tree(bool on) {
  ProcessRecord* f = k_getDngWk()->frameCtl;
  if (!f) return;
  if (on) setProcessFlag(f, PROC_FLAG_NEUTRAL_PAD, 2);
  else resetProcessFlag(f, PROC_FLAG_NEUTRAL_PAD, 2);
}

// A stored handle can outlast its process, so the null test alone is not enough before using one.
bool alive(ProcessRecord* p) { return p && existProcess(p); }

// A null handle counts as loaded; a model that could not be created does not hold state 1 forever.
bool models_loaded(const DngWk* wk) {
  for (ProcessRecord* m : {wk->wire, wk->pin, wk->hook})
    if (m && !k_dffCheckReadEnd(m)) return false;
  return true;
}

// Applies the states once, when the process gets its turn, and then ends itself.
ProcWord setRenderStat3D(ProcessRecord*) {
  RwRenderStateSet(rwRENDERSTATECULLMODE, reinterpret_cast<void*>(uintptr_t(2)));
  RwRenderStateSet(rwRENDERSTATEFOGENABLE, reinterpret_cast<void*>(uintptr_t(1)));
  RwRenderStateSet(rwRENDERSTATEFOGCOLOR, reinterpret_cast<void*>(uintptr_t(0xFF000000u)));
  RwRenderStateSet(rwRENDERSTATEFOGTYPE, reinterpret_cast<void*>(uintptr_t(1)));
  return PROC_END;
}

// Looks the frame up anew at each run because the controller may already be gone, and keeps
// running by returning PROC_CONTINUE.
ProcWord checkCameraFree(ProcessRecord*) {
  ProcessRecord* ctl = k_getDngWk()->frameCtl;
  RwFrame* f = alive(ctl) ? k_frameGetRwFrame(ctl) : nullptr;
  if (f && (f->object.privateFlags & rwFRAMEPRIVATEHIERARCHYSYNCOBJ)) {
    std::printf("camera frame invalid!!\n");
    f->object.privateFlags = 0;
  }
  return PROC_CONTINUE;
}

// State 2 hides the five pieces together through this; state 5 then shows them one at a time.
void hud_visible(bool on) {
  DngWk* wk = k_getDngWk();
  H_SetVisibleRadarDraw(wk->radar, on);
  SetVisibleH_PcVaital(wk->vital, on);
  SetVisibleH_CmdIconDraw(wk->cmdIcon, on);
  SetVisibleH_VoiceDraw(wk->voice, on);
  H_DispBuddyDraw(wk->buddyPanel, on);
}

// Each call runs one state. A case that breaks without changing the state is a wait, polled again
// on the next call. States 0 to 8 follow in order; 8 then branches to 9 and 10 for the title, or
// to 11 for the other two exits.
ProcWord dungeonMain(ProcessRecord* self) {
  auto* w = static_cast<DungeonMainWork*>(self->data);
  if (!w) return PROC_END;
  DngWk* wk = k_getDngWk();
  switch (w->state) {
    case 0:
      // The models are requested once the pack has arrived, and the pack stays held through state
      // 1 until they report loaded.
      if (!H_ReqCdvdReadSync(w->staticPack)) break;
      wk->wire = k_createDffCTL2(w->nodeA, "3D/DUNGEON/PACK/Wire.dff", 1054);
      wk->pin = k_createDffCTL2(w->nodeA, "3D/DUNGEON/PACK/pin.dff", 1054);
      wk->hook = k_createDffCTL2(w->nodeA, "3D/DUNGEON/PACK/hook.dff", 1054);
      w->stageLoader = k_loadDungeonStageMaterial(self);
      H_SetupDvlIcon();
      w->state = 1;
      break;
    case 1:
      if (!models_loaded(wk) || alive(w->stageLoader) || !k_radarCursorReadEnd(wk->radarCursor) ||
          !H_ChkSetupEndDvlIcon())
        break;
      H_CDvdFree(w->staticPack);
      // Cleared so that the delete function does not free the pack a second time.
      w->staticPack = nullptr;
      k_reqAreaRead_(wk->areaCtl, w->firstMap, w->firstLmap, w->firstX, w->firstY, 2);
      w->state = 2;
      break;
    case 2:
      // Three waits in one: sound set 3, the billboard set-up and the area read, whose status must
      // be back to 0.
      if (!SyncSetupSe(3) || H_ChkSetupEndBlbrd(2) != 1 || k_getAreaReadStatus(wk->areaCtl)) break;
      ReqSe(133);
      ReqVoiceNaviSe(58);
      if (ride_map(w->firstMap) && alive(wk->splineCtl))
        k_splineAttachFrame(wk->splineCtl, k_frameGetRwFrame(wk->frameCtl), 120);
      hud_visible(false);
      w->state = 3;
      break;
    case 3:
      // Waits for the one-frame fade-out requested at creation.
      if (!H_SyncFade()) break;
      w->marker = startM_ObjDtlTrgProc(self, startUpRect, 5, 0);
      w->counter = 0;
      w->state = 4;
      break;
    case 4:
      // The counter enters at 0, so the tenth call goes on. It restarts at 1 for the HUD timing of
      // state 5.
      if (++w->counter < 10) break;
      w->counter = 1;
      w->state = 5;
      break;
    case 5:
      // The HUD pieces appear 11 frames apart: radar at 11, vitals at 22, buddy panel at 33, voice
      // at 44, command icons at 55. The call that handles 55 raises the counter to 56 and leaves
      // the state.
      if (w->counter % 11 == 0) {
        switch (w->counter) {
          case 11: H_SetVisibleRadarDraw(wk->radar, 1); break;
          case 22: SetVisibleH_PcVaital(wk->vital, 1); break;
          case 33: H_DispBuddyDraw(wk->buddyPanel, 1); break;
          case 44: SetVisibleH_VoiceDraw(wk->voice, 1); break;
          case 55: SetVisibleH_CmdIconDraw(wk->cmdIcon, 1); break;
          default: break;
        }
      }
      if (++w->counter < 56) break;
      w->sound148 = 1;
      w->state = 6;
      break;
    case 6:
      if (w->sound148) {
        ReqSe(148);
        w->sound148 = 0;
      }
      // The picture stays dark until the opening marker process has ended; the ride starts
      // together with the fade-in.
      if (alive(w->marker)) break;
      fade3dIn(w->fade, 120, 0);
      if (ride_map(w->firstMap)) {
        if (alive(wk->splineCtl)) k_splineSetStatus(wk->splineCtl, 0x20000000u);
        wk->roomName = startM_BtlEffDraw(self, 3, w->firstMap & 0xFFFF);
      }
      w->state = 7;
      break;
    case 7:
      if (fade3dCheck(w->fade)) break;
      // State 6 set this bit to start the ride; the visit goes on when the spline controller has
      // cleared it.
      if (alive(wk->splineCtl) && (k_splineGetStatus(wk->splineCtl) & 0x20000000u)) break;
      if (alive(wk->splineCtl)) {
        k_splineDetachFrame(wk->splineCtl);
        killProcess(wk->splineCtl);
      }
      wk->splineCtl = nullptr;
      killProcess(w->fade);
      w->fade = nullptr;
      k_recreateRope();
      k_negoSetDeactive(wk->nego, NEGO_FREEZE);
      // Gives the pad back to the player after the entry; the exits of state 8 take it away again.
      neutral_frame_tree(false);
      if (ride_map(w->firstMap)) ReqSe(123);
      w->state = 8;
      break;
    case 8: {
      // The tests are in order of priority: with several leave bits set, school wins over home,
      // and home over title.
      const u32 st = k_dngeonGetStatus();
      if (st & DNG_LEAVE_SCHOOL) {
        // Leaving from map 65 leads to sequence 11, from any other map to 7.
        H_SetNextGmSeq(St_GetGlobalMapId(0) == 65 ? 11 : 7);
        UpdateRankWork();
        St_SetBuddy(0x8000, 0, 0xFFFF);
        St_SetBuddy(0x8000, 1, 0xFFFF);
        neutral_frame_tree(true);
        fade_out(30);
        w->state = 11;
      } else if (st & DNG_LEAVE_HOME) {
        H_SetNextGmSeq(2);
        UpdateRankWork();
        neutral_frame_tree(true);
        fade_out(120);
        w->state = 11;
      } else if (st & DNG_LEAVE_TITLE) {
        // The next sequence is not set here as in the other exits; state 10 sets it after the
        // closing voice.
        neutral_frame_tree(true);
        fade_out(1440);
        w->state = 9;
      }
      break;
    }
    case 9:
      if (!H_SyncFade()) break;
      ReqVoiceNaviSe(22);
      w->state = 10;
      break;
    case 10:
      if (!ChkSe(2761)) break;
      H_SetNextGmSeq(0);
      return PROC_END;
    case 11:
      if (!H_SyncFade()) break;
      return PROC_END;
    default: return PROC_END;
  }
  return PROC_CONTINUE;
}

// Has to work from whatever state the visit ended in, so handles are tested for life and the work
// block for null before use.
void dungeonMainDell(ProcessRecord* self) {
  auto* w = static_cast<DungeonMainWork*>(self->data);
  DngWk* wk = k_getDngWk();
  H_FreeDvlIcon();
  k_clearImpass();
  std::memset(static_cast<void*>(&wk->rope), 0, sizeof wk->rope);
  // Still alive here if the visit ended before state 7 had finished the ride.
  if (alive(wk->splineCtl)) {
    k_splineDetachFrame(wk->splineCtl);
    killProcess(wk->splineCtl);
  }
  wk->splineCtl = nullptr;
  if (Y_ReExistenceStat()) Y_AdvEffectScriptFree();
  k_dngEffSlotsRelease();  // what the scripts left in their effect slots goes with them
  if (w && w->staticPack) H_CDvdFree(w->staticPack);
  StopBgm();
  // Cleared because k_requestBGM_dungeon plays whatever value it finds here, which would carry
  // this map's ambience into the next visit.
  if (wk->ambientSe) {
    StopSe(wk->ambientSe & 0xFFFF);
    wk->ambientSe = 0;
  }
  // The frame controller may have gone before its parent's delete function runs.
  if (RwFrame* f = alive(wk->frameCtl) ? k_frameGetRwFrame(wk->frameCtl) : nullptr)
    if (f->child) RwFrameRemoveChild(f->child);
  k_deleteHit2D(wk->hit2d);
  // k_setRandomPlayerPosition tests this handle before drawing a cell, so it must not keep
  // pointing at the deleted map.
  wk->hit2d = nullptr;
  // Must come before the global map id is reset below: the entities to free are found by comparing
  // their map with the player's. It also precedes the deletion of the world, since it unlinks
  // models first.
  k_destroyDngDffAll(activeWorldIdx);
  deleteVostWorld_idx(activeWorldIdx);
  vostWorldFog = 0;
  vostWorldFogColorR = vostWorldFogColorG = vostWorldFogColorB = vostWorldFogColorA = 0;
  setVostCameraABg(0, 0, 0, 0);
  if (CameraA) RwCameraSetFarClipPlane(CameraA, 256.0f);
  k_clearDngWkVisit();
  St_SetGlobalMapId(0, 0);
  St_SetLocalMapId(0, 0);
  St_Set2D_X(0, 0);
  St_Set2D_Y(0, 0);
  St_SetBadStatus(0, 0);
  St_SetBattery(0x8000, St_GetBatteryMax(0x8000));
  St_SetHp(0, St_GetMaxHp(0));
  for (s32 slot = 0; slot < 20; ++slot) {
    const ItemTblRow* row = GetItemTblPtr(St_GetItemId(slot));
    ItemData* d = St_GetItemData(slot);
    // Armour gets its points back from the stored maximum, two bytes in the raw item data: 12 of
    // 30 becomes 30 of 30. Other kinds and empty slots are passed over.
    if (!row || !d || row->kind != ITEM_KIND_ARMOUR) continue;
    std::memcpy(d->raw + WARE_OFS_POINT, d->raw + WARE_OFS_MAX, 2);
  }
  // These two flag ranges, 50 and 300 flags long, last for one visit.
  for (u16 f = 750; f <= 799; ++f) ClrGameFlag(f, "k_dngmain", __LINE__);
  for (u16 f = 3900; f <= 4199; ++f) ClrGameFlag(f, "k_dngmain", __LINE__);
  for (s32 i = 0; i < 64; ++i)
    if (GetItemEntry* e = GetPtrGetItemBuff2(i)) *e = GetItemEntry{};
  for (s32 q = 0; q < 6; ++q) {
    QstWork* qw = GetQstWork(q);
    // A numbered quest entry without bit 0x2 is dropped; one with the bit survives the visit.
    if (qw && qw->no > 0 && !(qw->bits & 0x2u)) ClrGetItemQstWork(q);
  }
  custom_free(w);
  // With no data left, dungeonMain would end at its first test.
  self->data = nullptr;
}

}  // namespace

// A negative lmap asks for a random start, and x, y and dir are then ignored. Returns null if the
// work block or the process cannot be made; the battery has already been reset by then.
ProcessRecord* k_createDungeonMain(ProcessRecord* parent, u16 gmap, s16 lmap, s16 x, s16 y, s16 dir) {
  St_SetBatteryMax(0x8000, 100);
  St_SetBattery(0x8000, 100);
  vost3dDrawFlag(1);
  auto* w = static_cast<DungeonMainWork*>(custom_calloc(1, sizeof(DungeonMainWork), MEM_CATEGORY_GAME, "k_dngmain", __LINE__));
  if (!w) return nullptr;
  ProcessRecord* self = regProcess__(parent, 10, "dungeon main proc", dungeonMain, dungeonMainDell, w);
  if (!self) {
    // Without a process no delete function will run, so the block is freed here.
    custom_free(w);
    return nullptr;
  }
  SetupSe(2, 6);
  SetupSe(3, 7);
  St_SetGlobalMapId(0, 0);
  if (lmap >= 0) {
    St_SetLocalMapId(0, u16(lmap));
    St_Set2D_X(0, u16(x));
    St_Set2D_Y(0, u16(y));
    St_SetDir(0, u16(dir));
    g_randomStart = false;
  } else {
    g_randomStart = true;
  }
  // Empties the whole object buffer, so that entities from elsewhere do not take up places the
  // area's doors and objects need.
  for (u16 e = DNG_CBUFF_FIRST; e <= DNG_CBUFF_LAST; ++e) St_SetExist(e, 0);
  k_setRenderStat3D(self);
  // Comes before the first handle below is stored, so that clearing the visit's part of the shared
  // record cannot wipe one.
  k_clearDngWkVisit();
  DngWk* wk = k_getDngWk();
  w->nodeA = k_createDungeonNode(self);
  w->nodeB = k_createDungeonNode(self);
  w->staticPack = H_ReqCDvdRead("3D/DUNGEON/PACK/STATIC.BIN", 1);
  k_viewFilterCreate(w->nodeA);
  wk->nego = k_createNego3D(w->nodeA);
  wk->radarCursor = k_radarCursor(w->nodeA);
  wk->areaCtl = k_createDungeonAreaReadCTL(w->nodeA);
  wk->frameCtl = k_createFrameCtrl_(w->nodeA, 0, 0, 0.8f);
  // Cleared until the player has a definite place; k_setRandomPlayerPosition sets the bit again
  // after adjusting the frame.
  k_frameResetStatus(wk->frameCtl, 0x80000000u);
  k_frameSetLookat(wk->frameCtl, St_GetDir(0));
  wk->pad = k_createDungeonPad(wk->frameCtl);
  wk->cameraCtl = k_createCameraCtrl(wk->frameCtl);
  if (CameraA)
    if (RwFrame* cf = RwCameraGetFrame(CameraA)) RwFrameSetIdentity(cf);
  // The camera controller's second frame becomes a child of the player's frame and so moves with
  // it. The delete function unhooks the child.
  if (RwFrame* second = k_cameraGetSecondFrame(wk->cameraCtl))
    if (RwFrame* player = k_frameGetRwFrame(wk->frameCtl)) RwFrameAddChild(player, second);
  wk->observer = k_createDungeonEventObserver(w->nodeA);
  w->firstMap = gmap;
  w->firstLmap = lmap;
  w->firstX = x;
  w->firstY = y;
  vostWorldFog = 1;
  vostWorldFogColorR = vostWorldFogColorG = vostWorldFogColorB = vostWorldFogColorA = 0;
  setVostCameraABg(0, 0, 0, 0);
  if (CameraA) RwCameraSetFarClipPlane(CameraA, 256.0f);
  wk->radar = startH_RadarDraw(w->nodeB);
  wk->heroEffect = D_EFFHERO_StartProc(w->nodeB);
  wk->vital = startH_BtlVitalDraw(w->nodeB);
  wk->cmdIcon = startH_CmdIconDraw(w->nodeB);
  wk->buddyPanel = startH_TalkBuddyTask(w->nodeB);
  H_DispBuddyDraw(wk->buddyPanel, 1);
  wk->voice = startH_VoiceDraw(w->nodeB);
  D_BTLCTL_StartProc(w->nodeB);
  wk->cmdPanel = D_CMDPNL_StartProc(w->nodeB);
  wk->arms = D_ARMCTL_StartProc(w->nodeB);
  wk->buddyCtl = D_BDYCTL_StartProc(w->nodeB);
  k_negoSetActive(wk->nego, NEGO_FREEZE);
  k_negoSetActive(wk->nego, NEGO_FREEZE);
  k_negoSetActive(wk->nego, NEGO_NORMAL);
  fade_out(1);
  // Other maps get no spline controller, and the states that use it pass over a missing one.
  if (gmap == 1 || gmap == 112) wk->splineCtl = k_createSplineCTL(w->nodeA, "3D/spline/pack/spline02.bin");
  else if (gmap == 62) wk->splineCtl = k_createSplineCTL(w->nodeA, "3D/spline/pack/spline04.bin");
  w->fade = startFade3dProc(self);
  fade3dOut(w->fade, 1, 255);
  checkCameraFrameNodeTask(w->nodeA);
  return self;
}

// Finds the process by name, so this string must match the one given at registration.
s32 k_existDungeon() { return searchProcessName("dungeon main proc") ? 1 : 0; }

ProcessRecord* k_setRenderStat3D(ProcessRecord* parent) {
  return regProcess(parent, "set renderStat 3D", 1055, setRenderStat3D, nullptr, nullptr);
}

ProcessRecord* checkCameraFrameNodeTask(ProcessRecord* parent) {
  return regProcess(parent, "check camera free", 2091, checkCameraFree, nullptr, nullptr);
}

// Settles the player's starting cell, then moves the frame to it. The maps with a fixed start
// override both a random draw and a cell given at creation.
void k_setRandomPlayerPosition(s32 map) {
  DngWk* wk = k_getDngWk();
  const Hit2DMap* m = wk->hit2d;
  if (g_randomStart && m) {
    // The draw is bounded: an area whose first eight layers have no empty cell keeps the cell the
    // player was given.
    for (s32 tries = 0; tries < 100000; ++tries) {
      // Draws a layer from 0 to 7 and rejects those the map lacks: with 3 layers, five draws in
      // eight are repeated. Rejected draws count towards the limit too.
      const u32 layer = u32(RpRandom()) & 7u;
      if (layer >= m->layerNum) continue;
      const u32 x = u32(RpRandom()) % m->layer[layer].width;
      const u32 y = u32(RpRandom()) % m->layer[layer].height;
      const Hit2DCell* c = k_hit2dGetHitCell(u16(layer), u16(x), u16(y));
      // Accepts a cell of type 0 alone, so the player does not start on a door or another special
      // cell.
      if (!c || c->type != 0) continue;
      std::printf("dispose random. %d (%d %d)\n", s32(layer), s32(x), s32(y));
      St_SetLocalMapId(0, u16(layer));
      St_Set2D_X(0, u16(x));
      St_Set2D_Y(0, u16(y));
      break;
    }
  }
  if (map == 1 || map == 112) {
    St_SetLocalMapId(0, 2);
    St_Set2D_X(0, 16);
    St_Set2D_Y(0, 5);
  } else if (map == 62) {
    St_SetLocalMapId(0, 0);
    St_Set2D_X(0, 3);
    St_Set2D_Y(0, 8);
  }
  // Needs the final cell in the status store, so it follows all the branches above.
  k_frameAdjustV3d(wk->frameCtl);
  k_frameSetStatus(wk->frameCtl, 0x80000000u);
}

void k_requestBGM_dungeon() {
  const u16 map = St_GetGlobalMapId(0);
  // Map 0 and ids past the table ask for nothing, neither music nor ambience.
  if (map == 0 || map >= 136) return;
  const u8 area = Global_to_Area_Tbl[map];
  // Areas 1 to 13 use tracks 21 to 33, and area 0 has track 50. Map 62 is area 2 and gets track
  // 22; 0xFF matches neither test and requests no music.
  if (area == 0) ReqBgm(50);
  else if (area <= 13) ReqBgm(20 + area);
  DngWk* wk = k_getDngWk();
  // The sound number is kept in the shared record so that dungeonMainDell can stop it at the end
  // of the visit.
  if (map == 62) wk->ambientSe = 162;
  else if (map == 47) wk->ambientSe = 164;
  else if (map == 43 || map == 44 || map == 45 || map == 46 || map == 48 || map == 49 || map == 63 || map == 64)
    wk->ambientSe = 163;
  if (wk->ambientSe) ReqSe(wk->ambientSe & 0xFFFF);
}

u32 k_dungeonMainState(ProcessRecord* main) {
  // A missing process or work block gives 0, the same as the first state.
  auto* w = main ? static_cast<DungeonMainWork*>(main->data) : nullptr;
  return w ? w->state : 0;
}
