// A small triangle's planes, steps and rows as the AVX-512 build makes them for a loop taking rows at
// once (make_rows_x), and as the AVX2 one does (make_rows_8), one thread, no pixels drawn: the set-up
// cost a triangle of a scene of small triangles pays before its pixels. The triangles are a dungeon
// frame's kind: shaded, fogged, depth, ST/Q, at most eight rows high and ten pixels wide, spread over
// a 640 x 448 frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "platform/gs/gs_triangle.h"

namespace {

#if GS_WIDE_SPANS
u32 g_rows_seen = 0;
void take_rows(const gsi::Setup&, const gsi::Row*, u32 n, const gsi::Attr&) { g_rows_seen += n; }

struct Scene {
  std::vector<gsi::Vertex> v;
  std::vector<gsi::TriangleIn> t;
};

// 16,000 triangles (those of no area or no row left out), their vertices by y as draw_triangles
// hands them over.
Scene small_triangles(u32 need) {
  Scene sc;
  constexpr u32 kTris = 16000;
  sc.v.resize(3 * kTris);
  u64 seed = 5;
  auto next = [&] {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return u32(seed >> 33);
  };
  for (u32 i = 0; i < kTris; ++i) {
    gsi::Vertex* const v = &sc.v[3 * i];
    const s32 bx = s32(next() % 600) * 16, by = s32(next() % 400) * 16;
    for (int k = 0; k < 3; ++k) {
      v[k].x = bx + s32(next() % 160);
      v[k].y = by + s32(next() % 128);
      v[k].z = next() << 1;
      v[k].r = u8(next()), v[k].g = u8(next()), v[k].b = u8(next()), v[k].a = u8(next()), v[k].f = u8(next());
      v[k].q = 0.5f + f32(next() % 1000) / 1000.0f;
      v[k].s = f32(next() % 1000) / 100.0f * v[k].q;
      v[k].t = f32(next() % 1000) / 100.0f * v[k].q;
    }
    const gsi::Vertex* p[3] = {&v[0], &v[1], &v[2]};
    std::stable_sort(p, p + 3, [](const gsi::Vertex* a, const gsi::Vertex* b) { return a->y < b->y; });
    const s64 area = s64(p[1]->x - p[0]->x) * (p[2]->y - p[0]->y) - s64(p[2]->x - p[0]->x) * (p[1]->y - p[0]->y);
    const s32 ry0 = (p[0]->y + 15) >> 4, ry1 = (p[2]->y + 15) >> 4;
    if (area == 0 || ry0 >= ry1) continue;
    sc.t.push_back(gsi::TriangleIn{{p[0], p[1], p[2]}, p[2], ry0, ry1, area > 0, false, need});
  }
  return sc;
}

// The triangles' rows by make (make_rows_x or make_rows_8).
template <bool (*make)(const gsi::Setup&, const gsi::TriangleIn&, gsi::MadeRows*)>
void small_triangle_rows(benchmark::State& state) {
  gsi::Setup s{};
  s.rows = s.a0_rows = take_rows;
  s.sx0 = 0, s.sx1 = 639, s.sy0 = 0, s.sy1 = 447;
  s.gouraud = true;
  const Scene sc = small_triangles(gsi::NEED_COLOUR | gsi::NEED_FOG | gsi::NEED_Z | gsi::NEED_STQ);
  static gsi::MadeRows made[4];
  u64 rows = 0;
  for (auto _ : state) {
    for (size_t i = 0; i < sc.t.size(); ++i) {
      gsi::MadeRows& m = made[i & 3];
      benchmark::DoNotOptimize(make(s, sc.t[i], &m));
      rows += m.n;
      m.n = 0;  // not handed over
    }
    benchmark::ClobberMemory();
  }
  const double tris = double(state.iterations()) * double(sc.t.size());
  state.counters["ns_per_triangle"] = benchmark::Counter(tris, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["rows_per_triangle"] = double(rows) / tris;
}

void BM_SmallTriangleRows(benchmark::State& state) {
  if (!gsi::cpu_has_avx512()) {
    state.SkipWithError("the processor has no AVX-512");
    return;
  }
  small_triangle_rows<gsi::make_rows_x>(state);
}
BENCHMARK(BM_SmallTriangleRows)->Unit(benchmark::kMicrosecond);

void BM_SmallTriangleRows8(benchmark::State& state) {
  if (!gsi::cpu_has_avx2()) {
    state.SkipWithError("the processor has no AVX2");
    return;
  }
  small_triangle_rows<gsi::make_rows_8>(state);
}
BENCHMARK(BM_SmallTriangleRows8)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace
