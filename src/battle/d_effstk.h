// The effect stock "D_EFFSTK": battle units keep effects in handles that they register once and then
// load, instance, release and unload on demand; a background process advances every handle's pending
// steps once a frame, and requests made while a step runs are applied when it completes.
#pragma once
#include "platform/types.h"

struct ProcessRecord;
struct EffInstance;

enum : u16 {
  EFFSTK_LOADING = 0x1,
  EFFSTK_CREATING = 0x2,
  EFFSTK_LOAD_REQ = 0x4,
  EFFSTK_INST_REQ = 0x8,
  EFFSTK_LOADED = 0x10,
  EFFSTK_READY = 0x20,
  EFFSTK_UNLOAD_PENDING = 0x40,
  EFFSTK_RELEASE_PENDING = 0x80,
  EFFSTK_REMOVE_PENDING = 0x100,
};

struct EffStkHandle {
  u16 state;
  u16 subs;
  u16 id;  // 0xFFFF after a deferred unload
  u16 registeredId;
  EffInstance* instance;
  EffStkHandle* next;
};

struct EffStkWork {
  EffStkHandle* head;
};

extern ProcessRecord* d_effstk;

EffStkHandle* D_EFFSTK_Register(s32 id, s32 subs);
void D_EFFSTK_RequestInstance(EffStkHandle* h);
s32 D_EFFSTK_ReadyInstance(const EffStkHandle* h);
void* D_EFFSTK_GetInstance(const EffStkHandle* h);
void D_EFFSTK_ReleaseInstance(EffStkHandle* h);
void D_EFFSTK_Unload(EffStkHandle* h);
void D_EFFSTK_Remove(EffStkHandle* h);
