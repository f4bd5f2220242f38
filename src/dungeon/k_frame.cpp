/*
 * Moves an entity through the dungeon by a queue of packed commands, the kind in the high half and
 * its argument in the low half. frameCtrlProc starts the head command in states 0 to 3, advances
 * the state that command led to, and then applies gravity. frameMove checks the way and stores a
 * target; stepInterpolation covers the distance and commits the new cell to the status store on
 * its last frame. During a step the entity's logical cell is therefore still the old one, while
 * its 3D position is already moving.
 */
#include "dungeon/k_frame.h"

#include <cmath>
#include <cstdio>

#include "adventure/y_advmes.h"
#include "battle/d_btltrg.h"
#include "battle/pending.h"
#include "core/h_snd.h"
#include "core/memory.h"
#include "core/vost.h"
#include "core/vosttask.h"
#include "dungeon/k_area.h"
#include "dungeon/k_camefct.h"
#include "dungeon/k_collision.h"
#include "dungeon/k_dffctl.h"
#include "dungeon/k_dngobj.h"
#include "dungeon/k_dngwk.h"
#include "dungeon/k_hit2d.h"
#include "dungeon/k_nego.h"
#include "dungeon/k_observer.h"
#include "dungeon/pending.h"
#include "engine/core/rwframe.h"
#include "engine/core/rwmatrix.h"
#include "engine/plugins/rprandom.h"
#include "state/vost_dat.h"
#include "ui2d/h_dbprt.h"

namespace frame_detail {

// Cells lie row by row: in a layer 20 wide, x 3 and y 2 is index 43. Negative coordinates are
// refused before the cast to size_t would turn them into huge ones.
Hit2DCell* cell(const FrameCtrl* f, s32 layer, s32 x, s32 y) {
  const Hit2DMap* m = f ? f->hit2d : nullptr;
  if (!m || layer < 0 || x < 0 || y < 0 || layer >= m->layerNum) return nullptr;
  const Hit2DLayer& l = m->layer[layer];
  if (x >= l.width || y >= l.height || !m->cell[layer]) return nullptr;
  return &m->cell[layer][size_t(y) * l.width + size_t(x)];
}
Hit2DCell* entity_cell(const FrameCtrl* f) {
  return cell(f, St_GetLocalMapId(f->entity), St_Get2D_X(f->entity), St_Get2D_Y(f->entity));
}
// A climbing cell may carry the link bit too, but there its parameter names the cell at the top,
// so it must not be followed like an ordinary link.
bool is_link(const Hit2DCell* c) { return c && (c->type & HIT2D_LINK) && !(c->type & HIT2D_CLIMB); }
bool is_climb(const Hit2DCell* c) { return c && (c->type & HIT2D_CLIMB); }
bool climbs_up(const Hit2DCell* c) { return c && (c->param & 0x08000000u); }
// Bits 28-31 hold one direction each and the lowest set bit wins: 0x48000000 climbs up (bit 27) in
// direction 2 (bit 30). The -1 for none matches no facing.
s32 climb_dir(const Hit2DCell* c) {
  if (!c) return -1;
  for (s32 d = 0; d < 4; ++d)
    if ((c->param >> (28 + d)) & 1u) return d;
  return -1;
}
// The cell must not be null and must be of the special type: bit 27 of these four means "leads up"
// on a climbing cell.
u32 special_kind(const Hit2DCell* c) { return (c->param >> 24) & 0xFu; }
// The flag number is 1000 plus the map id, so map 12 uses flag 1012. The hit map's id is preferred
// to that of entity 0.
bool wall_broken(const FrameCtrl* f) {
  const u16 map = f && f->hit2d ? f->hit2d->mapId : St_GetGlobalMapId(0);
  return ChkGameFlag(u16(1000 + map), "k_frame", __LINE__) != 0;
}
bool standing_pit(const FrameCtrl* f, const Hit2DCell* c) {
  return c && (c->type & HIT2D_SPECIAL) && !(c->type & HIT2D_EXIT) && special_kind(c) == 4 && !wall_broken(f);
}
// Battle is recognised by the existence of status entity 0.
bool in_battle() { return St_GetExist(0) != 0; }
// The low 20 bits hold the cell: 0x00021503 is layer 2, y 21, x 3.
void unpack(u32 word, u16* layer, u16* x, u16* y) {
  *x = u16(word & 0xFF);
  *y = u16((word >> 8) & 0xFF);
  *layer = u16((word >> 16) & 0xF);
}
RwV3d position(const FrameCtrl* f) { return f->frame ? f->frame->modelling.pos : RwV3d{}; }
// Writes the 3D frame and the status store together, so that the two positions do not drift apart.
void set_position(FrameCtrl* f, const RwV3d& pos) {
  if (f->frame) {
    f->frame->modelling.pos = pos;
    RwFrameUpdateObjects(f->frame);
  }
  St_SetPos(f->entity, &pos.x);
}
void set_cell(FrameCtrl* f, u16 layer, u16 x, u16 y) {
  St_SetLocalMapId(f->entity, layer);
  St_Set2D_X(f->entity, x);
  St_Set2D_Y(f->entity, y);
}
u32 head_kind(const FrameCtrl* f) { return f->commandNum > 0 ? f->queue[0] >> 16 : 0; }
void remove_head(FrameCtrl* f) {
  if (f->commandNum <= 0) return;
  f->lastCommand = f->queue[f->commandNum - 1];
  // The rest moves down, so that index 0 is again the command to run.
  for (s32 i = 1; i < f->commandNum; ++i) f->queue[i - 1] = f->queue[i];
  --f->commandNum;
  f->queue[f->commandNum] = 0;
}
// With conditional set, a report goes out for a changed cell or a pending request. A change of
// facing alone does not count, which is why turnStep reports by itself. The log is brought up to
// date either way.
void report_position(FrameCtrl* f, bool conditional) {
  const u16 e = f->entity;
  const u16 g = St_GetGlobalMapId(e), l = St_GetLocalMapId(e), x = St_Get2D_X(e), y = St_Get2D_Y(e);
  const bool differs = f->logGmap != g || f->logLmap != l || f->logX != x || f->logY != y;
  if (!conditional || differs || f->reportPending) {
    D_UPSTAT_SetHeroPosition(l, x, y, St_GetDir(e));
    f->reportPending = 0;
  }
  f->logGmap = g;
  f->logLmap = l;
  f->logX = x;
  f->logY = y;
}
void bookkeeping(FrameCtrl* f, u32 keyAction) {
  k_commandPanelAction(0);
  f->noActionStart = u32(vostGameTickCount);
  f->keyAction = keyAction;
  f->leftTurns = f->rightTurns = 0;
  // Time, key action and turn counts are reset even when the step itself is not to be counted.
  if (f->status & FRAME_NO_STEP_COUNT) return;
  St_dng_walk_skill(0);
  ++f->walkCount;
  // Nine steps fill the counter and the tenth runs the bad status, outside battle. In battle the
  // counter waits at 9, so the first counted step afterwards runs it.
  if (f->stepCounter < 9) {
    ++f->stepCounter;
  } else if (!in_battle()) {
    St_BadStatusLoop(0);
    f->stepCounter = 0;
  }
}
void refresh_icon(FrameCtrl* f) {
  if (f->entity == 0) k_changeIcon2D(f->process);
}
// The 0.2 forgives small height errors, and falls under 5 do no harm: from 7 to 2 gives trunc(5.2)
// = 5, from 6.5 to 2 gives trunc(4.7) = 4 and so 0.
s32 fall_damage(f32 from, f32 to) {
  const s32 d = s32(std::trunc(from + 0.2f - to));
  return d >= 5 ? d : 0;
}
void apply_fall_damage(FrameCtrl* f) {
  if (!D_EFFHERO_Sync()) D_EFFHERO_DamageStart(0);
  // The status store holds the hero's HP between battles; the battle's hero target takes it over.
  BtlCtlWork* ctl = D_BTLCTL_GetCtlWork();
  BtlTarget* hero = ctl ? ctl->hero : nullptr;
  s32 hp = (hero && in_battle() ? hero->hp : St_GetHp(0)) - f->fallDamage;
  // A fall leaves at least 1 HP, so it cannot kill.
  if (hp < 1) hp = 1;
  if (hero) {
    D_BTLTRG_SetHp(hero, hp);
    D_BTLTRG_CheckItemWork_ChangeHp(hero);
  } else {
    St_SetHp(0, hp);
  }
  f->fallDamage = 0;
}
ProcessRecord* self_of(const FrameCtrl* f) { return f->process; }

}  // namespace frame_detail

