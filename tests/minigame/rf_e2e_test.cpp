// The mini-game played end to end on the sample disc: install, power-on, title, the opening, walking,
// events, saving, continuing, a scripted battle and the way back to the room.
#include <algorithm>
#include <cstring>

#include "golden.h"
#include "minigame/rf_fixture.h"
#include "platform/text/sjis.h"
#include "state/h_myroom.h"
#include "state/vost_dat.h"

namespace {

// Every logical pixel of the 256 x 224 picture is a 2 x 2 block of the 512 x 448 frame.
::testing::AssertionResult TwoByTwo(const GsPicture& p) {
  if (p.width != 512 || p.height != 448) return ::testing::AssertionFailure() << p.width << "x" << p.height;
  for (u32 y = 0; y < 448; y += 2)
    for (u32 x = 0; x < 512; x += 2) {
      u32 c = p.rgba[y * 512 + x];
      if (p.rgba[y * 512 + x + 1] != c || p.rgba[(y + 1) * 512 + x] != c || p.rgba[(y + 1) * 512 + x + 1] != c)
        return ::testing::AssertionFailure() << "block at (" << x << ", " << y << ") is not one colour";
    }
  return ::testing::AssertionSuccess();
}

TEST_F(RfGameTest, InstallPowerOnAndTitleShowTheLowResolutionScreen) {
  ASSERT_TRUE(Start());
  // The install put the files in and marked every name once.
  EXPECT_STREQ(rf_itm_name(26), "ｸｽﾘ@h"_sj);
  EXPECT_EQ(rf_enm_s16(9, 36), 9);
  ASSERT_TRUE(ToTitle());
  Frames(3);
  EXPECT_TRUE(TwoByTwo(FrameBuffer()));
  GsPicture p = Picture();
  EXPECT_GOLDEN("minigame", "title", p.width, p.height, p.rgba);
}

}  // namespace

namespace {

// From the title to the end of the opening's first fight (scripted battle 0, chosen as AUTO).
TEST_F(RfGameTest, OpeningPlaysToTheFirstScriptedBattleWhichAutoWins) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(ToTitle());
  NewGameAtScene(7);  // scene 008, the opening's fight
  std::vector<s32> seen;
  // Scene 008 is the fight; scene 009 starts when it is won. Its music and sounds are on the disc.
  testing::internal::CaptureStderr();
  const bool won = PlayScenes(this, [] { return rf->resumeScene == 9; }, 6000, &seen);
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(won);
  EXPECT_EQ(err.find("not on the disc"), std::string::npos) << err;
  EXPECT_EQ(rf->scn.battleResult, 0);
  EXPECT_EQ(rf->pl->exp, 2u * 9u);  // two of kind 9, 9 EXP each
  EXPECT_GT(rf->pl->hp, 0);
  auto showed = [&](s32 n) { return std::find(seen.begin(), seen.end(), n) != seen.end(); };
  EXPECT_TRUE(showed(11001)) << "the ambush";
  EXPECT_TRUE(showed(15010) || showed(15012)) << "an enemy beaten";
  EXPECT_TRUE(showed(15020)) << "the EXP gained";
  EXPECT_TRUE(showed(30000) || showed(30001) || showed(30002)) << "an enemy's blow";
}

// A new game that goes straight to the start of play (the scene that ends the opening).
void ToPlay(RfGameTest* t) {
  t->NewGameAtScene(69);
  ASSERT_TRUE(PlayScenes(t, [] { return rf->mode == 1 && rf->timer[0] > 61; }, 400));
}

}  // namespace

