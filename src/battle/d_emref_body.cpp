// The enemy actor's body: models, sprites, script frames and their motion, collision parts,
// colours and fades, the root motion of knock-backs, the ground shadow and the drawing.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "battle/d_btlctl.h"
#include "battle/d_btlres.h"
#include "battle/d_collis.h"
#include "battle/d_emref.h"
#include "battle/d_shdctl.h"
#include "battle/pending.h"
#include "core/h_rwwrap.h"
#include "core/memory.h"
#include "core/vost.h"
#include "core/vost_assert.h"
#include "dungeon/k_dngwk.h"
#include "dungeon/k_frame.h"
#include "engine/core/rpclump.h"
#include "engine/core/rpgeometry.h"
#include "engine/core/rpmaterial.h"
#include "engine/core/rwcamera.h"
#include "engine/core/rwengine.h"
#include "engine/core/rwframe.h"

namespace {

constexpr f32 kDegrees = 57.29578f;

RwV3d sub(const RwV3d& a, const RwV3d& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
f32 dot(const RwV3d& a, const RwV3d& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
RwV3d cross(const RwV3d& a, const RwV3d& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
f32 len(const RwV3d& a) { return std::sqrt(dot(a, a)); }
RwV3d unit(const RwV3d& a) {
  const f32 l = len(a);
  return l > 0.0f ? RwV3d{a.x / l, a.y / l, a.z / l} : a;
}
f32 clamp1(f32 c) { return c < -1.0f ? -1.0f : (c > 1.0f ? 1.0f : c); }

RpWorld* battle_world() {
  const BtlCtlWork* ctl = D_BTLCTL_GetCtlWork();
  return ctl ? static_cast<RpWorld*>(ctl->collis) : nullptr;
}

RwMatrix g_identity_viewer = {{1, 0, 0}, 3, {0, 1, 0}, 0, {0, 0, 1}, 0, {0, 0, 0}, 0};

}  // namespace

const RwMatrix* D_EMREF_ViewerMatrix() {
  DngWk* wk = k_getDngWk();
  RwFrame* f = wk->frameCtl ? k_frameGetRwFrame(wk->frameCtl) : nullptr;
  return f ? RwFrameGetLTM(f) : &g_identity_viewer;
}

// ---- sprites ----

EmRefSprite* D_EMREF_CreateSprite() {
  auto* s = static_cast<EmRefSprite*>(custom_calloc(1, sizeof(EmRefSprite), MEM_CATEGORY_GAME, "d_emref", __LINE__));
  if (!s) return nullptr;
  s->id = EMREF_NONE;
  s->spare = s->frame = EMREF_NONE;
  s->fadeFrames = -1;
  return s;
}

void D_EMREF_ReleaseSprite(EmRefSprite* s) { custom_free(s); }

EmRefSprite* D_EMREF_GetSprite(EmRefActor* a, u8 id, s32* index) {
  *index = -1;
  for (u8 i = 0; i < a->spriteNum; ++i) {
    EmRefSprite* s = a->sprites[i];
    if (!s || (s->flags & EMREF_SPR_USED)) continue;
    *s = {};
    s->spare = s->frame = EMREF_NONE;
    s->fadeFrames = -1;
    s->id = id;
    s->flags = EMREF_SPR_USED;
    *index = i;
    return s;
  }
  return nullptr;
}

void D_EMREF_ClearSprite(EmRefActor* a, EmRefSprite* s) {
  s->id = EMREF_NONE;
  if (s->model >= a->modelNum || !a->models[s->model].clump) return;
  RwFrame* f = RpClumpGetFrame(a->models[s->model].clump);
  if (RwFrameGetParent(f)) RwFrameRemoveChild(f);
  static const RwV3d zero{0, 0, 0};
  RwFrameTranslate(f, &zero, rwCOMBINEREPLACE);
}

// ---- script frames ----

void D_EMREF_CreateFrame(EmRefFrame* f) {
  *f = {};
  f->frame = RwFrameCreate();
  f->id = EMREF_NONE;
  f->scale = {1, 1, 1};
}

void D_EMREF_InitFrame(EmRefFrame* f, u8 id) {
  f->flags = 0;
  f->id = id;
  f->velocity = f->acceleration = {0, 0, 0};
  f->scale = {1, 1, 1};
  if (f->frame && RwFrameGetParent(f->frame)) RwFrameRemoveChild(f->frame);
}

void D_EMREF_ClearFrame(EmRefFrame* f) {
  f->id = EMREF_NONE;
  f->flags &= u8(~EMREF_FRM_USED);
}

void D_EMREF_ReleaseFrame(EmRefFrame* f) {
  if (!f->frame) return;
  if (RwFrameGetParent(f->frame)) RwFrameRemoveChild(f->frame);
  RwFrameDestroy(f->frame);
  f->frame = nullptr;
}

// ---- collision parts ----

namespace {

RpAtomic* atomic_prelight(RpAtomic* atomic, void* data) {
  RpGeometry* g = RpAtomicGetGeometry(atomic);
  const auto* c = static_cast<const u8*>(data);
  if (g && (g->flags & rpGEOMETRYPRELIT) && g->preLitLum) {
    for (RwInt32 i = 0; i < g->numVertices; ++i) g->preLitLum[i] = {c[0], c[1], c[2], c[3]};
    RpGeometryLock(g, rpGEOMETRYLOCKALL);
    RpGeometryUnlock(g);
  }
  return atomic;
}

RpAtomic* atomic_material_colour(RpAtomic* atomic, void* data) {
  RpGeometry* g = RpAtomicGetGeometry(atomic);
  const auto* c = static_cast<const u8*>(data);
  if (g)
    for (RwInt32 i = 0; i < g->matList.numMaterials; ++i) g->matList.materials[i]->color = {c[0], c[1], c[2], c[3]};
  return atomic;
}

struct TextureWalk {
  RwTexture* const* list;
  s32 count, next;
};

RpAtomic* atomic_texture(RpAtomic* atomic, void* data) {
  auto* w = static_cast<TextureWalk*>(data);
  RpGeometry* g = RpAtomicGetGeometry(atomic);
  if (!g) return atomic;
  // Materials past the list keep the texture they have.
  for (RwInt32 i = 0; i < g->matList.numMaterials && w->next < w->count; ++i)
    RpMaterialSetTexture(g->matList.materials[i], w->list[w->next++]);
  return atomic;
}

RpAtomic* atomic_modulate(RpAtomic* atomic, void*) {
  if (RpGeometry* g = RpAtomicGetGeometry(atomic)) g->flags |= rpGEOMETRYMODULATEMATERIALCOLOR;
  return atomic;
}

}  // namespace

void D_EMREF_SetClumpTexture(RpClump* clump, RwTexture* const* textures, s32 count) {
  if (!clump) return;
  TextureWalk w{textures, count, 0};
  RpClumpForAllAtomics(clump, atomic_texture, &w);
}

void D_EMREF_SetPreLightColorClump(RpClump* clump, const u8* rgba) {
  if (clump) RpClumpForAllAtomics(clump, atomic_prelight, const_cast<u8*>(rgba));
}

void D_EMREF_SetMaterialColorClump(RpClump* clump, const u8* rgba) {
  if (clump) RpClumpForAllAtomics(clump, atomic_material_colour, const_cast<u8*>(rgba));
}

void D_EMREF_InitCollision(EmRefActor* a, EmRefCollision* part, s32 index) {
  *part = {};
  part->frame = EMREF_NONE;
  RpClump* source = D_BTLCTL_GetCollisionResource(a->kind, index);
  part->clone = source ? RpClumpClone(source) : nullptr;
  if (!part->clone) return;
  static const RwV3d zero{0, 0, 0};
  RwFrameTranslate(RpClumpGetFrame(part->clone), &zero, rwCOMBINEREPLACE);
  static const u8 blue[4] = {0, 0, 255, 255}, white[4] = {255, 255, 255, 254};
  D_EMREF_SetPreLightColorClump(part->clone, blue);
  D_EMREF_SetMaterialColorClump(part->clone, white);
}

void D_EMREF_ClearCollision(EmRefCollision* part) {
  if (!part->clone) return;
  RwFrame* f = RpClumpGetFrame(part->clone);
  if (f && RwFrameGetParent(f)) RwFrameRemoveChild(f);
  D_VOST_CheckFrameDestroy(f);
  RpClumpDestroy(part->clone);
  part->clone = nullptr;
}

void D_EMREF_ValidateCollision(EmRefCollision* part) {
  part->flags |= EMREF_COL_VALID;
  if (part->count < 255) ++part->count;
}

void D_EMREF_InvalidateCollision(EmRefCollision* part) {
  if (!(part->flags & EMREF_COL_VALID)) VOST_ASSERT_FAIL();
  // The count never wraps below zero: an extra invalidation leaves the part invalid.
  if (part->count > 0) --part->count;
  if (part->count == 0) part->flags &= ~EMREF_COL_VALID;
}

void D_EMREF_HitCheck(EmRefActor* a, CollisQuery* q) {
  if (!a || !q) return;
  for (u8 i = 0; i < a->partNum; ++i) {
    EmRefCollision& part = a->parts[i];
    if (!(part.flags & EMREF_COL_VALID) || !part.clone) continue;
    const void* before = q->owner;
    q->owner = part.clone;
    if (part.flags & EMREF_COL_MARKED) q->flags |= COLLIS_MARKED_TEST;
    D_COLLIS_Clump(part.clone, q);
    q->flags &= ~COLLIS_MARKED_TEST;
    if ((q->flags & COLLIS_HIT) && q->hitOwner == part.clone) q->hitOwner = before;
    q->owner = before;
  }
}

void D_EMREF_GetModelMatrix(const EmRefActor* a, RwMatrix* out) {
  if (!out) return;
  if (a && a->root) {
    *out = *RwFrameGetLTM(a->root);
    return;
  }
  RwMatrixSetIdentity(out);
  if (a) out->pos = a->origin;
}

// ---- models ----

s32 D_EMREF_SyncClumpOpen(EmRefActor* a) {
  s32 pending = 0;
  for (u8 m = 0; m < a->modelNum; ++m) {
    EmRefModel& mdl = a->models[m];
    if (!mdl.req) continue;
    pending = 1;
    s32 done = 0;
    auto* clump = static_cast<RpClump*>(__H_SyncRwWrap(mdl.req, &done, nullptr));
    if (!done) continue;
    mdl.req = nullptr;
    if (mdl.stream) RwStreamClose(mdl.stream, nullptr);
    mdl.stream = nullptr;
    custom_free(mdl.memory.start);
    mdl.memory = {};
    if (!clump) {
      VOST_ASSERT_FAIL();  // the model stays empty
      continue;
    }
    mdl.clump = clump;
    RpClumpForAllAtomics(clump, atomic_modulate, nullptr);
  }
  return pending;
}

// ---- frames and positions ----

s32 D_EMREF_OnRefFrame(const EmRefActor* a, RwFrame* f) {
  for (RwFrame* p = f; p; p = RwFrameGetParent(p))
    if (p == a->root) return 1;
  return 0;
}

void D_EMREF_TransPosFrmToWorld(RwFrame* f, RwV3d* out, const RwV3d* in) {
  const RwV3d p = *in;
  RwFrame* parent = f ? RwFrameGetParent(f) : nullptr;
  if (parent) RwV3dTransformPoint(out, &p, RwFrameGetLTM(parent));
  else *out = p;
}

void D_EMREF_TransPosWorldToFrm(RwFrame* f, RwV3d* out, const RwV3d* in) {
  const RwV3d p = *in;
  RwFrame* parent = f ? RwFrameGetParent(f) : nullptr;
  if (!parent) {
    *out = p;
    return;
  }
  RwMatrix inv;
  RwMatrixInvert(&inv, RwFrameGetLTM(parent));
  RwV3dTransformPoint(out, &p, &inv);
}

s32 D_EMREF_TransPosDefToWorld(EmRefActor* a, RwFrame* f, RwV3d* out, const RwV3d* in) {
  RwV3d p = *in;
  RwFrame* parent = f ? RwFrameGetParent(f) : nullptr;
  if (parent) {
    const RwV3d q = p;
    RwV3dTransformPoint(&p, &q, RwFrameGetLTM(parent));
  }
  if (parent != a->root) {
    // Free frames are placed in a level space facing the viewer, centred on the actor's origin:
    // the viewer's right and at made level, turned half round about the vertical.
    const RwMatrix* v = D_EMREF_ViewerMatrix();
    const RwV3d r = unit({v->right.x, 0.0f, v->right.z}), at = unit({v->at.x, 0.0f, v->at.z});
    const RwV3d q = p;
    p = {-r.x * q.x + q.y * 0.0f - at.x * q.z + a->origin.x, q.y + a->origin.y, -r.z * q.x - at.z * q.z + a->origin.z};
  }
  return D_EMREF_TransAreaPos(a, out, &p);
}

s32 D_EMREF_CollisionLine(RwV3d* point, RwV3d* normal, const RwV3d* start, const RwV3d* end, RpWorld* world) {
  if (!world) return 0;
  CollisQuery q{};
  q.type = COLLIS_LINE;
  q.start = *start;
  q.end = *end;
  q.callback = D_COLLIS_NearestCallBack;
  D_COLLIS_WorldOnly(world, &q);
  if (!(q.flags & COLLIS_HIT)) return 0;
  if (point) *point = q.hitPoint;
  if (normal) *normal = q.hitNormal;
  return 1;
}

s32 D_EMREF_TransAreaPos(EmRefActor* a, RwV3d* out, const RwV3d* in) {
  const RwV3d p = *in;
  RpWorld* world = battle_world();
  if (!a->root) {
    *out = p;
    return 0;
  }
  const RwV3d& r = RwFrameGetLTM(a->root)->pos;
  RwV3d s{r.x, r.y + 2.0f, r.z}, e{r.x, r.y - 20.0f, r.z}, hit{};
  // Without ground under the actor its own height stands in for it.
  const f32 groundA = D_EMREF_CollisionLine(&hit, nullptr, &s, &e, world) ? hit.y : r.y;
  s = {p.x, r.y + 2.0f, p.z};
  e = {p.x, r.y - 20.0f, p.z};
  if (!D_EMREF_CollisionLine(&hit, nullptr, &s, &e, world)) {
    *out = p;
    return 0;
  }
  *out = {p.x, p.y + hit.y - groundA, p.z};
  return 1;
}

void D_EMREF_SetParabola(EmRefFrame* f, s32 frames, const RwV3d* target) {
  const f32 n = frames > 0 ? f32(frames) : 1.0f;
  const RwV3d d = sub(*target, RwFrameGetMatrix(f->frame)->pos);
  const RwV3d& acc = f->acceleration;
  if (acc.x == 0.0f && acc.y == 0.0f && acc.z == 0.0f) {
    f->velocity = {d.x / n, d.y / n, d.z / n};
    return;
  }
  const RwV3d A{acc.x * 3600.0f, acc.y * 3600.0f, acc.z * 3600.0f};
  const RwV3d u = unit(A);
  const f32 proj = dot(d, u), t = n / 60.0f;
  f->velocity.x = d.x / n + (u.x * proj / t - A.x * t / 2.0f) / 60.0f;
  f->velocity.y = (u.y * proj / t - A.y * t / 2.0f) / 60.0f;
  f->velocity.z = d.z / n + (u.z * proj / t - A.z * t / 2.0f) / 60.0f;
}

void D_EMREF_RotateAtCamera(RwFrame* f, s32 reverse) {
  if (!f) return;
  const RwMatrix* v = D_EMREF_ViewerMatrix();
  const RwV3d local{0.0f, 0.0f, -50.0f};
  RwV3d target{};
  RwV3dTransformPoint(&target, &local, v);
  const RwMatrix* w = RwFrameGetLTM(f);
  const RwV3d pos = w->pos;
  RwV3d dir = sub(target, pos);
  dir.y = 0.0f;
  if (dir.x == 0.0f && dir.z == 0.0f) dir.z = 1.0f;
  dir = unit(dir);
  if (reverse) dir = {-dir.x, -dir.y, -dir.z};
  const RwV3d at = unit(w->at);
  const f32 c = clamp1(dot(at, dir));
  if (c == 1.0f) return;
  RwV3d axis{0, 1, 0};
  if (c != -1.0f) {
    axis = cross(at, dir);
    if (len(axis) == 0.0f) axis.y = 1.0f;
    axis = unit(axis);
  }
  const RwV3d back{-pos.x, -pos.y, -pos.z};
  RwFrameTranslate(f, &back, rwCOMBINEPOSTCONCAT);
  RwFrameRotate(f, &axis, std::acos(c) * kDegrees, rwCOMBINEPOSTCONCAT);
  RwFrameTranslate(f, &pos, rwCOMBINEPOSTCONCAT);
}

void D_EMREF_UpdateSpriteFrame(EmRefActor* a) {
  if (a->flags & EMREF_FACE_VIEWER) D_EMREF_RotateAtCamera(a->root, 0);
  for (u8 i = 0; i < a->spriteNum; ++i) {
    const EmRefSprite* s = a->sprites[i];
    if (!s || !(s->flags & EMREF_SPR_USED) || s->model >= a->modelNum || !a->models[s->model].clump) continue;
    const bool reversed = a->models[s->model].flags & EMREF_MDL_REVERSED;
    RwFrame* f = RpClumpGetFrame(a->models[s->model].clump);
    if (D_EMREF_OnRefFrame(a, f)) {
      const RwV3d pos = RwFrameGetMatrix(f)->pos;
      static const RwV3d up{0, 1, 0};
      if (reversed) RwFrameRotate(f, &up, 180.0f, rwCOMBINEREPLACE);
      RwFrameTranslate(f, &pos, reversed ? rwCOMBINEPOSTCONCAT : rwCOMBINEREPLACE);
    } else if (RwFrame* parent = RwFrameGetParent(f)) {
      D_EMREF_RotateAtCamera(parent, reversed ? 1 : 0);
    }
  }
}

// ---- root motion ----

void D_EMREF_SetFrameVelocity(EmRefActor* a, const RwV3d* v) { a->rootVelocity = *v; }
void D_EMREF_SetFrameAcceleration(EmRefActor* a, const RwV3d* v) { a->rootAcceleration = *v; }
void D_EMREF_TransFrame(EmRefActor* a, s32 frames) {
  a->rootFrames = frames;
  a->rootFall = 0;
  a->flags |= EMREF_ROOT_MOVING;
}
s32 D_EMREF_SyncFrame(const EmRefActor* a) { return a && (a->flags & EMREF_ROOT_MOVING) ? 1 : 0; }

constexpr s32 kMaxFallFrames = 180;

void D_EMREF_UpdateFrame(EmRefActor* a, RpWorld* world) {
  if (!(a->flags & EMREF_ROOT_MOVING) || !a->root) return;
  RwV3d& v = a->rootVelocity;
  if (a->rootFrames > 0) {
    v = {v.x + a->rootAcceleration.x, v.y + a->rootAcceleration.y, v.z + a->rootAcceleration.z};
    RwFrameTranslate(a->root, &v, rwCOMBINEPOSTCONCAT);
    if (--a->rootFrames == 0) v.x = v.z = 0.0f;
  } else if (a->rootFrames == 0) {
    // With nothing to land on (no collision world, or no ground under it for three seconds) the
    // motion ends where it is, rather than falling for ever and keeping its owner waiting.
    if (!world || ++a->rootFall > kMaxFallFrames) {
      a->flags &= ~EMREF_ROOT_MOVING;
      return;
    }
    v.y += -0.027222224f;
    RwFrameTranslate(a->root, &v, rwCOMBINEPOSTCONCAT);
  } else {
    VOST_ASSERT_FAIL();
    a->rootFrames = 0;
  }
  const RwV3d p = RwFrameGetLTM(a->root)->pos;
  const RwV3d s{p.x, p.y + 2.0f, p.z}, e{p.x, p.y - 2.0f, p.z};
  RwV3d hit{};
  if (D_EMREF_CollisionLine(&hit, nullptr, &s, &e, world) && hit.y > p.y) {
    const RwV3d upBy{0.0f, hit.y - p.y, 0.0f};
    RwFrameTranslate(a->root, &upBy, rwCOMBINEPOSTCONCAT);
    v.y = 0.0f;
    if (a->rootFrames == 0) a->flags &= ~EMREF_ROOT_MOVING;
  }
}

// ---- per frame ----

void D_EMREF_Update_Wait(EmRefActor* a) {
  for (u8 i = 0; i < a->spriteNum; ++i) {
    EmRefSprite* s = a->sprites[i];
    if (!s || !(s->flags & EMREF_SPR_USED)) continue;
    if (s->fadeFrames > s->fadeCount) {
      ++s->fadeCount;
      s->alpha += s->step;
    } else if (s->fadeFrames == s->fadeCount) {
      s->fadeFrames = -1;
      s->alpha = s->target;
    }
    const f32 al = s->alpha < 0.0f ? 0.0f : (s->alpha > 1.0f ? 1.0f : s->alpha);
    a->colour[3] = u8(255.0f * al);
    if (s->model < a->modelNum) D_EMREF_SetMaterialColorClump(a->models[s->model].clump, a->colour);
  }
  for (u8 i = 0; i < a->frameNum; ++i) {
    EmRefFrame& f = a->frames[i];
    f.velocity = {f.velocity.x + f.acceleration.x, f.velocity.y + f.acceleration.y, f.velocity.z + f.acceleration.z};
    RwFrameTranslate(f.frame, &f.velocity, rwCOMBINEPOSTCONCAT);
  }
  D_EMREF_UpdateSpriteFrame(a);
  for (u8 i = 0; i < a->partNum; ++i) {
    const EmRefCollision& part = a->parts[i];
    if (!(part.flags & EMREF_COL_VALID) || !part.clone) continue;
    RwFrame* f = RpClumpGetFrame(part.clone);
    if (!D_EMREF_OnRefFrame(a, f)) D_EMREF_RotateAtCamera(RwFrameGetParent(f), 0);
  }
}

void D_EMREF_UpdateShadow(EmRefActor* a, RpWorld* world) {
  RwV3d mean{0, 0, 0};
  f32 alpha = 0.0f;
  s32 n = 0;
  for (u8 i = 0; i < a->spriteNum; ++i) {
    const EmRefSprite* s = a->sprites[i];
    if (!s || !(s->flags & EMREF_SPR_USED)) continue;
    if (s->alpha > alpha) alpha = s->alpha;
    // A sprite that hangs under no frame has no place to shadow.
    if (s->frame >= a->frameNum) continue;
    const RwV3d& p = RwFrameGetLTM(a->frames[s->frame].frame)->pos;
    mean = {mean.x + p.x, mean.y + p.y, mean.z + p.z};
    ++n;
  }
  if (!a->shadow) return;
  D_SHDCTL_SetAlpha(a->shadow, u8(255.0f * (alpha > 1.0f ? 1.0f : alpha < 0.0f ? 0.0f : alpha)));
  if (n == 0) return;
  mean = {mean.x / f32(n), mean.y / f32(n), mean.z / f32(n)};
  const RwV3d s{mean.x, mean.y + 2.0f, mean.z}, e{mean.x, mean.y - 10.0f, mean.z};
  RwV3d hit{}, normal{};
  if (!D_EMREF_CollisionLine(&hit, &normal, &s, &e, world)) return;
  mean.y = hit.y + 0.1f;
  const f32 c = clamp1(normal.z);
  if (c == 1.0f) return;
  RwFrame* f = D_SHDCTL_GetShadowFrame(a->shadow);
  if (!f) return;
  RwV3d axis{0, 1, 0};
  if (c != -1.0f) {
    axis = {-normal.y, normal.x, 0.0f};
    if (len(axis) == 0.0f) axis.y = 1.0f;
    axis = unit(axis);
  }
  RwFrameRotate(f, &axis, std::acos(c) * kDegrees, rwCOMBINEREPLACE);
  RwFrameTranslate(f, &mean, rwCOMBINEPOSTCONCAT);
}

// ---- drawing ----

void D_EMREF_RenderSprite(EmRefActor* a, EmRefSprite* s) {
  if (s->model >= a->modelNum || !a->models[s->model].clump) return;
  RwRenderStateSet(rwRENDERSTATETEXTUREPERSPECTIVE, RwRenderStateWord(1));
  RwRenderStateSet(rwRENDERSTATEZTESTENABLE, RwRenderStateWord(1));
  RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, RwRenderStateWord(1));
  RwRenderStateSet(rwRENDERSTATESHADEMODE, RwRenderStateWord(2));
  RwRenderStateSet(rwRENDERSTATETEXTUREFILTER, RwRenderStateWord(1));
  RwRenderStateSet(rwRENDERSTATESRCBLEND, RwRenderStateWord(3));
  RwRenderStateSet(rwRENDERSTATEDESTBLEND, RwRenderStateWord(4));
  RwRenderStateSet(rwRENDERSTATEVERTEXALPHAENABLE, RwRenderStateWord(1));
  RwRenderStateSet(rwRENDERSTATEBORDERCOLOR, RwRenderStateWord(3));
  RwRenderStateSet(rwRENDERSTATEFOGENABLE, RwRenderStateWord(1));
  RwRenderStateSet(rwRENDERSTATEFOGTYPE, RwRenderStateWord(1));
  RwRenderStateSet(17, RwRenderStateWord(0));  // fog density
  RwRenderStateSet(rwRENDERSTATECULLMODE, RwRenderStateWord(1));
  RpClumpRender(a->models[s->model].clump);
  RwRenderStateSet(rwRENDERSTATECULLMODE, RwRenderStateWord(2));
}

void D_EMREF_Render(EmRefActor* a) {
  if (!a || !a->sprites) return;
  const u32 before = gnAllocSize;
  // The draw list as the game builds it: each later sprite goes after the first entry that has a
  // successor and is nearer than it, else at the end. Sprites are few, so it lives on the stack.
  u8 list[256];
  f32 dist[256];
  s32 n = 0;
  RwCamera* cam = getVostCameraA();
  RwFrame* cf = cam ? rwObjectHasFrameGetFrame(&cam->object) : nullptr;
  const RwV3d eye = cf ? RwFrameGetLTM(cf)->pos : RwV3d{0, 0, 0};
  for (u8 i = 0; i < a->spriteNum; ++i) {
    const EmRefSprite* s = a->sprites[i];
    if (!s || !(s->flags & EMREF_SPR_USED) || s->model >= a->modelNum || !a->models[s->model].clump) continue;
    const f32 d = len(sub(RwFrameGetLTM(RpClumpGetFrame(a->models[s->model].clump))->pos, eye));
    s32 at = n;
    for (s32 k = 0; k + 1 < n; ++k)
      if (dist[k] < d) {
        at = k + 1;
        break;
      }
    for (s32 k = n; k > at; --k) list[k] = list[k - 1], dist[k] = dist[k - 1];
    list[at] = i;
    dist[at] = d;
    ++n;
  }
  for (s32 k = 0; k < n; ++k) D_EMREF_RenderSprite(a, a->sprites[list[k]]);
  if (gnAllocSize != before)
    std::printf("!!!!!!!!!!!!!!!!! g_msize:0x%08x !=  gnAllocSize:0x%08x !!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!\n", before,
                gnAllocSize);
}
