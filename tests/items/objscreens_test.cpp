// The music collection and the dungeon's object screens started on their own: lock opening, the
// goggles filter, the highlight square and grid.
#include <gtest/gtest.h>

#include <set>

#include "core/h_snd.h"
#include "golden.h"
#include "items/h_shops.h"
#include "pad_steps.h"
#include "state/screen_fixture.h"
#include "state/vost_dat.h"

namespace {

// Runs the music collection, the lock, the goggles filter and the highlight effects one at a time,
// without the dungeon around them. Two plain tests check the lock's plan and the random list by
// value alone. The others start a process under a do-nothing owner, step it by an exact number of
// frames or until a state is reached, and read its work record, the playing music or the drawn
// picture. Exact frame counts are part of what is checked, so an added or dropped frame in a
// screen shows up here.
ProcWord objscreens_owner(ProcessRecord*) { return PROC_CONTINUE; }

TEST(UnlockPlanTable, DurationsAndResults) {
  struct Case {
    s32 math, level;
    s32 duration;
    f32 ratio;
    s32 opens;
  } cases[] = {
      {30, 10, 180, 1.0f, 1}, {20, 20, 300, 1.0f, 1}, {19, 20, 300, 0.95f, 0}, {10, 20, 300, 0.5f, 0},
      {0, 30, 300, 0.1f, 0},  {1, 30, 300, 0.1f, 0},  {10, 0, 136, 1.0f, 1},  {30, 7, 162, 1.0f, 1},
      {25, 10, 192, 1.0f, 1}, {30, 30, 300, 1.0f, 1}, {0, 0, 300, 1.0f, 1},   {30, 1, 126, 1.0f, 1},
  };
  // The lock opens when math is at least the level. The ratio is math / level, held between 0.1
  // and 1: 19 against 20 gives 0.95, and 1 against 30 gives 0.1. For levels from 1 up, the
  // duration fits 120 + 180 * level / math, at most 300: 30 against 7 gives 120 + 42 = 162. The
  // rows with level 0 keep that case from dividing by zero unnoticed.
  for (const Case& c : cases) {
    const UnlockPlan p = M_UnlockPlan(c.math, c.level);
    EXPECT_EQ(p.duration, c.duration) << c.math << " " << c.level;
    EXPECT_FLOAT_EQ(p.ratio, c.ratio) << c.math << " " << c.level;
    EXPECT_EQ(p.opens, c.opens) << c.math << " " << c.level;
  }
}

TEST(RandomList, IsAPermutation) {
  for (s32 n : {1, 2, 10, 378}) {
    // Filled with -1, so an entry the function leaves unwritten shows up as the smallest value.
    std::vector<s16> list(size_t(n), -1);
    M_MakeRandomList(list.data(), n);
    std::set<s16> seen(list.begin(), list.end());
    // n different whole numbers with 0 as the smallest and n - 1 as the largest can only be 0 to n
    // - 1, each once. The largest n, 378, equals the 21 x 18 cells to which the grid is limited.
    EXPECT_EQ(seen.size(), size_t(n));
    EXPECT_EQ(*seen.begin(), 0);
    EXPECT_EQ(*seen.rbegin(), n - 1);
  }
}

class ObjScreenTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    if (HasFatalFailure()) return;
    PadSteps::HoldGameSequence();
    RunFrames(2);
    Init_StBuff();
    owner = regProcess__(nullptr, 2113, "test owner", objscreens_owner, nullptr, nullptr);
  }
  ProcessRecord* owner = nullptr;
};

TEST_F(ObjScreenTest, TheCollectionPlaysAPieceAndRestoresTheMusic) {
  // Flag 3301 + n marks piece n as collected. Only 0 and 7 are set here, so icon 1 has to be
  // missing below.
  SetGameFlag(3301, "t", 0);
  SetGameFlag(3301 + 7, "t", 0);
  // Requested before the collection starts, so that there is a known piece, 5, to come back to
  // when it is left.
  ReqBgm(5);
  ProcessRecord* c = startM_CollectDraw(owner);
  ASSERT_NE(c, nullptr);
  // The work can still be null in the first frames, so it is tested before its state is read.
  ASSERT_TRUE(RunUntil([&] { return M_CollectWork(c) && M_CollectWork(c)->state == 5; }, 200));
  CollectWork* w = M_CollectWork(c);
  EXPECT_NE(w->icon[0], nullptr);
  EXPECT_EQ(w->icon[1], nullptr);
  EXPECT_NE(w->icon[7], nullptr);
  // RIGHT from column 5 wraps to column 0; DOWN from row 1 wraps to row 0.
  press(PAD_DOWN);
  press(PAD_RIGHT);
  EXPECT_EQ(w->selected, 7);
  RunFrames(12);
  GsPicture pic = Picture();
  EXPECT_GOLDEN("items", "collection", pic.width, pic.height, pic.rgba);
  press(PAD_CIRCLE);
  EXPECT_EQ(H_SeVoice[0].number, arrCollectBgm[7]);
  // Six columns make a full turn within the row: 8, 9, 10, 11, 6 and back to 7. DOWN then wraps
  // from row 1 to row 0 in the same column, which is piece 1.
  for (int i = 0; i < 6; ++i) press(PAD_RIGHT);
  EXPECT_EQ(w->selected, 7);
  press(PAD_DOWN);
  EXPECT_EQ(w->selected, 1);
  press(PAD_CIRCLE);  // not collected: nothing plays
  EXPECT_EQ(H_SeVoice[0].number, arrCollectBgm[7]);
  press(PAD_CROSS);
  EXPECT_EQ(H_SeVoice[0].number, 5);
  ASSERT_TRUE(RunUntil([] { return searchProcessName("M_CollectDraw") == nullptr; }, 200));
  EXPECT_EQ(GetCollectName(12), nullptr);
  EXPECT_EQ(GetCollectName(-1), nullptr);
  EXPECT_EQ(GetCollectName(9), strCollectName[9]);
}

