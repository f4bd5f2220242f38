// Frames per second of a headless run of the real frame loop with a process drawing 200 distinct
// 128 x 128 8-bit palettised textures per frame through the texture cache (each a textured
// immediate-mode 2D quad), against the console's 60 frames per second. Together they need more GS
// memory than there is, so the cache wraps, evicts and uploads again every frame.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "core/vosttask.h"
#include "engine/core/rwcore.h"
#include "game_frames.h"
#include "engine/ps2/skyraster.h"
#include "engine/ps2/skytexcache.h"

namespace {

constexpr int kTextures = 200;
std::vector<RwRaster*> g_rasters;
f32 g_size = 32.0f;
u64 g_uploads = 0;

RwIm2DVertex vtx(f32 x, f32 y, f32 u, f32 v) {
  RwIm2DVertex p{};
  p.x = x;
  p.y = y;
  p.z = RwIm2DGetNearScreenZ() - 100.0f;
  p.u = u;
  p.v = v;
  p.recipZ = 1.0f;
  p.r = p.g = p.b = p.a = 255.0f;
  return p;
}

ProcWord drawTextures(ProcessRecord*) {
  RwRenderStateSet(rwRENDERSTATEVERTEXALPHAENABLE, nullptr);
  for (int i = 0; i < kTextures; ++i) {
    RwRaster* r = g_rasters[size_t(i)];
    if (!RASTEREXTFROMRASTER(r)->cacheSlot) ++g_uploads;
    RwRenderStateSet(rwRENDERSTATETEXTURERASTER, r);
    const f32 x = 8.0f + f32(i % 20) * 24.0f, y = 8.0f + f32(i / 20) * 40.0f;
    RwIm2DVertex q[4] = {vtx(x, y, 0, 0), vtx(x + g_size, y, 1, 0), vtx(x, y + g_size, 0, 1),
                         vtx(x + g_size, y + g_size, 1, 1)};
    RwIm2DRenderPrimitive(rwPRIMTYPETRISTRIP, q, 4);
  }
  RwRenderStateSet(rwRENDERSTATETEXTURERASTER, nullptr);
  return 0;
}

void makeTextures() {
  g_rasters.clear();
  for (int i = 0; i < kTextures; ++i) {
    RwRaster* r = RwRasterCreate(128, 128, 0, RwInt32(rwRASTERTYPETEXTURE) | rwRASTERFORMAT8888 | rwRASTERFORMATPAL8);
    u8* p = RwRasterLock(r, 0, rwRASTERLOCKWRITE);
    for (int y = 0; y < 128; ++y)
      for (int x = 0; x < 128; ++x) p[y * r->stride + x] = u8((x ^ y) + i);
    RwRasterUnlock(r);
    u8* pal = RwRasterLockPalette(r, rwRASTERLOCKWRITE);
    for (int c = 0; c < 256; ++c) {
      const u32 v = 0x80000000u | u32(c) | u32((c * i) & 255) << 8 | u32(255 - c) << 16;
      std::memcpy(pal + 4 * c, &v, 4);
    }
    RwRasterUnlockPalette(r);
    g_rasters.push_back(r);
  }
}

void BM_TexCacheFrame(benchmark::State& state) {
  benchStartGame();
  g_size = f32(state.range(0));
  makeTextures();
  startProcess("bench textures", 2200, drawTextures, nullptr, nullptr);
  for (int i = 0; i < 4; ++i) Idle();
  g_uploads = 0;
  const u64 frames = benchRunFrames(state);
  state.counters["uploads_per_frame"] = frames ? double(g_uploads) / double(frames) : 0.0;
  for (RwRaster* r : g_rasters) RwRasterDestroy(r);
  g_rasters.clear();
  benchStopGame();
}
// Quads of 16 pixels (the cache and the upload path show) and of 128 (one texel per pixel).
BENCHMARK(BM_TexCacheFrame)->Arg(16)->Arg(128)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(3.0))->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
