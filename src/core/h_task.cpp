/*
 * Runs a singly linked list of small tasks, calling each task's proc at most once per pass. New
 * tasks are appended after GlobalTaskWork.last, so they run in creation order, and a shared parity
 * bit, flipped when TaskLoop ends, tells which of them are still due. A killed task takes two more
 * visits: the first calls its destructor and marks it dead, the second unlinks and frees it.
 * InitTask comes first, then SetRootTask, since __SetTask returns null while last is null.
 */
#include "core/h_task.h"

#include <cstring>

#include "core/memory.h"

GlobalTaskWorkRecord GlobalTaskWork;

namespace {
inline u8 parity() { return GlobalTaskWork.flags & 1; }
inline u8 run_bit(const TaskRecord* t) { return (t->state & TASK_PARITY) ? 1 : 0; }
inline void set_run_bit(TaskRecord* t, u8 bit) {
  t->state = u8((t->state & ~TASK_PARITY) | (bit ? TASK_PARITY : 0));
}
inline u8 st(const TaskRecord* t) { return t->state & TASK_STATE_MASK; }
inline void set_st(TaskRecord* t, u8 s) { t->state = u8((t->state & ~TASK_STATE_MASK) | s); }
}  // namespace

void InitTask() {
  std::memset(&GlobalTaskWork, 0, sizeof GlobalTaskWork);
}

TaskRecord* SetRootTask(TaskFunc proc, TaskFunc destructor) {
  if (GlobalTaskWork.head.next) return nullptr;
  auto* t = static_cast<TaskRecord*>(custom_calloc(1, sizeof(TaskRecord), MEM_CATEGORY_GAME, "h_task", 137));
  if (!t) return nullptr;
  t->proc = proc;
  t->destructor = destructor;
  t->state = TASK_RUNNING;
  set_run_bit(t, parity() ^ 1);
  t->depth = 0;
  GlobalTaskWork.head.next = t;
  GlobalTaskWork.last = t;
  return t;
}

TaskRecord* __SetTask(TaskRecord* parent, TaskFunc proc, TaskFunc destructor, TaskRecord** handle) {
  if (!proc) return nullptr;
  TaskRecord* after = GlobalTaskWork.last;
  if (!after) return nullptr;  // the root task must exist
  auto* t = static_cast<TaskRecord*>(custom_calloc(1, sizeof(TaskRecord), MEM_CATEGORY_GAME, "h_task", 193));
  if (!t) return nullptr;
  t->proc = proc;
  t->destructor = destructor;
  t->parent = parent;
  t->handle = handle;
  t->state = TASK_RUNNING;
  // The opposite of the current parity: a task created between passes runs in the next pass, and
  // one created during a pass runs in it when the pass has not reached it yet.
  set_run_bit(t, parity() ^ 1);
  if (parent) {
    t->depth = u8(parent->depth + 1);
  } else {
    t->state |= TASK_NO_PARENT;
    t->depth = 16;
  }
  t->next = after->next;
  after->next = t;
  GlobalTaskWork.last = t;
  return t;
}

void KillTask(TaskRecord* task) {
  if (!task) return;
  // A second kill must not turn a dead task back into TASK_KILL, or its destructor would run
  // twice.
  if (st(task) == TASK_KILL || st(task) == TASK_DEAD) return;
  set_st(task, TASK_KILL);
  task->proc = nullptr;
}

void HeapFreeAndCleateValue(void** p) {
  if (!p) return;
  custom_free(*p);
  *p = nullptr;
}

// Works from inside TaskLoop only: the list has no back links, so the cursor has to be the record
// just before this one.
void FreeTaskMember(TaskRecord* task) {
  for (auto& b : task->buffers)
    if (b) HeapFreeAndCleateValue(&b);
  if (task->work) HeapFreeAndCleateValue(&task->work);
  TaskRecord* cursor = GlobalTaskWork.cursor;
  cursor->next = task->next;
  if (GlobalTaskWork.last == task) GlobalTaskWork.last = cursor;
  if (task->handle) *task->handle = nullptr;
  custom_free(task);
}

void TaskLoop() {
  GlobalTaskWork.cursor = &GlobalTaskWork.head;
  TaskRecord* t = GlobalTaskWork.head.next;
  while (t) {
    // A task whose parent has lost its proc is killed, and its destructor run, in this same visit.
    // The parent link is dropped because that record will soon be freed; for the same reason the
    // state tests come before the read of parent->proc.
    if (t->parent && !(t->state & TASK_NO_PARENT) && st(t) != TASK_KILL && st(t) != TASK_DEAD &&
        !t->parent->proc) {
      t->parent = nullptr;
      set_st(t, TASK_KILL);
    }
    switch (st(t)) {
      case TASK_DEAD: {
        TaskRecord* n = t->next;
        FreeTaskMember(t);
        t = n;
        continue;  // the cursor stays
      }
      case TASK_KILL:
        t->proc = nullptr;
        if (t->destructor) t->destructor(t, t->state);
        set_st(t, TASK_DEAD);
        break;
      case TASK_RUNNING:
        if (!t->proc) {
          set_st(t, TASK_KILL);
        } else if (run_bit(t) != parity()) {
          set_run_bit(t, parity());
          t->proc(t, t->state);
        }
        break;
      default: break;
    }
    GlobalTaskWork.cursor = t;
    t = t->next;
  }
  GlobalTaskWork.flags ^= 1;
}
