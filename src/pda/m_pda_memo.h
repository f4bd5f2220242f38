// The PDA's memo page and the memo-get popup.
#pragma once
#include "platform/types.h"

// What a memo-get argument from event data means: the page it stores, whether with its alternative
// picture, and the number of the picture file (BLBRD/MEMO/MEMO_%03d.TMX). 0-25 store a page with its
// normal picture; 107 and 108 pages 7 and 8 with their alternatives (files 26 and 27). Other pages
// have no alternative: 100 + p stores page p as normal, with a trace. Returns 0 for an argument that
// names no page.
s32 M_PDA_MemoGet_Arg(s32 arg, s32* page, s32* alt, s32* file);

struct ProcessRecord;
struct BlbrdSprite;

struct M_PDA_MemoProcWork {
  ProcessRecord* title;
  ProcessRecord* viewer;
  void* keyLink;
  BlbrdSprite* list;
  BlbrdSprite* cursor;
  BlbrdSprite* mark[26];  // the marks of the obtained pages, in page order
  u16 state;              // 0-5
  s32 memo;               // the cursor's memo 0-13
  s32 frame;
  f32 cursorY;
  s32 result;
};

// The memo page (page 3): the fourteen memos with a mark per obtained page.
ProcessRecord* startM_PDA_MemoProc(ProcessRecord* pda, void* keyLink);
s32 M_PDA_Memo_SyncWait(ProcessRecord* page);

struct CDvdReadReq;
struct RwWrapReq;
struct RwTexture;
struct BlbrdSprite;

// The memo-get popup of the dungeon's scripts: argument 0-25 stores that page with its picture,
// 100 + p page p with its alternative picture.
struct M_PDA_MemoGetProcWork {
  ProcessRecord* autoTask;
  BlbrdSprite* sprite[4];  // result stamp, prompt, prompt after confirming, sweep bar
  BlbrdSprite* picture;
  s32 state;
  s32 page;
  s32 frame;
  char path[32];
  CDvdReadReq* disc;
  RwWrapReq* read;
  RwTexture* texture;
  s32 groupRequested;
};
ProcessRecord* startM_PDA_MemoGetProc(ProcessRecord* parent, s32 page);
ProcessRecord* startM_PDA_MemoGetProc_Test(ProcessRecord* parent);
