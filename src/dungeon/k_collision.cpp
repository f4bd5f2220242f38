// The sphere sweep and the line probe against the active collision world.
#include "dungeon/k_collision.h"

#include <cfloat>
#include <cmath>

#include "core/vost.h"
#include "engine/plugins/rpcollis.h"

namespace {

// distance starts at FLT_MAX, which afterwards still means that no triangle was reported.
struct SphereQuery {
  RwV3d centre;
  RwV3d nearest;
  f32 distance;
  RwV3d normal;  // of the triangle the nearest point lies on
};

struct LineQuery {
  RwV3d* out;
  s32 found;
};

RwV3d sub(const RwV3d& a, const RwV3d& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
RwV3d add(const RwV3d& a, const RwV3d& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
RwV3d scale(const RwV3d& a, f32 k) { return {a.x * k, a.y * k, a.z * k}; }
f32 dot(const RwV3d& a, const RwV3d& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
f32 length(const RwV3d& a) { return std::sqrt(dot(a, a)); }

}  // namespace

// t is the projection times the segment's length, so it is compared with the squared length and
// divided only between the ends. From x = 0 to 4 with the point at x = 1, t = 4 of 16 gives x = 1.
// A segment of zero length returns a, without dividing.
RwV3d* FindNearestPointOnLine(RwV3d* out, const RwV3d* p, const RwV3d* a, const RwV3d* b) {
  const RwV3d ab = sub(*b, *a);
  const f32 t = dot(sub(*p, *a), ab);
  const f32 len2 = dot(ab, ab);
  if (t <= 0.0f) *out = *a;
  else if (t >= len2) *out = *b;
  else *out = add(*a, scale(ab, t / len2));
  return out;
}

// Counts the edges crossed on one side of the point in two dimensions; an odd count means inside.
s32 PointWithinTriangle(const RwV3d* point, RwV3d* const* v, const RwV3d* normal) {
  const f32 nx = std::fabs(normal->x), ny = std::fabs(normal->y), nz = std::fabs(normal->z);
  // The axis the triangle faces most is dropped; u is compared with an edge's crossing, w is the
  // coordinate the edge must straddle.
  auto uOf = [&](const RwV3d& q) { return nx >= ny && nx >= nz ? q.z : ny >= nz ? q.x : q.x; };
  auto wOf = [&](const RwV3d& q) { return nx >= ny && nx >= nz ? q.y : ny >= nz ? q.z : q.y; };
  const f32 pu = uOf(*point), pw = wOf(*point);
  s32 inside = 0;
  const s32 edges[3][2] = {{2, 0}, {0, 1}, {1, 2}};
  for (const auto& e : edges) {
    const RwV3d& j = *v[e[0]];
    const RwV3d& i = *v[e[1]];
    const f32 ju = uOf(j), jw = wOf(j), iu = uOf(i), iw = wOf(i);
    // Including one end and not the other counts a shared corner once, and it skips edges with jw
    // equal to iw, which would divide by zero below.
    if ((iw <= pw && pw < jw) || (jw <= pw && pw < iw)) {
      const f32 cross = iu + (pw - iw) * (ju - iu) / (jw - iw);
      if (pu < cross) inside ^= 1;
    }
  }
  return inside;
}

RpCollisionHit* CameraCollisionSphereCallback(RpCollisionPrimitive*, RpWorldSector*, RpCollisionHit* hit, RwReal,
                                              void* data) {
  auto* q = static_cast<SphereQuery*>(data);
  const RwV3d& n = hit->normal;
  const RwV3d& c = q->centre;
  // Signed distance along the normal from the centre to the triangle's plane, so p is the centre's
  // projection onto it.
  const f32 k = dot(n, *hit->vertices[0]) - dot(n, c);
  const RwV3d p = add(c, scale(n, k));
  if (PointWithinTriangle(&p, hit->vertices, &n) && std::fabs(k) < q->distance) {
    q->nearest = p;
    q->distance = std::fabs(k);
    q->normal = n;
    return hit;
  }
  // With the projection outside, the nearest point lies on an edge. Measuring along the edges from
  // p finds the same point as from the centre, since both differ only along the normal.
  for (s32 i = 0; i < 3; ++i) {
    RwV3d e;
    FindNearestPointOnLine(&e, &p, hit->vertices[i], hit->vertices[(i + 1) % 3]);
    const f32 d = length(sub(c, e));
    if (d < q->distance) {
      q->nearest = e;
      q->distance = d;
      q->normal = n;
    }
  }
  return hit;
}

// Tests the sphere at the end of the move and corrects the displacement in place; 1 means it was
// changed.
s32 k_collisionSphere(const RwV3d* position, RwV3d* displacement, f32 radius) {
  RpWorld* world = getVostCollis_idx(activeWorldIdx);
  if (!world || !position || !displacement) return 0;
  SphereQuery q{};
  q.centre = add(*position, *displacement);
  q.distance = FLT_MAX;
  RpCollisionPrimitive prim{};
  prim.type = rpINTERSECTSPHERE;
  prim.t.sphere.center = q.centre;
  prim.t.sphere.radius = radius;
  RpCollisionWorldForAllIntersections(world, &prim, CameraCollisionSphereCallback, &q);
  if (q.distance == FLT_MAX) return 0;
  RwV3d n = sub(q.centre, q.nearest);
  const f32 len = length(n);
  // A centre lying on the surface has no direction of its own to leave by: the surface's is taken.
  n = len > 0.0f ? scale(n, 1.0f / len) : q.normal;
  const f32 depth = radius - q.distance;
  const f32 d = dot(*displacement, n);
  // Takes out the part of the move that goes into the surface, leaving the sliding part. The
  // vertical share is enlarged: moving by -2 onto level ground gives a correction of 2.4, so y
  // ends at 0.4.
  if (d < 0.0f) {
    RwV3d fix = scale(n, -d);
    fix.y *= 1.2f;
    *displacement = add(*displacement, fix);
    return 1;
  }
  // A sphere at rest is pushed out by its penetration depth; a move along or away from the surface
  // is left as it is.
  if (displacement->x == 0.0f && displacement->y == 0.0f && displacement->z == 0.0f) {
    *displacement = add(*displacement, scale(n, depth));
    return 1;
  }
  return 0;
}

// Solves for the point where the line meets the triangle's plane. Returning null ends the walk, so
// the first usable triangle reported decides.
RpCollisionHit* intersectionCallBack_line(RpCollisionPrimitive* prim, RpWorldSector*, RpCollisionHit* hit, RwReal,
                                          void* data) {
  auto* q = static_cast<LineQuery*>(data);
  const RwV3d& s = prim->t.line.start;
  const RwV3d se = sub(s, prim->t.line.end);
  const RwV3d& n = hit->normal;
  const f32 den = dot(n, se);
  // A triangle the line runs along gives no single point: the walk goes on to the next.
  if (den == 0.0f) return hit;
  *q->out = add(s, scale(se, (dot(n, *hit->vertices[0]) - dot(n, s)) / den));
  q->found = 1;
  return nullptr;
}

// When 0 is returned, out has not been written.
s32 k_collisionLine(const RwLine* line, RwV3d* out) {
  RpWorld* world = getVostCollis_idx(activeWorldIdx);
  if (!world || !line || !out) return 0;
  RpCollisionPrimitive prim{};
  prim.type = rpINTERSECTLINE;
  prim.t.line = *line;
  LineQuery q{out, 0};
  RpCollisionWorldForAllIntersections(world, &prim, intersectionCallBack_line, &q);
  return q.found;
}
