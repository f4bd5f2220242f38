// The trap rooms: the boulder that drops and rolls (00), the ceiling lowered step by step (06), the
// two walls that close in (08) and the floor raised step by step (09). The phase word is the level;
// each firing moves the room one level on, and the last level kills the player with a coloured fade.
#include "battle/d_btlctl.h"
#include "core/h_snd.h"
#include "core/vost.h"
#include "adventure/h_fade.h"
#include "dungeon/k_camefct.h"
#include "dungeon/k_dffctl.h"
#include "dungeon/k_dngwk.h"
#include "dungeon/k_frame.h"
#include "dungeon/k_hit2d.h"
#include "dungeon/k_nego.h"
#include "dungeon/k_trap.h"
#include "dungeon/k_trapfx.h"
#include "dungeon/pending.h"
#include "engine/core/rwframe.h"
#include "engine/plugins/rprandom.h"
#include "state/vost_dat.h"

using namespace trapfx;

namespace {

// The model's height (y) or x as it stands; the loaded frame keeps the rest of its place.
RwV3d placeOf(ProcessRecord* model) {
  // A model that no longer exists gives the zero vector; place() then does nothing with it.
  RwV3d p{};
  if (alive(model)) k_dffGetTrans(&p, model);
  return p;
}

void setFrameStatus(u32 bits, bool on) {
  if (ProcessRecord* f = k_dngGetFrameCtrl()) {
    if (on) k_frameSetStatus(f, bits);
    else k_frameResetStatus(f, bits);
  }
}

// The death sequence (states 4 and 5), entered when the move that set the death flag ends.
void death(TrapEffectCtl* t, s32 r, s32 g, s32 b) {
  if (t->state == 4) {
    // The firing function started the fade to the colour along with the last move. Once it is
    // complete, the player's HP goes to 0 and the models are hidden behind it, and the picture
    // comes back over 240 frames.
    if (!H_SyncFade()) return;
    ReqBgm(44);
    St_SetHp(0, 0);
    show(t->model[0], false);
    show(t->model[1], false);
    vost3dDrawFlag(0);
    fade(false, 240, r, g, b);
    if (t->kind != 9) vibrate(250);
    t->state = 5;
    return;
  }
  if (t->state == 5) {
    if (!H_SyncFade()) return;
    k_negoSetActive(k_getDngWk()->nego, 0);
    // The trap counts as ready again, but its last move raised the phase past the highest level (7
    // for kind 09, 6 for 06, 4 for 08), so further firings are refused.
    t->state = 2;
  }
}

// ---- kind 09 ----

constexpr f32 kFloorHome = 8.4f;

void floorLoaded(ProcessRecord*, TrapEffectCtl* t) {
  t->pos = placeOf(t->model[0]);
  t->pos.y = kFloorHome;
  place(t->model[0], t->pos);
  if (t->model[0]) k_dffSetStatus(t->model[0], DFF_ST_DRAW | DFF_ST_LOOP);
}

void floorRun(ProcessRecord*, TrapEffectCtl* t) {
  if (t->state == 3) {
    const bool done = moveStep(&t->pos, t->target, &t->frames);
    place(t->model[0], t->pos);
    if (!done) return;
    // The level goes up only when the move is over. Until then the state is 3 and sync gives 0, so
    // no second firing can start in the middle.
    ++t->phase;
    t->state = t->death ? 4 : 2;
    return;
  }
  death(t, 220, 255, 255);
}
const KindOps kFloor{nullptr, floorLoaded, floorRun, nullptr, 0};

// ---- kind 06 ----

constexpr f32 kCeilingHome = 28.0f;

void ceilingLoaded(ProcessRecord* self, TrapEffectCtl* t) {
  t->pos = placeOf(t->model[0]);
  t->pos.y = kCeilingHome;
  place(t->model[0], t->pos);
  show(t->model[0], true);
  startRumble(self, t);
  se(165);
}

void ceilingRun(ProcessRecord* self, TrapEffectCtl* t) {
  if (t->state == 3) {
    const bool done = moveStep(&t->pos, t->target, &t->frames);
    place(t->model[0], t->pos);
    // A reset move starts at 360 frames, so this happens once, ten frames into it.
    if (t->resetting && t->frames == 350) createTurndownCamera(self, CameraA, 120, 0, 0.0f);
    if (!done) return;
    ++t->phase;
    // The firing at level 4 ends the rumble, so it is started again when the level is reached.
    // After a reset it stays off.
    if (!t->resetting) startRumble(self, t);
    t->state = t->death ? 4 : 2;
    return;
  }
  death(t, 255, 0, 0);
}

void ceilingDell(TrapEffectCtl* t) {
  stopSe(165);
  k_changeIcon2D(k_dngGetFrameCtrl());
  endRumble(t);
}
const KindOps kCeiling{nullptr, ceilingLoaded, ceilingRun, ceilingDell, 0};

// ---- kind 08 ----

constexpr u16 kRowFirst = 7, kRowLast = 17;
// The walls stand 10.5 apart here, centred on x 42.0. The three levels bring that to 6.5, 2.5 and
// -1.5, where they have passed each other.
constexpr f32 kWallHome[2] = {36.75f, 47.25f};

void wallsLoaded(ProcessRecord* self, TrapEffectCtl* t) {
  for (s32 i = 0; i < 2; ++i) {
    RwV3d p = placeOf(t->model[i]);
    p.x = kWallHome[i];
    t->wallX[i] = kWallHome[i];
    place(t->model[i], p);
    show(t->model[i], true);
  }
  startRumble(self, t);
  se(165);
}

void placeWalls(TrapEffectCtl* t) {
  for (s32 i = 0; i < 2; ++i) {
    RwV3d p = placeOf(t->model[i]);
    p.x = t->wallX[i];
    place(t->model[i], p);
  }
}

void wallsRun(ProcessRecord*, TrapEffectCtl* t) {
  if (t->state == 3) {
    if (t->frames > 0) {
      // Each frame covers an equal share of what is left: 36.75 to 38.75 in 120 frames is about
      // 0.0167 a frame. The targets are written exactly at the end, so rounding does not carry
      // over into the next level.
      for (s32 i = 0; i < 2; ++i) t->wallX[i] += (t->wallTarget[i] - t->wallX[i]) / f32(t->frames);
      --t->frames;
    }
    if (t->frames > 0) {
      placeWalls(t);
      return;
    }
    t->wallX[0] = t->wallTarget[0];
    t->wallX[1] = t->wallTarget[1];
    placeWalls(t);
    setFrameStatus(FRAME_NO_WALK_CAMERA, false);
    ++t->phase;
    if (t->death) {
      t->state = 4;
      return;
    }
    // closeColumn may have pushed the player one cell during this level; a reset pushes nobody, so
    // it skips this.
    if (!t->resetting) D_BTLCTL_UpdateHeroPosition();
    t->state = 2;
    return;
  }
  death(t, 255, 0, 0);
}

void wallsDell(TrapEffectCtl* t) {
  stopSe(165);
  endRumble(t);
}
const KindOps kWalls{nullptr, wallsLoaded, wallsRun, wallsDell, 0};

// A column closing: its cells become impassable and a player standing in it is pushed one cell
// toward the room's centre. 1 when he was pushed.
s32 closeColumn(u16 column) {
  // The cells close at the firing, 120 frames before the walls arrive, so the column is already
  // shut while they move.
  for (u16 y = kRowFirst; y <= kRowLast; ++y) k_AddImpass(0, column, y, 0);
  const Player pl = player();
  if (pl.lmap != 0 || pl.x != column || pl.y < kRowFirst || pl.y > kRowLast) return 0;
  // Facing 0, 1, 2, 3: the step that goes toward +x (left columns) or -x (right columns).
  static const u32 kLeft[4] = {FCMD_RIGHT, FCMD_BACK, FCMD_LEFT, FCMD_FORWARD};
  static const u32 kRight[4] = {FCMD_LEFT, FCMD_FORWARD, FCMD_RIGHT, FCMD_BACK};
  // Column 3 with the player facing 2 gives FCMD_LEFT, a step to column 4. The command gets 120
  // frames, the length of the walls' move. The facing indexes the tables, so it has to be 0 to 3.
  queueCommand(column < 5 ? kLeft[pl.dir] : kRight[pl.dir], 120);
  return 1;
}

// ---- kind 00 ----

constexpr u16 kBoulderMap = 36;
constexpr u16 kBoulderStartX = 32, kBoulderY = 3;
constexpr s32 kRollCells = 28;

void boulderCreated(ProcessRecord*, TrapEffectCtl* t) {
  DngWk* wk = k_getDngWk();
  ProcessRecord* m = t->model[0];
  if (!m) return;
  // A world slot out of range falls back to slot 0, which keeps the list accesses below within
  // bounds.
  const s32 slot = wk->worldSlot >= 0 && wk->worldSlot < DNG_WORLD_SLOTS ? wk->worldSlot : 0;
  s32 index = -1;
  // Only a boulder of the area's (made under its reader) goes into the area's list: one made under
  // the trap ends with it.
  const bool area = wk->areaCtl && m->parent == wk->areaCtl;
  if (area && wk->objectNum[slot] >= 0 && wk->objectNum[slot] < DNG_OBJECT_MAX) {
    index = wk->objectNum[slot]++;
    wk->object[slot][index] = DngObjEntry{m, nullptr};
  }
  // The boulder goes on without a status entity when the object buffer is full.
  const s32 e = index >= 0 ? k_searchEmptyObjectCbuff() : -1;
  if (e >= 0) {
    const u16 id = u16(e);
    St_ClearTmpCbuf(id);
    St_SetObjectId(id, u32(index));
    St_SetInfoId(id, u16(k_dffGetId(m)));
    St_SetLockStat(id, 0);
    St_SetExist(id, 1);
    St_SetRadarVisible(id, 1);
    St_SetGlobalMapId(id, kBoulderMap);
    St_SetLocalMapId(id, 0);
    St_Set2D_X(id, kBoulderStartX);
    St_Set2D_Y(id, kBoulderY);
    St_SetDir(id, 1);
    // The link goes both ways: the model learns its entity, and the record keeps the number so
    // that boulderRun can move the entity along with the boulder.
    k_dffSetCBuffId(m, e);
    t->entity = e;
  }
  t->pos = RwV3d{30.0f, 25.0f, 62.0f};
  place(m, t->pos);
  show(m, true);
  // The drop of ten frames at 0.4 brings y from 25.0 to exactly this 21.0. The first ten frames of
  // the roll therefore turn the boulder on the spot, apart from the small random shift in x.
  t->target = RwV3d{30.0f, 21.0f, 62.0f};
  t->bx = kBoulderStartX;
}

// The turn that makes the player face direction 3 (+x), over 11 frames.
void faceTheCorridor() {
  static const u32 kTurn[4] = {FCMD_TURN_RIGHT, FCMD_TURN_AROUND, FCMD_TURN_LEFT, 0};
  const u32 turn = kTurn[player().dir];
  if (turn) queueCommand(turn, 11);
}

void boulderRun(ProcessRecord* self, TrapEffectCtl* t) {
  switch (t->state) {
    case 3:
      // States 3 and 4 belong to the first firing: 60 frames of waiting, then the drop, which ends
      // at level 2.
      if (++t->frames < 60) return;
      vibrate(150);
      se(517);
      t->frames = 0;
      t->state = 4;
      return;
    case 4:
      if (t->frames < 10) {
        ++t->frames;
        t->pos.y -= 0.4f;
        place(t->model[0], t->pos);
        return;
      }
      se(165);
      shake(self, 10, 30, true);
      startRumble(self, t);
      ++t->phase;
      t->state = 2;
      return;
    case 5:
      // The roll takes 10 frames on the spot and 10 for each cell, and the shake outlasts it by 5:
      // 12 cells make 130 frames of rolling and 135 of shaking.
      shake(self, 8, t->cells * 10 + 15, false);
      t->frames = 0;
      t->state = 6;
      return;
    case 6: {
      const RwV3d z{0.0f, 0.0f, 1.0f};
      if (alive(t->model[0])) k_dffRotate(t->model[0], &z, 10.0f);
      if (t->frames < 10) {
        const f32 left = f32(10 - t->frames);
        // The random part, 0 to 0.09, jolts the boulder along x. It does not build up, since each
        // frame steers from the present place to the target again.
        t->pos.x += (t->target.x - t->pos.x) / left + f32(RpRandom() % 10) / 100.0f;
        t->pos.y += (t->target.y - t->pos.y) / left;
        t->pos.z += (t->target.z - t->pos.z) / left;
        place(t->model[0], t->pos);
        // The tenth frame goes on below and picks the next cell at once, so the boulder does not
        // pause between cells.
        if (++t->frames < 10) return;
      }
      if (t->cells <= 0) {
        if (t->escaped) {
          t->frames = 0;
          t->state = 7;
        } else {
          endRumble(t);
          t->state = 9;
        }
        return;
      }
      --t->bx;
      --t->cells;
      if (t->entity >= 0) St_Set2D_X(u16(t->entity), t->bx);
      t->target.x -= 2.0f;
      // Where there is no hit cell the former height is kept.
      if (const Hit2DCell* c = k_hit2dGetHitCell(0, t->bx, kBoulderY)) t->target.y = c->height + 1.0f;
      // The move into the player's own column begins here. It takes 10 frames, as long as the
      // fade, so the colour is full when the boulder reaches him.
      if (!t->escaped && t->cells == 0) {
        stopSe(165);
        se(517);
        fade(true, 10, 255, 0, 0);
        vibrate(250);
      }
      t->frames = 0;
      return;
    }
    case 7:
      if (t->frames < 60) {
        // After an escape the boulder goes on for 60 frames, 18.0 along x and 12.0 down, before it
        // is hidden.
        ++t->frames;
        t->pos.x -= 0.3f;
        t->pos.y -= 0.2f;
        place(t->model[0], t->pos);
        return;
      }
      show(t->model[0], false);
      if (t->entity >= 0) St_SetRadarVisible(u16(t->entity), 0);
      stopSe(165);
      se(517);
      t->endShake = shake(self, 20, 30, true);
      endRumble(t);
      t->state = 8;
      return;
    case 8:
      // The trap becomes ready only after the final shake's process has ended.
      if (t->endShake && existProcess(t->endShake)) return;
      t->endShake = nullptr;
      ++t->phase;
      t->state = 2;
      return;
    case 9: {
      if (!H_SyncFade()) return;
      ReqBgm(44);
      St_SetHp(0, 0);
      k_negoSetActive(k_getDngWk()->nego, 0);
      if (RwFrame* f = CameraA ? RwCameraGetFrame(CameraA) : nullptr) {
        const RwV3d ax{1, 0, 0}, ay{0, 1, 0}, az{0, 0, 1};
        RwFrameRotate(f, &ax, -10.0f, rwCOMBINEPRECONCAT);
        RwFrameRotate(f, &ay, -20.0f, rwCOMBINEPRECONCAT);
        RwFrameRotate(f, &az, -20.0f, rwCOMBINEPRECONCAT);
        RwMatrix* m = RwFrameGetMatrix(f);
        // The position is written straight into the matrix, which RenderWare does not notice by
        // itself; RwFrameUpdateObjects then marks the frame as changed.
        m->pos = RwV3d{-0.678473f, -0.099991f, -0.576294f};
        RwFrameUpdateObjects(f);
      }
      show(t->model[0], false);
      fade(false, 360, 255, 0, 0);
      t->state = 10;
      return;
    }
    case 10:
      if (!H_SyncFade()) return;
      t->counter2 = 0;
      t->state = 11;
      return;
    case 11:
      // Holds for 240 frames after the 360-frame fade. The phase then becomes 3, at which
      // k_trapEffect00 refuses to fire.
      if (++t->counter2 < 240) return;
      ++t->phase;
      t->state = 2;
      return;
    default:
      return;
  }
}

void boulderDell(TrapEffectCtl* t) {
  stopSe(165);
  endRumble(t);
}
const KindOps kBoulder{boulderCreated, nullptr, boulderRun, boulderDell, 0};

}  // namespace

