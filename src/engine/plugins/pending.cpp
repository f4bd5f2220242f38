/*
 * Entry points that only hand their own name to vostNotBuilt; the attach functions then return 1,
 * the value of TRUE.
 */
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

// Ignores its argument and yields null for every input, so callers must test the result.
RpSpline* RpSplineRead(const char*) {
  vostNotBuilt("RpSplineRead");
  return nullptr;
}
