// The sound services on a disc built in code: the disc queue, the bank loader and the sound driver
// stepped frame by frame as Idle steps them, with the mixer's output of each field captured.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "core/disc_fixture.h"
#include "core/h_snd.h"
#include "core/h_sound_com.h"
#include "platform/adx/adxt.h"
#include "platform/sif/sif.h"
#include "platform/sound/mixer.h"
#include "platform/sound/sk.h"
#include "sound/sound_disc.h"
#include "state/vost_dat.h"

using SoundFiles = std::vector<std::pair<std::string, std::vector<std::uint8_t>>>;

// The sample disc's sounds, made once per test program.
inline const SoundFiles& sample_sounds() {
  static const SoundFiles files = sound_disc::files();
  return files;
}
inline const std::vector<std::uint8_t>& sample_sound(const std::string& vpath) {
  for (const auto& f : sample_sounds())
    if (f.first == vpath) return f.second;
  static const std::vector<std::uint8_t> none;
  ADD_FAILURE() << vpath << " is not a sample sound";
  return none;
}

class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& [path, bytes] : sample_sounds()) disc.put(path, bytes);
    boot();
  }
  void TearDown() override { snd_set_output(nullptr, nullptr); }

  // Start-up of the sound services on the disc as it is now.
  void boot() {
    disc_boot(disc.root());
    iop_sysmem_reset();
    Init_StBuff();
    snd_mixer_reset();
    adxt_reset();
    h_sound_com_init();
    H_InitSndDriver();
    snd_add_source(adxt_mix);
    snd_set_output(&SoundTest::capture, this);
    out.clear();
  }
  static void capture(const s16* lr, u32 frames, void* self) {
    auto* t = static_cast<SoundTest*>(self);
    t->out.insert(t->out.end(), lr, lr + 2 * frames);
  }
  // One frame of Idle's sound steps, then the field's mixing.
  void frame() {
    H_CDvdSeq();
    h_sound_com_loop();
    H_SndDriver();
    snd_mix_field();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  // Runs frames until the three start-up bank slots (or the given slot) report loaded.
  void load_banks(std::initializer_list<std::pair<s32, s32>> sets) {
    for (auto [slot, set] : sets) SetupSe(slot, set);
    for (int i = 0; i < 100; ++i) {
      bool all = true;
      for (auto [slot, set] : sets) all = all && SyncSetupSe(slot);
      if (all) return;
      frame();
    }
    ADD_FAILURE() << "the banks did not load";
  }
  static void set_volumes(s16 bgm, s16 effect, s16 system = 0) {
    PDAConfigWork c;
    GetPDAConfigWork(&c);
    c.volumeBGM = bgm;
    c.volumeEffect = effect;
    c.soundSystem = system;
    SetPDAConfigWork(&c);
  }
  // Peak magnitude of the captured samples from frame `from` on.
  s32 peak(size_t from = 0) const {
    s32 p = 0;
    for (size_t i = 2 * from; i < out.size(); ++i) p = std::max(p, out[i] < 0 ? -s32(out[i]) : s32(out[i]));
    return p;
  }

  TempDisc disc;
  std::vector<s16> out;
};
