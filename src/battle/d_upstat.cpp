/*
 * Moves the hero's battle target at the start of a step and settles it at the end. D_UPSTAT_Start
 * applies the step to the cell or facing at once and keeps its kind in upstatMode;
 * D_UPSTAT_SetHeroPosition closes it and sets the mode back to 0, so the two must alternate. A
 * step onto an exit is the exception: closing it moves the hero to the linked cell and leaves the
 * mode at UPSTAT_DROP until a second call ends the drop. The bits in upstatBits decide whether a
 * step is charged AP and whether waiting enemies react.
 */
#include "battle/d_upstat.h"

#include <cstdio>
#include <initializer_list>

#include "battle/d_btlctl.h"
#include "battle/d_btltrg.h"
#include "battle/d_btlwk.h"
#include "battle/pending.h"
#include "core/vost_assert.h"
#include "dungeon/k_camefct.h"
#include "dungeon/k_dngwk.h"
#include "dungeon/k_hit2d.h"

namespace {

BtlCtlWork* ctl() { return D_BTLCTL_GetCtlWork(); }

// The cell a packed reference names: x bits 0-7, y 8-15, layer 16-19.
void unpack(u32 ref, BtlTarget* h) {
  // 0x20503 gives x 3, y 5, layer 2. Bits from 20 up are ignored, which leaves room for the
  // ladder's direction in bit 27.
  h->x = u16(ref & 0xFF);
  h->y = u16((ref >> 8) & 0xFF);
  h->lmap = u8((ref >> 16) & 0xF);
}

Hit2DCell* cell_of(const BtlTarget* h) {
  return k_getDngWk()->hit2d ? k_hit2dGetHitCell(h->lmap, h->x, h->y) : nullptr;
}

// The hero's cell in its normal form; 0 when the normal form is off the map.
Hit2DCell* normalise(BtlTarget* h, s32 dir) {
  BtlCellInfo info{};
  info.lmap = h->lmap, info.x = h->x, info.y = h->y;
  // The request names the cell the hero came from, one step back along dir, so the position must
  // already have been advanced when this is called. On a null result the hero keeps the advanced
  // position.
  BtlCellRequest req{BTLREQ_NO_CLIMB, h->lmap, h->x - BTL_DIR_X[dir & 3], h->y - BTL_DIR_Y[dir & 3], dir & 3};
  D_BTLCTL_GetCellInfo(&info, &req);
  if (!info.cell) return nullptr;
  h->lmap = u8(info.lmap), h->x = u16(info.x), h->y = u16(info.y);
  return info.cell;
}

bool in_battle() { return D_BTLCTL_GetBtlWork() != nullptr; }

void reflect() {
  if (!(ctl()->upstatBits & UPSTAT_FREE_CAMERA)) D_UPSTAT_UpdateTargetReflect();
}

s32 global_of(u32 post) {
  s32 gx = 0, gy = 0;
  // Posts are compared by global place, since one place can have different coordinates on
  // different layers. The result has the same packing as `here` in move: (3,5) gives 0x30005.
  D_BTLCTL_GetGlobalPos(&gx, &gy, s32((post >> 16) & 0xF), s32(post & 0xFF), s32((post >> 8) & 0xFF));
  return gx << 16 | (gy & 0xFFFF);
}

void move(BtlCtlWork* c, BtlTarget* h, s32 kind) {
  static const char* const kLog[4] = {"upstat: move forward.\n", "upstat: move left.\n", "upstat: move back.\n",
                                      "upstat: move right.\n"};
  std::printf("%s", kLog[kind - 1]);
  // The kind counts quarter turns from the facing: facing 3 with UPSTAT_LEFT gives (3 + 1) & 3 =
  // 0. Only the step direction changes; h->dir stays, so the hero moves sideways or back without
  // turning.
  const s32 dir = (h->dir + (kind - 1)) & 3;
  h->x = u16(h->x + BTL_DIR_X[dir]);
  h->y = u16(h->y + BTL_DIR_Y[dir]);
  bool normal = true;
  if (c->upstatBits & UPSTAT_ROPE) {
    const DngRopeState& rope = k_getDngWk()->rope;
    s32 gx = 0, gy = 0;
    D_BTLCTL_GetGlobalPos(&gx, &gy, h->lmap, h->x, h->y);
    const s32 here = gx << 16 | (gy & 0xFFFF);
    for (u32 post : {rope.startPost, rope.endPost}) {
      if (post && global_of(post) == here) {
        // The hero takes the post's own layer and cell, and the normalising below is skipped, so
        // the exit and free-AP bits stay as they were.
        unpack(post, h);
        c->upstatBits &= ~UPSTAT_ROPE;
        normal = false;
        break;
      }
    }
    // A rope step that reaches neither post leaves the rope: the step is an ordinary one, so
    // later steps are normalised, their exits seen and their AP charged.
    if (normal) {
      std::printf("upstat: rope step reaches no post.\n");
      c->upstatBits &= ~UPSTAT_ROPE;
    }
  }
  if (normal) {
    const Hit2DCell* cell = normalise(h, dir);
    if (cell && (cell->type & HIT2D_EXIT)) c->upstatBits |= UPSTAT_EXIT;
    // The bit describes the cell just entered, so it is set or cleared on each ordinary step; it
    // keeps the step onto a door cell free of AP.
    if (cell && (cell->type & HIT2D_DOOR_MODEL)) c->upstatBits |= UPSTAT_FREE_AP;
    else c->upstatBits &= ~UPSTAT_FREE_AP;
  }
  reflect();
  if (in_battle() && !(c->upstatBits & (UPSTAT_MOVE_OBJECT | UPSTAT_FREE_AP | UPSTAT_AP_STOPPED)))
    D_BTLWK_UpdateHeroApFromField();
}

}  // namespace

