// The vertical side of the player frame controller: jumps over cells, knock-backs, gravity and falls
// to other layers or into pits, the ends of climbs and rope walks, and the tests whether a jump is
// possible.
#include <cmath>

#include "adventure/y_advmes.h"
#include "core/h_snd.h"
#include "core/hh_pad.h"
#include "core/vost.h"
#include "core/vost_assert.h"
#include "core/vosttask.h"
#include "dungeon/k_camefct.h"
#include "dungeon/k_camera.h"
#include "dungeon/k_collision.h"
#include "dungeon/k_dffctl.h"
#include "dungeon/k_dngobj.h"
#include "dungeon/k_dngwk.h"
#include "dungeon/k_fade3d.h"
#include "dungeon/k_frame.h"
#include "dungeon/k_hit2d.h"
#include "dungeon/k_nego.h"
#include "dungeon/k_observer.h"
#include "dungeon/pending.h"
#include "battle/pending.h"
#include "state/vost_dat.h"

namespace frame_detail {

// One state serves every frame controller: the arc heights of the last flight step, the growing
// fall speed and the not-falling flag. A jump or knock-back resets its own arc, a landing the
// speed.
FallState& fall_state() {
  static FallState s{0.0f, 0.0f, 1.0f, 1};
  return s;
}

}  // namespace frame_detail

using namespace frame_detail;

namespace {

constexpr f32 kPi = 3.14159265358979f;
constexpr f32 kNoPit = 1000.0f;

const RwV3d& at_of(s32 dir) { return k_dirMatrix[dir].at; }
void nego_on(s32 mode) { k_negoSetActive(k_getDngWk()->nego, mode); }
void nego_off(s32 mode) { k_negoSetDeactive(k_getDngWk()->nego, mode); }

void shake(s32 ax, s32 ay, s32 az, s32 frames) {
  DngWk* wk = k_getDngWk();
  RwFrame* second = k_cameraGetSecondFrame(wk->cameraCtl);
  if (!second || !wk->areaCtl) return;
  createShakeCamera__(wk->areaCtl, second, ax, ay, az, frames, 1, 0.0f, 0.9f, -1.0f);
}

// One cell further in the direction, links followed; false when there is no cell.
bool step_cell(const FrameCtrl* f, s32 dir, u16* l, u16* x, u16* y, Hit2DCell** out) {
  // A link whose target has no cell fails after l, x and y were already changed. Callers therefore
  // step copies and keep the last cell they accepted.
  s32 nx = *x, ny = *y;
  switch (dir) {
    case 0: --ny; break;
    case 1: --nx; break;
    case 2: ++ny; break;
    case 3: ++nx; break;
    default: break;
  }
  Hit2DCell* c = cell(f, *l, nx, ny);
  if (!c) return false;
  *x = u16(nx);
  *y = u16(ny);
  if (is_link(c)) {
    unpack(c->param, l, x, y);
    c = cell(f, *l, *x, *y);
    if (!c) return false;
  }
  *out = c;
  return true;
}

void land_with_damage(FrameCtrl* f) {
  if (f->fallDamage > 0) {
    apply_fall_damage(f);
    h_req_pad_act(20, 200, 20, 0);
  } else {
    h_req_pad_act(20, 150, 20, 0);
  }
}

// The floor under the frame when the area has no collision world: the cell it falls to, else its own.
f32 cell_floor(FrameCtrl* f, bool* found) {
  *found = false;
  if (f->status & FRAME_FALL_EXPECTED) {
    RwV3d p = position(f);
    u16 l = St_GetLocalMapId(f->entity), x = 0, y = 0;
    if (k_v3d2Hit2d(&p, &l, &x, &y))
      if (const Hit2DCell* c = cell(f, l, x, y)) {
        *found = true;
        return c->height;
      }
  }
  if (const Hit2DCell* c = entity_cell(f)) {
    *found = true;
    return c->height;
  }
  return 0.0f;
}

void floor_landing(FrameCtrl* f, const Hit2DCell* found) {
  DngWk* wk = k_getDngWk();
  if (f->status & FRAME_FALL_EXPECTED) {
    const Hit2DCell* own = f->ownCell ? f->ownCell : entity_cell(f);
    const bool brokenPit = found && (found->type & HIT2D_SPECIAL) && !(found->type & HIT2D_EXIT) &&
                           special_kind(found) == 4 && wall_broken(f);
    // Over a climbing cell the entity keeps its stored cell, unless the cell found below is a
    // broken one of kind 4. Otherwise the cell is taken anew from the position it has landed at.
    if (!(is_climb(own) && !brokenPit)) {
      k_frameAdjustHit2D(f->process);
      H_RadarRead(wk->radar);
    }
    const Hit2DCell* now = entity_cell(f);
    if (now && (now->type & HIT2D_EXIT)) {
      ReqSe(543);
    } else {
      ReqSe(124);
      shake(3, 3, 1, 30);
      land_with_damage(f);
    }
    k_eventForceGlobalJump(wk->observer);
    f->status &= ~FRAME_FALL_EXPECTED;
    nego_off(NEGO_CAMERA);
    nego_off(NEGO_PANEL_MOVE);
    report_position(f, false);
  }
  if (f->status & FRAME_LANDING_SHAKE) {
    ReqSe(124);
    shake(2, 2, 1, 30);
    land_with_damage(f);
    f->status &= ~FRAME_LANDING_SHAKE;
  }
}

}  // namespace

