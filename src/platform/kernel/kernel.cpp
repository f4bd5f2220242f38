// EE kernel stand-in. One host thread per emulated thread; a single lock is the baton: the emulated
// thread that runs holds it, every other one waits on its own condition variable until the scheduler
// hands the baton over. Switches happen only inside kernel calls, so runs are deterministic.
#include "platform/kernel/kernel.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/ee/memory.h"

namespace {

// Ready covers the running thread too, which is simply the one g_cur points at. Suspension is a
// separate flag, so a thread can be Ready or waiting and suspended at once, and it runs again once
// it is both Ready and not suspended.
enum class St { Free, Dormant, Ready, WaitSleep, WaitSema, WaitVsync };

// The slot index is the thread id. Slot 1 is the main thread, which runs on the host thread that
// called ee_kernel_init; CreateThread hands out slots from 2 up.
struct KThread {
  s32 id = 0;
  St st = St::Free;
  bool suspended = false;
  s32 prio = 0;
  u64 ready_seq = 0;     // order among equal priorities
  // Wakeups that came while the thread was not sleeping; SleepThread uses one up instead of
  // blocking.
  s32 wakeups = 0;
  s32 wait_sema = 0;
  void (*entry)(void*) = nullptr;
  void* arg = nullptr;
  std::thread host;
  // The host thread is made at the first StartThread and kept for later starts, until end_host
  // joins it.
  bool has_host = false;
  // True while host_body is inside the entry function. It stays false for the main thread, so
  // hand_over does not throw Unwind where nothing would catch it.
  bool in_entry = false;
  bool unwind = false;   // terminated while blocked: unwind when it next gets the baton
  bool deleted = false;  // the host thread is to end
  KThread* return_to = nullptr;
  std::condition_variable cv;
};

// A signal that finds a waiter goes straight to it and leaves `count` alone, so `count` rises only
// when nobody waits.
struct KSema {
  bool used = false;
  s32 count = 0, max = 0, init = 0;
  u32 attr = 0, option = 0;
  std::vector<s32> waiters;  // FIFO
};

struct Handler {
  s32 id;
  void* fn;
};

struct BusRange {
  u32 base, size;
  RegRead32 r32;
  RegWrite32 w32;
  RegRead64 r64;
  RegWrite64 w64;
};

// Thrown through an emulated thread's own stack so its destructors run; host_body catches it.
struct Unwind {};

// Held by whichever host thread runs emulated code. It is let go inside the condition variable
// waits, and around the join in end_host.
std::mutex g_mx;
bool g_running = false;
// Made once and never destroyed: a program may end (exit) while host threads still wait on their
// condition variables, and destroying a joinable thread or a waited-on condition variable would
// abort or hang it instead.
KThread (&g_threads)[EE_MAX_THREADS] = *new KThread[1][EE_MAX_THREADS];
KSema g_semas[EE_MAX_SEMAS];
// The owner of the baton. Waits loop until it names them, so a spurious wakeup does no harm.
KThread* g_cur = nullptr;
u64 g_seq = 0;
// The calling host thread's own lock on g_mx, kept here because a condition variable wait needs
// the unique_lock that holds the mutex.
thread_local std::unique_lock<std::mutex>* tl_lock = nullptr;

bool g_intr_enabled = true;
bool g_in_handler = false;
std::vector<Handler> g_intc_handlers[INTC_COUNT];
std::vector<Handler> g_dmac_handlers[DMAC_COUNT];
bool g_intc_enabled[INTC_COUNT];
bool g_dmac_enabled[DMAC_COUNT];
// One bit per cause means that raising a cause twice before delivery calls its handlers once.
u32 g_intc_pending;   // bit per cause
u32 g_dmac_pending;   // bit per channel
s32 g_next_hid = 1;

u64 g_vblanks = 0;
// Set while a thread waits in ee_wait_vsync; it makes ee_interrupt_point count down the budget.
bool g_vsync_pending = false;
u32 g_vsync_budget_max = 200000;
u32 g_vsync_budget = 0;
std::vector<VblankHook> g_vblank_hooks;
FrameHook g_frame_hook = nullptr;
bool g_exit_requested = false;
int g_exit_code = 0;

// Timer 0. Counting follows the virtual clock; `t0_origin` is the tick at which the count was last
// written and `t0_written` the value written.
u32 t0_mode, t0_comp, t0_hold, t0_written;
u64 t0_origin;
u64 t0_overflows_seen;

std::vector<BusRange> g_bus;

// Id 0 means the calling thread. Free slots and ids out of range give nullptr, so callers need one
// test.
KThread* find(s32 tid) {
  if (tid == 0) return g_cur;
  if (tid < 1 || tid >= EE_MAX_THREADS) return nullptr;
  KThread* t = &g_threads[tid];
  return t->st == St::Free ? nullptr : t;
}

bool runnable(const KThread* t) { return t->st == St::Ready && !t->suspended; }

// A lower number is more urgent, and the lowest ready_seq wins a tie: of (prio 10, seq 5), (prio
// 10, seq 3) and (prio 12, seq 1) the second runs. The caller takes part while it is Ready;
// nullptr means nothing can run.
KThread* pick() {
  KThread* best = nullptr;
  for (auto& t : g_threads) {
    if (!runnable(&t)) continue;
    if (!best || t.prio < best->prio || (t.prio == best->prio && t.ready_seq < best->ready_seq)) best = &t;
  }
  return best;
}

// A fresh sequence number puts the thread behind every ready thread of the same priority.
void make_ready(KThread* t) {
  t->st = St::Ready;
  t->ready_seq = ++g_seq;
}

void deliver_interrupts();
void do_vblank();

// Hands the baton to `next` and waits until it comes back to the caller.
void hand_over(KThread* self, KThread* next) {
  // After an idle blank, schedule may pick the very thread that was waiting; there is then nothing
  // to switch.
  if (next == self) return;
  g_cur = next;
  next->cv.notify_one();
  while (g_cur != self) self->cv.wait(*tl_lock);
  // TerminateThread and end_host only set flags. The blocked thread acts on them here, on its own
  // stack, once it has the baton.
  if (self->in_entry && (self->unwind || self->deleted)) throw Unwind{};
}

// EeExit is thrown on the main thread alone, so calls that may switch run this last, when the
// baton is back.
void check_exit(KThread* self) {
  if (g_exit_requested && self->id == 1) throw EeExit{g_exit_code};
}

// The caller can no longer run (or has given way): run the most urgent runnable thread; when none
// can run, time passes to the next vertical blank.
void schedule(KThread* self) {
  for (int idle = 0;; ++idle) {
    KThread* next = pick();
    if (next) {
      hand_over(self, next);
      return;
    }
    // Nothing can run: the console sits idle until the next vertical blank.
    do_vblank();
    if (idle > 100000) {
      std::fprintf(stderr, "vost: every emulated thread is blocked; stopping\n");
      std::exit(71);
    }
  }
}

// After a thread became runnable: give way when it is more urgent than the caller.
void preempt_check(KThread* self) {
  KThread* best = pick();
  // Equal priority does not preempt: a caller at 20 keeps running beside another 20 but yields to
  // a 19. A caller that cannot run yields to whatever was picked.
  if (best && best != self && (!runnable(self) || best->prio < self->prio)) hand_over(self, best);
}

// Body of an emulated thread's host thread. Each pass of the loop is one start of the thread;
// between starts it waits at the top for the baton, and it leaves the loop when `deleted` is set.
void host_body(KThread* t) {
  std::unique_lock<std::mutex> lk(g_mx);
  tl_lock = &lk;
  for (;;) {
    while (g_cur != t) t->cv.wait(lk);
    if (t->deleted) break;
    t->unwind = false;
    t->in_entry = true;
    try {
      t->entry(t->arg);
    } catch (Unwind&) {
    }
    t->in_entry = false;
    if (t->deleted) break;
    if (t->unwind) {
      // Terminated and started again before it could unwind: run the fresh start.
      t->unwind = false;
      // g_cur still names this thread, so the wait at the top of the loop falls through and the
      // new start runs at once.
      if (runnable(t)) continue;
    }
    if (t->st != St::Dormant) {  // returned from its entry or called ExitThread
      t->st = St::Dormant;
      t->suspended = false;
    }
    // The finished thread picks its successor itself and goes back to the loop's wait. It does not
    // use schedule, which would return into an entry that has ended.
    KThread* next = pick();
    while (!next) {
      do_vblank();
      next = pick();
    }
    g_cur = next;
    next->cv.notify_one();
  }
  KThread* back = t->return_to;
  g_cur = back;
  back->cv.notify_one();
}

// Ends a dormant thread's host thread and waits for it.
void end_host(KThread* self, KThread* t) {
  // A thread that was created but not started has no host thread to end.
  if (!t->has_host) return;
  t->deleted = true;
  t->return_to = self;
  g_cur = t;
  t->cv.notify_one();
  while (g_cur != self) self->cv.wait(*tl_lock);
  // The baton is already back, so no other emulated thread starts running while the lock is
  // released for the join.
  tl_lock->unlock();
  t->host.join();
  tl_lock->lock();
  t->has_host = false;
  t->deleted = false;
}

// ---- timer 0 ----
u32 t0_divider() {
  switch (t0_mode & 3) {
    case 0: return 1;
    case 1: return 16;
    case 2: return 256;
    default: return EE_BUS_CLOCK / 15734;  // horizontal blank
  }
}
// The count is not cut to 16 bits, so its upper part tells how often it wrapped: 0xFFF0 written
// plus 0x20 steps gives 0x10010, which reads as 0x0010 with one overflow. A stopped timer keeps
// the written value.
u64 t0_raw() {
  if (!(t0_mode & 0x80)) return t0_written;
  return t0_written + (ee_bus_ticks() - t0_origin) / t0_divider();
}
// Overflows are raised one at a time: virtual time moves a whole field at once, so several may be
// due together, and each must reach the handler (which acknowledges it) before the next is flagged.
// While the handler cannot run (interrupts masked, or inside a handler) the rest wait.
void t0_update_overflows() {
  if (!(t0_mode & 0x80)) return;
  u64 total = t0_raw() >> 16;
  while (t0_overflows_seen < total) {
    // With the overflow interrupt off, wraps are marked as seen, so switching it on later does not
    // replay them.
    if (!(t0_mode & 0x200)) {
      t0_overflows_seen = total;
      break;
    }
    if ((t0_mode & 0x800) || (g_intc_pending >> INTC_TIM0 & 1)) {
      // Leaving here keeps t0_overflows_seen below the total, so a later call raises the remaining
      // ones.
      if (g_in_handler || !g_intr_enabled || !g_intc_enabled[INTC_TIM0]) break;
      deliver_interrupts();
      if (t0_mode & 0x800) break;  // the handler did not acknowledge it
    }
    ++t0_overflows_seen;
    t0_mode |= 0x800;
    g_intc_pending |= 1u << INTC_TIM0;
    deliver_interrupts();
  }
}
u32 t0_read(u32 addr) {
  switch (addr) {
    case EE_T0_COUNT: return u32(t0_raw() & 0xFFFF);
    case EE_T0_MODE: return t0_mode;
    case EE_T0_COMP: return t0_comp;
    case EE_T0_HOLD: return t0_hold;
  }
  return 0;
}
void t0_write(u32 addr, u32 v) {
  switch (addr) {
    case EE_T0_COUNT:
      t0_written = v & 0xFFFF;
      t0_origin = ee_bus_ticks();
      t0_overflows_seen = 0;
      break;
    case EE_T0_MODE: {
      // Flags 0x400 and 0x800 survive a write that has 0 in their place. Example: mode 0xA80
      // written with 0xA80 becomes 0x280, while writing 0x280 leaves it 0xA80.
      u32 flags = t0_mode & 0xC00 & ~(v & 0xC00);  // writing 1 clears a flag
      bool was_on = t0_mode & 0x80;
      if (!was_on && (v & 0x80)) {
        t0_written = u32(t0_raw() & 0xFFFF);
        t0_origin = ee_bus_ticks();
        t0_overflows_seen = 0;
      } else if (was_on && !(v & 0x80)) {
        // Freezes the count on stopping. It must come before t0_mode changes, because t0_raw reads
        // the run bit and the divider from the old mode.
        t0_written = u32(t0_raw() & 0xFFFF);
      }
      t0_mode = (v & 0x3FF) | flags;
      break;
    }
    case EE_T0_COMP: t0_comp = v & 0xFFFF; break;
    case EE_T0_HOLD: t0_hold = v & 0xFFFF; break;
  }
}

void call_intc(s32 cause) {
  for (auto& h : g_intc_handlers[cause]) reinterpret_cast<IntcHandler>(h.fn)(cause);
}

void deliver_interrupts() {
  // Pending bits are kept when delivery is refused, so a later call finds them.
  if (!g_intr_enabled || g_in_handler) return;
  g_in_handler = true;
  // Each round takes a snapshot and serves it; a handler may raise more causes, so rounds repeat
  // until nothing enabled is pending.
  while (true) {
    u32 intc = 0, dmac = 0;
    for (s32 c = 0; c < INTC_COUNT; ++c)
      if ((g_intc_pending >> c & 1) && g_intc_enabled[c]) intc |= 1u << c;
    for (s32 c = 0; c < DMAC_COUNT; ++c)
      if ((g_dmac_pending >> c & 1) && g_dmac_enabled[c]) dmac |= 1u << c;
    if (!intc && !dmac) break;
    for (s32 c = 0; c < INTC_COUNT; ++c)
      if (intc >> c & 1) {
        // Cleared before the handlers run, so a cause raised again by its own handler is kept for
        // the next round.
        g_intc_pending &= ~(1u << c);
        call_intc(c);
      }
    for (s32 c = 0; c < DMAC_COUNT; ++c)
      if (dmac >> c & 1) {
        g_dmac_pending &= ~(1u << c);
        for (auto& h : g_dmac_handlers[c]) reinterpret_cast<DmacHandler>(h.fn)(c);
      }
  }
  g_in_handler = false;
}

void do_vblank() {
  // The virtual clock is derived from this count, so it moves first; the hooks and the timer then
  // see the new time.
  ++g_vblanks;
  g_vsync_pending = false;
  for (auto hook : g_vblank_hooks) hook();
  t0_update_overflows();
  // Start and end are delivered separately, so with interrupts enabled the start handlers finish
  // before the end cause is even pending.
  g_intc_pending |= 1u << INTC_VBLANK_S;
  deliver_interrupts();
  g_intc_pending |= 1u << INTC_VBLANK_E;
  deliver_interrupts();
  for (auto& t : g_threads)
    if (t.st == St::WaitVsync) make_ready(&t);
  if (g_exit_requested && g_threads[1].st != St::Free && g_threads[1].st != St::Dormant) {
    // The main thread leaves the game from whatever it waits for.
    KThread* m = &g_threads[1];
    if (m->st == St::WaitSema) {
      auto& w = g_semas[m->wait_sema].waiters;
      // Takes the main thread (id 1) off the queue; otherwise a later signal would be spent on a
      // thread that no longer waits.
      w.erase(std::remove(w.begin(), w.end(), 1), w.end());
    }
    if (m->st != St::Ready) make_ready(m);
    m->suspended = false;
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------------

void ee_kernel_init(s32 main_priority) {
  if (g_running) return;
  ee_memory_init();
  // Stays locked after this function returns: the caller becomes the main thread and holds the
  // baton. Being thread_local, it is still owned if the kernel is started again on the same host
  // thread.
  static thread_local std::unique_lock<std::mutex> main_lock(g_mx, std::defer_lock);
  if (!main_lock.owns_lock()) main_lock.lock();
  tl_lock = &main_lock;
  for (auto& t : g_threads) {
    t.st = St::Free;
    t.has_host = false;
  }
  for (auto& s : g_semas) s = KSema{};
  for (auto& v : g_intc_handlers) v.clear();
  for (auto& v : g_dmac_handlers) v.clear();
  for (auto& e : g_intc_enabled) e = false;
  for (auto& e : g_dmac_enabled) e = false;
  g_intc_pending = g_dmac_pending = 0;
  g_intr_enabled = true;
  g_in_handler = false;
  g_vblanks = 0;
  g_vsync_pending = false;
  g_vblank_hooks.clear();
  g_frame_hook = nullptr;
  g_exit_requested = false;
  t0_mode = t0_comp = t0_hold = t0_written = 0;
  t0_origin = 0;
  t0_overflows_seen = 0;
  g_bus.clear();
  // Timer 0 is an ordinary bus range, so it has to be mapped after g_bus is cleared.
  ee_bus_map(0x10000000u, 0x800, t0_read, t0_write);
  KThread* m = &g_threads[1];
  m->id = 1;
  m->prio = main_priority;
  m->suspended = false;
  m->wakeups = 0;
  m->in_entry = false;
  make_ready(m);
  g_cur = m;
  g_running = true;
}

bool ee_kernel_running() { return g_running; }

// Call it from the main thread: every other thread in use is made to unwind and is joined, one
// after another, each handing the baton back before the next is ended.
void ee_kernel_shutdown() {
  if (!g_running) return;
  KThread* self = g_cur;
  g_exit_requested = false;
  for (s32 i = 2; i < EE_MAX_THREADS; ++i) {
    KThread* t = &g_threads[i];
    if (t->st == St::Free) continue;
    if (t->in_entry) t->unwind = true;
    t->st = St::Dormant;
    end_host(self, t);
    t->st = St::Free;
  }
  g_cur = &g_threads[1];
  g_threads[1].st = St::Free;
  g_running = false;
}

// ---- threads ----

s32 CreateThread(ThreadParam* p) {
  // Priorities run from 0 to 127. The new thread is Dormant and has no host thread until
  // StartThread.
  if (!p || !p->entry || p->initPriority < 0 || p->initPriority > 127) return -1;
  for (s32 i = 2; i < EE_MAX_THREADS; ++i) {
    KThread* t = &g_threads[i];
    if (t->st != St::Free) continue;
    t->id = i;
    t->st = St::Dormant;
    t->suspended = false;
    t->prio = p->initPriority;
    t->wakeups = 0;
    t->entry = p->entry;
    t->arg = nullptr;
    t->unwind = t->deleted = false;
    t->in_entry = false;
    return i;
  }
  return -1;
}

s32 DeleteThread(s32 tid) {
  KThread* t = find(tid);
  if (!t || t == g_cur || t->id == 1 || t->st != St::Dormant) return -1;
  // A terminated thread may still have a blocked stack; end_host lets it unwind before the slot is
  // freed.
  end_host(g_cur, t);
  t->st = St::Free;
  return tid;
}

s32 StartThread(s32 tid, void* arg) {
  KThread* t = find(tid);
  if (!t || t->st != St::Dormant) return -1;
  t->arg = arg;
  t->wakeups = 0;
  t->suspended = false;
  make_ready(t);
  // A new host thread first blocks on g_mx, which the caller holds, so creating it does not make
  // it run early.
  if (!t->has_host) {
    t->has_host = true;
    t->host = std::thread(host_body, t);
  }
  preempt_check(g_cur);
  check_exit(g_cur);
  return tid;
}

void ExitThread() {
  KThread* self = g_cur;
  if (self->id == 1) return;  // the main thread has nowhere to go
  // Set before the throw so that host_body finds the thread Dormant already; a plain return from
  // the entry arrives there still Ready.
  self->st = St::Dormant;
  throw Unwind{};
}

// Marks the thread and returns without switching. Its stack stays as it is until a restart, a
// deletion or the shutdown gives it the baton.
s32 TerminateThread(s32 tid) {
  KThread* t = find(tid);
  if (!t || t == g_cur || t->id == 1 || t->st == St::Dormant) return -1;
  if (t->st == St::WaitSema) {
    auto& w = g_semas[t->wait_sema].waiters;
    w.erase(std::remove(w.begin(), w.end(), t->id), w.end());
  }
  t->st = St::Dormant;
  t->suspended = false;
  if (t->in_entry) t->unwind = true;
  return tid;
}

s32 GetThreadId() { return g_cur ? g_cur->id : 1; }

s32 SleepThread() {
  KThread* self = g_cur;
  // Two wakeups received while awake let the next two sleeps return at once; the third blocks.
  if (self->wakeups > 0) {
    --self->wakeups;
    ee_interrupt_point();
    return self->id;
  }
  self->st = St::WaitSleep;
  schedule(self);
  check_exit(self);
  return self->id;
}

static s32 wakeup(s32 tid, bool from_handler) {
  KThread* t = find(tid);
  if (!t || t == g_cur || t->st == St::Dormant) return -1;
  if (t->st == St::WaitSleep) {
    make_ready(t);
    if (!from_handler && !g_in_handler) preempt_check(g_cur);
  } else {
    // Also taken by a thread blocked on a semaphore: the wakeup does not end that wait but is kept
    // for its next sleep.
    ++t->wakeups;
  }
  return tid;
}
s32 WakeupThread(s32 tid) {
  s32 r = wakeup(tid, false);
  check_exit(g_cur);
  return r;
}
s32 iWakeupThread(s32 tid) { return wakeup(tid, true); }

s32 CancelWakeupThread(s32 tid) {
  KThread* t = find(tid);
  if (!t) return -1;
  s32 n = t->wakeups;
  t->wakeups = 0;
  return n;
}
s32 iCancelWakeupThread(s32 tid) { return CancelWakeupThread(tid); }

s32 SuspendThread(s32 tid) {
  KThread* t = find(tid);
  if (!t || t->st == St::Dormant || t->suspended) return -1;
  t->suspended = true;
  // The state stays Ready, so ResumeThread only has to clear the flag. Inside a handler no switch
  // is made and the call returns.
  if (t == g_cur && !g_in_handler) {
    schedule(t);
    check_exit(t);
  }
  return t->id;
}
s32 iSuspendThread(s32 tid) {
  KThread* t = find(tid);
  if (!t || t->st == St::Dormant || t->suspended) return -1;
  t->suspended = true;
  return t->id;
}

s32 ResumeThread(s32 tid) {
  KThread* t = find(tid);
  if (!t || !t->suspended) return -1;
  t->suspended = false;
  // A resumed Ready thread joins the back of its priority; one still waiting stays waiting.
  if (t->st == St::Ready) t->ready_seq = ++g_seq;
  preempt_check(g_cur);
  check_exit(g_cur);
  return tid;
}
s32 iResumeThread(s32 tid) {
  KThread* t = find(tid);
  if (!t || !t->suspended) return -1;
  t->suspended = false;
  if (t->st == St::Ready) t->ready_seq = ++g_seq;
  return tid;
}

s32 ChangeThreadPriority(s32 tid, s32 prio) {
  KThread* t = find(tid);
  if (!t || prio < 0 || prio > 127) return -1;
  s32 old = t->prio;
  t->prio = prio;
  // The thread is queued again even when the priority is unchanged, which puts it behind its
  // peers.
  if (t->st == St::Ready) t->ready_seq = ++g_seq;
  if (!g_in_handler) preempt_check(g_cur);
  check_exit(g_cur);
  return old;
}

s32 RotateThreadReadyQueue(s32 prio) {
  KThread* self = g_cur;
  // Acts on the caller's own priority level; for another one it just returns. Example: a caller
  // with seq 4 and a peer with seq 7 at g_seq 9: the caller gets 10 and the peer runs.
  if (self->prio == prio && runnable(self)) {
    self->ready_seq = ++g_seq;
    KThread* best = pick();
    if (best != self) hand_over(self, best);
  }
  check_exit(self);
  return prio;
}

s32 ee_thread_status(s32 tid) {
  KThread* t = find(tid);
  if (!t) return -1;
  s32 s = 0;
  switch (t->st) {
    case St::Dormant: return THS_DORMANT;
    case St::Ready: s = t == g_cur ? THS_RUN : THS_READY; break;
    default: s = THS_WAIT; break;
  }
  // Suspension is folded into the base state: waiting becomes THS_WAITSUSPEND, ready or running
  // becomes THS_SUSPEND.
  if (t->suspended) s = s == THS_WAIT ? THS_WAITSUSPEND : THS_SUSPEND;
  return s;
}

s32 ee_thread_priority(s32 tid) {
  KThread* t = find(tid);
  return t ? t->prio : -1;
}

// ---- semaphores ----

s32 CreateSema(SemaParam* p) {
  if (!p || p->initCount < 0 || p->maxCount < 1 || p->initCount > p->maxCount) return -1;
  for (s32 i = 1; i < EE_MAX_SEMAS; ++i) {
    KSema& s = g_semas[i];
    if (s.used) continue;
    s = KSema{};
    s.used = true;
    s.count = p->initCount;
    s.init = p->initCount;
    s.max = p->maxCount;
    s.attr = p->attr;
    s.option = p->option;
    return i;
  }
  return -1;
}

s32 DeleteSema(s32 sid) {
  if (sid < 1 || sid >= EE_MAX_SEMAS || !g_semas[sid].used) return -1;
  for (s32 w : g_semas[sid].waiters) make_ready(&g_threads[w]);  // their waits fail
  // The slot is emptied before any switch, so a woken waiter finds it unused and its WaitSema
  // returns -1.
  g_semas[sid] = KSema{};
  preempt_check(g_cur);
  return sid;
}

static s32 signal(s32 sid, bool from_handler) {
  if (sid < 1 || sid >= EE_MAX_SEMAS || !g_semas[sid].used) return -1;
  KSema& s = g_semas[sid];
  // The oldest waiter receives the signal directly, and WaitSema does not decrement after waking.
  // With no waiter the count rises, and at the maximum the signal fails.
  if (!s.waiters.empty()) {
    s32 w = s.waiters.front();
    s.waiters.erase(s.waiters.begin());
    make_ready(&g_threads[w]);
    if (!from_handler && !g_in_handler) preempt_check(g_cur);
  } else if (s.count < s.max) {
    ++s.count;
  } else {
    return -1;
  }
  return sid;
}
s32 SignalSema(s32 sid) {
  s32 r = signal(sid, false);
  check_exit(g_cur);
  return r;
}
s32 iSignalSema(s32 sid) { return signal(sid, true); }

s32 WaitSema(s32 sid) {
  if (sid < 1 || sid >= EE_MAX_SEMAS || !g_semas[sid].used) return -1;
  KSema& s = g_semas[sid];
  KThread* self = g_cur;
  if (s.count > 0) {
    --s.count;
    // A wait that succeeds at once is still an interrupt point, so a loop of such waits does not
    // hold off the vertical blank.
    ee_interrupt_point();
    return sid;
  }
  s.waiters.push_back(self->id);
  self->st = St::WaitSema;
  self->wait_sema = sid;
  schedule(self);
  check_exit(self);
  return g_semas[sid].used ? sid : -1;
}

s32 PollSema(s32 sid) {
  if (sid < 1 || sid >= EE_MAX_SEMAS || !g_semas[sid].used) return -1;
  // Comes before the count is read, so a handler run here can signal the semaphore this poll is
  // looking for.
  ee_interrupt_point();
  KSema& s = g_semas[sid];
  if (s.count <= 0) return -1;
  --s.count;
  return sid;
}

// ---- interrupts ----

s32 DIntr() {
  bool was = g_intr_enabled;
  g_intr_enabled = false;
  return was ? 1 : 0;
}

// Like DIntr, returns 1 when the call changed the state and 0 when it did not. Interrupts held
// back meanwhile are delivered before it returns, then the timer's overdue overflows.
s32 EIntr() {
  bool was = g_intr_enabled;
  g_intr_enabled = true;
  deliver_interrupts();
  t0_update_overflows();
  return was ? 0 : 1;
}

static s32 add_handler(std::vector<Handler>* table, s32 count, s32 which, void* fn, s32 next) {
  if (which < 0 || which >= count || !fn) return -1;
  Handler h{g_next_hid++, fn};
  auto& v = table[which];
  // A negative `next` appends; any other value puts the handler in front of the whole list.
  if (next < 0)
    v.push_back(h);
  else
    v.insert(v.begin(), h);
  return h.id;
}
static s32 remove_handler(std::vector<Handler>* table, s32 count, s32 which, s32 hid) {
  if (which < 0 || which >= count) return -1;
  auto& v = table[which];
  for (auto it = v.begin(); it != v.end(); ++it)
    if (it->id == hid) {
      v.erase(it);
      return hid;
    }
  return -1;
}

s32 AddIntcHandler(s32 cause, IntcHandler handler, s32 next) {
  return add_handler(g_intc_handlers, INTC_COUNT, cause, reinterpret_cast<void*>(handler), next);
}
s32 RemoveIntcHandler(s32 cause, s32 hid) { return remove_handler(g_intc_handlers, INTC_COUNT, cause, hid); }
s32 AddDmacHandler(s32 channel, DmacHandler handler, s32 next) {
  return add_handler(g_dmac_handlers, DMAC_COUNT, channel, reinterpret_cast<void*>(handler), next);
}
s32 RemoveDmacHandler(s32 channel, s32 hid) { return remove_handler(g_dmac_handlers, DMAC_COUNT, channel, hid); }

static s32 set_enabled(bool* table, s32 count, s32 which, bool on) {
  if (which < 0 || which >= count) return -1;
  bool was = table[which];
  table[which] = on;
  // A cause raised while it was disabled is still pending and reaches its handlers now. The result
  // is 1 if the setting changed.
  if (on) deliver_interrupts();
  return was != on ? 1 : 0;
}
s32 EnableIntc(s32 cause) { return set_enabled(g_intc_enabled, INTC_COUNT, cause, true); }
s32 DisableIntc(s32 cause) { return set_enabled(g_intc_enabled, INTC_COUNT, cause, false); }
s32 EnableDmac(s32 channel) { return set_enabled(g_dmac_enabled, DMAC_COUNT, channel, true); }
s32 DisableDmac(s32 channel) { return set_enabled(g_dmac_enabled, DMAC_COUNT, channel, false); }
void ExitHandler() {}

void FlushCache(s32) {}
void iFlushCache(s32) {}
void SyncDCache(void*, void*) {}
void iSyncDCache(void*, void*) {}
void InvalidDCache(void*, void*) {}
void iInvalidDCache(void*, void*) {}

// Sets the bit without calling a handler; delivery waits for the next interrupt point, vertical
// blank or enabling call.
void ee_raise_intc(s32 cause) {
  if (cause >= 0 && cause < INTC_COUNT) g_intc_pending |= 1u << cause;
}
void ee_raise_dmac(s32 channel) {
  if (channel >= 0 && channel < DMAC_COUNT) g_dmac_pending |= 1u << channel;
}

void ee_interrupt_point() {
  if (!g_running) return;
  deliver_interrupts();
  KThread* self = g_cur;
  if (g_vsync_pending && self->id != 1 && !g_in_handler) {
    // Testing for 0 first keeps the unsigned budget from wrapping. With a budget of 3, the third
    // point brings the blank.
    if (g_vsync_budget == 0 || --g_vsync_budget == 0) {
      // The frame's idle time is used up: the vertical blank arrives and the waiting main thread,
      // which is more urgent, takes over.
      do_vblank();
      preempt_check(self);
    }
  }
}

void ee_wait_vsync() {
  KThread* self = g_cur;
  self->st = St::WaitVsync;
  g_vsync_pending = true;
  g_vsync_budget = g_vsync_budget_max;
  u64 before = g_vblanks;
  schedule(self);
  if (g_vblanks == before) do_vblank();  // defensive: the wait always ends at a vertical blank
  // Runs after the main thread has the baton back, and before a requested exit is thrown.
  if (self->id == 1 && g_frame_hook) g_frame_hook(g_vblanks);
  check_exit(self);
}

u64 ee_vblank_count() { return g_vblanks; }

// Time stands still between blanks and then jumps a whole field. It is computed from the total
// count, multiplying before dividing, so rounding does not add up: 60000 blanks are exactly 1001
// seconds.
u64 ee_bus_ticks() {
  // One NTSC field is 1001/60000 s.
  return g_vblanks * u64(EE_BUS_CLOCK) * 1001u / 60000u;
}

void ee_add_vblank_hook(VblankHook hook) { g_vblank_hooks.push_back(hook); }
void ee_set_frame_hook(FrameHook hook) { g_frame_hook = hook; }

// Only records the request. The main thread leaves at its next check_exit, and do_vblank wakes it
// if it is blocked.
void ee_request_exit(int code) {
  g_exit_requested = true;
  g_exit_code = code;
}
bool ee_exit_requested() { return g_exit_requested; }

// 0 is raised to 1, which brings the blank at the first counted point. The value is used from the
// next ee_wait_vsync on.
void ee_set_vsync_budget(u32 points) { g_vsync_budget_max = points ? points : 1; }

// ---- bus ----

void ee_bus_map(u32 base, u32 size, RegRead32 r32, RegWrite32 w32, RegRead64 r64, RegWrite64 w64) {
  // New ranges go in front and the first match wins, so a later mapping overrides an earlier one
  // where they overlap.
  g_bus.insert(g_bus.begin(), BusRange{base, size, r32, w32, r64, w64});
}

static const BusRange* bus_find(u32 addr) {
  // Comparing the offset avoids computing base + size, which would wrap to 0 for a range that ends
  // at the top of the address space.
  for (auto& r : g_bus)
    if (addr >= r.base && addr - r.base < r.size) return &r;
  return nullptr;
}

u32 ee_reg_read32(u32 addr) {
  // A program that spins on a register passes through here each time, so interrupts and the
  // vertical blank can still arrive.
  ee_interrupt_point();
  const BusRange* r = bus_find(addr);
  // Raises overflows that are due before the read, so the mode's flag is current.
  if ((addr == EE_T0_COUNT || addr == EE_T0_MODE) && !g_in_handler) t0_update_overflows();
  return r && r->r32 ? r->r32(addr) : 0;
}
void ee_reg_write32(u32 addr, u32 value) {
  const BusRange* r = bus_find(addr);
  if (r && r->w32) r->w32(addr, value);
}
u64 ee_reg_read64(u32 addr) {
  ee_interrupt_point();
  const BusRange* r = bus_find(addr);
  if (r && r->r64) return r->r64(addr);
  // A range without a 64-bit reader answers with its 32-bit value, zero-extended; an unmapped
  // address reads 0.
  return r && r->r32 ? r->r32(addr) : 0;
}
void ee_reg_write64(u32 addr, u64 value) {
  // Without a 64-bit writer the low 32 bits go to the 32-bit one, and a write to an unmapped
  // address is dropped.
  const BusRange* r = bus_find(addr);
  if (r && r->w64)
    r->w64(addr, value);
  else if (r && r->w32)
    r->w32(addr, u32(value));
}
