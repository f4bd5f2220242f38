/*
 * Runs the battles of a dungeon visit from one process whose work holds the targets in a list
 * sorted by id, their status slots, the action queue and the last area grown. Each frame it copies
 * the hero from the status store, begins a requested battle, updates and sweeps the targets,
 * checks for the battle's end and writes the targets back. Starting a battle only raises a
 * request, which a later pass of the process carries out. The cell functions resolve links, climbs
 * and drops, tell who stands on a cell and grow attack areas into one buffer that the next area
 * overwrites.
 */
#include "battle/d_btlctl.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "battle/d_bjctl.h"
#include "battle/d_btlact.h"
#include "battle/d_btllog.h"
#include "battle/d_btltrg.h"
#include "battle/d_upstat.h"
#include "battle/d_btlwk.h"
#include "battle/d_effdmg.h"
#include "battle/d_shdctl.h"
#include "battle/pending.h"
#include "core/memory.h"
#include "core/vost_assert.h"
#include "core/vosttask.h"
#include "dungeon/k_dngobj.h"
#include "dungeon/k_dngwk.h"
#include "dungeon/k_hit2d.h"
#include "dungeon/k_area.h"
#include "dungeon/k_nego.h"
#include "dungeon/pending.h"
#include "core/h_snd.h"
#include "core/vost.h"
#include "engine/core/rwcamera.h"
#include "engine/core/rwframe.h"
#include "scripts/y_effscript.h"
#include "engine/core/rwmatrix.h"
#include "state/vost_dat.h"

// ---- the control process and its work ----

namespace {

ProcessRecord* g_btlctl_proc;
BtlCtlWork* g_btlctl_work;

// The globals are cleared last, since releasing a target finds the list and slots through
// g_btlctl_work. D_BTLCTL_ReleaseTarget leaves a target with a running job on the list, so the
// loop below ends only if the jobs have ended first. It also runs after a failed ctl_init, when
// the sentinels may be missing or not yet linked.
void ctl_destroy(ProcessRecord* self) {
  auto* w = static_cast<BtlCtlWork*>(self->data);
  if (!w) return;
  w->flags |= BTLCTL_DESTROYING;
  // No job may run on a target freed below.
  D_BTLWK_DropJobs(D_BTLWK_LiveWork());
  if (w->cameraFrame) {
    RwFrameRemoveChild(w->cameraFrame);
    D_VOST_CheckFrameDestroy(w->cameraFrame);
    RwFrameDestroy(w->cameraFrame);
    w->cameraFrame = nullptr;
  }
  if (w->flags & BTLCTL_RES_LOADED) D_BTLRES_ReleaseResources(static_cast<BtlResourceSet*>(w->res));
  w->res = nullptr;
  // Every target goes, the hero too; the list is walked from the head each time, since a removal
  // frees the node.
  while (w->head && w->head->next && w->head->next != w->tail) D_BTLCTL_ReleaseTarget(w->head->next->target);
  custom_free(w->head);
  custom_free(w->tail);
  D_BTLACT_ReleaseExec(static_cast<BtlActExec*>(w->actQueue));
  custom_free(w);
  self->data = nullptr;
  if (g_btlctl_work == w) {
    g_btlctl_work = nullptr;
    g_btlctl_proc = nullptr;
  }
}

// Returns false when the queue, a sentinel or the hero cannot be made; what was made by then is
// left for ctl_destroy. The globals must be set before the call, because D_BTLCTL_RegistTarget
// puts the hero into the list of g_btlctl_work.
bool ctl_init(ProcessRecord* self, BtlCtlWork* w) {
  w->flags = 0;
  // One entry of the ring stays free to tell full from empty, so 64 entries hold 63 pending
  // actions.
  w->actQueue = D_BTLACT_CreateExec(64);
  // Head and tail are sentinels without a target. Walks run from head->next up to tail and must
  // not read either one's target; in return, inserting and removing need no special case at the
  // ends.
  w->head = static_cast<BtlTargetNode*>(custom_calloc(1, sizeof(BtlTargetNode), MEM_CATEGORY_GAME, "d_btlctl", __LINE__));
  w->tail = static_cast<BtlTargetNode*>(custom_calloc(1, sizeof(BtlTargetNode), MEM_CATEGORY_GAME, "d_btlctl", __LINE__));
  if (!w->actQueue || !w->head || !w->tail) return false;
  w->head->next = w->tail;
  w->tail->prev = w->head;
  BtlTarget* hero = D_BTLTRG_CreateHero();
  if (!hero) return false;
  D_BTLCTL_RegistTarget(hero);
  w->hero = hero;
  // The frame in front of the camera that skill effects hang on.
  if (RwCamera* cam = getVostCameraA()) {
    if (RwFrame* camFrame = RwCameraGetFrame(cam)) {
      w->cameraFrame = RwFrameCreate();
      if (w->cameraFrame) {
        RwFrameAddChild(camFrame, w->cameraFrame);
        const RwV3d at{0.0f, -1.7f, 1.0f};
        RwFrameTranslate(w->cameraFrame, &at, rwCOMBINEREPLACE);
      }
    }
  }
  // The targets' shadows and the damage numbers live as long as the control. Without either a
  // battle still runs: its enemies stand without shadows and its numbers are not shown.
  w->shadow = D_SHDCTL_StartProc(self);
  w->effDmg = D_EFFDMG_StartProc(self);
  if (!w->shadow || !w->effDmg) std::printf("btlctl : no memory for the shadows or the damage numbers.\n");
  return true;
}

// A script that has ended (5) is over, and so is one that never ran: an area without a script, or
// one still being read, which a restart does not start.
bool script_ended() { return Y_AdvEffectScriptStat() != 4; }

// The hero's state as the status store holds it.
void get_hero_sync(BtlCtlWork* w) {
  BtlTarget* hero = w->hero;
  if (!hero) return;
  // The store is read here and D_BTLCTL_OutputTargetBuffer writes hp and exp back at the end of
  // the frame. In between the target's copy counts, and a change made only to the store would be
  // overwritten.
  hero->hp = St_GetHp(0) & 0xFFFF;
  if (auto* hw = static_cast<BtlHeroWork*>(hero->typeWork)) hw->exp = St_GetExp(0x8000);
  hero->status = St_GetBadStatus(0);
}

ProcWord ctl_proc(ProcessRecord* self) {
  auto* w = static_cast<BtlCtlWork*>(self->data);
  if (!w) return PROC_CONTINUE;
  D_UPSTAT_UpdateFreeCamera();
  const u32 res = BTLCTL_RES_LOADING | BTLCTL_RES_REQ | BTLCTL_RES_LOADED;
  // Asked for and loading but not yet loaded: the loader is polled, and while it is busy the rest
  // of the frame is skipped, so no target moves and no battle begins before the set is there.
  if ((w->flags & res) == (BTLCTL_RES_LOADING | BTLCTL_RES_REQ)) {
    if (D_BTLRES_Sync(w->resProc)) return PROC_CONTINUE;
    dprintf_btl("btlctl : btlres loaded.\n");
    w->res = D_BTLRES_GetResources(w->resProc);
    w->resProc = nullptr;
    w->flags |= BTLCTL_RES_LOADED;
  }
  w->flags &= ~BTLCTL_RES_LOADING;
  get_hero_sync(w);
  if (w->flags & BTLCTL_START_REQ) {
    u16 map = 0xFFFF, l = 0, x = 0, y = 0;
    k_getAreaReadRequest(k_getDngWk()->areaCtl, &map, &l, &x, &y);
    // The map stays 0xFFFF when no area read is requested. Otherwise the start request is kept and
    // tried again next frame, so the battle's board is made after the pending area change.
    if (map == 0xFFFF) {
      dprintf_btl("initialize battle.\n");
      D_BTLCTL_InitBattle();
    }
  }
  if (w->flags & BTLCTL_ACTIONS) D_BTLCTL_ActionUpdate();
  D_BTLCTL_UpdateTargets(self);
  // An update may have ended the control, and w would then point to freed memory; that is why the
  // global is tested and not w.
  if (!g_btlctl_work) return PROC_CONTINUE;
  // Checked after the update, so targets swept in this frame are already off the list.
  if ((w->flags & BTLCTL_RUNNING) && D_BTLWK_EndCheck()) D_BTLCTL_EndBattle();
  if (w->flags & BTLCTL_ADV_SCRIPT) {
    // The script is advanced one step per frame. Until it has ended, the targets are not written
    // to the status slots.
    Y_AdvEffectScriptMainLoop();
    if (!script_ended()) return PROC_CONTINUE;
    w->flags &= ~BTLCTL_ADV_SCRIPT;
  }
  D_BTLCTL_OutputTargetBuffer(self);
  return PROC_CONTINUE;
}

ProcWord ctl_draw(ProcessRecord*) {
  if (BtlCtlWork* w = g_btlctl_work)
    for (BtlTargetNode* n = w->head->next; n != w->tail; n = n->next) D_BTLTRG_Render(n->target);
  return PROC_CONTINUE;
}

}  // namespace

