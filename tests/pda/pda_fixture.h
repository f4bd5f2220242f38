// The game on the sample disc with the game sequence held still, so that a test's PDA and guild
// screens are the only screens; helpers that reach into the PDA's processes.
#pragma once
#include <gtest/gtest.h>

#include "core/vosttask.h"
#include "pad_steps.h"
#include "pda/m_pda.h"
#include "platform/pad/pad.h"
#include "platform/text/sjis.h"
#include "state/vost_dat.h"
#include "ui2d/h_msgdlg.h"
#include "ui2d/s_chrfnt.h"
#include "ui2d/ui2d_game_fixture.h"

class PdaGameTest : public Ui2dGameTest, public PadSteps {
 protected:
  void SetUp() override {
    Ui2dGameTest::SetUp();
    if (HasFatalFailure()) return;
    HoldGameSequence();
    Init_StBuff();
    St_SetGlobalMapId(0, 0);
  }
  void TearDown() override {
    // Whatever the test left open goes before the engine does.
    // (A kill of a process already ending puts its end off again, so each is killed once.)
    for (const char* n : {"M_PDA_AutoProc", "M_PDAProc", "M_GldAccsProc"})
      for (int i = 0; i < 10; ++i) {
        ProcessRecord* p = searchProcessName(n);
        if (!p) break;
        if (getProcessStat(p) != PROC_STATE_ENDING) killProcess(p);
        Idle();
      }
    pad_host_reset();
    Ui2dGameTest::TearDown();
  }
  template <typename W>
  static W* Work(const char* name) {
    ProcessRecord* p = searchProcessName(name);
    return p ? static_cast<W*>(getProcessData(p)) : nullptr;
  }
  static PDAProcWork* Shell() { return Work<PDAProcWork>("M_PDAProc"); }
  static PDAMenuWork* Menu() { return Work<PDAMenuWork>("M_PDA_MenuDraw"); }
  static PDAKeyWork* Key() { return Work<PDAKeyWork>("M_PDA_KeyDraw"); }
  static bool MenuReady() { return Until([] { return M_PDA_SyncWait(searchProcessName("M_PDAProc")) == 1; }, 400); }
  static bool Closed() { return Until([] { return searchProcessName("M_PDAProc") == nullptr; }, 200); }
};
