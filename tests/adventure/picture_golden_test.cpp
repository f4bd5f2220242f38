// Pictures of the scene layers on the sample disc: each global fade type half way, the rose effect,
// a 2D background in two display modes under a character picture.
#include <string>

#include "adv_game_fixture.h"
#include "adventure/h_2dbg.h"
#include "adventure/h_bara.h"
#include "adventure/h_chardisp.h"
#include "engine/plugins/pending.h"
#include "golden.h"

namespace {

class PictureTest : public AdvGameTest {
 protected:
  void TearDown() override {
    H_AllReleaseCharDisp();
    AdvGameTest::TearDown();
  }
  // A background and a picture on screen, both ready.
  ProcessRecord* Scene() {
    ProcessRecord* bg = startH_2DBgDraw(nullptr, 0, 1);
    EXPECT_NE(bg, nullptr);
    H_ReadCharDisp(0, 1, 0);
    EXPECT_TRUE(Until([&] { return H_Sync2DBgDraw(bg) && H_ReadSyncDispCharDisp(0); }, 120));
    H_DispCharDisp(0, 0);
    *H_GetDepthPtrCharDisp(0) = 310.0f;
    RunFrames(2);
    return bg;
  }
};

TEST_F(PictureTest, BackgroundModesWithCharacterPicture) {
  ProcessRecord* bg = Scene();
  GsPicture plain = Picture();
  EXPECT_GOLDEN("adventure", "bg_plain_with_picture", plain.width, plain.height, plain.rgba);
  H_SetWRaster2DBG(bg, 12.0f, 4.0f);
  RunFrames(2);
  GsPicture wave = Picture();
  EXPECT_GOLDEN("adventure", "bg_wave_with_picture", wave.width, wave.height, wave.rgba);
  // A fade-out ends the background's process.
  H_FadeOut2DBgDrawl(bg, 5);
  RunFrames(8);
  EXPECT_FALSE(existProcess(bg));
}

TEST_F(PictureTest, FadeTypesHalfWay) {
  Scene();
  for (s32 type = 0; type <= 5; ++type) {
    H_FadeReset();
    RunFrames(1);
    RpRandomSeed(7);  // the line wipe's steps are random: the same ones whatever ran before
    H_ReqFadeOut();
    H_SetFadeType(type);
    H_SetFadeRGB(40, 160, 80);
    // The line wipe covers in about 32 steps and the cut runs on its own clock: half of either.
    RunFrames(type == 5 ? 16 : 15);
    if (type == 5) Until([] { return h_fade_type5.mode == 1 && h_fade_type5.pos[0] < 300.0f; }, 60);
    RunFrames(1);
    GsPicture p = Picture();
    std::string name = "fade_type" + std::to_string(type);
    EXPECT_GOLDEN("adventure", name.c_str(), p.width, p.height, p.rgba);
    EXPECT_EQ(H_SyncFade(), 0) << type;
  }
  // The cut ends as a held black fade, from which a fade-in starts.
  ASSERT_TRUE(Until([] { return H_SyncFade() != 0; }, 120));
  EXPECT_EQ(H_FADE_TYPE, 1);
  H_ReqFadeIn();
  ASSERT_TRUE(Until([] { return H_ChkFadeActive() == 0; }, 60));
}

TEST_F(PictureTest, RoseIris) {
  Scene();
  ProcessRecord* rose = startH_BaraEffectDraw(nullptr);
  ASSERT_NE(rose, nullptr);
  ASSERT_TRUE(Until([&] { return H_BaraState(rose) == 10; }, 400));
  RunFrames(20);
  GsPicture p = Picture();
  EXPECT_GOLDEN("adventure", "rose_iris", p.width, p.height, p.rgba);
  ASSERT_TRUE(Until([&] { return H_SyncBara(rose) != 0; }, 200));
  RunFrames(5);
  EXPECT_EQ(H_BaraState(rose), 12);  // without a parent it rests
  H_FadeOutBara(rose);
  RunFrames(3);
  EXPECT_FALSE(existProcess(rose));
}

}  // namespace
