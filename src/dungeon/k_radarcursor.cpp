/*
 * Shows which cell lies a given number of steps ahead of the player. k_radarCursor builds the
 * process, its two marker models and the square; the process waits for the models to load and from
 * then on only renders the square. The calls from outside do the rest: k_radarCursorSetPos finds
 * the cell, moves marker and square and decides whether a jump is possible, while
 * k_radarCursorVisible switches the models and advances the sliding marker. The two share
 * jumpShown, which SetPos sets and the next Visible call acts on.
 */
#include "dungeon/k_radarcursor.h"

#include "core/memory.h"
#include "core/vosttask.h"
#include "dungeon/k_collision.h"
#include "dungeon/k_dffctl.h"
#include "dungeon/k_hit2d.h"
#include "dungeon/k_quadatomic.h"
#include "engine/core/rpclump.h"
#include "engine/core/rpgeometry.h"
#include "engine/core/rpmaterial.h"
#include "engine/core/rwframe.h"
#include "engine/plugins/rpcollis.h"
#include "state/vost_dat.h"

namespace {

const char kSrc[] = "k_radarcursor.c";
constexpr u32 kCategory = 0x40000;
constexpr u32 kShown = DFF_ST_DRAW | DFF_ST_LOOP;
constexpr RwUInt16 kLockVertices = 0x02;
constexpr s32 kSlideSteps = 20;
constexpr f32 kCorner[4][2] = {{0.8f, 0.8f}, {-0.8f, 0.8f}, {0.8f, -0.8f}, {-0.8f, -0.8f}};

// Declared early because work_of recognises a cursor by comparing the process function with this
// one.
ProcWord radar_cursor(ProcessRecord* self);

RadarCursorWork* work_of(ProcessRecord* p) {
  return p && existProcess(p) && p->proc == radar_cursor ? static_cast<RadarCursorWork*>(p->data) : nullptr;
}

// A missing or dead model counts as loaded, so a failed creation cannot hold the cursor in state 0
// for good.
bool model_in(ProcessRecord* m) { return !m || !existProcess(m) || k_dffCheckReadEnd(m); }
ProcessRecord* live(ProcessRecord* m) { return m && existProcess(m) ? m : nullptr; }

ProcWord radar_cursor(ProcessRecord* self) {
  auto* w = static_cast<RadarCursorWork*>(self->data);
  if (!w) return PROC_END;
  switch (w->state) {
    case 0:
      if (!model_in(w->jumpModel) || !model_in(w->pathModel)) break;
      if (ProcessRecord* m = live(w->jumpModel)) k_dffSetMaterialAlphaRatio(m, 0.9f);
      if (ProcessRecord* m = live(w->pathModel)) k_dffSetMaterialAlphaRatio(m, 0.5f);
      w->state = 1;
      break;
    case 1:
      // Both flags must agree: visible is the caller's wish, squareShown is setCursor's verdict on
      // the cell.
      if (w->visible == 1 && w->squareShown == 1 && w->square) RpAtomicRender(w->square);
      break;
    default: return PROC_END;
  }
  return PROC_CONTINUE;
}

void radar_cursor_dell(ProcessRecord* self) {
  auto* w = static_cast<RadarCursorWork*>(self->data);
  if (!w) return;
  if (w->material) RpMaterialDestroy(w->material);
  if (w->square) {
    RwFrame* f = RpAtomicGetFrame(w->square);
    // The frame is detached before it is destroyed, so the atomic never points at a dead frame.
    // The material released above is reference counted, and the square's geometry keeps its own
    // hold on it until it goes.
    RpAtomicSetFrame(w->square, nullptr);
    if (f) RwFrameDestroy(f);
    RpAtomicDestroy(w->square);
  }
  custom_free(w);
  self->data = nullptr;
}

RpAtomic* make_square(RpMaterial* material) {
  RpGeometry* g = RpGeometryCreate(4, 2, 0x49);
  if (!g) return nullptr;
  RpMorphTarget* mt = &g->morphTarget[0];
  // The square's own layout round the origin until it is first placed.
  for (s32 i = 0; i < 4; ++i) {
    mt->verts[i] = RwV3d{kCorner[i][0], 0, kCorner[i][1]};
    if (g->preLitLum) g->preLitLum[i] = RwRGBA{255, 255, 255, 255};
  }
  return k_quadAtomic(g, material);
}

// Lays the square round a position: flat just above it, or with each corner dropped onto the
// collision world. Close to the player a cell far below (down a shaft) gets no square.
void setCursor(RadarCursorWork* w, const RwV3d& pos, bool flat) {
  RpGeometry* g = w->square ? RpAtomicGetGeometry(w->square) : nullptr;
  if (g) {
    RpGeometryLock(g, kLockVertices);
    RpMorphTarget* mt = &g->morphTarget[0];
    for (s32 i = 0; i < 4; ++i) {
      // The corners are world positions, since the square's frame is left unmoved; the small lift
      // keeps the square off the floor's own surface.
      RwV3d c{pos.x + kCorner[i][0], pos.y + 0.05f, pos.z + kCorner[i][1]};
      if (!flat) {
        // The probe runs from 2 above the cell to 3 below it, so a floor deeper than that counts
        // as none.
        RwLine line{{c.x, pos.y + 2.0f, c.z}, {c.x, pos.y - 3.0f, c.z}};
        RwV3d hit{};
        // A corner over no floor at all stays at the cell's own height.
        c.y = (k_collisionLine(&line, &hit) ? hit.y : pos.y) + 0.06f;
      }
      mt->verts[i] = c;
    }
    RpMorphTargetCalcBoundingSphere(mt, &mt->boundingSphere);
    RpGeometryUnlock(g);
    // The atomic keeps the sphere it was given with its geometry; the view's culling reads that one.
    w->square->boundingSphere = mt->boundingSphere;
  }
  f32 player[3] = {};
  St_GetPos(0, player);
  // With the player at height 10, a cell at height 5 is hidden at distance 1 but shown at distance
  // 2.
  w->squareShown = pos.y < player[1] - 4.0f && w->distance < 2 ? 0 : 1;
}

}  // namespace

