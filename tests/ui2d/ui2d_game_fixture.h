// The game brought up as the program does (console services, engine, middleware) on the sample disc,
// running real frames of its main loop: the draw passes that the root process builds draw what a test
// puts on the 2D layer, and the displayed frame is read back as a picture.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/h_cdvd.h"
#include "core/vost.h"
#include "core/vostroot.h"
#include "core/vosttask.h"
#include "engine/core/rwengine.h"
#include "platform/disc/disc.h"
#include "platform/dma/dma.h"
#include "platform/gs/gs.h"
#include "platform/kernel/kernel.h"
#include "ui2d/h_blbrd.h"
#include "ui2d/s_font.h"

class Ui2dGameTest : public ::testing::Test {
 public:
  // Test processes draw only while this is set.
  static inline bool drawing = true;

 protected:
  void SetUp() override {
    // A test of the 2D layer alone may have left the engine running in this program.
    if (RwEngineInstance && RWSRCGLOBAL(engineStatus) != rwENGINESTATUSIDLE) ShutDown();
    vost_task_reset();
    drawing = true;
    const std::string disc = std::string(VOST_BINARY_DIR) + "/disc";
    ASSERT_TRUE(disc_set_root(disc.c_str())) << disc << " (built by the sample_disc target)";
    ee_kernel_init(1);
    ee_gfx_init();
    initializePS2();
    initializeRWG();
    initializeUser();
    rootProcessId = initRootTask();
    ASSERT_NE(rootProcessId, nullptr);
  }
  void TearDown() override {
    // Nothing more is drawn: a few frames retire every DMA reference to the test's textures before
    // the engine goes down with them.
    drawing = false;
    h_blbrd_ptr = h_blbrd_last_ptr = h_blbrd2_ptr = h_blbrd2_last_ptr = nullptr;
    for (int i = 0; i < 3; ++i) Idle();
    ShutDown();
  }
  static void ShutDown() {
    vost_task_reset();
    _rwEngineShutdownForRestart();
    CameraA = nullptr;
    World[0] = World[1] = nullptr;
    // The fonts' glyph rasters went with the engine; the next start-up must not free them again.
    for (auto& f : FntInfo) f.ras = FntRasManager{};
    // So did the billboard groups' textures: the next game starts with every group unloaded.
    for (auto& g : h_blbrd_file) g = BlbrdGroupSlot{};
    // The root's start-up wait counts from zero in the next game: its game sequence (which takes
    // billboard groups of its own) starts only after the wait, as in a program that starts once.
    VOST_WAIT_TMR = 0;
    ee_kernel_shutdown();
  }
  // Runs frames of the main loop until `vblanks` vertical blanks have passed since start-up.
  static void RunUntilBlank(u64 vblanks) {
    while (ee_vblank_count() < vblanks) Idle();
  }
  static void RunFrames(int n) {
    for (int i = 0; i < n; ++i) Idle();
  }
  // Runs frames until the billboard group is ready (its pack and textures read); false after `limit`.
  static bool LoadGroup(s32 group, int limit = 60) {
    _H_SetupBlbrdFile(group, "test", __LINE__);
    for (int i = 0; i < limit && H_ChkSetupEndBlbrd(group) != 1; ++i) Idle();
    return H_ChkSetupEndBlbrd(group) == 1;
  }
  static GsPicture Picture() {
    GsPicture p;
    gs_display_picture(&p);
    return p;
  }
};
