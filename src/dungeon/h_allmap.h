// The full map screen ("H_AllMapDispDraw"): one floor of the dungeon as a whole, from the floor's
// prepared image, with black masks over the rooms of maps not visited yet and a blinking red frame
// over the player's room. L1 or UP, L2 or DOWN step between floors 1-12; CROSS closes it.
#pragma once
#include "platform/types.h"

struct ProcessRecord;
struct BlbrdSprite;
struct CDvdReadReq;
struct RwWrapReq;
struct RwTexture;

constexpr s32 ALLMAP_FLOORS = 12;

// A room of a floor: its global map and its rectangle in pixels of the drawn map.
struct AllMapMask {
  u16 map, x, y, w, h;
};
constexpr u16 ALLMAP_MASK_END = 0xFFFF;
// The mask tables of floors 0-12 by floor number, each ended by a record of map 0xFFFF.
extern const AllMapMask* const _all_map_mask_ptr[ALLMAP_FLOORS + 1];
// The records of a floor (0 outside 0-12).
s32 H_AllMapMaskCount(s32 floor);

// The floors (depths) of the maps: 141 rows of 16 signed bytes, by global and local map id; -1 none.
extern const s8 k_map_deps[141][16];

struct AllMapWork {
  s16 state;  // 0-6
  s16 floor, openFloor;
  BlbrdSprite* sprite[10];
  BlbrdSprite* cursor;
  RwTexture* texture;
  CDvdReadReq* disc;
  RwWrapReq* read;
  f32 x, y;
  s16 blinkDir;  // 0 rising, 1 falling
  s16 blinkAlpha;
};

ProcessRecord* startH_AllMapDispDraw(ProcessRecord* parent);
// The screen's work, or null when the process is no full map (any more).
AllMapWork* H_AllMapWork(ProcessRecord* screen);
// One step of the blink: alpha up or down by 4, turning at 100 and 0.
void H_AllMapBlink(s16* dir, s16* alpha);
