// The breakable wall: its cell, the side it breaks toward, the sequence and the dust's fade.
#include <gtest/gtest.h>

#include <vector>

#include "core/h_cdvd.h"
#include "dngscript_fixture.h"
#include "dungeon/k_brkwall.h"
#include "particles/t_particle.h"
#include "state/vost_dat.h"

namespace {

using dngtest::DngScriptTest;

// The wall stands at (5, 7). For kind 3 a player at lower z gives 3, at higher z 1, at lower x 0
// and at higher x 2. Kind 4 gives 4 from both sides tried.
TEST(BreakWall, TheBreakModelTurnsTowardTheSideThePlayerStandsOn) {
  struct Case {
    s32 kind;
    f32 px, pz;
    s32 dir;
  } cases[] = {{3, 5, 2, 3}, {3, 5, 9, 1}, {3, 2, 7, 0}, {3, 8, 7, 2}, {4, 2, 7, 4}, {4, 5, 5, 4}};
  for (const Case& c : cases) EXPECT_EQ(k_breakWallDirection(c.kind, c.px, c.pz, 5.0f, 7.0f), c.dir) << c.px;
}

class BreakWallTest : public DngScriptTest {
 protected:
  void wall() {
    layers[0].at(5, 7).type = 0x1;
    layers[0].at(5, 7).param = 3u << 24;
    useMap();
  }
};

// The map is left without a breakable wall here, so the sequence has to find nothing and still end
// by itself.
TEST_F(BreakWallTest, WithoutAWallTheSequenceEndsWithoutSettingTheFlag) {
  ClrGameFlag(1062, "t", 0);
  ProcessRecord* p = k_startBreakBrickAnim(owner);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(k_startBreakBrickAnim(owner), nullptr) << "one sequence at a time";
  // The limit of 60 frames turns a sequence that never ends into a failed check instead of a hang.
  for (int i = 0; i < 60 && searchProcessName("break wall sequence"); ++i) Idle();
  EXPECT_EQ(searchProcessName("break wall sequence"), nullptr);
  EXPECT_EQ(ChkGameFlag(1062, "t", 0), 0);
  u16 l = 0, x = 0, y = 0;
  EXPECT_EQ(k_getBrokenWallPosition(&l, &x, &y), 0);
}

TEST_F(BreakWallTest, TheWallBreaksSetsItsFlagAndItsDustFadesOverTwoMinutesOfFrames) {
  wall();
  ClrGameFlag(1062, "t", 0);
  CDvdReadReq* pack = H_ReqCDvdRead("EFFECT/PTSAMPLE.BIN", 1);
  for (int i = 0; i < 600 && pack && !H_ReqCdvdReadSync(pack); ++i) Idle();
  DngWk* wk = k_getDngWk();
  wk->breakDust = T_CreateParticleDff_Controler(owner, "EFFECT/A/FIRE01");
  ASSERT_NE(wk->breakDust, nullptr);
  for (int i = 0; i < 30 && !T_dfftexCheckReadEnd(wk->breakDust); ++i) Idle();
  // The top byte is the alpha: 0xF0 is 240, the value the fade below is reckoned from.
  T_tsk_SetParticleColor(wk->breakDust, 0xF0406080u);
  St_Set2D_X(0, 5);
  St_Set2D_Y(0, 6);
  ProcessRecord* p = k_startBreakBrickAnim(owner);
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 120 && k_breakWallState(p) != 2; ++i) Idle();
  ASSERT_EQ(k_breakWallState(p), 2);
  EXPECT_EQ(ChkGameFlag(1062, "t", 0), 1);
  std::vector<u32> alpha;
  for (int i = 0; i < 130 && searchProcessName("break wall sequence"); ++i) {
    Idle();
    alpha.push_back(T_tsk_GetParticleColor(wk->breakDust) >> 24);
  }
  EXPECT_EQ(searchProcessName("break wall sequence"), nullptr);
  ASSERT_GE(alpha.size(), 121u);
  // Entry i holds the alpha after i + 1 frames of a linear fade over 120, in whole numbers: 238
  // first, 120 at the halfway point, 0 at the 120th.
  EXPECT_EQ(alpha[0], 240u * 119 / 120);
  EXPECT_EQ(alpha[59], 240u * 60 / 120);
  EXPECT_EQ(alpha[119], 0u);
  // At its end the dust gets its colour back.
  EXPECT_EQ(T_tsk_GetParticleColor(wk->breakDust), 0xF0406080u);
  // The nines cannot pass for the expected 5 and 7, so the call must really write x and y.
  u16 l = 9, x = 9, y = 9;
  EXPECT_EQ(k_getBrokenWallPosition(&l, &x, &y), 1);
  EXPECT_EQ(x, 5);
  EXPECT_EQ(y, 7);
  EXPECT_EQ(k_getBrokenWallClump(), nullptr);
  // The particle is ended, and a frame run, before the pack read for it is freed.
  killProcess(wk->breakDust);
  wk->breakDust = nullptr;
  Idle();
  H_CDvdFree(pack);
  ClrGameFlag(1062, "t", 0);
}

}  // namespace