namespace {

u32 sa32(u32 off) {
  return u32(rf_sa.raw[off]) | u32(rf_sa.raw[off + 1]) << 8 | u32(rf_sa.raw[off + 2]) << 16 | u32(rf_sa.raw[off + 3]) << 24;
}

class RfWalkTest : public RfGameTest {
 protected:
  void Step(u16 button) {
    Press(button, 1);
    for (int i = 0; i < 8 && rf->mode == 1; ++i) Idle();  // arrival checks run in the next frame
  }
  // Answers what shows with CIRCLE until walking resumes.
  void Confirm(int limit = 600) {
    for (int i = 0; i < limit && rf->mode != 1; ++i) Press(PAD_CIRCLE, 3);
  }
  // The system menu's entry (0 to the title, 1 end the adventure), confirmed.
  s32 SystemMenu(s32 entry) {
    Press(PAD_TRIANGLE, 12);
    for (int i = 0; i < 5 && rf->cmdCursor != 4; ++i) Press(PAD_UP, 2);  // the system menu
    Press(PAD_CIRCLE, 12);
    if (entry) Press(PAD_DOWN, 2);
    Press(PAD_CIRCLE, 12);
    Press(PAD_UP, 2);  // the box opens on "no"
    Press(PAD_CIRCLE, 2);
    return rf_top_code;
  }
};

// A walk on the first floor: a message event that pays its gain once, the ankh that records the game,
// a pit to the floor below and a ladder back up; then back to the title, a continue that restores the
// record without paying again, and the way out to the room with every block freed.
TEST_F(RfWalkTest, FirstFloorEventsSaveContinueAndExit) {
  const u32 before = gnAllocSize;
  ASSERT_TRUE(Start());
  ASSERT_TRUE(ToTitle());
  ToPlay(this);
  ASSERT_EQ(rf->mode, 1);
  rf->btl.encount = 0;  // no random battles on this walk
  RfPlayerPara* p = rf->pl;
  ASSERT_EQ(p->floor, 0);
  ASSERT_EQ(p->x, 23);
  ASSERT_EQ(p->y, 23);
  const s32 gainBefore = GetRF2VOSTpara(0);

  Step(PAD_UP);
  Step(PAD_UP);
  ASSERT_EQ(rf->mode, 1024) << "the message event of (23, 21)";
  EXPECT_EQ(GetRF2VOSTpara(0), gainBefore) << "paid when the message closes";
  Confirm();
  EXPECT_EQ(GetRF2VOSTpara(0), gainBefore + 1);
  EXPECT_TRUE(rf_ChkEventFlag(10));
  EXPECT_TRUE(ChkGameFlag(2710, "test", 0));

  Step(PAD_UP);
  Step(PAD_UP);
  Step(PAD_LEFT);
  ASSERT_EQ(p->dir, 3);
  Step(PAD_UP);  // the ankh ahead: recording prompt
  ASSERT_EQ(rf->mode, 0x803E);
  const s32 countBefore = s32(sa32(120));
  Confirm();  // yes, the recording, yes to going on
  ASSERT_EQ(rf->mode, 1);
  EXPECT_EQ(s32(sa32(120)), countBefore + 1);
  EXPECT_EQ(rf_sa.raw[1], 0xFF) << "play resumes in the dungeon";
  EXPECT_EQ(rf_sa.raw[1084 + 32], 0) << "floor";
  EXPECT_EQ(rf_sa.raw[1084 + 33], 23) << "x";
  EXPECT_EQ(rf_sa.raw[1084 + 34], 19) << "y";
  EXPECT_EQ(rf_sa.raw[1084 + 35], 3) << "facing";
  EXPECT_EQ(sa32(104) >> 10 & 1, 1u) << "event flag 10";
    const u32 saved[4] = {sa32(104), sa32(108), sa32(112), sa32(116)};

  Step(PAD_RIGHT);
  Step(PAD_UP);
  Step(PAD_UP);  // the hidden pit of (23, 17)
  ASSERT_EQ(rf->mode, 416);
  for (int i = 0; i < 400 && rf->pushKey == 0; ++i) Idle();
  Confirm();
  EXPECT_EQ(p->floor, 1);
  EXPECT_EQ(rf_map_cell(0, 23, 17), 0x0140u) << "the pit stays open";
  Step(PAD_UP);
  Step(PAD_UP);  // the ladder up of floor 1
  Press(PAD_CIRCLE, 12);
  ASSERT_EQ(rf->mode, 0x8034);
  Press(PAD_CIRCLE, 1);
  ASSERT_EQ(rf->mode, 336);
  for (int i = 0; i < 400 && rf->mode == 336; ++i) Idle();
  EXPECT_EQ(p->floor, 0);
  EXPECT_EQ(p->y, 15);

  // Back to the title: the gains are those of the record.
  ASSERT_EQ(SystemMenu(0), 3);
  EXPECT_EQ(GetRF2VOSTpara(0), gainBefore + 1);
  Frames(4);
  Press(PAD_DOWN, 2);
  Press(PAD_CIRCLE, 1);  // continue
  ASSERT_EQ(rf_top_code, 5);
  ASSERT_EQ(rf->mode, 1041);
  for (int i = 0; i < 200 && rf->mode != 1; ++i) Idle();
  Frames(62);
  p = rf->pl;
  EXPECT_EQ(p->floor, 0);
  EXPECT_EQ(p->x, 23);
  EXPECT_EQ(p->y, 19);
  EXPECT_EQ(p->dir, 3);
  for (s32 w = 0; w < 4; ++w) EXPECT_EQ(rf->eflag[w], saved[w]);
  EXPECT_EQ(rf_map_cell(0, 23, 17), 0u) << "the pit, untriggered when recorded, is hidden again";
  rf->btl.encount = 0;
  Step(PAD_LEFT);
  Step(PAD_UP);
  Step(PAD_UP);  // (23, 21) again: its flag is set, nothing starts
  EXPECT_EQ(p->y, 21);
  EXPECT_EQ(rf->mode, 1);
  EXPECT_EQ(GetRF2VOSTpara(0), gainBefore + 1);

  // Out to the room: the mini-game frees everything it took.
  ASSERT_EQ(SystemMenu(1), 6);
  Frames(4);
  EXPECT_EQ(rf, nullptr);
  EXPECT_EQ(bs, nullptr);
  EXPECT_EQ(gnAllocSize, before);
  EXPECT_EQ(H_NEXT_GAME_MODE, 3);
  EXPECT_EQ(GetRF2VOSTpara(0), gainBefore + 1);

  // The room applies the gains (its report's step for each value that is not 0): at most 9 at a
  // time, within the parameters' caps. A gain of 12 on an academic parameter stands beside the walk's
  // for the cap.
  const s32 body = St_GetRealParam(ST_PC_ID, 1), academic = St_GetRealSkillParam(ST_PC_ID, 2);
  AddRF2VOSTpara(8, 12);
  ASSERT_EQ(H_ChkRfParamUp(), 1);
  char report[256];
  for (s32 i = 0; i < 23; ++i)
    if (GetRF2VOSTpara(i) != 0) H_RoomGain(i, report, sizeof report);
  EXPECT_EQ(St_GetRealParam(ST_PC_ID, 1), std::min(body + gainBefore + 1, 99));
  EXPECT_EQ(St_GetRealSkillParam(ST_PC_ID, 2), std::min(academic + 9, 30));
  for (s32 i = 0; i < 23; ++i) EXPECT_EQ(GetRF2VOSTpara(i), 0) << i;
}

}  // namespace
