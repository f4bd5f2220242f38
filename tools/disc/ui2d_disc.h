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
#include "screens/paint.h"
#include "ui2d/s_font.h"

#ifndef VOST_FONT_DIR
#define VOST_FONT_DIR "fonts"
#endif

namespace ui2d_disc {

// Lets the billboard sheets' texts be drawn in the game's own system font, the drawn font file
// (16 x 18 cells of 4-bit coverage, the left pixel in the low nibble; its header gives the glyph
// count at byte 4 and the glyphs' offset at byte 16). Called before any sheet is painted. False, with
// the reason on stderr, when the file cannot be read; a code the font lacks draws its fallback glyph.
inline bool use_system_font() {
  const std::filesystem::path from = std::filesystem::path(VOST_FONT_DIR) / "SysFontAll.fnt";
  std::ifstream in(from, std::ios::binary);
  std::vector<u8> font((std::istreambuf_iterator<char>(in)), {});
  constexpr int CW = 16, CH = 18;
  auto word = [](const std::vector<u8>& f, size_t at) {
    return u32(f[at]) | u32(f[at + 1]) << 8 | u32(f[at + 2]) << 16 | u32(f[at + 3]) << 24;
  };
  if (font.size() < 20 || word(font, 16) > font.size() ||
      u64(word(font, 4)) * (CW * CH / 2) > font.size() - word(font, 16)) {
    std::fprintf(stderr, "mkdisc: cannot read the system font %s\n", from.c_str());
    return false;
  }
  const u32 count = word(font, 4), offset = word(font, 16);
  paint::text_painter() = [font, count, offset](const std::string& sjis, int* w, int* h) {
    std::vector<u32> glyphs;
    for (size_t i = 0; i + 1 < sjis.size(); i += 2) {
      const u8 code[2] = {u8(sjis[i]), u8(sjis[i + 1])};
      const u32 g = getFontCode(0, code);
      glyphs.push_back(g < count ? g : 0);
    }
    *w = CW * int(glyphs.size()), *h = CH;
    std::vector<std::uint8_t> cov(size_t(*w) * CH, 0);
    for (size_t k = 0; k < glyphs.size(); ++k) {
      const u8* g = font.data() + offset + size_t(glyphs[k]) * (CW * CH / 2);
      for (int y = 0; y < CH; ++y)
        for (int x = 0; x < CW; ++x) {
          const u8 b = g[(y * CW + x) / 2];
          cov[size_t(y) * size_t(*w) + k * CW + size_t(x)] = std::uint8_t(x % 2 ? b >> 4 : b & 15);
        }
    }
    return cov;
  };
  return true;
}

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
