// The process scheduler: every screen, controller, loader and draw pass is a process of it.
#pragma once
#include <cstdint>

#include "platform/types.h"

struct ProcessRecord;

// A per-frame function returns a word: 0 to go on, -1 to end the process and its descendants, or the
// function to call from the next frame on (see proc_next).
using ProcWord = intptr_t;
using ProcFunc = ProcWord (*)(ProcessRecord* self);
using DellFunc = void (*)(ProcessRecord* self);

inline ProcWord proc_next(ProcFunc next) { return reinterpret_cast<ProcWord>(next); }
constexpr ProcWord PROC_CONTINUE = 0;
constexpr ProcWord PROC_END = -1;

// List states (flags bits 0-3) and caller flags.
enum : u32 {
  PROC_STATE_NONE = 0,
  PROC_STATE_STARTING = 1,
  PROC_STATE_RUNNING = 2,
  PROC_STATE_ENDING = 3,
  PROC_STATE_MASK = 0xF,
  PROC_FLAG_NEUTRAL_PAD = 0x10,
  PROC_FLAG_STOPPED = 0x20,
};

struct ProcessRecord {
  char name[24];
  s32 nameSum;       // sum of the name's bytes taken as signed: the first key of the search
  u32 flags;         // list state, caller flags
  u32 priority;      // place in the frame (unsigned order)
  s32 userCount;     // the caller's own counter, zeroed on entering the running list
  u32 frameCount;    // frames run
  s32 startDelay;
  s32 endDelay;
  ProcFunc proc;     // 0 or -1: none
  DellFunc dell;
  void* data;
  ProcessRecord* next;
  ProcessRecord* prev;
  ProcessRecord* prevOld;   // mirror of prev; keeps the last predecessor after leaving a list
  ProcessRecord* parent;
  ProcessRecord* child;     // first child
  ProcessRecord* sibling;   // next sibling
  ProcessRecord* runPrev;   // predecessor in the running list as it last stood (for the pass's walk)
};

constexpr s32 PROC_LIST_LIMIT = 10000;

ProcessRecord* startProcess(const char* name, u32 priority, ProcFunc proc, DellFunc dell, void* data);
ProcessRecord* regProcess(ProcessRecord* parent, const char* name, u32 priority, ProcFunc proc, DellFunc dell,
                          void* data);
ProcessRecord* regProcess__(ProcessRecord* parent, u32 base, const char* name, ProcFunc proc, DellFunc dell,
                            void* data);
s32 killProcess(ProcessRecord* p);
s32 existProcess(ProcessRecord* p);
s32 getProcessStat(ProcessRecord* p);
ProcessRecord* searchProcessName(const char* name);
void* getProcessData(ProcessRecord* p);
void setProcessFlag(ProcessRecord* p, u32 flags, s32 mode);
void resetProcessFlag(ProcessRecord* p, u32 flags, s32 mode);
void linkProcess(ProcessRecord* parent, ProcessRecord* p);
void unlinkProcess(ProcessRecord* p);
void unlinkProcessC(ProcessRecord* p);
s32 processMain();
// A process that ends at its first run: what a screen that is not built yet starts in its place.
ProcessRecord* vostClosedScreen(ProcessRecord* parent, const char* name);

// Draw switches consulted by the scheduler.
extern u32 vostCameraFlag;
extern s32 vost3dDrawDisable;
void vost3dDrawFlag(s32 on);
s32 getVost3dDrawFlag();
u32 getVostDrawStat();
void setVostDrawStat(u32 bits, s32 on);
constexpr u32 VOST_DRAW_CAMERA_FAILED = 0x40000000u;

// Scheduler lists (first, last, count).
extern ProcessRecord* startinglistf;
extern ProcessRecord* startinglistl;
extern s32 startinglistcnt;
extern ProcessRecord* runninglistf;
extern ProcessRecord* runninglistl;
extern s32 runninglistcnt;
extern ProcessRecord* endinglistf;
extern ProcessRecord* endinglistl;
extern s32 endinglistcnt;

// Deletes every process at once (each delete function runs): for tests and a clean shutdown.
void vost_task_reset();
