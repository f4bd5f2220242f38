// The vitals panel of the HUD: its rules as tables, and the panel itself on the sample disc (the maximum
// HP rule, the red tint, the warnings, the experience count, the slide and a golden frame).
#include <gtest/gtest.h>

#include "core/h_snd.h"
#include "dungeon/h_btlvital.h"
#include "golden.h"
#include "pad_steps.h"
#include "state/screen_fixture.h"
#include "state/st_tbl.h"
#include "state/vost_dat.h"
#include "ui2d/h_blbrd.h"

namespace {

TEST(VitalRules, BatteryArmourDigitsStatusAndLine) {
  struct Bat {
    s32 battery, max, level, anim;
  } bats[] = {{100, 100, 3, 53}, {76, 100, 3, 53}, {75, 100, 2, 54}, {51, 100, 2, 54}, {50, 100, 1, 55},
              {21, 100, 1, 55},  {20, 100, 0, 79}, {0, 100, 0, 79},  {50, 0, 0, 79},   {3, 4, 2, 54}};
  // Above 75 % is level 3, above 50 % level 2, above 20 % level 1, and the rest level 0. The
  // bounds belong to the lower level, so 3 of 4 is level 2; a maximum of 0 gives level 0.
  for (const Bat& b : bats) {
    EXPECT_EQ(H_VitalBatteryLevel(b.battery, b.max), b.level) << b.battery << "/" << b.max;
    EXPECT_EQ(H_VitalBatteryAnim(b.level), b.anim);
  }
  struct Arm {
    u32 c, m;
    s32 bars;
  } arms[] = {{100, 100, 10}, {1, 100, 1}, {0, 100, 0}, {99, 100, 10}, {50, 100, 6}, {9, 100, 1}, {10, 100, 2},
              {5, 0, 10},     {200, 100, 10}};
  // The bars are the whole tenths plus one, at most 10: 50 of 100 gives 5 + 1 = 6, and 99 gives 9
  // + 1 = 10. Nothing left shows no bar, while a maximum of 0 shows all ten.
  for (const Arm& a : arms) EXPECT_EQ(H_VitalArmourBars(a.c, a.m), a.bars) << a.c << "/" << a.m;
  struct Dig {
    s32 value;
    s32 d[4];
  } digs[] = {{0, {-1, -1, -1, 60}},  {7, {-1, -1, -1, 67}},  {40, {-1, -1, 64, 60}},
              {305, {-1, 63, 60, 65}}, {9999, {69, 69, 69, 69}}, {1000, {61, 60, 60, 60}}};
  // A digit d is animation 60 + d and -1 is an empty place. Leading zeros are left empty, but
  // inner ones and the last place are drawn: 305 becomes empty, 63, 60, 65.
  for (const Dig& d : digs) {
    s32 out[4];
    H_VitalDigits(d.value, out);
    for (s32 k = 0; k < 4; ++k) EXPECT_EQ(out[k], d.d[k]) << d.value << " digit " << k;
  }
  EXPECT_EQ(H_VitalBadStatusLow(0x0001), 82);
  EXPECT_EQ(H_VitalBadStatusLow(0x0400), 97);
  EXPECT_EQ(H_VitalBadStatusLow(0x2000), 52);
  EXPECT_EQ(H_VitalBadStatusLow(0x4000), -1);
  EXPECT_EQ(H_VitalBadStatusLow(0x0003), -1) << "two bits show nothing";
  EXPECT_EQ(H_VitalBadStatusLow(0x20001), 82) << "the high half is apart";
  // Here the low half is ignored in turn, so 0x0001 finds no status; two high bits together show
  // nothing either.
  EXPECT_EQ(H_VitalBadStatusHigh(0x10000), 27);
  EXPECT_EQ(H_VitalBadStatusHigh(0x20000), 109);
  EXPECT_EQ(H_VitalBadStatusHigh(0x40000), 110);
  EXPECT_EQ(H_VitalBadStatusHigh(0x30000), -1);
  EXPECT_EQ(H_VitalBadStatusHigh(0x0001), -1);
  // The kind is 2 at no HP, 1 below 40 % and 0 from 40 % up.
  EXPECT_EQ(H_VitalLineKind(0, 100), 2);
  EXPECT_EQ(H_VitalLineKind(39, 100), 1);
  EXPECT_EQ(H_VitalLineKind(40, 100), 0);
  EXPECT_EQ(H_VitalLineKind(100, 100), 0);
}

TEST(VitalRules, ExperienceGaugeAndStep) {
  const u32 l2 = St_GetLvupExp(2), l3 = St_GetLvupExp(3);
  ASSERT_LT(l2, l3);
  EXPECT_EQ(H_VitalExpGauge(l2), 0);
  // The gauge has 80 parts for the stretch between two thresholds and rounds down, so one point
  // short of level 3 it is not yet full.
  EXPECT_EQ(H_VitalExpGauge(l2 + (l3 - l2) / 2), s32((l3 - l2) / 2 * 80 / (l3 - l2)));
  EXPECT_EQ(H_VitalExpGauge(l3 - 1), s32((l3 - 1 - l2) * 80 / (l3 - l2)));
  const u32 step = (l3 - l2) / 80;
  // One step is an 80th of the level's stretch, but at least 1, or the count would stand still on
  // a stretch shorter than 80.
  EXPECT_EQ(H_VitalExpStep(l2), step ? step : 1u);
  // The top level has no next threshold: a full gauge and a step of one.
  const u32 top = St_GetLvupExp(99);
  ASSERT_EQ(St_GetLv2(s32(top)), 99);
  EXPECT_EQ(H_VitalExpGauge(top), 80);
  EXPECT_EQ(H_VitalExpGauge(top + 12345), 80);
  EXPECT_EQ(H_VitalExpStep(top + 5), 1u);
}

// Does nothing in its frames; it exists so that the panel has an owner process.
ProcWord vital_owner_proc(ProcessRecord*) { return PROC_CONTINUE; }

class VitalTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // A fatal failure in the base set-up returns only from that function, so it has to be asked
    // for here before going on.
    if (HasFatalFailure()) return;
    PadSteps::HoldGameSequence();
    RunFrames(2);
    Init_StBuff();
    owner = regProcess__(nullptr, 2113, "test owner", vital_owner_proc, nullptr, nullptr);
  }
  // Runs frames until the panel's work reaches state 3. HP parameter, experience and equipment
  // that a test wants as the starting point are set before this call, since the panel follows
  // later changes frame by frame.
  BtlVitalWork* Start() {
    vital = startH_BtlVitalDraw(owner);
    EXPECT_NE(vital, nullptr);
    EXPECT_TRUE(RunUntil([&] { return H_BtlVitalWork(vital)->state == 3; }, 120));
    return H_BtlVitalWork(vital);
  }
  // Voice numbers in slot 3 count from 2761, so 2761 + 21 reads as 21 and a slot zeroed by Quiet
  // reads as -2761.
  static s32 Navi() { return H_SeVoice[3].number - 2761; }
  static bool SePlays(s32 n) {
    for (const SeVoice& v : H_SeVoice)
      if (v.active && v.number == n) return true;
    return false;
  }
  // Navi reads the number without asking whether the voice is active, so stopping the sounds is
  // not enough: the numbers are zeroed too, and whatever is found afterwards was started after
  // this call.
  static void Quiet() {
    AllSoundStop();
    for (SeVoice& v : H_SeVoice) v.number = 0;
  }
  ProcessRecord* owner = nullptr;
  ProcessRecord* vital = nullptr;
};