ProcessRecord* k_createTrapEffect00(ProcessRecord* parent) { return create(parent, 0, &kBoulder); }
ProcessRecord* k_createTrapEffect06(ProcessRecord* parent) { return create(parent, 6, &kCeiling); }
ProcessRecord* k_createTrapEffect08(ProcessRecord* parent) { return create(parent, 8, &kWalls); }
ProcessRecord* k_createTrapEffect09(ProcessRecord* parent) { return create(parent, 9, &kFloor); }
s32 k_trapEffect00_sync(ProcessRecord* p) { return sync(p); }
s32 k_trapEffect06_sync(ProcessRecord* p) { return sync(p); }
s32 k_trapEffect08_sync(ProcessRecord* p) { return sync(p); }
s32 k_trapEffect09_sync(ProcessRecord* p) { return sync(p); }

s32 k_trapEffect09(ProcessRecord* p) {
  TrapEffectCtl* t = fireable(p, 9);
  if (!t || t->phase < 1 || t->phase > 6) return 0;
  // Phase 1 takes the first entry, which equals the home height, so the first firing runs its 120
  // frames without raising the floor. Each later one adds 1.02: phase 3 goes to 10.44.
  static const f32 kHeight[6] = {8.4f, 9.42f, 10.44f, 11.46f, 12.48f, 13.5f};
  t->target = t->pos;
  t->target.y = kHeight[t->phase - 1];
  if (t->phase == 6) {
    t->death = 1;
    fade(true, 120, 220, 255, 255);
  }
  t->frames = 120;
  t->state = 3;
  return 1;
}

