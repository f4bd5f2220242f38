/*
 * Checks how Shift-JIS and ASCII text becomes the 16-bit words a print canvas is built from.
 * Characters are first brought to two-byte form, then looked up in a font's sorted dictionary,
 * while at-sign keywords and raw codes become control words. The tests follow that path from
 * conversion and buffer limits to the entry list of a finished print, then cover the lookup
 * itself, vertical forms and the readings of the player's name. The name setters change state that
 * the reading functions fetch later, so a name must be set before its parts are read.
 */
#include "ui2d_fixture.h"

namespace {

class TextCodesTest : public Ui2dTest {};

TEST_F(TextCodesTest, ControlWordsAndNormalisation) {
  const u16 at = Glyph(2, "＠"_sj), A = Glyph(2, "Ａ"_sj), B = Glyph(2, "Ｂ"_sj);
  struct Case {
    const char* what;
    const char* text;
    std::vector<u16> want;
    // Checked apart from the words because the two can differ: the colour row has two words before
    // the end code but a count of 1, and the end keyword row stops at once yet counts 2.
    s32 count;
  };
  // In the colour row the string's own terminating zero is the high byte of the parameter 2. Where
  // one keyword resembles another, the whole keyword must match, or the wrong name part would be
  // printed.
  std::vector<Case> cases = {
      {"doubled full-width at-sign", "＠＠"_sj, {at, S_CODE_END}, 1},
      {"doubled ASCII at-sign", "@@", {at, S_CODE_END}, 1},
      {"ASCII with a space", "A B", {A, S_CODE_HALF_SPACE, B, S_CODE_END}, 3},
      {"full-width space", "　"_sj, {S_CODE_FULL_SPACE, S_CODE_END}, 1},
      {"keyword line break", "＠改行"_sj, {S_CODE_NEWLINE, S_CODE_END}, 1},
      {"ASCII newline", "\n", {S_CODE_NEWLINE, S_CODE_END}, 1},
      {"longer keyword first", "＠苗漢読１"_sj, {S_CODE_LNAME_1READ, S_CODE_END}, 1},
      {"shorter keyword", "＠苗漢１Ａ"_sj, {S_CODE_LNAME_1ST, A, S_CODE_END}, 2},
      {"every keyword", "＠苗読全＠名読全＠苗読１＠名読１＠名漢１＠名漢読１＠半空＠全空＠苗字＠名前＠虚"_sj,
       {0xFF00, 0xFF01, 0xFF06, 0xFF07, 0xFF03, 0xFF05, 0xFF0A, 0xFF0B, 0xFF0C, 0xFF0D, 0xFF10, S_CODE_END}, 11},
      {"end keyword inside a text", "＠終端Ａ"_sj, {S_CODE_END}, 2},
      {"pre-encoded colour", "\x49\xFF\x02", {S_CODE_COLOR, 2, S_CODE_END}, 1},
      {"empty", "", {S_CODE_END}, 0},
      {"unknown keyword prints the at-sign", "＠Ａ"_sj, {at, A, S_CODE_END}, 2},
      {"dropped bytes", "\x01\x7F\xA5\x80", {S_CODE_END}, 0},
      {"hyphen is the minus sign", "-", {Glyph(2, "\x81\x7C"), S_CODE_END}, 1},
      {"lower case gets its full-width form", "a", {Glyph(2, "ａ"_sj), S_CODE_END}, 1},
  };
  for (const Case& c : cases) {
    // No row expects -1, so a count that is left unwritten fails.
    s32 count = -1;
    EXPECT_EQ(Codes(2, c.text, &count), c.want) << c.what;
    EXPECT_EQ(count, c.count) << c.what;
  }
}

TEST_F(TextCodesTest, OutputStaysWithinItsBuffer) {
  std::vector<u16> out(4, 0xEEEE);
  s32 n = S_FONTUTIL_Sjis2IFCode(2, out.data(), "あいうえおかきくけこ"_sj, 4);
  // Ten characters meet room for four words: three glyphs are kept, the last word is the end code,
  // and the result leaves the end code out.
  EXPECT_EQ(n, 3);
  EXPECT_EQ(out[3], S_CODE_END);
  // The end code fills the rest of the room given, and nothing past it.
  out.assign(8, 0xEEEE);
  EXPECT_EQ(S_FONTUTIL_Sjis2IFCode(2, out.data(), "A", 6), 1);
  EXPECT_EQ(out, (std::vector<u16>{Glyph(2, "Ａ"_sj), S_CODE_END, S_CODE_END, S_CODE_END, S_CODE_END, S_CODE_END, 0xEEEE, 0xEEEE}));
  u8 norm[6];
  // Each letter takes two bytes in its full-width form, so six bytes hold A and B, and the last
  // two stay zero as the terminator. The result counts bytes, not characters.
  EXPECT_EQ(S_SJIS_Str2SjisCodes("ABCDEF", norm, sizeof norm), 4u);
  EXPECT_EQ(norm[4], 0);
  EXPECT_EQ(norm[5], 0);
}

TEST_F(TextCodesTest, AControlCodeCutOffBeforeItsParameterEndsThePrint) {
  // A long print first leaves its codes where the next print's are made.
  ASSERT_TRUE(S_CHRFNT_SjisPrint(nullptr, 2, 0xFFFFFFFFu, "%s", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", 0.0f, 0.0f, 0.0f, 100.0f, 1.0f));
  // A colour code the text ends before its parameter.
  ProcessRecord* p = S_CHRFNT_SjisPrint(nullptr, 2, 0xFFFFFFFFu, "%s", "A\x49\xFF", 0.0f, 40.0f, 0.0f, 100.0f, 1.0f);
  ASSERT_TRUE(p);
  const auto* c = static_cast<const ChrFntCanvas*>(p->data);
  // Only glyph entries are counted, although the list below has four entries.
  EXPECT_EQ(c->glyphCount, 1);
  std::vector<std::pair<u8, u16>> got;
  // Glyph codes are masked to 0 because this test is about the order of entries; control and
  // parameter entries keep their codes.
  for (const ChrFntEntry* e = c->first; e; e = e->next) got.emplace_back(e->kind, e->kind == CHRFNT_GLYPH ? 0 : e->code);
  // The missing parameter reads as the end code, not as a leftover of the long print, and a
  // closing end entry still follows.
  const std::vector<std::pair<u8, u16>> want = {{u8(CHRFNT_GLYPH), 0},
                                                {u8(CHRFNT_CTRL), S_CODE_COLOR},
                                                {u8(CHRFNT_PARAM), S_CODE_END},
                                                {u8(CHRFNT_CTRL), S_CODE_END}};
  EXPECT_EQ(got, want);
}

TEST_F(TextCodesTest, DictionariesAreSortedAndFoundByBinarySearch) {
  struct Dict {
    s32 font;
    u16 count;
    const char* glyph6;
  } dicts[] = {{0, 5146, "："_sj}, {1, 319, "；"_sj}, {2, 2560, "；"_sj}, {7, 5155, "；"_sj}};
  for (const Dict& d : dicts) {
    // Word 0 is the number of entries and the sorted character codes start at word 1. An entry's
    // position, counted from 0, is its glyph code.
    const u16* dic = S_FNTUTL_sjisDicData[d.font];
    ASSERT_EQ(dic[0], d.count) << d.font;
    EXPECT_EQ(dic[1], 0x8140) << d.font;
    for (u32 i = 0; i < dic[0]; ++i) {
      u8 key[2] = {u8(dic[1 + i] >> 8), u8(dic[1 + i])};
      ASSERT_EQ(getFontCode(d.font, key), i) << d.font;
      // Entry i is dic[1 + i], so dic[i] is the one before it. Entry 0 is skipped because dic[0]
      // is the count. The strict comparison also rules out duplicates.
      if (i) {
        ASSERT_LT(dic[i], dic[1 + i]);
      }
    }
    EXPECT_EQ(Glyph(d.font, d.glyph6), 6) << d.font;
    // Keys outside the dictionary's range give glyph 6, the same one a character missing from the
    // middle gets.
    u8 below[2] = {0x81, 0x3F}, above[2] = {0xFC, 0xFC};
    EXPECT_EQ(getFontCode(d.font, below), 6);
    EXPECT_EQ(getFontCode(d.font, above), 6);
  }
  // A character between two entries: the adventure font has no "．".
  EXPECT_EQ(Glyph(2, "．"_sj), 6);
  EXPECT_EQ(Glyph(0, "．"_sj), 4);
  // The kanji of the default names are in every font with kanji.
  for (s32 f : {0, 2, 7}) EXPECT_NE(Glyph(f, "澪"_sj), 6) << f;
}

TEST_F(TextCodesTest, VerticalForms) {
  // Font 2 moves code 1 by 348, and font 5 does the same to 33. Font 7 moves 38 by 371. The codes
  // 34 and 39 test the upper ends, where nothing moves.
  EXPECT_EQ(cnvertHtoVCode(2, 1), 349);
  EXPECT_EQ(cnvertHtoVCode(5, 33), 381);
  EXPECT_EQ(cnvertHtoVCode(2, 34), 34);
  EXPECT_EQ(cnvertHtoVCode(7, 38), 409);
  EXPECT_EQ(cnvertHtoVCode(7, 39), 39);
  EXPECT_EQ(cnvertHtoVCode(0, 1), 1);
  EXPECT_EQ(cnvertHtoVCode(6, 5), 5);
  EXPECT_EQ(Glyph(2, "、"_sj), 1);
}

TEST_F(TextCodesTest, ReadingParts) {
  St_SetRubiName(0x8000, "し＠虚お＠虚さ＠虚か"_sj);
  char out[64];
  // The reading is cut before each ＠虚 mark, so every part but the first keeps its mark. An index
  // past the last part gives an empty string.
  EXPECT_STREQ(S_FONTUTIL_GetRubiNameN(0, out, 0), "し"_sj);
  EXPECT_STREQ(S_FONTUTIL_GetRubiNameN(0, out, 1), "＠虚お"_sj);
  EXPECT_STREQ(S_FONTUTIL_GetRubiNameN(0, out, 3), "＠虚か"_sj);
  EXPECT_STREQ(S_FONTUTIL_GetRubiNameN(0, out, 4), "");
  St_SetRubi1StName(0x8000, "みお"_sj);
  EXPECT_STREQ(S_FONTUTIL_GetRubiNameN(1, out, 0), "みお"_sj);
  char small[3];
  // Three bytes hold one two-byte character and the terminator; the next character is left out
  // whole.
  EXPECT_STREQ(S_FONTUTIL_GetRubiNameN(1, small, 0, sizeof small), "み"_sj);
}

TEST_F(TextCodesTest, RubyLongVowelAndByteClasses) {
  char t[64];
  std::strcpy(t, "ラーメンー"_sj);
  Y_ReSpecialRubiFontCheck(t);
  // The replacement is two bytes like the long vowel bar it replaces, so the text is changed in
  // place without moving anything.
  EXPECT_STREQ(t, "ラΑメンΑ"_sj);
  // A single byte shifts the bar off the character walk's even positions: nothing loops.
  std::strcpy(t, "a\x81\x5B");
  Y_ReSpecialRubiFontCheck(t);
  const char* s = "aあb"_sj;
  // Positions count bytes from 1: 0 means a single byte, 1 the first and 2 the second byte of a
  // pair. The text is a, two bytes of あ, then b; position 5 is the terminator and position 0 is
  // out of range.
  EXPECT_EQ(S_SJIS_IsSjisCode(s, 1), 0);
  EXPECT_EQ(S_SJIS_IsSjisCode(s, 2), 1);
  EXPECT_EQ(S_SJIS_IsSjisCode(s, 3), 2);
  EXPECT_EQ(S_SJIS_IsSjisCode(s, 4), 0);
  EXPECT_EQ(S_SJIS_IsSjisCode(s, 5), 0);
  EXPECT_EQ(S_SJIS_IsSjisCode(s, 0), 0);
}

}  // namespace
