// Particle services that are not built yet.
#pragma once
#include "platform/types.h"

s32 RpPrtAdvPluginAttach();
void T_OpenParticleControlEngine(s32 patterns);
void T_ParticleProcess(u32 milliseconds);

struct ProcessRecord;

// The particle viewer of the debug menu.
ProcessRecord* startT_ParticleViewrDraw(ProcessRecord* parent);