s32 k_trapEffect09_reset(ProcessRecord* p) {
  const s32 s = sync(p);
  TrapEffectCtl* t = k_trapEffectGetCtl(p);
  // sync gives 0 during a move and 1 at the first level, where the floor is still at home, so a
  // reset is taken only between moves and from level 2 on. The value returned is the one from
  // before the reset.
  if (!t || t->kind != 9 || s < 2 || t->broken) return s;
  t->target = t->pos;
  t->target.y = kFloorHome;
  t->frames = 360;
  t->state = 3;
  return s;
}

s32 k_trapEffect06(ProcessRecord* p) {
  TrapEffectCtl* t = fireable(p, 6);
  if (!t || t->phase < 1 || t->phase > 5) return 0;
  // Each level lowers the ceiling by 0.8 from its home at 28.0, so phase 5 ends at 24.0.
  static const f32 kHeight[5] = {27.2f, 26.4f, 25.6f, 24.8f, 24.0f};
  vibrate(150);
  if (t->phase <= 4) {
    se(150);
  } else {
    se(517);
    t->death = 1;
    // Fade and move both take 120 frames, so the screen is covered about when ceilingRun hands
    // over to death().
    fade(true, 120, 255, 0, 0);
  }
  if (t->phase == 4) {
    setFrameStatus(FRAME_NO_PASSAGE_CAMERA, true);
    endRumble(t);
    createTurndownCamera(p, CameraA, 120, 1, -1.3f);
  }
  t->target = t->pos;
  t->target.y = kHeight[t->phase - 1];
  t->frames = 120;
  t->state = 3;
  return 1;
}

