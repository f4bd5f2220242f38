// The memory-card layer: resumable sequences that save, load and format over the card library,
// each called once a frame from a process and returning at once with busy (0), done (1) or an
// error code, keeping its place in the module state between calls.
#pragma once
#include "platform/types.h"

struct CDvdReadReq;

// Result codes of one finished library operation.
enum : s32 {
  MEMCRD_BUSY = 0,
  MEMCRD_OK = 1,
  MEMCRD_NO_FORMAT = 2,
  MEMCRD_FAILED = 3,
  MEMCRD_FULL = 4,
  MEMCRD_DENIED = 5,
  MEMCRD_NO_CARD = 6,
  MEMCRD_NO_FILE = 7,  // open: no such file; make directory: it exists already
  MEMCRD_NO_FUNC = 8,
};

constexpr s32 MEMCRD_CHUNK = 10240;
constexpr u32 MEMCRD_ICON_SYS_SIZE = 964;
constexpr s32 MEMCRD_SLOTS = 6;
constexpr s32 MEMCRD_TEST_SLOT = 7;

extern u16 mem_card_mode;
extern u16 write_mem_crd_mode;
extern u16 write_mem_crd_num;
extern const u8* write_mem_crd_data;
extern s32 write_mem_crd_size;
extern s32 write_mem_crd_fd;
extern u16 save_mem_crd_num;
extern u8* mcard_data;
extern s32 mcrd_size;
extern u16 err_mem_card_mode;
extern u16 err_mem_cnt;
extern CDvdReadReq* MEMCRD_CDVD;

// The card path of file number 0-7 or 10-12, or nullptr.
const char* H_MemCardFileName(s32 num);
// Builds "icon.sys" into a buffer of MEMCRD_ICON_SYS_SIZE bytes.
void H_MakeIconSysMemCard(u8* buf);

s32 H_MemCardSync(s32* result);
s32 H_SeqErrorMemCard();
s32 H_SeqMemcrdWrite();
s32 H_SeqMemcrdSave();
s32 H_SeqMemcrdLoad();
// Whether the last load that ended found a file of exactly `mcrd_size` bytes: a shorter or longer one
// is not a record the save wrote.
bool H_MemCardLoadedWhole();
s32 H_SeqMemcrdFormat();
s32 ExistFileMemCard(s32 num);
// Puts every sequence back to its start and releases the icon pack (start-up and tests).
void H_ResetMemCard();
