// Scene commands in the running game on the sample disc: a coloured flash half way out and back,
// driven by the "fla" and "flo" commands frame by frame over a background and a character picture;
// the money dialog; a movie held for its frames and waited for; the end commands of the roses and
// the falling rocks; the wait for the snow; an effect script's picture shake.
#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "adv_game_fixture.h"
#include "adventure/h_2dbg.h"
#include "adventure/h_chardisp.h"
#include "adventure/i_bg.h"
#include "adventure/pending.h"
#include "adventure/y_advmes.h"
#include "adventure/y_advcmdfunc.h"
#include "adventure/y_advnbg.h"
#include "adventure/y_advqtvr.h"
#include "adventure/y_advscript.h"
#include "core/hh_pad.h"
#include "core/vosttask.h"
#include "golden.h"
#include "scripts/script_fixture.h"
#include "state/vost_dat.h"

namespace {

class EffectCommandTest : public AdvGameTest {
 protected:
  void SetUp() override {
    AdvGameTest::SetUp();
    Y_AdvScenarioAnalyze_Init();
    ASSERT_NE(Y_ASWork, nullptr);
  }
  void TearDown() override {
    Y_AdvScenarioAnalyze_Free();
    H_AllReleaseCharDisp();
    AdvGameTest::TearDown();
  }
  // One dispatch call of the command per frame, as the scene's logic makes them, with `hold` held
  // from frame `from` on; the frames taken until it finished, or until `frames` have run.
  static int Command(const char* text, int frames = 1000, u16 hold = 0, int from = 0) {
    const char* t = text;
    int n = 0;
    do {
      t = Y_AdvScenarioAnalyzeCommand(t);
      Step(n >= from ? hold : 0);
      ++n;
    } while (Y_ASWork->cmdState != 0 && n < frames);
    return n;
  }
};

TEST_F(EffectCommandTest, FlashHalfWay) {
  ProcessRecord* bg = startH_2DBgDraw(nullptr, 0, 1);
  ASSERT_NE(bg, nullptr);
  H_ReadCharDisp(0, 1, 0);
  ASSERT_TRUE(Until([&] { return H_Sync2DBgDraw(bg) && H_ReadSyncDispCharDisp(0); }, 120));
  H_DispCharDisp(0, 0);
  *H_GetDepthPtrCharDisp(0) = 310.0f;
  RunFrames(2);
  // Fetch, analysis, the request, then 10 of the 20 frames of the fade.
  EXPECT_EQ(Command("fla255g200b120f20", 13), 13);
  GsPicture p = Picture();
  EXPECT_GOLDEN("adventure", "flash_half_way", p.width, p.height, p.rgba);
  EXPECT_EQ(H_SyncFade(), 0);
  // The rest of the way out holds the text; then back in over 20 frames in the flash's colour.
  EXPECT_EQ(Command("fla255g200b120f20"), 10);
  EXPECT_EQ(H_FADE_R, 255);
  EXPECT_EQ(H_FADE_G, 200);
  EXPECT_EQ(Command("flo20"), 24);
  EXPECT_EQ(H_FADE_TYPE, 3);
  EXPECT_EQ(H_ChkFadeActive(), 0);
}

// A background turned by an angle of many turns (a script's may be any integer) shows the same
// picture as one turned by that angle modulo a whole turn.
TEST_F(EffectCommandTest, BackgroundTurnedByManyTurns) {
  ProcessRecord* bg = startH_2DBgDraw(nullptr, 0, 1);
  ASSERT_NE(bg, nullptr);
  ASSERT_TRUE(Until([&] { return H_Sync2DBgDraw(bg); }, 120));
  auto turned = [&](f32 angle) {
    EXPECT_NE(startH_Rot2DDraw(bg, 1, angle), nullptr);
    RunFrames(3);
    return Picture().rgba;
  };
  const struct {
    f32 far, near;
  } kCases[] = {{2147483648.0f, 128.0f}, {-1e9f, -280.0f}};
  for (const auto& c : kCases) EXPECT_TRUE(turned(c.far) == turned(c.near)) << c.far;
}

// A loss is shown as its amount and taken once the dialog opens; the dialog waits for a key after
// its text has faded in (30 frames) and held (30 frames). A loss beyond the money in hand and any
// change at the cap show nothing.
TEST_F(EffectCommandTest, MoneyDialog) {
  St_SetPcMony(0x8000, 30000);
  EXPECT_EQ(Command("gmny-500", 40), 40);
  EXPECT_EQ(St_GetPcMony(0x8000), 29500);
  ProcessRecord* dialog = static_cast<ProcessRecord*>(Y_ASWork->moneyHolder);
  ASSERT_TRUE(existProcess(dialog));
  EXPECT_EQ(ReGetMoneyProcStat(dialog), 2);  // faded in, holding
  EXPECT_EQ(Y_ASWork->inputPending, 1);
  const int rest = Command("gmny-500", 200, PAD_CIRCLE, 30);
  EXPECT_LT(rest, 60);
  EXPECT_FALSE(existProcess(dialog));
  EXPECT_EQ(Y_ASWork->inputPending, 0);
  EXPECT_EQ(St_GetPcMony(0x8000), 29500);
  St_SetPcMony(0x8000, 300);
  EXPECT_EQ(Command("gmny-500"), 3);
  EXPECT_EQ(St_GetPcMony(0x8000), 300);
  St_SetPcMony(0x8000, 999999999);
  EXPECT_EQ(Command("gmny100"), 3);
  // A gain that would pass the cap stops at it, whatever its size.
  St_SetPcMony(0x8000, 999999949);
  Command("gmny2000000000", 1000, PAD_CIRCLE, 70);
  EXPECT_EQ(St_GetPcMony(0x8000), 999999999);
}

// "st" holds the text for its frames while the movie plays; "ss" waits for the movie's end and then
// takes the movie mark back.
TEST_F(EffectCommandTest, MovieHoldAndWait) {
  EXPECT_EQ(Command("st1t30"), 33);
  EXPECT_EQ(ChkGameFlag(2500, "t", 0), 1);
  ProcessRecord* movie = static_cast<ProcessRecord*>(Y_ASWork->movieTask);
  EXPECT_TRUE(existProcess(movie));
  Command("ss1", 3000);
  EXPECT_FALSE(existProcess(movie));
  EXPECT_EQ(ChkGameFlag(2500, "t", 0), 0);
}

// The roses and the falling rocks share the scene's command handle: an end command that finds the
// other effect there goes on at once and leaves it running (it neither waits for an end it never asked
// for nor writes its request into the other effect's work), and the effect's own end command ends it.
TEST_F(EffectCommandTest, EndCommandMeetingTheOtherEffect) {
  const struct {
    const char *start, *other, *end;
  } kCases[] = {{"bara", "enrock", "enbara"}, {"frock", "enbara", "enrock"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.start);
    EXPECT_LT(Command(c.start, 1000), 1000);
    ProcessRecord* effect = static_cast<ProcessRecord*>(Y_ASWork->cmdTask);
    ASSERT_TRUE(existProcess(effect));
    testing::internal::CaptureStderr();
    EXPECT_LT(Command(c.other, 1000), 1000);
    EXPECT_NE(testing::internal::GetCapturedStderr().find(c.other), std::string::npos);
    EXPECT_TRUE(existProcess(effect));
    EXPECT_EQ(Y_ASWork->cmdTask, effect);
    EXPECT_LT(Command(c.end, 1000), 1000);
    EXPECT_FALSE(existProcess(effect));
    EXPECT_EQ(Y_ASWork->cmdTask, nullptr);
    // A case that failed leaves neither its effect nor its command to the next.
    if (existProcess(effect)) killProcess(effect);
    Y_ASWork->cmdTask = nullptr;
    Y_ASWork->cmdState = 0;
  }
}

// The scene's tasks made as a scene makes them, under a presentation process that does the scene's
// per-frame duties; the view and weather commands then drive the real tasks.
class ViewCommandTest : public EffectCommandTest {
 protected:
  void SetUp() override {
    EffectCommandTest::SetUp();
    Y_AdvMessageProcInit();
    draw = regProcess__(nullptr, 2113, "test scene draw", DrawDuties, nullptr, nullptr);
    ASSERT_NE(draw, nullptr);
    Y_AdvScenarioCreateTasks(draw);
    RunFrames(2);
  }
  void TearDown() override {
    Y_AdvScenarioTeardown(false);
    killProcess(draw);
    RunFrames(3);
    AdvGameTest::TearDown();
  }
  static ProcWord DrawDuties(ProcessRecord* self) {
    u32 log = 0;
    if (Y_ASWork) Y_AdvScenarioDrawDuties(self, &log);
    return PROC_CONTINUE;
  }
  ProcessRecord* draw = nullptr;
};

TEST_F(ViewCommandTest, PanoramaInTurnZoomScaleOut) {
  Y_ASWORK* w = Y_ASWork;
  ASSERT_NE(AdvBgDat, nullptr);
  // In: read into the first empty slot, then a fade of 10 frames waited for.
  const int in = Command("ds0bi10bg1");
  EXPECT_GT(in, 12);
  EXPECT_LT(in, 40);
  EXPECT_EQ(AdvBgDat->curSlot, 0);
  EXPECT_EQ(AdvBgDat->slotState[0], ADV_BG_SHOWN);
  EXPECT_EQ(w->vrBgNumber, 1);
  // A turn of 90 degrees over 10 frames: 11 frames of motion, the landing, the wait's end.
  const f32 yaw = w->vrYaw;
  const int turn = Command("vr90y0s10");
  EXPECT_GE(turn, 16);
  EXPECT_LE(turn, 18);
  EXPECT_FLOAT_EQ(w->vrYaw, yaw + 90.0f);
  EXPECT_EQ(w->vrMoveFrames, 10);
  Command("vz60s8");
  EXPECT_EQ(w->vrZoom, 60);
  Command("vg80");  // the frames of the last command stay
  EXPECT_EQ(w->vrScale, 80);
  // A second panorama cross-fades into the other slot; then out.
  Command("ds0bi10bg0");
  EXPECT_EQ(AdvBgDat->curSlot, 1);
  EXPECT_EQ(AdvBgDat->slotState[1], ADV_BG_SHOWN);
  EXPECT_EQ(AdvBgDat->slotState[0], ADV_BG_EMPTY);
  Command("ds0bo10");
  EXPECT_EQ(AdvBgDat->slotState[1], ADV_BG_EMPTY);
  // Numbers of neither kind are refused.
  testing::internal::CaptureStderr();
  EXPECT_EQ(Command("ds0bi10bg300"), 3);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("background 300"), std::string::npos);
}

