// The mini-game played end to end on the sample disc: install, power-on, title, the opening, walking,
// events, saving, continuing, a scripted battle and the way back to the room.
#include <cstring>

#include "golden.h"
#include "minigame/rf_fixture.h"
#include "platform/text/sjis.h"

namespace {

// Every logical pixel of the 256 x 224 picture is a 2 x 2 block of the 512 x 448 frame.
::testing::AssertionResult TwoByTwo(const GsPicture& p) {
  if (p.width != 512 || p.height != 448) return ::testing::AssertionFailure() << p.width << "x" << p.height;
  for (u32 y = 0; y < 448; y += 2)
    for (u32 x = 0; x < 512; x += 2) {
      u32 c = p.rgba[y * 512 + x];
      if (p.rgba[y * 512 + x + 1] != c || p.rgba[(y + 1) * 512 + x] != c || p.rgba[(y + 1) * 512 + x + 1] != c)
        return ::testing::AssertionFailure() << "block at (" << x << ", " << y << ") is not one colour";
    }
  return ::testing::AssertionSuccess();
}

TEST_F(RfGameTest, InstallPowerOnAndTitleShowTheLowResolutionScreen) {
  ASSERT_TRUE(Start());
  // The install put the files in and marked every name once.
  EXPECT_STREQ(rf_itm_name(26), "ｸｽﾘ@h"_sj);
  EXPECT_EQ(rf_enm_s16(9, 36), 9);
  ASSERT_TRUE(ToTitle());
  Frames(3);
  EXPECT_TRUE(TwoByTwo(FrameBuffer()));
  GsPicture p = Picture();
  EXPECT_GOLDEN("minigame", "title", p.width, p.height, p.rgba);
}

}  // namespace
