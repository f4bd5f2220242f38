// Device services that are not built yet: none are left. The includes stay for the files that
// reach the device's pipeline headers through this one.
#pragma once
#include "engine/core/rwtypes.h"
#include "engine/ps2/im3dpipe.h"
#include "engine/ps2/p2core.h"
