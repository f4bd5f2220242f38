/*
 * Holds the hero, the enemies and the traps as one target record with a work of its own kind
 * behind typeWork, and takes them from creation through battle entry, frame updates and actions to
 * release. An action begins in D_BTLTRG_RequestAction, is followed by D_BTLTRG_UpdateAction or by
 * the end of the actor's label, and closes in D_BTLTRG_FinishAction, which moves the enemy,
 * charges its AP and calls the requester back. What a step or a turn leaves in AP is read from the
 * target's reach field, which D_BTLTRG_InitBattle creates. Enemy HP and AP are changed through
 * D_BTLTRG_SetHp and D_BTLTRG_SetAp so that the icon and the gauge follow.
 */
#include "battle/d_btltrg.h"

#include <cmath>
#include <cstdio>

#include "battle/d_btlctl.h"
#include "battle/d_btlfld.h"
#include "battle/d_btlwk.h"
#include "battle/pending.h"
#include "core/memory.h"
#include "core/vost_assert.h"
#include "state/vost_dat.h"
#include "battle/d_bjctl.h"
#include "battle/d_btlhd.h"
#include "battle/d_upstat.h"
#include "core/h_snd.h"
#include "core/hh_pad.h"
#include "core/vosttask.h"
#include "dungeon/k_dngwk.h"
#include "dungeon/k_hit2d.h"
#include "dungeon/pending.h"
#include "core/vost.h"
#include "engine/core/rwcamera.h"
#include "engine/core/rwframe.h"
#include "engine/core/rwengine.h"
#include "battle/d_emref.h"
#include "battle/m_dvldat.h"
#include "pda/m_pda_dat.h"
#include "ui2d/h_dvlicon.h"

namespace {

// Null for heroes, traps and null targets, so callers test this one result instead of the type.
BtlEnemyWork* enemy_work(const BtlTarget* t) {
  return t && t->type == BTLTRG_ENEMY ? static_cast<BtlEnemyWork*>(t->typeWork) : nullptr;
}

// The icon and the gauge are children of the battle control: a handle is used only while its
// process is still listed.
ProcessRecord* live(ProcessRecord* p) { return p && existProcess(p) ? p : nullptr; }

// The enemy's icon in the top row and its PDA gauge, started when a battle takes it in: the icon
// at its place among the listed enemies, shown at once; the gauge hidden until the enemy is in focus.
void start_enemy_display(BtlTarget* t) {
  auto* w = static_cast<BtlEnemyWork*>(t->typeWork);
  if (!w) return;
  const EnemyTblRow& row = EnemyTbl[w->kind];
  const s32 cls = row.type;
  // Slots count from 1 here and the displays from 0: slot 3 is index 2, and an enemy without a
  // slot is -1.
  const s32 index = t->slot == BTLTRG_NO_SLOT ? -1 : s32(t->slot) - 1;
  ProcessRecord* ctl = D_BTLCTL_GetProcess();
  if (!w->icon && cls >= 0 && cls < DVLICON_KINDS) {
    // The place is the number of enemies listed before this one, traps and the hero not counted.
    // The third enemy has place 2 and its icon at x = 190 + 56 = 246.
    s32 place = 0;
    if (BtlCtlWork* c = D_BTLCTL_GetCtlWork())
      for (BtlTargetNode* n = c->head->next; n != c->tail && n->target != t; n = n->next)
        if (n->target->type == BTLTRG_ENEMY) ++place;
    w->icon = startH_DvlIconProc(ctl, 190.0f + 28.0f * f32(place), 23.0f, cls, row.maxHp, t->hp, 0, index, 1, t->ap);
    if (s32* v = H_VisibleDevilIcon(w->icon)) *v = 1;
  }
  if (!w->gauge && cls >= 0 && cls < DVLICON_KINDS) {
    const s32 level = GetPDAEnmHpDispId(w->kind);
    const RwV2d at{0.0f, 0.0f};
    w->gauge = startM_DvlDatDraw(ctl, cls, index, level < 0 ? 0 : level, &at, t->hp, row.maxHp, t->whp, row.whpMax, 0,
                                 1, t->ap);
  }
}

void end_enemy_display(BtlEnemyWork* w) {
  if (!w) return;
  // The handles are cleared whether or not their processes were still listed, so a second call
  // does nothing and the next battle can start new displays.
  if (live(w->icon)) killProcess(w->icon);
  w->icon = nullptr;
  if (live(w->gauge)) M_DvlDat_End(w->gauge);
  w->gauge = nullptr;
}

}  // namespace

// Cell, map and direction start at all-ones values instead of 0, because 0 is a real direction.
// The caller owns the target and gives it back with D_BTLTRG_Release.
BtlTarget* D_BTLTRG_Create(u8 id, u8 type) {
  auto* t = static_cast<BtlTarget*>(custom_malloc(sizeof(BtlTarget), MEM_CATEGORY_GAME, "d_btltrg", __LINE__));
  if (!t) return nullptr;
  *t = {};
  t->id = id;
  t->slot = BTLTRG_NO_SLOT;
  t->type = type;
  t->x = t->y = 0xFFFF;
  t->lmap = 0xFF;
  t->dir = 0xFF;
  t->action = 255;
  t->kbDamage = -1;
  t->kbDir = 0xFFFFFFFFu;
  return t;
}

BtlTarget* D_BTLTRG_CreateHero() {
  BtlTarget* t = D_BTLTRG_Create(BTLTRG_HERO_ID, BTLTRG_HERO);
  if (!t) return nullptr;
  auto* w = static_cast<BtlHeroWork*>(custom_calloc(1, sizeof(BtlHeroWork), MEM_CATEGORY_GAME, "d_btltrg", __LINE__));
  if (!w) {
    custom_free(t);
    return nullptr;
  }
  t->typeWork = w;
  return t;
}

BtlTarget* D_BTLTRG_CreateEnemy(u8 id, s32 kind) {
  // The kind comes from the script's text: one beyond the table is refused, not read past it.
  if (kind < 0 || kind >= ENEMY_TBL_ROWS) {
    std::printf("btltrg: enemy kind %d is not in the enemy table.\n", kind);
    return nullptr;
  }
  BtlTarget* t = D_BTLTRG_Create(id, BTLTRG_ENEMY);
  if (!t) return nullptr;
  auto* w = static_cast<BtlEnemyWork*>(custom_calloc(1, sizeof(BtlEnemyWork), MEM_CATEGORY_GAME, "d_btltrg", __LINE__));
  if (!w) {
    custom_free(t);
    return nullptr;
  }
  const EnemyTblRow& row = EnemyTbl[kind];
  w->kind = u8(kind);
  w->waitDir = 255;
  // Counts the leading attack entries that are not negative, three at most: 4, 7, -1 gives 2, and
  // whatever follows the first negative entry is not counted.
  for (s32 i = 0; i < 3 && row.atk[i] >= 0; ++i) w->atkNum = i + 1;
  w->actor = D_EMREF_Create(kind);
  // The enemy's effects are placed on a frame of their own under the actor's root (an actor has
  // one where the engine runs).
  w->effFrame = w->actor && w->actor->root ? RwFrameCreate() : nullptr;
  if (w->effFrame) RwFrameAddChild(w->actor->root, w->effFrame);
  t->typeWork = w;
  t->ap = u16(row.baseAp);
  t->hp = row.maxHp;
  t->whp = row.whpMax;
  return t;
}

