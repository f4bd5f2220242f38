// The developers' host file chooser and the pack builder.
#include "core/h_filer.h"

#include <cstdio>
#include <cstring>

#include "core/hh_pad.h"
#include "core/memory.h"
#include "platform/host0/host0.h"
#include "ui2d/h_dbprt.h"
#include "ui2d/h_msgdlg.h"

namespace {

constexpr const char* kSrc = "h_filer";
// A multiple of 64, so padding a member's last block to 64 bytes never runs past the buffer.
constexpr u32 kBlock = 64 * 1024;
constexpr u64 kPackMax = 0x100000000ull;  // a member's size is a 32-bit word

// Red goes in the lowest byte and alpha in the highest: (80, 80, 255, 128) gives 0x80FF5050.
u32 rgba(u32 r, u32 g, u32 b, u32 a) { return r | g << 8 | b << 16 | a << 24; }

// Accepts a name only if it stays one level below its folder. The u8 casts matter where char is
// signed: without them, bytes from 0x80 up would count as control bytes.
bool plain_name(const char* name) {
  if (!name[0] || !std::strcmp(name, ".") || !std::strcmp(name, "..")) return false;
  for (const char* c = name; *c; ++c)
    if (*c == '/' || *c == '\\' || u8(*c) < 0x20 || u8(*c) == 0x7F) return false;
  return true;
}

// Clears each pointer as well, so state 3 can call this every frame and a new listing starts with
// no old cursors.
void end_cursors(FilerWork* w) {
  for (ProcessRecord*& c : w->cursor) {
    if (c && existProcess(c)) killProcess(c);
    c = nullptr;
  }
}

// The scroll thumb: its height and top for the entry under the cursor. An empty folder shows the whole
// track.
s32 thumb_height(const FilerWork* w) { return w->count > 0 ? 120 / w->count : 120; }
// With 30 entries and the cursor on entry 15, the thumb is 4 high and its top is at 72 + 60 = 132.
f32 thumb_y(const FilerWork* w) { return w->count > 0 ? 72.0f + f32(120 * (w->first + w->row) / w->count) : 72.0f; }

// Goes up one folder, never above the folder the chooser was started on.
void go_up(FilerWork* w) {
  if (std::strcmp(w->path, w->start) == 0) return;
  // The search starts at the third character, so cut[-1] can always be read. A slash right after a
  // colon is kept: host0:/a becomes host0:/, not host0:.
  char* cut = std::strrchr(w->path + 2, '/');
  if (!cut) return;
  if (cut[-1] == ':') cut[1] = 0;
  else *cut = 0;
  w->state = 1;
}

// Moves the cursor to entry `index` (kept inside the list), scrolling the ten visible rows.
void move_to(FilerWork* w, s32 index) {
  if (w->count <= 0) return;
  if (index > w->count - 1) index = w->count - 1;
  if (index < 0) index = 0;
  if (index < w->first) w->first = s16(index);
  // Scrolls just far enough to put the entry on the last row: from first 0, index 12 gives first 3
  // and row 9.
  if (index >= w->first + FILER_ROWS) w->first = s16(index - (FILER_ROWS - 1));
  w->row = s16(index - w->first);
}

void choose(FilerWork* w) {
  const PadInfo& pad = padinfo[0];
  const u16 pressed = pad.pressed, rep = pad.repeat;
  const s32 at = w->first + w->row;
  const FilerEntry* e = at < w->count ? &w->entry[at] : nullptr;
  const bool dot = e && !std::strcmp(e->name, "."), dotdot = e && !std::strcmp(e->name, "..");
  // Packs the folder under the cursor into NAME.bin beside it, not inside it, so the output is not
  // among the files being packed. State 1 then lists the folder again, which shows the new file.
  if ((pad.held & PAD_SELECT) && (pressed & PAD_SQUARE) && e && e->used && e->type == FILER_DIR && !dot && !dotdot) {
    char dir[FILER_PATH_MAX], out[FILER_PATH_MAX];
    if (H_FilerJoin(dir, sizeof dir, w->path, e->name) && H_FilerJoin(out, sizeof out, w->path, e->name, ".bin"))
      H_MakePakDir(dir, out);
    w->state = 1;
  } else if ((pressed & PAD_CIRCLE) && e && e->used) {
    if (dotdot) {
      go_up(w);
    } else if (dot) {
      w->state = 1;
    } else if (e->type == FILER_DIR) {
      char dir[FILER_PATH_MAX];
      // Joined in a local buffer because w->path is itself an input: snprintf must not write over
      // what it reads. A failed join leaves the current folder unchanged.
      if (H_FilerJoin(dir, sizeof dir, w->path, e->name)) {
        std::memcpy(w->path, dir, sizeof dir);
        w->state = 1;
      }
    } else if (e->type == FILER_FILE) {
      char file[FILER_PATH_MAX];
      if (H_FilerJoin(file, sizeof file, w->path, e->name)) {
        w->result = 1;
        // Only the index is kept. H_EndChkFiler builds the path from it later, so path and entries
        // must stay unchanged in state 3. Joining here first means that a name which cannot be
        // joined is never accepted.
        w->chosen = at;
        w->state = 3;
      }
    }
  } else if (pressed & PAD_TRIANGLE) {
    go_up(w);
  } else if (pressed & PAD_CROSS) {
    w->result = 0;
    w->state = 3;
  }
  // A changed state means that the folder is to be listed again or the chooser is done, so the
  // cursor is neither moved nor drawn over the old listing.
  if (w->state != 2) return;
  if (rep & PAD_RIGHT) move_to(w, at + 10);
  else if (rep & PAD_LEFT) move_to(w, at - 9);
  else if ((rep & PAD_UP) && at > 0) move_to(w, at - 1);
  else if ((rep & PAD_DOWN) && at + 1 < w->count) move_to(w, at + 1);

  // The path's end is what tells folders apart; a name longer than its row is cut at the row's end.
  constexpr s32 kCols = H_DBG_COLS - 4;
  const size_t len = std::strlen(w->path);
  H_DbgPrint(4.0f, 4.0f, "%s", w->path + (len > size_t(kCols) ? len - kCols : 0));
  for (s32 i = 0; i < FILER_ROWS && w->first + i < w->count; ++i) {
    const FilerEntry& v = w->entry[w->first + i];
    const f32 y = f32(6 + i);
    // The prefix takes 8 columns here and 9 for a link, so the name gets what is left of the row.
    if (v.used && v.type == FILER_DIR) H_DbgPrint(4.0f, y, "<<dir>> %.*s", kCols - 8, v.name);
    else if (v.used && v.type == FILER_LINK) H_DbgPrint(4.0f, y, "<<link>> %.*s", kCols - 9, v.name);
    else H_DbgPrint(4.0f, y, "%.*s", kCols, v.name);
  }
  H_ChgPosCur(w->cursor[1], 48.0f, 72.0f + 12.0f * f32(w->row));
  H_ChgPosCur(w->cursor[3], 436.0f, thumb_y(w));
}

}  // namespace

