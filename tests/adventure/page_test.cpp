// Page analysis, the plates' reading and the player-name codes.
#include <cstring>
#include <string>

#include "adv_logic_fixture.h"
#include "platform/text/sjis.h"

namespace {

using PageTest = AdvLogicTest;

// Turns a Shift-JIS literal into a std::string, so that pages can be joined with + and measured;
// each kana or kanji in them takes two bytes.
std::string S(const char* sj) { return sj; }

TEST_F(PageTest, LinesAndRubies) {
  struct Case {
    std::string page;
    int lines;
    std::string line0, line1;
    int rubies;
  } cases[] = {
      {S("今日はlお祭(まつり)だc"_sj), 1, S("今日はお祭だ"_sj), "", 1},
      {S("あいうrかきくc"_sj), 2, S("あいう"_sj), S("かきく"_sj), 0},
      {S("あrc"_sj), 2, S("あ"_sj), "", 0},
      {S("あrいrうc"_sj), 3, S("あ"_sj), S("い"_sj), 0},
      {S("lあ(い)rlう(え)lお(か)c"_sj), 2, S("あ"_sj), S("うお"_sj), 3},
      {S("あr1いc"_sj), 1, S("あr1"_sj), "", 0},  // "r" before a digit ends no line; ASCII counts nothing
  };
  for (const Case& c : cases) {
    // The returned pointer stops on the page mark, not after it. The lines and rubies are read
    // from w.
    const char* end = Y_AdvMessageAnalyze(c.page.c_str());
    EXPECT_EQ(*end, 'c') << c.page;
    EXPECT_EQ(w->pageLine, c.lines) << c.page;
    EXPECT_EQ(std::string(w->pageText[0]), c.line0) << c.page;
    EXPECT_EQ(std::string(w->pageText[1]), c.line1) << c.page;
    EXPECT_EQ(w->rubyCount, c.rubies) << c.page;
  }
  // The string is a temporary that is gone after this statement, so what is checked next must come
  // from w and not from the returned pointer.
  Y_AdvMessageAnalyze(S("今日はlお祭(まつり)だc"_sj).c_str());
  const AdvRuby& r = w->rubyTable[0];
  EXPECT_STREQ(r.reading, "まつり"_sj);
  // The offset is in bytes of the line without ruby marks: "今日は" is 3 characters of 2 bytes, so 6.
  // The two lengths below count characters instead.
  EXPECT_EQ(r.baseOffset, 6);
  EXPECT_EQ(r.baseLen, 2);
  EXPECT_EQ(r.readLen, 3);
  EXPECT_EQ(r.line, 0);
  Y_AdvMessageAnalyze(S("lあ(い)rlう(え)lお(か)c"_sj).c_str());
  EXPECT_EQ(w->rubyTable[2].line, 1);
  EXPECT_EQ(w->rubyTable[2].baseOffset, 2);
}

// A page of four lines keeps three; a page without its "c" ends at the text's end instead of walking
// past it; an overlong line is cut at 100 bytes.
TEST_F(PageTest, BadPagesStayInBounds) {
  testing::internal::CaptureStderr();
  std::string four = S("あrいrうrえc"_sj);
  // The fourth line is dropped, but the pointer still reaches the page mark, so the caller can go
  // on from there.
  EXPECT_EQ(*Y_AdvMessageAnalyze(four.c_str()), 'c');
  EXPECT_EQ(w->pageLine, 3);
  EXPECT_STREQ(w->pageText[2], "う"_sj);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("more than three lines"), std::string::npos);

  std::strcpy(w->mtxName, "adv/ms/MS00_01.MTX");
  testing::internal::CaptureStderr();
  std::string open = S("あいう"_sj);
  const char* end = Y_AdvMessageAnalyze(open.c_str());
  EXPECT_EQ(end, open.c_str() + open.size());
  EXPECT_EQ(w->pageLine, 1);
  EXPECT_STREQ(w->pageText[0], "あいう"_sj);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "vost: adv: adv/ms/MS00_01.MTX: a page runs into the end of its text without its page mark\n");

  // Stepping two bytes for this character would jump over the 0 byte and read past the string.
  std::string lone = "\x82";  // a lead byte with the text's end after it
  EXPECT_EQ(*Y_AdvMessageAnalyze(lone.c_str()), 0);

  std::string longLine;
  for (int i = 0; i < 80; ++i) longLine += S("あ"_sj);
  longLine += "c";
  Y_AdvMessageAnalyze(longLine.c_str());
  // 80 characters would need 160 bytes; the cut leaves 50 whole ones.
  EXPECT_EQ(std::strlen(w->pageText[0]), 100u);
}

