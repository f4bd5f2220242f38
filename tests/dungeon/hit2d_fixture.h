// Hit maps built in code for the dungeon's tests: a writer from the file's layout, the map made the
// current one of the dungeon work.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "dungeon/k_dngwk.h"
#include "dungeon/k_hit2d.h"

struct HitSrcCell {
  u32 type = 0, param = 0, door = 0;
  f32 height = 0.0f;
};
struct HitSrcLayer {
  u16 width = 1, height = 1;
  s16 xOrigin = 0, floor = 0, zOrigin = 0;
  std::vector<HitSrcCell> cells;  // width x height, filled with floor at `fill` when empty
  f32 fill = 0.0f;
  HitSrcCell& at(u16 x, u16 y) {
    if (cells.empty()) cells.assign(size_t(width) * height, HitSrcCell{0, 0, 0, fill});
    return cells[size_t(y) * width + x];
  }
};

inline void hit_put16(std::vector<u8>& b, u32 v) {
  b.push_back(u8(v));
  b.push_back(u8(v >> 8));
}
inline void hit_put32(std::vector<u8>& b, u32 v) {
  for (int i = 0; i < 4; ++i) b.push_back(u8(v >> (8 * i)));
}

inline std::vector<u8> hit_bytes(std::vector<HitSrcLayer> layers, u16 mapId = 62, u16 version = 257) {
  std::vector<u8> b;
  hit_put16(b, 0);
  hit_put16(b, version);
  hit_put16(b, mapId);
  hit_put16(b, u16(layers.size()));
  for (const HitSrcLayer& l : layers) {
    hit_put32(b, 0);
    hit_put16(b, l.width);
    hit_put16(b, l.height);
    hit_put16(b, u16(l.xOrigin));
    hit_put16(b, u16(l.floor));
    hit_put16(b, u16(l.zOrigin));
    hit_put16(b, 0);
  }
  for (HitSrcLayer& l : layers) {
    if (l.width && l.height) l.at(0, 0);
    for (const HitSrcCell& c : l.cells) {
      hit_put32(b, c.type);
      hit_put32(b, c.param);
      hit_put32(b, c.door);
      u32 h;
      std::memcpy(&h, &c.height, 4);
      hit_put32(b, h);
    }
  }
  return b;
}

// Packs a cell as links, exits and climbs name it.
constexpr u32 hit_ref(u32 layer, u32 x, u32 y, u32 area = 0) { return area << 20 | layer << 16 | y << 8 | x; }

class Hit2DTest : public ::testing::Test {
 protected:
  void SetUp() override { k_clearDngWkAll(); }
  void TearDown() override { use({}); }
  // Makes the map of these layers the current one (no layers: none).
  void use(std::vector<HitSrcLayer> layers) {
    DngWk* wk = k_getDngWk();
    k_deleteHit2D(wk->hit2d);
    wk->hit2d = nullptr;
    if (layers.empty()) return;
    const std::vector<u8> b = hit_bytes(std::move(layers));
    char why[96] = "";
    wk->hit2d = k_decodeHit2D(b.data(), u32(b.size()), why, sizeof why);
    ASSERT_NE(wk->hit2d, nullptr) << why;
  }
};
