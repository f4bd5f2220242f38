// The battle targets' effects: an enemy's effect stock (its death, quest death and attack effects),
// the instances of its attacks for its turn, the effects played on it, and the traps' firing.
#include <cstdio>

#include <algorithm>
#include <cmath>

#include "battle/d_armctl.h"
#include "battle/d_btlctl.h"
#include "battle/d_btltrg.h"
#include "battle/d_effctl.h"
#include "battle/d_effstk.h"
#include "battle/d_emref.h"
#include "core/vost.h"
#include "core/vost_assert.h"
#include "dungeon/k_hit2d.h"
#include "dungeon/k_trap.h"
#include "engine/core/rwframe.h"
#include "engine/core/rwmatrix.h"
#include "state/st_btltbl.h"

namespace {

// Returns null for a null target and for any target that is not an enemy, so the functions below
// can take any target and do nothing, or report nothing to wait for, when it has no enemy work.
BtlEnemyWork* enemy_work(const BtlTarget* t) {
  return t && t->type == BTLTRG_ENEMY ? static_cast<BtlEnemyWork*>(t->typeWork) : nullptr;
}

BtlTrapWork* trap_work(const BtlTarget* t) {
  return t && t->type == BTLTRG_TRAP ? static_cast<BtlTrapWork*>(t->typeWork) : nullptr;
}

// The attack row of the enemy's attack slot, or null where the slot names none.
const EnemyAtkTblRow* attack_row(const BtlEnemyWork* w, s32 slot) {
  if (!w || slot < 0 || slot >= ENEMY_ATK_LIST) return nullptr;
  const s32 atk = EnemyTbl[w->kind].atk[slot];
  return atk >= 0 && atk < ENEMY_ATK_TBL_ROWS ? &EnemyAtkTbl[atk] : nullptr;
}

// The death and quest-death effects by body size.
struct DeathEffects {
  s32 death, quest;
};
// Bodies of size 1 and 3 have effects. For any other size the result is false and out is left as
// it was, so the caller must not read it then.
bool death_effects(s32 size, DeathEffects* out) {
  if (size == 3) *out = {317, 320};
  else if (size == 1) *out = {20, 86};
  else return false;
  return true;
}

// A null handle counts as ready: nothing was registered for it, so a wait on it would never end.
bool instance_ready(const EffStkHandle* h) { return !h || D_EFFSTK_ReadyInstance(h); }

// The shot row of an attack that is a shot with a row, or null.
const ShotEfcRow* shot_row(const EnemyAtkTblRow* a) {
  return a && a->projectile == 1 && a->shotEffect >= 0 && a->shotEffect < SHOT_EFC_ROWS ? &shot_efc_tbl[a->shotEffect]
                                                                                         : nullptr;
}
const ShotLineRow* shot_line(const ShotEfcRow* r) {
  return r && r->line >= 0 && r->line < SHOT_LINE_ROWS ? &shot_line_data[r->line] : nullptr;
}

// Every stock handle of the attacks: their effects and their shots' effects.
template <typename Fn>
void each_attack_handle(BtlEnemyWork* w, Fn fn) {
  for (EffStkHandle*& h : w->atkEffect) fn(h);
  for (EffStkHandle*& h : w->prjEffect) fn(h);
}

// Returning the child keeps RwFrameForAllChildren going; a null return would end the walk after
// the first child.
RwFrame* detach_child(RwFrame* child, void*) {
  RwFrameRemoveChild(child);
  return child;
}

}  // namespace

// The death effects get their instances here already, unlike those of the attacks, so that
// StartDeathEffect can play one without loading. An enemy of size 1 gets effect 20, and also 86
// when it carries the quest flag; one of size 3 gets 317 and 320. D_BTLTRG_EnemyEffectsReady tells
// when these instances have arrived.
void D_BTLTRG_InitEnemyEffect(BtlTarget* t) {
  BtlEnemyWork* w = enemy_work(t);
  if (!w) return;
  DeathEffects d;
  if (!death_effects(EnemyTbl[w->kind].size, &d)) {
    VOST_ASSERT_FAIL();
    return;
  }
  w->deathEffect = D_EFFSTK_Register(d.death, 1);
  D_EFFSTK_RequestInstance(w->deathEffect);
  if (t->flags & BTLTRG_QUEST) {
    w->questEffect = D_EFFSTK_Register(d.quest, 1);
    D_EFFSTK_RequestInstance(w->questEffect);
  }
  // The attacks' effects are only registered: their instances are made for each of its turns.
  for (s32 i = 0; i < w->atkNum && i < ENEMY_ATK_LIST; ++i) {
    const EnemyAtkTblRow* a = attack_row(w, i);
    if (a && a->atkEffect >= 0) w->atkEffect[i] = D_EFFSTK_Register(a->atkEffect, 1);
    if (const ShotEfcRow* r = shot_row(a); r && r->effect >= 0) w->prjEffect[i] = D_EFFSTK_Register(r->effect, 1);
  }
}

