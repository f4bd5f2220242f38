// The sample character: a jointed figure of eleven boxes (hips, torso, head, upper and lower arms
// and legs) skinned to an eleven-bone hierarchy, with a walk and a wave. Our own shapes and motion.
#pragma once
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/vmath.h"
#include "rwwrite/animwrite.h"
#include "rwwrite/rpwrite.h"

namespace rwwrite {

struct FigureBone {
  const char* name;
  int parent;                        // bone index, -1 for the hips
  std::array<float, 3> joint;        // the joint's place in the bind pose (model space)
  std::array<float, 3> centre, half;  // the box it carries
  std::array<uint8_t, 3> colour;
  int32_t flags;                     // push/pop node flags in depth-first order
};

// Depth first: hips; torso with head and both arms; then both legs.
inline const std::array<FigureBone, 11>& figureBones() {
  static const std::array<FigureBone, 11> bones = {{
      {"hips", -1, {0, 1.0f, 0}, {0, 1.0f, 0}, {0.16f, 0.08f, 0.1f}, {70, 70, 160}, 0},
      {"torso", 0, {0, 1.1f, 0}, {0, 1.35f, 0}, {0.18f, 0.25f, 0.1f}, {200, 60, 50}, 2},
      {"head", 1, {0, 1.65f, 0}, {0, 1.78f, 0}, {0.1f, 0.11f, 0.1f}, {230, 190, 150}, 3},
      {"arm.l", 1, {0.25f, 1.58f, 0}, {0.25f, 1.44f, 0}, {0.05f, 0.14f, 0.05f}, {200, 60, 50}, 2},
      {"forearm.l", 3, {0.25f, 1.3f, 0}, {0.25f, 1.15f, 0}, {0.045f, 0.15f, 0.045f}, {230, 190, 150}, 1},
      {"arm.r", 1, {-0.25f, 1.58f, 0}, {-0.25f, 1.44f, 0}, {0.05f, 0.14f, 0.05f}, {200, 60, 50}, 0},
      {"forearm.r", 5, {-0.25f, 1.3f, 0}, {-0.25f, 1.15f, 0}, {0.045f, 0.15f, 0.045f}, {230, 190, 150}, 1},
      {"thigh.l", 0, {0.1f, 0.95f, 0}, {0.1f, 0.73f, 0}, {0.07f, 0.22f, 0.07f}, {70, 70, 160}, 2},
      {"shin.l", 7, {0.1f, 0.5f, 0}, {0.1f, 0.26f, 0}, {0.06f, 0.24f, 0.06f}, {60, 50, 40}, 1},
      {"thigh.r", 0, {-0.1f, 0.95f, 0}, {-0.1f, 0.73f, 0}, {0.07f, 0.22f, 0.07f}, {70, 70, 160}, 0},
      {"shin.r", 9, {-0.1f, 0.5f, 0}, {-0.1f, 0.26f, 0}, {0.06f, 0.24f, 0.06f}, {60, 50, 40}, 1},
  }};
  return bones;
}

constexpr int32_t kFigureFirstId = 100;  // node ids 100, 101, ...

// The bone's joint relative to its parent's joint.
inline std::array<float, 3> figureLocalJoint(int b) {
  const FigureBone& bone = figureBones()[size_t(b)];
  if (bone.parent < 0) return bone.joint;
  const FigureBone& p = figureBones()[size_t(bone.parent)];
  return {bone.joint[0] - p.joint[0], bone.joint[1] - p.joint[1], bone.joint[2] - p.joint[2]};
}

inline Clump figureClump() {
  const auto& bones = figureBones();
  Clump c;
  // Frame 0 is the clump's root; frame 1 + b carries bone b, the hips' frame owning the hierarchy.
  std::vector<HAnimNode> nodes;
  for (size_t b = 0; b < bones.size(); ++b)
    nodes.push_back({kFigureFirstId + int32_t(b), int32_t(b), bones[b].flags});
  for (size_t b = 0; b < bones.size(); ++b) {
    Frame f;
    std::array<float, 3> t = figureLocalJoint(int(b));
    f.m = {1, 0, 0, 0, 1, 0, 0, 0, 1, t[0], t[1], t[2]};
    f.parent = bones[b].parent < 0 ? 0 : 1 + bones[b].parent;
    ChunkWriter w;
    if (b == 0) hanimFrameExtension(w, kFigureFirstId, nodes, 0);
    else hanimFrameExtension(w, kFigureFirstId + int32_t(b));
    f.ext = w.bytes();
    c.frames.push_back(f);
  }

  // The boxes, each vertex weighted to its box's bone; where a limb meets its parent the top
  // vertices share their weight with the parent, so the joint bends instead of breaking.
  Geometry g;
  g.format = 0x02 | 0x08 | 0x10 | 0x20;
  Material m;
  g.materials = {m};
  MorphTarget mt;
  Skin skin;
  skin.bones = int32_t(bones.size());
  skin.maxWeights = 2;
  for (size_t b = 0; b < bones.size(); ++b) {
    const FigureBone& bone = bones[b];
    const float n[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int f = 0; f < 6; ++f) {
      int a = f / 2, u = (a + 1) % 3, v = (a + 2) % 3;
      const float su[4] = {-1, 1, 1, -1}, sv[4] = {-1, -1, 1, 1};
      uint16_t base = uint16_t(g.numVertices);
      for (int k = 0; k < 4; ++k) {
        float p[3];
        p[a] = bone.centre[size_t(a)] + n[f][a] * bone.half[size_t(a)];
        p[u] = bone.centre[size_t(u)] + su[k] * bone.half[size_t(u)];
        p[v] = bone.centre[size_t(v)] + sv[k] * bone.half[size_t(v)];
        mt.positions.insert(mt.positions.end(), {p[0], p[1], p[2]});
        mt.normals.insert(mt.normals.end(), {n[f][0], n[f][1], n[f][2]});
        uint8_t shade = uint8_t(255 - 18 * f);
        g.prelit.insert(g.prelit.end(), {uint8_t(bone.colour[0] * shade / 255), uint8_t(bone.colour[1] * shade / 255),
                                         uint8_t(bone.colour[2] * shade / 255), 255});
        const bool top = bone.parent > 0 && p[1] > bone.centre[1] + 0.5f * bone.half[1];
        if (top) {
          skin.indices.push_back({uint8_t(b), uint8_t(bone.parent), 0, 0});
          skin.weights.push_back({0.75f, 0.25f, 0, 0});
        } else {
          skin.indices.push_back({uint8_t(b), 0, 0, 0});
          skin.weights.push_back({1.0f, 0, 0, 0});
        }
        ++g.numVertices;
      }
      const bool out = n[f][a] > 0;
      g.triangles.push_back({base, uint16_t(base + (out ? 1 : 2)), uint16_t(base + (out ? 2 : 1)), 0});
      g.triangles.push_back({base, uint16_t(base + (out ? 2 : 3)), uint16_t(base + (out ? 3 : 2)), 0});
    }
    // Bind pose: every bone unrotated at its joint, so skin-to-bone is the joint's negation.
    skin.matrices.push_back({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -bone.joint[0], -bone.joint[1], -bone.joint[2], 0});
  }
  for (size_t b = 0; b < bones.size(); ++b) {
    bool used = false;
    for (const auto& i : skin.indices) used = used || i[0] == b || i[1] == b;
    if (used) skin.usedBones.push_back(uint8_t(b));
  }
  // Prelit colours only (no normals).
  mt.normals.clear();
  g.format = 0x02 | 0x08;
  // A sphere around the whole figure.
  mt.sphere = {0, 0.95f, 0, 1.1f};
  g.morphTargets = {mt};
  g.storeMeshes = true;
  ChunkWriter w;
  skinGeometryExtension(w, skin);
  g.ext = w.bytes();
  c.geometries = {g};
  c.atomics = {{0, 0, 0x05}};
  return c;
}

// A turn of `degrees` about an axis as a quaternion (x, y, z, w).
inline std::array<float, 4> figureTurn(std::array<float, 3> axis, float degrees) {
  float h = degrees * 3.1415927f / 360.0f;
  float s = vm_sinf(h);
  return {axis[0] * s, axis[1] * s, axis[2] * s, vm_cosf(h)};
}

// Per bone its turn about x (legs and arms swing) or z (the wave) at each key time.
inline HAnimAnimation figureAnimation(const std::vector<float>& times,
                                      float (*angle)(int bone, float time, std::array<float, 3>* axis),
                                      float duration) {
  std::vector<std::vector<HAnimKey>> tracks(figureBones().size());
  for (size_t b = 0; b < tracks.size(); ++b)
    for (float t : times) {
      std::array<float, 3> axis{1, 0, 0};
      float a = angle(int(b), t, &axis);
      std::array<float, 3> j = figureLocalJoint(int(b));
      if (b == 0) j[1] += 0.03f * vm_cosf(t * 4.0f * 3.1415927f / duration) * (duration > 0 ? 1.0f : 0.0f);
      tracks[b].push_back({t, figureTurn(axis, a), j});
    }
  return hanimFromTracks(tracks, duration);
}

// A walk on the spot: legs and arms swing in opposition, the shins bend on the back swing.
inline HAnimAnimation figureWalk() {
  std::vector<float> times;
  for (int k = 0; k <= 8; ++k) times.push_back(float(k) * 0.125f);
  return figureAnimation(
      times,
      [](int b, float t, std::array<float, 3>*) -> float {
        const float s = vm_sinf(t * 2.0f * 3.1415927f);
        switch (b) {
          case 7: return 30.0f * s;
          case 9: return -30.0f * s;
          case 8: return s < 0 ? -40.0f * s : 0.0f;
          case 10: return s > 0 ? 40.0f * s : 0.0f;
          case 3: return -25.0f * s;
          case 5: return 25.0f * s;
          case 4: case 6: return -15.0f;
          case 2: return 5.0f * s;
          default: return 0.0f;
        }
      },
      1.0f);
}

// The right arm raised and waving.
inline HAnimAnimation figureWave() {
  std::vector<float> times;
  for (int k = 0; k <= 8; ++k) times.push_back(float(k) * 0.25f);
  return figureAnimation(
      times,
      [](int b, float t, std::array<float, 3>* axis) -> float {
        *axis = {0, 0, 1};
        const float s = vm_sinf(t * 2.0f * 3.1415927f);
        switch (b) {
          case 5: return -150.0f;
          case 6: return 30.0f * s;
          case 2: return 8.0f * s;
          default: return 0.0f;
        }
      },
      2.0f);
}

}  // namespace rwwrite
