#include "engine/plugins/pending.h"

s32 RpPVSPluginAttach() { return 1; }
s32 RpCollisionPluginAttach() { return 1; }
s32 RpSplinePluginAttach() { return 1; }
s32 RpMatFXPluginAttach() { return 1; }
s32 RtAnimInitialize() { return 1; }
s32 RpHAnimPluginAttach() { return 1; }
s32 RpSkinPluginAttach() { return 1; }
s32 RpMorphPluginAttach() { return 1; }
s32 RpDMorphPluginAttach() { return 1; }
s32 RpUVAnimPluginAttach() { return 1; }
s32 RpRandomPluginAttach() { return 1; }
s32 RpUserDataPluginAttach() { return 1; }

// A small deterministic generator until the engine's own is built: 31-bit values.
namespace {
u32 g_seed = 1;
}
u32 RpRandom() {
  g_seed = g_seed * 1103515245u + 12345u;
  return (g_seed >> 1) & 0x7FFFFFFFu;
}
void RpRandomSeed(u32 seed) { g_seed = seed; }
void RpRandomSeedMT(u32) {}
