// The game sequence: the one process that carries a game from the title through the day loop, starting
// the process of each game mode and waiting for it to end.
#pragma once
#include "platform/types.h"

struct ProcessRecord;

// Game modes (H_NEXT_GAME_MODE / H_EXEC_GAME_MODE).
enum : u16 {
  GM_TITLE = 0,
  GM_DUNGEON = 1,
  GM_FREE_MOVE = 2,
  GM_MY_ROOM = 3,
  GM_BUDDY_CHOICE = 4,
  GM_MORNING = 5,
  GM_AFTERNOON = 6,
  GM_DUNGEON_BACK = 7,
  GM_INTERMISSION = 8,
  GM_MINIGAME = 9,
  GM_DUNGEON2 = 10,
  GM_EPISODE_END = 11,
  GM_INTRO = 12,
  GM_FOURTH = 13,
};

extern u16 H_NEXT_GAME_MODE;
extern u16 H_EXEC_GAME_MODE;
extern u32 H_GAME_CLEAR_FLG;
extern u32 H_GAME_MIROTA_FLG;
extern ProcessRecord* H_GAME_SEQ_ID;

struct GmSeqWork {
  ProcessRecord* title;  // the title process of the last title state
  s16 state;
  s16 choice;  // from the title: 0 new game, 1 continue
  s16 extra;
  s16 wait;  // frames left before the next dispatch
  ProcessRecord* mode;  // the process of the running game mode (or of the save/load screen)
  u32 logos;            // 1 once the title has been started
};

ProcessRecord* startH_GameSeqDraw(ProcessRecord* parent);
intptr_t H_GameSeqDraw(ProcessRecord* self);
void H_GameSeqDrawDell(ProcessRecord* self);
void H_SetNextGmSeq(u16 mode);
// The equipment and the bag a new game starts with: the gun of slot 0 with a full magazine, a sword,
// bombs, an armour and stacks of the gun's ammunition.
void H_SetNewGameItems();
void H_SetParamGameSeq(ProcessRecord* seq, s16 choice, s16 extra);
void H_SetCallProcGameSeq(ProcessRecord* seq, ProcessRecord* p);
void ChkMailWork();
