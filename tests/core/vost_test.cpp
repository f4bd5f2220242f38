#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/hh_pad.h"
#include "core/vost.h"
#include "core/vostharness.h"
#include "core/vostroot.h"
#include "core/vosttask.h"
#include "platform/dma/dma.h"
#include "platform/kernel/kernel.h"
#include "platform/sif/sif.h"
#include "platform/text/sjis.h"
#include "platform/pad/pad.h"
#include "state/vost_dat.h"

namespace {

u64 g_kill_at, g_rename_at, g_exit_at, g_names_at;
std::string g_names[3];

void hook(u64 vblank) {
  if (vblank == g_rename_at) St_SetName(0x8000, "X");
  // The names right after the reset: the game sequence's new game clears them again later.
  if (vblank == g_names_at) {
    g_names[0] = St_GetName(0x8000);
    g_names[1] = St_Get1StName(0x8000);
    g_names[2] = St_GetRubiName(0x8000);
  }
  if (vblank == g_kill_at) killProcess(rootProcessId);
  if (vblank >= g_exit_at) ee_request_exit(0);
}

class MainLoop : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(vostHarnessUp({.root = false})); }
  // The game never takes the engine down; each test brings it up afresh.
  void TearDown() override { vostHarnessDown(); }
};

TEST_F(MainLoop, StartUpLoadsTheModulesInOrderWithTheirArguments) {
  const auto& mods = sif_loaded_modules();
  ASSERT_EQ(mods.size(), 12u);
  EXPECT_EQ(sif_reboot_image(), "cdrom0:\\VOST\\IRX\\IOPRP280.IMG;1");
  EXPECT_EQ(mods[0].path, "cdrom0:\\VOST\\IRX\\SIO2MAN.IRX;1");
  EXPECT_EQ(mods[5].path, "cdrom0:\\VOST\\IRX\\CRI_ADXI.IRX;1");
  EXPECT_EQ(mods[5].args, std::string("sbinit=0 spucore=1\0", 20));
  EXPECT_EQ(mods[11].path, "cdrom0:\\VOST\\IRX\\SKMSIN.IRX;1");
  EXPECT_EQ(mods[11].args, std::string("maxtrack=8\0maxentry=8\0", 22));
  EXPECT_EQ(ee_thread_priority(GetThreadId()), 24);  // set by the audio kit's thread set-up
  EXPECT_NE(CameraA, nullptr);
}

TEST_F(MainLoop, TheFirstFrameOnlyCountsThenTheRootBuildsThePassesAndFramesFlip) {
  rootProcessId = initRootTask();
  ASSERT_NE(rootProcessId, nullptr);
  s32 ticks = vostGameTickCount;
  u64 v = ee_vblank_count();
  Idle();
  EXPECT_EQ(vostGameTickCount, ticks + 1);
  EXPECT_EQ(ee_vblank_count(), v);               // nothing ran: no flip
  EXPECT_EQ(searchProcessName("<<< show raster >>>"), nullptr);
  // The passes come once the three first sound-bank sets are loaded (a few frames of disc reads);
  // until then no frame flips.
  int frames = 1;
  for (; frames < 40 && !searchProcessName("<<< show raster >>>"); ++frames) {
    Idle();
    if (!searchProcessName("<<< show raster >>>")) {
      EXPECT_EQ(ee_vblank_count(), v);
    }
  }
  EXPECT_GT(frames, 4);
  EXPECT_NE(searchProcessName("<<< show raster >>>"), nullptr);
  EXPECT_NE(searchProcessName("3D Draw Begin"), nullptr);
  EXPECT_EQ(ee_vblank_count(), v + 1);           // the show-raster pass waited for the blank
  for (int i = 0; i < 70; ++i) Idle();
  EXPECT_NE(searchProcessName("H_GameSeqDraw"), nullptr);
  EXPECT_EQ(VOST_DEBUG_MENU_FLG, 0);
}

TEST_F(MainLoop, TheMillisecondClockFollowsTheFields) {
  u32 ms0 = vostMilliseconds();
  for (int i = 0; i < 60; ++i) ee_wait_vsync();
  u32 ms1 = vostMilliseconds();
  // 60 fields are 1001 ms.
  EXPECT_GE(ms1 - ms0, 1000u);
  EXPECT_LE(ms1 - ms0, 1002u);
}

TEST_F(MainLoop, AnEndedRootIsCreatedAgainWithTheGameReset) {
  g_rename_at = 20;
  g_kill_at = 40;
  g_exit_at = 80;
  g_names_at = 50;
  VOST_WAIT_TMR = 0;  // the game sequence starts at the 61st frame, after the names are read
  ee_set_frame_hook(hook);
  int cycles = 0;
  ProcessRecord* first = nullptr;
  try {
    for (;;) {
      vostMainCycle();
      if (!first) first = rootProcessId;
      ++cycles;
      EXPECT_EQ(existProcess(rootProcessId), 0);
      EXPECT_STREQ(St_GetName(0x8000), "X");
    }
  } catch (const EeExit&) {
  }
  ee_set_frame_hook(nullptr);
  EXPECT_EQ(cycles, 1);
  EXPECT_EQ(existProcess(rootProcessId), 1);
  EXPECT_EQ(g_names[0], static_cast<const char*>("汐坂"_sj));
  EXPECT_EQ(g_names[1], static_cast<const char*>("澪司"_sj));
  EXPECT_EQ(g_names[2], static_cast<const char*>("し＠虚お＠虚さ＠虚か"_sj));
}

TEST_F(MainLoop, HoldingR1AtThe61stFrameChoosesTheDebugMenu) {
  VOST_WAIT_TMR = 0;
  rootProcessId = initRootTask();
  for (int i = 0; i < 30; ++i) Idle();
  pad_host_set_state(0, PAD_R1, 128, 128, 128, 128);
  for (int i = 0; i < 40; ++i) Idle();
  pad_host_set_state(0, 0, 128, 128, 128, 128);
  EXPECT_EQ(VOST_DEBUG_MENU_FLG, 1);
  EXPECT_EQ(searchProcessName("H_GameSeqDraw"), nullptr);
  VOST_DEBUG_MENU_FLG = 0;
}

}  // namespace
