// The process scheduler. Three lists (starting, running, ending), each sorted by ascending priority
// with equal priorities in insertion order; a record lives in exactly one of them, named by its list
// state. Processes also form a tree used to end subtrees, derive child priorities and set flags.
#include "core/vosttask.h"

#include <cstdio>
#include <initializer_list>
#include <cstring>

#include "core/hh_pad.h"
#include "core/memory.h"
#include "core/vost_assert.h"

// Drives cooperative processes, one step each per processMain() call: starting records are
// promoted, the running list is walked in priority order, and ended records are counted down and
// freed. Killing or ending a process only moves its record to the ending list, so pointers held by
// the running walk stay readable until the last pass of the frame. The list links decide when a
// process runs, while the separate tree links decide what ends with it. The camera and 3D draw
// switches make the running pass skip whole priority bands.
ProcessRecord* startinglistf;
ProcessRecord* startinglistl;
s32 startinglistcnt;
ProcessRecord* runninglistf;
ProcessRecord* runninglistl;
s32 runninglistcnt;
ProcessRecord* endinglistf;
ProcessRecord* endinglistl;
s32 endinglistcnt;

u32 vostCameraFlag;
s32 vost3dDrawDisable;

namespace {

const ProcFunc PROC_NONE_END = reinterpret_cast<ProcFunc>(PROC_END);

struct List {
  ProcessRecord** first;
  ProcessRecord** last;
  s32* count;
};

// Any other state yields null pointers, which list_remove() takes as the sign of a corrupt record.
List list_of(u32 state) {
  switch (state) {
    case PROC_STATE_STARTING: return {&startinglistf, &startinglistl, &startinglistcnt};
    case PROC_STATE_RUNNING: return {&runninglistf, &runninglistl, &runninglistcnt};
    case PROC_STATE_ENDING: return {&endinglistf, &endinglistl, &endinglistcnt};
  }
  return {nullptr, nullptr, nullptr};
}

inline u32 state_of(const ProcessRecord* p) { return p->flags & PROC_STATE_MASK; }
inline void set_state(ProcessRecord* p, u32 s) { p->flags = (p->flags & ~PROC_STATE_MASK) | s; }

// The walk steps past equal priorities: inserting 20 into 10, 20, 20, 30 lands just before 30. The
// record must already be out of its former list, because its links are overwritten here.
void ordered_insert(ProcessRecord* p, u32 state) {
  List l = list_of(state);
  ProcessRecord* at = *l.first;
  while (at && at->priority <= p->priority) at = at->next;
  ProcessRecord* before = at ? at->prev : *l.last;
  p->prev = p->prevOld = before;
  p->next = at;
  if (before)
    before->next = p;
  else
    *l.first = p;
  if (at) {
    at->prev = at->prevOld = p;
  } else {
    *l.last = p;
  }
  // Only the running list maintains runPrev, so a record that moves on to the ending list still
  // knows its last running predecessor, which processMain() needs.
  if (state == PROC_STATE_RUNNING) {
    p->runPrev = before;
    if (at) at->runPrev = p;
  }
  set_state(p, state);
  // Triggers only on the insert that brings the count to 10001, after the record has been linked.
  if (++*l.count == PROC_LIST_LIMIT + 1) VOST_ASSERT_FAIL();
}

// Leaves the state bits and the removed record's own runPrev as they were; next and prev are
// cleared, so callers that walk a list must fetch the neighbour first.
bool list_remove(ProcessRecord* p) {
  u32 state = state_of(p);
  List l = list_of(state);
  if (!l.first) {
    VOST_ABORT("Process stat Invalid!!");
    return false;
  }
  ProcessRecord* before = p->prev;
  ProcessRecord* after = p->next;
  if (before)
    before->next = after;
  else
    *l.first = after;
  if (after) {
    after->prev = after->prevOld = before;
    // The successor's chain has to skip the removed record, or a later walk back would pass
    // through one that has left.
    if (state == PROC_STATE_RUNNING) after->runPrev = before;
  } else {
    *l.last = before;
  }
  p->next = p->prev = nullptr;
  --*l.count;
  return true;
}

void move_to(ProcessRecord* p, u32 state) {
  if (list_remove(p)) ordered_insert(p, state);
}

bool in_list(ProcessRecord* head, const ProcessRecord* p) {
  for (ProcessRecord* q = head; q; q = q->next)
    if (q == p) return true;
  return false;
}

// Moves a starting or running process to the ending list, keeping its end delay.
void end_one(ProcessRecord* p) {
  u32 s = state_of(p);
  if (s == PROC_STATE_STARTING || s == PROC_STATE_RUNNING) move_to(p, PROC_STATE_ENDING);
}

// Moves children before their parents. Only list links change, so the recursion can go on through
// the tree, even below processes that are already ending.
void end_descendants(ProcessRecord* p) {
  for (ProcessRecord* c = p->child; c; c = c->sibling) {
    end_descendants(c);
    end_one(c);
  }
}

void neutral_pads() {
  std::memset(padinfo, 0, sizeof padinfo);
  // The stick axes rest at 128, so zeroing alone would not leave the pad neutral.
  for (auto& pad : padinfo) pad.lx = pad.ly = pad.rx = pad.ry = 128;
}

// Runs one process; true while it is still in the running list.
bool RunProcess_(ProcessRecord* p) {
  // Skipped processes stay in the list and their frameCount stands still. Priority 2113, for
  // instance, is skipped when the camera failed but still runs when only 3D drawing is off, as
  // that band stops at 2079.
  if ((vostCameraFlag & VOST_DRAW_CAMERA_FAILED) && p->priority >= 1044 && p->priority < 5262) return true;
  if (vost3dDrawDisable && p->priority >= 1045 && p->priority < 2080) return true;
  if (p->flags & PROC_FLAG_STOPPED) return true;
  // padinfo is refilled before each call, so whatever one process does to it cannot reach the
  // next.
  if (p->flags & PROC_FLAG_NEUTRAL_PAD)
    neutral_pads();
  else
    std::memcpy(padinfo, pADiNFO, sizeof padinfo);
  if (!p->proc || p->proc == PROC_NONE_END) {
    ++p->frameCount;
    return true;
  }
  ProcWord r = p->proc(p);
  // PROC_END is stored as well, so an ended process no longer holds its old function and handle
  // checks on proc fail from then on.
  if (r != PROC_CONTINUE) p->proc = reinterpret_cast<ProcFunc>(r);
  if (r == PROC_END && state_of(p) == PROC_STATE_RUNNING) {
    end_one(p);
    end_descendants(p);
    return false;
  }
  // The process was killed during its own call; killProcess() has already moved its descendants.
  if (state_of(p) == PROC_STATE_ENDING) return false;
  ++p->frameCount;
  return state_of(p) == PROC_STATE_RUNNING;
}

void change_flags(ProcessRecord* p, u32 flags, s32 mode, bool set) {
  // Keeps the list state in the low four bits, and the top four bits, out of callers' reach.
  u32 mask = flags & 0x0FFFFFF0u;
  auto apply = [&](ProcessRecord* q) {
    if (set)
      q->flags |= mask;
    else
      q->flags &= ~mask;
  };
  struct Walk {
    static void subtree(ProcessRecord* q, decltype(apply)& f) {
      f(q);
      for (ProcessRecord* c = q->child; c; c = c->sibling) subtree(c, f);
    }
  };
  if (mode < 0 || mode > 3) {
    VOST_ASSERT_FAIL();
    return;
  }
  // Mode 0 is p alone, 1 everyone but p, 2 p with its subtree, 3 everyone. Only mode 3 has no use
  // for p; mode 1 without p goes on and reaches every record.
  if (!p && mode != 3) {
    VOST_ASSERT_FAIL();
    if (mode != 1) return;
  }
  switch (mode) {
    case 0: apply(p); break;
    case 2: Walk::subtree(p, apply); break;
    case 1:
    case 3:
      for (ProcessRecord* head : {startinglistf, runninglistf, endinglistf})
        for (ProcessRecord* q = head; q; q = q->next)
          if (mode == 3 || q != p) apply(q);
      break;
  }
}

}  // namespace

