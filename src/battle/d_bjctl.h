// The battle's job thread: work that takes longer than a frame (reach fields, the enemies'
// decisions) runs on a worker of lower priority than the main thread, so it goes on only while the
// main thread waits for the vertical blank. The main thread registers a job and polls its state.
#pragma once
#include "platform/types.h"

enum : s32 { BTLJOB_REGISTERING = 0, BTLJOB_QUEUED = 1, BTLJOB_RUNNING = 2, BTLJOB_DONE = 3 };
enum : u32 { BJCTL_IDLE = 0x4 };

constexpr s32 BJCTL_PRIORITY = 28;
constexpr s32 BJCTL_STACK_SIZE = 32768;

struct BtlJob {
  s32 state;
  s32 priority;  // smaller runs first
  u32 arg;
  void (*func)(u32 arg);
  char name[12];
  BtlJob* prev;
  BtlJob* next;
};

struct BtlJobCtl {
  BtlJob* head;
  s32 thread;
  u32 flags;
};

// 0 when a job thread runs already (there is one stack) or the thread cannot be made.
BtlJobCtl* D_BJCTL_StartThread();
BtlJob* D_BJCTL_RegisterJob(BtlJobCtl* ctl, s32 priority, void (*func)(u32), u32 arg, const char* name);
void D_BJCTL_Remove(BtlJobCtl* ctl, BtlJob* job);
s32 D_BJCTL_ExistJob(const BtlJobCtl* ctl, const BtlJob* job);
void D_BJCTL_ReleaseJob(BtlJob* job);
void D_BJCTL_TerminateThread(BtlJobCtl* ctl);
void D_BJCTL_Func(void* ctl);
