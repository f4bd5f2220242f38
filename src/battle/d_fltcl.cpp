#include "battle/d_fltcl.h"

#include <cstdio>

#include "core/d_sysm.h"
#include "core/memory.h"
#include "core/vost_assert.h"
#include "core/vosttask.h"
#include "engine/core/rpclump.h"
#include "engine/core/rpgeometry.h"
#include "engine/core/rpmaterial.h"
#include "engine/core/rwengine.h"

namespace {

void* word(u32 v) { return RwRenderStateWord(v); }

ProcWord D_FLTCL_Proc(ProcessRecord* p) {
  FltclWork* w = D_FLTCL_Work(p);
  if (!w || !w->quad) return PROC_CONTINUE;
  if (w->flags & FLTCL_DEPTH_CHANGED) {
    RpGeometry* g = w->quad->geometry;
    RwV3d* v = g->morphTarget[0].verts;
    v[0] = {0.0f, 0.0f, 0.0f};
    v[1] = {512.0f, 0.0f, 0.0f};
    v[2] = {0.0f, 448.0f, 0.0f};
    v[3] = {512.0f, 448.0f, 0.0f};
    dSprFixPrj(v, dZBufToZDis(w->depth));
    RpGeometryLock(g, 0x1A);
    RpGeometryUnlock(g);
    std::printf("fltcl : change depth.\n");
    w->flags &= ~u32(FLTCL_DEPTH_CHANGED);
  }
  return PROC_CONTINUE;
}

ProcWord D_FLTCL_DrawProc(ProcessRecord* p) {
  FltclWork* w = p->parent ? D_FLTCL_Work(p->parent) : nullptr;
  if (!w || !w->quad) return PROC_CONTINUE;
  if (w->reserved) VOST_ASSERT_FAIL();
  static const u32 kStates[][2] = {{16, 1}, {14, 0}, {17, 0}, {5, 1}, {7, 1}, {9, 1}, {12, 1}, {20, 2}, {6, 1}, {8, 1}};
  for (const auto& s : kStates) RwRenderStateSet(s32(s[0]), word(s[1]));
  if (w->flags & FLTCL_VISIBLE) {
    RwRenderStateSet(rwRENDERSTATESRCBLEND, word(3));
    RwRenderStateSet(rwRENDERSTATEDESTBLEND, word(4));
    if (w->quad->renderCallBack) w->quad->renderCallBack(w->quad);
  }
  return PROC_CONTINUE;
}

void D_FLTCL_ProcDestroy(ProcessRecord* p) {
  FltclWork* w = D_FLTCL_Work(p);
  if (!w) return;
  if (w->quad) dSprRelease(w->quad);
  if (w->material) RpMaterialDestroy(w->material);
  custom_free(w);
  p->data = nullptr;
}

}  // namespace

FltclWork* D_FLTCL_Work(ProcessRecord* p) { return p ? static_cast<FltclWork*>(p->data) : nullptr; }

ProcessRecord* D_FLTCL_StartProc(ProcessRecord* parent) {
  auto* w = static_cast<FltclWork*>(custom_calloc(1, sizeof(FltclWork), MEM_CATEGORY_GAME, "d_fltcl", __LINE__));
  if (!w) return nullptr;
  w->quad = dSprCreate(1, 104);
  w->material = RpMaterialCreate();
  if (w->quad && w->material) {
    dSprSetMat(w->quad, 0, w->material);
    if (RwRGBA* c = w->quad->geometry->preLitLum)
      for (s32 i = 0; i < 4; ++i) c[i] = RwRGBA{255, 255, 255, 254};
  }
  w->depth = 0xFFFF;
  w->flags = FLTCL_DEPTH_CHANGED;
  ProcessRecord* p = regProcess__(parent, 10, "D_FLTCL", D_FLTCL_Proc, D_FLTCL_ProcDestroy, w);
  if (!p) {
    if (w->quad) dSprRelease(w->quad);
    if (w->material) RpMaterialDestroy(w->material);
    custom_free(w);
    return nullptr;
  }
  regProcess(p, "D_FLTCL_Draw", 2079, D_FLTCL_DrawProc, nullptr, nullptr);
  return p;
}

void D_FLTCL_SetDepth(ProcessRecord* p, u16 z) {
  if (FltclWork* w = D_FLTCL_Work(p)) {
    w->depth = z;
    w->flags |= FLTCL_DEPTH_CHANGED;
  }
}

void D_FLTCL_SetColor(ProcessRecord* p, u8 r, u8 g, u8 b, u8 a) {
  FltclWork* w = D_FLTCL_Work(p);
  if (w && w->material) w->material->color = RwRGBA{r, g, b, a};
}

void D_FLTCL_Visible(ProcessRecord* p) {
  if (FltclWork* w = D_FLTCL_Work(p)) w->flags |= FLTCL_VISIBLE;
}

void D_FLTCL_Invisible(ProcessRecord* p) {
  if (FltclWork* w = D_FLTCL_Work(p)) w->flags &= ~u32(FLTCL_VISIBLE);
}
