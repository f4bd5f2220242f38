#include "core/pending.h"

#include "core/vosttask.h"
#include "platform/notbuilt.h"

ProcessRecord* initDebugMenu(ProcessRecord*) {
  vostNotBuilt("initDebugMenu");
  return nullptr;
}

// The movie is over as soon as it starts.
ProcessRecord* startH_SfdPlay(ProcessRecord* parent, s32) {
  vostNotBuilt("startH_SfdPlay");
  return regProcess(parent, "H_SfdPlay", 3146, [](ProcessRecord*) -> ProcWord { return PROC_END; }, nullptr, nullptr);
}