s32 k_trapEffect06_reset(ProcessRecord* p) {
  const s32 s = sync(p);
  TrapEffectCtl* t = k_trapEffectGetCtl(p);
  if (!t || t->kind != 6 || s < 2 || t->broken) return s;
  t->target = t->pos;
  t->target.y = kCeilingHome;
  t->frames = 360;
  t->state = 3;
  // Makes ceilingRun start its camera move and leave the rumble off when the ceiling is back.
  t->resetting = 1;
  stopSe(165);
  setFrameStatus(FRAME_NO_PASSAGE_CAMERA, false);
  endRumble(t);
  return s;
}

s32 k_trapEffect08(ProcessRecord* p) {
  TrapEffectCtl* t = fireable(p, 8);
  if (!t || t->phase < 1 || t->phase > 3) return 0;
  static const f32 kLeft[3] = {38.75f, 40.75f, 42.75f}, kRight[3] = {45.25f, 43.25f, 41.25f};
  // Level 1 closes the outer columns 3 and 7, level 2 closes 4 and 6, which leaves column 5
  // between the walls.
  static const u16 kColumn[2][2] = {{3, 7}, {4, 6}};
  const u32 level = t->phase;
  s32 result = 0;
  vibrate(150);
  if (level <= 2) {
    se(150);
    result |= closeColumn(kColumn[level - 1][0]);
    result |= closeColumn(kColumn[level - 1][1]);
    setFrameStatus(FRAME_NO_WALK_CAMERA, true);
  } else {
    se(517);
    t->death = 1;
    fade(true, 60, 255, 0, 0);
  }
  t->wallTarget[0] = kLeft[level - 1];
  t->wallTarget[1] = kRight[level - 1];
  t->frames = 120;
  shake(p, 10, 120, true);
  t->state = 3;
  // This is 1 when one of the closing columns held the player. The last level closes none and
  // returns 0; there the death flag does the killing.
  return result;
}

