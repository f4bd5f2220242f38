// Brings the game up as the program does (console services, engine, middleware) and runs real
// frames of its main loop; a test adds its own drawing process between the draw passes.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "core/vost.h"
#include "core/vostroot.h"
#include "core/vosttask.h"
#include "engine/core/rwengine.h"
#include "platform/dma/dma.h"
#include "platform/gs/gs.h"
#include "platform/kernel/kernel.h"
#include "ui2d/h_blbrd.h"
#include "ui2d/s_font.h"

class GameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A test of the 2D layer alone may have left its engine (with the fonts) running in this program:
    // the game brings up its own.
    if (RwEngineInstance && RWSRCGLOBAL(engineStatus) != rwENGINESTATUSIDLE) ShutDown();
    vost_task_reset();
    ee_kernel_init(1);
    ee_gfx_init();
    initializePS2();
    initializeRWG();
    initializeUser();
    rootProcessId = initRootTask();
    // Without a disc the start-up's texture reads fail and leave their error pending; the tests
    // look at the errors of their own calls.
    RwError e;
    RwErrorGet(&e);
  }
  void TearDown() override { ShutDown(); }
  static void ShutDown() {
    vost_task_reset();
    // The program starts the engine once; a test that starts it again must not leave the fonts
    // holding rasters of the engine that is shut down here.
    for (FntInfoData& f : FntInfo)
      if (f.ras.raster || f.ras.cells) Y_FNTRAS_Free(&f.ras);
    _rwEngineShutdownForRestart();
    // The billboard groups' textures went with the engine: the next game starts with every group
    // unloaded.
    for (auto& g : h_blbrd_file) g = BlbrdGroupSlot{};
    // The root's start-up wait counts from zero in the next game: its game sequence (which takes
    // billboard groups of its own) starts only after the wait, as in a program that starts once.
    VOST_WAIT_TMR = 0;
    CameraA = nullptr;
    World[0] = World[1] = nullptr;
    ee_kernel_shutdown();
  }
  // Runs frames of the main loop until `vblanks` vertical blanks have passed since start-up.
  static void runUntilBlank(u64 vblanks) {
    while (ee_vblank_count() < vblanks) Idle();
  }
  static GsPicture picture() {
    GsPicture p;
    gs_display_picture(&p);
    return p;
  }
};
