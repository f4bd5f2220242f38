// A dungeon visit on the sample disc driven by the pad: the harness up with the game sequence held,
// one action of the player at a time, the battle's turns ended by SELECT, and the HUD's visible flags
// watched.
#pragma once
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "adventure/h_fade.h"
#include "battle/d_btlctl.h"
#include "battle/d_btlwk.h"
#include "battle/pending.h"
#include "core/hh_pad.h"
#include "core/vostharness.h"
#include "dungeon/h_btlvital.h"
#include "dungeon/h_cmdicon.h"
#include "dungeon/h_radar.h"
#include "dungeon/h_talkbuddy.h"
#include "dungeon/h_voice.h"
#include "dungeon/k_dngmain.h"
#include "dungeon/k_dngwk.h"
#include "dungeon/k_frame.h"
#include "dungeon/pending.h"
#include "pad_steps.h"
#include "state/h_gmseq.h"
#include "state/vost_dat.h"

class VisitTest : public ::testing::Test, protected PadSteps {
 protected:
  void SetUp() override {
    const std::string disc = std::string(VOST_BINARY_DIR) + "/disc";
    H_FadeReset();
    ASSERT_TRUE(vostHarnessUp({.disc = disc.c_str()}));
    HoldGameSequence();
    for (int i = 0; i < 120; ++i) Step();
  }
  void TearDown() override {
    H_FadeReset();
    vostHarnessDown();
  }
  static DngWk* wk() { return k_getDngWk(); }
  // One action by the pad: the buttons held for a frame, then released until the player frame
  // controller is idle again with nothing queued.
  bool Act(u16 buttons, int limit = 300) {
    Step(buttons);
    return Until(
        [&] {
          const FrameCtrl* f = k_frameGetCtrl(wk()->frameCtl);
          return f && f->state == 3 && f->commandNum == 0;
        },
        limit);
  }
  // Quarter turns to the left until the player faces the direction.
  void Face(u16 dir) {
    for (int i = 0; i < 4 && St_GetDir(0) != dir; ++i) ASSERT_TRUE(Act(PAD_LEFT));
    ASSERT_EQ(St_GetDir(0), dir);
  }
  // The hero given the HP of a started game (its body parameter sets the maximum), so that it lives
  // through the enemy's strikes in the battles the visits meet.
  static void GiveTheHeroHp() {
    St_SetParamHp(ST_PC_ID, 200);
    St_SetMaxHp(0, 2000);
    St_SetHp(0, 2000);
  }
  // SELECT at every hero turn until `turns` of them have ended, then the battle ended as a script's
  // END_BATTLE ends it (area 63's own script ends it only once no enemy is left); false after the
  // limit.
  static bool EndTheBattleAfterTurns(s32 turns = 3, int limit = 3000) {
    for (int i = 0; i < limit && D_BTLCTL_RunningBattle(); ++i) {
      const BtlWork* b = D_BTLCTL_GetBtlWork();
      const bool ready = b && b->state == 7 && D_BTLWK_EnebleHeroMove() && (b->flags & 0x2);
      if (ready && b->turnCount >= turns) {
        D_BTLCTL_EndBattle();
        Step();
        continue;
      }
      Step(ready ? PAD_SELECT : 0);
      if (ready) Step();
    }
    return D_BTLCTL_RunningBattle() == 0;
  }
  // The visit's main process until it reaches the state; false after the limit.
  bool ToState(ProcessRecord* main, u32 state, int limit = 1500) {
    return Until(
        [&] {
          Watch();
          return existProcess(main) && k_dungeonMainState(main) >= state;
        },
        limit);
  }
  // The HUD pieces show their visible flag (the buddy panel its display flag) in their work: each
  // frame's flag is turned into a record of hide and show calls, stamped with the tick of the frame
  // that changed it (the tick has moved on when the frame is over).
  void Watch() {
    const BtlVitalWork* v = H_BtlVitalWork(wk()->vital);
    const VoiceMeterWork* m = H_VoiceWork(wk()->voice);
    const RadarWork* r = H_RadarWork(wk()->radar);
    const CmdIconWork* c = H_CmdIconWork(wk()->cmdIcon);
    const TalkBuddyWork* b = H_TalkBuddyWork(wk()->buddyPanel);
    const struct {
      const char* piece;
      s32 now;
    } pieces[] = {{"H_BtlVitalDraw", v ? v->visible : -1},
                  {"H_VoiceDraw", m ? m->visible : -1},
                  {"H_RadarDraw", r ? r->visible : -1},
                  {"H_CmdIconDraw", c ? c->visible : -1},
                  {"H_TalkBuddyTask", b ? s32(b->disp) : -1}};
    for (size_t i = 0; i < std::size(pieces); ++i) {
      const s32 now = pieces[i].now;
      if (now != seen[i] && now >= 0 && seen[i] >= 0) watched.push_back({pieces[i].piece, now, u32(vostGameTickCount) - 1});
      seen[i] = now;
    }
  }
  struct Watched {
    std::string piece;
    s32 value;
    u32 frame;
  };
  std::vector<Watched> watched;
  s32 seen[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
};

// A visit started by the game sequence itself: the title left at once for a new game, whose first
// mode is replaced by the one the test asks for, on the day it asks for, before the sequence
// dispatches it.
class SequenceVisitTest : public VisitTest {
 protected:
  void SetUp() override {
    const std::string disc = std::string(VOST_BINARY_DIR) + "/disc";
    H_FadeReset();
    ASSERT_TRUE(vostHarnessUp({.disc = disc.c_str()}));
  }
  static GmSeqWork* seq() {
    return H_GAME_SEQ_ID ? static_cast<GmSeqWork*>(getProcessData(H_GAME_SEQ_ID)) : nullptr;
  }
  // Frames until the sequence waits to dispatch the new game's first mode, which becomes `mode` on
  // `day`; false when the sequence never came there.
  static bool NewGameTo(u16 mode, s16 day, int limit = 900) {
    for (int i = 0; i < limit; ++i) {
      if (ProcessRecord* t = searchProcessName("M_TitleProc"); t && getProcessStat(t) != PROC_STATE_ENDING)
        killProcess(t);
      if (const GmSeqWork* w = seq(); w && w->state == 25 && w->wait > 1) {
        GetGeneralGameDataPtr()->day = day;
        H_SetNextGmSeq(mode);
        return true;
      }
      Step();
    }
    return false;
  }
  // Frames until the sequence has started the dungeon's main process; null after the limit.
  static ProcessRecord* Dispatched(int limit = 30) {
    for (int i = 0; i < limit; ++i) {
      Step();
      if (ProcessRecord* m = searchProcessName("dungeon main proc")) return m;
    }
    return nullptr;
  }
};
