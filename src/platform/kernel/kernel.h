// The EE kernel of the virtual console: threads, semaphores, interrupts, timer 0, caches and the
// vertical-sync wait.
//
// Emulated threads run one at a time, by priority (a lower number is more urgent), and switch only at
// kernel calls, so a run is deterministic. Interrupt handlers run at interrupt points (kernel calls,
// EIntr, and polls of device registers), never re-entrantly inside the call that raised them. Time is
// virtual: each vertical blank advances the clock by one NTSC field, and timer 0 follows it.
#pragma once
#include "platform/types.h"

// ---- Threads ----
struct ThreadParam {
  void (*entry)(void* arg);
  void* stack;        // the console stack; host threads run on stacks of their own
  s32 stackSize;
  s32 initPriority;   // 0 (most urgent) .. 127
  void* gpReg;
  u32 attr;
  u32 option;
};

enum : s32 {
  THS_RUN = 0x01,
  THS_READY = 0x02,
  THS_WAIT = 0x04,
  THS_SUSPEND = 0x08,
  THS_WAITSUSPEND = 0x0C,
  THS_DORMANT = 0x10,
};

constexpr s32 EE_MAX_THREADS = 256;
constexpr s32 EE_MAX_SEMAS = 256;

s32 CreateThread(ThreadParam* param);          // thread id > 0, or a negative error
s32 DeleteThread(s32 tid);                      // the thread must be dormant
s32 StartThread(s32 tid, void* arg);
void ExitThread();                              // the calling thread becomes dormant
s32 TerminateThread(s32 tid);                   // another thread becomes dormant
s32 GetThreadId();
s32 SleepThread();
s32 WakeupThread(s32 tid);
s32 iWakeupThread(s32 tid);
s32 CancelWakeupThread(s32 tid);                // the pending wake-up count before the call
s32 iCancelWakeupThread(s32 tid);
s32 SuspendThread(s32 tid);
s32 iSuspendThread(s32 tid);
s32 ResumeThread(s32 tid);
s32 iResumeThread(s32 tid);
s32 ChangeThreadPriority(s32 tid, s32 prio);    // the previous priority
s32 RotateThreadReadyQueue(s32 prio);
// THS_* status of a thread, or a negative error for an unknown id.
s32 ee_thread_status(s32 tid);
s32 ee_thread_priority(s32 tid);

// ---- Semaphores ----
struct SemaParam {
  s32 count;
  s32 maxCount;
  s32 initCount;
  s32 numWaitThreads;
  u32 attr;
  u32 option;
};
s32 CreateSema(SemaParam* param);
s32 DeleteSema(s32 sid);
s32 SignalSema(s32 sid);
s32 iSignalSema(s32 sid);
s32 WaitSema(s32 sid);
s32 PollSema(s32 sid);   // sid when taken, -1 when the count is 0

// ---- Interrupts ----
enum : s32 {
  INTC_GS = 0,
  INTC_SBUS = 1,
  INTC_VBLANK_S = 2,
  INTC_VBLANK_E = 3,
  INTC_VIF0 = 4,
  INTC_VIF1 = 5,
  INTC_VU0 = 6,
  INTC_VU1 = 7,
  INTC_IPU = 8,
  INTC_TIM0 = 9,
  INTC_TIM1 = 10,
  INTC_COUNT = 15,
};
constexpr s32 DMAC_COUNT = 16;  // channels 0-9, plus the DMAC's own causes

using IntcHandler = s32 (*)(s32 cause);
using DmacHandler = s32 (*)(s32 channel);

