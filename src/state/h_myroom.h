// The player's room and, in a second look, the intermission: the room picture with its decorations,
// the mini-game's gains report, the deliveries and the command hub.
#pragma once
#include <cstdint>

#include "core/vosttask.h"
#include "platform/types.h"

struct ProcessRecord;
struct BlbrdSprite;

struct MyRoomWork {
  s16 state;
  s16 intermission;
  BlbrdSprite* background;
  u16 command;  // the hub's command, 0xFFFF when it was cancelled
  s16 gain;     // the next hand-over value to examine
  ProcessRecord* hub;
  ProcessRecord* child;
  ProcessRecord* dialog;
  char message[256];
  BlbrdSprite* deco[10];
};

ProcessRecord* startH_MyRoomDraw(ProcessRecord* parent);
// The day-part launcher ("H_DmyProc") for day-part kinds 0 (introduction), 3 (morning), 4
// (afternoon), 5 (back from the dungeon) and 7 (fourth script): plays scene 0, 0, 1, 2 or 3 of the
// day's chapter and ends once it is over and the fade is done.
ProcessRecord* start_H_DmyProc(ProcessRecord* parent, s32 kind);
ProcWord H_DmyProc(ProcessRecord* self);
void H_DmyProcDell(ProcessRecord* self);
s32 H_DmyProcScene(s32 kind);
ProcessRecord* startH_InterDraw(ProcessRecord* parent);
intptr_t H_MyRoomDraw(ProcessRecord* self);
void H_MyRoomDrawDell(ProcessRecord* self);
s32 H_ChkRfParamUp();
// Reports and applies hand-over value `index`: the report text into message, the amount (0-9) added
// to the player's parameter, the value cleared. Returns the amount.
s32 H_RoomGain(s32 index, char* message, u32 size);
