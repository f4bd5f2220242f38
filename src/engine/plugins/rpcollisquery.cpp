// Collision queries: walks of a world's sector tree and of the collision trees, handing every
// triangle that meets the primitive to the caller. Nothing is allocated: the walks keep their
// pending nodes on fixed stacks on the query's frame, sized for the deepest trees the readers take.
#include <bit>
#include <cmath>

#include "engine/plugins/rpcollis.h"
#include "engine/plugins/rtintsec.h"

namespace {

// The line walks' starting interval, -1e-5 and 1.00001, as the engine has always stored them.
const RwReal kLineFirst = std::bit_cast<RwReal>(0xB727C5ACu);
const RwReal kLineLast = std::bit_cast<RwReal>(0x3F800054u);
// Widens an interval at a cut, so a triangle lying right at a split value isn't lost to rounding.
constexpr RwReal kLineSlack = 1e-5f;

inline RwV3d sub(const RwV3d& a, const RwV3d& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline RwReal dot(const RwV3d& a, const RwV3d& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline RwV3d cross(const RwV3d& a, const RwV3d& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// A coordinate by the byte offset of its axis (0, 4, 8) or by its number (0, 1, 2).
inline RwReal atOffset(const RwV3d& v, RwInt32 offset) { return offset == 0 ? v.x : offset == 4 ? v.y : v.z; }
inline RwReal atAxis(const RwV3d& v, RwInt32 axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

// The zero-length case returns early because dividing by its length would fill the normal with
// infinities or NaNs. With vertices (0,0,0), (2,0,0), (0,2,0) the cross product is (0,0,4), l2 is
// 16, inv is 0.25 and the result is (0,0,1).
RwV3d unitNormal(const RwV3d& v0, const RwV3d& v1, const RwV3d& v2) {
  RwV3d n = cross(sub(v1, v0), sub(v2, v0));
  RwReal l2 = dot(n, n);
  if (l2 <= 0.0f) return {0.0f, 0.0f, 0.0f};
  RwReal inv = 1.0f / std::sqrt(l2);
  return {n.x * inv, n.y * inv, n.z * inv};
}

// The triangles of a geometry or of a sector.
struct Owner {
  const RpTriangle* triangles;
  // Not const, because the hit hands the caller pointers straight into this array.
  RwV3d* vertices;
};

// The state of one query, living on the entry point's frame. Exactly one of the two callbacks is
// set, and report picks the call by which one it is.
struct Query {
  RpCollisionPrimitive* primitive;
  RpCollisionWorldCallBack worldCallBack;
  RpCollisionGeometryCallBack geometryCallBack;
  // Set by the world walks before each sector's tree is walked; stays NULL in a geometry query.
  RpWorldSector* sector;
  void* data;
  // One hit reused for every report, so a callback must copy whatever it wants to keep.
  RpCollisionHit hit;
  // delta is end minus start and isn't normalised, so positions along the line run from 0 at the
  // start to 1 at the end.
  RwV3d start, delta;  // the line
  RwSphere sphere;
  RwBBox walkBox;  // decides the children reached
  RwBBox clipBox;  // decides which cells lie wholly inside
  RwReal invRadius;
};

// Fills the hit's triangle and hands it over; false once the caller has stopped the query.
bool report(Query* q, const Owner& o, RwInt32 index, const RwV3d& normal, RwReal distance) {
  const RpTriangle& t = o.triangles[index];
  // These point at the owner's live vertices, while the point below is a copy.
  q->hit.vertices[0] = &o.vertices[t.vertIndex[0]];
  q->hit.vertices[1] = &o.vertices[t.vertIndex[1]];
  q->hit.vertices[2] = &o.vertices[t.vertIndex[2]];
  q->hit.point = *q->hit.vertices[0];
  q->hit.index = index;
  q->hit.normal = normal;
  RpCollisionHit* r = q->geometryCallBack ? q->geometryCallBack(q->primitive, &q->hit, distance, q->data)
                                          : q->worldCallBack(q->primitive, q->sector, &q->hit, distance, q->data);
  return r != nullptr;
}

// Only triangles whose front the segment enters are found; t / det is the hit's place on it.
bool lineTriangle(const Query& q, const RwV3d& v0, const RwV3d& v1, const RwV3d& v2, RwReal* distance) {
  // The Moller-Trumbore test with the division left to the end: u, v and t stay scaled by det. For
  // the triangle (0,0,0), (1,0,0), (0,1,0) and a segment from (0.25,0.25,1) to (0.25,0.25,-1), det
  // is 2, u and v are 0.5 and t is 1, giving a distance of 0.5.
  const RwV3d e1 = sub(v1, v0), e2 = sub(v2, v0);
  const RwV3d p = cross(q.delta, e2);
  const RwReal det = dot(e1, p);
  // det is minus the dot product of delta and the triangle's normal, so this drops segments
  // parallel to the triangle, those coming from behind it and degenerate triangles.
  if (det <= 1e-8f) return false;
  // eps is negative: each bound is loosened by 1e-5 of det, so a segment through an edge shared by
  // two triangles doesn't slip between them. The distance may therefore fall slightly outside
  // 0..1.
  const RwReal eps = -1e-5f * det, upper = det - eps;
  const RwV3d q0 = sub(q.start, v0);
  const RwReal u = dot(q0, p);
  if (u < eps || u > upper) return false;
  const RwV3d qq = cross(q0, e1);
  const RwReal v = dot(q.delta, qq);
  if (v < eps || u + v > upper) return false;
  const RwReal t = dot(e2, qq);
  if (t < eps || t > upper) return false;
  *distance = t / det;
  return true;
}

// Like the other tests, returns true on a miss: the result means "carry on", not "hit".
bool lineTest(Query* q, const Owner& o, RwInt32 index) {
  const RpTriangle& t = o.triangles[index];
  const RwV3d &v0 = o.vertices[t.vertIndex[0]], &v1 = o.vertices[t.vertIndex[1]], &v2 = o.vertices[t.vertIndex[2]];
  RwReal d;
  if (!lineTriangle(*q, v0, v1, v2, &d)) return true;
  return report(q, o, index, unitNormal(v0, v1, v2), d);
}

// With test false the walk has already shown the triangle's cell to lie inside the box, so it is
// reported unchecked. A box has no meaningful distance, so 0 is passed.
bool boxTest(Query* q, const Owner& o, RwInt32 index, bool test) {
  const RpTriangle& t = o.triangles[index];
  const RwV3d &v0 = o.vertices[t.vertIndex[0]], &v1 = o.vertices[t.vertIndex[1]], &v2 = o.vertices[t.vertIndex[2]];
  if (test && !RtIntersectionBBoxTriangle(&q->walkBox, &v0, &v1, &v2)) return true;
  return report(q, o, index, unitNormal(v0, v1, v2), 0.0f);
}

bool sphereTest(Query* q, const Owner& o, RwInt32 index, bool test) {
  const RpTriangle& t = o.triangles[index];
  const RwV3d &v0 = o.vertices[t.vertIndex[0]], &v1 = o.vertices[t.vertIndex[1]], &v2 = o.vertices[t.vertIndex[2]];
  if (!test) {
    RwV3d n = unitNormal(v0, v1, v2);
    // The signed distance from the triangle's plane to the centre, as a fraction of the radius: a
    // centre 1 in front of the plane with radius 2 gives 0.5. The tested path below scales its
    // distance in the same way.
    return report(q, o, index, n, dot(sub(q->sphere.center, v0), n) / q->sphere.radius);
  }
  RwV3d n;
  RwReal d;
  if (!RtIntersectionSphereTriangle(&q->sphere, &v0, &v1, &v2, &n, &d)) return true;
  return report(q, o, index, n, d * q->invRadius);
}

enum Kind { kLine, kBox, kSphere };

bool testPosition(Query* q, Kind kind, const Owner& o, const RpCollTree* tree, RwInt32 position, bool test) {
  // Leaves count in tree positions, and the map turns them into the owner's triangle numbers.
  // Without a tree or a map the two are the same.
  RwInt32 index = tree && tree->map ? tree->map[position] : position;
  switch (kind) {
    case kLine:
      // Lines take no test flag: reaching a cell proves nothing about its triangles, so each one
      // is tested.
      return lineTest(q, o, index);
    case kBox:
      return boxTest(q, o, index, test);
    case kSphere:
      return sphereTest(q, o, index, test);
  }
  return true;
}

// A node of a walk: a split (count < 0) or a leaf of count positions from index.
struct Node {
  // Wider than the byte a side stores, because a root leaf may hold every triangle of a tree
  // without splits.
  RwInt32 count;
  RwUInt16 index;
};

// The 0xFF marker becomes -1 here, so the walks need only look at the sign of count.
Node nodeOf(const RpCollTreeSide& s) {
  return {s.contents == rpCOLLTREESPLITCONTENTS ? -1 : RwInt32(s.contents), s.index};
}

Node rootOf(const RpCollTree* t) { return t->numSplits ? Node{-1, 0} : Node{t->numTriangles, 0}; }

// Index 10 with count 3 covers positions 10, 11 and 12; a count of 0 does nothing and carries on.
bool leaf(Query* q, Kind kind, const Owner& o, const RpCollTree* t, Node n, bool test) {
  for (RwInt32 p = n.index; p < n.index + n.count; ++p)
    if (!testPosition(q, kind, o, t, p, test)) return false;
  return true;
}

// The children of a split (or plane) that a segment reaches over [t0, t1], the near one first,
// each with the part of the interval that can lie in it.
struct Reach {
  RwInt32 count;
  bool right[2];
  RwReal t0[2], t1[2];
};

// lv is where the left child ends and rv where the right one begins; they may overlap or leave a
// gap. With s 0, d 10, lv 6, rv 4 over [0, 1], the left child gets [0, 0.60001] and the right
// [0.39999, 1], so both cover the shared stretch.
Reach lineSplit(RwReal s, RwReal d, RwReal lv, RwReal rv, RwReal t0, RwReal t1) {
  // With d at 0 both end points coincide and neither cut below is made, so the 0 stored here never
  // affects an interval.
  const RwReal inv = d != 0.0f ? 1.0f / d : 0.0f;
  const RwReal p0 = s + t0 * d, p1 = s + t1 * d;
  Reach r{};
  auto only = [&](bool right) {
    r.count = 1;
    r.right[0] = right;
    r.t0[0] = t0;
    r.t1[0] = t1;
  };
  if (d > 0.0f) {
    // The segment ends before the right child begins. If it lies in a gap between the children,
    // one child is still visited and its triangles simply miss.
    if (rv > p1) only(false);
    else if (lv < p0) only(true);
    else {
      r.count = 2;
      r.right[0] = false;
      r.t0[0] = t0;
      // The cut is measured back from the t1 end, to where the coordinate equals lv.
      r.t1[0] = lv < p1 ? t1 + inv * (lv - p1) + kLineSlack : t1;
      r.right[1] = true;
      r.t0[1] = rv > p0 ? t0 + inv * (rv - p0) - kLineSlack : t0;
      r.t1[1] = t1;
    }
  } else {
    // The mirrored case: a falling coordinate meets the right child first, so the right one
    // becomes the near entry. A segment that doesn't move on this axis comes here too.
    if (lv < p1) only(true);
    else if (rv <= p0) {
      r.count = 2;
      r.right[0] = true;
      r.t0[0] = t0;
      r.t1[0] = rv > p1 ? t1 + inv * (rv - p1) + kLineSlack : t1;
      r.right[1] = false;
      r.t0[1] = lv < p0 ? t0 + inv * (lv - p0) - kLineSlack : t0;
      r.t1[1] = t1;
    } else {
      only(false);
    }
  }
  return r;
}

// Returns false only when the callback stopped the query. Each split popped adds at most two
// entries, so the pending ones stay within one more than the tree's depth.
bool lineTree(Query* q, const Owner& o, const RpCollTree* t, RwReal t0, RwReal t1) {
  struct Entry {
    Node node;
    RwReal t0, t1;
  } stack[rpCOLLTREEMAXDEPTH + 2];
  RwInt32 top = 0;
  stack[0] = {rootOf(t), t0, t1};
  while (top >= 0) {
    Entry e = stack[top--];
    if (e.node.count >= 0) {
      if (!leaf(q, kLine, o, t, e.node, true)) return false;
      continue;
    }
    const RpCollTreeSplit& s = t->splits[e.node.index];
    // Masks out the axis as 0, 4 or 8, the form atOffset takes: a type of 5 gives 4, the y axis.
    const RwInt32 axis = s.leftNode.type & 12;
    Reach r = lineSplit(atOffset(q->start, axis), atOffset(q->delta, axis), s.leftNode.value, s.rightNode.value,
                        e.t0, e.t1);
    // The far child is pushed first so the near one is popped first. Hits thus come roughly from
    // start to end, but not sorted: within a leaf they follow tree order.
    for (RwInt32 k = r.count - 1; k >= 0; --k)
      stack[++top] = {nodeOf(r.right[k] ? s.rightNode : s.leftNode), r.t0[k], r.t1[k]};
  }
  return true;
}

// Every position under a split, as one run from its leftmost leaf to its rightmost.
bool wholeSubtree(Query* q, Kind kind, const Owner& o, const RpCollTree* t, RwUInt16 split) {
  // Relies on the leaves under a split covering consecutive positions from left to right. If the
  // leftmost leaf starts at 20 and the rightmost starts at 32 with 5 triangles, positions 20 to 36
  // are reported.
  RpCollTreeSide first = t->splits[split].leftNode, last = t->splits[split].rightNode;
  while (first.contents == rpCOLLTREESPLITCONTENTS) first = t->splits[first.index].leftNode;
  while (last.contents == rpCOLLTREESPLITCONTENTS) last = t->splits[last.index].rightNode;
  for (RwInt32 p = first.index; p < RwInt32(last.index) + last.contents; ++p)
    if (!testPosition(q, kind, o, t, p, false)) return false;
  return true;
}

// Boxes that merely touch count as overlapping.
bool boxesOverlap(const RwBBox& a, const RwBBox& b) {
  return a.inf.x <= b.sup.x && b.inf.x <= a.sup.x && a.inf.y <= b.sup.y && b.inf.y <= a.sup.y &&
         a.inf.z <= b.sup.z && b.inf.z <= a.sup.z;
}

// Box and sphere walks: the walk box decides the children reached, the clip box which cells lie
// wholly inside (their triangles need no test). A flag bit per face of the clip box still cutting
// the current cell: 1 << 2a its minimum face on axis a, 2 << 2a its maximum face.
bool volumeTree(Query* q, Kind kind, const Owner& o, const RpCollTree* t) {
  // A bit starts set where the tree's box sticks out of the clip box. For x from 0 to 10 against a
  // clip box from 2 to 20, only the minimum face cuts, so bit 0 is set and bit 1 stays clear.
  RwUInt32 flags = 0;
  for (RwInt32 a = 0; a < 3; ++a) {
    if (atAxis(t->bbox.inf, a) < atAxis(q->clipBox.inf, a)) flags |= 1u << (2 * a);
    if (atAxis(t->bbox.sup, a) > atAxis(q->clipBox.sup, a)) flags |= 2u << (2 * a);
  }
  struct Entry {
    Node node;
    RwUInt32 flags;
  } stack[rpCOLLTREEMAXDEPTH + 2];
  RwInt32 top = 0;
  stack[0] = {rootOf(t), flags};
  while (top >= 0) {
    Entry e = stack[top--];
    if (e.node.count >= 0) {
      if (!leaf(q, kind, o, t, e.node, e.flags != 0)) return false;
      continue;
    }
    // No face cuts this cell any more, so everything below it is reported without descending split
    // by split.
    if (!e.flags) {
      if (!wholeSubtree(q, kind, o, t, e.node.index)) return false;
      continue;
    }
    const RpCollTreeSplit& s = t->splits[e.node.index];
    const RwInt32 offset = s.leftNode.type & 12, a = offset / 4;
    const RwReal lv = s.leftNode.value, rv = s.rightNode.value;
    if (rv <= atOffset(q->walkBox.sup, offset)) {
      Entry right{nodeOf(s.rightNode), e.flags};
      // The right child begins at or past the clip box's minimum, so that face can't cut it. On
      // the y axis this clears bit value 4, and the left child's counterpart below clears 8.
      if (rv >= atOffset(q->clipBox.inf, offset)) right.flags &= ~(1u << (2 * a));
      stack[++top] = right;
      // The left child is skipped when it ends before the walk box begins. Otherwise it goes on
      // top of the right one and is walked first.
      if (!(lv < atOffset(q->walkBox.inf, offset))) {
        Entry left{nodeOf(s.leftNode), e.flags};
        if (lv <= atOffset(q->clipBox.sup, offset)) left.flags &= ~(2u << (2 * a));
        stack[++top] = left;
      }
    } else {
      stack[++top] = {nodeOf(s.leftNode), e.flags};
    }
  }
  return true;
}

// A tree out of reach returns true, so a world query goes on to its next sector.
bool boxTree(Query* q, const Owner& o, const RpCollTree* t) {
  if (!boxesOverlap(t->bbox, q->walkBox)) return true;
  return volumeTree(q, kBox, o, t);
}

bool sphereTree(Query* q, const Owner& o, const RpCollTree* t) {
  const RwV3d& c = q->sphere.center;
  RwReal d2 = 0.0f;
  for (RwInt32 a = 0; a < 3; ++a) {
    RwReal v = atAxis(c, a), lo = atAxis(t->bbox.inf, a), hi = atAxis(t->bbox.sup, a);
    // The gap between the centre and the box on this axis, 0 when the centre lies within it. For a
    // box of 0 to 10 on each axis and a centre at (13, 5, 14) the gaps are 3, 0 and 4, so d2 is 25
    // and a radius of 5 still reaches it.
    RwReal g = v < lo ? lo - v : v > hi ? v - hi : 0.0f;
    d2 += g * g;
  }
  if (d2 > q->sphere.radius * q->sphere.radius) return true;
  if (!boxesOverlap(t->bbox, q->walkBox)) return true;
  return volumeTree(q, kSphere, o, t);
}

// The walk box encloses the sphere, so no triangle in reach is passed over.
void setSphere(Query* q, const RwSphere& s) {
  const RwReal r = s.radius, inner = 0.57f * s.radius;
  q->sphere = s;
  q->invRadius = 1.0f / r;
  q->walkBox = {{s.center.x + r, s.center.y + r, s.center.z + r}, {s.center.x - r, s.center.y - r, s.center.z - r}};
  // The inner box lies wholly inside the sphere (0.57 is below 1 / sqrt 3).
  q->clipBox = {{s.center.x + inner, s.center.y + inner, s.center.z + inner},
                {s.center.x - inner, s.center.y - inner, s.center.z - inner}};
}

Owner ownerOf(const RpWorldSector* s) { return {s->triangles, s->vertices}; }

// The tree may not name more triangles than the sector has, as its positions become triangle
// numbers. A sector failing this contributes no hits; unlike a geometry, it has no
// triangle-by-triangle fallback.
bool sectorUsable(const RpWorldSector* s, const RpCollTree* t) {
  return t && s->triangles && s->vertices && t->numTriangles <= s->numTriangles;
}

// ---- worlds ----

void WorldForAllTriIntsecLine(RpWorld* world, const RwLine& line, Query* q) {
  q->start = line.start;
  q->delta = sub(line.end, line.start);
  struct Entry {
    RpSector* sector;
    RwReal t0, t1;
  } stack[rpWORLDMAXBSPDEPTH + 2];
  RwInt32 top = 0;
  stack[0] = {world->rootSector, kLineFirst, kLineLast};
  while (top >= 0) {
    Entry e = stack[top--];
    if (!e.sector) continue;
    // A negative type marks a world sector, a leaf of this tree. Otherwise it is a plane sector
    // and its type is the split axis as a byte offset.
    if (e.sector->type < 0) {
      auto* ws = reinterpret_cast<RpWorldSector*>(e.sector);
      const RpCollTree* t = _rpCollisionWorldSectorGetTree(ws);
      if (!sectorUsable(ws, t)) continue;
      q->sector = ws;
      // A false result means the callback stopped the query, so the remaining sectors are dropped
      // too.
      if (!lineTree(q, ownerOf(ws), t, e.t0, e.t1)) return;
      continue;
    }
    const auto* p = reinterpret_cast<const RpPlaneSector*>(e.sector);
    Reach r = lineSplit(atOffset(q->start, p->type), atOffset(q->delta, p->type), p->leftValue, p->rightValue, e.t0,
                        e.t1);
    if (top + r.count >= rpWORLDMAXBSPDEPTH + 2) return;  // deeper than any world the reader takes
    for (RwInt32 k = r.count - 1; k >= 0; --k)
      stack[++top] = {r.right[k] ? p->rightSubTree : p->leftSubTree, r.t0[k], r.t1[k]};
  }
}

// The caller fills the query's boxes first, and the sphere where needed, then passes the matching
// tree walk, boxTree or sphereTree.
void WorldForAllTriIntsecVolume(RpWorld* world, Query* q, bool (*tree)(Query*, const Owner&, const RpCollTree*)) {
  RpSector* stack[rpWORLDMAXBSPDEPTH + 2];
  RwInt32 top = 0;
  stack[0] = world->rootSector;
  while (top >= 0) {
    RpSector* cur = stack[top--];
    // Runs down to a leaf, stacking the right child only when the walk box reaches both sides.
    while (cur && cur->type >= 0) {
      const auto* p = reinterpret_cast<const RpPlaneSector*>(cur);
      if (p->rightValue > atOffset(q->walkBox.sup, p->type)) {
        cur = p->leftSubTree;
        continue;
      }
      if (!(p->leftValue < atOffset(q->walkBox.inf, p->type))) {
        if (top + 1 >= rpWORLDMAXBSPDEPTH + 2) return;
        stack[++top] = p->rightSubTree;
        cur = p->leftSubTree;
      } else {
        cur = p->rightSubTree;
      }
    }
    if (!cur) continue;
    auto* ws = reinterpret_cast<RpWorldSector*>(cur);
    const RpCollTree* t = _rpCollisionWorldSectorGetTree(ws);
    if (!sectorUsable(ws, t)) continue;
    q->sector = ws;
    if (!tree(q, ownerOf(ws), t)) return;
  }
}

void WorldForAllTriIntsecBBox(RpWorld* world, const RwBBox& box, Query* q) {
  q->walkBox = q->clipBox = box;
  WorldForAllTriIntsecVolume(world, q, boxTree);
}

void WorldForAllTriIntsecSphere(RpWorld* world, const RwSphere& sphere, Query* q) {
  setSphere(q, sphere);
  WorldForAllTriIntsecVolume(world, q, sphereTree);
}

// ---- geometries ----

// A geometry without a collision tree is walked triangle by triangle, in order; the query's line,
// box or sphere is already set up by the caller.
void SimpleGeomForAllTriIntsecs(const RpGeometry* g, const Owner& o, Query* q, Kind kind) {
  // No cell has been shown to lie inside the primitive, so each triangle is tested.
  for (RwInt32 i = 0; i < g->numTriangles; ++i)
    if (!testPosition(q, kind, o, nullptr, i, true)) return;
}

void SimpleGeomForAllTriIntsecLine(const RpGeometry* g, const Owner& o, Query* q) {
  SimpleGeomForAllTriIntsecs(g, o, q, kLine);
}

void SimpleGeomForAllTriIntsecBBox(const RpGeometry* g, const Owner& o, Query* q) {
  SimpleGeomForAllTriIntsecs(g, o, q, kBox);
}

void SimpleGeomForAllTriIntsecSphere(const RpGeometry* g, const Owner& o, Query* q) {
  SimpleGeomForAllTriIntsecs(g, o, q, kSphere);
}

void GeometryForAllTriIntsecLine(const RpGeometry* g, const Owner& o, const RwLine& line, Query* q) {
  q->start = line.start;
  q->delta = sub(line.end, line.start);
  const RpCollTree* t = _rpCollisionGeometryGetTree(g);
  if (!t) {
    SimpleGeomForAllTriIntsecLine(g, o, q);
    return;
  }
  // The segment clipped to the tree's box.
  RwReal t0 = 0.0f, t1 = 1.0f;
  // Each axis narrows [t0, t1] to the part of the line between the box's two faces. From x -5 to
  // 15 against a box of 0 to 10, inv is 0.05, tn is 0.25 and tf is 0.75.
  for (RwInt32 a = 0; a < 3; ++a) {
    const RwReal s = atAxis(line.start, a), e = atAxis(line.end, a);
    const RwReal lo = atAxis(t->bbox.inf, a), hi = atAxis(t->bbox.sup, a);
    // A segment that doesn't move on this axis would divide by zero, so it is only checked to lie
    // between the faces.
    if (s == e) {
      if (s < lo || s > hi) return;
      continue;
    }
    const RwReal inv = 1.0f / (e - s);
    RwReal tn = (lo - s) * inv, tf = (hi - s) * inv;
    // A segment running towards lower coordinates meets the maximum face first.
    if (tn > tf) std::swap(tn, tf);
    if (tf < t0 || tn > t1) return;
    t0 = tn > t0 ? tn : t0;
    t1 = tf < t1 ? tf : t1;
  }
  lineTree(q, o, t, t0 - kLineSlack, t1 + kLineSlack);
}

void GeometryForAllTriIntsecBBox(const RpGeometry* g, const Owner& o, const RwBBox& box, Query* q) {
  q->walkBox = q->clipBox = box;
  if (const RpCollTree* t = _rpCollisionGeometryGetTree(g)) boxTree(q, o, t);
  else SimpleGeomForAllTriIntsecBBox(g, o, q);
}

void GeometryForAllTriIntsecSphere(const RpGeometry* g, const Owner& o, const RwSphere& sphere, Query* q) {
  setSphere(q, sphere);
  if (const RpCollTree* t = _rpCollisionGeometryGetTree(g)) sphereTree(q, o, t);
  else SimpleGeomForAllTriIntsecSphere(g, o, q);
}

}  // namespace

// Returns the world whether or not the callback stopped the query, so a caller who needs to know
// must note it through data. Types without a case below call nothing.
RpWorld* RpCollisionWorldForAllIntersections(RpWorld* world, RpCollisionPrimitive* primitive,
                                             RpCollisionWorldCallBack callBack, void* data) {
  Query q{};
  q.primitive = primitive;
  q.worldCallBack = callBack;
  q.data = data;
  switch (primitive->type) {
    case rpINTERSECTLINE:
      WorldForAllTriIntsecLine(world, primitive->t.line, &q);
      break;
    case rpINTERSECTSPHERE:
      WorldForAllTriIntsecSphere(world, primitive->t.sphere, &q);
      break;
    case rpINTERSECTBOX:
      WorldForAllTriIntsecBBox(world, primitive->t.box, &q);
      break;
    case rpINTERSECTATOMIC: {
      const RwSphere sphere = *RpAtomicGetWorldBoundingSphere(primitive->t.atomic);
      WorldForAllTriIntsecSphere(world, sphere, &q);
      break;
    }
    default:
      break;
  }
  return world;
}

// No matrix is applied here: the primitive is compared directly with the vertices of the first
// morph target, so both must be in the same space. Without vertices or triangles the geometry is
// returned and nothing is called.
RpGeometry* RpCollisionGeometryForAllIntersections(RpGeometry* geometry, RpCollisionPrimitive* primitive,
                                                   RpCollisionGeometryCallBack callBack, void* data) {
  if (!geometry->morphTarget || !geometry->morphTarget[0].verts || !geometry->triangles) return geometry;
  const Owner o{geometry->triangles, geometry->morphTarget[0].verts};
  Query q{};
  q.primitive = primitive;
  q.geometryCallBack = callBack;
  q.data = data;
  switch (primitive->type) {
    case rpINTERSECTLINE:
      GeometryForAllTriIntsecLine(geometry, o, primitive->t.line, &q);
      break;
    case rpINTERSECTSPHERE:
      GeometryForAllTriIntsecSphere(geometry, o, primitive->t.sphere, &q);
      break;
    case rpINTERSECTBOX:
      GeometryForAllTriIntsecBBox(geometry, o, primitive->t.box, &q);
      break;
    case rpINTERSECTATOMIC: {
      const RwSphere sphere = *RpAtomicGetWorldBoundingSphere(primitive->t.atomic);
      GeometryForAllTriIntsecSphere(geometry, o, sphere, &q);
      break;
    }
    default:
      break;
  }
  return geometry;
}
