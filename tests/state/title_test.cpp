// The title on the sample disc, brought up as the program brings it up: the root process starts the
// game sequence, which starts the title. Played with pad scripts; the frames are compared with
// golden pictures.
#include <gtest/gtest.h>

#include <string>

#include "core/hh_pad.h"
#include "golden.h"
#include "platform/gs/gs.h"
#include "platform/kernel/kernel.h"
#include "platform/pad/pad_script.h"
#include "state/h_gmseq.h"
#include "state/m_title.h"
#include "state/vost_dat.h"
#include "state/screen_fixture.h"

namespace {

class TitleTest : public ScreenTest {
 protected:
  void SetUp() override {
    H_NEXT_GAME_MODE = H_EXEC_GAME_MODE = GM_TITLE;
    H_GAME_MIROTA_FLG = 0;
    ScreenTest::SetUp();
  }
  static TitleDrawWork* screen() {
    ProcessRecord* p = searchProcessName("M_TitleDraw");
    return p ? static_cast<TitleDrawWork*>(p->data) : nullptr;
  }
  static GmSeqWork* seq() { return H_GAME_SEQ_ID ? static_cast<GmSeqWork*>(H_GAME_SEQ_ID->data) : nullptr; }
  static ::testing::AssertionResult Frame(const char* name) {
    GsPicture p = Picture();
    return golden::compare("state", name, p.width, p.height, p.rgba);
  }
};

TEST_F(TitleTest, FromPowerOnTheLogosTheOpeningAndANewGame) {
  PadScript poweron;
  PadScriptError err;
  const std::string path = std::string(VOST_SOURCE_DIR) + "/tests/state/poweron.pad";
  ASSERT_TRUE(pad_script_load(path.c_str(), &poweron, &err)) << pad_script_error_text(path.c_str(), err);
  pad_host_play_script(&poweron);

  // The first logo, fully shown.
  RunUntilBlank(200);
  ASSERT_NE(searchProcessName("M_LogoDraw"), nullptr);
  EXPECT_TRUE(Frame("logo_first"));
  // The four logos end before the opening picture.
  ASSERT_TRUE(RunUntil([] { return searchProcessName("M_LogoDraw") == nullptr; }, 900));
  EXPECT_LT(ee_vblank_count(), 1000u);
  RunFrames(2);
  ASSERT_NE(screen(), nullptr);
  EXPECT_EQ(screen()->logos, 0u);
  // The press at 1150 skips the opening picture; the build-up starts 90 frames later.
  RunUntilBlank(1152);
  ASSERT_EQ(screen()->state, 5);
  EXPECT_EQ(screen()->sub, 1);
  ASSERT_TRUE(RunUntil([] { return screen()->state == 7; }, 100));
  EXPECT_EQ(screen()->sub, 0);
  // START jumps to the finished title; its menu waits with the sight on "初めから".
  RunUntilBlank(1460);
  ASSERT_EQ(screen()->state, 9);
  EXPECT_EQ(screen()->sightX, 100.0f);
  RunUntilBlank(1472);
  EXPECT_EQ(screen()->sightX, 180.0f);
  EXPECT_EQ(*screen()->result, 0);
  RunUntilBlank(1495);
  EXPECT_EQ(screen()->sightX, 100.0f);
  EXPECT_EQ(*screen()->result, 1);
  EXPECT_TRUE(Frame("title_menu"));
  // The shot: the title hands "new game" to the sequence, which starts the introduction.
  ASSERT_TRUE(RunUntil([] { return searchProcessName("M_TitleProc") == nullptr; }, 600));
  EXPECT_EQ(seq()->choice, 0);
  EXPECT_EQ(H_GAME_MIROTA_FLG, 0u);
  ASSERT_TRUE(RunUntil([] { return searchProcessName("H_DmyProc") != nullptr; }, 60));
  EXPECT_EQ(ChkGameFlag(842, "t", 0), 0);
}

TEST_F(TitleTest, TheHiddenTargetOfAClearedGameSwitchesTheLook) {
  // A title after a game: no logos, no opening picture, the finished title at once, the sight on
  // "続きから"; the game has been cleared.
  ASSERT_TRUE(RunUntil([] { return seq() != nullptr; }, 120));
  seq()->logos = 1;
  H_GAME_CLEAR_FLG = 1;
  ASSERT_TRUE(RunUntil([] { return screen() && screen()->state == 9; }, 200));
  EXPECT_EQ(searchProcessName("M_LogoDraw"), nullptr);
  EXPECT_EQ(screen()->sightX, 412.0f);
  EXPECT_EQ(screen()->sightY, 224.0f);
  // Up and left onto the hidden target above the title picture.
  hold(PAD_UP | PAD_LEFT);
  RunFrames(20);
  hold(0);
  RunFrames(2);
  EXPECT_EQ(screen()->sightX, 252.0f);
  EXPECT_EQ(screen()->sightY, 64.0f);
  EXPECT_EQ(screen()->onHidden, 1u);
  BlbrdSprite* normal = screen()->obj[7];
  BlbrdSprite* cleared = screen()->obj[8];
  press(PAD_CIRCLE);
  ASSERT_TRUE(RunUntil([] { return screen()->state == 9; }, 20));
  EXPECT_EQ(screen()->cleared, 1u);
  EXPECT_EQ(cleared->fade[0].a, 255);
  EXPECT_EQ(normal->fade[0].a, 0);
  // Twice: back to the normal look; three times: the cleared look again.
  press(PAD_CIRCLE);
  ASSERT_TRUE(RunUntil([] { return screen()->state == 9; }, 20));
  EXPECT_EQ(screen()->cleared, 0u);
  EXPECT_EQ(normal->fade[0].a, 255);
  EXPECT_EQ(cleared->fade[0].a, 0);
  press(PAD_CIRCLE);
  ASSERT_TRUE(RunUntil([] { return screen()->state == 9; }, 20));
  EXPECT_EQ(screen()->cleared, 1u);
  // L1 puts the sight on "初めから": a new game in the cleared look marks the game for flag 842.
  press(PAD_L1);
  EXPECT_EQ(screen()->sightX, 100.0f);
  press(PAD_CIRCLE);
  ASSERT_TRUE(RunUntil([] { return searchProcessName("M_TitleProc") == nullptr; }, 600));
  EXPECT_EQ(H_GAME_MIROTA_FLG, 1u);
  EXPECT_EQ(seq()->choice, 0);
  ASSERT_TRUE(RunUntil([] { return searchProcessName("H_DmyProc") != nullptr; }, 60));
  EXPECT_EQ(ChkGameFlag(842, "t", 0), 1);
}

TEST_F(TitleTest, WithoutAClearedGameThereIsNoHiddenTargetAndContinueEndsAtOnce) {
  ASSERT_TRUE(RunUntil([] { return seq() != nullptr; }, 120));
  seq()->logos = 1;
  ASSERT_TRUE(RunUntil([] { return screen() && screen()->state == 9; }, 200));
  hold(PAD_UP | PAD_LEFT);
  RunFrames(20);
  hold(0);
  RunFrames(2);
  EXPECT_EQ(screen()->onHidden, 0u);
  press(PAD_CIRCLE);
  RunFrames(12);
  EXPECT_EQ(screen()->state, 9);
  EXPECT_EQ(screen()->cleared, 0u);
  // Shooting "続きから" hands "continue" over and ends the title without the movie.
  press(PAD_R1);
  press(PAD_CIRCLE);
  ASSERT_TRUE(RunUntil([] { return searchProcessName("M_TitleProc") == nullptr; }, 400));
  EXPECT_EQ(seq()->choice, 1);
  EXPECT_EQ(searchProcessName("H_SfdPlay"), nullptr);
}

}  // namespace
