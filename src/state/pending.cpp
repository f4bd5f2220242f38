#include "state/pending.h"

#include "core/vosttask.h"

// The game sequence: a process that stays until it is ended.
ProcessRecord* startH_GameSeqDraw(ProcessRecord* parent) {
  return regProcess__(parent, 2113, "H_GameSeqDraw", nullptr, nullptr, nullptr);
}