void D_UPSTAT_Start(s32 kind, s32 arg) {
  BtlCtlWork* c = ctl();
  BtlTarget* h = c ? c->hero : nullptr;
  if (!h) return;
  if (c->upstatMode != 0) VOST_ASSERT_FAIL();
  if (kind == UPSTAT_ROPE_STEP) {
    // A rope step is a forward step with a bit set, so the mode stored at the end is
    // UPSTAT_FORWARD.
    c->upstatBits |= UPSTAT_ROPE;
    kind = UPSTAT_FORWARD;
  }
  switch (kind) {
    case UPSTAT_FORWARD:
    case UPSTAT_LEFT:
    case UPSTAT_BACK:
    case UPSTAT_RIGHT: move(c, h, kind); break;
    case UPSTAT_TURN_LEFT:
    case UPSTAT_TURN_RIGHT:
    case UPSTAT_TURN_BACK: {
      static const char* const kLog[3] = {"upstat: turn left.\n", "upstat: turn right.\n", "upstat: turn back.\n"};
      // Quarter turns for left, right and back, in the order of the kinds: from facing 0 they give
      // 1, 3 and 2.
      static const s32 kTurn[3] = {1, 3, 2};
      std::printf("%s", kLog[kind - UPSTAT_TURN_LEFT]);
      h->dir = u8((h->dir + kTurn[kind - UPSTAT_TURN_LEFT]) & 3);
      reflect();
      if (in_battle() && !(c->upstatBits & UPSTAT_AP_STOPPED)) D_BTLWK_UpdateHeroApFromField();
      D_BTLCTL_ClearFocusEnemys();
      break;
    }
    case UPSTAT_LADDER_UP:
    case UPSTAT_LADDER_DOWN: {
      const Hit2DCell* cell = cell_of(h);
      if (cell) {
        // Bit 27 says whether this ladder leads up. The hero moves only when that agrees with the
        // kind asked for; otherwise the cell stays, but the mode is still set.
        const bool up = (cell->param >> 27) & 1u;
        if (up == (kind == UPSTAT_LADDER_UP)) unpack(cell->param, h);
      }
      std::printf(kind == UPSTAT_LADDER_UP ? "upstat: ladder up.\n" : "upstat: ladder down.\n");
      break;
    }
    case UPSTAT_JUMP: {
      BtlWork* w = D_BTLCTL_GetBtlWork();
      // The AP difference is added before the hero moves, because the field is looked up at the
      // cell and facing still held here. Once landed, heroStart is set to the new cell and a new
      // field is requested.
      if (w) w->apUsed += D_BTLWK_GetCalAp(h) - D_BTLTRG_GetApFromField(h, h->lmap, h->x, h->y, h->dir);
      const s32 dir = h->dir & 3;
      for (s32 i = 0; i < arg && i < 16; ++i) {
        // The position is made regular before each single step, so a jump that crosses a layer
        // link goes on from the linked cell. The number of steps is capped at 16, while the 60 AP
        // below are charged whatever the count.
        BtlCellPosition p{h->lmap, h->x, h->y};
        if (D_BTLCTL_GetRegularCellPosition(&p)) h->lmap = u8(p.lmap), h->x = u16(p.x), h->y = u16(p.y);
        h->x = u16(h->x + BTL_DIR_X[dir]);
        h->y = u16(h->y + BTL_DIR_Y[dir]);
      }
      const Hit2DCell* cell = normalise(h, dir);
      if (cell && (cell->type & HIT2D_EXIT)) c->upstatBits |= UPSTAT_EXIT;
      reflect();
      if (w) {
        D_BTLWK_ReqUpdateHeroField();
        D_BTLWK_HeroMinusAp(60);
        w->heroStart[0] = h->lmap, w->heroStart[1] = h->x, w->heroStart[2] = h->y, w->heroStart[3] = h->dir;
      }
      std::printf("upstat: jump. [cell_num:%d]\n", arg);
      break;
    }
    case UPSTAT_KNOCK_BACK:
      std::printf("upstat: knock back.\n");
      reflect();
      break;
    // UPSTAT_DROP ends up here as well: it is set only by D_UPSTAT_SetHeroPosition, and the return
    // leaves the mode unchanged.
    default: VOST_ASSERT_FAIL(); return;
  }
  c->upstatMode = kind;
}

