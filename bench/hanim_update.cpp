// Hierarchical animation figures: advancing a 64-bone hierarchy's keyframes by one frame and
// updating its node matrices (microseconds per update), with and without writing the frames.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/vostharness.h"
#include "engine/plugins/rphanim.h"
#include "platform/vmath.h"
#include "rwwrite/animwrite.h"

namespace {

constexpr int kBones = 64;

void attach() {
  RtAnimInitialize();
  RpHAnimPluginAttach();
}

void engineUp() {
  static bool up = false;
  if (up) return;
  up = true;
  if (!vostHarnessUp({.what = VOST_HARNESS_ENGINE, .arena = 0x10000, .attach = attach})) std::abort();
}

// Every bone turning about its own axis with a key every 0.1 s over 2 s, keys of neighbouring
// bones offset in time so that the player meets them spread out, as exported animations have them.
RtAnimAnimation* walkCycle() {
  std::vector<std::vector<rwwrite::HAnimKey>> tracks(kBones);
  for (int b = 0; b < kBones; ++b) {
    const float phase = 0.01f * float(b % 10);
    for (int k = 0; k <= 20; ++k) {
      float t = k == 0 ? 0.0f : std::fmin(2.0f, float(k) * 0.1f - phase);
      float a = 0.4f * vm_sinf(t * 3.1415927f + float(b));
      const float axis[3] = {float(b % 3 == 0), float(b % 3 == 1), float(b % 3 == 2)};
      rwwrite::HAnimKey key{t, {axis[0] * vm_sinf(a), axis[1] * vm_sinf(a), axis[2] * vm_sinf(a), vm_cosf(a)}, {0, 0.2f, 0}};
      tracks[size_t(b)].push_back(key);
    }
  }
  static std::vector<uint8_t> bytes;
  bytes = rwwrite::hanimFile(rwwrite::hanimFromTracks(tracks, 2.0f));
  RwMemory mem{bytes.data(), RwUInt32(bytes.size())};
  RwStream* s = RwStreamOpen(rwSTREAMMEMORY, rwSTREAMREAD, &mem);
  RtAnimAnimation* a = RwStreamFindChunk(s, rwID_ANIMANIMATION, nullptr, nullptr) ? RtAnimAnimationStreamRead(s) : nullptr;
  RwStreamClose(s, nullptr);
  if (!a) std::abort();
  return a;
}

// A skeleton of five limbs of twelve bones and a spine of four, as push/pop flags.
std::vector<RwUInt32> skeletonFlags() {
  std::vector<RwUInt32> f(kBones, 0);
  int i = 4;  // spine 0-3 chained
  for (int limb = 0; limb < 5; ++limb) {
    for (int k = 0; k < 12; ++k, ++i) {
      RwUInt32 flags = 0;
      if (k == 0 && limb < 4) flags |= rpHANIMPUSHPARENTMATRIX;
      if (k == 11) flags |= rpHANIMPOPPARENTMATRIX;
      f[size_t(i)] = flags;
    }
  }
  return f;
}

void runUpdate(benchmark::State& state, RwInt32 hierarchyFlags) {
  engineUp();
  RtAnimAnimation* anim = walkCycle();
  std::vector<RwUInt32> flags = skeletonFlags();
  std::vector<RwInt32> ids(kBones);
  for (int i = 0; i < kBones; ++i) ids[size_t(i)] = i;
  RpHAnimHierarchy* h = RpHAnimHierarchyCreate(kBones, flags.data(), ids.data(), hierarchyFlags, rpHANIMSTDKEYFRAMESIZE);
  std::vector<RwFrame*> frames;
  RwFrame* root = RwFrameCreate();
  h->parentFrame = root;
  if (hierarchyFlags & rpHANIMHIERARCHYUPDATEMODELLINGMATRICES) {
    for (int i = 0; i < kBones; ++i) {
      RwFrame* f = RwFrameCreate();
      RwFrameAddChild(root, f);
      frames.push_back(f);
      h->pNodeInfo[i].pFrame = f;
    }
  }
  RtAnimInterpolatorSetCurrentAnim(h->currentAnim, anim);
  for (auto _ : state) {
    RtAnimInterpolatorAddAnimTime(h->currentAnim, 1.0f / 60.0f);
    RpHAnimHierarchyUpdateMatrices(h);
    benchmark::DoNotOptimize(h->pMatrixArray[kBones - 1].pos.y);
    if (!frames.empty()) _rwFrameSyncDirty();
  }
  h->parentFrame = nullptr;
  RpHAnimHierarchyDestroy(h);
  RwFrameDestroyHierarchy(root);
  RtAnimAnimationDestroy(anim);
}

void BM_HAnimUpdate64(benchmark::State& state) { runUpdate(state, 0); }
BENCHMARK(BM_HAnimUpdate64)->Unit(benchmark::kMicrosecond);

void BM_HAnimUpdate64WithFrames(benchmark::State& state) {
  runUpdate(state, rpHANIMHIERARCHYUPDATEMODELLINGMATRICES | rpHANIMHIERARCHYUPDATELTMS);
}
BENCHMARK(BM_HAnimUpdate64WithFrames)->Unit(benchmark::kMicrosecond);

}  // namespace