TEST_F(PageTest, SmallKanaRemaps) {
  // Lines and readings use different replacements: "ゃ" becomes "ё" in the line but "Θ" in the
  // reading.
  Y_AdvMessageAnalyze(S("きゃーlな(にゃー)c"_sj).c_str());
  EXPECT_STREQ(w->pageText[0], "きёーな"_sj);       // in a line "ー" stays
  EXPECT_STREQ(w->rubyTable[0].reading, "にΘΩ"_sj);  // in a reading it is remapped too
  EXPECT_STREQ(Y_AdvSmallFontCheck("ッ─―"_sj), "о││"_sj);
  EXPECT_STREQ(Y_AdvSmallFontCheckRubi("ァ｜"_sj), "ΜΩ"_sj);
}

TEST_F(PageTest, NamesAreExpandedBeforeRubiesAreMeasured) {
  St_SetName(0x8000, "汐坂"_sj);
  St_Set1StName(0x8000, "澪司"_sj);
  Y_AdvMessageAnalyze(S("pmのl家(いえ)c"_sj).c_str());
  EXPECT_STREQ(w->pageText[0], "汐坂の家"_sj);
  // Measured after the expansion, "汐坂の" is 6 bytes; with the code still in place, "pmの" would give
  // 4.
  EXPECT_EQ(w->rubyTable[0].baseOffset, 6);
}

TEST_F(PageTest, Centring) {
  f32 at[2];
  Y_ReCenterCoordinate(at, 10.0f, 20.0f, 1, 2, 3, 2);  // 26 - 18
  EXPECT_EQ(at[0], 10.0f);
  EXPECT_EQ(at[1], 28.0f);
  // The shift is half the full width less half the text's, at 13 a character: 14 give 182 and 5
  // give 65, so y goes from 22 to 139.
  Y_ReCenterCoordinate(at, 129.0f, 22.0f, 2, 2, 5, 14);  // a choice of 5 characters in 14
  EXPECT_EQ(at[1], 22.0f + 182.0f - 65.0f);
  Y_ReCenterCoordinate(at, 10.0f, 20.0f, 0, 2, 1, 2);  // axis 0 moves x, reading in font 0: 26 - 8
  EXPECT_EQ(at[0], 28.0f);
  EXPECT_EQ(ReControlCodeUnLockNum("あい＠名前"_sj), (10 + 2) / 2);
  EXPECT_EQ(Y_CheckChapLastMessage("cw30_"), 2);
  EXPECT_EQ(Y_CheckChapLastMessage(S("cあ"_sj).c_str()), 1);
  EXPECT_EQ(Y_CheckChapLastMessage("c"), 1);
}

