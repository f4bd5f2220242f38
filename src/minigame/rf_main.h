// What the rest of the game calls of the retro mini-game: the room's start controller, the processes
// of main-game mode 9, the staff test start and the save record kept in the status store.
#pragma once
#include "platform/types.h"

struct ProcessRecord;

// The mini-game's save record; the status store only clears it at a new game.
struct rf_sa_fmt {
  u8 raw[2048];
};
extern rf_sa_fmt rf_sa;

// The room's computer: starts the carousel and the install; the status is 0 running, 1 started (the
// room then sets main-game mode 9), -1 cancelled or refused.
ProcessRecord* rf_CreateDarivereStart_Controler(ProcessRecord* parent);
s32 rf_tsk_GetDarivereStartStatus(ProcessRecord* controller);
// Main-game mode 9: the mini-game's two processes; when the mini-game ends it chooses main-game mode 3.
ProcessRecord* rf_initDariVereProc(ProcessRecord* parent);
// The staff test start: the processes and the start controller at once.
ProcessRecord* rf_initTestProc();