ProcessRecord* k_radarCursor(ProcessRecord* parent) {
  auto* w = static_cast<RadarCursorWork*>(custom_calloc(1, sizeof(RadarCursorWork), kCategory, kSrc, __LINE__));
  if (!w) return nullptr;
  w->squareShown = 1;
  ProcessRecord* p = regProcess__(parent, 1055, "dungeon radar cursor", radar_cursor, radar_cursor_dell, w);
  if (!p) {
    custom_free(w);
    return nullptr;
  }
  // The models are made after the process because they are its children. Either may be null, and
  // later uses check for that.
  w->jumpModel = k_createDffCTL__(p, "3D/etc/pack/jump.bin", 1054);
  w->pathModel = k_createDffCTL__(p, "3D/etc/pack/jumpr.bin", 1054);
  RwV3d at{};
  k_hit2d2V3d(&at, St_GetLocalMapId(0), St_Get2D_X(0), St_Get2D_Y(0));
  if (w->jumpModel) k_dffSetTrans(w->jumpModel, &at);
  w->material = RpMaterialCreate();
  if (w->material) {
    w->material->color = RwRGBA{0, 255, 0, 64};
    w->square = make_square(w->material);
  }
  // Gives the square a place at the player's own cell before the first k_radarCursorSetPos.
  setCursor(w, at, false);
  return p;
}

s32 k_radarCursorReadEnd(ProcessRecord* cursor) {
  const RadarCursorWork* w = work_of(cursor);
  return !w || w->state >= 1 ? 1 : 0;
}

const RadarCursorWork* k_radarCursorWork(ProcessRecord* cursor) { return work_of(cursor); }

void k_radarCursorVisible(ProcessRecord* cursor, s32 visible) {
  RadarCursorWork* w = work_of(cursor);
  if (!w) return;
  // The model is switched only when the value changes. Hiding also clears jumpShown, and that must
  // come before the next block, which then hides the path model in the same call.
  if (visible != w->visible) {
    if (ProcessRecord* m = live(w->jumpModel)) {
      if (visible == 1) k_dffSetStatus(m, kShown);
      else k_dffResetStatus(m, kShown);
    }
    if (visible != 1) {
      w->distance = 0;
      w->jumpShown = 0;
    }
    w->visible = visible;
  }
  if (w->jumpShown != w->jumpShownBefore) {
    // A newly shown path starts its slide from the beginning.
    if (w->jumpShown == 1) w->slideCounter = 0;
    if (ProcessRecord* m = live(w->pathModel)) {
      if (w->jumpShown == 1) k_dffSetStatus(m, kShown);
      else k_dffResetStatus(m, kShown);
    }
    w->jumpShownBefore = w->jumpShown;
  }
  if (w->jumpShown != 1) return;
  // The counter runs from 0 to 19, so t goes from 0 to 0.95 in steps of 0.05 and then jumps back:
  // a count of 5 places the marker a quarter of the way along.
  if (w->slideCounter >= kSlideSteps) w->slideCounter = 0;
  const f32 t = f32(w->slideCounter) / f32(kSlideSteps);
  RwV3d at{w->slideStart[0] + t * (w->slideEnd[0] - w->slideStart[0]),
           w->slideStart[1] + t * (w->slideEnd[1] - w->slideStart[1]),
           w->slideStart[2] + t * (w->slideEnd[2] - w->slideStart[2])};
  if (ProcessRecord* m = live(w->pathModel)) k_dffSetTrans(m, &at);
  ++w->slideCounter;
}

