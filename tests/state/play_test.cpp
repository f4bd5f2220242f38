// A game played from power-on on the sample disc with the pad script tests/state/poweron.pad: the
// boot logos, the opening picture, the title, the name entry and the introduction, free movement with
// the place panel, a talk and the hub, the afternoon's scenes around the dungeon visit, and the room in
// the evening with a letter and the item get screen. Frames of each screen are compared with golden
// pictures; the program run twice with the same script must give the same frames and traces.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/vost.h"
#include "engine/plugins/pending.h"
#include "golden.h"
#include "host/png.h"
#include "platform/kernel/kernel.h"
#include "platform/pad/pad_script.h"
#include "platform/text/sjis.h"
#include "state/h_gmseq.h"
#include "state/h_recive.h"
#include "state/vost_dat.h"
#include "ui2d/ui2d_game_fixture.h"

namespace {

struct Shot {
  u64 frame;
  const char* name;
};
// The screens, at frames of the script.
const Shot kShots[] = {
    {200, "play_logo"},         {1495, "play_title_menu"}, {2499, "play_name_candidates"},
    {4930, "play_free_move"},   {4980, "play_place_panel"}, {5264, "play_hub"},
    {6946, "play_letter"},      {7019, "play_item_get"},    {7179, "play_room"},
};

struct PlayRun {
  std::vector<std::vector<u32>> pictures;
  std::vector<std::string> course;  // game modes and screens in the order they came
  bool talked = false;              // the person picked on the place panel, once talked to
};

class PlayTest : public Ui2dGameTest {
 protected:
  void TearDown() override {
    pad_host_play_script(nullptr);
    Ui2dGameTest::TearDown();
  }

  PlayRun Play(bool checkGoldens) {
    PlayRun run;
    // The sequence's mode words outlive a game in this program; a program that starts has them at 0.
    H_NEXT_GAME_MODE = H_EXEC_GAME_MODE = GM_TITLE;
    // The program seeds the random generators as its main cycle begins.
    RpRandomSeed(vostMilliseconds());
    RpRandomSeedMT(vostMilliseconds());
    PadScript script;
    PadScriptError err;
    const std::string path = std::string(VOST_SOURCE_DIR) + "/tests/state/poweron.pad";
    EXPECT_TRUE(pad_script_load(path.c_str(), &script, &err)) << pad_script_error_text(path.c_str(), err);
    pad_host_play_script(&script);
    u16 mode = 0xFFFF;
    bool parcel = false;
    std::vector<std::string> seen;
    for (const Shot& s : kShots) {
      while (ee_vblank_count() < s.frame) {
        Idle();
        if (H_EXEC_GAME_MODE != mode) {
          mode = H_EXEC_GAME_MODE;
          run.course.push_back("mode " + std::to_string(mode) + " at " + std::to_string(ee_vblank_count()));
        }
        for (const char* name : {"M_LogoDraw", "M_TitleDraw", "M_NameEntryProc", "H_FreeMoveDraw", "H_LayoutPicDraw",
                                 "H_CmdSumDraw", "H_MyRoomDraw", "H_MyHouseRecive", "H_ReviceLatterDraw", "H_ItemGetDraw"}) {
          const bool now = searchProcessName(name) != nullptr;
          const bool was = std::find(seen.begin(), seen.end(), name) != seen.end();
          if (now && !was) {
            seen.push_back(name);
            run.course.push_back(std::string(name) + " at " + std::to_string(ee_vblank_count()));
          } else if (!now && was) {
            seen.erase(std::find(seen.begin(), seen.end(), name));
          }
        }
        if (ee_vblank_count() == 5214) run.talked = ChkGameFlag(825, "t", 0) == 1;
        // A parcel with a letter (sender 2, letter 1) comes in the afternoon, for the evening.
        if (!parcel && mode == GM_AFTERNOON) {
          const u16 record[20] = {5, 120, 121, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
                                  0,  0,   0,   0,      0,      0,      0,      0,      2,      0, 1};
          EXPECT_EQ(St_SetMasterReciveItem(record), 1);
          parcel = true;
        }
      }
      GsPicture p = Picture();
      if (checkGoldens) {
        EXPECT_TRUE(golden::compare("state", s.name, p.width, p.height, p.rgba)) << s.name;
      }
      run.pictures.push_back(p.rgba);
    }
    return run;
  }
};

TEST_F(PlayTest, FromPowerOnToTheRoomInTheEvening) {
  const PlayRun first = Play(true);
  // The names typed and converted, the day part of the evening, the talk of the lunch break.
  EXPECT_STREQ(St_GetName(0x8000), "桜"_sj);
  EXPECT_STREQ(St_Get1StName(0x8000), "けい"_sj);
  EXPECT_STREQ(St_GetRubiName(0x8000), "さくら"_sj);
  EXPECT_STREQ(St_GetRubi1StName(0x8000), "けい"_sj);
  const GeneralGameData* g = GetGeneralGameDataPtr();
  EXPECT_EQ(g->day, 0);
  EXPECT_EQ(g->daypart, 1);
  EXPECT_EQ(H_EXEC_GAME_MODE, GM_MY_ROOM);
  EXPECT_TRUE(first.talked);
  EXPECT_EQ(H_GetNumRevice(), 0);
  ASSERT_NE(searchProcessName("H_CmdSumDraw"), nullptr);

  ASSERT_FALSE(first.pictures.empty());
}

// Read whole, or empty.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(PlayTwice, TheSameScriptGivesTheSameFramesAndTraces) {
  // The program itself, headless, twice from power-on with the script, the GS drawing on one thread
  // and then on four: its pictures of the screens, its sound and everything it prints must be the
  // same, byte for byte.
  namespace fs = std::filesystem;
  const fs::path bin = VOST_BINARY_DIR;
  const fs::path dir = bin / "play-twice";
  fs::create_directories(dir);
  std::string out[2];
  for (int run = 0; run < 2; ++run) {
    std::string cmd = (bin / "vost").string() + " --headless --disc " + (bin / "disc").string() + " --frames 7190" +
                      " --input " + VOST_SOURCE_DIR + "/tests/state/poweron.pad" + " --gs-threads " +
                      (run == 0 ? "1" : "4") + " --wav " + (dir / ("run" + std::to_string(run) + ".wav")).string();
    for (const Shot& s : kShots)
      cmd += " --shot " + std::to_string(s.frame) + ":" + (dir / (std::to_string(run) + s.name + ".png")).string();
    const fs::path log = dir / ("run" + std::to_string(run) + ".txt");
    ASSERT_EQ(std::system((cmd + " >" + log.string() + " 2>&1").c_str()), 0) << cmd;
    out[run] = slurp(log.string());
  }
  EXPECT_FALSE(out[0].empty());
  EXPECT_TRUE(out[0] == out[1]) << "the two runs printed differently";
  const std::string wav0 = slurp((dir / "run0.wav").string()), wav1 = slurp((dir / "run1.wav").string());
  EXPECT_FALSE(wav0.empty());
  EXPECT_TRUE(wav0 == wav1) << "the two runs sounded differently";
  for (const Shot& s : kShots) {
    const std::string a = slurp((dir / ("0" + std::string(s.name) + ".png")).string());
    const std::string b = slurp((dir / ("1" + std::string(s.name) + ".png")).string());
    EXPECT_FALSE(a.empty()) << s.name;
    EXPECT_TRUE(a == b) << s.name;
  }
}

}  // namespace
