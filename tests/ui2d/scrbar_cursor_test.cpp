// The rectangle cursor and the scroll bar: what they hand to the device each frame.
#include "draw_recorder.h"
#include "ui2d/h_msgdlg.h"
#include "ui2d/ui2d_draw.h"
#include "ui2d_fixture.h"

namespace {

// Fixture for widgets that draw from their own process. The owner process stands in for the screen
// a widget belongs to, and ev holds the device events of the latest recorded frame.
class WidgetDrawTest : public Ui2dTest {
 protected:
  ProcessRecord* owner = nullptr;
  std::vector<Ui2dDrawEvent> ev;

  void SetUp() override {
    Ui2dTest::SetUp();
    owner = startProcess("widget test owner", 2113, nullptr, nullptr, nullptr);
    ASSERT_TRUE(owner);
  }
  // The recorder is detached first because the frames run after the kill would otherwise still
  // write into ev.
  void TearDown() override {
    Ui2dRecord(nullptr);
    killProcess(owner);
    Frames(2);
  }
  // Runs one frame and returns what was drawn in it.
  std::vector<Ui2dDrawEvent> Frame() {
    // Clearing first limits the result to one frame, and returning a copy keeps an earlier frame's
    // events intact when the test calls this again.
    ev.clear();
    Ui2dRecord(&ev);
    Frames(1);
    Ui2dRecord(nullptr);
    return ev;
  }
  // Events of kind 1 are primitives and carry vertices; kind 0 events are render state changes,
  // read by StateValue.
  static std::vector<Ui2dDrawEvent> Prims(const std::vector<Ui2dDrawEvent>& e) {
    std::vector<Ui2dDrawEvent> out;
    for (auto& x : e)
      if (x.kind == 1) out.push_back(x);
    return out;
  }
  // The last write in the frame wins. A state that was not set gives 0xDEAD, which matches none of
  // the expected values, so a missing state change fails the test.
  static u32 StateValue(const std::vector<Ui2dDrawEvent>& e, s32 state) {
    u32 v = 0xDEAD;
    for (auto& x : e)
      if (x.kind == 0 && x.state == state) v = x.value;
    return v;
  }
};

TEST_F(WidgetDrawTest, RectangleCursorDrawsOneFlatStripAndFollowsItsPosition) {
  // Only the width 40 and height 12 show in the result; the two 99s must not shift the strip away
  // from (100, 50).
  const s32 rect[4] = {99, 99, 40, 12};
  ProcessRecord* cur = H_SetCurProc(owner, 100, 50, rect, 0x80FF2010u, 20);
  ASSERT_TRUE(cur);
  EXPECT_EQ(cur->priority, 3144u);
  EXPECT_STREQ(cur->name, "H CURSOR Draw");
  auto e = Frame();
  auto p = Prims(e);
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].state, rwPRIMTYPETRISTRIP);
  EXPECT_EQ(p[0].raster, nullptr);
  // Strip order is top left, top right, bottom left, bottom right: 100 + 40 = 140 and 50 + 12 =
  // 62.
  const f32 want[4][2] = {{100, 50}, {140, 50}, {100, 62}, {140, 62}};
  for (int k = 0; k < 4; ++k) {
    const RwIm2DVertex& v = p[0].verts[size_t(k)];
    EXPECT_EQ(v.x, want[k][0]);
    EXPECT_EQ(v.y, want[k][1]);
    EXPECT_EQ(v.z, 65535.0f - 20.0f);
    EXPECT_EQ(v.recipZ, Ui2dRecipZ());
    // The colour word holds red in its low byte and alpha in its high byte, so 0x80FF2010 gives
    // 0x10, 0x20, 0xFF, 0x80.
    EXPECT_EQ(v.r, 0x10);
    EXPECT_EQ(v.g, 0x20);
    EXPECT_EQ(v.b, 0xFF);
    EXPECT_EQ(v.a, 0x80);
  }
  EXPECT_EQ(StateValue(e, rwRENDERSTATESRCBLEND), u32(rwBLENDSRCALPHA));
  EXPECT_EQ(StateValue(e, rwRENDERSTATETEXTUREFILTER), 2u);
  H_ChgPosCur(cur, 10, 20);
  p = Prims(Frame());
  ASSERT_EQ(p.size(), 1u);
  // Moving keeps the size: the last corner is 10 + 40 = 50 and 20 + 12 = 32.
  EXPECT_EQ(p[0].verts[3].x, 50.0f);
  EXPECT_EQ(p[0].verts[3].y, 32.0f);
  // State 2 ends it.
  static_cast<CurWork*>(cur->data)->state = 2;
  // The drawing stops in the next frame, and the process is gone by the frame after it.
  EXPECT_TRUE(Prims(Frame()).empty());
  Frames(1);
  EXPECT_FALSE(existProcess(cur));
}

struct BarCase {
  s16 style, max, now, span, length;
  f32 ox, oy, w, h;     // thumb placement from the bar's position
  f32 u0, v0, u1, v1;   // texture rectangle
};

