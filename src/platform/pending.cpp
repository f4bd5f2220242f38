#include "platform/pending.h"

#include "platform/notbuilt.h"

void mwPlyStartFname(MWPLY, const char*) { vostNotBuilt("mwPlyStartFname"); }
void mwPlyStartFnameLp(MWPLY, const char*) { vostNotBuilt("mwPlyStartFnameLp"); }
