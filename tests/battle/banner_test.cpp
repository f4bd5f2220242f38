// The battle banners' bar shapes by kind and frame, their messages and hold, on the sample disc.
#include <gtest/gtest.h>

#include <cstring>

#include "battle/m_btleffdraw.h"
#include "core/h_snd.h"
#include "core/vost.h"
#include "golden.h"
#include "pad_steps.h"
#include "platform/text/sjis.h"
#include "state/screen_fixture.h"
#include "ui2d/h_blbrd.h"
#include "ui2d/s_chrfnt.h"

namespace {

// The y edges of quad A and B (top, bottom) or their x edges (left, right).
struct Edges {
  f32 a0, a1, b0, b1;
};
// Vertex 0 is read as the top left corner, 1 as the one to its right and 2 as the one below it;
// both helpers rely on that order.
Edges ys(const BtlEffWork& w) { return {w.a[0].y, w.a[2].y, w.b[0].y, w.b[2].y}; }
Edges xs(const BtlEffWork& w) { return {w.a[0].x, w.a[1].x, w.b[0].x, w.b[1].x}; }

// For kind 0 the inner edges move 24 lines a frame for ten frames, then the outer edges follow by
// 26 a frame for eight: at t 9 quad A ends at 10 x 24 = 240, at t 17 it starts at 8 x 26 = 208.
// Opening runs the same moves backwards. Kind 1 sweeps sideways by 32 a frame, so 16 frames cover
// the width of 512. The step returns 1 from the first t after the last move.
TEST(BannerBars, ShapesByKindAndFrame) {
  struct Case {
    const char* what;
    u16 kind;
    s32 opening, t;
    bool xEdges;
    Edges want;
    s32 done;
  } cases[] = {
      {"start 0 closing t0", 0, 0, 0, false, {0, 24, 424, 448}, 0},
      {"start 0 closing t9", 0, 0, 9, false, {0, 240, 208, 448}, 0},
      {"start 0 closing t10", 0, 0, 10, false, {26, 240, 208, 422}, 0},
      {"start 0 closing t17", 0, 0, 17, false, {208, 240, 208, 240}, 0},
      {"start 0 closed t18", 0, 0, 18, false, {208, 240, 208, 240}, 1},
      {"start 0 opening t0", 0, 1, 0, false, {182, 240, 208, 266}, 0},
      {"start 0 opening t7", 0, 1, 7, false, {0, 240, 208, 448}, 0},
      {"start 0 opening t8", 0, 1, 8, false, {0, 216, 232, 448}, 0},
      {"start 0 opening t17", 0, 1, 17, false, {0, 0, 448, 448}, 0},
      {"start 0 open t18", 0, 1, 18, false, {0, 0, 448, 448}, 1},
      {"phase closing t0", 1, 0, 0, true, {0, 32, 480, 512}, 0},
      {"phase closing t15", 1, 0, 15, true, {0, 512, 0, 512}, 0},
      {"skill closed t16", 2, 0, 16, true, {0, 512, 0, 512}, 1},
      {"phase opening t0", 1, 1, 0, true, {0, 480, 32, 512}, 0},
      {"phase opening t15", 1, 1, 15, true, {0, 0, 512, 512}, 0},
      {"phase open t16", 1, 1, 16, true, {0, 0, 512, 512}, 1},
  };
  for (const Case& c : cases) {
    BtlEffWork w{};
    w.kind = c.kind;
    M_BtlEffBarsStart(&w);
    for (s32 t = 0; t <= (c.opening ? 18 : c.t); ++t) M_BtlEffBarsStep(&w, 0, t);  // closed first for an opening
    s32 done = 0;
    // A closing case repeats its last step here, so stepping the same t twice must give the same
    // shape.
    if (c.opening)
      for (s32 t = 0; t <= c.t; ++t) done = M_BtlEffBarsStep(&w, 1, t);
    else
      done = M_BtlEffBarsStep(&w, 0, c.t);
    const Edges e = c.xEdges ? xs(w) : ys(w);
    EXPECT_FLOAT_EQ(e.a0, c.want.a0) << c.what;
    EXPECT_FLOAT_EQ(e.a1, c.want.a1) << c.what;
    EXPECT_FLOAT_EQ(e.b0, c.want.b0) << c.what;
    EXPECT_FLOAT_EQ(e.b1, c.want.b1) << c.what;
    EXPECT_EQ(done, c.done) << c.what;
    if (c.xEdges) {
      EXPECT_FLOAT_EQ(w.a[0].y, 208.0f) << c.what;
      EXPECT_FLOAT_EQ(w.b[3].y, 240.0f) << c.what;
    }
  }
  // The room name fades the band in and out: alpha 4t, 64 when closed, 64 - 4t, 0 when open.
  BtlEffWork w{};
  w.kind = 3;
  M_BtlEffBarsStart(&w);
  EXPECT_FLOAT_EQ(w.a[0].y, 208.0f);
  EXPECT_FLOAT_EQ(w.b[3].y, 240.0f);
  // The steps jump from t 5 straight to t 16, so the alpha must follow from t and the direction
  // alone: 4 x 5 = 20 while closing, 64 - 4 x 3 = 52 while opening. The checks read different
  // vertices and so touch both quads.
  EXPECT_EQ(M_BtlEffBarsStep(&w, 0, 5), 0);
  EXPECT_FLOAT_EQ(w.b[2].a, 20.0f);
  EXPECT_EQ(M_BtlEffBarsStep(&w, 0, 16), 1);
  EXPECT_FLOAT_EQ(w.a[1].a, 64.0f);
  EXPECT_EQ(M_BtlEffBarsStep(&w, 1, 3), 0);
  EXPECT_FLOAT_EQ(w.a[3].a, 52.0f);
  EXPECT_EQ(M_BtlEffBarsStep(&w, 1, 16), 1);
  EXPECT_FLOAT_EQ(w.b[0].a, 0.0f);
}

// Checks both tables at their edges: room 135 and skill 26 still have a text of their own, while
// 136, 27 and the negative numbers fall back to the shared one.
TEST(BannerTexts, RoomAndSkillEntriesOutOfRangeUseTheNoDataText) {
  EXPECT_STREQ(M_BtlEffRoomName(0), "ダミー"_sj);
  for (s32 r = 19; r <= 22; ++r) EXPECT_STREQ(M_BtlEffRoomName(r), "削除"_sj) << r;
  EXPECT_STRNE(M_BtlEffRoomName(135), strM_BtlEff_NoData);
  for (s32 r : {136, 200, 255, -1}) EXPECT_STREQ(M_BtlEffRoomName(r), strM_BtlEff_NoData) << r;
  EXPECT_STREQ(M_BtlEffSkillMsg(26), "【見切り】　正面からの攻撃を回避"_sj);
  EXPECT_STREQ(M_BtlEffSkillMsg(27), strM_BtlEff_NoData);
  EXPECT_STREQ(M_BtlEffSkillMsg(-3), strM_BtlEff_NoData);
}

ProcWord banner_owner_proc(ProcessRecord*) { return PROC_CONTINUE; }

class BannerTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // A fatal failure in the base set-up only returns from that function, so it is asked for here
    // before any frame is run.
    if (HasFatalFailure()) return;
    PadSteps::HoldGameSequence();
    RunFrames(2);
    owner = regProcess__(nullptr, 2113, "test owner", banner_owner_proc, nullptr, nullptr);
  }
  static s32 SeCount(s32 n) {
    s32 k = 0;
    for (const SeVoice& v : H_SeVoice) k += v.active && v.number == n;
    return k;
  }
  ProcessRecord* owner = nullptr;
};

