// An effect's resource group over a damaged pack: the bytes are the pack EFFECT/ES02000.BIN of a disc
// folder; the effect manager loads effect 20, makes an instance of two sub-instances, plays both and
// steps frames until they are done (or a bound), then lets everything go. Whatever the pack holds, the
// effect becomes ready (with nothing to play when its members are refused) and nothing is left behind.
// Seeds: the sample disc's EFFECT/ES*.BIN. Refusals are reported on stderr: run with -close_fd_mask=2.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "battle/d_effctl.h"
#include "fuzz_effects.h"
#include "core/h_cdvd.h"
#include "core/vostharness.h"
#include "core/vosttask.h"

namespace {

std::string g_dir;

void frame() { fuzzEffectsFrame(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  static bool ready = [] {
    g_dir = fuzzEffectsUp("/tmp/vost-effgroup-XXXXXX");
    return true;
  }();
  (void)ready;
  if (!fuzzEffectsPack(g_dir, "EFFECT/ES02000.BIN", bytes, size)) return 0;
  const s32 before = D_EFFCTL_PendingInstances();
  D_EFFCTL_Load(20);
  int n = 0;
  for (; n < 200 && D_EFFCTL_SyncLoad(20); ++n) frame();
  if (D_EFFCTL_SyncLoad(20)) __builtin_trap();  // a group always completes
  void* inst = D_EFFCTL_CreateInstance(20, 2);
  if (inst) {
    for (n = 0; n < 200 && D_EFFCTL_SyncInstance(inst); ++n) frame();
    if (D_EFFCTL_SyncInstance(inst)) __builtin_trap();
    D_EFFCTL_Request(inst, 0, nullptr, nullptr);
    D_EFFCTL_RequestAdapt(inst, nullptr, nullptr);
    for (n = 0; n < 300 && (D_EFFCTL_Sync(inst, 0) || D_EFFCTL_Sync(inst, 1)); ++n) {
      if (n % 9 == 4) D_EFFCTL_Command(inst, n & 1);
      frame();
    }
    D_EFFCTL_ReleaseInstance(inst);
  }
  D_EFFCTL_Release(20);
  frame();
  if (g_eff_list[20].state || g_eff_list[20].refs || D_EFFCTL_PendingInstances() != before) __builtin_trap();
  if (searchProcessName("D_RESCTL")) __builtin_trap();
  return 0;
}
