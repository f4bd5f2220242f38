// Typing fades: the all-fade starts one glyph fade every interval + 2 frames, each glyph rises to full
// alpha over its duration, and the end command shows the whole text at once; a canvas's shadow.
#include "draw_recorder.h"
#include "ui2d_fixture.h"

namespace {

class FontFadeTest : public Ui2dTest {
 protected:
  ProcessRecord* owner = nullptr;
  ProcessRecord* canvas = nullptr;

  void SetUp() override {
    Ui2dTest::SetUp();
    owner = startProcess("fade test owner", 2200, nullptr, nullptr, nullptr);
    ASSERT_TRUE(owner);
  }
  void TearDown() override {
    killProcess(owner);
    Frames(2);
  }
  // A canvas of the system font with the text at alpha 0, as the message window makes it.
  ChrFntCanvas* Canvas(const char* text) {
    canvas = Y_FONT_CreateCanvas(owner, 0, 0, 0xFFFFFFFFu, 20, 20, 512, 448, 0, 0, 10, 1, 1, 1, 0);
    EXPECT_TRUE(canvas);
    Y_FONT_SjisPrintf(canvas, text);
    return S_CHRFNT_Work(canvas);
  }
  static std::vector<f32> Alphas(ChrFntCanvas* c) {
    std::vector<f32> a;
    for (ChrFntEntry* e = c->first; e; e = e->next)
      if (e->kind == CHRFNT_GLYPH) a.push_back(e->fa);
    return a;
  }
  static int Children(ProcessRecord* p, const char* name) {
    int n = 0;
    for (ProcessRecord* c = p->child; c; c = c->sibling)
      if (existProcess(c) && std::strcmp(c->name, name) == 0) ++n;
    return n;
  }
  // Runs the fade until it is running: its glyph fades made and ready, then the start command.
  ProcessRecord* Started(s32 count, s32 interval, s32 duration) {
    ProcessRecord* f = Y_FONT_AllFadeProc(canvas, count, interval, duration, 0.0f);
    EXPECT_TRUE(f);
    Frames(2);
    EXPECT_EQ(Y_FONT_ReAllFadeStat(f), 1);
    Y_FONT_FadeStartCom(f);
    return f;
  }
};

// The alpha a glyph shows on each frame, given the frame its fade starts and its duration.
f32 Expected(int frame, int start, int duration) {
  int k = frame - start + 1;  // the fading step shown in this frame
  if (k < 1) return 0.0f;
  if (k >= duration) return 1.0f;
  return f32(k - 1) / f32(duration);
}

TEST_F(FontFadeTest, GlyphsStartEveryIntervalPlusTwoFramesAndRiseOverTheirDuration) {
  struct Case {
    s32 interval, duration;
  } cases[] = {{1, 7}, {0, 0}, {0, 1}, {3, 4}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "interval " << k.interval << " duration " << k.duration);
    ChrFntCanvas* c = Canvas("あいうえ"_sj);
    ASSERT_TRUE(c);
    ProcessRecord* f = Started(4, k.interval, k.duration);
    const int step = k.interval + 2;
    for (int frame = 0; frame < 4 * step + 10; ++frame) {
      Frames(1);
      std::vector<f32> a = Alphas(c);
      ASSERT_EQ(a.size(), 4u);
      for (int g = 0; g < 4; ++g)
        EXPECT_EQ(a[g], Expected(frame, g * step, k.duration)) << "frame " << frame << " glyph " << g;
      // The drawn alpha follows the factor.
      ChrFntEntry* e = c->first;
      EXPECT_EQ(e->v[0].a, f32(s32(255.0f * a[0])));
      if (frame < 3 * step) {
        EXPECT_EQ(Y_FONT_ReNowFadeNum(f), frame / step + 1);
      }
    }
    // Every glyph started: the all-fade has ended, and so have the glyph fades.
    EXPECT_FALSE(existProcess(f));
    EXPECT_EQ(Children(canvas, "y_font fade proc"), 0);
    killProcess(canvas);
    Frames(2);
  }
}

TEST_F(FontFadeTest, AllFadeReportsStateSevenOnceEveryGlyphHasStarted) {
  Canvas("あい"_sj);
  ProcessRecord* f = Started(2, 0, 30);
  Frames(2);
  EXPECT_EQ(Y_FONT_ReNowFadeNum(f), 1);
  Frames(2);
  EXPECT_EQ(Y_FONT_ReNowFadeNum(f), 2);
  Frames(1);
  EXPECT_EQ(Y_FONT_ReAllFadeStat(f), 7);
  // The glyphs go on fading after the all-fade has gone.
  Frames(1);
  EXPECT_FALSE(existProcess(f));
  EXPECT_EQ(Children(canvas, "y_font fade proc"), 2);
}

TEST_F(FontFadeTest, EndCommandShowsTheWholeTextAndEndsTheFades) {
  ChrFntCanvas* c = Canvas("あいうえお"_sj);
  ProcessRecord* f = Started(5, 4, 20);
  Frames(3);
  ASSERT_EQ(Children(canvas, "y_font fade proc"), 5);
  std::vector<f32> a = Alphas(c);
  EXPECT_GT(a[0], 0.0f);
  EXPECT_EQ(a[4], 0.0f);
  Y_FONT_AllFadeEndCom(f);
  Frames(1);
  for (f32 x : Alphas(c)) EXPECT_EQ(x, 1.0f);
  EXPECT_EQ(M_CHRFNT_GetAlphaP(canvas), 1.0f);
  for (ChrFntEntry* e = c->first; e; e = e->next)
    if (e->kind == CHRFNT_GLYPH) {
      EXPECT_EQ(e->v[3].a, 255.0f);
    }
  EXPECT_EQ(Y_FONT_ReAllFadeStat(f), 7);
  Frames(2);
  EXPECT_FALSE(existProcess(f));
  EXPECT_EQ(Children(canvas, "y_font fade proc"), 0);
  EXPECT_EQ(Alphas(c), std::vector<f32>(5, 1.0f));
}

