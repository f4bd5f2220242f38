// Brings the game up as the program does (console services, engine, middleware) and runs real
// frames of its main loop; a test adds its own drawing process between the draw passes.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "core/vost.h"
#include "core/vostroot.h"
#include "core/vosttask.h"
#include "engine/ps2/skytexcache.h"
#include "platform/dma/dma.h"
#include "platform/gs/gs.h"
#include "platform/kernel/kernel.h"
#include "ui2d/s_font.h"

class GameTest : public ::testing::Test {
 protected:
  void SetUp() override {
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
  void TearDown() override {
    vost_task_reset();
    // The program starts the engine once; a test that starts it again must not leave the fonts
    // holding rasters of the engine that is shut down here.
    for (FntInfoData& f : FntInfo)
      if (f.ras.raster || f.ras.cells) Y_FNTRAS_Free(&f.ras);
    // Rasters that live for the program's life (the numeric font's, set every frame) are still
    // resident in GS memory: the cache lets them go while they exist.
    skyTexCacheCloseCache();
    _rwEngineShutdownForRestart();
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