namespace frame_detail {

s32 frameJump(FrameCtrl* f, s32 dir, s32 frames, s32 cells) {
  if (f->state >= 4) return 0;
  if (!f->floorContact && (f->status & FRAME_GRAVITY)) return 0;
  // The two bits are changed before the path is known, so their old values are kept for the
  // failure exits below.
  const u32 kept = f->status & (FRAME_JUMPING | FRAME_GRAVITY);
  f->status = (f->status | FRAME_JUMPING) & ~FRAME_GRAVITY;
  const u16 e = f->entity;
  u16 l = St_GetLocalMapId(e), x = St_Get2D_X(e), y = St_Get2D_Y(e);
  Hit2DCell* start = entity_cell(f);
  Hit2DCell* target = start;
  bool passedDirectional = false;
  for (s32 i = 0; i < cells; ++i) {
    if (!step_cell(f, dir, &l, &x, &y, &target)) {
      // The path leaves the map: the controller is as it was.
      f->status = (f->status & ~(FRAME_JUMPING | FRAME_GRAVITY)) | kept;
      return 0;
    }
    if (target->type & HIT2D_DIRECTIONAL) passedDirectional = true;
  }
  if (!target || !start) {
    f->status = (f->status & ~(FRAME_JUMPING | FRAME_GRAVITY)) | kept;
    return 0;
  }
  // With followHeight the flight is drawn towards the target's height. For a drop, a downward
  // climb, or a lower cell reached past a directional one it becomes 0, so the flight ends at the
  // height it has and gravity does the rest.
  f->followHeight = 1;
  if (target->type & HIT2D_DROP) {
    f->followHeight = 0;
    f->status |= FRAME_FALL_EXPECTED;
  } else if (is_climb(target) && !climbs_up(target)) {
    f->followHeight = 0;
  } else if (passedDirectional && target->height < start->height) {
    f->followHeight = 0;
  }
  if (!in_battle()) f->fallDamage = fall_damage(start->height, target->height);
  f->startPos = f->targetPos = position(f);
  f->targetPos.x += 2.0f * f32(cells) * at_of(dir).x;
  f->targetPos.z += 2.0f * f32(cells) * at_of(dir).z;
  f->targetPos.y = target->height + f->heightOffset;
  f->targetLmap = l;
  f->targetX = x;
  f->targetY = y;
  f->moveDir = u16(dir);
  f->jumpStepX = s16(at_of(dir).x);
  f->jumpStepY = s16(at_of(dir).z);
  f->jumpCellsLeft = cells;
  DngWk* wk = k_getDngWk();
  k_cameraRotateAdjust(wk->cameraCtl, &f->targetPos, frames);
  f->framesLeft = f->framesTotal = frames > 1 ? frames : 1;
  f->state = 8;
  // jumpFlight adds the difference from the previous arc height, so a value left from an earlier
  // jump would shift the first step.
  fall_state().jumpArc = 0.0f;
  nego_on(NEGO_JUMP);
  ReqSe(122);
  f->blurAlpha = 210;
  f->side = k_createBlur(f->process, 210);
  SetPlayerSpMatter(36);
  bookkeeping(f, KEY_JUMP);
  D_UPSTAT_Start(10, cells);
  return 1;
}

s32 frameKnockBack(FrameCtrl* f, s32 dir, s32 cells) {
  if (f->state >= 4) return 0;
  if (!f->floorContact && (f->status & FRAME_GRAVITY)) return 0;
  f->status = (f->status | FRAME_KNOCKED_BACK) & ~FRAME_GRAVITY;
  const u16 e = f->entity;
  u16 l = St_GetLocalMapId(e), x = St_Get2D_X(e), y = St_Get2D_Y(e);
  u16 tl = l, tx = x, ty = y;
  Hit2DCell* target = entity_cell(f);
  const bool broken = wall_broken(f);
  s32 moved = 0;
  // The loop ends at the first cell that cannot be entered, and tl, tx and ty keep the last good
  // one. moved may therefore be less than cells, or 0.
  for (s32 i = 0; i < cells; ++i) {
    Hit2DCell* c = nullptr;
    if (!step_cell(f, dir, &l, &x, &y, &c)) break;
    const bool special = c->type & HIT2D_SPECIAL;
    if (!special && is_climb(c) && !climbs_up(c)) break;
    if (c->type & HIT2D_CLOSED) break;
    if (special) {
      const u32 k = special_kind(c);
      // A kind 3 cell blocks until it is broken, a kind 4 cell once it is broken.
      if ((c->type & HIT2D_EXIT) || k == 0 || (k == 3 && !broken) || (k == 4 && broken)) break;
    }
    if ((c->type & HIT2D_DIRECTIONAL) && !k_diffDir(c->param, dir)) break;
    if (k_searchDngObjectImpass(l, x, y, 0) || k_searchImpass(l, x, y, 0)) break;
    ++moved;
    tl = l, tx = x, ty = y;
    target = c;
  }
  f->followHeight = 1;
  if (target && moved && (target->type & HIT2D_DROP)) {
    f->followHeight = 0;
    f->status |= FRAME_FALL_EXPECTED;
  }
  f->startPos = f->targetPos = position(f);
  f->targetPos.x += 2.0f * f32(moved) * at_of(dir).x;
  f->targetPos.z += 2.0f * f32(moved) * at_of(dir).z;
  if (target && !(target->type & HIT2D_SPECIAL)) f->targetPos.y = target->height + f->heightOffset;
  if (standing_pit(f, target)) f->status &= ~FRAME_GRAVITY;
  f->targetLmap = tl;
  f->targetX = tx;
  f->targetY = ty;
  f->moveDir = u16(dir);
  // Three cells take 30 frames and shake for 50; a blocked knock-back has 0 frames, and jumpFlight
  // finishes it at its next call.
  f->framesLeft = f->framesTotal = 10 * moved;
  fall_state().knockArc = 0.0f;
  shake(10, 10, 10, moved ? (moved + 2) * 10 : 10);
  f->state = 10;
  nego_on(NEGO_CAMERA);
  return 1;
}

void jumpFlight(FrameCtrl* f, bool knockBack) {
  FallState& fs = fall_state();
  RwV3d pos = position(f);
  if (f->framesLeft > 0) {
    const f32 total = f32(f->framesTotal), left = f32(f->framesLeft);
    const f32 e = total - left;
    // A half sine over the flight: with 40 frames it is 0 at the first step and 1.0 at the
    // twenty-first. A knock-back gets a fifth of that.
    f32 s = std::sin(kPi / total * e);
    if (knockBack) s /= 5.0f;
    f32& prev = knockBack ? fs.knockArc : fs.jumpArc;
    // The remaining way is divided by the remaining frames, so a step that fell short is made up
    // by the later ones, and the step with 1 left aims at the target itself. The arc enters as its
    // change since the last step.
    RwV3d d{(f->targetPos.x - pos.x) / left, s - prev, (f->targetPos.z - pos.z) / left};
    prev = s;
    if (f->followHeight) d.y += (f->targetPos.y - pos.y) / left;
    if (knockBack) k_collisionSphere(&pos, &d, f->heightOffset);
    pos.x += d.x;
    pos.y += d.y;
    pos.z += d.z;
    set_position(f, pos);
    if (!knockBack) {
      f->blurAlpha -= s32(f32(f->blurAlpha) / left);
      if (f->side && existProcess(f->side)) k_blurSetAlpha(f->side, f->blurAlpha);
    }
    --f->framesLeft;
    // The stored cell follows at 20 frames a cell. A jump of 2 cells in 40 frames changes it after
    // the first step, at 39 left, and again at 19, so the entity counts as in a cell while still
    // flying towards it.
    if (!knockBack && f->jumpCellsLeft > 0 && f->framesLeft < 20 * f->jumpCellsLeft) {
      u16 l = St_GetLocalMapId(f->entity), x = St_Get2D_X(f->entity), y = St_Get2D_Y(f->entity);
      const s32 nx = x + f->jumpStepX, ny = y + f->jumpStepY;
      Hit2DCell* c = cell(f, l, nx, ny);
      if (!c) {
        VOST_ASSERT_FAIL();
      } else {
        x = u16(nx);
        y = u16(ny);
        if (is_link(c)) unpack(c->param, &l, &x, &y);
        set_cell(f, l, x, y);
        H_RadarRead(k_getDngWk()->radar);
      }
      --f->jumpCellsLeft;
    }
    // The landing effect starts 10 frames early, but not for a drop or a downward climb, where the
    // flight does not end on a floor.
    if (!knockBack && f->framesLeft == 10) {
      const Hit2DCell* t = cell(f, f->targetLmap, f->targetX, f->targetY);
      const bool quiet = t && ((t->type & HIT2D_DROP) || (is_climb(t) && !climbs_up(t) && !(t->type & HIT2D_SPECIAL)));
      if (t && !quiet) {
        f->landing = createEffectAfterJump(f->process);
        if (!((t->type & HIT2D_EXIT) && ((t->param >> 20) & 0xFF) == 113)) ReqSe(123);
      }
    }
    if (f->framesLeft > 0) return;
  }
  // Without followHeight the height reached is kept, and gravity, switched on below, brings the
  // frame down.
  if (!f->followHeight) f->targetPos.y = position(f).y;
  set_position(f, f->targetPos);
  set_cell(f, f->targetLmap, f->targetX, f->targetY);
  if (knockBack) {
    f->state = 0;
    f->status = (f->status & ~FRAME_KNOCKED_BACK) | FRAME_GRAVITY;
    // ownCell still names the cell from before the flight here; localJumpCheck compares it with
    // the new one, so it is updated only afterwards.
    localJumpCheck(f);
    remove_head(f);
    nego_off(NEGO_CAMERA);
    f->ownCell = entity_cell(f);
    report_position(f, false);
    return;
  }
  f->state = 9;
  f->status = (f->status & ~FRAME_JUMPING) | FRAME_GRAVITY;
  localJumpCheck(f);
  if (f->side && existProcess(f->side)) killProcess(f->side);
  f->side = nullptr;
  f->ownCell = entity_cell(f);
  refresh_icon(f);
}

void gravityStep(FrameCtrl* f) {
  if (!(f->status & FRAME_GRAVITY) || (f->status & FRAME_CLIMBING)) return;
  FallState& fs = fall_state();
  DngWk* wk = k_getDngWk();
  f32 pitFloor = kNoPit;
  RwV3d probe = position(f);
  u16 fl = St_GetLocalMapId(f->entity), fx = 0, fy = 0;
  Hit2DCell* found = nullptr;
  // The search skips the entity's own layer, so this is the floor it would fall to. A climbing
  // cell with a link stands for its target here.
  if (k_v3d2Hit2d(&probe, &fl, &fx, &fy)) {
    found = cell(f, fl, fx, fy);
    if (found && is_climb(found) && (found->type & HIT2D_LINK)) {
      unpack(found->param, &fl, &fx, &fy);
      found = cell(f, fl, fx, fy);
    }
    if (standing_pit(f, found))
      if (const Hit2DCell* a = k_hit2dGetAroundCell(fl, fx, fy)) pitFloor = a->height;
  }

  bool pit = false, floor = false;
  RwV3d pos = position(f);
  if (!getVostCollis_idx(activeWorldIdx)) {
    // No collision world: the frame stands at the floor of its cell (or of the cell it falls to).
    bool any = false;
    const f32 h = cell_floor(f, &any);
    if (any) pos.y = h + f->heightOffset;
    set_position(f, pos);
    f->floorContact = 1;
    floor = true;
  } else {
    // The fall is made in steps of 0.01, so contact is tested all the way down. The first call
    // moves up to 20 steps, 0.2 units; each call without a landing adds 0.1 to the scale, so the
    // next takes up to 22.
    const s32 n = s32(std::trunc(20.0f * fs.fallScale));
    for (s32 i = 0; i < n; ++i) {
      RwV3d v{0.0f, -0.01f, 0.0f};
      f->floorContact = k_collisionSphere(&pos, &v, f->heightOffset);
      // Tested before the floor contact, so the pit wins when both are reached in the same step.
      // pitFloor is the height of a cell beside the pit, and the frame stops about 0.8 above it.
      if (pitFloor != kNoPit && pos.y < pitFloor + 0.8f) {
        pit = true;
        break;
      }
      if (f->floorContact == 1) {
        floor = true;
        break;
      }
      pos.x += v.x;
      pos.y += v.y;
      pos.z += v.z;
      set_position(f, pos);
      fs.notFalling = 0;
    }
  }
  if (!pit && !floor) {
    fs.fallScale += 0.1f;
    return;
  }
  fs.notFalling = 1;
  if (pit) {
    f->status &= ~(FRAME_GRAVITY | FRAME_FALL_EXPECTED);
    // The bit is set in the map's own cell, so every later lookup of that cell sees it as
    // climbing, not just this frame.
    if (f->ownCell) f->ownCell->type |= HIT2D_CLIMB;
    set_cell(f, fl, fx, fy);
    ReqSe(124);
    shake(3, 3, 3, 30);
    nego_off(NEGO_CAMERA);
  } else {
    floor_landing(f, found);
  }
  (void)wk;
  fs.fallScale = 1.0f;
}

// Settles what follows from the cell an entity has arrived in: the end of a rope or climb, the
// start of a climb down, a fall, or a link. The early returns matter: only the paths that reach
// the end move the entity through the link.
void localJumpCheck(FrameCtrl* f) {
  DngWk* wk = k_getDngWk();
  if (f->status & FRAME_ON_ROPE) {
    const DngRopeState& r = wk->rope;
    // The comparison is exact, so the walk's target has to be the post's own coordinates, not ones
    // computed near them.
    const bool atStart = f->targetPos.x == r.startPos[0] && f->targetPos.z == r.startPos[2];
    const bool atEnd = f->targetPos.x == r.endPos[0] && f->targetPos.z == r.endPos[2];
    if (atStart || atEnd) {
      u16 l, x, y;
      unpack(atStart ? r.startPost : r.endPost, &l, &x, &y);
      set_cell(f, l, x, y);
      k_frameAdjustV3d(f->process);
      f->status = (f->status | FRAME_TURNDOWN_AT_END | FRAME_GRAVITY) & ~FRAME_ON_ROPE;
      nego_off(NEGO_CAMERA);
      H_RadarRead(wk->radar);
    }
    ReqSe(120);
    return;
  }
  Hit2DCell* here = entity_cell(f);
  Hit2DCell* own = f->ownCell ? f->ownCell : here;
  if (!here) return;
  bool link = false;
  if (is_climb(own) && !is_climb(here)) {
    f->status |= FRAME_GRAVITY;
    nego_off(NEGO_PANEL_MOVE);
  }
  // The fall decides the cell: floor_landing takes it from the position, so nothing here moves the
  // entity first.
  if (f->status & FRAME_FALL_EXPECTED) {
    f->status |= FRAME_GRAVITY;
    return;
  }
  f32 pos[3];
  St_GetPos(f->entity, pos);
  // The height compared with the floors lies 0.8 under the stored position: a stored 5.5 counts as
  // 4.7, which is within 1.0 of a floor at 4.0 and so at the foot of its climb.
  const f32 y = pos[1] - 0.8f;
  if (f->status & FRAME_CLIMBING) {
    if (climbs_up(here)) {
      const Hit2DCell* top = nullptr;
      if (here->type & HIT2D_LINK) {
        u16 l, x, yy;
        unpack(here->param, &l, &x, &yy);
        top = k_hit2dGetAroundCell(l, x, yy);
      }
      if (y <= here->height + 1.0f) {
        f->status = (f->status & ~FRAME_CLIMBING) | FRAME_GRAVITY;
        nego_off(NEGO_PANEL_MOVE);
        f->state = 3;
        return;
      }
      // At the top the link is taken, which puts the entity in the layer above; gravity goes off
      // with the climb.
      if (top && y >= top->height - 1.0f) {
        f->status &= ~(FRAME_CLIMBING | FRAME_GRAVITY);
        f->state = 3;
        link = true;
      }
    } else {
      const Hit2DCell* around = k_hit2dGetAroundCell(St_GetLocalMapId(f->entity), St_Get2D_X(f->entity), St_Get2D_Y(f->entity));
      // On a downward climb it is the foot that leads through the link; reaching the top only ends
      // the climb in the layer the entity is in.
      if (y <= here->height + 1.0f) {
        f->status = (f->status & ~FRAME_CLIMBING) | FRAME_GRAVITY;
        nego_off(NEGO_PANEL_MOVE);
        f->state = 3;
        link = true;
      } else if (around && y >= around->height - 1.0f) {
        f->status &= ~FRAME_CLIMBING;
        f->state = 3;
        return;
      }
    }
    if (!link) return;
  } else if (is_climb(here)) {
    if (standing_pit(f, here)) {
      f->status &= ~FRAME_GRAVITY;
      return;
    }
    if (climbs_up(here)) return;
    // Facing the climb's direction, the entity climbs down by a command registered here; facing
    // otherwise it falls, with the damage outside battle reckoned from the height y.
    if (climb_dir(here) == (St_GetDir(f->entity) & 3)) {
      const bool jumping = head_kind(f) == FCMD_JUMP;
      k_frameRegistCommand(f->process, frameCommand(FCMD_DOWN, 22), 1);
      f->status = (f->status | FRAME_CLIMBING) & ~FRAME_GRAVITY;
      ReqVoiceNaviSe(53);
      D_ARMCTL_TakeArms();
      if (jumping) nego_on(NEGO_PANEL_MOVE);
      return;
    }
    f->status |= FRAME_GRAVITY | FRAME_FALL_EXPECTED;
    if (!in_battle()) f->fallDamage = fall_damage(y, here->height);
  } else if (!(f->status & FRAME_GRAVITY)) {
    return;
  }
  if (here->type & HIT2D_LINK) {
    u16 l, x, yy;
    unpack(here->param, &l, &x, &yy);
    set_cell(f, l, x, yy);
    H_RadarRead(wk->radar);
  }
}

}  // namespace frame_detail

