// Disc reading: the queue of shared read requests, pack files, the in-memory file list and the
// engine's file functions over it.
//
// A loader asks for a file with H_ReqCDvdRead, polls H_ReqCdvdReadSync from its per-frame function,
// finds the data by path with H_NameToPtrCDvd (or through the engine's file functions) and releases
// the request with H_CDvdFree. The queue is stepped once per frame by H_CDvdSeq.
#pragma once
#include <cstddef>

#include "platform/adx/adxt.h"
#include "platform/disc/adxf.h"
#include "platform/movie/mwply.h"
#include "platform/types.h"

constexpr u32 CDVD_PATH_MAX = 256;
constexpr u32 CDVD_CALLER_PATH_MAX = 247;  // longest path a caller may pass
constexpr u32 CDVD_DIR_COUNT = 67;

enum : u32 {
  CDVD_ST_OPEN = 0,      // to open
  CDVD_ST_READ = 1,      // to issue the read
  CDVD_ST_READING = 2,   // reading
  CDVD_ST_REGISTER = 3,  // to register its files
  CDVD_ST_DONE = 4,      // complete
};

struct CDvdReadReq {
  CDvdReadReq* prev;
  CDvdReadReq* next;
  u32 keep;                    // 0: the request owns its buffer (no request sets it)
  u32 state;                   // CDVD_ST_*
  char path[CDVD_PATH_MAX];    // canonical path: the key by which requests are shared
  u8* data;                    // the file: the read buffer rounded up to 64 bytes
  void* block;                 // the read buffer as allocated
  u32 fsize;                   // bytes
  u32 pack;                    // 1: a pack whose members are registered one by one
  ADXF handle;                 // the open file while it is being read
  char name[CDVD_PATH_MAX];    // "VOL:" + the last component, as the file layer opens it
  char dir[CDVD_PATH_MAX];     // the canonical path up to and including its last '\'
  u16 files;                   // files registered: a pack's entries, or 1
  s16 ref;                     // references
  s16 pending;                 // releases counted while it was being read
  u32 missing;                 // 1: the file cannot be read; complete without data
  u32 waiting;                 // 1: a file handle or its buffer could not be had yet, and this was said
};

// ---- requests ----
extern CDvdReadReq H_TopCDVD;  // queue head: only prev and next are used

s32 H_CDvdInit();
CDvdReadReq* H_ReqCDvdRead(const char* path, u32 pack);
s32 H_ReqCdvdReadSync(CDvdReadReq* req);
s32 H_CDvdFree(CDvdReadReq* req);
void H_CDvdSeq();
void H_ReadEndWaitCDvd(CDvdReadReq* req);
s32 H_CDVD_END_CHK();
s32 H_CDvdExist(const char* path, s32 where);
s32 H_CDveExistSub(const char* path);

// ---- streams started by path ----
// Resolves a path to its file-name form in `name` and its directory form in `dir`, and makes the
// directory current. Returns the directory's table index, or -1 (the current directory is then left
// as it was, and the start finds no file).
s32 H_CDvdStreamName(const char* path, char* canon, char* name, char* dir);
// Starts an ADX stream, or a movie player (looping unless loop is 0), on a file given by path.
void H_ADXT_StartFname(ADXT adxt, const char* path);
void _H_mwPlyStartFname(MWPLY ply, const char* path, s32 loop);

// ---- path forms ----
// "VOL:\" + path with '/' as '\' and a-z as A-Z. Returns false when it would not fit (the result is
// then cut at CDVD_PATH_MAX - 1 characters).
bool H_ConvCDvdFileName(char* out, const char* path);
// The file-name form ("VOL:" + the last component) and the directory form (up to the last '\').
void H_ConvCDvdFileName2(const char* canon, char* name, char* dir);
// Removes "." and ".." segments, copying at most 252 characters.
void CnvUpRootDir(char* out, const char* in);
// Makes the directory of a (raw) directory form current on "VOL". Returns the table index, or -1
// when the directory is not one of the volume's (the current directory is then left as it was).
s32 H_SetDirCDvd(const char* dir);

// The volume's directories in its own notation, ended by "", and their compiled-in records.
extern const char* const path[CDVD_DIR_COUNT + 1];
extern const void* const dir_list[CDVD_DIR_COUNT];

// ---- in-memory files ----
constexpr u32 H_FILE_LIST_MAX = 256;
constexpr u32 H_FILE_NAME_MAX = 128;

struct H_FILE_LIST {
  u32 use;                       // 1: registered
  CDvdReadReq* owner;            // whose buffer holds the data
  char name[H_FILE_NAME_MAX];    // canonical path, at most 127 characters
  u8* data;
  u32 size;
  u32 pos;                       // read position of an open-file copy
};

extern H_FILE_LIST h_file_list[H_FILE_LIST_MAX];
extern u32 H_FILE_SYS_CHG;

// Pack file layout.
constexpr u32 PAK_NAME_SIZE = 252;
constexpr u32 PAK_HEADER_SIZE = 256;
constexpr u32 PAK_ALIGN = 64;

enum : s32 {
  PAK_OK = 0,
  PAK_ERR_NO_END = -1,        // the file ends before an entry with an empty name
  PAK_ERR_SHORT_HEADER = -2,  // an entry header is cut off by the end of the file
  PAK_ERR_NAME = -3,          // a member name has no terminator in its 252 bytes
  PAK_ERR_SIZE = -4,          // a member's data runs past the end of the file
  PAK_ERR_COUNT = -5,         // more members than a request can count
  PAK_ERR_NAME_BYTES = -6,    // a member name holds a byte no disc path holds (a control byte, or
                              // one above 0x7E)
};
const char* H_PakErrorText(s32 err);

// Registers the files of a request that has just been read. A bad pack keeps the members in front
// of the fault and returns its PAK_ERR_* code; the walk never leaves the file.
s32 H_MakeFileList(CDvdReadReq* req);
// Puts one file into the first free entry; the entry's index, or -1 when the list is full or the
// name does not fit.
s32 H_SetFileList(CDvdReadReq* owner, u8* data, u32 size, const char* name);
// Frees every entry that the request owns.
void H_DelFileList(CDvdReadReq* owner);
u8* H_NameToPtrCDvd(const char* path, u32* size);
u8* H_PosToFileName(CDvdReadReq* req, u32 n);

void H_SetFileFunctions();
void* H_PakFOpen(const char* path, const char* mode);
int H_PakFClose(void* fp);
size_t H_PakFRead(void* buf, size_t size, size_t count, void* fp);
char* H_PakFGets(char* buf, int n, void* fp);
int H_PakFEof(void* fp);
// The offset is taken as an unsigned 32-bit number.
int H_PakFSeek(void* fp, long offset, int origin);
// The index of the first entry whose path resolves to the same file, or -1.
s32 H_FindFileList(const char* path);