ProcWord D_BTLCTL_Proc(ProcessRecord* self) { return ctl_proc(self); }
ProcWord D_BTLCTL_DrawProc(ProcessRecord* self) { return ctl_draw(self); }

ProcessRecord* D_BTLCTL_StartProc(ProcessRecord* parent) {
  // There is one board per visit: a second control would share the hit map and the status slots.
  if (g_btlctl_proc) {
    VOST_ASSERT_FAIL();
    return nullptr;
  }
  auto* w = static_cast<BtlCtlWork*>(custom_calloc(1, sizeof(BtlCtlWork), MEM_CATEGORY_GAME, "d_btlctl", __LINE__));
  if (!w) {
    VOST_ASSERT_FAIL();
    return nullptr;
  }
  ProcessRecord* p = regProcess__(parent, 10, "D_BTLCTL", D_BTLCTL_Proc, ctl_destroy, w);
  if (!p) {
    VOST_ASSERT_FAIL();
    custom_free(w);
    return nullptr;
  }
  // From here on the work belongs to the process, whose destroy handler frees it. A failure below
  // therefore kills the process and must not free w as well. The globals are set before ctl_init
  // because it needs them.
  g_btlctl_proc = p;
  g_btlctl_work = w;
  if (!ctl_init(p, w) || !regProcess__(p, 1055, "D_BTLCTL_DRAW", D_BTLCTL_DrawProc, nullptr, nullptr)) {
    // A control without its list or queue would be handed to every battle unit: none is kept.
    std::printf("btlctl : no memory for the battle control.\n");
    VOST_ASSERT_FAIL();
    killProcess(p);
    return nullptr;
  }
  return p;
}

ProcessRecord* D_BTLCTL_GetProcess() { return g_btlctl_proc; }
BtlCtlWork* D_BTLCTL_GetCtlWork() { return g_btlctl_work; }
// The frame in front of the main camera that the hero's effects hang on (none without a control).
RwFrame* D_BTLCTL_CameraFrontFrame() { return g_btlctl_work ? g_btlctl_work->cameraFrame : nullptr; }
s32 D_BTLCTL_RunningBattle() { return g_btlctl_work && (g_btlctl_work->flags & BTLCTL_RUNNING) ? 1 : 0; }
BtlWork* D_BTLCTL_GetBtlWork() {
  // Asked for every seed of a flood: the turn process's work is known without walking the
  // process lists, and while it lives its record does.
  BtlWork* live = D_BTLWK_LiveWork();
  // Gives null outside the span between the running flag being raised in D_BTLCTL_InitBattle and
  // lowered in D_BTLCTL_EndBattle, even if a turn process exists. The live work must also be that
  // of this control's own turn process.
  if (!D_BTLCTL_RunningBattle() || !live || !g_btlctl_work->btlWk || g_btlctl_work->btlWk->data != live) return nullptr;
  return live;
}
// The running battle's turn count (0 while none runs).
s32 D_BTLCTL_GetTurnCount() {
  const BtlWork* w = D_BTLCTL_GetBtlWork();
  return w ? w->turnCount : 0;
}

// ---- battles ----

namespace {

ProcessRecord* nego() { return k_getDngWk()->nego; }

// The battle kinds of the trap rooms, by the area's global map.
s32 trap_kind(s32 gmap) {
  // The place in the table is the kind less one, so the order matters: map 36 gives 1, map 26
  // gives 3, map 38 gives 8. A map not listed gives 0.
  static const s32 maps[8] = {36, 48, 26, 103, 53, 76, 79, 38};
  for (s32 k = 0; k < 8; ++k)
    if (maps[k] == gmap) return k + 1;
  return 0;
}

// 0 when the request is refused.
bool request_battle(BtlCtlWork* w) {
  if (w->flags & BTLCTL_RUNNING) {
    std::printf("btlctl warnning : battle already run.\n");
    return false;
  }
  std::printf("start battle.\n");
  St_SetExist(0, 1);
  // A second request before the battle has begun asks for the same battle: the negotiator's battle
  // mode is raised once, since the battle's end lowers it once.
  if (!(w->flags & BTLCTL_START_REQ)) k_negoSetActive(nego(), NEGO_BATTLE);
  w->flags |= BTLCTL_START_REQ;
  w->skillBits &= ~1u;
  w->kind = 0;
  dprintf_btl("start battle.\n");
  return true;
}

}  // namespace

void D_BTLCTL_StartBattle() {
  if (BtlCtlWork* w = g_btlctl_work) request_battle(w);
}

void D_BTLCTL_StartTrap() {
  BtlCtlWork* w = g_btlctl_work;
  if (!w || !request_battle(w)) return;
  // Set after the request, which resets the kind to 0. A refused request leaves the running
  // battle's kind untouched.
  w->kind = trap_kind(St_GetGlobalMapId(0));
}

void D_BTLCTL_CanselTrap() { D_BTLWK_CanselTrap(); }
void D_BTLCTL_FinishHeroTurn() { D_BTLWK_EndHeroMove(); }

void D_BTLCTL_InitBattle() {
  BtlCtlWork* w = g_btlctl_work;
  if (!w || (w->flags & BTLCTL_RUNNING)) return;
  ProcessRecord* turn = D_BTLWK_StartProc(g_btlctl_proc);
  if (!turn) {
    // No board for this area (no hit map, or no memory): the battle is refused, and what its
    // request raised is lowered again.
    std::printf("btlctl : battle refused, no board.\n");
    w->flags &= ~BTLCTL_START_REQ;
    St_SetExist(0, 0);
    k_negoSetDeactive(nego(), NEGO_BATTLE);
    return;
  }
  w->btlWk = turn;
  // The turn process and the running flag are set before the targets are told, because
  // D_BTLCTL_GetBtlWork returns null without them. Targets listed by now are initialised in the
  // loop below; one registered later is initialised by D_BTLCTL_RegistTarget.
  w->flags |= BTLCTL_RUNNING;
  SetGameFlag(2000, "d_btlctl", __LINE__);
  for (BtlTargetNode* n = w->head->next; n != w->tail; n = n->next) D_BTLTRG_InitBattle(n->target);
  D_BTLWK_StartBattle();
  w->flags &= ~BTLCTL_START_REQ;
}

void D_BTLCTL_EndBattle() {
  BtlCtlWork* w = g_btlctl_work;
  if (!w || !(w->flags & BTLCTL_RUNNING)) return;
  std::printf("battle end.\n");
  // The rest of an enemy's plan is dropped first, so that no further action is asked of a target
  // that is leaving the board.
  D_BTLACT_CanselAllAction(static_cast<BtlActExec*>(w->actQueue));
  D_BDYCTL_ReleaseBattleSkill();
  D_BDYCTL_ShiftBattleAffect();
  D_BDYCTL_Change();
  // The targets leave the board while the log still takes their cells; then the battle stops.
  ProcessRecord* turn = w->btlWk;
  for (BtlTargetNode* n = w->head->next; n != w->tail;) {
    BtlTargetNode* next = n->next;
    D_BTLTRG_FinishBattle(turn, n->target);
    n = next;
  }
  w->flags &= ~BTLCTL_RUNNING;
  ClrGameFlag(2000, "d_btlctl", __LINE__);
  D_BTLWK_EndBattle(turn);
  if (w->hero) D_BTLTRG_ExceptStatus(w->hero, 0x40, 0);
  St_SetExist(0, 0);
  const bool dying = w->hero && (w->hero->flags & BTLTRG_DYING);
  // A dying or dead hero leaves the music as it is. Otherwise the music kept in k_returnBGM comes
  // back, and -1 there means that silence does.
  if (!dying && !D_BTLCTL_HeroIsDead() && k_soundSwitch) {
    if (k_returnBGM == -1) StopBgm();
    else ReqBgm(k_returnBGM);
  }
  // Lowers the one raise made in request_battle, which is why a repeated request must not raise
  // the mode again.
  k_negoSetDeactive(nego(), NEGO_BATTLE);
  D_CMDPNL_EnableExternalControl2();
  D_CMDPNL_UpdatePanelStat();
}