TEST_F(ObjScreenTest, TheIntermissionRestoresItsOwnMusic) {
  SetGameFlag(3301, "t", 0);
  ProcessRecord* c = startM_CollectDraw(owner);
  // Called before the first frame has run. The test requests no music of its own, and leaving must
  // bring back 34.
  M_Collect_Intermission(c);
  ASSERT_TRUE(RunUntil([&] { return M_CollectWork(c) && M_CollectWork(c)->state == 5; }, 200));
  press(PAD_CIRCLE);
  press(PAD_CROSS);
  EXPECT_EQ(H_SeVoice[0].number, 34);
}

// The gauge ends at the ratio (50 % for math 10 against level 20) and the lock stays shut; math 30
// against level 10 opens after 180 frames.
TEST_F(ObjScreenTest, LockOpeningSuccessAndFailure) {
  struct Case {
    s32 math, level;
    s32 result;
    const char* golden;
    s32 percent;
  } cases[] = {{30, 10, 1, "unlock_success", 100}, {10, 20, 0, "unlock_failure", 50}, {1, 30, 0, nullptr, 10}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.math);
    // The lock takes the math value from the hero's stored parameter and only the level from the
    // call, so the parameter must be set before the start.
    St_SetParamMathematical(ST_PC_ID, k.math);
    ProcessRecord* lock = startM_UnlockDraw(owner, k.level, 256, 256);
    ASSERT_NE(lock, nullptr);
    ASSERT_TRUE(RunUntil([&] { return M_UnlockWork(lock)->state == 3; }, 100));
    const s32 duration = M_UnlockWork(lock)->duration;
    // State 3 must last through the whole duration and end with the very next frame, which pins
    // the length from both sides.
    RunFrames(duration);
    EXPECT_EQ(M_UnlockWork(lock)->state, 3);
    RunFrames(1);
    ASSERT_EQ(M_UnlockWork(lock)->state, 4);
    // The horizontal scale of sprite 2 is the plan's ratio. Math 1 against level 30 would be about
    // 3 %, but the lower limit makes it 10.
    EXPECT_EQ(s32(100.0f * M_UnlockWork(lock)->sprite[2]->scaleX), k.percent);
    if (k.golden) {
      RunFrames(2);
      GsPicture pic = Picture();
      EXPECT_GOLDEN("items", k.golden, pic.width, pic.height, pic.rgba);
    }
    s32 result = -1;
    // State 4 is not yet the end: the sync call gives 0 until the screen is finished, and only its
    // 1 makes the result valid.
    EXPECT_EQ(syncM_UnlockDraw(lock, &result), 0);
    ASSERT_TRUE(RunUntil([&] { return syncM_UnlockDraw(lock, &result) == 1; }, 200));
    EXPECT_EQ(result, k.result);
    RunFrames(2);
    EXPECT_EQ(searchProcessName("M_UnlockDraw"), nullptr);
  }
}

// Frame 4 of the opening covers rows 112-335 in green; an end asked while opening waits for the
// overlay to be fully open; closing ends the process.
TEST_F(ObjScreenTest, TheGogglesOpenFromTheMiddleAndClose) {
  ProcessRecord* g = startM_GogglesDraw(owner);
  ASSERT_NE(g, nullptr);
  // The counter has moved on to 5 once frame 4 is drawn, so the vertices still hold frame 4: 224
  // rows centred on row 224.
  ASSERT_TRUE(RunUntil([&] { return M_GogglesWork(g)->mode == 1 && M_GogglesWork(g)->frame == 5; }, 10));
  EXPECT_FLOAT_EQ(M_GogglesWork(g)->v[0].y, 112.0f);
  EXPECT_FLOAT_EQ(M_GogglesWork(g)->v[2].y, 336.0f);
  endM_GogglesDraw(g);
  RunFrames(1);  // the screen shows the frame drawn before
  GsPicture pic = Picture();
  EXPECT_GOLDEN("items", "goggles_frame4", pic.width, pic.height, pic.rgba);
  // Red is the low byte and green the next. Green must lead by more than 40, so grey or white
  // scenery does not count as covered.
  auto green = [&](s32 y) {
    const u32 p = pic.rgba[size_t(y) * pic.width + 100];
    const u32 r = p & 0xFF, gr = (p >> 8) & 0xFF;
    return gr > r + 40;
  };
  EXPECT_FALSE(green(100));
  EXPECT_TRUE(green(120));
  EXPECT_TRUE(green(330));
  EXPECT_FALSE(green(345));
  ASSERT_TRUE(RunUntil([&] { return M_GogglesWork(g)->mode == 3; }, 20));
  EXPECT_EQ(M_GogglesWork(g)->frame, 1);  // the closing's first frame has been drawn
  ASSERT_TRUE(RunUntil([] { return searchProcessName("M_GogglesDraw") == nullptr; }, 20));

  g = startM_GogglesDraw(owner);
  // No end is asked for this time, so the overlay reaches mode 2, fully open, and stays there for
  // the picture.
  ASSERT_TRUE(RunUntil([&] { return M_GogglesWork(g)->mode == 2; }, 20));
  RunFrames(2);
  pic = Picture();
  EXPECT_GOLDEN("items", "goggles_on", pic.width, pic.height, pic.rgba);
  endM_GogglesDraw(g);
  ASSERT_TRUE(RunUntil([] { return searchProcessName("M_GogglesDraw") == nullptr; }, 20));
}