// Writes dir/name plus suffix and returns true only when the whole path fits. A path that is too
// long leaves out empty, but a refused name leaves it untouched, so a caller that reads out after
// a failure must clear it first.
bool H_FilerJoin(char* out, size_t size, const char* dir, const char* name, const char* suffix) {
  if (!plain_name(name)) {
    std::fprintf(stderr, "vost: host0: %s/%s: not a plain name\n", dir, name);
    return false;
  }
  const int n = std::snprintf(out, size, "%s/%s%s", dir, name, suffix);
  // snprintf returns the length without the terminator, so a result equal to size has already been
  // cut.
  if (n < 0 || size_t(n) >= size) {
    std::fprintf(stderr, "vost: host0: %s/%s%s: longer than %zu bytes\n", dir, name, suffix, size - 1);
    if (size) out[0] = 0;
    return false;
  }
  return true;
}

// Fills the table up to FILER_ENTRY_MAX and ignores the rest. A folder that cannot be opened
// leaves count 0, which the drawing and cursor code accept. Entries that are neither file, folder
// nor link stay in the list with used 0, so they are shown but cannot be chosen.
void H_GetFilerDir(FilerWork* w) {
  w->count = 0;
  const s32 d = sceDopen(w->path);
  if (d < 0) return;
  sce_dirent e;
  while (w->count < FILER_ENTRY_MAX && sceDread(d, &e) > 0) {
    FilerEntry& f = w->entry[w->count++];
    std::snprintf(f.name, sizeof f.name, "%s", e.d_name);
    f.type = FILER_FILE;
    f.used = 1;
    if (e.d_stat.st_mode & SCE_STM_FREG) f.type = FILER_FILE;
    else if (e.d_stat.st_mode & SCE_STM_FDIR) f.type = FILER_DIR;
    else if (e.d_stat.st_mode & SCE_STM_FLNK) f.type = FILER_LINK;
    else f.used = 0;
  }
  sceDclose(d);
}