void D_BTLCTL_ExitBattle() {
  BtlCtlWork* w = g_btlctl_work;
  if (!w) return;
  // The battle ends below; its jobs end first, so that every target can go now.
  if (w->flags & BTLCTL_RUNNING) D_BTLWK_DropJobs(D_BTLWK_LiveWork());
  for (BtlTargetNode* n = w->head->next; n != w->tail;) {
    BtlTargetNode* next = n->next;
    // The hero stays for the rest of the visit, so D_BTLCTL_EndBattle finds him still on the list
    // when it runs below. The next node is read beforehand because the release frees the current
    // one.
    if (n->target != w->hero) D_BTLCTL_ReleaseTarget(n->target);
    n = next;
  }
  if (w->flags & BTLCTL_RUNNING) D_BTLCTL_EndBattle();
}

void D_BTLCTL_SleepBattle() {
  if (g_btlctl_work) g_btlctl_work->flags |= BTLCTL_PAUSED;
  D_CMDPNL_DisableExternalControl();
}

void D_BTLCTL_WakeupBattle() {
  if (g_btlctl_work) g_btlctl_work->flags &= ~BTLCTL_PAUSED;
  D_CMDPNL_EnableExternalControl();
}

void D_BTLCTL_EnterDungeon() {
  BtlCtlWork* w = g_btlctl_work;
  u16 map = 0xFFFF, l = 0, x = 0, y = 0;
  k_getAreaReadRequest(k_getDngWk()->areaCtl, &map, &l, &x, &y);
  if (w) w->gmap = map;
  std::printf("gid: %d\n", map);
  std::printf("lmap: %d\n", l);
  std::printf("x: %d\n", x);
  std::printf("y: %d\n", y);
  std::printf("lmap: %d\n", St_GetLocalMapId(0));
  std::printf("x: %d\n", St_Get2D_X(0));
  std::printf("y: %d\n", St_Get2D_Y(0));
}

void D_BTLCTL_ExitDungeon() {}

void D_BTLCTL_ChangeDungeon() {
  // Taken once for the world active at the time of the call, so it has to be called again after
  // activeWorldIdx changes.
  if (g_btlctl_work) g_btlctl_work->collis = getVostCollis_idx(activeWorldIdx);
}

void D_BTLCTL_ReleaseResources() {
  BtlCtlWork* w = g_btlctl_work;
  if (!w) return;
  // Before loading has finished the loader process is what must go; afterwards it is the set, and
  // ctl_proc has already dropped the loader's pointer. The loaded flag decides between the two.
  if (w->flags & BTLCTL_RES_LOADED) D_BTLRES_ReleaseResources(static_cast<BtlResourceSet*>(w->res));
  if (w->resProc && !(w->flags & BTLCTL_RES_LOADED)) killProcess(w->resProc);
  w->res = nullptr;
  w->resProc = nullptr;
  w->flags &= ~(BTLCTL_RES_LOADED | BTLCTL_RES_REQ | BTLCTL_RES_LOADING);
  std::printf("btlctl: release resources.\n");
}

void D_BTLCTL_LoadResourcesExtra(s32 n) {
  BtlCtlWork* w = g_btlctl_work;
  if (!w) return;
  // A loaded set of the same number is kept and a different one is released first. A load still
  // under way is restarted even for the same number, since only a loaded set has its number
  // compared.
  if (w->flags & BTLCTL_RES_LOADED) {
    if (w->res && static_cast<BtlResourceSet*>(w->res)->number == n) return;
    D_BTLCTL_ReleaseResources();
  } else if (w->flags & BTLCTL_RES_REQ) {
    // A loader of another number still runs: it is replaced, so the frame never takes its set.
    if (w->resProc) killProcess(w->resProc);
    w->resProc = nullptr;
  }
  std::printf("btlctl : load resources btl%03d\n", n);
  w->resProc = D_BTLRES_StartProc(g_btlctl_proc, n);
  if (!w->resProc) {
    std::printf("btlctl : no loader for btl%03d.\n", n);
    return;
  }
  w->flags |= BTLCTL_RES_REQ | BTLCTL_RES_LOADING;
}

// The loading flag is lowered by ctl_proc, so a caller waiting on this must let frames pass; a
// closed loop around it would not end.
s32 D_BTLCTL_SystemSync() { return g_btlctl_work && (g_btlctl_work->flags & BTLCTL_RES_LOADING) ? 1 : 0; }

void D_BTLCTL_ActionUpdate() {
  if (g_btlctl_work) D_BTLACT_UpdateExec(static_cast<BtlActExec*>(g_btlctl_work->actQueue));
}

void D_BTLCTL_RunAdventureScript() {
  BtlCtlWork* w = g_btlctl_work;
  if (!w || !w->hero || (w->hero->flags & BTLTRG_DYING) || D_BTLCTL_HeroIsDead()) return;
  if (!D_ARMCTL_IsStable_NOLost()) VOST_ASSERT_FAIL();
  Y_AdvEffectScriptStartCom();
  // One step is run at once. A script that has ended by then, or did not start, leaves the command
  // panel alone and does not hold up the frame; otherwise the flag makes ctl_proc carry it on.
  Y_AdvEffectScriptMainLoop();
  if (script_ended()) return;
  D_CMDPNL_SetSilentMode(k_getDngWk()->cmdPanel);
  w->flags |= BTLCTL_ADV_SCRIPT;
}

void D_BTLCTL_UpdateHeroPosition() {
  if (D_BTLCTL_RunningBattle() && g_btlctl_work->hero) D_BTLTRG_ReCalculateField(g_btlctl_work->hero);
}

void D_BTLCTL_OutputTargetBuffer(ProcessRecord* self) {
  auto* w = self ? static_cast<BtlCtlWork*>(self->data) : nullptr;
  if (!w) return;
  // Enemy slots are emptied first and filled again from the list, so the slot of an enemy that has
  // gone does not linger. Slot 0 is the hero's and is left out, as its exist mark is set and
  // cleared with the battle.
  for (u16 s = 1; s < BTL_SLOT_NUM; ++s) St_SetExist(s, 0);
  for (BtlTargetNode* n = w->head->next; n != w->tail; n = n->next) {
    BtlTarget* t = n->target;
    if (t->slot == BTLTRG_NO_SLOT) continue;
    if (t->type == BTLTRG_ENEMY) {
      St_SetExist(t->slot, 1);
      St_SetGlobalMapId(t->slot, St_GetGlobalMapId(0));
      St_SetLocalMapId(t->slot, t->lmap);
      St_Set2D_X(t->slot, t->x);
      St_Set2D_Y(t->slot, t->y);
      St_SetDir(t->slot, t->dir);
      St_SetECharId(t->slot, t->id);
      f32 pos[3];
      D_EMREF_GetOrigin(static_cast<BtlEnemyWork*>(t->typeWork)->actor, pos);
      St_SetPos(t->slot, pos);
    } else if (t->type == BTLTRG_HERO) {
      St_SetHp(0, t->hp);
      if (auto* hw = static_cast<BtlHeroWork*>(t->typeWork)) St_SetExp(0x8000, hw->exp);
      // The target's action points go to the store only during a battle; outside one the stored
      // value is left as it is.
      if (w->flags & BTLCTL_RUNNING) StSetNowAP(0, t->ap);
    }
  }
}

void D_BTLCTL_OutputBuffer() { D_BTLCTL_OutputTargetBuffer(g_btlctl_proc); }

// ---- the target list ----

