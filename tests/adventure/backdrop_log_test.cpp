// The message backdrop's fades and the message log's records, overlay states and name search, on the
// scene work without the engine.
#include <cstring>
#include <string>

#include "adv_logic_fixture.h"
#include "adventure/y_advlog.h"
#include "adventure/y_sysfog.h"
#include "platform/text/sjis.h"

namespace {

using BackdropTest = AdvLogicTest;
using LogTest = AdvLogicTest;

ProcessRecord* MessageBox() {
  static const s32 kRect[4] = {0, 0, 250, 512};
  return Y_SystemFogProcess(nullptr, 0.0f, 0.0f, kRect, 300.0f);
}

TEST_F(BackdropTest, NewBoxIsInvisibleAndColoursPackRedLowest) {
  ProcessRecord* box = MessageBox();
  ASSERT_NE(box, nullptr);
  BackdropBox* b = Y_SystemFogWork(box);
  for (const auto& c : b->rgba) EXPECT_EQ(c[3], 0);
  EXPECT_EQ(b->rect[2], 250);
  EXPECT_EQ(b->depth, 300.0f);
  Y_SystemFogColor(box, 0xC8010203u, 0, 0, 0x11223344u);
  EXPECT_EQ(b->rgba[0][0], 3);
  EXPECT_EQ(b->rgba[0][3], 0xC8);
  EXPECT_EQ(b->rgba[3][0], 0x44);
  EXPECT_EQ(b->rgba[3][3], 0x11);
  const s32 none[4] = {0, 0, 0, 0};
  Y_SystemFogRect(box, none);
  EXPECT_EQ(b->rect[3], 0);
}

// 0 to 120 over 40 frames: the left corners rise by 3 a frame, the right ones stay; the level is
// set at the end.
TEST_F(BackdropTest, FadeToLevelMovesOnlyTheLeftEdge) {
  ProcessRecord* box = MessageBox();
  BackdropBox* b = Y_SystemFogWork(box);
  for (s32 f = 0; f < 40; ++f) {
    EXPECT_FALSE(Y_SystemFogFadeInProc(box, 120, 40));
    EXPECT_EQ(b->alphaOffset[0], f * 3);
    EXPECT_EQ(b->alphaOffset[2], f * 3);
    EXPECT_EQ(b->alphaOffset[1], 0);
  }
  EXPECT_TRUE(Y_SystemFogFadeInProc(box, 120, 40));
  EXPECT_EQ(w->backdropLevel, 120);
  EXPECT_EQ(b->rgba[0][3], 120);
  EXPECT_EQ(b->rgba[2][3], 120);
  EXPECT_EQ(b->rgba[1][3], 0);
  EXPECT_EQ(b->alphaOffset[0], 0);
}

// State 2 fades to the target (255 for every scene kind but 0) and shows; state 4 fades out during
// 41 frames and hides in the 42nd.
TEST_F(BackdropTest, MessageBackdropStates) {
  ProcessRecord* box = MessageBox();
  BackdropBox* b = Y_SystemFogWork(box);
  w->backdropTarget = 100;
  w->backdropState = 2;
  s32 frames = 0;
  while (w->backdropState == 2 && frames < 100) Y_AdvMessageFogDispSecond(box, 1), ++frames;
  EXPECT_EQ(frames, 41);
  EXPECT_EQ(w->backdropState, 3);
  EXPECT_EQ(w->backdropTarget, 255);
  EXPECT_EQ(w->backdropLevel, 255);
  w->backdropState = 4;
  frames = 0;
  while (w->backdropState == 4 && frames < 100) {
    Y_AdvMessageFogDispSecond(box, 1);
    ++frames;
    if (frames == 21) {
      EXPECT_EQ(b->alphaOffset[0], -(255 * 20) / 40);
    }
  }
  EXPECT_EQ(frames, 42);
  EXPECT_EQ(w->backdropState, 5);
  EXPECT_EQ(w->backdropLevel, 0);
  EXPECT_EQ(b->rgba[0][3], 0);
  // Kind 0 keeps its own target.
  w->backdropTarget = 90;
  w->backdropState = 2;
  while (w->backdropState == 2) Y_AdvMessageFogDispSecond(box, 0);
  EXPECT_EQ(w->backdropLevel, 90);
  // Without a box the level is reached at once.
  w->backdropState = 4;
  Y_AdvMessageFogDispSecond(nullptr, 0);
  EXPECT_EQ(w->backdropState, 5);
}

// 300 lines: the ring keeps the last 255, each by its position, with speaker and rank; answers keep
// their text cut at 28 bytes on a character boundary; the gain goes into the last record.
TEST_F(LogTest, RingKeepsTheLast255Records) {
  static char lines[300][8];
  for (u32 i = 0; i < 300; ++i) std::snprintf(lines[i], sizeof lines[i], "L%03dr", i);
  w->speakerId = 2;
  for (s32 i = 0; i < 300; ++i) Y_AdvMesLogRecord(lines[i], i % 7 == 0 ? 1 : 0);
  EXPECT_EQ(w->sceneLogCount, 300);
  EXPECT_EQ(w->sceneLogTotal, 300);
  // The record written next is 300 mod 255 = 45; records 45 and on hold lines 45-299, 0-44 lines 255-299.
  EXPECT_EQ(w->logRing[44].text, lines[299]);
  EXPECT_EQ(w->logRing[45].text, lines[45]);
  EXPECT_EQ(w->logRing[0].text, lines[255]);
  EXPECT_EQ(w->logRing[0].kind, 255 % 7 == 0 ? 1 : 0);
  EXPECT_EQ(w->logRing[44].speaker, 2);
  EXPECT_STREQ(Y_AdvMessageLogAnalyze(w->logRing[44].text, 2, 0), "L299");

  w->speakerId = -1;
  const char* const a_sj = "あ"_sj;
  const char* const iu_sj = "いう"_sj;
  const std::string long_answer = std::string(a_sj) + "x" + std::string(22, 'y') + iu_sj;
  Y_AdvQuestionSelectLogRecord(11, long_answer.c_str());
  const LogRecord& q = w->logRing[45];
  EXPECT_EQ(q.answerCode, 11);
  EXPECT_EQ(q.kind, 1);
  EXPECT_EQ(q.speaker, 1);  // no speaker: 1
  EXPECT_EQ(std::strlen(q.answer), 27u);  // "あ" x y*22 "い" is 27 bytes; "う" would pass 28
  Y_AdvGoodFeelRecord(60);
  EXPECT_EQ(w->logRing[45].gain, 60);
  Y_AdvSelectLogRecord(9);
  EXPECT_EQ(w->logRing[46].answerCode, 9);
  EXPECT_EQ(w->sceneLogCount, 302);
}

// A line's printable text: up to its end mark, name codes passed over, rubies reduced to the base.
TEST_F(LogTest, PrintableTextOfALine) {
  const std::string ruby = std::string("今朝はl早(はや)いねr続き"_sj.c_str());
  EXPECT_STREQ(Y_AdvMessageLogAnalyze(ruby.c_str(), 1, 0), "今朝は早いね"_sj);
  const std::string plate = std::string("【級友】r"_sj.c_str());
  EXPECT_STREQ(Y_AdvMessageLogAnalyze(plate.c_str(), 1, 0), "【級友】"_sj);
  const std::string place = std::string("学園の前}"_sj.c_str());
  EXPECT_STREQ(Y_AdvMessageLogAnalyze(place.c_str(), 1, 0), "学園の前"_sj);
  // A page's last line ends at the page mark.
  const std::string last = std::string("最後の行cつぎ"_sj.c_str());
  EXPECT_STREQ(Y_AdvMessageLogAnalyze(last.c_str(), 1, 0), "最後の行"_sj);
  // The "r" of a name code does not end the line.
  const std::string named = std::string("prさんr"_sj.c_str());
  EXPECT_NE(std::string(Y_AdvMessageLogAnalyze(named.c_str(), 1, 0)).find("さん"_sj.c_str()), std::string::npos);
  // A line longer than the window's line is cut to it.
  const std::string endless(300, 'x');
  EXPECT_LE(std::strlen(Y_AdvMessageLogAnalyze(endless.c_str(), 1, 0)), size_t(ADV_LINE_BYTES));
}

TEST_F(LogTest, NameSearchByPlateText) {
  struct Case {
    const char* plate;
    s8 number;
    u8 kind;
  } cases[] = {
      {"【汐坂】"_sj, 0, 0}, {"【れいじ】"_sj, 0, 3},   {"【宝探し屋】"_sj, 0, 4}, {"【級友】"_sj, 1, 4},
      {"【先生】"_sj, 2, 4}, {"【千晴】"_sj, 1, 1},     {"【誰か】"_sj, -1, 255},  {"【"_sj, -1, 255},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Y_CharaNameSearchNumber(c.plate), c.number) << c.plate;
    EXPECT_EQ(Y_CharaNameSearchKind(c.plate), c.kind) << c.plate;
  }
  EXPECT_EQ(Y_ReCharaSex(1), 1);
  EXPECT_EQ(Y_ReCharaSex(2), 0);
  EXPECT_EQ(Y_ReCharaSex(255), -1);
  EXPECT_EQ(Y_ReCharaSex(-1), -1);
}

