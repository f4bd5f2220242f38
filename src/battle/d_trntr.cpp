/*
 * Runs the trap turn as a small state machine whose to-do list is the BTLTRG_NOT_ACTED flag on the
 * battle's own targets. Starting the process sets the flag on each trap; state 0 takes the first
 * trap still carrying it, clears it and fires, and state 1 waits before going back to state 0. The
 * process ends itself when no flagged trap is left.
 */
#include "battle/d_trntr.h"

#include "battle/d_btlctl.h"
#include "battle/d_btltrg.h"
#include "battle/d_btlwk.h"
#include "battle/pending.h"
#include "core/memory.h"

const u8 TrapBurnerDir[7] = {3, 2, 1, 0, 3, 2, 1};

namespace {

constexpr u32 kCategory = 0x40000;

TrnTrWork* work(ProcessRecord* p) { return p ? static_cast<TrnTrWork*>(getProcessData(p)) : nullptr; }

// The first trap target, in list order, that has not fired this turn.
BtlTarget* next_trap() {
  BtlCtlWork* c = D_BTLCTL_GetCtlWork();
  if (!c || !c->head) return nullptr;
  for (BtlTargetNode* n = c->head->next; n && n != c->tail; n = n->next)
    if (n->target && n->target->type == BTLTRG_TRAP && (n->target->flags & BTLTRG_NOT_ACTED)) return n->target;
  return nullptr;
}

}  // namespace

ProcessRecord* D_TRNTR_StartProc(ProcessRecord* parent) {
  auto* w = static_cast<TrnTrWork*>(custom_calloc(1, sizeof(TrnTrWork), kCategory, "d_trntr.cpp", __LINE__));
  if (!w) return nullptr;
  ProcessRecord* p = regProcess__(parent, 10, "D_TRNTR", D_TRNTR_Proc, D_TRNTR_ProcDestroy, w);
  if (!p) {
    custom_free(w);
    return nullptr;
  }
  // The flags are set only once the process exists, so a failed start leaves the targets
  // untouched.
  if (BtlCtlWork* c = D_BTLCTL_GetCtlWork(); c && c->head)
    for (BtlTargetNode* n = c->head->next; n && n != c->tail; n = n->next)
      if (n->target && n->target->type == BTLTRG_TRAP) n->target->flags |= BTLTRG_NOT_ACTED;
  w->state = 0;
  return p;
}

ProcWord D_TRNTR_Proc(ProcessRecord* self) {
  TrnTrWork* w = work(self);
  if (!w) return PROC_END;
  switch (w->state) {
    case 0: {
      // State 2 has no way out: with the hero dead the process idles until it is destroyed from
      // outside.
      if (D_BTLCTL_HeroIsDead()) {
        w->state = 2;
        return PROC_CONTINUE;
      }
      BtlTarget* t = next_trap();
      if (!t) return PROC_END;
      t->flags &= ~BTLTRG_NOT_ACTED;
      if (BtlWork* b = D_BTLCTL_GetBtlWork()) b->actor = t;
      D_BTLTRG_TrapExecute(t);
      w->firing = t;
      w->state = 1;
      return PROC_CONTINUE;
    }
    case 1: {
      BtlCtlWork* c = D_BTLCTL_GetCtlWork();
      // The three waits are tested afresh on each call, so the next trap is chosen only when all
      // of them are idle in the same call.
      if (D_BTLTRG_SyncTrapExecute(w->firing)) return PROC_CONTINUE;
      if (c && c->hero && D_BTLTRG_SyncAction(c->hero)) return PROC_CONTINUE;
      if (D_BDYCTL_SyncStack()) return PROC_CONTINUE;
      if (w->firing) w->firing->flags &= ~BTLTRG_NOT_ACTED;
      w->firing = nullptr;
      w->state = 0;
      return PROC_CONTINUE;
    }
    default:
      return PROC_CONTINUE;
  }
}

void D_TRNTR_ProcDestroy(ProcessRecord* self) {
  if (TrnTrWork* w = work(self)) custom_free(w);
  self->data = nullptr;
}
