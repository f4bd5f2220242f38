// Free movement: the hit tables, and a preview picture deleted while its texture is still being read.
#include <gtest/gtest.h>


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

}  // namespace
