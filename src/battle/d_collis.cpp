// Battle collision queries.
#include "battle/d_collis.h"

#include <cmath>

#include "battle/d_btlctl.h"
#include "battle/d_btltrg.h"
#include "battle/d_upstat.h"
#include "battle/pending.h"
#include "core/vost.h"
#include "dungeon/k_dngwk.h"
#include "dungeon/k_frame.h"
#include "dungeon/k_hit2d.h"
#include "engine/core/rpclump.h"
#include "engine/core/rwframe.h"
#include "engine/plugins/rpcollis.h"
#include "state/vost_dat.h"

namespace {

f32 dot(const RwV3d& a, const RwV3d& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// A sphere takes its centre from end and leaves start unused; a type other than COLLIS_SPHERE is
// built as a line.
void make_primitive(RpCollisionPrimitive* p, s32 type, const RwV3d& start, const RwV3d& end, f32 radius) {
  if (type == COLLIS_SPHERE) {
    p->type = rpINTERSECTSPHERE;
    p->t.sphere.center = end;
    p->t.sphere.radius = radius;
  } else {
    p->type = rpINTERSECTLINE;
    p->t.line.start = start;
    p->t.line.end = end;
  }
}

}  // namespace

// Ties count, so a diagonal cell belongs to both quarters beside it: (2, -2) is ahead for facing 0
// and for facing 3. The hero's own cell (0, 0) is ahead for no facing, since every case wants a
// strict sign.
s32 D_COLLIS_IsAhead(s32 facing, s32 dx, s32 dy) {
  const s32 ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
  switch (facing & 3) {
    case 0: return dy < 0 && ay >= ax;
    case 1: return dx < 0 && ax >= ay;
    case 2: return dy > 0 && ay >= ax;
    default: return dx > 0 && ax >= ay;
  }
}

namespace {

void objects(CollisQuery* q) {
  const BtlCtlWork* ctl = D_BTLCTL_GetCtlWork();
  const BtlTarget* hero = ctl ? ctl->hero : nullptr;
  DngWk* wk = k_getDngWk();
  RwFrame* viewer = wk->frameCtl ? k_frameGetRwFrame(wk->frameCtl) : nullptr;
  if (!hero || !viewer) return;
  const RwV3d& eye = RwFrameGetLTM(viewer)->pos;
  const f32 range = D_ARMCTL_GetCurrentArmRange(wk->arms);
  // Positions are compared as global cells, because the hero and an object can carry different
  // local map ids.
  s32 hx = 0, hy = 0;
  D_BTLCTL_GetGlobalPos(&hx, &hy, hero->lmap, hero->x, hero->y);
  // Objects take the first free entity, so they need not lie together: every object entity is
  // looked at, and one without a shown model is passed over.
  for (s32 e = 13; e <= 76; ++e) {
    RpClump* clump = k_getCBufObjectClump(u16(e));
    if (!clump) continue;
    const RwV3d& at = RwFrameGetLTM(RpClumpGetFrame(clump))->pos;
    const f32 dx = at.x - eye.x, dz = at.z - eye.z;
    // The distance runs over the ground from the viewer to the object's frame origin, so height
    // does not count. An object exactly at the weapon's range is left out.
    if (!(std::sqrt(dx * dx + dz * dz) < range)) continue;
    s32 ox = 0, oy = 0;
    D_BTLCTL_GetGlobalPos(&ox, &oy, St_GetLocalMapId(u16(e)), St_Get2D_X(u16(e)), St_Get2D_Y(u16(e)));
    if (D_COLLIS_IsAhead(hero->dir, ox - hx, oy - hy)) D_COLLIS_Clump(clump, q);
  }
}

}  // namespace

void D_COLLIS_WorldOnly(RpWorld* world, CollisQuery* q) {
  // World triangles need no conversion, so the working copy equals the query. It must be filled
  // before the callbacks run, as D_COLLIS_GetPos reads the working fields.
  q->wtype = q->type;
  q->wstart = q->start;
  q->wend = q->end;
  q->wradius = q->radius;
  if (!world) return;
  RpCollisionPrimitive p{};
  make_primitive(&p, q->type, q->start, q->end, q->radius);
  RpCollisionWorldForAllIntersections(world, &p, D_COLLIS_WTriangleCB, q);
}

void D_COLLIS_World(CollisQuery* q) {
  D_COLLIS_WorldOnly(getVostWorld_idx(activeWorldIdx), q);
  // While this returns nonzero the query ends with the world's hits: neither objects nor the wall
  // are tested.
  if (D_UPSTAT_SyncGlobalJump()) return;
  objects(q);
  const Hit2DMap* map = k_getDngWk()->hit2d;
  // The wall drops out once game flag 1000 + mapId is set (flag 1007 for map 7); without a map it
  // is still tested. COLLIS_WALL_TEST is up just during the wall's clump, so a hit callback can
  // tell that hit from the others.
  if (q->wall && !(map && ChkGameFlag(u16(1000 + map->mapId), __FILE__, __LINE__))) {
    q->flags |= COLLIS_WALL_TEST;
    D_COLLIS_Clump(q->wall, q);
    q->flags &= ~COLLIS_WALL_TEST;
  }
}

void D_COLLIS_Clump(RpClump* clump, CollisQuery* q) {
  if (clump) RpClumpForAllAtomics(clump, D_COLLIS_ClumpAtomicCB, q);
}

RpAtomic* D_COLLIS_ClumpAtomicCB(RpAtomic* atomic, void* data) {
  auto* q = static_cast<CollisQuery*>(data);
  RpGeometry* g = RpAtomicGetGeometry(atomic);
  RwFrame* f = RpAtomicGetFrame(atomic);
  if (!g || !f) return atomic;
  const RwMatrix* world = RwFrameGetLTM(f);
  RwMatrix inverse;
  // The query is moved into the atomic's space, so the geometry's triangles can be tested
  // untransformed. The radius is copied without scaling.
  RwMatrixInvert(&inverse, world);
  q->atomicMatrix = world;
  q->wtype = q->type;
  q->wradius = q->radius;
  if (q->type == COLLIS_LINE) RwV3dTransformPoint(&q->wstart, &q->start, &inverse);
  RwV3dTransformPoint(&q->wend, &q->end, &inverse);
  RpCollisionPrimitive p{};
  make_primitive(&p, q->wtype, q->wstart, q->wend, q->wradius);
  // During the test the owner is the geometry itself, which marks a hit kept from this atomic.
  // Such a hit is then handed to the caller's owner, while a hit kept earlier retains its own.
  const void* before = q->owner;
  q->owner = g;
  RpCollisionGeometryForAllIntersections(g, &p, D_COLLIS_TriangleCB, q);
  q->owner = before;
  if ((q->flags & COLLIS_HIT) && q->hitOwner == g) q->hitOwner = before;
  q->atomicMatrix = nullptr;
  return atomic;
}

RpCollisionHit* D_COLLIS_WTriangleCB(RpCollisionPrimitive* p, RpWorldSector*, RpCollisionHit* hit, f32 distance,
                                     void* data) {
  auto* q = static_cast<CollisQuery*>(data);
  if (q->callback) q->callback(q, p, hit, distance);
  return hit;
}

RpCollisionHit* D_COLLIS_TriangleCB(RpCollisionPrimitive* p, RpCollisionHit* hit, f32 distance, void* data) {
  auto* q = static_cast<CollisQuery*>(data);
  if (q->callback) q->callback(q, p, hit, distance);
  return hit;
}

void D_COLLIS_GetPos(RwV3d* point, const CollisQuery* q, const RpCollisionHit* tri) {
  if (q->wtype != COLLIS_LINE) {
    *point = q->wend;
    return;
  }
  // d runs from the end back to the start, so t is 0 at the start and -1 at the end. With z from 0
  // to 10 and a plane at z = 4 with normal z = 1, den is -10, t is -0.4 and the point lies at z =
  // 4.
  const RwV3d& n = tri->normal;
  const RwV3d& s = q->wstart;
  const RwV3d d{s.x - q->wend.x, s.y - q->wend.y, s.z - q->wend.z};
  const f32 den = dot(n, d);
  // A line in the triangle's plane meets it at its start.
  const f32 t = den != 0.0f ? (dot(n, *tri->vertices[0]) - dot(n, s)) / den : 0.0f;
  *point = {s.x + t * d.x, s.y + t * d.y, s.z + t * d.z};
}

void D_COLLIS_GetVec(RwV3d* normal, const CollisQuery*, const RpCollisionHit* tri) { *normal = tri->normal; }

// Distances are taken in world space from the query's start, so hits from different atomics
// compare fairly. An equal distance keeps the earlier hit. For a sphere the point is its centre,
// so the first hit stays. nearest has no meaning until COLLIS_HIT is set; clear that flag before a
// new query.
void D_COLLIS_NearestCallBack(CollisQuery* q, RpCollisionPrimitive*, RpCollisionHit* tri, f32) {
  RwV3d p{}, n{};
  D_COLLIS_GetPos(&p, q, tri);
  D_COLLIS_GetVec(&n, q, tri);
  if (q->atomicMatrix) {
    const RwV3d lp = p, ln = n;
    RwV3dTransformPoint(&p, &lp, q->atomicMatrix);
    // The matrix may scale the normal, so it is brought back to unit length below.
    RwV3dTransformVector(&n, &ln, q->atomicMatrix);
    const RwV3d un = n;
    RwV3dNormalize(&n, &un);
  }
  const RwV3d d{p.x - q->start.x, p.y - q->start.y, p.z - q->start.z};
  const f32 dist = std::sqrt(dot(d, d));
  if ((q->flags & COLLIS_HIT) && !(dist < q->nearest)) return;
  q->flags |= COLLIS_HIT;
  q->hitOwner = q->owner;
  q->hitKind = q->kind;
  q->hitPoint = p;
  q->hitNormal = n;
  q->nearest = dist;
}
