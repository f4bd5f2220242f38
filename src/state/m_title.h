// The title: the boot logos of the first start after power-on, the opening picture, the title's
// build-up and the menu in which the player shoots "初めから" or "続きから" with a gun sight.
#pragma once
#include <cstdint>

#include "platform/types.h"

struct ProcessRecord;
struct BlbrdSprite;
struct CDvdReadReq;
struct RwWrapReq;
struct RwTexture;

struct TitleProcWork {
  ProcessRecord* logo;
  ProcessRecord* title;
  ProcessRecord* movie;
  BlbrdSprite* backdrop;
  s16 state;
  s16 counter;
  s16 result;  // 1 new game, 2 continue, 3 new game in the cleared-game look
  s16 ret;     // 1 when the title is shown again after a game, -1 on the first start
  u32 logos;
};

struct LogoWork {
  s16 state;
  s16 index;
  s32 counter;
  BlbrdSprite* sprite;
  CDvdReadReq* disc;
  RwWrapReq* read;
  RwTexture* texture;
};

constexpr s32 TITLE_OBJECTS = 17;

struct TitleDrawWork {
  ProcessRecord* sight;
  ProcessRecord* canvas[3];
  ProcessRecord* effStr[3];
  ProcessRecord* zoom[3];
  BlbrdSprite* obj[TITLE_OBJECTS];
  char openingPath[32];
  CDvdReadReq* openingDisc;
  RwWrapReq* openingRead;
  RwTexture* openingTexture;
  BlbrdSprite* opening;
  s16 state;
  s16 sub;  // opening: 0 shown, 1 fading out; build-up: its sub-state
  s32 counter;
  f32 sightX, sightY;
  u32 onHidden;
  u32 cleared;
  s16* result;
  s16 ret;
  u32 logos;
  u32 side;
};

extern const char* const strM_Logo_TmxPath[4];
extern const s32 arrM_Logo_DispCnt[4];

ProcessRecord* startM_TitleProc(ProcessRecord* parent, u32 logosShown);
ProcessRecord* startM_TitleProc_test(ProcessRecord* parent);
intptr_t M_TitleProc(ProcessRecord* self);
void M_TitleProcDel(ProcessRecord* self);
intptr_t M_LogoDraw(ProcessRecord* self);
void M_LogoDrawDel(ProcessRecord* self);
intptr_t M_TitleDraw(ProcessRecord* self);
void M_TitleDrawDel(ProcessRecord* self);
void M_TitleObjCreate(ProcessRecord* self);
void M_TitleDisp(ProcessRecord* self);
void M_TitleCtrl(ProcessRecord* self);
void M_TitleChange(ProcessRecord* self);
void M_TitleDraw_Thunder(ProcessRecord* self, s32 kind);
