#include "platform/pending.h"

#include "platform/notbuilt.h"

s32 sceMcInit() {
  vostNotBuilt("sceMcInit");
  return 0;
}
void mwPlyStartFname(MWPLY, const char*) { vostNotBuilt("mwPlyStartFname"); }
void mwPlyStartFnameLp(MWPLY, const char*) { vostNotBuilt("mwPlyStartFnameLp"); }
