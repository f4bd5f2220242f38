// Every scene the sample story can reach on its days (tools/disc/data/story.md): the day's own scenes,
// a talk with each character the free-movement layout can place, and the scene of each open place on
// the school map, for days 0-2 at lunch and after school, and the closing scene of the fourth morning.
// Each is on the disc as a pair the game takes, its text shows only glyphs the fonts hold, and each
// distinct scene played through reads no file that is missing.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "adventure/adv_game_fixture.h"
#include "adventure/y_advscript.h"
#include "core/vosttask.h"
#include "font/fontsets.h"
#include "state/h_freemv.h"
#include "state/h_gmseq.h"
#include "state/vost_dat.h"

namespace {

namespace fs = std::filesystem;

struct Scene {
  s32 kind, chapter, scene;
  std::string why;  // where the story reaches it
};

constexpr s32 kDays = 3;  // the story's days; the fourth morning closes the demo

// The places the school map shows: 0-18 at lunch and 20-42 after school (19 and 43 have no marker).
bool on_map(s32 q, s16 part) { return part == 0 ? q <= 18 : q >= 20 && q <= 42; }

std::string volume_name(const Scene& s, const char* ext) {
  char mtx[68], qzf[68];
  Y_AdvScenarioFileNames(s.kind, s.chapter, s.scene, mtx, qzf);
  std::string p = ext[0] == 'M' ? mtx : qzf;
  for (char& c : p) c = char(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return p;
}

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return in ? std::string(std::istreambuf_iterator<char>(in), {}) : std::string();
}

std::set<u16> codes_of(const fontsets::Layout& l) { return {l.codes.begin(), l.codes.end()}; }

class StoryReach : public AdvGameTest {
 protected:
  // The scenes the story reaches, from the game's own layout and area tables.
  std::vector<Scene> Reachable() {
    std::vector<Scene> out;
    for (s32 d = 0; d < kDays; ++d)
      for (s32 part = 0; part < 4; ++part)
        out.push_back({0, d, part, "day " + std::to_string(d) + ", day part scene " + std::to_string(part)});
    out.push_back({0, kDays, 0, "the fourth morning"});
    for (s32 d = 0; d < kDays; ++d)
      for (s16 part = 0; part < 2; ++part) {
        Init_StBuff();
        GeneralGameData* g = GetGeneralGameDataPtr();
        g->day = s16(d);
        g->daypart = part;
        g->layoutDay = g->layoutPart = -1;
        Set_AdvRayout();
        const std::string when = "day " + std::to_string(d) + (part == 0 ? " at lunch" : " after school");
        std::set<s32> placed;
        s32 open = 0;
        for (s32 q = 0; q < ST_LAYOUT_PLACES; ++q) {
          if (!on_map(q, part) || !ChkGameFlag(u16(700 + q), "story", __LINE__)) continue;
          ++open;
          out.push_back({3, 0, q, when + ", place " + std::to_string(q)});
          u8 c[3];
          St_GetAdvPosChar(q, c);
          for (u8 ch : c)
            if (ch < FM_LAYOUT_CHARACTERS) placed.insert(ch);
        }
        EXPECT_GE(open, 15) << when;
        EXPECT_FALSE(placed.empty()) << when;
        // Where a character stands turns on random choices between equals: every character of the
        // layout may stand at an open place, so each has its talk.
        for (s32 ch = 0; ch < FM_LAYOUT_CHARACTERS; ++ch)
          out.push_back({part == 0 ? 1 : 2, d, ch, when + ", character " + std::to_string(ch)});
      }
    return out;
  }
};

TEST_F(StoryReach, EveryReachableSceneIsOnTheDiscAndPlaysWithoutAMissingFile) {
  const fs::path disc = fs::path(VOST_BINARY_DIR) / "disc";
  const std::set<u16> adv = codes_of(fontsets::adventure_font()), ruby = codes_of(fontsets::ruby_font());
  const std::vector<Scene> all = Reachable();
  ASSERT_GT(all.size(), 13u + 6u * 30u);
  std::map<std::string, Scene> distinct;  // by the bytes of the message text
  for (const Scene& s : all) {
    SCOPED_TRACE(s.why);
    const std::string mtx = slurp(disc / volume_name(s, "MTX")), qzf = slurp(disc / volume_name(s, "QZF"));
    ASSERT_FALSE(mtx.empty()) << volume_name(s, "MTX") << " is not on the disc";
    ASSERT_FALSE(qzf.empty()) << volume_name(s, "QZF") << " is not on the disc";
    const char* why = Y_AdvCheckScenePair(reinterpret_cast<const u8*>(mtx.data()), u32(mtx.size()),
                                          reinterpret_cast<const u8*>(qzf.data()), u32(qzf.size()));
    EXPECT_EQ(why, nullptr) << volume_name(s, "MTX") << ": " << why;
    // Text glyphs come from the adventure font, a ruby's reading from the ruby font; commands are ASCII.
    bool reading = false;
    for (size_t i = 0; i < mtx.size(); ++i) {
      const u8 b = u8(mtx[i]);
      if (b == '(' || b == ')') reading = b == '(';
      if (b < 0x81 || i + 1 >= mtx.size()) continue;
      const u16 code = u16(b << 8 | u8(mtx[i + 1]));
      EXPECT_EQ((reading ? ruby : adv).count(code), 1u)
          << volume_name(s, "MTX") << ": glyph " << std::hex << code << " is not in the " << (reading ? "ruby" : "adventure")
          << " font";
      ++i;
    }
    distinct.emplace(mtx, s);
  }

  // Each distinct scene read through as a player reads it: CIRCLE every other frame turns its pages and
  // answers its questions; the name entry of the introduction is left at once.
  for (const auto& [text, s] : distinct) {
    SCOPED_TRACE(s.why);
    testing::internal::CaptureStderr();
    ProcessRecord* scene = start_Y_ScenarioScriptProc(nullptr, s.kind, s.chapter, s.scene);
    ASSERT_NE(scene, nullptr);
    bool ended = false;
    for (int i = 0; i < 4000 && !(ended = Y_ScenarioScriptEndCheck(scene) != 0); ++i) {
      if (ProcessRecord* n = searchProcessName("M_NameEntryProc"); n && getProcessStat(n) != PROC_STATE_ENDING)
        killProcess(n);
      Step(i % 2 == 0 ? PAD_CIRCLE : 0);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(ended) << volume_name(s, "MTX");
    ASSERT_NE(Y_ASWork, nullptr);
    EXPECT_EQ(Y_ASWork->refused, 0) << volume_name(s, "MTX");
    for (const char* line : {"vost: disc:", "vost: scene:", "vost: adv:"})
      EXPECT_EQ(err.find(line), std::string::npos) << volume_name(s, "MTX") << ":\n" << err;
    Y_ScenarioScriptDellProc(scene);
    RunFrames(3);
  }
}

}  // namespace

namespace {

// The return from the ruins tells the afternoon's expedition from the night's visit through the
// graveyard's gate by the flag its first telling sets: the first goes on to the evening room, the
// second ends the day (day 0 through the episode's end, which does not take the scene's mode; day 1
// through its evening scene and the intermission).
TEST_F(StoryReach, TheReturnFromTheRuinsEndsTheDayTheSecondTime) {
  const struct {
    s32 day;
    u16 flag;
    bool again;
    u16 mode;
  } kCases[] = {
      {0, 141, false, GM_MY_ROOM}, {0, 141, true, GM_TITLE}, {1, 140, false, GM_MY_ROOM}, {1, 140, true, GM_FOURTH},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.day) + (c.again ? " again" : " first"));
    if (c.again) SetGameFlag(c.flag, "story", __LINE__);
    else ClrGameFlag(c.flag, "story", __LINE__);
    H_NEXT_GAME_MODE = GM_TITLE;
    ProcessRecord* scene = start_Y_ScenarioScriptProc(nullptr, 0, c.day, 2);
    ASSERT_NE(scene, nullptr);
    bool ended = false;
    for (int i = 0; i < 3000 && !(ended = Y_ScenarioScriptEndCheck(scene) != 0); ++i) Step(i % 2 == 0 ? PAD_CIRCLE : 0);
    EXPECT_TRUE(ended);
    EXPECT_EQ(H_NEXT_GAME_MODE, c.mode);
    EXPECT_EQ(ChkGameFlag(c.flag, "story", __LINE__), 1);
    Y_ScenarioScriptDellProc(scene);
    RunFrames(3);
  }
}

}  // namespace