using namespace frame_detail;

namespace {

// A null or ended process gives null here, and the functions built on it then return a neutral
// value or do nothing.
FrameCtrl* ctrl(ProcessRecord* p) { return p && p->data && existProcess(p) ? static_cast<FrameCtrl*>(p->data) : nullptr; }

const RwV3d& at_of(s32 dir) { return k_dirMatrix[dir].at; }

void set_orientation(FrameCtrl* f, s32 dir) {
  if (!f->frame) return;
  RwMatrix* m = RwFrameGetMatrix(f->frame);
  m->right = k_dirMatrix[dir].right;
  m->up = k_dirMatrix[dir].up;
  m->at = k_dirMatrix[dir].at;
  // The axes were written directly, so the matrix flags have to be worked out again.
  RwMatrixOptimize(m, nullptr);
  RwFrameUpdateObjects(f->frame);
}

bool area_read_pending() {
  DngWk* wk = k_getDngWk();
  return wk->areaCtl && k_getAreaReadStatus(wk->areaCtl);
}

void nego_on(s32 mode) { k_negoSetActive(k_getDngWk()->nego, mode); }
void nego_off(s32 mode) { k_negoSetDeactive(k_getDngWk()->nego, mode); }
bool nego_counter(s32 mode) { return k_negoGetActiveCounter(k_getDngWk()->nego, mode) != 0; }

// The arms may be put away for a climb: refused while they are busy or a buddy skill waits.
bool arms_away() {
  if (!D_ARMCTL_IsEquipArms()) return true;
  if (!D_ARMCTL_IsStable() || D_BDYCTL_SyncStack() != 0) return false;
  D_ARMCTL_TakeArms();
  return true;
}

// Step notice of the battle's cell model for a move in the floor's directions.
s32 step_notice(u32 kind) {
  // The kinds come in families that count from forward, so 1, 7, 14 and 20 all mean a step ahead.
  // Climbing kinds give 0.
  switch (kind) {
    case 1: case 7: case 14: case 20: return 1;
    case 2: case 8: case 15: return 2;
    case 3: case 9: case 16: case 21: return 3;
    case 4: case 10: case 17: return 4;
    default: return 0;
  }
}

// Takes back just the status bits passed in and returns 0, which makes execute drop the command.
s32 refuse(FrameCtrl* f, u32 restore) {
  f->status &= ~restore;
  return 0;
}

// The cell the player leaves from: its own cell or, after an unchecked move, the one it stands on.
Hit2DCell* start_cell(FrameCtrl* f) { return f->ownCell ? f->ownCell : entity_cell(f); }

// Starts a step and returns 1, or 0 when it is refused. Directions 0-3 are floor directions, 4
// climbs up and 5 climbs down. A check of 1 tests everything, -1 leaves out blocking object
// models, and 0 tests no cell and looks up no target height.
s32 frameMove(FrameCtrl* f, s32 dir, s32 frames, s32 check, u32 kind) {
  if (check == 0) f->ownCell = nullptr;
  if (f->state >= 4) return 0;
  if (check != 0 && area_read_pending()) return 0;
  // Without floor under it a body subject to gravity cannot step; a climbing one can.
  if (!f->floorContact && (f->status & FRAME_GRAVITY) && !(f->status & FRAME_CLIMBING)) return 0;
  switch (frameMoveOnRope(f->process, dir, frames)) {
    case ROPE_MOVE_WAIT: return 0;
    case ROPE_MOVE_TAKEN: return 1;
    default:
      if (f->status & FRAME_ON_ROPE) return 0;
      break;
  }
  const u32 before = f->status;
  f->status |= FRAME_MOVING;
  // Holds the moving bit only if this call set it, so that a refusal leaves an older one in place.
  const u32 undo = FRAME_MOVING & ~before;
  f->startPos = f->targetPos = position(f);
  const u16 e = f->entity;
  const u16 facing = St_GetDir(e) & 3;
  s32 tl = St_GetLocalMapId(e), tx = St_Get2D_X(e), ty = St_Get2D_Y(e);
  Hit2DCell* own = f->ownCell;
  Hit2DCell* from = start_cell(f);
  const f32 fromFloor = from ? from->height : f->startPos.y - f->heightOffset;

  // A climbing cell that leads up in the facing is mounted instead of walked over.
  if (!in_battle() && !(f->status & FRAME_CLIMBING) && is_climb(own) && climb_dir(own) == facing && climb_dir(own) == dir &&
      climbs_up(own)) {
    // The climb is queued behind this command, which is then refused and removed, so the climb
    // moves up in the queue.
    k_frameRegistCommand(f->process, frameCommand(FCMD_UP, 22), 1);
    return refuse(f, undo);
  }

  switch (dir) {
    case 0: --ty; break;
    case 1: --tx; break;
    case 2: ++ty; break;
    case 3: ++tx; break;
    case 4:
      if (!(f->status & FRAME_CLIMBING)) {
        if (!arms_away()) return refuse(f, undo);
        f->status |= FRAME_CLIMBING;
        if (!nego_counter(NEGO_PANEL_MOVE)) {
          nego_on(NEGO_PANEL_MOVE);
          ReqVoiceNaviSe(53);
        }
      }
      break;
    default: break;
  }
  f->moveDir = u16(dir);

  Hit2DCell* target = nullptr;
  if (check != 0) {
    if (tx < 0 || ty < 0) return refuse(f, undo);
    target = cell(f, tl, tx, ty);
    if (!target) return refuse(f, undo);
    // The step ends in the cell the link names: 0x00010A05 leads to layer 1, y 10, x 5. One link
    // is followed, not a chain.
    if (is_link(target)) {
      u16 l, x, y;
      unpack(target->param, &l, &x, &y);
      tl = l, tx = x, ty = y;
      target = cell(f, tl, tx, ty);
      if (!target) return refuse(f, undo);
    }
    if (target->type & HIT2D_CLOSED) return refuse(f, undo);
    if (target->type & HIT2D_SPECIAL) {
      // Kind 0 is closed for good, kind 2 opens with the game flag in the low half of its
      // parameter, and kind 3 opens once the wall is broken.
      const u32 k = special_kind(target);
      if (target->type & HIT2D_EXIT) return refuse(f, undo);
      if (k == 0) return refuse(f, undo);
      if (k == 2 && !ChkGameFlag(u16(target->param & 0xFFFF), "k_frame", __LINE__)) return refuse(f, undo);
      if (k == 3 && !wall_broken(f)) return refuse(f, undo);
    }
    // A passage is entered or followed only by forward and backward steps, never sideways.
    if ((target->type & HIT2D_PASSAGE) && kind != 1 && kind != 3 && kind != 7 && kind != 9) return refuse(f, undo);
    if (check == 1 && k_searchDngObjectImpass(u16(tl), u16(tx), u16(ty), 0)) return refuse(f, undo);
    if (k_searchImpass(u16(tl), u16(tx), u16(ty), 0)) return refuse(f, undo);
    if ((target->type & HIT2D_DIRECTIONAL) && !k_diffDir(target->param, dir)) return refuse(f, undo);
    // The cell below is found by turning this cell into a 3D point and that point back into a
    // cell. If something blocks the landing, the step off the edge is refused as well.
    if (target->type & HIT2D_DROP) {
      RwV3d below{};
      u16 bl = u16(tl), bx = 0, by = 0;
      if (k_hit2d2V3d(&below, u16(tl), u16(tx), u16(ty)) && k_v3d2Hit2d(&below, &bl, &bx, &by) &&
          (k_searchDngObjectImpass(bl, bx, by, 0) || k_searchImpass(bl, bx, by, 0)))
        return refuse(f, undo);
      if (is_climb(from) && !climbs_up(from)) return refuse(f, undo);
      f->status |= FRAME_FALL_EXPECTED;
      // The damage is only noted here; apply_fall_damage takes it off the HP and resets it.
      if (!in_battle()) f->fallDamage = fall_damage(fromFloor, target->height);
    }
  }
  // Kept aside until the step ends; until then the status store still names the old cell.
  f->targetLmap = u16(tl);
  f->targetX = u16(tx);
  f->targetY = u16(ty);

  if (dir < 4) {
    // A cell is 2 units wide, so a step covers 2 units along the direction's axis.
    f->targetPos.x += 2.0f * at_of(dir).x;
    f->targetPos.z += 2.0f * at_of(dir).z;
  }
  if (dir < 4 && target) {
    const bool climbOrDrop = (target->type & (HIT2D_DROP | HIT2D_CLIMB)) != 0;
    const bool up = climbs_up(target);
    if (climbOrDrop && in_battle()) {
      if (!up) f->status &= ~FRAME_GRAVITY;
    } else if (climbOrDrop && !up) {
      if (is_climb(target) && !arms_away()) return refuse(f, undo);
      if (!standing_pit(f, target) && !nego_counter(NEGO_PANEL_MOVE)) nego_on(NEGO_PANEL_MOVE);
      // With gravity off the step runs level: the target keeps the starting height and
      // stepInterpolation leaves out the sphere collision.
      f->status &= ~FRAME_GRAVITY;
    } else {
      f->targetPos.y = target->height + f->heightOffset;
    }
  } else if (dir == 4) {
    f->targetPos.y += 2.0f;
  } else if (dir == 5) {
    f->targetPos.y -= 2.0f;
  }

  f->startCellClimbing = is_climb(from) ? 1 : 0;
  // At least one frame, because stepInterpolation divides by the frames left.
  f->framesLeft = f->framesTotal = frames > 1 ? frames : 1;
  f->state = 6;
  // Cameras, sounds, step counting and battle notices belong to entity 0; another entity is done
  // here.
  if (f->entity != 0) return 1;

  bool passageCamera = false;
  if (check != 0 && own && target) {
    const bool inside = own->type & HIT2D_PASSAGE, into = target->type & HIT2D_PASSAGE;
    if (into && !inside) {
      // Entering a passage tilts the camera first: state 5 holds the step until that is done. On
      // leaving, the order is reversed and the camera moves after the step, in state 4.
      f->side = createTurndownCamera(f->process, CameraA, 15, 1, -1.3f);
      f->state = 5;
      passageCamera = true;
    } else if (inside && !into && !(f->status & FRAME_NO_PASSAGE_CAMERA)) {
      f->status |= FRAME_TURNDOWN_AT_END;
    }
  }

  // Resets the key action, so the bits for this step have to be added after it.
  bookkeeping(f, 0);
  if (frames < 22) f->keyAction |= KEY_FAST_STEP;
  if (kind >= 7 && kind <= 10) {
    SetPlayerSpMatter(39);
    f->keyAction |= 1u << facing;
    if (f->keyAction & KEY_FAST_STEP) f->keyAction |= KEY_FAST_SIDE_STEP;
  }

  if (check != 0 && target) {
    const bool passToPass = from && (from->type & HIT2D_PASSAGE) && (target->type & HIT2D_PASSAGE);
    if (passToPass) {
      SetPlayerSpMatter(38);
    } else if (kind != 20 && kind != 21 && !passageCamera && frames < WALK_CAMERA_OFFSETS &&
               !(f->status & (FRAME_NO_PASSAGE_CAMERA | FRAME_NO_WALK_CAMERA))) {
      // The walk camera sways over at most 29 frames; a slower step walks without it.
      createWalkCamera(f->process, CameraA, frames, 0);
    }
    if (from && (from->type & HIT2D_DIRECTIONAL) && !(target->type & (HIT2D_DIRECTIONAL | HIT2D_CLIMB)) && dir < 4) {
      const f32 drop = from->height - target->height;
      // A drop of up to 0.7 is walked down as a slope, the target height being the lower cell's. A
      // deeper one is first walked out level at the old height, with the fall to follow, and its
      // damage is worked out from the two cells.
      if (drop > 0.0f && drop <= 0.7f) {
        nego_on(NEGO_CAMERA);
        f->status |= FRAME_SMALL_STEP;
      } else if (drop > 0.7f) {
        nego_on(NEGO_CAMERA);
        f->status |= FRAME_LEDGE_DROP;
        f->targetPos.y = from->height + f->heightOffset;
        if (!in_battle()) f->fallDamage = fall_damage(from->height, target->height);
      }
    }
    if (target->type & HIT2D_PASSAGE) ReqSe(173);
    else if (dir < 4) ReqSe(s32(169 + (RpRandom() & 3u)));
    else ReqSe(116);
  }

  if (dir < 4) {
    D_UPSTAT_Start(step_notice(kind), 0);
  } else if (from) {
    const f32 y = f->targetPos.y - 0.8f;
    // Near an end of the climb a notice goes out: with the foot at 0 and the top at 4, a compared
    // height of 0.9 gives 9, 3.2 gives 8, and 2 gives none.
    if (climbs_up(from)) {
      u16 l, x, yy;
      unpack(from->param, &l, &x, &yy);
      const Hit2DCell* top = (from->type & HIT2D_LINK) ? k_hit2dGetAroundCell(l, x, yy) : nullptr;
      if (y <= from->height + 1.0f) {
        D_UPSTAT_Start(9, 0);
        // Makes the next conditional report go out even if the cell has not changed.
        f->reportPending = 1;
      } else if (top && y >= top->height - 1.0f) {
        D_UPSTAT_Start(8, 0);
      }
    } else {
      // On a climb that leads down the roles are swapped: the cell around the entity is the top
      // and the target is the foot.
      const Hit2DCell* around = k_hit2dGetAroundCell(u16(St_GetLocalMapId(e)), St_Get2D_X(e), St_Get2D_Y(e));
      Hit2DCell* t = cell(f, tl, tx, ty);
      if (t && y <= t->height + 1.0f) {
        D_UPSTAT_Start(9, 0);
      } else if (around && y >= around->height - 1.0f) {
        D_UPSTAT_Start(8, 0);
        f->reportPending = 1;
      }
    }
  }
  return 1;
}

// Starts a turn of the given angle in degrees. It is refused on a rope, while climbing and in a
// passage.
s32 frameTurn(FrameCtrl* f, s32 frames, f32 angle) {
  if (f->state >= 4 || area_read_pending()) return 0;
  if (!f->floorContact && (f->status & FRAME_GRAVITY) && !(f->status & FRAME_CLIMBING)) return 0;
  if (f->status & (FRAME_ON_ROPE | FRAME_CLIMBING)) return 0;
  const Hit2DCell* here = entity_cell(f);
  if (here && (here->type & HIT2D_PASSAGE)) return 0;
  f->status |= FRAME_TURNING;
  f->turnAngle = angle;
  f->turned = 0.0f;
  f->framesLeft = f->framesTotal = frames > 1 ? frames : 1;
  f->state = 7;
  k_commandPanelAction(0);
  f->noActionStart = u32(vostGameTickCount);
  // A quarter turn to the left is the positive angle (facing + 1); the half turn counts as two
  // quarter turns to the right.
  if (angle > 0.0f && angle < 180.0f) {
    ++f->leftTurns;
    f->rightTurns = 0;
  } else {
    // The angle is counted in quarters, so two half turns in a row reach the fourth right turn.
    f->rightTurns = u16(f->rightTurns + s32(std::fabs(angle)) / 90);
    f->leftTurns = 0;
  }
  if (f->leftTurns >= 4) {
    f->keyAction = KEY_FOURTH_LEFT_TURN;
    f->leftTurns = 0;
  } else if (f->rightTurns >= 4) {
    f->keyAction = KEY_FOURTH_RIGHT_TURN;
    f->rightTurns = 0;
  } else {
    f->keyAction = 0;
  }
  D_UPSTAT_Start(angle == 90.0f ? 5 : angle == -90.0f ? 6 : 7, 0);
  return 1;
}

void turnStep(FrameCtrl* f) {
  // What remains is spread over the frames left: 90 degrees in 6 frames turns 15 per frame.
  const f32 step = (f->turnAngle - f->turned) / f32(f->framesLeft);
  if (f->frame) {
    RwMatrix* m = RwFrameGetMatrix(f->frame);
    // The rotation is applied about the origin and would swing the position round too, so the
    // position is saved and put back.
    const RwV3d pos = m->pos;
    const RwV3d yAxis{0.0f, 1.0f, 0.0f};
    RwMatrixRotate(m, &yAxis, step, rwCOMBINEPOSTCONCAT);
    m->pos = pos;
    RwFrameUpdateObjects(f->frame);
  }
  f->turned += step;
  if (--f->framesLeft > 0) return;
  const s32 quarter = (s32(std::trunc(std::fabs(f->turnAngle))) % 360) / 90;
  // Adding 4 before the second remainder keeps the result in 0-3: facing 0 turned by -90 gives 3,
  // and facing 3 turned by 180 gives 1.
  const s32 facing = ((St_GetDir(f->entity) + (f->turnAngle < 0.0f ? -quarter : quarter)) % 4 + 4) % 4;
  St_SetDir(f->entity, u16(facing));
  // Setting the exact axes removes the rounding error of the small rotations.
  set_orientation(f, facing);
  remove_head(f);
  f->status &= ~FRAME_TURNING;
  f->state = 0;
  refresh_icon(f);
  D_UPSTAT_SetHeroPosition(St_GetLocalMapId(f->entity), St_Get2D_X(f->entity), St_Get2D_Y(f->entity),
                           St_GetDir(f->entity));
}

void stepInterpolation(FrameCtrl* f) {
  RwV3d pos = position(f);
  const f32 n = f32(f->framesLeft);
  // Worked out anew from the position actually reached, so a frame held back by a collision is
  // made up for in those that follow.
  RwV3d d{(f->targetPos.x - pos.x) / n, (f->targetPos.y - pos.y) / n, (f->targetPos.z - pos.z) / n};
  if ((f->status & FRAME_GRAVITY) && !(f->status & FRAME_CLIMBING)) k_collisionSphere(&pos, &d, f->heightOffset);
  pos.x += d.x;
  pos.y += d.y;
  pos.z += d.z;
  set_position(f, pos);
  if (--f->framesLeft > 0) return;
  // x and z snap to the target, while the height stays where the movement arrived.
  f->targetPos.y = pos.y;
  set_position(f, f->targetPos);
  // From here on the entity stands in the new cell; localJumpCheck, ownCell and the report below
  // depend on it.
  set_cell(f, f->targetLmap, f->targetX, f->targetY);
  localJumpCheck(f);
  f->status &= ~FRAME_MOVING;
  if (f->status & FRAME_TURNDOWN_AT_END) {
    f->side = createTurndownCamera(f->process, CameraA, 15, 0, 0.0f);
    f->status &= ~FRAME_TURNDOWN_AT_END;
    f->state = 4;
  } else {
    f->state = 0;
  }
  if (f->status & FRAME_LEDGE_DROP) {
    nego_off(NEGO_CAMERA);
    f->status = (f->status & ~FRAME_LEDGE_DROP) | FRAME_LANDING_SHAKE;
  }
  if (f->status & FRAME_SMALL_STEP) {
    nego_off(NEGO_CAMERA);
    f->status &= ~FRAME_SMALL_STEP;
  }
  remove_head(f);
  f->ownCell = entity_cell(f);
  refresh_icon(f);
  // With an expected fall the report is put off, and with a closing camera move state 4 makes it.
  if (f->state == 0 && !(f->status & FRAME_FALL_EXPECTED)) report_position(f, true);
}

// Starts the head command's action; a refused one is removed at once.
void execute(FrameCtrl* f) {
  if (f->commandNum <= 0) return;
  const u32 word = f->queue[0];
  const u32 kind = word >> 16, arg = word & 0xFFFF;
  const s32 facing = St_GetDir(f->entity) & 3;
  s32 ok = 0;
  // Relative kinds become map directions by adding the facing: facing 3 with kind 2, a step to the
  // left, gives (3 + 1) % 4 = 0.
  if (kind >= 1 && kind <= 4) ok = frameMove(f, (facing + s32(kind) - 1) % 4, s32(arg), 1, kind);
  else if (kind == 5 || kind == 6) ok = frameMove(f, kind == 5 ? 4 : 5, s32(arg), 1, kind);
  else if (kind >= 7 && kind <= 10) ok = frameMove(f, (facing + s32(kind) - 7) % 4, s32(arg), 1, kind);
  else if (kind == 11) ok = frameTurn(f, s32(arg), 90.0f);
  else if (kind == 12) ok = frameTurn(f, s32(arg), -90.0f);
  else if (kind == 13) ok = frameTurn(f, s32(arg), 180.0f);
  else if (kind >= 14 && kind <= 17) ok = frameMove(f, (facing + s32(kind) - 14) % 4, s32(arg), 0, kind);
  else if (kind == 18 || kind == 19) ok = frameMove(f, kind == 18 ? 4 : 5, s32(arg), 0, kind);
  else if (kind == 20 || kind == 21) {
    // Kinds 20 and 21 go forward and back, pass through blocking objects and skip the next start
    // of the event script.
    ok = frameMove(f, (facing + (kind == 21 ? 2 : 0)) % 4, s32(arg), -1, kind);
    if (ok) k_getDngWk()->skipScript = 1;
  } else if (kind == 22) ok = frameJump(f, facing, s32(arg >> 8), s32(arg & 0xFF));
  else if (kind >= 23 && kind <= 26) ok = frameKnockBack(f, (facing + s32(kind) - 23) % 4, s32(arg & 0xFF));
  if (!ok) remove_head(f);
}

ProcWord frameCtrlProc(ProcessRecord* self) {
  FrameCtrl* f = static_cast<FrameCtrl*>(self->data);
  if (!f) return PROC_END;
  // States 0 to 3 accept commands. The state a command sets is handled by the switch below in the
  // same tick, so a step's first frame is not lost.
  if (f->state >= 0 && f->state <= 3) execute(f);
  switch (f->state) {
    case 0:
      f->noActionStart = u32(vostGameTickCount);
      f->state = 1;
      break;
    case 1:
      f->floorContact = 0;
      f->state = 2;
      break;
    case 2: f->state = 3; break;
    case 3: break;
    case 4:
      // State 4 waits until the camera process is gone, while state 5 also goes on when its
      // process reports status 3.
      if (f->side && existProcess(f->side)) break;
      f->side = nullptr;
      if (!(f->status & FRAME_FALL_EXPECTED)) report_position(f, true);
      f->state = 0;
      break;
    case 5:
      if (f->side && existProcess(f->side) && getProcessStat(f->side) != 3) break;
      f->side = nullptr;
      f->state = 6;
      stepInterpolation(f);
      break;
    case 6: stepInterpolation(f); break;
    case 7: turnStep(f); break;
    case 8: jumpFlight(f, false); break;
    case 9: {
      if (f->landing && existProcess(f->landing) && getProcessStat(f->landing) != 3) break;
      f->landing = nullptr;
      remove_head(f);
      nego_off(NEGO_CAMERA);
      nego_off(NEGO_JUMP);
      if (f->status & FRAME_FALL_EXPECTED) {
        f->state = 0;
      } else {
        report_position(f, false);
        f->state = 0;
      }
      break;
    }
    case 10: jumpFlight(f, true); break;
    case 11: return PROC_END;
    // State 12 returns before gravityStep, so the entity hangs still and takes no commands.
    case 12: return PROC_CONTINUE;
    default: break;
  }
  gravityStep(f);
  return PROC_CONTINUE;
}

void frameCtrlDell(ProcessRecord* self) {
  auto* f = static_cast<FrameCtrl*>(self->data);
  if (!f) return;
  if (f->frame) {
    // The camera controller's frame may still hang under it; it is that controller's to destroy.
    while (RwFrame* c = f->frame->child) RwFrameRemoveChild(c);
    RwFrameDestroy(f->frame);
  }
  custom_free(f);
  self->data = nullptr;
}

// Its data is the frame process itself, not memory of its own, which is why it is registered
// without a destructor.
ProcWord axisDraw(ProcessRecord* self) {
  FrameCtrl* f = ctrl(static_cast<ProcessRecord*>(self->data));
  if (!f || !f->frame) return PROC_CONTINUE;
  const RwMatrix& m = f->frame->modelling;
  const RwV3d* rows[3] = {&m.right, &m.up, &m.at};
  for (s32 i = 0; i < 3; ++i)
    H_PxlDbgPrint(16.0f, 36.0f + 12.0f * f32(i), "%f %f %f", double(rows[i]->x), double(rows[i]->y),
                    double(rows[i]->z));
  return PROC_CONTINUE;
}

}  // namespace