// DIntr: 1 when this call disabled interrupts (they were enabled), 0 otherwise. EIntr: 1 when this
// call enabled them; pending interrupts are delivered at once.
s32 DIntr();
s32 EIntr();
s32 AddIntcHandler(s32 cause, IntcHandler handler, s32 next);   // handler id > 0, or -1
s32 RemoveIntcHandler(s32 cause, s32 hid);
s32 EnableIntc(s32 cause);    // 1 when this call enabled it, 0 when it was enabled already
s32 DisableIntc(s32 cause);   // 1 when this call disabled it
s32 AddDmacHandler(s32 channel, DmacHandler handler, s32 next);
s32 RemoveDmacHandler(s32 channel, s32 hid);
s32 EnableDmac(s32 channel);
s32 DisableDmac(s32 channel);
// Handlers end with ExitHandler on the console; here it does nothing.
void ExitHandler();

// ---- Caches: there is nothing to write back on the host ----
void FlushCache(s32 op);
void iFlushCache(s32 op);
void SyncDCache(void* start, void* end);
void iSyncDCache(void* start, void* end);
void InvalidDCache(void* start, void* end);
void iInvalidDCache(void* start, void* end);

// ---- Timer 0 registers (written and read through ee_reg_read32/ee_reg_write32) ----
constexpr u32 EE_T0_COUNT = 0x10000000u;
constexpr u32 EE_T0_MODE = 0x10000010u;
constexpr u32 EE_T0_COMP = 0x10000020u;
constexpr u32 EE_T0_HOLD = 0x10000030u;
constexpr u32 EE_BUS_CLOCK = 147456000u;

// ---- The virtual console's own interface (not console calls) ----

// Adopts the calling host thread as the main EE thread (id 1) with the given priority. Idempotent
// while the kernel runs. Maps the EE memory windows if that was not done yet.
void ee_kernel_init(s32 main_priority = 1);
// Ends every other emulated thread and resets the kernel to its state before ee_kernel_init.
void ee_kernel_shutdown();
bool ee_kernel_running();

// An interrupt point: pending interrupts are delivered, and a lower-priority thread that runs inside
// the main thread's vertical-sync wait may be cut off there by the vertical blank. Device register
// polls call it.
void ee_interrupt_point();
// Marks an interrupt pending; it is delivered at the next interrupt point while enabled.
void ee_raise_intc(s32 cause);
void ee_raise_dmac(s32 channel);

// Blocks the calling thread until the next vertical blank; lower-priority threads run meanwhile.
void ee_wait_vsync();
// Vertical blanks so far, and virtual time in timer ticks of the bus clock.
u64 ee_vblank_count();
u64 ee_bus_ticks();

// Called at each vertical blank, before the interrupt handlers (devices latch their state here).
using VblankHook = void (*)();
void ee_add_vblank_hook(VblankHook hook);
// Called on the main thread after each vertical-sync wait returns, with the vertical-blank count:
// the host shows the frame, reads its input and paces the run here.
using FrameHook = void (*)(u64 vblank);
void ee_set_frame_hook(FrameHook hook);

// Asks the main thread to leave the game: the next time it returns from a kernel wait it throws
// EeExit, which the host catches around the game's entry point.
struct EeExit {
  int code;
};
void ee_request_exit(int code);
bool ee_exit_requested();

// How many interrupt points a lower-priority thread may pass inside one vertical-sync wait before
// the vertical blank cuts it off (a deterministic stand-in for the console's real time).
void ee_set_vsync_budget(u32 points);

// ---- Device registers ----
using RegRead32 = u32 (*)(u32 addr);
using RegWrite32 = void (*)(u32 addr, u32 value);
using RegRead64 = u64 (*)(u32 addr);
using RegWrite64 = void (*)(u32 addr, u64 value);
// Maps a device's register window. Later mappings of the same range replace earlier ones.
void ee_bus_map(u32 base, u32 size, RegRead32 r32, RegWrite32 w32, RegRead64 r64 = nullptr, RegWrite64 w64 = nullptr);
u32 ee_reg_read32(u32 addr);
void ee_reg_write32(u32 addr, u32 value);
u64 ee_reg_read64(u32 addr);
void ee_reg_write64(u32 addr, u64 value);
