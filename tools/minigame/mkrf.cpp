// Writes the retro mini-game's files into the sample disc folder: the five data files (rf_sample.h) and
// its pictures, drawn here in a plain retro style: the glyph sheet from a free Japanese font, the view
// sheet of the first-person dungeon, enemies, effects, letterings and the scene pictures.
// usage: mkrf DISCDIR TTF
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fileio/fileio.h"
#include "font/tmxfile.h"
#include "minigame/rf_dgp.h"
#include "minigame/rf_sample.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// FreeType state shared by the whole program. main opens both before the first picture is drawn,
// glyph() changes the pixel size of the face on each call, and main frees the face before the
// library.
FT_Library g_lib;
FT_Face g_face;

struct Rgba {
  std::uint8_t r, g, b, a;
};

// Row-major pixel store that starts fully transparent. set() replaces a pixel instead of blending
// and ignores coordinates outside the picture, so the shape methods may overhang an edge, and
// drawing with kClear cuts a hole in what is already there.
struct Canvas {
  int w, h;
  std::vector<Rgba> px;
  Canvas(int W, int H) : w(W), h(H), px(size_t(W * H), Rgba{0, 0, 0, 0}) {}
  void set(int x, int y, Rgba c) {
    if (x >= 0 && y >= 0 && x < w && y < h) px[size_t(y * w + x)] = c;
  }
  void rect(int x, int y, int rw, int rh, Rgba c) {
    for (int j = 0; j < rh; ++j)
      for (int i = 0; i < rw; ++i) set(x + i, y + j, c);
  }
  // One pixel thick and wholly inside the box: the far edges lie at x + rw - 1 and y + rh - 1.
  void frame(int x, int y, int rw, int rh, Rgba c) {
    for (int i = 0; i < rw; ++i) set(x + i, y, c), set(x + i, y + rh - 1, c);
    for (int j = 0; j < rh; ++j) set(x, y + j, c), set(x + rw - 1, y + j, c);
  }
  // Takes one step per pixel along the longer axis and includes both end points, so the line has
  // no gaps. When both points coincide n is 0, and the conditionals below avoid dividing by it and
  // draw a single pixel.
  void line(int x0, int y0, int x1, int y1, Rgba c) {
    int n = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (int i = 0; i <= n; ++i) {
      int x = n ? x0 + (x1 - x0) * i / n : x0, y = n ? y0 + (y1 - y0) * i / n : y0;
      set(x, y, c);
    }
  }
  // Covers 2r + 1 pixels across; a radius of 0 still draws the centre pixel.
  void disc(int cx, int cy, int r, Rgba c) {
    for (int y = -r; y <= r; ++y)
      for (int x = -r; x <= r; ++x)
        if (x * x + y * y <= r * r) set(cx + x, cy + y, c);
  }
  // A zero radius draws nothing, and it is tested ahead of the divisions. Callers scale their
  // radii by distance, so small values are to be expected.
  void ellipse(int cx, int cy, int rx, int ry, Rgba c) {
    for (int y = -ry; y <= ry; ++y)
      for (int x = -rx; x <= rx; ++x)
        if (rx && ry && double(x * x) / (rx * rx) + double(y * y) / (ry * ry) <= 1.0) set(cx + x, cy + y, c);
  }
  // A filled quadrilateral spanning columns x0..x1 whose top and bottom edges run linearly.
  void trap(int x0, int x1, int t0, int b0, int t1, int b1, Rgba c) {
    // x1 is exclusive, so the slope is spread over x1 - 1 - x0 steps and the last column lands
    // exactly on t1 and b1. A span of one column would divide by zero; it uses t0 and b0 instead,
    // which is how title_picture() calls it.
    for (int x = x0; x < x1; ++x) {
      double k = x1 - 1 > x0 ? double(x - x0) / double(x1 - 1 - x0) : 0.0;
      int t = int(std::lround(t0 + (t1 - t0) * k)), b = int(std::lround(b0 + (b1 - b0) * k));
      for (int y = t; y < b; ++y) set(x, y, c);
    }
  }
};

constexpr Rgba kWhite{255, 255, 255, 255}, kBlack{0, 0, 0, 255}, kClear{0, 0, 0, 0};
Rgba rgb(int r, int g, int b) { return Rgba{std::uint8_t(r), std::uint8_t(g), std::uint8_t(b), 255}; }

// 8-bit indexed TMX with a palette of the colours the picture uses (at most 256; the rest are folded
// to their nearest kept colour).
Bytes to_tmx(const Canvas& c) {
  // Entry 0 is reserved for transparency, so untouched canvas becomes index 0 in each picture. The
  // other entries follow in the order the colours first appear, scanning row by row.
  std::vector<Rgba> pal{kClear};
  Bytes idx(c.px.size());
  auto dist = [](Rgba a, Rgba b) {
    return (a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b) + (a.a - b.a) * (a.a - b.a);
  };
  for (size_t i = 0; i < c.px.size(); ++i) {
    Rgba p = c.px[i];
    // Pixels with zero alpha may still carry colour values; folding them to one value keeps them
    // from using up palette entries.
    if (p.a == 0) p = kClear;
    size_t best = 0;
    // Larger than the greatest possible distance, 4 * 255 * 255 = 260100, so the first entry is
    // accepted as a candidate.
    int bd = 1 << 30;
    for (size_t k = 0; k < pal.size(); ++k) {
      int d = dist(pal[k], p);
      if (d < bd) bd = d, best = k;
      if (d == 0) break;
    }
    // A colour without an exact match gets its own entry while there is room. Once 256 are taken,
    // best still holds the nearest one, so colours met late in the scan are the ones approximated.
    // best never exceeds 255 and fits the byte index.
    if (bd != 0 && pal.size() < 256) pal.push_back(p), best = pal.size() - 1;
    idx[i] = std::uint8_t(best);
  }
  // Four bytes per entry in the order r, g, b, a. The table is always 256 entries long, with zeros
  // after the last colour used.
  Bytes palette(256 * 4, 0);
  for (size_t k = 0; k < pal.size(); ++k) {
    palette[4 * k] = pal[k].r, palette[4 * k + 1] = pal[k].g, palette[4 * k + 2] = pal[k].b, palette[4 * k + 3] = pal[k].a;
  }
  return tmxfile::write_indexed(c.w, c.h, 8, idx, palette);
}