// A panorama faded in without the text waiting for it ("ds100bi"), then at once a view command,
// another panorama or the way out: that one starts once the fade has ended. Started at once, a view
// command or a panorama took the VR task's one state from the fade, which never ended: the panorama
// stayed faint with its slot in use, and a later background found both slots in use and waited for
// ever; the way out was not taken at all and left the panorama on.
TEST_F(ViewCommandTest, CommandsDuringAFadeThatIsNotWaitedFor) {
  ASSERT_NE(AdvBgDat, nullptr);
  const struct {
    const char* next;
    s32 shown;  // slots shown after it
  } kCases[] = {{"vr90y0s10", 1}, {"ds0bi10bg0", 1}, {"ds0bo10", 0}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.next);
    EXPECT_LT(Command("ds100bi30bg1"), 10);
    EXPECT_EQ(AdvBgDat->slotState[AdvBgDat->curSlot & 1], ADV_BG_READ);  // still fading in
    EXPECT_LT(Command(c.next), 100);
    EXPECT_EQ((AdvBgDat->slotState[0] == ADV_BG_SHOWN) + (AdvBgDat->slotState[1] == ADV_BG_SHOWN), c.shown);
    EXPECT_EQ((AdvBgDat->slotState[0] == ADV_BG_EMPTY) + (AdvBgDat->slotState[1] == ADV_BG_EMPTY), 2 - c.shown);
    for (const char* in : {"ds0bi10bg0", "ds0bi10bg1"}) EXPECT_LT(Command(in), 100) << in;
    const s32 cur = AdvBgDat->curSlot & 1;
    EXPECT_EQ(AdvBgDat->slotState[cur], ADV_BG_SHOWN);
    EXPECT_EQ(AdvBgDat->slotState[cur ^ 1], ADV_BG_EMPTY);
    EXPECT_EQ(Y_AdvQtvrHandle(AdvBgDat->vrTask, cur)->alpha, 255);
    EXPECT_LT(Command("ds0bo10"), 100);
    EXPECT_EQ(AdvBgDat->slotState[cur], ADV_BG_EMPTY);
  }
}

