// Enemy status icons: HP changes over ten frames, the gauge's bands, visibility, the marker and the
// action-point digits.
#include "draw_recorder.h"
#include "ui2d/h_blbrd.h"
#include "ui2d/h_dvlicon.h"
#include "ui2d_fixture.h"

namespace {

// Drives icon processes through whole frames of the running engine and checks them from two sides:
// the work record behind a process, and the primitives the device receives. Each test starts with
// an emptied sprite pool, so a sprite it finds was made by its own icons.
class DvlIconTest : public Ui2dTest {
 protected:
  ProcessRecord* owner = nullptr;
  std::vector<Ui2dDrawEvent> ev;

  void SetUp() override {
    Ui2dTest::SetUp();
    H_InitBlbrd();
    for (BlbrdSprite& s : blbrd_block) s = BlbrdSprite{};
    owner = startProcess("icon test owner", 2113, nullptr, nullptr, nullptr);
    ASSERT_TRUE(owner);
  }
  void TearDown() override {
    Ui2dRecord(nullptr);
    killProcess(owner);
    Frames(2);
  }
  static DvlIconWork* W(ProcessRecord* p) { return static_cast<DvlIconWork*>(p->data); }
  // The fixed arguments fix the numbers expected below: position (100, 200), and 7 for the main
  // sprite's animation.
  ProcessRecord* Icon(s32 maxHp, s32 hp, s32 red = 0, s32 apFlag = 0, s32 ap = 0) {
    ProcessRecord* p = startH_DvlIconProc(owner, 100, 200, 3, maxHp, hp, red, 7, apFlag, ap);
    EXPECT_TRUE(p);
    return p;
  }
  // Recording is on for this one frame only, and the events own copies of their vertices, so the
  // returned primitives stay valid when the next call clears the list.
  std::vector<Ui2dDrawEvent> Frame() {
    ev.clear();
    Ui2dRecord(&ev);
    Frames(1);
    Ui2dRecord(nullptr);
    std::vector<Ui2dDrawEvent> prims;
    for (auto& e : ev)
      if (e.kind == 1) prims.push_back(e);
    return prims;
  }
};

TEST_F(DvlIconTest, ANewIconIsHiddenUntilItsOwnerShowsIt) {
  ProcessRecord* p = Icon(100, 100);
  EXPECT_STREQ(p->name, "dvl_icon_test_proc");
  EXPECT_TRUE(Frame().empty());
  DvlIconWork* w = W(p);
  ASSERT_TRUE(w->sprite[0]);
  EXPECT_EQ(w->sprite[0]->group, 2);
  EXPECT_EQ(w->sprite[0]->anim, 7);
  EXPECT_EQ(w->sprite[0]->depth, 297.0f);
  EXPECT_EQ(w->sprite[0]->playMode, BLBRD_PLAY_HIDDEN);
  EXPECT_EQ(w->state, DVLICON_IDLE);
  *H_VisibleDevilIcon(p) = 1;
  // Full HP: the remaining band, the base picture and the frame.
  auto prims = Frame();
  ASSERT_EQ(prims.size(), 3u);
  EXPECT_EQ(w->sprite[0]->playMode, BLBRD_PLAY_LOOP);
  // Vertices 0 and 3 are opposite corners, which give the frame as 32 x 40 pixels starting 4 above
  // the icon's y.
  const RwIm2DVertex& f0 = prims[2].verts[0];
  const RwIm2DVertex& f3 = prims[2].verts[3];
  EXPECT_EQ(f0.x, 100.0f);
  EXPECT_EQ(f0.y, 196.0f);
  EXPECT_EQ(f3.x, 132.0f);
  EXPECT_EQ(f3.y, 236.0f);
  // A z is 65535 minus the depth, so the base picture at 299 lies behind the frame at 298, and the
  // main sprite at 297 is nearer than both.
  EXPECT_EQ(f0.z, 65535.0f - 298.0f);
  EXPECT_EQ(prims[1].verts[0].z, 65535.0f - 299.0f);
  EXPECT_EQ(prims[1].verts[3].x, 131.0f);
  EXPECT_EQ(prims[1].verts[3].y, 231.0f);
}

// The three heights of a case add up to the full 31 pixels of the gauge.
struct GaugeCase {
  s32 maxHp, hp, red;
  s32 lost, redBand, left;  // band heights in pixels
};

TEST_F(DvlIconTest, GaugeBandsFromTheTop) {
  // Lost and red heights round down and the remaining band takes the rest: with 1 of 7 HP left and
  // 1 red, 6 * 31 / 7 gives 26, 1 * 31 / 7 gives 4, and 1 pixel is left over. Red beyond the HP is
  // cut to it: 80 red on 50 HP fills just the 16 pixels under the lost 15.
  const GaugeCase cases[] = {
      {100, 100, 0, 0, 0, 31},  {100, 0, 0, 31, 0, 0},    {100, 50, 80, 15, 16, 0},
      {100, 50, 10, 15, 3, 13}, {30, 29, 0, 1, 0, 30},    {7, 1, 1, 26, 4, 1},
      {0, 0, 0, 0, 0, 31},  // a maximum of 0 counts as 1 and shows full
  };
  for (const GaugeCase& k : cases) {
    SCOPED_TRACE(testing::Message() << "max " << k.maxHp << " hp " << k.hp << " red " << k.red);
    ProcessRecord* p = Icon(k.maxHp, k.hp, k.red);
    *H_VisibleDevilIcon(p) = 1;
    auto prims = Frame();
    // The bands present, in drawing order lost, red, remaining; then base picture and frame.
    std::vector<s32> heights;
    // Adding 2 to the index, not subtracting it from the unsigned size, keeps the loop from
    // running away when fewer than two primitives were drawn.
    for (size_t i = 0; i + 2 < prims.size(); ++i)
      heights.push_back(s32(prims[i].verts[3].y - prims[i].verts[0].y));
    std::vector<s32> want;
    for (s32 h : {k.lost, k.redBand, k.left})
      if (h > 0) want.push_back(h);
    EXPECT_EQ(heights, want);
    // Bands are stacked from the top, with v following their edges.
    f32 y = 200.0f;
    for (size_t i = 0; i + 2 < prims.size(); ++i) {
      EXPECT_EQ(prims[i].verts[0].y, y);
      EXPECT_FLOAT_EQ(prims[i].verts[0].v, (y - 200.0f) / 31.0f);
      y = prims[i].verts[3].y;
      EXPECT_FLOAT_EQ(prims[i].verts[3].v, (y - 200.0f) / 31.0f);
    }
    const DvlIconWork* w = W(p);
    // Without lost HP the first primitive is another band, so its colour would say nothing here.
    if (k.lost) {
      EXPECT_EQ(prims[0].verts[0].r, 128.0f);  // lost HP: dark yellow
    }
    EXPECT_EQ(w->quad[DVLICON_QUAD_RED][0].g, 0.0f);
    EXPECT_EQ(w->quad[DVLICON_QUAD_LEFT][0].b, 0.0f);
    // The icon must be gone before the next case, or its quads would be recorded among the new
    // icon's.
    killProcess(p);
    Frames(1);
  }
}

TEST_F(DvlIconTest, DamageRunsDownOverTenFrames) {
  ProcessRecord* p = Icon(100, 80);
  Frames(1);
  H_DecDevilIcon(p, 25);
  std::vector<s32> steps;
  s32 last = W(p)->hp;
  for (int i = 0; i < 10; ++i) {
    Frames(1);
    steps.push_back(last - W(p)->hp);
    last = W(p)->hp;
  }
  // The total after n frames is 25 * n / 10 rounded down (2, 5, 7, 10 and so on), so the fractions
  // are carried and the tenth frame lands exactly on 25.
  EXPECT_EQ(steps, (std::vector<s32>{2, 3, 2, 3, 2, 3, 2, 3, 2, 3}));
  EXPECT_EQ(W(p)->hp, 55);
  EXPECT_EQ(W(p)->state, DVLICON_IDLE);
  // Healing the same way, stopped at the maximum.
  H_AddDevilIcon(p, 60);
  // At 6 a frame from 55 the maximum is reached on the eighth frame, and the unused rest of the 60
  // is dropped.
  Frames(10);
  EXPECT_EQ(W(p)->hp, 100);
  EXPECT_EQ(W(p)->state, DVLICON_IDLE);
  EXPECT_EQ(W(p)->incPending, 0);
  // Damage beyond the HP stops at 0.
  H_DecDevilIcon(p, 300);
  // 300 over ten frames is 30 a frame: 70, 40, 10, then 0, where the change ends early.
  Frames(4);
  EXPECT_EQ(W(p)->hp, 0);
  EXPECT_EQ(W(p)->state, DVLICON_IDLE);
}

TEST_F(DvlIconTest, ASecondChangeFinishesTheFirstAtOnce) {
  ProcessRecord* p = Icon(100, 100);
  Frames(1);
  H_DecDevilIcon(p, 40);
  Frames(3);  // 4 + 4 + 4 applied
  EXPECT_EQ(W(p)->hp, 88);
  H_DecDevilIcon(p, 10);
  // The 28 still owed land inside the call, before any frame runs, and only the new 10 stay
  // pending.
  EXPECT_EQ(W(p)->hp, 60);
  EXPECT_EQ(W(p)->decPending, 10);
  Frames(10);
  EXPECT_EQ(W(p)->hp, 50);
  // A heal during a decrease: the rest of the decrease lands first.
  H_DecDevilIcon(p, 20);
  Frames(1);
  H_AddDevilIcon(p, 5);
  // One frame took 2 of the 20, so 48 drops by the other 18 to 30 before the heal of 5 starts.
  EXPECT_EQ(W(p)->hp, 30);
  Frames(10);
  EXPECT_EQ(W(p)->hp, 35);
}

TEST_F(DvlIconTest, DamageBeforeTheFirstFrameStillMakesTheSprites) {
  ProcessRecord* p = Icon(50, 50);
  H_DecDevilIcon(p, 10);
  Frames(1);
  EXPECT_TRUE(W(p)->sprite[0]);
  EXPECT_EQ(W(p)->state, DVLICON_DEC);
  // Ten frames in all finish the change, so the frame that makes the sprites counts as one of
  // them.
  Frames(9);
  EXPECT_EQ(W(p)->hp, 40);
}

TEST_F(DvlIconTest, MarkerFollowsTheActiveFlagWhileVisible) {
  ProcessRecord* p = Icon(10, 10);
  H_SetActiveDevilIcon(p, 1);
  Frames(1);
  EXPECT_EQ(W(p)->marker, nullptr);  // hidden: no marker
  *H_VisibleDevilIcon(p) = 1;
  Frames(1);
  BlbrdSprite* m = W(p)->marker;
  ASSERT_TRUE(m);
  EXPECT_EQ(m->group, 0);
  EXPECT_EQ(m->anim, 94);
  EXPECT_EQ(m->depth, 296.0f);
  Frames(1);
  // The marker is kept from frame to frame, not made anew each time.
  EXPECT_EQ(W(p)->marker, m);
  H_SetActiveDevilIcon(p, 0);
  Frames(1);
  EXPECT_EQ(W(p)->marker, nullptr);
  EXPECT_EQ(m->state, BLBRD_ST_DESTROY);
}

TEST_F(DvlIconTest, ActionPointDigits) {
  struct Case {
    s32 ap;
    s32 d[3];
  } cases[] = {{7, {0, 0, 7}}, {123, {1, 2, 3}}, {999, {9, 9, 9}}, {1500, {9, 9, 9}}, {-4, {0, 0, 0}}};
  ProcessRecord* p = Icon(10, 10, 0, 1, 5);
  Frames(1);
  ASSERT_TRUE(W(p)->sprite[3]);
  EXPECT_EQ(W(p)->sprite[3]->anim, 65);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.ap);
    // Digits are replaced by new sprites on each change, even from 999 to 1500 where the same
    // three show, so the old pointer is taken first.
    BlbrdSprite* old = W(p)->sprite[1];
    H_ChgApDevilIcon(p, k.ap);
    Frames(1);
    EXPECT_EQ(old->state, BLBRD_ST_DESTROY);
    for (int i = 0; i < 3; ++i) {
      BlbrdSprite* s = W(p)->sprite[1 + i];
      ASSERT_TRUE(s);
      // Animations 60 to 69 are the digits 0 to 9, hundreds first with leading zeros shown; the
      // value is held within 0 to 999.
      EXPECT_EQ(s->anim, 60 + k.d[i]);
      EXPECT_EQ(s->x, 105.0f + 7.0f * f32(i));
      EXPECT_EQ(s->y, 232.0f);
      EXPECT_EQ(s->depth, 298.0f);
    }
  }
  // Without the AP display there are no digits.
  ProcessRecord* q = Icon(10, 10, 0, 0, 5);
  Frames(1);
  H_ChgApDevilIcon(q, 12);
  Frames(1);
  EXPECT_EQ(W(q)->sprite[1], nullptr);
}

TEST_F(DvlIconTest, MovingAndEndingTheIcon) {
  ProcessRecord* p = Icon(10, 10, 0, 1, 42);
  Frames(1);
  H_SetPosDevilIcon(p, 300, 50);
  Frames(1);
  EXPECT_EQ(W(p)->sprite[0]->x, 300.0f);
  // The tens digit stands 5 + 7 pixels right of the icon's x, so the digits move along with it.
  EXPECT_EQ(W(p)->sprite[2]->x, 312.0f);
  EXPECT_EQ(W(p)->quad[DVLICON_QUAD_BASE][0].x, 300.0f);
  // Taken before the kill because the work record goes with the process, while the sprite's record
  // stays readable in the pool.
  BlbrdSprite* main = W(p)->sprite[0];
  killProcess(p);
  Frames(2);
  EXPECT_FALSE(existProcess(p));
  EXPECT_EQ(main->state, BLBRD_ST_DESTROY);
}

}  // namespace
