// The scene's picture task on the sample disc: reads, fades, the cross-fade half way (a golden
// frame), slides and tint changes with their frame counts; the backdrop box behind the message and the
// message log's overlay scrolled back, as pictures.
#include <cstdio>
#include <string>
#include <vector>

#include "adv_game_fixture.h"
#include "adventure/h_2dbg.h"
#include "adventure/h_chardisp.h"
#include "adventure/y_advchara.h"
#include "adventure/y_advicon.h"
#include "adventure/y_advlog.h"
#include "adventure/y_advnbg.h"
#include "adventure/y_advqtvr.h"
#include "adventure/y_sysfog.h"
#include "golden.h"
#include "platform/text/sjis.h"
#include "ui2d/s_chrfnt.h"

namespace {

class ScenePictureTest : public AdvGameTest {
 protected:
  void SetUp() override {
    AdvGameTest::SetUp();
    Y_AdvScenarioAnalyze_Init();
    w = Y_ASWork;
    Y_AdvCharaDispInit();
    task = Y_AdvCharaDisp(nullptr);
    ASSERT_NE(task, nullptr);
    Step();
    ASSERT_EQ(Y_AdvCharaTaskState(task), 4);  // 0 becomes idle
  }
  void TearDown() override {
    Y_AdvCharaDispFree();
    for (ProcessRecord* p : extra)
      if (existProcess(p)) killProcess(p);
    RunFrames(2);
    Y_AdvScenarioAnalyze_Free();
    AdvGameTest::TearDown();
  }
  // Frames the task stays busy after a request (the frame of the request included).
  int BusyFrames(int limit = 200) {
    int n = 0;
    while (Y_AdvCharaProcStat(task) && n < limit) Step(), ++n;
    return n;
  }
  // Reads a picture into a bank, white as the fade-in command leaves an untinted one.
  void Read(s32 bank, s32 chara, s32 pose) {
    for (auto& c : AdvChBg->colour) c[bank] = 255;
    AdvChBg->chara[bank] = chara;
    AdvChBg->pose[bank] = pose;
    ASSERT_EQ(Y_AdvCharaRead(task, bank), 1);
    EXPECT_EQ(Y_AdvCharaTaskState(task), 1);
    ASSERT_LT(BusyFrames(), 200);
    EXPECT_EQ(AdvChBg->bankState[bank], ADV_BANK_LOADING);
  }
  ProcessRecord* Background(s32 row) {
    ProcessRecord* bg = startH_2DBgDraw(nullptr, row, 1);
    EXPECT_TRUE(Until([&] { return H_Sync2DBgDraw(bg) != 0; }, 120));
    extra.push_back(bg);
    return bg;
  }
  Y_ASWORK* w = nullptr;
  ProcessRecord* task = nullptr;
  std::vector<ProcessRecord*> extra;
};

TEST_F(ScenePictureTest, FadesCrossFadeAndBankStates) {
  Background(1);
  AdvChBg->fadeFrames = 20;
  AdvChBg->effect = 0;
  Read(0, 1, 0);
  Y_AdvCharaFadeProc(task, 0);
  EXPECT_EQ(BusyFrames(), 22);  // the request's frame, then fade frames + 1
  EXPECT_EQ(AdvChBg->bankState[0], ADV_BANK_SHOWN);
  EXPECT_EQ(AdvChBg->lastChara, 1);
  EXPECT_EQ(AdvChBg->lastPose, 0);
  EXPECT_EQ(*H_GetDepthPtrCharDisp(0), 310.0f);
  EXPECT_EQ(Y_ReAdvChBankNumberOnSreen(), 0);

  // The teacher into bank 1, then the cross-fade: half way both are half there.
  AdvChBg->fadeFrames = 30;
  Read(1, 2, 1);
  AdvChBg->bank = 1;
  Y_AdvCharaFadeProc(task, 2);
  RunFrames(16);
  GsPicture half = Picture();
  EXPECT_GOLDEN("adventure", "picture_cross_fade", half.width, half.height, half.rgba);
  EXPECT_EQ(BusyFrames(), 30 + 1 - 16 + 1);
  EXPECT_EQ(AdvChBg->bankState[0], ADV_BANK_FADED);
  EXPECT_EQ(AdvChBg->bankState[1], ADV_BANK_SHOWN);
  EXPECT_EQ(AdvChBg->lastChara, 2);
  EXPECT_EQ(Y_ReAdvChBankNumberOnSreen(), 1);

  // Fade-out forgets the last shown picture.
  AdvChBg->fadeFrames = 5;
  Y_AdvCharaFadeProc(task, 1);
  EXPECT_EQ(BusyFrames(), 7);
  EXPECT_EQ(AdvChBg->bankState[1], ADV_BANK_FADED);
  EXPECT_EQ(AdvChBg->lastChara, 0xFFFF);
}

// A picture's fade of the most frames its work keeps (32767, or a script's longer count held to it)
// ends after them, shown, as shorter ones do.
TEST_F(ScenePictureTest, LongestFadeEnds) {
  Background(1);
  Read(0, 1, 0);
  for (s32 frames : {4, 32767, 40000, 2147483647}) {
    SCOPED_TRACE(frames);
    ProcessRecord* f = startH_FadeCharDisp(nullptr, 0, 0, frames);
    ASSERT_NE(f, nullptr);
    extra.push_back(f);
    int steps = 0;
    while (f->proc(f) == PROC_CONTINUE && steps < 40000) ++steps;
    // The first step starts the fade; then a step a frame and one past the last.
    EXPECT_EQ(steps, std::min(frames, 32767) + 2);
    EXPECT_EQ(h_char_disp[0].rgba[3], 255);
  }
}

// The task waits out a picture's fade for as long as the fade runs: a script's count ("ci" or "co",
// any integer) past the 32767 frames the fade is held to is held to them too, where a wait for the
// largest integer could never pass it. The task alone is stepped; a fade in, then out, then in.
TEST_F(ScenePictureTest, FadeWaitEndsWithTheLongestFade) {
  Background(1);
  Read(0, 1, 0);
  s32 kind = 0;
  for (s32 frames : {32767, 40000, 2147483647}) {
    SCOPED_TRACE(frames);
    AdvChBg->fadeFrames = frames;
    Y_AdvCharaFadeProc(task, kind);
    kind ^= 1;
    int steps = 0;
    while (Y_AdvCharaProcStat(task) && steps < 40000) task->proc(task), ++steps;
    EXPECT_EQ(steps, 32767 + 2);  // the request's frame, then fade frames + 1
  }
}

// Slides take 16 frames; a request made while the task is busy is ignored; a tint change with s of
// 0 sets the target at once.
TEST_F(ScenePictureTest, SlidesTintsAndIgnoredRequests) {
  AdvChBg->fadeFrames = 1;
  Read(0, 1, 1);
  Y_AdvCharaFadeProc(task, 0);
  BusyFrames();
  Read(1, 1, 2);
  AdvChBg->bank = 1;
  Y_AdvCharaFadeProc(task, 0);
  BusyFrames();
  EXPECT_EQ(Y_ReAdvChBankNumberOnSreen(), 1);  // both on screen: the higher one

  AdvChBg->bankOnScreen = 1;
  Y_AdvCharaWayMove(task, 0);  // bank 1 off to the right
  Y_AdvCharaFadeProc(task, 1);  // ignored: busy
  EXPECT_EQ(BusyFrames(), 16);
  EXPECT_EQ(H_GetPosPtrCharDisp(1)[0], 512.0f);
  EXPECT_EQ(AdvChBg->bankState[1], ADV_BANK_SHOWN);
  AdvChBg->bankOnScreen = 0;
  Y_AdvCharaWayMove(task, 1);
  EXPECT_EQ(BusyFrames(), 16);
  EXPECT_EQ(H_GetPosPtrCharDisp(0)[0], -512.0f);
  EXPECT_EQ(Y_ReAdvChBankNumberOnSreen(), -1);

  AdvChBg->entry = 1;
  AdvChBg->bank = 1;
  Y_AdvCharaWayMove(task, 2);  // bank 1 in from the right
  EXPECT_EQ(BusyFrames(), 16);
  EXPECT_EQ(H_GetPosPtrCharDisp(1)[0], 0.0f);
  EXPECT_EQ(AdvChBg->entry, 0);

  // Tint over 10 frames from white to row 12 (230, 80, 80), half way at frame 5.
  const u8* tint = Y_AdvEffectTint(62);
  EXPECT_EQ(tint[0], 230);
  AdvChBg->colour[ADV_COL_SR][1] = AdvChBg->colour[ADV_COL_SG][1] = AdvChBg->colour[ADV_COL_SB][1] = 255;
  AdvChBg->colour[ADV_COL_TR][1] = tint[0];
  AdvChBg->colour[ADV_COL_TG][1] = tint[1];
  AdvChBg->colour[ADV_COL_TB][1] = tint[2];
  w->effS = 10;
  Y_AdvCharaColorEffectCommand(task);
  RunFrames(6);
  EXPECT_EQ(h_char_disp[1].rgba[1], u8((255 + (80 - 255) * 5 / 10) & 0xFF));
  BusyFrames();
  EXPECT_EQ(h_char_disp[1].rgba[0], 230);
  EXPECT_EQ(h_char_disp[1].rgba[2], 80);
  w->effS = 0;
  AdvChBg->colour[ADV_COL_TG][1] = 200;
  Y_AdvCharaColorEffectCommand(task);
  EXPECT_EQ(BusyFrames(), 1);
  EXPECT_EQ(h_char_disp[1].rgba[1], 200);
  EXPECT_EQ(Y_AdvCharaProcStat(nullptr), 1);  // no task: busy
}

// A picture that is not on the disc ends its read (the slot holds no image) instead of keeping the
// task busy; its fade runs and ends like any other.
TEST_F(ScenePictureTest, MissingPictureDoesNotHoldTheTask) {
  AdvChBg->fadeFrames = 3;
  Read(0, 99, 9);
  EXPECT_EQ(h_char_disp[0].texture, nullptr);
  Y_AdvCharaFadeProc(task, 0);
  EXPECT_EQ(BusyFrames(), 5);
  EXPECT_EQ(AdvChBg->bankState[0], ADV_BANK_SHOWN);
}

// A fade-in applies its display effect: a shake for 3, nothing for 5, 8 or 11.
TEST_F(ScenePictureTest, DisplayEffectAtFadeIn) {
  AdvChBg->fadeFrames = 1;
  Read(0, 1, 0);
  AdvChBg->effect = 3;
  w->effW = 8;
  w->effH = 4;
  Y_AdvCharaFadeProc(task, 0);
  BusyFrames();
  ASSERT_NE(w->chShakeTask, nullptr);
  EXPECT_TRUE(existProcess(static_cast<ProcessRecord*>(w->chShakeTask)));
  extra.push_back(static_cast<ProcessRecord*>(w->chShakeTask));
  killProcess(static_cast<ProcessRecord*>(w->chShakeTask));
  w->chShakeTask = nullptr;
  for (s16 e : {5, 8, 11}) {
    AdvChBg->effect = e;
    Y_AdvCharaFadeProc(task, 0);
    BusyFrames();
    EXPECT_EQ(w->chShakeTask, nullptr) << e;
    EXPECT_EQ(h_char_disp[0].waveMode, 0) << e;
  }
}

// The message backdrop over the classroom and the classmate, with a page of text.
TEST_F(ScenePictureTest, BackdropBehindTheMessage) {
  Background(1);
  AdvChBg->fadeFrames = 1;
  Read(0, 1, 1);
  Y_AdvCharaFadeProc(task, 0);
  BusyFrames();
  static const s32 kRect[4] = {0, 0, 250, 512};
  ProcessRecord* box = Y_SystemFogProcess(nullptr, 0.0f, 0.0f, kRect, 300.0f);
  extra.push_back(box);
  w->backdropState = 2;
  w->backdropTarget = 200;
  ProcessRecord* text =
      Y_AdvSjisInstantPrint(nullptr, 2, 0xFFFFFFFFu, "%s", "今日から新しい学期だ。"_sj.c_str(), 120.0f, 20.0f, 0.0f, 2.0f, 1.0f);
  extra.push_back(text);
  for (int i = 0; i < 45; ++i) {
    Y_AdvMessageFogDispSecond(box, 0);
    Step();
  }
  EXPECT_EQ(w->backdropState, 3);
  GsPicture p = Picture();
  EXPECT_GOLDEN("adventure", "message_backdrop", p.width, p.height, p.rgba);
}

// The 2D task: a background read into slot 0 fades in; a second into slot 1 cross-fades with it (a
// golden frame half way); a number outside the list shows nothing; a fade-out empties the slot.
TEST_F(ScenePictureTest, TwoDimensionalBackgroundsFadeAndCrossFade) {
  Y_AdvQtvrInit();
  Y_AdvNormalBgInit();
  ProcessRecord* bgTask = Y_AdvNormalBgDisp(nullptr);
  ASSERT_NE(bgTask, nullptr);
  EXPECT_EQ(AdvNBg->task, bgTask);
  Step();
  EXPECT_EQ(Y_AdvNormalBgTaskState(bgTask), 1);
  auto busy = [&] {
    int n = 0;
    while (Y_AdvNormalBgCommandSearch(bgTask) && n < 300) Step(), ++n;
    return n;
  };
  AdvBgDat->curSlot = 0;
  AdvBgDat->bgNumber = 6001;
  AdvBgDat->fadeFrames = 10;
  AdvBgDat->effect = 0;
  w->backdropTarget = 40;
  Y_AdvNormaBgReadCom(bgTask);
  EXPECT_LT(busy(), 300);
  EXPECT_EQ(AdvBgDat->slotState[0], ADV_BG_SHOWN);
  EXPECT_EQ(AdvBgDat->slotKind[0], ADV_BG_2D);
  EXPECT_EQ(w->backdropTarget, 255);
  ProcessRecord* first = Y_ReAdvBgTask(bgTask);
  ASSERT_NE(first, nullptr);

  AdvBgDat->curSlot = 1;
  AdvBgDat->bgNumber = 6002;
  AdvBgDat->fadeFrames = 30;
  Y_AdvNormaBgReadCom(bgTask);
  Y_AdvNormalBgFadeCommand(bgTask, 1);  // ignored: busy
  RunFrames(17);
  GsPicture half = Picture();
  EXPECT_GOLDEN("adventure", "background_cross_fade", half.width, half.height, half.rgba);
  EXPECT_LT(busy(), 300);
  EXPECT_FALSE(existProcess(first));
  EXPECT_EQ(AdvBgDat->slotState[0], ADV_BG_EMPTY);
  EXPECT_EQ(AdvBgDat->slotState[1], ADV_BG_SHOWN);

  // A number that names no 2D background: nothing is read, the slot stays free.
  AdvBgDat->curSlot = 0;
  AdvBgDat->bgNumber = 5000;
  Y_AdvNormaBgReadCom(bgTask);
  EXPECT_EQ(busy(), 1);
  EXPECT_EQ(AdvBgDat->slotState[0], ADV_BG_EMPTY);

  AdvBgDat->curSlot = 1;
  AdvBgDat->fadeFrames = 5;
  ProcessRecord* second = Y_ReAdvBgTask(bgTask);
  Y_AdvNormalBgFadeCommand(bgTask, 1);
  EXPECT_LT(busy(), 300);
  EXPECT_FALSE(existProcess(second));
  EXPECT_EQ(AdvBgDat->slotState[1], ADV_BG_EMPTY);
  EXPECT_EQ(Y_ReAdvBgTask(bgTask), nullptr);
  Y_NormalBgComplusionFree();
  Y_AdvNormalBgFree();
  Y_AdvQtvrFree();
}

ProcWord LogOverlay(ProcessRecord* self) {
  Y_AdvMessageLogDisp(self, 0);
  return PROC_CONTINUE;
}

// Eighteen records of two speakers and an answer that raised a relationship: START opens the log
// over the classroom; RIGHT scrolls back toward older records.
TEST_F(ScenePictureTest, LogOverlayScrolledBack) {
  Background(1);
  Y_AdvIconInit();
  ProcessRecord* icons = Y_AdvIconProcess(nullptr);
  extra.push_back(icons);
  ASSERT_TRUE(Until([&] { return Y_AdvIconSprite(icons, 23) != nullptr; }, 120));
  static std::string lines[18];
  for (s32 i = 0; i < 18; ++i) {
    char b[64];
    if (i % 6 == 0) {
      lines[i] = std::string(i % 12 ? "【先生】r"_sj.c_str() : "【級友】r"_sj.c_str());
    } else {
      std::snprintf(b, sizeof b, "%s%02d%sr", "その"_sj.c_str(), i, "の話です。"_sj.c_str());
      lines[i] = b;
    }
  }
  w->speakerId = 1;
  for (s32 i = 0; i < 18; ++i) {
    if (i == 10) {
      Y_AdvQuestionSelectLogRecord(10, "一緒に行く"_sj);
      Y_AdvGoodFeelRecord(10);
    }
    Y_AdvMesLogRecord(lines[i].c_str(), i % 6 == 0 ? 1 : 0);
  }
  ProcessRecord* overlay = regProcess(nullptr, "log overlay", 2113, LogOverlay, nullptr, nullptr);
  extra.push_back(overlay);
  RunFrames(2);
  Tap(PAD_START);
  ASSERT_TRUE(Until([&] { return w->logState == 3; }, 10));
  ProcessRecord* view = static_cast<ProcessRecord*>(w->logTask);
  LogViewInfo info{};
  ASSERT_TRUE(Until([&] { return Y_AdvLogViewInfo(view, &info) && info.state == 3; }, 10));
  EXPECT_EQ(info.rows, 11);  // thirteen columns on screen, two of them the gaps after plates
  EXPECT_EQ(info.scrollable, 1);
  EXPECT_LT(info.barLength, 465);
  for (int i = 0; i < 4; ++i) Tap(PAD_RIGHT);
  ASSERT_TRUE(Y_AdvLogViewInfo(view, &info));
  EXPECT_EQ(info.scroll, 4);
  RunFrames(20);
  GsPicture p = Picture();
  EXPECT_GOLDEN("adventure", "message_log_scrolled", p.width, p.height, p.rgba);
  // LEFT back, then CIRCLE closes: the view and the dimming box go.
  Tap(PAD_LEFT);
  ASSERT_TRUE(Y_AdvLogViewInfo(view, &info));
  EXPECT_EQ(info.scroll, 3);
  Tap(PAD_CIRCLE);
  RunFrames(3);
  EXPECT_EQ(w->logState, 1);
  EXPECT_FALSE(existProcess(view));
  EXPECT_EQ(w->logDim, nullptr);
  Y_AdvIconFree();
}

}  // namespace