void k_localJumpCheck(ProcessRecord* frame) {
  if (FrameCtrl* f = k_frameGetCtrl(frame)) localJumpCheck(f);
}

// Takes the cell from the position, among the layers other than the stored one. 0 is both
// direction 0 and the answer when no cell was found, so the result cannot tell a failure.
s32 k_frameAdjustHit2D(ProcessRecord* frame) {
  FrameCtrl* f = k_frameGetCtrl(frame);
  if (!f) return 0;
  RwV3d p = position(f);
  u16 l = St_GetLocalMapId(f->entity), x = 0, y = 0;
  if (!k_v3d2Hit2d(&p, &l, &x, &y)) return 0;
  set_cell(f, l, x, y);
  set_position(f, p);
  const RwV3d at = f->frame ? f->frame->modelling.at : RwV3d{0.0f, 0.0f, -1.0f};
  // The axes are tested in this order, so a diagonal goes to the first that fits: (-0.7, 0, -0.7)
  // gives direction 0, and (-0.7, 0, 0.7) gives 1.
  const s32 dir = at.z < 0.0f ? 0 : at.x < 0.0f ? 1 : at.z > 0.0f ? 2 : at.x > 0.0f ? 3 : 0;
  St_SetDir(f->entity, u16(dir));
  return dir;
}

