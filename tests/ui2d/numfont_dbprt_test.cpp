/*
 * Checks the number font and the debug text by what they queue, store and draw. S_NumFontPrint
 * writes quads at the global PNowDrawObjectBuffer, and S_NumFontFlush draws them and rewinds that
 * pointer. Debug text, on the grid or at a pixel position, waits for H_DbgPrintDraw. Draws are
 * recorded in events, which DebugGrid clears before each draw it measures.
 */
#include "draw_recorder.h"
#include "ui2d/h_dbprt.h"
#include "ui2d/s_numfont.h"
#include "ui2d_fixture.h"

namespace {

class NumFontTest : public Ui2dTest {
 protected:
  void SetUp() override {
    Ui2dTest::SetUp();
    PNowDrawObjectBuffer = DrawObjectBuffer;
    Ui2dRecord(&events);
  }
  // The recorder holds a pointer to this fixture's events, so it must let go before the fixture is
  // destroyed.
  void TearDown() override { Ui2dRecord(nullptr); }
  std::vector<Ui2dDrawEvent> events;
  size_t Queued() const { return size_t(PNowDrawObjectBuffer - DrawObjectBuffer); }
};

TEST_F(NumFontTest, QueuesVisibleCharactersAndAdvancesOverTheRest) {
  // The result counts characters printed, not quads: the padding space counts but queues nothing.
  EXPECT_EQ(S_NumFontPrint(0, 0xFFFFFFFFu, "%2d", 7, 0.0f, 0.0f, 10.0f, 0.0f), 2);
  ASSERT_EQ(Queued(), 1u);
  EXPECT_EQ(DrawObjectBuffer[0].v[0].x, 8.0f);  // the space moved the digit by one cell
  PNowDrawObjectBuffer = DrawObjectBuffer;
  EXPECT_EQ(S_NumFontPrint(2, 0x80402010u, "%d/%d", 12, 30, 100.0f, 50.0f, 20.0f, 0.0f), 5);
  ASSERT_EQ(Queued(), 5u);
  const RwIm2DVertex* q = DrawObjectBuffer[1].v;
  EXPECT_EQ(q[0].x, 110.0f);
  // The far corner is one less than the 10 x 20 cell, 110 + 9 and 50 + 19, while the texture span
  // is the full 10.
  EXPECT_EQ(q[3].x, 119.0f);
  EXPECT_EQ(q[3].y, 69.0f);
  EXPECT_EQ(q[0].z, 65535.0f - 20.0f);
  EXPECT_EQ(q[0].r, 16.0f);
  EXPECT_EQ(q[0].a, 128.0f);
  // '2' is index 18: column 2, row 1 of the 10 x 20 grid.
  EXPECT_EQ(q[0].u, 20.0f / 256);
  EXPECT_EQ(q[0].v, 20.0f / 256);
  EXPECT_EQ(q[3].u, 30.0f / 256);
  PNowDrawObjectBuffer = DrawObjectBuffer;
  // These characters have no image in the font, yet still count.
  EXPECT_EQ(S_NumFontPrint(1, 0xFFFFFFFFu, "ab`", 0.0f, 0.0f, 0.0f, 0.0f), 3);
  EXPECT_EQ(Queued(), 0u);
  EXPECT_EQ(S_NumFontPrint(1, 0xFFFFFFFFu, "%s", "", 0.0f, 0.0f, 0.0f, 0.0f), 0);
}

TEST_F(NumFontTest, FlushDrawsInOrderAndEmptiesAndTheQueueNeverOverflows) {
  for (int i = 0; i < 300; ++i) S_NumFontPrint(0, 0xFFFFFFFFu, "1", f32(i), 0.0f, 0.0f, 0.0f);
  EXPECT_EQ(Queued(), size_t(NUMFONT_SLOTS));
  S_NumFontFlush();
  size_t prims = 0;
  for (auto& e : events) prims += e.kind == 1;
  EXPECT_EQ(prims, size_t(NUMFONT_SLOTS));
  EXPECT_EQ(Queued(), 0u);
}

TEST_F(NumFontTest, DebugGrid) {
  H_DbgPrtCls();
  // A newline goes back to the starting column, 40, not to column 0.
  H_DbgPrint(40, 0, "AB\nD");
  EXPECT_EQ(std::string(H_DbgGridRow(0)).substr(40), "AB");
  EXPECT_EQ(H_DbgGridRow(1)[40], 'D');
  H_DbgPrtCls();
  // Rows hold 42 characters, so three of the 45 wrap.
  H_DbgPrint(0, 0, "%s", std::string(45, 'x').c_str());
  EXPECT_EQ(std::string(H_DbgGridRow(1)).substr(0, 4), "xxx ");
  H_DbgPrtCls();
  H_DbgPrint(42, 0, "Z");
  H_DbgPrint(-1, 0, "Z");
  H_DbgPrint(0, 36, "%s", std::string(100, 'y').c_str());  // stops at the last cell
  EXPECT_EQ(std::string(H_DbgGridRow(0)), std::string(42, ' '));
  EXPECT_EQ(std::string(H_DbgGridRow(36)), std::string(42, 'y'));
  H_DbgPrtCls();
  H_DbgPrint(3, 2, "A B");
  EXPECT_EQ(H_PxlDbgPrint(100, 200, "hi %d", 5), 4);
  events.clear();
  H_DbgPrintDraw();
  std::vector<RwIm2DVertex> firsts;
  for (auto& e : events)
    if (e.kind == 1) firsts.push_back(e.verts[0]);
  ASSERT_EQ(firsts.size(), 2u + 3u);  // A, B; h, i, 5
  // Grid cells are 12 pixels: column 3, row 2 is (36, 24).
  EXPECT_EQ(firsts[0].x, 36.0f);
  EXPECT_EQ(firsts[0].y, 24.0f);
  EXPECT_EQ(firsts[1].x, 60.0f);
  EXPECT_EQ(firsts[0].u, f32('A' % 16) / 16.0f);
  // 'A' is 65: column 65 % 16 = 1, row (65 - 32) / 16 = 2.
  EXPECT_EQ(firsts[0].v, f32(('A' - 32) / 16) / 16.0f);
  EXPECT_EQ(firsts[2].x, 100.0f);
  EXPECT_EQ(firsts[4].x, 136.0f);  // the space is skipped, not drawn
  H_DbgPrtCls();
  events.clear();
  H_DbgPrintDraw();
  for (auto& e : events) EXPECT_NE(e.kind, 1);
}

}  // namespace
