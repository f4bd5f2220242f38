#include "platform/mc/mc.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr const char* kUnformatted = ".unformatted";
constexpr u32 kCapacityClusters = MC_CAPACITY_BYTES / MC_CLUSTER;
// A request is carried out on this poll that does not wait.
constexpr s32 kPollsToFinish = 2;

struct McFile {
  bool used = false;
  bool readable = false;
  bool writable = false;
  bool dirty = false;       // changed since the last commit
  bool on_card = false;     // the file exists on the card (a created file does only once committed)
  bool broken = false;      // a write failed: what was written since the last commit is dropped
  std::vector<std::string> path;
  std::vector<u8> data;
  u32 pos = 0;
};

struct McCard {
  std::string dir;
  bool made = false;  // the folder has been checked or created
  bool read_only = false;  // the folder cannot be written: the card is protected
  bool told_protected = false;
  std::vector<std::string> cwd;
  McFile files[MC_MAX_FILES];
  // The running request.
  bool pending = false;
  s32 cmd = 0;
  s32 polls = 0;
  std::function<s32()> op;
  McStepHook step = nullptr;
  McCallHook call = nullptr;
};

McCard g_mc;

void step(const char* what, const std::string& path) {
  if (g_mc.step) g_mc.step(what, path.c_str());
}

bool char_ok(unsigned char c) { return c >= 0x20 && c < 0x7F && c != '/' && c != '\\' && c != '*' && c != '?'; }

// A path of the card: components from the root after "." and ".." are taken away; false for a name
// the card cannot hold. ".." at the root stays at the root, so no path leaves the card.
bool resolve(const char* name, std::vector<std::string>* out, bool allow_pattern = false) {
  if (!name) return false;
  size_t n = strnlen(name, 1024);
  if (n >= 1024) return false;
  std::vector<std::string> comps;
  size_t i = 0;
  if (name[0] == '/') {
    i = 1;
  } else {
    comps = g_mc.cwd;
  }
  while (i < n) {
    size_t j = i;
    while (j < n && name[j] != '/') ++j;
    std::string c(name + i, j - i);
    i = j + 1;
    if (c.empty() || c == ".") continue;
    if (c == "..") {
      if (!comps.empty()) comps.pop_back();
      continue;
    }
    bool last = j >= n;
    if (allow_pattern && last) {
      for (unsigned char ch : c)
        if (ch < 0x20 || ch >= 0x7F || ch == '\\' || ch == '/') return false;
      if (c.size() > size_t(MC_NAME_MAX)) return false;
      comps.push_back(c);
      continue;
    }
    if (!mc_name_ok(c.c_str())) return false;
    comps.push_back(c);
  }
  // The card holds folders in its root and files in them (or in the root).
  return comps.size() <= 2 ? (*out = comps, true) : false;
}

std::string host_of(const std::vector<std::string>& comps) {
  std::string p = g_mc.dir;
  for (const std::string& c : comps) p += "/" + c;
  return p;
}

// A host file descriptor, closed when it goes out of scope.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  Fd(Fd&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  Fd& operator=(Fd&& o) noexcept {
    std::swap(fd_, o.fd_);
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_;
};

