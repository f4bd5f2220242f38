/*
 * Draws flat shadow squares that share one texture, which the control process loads in two stages:
 * first the pack, then the texture inside it. A child process draws the linked list kept in the
 * control's work. Shadows may be created before the texture arrives; they draw untextured until
 * the control process hands it to them. The creator of a shadow gives it back through
 * D_SHDCTL_ReleaseShadow before the control process ends, since the shadow points back at that
 * process to find its list.
 */
#include "battle/d_shdctl.h"

#include "core/h_cdvd.h"
#include "core/h_rwwrap.h"
#include "core/memory.h"
#include "core/vost.h"
#include "core/vost_assert.h"
#include "core/vosttask.h"
#include "engine/core/rpclump.h"
#include "engine/core/rpgeometry.h"
#include "engine/core/rpmaterial.h"
#include "engine/core/rwengine.h"
#include "engine/core/rwframe.h"
#include "engine/core/rwtexture.h"
#include "platform/kernel/kernel.h"

namespace {

void* word(u32 v) { return RwRenderStateWord(v); }

ProcWord D_SHDCTL_Proc(ProcessRecord* p) {
  ShdctlWork* w = D_SHDCTL_Work(p);
  if (!w) return PROC_CONTINUE;
  if (!(w->flags & SHDCTL_REQUESTED)) {
    // The pack has to be in memory before a texture can be asked for by name. Without a read
    // request this test never passes, and the shadows stay untextured.
    if (w->cdvd && H_ReqCdvdReadSync(w->cdvd)) {
      w->req = __H_ReqRwWrapRead(RWWRAP_TEXTURE, "syadou", nullptr, 0, nullptr, nullptr, 0, "effect/");
      w->flags |= SHDCTL_REQUESTED;
    }
  } else if (!(w->flags & SHDCTL_READY) && w->req) {
    s32 done = 0;
    auto* t = static_cast<RwTexture*>(__H_SyncRwWrap(w->req, &done, nullptr));
    if (done) {
      w->req = nullptr;
      // The pack is held until the texture request has finished. Clearing w->req also tells
      // D_SHDCTL_ProcDestroy that there is nothing left to wait for.
      H_CDvdFree(w->cdvd);
      w->cdvd = nullptr;
      w->texture = t;
      // A missing texture leaves the shadows untextured rather than waiting for ever. Shadows made
      // while the texture was still on its way take it now.
      w->flags |= SHDCTL_READY;
      if (t)
        for (Shadow* s = w->head; s; s = s->next)
          if (!s->material->texture) RpMaterialSetTexture(s->material, t);
    }
  }
  return PROC_CONTINUE;
}

ProcWord D_SHDCTL_DrawProc(ProcessRecord* p) {
  // The draw process is registered with null data and borrows the work of its parent, the control
  // process.
  ShdctlWork* w = p->parent ? D_SHDCTL_Work(p->parent) : nullptr;
  if (!w) return PROC_CONTINUE;
  static const u32 kStates[][2] = {{5, 1},  {6, 1},  {8, 0},  {7, 2},  {9, 1},  {10, 3}, {11, 4},
                                   {12, 1}, {13, 3}, {14, 1}, {16, 1}, {17, 0}, {20, 1}};
  for (Shadow* s = w->head; s; s = s->next) {
    if (!(s->flags & 1)) {
      // RenderWare creates geometry locked so that it can be filled; unlocking builds the meshes
      // from the triangles and their materials. Bit 1 limits this to the shadow's first draw.
      RpGeometryUnlock(s->atomic->geometry);
      s->flags |= 1;
    }
    // State 20 is 1 during the callback and 2 after it, so the table is set again for each shadow.
    for (const auto& st : kStates) RwRenderStateSet(s32(st[0]), word(st[1]));
    if (s->atomic->renderCallBack) s->atomic->renderCallBack(s->atomic);
    RwRenderStateSet(20, word(2));
  }
  return PROC_CONTINUE;
}

void D_SHDCTL_ProcDestroy(ProcessRecord* p) {
  ShdctlWork* w = D_SHDCTL_Work(p);
  if (!w) return;
  // The owner releases its shadows first; any left are released here rather than leaked.
  if (w->head || w->req) VOST_ASSERT_FAIL();
  while (w->head) D_SHDCTL_ReleaseShadow(w->head);
  if (w->req) {
    s32 done = 0;
    void* t = nullptr;
    // A texture that arrived after the work was freed would have no owner, so the request is
    // finished here. The count stops the wait if it never completes.
    for (s32 k = 0; k < 100000 && !done; ++k) {
      t = __H_SyncRwWrap(w->req, &done, nullptr);
      if (!done) {
        H_RwTextureReadControl();
        H_RWWRAP_RESUME();  // the reader works in the vertical-sync wait, as in the main loop
        ee_wait_vsync();
        H_RWWRAP_SUSPEND();
      }
    }
    if (t) RwTextureDestroy(static_cast<RwTexture*>(t));
  }
  // This drops the control's own reference; the materials gave up theirs when their shadows were
  // released above.
  if (w->texture) RwTextureDestroy(w->texture);
  if (w->cdvd) H_CDvdFree(w->cdvd);
  custom_free(w);
  p->data = nullptr;
}

}  // namespace

