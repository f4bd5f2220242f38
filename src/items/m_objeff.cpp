// Highlight effects of dungeon objects in screen space: the square, a glowing outline that grows out of
// the target's centre and then fades or pulses, and the grid of green 24-pixel cells that appear one by
// one in random order over the target and vanish the same way when asked.
#include "core/memory.h"
#include "core/vost_assert.h"
#include "core/vosttask.h"
#include "engine/core/rwengine.h"
#include "engine/plugins/rprandom.h"
#include "items/h_shops.h"
#include "ui2d/ui2d_draw.h"

namespace {

// Each effect is a process whose work block holds a mode number and a frame counter, both advanced
// by its own callback. The square steps and draws itself, while the grid splits the job: a
// controller decides which cells are active, and a child process it registers draws them. The two
// grid processes share the cell array, which the controller reaches again through draw_work on
// each pass that changes cells. Start functions allocate the work and hand it to the process,
// whose delete callback frees it; callers then poll or signal through accessors that check the
// handle first.
constexpr s32 GROW = 8;
constexpr s32 CELL = 24;

// Clears the whole vertex before filling it, so fields not set here are zero rather than left over
// from earlier use.
void vertex(RwIm2DVertex& v, f32 x, f32 y, f32 z, u8 r, u8 g, u8 b, u8 a) {
  v = RwIm2DVertex{};
  v.x = x, v.y = y, v.z = z;
  v.recipZ = Ui2dRecipZ();
  v.r = r, v.g = g, v.b = b, v.a = a;
}

void line_states() {
  RwRenderStateSet(rwRENDERSTATESHADEMODE, RwRenderStateWord(rwSHADEMODEGOURAUD));
  RwRenderStateSet(rwRENDERSTATESRCBLEND, RwRenderStateWord(rwBLENDSRCALPHA));
  RwRenderStateSet(rwRENDERSTATEDESTBLEND, RwRenderStateWord(rwBLENDINVSRCALPHA));
  RwRenderStateSet(rwRENDERSTATEVERTEXALPHAENABLE, RwRenderStateWord(TRUE));
  RwRenderStateSet(rwRENDERSTATETEXTURERASTER, nullptr);
}

// The corners are stored in triangle strip order (two at one y, then two at the other), so the
// perimeter runs 0-1-3-2-0; joining them in index order would draw a diagonal.
void outline_lines(RwIm2DVertex* v) {
  RwIm2DRenderLine(v, 4, 0, 1);
  RwIm2DRenderLine(v, 4, 1, 3);
  RwIm2DRenderLine(v, 4, 3, 2);
  RwIm2DRenderLine(v, 4, 2, 0);
}

// Green stays at 255 while red and blue move together, so the colour slides between white (255)
// and green (127).
void recolour(ObjEffOutline& o, u8 rb, u8 a) {
  for (RwIm2DVertex& v : o.v) v.r = rb, v.g = 255, v.b = rb, v.a = a;
}

ProcWord M_ObjEffSquareDraw(ProcessRecord* self) {
  auto* w = static_cast<ObjEffSquareWork*>(self->data);
  switch (w->mode) {
    case 0: {
      // Seven nested outlines make the glow. Sizes change in steps of 2 because half the size is
      // used on each side: a width of 40 gives half-widths 20, 19, 21, 18, 22, 17 and 23, with
      // alpha dropping away from the middle line.
      static const s32 grow[7] = {0, -2, 2, -4, 4, -6, 6};
      static const u8 alpha[7] = {255, 112, 112, 80, 80, 48, 48};
      for (s32 i = 0; i < 7; ++i) {
        ObjDtlRect r = w->rect;
        r.w += grow[i], r.h += grow[i];
        M_ObjEffSquare_InitPrim(&w->outline[i], &r, alpha[i]);
      }
      // Kind 0 grows and then fades out, kind 1 grows and then pulses, and other kinds enter the
      // pulse directly.
      w->mode = u16(w->kind == 0 ? 1 : w->kind == 1 ? 2 : 3);
      w->frame = 0;
      return PROC_CONTINUE;
    }
    case 1:
      if (w->frame <= GROW) {
        for (ObjEffOutline& o : w->outline) M_ObjEffSquare_ExpnPrim(&o, w->frame, GROW);
        // Set at full size, before the fade starts, so a poller sees completion while the square
        // is still visible.
        if (w->frame == GROW) w->done = 1;
      } else if (w->frame < 38) {
        // The fade covers the 30 frames from 8 to 38. At t = 29 red and blue are 132 and an alpha
        // of 255 has dropped to 9; frame 38 draws nothing and moves to the end mode.
        const s32 t = w->frame - GROW;
        for (ObjEffOutline& o : w->outline) recolour(o, u8(255 - t * 128 / 30), u8(o.alpha - o.alpha * t / 30));
      } else {
        w->mode = 4;
        return PROC_CONTINUE;
      }
      break;
    case 2:
      for (ObjEffOutline& o : w->outline) M_ObjEffSquare_ExpnPrim(&o, w->frame, GROW);
      break;
    case 3: {
      const s32 f = w->frame;
      // Falls from 255 at frame 0 to 127 at frame 60, then climbs back to 255 at frame 120, so the
      // value stays within a byte and the wrap to frame 0 causes no jump.
      const u8 c = u8(f < 60 ? 255 - f * 128 / 60 : (f - 60) * 128 / 60 + 127);
      for (ObjEffOutline& o : w->outline) recolour(o, c, o.alpha);
      break;
    }
    case 4:
      return PROC_END;
    default: return PROC_CONTINUE;
  }
  line_states();
  for (ObjEffOutline& o : w->outline) outline_lines(o.v);
  ++w->frame;
  // Tested after the increment, so frame 8, the full-size step, has already been drawn when the
  // pulse takes over.
  if (w->mode == 2 && w->frame > GROW) {
    w->done = 1;
    w->mode = 3;
    w->frame = 0;
  } else if (w->mode == 3 && w->frame > 120) {
    w->frame = 0;
  }
  return PROC_CONTINUE;
}

void M_ObjEffSquareDrawDel(ProcessRecord* self) {
  custom_free(self->data);
  self->data = nullptr;
}

// ---- the grid ----

ProcWord M_ObjEffGridDraw(ProcessRecord* self) {
  auto* d = static_cast<ObjEffGridDrawWork*>(self->data);
  line_states();
  bool any = false;
  for (s32 i = 0; i < d->count; ++i)
    if (d->cell[i].active) {
      M_ObjEffGrid_DrawPrim(&d->cell[i]);
      any = true;
    }
  return any ? PROC_CONTINUE : PROC_END;
}

void M_ObjEffGridDrawDel(ProcessRecord* self) {
  auto* d = static_cast<ObjEffGridDrawWork*>(self->data);
  if (!d) return;
  custom_free(d->cell);
  custom_free(d);
  self->data = nullptr;
}

// The drawing process can end before its controller, so the stored handle is checked for existence
// before its callback and data are read. Callers must accept null.
ObjEffGridDrawWork* draw_work(ObjEffGridWork* w) {
  return w->draw && existProcess(w->draw) && w->draw->proc == M_ObjEffGridDraw
             ? static_cast<ObjEffGridDrawWork*>(w->draw->data)
             : nullptr;
}

void start_draw(ProcessRecord* self, ObjEffGridWork* w) {
  auto* d = static_cast<ObjEffGridDrawWork*>(custom_calloc(1, sizeof(ObjEffGridDrawWork), MEM_CATEGORY_GAME, "m_objeff.c", __LINE__));
  if (!d) return;
  d->count = w->count;
  if (w->count > 0) {
    d->cell = static_cast<ObjEffCell*>(custom_calloc(size_t(w->count), sizeof(ObjEffCell), MEM_CATEGORY_GAME, "m_objeff.c", __LINE__));
    if (!d->cell) {
      custom_free(d);
      return;
    }
  }
  w->draw = regProcess__(self, 2113, "M_ObjEffGridDraw", M_ObjEffGridDraw, M_ObjEffGridDrawDel, d);
  // Without a process no delete callback will run, so the buffers are released here. The null
  // handle makes draw_work return null, and the controller keeps its timing with nothing drawn.
  if (!w->draw) {
    custom_free(d->cell);
    custom_free(d);
  }
}

// Rounds up, so the work is finished by the last frame. Ten cells over 8 frames go 2, 2, then 1 on
// each of the remaining six.
s32 per_frame(s32 left, s32 frames) { return frames > 0 ? (left + frames - 1) / frames : left; }

ProcWord M_ObjEffGridProc(ProcessRecord* self) {
  auto* w = static_cast<ObjEffGridWork*>(self->data);
  // An end request is honoured only once the grid is complete; one made earlier stays in the flag
  // until mode 2 is reached.
  if (w->end && w->mode == 2) w->mode = 3;
  switch (w->mode) {
    case 0:
      for (s32 i = 0; i < w->count; ++i) w->order[i] = -1;
      w->done = 0;
      w->mode = 1;
      return PROC_CONTINUE;
    case 1: {
      if (w->frame == 0) {
        M_MakeRandomList(w->order, w->count);
        start_draw(self, w);
      }
      if (w->frame == 8) {
        // The done count must return to zero here, because the vanishing pass reuses it as its
        // index into the order list.
        w->done = 0, w->frame = 0, w->mode = 2;
        return PROC_CONTINUE;
      }
      w->now = per_frame(w->count - w->done, 8 - w->frame);
      ObjEffGridDrawWork* d = draw_work(w);
      for (s32 n = 0; n < w->now && w->done < w->count; ++n) {
        const s32 k = w->order[w->done++];
        const s32 col = k % w->cols, row = k / w->cols;
        // Cells are laid from the rectangle's top left corner, found from its centre. A width of
        // 100 gives 4 columns starting at x - 50, leaving 4 pixels uncovered on the right.
        const f32 x = f32(w->rect.x - w->rect.w / 2 + CELL * col), y = f32(w->rect.y - w->rect.h / 2 + CELL * row);
        if (!d) continue;
        // Cells take the first free slot, so a slot number reflects order of appearance, not grid
        // position.
        for (s32 i = 0; i < d->count; ++i)
          if (!d->cell[i].active) {
            M_ObjEffGrid_InitPrim(&d->cell[i], x, y);
            d->cell[i].active = 1;
            break;
          }
      }
      break;
    }
    case 2:
      return PROC_CONTINUE;
    case 3:
      // Holds the full grid for 16 more frames before cells start to vanish.
      if (w->frame >= 16) {
        w->frame = 0, w->mode = 4;
        return PROC_CONTINUE;
      }
      break;
    case 4: {
      // A fresh shuffle, now read as slot numbers. It holds each number from 0 to count - 1 once,
      // so every slot gets cleared within 16 frames.
      if (w->frame == 0) M_MakeRandomList(w->order, w->count);
      if (w->frame == 16) {
        w->done = 0, w->frame = 0, w->mode = 5;
        return PROC_CONTINUE;
      }
      w->now = per_frame(w->count - w->done, 16 - w->frame);
      ObjEffGridDrawWork* d = draw_work(w);
      for (s32 n = 0; n < w->now && w->done < w->count; ++n) {
        const s32 k = w->order[w->done++];
        if (d && k >= 0 && k < d->count && d->cell[k].active) d->cell[k].active = 0;
      }
      break;
    }
    case 5:
      return PROC_END;
    default: return PROC_CONTINUE;
  }
  ++w->frame;
  return PROC_CONTINUE;
}

void M_ObjEffGridProcDel(ProcessRecord* self) {
  auto* w = static_cast<ObjEffGridWork*>(self->data);
  if (!w) return;
  custom_free(w->order);
  custom_free(w);
  self->data = nullptr;
}

}  // namespace

