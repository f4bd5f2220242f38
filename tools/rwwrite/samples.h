// The sample models: a few clumps built in code (a cube, a two-part lamp with its light, a pyramid
// textured with a sample texture, and the skinned figure of figure.h with its walk and wave) and a
// small world made of their shapes, packed into one pack of the sample disc.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "disc/disc_out.h"
#include "pack/pack_writer.h"
#include "rwwrite/figure.h"
#include "rwwrite/rpwrite.h"

namespace rwwrite {

// A box of the given half extents around a centre: 24 vertices (four per face, so each face has its
// own normal and texture corners), 12 triangles, prelight shaded by face.
struct Mesh {
  std::vector<float> positions, normals, uv;
  std::vector<uint8_t> prelit;
  std::vector<Triangle> triangles;
};

// The sample disc's own models take a dim prelight (`dim`), so that what the lights add shows their
// shape; the tests' scenes keep the bright one.
inline Mesh boxMesh(std::array<float, 3> c, std::array<float, 3> h, uint16_t material = 0, bool dim = false) {
  Mesh m;
  const float n[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (int f = 0; f < 6; ++f) {
    int a = f / 2;  // the face's axis
    int u = (a + 1) % 3, v = (a + 2) % 3;
    const float su[4] = {-1, 1, 1, -1}, sv[4] = {-1, -1, 1, 1};
    uint16_t base = uint16_t(m.positions.size() / 3);
    for (int k = 0; k < 4; ++k) {
      float p[3];
      p[a] = c[a] + n[f][a] * h[a];
      p[u] = c[u] + su[k] * h[u];
      p[v] = c[v] + sv[k] * h[v];
      m.positions.insert(m.positions.end(), {p[0], p[1], p[2]});
      m.normals.insert(m.normals.end(), {n[f][0], n[f][1], n[f][2]});
      m.uv.insert(m.uv.end(), {su[k] * 0.5f + 0.5f, sv[k] * 0.5f + 0.5f});
      uint8_t shade = uint8_t(dim ? 24 + 4 * f : 120 + 20 * f);
      m.prelit.insert(m.prelit.end(), {shade, shade, shade, 255});
    }
    // Front faces wind the same way seen from outside whichever the face's sign.
    if (n[f][a] > 0) {
      m.triangles.push_back({base, uint16_t(base + 1), uint16_t(base + 2), material});
      m.triangles.push_back({base, uint16_t(base + 2), uint16_t(base + 3), material});
    } else {
      m.triangles.push_back({base, uint16_t(base + 2), uint16_t(base + 1), material});
      m.triangles.push_back({base, uint16_t(base + 3), uint16_t(base + 2), material});
    }
  }
  return m;
}

inline void append(Mesh* to, const Mesh& m) {
  uint16_t base = uint16_t(to->positions.size() / 3);
  to->positions.insert(to->positions.end(), m.positions.begin(), m.positions.end());
  to->normals.insert(to->normals.end(), m.normals.begin(), m.normals.end());
  to->uv.insert(to->uv.end(), m.uv.begin(), m.uv.end());
  to->prelit.insert(to->prelit.end(), m.prelit.begin(), m.prelit.end());
  for (Triangle t : m.triangles) {
    t.v0 = uint16_t(t.v0 + base);
    t.v1 = uint16_t(t.v1 + base);
    t.v2 = uint16_t(t.v2 + base);
    to->triangles.push_back(t);
  }
}

inline std::array<float, 4> sphereOf(const std::vector<float>& p) {
  float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
  for (size_t i = 0; i < p.size(); ++i) {
    lo[i % 3] = std::min(lo[i % 3], p[i]);
    hi[i % 3] = std::max(hi[i % 3], p[i]);
  }
  float c[3] = {(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2};
  float r = 0;
  for (size_t i = 0; i + 2 < p.size(); i += 3) {
    float dx = p[i] - c[0], dy = p[i + 1] - c[1], dz = p[i + 2] - c[2];
    r = std::max(r, std::sqrt(dx * dx + dy * dy + dz * dz));
  }
  return {c[0], c[1], c[2], r};
}

// Prelit, normals, one texture-coordinate set, lit; with `modulate`, the material colour tints what
// the prelight and the lights give.
inline Geometry geometryOf(const Mesh& m, std::vector<Material> materials, bool modulate = false) {
  Geometry g;
  g.format = 0x01 | 0x04 | 0x08 | 0x10 | 0x20 | (modulate ? 0x40 : 0);
  g.numVertices = int32_t(m.positions.size() / 3);
  g.prelit = m.prelit;
  g.texCoords = {m.uv};
  g.triangles = m.triangles;
  g.morphTargets[0].positions = m.positions;
  g.morphTargets[0].normals = m.normals;
  g.morphTargets[0].sphere = sphereOf(m.positions);
  g.materials = std::move(materials);
  return g;
}

inline Material colour(uint8_t r, uint8_t g, uint8_t b) {
  Material m;
  m.rgba = {r, g, b, 255};
  return m;
}

// A cube of side 2 on one frame.
inline Clump sampleCube() {
  Clump c;
  c.geometries = {geometryOf(boxMesh({0, 0, 0}, {1, 1, 1}, 0, true), {colour(200, 80, 40)}, true)};
  c.atomics = {{0, 0, 0x05}};
  return c;
}

// A lamp: a post on the root frame and a head on a child frame 3 units up, with a point light.
inline Clump sampleLamp() {
  Clump c;
  Frame head;
  head.parent = 0;
  head.m[10] = 3.0f;
  c.frames.push_back(head);
  c.geometries = {geometryOf(boxMesh({0, 1.5f, 0}, {0.2f, 1.5f, 0.2f}, 0, true), {colour(60, 60, 70)}, true),
                  geometryOf(boxMesh({0, 0, 0}, {0.5f, 0.3f, 0.5f}, 0, true), {colour(250, 230, 120)}, true)};
  c.atomics = {{0, 0, 0x05}, {1, 1, 0x05}};
  Light l;
  l.frame = 1;
  l.radius = 6.0f;
  l.rgb = {1.0f, 0.9f, 0.6f};
  l.type = 0x80;
  c.lights = {l};
  return c;
}

// A pyramid whose faces carry the sample true-colour texture.
inline Clump samplePyramid() {
  Mesh m;
  const float apex[3] = {0, 2, 0};
  const float base[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (int f = 0; f < 4; ++f) {
    const float* a = base[f];
    const float* b = base[(f + 1) % 4];
    uint16_t i = uint16_t(m.positions.size() / 3);
    m.positions.insert(m.positions.end(), {a[0], 0, a[1], b[0], 0, b[1], apex[0], apex[1], apex[2]});
    float nx = (a[0] + b[0]) / 2, nz = (a[1] + b[1]) / 2, len = std::sqrt(nx * nx + 0.25f + nz * nz);
    for (int k = 0; k < 3; ++k) m.normals.insert(m.normals.end(), {nx / len, 0.5f / len, nz / len});
    m.uv.insert(m.uv.end(), {0, 1, 1, 1, 0.5f, 0});
    for (int k = 0; k < 3; ++k) m.prelit.insert(m.prelit.end(), {255, 255, 255, 255});
    m.triangles.push_back({i, uint16_t(i + 2), uint16_t(i + 1), 0});
  }
  Material tex = colour(255, 255, 255);
  tex.texture = "smp32";
  Clump c;
  c.geometries = {geometryOf(m, {tex})};
  c.atomics = {{0, 0, 0x05}};
  return c;
}

// A floor of one-unit tiles facing up at height y over [x0, x1] x [z0, z1]: lights are worked out at
// vertices, so a lamp's pool of light needs vertices near it.
inline Mesh tileMesh(float x0, float x1, float z0, float z1, float y, uint16_t material) {
  Mesh m;
  for (float z = z0; z < z1; z += 1.0f)
    for (float x = x0; x < x1; x += 1.0f) {
      const uint16_t base = uint16_t(m.positions.size() / 3);
      const float corners[4][2] = {{x, z}, {x + 1, z}, {x, z + 1}, {x + 1, z + 1}};
      for (const auto& c : corners) {
        m.positions.insert(m.positions.end(), {c[0], y, c[1]});
        m.normals.insert(m.normals.end(), {0, 1, 0});
        m.uv.insert(m.uv.end(), {c[0] - x, c[1] - z});
        m.prelit.insert(m.prelit.end(), {32, 32, 32, 255});
      }
      m.triangles.push_back({base, uint16_t(base + 2), uint16_t(base + 1), material});
      m.triangles.push_back({uint16_t(base + 1), uint16_t(base + 2), uint16_t(base + 3), material});
    }
  return m;
}

// A small square room: a tiled floor split by a plane across x, with a cube standing on either side.
// Written with the given stamp (the sector triangle order follows it).
inline World sampleWorld() {
  World w;
  w.format = 0x08 | 0x10 | 0x04 | 0x20 | 0x40;
  w.box = {10, 4, 10, -10, -1, -10};
  w.materials = {colour(90, 110, 90), colour(200, 80, 40)};
  auto half = [&](float x0, float x1, float cubeX) {
    // The floor's slab stops under its tiles, which are its top.
    Mesh m = boxMesh({(x0 + x1) / 2, -0.55f, 0}, {(x1 - x0) / 2, 0.45f, 10}, 0, true);
    append(&m, tileMesh(x0, x1, -10, 10, 0, 0));
    append(&m, boxMesh({cubeX, 1, 0}, {1, 1, 1}, 1, true));
    auto s = std::make_unique<Sector>();
    s->positions = m.positions;
    // Normals as signed bytes (x, y, z, pad).
    for (size_t i = 0; i < m.normals.size(); i += 3)
      s->normals.insert(s->normals.end(), {uint8_t(int8_t(m.normals[i] * 127)), uint8_t(int8_t(m.normals[i + 1] * 127)),
                                           uint8_t(int8_t(m.normals[i + 2] * 127)), 0});
    s->prelit = m.prelit;
    s->texCoords = {m.uv};
    s->triangles = m.triangles;
    s->tightMin = {x0, -1, -10};
    s->tightMax = {x1, 2, 10};
    return s;
  };
  auto root = std::make_unique<Sector>();
  root->type = 0;
  root->left = half(-10, 0, -5);
  root->right = half(0, 10, 5);
  w.root = std::move(root);
  return w;
}

constexpr const char* kSamplePackPath = "3D/ETC/PACK/SAMPLE.BIN";

inline std::vector<pack::Member> sampleMembers() {
  return {{"CUBE.DFF", clumpFile(sampleCube())},
          {"LAMP.DFF", clumpFile(sampleLamp())},
          {"PYRAMID.DFF", clumpFile(samplePyramid())},
          {"ROOM.BSP", worldFile(sampleWorld())},
          {"FIGURE.DFF", clumpFile(figureClump())},
          {"WALK.ANM", hanimFile(figureWalk())},
          {"WAVE.ANM", hanimFile(figureWave())}};
}

// Writes the pack into the disc folder (only when its bytes changed). False, with the reason on
// stderr, on failure.
inline bool writeSampleDisc(const std::filesystem::path& out) {
  std::string err;
  std::vector<uint8_t> bytes = pack::write(sampleMembers(), &err);
  if (bytes.empty()) {
    std::fprintf(stderr, "mkdisc: %s: %s\n", kSamplePackPath, err.c_str());
    return false;
  }
  return disc_out::put(out, kSamplePackPath, bytes);
}

}  // namespace rwwrite
