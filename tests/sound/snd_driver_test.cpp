// Music and sound requests driven frame by frame: fades, stops, bank and ADX rows, volumes.
#include <gtest/gtest.h>

#include "sound_fixture.h"

namespace {

constexpr s32 kMusic = 0;       // plays M46
constexpr s32 kAdxRow = 100;    // file 04013, record 1
constexpr s32 kBankRow = 0;     // bank slot 0, sound 0, record 2
constexpr s32 kNaviVoice = 37;  // file 60037 (Japanese set), record 3

s32 music_level() { return ADXT_GetOutVol(H_SeVoice[0].stream); }

TEST_F(SoundTest, FadeInRisesEachFrameByTheFadeFormulaThenHolds) {
  set_volumes(5, 7);  // music level -40
  ASSERT_EQ(FadeInBgm(kMusic, 30), 1);
  EXPECT_EQ(music_level(), -999);
  // L + (-999 - L) * (len - c) / len with L = -40, len = 30, truncating toward zero.
  const std::pair<int, s32> expected[] = {{1, -967}, {2, -935}, {15, -519}, {29, -71}, {30, -40}};
  int step = 0;
  for (auto [k, level] : expected) {
    for (; step < k; ++step) frame();
    EXPECT_EQ(music_level(), level) << "step " << k;
  }
  EXPECT_EQ(H_SeVoice[0].state, SND_ST_PLAY);
  frames(5);
  EXPECT_EQ(music_level(), -40);
  EXPECT_GT(peak(), 0);
}

TEST_F(SoundTest, FadeOutsLastAtLeastSixtyFramesAndEndTheMusic) {
  set_volumes(7, 7);  // music level -15
  struct Case {
    s32 asked, frames;
  } cases[] = {{30, 60}, {60, 60}, {120, 120}};
  for (const Case& c : cases) {
    ReqBgm(kMusic);
    frames(3);
    FadeOutBgm(c.asked);
    frame();
    EXPECT_EQ(music_level(), -15 + (-999 + 15) * 1 / c.frames) << c.asked;
    frames(c.frames - 2);
    EXPECT_EQ(H_SeVoice[0].active, 1u) << c.asked;
    EXPECT_EQ(music_level(), -15 + (-999 + 15) * (c.frames - 1) / c.frames) << c.asked;
    frame();
    EXPECT_EQ(H_SeVoice[0].active, 0u) << c.asked;
    EXPECT_EQ(adxt_player_count(), 0);
  }
}

TEST_F(SoundTest, StopBgmTurnsAFadeInIntoAFadeOutOnceAndReqBgmNeverRestarts) {
  FadeInBgm(kMusic, 100);
  frames(10);
  ADXT stream = H_SeVoice[0].stream;
  StopBgm();
  EXPECT_EQ(H_SeVoice[0].state, SND_ST_FADEOUT);
  EXPECT_EQ(H_SeVoice[0].fade_len, 60);
  frames(20);
  StopBgm();  // already fading out: nothing changes
  EXPECT_EQ(H_SeVoice[0].fade_cnt, 40);
  const u64 played = adxt_played(stream);
  ReqBgm(kMusic);  // the same music, fading out: not restarted
  EXPECT_EQ(H_SeVoice[0].stream, stream);
  EXPECT_EQ(H_SeVoice[0].state, SND_ST_FADEOUT);
  frame();
  EXPECT_GT(adxt_played(stream), played);
  ReqBgm(5);  // another music stops it at once
  EXPECT_EQ(H_SeVoice[0].number, 5);
  EXPECT_EQ(H_SeVoice[0].state, SND_ST_PLAY);
  EXPECT_EQ(adxt_player_count(), 1);
}

TEST_F(SoundTest, MusicLoopsForeverAndAnEffectStreamEndsAndIsReleased) {
  ReqBgm(kMusic);
  ReqSe(kAdxRow);
  EXPECT_EQ(ChkSe(kAdxRow), 0);
  // The music is 5 s long with a loop back to 1 s; the effect lasts 0.4 s.
  frames(60);
  EXPECT_EQ(ChkSe(kAdxRow), 1);
  EXPECT_EQ(H_SeVoice[1].active, 0u);
  frames(300);
  EXPECT_EQ(ADXT_GetStat(H_SeVoice[0].stream), ADXT_STAT_PLAYING);
  // Past the file's end (5 s): the loop still sounds.
  EXPECT_GT(peak(48000 * 5), 1000);
  EXPECT_EQ(adxt_player_count(), 1);
}

TEST_F(SoundTest, BankSoundsStartWithTheVelocityOfTheEffectVolume) {
  load_banks({{0, 2}});
  const s32 velocity[8] = {0, 32, 64, 80, 90, 100, 110, 127};
  for (s16 vol = 0; vol < 8; ++vol) {
    set_volumes(7, vol);
    ReqSe(kBankRow);
    s32 sound = -1, v = -1;
    ASSERT_TRUE(sk_voice_state(SeTbl[kBankRow].voice, &sound, &v)) << vol;
    EXPECT_EQ(sound, SeTbl[kBankRow].sound);
    EXPECT_EQ(v, velocity[vol]) << vol;
    // ChkSe does not wait for bank sounds.
    EXPECT_EQ(ChkSe(kBankRow), 1);
  }
  // Effect volume 0: ADX sounds at -999 too, and nothing is heard.
  set_volumes(0, 0);
  ReqSe(kBankRow);
  ReqSe(kAdxRow);
  EXPECT_EQ(ADXT_GetOutVol(H_SeVoice[1].stream), -999);
  out.clear();
  frames(10);
  EXPECT_EQ(peak(), 0);
}

TEST_F(SoundTest, ABankSoundIsHeardAndASecondOnTheSameRecordReplacesIt) {
  load_banks({{0, 2}});
  // Rows 0 and 14 share record 2.
  ASSERT_EQ(SeTbl[14].voice, SeTbl[kBankRow].voice);
  out.clear();
  ReqSe(kBankRow);
  frame();
  EXPECT_GT(peak(), 500);
  ReqSe(14);
  s32 sound = -1;
  ASSERT_TRUE(sk_voice_state(SeTbl[14].voice, &sound, nullptr));
  EXPECT_EQ(sound, SeTbl[14].sound);
  EXPECT_EQ(H_SeVoice[2].number, 14);
  StopSe(14);
  EXPECT_FALSE(sk_voice_state(SeTbl[14].voice, nullptr, nullptr));
  EXPECT_EQ(H_SeVoice[2].active, 0u);
}

TEST_F(SoundTest, GetAdxVolFollowsTheVoiceStreamWithinZeroToTen) {
  EXPECT_EQ(GetAdxVol(), 0);
  ReqVoiceNaviSe(kNaviVoice);
  ASSERT_EQ(H_SeVoice[3].number, 2761 + kNaviVoice);
  s32 lo = 99, hi = -1;
  for (int i = 0; i < 40; ++i) {
    frame();
    const s32 v = GetAdxVol();
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  EXPECT_GE(lo, 0);
  EXPECT_LE(hi, 10);
  EXPECT_GE(hi, 3);
  EXPECT_LT(lo, hi);
  // Full scale reads 10.
  std::vector<s16> loud(4800);
  for (size_t i = 0; i < loud.size(); ++i) loud[i] = (i / 20) % 2 ? 32767 : -32768;
  disc.put("SOUND/ADX/SE5/60038.ADX", adxw::encode(loud, 1, 24000));
  ReqVoiceNaviSe(kNaviVoice + 1);
  frames(3);
  EXPECT_EQ(GetAdxVol(), 10);
}

TEST_F(SoundTest, NavigationVoicesChooseTheirSetAndDoNotRestartWhilePlaying) {
  struct Case {
    u16 accessory;
    s16 language;
    s32 row;
  } cases[] = {{0, 0, 2761}, {0, 1, 2847}, {351, 0, 2933}, {352, 1, 3019}, {353, 0, 3105}};
  for (const Case& c : cases) {
    St_SetItemId(4, c.accessory);
    PDAConfigWork cfg;
    GetPDAConfigWork(&cfg);
    cfg.voiceNavi = c.language;
    SetPDAConfigWork(&cfg);
    ReqVoiceNaviSe(5);
    EXPECT_EQ(H_SeVoice[3].number, c.row + 5) << c.accessory << " " << c.language;
  }
  St_SetItemId(4, 0);
  PDAConfigWork cfg;
  GetPDAConfigWork(&cfg);
  cfg.voiceNavi = 0;
  SetPDAConfigWork(&cfg);
  ReqVoiceNaviSe(kNaviVoice);
  frames(5);
  ADXT stream = H_SeVoice[3].stream;
  const u64 played = adxt_played(stream);
  ReqVoiceNaviSe(kNaviVoice);
  EXPECT_EQ(H_SeVoice[3].stream, stream);
  EXPECT_EQ(adxt_played(stream), played);
}

// As built, AllSoundStop left records 1-15 marked active without a player, so the same navigation
// voice asked for again was taken as still playing and never sounded.
TEST_F(SoundTest, AllSoundStopLeavesNoRecordActiveSoTheSameVoicePlaysAgain) {
  load_banks({{0, 2}});
  ReqBgm(kMusic);
  ReqSe(kAdxRow);
  ReqSe(kBankRow);
  ReqVoiceNaviSe(kNaviVoice);
  frames(2);
  AllSoundStop();
  for (const SeVoice& v : H_SeVoice) {
    EXPECT_EQ(v.active, 0u);
    EXPECT_EQ(v.stream, nullptr);
  }
  EXPECT_EQ(adxt_player_count(), 0);
  EXPECT_FALSE(sk_voice_state(SeTbl[kBankRow].voice, nullptr, nullptr));
  frames(2);
  ReqVoiceNaviSe(kNaviVoice);
  ASSERT_NE(H_SeVoice[3].stream, nullptr);
  out.clear();
  frames(5);
  EXPECT_GT(peak(), 500);
}

TEST_F(SoundTest, FadeInSeStartsSilentAndFadeOutSeEndsTheSound) {
  set_volumes(7, 6);  // effect level -15
  FadeInSe(kAdxRow, 4);
  EXPECT_EQ(ADXT_GetOutVol(H_SeVoice[1].stream), -999);
  frame();
  EXPECT_EQ(ADXT_GetOutVol(H_SeVoice[1].stream), -15 + (-999 + 15) * 3 / 4);
  frames(3);
  EXPECT_EQ(ADXT_GetOutVol(H_SeVoice[1].stream), -15);
  EXPECT_EQ(H_SeVoice[1].state, 0);
  FadeOutSe(kAdxRow, 0);  // fades over one frame
  EXPECT_EQ(H_SeVoice[1].fade_len, 1);
  frame();
  EXPECT_EQ(H_SeVoice[1].active, 0u);
  EXPECT_EQ(adxt_player_count(), 0);
}

TEST_F(SoundTest, ARowWhoseFileIsMissingEndsAtOnceWithOneLine) {
  testing::internal::CaptureStderr();
  ReqSe(201);  // file 30003, record 1, is not on the disc
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "vost: sound: VOL:\\SOUND\\ADX\\SE1\\30003.ADX: not on the disc\n");
  EXPECT_EQ(ChkSe(201), 1);
  ReqBgm(3);  // M03 is not on the disc either
  frame();
  EXPECT_EQ(H_SeVoice[0].active, 0u);
  EXPECT_EQ(peak(), 0);
}

TEST_F(SoundTest, OutputMonoFollowsTheConfiguration) {
  set_volumes(7, 7, 1);
  ChgOutputMono();
  EXPECT_FALSE(sk_stereo());
  ReqBgm(kMusic);
  frames(80);
  for (size_t i = 0; i < out.size(); i += 2) ASSERT_EQ(out[i], out[i + 1]) << i;
  set_volumes(7, 7, 0);
  ChgOutputMono();
  EXPECT_TRUE(sk_stereo());
  out.clear();
  frames(80);
  bool differs = false;
  for (size_t i = 0; i < out.size(); i += 2) differs |= out[i] != out[i + 1];
  EXPECT_TRUE(differs);
}

TEST_F(SoundTest, BadStatusHalvesTheBankOutputLevel) {
  frame();
  EXPECT_EQ(sk_output_level(0), 127);
  St_SetBadStatus(0, 1);
  ASSERT_EQ(St_GetBadStatus(0) & 1, 1u);
  frame();
  EXPECT_EQ(sk_output_level(0), 64);
  EXPECT_EQ(sk_output_level(1), 64);
  St_SetBadStatus(0, 0);
  frame();
  EXPECT_EQ(sk_output_level(1), 127);
}

}  // namespace
