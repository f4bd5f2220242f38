// Plain four-cornered, alpha-blended boxes: "Y System Fog" (behind the message window, the log's
// dimming and the viewers' panels) and "Simple BackGround proc"; and the message backdrop's fades.
#pragma once
#include "engine/core/rwengine.h"
#include "platform/types.h"

struct ProcessRecord;

struct BackdropBox {
  u8 state;            // 0 new, 1 drawn, 2 end
  u8 rgba[4][4];       // corners: top-left, top-right, bottom-left, bottom-right
  u8 spare[4][4];      // cleared, not drawn
  f32 x, y;            // top-left corner on the screen
  s32 rect[4];         // x0, y0, width, height (only the size is drawn)
  f32 depth;           // taken from the near screen depth
  s16 alphaOffset[4];  // added to the corners' alpha
  s16 counter;         // fade frame
  RwIm2DVertex v[4];
};

struct SimpleBackground {
  u8 state;
  u8 rgba[4][4];
  f32 x, y;
  s32 rect[4];
  f32 depth;
  s16 alphaOffset[4];
  s16 counter;
  RwIm2DVertex v[4];
};

ProcessRecord* Y_SystemFogProcess(ProcessRecord* parent, f32 x, f32 y, const s32* rect, f32 depth);
void Y_SystemFogColor(ProcessRecord* box, u32 c0, u32 c1, u32 c2, u32 c3);
void Y_SystemFogRect(ProcessRecord* box, const s32* rect);
void Y_SystemFogPos(ProcessRecord* box, f32 x, f32 y);
bool Y_SystemFogFadeInProc(ProcessRecord* box, s32 target, s32 frames);
void Y_AdvMessageFogDispSecond(ProcessRecord* box, s32 force);
// The box's work, or null when the process does not exist.
BackdropBox* Y_SystemFogWork(ProcessRecord* box);

ProcessRecord* Y_SimpleBackGroundProcess(f32 x, f32 y, const s32* rect, f32 depth);
void Y_SimpleBackGroundColor(ProcessRecord* box, u32 rgba);
