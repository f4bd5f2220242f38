// The read-only file system of the virtual console over the disc volume.
//
// A volume is mounted by the file layer (ADXF_AddRofsVol) and has one current directory, set from a
// directory record that the program carries compiled in. Files are then opened by their bare names
// in that directory. On the host the volume's entries are the disc folder's own, so a record only
// has to say which directory it describes.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "platform/types.h"

enum : s32 {
  ROFS_ERR_OK = 0,
  ROFS_ERR_PARAM = -1,   // a missing argument, or a record without the directory tag
  ROFS_ERR_NOVOL = -2,   // no volume of that name is mounted
  ROFS_ERR_BUSY = -3,    // the file system is busy: the call may be repeated (never on the host)
  ROFS_ERR_FULL = -4,    // no room for another volume
};

constexpr u32 ROFS_DIRREC_NAME_MAX = 64;
constexpr char ROFS_DIRREC_TAG[8] = {'#', 'D', 'i', 'r', 'L', 's', 't', '#'};

// A directory record: the header of the file system's description of one directory. The entries
// after the header are not carried (nent is 0): the host volume lists them from its folder.
struct RofsDirRec {
  s32 nent;                         // entries after the header
  u32 sector;                       // the directory's place in the volume's table of directories
  char tag[8];                      // "#DirLst#", no terminator
  char name[ROFS_DIRREC_NAME_MAX];  // the directory in the volume's notation: "\\", "\\3D\\DUNGEON\\"
};

constexpr RofsDirRec rofs_make_dirrec(const char* name, u32 sector) {
  RofsDirRec r{};
  r.nent = 0;
  r.sector = sector;
  for (u32 i = 0; i < 8; ++i) r.tag[i] = ROFS_DIRREC_TAG[i];
  u32 i = 0;
  for (; name[i] && i + 1 < ROFS_DIRREC_NAME_MAX; ++i) r.name[i] = name[i];
  r.name[i] = 0;
  return r;
}

// Starts the file system: at most max_volume volumes (at least 1). The work buffer is the caller's
// and is not needed on the host. Unmounts every volume. Returns ROFS_ERR_OK.
s32 ROFS_Init(s32 max_open, s32 max_volume, s32 max_dirent, void* work);
// Read conditions (retries, speed, error handling); kept and otherwise unused on the host.
s32 ROFS_SetCond(s32 retry, s32 speed, s32 errmode);
// Makes the directory described by the record current for the volume.
s32 ROFS_SetDir(const char* volname, const void* dirrec);

// ---- the virtual console's own interface, for the file layer and tests ----
// Mounts a volume over the disc folder under the given name; the image name is remembered only.
// Succeeds with or without a disc in the drive: files are looked up in the folder in use when they
// are opened.
s32 rofs_mount(const char* volname, const char* image);
bool rofs_mounted(const char* volname);
// The current directory of a volume in the volume's notation ("\\" after mounting), or nullptr for
// an unknown volume.
const char* rofs_current_dir(const char* volname);

// Reads a whole file that a kit names as the game does: "VOL:NAME", or a bare NAME on volume "VOL",
// in the volume's current directory. where gets the name as the disc layer shows it, upper case
// ("VOL:\SOUND\ADX\BGM\M01.ADX"). Returns nullptr with out holding the file, or why not:
// "not on the disc", "cannot be read", or too_large for a file of more than max bytes.
const char* rofs_read_named(const char* fname, size_t max, const char* too_large, std::vector<u8>* out,
                            std::string* where);