ProcessRecord* k_createFrameCtrl_(ProcessRecord* parent, u16 entity, s32 debug, f32 heightOffset) {
  auto* f = static_cast<FrameCtrl*>(custom_calloc(1, sizeof(FrameCtrl), MEM_CATEGORY_GAME, "k_frame", __LINE__));
  if (!f) return nullptr;
  ProcessRecord* p = regProcess__(parent, 10, "frame controler", frameCtrlProc, frameCtrlDell, f);
  if (!p) {
    custom_free(f);
    return nullptr;
  }
  f->process = p;
  f->state = 3;
  f->status = FRAME_GRAVITY;
  f->entity = entity;
  f->heightOffset = heightOffset;
  // The hit map is taken over once; a later change of area has to come through k_frameSetHit2D.
  f->hit2d = k_getDngWk()->hit2d;
  f->frame = RwFrameCreate();
  if (!f->frame) {
    // Ending the process lets frameCtrlDell free the work, so it must not be freed here again.
    killProcess(p);
    return nullptr;
  }
  fall_state() = FallState{0.0f, 0.0f, 1.0f, 1};
  if (debug == 1) regProcess__(p, 1055, "frame axis draw", axisDraw, nullptr, p);
  return p;
}

FrameCtrl* k_frameGetCtrl(ProcessRecord* frame) { return ctrl(frame); }

