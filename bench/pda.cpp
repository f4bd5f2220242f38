// Frames per second of the PDA's main menu, its mail page with a list of mails, and the guild's
// quest list, headless, against the console's 60: the game brought up as the program does, the game
// sequence held so that the screen is the only one, the screen opened, then frames measured.
//
// Each case checks after its run that its screen is still the one on show. The cases named ...Gs
// measure one frame of the screen replayed to the GS alone (see gs_replay.h).
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "game_frames.h"
#include "gs_replay.h"
#include "core/hh_pad.h"
#include "core/vosttask.h"
#include "engine/plugins/rprandom.h"
#include "pda/m_gldlst.h"
#include "pda/m_pda.h"
#include "pda/m_pda_dat.h"
#include "pda/m_pda_mail.h"
#include "platform/pad/pad.h"
#include "state/vost_dat.h"

namespace {

bool start(benchmark::State& state) {
  if (!disc_set_root(benchDiscFolder().c_str())) {
    state.SkipWithError("no sample disc (build the sample_disc target or set VOST_DISC)");
    return false;
  }
  benchStartGame();
  // The game sequence held still once it runs: the PDA's screens are the only screens.
  for (int i = 0; i < 400 && !searchProcessName("H_GameSeqDraw"); ++i) Idle();
  ProcessRecord* seq = searchProcessName("H_GameSeqDraw");
  if (!seq) std::abort();
  setProcessFlag(seq, PROC_FLAG_STOPPED, 2);
  Init_StBuff();
  St_SetGlobalMapId(0, 0);
  return true;
}

template <typename F>
bool run_until(F cond, int limit) {
  for (int i = 0; i < limit && !cond(); ++i) Idle();
  return cond();
}

void tap(u16 button) {
  pad_host_set_state(0, button, 128, 128, 128, 128);
  Idle();
  pad_host_set_state(0, 0, 128, 128, 128, 128);
  Idle();
}

bool menu_up() { return M_PDA_SyncWait(searchProcessName("M_PDAProc")) == 1; }

// The screen's frames run by run: the game's (benchRunFrames) or the GS's alone (benchReplayFrames).
using Run = void (*)(benchmark::State&);
void game_frames(benchmark::State& state) { benchRunFrames(state); }

void menu(benchmark::State& state, Run run) {
  if (!start(state)) return;
  if (!startM_PDAProc(nullptr) || !run_until(menu_up, 400)) std::abort();
  run(state);
  if (!menu_up()) state.SkipWithError("the menu ended during the run");
  benchStopGame();
}
void BM_PdaMenu(benchmark::State& state) { menu(state, game_frames); }
BENCHMARK(BM_PdaMenu)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(3.0))->UseRealTime();
void BM_PdaMenuGs(benchmark::State& state) { menu(state, benchReplayFrames); }
BENCHMARK(BM_PdaMenuGs)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(3.0))->UseRealTime();

bool mail_up() { return M_PDA_Mail_SyncWait(searchProcessName("M_PDA_MailProc")) == 1; }

void mail_page(benchmark::State& state, Run run) {
  if (!start(state)) return;
  for (s32 m = 0; m < 12; ++m) SetPDAContWork_Get(0, 0, m);  // a list longer than the page
  if (!startM_PDAProc(nullptr) || !run_until(menu_up, 400)) std::abort();
  tap(PAD_CIRCLE);
  if (!run_until(mail_up, 300)) std::abort();
  run(state);
  if (!mail_up()) state.SkipWithError("the mail page ended during the run");
  benchStopGame();
}
void BM_PdaMailPage(benchmark::State& state) { mail_page(state, game_frames); }
BENCHMARK(BM_PdaMailPage)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(3.0))->UseRealTime();
void BM_PdaMailPageGs(benchmark::State& state) { mail_page(state, benchReplayFrames); }
BENCHMARK(BM_PdaMailPageGs)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(3.0))->UseRealTime();

bool list_up() {
  ProcessRecord* p = searchProcessName("M_GldLstProc");
  auto* w = p ? static_cast<GldLstWork*>(getProcessData(p)) : nullptr;
  return w && w->state == 4 && w->sub == 0;
}

void BM_GuildQuestList(benchmark::State& state) {
  if (!start(state)) return;
  GetGeneralGameDataPtr()->day = 1;
  St_SetPcMony(ST_PC_ID, 3000);
  RpRandomSeed(12345);
  if (!startM_GldLstProc(nullptr) || !run_until(list_up, 400)) std::abort();
  benchRunFrames(state);
  if (!list_up()) state.SkipWithError("the quest list ended during the run");
  benchStopGame();
}
BENCHMARK(BM_GuildQuestList)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(3.0))->UseRealTime();

}  // namespace
