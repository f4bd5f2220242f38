// The eleven character-picture slots, drawn by the 2D sprite pass between the far and the near
// billboards, and their fade, shake, zoom and blur processes.
#pragma once
#include "platform/types.h"

struct ProcessRecord;
struct CDvdReadReq;
struct RwTexture;
struct RwWrapReq;

constexpr s32 CHAR_DISP_SLOTS = 11;

struct RwIm2DVertex;
struct HCharDisp {
  s16 state;     // 0 free, 1 loading, 2 texture building, 3 ready, 4 shown
  s16 blurMode;
  s32 character;  // as the read was asked: the texture is built under the name of the file read
  s32 pose;
  f32 x, y;
  RwTexture* texture;
  u8 rgba[4];
  f32 depth;
  CDvdReadReq* req;
  f32 scaleX, scaleY;
  f32 blur;
  s16 waveMode;
  f32 waveStep;
  f32 waveAmp;
  f32 wavePhase;
  RwWrapReq* reader;
};
extern HCharDisp h_char_disp[CHAR_DISP_SLOTS];

void H_InitCharDisp();
CDvdReadReq* H_ReadCharDisp(s32 slot, s32 character, s32 pose);
s32 H_ReadSyncDispCharDisp(s32 slot);
void H_DispCharDisp(s32 slot, s32 blurMode);
void H_ReleaseCharDisp(s32 slot);
void H_AllReleaseCharDisp();
void H_SetRGBCharDisp(s32 slot, s32 r, s32 g, s32 b);
void H_SetRasterCharDisp(s32 slot, s32 mode, f32 amplitude, f32 step);
f32* H_GetPosPtrCharDisp(s32 slot);
f32* H_GetDepthPtrCharDisp(s32 slot);
f32* H_GetBokePtrCharDisp(s32 slot);
void Y_CompulsionPosPtrCharDisp(s32 slot);
void H_SeqCharDispSub();
void H_SeqCharDisp();
ProcessRecord* startH_FadeCharDisp(ProcessRecord* parent, s32 slot, s32 out, s32 frames);
ProcessRecord* startH_ShakeCharDisp(ProcessRecord* parent, s32 slot, s32 xRange, s32 yRange);
// Ends the shake process `p` (nothing when it is no shake). With `putBack` its picture is put back at
// once where the shake found it, for a shake started in its place; else when the process ends.
void H_EndShakeCharDisp(ProcessRecord* p, bool putBack);
// The x of the slot's picture where the shake process `shake` found it, while `shake` moves that
// picture; else the picture's x as it is.
f32 H_RestXCharDisp(ProcessRecord* shake, s32 slot);
// Puts the slot's picture at x. While the shake process `shake` moves that picture, x is where the
// shake moves it about from: the picture keeps the shake's offset from it, and the shake's end leaves
// it at x.
void H_MoveXCharDisp(ProcessRecord* shake, s32 slot, f32 x);
// The zoom and the blur: each ends the one of its kind running on the slot, which the new one goes on
// from.
ProcessRecord* startH_ZoomCharDisp(ProcessRecord* parent, s32 slot, s32 frames, f32 sx, f32 sy);
ProcessRecord* startH_bokeCharDisp(ProcessRecord* parent, s32 slot, s32 frames, f32 blur);
// Ends the zoom and the blur running on the slot, where they stand.
void H_EndEffectsCharDisp(s32 slot);
// The slot a fade or zoom process works on, or -1 when p is no such process (any more): an ended one
// gives its record back, and a process started later may be given the same record.
s32 H_FadeSlotCharDisp(ProcessRecord* p);
s32 H_ZoomSlotCharDisp(ProcessRecord* p);
