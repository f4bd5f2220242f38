// The dungeon's battle words with battles linked: a script in a small area places an enemy and a
// trap, asks for the battle, which really begins under the battle control, tests its targets and
// ends it.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "battle/d_btlctl.h"
#include "battle/d_btltrg.h"
#include "battle/d_btlwk.h"
#include "core/dbgmenu.h"
#include "dngscript_fixture.h"
#include "platform/kernel/kernel.h"
#include "state/vost_dat.h"

namespace {

class DngBattleScriptTest : public dngtest::DngScriptTest {
 protected:
  void SetUp() override {
    DngScriptTest::SetUp();
    vostBattle_debug = 0;
    ctl = D_BTLCTL_StartProc(owner);
    ASSERT_NE(ctl, nullptr);
    BtlTarget* h = D_BTLCTL_GetCtlWork()->hero;
    ASSERT_NE(h, nullptr);
    h->lmap = 0, h->x = 1, h->y = 3, h->dir = 3;
  }
  void TearDown() override {
    if (D_BTLCTL_RunningBattle()) D_BTLCTL_EndBattle();
    for (int i = 0; i < 3; ++i) frame();
    if (ctl) killProcess(ctl);
    for (int i = 0; i < 3; ++i) Idle();
    DngScriptTest::TearDown();
  }
  // The script to its end and then frames until the condition holds; false after the limit.
  bool runUntil(const std::function<bool()>& cond, int limit = 300) {
    run(60);
    for (int i = 0; i < limit && !cond(); ++i) frame();
    return cond();
  }
  // The counter the script's sections set: which of them ran.
  s32 section(const std::string& source) {
    SetGameCounter(7, 0);
    load(source);
    run(60);
    return GetGameCounter(7);
  }
  static constexpr const char* kTests =
      "D_CK_E_DES#GONE,3\nD_CK_ALLE_DES#NOENEMY,\nD_CNT_SET 7,1\nEND\n:GONE,\nD_CNT_SET 7,2\nEND\n"
      ":NOENEMY,\nD_CNT_SET 7,3\nEND\n";

  ProcessRecord* ctl = nullptr;
};

TEST_F(DngBattleScriptTest, AScriptPlacesItsTargetsStartsTheBattleAndEndsIt) {
  EXPECT_EQ(section(kTests), 2) << "no target 3 yet";
  testing::internal::CaptureStdout();
  load("D_LOAD_EMRES 1\nD_LSYNC_EMRES\nD_SET_ENEMY 0,3,0,5,3,1\nD_SET_TRAP 1,4,0,6,5,0\nD_ENTER_BATTLE\nEND\n");
  ASSERT_TRUE(runUntil([] { return D_BTLCTL_RunningBattle() == 1; }));
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(work->runState, 5) << "the script ended without waiting for the battle";
  EXPECT_EQ(D_BTLCTL_SystemSync(), 0) << "its resources loaded";
  EXPECT_NE(out.find("start battle.\n"), std::string::npos) << out;
  EXPECT_NE(out.find("initialize battle.\n"), std::string::npos);
  EXPECT_EQ(ChkGameFlag(2000, "test", __LINE__), 1);
  const BtlTarget* e = D_BTLCTL_SearchTarget(3);
  ASSERT_NE(e, nullptr) << "the id is the second number";
  EXPECT_EQ(e->type, BTLTRG_ENEMY);
  EXPECT_EQ(e->lmap, 0);
  EXPECT_EQ(e->x, 5);
  EXPECT_EQ(e->y, 3);
  EXPECT_EQ(e->dir, 1);
  const BtlTarget* t = D_BTLCTL_SearchTarget(4);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->type, BTLTRG_TRAP);
  EXPECT_EQ(t->x, 6);
  EXPECT_EQ(t->y, 5);
  EXPECT_EQ(D_BTLCTL_ExistEnemy(), 1);
  EXPECT_EQ(D_BTLCTL_SearchTarget(1), nullptr) << "the kind is not an id";

  // Asked again while it runs: no second battle.
  testing::internal::CaptureStdout();
  load("D_ENTER_BATTLE\nEND\n");
  EXPECT_GE(run(10), 3) << "the banner wait's three calls";
  frame();
  out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.find("start battle."), std::string::npos) << out;
  EXPECT_EQ(D_BTLCTL_RunningBattle(), 1);
  EXPECT_EQ(section(kTests), 1) << "the enemy stands";

  testing::internal::CaptureStdout();
  load("D_END_BATTLE\nEND\n");
  ASSERT_TRUE(runUntil([] { return D_BTLCTL_RunningBattle() == 0; }));
  for (int i = 0; i < 3; ++i) frame();
  out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("battle end.\n"), std::string::npos) << out;
  EXPECT_EQ(ChkGameFlag(2000, "test", __LINE__), 0);
  EXPECT_EQ(D_BTLWK_LiveWork(), nullptr);
  EXPECT_NE(D_BTLCTL_SearchTarget(3), nullptr) << "the enemy stays after the battle";

  // Released by the script: the enemy tests jump.
  EXPECT_EQ(section("D_DEL_TRG 3\nD_DEL_ALLTRAP\n" + std::string(kTests)), 2);
  EXPECT_EQ(D_BTLCTL_SearchTarget(4), nullptr) << "every trap released";
  EXPECT_EQ(section(std::string("D_CK_ALLE_DES#NOENEMY,\nD_CNT_SET 7,1\nEND\n:NOENEMY,\nD_CNT_SET 7,3\nEND\n")), 3);
}

}  // namespace
