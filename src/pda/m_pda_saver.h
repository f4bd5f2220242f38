// The PDA's screen saver (drifting pictures over the screen while it is switched on) and the
// automatic PDA driver, which opens the PDA and presses the keys that lead to one entry of a page.
#pragma once
#include "platform/types.h"

struct ProcessRecord;
struct BlbrdSprite;
struct CDvdReadReq;
struct RwWrapReq;
struct RwTexture;

constexpr s32 PDA_SAVER_PICTURES = 8;
constexpr s32 PDA_SAVER_CYCLE = 600;

struct PDASaverWork {
  BlbrdSprite* backdrop;
  BlbrdSprite* picture;
  CDvdReadReq* disc;
  RwWrapReq* read;
  RwTexture* texture;
  s16 state;  // 0-5
  s16 cycle;  // 0-99
  s16 number; // 0-7
  s32 readDone;
  char path[32];
  s32 endRequest;
  ProcessRecord* follower;
  s16 frame;
  s16 direction;  // 0 right, 1 left
};

extern const u16 M_PDA_Auto_MenuCmd[5][3];

struct PDAAutoWork {
  ProcessRecord* pda;
  void* keyLink;
  s16 state;
  s32 frame;
  s32 presses;
  s32 page, tabs, rows;
};

ProcessRecord* startM_PDA_AutoProc(ProcessRecord* parent, s32 page, s32 tabs, s32 rows);
ProcessRecord* startM_PDA_AutoProc_Test(ProcessRecord* parent);
