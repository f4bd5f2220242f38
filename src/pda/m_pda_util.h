// The PDA's common look: the page title bar, the access animation, the fade-ins of text canvases and
// the list scroll bar. Every process here lives under its caller and ends by itself or with it.
#pragma once
#include "platform/types.h"

struct ProcessRecord;
struct BlbrdSprite;
struct RwWrapReq;
struct CDvdReadReq;

constexpr s32 PDA_BLBRD = 20;  // the PDA's billboard group
constexpr s32 PDA_TITLES = 7;

extern const char* const m_pda_title_str[PDA_TITLES];
extern const f32 m_pda_nmlfnt_col[4];

struct PDATitleWork {
  ProcessRecord* canvas;
  ProcessRecord* fade;
  BlbrdSprite* bar;
  s16 state;  // 0 create, 1 animating, 2 done, 3 end
  s16 title;
  s32 frame;
};
struct PDAAccessWork {
  BlbrdSprite* sprite;
  s16 state;  // 0 create, 1 play, 2 end
  s16 variant;
  s32 frame;
};
struct PDAFadeCharWork {
  ProcessRecord** canvas;
  s32 frames, k, n;
};
struct PDAFadeStrNWork {
  ProcessRecord** canvas;
  ProcessRecord* last;
  s32 frames, step, count, phase, next;
};
struct PDAFadeStrWork {
  ProcessRecord** canvas;
  s32 frames, k;
};

// The title bar of page `page` (-1 the main menu, 0-5 the pages).
ProcessRecord* startM_PDA_TitleDraw(ProcessRecord* parent, s32 page);
ProcessRecord* startM_PDA_AccessDraw(ProcessRecord* parent, s32 variant);
ProcessRecord* startM_PDA_AccessRandomDraw(ProcessRecord* parent);
// Glyph n of the canvas, the canvas's glyphs one after another, or the whole canvas fade in; the
// canvas is read through its link every frame.
ProcessRecord* startM_PDA_FadeInChar(ProcessRecord* parent, ProcessRecord** canvas, s32 n, s32 frames);
ProcessRecord* startM_PDA_FadeInStrN(ProcessRecord* parent, ProcessRecord** canvas, s32 count, s32 step, s32 frames);
ProcessRecord* startM_PDA_FadeInStr(ProcessRecord* parent, ProcessRecord** canvas, s32 frames);
// A list scroll bar (mode 0 vertical, for the lists; 1 horizontal, for the content viewer): its
// sprite and bar process, made transparent under *parent.
void M_PDA_ScrCreate(s32 mode, ProcessRecord** parent, BlbrdSprite** sprite, ProcessRecord** bar, s16 max, s16 width);

// A text canvas in the PDA's text colour at (x, y), transparent unless `alpha` says otherwise.
ProcessRecord* M_PDA_Canvas(ProcessRecord* parent, f32 x, f32 y, f32 depth, f32 alpha);
// Sets the four alpha bytes of a sprite (null: nothing).
void M_PDA_Alpha(BlbrdSprite* s, s32 a);
// Hands a texture read that is still under way (and its disc request) to a process that waits for
// it and destroys the texture it brings.
void M_PDA_ReapRead(RwWrapReq* read, CDvdReadReq* disc);
