// Particle services that are not built yet.
#pragma once
#include "particles/t_pview.h"
#include "platform/types.h"