TEST_F(WidgetDrawTest, ScrollBarThumbByStyle) {
  // Offset and length along the track are length * now / max and length * span / max, cut to whole
  // pixels: style 2 gives 100 * 3 / 7 = 42 and 100 * 2 / 7 = 28. Style 6 is the exception, using
  // now and span directly as 5 and 2. Styles 2, 5, 6 and 9 run along x, the others along y.
  const BarCase cases[] = {
      {0, 10, 5, 2, 100, 0, 50, 12, 20, 0.0f, 0.03125f, 0.023f, 37.0f / 512},
      {1, 10, 5, 2, 100, 0, 50, 13, 20, 0.033f, 0.033f, 0.0566f, 37.0f / 512},
      {2, 7, 3, 2, 100, 42, 0, 28, 12, 0.0f, 0.0f, 29.0f / 512, 0.023f},
      {3, 3, 1, 1, 50, 0, 16, 7, 16, 0.064f, 0.033f, 0.078f, 33.0f / 512},
      {4, 3, 2, 1, 50, 0, 33, 7, 16, 0.095f, 0.033f, 0.109f, 33.0f / 512},
      {5, 10, 5, 2, 100, 50, 0, 20, 7, 0.498f, 0.033f, 275.0f / 512, 0.046f},
      {6, 10, 5, 2, 100, 5, 0, 2, 14, 0.0f, 0.0f, 31.0f / 512, 0.023f},
      {7, 10, 5, 2, 100, 0, 50, 10, 20, 0.125f, 0.033f, 0.145f, 37.0f / 512},
      {8, 10, 5, 2, 100, 0, 50, 10, 20, 0.156f, 0.033f, 0.175f, 37.0f / 512},
      {9, 10, 5, 2, 100, 50, 0, 20, 10, 0.375f, 0.046f, 212.0f / 512, 0.066f},
      {10, 10, 5, 2, 100, 0, 50, 13, 20, 0.187f, 0.033f, 0.212f, 37.0f / 512},
      {11, 10, 5, 2, 100, 0, 50, 13, 20, 0, 0, 0, 0},
  };
  for (const BarCase& k : cases) {
    SCOPED_TRACE(testing::Message() << "style " << k.style);
    ProcessRecord* bar = startH_ScrBarDraw(owner, 300, 80, 0xC0FFFFFFu, k.max, k.now, k.span, k.length, k.style, 5);
    ASSERT_TRUE(bar);
    // Two frames for the owner to fill in its values, then a thumb every frame.
    EXPECT_TRUE(Prims(Frame()).empty());
    EXPECT_TRUE(Prims(Frame()).empty());
    auto e = Frame();
    auto p = Prims(e);
    ASSERT_EQ(p.size(), 1u);
    const auto& v = p[0].verts;
    EXPECT_EQ(v[0].x, 300 + k.ox);
    EXPECT_EQ(v[0].y, 80 + k.oy);
    EXPECT_EQ(v[3].x - v[0].x, k.w);
    EXPECT_EQ(v[3].y - v[0].y, k.h);
    EXPECT_EQ(v[1].x, v[3].x);
    EXPECT_EQ(v[2].y, v[3].y);
    EXPECT_FLOAT_EQ(v[0].u, k.u0);
    EXPECT_FLOAT_EQ(v[0].v, k.v0);
    EXPECT_FLOAT_EQ(v[3].u, k.u1);
    EXPECT_FLOAT_EQ(v[3].v, k.v1);
    EXPECT_EQ(v[1].u, v[3].u);
    EXPECT_EQ(v[2].v, v[3].v);
    // Alpha is the top byte of the colour, 0xC0 = 192, and the depth argument 5 gives z = 65535 -
    // 5.
    EXPECT_EQ(v[2].a, 192.0f);
    EXPECT_EQ(v[2].z, 65530.0f);
    EXPECT_EQ(StateValue(e, rwRENDERSTATEDESTBLEND), u32(rwBLENDINVSRCALPHA));
    // A bar left alive would add its thumb to the next style's frame, which must hold exactly one
    // primitive.
    killProcess(bar);
    Frames(1);
  }
}

TEST_F(WidgetDrawTest, ScrollBarFollowsItsOwnersValuesAndDrawsNothingForAnEmptyList) {
  ProcessRecord* bar = startH_ScrBarDraw(owner, 0, 0, 0xFFFFFFFFu, 1, 0, 1, 100, 0, 5);
  ASSERT_TRUE(bar);
  EXPECT_STREQ(bar->name, "H_ScrBarDraw");
  *GetMaxNumPtrH_ScrBarDraw(bar) = 20;
  *GetNowNumPtrH_ScrBarDraw(bar) = 15;
  *GetNowWidthPtrH_ScrBarDraw(bar) = 5;
  *GetAlphaPtrM_ScrBarDraw(bar) = 64;
  // The values set through the pointers replace those given at the start before the first thumb is
  // drawn.
  Frames(2);
  auto p = Prims(Frame());
  ASSERT_EQ(p.size(), 1u);
  // The thumb starts at 100 * 15 / 20 = 75 and is 100 * 5 / 20 = 25 long, so the last page ends
  // exactly at the end of the track.
  EXPECT_EQ(p[0].verts[0].y, 75.0f);
  EXPECT_EQ(p[0].verts[3].y, 100.0f);
  EXPECT_EQ(p[0].verts[0].a, 64.0f);
  *GetMaxNumPtrH_ScrBarDraw(bar) = 0;
  // With a maximum of 0 there is no fraction to place a thumb by. The bar skips drawing but stays
  // alive, so its owner can fill the list later.
  EXPECT_TRUE(Prims(Frame()).empty());
  EXPECT_TRUE(existProcess(bar));
}

}  // namespace
