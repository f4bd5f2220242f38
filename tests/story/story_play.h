// The sample story played in this process from power-on with a pad script, as the program plays it
// (the same start-up, random seeds and frames), with the memory card in a fresh folder. Until the
// dungeon's scripts and the battle's victory are built, each dungeon visit is left once it is in
// play, as the story's player leaves it (tests/dungeon_leave.h).
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/vost.h"
#include "dungeon_leave.h"
#include "engine/plugins/rprandom.h"
#include "platform/kernel/kernel.h"
#include "platform/mc/mc.h"
#include "platform/pad/pad_script.h"
#include "state/h_gmseq.h"
#include "state/vost_dat.h"
#include "ui2d/ui2d_game_fixture.h"

class StoryPlay : public Ui2dGameTest {
 protected:
  void SetUp() override {
    card = std::filesystem::path(VOST_BINARY_DIR) / "story-card" /
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(card);
    std::filesystem::create_directories(card);
    mc_set_card_dir(card.string());
    Ui2dGameTest::SetUp();
  }
  void TearDown() override {
    pad_host_play_script(nullptr);
    Ui2dGameTest::TearDown();
    mc_set_card_dir("");
  }
  // The program started again on the same card, as a player switches the console off and on.
  void Restart() {
    pad_host_play_script(nullptr);
    Ui2dGameTest::TearDown();
    // The status store outlives a game in this process; a program that starts has it fresh.
    Init_StBuff();
    Ui2dGameTest::SetUp();
    mode = 0xFFFF;
    course.clear();
    shown.clear();
  }
  // Loads the script and starts playing it on the pad, as the program does at power-on.
  void Start(const std::string& script) {
    // The sequence's mode words outlive a game in this program; a program that starts has them at 0.
    H_NEXT_GAME_MODE = H_EXEC_GAME_MODE = GM_TITLE;
    RpRandomSeed(vostMilliseconds());
    RpRandomSeedMT(vostMilliseconds());
    const std::string path = std::string(VOST_SOURCE_DIR) + "/" + script;
    PadScriptError err;
    ASSERT_TRUE(pad_script_load(path.c_str(), &pad, &err)) << pad_script_error_text(path.c_str(), err);
    pad_host_play_script(&pad);
  }
  // Frames until the vertical blank `frame`, the dungeon visits left, each change of game mode and
  // each screen that comes or goes noted in `course`; `each` is called after every frame.
  void RunTo(u64 frame, const std::function<void()>& each = {}) {
    while (ee_vblank_count() < frame) {
      Idle();
      LeaveDungeonVisit();
      if (H_EXEC_GAME_MODE != mode) {
        mode = H_EXEC_GAME_MODE;
        course.push_back("mode " + std::to_string(mode) + " at " + std::to_string(ee_vblank_count()));
      }
      for (const char* name : kScreens) {
        const bool now = searchProcessName(name) != nullptr;
        const auto was = std::find(shown.begin(), shown.end(), name);
        if (now && was == shown.end()) {
          shown.push_back(name);
          course.push_back(std::string(name) + " at " + std::to_string(ee_vblank_count()));
        } else if (!now && was != shown.end()) {
          shown.erase(was);
        }
      }
      if (each) each();
    }
  }
  static constexpr const char* kScreens[] = {"M_LogoDraw",      "M_TitleDraw",  "M_NameEntryProc", "H_FreeMoveDraw",
                                             "H_LayoutPicDraw", "H_CmdSumDraw", "H_MyRoomDraw",    "H_MyHouseRecive",
                                             "H_ReviceLatterDraw", "H_ItemGetDraw"};

  std::filesystem::path card;
  PadScript pad;
  u16 mode = 0xFFFF;
  std::vector<std::string> course;
  std::vector<const char*> shown;
};
