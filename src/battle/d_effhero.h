// The hero's screen effects "D_EFFHERO": a persistent process of the dungeon visit that owns a colour
// filter and plays one hero effect at a time: the damage flash, the death camera, three duck cameras
// and the status-damage colour fade. Deaths asked for while another effect runs wait in a queue.
#pragma once
#include "battle/d_frmanm.h"
#include "platform/types.h"

struct ProcessRecord;

enum : u32 {
  EFFHERO_BUSY = 0x1,
  EFFHERO_DAMAGE = 0x2,
  EFFHERO_DEATH_CAMERA = 0x4,
  EFFHERO_DEATH_SIGNAL = 0x8,
};

enum : u32 {
  EFFHERO_NONE = 0,
  EFFHERO_MODE_DAMAGE = 1,
  EFFHERO_MODE_DIE = 2,
  EFFHERO_MODE_DUCK = 3,
  EFFHERO_MODE_DUCK2 = 4,
  EFFHERO_MODE_DUCK3 = 5,
  EFFHERO_MODE_STATUS = 6,
};

using EffHeroCallBack = void (*)(ProcessRecord* hero);

struct EffHeroWork {
  u32 flags;
  u32 mode;
  u32 counter;
  ProcessRecord* filter;
  ProcessRecord* frameAnim;
  ProcessRecord* blur;
  EffHeroCallBack callback;
  D_ANMELEM curve[4];  // red, green, blue, alpha
  u32 queue[3];
  u32 queued;
  u32 deathFrames;
};

ProcessRecord* D_EFFHERO_StartProc(ProcessRecord* parent);
// The hero effect process of the dungeon visit, or none.
ProcessRecord* D_EFFHERO_Process();
EffHeroWork* D_EFFHERO_Work(ProcessRecord* p);
s32 D_EFFHERO_Sync();
u32 D_EFFHERO_GetMode();
// The argument is unused (kept for the callers' form).
void D_EFFHERO_DamageStart(s32 unused = 0);
void D_EFFHERO_DieStart();
void D_EFFHERO_DuckStart();
void D_EFFHERO_Duck2Start();
void D_EFFHERO_Duck3Start();
void D_EFFHERO_StatusDamageStart(s32 type, EffHeroCallBack callback);
void D_EFFHERO_SendDieSignal();
