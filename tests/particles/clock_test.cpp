// The fire under the particle controller for 600 frames of the virtual clock, in the game's own
// start-up: the same tank bytes on every run, and those of the committed dump.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/vost.h"
#include "core/vostharness.h"
#include "engine/engine_fixture.h"
#include "particles/rpprtstd.h"
#include "particles/rpptank.h"
#include "particles/t_particle.h"
#include "platform/libgraph/libgraph.h"
#include "rwwrite/prtsamples.h"

namespace {

// The tank's data of the active particles, kind by kind, after 600 frames.
std::vector<uint8_t> FireAfter600Frames() {
  EXPECT_TRUE(vostHarnessUp({.root = false}));
  EXPECT_EQ(_fEngineStart, 1u);
  std::vector<uint8_t> bytes = rwwrite::clumpFile(prtsamples::fireClump());
  TParticleObject* o = T_CreateParticle();
  {
    MemStream m(bytes);
    RwStreamFindChunk(m.s, rwID_CLUMP, nullptr, nullptr);
    o->clump = RpClumpStreamRead(m.s);
  }
  std::vector<uint8_t> dump;
  if (o->clump && T_RegistParticleDFF_SYNC(o)) {
    T_SetEnabledParticle(o, 1);
    for (int frame = 0; frame < 600; ++frame) {
      sceGsSyncV(0);
      T_ParticleProcess(vostMilliseconds());
    }
    RpAtomic* tank = o->emtPTank->pTank;
    RpPTankData& d = RpPTankAtomicGetExt(tank)->publicData;
    const RwInt32 n = RpPTankAtomicGetActiveParticlesCount(tank);
    auto put = [&](const void* p, size_t size) {
      const auto* b = static_cast<const uint8_t*>(p);
      dump.insert(dump.end(), b, b + size);
    };
    put(&n, 4);
    put(&o->emtStd->seed, 4);
    put(&o->emtStd->currTime, 4);
    for (RwInt32 k = 0; k < rpPTANKKINDS; ++k)
      if (d.clusters[k].data && (d.format.dataFlags & rpPTankKindFlag[k]))
        for (RwInt32 i = 0; i < n; ++i) put(d.clusters[k].data + size_t(d.clusters[k].stride) * size_t(i), size_t(datasize[k]));
  }
  T_DeleteParticle(o);
  vostHarnessDown();
  return dump;
}

TEST(ParticleClock, TheFireGivesTheSameTankEveryRun) {
  const std::vector<uint8_t> first = FireAfter600Frames();
  ASSERT_GT(first.size(), 12u);
  int32_t live;
  std::memcpy(&live, first.data(), 4);
  EXPECT_GT(live, 50);
  // 600 fields of the virtual clock are ten seconds of the emitter's own time (and the start-up's).
  float time;
  std::memcpy(&time, first.data() + 8, 4);
  EXPECT_GE(time, 600.0f / 59.94f);
  EXPECT_LT(time, 12.0f);
  EXPECT_EQ(FireAfter600Frames(), first);
  namespace fs = std::filesystem;
  const fs::path committed = fs::path(VOST_SOURCE_DIR) / "tests/particles/golden/FIRE01_600.tank";
  const char* update = std::getenv("VOST_UPDATE_GOLDEN");
  if (update && std::string(update) == "1") {
    std::ofstream(committed, std::ios::binary).write(reinterpret_cast<const char*>(first.data()), std::streamsize(first.size()));
  }
  std::ifstream in(committed, std::ios::binary);
  const std::vector<uint8_t> want((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(first, want) << "the dump " << committed << " differs (VOST_UPDATE_GOLDEN=1 writes it again)";
}

}  // namespace
