// The branch file and the phase interpreter: conditions, jump targets, emotion changes, the end of
// a scene, and the checks that refuse a bad pair before it runs.
#include <cstring>

#include "adv_logic_fixture.h"
#include "platform/text/sjis.h"

namespace {

using BranchTest = AdvLogicTest;

// The question display's part: once the choices are on screen it hands the keys to the interpreter.
void ShowChoices(Y_ASWORK* w) {
  if (w->phaseState == 7) w->phaseState = 8;
}

const char* const kQuestionScene = R"(
phase 0 question
choice はい
choice いいえ
choice たぶん
next 1
if answer 10 then 3 set 130
if answer 11 then 2
emotion choice:1 4 100 0 0 0 0
phase 1
next end
phase 2
next end
phase 3
if answer 10 then 4
next 1
phase 4
flag +131
next end
)";

TEST_F(BranchTest, QuestionAnswerChoosesTheConditionAndItsFlags) {
  Load(kQuestionScene);
  const s16 before = St_GetEtcCharKanjo(4, 0);
  ASSERT_TRUE(StepTo(7));
  EXPECT_EQ(w->choiceCount, 3);
  EXPECT_STREQ(w->choiceText[2], "たぶん"_sj);
  EXPECT_EQ(w->choiceMaxLen, 6);
  ShowChoices(w);
  Step(PAD_LEFT);
  Step(PAD_LEFT);
  Step(PAD_LEFT);  // stays on the last choice
  EXPECT_EQ(w->choiceCursor, 2);
  Step(PAD_RIGHT);
  EXPECT_EQ(w->choiceCursor, 1);
  Step(PAD_CIRCLE);
  EXPECT_EQ(w->answerCode, 10);
  EXPECT_EQ(w->emotionBlock, 15);
  EXPECT_EQ(St_GetEtcCharKanjo(4, 0), before + 100);  // the choice's block, applied on the answer
  Step();
  EXPECT_EQ(w->emotionBlock, 0);  // then the first condition that matched, whose block is empty
  EXPECT_EQ(St_GetEtcCharKanjo(4, 0), before + 100);
  ASSERT_TRUE(StepTo(0));
  EXPECT_EQ(w->curPhase, 3);
  EXPECT_EQ(ChkGameFlag(130, "t", 0), 1);
  // A later phase tests the same answer: phase 4 is entered, its entry flag set.
  ASSERT_TRUE(StepTo(10));
  Step();
  EXPECT_EQ(w->curPhase, 4);
  EXPECT_EQ(ChkGameFlag(131, "t", 0), 1);
  testing::internal::CaptureStdout();
  StepTo(99);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("スクリプト終了"_sj), std::string::npos);
  EXPECT_EQ(w->sceneEnded, 1);
}

TEST_F(BranchTest, ChoiceBlockAppliesWhenNoConditionMatches) {
  Load(R"(
phase 0 question
choice はい
choice いいえ
next 1
emotion choice:1 4 100 -5 0 0 0
phase 1
next end
)");
  St_SetEtcCharKanjo(4, 1, 3);
  const s16 e0 = St_GetEtcCharKanjo(4, 0);
  ASSERT_TRUE(StepTo(7));
  ShowChoices(w);
  Step(PAD_LEFT);
  Step(PAD_CIRCLE);
  EXPECT_EQ(St_GetEtcCharKanjo(4, 0), e0 + 100);
  EXPECT_EQ(St_GetEtcCharKanjo(4, 1), 0);  // 3 - 5 stops at 0
  ASSERT_TRUE(StepTo(0));
  EXPECT_EQ(w->curPhase, 1);
}

TEST_F(BranchTest, EmotionPhaseJumpsByItsAnswer) {
  Load(R"(
phase 0 emotion
next 3
jump 0 1
jump 8 2
phase 1
next end
phase 2
next end
phase 3
next end
)");
  EXPECT_EQ(Y_ReAdvJumpPhase(0), 1);
  EXPECT_EQ(Y_ReAdvJumpPhase(8), 2);
  EXPECT_EQ(Y_ReAdvJumpPhase(4), 3);  // codes without a jump go to the next phase
  EXPECT_EQ(Y_AdvPrecedeAnalyze(0), 1);
  // Without the emotion task the input answers "no emotion" at once: jump 0.
  for (int i = 0; i < 20 && w->curPhase == 0; ++i) Step();
  EXPECT_EQ(w->answerCode, 0);
  EXPECT_EQ(w->curPhase, 1);
}

