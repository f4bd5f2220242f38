/*
 * Checks the effect processes that change a billboard sprite over several frames: moves, fades,
 * scaling, colour changes, links and trailing copies. A start function returns a process record,
 * each processMain() call runs one frame, and the tests then read the sprite's fields. They
 * compare values frame by frame or count the calls until the process has gone, so a shift of one
 * frame in an effect's timing fails here.
 */
#include <cmath>

#include "ui2d/h_blbrd.h"
#include "ui2d_fixture.h"

namespace {

class BlbrdEffTest : public Ui2dTest {
 protected:
  void SetUp() override {
    Ui2dTest::SetUp();
    H_InitBlbrd();
    // Some tests find copies by scanning the pool for slots in use, so a sprite left in it would
    // be taken for one. The reset must come before s is created, or it would wipe s.
    for (BlbrdSprite& b : blbrd_block) b = BlbrdSprite{};
    s = H_CreateBlbrd(0, 0, 0, 0, 0, 10);
  }
  BlbrdSprite* s = nullptr;
  // Runs frames until the process has gone; returns the calls of its per-frame function (an ended
  // process is still in the scheduler's ending list for one more frame).
  int RunOut(ProcessRecord* p, int limit = 400) {
    int n = 0;
    // The limit keeps a process that never ends from hanging the test; RunOut then returns 399,
    // which fails the counts expected here. For a process already gone it returns -1, which the
    // EXPECT_LE checks accept.
    while (existProcess(p) && n < limit) {
      processMain();
      ++n;
    }
    return n - 1;
  }
};

TEST_F(BlbrdEffTest, FadeInAndOut) {
  ProcessRecord* p = __startH_BlbrdFadeInDraw(nullptr, s, 0);
  std::vector<int> seen;
  for (int i = 0; i < 30; ++i) {
    processMain();
    seen.push_back(s->fade[2].a);
  }
  // The fade adds 255 / 30 = 8.5 a frame and the fraction is dropped: 8.5, 17 and 25.5 read as 8,
  // 17 and 25. Fading out gives 246.5 and 238 in the same way.
  EXPECT_EQ(seen[0], 8);
  EXPECT_EQ(seen[1], 17);
  EXPECT_EQ(seen[2], 25);
  EXPECT_EQ(seen[29], 255);
  EXPECT_LE(RunOut(p), 2);
  __startH_BlbrdFadeInDraw(nullptr, s, 1);
  processMain();
  EXPECT_EQ(s->fade[0].a, 246);
  processMain();
  EXPECT_EQ(s->fade[0].a, 238);
}

TEST_F(BlbrdEffTest, MovesAndSpiral) {
  ProcessRecord* p = startH_MoveBlbrd(nullptr, s, 1, 10, 0, 2);
  std::vector<f32> xs;
  while (existProcess(p) && xs.size() < 10) {
    processMain();
    xs.push_back(s->x);
  }
  // Only three values are compared, because the loop goes on recording x until the process is
  // gone, which is later than the frame that reaches 10.
  EXPECT_EQ(std::vector<f32>(xs.begin(), xs.begin() + 3), (std::vector<f32>{2, 6, 10}));

  s->x = 0;
  p = startM_MoveBlbrd(nullptr, s, 10, 0, 0.5f);
  xs.clear();
  for (int i = 0; i < 5; ++i) {
    processMain();
    xs.push_back(s->x);
  }
  // A rate of 0.5 halves the distance left each frame. The fifth frame lands on 10 itself instead
  // of 9.6875, so the move does end.
  EXPECT_EQ(xs, (std::vector<f32>{5, 7.5f, 8.75f, 9.375f, 10}));

  s->x = s->y = 0;
  p = startH_LoopMoveBlbrd(nullptr, s, 0, 100, 100, 60, 0, 60);
  processMain();
  // First step: angle 0 + 236 degrees, radius 59.
  const f32 rad = 3.14159265358979f * 236.0f / 180.0f;
  // The cosine of 236 degrees is about -0.559, so x is near 100 - 33 = 67. The radius then shrinks
  // to nothing, which leaves the sprite on the centre.
  EXPECT_NEAR(s->x, 100 + 59 * std::cos(rad), 1e-3);
  RunOut(p);
  EXPECT_NEAR(s->x, 100.0f, 1e-4);
  EXPECT_NEAR(s->y, 100.0f, 1e-4);
}

TEST_F(BlbrdEffTest, AlphaArithmeticAndTimedChanges) {
  for (auto& f : s->fade) f.a = 100;
  // Mode 1 adds and mode 2 subtracts, both held within a byte: 100 + 200 stops at 255 and 100 -
  // 200 at 0, with no wrap round.
  M_SetAlphaBLBRD(1, s, 200);
  EXPECT_EQ(s->fade[3].a, 255);
  for (auto& f : s->fade) f.a = 100;
  M_SetAlphaBLBRD(2, s, 200);
  EXPECT_EQ(s->fade[3].a, 0);

  ProcessRecord* p = startM_ChgAlphaBlbrd(nullptr, s, 4, 0, 200);
  int calls = RunOut(p);
  // First call takes the start, four steps, the sixth sets the target and ends.
  EXPECT_EQ(calls, 6);
  EXPECT_EQ(s->fade[1].a, 200);

  p = startH_HScaleBlbrd(nullptr, s, 10, 3.0f);
  EXPECT_EQ(RunOut(p), 11);
  EXPECT_EQ(s->scaleY, 3.0f);

  // The packed colour has alpha in the top byte, then blue, green and red: 0x80402010 ends as red
  // 0x10, blue 0x40 and alpha 0x80. The first call only sets the start colour.
  p = startM_ChgRgbaBlbrd(nullptr, s, 2, 0xFF000000u, 0x80402010u, 1);
  processMain();
  EXPECT_EQ(s->colour[0].r, 0);
  EXPECT_EQ(s->fade[0].a, 255);
  RunOut(p);
  EXPECT_EQ(s->colour[2].r, 0x10);
  EXPECT_EQ(s->colour[2].b, 0x40);
  EXPECT_EQ(s->fade[2].a, 0x80);

  p = startM_ChgRgbaBlbrd(nullptr, s, 100, 0x00000000u, 0xFFFFFFFFu, 0);
  processMain();
  // Ending early replaces the target too: the next frame shows red 0x77, not a step towards 0xFF.
  endM_ChgRgbaBlbrd(p, 0x00000077u);
  processMain();
  EXPECT_EQ(s->colour[0].r, 0x77);
  EXPECT_LE(RunOut(p), 1);
}

TEST_F(BlbrdEffTest, TrailingCopies) {
  for (auto& f : s->fade) f.a = 240;
  ProcessRecord* p = startM_FollowBlbrd(nullptr, s, 5, 10);
  ASSERT_TRUE(p);
  processMain();
  for (int i = 1; i <= 60; ++i) {
    // The leader's x is the frame number, so a copy's x tells which frame it repeats: 60 - 50 =
    // 10.
    s->x = f32(i);
    processMain();
  }
  // The last copy stands 50 frames behind the leader at alpha a / 6.
  BlbrdSprite* last = nullptr;
  // The copies are not handed back by the start call, so the last is picked out by its depth, 10.5
  // against the leader's 10, with room for float rounding.
  for (BlbrdSprite& b : blbrd_block)
    if (b.inUse && b.depth > 10.45f && b.depth < 10.55f) last = &b;
  ASSERT_TRUE(last);
  EXPECT_EQ(last->x, 10.0f);
  EXPECT_EQ(last->fade[0].a, 40);
  // Five copies are accepted but six are refused with a null process.
  EXPECT_EQ(startM_FollowBlbrd(nullptr, s, 6, 10), nullptr);
  killProcess(p);
  processMain();
  processMain();
  EXPECT_EQ(last->state, BLBRD_ST_DESTROY);
}

// Each effect started on a fresh sprite: where the sprite stands once the process has gone, and how
// many calls of its per-frame function that took.
TEST_F(BlbrdEffTest, EndStates) {
  // Static, so that the lambda below can name it without a capture; a lambda with captures would
  // not convert to the plain function pointer in Case.
  static const f32 kZoom[2] = {2.0f, 0.5f};
  struct Case {
    const char* name;
    ProcessRecord* (*start)(BlbrdSprite*);
    int calls;
    f32 x, y, scaleX, scaleY;
    u8 alpha;
  } cases[] = {
      {"linear move", [](BlbrdSprite* b) { return startH_MoveBlbrd(nullptr, b, 0, 30, -12, 3); }, 4, 30, -12, 1, 1, 255},
      {"accelerating move", [](BlbrdSprite* b) { return startH_MoveBlbrd(nullptr, b, 1, -7, 20, 3); }, 5, -7, 20, 1, 1, 255},
      {"easing move", [](BlbrdSprite* b) { return startM_MoveBlbrd(nullptr, b, 4, 4, 2.0f); }, 3, 4, 4, 1, 1, 255},
      {"zoom", [](BlbrdSprite* b) { return startH_ZoomBlbrd(nullptr, b, 0, kZoom, 4); }, 5, 0, 0, 2, 0.5f, 255},
      {"stretch", [](BlbrdSprite* b) { return startH_HScaleBlbrd(nullptr, b, 3, 0.25f); }, 4, 0, 0, 1, 0.25f, 255},
      {"fade out", [](BlbrdSprite* b) { return __startH_BlbrdFadeInDraw(nullptr, b, 1); }, 31, 0, 0, 1, 1, 0},
      {"alpha change", [](BlbrdSprite* b) { return startM_ChgAlphaBlbrd(nullptr, b, 0, 255, 9); }, 2, 0, 0, 1, 1, 9},
      {"spiral", [](BlbrdSprite* b) { return startH_LoopMoveBlbrd(nullptr, b, 0, 40, 50, 6, 90, 30); }, 7, 40, 50, 1, 1,
       255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BlbrdSprite* b = H_CreateBlbrd(0, 0, 0, 0, 0, 10);
    ASSERT_NE(b, nullptr);
    ProcessRecord* p = c.start(b);
    ASSERT_NE(p, nullptr);
    // A linear move of 3 frames takes 4 calls, a zoom of 4 takes 5 and a spiral of 6 takes 7: one
    // call more than the steps. The accelerating move and the alpha change take two more.
    EXPECT_EQ(RunOut(p), c.calls);
    EXPECT_NEAR(b->x, c.x, 1e-4);
    EXPECT_NEAR(b->y, c.y, 1e-4);
    EXPECT_EQ(b->scaleX, c.scaleX);
    EXPECT_EQ(b->scaleY, c.scaleY);
    for (const BlbrdRGBA& f : b->fade) EXPECT_EQ(f.a, c.alpha);
  }
}

TEST_F(BlbrdEffTest, MovesCutShortLandOnTheirTargets) {
  ProcessRecord* p = startH_MoveBlbrd(nullptr, s, 0, 100, 50, 60);
  processMain();
  EXPECT_LT(s->x, 100.0f);
  // The target is written to the sprite at once, before another frame runs; the process then needs
  // one more call to end, and that call must not move the sprite on.
  H_SetEndMoveBlbrd(p);
  EXPECT_EQ(s->x, 100.0f);
  EXPECT_EQ(s->y, 50.0f);
  EXPECT_EQ(RunOut(p), 1);
  EXPECT_EQ(s->x, 100.0f);

  p = startM_MoveBlbrd(nullptr, s, -20, 5, 0.1f);
  processMain();
  M_SetEndMoveBlbrd(p);
  EXPECT_EQ(s->x, -20.0f);
  EXPECT_EQ(s->y, 5.0f);
  EXPECT_EQ(RunOut(p), 1);
}

TEST_F(BlbrdEffTest, AnAlphaChangeEndsOnceSomethingElseReachedItsTarget) {
  ProcessRecord* p = startM_ChgAlphaBlbrd(nullptr, s, 100, 0, 200);
  processMain();
  processMain();
  // The first call sets the start value 0 and the second adds 200 / 100 = 2.
  EXPECT_EQ(s->fade[0].a, 2);
  M_SetAlphaBLBRD(0, s, 200);
  EXPECT_EQ(RunOut(p), 1);
  EXPECT_EQ(s->fade[3].a, 200);
}

TEST_F(BlbrdEffTest, ALinkCarriesTheFollowerFromTheNextFrameUntilKilled) {
  BlbrdSprite* f = H_CreateBlbrd(0, 0, 0, 0, 0, 10);
  ProcessRecord* p = startM_LinkBlbrd2Blbrd(nullptr, s, f, 5, -3, 1);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->priority, 3144u);
  s->x = 10;
  s->y = 20;
  for (BlbrdRGBA& c : s->fade) c.a = 77;
  processMain();
  EXPECT_EQ(f->x, 15.0f);
  EXPECT_EQ(f->y, 17.0f);
  EXPECT_EQ(f->fade[2].a, 77);
  for (int i = 0; i < 50; ++i) processMain();
  EXPECT_TRUE(existProcess(p));
  killProcess(p);
  processMain();
  processMain();
  EXPECT_FALSE(existProcess(p));
}

TEST_F(BlbrdEffTest, TrailingCopiesHideShowAndGather) {
  s->x = 0;
  ProcessRecord* p = startM_FollowBlbrd(nullptr, s, 2, 3);
  ASSERT_NE(p, nullptr);
  processMain();
  for (int i = 1; i <= 10; ++i) {
    s->x = f32(10 * i);
    processMain();
  }
  std::vector<BlbrdSprite*> copies;
  for (BlbrdSprite& b : blbrd_block)
    if (b.inUse && &b != s) copies.push_back(&b);
  ASSERT_EQ(copies.size(), 2u);
  EXPECT_EQ(copies[0]->x, 70.0f);  // three frames behind
  EXPECT_EQ(copies[1]->x, 40.0f);  // six frames behind
  M_FollowBlbrd_SetVisible(p, 0);
  for (BlbrdSprite* c : copies) EXPECT_EQ(c->playMode, BLBRD_PLAY_HIDDEN);
  M_FollowBlbrd_SetVisible(p, 1);
  for (BlbrdSprite* c : copies) EXPECT_EQ(c->playMode, s->playMode);
  // Gathering drops the delay: after one more frame both copies stand at the leader's 100, not at
  // 70 and 40.
  EXPECT_EQ(M_FollowBlbrd_ResetPos(p), 1);
  processMain();
  for (BlbrdSprite* c : copies) EXPECT_EQ(c->x, 100.0f);
}

TEST_F(BlbrdEffTest, MaskSetAndEnd) {
  RwIm2DVertex strip[4] = {};
  M_SetMaskBlbrd(s, strip, nullptr, strip, nullptr);
  EXPECT_EQ(s->type, BLBRD_TYPE_MASKED);
  // The sprite keeps the caller's pointer, not a copy of the vertices, so a strip must outlive its
  // use as a mask.
  EXPECT_EQ(s->mask[2], strip);
  EXPECT_EQ(s->mask[1], nullptr);
  M_EndMaskBlbrd(s);
  EXPECT_EQ(s->type, BLBRD_TYPE_2D);
}

}  // namespace
