// A disc volume built in code: a temporary host folder with the files a test puts there, mounted as
// "VOL" the way start-up mounts the real one.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/h_cdvd.h"
#include "platform/disc/adxf.h"
#include "platform/disc/disc.h"
#include "platform/disc/libcdvd.h"
#include "platform/disc/rofs.h"
#include "platform/ee/memory.h"

using Bytes = std::vector<std::uint8_t>;

inline Bytes bytes_of(const std::string& s) { return Bytes(s.begin(), s.end()); }

class TempDisc {
 public:
  TempDisc() {
    char tmpl[] = "/tmp/vost-disc-XXXXXX";
    root_ = mkdtemp(tmpl);
  }
  ~TempDisc() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  TempDisc(const TempDisc&) = delete;
  TempDisc& operator=(const TempDisc&) = delete;

  const std::string& root() const { return root_; }

  // Puts a file at a path relative to the disc folder ('/' separators), making its folders.
  void put(const std::string& rel, const Bytes& data) const {
    std::filesystem::path p = std::filesystem::path(root_) / rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
  }
  void put(const std::string& rel, const std::string& text) const { put(rel, bytes_of(text)); }

 private:
  std::string root_;
};

// Mounts the folder as the volume and starts the queue and the file list, as start-up does.
inline void disc_boot(const std::string& root) {
  ee_memory_init();
  adxf_reset();
  disc_set_read_polls(DISC_READ_POLLS_DEFAULT);
  disc_set_root(root.c_str());
  ROFS_Init(5, 1, 785, nullptr);
  ROFS_SetCond(0, 0, 1);
  ADXF_SetupRofs(nullptr);
  ADXF_AddRofsVol("VOL", "CDV:/VOST/datat.cvm", nullptr);
  ROFS_SetDir("VOL", dir_list[0]);
  ADXF_SetDefDev("VOL");
  H_CDvdInit();
  H_SetFileFunctions();
}

// Steps the queue until the request completes; the number of steps it took, or -1 after `limit`.
inline int steps_until_done(CDvdReadReq* r, int limit = 100) {
  for (int i = 1; i <= limit; ++i) {
    H_CDvdSeq();
    if (H_ReqCdvdReadSync(r)) return i;
  }
  return -1;
}

inline int queue_length() {
  int n = 0;
  for (CDvdReadReq* r = H_TopCDVD.next; r; r = r->next) ++n;
  return n;
}

inline int files_in_use() {
  int n = 0;
  for (const H_FILE_LIST& f : h_file_list) n += f.use ? 1 : 0;
  return n;
}
