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