BtlTarget* D_BTLTRG_CreateTrap(u8 id, s32 kind) {
  if (kind < 0 || kind >= TRAP_TBL_ROWS) {
    std::printf("btltrg: trap kind %d is not in the trap table.\n", kind);
    return nullptr;
  }
  BtlTarget* t = D_BTLTRG_Create(id, BTLTRG_TRAP);
  if (!t) return nullptr;
  auto* w = static_cast<BtlTrapWork*>(custom_calloc(1, sizeof(BtlTrapWork), MEM_CATEGORY_GAME, "d_btltrg", __LINE__));
  if (!w) {
    custom_free(t);
    return nullptr;
  }
  w->kind = u8(kind);
  t->typeWork = w;
  return t;
}

void D_BTLTRG_Release(BtlTarget* t) {
  if (!t) return;
  if (t->type == BTLTRG_ENEMY && t->typeWork) {
    auto* w = static_cast<BtlEnemyWork*>(t->typeWork);
    if (t->slot != BTLTRG_NO_SLOT) St_SetExist(t->slot, 0);
    // The head is moved on to the next reaction before the current one is freed, since the link
    // lies inside the freed record.
    while (BtlDamageReaction* r = w->reactions) {
      w->reactions = r->next;
      custom_free(r);
    }
    // The effects go before the actor: their frame hangs under the actor's root, so the root must
    // still be there.
    D_BTLTRG_ReleaseEnemyEffect(t);
    D_EMREF_Release(w->actor);
    w->actor = nullptr;
    if (BtlCtlWork* c = D_BTLCTL_GetCtlWork(); c && !(c->flags & BTLCTL_DESTROYING)) std::printf("release icon.\n");
    end_enemy_display(w);
    if (BtlWork* bw = D_BTLCTL_GetBtlWork()) bw->flags |= BTLWK_RELEASED;
  }
  if (t->type == BTLTRG_TRAP && t->typeWork) {
    auto* w = static_cast<BtlTrapWork*>(t->typeWork);
    // D_BTLTRG_FinishBattle leaves a trap's process running, so it ends here with the trap.
    if (w->effect) killProcess(w->effect);
  }
  if (t->type == BTLTRG_HERO && t->typeWork) {
    auto* w = static_cast<BtlHeroWork*>(t->typeWork);
    if (w->hud) killProcess(w->hud);
  }
  if (t->typeWork) custom_free(t->typeWork);
  // No field job may be under way at this point, because the field freed next is what such a job
  // writes to. D_BTLTRG_FinishBattle clears the flag.
  if (t->flags & BTLTRG_JOB) VOST_ASSERT_FAIL();
  if (t->field) D_BTLFLD_Release(t->field);
  custom_free(t);
}

s32 D_BTLTRG_GetEnemyKind(const BtlTarget* t) {
  // Kind 0 is also a valid row of the enemy table, so a 0 from here doesn't tell an enemy of that
  // kind from a target that is no enemy.
  return t && t->type == BTLTRG_ENEMY && t->typeWork ? static_cast<const BtlEnemyWork*>(t->typeWork)->kind : 0;
}

s32 D_BTLTRG_GetSize(const BtlTarget* t) {
  if (!t) return 0;
  if (t->type == BTLTRG_HERO) return 1;
  if (t->type != BTLTRG_ENEMY) return 0;
  // The cell lists hold 3 x 3 cells; a body is odd-sided so it has a centre.
  const s32 n = EnemyTbl[D_BTLTRG_GetEnemyKind(t)].size;
  // A table size of 2 counts as 1, and a size of 5 as 3.
  return n >= 3 ? 3 : 1;
}

namespace {

// The hero's move and turn prices both scale with this.
s32 hero_move_base() {
  // A percentage of the normal price: 100 less the state's parameter, less the rate of passive 8
  // with its level held to 0..7, then shifted by the four equipment checks. With the parameter at
  // 0, no passive and only check 25 passing it is 120, which makes a step 12 AP and a turn 6.
  s32 v = s32(100.0f - f32(St_GetParamEarth(0x8000)));
  if (D_BDYCTL_IsExist(8)) {
    s32 lv = D_BDYCTL_GetPassiveLevel(8);
    v -= g_skill_passive_sudou_rate_tbl[lv < 0 ? 0 : lv > 7 ? 7 : lv];
  }
  if (ChkEquipItemAddParam(24)) v += 10;
  if (ChkEquipItemAddParam(25)) v += 20;
  if (ChkEquipItemAddParam(26)) v -= 10;
  if (ChkEquipItemAddParam(27)) v -= 20;
  return v;
}

}  // namespace

s32 D_BTLTRG_GetMoveAp(const BtlTarget* t) {
  if (t->type == BTLTRG_ENEMY) return 10;
  if (t->type != BTLTRG_HERO) {
    VOST_ASSERT_FAIL();
    return 0;
  }
  // The division drops the remainder: a base of 75 gives 750 / 100 = 7. The floor of 1 keeps a
  // step from becoming free, or from giving AP back, when the base falls very low.
  const s32 v = hero_move_base() * 10 / 100;
  return v < 1 ? 1 : v;
}

s32 D_BTLTRG_GetTurnAp(const BtlTarget* t) {
  if (t->type == BTLTRG_ENEMY) return 5;
  if (t->type != BTLTRG_HERO) {
    VOST_ASSERT_FAIL();
    return 0;
  }
  // Rounded down by itself, so it isn't always half the step price: a base of 75 gives 3 here
  // against 7 for a step.
  const s32 v = hero_move_base() * 5 / 100;
  return v < 1 ? 1 : v;
}

s32 D_BTLTRG_GetMaxAp(const BtlTarget* t) {
  switch (t->type) {
    case BTLTRG_TRAP: return 0;
    case BTLTRG_ENEMY: {
      // Status 0x1000 wins when both bits are set. A base of 60 AP becomes 30 with it, and 12 with
      // 0x2000 alone.
      const s32 p = (t->status & 0x1000) ? 50 : (t->status & 0x2000) ? 20 : 100;
      return EnemyTbl[D_BTLTRG_GetEnemyKind(t)].baseAp * p / 100;
    }
    case BTLTRG_HERO: return St_GetPcNowMaxAp();
    default: VOST_ASSERT_FAIL(); return 0;
  }
}

