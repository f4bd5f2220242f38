// The job thread: the order jobs are kept and run in, removal and termination, and the reach-field
// jobs run by the frame's job step while the kernel cuts the worker off at random points.
#include <cstring>

#include "battle/d_bjctl.h"
#include "battle/field_fixture.h"

namespace {

std::vector<u32> g_ran;

// A job that passes `n` interrupt points, so that the vertical blank can cut it off.
void spin(u32 n) {
  // Recorded before the first interrupt point, so the list shows the order in which jobs started,
  // even if one is cut off. n serves both as the job's length and as its mark in the list.
  g_ran.push_back(n);
  for (u32 i = 0; i < n; ++i) ee_interrupt_point();
}

class Jobs : public BattleBoardTest {
 protected:
  void SetUp() override {
    BattleBoardTest::SetUp();
    g_ran.clear();
    // A job of more than five interrupt points cannot finish within one frame, which lets a test
    // catch it half done.
    ee_set_vsync_budget(5);
  }
  void TearDown() override {
    // The budget outlives the test, so the large one is set again for whatever runs next.
    ee_set_vsync_budget(200000);
    BattleBoardTest::TearDown();
  }
  static std::vector<s32> order(const BtlJobCtl* c) {
    std::vector<s32> out;
    for (const BtlJob* j = c->head; j; j = j->next) out.push_back(s32(j->arg));
    return out;
  }
};

TEST_F(Jobs, QueuedJobsKeepTheirPriorityOrderBehindTheRunningOne) {
  BtlJobCtl* c = D_BJCTL_StartThread();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(D_BJCTL_StartThread(), nullptr) << "one stack, one thread";
  EXPECT_EQ(c->flags, u32(BJCTL_IDLE));
  // At five points a frame this job needs about twenty frames, so it is still running while the
  // next three are registered.
  BtlJob* a = D_BJCTL_RegisterJob(c, 2, spin, 100, "ACTSET");
  EXPECT_EQ(a->state, BTLJOB_QUEUED);
  EXPECT_STREQ(a->name, "ACTSET");
  ee_wait_vsync();
  ASSERT_EQ(a->state, BTLJOB_RUNNING) << "cut off by the vertical blank";
  EXPECT_EQ(c->flags & BJCTL_IDLE, 0u);
  BtlJob* b = D_BJCTL_RegisterJob(c, 2, spin, 21, "%03d:EMFUP");
  BtlJob* d = D_BJCTL_RegisterJob(c, 2, spin, 22, "x");
  BtlJob* e = D_BJCTL_RegisterJob(c, 1, spin, 11, "a name far too long");
  // The smaller number goes first and equal numbers keep the order of registration. Job 11 passes
  // 21 and 22 but not 100, which has already started, although its priority is more urgent.
  EXPECT_EQ(order(c), (std::vector<s32>{100, 11, 21, 22}));
  EXPECT_STREQ(e->name, "a name far ") << "eleven characters kept";
  // The four jobs have 154 points together, about 31 frames at five each; 200 is only a limit
  // against hanging.
  for (int i = 0; i < 200 && c->head; ++i) ee_wait_vsync();
  EXPECT_EQ(g_ran, (std::vector<u32>{100, 11, 21, 22}));
  // The worker takes a finished job off the list but does not free it. The pointers stay valid
  // until the one who registered the job releases it.
  for (BtlJob* j : {a, b, d, e}) {
    EXPECT_EQ(j->state, BTLJOB_DONE);
    D_BJCTL_ReleaseJob(j);
  }
  EXPECT_NE(c->flags & BJCTL_IDLE, 0u);
  testing::internal::CaptureStdout();
  D_BJCTL_TerminateThread(c);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("] terminate "), std::string::npos);
}

TEST_F(Jobs, AnUrgentJobOvertakesAQueuedHeadAndRemovalTakesJobsBack) {
  BtlJobCtl* c = D_BJCTL_StartThread();
  ASSERT_NE(c, nullptr);
  // No frame passes between the two registrations, so the first job is at the head but not yet
  // started and can still be overtaken.
  BtlJob* slow = D_BJCTL_RegisterJob(c, 2, spin, 1, "slow");
  BtlJob* fast = D_BJCTL_RegisterJob(c, 1, spin, 2, "fast");
  EXPECT_EQ(order(c), (std::vector<s32>{2, 1}));
  D_BJCTL_Remove(c, fast);
  EXPECT_EQ(fast->state, BTLJOB_QUEUED) << "a job taken back keeps its state";
  EXPECT_EQ(D_BJCTL_ExistJob(c, fast), 0);
  D_BJCTL_Remove(c, slow);
  EXPECT_EQ(c->head, nullptr);
  for (int i = 0; i < 5; ++i) ee_wait_vsync();
  EXPECT_TRUE(g_ran.empty()) << "the worker runs no job that was taken back";
  // Remove only unlinks, so a job taken back has to be released by its owner.
  D_BJCTL_ReleaseJob(fast);
  D_BJCTL_ReleaseJob(slow);
  // Terminating with two queued jobs frees both.
  const u32 before = gnAllocSize;
  D_BJCTL_RegisterJob(c, 2, spin, 3, "q1");
  D_BJCTL_RegisterJob(c, 2, spin, 4, "q2");
  EXPECT_GT(gnAllocSize, before);
  testing::internal::CaptureStdout();
  D_BJCTL_TerminateThread(c);
  testing::internal::GetCapturedStdout();
  EXPECT_LT(gnAllocSize, before) << "the control went too";
  EXPECT_TRUE(g_ran.empty());
  BtlJobCtl* again = D_BJCTL_StartThread();
  EXPECT_NE(again, nullptr) << "the stack is free again";
  testing::internal::CaptureStdout();
  D_BJCTL_TerminateThread(again);
  testing::internal::GetCapturedStdout();
}

