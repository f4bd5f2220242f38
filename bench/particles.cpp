// The particle plugins on one core: the update of 10,000 live particles with colour, size and 2D
// rotation blocks, per particle; the emission of 10,000 particles, per particle; the generic path's
// instancing of 10,000 particles into its geometry, per particle; and a frame of four effects of
// 500 particles each (update, instancing, the device's pipeline and the GS) as a multiple of real
// time. Beside the update stands the same update with the tank writes left out (flag 0x20 cleared
// writes nothing but keeps the emitter's schedule), so the cost of the tank data shows. The frame
// of four effects goes through the fast path (as the game draws them) and through the generic path.
// The fast path alone: a frame of 2,000 additive 16 x 16-pixel sprites (node, DMA, VIF, program,
// GS) as a multiple of real time, and the sprite program by itself on a full batch, per particle.
// The sprite generators: the same 2,000 sprites of about 16 x 16 pixels in the structure layout,
// written anew every frame, through the 2D generator (sprites) and, turned by a constant rotation,
// through the 3D generator (strips), as multiples of real time.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/vostharness.h"
#include "engine/core/rwcore.h"
#include "engine/ps2/badma.h"
#include "particles/rpprtadv.h"
#include "particles/rpprtstd.h"
#include "particles/rpptank.h"
#include "rwwrite/prtsamples.h"
#include "rwwrite/prtwrite.h"
#include "platform/gif/gif.h"
#include "platform/vu1/vu1.h"
#include "platform/vu1/vu1_ptank.h"

