// The effect text: a line on a canvas revealed character by character under sparks with a click,
// n characters taking f n + 8 frames; spaces and line breaks without a spark; a frame count of 0
// taken as 1; a canvas ended first ends the reveal.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "golden.h"
#include "pad_steps.h"
#include "platform/text/sjis.h"
#include "state/screen_fixture.h"
#include "ui2d/h_blbrd.h"
#include "ui2d/m_effstrdraw.h"
#include "ui2d/s_chrfnt.h"

namespace {

ProcWord owner_proc(ProcessRecord*) { return PROC_CONTINUE; }

class EffStrTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    if (HasFatalFailure()) return;
    PadSteps::HoldGameSequence();
    RunFrames(2);
    setVostCameraABg(40, 48, 72, 255);
    owner = regProcess__(nullptr, 2113, "test owner", owner_proc, nullptr, nullptr);
  }
  ProcessRecord* Canvas(f32 x, f32 y) {
    return S_CHRFNT_CreateCanvas(owner, 0, 0, 0xFFFFFFFFu, x, y, 512.0f, 448.0f, 0, 0, 120.0f, 1, 1, 1, 1);
  }
  // Frames of the reveal (state 3) until the text is fully shown; -1 when it never is.
  static s32 RevealFrames(ProcessRecord* task) {
    EffStrWork* w = M_EffStrWork(task);
    if (!w || !RunUntil([&] { return w->state == 3; }, 120)) return -1;
    s32 frames = 0;
    while (!syncM_EffStrDraw(task) && frames < 1000) Idle(), ++frames;
    return syncM_EffStrDraw(task) ? frames : -1;
  }
  ProcessRecord* owner = nullptr;
};

TEST(EffStrCount, CharactersNotBytes) {
  EXPECT_EQ(M_EffStrCharCount("ＡＢＣ"_sj), 3);
  EXPECT_EQ(M_EffStrCharCount("ab"), 2) << "single bytes count one each";
  EXPECT_EQ(M_EffStrCharCount("Ａb　c"_sj), 4);
  EXPECT_EQ(M_EffStrCharCount(""), 0);
  EXPECT_EQ(M_EffStrCharCount(nullptr), 0);
  // A line longer than any canvas holds is refused, not sized.
  const std::string big(0x10001, 'a');
  ProcessRecord* canvas = nullptr;
  EXPECT_EQ(_startM_EffStrDraw(nullptr, &canvas, big.c_str(), 0, 2), nullptr);
}

TEST_F(EffStrTest, NCharactersTakeFramesTimesNPlusEight) {
  struct Case {
    const char* text;
    s32 perChar;
    s32 frames;
  } cases[] = {
      {"ＡＢＣＤＥ"_sj, 2, 2 * 5 + 8},
      {"ＡＢＣＤＥ"_sj, 4, 4 * 5 + 8},
      {"ＡＢＣ"_sj, 0, 1 * 3 + 8},  // no division by 0 frames: one a character
      {"ＡＢ cd"_sj, 2, 2 * 5 + 8},  // single bytes are characters too
  };
  for (const Case& c : cases) {
    ProcessRecord* canvas = Canvas(64, 100);
    ASSERT_NE(canvas, nullptr);
    ProcessRecord* task = _startM_EffStrDraw(owner, &canvas, c.text, 1, c.perChar);
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(syncM_EffStrDraw(task), 0);
    EXPECT_EQ(RevealFrames(task), c.frames) << c.text << " at " << c.perChar;
    const EffStrWork* w = M_EffStrWork(task);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->cursor->fade[0].a, 0) << "option 1 hides the cursor at the end";
    s32 glyph = 0;
    for (ChrFntEntry* e = S_CHRFNT_Work(canvas)->first; e; e = e->next) {
      if (e->kind == CHRFNT_GLYPH) {
        EXPECT_FLOAT_EQ(e->fa, 1.0f) << "glyph " << glyph << " shown";
        ++glyph;
      }
    }
    EXPECT_EQ(glyph, w->sparks);
    endM_EffStrDraw(task);
    RunFrames(2);
    EXPECT_EQ(M_EffStrWork(task), nullptr) << "ends on its next frame";
    EXPECT_NE(S_CHRFNT_Work(canvas), nullptr) << "the canvas stays";
    killProcess(canvas);
    RunFrames(1);
  }
}