s32 k_frameRegistCommand(ProcessRecord* frame, u32 command, s32 force) {
  FrameCtrl* f = ctrl(frame);
  if (!f || f->commandNum >= FRAME_QUEUE_MAX) return 0;
  // Without force a command is taken only into an empty queue; with force it may wait behind
  // others up to the queue's limit.
  if (!force && f->commandNum > 0) return 0;
  f->queue[f->commandNum++] = command;
  return 1;
}
u32 k_frameGetPrevCommand(ProcessRecord* frame) {
  FrameCtrl* f = ctrl(frame);
  return f ? f->lastCommand >> 16 : 0;
}
RwFrame* k_frameGetRwFrame(ProcessRecord* frame) {
  FrameCtrl* f = ctrl(frame);
  return f ? f->frame : nullptr;
}
void k_frameGetTrans(ProcessRecord* frame, RwV3d* out) {
  FrameCtrl* f = ctrl(frame);
  if (f && out) *out = position(f);
}
void k_frameSetHit2D(ProcessRecord* frame, Hit2DMap* map) {
  if (FrameCtrl* f = ctrl(frame)) {
    f->hit2d = map;
    // The remembered cell points into the previous map, so it must not outlive it.
    f->ownCell = nullptr;
  }
}
void k_frameSetLookat(ProcessRecord* frame, s32 dir) {
  FrameCtrl* f = ctrl(frame);
  if (!f || dir < 0 || dir > 3) return;
  set_orientation(f, dir);
  St_SetDir(f->entity, u16(dir));
}
u32 k_frameGetStatus(ProcessRecord* frame) {
  FrameCtrl* f = ctrl(frame);
  return f ? f->status : 0;
}
void k_frameSetStatus(ProcessRecord* frame, u32 bits) {
  if (FrameCtrl* f = ctrl(frame)) f->status |= bits;
}
void k_frameResetStatus(ProcessRecord* frame, u32 bits) {
  if (FrameCtrl* f = ctrl(frame)) f->status &= ~bits;
}