// A 2D background's fade of more frames than its work's 16 bits hold is held to the longest fade
// (32767 frames), not wrapped to a negative length or to 0, which would divide by zero: the fade is
// still under way after 40 frames, in and out. Its last frames are then skipped to.
TEST_F(ViewCommandTest, BackgroundFadesPastSixteenBits) {
  for (const char* frames : {"65536", "40000", "2147483647"}) {
    SCOPED_TRACE(frames);
    const std::string in = std::string("ds0bi") + frames + "bg6000", out = std::string("ds0bo") + frames;
    for (const std::string& text : {in, out}) {
      EXPECT_EQ(Command(text.c_str(), 40), 40);
      H2DBgWork* b = H_2DBgWork(Y_ReAdvBgTask(AdvNBg->task));
      ASSERT_NE(b, nullptr);
      EXPECT_EQ(b->fadeFrames, 0x7FFF);
      EXPECT_GT(b->timer, 0);
      b->timer = 0x7FFF - 3;
      EXPECT_LT(Command(text.c_str()), 20);
    }
    EXPECT_EQ(Y_ReAdvBgTask(AdvNBg->task), nullptr);
  }
}

// A second shake of a picture or a 2D background takes the place of the first: the shake's end
// command then ends the shaking, and the picture and the background are back where they were.
TEST_F(ViewCommandTest, SecondShakeReplacesTheFirst) {
  Command("ds0bi5bg6000");
  ProcessRecord* bg = Y_ReAdvBgTask(AdvNBg->task);
  ASSERT_NE(bg, nullptr);
  // Away from the left edge, which a shake would cross: the picture then counts as off the screen.
  Command("ds0x100ci5ch100");
  ASSERT_EQ(AdvChBg->bankState[0], ADV_BANK_SHOWN);
  const s32 bank = Y_ReAdvChBankNumberOnSreen();
  ASSERT_GE(bank, 0);
  const f32 x = H_GetPosPtrCharDisp(bank)[0], y = H_GetPosPtrCharDisp(bank)[1];
  struct Case {
    const char* on;
    const char* off;
    const char* name;
  } cases[] = {{"ds3w8h4cn", "ds4cn", "H_ShakeCharDisp"}, {"ds3w8h4bn", "ds4bn", "H_Shake2DDraw"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.on);
    Command(c.on);
    RunFrames(2);
    Command(c.on);
    RunFrames(2);
    Command(c.off);
    RunFrames(2);
    EXPECT_EQ(searchProcessName(c.name), nullptr);
  }
  EXPECT_EQ(H_GetPosPtrCharDisp(bank)[0], x);
  EXPECT_EQ(H_GetPosPtrCharDisp(bank)[1], y);
  // A picture that fades in with a shake while one shakes.
  Command("ds3w8h4cn");
  Command("ds0co5");
  Command("ds3x100w8h4ci5ch101");
  RunFrames(2);
  Command("ds4cn");
  RunFrames(2);
  EXPECT_EQ(searchProcessName("H_ShakeCharDisp"), nullptr);
}

