// Particle services that are not built yet.
#pragma once
#include "platform/types.h"

struct ProcessRecord;

// The particle viewer of the debug menu.
ProcessRecord* startT_ParticleViewrDraw(ProcessRecord* parent);
