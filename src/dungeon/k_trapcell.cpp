// The cell traps of an ordinary battle: 01 shoots a model along a row, 02 strikes its own cell, 05
// shoots along a row and bursts, 11 bursts around its cell. The phase word is the armed flag.
#include <cstdlib>

#include "battle/pending.h"
#include "dungeon/k_dffctl.h"
#include "dungeon/k_trap.h"
#include "dungeon/k_trapfx.h"
#include "particles/t_particle.h"
#include "state/vost_dat.h"
#include "ui2d/h_blbrd.h"

using namespace trapfx;

namespace {

// Fires four kinds of trap from a fixed cell and arms each again afterwards. createCell stores the
// cell, and once loading is done the loaded hooks put the model in its home or save the particle's
// colour. A firing function settles at once whether the player is hit, stores that in the record
// and disarms the trap; the run hook then plays the effect and applies the damage from the stored
// result. A run ends by setting phase 1 and state 2 together, which the next firing needs.
constexpr s32 kBurstGroup = 36;
// A walk gives up after this many cells: a row that no wall closes ends as a miss.
constexpr s32 kWalkLimit = 256;

// The home of the model: the cell's world position 3.0 back against the travel direction, raised by
// 1.7 for the shooting kinds.
RwV3d homeOf(const TrapEffectCtl* t, bool raise) {
  RwV3d p{};
  cellPos(&p, t->lmap, t->x, t->y);
  // Direction 3 travels toward +x, so its home lies 3.0 lower in x. Map y runs along world z, so
  // directions 0 and 2 shift z.
  switch (t->dir & 3) {
    case 0: p.z += 3.0f; break;
    case 1: p.x += 3.0f; break;
    case 2: p.z -= 3.0f; break;
    default: p.x -= 3.0f; break;
  }
  if (raise) p.y += 1.7f;
  return p;
}

void modelLoaded(ProcessRecord*, TrapEffectCtl* t) {
  // Kind 02 keeps the cell's own height. The firing functions copy pos.y into the target, so the
  // height set here holds for the whole move.
  t->home = homeOf(t, t->kind != 2);
  t->pos = t->home;
  place(t->model[0], t->pos);
  if (t->model[0]) k_dffSetRotate2(t->model[0], t->dir);
  show(t->model[0], true);
}

bool playerOn(const Player& pl, u16 lmap, s32 x, s32 y) { return pl.lmap == lmap && pl.x == x && pl.y == y; }
bool playerAround(const Player& pl, u16 lmap, s32 x, s32 y) {
  // Diagonal neighbours count, the centre does not: around (4, 4), a player at (5, 3) is in and
  // one at (6, 4) is out.
  return pl.lmap == lmap && std::abs(s32(pl.x) - x) <= 1 && std::abs(s32(pl.y) - y) <= 1 && !playerOn(pl, lmap, x, y);
}

// The walk of the shooting kinds from the trap's cell in its direction. The stop cell, the steps and
// whether the player was met; a wall or a cell off the map ends it as a miss (kind 05: the player may
// still stand next to where it stopped).
struct Walk {
  s32 x, y, steps;
  bool hit;
};
// On each cell the player is tested before the wall. With the trap at x 2, direction 3, and the
// player at x 6 facing 3, four steps reach him and the stop cell goes back to 5, while steps stays
// 4. If he faces 1, toward the trap, the stop cell stays 6.
Walk walk(const TrapEffectCtl* t, bool burst) {
  const Player pl = player();
  Walk w{t->x, t->y, 0, false};
  for (; w.steps < kWalkLimit; ++w.steps) {
    if (playerOn(pl, t->lmap, w.x, w.y)) {
      w.hit = true;
      // Unless he faces the trap it stops a cell short of him.
      if (pl.dir != ((t->dir + 2) & 3)) step((t->dir + 2) & 3, &w.x, &w.y);
      return w;
    }
    bool missing = false;
    // A wall stops kind 01 in the wall's own cell, which still has a world position. A cell off
    // the map has none, so there the stop cell must go back by one.
    if (!open(t->lmap, w.x, w.y, &missing)) {
      if (burst || missing) {
        // The last free cell before the wall (or the edge).
        step((t->dir + 2) & 3, &w.x, &w.y);
        if (burst) w.hit = playerAround(pl, t->lmap, w.x, w.y);
      }
      return w;
    }
    step(t->dir, &w.x, &w.y);
  }
  return w;
}

// ---- kinds 01 and 05 ----

void shooterRun(ProcessRecord* self, TrapEffectCtl* t) {
  switch (t->state) {
    case 3:
      if (!moveStep(&t->pos, t->target, &t->frames)) {
        place(t->model[0], t->pos);
        return;
      }
      place(t->model[0], t->pos);
      if (t->kind == 5) {
        shake(self, 30, 60, true);
        const RwV3d at = t->target;
        t->stopBurst = H_CreateBlbrd3D(kBurstGroup, 0, &at, 2, 70.0f);
        if (t->hit) {
          f32 p[3];
          St_GetPos(0, p);
          // The second burst stands 0.9 above the player's position and 2.0 in front of him:
          // step() from (0, 0) turns his facing into an offset of one, whose y goes to world z.
          RwV3d b{p[0], p[1] + 0.9f, p[2]};
          const Player pl = player();
          s32 dx = 0, dy = 0;
          step(pl.dir, &dx, &dy);
          b.x += 2.0f * f32(dx);
          b.z += 2.0f * f32(dy);
          t->playerBurst = H_CreateBlbrd3D(kBurstGroup, 0, &b, 2, 70.0f);
        }
        se(153);
      }
      // A hit hides the model and waits in state 4 on D_EFFHERO_Sync; a miss fades it over 30
      // frames and waits for that in state 5.
      if (t->hit) {
        if (t->kind == 1) se(366);
        show(t->model[0], false);
        D_BTLTRG_TrapDamage();
        t->state = 4;
      } else {
        k_dffFadeMaterialAlpha(t->model[0], 30, 0.0f);
        t->state = 5;
      }
      return;
    case 4:
      if (D_EFFHERO_Sync()) return;
      t->pos = t->home;
      place(t->model[0], t->pos);
      show(t->model[0], true);
      t->phase = 1;
      t->state = 2;
      return;
    case 5:
      if (k_dffCheckFadeMaterialAlpha(t->model[0])) return;
      t->pos = t->home;
      place(t->model[0], t->pos);
      show(t->model[0], true);
      // The miss left the material at alpha 0; without this the next shot would fly unseen.
      k_dffFadeMaterialAlpha(t->model[0], 1, 1.0f);
      t->phase = 1;
      t->state = 2;
      return;
    default:
      return;
  }
}

void shooterDell(TrapEffectCtl* t) {
  if (t->kind != 5) return;
  if (t->stopBurst) H_DestroyBlbrd(t->stopBurst);
  if (t->playerBurst) H_DestroyBlbrd(t->playerBurst);
  t->stopBurst = t->playerBurst = nullptr;
  _H_ReleaseBlbrdFile(kBurstGroup, "k_trapcell.cpp", __LINE__);
}

const KindOps kShooter01{nullptr, modelLoaded, shooterRun, nullptr, 0};
// Kind 05 makes its sprites from group 36 on impact, so its loading waits for that group and
// shooterDell releases it.
const KindOps kShooter05{nullptr, modelLoaded, shooterRun, shooterDell, kBurstGroup};

// The result is returned before the model has moved; shooterRun applies the damage when the move
// ends. A refused call clears hit and returns 0.
s32 fireShooter(ProcessRecord* p, s32 kind) {
  TrapEffectCtl* t = fireable(p, kind);
  if (!t || t->phase != 1) {
    if (TrapEffectCtl* c = k_trapEffectGetCtl(p)) c->hit = 0;
    return 0;
  }
  const Walk w = walk(t, kind == 5);
  RwV3d target{};
  cellPos(&target, t->lmap, w.x, w.y);
  target.y = t->pos.y;
  t->target = target;
  // Four frames per step walked: 4 steps give a 16-frame move, even when the stop cell is one
  // short of the player.
  t->frames = w.steps * 4;
  if (kind == 1) shake(p, 2, 30, true);
  se(kind == 1 ? 436 : 127);
  t->state = 3;
  t->phase = 0;
  t->hit = w.hit ? 1 : 0;
  return t->hit;
}

// ---- kind 02 ----

void strikerRun(ProcessRecord*, TrapEffectCtl* t) {
  // Strikes over 5 frames and withdraws over 20. Home is 3.0 from the cell, so that is 0.6 a frame
  // out and 0.15 back.
  if (t->state == 3) {
    const bool done = moveStep(&t->pos, t->target, &t->frames);
    place(t->model[0], t->pos);
    if (!done) return;
    if (t->hit) {
      se(366);
      D_BTLTRG_TrapDamage();
    }
    t->frames = 20;
    t->state = 4;
    return;
  }
  if (t->state == 4) {
    const bool done = moveStep(&t->pos, t->home, &t->frames);
    place(t->model[0], t->pos);
    if (!done) return;
    t->phase = 1;
    t->state = 2;
  }
}
const KindOps kStriker{nullptr, modelLoaded, strikerRun, nullptr, 0};

s32 fireStriker(ProcessRecord* p) {
  TrapEffectCtl* t = fireable(p, 2);
  if (!t || t->phase != 1) {
    if (TrapEffectCtl* c = k_trapEffectGetCtl(p)) c->hit = 0;
    return 0;
  }
  t->hit = playerOn(player(), t->lmap, t->x, t->y) ? 1 : 0;
  cellPos(&t->target, t->lmap, t->x, t->y);
  t->target.y = t->pos.y;
  t->frames = 5;
  shake(p, 2, 30, true);
  se(125);
  t->state = 3;
  t->phase = 0;
  return t->hit;
}

// ---- kind 11 ----

void burstLoaded(ProcessRecord*, TrapEffectCtl* t) {
  if (t->particle) t->colour = t->savedColour = T_tsk_GetParticleColor(t->particle);
}

void burstRun(ProcessRecord*, TrapEffectCtl* t) {
  switch (t->state) {
    case 3:
      if (t->hit) D_BTLTRG_TrapDamage();
      t->state = 4;
      return;
    case 4: {
      // The high byte is alpha and falls by 2 a frame. From 128 it goes 126, 124 and so on to 2
      // over 63 frames; the next step gives 0, which is below 1, and the particle is stopped.
      const s32 alpha = s32(t->colour >> 24) - 2;
      if (alpha >= 1) {
        t->colour = (t->colour & 0x00FFFFFFu) | u32(alpha) << 24;
        T_tsk_SetParticleColor(t->particle, t->colour);
        return;
      }
      t->colour &= 0x00FFFFFFu;
      T_tsk_StopParticle(t->particle);
      t->state = 5;
      return;
    }
    case 5:
      T_tsk_SetVisibleParticle(t->particle, 0);
      // The saved colour goes back while the particle is hidden, so the next burst starts with the
      // alpha it had when loaded.
      T_tsk_SetParticleColor(t->particle, t->savedColour);
      T_tsk_ClearParticle(t->particle);
      t->colour = t->savedColour;
      t->phase = 1;
      t->state = 2;
      return;
    default:
      return;
  }
}
const KindOps kBurst{nullptr, burstLoaded, burstRun, nullptr, 0};

s32 fireBurst(ProcessRecord* p) {
  TrapEffectCtl* t = fireable(p, 11);
  if (!t || t->phase != 1) {
    if (TrapEffectCtl* c = k_trapEffectGetCtl(p)) c->hit = 0;
    return 0;
  }
  const Player pl = player();
  t->hit = playerOn(pl, t->lmap, t->x, t->y) || playerAround(pl, t->lmap, t->x, t->y) ? 1 : 0;
  RwV3d at{};
  cellPos(&at, t->lmap, t->x, t->y);
  T_tsk_SetParticlePXYZ(t->particle, at.x, at.y, at.z);
  T_tsk_SetVisibleParticle(t->particle, 1);
  T_tsk_StartParticle(t->particle);
  shake(p, 2, 30, true);
  se(523);
  t->state = 3;
  t->phase = 0;
  return t->hit;
}

ProcessRecord* createCell(ProcessRecord* parent, s32 kind, const KindOps* ops, s32 lmap, s32 x, s32 y, s32 dir) {
  ProcessRecord* p = create(parent, kind, ops);
  if (TrapEffectCtl* t = k_trapEffectGetCtl(p)) {
    t->lmap = u16(lmap);
    t->x = u16(x);
    t->y = u16(y);
    // Just the low two bits are kept, so 7 and -1 are both stored as 3, and walk can compare dir
    // directly with the player's facing.
    t->dir = u16(dir & 3);
  }
  return p;
}

}  // namespace