// The fields through their jobs, the worker cut off after a random number of interrupt points each
// frame: the field equals one computed at once once its job is done.
TEST_F(Jobs, FieldJobsAtRandomCutsEqualFieldsComputedAtOnce) {
  s32 checks = 0;
  for (u32 seed = 500; seed < 512; ++seed) {
    fieldtest::Dice dice(seed);
    setMap(fieldtest::random_layers(dice, {s32(1 + dice.below(3)), 9, 9, dice.chance(50)}));
    testing::internal::CaptureStdout();
    run();
    BtlTarget* h = hero();
    place(h, 0, 4, 4, 0);
    // The random board may have put anything here; the hero is given plain floor to start from.
    cell(0, 4, 4)->type = 0;
    D_BTLTRG_InitBattle(h);
    BtlTarget* o = enemy(1, kind_of_size(3), 0, 1, 1);
    D_BTLTRG_InitBattle(o);
    // Runs the job step once a frame with a new budget of 1 to 40 points, until no job or request
    // is left and the hero's field has seen the newest log entry. It gives up after 400 frames.
    auto settle = [&] {
      for (int f = 0; f < 400; ++f) {
        ee_set_vsync_budget(1 + dice.below(40));
        D_BTLWK_BackgroundJobProc(h);
        if (!(h->flags & (BTLTRG_JOB | BTLTRG_RECALC)) && h->lastTrans == D_BTLWK_GetLastTrans()) return true;
        ee_wait_vsync();
      }
      return false;
    };
    bool settled = settle();
    for (s32 round = 0; round < 6 && settled; ++round) {
      D_BTLWK_MoveStart(o);
      // Anywhere, walls, links and drops under it included.
      place(o, 0, s32(1 + dice.below(7)), s32(1 + dice.below(7)), 0);
      D_BTLWK_MoveEnd(o);
      // Some rounds ask for a rebuild on top of the logged move, so both ways of renewing the
      // field are exercised.
      if (dice.chance(30)) h->flags |= BTLTRG_RECALC;
      settled = settle();
      // Copied before the reset below wipes the field. Only layer 0 is compared.
      const std::vector<s32> kept = [&] {
        std::vector<s32> v;
        for (s32 y = 0; y < 9; ++y)
          for (s32 x = 0; x < 9; ++x)
            for (s32 f = 0; f < 4; ++f) v.push_back(D_BTLTRG_GetApFromField(h, 0, x, y, f));
        return v;
      }();
      D_BTLWK_ResetTargetField(h);
      D_BTLWK_CalculateTargetField(u32(uintptr_t(h)));
      std::vector<s32> fresh;
      for (s32 y = 0; y < 9; ++y)
        for (s32 x = 0; x < 9; ++x)
          for (s32 f = 0; f < 4; ++f) fresh.push_back(D_BTLTRG_GetApFromField(h, 0, x, y, f));
      // Leaving early makes checks stop short of a multiple of six, which the assertion after the
      // loop notices. A mismatch in the first round leaves the multiple intact and is caught by
      // the final count of 12 * 6 = 72.
      if (kept != fresh) break;
      ++checks;
    }
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(settled) << "seed " << seed;
    ASSERT_EQ(checks % 6, 0) << "seed " << seed << ": a field left behind";
    down();
  }
  EXPECT_EQ(checks, 72);
}

}  // namespace

namespace {

// Rebuilding the hero's field while the worker still computes it leaves the running job alone and
// computes again after it.
TEST_F(Jobs, TheHerosRebuildWaitsForARunningJob) {
  setMap({floor_layer(20, 20)});
  testing::internal::CaptureStdout();
  run();
  BtlTarget* h = hero();
  place(h, 0, 10, 10, 0);
  D_BTLTRG_InitBattle(h);
  // One interrupt point a frame keeps the first job unfinished for long enough to rebuild on top
  // of it.
  ee_set_vsync_budget(1);
  D_BTLWK_BackgroundJobProc(h);
  BtlJob* first = h->job;
  const bool registered = first && (h->flags & BTLTRG_JOB);
  // Waits only until the worker has picked the job up; a job still queued would not exercise the
  // case.
  for (int f = 0; f < 10 && first && first->state == BTLJOB_QUEUED; ++f) ee_wait_vsync();
  const bool running = first && first->state == BTLJOB_RUNNING;
  place(h, 0, 3, 3, 2);  // the hero moved meanwhile
  D_BTLWK_ReqUpdateHeroField();
  // Checked before any further frame passes: the job pointer is unchanged, and the rebuild exists
  // only as a request flag.
  const bool kept = h->job == first && (h->flags & BTLTRG_RECALC);
  ee_set_vsync_budget(200000);
  for (int f = 0; f < 20 && (h->flags & (BTLTRG_JOB | BTLTRG_RECALC)); ++f) {
    D_BTLWK_BackgroundJobProc(h);
    ee_wait_vsync();
  }
  D_BTLWK_BackgroundJobProc(h);
  // Read at the hero's new cell and facing, where no step or turn is due. A field still computed
  // from cell 10, 10 would be lower here by at least 14 moves.
  const s32 there = D_BTLTRG_GetApFromField(h, 0, 3, 3, 2);
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(registered);
  EXPECT_TRUE(running) << "the worker was cut off inside the job";
  EXPECT_TRUE(kept) << "the running job is neither freed nor taken back";
  EXPECT_EQ(h->flags & (BTLTRG_JOB | BTLTRG_RECALC), 0u);
  EXPECT_EQ(there, St_GetPcNowMaxAp()) << "the field is the one from the new cell";
}

}  // namespace