s32 D_BTLTRG_GetApFromField(const BtlTarget* t, s32 lmap, s32 x, s32 y, s32 dir) {
  // BTLTRG_AP_NONE is the answer for a target without a field of its own, for a cell outside the
  // buffer and for a cell the flood didn't mark as reachable.
  if (!t || !(t->flags & BTLTRG_OWN_FIELD)) return BTLTRG_AP_NONE;
  const BtlReachCell* c = D_BTLFLD_GetCell(t->field, lmap, x, y);
  if (!c || !D_BTLFLD_ChkStep(c)) return BTLTRG_AP_NONE;
  s32 best = BTLTRG_AP_NONE;
  for (s32 i = 0; i < c->count; ++i) {
    // The AP left on the cell once the target has also turned to the wanted direction. The mask
    // makes a difference of -1 a 3, which is one turn. For an entry facing 0 with 40 AP and a turn
    // price of 5, facing 3 leaves 35 and facing 2 leaves 30. All entries are compared, because a
    // dearer arrival that needs no turn can leave more.
    const s32 r = (dir - c->dir[i]) & 3;
    const s32 v = c->value[i] - (r == 0 ? 0 : r == 2 ? 2 * t->turnAp : t->turnAp);
    if (v > best) best = v;
  }
  return best;
}

void D_BTLTRG_ReCalculateField(BtlTarget* t) {
  // Only raises the request; the field keeps its present contents.
  if (t) t->flags |= BTLTRG_RECALC;
}

void D_BTLTRG_InitBattle(BtlTarget* t) {
  if (!t) return;
  if (t->type == BTLTRG_TRAP) {
    // A cell trap's process by its class, made once for the visit's battles.
    auto* w = static_cast<BtlTrapWork*>(t->typeWork);
    if (!w || w->effect) return;
    static ProcessRecord* (*const create[4])(ProcessRecord*, s32, s32, s32, s32) = {
        k_createTrapEffect01, k_createTrapEffect02, k_createTrapEffect05, k_createTrapEffect11};
    // The trap class is the index into the table above; a trap of class 4 or higher gets no
    // process.
    const u16 cls = TrapTbl[w->kind].trapClass;
    if (cls < 4) w->effect = create[cls](D_BTLCTL_GetProcess(), t->lmap, t->x, t->y, t->dir);
    return;
  }
  // An enemy's field is released when its battle finishes, so one still present here is a broken
  // order of calls. A hero can bring one along.
  if (t->type == BTLTRG_ENEMY && t->field) VOST_ASSERT_FAIL();
  // A hero's field may still be written by its last job: a job is never left without its field.
  if (t->field && !t->job) {
    D_BTLFLD_Release(t->field);
    t->field = nullptr;
  }
  if (!t->field) t->field = D_BTLFLD_Create();
  // The flag follows the pointer, and D_BTLTRG_GetApFromField tests the flag. If the field could
  // not be created, the target stays in the battle but every cell counts as out of reach.
  if (t->field) t->flags |= BTLTRG_OWN_FIELD;
  else t->flags &= ~BTLTRG_OWN_FIELD;
  if (t->type == BTLTRG_HERO) {
    auto* hw = static_cast<BtlHeroWork*>(t->typeWork);
    if (hw && !hw->hud) hw->hud = D_BTLHD_StartProc(D_BTLCTL_GetProcess());
  }
  if (t->type == BTLTRG_ENEMY) start_enemy_display(t);
  D_BTLWK_Put(t);
  D_BTLTRG_ReCalculateField(t);
}

// ---- a target in the battle ----

void D_BTLTRG_FinishBattle(ProcessRecord* turn, BtlTarget* t) {
  if (!t) return;
  t->flags &= ~(BTLTRG_JOB | BTLTRG_RECALC);
  if (t->job) {
    // A job still listed goes with the job thread, which ends next; a finished one goes here.
    auto* w = turn ? static_cast<BtlWork*>(turn->data) : nullptr;
    if (!w || !D_BJCTL_ExistJob(w->jobCtl, t->job)) D_BJCTL_ReleaseJob(t->job);
    t->job = nullptr;
  }
  if (D_BTLCTL_RunningBattle() && (t->flags & BTLTRG_ON_FIELD)) D_BTLWK_Take(t);
  t->flags &= ~(BTLTRG_ON_FIELD | BTLTRG_FOLLOW_LOG);
  t->lastTrans = nullptr;
  // Clearing the handle lets the next D_BTLTRG_InitBattle start a new damage line.
  if (t->type == BTLTRG_HERO) {
    auto* hw = static_cast<BtlHeroWork*>(t->typeWork);
    if (hw && hw->hud) killProcess(hw->hud);
    if (hw) hw->hud = nullptr;
  }
  if (t->type == BTLTRG_ENEMY) {
    end_enemy_display(static_cast<BtlEnemyWork*>(t->typeWork));
    // Only enemies lose their field here. The hero's is released by D_BTLTRG_Update, once no
    // battle runs and no job is attached to him.
    if (t->field) D_BTLFLD_Release(t->field);
    t->field = nullptr;
    t->flags &= ~BTLTRG_OWN_FIELD;
  }
}

void D_BTLTRG_Update(BtlTarget* t) {
  if (!t) return;
  BtlEnemyWork* ew = enemy_work(t);
  // Until BTLTRG_READY is set an enemy only loads: first its effects, then its actor, which is
  // updated meanwhile so that it can get on. Damage, knock-back and actions wait, and
  // D_BTLTRG_Sync keeps answering 1.
  if (ew && !(t->flags & BTLTRG_READY)) {
    if (!D_BTLTRG_EnemyEffectsReady(t)) return;
    if (D_EMREF_Sync(ew->actor)) {
      D_EMREF_Update(ew->actor);
      return;
    }
    t->flags |= BTLTRG_READY;
  }
  if (t->type == BTLTRG_HERO && !D_BTLCTL_RunningBattle() && t->field && !(t->job && t->job->state == BTLJOB_RUNNING)) {
    if (!t->job) {
      D_BTLFLD_Release(t->field);
      t->field = nullptr;
      t->flags &= ~BTLTRG_OWN_FIELD;
    }
  }
  // Order matters from here on: damage comes before the actor's update, and the landing test after
  // it, so that the test sees the actor as this frame left it. The action step comes last and
  // works with the result of all three.
  if (ew) D_BTLTRG_UpdateDamage(t);
  if (ew) D_EMREF_Update(ew->actor);
  if (ew && (t->flags & BTLTRG_FOCUS)) D_BTLTRG_UpdateIconPosition(t);
  // A knock-back lands once the actor's flight is over.
  if (ew && (t->flags & BTLTRG_KNOCKBACK) && !D_EMREF_SyncFrame(ew->actor)) D_BTLTRG_KnockBackLanding(t);
  D_BTLTRG_UpdateAction(t);
}

void D_BTLTRG_Render(BtlTarget* t) {
  BtlEnemyWork* ew = t && t->type == BTLTRG_ENEMY ? static_cast<BtlEnemyWork*>(t->typeWork) : nullptr;
  if (ew && (t->flags & BTLTRG_RENDER)) D_EMREF_Render(ew->actor);
}

