// The sample disc with the game up but no root process, the effect manager's processes started, and
// one frame as the main loop runs it.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "battle/d_effctl.h"
#include "core/h_cdvd.h"
#include "core/h_rwwrap.h"
#include "core/vostharness.h"
#include "core/vosttask.h"
#include "platform/kernel/kernel.h"

namespace efftest {

inline const std::string& sampleDisc() {
  static const std::string d = std::string(VOST_BINARY_DIR) + "/disc";
  return d;
}

class EffectDisc : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(vostHarnessUp({.root = false, .disc = disc()}));
    D_EFFCTL_Init();
    ASSERT_NE(D_EFFCTL_StartProc(nullptr), nullptr);
  }
  void TearDown() override {
    if (g_effctl_proc) killProcess(g_effctl_proc);
    processMain();
    vostHarnessDown();
  }
  virtual const char* disc() { return sampleDisc().c_str(); }
  static void Frame() {
    H_CDvdSeq();
    processMain();
    H_RWWRAP_RESUME();
    H_RwTextureReadControl();
    ee_wait_vsync();
    H_RWWRAP_SUSPEND();
  }
  // Frames until the condition holds, at most `limit`; the frames run.
  template <typename F>
  static int Until(F done, int limit) {
    int n = 0;
    while (!done() && n < limit) {
      Frame();
      ++n;
    }
    return n;
  }
  // Loads an effect and makes a ready instance of `parts` sub-instances.
  static EffInstance* Ready(s32 id, s32 parts) {
    D_EFFCTL_Load(id);
    Until([&] { return D_EFFCTL_SyncLoad(id) == 0; }, 300);
    if (D_EFFCTL_SyncLoad(id)) return nullptr;
    auto* i = static_cast<EffInstance*>(D_EFFCTL_CreateInstance(id, parts));
    if (!i) return nullptr;
    Until([&] { return D_EFFCTL_SyncInstance(i) == 0; }, 300);
    return D_EFFCTL_SyncInstance(i) ? nullptr : i;
  }
};

}  // namespace efftest
