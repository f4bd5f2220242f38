// A dungeon-sized 3D frame through the device's pipelines, the VU1 programs and the GS, headless on
// one core: a world of 16 sectors holding 20,000 lit, textured, fogged triangles (about 16,700 of them
// on screen) and ten clumps, in frames per second and as a multiple of real time (60 frames a
// second); and the same frame with the GS's output thrown away, per vertex the programs transformed
// (the CPU side and the VU1 routines).
//
// The world's sectors are triangle strips (its strip flag set, the engine's strip builder making
// them), the form these pipelines take most cheaply: about a vertex a triangle instead of three.
// The Lists variants draw the same world built as triangle lists. Both clippers are switched on, as
// the game's start-up does.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "host_steal.h"
#include "core/vostharness.h"
#include "engine/core/rpworld.h"
#include "engine/core/rwcore.h"
#include "engine/ps2/badma.h"
#include "engine/ps2/skydevice.h"
#include "engine/ps2/vu1g3.h"
#include "platform/gif/gif.h"
#include "platform/gs/gs.h"
#include "platform/gs/gs_pipeline.h"
#include "rwwrite/samples.h"
#include "texdict/samples.h"
#include "view/view.h"

namespace {

// 16 sectors of 25 x 25 textured quads (1,250 triangles each), prelit and lit; their meshes strips or
// lists.
rwwrite::World dungeon(bool strips) {
  rwwrite::World w;
  w.format = (strips ? 0x01 : 0) | 0x04 | 0x08 | 0x10 | 0x20;
  w.box = {40, 4, 40, -40, -1, -40};
  rwwrite::Material floor = rwwrite::colour(255, 255, 255);
  floor.texture = "smp32";
  w.materials = {floor};
  auto sector = [](float x0, float z0) {
    auto s = std::make_unique<rwwrite::Sector>();
    const int n = 25;
    const float step = 20.0f / n;
    for (int j = 0; j <= n; ++j)
      for (int i = 0; i <= n; ++i) {
        const float x = x0 + step * float(i), z = z0 + step * float(j);
        s->positions.insert(s->positions.end(), {x, 0.3f * float((i * 7 + j * 3) % 5) / 5.0f, z});
        s->normals.insert(s->normals.end(), {0, 127, 0, 0});
        s->prelit.insert(s->prelit.end(), {uint8_t(100 + (i * 5) % 80), 90, uint8_t(80 + (j * 3) % 90), 255});
      }
    std::vector<float> uv;
    for (int j = 0; j <= n; ++j)
      for (int i = 0; i <= n; ++i) uv.insert(uv.end(), {float(i) / 4.0f, float(j) / 4.0f});
    s->texCoords = {uv};
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        const uint16_t a = uint16_t(j * (n + 1) + i);
        s->triangles.push_back({a, uint16_t(a + n + 1), uint16_t(a + 1), 0});
        s->triangles.push_back({uint16_t(a + 1), uint16_t(a + n + 1), uint16_t(a + n + 2), 0});
      }
    s->tightMin = {x0, 0, z0};
    s->tightMax = {x0 + 20, 0.3f, z0 + 20};
    return s;
  };
  // Split across x at -20, 0, 20, then across z the same way.
  std::function<std::unique_ptr<rwwrite::Sector>(float, float, float, float, bool)> split =
      [&](float x0, float x1, float z0, float z1, bool alongX) -> std::unique_ptr<rwwrite::Sector> {
    if (x1 - x0 <= 20 && z1 - z0 <= 20) return sector(x0, z0);
    auto p = std::make_unique<rwwrite::Sector>();
    if (alongX && x1 - x0 > 20) {
      const float m = (x0 + x1) / 2;
      p->type = 0;
      p->value = p->leftValue = p->rightValue = m;
      p->left = split(x0, m, z0, z1, false);
      p->right = split(m, x1, z0, z1, false);
    } else {
      const float m = (z0 + z1) / 2;
      p->type = 8;
      p->value = p->leftValue = p->rightValue = m;
      p->left = split(x0, x1, z0, m, true);
      p->right = split(x0, x1, m, z1, true);
    }
    return p;
  };
  w.root = split(-40, 40, -40, 40, true);
  return w;
}

void discardReg(u32, u64) {}
void discardImage(const u64*, u32) {}
u32 noImage(u64*, u32) { return 0; }
u64 noPriv(u32) { return 0; }
void noPrivWrite(u32, u64) {}
void noReset() {}
const GifSink kDiscard = {discardReg, discardImage, noImage, noPriv, noPrivWrite, noReset};

// One measured frame, kept out of line so that a profile can count the measured frames alone:
// valgrind --tool=callgrind --aspace-minaddr=0x100000000 --toggle-collect='*dungeonFrame*' gives their
// instructions (the high floor keeps the libraries valgrind maps off the console's fixed addresses).
__attribute__((noinline)) void dungeonFrame(RwCamera* camera, RpWorld* world, const std::vector<RpClump*>& clumps,
                                            const RwRGBA& bg, bool pipelined) {
  RwCameraClear(camera, const_cast<RwRGBA*>(&bg), rwCAMERACLEARIMAGE | rwCAMERACLEARZ);
  RwCameraBeginUpdate(camera);
  RpWorldRender(world);
  for (RpClump* c : clumps) RpClumpRender(c);
  RwCameraEndUpdate(camera);
  RwCameraShowRaster(camera, nullptr, 0);
  _rwDMADrain();
  if (!pipelined) {
    gs_finish();  // the frame drawn whole, on however many threads the GS draws (VOST_GS_THREADS)
    return;
  }
  // As the game runs: the frame goes to the drawing threads at its blank and the next one is prepared
  // while they draw it, never more than one frame ahead.
  static u64 previous = 0;
  const u64 mark = gs_submit();
  gs_wait_drawn(previous);
  previous = mark;
}

