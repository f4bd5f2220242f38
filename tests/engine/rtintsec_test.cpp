#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "engine/plugins/rtintsec.h"

namespace {

RwV3d v(float x, float y, float z) { return {x, y, z}; }
RwV3d sub(RwV3d a, RwV3d b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double dot(RwV3d a, RwV3d b) { return double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z; }
RwV3d cross(RwV3d a, RwV3d b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

bool sphereHits(RwSphere s, RwV3d a, RwV3d b, RwV3d c, RwV3d* n = nullptr, float* d = nullptr) {
  RwV3d nn{9, 9, 9};
  float dd = 99.0f;
  RwBool r = RtIntersectionSphereTriangle(&s, &a, &b, &c, &nn, &dd);
  if (n) *n = nn;
  if (d) *d = dd;
  return r != FALSE;
}
bool boxHits(RwBBox box, RwV3d a, RwV3d b, RwV3d c) { return RtIntersectionBBoxTriangle(&box, &a, &b, &c) != FALSE; }

// Separating-axis margin of a box and a triangle: the largest gap over the 13 candidate axes
// (negative: they overlap by at least that much on every axis).
double satGap(const RwBBox& box, const RwV3d t[3]) {
  RwV3d c{(box.sup.x + box.inf.x) / 2, (box.sup.y + box.inf.y) / 2, (box.sup.z + box.inf.z) / 2};
  RwV3d h{(box.sup.x - box.inf.x) / 2, (box.sup.y - box.inf.y) / 2, (box.sup.z - box.inf.z) / 2};
  RwV3d e[3] = {sub(t[1], t[0]), sub(t[2], t[1]), sub(t[0], t[2])};
  std::vector<RwV3d> axes = {v(1, 0, 0), v(0, 1, 0), v(0, 0, 1), cross(e[0], e[1])};
  for (RwV3d u : {v(1, 0, 0), v(0, 1, 0), v(0, 0, 1)})
    for (RwV3d ed : e) axes.push_back(cross(u, ed));
  double worst = -1e30;
  for (RwV3d a : axes) {
    double len = std::sqrt(dot(a, a));
    if (len < 1e-6) continue;
    double p[3] = {dot(sub(t[0], c), a), dot(sub(t[1], c), a), dot(sub(t[2], c), a)};
    double r = std::fabs(a.x) * h.x + std::fabs(a.y) * h.y + std::fabs(a.z) * h.z;
    double lo = std::min({p[0], p[1], p[2]}), hi = std::max({p[0], p[1], p[2]});
    worst = std::max(worst, std::max(lo - r, -r - hi) / len);
  }
  return worst;
}

// Distance from a point to a triangle, by its nearest feature.
double pointTriangle(RwV3d p, RwV3d a, RwV3d b, RwV3d c) {
  auto segDist = [&](RwV3d s, RwV3d e) {
    RwV3d d = sub(e, s);
    double k = std::clamp(dot(sub(p, s), d) / dot(d, d), 0.0, 1.0);
    double x = s.x + d.x * k - p.x, y = s.y + d.y * k - p.y, z = s.z + d.z * k - p.z;
    return std::sqrt(x * x + y * y + z * z);
  };
  RwV3d n = cross(sub(b, a), sub(c, a));
  double nl = std::sqrt(dot(n, n));
  double best = std::min({segDist(a, b), segDist(b, c), segDist(c, a)});
  double pd = dot(sub(p, a), n) / nl;
  RwV3d q{float(p.x - n.x * pd / nl), float(p.y - n.y * pd / nl), float(p.z - n.z * pd / nl)};
  double s0 = dot(cross(sub(b, a), sub(q, a)), n), s1 = dot(cross(sub(c, b), sub(q, b)), n),
         s2 = dot(cross(sub(a, c), sub(q, c)), n);
  if ((s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0)) best = std::min(best, std::fabs(pd));
  return best;
}

}  // namespace

TEST(IntersectionTest, BoxEdgeCases) {
  RwBBox box{{1, 1, 1}, {-1, -1, -1}};
  // Touching: one vertex on a face, the others outside, counts.
  EXPECT_TRUE(boxHits(box, v(1, 0.5f, 0.5f), v(3, 0, 0), v(3, 1, 0)));
  // Just clear of the face.
  EXPECT_FALSE(boxHits(box, v(1.001f, 0.5f, 0.5f), v(3, 0, 0), v(3, 1, 0)));
  // All vertices beyond one face.
  EXPECT_FALSE(boxHits(box, v(-2, -5, -5), v(-3, 5, 5), v(-2, 5, -5)));
  // An edge through the box with both ends outside.
  EXPECT_TRUE(boxHits(box, v(-3, 0, 0), v(3, 0.2f, 0), v(3, 9, 9)));
  // A large triangle cutting the middle of the box, no vertex inside and no edge crossing a face
  // inside its rectangle: found by the diagonal.
  EXPECT_TRUE(boxHits(box, v(-10, -10, 0.1f), v(10, -10, 0.1f), v(0, 20, 0.1f)));
  EXPECT_FALSE(boxHits(box, v(-10, -10, 1.5f), v(10, -10, 1.5f), v(0, 20, 1.5f)));
  // Parallel to a face just outside, and degenerate (collinear) triangles.
  EXPECT_FALSE(boxHits(box, v(-10, -10, 1.0001f), v(10, -10, 1.0001f), v(0, 20, 1.0001f)));
  EXPECT_FALSE(boxHits(box, v(2, 2, 2), v(3, 3, 3), v(4, 4, 4)));
  EXPECT_TRUE(boxHits(box, v(-3, 0, 0), v(0, 0, 0), v(3, 0, 0)));  // collinear through the centre: a vertex inside
}

TEST(IntersectionTest, SphereEdgeCases) {
  RwSphere s{{0, 0, 0}, 1.0f};
  RwV3d n;
  float d;
  // Every vertex exactly at x = c.x + r: the axis test rejects it.
  EXPECT_FALSE(sphereHits(s, v(1, -1, -1), v(1, 1, -1), v(1, 0, 1)));
  // Degenerate triangle never overlaps, even through the centre.
  EXPECT_FALSE(sphereHits(s, v(0, 0, 0), v(0.5f, 0, 0), v(-0.5f, 0, 0)));
  // Centre in the plane: distance 0. Above the front face by half the radius: 0.5.
  ASSERT_TRUE(sphereHits(s, v(-5, -5, 0), v(5, -5, 0), v(0, 5, 0), &n, &d));
  EXPECT_EQ(d, 0.0f);
  EXPECT_FLOAT_EQ(n.z, 1.0f);
  ASSERT_TRUE(sphereHits(s, v(-5, -5, -0.5f), v(5, -5, -0.5f), v(0, 5, -0.5f), &n, &d));
  EXPECT_FLOAT_EQ(d, 0.5f);
  // The same plane wound the other way: the normal turns round and the distance with it.
  ASSERT_TRUE(sphereHits(s, v(-5, -5, -0.5f), v(0, 5, -0.5f), v(5, -5, -0.5f), &n, &d));
  EXPECT_FLOAT_EQ(d, -0.5f);
  EXPECT_FLOAT_EQ(n.z, -1.0f);
  // A plane beyond the radius, and a triangle whose plane cuts the sphere but which lies aside.
  EXPECT_FALSE(sphereHits(s, v(-5, -5, 1.5f), v(5, -5, 1.5f), v(0, 5, 1.5f)));
  EXPECT_FALSE(sphereHits(s, v(0.9f, 0.9f, -1), v(3, 0.9f, 1), v(0.9f, 3, 0)));
  // An edge passing through the sphere with all vertices outside.
  EXPECT_TRUE(sphereHits(s, v(-3, 0.5f, 0), v(3, 0.5f, 0), v(0, 5, 0)));
}

TEST(IntersectionTest, RandomCasesAgreeWithExactTests) {
  std::mt19937 rng(1234);
  std::uniform_real_distribution<float> pos(-3.0f, 3.0f), size(0.2f, 2.0f);
  int boxHitsSeen = 0, sphereHitsSeen = 0, compared = 0;
  for (int i = 0; i < 20000; ++i) {
    RwV3d t[3] = {v(pos(rng), pos(rng), pos(rng)), v(pos(rng), pos(rng), pos(rng)), v(pos(rng), pos(rng), pos(rng))};
    RwV3d c = v(pos(rng) / 2, pos(rng) / 2, pos(rng) / 2);
    RwV3d h = v(size(rng), size(rng), size(rng));
    RwBBox box{{c.x + h.x, c.y + h.y, c.z + h.z}, {c.x - h.x, c.y - h.y, c.z - h.z}};
    double gap = satGap(box, t);
    if (std::fabs(gap) > 1e-3) {
      ++compared;
      bool hit = boxHits(box, t[0], t[1], t[2]);
      EXPECT_EQ(hit, gap < 0) << "case " << i;
      boxHitsSeen += hit;
    }
    RwSphere s{c, size(rng)};
    double dist = pointTriangle(c, t[0], t[1], t[2]);
    if (std::fabs(dist - s.radius) > 1e-3) {
      RwV3d n;
      float d;
      bool hit = sphereHits(s, t[0], t[1], t[2], &n, &d);
      EXPECT_EQ(hit, dist < s.radius) << "case " << i;
      if (hit) {
        RwV3d nn = cross(sub(t[1], t[0]), sub(t[2], t[0]));
        double l = std::sqrt(dot(nn, nn));
        EXPECT_NEAR(d, dot(sub(c, t[0]), nn) / l, 1e-4);
        EXPECT_NEAR(dot(n, n), 1.0, 1e-5);
        ++sphereHitsSeen;
      }
    }
  }
  // Both answers were given often enough to mean something.
  EXPECT_GT(compared, 15000);
  EXPECT_GT(boxHitsSeen, 2000);
  EXPECT_GT(sphereHitsSeen, 2000);
}
