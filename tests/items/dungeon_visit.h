// Whether a dungeon visit runs, as the item screens ask it (k_existDungeon: the visit's main process
// exists), for tests that need one without reading an area: a process of that name, or none.
#pragma once
#include "core/vosttask.h"
#include "dungeon/k_dngmain.h"

inline void SetDungeonVisit(s32 on) {
  ProcessRecord* p = searchProcessName("dungeon main proc");
  if (on && !p) {
    startProcess("dungeon main proc", 2113, [](ProcessRecord*) -> ProcWord { return PROC_CONTINUE; }, nullptr,
                 nullptr);
  } else if (!on && p) {
    // A killed process stays listed until the scheduler has passed it twice.
    killProcess(p);
    for (int i = 0; i < 2 && searchProcessName("dungeon main proc"); ++i) processMain();
  }
}
