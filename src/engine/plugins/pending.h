// Engine plugins and toolkits that are not built yet.
#pragma once
#include "engine/plugins/rprandom.h"
#include "engine/plugins/rpusrdat.h"
#include "platform/types.h"

s32 RpPVSPluginAttach();
s32 RpCollisionPluginAttach();
s32 RpSplinePluginAttach();

// Readers of the toolkits the engine-stream reader hands work to: each reads nothing yet.
struct RwStream;
struct RpSpline;
RpSpline* RpSplineRead(const char* name);
