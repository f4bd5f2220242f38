// Frames per second of the title screen's menu and of the command hub, headless, against the
// console's 60: the game brought up as the program does, the screen opened, then frames measured.
//
// Each case checks after its run that the screen it measured is still the one on show (a bench
// whose screen ended measures whatever came next). VOST_BENCH_PICTURES=DIR writes the display
// picture before the first and after the last measured frame to DIR/<case>-first.png and -last.png.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "game_frames.h"
#include "adventure/h_fade.h"
#include "core/vosttask.h"
#include "host/png.h"
#include "platform/disc/disc.h"
#include "platform/gs/gs.h"
#include "state/h_cmdsum.h"
#include "state/h_gmseq.h"
#include "state/m_title.h"
#include "state/vost_dat.h"

namespace {

bool start(benchmark::State& state) {
  if (!disc_set_root(benchDiscFolder().c_str())) {
    state.SkipWithError("no sample disc (build the sample_disc target or set VOST_DISC)");
    return false;
  }
  benchStartGame();
  return true;
}

// Runs frames until cond() holds (at most `limit`).
template <typename F>
bool run_until(F cond, int limit) {
  for (int i = 0; i < limit && !cond(); ++i) Idle();
  return cond();
}

void picture(const char* name, const char* when) {
  const char* dir = std::getenv("VOST_BENCH_PICTURES");
  if (!dir || !*dir) return;
  GsPicture pic;
  const std::string path = std::string(dir) + "/" + name + "-" + when + ".png";
  if (!gs_display_picture(&pic) || !png_write_rgba(path.c_str(), pic.width, pic.height, pic.rgba.data()))
    std::fprintf(stderr, "bench: no picture written to %s\n", path.c_str());
}

// The measured frames, with the pictures around them; `still` tells whether the screen is still up.
template <typename F>
void measure(benchmark::State& state, const char* name, F still) {
  picture(name, "first");
  benchRunFrames(state);
  picture(name, "last");
  if (!still()) state.SkipWithError("the measured screen ended during the run");
}

ProcessRecord* running(const char* name) {
  ProcessRecord* p = searchProcessName(name);
  return p && getProcessStat(p) != PROC_STATE_ENDING ? p : nullptr;
}

bool title_menu_up() {
  ProcessRecord* t = running("M_TitleDraw");
  return t && static_cast<TitleDrawWork*>(t->data)->state == 9;
}

void BM_TitleMenu(benchmark::State& state) {
  if (!start(state)) return;
  // A title after a game: its menu is up at once, without the logos and the opening picture.
  if (!run_until([] { return H_GAME_SEQ_ID != nullptr; }, 200)) std::abort();
  static_cast<GmSeqWork*>(H_GAME_SEQ_ID->data)->logos = 1;
  if (!run_until(title_menu_up, 600)) std::abort();
  // The sight takes its colour in the menu's first frame, and the display shows the frame drawn
  // before: two more put the menu as it stays on show.
  Idle();
  Idle();
  measure(state, "title", title_menu_up);
  benchStopGame();
}
BENCHMARK(BM_TitleMenu)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(3.0))->UseRealTime();

// The hub of the room, waiting for the player's command, with the room under it and nothing else.
bool room_hub_up() {
  ProcessRecord* hub = running("H_CmdSumDraw");
  return hub && running("H_MyRoomDraw") && !searchProcessName("M_TitleProc") &&
         static_cast<CmdSumWork*>(hub->data)->state == 3;
}

void BM_HubInTheRoom(benchmark::State& state) {
  if (!start(state)) return;
  if (!run_until([] { return H_GAME_SEQ_ID != nullptr; }, 200)) std::abort();
  // The game sequence once its pictures are in, before the title starts: a new game is chosen, as
  // the title hands it over, and the sequence is sent to the room, which opens the hub.
  auto* seq = static_cast<GmSeqWork*>(H_GAME_SEQ_ID->data);
  if (!run_until([seq] { return seq->state == 1; }, 600)) std::abort();
  seq->choice = 0;
  seq->state = 4;
  Idle();
  if (seq->state != 15) std::abort();
  H_SetNextGmSeq(GM_MY_ROOM);
  if (!run_until([] { return room_hub_up() && !H_ChkFadeActive(); }, 600)) std::abort();
  // The display shows the frame drawn before: one more puts the room, faded in whole, on show.
  Idle();
  measure(state, "hub", room_hub_up);
  benchStopGame();
}
BENCHMARK(BM_HubInTheRoom)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(3.0))->UseRealTime();

}  // namespace