// State 1 lists the folder and makes the cursors, state 2 handles the pad and draws, and state 3
// holds the result. The process never ends itself: it waits in state 3 so that H_EndChkFiler can
// still read its work.
ProcWord H_FilerDraw(ProcessRecord* self) {
  auto* w = static_cast<FilerWork*>(self->data);
  switch (w->state) {
    case 0: w->state = 1; break;
    case 1: {
      // The old cursors go first because four new ones are made for each listing; the thumb's
      // height depends on the number of entries.
      end_cursors(w);
      H_GetFilerDir(w);
      w->row = w->first = 0;
      static const s32 kPanel[4] = {0, 0, 400, 144}, kBar[4] = {0, 0, 388, 12}, kTrack[4] = {0, 0, 12, 120};
      const s32 thumb[4] = {0, 0, 12, thumb_height(w)};
      w->cursor[0] = H_SetCurProc(self, 48.0f, 48.0f, kPanel, rgba(30, 30, 30, 255), 12.0f);
      w->cursor[1] = H_SetCurProc(self, 48.0f, 72.0f, kBar, rgba(80, 80, 255, 128), 11.0f);
      w->cursor[2] = H_SetCurProc(self, 436.0f, 72.0f, kTrack, rgba(50, 50, 50, 255), 11.0f);
      w->cursor[3] = H_SetCurProc(self, 436.0f, 72.0f, thumb, rgba(128, 128, 128, 255), 10.0f);
      w->state = 2;
      break;
    }
    case 2: choose(w); break;
    case 3: end_cursors(w); break;
    default: break;
  }
  return PROC_CONTINUE;
}

void H_FilerDrawDell(ProcessRecord* self) { custom_free(self->data); }

ProcessRecord* startH_FilerDraw(ProcessRecord* parent, const char* directory) {
  if (!directory || std::strlen(directory) >= FILER_PATH_MAX) {
    std::fprintf(stderr, "vost: host0: %.255s: longer than 255 bytes\n", directory ? directory : "");
    return nullptr;
  }
  auto* w = static_cast<FilerWork*>(custom_calloc(1, sizeof(FilerWork), MEM_CATEGORY_GAME, kSrc, 405));
  if (!w) return nullptr;
  std::snprintf(w->path, sizeof w->path, "%s", directory);
  // Remembers the starting folder, which go_up compares with the current path to know where to
  // stop.
  std::memcpy(w->start, w->path, sizeof w->path);
  ProcessRecord* p = regProcess__(parent, 2113, "filer_draw", H_FilerDraw, H_FilerDrawDell, w);
  if (!p) custom_free(w);
  return p;
}

// Returns 0 while the chooser is running and 1 once it is finished. A chooser that is null or
// already gone also gives 1, so a polling caller does not wait for ever. An empty path means that
// nothing was chosen.
s32 H_EndChkFiler(ProcessRecord* filer, char* path) {
  auto* w = filer && existProcess(filer) ? static_cast<FilerWork*>(filer->data) : nullptr;
  if (w && w->state != 3) return 0;
  if (path) {
    path[0] = 0;
    if (w && w->result == 1 && w->chosen >= 0 && w->chosen < w->count)
      H_FilerJoin(path, FILER_PATH_MAX, w->path, w->entry[w->chosen].name);
  }
  return 1;
}

// ---- the pack builder ----

