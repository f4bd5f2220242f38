/*
 * Runs two processes for the dungeon view, each a heap work block with a step function and a
 * destructor handed to regProcess__. The first waits until its billboard file is set up, then
 * creates one sprite that stays until the process goes. The second builds black quads around a
 * point 4.3 units ahead of the player and renders them itself in its step, leaving out the side
 * the player looks through. Both destructors test what the block holds before freeing it, so a
 * partly built block can go through them.
 */
#include "dungeon/k_viewfilter.h"

#include "core/memory.h"
#include "core/vosttask.h"
#include "dungeon/k_hit2d.h"
#include "dungeon/k_quadatomic.h"
#include "engine/core/rpclump.h"
#include "engine/core/rpgeometry.h"
#include "engine/core/rpmaterial.h"
#include "engine/core/rwframe.h"
#include "state/vost_dat.h"
#include "ui2d/h_blbrd.h"

namespace {

const char kSrc[] = "k_viewfilter.c";

struct ViewFilterWork {
  s32 state;  // 0 waiting, 1 shown, 2 finishing
  BlbrdSprite* sprite;
};

struct MaskBoxWork {
  s32 state;  // 0 drawing, 1 finishing
  s32 openFace;
  RpAtomic* face[6];
  RpMaterial* material;
};

ProcWord view_filter(ProcessRecord* self) {
  auto* w = static_cast<ViewFilterWork*>(self->data);
  if (!w || w->state == 2) return PROC_END;
  // The file asked for in k_viewFilterCreate may need several steps, so the check is repeated
  // until it gives 1. Moving to state 1 keeps a second sprite from being made.
  if (w->state == 0 && H_ChkSetupEndBlbrd(2) == 1) {
    w->sprite = H_CreateBlbrd(2, 94, 0.0f, 0.0f, 0, 499.0f);
    w->state = 1;
  }
  return PROC_CONTINUE;
}

void view_filter_dell(ProcessRecord* self) {
  auto* w = static_cast<ViewFilterWork*>(self->data);
  if (!w) return;
  if (w->sprite) H_DestroyBlbrd(w->sprite);
  _H_ReleaseBlbrdFile(2, kSrc, __LINE__);
  custom_free(w);
  self->data = nullptr;
}

// Corner offsets from the box centre: entry 0 is the floor, 1 to 4 are the sides at +z, +x, -z and
// -x, and 5 is the ceiling. openFace indexes this table, so its order must match the switch in
// k_mekakushiBoxCreate.
const RwV3d kFaces[6][4] = {
    {{2.3f, 0, 2.3f}, {-2.3f, 0, 2.3f}, {2.3f, 0, -2.3f}, {-2.3f, 0, -2.3f}},
    {{2.1f, 4.2f, 2.1f}, {-2.1f, 4.2f, 2.1f}, {2.1f, 0, 2.1f}, {-2.1f, 0, 2.1f}},
    {{2.1f, 4.2f, -2.1f}, {2.1f, 4.2f, 2.1f}, {2.1f, 0, -2.1f}, {2.1f, 0, 2.1f}},
    {{-2.1f, 4.2f, -2.1f}, {2.1f, 4.2f, -2.1f}, {-2.1f, 0, -2.1f}, {2.1f, 0, -2.1f}},
    {{-2.1f, 4.2f, 2.1f}, {-2.1f, 4.2f, -2.1f}, {-2.1f, 0, 2.1f}, {-2.1f, 0, -2.1f}},
    {{-2.1f, 3.99f, 2.1f}, {2.1f, 3.99f, 2.1f}, {-2.1f, 3.99f, -2.1f}, {2.1f, 3.99f, -2.1f}},
};

RpAtomic* make_face(const RwV3d& centre, const RwV3d* v, RpMaterial* material) {
  RpGeometry* g = RpGeometryCreate(4, 2, 0x49);
  if (!g) return nullptr;
  RpMorphTarget* mt = &g->morphTarget[0];
  for (s32 i = 0; i < 4; ++i) {
    mt->verts[i] = RwV3d{centre.x + v[i].x, centre.y + v[i].y, centre.z + v[i].z};
    if (g->preLitLum) g->preLitLum[i] = RwRGBA{0, 0, 0, 255};
  }
  return k_quadAtomic(g, material);
}

ProcWord mask_box(ProcessRecord* self) {
  auto* w = static_cast<MaskBoxWork*>(self->data);
  if (!w || w->state == 1) return PROC_END;
  for (s32 i = 0; i < 6; ++i)
    if (i != w->openFace && w->face[i]) RpAtomicRender(w->face[i]);
  return PROC_CONTINUE;
}

void mask_box_dell(ProcessRecord* self) {
  auto* w = static_cast<MaskBoxWork*>(self->data);
  if (!w) return;
  if (w->material) RpMaterialDestroy(w->material);
  for (RpAtomic*& a : w->face) {
    if (!a) continue;
    RwFrame* f = RpAtomicGetFrame(a);
    RpAtomicSetFrame(a, nullptr);
    if (f) RwFrameDestroy(f);
    RpAtomicDestroy(a);
    a = nullptr;
  }
  custom_free(w);
  self->data = nullptr;
}

}  // namespace

ProcessRecord* k_viewFilterCreate(ProcessRecord* parent) {
  auto* w = static_cast<ViewFilterWork*>(custom_calloc(1, sizeof(ViewFilterWork), MEM_CATEGORY_GAME, kSrc, __LINE__));
  if (!w) return nullptr;
  ProcessRecord* p = regProcess__(parent, 1055, "view filter", view_filter, view_filter_dell, w);
  if (!p) {
    custom_free(w);
    return nullptr;
  }
  // Requested only once the process exists, because its destructor is what releases the file.
  _H_SetupBlbrdFile(2, kSrc, __LINE__);
  return p;
}

ProcessRecord* k_mekakushiBoxCreate(ProcessRecord* parent) {
  auto* w = static_cast<MaskBoxWork*>(custom_calloc(1, sizeof(MaskBoxWork), MEM_CATEGORY_GAME, kSrc, __LINE__));
  if (!w) return nullptr;
  RwV3d c{};
  k_hit2d2V3d(&c, St_GetLocalMapId(0), St_Get2D_X(0), St_Get2D_Y(0));
  // The centre moves 4.3 along the view direction, and the face turned back to the player is left
  // out. With direction 3 and the player at x = 10 the centre is at 14.3, and open face 4 lies at
  // 14.3 - 2.1 = 12.2.
  switch (St_GetDir(0) & 3) {
    case 3: c.x += 4.3f; w->openFace = 4; break;
    case 2: c.z += 4.3f; w->openFace = 3; break;
    case 1: c.x -= 4.3f; w->openFace = 2; break;
    default: c.z -= 4.3f; w->openFace = 1; break;
  }
  w->material = RpMaterialCreate();
  if (w->material) w->material->color = RwRGBA{0, 0, 0, 255};
  for (s32 i = 0; i < 6 && w->material; ++i) w->face[i] = make_face(c, kFaces[i], w->material);
  ProcessRecord* p = regProcess__(parent, 1055, "mekakushi box", mask_box, mask_box_dell, w);
  if (!p) {
    // No process took the block, so a temporary record lets the destructor free the material, the
    // faces and the block itself.
    ProcessRecord tmp{};
    tmp.data = w;
    mask_box_dell(&tmp);
  }
  return p;
}

s32 k_mekakushiBoxOpenFace(ProcessRecord* box) {
  if (!box || box->proc != mask_box || !box->data) return 0;
  return static_cast<MaskBoxWork*>(box->data)->openFace;
}