// The zeroed record has no start delay, so it enters the running list before this returns. Started
// during the running pass with a priority equal to or above the current process's, it is still
// reached in the same frame.
ProcessRecord* startProcess(const char* name, u32 priority, ProcFunc proc, DellFunc dell, void* data) {
  auto* p = static_cast<ProcessRecord*>(custom_malloc(sizeof(ProcessRecord), MEM_CATEGORY_GAME, "vostTask", 998));
  if (!p) {
    VOST_ASSERT_FAIL();
    return nullptr;
  }
  std::memset(p, 0, sizeof *p);
  if (!name || !*name) VOST_ASSERT_FAIL();
  s32 sum = 0;
  size_t i = 0;
  // Names are cut to 23 characters and the sum covers only the kept ones, so a longer name can be
  // found only by its first 23.
  for (; name && name[i] && i < sizeof p->name - 1; ++i) {
    p->name[i] = name[i];
    sum += static_cast<s8>(name[i]);
  }
  p->name[i] = 0;
  p->nameSum = sum;
  p->priority = priority;
  // Counted down at the end of each frame: a process ended during frame N goes to 1 in that frame
  // and is freed in frame N+1.
  p->endDelay = 2;
  p->proc = proc;
  p->dell = dell;
  p->data = data;
  ordered_insert(p, PROC_STATE_STARTING);
  if (p->startDelay == 0) {
    move_to(p, PROC_STATE_RUNNING);
    p->userCount = 0;
    p->frameCount = 0;
  }
  return p;
}

