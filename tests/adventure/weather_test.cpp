// The weather's logic, stepped one call at a time on the scenario work: rain directions and paths,
// the blossoms' petal counts and end, snow's end once every flake has finished, and the billboard
// groups let go however the effects end.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "adv_logic_fixture.h"
#include "adventure/y_advweather.h"
#include "core/h_task.h"
#include "platform/vmath.h"
#include "ui2d/h_blbrd.h"

namespace {

void NoTask(TaskRecord*, u8) {}

class WeatherTest : public AdvLogicTest {
 protected:
  void SetUp() override {
    AdvLogicTest::SetUp();
    InitTask();
    ASSERT_NE(SetRootTask(NoTask, nullptr), nullptr);
    std::srand(11);
  }
  void TearDown() override {
    for (s32 g : {CHERRY_GROUP, SNOW_GROUP}) h_blbrd_file[g] = BlbrdGroupSlot{};
    for (BlbrdSprite& s : blbrd_block) s.inUse = 0;
    h_blbrd_ptr = h_blbrd_last_ptr = h_blbrd2_ptr = h_blbrd2_last_ptr = nullptr;
    InitTask();
    AdvLogicTest::TearDown();
  }
  // The group is taken as read once it has been asked for (no disc here).
  static void Ready(s32 group) {
    if (h_blbrd_file[group].state != BLBRD_FREE) h_blbrd_file[group].state = BLBRD_READY;
  }
  static void StepTask(TaskRecord* t, s32 group) {
    t->proc(t, t->state);
    Ready(group);
  }
};

TEST_F(WeatherTest, RainDirections) {
  struct Case {
    s16 effW;
    f32 slant;
    s32 xMin, xMax, lenMin;
  } cases[] = {{0, 0, 0, 511, 30}, {1, 15, -100, 499, 40}, {2, -20, 0, 599, 40}, {-3, 0, 0, 511, 30}};
  for (const Case& c : cases) {
    ProcessRecord* rain = Y_WeatherEffectForRain(nullptr, c.effW);
    ASSERT_NE(rain, nullptr);
    auto* r = static_cast<RainWork*>(getProcessData(rain));
    for (int i = 0; i < 4; ++i) rain->proc(rain);
    ASSERT_EQ(r->state, c.slant == 0 ? 3 : c.slant > 0 ? 5 : 7) << c.effW;
    for (s32 i = 0; i < RAIN_STREAKS; ++i) {
      auto* d = static_cast<RainDrawWork*>(getProcessData(r->draw[i]));
      EXPECT_EQ(d->slant, c.slant);
      EXPECT_EQ(d->rgba[2][1], 121);
      EXPECT_EQ(d->rgba[3][3], 150);
      if (c.slant == 0) continue;
      // The path runs parallel to the streak: one slant sideways per length of fall.
      const f32 n = (r->end[i][1] - r->pos[i][1]) / f32(r->length[i]);
      EXPECT_EQ(n, std::floor(n));
      EXPECT_GT(r->end[i][1], 512.0f);
      EXPECT_LE(r->end[i][1] - f32(r->length[i]), 512.0f);
      EXPECT_FLOAT_EQ(r->end[i][0], r->pos[i][0] + c.slant * n);
    }
    if (c.slant == 0) {
      // Straight rain eases down towards 800 on a quarter sine.
      const f32 ys = r->pos[0][1];
      const u16 f = r->frame[0], period = r->period[0];
      rain->proc(rain);
      const f32 want = ys + (800.0f - ys) * vm_sinf(f32(f) * 3.14159265f / (2.0f * f32(period)));
      if (f + 1 < period) {
        EXPECT_FLOAT_EQ(static_cast<RainDrawWork*>(getProcessData(r->draw[0]))->y, want);
      }
    }
    // After a period every streak has started again from above the screen, in its own range.
    for (int i = 0; i < 90; ++i) rain->proc(rain);
    for (s32 i = 0; i < RAIN_STREAKS; ++i) {
      EXPECT_EQ(r->pos[i][1], -200.0f);
      EXPECT_GE(r->pos[i][0], c.xMin);
      EXPECT_LE(r->pos[i][0], c.xMax);
      EXPECT_GE(r->length[i], c.lenMin);
      EXPECT_LT(r->length[i], c.lenMin + 70);
    }
    Y_RainEffectEndCommand(rain);
    rain->proc(rain);
    EXPECT_EQ(static_cast<RainDrawWork*>(getProcessData(r->draw[0]))->state, 2);
    EXPECT_EQ(rain->proc(rain), PROC_END);
    vost_task_reset();
  }
}

TEST_F(WeatherTest, WeatherTaskStartsAndEndsTheRain) {
  ProcessRecord* weather = Y_WeatherMainTask(nullptr);
  ASSERT_NE(weather, nullptr);
  auto* ww = static_cast<WeatherWork*>(getProcessData(weather));
  weather->proc(weather);
  EXPECT_EQ(ww->state, 1);
  w->weatherKind = 0;
  w->effW = 2;
  Y_WeatherEffectStartCom(weather);
  weather->proc(weather);
  weather->proc(weather);
  ASSERT_EQ(ww->state, 4);
  ASSERT_NE(ww->rain, nullptr);
  EXPECT_EQ(static_cast<RainWork*>(getProcessData(ww->rain))->mode, 2);
  ProcessRecord* rain = ww->rain;
  Y_WeatherEffectFreeCom(weather, 0);
  weather->proc(weather);
  EXPECT_EQ(ww->state, 9);
  EXPECT_EQ(static_cast<RainWork*>(getProcessData(rain))->state, 8);
}

TEST_F(WeatherTest, BlossomsCountAndEnd) {
  const struct {
    s16 effW;
    s16 count;
  } cases[] = {{0, 1}, {1, 60}, {256, 1}, {-1, 60}};
  for (auto c : cases) {
    TaskRecord* t = Y_CherryDropEffect(nullptr, c.effW);
    ASSERT_NE(t, nullptr);
    auto* cw = static_cast<CherryWork*>(t->work);
    EXPECT_EQ(cw->count, c.count) << c.effW;
    for (int i = 0; i < 3; ++i) StepTask(t, CHERRY_GROUP);
    ASSERT_EQ(cw->state, 4);
    EXPECT_EQ(h_blbrd_file[CHERRY_GROUP].ref, 1);
    for (s32 i = 0; i < c.count; ++i) {
      const CherryPetal& p = cw->front[i];
      ASSERT_TRUE(p.a && p.b);
      // One face of the petal shows, by the way it sways.
      EXPECT_EQ(p.a->colour[0].a, p.swayDx > 0 ? 0 : 255);
      EXPECT_EQ(p.b->colour[0].a, p.swayDx > 0 ? 255 : 0);
      EXPECT_GE(p.y, -200.0f);
      EXPECT_LT(p.y, -100.0f);
    }
    if (c.count == 1) {
      EXPECT_EQ(cw->front[1].a, nullptr);
    }
    // The end comes once every front petal has reached the bottom once more.
    Y_CherryDropEndCom(t);
    s32 steps = 0;
    while (Y_CherryDropStat(t) == 0 && steps < 3000) StepTask(t, CHERRY_GROUP), ++steps;
    EXPECT_EQ(Y_CherryDropStat(t), 1);
    EXPECT_GT(steps, 100);
    for (s32 i = 0; i < c.count; ++i) EXPECT_EQ(cw->front[i].a, nullptr);
    EXPECT_EQ(h_blbrd_file[CHERRY_GROUP].ref, 0);  // let go at the normal end too
    KillTask(t);
    TaskLoop();
    TaskLoop();
    EXPECT_EQ(h_blbrd_file[CHERRY_GROUP].ref, 0);
    h_blbrd_file[CHERRY_GROUP] = BlbrdGroupSlot{};
  }
}

TEST_F(WeatherTest, SnowEndsWhenEveryFlakeHas) {
  TaskRecord* t = Y_SnowDropEffect(nullptr);
  ASSERT_NE(t, nullptr);
  auto* s = static_cast<SnowWork*>(t->work);
  for (int i = 0; i < 3; ++i) StepTask(t, SNOW_GROUP);
  ASSERT_EQ(s->state, 4);
  for (int i = 0; i < 200; ++i) StepTask(t, SNOW_GROUP);
  Y_SnowDropEndCom(t);
  // All but one finished: the last is still falling, so the snow goes on.
  for (SnowFlake& f : s->flake) f.state = 4;
  s->flake[17].state = 2;
  s->flake[17].fallFrame = 0;
  s->flake[17].fallPeriod = 50;
  StepTask(t, SNOW_GROUP);
  EXPECT_EQ(s->finished, SNOW_FLAKES - 1);
  EXPECT_EQ(s->state, 4);
  EXPECT_EQ(Y_SnowDropStat(t), 0);
  s32 steps = 0;
  while (Y_SnowDropStat(t) == 0 && steps < 100) StepTask(t, SNOW_GROUP), ++steps;
  EXPECT_EQ(steps, 51);  // 49 more of its fall, one step to count all 70, one to clear up
  EXPECT_EQ(Y_SnowDropStat(t), 1);
  for (const SnowFlake& f : s->flake) EXPECT_EQ(f.sprite, nullptr);
  EXPECT_EQ(h_blbrd_file[SNOW_GROUP].ref, 0);
}

TEST_F(WeatherTest, ForcedFreesLetGoAndClearTheScene) {
  TaskRecord* snow = Y_SnowDropEffect(nullptr);
  TaskRecord* cherry = Y_CherryDropEffect(nullptr, 1);
  ASSERT_TRUE(snow && cherry);
  w->snowTask = snow;
  w->cherryTask = cherry;
  for (int i = 0; i < 5; ++i) StepTask(snow, SNOW_GROUP), StepTask(cherry, CHERRY_GROUP);
  EXPECT_EQ(h_blbrd_file[SNOW_GROUP].ref, 1);
  EXPECT_EQ(h_blbrd_file[CHERRY_GROUP].ref, 1);
  Y_SnowDropCompulsionFree(snow);
  Y_CherryDropCompulsionFree(cherry);
  EXPECT_EQ(w->snowTask, nullptr);
  EXPECT_EQ(w->cherryTask, nullptr);
  EXPECT_EQ(h_blbrd_file[SNOW_GROUP].ref, 0);
  EXPECT_EQ(h_blbrd_file[CHERRY_GROUP].ref, 0);
  TaskLoop();
  TaskLoop();
  EXPECT_EQ(h_blbrd_file[SNOW_GROUP].ref, 0);  // the delete functions do not let go twice
  EXPECT_EQ(GlobalTaskWork.head.next->next, nullptr);
}

}  // namespace
