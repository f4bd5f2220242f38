// Enemy command streams come with the battle's resources: any bytes must be refused by the reader
// or expand into commands that an actor then runs for a bounded number of frames without reading
// or writing outside its tables (the threads, sprites, frames, effect slots and stacks), waking its
// labels and interrupting its waits as the battle does.
//
// Input: one byte of actions for the frames (bit 0 interrupt, bits 1-5 the entry label to start
// now and then), then the stream.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "battle/d_btlctl.h"
#include "battle/d_btlres.h"
#include "battle/d_emref.h"
#include "core/memory.h"
#include "core/vostharness.h"
#include "core/vosttask.h"
#include "dungeon/k_dngwk.h"
#include "engine/plugins/rpcollis.h"
#include "state/vost_dat.h"

namespace {

s32 relabel(EmRefActor* a, u32, void* user) {
  const uintptr_t n = reinterpret_cast<uintptr_t>(user);
  if (n & 1) D_EMREF_RunDefCmds(a, s32(n % EMREF_LABELS));
  return s32(n % 3);
}

void run_once(BtlResourceSet* set, const uint8_t* bytes, size_t size) {
  const u8 actions = bytes[0];
  if (D_EMREF_ReadCommand(&set->slot[0].commands, bytes + 1, u32(size - 1), "FUZZ", 1)) {
    EmRefActor* a = D_EMREF_Create(0);
    D_EMREF_Initialize(a);
    D_EMREF_SetMainThreadDestructor(a, relabel, reinterpret_cast<void*>(uintptr_t(actions)));
    for (int f = 0; f < 40 && a; ++f) {
      if ((actions & 1) && f % 7 == 3) D_EMREF_BreakWait(a);
      if (f % 11 == 5) D_EMREF_RunDefCmds(a, (actions >> 1) % EMREF_LABELS + f % 3);
      D_EMREF_Update(a);
    }
    D_EMREF_Release(a);
  }
  D_EMREF_SweepCommand(&set->slot[0].commands);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  static ProcessRecord* ctl = [] {
    vostHarnessUp({.what = VOST_HARNESS_ENGINE, .attach = [] { RpCollisionPluginAttach(); }});
    Init_StBuff();
    k_clearDngWkAll();
    return D_BTLCTL_StartProc(nullptr);
  }();
  if (!ctl || size < 1 || size > (1u << 16)) return 0;
  BtlCtlWork* c = D_BTLCTL_GetCtlWork();
  BtlResourceSet* set = D_BTLRES_CreateSet(0);
  if (!set) return 0;
  c->res = set;
  c->flags |= BTLCTL_RES_LOADED;
  // Twice: the engine's free lists may keep blocks the first run took; the second run must not
  // need more than the first left.
  u32 before = 0;
  for (int run = 0; run < 2; ++run) {
    if (run == 1) before = gnAllocSize;
    run_once(set, bytes, size);
  }
  if (gnAllocSize > before) __builtin_trap();  // the actor or the commands kept memory
  c->res = nullptr;
  c->flags &= ~BTLCTL_RES_LOADED;
  D_BTLRES_ReleaseResources(set);
  return 0;
}