// A picture at the left edge of the screen, shaken: the shake's offsets take it left of the edge and
// back, and a picture effect command given meanwhile still finds it on the screen, where the shake
// found it. Each wave set on the shaken picture, one after another, takes.
TEST_F(ViewCommandTest, ShakenPictureAtTheEdgeTakesEffects) {
  Command("ds0bi5bg6000");
  Command("ds0x0ci5ch100");
  const s32 bank = Y_ReAdvChBankNumberOnSreen();
  ASSERT_GE(bank, 0);
  ASSERT_EQ(H_GetPosPtrCharDisp(bank)[0], 0.0f);
  Command("ds3w64h4cn");
  int left = 0;
  for (int i = 0; i < 12; ++i) {
    SCOPED_TRACE(i);
    const s16 mode = s16(i % 2 + 1);
    Command(mode == 1 ? "ds6w2s3cn" : "ds7w2s3cn");
    EXPECT_EQ(h_char_disp[bank].waveMode, mode);
    left += H_GetPosPtrCharDisp(bank)[0] < 0.0f;
  }
  EXPECT_GT(left, 0);  // the shake did take it past the edge
  Command("ds4cn");
  RunFrames(3);
  EXPECT_EQ(H_GetPosPtrCharDisp(bank)[0], 0.0f);
}

// The end of a 2D background's shake, by the end command or by a new shake in its place, puts the
// background's scroll back where the shake found it (here where a scroll left it).
TEST_F(ViewCommandTest, BackgroundShakeEndPutsTheScrollBack) {
  Command("ds0bi5bg6000");
  ProcessRecord* bg = Y_ReAdvBgTask(AdvNBg->task);
  ASSERT_NE(bg, nullptr);
  Command("ds5w30h0s2bn");
  RunFrames(3);
  const H2DBgWork* b = H_2DBgWork(bg);
  ASSERT_NE(b, nullptr);
  const f32 x = b->scrollX, y = b->scrollY;
  ASSERT_EQ(x, 30.0f);
  const std::vector<std::vector<const char*>> cases = {{"ds3w8h4bn", "ds4bn"},
                                                       {"ds3w8h4bn", "ds3w16h8bn", "ds4bn"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size());
    for (const char* t : c) {
      Command(t);
      RunFrames(3);
    }
    EXPECT_EQ(searchProcessName("H_Shake2DDraw"), nullptr);
    EXPECT_EQ(b->scrollX, x);
    EXPECT_EQ(b->scrollY, y);
  }
}

