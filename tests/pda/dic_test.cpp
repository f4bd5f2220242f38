// The glossary's words, icons and texts, and the ten-line list window shared with the help page.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/hh_pad.h"
#include "pda/m_pda_dat.h"
#include "pda/m_pda_dic.h"
#include "pda/m_pda_str.h"
#include "platform/text/sjis.h"
#include "ui2d/s_font.h"

namespace {

TEST(PdaDic, WordsIconsAndTexts) {
  s32 slots = 0, named = 0;
  std::set<std::string> names;
  for (s32 r = 0; r < PDA_DIC_ROWS; ++r) {
    slots += m_pda_dic_size[r];
    named += m_pda_dic_named[r];
    for (s32 s = 0; s < m_pda_dic_size[r]; ++s) {
      std::string name = M_PDA_DicMenuStr(r, s);
      EXPECT_FALSE(name.empty());
      EXPECT_LE(name.size(), 42u);
      names.insert(name);
      s32 icon = M_PDA_Cont_GetDicIcnNum(r, s);
      EXPECT_TRUE(icon == 0 || icon == 1 || icon == 2 || icon == 4) << r << " " << s;
      const char* const* text = AddrM_PDA_ContString(1, r, s);
      s32 lines = M_PDA_ContLines(text);
      if (s < m_pda_dic_named[r]) {
        EXPECT_EQ(std::string(text[0]), std::string("●"_sj) + name);
        EXPECT_GE(lines, 1);
        EXPECT_LE(lines, 35);
      } else {
        EXPECT_EQ(std::string(text[0]), name);
        EXPECT_EQ(lines, 1);
      }
    }
    EXPECT_EQ(M_PDA_Cont_GetDicIcnNum(r, m_pda_dic_size[r]), -1);
    // Slots past the row's size still hold one line naming the row and slot.
    EXPECT_EQ(M_PDA_ContLines(AddrM_PDA_ContString(1, r, 63)), 1);
  }
  EXPECT_EQ(slots, 296);
  EXPECT_EQ(named, 208);
  EXPECT_EQ(names.size(), 296u);
  EXPECT_STREQ(M_PDA_DicMenuStr(0, 62), "あ行　６３"_sj);
  EXPECT_STREQ(M_PDA_DicMenuStr(0, 63), "あ行　６４"_sj);
  EXPECT_STREQ(M_PDA_DicMenuStr(9, 1), "わ行　２"_sj);
  EXPECT_STREQ(M_PDA_DicMenuStr(10, 0), "");
  EXPECT_EQ(M_PDA_Cont_GetDicIcnNum(-1, 0), -1);
  EXPECT_STREQ(AddrM_PDA_ContString(1, 1, 40)[0], "か行　４１"_sj);
}

// The window as numbers: index, line, top after each step.
struct Step {
  u16 pressed, repeat;
  s32 index, line, top;
};

void run(s32 count, const std::vector<Step>& steps, const char* name) {
  PDAListWin w{};
  M_PDA_ListWin_Set(&w, count);
  EXPECT_EQ(w.visible, count < 10 ? count : 10) << name;
  s32 n = 0;
  for (const Step& s : steps) {
    M_PDA_ListWin_Move(&w, s.pressed, s.repeat);
    EXPECT_EQ(w.index, s.index) << name << " step " << n;
    EXPECT_EQ(w.line, s.line) << name << " step " << n;
    EXPECT_EQ(w.top, s.top) << name << " step " << n;
    ++n;
  }
}

TEST(PdaListWin, WrapsAtTheEndsOnAFreshPressAndStopsOnRepeat) {
  const u16 U = PAD_UP, D = PAD_DOWN;
  // A glossary row of 25: a fresh UP at the top jumps to the end, the window scrolls by one line.
  run(25, {{U, U, 24, 9, 15}, {0, U, 23, 8, 15}, {D, D, 24, 9, 15}, {D, D, 0, 0, 0}, {0, U, 0, 0, 0}},
      "glossary of 25");
  std::vector<Step> down;
  for (s32 i = 1; i <= 12; ++i) down.push_back({0, D, i, i < 9 ? i : 9, i < 9 ? 0 : i - 9});
  run(25, down, "glossary of 25, held DOWN");
  // Held DOWN stops at the end (the repeat never wraps).
  std::vector<Step> to_end;
  for (s32 i = 1; i <= 24; ++i) to_end.push_back({0, D, i, i < 9 ? i : 9, i < 9 ? 0 : i - 9});
  to_end.push_back({0, D, 24, 9, 15});
  run(25, to_end, "glossary of 25, held to the end");
  // A mail list of 12 and a short one of 4 (no scrolling: the window holds them all).
  run(12, {{U, U, 11, 9, 2}, {0, U, 10, 8, 2}, {0, U, 9, 7, 2}}, "mail of 12");
  run(4, {{0, D, 1, 1, 0}, {0, D, 2, 2, 0}, {0, D, 3, 3, 0}, {D, D, 0, 0, 0}, {U, U, 3, 3, 0}, {0, U, 2, 2, 0}},
      "four");
  run(0, {{U, U, 0, 0, 0}}, "empty");
  PDAListWin w{};
  M_PDA_ListWin_Set(&w, 25);
  w.top = 20;
  EXPECT_EQ(M_PDA_ListWin_Entry(&w, 7), 2);
}

}  // namespace

