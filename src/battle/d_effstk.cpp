/*
 * Moves effect handles through load, instance creation and release on top of the D_EFFCTL calls.
 * Requests mostly set bits in a handle's state; a background process walks the handle list and
 * makes the load and create calls those bits ask for. Work that cannot be undone while running is
 * marked pending and settled when it completes. The process starts with the first registration and
 * is killed when the last handle goes.
 */
#include "battle/d_effstk.h"

#include <cstdio>

#include "battle/d_effctl.h"
#include "core/memory.h"
#include "core/vosttask.h"

ProcessRecord* d_effstk;

namespace {

EffStkWork* work() { return d_effstk ? static_cast<EffStkWork*>(d_effstk->data) : nullptr; }

void releaseInstance(EffStkHandle* h) {
  if (h->instance) D_EFFCTL_ReleaseInstance(h->instance);
  h->instance = nullptr;
  h->state &= u16(~EFFSTK_READY);
}

// Frees h, so no caller may touch it afterwards. The instance goes before the effect it was
// created from.
void D_EFFSTK_RemoveHandle(EffStkHandle* h) {
  if (h->state & EFFSTK_READY) releaseInstance(h);
  if (h->state & EFFSTK_LOADED) {
    D_EFFCTL_Release(h->id);
    h->id = 0xFFFF;
    h->state &= u16(~EFFSTK_LOADED);
  }
  if (EffStkWork* w = work()) {
    // Walking the address of each link lets the head and a middle handle be unlinked by the same
    // assignment.
    EffStkHandle** at = &w->head;
    while (*at && *at != h) at = &(*at)->next;
    if (*at) *at = h->next;
  }
  std::printf("handle:0x%08x\n", u32(uintptr_t(h)));
  custom_free(h);
  if (EffStkWork* w = work(); w && !w->head) {
    killProcess(d_effstk);
    d_effstk = nullptr;
  }
}

// The steps of one handle; false when the handle was removed.
bool step(EffStkHandle* h) {
  // A reference, so bits that releaseInstance clears show up here too. Stages fall through: if
  // both syncs return 0 at once, a fresh request goes 0x0C, 0x0D, 0x18, 0x1A, 0x30 in one call.
  u16& s = h->state;
  if ((s & EFFSTK_LOAD_REQ) && !(s & EFFSTK_LOADING)) {
    D_EFFCTL_Load(h->id);
    s |= EFFSTK_LOADING;
  }
  if ((s & EFFSTK_LOADING) && D_EFFCTL_SyncLoad(h->id) == 0) {
    s = u16((s | EFFSTK_LOADED) & ~(EFFSTK_LOADING | EFFSTK_LOAD_REQ));
    // Tested after LOADED is set, so the removal also releases the effect. h is freed here, hence
    // the immediate return.
    if (s & EFFSTK_REMOVE_PENDING) {
      D_EFFSTK_RemoveHandle(h);
      return false;
    }
    // Clearing LOADED also keeps the creation test below from passing.
    if (s & EFFSTK_UNLOAD_PENDING) {
      D_EFFCTL_Release(h->id);
      s &= u16(~(EFFSTK_LOADED | EFFSTK_UNLOAD_PENDING));
    }
  }
  if ((s & EFFSTK_INST_REQ) && !(s & EFFSTK_CREATING) && (s & EFFSTK_LOADED)) {
    h->instance = static_cast<EffInstance*>(D_EFFCTL_CreateInstance(h->id, h->subs));
    s |= EFFSTK_CREATING;
  }
  if ((s & EFFSTK_CREATING) && D_EFFCTL_SyncInstance(h->instance) == 0) {
    s = u16((s | EFFSTK_READY) & ~(EFFSTK_CREATING | EFFSTK_INST_REQ));
    if (s & EFFSTK_REMOVE_PENDING) {
      D_EFFSTK_RemoveHandle(h);
      return false;
    }
    if (s & EFFSTK_RELEASE_PENDING) {
      releaseInstance(h);
      s &= u16(~EFFSTK_RELEASE_PENDING);
    }
    if (s & EFFSTK_UNLOAD_PENDING) {
      releaseInstance(h);
      D_EFFCTL_Release(h->id);
      h->id = 0xFFFF;
      s &= u16(~(EFFSTK_LOADED | EFFSTK_UNLOAD_PENDING));
    }
  }
  return true;
}

ProcWord D_EFFSTK_Proc(ProcessRecord*) {
  EffStkWork* w = work();
  for (EffStkHandle* h = w ? w->head : nullptr; h;) {
    // Read before the step, which may free h.
    EffStkHandle* next = h->next;
    // The removal of the last handle ends this process: stop at once.
    const bool last = next == nullptr;
    if (!step(h) && (last || !d_effstk)) break;
    h = next;
  }
  return PROC_CONTINUE;
}

void D_EFFSTK_Destructor(ProcessRecord* p) {
  if (p->data) custom_free(p->data);
  p->data = nullptr;
  if (d_effstk == p) d_effstk = nullptr;
}

// A handle whose effect was let go by a deferred unload gets its effect back from its registration,
// so that a later request does not load an id outside the table.
void restoreId(EffStkHandle* h) {
  if (h->id == 0xFFFF) h->id = h->registeredId;
}

}  // namespace