void D_BTLCTL_RegistTarget(BtlTarget* t) {
  BtlCtlWork* w = g_btlctl_work;
  if (!w || !t) return;
  // The list is kept in ascending order of id: with 2 and 5 listed, 3 stops at 5 and is linked in
  // front of it. An id already listed is refused, and the target then stays with the caller.
  BtlTargetNode* at = w->head->next;
  while (at != w->tail && at->target->id < t->id) at = at->next;
  if (at != w->tail && at->target->id == t->id) {
    VOST_ASSERT_FAIL();
    return;
  }
  auto* n = static_cast<BtlTargetNode*>(custom_malloc(sizeof(BtlTargetNode), MEM_CATEGORY_GAME, "d_btlctl", __LINE__));
  if (!n) return;
  n->target = t;
  n->next = at;
  n->prev = at->prev;
  at->prev->next = n;
  at->prev = n;
  if (t->type == BTLTRG_ENEMY) {
    // An enemy takes the lowest free slot from 1 on. If none is free it keeps BTLTRG_NO_SLOT: it
    // still takes part in the list, but D_BTLCTL_OutputTargetBuffer passes it over.
    t->slot = BTLTRG_NO_SLOT;
    for (s32 s = 1; s < BTL_SLOT_NUM; ++s)
      if (!w->slot[s]) {
        t->slot = u8(s);
        w->slot[s] = t;
        break;
      }
    if (t->slot == BTLTRG_NO_SLOT) VOST_ASSERT_FAIL();
  } else if (t->type == BTLTRG_HERO) {
    t->slot = 0;
    w->slot[0] = t;
  }
  // A target that joins a running battle has missed the loop in D_BTLCTL_InitBattle, so it is set
  // up here. Its cell must be filled in before it is registered.
  if (D_BTLCTL_RunningBattle()) D_BTLTRG_InitBattle(t);
}

void D_BTLCTL_RemoveTarget(BtlTarget* t) {
  BtlCtlWork* w = g_btlctl_work;
  if (!w || !t) return;
  // Taken off the board while it is still listed and its cell is known. Only the node is freed
  // below; the target itself remains with the caller.
  if (D_BTLCTL_RunningBattle() && (t->flags & BTLTRG_ON_FIELD)) D_BTLWK_Take(t);
  BtlTargetNode* n = w->head->next;
  while (n != w->tail && n->target->id != t->id) n = n->next;
  if (n == w->tail) {
    VOST_ASSERT_FAIL();
    return;
  }
  n->prev->next = n->next;
  n->next->prev = n->prev;
  custom_free(n);
  if (t->slot < BTL_SLOT_NUM && w->slot[t->slot] == t) w->slot[t->slot] = nullptr;
}

void D_BTLCTL_ReleaseTarget(BtlTarget* t) {
  if (!t) return;
  if (t->job) {
    // A job the worker runs still writes the target's field: the target waits, marked for the
    // sweep, which frees it once the job is done. A queued job is taken off the list.
    if (t->job->state == BTLJOB_RUNNING) {
      t->flags |= BTLTRG_REMOVE;
      return;
    }
    BtlWork* bw = D_BTLWK_LiveWork();
    // A finished job has left the worker's list already and is only freed; a queued one must be
    // unlinked first, or the worker would later run a freed record.
    if (bw && D_BJCTL_ExistJob(bw->jobCtl, t->job)) D_BJCTL_Remove(bw->jobCtl, t->job);
    D_BJCTL_ReleaseJob(t->job);
    t->job = nullptr;
    t->flags &= ~BTLTRG_JOB;
  }
  D_BTLCTL_RemoveTarget(t);
  // Cleared before the target is freed, so that the many tests of w->hero do not reach a released
  // hero.
  if (g_btlctl_work && g_btlctl_work->hero == t) g_btlctl_work->hero = nullptr;
  D_BTLTRG_Release(t);
}

BtlTarget* D_BTLCTL_SearchTarget(u8 id) {
  BtlCtlWork* w = g_btlctl_work;
  if (!w) return nullptr;
  for (BtlTargetNode* n = w->head->next; n != w->tail; n = n->next)
    if (n->target->id == id) return n->target;
  return nullptr;
}

namespace {
s32 count_type(u8 type) {
  BtlCtlWork* w = g_btlctl_work;
  s32 k = 0;
  if (w)
    for (BtlTargetNode* n = w->head->next; n != w->tail; n = n->next) k += n->target->type == type;
  return k;
}
}  // namespace

s32 D_BTLCTL_ExistEnemy() { return count_type(BTLTRG_ENEMY); }
s32 D_BTLCTL_ExistTrap() { return count_type(BTLTRG_TRAP); }

void D_BTLCTL_UpdateTargets(ProcessRecord*) {
  BtlCtlWork* w = g_btlctl_work;
  if (!w) return;
  // Two passes: every target is updated first, and marked ones are removed afterwards. Both read
  // the next node before the call, since the current one may be freed in it.
  for (BtlTargetNode* n = w->head->next; n != w->tail;) {
    BtlTargetNode* next = n->next;
    D_BTLTRG_Update(n->target);
    n = next;
  }
  // While the buddies' skill queue is still playing, marked targets stay listed; the marks remain
  // and the sweep is tried again next frame.
  if (D_BDYCTL_SyncStack()) return;
  for (BtlTargetNode* n = w->head->next; n != w->tail;) {
    BtlTargetNode* next = n->next;
    BtlTarget* t = n->target;
    if (t->flags & BTLTRG_REMOVE) {
      // A field the worker still writes is not freed under it; the ones after it wait too.
      if (t->job && t->job->state == BTLJOB_RUNNING) return;
      if (!D_ARMCTL_IsStable()) return;
      D_BTLCTL_ReleaseTarget(t);
      if (!D_BTLCTL_ExistEnemy()) ReqVoiceNaviSe(9);
      D_BTLCTL_RunAdventureScript();
      // A script that goes on past its first step stops the sweep. Other marked targets wait for a
      // later frame, after the script has ended or while it still runs if they are reached then.
      if (w->flags & BTLCTL_ADV_SCRIPT) return;
    }
    n = next;
  }
}

namespace {

BtlTarget* place_enemy(s32 id, s32 kind, s32 lmap, s32 x, s32 y, s32 dir, u32 flags) {
  if (!g_btlctl_work) return nullptr;  // no visit: nothing to place on
  // Tested at full width before the id is cut to a byte: 256 would otherwise pass as 0 and clash
  // with another target.
  if (id < 0 || id >= BTLTRG_HERO_ID) {
    std::printf("btlctl : target id %d is not an enemy's.\n", id);
    return nullptr;
  }
  if (D_BTLCTL_SearchTarget(u8(id))) {
    // The list keeps one target per id; a second would be refused after being made.
    std::printf("btlctl : target id %d is placed already.\n", id);
    VOST_ASSERT_FAIL();
    return nullptr;
  }
  BtlTarget* t = D_BTLTRG_CreateEnemy(u8(id), kind);
  if (!t) return nullptr;
  t->flags |= flags;
  D_BTLTRG_InitEnemyEffect(t);
  // The position is complete before registering, because during a battle the registration sets the
  // target up at once. The direction is cut to 0-3, so 5 becomes 1.
  t->lmap = u8(lmap), t->x = u16(x), t->y = u16(y), t->dir = u8(dir & 3);
  D_BTLCTL_RegistTarget(t);
  return t;
}

}  // namespace

void D_BTLCTL_SetEnemy(s32 id, s32 kind, s32 lmap, s32 x, s32 y, s32 dir) {
  if (BtlTarget* t = place_enemy(id, kind, lmap, x, y, dir, 0)) D_BTLTRG_Disp(t);
}

void D_BTLCTL_EnterEnemy(s32 id, s32 kind, s32 lmap, s32 x, s32 y, s32 dir) {
  if (BtlTarget* t = place_enemy(id, kind, lmap, x, y, dir, 0)) D_BTLTRG_DispEnter(t);
}

namespace {
BtlQuestEnemyCall g_quest_enemy{};
s32 g_quest_enemy_calls = 0;
}  // namespace

void D_BTLCTL_SetQuestEnemy(s32 id, s32 kind, s32 lmap, s32 x, s32 y, s32 dir) {
  // The call is recorded even if the enemy is then refused, so the count tells calls and not
  // enemies placed. D_BTLCTL_LastQuestEnemy hands out this same record, which the next call
  // overwrites.
  g_quest_enemy = {id, kind, lmap, x, y, dir};
  ++g_quest_enemy_calls;
  if (BtlTarget* t = place_enemy(id, kind, lmap, x, y, dir, BTLTRG_QUEST)) D_BTLTRG_Disp(t);
}

const BtlQuestEnemyCall* D_BTLCTL_LastQuestEnemy(s32* calls) {
  if (calls) *calls = g_quest_enemy_calls;
  return g_quest_enemy_calls ? &g_quest_enemy : nullptr;
}

