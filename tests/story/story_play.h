// The sample story played in this process from power-on with a pad script, as the program plays it
// (the same start-up, random seeds and frames), with the memory card in a fresh folder; the script
// walks every dungeon visit to its way out. The run's sound is taken field by field as the program's
// WAV file gets it, with the music's voice record and the game mode of each frame beside it, and
// digests are kept of the sound and of the pictures.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/h_snd.h"
#include "core/vost.h"
#include "engine/plugins/rprandom.h"
#include "platform/kernel/kernel.h"
#include "platform/gs/gs.h"
#include "platform/mc/mc.h"
#include "platform/sound/mixer.h"
#include "platform/pad/pad_script.h"
#include "state/h_gmseq.h"
#include "state/vost_dat.h"
#include "ui2d/ui2d_game_fixture.h"

class StoryPlay : public Ui2dGameTest {
 public:
  // What a frame of the run gave.
  struct Frame {
    s32 peak = 0;        // the loudest sample mixed in it
    bool music = false;  // the music's voice record plays
    u16 mode = 0xFFFF;
  };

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
    snd_set_output(nullptr, nullptr);
    Ui2dGameTest::TearDown();
    mc_set_card_dir("");
  }
  // The program started again on the same card, as a player switches the console off and on.
  void Restart() {
    pad_host_play_script(nullptr);
    snd_set_output(nullptr, nullptr);
    Ui2dGameTest::TearDown();
    // The status store outlives a game in this process; a program that starts has it fresh.
    Init_StBuff();
    Ui2dGameTest::SetUp();
    mode = 0xFFFF;
    course.clear();
    shown.clear();
    frames.clear();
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
    snd_set_output(&StoryPlay::Hear, this);
  }
  // Frames until the vertical blank `frame`, each change of game mode and
  // each screen that comes or goes noted in `course`; `each` is called after every frame.
  void RunTo(u64 frame, const std::function<void()>& each = {}) {
    while (ee_vblank_count() < frame) {
      Idle();
      const u64 v = ee_vblank_count();
      if (frames.size() <= v) frames.resize(v + 1);
      const SeVoice& bgm = H_SeVoice[0];
      frames[v].music = bgm.active && bgm.state == SND_ST_PLAY;
      frames[v].mode = H_EXEC_GAME_MODE;
      if (digestPictures && v % kPictureEvery == 0) {
        GsPicture p;
        gs_display_picture(&p);
        pictureDigest = Fnv(pictureDigest, p.rgba.data(), p.rgba.size() * sizeof(u32));
      }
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
  // RunTo with what the game prints taken into `printed` (its standard output, then its errors, for
  // each stretch): the checks between stretches come out as they fail.
  void Play(u64 frame, const std::function<void()>& each = {}) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    RunTo(frame, each);
    printed += testing::internal::GetCapturedStdout();
    printed += testing::internal::GetCapturedStderr();
  }
  static constexpr const char* kScreens[] = {"M_LogoDraw",      "M_TitleDraw",  "M_NameEntryProc", "H_FreeMoveDraw",
                                             "H_LayoutPicDraw", "H_CmdSumDraw", "H_MyRoomDraw",    "H_MyHouseRecive",
                                             "H_ReviceLatterDraw", "H_ItemGetDraw"};

  // FNV-1a, 64 bits, carried on from `h`.
  static u64 Fnv(u64 h, const void* data, size_t n) {
    const auto* b = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 0x100000001B3ull;
    return h;
  }
  static constexpr u64 kFnvStart = 0xCBF29CE484222325ull;
  // Every so many frames the displayed picture goes into the digest.
  static constexpr u64 kPictureEvery = 30;
  // Each field's mixed sound, by the vertical blank it was mixed at: the loudest sample, into the
  // digest with the samples.
  static void Hear(const s16* lr, u32 n, void* user) {
    auto* self = static_cast<StoryPlay*>(user);
    const u64 v = ee_vblank_count();
    if (self->frames.size() <= v) self->frames.resize(v + 1);
    s32 peak = self->frames[v].peak;
    for (u32 i = 0; i < 2 * n; ++i) peak = std::max(peak, std::abs(s32(lr[i])));
    self->frames[v].peak = peak;
    self->soundDigest = Fnv(self->soundDigest, lr, size_t(n) * 2 * sizeof(s16));
  }
  std::vector<Frame> frames;  // by vertical blank
  std::string printed;
  u64 soundDigest = kFnvStart, pictureDigest = kFnvStart;
  bool digestPictures = false;  // the pictures go into their digest

  std::filesystem::path card;
  PadScript pad;
  u16 mode = 0xFFFF;
  std::vector<std::string> course;
  std::vector<const char*> shown;
};
