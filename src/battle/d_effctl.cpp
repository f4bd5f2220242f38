/*
 * Shares loaded effects among their users and runs the playing copies made from them. Start-up
 * wipes the slots with D_EFFCTL_Init and then starts the process, which is handed to D_EFFSTD_Load
 * as parent. A user loads an effect, polls D_EFFCTL_SyncLoad, creates an instance, polls
 * D_EFFCTL_SyncInstance and then requests parts. Slots and instances become ready inside
 * D_EFFCTL_Update, so polling without the process running never ends. Each accepted load needs one
 * release, and the last release also frees the instances still linked to the slot.
 */
#include "battle/d_effctl.h"

#include <cmath>
#include <cstdio>

#include "core/hh_pad.h"
#include "core/memory.h"
#include "core/vost_assert.h"
#include "core/vosttask.h"
#include "engine/core/rwmatrix.h"

EffSlot g_eff_list[EFFCTL_SLOTS];
ProcessRecord* g_effctl_proc;

namespace {

s32 g_instances;

// Only ids with a group header can be loaded; the slot table is larger.
EffSlot* slotOf(s32 id) { return id >= 0 && id < EFFSTD_HEADS ? &g_eff_list[id] : nullptr; }

EffInstance* inst(void* p) { return static_cast<EffInstance*>(p); }
// Guards the part calls: a null instance or a part outside 0 to count - 1 makes them do nothing or
// return zero or null.
bool partOk(const EffInstance* i, s32 part) { return i && part >= 0 && part < i->count && i->subs; }
D_EFFSTD* objectOf(const EffInstance* i) {
  EffSlot* s = slotOf(i->id);
  return s ? s->object : nullptr;
}

// Forgets the object and the instances without freeing them, so the caller must have released both
// first.
void D_EFFCTL_InitEffWork(EffSlot* s, u16 id) {
  s->id = id;
  s->state = 0;
  s->object = nullptr;
  s->instances = nullptr;
  s->refs = 0;
}

ProcWord D_EFFCTL_Proc(ProcessRecord*) {
  for (s32 id = 0; id < EFFSTD_HEADS; ++id)
    if (g_eff_list[id].state) D_EFFCTL_Update(id);
  const PadInfo& pad = padinfo[0];
  if ((pad.held & PAD_L2) && (pad.pressed & PAD_L1)) D_EFFCTL_DebugDump();
  return PROC_CONTINUE;
}

// Clears the global so that it does not name a dead process.
void D_EFFCTL_ProcDestroy(ProcessRecord*) { g_effctl_proc = nullptr; }

ProcWord D_EFFCTL_DrawProc(ProcessRecord*) {
  for (s32 id = 0; id < EFFSTD_HEADS; ++id)
    if (g_eff_list[id].state & EFFSLOT_READY) D_EFFCTL_Render(id);
  return PROC_CONTINUE;
}

}  // namespace

void D_EFFCTL_Init() {
  for (s32 i = 0; i < EFFCTL_SLOTS; ++i) D_EFFCTL_InitEffWork(&g_eff_list[i], u16(i));
  g_instances = 0;
}

// Returns the drawing child, not the updating process; the latter is kept in g_effctl_proc and is
// the child's parent.
ProcessRecord* D_EFFCTL_StartProc(ProcessRecord* parent) {
  ProcessRecord* p = regProcess__(parent, 10, "D_EFFCTL", D_EFFCTL_Proc, D_EFFCTL_ProcDestroy, nullptr);
  if (!p) return nullptr;
  g_effctl_proc = p;
  return regProcess(p, "D_EFFCTL_Draw", 2079, D_EFFCTL_DrawProc, nullptr, nullptr);
}

void D_EFFCTL_Load(s32 effect) {
  EffSlot* s = slotOf(effect);
  if (!s) {
    std::fprintf(stderr, "vost: battle: effect %d has no resource group\n", effect);
    return;
  }
  // refs is a u8, so a 256th reference would turn 255 into 0.
  if (s->refs == 255) {
    // A wrapped count would release the effect under its users.
    std::fprintf(stderr, "vost: battle: effect %d: too many references\n", effect);
    return;
  }
  ++s->refs;
  // Later references share the object of the first, even while it is still loading. If no object
  // comes back, D_EFFCTL_Update still moves the slot on to ready.
  if (s->state == 0) {
    s->object = D_EFFSTD_Load(g_effctl_proc, effect);
    s->state = EFFSLOT_LOADING;
  }
}