void D_BTLCTL_SetTrap(s32 id, s32 kind, s32 lmap, s32 x, s32 y, s32 dir) {
  if (!g_btlctl_work) return;
  if (id < 0 || id >= BTLTRG_HERO_ID || D_BTLCTL_SearchTarget(u8(id))) {
    std::printf("btlctl : target id %d cannot take a trap.\n", id);
    return;
  }
  BtlTarget* t = D_BTLTRG_CreateTrap(u8(id), kind);
  if (!t) return;
  t->lmap = u8(lmap), t->x = u16(x), t->y = u16(y), t->dir = u8(dir & 3);
  D_BTLCTL_RegistTarget(t);
}

void D_BTLCTL_SetFocusAllEnemys() {
  BtlCtlWork* w = g_btlctl_work;
  if (!w) return;
  for (BtlTargetNode* n = w->head->next; n != w->tail; n = n->next) {
    BtlTarget* t = n->target;
    if (t->type != BTLTRG_ENEMY || (t->flags & BTLTRG_FOCUS)) continue;
    s32 quadrant = 0, facing = 0;
    D_BTLTRG_GetRelativity(t, &quadrant, &facing);
    // Not every enemy: only those in quadrant 0 relative to the hero's side of the question
    // D_BTLTRG_GetRelativity answers. Focus is only added here, never taken away.
    if (quadrant == 0) D_BTLTRG_InFocus(t);
  }
}

void D_BTLCTL_SetFocusAreaEnemys() {
  BtlCtlWork* w = g_btlctl_work;
  if (!w) return;
  for (BtlTargetNode* n = w->head->next; n != w->tail; n = n->next) {
    BtlTarget* t = n->target;
    if (t->type != BTLTRG_ENEMY) continue;
    BtlCellPosition cells[9];
    const s32 k = D_BTLCTL_GetTargetCells(t, cells, 9);
    bool inside = false;
    // One covered cell inside the last grown area is enough, so a large enemy is focused when only
    // its edge is reached. Focus is changed only where it differs, so the focus calls are not
    // repeated for an unchanged enemy.
    for (s32 i = 0; i < k && !inside; ++i)
      for (s32 a = 0; a < w->areaNum && a < BTL_AREA_MAX && !inside; ++a)
        inside = w->area[a].lmap == cells[i].lmap && w->area[a].x == cells[i].x && w->area[a].y == cells[i].y;
    if (inside && !(t->flags & BTLTRG_FOCUS)) D_BTLTRG_InFocus(t);
    else if (!inside && (t->flags & BTLTRG_FOCUS)) D_BTLTRG_OutFocus(t);
  }
}

void D_BTLCTL_ClearFocusEnemys() {
  BtlCtlWork* w = g_btlctl_work;
  if (!w) return;
  for (BtlTargetNode* n = w->head->next; n != w->tail; n = n->next)
    if (n->target->type == BTLTRG_ENEMY && (n->target->flags & BTLTRG_FOCUS)) D_BTLTRG_OutFocus(n->target);
}

void D_BTLCTL_OutFocusAllTarget() {
  BtlCtlWork* w = g_btlctl_work;
  if (!w) return;
  for (BtlTargetNode* n = w->head->next; n != w->tail; n = n->next)
    if (n->target->flags & BTLTRG_FOCUS) D_BTLTRG_OutFocus(n->target);
}

void D_BTLCTL_SetRadarArea() {
  BtlCtlWork* w = g_btlctl_work;
  if (!w || !w->hero) return;
  s32 hx = 0, hy = 0;
  D_BTLCTL_GetGlobalPos(&hx, &hy, w->hero->lmap, w->hero->x, w->hero->y);
  // Packed from the lowest byte up as 200, 0, 64, 96, which makes 0x604000C8.
  const u32 colour = 200u | 0u << 8 | 64u << 16 | 96u << 24;
  for (s32 i = 0; i < w->areaNum && i < BTL_AREA_MAX; ++i) {
    s32 cx = 0, cy = 0;
    D_BTLCTL_GetGlobalPos(&cx, &cy, w->area[i].lmap, w->area[i].x, w->area[i].y);
    // The radar is 15 by 15 with the hero at its middle cell 7, 7. A cell 3 further in x and 2
    // less in y is drawn at 10, 5; one 8 further in x would be at 15 and is left out.
    const s32 rx = 7 - hx + cx, ry = 7 - hy + cy;
    if (rx >= 0 && rx < 15 && ry >= 0 && ry < 15) H_SetColorRadar(k_getDngWk()->radar, f32(rx), f32(ry), colour);
  }
}

void D_BTLCTL_ClearRadarArea() {
  for (s32 y = 0; y < 15; ++y)
    for (s32 x = 0; x < 15; ++x) H_SetColorRadar(k_getDngWk()->radar, f32(x), f32(y), 0);
}

s32 D_BTLCTL_IsStableTargets() {
  BtlCtlWork* w = g_btlctl_work;
  // Without a running battle there is nothing to wait for, so the answer is 1.
  if (!w || !(w->flags & BTLCTL_RUNNING)) return 1;
  for (BtlTargetNode* n = w->head->next; n != w->tail; n = n->next)
    if (n->target->flags & (BTLTRG_KNOCKBACK | BTLTRG_DYING)) return 0;
  return 1;
}

s32 D_BTLCTL_HeroIsStable() {
  switch (k_frameGetMoveStat(k_getDngWk()->frameCtl)) {
    case 10: case 11: case 12: case 14: case 110: case 111: case 112: return 1;
    default: return 0;
  }
}

s32 D_BTLCTL_HeroIsDead() {
  BtlCtlWork* w = g_btlctl_work;
  return w && w->hero && (w->hero->flags & BTLTRG_HERO_DEAD) ? 1 : 0;
}

// ---- cells ----

namespace {

Hit2DCell* hit_cell(s32 lmap, s32 x, s32 y) {
  // Positions come from steps off a cell, so they may lie one beyond either edge: the hit map's own
  // look-up takes 16 bits, and -1 or 65536 must not wrap onto a real cell.
  if (lmap < 0 || lmap > 0xFFFF || x < 0 || x > 0xFFFF || y < 0 || y > 0xFFFF) return nullptr;
  return k_hit2dGetHitCell(u16(lmap), u16(x), u16(y));
}

// Bits 0-7 hold x, 8-15 y and 16-19 the layer: 0x00021305 leads to layer 2, x 5, y 19. Higher bits
// are not part of the position and carry other details of the cell.
void to_packed(BtlCellPosition* p, u32 param) {
  p->x = s32(param & 0xFF);
  p->y = s32((param >> 8) & 0xFF);
  p->lmap = s32((param >> 16) & 0xF);
}

// A ring of links would never end; no map needs more hops than it has layers and cells to cross.
constexpr s32 LINK_HOPS_MAX = 64;
constexpr s32 DROP_ROUNDS_MAX = HIT2D_LAYER_MAX + 1;

}  // namespace

s32 D_BTLCTL_WallBroken() {
  const Hit2DMap* map = k_getDngWk()->hit2d;
  // Each map has its flag at 1000 plus its id, so map 36 uses 1036. The bound keeps the sum within
  // 16 bits: 64535 is the last id that fits.
  if (!map || map->mapId > 0xFFFF - 1000) return 0;
  return ChkGameFlag(u16(1000 + map->mapId), "d_btlctl", __LINE__) ? 1 : 0;
}

s32 D_BTLCTL_GetRegularCellPosition(BtlCellPosition* pos) {
  if (!k_getDngWk()->hit2d) return 0;
  for (s32 hop = 0; hop < LINK_HOPS_MAX; ++hop) {
    const Hit2DCell* c = hit_cell(pos->lmap, pos->x, pos->y);
    if (!c) return 0;
    // A climb cell ends the walk even if it is a link too, leaving the crossing to the caller. The
    // position is changed in place, also when the walk fails later on, so a caller that needs the
    // old one must keep a copy.
    if ((c->type & HIT2D_CLIMB) || !(c->type & HIT2D_LINK)) return 1;
    to_packed(pos, c->param);
  }
  return 0;
}