namespace {

void attach() {
  RpPTankPluginAttach();
  RpPrtStdPluginAttach();
  RpPrtAdvPluginAttach();
}

bool engineUp() {
  return vostHarnessKeepUp({.what = VOST_HARNESS_ENGINE, .arena = 0x200000, .attach = attach, .videoMode = 81});
}

RpClump* readClump(const rwwrite::Clump& c) {
  std::vector<uint8_t> bytes = rwwrite::clumpFile(c);
  RwMemory mem{bytes.data(), RwUInt32(bytes.size())};
  RwStream* s = RwStreamOpen(rwSTREAMMEMORY, rwSTREAMREAD, &mem);
  RpClump* clump = nullptr;
  if (s && RwStreamFindChunk(s, rwID_CLUMP, nullptr, nullptr)) clump = RpClumpStreamRead(s);
  if (s) RwStreamClose(s, nullptr);
  return clump;
}

RpAtomic* firstAtomic(RpClump* c) {
  RpAtomic* found = nullptr;
  RpClumpForAllAtomics(
      c,
      [](RpAtomic* a, void* d) {
        *static_cast<RpAtomic**>(d) = a;
        return static_cast<RpAtomic*>(nullptr);
      },
      &found);
  return found;
}

// 10,000 particles at once, with colour, size and rotation, living long enough not to die.
rwwrite::PrtEmitter crowd() {
  rwwrite::PrtEmitter e;
  e.emtTable = rwwrite::prtEmitterTable({0, 1, 2, 4, 5, 6});
  e.prtTable = rwwrite::prtParticleTable({0, 1, 2, 4, 5, 6});
  e.maxPerBatch = 10000;
  e.standard.maxPrt = 10000;
  e.standard.perEmit = 10000;
  e.standard.gap = 1e9f;
  e.standard.life = 1e6f;
  e.standard.speed = 1;
  e.standard.dirVar = {1, 1, 1};
  e.standard.halfSize = {1, 1, 1};
  e.standard.force = {0, -1, 0};
  e.colour = {255, 200, 100, 255, 0, 10, 10, 0, 0, 0, 0, 0, 5, 5, 5, 0};
  e.size = {1, 1, 0.1f, 0.1f, 2, 2, 0.1f, 0.1f};
  e.rotate = {0, 1, 6, 1};
  return e;
}

RpPrtStdEmitter* emitterOf(RpAtomic* a) { return RpPrtStdAtomicGetEmitter(a); }

// Nanoseconds a particle: the time over the particles handled (a rate inverted, the count in
// billionths so that seconds come out as nanoseconds).
void perParticle(benchmark::State& state, int particles) {
  state.counters["ns_per_particle"] = benchmark::Counter(double(state.iterations()) * particles * 1e-9,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Update10000(benchmark::State& state, bool tank) {
  if (!engineUp()) std::abort();
  RpClump* c = readClump(rwwrite::prtClump({crowd()}));
  RpAtomic* a = firstAtomic(c);
  RwReal dt = 1.0f / 60.0f;
  RpPrtStdAtomicUpdate(a, &dt);
  RpPrtStdEmitter* e = emitterOf(a);
  if (e->prtActive != 10000) std::abort();
  if (!tank) e->flag &= ~rpPRTSTDEMITTERFLAGUPDATEPARTICLE;
  for (auto _ : state) RpPrtStdAtomicUpdate(a, &dt);
  perParticle(state, 10000);
  RpClumpDestroy(c);
}

void BM_Emission10000(benchmark::State& state) {
  if (!engineUp()) std::abort();
  RpClump* c = readClump(rwwrite::prtClump({crowd()}));
  RpAtomic* a = firstAtomic(c);
  RwReal dt = 1.0f / 60.0f;
  RpPrtStdAtomicUpdate(a, &dt);
  RpPrtStdEmitter* e = emitterOf(a);
  _rpPrtStdEmitterGetPropOffset(e);
  auto* link = RPPRTSTDPROP<RpPrtStdEmitterPTank>(e, _rpPrtStdGlobals.offsetEmtPTank);
  auto* s = RPPRTSTDPROP<RpPrtStdEmitterStandard>(e, _rpPrtStdGlobals.offsetEmtStd);
  for (auto _ : state) {
    // Back to an empty batch and an unwritten tank, then one emission of 10,000.
    state.PauseTiming();
    e->activeBatch->numPrt = 0;
    e->prtActive = 0;
    s->emtNextEmitTime = s->currTime;
    _rpPrtStdPTankGetDataPtr(link);
    link->numPrt = 0;
    state.ResumeTiming();
    RpPrtStdEmitterStdEmitSkyCB(a, e, &dt);
  }
  if (e->prtActive != 10000) std::abort();
  perParticle(state, 10000);
  RpPTankAtomicUnlock(link->pTank);
  RpClumpDestroy(c);
}

void BM_GenericInstancing10000(benchmark::State& state) {
  if (!engineUp()) std::abort();
  RpAtomic* tank = RpPTankAtomicCreate(
      10000, rpPTANKDFLAGPOSITION | rpPTANKDFLAGCOLOR | rpPTANKDFLAGSIZE | rpPTANKDFLAG2DROTATE | rpPTANKDFLAGVTX2TEXCOORDS,
      rpPTANKSKYFLAGGENERIC);
  RpPTankData& d = RpPTankAtomicGetExt(tank)->publicData;
  for (int i = 0; i < 10000; ++i) {
    const float p[3] = {float(i % 100) * 0.1f, float(i / 100) * 0.1f, 0};
    std::memcpy(d.clusters[0].data + 16 * i, p, 12);
    const float wh[2] = {0.2f, 0.3f};
    std::memcpy(d.clusters[3].data + 8 * i, wh, 8);
    const float r = float(i) * 0.01f;
    std::memcpy(d.clusters[6].data + 4 * i, &r, 4);
  }
  const RwUInt32 flags = rpPTANKDFLAGPOSITION | rpPTANKDFLAGCOLOR | rpPTANKDFLAGSIZE | rpPTANKDFLAG2DROTATE |
                         rpPTANKDFLAGVTX2TEXCOORDS | rpPTANKIFLAGACTNUMCHG;
  for (auto _ : state) _rpPTankGENInstance(tank, &d, 10000, flags);
  perParticle(state, 10000);
  RpAtomicDestroy(tank);
}

struct BenchCamera {
  RwCamera* camera;
  RwFrame* frame;
  BenchCamera() {
    camera = RwCameraCreate();
    frame = RwFrameCreate();
    RwCameraSetFrame(camera, frame);
    RwCameraSetRaster(camera, RwRasterCreate(512, 448, 0, rwRASTERTYPECAMERA));
    RwCameraSetZRaster(camera, RwRasterCreate(512, 448, 0, rwRASTERTYPEZBUFFER));
    const RwV3d back{0, 1, -8};
    RwFrameTranslate(frame, &back, rwCOMBINEREPLACE);
  }
  ~BenchCamera() {
    RwRaster* fb = RwCameraGetRaster(camera);
    RwRaster* zb = RwCameraGetZRaster(camera);
    RwCameraSetFrame(camera, nullptr);
    RwCameraDestroy(camera);
    RwRasterDestroy(fb);
    RwRasterDestroy(zb);
    RwFrameDestroy(frame);
  }
};

// Frames of one tank of n particles before the bench camera, each after `before` (its writes of the
// frame): every particle must reach the GS. The tank and its frame go at the end.
template <typename Before>
void drawFrames(benchmark::State& state, RpAtomic* tank, RwInt32 n, Before before) {
  RpPTankAtomicSetActiveParticlesCount(tank, n);
  BenchCamera cam;
  RwRGBA bg{16, 20, 32, 255};
  vu1PTankCounters = {};
  for (auto _ : state) {
    before();
    RwCameraClear(cam.camera, &bg, rwCAMERACLEARIMAGE | rwCAMERACLEARZ);
    RwCameraBeginUpdate(cam.camera);
    RpAtomicRender(tank);
    RwCameraEndUpdate(cam.camera);
    RwCameraShowRaster(cam.camera, nullptr, 0);
    _rwDMADrain();
  }
  if (vu1PTankCounters.drawn < u64(n) * u64(state.iterations())) std::abort();
  state.counters["x_realtime"] = benchmark::Counter(double(state.iterations()) / 60.0, benchmark::Counter::kIsRate);
  RwFrame* f = RpAtomicGetFrame(tank);
  RpAtomicSetFrame(tank, nullptr);
  RwFrameDestroy(f);
  RpAtomicDestroy(tank);
}

void BM_FastSprites2000Frame(benchmark::State& state) {
  if (!engineUp()) std::abort();
  constexpr RwInt32 kN = 2000;
  // Sizes in pixels (the sprite entry's second program): 16 x 16 whatever the depth.
  RpAtomic* tank = RpPTankAtomicCreate(kN, rpPTANKDFLAGPOSITION | rpPTANKDFLAGCOLOR | rpPTANKDFLAGSIZE |
                                               rpPTANKDFLAGCNSVTX2TEXCOORDS,
                                       rpPTANKSKYFLAGSECONDCODE | rpPTANKSKYFLAGFAST);
  if (!tank || !_rpPTankSkyRecord(tank) || !_rpPTankSkyRecord(tank)->fast) std::abort();
  RpAtomicSetFrame(tank, RwFrameCreate());
  RpPTankData& d = RpPTankAtomicGetExt(tank)->publicData;
  for (int i = 0; i < kN; ++i) {
    const float p[3] = {-3.0f + float(i % 50) * 0.12f, -1.2f + float(i / 50) * 0.12f, float(i % 7) * 0.1f};
    std::memcpy(d.clusters[0].data + 16 * i, p, 12);
    const float wh[2] = {16.0f, 16.0f};
    std::memcpy(d.clusters[3].data + 8 * i, wh, 8);
    const RwRGBA c{40, RwUInt8(20 + i % 60), 12, 255};
    std::memcpy(d.clusters[4].data + 4 * i, &c, 4);
  }
  d.srcBlend = rwBLENDONE;
  d.dstBlend = rwBLENDONE;
  d.vertexAlphaBlend = TRUE;
  drawFrames(state, tank, kN, [] {});
}

void BM_GeneratorSprites2000Frame(benchmark::State& state, bool threeD) {
  if (!engineUp()) std::abort();
  constexpr RwInt32 kN = 2000;
  const RwUInt32 flags = rpPTANKDFLAGSTRUCTURE | rpPTANKDFLAGPOSITION | rpPTANKDFLAGCOLOR | rpPTANKDFLAGSIZE |
                         rpPTANKDFLAGCNSVTX2TEXCOORDS | (threeD ? rpPTANKDFLAGCNS2DROTATE : 0u);
  RpAtomic* tank = RpPTankAtomicCreate(kN, flags, 0);
  rpPTankGlobals* g = _rpPTankGlobals();
  if (!tank || !g || tank->pipeline != (threeD ? g->gen3DObjPipe : g->gen2DObjPipe)) std::abort();
  RpAtomicSetFrame(tank, RwFrameCreate());
  RpPTankData& d = RpPTankAtomicGetExt(tank)->publicData;
  d.srcBlend = rwBLENDONE;
  d.dstBlend = rwBLENDONE;
  d.vertexAlphaBlend = TRUE;
  d.cRotate = 0.3f;
  auto fill = [&] {
    RpPTankLockStruct pos, size, col;
    if (!RpPTankAtomicLock(tank, &pos, rpPTANKDFLAGPOSITION, rpPTANKLFLAGWRITE) ||
        !RpPTankAtomicLock(tank, &size, rpPTANKDFLAGSIZE, rpPTANKLFLAGWRITE) ||
        !RpPTankAtomicLock(tank, &col, rpPTANKDFLAGCOLOR, rpPTANKLFLAGWRITE))
      std::abort();
    for (int i = 0; i < kN; ++i) {
      const float p[3] = {-3.0f + float(i % 50) * 0.12f, -1.2f + float(i / 50) * 0.12f, float(i % 7) * 0.1f};
      std::memcpy(pos.data + size_t(pos.stride) * size_t(i), p, 12);
      const float wh[2] = {0.5f, 0.5f};
      std::memcpy(size.data + size_t(size.stride) * size_t(i), wh, 8);
      const RwRGBA c{40, RwUInt8(20 + i % 60), 12, 255};
      std::memcpy(col.data + size_t(col.stride) * size_t(i), &c, 4);
    }
    RpPTankAtomicUnlock(tank);
  };
  drawFrames(state, tank, kN, fill);
}

void nullReg(u32, u64) {}
void nullImage(const u64*, u32) {}
u32 nullRead(u64*, u32) { return 0; }
u64 nullPrivRead(u32) { return 0; }
void nullPrivWrite(u32, u64) {}

// spruv2pcPER on a full batch of 52 unpacked particles, the GIF taking the packet and dropping it.
void BM_FastSpriteProgram(benchmark::State& state) {
  if (!engineUp()) std::abort();
  vu1_register_ptank_programs();
  static const GifSink kNull = {nullReg, nullImage, nullRead, nullPrivRead, nullPrivWrite, nullptr};
  auto put = [](u32 q, const void* v) { std::memcpy(vu1_data_mem() + q * 16, v, 16); };
  const u32 sig[4] = {VU1_SIGNATURE_MAGIC, vu1_program_id("spruv2pcPER"), 360, 0};
  std::memcpy(vu1_micro_mem(), sig, 16);
  for (u32 i = 0; i < 52; ++i) {
    const f32 pos[4] = {-2.0f + 0.08f * f32(i), 0.5f, 0.0f, 0.0f};
    const f32 uv[4] = {0, 0, 1, 1};
    const f32 col[4] = {8388608.0f + 200, 8388608.0f + 150, 8388608.0f + 90, 8388608.0f + 255};
    const f32 size[4] = {0.3f, 0.3f, 0.3f, 0.3f};
    put(0x000 + i, pos);
    put(0x034 + i, uv);
    put(0x068 + i, col);
    put(0x09C + i, size);
  }
  const u32 strides[4] = {1, 1, 1, 0};
  put(0x3EB, strides);
  const f32 centre[4] = {0, 0, 0, 0};
  put(0x3EC, centre);
  u32 counts[4];
  const f32 k[2] = {-0.25f * 512.0f / 0.5f, -0.25f * 448.0f / 0.4375f};
  std::memcpy(counts, k, 8);
  counts[2] = 1;
  counts[3] = 52;
  put(0x3ED, counts);
  const f32 clip1[4] = {1791.9f, 1.0f / 1791.9f, 0, 100.0f}, clip2[4] = {1823.9f, 1.0f / 1823.9f, 0, 0.1f};
  put(0x3EE, clip1);
  put(0x3EF, clip2);
  const f32 rows[4][4] = {{-1, 0, 0, 0}, {0, -1, 0, 0}, {0.5f, 0.5f, 1, 0}, {4.0f, 4.0f, 8, 0}};
  for (u32 r = 0; r < 4; ++r) put(0x3F0 + r, rows[r]);
  const f32 fog[4] = {0, 0, -2.55f, 100}, wh[4] = {512, 448, -16777215.0f, 0}, shift[4] = {0, 0, 16777215.0f, 0},
            offset[4] = {2048, 2048, 0, 0};
  put(0x3F6, fog);
  put(0x3F7, wh);
  put(0x3F8, shift);
  put(0x3F9, offset);
  const u32 tag[4] = {0, TransformInfo[0].gifTag[1] | 1u << 21, TransformInfo[0].gifTag[2], 0};
  put(0x3FA, tag);
  const f32 mat[4] = {0.0039215689f, 0.0039215689f, 0.0039215689f, 0.0019700117f};
  put(0x3FB, mat);
  gif_set_sink(&kNull);
  vu1PTankCounters = {};
  for (auto _ : state) {
    vu1_set_top(0, 52);
    vu1_start(0);
  }
  gif_set_sink(nullptr);
  if (vu1PTankCounters.drawn != 52 * u64(state.iterations())) std::abort();
  perParticle(state, 52);
}

void BM_FourEffectsFrame(benchmark::State& state, bool generic) {
  if (!engineUp()) std::abort();
  _rpPTankSkyForcedPlatFlags = generic ? rpPTANKSKYFLAGGENERIC : 0;
  std::vector<RpClump*> clumps;
  std::vector<rwwrite::PrtEmitter> effects = {prtsamples::fire(), prtsamples::smoke(), prtsamples::snow(),
                                              prtsamples::fountain()};
  for (rwwrite::PrtEmitter& e : effects) {
    e.standard.maxPrt = 500;
    e.standard.texture.clear();
    e.maxPerBatch = 500;
    e.standard.perEmit = 20;
    e.standard.gap = 0.0f;
    e.standard.life = 100.0f;
    clumps.push_back(readClump(rwwrite::prtClump({e})));
  }
  RwCamera* camera = RwCameraCreate();
  RwFrame* frame = RwFrameCreate();
  RwCameraSetFrame(camera, frame);
  RwCameraSetRaster(camera, RwRasterCreate(512, 448, 0, rwRASTERTYPECAMERA));
  RwCameraSetZRaster(camera, RwRasterCreate(512, 448, 0, rwRASTERTYPEZBUFFER));
  const RwV3d back{0, 1, -8};
  RwFrameTranslate(frame, &back, rwCOMBINEREPLACE);
  RwReal dt = 1.0f / 60.0f;
  auto update = [&]() {
    for (RpClump* c : clumps) RpPrtStdAtomicUpdate(firstAtomic(c), &dt);
  };
  for (int i = 0; i < 40; ++i) update();
  RwRGBA bg{16, 20, 32, 255};
  for (auto _ : state) {
    update();
    RwCameraClear(camera, &bg, rwCAMERACLEARIMAGE | rwCAMERACLEARZ);
    RwCameraBeginUpdate(camera);
    for (RpClump* c : clumps) RpClumpRender(c);
    RwCameraEndUpdate(camera);
    RwCameraShowRaster(camera, nullptr, 0);
    _rwDMADrain();
  }
  int live = 0;
  for (RpClump* c : clumps) live += emitterOf(firstAtomic(c))->prtActive;
  state.counters["particles"] = live;
  state.counters["x_realtime"] = benchmark::Counter(double(state.iterations()) / 60.0, benchmark::Counter::kIsRate);
  RwRaster* fb = RwCameraGetRaster(camera);
  RwRaster* zb = RwCameraGetZRaster(camera);
  RwCameraSetFrame(camera, nullptr);
  RwCameraDestroy(camera);
  RwRasterDestroy(fb);
  RwRasterDestroy(zb);
  RwFrameDestroy(frame);
  for (RpClump* c : clumps) RpClumpDestroy(c);
  _rpPTankSkyForcedPlatFlags = 0;
}

}  // namespace

BENCHMARK_CAPTURE(BM_Update10000, with_tank_writes, true)->UseRealTime();
BENCHMARK_CAPTURE(BM_Update10000, schedule_only, false)->UseRealTime();
BENCHMARK(BM_Emission10000)->UseRealTime();
BENCHMARK(BM_GenericInstancing10000)->UseRealTime();
BENCHMARK_CAPTURE(BM_FourEffectsFrame, fast_path, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_FourEffectsFrame, generic_path, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FastSprites2000Frame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FastSpriteProgram)->UseRealTime();
BENCHMARK_CAPTURE(BM_GeneratorSprites2000Frame, spr2dgen, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_GeneratorSprites2000Frame, spr3dgen, true)->Unit(benchmark::kMillisecond)->UseRealTime();
