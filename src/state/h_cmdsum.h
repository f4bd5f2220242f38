// The command hub: two columns of command icons that slide in, a cursor frame and a balloon naming
// the command; the same process serves the room, the scenes, the dungeon, free movement and the
// intermission (its context), starts some commands' screens as its children and hands the others
// back to its opener.
#pragma once
#include <cstdint>

#include "platform/types.h"

struct ProcessRecord;
struct BlbrdSprite;

constexpr s32 CMDSUM_ROWS = 12;

enum : u16 {
  CMD_NONE = 0,
  CMD_MAP = 1,
  CMD_REPORT = 2,
  CMD_ITEMS = 3,
  CMD_QUESTS = 4,
  CMD_PDA = 5,
  CMD_SAVELOAD = 6,
  CMD_LEAVE = 7,
  CMD_SHOP = 8,
  CMD_GUILD = 9,
  CMD_BROADBAND = 10,
  CMD_COLLECTION = 11,
  CMD_GAME = 12,
  CMD_EMPTY = 13,
  CMD_NEXT = 14,
  CMD_END_TURN = 15,
  CMD_BATTLE = 16,
  CMD_ESCAPE = 17,
  CMD_COLLECTION_INTER = 18,
  CMD_INTERIOR = 19,
};

struct CmdSumWork {
  BlbrdSprite* icons[CMDSUM_ROWS];
  BlbrdSprite* cursor;
  ProcessRecord* child;
  ProcessRecord* balloon;
  f32 depth;
  u16 commands[CMDSUM_ROWS];
  s16 current;
  s16 context;
  s16 state;
  s16 last;
  s16 slide;
  u32 chosen;
  s16 receiveDelay;
};

struct BaloonWork {
  BlbrdSprite* body;
  BlbrdSprite* tail;
  ProcessRecord* text;
  const char* string;
  f32 x, y, depth;
  u32 side;
  u32 state;
  u8 alpha;
};

extern const char* const baloon_msg[20];

// The screens that confirmed commands open, by the hub state that starts them (6-9 and 13-17; the
// others hold null). A start that returns null counts as a screen that has already ended.
constexpr s32 CMDSUM_SCREEN_STATES = 18;
using CmdSumScreenStart = ProcessRecord* (*)(ProcessRecord* hub, s16 context, u16 command);
extern CmdSumScreenStart h_cmdsum_screen[CMDSUM_SCREEN_STATES];

ProcessRecord* start2H_CmdSumDraw(ProcessRecord* parent, s32 context);
intptr_t H_CmdSumDraw(ProcessRecord* self);
void H_CmdSumDrawDell(ProcessRecord* self);
s32 H_GetCmdSum(ProcessRecord* hub, u16* command);
void h_init_myroom(ProcessRecord* hub);
void h_init_adv(ProcessRecord* hub);
void h_init_adv_dng(ProcessRecord* hub);
void h_init_dng_sea(ProcessRecord* hub);
void h_init_dng_bat(ProcessRecord* hub);
void h_init_freedom(ProcessRecord* hub);
void h_init_inter(ProcessRecord* hub);
void h_init_inter2(ProcessRecord* hub);
ProcessRecord* startH_BaloonMsgDraw(ProcessRecord* parent, u32 side, f32 x, f32 y, const char* text, f32 depth);
intptr_t H_BaloonMsgDraw(ProcessRecord* self);
void H_BaloonMsgDrawDell(ProcessRecord* self);