s32 D_BTLCTL_GetRegularCellPosition_Drop(BtlCellPosition* pos, BtlCellRequest* req) {
  for (s32 round = 0; round < DROP_ROUNDS_MAX; ++round) {
    if (!D_BTLCTL_GetRegularCellPosition(pos)) return 0;
    // Cannot be null here: the call above returns 1 only for a position that has a cell.
    const Hit2DCell* c = hit_cell(pos->lmap, pos->x, pos->y);
    if ((c->type & HIT2D_SPECIAL) && ((c->param >> 24) & 0xF) == 4 && (c->type & HIT2D_CLIMB) &&
        !(c->type & HIT2D_EXIT) && !D_BTLCTL_WallBroken())
      return 1;
    if (!(req->flags & BTLREQ_NO_CLIMB) && (c->type & HIT2D_CLIMB)) {
      if (c->param & (1u << 27)) return 1;
      // Bits 28-31 mark a direction, and the lowest one set gives d; bit 30 gives 2. A step in
      // that same direction stays on the cell, any other is taken to the cell's far end. With no
      // bit set d is 4, which matches no direction, so the step crosses.
      s32 d = 0;
      while (d < 4 && !((c->param >> (28 + d)) & 1u)) ++d;
      if (d != req->dir) {
        to_packed(pos, c->param);
        req->flags |= BTLREQ_CLIMBED;
      }
      return hit_cell(pos->lmap, pos->x, pos->y) ? 1 : 0;
    }
    if (!(c->type & HIT2D_DROP)) return 1;
    // A drop lands on the cell of another layer under this one at the height the step came from;
    // with nothing under it the step goes nowhere.
    RwV3d from{}, here{};
    if (!hit_cell(req->lmap, req->x, req->y)) return 0;
    k_hit2d2V3d(&from, u16(req->lmap), u16(req->x), u16(req->y));
    k_hit2d2V3d(&here, u16(pos->lmap), u16(pos->x), u16(pos->y));
    here.y = from.y;
    u16 l = u16(req->lmap), x = 0, y = 0;
    if (!k_v3d2Hit2d(&here, &l, &x, &y)) return 0;
    pos->lmap = l, pos->x = x, pos->y = y;
    // The loop then judges the landing cell in turn, since it may be a link, a climb or another
    // drop. The rounds are bounded, and running out of them counts as no cell.
    req->flags |= BTLREQ_DROPPED;
  }
  return 0;
}

s32 D_BTLCTL_GetTargetCells(const BtlTarget* t, BtlCellPosition* list, s32 room) {
  if (!t) return 0;
  // The target covers a square of n by n cells around its own, listed row by row. Size 1 gives one
  // cell; size 3 gives offsets -1 to 1 and nine cells, which is why callers bring room for nine. A
  // neighbour that cannot be resolved keeps its plain position, so the count stays n times n.
  const s32 n = D_BTLTRG_GetSize(t);
  const s32 h = n / 2;
  s32 k = 0;
  for (s32 i = 0; i < n; ++i)
    for (s32 j = 0; j < n; ++j) {
      if (k >= room) return k;
      BtlCellPosition p{t->lmap, s32(t->x) + j - h, s32(t->y) + i - h};
      const BtlCellPosition raw = p;
      // The centre is the target's own cell as it stands; the transfer log names it so too.
      if ((i != h || j != h) && !D_BTLCTL_GetRegularCellPosition(&p)) p = raw;
      list[k++] = p;
    }
  return k;
}

namespace {

bool covers(const BtlTarget* t, s32 lmap, s32 x, s32 y) {
  // The hero holds just his own cell, an enemy its whole square. A trap holds none, so it can
  // share a cell with a target and does not show up as one. gather_holders follows the same rule.
  if (t->type == BTLTRG_HERO) return t->lmap == lmap && t->x == x && t->y == y;
  if (t->type != BTLTRG_ENEMY) return false;
  BtlCellPosition cells[9];
  const s32 k = D_BTLCTL_GetTargetCells(t, cells, 9);
  for (s32 i = 0; i < k; ++i)
    if (cells[i].lmap == lmap && cells[i].x == x && cells[i].y == y) return true;
  return false;
}

}  // namespace

namespace {

// What stands on the board while one area grows: the cells the targets cover and the cells the
// dungeon's objects block, looked up once rather than for every candidate cell.
struct BoardHolders {
  struct Held {
    BtlCellPosition cell;
    BtlTarget* target;  // 0: a dungeon object
  };
  // Nine cells for every slot and two entries per dungeon object number. add does not check the
  // room, so gather_holders tests the count before every call.
  Held held[BTL_SLOT_NUM * 9 + 2 * (DNG_CBUFF_LAST - DNG_CBUFF_FIRST + 1)];
  s32 count = 0;
  // A bit per hashed cell that any holder stands on: most cells asked about are held by nobody,
  // and their bit tells so without a look through the list.
  u64 bloom[64] = {};
  // The top 12 bits of the 32-bit product, so 0 to 4095, one for each bit of the 64 words. Bit 130
  // is bit 2 of word 2. Different cells may share a bit, so a set bit only means that the list
  // must be searched, while a clear one is certain.
  static u32 bit(s32 l, s32 x, s32 y) { return ((u32(l) << 16 | u32(y) << 8 | u32(x)) * 2654435761u) >> 20; }
  void add(const BtlCellPosition& c, BtlTarget* t) {
    held[count++] = {c, t};
    const u32 b = bit(c.lmap, c.x, c.y);
    bloom[b >> 6] |= u64(1) << (b & 63);
  }
  bool maybe(s32 l, s32 x, s32 y) const {
    const u32 b = bit(l, x, y);
    return bloom[b >> 6] >> (b & 63) & 1;
  }
};

void gather_holders(BoardHolders* b) {
  // The snapshot is taken once per area; it holds as long as no target moves while the area grows.
  b->count = 0;
  for (u64& w : b->bloom) w = 0;
  constexpr s32 room = s32(sizeof b->held / sizeof b->held[0]);
  if (BtlCtlWork* w = g_btlctl_work)
    for (BtlTargetNode* n = w->head->next; n != w->tail; n = n->next) {
      BtlTarget* t = n->target;
      if (t->type == BTLTRG_HERO) {
        if (b->count < room) b->add({t->lmap, t->x, t->y}, t);
      } else if (t->type == BTLTRG_ENEMY) {
        BtlCellPosition cells[9];
        const s32 k = D_BTLCTL_GetTargetCells(t, cells, 9);
        for (s32 i = 0; i < k && b->count < room; ++i) b->add(cells[i], t);
      }
    }
  for (u16 e = DNG_CBUFF_FIRST; e <= DNG_CBUFF_LAST && b->count < room; ++e) {
    if (!St_GetExist(e)) continue;
    const u16 l = St_GetLocalMapId(e), x = St_Get2D_X(e), y = St_Get2D_Y(e);
    if (k_searchDngObjectImpass(l, x, y, 0)) b->add({l, x, y}, nullptr);
  }
}

void cell_info(BtlCellInfo* info, BtlCellRequest* req, const BoardHolders* holders) {
  // Gives the same answer as D_BTLCTL_GetCellInfo, but from the snapshot; a change to the rules of
  // one has to be made in the other.
  info->flags = 0;
  info->target = nullptr;
  BtlCellPosition p{info->lmap, info->x, info->y};
  const s32 on = req ? D_BTLCTL_GetRegularCellPosition_Drop(&p, req) : D_BTLCTL_GetRegularCellPosition(&p);
  info->lmap = p.lmap, info->x = p.x, info->y = p.y;
  info->cell = on ? hit_cell(p.lmap, p.x, p.y) : nullptr;
  if (!info->cell) {
    info->flags |= BTLCELL_IMPASS;
    return;
  }
  bool object = false;
  // With the cell's bit clear the loop starts at its end and is skipped. Targets were added in
  // list order, so the first match is the one the list walk would find. The search goes on after
  // it, because an object may block the same cell.
  for (s32 i = holders->maybe(p.lmap, p.x, p.y) ? 0 : holders->count; i < holders->count; ++i) {
    const BoardHolders::Held& h = holders->held[i];
    if (h.cell.lmap != p.lmap || h.cell.x != p.x || h.cell.y != p.y) continue;
    if (h.target && !info->target) {
      info->target = h.target;
      info->flags |= BTLCELL_TARGET;
    }
    object = object || !h.target;
  }
  if (object || k_searchImpass(u16(p.lmap), u16(p.x), u16(p.y), 0)) info->flags |= BTLCELL_IMPASS;
}

}  // namespace

