#include "platform/pending.h"

s32 sceMcInit() { return 0; }