namespace {

// Shared by the whole walk through the folders. Once ok is false nothing sets it back, and the
// loops in pack_dir stop on it.
struct Packer {
  s32 out;
  u8* block;  // kBlock bytes
  bool ok;
};

void pack_fail(Packer* p, const char* path, const char* why) {
  std::fprintf(stderr, "vost: host0: %s: %s; no pack written\n", path, why);
  p->ok = false;
}

// A short write counts as a failure, since the entries after it would lie at the wrong offsets.
bool write_all(Packer* p, const void* data, u32 n) { return sceWrite(p->out, data, s32(n)) == s32(n); }

// One file: its size measured by reading it through, then a header and exactly that many bytes.
void pack_file(Packer* p, const char* path, const char* member) {
  const s32 fd = sceOpen(path, SCE_RDONLY);
  if (fd < 0) return pack_fail(p, path, "cannot be read");
  // A file that is too large is known by its end before it is read through.
  const s64 end = sceLseek64(fd, 0, SCE_SEEK_END);
  if (end >= s64(kPackMax)) {
    sceClose(fd);
    return pack_fail(p, path, "4 GB or more: a pack member holds less");
  }
  if (end < 0 || sceLseek64(fd, 0, SCE_SEEK_SET) != 0) {
    sceClose(fd);
    return pack_fail(p, path, "cannot be read");
  }
  // The header comes before the data and holds the size, so the bytes are counted in a first pass
  // and copied in a second. The limit is tested again because the file may have grown since its
  // end was measured.
  u64 size = 0;
  for (;;) {
    const s32 n = sceRead(fd, p->block, s32(kBlock));
    if (n < 0) {
      sceClose(fd);
      return pack_fail(p, path, "cannot be read");
    }
    if (n == 0) break;
    size += u32(n);
    if (size >= kPackMax) {
      sceClose(fd);
      return pack_fail(p, path, "4 GB or more: a pack member holds less");
    }
  }
  u8 header[PAKDIR_ENTRY_MAX] = {};
  // pack_dir passes names of at most 251 bytes, so the zeroed header keeps a terminator in front
  // of the size at 252.
  std::memcpy(header, member, std::strlen(member));
  // Lowest byte first, as rd32 in the pack reader puts it together: 0x1234 is stored as 34 12 00
  // 00.
  header[252] = u8(size), header[253] = u8(size >> 8), header[254] = u8(size >> 16), header[255] = u8(size >> 24);
  if (sceLseek64(fd, 0, SCE_SEEK_SET) != 0 || !write_all(p, header, sizeof header)) {
    sceClose(fd);
    return pack_fail(p, path, "cannot be packed");
  }
  for (u64 left = size; left > 0;) {
    const u32 want = left < kBlock ? u32(left) : kBlock;
    const s32 n = sceRead(fd, p->block, s32(want));
    if (n != s32(want)) {
      sceClose(fd);
      return pack_fail(p, path, "changed while it was packed");
    }
    // The last block is padded with zeros to a multiple of 64 bytes.
    u32 put = want;
    if (left == want) {
      // A member of 100 bytes is written as 128, so the next header lies 256 + 128 = 384 bytes on,
      // where pak_entry looks for it. An empty member skips this loop and is a header alone.
      put = (want + 63) & ~63u;
      std::memset(p->block + want, 0, put - want);
    }
    if (!write_all(p, p->block, put)) {
      sceClose(fd);
      return pack_fail(p, path, "cannot be packed");
    }
    left -= want;
  }
  // One more byte would mean the file has grown past the size in its header. A read error is
  // nonzero too and also fails the pack.
  const s32 more = sceRead(fd, p->block, 1);
  sceClose(fd);
  if (more != 0) pack_fail(p, path, "changed while it was packed");
}

// Packs a folder depth first, calling itself for each subfolder. Each level holds its own table
// until its subfolders are done, while the read block is shared.
void pack_dir(Packer* p, const char* dir, const char* root) {
  auto* table = static_cast<FilerEntry*>(
      custom_calloc(PAKDIR_ENTRY_MAX, sizeof(FilerEntry), MEM_CATEGORY_GAME, kSrc, __LINE__));
  if (!table) return pack_fail(p, dir, "no memory for its listing");
  s32 count = 0;
  // held is the true number of entries even when the table is full, so a folder that is too large
  // is refused rather than packed in part.
  const s32 held = H_GetPakDir(dir, table, &count);
  if (held < 0) pack_fail(p, dir, "cannot be listed");
  else if (held > PAKDIR_ENTRY_MAX) pack_fail(p, dir, "more than 256 entries");
  // With root host0:/x, skip is 9, and host0:/x/SUB/A.TMX gives the member SUB/A.TMX.
  const size_t skip = std::strlen(root) + 1;
  for (s32 i = 0; p->ok && i < count; ++i) {
    const FilerEntry& e = table[i];
    // Following "." or ".." would lead the walk back into folders it is already in.
    if (!e.used || e.type == FILER_LINK || !std::strcmp(e.name, ".") || !std::strcmp(e.name, "..")) continue;
    char path[FILER_PATH_MAX];
    if (!H_FilerJoin(path, sizeof path, dir, e.name)) {
      pack_fail(p, dir, "holds a path too long to pack");
      break;
    }
    if (e.type == FILER_DIR) {
      pack_dir(p, path, root);
      continue;
    }
    // The member's name: its path below the packed folder, which the pack reader takes only in
    // printable ASCII and of at most 251 bytes.
    const char* member = path + skip;
    bool printable = std::strlen(member) < 252;
    for (const char* c = member; *c; ++c)
      if (u8(*c) < 0x20 || u8(*c) > 0x7E) printable = false;
    if (!printable) {
      pack_fail(p, path, "a name a pack cannot hold");
      break;
    }
    pack_file(p, path, member);
  }
  custom_free(table);
}

}  // namespace