// A scroll of a 2D background while it is shaken moves the place the shake shakes it about: the shake
// goes on about where the scroll takes it, and the shake's end leaves the background where the scroll
// did. The shake used to put it back every frame about where it found it, so that the scroll was undone
// as soon as it ended. A background below 6000 read with a shake is placed by its scroll of a frame,
// the shake going on about that place.
TEST_F(ViewCommandTest, BackgroundScrollDuringAShake) {
  Command("ds0bi5bg6000");
  const H2DBgWork* b = H_2DBgWork(Y_ReAdvBgTask(AdvNBg->task));
  ASSERT_NE(b, nullptr);
  const struct {
    std::vector<const char*> steps;  // after the shake "ds3w8h4bn"
    f32 dx, dy;                      // the move the steps make
  } cases[] = {
      {{"ds5w30h0s5bn", "ds4bn"}, 30, 0},
      {{"ds5w0h20s5bn", "ds4bn"}, 0, 20},
      {{"ds5w-12h0s1bn", "ds3w16h8bn", "ds5w0h-7s3bn", "ds4bn"}, -12, -7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.steps.front());
    const f32 x = b->scrollX, y = b->scrollY;
    Command("ds3w8h4bn");
    RunFrames(3);
    for (const char* t : c.steps) {
      Command(t);
      if (t == c.steps.back()) break;
      // Scrolled, and still shaken about where the scroll took it (the ranges are at most 16 by 8).
      bool moved = false;
      const f32 x0 = b->scrollX, y0 = b->scrollY;
      for (int i = 0; i < 12; ++i) {
        RunFrames(1);
        moved |= b->scrollX != x0 || b->scrollY != y0;
      }
      EXPECT_TRUE(moved);
    }
    EXPECT_LE(std::fabs(b->scrollX - (x + c.dx)), 8.0f);
    EXPECT_LE(std::fabs(b->scrollY - (y + c.dy)), 4.0f);
    RunFrames(3);
    EXPECT_EQ(searchProcessName("H_Shake2DDraw"), nullptr);
    EXPECT_EQ(b->scrollX, x + c.dx);
    EXPECT_EQ(b->scrollY, y + c.dy);
  }
  Command("ds103x10y3w8h4bi5bg4000");
  RunFrames(10);
  b = H_2DBgWork(Y_ReAdvBgTask(AdvNBg->task));
  ASSERT_NE(b, nullptr);
  ASSERT_NE(searchProcessName("H_Shake2DDraw"), nullptr);
  for (int i = 0; i < 20; ++i) {
    RunFrames(1);
    EXPECT_LE(std::fabs(b->scrollX - 10.0f), 4.0f) << i;
    EXPECT_LE(std::fabs(b->scrollY - 3.0f), 2.0f) << i;
  }
}

// A second zoom, blur, turn or scroll of a 2D background or of a picture, given while the first still
// runs, takes the first's place: the background and the picture end as the second leaves them, a
// scroll moved by both scrolls. The first used to go on beside it, writing the same values, and
// where it outlasted the second it left its own end (or, an endless turn, turned for good).
TEST_F(ViewCommandTest, SecondEffectOfAKindReplacesTheFirst) {
  Command("ds0bi5bg6000");
  ProcessRecord* bg = Y_ReAdvBgTask(AdvNBg->task);
  ASSERT_NE(bg, nullptr);
  const H2DBgWork* b = H_2DBgWork(bg);
  ASSERT_NE(b, nullptr);
  Command("ds0x100ci5ch100");
  const s32 bank = Y_ReAdvChBankNumberOnSreen();
  ASSERT_GE(bank, 0);
  const HCharDisp& s = h_char_disp[bank];
  using Pair = std::pair<f32, f32>;
  using Get = Pair (*)(const H2DBgWork*, const HCharDisp&);
  const Get bgZoom = [](const H2DBgWork* g, const HCharDisp&) { return Pair{g->zoomX, g->zoomY}; };
  const Get bgBlur = [](const H2DBgWork* g, const HCharDisp&) { return Pair{g->blur, 0}; };
  const Get bgAngle = [](const H2DBgWork* g, const HCharDisp&) { return Pair{g->angle, 0}; };
  const Get bgScroll = [](const H2DBgWork* g, const HCharDisp&) { return Pair{g->scrollX, g->scrollY}; };
  const Get chZoom = [](const H2DBgWork*, const HCharDisp& p) { return Pair{p.scaleX, p.scaleY}; };
  const Get chBlur = [](const H2DBgWork*, const HCharDisp& p) { return Pair{p.blur, 0}; };
  const struct {
    const char* first;
    const char* second;
    const char* name;
    Get got;
    Pair want;
    bool moved;  // want is the change the two made, not where they end
  } cases[] = {
      {"ds10w3h3s60bn", "ds10w1h2s5bn", "H_Zoom2DDraw", bgZoom, {1, 2}, false},
      {"ds9w8s60bn", "ds9w0s5bn", "H_Boke2DDraw", bgBlur, {0, 0}, false},
      {"ds11w90s60bn", "ds11w30s5bn", "H_Rot2DDraw", bgAngle, {30, 0}, false},
      {"ds11w9999s1bn", "ds11w0s5bn", "H_Rot2DDraw", bgAngle, {0, 0}, false},  // the endless turn ends
      {"ds5w40h0s60bn", "ds5w0h20s5bn", "H_Scroll2DDraw", bgScroll, {40, 20}, true},
      {"ds5w40h0s60bn", "ds5w-10h0s5bn", "H_Scroll2DDraw", bgScroll, {30, 0}, true},
      {"ds10w3h3s60cn", "ds10w1h2s5cn", "H_ZoomCharDisp", chZoom, {1, 2}, false},
      {"ds9w8s60cn", "ds9w0s5cn", "H_BokeCharDisp", chBlur, {0, 0}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " " + c.second);
    const Pair before = c.got(b, s);
    Command(c.first);
    RunFrames(10);
    Command(c.second);
    RunFrames(70);
    EXPECT_EQ(searchProcessName(c.name), nullptr);
    Pair got = c.got(b, s);
    if (c.moved) got = {got.first - before.first, got.second - before.second};
    EXPECT_EQ(got, c.want);
  }
  // A background below 6000 is placed by a scroll of a frame; the scroll that it opens with moves it on
  // from there.
  Command("ds5x10y3w40h0s5bi5bg4000");
  RunFrames(20);
  b = H_2DBgWork(Y_ReAdvBgTask(AdvNBg->task));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->scrollX, 50.0f);
  EXPECT_EQ(b->scrollY, 3.0f);
}

