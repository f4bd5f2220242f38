// One frame of the process scheduler with 200 processes spread over the draw bands, each doing a
// trivial amount of work (a counter), and one of them switching its function every frame.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "core/vosttask.h"
#include "platform/ee/memory.h"

namespace {
int g_sink;
ProcWord tick(ProcessRecord* p) {
  g_sink += int(p->frameCount & 1);
  return 0;
}
ProcWord tock(ProcessRecord* p);
ProcWord tick2(ProcessRecord*) { return proc_next(tock); }
ProcWord tock(ProcessRecord*) { return proc_next(tick2); }

void BM_SchedulerFrame200(benchmark::State& state) {
  ee_memory_init();
  vost_task_reset();
  ProcessRecord* parent = nullptr;
  for (int i = 0; i < 200; ++i) {
    u32 prio = u32(i * 5260 / 200);
    ProcessRecord* p = parent && i % 4 ? regProcess__(parent, prio, "worker", tick, nullptr, nullptr)
                                       : startProcess("worker", prio, i == 7 ? tick2 : tick, nullptr, nullptr);
    if (i % 4 == 0) parent = p;
  }
  for (auto _ : state) processMain();
  benchmark::DoNotOptimize(g_sink);
  vost_task_reset();
}
BENCHMARK(BM_SchedulerFrame200)->Unit(benchmark::kMicrosecond);

void BM_SearchProcessName(benchmark::State& state) {
  ee_memory_init();
  vost_task_reset();
  char name[24];
  for (int i = 0; i < 200; ++i) {
    std::snprintf(name, sizeof name, "proc%03d", i);
    startProcess(name, u32(i), tick, nullptr, nullptr);
  }
  for (auto _ : state) benchmark::DoNotOptimize(searchProcessName("proc199"));
  vost_task_reset();
}
BENCHMARK(BM_SearchProcessName);
}  // namespace
