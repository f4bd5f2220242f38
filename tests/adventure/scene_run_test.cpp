// A sample-disc scene played end to end with the controller: the speaker plate, a page with a ruby
// and the player's name, a question answered with the cursor, an emotion input, conditions on the
// answers setting flags and changing a relation; then the teardown gives every block back. Scenes the
// test writes onto a copy of the disc: a question without a choice is refused.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "adv/advasm.h"
#include "adv_game_fixture.h"
#include "adventure/h_kanjo.h"
#include "adventure/y_advicon.h"
#include "adventure/y_advmes.h"
#include "core/memory.h"
#include "golden.h"
#include "platform/kernel/kernel.h"
#include "platform/pad/pad_script.h"
#include "ui2d/h_blbrd.h"
#include "platform/text/sjis.h"
#include "scripts/script_fixture.h"
#include "state/vost_dat.h"

namespace {

class SceneRunTest : public AdvGameTest {};

TEST_F(SceneRunTest, MorningSceneWithQuestionAndEmotion) {
  St_SetName(0x8000, "森川"_sj);
  St_Set1StName(0x8000, "太一"_sj);
  AddrPDAConfigWork()->kanjyoSpeed = 4;  // a segment every 17 frames
  // The mail and level icons live for the whole game: they are made before the count starts.
  Y_MLIconDispCom();
  const u32 before = SettledMemory();
  const s16 joy0 = St_GetEtcCharKanjo(3, 1);
  const s16 e3 = St_GetEtcCharKanjo(3, 3);
  SetGameFlag(120, "test", 0);
  ClrGameFlag(121, "test", 0);
  const bool cap = !std::getenv("ADV_NOCAPTURE");
  if (cap) testing::internal::CaptureStdout();

  ProcessRecord* scene = start_Y_ScenarioScriptProc(nullptr, 1, 1, 0);
  ASSERT_NE(scene, nullptr);
  EXPECT_FALSE(Y_ScenarioScriptEndCheck(scene));

  // The plate, then the first page printed whole.
  ASSERT_TRUE(Until([] { return Y_ASWork && Y_AdvMessagePrintState() == 8; }));
  Y_ASWORK* w = Y_ASWork;
  EXPECT_STREQ(w->speakerName, "【級友】"_sj);
  EXPECT_EQ(Y_AdvCharaNamePlateState(), 2);
  EXPECT_EQ(w->pageLine, 2);
  std::string line0 = std::string(GetPlayer1StName()) + "くん、今朝は早いね。"_sj.c_str();
  EXPECT_EQ(std::string(w->pageText[0]), line0);
  EXPECT_STREQ(w->pageText[1], "一緒に図書室へ行かない？"_sj);
  ASSERT_EQ(w->rubyCount, 1);
  EXPECT_STREQ(w->rubyTable[0].reading, "はや"_sj);
  EXPECT_EQ(w->rubyTable[0].baseOffset, std::strlen(GetPlayer1StName()) + 12);
  RunFrames(2);
  GsPicture page = Picture();
  EXPECT_GOLDEN("adventure", "message_window", page.width, page.height, page.rgba);

  // The question: its choices on screen, the cursor moved to the second, confirmed.
  Tap(PAD_CIRCLE);
  ASSERT_TRUE(Until([&] { return w->phaseState == 8; }, 600));
  EXPECT_EQ(w->choiceCount, 2);
  Tap(PAD_LEFT);
  EXPECT_EQ(w->choiceCursor, 1);
  RunFrames(20);
  GsPicture question = Picture();
  EXPECT_GOLDEN("adventure", "question", question.width, question.height, question.rgba);
  Tap(PAD_CIRCLE);
  EXPECT_EQ(w->answerCode, 10);

  // The emotion input: UP held until the third segment, then let go.
  ASSERT_TRUE(Until([&] {
    if (Y_AdvMessagePrintState() == 8 && w->phaseState == 0) Tap(PAD_CIRCLE);
    return w->phaseState == 3 && w->emotionScreen;
  }, 600));
  auto* screen = static_cast<ProcessRecord*>(w->emotionScreen);
  ASSERT_TRUE(Until([&] { return H_KanjoInputState(screen) == 15; }, 200));
  ASSERT_TRUE(Until([&] { return H_KanjoInputState(screen) == 17; }, 40, PAD_UP));
  for (int i = 0; i < 36; ++i) Step(PAD_UP);
  GsPicture dial = Picture();
  EXPECT_GOLDEN("adventure", "emotion_dial", dial.width, dial.height, dial.rgba);
  Step(0);
  EXPECT_EQ(H_KanjoInputState(screen), 18);
  ASSERT_TRUE(Until([&] { return w->curPhase == 2; }, 300));
  EXPECT_EQ(w->answerCode, 8);

  // The last page, then the end.
  ASSERT_TRUE(Until([&] {
    if (Y_AdvMessagePrintState() == 8) Tap(PAD_CIRCLE);
    return Y_ScenarioScriptEndCheck(scene) != 0;
  }));
  const std::string out = cap ? testing::internal::GetCapturedStdout() : std::string();
  EXPECT_TRUE(Has(out, "MTX READ END!"));
  EXPECT_TRUE(Has(out, "PHASE : 1\n"));
  EXPECT_TRUE(Has(out, "PHASE : 2\n"));
  EXPECT_TRUE(Has(out, "KANJO : YOROKOBI : 2"));
  EXPECT_TRUE(Has(out, "スクリプト終了"_sj));

  EXPECT_EQ(ChkGameFlag(120, "test", 0), 1);  // the second choice
  EXPECT_EQ(ChkGameFlag(121, "test", 0), 1);  // the emotion's answer code 8
  EXPECT_EQ(St_GetEtcCharKanjo(3, 3), e3 + 25);
  EXPECT_EQ(St_GetEtcCharKanjo(3, 1), joy0 + 120);

  Y_ScenarioScriptDellProc(scene);
  RunFrames(3);
  EXPECT_EQ(Y_ASWork, nullptr);
  EXPECT_EQ(gnAllocSize, before);
}

// The same scene played from a pad script (tests/adventure/morning.pad, an example of pad scripts
// for scenes): every press is at a fixed frame, so the run is the same each time, and what the scene
// leaves behind is checked once it has ended.
TEST_F(SceneRunTest, MorningSceneFromAPadScript) {
  PadScript script;
  PadScriptError err;
  const std::string path = std::string(VOST_SOURCE_DIR) + "/tests/adventure/morning.pad";
  ASSERT_TRUE(pad_script_load(path.c_str(), &script, &err)) << pad_script_error_text(path.c_str(), err);
  St_SetName(0x8000, "森川"_sj);
  St_Set1StName(0x8000, "太一"_sj);
  AddrPDAConfigWork()->kanjyoSpeed = 4;
  Y_MLIconDispCom();
  ASSERT_LT(ee_vblank_count(), 100u);
  RunUntilBlank(100);
  const u32 before = gnAllocSize;
  const s16 joy0 = St_GetEtcCharKanjo(3, 1);
  const s16 e3 = St_GetEtcCharKanjo(3, 3);
  SetGameFlag(120, "test", 0);
  ClrGameFlag(121, "test", 0);
  testing::internal::CaptureStdout();
  pad_host_play_script(&script);
  ProcessRecord* scene = start_Y_ScenarioScriptProc(nullptr, 1, 1, 0);
  ASSERT_NE(scene, nullptr);
  for (int i = 0; i < 900 && !Y_ScenarioScriptEndCheck(scene); ++i) Idle();
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(Y_ScenarioScriptEndCheck(scene)) << "the scene did not end by frame " << ee_vblank_count();
  EXPECT_TRUE(Has(out, "PHASE : 2\n"));
  EXPECT_TRUE(Has(out, "KANJO : YOROKOBI : 2"));
  EXPECT_TRUE(Has(out, "スクリプト終了"_sj));
  EXPECT_EQ(ChkGameFlag(120, "test", 0), 1);
  EXPECT_EQ(ChkGameFlag(121, "test", 0), 1);
  EXPECT_EQ(St_GetEtcCharKanjo(3, 3), e3 + 25);
  EXPECT_EQ(St_GetEtcCharKanjo(3, 1), joy0 + 120);
  Y_ScenarioScriptDellProc(scene);
  RunFrames(3);
  EXPECT_EQ(Y_ASWork, nullptr);
  EXPECT_EQ(gnAllocSize, before);
}

// The emotion-input speed of the settings comes from the save record, where it may hold any 16-bit
// value: one outside the settings' 1-7 charges the dial as the nearest end of that range does (a
// negative one took up to 131,104 frames a segment, the dial deaf to letting go until then).
TEST_F(SceneRunTest, EmotionDialChargesAtASpeedHeldToTheSettingsRange) {
  Y_MLIconDispCom();
  // UP held for 24 frames on the open dial, then let go: the answer the dial gives, or 0 if none.
  auto charge = [&](s16 speed) -> u16 {
    AddrPDAConfigWork()->kanjyoSpeed = speed;
    ProcessRecord* dial = _startH_KanjoInput(nullptr, 0);
    if (!dial) return 0;
    u16 answer = 0;
    if (Until([&] { return H_KanjoInputState(dial) == 15; }, 200) &&
        Until([&] { return H_KanjoInputState(dial) == 17; }, 40, PAD_UP)) {
      for (int i = 0; i < 24; ++i) Step(PAD_UP);
      if (!Until([&] { return GetH_KanjoInput(dial, &answer) != 0; }, 200)) answer = 0;
    }
    DellH_KanjoInput(dial);
    RunFrames(3);
    return answer;
  };
  const u16 slowest = charge(1), fastest = charge(7);
  EXPECT_EQ(slowest, 0x100);  // joy, weak, one segment
  EXPECT_EQ(fastest, 0x200);  // joy, strong, five segments
  const struct {
    s16 speed;
    u16 as;
  } kCases[] = {{-32768, slowest}, {-1, slowest}, {0, slowest}, {8, fastest}, {32767, fastest}};
  for (const auto& c : kCases) EXPECT_EQ(charge(c.speed), c.as) << "speed " << c.speed;
}

// A scene whose files are not on the disc is refused with a line and ends; a scene torn down while
// its files load keeps no request and no block.
TEST_F(SceneRunTest, RefusedAndInterruptedScenesGiveEverythingBack) {
  Y_MLIconDispCom();
  // The icons' billboard groups are held here, so that a scene ended before they are in does not
  // leave them loading.
  ASSERT_TRUE(LoadGroup(0));
  ASSERT_TRUE(LoadGroup(1));
  RunFrames(30);
  const u32 before = gnAllocSize;
  testing::internal::CaptureStderr();
  ProcessRecord* missing = start_Y_ScenarioScriptProc(nullptr, 2, 9, 9);
  ASSERT_NE(missing, nullptr);
  ASSERT_TRUE(Until([&] { return Y_ScenarioScriptEndCheck(missing) != 0; }, 300));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("vost: scene: adv/fn/FN09_09.MTX"), std::string::npos);
  EXPECT_EQ(Y_ASWork->refused, 1);
  Y_ScenarioScriptDellProc(missing);
  RunFrames(3);
  EXPECT_EQ(gnAllocSize, before);

