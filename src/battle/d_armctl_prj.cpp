// The arms' projectiles: their parameters, the launch velocity that reaches the aim point, the
// frame-by-frame flight under gravity, and what a sweep that meets something does (a direct hit, a
// burst over the enemies in reach, the impact effect, the breakable wall).
#include <cmath>

#include "battle/d_armctl.h"
#include "battle/d_armctl_int.h"
#include "battle/pending.h"
#include "core/h_snd.h"
#include "core/hh_pad.h"
#include "core/vost.h"
#include "core/vost_assert.h"
#include "dungeon/k_brkwall.h"
#include "engine/core/rpclump.h"
#include "engine/core/rwcamera.h"
#include "engine/core/rwframe.h"
#include "engine/plugins/rpcollis.h"
#include "engine/plugins/rprandom.h"
#include "state/vost_dat.h"

using namespace armctl;

namespace {

// RwFrameRotate and RwMatrixRotate take degrees, while std::acos gives radians.
constexpr f32 kDegPerRad = 57.29578f;

RwV3d sub(const RwV3d& a, const RwV3d& b) { return RwV3d{a.x - b.x, a.y - b.y, a.z - b.z}; }
f32 dot(const RwV3d& a, const RwV3d& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
RwV3d cross(const RwV3d& a, const RwV3d& b) {
  return RwV3d{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
f32 length(const RwV3d& v) { return std::sqrt(dot(v, v)); }
RwV3d unit(const RwV3d& v) {
  const f32 l = length(v);
  // A zero vector comes back unchanged, which avoids a division by zero; callers can therefore
  // receive a result whose length is 0.
  return l > 0.0f ? RwV3d{v.x / l, v.y / l, v.z / l} : v;
}
// Rounding can push the dot product of two unit vectors slightly past 1, where std::acos would
// return NaN.
f32 clamp1(f32 v) { return v < -1.0f ? -1.0f : v > 1.0f ? 1.0f : v; }

const RwMatrix* camera_matrix() {
  RwCamera* cam = getVostCameraA();
  RwFrame* f = cam ? RwCameraGetFrame(cam) : nullptr;
  return f ? RwFrameGetLTM(f) : nullptr;
}

// The index is checked on each lookup, so a record with a slot outside 0-2 gives null instead of a
// pointer past the array.
ArmSlot* slot_of(ArmCtlWork* w, const ArmProjectile* p) { return p->slot < ARM_SLOTS ? &w->slots[p->slot] : nullptr; }

// The frame of a projectile effect's model, or 0.
RwFrame* effect_frame(void* instance) {
  RpClump* c = instance ? D_EFFCTL_GetClump(instance, 0) : nullptr;
  return c ? RpClumpGetFrame(c) : nullptr;
}

RwV3d flight_direction(const ArmSlot* s, RwV3d v) {
  // Frame type 1 keeps the model level: the climb or fall of the flight is left out of its
  // heading. Guns report type 0 and follow the full velocity.
  if (D_ARMCTL_GetPrjFrameType(s) == 1) v.y = 0.0f;
  return unit(v);
}

// A projectile comes down: its effect is told to end and its record is free again.
void end_projectile(ArmCtlWork* w, ArmProjectile* p) {
  ArmSlot* s = slot_of(w, p);
  if (s && D_ARMCTL_GetPrjEffID(s) != -1)
    if (void* inst = D_ARMCTL_GetPrjEffIns(s)) D_EFFCTL_Command(inst, 0, 0);
  // Clearing all flags removes ARMPRJ_GUN along with ARMPRJ_FLYING and makes the record available
  // to the next D_ARMCTL_RegistProjectile.
  p->flags = 0;
  if (s && s->kind == ARM_KIND_BOMB) s->flags &= ~ARM_BOMB_FLYING;
}

// Rotates a frame's at-vector onto dir, about at x dir.
void turn_at_to(RwFrame* frame, const RwV3d& dir) {
  // The frame has to stand at the origin here, because a post-concatenated rotation would swing
  // its position around as well. With at (0,0,1) and dir (1,0,0) the cosine is 0 and the axis
  // (0,1,0), which gives a turn of 90 degrees about y.
  const RwV3d at = unit(RwFrameGetMatrix(frame)->at);
  const f32 c = clamp1(dot(at, dir));
  RwV3d axis = cross(at, dir);
  // The cross product vanishes for parallel or opposed vectors and leaves no axis to normalise, so
  // the y axis stands in. For parallel vectors the angle is 0 and the choice does not matter.
  if (length(axis) == 0.0f || c == -1.0f) axis = RwV3d{0.0f, 1.0f, 0.0f};
  axis = unit(axis);
  RwFrameRotate(frame, &axis, std::acos(c) * kDegPerRad, rwCOMBINEPOSTCONCAT);
}

}  // namespace

// ---- parameters ----

f32 D_ARMCTL_GetGravity(const ArmSlot* s) {
  // In units per second squared; D_ARMCTL_UpdateTransProjectile converts it to frames. A sword, an
  // empty slot or a missing table row ends in the assert.
  if (const gun_data_fmt* g = gun(s)) return g->gravity;
  if (const bomb_data_fmt* b = bomb(s)) return b->gravity;
  VOST_ASSERT_FAIL();
  return 0.0f;
}

f32 D_ARMCTL_GetPrjRadius(const ArmSlot* s) {
  if (const gun_data_fmt* g = gun(s)) {
    const tama_data_fmt* t = ammo(g);
    // The table counts in hundredths, so 25 becomes a radius of 0.25. A gun takes the value from
    // its ammunition row, and without such a row the radius is 0.
    return t ? f32(t->prjRadius) / 100.0f : 0.0f;
  }
  if (const bomb_data_fmt* b = bomb(s)) return f32(b->prjRadius) / 100.0f;
  VOST_ASSERT_FAIL();
  return 0.0f;
}

s32 D_ARMCTL_GetPrjTypeDirect(const ArmSlot* s) {
  // Attack type 2, the beam, is folded into 0 here. D_ARMCTL_UpdateTrans therefore reads
  // attackType itself before it relies on this result.
  if (const gun_data_fmt* g = gun(s)) return g->attackType == 2 ? 0 : g->attackType;
  if (const bomb_data_fmt* b = bomb(s)) return b->burstKind;
  VOST_ASSERT_FAIL();
  return 0;
}

f32 D_ARMCTL_GetPrjBurstArea(const ArmSlot* s) {
  if (const gun_data_fmt* g = gun(s)) return g->burstRadius;
  // A bomb with a burst radius of 3 reaches 4 while D_BDYCTL_IsExist(6) holds; a gun's burst is
  // not widened.
  if (const bomb_data_fmt* b = bomb(s)) return b->burstRadius + (D_BDYCTL_IsExist(6) ? 1.0f : 0.0f);
  VOST_ASSERT_FAIL();
  return 0.0f;
}

s32 D_ARMCTL_GetPrjLife(const ArmSlot* s) {
  // This is the raw table value. At launch flight_frames cuts it to its low byte, so a life of 300
  // flies for 44 frames.
  if (const gun_data_fmt* g = gun(s)) return g->life;
  if (const bomb_data_fmt* b = bomb(s)) return b->life;
  VOST_ASSERT_FAIL();
  return 0;
}

s32 D_ARMCTL_GetPrjFrameType(const ArmSlot* s) {
  if (gun(s)) return 0;
  if (const bomb_data_fmt* b = bomb(s)) return b->frameType;
  VOST_ASSERT_FAIL();
  return 0;
}

s32 D_ARMCTL_GetPrjEffID(const ArmSlot* s) {
  if (const gun_data_fmt* g = gun(s)) {
    const tama_data_fmt* t = ammo(g);
    // -1 stands for no projectile effect, and the callers here test for it before they ask for the
    // instance.
    return t ? t->prjEffect : -1;
  }
  if (const bomb_data_fmt* b = bomb(s)) return b->prjEffect;
  VOST_ASSERT_FAIL();
  return -1;
}

void* D_ARMCTL_GetPrjEffIns(const ArmSlot* s) {
  // Stock numbers differ by kind, so they are kept behind these getters. Other kinds and a null
  // slot give null without an assert, which lets callers test the instance alone.
  if (s && s->kind == ARM_KIND_GUN) return stock_instance(s, 3);
  if (s && s->kind == ARM_KIND_BOMB) return stock_instance(s, 0);
  return nullptr;
}

void* D_ARMCTL_GetPrjCliEffIns(const ArmSlot* s) {
  if (s && s->kind == ARM_KIND_GUN) return stock_instance(s, 2);
  if (s && s->kind == ARM_KIND_BOMB) return stock_instance(s, 1);
  return nullptr;
}

void* D_ARMCTL_GetMazEffIns(const ArmSlot* s) { return s && s->kind == ARM_KIND_GUN ? stock_instance(s, 0) : nullptr; }
void* D_ARMCTL_GetMaz2EffIns(const ArmSlot* s) { return s && s->kind == ARM_KIND_GUN ? stock_instance(s, 1) : nullptr; }

s32 D_ARMCTL_GetKnockBack(const ArmSlot* s) {
  // Swords are accepted here, unlike in the projectile getters above, and a slot without a weapon
  // row gives 0 without an assert.
  if (const gun_data_fmt* g = gun(s)) return g->knockBack;
  if (const bomb_data_fmt* b = bomb(s)) return b->knockBack;
  if (const sword_data_fmt* w = sword(s)) return w->knockBack;
  return 0;
}

// ---- launch ----

void D_ARMCTL_GetEmitPosition(RwV3d* out, ProcessRecord* p, const ArmSlot* s) {
  const ArmCtlWork* w = work(p);
  s32 row = 0;
  if (const gun_data_fmt* g = gun(s)) row = g->emitPoint;
  else if (const bomb_data_fmt* b = bomb(s)) row = b->emitPoint;
  // An emit row outside the five entries falls back to the last one, so a bad table value cannot
  // read past d_emit_position.
  if (row < 0 || row > 4) row = 4;
  // Worked on as a copy because the table is const and x may change sign: in a double-gun state,
  // the slot marked ARM_DOUBLE fires from -0.3 where the row says 0.3.
  RwV3d e = d_emit_position[row];
  if (w && (w->flags & ARMCTL_DOUBLE) && (s->flags & ARM_DOUBLE)) e.x = -e.x;
  // The offset is in camera space and goes through the camera's world matrix. Without a camera it
  // is returned untransformed.
  if (const RwMatrix* m = camera_matrix()) RwV3dTransformPoint(out, &e, m);
  else *out = e;
}

void D_ARMCTL_GetEmitDirection(RwV3d* out, ProcessRecord* p, const ArmSlot* s, s32 site) {
  const ArmCtlWork* w = work(p);
  RwV3d from;
  D_ARMCTL_GetEmitPosition(&from, p, s);
  // A site index out of range aims at the emit point itself. The solver then sees no distance at
  // all and returns a launch straight up at full speed.
  const RwV3d to = w && site >= 0 && site < ARM_SITES ? w->siteAim[site].aim : from;
  f32 v = 0.0f, g = 0.0f;
  if (const gun_data_fmt* gd = gun(s)) v = gd->muzzleSpeed, g = gd->gravity;
  else if (const bomb_data_fmt* b = bomb(s)) v = b->throwSpeed, g = b->gravity;
  RwV3d two[2];
  // Solves for both paths, of which the flatter one, solution 0, is used.
  D_ARMCTL_GetVVAFFAV(two, nullptr, &from, &to, v, g);
  *out = two[0];
}

void D_ARMCTL_GetVVAFFAV(RwV3d* out, s32* frames, const RwV3d* from, const RwV3d* to, f32 v, f32 g) {
  const f32 dx = to->x - from->x, dz = to->z - from->z, h = to->y - from->y;
  const f32 d = std::sqrt(dx * dx + dz * dz);
  if (d == 0.0f) {
    // Straight up or down (or no distance at all): there is no horizontal course to solve for.
    for (s32 i = 0; i < 2; ++i) {
      // Both solutions are the same here and the frame count leaves gravity out: a target 6 below
      // at speed 12 gives 30 frames.
      out[i] = RwV3d{0.0f, h < 0.0f ? -v : v, 0.0f};
      if (frames) frames[i] = v > 0.0f ? s32(60.0f * std::fabs(h) / v) : 0;
    }
    return;
  }
  const f32 A = d * d + h * h;
  const f32 B = h * g * d * d + 2.0f * v * v * h * h + d * d * v * v;
  const f32 K = g * g * d * d * d * d / 4.0f + h * h * v * v * v * v + v * v * h * g * d * d;
  const f32 D = B * B - 4.0f * A * K;
  for (s32 i = 0; i < 2; ++i) {
    // D drops below zero when the speed cannot reach the target. The absolute value keeps the root
    // from becoming NaN, but the velocity then does not meet the target point.
    const f32 root = std::sqrt(std::fabs(D));
    // These are the roots with their sign reversed, which the absolute value on the next line
    // undoes. Index 0 yields the smaller vertical speed and so the flatter path.
    const f32 s = (i == 0 ? -B + root : -B - root) / (2.0f * A);
    f32 w = std::sqrt(std::fabs(s));
    const f32 u = std::sqrt(std::fabs(v * v - w * w));
    // A speed too small to reach the target leaves no horizontal speed: the shot falls where it is.
    const f32 T = u > 0.0f ? d / u : 0.0f;
    // Squaring lost the sign of w. If the target lies lower than a level shot would have dropped
    // after time T, the shot must start downwards.
    if (h < -g * T * T / 2.0f) w = -w;
    out[i] = RwV3d{u * dx / d, w, u * dz / d};
    // T is in seconds, and the count assumes 60 frames per second, with the fraction cut off.
    if (frames) frames[i] = s32(60.0f * T);
  }
}

void D_ARMCTL_GetVVAFFEA(RwV3d* out, s32* frames, const RwV3d* from, const RwV3d* to, f32 elevation, f32 g) {
  const f32 dx = to->x - from->x, dz = to->z - from->z, h = to->y - from->y;
  const f32 d = std::sqrt(dx * dx + dz * dz);
  // Converts the elevation from degrees to radians before taking the tangent.
  const f32 t = std::tan(elevation * 2.0f * 3.14159265f / 360.0f);
  // Twice the height by which the line of elevation passes over the target, that is, the drop
  // gravity has to supply. It is 0 when the target lies exactly on that line, and the division
  // below would fail.
  const f32 den = 2.0f * (t * d - h);
  if (d == 0.0f || t == 0.0f || den == 0.0f) {
    // No course at this elevation reaches the target.
    *out = RwV3d{0.0f, 0.0f, 0.0f};
    if (frames) *frames = 0;
    return;
  }
  // At 45 degrees with d 10, h 0 and g 10, t is 1 and den is 20, so w and u are both 7.07 and the
  // flight takes 84 frames.
  const f32 w = std::sqrt(std::fabs(g * t * t * d * d / den));
  const f32 u = w / t;
  *out = RwV3d{u * dx / d, w, u * dz / d};
  if (frames) *frames = u != 0.0f ? s32(60.0f * d / u) : 0;
}

// ---- frames of the projectile models ----

void D_ARMCTL_SetFrame(RwFrame* frame, const RwV3d* p, const RwV3d* dir) {
  if (!frame) return;
  RwFrameSetIdentity(frame);
  const RwV3d yaxis{0.0f, 1.0f, 0.0f};
  // The arc cosine loses the side of x, so this turn is only a first approximation that turn_at_to
  // corrects. For dir (-1,0,0) it turns at to +x, and the second turn of 180 degrees brings it to
  // -x.
  RwFrameRotate(frame, &yaxis, std::acos(clamp1(dir->z)) * kDegPerRad, rwCOMBINEPOSTCONCAT);
  turn_at_to(frame, unit(*dir));
  // The translation comes last so that the rotations act about the model's own origin.
  RwFrameTranslate(frame, p, rwCOMBINEPOSTCONCAT);
}

void D_ARMCTL_UpdateFrame(RwFrame* frame, const RwV3d* p, const RwV3d* dir) {
  if (!frame) return;
  // The position is copied before the frame is moved. Taking the model back to the origin first
  // makes it turn in place; otherwise the rotation would carry it around the world origin.
  const RwV3d q = RwFrameGetMatrix(frame)->pos;
  const RwV3d back{-q.x, -q.y, -q.z};
  RwFrameTranslate(frame, &back, rwCOMBINEPOSTCONCAT);
  // Turns on from the present orientation instead of starting from identity, so the model keeps
  // the roll it has built up during the flight.
  turn_at_to(frame, unit(*dir));
  RwFrameTranslate(frame, p, rwCOMBINEPOSTCONCAT);
}

// ---- flight ----

void D_ARMCTL_InitProjectile(ArmProjectile* p) { p->flags = 0; }

// Frees every record by its flags alone. Running effects and the slots' ARM_BOMB_FLYING bits stay
// as they are, in contrast to end_projectile.
void D_ARMCTL_InitializeProjectile(ProcessRecord* process) {
  if (ArmCtlWork* w = work(process))
    for (ArmProjectile& p : w->projectiles) D_ARMCTL_InitProjectile(&p);
}

void D_ARMCTL_RegistProjectile(ProcessRecord* process, s32 queryKind, s32 slot, const RwV3d* start,
                               const RwV3d* velocity) {
  ArmCtlWork* w = work(process);
  if (!w || slot < 0 || slot >= ARM_SLOTS) return;
  ArmProjectile* p = nullptr;
  // The first free record is taken, so the order in the pool says nothing about the age of a shot.
  for (ArmProjectile& r : w->projectiles)
    if (!(r.flags & ARMPRJ_FLYING)) {
      p = &r;
      break;
    }
  if (!p) return;
  ArmSlot* s = &w->slots[slot];
  p->queryKind = u8(queryKind);
  p->slot = u8(slot);
  p->position = *start;
  p->velocity = *velocity;
  // Assigned rather than or-ed, so no bit of the record's earlier use survives; ARMPRJ_GUN is
  // added at the end for guns.
  p->flags = ARMPRJ_FLYING;
  // A projectile keeps the low byte of its table life; a low byte of 0 would otherwise wrap past
  // zero into a flight of over a thousand seconds, with the arms unstable all along.
  p->life = flight_frames(D_ARMCTL_GetPrjLife(s));
  if (D_ARMCTL_GetPrjEffID(s) != -1) {
    if (void* inst = D_ARMCTL_GetPrjEffIns(s)) {
      D_EFFCTL_Request(inst, 0, nullptr, nullptr);
      if (RwFrame* f = effect_frame(inst)) {
        const RwV3d dir = flight_direction(s, *velocity);
        // The effect's frame may still hold the pose of an earlier flight, so it is set up from
        // identity here, and D_ARMCTL_UpdateFrame carries it on from there.
        D_ARMCTL_SetFrame(f, start, &dir);
      }
    }
  }
  if (s->kind == ARM_KIND_BOMB) s->flags |= ARM_BOMB_FLYING;
  else if (s->kind == ARM_KIND_GUN) p->flags |= ARMPRJ_GUN;
}

// Works in two passes: first every flying shot moves and deals its hit, then the survivors age and
// their models follow. A shot that met something in the first pass has its flags cleared and is
// skipped by the second.
void D_ARMCTL_UpdateProjectiles(ProcessRecord* process) {
  ArmCtlWork* w = work(process);
  if (!w) return;
  for (ArmProjectile& p : w->projectiles)
    if (p.flags & ARMPRJ_FLYING) D_ARMCTL_UpdateTransProjectile(process, &p);
  for (ArmProjectile& p : w->projectiles) {
    if (!(p.flags & ARMPRJ_FLYING)) continue;
    p.life = u16(p.life - 1);
    // The countdown follows the move, so a life of 30 gives 30 moves. Running out merely ends the
    // projectile: a bomb that expires in the air does not burst.
    if (p.life == 0) {
      end_projectile(w, &p);
      continue;
    }
    ArmSlot* s = slot_of(w, &p);
    if (s && D_ARMCTL_GetPrjEffID(s) != -1)
      if (RwFrame* f = effect_frame(D_ARMCTL_GetPrjEffIns(s))) {
        const RwV3d dir = flight_direction(s, p.velocity);
        D_ARMCTL_UpdateFrame(f, &p.position, &dir);
      }
  }
}

void D_ARMCTL_UpdateTransProjectile(ProcessRecord* process, ArmProjectile* p) {
  ArmCtlWork* w = work(process);
  ArmSlot* s = w ? slot_of(w, p) : nullptr;
  if (!s) return;
  // Gravity per second squared becomes gravity per frame squared through 60 * 60, so a table value
  // of 36 lowers the speed by 0.01 each frame.
  const f32 g = D_ARMCTL_GetGravity(s) / 3600.0f;
  f32 t = 1.0f;
  // The step already contains this frame's gravity. With a vertical speed of 0.50 and g 0.01 the
  // shot rises 0.49, then the speed drops to 0.49 and the next step rises 0.48.
  const RwV3d end{p->position.x + p->velocity.x * t, p->position.y + p->velocity.y * t - t * t * g,
                  p->position.z + p->velocity.z * t};
  D_ARMCTL_UpdateTrans(process, p, &end, &t);
  // The sweep may have ended the projectile, in which case its record is free and is left alone.
  if (p->flags & ARMPRJ_FLYING) p->velocity.y -= g;
}

// Neither signal number is looked at: while aiming, each call fires a thin ray for the readied
// slot from the camera towards the aim point of site 0.
void D_ARMCTL_GetEffectSignalCB2(u16, u16, void* user) {
  auto* process = static_cast<ProcessRecord*>(user);
  ArmCtlWork* w = work(process);
  if (!w || !(w->flags & ARMCTL_AIMING)) return;
  ArmSlot* s = D_ARMCTL_GetEquipArm(process);
  const RwMatrix* m = camera_matrix();
  if (!s || !m) return;
  const RwV3d dir = unit(sub(w->siteAim[0].aim, m->pos));
  // At 100 units per frame the first sweep already covers an aim point up to 100 units away. The
  // value goes straight to the projectile as a velocity per frame.
  const RwV3d v{100.0f * dir.x, 100.0f * dir.y, 100.0f * dir.z};
  D_ARMCTL_RegistProjectile(process, 0, s->index, &m->pos, &v);
}

// ---- hits ----

void D_ARMCTL_BulletHitWorldCallBack(CollisQuery* q, RpCollisionPrimitive*, RpCollisionHit* tri, f32) {
  RwV3d point;
  D_COLLIS_GetPos(&point, q, tri);
  // For a model the contact comes in the model's own space, so it is brought into world space
  // before its distance to the start of the sweep is measured.
  if (q->atomicMatrix) RwV3dTransformPoint(&point, &point, q->atomicMatrix);
  const f32 dist = length(sub(point, q->start));
  // Stands before the distance test on purpose of the result: a marked part counts as touched even
  // when a nearer contact is already held.
  if (q->flags & 0x10) q->flags |= 0x20;
  // nearest has no meaning until bit 0x01 is set, hence the order of the test. At equal distance
  // the contact found first stays.
  if ((q->flags & 0x01) && !(dist < q->nearest)) return;
  q->flags |= 0x01;
  // Owner and kind are taken from what the caller is testing at that moment, so the caller must
  // set both before each test.
  q->hitOwner = q->owner;
  q->hitKind = q->kind;
  q->hitPoint = point;
  D_COLLIS_GetVec(&q->hitNormal, q, tri);
  if (q->atomicMatrix) {
    const RwMatrix* m = q->atomicMatrix;
    const RwV3d n = q->hitNormal;
    // The normal is a direction, so it goes through the matrix's three axes without the
    // translation.
    q->hitNormal = RwV3d{n.x * m->right.x + n.y * m->up.x + n.z * m->at.x, n.x * m->right.y + n.y * m->up.y + n.z * m->at.y,
                         n.x * m->right.z + n.y * m->up.z + n.z * m->at.z};
  }
  q->nearest = dist;
  // Bit 0x08 is what D_ARMCTL_BreakWallProjection asks for; it is passed on when a contact is
  // accepted while 0x04 is set.
  if (q->flags & 0x04) q->flags |= 0x08;
}

// Tests the enemies in the quarter in front of the hero, then the world, and leaves the nearest
// contact in the query. The process and the last argument are not used.
s32 D_ARMCTL_HitCheck(ProcessRecord*, CollisQuery* q, s32) {
  for_enemies([&](BtlTarget* t) {
    if (!in_front(t)) return;
    q->owner = t;
    q->kind = 1;
    D_BTLTRG_HitCheck(t, q);
  });
  // Cleared so that a contact with the world is not credited to the enemy tested last.
  q->owner = nullptr;
  q->kind = 0;
  D_COLLIS_World(q);
  return (q->flags & 0x01) ? 1 : 0;
}

s32 D_ARMCTL_UpdateTrans(ProcessRecord* process, ArmProjectile* p, const RwV3d* end, f32* t) {
  ArmCtlWork* w = work(process);
  ArmSlot* s = w ? slot_of(w, p) : nullptr;
  if (!s) return 1;
  CollisQuery q{};
  q.type = p->queryKind;
  // A thin ray needs no radius, so the getter is called for the sphere alone.
  if (q.type == 1) q.radius = D_ARMCTL_GetPrjRadius(s);
  q.start = p->position;
  q.end = *end;
  q.callback = D_ARMCTL_BulletHitWorldCallBack;
  q.wall = w->wallClump;
  // The weak-point bit goes with the nearest hit: an enemy that takes the nearest hit while it is
  // tested tells whether its own marked part was touched. (Kept for the last enemy that touched
  // one, a shot through several marked parts lost the bit whenever a farther enemy came later in
  // the list.)
  bool marked = false;
  for_enemies([&](BtlTarget* e) {
    q.owner = e;
    q.kind = 1;
    D_BTLTRG_HitCheck(e, &q);
    if (q.hitOwner == e) marked = (q.flags & 0x20) != 0;
    q.flags &= ~0x20u;
  });
  if (marked) q.flags |= 0x20;
  q.owner = nullptr;
  q.kind = 0;
  // The world is tested in the same query, so a wall nearer than the enemy replaces that hit and
  // resets hitOwner to null. An enemy behind the wall takes no direct hit.
  D_COLLIS_World(&q);
  if (!(q.flags & 0x01)) {
    // The position advances on a clear path only. After a contact it stays at the start of the
    // step, and D_ARMCTL_Burst takes its centre from there.
    p->position = *end;
    *t = 0.0f;
    return 1;
  }
  // Slot 1 starts at 198: a bomb of that slot that meets a wall plays 200 and 202, and one that
  // meets an enemy plays 200 and 201.
  const s32 base = se_base(s);
  const bool on_target = q.hitKind == 1 && q.hitOwner;
  if (const bomb_data_fmt* b = bomb(s)) {
    ReqSe(base + 2);
    if (on_target) {
      if (b->burstKind == 0) D_ARMCTL_HitTarget(process, p, &q);
      ReqSe(base + 3);
    } else {
      ReqSe(base + 4);
    }
    D_ARMCTL_RegistBulletEffect(process, p, &q.hitPoint, &q.hitNormal);
    D_ARMCTL_BreakWallProjection(process, s, &q);
    // A bursting bomb deals its damage here whatever it met, while a direct one, with burstKind 0,
    // needs an enemy as the thing it touched.
    if (b->burstKind != 0) D_ARMCTL_Burst(process, p, &q);
  } else if (const gun_data_fmt* g = gun(s)) {
    RwV3d hp;
    D_ARMCTL_GetHeroPosition(&hp);
    // Range is measured on the floor from the hero, not along the flight. Beyond it the shot still
    // ends below, but without damage, sound or impact effect. Bombs have no such limit.
    if (floor_distance(hp, q.hitPoint) <= D_ARMCTL_GetArmRange(process, s)) {
      const bool beam = g->attackType == 2;
      if (on_target) {
        if (!beam && D_ARMCTL_GetPrjTypeDirect(s) == 0) {
          D_ARMCTL_HitTarget(process, p, &q);
        } else if (beam) {
          const BtlTarget* h = hero();
          BtlDamageReq req;
          D_BTLTRG_InitDamage(&req);
          req.kind = 0;
          req.flags = 0x01;
          req.dir = h ? h->dir : 0;
          req.attacker = h ? h->id : 65535;
          req.knockBack = g->knockBack;
          req.weaponClass = u32(s->kind);
          req.weaponRow = u32(s->record);
          if (void* e = stock_instance(s, 4)) req.effect = e;
          D_BTLTRG_Damage(hit_target(q), &req);
        }
        // Picks one of three sounds, offsets 7 to 9 for an enemy; the other branch uses 4 to 6.
        ReqSe(base + 7 + s32(RpRandom() % 3));
      } else if (!beam) {
        ReqSe(base + 4 + s32(RpRandom() % 3));
      }
      if (!beam) {
        D_ARMCTL_BreakWallProjection(process, s, &q);
        if (D_ARMCTL_GetPrjTypeDirect(s) == 1) {
          D_ARMCTL_RegistBulletEffect(process, p, &q.hitPoint, &q.hitNormal);
          D_ARMCTL_Burst(process, p, &q);
        } else {
          D_ARMCTL_RegistBulletEffect(process, p, &q.hitPoint, &q.hitNormal);
        }
      }
    }
  } else {
    VOST_ASSERT_FAIL();
  }
  // Reached after any contact, even one out of range, so a shot does not fly on through the first
  // thing it meets.
  end_projectile(w, p);
  return 1;
}

void D_ARMCTL_HitTarget(ProcessRecord* process, ArmProjectile* p, CollisQuery* q) {
  ArmCtlWork* w = work(process);
  ArmSlot* s = w ? slot_of(w, p) : nullptr;
  // A contact with the world has no owner, so it deals no damage and asks for no effect here.
  if (!s || !q->hitOwner) return;
  const BtlTarget* h = hero();
  BtlDamageReq req;
  D_BTLTRG_InitDamage(&req);
  req.kind = 0;
  // Bit 0x04 goes with the position filled in below; a burst sets neither. Bit 0x01 reports that a
  // marked part was touched.
  req.flags = 0x04 | ((q->flags & 0x20) ? 0x01u : 0u);
  // The direction is the way the hero faces, whereas a burst works it out for each enemy from
  // where it stands.
  req.dir = h ? h->dir : 0;
  req.attacker = h ? h->id : 65535;
  req.knockBack = D_ARMCTL_GetKnockBack(s);
  req.weaponClass = u32(s->kind);
  req.weaponRow = u32(s->record);
  req.pos[0] = q->hitPoint.x, req.pos[1] = q->hitPoint.y, req.pos[2] = q->hitPoint.z;
  D_BTLTRG_Damage(hit_target(*q), &req);
  D_ARMCTL_RegistBulletEffect(process, p, &q->hitPoint, &q->hitNormal);
}

// Measures from three points along the model's upright axis, at heights 0, 1, 2 for size 1 and 0,
// 2, 4 otherwise. An upright larger enemy at height 0 with the burst 3 above its base has
// distances 3, 1 and 1, so a radius of 1.5 reaches it.
s32 D_ARMCTL_InBurstRange(const BtlTarget* t, const RwV3d* c, s32* dir, f32 radius) {
  if (!t || t->type != BTLTRG_ENEMY) return 0;
  const auto* ew = static_cast<const BtlEnemyWork*>(t->typeWork);
  RwMatrix m;
  D_EMREF_GetModelMatrix(ew ? ew->actor : nullptr, &m);
  const bool small = D_BTLTRG_GetSize(t) == 1;
  const f32 a = small ? 1.0f : 2.0f, b = small ? 2.0f : 4.0f;
  const RwV3d local[3] = {{0.0f, 0.0f, 0.0f}, {0.0f, a, 0.0f}, {0.0f, b, 0.0f}};
  RwV3d pt[3];
  f32 best = 100.0f;
  for (s32 i = 0; i < 3; ++i) {
    RwV3dTransformPoint(&pt[i], &local[i], &m);
    const f32 d = length(sub(pt[i], *c));
    if (d < best) best = d;
  }
  const RwV3d& q = pt[2];
  // The larger floor offset from the centre to the topmost point picks the axis, x on a tie. An
  // offset of x 3 and z -1 gives 3; x -3 gives 1, and a dominant z gives 0 or 2 by its sign.
  if (std::fabs(q.x - c->x) >= std::fabs(q.z - c->z)) *dir = q.x - c->x <= 0.0f ? 1 : 3;
  else *dir = q.z - c->z <= 0.0f ? 0 : 2;
  // The comparison is strict, so an enemy exactly at the radius is not reached.
  return best < radius ? 1 : 0;
}

void D_ARMCTL_Burst(ProcessRecord* process, ArmProjectile* p, CollisQuery* q) {
  ArmCtlWork* w = work(process);
  ArmSlot* s = w ? slot_of(w, p) : nullptr;
  if (!s) return;
  const f32 radius = D_ARMCTL_GetPrjBurstArea(s);
  const BtlTarget* h = hero();
  BtlDamageReq req;
  D_BTLTRG_InitDamage(&req);
  req.kind = 0;
  // The marked-part bit of the contact applies to every enemy in reach, since one request serves
  // them all.
  req.flags = (q->flags & 0x20) ? 0x01u : 0u;
  req.attacker = h ? h->id : 65535;
  req.knockBack = D_ARMCTL_GetKnockBack(s);
  req.weaponClass = u32(s->kind);
  req.weaponRow = u32(s->record);
  // The damage effect sits in a different stock for each kind; without an instance the request
  // keeps the effect D_BTLTRG_InitDamage gave it.
  const s32 damage_stock = s->kind == ARM_KIND_GUN ? 4 : s->kind == ARM_KIND_BOMB ? 2 : 1;
  if (void* e = stock_instance(s, damage_stock)) req.effect = e;
  const RwV3d centre = p->position;
  for_enemies([&](BtlTarget* t) {
    s32 dir = 0;
    if (!D_ARMCTL_InBurstRange(t, &centre, &dir, radius)) return;
    // The only field that changes from one enemy to the next; the rest of the request is shared.
    req.dir = u32(dir);
    D_BTLTRG_Damage(t, &req);
    s->burstCount = (s->burstCount + 1) % 10;
  });
  // Requested once per burst, even when no enemy was in reach.
  h_req_pad_act(10, 150, 10, 0);
}

void D_ARMCTL_RegistBulletEffect(ProcessRecord* process, ArmProjectile* p, const RwV3d* pos, const RwV3d* n) {
  ArmCtlWork* w = work(process);
  ArmSlot* s = w ? slot_of(w, p) : nullptr;
  void* inst = D_ARMCTL_GetPrjCliEffIns(s);
  // Also covers a record without a valid slot, because the getter returns null for a null slot; g
  // and b below rely on this.
  if (!inst) return;
  const bomb_data_fmt* b = bomb(s);
  if (b && b->impactMode == 2) {
    // Impact mode 2 ties the effect to the camera's front frame and ignores the hit point.
    D_EFFCTL_RequestAdapt(inst, D_BTLCTL_CameraFrontFrame(), nullptr);
    return;
  }
  RwV3d d = *n;
  const gun_data_fmt* g = gun(s);
  // These effects face back along the flight instead of standing on the surface they met.
  if ((g && g->tamaType == 11) || (b && b->impactMode == 1)) d = RwV3d{-p->velocity.x, -p->velocity.y, -p->velocity.z};
  d = unit(d);
  RwMatrix m;
  RwMatrixSetIdentity(&m);
  // The effect's own forward axis is z, so a direction of exactly +z needs no rotation. For
  // (1,0,0) the axis comes out as (0,1,0) and the angle as 90 degrees.
  if (d.z != 1.0f) {
    const f32 angle = std::acos(clamp1(d.z)) * kDegPerRad;
    RwV3d axis = cross(RwV3d{0.0f, 0.0f, 1.0f}, d);
    if (length(axis) == 0.0f || d.z == -1.0f) axis = RwV3d{0.0f, 1.0f, 0.0f};
    axis = unit(axis);
    RwMatrixRotate(&m, &axis, angle, rwCOMBINEREPLACE);
  }
  // Added after the rotation, so the effect turns about its own origin and then lands on the hit
  // point.
  RwMatrixTranslate(&m, pos, rwCOMBINEPOSTCONCAT);
  D_EFFCTL_RequestAdapt(inst, nullptr, &m);
}

void D_ARMCTL_BreakWallProjection(ProcessRecord* process, ArmSlot* s, const CollisQuery* q) {
  ArmCtlWork* w = work(process);
  if (!w || !s) return;
  if (s->kind == ARM_KIND_SWORD) {
    // Swords must not come through here; this path serves gun and bomb projectiles.
    VOST_ASSERT_FAIL();
    return;
  }
  const gun_data_fmt* g = gun(s);
  const bomb_data_fmt* b = bomb(s);
  const bool breaks = (g && g->wallBreak) || (b && b->wallBreak);
  // Three conditions must hold: the weapon's row allows it, the map's game flag is still clear
  // (flag 1012 for map 12), and the sweep carries bit 0x08 from the hit callback.
  if (!breaks || ChkGameFlag(u16(1000 + map_number()), "d_armctl", __LINE__) || !(q->flags & 0x08)) return;
  w->wallBreak = k_startBreakBrickAnim(D_BTLCTL_GetProcess());
  w->flags |= ARMCTL_WALLBREAK;
}