// Walks cell by cell rather than adding the distance at once, because a link cell on the way can
// move the walk to another layer.
void k_radarCursorSetPos(ProcessRecord* cursor, s32 distance) {
  RadarCursorWork* w = work_of(cursor);
  if (!w) return;
  w->distance = distance;
  const s32 facing = St_GetDir(0) & 3;
  static constexpr s32 dx[4] = {0, -1, 0, 1}, dy[4] = {-1, 0, 1, 0};
  u16 layer = St_GetLocalMapId(0), x = St_Get2D_X(0), y = St_Get2D_Y(0);
  const Hit2DCell* cell = k_hit2dGetHitCell(layer, x, y);
  bool found = false;
  for (s32 n = 1; n <= distance; ++n) {
    const s32 nx = s32(x) + dx[facing], ny = s32(y) + dy[facing];
    // The range is tested before the narrowing: a coordinate of -1 would otherwise turn into
    // 65535.
    const Hit2DCell* c = nx >= 0 && ny >= 0 && nx <= 0xFFFF && ny <= 0xFFFF ? k_hit2dGetHitCell(layer, u16(nx), u16(ny))
                                                                               : nullptr;
    if (!c) break;  // off the map: the cursor stays on the last cell inside it
    x = u16(nx), y = u16(ny), cell = c;
    // The walk goes on from the link's target. A param of 0x00020905 leads to layer 2, x 5, y 9.
    // Links that are also climb cells are not followed.
    if ((c->type & HIT2D_LINK) && !(c->type & HIT2D_CLIMB)) {
      const u16 tl = u16((c->param >> 16) & 0xF), tx = u16(c->param & 0xFF), ty = u16((c->param >> 8) & 0xFF);
      if (const Hit2DCell* t = k_hit2dGetHitCell(tl, tx, ty)) layer = tl, x = tx, y = ty, cell = t;
    }
    // A rope post counts only as the last cell of the walk, 3 to 5 cells away, the same range in
    // which k_shootRopeGun finds one. Its anchor must pass k_diffDir against the direction
    // opposite to the player's facing.
    if (n == distance && distance >= 3 && distance <= 5 && (cell->type & HIT2D_ROPE_POST) && !St_GetExist(0)) {
      const u16 tl = u16((cell->param >> 16) & 0xF), tx = u16(cell->param & 0xFF), ty = u16((cell->param >> 8) & 0xFF);
      const Hit2DCell* t = k_hit2dGetHitCell(tl, tx, ty);
      if (t && k_diffDir(t->param, (facing + 2) & 3)) {
        layer = tl, x = tx, y = ty, cell = t;
        found = true;
      }
    }
  }
  RwV3d at{};
  k_hit2d2V3d(&at, layer, x, y);
  bool flat = false;
  // For this special cell the height comes from k_hit2dGetAroundCell, and the square is laid flat
  // instead of probing the floor.
  if (cell && (cell->type & HIT2D_SPECIAL) && ((cell->param >> 24) & 0xF) == 4 && !(cell->type & HIT2D_EXIT)) {
    if (const Hit2DCell* floor = k_hit2dGetAroundCell(layer, x, y)) at.y = floor->height;
    flat = true;
  }
  if (w->jumpModel && existProcess(w->jumpModel)) k_dffSetTrans(w->jumpModel, &at);
  setCursor(w, at, flat);
  if (found && !St_GetExist(0)) {
    f32 player[3] = {};
    St_GetPos(0, player);
    // The slide begins one unit in front of the player and 0.8 below their position, and ends at
    // the anchor cell.
    w->slideStart[0] = player[0] + f32(dx[facing]) * 1.0f;
    w->slideStart[1] = player[1] - 0.8f;
    w->slideStart[2] = player[2] + f32(dy[facing]) * 1.0f;
    w->slideEnd[0] = at.x, w->slideEnd[1] = at.y, w->slideEnd[2] = at.z;
    w->jumpShown = 1;
  } else {
    w->jumpShown = 0;
  }
}