// All four corners start on the centre point, so the outline has no extent until
// M_ObjEffSquare_ExpnPrim spreads them.
void M_ObjEffSquare_InitPrim(ObjEffOutline* o, const ObjDtlRect* r, u8 alpha) {
  o->alpha = alpha;
  o->rect = *r;
  const f32 z = RwIm2DGetNearScreenZ() - 299.0f;
  for (RwIm2DVertex& v : o->v) vertex(v, f32(r->x), f32(r->y), z, 127, 255, 127, alpha);
}

void M_ObjEffSquare_ExpnPrim(ObjEffOutline* o, s32 step, s32 steps) {
  // Multiplies before dividing to keep precision in integers: width 40 at step 4 of 8 gives 4 * 20
  // / 8 = 10 pixels each side. The steps argument must not be zero.
  const s32 dx = step * (o->rect.w / 2) / steps, dy = step * (o->rect.h / 2) / steps;
  const f32 x = f32(o->rect.x), y = f32(o->rect.y), z = RwIm2DGetNearScreenZ() - 299.0f;
  const u8 rb = u8(step * 128 / steps + 127);
  vertex(o->v[0], x - f32(dx), y - f32(dy), z, rb, 255, rb, o->alpha);
  vertex(o->v[1], x + f32(dx), y - f32(dy), z, rb, 255, rb, o->alpha);
  vertex(o->v[2], x - f32(dx), y + f32(dy), z, rb, 255, rb, o->alpha);
  vertex(o->v[3], x + f32(dx), y + f32(dy), z, rb, 255, rb, o->alpha);
}

