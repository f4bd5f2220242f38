// The detail board's texts: the client's letter from its sentence fragments and the item, the riddle
// words, the reward, and where each is centred.
#include <gtest/gtest.h>

#include <string>

#include "pda/m_qst.h"
#include "pda/m_qstdtl.h"
#include "platform/text/sjis.h"
#include "state/vost_dat.h"

namespace {

QstWork sample() {
  QstWork q{};
  q.no = 3;
  q.client = 0;
  q.sentence[0] = 0;
  q.sentence[1] = 0;
  q.sentence[2] = 0;
  q.sentence[3] = 0;
  q.item = 37;
  q.word[0] = 1;
  q.word[1] = 0;
  q.word[2] = 15;
  q.reward = 25200;
  return q;
}

std::string text(const QstWork& q, s32 row) {
  char buf[QSTDTL_TEXT_BYTES];
  M_QstDtl_MakeText(&q, row, buf, sizeof buf);
  return buf;
}

TEST(QstDtlText, TheLetterAndTheWords) {
  Init_StBuff();
  QstWork q = sample();
  const std::string lines[5] = {std::string("この命より大切な"_sj), std::string("亜麻色の女神への"_sj), std::string("愛の証"_sj),
                                std::string(GetItemName(37)) + std::string("を"_sj), std::string("探してくれたまえ。"_sj)};
  for (s32 copy = 0; copy < 5; ++copy)
    for (s32 k = 0; k < 5; ++k) EXPECT_EQ(text(q, copy * 5 + k), lines[k]) << copy << " " << k;
  EXPECT_EQ(text(q, 25), GetItemName(37));
  EXPECT_EQ(text(q, 26), std::string("貝が眠りし地"_sj));
  EXPECT_EQ(text(q, 27), std::string("羽ばたくものは"_sj));
  EXPECT_EQ(text(q, 28), std::string("命を零にせん"_sj));
  EXPECT_EQ(text(q, 29), "");
  // Variants pick their own fragments.
  q.client = 5;
  q.sentence[3] = 6;
  EXPECT_EQ(text(q, 4), GetQstSent(5, 3, 6));
  // Out of the tables (a damaged save): empty texts, never a null printed.
  q.word[1] = 32;
  q.client = 10;
  EXPECT_EQ(text(q, 27), "");
  EXPECT_EQ(text(q, 0), "");
  char small[4];
  M_QstDtl_MakeText(&q, 25, small, sizeof small);
  EXPECT_LT(std::string(small).size(), 4u);
}

TEST(QstDtlText, CentringAndTheReward) {
  // Letter line 0 of layout 1: anchor (259, 248) + (108, 0), eight characters of 24 pixels.
  const char* line = "この命より大切な"_sj;
  EXPECT_EQ(M_QstDtl_TextX(0, 1, line), 259.0f + 108.0f - 96.0f);
  EXPECT_EQ(M_QstDtl_TextY(0, 1), 248.0f);
  EXPECT_EQ(M_QstDtl_TextY(4, 0), 228.0f + 104.0f);
  EXPECT_EQ(M_QstDtl_TextY(9, 0), 228.0f + 106.0f);   // the first outline copy, two pixels below
  EXPECT_EQ(M_QstDtl_TextX(10, 0, ""), 259.0f + 110.0f);
  EXPECT_EQ(M_QstDtl_TextX(26, 0, "貝が眠りし地"_sj), 24.0f + 114.0f - 48.0f);  // 16-pixel font
  EXPECT_EQ(M_QstDtl_TextY(28, 1), 114.0f + 211.0f);
  char reward[16];
  QstWork q = sample();
  M_QstDtl_RewardText(&q, reward, sizeof reward);
  EXPECT_STREQ(reward, "\\25200");
  EXPECT_EQ(M_QstDtl_RewardX(0, reward), 24.0f + 114.0f - 24.0f);
}

}  // namespace

// Every character of the quest texts is in the font the board prints it with: the letter lines in
// font 2, the riddle words in font 0 (a character a font lacks would show as its stand-in glyph).
#include "ui2d/s_font.h"

namespace {

std::string missing(s32 font, const char* text) {
  std::string out;
  for (const u8* p = reinterpret_cast<const u8*>(text); p && *p;) {
    if (*p < 0x80 || (*p >= 0xA0 && *p < 0xE0)) {
      ++p;
      continue;
    }
    if (!p[1]) break;
    const u16 code = u16(p[0] << 8 | p[1]);
    if (code != 0x8147 && getFontCode(font, p) == 6) out.append(reinterpret_cast<const char*>(p), 2);
    p += 2;
  }
  return out;
}

TEST(QstDtlText, EveryCharacterIsInItsFont) {
  for (s32 c = 0; c < QST_CLIENTS; ++c)
    for (s32 k = 0; k < QST_SENT_KINDS; ++k)
      for (s32 v = 0; v < QST_SENT_VARIANTS; ++v) {
        const char* s = GetQstSent(c, k, v);
        EXPECT_EQ(missing(2, s), "") << c << " " << k << " " << v;
      }
  for (s32 cls = 0; cls < QST_WORD_CLASSES; ++cls)
    for (s32 n = 0; n < QST_WORDS; ++n) EXPECT_EQ(missing(0, GetQstWord_word(cls, n)), "") << cls << " " << n;
}

}  // namespace
