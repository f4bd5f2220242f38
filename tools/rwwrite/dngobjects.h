// The dungeon's sample models, built in code from boxes: objects (a treasure box, a lever, a pushable
// block, a statue that morphs, a translucent lamp, a crate that stands in several places; numbered as
// the object tables of src/state know them: the block 10, the lever 11, the statue 12, the box 104), a
// door and its frame, the rope gun's wire, pin and hook, the stones of a breaking wall, and the riders of the
// entry paths with the paths themselves. SAMPLE CONTENT: our own shapes, colours and motion.
//
// dngObjectMembers() are members for an area pack (named as the models of "3D/DUNGEON/PACK/"); the
// other packs are written whole by writeDungeonModelPacks().
#pragma once
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "disc/disc_out.h"
#include "pack/pack_writer.h"
#include "platform/vmath.h"
#include "rwwrite/animwrite.h"
#include "rwwrite/rpwrite.h"
#include "rwwrite/samples.h"
#include "rwwrite/splwrite.h"
#include "rwwrite/usrdatwrite.h"

namespace rwwrite {

// A part of a jointed model: a box hung on a joint of its parent part's (or the model's root for
// part 0). Part i sits on frame 1 + i and carries node id 1 + i of the hierarchy that frame 1 owns.
struct DngPart {
  int parent;                   // -1 for part 0
  std::array<float, 3> joint;   // relative to the parent's joint
  std::array<float, 3> centre;  // of the box, relative to the joint
  std::array<float, 3> half;
  std::array<uint8_t, 4> rgba;
};

// Node flags in depth-first order: a node with a later sibling pushes, a leaf pops.
inline std::vector<HAnimNode> dngNodes(const std::vector<DngPart>& parts) {
  std::vector<HAnimNode> nodes;
  for (size_t i = 0; i < parts.size(); ++i) {
    bool leaf = true, laterSibling = false;
    for (size_t j = 0; j < parts.size(); ++j) {
      if (parts[j].parent == int(i)) leaf = false;
      if (j > i && parts[j].parent == parts[i].parent && parts[i].parent >= 0) laterSibling = true;
    }
    nodes.push_back({int32_t(1 + i), int32_t(i), (laterSibling ? 2 : 0) | (leaf ? 1 : 0)});
  }
  return nodes;
}

struct DngModelOptions {
  bool hierarchy = true;
  std::vector<UserDataArray> rootData;  // user data of the clump's root frame
  std::vector<std::vector<float>> morphLift;  // per further morph target: the rise of each part's top
  std::vector<std::string> uvSlots;           // UV animations of part 0's material
  int upAxis = 1;                             // the axis the morph targets rise along
};

// The dungeon turns the objects it places (`k_dffSetRotate2`) from models built with z up and y
// towards their back: a part built with y up is carried over as (x, y, z) -> (x, -z, y).
inline std::array<float, 3> dngZUp(const std::array<float, 3>& v) { return {v[0], -v[2], v[1]}; }
inline std::vector<DngPart> dngZUp(const std::vector<DngPart>& parts) {
  std::vector<DngPart> out = parts;
  for (DngPart& p : out) {
    p.joint = dngZUp(p.joint);
    p.centre = dngZUp(p.centre);
    p.half = {p.half[0], p.half[2], p.half[1]};
  }
  return out;
}

inline Clump dngJointed(const std::vector<DngPart>& parts, const DngModelOptions& o = {}) {
  Clump c;
  {
    ChunkWriter w;
    userData(w, o.rootData);
    c.frames[0].ext = w.bytes();
  }
  const std::vector<HAnimNode> nodes = dngNodes(parts);
  for (size_t i = 0; i < parts.size(); ++i) {
    Frame f;
    f.m = {1, 0, 0, 0, 1, 0, 0, 0, 1, parts[i].joint[0], parts[i].joint[1], parts[i].joint[2]};
    f.parent = parts[i].parent < 0 ? 0 : 1 + parts[i].parent;
    if (o.hierarchy) {
      ChunkWriter w;
      if (i == 0) hanimFrameExtension(w, 1, nodes, 0);
      else hanimFrameExtension(w, int32_t(1 + i));
      f.ext = w.bytes();
    }
    c.frames.push_back(f);
    Material m;
    m.rgba = parts[i].rgba;
    if (i == 0 && !o.uvSlots.empty()) {
      ChunkWriter w;
      uvAnimMaterialExtension(w, o.uvSlots);
      m.ext = w.bytes();
    }
    Geometry g = geometryOf(boxMesh(parts[i].centre, parts[i].half), {m}, true);
    for (const auto& lift : o.morphLift) {
      MorphTarget mt = g.morphTargets[0];
      const float rise = i < lift.size() ? lift[i] : 0.0f;
      const size_t up = size_t(o.upAxis);
      for (size_t v = up; v < mt.positions.size(); v += 3)
        if (mt.positions[v] > parts[i].centre[up]) mt.positions[v] += rise;
      mt.sphere = sphereOf(mt.positions);
      g.morphTargets.push_back(mt);
    }
    c.geometries.push_back(g);
    c.atomics.push_back({int32_t(1 + i), int32_t(i), 0x05});
  }
  return c;
}

// Per node a turn about an axis (degrees) at each key time, the node's joint as its translation.
inline std::vector<uint8_t> dngTurnAnimation(const std::vector<DngPart>& parts, const std::vector<float>& times,
                                             float (*angle)(size_t node, float t, std::array<float, 3>* axis),
                                             float duration, const std::vector<std::array<float, 3>>* shift = nullptr,
                                             bool zUp = false) {
  std::vector<std::vector<HAnimKey>> tracks(parts.size());
  for (size_t n = 0; n < parts.size(); ++n)
    for (float t : times) {
      std::array<float, 3> axis{1, 0, 0};
      const float a = angle(n, t, &axis);
      if (zUp) axis = dngZUp(axis);
      std::array<float, 3> j = parts[n].joint;
      if (shift) {
        const float k = duration > 0 ? t / duration : 0.0f;
        for (int i = 0; i < 3; ++i) j[size_t(i)] += (*shift)[n][size_t(i)] * k * k;
      }
      tracks[n].push_back({t, figureTurn(axis, a), j});
    }
  return hanimFile(hanimFromTracks(tracks, duration));
}

inline std::vector<float> dngKeyTimes(float duration, int steps) {
  std::vector<float> times;
  for (int k = 0; k <= steps; ++k) times.push_back(duration * float(k) / float(steps));
  return times;
}

// ---- objects ----

// cm104: a treasure box whose lid opens (animation _00).
inline const std::vector<DngPart>& dngChestParts() {
  static const std::vector<DngPart> parts = {
      {-1, {0, 0, 0}, {0, 0.3f, 0}, {0.6f, 0.3f, 0.4f}, {140, 90, 40, 255}},
      {0, {0, 0.6f, -0.4f}, {0, 0.08f, 0.4f}, {0.62f, 0.08f, 0.42f}, {170, 120, 50, 255}},
  };
  return parts;
}

// cm011: a lever on a base: pulled down (_00), pushed back (_01), a wobble (_02).
inline const std::vector<DngPart>& dngLeverParts() {
  static const std::vector<DngPart> parts = {
      {-1, {0, 0, 0}, {0, 0.15f, 0}, {0.3f, 0.15f, 0.3f}, {90, 90, 100, 255}},
      {0, {0, 0.3f, 0}, {0, 0.45f, 0}, {0.05f, 0.45f, 0.05f}, {200, 60, 40, 255}},
  };
  return parts;
}

// cm012: a statue of three stacked blocks that grows taller (two further morph targets).
inline const std::vector<DngPart>& dngStatueParts() {
  static const std::vector<DngPart> parts = {
      {-1, {0, 0, 0}, {0, 0.25f, 0}, {0.45f, 0.25f, 0.45f}, {150, 150, 140, 255}},
      {0, {0, 0.5f, 0}, {0, 0.5f, 0}, {0.3f, 0.5f, 0.3f}, {170, 170, 160, 255}},
      {1, {0, 1.0f, 0}, {0, 0.25f, 0}, {0.22f, 0.25f, 0.22f}, {190, 180, 150, 255}},
  };
  return parts;
}

// cm014: a lamp on a post whose glass head lets the scene through (the frame user data asks the
// model to be drawn with source alpha over inverse source alpha).
inline const std::vector<DngPart>& dngLampParts() {
  static const std::vector<DngPart> parts = {
      {-1, {0, 0, 0}, {0, 0.9f, 0}, {0.08f, 0.9f, 0.08f}, {60, 60, 70, 255}},
      {0, {0, 1.8f, 0}, {0, 0.25f, 0}, {0.3f, 0.25f, 0.3f}, {250, 220, 120, 110}},
  };
  return parts;
}

// The door of "dr%03d" (a panel on its hinge, swinging open with _00) and its frame "drh%03d".
inline const std::vector<DngPart>& dngDoorParts() {
  static const std::vector<DngPart> parts = {
      {-1, {0, 0, 0}, {0, 0.02f, 0}, {0.05f, 0.02f, 0.05f}, {80, 60, 40, 255}},
      {0, {-0.9f, 0, 0}, {0.9f, 1.25f, 0}, {0.9f, 1.25f, 0.08f}, {120, 80, 50, 255}},
  };
  return parts;
}
inline const std::vector<DngPart>& dngDoorFrameParts() {
  static const std::vector<DngPart> parts = {
      {-1, {0, 0, 0}, {0, 2.6f, 0}, {1.1f, 0.1f, 0.2f}, {70, 70, 75, 255}},
      {0, {-1.0f, 0, 0}, {0, 1.25f, 0}, {0.1f, 1.25f, 0.2f}, {70, 70, 75, 255}},
      {0, {1.0f, 0, 0}, {0, 1.25f, 0}, {0.1f, 1.25f, 0.2f}, {70, 70, 75, 255}},
  };
  return parts;
}

inline std::vector<UserDataArray> dngBlendData(int32_t src, int32_t dst) {
  UserDataArray a, b;
  a.name = "vostDffSrcAlpha";
  a.ints = {src};
  b.name = "vostDffDestAlpha";
  b.ints = {dst};
  return {a, b};
}

inline std::vector<uint8_t> dngStatueGlow() {
  UVAnimation a;
  a.name = "statueglow";
  a.duration = 2.0f;
  a.keys = {{0.0f, {1, 0, 0, 1, 0, 0}, -1}, {2.0f, {1, 0, 0, 1, 0, 1}, 0}};
  return uvAnimDictFile({a});
}

// With `zUp` the objects are built as the dungeon places them (see dngZUp); without, y up, as a
// model viewer and the model tests show them.
inline std::vector<pack::Member> dngObjectMembers(bool zUp = false) {
  std::vector<pack::Member> m;
  auto parts = [zUp](const std::vector<DngPart>& p) { return zUp ? dngZUp(p) : p; };
  const auto chest = parts(dngChestParts());
  m.push_back({"cm104.dff", clumpFile(dngJointed(chest))});
  m.push_back({"cm104_00.anm", dngTurnAnimation(chest, dngKeyTimes(0.75f, 6),
                                                [](size_t n, float t, std::array<float, 3>*) {
                                                  return n == 1 ? -100.0f * t / 0.75f : 0.0f;
                                                },
                                                0.75f, nullptr, zUp)});
  const auto lever = parts(dngLeverParts());
  m.push_back({"cm011.dff", clumpFile(dngJointed(lever))});
  m.push_back({"cm011_00.anm", dngTurnAnimation(lever, dngKeyTimes(0.5f, 4),
                                                [](size_t n, float t, std::array<float, 3>*) {
                                                  return n == 1 ? -60.0f * t / 0.5f : 0.0f;
                                                },
                                                0.5f, nullptr, zUp)});
  m.push_back({"cm011_01.anm", dngTurnAnimation(lever, dngKeyTimes(0.5f, 4),
                                                [](size_t n, float t, std::array<float, 3>*) {
                                                  return n == 1 ? -60.0f + 60.0f * t / 0.5f : 0.0f;
                                                },
                                                0.5f, nullptr, zUp)});
  m.push_back({"cm011_02.anm", dngTurnAnimation(lever, dngKeyTimes(1.0f, 8),
                                                [](size_t n, float t, std::array<float, 3>*) {
                                                  return n == 1 ? 12.0f * vm_sinf(t * 6.2831853f) : 0.0f;
                                                },
                                                1.0f, nullptr, zUp)});
  // cm010: the block that is pushed and pulled.
  m.push_back({"cm010.dff", clumpFile(dngJointed(parts({{-1, {0, 0, 0}, {0, 0.9f, 0}, {0.9f, 0.9f, 0.9f}, {110, 100, 90, 255}}}),
                                                 {.hierarchy = false}))});
  DngModelOptions statue;
  statue.hierarchy = false;
  statue.morphLift = {{0.1f, 0.3f, 0.5f}, {0.0f, 0.6f, 1.0f}};
  statue.uvSlots = {"statueglow"};
  statue.upAxis = zUp ? 2 : 1;
  m.push_back({"cm012.dff", clumpFile(dngJointed(parts(dngStatueParts()), statue))});
  m.push_back({"cm012_00.uva", dngStatueGlow()});
  DngModelOptions lamp;
  lamp.hierarchy = false;
  lamp.rootData = dngBlendData(5, 6);
  m.push_back({"cm014.dff", clumpFile(dngJointed(parts(dngLampParts()), lamp))});
  m.push_back({"cm015.dff", clumpFile(dngJointed(parts({{-1, {0, 0, 0}, {0, 0.4f, 0}, {0.4f, 0.4f, 0.4f}, {150, 110, 60, 255}},
                                                        {0, {0, 0.8f, 0}, {0, 0.15f, 0}, {0.3f, 0.15f, 0.3f}, {120, 85, 45, 255}}}),
                                                 {.hierarchy = false}))});
  const auto door = parts(dngDoorParts());
  m.push_back({"dr001.dff", clumpFile(dngJointed(door))});
  m.push_back({"dr001_00.anm", dngTurnAnimation(door, dngKeyTimes(1.0f, 8),
                                                [](size_t n, float t, std::array<float, 3>* axis) {
                                                  *axis = {0, 1, 0};
                                                  return n == 1 ? 95.0f * t : 0.0f;
                                                },
                                                1.0f, nullptr, zUp)});
  m.push_back({"drh001.dff", clumpFile(dngJointed(parts(dngDoorFrameParts()), {.hierarchy = false}))});
  return m;
}

// ---- the rope gun ----

// Wire.dff: the wire on the gun's muzzle, shot out to 6 units (Wire_00.anm); pin.dff the post the
// rope is tied to; hook.dff the hook at the wire's end.
inline const std::vector<DngPart>& dngWireParts() {
  static const std::vector<DngPart> parts = {
      {-1, {0, 0, 0}, {0, 0, 0.05f}, {0.02f, 0.02f, 0.05f}, {160, 160, 170, 255}},
      {0, {0, 0, 0.1f}, {0, 0, 0.05f}, {0.05f, 0.05f, 0.05f}, {200, 200, 210, 255}},
  };
  return parts;
}

inline std::vector<pack::Member> dngStaticMembers() {
  const auto& wire = dngWireParts();
  static const std::vector<std::array<float, 3>> shot = {{0, 0, 0}, {0, 0, 6.0f}};
  return {
      {"Wire.dff", clumpFile(dngJointed(wire))},
      {"Wire_00.anm", dngTurnAnimation(wire, dngKeyTimes(0.4f, 4),
                                       [](size_t, float, std::array<float, 3>*) { return 0.0f; }, 0.4f, &shot)},
      {"pin.dff", clumpFile(dngJointed({{-1, {0, 0, 0}, {0, 0.4f, 0}, {0.06f, 0.4f, 0.06f}, {120, 100, 70, 255}},
                                        {0, {0, 0.8f, 0}, {0, 0.04f, 0}, {0.12f, 0.04f, 0.12f}, {150, 150, 160, 255}}},
                                       {.hierarchy = false}))},
      {"hook.dff", clumpFile(dngJointed({{-1, {0, 0, 0}, {0, 0, 0.1f}, {0.04f, 0.04f, 0.1f}, {180, 180, 190, 255}},
                                         {0, {0, 0, 0.2f}, {0, 0.08f, 0}, {0.03f, 0.08f, 0.03f}, {180, 180, 190, 255}}},
                                        {.hierarchy = false}))},
  };
}

// ---- the breaking wall ----

// ishi.dff: four stones of the wall that fall apart (ishi_00.anm).
inline const std::vector<DngPart>& dngStoneParts() {
  static const std::vector<DngPart> parts = {
      {-1, {0, 0, 0}, {0, 0.02f, 0}, {0.02f, 0.02f, 0.02f}, {90, 85, 80, 255}},
      {0, {-0.5f, 0.5f, 0}, {0, 0, 0}, {0.45f, 0.45f, 0.3f}, {110, 100, 90, 255}},
      {0, {0.5f, 0.5f, 0}, {0, 0, 0}, {0.45f, 0.45f, 0.3f}, {100, 95, 85, 255}},
      {0, {-0.5f, 1.5f, 0}, {0, 0, 0}, {0.45f, 0.45f, 0.3f}, {105, 98, 88, 255}},
      {0, {0.5f, 1.5f, 0}, {0, 0, 0}, {0.45f, 0.45f, 0.3f}, {115, 105, 92, 255}},
  };
  return parts;
}

inline std::vector<pack::Member> dngBreakWallMembers() {
  const auto& stones = dngStoneParts();
  static const std::vector<std::array<float, 3>> fall = {
      {0, 0, 0}, {-0.6f, -0.4f, 0.8f}, {0.7f, -0.4f, 0.6f}, {-0.8f, -1.2f, 1.2f}, {0.9f, -1.2f, 1.0f}};
  return {{"ishi.dff", clumpFile(dngJointed(stones))},
          {"ishi_00.anm", dngTurnAnimation(stones, dngKeyTimes(1.0f, 8),
                                           [](size_t n, float t, std::array<float, 3>* axis) {
                                             *axis = {n % 2 ? 1.0f : 0.0f, 0.0f, n % 2 ? 0.0f : 1.0f};
                                             return n == 0 ? 0.0f : 70.0f * t * (n % 2 ? 1.0f : -1.0f);
                                           },
                                           1.0f, &fall)}};
}

// ---- paths ----

// A rider of an entry path: no shape of its own, one node whose turn the player's frame follows
// (from facing back along the path to facing ahead).
inline Clump dngRider() {
  Clump c;
  Frame node;
  node.parent = 0;
  ChunkWriter w;
  hanimFrameExtension(w, 1, {{1, 0, 1}}, 0);
  node.ext = w.bytes();
  c.frames.push_back(node);
  return c;
}

inline std::vector<uint8_t> dngRiderTurn(float duration) {
  std::vector<std::vector<HAnimKey>> track(1);
  for (float t : dngKeyTimes(duration, 8))
    track[0].push_back({t, figureTurn({0, 1, 0}, 180.0f * (1.0f - t / duration)), {0, 0, 0}});
  return hanimFile(hanimFromTracks(track, duration));
}

// The entry paths end at (0, 0, 0): the path frame carries the player's frame, which keeps its
// own place (its cell), so the ride ends where the player stands.
inline std::vector<pack::Member> dngEntryPathMembers(const std::string& name, float duration) {
  const std::string upper = name == "spline02" ? "SPLINE02" : "SPLINE04";
  return {{upper + ".spl", splineFile(name, 1,
                                      {{0.0f, 3.0f, 10.0f}, {1.5f, 2.4f, 7.0f}, {-1.0f, 1.6f, 4.5f},
                                       {0.5f, 0.8f, 2.0f}, {0.0f, 0.2f, 0.6f}, {0.0f, 0.0f, 0.0f}})},
          {upper + ".dff", clumpFile(dngRider())},
          {upper + "_00.anm", dngRiderTurn(duration)}};
}

// Writes STATIC.BIN, BWALL00.BIN and the entry paths' packs into the disc folder (each only when its
// bytes changed). False, with the reason on stderr, on failure.
inline bool writeDungeonModelPacks(const std::filesystem::path& out) {
  const std::pair<const char*, std::vector<pack::Member>> packs[] = {
      {"3D/DUNGEON/PACK/STATIC.BIN", dngStaticMembers()},
      {"3D/DUNGEON/PACK/BWALL00.BIN", dngBreakWallMembers()},
      // The radar cursor's marker standing on the jump target, and the one sliding to a rope post.
      {"3D/ETC/PACK/JUMP.BIN",
       {{"jump.dff", clumpFile(dngJointed({{-1, {0, 0, 0}, {0, 0.6f, 0}, {0.1f, 0.6f, 0.1f}, {60, 230, 90, 255}},
                                           {0, {0, 1.3f, 0}, {0, 0.1f, 0}, {0.25f, 0.1f, 0.25f}, {60, 230, 90, 255}}},
                                          {.hierarchy = false}))}}},
      {"3D/ETC/PACK/JUMPR.BIN",
       {{"jumpr.dff", clumpFile(dngJointed({{-1, {0, 0, 0}, {0, 0.15f, 0}, {0.15f, 0.15f, 0.15f}, {240, 220, 80, 255}}},
                                           {.hierarchy = false}))}}},
      {"3D/SPLINE/PACK/SPLINE02.BIN", dngEntryPathMembers("spline02", 2.0f)},
      {"3D/SPLINE/PACK/SPLINE04.BIN", dngEntryPathMembers("spline04", 2.0f)},
  };
  for (const auto& [path, members] : packs) {
    std::string err;
    std::vector<uint8_t> bytes = pack::write(members, &err);
    if (bytes.empty()) {
      std::fprintf(stderr, "mkdisc: %s: %s\n", path, err.c_str());
      return false;
    }
    if (!disc_out::put(out, path, bytes)) return false;
  }
  return true;
}

}  // namespace rwwrite
