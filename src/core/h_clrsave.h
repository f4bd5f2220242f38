// The clear-data save: once the story is over, asks whether to save the cleared game, runs the save
// screen until a save succeeds or the player declines, and decides from the characters' feelings
// whether the game counts as cleared.
#pragma once
#include "platform/types.h"

struct ProcessRecord;

// Set to 1 by the save screen when its save has succeeded.
extern u32 SaveManagerSaveEndFlg;
extern const char* const h_clear_data_save_msg;

ProcessRecord* startH_ClearDataSave(ProcessRecord* parent);
intptr_t H_ClearDataSave(ProcessRecord* self);
void H_ClearDataSaveDell(ProcessRecord* self);
