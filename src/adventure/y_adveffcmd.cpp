// The scene commands that start the falling rocks and the typewriter ("frock", "enrock", "type"):
// each starts or ends its effect and waits for it.
#include <cstdio>

#include "adventure/y_advcmdfunc.h"
#include "adventure/y_advscript.h"
#include "core/vosttask.h"
#include "scripts/y_effscript.h"

namespace {
ProcessRecord* g_typeWriter;  // the typewriter a "type" started
}

void Y_ADV_EFFCMDFUNC_ROCK(Y_ASWORK* w, s8 step) {
  auto* task = static_cast<ProcessRecord*>(w->cmdTask);
  if (step == 0) {
    if (existProcess(task)) killProcess(task);
    w->cmdTask = Y_FallingRockEffect(nullptr);
    w->cmdStep = 2;
  } else if (step == 2) {
    // Rocks that could not be started are not waited for.
    if (!existProcess(task) || Y_FallingRockSync(task)) Y_AdvCmdFinish(w, nullptr);
  }
}

void Y_ADV_EFFCMDFUNC_END_ROCK(Y_ASWORK* w, s8 step) {
  auto* task = static_cast<ProcessRecord*>(w->cmdTask);
  if (step == 0) {
    // The handle holds another effect (the roses): it is not the rocks' to end, and waiting for it to
    // end would hold the text for good.
    if (existProcess(task) && Y_FallingRockStat(task) < 0) {
      std::fprintf(stderr, "vost: scene: enrock with no falling rocks running (another effect is), continued\n");
      Y_AdvCmdFinish(w, nullptr);
      return;
    }
    Y_FallingRockEndCom(task);
    w->cmdStep = 2;
  } else if (step == 2 && !existProcess(task)) {
    w->cmdTask = nullptr;
    Y_AdvCmdFinish(w, nullptr);
  }
}

void Y_ADV_EFFCMDFUNC_TYPEWRITER(Y_ASWORK* w, s8 step) {
  if (step == 0) {
    if (existProcess(g_typeWriter)) killProcess(g_typeWriter);
    g_typeWriter = Y_TypeWriterEffect(nullptr);
    w->cmdStep = 2;
  } else if (step == 2 && !existProcess(g_typeWriter)) {
    g_typeWriter = nullptr;
    Y_AdvCmdFinish(w, nullptr);
  }
}
