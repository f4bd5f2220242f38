/*
 * Drives the emulated kernel from the test body, which acts as its main thread at priority 24. A
 * smaller number is more urgent: a thread below 24 runs inside StartThread, while one above 24
 * gets its turn when the body gives way in ee_wait_vsync. A typical test therefore creates and
 * starts its threads, waits one field, and then compares what they left in g_log or a counter. The
 * fixture sets the kernel up and shuts it down around each of its tests, while the death test does
 * its own setup in a child process.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kernel/kernel.h"

namespace {

std::vector<std::string> g_log;

class Kernel : public ::testing::Test {
 protected:
  void SetUp() override {
    ee_kernel_init(24);
    g_log.clear();
  }
  void TearDown() override { ee_kernel_shutdown(); }
  static s32 spawn(void (*fn)(void*), s32 prio, void* arg = nullptr) {
    ThreadParam p{};
    p.entry = fn;
    p.initPriority = prio;
    s32 id = CreateThread(&p);
    EXPECT_GT(id, 1);
    return id;
  }
};

void named(void* arg) {
  const char* name = static_cast<const char*>(arg);
  for (int i = 0; i < 2; ++i) {
    g_log.push_back(name);
    SleepThread();
  }
}

TEST_F(Kernel, LowerPriorityThreadsRunOnlyInsideTheVsyncWaitInPriorityOrder) {
  s32 a = spawn(named, 30, const_cast<char*>("a30"));
  s32 b = spawn(named, 28, const_cast<char*>("b28"));
  s32 c = spawn(named, 28, const_cast<char*>("c28"));
  StartThread(a, const_cast<char*>("a30"));
  StartThread(b, const_cast<char*>("b28"));
  StartThread(c, const_cast<char*>("c28"));
  EXPECT_TRUE(g_log.empty());  // the main thread is more urgent
  u64 v = ee_vblank_count();
  ee_wait_vsync();
  EXPECT_EQ(ee_vblank_count(), v + 1);
  EXPECT_EQ(g_log, (std::vector<std::string>{"b28", "c28", "a30"}));
  g_log.clear();
  // Thread a is woken first yet runs second, since priority outranks wake order; c gets no wake-up
  // and stays out of the log.
  WakeupThread(a);
  WakeupThread(b);
  ee_wait_vsync();
  EXPECT_EQ(g_log, (std::vector<std::string>{"b28", "a30"}));
}

void more_urgent(void*) { g_log.push_back("urgent"); }

TEST_F(Kernel, AMoreUrgentThreadPreemptsAtOnce) {
  s32 t = spawn(more_urgent, 10);
  g_log.push_back("before");
  StartThread(t, nullptr);
  g_log.push_back("after");
  EXPECT_EQ(g_log, (std::vector<std::string>{"before", "urgent", "after"}));
  EXPECT_EQ(ee_thread_status(t), THS_DORMANT);  // returned from its entry
  EXPECT_EQ(DeleteThread(t), t);
  EXPECT_LT(ee_thread_status(t), 0);
}

void counter(void* arg) {
  int* n = static_cast<int*>(arg);
  for (;;) {
    ++*n;
    SleepThread();
  }
}

TEST_F(Kernel, WakeupsAreCountedAndCancelled) {
  int n = 0;
  s32 t = spawn(counter, 28);
  StartThread(t, &n);
  ee_wait_vsync();
  EXPECT_EQ(n, 1);
  WakeupThread(t);
  WakeupThread(t);  // the thread is not asleep yet: this one is counted
  // The first wake-up brings n to 2, then the counted one makes the next SleepThread return at
  // once, giving 3.
  ee_wait_vsync();
  EXPECT_EQ(n, 3);
  ee_wait_vsync();
  EXPECT_EQ(n, 3);
  WakeupThread(t);
  ee_wait_vsync();  // wakes, runs, sleeps
  EXPECT_EQ(n, 4);
  // Counted wake-ups taken back before the thread uses them.
  SuspendThread(t);
  WakeupThread(t);
  WakeupThread(t);
  ee_wait_vsync();
  EXPECT_EQ(n, 4);  // suspended
  // Of the two wake-ups, the first ended the sleep and the second was counted. Cancelling takes
  // back that one count, so after the resume n rises by one and not by two.
  EXPECT_EQ(CancelWakeupThread(t), 1);
  ResumeThread(t);
  ee_wait_vsync();
  EXPECT_EQ(n, 5);
  ee_wait_vsync();
  EXPECT_EQ(n, 5);
  EXPECT_EQ(TerminateThread(t), t);
  EXPECT_EQ(ee_thread_status(t), THS_DORMANT);
  EXPECT_EQ(DeleteThread(t), t);
}

void busy(void* arg) {
  int* n = static_cast<int*>(arg);
  for (;;) {
    ++*n;
    ee_interrupt_point();  // a poll, like a reader waiting on the disc
  }
}

TEST_F(Kernel, AThreadThatNeverSleepsIsCutOffByTheVerticalBlankAndSuspendedOutsideIt) {
  int n = 0;
  ee_set_vsync_budget(100);
  s32 t = spawn(busy, 28);
  StartThread(t, &n);
  ee_wait_vsync();
  // Each pass spends one interrupt point, so a budget of 100 gives exactly 100 passes in a field.
  EXPECT_EQ(n, 100);
  SuspendThread(t);
  ee_wait_vsync();
  EXPECT_EQ(n, 100);
  ResumeThread(t);
  ee_wait_vsync();
  EXPECT_EQ(n, 200);
  TerminateThread(t);
  DeleteThread(t);
  ee_set_vsync_budget(200000);
}

TEST_F(Kernel, SemaphoresBlockAndWakeInOrder) {
  SemaParam sp{};
  sp.initCount = 0;
  sp.maxCount = 2;
  s32 s = CreateSema(&sp);
  ASSERT_GT(s, 0);
  EXPECT_EQ(PollSema(s), -1);
  // A lambda converts to a plain function pointer only without captures, so the id reaches it
  // through a static.
  static s32 sema;
  sema = s;
  auto waiter = [](void* arg) {
    WaitSema(sema);
    g_log.push_back(static_cast<const char*>(arg));
  };
  s32 a = spawn(waiter, 28);
  s32 b = spawn(waiter, 28);
  StartThread(a, const_cast<char*>("a"));
  StartThread(b, const_cast<char*>("b"));
  ee_wait_vsync();
  EXPECT_TRUE(g_log.empty());
  SignalSema(s);
  ee_wait_vsync();
  EXPECT_EQ(g_log, (std::vector<std::string>{"a"}));
  // One signal goes to b, the remaining waiter; with nobody else waiting, the other raises the
  // count to 1.
  SignalSema(s);
  SignalSema(s);
  ee_wait_vsync();
  EXPECT_EQ(g_log, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(PollSema(s), s);  // one count was left over
  EXPECT_EQ(PollSema(s), -1);
  EXPECT_EQ(DeleteSema(s), s);
}

// The vblank handler adds 1 and the DMA handler 100 times its channel, so 201 reads as one vblank
// and one delivery on channel 2.
s32 g_hits;
s32 vblank_handler(s32 cause) {
  EXPECT_EQ(cause, INTC_VBLANK_S);
  ++g_hits;
  return 0;
}
s32 dma_handler(s32 channel) {
  g_hits += 100 * channel;
  return 0;
}

TEST_F(Kernel, InterruptHandlersRunAtInterruptPointsWhileEnabled) {
  g_hits = 0;
  s32 h = AddIntcHandler(INTC_VBLANK_S, vblank_handler, 0);
  ASSERT_GT(h, 0);
  EXPECT_EQ(EnableIntc(INTC_VBLANK_S), 1);
  EXPECT_EQ(EnableIntc(INTC_VBLANK_S), 0);  // already enabled
  ee_wait_vsync();
  EXPECT_EQ(g_hits, 1);
  EXPECT_EQ(DisableIntc(INTC_VBLANK_S), 1);
  EXPECT_EQ(DisableIntc(INTC_VBLANK_S), 0);
  ee_wait_vsync();
  EXPECT_EQ(g_hits, 1);
  RemoveIntcHandler(INTC_VBLANK_S, h);

  AddDmacHandler(2, dma_handler, 0);
  EnableDmac(2);
  EXPECT_EQ(DIntr(), 1);
  EXPECT_EQ(DIntr(), 0);
  // The request stays pending while interrupts are off, so the interrupt point delivers nothing
  // and EIntr runs the handler itself.
  ee_raise_dmac(2);
  ee_interrupt_point();
  EXPECT_EQ(g_hits, 1);  // masked
  EXPECT_EQ(EIntr(), 1);  // delivered here
  EXPECT_EQ(g_hits, 201);
  EXPECT_EQ(EIntr(), 0);
}

TEST_F(Kernel, TimerZeroOverflowsFeedAMonotonicClock) {
  static u64 high;
  high = 0;
  AddIntcHandler(INTC_TIM0, [](s32) -> s32 {
    if (ee_reg_read32(EE_T0_MODE) & 0x800) {
      // Writing the flag back as a one clears it, which the last check of the test confirms.
      ee_reg_write32(EE_T0_MODE, ee_reg_read32(EE_T0_MODE) | 0x800);
      high += 0x10000;
    }
    return 0;
  }, 0);
  ee_reg_write32(EE_T0_COUNT, 0);
  ee_reg_write32(EE_T0_MODE, 0x281);  // bus clock / 16, counting, overflow interrupt
  EnableIntc(INTC_TIM0);
  u64 last = 0;
  for (int f = 1; f <= 120; ++f) {
    ee_wait_vsync();
    u64 ticks = high | ee_reg_read32(EE_T0_COUNT);
    EXPECT_GT(ticks, last);
    last = ticks;
  }
  // 120 fields of 1001/60000 s at 9216 counts per millisecond.
  EXPECT_EQ(last, 120ull * 147456000ull * 1001ull / 60000ull / 16ull);
  EXPECT_EQ(last / 9216, 2002u);
  EXPECT_EQ(ee_reg_read32(EE_T0_MODE) & 0x800, 0u);  // every overflow acknowledged
}

TEST_F(Kernel, ExitRequestLeavesTheMainThreadFromItsWait) {
  ee_request_exit(3);
  // The request itself returns normally; the exception comes out of the next wait, so only the
  // wait sits inside the try.
  try {
    ee_wait_vsync();
    FAIL() << "no exit";
  } catch (const EeExit& e) {
    EXPECT_EQ(e.code, 3);
  }
}

// With every thread asleep nothing can run again: the program says so and ends with 71, though other
// threads still wait for their turn when it ends.
TEST(KernelDeathTest, EveryThreadAsleepEndsTheProgram) {
  // The block runs in a child process, so its exit does not end the test run. The main thread's
  // sleep lets the thread at 30 run and sleep too, which leaves nothing able to wake either.
  EXPECT_EXIT(
      {
        ee_kernel_init(24);
        ThreadParam p{};
        p.entry = [](void*) { SleepThread(); };
        p.initPriority = 30;
        StartThread(CreateThread(&p), nullptr);
        SleepThread();
      },
      ::testing::ExitedWithCode(71), "every emulated thread is blocked; stopping");
}

}  // namespace
