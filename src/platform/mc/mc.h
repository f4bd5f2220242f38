// The memory-card library of the virtual console: one card, in port 0 slot 0, kept as a host folder.
//
// Each call is a request: it is accepted (0) or refused (negative) at once, and its outcome is
// reported by sceMcSync. A request is carried out on the second poll that does not wait (or at once
// by a waiting poll), so a caller always sees it busy at least once. One request runs at a time.
//
// On the host the card's directories are sub-folders of the card folder and its files are files in
// them. Each path is reached from the card folder one component at a time without following a link,
// so a link inside the card (or the card folder itself being one) never leads out of it: a link in
// place of a folder or file is a damaged entry. A card folder that cannot be written is a protected
// card: it loads, and every change is refused (MC_RES_DENIED_PERMIT). A file opened for writing is written to a temporary file beside it; a flush or close flushes
// that to the disk, renames it over the file and syncs the folder, so an interrupted save leaves the
// old file or the new one, whole. Names are checked: 1 to 31 printable characters without '/', '\',
// '*', '?' and without a leading '.', so nothing outside the card folder is ever touched. The card
// holds 8 MB: a write that would pass that fails as a full card, and what was written to that file
// since it was opened is dropped at its close. Files the card could not have
// written (not a regular file, or larger than the card) are refused as the card refuses a damaged
// entry. A folder holding ".unformatted" is an unformatted card. Leftover temporaries (".NAME.tmp" of
// any kind) are cleared when the card is first looked at, and a folder of the card that cannot be
// read is left out with a "vost: card: PATH: REASON" line.
#pragma once
#include <string>

#include "platform/types.h"

// Library results.
enum : s32 {
  MC_RES_SUCCEED = 0,
  MC_RES_CHANGED_CARD = -1,
  MC_RES_NO_FORMAT = -2,
  MC_RES_FULL_DEVICE = -3,
  MC_RES_NO_ENTRY = -4,
  MC_RES_DENIED_PERMIT = -5,
  MC_RES_NOT_EMPTY = -6,
  MC_RES_UP_LIMIT_HANDLE = -7,
  MC_RES_FAIL_REPLACE = -8,
  MC_RES_NO_CARD = -10,
};

// sceMcSync's own results.
enum : s32 { MC_EXEC_IDLE = -1, MC_EXEC_RUN = 0, MC_EXEC_FINISH = 1 };

// Command numbers reported by sceMcSync.
enum : s32 {
  MC_FUNC_GET_INFO = 1,
  MC_FUNC_OPEN = 2,
  MC_FUNC_CLOSE = 3,
  MC_FUNC_SEEK = 4,
  MC_FUNC_READ = 5,
  MC_FUNC_WRITE = 6,
  MC_FUNC_FLUSH = 10,
  MC_FUNC_MKDIR = 11,
  MC_FUNC_CHDIR = 12,
  MC_FUNC_GET_DIR = 13,
  MC_FUNC_DELETE = 15,
  MC_FUNC_FORMAT = 16,
  MC_FUNC_UNFORMAT = 17,
  MC_FUNC_GET_ENT_SPACE = 18,
};

// Card types of sceMcGetInfo.
enum : s32 { MC_TYPE_NONE = 0, MC_TYPE_PS1 = 1, MC_TYPE_PS2 = 2, MC_TYPE_POCKET = 3 };

// Open modes.
// MC_O_TRUNC: the file is written whole at its close, from nothing, whatever it held before.
enum : s32 { MC_O_RDONLY = 0x1, MC_O_WRONLY = 0x2, MC_O_RDWR = 0x3, MC_O_CREAT = 0x200, MC_O_TRUNC = 0x400 };

constexpr u32 MC_CAPACITY_BYTES = 8u * 1024u * 1024u;
constexpr u32 MC_CLUSTER = 1024;
constexpr s32 MC_NAME_MAX = 31;
constexpr s32 MC_MAX_FILES = 3;

struct sceMcStDateTime {
  u8 Resv2;
  u8 Sec;
  u8 Min;
  u8 Hour;
  u8 Day;
  u8 Month;
  u16 Year;
};

// One entry of a directory listing: 64 bytes, the name at byte 32.
struct sceMcTblGetDir {
  sceMcStDateTime _Create;
  sceMcStDateTime _Modify;
  u32 FileSizeByte;
  u16 AttrFile;
  u16 Reserve1;
  u32 Reserve2;
  u32 PdaAplNo;
  u8 EntryName[32];
};
static_assert(sizeof(sceMcTblGetDir) == 64, "a directory entry is 64 bytes");

// Entry attributes.
enum : u16 { MC_ATTR_FILE = 0x0010, MC_ATTR_SUBDIR = 0x0020, MC_ATTR_EXISTS = 0x8000 };

s32 sceMcInit();
s32 sceMcGetInfo(s32 port, s32 slot, s32* type, s32* free, s32* format);
s32 sceMcOpen(s32 port, s32 slot, const char* name, s32 mode);
s32 sceMcClose(s32 fd);
s32 sceMcRead(s32 fd, void* buf, s32 size);
s32 sceMcWrite(s32 fd, const void* buf, s32 size);
s32 sceMcSeek(s32 fd, s32 offset, s32 mode);
s32 sceMcFlush(s32 fd);
s32 sceMcMkdir(s32 port, s32 slot, const char* name);
s32 sceMcChdir(s32 port, s32 slot, const char* newDir, char* oldDir);
s32 sceMcGetDir(s32 port, s32 slot, const char* name, u32 mode, s32 maxent, sceMcTblGetDir* table);
// Reports, for an existing directory ("." the current one), the card's free clusters (1 KB each):
// on this card a new entry takes clusters from the whole card, not from room kept per directory.
s32 sceMcGetEntSpace(s32 port, s32 slot, const char* path);
s32 sceMcDelete(s32 port, s32 slot, const char* name);
s32 sceMcFormat(s32 port, s32 slot);
s32 sceMcUnformat(s32 port, s32 slot);
// mode 0 waits for the running request, 1 only looks. Returns MC_EXEC_RUN while it runs,
// MC_EXEC_FINISH once with its command and result, and MC_EXEC_IDLE when there is nothing to report.
s32 sceMcSync(s32 mode, s32* cmd, s32* result);

// ---- the virtual console's own interface ----
// The card folder; created (as a formatted card) on first use. Closes every file and forgets the
// running request. An empty path takes the card out.
void mc_set_card_dir(const std::string& dir);
const std::string& mc_card_dir();
// The default card folder: $XDG_DATA_HOME/vost/card0, or ~/.local/share/vost/card0.
std::string mc_default_card_dir();
// Called before each change the card makes on the host (a temporary file made, data written, a
// flush, a rename, a folder synced, a folder made, a file removed), with a word saying which and the
// host path it touches: the crash-safety test stops the program at each in turn.
using McStepHook = void (*)(const char* what, const char* host_path);
void mc_set_step_hook(McStepHook hook);
// Called for each request the card accepts, with its command and, for reads and writes, its size.
using McCallHook = void (*)(s32 cmd, s32 bytes);
void mc_set_call_hook(McCallHook hook);
// Whether a name is one the card can hold (one component, without its path).
bool mc_name_ok(const char* name);
