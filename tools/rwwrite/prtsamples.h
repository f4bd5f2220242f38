// Sample content: the particle effects of the sample disc and their textures, drawn here. Each
// effect is a clump whose atomic carries one or two emitters; the numbers are ours.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "rwwrite/animwrite.h"
#include "rwwrite/prtwrite.h"
#include "rwwrite/usrdatwrite.h"
#include "texdict/texdict.h"

namespace prtsamples {

using rwwrite::PrtEmitter;

// The blocks of an emitter: the header, the standard ones given and the features' (stored sizes).
inline void addBlock(rwwrite::PrtTable* t, int32_t id, int32_t size) { t->props.push_back({id, size}); }

inline PrtEmitter base(std::vector<int32_t> emitterBlocks, std::vector<int32_t> particleBlocks, int32_t classId) {
  PrtEmitter e;
  emitterBlocks.insert(emitterBlocks.begin(), 0);
  e.emtTable = rwwrite::prtEmitterTable(emitterBlocks);
  e.prtTable = rwwrite::prtParticleTable(particleBlocks);
  e.eClassId = e.pClassId = classId;
  e.maxPerBatch = 64;
  e.tank = {0xFFFFFFFFu, 0xFFFFFFFFu, 5, 2, 1};
  return e;
}

// Fire: a flickering column rising from a disc, its colour through keys from yellow to a dark red.
inline PrtEmitter fire() {
  PrtEmitter e = base({1, 2, 5, 6}, {0, 1, 2, 5, 6}, 0x200);
  addBlock(&e.emtTable, 0x1000002, 20 + 40 * 3);
  addBlock(&e.prtTable, 0x1000002, 4 + 36 * 3);
  rwwrite::PrtStandard& s = e.standard;
  s.seed = 0x1F1E;
  s.maxPrt = 400;
  s.force = {0, 0.6f, 0};
  s.halfSize = {0.35f, 0.02f, 0.35f};
  s.gap = 0.02f;
  s.perEmit = 4;
  s.perEmitVar = 2;
  s.speed = 1.2f;
  s.speedVar = 0.3f;
  s.life = 1.1f;
  s.lifeVar = 0.3f;
  s.dir = {0, 1, 0};
  s.dirVar = {0.25f, 0, 0.25f};
  s.texture = "ptflare";
  e.colour = {255, 240, 120, 255, 0, 15, 20, 0, 90, 10, 0, 0, 10, 5, 0, 0};
  e.size = {0.5f, 0.5f, 0.1f, 0.1f, 0.15f, 0.15f, 0.05f, 0.05f};
  e.colourKeys = {{0.25f, 0.05f, 255, 180, 60, 230, 0, 20, 10, 10},
                  {0.55f, 0.05f, 230, 90, 20, 170, 10, 20, 5, 20},
                  {0.85f, 0.05f, 140, 30, 10, 80, 10, 10, 5, 10}};
  return e;
}

// Smoke: slow grey puffs that grow through size keys and run through a 4 x 4 flip-book.
inline PrtEmitter smoke() {
  PrtEmitter e = base({1, 2, 3, 5, 6}, {0, 1, 2, 3, 5, 6}, 0x1800);
  addBlock(&e.emtTable, 0x1000005, 20 + 24 * 2);
  addBlock(&e.emtTable, 0x1000004, 28 + 40 * 16);
  addBlock(&e.prtTable, 0x1000005, 4 + 20 * 2);
  addBlock(&e.prtTable, 0x1000004, 4 + 20 * 16);
  rwwrite::PrtStandard& s = e.standard;
  s.seed = 0x5A0C;
  s.maxPrt = 200;
  s.force = {0.15f, 0.25f, 0};
  s.halfSize = {0.2f, 0.05f, 0.2f};
  s.gap = 0.08f;
  s.perEmit = 1;
  s.speed = 0.6f;
  s.speedVar = 0.1f;
  s.life = 3.0f;
  s.lifeVar = 0.4f;
  s.dir = {0, 1, 0};
  s.dirVar = {0.3f, 0, 0.3f};
  s.texture = "ptsmoke";
  e.colour = {170, 170, 175, 200, 10, 10, 10, 20, 110, 110, 120, 0, 5, 5, 5, 0};
  e.texCoords = {0, 0, 0, 0, 0, 0, 0, 0, 0.25f, 0.25f, 0, 0, 0.25f, 0.25f, 0, 0};
  e.size = {0.4f, 0.4f, 0.05f, 0.05f, 1.6f, 1.6f, 0.2f, 0.2f};
  e.sizeKeys = {{0.3f, 0.02f, 0.9f, 0.9f, 0.1f, 0.1f}, {0.7f, 0.02f, 1.3f, 1.3f, 0.1f, 0.1f}};
  for (int k = 0; k < 16; ++k) {
    const float u = float(k % 4) * 0.25f, v = float(k / 4) * 0.25f;
    e.texSteps.push_back({float(k) / 16.0f + 0.01f, 0, u, v, 0, 0, u + 0.25f, v + 0.25f, 0, 0});
  }
  return e;
}

// Sparks: fast sparks thrown from a ring; each spark sets off a small burst of the second emitter
// where it is.
inline std::vector<PrtEmitter> sparks() {
  PrtEmitter e = base({1, 2, 6}, {0, 1, 2, 6}, 0x20100);
  e.pClassId = 0x100;
  addBlock(&e.emtTable, 0x1000007, 20);
  addBlock(&e.emtTable, 0x1000001, 20);
  addBlock(&e.prtTable, 0x1000001, 8);
  rwwrite::PrtStandard& s = e.standard;
  s.seed = 0x59A4;
  s.maxPrt = 120;
  s.force = {0, -3.0f, 0};
  s.gap = 0.25f;
  s.perEmit = 6;
  s.perEmitVar = 2;
  s.speed = 2.5f;
  s.speedVar = 0.5f;
  s.life = 1.2f;
  s.lifeVar = 0.2f;
  s.dirVar = {0.3f, 0.3f, 0.3f};
  s.size = {0.24f, 0.24f};
  s.texture = "ptspark";
  e.circle = {0.6f, 0.1f, 0.05f, 1, 0.9f};
  e.prtEmitter = {0.15f, 0.05f, 0.3f, 0.05f};
  e.colour = {255, 250, 200, 255, 0, 5, 30, 0, 255, 120, 20, 60, 0, 20, 10, 0};
  PrtEmitter b = base({1, 2, 6}, {0, 1, 2, 6}, 0x40);
  b.eClassId = 0x41;
  b.flags = 0x7F & ~0x08u;  // emits only through the sparks
  b.flags |= 0x04;
  rwwrite::PrtStandard& t = b.standard;
  t.seed = 0x59A5;
  t.maxPrt = 400;
  t.perEmit = 4;
  t.perEmitVar = 1;
  t.speed = 0.8f;
  t.speedVar = 0.3f;
  t.life = 0.45f;
  t.lifeVar = 0.1f;
  t.dir = {0, 0, 1};
  t.dirVar = {0.8f, 0.8f, 0.4f};
  t.size = {0.16f, 0.16f};
  t.texture = "ptspark";
  b.colour = {255, 200, 90, 255, 0, 20, 20, 0, 200, 60, 10, 0, 20, 10, 5, 0};
  return {e, b};
}

// Snow: flakes from a sphere's shell drifting down, each turning on its own.
inline PrtEmitter snow() {
  PrtEmitter e = base({1, 4, 6}, {0, 1, 4, 6}, 0x30000);
  addBlock(&e.emtTable, 0x1000008, 12);
  rwwrite::PrtStandard& s = e.standard;
  s.seed = 0x5E0F;
  s.maxPrt = 300;
  s.force = {0.05f, -0.35f, 0};
  s.gap = 0.05f;
  s.perEmit = 3;
  s.perEmitVar = 1;
  s.speed = 0.15f;
  s.speedVar = 0.05f;
  s.life = 4.0f;
  s.lifeVar = 0.5f;
  s.dirVar = {1, 1, 1};
  s.size = {0.18f, 0.18f};
  s.colour = {235, 240, 255, 255};
  s.texture = "ptflake";
  e.sphere = {1.4f, 0.3f, 0};
  e.rotate = {0, 3.1f, 6.0f, 2.0f};
  return e;
}

// Fountain: jets from a list of nozzles, falling back under their weight, each drop a matrix.
inline PrtEmitter fountain() {
  PrtEmitter e = base({1, 2, 8, 6}, {0, 1, 2, 6, 7}, 0x10000);
  addBlock(&e.emtTable, 0x1000006, 24 + 24 * 4);
  rwwrite::PrtStandard& s = e.standard;
  s.seed = 0xF0F0;
  s.maxPrt = 400;
  s.force = {0, -4.0f, 0};
  s.halfSize = {0.03f, 0, 0.03f};
  s.gap = 0.02f;
  s.perEmit = 4;
  s.speed = 2.8f;
  s.speedVar = 0.2f;
  s.life = 1.3f;
  s.lifeVar = 0.1f;
  s.dirVar = {0.05f, 0.05f, 0.05f};
  s.size = {0.16f, 0.24f};
  s.texture = "ptdrop";
  e.colour = {140, 200, 255, 230, 10, 10, 0, 20, 60, 120, 255, 40, 10, 10, 0, 10};
  e.matrix.dirs = {0, 0, 1, 0.1f, 0.1f, 0.1f, 0, 1, 0, 0.1f, 0.1f, 0.1f};
  e.pointList.useDirections = 1;
  e.pointList.points = {{-0.6f, 0, 0}, {0.6f, 0, 0}, {0, 0, -0.6f}, {0, 0, 0.6f}};
  e.pointList.directions = {{-0.35f, 1, 0}, {0.35f, 1, 0}, {0, 1, -0.35f}, {0, 1, 0.35f}};
  return e;
}

// The fire's root frame carries the blend its controller pushes (source alpha over one); the emitter
// hangs on a child frame that owns a one-node hierarchy, which FIRE01.ANM sways.
constexpr int32_t kFireNode = 1;

inline rwwrite::Clump fireClump() {
  rwwrite::Clump c = rwwrite::prtClump({fire()});
  rwwrite::UserDataArray src{std::string("vostDffSrcAlpha"), 1, {5}, {}, {}};
  rwwrite::UserDataArray dst{std::string("vostDffDestAlpha"), 1, {2}, {}, {}};
  c.frames[0].ext = rwwrite::userDataChunk({src, dst});
  rwwrite::Frame sway;
  sway.parent = 0;
  rwwrite::ChunkWriter w;
  rwwrite::hanimFrameExtension(w, kFireNode, {{kFireNode, 0, 0}}, 0);
  sway.ext = w.bytes();
  c.frames.push_back(sway);
  c.atomics[0].frame = 1;
  return c;
}

// The fire's sway: about z to 12 degrees either side and back, over two seconds.
inline std::vector<uint8_t> fireAnimation() {
  std::vector<rwwrite::HAnimKey> track;
  const float angles[] = {0, 12, 0, -12, 0};
  for (int k = 0; k < 5; ++k) {
    const float half = angles[k] * 3.14159265f / 360.0f;
    rwwrite::HAnimKey key;
    key.time = 0.5f * float(k);
    key.q = {0, 0, std::sin(half), std::cos(half)};
    track.push_back(key);
  }
  return rwwrite::hanimFile(rwwrite::hanimFromTracks({track}, 2.0f));
}

struct Sample {
  const char* name;
  rwwrite::Clump clump;
};

inline std::vector<Sample> samples() {
  return {{"FIRE01", fireClump()},
          {"SMOKE01", rwwrite::prtClump({smoke()})},
          {"SPARK01", rwwrite::prtClump(sparks())},
          {"SNOW01", rwwrite::prtClump({snow()})},
          {"FOUNT01", rwwrite::prtClump({fountain()})}};
}

// ---- textures ----

inline uint32_t rgba(float r, float g, float b, float a) {
  auto c = [](float v) { return uint32_t(v < 0 ? 0 : v > 255 ? 255 : v); };
  return c(r) | c(g) << 8 | c(b) << 16 | c(a) << 24;
}

// A soft round spot: white, its alpha falling off from the centre.
inline texdict::Picture spot(int size, float power, float r, float g, float b) {
  texdict::Picture p;
  p.width = p.height = size;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const float dx = (float(x) + 0.5f) / float(size) * 2 - 1, dy = (float(y) + 0.5f) / float(size) * 2 - 1;
      const float d = std::sqrt(dx * dx + dy * dy);
      const float a = d >= 1 ? 0 : std::pow(1 - d, power);
      p.rgba.push_back(rgba(r, g, b, 255 * a));
    }
  return p;
}

