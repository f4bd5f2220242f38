#include "core/pending.h"

#include "core/vosttask.h"
#include "platform/notbuilt.h"

ProcessRecord* initDebugMenu(ProcessRecord*) {
  vostNotBuilt("initDebugMenu");
  return nullptr;
}

// No debug menu is built: a menu never opens and never reports a choice.
ProcessRecord* D_SYSM_Create(ProcessRecord*, const void*) {
  vostNotBuilt("D_SYSM_Create");
  return nullptr;
}
s32 D_SYSM_GetResultLock(ProcessRecord*, s32*) { return 0; }
void D_SYSM_GetResultUnlock(ProcessRecord*) {}

// No host file chooser is built: the choice ends at once, cancelled (an empty path).
ProcessRecord* startH_FilerDraw(ProcessRecord*, const char*) {
  vostNotBuilt("startH_FilerDraw");
  return nullptr;
}
s32 H_EndChkFiler(ProcessRecord*, char* path) {
  if (path) path[0] = 0;
  return 1;
}
