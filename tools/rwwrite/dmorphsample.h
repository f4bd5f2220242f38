// The sample delta-morph model: a textured, prelit square sheet with two delta targets, a swell
// that lifts its middle (positions and normals of the inner vertices only) and a blush that tints
// its lower half and slides its texture (colours and texture coordinates), and an animation that
// fades the one into the other over a second.
#pragma once
#include <cmath>
#include <vector>

#include "rwwrite/animwrite.h"
#include "rwwrite/samples.h"

namespace rwwrite {

constexpr int kSheetCells = 8;  // per side: 81 vertices, 128 triangles
constexpr int kSheetSide = kSheetCells + 1;

// A clump of one atomic drawn through the console's delta-morph pipes (its right to render with the
// delta-morph plugin), whose geometry carries the targets.
inline Clump dmorphClump(Geometry g, const std::vector<DMorphTarget>& targets) {
  ChunkWriter w;
  dmorphGeometryExtension(w, targets);
  g.ext = w.bytes();
  Clump c;
  c.geometries = {g};
  Atomic a;
  a.rightsPluginId = 0x122;
  c.atomics = {a};
  return c;
}

inline Clump dmorphSheet() {
  Mesh m;
  for (int j = 0; j < kSheetSide; ++j)
    for (int i = 0; i < kSheetSide; ++i) {
      const float x = -1.0f + 2.0f * float(i) / kSheetCells, y = -1.0f + 2.0f * float(j) / kSheetCells;
      m.positions.insert(m.positions.end(), {x, y, 0.0f});
      m.normals.insert(m.normals.end(), {0.0f, 0.0f, 1.0f});
      m.uv.insert(m.uv.end(), {(x + 1.0f) / 2.0f, (1.0f - y) / 2.0f});
      const uint8_t shade = uint8_t(170 + 10 * ((i + j) % 2));
      m.prelit.insert(m.prelit.end(), {shade, shade, shade, 255});
    }
  for (int j = 0; j < kSheetCells; ++j)
    for (int i = 0; i < kSheetCells; ++i) {
      const uint16_t a = uint16_t(j * kSheetSide + i), b = uint16_t(a + 1), c = uint16_t(a + kSheetSide),
                     d = uint16_t(c + 1);
      m.triangles.push_back({a, b, c, 0});
      m.triangles.push_back({b, d, c, 0});
    }
  Material tex = colour(255, 255, 255);
  tex.texture = "smp32";
  Geometry g = geometryOf(m, {tex});

  // The swell: rows 2-6, columns 2-6 rise into a dome. Runs: 20 untouched (rows 0-1 and the
  // start of row 2), then per row 5 changed and 4 untouched, the last untouched run 20 long.
  DMorphTarget swell;
  swell.name = "swell";
  swell.flags = 0x2 | 0x10;
  swell.runs = {0x14};
  for (int j = 2; j <= 6; ++j) swell.runs.insert(swell.runs.end(), {0x85, 0x04});
  swell.runs.back() = 0x14;
  for (int j = 2; j <= 6; ++j)
    for (int i = 2; i <= 6; ++i) {
      const float x = -1.0f + 2.0f * float(i) / kSheetCells, y = -1.0f + 2.0f * float(j) / kSheetCells;
      const float h = 1.4f * (1.0f - (x * x + y * y) / 0.5f);
      const float lift = h > 0.0f ? h : 0.0f;
      swell.positions.insert(swell.positions.end(), {0.0f, 0.0f, lift});
      // The dome's normal leans out from the middle.
      const float nx = 2.8f * x / 0.5f, ny = 2.8f * y / 0.5f, len = std::sqrt(nx * nx + ny * ny + 1.0f);
      swell.normals.insert(swell.normals.end(), {nx / len, ny / len, 1.0f / len - 1.0f});
      ++swell.deltas;
    }
  swell.sphere = {0, 0, 0.4f, 1.5f};

  // The blush: the lower four rows redden and their texture slides a quarter across.
  DMorphTarget blush;
  blush.name = "blush";
  blush.flags = 0x4 | 0x8;
  blush.runs = {uint8_t(0x80 | (4 * kSheetSide)), uint8_t(5 * kSheetSide)};
  for (int v = 0; v < 4 * kSheetSide; ++v) {
    blush.colors.insert(blush.colors.end(), {150, 0, 0, 0});
    blush.texCoords.insert(blush.texCoords.end(), {0.25f, 0.0f});
    ++blush.deltas;
  }
  blush.sphere = {0, 0, 0, 1.5f};

  return dmorphClump(g, {swell, blush});
}

// The swell fades out while the blush fades in, over one second.
inline std::vector<uint8_t> dmorphSheetFade() {
  return dmorphAnimationFile({{{1.0f, 0.0f, 1.0f, -1}}, {{0.0f, 1.0f, 1.0f, -1}}});
}

}  // namespace rwwrite