TEST_F(BranchTest, ConditionsTestFlagsAndEmotionRanges) {
  // Block 0: a flag that must be set and one that must be clear; block 1: an emotion range.
  Load(R"(
phase 0
next 3
if flag 140 noflag 141 then 1
if emotion 5 2 100 200 then 2
phase 1
next end
phase 2
next end
phase 3
next end
)");
  struct Case {
    bool f140, f141;
    s16 emo;
    u16 phase;
  } cases[] = {{true, false, 0, 1}, {true, true, 150, 2}, {false, false, 99, 3}, {false, false, 200, 2},
               {false, false, 201, 3}};
  for (const Case& c : cases) {
    w->phaseState = 0;
    w->curPhase = 0;
    w->sceneEnded = 0;
    w->text = GetMtxTopPtr(0);
    (c.f140 ? SetGameFlag : ClrGameFlag)(140, "t", 0);
    (c.f141 ? SetGameFlag : ClrGameFlag)(141, "t", 0);
    St_SetEtcCharKanjo(5, 2, c.emo);
    ASSERT_TRUE(StepTo(10));
    Step();
    EXPECT_EQ(w->curPhase, c.phase) << c.f140 << c.f141 << " " << c.emo;
  }
}

// Flag tests of kind 3 never hold; a block without any test never matches.
TEST_F(BranchTest, UnmatchableBlocks) {
  Load(R"(
phase 0
next 2
if flag 150 then 1
phase 1
next end
phase 2
next end
)");
  // Turn block 0's flag test into kind 3 (0xC000 | 150), and add a block 1 with no test at all.
  u8* b0 = res.qzf.data() + 2 + 38;
  b0[8] = u8(150), b0[9] = u8(0xC0 | (150 >> 8));
  u8* b1 = b0 + 30;
  b1[28] = 1;
  SetGameFlag(150, "t", 0);
  EXPECT_EQ(FlagClearChecker(0xC000 | 150), -1);
  EXPECT_EQ(FlagClearChecker(0x3FFF), 0);
  ASSERT_TRUE(StepTo(10));
  Step();
  EXPECT_EQ(w->curPhase, 2);
}

// A large delta is added in full width and clamped: it never wraps round to the other end.
TEST_F(BranchTest, EmotionChangesClampWithoutWrapping) {
  Load(R"(
phase 0
next end
emotion cond:0 6 30000 -30000 5 -5 0
emotion cond:1 7 1 1 1 1 1
)");
  // An entry naming a character beyond the 30 with emotions is skipped.
  res.qzf[2 + 188 + 112 + 2] = 40;
  St_SetEtcCharKanjo(6, 0, 9000);
  St_SetEtcCharKanjo(6, 1, 100);
  St_SetEtcCharKanjo(6, 2, 9998);
  St_SetEtcCharKanjo(6, 3, 2);
  EXPECT_EQ(Y_CharaEmotionChanger(0), 0);
  EXPECT_EQ(St_GetEtcCharKanjo(6, 0), 9999);
  EXPECT_EQ(St_GetEtcCharKanjo(6, 1), 0);
  EXPECT_EQ(St_GetEtcCharKanjo(6, 2), 9999);
  EXPECT_EQ(St_GetEtcCharKanjo(6, 3), 0);
  EXPECT_EQ(Y_CharaEmotionChanger(1), 0);
  EXPECT_EQ(Y_CharaEmotionChanger(2), -1);  // an empty block (count 255)
}

TEST_F(BranchTest, RecordPlacesFollowTheirChoices) {
  Load(R"(
phase 0 question
choice はい
choice いいえ
next 1
phase 1
next end
)");
  EXPECT_EQ(ReQzfFileTop(res.qzf.data(), 1) - ReQzfFileTop(res.qzf.data(), 0), 2320 + 60);
  EXPECT_EQ(res.qzf.size(), 2u + 2320 + 60 + 2320);
}

