#include "particles/pending.h"

s32 RpPTankPluginAttach() { return 1; }
s32 RpPrtStdPluginAttach() { return 1; }
s32 RpPrtAdvPluginAttach() { return 1; }
void T_OpenParticleControlEngine(s32) {}
void T_ParticleProcess(u32) {}
