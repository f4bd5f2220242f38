// Sample content of the enemies: collision boxes, and the kind-0 enemy's body (a jointed figure of
// our own shapes, skinned to its bone hierarchy). Shared by the disc writer and the tests.
#pragma once
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "rwwrite/figure.h"
#include "rwwrite/rpwrite.h"

namespace emsample {

// A closed box of twelve triangles, prelit in one colour, untextured.
inline rwwrite::Geometry boxGeometry(std::array<float, 3> c, std::array<float, 3> h, std::array<uint8_t, 4> rgba) {
  rwwrite::Geometry g;
  g.format = 0x02 | 0x08;
  rwwrite::MorphTarget mt;
  for (int i = 0; i < 8; ++i) {
    mt.positions.push_back(c[0] + ((i & 1) ? h[0] : -h[0]));
    mt.positions.push_back(c[1] + ((i & 2) ? h[1] : -h[1]));
    mt.positions.push_back(c[2] + ((i & 4) ? h[2] : -h[2]));
    g.prelit.insert(g.prelit.end(), rgba.begin(), rgba.end());
  }
  g.numVertices = 8;
  // Faces outward: -x, +x, -y, +y, -z, +z.
  const uint16_t q[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
  for (const auto& f : q) {
    g.triangles.push_back({f[0], f[1], f[2], 0});
    g.triangles.push_back({f[0], f[2], f[3], 0});
  }
  float r = 0;
  for (float v : h) r += v * v;
  mt.sphere = {c[0], c[1], c[2], 1.01f * std::sqrt(r)};
  g.morphTargets = {mt};
  g.materials = {rwwrite::Material{}};
  g.storeMeshes = true;
  return g;
}

inline rwwrite::Clump boxClump(std::array<float, 3> c, std::array<float, 3> h, std::array<uint8_t, 4> rgba) {
  rwwrite::Clump k;
  k.geometries = {boxGeometry(c, h, rgba)};
  k.atomics = {{0, 0, 0x05}};
  return k;
}

// The kind-0 enemy's body: the jointed, skinned figure in the creature's own colours (a moss-green
// hide, a bark-brown belt and legs, pale horn-coloured hands and a darker face).
inline rwwrite::Clump enemyClump() {
  rwwrite::Clump c = rwwrite::figureClump();
  const std::array<std::array<uint8_t, 3>, 11> colours = {{
      {110, 80, 50},   // hips
      {90, 140, 70},   // torso
      {70, 110, 60},   // head
      {90, 140, 70},   // arms
      {220, 210, 170}, // forearms
      {90, 140, 70},
      {220, 210, 170},
      {110, 80, 50},   // thighs
      {80, 60, 40},    // shins
      {110, 80, 50},
      {80, 60, 40},
  }};
  rwwrite::Geometry& g = c.geometries[0];
  // 24 vertices a bone, in bone order, each face a little darker than the one before.
  for (size_t v = 0; v < size_t(g.numVertices); ++v) {
    const auto& col = colours[v / 24];
    const uint32_t shade = 255 - 18 * uint32_t((v % 24) / 4);
    for (int k = 0; k < 3; ++k) g.prelit[v * 4 + size_t(k)] = uint8_t(col[size_t(k)] * shade / 255);
  }
  return c;
}

// Its five collision parts: body, head, both arms, legs.
inline std::vector<rwwrite::Clump> enemyParts() {
  const std::array<uint8_t, 4> c{255, 255, 255, 255};
  return {boxClump({0, 1.35f, 0}, {0.2f, 0.27f, 0.12f}, c), boxClump({0, 1.78f, 0}, {0.12f, 0.12f, 0.12f}, c),
          boxClump({0.25f, 1.3f, 0}, {0.07f, 0.3f, 0.07f}, c), boxClump({-0.25f, 1.3f, 0}, {0.07f, 0.3f, 0.07f}, c),
          boxClump({0, 0.5f, 0}, {0.2f, 0.5f, 0.1f}, c)};
}

}  // namespace emsample
