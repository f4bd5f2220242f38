// The PDA's and the guild's pictures on the sample disc: the screen saver's eight pictures
// BLBRD/PDASAVER/PDS_00.TMX to PDS_07.TMX (256 x 256), the memo pages BLBRD/MEMO/MEMO_000.TMX to
// MEMO_027.TMX (512 x 512; 26 and 27 the second pictures of pages 7 and 8) and the guild clients'
// portraits BLBRD/QUE_FACE/QUEFC_01.TMX to QUEFC_10.TMX (256 x 512). Abstract pictures of our own:
// shapes and bands, no letters, names or marks.
#pragma once
#include <cstdio>
#include <filesystem>

#include "disc/disc_out.h"
#include "screens/paint.h"

namespace pda_disc {

using paint::Canvas;
using paint::rgb;

// Saver picture n: a quiet landscape of bands and a sun whose colours follow n.
inline Canvas saver(int n) {
  Canvas c(256, 256);
  const paint::Rgba sky = paint::mix(rgb(20, 40, 90), rgb(120, 60, 100), float(n) / 7.0f);
  c.vgrad(0, 0, 256, 170, sky, paint::mix(sky, rgb(240, 200, 150), 0.6f));
  c.disc(float(50 + 22 * n), float(60 + (n % 3) * 20), float(18 + n % 4 * 4), rgb(250, 230, 170));
  for (int b = 0; b < 4; ++b) {
    const int top = 150 + b * 26;
    std::vector<float> hill = {0, 256};
    for (int x = 0; x <= 256; x += 32)
      hill.push_back(float(x)), hill.push_back(float(top) - 18.0f * paint::hash(x / 32, b, 60 + n));
    hill.push_back(256), hill.push_back(256);
    c.poly(hill, paint::mix(rgb(30, 70, 60), rgb(10, 20, 30), float(b) / 3.0f));
  }
  return c;
}

// Memo page picture f (0-27): a notebook page with ruled lines, blocks of scribble and a sketch;
// the second pictures (26, 27) show the same pages of memo 4 with the sketch crossed out.
inline Canvas memo(int f) {
  Canvas c(512, 512, rgb(236, 230, 210));
  const int page = f == 26 ? 7 : f == 27 ? 8 : f;
  const paint::Rgba rule = rgb(170, 190, 220), ink = rgb(40, 40, 70), mark = rgb(190, 60, 50);
  for (int y = 40; y < 500; y += 28) c.rect(16, y, 496, y + 1, rule);
  c.rect(48, 0, 50, 512, rgb(220, 150, 150));
  for (int l = 0; l < 14; ++l) {
    const int y = 44 + 28 * l;
    int x = 60;
    while (x < 470) {
      const int w = 8 + int(paint::hash(x, l, 500 + page) * 40);
      if (paint::hash(x, l, 600 + page) > 0.2f) c.rect(x, y + 8, std::min(x + w, 480), y + 18, ink);
      x += w + 10;
    }
  }
  // The sketch: boxes joined by a line, placed by the page number.
  const int sx = 120 + (page * 53) % 200, sy = 300 + (page * 31) % 120;
  c.rect(sx, sy, sx + 90, sy + 60, ink);
  c.rect(sx + 3, sy + 3, sx + 87, sy + 57, rgb(236, 230, 210));
  c.rect(sx + 120, sy + 20, sx + 160, sy + 40, ink);
  c.rect(sx + 90, sy + 29, sx + 120, sy + 31, ink);
  if (f >= 26)
    for (int k = 0; k < 60; ++k) c.rect(sx + k * 3 / 2, sy + k, sx + k * 3 / 2 + 4, sy + k + 3, mark);
  return c;
}

// Client c (1-10): a figure of blocks on a coloured field.
inline Canvas client(int n) {
  Canvas c(256, 512);
  const paint::Rgba field = rgb(40 + (n * 47) % 150, 40 + (n * 83) % 150, 60 + (n * 29) % 150);
  c.vgrad(0, 0, 256, 512, field, paint::mix(field, rgb(0, 0, 0), 0.6f));
  const paint::Rgba coat = rgb(200 - (n * 37) % 140, 90 + (n * 61) % 120, 80 + (n * 13) % 150), skin = rgb(230, 200, 170);
  c.rect(78, 220, 178, 470, coat);
  c.rect(48, 240, 78, 420, coat);
  c.rect(178, 240, 208, 420, coat);
  c.disc(128, 160, 50, skin);
  c.rect(78, 100 + (n % 3) * 6, 178, 130, paint::mix(coat, rgb(20, 20, 20), 0.5f));
  c.rect(106, 150, 116, 160, rgb(30, 30, 40));
  c.rect(140, 150, 150, 160, rgb(30, 30, 40));
  return c;
}

inline bool write(const std::filesystem::path& out) {
  char name[64];
  for (int n = 0; n < 8; ++n) {
    std::snprintf(name, sizeof name, "BLBRD/PDASAVER/PDS_%02d.TMX", n);
    if (!disc_out::put(out, name, saver(n).tmx8())) return false;
  }
  for (int f = 0; f < 28; ++f) {
    std::snprintf(name, sizeof name, "BLBRD/MEMO/MEMO_%03d.TMX", f);
    if (!disc_out::put(out, name, memo(f).tmxExact())) return false;
  }
  for (int n = 1; n <= 10; ++n) {
    std::snprintf(name, sizeof name, "BLBRD/QUE_FACE/QUEFC_%02d.TMX", n);
    if (!disc_out::put(out, name, client(n).tmx8())) return false;
  }
  return true;
}

}  // namespace pda_disc
