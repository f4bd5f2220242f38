// The madame object's effects and the quest effect.
#include <gtest/gtest.h>

#include "battle/pending.h"
#include "dngscript_fixture.h"
#include "dungeon/k_dffctl.h"
#include "dungeon/k_madame.h"
#include "state/vost_dat.h"

namespace {

using dngtest::DngScriptTest;

TEST_F(DngScriptTest, WithoutTheMadameObjectNoEffectStarts) {
  EXPECT_EQ(k_createEnterMadame(owner), nullptr);
  EXPECT_EQ(k_createReturnMadame(owner), nullptr);
  EXPECT_EQ(k_createFadeoutMadame(owner, 10), nullptr);
  EXPECT_EQ(k_createFadeinMadame(owner, 10), nullptr);
}

TEST_F(DngScriptTest, TheEnterEffectPlaysAnimationOneAndTurnsOnlyWhenSheStandsSideways) {
  load("D_SET_OBJ 0,0,0,3,3,2\nEND\n");
  run();
  ProcessRecord* m = k_searchDngObject(0, 0, 0)->first;
  for (s32 playerDir : {2, 3}) {
    St_SetDir(0, u16(playerDir));
    k_dffSetStatus(m, 0x40);
    ProcessRecord* p = k_createEnterMadame(owner);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->name, "effect enter madame");
    EXPECT_EQ(k_dffGetStatus(m) & 0x40u, 0u) << "her loop stops";
    EXPECT_EQ(p->child != nullptr, playerDir == 3) << playerDir;
    for (int i = 0; i < 3; ++i) Idle();
    k_dffResetStatus(m, 0x800);  // the sample has no animation: it ends at once
    for (int i = 0; i < 60 && searchProcessName("effect enter madame"); ++i) Idle();
    EXPECT_EQ(searchProcessName("effect enter madame"), nullptr);
  }
  ProcessRecord* f = k_createFadeinMadame(owner, 5);
  ASSERT_NE(f, nullptr);
  EXPECT_STREQ(f->name, "effect fadeout madame");
}

TEST_F(DngScriptTest, TheQuestEffectRunsItsFlashAndIsReadyAgain) {
  const s32 loaded = D_EFFCTL_PendingLoaded(44);
  ProcessRecord* q = k_createQuestEffect(owner, 0, 3, 3);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(D_EFFCTL_PendingLoaded(44), loaded + 1);
  // The effect is read from its pack before the first request can play it.
  for (int i = 0; i < 240 && !k_questEffectSync(q); ++i) Idle();
  ASSERT_EQ(k_questEffectSync(q), 1);
  for (int round = 0; round < 2; ++round) {
    ASSERT_NE(k_questEffectStart2(q, 0, 4, 4), nullptr);
    EXPECT_EQ(k_questEffectState(q), 2);
    // It plays its script (about a second) before it is ready again.
    for (int i = 0; i < 240 && k_questEffectState(q) != 1; ++i) Idle();
    EXPECT_EQ(k_questEffectState(q), 1) << round;
  }
  killProcess(q);
  for (int i = 0; i < 2; ++i) Idle();
  EXPECT_EQ(D_EFFCTL_PendingLoaded(44), loaded);
}

}  // namespace
