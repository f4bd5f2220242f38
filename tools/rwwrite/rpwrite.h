// Writers of model and world files: materials and material lists, frame lists, geometry, lights,
// atomics, clumps (".dff") and worlds with their BSP trees (".bsp"). Written from the file formats;
// they share nothing with the engine's readers. Every writer takes the library version to stamp.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "rwwrite/rwwrite.h"

namespace rwwrite {

struct Material {
  std::array<uint8_t, 4> rgba{255, 255, 255, 255};
  std::string texture;  // empty: untextured
  std::string mask;
  uint32_t filterAddressing = 0x1102;
  std::array<float, 3> surface{1.0f, 1.0f, 1.0f};  // ambient, specular, diffuse
  std::vector<uint8_t> ext, textureExt;  // plugin sub-chunks of the material's and texture's extension
};

// Material list: every material written once (no shared slots).
inline void materialList(ChunkWriter& w, const std::vector<Material>& ms, uint32_t version) {
  const uint32_t st = stamp(version);
  w.begin(0x08, st).begin(0x01, st).i32(int32_t(ms.size()));
  for (size_t i = 0; i < ms.size(); ++i) w.i32(-1);
  w.end();
  for (const Material& m : ms) {
    w.begin(0x07, st).begin(0x01, st);
    w.u32(0).u8(m.rgba[0]).u8(m.rgba[1]).u8(m.rgba[2]).u8(m.rgba[3]).u32(0).i32(m.texture.empty() ? 0 : 1);
    w.f32(m.surface[0]).f32(m.surface[1]).f32(m.surface[2]).end();
    if (!m.texture.empty()) {
      w.begin(0x06, st).begin(0x01, st).u32(m.filterAddressing).end();
      w.string(m.texture, st).string(m.mask, st).begin(0x03, st).raw(m.textureExt.data(), m.textureExt.size()).end();
      w.end();
    }
    w.begin(0x03, st).raw(m.ext.data(), m.ext.size()).end().end();
  }
  w.end();
}

struct Frame {
  // Rows right, up, at, pos.
  std::array<float, 12> m{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  int32_t parent = -1;
  std::vector<uint8_t> ext;  // plugin sub-chunks of the frame's extension
};

inline void frameList(ChunkWriter& w, const std::vector<Frame>& fs, uint32_t version) {
  const uint32_t st = stamp(version);
  w.begin(0x0E, st).begin(0x01, st).i32(int32_t(fs.size()));
  for (const Frame& f : fs) {
    for (float v : f.m) w.f32(v);
    w.i32(f.parent).u32(0);
  }
  w.end();
  for (const Frame& f : fs) w.begin(0x03, st).raw(f.ext.data(), f.ext.size()).end();
  w.end();
}

struct MorphTarget {
  std::array<float, 4> sphere{};  // x, y, z, radius
  std::vector<float> positions;   // 3 per vertex; empty: not present
  std::vector<float> normals;     // 3 per vertex; empty: not present
};

struct Triangle {
  uint16_t v0, v1, v2, material;
};

struct Geometry {
  uint32_t format = 0;  // flags as in memory; set counts of more than two go in bits 16-23
  int32_t numVertices = 0;
  std::vector<uint8_t> prelit;                // 4 per vertex when the format has 0x08
  std::vector<std::vector<float>> texCoords;  // each 2 per vertex
  std::vector<Triangle> triangles;
  std::vector<MorphTarget> morphTargets{MorphTarget{}};
  std::vector<Material> materials;
  std::array<float, 3> surface{1.0f, 1.0f, 1.0f};  // the old stamp's surface properties
  bool storeMeshes = false;  // write the mesh extension (triangle lists), as exported files do
  std::vector<uint8_t> ext;  // plugin sub-chunks of the geometry's extension
};

// The mesh extension (0x50E) as triangle lists, one mesh per material in list order: its header
// (flags 0, mesh count, index count), then per mesh its index count, material index and indices.
inline void meshExtension(ChunkWriter& w, const std::vector<Triangle>& tris, int32_t materials, int32_t base,
                          uint32_t st) {
  std::vector<std::vector<uint32_t>> meshes(size_t(materials > 0 ? materials : 0));
  for (const Triangle& t : tris) {
    size_t m = size_t(base) + t.material;
    if (m < meshes.size()) meshes[m].insert(meshes[m].end(), {t.v0, t.v1, t.v2});
  }
  uint32_t used = 0, total = 0;
  for (const auto& m : meshes)
    if (!m.empty()) {
      ++used;
      total += uint32_t(m.size());
    }
  w.begin(0x50E, st).u32(0).u32(used).u32(total);
  for (size_t i = 0; i < meshes.size(); ++i) {
    if (meshes[i].empty()) continue;
    w.u32(uint32_t(meshes[i].size())).u32(uint32_t(i));
    for (uint32_t v : meshes[i]) w.u32(v);
  }
  w.end();
}

// A geometry chunk (0x0F). Triangles go as two words: (v0 << 16 | v1) and (v2 << 16 | material).
inline void geometry(ChunkWriter& w, const Geometry& g, uint32_t version) {
  const uint32_t st = stamp(version);
  w.begin(0x0F, st).begin(0x01, st);
  w.u32(g.format).i32(int32_t(g.triangles.size())).i32(g.numVertices).i32(int32_t(g.morphTargets.size()));
  if (version == 0x34000) w.f32(g.surface[0]).f32(g.surface[1]).f32(g.surface[2]);
  if (!(g.format & 0x01000000) && g.numVertices) {
    if (g.format & 0x08) w.raw(g.prelit.data(), g.prelit.size());
    for (const auto& set : g.texCoords)
      for (float v : set) w.f32(v);
  }
  if (!(g.format & 0x01000000))
    for (const Triangle& t : g.triangles) w.u32(uint32_t(t.v0) << 16 | t.v1).u32(uint32_t(t.v2) << 16 | t.material);
  for (const MorphTarget& mt : g.morphTargets) {
    for (float v : mt.sphere) w.f32(v);
    w.i32(mt.positions.empty() ? 0 : 1).i32(mt.normals.empty() ? 0 : 1);
    for (float v : mt.positions) w.f32(v);
    for (float v : mt.normals) w.f32(v);
  }
  w.end();
  materialList(w, g.materials, version);
  w.begin(0x03, st);
  if (g.storeMeshes) meshExtension(w, g.triangles, int32_t(g.materials.size()), 0, st);
  w.raw(g.ext.data(), g.ext.size());
  w.end();
  w.end();
}

struct Atomic {
  int32_t frame = 0;
  int32_t geometry = 0;
  uint32_t flags = 0x05;
  int32_t rightsPluginId = 0;  // non-zero: a right-to-render sub-chunk
  uint32_t rightsExtra = 0;
  bool rightsShort = false;  // the four-byte form without extra data
  std::vector<uint8_t> ext;  // further plugin sub-chunks of the atomic's extension
};

struct Light {
  int32_t frame = 0;
  float radius = 0.0f;
  std::array<float, 3> rgb{1.0f, 1.0f, 1.0f};
  float minusCosAngle = 0.0f;
  uint16_t flags = 0x03;
  uint16_t type = 1;
  std::vector<uint8_t> ext;  // plugin sub-chunks of the light's extension
};

struct Clump {
  std::vector<Frame> frames{Frame{}};
  std::vector<Geometry> geometries;
  std::vector<Atomic> atomics;
  std::vector<Light> lights;
};

inline void rightsSubChunk(ChunkWriter& w, int32_t id, uint32_t extra, bool shortForm, uint32_t st) {
  w.begin(0x1F, st).i32(id);
  if (!shortForm) w.u32(extra);
  w.end();
}

// A clump chunk (0x10): structure, frame list, geometry list, atomics, lights, extension.
inline void clump(ChunkWriter& w, const Clump& c, uint32_t version) {
  const uint32_t st = stamp(version);
  w.begin(0x10, st).begin(0x01, st).i32(int32_t(c.atomics.size())).i32(int32_t(c.lights.size())).i32(0).end();
  frameList(w, c.frames, version);
  w.begin(0x1A, st).begin(0x01, st).i32(int32_t(c.geometries.size())).end();
  for (const Geometry& g : c.geometries) geometry(w, g, version);
  w.end();
  for (const Atomic& a : c.atomics) {
    w.begin(0x14, st).begin(0x01, st).i32(a.frame).i32(a.geometry).u32(a.flags).u32(0).end();
    w.begin(0x03, st);
    if (a.rightsPluginId) rightsSubChunk(w, a.rightsPluginId, a.rightsExtra, a.rightsShort, st);
    w.raw(a.ext.data(), a.ext.size());
    w.end().end();
  }
  for (const Light& l : c.lights) {
    w.begin(0x01, st).i32(l.frame).end();
    w.begin(0x12, st).begin(0x01, st);
    w.f32(l.radius).f32(l.rgb[0]).f32(l.rgb[1]).f32(l.rgb[2]).f32(l.minusCosAngle).u16(l.flags).u16(l.type).end();
    w.begin(0x03, st).raw(l.ext.data(), l.ext.size()).end().end();
  }
  w.begin(0x03, st).end();
  w.end();
}

inline std::vector<uint8_t> clumpFile(const Clump& c, uint32_t version = kVersion) {
  ChunkWriter w;
  clump(w, c, version);
  return w.bytes();
}

// ---- worlds ----

struct Sector {
  // A plane sector when `left` and `right` are set; otherwise an atomic sector.
  int32_t type = 0;  // 0, 4, 8: the axis x, y, z
  float value = 0.0f, leftValue = 0.0f, rightValue = 0.0f;
  std::unique_ptr<Sector> left, right;

