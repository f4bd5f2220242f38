// Name conversion on small dictionaries built in the test, and the name entry screen on the sample
// disc played with the controller.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/hh_pad.h"
#include "platform/kernel/kernel.h"
#include "platform/pad/pad_script.h"
#include "platform/text/sjis.h"
#include "state/h_gmseq.h"
#include "state/m_name.h"
#include "state/vost_dat.h"
#include "state/screen_fixture.h"
#include "ui2d/m_effstrdraw.h"
#include "ui2d/s_chrfnt.h"

namespace {

// A dictionary in the file's form from UTF-8 lines ("@" stands for the head mark).
std::vector<u8> dic(const std::vector<std::string>& sjisLines, bool endLine = true) {
  std::vector<u8> d;
  for (const std::string& l : sjisLines) {
    d.insert(d.end(), l.begin(), l.end());
    d.push_back(0x0D);
    d.push_back(0x0A);
  }
  if (endLine) d.insert(d.end(), {'1', 0x0D, 0x0A});
  return d;
}
std::string head(const char* reading) { return std::string("\x81\x97") + reading; }
std::string S(const char* s) { return s; }

std::vector<std::string> candidates(const char* reading, const std::vector<u8>& d) {
  static char cand[NAME_CAND_MAX][NAME_CAND_SIZE];
  const s32 n = M_Name_MakeCandidates(reading, d.data(), u32(d.size()), cand);
  std::vector<std::string> v;
  for (s32 i = 0; i < n; ++i) {
    EXPECT_LT(std::string(cand[i], NAME_CAND_SIZE).find('\0'), NAME_CAND_SIZE) << "candidate " << i << " unterminated";
    v.emplace_back(cand[i]);
  }
  return v;
}

std::vector<std::string> candidates(const std::string& reading, const std::vector<u8>& d) {
  return candidates(reading.c_str(), d);
}

TEST(NameConversion, KatakanaAndTheHiraganaTest) {
  struct Case {
    const char* text;
    const char* kata;
    s32 hira;
  } const cases[] = {
      {"ぁみむん"_sj, "ァミムン"_sj, 0},  // both sides of the gap at む
      {"らーめん"_sj, "ラーメン"_sj, 0},  // the long-vowel mark counts as hiragana
      {"あＡ"_sj, "アＡ"_sj, 1},
      {"カナ"_sj, "カナ"_sj, 2},
      {"", "", 2},
  };
  for (const Case& c : cases) {
    char out[16] = {};
    M_Char_CnvHtoK(out, c.text);
    EXPECT_STREQ(out, c.kata);
    EXPECT_EQ(M_Char_ChkHira(c.text), c.hira) << c.kata;
  }
}

TEST(NameConversion, GroupsAreFoundByTheWholeReading) {
  const std::vector<u8> d = dic({head("あい"_sj), S("愛"_sj), S("藍"_sj), head("あいこ"_sj), S("愛子"_sj), head("けい"_sj), S("圭"_sj)});
  const std::vector<std::string> ai = {S("あい"_sj), S("アイ"_sj), S("愛"_sj), S("藍"_sj)};
  EXPECT_EQ(candidates("あい"_sj, d), ai);
  // The longer reading has its own group; a shorter one that only begins a reading has none.
  const std::vector<std::string> aiko = {S("あいこ"_sj), S("アイコ"_sj), S("愛子"_sj)};
  EXPECT_EQ(candidates("あいこ"_sj, d), aiko);
  const std::vector<std::string> a = {S("あ"_sj), S("ア"_sj)};
  EXPECT_EQ(candidates("あ"_sj, d), a);
  // The last group ends at the end line.
  const std::vector<std::string> kei = {S("けい"_sj), S("ケイ"_sj), S("圭"_sj)};
  EXPECT_EQ(candidates("けい"_sj, d), kei);
  // Katakana alone: only as typed; mixed: as typed and in katakana, no look-up.
  EXPECT_EQ(candidates(S("アイ"_sj), d), std::vector<std::string>{S("アイ"_sj)});
  const std::vector<std::string> mixed = {S("あい１"_sj), S("アイ１"_sj)};
  EXPECT_EQ(candidates("あい１"_sj, d), mixed);
  // Without a dictionary.
  EXPECT_EQ(candidates("あい"_sj, {}).size(), 2u);
}

TEST(NameConversion, TheDictionaryIsReadWithinItsLimits) {
  // A candidate longer than 15 bytes is cut at a character boundary, and the scan goes on after it.
  std::vector<u8> d = dic({head("あい"_sj), S("一二三四五六七八九十"_sj), S("愛"_sj)});
  std::vector<std::string> got = candidates(S("あい"_sj), d);
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[2], S("一二三四五六七"_sj));
  EXPECT_EQ(got[3], S("愛"_sj));
  // A head line longer than a reading can be is passed over.
  d = dic({head("あいうえおかきくけこさしすせそたちつてと"_sj), "x", head("あい"_sj), S("藍"_sj)});
  EXPECT_EQ(candidates(S("あい"_sj), d).back(), S("藍"_sj));
  // More candidates than the list holds: the list stops at its size.
  std::vector<std::string> many = {head("あい"_sj)};
  for (int i = 0; i < 600; ++i) many.push_back(S("愛"_sj));
  EXPECT_EQ(candidates("あい"_sj, dic(many)).size(), size_t(NAME_CAND_MAX));
  // No end line, a file cut in the middle of a line or of the head mark: the scan stops at the end.
  d = dic({head("あい"_sj), S("愛"_sj)}, false);
  EXPECT_EQ(candidates("あい"_sj, d).size(), 3u);
  d.resize(d.size() - 3);
  got = candidates("あい"_sj, d);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[2], std::string("\x88"));
  d = {0x81};
  EXPECT_EQ(candidates("あい"_sj, d).size(), 2u);
}