TEST_F(VitalTest, MaximumHpRuleTintAndWarnings) {
  St_SetParamHp(ST_PC_ID, 12);
  BtlVitalWork* w = Start();
  ASSERT_NE(w, nullptr);
  const s32 m = St_GetMaxHp(0);
  EXPECT_EQ(m, 10 * (St_GetParamHp(ST_PC_ID) + St_GetLv(ST_PC_ID) - 1)) << "no equipment: no bonus";
  ASSERT_GE(m, 8);
  St_SetHp(0, m + 50);
  RunFrames(1);
  EXPECT_EQ(St_GetHp(0), m) << "HP is cut down to the maximum";
  // A quarter of the maximum is red, one more point is not.
  St_SetHp(0, m * 25 / 100 + 1);
  RunFrames(2);
  EXPECT_EQ(w->colour, 0);
  ASSERT_NE(w->sprite[0], nullptr);
  EXPECT_EQ(w->sprite[0]->anim, 28);
  St_SetHp(0, m * 25 / 100);
  RunFrames(2);
  EXPECT_EQ(w->colour, 1);
  EXPECT_EQ(w->sprite[0]->anim, 29);
  // Sprites 7 to 10 are the four HP digits, so this is the ones digit, which takes the tint as
  // well.
  EXPECT_EQ(w->sprite[7 + 3]->colour[0].r, 212);
  // From 60 % to 20 % in one frame: voice 21 and sound 144 only.
  St_SetHp(0, m * 60 / 100);
  // The panel must have seen 60 % before the drop, and Quiet then clears anything the rise itself
  // set off.
  RunFrames(2);
  Quiet();
  St_SetHp(0, m * 20 / 100);
  RunFrames(1);
  EXPECT_EQ(Navi(), 21);
  EXPECT_TRUE(SePlays(144));
  // From 60 % to 40 %: voice 20.
  St_SetHp(0, m * 60 / 100);
  RunFrames(2);
  Quiet();
  St_SetHp(0, m * 40 / 100);
  RunFrames(1);
  EXPECT_EQ(Navi(), 20);
  EXPECT_FALSE(SePlays(144));
  // HP 0 gives no warning, the digit 0 and the flat line.
  St_SetHp(0, m);
  RunFrames(2);
  Quiet();
  St_SetHp(0, 0);
  RunFrames(1);
  // The slot still holds the zero from Quiet, so no voice was started.
  EXPECT_EQ(Navi(), -2761);
  EXPECT_EQ(w->sprite[7], nullptr);
  EXPECT_EQ(w->sprite[9], nullptr);
  ASSERT_NE(w->sprite[10], nullptr);
  EXPECT_EQ(w->sprite[10]->anim, 60);
  // A maximum that changes in the frame of the damage gives no warning that frame.
  St_SetHp(0, m);
  RunFrames(2);
  Quiet();
  // One more point of the parameter raises the maximum by 10 in the same frame in which HP falls
  // to 1.
  St_SetParamHp(ST_PC_ID, St_GetParamHp(ST_PC_ID) + 1);
  St_SetHp(0, 1);
  RunFrames(1);
  EXPECT_EQ(Navi(), -2761);
  EXPECT_EQ(w->lastMaxHp, St_GetMaxHp(0));
}

