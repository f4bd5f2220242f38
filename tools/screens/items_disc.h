// The item screens' pictures on the sample disc: the item pictures BLBRD/ITEM/ITM000.TMX to
// ITM401.TMX (256 x 64; picture n shows item n - 1, picture 0 no item) and the event item pictures
// BLBRD/EVITEM/EVI000.TMX to EVI044.TMX (128 x 128). Each item picture is a plate in the colour of
// the item's kind with the sign of its storage category and its number; the pictures of the
// placeholder rows 137, 209 and 238 are the dashed outlines of the empty equipment slots they stand
// for. Drawn with whole pixels only, so that each picture keeps a handful of colours (a 4-bit TMX).
#pragma once
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "disc/disc_out.h"
#include "screens/paint.h"
#include "state/st_tbl.h"

namespace items_disc {

using paint::Canvas;
using paint::rgb;

// A 3 x 5 digit drawn at `scale` pixels a dot.
inline void big_digit(Canvas& c, int x, int y, int d, int scale, paint::Rgba col) {
  static const char* const glyph[10] = {"111101101101111", "010110010010111", "111001111100111", "111001111001111",
                                        "101101111001001", "111100111001111", "111100111101111", "111001001001001",
                                        "111101111101111", "111101111001111"};
  for (int i = 0; i < 15; ++i)
    if (glyph[d][i] == '1') c.rect(x + (i % 3) * scale, y + (i / 3) * scale, x + (i % 3 + 1) * scale, y + (i / 3 + 1) * scale, col);
}

inline void number(Canvas& c, int x, int y, int n, int scale, paint::Rgba col) {
  big_digit(c, x, y, (n / 100) % 10, scale, col);
  big_digit(c, x + 4 * scale, y, (n / 10) % 10, scale, col);
  big_digit(c, x + 8 * scale, y, n % 10, scale, col);
}

// The colour of a kind: gun, sword, bomb, armour, consumable, ammunition, accessory.
inline paint::Rgba kind_colour(int kind) {
  static const int k[7][3] = {{90, 110, 150}, {190, 195, 205}, {200, 70, 60}, {80, 150, 90},
                              {230, 150, 60}, {220, 200, 70}, {160, 100, 190}};
  return kind >= 0 && kind < 7 ? rgb(k[kind][0], k[kind][1], k[kind][2]) : rgb(128, 128, 128);
}

// The sign of a storage category (0-17), 7 x 7 dots of `scale` pixels: a pattern read from the
// category's number, so that every category looks different.
inline void category_sign(Canvas& c, int x, int y, int category, int scale, paint::Rgba col) {
  for (int j = 0; j < 7; ++j)
    for (int i = 0; i < 4; ++i) {
      const bool on = paint::hash(i, j, 300 + category) > 0.45f || j == 0 || j == 6;
      if (!on) continue;
      c.rect(x + i * scale, y + j * scale, x + (i + 1) * scale, y + (j + 1) * scale, col);
      c.rect(x + (6 - i) * scale, y + j * scale, x + (7 - i) * scale, y + (j + 1) * scale, col);
    }
}

inline void dashed_frame(Canvas& c, int x0, int y0, int x1, int y1, paint::Rgba col) {
  for (int x = x0; x < x1; x += 8) c.rect(x, y0, std::min(x + 4, x1), y0 + 2, col), c.rect(x, y1 - 2, std::min(x + 4, x1), y1, col);
  for (int y = y0; y < y1; y += 8) c.rect(x0, y, x0 + 2, std::min(y + 4, y1), col), c.rect(x1 - 2, y, x1, std::min(y + 4, y1), col);
}

// Picture n of BLBRD/ITEM.
inline Canvas item_picture(int n) {
  Canvas c(256, 64);
  const paint::Rgba ink = rgb(20, 20, 30);
  if (n == 0) {  // no item: an empty, faint plate
    dashed_frame(c, 4, 10, 132, 60, rgb(120, 120, 130, 160));
    return c;
  }
  const int id = n - 1;
  if (id == 137 || id == 209 || id == 238) {  // the empty slot of a kind: its outline and a cross
    const paint::Rgba line = rgb(170, 170, 185, 200);
    dashed_frame(c, 4, 10, 132, 60, line);
    for (int k = 0; k < 30; ++k) c.rect(53 + k, 20 + k, 55 + k, 22 + k, line), c.rect(82 - k, 20 + k, 84 - k, 22 + k, line);
    return c;
  }
  const ItemTblRow& row = h_item_tbl()[id];
  const paint::Rgba col = kind_colour(row.kind);
  c.rect(4, 10, 132, 60, ink);
  c.rect(6, 12, 130, 58, col);
  c.rect(8, 14, 46, 56, ink);
  category_sign(c, 10, 18, row.category, 5, col);
  number(c, 58, 22, id, 5, ink);
  return c;
}

// Event item n: a round token in a colour of its own with its number.
inline Canvas event_picture(int n) {
  Canvas c(128, 128);
  const paint::Rgba col = rgb(80 + (n * 37) % 160, 80 + (n * 71) % 160, 80 + (n * 53) % 160);
  const paint::Rgba ink = rgb(20, 20, 30);
  c.rect(8, 8, 120, 120, ink);
  c.rect(12, 12, 116, 116, col);
  for (int k = 0; k < 6; ++k) c.rect(20 + 14 * k, 20, 28 + 14 * k, 28, ink);
  number(c, 28, 52, n, 8, ink);
  return c;
}

inline bool write(const std::filesystem::path& out) {
  char name[64];
  for (int n = 0; n <= 401; ++n) {
    std::snprintf(name, sizeof name, "BLBRD/ITEM/ITM%03d.TMX", n);
    if (!disc_out::put(out, name, item_picture(n).tmxExact())) return false;
  }
  for (int n = 0; n < 45; ++n) {
    std::snprintf(name, sizeof name, "BLBRD/EVITEM/EVI%03d.TMX", n);
    if (!disc_out::put(out, name, event_picture(n).tmxExact())) return false;
  }
  return true;
}

}  // namespace items_disc
