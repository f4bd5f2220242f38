// The effect text ("M_EffStrDraw"): a line already printed on a text canvas is revealed character
// by character, a cursor sprite sweeping along it and each character showing up under a small spark
// with a click.
#pragma once
#include "platform/types.h"

struct ProcessRecord;
struct BlbrdSprite;

struct EffStrSpark {
  BlbrdSprite* sprite;
  ProcessRecord** canvas;
  s32 active;
  s32 age;    // frames
  s32 glyph;  // the glyph of the canvas it shows
};

struct EffStrWork {
  BlbrdSprite* cursor;
  ProcessRecord** canvas;
  const char* text;
  s16 state;  // 0 loading sprites, 1 waiting for them, 2 set-up, 3 revealing, 4 fully shown, 5 ending
  f32 x, y;
  s32 chars;  // characters of the line
  s32 width;
  s32 framesPerChar;  // at least 1
  s32 counter;
  s32 index;
  s32 sparks;
  s32 hideCursor;
  f32 pitch, depth;
  s32 endRequested;
  s32 sparkNum;  // records in `spark`
  EffStrSpark* spark;
};

// Starts the reveal of `text` on the canvas held in *canvas (neither may be null): option 1 hides the
// cursor once the line is shown, option 2 is the frames per character (below 1 counts as 1). 0 when
// the task cannot be made.
ProcessRecord* _startM_EffStrDraw(ProcessRecord* parent, ProcessRecord** canvas, const char* text, s32 option,
                                  s32 option2);
// 1 once the text is fully shown.
s32 syncM_EffStrDraw(ProcessRecord* task);
// Ends the task on its next frame; the text stays on the canvas.
void endM_EffStrDraw(ProcessRecord* task);
// The characters the reveal counts in a Shift-JIS text: a two-byte character is one, and so is a
// single byte.
s32 M_EffStrCharCount(const char* text);
// The work of an effect text task, 0 for anything else.
EffStrWork* M_EffStrWork(ProcessRecord* task);
