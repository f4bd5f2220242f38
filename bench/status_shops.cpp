// Frames per second of the status screen (the player's page, painted every frame), the mail-order
// shop's page with four rows and their price panels, and the analysis window over a box, against the
// console's 60; beside them an empty frame of the same game, the figure the screens add to.
#include <benchmark/benchmark.h>

#include "core/hh_pad.h"
#include "core/vosttask.h"
#include "game_frames.h"
#include "gs_replay.h"
#include "items/h_shops.h"
#include "platform/disc/disc.h"
#include "platform/pad/pad.h"
#include "state/h_gmseq.h"
#include "state/vost_dat.h"

namespace {

// Each case brings the game up through owner_up(), opens its screen under a process that does
// nothing but stay alive, waits until the screen reports a settled state, times frames and leaves
// through finish(). The waiting comes first so that opening frames stay out of the figure. Setup
// that stalls aborts the program, while a lacking disc only skips the case.
ProcWord stay(ProcessRecord*) { return PROC_CONTINUE; }

// The condition is tested before each frame and once more at the end, so success on the last
// allowed frame still counts and a condition already true costs no frame.
template <typename F>
bool run_until(F cond, int limit) {
  for (int i = 0; i < limit && !cond(); ++i) Idle();
  return cond();
}

// Null means the disc was not found and the game never started, so callers return without
// finish().
ProcessRecord* owner_up(benchmark::State& state) {
  if (!disc_set_root(benchDiscFolder().c_str())) {
    state.SkipWithError("no sample disc (build the sample_disc target or set VOST_DISC)");
    return nullptr;
  }
  benchStartGame();
  if (!run_until([] { return searchProcessName("H_GameSeqDraw") != nullptr; }, 400)) std::abort();
  // The game sequence is stopped before a case opens its own screen, so that it does not move on
  // to screens of its own during the run.
  setProcessFlag(searchProcessName("H_GameSeqDraw"), PROC_FLAG_STOPPED, 2);
  Init_StBuff();
  return regProcess__(nullptr, 2113, "bench owner", stay, nullptr, nullptr);
}

// A null screen skips the check, for the empty frame. The check has to come before the game is
// stopped.
void finish(benchmark::State& state, ProcessRecord* screen) {
  if (screen && !existProcess(screen)) state.SkipWithError("the measured screen ended during the run");
  pad_host_reset();
  benchStopGame();
}

void BM_StatusScreen(benchmark::State& state) {
  ProcessRecord* owner = owner_up(state);
  if (!owner) return;
  St_SetSkillBonus(ST_PC_ID, 5);
  ProcessRecord* s = start_H_PcStuDraw(owner, ST_PC_ID);
  // The work pointer is tested before its mode is read, since it may be null while the screen
  // starts.
  if (!run_until([&] { return H_PcStuWork(s) && H_PcStuWork(s)->mode == 8; }, 300)) std::abort();
  benchRunFrames(state);
  finish(state, s);
}
BENCHMARK(BM_StatusScreen)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(3.0))->UseRealTime();

// Both shop cases share this path; run decides whether live frames or a replay is measured.
void zudi_page(benchmark::State& state, void (*run)(benchmark::State&)) {
  ProcessRecord* owner = owner_up(state);
  if (!owner) return;
  St_SetParamEnglish(ST_PC_ID, 30);
  ProcessRecord* s = startH_ZudiDraw(owner);
  if (!run_until([&] { return H_ZudiWork(s) && H_ZudiWork(s)->mode == 3 && !H_ZudiWork(s)->zoom; }, 300)) std::abort();
  // Circle is held for two frames and then released, with the sticks centred at 128, which takes
  // the shop from mode 3 to mode 5.
  pad_host_set_state(0, PAD_CIRCLE, 128, 128, 128, 128);
  Idle(), Idle();
  pad_host_set_state(0, 0, 128, 128, 128, 128);
  if (!run_until([&] { return H_ZudiWork(s)->mode == 5 && !H_ZudiWork(s)->zoom; }, 120)) std::abort();
  run(state);
  finish(state, s);
}
void BM_ZudiShopPage(benchmark::State& state) {
  // The lambda drops the frame count benchRunFrames returns, to fit the void function pointer.
  zudi_page(state, [](benchmark::State& st) { benchRunFrames(st); });
}
BENCHMARK(BM_ZudiShopPage)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(3.0))->UseRealTime();
// The same page's frame replayed to the GS alone (see gs_replay.h).
void BM_ZudiShopPageGs(benchmark::State& state) { zudi_page(state, benchReplayFrames); }
BENCHMARK(BM_ZudiShopPageGs)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(3.0))->UseRealTime();

void BM_AnalysisWindow(benchmark::State& state) {
  ProcessRecord* owner = owner_up(state);
  if (!owner) return;
  // The rectangle is passed by address and stays alive until finish() has returned.
  const ObjDtlRect r{256, 120, 80, 60};
  ProcessRecord* s = startM_ObjDtlDraw(owner, 0, 4, 1001, &r, 1);
  if (!run_until([&] { return M_ObjDtlDraw_ChkAllDisp(s) == 1; }, 300)) std::abort();
  benchRunFrames(state);
  finish(state, s);
}
BENCHMARK(BM_AnalysisWindow)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(3.0))->UseRealTime();

void BM_EmptyFrame(benchmark::State& state) {
  if (!owner_up(state)) return;
  benchRunFrames(state);
  finish(state, nullptr);
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(3.0))->UseRealTime();

}  // namespace
