// 2D backgrounds of scenes: a process that loads a picture, fades it in, draws it in one of six
// display modes and fades it out; small processes blur, zoom, turn, scroll and shake it.
#pragma once
#include "engine/core/rwengine.h"
#include "platform/types.h"

struct ProcessRecord;
struct CDvdReadReq;
struct RwTexture;

struct BgListRow {
  f32 w, h;
  const char* path;
};
// Row of `h_2d_bg_list`: rows 0-199 are adv/BG/BG6000.TMX to BG6199.TMX, rows 200-204 BG4000 to BG4004.
const BgListRow& h_2d_bg_list(s32 row);

struct H2DBgWork {
  s16 state;  // 0 request, 1 loading, 2 fading in, 3 shown, 4 fading out, 5 ended
  s16 timer;
  s16 fadeFrames;
  s16 mode;   // 0 plain, 1 horizontal wave, 2 vertical wave, 3 blur, 4 zoom, 5 rotation
  s16 row;
  RwIm2DVertex v[4];
  f32 scrollX, scrollY;
  RwTexture* texture;
  CDvdReadReq* req;
  f32 depth;
  f32 wavePhase, waveAmp, waveStep;
  f32 blur;
  f32 zoomX, zoomY;
  f32 angle;
  u32 fadeIn;
  u8 rgb[3];
};

ProcessRecord* startH_2DBgDraw(ProcessRecord* parent, s32 row, s32 frames);
s32 H_Sync2DBgDraw(ProcessRecord* bg);
void H_FadeOut2DBgDrawl(ProcessRecord* bg, s32 frames);
void H_Set2DBgRGBA(ProcessRecord* bg, s32 r, s32 g, s32 b, s32 a);
void H_SetWRaster2DBG(ProcessRecord* bg, f32 amplitude, f32 step);
void H_SetHRaster2DBG(ProcessRecord* bg, f32 amplitude, f32 step);
// The blur, zoom, turn and scroll: each ends the one of its kind running on the background, which the
// new one goes on from (a scroll ended so is put at its end first).
ProcessRecord* startH_Boke2DDraw(ProcessRecord* bg, f32 target, f32 frames);
ProcessRecord* startH_Zoom2DDraw(ProcessRecord* bg, s32 frames, f32 zx, f32 zy);
ProcessRecord* startH_Rot2DDraw(ProcessRecord* bg, s32 frames, f32 angle);
ProcessRecord* startH_Scroll2DDraw(ProcessRecord* bg, f32 dx, f32 dy, s32 frames);
// The shake: a scroll made while it runs moves the place it shakes the background about.
ProcessRecord* startH_Shake2DDraw(ProcessRecord* bg, s32 xRange, s32 yRange);
// Ends the shake process `p` (nothing when it is no shake), and the background's scroll is put back
// where the shake found it, moved by the scrolls made meanwhile: with `putBack` at once, for a shake
// started in its place; else when the process ends.
void H_EndShake2DDraw(ProcessRecord* p, bool putBack);
H2DBgWork* H_2DBgWork(ProcessRecord* bg);
