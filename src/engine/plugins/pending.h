// Engine plugins and toolkits: every one is built; the generator and user-data declarations are
// still reached through this header by the code that included it for them.
#pragma once
#include "engine/plugins/rprandom.h"
#include "engine/plugins/rpusrdat.h"
#include "platform/types.h"
