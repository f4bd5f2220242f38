// The battle banner ("M_BtlEffDraw"): two translucent dark bars close into a band across the middle
// of the screen, a message is revealed in it by the effect text, held, and the band opens and fades.
// Kinds: 0 battle start (index 0 or 1), 1 phase (0 hunter, 1 enemy), 2 a buddy skill message (index =
// skill), 3 the room name on entering a room (index = room number).
#pragma once
#include "engine/core/rwengine.h"
#include "platform/types.h"

struct ProcessRecord;

constexpr s32 BTLEFF_ROOM_NAMES = 136;
constexpr s32 BTLEFF_SKILL_MSGS = 27;

extern const char* const strM_BtlEff_msg[3];
extern const char* const strM_SkillMsg[BTLEFF_SKILL_MSGS];
extern const char* const strM_RoomName[BTLEFF_ROOM_NAMES];
extern const char* const strM_BtlEff_NoData;
extern const u16 arrM_BtlEff_wait[4];

struct BtlEffWork {
  ProcessRecord* canvas;
  ProcessRecord* text;  // the effect text task
  u16 state, kind, index, counter, hold;
  s32 test;
  s32 endRequest;
  RwIm2DVertex a[4], b[4];  // top left, top right, bottom left, bottom right
};

ProcessRecord* startM_BtlEffDraw(ProcessRecord* parent, s32 kind, s32 index);
// A room-name banner for room 62 with the test flag: grey background, and a hold of 0 waits for CROSS.
ProcessRecord* startM_BtlEffDraw_test(ProcessRecord* parent);
// Asks the banner to open: a banner holding its message opens from the next frame on.
void endM_BtlEffDraw(ProcessRecord* banner);
BtlEffWork* M_BtlEffWork(ProcessRecord* banner);
// The banners started (kind and index), the last 32 kept, for whoever looks.
struct BtlBannerCall {
  s32 kind, index;
};
s32 vostPendingBannerCount();
const BtlBannerCall* vostPendingBanner(s32 i);

// The message of a room or skill entry: the no-data text for a number outside the table or an empty
// entry.
const char* M_BtlEffRoomName(s32 room);
const char* M_BtlEffSkillMsg(s32 skill);
// Places both bars at their start for the kind.
void M_BtlEffBarsStart(BtlEffWork* w);
// One frame t (from 0) of the closing (opening 0) or the opening (1): moves the bars; 1 once the
// band is closed (or open) at this frame.
s32 M_BtlEffBarsStep(BtlEffWork* w, s32 opening, s32 t);
