// Frames per second of a headless run of the real frame loop with a process drawing 2,000
// immediate-mode 2D triangles per frame (the cleared camera, the 2D pass, VU1 packets, the GS and
// the display flip), against the console's 60 frames per second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "core/vosttask.h"
#include "engine/core/rwcore.h"
#include "game_frames.h"
#include "platform/vmath.h"

namespace {

constexpr int kTriangles = 2000;
std::vector<RwIm2DVertex> g_vertices;

void buildTriangles(f32 radius) {
  g_vertices.resize(kTriangles * 3);
  // A field of triangles over the whole screen: radius 15 gives about 300 pixels each; radius 1
  // leaves the GS almost nothing to fill, so the frame loop and the packet path show.
  for (int i = 0; i < kTriangles; ++i) {
    f32 cx = 16.0f + f32((i * 37) % 480), cy = 16.0f + f32((i * 53) % 416);
    for (int j = 0; j < 3; ++j) {
      RwIm2DVertex& v = g_vertices[size_t(i * 3 + j)];
      v = RwIm2DVertex{};
      f32 a = f32(j) * 2.0943951f + f32(i) * 0.1f;
      v.x = cx + radius * vm_cosf(a);
      v.y = cy + radius * vm_sinf(a);
      v.z = RwIm2DGetNearScreenZ() - 100.0f;
      v.recipZ = 2.5f;
      v.r = f32((i * 7) % 256);
      v.g = f32((i * 13) % 256);
      v.b = f32(255 - (i * 5) % 256);
      v.a = 200.0f;
    }
  }
}

ProcWord drawTriangles(ProcessRecord*) {
  RwRenderStateSet(rwRENDERSTATEVERTEXALPHAENABLE, reinterpret_cast<void*>(1));
  RwIm2DRenderPrimitive(rwPRIMTYPETRILIST, g_vertices.data(), RwInt32(g_vertices.size()));
  return 0;
}

void BM_Im2DFrame(benchmark::State& state) {
  benchStartGame();
  buildTriangles(f32(state.range(0)));
  startProcess("bench triangles", 2200, drawTriangles, nullptr, nullptr);
  for (int i = 0; i < 4; ++i) Idle();  // the passes exist and the pipeline is full
  benchRunFrames(state);
  benchStopGame();
}
BENCHMARK(BM_Im2DFrame)->Arg(15)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(3.0))->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