TEST_F(FontFadeTest, CommandsBeforeTheGlyphFadesExistAreIgnored) {
  ChrFntCanvas* c = Canvas("あい"_sj);
  ProcessRecord* f = Y_FONT_AllFadeProc(canvas, 2, 0, 3, 0.0f);
  ASSERT_TRUE(f);
  Y_FONT_FadeStartCom(f);
  Y_FONT_AllFadeEndCom(f);
  EXPECT_EQ(Y_FONT_ReAllFadeStat(f), 0);
  Frames(1);
  EXPECT_EQ(Y_FONT_ReAllFadeStat(f), 1);
  Frames(5);
  EXPECT_EQ(Y_FONT_ReAllFadeStat(f), 1);
  EXPECT_EQ(Alphas(c), std::vector<f32>(2, 0.0f));
  // A start command once ready runs it.
  Y_FONT_FadeStartCom(f);
  Frames(1);
  EXPECT_EQ(Y_FONT_ReAllFadeStat(f), 3);
}

TEST_F(FontFadeTest, EndingTheCanvasEndsItsFades) {
  Canvas("あいう"_sj);
  ProcessRecord* f = Started(3, 2, 10);
  Frames(3);
  killProcess(canvas);
  Frames(2);
  EXPECT_FALSE(existProcess(f));
  EXPECT_FALSE(existProcess(canvas));
}

TEST_F(FontFadeTest, GlyphFadesMarkBarsAndNameCharacters) {
  // The given name's first character is name character 2, after the two of the family name.
  std::strcpy(GetPlayerName(), "汐坂"_sj);
  std::strcpy(GetPlayer1StName(), "澪司"_sj);
  std::string text = std::string("│││あ"_sj) + GetPlayer1StName();
  ChrFntCanvas* c = Canvas(text.c_str());
  ProcessRecord* f = Y_FONT_AllFadeProc(canvas, 5, 0, 3, 0.0f);
  ASSERT_TRUE(f);
  Frames(1);
  std::vector<std::pair<u8, s16>> marks;
  for (ChrFntEntry* e = c->first; e && marks.size() < 5; e = e->next) marks.push_back({e->join, e->nameIndex});
  std::vector<std::pair<u8, s16>> want = {{1, -1}, {1, -1}, {0, -1}, {0, -1}, {0, 2}};
  EXPECT_EQ(marks, want);
}

TEST_F(FontFadeTest, MoreGlyphsThanSlotsFadeTheFirstThirtyTwo) {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "あ"_sj;
  ChrFntCanvas* c = Canvas(text.c_str());
  const u32 asserts = vost_assert_count();
  ProcessRecord* f = Y_FONT_AllFadeProc(canvas, 40, 0, 0, 0.0f);
  ASSERT_TRUE(f);
  EXPECT_GT(vost_assert_count(), asserts);
  Frames(1);
  EXPECT_EQ(Children(canvas, "y_font fade proc"), 32);
  Y_FONT_AllFadeEndCom(f);
  Frames(1);
  EXPECT_EQ(Alphas(c), std::vector<f32>(40, 1.0f));
}

TEST_F(FontFadeTest, FadesBeyondTheEntriesChangeNothing) {
  // Three glyph fades over a one-glyph text: the two without an entry run and end harmlessly.
  ChrFntCanvas* c = Canvas("あ"_sj);
  ProcessRecord* f = Started(3, 0, 2);
  Frames(12);
  EXPECT_FALSE(existProcess(f));
  EXPECT_EQ(Children(canvas, "y_font fade proc"), 0);
  EXPECT_EQ(Alphas(c), std::vector<f32>(1, 1.0f));
}

// A shadow draws each glyph first, one pixel right and down, in its colour shifted right by the shadow's
// amount. Effect scripts set the amount from a text's depth, any byte: from 8 on the shadow is black,
// and no amount shifts past the colour's 32 bits.
TEST_F(FontFadeTest, ShadowsDarkenByTheirAmountDownToBlack) {
  struct Case {
    u8 amount;
    f32 want;
  } cases[] = {{1, 127.0f}, {7, 1.0f}, {8, 0.0f}, {32, 0.0f}, {255, 0.0f}};
  for (const Case& k : cases) {
    canvas = S_CHRFNT_SjisPrint(owner, 2, 0xFFFFFFFFu, "%s", static_cast<const char*>("あい"_sj), 20.0f, 20.0f, 0.0f,
                                10.0f, 1.0f);
    ASSERT_TRUE(canvas);
    S_CHRFNT_SetShadow(canvas, k.amount);
    std::vector<Ui2dDrawEvent> events;
    Ui2dRecord(&events);
    Frames(1);
    Ui2dRecord(nullptr);
    std::vector<const Ui2dDrawEvent*> quads;
    for (const Ui2dDrawEvent& e : events)
      if (e.kind == 1) quads.push_back(&e);
    ASSERT_EQ(quads.size(), 4u) << "amount " << int(k.amount);
    for (size_t g = 0; g < 4; g += 2) {
      const RwIm2DVertex &shadow = quads[g]->verts[0], &glyph = quads[g + 1]->verts[0];
      EXPECT_EQ(glyph.r, 255.0f);
      EXPECT_EQ(shadow.r, k.want) << "amount " << int(k.amount);
      EXPECT_EQ(shadow.x, glyph.x + 1.0f);
    }
    killProcess(canvas);
    Frames(2);
  }
}

}  // namespace
