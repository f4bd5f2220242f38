// Writers of the animation and deformation chunks: keyframe animations (".anm", chunk 0x1B) of
// hierarchy and UV keyframes, UV-animation dictionaries (".uva", chunk 0x2B), delta-morph animations
// (chunk 0x1E), and the extension chunks models carry: hierarchies on frames (0x11E), skins (0x116),
// morph interpolators (0x105), delta-morph targets (0x122), UV-animation slots (0x135) and material
// effects (0x120). Written from the file formats; they share nothing with the engine's readers.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "rwwrite/rwwrite.h"

namespace rwwrite {

// ---- keyframe animations ----

// A hierarchy keyframe. `prev` is the index of the node's keyframe it follows, -1 for a node's
// first keyframe (written as the offset -1, which names no keyframe).
struct HAnimKey {
  float time = 0.0f;
  std::array<float, 4> q{0, 0, 0, 1};  // x, y, z, w
  std::array<float, 3> t{};
  int32_t prev = -1;
};

struct HAnimAnimation {
  float duration = 1.0f;
  int32_t flags = 0;
  std::vector<HAnimKey> keys;  // in the player's order (first keys, second keys, then by time)
};

// Builds the player's order from per-node key lists (each starting at time 0): the first two keys
// of every node, then the rest sorted by the time of the key they follow.
inline HAnimAnimation hanimFromTracks(const std::vector<std::vector<HAnimKey>>& tracks, float duration) {
  HAnimAnimation a;
  a.duration = duration;
  const size_t n = tracks.size();
  std::vector<int32_t> last(n);
  for (int pass = 0; pass < 2; ++pass)
    for (size_t i = 0; i < n; ++i) {
      HAnimKey k = tracks[i][size_t(pass)];
      k.prev = pass == 0 ? -1 : last[i];
      last[i] = int32_t(a.keys.size());
      a.keys.push_back(k);
    }
  std::vector<size_t> next(n, 2);
  for (;;) {
    size_t best = n;
    float bestTime = 0.0f;
    for (size_t i = 0; i < n; ++i) {
      if (next[i] >= tracks[i].size()) continue;
      float t = a.keys[size_t(last[i])].time;
      if (best == n || t < bestTime) best = i, bestTime = t;
    }
    if (best == n) break;
    HAnimKey k = tracks[best][next[best]++];
    k.prev = last[best];
    last[best] = int32_t(a.keys.size());
    a.keys.push_back(k);
  }
  return a;
}

inline void animationHeader(ChunkWriter& w, int32_t scheme, int32_t count, int32_t flags, float duration) {
  w.begin(0x1B).i32(0x100).i32(scheme).i32(count).i32(flags).f32(duration);
}

inline void hanimAnimation(ChunkWriter& w, const HAnimAnimation& a) {
  animationHeader(w, 1, int32_t(a.keys.size()), a.flags, a.duration);
  for (const HAnimKey& k : a.keys) {
    w.f32(k.time);
    for (float v : k.q) w.f32(v);
    for (float v : k.t) w.f32(v);
    w.i32(k.prev < 0 ? -1 : k.prev * 36);
  }
  w.end();
}

inline std::vector<uint8_t> hanimFile(const HAnimAnimation& a) {
  ChunkWriter w;
  hanimAnimation(w, a);
  return w.bytes();
}

// A UV keyframe: six values (a, b, c, d, tx, ty for linear keys; angle, scale u, scale v, skew,
// offset u, offset v for parameter keys).
struct UVAnimKey {
  float time = 0.0f;
  std::array<float, 6> v{1, 0, 0, 1, 0, 0};
  int32_t prev = -1;
};

struct UVAnimation {
  std::string name;
  bool param = false;
  float duration = 1.0f;
  std::array<int32_t, 8> map{};
  std::vector<UVAnimKey> keys;
};

inline void uvAnimation(ChunkWriter& w, const UVAnimation& a) {
  animationHeader(w, a.param ? 0x1C1 : 0x1C0, int32_t(a.keys.size()), 0, a.duration);
  w.i32(0);
  char name[32] = {};
  for (size_t i = 0; i < a.name.size() && i < 31; ++i) name[i] = a.name[i];
  w.raw(name, 32);
  for (int32_t m : a.map) w.i32(m);
  for (const UVAnimKey& k : a.keys) {
    w.f32(k.time);
    for (float v : k.v) w.f32(v);
    w.i32(k.prev);
  }
  w.end();
}

// A ".uva" file: one dictionary of UV animations.
inline std::vector<uint8_t> uvAnimDictFile(const std::vector<UVAnimation>& anims) {
  ChunkWriter w;
  w.begin(0x2B).begin(0x01).i32(int32_t(anims.size())).end();
  for (const UVAnimation& a : anims) uvAnimation(w, a);
  w.end();
  return w.bytes();
}

// ---- delta-morph animations ----

struct DMorphFrame {
  float start = 0.0f, end = 0.0f, duration = 1.0f;
  int32_t next = -1;
};

inline std::vector<uint8_t> dmorphAnimationFile(const std::vector<std::vector<DMorphFrame>>& targets,
                                                int32_t version = 0x100) {
  ChunkWriter w;
  w.begin(0x1E).begin(0x01).i32(version).i32(0).i32(int32_t(targets.size())).i32(0);
  for (const auto& frames : targets) {
    w.i32(int32_t(frames.size()));
    for (const DMorphFrame& f : frames)
      w.f32(f.start).f32(f.end).f32(f.duration).f32(f.duration != 0.0f ? 1.0f / f.duration : 0.0f).i32(f.next);
  }
  w.end().end();
  return w.bytes();
}

// ---- extension chunks of models (each a sub-chunk of an extension chunk 0x03) ----

struct HAnimNode {
  int32_t id = 0, index = 0, flags = 0;
};

// A frame's hierarchy chunk: its node id and, on the frame that owns it, the hierarchy.
inline void hanimFrameExtension(ChunkWriter& w, int32_t id, const std::vector<HAnimNode>& nodes = {},
                                int32_t flags = 0, int32_t keyFrameSize = 36) {
  w.begin(0x11E).i32(0x100).i32(id).i32(int32_t(nodes.size()));
  if (!nodes.empty()) {
    w.i32(flags).i32(keyFrameSize);
    for (const HAnimNode& n : nodes) w.i32(n.id).i32(n.index).i32(n.flags);
  }
  w.end();
}

struct Skin {
  int32_t bones = 0;
  std::vector<uint8_t> usedBones;              // empty with maxWeights 0 (the older layout)
  int32_t maxWeights = 1;                      // 0: the older layout
  std::vector<std::array<uint8_t, 4>> indices;  // per vertex
  std::vector<std::array<float, 4>> weights;    // per vertex
  std::vector<std::array<float, 16>> matrices;  // per bone, engine matrix layout
  int32_t boneLimit = 0;
  std::vector<uint8_t> remap;  // split data: bones bytes, then 2 per mesh, then 2 per run
  int32_t meshes = 0, runs = 0;
};

inline void skinGeometryExtension(ChunkWriter& w, const Skin& s) {
  w.begin(0x116);
  const bool old = s.maxWeights == 0;
  w.u8(uint8_t(s.bones)).u8(uint8_t(old ? 0 : s.usedBones.size())).u8(uint8_t(s.maxWeights)).u8(0);
  if (!old) w.raw(s.usedBones.data(), s.usedBones.size());
  for (const auto& i : s.indices) w.raw(i.data(), 4);
  for (const auto& wt : s.weights)
    for (float v : wt) w.f32(v);
  for (const auto& m : s.matrices) {
    if (old) w.u32(0);
    for (float v : m) w.f32(v);
  }
  if (!old) {
    w.i32(s.boneLimit).i32(s.meshes).i32(s.runs);
    if (s.meshes > 0) w.raw(s.remap.data(), s.remap.size());
  }
  w.end();
}

struct MorphInterp {
  int32_t flags = 0, start = 0, end = 0;
  float time = 1.0f;
  int32_t next = 0;
};

inline void morphGeometryExtension(ChunkWriter& w, const std::vector<MorphInterp>& interps) {
  w.begin(0x105).i32(int32_t(interps.size()));
  for (const MorphInterp& m : interps) w.i32(m.flags).i32(m.start).i32(m.end).f32(m.time).i32(m.next);
  w.end();
}

struct DMorphTarget {
  std::string name;  // empty: none
  uint32_t flags = 0x2;
  uint32_t lockFlags = 0xFFF;
  std::vector<uint8_t> runs;
  int32_t deltas = 0;
  std::vector<float> positions, normals, texCoords;
  std::vector<uint8_t> colors;
  std::array<float, 4> sphere{};
};

inline void dmorphGeometryExtension(ChunkWriter& w, const std::vector<DMorphTarget>& targets) {
  w.begin(0x122).i32(int32_t(targets.size()));
  for (const DMorphTarget& t : targets) {
    w.i32(t.name.empty() ? 0 : int32_t(t.name.size() + 1));
    if (!t.name.empty()) w.raw(t.name.c_str(), t.name.size() + 1);
    w.u32(t.flags).u32(t.lockFlags).i32(int32_t(t.runs.size())).i32(t.deltas);
    w.raw(t.runs.data(), t.runs.size());
    if (t.deltas > 0) {
      if (t.flags & 0x2)
        for (float v : t.positions) w.f32(v);
      if (t.flags & 0x10)
        for (float v : t.normals) w.f32(v);
      if (t.flags & 0x8) w.raw(t.colors.data(), t.colors.size());
      if (t.flags & 0x4)
        for (float v : t.texCoords) w.f32(v);
    }
    for (float v : t.sphere) w.f32(v);
  }
  w.end();
}

// A material's UV-animation slots: the names of the animations in slots 0, 1, ...
inline void uvAnimMaterialExtension(ChunkWriter& w, const std::vector<std::string>& names, uint32_t mask = 0) {
  if (!mask) mask = (1u << names.size()) - 1;
  w.begin(0x135).begin(0x01).u32(mask);
  for (const std::string& n : names) {
    char name[32] = {};
    for (size_t i = 0; i < n.size() && i < 31; ++i) name[i] = n[i];
    w.raw(name, 32);
  }
  w.end().end();
}

// A texture chunk as a material names it.
struct FxTexture {
  std::string name;  // empty: no texture (the presence flag 0)
  uint32_t filterAddressing = 0x1106;
};

struct MatFXSlot {
  int32_t type = 0;  // 1 bump, 2 environment, 4 dual, 5 UV transform, 0 none
  float coefficient = 0.0f;
  int32_t frameBufferAlpha = 0;
  int32_t srcBlend = 5, dstBlend = 6;
  FxTexture texture, texture2;  // bump: the bumped texture, then the bump texture
};

inline void fxTexture(ChunkWriter& w, const FxTexture& t) {
  w.i32(t.name.empty() ? 0 : 1);
  if (t.name.empty()) return;
  w.begin(0x06).begin(0x01).u32(t.filterAddressing).end();
  w.string(t.name).string("").emptyExtension().end();
}

inline void matfxMaterialExtension(ChunkWriter& w, int32_t type, const std::array<MatFXSlot, 2>& slots) {
  w.begin(0x120).i32(type);
  for (const MatFXSlot& s : slots) {
    w.i32(s.type);
    switch (s.type) {
      case 1:
        w.f32(s.coefficient);
        fxTexture(w, s.texture);
        fxTexture(w, s.texture2);
        break;
      case 2:
        w.f32(s.coefficient).i32(s.frameBufferAlpha);
        fxTexture(w, s.texture);
        break;
      case 4:
        w.i32(s.srcBlend).i32(s.dstBlend);
        fxTexture(w, s.texture);
        break;
      default:
        break;
    }
  }
  w.end();
}

// The effects-enabled flag of an atomic or a world sector.
inline void matfxObjectExtension(ChunkWriter& w) { w.begin(0x120).i32(1).end(); }

}  // namespace rwwrite
