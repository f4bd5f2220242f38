// Collision trees as the modelling tools make them: a kd-tree over an object's triangles built by
// median splits of their centres, and the writer of the collision sub-chunk (0x11D) in the current
// layout (chunk 0x2C) and in the older one. Written from the file format, apart from the engine.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>
#include <vector>

#include "rwwrite/rpwrite.h"
#include "rwwrite/rwwrite.h"

namespace rwwrite {

struct CollSide {
  uint8_t type = 0;  // the split axis as a byte offset (0, 4, 8)
  uint8_t contents = 0;  // 0xFF: a split; else a leaf's triangle count
  uint16_t index = 0;
  float value = 0.0f;
};

struct CollTree {
  uint32_t flags = 1;  // bit 0: a map follows
  std::array<float, 3> min{}, max{};
  uint16_t numTriangles = 0;
  std::vector<std::array<CollSide, 2>> splits;
  std::vector<uint16_t> map;
};

// Builds the tree over triangles of 3-float positions: leaves of at most leafMax triangles.
inline CollTree buildCollTree(const std::vector<float>& pos, const std::vector<Triangle>& tris, size_t leafMax = 4) {
  CollTree t;
  t.numTriangles = uint16_t(tris.size());
  auto coord = [&](uint16_t v, int a) { return pos[size_t(v) * 3 + size_t(a)]; };
  auto lo = [&](size_t tri, int a) {
    const Triangle& x = tris[tri];
    return std::min({coord(x.v0, a), coord(x.v1, a), coord(x.v2, a)});
  };
  auto hi = [&](size_t tri, int a) {
    const Triangle& x = tris[tri];
    return std::max({coord(x.v0, a), coord(x.v1, a), coord(x.v2, a)});
  };
  for (int a = 0; a < 3; ++a) {
    t.min[size_t(a)] = 1e30f;
    t.max[size_t(a)] = -1e30f;
    for (size_t i = 0; i < tris.size(); ++i) {
      t.min[size_t(a)] = std::min(t.min[size_t(a)], lo(i, a));
      t.max[size_t(a)] = std::max(t.max[size_t(a)], hi(i, a));
    }
  }
  std::vector<size_t> order(tris.size());
  std::iota(order.begin(), order.end(), 0);
  // Returns the side naming the node built over order[b, e).
  auto build = [&](auto& self, size_t b, size_t e) -> CollSide {
    if (e - b <= leafMax) {
      CollSide leaf{0, uint8_t(e - b), uint16_t(t.map.size()), 0.0f};
      for (size_t i = b; i < e; ++i) t.map.push_back(uint16_t(order[i]));
      return leaf;
    }
    // The axis along which the centres spread most.
    int axis = 0;
    float best = -1.0f;
    for (int a = 0; a < 3; ++a) {
      float mn = 1e30f, mx = -1e30f;
      for (size_t i = b; i < e; ++i) {
        float c = lo(order[i], a) + hi(order[i], a);
        mn = std::min(mn, c);
        mx = std::max(mx, c);
      }
      if (mx - mn > best) best = mx - mn, axis = a;
    }
    std::sort(order.begin() + long(b), order.begin() + long(e),
              [&](size_t x, size_t y) { return lo(x, axis) + hi(x, axis) < lo(y, axis) + hi(y, axis); });
    size_t m = (b + e) / 2, at = t.splits.size();
    t.splits.push_back({});
    CollSide left = self(self, b, m), right = self(self, m, e);
    float lv = -1e30f, rv = 1e30f;
    for (size_t i = b; i < m; ++i) lv = std::max(lv, hi(order[i], axis));
    for (size_t i = m; i < e; ++i) rv = std::min(rv, lo(order[i], axis));
    left.type = right.type = uint8_t(axis * 4);
    left.value = lv;
    right.value = rv;
    t.splits[at] = {left, right};
    return CollSide{0, 0xFF, uint16_t(at), 0.0f};
  };
  if (tris.size() > leafMax) build(build, 0, tris.size());
  else
    for (size_t i = 0; i < tris.size(); ++i) t.map.push_back(uint16_t(i));
  return t;
}

// The segment test the tools check a tree's cover with (and the engine's queries use): a segment
// from s to e meets a triangle when it enters its front (counter-clockwise side) within the
// segment, up to a small tolerance.
inline bool segmentEntersTriangle(const float s[3], const float e[3], const float v0[3], const float v1[3],
                                  const float v2[3]) {
  auto sub = [](const float* a, const float* b) { return std::array<float, 3>{a[0] - b[0], a[1] - b[1], a[2] - b[2]}; };
  auto dot = [](const std::array<float, 3>& a, const std::array<float, 3>& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
  auto cross = [](const std::array<float, 3>& a, const std::array<float, 3>& b) {
    return std::array<float, 3>{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  };
  const auto d = sub(e, s), e1 = sub(v1, v0), e2 = sub(v2, v0), p = cross(d, e2);
  const float det = dot(e1, p);
  if (det <= 1e-8f) return false;
  const float eps = -1e-5f * det, upper = det - eps;
  const auto q0 = sub(s, v0);
  const float u = dot(q0, p);
  if (u < eps || u > upper) return false;
  const auto q = cross(q0, e1);
  const float v = dot(d, q);
  if (v < eps || u + v > upper) return false;
  const float t = dot(e2, q);
  return !(t < eps || t > upper);
}

inline void collSide(ChunkWriter& w, const CollSide& s) { w.u8(s.type).u8(s.contents).u16(s.index).f32(s.value); }

// The sub-chunk of the current layout: the writer's version word, then chunk 0x2C with its structure.
inline void collisionData(ChunkWriter& w, const CollTree& t, uint32_t writerVersion = kVersion) {
  w.begin(0x11D).u32(writerVersion).begin(0x2C).begin(0x01);
  w.u32(t.flags);
  for (float v : t.min) w.f32(v);
  for (float v : t.max) w.f32(v);
  w.u32(t.numTriangles).u32(uint32_t(t.splits.size()));
  for (const auto& s : t.splits) collSide(w, s[0]), collSide(w, s[1]);
  if (t.flags & 1)
    for (uint16_t m : t.map) w.u16(m);
  w.end().end().end();
}

// The older layout: numSplits + 1, numTriangles, per split (axis << 16 | left kind << 8 | right
// kind, left index << 16 | right index, values) with kind 2 a split, one word per leaf in depth-first
// order (count << 16 | first position), then the map as words.
inline void collisionDataOld(ChunkWriter& w, const CollTree& t) {
  w.begin(0x11D).u32(uint32_t(t.splits.size() + 1)).u32(t.numTriangles);
  for (const auto& s : t.splits) {
    auto kind = [](const CollSide& x) { return x.contents == 0xFF ? 2u : 1u; };
    w.u32(uint32_t(s[0].type & 12) << 16 | kind(s[0]) << 8 | kind(s[1]));
    w.u32(uint32_t(s[0].contents == 0xFF ? s[0].index : 0) << 16 | (s[1].contents == 0xFF ? s[1].index : 0));
    w.f32(s[0].value).f32(s[1].value);
  }
  if (t.splits.empty()) {
    w.u32(uint32_t(t.numTriangles) << 16);
  } else {
    auto leaves = [&](auto& self, const CollSide& side) -> void {
      if (side.contents != 0xFF) {
        w.u32(uint32_t(side.contents) << 16 | side.index);
        return;
      }
      self(self, t.splits[side.index][0]);
      self(self, t.splits[side.index][1]);
    };
    leaves(leaves, CollSide{0, 0xFF, 0, 0.0f});
  }
  for (uint16_t m : t.map) w.u32(m);
  w.end();
}

inline std::vector<uint8_t> collisionChunk(const CollTree& t) {
  ChunkWriter w;
  collisionData(w, t);
  return w.bytes();
}

// A world over a soup of triangles (9 floats each), split by plane sectors into 2^levels atomic
// sectors by the triangles' centres, along x, z, x, ...; every sector gets its collision tree when
// `trees` is set. Plane sectors carry their own left and right values.
inline World collisionWorld(const std::vector<float>& soup, int levels, bool trees = true) {
  World w;
  w.format = 0x40000000;
  size_t n = soup.size() / 9;
  std::array<float, 3> mn{1e30f, 1e30f, 1e30f}, mx{-1e30f, -1e30f, -1e30f};
  for (size_t i = 0; i < soup.size(); ++i) {
    mn[i % 3] = std::min(mn[i % 3], soup[i]);
    mx[i % 3] = std::max(mx[i % 3], soup[i]);
  }
  w.box = {mx[0], mx[1], mx[2], mn[0], mn[1], mn[2]};
  std::vector<size_t> all(n);
  std::iota(all.begin(), all.end(), 0);
  auto build = [&](auto& self, std::vector<size_t> tris, int level) -> std::unique_ptr<Sector> {
    auto s = std::make_unique<Sector>();
    if (level == levels) {
      for (size_t t : tris) {
        uint16_t base = uint16_t(s->positions.size() / 3);
        s->positions.insert(s->positions.end(), soup.begin() + long(t * 9), soup.begin() + long(t * 9 + 9));
        s->triangles.push_back({base, uint16_t(base + 1), uint16_t(base + 2), 0});
      }
      s->tightMin = {1e30f, 1e30f, 1e30f};
      s->tightMax = {-1e30f, -1e30f, -1e30f};
      for (size_t i = 0; i < s->positions.size(); ++i) {
        s->tightMin[i % 3] = std::min(s->tightMin[i % 3], s->positions[i]);
        s->tightMax[i % 3] = std::max(s->tightMax[i % 3], s->positions[i]);
      }
      if (s->positions.empty()) s->tightMin = s->tightMax = {0, 0, 0};
      if (trees && !s->triangles.empty()) {
        ChunkWriter cw;
        collisionData(cw, buildCollTree(s->positions, s->triangles));
        s->ext = cw.bytes();
      }
      return s;
    }
    int axis = level % 2 ? 2 : 0;
    auto centre = [&](size_t t) { return soup[t * 9 + size_t(axis)] + soup[t * 9 + 3 + size_t(axis)] + soup[t * 9 + 6 + size_t(axis)]; };
    std::sort(tris.begin(), tris.end(), [&](size_t a, size_t b) { return centre(a) < centre(b); });
    std::vector<size_t> l(tris.begin(), tris.begin() + long(tris.size() / 2)), r(tris.begin() + long(tris.size() / 2), tris.end());
    float lv = -1e30f, rv = 1e30f;
    for (size_t t : l)
      for (int k = 0; k < 3; ++k) lv = std::max(lv, soup[t * 9 + size_t(k) * 3 + size_t(axis)]);
    for (size_t t : r)
      for (int k = 0; k < 3; ++k) rv = std::min(rv, soup[t * 9 + size_t(k) * 3 + size_t(axis)]);
    if (l.empty()) lv = rv;
    if (r.empty()) rv = lv;
    s->type = axis * 4;
    s->value = (lv + rv) / 2;
    s->leftValue = lv;
    s->rightValue = rv;
    s->left = self(self, l, level + 1);
    s->right = self(self, r, level + 1);
    return s;
  };
  w.root = build(build, all, 0);
  return w;
}

}  // namespace rwwrite
