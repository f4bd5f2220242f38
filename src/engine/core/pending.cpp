// Placeholders of the engine core (see pending.h): none are left.
#include "engine/core/pending.h"
