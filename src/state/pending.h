// Game-state screens that are not built yet.
#pragma once
#include "platform/types.h"

// The save and load screen is built; its header stands here for the callers of this header.
#include "state/h_memcrd_draw.h"