TEST_F(PageTest, PlatesAreReadWithinTheirFields) {
  Y_AdvCharaNameInit();
  std::string plate = S("【l先生(せんせい)】"_sj) + "r";
  EXPECT_EQ(*Y_AdvCharaNameAnalyze(plate.c_str()), 'r');
  EXPECT_STREQ(w->speakerName, "【先生】"_sj);
  EXPECT_EQ(w->nameRubyCount, 1);
  // The opening "【" stays in the name and takes two bytes, so the base starts at 2.
  EXPECT_EQ(w->nameRubyTable[0].baseOffset, 2);
  // Without its "r" or "}" a plate stops at the text's end, and its field holds 100 bytes at most.
  std::string noEnd = S("【"_sj);
  for (int i = 0; i < 200; ++i) noEnd += S("あ"_sj);
  const char* end = Y_AdvCharaNameAnalyze(noEnd.c_str());
  // The field is cut, yet the pointer runs on to the end of the text.
  EXPECT_EQ(end, noEnd.c_str() + noEnd.size());
  EXPECT_EQ(std::strlen(w->speakerName), 100u);
  // Dropping two bytes removes the "【", so the same endless text can follow a "{".
  std::string place = "{" + noEnd.substr(2);
  end = Y_AdvPlaceNameAnalyze(place.c_str());
  EXPECT_EQ(end, place.c_str() + place.size());
  EXPECT_EQ(std::strlen(w->placeName), 100u);
  std::string place2 = S("{教室}"_sj) + "x";
  // Here the pointer is past the closing "}", while the name plate's stops on its "r". The braces
  // are not kept in placeName.
  EXPECT_EQ(*Y_AdvPlaceNameAnalyze(place2.c_str()), 'x');
  EXPECT_STREQ(w->placeName, "教室"_sj);
}

// ---- player-name codes ----

TEST_F(PageTest, NameCodes) {
  St_SetName(0x8000, "汐坂"_sj);
  St_Set1StName(0x8000, "澪司"_sj);
  St_SetRubiName(0x8000, "しおさか"_sj);
  St_SetRubi1StName(0x8000, "れいじ"_sj);
  EXPECT_EQ(Y_CheckMyName(), 1);
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"pmさん"_sj, "汐坂さん"_sj}, {"pn1"_sj, "澪"_sj}, {"pmyh"_sj, "し"_sj}, {"pnyh"_sj, "れ"_sj},
      {"pm1pm"_sj, "汐汐坂"_sj},     {"pnとpn"_sj, "澪司と澪司"_sj},
  };
  // "pm" gives the surname and "pn" the given name; a "1" after it takes the first character, and
  // "yh" the first of the reading. So "pm1pm" is "汐" and then "汐坂".
  for (const Case& c : cases) {
    char t[101];
    std::snprintf(t, sizeof t, "%s", c.in);
    EXPECT_STREQ(Y_AdvOriginalNameChangeProc(t), c.out) << c.in;
    // The expansion is done in place, so the buffer needs room for the longer text: 100 bytes and
    // the 0.
    EXPECT_STREQ(t, c.out);
    EXPECT_STREQ(ReFontChangeCode(0, c.in), c.out) << c.in;
  }
  St_SetName(0x8000, "霞丘"_sj);
  St_Set1StName(0x8000, "透真"_sj);
  EXPECT_EQ(Y_CheckMyName(), 2);
  St_Set1StName(0x8000, "透"_sj);
  // The surname still fits the second name pair, but the given name no longer does, so the result
  // falls to 0.
  EXPECT_EQ(Y_CheckMyName(), 0);
}

TEST_F(PageTest, CallNameCodes) {
  St_SetName(0x8000, "汐坂"_sj);
  St_Set1StName(0x8000, "澪司"_sj);
  w->speakerId = 3;
  // The low part of 0x8003 is the speaker set above; the call name is looked up by that speaker
  // and by the result of Y_CheckMyName.
  std::string call = St_GetCallPcName(0x8003, Y_CheckMyName());
  char t[101];
  std::snprintf(t, sizeof t, "%s", "pxpxpx");
  EXPECT_EQ(std::string(Y_AdvOriginalNameChangeProc(t)), call + call + "px");  // two are expanded
  EXPECT_EQ(std::string(ReFontChangeCode(3, "pxpx")), call + "px");             // the printers: one
  // Expansions never pass 100 bytes.
  std::string many;
  // 40 codes are 80 bytes and fit in t, but at 4 bytes a surname they would grow to 160.
  for (int i = 0; i < 40; ++i) many += "pm";
  std::snprintf(t, sizeof t, "%s", many.c_str());
  EXPECT_LE(std::strlen(Y_AdvOriginalNameChangeProc(t)), 100u);
  EXPECT_EQ(ReAdvNameCommand("abpn1", 3), 2);
  EXPECT_EQ(ReAdvNameCommand(S("あ(い)"_sj).c_str(), 7), 2);
}

}  // namespace
