// The 2D layer's files on the sample disc: the font files and the two TMX fonts, drawn at build time
// by tools/font/mkfont into the folder VOST_FONT_DIR, and the billboard groups' packs of image sheets.
#pragma once
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "blbrd/blbrd_sheets.h"
#include "disc/disc_out.h"

#ifndef VOST_FONT_DIR
#define VOST_FONT_DIR "fonts"
#endif

namespace ui2d_disc {

// Copies each drawn file to its volume path (upper case, as the volume's own names are) and writes the
// billboard packs. False, with the reason on stderr, when a file is missing or cannot be written.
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
  auto put = [&](const char* volume, const auto& bytes) { return disc_out::put(out, volume, bytes); };
  for (const File& f : files) {
    fs::path from = fs::path(VOST_FONT_DIR) / f.built;
    std::ifstream in(from, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "mkdisc: cannot read %s\n", from.c_str());
      return false;
    }
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    if (!put(f.volume, bytes)) return false;
  }
  std::string err;
  const std::vector<blbrd_sheets::PackFile> packs = blbrd_sheets::packs(&err);
  if (packs.empty()) {
    std::fprintf(stderr, "mkdisc: billboard packs: %s\n", err.c_str());
    return false;
  }
  for (const blbrd_sheets::PackFile& p : packs)
    if (!put(p.volume_path.c_str(), p.bytes)) return false;
  return true;
}

}  // namespace ui2d_disc