TEST(NameConversion, LinesAreReadUpToTheirLimit) {
  const std::string text = "abc\r\nabcd\r\nab";
  const auto* data = reinterpret_cast<const u8*>(text.data());
  NameCfile cur{data, 0, u32(text.size())};
  char buf[8];
  ASSERT_NE(M_CFILE_gets(buf, 3, &cur), nullptr);
  EXPECT_STREQ(buf, "abc");
  EXPECT_EQ(cur.pos, 5u);
  EXPECT_EQ(M_CFILE_gets(buf, 3, &cur), nullptr);  // too long: the cursor stays at the limit
  EXPECT_EQ(cur.pos, 8u);
  cur.pos = 11;
  EXPECT_EQ(M_CFILE_gets(buf, 7, &cur), nullptr);  // no line end before the data ends
  EXPECT_STREQ(buf, "ab");
  EXPECT_EQ(cur.pos, 13u);
}

// The name entry on the sample disc, started as the scenario starts it: without a parent.
class NameEntryTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    WithoutTheTitle();
    Init_StBuff();
  }
  static NameEntryWork* entry() {
    ProcessRecord* p = searchProcessName("M_NameEntryProc");
    return p ? static_cast<NameEntryWork*>(p->data) : nullptr;
  }
  // Answers the open confirmation with yes, once its question is shown whole.
  void yes() {
    ASSERT_TRUE(RunUntil(
        [] {
          const auto* p = entry()->prompt ? static_cast<NamePromptWork*>(entry()->prompt->data) : nullptr;
          return p && p->state == 2 && (!p->revealA || syncM_EffStrDraw(p->revealA));
        },
        200));
    press(PAD_LEFT);
    press(PAD_CIRCLE);
  }
};

TEST_F(NameEntryTest, StartAtOnceStoresTheDefaultNames) {
  ASSERT_NE(startM_NameEntryProc(nullptr), nullptr);
  ASSERT_TRUE(RunUntil([] { return entry()->state == 8; }, 400));
  press(PAD_START);
  EXPECT_EQ(entry()->state, 9);
  yes();
  ASSERT_TRUE(RunUntil([] { return entry()->state == 10; }, 30));
  press(PAD_START);
  EXPECT_EQ(entry()->state, 11);
  yes();
  ASSERT_TRUE(RunUntil([] { return entry() == nullptr; }, 600));
  EXPECT_STREQ(St_GetName(0x8000), "汐坂"_sj);
  EXPECT_STREQ(St_Get1StName(0x8000), "澪司"_sj);
  EXPECT_STREQ(St_GetRubiName(0x8000), "しおさか"_sj);
  EXPECT_STREQ(St_GetRubi1StName(0x8000), "れいじ"_sj);
}

