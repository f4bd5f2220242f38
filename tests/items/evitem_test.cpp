// The event item screens: the palette's places and the cursor's wraps as tables, the get mode's
// arrival (with a frame), the selection's results and refusals.
#include <gtest/gtest.h>

#include "golden.h"
#include "items/h_item.h"
#include "pad_steps.h"
#include "platform/text/sjis.h"
#include "state/screen_fixture.h"
#include "state/vost_dat.h"

namespace {

TEST(EvItemPalette, PlacesOfPositions) {
  struct Case {
    s32 p;
    f32 x, y;
  } cases[] = {{0, 168, 69}, {8, 424, 69}, {9, 184, 101}, {44, 296, 325}, {16, 408, 101}, {17, 200, 133}, {42, 280, 293}};
  for (const Case& c : cases) {
    f32 x = 0, y = 0;
    M_EvItem_Place(c.p, &x, &y);
    EXPECT_EQ(x, c.x) << c.p;
    EXPECT_EQ(y, c.y) << c.p;
    s32 col = 0, row = 0;
    M_EvItem_CalcNumWH(c.p, &col, &row);
    EXPECT_EQ(M_EvItem_Position(col, row), c.p);
  }
  EXPECT_EQ(arrEvItemNo[0], 21);
  EXPECT_EQ(arrEvItemNo[1], 39);
  bool seen[EVITEM_COUNT] = {};
  for (s16 n : arrEvItemNo) {
    ASSERT_TRUE(n >= 0 && n < EVITEM_COUNT);
    EXPECT_FALSE(seen[n]) << n;
    seen[n] = true;
  }
  EXPECT_STREQ(strEvItemNameRubi(0), "がくふ"_sj);
}

TEST(EvItemPalette, HeldUnspentItemsOfATheme) {
  Init_StBuff();
  const u64 mask = GetItemTblPtr(ITEM_EVENT_FIRST + 3)->mask;
  EXPECT_EQ(M_EvItem_HitSeaCatNum(mask), 0);
  SetGameFlag(2001 + 3, "t", 0);
  EXPECT_EQ(M_EvItem_HitSeaCatNum(mask), 1);
  SetGameFlag(2101 + 3, "t", 0);
  EXPECT_EQ(M_EvItem_HitSeaCatNum(mask), 0);
}

class EvItemTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    if (HasFatalFailure()) return;
    PadSteps::HoldGameSequence();
    RunFrames(2);
    Init_StBuff();
  }
  static bool Taking(ProcessRecord* p) { return M_EvItemDrawState(p, nullptr, nullptr, nullptr) == 5 && M_EvItemPaletteState(p) == 8; }
};

// The cursor's moves from a place, by the rules of the triangle's rows.
TEST_F(EvItemTest, CursorWraps) {
  for (s32 n = 0; n < EVITEM_COUNT; ++n) SetGameFlag(u16(2001 + n), "t", 0);
  ProcessRecord* p = startM_DngEvItemUseScreen(rootProcessId);
  ASSERT_TRUE(RunUntil([&] { return Taking(p); }, 300));
  auto to = [&](s32 c, s32 r) {
    static_cast<void>(c), static_cast<void>(r);
    s32 col = 0, row = 0;
    M_EvItemDrawState(p, &col, &row, nullptr);
    return std::pair{col, row};
  };
  struct Case {
    u16 button;
    std::pair<s32, s32> want;
  } steps[] = {
      {PAD_UP, {0, 8}},    // from item 1 at row 0: up wraps to row 8
      {PAD_LEFT, {0, 7}},  // row 8, left: row 7 column 0
      {PAD_DOWN, {0, 8}},  {PAD_RIGHT, {1, 7}}, {PAD_DOWN, {0, 8}}, {PAD_DOWN, {4, 0}},
      {PAD_LEFT, {3, 0}},  {PAD_RIGHT, {4, 0}},
  };
  // Start on row 0 (item 1 stands at position 3 of the sample order).
  s32 col = 0, row = 0;
  M_EvItemDrawState(p, &col, &row, nullptr);
  ASSERT_EQ(row, 0);
  for (const Case& s : steps) {
    press(s.button);
    ASSERT_TRUE(RunUntil([&] { return Taking(p); }, 60));
    EXPECT_EQ(to(0, 0), s.want) << s.button;
  }
  // R1 in the dungeon chooser asks for the carried items.
  press(PAD_R1);
  s16 r = 0;
  ASSERT_TRUE(RunUntil([&] { return syncM_DngEvItemUseScreen(p, &r) == 1; }, 200));
  EXPECT_EQ(r, -2);
}

