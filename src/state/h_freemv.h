// The free movement screen: the school map of the day's free time with its places, the preview
// picture of the place under the pointer, the markers of who waits where, and the place panel that
// opens on a place.
#pragma once
#include <cstdint>

#include "platform/types.h"

struct ProcessRecord;
struct BlbrdSprite;
struct CDvdReadReq;
struct RwWrapReq;
struct RwTexture;

// The characters that the day's layout places (0-29); a place's slot holds one of them or 0xFF.
constexpr u8 FM_LAYOUT_CHARACTERS = 30;

struct FreeMoveWork {
  BlbrdSprite* layer[3];
  BlbrdSprite* help[20];
  BlbrdSprite* label[50];
  BlbrdSprite* pointer;
  BlbrdSprite* highlight;
  ProcessRecord* preview;
  ProcessRecord* buddy;
  ProcessRecord* panel;
  ProcessRecord* hub;
  ProcessRecord* dialog;
  ProcessRecord* markers;
  f32 x, y;
  s16 state;
  s16 form;  // pointer: 0 arrow, 1 hand
  s16 blink;
  s16 map;   // 0 inside, 1 outside
  s16 dest;  // the place under the pointer, -1 none
  f32 vx, vy;
  s16 exit;  // 0 my room, 1 end of the lunch break, 2 dungeon, 3 graveyard on day 1
  s8 side;   // 1 when the pointer was in the left half: the preview shows on the right
  s16 zoom;
  s16 hold;
  BlbrdSprite* overlay;
  ProcessRecord* loading;
  s16 loadingMin;
};

struct FreeMovePicWork {
  BlbrdSprite* sprite;
  s16 timer;
  s16 side;
  s16 dest;
  s16 state;
  CDvdReadReq* disc;
  RwTexture* texture;
  f32 x0, y0;
  RwWrapReq* read;
};

struct FreeMoveMiniWork {
  u16 state;
  u16 map;
  BlbrdSprite* marker[50];
};

struct LayoutPicWork {
  BlbrdSprite* back[20];
  BlbrdSprite* pict[3];
  BlbrdSprite* title;
  BlbrdSprite* cursor;
  ProcessRecord* scene;
  ProcessRecord* rel[10][6];
  ProcessRecord* desc;
  s16 state;
  s16 blink;
  s16 count;
  s16 sel;
  s8 chars[3];
  s8 dest;
  s8 side;
};

ProcessRecord* startH_FreeMoveDraw(ProcessRecord* parent);
intptr_t H_FreeMoveDraw(ProcessRecord* self);
void H_FreeMoveDrawDell(ProcessRecord* self);
s8 GetPosH_FreeMoveDraw(ProcessRecord* freeMove);
void h_set_freemv_name(ProcessRecord* freeMove);
void h_req_pic_freemv(ProcessRecord* freeMove);
ProcessRecord* startH_FreeMovePicDraw(ProcessRecord* parent, s32 side, s32 dest, f32 x, f32 y);
void H_ZoomFreeMovePicDraw(ProcessRecord* preview);
ProcessRecord* startH_fm_mini_chr(ProcessRecord* parent, s32 map);
// The destination whose hit rectangle holds (x, y) on a map (0 inside, 1 outside), -1 none.
s32 H_FreeMoveHit(s32 map, f32 x, f32 y);

ProcessRecord* startH_LayoutPicDraw(ProcessRecord* parent, s32 dest, s32 side);
intptr_t H_LayoutPicDraw(ProcessRecord* self);
void H_LayoutPicDrawDell(ProcessRecord* self);
