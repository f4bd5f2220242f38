#include "battle/d_btlact.h"

#include <cstdint>
#include <cstdio>

#include "battle/d_btlctl.h"
#include "battle/d_btltrg.h"
#include "core/memory.h"

BtlActExec* D_BTLACT_CreateExec(s32 capacity) {
  if (capacity < 2 || capacity > 0xFFFF) return nullptr;
  auto* q = static_cast<BtlActExec*>(custom_malloc(sizeof(BtlActExec), MEM_CATEGORY_GAME, "d_btlact", __LINE__));
  if (!q) return nullptr;
  auto* e = static_cast<BtlActEntry*>(custom_calloc(size_t(capacity), sizeof(BtlActEntry), MEM_CATEGORY_GAME, "d_btlact", __LINE__));
  if (!e) {
    custom_free(q);
    return nullptr;
  }
  *q = {0, e, u16(capacity), 0, 0};
  return q;
}

void D_BTLACT_ReleaseExec(BtlActExec* q) {
  if (!q) return;
  custom_free(q->entries);
  custom_free(q);
}

s32 D_BTLACT_IsEmptyExec(const BtlActExec* q) { return !q || q->head == q->tail ? 1 : 0; }

s32 D_BTLACT_RegistAction(BtlActExec* q, const BtlTarget* t, s32 action) {
  if (!q || !t) return 0;
  const u16 head = q->head == 0 ? u16(q->capacity - 1) : u16(q->head - 1);
  // A head that met the tail would make a full queue look empty and lose the whole plan.
  if (head == q->tail) {
    std::printf("btlact: queue full, action %d of target %d dropped.\n", action, t->id);
    return 0;
  }
  q->head = head;
  q->entries[head] = {u16(action), 0, t->id, 0};
  std::printf("btlact: regist head [type:%d][head_idx:%d]\n", action, head);
  return 1;
}

namespace {

void request_front(BtlActExec* q) {
  BtlActEntry& e = q->entries[q->head];
  e.started = 1;
  BtlTarget* t = D_BTLCTL_SearchTarget(u8(e.target));
  if (!t) {
    // The target left the list: its action is dropped and the plan goes on with the next.
    std::printf("btlact: target %d of action %d is gone.\n", e.target, e.action);
    D_BTLACT_FinishTargetActionCallBack(nullptr, u32(uintptr_t(q)));
    return;
  }
  D_BTLTRG_RequestAction(t, e.action, D_BTLACT_FinishTargetActionCallBack, u32(uintptr_t(q)));
}

}  // namespace

void D_BTLACT_UpdateExec(BtlActExec* q) {
  if (D_BTLACT_IsEmptyExec(q) || q->entries[q->head].started) return;
  request_front(q);
}

void D_BTLACT_FinishAction(BtlActExec* q) {
  if (D_BTLACT_IsEmptyExec(q)) return;
  q->head = q->head == q->capacity - 1 ? 0 : u16(q->head + 1);
}

void D_BTLACT_StepNext(BtlActExec* q) {
  if (!D_BTLACT_IsEmptyExec(q)) request_front(q);
}

void D_BTLACT_FinishTargetActionCallBack(BtlTarget*, u32 arg) {
  // The queue lives as long as the battle control, so its address is carried in the 32-bit
  // argument like every record of the console's memory window.
  auto* q = reinterpret_cast<BtlActExec*>(uintptr_t(arg));
  D_BTLACT_FinishAction(q);
  D_BTLACT_StepNext(q);
}

void D_BTLACT_CanselAllAction(BtlActExec* q) {
  if (q) q->head = q->tail = 0;
}