ShdctlWork* D_SHDCTL_Work(ProcessRecord* p) { return p ? static_cast<ShdctlWork*>(p->data) : nullptr; }

ProcessRecord* D_SHDCTL_StartProc(ProcessRecord* parent) {
  auto* w = static_cast<ShdctlWork*>(custom_calloc(1, sizeof(ShdctlWork), MEM_CATEGORY_GAME, "d_shdctl", __LINE__));
  if (!w) return nullptr;
  // From here the process owns w and D_SHDCTL_ProcDestroy frees it; only a failed registration
  // leaves that to this function.
  ProcessRecord* p = regProcess__(parent, 10, "D_SHDCTL", D_SHDCTL_Proc, D_SHDCTL_ProcDestroy, w);
  if (!p) {
    custom_free(w);
    return nullptr;
  }
  w->cdvd = H_ReqCDvdRead("effect/shadow.bin", 1);
  regProcess(p, "D_SHDCTL_DRAW", 1055, D_SHDCTL_DrawProc, nullptr, nullptr);
  return p;
}

Shadow* D_SHDCTL_CreateShadow(ProcessRecord* control, f32 r) {
  ShdctlWork* w = D_SHDCTL_Work(control);
  // Without an engine (the battle's rules run on their own in benchmarks) there is nothing to lay.
  if (!w || !RwEngineInstance || RWSRCGLOBAL(engineStatus) != rwENGINESTATUSSTARTED) return nullptr;
  auto* s = static_cast<Shadow*>(custom_calloc(1, sizeof(Shadow), MEM_CATEGORY_GAME, "d_shdctl", __LINE__));
  if (!s) return nullptr;
  s->control = control;
  s->material = RpMaterialCreate();
  RpGeometry* g = RpGeometryCreate(4, 2, 76);
  RwFrame* f = RwFrameCreate();
  s->atomic = RpAtomicCreate();
  if (!s->material || !g || !f || !s->atomic) {
    if (s->material) RpMaterialDestroy(s->material);
    if (g) RpGeometryDestroy(g);
    if (f) RwFrameDestroy(f);
    if (s->atomic) RpAtomicDestroy(s->atomic);
    custom_free(s);
    return nullptr;
  }
  s->material->color = RwRGBA{255, 255, 255, 254};
  if (w->texture) RpMaterialSetTexture(s->material, w->texture);
  RwV3d* v = g->morphTarget[0].verts;
  v[0] = {-r, -r, 0};
  v[1] = {r, -r, 0};
  v[2] = {-r, r, 0};
  v[3] = {r, r, 0};
  // The corners sit 1/128 inside the texture, at about 0.008 and 0.992, so that sampling stays off
  // its outer edge.
  const f32 lo = 1.0f / 128.0f, hi = 127.0f / 128.0f;
  RwTexCoords* t = g->texCoords[0];
  t[0] = {lo, lo};
  t[1] = {hi, lo};
  t[2] = {lo, hi};
  t[3] = {hi, hi};
  for (s32 i = 0; i < 4; ++i) g->preLitLum[i] = RwRGBA{255, 255, 255, 96};
  // The two triangles share the diagonal from vertex 1 to vertex 2 and wind the same way, so both
  // face the same side.
  RpGeometryTriangleSetVertexIndices(g, &g->triangles[0], 0, 2, 1);
  RpGeometryTriangleSetVertexIndices(g, &g->triangles[1], 1, 2, 3);
  RpGeometryTriangleSetMaterial(g, &g->triangles[0], s->material);
  RpGeometryTriangleSetMaterial(g, &g->triangles[1], s->material);
  RwSphere sphere;
  RpMorphTargetCalcBoundingSphere(&g->morphTarget[0], &sphere);
  g->morphTarget[0].boundingSphere = sphere;
  RpAtomicSetGeometry(s->atomic, g, 0);
  // The atomic holds its own reference to the geometry, so only the one from creation is dropped.
  RpGeometryDestroy(g);
  RpAtomicSetFrame(s->atomic, f);
  // Appending at the tail makes the drawing order the order of creation.
  Shadow** at = &w->head;
  while (*at) at = &(*at)->next;
  *at = s;
  return s;
}

void D_SHDCTL_ReleaseShadow(Shadow* s) {
  if (!s) return;
  if (ShdctlWork* w = D_SHDCTL_Work(s->control)) {
    Shadow** at = &w->head;
    while (*at && *at != s) at = &(*at)->next;
    if (*at) *at = s->next;
  }
  RwFrame* f = RpAtomicGetFrame(s->atomic);
  // The atomic is detached first so that it never refers to a destroyed frame. RpAtomicDestroy
  // does not destroy the frame, hence the separate call.
  RpAtomicSetFrame(s->atomic, nullptr);
  if (f) {
    D_VOST_CheckFrameDestroy(f);
    RwFrameDestroy(f);
  }
  RpAtomicDestroy(s->atomic);
  RpMaterialDestroy(s->material);
  custom_free(s);
}

RwFrame* D_SHDCTL_GetShadowFrame(Shadow* s) { return s ? RpAtomicGetFrame(s->atomic) : nullptr; }

void D_SHDCTL_SetAlpha(Shadow* s, u8 alpha) {
  if (s) s->material->color = RwRGBA{255, 255, 255, alpha};
}