// A picture read into a bank ends the zoom and the blur that still ran on the bank's picture before:
// they went on scaling the new picture, which the read had put at its own size.
TEST_F(ViewCommandTest, PictureReadEndsTheBanksZoomAndBlur) {
  Command("ds0bi5bg6000");
  Command("ds0ci5ch100");
  ASSERT_EQ(Y_ReAdvChBankNumberOnSreen(), 0);
  Command("ds10w2h3s600cn");
  Command("ds9w8s600cn");
  RunFrames(10);
  ASSERT_NE(h_char_disp[0].scaleX, 1.0f);
  Command("ds0ci5ch101");  // into bank 1
  Command("ds0ci5ch100");  // into bank 0 again
  ASSERT_EQ(Y_ReAdvChBankNumberOnSreen(), 0);
  RunFrames(10);
  EXPECT_EQ(searchProcessName("H_ZoomCharDisp"), nullptr);
  EXPECT_EQ(searchProcessName("H_BokeCharDisp"), nullptr);
  EXPECT_EQ(h_char_disp[0].scaleX, 1.0f);
  EXPECT_EQ(h_char_disp[0].scaleY, 1.0f);
}

// The turn to a stored view slides a shaken picture off the screen and back in, the shake going on
// about where the slide takes it, and the shake's end leaves it where the slide did. The shake used
// to put it back at its place every frame, undoing the slide, and to hold it there once slid off.
TEST_F(ViewCommandTest, TurnSlidesAShakenPicture) {
  for (const char* turn : {"va-2", "va2"}) {
    SCOPED_TRACE(turn);
    Command("ds0bi5bg0");
    Command("ds0x0ci10ch100");
    const s32 bank = Y_ReAdvChBankNumberOnSreen();
    ASSERT_GE(bank, 0);
    ASSERT_EQ(H_GetPosPtrCharDisp(bank)[0], 0.0f);
    Command("ds3w8h4cn");
    f32 farthest = 0.0f, last = 0.0f;
    const char* t = turn;
    int n = 0;
    do {
      t = Y_AdvScenarioAnalyzeCommand(t);
      Step(0);
      const f32 x = H_GetPosPtrCharDisp(bank)[0];
      if (std::fabs(x) > std::fabs(farthest)) farthest = x;
      // Off the screen it stays off until it slides in, a slide's step (34) at a time.
      if (std::fabs(last) >= 470.0f) {
        EXPECT_GE(std::fabs(x), 400.0f) << n;
      }
      last = x;
    } while (Y_ASWork->cmdState != 0 && ++n < 1000);
    EXPECT_GE(std::fabs(farthest), 500.0f);  // off the screen on the way
    EXPECT_LE(std::fabs(H_GetPosPtrCharDisp(bank)[0]), 4.0f);  // back, still shaken
    Command("ds4cn");
    RunFrames(2);
    EXPECT_EQ(H_GetPosPtrCharDisp(bank)[0], 0.0f);
    Command("ds0co5");
    Command("ds0bo5");
  }
}

// The sample disc with the classmate's first picture also under character numbers past 127 (links
// in the build directory to the sample disc's files).
class CharacterNumberTest : public ViewCommandTest {
 protected:
  std::string Disc() const override {
    namespace fs = std::filesystem;
    const fs::path from = fs::path(VOST_BINARY_DIR) / "disc", to = fs::path(VOST_BINARY_DIR) / "adv_chara_disc";
    fs::remove_all(to);
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::create_hard_links);
    for (const char* name : {"CH200_00.TMX", "CH129_00.TMX"})
      fs::create_hard_link(from / "CHAR" / "CH001_00.TMX", to / "CHAR" / name);
    return to.string();
  }
};

