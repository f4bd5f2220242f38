// The game screens' files on the sample disc, painted when the disc is written: the four boot logos,
// the 29 opening pictures, the letters, the free-movement previews by day and by night, and the name
// dictionary built from tools/screens/namedic.txt. Every picture is an abstract one of our own.
#pragma once
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fileio/fileio.h"
#include "screens/namedic.h"
#include "screens/paint.h"

namespace screens_disc {

using paint::Canvas;
using paint::rgb;

// Boot logo n (0-3): a plain coloured field with a geometric figure; no letters.
inline Canvas logo(int n) {
  Canvas c(256, 256, rgb(0, 0, 0));
  switch (n) {
    case 0:  // a hexagon with three dots in a row
      c.poly({128, 62, 185, 95, 185, 161, 128, 194, 71, 161, 71, 95}, rgb(70, 160, 240));
      c.poly({128, 76, 173, 102, 173, 154, 128, 180, 83, 154, 83, 102}, rgb(0, 0, 0));
      for (int i = 0; i < 3; ++i) c.disc(float(104 + 24 * i), 128, 8, i == 1 ? rgb(240, 200, 60) : rgb(70, 160, 240));
      break;
    case 1:  // a square turned on its corner with an inner square
      c.poly({128, 60, 196, 128, 128, 196, 60, 128}, rgb(220, 70, 80));
      c.poly({128, 92, 164, 128, 128, 164, 92, 128}, rgb(250, 240, 230));
      break;
    case 2:  // a triangle over a bar
      c.poly({128, 70, 182, 164, 74, 164}, rgb(80, 200, 120));
      c.rect(64, 176, 192, 186, rgb(230, 230, 230));
      break;
    default:  // concentric arcs of a quarter circle
      for (int i = 0; i < 4; ++i) c.ring(96, 160, float(20 + 22 * i), float(30 + 22 * i), rgb(150 + 25 * i, 120, 230 - 30 * i));
      c.rect(0, 160, 256, 256, rgb(0, 0, 0));
      c.rect(60, 168, 200, 174, rgb(150, 120, 230));
      break;
  }
  // The screen shows the upper 448 of the 512 rows the picture is stretched to: centre it there.
  Canvas shown(256, 256, rgb(0, 0, 0));
  shown.paste(c, 0, -16);
  return shown;
}

// Opening picture n (0-28): a night scene of shapes whose arrangement and colours follow n.
inline Canvas opening(int n) {
  Canvas c(256, 256);
  const paint::Rgba top = paint::mix(rgb(8, 10, 30), rgb(40, 10, 20), float(n % 5) / 4);
  c.vgrad(0, 0, 256, 256, top, rgb(90, 70, 110));
  for (int i = 0; i < 5 + n % 7; ++i) {
    const float x = paint::hash(i, n, 21) * 256, y = 40 + paint::hash(i, n, 22) * 160;
    const float r = 10 + paint::hash(i, n, 23) * 40;
    c.disc(x, y, r, rgb(int(80 + 150 * paint::hash(i, n, 24)), int(60 + 120 * paint::hash(i, n, 25)), 160, 120));
  }
  std::vector<float> ground = {0, 256};
  for (int x = 0; x <= 256; x += 16) ground.push_back(float(x)), ground.push_back(190 + 30 * paint::noise(float(x), float(n), 50, 26));
  ground.push_back(256), ground.push_back(256);
  c.poly(ground, rgb(12, 10, 20));
  c.disc(40 + float((n * 37) % 180), 50, 14, rgb(240, 235, 210));
  return c;
}

// Letter n: a sheet of paper with ruled lines, wavy strokes standing for handwriting and a seal.
inline Canvas letter(int n) {
  Canvas c(256, 256, rgb(0, 0, 0, 0));
  c.rect(16, 8, 240, 248, rgb(246, 238, 214));
  c.rect(16, 8, 240, 10, rgb(200, 180, 140));
  for (int l = 0; l < 11; ++l) {
    const float y = 40 + 18 * float(l);
    c.line(28, y + 6, 228, y + 6, 1, rgb(170, 190, 220));
    const int words = 3 + int(paint::hash(l, n, 31) * 4);
    float x = 32;
    for (int w = 0; w < words && x < 214; ++w) {
      const float len = 14 + 30 * paint::hash(w, l * 7 + n, 32);
      for (float t = 0; t + 3 < len && x + t + 3 < 224; t += 3)
        c.line(x + t, y + 2 * paint::hash(int(t), l, n), x + t + 3, y + 2 * paint::hash(int(t) + 3, l, n), 1.4f,
               rgb(40, 40, 90));
      x += len + 8;
    }
  }
  c.disc(206, 220, 14, n % 2 ? rgb(190, 40, 40) : rgb(40, 90, 170));
  c.ring(206, 220, 9, 11, rgb(250, 220, 200));
  return c;
}

// Free-movement preview of place id (0-42), by day or by night: a framed view of a room or a yard.
inline Canvas preview(int id, bool night) {
  Canvas c(256, 256);
  const bool inside = id < 20;
  const paint::Rgba wall = night ? rgb(30, 34, 70) : inside ? rgb(210, 200, 170) : rgb(120, 180, 235);
  const paint::Rgba floor = night ? rgb(20, 22, 40) : inside ? rgb(150, 110, 70) : rgb(90, 160, 80);
  c.vgrad(0, 0, 256, 150, wall, paint::mix(wall, rgb(255, 255, 255), 0.2f));
  c.vgrad(0, 150, 256, 256, floor, paint::mix(floor, rgb(0, 0, 0), 0.3f));
  for (int i = 0; i < 3 + id % 4; ++i) {
    const int x = int(paint::hash(i, id, 41) * 200), w = 20 + int(paint::hash(i, id, 42) * 50);
    const int h = 30 + int(paint::hash(i, id, 43) * 80);
    const paint::Rgba col = rgb(int(60 + 160 * paint::hash(i, id, 44)), int(60 + 120 * paint::hash(i, id, 45)),
                                int(60 + 160 * paint::hash(i, id, 46)));
    c.rect(x, 150 - h, x + w, 150, night ? paint::mix(col, rgb(10, 10, 30), 0.6f) : col);
  }
  if (night) c.disc(210, 40, 16, rgb(240, 235, 200));
  // A frame, and a number of dots that tells the place (id in binary, six dots).
  c.rect(0, 0, 256, 6, rgb(40, 40, 40));
  c.rect(0, 250, 256, 256, rgb(40, 40, 40));
  c.rect(0, 0, 6, 256, rgb(40, 40, 40));
  c.rect(250, 0, 256, 256, rgb(40, 40, 40));
  for (int b = 0; b < 6; ++b) c.disc(float(20 + 14 * b), 236, 4, (id >> b) & 1 ? rgb(250, 250, 250) : rgb(80, 80, 80));
  return c;
}

// The letters the sample story sends.
constexpr int LETTERS = 8;

inline bool write(const std::filesystem::path& out, const std::filesystem::path& toolsDir) {
  namespace fs = std::filesystem;
  auto put = [&](const std::string& volume, const std::vector<std::uint8_t>& bytes) {
    fs::path to = out / volume;
    std::error_code ec;
    fs::create_directories(to.parent_path(), ec);
    std::vector<std::uint8_t> old;
    if (std::ifstream o(to, std::ios::binary); o) old.assign(std::istreambuf_iterator<char>(o), {});
    if (old == bytes) return true;
    if (fileio::write(to.string(), bytes)) return true;
    std::fprintf(stderr, "mkdisc: cannot write %s\n", volume.c_str());
    return false;
  };
  static const char* const kLogo[4] = {"VOLMI", "VELKO", "RW", "CRI"};
  char name[64];
  for (int i = 0; i < 4; ++i) {
    std::snprintf(name, sizeof name, "BLBRD/LOGO/%s.TMX", kLogo[i]);
    if (!put(name, logo(i).tmx8())) return false;
  }
  for (int n = 0; n < 29; ++n) {
    std::snprintf(name, sizeof name, "BLBRD/INIT_MES/TR%03d.TMX", n);
    if (!put(name, opening(n).tmx8())) return false;
  }
  for (int n = 0; n < LETTERS; ++n) {
    std::snprintf(name, sizeof name, "BLBRD/LETTER/LE%03d.TMX", n);
    if (!put(name, letter(n).tmx())) return false;
  }
  for (int id = 0; id <= 42; ++id) {
    if (id == 19) continue;
    std::snprintf(name, sizeof name, "BLBRD/FMOV_DAY/FM_DAY%02d.TMX", id);
    if (!put(name, preview(id, false).tmx8())) return false;
    std::snprintf(name, sizeof name, "BLBRD/FMOV_NIG/FM_NIG%02d.TMX", id);
    if (!put(name, preview(id, true).tmx8())) return false;
  }
  std::string err;
  std::vector<std::uint8_t> dic;
  if (!namedic::build((toolsDir / "screens" / "namedic.txt").string(), &dic, &err)) {
    std::fprintf(stderr, "mkdisc: name dictionary: %s\n", err.c_str());
    return false;
  }
  return put("NAME/NAMEDIC.BIN", dic);
}

}  // namespace screens_disc
