// The game's frame loop run headless for a frame-rate bench: start-up as the program does it, the
// measured frames against the console's 60 per second, and a shut-down that lets the next case
// start the game again in the same process.
#pragma once

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "host_steal.h"
#include "core/hh_pad.h"
#include "core/vost.h"
#include "core/vostharness.h"
#include "core/vostroot.h"
#include "core/vosttask.h"
#include "platform/disc/disc.h"
#include "platform/gs/gs.h"
#include "platform/pad/pad.h"

// The sample disc beside the program (build-bench/disc), or where VOST_DISC says.
inline std::string benchDiscFolder() {
  if (const char* e = std::getenv("VOST_DISC")) return e;
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "disc";
  std::string p(self, size_t(n));
  return p.substr(0, p.rfind('/')) + "/disc";
}

inline void benchStartGame() {
  if (!vostHarnessUp()) std::abort();
}

// One measured frame. Kept out of line so that a profile can count the measured frames alone:
// valgrind --tool=callgrind --toggle-collect='benchFrame*' gives the instructions of these frames
// and, as the function's call count, how many there were.
__attribute__((noinline)) inline void benchFrame() { Idle(); }

// Runs frame(n) once per benchmark iteration (n counting from 0) and reports frames per second and
// the multiple of real time.
template <typename Frame>
inline u64 benchFrames(benchmark::State& state, Frame frame) {
  u64 frames = 0, previous = 0;
  const HostSteal before = HostSteal::now();
  for (auto _ : state) {
    frame(frames);
    // As the game runs on however many threads the GS draws (VOST_GS_THREADS): the frame goes to
    // the drawing threads and the next one is made while they draw it, never more than one ahead.
    const u64 mark = gs_submit();
    gs_wait_drawn(previous);
    previous = mark;
    ++frames;
  }
  gs_finish();
  state.counters["host_steal"] = hostStealShare(before, HostSteal::now());
  state.counters["gs_threads"] = gs_threads();
  state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
  state.counters["x_realtime"] = benchmark::Counter(double(frames) / 60.0, benchmark::Counter::kIsRate);
  return frames;
}

// One game frame per benchmark iteration. `before`, when given, runs ahead of each frame with the
// frame's number (a bench's pad, say).
inline u64 benchRunFrames(benchmark::State& state, void (*before)(u64 frame) = nullptr) {
  return benchFrames(state, [before](u64 n) {
    if (before) before(n);
    benchFrame();
  });
}

inline void benchStopGame() { vostHarnessDown(); }

// The game up on the sample disc with R1 held when the root looks at the pad, as a developer opens
// the developer menu; true once the menu runs.
inline bool benchToDebugMenu() {
  if (!disc_set_root(benchDiscFolder().c_str())) return false;
  benchStartGame();
  pad_host_set_state(0, PAD_R1, 128, 128, 128, 128);
  for (int i = 0; i < 600 && VOST_WAIT_TMR < 61; ++i) Idle();
  pad_host_set_state(0, 0, 128, 128, 128, 128);
  for (int i = 0; i < 5; ++i) Idle();
  return VOST_DEBUG_MENU_FLG == 1 && searchProcessName("debugMenu proc") != nullptr;
}

// The measuring time of a frame bench; the test suite's smoke run (VOST_BENCH_SMOKE set) measures a
// single frame, since it checks that the bench runs, not its figure. VOST_BENCH_SECONDS sets another
// time (a run under callgrind needs a longer one to measure more than the first few frames).
inline double benchMinTime(double seconds) {
  const char* smoke = std::getenv("VOST_BENCH_SMOKE");
  if (smoke && *smoke) return 1e-9;
  const char* s = std::getenv("VOST_BENCH_SECONDS");
  const double v = s && *s ? std::atof(s) : 0.0;
  return v > 0.0 ? v : seconds;
}