void frames(benchmark::State& state, bool gs, bool strips, bool pipelined = false) {
  view::Options o;
  o.bytes = rwwrite::worldFile(dungeon(strips));
  o.txdBytes = texdict::dictionary(texdict::sampleTextures());
  o.pitch = 50.0f;
  o.distance = 70.0f;
  o.fog = 60.0f;
  std::vector<RpClump*> clumps;
  u64 vertices = 0;
  double steal = 0;
  RpWorld* theWorld = nullptr;
  o.scene = [&](RpWorld* world, RwCamera*, RpClump*) {
    theWorld = world;
    RpSkySelectTrueTSClipper(1);
    RpSkySelectTrueTLClipper(1);
    auto bytes = rwwrite::clumpFile(rwwrite::sampleLamp());
    for (int i = 0; i < 10; ++i) {
      RpClump* c = nullptr;
      {
        view::Stream s(bytes);
        if (RwStreamFindChunk(s.s, rwID_CLUMP, nullptr, nullptr)) c = RpClumpStreamRead(s.s);
      }
      if (!c) std::abort();
      const RwV3d at{-30.0f + 6.5f * float(i), 0.0f, float((i * 13) % 40) - 20.0f};
      RwFrameTranslate(RpClumpGetFrame(c), &at, rwCOMBINEREPLACE);
      RpWorldAddClump(world, c);
      clumps.push_back(c);
    }
  };
  o.draw = [&](RwCamera* camera) {
    if (!gs) gif_set_sink(&kDiscard);
    for (RpClump* c : clumps) RpClumpRender(c);
    RwCameraEndUpdate(camera);
    RwCameraShowRaster(camera, nullptr, 0);
    _rwDMADrain();
    const RwRGBA bg{40, 48, 64, 255};
    skyG3Counters = {};
    const HostSteal before = HostSteal::now();
    for (auto _ : state) dungeonFrame(camera, theWorld, clumps, bg, pipelined);
    gs_finish();
    steal = hostStealShare(before, HostSteal::now());
    vertices = skyG3Counters.vertices;
    for (RpClump* c : clumps) {
      RpWorldRemoveClump(theWorld, c);
      RpClumpDestroy(c);
    }
    clumps.clear();
    RwCameraBeginUpdate(camera);
  };
  view::Result r = view::render(o);
  if (!r.error.empty()) state.SkipWithError(r.error.c_str());
  // The figure depends on the vector loops the GS takes on this processor: say which.
#if GS_WIDE_SPANS
  state.SetLabel(gsi::cpu_has_avx512() ? "AVX-512" : gsi::cpu_has_avx2() ? "AVX2" : "SSE2");
#else
  state.SetLabel("scalar");
#endif
  const double perFrame = state.iterations() ? double(vertices) / double(state.iterations()) : 0.0;
  state.counters["gs_threads"] = gs_threads();
  state.counters["host_steal"] = steal;
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["x_realtime"] = benchmark::Counter(double(state.iterations()) / 60.0, benchmark::Counter::kIsRate);
  state.counters["vertices"] = perFrame;
  state.counters["culled"] = state.iterations() ? double(skyG3Counters.culled) / double(state.iterations()) : 0.0;
  state.counters["tris_drawn"] = state.iterations() ? double(skyG3Counters.triangles) / double(state.iterations()) : 0.0;
  state.counters["ns_per_vertex"] =
      benchmark::Counter(double(vertices), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_DungeonFrame(benchmark::State& state) { frames(state, true, true); }
void BM_DungeonFrameWithoutGS(benchmark::State& state) { frames(state, false, true); }
void BM_DungeonFramePipelined(benchmark::State& state) { frames(state, true, true, true); }
void BM_DungeonFrameLists(benchmark::State& state) { frames(state, true, false); }
// The same frame with AVX2 alone: the GS's and the 3D programs' AVX-512 paths left aside, as on a
// processor without them.
void BM_DungeonFrameAvx2(benchmark::State& state) {
  gs_set_span_lanes(8);
  skyG3SetLanes(8);
  frames(state, true, true);
  gs_set_span_lanes(16);
  skyG3SetLanes(16);
#if GS_WIDE_SPANS
  state.SetLabel(gsi::cpu_has_avx2() ? "AVX2" : "SSE2");
#endif
}
void BM_DungeonFrameListsWithoutGS(benchmark::State& state) { frames(state, false, false); }
BENCHMARK(BM_DungeonFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DungeonFramePipelined)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DungeonFrameAvx2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DungeonFrameWithoutGS)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DungeonFrameLists)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DungeonFrameListsWithoutGS)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