bool D_BTLTRG_EnemyEffectsReady(const BtlTarget* t) {
  const BtlEnemyWork* w = enemy_work(t);
  return !w || (instance_ready(w->deathEffect) && instance_ready(w->questEffect));
}

// Each handle is cleared as it is removed, so a second call finds nothing left to release.
void D_BTLTRG_ReleaseEnemyEffect(BtlTarget* t) {
  BtlEnemyWork* w = enemy_work(t);
  if (!w) return;
  each_attack_handle(w, [](EffStkHandle*& h) {
    if (h) D_EFFSTK_Remove(h);
    h = nullptr;
  });
  // This pointer, like dying below, names an instance taken from one of the handles, so it must
  // not outlive them.
  w->prjPlaying = nullptr;
  w->prjFlying = 0;
  for (EffStkHandle** h : {&w->deathEffect, &w->questEffect})
    if (*h) {
      D_EFFSTK_Remove(*h);
      *h = nullptr;
    }
  w->dying = nullptr;
  if (w->effFrame) {
    // What still plays on the enemy stays where it is rather than going with its frame.
    RwFrameForAllChildren(w->effFrame, detach_child, nullptr);
    D_VOST_CheckFrameDestroy(w->effFrame);
    RwFrameDestroy(w->effFrame);
    w->effFrame = nullptr;
  }
}

// First step of the turn's cycle: InitTurn requests the instances, SyncInitTurn returns 1 until
// they have all arrived, and FinishTurn unloads them. The handles stay registered throughout, so
// the next turn can request again.
void D_BTLTRG_InitTurn(BtlTarget* t) {
  BtlEnemyWork* w = enemy_work(t);
  if (!w) return;
  each_attack_handle(w, [](EffStkHandle*& h) {
    if (h) D_EFFSTK_RequestInstance(h);
  });
}

s32 D_BTLTRG_SyncInitTurn(const BtlTarget* t) {
  const BtlEnemyWork* w = enemy_work(t);
  if (!w) return 0;
  bool ready = true;
  each_attack_handle(const_cast<BtlEnemyWork*>(w), [&](EffStkHandle*& h) { ready = ready && instance_ready(h); });
  return ready ? 0 : 1;
}

void D_BTLTRG_FinishTurn(BtlTarget* t) {
  BtlEnemyWork* w = enemy_work(t);
  if (!w) return;
  each_attack_handle(w, [](EffStkHandle*& h) {
    if (h) D_EFFSTK_Unload(h);
  });
  w->prjPlaying = nullptr;
}

// Gives null when the chosen attack lies outside the list, has no effect, or its instance has not
// arrived; callers then go on without an effect.
void* D_BTLTRG_AttackEffect(const BtlTarget* t) {
  const BtlEnemyWork* w = enemy_work(t);
  if (!w || w->chosenAtk >= ENEMY_ATK_LIST) return nullptr;
  const EffStkHandle* h = w->atkEffect[w->chosenAtk];
  return h && D_EFFSTK_ReadyInstance(h) ? D_EFFSTK_GetInstance(h) : nullptr;
}

void D_BTLTRG_PlayEnemyEffect(BtlTarget* t, void* instance) {
  BtlEnemyWork* w = enemy_work(t);
  if (!w || !instance) return;
  RwMatrix m;
  const RwV3d up{0.0f, 1.0f, 0.0f};
  // The effect is turned half round about the vertical axis relative to the enemy's effect frame.
  RwMatrixRotate(&m, &up, 180.0f, rwCOMBINEREPLACE);
  D_EFFCTL_RequestAdapt(instance, w->effFrame, &m);
}

