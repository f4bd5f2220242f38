#include "particles/pending.h"

#include "core/vosttask.h"
#include "platform/notbuilt.h"


// Test screens of the debug menu that are not built yet: each closes at once, so the menu comes back.
ProcessRecord* startT_ParticleViewrDraw(ProcessRecord* parent) {
  vostNotBuilt("startT_ParticleViewrDraw");
  return vostClosedScreen(parent, "T_ParticleViewrDraw");
}

ProcessRecord* T_CreateParticleDff_Controler(ProcessRecord*, const char*) {
  vostNotBuilt("T_CreateParticleDff_Controler");
  return nullptr;
}
s32 T_dfftexCheckReadEnd(ProcessRecord*) {
  vostNotBuilt("T_dfftexCheckReadEnd");
  return 1;
}