// Sixteen frames of a puff in a 4 x 4 sheet: each frame a ring of blobs a little wider.
inline texdict::Picture smokeSheet() {
  const int cell = 32, size = 4 * cell;
  texdict::Picture p;
  p.width = p.height = size;
  p.rgba.assign(size_t(size) * size, 0);
  for (int k = 0; k < 16; ++k) {
    const int ox = (k % 4) * cell, oy = (k / 4) * cell;
    const float spread = 0.15f + 0.035f * float(k);
    for (int y = 0; y < cell; ++y)
      for (int x = 0; x < cell; ++x) {
        const float fx = (float(x) + 0.5f) / cell * 2 - 1, fy = (float(y) + 0.5f) / cell * 2 - 1;
        float a = 0;
        for (int blob = 0; blob < 5; ++blob) {
          const float ang = float(blob) * 1.2566371f + float(k) * 0.2f;
          const float bx = std::cos(ang) * spread, by = std::sin(ang) * spread;
          const float d = std::sqrt((fx - bx) * (fx - bx) + (fy - by) * (fy - by)) / 0.45f;
          if (d < 1) a = std::max(a, (1 - d) * (1 - d));
        }
        p.rgba[size_t(oy + y) * size + size_t(ox + x)] = rgba(255, 255, 255, 255 * a);
      }
  }
  return p;
}

// A six-armed flake.
inline texdict::Picture flake() {
  const int size = 32;
  texdict::Picture p;
  p.width = p.height = size;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const float fx = (float(x) + 0.5f) / size * 2 - 1, fy = (float(y) + 0.5f) / size * 2 - 1;
      const float r = std::sqrt(fx * fx + fy * fy), ang = std::atan2(fy, fx);
      const float arm = std::fabs(std::sin(ang * 3.0f));
      const float a = r < 0.9f && arm * r < 0.12f ? 1.0f : r < 0.2f ? 1.0f : 0.0f;
      p.rgba.push_back(rgba(255, 255, 255, 255 * a));
    }
  return p;
}

inline std::vector<texdict::Texture> textures() {
  return {{"ptflare", "", 0x1102, false, {spot(32, 1.5f, 255, 255, 255)}},
          {"ptsmoke", "", 0x1102, false, {smokeSheet()}},
          {"ptspark", "", 0x1102, false, {spot(16, 3.0f, 255, 255, 255)}},
          {"ptflake", "", 0x1102, false, {flake()}},
          {"ptdrop", "", 0x1102, false, {spot(16, 1.0f, 255, 255, 255)}}};
}

}  // namespace prtsamples