void D_BTLCTL_GetCellInfo(BtlCellInfo* info, BtlCellRequest* req) {
  // The position in info is both input and result: it comes back resolved through links, and with
  // a request through climbs and drops too. A target on the cell is reported but does not make it
  // impassable, so areas can include the cells of those they hit.
  info->flags = 0;
  info->target = nullptr;
  BtlCellPosition p{info->lmap, info->x, info->y};
  const s32 on = req ? D_BTLCTL_GetRegularCellPosition_Drop(&p, req) : D_BTLCTL_GetRegularCellPosition(&p);
  info->lmap = p.lmap, info->x = p.x, info->y = p.y;
  info->cell = on ? hit_cell(p.lmap, p.x, p.y) : nullptr;
  if (!info->cell) {
    info->flags |= BTLCELL_IMPASS;
    return;
  }
  if (BtlCtlWork* w = g_btlctl_work)
    for (BtlTargetNode* n = w->head->next; n != w->tail; n = n->next)
      if (covers(n->target, p.lmap, p.x, p.y)) {
        info->target = n->target;
        info->flags |= BTLCELL_TARGET;
        break;
      }
  if (k_searchDngObjectImpass(u16(p.lmap), u16(p.x), u16(p.y), 0) || k_searchImpass(u16(p.lmap), u16(p.x), u16(p.y), 0))
    info->flags |= BTLCELL_IMPASS;
}

s32 D_BTLCTL_IsEnableSearchCell(const BtlCellInfo* info) {
  if (!info->cell || (info->flags & BTLCELL_IMPASS)) return 0;
  const Hit2DCell* c = info->cell;
  if (!(c->type & HIT2D_SPECIAL)) return (c->type & (HIT2D_DOOR_MODEL | HIT2D_DROP)) ? 0 : 1;
  if (c->type & HIT2D_EXIT) return 0;
  // Kinds 3 and 4 are opposites: 4 can be entered until the map's wall is broken, 3 only from then
  // on. Other special cells and exits are closed to areas.
  switch ((c->param >> 24) & 0xF) {
    case 3: return D_BTLCTL_WallBroken();
    case 4: return D_BTLCTL_WallBroken() ? 0 : 1;
    default: return 0;
  }
}

void D_BTLCTL_GetGlobalPos(s32* gx, s32* gy, s32 lmap, s32 x, s32 y) {
  const Hit2DMap* map = k_getDngWk()->hit2d;
  s32 ox = 0, oy = 0;
  // Each layer numbers its cells from its own origin, so positions on different layers can be
  // compared only after this. With an origin of 20, 5 the cell 3, 4 is 23, 9. An unknown layer
  // counts as having its origin at 0, 0.
  if (map && lmap >= 0 && lmap < map->layerNum && lmap < HIT2D_LAYER_MAX) {
    ox = map->layer[lmap].xOrigin;
    oy = map->layer[lmap].zOrigin;
  }
  *gx = ox + x;
  *gy = oy + y;
}

BtlTarget* D_BTLCTL_SearchTargetPosition(s32 lmap, s32 x, s32 y) {
  BtlCtlWork* w = g_btlctl_work;
  if (!w) return nullptr;
  for (BtlTargetNode* n = w->head->next; n != w->tail; n = n->next) {
    BtlCellPosition cells[9];
    const s32 k = D_BTLCTL_GetTargetCells(n->target, cells, 9);
    for (s32 i = 0; i < k; ++i) {
      BtlCellPosition p = cells[i];
      // D_BTLCTL_GetTargetCells leaves the centre as it stands, so a target on a link cell is
      // found only after this step. The position asked about is not resolved here and should be a
      // resolved one.
      D_BTLCTL_GetRegularCellPosition(&p);
      if (p.lmap == lmap && p.x == x && p.y == y) return n->target;
    }
  }
  return nullptr;
}

void D_BTLCTL_GetEnemyPositionList(u16 slot, BtlCellPos* list, s32* count) {
  if (count) *count = 0;
  BtlCtlWork* w = g_btlctl_work;
  BtlTarget* t = w && slot < BTL_SLOT_NUM ? w->slot[slot] : nullptr;
  if (!t || t->type != BTLTRG_ENEMY) {
    if (w) VOST_ASSERT_FAIL();
    return;
  }
  // The caller's list comes without a size and must have room for nine entries.
  BtlCellPosition cells[9];
  const s32 k = D_BTLCTL_GetTargetCells(t, cells, 9);
  for (s32 i = 0; i < k; ++i) list[i] = {u16(cells[i].lmap), u16(cells[i].x), u16(cells[i].y)};
  if (count) *count = k;
}

s32 D_BTLCTL_GetAttackDir(const BtlTarget* t, s32 lmap, s32 x, s32 y) {
  s32 tx = 0, ty = 0, cx = 0, cy = 0;
  D_BTLCTL_GetGlobalPos(&tx, &ty, t->lmap, t->x, t->y);
  D_BTLCTL_GetGlobalPos(&cx, &cy, lmap, x, y);
  // The longer axis decides: an offset of 3, -1 gives direction 3, and -1, 4 gives 2.
  const s32 ddx = cx - tx, ddy = cy - ty;
  if (std::abs(ddx) > std::abs(ddy)) return ddx > 0 ? 3 : 1;
  if (std::abs(ddy) > std::abs(ddx)) return ddy > 0 ? 2 : 0;
  const s32 f = t->dir & 3;
  // On an exact diagonal, or on the target's own cell, its facing is kept unless it points away
  // from the cell. Then the side direction that points towards the cell is taken.
  if (ddx * BTL_DIR_X[f] + ddy * BTL_DIR_Y[f] >= 0) return f;
  const s32 a = (f + 1) & 3;
  return ddx * BTL_DIR_X[a] + ddy * BTL_DIR_Y[a] > 0 ? a : (f + 3) & 3;
}

// ---- areas ----