void D_BTLTRG_RequestEnemyEffect(BtlTarget* t, const BtlDamageReq* req) {
  if (req) D_BTLTRG_PlayEnemyEffect(t, req->effect);
}

// Works out the whole flight in advance: a start velocity and the number of frames to arrival. It
// returns false when the attack is no shot with a line, when there is no hero, or when no course
// reaches the point, and in these cases the enemy's shot state is untouched.
bool D_BTLTRG_LaunchShot(BtlTarget* t, const f32* from) {
  BtlEnemyWork* w = enemy_work(t);
  const BtlCtlWork* c = D_BTLCTL_GetCtlWork();
  const BtlTarget* hero = c ? c->hero : nullptr;
  const s32 slot = w ? w->chosenAtk : 0;
  const ShotEfcRow* row = shot_row(attack_row(w, slot));
  const ShotLineRow* line = shot_line(row);
  if (!line || !hero || !from) return false;
  const RwV3d start{from[0], from[1], from[2]};
  // The aim is 1.6 above the hero's cell; the shot goes to a point a unit from the aim towards where
  // it leaves, moved a unit back against the hero's facing.
  RwV3d aim{};
  if (!k_hit2d2V3d(&aim, hero->lmap, hero->x, hero->y)) return false;
  aim.y += 1.6f;
  // With the aim at 10, 1.6, 0 and the start at 0, 1.6, 0, d becomes -1, 0, 0 and the end point 9,
  // 1.6, 0; a hero facing 0 then moves it to 9, 1.6, 1. A start exactly on the aim leaves d at
  // zero instead of dividing by zero.
  RwV3d d{start.x - aim.x, start.y - aim.y, start.z - aim.z};
  const f32 len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  if (len > 0.0f) d = {d.x / len, d.y / len, d.z / len};
  RwV3d to{aim.x + d.x, aim.y + d.y, aim.z + d.z};
  switch (hero->dir & 3) {
    case 0: to.z += 1.0f; break;
    case 1: to.x += 1.0f; break;
    case 2: to.z -= 1.0f; break;
    default: to.x -= 1.0f; break;
  }
  const f32 gravity = line->value[0];
  // Entry 0 of the line is its gravity and the speed index is capped at 7, so a prjSpeed of 9
  // reads value[7].
  const f32 speed = line->value[std::min<u32>(w->prjSpeed, 7)];
  // The speed solver gives the flatter and the steeper course: the shot takes the flatter.
  RwV3d course[2]{};
  s32 counts[2]{};
  if (line->solver == 1) D_ARMCTL_GetVVAFFEA(course, counts, &start, &to, speed, gravity);
  else D_ARMCTL_GetVVAFFAV(course, counts, &start, &to, speed, gravity);
  const RwV3d v = course[0];
  const s32 frames = counts[0];
  if (frames <= 0) return false;
  std::printf("{ %f, %f, %f },\n", start.x, start.y, start.z);
  // The count is kept in 16 bits, so a longer flight is capped at 65535 frames instead of wrapping
  // to a short one.
  w->atkCountdown = u16(std::min(frames, 0xFFFF));
  w->prjFlying = 1;
  w->prjPos[0] = start.x, w->prjPos[1] = start.y, w->prjPos[2] = start.z;
  // The solver's velocity is per second and is stored per frame at 60 frames a second: 30 becomes
  // 0.5. FlyShot divides gravity by 3600, which is 60 squared, for the same reason.
  w->prjVel[0] = v.x / 60.0f, w->prjVel[1] = v.y / 60.0f, w->prjVel[2] = v.z / 60.0f;
  const EffStkHandle* h = w->prjEffect[slot];
  w->prjPlaying = h && D_EFFSTK_ReadyInstance(h) ? D_EFFSTK_GetInstance(h) : nullptr;
  if (w->prjPlaying) {
    RwMatrix m;
    RwMatrixSetIdentity(&m);
    m.pos = start;
    D_EFFCTL_Request(w->prjPlaying, 0, nullptr, &m);
  }
  return true;
}