TEST_F(ObjScreenTest, TheGridAppearsCellByCellAndVanishesWhenAsked) {
  const ObjDtlRect r{256, 224, 120, 48};  // 5 x 2 cells
  ProcessRecord* grid = startM_ObjEffGridProc(owner, &r);
  ASSERT_NE(grid, nullptr);
  ObjEffGridWork* w = M_ObjEffGridWork(grid);
  EXPECT_EQ(w->count, 10);
  RunFrames(1);  // mode 0
  // Two cells appear per frame, so all 10 are out after five frames. The remaining three show that
  // the count stops there.
  std::vector<s32> shown;
  for (int f = 0; f < 8; ++f) {
    RunFrames(1);
    shown.push_back(w->done);
  }
  EXPECT_EQ(shown[0], 2);
  EXPECT_EQ(shown[1], 4);
  EXPECT_EQ(shown[7], 10);
  s32 active = 0;
  for (s32 i = 0; i < 10; ++i) active += M_ObjEffGridDrawWork(grid)->cell[i].active;
  EXPECT_EQ(active, 10);
  RunFrames(2);
  EXPECT_EQ(w->mode, 2);
  endM_ObjEffGridProc(grid);
  ASSERT_TRUE(RunUntil([] { return searchProcessName("M_ObjEffGridProc") == nullptr; }, 40));
  EXPECT_EQ(searchProcessName("M_ObjEffGridDraw"), nullptr);

  // A rectangle past the screen is held to it: at most 21 x 18 cells; a negative one has none.
  const ObjDtlRect huge{256, 224, 100000, 70000}, negative{256, 224, -50, 80};
  ProcessRecord* big = startM_ObjEffGridProc(owner, &huge);
  // The count is known as soon as the process is started, so both limits are checked without
  // running a frame.
  EXPECT_EQ(M_ObjEffGridWork(big)->count, 21 * 18);
  killProcess(big);
  ProcessRecord* none = startM_ObjEffGridProc(owner, &negative);
  EXPECT_EQ(M_ObjEffGridWork(none)->count, 0);
  killProcess(none);
  RunFrames(2);
}

TEST_F(ObjScreenTest, TheSquareIsDoneOnceGrownAndThePulseComesBackToWhite) {
  const ObjDtlRect r{256, 224, 100, 60};
  ProcessRecord* once = startM_ObjEffSquareDraw(owner, 0, &r);
  ProcessRecord* pulse = startM_ObjEffSquareDraw(owner, 1, &r);
  RunFrames(1);  // set up
  RunFrames(8);  // frames 0-7
  EXPECT_EQ(syncM_ObjEffSquareDraw(once), 0);
  RunFrames(1);  // frame 8: fully grown
  EXPECT_EQ(syncM_ObjEffSquareDraw(once), 1);
  EXPECT_EQ(syncM_ObjEffSquareDraw(pulse), 1);
  // This refers into the one-shot's work, which is gone by the end of the test, so it may be read
  // only before the long runs below. The rectangle is given by its centre: 256 - 50 = 206 on the
  // left and 224 + 30 = 254 at the bottom.
  const ObjEffOutline& o = M_ObjEffSquareWork(once)->outline[0];
  EXPECT_FLOAT_EQ(o.v[0].x, 206.0f);
  EXPECT_FLOAT_EQ(o.v[3].y, 254.0f);
  EXPECT_EQ(o.v[0].r, 255);
  RunFrames(61);  // pulse frames 0-60
  // Half a pulse takes 60 frames: red falls from 255 to 127 and is back at 255 after another 60.
  EXPECT_EQ(M_ObjEffSquareWork(pulse)->outline[0].v[0].r, 127);
  RunFrames(60);
  EXPECT_EQ(M_ObjEffSquareWork(pulse)->outline[0].v[0].r, 255);
  EXPECT_EQ(M_ObjEffSquareWork(once), nullptr);  // the one-shot has faded and ended
  killProcess(pulse);
  RunFrames(2);
}

}  // namespace
