// The developer file tools on arbitrary input, by the first byte: 0 parses the rest as a
// texture-dictionary list; 1 writes the rest as a host file and runs the console file functions over
// it (read, gets, seek, tell, eof), each result checked against the bytes of the file; 2 builds and
// opens host0 paths from the rest as a name, and checks that whatever resolves lies below the folder.
// Refusals are reported on stderr: run with -close_fd_mask=2.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/h_filer.h"
#include "core/h_makdict.h"
#include "core/k_texdic.h"
#include "core/vostharness.h"
#include "platform/host0/host0.h"

namespace {

std::string g_root;

// A host folder with a file, a folder, a link inside and links leading out, made once.
void make_root() {
  char tmpl[] = "/tmp/vost-fuzz-host0-XXXXXX";
  const std::string base = mkdtemp(tmpl);
  g_root = base + "/root";
  mkdir(g_root.c_str(), 0755);
  mkdir((g_root + "/DIR").c_str(), 0755);
  FILE* f = std::fopen((g_root + "/DIR/FILE.TXT").c_str(), "wb");
  if (f) std::fclose(f);
  f = std::fopen((base + "/outside.txt").c_str(), "wb");
  if (f) std::fclose(f);
  if (symlink("DIR/FILE.TXT", (g_root + "/in").c_str()) != 0 || symlink(base.c_str(), (g_root + "/up").c_str()) != 0 ||
      symlink("../outside.txt", (g_root + "/DIR/out").c_str()) != 0)
    std::abort();
  if (!host0_set_root(g_root.c_str())) std::abort();
  char canon[PATH_MAX];
  if (!realpath(g_root.c_str(), canon)) std::abort();
  g_root = canon;
}

bool below_root(const std::string& host) {
  char canon[PATH_MAX];
  if (!realpath(host.c_str(), canon)) return true;  // gone meanwhile: nothing was reached
  const std::string c = canon;
  return c == g_root || c.compare(0, g_root.size() + 1, g_root + "/") == 0;
}

void paths(const uint8_t* d, size_t n) {
  const std::string name(reinterpret_cast<const char*>(d), strnlen(reinterpret_cast<const char*>(d), n));
  char joined[FILER_PATH_MAX];
  if (H_FilerJoin(joined, sizeof joined, "host0:/qrt604/data", name.c_str()) &&
      (std::strlen(joined) >= FILER_PATH_MAX || std::strncmp(joined, "host0:/qrt604/data/", 19) != 0))
    __builtin_trap();
  for (const std::string& p : {std::string("host0:/qrt604/data/") + name, std::string(joined), name}) {
    std::string host;
    if (host0_host_path(p.c_str(), &host) && !below_root(host)) __builtin_trap();
    const s32 fd = sceOpen(p.c_str(), SCE_RDONLY);
    if (fd >= 0) sceClose(fd);
    const s32 dir = sceDopen(p.c_str());
    if (dir >= 0) sceDclose(dir);
  }
  std::string rel;
  const char* why = nullptr;
  if (host0_map(std::string_view(reinterpret_cast<const char*>(d), n), &rel, &why)) {
    // A mapped path never climbs: no component is "..", none is empty.
    for (size_t at = 0; at <= rel.size() && !rel.empty();) {
      size_t end = rel.find('/', at);
      if (end == std::string::npos) end = rel.size();
      const std::string c = rel.substr(at, end - at);
      if (c.empty() || c == "." || c == "..") __builtin_trap();
      at = end + 1;
    }
  }
}

void files(const uint8_t* d, size_t n) {
  if (n < 2) return;
  const size_t len = std::min<size_t>(size_t(d[0]) << 8 | d[1], n - 2);
  const std::vector<uint8_t> body(d + 2, d + 2 + len);
  const uint8_t* ops = d + 2 + len;
  const size_t nops = n - 2 - len;
  const std::string host = g_root + "/DIR/FUZZ.BIN";
  const int fd = open(host.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || write(fd, body.data(), body.size()) != ssize_t(body.size())) std::abort();
  close(fd);
  void* f = skyFopen("host0:/qrt604/data/dir/fuzz.bin", "rb");
  if (!f) __builtin_trap();
  s64 pos = 0;
  char buf[SKYF_BUFFER + 64];
  for (size_t i = 0; i + 2 < nops; i += 3) {
    const u32 arg = u32(ops[i + 1]) << 8 | ops[i + 2];
    switch (ops[i] % 5) {
      case 0: {  // read
        const size_t want = arg % (SKYF_BUFFER + 64);
        const size_t got = skyFread(buf, 1, want, f);
        const size_t expect = pos >= s64(len) ? 0 : std::min<size_t>(want, len - size_t(pos));
        if (got != expect || (got && std::memcmp(buf, body.data() + pos, got) != 0)) __builtin_trap();
        pos += s64(got);
        break;
      }
      case 1: {  // gets
        const int cap = int(arg % 300) + 1;
        if (char* s = skyFgets(buf, cap, f)) {
          const size_t l = std::strlen(s);
          if (l >= size_t(cap)) __builtin_trap();
        }
        pos = skyFtell(f);
        break;
      }
      case 2: {  // seek
        const long off = long(s16(arg));
        const int origin = ops[i] / 5 % 3;
        const s64 base = origin == SEEK_SET ? 0 : origin == SEEK_CUR ? pos : s64(len);
        const int r = skyFseek(f, off, origin);
        if ((r == 0) != (base + off >= 0)) __builtin_trap();
        if (r == 0) pos = base + off;
        break;
      }
      case 3:
        if (skyFtell(f) != pos) __builtin_trap();
        break;
      default:
        if (skyFeof(f) != (pos >= s64(len))) __builtin_trap();
        break;
    }
    if (skyFtell(f) != pos) __builtin_trap();
  }
  if (skyFclose(f) != 0) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    if (!vostHarnessUp({.what = VOST_HARNESS_ENGINE})) std::abort();
    make_root();
    if (!k_texdicHostFilesBegin()) std::abort();
    return true;
  }();
  (void)ready;
  if (size < 1 || size > (1u << 18)) return 0;
  switch (data[0] % 3) {
    case 0: {
      static DictList list;
      H_ParseDictList(data + 1, size - 1, "fuzz.seq", &list);
      if (list.count < 0 || list.count > MAKDICT_NAMES) __builtin_trap();
      for (s32 i = 0; i < list.count; ++i)
        if (std::strlen(list.folder) + std::strlen(list.names[i]) >= MAKDICT_LINE) __builtin_trap();
      break;
    }
    case 1: files(data + 1, size - 1); break;
    default: paths(data + 1, size - 1); break;
  }
  return 0;
}