// A glyph of the font drawn at the pixel size into a box, one colour, hard-edged.
void glyph(Canvas& cv, std::uint32_t cp, int x, int y, int bw, int bh, int px, Rgba col) {
  // A width of 0 tells FreeType to use the same size as the height.
  FT_Set_Pixel_Sizes(g_face, 0, FT_UInt(px));
  FT_UInt gi = FT_Get_Char_Index(g_face, cp);
  // Index 0 means that the font lacks the character; such a character, or one that fails to load,
  // leaves its box as it was and reports nothing. The mono target makes FreeType deliver one bit
  // per pixel, which the loop below relies on.
  if (!gi || FT_Load_Glyph(g_face, gi, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO)) return;
  FT_GlyphSlot s = g_face->glyph;
  // FreeType gives these metrics in 1/64 pixel, hence the shifts by 6.
  int asc = int(g_face->size->metrics.ascender >> 6);
  int adv = int(s->advance.x >> 6);
  // Centres the advance width, not the inked part, so the side bearings of the font are kept.
  int left = (bw - adv) / 2 + s->bitmap_left;
  // Places the glyph on a baseline common to all characters of this size, then moves it up by half
  // of what the line height exceeds the box. With ascender 12, line height 14, bitmap_top 8 and a
  // box 10 high: 12 - 8 - (14 - 10) / 2 = 2.
  int top = asc - s->bitmap_top - (int(g_face->size->metrics.height >> 6) - bh) / 2;
  for (unsigned r = 0; r < s->bitmap.rows; ++r)
    for (unsigned c = 0; c < s->bitmap.width; ++c) {
      // Rows are pitch bytes apart, which can be more than width / 8. Within a byte the leftmost
      // pixel is the highest bit.
      const std::uint8_t* row = s->bitmap.buffer + int(r) * s->bitmap.pitch;
      if (!(row[c / 8] & (0x80 >> (c % 8)))) continue;
      int X = left + int(c), Y = top + int(r);
      // Clips to the box and not just to the canvas, so an oversized glyph cannot spill into the
      // next cell of a sheet.
      if (X >= 0 && Y >= 0 && X < bw && Y < bh) cv.set(x + X, y + Y, col);
    }
}

// Text in big letters (for titles and letterings), centred in a box.
void big_text(Canvas& cv, const char* s, int x, int y, int w, int h, int px, Rgba col, Rgba shadow) {
  // Counts bytes, and each byte is drawn as one character code, so the text has to be plain ASCII.
  int n = int(std::strlen(s));
  // Fixed pitch of about three quarters of the size. At px 18 it is 13 + 1 = 14, so eight letters
  // take 112 pixels and start at x 72 in a box 256 wide.
  int cw = px * 3 / 4 + 1;
  int x0 = x + (w - n * cw) / 2, y0 = y + (h - px) / 2;
  for (int i = 0; i < n; ++i) {
    // The shadow goes first, one pixel right and down, so that the letter covers it. The cast to
    // an unsigned byte keeps a negative char from turning into a huge code point.
    glyph(cv, std::uint8_t(s[i]), x0 + i * cw + 1, y0 + 1, cw, px + 2, px, shadow);
    glyph(cv, std::uint8_t(s[i]), x0 + i * cw, y0, cw, px + 2, px, col);
  }
}

// ---- the glyph sheet ----------------------------------------------------------------------------------

// Half-width katakana 0xA6-0xDD in order, as full-width katakana and as hiragana.
const char16_t kKata[] = u"ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワン";
// The hiragana block lies 0x60 below the katakana block, e.g. 0x30A2 becomes 0x3042. Code points
// outside the range, such as the long-vowel mark 0x30FC, pass through unchanged.
std::uint32_t hira(std::uint32_t k) { return (k >= 0x30A1 && k <= 0x30F6) ? k - 0x60 : k; }

// Draws the wall piece for a set of directions: 1 up, 2 right, 4 down, 8 left. Each arm runs from
// its edge to the 2 by 2 centre at (3, 3), so bits 5 give an unbroken vertical line and bits 3 a
// corner.
void tile_lines(Canvas& c, int x, int y, int bits, Rgba col) {
  if (bits & 1) c.rect(x + 3, y, 2, 5, col);
  if (bits & 2) c.rect(x + 3, y + 3, 5, 2, col);
  if (bits & 4) c.rect(x + 3, y + 3, 2, 5, col);
  if (bits & 8) c.rect(x, y + 3, 5, 2, col);
  if (!bits) return;
  c.rect(x + 3, y + 3, 2, 2, col);
}