TEST_F(VitalTest, ExperienceCountsUpAndDropsAtOnce) {
  // The count starts 10 points below level 3 and ends 3 points into level 4, so it crosses two
  // thresholds.
  St_SetExp(ST_PC_ID, s32(St_GetLvupExp(3) - 10));
  BtlVitalWork* w = Start();
  ASSERT_NE(w, nullptr);
  const u32 from = u32(St_GetExp(ST_PC_ID));
  const u32 target = St_GetLvupExp(4) + 3;
  St_SetExp(ST_PC_ID, s32(target));
  Quiet();
  RunFrames(1);
  EXPECT_EQ(w->shownExp, from + H_VitalExpStep(from));
  EXPECT_TRUE(SePlays(7));
  s32 frames = 1, levelSounds = 0;
  while (w->shownExp != target && frames < 400) {
    const s32 lv = St_GetLv2(s32(w->shownExp));
    // Silencing before each frame makes sound 7 prove itself anew every time, rather than ring on
    // from an earlier frame.
    Quiet();
    RunFrames(1);
    ++frames;
    EXPECT_TRUE(SePlays(7));
    if (St_GetLv2(s32(w->shownExp)) != lv) {
      ++levelSounds;
      EXPECT_TRUE(SePlays(18));
    }
  }
  EXPECT_EQ(w->shownExp, target);
  // About 80 steps cover one level; 164 frames leave room for the rounding and the short pieces at
  // both ends.
  EXPECT_LE(frames, 2 * 81 + 2);
  // The loop sees only the frames after the first, so a level gained in that first frame is added
  // by comparing the levels on either side of it.
  EXPECT_EQ(levelSounds + (St_GetLv2(s32(from + H_VitalExpStep(from))) != St_GetLv2(s32(from))), 2);
  ASSERT_NE(w->sprite[31], nullptr);
  EXPECT_EQ(w->sprite[31]->anim, 60 + St_GetLv2(s32(target)) % 10);
  EXPECT_EQ(w->sprite[30], nullptr) << "a level below 10 leaves the tens empty";
  // A drop shows the lower value at once.
  St_SetExp(ST_PC_ID, s32(from));
  Quiet();
  RunFrames(1);
  EXPECT_EQ(w->shownExp, from);
  EXPECT_TRUE(SePlays(7));
}

