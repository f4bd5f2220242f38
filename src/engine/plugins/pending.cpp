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