// Draws the glyphs, frame pieces, map tiles and markers at fixed places on one 256 by 256 sheet.
// The kana use 10-pixel boxes at a pitch of 11, and each katakana sits 77 rows below its hiragana.
// Later shapes overwrite earlier ones, so a moved item must not land on an occupied cell.
Canvas font_sheet() {
  Canvas c(256, 256);
  const Rgba W = kWhite;
  for (int i = 0; i < 56; ++i) {
    std::uint32_t k = kKata[i];
    if (i == 10) continue;  // the long-vowel mark is a fixed mark at this place
    // Twelve to a row: index 13 goes to column 1 of row 1, at (11, 11) for hiragana and (11, 88)
    // for katakana.
    glyph(c, hira(k), 11 * (i % 12), 11 * (i / 12), 10, 10, 10, W);
    glyph(c, k, 11 * (i % 12), 77 + 11 * (i / 12), 10, 10, 10, W);
  }
  const char16_t voiced[] = u"ガギグゲゴザジズゼゾダヂヅデドバビブベボ";
  // Thirteen to a row, so the second row holds seven and ends before x 77, where the semi-voiced
  // kana drawn below carry on.
  for (int j = 0; j < 20; ++j) {
    glyph(c, hira(voiced[j]), 11 * (j % 13), 55 + 11 * (j / 13), 10, 10, 10, W);
    glyph(c, voiced[j], 11 * (j % 13), 132 + 11 * (j / 13), 10, 10, 10, W);
  }
  // The voiced u takes the last column of that row, after the five semi-voiced kana.
  glyph(c, 0x3094, 132, 66, 10, 10, 10, W);
  glyph(c, 0x30F4, 132, 143, 10, 10, 10, W);
  const char16_t semi[] = u"パピプペポ";
  for (int k = 0; k < 5; ++k) {
    glyph(c, hira(semi[k]), 77 + 11 * k, 66, 10, 10, 10, W);
    glyph(c, semi[k], 77 + 11 * k, 143, 10, 10, 10, W);
  }
  const struct {
    std::uint32_t cp;
    int x, y;
  } marks[] = {{0xFF5E, 165, 0}, {0x30FC, 110, 0}, {0xFF0D, 154, 0}, {0x30FB, 143, 0}, {0x3001, 110, 44},
               {0x3002, 121, 44}, {0x309C, 99, 44}, {0x309B, 88, 44}, {0xFF0A, 132, 0}, {0xFF05, 176, 0},
               {0xFF01, 187, 0}, {0xFF1F, 198, 0}, {0xFF0F, 143, 176}, {0xFF5B, 165, 176}, {0xFF5D, 176, 176},
               {0xFF3B, 220, 176}, {0xFF3D, 231, 176}, {0xFF1C, 187, 176}, {0xFF1E, 198, 176}, {0xFF07, 154, 176},
               {0xFF1D, 209, 176}};
  for (const auto& m : marks) glyph(c, m.cp, m.x, m.y, 10, 10, 10, W);
  // Full-width letters: small ones from 0xFF41 at rows 176 and 187, capitals from 0xFF21 at rows
  // 154 and 165, thirteen to a row.
  for (int i = 0; i < 26; ++i) {
    glyph(c, 0xFF41 + std::uint32_t(i), 11 * (i % 13), 176 + 11 * (i / 13), 10, 10, 10, W);
    glyph(c, 0xFF21 + std::uint32_t(i), 11 * (i % 13), 154 + 11 * (i / 13), 10, 10, 10, W);
  }
  for (int d = 0; d < 10; ++d) glyph(c, 0xFF10 + std::uint32_t(d), 143 + 11 * d, 187, 10, 10, 10, W);
  // Half-width characters 0x20 to 0x7D, eighteen to a row in cells of 6 by 12. 'A' is index 33, so
  // column 15 of row 1, at (234, 66).
  for (int i = 0; i < 0x7E - 0x20; ++i) glyph(c, 0x20 + std::uint32_t(i), 144 + 6 * (i % 18), 54 + 12 * (i / 18), 5, 11, 10, W);
  for (int k = 0; k < 7; ++k) {
    c.disc(142 + 11 * k + 5, 204, 4, rgb(80 + 25 * k, 200 - 20 * k, 60 + 28 * k));
    c.disc(142 + 11 * k + 5, 204, 1, W);
  }
  // Window tiles: a double line frame.
  const Rgba fr = rgb(200, 200, 220);
  // Draws one frame piece of 8 by 8. With a single side set, the line runs the full length of the
  // tile. With two sides, the tile is cleared and redrawn with shortened lines, since the full
  // ones would stick out past the corner.
  auto wt = [&](int x, int y, bool top, bool bottom, bool left, bool right) {
    if (top) c.rect(x, y + 2, 8, 2, fr);
    if (bottom) c.rect(x, y + 4, 8, 2, fr);
    if (left) c.rect(x + 2, y, 2, 8, fr);
    if (right) c.rect(x + 4, y, 2, 8, fr);
    if (top && left) c.rect(x, y, 8, 8, kClear), c.rect(x + 2, y + 2, 6, 2, fr), c.rect(x + 2, y + 2, 2, 6, fr);
    if (top && right) c.rect(x, y, 8, 8, kClear), c.rect(x, y + 2, 6, 2, fr), c.rect(x + 4, y + 2, 2, 6, fr);
    if (bottom && left) c.rect(x, y, 8, 8, kClear), c.rect(x + 2, y + 4, 6, 2, fr), c.rect(x + 2, y, 2, 6, fr);
    if (bottom && right) c.rect(x, y, 8, 8, kClear), c.rect(x, y + 4, 6, 2, fr), c.rect(x + 4, y, 2, 6, fr);
  };
  // The eight pieces form a 3 by 3 block at a pitch of 9 pixels; its middle tile at (126, 218) is
  // not drawn here.
  wt(117, 209, true, false, true, false);
  wt(126, 209, true, false, false, false);
  wt(135, 209, true, false, false, true);
  wt(117, 218, false, false, true, false);
  wt(135, 218, false, false, false, true);
  wt(117, 227, false, true, true, false);
  wt(126, 227, false, true, false, false);
  wt(135, 227, false, true, false, true);
  // Map tiles of the wall bits.
  const int bitTiles[16][2] = {{90, 218}, {0, 227}, {9, 227}, {0, 218}, {63, 227}, {0, 209}, {0, 200}, {18, 227},
                               {72, 227}, {18, 218}, {9, 200}, {36, 227}, {18, 200}, {27, 227}, {45, 227}, {54, 227}};
  const Rgba wall = rgb(150, 200, 255);
  // Starts at 1 because the tile without walls has no lines; its entry, (90, 218), gets the dark
  // square drawn next.
  for (int b = 1; b < 16; ++b) tile_lines(c, bitTiles[b][0], bitTiles[b][1], b, wall);
  c.rect(91, 219, 6, 6, rgb(20, 20, 40));
  c.rect(82, 228, 6, 6, wall);  // a lone piece
  const Rgba door = rgb(220, 160, 60), locked = rgb(230, 60, 60);
  c.rect(27, 221, 8, 2, door), c.rect(36 + 3, 218, 2, 8, door);
  c.rect(45, 221, 8, 2, locked), c.rect(54 + 3, 218, 2, 8, locked);
  const int oneway[4][2] = {{27, 209}, {36, 209}, {45, 209}, {54, 209}};
  // A bar with a stub on one side: below, above, left and right, in that order. The first two have
  // a horizontal bar, the other two a vertical one.
  for (int i = 0; i < 4; ++i) {
    int x = oneway[i][0], y = oneway[i][1];
    if (i < 2) c.rect(x, y + 3, 8, 2, rgb(120, 255, 120)), c.rect(x + 3, y + (i == 0 ? 5 : 0), 2, 3, rgb(120, 255, 120));
    else c.rect(x + 3, y, 2, 8, rgb(120, 255, 120)), c.rect(x + (i == 2 ? 0 : 5), y + 3, 3, 2, rgb(120, 255, 120));
  }
  c.disc(103, 204, 3, rgb(90, 60, 30));                       // pit
  c.rect(91, 200, 6, 8, kClear), c.frame(91, 200, 6, 8, rgb(200, 200, 80)), c.rect(91, 203, 6, 1, rgb(200, 200, 80));  // up
  c.frame(73, 200, 6, 8, rgb(120, 200, 200)), c.rect(73, 204, 6, 1, rgb(120, 200, 200));                             // down
  c.disc(85, 202, 2, rgb(255, 220, 80)), c.rect(84, 203, 3, 5, rgb(255, 220, 80));                                    // ankh
  c.rect(91, 229, 6, 5, rgb(200, 140, 60));                   // pot found
  c.frame(100, 229, 6, 5, rgb(160, 120, 80));                 // pot emptied
  c.rect(72 + 1, 218 + 1, 6, 6, rgb(80, 80, 160));            // marker 0x0441
  c.rect(63 + 1, 218 + 1, 6, 6, rgb(160, 80, 80));            // marker 0x0481
  c.rect(109, 229, 6, 5, rgb(230, 200, 120)), c.rect(110, 227, 3, 2, rgb(230, 200, 120));  // sphinx
  // Facing arrows: north, south, west, east at 63, 72, 81, 90.
  const Rgba ar = rgb(255, 255, 80);
  for (int i = 0; i < 4; ++i) {
    int x = 63 + 9 * i;
    // Slots are stored north, south, west, east, while dir counts clockwise from north, so the
    // slots map to 0, 2, 3, 1.
    int dir = i == 0 ? 0 : i == 1 ? 2 : i == 2 ? 3 : 1;
    // Four strips, 2, 4, 6 and 8 pixels long, build a triangle from its tip; for north the tip is
    // at the top.
    for (int k = 0; k < 4; ++k) {
      if (dir == 0) c.rect(x + 3 - k, 209 + 1 + k, 2 + 2 * k, 1, ar);
      if (dir == 2) c.rect(x + 3 - k, 209 + 6 - k, 2 + 2 * k, 1, ar);
      if (dir == 3) c.rect(x + 1 + k, 209 + 3 - k, 1, 2 + 2 * k, ar);
      if (dir == 1) c.rect(x + 6 - k, 209 + 3 - k, 1, 2 + 2 * k, ar);
    }
  }
  // Map title ("MAP" in two tiles), floor glyphs and the small digits.
  glyph(c, 'M', 27, 200, 8, 8, 8, W);
  glyph(c, 'P', 63, 200, 8, 8, 8, W);
  glyph(c, 'F', 108, 200, 8, 8, 8, W);
  glyph(c, 'B', 117, 200, 8, 8, 8, W);
  for (int n = 0; n < 10; ++n) glyph(c, '0' + std::uint32_t(n), 9 * n, 236, 8, 8, 8, W);
  // Compass rose, direction marks, needles.
  c.disc(148, 36, 11, rgb(60, 60, 90));
  c.disc(148, 36, 9, rgb(30, 30, 50));
  glyph(c, 'N', 136, 16, 7, 8, 8, W);
  glyph(c, 'E', 144, 16, 7, 8, 8, W);
  glyph(c, 'S', 152, 16, 7, 8, 8, W);
  glyph(c, 'W', 160, 16, 7, 8, 8, W);
  // One needle per direction, clockwise from north; y grows downwards, so north is dy = -1. The
  // red half is 8 pixels long and the white tail 6, drawn second so that it covers the centre.
  for (int i = 0; i < 4; ++i) {
    int x = 160 + 24 * i, cx = x + 11, cy = 24 + 11;
    const int dx[4] = {0, 1, 0, -1}, dy[4] = {-1, 0, 1, 0};
    c.line(cx, cy, cx + 8 * dx[i], cy + 8 * dy[i], rgb(255, 60, 60));
    c.line(cx, cy, cx - 6 * dx[i], cy - 6 * dy[i], W);
  }
  // Push-any-key marker (two phases), cursor, scroll marks, the riddle's boxes.
  c.rect(219, 1, 9, 9, rgb(255, 200, 80));
  c.rect(221, 14, 5, 5, rgb(255, 200, 80));
  // Columns 8, 6, 4 and 2 pixels high give a triangle pointing right; the last pass has height 0
  // and draws nothing.
  for (int k = 0; k < 5; ++k) c.rect(241 + k, 1 + k, 1, 8 - 2 * k, W);
  // Two triangles of four rows, 1 to 7 pixels wide: the upper one points up, the lower one down.
  for (int k = 0; k < 4; ++k) c.rect(233 - k, 2 + k, 1 + 2 * k, 1, W), c.rect(233 - k, 18 - k, 1 + 2 * k, 1, W);
  c.frame(200, 242, 14, 14, rgb(150, 150, 255));
  c.frame(214, 242, 14, 14, rgb(255, 255, 0)), c.frame(215, 243, 12, 12, rgb(255, 255, 0));
  return c;
}