TEST_F(EvItemTest, ChoosingOnlyHeldUnspentItemsOfTheTheme) {
  SetGameFlag(2001 + 1, "t", 0);
  const u64 other = ~GetItemTblPtr(ITEM_EVENT_FIRST + 1)->mask & ((u64(1) << 28) - 1);
  // With a mask it does not share, CIRCLE chooses nothing, and R1 does nothing either.
  ProcessRecord* p = startM_EvItemTradeDraw(rootProcessId, other);
  ASSERT_TRUE(RunUntil([&] { return Taking(p); }, 300));
  press(PAD_CIRCLE);
  press(PAD_R1);
  RunFrames(5);
  EXPECT_EQ(M_EvItemDrawState(p, nullptr, nullptr, nullptr), 5);
  press(PAD_CROSS);
  s16 r = 0;
  ASSERT_TRUE(RunUntil([&] { return syncM_EvItemDraw(p, &r) == 1; }, 200));
  EXPECT_EQ(r, -1);
  // The item's own theme: chosen.
  p = startM_EvItemTradeDraw(rootProcessId, GetItemTblPtr(ITEM_EVENT_FIRST + 1)->mask);
  ASSERT_TRUE(RunUntil([&] { return Taking(p); }, 300));
  press(PAD_CIRCLE);
  ASSERT_TRUE(RunUntil([&] { return syncM_EvItemDraw(p, &r) == 1; }, 200));
  EXPECT_EQ(r, 1);
  // Spent, it is not chosen any more.
  SetGameFlag(2101 + 1, "t", 0);
  p = startM_DngEvItemUseScreen(rootProcessId);
  ASSERT_TRUE(RunUntil([&] { return Taking(p); }, 300));
  press(PAD_CIRCLE);
  RunFrames(5);
  EXPECT_EQ(M_EvItemDrawState(p, nullptr, nullptr, nullptr), 5);
  killProcess(p);
}

TEST_F(EvItemTest, GetModeArrivesAndSetsTheFlag) {
  ProcessRecord* p = startM_ObjGetDraw(rootProcessId, 429);
  ASSERT_TRUE(p);
  ASSERT_TRUE(RunUntil([&] { return M_EvItemPaletteState(searchProcessName("M_EvItemDraw")) == 4; }, 300));
  RunFrames(6);
  GsPicture pic = Picture();
  EXPECT_GOLDEN("items", "evitem_arrival", pic.width, pic.height, pic.rgba);
  EXPECT_EQ(ChkGameFlag(2001 + 28, "t", 0), 1);
  ASSERT_TRUE(RunUntil([] { return Taking(searchProcessName("M_EvItemDraw")); }, 200));
  press(PAD_CIRCLE);
  ASSERT_TRUE(RunUntil([&] { return !existProcess(p); }, 200)) << "the wrapper ends with its screen";
  // An id that is no event item sets no flag and is over at once.
  testing::internal::CaptureStdout();
  ProcessRecord* q = startM_DngEvItemGetScreen(rootProcessId, 600);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("is no event item"), std::string::npos);
  ASSERT_TRUE(RunUntil([&] { return syncM_DngEvItemGetScreen(q) == 1; }, 10));
  for (u16 f = 2001; f < 2101; ++f) EXPECT_EQ(ChkGameFlag(f, "t", 0), f == 2001 + 28 ? 1 : 0) << f;
}

}  // namespace
