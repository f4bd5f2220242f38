/*
 * Serves file and directory calls on "host0:" and "pfs0:" paths from one host folder, and opens
 * "cdrom0:" files for reading. A path is first mapped by host0_map to a relative name, then
 * matched against the real names in any case by resolve, and finally opened through open_beneath,
 * which keeps it below the folder. Open files and directories live in a shared slot table whose
 * index is the descriptor handed to the caller. Writing goes to a temporary file that replaces the
 * named one in sceClose, or is dropped by host0_discard. host0_set_root has to succeed before host
 * folder paths resolve.
 */
#include "platform/host0/host0.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/disc/disc.h"

namespace {

// Canonical path of the folder. Empty means not configured; it is set only after g_rootfd is open,
// so a non-empty root implies a valid descriptor.
std::string g_root;
int g_rootfd = -1;
u32 g_tmp_serial;

// One listed name. mode holds an SCE_STM_ value, not the host's mode bits, and stays 0 for other
// file types or when the stat failed.
struct Entry {
  std::string name;
  u32 mode;
  u64 size;
};

// One open descriptor. Resetting it to Slot{} closes nothing, so the host descriptors have to be
// closed first. A parent of 0 or more marks a file opened for writing; sceWrite, sceClose and
// host0_discard decide by it.
struct Slot {
  s32 kind = 0;  // 0 free, 1 file, 2 directory
  int fd = -1;
  int parent = -1;  // a file being written: its folder, its temporary name and its own name
  std::string tmp, name;
  std::vector<Entry> entries;
  // Index of the entry sceDread hands out next.
  size_t next = 0;
};
Slot g_slots[HOST0_FILES_MAX];

// Folds ASCII letters only, so bytes from 0x80 up, as in UTF-8 names, have to match exactly.
char fold(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

bool same_folded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (fold(a[i]) != fold(b[i])) return false;
  return true;
}

// The view need not end in a zero byte, hence the explicit length in the format.
void refuse(std::string_view path, const char* why) {
  std::fprintf(stderr, "vost: host0: %.*s: %s\n", int(path.size()), path.data(), why);
}

// Opens a path relative to the folder, never leaving it: the kernel resolves every link and refuses
// one that leads out (EXDEV). Kernels without that call resolve the path here and check the result.
int open_beneath(const std::string& rel, int flags) {
  // An empty relative path means the folder itself, which openat2 needs spelled as ".".
  const char* p = rel.empty() ? "." : rel.c_str();
  open_how how{};
  how.flags = u64(flags | O_CLOEXEC);
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  long fd = syscall(SYS_openat2, g_rootfd, p, &how, sizeof how);
  if (fd >= 0) return int(fd);
  // Only a missing system call leads to the fallback below. Other errors go back as negative errno
  // values, which callers compare with -EXDEV, -ELOOP and -ENOENT.
  if (errno != ENOSYS) return -errno;
  char buf[PATH_MAX];
  const std::string full = g_root + "/" + rel;
  if (!realpath(full.c_str(), buf)) return -errno;
  const std::string canon = buf;
  // The slash is part of the comparison so that a sibling sharing the prefix is refused: with root
  // "/srv/data", the path "/srv/database" differs at its tenth character.
  if (canon != g_root && canon.compare(0, g_root.size() + 1, g_root + "/") != 0) return -EXDEV;
  int f = open(canon.c_str(), flags | O_CLOEXEC);
  return f >= 0 ? f : -errno;
}

// The names of a folder's entries, "." and ".." first, then by name.
bool list_dir(int dirfd, std::vector<Entry>* out) {
  // closedir also closes the descriptor given to fdopendir. The duplicate takes that role, so
  // dirfd stays the caller's to close and remains usable for fstatat.
  int dup = fcntl(dirfd, F_DUPFD_CLOEXEC, 0);
  if (dup < 0) return false;
  DIR* d = fdopendir(dup);
  if (!d) {
    close(dup);
    return false;
  }
  out->clear();
  // A folder holding more than this is not one a developer browses; the rest is left unlisted.
  constexpr size_t kMost = 65536;
  while (dirent* e = readdir(d)) {
    if (out->size() >= kMost) break;
    Entry en{e->d_name, 0, 0};
    struct stat st;
    // Links are not followed, so a link is listed as SCE_STM_FLNK. An entry whose stat fails is
    // still listed, with mode and size 0.
    if (fstatat(dirfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
      if (S_ISLNK(st.st_mode)) en.mode = SCE_STM_FLNK;
      else if (S_ISDIR(st.st_mode)) en.mode = SCE_STM_FDIR;
      else if (S_ISREG(st.st_mode)) en.mode = SCE_STM_FREG;
      en.size = u64(st.st_size);
    }
    out->push_back(std::move(en));
  }
  closedir(d);
  // Sorting gives a stable order whatever the host file system returns, with the two dot entries
  // ranked 0 and 1 ahead of the rest.
  auto rank = [](const std::string& n) { return n == "." ? 0 : n == ".." ? 1 : 2; };
  std::sort(out->begin(), out->end(), [&](const Entry& a, const Entry& b) {
    if (rank(a.name) != rank(b.name)) return rank(a.name) < rank(b.name);
    return a.name < b.name;
  });
  return true;
}

// Resolves the components of a mapped path against the host's names, in any case (an exact name
// wins; among several case-folded matches the smallest). The last component may be missing when
// `create` is set: it is then used as given. Returns 0 or a negative errno value.
int resolve(std::string_view path, const std::string& rel, bool create, std::string* host_rel) {
  // Walks one component at a time, listing the folder reached so far. With "maps/A.bin" on the
  // host, "MAPS/a.BIN" first matches "maps" in the root, then "A.bin" inside it. An empty rel
  // succeeds at once and names the folder itself.
  host_rel->clear();
  size_t start = 0;
  while (start < rel.size()) {
    size_t end = rel.find('/', start);
    if (end == std::string::npos) end = rel.size();
    const std::string_view comp(rel.data() + start, end - start);
    const bool last = end == rel.size();
    // Only the folders leading to a component are opened here. The last component may itself be a
    // link leading out, so callers check for -EXDEV and -ELOOP again when they open the result.
    int dfd = open_beneath(*host_rel, O_RDONLY | O_DIRECTORY);
    if (dfd == -EXDEV || dfd == -ELOOP) {
      refuse(path, "leads out of the folder");
      return -EACCES;
    }
    if (dfd < 0) return dfd;
    std::vector<Entry> entries;
    const bool listed = list_dir(dfd, &entries);
    close(dfd);
    if (!listed) return -EIO;
    const std::string* best = nullptr;
    for (const Entry& e : entries) {
      if (e.name == comp) {
        best = &e.name;
        break;
      }
      if (same_folded(e.name, comp) && (!best || e.name < *best)) best = &e.name;
    }
    // A missing folder in the middle is an error even with create set; folders are not made on the
    // way.
    if (!best && !(last && create)) return -ENOENT;
    if (!host_rel->empty()) *host_rel += '/';
    *host_rel += best ? *best : std::string(comp);
    // After the last component this becomes rel.size() + 1, which ends the loop.
    start = end + 1;
  }
  return 0;
}

// Maps and resolves a device path, printing a refusal. 0 or a negative errno value.
int look_up(const char* name, bool create, std::string* host_rel) {
  if (!name) return -EINVAL;
  const std::string_view path(name);
  if (g_root.empty()) {
    std::fprintf(stderr, "vost: host0: not configured\n");
    return -ENODEV;
  }
  std::string rel;
  const char* why = nullptr;
  if (!host0_map(path, &rel, &why)) {
    refuse(path, why);
    return -EACCES;
  }
  return resolve(path, rel, create, host_rel);
}

// Finds a free slot without claiming it. It stays free until the caller sets kind, so a failure in
// between has nothing to undo.
s32 new_slot() {
  for (s32 i = 0; i < HOST0_FILES_MAX; ++i)
    if (g_slots[i].kind == 0) return i;
  return -EMFILE;
}

// The kind must match too, so a directory descriptor passed to a file call, or one already closed,
// gives null.
Slot* slot(s32 fd, s32 kind) {
  if (fd < 0 || fd >= HOST0_FILES_MAX || g_slots[fd].kind != kind) return nullptr;
  return &g_slots[fd];
}

bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// A file of the disc volume, read only: "cdrom0:\DIR\NAME;1".
s32 open_disc(std::string_view path) {
  // Skips the seven characters of "cdrom0:", which sceOpen has already checked. For example
  // "cdrom0:/DIR/NAME.BIN;1" becomes "\DIR\NAME.BIN", split into "\DIR\" and "NAME.BIN".
  std::string p(path.substr(7));
  if (size_t semi = p.find(';'); semi != std::string::npos) p.resize(semi);
  std::replace(p.begin(), p.end(), '/', '\\');
  if (p.empty() || p[0] != '\\') p.insert(p.begin(), '\\');
  const size_t cut = p.rfind('\\');
  const std::string dir = p.substr(0, cut + 1), file = p.substr(cut + 1);
  std::string host;
  if (!disc_find_file(dir.c_str(), file.c_str(), &host)) return -ENOENT;
  s32 i = new_slot();
  if (i < 0) return i;
  int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -errno;
  g_slots[i] = Slot{};
  g_slots[i].kind = 1;
  // parent stays -1, which makes sceWrite refuse this descriptor.
  g_slots[i].fd = fd;
  return i;
}

bool copy_into(int from, int to) {
  char buf[65536];
  for (;;) {
    ssize_t n = read(from, buf, sizeof buf);
    if (n < 0) return false;
    if (n == 0) return true;
    // A write may take fewer bytes than asked: if 40000 of 65536 go through, the next round sends
    // the remaining 25536 from offset 40000.
    for (ssize_t done = 0; done < n;) {
      ssize_t w = write(to, buf + done, size_t(n - done));
      if (w <= 0) return false;
      done += w;
    }
  }
}

}  // namespace

// Open slots are closed first, so files still being written are renamed into place in the old
// folder through their own parent descriptors. The old root is dropped before the new one is
// checked, so a failed call leaves host0 unconfigured.
bool host0_set_root(const char* dir) {
  for (s32 i = 0; i < HOST0_FILES_MAX; ++i)
    if (g_slots[i].kind == 1) sceClose(i);
    else if (g_slots[i].kind == 2) sceDclose(i);
  if (g_rootfd >= 0) close(g_rootfd);
  g_rootfd = -1;
  g_root.clear();
  if (!dir || !*dir) return false;
  char buf[PATH_MAX];
  // The path is made canonical because open_beneath compares realpath results against it.
  if (!realpath(dir, buf)) return false;
  struct stat st;
  if (stat(buf, &st) != 0 || !S_ISDIR(st.st_mode) || access(buf, R_OK | W_OK | X_OK) != 0) return false;
  g_rootfd = open(buf, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (g_rootfd < 0) return false;
  g_root = buf;
  return true;
}

bool host0_configured() { return !g_root.empty(); }
const std::string& host0_root() { return g_root; }

// Works on the text alone, without touching the host. "host0:/qrt604/data/a/../b" gives "b", and
// the data folder itself gives an empty rel. why is set only on failure.
bool host0_map(std::string_view path, std::string* rel, const char** why) {
  static const char* const kPrefix[2] = {"qrt604", "data"};
  rel->clear();
  if (path.size() >= HOST0_PATH_MAX) {
    *why = "too long";
    return false;
  }
  for (char c : path)
    if (u8(c) < 0x20 || u8(c) == 0x7F) {
      *why = "holds a control byte";
      return false;
    }
  std::string_view rest;
  if (starts_with(path, "host0:")) rest = path.substr(6);
  else if (starts_with(path, "pfs0:")) rest = path.substr(5);
  else {
    *why = "not a host0 path";
    return false;
  }
  std::vector<std::string_view> comps;
  while (!rest.empty()) {
    size_t sep = rest.find_first_of("/\\");
    std::string_view c = rest.substr(0, sep);
    rest = sep == std::string_view::npos ? std::string_view() : rest.substr(sep + 1);
    // Drops the empty piece before a leading slash and those between doubled separators.
    if (c.empty() || c == ".") continue;
    if (c == "..") {
      // The first two components are the fixed prefix and may not be removed, so even
      // "host0:/qrt604/../qrt604/data" is refused.
      if (comps.size() <= 2) {
        *why = "climbs above the folder";
        return false;
      }
      comps.pop_back();
      continue;
    }
    comps.push_back(c);
  }
  if (comps.size() < 2 || !same_folded(comps[0], kPrefix[0]) || !same_folded(comps[1], kPrefix[1])) {
    *why = "not below host0:/qrt604/data";
    return false;
  }
  for (size_t i = 2; i < comps.size(); ++i) {
    if (i > 2) *rel += '/';
    *rel += comps[i];
  }
  return true;
}

bool host0_host_path(const char* path, std::string* host) {
  std::string rel;
  if (look_up(path, false, &rel) != 0) return false;
  // The name itself may be a link: what it names is looked up below the folder by the kernel, and
  // the host path given back is where that ended, so a caller that opens it cannot be led out.
  const int fd = open_beneath(rel, O_PATH);
  if (fd == -EXDEV || fd == -ELOOP) {
    refuse(path, "leads out of the folder");
    return false;
  }
  if (fd < 0) return false;
  char buf[PATH_MAX];
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = readlink(self.c_str(), buf, sizeof buf - 1);
  close(fd);
  if (n <= 0) return false;
  // readlink adds no terminating zero, so the length is passed along.
  host->assign(buf, size_t(n));
  return true;
}

s32 sceOpen(const char* name, s32 flags, ...) {
  if (!name) return -EINVAL;
  if (starts_with(name, "cdrom0:")) return (flags & 3) == SCE_RDONLY ? open_disc(name) : -EROFS;
  const bool writing = (flags & 3) == SCE_WRONLY || (flags & 3) == SCE_RDWR;
  std::string rel;
  // Only an open for writing with SCE_CREAT lets the last component be missing.
  int r = look_up(name, writing && (flags & SCE_CREAT), &rel);
  if (r < 0) return r;
  s32 i = new_slot();
  if (i < 0) return i;
  // Probes the current file before anything is created. The descriptor then serves as the result
  // when reading, or as the source of the copy when writing; from here on each return has to close
  // it or hand it over.
  int existing = open_beneath(rel, O_RDONLY);
  if (existing == -EXDEV || existing == -ELOOP) {
    refuse(name, "leads out of the folder");
    return -EACCES;
  }
  if (existing >= 0) {
    struct stat st;
    if (fstat(existing, &st) != 0 || !S_ISREG(st.st_mode)) {
      close(existing);
      return S_ISDIR(st.st_mode) ? -EISDIR : -EACCES;
    }
  }
  if (!writing) {
    if (existing < 0) return existing;
    g_slots[i] = Slot{};
    g_slots[i].kind = 1;
    g_slots[i].fd = existing;
    return i;
  }
  // A missing file is acceptable only when creating; any other failure to open it ends the call.
  if (existing < 0 && existing != -ENOENT) return existing;
  if (existing < 0 && !(flags & SCE_CREAT)) return -ENOENT;
  // The new content goes to a temporary file in the same folder, renamed over the file at the close.
  const size_t cut = rel.rfind('/');
  const std::string folder = cut == std::string::npos ? std::string() : rel.substr(0, cut);
  const std::string file = cut == std::string::npos ? rel : rel.substr(cut + 1);
  int parent = open_beneath(folder, O_RDONLY | O_DIRECTORY);
  if (parent < 0) {
    if (existing >= 0) close(existing);
    return parent;
  }
  char tmp[64];
  // The process id and the serial keep names apart between processes and between opens, and O_EXCL
  // refuses a name that already exists.
  std::snprintf(tmp, sizeof tmp, ".host0-%d-%u.tmp", int(getpid()), ++g_tmp_serial);
  int fd = openat(parent, tmp, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  bool ok = fd >= 0;
  // Without SCE_TRUNC the old content is copied first, so bytes the caller does not overwrite
  // survive the rename.
  if (ok && existing >= 0 && !(flags & SCE_TRUNC)) ok = copy_into(existing, fd);
  if (existing >= 0) close(existing);
  if (ok && (flags & SCE_APPEND)) ok = lseek(fd, 0, SEEK_END) >= 0;
  else if (ok) ok = lseek(fd, 0, SEEK_SET) == 0;
  if (!ok) {
    if (fd >= 0) {
      close(fd);
      unlinkat(parent, tmp, 0);
    }
    close(parent);
    return -EIO;
  }
  g_slots[i] = Slot{};
  g_slots[i].kind = 1;
  g_slots[i].fd = fd;
  g_slots[i].parent = parent;
  g_slots[i].tmp = tmp;
  g_slots[i].name = file;
  return i;
}

s32 sceClose(s32 fd) {
  Slot* s = slot(fd, 1);
  if (!s) return -EBADF;
  bool ok = true;
  if (s->parent >= 0) {
    // The order matters: the data is flushed before the rename, so the final name does not point
    // at content still unwritten. close runs even if fsync failed, and any failure skips the
    // rename, removes the temporary file and leaves the old one in place.
    ok = fsync(s->fd) == 0;
    ok = close(s->fd) == 0 && ok;
    ok = ok && renameat(s->parent, s->tmp.c_str(), s->parent, s->name.c_str()) == 0;
    if (!ok) unlinkat(s->parent, s->tmp.c_str(), 0);
    else fsync(s->parent);
    close(s->parent);
  } else {
    close(s->fd);
  }
  *s = Slot{};
  return ok ? 0 : -EIO;
}

// Ends a descriptor without the rename. The original file was never opened for writing, so it
// keeps its old content. For a descriptor opened for reading this is a plain close.
s32 host0_discard(s32 fd) {
  Slot* s = slot(fd, 1);
  if (!s) return -EBADF;
  close(s->fd);
  if (s->parent >= 0) {
    unlinkat(s->parent, s->tmp.c_str(), 0);
    close(s->parent);
  }
  *s = Slot{};
  return 0;
}

s32 sceRead(s32 fd, void* buf, s32 nbyte) {
  Slot* s = slot(fd, 1);
  if (!s) return -EBADF;
  if (nbyte < 0 || (!buf && nbyte)) return -EINVAL;
  s32 done = 0;
  // Repeats short reads until nbyte is reached or the file ends, so a count below nbyte means end
  // of file.
  while (done < nbyte) {
    ssize_t n = read(s->fd, static_cast<u8*>(buf) + done, size_t(nbyte - done));
    if (n < 0) return -errno;
    if (n == 0) break;
    done += s32(n);
  }
  return done;
}

s32 sceWrite(s32 fd, const void* buf, s32 nbyte) {
  Slot* s = slot(fd, 1);
  if (!s) return -EBADF;
  if (s->parent < 0) return -EBADF;  // opened for reading
  if (nbyte < 0 || (!buf && nbyte)) return -EINVAL;
  s32 done = 0;
  while (done < nbyte) {
    ssize_t n = write(s->fd, static_cast<const u8*>(buf) + done, size_t(nbyte - done));
    // A write that takes nothing counts as an error; otherwise the loop would never end.
    if (n <= 0) return n < 0 ? -errno : -EIO;
    done += s32(n);
  }
  return done;
}

s64 sceLseek64(s32 fd, s64 offset, s32 whence) {
  Slot* s = slot(fd, 1);
  if (!s) return -EBADF;
  const int w = whence == SCE_SEEK_SET ? SEEK_SET : whence == SCE_SEEK_CUR ? SEEK_CUR : whence == SCE_SEEK_END ? SEEK_END : -1;
  if (w < 0) return -EINVAL;
  off_t r = lseek(s->fd, off_t(offset), w);
  return r < 0 ? -errno : s64(r);
}

s32 sceLseek(s32 fd, s32 offset, s32 whence) {
  s64 r = sceLseek64(fd, offset, whence);
  // Negative error values pass through the cast unchanged; only positions above INT32_MAX are
  // reported as -EOVERFLOW.
  return r > INT32_MAX ? -EOVERFLOW : s32(r);
}

s32 sceGetstat(const char* name, sce_stat* st) {
  std::string rel;
  int r = look_up(name, false, &rel);
  if (r < 0) return r;
  // Links below the folder are followed here, so the type and size are those of the target, unlike
  // the entries from sceDread.
  int fd = open_beneath(rel, O_RDONLY);
  if (fd == -EXDEV || fd == -ELOOP) {
    refuse(name, "leads out of the folder");
    return -EACCES;
  }
  if (fd < 0) return fd;
  struct stat hs;
  r = fstat(fd, &hs) == 0 ? 0 : -errno;
  close(fd);
  if (r < 0) return r;
  // A null st is accepted and turns the call into a check that the name can be opened.
  if (st) {
    *st = sce_stat{};
    st->st_mode = S_ISDIR(hs.st_mode) ? u32(SCE_STM_FDIR) : S_ISREG(hs.st_mode) ? u32(SCE_STM_FREG) : 0u;
    st->st_size = u32(u64(hs.st_size));
    // The size is split into two 32-bit halves: 0x100000005 is stored as 5 here in st_size and 1
    // in st_hisize.
    st->st_hisize = u32(u64(hs.st_size) >> 32);
  }
  return 0;
}

s32 sceDopen(const char* name) {
  std::string rel;
  int r = look_up(name, false, &rel);
  if (r < 0) return r;
  s32 i = new_slot();
  if (i < 0) return i;
  int fd = open_beneath(rel, O_RDONLY | O_DIRECTORY);
  if (fd == -EXDEV || fd == -ELOOP) {
    refuse(name, "leads out of the folder");
    return -EACCES;
  }
  if (fd < 0) return fd;
  g_slots[i] = Slot{};
  // The whole listing is taken now, so later changes in the folder do not show up in sceDread and
  // no host descriptor stays open. kind is set only after success, which leaves the slot free on
  // failure.
  const bool listed = list_dir(fd, &g_slots[i].entries);
  close(fd);
  if (!listed) return -EIO;
  g_slots[i].kind = 2;
  return i;
}

s32 sceDread(s32 fd, sce_dirent* entry) {
  Slot* s = slot(fd, 2);
  if (!s || !entry) return -EBADF;
  // 0 marks the end of the listing; otherwise the result is the length of the name copied.
  if (s->next >= s->entries.size()) return 0;
  const Entry& e = s->entries[s->next++];
  *entry = sce_dirent{};
  entry->d_stat.st_mode = e.mode;
  entry->d_stat.st_size = u32(e.size);
  entry->d_stat.st_hisize = u32(e.size >> 32);
  // A name too long for d_name is cut to leave room for the zero byte already there from the reset
  // above.
  const size_t n = std::min(e.name.size(), sizeof entry->d_name - 1);
  std::memcpy(entry->d_name, e.name.data(), n);
  return s32(n);
}

s32 sceDclose(s32 fd) {
  Slot* s = slot(fd, 2);
  if (!s) return -EBADF;
  *s = Slot{};
  return 0;
}

// Flushes nothing; written files are flushed in sceClose.
s32 sceSync(const char*, s32) { return 0; }
