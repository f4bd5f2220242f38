// Adventure-scene services that are not built yet stand here as placeholders; every one the scenes
// call is built now.
#include "adventure/pending.h"