// Starts no load; that waits for D_EFFSTK_RequestInstance. Handles join at the tail, so they are
// stepped in registration order. Returns null, with nothing left allocated, if memory or the
// process fails.
EffStkHandle* D_EFFSTK_Register(s32 id, s32 subs) {
  auto* h = static_cast<EffStkHandle*>(custom_calloc(1, sizeof(EffStkHandle), MEM_CATEGORY_GAME, "d_effstk", __LINE__));
  if (!h) return nullptr;
  h->id = u16(id);
  h->registeredId = u16(id);
  h->subs = u16(subs);
  std::printf("handle:0x%08x\n", u32(uintptr_t(h)));
  if (!d_effstk) {
    auto* w = static_cast<EffStkWork*>(custom_calloc(1, sizeof(EffStkWork), MEM_CATEGORY_GAME, "d_effstk", __LINE__));
    d_effstk = w ? startProcess("D_EFFSTK", 10, D_EFFSTK_Proc, D_EFFSTK_Destructor, w) : nullptr;
    if (!d_effstk) {
      if (w) custom_free(w);
      custom_free(h);
      return nullptr;
    }
  }
  EffStkHandle** at = &work()->head;
  while (*at) at = &(*at)->next;
  *at = h;
  return h;
}

void D_EFFSTK_RequestInstance(EffStkHandle* h) {
  if (!h) return;
  u16& s = h->state;
  restoreId(h);
  if (!(s & EFFSTK_LOADED)) {
    // A new request during a load cancels an earlier deferred unload.
    if (s & EFFSTK_LOADING) s &= u16(~EFFSTK_UNLOAD_PENDING);
    s |= EFFSTK_LOAD_REQ | EFFSTK_INST_REQ;
  } else if (!(s & EFFSTK_READY)) {
    if (s & EFFSTK_CREATING) s &= u16(~EFFSTK_RELEASE_PENDING);
    s |= EFFSTK_INST_REQ;
  }
}

s32 D_EFFSTK_ReadyInstance(const EffStkHandle* h) { return h && (h->state & EFFSTK_READY) ? 1 : 0; }

// The pointer is stored when creation begins, so it can be non-null before D_EFFSTK_ReadyInstance
// returns 1.
void* D_EFFSTK_GetInstance(const EffStkHandle* h) { return h ? h->instance : nullptr; }

void D_EFFSTK_ReleaseInstance(EffStkHandle* h) {
  if (!h) return;
  u16& s = h->state;
  if (s & EFFSTK_CREATING) s |= EFFSTK_RELEASE_PENDING;
  else if (s & EFFSTK_READY) releaseInstance(h);
  else s &= u16(~EFFSTK_INST_REQ);
}

void D_EFFSTK_Unload(EffStkHandle* h) {
  if (!h) return;
  u16& s = h->state;
  if (s & EFFSTK_LOADING) {
    s |= EFFSTK_UNLOAD_PENDING;
  } else if (s & EFFSTK_LOADED) {
    // An instance still being created holds back both releases; step makes them once creation
    // completes.
    if (s & EFFSTK_CREATING) {
      s |= EFFSTK_UNLOAD_PENDING;
      return;
    }
    if (s & EFFSTK_READY) releaseInstance(h);
    s &= u16(~EFFSTK_INST_REQ);
    D_EFFCTL_Release(h->id);
    s &= u16(~EFFSTK_LOADED);
  } else {
    s &= u16(~(EFFSTK_LOAD_REQ | EFFSTK_INST_REQ));
  }
}

// During a load or creation the handle stays listed until step frees it; otherwise it is freed at
// once.
void D_EFFSTK_Remove(EffStkHandle* h) {
  if (!h) return;
  if (h->state & (EFFSTK_LOADING | EFFSTK_CREATING)) h->state |= EFFSTK_REMOVE_PENDING;
  else D_EFFSTK_RemoveHandle(h);
}