void M_ObjEffGrid_InitPrim(ObjEffCell* c, f32 x, f32 y) {
  const f32 z = RwIm2DGetNearScreenZ() - 299.0f;
  vertex(c->v[0], x, y, z, 19, 204, 58, 128);
  vertex(c->v[1], x + CELL, y, z, 19, 204, 58, 128);
  vertex(c->v[2], x, y + CELL, z, 19, 204, 58, 128);
  vertex(c->v[3], x + CELL, y + CELL, z, 19, 204, 58, 128);
}

void M_ObjEffGrid_DrawPrim(ObjEffCell* c) {
  // Border and fill share the same vertices, so alpha is rewritten before each: 128 for the lines,
  // 64 for the fainter interior.
  for (RwIm2DVertex& v : c->v) v.a = 128;
  outline_lines(c->v);
  for (RwIm2DVertex& v : c->v) v.a = 64;
  RwIm2DRenderPrimitive(rwPRIMTYPETRISTRIP, c->v, 4);
}

// Builds a random permutation of 0 to n - 1 by redrawing until the value differs from all earlier
// entries. Old contents don't matter, and n of zero never reaches the modulo. Redraws grow more
// frequent towards the end of the list, so n should stay small, and it must fit the s16 entries.
void M_MakeRandomList(s16* list, s32 n) {
  for (s32 i = 0; i < n; ++i) {
    bool taken;
    do {
      list[i] = s16(RpRandom() % u32(n));
      taken = false;
      for (s32 k = 0; k < i && !taken; ++k) taken = list[k] == list[i];
    } while (taken);
  }
}