// Walks the path without changing the controller. Every cell has to pass the tests up to the enemy
// area; those after the check of last apply to the landing cell alone.
s32 k_frameCheckJump(ProcessRecord* frame, s32 dir, s32 cells) {
  FrameCtrl* f = k_frameGetCtrl(frame);
  if (!f || dir < 0 || dir > 3) return 0;
  const Hit2DCell* here = entity_cell(f);
  if (!here || (here->type & HIT2D_PASSAGE)) return 0;
  if (checkCameraEffectStat() == 1) return 0;
  if (f->status & (FRAME_JUMPING | FRAME_CLIMBING)) return 0;
  if (!f->floorContact && (f->status & FRAME_GRAVITY) && !f->startCellClimbing) return 0;
  const bool broken = wall_broken(f);
  u16 l = St_GetLocalMapId(f->entity), x = St_Get2D_X(f->entity), y = St_Get2D_Y(f->entity);
  for (s32 i = 1; i <= cells; ++i) {
    const bool last = i == cells;
    Hit2DCell* c = nullptr;
    if (!step_cell(f, dir, &l, &x, &y, &c)) return 0;
    if (c->type & HIT2D_NO_JUMP) return 0;
    if (c->type & HIT2D_SPECIAL) {
      const u32 k = special_kind(c);
      if (k == 0 || (c->type & HIT2D_EXIT) || (k == 3 && !broken)) return 0;
    }
    if ((c->type & HIT2D_DIRECTIONAL) && !k_diffDir(c->param, dir)) return 0;
    if (c->type & HIT2D_PASSAGE) return 0;
    if (k_searchDngObjectImpass(l, x, y, last ? 0 : 1)) return 0;
    if (k_searchImpass(l, x, y, last ? 0 : 1)) return 0;
    if (searchEnemyArea(l, x, y)) return 0;
    if (!last) continue;
    if (c->type & HIT2D_CLOSED) return 0;
    if (in_battle()) {
      const bool kind4 = (c->type & HIT2D_SPECIAL) && !(c->type & HIT2D_EXIT) && special_kind(c) == 4;
      // In battle no jump ends in a broken kind 4 cell or on a downward climb.
      if (kind4 ? broken : (is_climb(c) && !climbs_up(c))) return 0;
    }
    // A drop passes the entity on, so the cell it would reach below must be free as well. If none
    // is found below, the jump is not refused.
    if (c->type & HIT2D_DROP) {
      RwV3d below{};
      u16 bl = l, bx = 0, by = 0;
      if (k_hit2d2V3d(&below, l, x, y) && k_v3d2Hit2d(&below, &bl, &bx, &by) &&
          (k_searchDngObjectImpass(bl, bx, by, 0) || k_searchImpass(bl, bx, by, 0)))
        return 0;
    }
  }
  return 1;
}

s32 k_checkJumpButton() {
  ProcessRecord* p = k_getDngWk()->frameCtl;
  FrameCtrl* f = k_frameGetCtrl(p);
  if (!f) return 0;
  if (f->status & (FRAME_JUMPING | FRAME_CLIMBING)) return 0;
  // Without gravity only an entity on a climbing cell may go on, as after a pit landing, where
  // gravityStep switches gravity off and marks the cell.
  if (!(f->status & FRAME_GRAVITY)) {
    const Hit2DCell* own = f->ownCell ? f->ownCell : entity_cell(f);
    if (!is_climb(own)) return 0;
  }
  const u32 last = f->lastCommand >> 16;
  if (last == FCMD_SCRIPT_FORWARD || last == FCMD_SCRIPT_BACK) return 0;
  const s32 facing = St_GetDir(f->entity) & 3;
  const s32 length = St_GetJumpLength();
  // One length that works is enough: a closed cell next to the entity does not rule out a jump of
  // 2 over it. When none works, the rope post search decides.
  for (s32 n = 1; n <= length; ++n)
    if (k_frameCheckJump(p, facing, n)) return 1;
  return k_searchRopePost(5) ? 1 : 0;
}
