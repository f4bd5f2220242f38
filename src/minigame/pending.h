// Calls into the retro mini-game that are not built yet.
#pragma once
#include "platform/types.h"

// The mini-game's save state; the status store only clears it at a new game.
struct rf_sa_fmt {
  u8 raw[1024];
};
extern rf_sa_fmt rf_sa;

struct ProcessRecord;
// Starts the mini-game (game mode 9); when it ends it chooses game mode 3.
ProcessRecord* rf_initDariVereProc(ProcessRecord* parent);

// The mini-game's start controller in the player's room; its status is 1 started, -1 cancelled, 0
// still running.
ProcessRecord* rf_CreateDarivereStart_Controler(ProcessRecord* parent);
s32 rf_tsk_GetDarivereStartStatus(ProcessRecord* controller);
