// Lays out a memory card's folder from arbitrary bytes (folders, files of any size and content, names
// of any bytes the host can hold), then reads it as the game and the test menu do: the card's
// information, the listings of the root and of every folder, every listed file opened and read, and
// the card layer's loads of the save directory's files. The card may hold anything: nothing may read
// past a file's end or outside the card folder.
//
// Input: entries of [kind][name length][name][size: 2 bytes][data]; kind % 4: 0 a file in the root,
// 1 a folder, 2 a file in the last folder, 3 a file of the save directory named by slot number.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/h_memcrd.h"
#include "platform/ee/memory.h"
#include "platform/mc/mc.h"

namespace {

namespace fs = std::filesystem;

std::string g_card;

bool host_name_ok(const std::string& n) {
  if (n.empty() || n.size() > 200 || n == "." || n == "..") return false;
  for (char c : n)
    if (c == '/' || c == 0) return false;
  return true;
}

void put(const std::string& path, const uint8_t* d, size_t n) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(d), std::streamsize(n));
}

void lay_out(const uint8_t* p, size_t size) {
  std::error_code ec;
  fs::remove_all(g_card, ec);
  fs::create_directories(g_card, ec);
  std::string folder;
  size_t i = 0;
  while (i + 2 <= size) {
    const int kind = p[i] % 4;
    const size_t len = p[i + 1];
    i += 2;
    if (i + len + 2 > size) break;
    std::string name(reinterpret_cast<const char*>(p + i), len);
    i += len;
    size_t n = size_t(p[i]) | size_t(p[i + 1]) << 8;
    i += 2;
    if (n > size - i) n = size - i;
    const uint8_t* data = p + i;
    i += n;
    if (kind == 3) {
      const char* f = H_MemCardFileName(s32(len % 8));
      fs::create_directories(g_card + "/DEZIDU-70382Save", ec);
      if (f) put(g_card + f, data, n);
      continue;
    }
    if (!host_name_ok(name)) continue;
    if (kind == 1) {
      folder = name;
      fs::create_directories(g_card + "/" + name, ec);
    } else if (kind == 2 && !folder.empty() && fs::is_directory(g_card + "/" + folder, ec)) {
      put(g_card + "/" + folder + "/" + name, data, n);
    } else if (kind == 0 && !fs::is_directory(g_card + "/" + name, ec)) {
      put(g_card + "/" + name, data, n);
    }
  }
}

s32 wait(s32 accepted) {
  if (accepted != 0) return -1000;
  s32 cmd, r;
  sceMcSync(0, &cmd, &r);
  return r;
}

void read_all(const std::string& path) {
  s32 fd = wait(sceMcOpen(0, 0, path.c_str(), MC_O_RDONLY));
  if (fd < 0) return;
  std::vector<u8> buf(4096);
  while (wait(sceMcRead(fd, buf.data(), s32(buf.size()))) > 0) {
  }
  wait(sceMcClose(fd));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  static bool ready = [] {
    ee_memory_init();
    char tmpl[] = "/tmp/vost-fuzz-card-XXXXXX";
    g_card = std::string(mkdtemp(tmpl)) + "/card0";
    return true;
  }();
  (void)ready;
  if (size > 65536) return 0;
  lay_out(bytes, size);
  mc_set_card_dir(g_card);
  sceMcInit();
  H_ResetMemCard();
  s32 type, free, format;
  wait(sceMcGetInfo(0, 0, &type, &free, &format));
  static sceMcTblGetDir root[64], sub[64];
  const s32 n = wait(sceMcGetDir(0, 0, "/*", 0, 64, root));
  for (s32 i = 0; i < n && i < 64; ++i) {
    std::string name(reinterpret_cast<const char*>(root[i].EntryName), strnlen(reinterpret_cast<const char*>(root[i].EntryName), 32));
    if (root[i].AttrFile & MC_ATTR_SUBDIR) {
      const s32 m = wait(sceMcGetDir(0, 0, ("/" + name + "/*").c_str(), 0, 64, sub));
      for (s32 k = 0; k < m && k < 64; ++k) {
        std::string f(reinterpret_cast<const char*>(sub[k].EntryName), strnlen(reinterpret_cast<const char*>(sub[k].EntryName), 32));
        if (sub[k].AttrFile & MC_ATTR_FILE) read_all("/" + name + "/" + f);
      }
      wait(sceMcChdir(0, 0, ("/" + name).c_str(), nullptr));
      wait(sceMcGetEntSpace(0, 0, "."));
      wait(sceMcChdir(0, 0, "/", nullptr));
    } else {
      read_all("/" + name);
    }
  }
  // The save directory's files through the card layer, into buffers of the asked size.
  for (u16 num = 0; num < 8; ++num) {
    std::vector<u8> buf(num == 0 ? 964 : 2000);
    mcard_data = buf.data();
    mcrd_size = s32(buf.size());
    write_mem_crd_num = num;
    mem_card_mode = 0;
    for (int step = 0; step < 200 && H_SeqMemcrdLoad() == 0; ++step) {
    }
    (void)ExistFileMemCard(num);
  }
  H_ResetMemCard();
  mc_set_card_dir("");
  return 0;
}
