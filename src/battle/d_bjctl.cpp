/*
 * Runs long battle jobs on one worker thread fed from a doubly linked list sorted by priority. The
 * registering side links a job in and wakes the worker; the worker takes the head, runs it,
 * unlinks it and marks it done. The job record then still belongs to whoever registered it, who
 * polls its state and frees it through D_BJCTL_ReleaseJob. The worker uses a single static stack,
 * so a second control is refused until D_BJCTL_TerminateThread has ended the first.
 */
#include "battle/d_bjctl.h"

#include <cstdio>
#include <cstring>

#include "core/memory.h"
#include "platform/kernel/kernel.h"

namespace {

alignas(16) u8 g_bjctl_stack[BJCTL_STACK_SIZE];
BtlJobCtl* g_bjctl_running;

}  // namespace

BtlJobCtl* D_BJCTL_StartThread() {
  if (g_bjctl_running) return nullptr;
  auto* ctl = static_cast<BtlJobCtl*>(custom_malloc(sizeof(BtlJobCtl), MEM_CATEGORY_GAME, "d_bjctl", __LINE__));
  if (!ctl) return nullptr;
  *ctl = {nullptr, 0, BJCTL_IDLE};
  ThreadParam p{};
  p.entry = D_BJCTL_Func;
  p.stack = g_bjctl_stack;
  p.stackSize = BJCTL_STACK_SIZE;
  p.initPriority = BJCTL_PRIORITY;
  ctl->thread = CreateThread(&p);
  if (ctl->thread <= 0 || StartThread(ctl->thread, ctl) < 0) {
    if (ctl->thread > 0) DeleteThread(ctl->thread);
    custom_free(ctl);
    return nullptr;
  }
  g_bjctl_running = ctl;
  return ctl;
}

// Compares addresses only, so a pointer to a job already freed may be asked about.
s32 D_BJCTL_ExistJob(const BtlJobCtl* ctl, const BtlJob* job) {
  for (const BtlJob* j = ctl ? ctl->head : nullptr; j; j = j->next)
    if (j == job) return 1;
  return 0;
}

BtlJob* D_BJCTL_RegisterJob(BtlJobCtl* ctl, s32 priority, void (*func)(u32), u32 arg, const char* name) {
  if (!ctl) return nullptr;
  auto* job = static_cast<BtlJob*>(custom_malloc(sizeof(BtlJob), MEM_CATEGORY_GAME, "d_bjctl", __LINE__));
  if (!job) return nullptr;
  *job = {BTLJOB_REGISTERING, priority, arg, func, {}, nullptr, nullptr};
  std::snprintf(job->name, sizeof job->name, "%s", name ? name : "");
  if (!ctl->head) {
    ctl->head = job;
  } else if (priority < ctl->head->priority && ctl->head->state == BTLJOB_QUEUED) {
    job->next = ctl->head;
    ctl->head->prev = job;
    ctl->head = job;
  } else {
    // A running head is never overtaken; equal priorities keep their order.
    BtlJob* at = ctl->head;
    while (at->next && at->next->priority <= priority) at = at->next;
    // Insertion behind the last job of equal or smaller priority: a new 3 among 1, 3, 5 lands
    // between 3 and 5.
    job->prev = at;
    job->next = at->next;
    if (at->next) at->next->prev = job;
    at->next = job;
  }
  // Queued before the worker is woken: a worker that ran at once must not find it still registering.
  job->state = BTLJOB_QUEUED;
  WakeupThread(ctl->thread);
  return job;
}

void D_BJCTL_Remove(BtlJobCtl* ctl, BtlJob* job) {
  if (!D_BJCTL_ExistJob(ctl, job) || job->state == BTLJOB_DONE) return;
  if (ctl->head == job) ctl->head = job->next;
  if (job->prev) job->prev->next = job->next;
  if (job->next) job->next->prev = job->prev;
  job->prev = job->next = nullptr;
  if (!ctl->head) CancelWakeupThread(ctl->thread);
}

void D_BJCTL_ReleaseJob(BtlJob* job) {
  if (job) custom_free(job);
}

void D_BJCTL_Func(void* arg) {
  auto* ctl = static_cast<BtlJobCtl*>(arg);
  for (;;) {
    SleepThread();
    s32 was = DIntr();
    BtlJob* job = ctl->head;
    if (!job || job->state != BTLJOB_QUEUED) {
      if (was) EIntr();
      continue;
    }
    ctl->flags &= ~BJCTL_IDLE;
    job->state = BTLJOB_RUNNING;
    if (was) EIntr();
    job->func(job->arg);
    was = DIntr();
    // Unlinked while still marked running, because D_BJCTL_Remove ignores a job that is done. The
    // done mark comes last, since its owner may free the job on seeing it.
    D_BJCTL_Remove(ctl, job);
    job->state = BTLJOB_DONE;
    ctl->flags |= BJCTL_IDLE;
    if (was) EIntr();
  }
}

void D_BJCTL_TerminateThread(BtlJobCtl* ctl) {
  if (!ctl) return;
  const s32 r = TerminateThread(ctl->thread);
  std::printf("thd [%08x] terminate %d\n", u32(ctl->thread), r);
  DeleteThread(ctl->thread);
  // Jobs still listed are freed here; a finished one is off the list and stays with its owner.
  while (ctl->head) {
    BtlJob* j = ctl->head;
    ctl->head = j->next;
    custom_free(j);
  }
  if (g_bjctl_running == ctl) g_bjctl_running = nullptr;
  custom_free(ctl);
}
