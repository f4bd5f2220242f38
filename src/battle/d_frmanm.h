// Keyframe curves and the frame animation process "D_FRMANM": six piecewise-linear curves (translation
// x, y, z and rotation about x, y, z in degrees) move one engine frame for a fixed time; the process ends
// itself when the longest curve has been passed. The single curve (an animation element) also drives the
// hero effects' colour fades and the damage numbers' pop.
#pragma once
#include "platform/types.h"

struct ProcessRecord;
struct RwFrame;
struct RwMatrix;

struct D_ANMKEY {
  f32 time;  // seconds
  f32 value;
};

struct D_ANMELEM {
  u16 count;
  u16 current;
  const D_ANMKEY* keys;  // null: the element is empty and yields 0
};

struct D_ANIM {
  f32 time;
  D_ANMELEM elem[6];  // translation x, y, z, rotation x, y, z
};

struct D_FRMANM_WORK {
  u32 flags;
  u32 frames;
  D_ANIM anim;
  RwFrame* frame;
};

void D_ANMELEM_Init(D_ANMELEM* e);
void D_ANMELEM_Set(D_ANMELEM* e, const D_ANMKEY* keys, u16 count);
void D_ANMELEM_SetTime(D_ANMELEM* e, f32 t);
void D_ANMELEM_AddTime(D_ANMELEM* e, f32 t);
f32 D_ANMELEM_GetData(const D_ANMELEM* e, f32 t);
f32 D_ANMELEM_GetEndTime(const D_ANMELEM* e);

void D_ANIM_Init(D_ANIM* a);
void D_ANIM_SetTime(D_ANIM* a, f32 t);
void D_ANIM_AddTime(D_ANIM* a, f32 dt);
f32 D_ANIM_GetEndTime(const D_ANIM* a);
void D_ANIM_SetMatrix(const D_ANIM* a, RwMatrix* m);

ProcessRecord* D_FRMANM_StartProc(ProcessRecord* parent);
void D_FRMANM_SetFrame(ProcessRecord* p, RwFrame* frame);
D_ANIM* D_FRMANM_GetAnim(ProcessRecord* p);
void D_FRMANM_StartAnim(ProcessRecord* p);
