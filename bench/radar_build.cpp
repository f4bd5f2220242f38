// One build of the radar's window (the per-frame work of "H_RadarDraw" before it draws): the search
// for the player's cell through the 54 x 54 file and the 225 window cells by their rules, with every
// battle slot standing in the window. Beside it, the build whose search finds nothing (the whole file
// scanned, no window made), so that the window's own part shows.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "dungeon/h_radar.h"
#include "platform/ee/memory.h"
#include "state/vost_dat.h"

namespace {

struct RadarBench {
  RadarBench() {
    ee_memory_init();
    Init_StBuff();
    file.resize(RADAR_FILE_BYTES);
    // Every cell a floor of map 62, layer 0, with the marker bits spread over the cells.
    for (u32 r = 0; r < 54; ++r)
      for (u32 c = 0; c < 54; ++c) {
        const u32 i = r * 54 + c;
        u32 a = H_RadarPosKey(62, 0, c, r) | (i % 7 == 0 ? 1u << 28 : 0) | (i % 11 == 0 ? 1u << 30 : 0);
        u32 b = (32u * (i % 8) + 16) << 24 | (i % 5 == 0 ? 0x7u << 16 | 1u << 23 : 0) | (i % 13 == 0 ? 1u << 22 | 3900 : 0) |
                (i % 17 == 0 ? 1u << 19 : 0) | (i % 19 == 0 ? 1u << 20 : 0);
        std::memcpy(&file[i * 8], &a, 4);
        std::memcpy(&file[i * 8 + 4], &b, 4);
      }
    SetGameFlag(2146 + 62, "bench", __LINE__);
    St_SetGlobalMapId(0, 62);
    St_SetLocalMapId(0, 0);
    for (u16 s = 1; s <= 12; ++s) {
      St_SetExist(s, 1);
      St_SetGlobalMapId(s, 62);
      St_SetLocalMapId(s, 0);
      St_Set2D_X(s, u16(40 + s % 5));
      St_Set2D_Y(s, u16(40 + s / 5));
    }
    w.file = file.data();
  }
  std::vector<u8> file;
  RadarWork w{};
};

RadarBench& bench() {
  static RadarBench b;
  return b;
}

void BM_RadarBuild(benchmark::State& state) {
  RadarBench& b = bench();
  St_Set2D_X(0, 42);
  St_Set2D_Y(0, 41);
  for (auto _ : state) {
    H_RadarDataMake(&b.w);
    benchmark::DoNotOptimize(b.w.grid[7][7]);
  }
  if (!b.w.valid) state.SkipWithError("the player's cell was not found");
}
BENCHMARK(BM_RadarBuild)->Unit(benchmark::kMicrosecond);

void BM_RadarBuildPlayerNotFound(benchmark::State& state) {
  RadarBench& b = bench();
  St_Set2D_X(0, 200);
  St_Set2D_Y(0, 200);
  for (auto _ : state) {
    H_RadarDataMake(&b.w);
    benchmark::DoNotOptimize(b.w.valid);
  }
}
BENCHMARK(BM_RadarBuildPlayerNotFound)->Unit(benchmark::kMicrosecond);

}  // namespace
