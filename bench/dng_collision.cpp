// The dungeon's collision queries as the player and the follow camera make them: a sphere sweep
// (a step or a frame of gravity) and a floor probe (the camera's slope probes), against a hall of
// 12 x 12 cells of 2 units with walls round it and pillars inside, three layers of it stacked, in
// its collision world with a tree per sector. The goal is 10 us or less per call; beside each, the
// same query answered by walking every triangle of the world shows what the trees save.
#include <benchmark/benchmark.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "core/vost.h"
#include "core/vostharness.h"
#include "dungeon/k_collision.h"
#include "engine/core/rwcore.h"
#include "engine/plugins/rpcollis.h"
#include "rwwrite/collwrite.h"

namespace {

void attach() { RpCollisionPluginAttach(); }

void quad(std::vector<float>& s, const float a[3], const float b[3], const float c[3], const float d[3]) {
  for (const float* p : {a, b, c, c, b, d}) s.insert(s.end(), p, p + 3);
}

// A box's six faces, each facing out.
void box(std::vector<float>& s, float x0, float y0, float z0, float x1, float y1, float z1) {
  const float p[8][3] = {{x0, y0, z0}, {x1, y0, z0}, {x0, y1, z0}, {x1, y1, z0},
                         {x0, y0, z1}, {x1, y0, z1}, {x0, y1, z1}, {x1, y1, z1}};
  quad(s, p[0], p[2], p[1], p[3]);  // -z
  quad(s, p[5], p[7], p[4], p[6]);  // +z
  quad(s, p[4], p[6], p[0], p[2]);  // -x
  quad(s, p[1], p[3], p[5], p[7]);  // +x
  quad(s, p[2], p[6], p[3], p[7]);  // +y
  quad(s, p[4], p[0], p[5], p[1]);  // -y
}

std::vector<float> hallSoup() {
  std::vector<float> s;
  for (int layer = 0; layer < 3; ++layer) {
    const float y = -4.0f * float(layer);
    for (int cz = 0; cz < 12; ++cz)
      for (int cx = 0; cx < 12; ++cx) {
        const float x = 2.0f * float(cx) - 1.0f, z = 2.0f * float(cz) - 1.0f;
        const bool wall = cx == 0 || cz == 0 || cx == 11 || cz == 11 || (cx % 4 == 2 && cz % 4 == 2);
        if (wall) {
          box(s, x, y, z, x + 2, y + 3, z + 2);
        } else {
          const float a[3] = {x, y, z}, b[3] = {x, y, z + 2}, c[3] = {x + 2, y, z}, d[3] = {x + 2, y, z + 2};
          quad(s, a, b, c, d);
        }
      }
  }
  return s;
}

struct Setup {
  RpWorld* world = nullptr;
  std::vector<float> soup;
  std::vector<RwV3d> places;
};

Setup& setup() {
  static Setup s;
  if (s.world) return s;
  if (!vostHarnessUp({.what = VOST_HARNESS_ENGINE, .arena = 0x10000, .attach = attach})) std::abort();
  s.soup = hallSoup();
  std::vector<uint8_t> bytes = rwwrite::worldFile(rwwrite::collisionWorld(s.soup, 3));
  RwMemory mem{bytes.data(), RwUInt32(bytes.size())};
  RwStream* st = RwStreamOpen(rwSTREAMMEMORY, rwSTREAMREAD, &mem);
  if (!st || !RwStreamFindChunk(st, rwID_WORLD, nullptr, nullptr) || !(s.world = RpWorldStreamRead(st))) std::abort();
  RwStreamClose(st, nullptr);
  setVostCollis_idx(s.world, activeWorldIdx);
  // Places on the floors, some against the walls.
  std::mt19937 rng(62);
  std::uniform_int_distribution<int> cell(1, 10), layer(0, 2);
  std::uniform_real_distribution<float> off(-0.9f, 0.9f);
  for (int i = 0; i < 256; ++i)
    s.places.push_back({2.0f * float(cell(rng)) + off(rng), 0.45f - 4.0f * float(layer(rng)), 2.0f * float(cell(rng)) + off(rng)});
  return s;
}

void BM_SphereSweep(benchmark::State& state) {
  Setup& s = setup();
  size_t i = 0, met = 0;
  for (auto _ : state) {
    const RwV3d& p = s.places[i++ & 255];
    RwV3d d{0.02f, -0.2f / 60.0f, 0.03f};
    met += size_t(k_collisionSphere(&p, &d, 0.5f));
    benchmark::DoNotOptimize(d);
  }
  state.counters["met"] = benchmark::Counter(double(met), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SphereSweep);

void BM_FloorProbe(benchmark::State& state) {
  Setup& s = setup();
  size_t i = 0, met = 0;
  for (auto _ : state) {
    const RwV3d& p = s.places[i++ & 255];
    RwLine line{{p.x + 0.7f, p.y + 1.0f, p.z}, {p.x + 0.7f, p.y - 5.0f, p.z}};
    RwV3d out;
    met += size_t(k_collisionLine(&line, &out));
    benchmark::DoNotOptimize(out);
  }
  state.counters["met"] = benchmark::Counter(double(met), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FloorProbe);

// The same sphere answered by testing every triangle's plane distance: what a world without its
// trees would cost.
void BM_SphereEveryTriangle(benchmark::State& state) {
  Setup& s = setup();
  size_t i = 0;
  for (auto _ : state) {
    const RwV3d& p = s.places[i++ & 255];
    f32 best = FLT_MAX;
    for (size_t t = 0; t + 9 <= s.soup.size(); t += 9) {
      const f32 ux = s.soup[t + 3] - s.soup[t], uy = s.soup[t + 4] - s.soup[t + 1], uz = s.soup[t + 5] - s.soup[t + 2];
      const f32 vx = s.soup[t + 6] - s.soup[t], vy = s.soup[t + 7] - s.soup[t + 1], vz = s.soup[t + 8] - s.soup[t + 2];
      const f32 nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
      const f32 len = std::sqrt(nx * nx + ny * ny + nz * nz);
      if (len == 0.0f) continue;
      const f32 d = std::fabs((p.x - s.soup[t]) * nx + (p.y - s.soup[t + 1]) * ny + (p.z - s.soup[t + 2]) * nz) / len;
      if (d < best) best = d;
    }
    benchmark::DoNotOptimize(best);
  }
  state.counters["triangles"] = double(s.soup.size() / 9);
}
BENCHMARK(BM_SphereEveryTriangle);

}  // namespace
