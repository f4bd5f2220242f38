// A scene's work without the engine: the scenario work created as a scene start creates it, the
// status store reset, and the message-text and branch files of an assembled scene source in memory.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "adv/advasm.h"
#include "adventure/y_advmes.h"
#include "adventure/y_advscript.h"
#include "core/hh_pad.h"
#include "core/memory.h"
#include "core/vosttask.h"
#include "state/vost_dat.h"

class AdvLogicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vost_task_reset();
    Init_StBuff();
    Y_AdvScenarioAnalyze_Init();
    ASSERT_NE(Y_ASWork, nullptr);
    w = Y_ASWork;
  }
  void TearDown() override {
    Y_AdvMessageProcFree();
    Y_AdvCharaNameFree();
    Y_AdvInpEmotionFree();
    Y_AdvScenarioAnalyze_Free();
    vost_task_reset();
    padinfo[0] = PadInfo{};
  }
  // Puts an assembled scene in place as the read sequence leaves it (both files in, analysing).
  void Load(const std::string& source) {
    res = advasm::assemble(source);
    ASSERT_TRUE(res.ok()) << (res.errors.empty() ? "" : res.errors.front());
    w->mtxData = res.mtx.data();
    w->mtxSize = u32(res.mtx.size());
    w->qzfData = res.qzf.data();
    w->qzfSize = u32(res.qzf.size());
    w->phaseCount = u16(res.qzf[0] | (res.qzf[1] << 8));
    w->qzfReadState = 2;
    w->readState = 3;
    w->text = GetMtxTopPtr(0);
    Y_AdvFlagChange();
  }
  // One interpreter step with these buttons newly pressed.
  void Step(u16 pressed = 0) {
    padinfo[0].pressed = pressed;
    QzfAnalyzeWork(nullptr);
    padinfo[0].pressed = 0;
  }
  // Steps until the interpreter is in `state` (false after `limit` steps).
  bool StepTo(s16 state, int limit = 200) {
    for (int i = 0; i < limit && !w->sceneEnded; ++i) {
      if (w->phaseState == state) return true;
      Step();
    }
    return w->phaseState == state;
  }
  // Runs one command word to its end, `each` after every call (the tasks the command waits on, a
  // frame at a time); returns the calls it took (fetch and analysis included), at most `limit`.
  int RunCommand(const char* text, const char** after, const std::function<void()>& each = {}, int limit = 10000) {
    const char* t = text;
    int calls = 0;
    do {
      t = Y_AdvScenarioAnalyzeCommand(t);
      if (each) each();
      ++calls;
    } while (w->cmdState != 0 && calls < limit);
    *after = t;
    return calls;
  }
  Y_ASWORK* w = nullptr;
  advasm::Result res;
};
