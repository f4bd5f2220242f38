// The target shadows "D_SHDCTL": one textured square per enemy laid in its frame's XY plane, which the
// enemy's owner places under it and fades; the control loads the shadow texture once from its own pack
// and draws the shadows with the world's 3D objects.
#pragma once
#include "platform/types.h"

struct ProcessRecord;
struct RpAtomic;
struct RpMaterial;
struct RwFrame;
struct RwTexture;
struct CDvdReadReq;
struct RwWrapReq;

enum : u32 {
  SHDCTL_REQUESTED = 0x1,
  SHDCTL_READY = 0x2,
};

struct Shadow {
  u32 flags;  // 1 geometry released for drawing
  ProcessRecord* control;
  Shadow* next;
  RpAtomic* atomic;
  RpMaterial* material;
};

struct ShdctlWork {
  u32 flags;
  CDvdReadReq* cdvd;
  RwWrapReq* req;
  RwTexture* texture;
  Shadow* head;
};

ProcessRecord* D_SHDCTL_StartProc(ProcessRecord* parent);
ShdctlWork* D_SHDCTL_Work(ProcessRecord* p);
Shadow* D_SHDCTL_CreateShadow(ProcessRecord* control, f32 radius);
void D_SHDCTL_ReleaseShadow(Shadow* s);
RwFrame* D_SHDCTL_GetShadowFrame(Shadow* s);
void D_SHDCTL_SetAlpha(Shadow* s, u8 alpha);
