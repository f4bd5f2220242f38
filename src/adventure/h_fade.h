// The global fade: one screen fade for the whole game, stepped and drawn by the overlay pass.
#pragma once
#include "platform/types.h"

struct RwImage;
struct RwRaster;
struct BlbrdSprite;

enum : s16 {
  H_FADE_OUT_REQ = 0,
  H_FADE_OUTING = 1,
  H_FADE_HOLD = 2,
  H_FADE_IN_REQ = 3,
  H_FADE_INING = 4,
};

extern u32 H_FADE_REQ;
extern s16 H_FADE_MODE;
extern s16 H_FADE_TYPE;
extern s16 H_FADE_FRAME;
extern s16 H_FADE_TMR;
extern u8 H_FADE_R, H_FADE_G, H_FADE_B;
extern s16 LineLength[448];
extern s16 LineSpeed[448];

// The captured-screen cut (type 5) keeps its own state.
struct FadeType5Work {
  RwImage* fade_image;
  RwRaster* raster;
  s16 speed;
  s16 mode;
  BlbrdSprite* blbrd;
  f32 pos[2];
};
extern FadeType5Work h_fade_type5;

void H_ReqFadeOut();
void H_ReqFadeIn();
void H_SetFadeType(s32 type);
void H_SetFadeRGB(s32 r, s32 g, s32 b);
void H_SetFadeFrame(s32 frames);
s32 H_SyncFade();
s32 H_ChkFadeActive();
void H_FadeSeq();

// Back to the state at program start (tests; a new game keeps the fade as it is).
void H_FadeReset();