void D_UPSTAT_SetHeroPosition(u16 lmap, u16 x, u16 y, u16 dir) {
  BtlCtlWork* c = ctl();
  BtlTarget* h = c ? c->hero : nullptr;
  std::printf("upstat: set position. [lmap:%d,x:%d,y:%d,dir%d]\n", lmap, x, y, dir);
  if (!h) return;
  auto place = [&] { h->lmap = u8(lmap), h->x = x, h->y = y, h->dir = u8(dir & 3); };
  if (!(c->upstatBits & UPSTAT_SET)) {
    place();
    // An assignment, not an OR: the first placing also clears the other bits.
    c->upstatBits = UPSTAT_SET;
    c->upstatMode = 0;
  } else if (c->upstatMode == 0) {
    place();
  } else {
    // The hero already stands on the exit's linked cell, put there by the previous call. The
    // position passed in is not used to place him; the cell is resolved as a landing instead.
    if (c->upstatMode == UPSTAT_DROP) {
      BtlCellInfo info{};
      info.lmap = h->lmap, info.x = h->x, info.y = h->y;
      BtlCellRequest req{BTLREQ_DROPPED, h->lmap, h->x, h->y, h->dir & 3};
      D_BTLCTL_GetCellInfo(&info, &req);
      if (info.cell) h->lmap = u8(info.lmap), h->x = u16(info.x), h->y = u16(info.y);
      D_ARMCTL_UpdateWallClump();
    } else if (h->lmap != lmap || h->x != x || h->y != y) {
      VOST_ASSERT_FAIL();  // the stepped cell is kept
    }
    c->upstatMode = 0;
  }
  if (c->upstatBits & UPSTAT_EXIT) {
    const Hit2DCell* cell = k_getDngWk()->hit2d ? k_hit2dGetHitCell(lmap, x, y) : nullptr;
    if (cell && (cell->type & HIT2D_EXIT)) {
      // The mode is set again just after being cleared, so D_UPSTAT_Start still counts a step as
      // running until the next call lands the hero. The command panel update in the other branch
      // does not run on this call.
      c->upstatMode = UPSTAT_DROP;
      unpack(cell->param, h);
    } else {
      VOST_ASSERT_FAIL();
    }
    c->upstatBits &= ~UPSTAT_EXIT;
  } else {
    D_CMDPNL_Update();
  }
  D_CMDPNL_UpdatePanelStat();
}

// The exit bit covers the time from the step until its end, and the drop mode the time from there
// to the landing, so the two together report the jump without a gap.
s32 D_UPSTAT_SyncGlobalJump() {
  const BtlCtlWork* c = ctl();
  return c && ((c->upstatBits & UPSTAT_EXIT) || c->upstatMode == UPSTAT_DROP) ? 1 : 0;
}