// ---- the view sheet -----------------------------------------------------------------------------------

// Half-height of a wall at view x (from the view's left edge 26), for walls along the line of sight.
double side_half(int x) {
  // Interpolates linearly between the depth steps; the right half mirrors the left about x = 90.
  // At x 62 the result is 25 + (14 - 25) * 8 / 16 = 19.5, and at x 118 it is the same.
  const double xs[5] = {26, 54, 70, 81, 90}, hs[5] = {44.5, 25, 14, 6, 3};
  double m = x <= 90 ? x : 180 - x;
  for (int i = 0; i < 4; ++i)
    if (m <= xs[i + 1]) return hs[i] + (hs[i + 1] - hs[i]) * (m - xs[i]) / (xs[i + 1] - xs[i]);
  return 3;
}
// Half-height of a wall seen face on at a distance in steps, clamped to the table. The values 25,
// 14 and 6 equal those of side_half() at x 54, 70 and 81, so side walls and facing walls meet
// without a jump; change both tables together.
double face_half(int dist) {
  const double h[5] = {44.5, 44.5, 25, 14, 6};
  return h[dist < 0 ? 0 : dist > 4 ? 4 : dist];
}

// Goes through rgb(), so the result is always opaque, even for a transparent input. Keep k within
// 0 to 1: a larger factor can push a channel past 255, where the byte cast wraps.
Rgba shade(Rgba c, double k) {
  return rgb(int(c.r * k), int(c.g * k), int(c.b * k));
}