s32 k_trapEffect08_reset(ProcessRecord* p) {
  const s32 s = sync(p);
  TrapEffectCtl* t = k_trapEffectGetCtl(p);
  if (!t || t->kind != 8 || s < 2 || t->broken) return s;
  stopSe(165);
  t->frames = 360;
  shake(p, 10, 360, true);
  t->wallTarget[0] = kWallHome[0];
  t->wallTarget[1] = kWallHome[1];
  // These are the columns that levels 1 and 2 close, over the same rows as in closeColumn.
  for (u16 x : {u16(3), u16(4), u16(6), u16(7)})
    for (u16 y = kRowFirst; y <= kRowLast; ++y) k_deleteImpass(0, x, y);
  endRumble(t);
  t->resetting = 1;
  t->state = 3;
  return s;
}

s32 k_trapEffect00(ProcessRecord* p) {
  TrapEffectCtl* t = fireable(p, 0);
  if (!t) return 0;
  // The first firing only drops the boulder and returns 0; the roll needs a second one at phase 2.
  if (t->phase == 1) {
    t->frames = 0;
    t->state = 3;
    faceTheCorridor();
    return 0;
  }
  if (t->phase != 2) return 0;
  // The cells to roll until the player's column; outside the corridor he escapes.
  const Player pl = player();
  s32 c = 0;
  while (c < kRollCells && kBoulderStartX - c != pl.x) ++c;
  // A player at x 20 gives c = 12, so the boulder rolls 12 cells and ends in his column. Columns
  // 32 down to 5 are tried; at x 4 c reaches 28, he has escaped and the boulder rolls all 28
  // cells.
  t->escaped = c < kRollCells ? 0 : 1;
  t->cells = t->escaped ? kRollCells : c;
  t->state = 5;
  faceTheCorridor();
  se(165);
  return t->escaped;
}
