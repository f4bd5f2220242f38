// The dungeon's event script restarted and run for one event, as the event observer does for every
// examination: a 4 KB script of tests on the examination record (each event of the area's objects),
// turn and counter tests, and the labelled section of the event that came, which counts and ends.
// The goal is 50 us or less for the restart and the whole run.
#include <benchmark/benchmark.h>

#include <string>

#include "adv/effasm.h"
#include "core/memory.h"
#include "core/vostharness.h"
#include "dungeon/k_dngwk.h"
#include "scripts/y_effscript.h"
#include "state/vost_dat.h"

namespace {

std::string script() {
  std::string s;
  int n = 0;
  while (s.size() < 3500) {
    const std::string id = std::to_string(100 + n), label = "S" + std::to_string(n);
    s += "D_CK_OPEN_BOX#" + label + "," + id + ",1\nD_CK_MOVE_LSWITCH#" + label + "," + id + ",1,2,1\n";
    s += "D_CK_CNT_EQ#" + label + ",20," + std::to_string(1000 + n) + "\nD_CK_P_TARNEND -1,#" + label + ",\n";
    ++n;
  }
  s += "D_CK_PUT_ITEM#HIT,12,1,401\nEND\n";
  for (int i = 0; i < n; ++i) s += ":S" + std::to_string(i) + ",\nD_CNT_INC 21\nEND\n";
  s += ":HIT,\nD_CNT_INC 22\nD_CNT_SET 23,5\nD_CK_CNT_GT#S0,23,9\nD_CNT_DEC 22\nEND\n";
  return s;
}

void BM_EventScriptRun(benchmark::State& state) {
  static bool up = vostHarnessUp({.what = VOST_HARNESS_ENGINE});
  if (!up) {
    state.SkipWithError("no harness");
    return;
  }
  Init_StBuff();
  k_clearDngWkAll();
  const effasm::Result r = effasm::assemble(script());
  if (!r.ok()) {
    state.SkipWithError(r.errors.front().c_str());
    return;
  }
  auto* w = static_cast<EffectScriptWork*>(custom_calloc(1, sizeof(EffectScriptWork), 0x40000, "bench", __LINE__));
  w->number = 1256 + 62;
  if (!Y_EffCheckFiles(w, r.qze.data(), u32(r.qze.size()), r.esf.data(), u32(r.esf.size()))) {
    state.SkipWithError("script refused");
    return;
  }
  EffType = w;
  St_SetItemId(6, 120);
  for (auto _ : state) {
    k_getDngWk()->event = CheckupEvent{7, 12, 1, 0, 0, 0, 0, 0, 0};
    Y_AdvEffectScriptStartCom();
    while (Y_AdvEffectScriptMainLoop() == 4) {
    }
  }
  state.counters["text bytes"] = double(r.qze.size());
  EffType = nullptr;
  custom_free(w);
}
BENCHMARK(BM_EventScriptRun)->Unit(benchmark::kMicrosecond);

}  // namespace