// A character number past 127 names the same picture file when it is read and when its texture is
// built ("ch20000" showed nothing, as the texture was asked for under character -56), and one past
// 16 bits is not remembered as the picture it wraps to: "ch6553700" (character 65537) shown, then
// character 1 is shown too, not taken for the picture already on the screen.
TEST_F(CharacterNumberTest, PictureNumbersPastEightAndSixteenBits) {
  for (const char* text : {"ds0x100ci5ch20000", "ds0x100ci5ch12900"}) {
    SCOPED_TRACE(text);
    EXPECT_GT(Command(text), 4);
    const s32 bank = AdvChBg->chosenBank;
    EXPECT_EQ(AdvChBg->bankState[bank], ADV_BANK_SHOWN);
    EXPECT_NE(h_char_disp[bank].texture, nullptr);
  }
  testing::internal::CaptureStderr();
  EXPECT_GT(Command("ds0x100ci5ch6553700"), 4);
  testing::internal::GetCapturedStderr();
  EXPECT_GT(Command("ds0x100ci5ch100"), 4);
  const s32 bank = AdvChBg->chosenBank;
  EXPECT_EQ(AdvChBg->chara[bank], 1);
  EXPECT_EQ(AdvChBg->bankState[bank], ADV_BANK_SHOWN);
  EXPECT_NE(h_char_disp[bank].texture, nullptr);
}

TEST_F(ViewCommandTest, WeatherStartsAndEnds) {
  Y_ASWORK* w = Y_ASWork;
  EXPECT_EQ(Command("ef2is"), 3);
  EXPECT_EQ(w->snowActive, 1);
  EXPECT_NE(w->snowTask, nullptr);
  RunFrames(30);
  Command("ef2ie");
  // "ensnow" holds the text until the presentation has seen the snow end.
  EXPECT_GT(Command("ensnow", 2000), 2);
  EXPECT_EQ(w->snowActive, 0);
  EXPECT_EQ(Command("ef1is"), 3);
  EXPECT_EQ(w->cherryActive, 1);
  Command("ef1ie");
  EXPECT_TRUE(Until([&] { return w->cherryActive == 0; }, 2000));
  EXPECT_EQ(Command("ef0is"), 3);
  RunFrames(5);
  EXPECT_NE(searchProcessName("RAIN EFFECT TASK"), nullptr);
  Command("ef0ie");
  EXPECT_TRUE(Until([] { return searchProcessName("RAIN EFFECT TASK") == nullptr; }, 200));
}

// "ensnow" waits for snow that "ef2ie" asked to end; snow never asked to end falls for good, and the
// wait goes on at once with a line instead of holding the text for ever. The snow keeps falling
// until its own end.
TEST_F(ViewCommandTest, SnowWaitWithoutItsEnd) {
  Y_ASWORK* w = Y_ASWork;
  EXPECT_EQ(Command("ef2is"), 3);
  RunFrames(30);
  testing::internal::CaptureStderr();
  EXPECT_LT(Command("ensnow", 2000), 2000);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("ensnow"), std::string::npos);
  EXPECT_EQ(w->snowActive, 1);
  Command("ef2ie");
  EXPECT_LT(Command("ensnow", 2000), 2000);
  EXPECT_EQ(w->snowActive, 0);
}

// Pictures: in, a second one cross-faded over it, a display effect by code, the turn to a stored view
// with the picture sliding off and back, out.
TEST_F(ViewCommandTest, PicturesInCrossFadeEffectsTurnOut) {
  Y_ASWORK* w = Y_ASWork;
  ASSERT_NE(AdvChBg, nullptr);
  Command("ds0bi5bg0");
  EXPECT_GT(Command("ds0ci10ch100"), 12);
  EXPECT_EQ(AdvChBg->bankState[0], ADV_BANK_SHOWN);
  EXPECT_EQ(AdvChBg->lastChara, 1);
  EXPECT_EQ(AdvChBg->lastPose, 0);
  // The same picture again does nothing but finish.
  EXPECT_EQ(Command("ds0ci10ch100"), 4);
  // Another pose cross-fades into the other bank.
  EXPECT_GT(Command("ds0ci10ch101"), 12);
  EXPECT_EQ(AdvChBg->bankState[1], ADV_BANK_SHOWN);
  EXPECT_EQ(AdvChBg->bankState[0], ADV_BANK_FADED);
  EXPECT_EQ(AdvChBg->lastPose, 1);
  EXPECT_EQ(Y_ReAdvChBankNumberOnSreen(), 1);
  // Effects by code: shake on and off, a tint over time; an unknown code is refused.
  Command("ds3w8h4cn");
  EXPECT_TRUE(existProcess(static_cast<ProcessRecord*>(w->chShakeTask)));
  Command("ds4cn");
  EXPECT_EQ(w->chShakeTask, nullptr);
  w->effS = 0;
  Command("ds62s6cn");
  EXPECT_EQ(AdvChBg->colour[ADV_COL_TR][AdvChBg->chosenBank], 230);
  testing::internal::CaptureStderr();
  EXPECT_EQ(Command("ds5cn"), 3);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("picture effect 5"), std::string::npos);
  // The turn to stored view 2 of panorama 0, to the left: the picture slides off and back in.
  const s32 a = s32(w->vrYaw);
  const s32 c = Y_ReAdvQtvrCoordinate(0, 2);
  const int turn = Command("va-2");
  EXPECT_GT(turn, 40);
  EXPECT_FLOAT_EQ(w->vrYawTurn, -f32(c <= a ? a - c : a + 360 - c));
  EXPECT_EQ(AdvBgDat->turnSide, 1);
  EXPECT_EQ(AdvBgDat->viewPreset, 2);
  EXPECT_FLOAT_EQ(*H_GetPosPtrCharDisp(1), 0.0f);  // back on screen
  EXPECT_EQ(Command("ds0co10") > 10, true);
  EXPECT_EQ(AdvChBg->bankState[1], ADV_BANK_FADED);
}