// Every path of the card is reached from the card folder one component at a time, none of them
// through a link: a link where a folder of the card should be leads nowhere, so nothing outside the
// card is ever read or written through it.
Fd open_dir_at(int dirfd, const std::string& name) {
  return Fd(openat(dirfd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

Fd open_root() { return Fd(open(g_mc.dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)); }

// The folder `comps` of the card (the card folder itself when empty; the card holds folders only in
// its root). errno tells why it failed: ENOENT when missing, ELOOP or ENOTDIR for a link or a file.
Fd open_folder(const std::vector<std::string>& comps) {
  Fd root = open_root();
  if (!root.ok() || comps.empty()) return root;
  return open_dir_at(root.get(), comps[0]);
}

// The folder holding the last component of `comps`.
Fd open_parent(const std::vector<std::string>& comps) {
  return open_folder(std::vector<std::string>(comps.begin(), comps.end() - (comps.empty() ? 0 : 1)));
}

bool stat_at(int dirfd, const std::string& name, struct stat* st) {
  return fstatat(dirfd, name.c_str(), st, AT_SYMLINK_NOFOLLOW) == 0;
}

// The names in an open folder, without "." and ".."; false when it could not be read whole.
bool list_names(int dirfd, std::vector<std::string>* out) {
  out->clear();
  int fd = dup(dirfd);
  if (fd < 0) return false;
  DIR* d = fdopendir(fd);
  if (!d) {
    close(fd);
    return false;
  }
  rewinddir(d);
  errno = 0;
  while (struct dirent* e = readdir(d)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) out->push_back(e->d_name);
    errno = 0;
  }
  const int err = errno;
  closedir(d);
  errno = err;
  return err == 0;
}

// Removes an entry of a folder, a whole folder tree included, never following a link out of it.
bool remove_at(int dirfd, const std::string& name, int depth = 0) {
  if (unlinkat(dirfd, name.c_str(), 0) == 0) return true;
  if (errno != EISDIR && errno != EPERM) return errno == ENOENT;
  // Nothing the card makes is more than two folders deep; a deeper tree is not its to take away.
  if (depth > 8) return false;
  Fd sub = open_dir_at(dirfd, name);
  if (!sub.ok()) return false;
  std::vector<std::string> names;
  bool ok = list_names(sub.get(), &names);
  for (const std::string& n : names) ok = remove_at(sub.get(), n, depth + 1) && ok;
  return unlinkat(dirfd, name.c_str(), AT_REMOVEDIR) == 0 && ok;
}

// A temporary file of a save: ".NAME.tmp".
bool is_temporary(const std::string& name) {
  return name.size() > 5 && name[0] == '.' && name.compare(name.size() - 4, 4, ".tmp") == 0;
}

void report(const std::string& path, const char* why) { std::fprintf(stderr, "vost: card: %s: %s\n", path.c_str(), why); }

// Temporaries of a save that was cut off hold nothing the card keeps, whatever they are.
void clear_temporaries(int dirfd, const std::string& host) {
  std::vector<std::string> names;
  if (!list_names(dirfd, &names)) report(host, std::strerror(errno ? errno : EIO));
  for (const std::string& n : names)
    if (is_temporary(n)) remove_at(dirfd, n);
}

// Whether the card is protected; the first change it refuses says so.
bool refuse_protected() {
  if (g_mc.read_only && !g_mc.told_protected) {
    g_mc.told_protected = true;
    report(g_mc.dir, "the card is protected (its folder cannot be written): nothing is saved");
  }
  return g_mc.read_only;
}

bool ensure_card() {
  if (g_mc.dir.empty()) return false;
  if (g_mc.made) return true;
  std::error_code ec;
  fs::create_directories(g_mc.dir, ec);
  Fd root = open_root();
  struct stat st{};
  if (!root.ok() || fstat(root.get(), &st) != 0 || !S_ISDIR(st.st_mode) || access(g_mc.dir.c_str(), R_OK | X_OK) != 0)
    return false;
  // A card folder that cannot be written still loads; everything that would change it is refused.
  g_mc.read_only = access(g_mc.dir.c_str(), W_OK) != 0;
  std::vector<std::string> names;
  if (!list_names(root.get(), &names)) report(g_mc.dir, std::strerror(errno ? errno : EIO));
  for (const std::string& n : names) {
    if (!g_mc.read_only && is_temporary(n)) {
      remove_at(root.get(), n);
      continue;
    }
    struct stat est{};
    if (!mc_name_ok(n.c_str()) || !stat_at(root.get(), n, &est) || !S_ISDIR(est.st_mode)) continue;
    // A folder the card cannot look into is left out; the rest of the card stays usable.
    Fd sub = open_dir_at(root.get(), n);
    if (!sub.ok()) {
      report(g_mc.dir + "/" + n, std::strerror(errno));
      continue;
    }
    if (!g_mc.read_only) clear_temporaries(sub.get(), g_mc.dir + "/" + n);
  }
  g_mc.made = true;
  return true;
}

bool formatted() {
  Fd root = open_root();
  struct stat st{};
  return root.ok() && !stat_at(root.get(), kUnformatted, &st);
}

u32 clusters_of(const struct stat& st) {
  return u32((std::min<u64>(u64(st.st_size), MC_CAPACITY_BYTES) + MC_CLUSTER - 1) / MC_CLUSTER);
}

// Clusters the card's entries use: each folder one, each file its size rounded up.
u32 used_clusters() {
  u32 used = 0;
  Fd root = open_root();
  std::vector<std::string> names, files;
  if (!root.ok()) return 0;
  list_names(root.get(), &names);
  for (const std::string& name : names) {
    struct stat st{};
    if (!mc_name_ok(name.c_str()) || !stat_at(root.get(), name, &st)) continue;
    if (S_ISDIR(st.st_mode)) {
      used += 1;
      Fd sub = open_dir_at(root.get(), name);
      if (!sub.ok()) continue;
      list_names(sub.get(), &files);
      for (const std::string& fn : files) {
        struct stat fst{};
        if (mc_name_ok(fn.c_str()) && stat_at(sub.get(), fn, &fst) && S_ISREG(fst.st_mode))
          used = std::min(used + clusters_of(fst), kCapacityClusters);
      }
    } else if (S_ISREG(st.st_mode)) {
      used = std::min(used + clusters_of(st), kCapacityClusters);
    }
  }
  return std::min(used, kCapacityClusters);
}

bool sync_fd(int dirfd, const std::string& host) {
  step("sync folder", host);
  return fsync(dirfd) == 0;
}

std::string parent_of(const std::string& host) { return host.substr(0, host.rfind('/')); }

// Writes the file's data under a temporary name, flushes it, renames it into place and syncs the
// folder: until the rename the old file stands whole, after it the new one.
s32 commit(McFile* f) {
  if (refuse_protected()) return MC_RES_DENIED_PERMIT;
  const std::string host = host_of(f->path);
  const std::string dir = parent_of(host);
  const std::string name = f->path.back();
  std::string tmp = "." + name + ".tmp";
  Fd dfd = open_parent(f->path);
  if (!dfd.ok()) return errno == ENOENT ? MC_RES_FAIL_REPLACE : MC_RES_DENIED_PERMIT;
  step("create", dir + "/" + tmp);
  // Whatever a cut-off save or anyone else left under the temporary name goes first; a leftover that
  // cannot be taken away (a folder that may not be read) is stepped around with another name.
  int fd = -1;
  for (int i = 0; i < 4 && fd < 0; ++i) {
    if (i) tmp = "." + name + "." + std::to_string(i) + ".tmp";
    remove_at(dfd.get(), tmp);
    fd = openat(dfd.get(), tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return MC_RES_FAIL_REPLACE;
  bool ok = true;
  size_t done = 0;
  step("write", dir + "/" + tmp);
  while (ok && done < f->data.size()) {
    ssize_t w = write(fd, f->data.data() + done, f->data.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) ok = false;
    else done += size_t(w);
  }
  step("flush", dir + "/" + tmp);
  if (ok && fsync(fd) != 0) ok = false;
  if (close(fd) != 0) ok = false;
  step("rename", host);
  if (ok && renameat(dfd.get(), tmp.c_str(), dfd.get(), name.c_str()) != 0) ok = false;
  if (!ok) {
    unlinkat(dfd.get(), tmp.c_str(), 0);
    return MC_RES_FAIL_REPLACE;
  }
  if (!sync_fd(dfd.get(), dir)) return MC_RES_FAIL_REPLACE;
  f->dirty = false;
  f->on_card = true;
  return MC_RES_SUCCEED;
}

McFile* file_of(s32 fd) {
  if (fd < 0 || fd >= MC_MAX_FILES || !g_mc.files[fd].used) return nullptr;
  return &g_mc.files[fd];
}

bool usable_port(s32 port, s32 slot) { return port == 0 && slot == 0; }

s32 request(s32 cmd, std::function<s32()> op, s32 bytes = 0) {
  if (g_mc.pending) return -1;
  if (g_mc.call) g_mc.call(cmd, bytes);
  g_mc.pending = true;
  g_mc.cmd = cmd;
  g_mc.polls = 0;
  g_mc.op = std::move(op);
  return 0;
}

// Checks common to every request that touches the card: the card is there and formatted.
s32 card_state() {
  if (!ensure_card()) return MC_RES_NO_CARD;
  if (!formatted()) return MC_RES_NO_FORMAT;
  return MC_RES_SUCCEED;
}

bool remove_contents() {
  Fd root = open_root();
  std::vector<std::string> names;
  if (!root.ok() || !list_names(root.get(), &names)) return false;
  bool ok = true;
  for (const std::string& n : names) {
    step("remove", g_mc.dir + "/" + n);
    ok = remove_at(root.get(), n) && ok;
  }
  return ok;
}

void close_all() {
  for (McFile& f : g_mc.files) f = McFile{};
}

void put_date(sceMcStDateTime* d, time_t t) {
  struct tm tmv{};
  gmtime_r(&t, &tmv);
  d->Sec = u8(tmv.tm_sec);
  d->Min = u8(tmv.tm_min);
  d->Hour = u8(tmv.tm_hour);
  d->Day = u8(tmv.tm_mday);
  d->Month = u8(tmv.tm_mon + 1);
  d->Year = u16(tmv.tm_year + 1900);
}

bool match(const char* pat, const char* s) {
  if (!*pat) return !*s;
  if (*pat == '*') return match(pat + 1, s) || (*s && match(pat, s + 1));
  if (*pat == '?') return *s && match(pat + 1, s + 1);
  return *pat == *s && match(pat + 1, s + 1);
}

}  // namespace

bool mc_name_ok(const char* name) {
  if (!name || !name[0] || name[0] == '.') return false;
  size_t n = strnlen(name, MC_NAME_MAX + 1);
  if (n > size_t(MC_NAME_MAX)) return false;
  for (size_t i = 0; i < n; ++i)
    if (!char_ok(static_cast<unsigned char>(name[i]))) return false;
  return true;
}

void mc_set_card_dir(const std::string& dir) {
  close_all();
  g_mc.dir = dir;
  while (g_mc.dir.size() > 1 && g_mc.dir.back() == '/') g_mc.dir.pop_back();
  g_mc.made = false;
  g_mc.read_only = false;
  g_mc.told_protected = false;
  g_mc.cwd.clear();
  g_mc.pending = false;
  g_mc.op = nullptr;
}

const std::string& mc_card_dir() { return g_mc.dir; }

std::string mc_default_card_dir() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/vost/card0";
  const char* home = std::getenv("HOME");
  return std::string(home && home[0] ? home : ".") + "/.local/share/vost/card0";
}

void mc_set_step_hook(McStepHook hook) { g_mc.step = hook; }
void mc_set_call_hook(McCallHook hook) { g_mc.call = hook; }

s32 sceMcInit() {
  close_all();
  g_mc.cwd.clear();
  g_mc.pending = false;
  g_mc.op = nullptr;
  return 0;
}

s32 sceMcSync(s32 mode, s32* cmd, s32* result) {
  if (!g_mc.pending) return MC_EXEC_IDLE;
  if (mode != 0 && ++g_mc.polls < kPollsToFinish) return MC_EXEC_RUN;
  const s32 r = g_mc.op();
  g_mc.pending = false;
  g_mc.op = nullptr;
  if (cmd) *cmd = g_mc.cmd;
  if (result) *result = r;
  return MC_EXEC_FINISH;
}

s32 sceMcGetInfo(s32 port, s32 slot, s32* type, s32* free, s32* format) {
  if (!usable_port(port, slot)) return -1;
  return request(MC_FUNC_GET_INFO, [=]() -> s32 {
    s32 t = MC_TYPE_NONE, fr = 0, fm = 0, r = MC_RES_NO_CARD;
    if (ensure_card()) {
      t = MC_TYPE_PS2;
      if (formatted()) {
        fm = 1;
        fr = s32(kCapacityClusters - used_clusters());
        r = MC_RES_SUCCEED;
      } else {
        r = MC_RES_NO_FORMAT;
      }
    }
    if (type) *type = t;
    if (free) *free = fr;
    if (format) *format = fm;
    return r;
  });
}

s32 sceMcOpen(s32 port, s32 slot, const char* name, s32 mode) {
  if (!usable_port(port, slot) || !name) return -1;
  std::string copy(name, strnlen(name, 1024));
  return request(MC_FUNC_OPEN, [copy, mode]() -> s32 {
    if (s32 s = card_state(); s != MC_RES_SUCCEED) return s;
    std::vector<std::string> path;
    if (!resolve(copy.c_str(), &path) || path.empty()) return MC_RES_NO_ENTRY;
    s32 fd = 0;
    while (fd < MC_MAX_FILES && g_mc.files[fd].used) ++fd;
    if (fd == MC_MAX_FILES) return MC_RES_UP_LIMIT_HANDLE;
    McFile f;
    f.path = path;
    f.readable = (mode & MC_O_RDONLY) != 0;
    f.writable = (mode & MC_O_WRONLY) != 0;
    if (f.writable && refuse_protected()) return MC_RES_DENIED_PERMIT;
    // A save folder that is a link, a file or unreadable is a damaged entry, never looked through.
    Fd dir = open_parent(path);
    if (!dir.ok()) return errno == ENOENT ? MC_RES_NO_ENTRY : MC_RES_DENIED_PERMIT;
    const std::string& leaf = path.back();
    struct stat st{};
    if (stat_at(dir.get(), leaf, &st)) {
      // Nothing the card wrote is anything but a file no larger than the card.
      if (!S_ISREG(st.st_mode) || u64(st.st_size) > MC_CAPACITY_BYTES) return MC_RES_DENIED_PERMIT;
      if (f.writable && (mode & MC_O_TRUNC)) {
        f.dirty = true;  // written whole at its close, however long it was
      } else {
        Fd hfd(openat(dir.get(), leaf.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
        struct stat hst{};
        if (!hfd.ok() || fstat(hfd.get(), &hst) != 0 || !S_ISREG(hst.st_mode) || u64(hst.st_size) > MC_CAPACITY_BYTES)
          return MC_RES_DENIED_PERMIT;
        f.data.resize(size_t(hst.st_size));
        size_t got = 0;
        while (got < f.data.size()) {
          ssize_t r = read(hfd.get(), f.data.data() + got, f.data.size() - got);
          if (r < 0 && errno == EINTR) continue;
          if (r <= 0) break;
          got += size_t(r);
        }
        // A file that changed size under the card is read as far as it goes, never past its end.
        f.data.resize(got);
      }
      f.on_card = true;
    } else {
      if (errno != ENOENT) return MC_RES_DENIED_PERMIT;
      if (!(mode & MC_O_CREAT) || !f.writable) return MC_RES_NO_ENTRY;
      f.dirty = true;
    }
    f.used = true;
    g_mc.files[fd] = std::move(f);
    return fd;
  });
}

s32 sceMcClose(s32 fd) {
  return request(MC_FUNC_CLOSE, [fd]() -> s32 {
    McFile* f = file_of(fd);
    if (!f) return MC_RES_NO_ENTRY;
    s32 r = MC_RES_SUCCEED;
    if (f->dirty && f->writable && !f->broken) r = commit(f);
    *f = McFile{};
    return r;
  });
}

s32 sceMcFlush(s32 fd) {
  return request(MC_FUNC_FLUSH, [fd]() -> s32 {
    McFile* f = file_of(fd);
    if (!f) return MC_RES_NO_ENTRY;
    if (f->broken) return MC_RES_FAIL_REPLACE;
    return f->dirty && f->writable ? commit(f) : MC_RES_SUCCEED;
  });
}

s32 sceMcRead(s32 fd, void* buf, s32 size) {
  return request(MC_FUNC_READ, [=]() -> s32 {
    McFile* f = file_of(fd);
    if (!f) return MC_RES_NO_ENTRY;
    if (!f->readable || size < 0 || (!buf && size > 0)) return MC_RES_DENIED_PERMIT;
    u32 avail = f->pos < f->data.size() ? u32(f->data.size() - f->pos) : 0;
    u32 n = std::min(avail, u32(size));
    if (n) std::memcpy(buf, f->data.data() + f->pos, n);
    f->pos += n;
    return s32(n);
  }, size);
}

s32 sceMcWrite(s32 fd, const void* buf, s32 size) {
  return request(MC_FUNC_WRITE, [=]() -> s32 {
    McFile* f = file_of(fd);
    if (!f) return MC_RES_NO_ENTRY;
    if (!f->writable || size < 0 || (!buf && size > 0)) return MC_RES_DENIED_PERMIT;
    const u64 end = u64(f->pos) + u64(size);
    if (end > MC_CAPACITY_BYTES) return f->broken = true, MC_RES_FULL_DEVICE;
    // The card's room, counting this file at its new size instead of its old.
    struct stat st{};
    Fd dir = open_parent(f->path);
    u64 old = dir.ok() && stat_at(dir.get(), f->path.back(), &st) && S_ISREG(st.st_mode) ? u64(st.st_size) : 0;
    u64 old_cl = (std::min<u64>(old, MC_CAPACITY_BYTES) + MC_CLUSTER - 1) / MC_CLUSTER;
    u64 new_cl = (std::max<u64>(end, f->data.size()) + MC_CLUSTER - 1) / MC_CLUSTER;
    if (u64(used_clusters()) - std::min(old_cl, u64(used_clusters())) + new_cl > kCapacityClusters)
      return f->broken = true, MC_RES_FULL_DEVICE;
    if (end > f->data.size()) f->data.resize(size_t(end));
    if (size) std::memcpy(f->data.data() + f->pos, buf, size_t(size));
    f->pos = u32(end);
    f->dirty = true;
    return size;
  }, size);
}

s32 sceMcSeek(s32 fd, s32 offset, s32 mode) {
  return request(MC_FUNC_SEEK, [=]() -> s32 {
    McFile* f = file_of(fd);
    if (!f) return MC_RES_NO_ENTRY;
    s64 base = mode == 0 ? 0 : mode == 1 ? s64(f->pos) : s64(f->data.size());
    s64 at = base + offset;
    if (at < 0 || at > s64(MC_CAPACITY_BYTES)) return MC_RES_DENIED_PERMIT;
    f->pos = u32(at);
    return s32(at);
  });
}

s32 sceMcMkdir(s32 port, s32 slot, const char* name) {
  if (!usable_port(port, slot) || !name) return -1;
  std::string copy(name, strnlen(name, 1024));
  return request(MC_FUNC_MKDIR, [copy]() -> s32 {
    if (s32 s = card_state(); s != MC_RES_SUCCEED) return s;
    std::vector<std::string> path;
    if (!resolve(copy.c_str(), &path) || path.size() != 1) return MC_RES_DENIED_PERMIT;
    const std::string host = host_of(path);
    Fd root = open_root();
    struct stat st{};
    if (!root.ok()) return MC_RES_NO_CARD;
    if (stat_at(root.get(), path[0], &st)) return MC_RES_NO_ENTRY;  // the card's word for "already there"
    if (refuse_protected()) return MC_RES_DENIED_PERMIT;
    if (used_clusters() + 1 > kCapacityClusters) return MC_RES_FULL_DEVICE;
    step("make folder", host);
    if (mkdirat(root.get(), path[0].c_str(), 0755) != 0) return MC_RES_DENIED_PERMIT;
    return sync_fd(root.get(), g_mc.dir) ? MC_RES_SUCCEED : MC_RES_DENIED_PERMIT;
  });
}

s32 sceMcChdir(s32 port, s32 slot, const char* newDir, char* oldDir) {
  if (!usable_port(port, slot) || !newDir) return -1;
  std::string copy(newDir, strnlen(newDir, 1024));
  // The old directory is not reported: the caller's buffer size is not known here.
  (void)oldDir;
  return request(MC_FUNC_CHDIR, [copy]() -> s32 {
    if (s32 s = card_state(); s != MC_RES_SUCCEED) return s;
    std::vector<std::string> path;
    if (!resolve(copy.c_str(), &path) || path.size() > 1) return MC_RES_NO_ENTRY;
    if (!path.empty() && !open_folder(path).ok()) return MC_RES_NO_ENTRY;
    g_mc.cwd = path;
    return MC_RES_SUCCEED;
  });
}

s32 sceMcGetDir(s32 port, s32 slot, const char* name, u32 mode, s32 maxent, sceMcTblGetDir* table) {
  if (!usable_port(port, slot) || !name || maxent < 0 || (!table && maxent > 0)) return -1;
  std::string copy(name, strnlen(name, 1024));
  return request(MC_FUNC_GET_DIR, [=]() -> s32 {
    if (s32 s = card_state(); s != MC_RES_SUCCEED) return s;
    if (mode != 0) return 0;  // one call lists everything
    std::vector<std::string> path;
    if (!resolve(copy.c_str(), &path, true) || path.empty()) return MC_RES_NO_ENTRY;
    const std::string pattern = path.back();
    path.pop_back();
    Fd dir = open_folder(path);
    struct stat dst{};
    if (!dir.ok() || fstat(dir.get(), &dst) != 0) return MC_RES_NO_ENTRY;
    struct Ent {
      std::string name;
      struct stat st;
    };
    std::vector<Ent> ents;
    if (!path.empty()) {
      ents.push_back({".", dst});
      ents.push_back({"..", dst});
    }
    std::vector<Ent> named;
    std::vector<std::string> names;
    list_names(dir.get(), &names);
    for (const std::string& n : names) {
      Ent en{n, {}};
      if (!mc_name_ok(en.name.c_str()) || !stat_at(dir.get(), n, &en.st)) continue;
      if (!S_ISDIR(en.st.st_mode) && !S_ISREG(en.st.st_mode)) continue;
      if (path.size() == 1 && S_ISDIR(en.st.st_mode)) continue;
      named.push_back(en);
    }
    std::sort(named.begin(), named.end(), [](const Ent& a, const Ent& b) { return a.name < b.name; });
    ents.insert(ents.end(), named.begin(), named.end());
    s32 n = 0;
    for (const Ent& e : ents) {
      if (n >= maxent) break;
      if (!match(pattern.c_str(), e.name.c_str())) continue;
      sceMcTblGetDir& t = table[n++];
      std::memset(&t, 0, sizeof t);
      put_date(&t._Create, e.st.st_mtime);
      put_date(&t._Modify, e.st.st_mtime);
      bool isdir = S_ISDIR(e.st.st_mode);
      t.FileSizeByte = isdir ? 0 : u32(std::min<u64>(u64(e.st.st_size), MC_CAPACITY_BYTES));
      t.AttrFile = u16(MC_ATTR_EXISTS | (isdir ? MC_ATTR_SUBDIR : MC_ATTR_FILE) | 0x7);
      std::memcpy(t.EntryName, e.name.c_str(), std::min(e.name.size(), sizeof t.EntryName - 1));
    }
    return n;
  });
}

s32 sceMcGetEntSpace(s32 port, s32 slot, const char* path) {
  if (!usable_port(port, slot) || !path) return -1;
  std::string copy(path, strnlen(path, 1024));
  return request(MC_FUNC_GET_ENT_SPACE, [copy]() -> s32 {
    if (s32 s = card_state(); s != MC_RES_SUCCEED) return s;
    std::vector<std::string> p;
    if (!resolve(copy.c_str(), &p) || p.size() > 1) return MC_RES_NO_ENTRY;
    return s32(kCapacityClusters - used_clusters());
  });
}

s32 sceMcDelete(s32 port, s32 slot, const char* name) {
  if (!usable_port(port, slot) || !name) return -1;
  std::string copy(name, strnlen(name, 1024));
  return request(MC_FUNC_DELETE, [copy]() -> s32 {
    if (s32 s = card_state(); s != MC_RES_SUCCEED) return s;
    std::vector<std::string> path;
    if (!resolve(copy.c_str(), &path) || path.empty()) return MC_RES_NO_ENTRY;
    const std::string host = host_of(path);
    for (const McFile& f : g_mc.files)
      if (f.used && f.path == path) return MC_RES_DENIED_PERMIT;
    Fd dir = open_parent(path);
    if (!dir.ok()) return errno == ENOENT ? MC_RES_NO_ENTRY : MC_RES_DENIED_PERMIT;
    struct stat st{};
    if (!stat_at(dir.get(), path.back(), &st)) return MC_RES_NO_ENTRY;
    if (refuse_protected()) return MC_RES_DENIED_PERMIT;
    step("remove", host);
    // A link is taken away itself, never what it points to.
    if (unlinkat(dir.get(), path.back().c_str(), S_ISDIR(st.st_mode) ? AT_REMOVEDIR : 0) != 0)
      return errno == ENOTEMPTY || errno == EEXIST ? MC_RES_NOT_EMPTY : MC_RES_DENIED_PERMIT;
    return sync_fd(dir.get(), parent_of(host)) ? MC_RES_SUCCEED : MC_RES_DENIED_PERMIT;
  });
}

s32 sceMcFormat(s32 port, s32 slot) {
  if (!usable_port(port, slot)) return -1;
  return request(MC_FUNC_FORMAT, []() -> s32 {
    if (!ensure_card()) return MC_RES_NO_CARD;
    if (refuse_protected()) return MC_RES_DENIED_PERMIT;
    close_all();
    g_mc.cwd.clear();
    if (!remove_contents()) return MC_RES_DENIED_PERMIT;
    Fd root = open_root();
    return root.ok() && sync_fd(root.get(), g_mc.dir) ? MC_RES_SUCCEED : MC_RES_DENIED_PERMIT;
  });
}

s32 sceMcUnformat(s32 port, s32 slot) {
  if (!usable_port(port, slot)) return -1;
  return request(MC_FUNC_UNFORMAT, []() -> s32 {
    if (!ensure_card()) return MC_RES_NO_CARD;
    if (refuse_protected()) return MC_RES_DENIED_PERMIT;
    close_all();
    g_mc.cwd.clear();
    if (!remove_contents()) return MC_RES_DENIED_PERMIT;
    Fd root = open_root();
    if (!root.ok()) return MC_RES_DENIED_PERMIT;
    step("create", g_mc.dir + "/" + kUnformatted);
    Fd fd(openat(root.get(), kUnformatted, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644));
    if (!fd.ok()) return MC_RES_DENIED_PERMIT;
    return sync_fd(root.get(), g_mc.dir) ? MC_RES_SUCCEED : MC_RES_DENIED_PERMIT;
  });
}