  ProcessRecord* early = start_Y_ScenarioScriptProc(nullptr, 1, 1, 0);
  RunFrames(2);
  ASSERT_NE(Y_ASWork, nullptr);
  EXPECT_EQ(Y_ASWork->readState, 1);
  Y_ScenarioScriptDellProc(early);
  RunFrames(3);
  EXPECT_EQ(gnAllocSize, before);
}

// Scenes on a copy of the sample disc that also holds scenes written by the test (kind 0, chapter 9).
class SceneDiscTest : public scripttest::ScriptGameTest {
 protected:
  static constexpr const char* kQuestion = R"(
phase 0 question
> どうする？
choice はい
next end
)";
  void AddScripts(scripttest::ScriptDisc& d) override {
    advasm::Result r = advasm::assemble(kQuestion);
    ASSERT_TRUE(r.ok());
    Put(d, 1, r.mtx, r.qzf);
    // The same question without its choice: the first choice slot empty, its text gone.
    std::vector<u8> q = r.qzf;
    q[2 + 2316] = 0;
    q.erase(q.begin() + 2 + 2316 + 1, q.begin() + 2 + 2316 + 1 + 30);
    Put(d, 2, r.mtx, q);
  }
  static void Put(scripttest::ScriptDisc& d, s32 scene, const std::vector<u8>& mtx, const std::vector<u8>& qzf) {
    for (const char* ext : {"MTX", "QZF"}) {
      char name[64];
      std::snprintf(name, sizeof name, "%s/ADV/MS/MS09_%02d.%s", d.path().c_str(), scene, ext);
      const std::vector<u8>& b = ext[0] == 'M' ? mtx : qzf;
      FILE* f = std::fopen(name, "wb");
      ASSERT_NE(f, nullptr) << name;
      std::fwrite(b.data(), 1, b.size(), f);
      std::fclose(f);
    }
  }
};

