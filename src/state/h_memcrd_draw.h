// The save and load screen ("H_MemcrdDraw") and the save record it writes to the card's slots.
//
// The save record is the status store with the game mode to resume at, behind a header with a
// version and followed by a CRC-32 of everything before it; every value is written little-endian,
// field by field, so the record does not depend on how the program lays the store out in memory.
#pragma once
#include "platform/types.h"

struct ProcessRecord;

constexpr u32 SAVE_RECORD_VERSION = 1;

enum SaveRecordError : s32 {
  SAVE_RECORD_OK = 0,
  SAVE_RECORD_EMPTY = 1,     // a slot that holds no save (all zeros)
  SAVE_RECORD_DAMAGED = 2,   // wrong size, magic or checksum
  SAVE_RECORD_VERSION_BAD = 3,  // written by a version this program does not read
};

// The record's size in bytes (the size of every slot file).
u32 H_SaveRecordSize();
// Writes the record of the status store and H_EXEC_GAME_MODE into `out` (H_SaveRecordSize bytes).
void H_MakeSaveRecord(u8* out);
// Checks a record; on SAVE_RECORD_OK, when `apply` is set, the status store and H_EXEC_GAME_MODE
// take its values. Nothing changes otherwise.
SaveRecordError H_ReadSaveRecord(const u8* in, u32 size, bool apply);
// The day, day part, month and day of month a valid record was saved at (for the slot list).
bool H_SaveRecordDate(const u8* in, u32 size, s16* day, s16* daypart, u8* month, u8* mday);

// Mode 0 save, 1 load, 2 clear-data save (sets SaveManagerSaveEndFlg after a successful save).
ProcessRecord* _startH_MemcrdDraw(ProcessRecord* parent, s32 mode);