TEST_F(NameEntryTest, AMiddleCharacterAloneIsStoredAsThatCharacter) {
  SetGameFlag(842, "t", 0);
  ASSERT_NE(startM_NameEntryProc(nullptr), nullptr);
  ASSERT_TRUE(RunUntil([] { return entry()->state == 8; }, 400));
  // The family name becomes "　あ　": delete all three, type あ at the middle by hand.
  press(PAD_CROSS);
  press(PAD_CROSS);
  press(PAD_CROSS);
  EXPECT_TRUE(std::string(entry()->lname, 6) == S("　　　"_sj));
  press(PAD_R1);
  press(PAD_CIRCLE);  // あ into the composition
  EXPECT_EQ(entry()->compLen, 1);
  // With a composition pending L1 and START do nothing.
  press(PAD_L1);
  EXPECT_EQ(entry()->pos, 1);
  press(PAD_START);
  EXPECT_EQ(entry()->state, 8);
  press(PAD_SQUARE);
  ASSERT_EQ(entry()->sub, 1);
  RunFrames(2);
  EXPECT_EQ(entry()->candCount, 2);  // あ has no group in the sample dictionary
  press(PAD_CIRCLE);
  EXPECT_EQ(entry()->sub, 0);
  EXPECT_EQ(entry()->pos, 2);
  EXPECT_TRUE(std::string(entry()->lname, 6) == S("　あ　"_sj));
  press(PAD_START);
  yes();
  ASSERT_TRUE(RunUntil([] { return entry()->state == 10; }, 30));
  press(PAD_START);
  yes();
  ASSERT_TRUE(RunUntil([] { return entry() == nullptr; }, 600));
  // The cleared-game defaults for the given name; the typed reading under its character.
  EXPECT_STREQ(St_GetName(0x8000), "あ"_sj);
  EXPECT_STREQ(St_Get1StName(0x8000), "透真"_sj);
  EXPECT_STREQ(St_GetRubiName(0x8000), "かすあおか"_sj);
  EXPECT_STREQ(St_GetRubi1StName(0x8000), "とうま"_sj);
}

// The name entry on a copy of the sample disc whose name dictionary is the test's own. The copy is
// made in the build folder of hard links to the sample disc's files; the dictionary is a new file.
class NameEntryOwnDictionaryTest : public NameEntryTest {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    const fs::path sample = fs::path(VOST_BINARY_DIR) / "disc";
    std::error_code ec;
    fs::remove_all(root, ec);
    for (const auto& e : fs::recursive_directory_iterator(sample)) {
      const fs::path to = root / fs::relative(e.path(), sample);
      if (e.is_directory()) fs::create_directories(to, ec);
      else if (fs::create_hard_link(e.path(), to, ec); ec) fs::copy_file(e.path(), to, ec);
    }
    const fs::path file = root / "NAME" / "NAMEDIC.BIN";
    fs::remove(file, ec);  // the link only: the sample disc keeps its dictionary
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(dictionary.data()),
                                                std::streamsize(dictionary.size()));
    drawing = true;
    ASSERT_TRUE(vostHarnessUp({.disc = root.c_str()}));
    WithoutTheTitle();
    Init_StBuff();
  }
  void TearDown() override {
    NameEntryTest::TearDown();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  std::vector<u8> dictionary;
  const std::filesystem::path root = std::filesystem::path(VOST_BINARY_DIR) / "name-entry-disc";
};

class NameListOfAFullGroup : public NameEntryOwnDictionaryTest {
 protected:
  void SetUp() override {
    // あい's group fills the list: as typed, in katakana and 510 forms.
    std::vector<std::string> lines = {head("あい"_sj)};
    for (int i = 0; i < NAME_CAND_MAX - 2; ++i) lines.push_back(S("愛"_sj));
    dictionary = dic(lines);
    NameEntryOwnDictionaryTest::SetUp();
  }
};

TEST_F(NameListOfAFullGroup, TheLastPageShowsNothingPastTheList) {
  ASSERT_NE(startM_NameEntryProc(nullptr), nullptr);
  ASSERT_TRUE(RunUntil([] { return entry() && entry()->state == 8; }, 400));
  press(PAD_CIRCLE);  // あ
  press(PAD_RIGHT);
  press(PAD_CIRCLE);  // い
  press(PAD_SQUARE);
  ASSERT_EQ(entry()->sub, 1);
  RunFrames(2);
  ASSERT_EQ(entry()->candCount, NAME_CAND_MAX);
  // L2 from the first page goes round to the last one, which holds the list's last two candidates.
  press(PAD_L2);
  ASSERT_EQ(entry()->firstShown, NAME_CAND_MAX - 2);
  const auto* conv = static_cast<NameConvWork*>(entry()->conv->data);
  for (s32 r = 0; r < NAME_LIST_ROWS; ++r) {
    const ChrFntCanvas* row = S_CHRFNT_Work(conv->rows[r]);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->glyphCount, r < 2 ? 1 : 0) << "row " << r;
  }
  // Up from the list's first candidate goes to its last one, on the same page.
  press(PAD_R2);
  press(PAD_UP);
  EXPECT_EQ(entry()->selected, NAME_CAND_MAX - 1);
  EXPECT_EQ(entry()->firstShown, NAME_CAND_MAX - 2);
  EXPECT_STREQ(entry()->chosen, "愛"_sj);
}

}  // namespace