TEST_F(BannerTest, RoomNameBannerHoldsAndClearsItsHandle) {
  ProcessRecord* banner = startM_BtlEffDraw_test(owner);  // room 62 on a grey background
  ASSERT_NE(banner, nullptr);
  BtlEffWork* w = M_BtlEffWork(banner);
  ASSERT_TRUE(RunUntil([&] { return w->state == 3; }, 60));
  EXPECT_EQ(w->hold, 60);
  const s32 len = s32(std::strlen(strM_RoomName[62]));
  ChrFntCanvas* c = S_CHRFNT_Work(w->canvas);
  ASSERT_NE(c, nullptr);
  // The name is centred on x 256 at 8 pixels a byte, so half its width is 4 x len: a name of 10
  // bytes starts at 216.
  EXPECT_FLOAT_EQ(c->x, f32(256 - 4 * len));
  EXPECT_FLOAT_EQ(c->y, 214.0f);
  RunFrames(8);
  GsPicture pic = Picture();
  EXPECT_GOLDEN("battle", "banner_room_half", pic.width, pic.height, pic.rgba);
  ASSERT_TRUE(RunUntil([&] { return w->state == 5; }, 200));
  // Counts the frames spent in state 5. The limit of 100 ends the loop if the banner never leaves
  // that state, and the check for 60 then fails.
  s32 held = 0;
  while (w->state == 5 && held < 100) RunFrames(1), ++held;
  EXPECT_EQ(held, 60);
  EXPECT_TRUE(RunUntil([&] { return !M_BtlEffWork(banner); }, 40));
}

