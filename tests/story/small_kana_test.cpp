// The small kana and bars of the story's pages: a message line turns them into codes of the
// adventure font and a ruby reading into codes of the ruby font before printing, and each of those
// codes must be a glyph of its font (a code a font lacks prints its fallback glyph).
#include <gtest/gtest.h>

#include <string>

#include "adventure/y_advmes.h"
#include "platform/text/sjis.h"
#include "ui2d/s_font.h"

namespace {

// Whether the font's code dictionary holds the two-byte code at the start of `text`.
bool holds(s32 font, const char* text) {
  const u8* b = reinterpret_cast<const u8*>(text);
  const u16 key = u16(b[0] << 8 | b[1]);
  const u16 glyph = getFontCode(font, b);
  const u16* dic = S_FNTUTL_sjisDicData[font];
  return glyph < dic[0] && dic[1 + glyph] == key;
}

TEST(StorySmallKana, EverySmallFormIsAGlyphOfItsFont) {
  const char* const kLine[] = {"ぁ"_sj, "ぃ"_sj, "ぅ"_sj, "ぇ"_sj, "ぉ"_sj, "っ"_sj, "ゃ"_sj, "ゅ"_sj,
                               "ょ"_sj, "ゎ"_sj, "ァ"_sj, "ィ"_sj, "ゥ"_sj, "ェ"_sj, "ォ"_sj, "ッ"_sj,
                               "ャ"_sj, "ュ"_sj, "ョ"_sj, "ヮ"_sj, "ヵ"_sj, "ヶ"_sj, "─"_sj, "―"_sj};
  for (const char* s : kLine) {
    const std::string line = Y_AdvSmallFontCheck(s);
    const std::string reading = Y_AdvSmallFontCheckRubi(s);
    EXPECT_NE(line, s) << "a message line keeps " << s;
    EXPECT_TRUE(holds(2, line.c_str())) << "the adventure font lacks the line's form of " << s;
    if (reading != s) {
      EXPECT_TRUE(holds(1, reading.c_str())) << "the ruby font lacks the reading's form of " << s;
    }
  }
  for (const char* s : {"｜"_sj, "ー"_sj, "っ"_sj, "ょ"_sj})
    EXPECT_TRUE(holds(1, Y_AdvSmallFontCheckRubi(s))) << "the ruby font lacks the reading's form of " << s;
}

}  // namespace
