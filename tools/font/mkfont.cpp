// Draws the system's fonts from a free Japanese TrueType font and writes
//   OUTDIR/font_data.cpp   the code dictionaries and the font images compiled into the program
//   OUTDIR/SysFontAll.fnt  the system font file (16 x 18 cells)
//   OUTDIR/AdvFontAll.fnt  the name-entry font file (24 x 26 cells)
//   OUTDIR/fsu_00.tmx      the numeric sprite font: characters 33-95 in three grids of 16 columns
//   OUTDIR/f11_001.tmx     the debug font: characters 32-127 in 16-pixel cells, 12 x 12 drawn
// usage: mkfont TTF OUTDIR
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "fileio/fileio.h"
#include "font/fontfile.h"
#include "font/fontsets.h"
#include "font/tmxfile.h"

namespace {

FT_Library g_lib;
FT_Face g_face;

using Cell = std::vector<std::uint8_t>;

// The glyph of a code point drawn into a cw x ch cell: coverage in 16 steps, centred horizontally, on
// a common baseline.
Cell draw(std::uint32_t cp, int cw, int ch, int px) {
  Cell cell(size_t(cw * ch), 0);
  FT_Set_Pixel_Sizes(g_face, 0, FT_UInt(px));
  FT_UInt gi = FT_Get_Char_Index(g_face, cp);
  if (!gi || FT_Load_Glyph(g_face, gi, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL)) return cell;
  FT_GlyphSlot s = g_face->glyph;
  int asc = int(g_face->size->metrics.ascender >> 6);
  int desc = int(-(g_face->size->metrics.descender >> 6));
  int top = (ch - (asc + desc)) / 2 + asc - s->bitmap_top;
  int adv = int(s->advance.x >> 6);
  int left = (cw - adv) / 2 + s->bitmap_left;
  for (unsigned y = 0; y < s->bitmap.rows; ++y)
    for (unsigned x = 0; x < s->bitmap.width; ++x) {
      int cx = left + int(x), cy = top + int(y);
      if (cx < 0 || cy < 0 || cx >= cw || cy >= ch) continue;
      int v = s->bitmap.buffer[y * unsigned(s->bitmap.pitch) + x];
      cell[size_t(cy * cw + cx)] = std::uint8_t((v * 15 + 127) / 255);
    }
  return cell;
}

// Vertical forms: small marks move to the upper right, bars, dashes and brackets turn a quarter.
Cell vertical(std::uint16_t code, std::uint32_t cp, int cw, int ch, int px) {
  Cell h = draw(cp, cw, ch, px);
  Cell v(h.size(), 0);
  bool mark = code == 0x8141 || code == 0x8142 || code == 0x8143 || code == 0x8144;
  if (mark) {
    int dx = cw * 5 / 8, dy = -ch / 2;
    for (int y = 0; y < ch; ++y)
      for (int x = 0; x < cw; ++x) {
        int sx = x - dx, sy = y - dy;
        if (sx >= 0 && sy >= 0 && sx < cw && sy < ch) v[size_t(y * cw + x)] = h[size_t(sy * cw + sx)];
      }
    return v;
  }
  // Quarter turn clockwise about the cell centre.
  for (int y = 0; y < ch; ++y)
    for (int x = 0; x < cw; ++x) {
      int sx = y - ch / 2 + cw / 2, sy = cw / 2 - x + ch / 2 - 1;
      if (sx >= 0 && sy >= 0 && sx < cw && sy < ch) v[size_t(y * cw + x)] = h[size_t(sy * cw + sx)];
    }
  return v;
}

// A small kana as a column shows it: moved toward the upper right of its cell.
Cell small_vertical(std::uint32_t cp, int cw, int ch, int px) {
  Cell h = draw(cp, cw, ch, px);
  Cell v(h.size(), 0);
  const int dx = cw / 8, dy = -ch / 8;
  for (int y = 0; y < ch; ++y)
    for (int x = 0; x < cw; ++x) {
      const int sx = x - dx, sy = y - dy;
      if (sx >= 0 && sy >= 0 && sx < cw && sy < ch) v[size_t(y * cw + x)] = h[size_t(sy * cw + sx)];
    }
  return v;
}

// All glyphs of a font: one per code (vertical-form slots draw the vertical form of the punctuation
// glyph they stand for; with `small`, the codes the message texts turn small kana and bars into draw
// those: the lines' forms, or with `ruby` the readings'), then 16 empty player-name slots.
std::vector<Cell> glyphs(const fontsets::Layout& L, int cw, int ch, int px, size_t limit = SIZE_MAX,
                         bool ruby = false, bool small = false) {
  const auto& m = fontsets::sjis_to_cp();
  std::map<std::uint16_t, fontsets::SmallForm> forms;
  if (small)
    for (const fontsets::SmallForm& f : fontsets::small_forms(ruby)) forms[f.code] = f;
  std::vector<Cell> out;
  for (size_t i = 0; i < L.codes.size() && out.size() < limit; ++i) {
    std::uint16_t code = L.codes[i];
    if (auto f = forms.find(code); f != forms.end()) {
      out.push_back(f->second.vertical ? small_vertical(f->second.cp, cw, ch, px) : draw(f->second.cp, cw, ch, px));
    } else if (L.vert_first >= 0 && int(i) >= L.vert_first && int(i) < L.vert_first + L.vert_count) {
      std::uint16_t src = L.codes[size_t(1 + int(i) - L.vert_first)];
      out.push_back(vertical(src, m.at(src), cw, ch, px));
    } else if (ruby && code == 0x839F) {
      out.push_back(draw(0x30FC, cw, ch, px));  // the ruby font's long-vowel mark
    } else {
      out.push_back(draw(m.at(code), cw, ch, px));
    }
  }
  for (int i = 0; i < 16 && out.size() < limit; ++i) out.emplace_back(size_t(cw * ch), 0);
  return out;
}

void emit_bytes(std::FILE* f, const char* name, const std::vector<std::uint8_t>& b) {
  std::fprintf(f, "alignas(16) u8 %s[%zu] =\n", name, b.size() + 1);
  for (size_t i = 0; i < b.size(); i += 64) {
    std::fputc('"', f);
    for (size_t k = i; k < b.size() && k < i + 64; ++k) std::fprintf(f, "\\x%02x", b[k]);
    std::fputs("\"\n", f);
  }
  std::fputs(";\n", f);
}

void emit_dict(std::FILE* f, const char* name, const fontsets::Layout& L) {
  std::fprintf(f, "extern const u16 %s[%zu];\nconst u16 %s[%zu] = {%zu,", name, L.codes.size() + 1, name,
               L.codes.size() + 1, L.codes.size());
  for (size_t i = 0; i < L.codes.size(); ++i) std::fprintf(f, "%s0x%04X,", i % 16 ? "" : "\n", L.codes[i]);
  std::fputs("};\n", f);
}

bool save(const std::string& path, const std::vector<std::uint8_t>& b) { return fileio::write(path, b); }

// A 256 x 256 4-bit sheet of ASCII characters: character c at column (c - first) % 16 and row
// (c - first) / 16 of cw x ch cells starting at row y0, drawn at px pixels in a w x h box.
void ascii_sheet(std::vector<std::uint8_t>& idx, int first, int last, int cw, int ch, int y0, int w, int h, int px) {
  for (int c = first; c <= last; ++c) {
    int i = c - first;
    Cell g = draw(std::uint32_t(c), w, h, px);
    int ox = (i % 16) * cw, oy = y0 + (i / 16) * ch;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (ox + x < 256 && oy + y < 256) idx[size_t((oy + y) * 256 + ox + x)] = g[size_t(y * w + x)];
  }
}

std::vector<std::uint8_t> sheet_palette() {
  std::vector<std::uint8_t> p;
  for (int i = 0; i < 16; ++i) p.insert(p.end(), {255, 255, 255, std::uint8_t(i * 17)});
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: mkfont TTF OUTDIR\n");
    return 2;
  }
  if (FT_Init_FreeType(&g_lib) || FT_New_Face(g_lib, argv[1], 0, &g_face)) {
    std::fprintf(stderr, "mkfont: cannot open %s\n", argv[1]);
    return 1;
  }
  std::string out = argv[2];
  fontsets::Layout sys = fontsets::system_font(), rub = fontsets::ruby_font(), adv = fontsets::adventure_font(),
                   ne = fontsets::name_entry_font();