TEST_F(VitalTest, SlidesOutAndBackArmourBarsAndTheFrame) {
  // Takes the first armour among item ids below 600, so the test does not depend on a fixed id;
  // ST_NONE means there was none.
  const u16 armour = [] {
    for (u16 id = 0; id < 600; ++id) {
      const ItemTblRow* r = GetItemTblPtr(id);
      if (r && r->kind == ITEM_KIND_ARMOUR) return id;
    }
    return ST_NONE;
  }();
  ASSERT_NE(armour, ST_NONE);
  St_SetItemId(3, armour);
  St_SetItemNum(3, 1);
  St_CopyItemData(3, armour);
  St_SetBatteryMax(ST_PC_ID, 100);
  St_SetBattery(ST_PC_ID, 60);
  BtlVitalWork* w = Start();
  ASSERT_NE(w, nullptr);
  // One bit in each half: 0x4 is shown by sprite 35 and 0x20000 by sprite 36, side by side.
  St_SetBadStatus(0, 0x20004);
  RunFrames(2);
  s32 bars = 0;
  for (s32 i = 17; i <= 26; ++i) bars += w->sprite[i] != nullptr;
  EXPECT_EQ(bars, 10) << "a fresh armour is whole";
  ASSERT_NE(w->sprite[2], nullptr);
  // A battery of 60 out of 100 is level 2, hence animation 54.
  EXPECT_EQ(w->sprite[2]->anim, 54);
  ASSERT_NE(w->sprite[35], nullptr);
  EXPECT_EQ(w->sprite[35]->anim, 84);
  ASSERT_NE(w->sprite[36], nullptr);
  EXPECT_EQ(w->sprite[36]->anim, 109);
  ASSERT_NE(w->sprite[15], nullptr);
  // Sprite places are offsets from the panel's own x and y.
  EXPECT_FLOAT_EQ(w->sprite[15]->x, w->x + 87);
  EXPECT_FLOAT_EQ(w->sprite[15]->y, w->y + 35);
  GsPicture pic = Picture();
  EXPECT_GOLDEN("dungeon", "vitals", pic.width, pic.height, pic.rgba);
  H_PopBtlVitalDraw(vital, 0);
  RunFrames(20);
  // The slide moves 5 a frame: -100 after 20 frames. It stops at -200, which takes 40, so the
  // further 40 frames below do not carry it past that.
  EXPECT_FLOAT_EQ(w->x, -5.0f * 20 + 5.0f * 0);
  RunFrames(40);
  EXPECT_FLOAT_EQ(w->x, -200.0f);
  H_PopBtlVitalDraw(vital, 1);
  RunFrames(39);
  // The way back also takes 40 frames: the 39th leaves -5, the next reaches 0, and the remaining
  // two must not overshoot.
  EXPECT_FLOAT_EQ(w->x, -5.0f);
  RunFrames(3);
  EXPECT_FLOAT_EQ(w->x, 0.0f);
  // Hidden: every sprite held is hidden, and the numbers are not rewritten.
  SetVisibleH_PcVaital(vital, 0);
  RunFrames(1);
  for (const BlbrdSprite* s : w->sprite) {
    if (s) {
      EXPECT_EQ(s->playMode, BLBRD_PLAY_HIDDEN);
    }
  }
  killProcess(vital);
  RunFrames(2);
  EXPECT_EQ(searchProcessName("H_BtlVitalDraw"), nullptr);
}

}  // namespace
