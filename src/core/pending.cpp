#include "core/pending.h"

#include "core/vosttask.h"
#include "platform/notbuilt.h"

ProcessRecord* initDebugMenu(ProcessRecord*) {
  vostNotBuilt("initDebugMenu");
  return nullptr;
}
