#include "platform/pending.h"

s32 sceMcInit() { return 0; }
void ADXT_StartFname(ADXT, const char*) {}
void mwPlyStartFname(MWPLY, const char*) {}
void mwPlyStartFnameLp(MWPLY, const char*) {}