ProcessRecord* regProcess(ProcessRecord* parent, const char* name, u32 priority, ProcFunc proc, DellFunc dell,
                          void* data) {
  ProcessRecord* p = startProcess(name, priority, proc, dell, data);
  linkProcess(parent, p);
  return p;
}

// Takes one more than the highest ancestor priority within 1024 of base, so a child runs after
// those ancestors. With base 2113, ancestors at 500 and 2113 give 2114; without one in the band
// the child gets base itself.
ProcessRecord* regProcess__(ProcessRecord* parent, u32 base, const char* name, ProcFunc proc, DellFunc dell,
                            void* data) {
  bool found = false;
  u32 best = 0;
  for (ProcessRecord* a = parent; a; a = a->parent) {
    if (a->priority >= base && a->priority - base < 1024 && (!found || a->priority > best)) {
      best = a->priority;
      found = true;
    }
  }
  return regProcess(parent, name, found ? best + 1 : base, proc, dell, data);
}

// The list search comes before any read of the record, since the handle may be stale. Killing a
// process that is already ending just renews its delay.
s32 killProcess(ProcessRecord* p) {
  if (!p || p == reinterpret_cast<ProcessRecord*>(-1) || !existProcess(p)) {
    VOST_ABORT("ProcessID invalid!!\n");
    return 0;
  }
  u32 s = state_of(p);
  if (s == PROC_STATE_ENDING) {
    p->endDelay = 2;
    return 1;
  }
  p->endDelay = 2;
  move_to(p, PROC_STATE_ENDING);
  end_descendants(p);
  return 1;
}

// A record counts as existing only while it is found in one of the lists: a handle that was freed is
// never dereferenced here.
s32 existProcess(ProcessRecord* p) {
  if (!p) return 0;
  return in_list(runninglistf, p) || in_list(startinglistf, p) || in_list(endinglistf, p) ? 1 : 0;
}

// Returns 0 for a handle in no list, otherwise the state value 1 to 3.
s32 getProcessStat(ProcessRecord* p) {
  if (!existProcess(p)) return 0;
  u32 s = state_of(p);
  if (s < 1 || s > 3) {
    std::printf("Process stat Invalid!!\n");
    VOST_ASSERT_FAIL();
    return 0;
  }
  return s32(s);
}

// Ending processes are searched too, last, so a match may be about to disappear.
ProcessRecord* searchProcessName(const char* name) {
  if (!name) return nullptr;
  size_t len = std::strlen(name);
  s32 sum = 0;
  for (size_t i = 0; i < len; ++i) sum += static_cast<s8>(name[i]);
  for (ProcessRecord* head : {startinglistf, runninglistf, endinglistf}) {
    for (ProcessRecord* q = head; q; q = q->next) {
      // The sum is only a quick filter: "ab" and "ba" both give 195, so the characters still have
      // to be compared.
      if (q->nameSum != sum) continue;
      // Compared from the terminating NUL down to the first character.
      if (len >= sizeof q->name) continue;
      size_t i = len + 1;
      while (i > 0 && q->name[i - 1] == name[i - 1]) --i;
      if (i == 0) return q;
    }
  }
  return nullptr;
}

void* getProcessData(ProcessRecord* p) { return p ? p->data : nullptr; }

void setProcessFlag(ProcessRecord* p, u32 flags, s32 mode) { change_flags(p, flags, mode, true); }
void resetProcessFlag(ProcessRecord* p, u32 flags, s32 mode) { change_flags(p, flags, mode, false); }