// A question whose branch record has no choice could never be answered: nothing came on screen to
// hand the keys over, and the scene stood still. Such a pair is refused with a line, and the scene
// ends; the question with its choice is answered and its scene ends.
TEST_F(SceneDiscTest, QuestionWithoutChoiceIsRefused) {
  const struct {
    s32 scene;
    bool refused;
  } kCases[] = {{1, false}, {2, true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.scene);
    testing::internal::CaptureStderr();
    ProcessRecord* scene = start_Y_ScenarioScriptProc(nullptr, 0, 9, c.scene);
    ASSERT_NE(scene, nullptr);
    bool ended = false;
    for (int i = 0; i < 2000 && !(ended = Y_ScenarioScriptEndCheck(scene) != 0); ++i)
      Step(i % 10 == 0 ? PAD_CIRCLE : 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(ended);
    ASSERT_NE(Y_ASWork, nullptr);
    EXPECT_EQ(Y_ASWork->refused, c.refused ? 1 : 0);
    EXPECT_EQ(err.find("refused: a question has no choice") != std::string::npos, c.refused) << err;
    Y_ScenarioScriptDellProc(scene);
    for (int i = 0; i < 3; ++i) Idle();
  }
}

TEST_F(SceneRunTest, SpeedGaugeAndEndIcon) {
  Y_AdvScenarioAnalyze_Init();
  Y_AdvIconInit();
  ProcessRecord* icons = Y_AdvIconProcess(nullptr);
  ASSERT_TRUE(Until([&] { return Y_AdvIconSprite(icons, 23) != nullptr; }, 120));
  Y_ASWORK* w = Y_ASWork;
  w->autoKeyState = 2;
  w->autoSpeed = 3;
  Y_AutoMessageScrollBarDisp(icons);
  for (s32 k = 0; k < 8; ++k) EXPECT_EQ(Y_AdvIconSprite(icons, 6 + k)->colour[0].r, k <= 3 ? 255 : 70) << k;
  Y_AdvMessageEndIconDisp(icons, 1);
  EXPECT_EQ(Y_AdvIconSprite(icons, 15)->fade[0].a, 255);
  EXPECT_EQ(Y_AdvIconSprite(icons, 15)->x, 14.0f);
  w->inputPending = 1;  // a question waits: neither the gauge nor the end icon
  Y_AutoMessageScrollBarDisp(icons);
  Y_AdvMessageEndIconDisp(icons, 1);
  EXPECT_EQ(Y_AdvIconSprite(icons, 6)->fade[0].a, 0);
  EXPECT_EQ(Y_AdvIconSprite(icons, 15)->fade[0].a, 0);
  Y_AdvIconFree();
  Y_AdvScenarioAnalyze_Free();
  RunFrames(3);
}

}  // namespace