// Moves the shot by one frame per call. Arrival is decided by atkCountdown alone, which is not
// lowered here, and never by comparing positions.
void D_BTLTRG_FlyShot(BtlTarget* t) {
  BtlEnemyWork* w = enemy_work(t);
  if (!w || !w->prjFlying) return;
  const EnemyAtkTblRow* a = attack_row(w, w->chosenAtk);
  const ShotEfcRow* row = shot_row(a);
  const ShotLineRow* line = shot_line(row);
  if (line) {
    w->prjVel[1] += -line->value[0] / 3600.0f;
    for (s32 i = 0; i < 3; ++i) w->prjPos[i] += w->prjVel[i];
  }
  if (w->prjPlaying) {
    if (RpClump* clump = D_EFFCTL_GetClump(w->prjPlaying, 0)) {
      const RwV3d p{w->prjPos[0], w->prjPos[1], w->prjPos[2]};
      // With dirMode 0 the height part of the direction is dropped, so the model stays level while
      // its position still follows the arc. If nothing is left of the direction, the frame is not
      // touched in this call.
      RwV3d dir{w->prjVel[0], row && row->dirMode == 0 ? 0.0f : w->prjVel[1], w->prjVel[2]};
      const f32 len = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
      if (len > 0.0f) {
        dir = {dir.x / len, dir.y / len, dir.z / len};
        D_ARMCTL_SetFrame(RpClumpGetFrame(clump), &p, &dir);
      }
    }
  }
  if (w->atkCountdown > 0) return;
  // Arrived: the shot strikes the attack's target and its effect is told to end.
  w->prjFlying = 0;
  // Sound and effect are set only where the attack row names them; otherwise the values from
  // D_BTLTRG_InitDamage stand. prjFlying is already cleared, so one shot strikes once.
  if (a) {
    BtlDamageReq r;
    D_BTLTRG_InitDamage(&r);
    r.kind = 1;
    r.flags = BTLDMG_PROJECTILE;
    r.dir = t->dir & 3;
    r.attacker = t->id;
    r.knockBack = a->knockBack;
    if (a->hitSound >= 0) r.sound = a->hitSound;
    if (a->atkEffect >= 0) r.effect = D_BTLTRG_AttackEffect(t);
    if (BtlTarget* target = D_BTLCTL_SearchTarget(w->atkTarget)) D_BTLTRG_Damage(target, &r);
  }
  if (w->prjPlaying) D_EFFCTL_Command(w->prjPlaying, 0, 0);
  w->prjPlaying = nullptr;
}

// Leaves dying null when the wanted instance is absent or not ready. Nothing is played then, and
// D_BTLTRG_SyncDeathEffect reports at once that there is nothing to wait for.
void D_BTLTRG_StartDeathEffect(BtlTarget* t) {
  BtlEnemyWork* w = enemy_work(t);
  if (!w) return;
  EffStkHandle* h = (t->flags & BTLTRG_QUEST_KILL) ? w->questEffect : w->deathEffect;
  w->dying = h && D_EFFSTK_ReadyInstance(h) ? D_EFFSTK_GetInstance(h) : nullptr;
  D_BTLTRG_PlayEnemyEffect(t, w->dying);
}

s32 D_BTLTRG_SyncDeathEffect(const BtlTarget* t) {
  const BtlEnemyWork* w = enemy_work(t);
  return w && w->dying && D_EFFCTL_Sync(w->dying, 0) ? 1 : 0;
}

void D_BTLTRG_TrapExecute(BtlTarget* t) {
  BtlTrapWork* w = trap_work(t);
  if (!w) {
    VOST_ASSERT_FAIL();
    return;
  }
  static s32 (*const fire[4])(ProcessRecord*) = {k_trapEffect01, k_trapEffect02, k_trapEffect05, k_trapEffect11};
  // The trap's class picks the function, and SyncTrapExecute uses the same order for the matching
  // tests. A class of 4 or more, or a trap without an effect process, gives the result 0.
  const u16 cls = TrapTbl[w->kind].trapClass;
  w->result = cls < 4 && w->effect ? fire[cls](w->effect) : 0;
}

s32 D_BTLTRG_SyncTrapExecute(BtlTarget* t) {
  BtlTrapWork* w = trap_work(t);
  // A trap whose process has gone is never waited for.
  if (!w || !k_trapEffectGetCtl(w->effect)) return 0;
  static s32 (*const ready[4])(ProcessRecord*) = {k_trapEffect01_sync, k_trapEffect02_sync, k_trapEffect05_sync,
                                                  k_trapEffect11_sync};
  const u16 cls = TrapTbl[w->kind].trapClass;
  return cls < 4 && !ready[cls](w->effect) ? 1 : 0;
}
