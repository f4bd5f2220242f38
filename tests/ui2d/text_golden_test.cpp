// Text on screen in real frames of the game's loop, started on the sample disc (the system font is read
// from it), against golden pictures of the frame the player sees.
#include <string>

#include "golden.h"
#include "platform/disc/disc.h"
#include "platform/text/sjis.h"
#include "ps2/game_fixture.h"
#include "state/vost_dat.h"
#include "ui2d/s_chrfnt.h"

namespace {

class TextGoldenTest : public GameTest {
 protected:
  void SetUp() override {
    const std::string disc = std::string(VOST_BINARY_DIR) + "/disc";
    ASSERT_TRUE(disc_set_root(disc.c_str())) << disc << " (built by the sample_disc target)";
    GameTest::SetUp();
    setVostCameraABg(24, 32, 56, 255);
    // The system font's file is read by a process over the first frames.
    runUntilBlank(20);
  }
  void TearDown() override {
    GameTest::TearDown();
    disc_set_root(nullptr);
  }
  void Expect(const char* name) {
    GsPicture p = picture();
    ASSERT_EQ(p.width, 512u);
    ASSERT_EQ(p.height, 448u);
    EXPECT_GOLDEN("ui2d", name, p.width, p.height, p.rgba);
  }
};

// A colour change inside a text: the colour code with its one parameter unit, which (holding a zero
// byte) ends the string, so the rest of the text is appended by a second print.
// Shift-JIS literals are arrays: the prints' variadic arguments take them as pointers.
const char* Sj(const char* s) { return s; }

std::string ColourCode(u8 index) { return std::string{'\x49', '\xFF', char(index)}; }

TEST_F(TextGoldenTest, KanjiKanaDigitsLineBreakRubyColourAndShadow) {
  // Adventure font with a shadow: kanji, kana and full-width digits over two lines, the second line
  // turning red half-way.
  std::string first = std::string("今日は１２月１４日。＠改行朝９時に"_sj) + ColourCode(2);
  ProcessRecord* adv = S_CHRFNT_SjisPrint(nullptr, 2, 0xFFFFFFFFu, "%s", first.c_str(), 40.0f, 60.0f, 0.0f, 100.0f,
                                          1.0f);
  ASSERT_TRUE(adv);
  S_CHRFNT_AddSjisPrint(adv, "大事な話"_sj);
  S_CHRFNT_SetShadow(adv, 1);
  // The reading of "今日" in the ruby font above it.
  ASSERT_TRUE(S_CHRFNT_SjisPrint(nullptr, 1, 0xFFFFFFFFu, "%s", Sj("きょう"_sj), 46.0f, 46.0f, 0.0f, 100.0f, 1.0f));
  // The system font from the disc in a colour of its own, with a wider pitch.
  ProcessRecord* sys = S_CHRFNT_SjisPrint(nullptr, 0, 0xFFFFC080u, "%s", Sj("システム文字　ＡＢＣ　１２３"_sj), 40.0f,
                                          200.0f, 2.0f, 100.0f, 1.0f);
  ASSERT_TRUE(sys);
  // A vertical canvas: columns from right to left.
  ASSERT_TRUE(Y_AdvSjisInstantPrint(nullptr, 3, 0xFF80FFFFu, "%s", Sj("縦書き＠改行ー１２"_sj), 440.0f, 60.0f, 0.0f,
                                    100.0f, 1.0f));
  runUntilBlank(26);
  Expect("text_canvas");
}

TEST_F(TextGoldenTest, PlayerNameThroughControlWords) {
  St_SetName(0x8000, "汐坂"_sj);
  St_Set1StName(0x8000, "澪司"_sj);
  St_SetRubiName(0x8000, "しお＠虚さか"_sj);
  St_SetRubi1StName(0x8000, "れい＠虚じ"_sj);
  // Name slots of the adventure font, the whole readings, and the first parts of the readings.
  ASSERT_TRUE(S_CHRFNT_SjisPrint(nullptr, 2, 0xFFFFFFFFu, "%s", Sj("＠苗字＠名前さん、おはよう。"_sj), 40.0f, 60.0f, 0.0f,
                                 100.0f, 1.0f));
  ASSERT_TRUE(S_CHRFNT_SjisPrint(nullptr, 2, 0xFFFFFFFFu, "%s", Sj("読み：＠苗読全＠名読全"_sj), 40.0f, 110.0f, 0.0f,
                                 100.0f, 1.0f));
  ASSERT_TRUE(S_CHRFNT_SjisPrint(nullptr, 2, 0xFFFFFFFFu, "%s", Sj("＠苗漢１・＠名漢１・＠苗漢読１・＠名読１"_sj), 40.0f,
                                 160.0f, 0.0f, 100.0f, 1.0f));
  // The readings in the ruby font, and the name written out in a text: its characters come from the
  // name cells of the adventure font.
  ASSERT_TRUE(S_CHRFNT_SjisPrint(nullptr, 1, 0xFFFFFFFFu, "%s", Sj("＠苗読全　＠名読全"_sj), 40.0f, 220.0f, 0.0f,
                                 100.0f, 1.0f));
  ASSERT_TRUE(S_CHRFNT_SjisPrint(nullptr, 2, 0xFF80FFFFu, "%s", Sj("澪司くん、汐坂さん"_sj), 40.0f, 250.0f, 0.0f,
                                 100.0f, 1.0f));
  runUntilBlank(26);
  Expect("text_player_name");
}

TEST_F(TextGoldenTest, TypingFadeCapturedMidWay) {
  ProcessRecord* canvas =
      Y_FONT_CreateCanvas(nullptr, 2, 0, 0xFFFFFFFFu, 40.0f, 100.0f, 512.0f, 448.0f, 0.0f, 0.0f, 100.0f, 1, 1, 1, 0);
  ASSERT_TRUE(canvas);
  Y_FONT_SjisPrintf(canvas, "ゆっくりと文字が現れる"_sj);
  ProcessRecord* fade = Y_FONT_AllFadeProc(canvas, 11, 0, 10, 0.0f);
  ASSERT_TRUE(fade);
  runUntilBlank(23);
  ASSERT_EQ(Y_FONT_ReAllFadeStat(fade), 1);
  Y_FONT_FadeStartCom(fade);
  // Six glyphs started, two frames apart: the first at full alpha, the later ones rising.
  runUntilBlank(34);
  EXPECT_EQ(Y_FONT_ReNowFadeNum(fade), 6);
  Expect("text_fade_midway");
}

}  // namespace
