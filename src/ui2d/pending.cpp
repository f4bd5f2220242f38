// Placeholders for the 2D layer: each does the least that its callers rely on.
#include "ui2d/pending.h"
