#include "engine/plugins/pending.h"

#include "platform/notbuilt.h"

s32 RpPVSPluginAttach() {
  vostNotBuilt("RpPVSPluginAttach");
  return 1;
}
s32 RpCollisionPluginAttach() {
  vostNotBuilt("RpCollisionPluginAttach");
  return 1;
}
s32 RpSplinePluginAttach() {
  vostNotBuilt("RpSplinePluginAttach");
  return 1;
}
s32 RpMatFXPluginAttach() {
  vostNotBuilt("RpMatFXPluginAttach");
  return 1;
}
s32 RtAnimInitialize() {
  vostNotBuilt("RtAnimInitialize");
  return 1;
}
s32 RpHAnimPluginAttach() {
  vostNotBuilt("RpHAnimPluginAttach");
  return 1;
}
s32 RpSkinPluginAttach() {
  vostNotBuilt("RpSkinPluginAttach");
  return 1;
}
s32 RpMorphPluginAttach() {
  vostNotBuilt("RpMorphPluginAttach");
  return 1;
}
s32 RpDMorphPluginAttach() {
  vostNotBuilt("RpDMorphPluginAttach");
  return 1;
}
s32 RpUVAnimPluginAttach() {
  vostNotBuilt("RpUVAnimPluginAttach");
  return 1;
}
s32 RpRandomPluginAttach() {
  vostNotBuilt("RpRandomPluginAttach");
  return 1;
}
s32 RpUserDataPluginAttach() {
  vostNotBuilt("RpUserDataPluginAttach");
  return 1;
}

// A small deterministic generator until the engine's own is built: 31-bit values.
namespace {
u32 g_seed = 1;
}
u32 RpRandom() {
  vostNotBuilt("RpRandom");
  g_seed = g_seed * 1103515245u + 12345u;
  return (g_seed >> 1) & 0x7FFFFFFFu;
}
void RpRandomSeed(u32 seed) {
  vostNotBuilt("RpRandomSeed");
  g_seed = seed;
}
void RpRandomSeedMT(u32) { vostNotBuilt("RpRandomSeedMT"); }

struct RtDictSchema {
  RtDict* current;
};
RtDictSchema _rpUVAnimDictSchema;
RtAnimAnimation* RtAnimAnimationRead(const char*) {
  vostNotBuilt("RtAnimAnimationRead");
  return nullptr;
}
RtAnimAnimation* RpDMorphAnimationStreamRead(RwStream*) {
  vostNotBuilt("RpDMorphAnimationStreamRead");
  return nullptr;
}
RpSpline* RpSplineRead(const char*) {
  vostNotBuilt("RpSplineRead");
  return nullptr;
}
RtDict* RtDictSchemaStreamReadDict(RtDictSchema*, RwStream*) {
  vostNotBuilt("RtDictSchemaStreamReadDict");
  return nullptr;
}
RtDictSchema* RtDictSchemaSetCurrentDict(RtDictSchema* schema, RtDict* dict) {
  vostNotBuilt("RtDictSchemaSetCurrentDict");
  schema->current = dict;
  return schema;
}