// Stores at most PAKDIR_ENTRY_MAX entries but counts them all: count is what the table holds, the
// return value what the folder holds, or -1 if it cannot be opened.
s32 H_GetPakDir(const char* directory, FilerEntry* table, s32* count) {
  *count = 0;
  const s32 d = sceDopen(directory);
  if (d < 0) return -1;
  s32 held = 0;
  sce_dirent e;
  while (sceDread(d, &e) > 0) {
    ++held;
    if (*count >= PAKDIR_ENTRY_MAX) continue;
    FilerEntry& f = table[(*count)++];
    std::snprintf(f.name, sizeof f.name, "%s", e.d_name);
    f.used = 1;
    f.type = (e.d_stat.st_mode & SCE_STM_FDIR) ? FILER_DIR : (e.d_stat.st_mode & SCE_STM_FLNK) ? FILER_LINK : FILER_FILE;
    if (!(e.d_stat.st_mode & (SCE_STM_FREG | SCE_STM_FDIR | SCE_STM_FLNK))) f.used = 0;
  }
  sceDclose(d);
  return held;
}

// Appends the members only: the end entry, and closing or discarding the output, are left to the
// caller. Returns 0 when any member failed, and the output may then hold part of a pack.
s32 H_PakDirSub(s32 output, const char* directory, const char* root) {
  Packer p{output, static_cast<u8*>(custom_malloc(kBlock, MEM_CATEGORY_GAME, kSrc, __LINE__)), true};
  if (!p.block) return 0;
  pack_dir(&p, directory, root);
  custom_free(p.block);
  return p.ok ? 1 : 0;
}

s32 H_MakePakDir(const char* directory, const char* output) {
  const s32 out = sceOpen(output, SCE_WRONLY | SCE_CREAT | SCE_TRUNC);
  if (out < 0) {
    std::fprintf(stderr, "vost: host0: %s: cannot be written; no pack written\n", output);
    return 0;
  }
  s32 ok = H_PakDirSub(out, directory, directory);
  // The disc layer's reader finds the end of a pack at an entry with an empty name.
  static const u8 kEnd[PAKDIR_ENTRY_MAX] = {};
  if (ok && sceWrite(out, kEnd, sizeof kEnd) != s32(sizeof kEnd)) ok = 0;
  if (!ok) {
    // Nothing of a failed pack reaches its file: the output is left as it was.
    host0_discard(out);
    return 0;
  }
  // The close can still fail, so success is reported only after it.
  if (sceClose(out) < 0) {
    std::fprintf(stderr, "vost: host0: %s: cannot be written; no pack written\n", output);
    return 0;
  }
  sceSync("pfs0:", 0);
  return 1;
}
