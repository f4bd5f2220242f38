// Placeholders for the retro mini-game.
#include "minigame/pending.h"

#include "core/vosttask.h"
#include "platform/notbuilt.h"
#include "state/h_gmseq.h"
#include "state/vost_dat.h"

rf_sa_fmt rf_sa;

// The mini-game ends at once and hands back a gain of 1 to body parameter 1 (Power).
namespace {
ProcWord minigame_proc(ProcessRecord*) {
  AddRF2VOSTpara(0, 1);
  H_SetNextGmSeq(3);
  return PROC_END;
}
}  // namespace

ProcessRecord* rf_initDariVereProc(ProcessRecord* parent) {
  vostNotBuilt("rf_initDariVereProc");
  return regProcess__(parent, 2113, "rf_DariVereProc", minigame_proc, nullptr, nullptr);
}

// The start controller starts the mini-game at once.
ProcessRecord* rf_CreateDarivereStart_Controler(ProcessRecord* parent) {
  vostNotBuilt("rf_CreateDarivereStart_Controler");
  return regProcess__(parent, 2113, "rf_DarivereStart", [](ProcessRecord*) -> ProcWord { return PROC_CONTINUE; },
                      nullptr, nullptr);
}
s32 rf_tsk_GetDarivereStartStatus(ProcessRecord* controller) { return controller ? 1 : -1; }