// 0 means that there is nothing to wait for, not that the effect can be used: a slot without
// references also gives 0.
s32 D_EFFCTL_SyncLoad(s32 effect) {
  EffSlot* s = slotOf(effect);
  // An id that cannot be loaded is never waited for.
  if (!s || s->state == 0) return 0;
  return (s->state & EFFSLOT_READY) ? 0 : 1;
}

void D_EFFCTL_Release(s32 effect) {
  EffSlot* s = slotOf(effect);
  if (!s || s->refs == 0) return;
  // Other users still hold the effect. After the last one, instances go before the object, because
  // D_EFFCTL_ReleaseInstance passes the object on; each call unlinks the list's head, which ends
  // the loop.
  if (--s->refs) return;
  while (s->instances) D_EFFCTL_ReleaseInstance(s->instances);
  D_EFFSTD_Release(s->object);
  D_EFFCTL_InitEffWork(s, u16(effect));
}

// The part count must be 1 to 255, since it is stored in a u8. The result is also null when the
// slot is ready without an object, so callers must check it.
void* D_EFFCTL_CreateInstance(s32 effect, s32 parts) {
  EffSlot* s = slotOf(effect);
  if (!s || !(s->state & EFFSLOT_READY) || parts <= 0 || parts > 255) {
    // Caller fault: the effect must be ready. Nothing is made.
    VOST_ASSERT_FAIL();
    return nullptr;
  }
  auto* i = static_cast<EffInstance*>(custom_calloc(1, sizeof(EffInstance), MEM_CATEGORY_GAME, "d_effctl", __LINE__));
  if (!i) return nullptr;
  i->id = u16(effect);
  i->state = 1;
  i->count = u8(parts);
  i->subs = s->object ? D_EFFSTD_CreateInstance(s->object, parts) : nullptr;
  if (!i->subs) {
    custom_free(i);
    return nullptr;
  }
  // Appending at the tail keeps the list in creation order.
  EffInstance** tail = &s->instances;
  while (*tail) tail = &(*tail)->next;
  *tail = i;
  ++g_instances;
  return i;
}

// A null instance gives 0 too, so 0 alone does not prove that there is something to play.
s32 D_EFFCTL_SyncInstance(void* instance) {
  EffInstance* i = inst(instance);
  return i && !(i->state & 2) ? 1 : 0;
}

void D_EFFCTL_ReleaseInstance(void* instance) {
  EffInstance* i = inst(instance);
  if (!i) return;
  EffSlot* s = slotOf(i->id);
  if (!s || !s->instances) {
    VOST_ASSERT_FAIL();
    return;
  }
  // at points to the link that names the instance, so unlinking the head and unlinking a middle
  // entry are the same write.
  EffInstance** at = &s->instances;
  while (*at && *at != i) at = &(*at)->next;
  if (!*at) {
    VOST_ASSERT_FAIL();
    return;
  }
  *at = i->next;
  // The holder is written here, so the memory it points to must live as long as the instance or be
  // replaced through D_EFFCTL_HoldInstance first.
  if (i->holder && *i->holder == i) *i->holder = nullptr;
  D_EFFSTD_ReleaseInstance(s->object, i->subs, i->count);
  custom_free(i);
  --g_instances;
}

void D_EFFCTL_HoldInstance(void* instance, void** holder) {
  if (EffInstance* i = inst(instance)) i->holder = holder;
}

void D_EFFCTL_Request(void* instance, s32 part, RwFrame* frame, const RwMatrix* matrix) {
  EffInstance* i = inst(instance);
  if (!partOk(i, part)) return;
  EffSlot* s = slotOf(i->id);
  if (!s || !(s->state & EFFSLOT_READY) || !(i->state & 2)) {
    // Not ready: a caller fault; nothing plays.
    VOST_ASSERT_FAIL();
    return;
  }
  D_EFFSTD_Request(s->object, i->subs, part, frame, matrix);
}

// Plays on the first part that is idle: with parts 0 and 1 playing, part 2 is taken. 0 means that
// all parts are busy. Wait for D_EFFCTL_SyncInstance first, as 1 reports a free part and not that
// the request was accepted.
s32 D_EFFCTL_RequestAdapt(void* instance, RwFrame* frame, const RwMatrix* matrix) {
  EffInstance* i = inst(instance);
  if (!i || !i->subs) return 0;
  for (s32 k = 0; k < i->count; ++k)
    if (!(i->subs[k].state & EFFSUB_PLAYING)) {
      D_EFFCTL_Request(i, k, frame, matrix);
      return 1;
    }
  return 0;
}

