// Placeholders for dungeon exploration: each does the least that its callers rely on.
#include "dungeon/pending.h"

void k_fogSetStage(u16, s32) {}
