// Small widgets that screens start as child processes and poll: the flat rectangle cursor, the modal
// message dialog (and its picture-only variant), the scroll bar of list screens and the frame drawn
// around a list of choices in the adventure scenes.
#pragma once
#include "engine/core/rwengine.h"
#include "platform/types.h"

struct ProcessRecord;
struct RwTexture;
struct BlbrdSprite;

// ---- rectangle cursor ----
struct CurWork {
  RwIm2DVertex v[4];
  s16 state;      // 0, 1 draw; 2 ends the process
  f32 x, y;
  s32 rect[4];    // the third and fourth words are the width and height
  f32 depth;
  u8 rgba[4][4];  // one colour per corner
};
ProcessRecord* H_SetCurProc(ProcessRecord* parent, f32 x, f32 y, const s32* rect, u32 rgba, f32 depth);
void H_ChgPosCur(ProcessRecord* cursor, f32 x, f32 y);

// ---- message dialog ----
enum : u16 {
  MSGDLG_KIND_PLAIN = 0,    // no answers: circle or cross
  MSGDLG_KIND_YESNO = 1,    // yes / no, yes first
  MSGDLG_KIND_SAVELOAD = 2, // save / load, cross cancels
  MSGDLG_KIND_MESSAGE = 3,  // answered as soon as it waits for input
  MSGDLG_KIND_NOYES = 4,    // yes / no, no first
  MSGDLG_KIND_MUST = 5,     // yes / no, cross ignored
};
enum : u16 { MSGDLG_ST_INPUT = 11, MSGDLG_ST_ANSWERED = 13, MSGDLG_ST_END = 14 };

struct MsgDialogWork {
  BlbrdSprite* frame;
  BlbrdSprite* main;
  BlbrdSprite* cursor;
  BlbrdSprite* opening;
  BlbrdSprite* opening2;
  ProcessRecord* canvas[4];  // message, first answer, second answer, spare
  f32 x, y;
  f32 depth;
  const char* text;
  u16 kind;
  u16 state;
  u16 frameType;
  s16 answer;
  s16 counter;
};
extern const char* const H_MsgDialogAnswer[4];

ProcessRecord* startH_MsgDialogDraw(ProcessRecord* parent, u16 frameType, u16 kind, const char* text, f32 depth);
ProcessRecord* startH_MsgDialogDraw2(ProcessRecord* parent, u16 frameType, u16 kind, const char* text, f32 depth);
void H_ChgMsgMsgDialog(ProcessRecord* dialog, const char* text, u16 kind);
s32 H_SyncMsgDialog(ProcessRecord* dialog);
s16 H_GetCurMsgDialog(ProcessRecord* dialog);
void H_FrameOutMsgDialog(ProcessRecord* dialog);

// ---- scroll bar ----
struct ScrBarWork {
  f32 x, y;
  f32 depth;
  u16 state;
  s16 max;
  s16 now;
  s16 span;
  s16 length;
  s16 style;
  RwIm2DVertex v[4];
  u8 rgba[4];
};
extern RwTexture* ScrBar_Tex;
void InitScrBarTexSetup();
ProcessRecord* startH_ScrBarDraw(ProcessRecord* parent, f32 x, f32 y, u32 rgba, s16 max, s16 now, s16 span,
                                 s16 length, s16 style, f32 depth);
s16* GetNowNumPtrH_ScrBarDraw(ProcessRecord* bar);
s16* GetMaxNumPtrH_ScrBarDraw(ProcessRecord* bar);
s16* GetNowWidthPtrH_ScrBarDraw(ProcessRecord* bar);
u8* GetAlphaPtrM_ScrBarDraw(ProcessRecord* bar);

// ---- choice frame ----
struct AdvCurWork {
  u16 state;  // 3 stands still, 4 moves
  u16 counter;
  u16 lines;
  f32 x, y;
  f32 tx, ty;
  f32 sx, sy;
  f32 depth;
  BlbrdSprite* sprite[4];  // top, bottom, left side, right side
  BlbrdSprite* opening;
};
ProcessRecord* startH_AdvCur(ProcessRecord* parent, f32 x, f32 y, u16 lines, f32 depth);
s32 H_SyncH_AdvCur(ProcessRecord* frame);
void H_MovH_AdvCur(ProcessRecord* frame, f32 x, f32 y);
