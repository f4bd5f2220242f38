// Free movement: the hit tables, a preview picture deleted while its texture is still being read, and
// the place panel over a loaded layout.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "core/hh_pad.h"
#include "platform/kernel/kernel.h"
#include "state/h_freemv.h"
#include "state/h_gmseq.h"
#include "state/vost_dat.h"
#include "state/screen_fixture.h"

namespace {

TEST(FreeMoveHit, TheFirstRowThatHoldsThePointerDecides) {
  struct Case {
    s32 map;
    f32 x, y;
    s32 want;
  } const cases[] = {
      {0, 29, 16, 0},       {0, 161, 90, 0},    {0, 170, 66, 0},     // both of a place's rectangles, bounds held
      {0, 28.9f, 16, -1},   {0, 108, 117, 3},   {0, 250, 300, -1},
      {1, 210, 140, 21},    // inside destinations 21 and 20 at once: 21's row comes first
      {1, 150, 150, 20},    {1, 450, 70, 25},   {1, 108, 117, -1},   // the graveyard; an inside place on the outside map
      {0, 437, 205, -1},    // destination 19 has no rectangle
  };
  for (const Case& c : cases) EXPECT_EQ(H_FreeMoveHit(c.map, c.x, c.y), c.want) << c.map << " " << c.x << "," << c.y;
}

class PreviewTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    WithoutTheTitle();
  }
};

TEST_F(PreviewTest, DeletedAtAnyStepItLetsGoOfWhatItHolds) {
  // A place without a picture on the disc: the preview rests without a texture, and deleting it
  // destroys none.
  ProcessRecord* none = startH_FreeMovePicDraw(nullptr, 1, 19, 437.0f, 205.0f);
  ASSERT_NE(none, nullptr);
  auto* w = static_cast<FreeMovePicWork*>(none->data);
  for (int i = 0; i < 30 && w->state != 7; ++i) Idle();
  EXPECT_EQ(w->state, 7);
  EXPECT_EQ(w->texture, nullptr);
  killProcess(none);
  RunFrames(3);
  // A preview deleted one frame later each time, from before its file is read to after its picture
  // shows: a read still under way is finished by the deferred release, which then ends.
  for (int wait = 0; wait < 12; ++wait) {
    ProcessRecord* p = startH_FreeMovePicDraw(nullptr, 1, 3, 80.0f, 106.0f);
    ASSERT_NE(p, nullptr);
    RunFrames(wait);
    killProcess(p);
    for (int i = 0; i < 120 && searchProcessName("H_FreeWrapRwTexture"); ++i) Idle();
    EXPECT_EQ(searchProcessName("H_FreeWrapRwTexture"), nullptr) << wait;
    RunFrames(2);
  }
}

// The lunch break of day 1 with its layout as a loaded save holds it (the layout is not made again),
// place 3 open, its slots as the case gives them: the map marks the place when a character stands
// there, and the panel's last position is picked. Each case on a game of its own, as the scene that
// picking starts outlives the panel.
struct PanelCase {
  u8 chr[3];
  s32 talked;  // the only flag that picking sets, -1 none (the place itself is picked)
};
void PrintTo(const PanelCase& c, std::ostream* os) {
  *os << int(c.chr[0]) << "," << int(c.chr[1]) << "," << int(c.chr[2]);
}

class PlacePanelTest : public ScreenTest, public testing::WithParamInterface<PanelCase> {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    WithoutTheTitle();
  }
  static std::vector<s32> flags() {
    std::vector<s32> v;
    for (u16 f = 0; f < ST_GAME_FLAGS; ++f) v.push_back(ChkGameFlag(f, "t", 0));
    return v;
  }
};

TEST_P(PlacePanelTest, OnlyTheLayoutsCharactersArePickedFromALoadedLayout) {
  const PanelCase& c = GetParam();
  Init_StBuff();
  GeneralGameData* g = GetGeneralGameDataPtr();
  g->day = g->layoutDay = 1;
  g->daypart = g->layoutPart = 0;
  for (RayoutPlace& p : StBuff._RayoutTbl)
    for (u8& ch : p.chr) ch = 0xFF;
  for (s32 i = 0; i < 3; ++i) StBuff._RayoutTbl[3].chr[i] = c.chr[i];
  SetGameFlag(703, "t", 0);
  ProcessRecord* fm = startH_FreeMoveDraw(nullptr);
  ASSERT_NE(fm, nullptr);
  auto* w = static_cast<FreeMoveWork*>(fm->data);
  ASSERT_TRUE(RunUntil([&] { return w->state == 5 && w->markers; }, 600));
  RunFrames(2);
  EXPECT_EQ(static_cast<FreeMoveMiniWork*>(w->markers->data)->marker[3] != nullptr, c.talked >= 0);
  // The pointer over place 3, in the left half: the panel opens on the right, and its positions go
  // from the title bar leftwards.
  w->x = 100.0f;
  w->y = 115.0f;
  ASSERT_TRUE(RunUntil([&] {
    return w->preview && w->dest == 3 && static_cast<FreeMovePicWork*>(w->preview->data)->state == 5;
  }, 120));
  press(PAD_CIRCLE);
  ASSERT_EQ(w->state, 11);
  ASSERT_NE(w->panel, nullptr);
  auto* lp = static_cast<LayoutPicWork*>(w->panel->data);
  ASSERT_TRUE(RunUntil([&] { return lp->state == 2 && lp->cursor; }, 60));
  const std::vector<s32> before = flags();
  press(PAD_LEFT);
  press(PAD_LEFT);
  // Taken in the frame the panel takes the press, before a scene starts.
  hold(PAD_CIRCLE);
  ASSERT_TRUE(RunUntil([&] { return lp->state != 2; }, 5));
  const std::vector<s32> after = flags();
  hold(0);
  RunFrames(2);
  for (s32 f = 0; f < ST_GAME_FLAGS; ++f) EXPECT_EQ(after[f] != before[f], f == c.talked) << "flag " << f;
}

INSTANTIATE_TEST_SUITE_P(
    Slots, PlacePanelTest,
    testing::Values(PanelCase{{3, 0xFF, 0xFF}, 803},     // as the layout makes them
                    PanelCase{{42, 0xFF, 0xFF}, -1},     // not a character: 842 would mark a cleared game
                    PanelCase{{0xFF, 3, 0xFF}, 803},     // a gap before a character: 799 would be set
                    PanelCase{{200, 0xFF, 0xFF}, -1},    // not a character either
                    PanelCase{{0xFF, 0xFF, 0xFF}, -1}));  // nobody

}  // namespace
