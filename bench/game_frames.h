// The game's frame loop run headless for a frame-rate bench: start-up as the program does it, the
// measured frames against the console's 60 per second, and a shut-down that lets the next case
// start the game again in the same process.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>

#include "core/vost.h"
#include "core/vostharness.h"

inline void benchStartGame() {
  if (!vostHarnessUp()) std::abort();
}

// Runs one frame per benchmark iteration and reports frames per second and the multiple of real time.
inline u64 benchRunFrames(benchmark::State& state) {
  u64 frames = 0;
  for (auto _ : state) {
    Idle();
    ++frames;
  }
  state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
  state.counters["x_realtime"] = benchmark::Counter(double(frames) / 60.0, benchmark::Counter::kIsRate);
  return frames;
}

inline void benchStopGame() { vostHarnessDown(); }
