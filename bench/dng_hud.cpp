// A frame of the visit in area 62 on the sample disc with the whole HUD as it is built shown: the
// vitals, the command icon ring (turning its page every 40 frames), the voice meter with its bars at
// full height and a room-name banner coming and going. The goal is at least 5 times real time on one
// core. Beside it the same visit with the HUD hidden, so that the HUD's own share shows.
#include <benchmark/benchmark.h>

#include "game_frames.h"
#include "battle/m_btleffdraw.h"
#include "core/h_snd.h"
#include "core/vost.h"
#include "dungeon/h_btlvital.h"
#include "dungeon/h_cmdicon.h"
#include "dungeon/h_voice.h"
#include "dungeon/k_dngmain.h"
#include "dungeon/k_dngwk.h"
#include "platform/disc/disc.h"

namespace {

void visit() {
  if (!disc_set_root(benchDiscFolder().c_str())) std::abort();
  if (!vostHarnessUp()) std::abort();
  for (int i = 0; i < 400 && !searchProcessName("H_GameSeqDraw"); ++i) Idle();
  if (ProcessRecord* seq = searchProcessName("H_GameSeqDraw")) setProcessFlag(seq, PROC_FLAG_STOPPED, 2);
  ProcessRecord* main = k_createDungeonMain(nullptr, 62, 0, 3, 8, 0);
  for (int i = 0; i < 3000 && k_dungeonMainState(main) < 8; ++i) Idle();
  if (k_dungeonMainState(main) < 8) std::abort();
}

s32 g_shown = 1;

void hudFrame(u64 frame) {
  DngWk* wk = k_getDngWk();
  SetVisibleH_PcVaital(wk->vital, g_shown);
  SetVisibleH_CmdIconDraw(wk->cmdIcon, g_shown);
  SetVisibleH_VoiceDraw(wk->voice, g_shown);
  if (!g_shown) return;
  if (frame % 40 == 0) H_R1ChgCmdIconDraw(wk->cmdIcon);
  if (frame % 200 == 0 && !wk->roomName) wk->roomName = startM_BtlEffDraw(wk->areaCtl, 3, 62);
}

// Argument: 1 the HUD shown, 0 hidden.
void BM_HudFrameArea62(benchmark::State& state) {
  visit();
  g_shown = s32(state.range(0));
  H_VoiceLoudness = [] { return 10; };
  benchRunFrames(state, hudFrame);
  H_VoiceLoudness = GetAdxVol;
  benchStopGame();
}
BENCHMARK(BM_HudFrameArea62)->Arg(1)->Arg(0)->MinTime(benchMinTime(3.0))->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
