// The goggles: the battery rules, the drain while on, the switch-off three frames after the request,
// and the view they give (the stage's level-2 far clip, radar depth 7) and take back.
#include <gtest/gtest.h>

#include "core/bare_game_fixture.h"
#include "core/h_snd.h"
#include "core/vost.h"
#include "dungeon/k_dngwk.h"
#include "dungeon/k_fog.h"
#include "dungeon/pending.h"
#include "engine/core/rwcamera.h"
#include "state/st_tbl.h"
#include "state/vost_dat.h"

namespace {

// Runs the goggles through k_switchGoggle and k_goggleBatteryDec and reads the outcome from shared
// game state: the battery, the goggle process held in the dungeon work, the camera's far clip, the
// radar's eye depth and the sound voices. SetUp fixes a battery maximum of 100, map 62 and fog
// level 1, on which the expected numbers rest. Idle moves the game on, and vostGameTickCount
// measures how far. The process must be killed before the base fixture is torn down.
class GoggleTest : public BareGameTest {
 protected:
  void SetUp() override {
    BareGameTest::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it has to be asked for
    // here before any state is touched.
    if (HasFatalFailure()) return;
    St_SetBatteryMax(0x8000, 100);
    St_SetGlobalMapId(0, 62);
    k_dngSetFogLevel(1);
  }
  void TearDown() override {
    if (ProcessRecord* g = k_getDngWk()->goggle) killProcess(g);
    k_dngSetFogLevel(0);
    BareGameTest::TearDown();
  }
  static bool SePlays(s32 n) {
    for (const SeVoice& v : H_SeVoice)
      if (v.active && v.number == n) return true;
    return false;
  }
  static void Quiet() {
    AllSoundStop();
    // The numbers are wiped too, so a 151 left by an earlier step cannot satisfy SePlays.
    for (SeVoice& v : H_SeVoice) v.number = 0;
  }
  static bool On() { return k_getDngWk()->goggle != nullptr; }
  static f32 FarClip() { return RwCameraGetFarClipPlane(getVostCameraA()); }
};

TEST_F(GoggleTest, SwitchingOnNeedsMoreThanTwentyUnitsUnlessFree) {
  struct Case {
    s16 battery;
    s32 free;
    s32 on;
    s16 left;
    bool empty;  // sound 151
  } cases[] = {{100, 0, 1, 90, false}, {21, 0, 1, 11, false}, {20, 0, 0, 20, true},
               {0, 0, 0, 0, true},     {0, 1, 1, 0, false},   {20, 1, 1, 20, false}};
  // A paid start costs 10 and needs more than 20: 21 leaves 11, while 20 is refused, stays 20 and
  // sounds 151. A free start skips both the test and the cost, so even 0 works.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "battery " << c.battery << " free " << c.free);
    St_SetBattery(0x8000, c.battery);
    Quiet();
    EXPECT_EQ(k_switchGoggle(c.free), c.on);
    EXPECT_EQ(On(), c.on == 1);
    EXPECT_EQ(St_GetBattery(0x8000), c.left);
    EXPECT_EQ(SePlays(151), c.empty);
    if (On()) {
      killProcess(k_getDngWk()->goggle);
      for (int i = 0; i < 3; ++i) Idle();
      EXPECT_FALSE(On()) << "the delete function forgets the goggles";
    }
  }
  St_SetBattery(0x8000, 3);
  EXPECT_EQ(k_goggleBatteryDec(5), 0) << "never below 0";
  EXPECT_EQ(St_GetBattery(0x8000), 0);
}

TEST_F(GoggleTest, OnTheyDrainAUnitEveryNinetyTicksAndGiveTheFarView) {
  St_SetBattery(0x8000, 100);
  k_getDngWk()->radar = startH_RadarDraw(owner);
  Idle();
  k_fogSetStage(62, 0);
  ASSERT_EQ(FarClip(), stageFogSet[14].farClip[1]);
  ASSERT_EQ(k_switchGoggle(0), 1);
  EXPECT_EQ(St_GetBattery(0x8000), 90);
  EXPECT_EQ(FarClip(), stageFogSet[14].farClip[2]);
  ASSERT_NE(H_RadarWork(k_getDngWk()->radar), nullptr);
  EXPECT_EQ(H_RadarWork(k_getDngWk()->radar)->eyeDepth, 7);
  ASSERT_NE(k_goggleWork(), nullptr);
  ASSERT_NE(k_goggleWork()->filter, nullptr) << "the green filter shows";
  // The checks stand on either side of each 90-tick edge: still 90 at 89 ticks, 89 by 91, 88 by
  // 181.
  const s32 start = vostGameTickCount;
  while (vostGameTickCount - start < 89) Idle();
  EXPECT_EQ(St_GetBattery(0x8000), 90);
  while (vostGameTickCount - start < 91) Idle();
  EXPECT_EQ(St_GetBattery(0x8000), 89);
  while (vostGameTickCount - start < 181) Idle();
  EXPECT_EQ(St_GetBattery(0x8000), 88);
  // Off: the filter is asked to end at once and the process ends on the third frame.
  EXPECT_EQ(k_switchGoggle(0), 0);
  // Kept because the dungeon work drops its pointer once the process is gone.
  ProcessRecord* g = k_getDngWk()->goggle;
  Idle();
  EXPECT_EQ(k_goggleWork()->filter, nullptr);
  EXPECT_EQ(k_goggleWork()->state, 2);
  Idle();
  EXPECT_EQ(getProcessStat(g), s32(PROC_STATE_RUNNING));
  Idle();
  EXPECT_EQ(getProcessStat(g), s32(PROC_STATE_ENDING));
  for (int i = 0; i < 3; ++i) Idle();
  EXPECT_FALSE(On());
  EXPECT_EQ(FarClip(), stageFogSet[14].farClip[1]) << "back to the fog level's view";
  EXPECT_EQ(St_GetBattery(0x8000), 88) << "switching off costs nothing";
  killProcess(k_getDngWk()->radar);
  k_getDngWk()->radar = nullptr;
}

TEST_F(GoggleTest, AnEmptyBatterySwitchesThemOffAfterOnePeriod) {
  St_SetBattery(0x8000, 0);
  // Only a free start gets past an empty battery.
  ASSERT_EQ(k_switchGoggle(1), 1);
  const s32 start = vostGameTickCount;
  Quiet();
  while (vostGameTickCount - start < 89) Idle();
  EXPECT_TRUE(On());
  EXPECT_FALSE(SePlays(151));
  while (vostGameTickCount - start < 91) Idle();
  EXPECT_TRUE(SePlays(151));
  for (int i = 0; i < 6; ++i) Idle();
  EXPECT_FALSE(On());
  EXPECT_EQ(St_GetBattery(0x8000), 0);
  // From a full battery they last 90 periods after the cost.
  St_SetBattery(0x8000, 100);
  ASSERT_EQ(k_switchGoggle(0), 1);
  const s32 from = vostGameTickCount;
  while (On() && vostGameTickCount - from < 9000) Idle();
  EXPECT_FALSE(On());
  // 100 less the cost of 10 leaves 90 units, at 90 ticks each 8100; the six ticks above cover the
  // switch-off.
  EXPECT_GE(vostGameTickCount - from, 8100);
  EXPECT_LE(vostGameTickCount - from, 8100 + 6);
}

}  // namespace
