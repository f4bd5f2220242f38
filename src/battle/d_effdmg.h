// The floating damage numbers "D_EFFDMG": up to fifteen rows of up to five digits drawn in 3D in front
// of the camera, growing and fading out in 0.35 s.
#pragma once
#include "battle/d_frmanm.h"
#include "platform/types.h"

struct ProcessRecord;
struct RpAtomic;
struct RpMaterial;
struct RwTexture;
struct RwV3d;
struct CDvdReadReq;
struct RwWrapReq;

constexpr s32 EFFDMG_SLOTS = 15;

enum : u32 {
  EFFDMG_REQUESTED = 0x1,
  EFFDMG_READY = 0x2,
  EFFDMG_PREPARED = 0x4,
};

struct EffDmgSlot {
  u16 flags;  // 1 active
  u16 colour;
  RpAtomic* atomic;
  f32 time;
  D_ANMELEM scale, alpha;
  RpMaterial* material;
};

struct EffDmgWork {
  u32 flags;
  CDvdReadReq* cdvd;
  RwWrapReq* req;
  RwTexture* texture;
  EffDmgSlot slot[EFFDMG_SLOTS];
};

ProcessRecord* D_EFFDMG_StartProc(ProcessRecord* parent);
EffDmgWork* D_EFFDMG_Work(ProcessRecord* p);
void D_EFFDMG_Request(ProcessRecord* p, const RwV3d* position, s32 value, s32 colour);
s32 D_EFFDMG_Sync(ProcessRecord* p);
s32 D_EFFDMG_SyncLoad(ProcessRecord* p);
// The digits shown for a value (lowest first) and the quads' x edges: what the geometry is built from.
s32 D_EFFDMG_Digits(s32 value, s32 digits[5]);
