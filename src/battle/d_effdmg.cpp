/*
 * Shows damage numbers that pop up at a world position, face the camera and fade within 0.35
 * seconds. The process reads a data file, then a digit texture, then builds a fixed pool of slots,
 * each an atomic with five digit quads; the flags record these stages. D_EFFDMG_Request claims a
 * free slot and writes its digits, the process animates the slots in use, and a child process
 * draws them from the parent's work. Bit 0 of a slot's flags marks it as in use and ties these
 * steps together. Wait for D_EFFDMG_SyncLoad before the first request, since earlier ones are
 * dropped.
 */
#include "battle/d_effdmg.h"

#include <cmath>
#include <cstdio>

#include "core/h_cdvd.h"
#include "core/h_rwwrap.h"
#include "core/memory.h"
#include "core/vost.h"
#include "core/vost_assert.h"
#include "core/vosttask.h"
#include "engine/core/rpclump.h"
#include "engine/core/rpgeometry.h"
#include "engine/core/rpmaterial.h"
#include "engine/core/rwcamera.h"
#include "engine/core/rwengine.h"
#include "engine/core/rwframe.h"
#include "engine/core/rwmatrix.h"
#include "engine/core/rwtexture.h"
#include "platform/kernel/kernel.h"

namespace {

// Times and values of the pop-up. The last key of both tables lies at 0.35, the lifetime tested in
// update, so the three must change together.
const D_ANMKEY d_effdmg_scale[] = {{0, 0.05f}, {0.12f, 0.2f}, {0.24f, 0.28f}, {0.35f, 0.64f}};
const D_ANMKEY d_effdmg_alpha[] = {{0, 0.9f}, {0.17f, 1.0f}, {0.21f, 0.7f}, {0.35f, 0}};
// Indexed by the colour given to D_EFFDMG_Request. The alpha here is replaced on each update.
const RwRGBA d_effdmg_color[3] = {{224, 224, 224, 254}, {18, 204, 58, 254}, {212, 12, 38, 254}};

void* word(u32 v) { return RwRenderStateWord(v); }

// Collapses all vertices into one point, so the slot can be rendered without showing.
void zeroGeometry(RpGeometry* g) {
  for (s32 i = 0; i < g->numVertices; ++i) {
    g->morphTarget[0].verts[i] = {0, 0, 0};
    g->texCoords[0][i] = {0, 0};
  }
  RwSphere s;
  RpMorphTargetCalcBoundingSphere(&g->morphTarget[0], &s);
  g->morphTarget[0].boundingSphere = s;
}

void D_EFFDMG_SetData(EffDmgSlot* s, s32 value) {
  RpGeometry* g = s->atomic->geometry;
  RpGeometryLock(g, rpGEOMETRYLOCKALL);
  s32 d[5];
  const s32 n = D_EFFDMG_Digits(value, d);
  // Digits are 40 texels wide and neighbours overlap by 5, so two digits span 75. One unit is 64
  // texels, so x = 75 / 128 is half the width and centres the number on its origin.
  const s32 texels = 40 * n - 5 * (n - 1);
  f32 x = f32(texels) / 128.0f;
  RwV3d* v = g->morphTarget[0].verts;
  RwTexCoords* t = g->texCoords[0];
  for (s32 q = 0; q < 5; ++q) {
    RwV3d* p = v + 4 * q;
    RwTexCoords* c = t + 4 * q;
    // Quads beyond the last digit are flattened, or digits of a longer earlier number would
    // remain.
    if (q >= n) {
      for (s32 k = 0; k < 4; ++k) p[k] = {0, 0, 0}, c[k] = {0, 0};
      continue;
    }
    // The digits lie three to a row in cells of 40 by 64 on a 128 by 256 sheet. Digit 7 is column
    // 1, row 2, which gives u = 0.3125 and v = 0.5.
    const f32 u = 40.0f * f32(d[q] % 3) / 128.0f, vv = 64.0f * f32(d[q] / 3) / 256.0f;
    p[0] = {x, 0.5f, 0};
    p[1] = {x - 0.625f, 0.5f, 0};
    p[2] = {x, -0.5f, 0};
    p[3] = {x - 0.625f, -0.5f, 0};
    c[0] = {u + 0.3125f, vv};
    c[1] = {u, vv};
    c[2] = {u + 0.3125f, vv + 0.25f};
    c[3] = {u, vv + 0.25f};
    // Moves left by 35 texels, because d[0] is the units digit and belongs on the right.
    x -= 0.546875f;
  }
  RwSphere sphere;
  RpMorphTargetCalcBoundingSphere(&g->morphTarget[0], &sphere);
  g->morphTarget[0].boundingSphere = sphere;
  // The atomic takes the new sphere at its next sync, so the digits are not culled as a point.
  s->atomic->interpolator.flags |= rpINTERPOLATORDIRTYSPHERE;
  RpGeometryUnlock(g);
}

// Replaces the frame by a scale of (s, s, 1) turned to face the camera, at its old place.
void D_EFFDMG_SetFrameLookAtCamera(RwFrame* f, f32 s) {
  constexpr f32 kDeg = 57.29578f;
  auto clamp = [](f32 v) { return v < -1.0f ? -1.0f : v > 1.0f ? 1.0f : v; };
  // The position must be saved before the reset to identity below wipes it.
  const RwV3d p = RwFrameGetMatrix(f)->pos;
  const RwV3d cam = RwFrameGetLTM(RwCameraGetFrame(CameraA))->pos;
  const RwV3d scale = {s, s, 1.0f};
  RwFrameSetIdentity(f);
  RwFrameScale(f, &scale, rwCOMBINEREPLACE);
  // Turns unit vector a onto unit vector d by the shortest way. Opposite vectors have no cross
  // product, so Y serves as the axis.
  auto turn = [&](RwV3d a, RwV3d d) {
    const f32 dot = clamp(RwV3dDotProduct(&a, &d));
    if (dot == 1.0f) return;
    RwV3d axis;
    RwV3dCrossProduct(&axis, &a, &d);
    const f32 len = RwV3dLength(&axis);
    if (dot == -1.0f || len == 0.0f) axis = {0, 1, 0};
    else axis = {axis.x / len, axis.y / len, axis.z / len};
    RwFrameRotate(f, &axis, std::acos(dot) * kDeg, rwCOMBINEPOSTCONCAT);
  };
  // Turning first on the ground and then up or down keeps the digits upright. For a camera offset
  // of (3, 4, 0) the first turn is 90 degrees and the second acos(0.6), about 53. With the camera
  // straight above or below, both targets are +Z and no turn is made.
  RwV3d d = {cam.x - p.x, 0.0f, cam.z - p.z};
  f32 h = RwV3dLength(&d);
  d = h > 0.0f ? RwV3d{d.x / h, 0.0f, d.z / h} : RwV3d{0, 0, 1};
  turn({0, 0, 1}, d);
  RwV3d full = {cam.x - p.x, cam.y - p.y, cam.z - p.z};
  const f32 l = RwV3dLength(&full);
  full = h > 0.0f && l > 0.0f ? RwV3d{full.x / l, full.y / l, full.z / l} : RwV3d{0, 0, 1};
  const RwV3d at = RwFrameGetMatrix(f)->at;
  const f32 al = RwV3dLength(&at);
  turn(al > 0.0f ? RwV3d{at.x / al, at.y / al, at.z / al} : RwV3d{0, 0, 1}, full);
  // Comes last, since the turns are concatenated after the existing matrix and would swing a
  // translated frame around the world origin.
  RwFrameTranslate(f, &p, rwCOMBINEPOSTCONCAT);
}

bool createSlots(EffDmgWork* w) {
  for (EffDmgSlot& s : w->slot) {
    s.material = RpMaterialCreate();
    // 20 vertices and 10 triangles make five quads, the most digits that D_EFFDMG_Digits returns.
    RpGeometry* g = RpGeometryCreate(20, 10, 76);
    RwFrame* f = RwFrameCreate();
    s.atomic = RpAtomicCreate();
    if (!s.material || !g || !f || !s.atomic) {
      // The slot does not name these two yet, so destroySlots could not find them; the material
      // and the atomic are left to it.
      if (g) RpGeometryDestroy(g);
      if (f) RwFrameDestroy(f);
      return false;
    }
    s.material->color = RwRGBA{255, 255, 255, 254};
    if (w->texture) RpMaterialSetTexture(s.material, w->texture);
    for (s32 q = 0; q < 5; ++q) {
      const u16 b = u16(4 * q);
      RpGeometryTriangleSetVertexIndices(g, &g->triangles[2 * q], b, u16(b + 2), u16(b + 1));
      RpGeometryTriangleSetVertexIndices(g, &g->triangles[2 * q + 1], u16(b + 1), u16(b + 2), u16(b + 3));
      RpGeometryTriangleSetMaterial(g, &g->triangles[2 * q], s.material);
      RpGeometryTriangleSetMaterial(g, &g->triangles[2 * q + 1], s.material);
    }
    for (s32 i = 0; i < 20; ++i) g->preLitLum[i] = RwRGBA{255, 255, 255, 96};
    RpAtomicSetGeometry(s.atomic, g, 0);
    // The atomic holds its own reference, so this gives up the creator's and the geometry lives as
    // long as the atomic.
    RpGeometryDestroy(g);
    RpAtomicSetFrame(s.atomic, f);
    D_ANMELEM_Set(&s.scale, d_effdmg_scale, 4);
    D_ANMELEM_Set(&s.alpha, d_effdmg_alpha, 4);
  }
  return true;
}

// Copes with half-built slots, and clears each one so that a second call finds nothing to free.
void destroySlots(EffDmgWork* w) {
  for (EffDmgSlot& s : w->slot) {
    if (s.atomic) {
      RwFrame* f = RpAtomicGetFrame(s.atomic);
      RpAtomicSetFrame(s.atomic, nullptr);
      if (f) {
        D_VOST_CheckFrameDestroy(f);
        RwFrameDestroy(f);
      }
      RpAtomicDestroy(s.atomic);
    }
    if (s.material) RpMaterialDestroy(s.material);
    s = {};
  }
}

void update(EffDmgSlot& s) {
  // Time advances by a fixed step per call, so a number lasts about 21 calls (21 / 60 = 0.35).
  s.time += 1.0f / 60.0f;
  D_ANMELEM_AddTime(&s.scale, s.time);
  D_ANMELEM_AddTime(&s.alpha, s.time);
  if (s.time < 0.35f) {
    D_EFFDMG_SetFrameLookAtCamera(RpAtomicGetFrame(s.atomic), D_ANMELEM_GetData(&s.scale, s.time));
    RwRGBA c = d_effdmg_color[s.colour < 3 ? s.colour : 0];
    f32 a = 254.0f * D_ANMELEM_GetData(&s.alpha, s.time);
    a = a < 0.0f ? 0.0f : a > 254.0f ? 254.0f : a;
    c.alpha = u8(a);
    s.material->color = c;
  } else {
    // Frees the slot for the next request and stops its drawing.
    s.flags &= u16(~1);
  }
}

ProcWord D_EFFDMG_Proc(ProcessRecord* p) {
  EffDmgWork* w = D_EFFDMG_Work(p);
  if (!w) return PROC_CONTINUE;
  if (!(w->flags & EFFDMG_REQUESTED)) {
    // The texture is asked for after the data file has arrived, and the file is kept until that
    // request is done.
    if (w->cdvd && H_ReqCdvdReadSync(w->cdvd)) {
      w->req = __H_ReqRwWrapRead(RWWRAP_TEXTURE, "dm_font", nullptr, 0, nullptr, nullptr, 0, "effect/");
      w->flags |= EFFDMG_REQUESTED;
    }
  } else if (!(w->flags & EFFDMG_READY)) {
    s32 done = 0;
    auto* t = static_cast<RwTexture*>(__H_SyncRwWrap(w->req, &done, nullptr));
    if (done) {
      w->req = nullptr;
      H_CDvdFree(w->cdvd);
      w->cdvd = nullptr;
      w->texture = t;
      if (createSlots(w)) w->flags |= EFFDMG_READY;
      else destroySlots(w);
    }
  }
  if (w->flags & EFFDMG_READY)
    for (EffDmgSlot& s : w->slot)
      if (s.flags & 1) update(s);
  return PROC_CONTINUE;
}

// The child has no work of its own and reads its parent's, so it draws nothing until the parent is
// ready.
ProcWord D_EFFDMG_DrawProc(ProcessRecord* p) {
  EffDmgWork* w = p->parent ? D_EFFDMG_Work(p->parent) : nullptr;
  if (!w || !(w->flags & EFFDMG_READY)) return PROC_CONTINUE;
  if (!(w->flags & EFFDMG_PREPARED)) {
    // Runs once: each slot is rendered as a single point, so nothing shows. A geometry is locked
    // when created and must be unlocked before its first render.
    for (EffDmgSlot& s : w->slot) {
      zeroGeometry(s.atomic->geometry);
      RpGeometryUnlock(s.atomic->geometry);
      if (s.atomic->renderCallBack) s.atomic->renderCallBack(s.atomic);
    }
    w->flags |= EFFDMG_PREPARED;
  }
  static const u32 kStates[][2] = {{5, 1},  {6, 0},  {8, 0},  {7, 2},  {9, 1},  {10, 3}, {11, 4},
                                   {12, 1}, {13, 3}, {14, 1}, {16, 1}, {17, 0}, {20, 1}};
  for (EffDmgSlot& s : w->slot) {
    if (!(s.flags & 1)) continue;
    // The states are set again for each slot because state 20 is changed to 2 after the draw and
    // must be 1 during it.
    for (const auto& st : kStates) RwRenderStateSet(s32(st[0]), word(st[1]));
    if (s.atomic->renderCallBack) s.atomic->renderCallBack(s.atomic);
    RwRenderStateSet(20, word(2));
  }
  return PROC_CONTINUE;
}

void D_EFFDMG_ProcDestroy(ProcessRecord* p) {
  EffDmgWork* w = D_EFFDMG_Work(p);
  if (!w) return;
  if (w->req) {
    VOST_ASSERT_FAIL();
    s32 done = 0;
    void* t = nullptr;
    // A texture still on its way is waited for, so that it can be destroyed and not lost. The
    // bound keeps shutdown from hanging on a read that never completes.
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
  // The slots go before the texture, because their materials use it.
  destroySlots(w);
  if (w->texture) {
    std::printf("effdmg: run release texture.\n");
    RwTextureDestroy(w->texture);
  }
  if (w->cdvd) H_CDvdFree(w->cdvd);
  custom_free(w);
  p->data = nullptr;
}

}  // namespace

// Writes the units digit first: 1204 gives 4, 0, 2, 1 and returns 4. Zero still yields one digit.
// Values above 99999 keep their low five digits, so 123456 gives 6, 5, 4, 3, 2.
s32 D_EFFDMG_Digits(s32 value, s32 d[5]) {
  if (value < 0) value = 0;  // damage is never negative; shown as 0
  s32 n = 0;
  s32 v = value;
  do {
    d[n++] = v % 10;
    v /= 10;
  } while (v && n < 5);
  return n;
}

EffDmgWork* D_EFFDMG_Work(ProcessRecord* p) { return p ? static_cast<EffDmgWork*>(p->data) : nullptr; }

ProcessRecord* D_EFFDMG_StartProc(ProcessRecord* parent) {
  auto* w = static_cast<EffDmgWork*>(custom_calloc(1, sizeof(EffDmgWork), MEM_CATEGORY_GAME, "d_effdmg", __LINE__));
  if (!w) return nullptr;
  ProcessRecord* p = regProcess__(parent, 10, "D_EFFDMG", D_EFFDMG_Proc, D_EFFDMG_ProcDestroy, w);
  if (!p) {
    // Without a process no destroy callback will run, so the work is freed here. The file read
    // starts later, when the process can already clean it up.
    custom_free(w);
    return nullptr;
  }
  w->cdvd = H_ReqCDvdRead("effect/effdmg.bin", 1);
  regProcess(p, "D_EFFDMG_DRAW", 2079, D_EFFDMG_DrawProc, nullptr, nullptr);
  return p;
}

void D_EFFDMG_Request(ProcessRecord* p, const RwV3d* position, s32 value, s32 colour) {
  EffDmgWork* w = D_EFFDMG_Work(p);
  if (!w) return;
  if (!(w->flags & (EFFDMG_REQUESTED | EFFDMG_READY | EFFDMG_PREPARED))) {
    std::printf("effdmg: !! warning !! throw out request.\n");
    return;
  }
  // The slots exist only once the texture is there: a request before that is dropped.
  if (!(w->flags & EFFDMG_READY) || !CameraA) return;
  RwMatrix inv;
  RwMatrixInvert(&inv, RwFrameGetLTM(RwCameraGetFrame(CameraA)));
  RwV3d c;
  RwV3dTransformPoint(&c, position, &inv);
  // Slides the point along the line of sight to depth 1, so a number's size on screen does not
  // depend on how far away the target is: (2, 1, 10) becomes (0.2, 0.1, 1). At depth 0 the
  // division is skipped.
  if (c.z != 0.0f) c = {c.x / c.z, c.y / c.z, 1.0f};
  RwV3d world;
  RwV3dTransformPoint(&world, &c, RwFrameGetLTM(RwCameraGetFrame(CameraA)));
  // Takes the first free slot; with all of them busy the number is not shown.
  for (EffDmgSlot& s : w->slot) {
    if (s.flags & 1) continue;
    s.flags |= 1;
    s.time = 0.0f;
    s.colour = u16(colour >= 0 && colour < 3 ? colour : 0);
    D_ANMELEM_SetTime(&s.scale, 0.0f);
    D_ANMELEM_SetTime(&s.alpha, 0.0f);
    D_EFFDMG_SetData(&s, value);
    RwFrame* f = RpAtomicGetFrame(s.atomic);
    // Only the place matters here, as update reads it back and rebuilds scale and facing around
    // it.
    RwFrameTranslate(f, &world, rwCOMBINEREPLACE);
    return;
  }
}

s32 D_EFFDMG_Sync(ProcessRecord* p) {
  EffDmgWork* w = D_EFFDMG_Work(p);
  if (!w) return 0;
  for (const EffDmgSlot& s : w->slot)
    if (s.flags & 1) return 1;
  return 0;
}

// Without work the answer is 0, so a caller whose process failed to start does not wait.
s32 D_EFFDMG_SyncLoad(ProcessRecord* p) {
  EffDmgWork* w = D_EFFDMG_Work(p);
  return w && !(w->flags & EFFDMG_READY) ? 1 : 0;
}