namespace {

void place_actor(BtlTarget* t) {
  BtlEnemyWork* ew = enemy_work(t);
  if (!ew) return;
  const Hit2DMap* map = k_getDngWk()->hit2d;
  s32 gx = 0, gy = 0;
  D_BTLCTL_GetGlobalPos(&gx, &gy, t->lmap, t->x, t->y);
  const Hit2DCell* c = map ? k_hit2dGetHitCell(t->lmap, t->x, t->y) : nullptr;
  // A cell is 2 world units wide and the map's y runs along the world's z: global cell (7,3)
  // stands at x 14, z 6, at the height of the cell, or at 0 when there is no cell.
  const RwV3d at{2.0f * f32(gx), c ? c->height : 0.0f, 2.0f * f32(gy)};
  if (ew->actor && ew->actor->root) RwFrameTranslate(ew->actor->root, &at, rwCOMBINEREPLACE);
  // The actor keeps its own copy of the position, which the free-camera test reads back, so it has
  // to be set together with the root frame.
  D_EMREF_SetOrigin(ew->actor, at.x, at.y, at.z);
}

void disp(BtlTarget* t) {
  t->flags |= BTLTRG_DISP;
  if (t->type != BTLTRG_ENEMY) return;
  // Placed before the render flag is raised, so the actor isn't drawn at an old position.
  place_actor(t);
  // Drawing starts, and with it the actor's init label once its loading is over.
  t->flags |= BTLTRG_RENDER;
  if (auto* ew = static_cast<BtlEnemyWork*>(t->typeWork)) D_EMREF_Initialize(ew->actor);
}

}  // namespace

// Also starts the wait loop, unlike D_BTLTRG_DispEnter. After that one the loop begins when the
// entering action finishes.
void D_BTLTRG_Disp(BtlTarget* t) {
  if (!t) return;
  disp(t);
  if (t->type == BTLTRG_ENEMY) D_BTLTRG_SetWaitReflect(t);
}

void D_BTLTRG_DispEnter(BtlTarget* t) {
  if (t) disp(t);
}

void D_BTLTRG_UpdateReflectPosition(BtlTarget* t) { place_actor(t); }

void D_BTLTRG_GetRelativityStat(const BtlTarget* t, s32* side, s32* front, s32* facing) {
  const BtlCtlWork* c = D_BTLCTL_GetCtlWork();
  const BtlTarget* h = c ? c->hero : nullptr;
  *side = *front = *facing = 0;
  if (!t || !h) return;
  s32 hx = h->x, hy = h->y, tx = t->x, ty = t->y;
  // Cell numbers of two different maps can't be subtracted from each other, so both sides go to
  // global cells first. On the same map the local numbers are enough.
  if (h->lmap != t->lmap) {
    D_BTLCTL_GetGlobalPos(&hx, &hy, h->lmap, h->x, h->y);
    D_BTLCTL_GetGlobalPos(&tx, &ty, t->lmap, t->x, t->y);
  }
  const s32 dx = tx - hx, dy = ty - hy;
  // Turns the difference into the hero's view: front is positive ahead of him, side is positive to
  // his right. With the hero at (5,5) facing 1 and the target at (3,4), dx is -2 and dy is -1,
  // which gives front 2 and side 1.
  switch (h->dir & 3) {
    case 0: *side = dx, *front = -dy; break;
    case 1: *side = -dy, *front = -dx; break;
    case 2: *side = -dx, *front = dy; break;
    default: *side = dy, *front = dx; break;
  }
  *facing = (t->dir - h->dir) & 3;
}

namespace {

// Seen from the camera while the free camera holds the view: the quadrant from the flattened
// directions of the camera's look and of the actor, the facing from the look's dominant axis.
bool relativity_free_camera(const BtlTarget* t, s32* quadrant, s32* facing) {
  RwCamera* cam = getVostCameraA();
  RwFrame* frame = cam ? RwCameraGetFrame(cam) : nullptr;
  const auto* ew = t && t->type == BTLTRG_ENEMY ? static_cast<const BtlEnemyWork*>(t->typeWork) : nullptr;
  if (!frame || !ew) return false;
  const RwMatrix* m = RwFrameGetLTM(frame);
  f32 at[3];
  D_EMREF_GetOrigin(ew->actor, at);
  f32 dx = at[0] - m->pos.x, dz = at[2] - m->pos.z;
  f32 lx = m->at.x, lz = m->at.z;
  const f32 dl = std::sqrt(dx * dx + dz * dz), ll = std::sqrt(lx * lx + lz * lz);
  // The length tests avoid a division by zero when the camera looks straight down or stands right
  // above the actor. Both products are then 0 and the quadrant comes out as 1.
  if (dl > 0.0f) dx /= dl, dz /= dl;
  if (ll > 0.0f) lx /= ll, lz /= ll;
  // p tells how far the actor lies along the look, q how far to its side. Looking along -z at an
  // actor towards +x gives p = 0 and q = -1, quadrant 3, the same number D_BTLTRG_GetRelativity
  // gives a target on the hero's right.
  const f32 p = lx * dx + lz * dz, q = lz * dx - lx * dz;
  if (std::fabs(p) <= std::fabs(q)) *quadrant = q < 0.0f ? 3 : 1;
  else *quadrant = p >= 0.0f ? 0 : 2;
  const f32 ax = std::fabs(m->at.x), az = std::fabs(m->at.z);
  // The look is reduced to one of the four cell directions, the z axis winning a tie, so that
  // facing means the same as when it is measured from the hero.
  const s32 view = az >= ax ? (m->at.z <= 0.0f ? 0 : 2) : (m->at.x <= 0.0f ? 1 : 3);
  *facing = (t->dir - view) & 3;
  return true;
}

}  // namespace

void D_BTLTRG_HitCheck(BtlTarget* t, CollisQuery* q) {
  if (!t || !q || t->type != BTLTRG_ENEMY) return;
  auto* w = static_cast<BtlEnemyWork*>(t->typeWork);
  if (w && w->actor) D_EMREF_HitCheck(w->actor, q);
}

void D_BTLTRG_GetRelativity(const BtlTarget* t, s32* quadrant, s32* facing) {
  // When the camera view can't be worked out, the answer falls back to the hero's view.
  if (D_UPSTAT_SyncFreeCamera() && relativity_free_camera(t, quadrant, facing)) return;
  s32 side = 0, front = 0;
  D_BTLTRG_GetRelativityStat(t, &side, &front, facing);
  const s32 as = side < 0 ? -side : side, af = front < 0 ? -front : front;
  // Quadrants are 0 ahead, 1 left, 2 behind and 3 right. An exact diagonal ahead counts as ahead,
  // but one behind counts as a side: front -2 with side 2 is 3, and with side -2 it is 1.
  if (af >= as && front >= 0) *quadrant = 0;
  else if (af >= as && front < 0 && as < af) *quadrant = 2;
  else *quadrant = side < 1 ? 1 : 3;
}

