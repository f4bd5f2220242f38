/*
 * Animates a placed model over a number of frames while keeping its status entity in line with it.
 * Each start function fills a work block and registers a process, which covers the remaining
 * distance or angle divided by the remaining frames on each run. When a step or turn completes,
 * the exact end value is written to model and entity, and the objects linked directly under the
 * model get the same change of cell or facing. Both processes share one destroy callback, which
 * also calls k_changeIcon2D.
 */
#include "dungeon/k_movepos.h"

#include <cmath>
#include <cstdio>

#include "core/memory.h"
#include "core/vosttask.h"
#include "dungeon/k_dffctl.h"
#include "dungeon/k_dngwk.h"
#include "dungeon/k_hit2d.h"
#include "dungeon/pending.h"
#include "engine/core/rwframe.h"
#include "state/vost_dat.h"

namespace {

struct MovePositionWork {
  s32 state;  // 0 start a step, 1 stepping, 2 finished
  // Status entity of the model. It is range-checked on every run, so a model without a valid one
  // ends the process on its first run.
  s32 slot;
  ProcessRecord* model;
  s16 direction;
  s16 framesLeft;
  s16 framesPerStep;
  s16 targetX, targetY;
  u16 stepsLeft;
  RwV3d target;
};

struct TurnPositionWork {
  s32 state;  // 0 turning, 1 finished
  s32 slot;
  ProcessRecord* model;
  s16 sense;
  s16 framesLeft;
  f32 total;
  f32 turned;
};

// The lower bound keeps the divisions by framesLeft away from zero, and the upper one fits the s16
// fields: 0 becomes 1 and 40000 becomes 32767.
s16 clamp16(s32 n) { return s16(n < 1 ? 1 : n > 0x7FFF ? 0x7FFF : n); }

// The cell one step from (x, y) in the direction (4 and 5 keep the cell).
void step_cell(s32 dir, s32* x, s32* y) {
  if (dir == 0) --*y;
  if (dir == 1) --*x;
  if (dir == 2) ++*y;
  if (dir == 3) ++*x;
}

bool entity_ok(s32 e) { return e >= 0 && e <= DNG_CBUFF_LAST; }

// A cell with the link bit stands for the cell its second word names.
void follow_link(u16 entity) {
  const Hit2DCell* c = k_hit2dGetHitCell(St_GetLocalMapId(entity), St_Get2D_X(entity), St_Get2D_Y(entity));
  if (!c || !(c->type & 0x10)) return;
  St_SetLocalMapId(entity, u16((c->param >> 16) & 0xF));
  St_Set2D_X(entity, u16(c->param & 0xFF));
  St_Set2D_Y(entity, u16((c->param >> 8) & 0xFF));
}

// Every object model of the current world slot linked under the model.
template <class F>
void each_linked(ProcessRecord* model, F f) {
  DngWk* wk = k_getDngWk();
  const s32 slot = wk->worldSlot;
  if (slot < 0 || slot >= DNG_WORLD_SLOTS) return;
  const s32 n = wk->objectNum[slot] < 0 ? 0 : wk->objectNum[slot] > DNG_OBJECT_MAX ? DNG_OBJECT_MAX : wk->objectNum[slot];
  for (s32 i = 0; i < n; ++i) {
    ProcessRecord* m = wk->object[slot][i].first;
    if (m && m != model && k_dffGetLinkParent(m) == model) f(m);
  }
}

void dell(ProcessRecord* self) {
  k_changeIcon2D(k_getDngWk()->frameCtl);
  custom_free(self->data);
  self->data = nullptr;
}

// State 0 falls through into the stepping code, so a step of n frames takes n runs, the first of
// them included. The end position is built from the entity's stored position, not from the model.
ProcWord move_proc(ProcessRecord* self) {
  auto* w = static_cast<MovePositionWork*>(self->data);
  if (!w || w->state == 2 || !entity_ok(w->slot)) return PROC_END;
  const u16 e = u16(w->slot);
  if (w->state == 0) {
    f32 p[3];
    St_GetPos(e, p);
    w->target = RwV3d{p[0], p[1], p[2]};
    s32 x = St_Get2D_X(e), y = St_Get2D_Y(e);
    step_cell(w->direction, &x, &y);
    // Negative coordinates are refused before the cast, because -1 as u16 would ask for column
    // 65535.
    const Hit2DCell* cell =
        x < 0 || y < 0 ? nullptr : k_hit2dGetHitCell(St_GetLocalMapId(e), u16(x), u16(y));
    if (!cell) {
      // Without a cell to enter, the whole move ends here and the remaining steps are dropped.
      w->state = 2;
      return PROC_CONTINUE;
    }
    const RwV3d& at = k_dirMatrix[w->direction].at;
    // One cell is 2 units wide. Directions 0 to 3 take their height from the cell entered; 4 and 5
    // stay in the cell, so theirs comes from the direction vector.
    w->target.x += 2.0f * at.x;
    w->target.z += 2.0f * at.z;
    if (w->direction >= 4)
      w->target.y += 2.0f * at.y;
    else
      w->target.y = cell->height;
    w->targetX = s16(x);
    w->targetY = s16(y);
    w->framesLeft = w->framesPerStep;
    w->state = 1;
  }
  RwV3d pos{};
  k_dffGetTrans(&pos, w->model);
  // Dividing what is left by the frames left gives an even speed: 2 units over 4 frames moves 2/4,
  // 1.5/3, 1/2 and 0.5/1, which is 0.5 each time.
  const f32 n = f32(w->framesLeft);
  pos.x += (w->target.x - pos.x) / n;
  pos.y += (w->target.y - pos.y) / n;
  pos.z += (w->target.z - pos.z) / n;
  k_dffSetTrans(w->model, &pos);
  St_SetPos(e, &pos.x);
  --w->framesLeft;
  if (w->framesLeft >= 1) return PROC_CONTINUE;
  // Writes the exact target so that rounding does not build up from step to step.
  k_dffSetTrans(w->model, &w->target);
  St_SetPos(e, &w->target.x);
  St_Set2D_X(e, u16(w->targetX));
  St_Set2D_Y(e, u16(w->targetY));
  each_linked(w->model, [&](ProcessRecord* m) {
    const s32 le = k_dffGetCBuffId(m);
    if (!entity_ok(le)) return;
    s32 x = St_Get2D_X(u16(le)), y = St_Get2D_Y(u16(le));
    step_cell(w->direction, &x, &y);
    St_Set2D_X(u16(le), u16(x));
    St_Set2D_Y(u16(le), u16(y));
    follow_link(u16(le));
    std::printf("message(talven) -- Link object moved. (obj = %d)\n", k_dffGetId(m));
  });
  // Must come before the next step, which looks up its cell from the entity's map and coordinates.
  follow_link(e);
  --w->stepsLeft;
  w->state = w->stepsLeft > 0 ? 0 : 2;
  return PROC_CONTINUE;
}

ProcWord turn_proc(ProcessRecord* self) {
  auto* w = static_cast<TurnPositionWork*>(self->data);
  if (!w || w->state != 0 || !entity_ok(w->slot)) return PROC_END;
  const u16 e = u16(w->slot);
  // 90 degrees over 50 frames gives 1.8 degrees a run.
  const f32 step = (w->total - w->turned) / f32(w->framesLeft);
  if (RwFrame* f = k_dffGetFrame(w->model)) {
    RwMatrix* m = RwFrameGetMatrix(f);
    // The position is copied before the matrix changes. Moving to the origin, rotating and moving
    // back turns the model on the spot; the rotation alone would swing it around the origin.
    const RwV3d pos = m->pos, back{-pos.x, -pos.y, -pos.z}, yAxis{0.0f, 1.0f, 0.0f};
    RwFrameTranslate(f, &back, rwCOMBINEPOSTCONCAT);
    RwFrameRotate(f, &yAxis, step, rwCOMBINEPOSTCONCAT);
    RwFrameTranslate(f, &pos, rwCOMBINEPOSTCONCAT);
  }
  w->turned += step;
  --w->framesLeft;
  if (w->framesLeft > 0) return PROC_CONTINUE;
  // Quarter turns with their sign: 90 gives 1 and -90 gives -1. Adding 4 below keeps the remainder
  // from going negative, so direction 0 turned by -1 becomes 3.
  const s32 q = (s32(std::floor(std::fabs(w->total))) % 360 / 90) * (w->total < 0 ? -1 : 1);
  const s32 dir = (St_GetDir(e) + q + 4) % 4;
  k_dffSetRotate2(w->model, dir);
  St_SetDir(e, u16(dir));
  // Linked objects turn from their own facing by the same quarter, so their facings relative to
  // the model are kept.
  each_linked(w->model, [&](ProcessRecord* m) {
    const s32 le = k_dffGetCBuffId(m);
    if (!entity_ok(le)) return;
    St_SetDir(u16(le), u16((St_GetDir(u16(le)) + q + 4) % 4));
    std::printf("message(talven) -- Link object turned. (obj = %d)\n", k_dffGetId(m));
  });
  w->state = 1;
  return PROC_CONTINUE;
}

}  // namespace

