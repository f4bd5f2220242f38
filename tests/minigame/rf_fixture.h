// The game brought up on the sample disc with the mini-game started directly (the room's computer is
// not needed): the start controller, the install, then the mini-game's processes, played by pad presses
// frame by frame, with the random generator seeded.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/h_cdvd.h"
#include "core/hh_pad.h"
#include "core/memory.h"
#include "core/vost.h"
#include "core/vostharness.h"
#include "core/vostroot.h"
#include "core/vosttask.h"
#include "engine/core/rwengine.h"
#include "engine/plugins/pending.h"
#include "minigame/rf_main.h"
#include "minigame/rf_work.h"
#include "platform/disc/disc.h"
#include "platform/dma/dma.h"
#include "platform/gs/gs.h"
#include "platform/gs/gs_memory.h"
#include "platform/kernel/kernel.h"
#include "platform/pad/pad.h"
#include "state/h_gmseq.h"
#include "state/vost_dat.h"
#include "ui2d/h_blbrd.h"
#include "ui2d/s_font.h"

class RfGameTest : public ::testing::Test {
 public:
  void PressPublic(u16 button, int after) { Press(button, after); }
  // The title's new game, its scene screen started at a slot of the scene table instead of the opening
  // (the title's continue calls scenes the same way).
  void NewGameAtScene(s32 slot) {
    Press(PAD_CIRCLE, 0);
    ASSERT_EQ(rf_top_code, 5);
    ASSERT_EQ(rf->mode, 0);
    rf->eventWord = 1;
    rf_ScriptEntry_CallScene(0, slot);
  }

 protected:
  ProcessRecord* ctl = nullptr;
  ProcessRecord* game = nullptr;

  void SetUp() override {
    const std::string disc = std::string(VOST_BINARY_DIR) + "/disc";
    ASSERT_TRUE(vostHarnessUp({.disc = disc.c_str()}));
    // R1 held when the root looks at the pad (its 61st frame once its sound banks are in) keeps the
    // game sequence out of the picture, and a process of the test's own keeps the debug menu out.
    pad_host_set_state(0, PAD_R1, 128, 128, 128, 128);
    for (int i = 0; i < 600 && VOST_WAIT_TMR < 61; ++i) Idle();
    ASSERT_GE(VOST_WAIT_TMR, 61);
    vostRootKeep(startProcess("test owner", 2113, nullptr, nullptr, nullptr));
    Idle();
    Release();
    ASSERT_EQ(VOST_DEBUG_MENU_FLG, 1);
    Init_StBuff();
    RpRandomSeed(12345);
  }
  void TearDown() override {
    if (ctl && existProcess(ctl)) killProcess(ctl);
    if (game && existProcess(game)) killProcess(game);
    for (int i = 0; i < 3; ++i) Idle();
    VOST_DEBUG_MENU_FLG = 0;
    vostHarnessDown();
  }

  void Release() { pad_host_set_state(0, 0, 128, 128, 128, 128); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Idle();
  }
  // Presses a button for one frame, then releases it for `after` frames.
  void Press(u16 button, int after = 2) {
    pad_host_set_state(0, button, 128, 128, 128, 128);
    Idle();
    Release();
    Frames(after);
  }
  // The start controller up to status 1, then the mini-game processes (what the room and the game
  // sequence do); false when the controller refused or was cancelled.
  bool Start() {
    ctl = rf_CreateDarivereStart_Controler(nullptr);
    if (!ctl) return false;
    // The carousel takes CIRCLE once its disk has come forward; the install then runs by itself.
    for (int i = 0; i < 100 && rf_tsk_GetDarivereStartStatus(ctl) == 0; ++i) Press(PAD_CIRCLE, 9);
    if (rf_tsk_GetDarivereStartStatus(ctl) != 1) return false;
    game = rf_initDariVereProc(nullptr);
    killProcess(ctl);
    ctl = nullptr;
    return game != nullptr;
  }
  // Runs frames until the top state reaches the title.
  bool ToTitle() {
    for (int i = 0; i < 400 && rf_top_code != 3; ++i) Idle();
    return rf_top_code == 3;
  }
  // The frame buffer the display reads (circuit 1), pixel for pixel, before the display circuits
  // merge their two reads.
  static GsPicture FrameBuffer() {
    GsPicture p;
    const u64 fb = gs_priv_read(GS_DISPFB1);
    const u32 bp = u32(fb & 0x1FF) * 32, bw = u32((fb >> 9) & 0x3F);
    const u32* mem = reinterpret_cast<const u32*>(gs_local_memory());
    p.width = 512;
    p.height = 448;
    p.rgba.resize(512 * 448);
    for (u32 y = 0; y < 448; ++y)
      for (u32 x = 0; x < 512; ++x) p.rgba[y * 512 + x] = mem[gs_addr_psmct32(bp, bw, x, y)] | 0xFF000000u;
    return p;
  }
  static GsPicture Picture() {
    GsPicture p;
    gs_display_picture(&p);
    return p;
  }
};

// Plays the scene screen: CIRCLE every few frames for messages, choices (the first) and prompts (yes),
// and AUTO once in each scripted battle, until `done` holds or the frames run out. Records the message
// numbers the battle showed.
template <class Done>
bool PlayScenes(RfGameTest* t, Done done, int frames, std::vector<s32>* battleMessages = nullptr) {
  for (int i = 0; i < frames; ++i) {
    if (done()) return true;
    const bool inBattle = rf->mode == 256 || (rf->mode == 0 && rf->scn.count > 0 && rf->queue[0].op == 49);
    if (inBattle) {
      if (battleMessages && (battleMessages->empty() || battleMessages->back() != rf->msgShown))
        battleMessages->push_back(rf->msgShown);
      // AUTO is the first command; once chosen the battle runs to its end by itself.
      if (rfbtl->phase == 2 && !rfbtl->autoOn && rf->timer[10] > 8) t->PressPublic(PAD_CIRCLE, 0);
      else Idle();
      continue;
    }
    if (i % 8 == 0) t->PressPublic(PAD_CIRCLE, 0);
    else Idle();
  }
  return done();
}
