// The name dictionary's source list as the disc writer reads it: a reading or candidate cut off inside
// a UTF-8 character is refused with its line, never read past its end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screens/namedic.h"

namespace {

TEST(NameDictionarySource, ConvertsWholeCharactersAndRefusesCutOnes) {
  const std::string kana = "\xE3\x81\x82";   // あ
  const std::string kanji = "\xE4\xBA\x9C";  // 亜
  struct Case {
    std::string source;
    bool ok;
    const char* err;  // part of the error, when refused
  };
  const Case cases[] = {
      {kana + " " + kanji + "\n", true, ""},
      {kana + " " + kanji.substr(0, 2) + "\n", false, "line 1: candidate"},
      {kana + " " + kanji.substr(0, 1), false, "line 1: candidate"},
      {"# c\n" + kana.substr(0, 2) + " " + kanji + "\n", false, "line 2: reading"},
      {kana + " \xF0\x9F", false, "line 1: candidate"},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> out;
    std::string err;
    EXPECT_EQ(namedic::build_text(c.source, &out, &err), c.ok) << c.source;
    EXPECT_NE(err.find(c.err), std::string::npos) << err;
    if (c.ok) {
      // "＠あ", "亜", "1", each ended by CR LF.
      const std::vector<std::uint8_t> want = {0x81, 0x97, 0x82, 0xA0, 0x0D, 0x0A, 0x88, 0x9F,
                                              0x0D, 0x0A, '1',  0x0D, 0x0A};
      EXPECT_EQ(out, want);
    }
  }
}

}  // namespace
