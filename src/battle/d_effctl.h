// The game-wide effect manager "D_EFFCTL": one slot per effect id with a reference count; the first
// reference loads the effect's object, the last releases it; instances made from a ready effect are
// played, signalled and polled for their owners, and every loaded effect is updated and drawn once a
// frame.
#pragma once
#include "battle/d_effstd.h"
#include "platform/types.h"

struct ProcessRecord;
struct RwFrame;
struct RwMatrix;
struct RpClump;
struct RwV3d;

constexpr s32 EFFCTL_SLOTS = 512;

enum : u8 {
  EFFSLOT_LOADING = 1,
  EFFSLOT_READY = 2,
};

struct EffInstance {
  u16 id;
  u8 state;  // 1 preparing, 2 ready
  u8 count;
  EffSub* subs;
  EffInstance* next;
  void** holder;  // emptied when the instance is released, if it still names the instance
};

struct EffSlot {
  u16 id;
  u8 state;
  D_EFFSTD* object;  // null: none
  EffInstance* instances;
  u8 refs;
};

extern EffSlot g_eff_list[EFFCTL_SLOTS];
extern ProcessRecord* g_effctl_proc;

void D_EFFCTL_Init();
ProcessRecord* D_EFFCTL_StartProc(ProcessRecord* parent);
void D_EFFCTL_Load(s32 effect);
s32 D_EFFCTL_SyncLoad(s32 effect);  // 1 while not ready, 0 when ready
void D_EFFCTL_Release(s32 effect);
void* D_EFFCTL_CreateInstance(s32 effect, s32 parts);
s32 D_EFFCTL_SyncInstance(void* instance);  // 1 while preparing, 0 when ready
void D_EFFCTL_ReleaseInstance(void* instance);
// Names the pointer that keeps the instance: when the instance is released, by itself or with its
// effect, the pointer is emptied (unless it has come to name something else meanwhile).
void D_EFFCTL_HoldInstance(void* instance, void** holder);
void D_EFFCTL_Request(void* instance, s32 part, RwFrame* frame, const RwMatrix* matrix);
s32 D_EFFCTL_RequestAdapt(void* instance, RwFrame* frame, const RwMatrix* matrix);
s32 D_EFFCTL_Sync(void* instance, s32 part);  // 1 while playing
// Sends the command signal; the third argument is unused (kept for the callers' form). Nonzero when sent.
s32 D_EFFCTL_Command(void* instance, s32 part, s32 unused = 0);
RpClump* D_EFFCTL_GetClump(void* instance, s32 part);
void D_EFFCTL_SetSignalCB(void* instance, s32 part, EffSignalCallBack cb, void* data);
s32 D_EFFCTL_GetInstanceNum(void* instance);
void D_EFFCTL_DebugDump();
void D_EFFCTL_SetMatrixYUp(RwMatrix* matrix, const RwV3d* position, const RwV3d* direction);
// Steps of the processes, callable by tests.
void D_EFFCTL_Update(s32 effect);
void D_EFFCTL_Render(s32 effect);

// References held on an effect and instances alive, for whoever looks.
s32 D_EFFCTL_PendingLoaded(s32 effect);
s32 D_EFFCTL_PendingInstances();
