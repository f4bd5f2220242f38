// The buddy album's pictures, billboard group 7: the album's page and its header for a newcomer, the
// corner pieces and the bottom band, the party marks, a photo and a name plate for each of the 24
// buddies (the names our own), the empty party plate, the cursor, the control captions and the
// unavailable stamp. A photo shows the buddy's face as the buddy panel's face pack draws it: the same
// skin, hair and backdrop for each buddy number. Pivots are the top-left corner, where the album
// places its sprites.
#pragma once
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "screens/paint.h"

namespace album_blbrd {

using paint::Canvas;
using paint::Rgba;
using paint::rgb;

constexpr int BUDDIES = 24;

// Names of buddies 1-24, in Shift-JIS (the system font's glyphs).
inline const std::vector<std::string>& names() {
  static const std::vector<std::string> n = {
      "\x82\xa0\x82\xa8\x82\xa2",  // あおい
      "\x82\xa9\x82\xa6\x82\xc5",  // かえで
      "\x82\xb3\x82\xad\x82\xe7",  // さくら
      "\x82\xbd\x82\xad\x82\xdd",  // たくみ
      "\x82\xc8\x82\xc2\x82\xab",  // なつき
      "\x82\xcd\x82\xe9\x82\xc6",  // はると
      "\x82\xdc\x82\xa2\x82\xb1",  // まいこ
      "\x82\xe4\x82\xa4\x82\xc8",  // ゆうな
      "\x82\xe8\x82\xad\x82\xc6",  // りくと
      "\x82\xed\x82\xa9\x82\xb3",  // わかさ
      "\x82\xa2\x82\xc2\x82\xab",  // いつき
      "\x82\xa4\x82\xdd\x82\xcc",  // うみの
      "\x82\xa6\x82\xdd\x82\xe9",  // えみる
      "\x82\xa8\x82\xc6\x82\xcd",  // おとは
      "\x82\xab\x82\xe6\x82\xb5",  // きよし
      "\x82\xad\x82\xe9\x82\xdd",  // くるみ
      "\x82\xb1\x82\xbd\x82\xeb\x82\xa4",  // こたろう
      "\x82\xb5\x82\xe3\x82\xf1",  // しゅん
      "\x82\xb7\x82\xdd\x82\xea",  // すみれ
      "\x82\xb9\x82\xa2\x82\xb6",  // せいじ
      "\x82\xbf\x82\xd6\x82\xa2",  // ちへい
      "\x82\xc6\x82\xa4\x82\xb1",  // とうこ
      "\x82\xcb\x82\xcd\x82\xe9",  // ねはる
      "\x82\xd0\x82\xa9\x82\xe9",  // ひかる
  };
  return n;
}

// The buddy's colours and hair style (0 short, 1 long, 2 tied up, 3 spiky), as the face packs have
// them.
struct Look {
  Rgba skin, hair, back, band;
  int style;
  float eyes;
};

inline Rgba hsv(float h, float s, float v) {
  const int i = int(h * 6) % 6;
  const float f = h * 6 - float(int(h * 6));
  const float p = v * (1 - s), q = v * (1 - f * s), t = v * (1 - (1 - f) * s);
  const float c[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
  return rgb(int(c[i][0] * 255), int(c[i][1] * 255), int(c[i][2] * 255));
}

// Sine, cosine and a wrap of [0, 2) into [0, 1) in plain arithmetic, so that the pictures come out
// the same on every machine.
inline float sine(float x) {
  const float pi = 3.14159265f;
  while (x > pi) x -= 2 * pi;
  while (x < -pi) x += 2 * pi;
  const float x2 = x * x;
  return x * (1 - x2 / 6 * (1 - x2 / 20 * (1 - x2 / 42 * (1 - x2 / 72 * (1 - x2 / 110 * (1 - x2 / 156))))));
}
inline float cosine(float x) { return sine(x + 1.57079633f); }
inline float wrap1(float v) { return v >= 1.0f ? v - 1.0f : v; }
// sin(6a) for the angle a of (x, y), from the sixth power of the unit vector.
inline float sine6(float x, float y) {
  const float r = std::sqrt(x * x + y * y);
  if (r <= 0) return 0;
  float c = x / r, s = y / r, pc = 1, ps = 0;
  for (int k = 0; k < 6; ++k) {
    const float nc = pc * c - ps * s, ns = pc * s + ps * c;
    pc = nc, ps = ns;
  }
  return ps;
}

inline Look look(int n) {
  static const Rgba skins[4] = {rgb(246, 214, 186), rgb(232, 190, 150), rgb(200, 150, 110), rgb(150, 104, 72)};
  const float hue = float((n * 7) % 24) / 24.0f;
  return {skins[n % 4], hsv(wrap1(hue + 0.5f), 0.55f, 0.25f + 0.15f * float(n % 3)), hsv(hue, 0.35f, 0.95f),
          hsv(hue, 0.7f, 0.75f), n % 4, 0.10f + 0.02f * float(n % 3)};
}

// The face's colour at (x, y) of a -1..1 square; false for the backdrop.
inline bool face_at(const Look& lk, float x, float y, Rgba* out) {
  const Rgba ink = rgb(30, 24, 30), white = rgb(255, 255, 255), mouth = rgb(196, 70, 80);
  const float r2 = x * x + (y * 1.1f) * (y * 1.1f);
  const bool back = (lk.style == 1 && std::fabs(x) < 0.78f && y > -0.7f && y < 0.85f && x * x + (y - 0.05f) * (y - 0.05f) < 0.62f) ||
                    (lk.style == 2 && x * x + (y + 0.78f) * (y + 0.78f) < 0.06f);
  if (r2 < 0.42f) {
    const bool fringe = lk.style != 3 ? y < -0.28f + 0.08f * cosine(9 * x) : y < -0.22f + 0.14f * std::fabs(sine(7 * x));
    if (fringe) return *out = lk.hair, true;
    for (float sx : {-0.24f, 0.24f})
      if ((x - sx) * (x - sx) + ((y + 0.02f) * 0.8f) * ((y + 0.02f) * 0.8f) < lk.eyes * lk.eyes * 0.5f) {
        *out = (x - sx + 0.02f) * (x - sx + 0.02f) + (y + 0.04f) * (y + 0.04f) < 0.0012f ? white : ink;
        return true;
      }
    if (std::fabs(y - 0.33f) < 0.03f && std::fabs(x) < 0.14f + 0.02f * float(lk.style % 2)) return *out = mouth, true;
    if (std::fabs(x) > 0.28f && std::fabs(x) < 0.42f && y > 0.12f && y < 0.2f) return *out = rgb(240, 160, 160), true;
    return *out = lk.skin, true;
  }
  if (lk.style == 3 && r2 < 0.62f && y < -0.1f && std::fabs(sine6(x, y)) > 0.4f) return *out = lk.hair, true;
  if (back) return *out = lk.hair, true;
  if (y > 0.62f && std::fabs(x) < 0.9f - (y - 0.62f)) return *out = lk.band, true;
  return false;
}

// Buddy n's photo, 128 x 64 at (x, y): a white-edged print, the face on the left over the buddy's
// backdrop, stripes of its colour to the right.
inline void photo(Canvas& c, int x, int y, int n) {
  const Look lk = look(n);
  c.rect(x, y, x + 128, y + 64, rgb(250, 250, 246));
  for (int j = 3; j < 61; ++j)
    for (int i = 3; i < 125; ++i) {
      Rgba col = ((i + j) / 8) % 2 ? lk.back : paint::mix(lk.back, rgb(255, 255, 255), 0.45f);
      if (i < 61) {
        const float fx = (float(i - 3) + 0.5f) / 58.0f * 2 - 1, fy = (float(j - 3) + 0.5f) / 58.0f * 2 - 1;
        Rgba f;
        if (face_at(lk, fx * 1.05f, fy * 1.05f - 0.05f, &f)) col = f;
        else col = lk.back;
      }
      c.at(x + i, y + j) = col;
    }
  c.rect(x + 3, y + 55, x + 125, y + 61, lk.band);
}

template <typename ScreenGroup, typename Pic>
ScreenGroup album_group() {
  ScreenGroup g{7, true, {}, {}};
  auto pic = [&](int anim, int sheet, int sx, int sy, int sw, int sh, float w, float h) {
    g.pics.push_back({anim, Pic{sheet, sx, sy, sw, sh, w, h, 0, 0}});
  };
  const Rgba ink = rgb(60, 40, 30), paper = rgb(246, 238, 220), gold = rgb(200, 160, 70);
  // Sheet 0: the page (121 x 99, shown at four times its size), the newcomer's page, the pieces.
  Canvas s(256, 256);
  auto page = [&](int ox, Rgba fill, Rgba line) {
    s.rect(ox, 0, ox + 121, 99, fill);
    for (int y = 8; y < 99; y += 9) s.rect(ox + 2, y, ox + 119, y + 1, paint::mix(fill, line, 0.25f));
    s.rect(ox, 0, ox + 121, 1, line);
    s.rect(ox, 98, ox + 121, 99, line);
    s.rect(ox, 0, ox + 1, 99, line);
    s.rect(ox + 120, 0, ox + 121, 99, line);
  };
  page(0, paper, gold);
  page(128, rgb(250, 232, 236), rgb(220, 120, 150));
  pic(5, 0, 0, 0, 121, 99, 484, 396);
  pic(75, 0, 128, 0, 121, 99, 484, 396);
  // The title tab (0) with the album's title, the page tab (1) and the bottom band (2, 126 x 10 shown at four times).
  s.rect(0, 104, 120, 124, gold);
  s.rect(2, 106, 118, 122, rgb(120, 80, 40));
  s.text(4, 105, "\x82\xc8\x82\xa9\x82\xdc\x83\x41\x83\x8b\x83\x6f\x83\x80", paper);  // なかまアルバム
  s.rect(124, 104, 164, 124, gold);
  s.rect(126, 106, 162, 122, rgb(120, 80, 40));
  s.rect(0, 128, 126, 138, rgb(50, 40, 36, 230));
  s.rect(0, 128, 126, 129, gold);
  pic(0, 0, 0, 104, 120, 20, 120, 20);
  pic(1, 0, 124, 104, 40, 20, 40, 20);
  pic(2, 0, 0, 128, 126, 10, 504, 40);
  // The party marks 1 and 2: a coloured badge with its digit in segments.
  auto badge = [&](int x, int y, Rgba col, int digit) {
    s.disc(float(x) + 10, float(y) + 10, 10, rgb(255, 255, 255));
    s.disc(float(x) + 10, float(y) + 10, 8, col);
    if (digit == 1) s.rect(x + 9, y + 5, x + 11, y + 15, rgb(255, 255, 255));
    else {
      s.rect(x + 7, y + 5, x + 13, y + 7, rgb(255, 255, 255));
      s.rect(x + 11, y + 5, x + 13, y + 10, rgb(255, 255, 255));
      s.rect(x + 7, y + 9, x + 13, y + 11, rgb(255, 255, 255));
      s.rect(x + 7, y + 9, x + 9, y + 15, rgb(255, 255, 255));
      s.rect(x + 7, y + 13, x + 13, y + 15, rgb(255, 255, 255));
    }
  };
  badge(168, 104, rgb(220, 70, 70), 1);
  badge(192, 104, rgb(60, 110, 220), 2);
  pic(3, 0, 168, 104, 20, 20, 20, 20);
  pic(4, 0, 192, 104, 20, 20, 20, 20);
  // The cursor: a bright frame round a photo (138 x 70).
  const Rgba glow = rgb(255, 220, 60);
  s.rect(0, 142, 138, 146, glow);
  s.rect(0, 208, 138, 212, glow);
  s.rect(0, 142, 4, 212, glow);
  s.rect(134, 142, 138, 212, glow);
  pic(59, 0, 0, 142, 138, 70, 138, 70);
  // The unavailable stamp: a red cross in a ring.
  s.ring(163, 155, 10, 13, rgb(220, 40, 40));
  s.line(155, 147, 171, 163, 3, rgb(220, 40, 40));
  s.line(171, 147, 155, 163, 3, rgb(220, 40, 40));
  pic(74, 0, 150, 142, 26, 26, 26, 26);
  // Name plates 80 x 22 (the empty party plate 32, the buddies' names 33-56) and the control
  // captions 36 x 18 (60 選ぶ, 61 外す, 62 戻る, 64 決定), their texts in the system font.
  auto plate = [&](Canvas& c, int x, int y, int w, int h, const std::string& text) {
    c.rect(x, y, x + w, y + h, rgb(120, 80, 40));
    c.rect(x + 1, y + 1, x + w - 1, y + h - 1, rgb(252, 246, 232));
    if (!text.empty()) c.text(x + 2, y + (h - 18) / 2, text, ink);
  };
  const std::pair<int, const char*> captions[] = {
      {60, "\x91\x49\x82\xd4"}, {61, "\x8a\x4f\x82\xb7"}, {62, "\x96\xdf\x82\xe9"}, {64, "\x8c\x88\x92\xe8"}};
  int cx = 0;
  for (const auto& [anim, text] : captions) {
    plate(s, cx, 216, 36, 18, text);
    pic(anim, 0, cx, 216, 36, 18, 36, 18);
    cx += 40;
  }
  Canvas k(256, 256);
  for (int n = 0; n <= BUDDIES; ++n) {
    const int x = 80 * (n % 3), y = 24 * (n / 3);
    plate(k, x, y, 80, 22, n ? names()[size_t(n - 1)] : std::string());
    pic(32 + n, 1, x, y, 80, 22, 80, 22);
  }
  g.sheets = {s, k};
  // The photos of buddies 1-24 (6-29), eight to a sheet.
  for (int n = 1; n <= BUDDIES; ++n) {
    const int i = n - 1;
    if (i % 8 == 0) g.sheets.push_back(Canvas(256, 256));
    const int sheet = int(g.sheets.size()) - 1, x = 128 * (i % 2), y = 64 * ((i % 8) / 2);
    photo(g.sheets.back(), x, y, n);
    pic(5 + n, sheet, x, y, 128, 64, 128, 64);
  }
  return g;
}

}  // namespace album_blbrd
