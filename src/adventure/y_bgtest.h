// The staff viewers of panoramas and character pictures: "ADV QTVR TEST" (start_Y_BgTestProc) and
// "BG TEST" (i_InitTestATVR).
#pragma once
#include "platform/types.h"

struct ProcessRecord;
struct BGHandle;

// ---- "ADV QTVR TEST" ----
extern char Y_BgTestFileName[5][256];
ProcessRecord* start_Y_BgTestProc();
s32 Y_CharaDispOnQTVR(s32 yaw, s32 preset);
s8 Y_ReCharaAction(ProcessRecord* viewer, s32 bank, s32 presetIndex);
void CharaActionMain(ProcessRecord* viewer, s32 bank, s32 presetIndex);

// ---- "BG TEST" ----
struct BlbrdSprite;
struct BgTestGWork {
  ProcessRecord* menu;
  BGHandle* handle;
  BlbrdSprite* sprite;
  u32 group;
  u32 exit;
  s32 entry;
  f32 depth;
};
extern BgTestGWork gWork;
ProcessRecord* i_InitTestATVR(ProcessRecord* parent);
ProcessRecord* i_Sprite(ProcessRecord* parent, BlbrdSprite** slot, s32 group, f32 x, f32 y);
void i_ContHandle(BGHandle* h);
void i_ContTex(s32 entry);
void i_DbgDraw(BGHandle* h);
void i_DrawLine(u32 colour, f32 x0, f32 y0, f32 x1, f32 y1);
void i_DrawBox(u32 colour, f32 x0, f32 y0, f32 x1, f32 y1);
