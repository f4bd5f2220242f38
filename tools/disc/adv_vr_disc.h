// The sample scenes' panoramas, painted when the disc is written: "ADV/VR/BG0000.TMX" (hills by day)
// and "ADV/VR/BG0001.TMX" (a town at dusk), 1024 x 256 each with the horizon across the middle row,
// so that the image's middle is straight ahead at pitch 0. Numbered posts stand on the horizon every
// 64 texels (post k centred on texel 64k + 32) and the ground is striped, so that turns, pitches and
// zooms show at a glance. Abstract landscapes of our own.
#pragma once
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fileio/fileio.h"
#include "screens/paint.h"

namespace adv_vr_disc {

using paint::Canvas;
using paint::rgb;

constexpr int W = 1024, H = 256, HORIZON = 128;

// A digit of 3 x 5 cells, each cell `s` pixels.
inline void digit(Canvas& c, int x, int y, int d, int s, paint::Rgba col) {
  static const char* const glyph[10] = {"111101101101111", "010110010010111", "111001111100111", "111001111001111",
                                        "101101111001001", "111100111001111", "111100111101111", "111001001001001",
                                        "111101111101111", "111101111001111"};
  for (int r = 0; r < 5; ++r)
    for (int k = 0; k < 3; ++k)
      if (glyph[d][r * 3 + k] == '1') c.rect(x + k * s, y + r * s, x + (k + 1) * s, y + (r + 1) * s, col);
}

// Post k: a coloured pole on the horizon with its number on a plate above it.
inline void posts(Canvas& c, paint::Rgba plate) {
  static const int hue[16][3] = {{230, 60, 60},  {240, 140, 40}, {230, 210, 50}, {140, 210, 60},
                                 {50, 180, 90},  {50, 200, 190}, {60, 140, 230}, {100, 90, 220},
                                 {170, 80, 210}, {220, 80, 160}, {250, 250, 250}, {120, 70, 40},
                                 {30, 30, 30},   {255, 180, 180}, {150, 220, 255}, {200, 200, 90}};
  for (int k = 0; k < 16; ++k) {
    const int cx = 64 * k + 32;
    const paint::Rgba col = rgb(hue[k][0], hue[k][1], hue[k][2]);
    c.rect(cx - 4, HORIZON - 40, cx + 4, HORIZON + 24, col);
    c.rect(cx - 18, HORIZON - 66, cx + 18, HORIZON - 40, plate);
    c.rect(cx - 16, HORIZON - 64, cx + 16, HORIZON - 42, col);
    if (k >= 10) {
      digit(c, cx - 13, HORIZON - 60, 1, 3, plate);
      digit(c, cx + 2, HORIZON - 60, k - 10, 3, plate);
    } else {
      digit(c, cx - 5, HORIZON - 60, k, 3, plate);
    }
  }
}

// Hills by day: a banded blue sky with a sun, far grey-violet peaks, green ground striped every 32
// texels in two greens, and a dark horizon line.
inline Canvas day() {
  Canvas c(W, H);
  for (int b = 0; b < 8; ++b) {
    const paint::Rgba col = paint::mix(rgb(40, 80, 170), rgb(170, 210, 245), float(b) / 7.0f);
    c.rect(0, b * 16, W, b * 16 + 16, col);
  }
  c.disc(300, 46, 18, rgb(255, 235, 120));
  for (int p = 0; p < 11; ++p) {
    const float x = float(p * 96 + 20), hgt = 30.0f + float((p * 37) % 40);
    c.poly({x - 70, float(HORIZON), x, float(HORIZON) - hgt, x + 70, float(HORIZON)}, rgb(120, 110, 150));
  }
  c.poly({940, float(HORIZON), 1000, 70, 1060, float(HORIZON)}, rgb(120, 110, 150));
  c.poly({-84, float(HORIZON), -24, 70, 36, float(HORIZON)}, rgb(120, 110, 150));
  for (int s = 0; s < W / 32; ++s) {
    const paint::Rgba g = s % 2 ? rgb(60, 150, 60) : rgb(90, 180, 70);
    for (int b = 0; b < 4; ++b) {
      const paint::Rgba band = paint::mix(g, rgb(20, 70, 30), float(b) / 4.0f);
      c.rect(s * 32, HORIZON + b * 32, s * 32 + 32, HORIZON + b * 32 + 32, band);
    }
  }
  c.rect(0, HORIZON - 1, W, HORIZON + 1, rgb(20, 30, 40));
  posts(c, rgb(250, 250, 240));
  return c;
}

// A town at dusk: an orange-to-violet sky with a moon, a skyline of blocks with lit windows, a
// road striped in checks below the horizon.
inline Canvas dusk() {
  Canvas c(W, H);
  for (int b = 0; b < 8; ++b) c.rect(0, b * 16, W, b * 16 + 16, paint::mix(rgb(60, 30, 100), rgb(250, 150, 70), float(b) / 7.0f));
  c.disc(760, 40, 16, rgb(245, 240, 215));
  c.disc(768, 36, 14, paint::mix(rgb(60, 30, 100), rgb(250, 150, 70), 2.0f / 7.0f));
  for (int k = 0; k < 20; ++k) {
    const int x0 = k * 52 - 6, x1 = x0 + 40 + (k * 13) % 14, top = HORIZON - 20 - (k * 29) % 56;
    c.rect(x0, top, x1, HORIZON, rgb(40 + (k % 3) * 12, 34, 60));
    for (int wy = top + 6; wy < HORIZON - 6; wy += 10)
      for (int wx = x0 + 5; wx < x1 - 5; wx += 9)
        if (paint::hash(wx, wy, k) > 0.5f) c.rect(wx, wy, wx + 4, wy + 5, rgb(250, 215, 110));
  }
  for (int s = 0; s < W / 32; ++s)
    for (int b = 0; b < 4; ++b)
      c.rect(s * 32, HORIZON + b * 32, s * 32 + 32, HORIZON + b * 32 + 32,
             (s + b) % 2 ? rgb(70, 70, 90) : rgb(150, 140, 160));
  c.rect(0, HORIZON - 1, W, HORIZON + 1, rgb(250, 230, 200));
  posts(c, rgb(20, 20, 30));
  return c;
}

inline bool write(const std::filesystem::path& out) {
  namespace fs = std::filesystem;
  const std::vector<std::pair<const char*, Canvas>> pics = {{"ADV/VR/BG0000.TMX", day()}, {"ADV/VR/BG0001.TMX", dusk()}};
  for (const auto& [volume, canvas] : pics) {
    const std::vector<std::uint8_t> bytes = canvas.tmx8();
    const fs::path to = out / volume;
    std::error_code ec;
    fs::create_directories(to.parent_path(), ec);
    std::vector<std::uint8_t> old;
    if (std::ifstream o(to, std::ios::binary); o) old.assign(std::istreambuf_iterator<char>(o), {});
    if (old == bytes) continue;
    if (!fileio::write(to.string(), bytes)) {
      std::fprintf(stderr, "mkdisc: cannot write %s\n", volume);
      return false;
    }
  }
  return true;
}

}  // namespace adv_vr_disc