// After an action, states 0, 1 and 2 report its kind with 200, 100 and 0 added: a turn just
// finished reads 210, then 110, then 10. While moving, the direction 0-5 is returned, and for
// turns 6 or 7. A missing controller gives -1.
s32 k_frameGetMoveStat(ProcessRecord* frame) {
  FrameCtrl* f = ctrl(frame);
  if (!f) return -1;
  if (f->status & FRAME_ON_ROPE) return 8;
  switch (f->state) {
    case 0: case 1: case 2: {
      const s32 base = f->state == 0 ? 200 : f->state == 1 ? 100 : 0;
      const u32 k = f->lastCommand >> 16;
      if (k >= 11 && k <= 13) return base + 10;
      if (k == 22) return base + 12;
      if (k >= 23 && k <= 26) return base + 13;
      return base + 11;
    }
    case 3: return FRAME_MOVE_IDLE;
    case 4: case 5: case 6: return f->moveDir;
    case 7: return f->turnAngle < 0.0f ? 7 : 6;
    case 8: case 9: return 8;
    case 10: return 9;
    default: return -1;
  }
}

s32 k_frameGetMoveDisableStat(ProcessRecord* frame) {
  FrameCtrl* f = ctrl(frame);
  if (!f) return 1;
  switch (f->state) {
    case 4: case 5: case 6: case 7: case 8: case 10: return 1;
    default: break;
  }
  if (f->floorContact) return 0;
  const Hit2DCell* own = f->ownCell;
  // In a standing pit the entity may move even without floor contact, as long as the wall is
  // unbroken.
  const bool pit = own && (own->type & HIT2D_SPECIAL) && !(own->type & HIT2D_EXIT) && special_kind(own) == 4 &&
                   !wall_broken(f);
  return pit ? 0 : 1;
}