// Paints the fixed backgrounds, then has for_each_strip() call draw_strip for each piece of the
// view. A strip's place on the sheet follows from the order and widths passed to the Packer, while
// its perspective follows from where it appears on screen.
Canvas view_sheet() {
  using namespace rf_dgp;
  Canvas c(kSheetW, kSheetH);
  const Rgba stone = rgb(170, 140, 100);
  // The corridor background: dark ceiling, sand floor, fading to the far end.
  for (int y = 0; y < 89; ++y)
    for (int x = 0; x < 128; ++x) {
      // Brightness grows with the distance from the horizon at row 44, so the far end is darkest.
      // Row 88 has k = 1 and gives (180, 140, 80).
      double k = std::abs(y - 44) / 44.0;
      c.set(x, y, y < 44 ? rgb(int(20 + 40 * k), int(16 + 30 * k), int(30 + 30 * k)) : rgb(int(60 + 120 * k), int(50 + 90 * k), int(30 + 50 * k)));
    }
  // The doorway frame, and the two neighbouring floors' strips of the pit fall.
  c.rect(128, 360, 128, 89, kClear);
  // Two posts of 12 pixels and a lintel of 8 over a transparent opening; the lintel is drawn last
  // and covers the tops of the posts.
  c.rect(128, 360, 12, 89, shade(stone, 0.9)), c.rect(128 + 116, 360, 12, 89, shade(stone, 0.9));
  c.rect(128, 360, 128, 8, shade(stone, 0.7));
  for (int i = 0; i < 2; ++i)
    for (int y = 0; y < 89; ++y)
      for (int x = 0; x < 128; ++x) c.set(256 + 128 * i + x, 360 + y, (x / 8 + y / 8) % 2 ? rgb(60, 40, 20) : rgb(90, 60, 30));
  const Rgba famCol[5] = {rgb(184, 115, 51), rgb(192, 192, 200), rgb(230, 190, 40), rgb(90, 50, 120), rgb(120, 80, 40)};
  Packer pk;
  auto draw_strip = [&](s32 kind, s32 fam, s32 a, s32 b, s32 w) {
    if (w <= 0) return;
    s32 sx, sy;
    // Space is claimed before looking at the kind, so each strip with a positive width moves the
    // packing on, whether or not anything is drawn in it. Skipping a strip ahead of this call
    // would shift all later ones.
    pk.place(w, &sx, &sy);
    // Screen span of the strip, so the picture follows the perspective of its place.
    Span sp{0, 0};
    int dist = 1;
    // Depends on the order of the kind constants: the four kinds that are looked up in kPlaces
    // must not come after FRONT_DOOR.
    if (kind <= FRONT_DOOR) {
      const Place& p = kPlaces[a];
      sp = kind == FRONT_WALL ? p.fw[b] : kind == SIDE_WALL ? p.sw[b] : kind == SIDE_DOOR ? p.sd : p.fd;
      dist = 4 - p.r;
    } else if (kind == C_DOOR) sp = kCentreDoor[a], dist = a + 1;
    else if (kind == C_FRAME) sp = kCentreFrame3, dist = 3;
    else if (kind == C_RIGHT) sp = kCentreRight[a], dist = a + 1;
    else if (kind == C_LEFT) sp = kCentreLeft[a], dist = a + 1;
    else if (kind == C_END) sp = kCentreEnd[a], dist = a + 1;
    // Each step of distance takes off 18 percent: 1.0 at distance 1, 0.64 at distance 3.
    const double light = 1.0 - 0.18 * (dist - 1);
    if (kind == OBJECT) {
      // For objects a selects the picture and b is the depth, 0 being the nearest. The drawing is
      // centred 64 pixels into the strip.
      const int d = b, cx = sx + 64;
      const double k = d == 0 ? 1.3 : d == 1 ? 1.0 : d == 2 ? 0.6 : 0.35;
      // Row on which the object stands. Depth 0 uses the half-height of distance 1 in full, giving
      // 44 + 44 = 88; the others stop slightly short of the wall's foot, so depth 2 gives 44 +
      // int(23.75) = 67.
      const int floorY = sy + 44 + int(face_half(d == 0 ? 1 : d) * (d == 0 ? 1.0 : 0.95));
      switch (a) {
        case O_PIT: c.ellipse(cx, floorY - int(4 * k), int(34 * k), int(8 * k), rgb(10, 8, 6)); break;
        case O_UP_NS: case O_UP_EW: case O_DOWN_NS: case O_DOWN_EW: {
          // Ladders seen from the side are narrower. Those going up reach from near the ceiling to
          // the floor row, those going down from the horizon to the bottom of the view. The
          // comparison relies on the two O_UP constants coming before the O_DOWN ones.
          const int hw = int((a == O_UP_EW || a == O_DOWN_EW ? 8 : 14) * k), top = sy + (a <= O_UP_EW ? 2 : 44), bot = a <= O_UP_EW ? floorY : sy + 88;
          const Rgba wood = shade(rgb(180, 130, 70), light);
          c.rect(cx - hw, top, 2, bot - top, wood), c.rect(cx + hw, top, 2, bot - top, wood);
          // The step is held at 3 or more, so rungs of 2 pixels stay apart at the smallest scale,
          // where int(7 * 0.35) is 2.
          for (int y = top + 3; y < bot; y += std::max(3, int(7 * k))) c.rect(cx - hw, y, 2 * hw + 2, 2, wood);
          break;
        }
        case O_ANKH: {
          const Rgba gold = shade(rgb(250, 210, 70), light);
          c.ellipse(cx, floorY - int(48 * k), int(7 * k), int(9 * k), gold);
          // Cuts the opening of the loop, so it must follow the gold ellipse.
          c.ellipse(cx, floorY - int(48 * k), int(4 * k), int(6 * k), kClear);
          c.rect(cx - int(12 * k), floorY - int(38 * k), int(24 * k) + 1, int(4 * k) + 1, gold);
          c.rect(cx - int(2 * k), floorY - int(38 * k), int(4 * k) + 1, int(38 * k), gold);
          break;
        }
        case O_SPHINX: {
          const Rgba sand = shade(rgb(220, 190, 120), light);
          c.rect(cx - int(30 * k), floorY - int(16 * k), int(60 * k), int(16 * k), sand);
          c.rect(cx - int(12 * k), floorY - int(40 * k), int(24 * k), int(26 * k), sand);
          c.rect(cx - int(8 * k), floorY - int(34 * k), int(4 * k) + 1, int(3 * k) + 1, rgb(40, 30, 20));
          c.rect(cx + int(4 * k), floorY - int(34 * k), int(4 * k) + 1, int(3 * k) + 1, rgb(40, 30, 20));
          break;
        }
      }
      // Objects end here; the code below would fill their strip with masonry.
      return;
    }
    for (int i = 0; i < w; ++i) {
      const int vx = sp.x + i;  // view x of this column
      // Side walls recede, so their height changes from column to column; the other kinds face the
      // viewer and keep one height across the strip.
      double half = (kind == SIDE_WALL || kind == SIDE_DOOR) ? side_half(vx) : face_half(dist);
      if (kind == C_RIGHT || kind == C_LEFT || kind == C_END) half = face_half(dist);
      int top = sy + int(std::lround(44.5 - half)), bot = sy + int(std::lround(44.5 + half));
      for (int y = top; y < bot; ++y) {
        // Courses are about an eighth of the wall's height: 11 pixels at half-height 44.5. The
        // minimum of 2 also prevents a remainder by zero for far walls.
        int row = (y - top) / std::max(2, int(half / 4));
        // Joints come every 9 columns, shifted by 4 in odd courses. Counting in view columns and
        // not from the strip's edge lets the pattern continue across strips that adjoin on screen.
        bool mortar = (y - top) % std::max(2, int(half / 4)) == 0 || (vx + (row & 1) * 4) % 9 == 0;
        Rgba col = mortar ? shade(stone, 0.55) : stone;
        if (kind == SIDE_WALL) col = shade(col, 0.8);
        c.set(sx + i, y, shade(col, light));
      }
      if (kind == SIDE_DOOR || kind == FRONT_DOOR || kind == C_DOOR) {
        // The door fills the lower three quarters of the wall: its top is at 44.5 - half / 2 and
        // its foot on the floor line. At half-height 44.5 it starts at row 22.
        const double dh = half * 0.75;
        const int dtop = sy + int(std::lround(44.5 + half - 2 * dh)), dbot = bot;
        const bool edge = i == 0 || i == w - 1;
        for (int y = dtop; y < dbot; ++y) c.set(sx + i, y, edge ? shade(famCol[fam], 0.5) : shade(famCol[fam], light * (kind == SIDE_DOOR ? 0.8 : 1.0)));
        // A single white pixel as the handle, halfway up and three quarters across; family 4 has
        // none.
        if (i == w * 3 / 4 && fam < 4) c.set(sx + i, (dtop + dbot) / 2, kWhite);
      }
      if (kind == C_FRAME) {
        // Clears the inside of the masonry just drawn, leaving 5 columns on each side and 3 rows
        // on top.
        if (i > 4 && i < w - 5) for (int y = top + 3; y < bot; ++y) c.set(sx + i, y, kClear);
      }
    }
  };
  for_each_strip(draw_strip);
  // Only a warning: Canvas::set() drops pixels below the sheet, so the picture is still returned,
  // without the strips that did not fit.
  if (pk.y + kStripH > kSheetH) std::fprintf(stderr, "mkrf: the view sheet overflows (%d)\n", pk.y);
  return c;
}

