// Paths and easing, and the veil's alpha ramp: the pure computations of the effect scripts.
#include <gtest/gtest.h>

#include <cmath>

#include "core/vosttask.h"
#include "scripts/y_effscript.h"

namespace {

TEST(EffPaths, EasingStartsAtTheStartAndEndsAtTheEnd) {
  for (s8 mode = 0; mode <= 2; ++mode) {
    EXPECT_EQ(Y_ReTransModeAnalyze(mode, 30, 0, 10.0f, 250.0f), 10.0f) << int(mode);
    EXPECT_NEAR(Y_ReTransModeAnalyze(mode, 30, 30, 10.0f, 250.0f), 250.0f, 1e-4f) << int(mode);
  }
  EXPECT_EQ(Y_ReTransModeAnalyze(0, 30, 30, 10.0f, 250.0f), 250.0f);
  EXPECT_EQ(Y_ReTransModeAnalyze(1, 30, 30, 10.0f, 250.0f), 250.0f);
  // Linear halves; sine is ahead of it, cosine behind.
  EXPECT_EQ(Y_ReTransModeAnalyze(0, 20, 10, 0.0f, 100.0f), 50.0f);
  EXPECT_GT(Y_ReTransModeAnalyze(1, 20, 10, 0.0f, 100.0f), 70.0f);
  EXPECT_LT(Y_ReTransModeAnalyze(2, 20, 10, 0.0f, 100.0f), 30.0f);
  // Unknown modes keep the start; a transition of no frames is at its end.
  EXPECT_EQ(Y_ReTransModeAnalyze(3, 20, 10, 7.0f, 100.0f), 7.0f);
  EXPECT_EQ(Y_ReTransModeAnalyze(0, 0, 0, 7.0f, 100.0f), 100.0f);
}

TEST(EffPaths, RevolutionQuarterTurns) {
  const f32 t = 60.0f, d = 360.0f;
  for (s8 dir = 0; dir <= 1; ++dir) {
    EffPoint p{};
    Y_ReRevolutionCoord(&p, dir, 0, 100.0f, 0.0f, 0.0f, 0.0f, t * 360.0f / d, d, 360.0f / d);
    EXPECT_NEAR(p.x, 100.0f, 1e-3f);
    EXPECT_NEAR(p.y, 0.0f, 1e-3f);
    Y_ReRevolutionCoord(&p, dir, 15, 100.0f, 0.0f, 0.0f, 0.0f, t * 360.0f / d, d, 360.0f / d);
    EXPECT_NEAR(p.x, 0.0f, 1e-3f);
    EXPECT_NEAR(p.y, dir == 0 ? -100.0f : 100.0f, 1e-3f);
  }
}

// A start point straight above or below the centre keeps its distance (the cosine alone gave a
// radius of 0 and the object sat on the centre).
TEST(EffPaths, RevolutionFromStraightAboveKeepsItsRadius) {
  const f32 a = 60.0f, b = 360.0f, w = 1.0f;
  for (f32 py : {-100.0f, 100.0f})
    for (s8 dir = 0; dir <= 1; ++dir)
      for (s32 f : {0, 7, 15, 31, 60}) {
        EffPoint p{};
        Y_ReRevolutionCoord(&p, dir, f, 50.0f, py, 50.0f, 0.0f, a, b, w);
        EXPECT_NEAR(std::hypot(p.x - 50.0f, p.y), 100.0f, 1e-2f) << py << " " << int(dir) << " " << f;
        if (f == 0) {
          EXPECT_NEAR(p.x, 50.0f, 1e-3f);
          EXPECT_NEAR(p.y, py, 1e-3f);
        }
      }
}

TEST(EffPaths, WaveSwings) {
  EffPoint p{};
  // Cycles 2 make half a wave: back on the start x at the last frame; cycles 1 end a full amplitude away.
  Y_ReAppointPosWaveMove(&p, 1, 0, 1, 0, 20, 2, 40, 100.0f, 50.0f, 300.0f, 250.0f, 40.0f);
  EXPECT_NEAR(p.x, 100.0f, 1e-3f);
  EXPECT_EQ(p.y, 250.0f);
  Y_ReAppointPosWaveMove(&p, 1, 0, 1, 0, 20, 1, 40, 100.0f, 50.0f, 300.0f, 250.0f, 40.0f);
  EXPECT_NEAR(p.x, 120.0f, 1e-3f);
  // The cosine form swings to one side only.
  Y_ReAppointPosWaveMove(&p, 2, 0, 0, 1, 10, 2, 20, 0.0f, 100.0f, 200.0f, 0.0f, 40.0f);
  EXPECT_NEAR(p.y, 110.0f, 1e-3f);
  EXPECT_EQ(p.x, 100.0f);
}

// A wavy move whose swing period is 0 (its swing frame is always 0) stays on its path instead of
// taking a NaN phase; the move along the main axis is unchanged.
TEST(EffPaths, WavyMoveOfNoSwingPeriodStaysOnItsPath) {
  for (s32 cycles : {1, 2, -3}) {
    EffPoint p{};
    Y_ReWavyMovePos(&p, 1, 0, 1, 0, 20, cycles, 0, 100.0f, 50.0f, 300.0f, 250.0f, 0.0f, 40.0f, 10);
    EXPECT_EQ(p.x, 100.0f) << cycles;
    EXPECT_EQ(p.y, 100.0f) << cycles;
  }
}

TEST(EffVeil, AlphaRampOfTheVeil) {
  ProcessRecord* v = Y_ScreenFadeProc(nullptr, 10, 20, 30, 10, 20, 10, 5.0f);
  ASSERT_NE(v, nullptr);
  std::vector<s16> seen;
  s32 ended = 0, steps = 0;
  while (!ended && steps < 100) {
    ended = Y_StartScreenFade(v);
    seen.push_back(Y_ScreenFadeAlpha(v));
    ++steps;
  }
  ASSERT_EQ(seen.size(), 12u + 22u + 12u);
  for (int i = 0; i <= 10; ++i) EXPECT_EQ(seen[size_t(i)], s16(f32(i) * 255.0f / 10.0f)) << i;
  for (int i = 11; i < 34; ++i) EXPECT_EQ(seen[size_t(i)], 280) << i;
  for (int i = 0; i <= 10; ++i) EXPECT_EQ(seen[size_t(34 + i)], s16(255.0f - f32(i) * 255.0f / 10.0f)) << i;
  EXPECT_LT(seen.back(), 0);
  // Phases of no frames pass at once instead of dividing by zero.
  ProcessRecord* z = Y_ScreenFadeProc(nullptr, 0, 0, 0, 0, 0, 0, 0.0f);
  int n = 0;
  while (!Y_StartScreenFade(z) && n < 10) ++n;
  EXPECT_LE(n, 4);
  // Phases at the top of their 16 bits (a script's SRNFADE 32767,32767,32767) end as shorter ones do:
  // each takes its frames and two more.
  ProcessRecord* top = Y_ScreenFadeProc(nullptr, 0, 0, 0, 32767, 32767, 32767, 0.0f);
  s32 calls = 1;
  while (!Y_StartScreenFade(top) && calls < 200000) ++calls;
  EXPECT_EQ(calls, 3 * 32767 + 6);
  killProcess(v);
  killProcess(z);
  killProcess(top);
  vost_task_reset();
}

}  // namespace