ProcessRecord* k_createTrapEffect01(ProcessRecord* parent, s32 lmap, s32 x, s32 y, s32 dir) {
  return createCell(parent, 1, &kShooter01, lmap, x, y, dir);
}
ProcessRecord* k_createTrapEffect02(ProcessRecord* parent, s32 lmap, s32 x, s32 y, s32 dir) {
  return createCell(parent, 2, &kStriker, lmap, x, y, dir);
}
ProcessRecord* k_createTrapEffect05(ProcessRecord* parent, s32 lmap, s32 x, s32 y, s32 dir) {
  return createCell(parent, 5, &kShooter05, lmap, x, y, dir);
}
ProcessRecord* k_createTrapEffect11(ProcessRecord* parent, s32 lmap, s32 x, s32 y, s32 dir) {
  return createCell(parent, 11, &kBurst, lmap, x, y, dir);
}
s32 k_trapEffect01_sync(ProcessRecord* p) { return sync(p); }
s32 k_trapEffect02_sync(ProcessRecord* p) { return sync(p); }
s32 k_trapEffect05_sync(ProcessRecord* p) { return sync(p); }
s32 k_trapEffect11_sync(ProcessRecord* p) { return sync(p); }
s32 k_trapEffect01(ProcessRecord* p) { return fireShooter(p, 1); }
s32 k_trapEffect02(ProcessRecord* p) { return fireStriker(p); }
s32 k_trapEffect05(ProcessRecord* p) { return fireShooter(p, 5); }
s32 k_trapEffect11(ProcessRecord* p) { return fireBurst(p); }
