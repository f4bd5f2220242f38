// The delivery receive screen: one row per sender with something pending, opened one by one; a
// row's letter is shown in the letter viewer before its items are handed over.
#pragma once
#include <cstdint>

#include "engine/core/rwengine.h"
#include "platform/types.h"

struct ProcessRecord;
struct BlbrdSprite;
struct CDvdReadReq;
struct RwTexture;

struct ReciveRow {
  BlbrdSprite* sprite;
  ProcessRecord* text;
  u32 opened;
  u32 present;
  s16 source;   // -1 shop list, -2 school-store list, -3 guild list, 0-5 master entry
  s16 picture;  // the unopened picture
};

struct ReciveWork {
  BlbrdSprite* frame[20];
  BlbrdSprite* cursor;
  ReciveRow rows[9];
  ProcessRecord* child;
  s16 state;
  s16 count;
  s16 cur;
};

struct LatterWork {
  CDvdReadReq* disc;
  RwIm2DVertex v[4];
  f32 x0, y0;
  RwTexture* texture;
  u8 r, g, b, a;
  u16 state;
  s16 letter;
  s16 frame;
  ProcessRecord* dialog;
};

extern const char* const NameList[10];

ProcessRecord* startH_MyHouseRecive(ProcessRecord* parent);
intptr_t H_MyHouseRecive(ProcessRecord* self);
void H_MyHouseReciveDell(ProcessRecord* self);
s32 H_GetNumRevice();
ProcessRecord* startH_ReviceLatterDraw(ProcessRecord* parent, s16 letter, f32 x, f32 y);
intptr_t H_ReviceLatterDraw(ProcessRecord* self);
void H_ReviceLatterDrawDell(ProcessRecord* self);
