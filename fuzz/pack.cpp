// Feeds arbitrary bytes to pack registration as a finished disc read, then walks, finds, opens and
// reads every member it registered. The pack sits in a buffer of exactly its size, so a read past
// the end of the file is caught. Bad packs are reported on stderr: run with -close_fd_mask=2.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/h_cdvd.h"
#include "engine/core/rwerror.h"
#include "platform/ee/memory.h"

namespace {

void touch(const u8* p, u32 n) {
  volatile u8 sum = 0;
  for (u32 i = 0; i < n; ++i) sum = u8(sum + p[i]);
  (void)sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  static bool ready = [] {
    ee_memory_init();
    _rwFileSystemOpen();
    H_CDvdInit();
    H_SetFileFunctions();
    return true;
  }();
  (void)ready;
  if (size > (1u << 20)) return 0;

  std::unique_ptr<u8[]> buf(new u8[size ? size : 1]);
  if (size) std::memcpy(buf.get(), bytes, size);
  CDvdReadReq req{};
  std::strcpy(req.path, "VOL:\\3D\\DUNGEON\\PACK\\FUZZ.BIN");
  req.pack = 1;
  req.state = CDVD_ST_REGISTER;
  req.data = buf.get();
  req.fsize = u32(size);
  req.ref = 1;
  H_MakeFileList(&req);

  for (u32 n = 0; n < req.files; ++n) {
    u8* e = H_PosToFileName(&req, n);
    if (!e) __builtin_trap();  // every counted member can be walked to
    u32 msize = u32(e[252]) | u32(e[253]) << 8 | u32(e[254]) << 16 | u32(e[255]) << 24;
    touch(e, 256);
    touch(e + 256, msize);
  }
  if (H_PosToFileName(&req, req.files)) __builtin_trap();

  RwFileFunctions* fi = RwOsGetFileInterface();
  for (const H_FILE_LIST& f : h_file_list) {
    if (!f.use) continue;
    u32 msize = 0;
    // The name as registered, with "VOL:\" taken off, is a path that finds a file.
    u8* d = H_NameToPtrCDvd(f.name + 5, &msize);
    if (!d) __builtin_trap();
    touch(d, msize);
    void* h = fi->rwfopen(f.name + 5, "rb");
    if (!h) __builtin_trap();
    char line[64];
    while (fi->rwfgets(line, sizeof line, h)) {
    }
    fi->rwfseek(h, 0, 0);
    u8 chunk[97];
    while (fi->rwfread(chunk, 1, sizeof chunk, h) == sizeof chunk) {
    }
    if (!fi->rwfeof(h)) __builtin_trap();
    fi->rwfclose(h);
  }
  H_DelFileList(&req);
  return 0;
}