void D_BTLTRG_SetWaitReflect(BtlTarget* t) {
  BtlEnemyWork* ew = enemy_work(t);
  if (!ew) return;
  // The wait loop must not be running already; callers clear BTLEN_WAIT or test it first.
  if (ew->flags & BTLEN_WAIT) VOST_ASSERT_FAIL();
  s32 quadrant = 0, facing = 0;
  D_BTLTRG_GetRelativity(t, &quadrant, &facing);
  // Which side of the actor the viewer sees, wherever it stands. An enemy ahead (quadrant 0)
  // facing 2 and one on the left (quadrant 1) facing 3 both look at the hero; both give 2, and so
  // entry 1.
  const s32 r = (facing - quadrant) & 3;
  static const s32 entry[4] = {2, 4, 1, 3};
  D_EMREF_RunDefCmds(ew->actor, entry[r]);
  ew->waitDir = u8(r);
  ew->flags |= BTLEN_WAIT;
}

s32 D_BTLTRG_Sync(const BtlTarget* t) { return t && t->type == BTLTRG_ENEMY && !(t->flags & BTLTRG_READY) ? 1 : 0; }
s32 D_BTLTRG_GetHp(const BtlTarget* t) { return t ? t->hp : 0; }
s32 D_BTLTRG_GetAp(const BtlTarget* t) { return t ? t->ap : 0; }

s32 D_BTLTRG_GetMaxHp(const BtlTarget* t) {
  if (!t) return 0;
  switch (t->type) {
    case BTLTRG_TRAP: return 0;
    case BTLTRG_ENEMY: return EnemyTbl[D_BTLTRG_GetEnemyKind(t)].maxHp;
    case BTLTRG_HERO: return St_GetMaxHp(0);
    default: VOST_ASSERT_FAIL(); return 0;
  }
}

void D_BTLTRG_SetAp(BtlTarget* t, s32 ap) {
  if (!t) return;
  // Held to the range of the 16-bit field: a cost above what is left ends at 0 and doesn't wrap
  // round to a huge amount.
  t->ap = u16(ap < 0 ? 0 : ap > 0xFFFF ? 0xFFFF : ap);
  if (BtlEnemyWork* w = enemy_work(t); w && D_BTLCTL_RunningBattle()) {
    if (ProcessRecord* icon = live(w->icon)) H_ChgApDevilIcon(icon, t->ap);
    if (ProcessRecord* gauge = live(w->gauge)) M_DvlDat_ChgAp(gauge, t->ap);
  }
}

void D_BTLTRG_SetHp(BtlTarget* t, s32 hp) {
  if (!t) return;
  const s32 was = t->hp;
  t->hp = hp;
  BtlEnemyWork* w = enemy_work(t);
  // The displays are told the difference and not the new value: going from 80 to 65 sends 15 to
  // the two decrease calls. An unchanged HP sends nothing.
  if (!w || hp == was) return;
  ProcessRecord* gauge = live(w->gauge);
  ProcessRecord* icon = live(w->icon);
  if (hp > was) {
    if (gauge) M_DvlDat_AddDvlHp(gauge, hp - was);
    if (icon) H_AddDevilIcon(icon, hp - was);
  } else {
    if (gauge) M_DvlDat_DecDvlHp(gauge, was - hp);
    if (icon) H_DecDevilIcon(icon, was - hp);
  }
}

void D_BTLTRG_AddHp(BtlTarget* t, s32 n) {
  if (!t) return;
  const s32 max = D_BTLTRG_GetMaxHp(t);
  s32 hp = t->hp + n;
  // Healing stops at the maximum: 980 + 50 with a maximum of 1000 gives 1000.
  if (hp > max) hp = max;
  D_BTLTRG_SetHp(t, hp);
  // The hero's HP is also kept in the game state, and D_BTLTRG_SetHp writes only the target's
  // copy.
  if (t->type == BTLTRG_HERO) St_SetHp(0, hp);
}

void D_BTLTRG_Active(BtlTarget* t) {
  if (!t) return;
  t->flags |= BTLTRG_ACTIVE;
  if (t->type == BTLTRG_ENEMY && t->slot != BTLTRG_NO_SLOT) St_SetActive(t->slot, 1);
  if (BtlEnemyWork* w = enemy_work(t); w && live(w->icon)) H_SetActiveDevilIcon(w->icon, 1);
}

void D_BTLTRG_Passive(BtlTarget* t) {
  if (!t) return;
  t->flags &= ~BTLTRG_ACTIVE;
  if (t->type == BTLTRG_ENEMY && t->slot != BTLTRG_NO_SLOT) St_SetActive(t->slot, 0);
  if (BtlEnemyWork* w = enemy_work(t); w && live(w->icon)) H_SetActiveDevilIcon(w->icon, 0);
}

void D_BTLTRG_InFocus(BtlTarget* t) {
  if (!t) return;
  if (BtlEnemyWork* w = enemy_work(t); w && live(w->gauge)) {
    // The gauge is moved to the enemy at once; on later frames D_BTLTRG_Update does it for as long
    // as BTLTRG_FOCUS is set.
    M_DvlDat_Disp(w->gauge, 1);
    D_BTLTRG_UpdateIconPosition(t);
  }
  t->flags |= BTLTRG_FOCUS;
}
void D_BTLTRG_OutFocus(BtlTarget* t) {
  if (!t) return;
  if (BtlEnemyWork* w = enemy_work(t); w && live(w->gauge)) M_DvlDat_Disp(w->gauge, 0);
  t->flags &= ~BTLTRG_FOCUS;
}

// Projects the target's cell, shifted by the optional world offset, to screen pixels. On false,
// which includes a point level with the camera or behind it, xy is left untouched, so the caller
// must check the result.
bool D_BTLTRG_Get2DPosition(const BtlTarget* t, f32* xy, const RwV3d* offset) {
  if (!t || !xy) return false;
  RwCamera* cam = getVostCameraA();
  RwFrame* cf = cam ? RwCameraGetFrame(cam) : nullptr;
  const RwMatrix* cm = cf ? RwFrameGetLTM(cf) : nullptr;
  if (!cm) return false;
  s32 gx = 0, gy = 0;
  D_BTLCTL_GetGlobalPos(&gx, &gy, t->lmap, t->x, t->y);
  const Hit2DCell* c = k_getDngWk()->hit2d ? k_hit2dGetHitCell(t->lmap, t->x, t->y) : nullptr;
  RwV3d w{2.0f * f32(gx), c ? c->height : 0.0f, 2.0f * f32(gy)};
  if (offset) w = RwV3d{w.x + offset->x, w.y + offset->y, w.z + offset->z};
  // Into the camera's space: the frame's axes are orthonormal, so its inverse is the transpose.
  const RwV3d d{w.x - cm->pos.x, w.y - cm->pos.y, w.z - cm->pos.z};
  const RwV3d p{d.x * cm->right.x + d.y * cm->right.y + d.z * cm->right.z,
                d.x * cm->up.x + d.y * cm->up.y + d.z * cm->up.z, d.x * cm->at.x + d.y * cm->at.y + d.z * cm->at.z};
  const RwV2d* vw = RwCameraGetViewWindow(cam);
  if (!vw || vw->x == 0.0f || vw->y == 0.0f || p.z <= 0.0f) return false;
  RwVideoMode mode{};
  RwEngineGetVideoModeInfo(&mode, RwEngineGetCurrentVideoMode());
  const f32 W = mode.width > 0 ? f32(mode.width) : 512.0f, H = mode.height > 0 ? f32(mode.height) : 448.0f;
  // The view window is half the visible size at distance 1. With W = 512, a window of 0.5, p.x = 1
  // and p.z = 4 the shift is 512 * -1 / 4 = -128, so x is 128. The minus signs are there because a
  // positive p.x lies to the left on the screen and a positive p.y towards the top.
  xy[0] = W / 2.0f + W * (-p.x / (2.0f * vw->x * p.z));
  xy[1] = H / 2.0f + H * (-p.y / (2.0f * vw->y * p.z));
  return true;
}

