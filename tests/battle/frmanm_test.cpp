// Keyframe curves and the frame animation process.
#include <gtest/gtest.h>

#include <cmath>

#include "battle/d_frmanm.h"
#include "core/vostharness.h"
#include "core/vosttask.h"
#include "engine/core/rwframe.h"
#include "engine/core/rwmatrix.h"

namespace {

const D_ANMKEY kRamp[] = {{0.0f, 0.0f}, {0.5f, 1.0f}, {1.0f, 3.0f}, {1.5f, 3.0f}};

TEST(AnimElement, SetTimeAddTimeAndValuesAlongTheCurve) {
  struct Case {
    const char* name;
    f32 setTo;     // SetTime first
    f32 addTo;     // then AddTime to this absolute time (negative: none)
    u16 current;   // current key afterwards
    f32 value;     // GetData at the last time
  };
  const Case cases[] = {
      {"start", 0.0f, -1.0f, 0, 0.0f},
      {"inside first span", 0.25f, -1.0f, 0, 0.5f},
      {"on a key", 0.5f, -1.0f, 1, 1.0f},
      {"second span", 0.75f, -1.0f, 1, 2.0f},
      {"past the end holds the last key", 9.0f, -1.0f, 3, 3.0f},
      {"before the first key", -1.0f, -1.0f, 0, -2.0f},
      // AddTime moves one key per call, even when the step crosses two intervals.
      {"add steps one key only", 0.0f, 1.2f, 1, 1.0f + 2.0f * (1.2f - 0.5f) / 0.5f},
      {"add within a span stays", 0.1f, 0.4f, 0, 0.8f},
  };
  for (const Case& c : cases) {
    D_ANMELEM e;
    D_ANMELEM_Init(&e);
    D_ANMELEM_Set(&e, kRamp, 4);
    D_ANMELEM_SetTime(&e, c.setTo);
    f32 t = c.setTo;
    if (c.addTo >= 0.0f) {
      D_ANMELEM_AddTime(&e, c.addTo);
      t = c.addTo;
    }
    EXPECT_EQ(e.current, c.current) << c.name;
    EXPECT_FLOAT_EQ(D_ANMELEM_GetData(&e, t), c.value) << c.name;
  }
  D_ANMELEM empty;
  D_ANMELEM_Init(&empty);
  EXPECT_EQ(D_ANMELEM_GetData(&empty, 1.0f), 0.0f);
  EXPECT_EQ(D_ANMELEM_GetEndTime(&empty), 0.0f);
  D_ANMELEM full;
  D_ANMELEM_Set(&full, kRamp, 4);
  EXPECT_EQ(D_ANMELEM_GetEndTime(&full), 1.5f);
}

TEST(AnimElement, RepeatedAddTimeCatchesUpKeyByKey) {
  D_ANMELEM e;
  D_ANMELEM_Set(&e, kRamp, 4);
  D_ANMELEM_AddTime(&e, 2.0f);
  EXPECT_EQ(e.current, 1);
  D_ANMELEM_AddTime(&e, 2.0f);
  EXPECT_EQ(e.current, 2);
  D_ANMELEM_AddTime(&e, 2.0f);
  D_ANMELEM_AddTime(&e, 2.0f);
  EXPECT_EQ(e.current, 3) << "never past the last key";
  EXPECT_FLOAT_EQ(D_ANMELEM_GetData(&e, 2.0f), 3.0f) << "the last key's value, no read past the table";
}

class FrameAnim : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(vostHarnessKeepUp({.what = VOST_HARNESS_ENGINE})); }
};

TEST_F(FrameAnim, RunsNinetyFramesForACurveOfOneAndAHalfSecondsAndMovesTheFrame) {
  static const D_ANMKEY tx[] = {{0.0f, 0.0f}, {1.5f, 3.0f}};
  static const D_ANMKEY ry[] = {{0.0f, 0.0f}, {0.75f, 90.0f}, {1.0f, 90.0f}};
  RwFrame* frame = RwFrameCreate();
  ASSERT_NE(frame, nullptr);
  ProcessRecord* p = D_FRMANM_StartProc(nullptr);
  ASSERT_NE(p, nullptr);
  D_FRMANM_SetFrame(p, frame);
  D_ANIM* a = D_FRMANM_GetAnim(p);
  D_ANMELEM_Set(&a->elem[0], tx, 2);
  D_ANMELEM_Set(&a->elem[4], ry, 3);
  D_FRMANM_StartAnim(p);
  EXPECT_EQ(D_ANIM_GetEndTime(a), 1.5f);
  // The updates are counted by the process itself; it ends within the frame of its last update.
  u32 updates = 0;
  RwMatrix at45{};
  for (s32 i = 0; i < 200; ++i) {
    processMain();
    if (!existProcess(p) || getProcessStat(p) == PROC_STATE_ENDING) break;
    updates = static_cast<D_FRMANM_WORK*>(p->data)->frames;
    if (updates == 45) at45 = *RwFrameGetMatrix(frame);
  }
  ++updates;  // the update that ended it
  EXPECT_EQ(updates, 90u) << "ends itself on the 90th update";
  // Half way: x moved by 1.5, and the frame turned 90 degrees about y (right vector along -z).
  EXPECT_NEAR(at45.pos.x, 1.5f, 1e-4f);
  EXPECT_NEAR(at45.right.z, -1.0f, 1e-4f);
  EXPECT_NEAR(at45.right.x, 0.0f, 1e-4f);
  // The last update wrote nothing: the frame keeps the 89th frame's placement.
  EXPECT_NEAR(RwFrameGetMatrix(frame)->pos.x, 3.0f * (89.0f / 60.0f) / 1.5f, 1e-3f);
  RwFrameDestroy(frame);
}

}  // namespace