void k_frameAdjustV3d(ProcessRecord* frame) {
  FrameCtrl* f = ctrl(frame);
  if (!f) return;
  RwV3d pos{};
  const u16 e = f->entity;
  // If the cell has no 3D position, the entity stays where it is.
  if (!k_hit2d2V3d(&pos, St_GetLocalMapId(e), St_Get2D_X(e), St_Get2D_Y(e))) return;
  pos.y += f->heightOffset;
  set_position(f, pos);
  refresh_icon(f);
}

Hit2DCell* k_frameGetHit2dCell_L(ProcessRecord* frame, s32 x, s32 y) {
  FrameCtrl* f = ctrl(frame);
  return f ? cell(f, St_GetLocalMapId(f->entity), x, y) : nullptr;
}

// Sides count from the facing: 0 ahead, 1 left, 2 behind, 3 right. A negative side gives the
// entity's own cell.
Hit2DCell* k_frameGetSideCell_L(ProcessRecord* frame, s32 side) {
  FrameCtrl* f = ctrl(frame);
  if (!f) return nullptr;
  if (side < 0) return entity_cell(f);
  u16 l = St_GetLocalMapId(f->entity), x = St_Get2D_X(f->entity), y = St_Get2D_Y(f->entity);
  k_hit2dGetRelativePos((St_GetDir(f->entity) + side) % 4, 1, &l, &x, &y);
  return cell(f, l, x, y);
}

