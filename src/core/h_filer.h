// The developers' host file chooser ("filer_draw"): lists a host folder on the debug text grid, walks
// into its folders and back (never above the folder it was started on), takes a file, and can pack a
// folder into one pack file beside it. Paths are host0 device paths of at most 255 bytes.
#pragma once
#include <cstddef>

#include "core/vosttask.h"
#include "platform/types.h"

constexpr s32 FILER_ENTRY_MAX = 2000;
constexpr u32 FILER_PATH_MAX = 256;  // a path or a name, its NUL included
constexpr s32 FILER_ROWS = 10;
constexpr s32 PAKDIR_ENTRY_MAX = 256;

enum : s8 { FILER_FILE = 0, FILER_DIR = 1, FILER_LINK = 2 };

struct FilerEntry {
  char name[FILER_PATH_MAX];
  s8 type;  // FILER_*
  s8 used;  // 0: neither a file, a folder nor a link; shown, never taken
};

struct FilerWork {
  char path[FILER_PATH_MAX];   // the folder listed
  char start[FILER_PATH_MAX];  // the folder it was started on
  FilerEntry entry[FILER_ENTRY_MAX];
  ProcessRecord* cursor[4];    // panel, selection bar, scroll track, scroll thumb
  s16 state;                   // 0 start, 1 read the folder, 2 choose, 3 done
  s16 row;                     // 0-9
  s16 first;                   // first visible entry
  s32 count;
  s32 result;                  // 1 a file was taken, 0 cancelled
  s32 chosen;                  // the entry taken
};

ProcessRecord* startH_FilerDraw(ProcessRecord* parent, const char* directory);
ProcWord H_FilerDraw(ProcessRecord* self);
void H_FilerDrawDell(ProcessRecord* self);
// 0 while choosing; 1 when done, with the chosen file's path in `path` (at most 255 bytes and a NUL;
// the caller gives 256), or "" when the choice was cancelled or there is no chooser.
s32 H_EndChkFiler(ProcessRecord* filer, char* path);
void H_GetFilerDir(FilerWork* work);

// "DIR/NAME" + suffix into out[size]. False, with a trace naming the path, when the name is not a
// plain entry name (empty, "." or "..", a '/' or '\', a control byte) or the result would not fit.
bool H_FilerJoin(char* out, size_t size, const char* dir, const char* name, const char* suffix = "");

// Packs the folder tree `directory` into the file `output`. 1 when the whole tree was packed; 0, with
// a trace and nothing written, when a member cannot be packed (a name the pack cannot hold, a file of
// 4 GB or more, a file that changed while it was packed, a folder of more than 256 entries).
s32 H_MakePakDir(const char* directory, const char* output);
s32 H_PakDirSub(s32 output, const char* directory, const char* root);
// Reads up to PAKDIR_ENTRY_MAX entries of a folder; the count of entries it holds (more than it kept
// when the folder is larger), or a negative value when it cannot be read.
s32 H_GetPakDir(const char* directory, FilerEntry* table, s32* count);
