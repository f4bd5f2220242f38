// The game's frame loop run headless for a frame-rate bench: start-up as the program does it, the
// measured frames against the console's 60 per second, and a shut-down that lets the next case
// start the game again in the same process.
#pragma once

#include <benchmark/benchmark.h>

#include "core/vost.h"
#include "core/vostroot.h"
#include "core/vosttask.h"
#include "engine/core/rwcore.h"
#include "platform/dma/dma.h"
#include "platform/kernel/kernel.h"
#include "ui2d/s_font.h"

inline void benchStartGame() {
  vost_task_reset();
  ee_kernel_init(1);
  ee_gfx_init();
  initializePS2();
  initializeRWG();
  initializeUser();
  rootProcessId = initRootTask();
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

inline void benchStopGame() {
  vost_task_reset();
  _rwEngineShutdownForRestart();
  CameraA = nullptr;
  World[0] = World[1] = nullptr;
  for (auto& f : FntInfo) f.ras = FntRasManager{};
  ee_kernel_shutdown();
}
