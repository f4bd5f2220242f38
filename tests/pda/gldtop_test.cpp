// The guild site's top page: its menu's wrap, the ranking built row by row from the bottom with the
// player's full name, the mail picture replacing the ranking, the dialogs of an empty or full quest
// book, and leaving the site.
#include <gtest/gtest.h>

#include <string>

#include "engine/plugins/rprandom.h"
#include "golden.h"
#include "pda/m_gldtop.h"
#include "pda_fixture.h"
#include "ui2d/h_blbrd.h"

namespace {

class GldTopPage : public PdaGameTest {
 protected:
  static GldTopWork* Top() { return Work<GldTopWork>("M_GldTopProc"); }
  static bool Idle0() { return Until([] { return Top() && Top()->state == 4 && Top()->sub == 0; }, 300); }
  // A cursor key, and the frames until the cursor has arrived.
  static void Move(u16 button) {
    Tap(button);
    ASSERT_TRUE(Idle0());
  }
};

TEST_F(GldTopPage, RankingMailDialogsAndLeaving) {
  GetGeneralGameDataPtr()->day = 0;
  RpRandomSeed(12345);  // the rivals' points draw random numbers
  MakeRankData();
  ASSERT_NE(startM_GldTopProc(nullptr), nullptr);
  ASSERT_TRUE(Idle0());
  // UP from the quest list wraps to the mail, DOWN back.
  Tap(PAD_UP);
  ASSERT_TRUE(Idle0());
  EXPECT_EQ(Top()->cursor, 4);
  Tap(PAD_DOWN);
  ASSERT_TRUE(Idle0());
  EXPECT_EQ(Top()->cursor, 0);
  // The ranking: eleven rows, the points shown once it is built.
  for (s32 k = 0; k < 3; ++k) Move(PAD_DOWN);
  ASSERT_EQ(Top()->cursor, 3);
  Tap(PAD_CIRCLE);
  ASSERT_TRUE(Until([] { return Top()->pointsShown == 1 && Top()->sub == 0; }, 200));
  EXPECT_EQ(Top()->open, 3);
  for (s32 r = 0; r < GLDTOP_RANK_ROWS; ++r) EXPECT_NE(Top()->name[r], nullptr) << r;
  EXPECT_EQ(std::string(M_GldTop_RankName(10)), std::string(St_GetName(ST_PC_ID)) + St_Get1StName(ST_PC_ID));
  Step(0);
  EXPECT_GOLDEN("pda", "guild_top_ranking", 512, 448, Picture().rgba);
  // CIRCLE on the open ranking does nothing; the mail replaces it.
  Tap(PAD_CIRCLE);
  EXPECT_EQ(Top()->sub, 0);
  Move(PAD_DOWN);
  Tap(PAD_CIRCLE);
  ASSERT_TRUE(Until([] { return Top()->open == 4 && Top()->sub == 0; }, 100));
  EXPECT_EQ(Top()->pointsShown, 0);
  EXPECT_EQ(Top()->name[0], nullptr);
  EXPECT_NE(Top()->content[0], nullptr);
  // The report page without an accepted quest: dialog 1, and the page stays with nothing open.
  Move(PAD_DOWN);
  Move(PAD_DOWN);
  ASSERT_EQ(Top()->cursor, 1);
  Tap(PAD_CIRCLE);
  ASSERT_TRUE(Until([] { return Top()->dialog != nullptr; }, 10));
  EXPECT_EQ(Top()->sub, 11);
  // The dialog takes CIRCLE once it is up.
  ASSERT_TRUE(Until([] {
    Tap(PAD_CIRCLE);
    return Top()->sub == 0;
  }, 60));
  EXPECT_EQ(Top()->open, -1);
  // CROSS with nothing open leaves the site.
  Tap(PAD_CROSS);
  EXPECT_TRUE(Until([] { return searchProcessName("M_GldTopProc") == nullptr; }, 60));
}

TEST_F(GldTopPage, RankerNamesOfADamagedSaveAreEmpty) {
  MakeRankData();
  RankEntry* e = GetRankTotalWork(0);
  ASSERT_NE(e, nullptr);
  e->id = 40;
  EXPECT_STREQ(M_GldTop_RankName(0), "");
  e->id = 0;
  EXPECT_STREQ(M_GldTop_RankName(0), "zadazad");
  EXPECT_STREQ(M_GldTop_RankName(11), "");
}

}  // namespace