// The pair is checked before it runs: every number the interpreter later trusts.
TEST_F(BranchTest, BadPairsAreRefused) {
  advasm::Result good = advasm::assemble(R"(
phase 0 emotion
> あいう
next 1
if flag 10 then 1
emotion answer:1 3 1 2 3 4 5
phase 1 question
choice はい
next end
)");
  ASSERT_TRUE(good.ok());
  EXPECT_EQ(Y_AdvCheckScenePair(good.mtx.data(), u32(good.mtx.size()), good.qzf.data(), u32(good.qzf.size())),
            nullptr);
  struct Case {
    const char* why;
    bool inMtx;
    size_t at;
    u8 value;
  } cases[] = {
      {"a next phase is out of range", false, 2 + 2, 2},
      {"a jump target is out of range", false, 2 + 4 + 2 * 3, 7},
      {"a flag number is out of range", false, 2 + 22 + 1, 0x9F},
      {"a flag number is out of range", false, 2 + 38 + 8 + 1, 0x9F},
      {"a condition's next phase is out of range", false, 2 + 38 + 28, 5},
      {"an emotion-change block has more than 10 entries", false, 2 + 188 + 112 * 6, 11},
      {"an emotion test names no character or emotion", false, 2 + 38 + 30, 1},
      {"a phase's text lies outside the message text", true, 1, 0x40},
  };
  for (const Case& c : cases) {
    std::vector<u8> m = good.mtx, q = good.qzf;
    (c.inMtx ? m : q)[c.at] = c.value;
    if (!std::strcmp(c.why, "an emotion test names no character or emotion")) q[c.at + 2] = 31;
    const char* why = Y_AdvCheckScenePair(m.data(), u32(m.size()), q.data(), u32(q.size()));
    ASSERT_NE(why, nullptr) << c.why;
    EXPECT_STREQ(why, c.why);
  }
  // Truncated branch files and a choice text without its end.
  for (size_t n : {size_t(0), size_t(1), size_t(2), size_t(100), good.qzf.size() - 1})
    EXPECT_NE(Y_AdvCheckScenePair(good.mtx.data(), u32(good.mtx.size()), good.qzf.data(), u32(n)), nullptr) << n;
  std::vector<u8> q = good.qzf;
  std::memset(q.data() + q.size() - 3 - 30, 'a', 30);
  EXPECT_NE(Y_AdvCheckScenePair(good.mtx.data(), u32(good.mtx.size()), q.data(), u32(q.size())), nullptr);
}

// Texts start 4-aligned and each ends at its 0 byte; whatever fills the gap after that byte is never
// read. What is refused is a text that does not reach a 0 byte inside the file.
TEST_F(BranchTest, MessageTextFillerAndEnds) {
  advasm::Result good = advasm::assemble(R"(
phase 0
> あ
next 1
phase 1
> い
next end
)");
  ASSERT_TRUE(good.ok());
  // Two texts by hand: "ab" at 4 with one filler byte after its 0, "wxyz" at 8 with three.
  auto mtx = [](u8 filler, bool lastEnds) {
    std::vector<u8> m = {1, 0, 2, 0, 'a', 'b', 0, filler, 'w', 'x', 'y', 'z', 0, filler, filler, filler};
    if (!lastEnds) m.resize(12);
    return m;
  };
  struct Case {
    const char* name;
    std::vector<u8> mtx;
    const char* why;
  } cases[] = {
      {"zero filler", mtx(0, true), nullptr},
      {"non-zero filler", mtx(0xA5, true), nullptr},
      {"filler of page marks", mtx('c', true), nullptr},
      {"the last text without its 0 byte", mtx(0, false), "a phase's text does not reach its 0 byte inside the file"},
      {"the last text ending in filler", [&] { auto m = mtx(0xA5, true); m[12] = 'q'; return m; }(),
       "a phase's text does not reach its 0 byte inside the file"},
      {"a text past the end", [&] { auto m = mtx(0, true); m[2] = 4; return m; }(),
       "a phase's text lies outside the message text"},
  };
  for (const Case& c : cases) {
    const char* why = Y_AdvCheckScenePair(c.mtx.data(), u32(c.mtx.size()), good.qzf.data(), u32(good.qzf.size()));
    if (c.why) {
      ASSERT_NE(why, nullptr) << c.name;
      EXPECT_STREQ(why, c.why) << c.name;
    } else {
      EXPECT_EQ(why, nullptr) << c.name << ": " << why;
    }
  }
}

}  // namespace
