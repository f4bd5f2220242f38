// The content viewer's size and scroll ranges.
#include <gtest/gtest.h>

#include "pda/m_pda_cont.h"

namespace {

TEST(PdaCont, HeightsAndRanges) {
  // Text rows expect 21 a line plus 12, with a floor of 222 that ten lines just reach: 73 * 21 +
  // 12 = 1545, leaving 1545 - 222 = 1323 to scroll.
  struct Case {
    const char* name;
    s32 lines, memo, pages;
    f32 height, vrange, hrange, hstart;
  } cases[] = {
      {"one line", 1, 0, 0, 222, 0, 0, 0},          {"ten lines", 10, 0, 0, 222, 0, 0, 0},
      {"eleven lines", 11, 0, 0, 243, 21, 0, 0},    {"73 lines", 73, 0, 0, 1545, 1323, 0, 0},
      {"a one-page memo", 0, 1, 1, 512, 290, 0, 0}, {"a two-page memo", 0, 1, 2, 512, 290, 272, 136},
  };
  for (const Case& c : cases) {
    PDAContRange r = M_PDA_Cont_Range(c.lines, c.memo, c.pages);
    EXPECT_EQ(r.height, c.height) << c.name;
    EXPECT_EQ(r.vrange, c.vrange) << c.name;
    EXPECT_EQ(r.hrange, c.hrange) << c.name;
    // The two-page memo starts halfway along its horizontal range, 272 / 2 = 136.
    EXPECT_EQ(r.hstart, c.hstart) << c.name;
  }
}

}  // namespace