void k_frameGetRelativePos(ProcessRecord* frame, s32 relDir, s32 count, u16* layer, u16* x, u16* y) {
  FrameCtrl* f = ctrl(frame);
  if (!f || !layer || !x || !y) return;
  *layer = St_GetLocalMapId(f->entity);
  *x = St_Get2D_X(f->entity);
  *y = St_Get2D_Y(f->entity);
  // The outputs already hold the entity's own cell, which is the starting point for the count.
  k_hit2dGetRelativePos((St_GetDir(f->entity) + relDir) % 4, count, layer, x, y);
}

u32 k_frameGetKeyAction(ProcessRecord* frame) {
  FrameCtrl* f = ctrl(frame);
  return f ? f->keyAction : 0;
}
u32 k_frameGetNoActionTime(ProcessRecord* frame) {
  FrameCtrl* f = ctrl(frame);
  // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
  // ticks.
  return f ? u32(vostGameTickCount) - f->noActionStart : 0;
}
void k_frameClearNoActionTime(ProcessRecord* frame) {
  if (FrameCtrl* f = ctrl(frame)) f->noActionStart = u32(vostGameTickCount);
}
s32 k_frameGetWalkCount(ProcessRecord* frame) {
  FrameCtrl* f = ctrl(frame);
  return f ? f->walkCount : 0;
}
void k_frameSetWalkCount(ProcessRecord* frame, s32 n) {
  if (FrameCtrl* f = ctrl(frame)) f->walkCount = n;
}
// The log is what the conditional report compares with: entering the current cell suppresses the
// next report, another cell brings it about, unless one is pending anyway.
void k_frameSetPositionLog(ProcessRecord* frame, u16 gmap, u16 lmap, u16 x, u16 y) {
  if (FrameCtrl* f = ctrl(frame)) {
    f->logGmap = gmap;
    f->logLmap = lmap;
    f->logX = x;
    f->logY = y;
  }
}

// Lets a movement made outside frameMove count as a step, with the key action and the turn counts
// reset.
void k_frameStepBookkeeping(ProcessRecord* frame) {
  if (FrameCtrl* f = k_frameGetCtrl(frame)) bookkeeping(f, 0);
}
