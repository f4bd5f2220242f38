#include "particles/pending.h"

#include "core/vosttask.h"
#include "platform/notbuilt.h"

// Test screens of the debug menu that are not built yet: each closes at once, so the menu comes back.
ProcessRecord* startT_ParticleViewrDraw(ProcessRecord* parent) {
  vostNotBuilt("startT_ParticleViewrDraw");
  return vostClosedScreen(parent, "T_ParticleViewrDraw");
}
