// The disc volume of the virtual console: a host folder laid out like the game's read-only volume.
//
// The front end names the folder (`--disc DIR`) before start-up; the disc library, the read-only
// file system and the file layer over it (libcdvd.h, rofs.h, adxf.h) read from it. Names are looked
// up case-insensitively, one component at a time, and a resolved file must lie inside the folder:
// "." and ".." components, absolute names and symbolic links leading out of the folder are refused.
#pragma once
#include <string>

#include "platform/types.h"

// Sets the folder that stands for the disc. Returns false, and leaves no disc in the drive, when the
// path is not a readable directory. An empty path or nullptr takes the disc out.
bool disc_set_root(const char* path);
// The folder in use (canonical host path), or "" when there is no disc.
const std::string& disc_root();
bool disc_present();

// Finds a file of the volume: `dir` in the volume's notation ("\\3D\\DUNGEON\\PACK\\", or "\\" for the
// root), `name` a bare file name. Stores the host path of the regular file it names and returns true;
// returns false when any component is missing, is not acceptable, or the file leads out of the folder.
bool disc_find_file(const char* dir, const char* name, std::string* host_path);
// The same, telling why a file is not found: it is not there, or it is there but cannot be read as a
// file of the volume (not a regular file, or a link leading out of the folder).
enum DiscFileStatus : s32 { DISC_FILE_FOUND = 0, DISC_FILE_MISSING = 1, DISC_FILE_UNREADABLE = 2 };
DiscFileStatus disc_look_up_file(const char* dir, const char* name, std::string* host_path);
// Whether the volume directory exists as a folder on the disc.
bool disc_find_dir(const char* dir, std::string* host_path);

// A read issued to the file layer completes on this many polls of its status after it was issued,
// whatever its size: runs are deterministic and the game still sees frames pass while it waits.
constexpr u32 DISC_READ_POLLS_DEFAULT = 3;
void disc_set_read_polls(u32 polls);  // at least 1
u32 disc_read_polls();
