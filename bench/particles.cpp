// The particle plugins on one core: the update of 10,000 live particles with colour, size and 2D
// rotation blocks, per particle; the emission of 10,000 particles, per particle; the generic path's
// instancing of 10,000 particles into its geometry, per particle; and a frame of four effects of
// 500 particles each (update, instancing, the device's pipeline and the GS) as a multiple of real
// time. Beside the update stands the same update with the tank writes left out (flag 0x20 cleared
// writes nothing but keeps the emitter's schedule), so the cost of the tank data shows.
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

void BM_FourEffectsFrame(benchmark::State& state) {
  if (!engineUp()) std::abort();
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
}

}  // namespace

BENCHMARK_CAPTURE(BM_Update10000, with_tank_writes, true)->UseRealTime();
BENCHMARK_CAPTURE(BM_Update10000, schedule_only, false)->UseRealTime();
BENCHMARK(BM_Emission10000)->UseRealTime();
BENCHMARK(BM_GenericInstancing10000)->UseRealTime();
BENCHMARK(BM_FourEffectsFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
