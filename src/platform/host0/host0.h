// The console's general file I/O as the developer tools use it: the host machine's "host0:" device,
// the hard disk's "pfs0:" device and read-only files of the disc ("cdrom0:").
//
// On the PC "host0:" is one host folder named on the command line (`--host0 DIR`), and nothing else.
// The developers' tree "host0:/qrt604/data" is that folder; "pfs0:/qrt604/data" names the same folder,
// so what the tools write to the hard disk lands there too. Any other device path is refused. Every
// path is normalised ('\' and '/' both separate, "." and empty components drop out, ".." may not climb
// above the folder), may hold no control byte and must fit 255 bytes; names are looked up without
// regard to case, one component at a time, and the file opened is checked after resolution to lie
// below the folder (a symbolic link leading out is refused). A file opened for writing is written to
// a temporary file beside it, which its close flushes and renames into place: an interrupted write
// leaves the old file whole. Refusals print "vost: host0: PATH: reason" on stderr; without a folder
// every open prints "vost: host0: not configured" and fails, and nothing is listed.
//
// "cdrom0:\DIR\NAME;1" opens a file of the disc volume for reading (the disc layer's confinement).
#pragma once
#include <string>
#include <string_view>

#include "platform/types.h"

constexpr u32 HOST0_PATH_MAX = 256;  // a device path, its terminating NUL included
constexpr s32 HOST0_FILES_MAX = 32;  // open files and directories together

// Open flags.
enum : s32 {
  SCE_RDONLY = 0x0001,
  SCE_WRONLY = 0x0002,
  SCE_RDWR = 0x0003,
  SCE_APPEND = 0x0100,
  SCE_CREAT = 0x0200,
  SCE_TRUNC = 0x0400,
  SCE_NOWAIT = 0x8000,
};
enum : s32 { SCE_SEEK_SET = 0, SCE_SEEK_CUR = 1, SCE_SEEK_END = 2 };
// Entry kinds in a directory listing's mode word.
enum : u32 { SCE_STM_FLNK = 0x4000, SCE_STM_FREG = 0x2000, SCE_STM_FDIR = 0x1000 };

struct sce_stat {
  u32 st_mode;
  u32 st_attr;
  u32 st_size;  // the low 32 bits of the size
  u8 st_times[24];  // creation, access and change times: the host's are not given
  u32 st_hisize;  // the high 32 bits
  u32 st_private[6];
};

struct sce_dirent {
  sce_stat d_stat;
  char d_name[256];
  void* d_private;
};

// Sets the folder that stands for host0. False (and no folder) when it is not a readable, writable
// directory; nullptr or "" takes the folder away.
bool host0_set_root(const char* dir);
bool host0_configured();
const std::string& host0_root();  // canonical host path, "" without a folder

// Maps a host0 or pfs0 device path to its normalised path relative to the folder ("" for the folder
// itself, components separated by '/'). False with the reason in `why` when the path is refused;
// nothing is printed and nothing on the host is looked at.
bool host0_map(std::string_view path, std::string* rel, const char** why);

// Looks a host0/pfs0 path up on the host: the host path (below the folder, links resolved) of what it
// names. False when it is refused (printed) or missing (not printed).
bool host0_host_path(const char* path, std::string* host);

// The console's calls: descriptors are >= 0, failures negative errno values (-ENOENT, -EACCES, ...).
s32 sceOpen(const char* name, s32 flags, ...);
s32 sceClose(s32 fd);
// Closes a file opened for writing without putting what was written in place: the file stays as it
// was before the open. The same as sceClose for a file opened for reading.
s32 host0_discard(s32 fd);
s32 sceRead(s32 fd, void* buf, s32 nbyte);
s32 sceWrite(s32 fd, const void* buf, s32 nbyte);
s32 sceLseek(s32 fd, s32 offset, s32 whence);
s64 sceLseek64(s32 fd, s64 offset, s32 whence);
s32 sceGetstat(const char* name, sce_stat* st);
// Directories: the entries come "." and ".." first, then by name (byte order), so a listing is the
// same on every machine. sceDread returns the length of the entry's name, 0 at the end.
s32 sceDopen(const char* name);
s32 sceDread(s32 fd, sce_dirent* entry);
s32 sceDclose(s32 fd);
// Writes reach the host at each close already; a sync of a device succeeds.
s32 sceSync(const char* device, s32 flag);