s32 D_EFFCTL_Sync(void* instance, s32 part) {
  EffInstance* i = inst(instance);
  return partOk(i, part) ? s32(i->subs[part].state & EFFSUB_PLAYING) : 0;
}

s32 D_EFFCTL_Command(void* instance, s32 part, s32) {
  EffInstance* i = inst(instance);
  return partOk(i, part) ? D_EFFSTD_Command(objectOf(i), i->subs, part) : 0;
}

// The clump is handed out just while the part plays, so callers must expect null once it has
// ended.
RpClump* D_EFFCTL_GetClump(void* instance, s32 part) {
  EffInstance* i = inst(instance);
  return partOk(i, part) && (i->subs[part].state & EFFSUB_PLAYING) ? i->subs[part].clump : nullptr;
}

void D_EFFCTL_SetSignalCB(void* instance, s32 part, EffSignalCallBack cb, void* data) {
  EffInstance* i = inst(instance);
  if (partOk(i, part)) D_EFFSTD_SetSignalCB(objectOf(i), i->subs, part, cb, data);
}

s32 D_EFFCTL_GetInstanceNum(void* instance) {
  EffInstance* i = inst(instance);
  return i ? i->count : 0;
}

void D_EFFCTL_DebugDump() {
  for (s32 id = 0; id < EFFSTD_HEADS; ++id)
    if ((g_eff_list[id].state & EFFSLOT_READY) && g_eff_list[id].object) D_EFFSTD_DebugDump(g_eff_list[id].object);
}

void D_EFFCTL_Update(s32 effect) {
  EffSlot* s = slotOf(effect);
  if (!s || !s->object) {
    // No object could be made: the slot is ready with nothing to play.
    if (s && (s->state & EFFSLOT_LOADING)) s->state = EFFSLOT_READY;
    return;
  }
  D_EFFSTD_Update(s->object, s->instances);
  // Assigning READY also clears LOADING, so this check runs until it first succeeds; an instance
  // likewise goes from 1 to 2 once.
  if ((s->state & EFFSLOT_LOADING) && D_EFFSTD_GetReady(s->object)) s->state = EFFSLOT_READY;
  for (EffInstance* i = s->instances; i; i = i->next)
    if ((i->state & 1) && D_EFFSTD_GetReadyInstance(s->object, i->subs, i->count)) i->state = 2;
}

void D_EFFCTL_Render(s32 effect) {
  EffSlot* s = slotOf(effect);
  if (s && s->object) D_EFFSTD_Render(s->object, s->instances);
}

// Turns the matrix's at axis to direction, which must have unit length. The first turn about Y
// uses z alone and loses the sign of x: (1, 0, 0) and (-1, 0, 0) both start with 90 degrees. The
// second turn closes the remaining gap.
void D_EFFCTL_SetMatrixYUp(RwMatrix* m, const RwV3d* position, const RwV3d* direction) {
  constexpr f32 kDeg = 57.29578f;
  // Rounding can push a cosine just past 1, where acos gives NaN.
  auto clamp = [](f32 v) { return v < -1.0f ? -1.0f : v > 1.0f ? 1.0f : v; };
  const RwV3d yAxis = {0.0f, 1.0f, 0.0f};
  RwMatrixRotate(m, &yAxis, std::acos(clamp(direction->z)) * kDeg, rwCOMBINEREPLACE);
  const RwV3d a = m->at;
  const f32 dot = clamp(RwV3dDotProduct(&a, direction));
  RwV3d axis;
  RwV3dCrossProduct(&axis, &a, direction);
  const f32 len = RwV3dLength(&axis);
  // Parallel vectors have no cross product to turn about. For opposite ones Y serves for the half
  // turn; for equal ones the angle is 0.
  if (dot == -1.0f || len == 0.0f) axis = yAxis;
  else axis = {axis.x / len, axis.y / len, axis.z / len};
  RwMatrixRotate(m, &axis, std::acos(dot) * kDeg, rwCOMBINEPOSTCONCAT);
  RwMatrixTranslate(m, position, rwCOMBINEPOSTCONCAT);
}

s32 D_EFFCTL_PendingLoaded(s32 effect) {
  EffSlot* s = slotOf(effect);
  return s ? s->refs : 0;
}
s32 D_EFFCTL_PendingInstances() { return g_instances; }