namespace {

TEST(PdaHelp, TopicsAndTexts) {
  const s32 named[3] = {5, 20, 15};
  for (s32 l = 0; l < 3; ++l)
    for (s32 e = 0; e < 20; ++e) {
      const char* const* text = AddrM_PDA_ContString(4, l, e);
      s32 lines = M_PDA_ContLines(text);
      EXPECT_GE(lines, 1);
      EXPECT_LE(lines, 71);
      if (e < named[l]) {
        EXPECT_EQ(std::string(text[0]), std::string("●"_sj) + M_PDA_HelpMenuStr(l, e)) << l << " " << e;
      } else {
        EXPECT_EQ(lines, 1) << l << " " << e;
        EXPECT_STREQ(M_PDA_HelpMenuStr(l, e), "準備中"_sj);
      }
    }
  EXPECT_STREQ(M_PDA_HelpMenuStr(1, 19), "ランキング"_sj);
  std::set<std::string> subjects;
  for (s32 m = 0; m < PDA_MAIL_SUBJECTS; ++m) subjects.insert(M_PDA_MailTitleStr(m));
  EXPECT_EQ(subjects.size(), 104u);
  EXPECT_STREQ(M_PDA_MailTitleStr(51), "新しい着メロ１"_sj);
  EXPECT_STREQ(M_PDA_MailTitleStr(104), "");
  EXPECT_STREQ(M_PDA_HelpMenuStr(3, 0), "");
  EXPECT_EQ(M_PDA_ContLines(AddrM_PDA_ContString(4, 0, 20)), 0);  // past the texts: empty
  // Mails: every text 7-73 lines with its header, lines within 42 bytes.
  for (s32 m = 0; m < PDA_MAIL_TEXTS; ++m) {
    const char* const* t = AddrM_PDA_ContString(0, 0, m);
    s32 lines = M_PDA_ContLines(t);
    EXPECT_GE(lines, 7) << m;
    EXPECT_LE(lines, 73) << m;
    EXPECT_STREQ(t[0], "受信日："_sj);
    EXPECT_EQ(std::string(t[2]), std::string("件　名："_sj) + M_PDA_MailTitleStr(m)) << m;
    for (s32 i = 0; i < lines; ++i) EXPECT_LE(std::strlen(t[i]), 42u) << m << " " << i;
  }
}

}  // namespace

namespace {

// Every character of the PDA's texts (mails, glossary, enemies, help) has a glyph in the system font
// they are printed with: a character the font lacks prints as its fallback glyph ("：").
TEST(PdaTexts, EveryCharacterIsInTheSystemFont) {
  const u8 colon[2] = {0x81, 0x46};  // "："
  const u16 fallback = getFontCode(0, colon);
  struct Kind {
    s32 kind, lists, entries;
  } kinds[] = {{0, 1, PDA_MAIL_TEXTS}, {1, 10, 64}, {2, 3, 19}, {4, 3, 20}};
  for (const Kind& k : kinds)
    for (s32 l = 0; l < k.lists; ++l)
      for (s32 e = 0; e < k.entries; ++e) {
        const char* const* t = AddrM_PDA_ContString(k.kind, l, e);
        for (s32 i = 0; t && t[i] && i < M_PDA_ContLines(t); ++i)
          for (const u8* p = reinterpret_cast<const u8*>(t[i]); p[0] && p[1];) {
            const bool lead = (p[0] >= 0x81 && p[0] <= 0x9F) || (p[0] >= 0xE0 && p[0] <= 0xFC);
            if (!lead) {  // a single-byte character, converted to its full-width form
              ++p;
              continue;
            }
            if (!(p[0] == colon[0] && p[1] == colon[1])) {  // "：" is the fallback glyph itself
              ASSERT_NE(getFontCode(0, p), fallback) << "kind " << k.kind << " list " << l << " entry " << e
                                                     << " line " << i << " code " << std::hex << (p[0] << 8 | p[1]);
            }
            p += 2;
          }
      }
}

}  // namespace
