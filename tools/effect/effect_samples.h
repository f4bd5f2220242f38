// The sample disc's effects: for each effect id its model (a ring picture on a square, on a frame
// tagged "EffFrmID" 1 that carries the atomic tagged "EffAtmID" 1, its material tagged "EffMatID" 1),
// its texture and its command stream assembled from tools/disc/data/effect/ESnnn.fx. A pack holds them
// in the order the effect's group header names: model, command stream, texture.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "effect/fxasm.h"
#include "pack/pack_writer.h"
#include "rwwrite/rpwrite.h"
#include "rwwrite/usrdatwrite.h"
#include "tmx/png2tmx.h"

namespace effect_samples {

// The effect ids the sample road plays: enemy death, quest effect, quest enemy mark, the enemy's
// attack, then the weapons' muzzle flash, shot impact, sword swing, bomb flight and bomb burst, and
// the day's buddy's healing passive.
inline const std::vector<int>& ids() {
  static const std::vector<int> v = {20, 44, 86, 100, 200, 201, 202, 203, 204, 254};
  return v;
}

inline std::string name(int id) {
  char b[16];
  std::snprintf(b, sizeof b, "ES%03d", id);
  return b;
}

inline std::vector<uint8_t> tag(const char* what, int32_t v) {
  return rwwrite::userDataChunk({{std::string(what), 1, {v}, {}, {}}});
}

// The effects played on the battle's frame in front of the camera (1.0 ahead of it and 1.7 below):
// the muzzle flash, the sword swing and the buddy's passive. Their square is smaller and stands on a
// frame raised back into the view, the muzzle flash low where the gun is, the others at its centre.
inline bool cameraFront(int id) { return id == 200 || id == 202 || id == 254; }

inline rwwrite::Clump model(int id) {
  rwwrite::Clump c;
  const bool front = cameraFront(id);
  if (front) {
    rwwrite::Frame lift;
    lift.parent = 0;
    lift.m[10] = id == 200 ? 1.35f : 1.7f;
    c.frames.push_back(lift);
  }
  rwwrite::Frame ring;
  ring.parent = front ? 1 : 0;
  // One user-data chunk holds both arrays.
  ring.ext = rwwrite::userDataChunk({{std::string("EffFrmID"), 1, {1}, {}, {}}, {std::string("EffAtmID"), 1, {1}, {}, {}}});
  c.frames.push_back(ring);
  rwwrite::Geometry g;
  g.format = 0x02 | 0x04 | 0x08 | 0x40;
  g.numVertices = 4;
  g.prelit.assign(16, 255);
  g.texCoords = {{0, 0, 1, 0, 0, 1, 1, 1}};
  // Both faces: an effect hung on the frame in front of the camera shows the square's back to the
  // view, one placed by a matrix turned to the viewer its front.
  g.triangles = {{0, 2, 1, 0}, {1, 2, 3, 0}, {0, 1, 2, 0}, {1, 3, 2, 0}};
  rwwrite::MorphTarget mt;
  const float h = front ? 0.15f : 0.5f;
  mt.sphere = {0, 0, 0, 1.42f * h};
  mt.positions = {-h, h, 0, h, h, 0, -h, -h, 0, h, -h, 0};
  g.morphTargets = {mt};
  rwwrite::Material m;
  m.texture = name(id) + "T";
  m.ext = tag("EffMatID", 1);
  g.materials = {m};
  g.storeMeshes = true;
  c.geometries = {g};
  c.atomics = {rwwrite::Atomic{front ? 2 : 1, 0}};
  return c;
}

// A soft ring, white with its shape in the alpha, so the material colour gives its colour.
inline std::vector<uint32_t> ringPicture(int size) {
  std::vector<uint32_t> px(size_t(size) * size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const float dx = (x + 0.5f) / size * 2 - 1, dy = (y + 0.5f) / size * 2 - 1;
      const float r = std::sqrt(dx * dx + dy * dy);
      float a = 1.0f - std::fabs(r - 0.62f) / 0.3f;
      if (r < 0.3f) a = a > 0.35f ? a : 0.35f;
      a = a < 0 ? 0 : a > 1 ? 1 : a;
      px[size_t(y) * size + x] = 0x00FFFFFFu | uint32_t(a * 128.0f + 0.5f) << 24;
    }
  return px;
}

inline bool readSource(const std::string& dir, int id, std::string* out, std::string* err) {
  std::ifstream in(dir + "/" + name(id) + ".fx", std::ios::binary);
  if (!in) {
    *err = name(id) + ".fx cannot be read";
    return false;
  }
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// The pack EFFECT/ESnnn00.BIN of an effect from its command source.
inline bool pack(int id, const std::string& source, std::vector<uint8_t>* out, std::string* err) {
  const fxasm::Result code = fxasm::assemble(source);
  if (!code.errors.empty()) {
    *err = name(id) + ".fx: " + code.errors[0];
    return false;
  }
  std::vector<uint8_t> tmx;
  if (!png2tmx::convert(32, 32, ringPicture(32), 32, &tmx, err)) return false;
  *out = pack::write({{name(id) + ".DFF", rwwrite::clumpFile(model(id))},
                      {name(id) + ".CMD", code.bytes},
                      {name(id) + "T.TMX", tmx}},
                     err);
  return !out->empty();
}

}  // namespace effect_samples
