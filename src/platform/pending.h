// Console library calls whose stand-ins are not built yet: each succeeds the way the game expects.
#pragma once
#include "platform/types.h"