// Appends at the tail, keeping siblings in link order, and takes the process from its former
// parent first.
void linkProcess(ProcessRecord* parent, ProcessRecord* p) {
  if (!parent || !p) return;
  if (p->parent) unlinkProcess(p);
  p->parent = parent;
  p->sibling = nullptr;
  if (!parent->child) {
    parent->child = p;
    return;
  }
  ProcessRecord* c = parent->child;
  while (c->sibling) c = c->sibling;
  c->sibling = p;
}

void unlinkProcess(ProcessRecord* p) {
  if (!p) return;
  ProcessRecord* parent = p->parent;
  if (!parent) {
    if (p->sibling) VOST_ASSERT_FAIL();
    return;
  }
  if (parent->child == p) {
    parent->child = p->sibling;
  } else {
    for (ProcessRecord* c = parent->child; c; c = c->sibling)
      if (c->sibling == p) {
        c->sibling = p->sibling;
        break;
      }
  }
  p->parent = nullptr;
  p->sibling = nullptr;
}

// The children become parentless but keep running; each sibling link is read before it is cleared.
void unlinkProcessC(ProcessRecord* p) {
  if (!p) return;
  ProcessRecord* c = p->child;
  while (c) {
    ProcessRecord* n = c->sibling;
    c->parent = nullptr;
    c->sibling = nullptr;
    c = n;
  }
  p->child = nullptr;
}

namespace {

// An ended process leaves its list and its tree, has its delete function run and gives its memory back.
void free_ended(ProcessRecord* p) {
  // Leaving the list first means existProcess() already denies the record while its delete
  // function runs, yet its tree links and data are still intact for that function.
  list_remove(p);
  if (p->dell) p->dell(p);
  set_state(p, PROC_STATE_NONE);
  unlinkProcess(p);
  unlinkProcessC(p);
  custom_free(p);
}

}  // namespace

s32 processMain() {
  // Starting list: promote what has waited long enough.
  for (ProcessRecord* p = startinglistf; p;) {
    // Fetched before the move, which relinks the record into another list.
    ProcessRecord* n = p->next;
    if (p->startDelay > 0) --p->startDelay;
    if (p->startDelay == 0) {
      move_to(p, PROC_STATE_RUNNING);
      p->userCount = 0;
      p->frameCount = 0;
    }
    p = n;
  }
  // Running pass. A process may create, kill and re-link others during its run; when the one that
  // ran has left the list, the walk resumes after the nearest predecessor that is still running.
  for (ProcessRecord* p = runninglistf; p;) {
    // Saved before the call, because ending rewrites p's links. If in A, B, C, D process C kills B
    // and ends, the walk goes from B by runPrev to A and resumes at D.
    ProcessRecord* b = p->prev;
    if (RunProcess_(p)) {
      p = p->next;
      continue;
    }
    ProcessRecord* q = b;
    while (q && state_of(q) != PROC_STATE_RUNNING) q = q->runPrev;
    p = q ? q->next : runninglistf;
  }
  // Ending list: delete what has waited long enough.
  for (ProcessRecord* p = endinglistf; p;) {
    ProcessRecord* n = p->next;
    if (p->endDelay > 0) --p->endDelay;
    if (p->endDelay == 0) free_ended(p);
    p = n;
  }
  return 1;
}

// Only 1 turns 3D drawing on; any other value turns it off.
void vost3dDrawFlag(s32 on) { vost3dDrawDisable = on == 1 ? 0 : 1; }
s32 getVost3dDrawFlag() { return vost3dDrawDisable ? 0 : 1; }
u32 getVostDrawStat() { return vostCameraFlag; }
void setVostDrawStat(u32 bits, s32 on) {
  if (on == 1)
    vostCameraFlag |= bits;
  else
    vostCameraFlag &= ~bits;
}

// Must be called from outside processMain(), as it frees at once the records its walks hold. The
// final loop rereads the list head, so processes killed by a delete function are freed too.
void vost_task_reset() {
  for (ProcessRecord* head : {startinglistf, runninglistf}) {
    for (ProcessRecord* p = head; p;) {
      ProcessRecord* n = p->next;
      p->endDelay = 1;
      move_to(p, PROC_STATE_ENDING);
      p = n;
    }
  }
  while (endinglistf) free_ended(endinglistf);
  vostCameraFlag = 0;
  vost3dDrawDisable = 0;
}

ProcessRecord* vostClosedScreen(ProcessRecord* parent, const char* name) {
  return regProcess__(parent, 2113, name, [](ProcessRecord*) -> ProcWord { return PROC_END; }, nullptr, nullptr);
}