  std::vector<std::uint8_t> sysFile = fontfile::write(glyphs(sys, 16, 18, 16), 16, 18);
  std::vector<std::uint8_t> advFile = fontfile::write(glyphs(ne, 24, 26, 22), 24, 26);
  if (!save(out + "/SysFontAll.fnt", sysFile) || !save(out + "/AdvFontAll.fnt", advFile)) {
    std::fprintf(stderr, "mkfont: cannot write into %s\n", out.c_str());
    return 1;
  }

  // The numeric font: kind 2 (10 x 20) from v 0, kind 1 (8 x 18) from v 80, kind 0 (8 x 14) from v 152;
  // character index i = code - 32.
  std::vector<std::uint8_t> num(256 * 256, 0);
  ascii_sheet(num, 32, 95, 10, 20, 0, 10, 20, 18);
  ascii_sheet(num, 32, 95, 8, 18, 80, 8, 18, 16);
  ascii_sheet(num, 32, 95, 8, 14, 152, 8, 14, 13);
  std::vector<std::uint8_t> dbg(256 * 256, 0);
  ascii_sheet(dbg, 32, 127, 16, 16, 0, 12, 12, 12);
  if (!save(out + "/fsu_00.tmx", tmxfile::write_indexed(256, 256, 4, num, sheet_palette())) ||
      !save(out + "/f11_001.tmx", tmxfile::write_indexed(256, 256, 4, dbg, sheet_palette()))) {
    std::fprintf(stderr, "mkfont: cannot write into %s\n", out.c_str());
    return 1;
  }

