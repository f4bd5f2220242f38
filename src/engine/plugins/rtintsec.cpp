// Triangle against sphere and against box.
#include "engine/plugins/rtintsec.h"

#include <cmath>

namespace {

// Tests a triangle against a sphere or a box by cheap rejections first and exact geometry last.
// The sphere test moves the corners so that the centre is the origin, then looks for a separating
// plane along the axes, the triangle's plane, its nearest corner and its edges. The box test
// classifies corners with outcodes, tries the edges against the faces, and finally a box diagonal
// against the triangle's inside.
inline RwV3d sub(const RwV3d& a, const RwV3d& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline RwReal dot(const RwV3d& a, const RwV3d& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline RwV3d cross(const RwV3d& a, const RwV3d& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline RwReal comp(const RwV3d& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

// The triangle lies beyond the plane through the edge's point nearest the centre, perpendicular
// to the direction of that point.
bool edgeSeparates(const RwV3d& start, const RwV3d& end, const RwV3d& third, RwReal rr) {
  // q is the point of the edge's line nearest the origin, so the edge lies in the plane dot(q, x)
  // = qq. Edge (2,-1,0) to (2,1,0) gives k = -0.5, q = (2,0,0) and qq = 4; with radius 1 and third
  // corner (3,0,0), 4 > 1 and 4 < 6, so it separates. The edge must have length, or k divides by
  // zero.
  RwV3d e = sub(end, start);
  RwReal k = dot(e, start) / dot(e, e);
  RwV3d q{start.x - e.x * k, start.y - e.y * k, start.z - e.z * k};
  RwReal qq = dot(q, q);
  return qq > rr && qq < dot(q, third);
}

// Zero means inside or on the surface; a bit shared by two points puts both beyond the same face.
// For a box from 0 to 1, (2, -1, 0.5) gives 1 | 8 = 9.
RwUInt32 outcode(const RwBBox& b, const RwV3d& v) {
  RwUInt32 c = 0;
  if (v.x > b.sup.x) c |= 1;
  if (v.x < b.inf.x) c |= 2;
  if (v.y > b.sup.y) c |= 4;
  if (v.y < b.inf.y) c |= 8;
  if (v.z > b.sup.z) c |= 16;
  if (v.z < b.inf.z) c |= 32;
  return c;
}

// Whether the edge a-b meets the face of the given bit strictly inside its rectangle, compared
// without division: the crossing's coordinates are scaled by the edge's extent along the face's axis.
bool edgeCrossesFace(const RwBBox& b, const RwV3d& a, const RwV3d& e, RwUInt32 bit) {
  // Bits come in pairs per axis, sup then inf: bit 8 is face 3, so axis 1 and the inf side.
  int face = 0;
  while (!((1u << face) & bit)) ++face;
  int axis = face / 2;
  RwReal plane = (face & 1) ? comp(b.inf, axis) : comp(b.sup, axis);
  RwReal d = comp(e, axis);
  RwReal num = plane - comp(a, axis);
  for (int k = 1; k <= 2; ++k) {
    int o = (axis + k) % 3;
    RwReal lo = (comp(b.inf, o) - comp(a, o)) * d;
    RwReal hi = (comp(b.sup, o) - comp(a, o)) * d;
    RwReal at = comp(e, o) * num;
    // Scaling by a negative extent turns the inequalities round, hence the two forms.
    if (d > 0.0f) {
      if (!(lo < at && at < hi)) return false;
    } else {
      if (!(hi < at && at < lo)) return false;
    }
  }
  return true;
}

}  // namespace

RwBool RtIntersectionSphereTriangle(const RwSphere* sphere, const RwV3d* v0, const RwV3d* v1, const RwV3d* v2,
                                    RwV3d* normal, RwReal* distance) {
  const RwV3d& c = sphere->center;
  const RwReal r = sphere->radius;
  const RwV3d a = sub(*v0, c), b = sub(*v1, c), d = sub(*v2, c);
  // Only the sign bits decide: a coordinate of exactly r lies beyond the sphere.
  for (int axis = 0; axis < 3; ++axis) {
    RwReal pa = comp(a, axis), pb = comp(b, axis), pd = comp(d, axis);
    if (!std::signbit(pa - r) && !std::signbit(pb - r) && !std::signbit(pd - r)) return FALSE;
    if (std::signbit(pa + r) && std::signbit(pb + r) && std::signbit(pd + r)) return FALSE;
  }
  RwV3d n = cross(sub(*v1, *v0), sub(*v2, *v0));
  RwReal nn = dot(n, n);
  // A triangle without area has no normal; it counts as no overlap and leaves both outputs
  // unwritten.
  if (nn <= 0.0f) return FALSE;
  RwReal inv = 1.0f / std::sqrt(nn);
  n = {n.x * inv, n.y * inv, n.z * inv};
  *normal = n;
  // p is the plane's offset from the centre along n. With n = (0,0,1), the plane at z = 0 and the
  // centre at z = 2, p is -2 and the distance 2.
  RwReal p = dot(a, n);
  if (p < -r || p > r) return FALSE;
  *distance = -p;
  const RwReal rr = r * r;
  const RwReal aa = dot(a, a), bb = dot(b, b), dd = dot(d, d);
  if (aa <= rr || bb <= rr || dd <= rr) return TRUE;
  // The whole triangle beyond the plane through its nearest vertex, facing the centre.
  const RwV3d *w, *o1, *o2;
  RwReal ww;
  if (aa < bb) {
    if (dd < aa) w = &d, o1 = &a, o2 = &b, ww = dd;
    else w = &a, o1 = &b, o2 = &d, ww = aa;
  } else {
    if (dd < bb) w = &d, o1 = &a, o2 = &b, ww = dd;
    else w = &b, o1 = &a, o2 = &d, ww = bb;
  }
  // The corners are all outside the sphere by now, so ww > rr and this plane clears the sphere.
  if (dot(*w, *o1) > ww && dot(*w, *o2) > ww) return FALSE;
  if (edgeSeparates(a, b, d, rr) || edgeSeparates(b, d, a, rr) || edgeSeparates(d, a, b, rr)) return FALSE;
  return TRUE;
}

RwBool RtIntersectionBBoxTriangle(const RwBBox* box, const RwV3d* v0, const RwV3d* v1, const RwV3d* v2) {
  const RwBBox& b = *box;
  RwUInt32 c0 = outcode(b, *v0);
  if (!c0) return TRUE;
  RwUInt32 c1 = outcode(b, *v1);
  if (!c1) return TRUE;
  RwUInt32 c2 = outcode(b, *v2);
  if (!c2) return TRUE;
  if (c0 & c1 & c2) return FALSE;
  const RwV3d* ends[3][2] = {{v0, v1}, {v0, v2}, {v1, v2}};
  const RwUInt32 codes[3][2] = {{c0, c1}, {c0, c2}, {c1, c2}};
  for (int k = 0; k < 3; ++k) {
    // Both ends are beyond one face, so this edge cannot enter the box.
    if (codes[k][0] & codes[k][1]) continue;
    RwUInt32 differ = codes[k][0] ^ codes[k][1];
    RwV3d e = sub(*ends[k][1], *ends[k][0]);
    for (RwUInt32 bit = 1; bit <= 32; bit <<= 1)
      if ((differ & bit) && edgeCrossesFace(b, *ends[k][0], e, bit)) return TRUE;
  }
  // The box diagonal that best follows the normal must cross the triangle's inside.
  const RwV3d e1 = sub(*v1, *v0), e2 = sub(*v2, *v0);
  const RwV3d n = cross(e1, e2);
  const bool sx = std::signbit(n.x);
  // The corners are paired by the signs of the normal relative to sx, so the diagonal may run with
  // or against the normal; dn carries that sign into the tests below.
  RwV3d c0v{b.inf.x, 0.0f, 0.0f}, c1v{b.sup.x, 0.0f, 0.0f};
  if (std::signbit(n.y) == sx) c0v.y = b.inf.y, c1v.y = b.sup.y;
  else c0v.y = b.sup.y, c1v.y = b.inf.y;
  if (std::signbit(n.z) == sx) c0v.z = b.inf.z, c1v.z = b.sup.z;
  else c0v.z = b.sup.z, c1v.z = b.inf.z;
  const RwV3d g = sub(c1v, c0v);
  const RwV3d q = sub(c0v, *v0);
  const RwReal dn = dot(g, n), num = dot(q, n);
  // The diagonal meets the plane at t = -num / dn, and this asks for 0 < t < 1 without dividing.
  // With dn = 0 neither branch can pass, so a triangle without area gives FALSE.
  if (dn > 0.0f) {
    if (!(-dn < num && num < 0.0f)) return FALSE;
  } else {
    if (!(0.0f < num && num < -dn)) return FALSE;
  }
  // alpha / lim and beta / lim are the crossing's weights along e1 and e2. For a box from 0 to 1,
  // v0 = (0,0,0.25), e1 = (1,0,0) and e2 = (0,1,0), lim is -1 and alpha and beta are -0.25:
  // weights of 0.25 each, so inside.
  const RwV3d w = cross(q, g);
  const RwReal alpha = dot(e2, w), beta = -dot(e1, w), sum = alpha + beta;
  const RwReal lim = -dn;
  if (lim > 0.0f) return (alpha > 0.0f && alpha < lim && beta > 0.0f && beta < lim && sum > 0.0f && sum < lim) ? TRUE : FALSE;
  return (alpha < 0.0f && alpha > lim && beta < 0.0f && beta > lim && sum < 0.0f && sum > lim) ? TRUE : FALSE;
}
