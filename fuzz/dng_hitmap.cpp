// Feeds arbitrary bytes to the hit-map reader; a map it accepts becomes the dungeon's current map
// and every cell operation is run over it: look-ups inside and outside each layer, positions of
// cells, world positions back to cells (from numbers of the input), steps that follow the map's own
// links, around cells and a type search to its end. The input sits in a buffer of exactly its size.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "core/vosttask.h"
#include "dungeon/k_dngwk.h"
#include "dungeon/k_hit2d.h"
#include "engine/core/rwmatrix.h"
#include "platform/ee/memory.h"

namespace {

f32 number_at(const u8* p, size_t size, size_t at) {
  if (size < 4) return 0.0f;
  u32 u = 0;
  for (int i = 0; i < 4; ++i) u |= u32(p[(at + i) % size]) << (8 * i);
  f32 f;
  std::memcpy(&f, &u, 4);
  return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  static bool ready = [] {
    ee_memory_init();
    return true;
  }();
  (void)ready;
  if (size > (1u << 20)) return 0;
  std::unique_ptr<u8[]> buf(new u8[size ? size : 1]);
  if (size) std::memcpy(buf.get(), bytes, size);

  char why[96];
  Hit2DMap* map = k_decodeHit2D(buf.get(), u32(size), why, sizeof why);
  if (!map) {
    if (!why[0]) __builtin_trap();  // a refusal always says why
    return 0;
  }
  if (map->layerNum == 0 || map->layerNum > HIT2D_LAYER_MAX) __builtin_trap();
  DngWk* wk = k_getDngWk();
  wk->hit2d = map;

  volatile u32 sum = 0;
  for (u16 l = 0; l <= map->layerNum; ++l) {
    const u16 w = l < map->layerNum ? map->layer[l].width : 1, h = l < map->layerNum ? map->layer[l].height : 1;
    for (u16 y = 0; y <= h && y < 300; ++y)
      for (u16 x = 0; x <= w && x < 300; ++x) {
        if (Hit2DCell* c = k_hit2dGetHitCell(l, x, y)) sum = sum + c->type + c->param;
        RwV3d p{};
        if (k_hit2d2V3d(&p, l, x, y)) {
          u16 ll = l, xx = 0, yy = 0;
          k_v3d2Hit2d(&p, &ll, &xx, &yy);
          if (ll >= map->layerNum && (xx || yy)) __builtin_trap();
        }
        for (s32 dir = 0; dir < 6; ++dir) {
          u16 ll = l, xx = x, yy = y;
          k_hit2dGetRelativePos(dir, 8, &ll, &xx, &yy);
        }
        if (Hit2DCell* a = k_hit2dGetAroundCell(l, x, y)) sum = sum + a->type;
      }
  }
  for (size_t at = 0; at + 12 <= size && at < 256; at += 12) {
    RwV3d p{number_at(buf.get(), size, at), number_at(buf.get(), size, at + 4), number_at(buf.get(), size, at + 8)};
    u16 l = u16(at % 17), x = 0, y = 0;
    if (k_v3d2Hit2d(&p, &l, &x, &y) && !k_hit2dGetHitCell(l, x, y)) __builtin_trap();
  }
  ProcessRecord* s = k_hit2dSearchHitTypeCell(nullptr, 0xFFFFFFFFu);
  if (s) {
    u32 found = 0;
    while (k_hit2dSearch(s)) {
      if (!k_hit2dSearchResCell(s)) __builtin_trap();
      ++found;
    }
  }
  vost_task_reset();
  wk->hit2d = nullptr;
  k_deleteHit2D(map);
  (void)sum;
  return 0;
}