ProcessRecord* startM_ObjEffSquareDraw(ProcessRecord* parent, s32 kind, const ObjDtlRect* rect) {
  auto* w = static_cast<ObjEffSquareWork*>(custom_calloc(1, sizeof(ObjEffSquareWork), MEM_CATEGORY_GAME, "m_objeff.c", __LINE__));
  if (!w) return nullptr;
  w->kind = s16(kind);
  if (rect) w->rect = *rect;
  ProcessRecord* p = regProcess__(parent, 2113, "M_ObjEffSquareDraw", M_ObjEffSquareDraw, M_ObjEffSquareDrawDel, w);
  if (!p) custom_free(w);
  return p;
}

ObjEffSquareWork* M_ObjEffSquareWork(ProcessRecord* task) {
  return task && existProcess(task) && task->proc == M_ObjEffSquareDraw ? static_cast<ObjEffSquareWork*>(task->data)
                                                                         : nullptr;
}

// Returns 0 while growing and 1 from full size on. A kind 0 square ends by itself after its fade,
// and polling a task that is gone raises the assertion.
s32 syncM_ObjEffSquareDraw(ProcessRecord* task) {
  ObjEffSquareWork* w = M_ObjEffSquareWork(task);
  if (!w) {
    VOST_ASSERT_FAIL();
    return 0;
  }
  return w->done;
}

ProcessRecord* startM_ObjEffGridProc(ProcessRecord* parent, const ObjDtlRect* rect) {
  auto* w = static_cast<ObjEffGridWork*>(custom_calloc(1, sizeof(ObjEffGridWork), MEM_CATEGORY_GAME, "m_objeff.c", __LINE__));
  if (!w) return nullptr;
  if (rect) w->rect = *rect;
  // The grid covers at most the screen: a rectangle larger than 512 x 448, or a negative one, would
  // otherwise ask for a huge order array and shuffle.
  const s32 cw = w->rect.w < 0 ? 0 : w->rect.w > 512 ? 512 : w->rect.w;
  const s32 ch = w->rect.h < 0 ? 0 : w->rect.h > 448 ? 448 : w->rect.h;
  // Only whole cells count: 100 x 50 gives 4 x 2 = 8, and the 512 x 448 limit gives 21 x 18 = 378.
  // A side under 24 gives no cells and no order array, yet the process still runs through its
  // modes.
  w->cols = u16(f32(cw) / 24.0f);
  w->rows = u16(f32(ch) / 24.0f);
  w->count = s32(w->cols) * s32(w->rows);
  if (w->count > 0) {
    w->order = static_cast<s16*>(custom_calloc(size_t(w->count), sizeof(s16), MEM_CATEGORY_GAME, "m_objeff.c", __LINE__));
    if (!w->order) {
      custom_free(w);
      return nullptr;
    }
  }
  ProcessRecord* p = regProcess__(parent, 2113, "M_ObjEffGridProc", M_ObjEffGridProc, M_ObjEffGridProcDel, w);
  if (!p) {
    custom_free(w->order);
    custom_free(w);
  }
  return p;
}

ObjEffGridWork* M_ObjEffGridWork(ProcessRecord* task) {
  return task && existProcess(task) && task->proc == M_ObjEffGridProc ? static_cast<ObjEffGridWork*>(task->data) : nullptr;
}

ObjEffGridDrawWork* M_ObjEffGridDrawWork(ProcessRecord* task) {
  ObjEffGridWork* w = M_ObjEffGridWork(task);
  return w ? draw_work(w) : nullptr;
}

// Only raises a flag; the controller still plays the hold and the vanishing before it ends, so the
// task outlives this call.
void endM_ObjEffGridProc(ProcessRecord* task) {
  ObjEffGridWork* w = M_ObjEffGridWork(task);
  if (!w) {
    VOST_ASSERT_FAIL();
    return;
  }
  w->end = 1;
}
