// The system's Shift-JIS text shown on a UTF-8 terminal.
#include <gtest/gtest.h>

#include <string>

#include "host/terminal.h"
#include "platform/text/sjis.h"

namespace {

TEST(Terminal, ShiftJisTextBecomesUtf8) {
  struct Case {
    const char* name;
    // The literal after \x80 is split because a hex escape would otherwise take the b as one more
    // digit.
    std::string sjis;
    // EF BF BD is U+FFFD, the replacement character; the pair 85 40 yields one for both bytes, not
    // one and an '@'.
    std::string utf8;
  } cases[] = {
      {"ASCII passes", "qrt604\r\n", "qrt604\r\n"},
      {"kanji, kana and symbols", std::string("☆汐坂,澪司です＠改行"_sj), "☆汐坂,澪司です＠改行"},
      {"half-width katakana", "\xB1\xDD", "ｱﾝ"},
      {"a pair without a character", "\x85\x40", "\xEF\xBF\xBD"},
      {"a byte that is no character", "a\x80" "b\xFD", "a\xEF\xBF\xBD" "b\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    unsigned lead = 0;
    EXPECT_EQ(host_sjis_to_utf8(c.sjis.data(), c.sjis.size(), &lead), c.utf8) << c.name;
    EXPECT_EQ(lead, 0u) << c.name;
  }
}

TEST(Terminal, ACharacterSplitBetweenTwoWritesIsJoined) {
  const std::string text = "汐坂"_sj.c_str();
  unsigned lead = 0;
  // Both kanji take two bytes, so three bytes stop halfway through 坂: its first byte waits in lead
  // for the next call.
  std::string out = host_sjis_to_utf8(text.data(), 3, &lead);
  EXPECT_EQ(out, "汐");
  EXPECT_NE(lead, 0u);
  out += host_sjis_to_utf8(text.data() + 3, 1, &lead);
  EXPECT_EQ(out, "汐坂");
  EXPECT_EQ(lead, 0u);
}

}  // namespace
