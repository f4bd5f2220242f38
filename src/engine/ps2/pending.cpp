// Placeholders of the device (see pending.h): none are left.
#include "engine/ps2/pending.h"