void D_BTLTRG_UpdateIconPosition(BtlTarget* t) {
  BtlEnemyWork* w = enemy_work(t);
  if (!w || !live(w->gauge)) return;
  // The point projected is the top of the actor, and the gauge then sits 38 pixels above it.
  const RwV3d up{0.0f, D_EMREF_GetHeight(w->actor), 0.0f};
  f32 xy[2];
  if (!D_BTLTRG_Get2DPosition(t, xy, &up)) return;
  const RwV2d at{xy[0], xy[1] - 38.0f};
  M_DvlDat_Move(w->gauge, &at);
}

// ---- actions ----

namespace {

BtlTarget* the_hero() {
  BtlCtlWork* c = D_BTLCTL_GetCtlWork();
  return c ? c->hero : nullptr;
}

bool anyone_falling() {
  BtlCtlWork* c = D_BTLCTL_GetCtlWork();
  if (!c) return false;
  for (BtlTargetNode* n = c->head->next; n != c->tail; n = n->next)
    if (n->target->flags & (BTLTRG_DYING | BTLTRG_KNOCKBACK)) return true;
  return false;
}

bool field_current(const BtlTarget* hero) {
  // The field can be relied on only if the hero's lastTrans is the battle's latest one and no
  // field job is under way. D_BTLTRG_PossibleAction refuses steps and turns until then.
  return D_BTLCTL_GetBtlWork() && hero->lastTrans == D_BTLWK_GetLastTrans() && !(hero->flags & BTLTRG_JOB);
}

s32 ap_used() {
  BtlWork* w = D_BTLCTL_GetBtlWork();
  return w ? w->apUsed : 0;
}

// True when the hero can't step to the neighbouring cell in that direction. The info is left
// filled for the caller, which takes the map and the cell for its AP question from it.
bool cell_refuses(const BtlTarget* hero, s32 dir, BtlCellInfo* info) {
  BtlCellRequest req{0, hero->lmap, hero->x, hero->y, dir};
  info->flags = 0;
  info->lmap = hero->lmap;
  info->x = hero->x + BTL_DIR_X[dir];
  info->y = hero->y + BTL_DIR_Y[dir];
  D_BTLCTL_GetCellInfo(info, &req);
  if (info->flags & (BTLCELL_TARGET | BTLCELL_IMPASS)) return true;
  const Hit2DCell* c = info->cell;
  if (!c) return true;  // off the map: nothing to stand on
  if ((c->type & HIT2D_DIRECTIONAL) && !k_diffDir(c->param, dir)) return true;
  if (c->type & HIT2D_SPECIAL) {
    // The gate number is in bits 24 to 27 of the parameter: 0x03000000 is gate 3. Gate 3 lets the
    // hero through only once the wall is broken, gate 4 only while it still stands, and a special
    // cell with another number refuses him.
    const u32 gate = (c->param >> 24) & 0xF;
    const bool broken = D_BTLCTL_WallBroken() != 0;
    if (c->type & HIT2D_EXIT) return true;
    if (gate == 3 && !broken) return true;
    if (gate == 4 && broken) return true;
    if (gate != 3 && gate != 4) return true;
  }
  if ((c->type & HIT2D_CLIMB) && !((c->param >> 27) & 1u)) return true;
  if (c->type & (HIT2D_PASSAGE | HIT2D_CLOSED)) return true;
  return false;
}

}  // namespace

s32 D_BTLTRG_PossibleAction(BtlTarget* hero, s32 kind) {
  if (!hero || hero->type != BTLTRG_HERO) {
    VOST_ASSERT_FAIL();
    return 0;
  }
  const BtlCtlWork* c = D_BTLCTL_GetCtlWork();
  // Only steps and turns are tested; for another kind the answer is 1.
  if (kind < BTLACT_FORWARD || kind > BTLACT_TURN_BACK) return 1;
  if (!c || (c->flags & BTLCTL_PAUSED) || k_frameGetMoveDisableStat(k_getDngWk()->frameCtl) || anyone_falling() ||
      hero->job || !field_current(hero) || !D_ARMCTL_IsStable() || (hero->status & 0x40))
    return 0;
  s32 ap = 0;
  if (kind >= BTLACT_TURN_LEFT) {
    // Directions count up to the left, so from 0 a left turn gives 1, a right turn 3 and an
    // about-turn 2. The hero stays on his cell, so the field is asked about that cell with the new
    // facing.
    const s32 turn = kind == BTLACT_TURN_LEFT ? 1 : kind == BTLACT_TURN_RIGHT ? 3 : 2;
    ap = D_BTLTRG_GetApFromField(hero, hero->lmap, hero->x, hero->y, (hero->dir + turn) & 3) - ap_used();
  } else {
    static const s32 rel[4] = {0, 2, 1, 3};
    // A step keeps the hero's facing and changes only the direction of travel: kind 2 with the
    // hero facing 3 goes to (3 + 1) & 3 = 0, while the AP below are asked for facing 3.
    const s32 dir = (hero->dir + rel[kind]) & 3;
    BtlCellInfo info{};
    if (cell_refuses(hero, dir, &info)) return 0;
    ap = D_BTLTRG_GetApFromField(hero, info.lmap, info.x, info.y, hero->dir) - ap_used();
  }
  // The field holds what is left on arrival, and the AP already used come off that: 12 in the
  // field with 12 used is 0, and the action is still allowed. Running out of AP is the one refusal
  // with a voice message; the others above are silent.
  if (ap >= 0) return 1;
  ReqVoiceNaviSe(29);
  return 0;
}