TEST_F(BannerTest, BattleStartBannerSpeaksAndShowsHalfClosed) {
  setVostCameraABg(128, 128, 128, 255);  // the bars are dark: a grey background shows them
  // The log may already hold banners, so the new entry is looked up at the old count.
  const s32 before = vostPendingBannerCount();
  ProcessRecord* banner = startM_BtlEffDraw(owner, 0, 1);
  ASSERT_NE(banner, nullptr);
  EXPECT_EQ(vostPendingBannerCount(), before + 1);
  EXPECT_EQ(vostPendingBanner(before)->index, 1);
  BtlEffWork* w = M_BtlEffWork(banner);
  ASSERT_TRUE(RunUntil([&] { return w->state == 3; }, 60));
  EXPECT_EQ(w->hold, 10);
  RunFrames(9);
  GsPicture pic = Picture();
  EXPECT_GOLDEN("battle", "banner_start_half", pic.width, pic.height, pic.rgba);
  ASSERT_TRUE(RunUntil([&] { return w->state == 4; }, 20));
  EXPECT_EQ(H_SeVoice[3].number - 2761, 41) << "index 1 speaks voice 41";
  // The handle is asked first: w points to the banner's work and may be read only while that work
  // exists.
  ASSERT_TRUE(RunUntil([&] { return !M_BtlEffWork(banner) || w->state == 7; }, 300));
}

// A buddy's skill banner: the band closed, its skill's message (buddy 25's) revealed on it, held
// for as many frames as the message has bytes.
TEST_F(BannerTest, SkillBannerShowsItsMessageOnTheBand) {
  setVostCameraABg(128, 128, 128, 255);
  ProcessRecord* banner = startM_BtlEffDraw(owner, 2, 25);
  ASSERT_NE(banner, nullptr);
  BtlEffWork* w = M_BtlEffWork(banner);
  ASSERT_TRUE(RunUntil([&] { return w->state == 3; }, 60));
  // strlen counts bytes, so a two-byte character adds two frames to the hold.
  const s32 len = s32(std::strlen(M_BtlEffSkillMsg(25)));
  EXPECT_EQ(w->hold, len);
  ASSERT_TRUE(RunUntil([&] { return w->state == 5; }, 200)) << "the message revealed";
  RunFrames(2);
  GsPicture pic = Picture();
  EXPECT_GOLDEN("battle", "banner_skill_message", pic.width, pic.height, pic.rgba);
  s32 held = 0;
  while (w->state == 5 && held < 200) RunFrames(1), ++held;
  // Two frames of the hold had already gone by for the picture before the count began.
  EXPECT_EQ(held, len - 2);
  EXPECT_TRUE(RunUntil([&] { return !M_BtlEffWork(banner); }, 40));
}

}  // namespace
