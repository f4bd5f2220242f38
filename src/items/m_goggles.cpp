// The goggles' screen filter ("M_GogglesDraw"): a translucent green overlay that opens from the middle
// line of the screen, stays while the goggles are on and closes towards the middle line when asked,
// with a white scan line along its edges while it moves.
#include "core/h_snd.h"
#include "core/memory.h"
#include "core/vost_assert.h"
#include "core/vosttask.h"
#include "engine/core/rwengine.h"
#include "items/h_shops.h"
#include "ui2d/ui2d_draw.h"

namespace {

void colour(GogglesWork* w, u8 r, u8 g, u8 b, u8 a) {
  for (RwIm2DVertex& v : w->v) v.r = r, v.g = g, v.b = b, v.a = a;
}
// Vertices 0 and 1 form the upper edge, 2 and 3 the lower, in the order the triangle strip and
// both scan lines rely on.
void edges(GogglesWork* w, f32 top, f32 bottom) {
  w->v[0].y = w->v[1].y = top;
  w->v[2].y = w->v[3].y = bottom;
}
// Render states persist between draws, so they are set before each one: alpha blending on, and no
// texture, so the vertex colours show plain.
void states() {
  RwRenderStateSet(rwRENDERSTATESHADEMODE, RwRenderStateWord(rwSHADEMODEGOURAUD));
  RwRenderStateSet(rwRENDERSTATESRCBLEND, RwRenderStateWord(rwBLENDSRCALPHA));
  RwRenderStateSet(rwRENDERSTATEDESTBLEND, RwRenderStateWord(rwBLENDINVSRCALPHA));
  RwRenderStateSet(rwRENDERSTATEVERTEXALPHAENABLE, RwRenderStateWord(TRUE));
  RwRenderStateSet(rwRENDERSTATETEXTURERASTER, nullptr);
}

ProcWord M_GogglesDraw(ProcessRecord* self) {
  auto* w = static_cast<GogglesWork*>(self->data);
  // A request to close takes effect in mode 2, so one made during the opening waits until the
  // filter is fully open.
  if (w->end && w->mode == 2) w->mode = 3, w->frame = 0;
  switch (w->mode) {
    case 0: {
      const f32 z = RwIm2DGetNearScreenZ() - 499.0f, rz = Ui2dRecipZ();
      const f32 xy[4][2] = {{0, 0}, {512, 0}, {0, 448}, {512, 448}};
      for (s32 i = 0; i < 4; ++i) {
        w->v[i] = RwIm2DVertex{};
        w->v[i].x = xy[i][0], w->v[i].y = xy[i][1], w->v[i].z = z, w->v[i].recipZ = rz;
      }
      colour(w, 64, 255, 64, 128);
      w->end = 0;
      w->frame = 0;
      w->mode = 1;
      break;
    }
    case 1:
      if (w->frame == 0) ReqSe(138);
      // Both edges start on the middle line, 224, and part by 28 a frame: frame 4 gives 112 and
      // 336, frame 8 gives 0 and 448, the full height.
      if (w->frame <= 8) edges(w, f32(224 - 28 * w->frame), f32(224 + 28 * w->frame));
      M_Goggles_DrawFilter(self);
      if (w->frame >= 9) w->mode = 2, w->frame = 0;
      else ++w->frame;
      break;
    case 2:
      states();
      RwIm2DRenderPrimitive(rwPRIMTYPETRISTRIP, w->v, 4);
      break;
    case 3:
      if (w->frame == 0) ReqSe(138);
      // The opening in reverse: 0 and 448 at frame 0, 112 and 336 at frame 4, both 224 at frame 8.
      // Frame 9 draws the closed line once more.
      if (w->frame <= 8) edges(w, f32(28 * w->frame), f32(448 - 28 * w->frame));
      M_Goggles_DrawFilter(self);
      if (w->frame >= 9) w->mode = 4;
      ++w->frame;
      break;
    case 4:
      return PROC_END;
    default: break;
  }
  return PROC_CONTINUE;
}

void M_GogglesDrawDel(ProcessRecord* self) {
  custom_free(self->data);
  self->data = nullptr;
}

}  // namespace

// Checks that the process is alive and runs M_GogglesDraw before casting its data, so a handle to
// another kind of process gives null.
GogglesWork* M_GogglesWork(ProcessRecord* filter) {
  return filter && existProcess(filter) && filter->proc == M_GogglesDraw ? static_cast<GogglesWork*>(filter->data) : nullptr;
}

void M_Goggles_DrawFilter(ProcessRecord* filter) {
  GogglesWork* w = M_GogglesWork(filter);
  if (!w) return;
  states();
  colour(w, 255, 255, 255, 255);
  RwIm2DRenderLine(w->v, 4, 0, 1);
  RwIm2DRenderLine(w->v, 4, 2, 3);
  // Puts the green back after the white lines. The strip needs it now, and mode 2 later draws
  // these vertices without setting a colour.
  colour(w, 64, 255, 64, 128);
  RwIm2DRenderPrimitive(rwPRIMTYPETRISTRIP, w->v, 4);
}

ProcessRecord* startM_GogglesDraw(ProcessRecord* parent) {
  auto* w = static_cast<GogglesWork*>(custom_calloc(1, sizeof(GogglesWork), MEM_CATEGORY_GAME, "m_goggles.c", __LINE__));
  if (!w) {
    VOST_ASSERT_FAIL();
    return nullptr;
  }
  ProcessRecord* p = regProcess(parent, "M_GogglesDraw", 2103, M_GogglesDraw, M_GogglesDrawDel, w);
  // The work was not taken over by a process, so it is freed here and the caller gets null.
  if (!p) {
    VOST_ASSERT_FAIL();
    custom_free(w);
  }
  return p;
}

void endM_GogglesDraw(ProcessRecord* filter) {
  GogglesWork* w = M_GogglesWork(filter);
  if (!w) {
    VOST_ASSERT_FAIL();
    return;
  }
  // Just leaves a request; the filter still plays its closing and ends by itself some frames
  // later.
  w->end = 1;
}
