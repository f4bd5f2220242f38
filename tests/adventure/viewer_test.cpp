// The staff viewers on the sample disc's pictures: "ADV QTVR TEST" through its file menu, picture
// panel and view panel; "BG TEST" turning, blurring, naming the sub-image it cannot read, and
// leaving; the slide rules of the pictures.
#include <string>

#include "adv_game_fixture.h"
#include "adventure/h_chardisp.h"
#include "adventure/i_bg.h"
#include "adventure/y_bgtest.h"
#include "core/vosttask.h"

namespace {

class ViewerTest : public AdvGameTest {
 protected:
  void TearDown() override {
    H_AllReleaseCharDisp();
    AdvGameTest::TearDown();
  }
};

TEST(ViewerRules, PictureOnScreenNearItsPreset) {
  struct Case {
    s32 yaw, preset, want;
  } cases[] = {{149, 149, 2}, {104, 149, 2}, {103, 149, 0}, {-170, 149, 2}, {-166, 149, 0}, {-38, -82, 2},
               {10, -82, 0}};
  for (const Case& c : cases) EXPECT_EQ(Y_CharaDispOnQTVR(c.yaw, c.preset), c.want) << c.yaw << " " << c.preset;
}

TEST_F(ViewerTest, QtvrTestMenuPicturePanelAndViewPanel) {
  ProcessRecord* root = start_Y_BgTestProc();
  ASSERT_NE(root, nullptr);
  ProcessRecord* draw = searchProcessName("Y_BgTestRootDraw");
  ASSERT_NE(draw, nullptr);
  RunFrames(2);
  // A file line opens the chooser (no host folder: it lists nothing); CROSS cancels it, the name stays
  // and the viewer starts.
  Tap(PAD_CIRCLE);
  RunFrames(4);
  Tap(PAD_CROSS);
  RunFrames(2);
  EXPECT_STREQ(Y_BgTestFileName[0], "adv/VR/BG0000.TMX");
  BGHandle* h = nullptr;
  ASSERT_TRUE(Until([&] {
    ProcessRecord* calc = searchProcessName("bg proc");
    h = calc ? static_cast<BGHandle*>(calc->data) : nullptr;
    return h && h->texture;
  }, 120));
  EXPECT_EQ(h->yaw, 149.0f);

  // Picture panel: character 1 into bank 0, read, faded in.
  Tap(PAD_DOWN);
  Tap(PAD_RIGHT);
  Tap(PAD_DOWN);
  Tap(PAD_DOWN);
  Tap(PAD_CIRCLE);
  ASSERT_TRUE(Until([] { return H_ReadSyncDispCharDisp(0) != 0; }, 120));
  EXPECT_EQ(h_char_disp[0].character, 1);
  RunFrames(2);
  Tap(PAD_DOWN);
  Tap(PAD_DOWN);
  Tap(PAD_CIRCLE);
  RunFrames(35);
  EXPECT_EQ(h_char_disp[0].state, 4);
  EXPECT_EQ(h_char_disp[0].rgba[3], 255);

  // View panel: a yaw speed turns the view until R1 stops it.
  Tap(PAD_START);
  Tap(PAD_RIGHT);
  RunFrames(10);
  EXPECT_GT(h->yaw, 149.5f);
  Tap(PAD_R1);
  const f32 yaw = h->yaw;
  RunFrames(3);
  EXPECT_EQ(h->yaw, yaw);
  // A preset turn to the second preset (-38) round the left side ends on the preset.
  Step(PAD_R2);
  Step(PAD_R2 | PAD_RIGHT);
  Step(PAD_R2);
  Step(PAD_R2 | PAD_SQUARE);
  for (int i = 0; i < 45; ++i) Step(PAD_R2);
  Step(0);
  EXPECT_EQ(h->yaw, -38.0f);

  // Back to the picture panel; CROSS ends the viewer's draw process.
  Tap(PAD_START);
  Tap(PAD_START);
  Tap(PAD_CROSS);
  RunFrames(2);
  EXPECT_FALSE(existProcess(draw));
  killProcess(root);
  RunFrames(3);
}

TEST_F(ViewerTest, BgTestTurnsBlursAndLeaves) {
  ProcessRecord* orbin = i_InitTestATVR(nullptr);
  ASSERT_NE(orbin, nullptr);
  ASSERT_NE(gWork.handle, nullptr);
  EXPECT_EQ(gWork.depth, 300.0f);
  testing::internal::CaptureStderr();
  i_ContTex(1);  // the menu's "NO 1": panorama 0 with the blinking sub-image
  ASSERT_TRUE(Until([] { return gWork.handle->pending == 0 && gWork.handle->texture; }, 120));
  // The sub-image's file is on the disc and read, but it is a BMP picture and the engine reads
  // images only through the registered TMX format: the viewer names the file and draws no sub-image.
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("vost: disc: VOL:\\TEST\\ORBIN\\SUBTEX.BMP: no texture could be made of it\n"), std::string::npos)
      << err;
  EXPECT_EQ(gWork.handle->sub[0].texture, nullptr);
  EXPECT_EQ(gWork.handle->sub[0].enabled, 1u);
  ASSERT_TRUE(Until([] { return gWork.sprite != nullptr; }, 120));
  Tap(PAD_RIGHT);
  const f32 yaw = gWork.handle->yaw;
  RunFrames(5);
  EXPECT_NE(gWork.handle->yaw, yaw);
  for (int i = 0; i < 20; ++i) Step(PAD_L2 | PAD_SQUARE);
  EXPECT_EQ(gWork.handle->blur, 16);
  EXPECT_TRUE(gWork.handle->flags & BG_FLAG_BLUR);
  Step(0);
  EXPECT_EQ(gWork.handle->blur, 0);
  // A row past the table changes nothing.
  RwTexture* t = gWork.handle->texture;
  i_ContTex(900);
  EXPECT_EQ(gWork.handle->texture, t);
  Step(PAD_L1 | PAD_L2 | PAD_R1 | PAD_R2);
  RunFrames(3);
  EXPECT_FALSE(existProcess(orbin));
  EXPECT_EQ(gWork.handle, nullptr);
  EXPECT_EQ(gWork.sprite, nullptr);
}

}  // namespace