  int32_t windowBase = 0;
  std::array<float, 3> tightMin{}, tightMax{};
  std::vector<float> positions;  // 3 per vertex
  std::vector<uint8_t> normals;  // 4 per vertex
  std::vector<uint8_t> prelit;   // 4 per vertex
  std::vector<std::vector<float>> texCoords;
  std::vector<Triangle> triangles;
  int32_t rightsPluginId = 0;
  std::vector<uint8_t> ext;  // plugin sub-chunks of the atomic sector's extension

  bool isPlane() const { return left && right; }
  int32_t numVertices() const { return int32_t(positions.size() / 3); }
};

struct World {
  uint32_t format = 0;  // geometry format bits, 0x40000000 for planes with their own left and right values
  std::array<float, 3> inverseOrigin{};
  std::array<float, 6> box{};  // maximum corner, then minimum corner
  std::vector<Material> materials;
  std::unique_ptr<Sector> root;
  bool storeMeshes = false;  // write each sector's mesh extension (triangle lists)
  std::vector<uint8_t> ext;  // plugin sub-chunks of the world's extension
};

struct WorldTotals {
  int32_t planes = 0, sectors = 0, vertices = 0, triangles = 0;
};

inline void worldTotals(const Sector& s, WorldTotals* t) {
  if (s.isPlane()) {
    ++t->planes;
    worldTotals(*s.left, t);
    worldTotals(*s.right, t);
  } else {
    ++t->sectors;
    t->vertices += s.numVertices();
    t->triangles += int32_t(s.triangles.size());
  }
}

// Sectors stamped before 0x36002 keep a triangle's material index first.
inline void sector(ChunkWriter& w, const Sector& s, const World& world, uint32_t version) {
  const uint32_t st = stamp(version);
  if (s.isPlane()) {
    w.begin(0x0A, st).begin(0x01, st);
    w.i32(s.type).f32(s.value).i32(s.left->isPlane() ? 0 : 1).i32(s.right->isPlane() ? 0 : 1);
    w.f32(s.leftValue).f32(s.rightValue).end();
    sector(w, *s.left, world, version);
    sector(w, *s.right, world, version);
    w.end();
    return;
  }
  w.begin(0x09, st).begin(0x01, st);
  w.i32(s.windowBase).i32(int32_t(s.triangles.size())).i32(s.numVertices());
  for (float v : s.tightMin) w.f32(v);
  for (float v : s.tightMax) w.f32(v);
  w.u32(0).u32(0);
  if (!(world.format & 0x01000000)) {
    if (s.numVertices()) {
      for (float v : s.positions) w.f32(v);
      if (world.format & 0x10) w.raw(s.normals.data(), s.normals.size());
      if (world.format & 0x08) w.raw(s.prelit.data(), s.prelit.size());
      for (const auto& set : s.texCoords)
        for (float v : set) w.f32(v);
    }
    for (const Triangle& t : s.triangles) {
      if (version >= 0x36002) w.u16(t.v0).u16(t.v1).u16(t.v2).u16(t.material);
      else w.u16(t.material).u16(t.v0).u16(t.v1).u16(t.v2);
    }
  }
  w.end();
  w.begin(0x03, st);
  if (world.storeMeshes) meshExtension(w, s.triangles, int32_t(world.materials.size()), s.windowBase, st);
  if (s.rightsPluginId) rightsSubChunk(w, s.rightsPluginId, 0, false, st);
  w.raw(s.ext.data(), s.ext.size());
  w.end().end();
}

// A world chunk (0x0B) whose header counts are the tree's totals.
inline void world(ChunkWriter& w, const World& wd, uint32_t version) {
  const uint32_t st = stamp(version);
  WorldTotals t;
  worldTotals(*wd.root, &t);
  w.begin(0x0B, st).begin(0x01, st);
  w.i32(wd.root->isPlane() ? 0 : 1);
  for (float v : wd.inverseOrigin) w.f32(v);
  if (version == 0x34000) w.f32(0).f32(0).f32(0);
  w.i32(t.triangles).i32(t.vertices).i32(t.planes).i32(t.sectors).i32(0).u32(wd.format);
  if (version >= 0x34003)
    for (float v : wd.box) w.f32(v);
  w.end();
  materialList(w, wd.materials, version);
  sector(w, *wd.root, wd, version);
  w.begin(0x03, st).raw(wd.ext.data(), wd.ext.size()).end();
  w.end();
}

inline std::vector<uint8_t> worldFile(const World& wd, uint32_t version = kVersion) {
  ChunkWriter w;
  world(w, wd, version);
  return w.bytes();
}

}  // namespace rwwrite