  std::string src = out + "/font_data.cpp";
  fileio::File file(src);
  std::FILE* f = file.get();
  if (!f) {
    std::fprintf(stderr, "mkfont: cannot write %s\n", src.c_str());
    return 1;
  }
  std::fputs("// Generated by tools/font/mkfont: code dictionaries and compiled-in font images.\n"
             "#include \"platform/types.h\"\n",
             f);
  emit_dict(f, "S_FNTUTL_sys16x18_sjisDicData", sys);
  emit_dict(f, "S_FNTUTL_rub12x12_sjisDicData", rub);
  emit_dict(f, "S_FNTUTL_adv24x26_sjisDicData", adv);
  emit_dict(f, "S_FNTUTL_AdvNameEntry_sjisDicData", ne);
  std::fputs("extern u8 sys16x18dat[], rub12x12dat[], adv24x26dat[], name_entry[], adv_name_entry[];\n", f);
  emit_bytes(f, "sys16x18dat", fontfile::write(glyphs(sys, 16, 18, 16, 20), 16, 18));
  emit_bytes(f, "rub12x12dat", fontfile::write(glyphs(rub, 12, 12, 12, SIZE_MAX, true, true), 12, 12));
  emit_bytes(f, "adv24x26dat", fontfile::write(glyphs(adv, 24, 26, 22, SIZE_MAX, false, true), 24, 26));
  emit_bytes(f, "name_entry", fontfile::write(glyphs(sys, 16, 18, 16, 20), 16, 18));
  emit_bytes(f, "adv_name_entry", fontfile::write(glyphs(ne, 24, 26, 22, 20), 24, 26));
  if (!file.commit()) {
    std::fprintf(stderr, "mkfont: cannot write %s\n", src.c_str());
    return 1;
  }
  FT_Done_Face(g_face);
  FT_Done_FreeType(g_lib);
  return 0;
}
