// The light task list: a second, simpler scheduler for short animation jobs, run once per frame by
// the 2D sprite pass. No priorities, no names; order is list order.
#pragma once
#include "platform/types.h"

struct TaskRecord;
using TaskFunc = void (*)(TaskRecord* task, u8 state);

enum : u8 {
  TASK_RUNNING = 0x01,
  TASK_KILL = 0x04,
  TASK_DEAD = 0x08,
  TASK_STATE_MASK = 0x0F,
  TASK_NO_PARENT = 0x20,
  TASK_PARITY = 0x40,
};

struct TaskRecord {
  TaskFunc proc;        // 0: the task is to be killed
  TaskFunc destructor;
  TaskRecord* parent;
  TaskRecord* next;
  void* work;
  u8 state;
  u8 depth;
  TaskRecord** handle;  // the owner's variable, cleared when the task is freed
  void* buffers[4];
};

struct GlobalTaskWorkRecord {
  TaskRecord* cursor;
  TaskRecord* last;
  TaskRecord head;
  u8 flags;  // bit 0: pass parity
};
extern GlobalTaskWorkRecord GlobalTaskWork;

void InitTask();
TaskRecord* SetRootTask(TaskFunc proc, TaskFunc destructor);
TaskRecord* __SetTask(TaskRecord* parent, TaskFunc proc, TaskFunc destructor, TaskRecord** handle);
void KillTask(TaskRecord* task);
void TaskLoop();
void FreeTaskMember(TaskRecord* task);
void HeapFreeAndCleateValue(void** p);
