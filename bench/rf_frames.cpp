// Frames per second of a headless run of the retro mini-game on the sample disc, against the console's
// 60 frames per second: the walking screen (first-person view, dungeon window, compass, mini-map,
// status line, the 2x screen) and a battle waiting at the command window (two enemy groups).
#include <benchmark/benchmark.h>

#include "core/hh_pad.h"
#include "core/vost.h"
#include "core/vostroot.h"
#include "core/vosttask.h"
#include "engine/plugins/pending.h"
#include "game_frames.h"
#include "minigame/rf_main.h"
#include "minigame/rf_work.h"
#include "platform/disc/disc.h"
#include "platform/pad/pad.h"

namespace {

void press(u16 b, int after) {
  pad_host_set_state(0, b, 128, 128, 128, 128);
  Idle();
  pad_host_set_state(0, 0, 128, 128, 128, 128);
  for (int i = 0; i < after; ++i) Idle();
}

// The game up (R1 held when the root looks at the pad keeps the main game's sequence out, and a process
// of the bench's own keeps the debug menu out), the install through the start controller, the title,
// and a new game that goes straight to the start of play.
bool ToWalking() {
  if (!disc_set_root(benchDiscFolder().c_str())) return false;
  benchStartGame();
  pad_host_set_state(0, PAD_R1, 128, 128, 128, 128);
  for (int i = 0; i < 600 && VOST_WAIT_TMR < 61; ++i) Idle();
  vostRootKeep(startProcess("bench owner", 2113, nullptr, nullptr, nullptr));
  Idle();
  pad_host_set_state(0, 0, 128, 128, 128, 128);
  if (VOST_DEBUG_MENU_FLG != 1) return false;
  RpRandomSeed(5);
  ProcessRecord* ctl = rf_CreateDarivereStart_Controler(nullptr);
  for (int i = 0; i < 100 && rf_tsk_GetDarivereStartStatus(ctl) == 0; ++i) press(PAD_CIRCLE, 9);
  if (rf_tsk_GetDarivereStartStatus(ctl) != 1) return false;
  if (!rf_initDariVereProc(nullptr)) return false;
  killProcess(ctl);
  for (int i = 0; i < 400 && rf_top_code != 3; ++i) Idle();
  press(PAD_CIRCLE, 0);
  if (rf_top_code != 5) return false;
  rf->eventWord = 1;
  rf_ScriptEntry_CallScene(0, 69);
  for (int i = 0; i < 400 && !(rf->mode == 1 && rf->timer[0] > 61); ++i) Idle();
  rf->btl.encount = 0;
  return rf->mode == 1;
}

void BM_WalkingScreenFrame(benchmark::State& state) {
  if (!ToWalking()) {
    state.SkipWithError("the mini-game did not reach the walking screen (sample disc?)");
    benchStopGame();
    return;
  }
  benchRunFrames(state);
  benchStopGame();
}
BENCHMARK(BM_WalkingScreenFrame)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(3.0))->UseRealTime();

void BM_BattleFrame(benchmark::State& state) {
  if (!ToWalking()) {
    state.SkipWithError("the mini-game did not reach the walking screen (sample disc?)");
    benchStopGame();
    return;
  }
  rf_SetEventFlag(84);
  rf_Battle_Encount_EventScene(-1, 0, 3, 1, 1, -1, 0, 0, 0);
  rf->mode = 256;
  for (int i = 0; i < 200 && rfbtl->phase != 2; ++i) Idle();
  for (int i = 0; i < 12; ++i) Idle();
  if (rfbtl->phase != 2) {
    state.SkipWithError("the battle did not reach the command window");
    benchStopGame();
    return;
  }
  benchRunFrames(state);
  benchStopGame();
}
BENCHMARK(BM_BattleFrame)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(3.0))->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
