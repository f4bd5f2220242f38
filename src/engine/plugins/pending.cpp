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

RtAnimAnimation* RpDMorphAnimationStreamRead(RwStream*) {
  vostNotBuilt("RpDMorphAnimationStreamRead");
  return nullptr;
}
RpSpline* RpSplineRead(const char*) {
  vostNotBuilt("RpSplineRead");
  return nullptr;
}