namespace {

// The cells an area holds so far, found by cell rather than by walking the list: the list's own
// rule (a cell once, a second step for it an error) applied in constant time.
struct AreaIndex {
  static constexpr s32 SLOTS = 512;  // a power of two above the list's room
  s16 at[SLOTS];
  void clear() {
    for (s16& a : at) a = -1;
  }
  static u32 key(s32 l, s32 x, s32 y) { return u32(l) << 16 | u32(y) << 8 | u32(x); }
  s16* find(const BtlAreaCell* list, s32 l, s32 x, s32 y) {
    // Returns the entry that holds the cell's list index, or the free one (-1) where it belongs,
    // which the caller may fill. The hash gives 0 to 511, and a taken entry leads to the next,
    // with 511 followed by 0. The search ends only because there are more entries than cells.
    for (u32 h = (key(l, x, y) * 2654435761u) >> 23;; h = (h + 1) & (SLOTS - 1)) {
      s16* slot = &at[h];
      if (*slot < 0) return slot;
      const BtlAreaCell& c = list[*slot];
      if (c.lmap == l && c.x == x && c.y == y) return slot;
    }
  }
};

struct AreaGrowth {
  AreaIndex* index;
  // Both pointers lead to locals of the function that asked for the area, so this record must not
  // outlive that call.
  const BoardHolders* holders;
  s32 lmap, x, y;  // the origin
  s32 ox, oy;      // its global cell
  s32 dir;
  s32 shape;
  s32 min, max;
  bool two;  // the minimum and maximum form
};

s32 along(const AreaGrowth& g, s32 gx, s32 gy, s32 dir) {
  // The signed distance from the origin along the direction: positive ahead, 0 level with it,
  // negative behind.
  return (gx - g.ox) * BTL_DIR_X[dir & 3] + (gy - g.oy) * BTL_DIR_Y[dir & 3];
}

s32 cheb(const AreaGrowth& g, s32 gx, s32 gy) { return std::max(std::abs(gx - g.ox), std::abs(gy - g.oy)); }

// The cell next to (lmap, x, y) in `d`, normalised, when an area may hold it.
bool candidate(const AreaGrowth& g, s32 lmap, s32 x, s32 y, s32 d, BtlCellInfo* out) {
  *out = {0, lmap, x + BTL_DIR_X[d & 3], y + BTL_DIR_Y[d & 3], nullptr, nullptr};
  // With climbing off, a climb cell that is not a drop is judged where it is instead of leading to
  // its far end. Drops are still followed, from the height of the cell the step leaves.
  BtlCellRequest req{BTLREQ_NO_CLIMB, lmap, x, y, g.dir};
  cell_info(out, &req, g.holders);
  if (!D_BTLCTL_IsEnableSearchCell(out)) return false;
  // The list keeps bytes; a cell beyond them cannot be named in it.
  return out->lmap <= 0xFF && out->x <= 0xFF && out->y <= 0xFF &&
         !(out->lmap == g.lmap && out->x == g.x && out->y == g.y);
}

// How a new cell gets its step: one more than the cell it came from, the same as that cell, or its
// larger axis distance from the origin, where an offset of 3, -2 gives 3.
enum class StepRule { next, same, cheb };

void try_add(BtlCtlWork* w, const AreaGrowth& g, s32 lmap, s32 x, s32 y, s32 d, s32 fromStep, StepRule rule,
             bool chebBound) {
  BtlCellInfo c;
  if (!candidate(g, lmap, x, y, d, &c)) return;
  s32 gx = 0, gy = 0;
  D_BTLCTL_GetGlobalPos(&gx, &gy, c.lmap, c.x, c.y);
  if (chebBound) {
    const s32 bound = g.max;
    if (std::abs(gx - g.ox) > bound || std::abs(gy - g.oy) > bound) return;
    if (g.two && g.shape == 5 && !(std::abs(gx - g.ox) > g.min && std::abs(gy - g.oy) > g.min)) return;
  }
  const s32 step = rule == StepRule::next ? fromStep + 1 : rule == StepRule::same ? fromStep : cheb(g, gx, gy);
  s16* slot = g.index->find(w->area, c.lmap, c.x, c.y);
  // A cell reached again is not added twice, which is what lets the growth come to an end. Every
  // path to it has to give the same step, otherwise the assertion fires.
  if (*slot >= 0) {
    if (w->area[*slot].step != u8(step)) VOST_ASSERT_FAIL();
    return;
  }
  // A full list drops the cell without a message. The index is written only after this test, so it
  // does not name a cell that the list lacks.
  if (w->areaNum >= BTL_AREA_MAX) return;
  *slot = s16(w->areaNum);
  w->area[w->areaNum++] = {u8(c.lmap), u8(c.x), u8(c.y), u8(step)};
}

// Tells whether a cell may extend the area. With a range of 3, cells of step 1 and 2 do and those
// of step 3 do not, so the area reaches step 3. The form with two bounds also asks for a step of
// at least the minimum.
bool within(const AreaGrowth& g, s32 step) { return g.two ? (g.min <= step && step < g.max) : step != g.max; }

BtlAreaCell* grow(const AreaGrowth& g, s32* count) {
  BtlCtlWork* w = g_btlctl_work;
  if (!w) {
    if (count) *count = 0;
    return nullptr;
  }
  w->areaNum = 0;
  const s32 ahead = g.dir & 3, back = (g.dir + 2) & 3, sideA = (g.dir + 1) & 3, sideB = (g.dir + 3) & 3;
  auto start = [&](s32 d) { try_add(w, g, g.lmap, g.x, g.y, d, 0, StepRule::next, false); };
  switch (g.shape) {
    case 0:
    case 1: start(ahead); break;
    case 2:
    case 3: start(ahead), start(sideA), start(sideB); break;
    case 4: start(ahead), start(sideA), start(sideB), start(back); break;
    case 5: start(ahead), start(back), start(sideA), start(sideB); break;
    default: break;
  }
  if (g.shape >= 0 && g.shape <= 5) {
    // The list serves as its own queue: cells added in the loop raise areaNum and are visited in
    // turn, nearer ones first. It stops when no cell adds another, at the latest when the list is
    // full.
    for (s32 i = 0; i < w->areaNum; ++i) {
      const BtlAreaCell e = w->area[i];
      s32 gx = 0, gy = 0;
      D_BTLCTL_GetGlobalPos(&gx, &gy, e.lmap, e.x, e.y);
      // A cell spreads sideways only away from the centre line; one on the line itself spreads to
      // both sides. The forward distance does the same for ahead and back, so growth does not turn
      // inwards.
      const bool onA = along(g, gx, gy, sideA) >= 0, onB = along(g, gx, gy, sideB) >= 0;
      const s32 fwd = along(g, gx, gy, ahead);
      auto add = [&](s32 d, StepRule rule, bool bound) { try_add(w, g, e.lmap, e.x, e.y, d, e.step, rule, bound); };
      switch (g.shape) {
        case 0:
          if (within(g, e.step)) add(ahead, StepRule::next, false);
          break;
        // A strip three cells wide: cells on the line ahead add both neighbours with their own
        // step, and those neighbours only go ahead. A range of 2 on open floor gives six cells.
        case 1: {
          if (within(g, e.step)) add(ahead, StepRule::next, false);
          const bool centre = BTL_DIR_Y[ahead] == 0 ? (gy == g.oy && (gx - g.ox) * BTL_DIR_X[ahead] > 0)
                                                     : (gx == g.ox && (gy - g.oy) * BTL_DIR_Y[ahead] > 0);
          if (centre) add(sideA, StepRule::same, false), add(sideB, StepRule::same, false);
          break;
        }
        // Half a diamond in front and to the sides, measured in steps: a range of 2 on open floor
        // gives eight cells.
        case 2:
          if (!within(g, e.step)) break;
          add(ahead, StepRule::next, false);
          if (onA) add(sideA, StepRule::next, false);
          if (onB) add(sideB, StepRule::next, false);
          break;
        // Half a square, limited by the bound on both axes and not by the step: a range of 2 on
        // open floor gives 14 cells.
        case 3:
          add(ahead, StepRule::cheb, true);
          if (onA) add(sideA, StepRule::cheb, true);
          if (onB) add(sideB, StepRule::cheb, true);
          break;
        // The full diamond around the origin, which itself is left out: a range of 2 on open floor
        // gives 12 cells.
        case 4:
          if (!within(g, e.step)) break;
          if (fwd >= 0) add(ahead, StepRule::next, false);
          if (fwd <= 0) add(back, StepRule::next, false);
          if (onA) add(sideA, StepRule::next, false);
          if (onB) add(sideB, StepRule::next, false);
          break;
        // The full square around the origin: with a single range of 2 on open floor it gives 24
        // cells.
        case 5:
          if (fwd >= 0) add(ahead, StepRule::cheb, true);
          if (fwd <= 0) add(back, StepRule::cheb, true);
          if (onA) add(sideA, StepRule::cheb, true);
          if (onB) add(sideB, StepRule::cheb, true);
          break;
        default: break;
      }
    }
  }
  // A shape outside 0-5 gives a count of 0, yet the pointer is still the buffer and not null.
  if (count) *count = w->areaNum;
  return w->area;
}

AreaGrowth growth(AreaIndex* index, const BoardHolders* holders, s32 lmap, s32 x, s32 y, s32 dir, s32 shape, s32 min,
                  s32 max, bool two) {
  // The index is a local without initial values, so it has to be emptied before the first look-up.
  index->clear();
  AreaGrowth g{index, holders, lmap, x, y, 0, 0, dir & 3, shape, min, max, two};
  D_BTLCTL_GetGlobalPos(&g.ox, &g.oy, lmap, x, y);
  return g;
}

}  // namespace

BtlAreaCell* D_BTLCTL_GetArea(s32 lmap, s32 x, s32 y, s32 dir, s32 shape, s32 range, s32* count) {
  BoardHolders holders;  // on the caller's stack: areas are grown on the job thread too
  AreaIndex index;
  // The result is the control's own buffer, not a copy: the next area grown overwrites it, so a
  // caller that needs it longer must copy it. Without a control it is null and the count 0.
  gather_holders(&holders);
  return grow(growth(&index, &holders, lmap, x, y, dir, shape, 0, range, false), count);
}

BtlAreaCell* D_BTLCTL_GetArea2(s32 lmap, s32 x, s32 y, s32 dir, s32 shape, s32 min, s32 max, s32* count) {
  BoardHolders holders;
  AreaIndex index;
  gather_holders(&holders);
  return grow(growth(&index, &holders, lmap, x, y, dir, shape, min, max, true), count);
}

void D_BTLCTL_AddArea(BtlAreaCell* list, s32* count, s32 lmap, s32 x, s32 y, s32 step) {
  // The rule of try_add for a list of the caller's, searched one by one. The list needs room for
  // BTL_AREA_MAX entries; once it is full, further cells are dropped.
  for (s32 i = 0; i < *count; ++i)
    if (list[i].lmap == lmap && list[i].x == x && list[i].y == y) {
      if (list[i].step != u8(step)) VOST_ASSERT_FAIL();
      return;
    }
  if (*count >= BTL_AREA_MAX) return;
  list[(*count)++] = {u8(lmap), u8(x), u8(y), u8(step)};
}

void D_BTLCTL_ClearArea() {
  // Only the count is reset. After that D_BTLCTL_SetFocusAreaEnemys finds no cell inside and takes
  // the focus from every enemy that has it.
  if (g_btlctl_work) g_btlctl_work->areaNum = 0;
}