namespace {
s32 g_free_camera_calls[2];
}  // namespace

void D_UPSTAT_StartFreeCamera() {
  ++g_free_camera_calls[0];
  BtlCtlWork* c = ctl();
  if (!c) return;
  // The free camera may begin only between steps and may not be nested.
  if (c->upstatMode != 0 || (c->upstatBits & UPSTAT_FREE_CAMERA)) VOST_ASSERT_FAIL();
  c->upstatBits |= UPSTAT_FREE_CAMERA;
  std::printf("start free camera.\n");
}

void D_UPSTAT_EndFreeCamera() {
  ++g_free_camera_calls[1];
  BtlCtlWork* c = ctl();
  if (!c) return;
  if (!(c->upstatBits & UPSTAT_FREE_CAMERA)) VOST_ASSERT_FAIL();
  c->upstatBits &= ~UPSTAT_FREE_CAMERA;
  std::printf("finish free camera.\n");
}

s32 D_UPSTAT_FreeCameraCalls(s32 end) { return g_free_camera_calls[end ? 1 : 0]; }

s32 D_UPSTAT_SyncFreeCamera() { return ctl() && (ctl()->upstatBits & UPSTAT_FREE_CAMERA) ? 1 : 0; }

void D_UPSTAT_UpdateFreeCamera() {
  if (D_UPSTAT_SyncFreeCamera() && !existDungeonScriptCameraShake()) D_UPSTAT_UpdateTargetReflect_FreeCamera();
}

void D_UPSTAT_StartMoveObject() {
  BtlCtlWork* c = ctl();
  if (!c) return;
  if (c->upstatBits & UPSTAT_MOVE_OBJECT) VOST_ASSERT_FAIL();
  c->upstatBits |= UPSTAT_MOVE_OBJECT;
  std::printf("start move object.\n");
}

void D_UPSTAT_EndMoveObject() {
  BtlCtlWork* c = ctl();
  if (!c) return;
  if (!(c->upstatBits & UPSTAT_MOVE_OBJECT)) VOST_ASSERT_FAIL();
  c->upstatBits &= ~UPSTAT_MOVE_OBJECT;
  std::printf("finish move object.\n");
}

// A plain bit, not a count: one D_UPSTAT_RegainApUpdate undoes any number of stops.
void D_UPSTAT_StopApUpdate() {
  if (ctl()) ctl()->upstatBits |= UPSTAT_AP_STOPPED;
}
void D_UPSTAT_RegainApUpdate() {
  if (ctl()) ctl()->upstatBits &= ~UPSTAT_AP_STOPPED;
}

namespace {

// Second half of turning a waiting enemy: D_UPSTAT_UpdateTargetReflect breaks the old wait and
// registers this with the target as user data. The wait bit is cleared before the new wait is set.
s32 reflect_cb(EmRefActor*, u32, void* user) {
  auto* t = static_cast<BtlTarget*>(user);
  auto* ew = static_cast<BtlEnemyWork*>(t->typeWork);
  ew->flags &= ~BTLEN_WAIT;
  D_BTLTRG_SetWaitReflect(t);
  return 1;
}

}  // namespace

void D_UPSTAT_UpdateTargetReflect() {
  BtlCtlWork* c = ctl();
  if (!c) return;
  for (BtlTargetNode* n = c->head->next; n != c->tail; n = n->next) {
    BtlTarget* t = n->target;
    if (t->type != BTLTRG_ENEMY) continue;
    auto* ew = static_cast<BtlEnemyWork*>(t->typeWork);
    s32 a = 0, b = 0;
    D_BTLTRG_GetRelativity(t, &a, &b);
    // The difference is taken modulo 4, so a 3 and b 0 give 1. Enemies that already wait in the
    // right direction, are not waiting, or have an action requested are left alone.
    if (((b - a) & 3) != ew->waitDir && (ew->flags & BTLEN_WAIT) && !(t->flags & BTLTRG_ACTION_REQ)) {
      D_EMREF_BreakWait(ew->actor);
      D_EMREF_SetMainThreadDestructor(ew->actor, reflect_cb, t);
    }
  }
}

void D_UPSTAT_UpdateTargetReflect_FreeCamera() { D_UPSTAT_UpdateTargetReflect(); }
