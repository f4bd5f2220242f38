// The file layer of the streamed-audio kit over the read-only file system: files are opened by name
// in the current directory of a mounted volume and read whole sectors at a time without blocking.
//
// A read is accepted at once and completes on the disc_read_polls()-th poll of ADXF_GetStat after
// it was issued; the data is copied into the caller's buffer on that poll. Each poll is an interrupt
// point, as a poll of the drive's status is on the console.
#pragma once
#include "platform/types.h"

constexpr s32 ADXF_SECTOR_SIZE = 2048;
constexpr s32 ADXF_OBJ_MAX = 16;

enum : s32 {
  ADXF_STAT_STOP = 1,     // open, no read in progress
  ADXF_STAT_READING = 2,  // a read is in progress
  ADXF_STAT_READEND = 3,  // the last read finished
  ADXF_STAT_ERROR = 4,    // the last read failed
};

enum : s32 {
  ADXF_ERR_OK = 0,
  ADXF_ERR_FATAL = -1,  // the file cannot be read
  ADXF_ERR_PRM = -3,    // a bad argument, or a read while another one is in progress
};

enum : s32 { ADXF_SEEK_SET = 0, ADXF_SEEK_CUR = 1, ADXF_SEEK_END = 2 };

struct AdxfObj;
using ADXF = AdxfObj*;

// The kit's set-up of the disc file system; param points to a block whose first word is the root
// folder name. Kept and otherwise unused on the host.
void ADXPS2_SetupDvdFs(void* param);
// Puts the file layer over the read-only file system.
void ADXF_SetupRofs(void* param);
// Mounts the volume image under a volume name; 0 on success, negative when no more volumes fit.
// The host volume is the disc folder in the drive, whatever the image's name.
s32 ADXF_AddRofsVol(const char* volname, const char* imgname, void* work);
// The volume of names that carry no "NAME:" prefix; 0 on success.
s32 ADXF_SetDefDev(const char* volname);

// Opens "VOL:NAME.EXT" (or "NAME.EXT" on the default volume) in the volume's current directory.
// Only bare names are accepted. Returns 0 when the file is not there or no handle is free.
ADXF ADXF_Open(const char* fname, void* atr);
void ADXF_Close(ADXF adxf);
// Ends a read in progress; the handle stays open.
void ADXF_Stop(ADXF adxf);
// Starts reading nsct sectors from the current sector into buf: returns the number of sectors
// accepted (fewer at the end of the file), or a negative error.
s32 ADXF_ReadNw(ADXF adxf, s32 nsct, void* buf);
s32 ADXF_GetStat(ADXF adxf);
s32 ADXF_GetFsizeSct(ADXF adxf);
s32 ADXF_GetFsizeByte(ADXF adxf);
// Moves the current sector; returns the new sector or a negative error.
s32 ADXF_Seek(ADXF adxf, s32 pos, s32 type);
s32 ADXF_Tell(ADXF adxf);

// ---- the virtual console's own interface ----
// Why the last ADXF_Open that returned 0 failed, for the messages of the disc queue; with
// ADXF_OPEN_TOO_LARGE the file's size in bytes is stored through `bytes`.
enum AdxfOpenError : s32 {
  ADXF_OPEN_MISSING = 1,     // no such file in the directory
  ADXF_OPEN_UNREADABLE = 2,  // there, but not a regular file on the disc, or the host refuses to open it
  ADXF_OPEN_TOO_LARGE = 3,   // larger than the kit's 32-bit sizes can describe
  ADXF_OPEN_NO_HANDLE = 4,   // every handle is in use: worth asking again later
};
AdxfOpenError adxf_open_error(s64* bytes = nullptr);
// Each file opened from here on is appended to this host file, a line each: its disc path, a tab and
// the vertical blank of the open ("" stops it).
// Set from the environment variable VOST_DISC_OPEN_LOG when the file layer starts.
void adxf_log_opens(const char* host_file);

// ---- for tests ----
// The next n reads that complete report ADXF_STAT_ERROR instead (a scratched disc).
void adxf_fail_reads(u32 n);
// Handles open now.
s32 adxf_open_count();
// Closes every handle and forgets the default volume.
void adxf_reset();
