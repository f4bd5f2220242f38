// Particle services that are not built yet.
#pragma once
#include "platform/types.h"


struct ProcessRecord;

// The particle viewer of the debug menu.
ProcessRecord* startT_ParticleViewrDraw(ProcessRecord* parent);

// A particle controller of a particle set ("3D/DUNGEON/PACK/cloud" and the like) under a parent, and
// whether its textures are read. Nothing is loaded until the particle controller is built: no
// controller is made.
ProcessRecord* T_CreateParticleDff_Controler(ProcessRecord* parent, const char* path);
s32 T_dfftexCheckReadEnd(ProcessRecord* controller);
