// The screen colour filter "D_FLTCL": a full-screen quad drawn in the 3D pass at a chosen depth with a
// chosen colour.
#pragma once
#include "platform/types.h"

struct ProcessRecord;
struct RpAtomic;
struct RpMaterial;

enum : u32 {
  FLTCL_VISIBLE = 0x1,
  FLTCL_DEPTH_CHANGED = 0x2,
};

struct FltclWork {
  u32 flags;
  RpAtomic* quad;
  RpMaterial* material;
  u32 reserved;  // 0
  u16 depth;     // z-buffer value
};

ProcessRecord* D_FLTCL_StartProc(ProcessRecord* parent);
void D_FLTCL_SetDepth(ProcessRecord* p, u16 z);
void D_FLTCL_SetColor(ProcessRecord* p, u8 r, u8 g, u8 b, u8 a);
void D_FLTCL_Visible(ProcessRecord* p);
void D_FLTCL_Invisible(ProcessRecord* p);
FltclWork* D_FLTCL_Work(ProcessRecord* p);
