// The engine with the particle plugins attached, shared by the particle tests, and builders of
// particle clumps.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/engine_fixture.h"
#include "particles/rpprtadv.h"
#include "particles/rpprtstd.h"
#include "particles/rpptank.h"
#include "rwwrite/prtwrite.h"

inline void ParticlePluginsAttach() {
  RpPTankPluginAttach();
  RpPrtStdPluginAttach();
  RpPrtAdvPluginAttach();
}

class ParticleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(vostHarnessKeepUp({.what = VOST_HARNESS_ENGINE, .attach = ParticlePluginsAttach}));
    TakeError();
  }
  void TearDown() override {
    for (RpClump* c : clumps_) RpClumpDestroy(c);
    clumps_.clear();
  }
  // Reads a clump file; null (with the engine's error pending) when it cannot be read.
  RpClump* Read(const std::vector<uint8_t>& bytes) {
    MemStream m(bytes);
    RwUInt32 len, ver;
    if (!RwStreamFindChunk(m.s, rwID_CLUMP, &len, &ver)) return nullptr;
    RpClump* c = RpClumpStreamRead(m.s);
    if (c) clumps_.push_back(c);
    return c;
  }
  RpClump* ReadEmitters(const std::vector<rwwrite::PrtEmitter>& emitters, int32_t version = 3) {
    return Read(rwwrite::clumpFile(rwwrite::prtClump(emitters, version)));
  }
  static RpAtomic* FirstAtomic(RpClump* c) {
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
  // The atomic's particle sub-chunk as the engine writes it.
  static std::vector<uint8_t> WrittenExtension(RpAtomic* a) {
    WriteStream w;
    _rwPluginRegistryWriteDataChunks(&atomicTKList, w.s, a);
    std::vector<uint8_t> all = w.take();
    return all.size() > 12 ? std::vector<uint8_t>(all.begin() + 12, all.end()) : std::vector<uint8_t>{};
  }
  static RwReal Update(RpAtomic* a, RwReal dt) {
    RpPrtStdAtomicUpdate(a, &dt);
    return dt;
  }
  std::vector<RpClump*> clumps_;
};

// An emitter of the standard blocks given (plus the header and the tank link), particles with the
// given blocks.
inline rwwrite::PrtEmitter StdEmitter(std::vector<int32_t> emitterBlocks = {1, 6},
                                      std::vector<int32_t> particleBlocks = {0, 1, 6}) {
  rwwrite::PrtEmitter e;
  emitterBlocks.insert(emitterBlocks.begin(), 0);
  e.emtTable = rwwrite::prtEmitterTable(emitterBlocks);
  e.prtTable = rwwrite::prtParticleTable(particleBlocks);
  return e;
}

// The tank data of kind `flag` of the emitter's tank: element i as floats.
inline std::vector<float> TankFloats(RpAtomic* tank, RwUInt32 flag, RwInt32 i, int n) {
  RpPTankData& d = RpPTankAtomicGetExt(tank)->publicData;
  for (RwInt32 k = 0; k < rpPTANKKINDS; ++k)
    if (rpPTankKindFlag[k] == flag) {
      std::vector<float> out(static_cast<size_t>(n));
      std::memcpy(out.data(), d.clusters[k].data + size_t(d.clusters[k].stride) * size_t(i), size_t(n) * 4);
      return out;
    }
  return {};
}
