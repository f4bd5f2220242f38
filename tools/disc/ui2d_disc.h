// The 2D layer's files on the sample disc: the font files and the two TMX fonts, drawn at build time
// by tools/font/mkfont into the folder VOST_FONT_DIR.
#pragma once
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#ifndef VOST_FONT_DIR
#define VOST_FONT_DIR "fonts"
#endif

namespace ui2d_disc {

// Copies each drawn file to its volume path (upper case, as the volume's own names are). False, with
// the reason on stderr, when a file is missing or cannot be written.
inline bool write(const std::filesystem::path& out) {
  namespace fs = std::filesystem;
  struct File {
    const char* built;
    const char* volume;
  } files[] = {
      {"SysFontAll.fnt", "FONTS/SYSFONTALL.FNT"},
      {"AdvFontAll.fnt", "FONTS/ADVFONTALL.FNT"},
      {"fsu_00.tmx", "FONTS/FSU_00.TMX"},
      {"f11_001.tmx", "FONTS/SIZE12/F11_001.TMX"},
  };
  for (const File& f : files) {
    fs::path from = fs::path(VOST_FONT_DIR) / f.built;
    std::ifstream in(from, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "mkdisc: cannot read %s\n", from.c_str());
      return false;
    }
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    fs::path to = out / f.volume;
    std::error_code ec;
    fs::create_directories(to.parent_path(), ec);
    std::vector<char> old;
    if (std::ifstream o(to, std::ios::binary); o) old.assign(std::istreambuf_iterator<char>(o), {});
    if (old == bytes) continue;
    std::ofstream w(to, std::ios::binary | std::ios::trunc);
    w.write(bytes.data(), std::streamsize(bytes.size()));
    if (!w) {
      std::fprintf(stderr, "mkdisc: cannot write %s\n", f.volume);
      return false;
    }
  }
  return true;
}

}  // namespace ui2d_disc