// ---- other pictures -----------------------------------------------------------------------------------

Canvas title_picture() {
  Canvas c(256, 128);
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 256; ++x) c.set(x, y, y < 80 ? rgb(20 + y / 2, 10 + y / 3, 60 + y) : rgb(200 - (y - 80), 160 - (y - 80), 90));
  // Each pyramid half is drawn column by column down to row 80. The left slope climbs to row 21 at
  // x 119, and the darker right one falls from row 20 at x 120.
  for (int k = 0; k < 60; ++k) c.trap(60 + k, 61 + k, 20 + (60 - k), 80, 20 + (60 - k), 80, rgb(210, 170, 90));
  for (int k = 0; k < 60; ++k) c.trap(120 + k, 121 + k, 20 + k, 80, 20 + k, 80, rgb(160, 120, 60));
  c.disc(210, 24, 10, rgb(255, 240, 180));
  big_text(c, "DARIVERE", 0, 84, 256, 22, 18, rgb(255, 220, 60), rgb(80, 40, 0));
  big_text(c, "ADVENTURE", 0, 104, 256, 20, 12, rgb(255, 255, 255), rgb(60, 30, 0));
  return c;
}

// A background with zero alpha leaves the canvas transparent, so just the letters and their black
// shadow are opaque; lettering_sheet() depends on that when it copies.
Canvas word_picture(int w, int h, const char* text, int px, Rgba col, Rgba bg) {
  Canvas c(w, h);
  if (bg.a) c.rect(0, 0, w, h, bg);
  big_text(c, text, 0, 0, w, h, px, col, rgb(0, 0, 0));
  return c;
}

// The whole look derives from k, which must be a valid index into rf_sample::enemies(), so
// repeated runs give the same picture. Type 2 is drawn 107 pixels wide, the others 56.
Canvas enemy_picture(int k) {
  Canvas c(128, 128);
  const bool boss = rf_sample::enemies()[k].type == 2;
  const int W = boss ? 107 : 56, H = 107;
  // The remainders keep each channel between 60 and 239; k = 1 gives (113, 157, 91).
  const Rgba body = rgb(60 + (k * 53) % 180, 60 + (k * 97) % 180, 60 + (k * 31) % 180);
  const int cx = W / 2;
  c.ellipse(cx, H - 40, W / 2 - 4, 36, body);
  c.ellipse(cx, H - 80, W / 3, 18, shade(body, 1.2 > 1 ? 1.0 : 1.2));
  c.disc(cx - W / 8, H - 84, 3, kWhite), c.disc(cx + W / 8, H - 84, 3, kWhite);
  c.disc(cx - W / 8, H - 84, 1, kBlack), c.disc(cx + W / 8, H - 84, 1, kBlack);
  for (int i = 0; i < 3 + k % 4; ++i) c.line(cx - W / 3 + i * 6, H - 12, cx - W / 3 + i * 6 - 4, H - 2, shade(body, 0.6));
  c.rect(cx - 8, H - 72, 16, 3, rgb(200, 40, 40));
  return c;
}

