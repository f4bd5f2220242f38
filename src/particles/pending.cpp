#include "particles/pending.h"

#include "platform/notbuilt.h"

s32 RpPTankPluginAttach() {
  vostNotBuilt("RpPTankPluginAttach");
  return 1;
}
s32 RpPrtStdPluginAttach() {
  vostNotBuilt("RpPrtStdPluginAttach");
  return 1;
}
s32 RpPrtAdvPluginAttach() {
  vostNotBuilt("RpPrtAdvPluginAttach");
  return 1;
}
void T_OpenParticleControlEngine(s32) { vostNotBuilt("T_OpenParticleControlEngine"); }
void T_ParticleProcess(u32) { vostNotBuilt("T_ParticleProcess"); }
