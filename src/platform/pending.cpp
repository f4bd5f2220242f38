#include "platform/pending.h"

#include "platform/notbuilt.h"

s32 sceMcInit() {
  vostNotBuilt("sceMcInit");
  return 0;
}
void ADXT_StartFname(ADXT, const char*) { vostNotBuilt("ADXT_StartFname"); }
void mwPlyStartFname(MWPLY, const char*) { vostNotBuilt("mwPlyStartFname"); }
void mwPlyStartFnameLp(MWPLY, const char*) { vostNotBuilt("mwPlyStartFnameLp"); }