ProcessRecord* k_startMovePosition(ProcessRecord* parent, ProcessRecord* model, s32 direction, s32 steps,
                                   s32 framesPerStep) {
  // Checked before anything is allocated, because move_proc uses the direction as an index into
  // k_dirMatrix.
  if (direction < 0 || direction > 5) {
    std::printf("vost: move position: direction %d is not one of 0 to 5, nothing moves\n", direction);
    return nullptr;
  }
  auto* w = static_cast<MovePositionWork*>(
      custom_calloc(1, sizeof(MovePositionWork), MEM_CATEGORY_GAME, "k_movepos", __LINE__));
  if (!w) return nullptr;
  w->model = model;
  w->slot = k_dffGetCBuffId(model);
  w->direction = s16(direction);
  w->framesPerStep = clamp16(framesPerStep);
  w->stepsLeft = u16(steps < 1 ? 1 : steps > 0xFFFF ? 0xFFFF : steps);
  ProcessRecord* p = regProcess__(parent, 10, "move position", move_proc, dell, w);
  if (!p) custom_free(w);
  return p;
}

ProcessRecord* k_startTurnPosition(ProcessRecord* parent, ProcessRecord* model, s32 sense, s32 frames) {
  auto* w = static_cast<TurnPositionWork*>(
      custom_calloc(1, sizeof(TurnPositionWork), MEM_CATEGORY_GAME, "k_movepos", __LINE__));
  if (!w) return nullptr;
  w->model = model;
  w->slot = k_dffGetCBuffId(model);
  w->sense = s16(sense);
  w->framesLeft = clamp16(frames);
  w->total = sense == 0 ? 90.0f : -90.0f;
  ProcessRecord* p = regProcess__(parent, 10, "turn position", turn_proc, dell, w);
  if (!p) custom_free(w);
  return p;
}
