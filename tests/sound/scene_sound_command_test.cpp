// The scene commands' sounds as the sound driver and the mixer play them: which sound starts on which
// record, at what level, and how long the waits for sounds and voices hold the text.
#include "adventure/y_advscript.h"
#include "sound_fixture.h"

namespace {

constexpr s32 kBell = 3028;     // scene sound number of row 100 (file 04013, record 1)
constexpr s32 kBellRow = 100;

class SceneSoundTest : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    set_volumes(7, 7);
    Y_AdvScenarioAnalyze_Init();
    ASSERT_NE(Y_ASWork, nullptr);
    w = Y_ASWork;
  }
  void TearDown() override {
    Y_AdvScenarioAnalyze_Free();
    AllSoundStop();
    SoundTest::TearDown();
  }
  // Runs a command to its end, one dispatch call and one sound frame at a time; the calls it took.
  int Run(const char* text) {
    const char* t = text;
    int calls = 0;
    do {
      t = Y_AdvScenarioAnalyzeCommand(t);
      frame();
      ++calls;
    } while (w->cmdState != 0 && calls < 2000);
    return calls;
  }
  Y_ASWORK* w = nullptr;
};

TEST_F(SceneSoundTest, MusicFadesInAndOutOnce) {
  const SeVoice& m = H_SeVoice[0];
  Run("mr5");
  EXPECT_EQ(m.active, 0u);  // only chosen
  Run("mi30");
  ASSERT_EQ(m.active, 1u);
  EXPECT_EQ(m.number, 5);
  EXPECT_EQ(m.state, SND_ST_FADEIN);
  EXPECT_EQ(m.fade_len, 30);
  EXPECT_EQ(w->bgmPlaying, 1);
  frames(30);
  EXPECT_EQ(m.state, SND_ST_PLAY);
  EXPECT_EQ(ADXT_GetOutVol(m.stream), H_BgmLevel(7));
  out.clear();
  frames(2);
  EXPECT_GT(peak(), 500);
  // "mo" fades over at least 60 frames; a second "mo" finds the music no longer marked playing.
  Run("mo10");
  EXPECT_EQ(m.state, SND_ST_FADEOUT);
  EXPECT_EQ(m.fade_len, 60);
  EXPECT_EQ(w->bgmPlaying, 0);
  frames(10);
  const s16 left = m.fade_cnt;
  Run("mo10");
  EXPECT_LT(m.fade_cnt, left);
  frames(60);
  EXPECT_EQ(m.active, 0u);
}

TEST_F(SceneSoundTest, SlotSoundsPlayFadeAndStopOnTheirRecord) {
  const SeVoice& v = H_SeVoice[SeTbl[kBellRow].voice];
  Run("sbr2se3028");
  EXPECT_EQ(w->seBank[2], kBell);
  EXPECT_EQ(v.active, 0u);
  // Fade 0: at once, at the effect level.
  Run("sbi0bk2");
  ASSERT_EQ(v.active, 1u);
  EXPECT_EQ(v.number, kBellRow);
  EXPECT_EQ(v.state, 0);
  EXPECT_EQ(ADXT_GetOutVol(v.stream), H_SeLevel(7));
  out.clear();
  frames(2);
  EXPECT_GT(peak(), 500);
  Run("sbo5bk2");
  EXPECT_EQ(v.state, SND_ST_FADEOUT);
  EXPECT_EQ(v.fade_len, 5);
  frames(5);
  EXPECT_EQ(v.active, 0u);
  // A fade-in starts silent.
  Run("sbi15bk2");
  EXPECT_EQ(v.state, SND_ST_FADEIN);
  EXPECT_EQ(v.fade_len, 15);
  EXPECT_LT(ADXT_GetOutVol(v.stream), H_SeLevel(7));
  // System sounds name table rows directly.
  Run("so0se100");
  EXPECT_EQ(v.active, 0u);
  Run("si1se100");
  EXPECT_EQ(v.active, 1u);
  EXPECT_EQ(v.number, kBellRow);
  Run("so1se100");
  EXPECT_EQ(v.active, 0u);
  // The navigation voice of the Japanese set.
  Run("nvo37");
  EXPECT_EQ(H_SeVoice[3].number, 2761 + 37);
}

// A navigation voice's number is any number the script gives: one past the table, up to the largest
// integer, plays nothing and leaves every record as it was.
TEST_F(SceneSoundTest, NavigationVoicesPastTheTablePlayNothing) {
  Run("nvo37");
  const SeVoice before = H_SeVoice[3];
  for (const char* text : {"nvo430", "nvo2147483647", "nvo99999999999"}) {
    Run(text);
    EXPECT_EQ(H_SeVoice[3].number, before.number) << text;
    EXPECT_EQ(H_SeVoice[3].stream, before.stream) << text;
    EXPECT_EQ(w->cmdState, 0) << text;
  }
}

// "sw" waits for slot 0 only, "vow" for the last voice: both hold the text while the bell rings
// (0.4 s) and let it go when it has ended.
TEST_F(SceneSoundTest, WaitsHoldUntilTheSoundHasEnded) {
  Run("sbr1se3028");
  Run("sbi0bk1");
  EXPECT_EQ(Run("sw"), 2);  // slot 0 holds no sound
  Run("sbr0se3028");
  Run("sbi0bk0");
  const int held = Run("sw");
  EXPECT_GT(held, 15);
  EXPECT_LT(held, 60);
  EXPECT_EQ(ChkSe(kBellRow), 1);
  Run("vo3028");
  EXPECT_EQ(w->voiceNumber, kBell);
  EXPECT_GT(Run("vow"), 15);
}

}  // namespace
