// The frame loop clears the main camera to the background colour and shows it.
//
// The frame is what the display circuits give (the player's picture). In the game's mode the two
// read circuits show the same buffer a line apart and are merged half and half; the second
// circuit's area is a line shorter, so the last output line is the first circuit's last line
// merged over nothing (black).
#include "game_fixture.h"

namespace {

u32 mergedOverBlack(u32 rgb) {
  u32 out = 0xFF000000u;
  for (int k = 0; k < 3; ++k) out |= ((((rgb >> (8 * k)) & 0xFF) * 128 + 127) / 255) << (8 * k);
  return out;
}

TEST_F(GameTest, EveryFrameIsClearedToTheBackgroundColourAndShown) {
  setVostCameraABg(40, 80, 160, 255);
  runUntilBlank(4);
  GsPicture p = picture();
  ASSERT_EQ(p.width, 512u);
  ASSERT_EQ(p.height, 448u);
  const u32 bg = 40u | 80u << 8 | 160u << 16 | 0xFF000000u;
  size_t wrong = 0;
  for (u32 y = 0; y < 448; ++y)
    for (u32 x = 0; x < 512; ++x) wrong += p.rgba[y * 512 + x] != (y < 447 ? bg : mergedOverBlack(bg));
  EXPECT_EQ(wrong, 0u);
}

}  // namespace
