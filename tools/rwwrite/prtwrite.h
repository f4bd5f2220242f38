// Writers of particle data: the atomic's particle extension (0x130) with its emitter records, the
// property tables and classes they carry (chunks 0x25), the standard emitter's blocks and the
// tank settings. Written from the file format's tables, apart from the engine's readers.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "rwwrite/rpwrite.h"
#include "rwwrite/rwwrite.h"

namespace rwwrite {

struct PrtProperty {
  int32_t id;
  int32_t size;
};

// The id the engine gives a table: from the 32-bit sum s of its ids, (s >> 10) | (s << 10) |
// ((count + 1) x 16 & 0xFFFF).
inline int32_t prtTableId(const std::vector<PrtProperty>& props) {
  uint32_t s = 0;
  for (const PrtProperty& p : props) s += uint32_t(p.id);
  const int32_t signedSum = int32_t(s);
  return int32_t(uint32_t(signedSum >> 10) | (s << 10) | (uint32_t((props.size() + 1) * 16) & 0xFFFF));
}

struct PrtTable {
  std::vector<PrtProperty> props;
  std::optional<int32_t> id;  // none: the engine's id from the properties
  int32_t tableId() const { return id ? *id : prtTableId(props); }
  bool has(int32_t pid) const {
    for (const PrtProperty& p : props)
      if (p.id == pid) return true;
    return false;
  }
};

// The standard emitter block's stored fields.
struct PrtStandard {
  int32_t seed = 1, maxPrt = 100;
  std::array<float, 3> force{}, centre{}, halfSize{};
  float gap = 0.0f, gapVar = 0.0f;
  int32_t perEmit = 1, perEmitVar = 0;
  float speed = 0.0f, speedVar = 0.0f, life = 1.0f, lifeVar = 0.0f;
  std::array<float, 3> dir{0, 1, 0}, dirVar{};
  std::array<float, 2> size{1, 1};
  std::array<uint8_t, 4> colour{255, 255, 255, 255};
  std::array<float, 8> uv{0, 0, 1, 1, 0, 0, 0, 0};
  std::string texture;  // empty: none; else the name of a texture chunk
  float rotateRate = 0.0f;
};

// The particle-matrix block: a matrix (rows right, up, at, pos and its flags), the at and up
// directions with their spreads, and flags.
struct PrtMatrix {
  std::array<float, 12> m{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  uint32_t matrixFlags = 3;
  std::array<float, 12> dirs{0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0};
  int32_t flags = 0;
};

struct PrtTankLink {
  uint32_t writeMask = 0xFFFFFFFFu, reserved = 0xFFFFFFFFu;
  int32_t srcBlend = 5, dstBlend = 2, vertexAlpha = 1;
};

// Advanced blocks, in their stream form.
struct PrtCircle {
  float radius = 1, radiusVar = 0, height = 0;
  int32_t alongNormal = 0;
  float normalAngle = 0;
};
struct PrtSphere {
  float radius = 1, radiusVar = 0;
  int32_t alongNormal = 0;
};
struct PrtPointList {
  int32_t useDirections = 0, randomOrder = 0;
  std::vector<std::array<float, 3>> points, directions;  // directions empty: absent
  std::optional<int32_t> count;                          // none: the number of points
};
struct PrtEmitterEmitter {
  float delay = 0, delayVar = 0, interval = 0.1f, intervalVar = 0;
};
// Keys of 10 floats (colour: time, spread, r, g, b, a and four spreads; texture coordinates and
// steps: time, spread, uA, vA, uA spread, vA spread, uB, vB, uB spread, vB spread) or 6 floats
// (size: time, spread, x, y, x spread, y spread).
using PrtKeys = std::vector<std::vector<float>>;

struct PrtEmitter {
  int32_t eClassId = 1, pClassId = 2;
  uint32_t flags = 0x7F | 0x04;
  int32_t maxPerBatch = 100;
  bool global = true;
  PrtTable prtTable, emtTable;
  PrtStandard standard;
  std::array<float, 16> colour{}, texCoords{};
  PrtMatrix matrix;
  std::array<float, 8> size{};
  std::array<float, 4> rotate{};
  PrtTankLink tank;
  PrtCircle circle;
  PrtSphere sphere;
  PrtPointList pointList;
  PrtEmitterEmitter prtEmitter;
  PrtKeys colourKeys, texKeys, sizeKeys, texSteps;
};

// The sizes of the standard blocks as stored in version 3 streams.
inline int32_t prtEmitterBlockSize(int32_t id) {
  switch (id) {
    case 0: return 40;
    case 1: return 172;
    case 2: return 64;
    case 3: return 64;
    case 4: return 16;
    case 5: return 32;
    case 6: return 52;
    case 8: return 116;
    default: return 0;
  }
}
inline int32_t prtParticleBlockSize(int32_t id) {
  static const int32_t sizes[] = {16, 12, 32, 32, 8, 32, 12, 64};
  return id >= 0 && id < 8 ? sizes[id] : 0;
}

// A table of the standard blocks with the given ids.
inline PrtTable prtEmitterTable(const std::vector<int32_t>& ids) {
  PrtTable t;
  for (int32_t id : ids) t.props.push_back({id, prtEmitterBlockSize(id)});
  return t;
}
inline PrtTable prtParticleTable(const std::vector<int32_t>& ids) {
  PrtTable t;
  for (int32_t id : ids) t.props.push_back({id, prtParticleBlockSize(id)});
  return t;
}

inline void prtTableChunk(ChunkWriter& w, const PrtTable& t) {
  w.begin(0x25).i32(t.tableId()).i32(int32_t(t.props.size()));
  for (const PrtProperty& p : t.props) w.i32(p.id);
  for (const PrtProperty& p : t.props) w.i32(p.size);
  w.end();
}

inline void prtClassChunk(ChunkWriter& w, int32_t classId, int32_t tableId) { w.begin(0x25).i32(classId).i32(tableId).end(); }

// A texture chunk naming a texture (no mask, no extension data).
inline void prtTextureChunk(ChunkWriter& w, const std::string& name, uint32_t filterAddressing = 0x1102) {
  w.begin(0x06).begin(0x01).u32(filterAddressing).end().string(name).string("").begin(0x03).end().end();
}

inline void prtMatrixChunk(ChunkWriter& w, const PrtMatrix& m) {
  w.begin(0x0D).begin(0x01);
  for (float v : m.m) w.f32(v);
  w.u32(m.matrixFlags).end().end();
}

inline void prtStandardData(ChunkWriter& w, const PrtStandard& s, int32_t version) {
  w.i32(s.seed).i32(s.maxPrt);
  for (float v : s.force) w.f32(v);
  for (float v : s.centre) w.f32(v);
  for (float v : s.halfSize) w.f32(v);
  w.f32(s.gap).f32(s.gapVar).i32(s.perEmit).i32(s.perEmitVar);
  w.f32(s.speed).f32(s.speedVar).f32(s.life).f32(s.lifeVar);
  for (float v : s.dir) w.f32(v);
  for (float v : s.dirVar) w.f32(v);
  w.f32(s.size[0]).f32(s.size[1]);
  // The colour's bytes as they lie in memory, then the colour as one word.
  w.u8(s.colour[0]).u8(s.colour[1]).u8(s.colour[2]).u8(s.colour[3]);
  w.u32(uint32_t(s.colour[0]) << 24 | uint32_t(s.colour[1]) << 16 | uint32_t(s.colour[2]) << 8 | s.colour[3]);
  for (float v : s.uv) w.f32(v);
  w.i32(s.texture.empty() ? 0 : 1);
  if (!s.texture.empty()) prtTextureChunk(w, s.texture);
  if (version >= 3) w.f32(s.rotateRate);
}

inline void prtKeys(ChunkWriter& w, const PrtKeys& keys) {
  w.i32(int32_t(keys.size()));
  for (const auto& k : keys)
    for (float v : k) w.f32(v);
}

// The callback data of the standard set, then of the advanced sets the class id selects, in their
// order (shape, particle emitters, keyed properties, texture steps).
inline void prtCallbackData(ChunkWriter& w, const PrtEmitter& e, int32_t version) {
  const PrtTable& t = e.emtTable;
  if (t.has(1)) prtStandardData(w, e.standard, version);
  if (t.has(2))
    for (float v : e.colour) w.f32(v);
  if (t.has(3))
    for (float v : e.texCoords) w.f32(v);
  if (t.has(8)) {
    prtMatrixChunk(w, e.matrix);
    for (float v : e.matrix.dirs) w.f32(v);
    w.i32(e.matrix.flags);
  }
  if (t.has(5))
    for (float v : e.size) w.f32(v);
  if (t.has(4))
    for (float v : e.rotate) w.f32(v);
  if (t.has(6)) w.u32(e.tank.writeMask).u32(e.tank.reserved).i32(e.tank.srcBlend).i32(e.tank.dstBlend).i32(e.tank.vertexAlpha);
  const uint32_t shape = uint32_t(e.eClassId) & 0xFF0000;
  if (shape == 0x30000) w.f32(e.sphere.radius).f32(e.sphere.radiusVar).i32(e.sphere.alongNormal);
  if (shape == 0x20000)
    w.f32(e.circle.radius).f32(e.circle.radiusVar).f32(e.circle.height).i32(e.circle.alongNormal).f32(e.circle.normalAngle);
  if (shape == 0x10000) {
    const PrtPointList& p = e.pointList;
    w.i32(p.count ? *p.count : int32_t(p.points.size())).i32(p.useDirections).i32(p.randomOrder);
    w.i32(p.points.empty() ? 0 : 1);
    for (const auto& q : p.points) w.f32(q[0]).f32(q[1]).f32(q[2]);
    w.i32(p.directions.empty() ? 0 : 1);
    for (const auto& q : p.directions) w.f32(q[0]).f32(q[1]).f32(q[2]);
  }
  if (e.eClassId & 0x100)
    w.f32(e.prtEmitter.delay).f32(e.prtEmitter.delayVar).f32(e.prtEmitter.interval).f32(e.prtEmitter.intervalVar);
  if (e.eClassId & (0x200 | 0x400 | 0x1000)) {
    if (t.has(0x1000002)) prtKeys(w, e.colourKeys);
    if (t.has(0x1000003)) prtKeys(w, e.texKeys);
    if (t.has(0x1000005)) prtKeys(w, e.sizeKeys);
  }
  if ((e.eClassId & 0x800) && t.has(0x1000004)) prtKeys(w, e.texSteps);
}

inline void prtEmitterRecord(ChunkWriter& w, const PrtEmitter& e, int32_t version) {
  w.i32(e.eClassId).u32(e.flags).i32(e.pClassId).i32(e.maxPerBatch).i32(e.global ? 1 : 0);
  if (e.global) {
    prtTableChunk(w, e.prtTable);
    prtTableChunk(w, e.emtTable);
    prtClassChunk(w, e.pClassId, e.prtTable.tableId());
    prtClassChunk(w, e.eClassId, e.emtTable.tableId());
  }
  prtCallbackData(w, e, version);
}

// The atomic's particle sub-chunk (inside its extension chunk).
inline void prtAtomicExtension(ChunkWriter& w, const std::vector<PrtEmitter>& emitters, int32_t version = 3) {
  w.begin(0x130).u32(uint32_t(version) << 24 | uint32_t(emitters.size()));
  for (const PrtEmitter& e : emitters) prtEmitterRecord(w, e, version);
  w.end();
}

inline std::vector<uint8_t> prtAtomicExtensionBytes(const std::vector<PrtEmitter>& emitters, int32_t version = 3) {
  ChunkWriter w;
  prtAtomicExtension(w, emitters, version);
  return w.bytes();
}

// A clump of one frame and one atomic carrying the emitters (its geometry is empty: the emitters
// draw through their tanks).
inline Clump prtClump(const std::vector<PrtEmitter>& emitters, int32_t version = 3) {
  Clump c;
  Geometry g;
  g.format = 0x02;
  c.geometries.push_back(g);
  Atomic a;
  a.ext = prtAtomicExtensionBytes(emitters, version);
  c.atomics.push_back(a);
  return c;
}

}  // namespace rwwrite
