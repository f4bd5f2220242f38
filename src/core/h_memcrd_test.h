// The memory-card test menu ("H_MemCrdTest"): lists nine commands on the debug text grid and runs
// the chosen card sequence until it ends.
#pragma once
#include "platform/mc/mc.h"
#include "platform/types.h"

struct ProcessRecord;

constexpr s32 MEMCRD_DIR_MAX = 29;
constexpr u32 MEMCRD_TEST_BUFFER = 7680000;
constexpr s32 MEMCRD_TEST_WRITE_A = 7617536;
constexpr s32 MEMCRD_TEST_WRITE_B = 7616512;

struct MemCrdTestWork {
  u16 state;
  u16 cursor;
  u16 answer;  // the format question: 0 NO, 1 YES, 2 NO chosen
  u8 data[MEMCRD_TEST_BUFFER];
};

// The directory browser's state.
extern u16 mem_card_next_mode;
extern s32 mem_card_dir_count;
extern s16 mem_card_dir_cursor;
extern sceMcTblGetDir mem_card_dir_tbl[MEMCRD_DIR_MAX];

ProcessRecord* startH_MrmCrdTest(ProcessRecord* parent);
intptr_t H_MemCrdTest(ProcessRecord* self);
void H_MemCrdTestDell(ProcessRecord* self);
s32 H_SeqMemcrdGetDir();
s32 H_SeqMemcrdUnFormat();