// START opens the log (with the dimming box) only while nothing waits for input and no blocking key
// is held; CIRCLE closes it with sound 2; SELECT opens the hub and gives the message box no size.
TEST_F(LogTest, OverlayOpensAndCloses) {
  ProcessRecord* draw = regProcess(nullptr, "draw", 2113, nullptr, nullptr, nullptr);
  w->inputPending = 1;
  padinfo[0].pressed = PAD_START;
  Y_AdvMessageLogDisp(draw, 7);
  EXPECT_EQ(w->logState, 1);
  w->inputPending = 0;
  padinfo[0].held = PAD_L1;
  Y_AdvMessageLogDisp(draw, 7);
  EXPECT_EQ(w->logState, 1);
  padinfo[0].held = 0;
  EXPECT_EQ(Y_AdvMessageLogDisp(draw, 7), 7u);
  EXPECT_EQ(w->logState, 2);
  ASSERT_NE(w->logDim, nullptr);
  padinfo[0].pressed = 0;
  Y_AdvMessageLogDisp(draw, 7);
  EXPECT_EQ(w->logState, 3);
  EXPECT_EQ(w->logAllowed, 0);
  EXPECT_EQ(Y_SystemFogWork(static_cast<ProcessRecord*>(w->logDim))->rgba[2][3], 200);
  padinfo[0].pressed = PAD_CIRCLE;
  Y_AdvMessageLogDisp(draw, 7);
  EXPECT_EQ(w->logState, 4);
  EXPECT_EQ(w->logAllowed, 1);
  padinfo[0].pressed = 0;
  Y_AdvMessageLogDisp(draw, 7);
  EXPECT_EQ(w->logState, 1);
  EXPECT_EQ(w->logDim, nullptr);
  EXPECT_EQ(w->logTask, nullptr);

  padinfo[0].pressed = PAD_SELECT;
  Y_AdvMessageLogDisp(draw, 0);
  EXPECT_EQ(w->logState, 5);
  padinfo[0].pressed = 0;
  Y_AdvMessageLogDisp(draw, 0);
  EXPECT_EQ(w->logState, 6);
  ASSERT_NE(w->logTask, nullptr);
  killProcess(static_cast<ProcessRecord*>(w->logTask));
  processMain();
  processMain();
  Y_AdvMessageLogDisp(draw, 0);
  EXPECT_EQ(w->logState, 1);
  EXPECT_EQ(w->logAllowed, 1);
}

}  // namespace