namespace {

s32 anim_end(EmRefActor*, u32, void* user);

// Runs when the wait loop asked to stop has ended. Only now can the label of the pending action
// start, and anim_end is hooked to that label's end.
s32 wait_break(EmRefActor* actor, u32, void* user) {
  auto* t = static_cast<BtlTarget*>(user);
  if (BtlEnemyWork* ew = enemy_work(t)) ew->flags &= ~BTLEN_WAIT;
  D_BTLTRG_SetActionEmRef(t);
  D_EMREF_SetMainThreadDestructor(actor, anim_end, t);
  return 1;
}

void attack_impact(EmRefActor* actor, const RwV3d* point, void* user) {
  D_BTLTRG_ImpactCallback(actor, point ? &point->x : nullptr, static_cast<BtlTarget*>(user));
}

// Decides who closes the action when its label ends. For an attack or an effect only a flag is
// cleared, and D_BTLTRG_UpdateAction finishes the action once its other conditions hold too. The
// remaining kinds are finished right here.
s32 anim_end(EmRefActor*, u32, void* user) {
  auto* t = static_cast<BtlTarget*>(user);
  BtlEnemyWork* ew = enemy_work(t);
  if (!ew) return 1;
  if (t->action == BTLACT_ATTACK) {
    ew->flags &= ~BTLEN_IMPACT;
    D_BTLTRG_SetWaitReflect(t);
    return 1;
  }
  if (t->action == BTLACT_EFFECT) {
    ew->flags &= ~BTLEN_EFFECT;
    return 2;
  }
  D_BTLTRG_FinishAction(t);
  return 1;
}

// The label of a side-dependent action: by (relative facing - quadrant) & 3.
s32 side_label(const BtlTarget* t, const s32 (&by_r)[4]) {
  s32 quadrant = 0, facing = 0;
  D_BTLTRG_GetRelativity(t, &quadrant, &facing);
  // The same index D_BTLTRG_SetWaitReflect uses: 2 is an actor looking at the viewer, so for
  // damage it picks label 12.
  return by_r[(facing - quadrant) & 3];
}

}  // namespace

void D_BTLTRG_SetActionEmRef(BtlTarget* t) {
  BtlEnemyWork* ew = enemy_work(t);
  if (!ew) return;
  s32 entry = -1;
  switch (t->action) {
    case BTLACT_FORWARD: {
      const BtlTarget* h = the_hero();
      static const s32 by[4] = {6, 7, 5, 8};
      // A step depends only on the two directions, not on where the enemy stands: moving against
      // the hero's facing is index 2, label 5.
      entry = by[h ? (t->dir - h->dir) & 3 : 0];
      break;
    }
    case BTLACT_DAMAGE: entry = side_label(t, {14, 15, 12, 13}); break;
    case BTLACT_EFFECT: ew->flags |= BTLEN_EFFECT; entry = side_label(t, {19, 20, 17, 18}); break;
    // Attacks 0 to 2 have labels 9 to 11; a higher choice uses label 9.
    case BTLACT_ATTACK: entry = 9 + (ew->chosenAtk < 3 ? ew->chosenAtk : 0); break;
    case BTLACT_ENTER: entry = side_label(t, {24, 23, 21, 22}); break;
    default: return;
  }
  D_EMREF_RunDefCmds(ew->actor, entry);
}

void D_BTLTRG_RequestAction(BtlTarget* t, s32 kind, BtlActionCallback cb, u32 arg) {
  if (!t) return;
  const bool moving = kind <= BTLACT_TURN_BACK || kind == BTLACT_WAIT_FRAME;
  // Enemies only step forward and turn left or right. The refusal comes before the target is
  // touched, so the callback isn't stored and won't be called.
  if (t->type == BTLTRG_ENEMY && (kind == BTLACT_BACK || kind == BTLACT_LEFT || kind == BTLACT_RIGHT || kind == BTLACT_TURN_BACK)) {
    VOST_ASSERT_FAIL();
    return;
  }
  // One action is held at a time: a new request replaces a pending one together with its callback,
  // which is then not called.
  t->action = u8(kind);
  t->actionCallback = cb;
  t->actionArg = arg;
  t->flags |= BTLTRG_ACTION_REQ;
  if (moving) {
    if (t->flags & BTLTRG_ACTING) VOST_ASSERT_FAIL();
    t->flags |= BTLTRG_ACTING;
  }
  if (BtlEnemyWork* ew = enemy_work(t)) {
    // Turns are not in this list. They start no label, and the next D_BTLTRG_UpdateAction finishes
    // them.
    if (kind == BTLACT_FORWARD || kind == BTLACT_DAMAGE || kind == BTLACT_EFFECT || kind == BTLACT_ATTACK || kind == BTLACT_ENTER) {
      if (kind == BTLACT_ATTACK) {
        ew->atkTarget = BTLTRG_HERO_ID;
        ew->flags |= BTLEN_IMPACT;
        // The attack label's impact builds the damage against the hero; the radar shows the
        // attack's area until then.
        D_EMREF_SetImpactCallback(ew->actor, attack_impact, t);
        const EnemyTblRow& row = EnemyTbl[ew->kind];
        const s32 a = ew->chosenAtk < ENEMY_ATK_LIST ? row.atk[ew->chosenAtk] : -1;
        if (a >= 0 && a < ENEMY_ATK_TBL_ROWS) {
          const EnemyAtkTblRow& r = EnemyAtkTbl[a];
          s32 n = 0;
          // The area is built, handed to the radar and cleared in this order; clearing it earlier
          // would leave the radar nothing to take.
          D_BTLCTL_GetArea2(t->lmap, t->x, t->y, t->dir, r.area[0], r.area[1], r.area[2], &n);
          D_BTLCTL_SetRadarArea();
          D_BTLCTL_ClearArea();
        }
      }
      if (kind == BTLACT_EFFECT) D_BTLTRG_StartDeathEffect(t);
      // A label can't start over a running wait loop. The loop is asked to stop and wait_break
      // starts the label at its end; without a loop the label starts at once.
      if (ew->flags & BTLEN_WAIT) {
        D_EMREF_BreakWait(ew->actor);
        D_EMREF_SetMainThreadDestructor(ew->actor, wait_break, t);
      } else {
        D_BTLTRG_SetActionEmRef(t);
        D_EMREF_SetMainThreadDestructor(ew->actor, anim_end, t);
      }
    }
    return;
  }
  if (t->type == BTLTRG_HERO && kind <= BTLACT_TURN_BACK) {
    static const u32 command[7] = {1, 3, 2, 4, 11, 12, 13};
    // Holding the cross button halves the duration. The command takes the upper 16 bits and the
    // frames the lower: kind 0 at 22 frames is 0x10016.
    const u32 frames = (padinfo[0].held & PAD_CROSS) ? 11 : 22;
    k_frameRegistCommand(k_getDngWk()->frameCtl, command[kind] << 16 | frames, 0);
    if (auto* hw = static_cast<BtlHeroWork*>(t->typeWork)) hw->frameCmd |= 1;
  }
}