TEST_F(EffStrTest, SpacesAndLineBreaksGetNoSparkAndTheGlyphsStillShow) {
  ProcessRecord* canvas = Canvas(64, 100);
  ASSERT_NE(canvas, nullptr);
  ProcessRecord* task = _startM_EffStrDraw(owner, &canvas, "ＡＢ　ＣＤ＠改行ＥＦ"_sj, 0, 2);
  ASSERT_NE(task, nullptr);
  ASSERT_GE(RevealFrames(task), 0);
  const EffStrWork* w = M_EffStrWork(task);
  EXPECT_EQ(w->chars, 8) << "the line break keyword is one code on the canvas";
  EXPECT_EQ(w->sparks, 6) << "a spark for each glyph, none for the space and the line break";
  ChrFntCanvas* cv = S_CHRFNT_Work(canvas);
  s32 glyphs = 0;
  for (ChrFntEntry* e = cv->first; e; e = e->next) {
    if (e->kind == CHRFNT_GLYPH) {
      EXPECT_FLOAT_EQ(e->fa, 1.0f) << glyphs;
      ++glyphs;
    }
  }
  EXPECT_EQ(glyphs, 6);
  EXPECT_NE(w->cursor->fade[0].a, 0) << "without option 1 the cursor stays";
  endM_EffStrDraw(task);
  RunFrames(2);
}

TEST_F(EffStrTest, ACanvasEndedFirstEndsTheRevealAndAStackTextIsKept) {
  ProcessRecord* canvas = Canvas(64, 100);
  ASSERT_NE(canvas, nullptr);
  ProcessRecord* task;
  {
    char text[32];
    std::strcpy(text, "ＡＢＣＤ"_sj);
    task = _startM_EffStrDraw(owner, &canvas, text, 0, 2);
    std::memset(text, 0, sizeof text);  // the caller's buffer is gone before the text is printed
  }
  ASSERT_NE(task, nullptr);
  ASSERT_TRUE(RunUntil([&] { return M_EffStrWork(task)->state == 3; }, 120));
  EXPECT_EQ(M_EffStrWork(task)->chars, 4);
  killProcess(canvas);
  RunFrames(2);
  EXPECT_EQ(M_EffStrWork(task), nullptr);
  EXPECT_EQ(syncM_EffStrDraw(task), 1) << "an ended reveal keeps nobody waiting";
  // A canvas handle that is empty from the start.
  ProcessRecord* none = nullptr;
  ProcessRecord* t2 = _startM_EffStrDraw(owner, &none, "ＡＢ"_sj, 0, 2);
  ASSERT_NE(t2, nullptr);
  RunFrames(2);
  EXPECT_EQ(M_EffStrWork(t2), nullptr);
}

TEST_F(EffStrTest, MidRevealPicture) {
  ProcessRecord* canvas = Canvas(96, 200);
  ASSERT_NE(canvas, nullptr);
  ProcessRecord* task = _startM_EffStrDraw(owner, &canvas, "ＥＦＦＥＣＴ　ＴＥＸＴ"_sj, 0, 4);
  ASSERT_NE(task, nullptr);
  EffStrWork* w = M_EffStrWork(task);
  ASSERT_TRUE(RunUntil([&] { return w->state == 3; }, 120));
  RunFrames(22);  // the sixth character just sparked, the first four shown
  GsPicture pic = Picture();
  EXPECT_GOLDEN("ui2d", "effstr_mid_reveal", pic.width, pic.height, pic.rgba);
}

}  // namespace