Canvas effect_picture() {
  Canvas c(512, 512);
  // Draws frame f of one effect into the 64 by 64 cell at (x, y); most kinds grow with f.
  auto cell = [&](int x, int y, int kind, int f) {
    const int cx = x + 32, cy = y + 32;
    switch (kind) {
      case 0: c.disc(cx, cy + 8 - f * 2, 8 + f * 4, rgb(255, 120 + f * 20, 20)); c.disc(cx, cy + 10 - f * 2, 4 + f * 2, rgb(255, 240, 120)); break;
      case 1: for (int i = 0; i < 4 + f; ++i) c.line(cx - 10 + i * 5, y + 2, cx - 20 + i * 9, y + 62, rgb(255, 255, 120)); break;
      case 2: c.disc(cx, cy, 4 + f * 3, rgb(255, 255, 255)); c.disc(cx, cy, 2 + f, rgb(255, 200, 60)); break;
      // Fixed multipliers scatter the drops without a random generator, so the file is identical
      // on each run.
      case 3: for (int i = 0; i < 8; ++i) c.disc(cx - 20 + ((i * 13 + f * 7) % 40), cy - 20 + ((i * 29 + f * 11) % 40), 3 + f, rgb(80, 160, 255)); break;
      case 4: c.line(x + 4 + f * 6, y + 4, x + 60 - f * 4, y + 60, rgb(240, 220, 200)); c.line(x + 5 + f * 6, y + 4, x + 61 - f * 4, y + 60, rgb(240, 220, 200)); break;
      case 5: c.disc(cx, cy, 6 + f * 3, rgb(255, 90 + f * 15, 0)); c.disc(cx, cy, 3 + f * 2, rgb(255, 255, 160)); break;
      // 0.785 is about a quarter of pi, giving eight rays; their length is about 10, 20 and 30
      // pixels for frames 0 to 2.
      default: for (int i = 0; i < 8; ++i) c.line(cx, cy, cx + int(20 * std::cos(i * 0.785)) * (f + 1) / 2, cy + int(20 * std::sin(i * 0.785)) * (f + 1) / 2, kWhite); break;
    }
  };
  for (int i = 0; i < 5; ++i) cell(64 * i, 0, 0, i);
  for (int i = 0; i < 4; ++i) cell(64 * i, 64, 1, i);
  // Shares the row with the previous effect, so the frame number restarts at column 4.
  for (int i = 4; i < 8; ++i) cell(64 * i, 64, 2, i - 4);
  for (int i = 0; i < 5; ++i) cell(64 * i, 128, 3, i);
  for (int i = 0; i < 5; ++i) cell(64 * i, 192, 4, i);
  for (int i = 0; i < 8; ++i) cell(64 * i, 256, 5, i);
  for (int i = 0; i < 3; ++i) cell(320 + 64 * i, 128, 6, i);
  return c;
}

Canvas lettering_sheet() {
  Canvas c(512, 512);
  const char* words[7] = {"SNAP!", "BANG!", "CRACK", "SPLSH", "WHIP!", "BOOM!", "WHAM!"};
  const int ys[7] = {88, 168, 48, 128, 8, 208, 248};
  const Rgba cols[7] = {rgb(255, 120, 40), rgb(255, 255, 80), rgb(220, 220, 220), rgb(80, 160, 255), rgb(255, 200, 160), rgb(255, 90, 0), rgb(255, 255, 255)};
  for (int i = 0; i < 7; ++i) {
    // Each word is drawn on its own canvas in a small and a wide version, then only its opaque
    // pixels are copied, which leaves neighbouring words on the sheet intact.
    Canvas s = word_picture(70, 36, words[i], 14, cols[i], kClear);
    Canvas a = word_picture(136, 36, words[i], 20, cols[i], kClear);
    for (int y = 0; y < 36; ++y)
      for (int x = 0; x < 136; ++x) {
        // The loop runs over the wide version; the test x < 70 comes first because a larger x
        // would read from the next row of the narrow one.
        if (x < 70 && s.px[size_t(y * 70 + x)].a) c.set(2 + x, ys[i] - 2 + y, s.px[size_t(y * 70 + x)]);
        if (a.px[size_t(y * 136 + x)].a) c.set(76 + x, ys[i] - 2 + y, a.px[size_t(y * 136 + x)]);
      }
  }
  const char* enemyWords[10] = {"GRR!", "SKREE", "UGH!", "HSSS", "CLAK!", "KAW!", "KRNCH", "CHOMP", "BZZZ", "SQEAK"};
  const int b[10] = {6, 48, 86, 128, 168, 208, 248, 288, 328, 368};
  // Each enemy word appears twice, in orange at x 216 and in red at x 288. The canvases are 36
  // rows high and the rows in b at least 38 apart, so they do not overlap.
  for (int k = 0; k < 10; ++k)
    for (int half = 0; half < 2; ++half) {
      Canvas s = word_picture(68, 36, enemyWords[k], 14, half ? rgb(255, 80, 80) : rgb(255, 160, 60), kClear);
      for (int y = 0; y < 36; ++y)
        for (int x = 0; x < 68; ++x)
          if (s.px[size_t(y * 68 + x)].a) c.set((half ? 288 : 216) - 2 + x, b[k] - 2 + y, s.px[size_t(y * 68 + x)]);
    }
  return c;
}

Canvas scene_picture(int n, int w, int h) {
  Canvas c(w, h);
  // Colours and pyramid sizes come from n through remainders, so each scene number has a fixed
  // look of its own.
  const Rgba sky = rgb(40 + (n * 37) % 120, 30 + (n * 53) % 100, 80 + (n * 17) % 120);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) c.set(x, y, y < h * 5 / 8 ? shade(sky, 0.6 + 0.4 * y / h) : rgb(190 - y / 4, 150 - y / 4, 90));
  for (int i = 0; i < w / 64; ++i) {
    int px = 20 + i * 64 + (n * 13) % 30, base = h * 5 / 8, ht = 20 + (n * 7 + i * 11) % 40;
    // Stacks rows from the horizon upwards, each one pixel narrower and shifted by half a pixel on
    // average, which forms a symmetrical pyramid.
    for (int k = 0; k < ht; ++k) c.rect(px + k / 2, base - k, ht - k + 1, 1, rgb(210 - k, 170 - k, 90));
  }
  char label[16];
  std::snprintf(label, sizeof label, "%02d", n);
  big_text(c, label, w - 40, 4, 36, 16, 12, rgb(255, 255, 255), rgb(0, 0, 0));
  return c;
}