// A picture faded in without the text waiting for it ("ds100ci"), then at once another picture: the
// second is read once the first fade has ended. Asked at once, its read was refused by the busy
// picture task and the cross-fade showed a bank that held nothing, so the new picture never came.
TEST_F(ViewCommandTest, PictureDuringAFadeThatIsNotWaitedFor) {
  ASSERT_NE(AdvChBg, nullptr);
  Command("ds0bi5bg0");
  EXPECT_LT(Command("ds100ci30ch100"), 30);
  EXPECT_LT(Command("ds0ci10ch101"), 100);
  EXPECT_EQ(AdvChBg->bankState[1], ADV_BANK_SHOWN);
  EXPECT_EQ(AdvChBg->bankState[0], ADV_BANK_FADED);
  EXPECT_EQ(h_char_disp[1].state, 4);  // read and shown
  EXPECT_EQ(h_char_disp[1].character, 1);
  EXPECT_EQ(h_char_disp[1].pose, 1);
}

// An effect script started by the scene's "esc" command shakes picture slot 0 by ranges of more
// than the shake's 16 bits hold: each range is held to the widest shake (32767), not wrapped to 0
// (a modulo by zero) or to a negative range whose offsets run outside the screen's numbers.
class SceneEffectScriptTest : public scripttest::ScriptGameTest {
 protected:
  static constexpr const char* kRanges[] = {"65536,65536", "40000,131072", "2147483647,2147483647"};
  void AddScripts(scripttest::ScriptDisc& d) override {
    for (s32 i = 0; i < 3; ++i)
      ASSERT_TRUE(d.Add(i + 1, std::string("CH_OBJ 0 SHAKE ") + kRanges[i] + "\nWAIT 40\nEND\n"));
  }
  void SetUp() override {
    ScriptGameTest::SetUp();
    Y_AdvScenarioAnalyze_Init();
    ASSERT_NE(Y_ASWork, nullptr);
  }
  void TearDown() override {
    Y_AdvScenarioAnalyze_Free();
    H_AllReleaseCharDisp();
    ScriptGameTest::TearDown();
  }
  // A frame with the scene's check of its effect scripts, which starts a script once it is read.
  static void Frame() {
    Y_EffectScriptFileCheck();
    Step();
  }
};

TEST_F(SceneEffectScriptTest, PictureShakePastSixteenBits) {
  for (s32 i = 0; i < 3; ++i) {
    SCOPED_TRACE(kRanges[i]);
    const std::string esc = "esc" + std::to_string(i + 1);
    const char* t = esc.c_str();
    do t = Y_AdvScenarioAnalyzeCommand(t);
    while (Y_ASWork->cmdState != 0);
    f32 widest = 0.0f;
    for (int f = 0; f < 30; ++f) {
      Frame();
      const f32* p = H_GetPosPtrCharDisp(0);
      EXPECT_LE(std::fabs(p[0]), 16383.0f);
      EXPECT_LE(std::fabs(p[1]), 16383.0f);
      widest = std::fmax(widest, std::fabs(p[0]));
    }
    EXPECT_GT(widest, 1000.0f);
    for (int f = 0; f < 100 && searchProcessName("adv effect proc"); ++f) Frame();
    ASSERT_EQ(searchProcessName("adv effect proc"), nullptr);
    if (ProcessRecord* shake = searchProcessName("H_ShakeCharDisp")) killProcess(shake);
    Frame();
  }
}

}  // namespace
