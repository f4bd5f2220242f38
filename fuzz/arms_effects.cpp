// A weapon's effects over a damaged pack: the bytes are the sword swing's pack EFFECT/ES20200.BIN of a
// disc folder. The arms are built with the first day's sword, which is readied (its stocks load the
// swing and its instance gets the arms' signal callback), swung, struck whenever the effect signals,
// and put away; then the arms end. Whatever the pack holds, the swing's stock becomes ready (with
// nothing to play when its members are refused), and the arms' effects, instances and loaders are
// all let go.
// Seeds: the sample disc's EFFECT/ES*.BIN. Refusals are reported on stderr: run with -close_fd_mask=2.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "battle/d_armctl.h"
#include "battle/d_btlctl.h"
#include "battle/d_effctl.h"
#include "fuzz_effects.h"
#include "battle/d_effstk.h"
#include "core/h_cdvd.h"
#include "core/h_snd.h"
#include "core/hh_pad.h"
#include "core/vostharness.h"
#include "core/vosttask.h"
#include "dungeon/k_dngwk.h"
#include "dungeon/k_frame.h"
#include "state/st_tbl.h"
#include "state/vost_dat.h"

namespace {

std::string g_dir;

void frame() { fuzzEffectsFrame(); }

s32 stocks() {
  const auto* w = d_effstk ? static_cast<const EffStkWork*>(d_effstk->data) : nullptr;
  s32 n = 0;
  for (const EffStkHandle* h = w ? w->head : nullptr; h; h = h->next) ++n;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  static bool ready = [] {
    g_dir = fuzzEffectsUp("/tmp/vost-armsfx-XXXXXX");
    Init_StBuff();
    // The hero's frame, standing still: the arms ready a weapon only while the hero stands.
    k_getDngWk()->frameCtl = k_createFrameCtrl_(nullptr, 0, 0, 0.8f);
    if (!k_getDngWk()->frameCtl) std::abort();
    return true;
  }();
  (void)ready;
  if (!fuzzEffectsPack(g_dir, "EFFECT/ES20200.BIN", bytes, size)) return 0;
  const s32 instances = D_EFFCTL_PendingInstances();
  for (s32 s = 0; s < 3; ++s) St_SetItemId(s, ST_NONE), St_SetItemNum(s, 0);
  St_SetItemId(1, 55);  // sword 21
  St_SetItemNum(1, 1);
  St_CopyItemData(1, 55);
  ProcessRecord* ctl = D_BTLCTL_StartProc(nullptr);
  if (!ctl) std::abort();
  DngWk* wk = k_getDngWk();
  wk->arms = D_ARMCTL_StartProc(nullptr);
  if (!wk->arms) std::abort();
  // No bank is on this disc: the sword's bank counts as loaded.
  H_SeReadCb[5].state = SE_READ_LOADED;
  frame();
  // The sword's button readies it, and pressed again swings it (the pad's way into the same calls).
  ArmSlot* sword = &D_ARMCTL_GetWork(wk->arms)->slots[1];
  D_ARMCTL_EquipArm(wk->arms, sword);
  int n = 0;
  for (; n < 300 && !(sword->flags & ARM_RES_READY); ++n) frame();
  if (!(sword->flags & ARM_RES_READY)) __builtin_trap();  // the swing's stock always becomes ready
  D_ARMCTL_ActionArm(wk->arms, sword);
  // A swing whose script waits for ever keeps the arms busy: the bound ends the round all the same.
  for (n = 0; n < 600 && !D_ARMCTL_IsStable_NOLost(); ++n) frame();
  D_ARMCTL_TakeArms();
  for (n = 0; n < 60 && D_ARMCTL_IsEquipArms(); ++n) frame();
  killProcess(wk->arms);
  wk->arms = nullptr;
  killProcess(ctl);
  for (n = 0; n < 3; ++n) frame();
  if (stocks() || D_EFFCTL_PendingInstances() != instances) __builtin_trap();
  if (g_eff_list[ARMS_EFFECT_SWING].refs || g_eff_list[ARMS_EFFECT_DAMAGE].refs) __builtin_trap();
  if (searchProcessName("D_RESCTL")) __builtin_trap();
  return 0;
}