// text may be null for a plain filled picture; px and col are then unused.
Canvas simple(int w, int h, Rgba bg, const char* text, int px, Rgba col) {
  Canvas c(w, h);
  c.rect(0, 0, w, h, bg);
  if (text) big_text(c, text, 0, 0, w, h, px, col, rgb(0, 0, 0));
  return c;
}

// Compares with the file on disc first and leaves it alone if the bytes match, so a repeated run
// does not touch unchanged files.
bool write(const fs::path& p, const Bytes& b) {
  std::error_code ec;
  // The error code is not examined: if the folder cannot be made, the write below fails and
  // reports it.
  fs::create_directories(p.parent_path(), ec);
  Bytes old;
  if (std::ifstream in(p, std::ios::binary); in) old.assign(std::istreambuf_iterator<char>(in), {});
  if (old == b) return true;
  if (fileio::write(p.string(), b)) return true;
  std::fprintf(stderr, "mkrf: cannot write %s\n", p.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: mkrf DISCDIR TTF\n");
    return 2;
  }
  // The face is opened only if the library started; either failure ends the program with the same
  // message.
  if (FT_Init_FreeType(&g_lib) || FT_New_Face(g_lib, argv[2], 0, &g_face)) {
    std::fprintf(stderr, "mkrf: cannot open %s\n", argv[2]);
    return 1;
  }
  const fs::path rf = fs::path(argv[1]) / "ADV" / "RF";
  const fs::path img = rf / "IMAGE", scn = rf / "SCENARIO";
  // Stops at the first file that cannot be written, and ok then stays false for the rest of the
  // run.
  bool ok = write(scn / "RF01.ENM", rf_sample::enm()) && write(scn / "RF01.ITM", rf_sample::itm()) &&
            write(scn / "RF01.MAP", rf_sample::map()) && write(scn / "RF01.EVE", rf_sample::eve()) &&
            write(scn / "RF01.WRD", rf_sample::wrd());
  // After a failure nothing more is converted or written, so only the first error is reported. The
  // pictures themselves are still drawn, because the argument is evaluated before the call.
  auto pic = [&](const fs::path& dir, const char* name, const Canvas& c) { ok = ok && write(dir / name, to_tmx(c)); };
  pic(img, "FONT.TMX", font_sheet());
  pic(img, "DUNPARTS.TMX", view_sheet());
  pic(img, "RF_TITLE.TMX", title_picture());
  pic(img, "GAMEOVER.TMX", simple(256, 64, kClear, "GAME OVER", 28, rgb(220, 40, 40)));
  pic(img, "THEEND.TMX", simple(128, 64, kClear, "THE END", 20, rgb(255, 230, 120)));
  pic(img, "EFFECT.TMX", effect_picture());
  pic(img, "GION.TMX", lettering_sheet());
  {
    Canvas d(256, 128);
    d.rect(0, 0, 160, 121, rgb(90, 70, 50));
    // Cuts a transparent window of 128 by 89, the size of the corridor background, into the panel.
    // The inner frame starts 2 pixels outside it, leaving a gap of one pixel.
    d.rect(16, 16, 128, 89, kClear);
    d.frame(14, 14, 132, 93, rgb(220, 190, 120));
    d.frame(2, 2, 156, 117, rgb(220, 190, 120));
    pic(img, "DWIN.TMX", d);
  }
  {
    Canvas s = simple(256, 256, rgb(10, 10, 40), nullptr, 0, kWhite);
    big_text(s, "UP  STEP", 0, 30, 256, 24, 14, kWhite, kBlack);
    big_text(s, "< >  TURN", 0, 70, 256, 24, 14, kWhite, kBlack);
    big_text(s, "O  LOOK", 0, 110, 256, 24, 14, kWhite, kBlack);
    big_text(s, "/\\  MENU", 0, 150, 256, 24, 14, kWhite, kBlack);
    pic(img, "SETUMEI.TMX", s);
  }
  {
    Canvas t(128, 128);
    t.ellipse(28, 26, 20, 17, rgb(180, 110, 50)), t.rect(18, 4, 20, 8, rgb(150, 90, 40));
    t.ellipse(92, 26, 22, 17, rgb(180, 110, 50)), t.ellipse(92, 12, 16, 5, rgb(30, 20, 10));
    t.rect(8, 70, 52, 20, rgb(220, 190, 120)), t.rect(20, 52, 24, 22, rgb(220, 190, 120));
    t.disc(27, 60, 2, kBlack), t.disc(37, 60, 2, kBlack);
    pic(img, "TREASURE.TMX", t);
  }
  {
    Canvas r(128, 128);
    for (int y = 0; y < 128; ++y) r.rect(0, y, 128, 1, (y / 4) % 2 ? rgb(200, 220, 255) : rgb(120, 140, 200));
    pic(img, "RESET.TMX", r);
  }
  for (int k = 0; k < 20; ++k) {
    char name[16];
    // File numbers start at 1 while the enemy index starts at 0: ENE001.TMX to ENE020.TMX.
    std::snprintf(name, sizeof name, "ENE%03d.TMX", k + 1);
    pic(img, name, enemy_picture(k));
  }
  const int scenes[] = {1, 2, 4, 7, 9, 12, 14, 15, 21, 22, 23, 25, 27, 28, 29, 30, 39, 41, 46, 56};
  for (int n : scenes) {
    char name[16];
    // Scene 2 is the one picture of double width, 512 pixels.
    std::snprintf(name, sizeof name, "RF_%02dA.TMX", n);
    pic(scn, name, scene_picture(n, n == 2 ? 512 : 256, 128));
  }
  const char* words[] = {"ftok", "creak", "zing", "thump", "whack", "tchak", "smash", "tinnng", "thoom"};
  for (const char* w : words) {
    std::string up = w;
    // Upper-cases by the ASCII offset, which is right only for a to z; a digit or sign in the list
    // would turn into another character.
    for (char& ch : up) ch = char(ch - 32);
    pic(scn, (up + ".TMX").c_str(), word_picture(64, 32, up.c_str(), 12, rgb(255, 240, 80), kClear));
  }
  FT_Done_Face(g_face);
  FT_Done_FreeType(g_lib);
  // Exit status: 0 when all files are in place, 1 when the font or a file failed, 2 for wrong
  // arguments.
  return ok ? 0 : 1;
}