void D_BTLTRG_UpdateAction(BtlTarget* t) {
  // A finish whose callback asks for the next action goes on in the same frame; a bound keeps a
  // callback that always asks again from holding the frame.
  for (s32 round = 0; round < 16 && t && (t->flags & BTLTRG_ACTION_REQ); ++round) {
    const u8 kind = t->action;
    if (t->type == BTLTRG_HERO) {
      if (kind <= BTLACT_TURN_BACK) {
        const BtlCtlWork* c = D_BTLCTL_GetCtlWork();
        // Returns even after finishing, so a further step asked for by the callback isn't looked
        // at before the next frame.
        if (c && c->upstatMode == 0) D_BTLTRG_FinishAction(t);
        return;
      }
      if (kind == BTLACT_EFFECT) {
        if (D_EFFHERO_Sync()) return;
        D_BTLTRG_FinishAction(t);
        continue;
      }
      if (kind == BTLACT_WAIT_FRAME) {
        const s32 st = k_frameGetMoveStat(k_getDngWk()->frameCtl);
        auto* hw = static_cast<BtlHeroWork*>(t->typeWork);
        if (st == 12 || st == 212 || st == 112 || st == 8) {
          if (hw) hw->frameCmd &= ~1u;
          return;
        }
        if (st == 14 && (t->flags & BTLTRG_ACTING)) {
          D_BTLTRG_FinishAction(t);
          continue;
        }
        return;
      }
      return;  // kinds never asked of the hero stay pending
    }
    if (t->type != BTLTRG_ENEMY) return;
    switch (kind) {
      case BTLACT_TURN_LEFT:
      case BTLACT_TURN_RIGHT: D_BTLTRG_FinishAction(t); continue;
      case BTLACT_EFFECT: {
        // Finished by the end of its effect; one that plays none ends with its label.
        BtlEnemyWork* ew = enemy_work(t);
        if (ew && (ew->dying ? D_BTLTRG_SyncDeathEffect(t) : (ew->flags & BTLEN_EFFECT))) return;
        D_BTLTRG_FinishAction(t);
        continue;
      }
      case BTLACT_ATTACK: {
        BtlEnemyWork* ew = enemy_work(t);
        // The countdown holds the shot in flight: with 3 it is moved on for three frames, and the
        // end of the attack is tested from the fourth.
        if (ew && ew->atkCountdown > 0) {
          --ew->atkCountdown;
          D_BTLTRG_FlyShot(t);
          return;
        }
        // An attack is over when its label has ended, which is where anim_end clears BTLEN_IMPACT,
        // and the hero's own effect has played out as well.
        if ((ew && (ew->flags & BTLEN_IMPACT)) || D_EFFHERO_Sync()) return;
        D_BTLTRG_FinishAction(t);
        continue;
      }
      default: return;  // the label's end finishes it
    }
  }
}

void D_BTLTRG_FinishAction(BtlTarget* t) {
  if (!t) return;
  const s32 moveAp = t->moveAp, turnAp = t->turnAp;
  t->flags &= ~BTLTRG_ACTION_REQ;
  // Kept aside because the action is reset below and the callback may put another one in its
  // place, while the wait loop test at the end still needs the kind that finished.
  const u8 kind = t->action;
  if (t->type == BTLTRG_ENEMY) {
    switch (kind) {
      case BTLACT_FORWARD: {
        // The cell ahead is passed through the position lookup, which can change its map and cell.
        // If the lookup fails, the enemy stays where it is.
        BtlCellPosition p{t->lmap, t->x + BTL_DIR_X[t->dir & 3], t->y + BTL_DIR_Y[t->dir & 3]};
        BtlCellRequest r{0, t->lmap, t->x, t->y, t->dir & 3};
        if (D_BTLCTL_GetRegularCellPosition_Drop(&p, &r)) t->lmap = u8(p.lmap), t->x = u16(p.x), t->y = u16(p.y);
        break;
      }
      case BTLACT_TURN_LEFT: t->dir = u8((t->dir + 1) & 3); break;
      case BTLACT_TURN_RIGHT: t->dir = u8((t->dir + 3) & 3); break;
      case BTLACT_BACK: case BTLACT_LEFT: case BTLACT_RIGHT: case BTLACT_TURN_BACK: case BTLACT_WAIT_FRAME:
        VOST_ASSERT_FAIL();
        break;
      default: break;
    }
  }
  if (kind <= BTLACT_TURN_BACK || kind == BTLACT_WAIT_FRAME) {
    t->flags &= ~BTLTRG_ACTING;
    D_CMDPNL_UpdatePanelStat();
  } else if (kind == BTLACT_EFFECT) {
    if (t->type == BTLTRG_HERO) {
      t->flags |= BTLTRG_HERO_DEAD;
      k_dngeonSetStatus(4);
    } else {
      t->flags |= BTLTRG_REMOVE;
    }
  }
  if (t->type == BTLTRG_ENEMY) {
    s32 cost = 0;
    if (kind == BTLACT_FORWARD) cost = moveAp;
    else if (kind == BTLACT_TURN_LEFT || kind == BTLACT_TURN_RIGHT) cost = turnAp;
    else if (kind == BTLACT_ATTACK) {
      const BtlEnemyWork* ew = enemy_work(t);
      const EnemyTblRow& row = EnemyTbl[D_BTLTRG_GetEnemyKind(t)];
      const s32 a = ew && ew->chosenAtk < ENEMY_ATK_LIST ? row.atk[ew->chosenAtk] : -1;
      cost = a >= 0 && a < ENEMY_ATK_TBL_ROWS ? EnemyAtkTbl[a].apCost : 0;
    }
    D_BTLTRG_SetAp(t, s32(t->ap) - cost);
    if (kind == BTLACT_FORWARD) D_BTLTRG_UpdateReflectPosition(t);
  } else if (t->type == BTLTRG_HERO) {
    D_CMDPNL_UpdatePanelStat();
  }
  t->action = BTLACT_NONE;
  if (t->actionCallback) {
    // The action and the callback are cleared before the call, because the callback may request
    // the next action, and clearing them afterwards would wipe that out. It must not release the
    // target, which is read again right after.
    BtlActionCallback cb = t->actionCallback;
    t->actionCallback = nullptr;
    cb(t, t->actionArg);
  }
  if (BtlEnemyWork* ew = enemy_work(t)) {
    // After a step or a turn the wait loop restarts unless the callback asked for another action: an
    // attack asked for there has started its label already, and a wait loop started over it would
    // take its end (and the enemy's turn would wait for it for ever).
    const bool restart = (kind == BTLACT_FORWARD || kind == BTLACT_TURN_LEFT || kind == BTLACT_TURN_RIGHT)
                             ? !(t->flags & (BTLTRG_ACTING | BTLTRG_ACTION_REQ))
                             : (kind == BTLACT_DAMAGE || kind == BTLACT_ENTER) ? !(t->flags & BTLTRG_ACTION_REQ) : false;
    if (restart && !(ew->flags & BTLEN_WAIT)) D_BTLTRG_SetWaitReflect(t);
  }
}

// Stays 1 until D_BTLTRG_FinishAction has run, and remains so if the callback asked for another
// action.
s32 D_BTLTRG_SyncAction(const BtlTarget* t) { return t && (t->flags & BTLTRG_ACTION_REQ) ? 1 : 0; }
