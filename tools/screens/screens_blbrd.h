// The game screens' billboard pictures: the groups of the title (88, 91), painted here instead of the
// generic tile sheets. A screen group either replaces a group's sheets and animations whole or
// appends its pictures after the group's generic animations. The totals of the tables stay what they
// must be: animations that a screen group adds are taken from the tails of groups that no screen
// names and then from the tails that named groups hold past what the game asks of them, and the
// frame count is evened out by holding still pictures for more frames (a still picture looks the
// same whatever its frame count).
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "screens/album_blbrd.h"
#include "screens/hud_blbrd.h"
#include "screens/items_blbrd.h"
#include "screens/pda_blbrd.h"
#include "screens/paint.h"
#include "screens/shops_blbrd.h"

namespace screens_blbrd {

using paint::Canvas;
using paint::rgb;

// One picture: a rectangle of a sheet shown at a size on screen with its pivot.
struct Pic {
  int sheet, sx, sy, sw, sh;
  float w, h, px, py;
  std::uint32_t blend = 0;
  int frames = 1;  // an animation of `frames` cells laid side by side from (sx, sy)
  float alpha = 1.0f;
};

struct ScreenGroup {
  int group;
  bool replace;                             // true: these sheets and pictures only; false: over the generic ones
  std::vector<std::pair<int, Pic>> pics;    // (animation number, picture)
  std::vector<Canvas> sheets;               // 256 x 256 each
};

// Pictures numbered from `first` on.
inline std::vector<std::pair<int, Pic>> numbered(int first, const std::vector<Pic>& pics) {
  std::vector<std::pair<int, Pic>> v;
  for (const Pic& p : pics) v.push_back({first++, p});
  return v;
}

// ---- pictures ----

// The title: a stormy sky over a school on a hill, lightning, two shooting targets, plates for the
// labels. Nothing in it is a name or a mark.
inline ScreenGroup title_group() {
  ScreenGroup g{88, true, {}, {}};
  // Sheet 0: the sky (256 x 224, shown at 512 x 448).
  Canvas sky(256, 256);
  sky.vgrad(0, 0, 256, 224, rgb(10, 12, 38), rgb(58, 40, 92));
  for (int y = 0; y < 224; ++y)
    for (int x = 0; x < 256; ++x) {
      const float n = paint::noise(float(x), float(y), 24, 3) * 0.6f + paint::noise(float(x), float(y), 9, 4) * 0.4f;
      if (n > 0.55f) sky.blend(x, y, rgb(120, 110, 160), (n - 0.55f) * 2.2f);
    }
  for (int i = 0; i < 60; ++i)
    sky.disc(paint::hash(i, 1, 9) * 256, paint::hash(i, 2, 9) * 110, 0.8f, rgb(230, 230, 255, 200));
  // Sheet 1: the far hills (layer 1) above, the school on its hill (layer 2) below.
  Canvas hills(256, 256);
  {
    std::vector<float> p = {0, 224};
    for (int x = 0; x <= 256; x += 8) p.push_back(float(x)), p.push_back(150 + 18 * paint::noise(float(x), 0, 40, 5));
    p.push_back(256), p.push_back(224);
    Canvas far(256, 224);
    far.poly(p, rgb(34, 30, 70));
    hills.paste(far, 0, 0);
  }
  Canvas school(256, 224);
  school.poly({0, 224, 0, 196, 60, 176, 128, 168, 200, 178, 256, 192, 256, 224}, rgb(16, 14, 30));
  school.rect(88, 132, 170, 172, rgb(24, 22, 44));   // the main building
  school.rect(118, 108, 140, 134, rgb(24, 22, 44));  // the clock tower
  school.disc(129, 120, 6, rgb(200, 190, 120));
  for (int wy = 0; wy < 3; ++wy)
    for (int wx = 0; wx < 9; ++wx)
      if (paint::hash(wx, wy, 11) > 0.45f) school.rect(92 + wx * 9, 138 + wy * 11, 97 + wx * 9, 144 + wy * 11, rgb(230, 200, 90));
  // Sheet 2: emblems and targets.
  Canvas emblems(256, 256);
  auto emblem = [&](int ox, int oy, paint::Rgba a, paint::Rgba b) {
    Canvas e(128, 128);
    e.ring(64, 64, 44, 60, a);
    e.ring(64, 64, 36, 40, b);
    std::vector<float> star;
    for (int i = 0; i < 10; ++i) {
      const float r = i % 2 ? 14.0f : 32.0f;
      static const float c[10] = {0, 0.5878f, 0.9511f, 0.9511f, 0.5878f, 0, -0.5878f, -0.9511f, -0.9511f, -0.5878f};
      static const float s[10] = {-1, -0.809f, -0.309f, 0.309f, 0.809f, 1, 0.809f, 0.309f, -0.309f, -0.809f};
      star.push_back(64 + r * c[i]), star.push_back(64 + r * s[i]);
    }
    e.poly(star, b);
    e.line(10, 64, 118, 64, 3, a);
    emblems.paste(e, ox, oy);
  };
  emblem(0, 0, rgb(220, 220, 240), rgb(120, 170, 255));
  emblem(128, 0, rgb(250, 210, 120), rgb(230, 70, 60));
  auto target = [&](int ox, int oy, paint::Rgba a) {
    Canvas t(128, 128);
    for (int r = 60; r > 0; r -= 12) t.disc(64, 64, float(r), r % 24 == 12 ? rgb(240, 240, 240) : a);
    t.line(64, 0, 64, 128, 2, rgb(20, 20, 20, 160));
    t.line(0, 64, 128, 64, 2, rgb(20, 20, 20, 160));
    emblems.paste(t, ox, oy);
  };
  target(0, 128, rgb(210, 50, 50));
  target(128, 128, rgb(50, 90, 210));
  // Sheet 3: bolts, plates, flash and the two effects.
  Canvas fx(256, 256);
  auto bolt = [&](int ox, int seed) {
    float x = float(ox) + 24, y = 0;
    for (int i = 0; i < 12; ++i) {
      const float nx = float(ox) + 8 + 32 * paint::hash(i, seed, 7), ny = y + 10.5f;
      fx.line(x, y, nx, ny, 5, rgb(160, 180, 255, 160));
      fx.line(x, y, nx, ny, 2, rgb(250, 250, 255));
      x = nx, y = ny;
    }
  };
  bolt(0, 1);
  bolt(48, 2);
  fx.rect(96, 0, 112, 16, rgb(210, 220, 255));                 // flash
  fx.vgrad(112, 0, 208, 22, rgb(10, 40, 20, 220), rgb(0, 20, 10, 220));  // label plate
  fx.rect(112, 0, 208, 1, rgb(90, 220, 120));
  fx.vgrad(96, 24, 256, 46, rgb(10, 40, 20, 200), rgb(0, 20, 10, 200));  // bottom plate
  fx.rect(96, 48, 256, 50, rgb(90, 220, 120));                  // bottom line
  for (int f = 0; f < 4; ++f) {                                 // switch effect: a widening ring
    fx.ring(float(f * 64 + 32), 160, float(6 + f * 6), float(10 + f * 7), rgb(200, 230, 255, 230 - 40 * f));
    fx.disc(float(f * 64 + 32), 224, float(6 + f * 5), rgb(255, 240, 160, 240 - 50 * f));  // shot: a flash
    fx.ring(float(f * 64 + 32), 224, float(8 + f * 5), float(12 + f * 6), rgb(255, 140, 40, 200 - 40 * f));
  }
  Canvas schoolSheet(256, 256);
  schoolSheet.paste(school, 0, 0);
  g.sheets = {sky, hills, emblems, fx, schoolSheet};
  g.pics = numbered(0, {
      {0, 0, 0, 256, 224, 512, 448, 256, 0},            // 0 title background
      {1, 0, 0, 256, 224, 512, 448, 256, 0},            // 1 background layer: the far hills
      {4, 0, 0, 256, 224, 512, 448, 256, 0},            // 2 background layer: the school
      {1, 0, 0, 256, 224, 512, 448, 256, 0},            // 3 spare: the hills
      {2, 0, 0, 128, 128, 256, 256, 128, 128},          // 4 title picture, normal look
      {3, 0, 0, 48, 128, 96, 256, 0, 0, 2},             // 5 lightning bolt 1
      {3, 48, 0, 48, 128, 96, 256, 0, 0, 2},            // 6 lightning bolt 2
      {2, 128, 0, 128, 128, 256, 256, 128, 128},        // 7 title picture, cleared-game look
      {2, 128, 128, 128, 128, 128, 128, 64, 64},        // 8 right target
      {2, 0, 128, 128, 128, 128, 128, 64, 64},          // 9 left target
      {3, 96, 0, 16, 16, 512, 448, 256, 0, 2},          // 10 flash overlay
      {3, 96, 24, 160, 22, 512, 22, 0, 0},              // 11 bottom plate
      {3, 112, 0, 96, 22, 96, 22, 0, 0},                // 12 label plate
      {3, 96, 48, 160, 2, 462, 2, 0, -18},              // 13 bottom line
      {3, 0, 128, 64, 64, 128, 128, 64, 64, 2, 4},      // 14 switch effect
      {3, 0, 192, 64, 64, 96, 96, 48, 48, 2, 4},        // 15 shot effect
  });
  return g;
}

// The title's centre picture and the backdrop of the new game: a moon behind a tower.
inline ScreenGroup title_centre_group() {
  ScreenGroup g{91, true, {}, {}};
  Canvas c(256, 256);
  c.disc(128, 128, 120, rgb(20, 18, 40, 230));
  c.disc(128, 118, 84, rgb(235, 225, 190));
  c.disc(150, 100, 16, rgb(210, 200, 165));
  c.disc(104, 140, 10, rgb(215, 205, 170));
  c.poly({96, 250, 108, 120, 116, 96, 124, 120, 124, 250}, rgb(30, 26, 50));
  c.poly({132, 250, 132, 150, 150, 136, 168, 150, 168, 250}, rgb(30, 26, 50));
  c.ring(128, 128, 116, 122, rgb(180, 170, 220));
  g.sheets = {c};
  g.pics = numbered(0, {{0, 0, 0, 256, 256, 320, 320, 160, 160}});
  return g;
}


// Group 2, over its generic pictures: the gun sight's pieces (47-50 on a target, 111-114 elsewhere:
// top, bottom, left, right round the aiming point) and the name entry's bars and markers (138 the
// cursor bar, 16 x 16 and stretched by its scale; 141 and 143 the slot markers of names and readings;
// 142 and 144 the position cursors).
inline ScreenGroup shared_2d_group() {
  ScreenGroup g{2, false, {}, {}};
  Canvas c(256, 256);
  auto piece = [&](int ox, paint::Rgba col) {
    // A bracket 16 x 8 pointing at the centre: top, bottom, left (8 x 16), right.
    c.rect(ox + 0, 0, ox + 16, 3, col);
    c.rect(ox + 6, 0, ox + 10, 8, col);
    c.rect(ox + 16, 13, ox + 32, 16, col);
    c.rect(ox + 22, 8, ox + 26, 16, col);
    c.rect(ox + 32, 0, ox + 35, 16, col);
    c.rect(ox + 32, 6, ox + 40, 10, col);
    c.rect(ox + 45, 16, ox + 48, 32, col);
    c.rect(ox + 40, 22, ox + 48, 26, col);
  };
  piece(0, rgb(255, 235, 60));
  piece(64, rgb(240, 240, 240));
  c.rect(0, 64, 16, 80, rgb(255, 255, 255, 255));      // cursor bar (tinted by the caller's colour)
  c.rect(16, 64, 32, 80, rgb(120, 230, 140, 255));
  c.rect(16, 64, 32, 66, rgb(0, 0, 0, 0));
  c.rect(16, 64, 32, 78, rgb(0, 0, 0, 0));             // name marker: a green underline
  c.rect(32, 76, 44, 78, rgb(120, 200, 255));          // reading marker: a blue underline
  c.poly({48, 64, 64, 64, 56, 72}, rgb(255, 230, 90)); // position cursor: a small yellow arrow
  c.poly({64, 64, 76, 64, 70, 70}, rgb(255, 230, 90));
  g.sheets = {c};
  auto sight = [&](int ox) {
    return std::vector<Pic>{{0, ox + 0, 0, 16, 8, 16, 8, 8, 22},
                            {0, ox + 16, 8, 16, 8, 16, 8, 8, -14},
                            {0, ox + 32, 0, 8, 16, 8, 16, 22, 8},
                            {0, ox + 40, 16, 8, 16, 8, 16, -14, 8}};
  };
  g.pics = numbered(47, sight(0));
  for (auto& p : numbered(111, sight(64))) g.pics.push_back(p);
  const std::vector<std::pair<int, Pic>> entry = {
      {138, {0, 0, 64, 16, 16, 16, 18, 0, 0}},
      {141, {0, 16, 64, 16, 16, 16, 16, 0, 0}},
      {142, {0, 48, 64, 16, 8, 16, 8, 0, 0}},
      {143, {0, 32, 64, 12, 16, 12, 16, 0, 0}},
      {144, {0, 64, 64, 12, 6, 12, 6, 0, 0}},
  };
  g.pics.insert(g.pics.end(), entry.begin(), entry.end());
  shops_blbrd::object_pics<ScreenGroup, Pic>(g);
  hud_blbrd::hud_pics<ScreenGroup, Pic>(g);
  return g;
}


// Group 19, the name entry's keyboard: the panel (30), the list window (29) and the seven buttons
// (unusable, usable and pressed looks: 2-7 / 8-13 / 14-19 for buttons 0-5, 32-34 for button 6), each a
// pill with its pad button's sign.
inline ScreenGroup name_keyboard_group() {
  ScreenGroup g{19, true, {}, {}};
  Canvas panel(256, 256);
  panel.rect(0, 0, 240, 88, rgb(10, 30, 24, 235));
  panel.rect(0, 0, 240, 2, rgb(90, 220, 140));
  panel.rect(0, 86, 240, 88, rgb(90, 220, 140));
  panel.rect(0, 96, 60, 192, rgb(8, 24, 20, 235));
  panel.rect(0, 96, 60, 97, rgb(90, 220, 140));
  panel.rect(59, 96, 60, 192, rgb(90, 220, 140));
  Canvas pills(256, 256);
  // Seven signs: R1, L1 (arrows), circle, cross, START (a triangle), square, SELECT (a bar).
  auto sign = [&](Canvas& c, float cx, float cy, int b, paint::Rgba col) {
    switch (b) {
      case 0: c.poly({cx - 5, cy - 5, cx + 5, cy, cx - 5, cy + 5}, col); c.rect(int(cx) - 9, int(cy) - 1, int(cx) - 4, int(cy) + 2, col); break;
      case 1: c.poly({cx + 5, cy - 5, cx - 5, cy, cx + 5, cy + 5}, col); c.rect(int(cx) + 4, int(cy) - 1, int(cx) + 9, int(cy) + 2, col); break;
      case 2: c.ring(cx, cy, 3.5f, 6, col); break;
      case 3: c.line(cx - 5, cy - 5, cx + 5, cy + 5, 2.2f, col); c.line(cx - 5, cy + 5, cx + 5, cy - 5, 2.2f, col); break;
      case 4: c.poly({cx - 4, cy - 6, cx + 6, cy, cx - 4, cy + 6}, col); break;
      case 5: c.rect(int(cx) - 5, int(cy) - 5, int(cx) + 6, int(cy) - 3, col); c.rect(int(cx) - 5, int(cy) + 4, int(cx) + 6, int(cy) + 6, col);
              c.rect(int(cx) - 5, int(cy) - 5, int(cx) - 3, int(cy) + 6, col); c.rect(int(cx) + 4, int(cy) - 5, int(cx) + 6, int(cy) + 6, col); break;
      default: c.rect(int(cx) - 7, int(cy) - 2, int(cx) + 7, int(cy) + 2, col); break;
    }
  };
  for (int b = 0; b < 7; ++b)
    for (int look = 0; look < 3; ++look) {
      const float x = float(look * 64 + 4), y = float(b * 28 + 4);
      const paint::Rgba fill = look == 0 ? rgb(70, 70, 70) : look == 1 ? rgb(30, 120, 70) : rgb(200, 255, 210);
      pills.disc(x + 10, y + 10, 10, fill);
      pills.disc(x + 38, y + 10, 10, fill);
      pills.rect(int(x) + 10, int(y), int(x) + 38, int(y) + 20, fill);
      sign(pills, x + 24, y + 10, b, look == 0 ? rgb(140, 140, 140) : look == 1 ? rgb(230, 255, 230) : rgb(20, 80, 40));
    }
  g.sheets = {panel, pills};
  g.pics.push_back({30, {0, 0, 0, 240, 88, 480, 176, 240, 88}});
  g.pics.push_back({29, {0, 0, 96, 60, 96, 120, 192, 0, 0}});
  for (int b = 0; b < 7; ++b)
    for (int look = 0; look < 3; ++look) {
      const int anim = b == 6 ? 32 + look : 2 + b + 6 * look;
      g.pics.push_back({anim, {1, look * 64 + 4 - 4, b * 28 + 4 - 4, 56, 28, 56, 28, 28, 14}});
    }
  std::sort(g.pics.begin(), g.pics.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return g;
}


// Group 24, the command hub: sixteen icons (a sign on a coloured tile), the balloon's body and its two
// tails, and the cursor frame.
inline ScreenGroup hub_group() {
  ScreenGroup g{24, true, {}, {}};
  Canvas c(256, 256);
  static const int col[16][3] = {{60, 140, 220}, {230, 200, 90}, {200, 120, 60}, {120, 200, 90},  {90, 90, 200},
                                 {110, 110, 110}, {70, 170, 170}, {210, 90, 90}, {150, 100, 60}, {230, 140, 40},
                                 {140, 80, 180}, {240, 220, 140}, {90, 200, 130}, {200, 60, 60}, {60, 200, 240},
                                 {240, 180, 220}};
  for (int i = 0; i < 16; ++i) {
    const float x = float((i % 4) * 64), y = float((i / 4) * 48);
    c.rect(int(x) + 2, int(y) + 2, int(x) + 62, int(y) + 46, rgb(20, 20, 30, 230));
    c.rect(int(x) + 4, int(y) + 4, int(x) + 60, int(y) + 44, rgb(col[i][0], col[i][1], col[i][2]));
    const paint::Rgba ink = rgb(25, 25, 35);
    const float cx = x + 32, cy = y + 24;
    switch (i) {
      case 0: for (int k = 0; k < 4; ++k) c.line(x + 12 + 12 * k, y + 10, x + 12 + 12 * k, y + 38, 1.5f, ink); c.line(x + 10, cy, x + 54, cy, 1.5f, ink); break;
      case 1: c.rect(int(cx) - 12, int(y) + 8, int(cx) + 12, int(y) + 40, rgb(250, 250, 250)); for (int k = 0; k < 4; ++k) c.line(cx - 8, y + 14 + 7 * k, cx + 8, y + 14 + 7 * k, 1.2f, ink); break;
      case 2: c.disc(cx, cy + 4, 13, ink); c.ring(cx, cy - 8, 5, 8, ink); break;
      case 3: c.line(cx - 10, y + 8, cx - 10, y + 40, 2, ink); c.poly({cx - 10, y + 8, cx + 14, y + 15, cx - 10, y + 22}, ink); break;
      case 4: c.rect(int(cx) - 9, int(y) + 7, int(cx) + 9, int(y) + 41, ink); c.rect(int(cx) - 6, int(y) + 11, int(cx) + 6, int(y) + 30, rgb(150, 220, 255)); break;
      case 5: for (int k = 0; k < 120; ++k) c.rect(int(x) + 6 + int(paint::hash(k, i, 5) * 50), int(y) + 6 + int(paint::hash(k, i, 6) * 34), int(x) + 8 + int(paint::hash(k, i, 5) * 50), int(y) + 8 + int(paint::hash(k, i, 6) * 34), rgb(220, 220, 220)); break;
      case 6: c.rect(int(cx) - 13, int(y) + 8, int(cx) + 13, int(y) + 40, ink); c.rect(int(cx) - 8, int(y) + 8, int(cx) + 8, int(y) + 18, rgb(200, 200, 200)); break;
      case 7: c.ring(cx, cy, 9, 13, ink); c.poly({cx + 8, cy - 16, cx + 18, cy - 8, cx + 6, cy - 4}, ink); break;
      case 8: c.rect(int(cx) - 10, int(y) + 6, int(cx) + 10, int(y) + 42, ink); c.disc(cx + 5, cy, 2, rgb(240, 220, 120)); break;
      case 9: c.rect(int(cx) - 14, int(cy) - 8, int(cx) + 12, int(cy) + 6, ink); c.disc(cx - 8, cy + 11, 3, ink); c.disc(cx + 6, cy + 11, 3, ink); break;
      case 10: c.poly({cx - 12, y + 8, cx + 12, y + 8, cx + 12, cy + 4, cx, y + 42, cx - 12, cy + 4}, ink); break;
      case 11: c.poly({cx - 10, cy + 6, cx + 10, cy + 6, cx + 5, y + 8, cx - 5, y + 8}, ink); c.rect(int(cx) - 2, int(cy) + 6, int(cx) + 2, int(y) + 40, ink); break;
      case 12: c.rect(int(cx) - 16, int(cy) - 8, int(cx) + 16, int(cy) + 8, ink); c.disc(cx + 9, cy, 3, rgb(240, 80, 80)); c.rect(int(cx) - 12, int(cy) - 1, int(cx) - 4, int(cy) + 1, rgb(220, 220, 220)); break;
      case 13: c.line(cx - 14, y + 8, cx + 14, y + 40, 3, ink); c.line(cx + 14, y + 8, cx - 14, y + 40, 3, ink); break;
      case 14: c.poly({cx - 12, cy - 4, cx + 2, cy - 4, cx + 2, cy - 12, cx + 16, cy, cx + 2, cy + 12, cx + 2, cy + 4, cx - 12, cy + 4}, ink); break;
      default: {
        std::vector<float> star;
        for (int k = 0; k < 10; ++k) {
          static const float cs[10] = {0, 0.5878f, 0.9511f, 0.9511f, 0.5878f, 0, -0.5878f, -0.9511f, -0.9511f, -0.5878f};
          static const float sn[10] = {-1, -0.809f, -0.309f, 0.309f, 0.809f, 1, 0.809f, 0.309f, -0.309f, -0.809f};
          const float r = k % 2 ? 7.0f : 16.0f;
          star.push_back(cx + r * cs[k]), star.push_back(cy + r * sn[k]);
        }
        c.poly(star, ink);
        break;
      }
    }
  }
  c.rect(0, 200, 136, 224, rgb(250, 250, 235));          // balloon body
  c.rect(0, 200, 136, 201, rgb(80, 80, 80));
  c.rect(0, 223, 136, 224, rgb(80, 80, 80));
  c.poly({140, 200, 150, 196, 150, 206}, rgb(250, 250, 235));  // tail pointing left (side 0)
  c.poly({160, 196, 170, 201, 160, 206}, rgb(250, 250, 235));  // tail pointing right (side 1)
  Canvas frame(256, 256);
  frame.rect(0, 0, 72, 56, rgb(255, 230, 80));
  frame.rect(3, 3, 69, 53, rgb(0, 0, 0, 0));
  Canvas f2(256, 256);
  f2.paste(frame, 0, 0);
  for (int y = 3; y < 53; ++y) for (int x = 3; x < 69; ++x) f2.at(x, y) = {0, 0, 0, 0};
  g.sheets = {c, f2};
  for (int i = 0; i < 16; ++i) g.pics.push_back({i, {0, (i % 4) * 64, (i / 4) * 48, 64, 48, 64, 48, 0, 0}});
  g.pics.push_back({16, {0, 0, 200, 136, 24, 136, 24, 0, 0}});
  g.pics.push_back({17, {0, 160, 196, 10, 10, 10, 10, 0, 0}});
  g.pics.push_back({18, {0, 140, 196, 10, 10, 10, 10, 0, 0}});
  g.pics.push_back({19, {1, 0, 0, 72, 56, 72, 56, 0, 0}});
  return g;
}

// Group 5, the room and the receive screen: the delivery rows (a parcel and an envelope per sender,
// unopened and opened), the window frame, the row cursor, the room's two backgrounds and its twenty
// decorations.
inline ScreenGroup room_group() {
  ScreenGroup g{5, true, {}, {}};
  Canvas rows(256, 256);
  // Row pictures 80 x 56: a parcel, an envelope or both; opened ones have their lid lifted.
  auto row = [&](int slot, int kind, bool opened, paint::Rgba tint) {
    const int x = (slot % 3) * 84, y = (slot / 3) * 60;
    rows.rect(x, y, x + 80, y + 56, rgb(30, 40, 60, 220));
    rows.rect(x, y, x + 80, y + 2, tint);
    if (kind != 1) {  // parcel
      rows.rect(x + 8, y + 20, x + 40, y + 50, rgb(190, 140, 80));
      rows.rect(x + 22, y + 20, x + 26, y + 50, tint);
      if (opened) rows.poly({float(x + 6), float(y + 20), float(x + 24), float(y + 8), float(x + 42), float(y + 20)}, rgb(160, 110, 60));
      else rows.rect(x + 6, y + 16, x + 42, y + 21, rgb(160, 110, 60));
    }
    if (kind != 0) {  // envelope
      rows.rect(x + 44, y + 24, x + 74, y + 46, rgb(245, 240, 225));
      if (opened) rows.poly({float(x + 44), float(y + 24), float(x + 59), float(y + 12), float(x + 74), float(y + 24)}, rgb(225, 215, 195));
      else rows.poly({float(x + 44), float(y + 24), float(x + 59), float(y + 36), float(x + 74), float(y + 24)}, rgb(210, 200, 180));
    }
  };
  // Sheet 0: the three lists (items only) unopened and opened.
  static const int listTint[3][3] = {{220, 80, 80}, {80, 200, 120}, {90, 140, 230}};
  for (int l = 0; l < 3; ++l) {
    row(l * 2, 0, false, rgb(listTint[l][0], listTint[l][1], listTint[l][2]));
    row(l * 2 + 1, 0, true, rgb(listTint[l][0], listTint[l][1], listTint[l][2]));
  }
  // Sheets 1-4: each sender's four rows (items or letter alone, both; unopened, opened).
  std::vector<Canvas> senders(4, Canvas(256, 256));
  for (int s = 0; s < 10; ++s)
    for (int k = 0; k < 4; ++k) {
      const int slot = (s * 4 + k) % 12, sheet = (s * 4 + k) / 12;
      Canvas save = rows;
      rows = Canvas(256, 256);
      const paint::Rgba tint = rgb(int(80 + 17 * s), int(200 - 13 * s), int(120 + 11 * s));
      row(slot, k < 2 ? 2 : 2, k % 2 == 1, tint);
      if (k < 2) row(slot, 1, k % 2 == 1, tint);
      senders[size_t(sheet)].paste(rows, 0, 0);
      rows = save;
    }
  // Sheet 5: the window frame and the cursor.
  Canvas frame(256, 256);
  frame.rect(0, 0, 212, 180, rgb(240, 220, 140));
  frame.rect(2, 2, 210, 178, rgb(16, 20, 40, 225));
  frame.rect(0, 190, 100, 222, rgb(255, 230, 80));
  frame.rect(2, 192, 98, 220, rgb(0, 0, 0, 0));
  for (int y = 192; y < 220; ++y) for (int x = 2; x < 98; ++x) frame.at(x, y) = {0, 0, 0, 0};
  // Sheets 6-7: the room by day (72) and the room in its cleared look (71), each 256 x 224 shown at 512 x 448.
  auto room = [&](bool other) {
    Canvas r(256, 256);
    r.vgrad(0, 0, 256, 150, other ? rgb(200, 190, 230) : rgb(230, 215, 180), other ? rgb(170, 160, 210) : rgb(210, 190, 150));
    r.vgrad(0, 150, 256, 224, rgb(150, 110, 80), rgb(110, 80, 60));
    r.rect(150, 30, 230, 90, rgb(150, 200, 240));
    r.rect(188, 30, 192, 90, rgb(240, 240, 240));
    r.rect(150, 58, 230, 62, rgb(240, 240, 240));
    return r;
  };
  // Sheet 8: twenty decorations (48 x 48 each).
  Canvas deco(256, 256);
  for (int i = 0; i < 20; ++i) {
    const float x = float((i % 5) * 50 + 24), y = float((i / 5) * 50 + 24);
    const paint::Rgba c = rgb(int(60 + 9 * i), int(200 - 7 * i), int(90 + 8 * i));
    switch (i % 4) {
      case 0: deco.rect(int(x) - 18, int(y) - 8, int(x) + 18, int(y) + 20, c); break;
      case 1: deco.disc(x, y, 16, c); break;
      case 2: deco.poly({x, y - 20, x + 18, y + 18, x - 18, y + 18}, c); break;
      default: deco.rect(int(x) - 10, int(y) - 20, int(x) + 10, int(y) + 20, c); deco.disc(x, y - 20, 8, c); break;
    }
  }
  g.sheets = {rows, senders[0], senders[1], senders[2], senders[3], frame, room(true), room(false), deco};
  for (int p = 1; p <= 6; ++p) {
    const int slot = p - 1;
    g.pics.push_back({p, {0, (slot % 3) * 84, (slot / 3) * 60, 80, 56, 80, 56, 0, 0}});
  }
  for (int s = 0; s < 10; ++s)
    for (int k = 0; k < 4; ++k) {
      const int slot = (s * 4 + k) % 12, sheet = 1 + (s * 4 + k) / 12;
      g.pics.push_back({7 + 6 * s + 2 + k, {sheet, (slot % 3) * 84, (slot / 3) * 60, 80, 56, 80, 56, 0, 0}});
    }
  g.pics.push_back({67, {5, 0, 0, 212, 180, 424, 360, 0, 0}});
  g.pics.push_back({70, {5, 0, 190, 100, 32, 200, 64, 0, 0}});
  g.pics.push_back({71, {6, 0, 0, 256, 224, 512, 448, 0, 0}});
  g.pics.push_back({72, {7, 0, 0, 256, 224, 512, 448, 0, 0}});
  for (int i = 0; i < 20; ++i) g.pics.push_back({73 + i, {8, (i % 5) * 50, (i / 5) * 50, 48, 48, 96, 96, 0, 0}});
  std::sort(g.pics.begin(), g.pics.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return g;
}

// (destination id, 0 inside / 1 outside, x0, y0, x1, y1) of every hit rectangle, and the label and
// highlight places: the maps are drawn so that each place lies under its rectangles.
struct PlaceRect { int id, map, x0, y0, x1, y1; };
inline const std::vector<PlaceRect>& place_rects() {
  static const std::vector<PlaceRect> v = {
      {0, 0, 29, 16, 161, 90},
      {0, 0, 148, 26, 170, 66},
      {1, 0, 6, 152, 28, 229},
      {1, 0, 13, 146, 31, 171},
      {2, 0, 17, 106, 57, 128},
      {2, 0, 25, 113, 59, 135},
      {3, 0, 80, 106, 137, 128},
      {3, 0, 83, 120, 134, 141},
      {4, 0, 409, 156, 466, 178},
      {4, 0, 411, 150, 462, 171},
      {5, 0, 80, 160, 137, 181},
      {5, 0, 83, 150, 134, 171},
      {6, 0, 245, 369, 302, 391},
      {6, 0, 238, 360, 309, 385},
      {7, 0, 246, 106, 303, 127},
      {7, 0, 247, 120, 298, 141},
      {8, 0, 261, 155, 283, 212},
      {8, 0, 258, 150, 287, 171},
      {9, 0, 171, 106, 228, 128},
      {9, 0, 189, 114, 223, 134},
      {10, 0, 94, 369, 185, 391},
      {10, 0, 107, 360, 173, 385},
      {11, 0, 41, 264, 148, 315},
      {12, 0, 222, 225, 252, 247},
      {12, 0, 224, 216, 250, 241},
      {13, 0, 378, 225, 408, 247},
      {13, 0, 388, 216, 414, 241},
      {14, 0, 411, 225, 441, 247},
      {14, 0, 416, 216, 442, 241},
      {15, 0, 445, 225, 475, 247},
      {15, 0, 444, 216, 470, 241},
      {16, 0, 478, 225, 508, 247},
      {16, 0, 472, 216, 498, 241},
      {17, 0, 230, 155, 252, 212},
      {17, 0, 247, 150, 256, 171},
      {18, 0, 293, 155, 315, 212},
      {18, 0, 289, 150, 298, 171},
      {20, 1, 132, 105, 218, 207},
      {20, 1, 127, 202, 221, 246},
      {21, 1, 201, 130, 241, 152},
      {21, 1, 222, 124, 238, 141},
      {22, 1, 244, 118, 278, 145},
      {22, 1, 227, 145, 278, 250},
      {23, 1, 133, 253, 239, 331},
      {24, 1, 280, 119, 320, 141},
      {24, 1, 284, 124, 317, 146},
      {25, 1, 393, 24, 474, 82},
      {25, 1, 331, 24, 392, 44},
      {26, 1, 309, 55, 347, 76},
      {26, 1, 333, 51, 352, 79},
      {27, 1, 227, 76, 278, 110},
      {28, 1, 331, 191, 385, 213},
      {28, 1, 335, 186, 379, 222},
      {29, 1, 285, 172, 323, 235},
      {30, 1, 331, 295, 385, 317},
      {30, 1, 346, 283, 376, 328},
      {31, 1, 378, 108, 409, 163},
      {32, 1, 435, 108, 466, 163},
      {33, 1, 138, 62, 214, 84},
      {33, 1, 155, 79, 191, 98},
      {34, 1, 356, 48, 388, 80},
      {34, 1, 338, 29, 413, 51},
      {35, 1, 278, 352, 353, 374},
      {35, 1, 263, 348, 335, 377},
      {36, 1, 289, 248, 326, 271},
      {37, 1, 35, 47, 104, 72},
      {37, 1, 51, 83, 82, 88},
      {37, 1, 35, 67, 91, 88},
      {38, 1, 267, 292, 321, 325},
      {39, 1, 37, 107, 84, 207},
      {39, 1, 62, 161, 98, 207},
      {40, 1, 416, 135, 429, 165},
      {41, 1, 407, 179, 481, 322},
      {42, 1, 331, 233, 385, 255},
      {42, 1, 339, 229, 379, 257},
  };
  return v;
}

// A 3 x 5 pixel digit, for the numbers on the place labels.
inline void digit(Canvas& c, int x, int y, int d, paint::Rgba col) {
  static const char* const glyph[10] = {"111101101101111", "010110010010111", "111001111100111", "111001111001111",
                                        "101101111001001", "111100111001111", "111100111101111", "111001001001001",
                                        "111101111101111", "111101111001111"};
  for (int i = 0; i < 15; ++i)
    if (glyph[d][i] == '1') c.rect(x + i % 3, y + i / 3, x + i % 3 + 1, y + i / 3 + 1, col);
}

// Group 13, free movement: the school building's map (0) and the grounds' map (1), each with the
// places its hit rectangles name; the highlights (2-44) and labels (46-88) of the places; the help
// labels and rows, the pointers, the overlays, the markers and the place panel's pieces.
inline ScreenGroup free_move_group() {
  ScreenGroup g{13, true, {}, {}};
  auto map = [&](int m) {
    Canvas c(256, 256);
    if (m == 0) {
      c.rect(0, 0, 256, 224, rgb(40, 44, 60));
      for (int y = 0; y < 224; y += 8) c.rect(0, y, 256, y + 1, rgb(48, 52, 70));
    } else {
      c.vgrad(0, 0, 256, 224, rgb(70, 120, 70), rgb(60, 100, 60));
      for (int i = 0; i < 80; ++i) c.disc(paint::hash(i, 7, 3) * 256, paint::hash(i, 8, 3) * 224, 3, rgb(40, 90, 45));
    }
    for (const PlaceRect& r : place_rects()) {
      if (r.map != m) continue;
      const paint::Rgba fill = rgb(int(90 + (r.id * 37) % 120), int(90 + (r.id * 53) % 110), int(100 + (r.id * 71) % 120));
      c.rect(r.x0 / 2, r.y0 / 2, (r.x1 + 1) / 2, (r.y1 + 1) / 2, rgb(20, 20, 28));
      c.rect(r.x0 / 2 + 1, r.y0 / 2 + 1, (r.x1 + 1) / 2 - 1, (r.y1 + 1) / 2 - 1, fill);
    }
    return c;
  };
  Canvas labels(256, 256), parts(256, 256), panel(256, 256);
  for (int id = 0; id < 43; ++id) {
    const int x = (id % 5) * 48, y = (id / 5) * 16;
    labels.rect(x, y, x + 44, y + 12, rgb(250, 250, 240));
    labels.rect(x + 1, y + 1, x + 43, y + 11, rgb(30, 60, 110));
    if (id >= 10) digit(labels, x + 16, y + 3, id / 10, rgb(255, 255, 255));
    digit(labels, x + 21, y + 3, id % 10, rgb(255, 255, 255));
  }
  // parts: highlight glow (0,0 16x16), pointers, markers, help plates, overlays.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) parts.at(x, y) = {255, 255, 255, 110};
  parts.poly({16, 0, 16, 14, 20, 10, 24, 18, 26, 17, 22, 9, 28, 9}, rgb(255, 255, 255));  // arrow
  parts.disc(40, 8, 6, rgb(255, 220, 170));                                                // hand
  parts.rect(36, 0, 40, 8, rgb(255, 220, 170));
  parts.disc(56, 8, 6, rgb(255, 210, 40));  // marker: somebody waits
  parts.rect(55, 4, 57, 9, rgb(40, 30, 0));
  parts.disc(72, 8, 6, rgb(150, 150, 150));  // marker: everybody talked to
  for (int k = 0; k < 6; ++k) {              // help plates
    parts.rect(0, 20 + k * 14, 120, 32 + k * 14, rgb(10, 20, 40, 220));
    parts.rect(0, 20 + k * 14, 120, 21 + k * 14, rgb(120, 180, 255));
    parts.disc(8, float(26 + k * 14), 3, k < 3 ? rgb(255, 200, 80) : rgb(120, 220, 140));
  }
  parts.rect(130, 20, 146, 36, rgb(240, 150, 60, 70));   // afternoon overlay
  parts.rect(150, 20, 166, 36, rgb(255, 255, 255, 24));  // map overlay
  // The panel: its backgrounds, the description box, the chart's lines, the two cursors.
  panel.rect(0, 0, 120, 90, rgb(250, 245, 230, 235));
  panel.rect(0, 0, 120, 2, rgb(120, 90, 60));
  panel.rect(124, 0, 244, 60, rgb(250, 245, 230, 235));
  panel.rect(124, 0, 244, 2, rgb(120, 90, 60));
  panel.rect(0, 96, 110, 114, rgb(90, 60, 40));  // title bar
  panel.rect(2, 98, 108, 112, rgb(230, 200, 140));
  for (int k = 0; k < 10; ++k) panel.rect(120 + (k % 5) * 26, 96 + (k / 5) * 10, 144 + (k % 5) * 26, 99 + (k / 5) * 10, rgb(180, 60, 60));
  panel.rect(0, 120, 112, 138, rgb(255, 80, 80));
  for (int y = 122; y < 136; ++y) for (int x = 2; x < 110; ++x) panel.at(x, y) = {0, 0, 0, 0};
  panel.rect(120, 120, 192, 212, rgb(255, 80, 80));
  for (int y = 122; y < 210; ++y) for (int x = 122; x < 190; ++x) panel.at(x, y) = {0, 0, 0, 0};
  g.sheets = {map(0), map(1), labels, parts, panel};
  g.pics.push_back({0, {0, 0, 0, 256, 224, 512, 448, 0, 0}});
  g.pics.push_back({1, {1, 0, 0, 256, 224, 512, 448, 0, 0}});
  for (int id = 0; id < 43; ++id) {
    int w = 40, h = 24;
    for (const PlaceRect& r : place_rects())
      if (r.id == (id == 19 ? 16 : id)) {
        w = r.x1 - r.x0 + 8;
        h = r.y1 - r.y0 + 8;
        break;
      }
    g.pics.push_back({2 + id, {3, 0, 0, 16, 16, float(w), float(h), 0, 0}});
    const int src = id == 19 ? 16 : id;
    g.pics.push_back({46 + id, {2, (src % 5) * 48, (src / 5) * 16, 44, 12, 44, 12, 0, 0}});
  }
  for (int k = 0; k < 3; ++k) g.pics.push_back({90 + k, {3, 0, 20 + k * 14, 120, 12, 120, 12, 0, 0}});
  g.pics.push_back({94, {4, 0, 96, 110, 18, 220, 36, 0, 0}});
  g.pics.push_back({95, {4, 0, 0, 120, 90, 240, 380, 0, 0}});
  g.pics.push_back({96, {4, 124, 0, 120, 60, 240, 100, 0, 0}});
  g.pics.push_back({97, {4, 124, 0, 120, 60, 240, 260, 0, 0}});
  g.pics.push_back({98, {4, 0, 0, 120, 90, 240, 200, 0, 0}});
  g.pics.push_back({99, {4, 0, 0, 120, 90, 240, 200, 0, 0}});
  for (int k = 0; k < 10; ++k) g.pics.push_back({100 + k, {4, 120 + (k % 5) * 26, 96 + (k / 5) * 10, 24, 3, 48, 4, 0, 0}});
  g.pics.push_back({110, {4, 0, 120, 112, 18, 224, 36, 0, 0}});
  g.pics.push_back({111, {4, 120, 120, 72, 92, 72, 92, 0, 0}});
  for (int k = 0; k < 6; ++k) g.pics.push_back({161 + k, {3, 0, 20 + (k % 3) * 14, 120, 12, 120, 12, 0, 0}});
  g.pics.push_back({167, {3, 16, 0, 14, 18, 14, 18, 0, 0}});
  g.pics.push_back({168, {3, 33, 0, 14, 16, 14, 16, 7, 0}});
  g.pics.push_back({171, {3, 130, 20, 16, 16, 512, 233, 0, 0}});
  g.pics.push_back({172, {3, 150, 20, 16, 16, 512, 448, 0, 0}});
  g.pics.push_back({173, {3, 49, 1, 14, 14, 14, 14, 7, 7}});
  g.pics.push_back({174, {3, 65, 1, 14, 14, 14, 14, 7, 7}});
  std::sort(g.pics.begin(), g.pics.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return g;
}

// Group 45, the titles of free movement: the lunch break (9 over 8) and the afternoon (10).
inline ScreenGroup free_move_title_group() {
  ScreenGroup g{45, true, {}, {}};
  Canvas c(256, 256);
  c.rect(0, 0, 256, 40, rgb(240, 200, 80, 230));
  c.rect(4, 4, 252, 36, rgb(255, 250, 220, 230));
  for (int k = 0; k < 8; ++k) c.disc(float(24 + 30 * k), 20, 8, rgb(240, 160, 60));
  c.rect(0, 48, 256, 88, rgb(60, 40, 90, 230));
  for (int k = 0; k < 8; ++k) c.disc(float(24 + 30 * k), 68, 8, rgb(250, 220, 150));
  c.ring(128, 160, 30, 40, rgb(255, 220, 120));
  g.sheets = {c};
  g.pics.push_back({8, {0, 88, 120, 80, 80, 160, 160, 80, 80}});
  g.pics.push_back({9, {0, 0, 0, 256, 40, 384, 60, 192, 30}});
  g.pics.push_back({10, {0, 0, 48, 256, 40, 384, 60, 192, 30}});
  return g;
}

// Group 25, the characters' pictures on the place panel (character c at animation (c - 1) x 3).
inline ScreenGroup character_group() {
  ScreenGroup g{25, true, {}, {}};
  Canvas c(256, 256);
  for (int k = 0; k < 40; ++k) {
    const int x = (k % 8) * 32, y = (k / 8) * 44;
    const paint::Rgba body = rgb(int(60 + (k * 47) % 180), int(60 + (k * 29) % 160), int(80 + (k * 61) % 170));
    c.rect(x, y, x + 32, y + 44, rgb(230, 230, 235));
    c.disc(float(x + 16), float(y + 14), 8, rgb(245, 215, 185));
    c.rect(x + 10, y + 6, x + 22, y + 10, rgb(int(40 + (k * 13) % 120), 30, 20));
    c.poly({float(x + 4), float(y + 44), float(x + 8), float(y + 24), float(x + 24), float(y + 24), float(x + 28), float(y + 44)}, body);
  }
  g.sheets = {c};
  for (int k = 0; k < 40; ++k) g.pics.push_back({k * 3, {0, (k % 8) * 32, (k / 8) * 44, 32, 44, 64, 88, 0, 0}});
  return g;
}

// The scenes' weather: group 1 gains the cherry petal (100) and the same petal turned the other way
// (101) over its generic pictures; group 26's first picture is the snowflake.
inline Canvas petal_sheet() {
  Canvas c(256, 256);
  auto petal = [&](int ox, bool flip) {
    const auto X = [&](float x) { return float(ox) + (flip ? 32.0f - x : x); };
    c.poly({X(4), 18, X(10), 8, X(20), 5, X(28), 9, X(24), 15, X(28), 22, X(18), 27, X(9), 25}, rgb(250, 190, 210));
    c.poly({X(10), 16, X(20), 10, X(25), 12, X(19), 18, X(11), 20}, rgb(255, 225, 235));
    c.line(X(6), 18, X(18), 15, 1.2f, rgb(225, 120, 160));
    c.disc(X(26), 15, 1.5f, rgb(215, 100, 140));
  };
  petal(0, false);
  petal(32, true);
  return c;
}
inline ScreenGroup petal_group() {
  ScreenGroup g{1, false, {}, {}};
  g.sheets = {petal_sheet()};
  g.pics.push_back({100, {0, 0, 0, 32, 32, 24, 24, 12, 12}});
  g.pics.push_back({101, {0, 32, 0, 32, 32, 24, 24, 12, 12}});
  return g;
}
inline ScreenGroup snow_group() {
  ScreenGroup g{26, false, {}, {}};
  Canvas c(256, 256);
  c.disc(16, 16, 14, rgb(230, 240, 255, 150));
  c.disc(16, 16, 10, rgb(248, 252, 255, 235));
  for (int k = 0; k < 3; ++k) {
    static const float dx[3] = {12, 6, -6}, dy[3] = {0, 10.4f, 10.4f};
    c.line(16 - dx[k], 16 - dy[k], 16 + dx[k], 16 + dy[k], 1.6f, rgb(255, 255, 255));
  }
  g.sheets = {c};
  g.pics.push_back({0, {0, 0, 0, 32, 32, 48, 48, 24, 24}});
  return g;
}

inline const std::vector<ScreenGroup>& all() {
  static const std::vector<ScreenGroup> groups = [] {
    std::vector<ScreenGroup> v;
    v.push_back(title_group());
    v.push_back(title_centre_group());
    v.push_back(shared_2d_group());
    v.push_back(name_keyboard_group());
    v.push_back(hub_group());
    v.push_back(room_group());
    v.push_back(free_move_group());
    v.push_back(free_move_title_group());
    v.push_back(character_group());
    v.push_back(petal_group());
    v.push_back(snow_group());
    v.push_back(items_blbrd::panel_group<ScreenGroup, Pic>());
    v.push_back(items_blbrd::evitem_group<ScreenGroup, Pic>());
    v.push_back(items_blbrd::handover_group<ScreenGroup, Pic>());
    v.push_back(shops_blbrd::status_group<ScreenGroup, Pic>());
    v.push_back(shops_blbrd::zudi_group<ScreenGroup, Pic>());
    v.push_back(shops_blbrd::trade_group<ScreenGroup, Pic>());
    v.push_back(shops_blbrd::store_group<ScreenGroup, Pic>());
    v.push_back(shops_blbrd::collect_group<ScreenGroup, Pic>());
    v.push_back(pda_blbrd::pda_group<ScreenGroup, Pic>());
    v.push_back(pda_blbrd::guild_access_group<ScreenGroup, Pic>());
    v.push_back(pda_blbrd::guild_group<ScreenGroup, Pic>());
    v.push_back(pda_blbrd::quest_group<ScreenGroup, Pic>());
    v.push_back(pda_blbrd::memo_get_group<ScreenGroup, Pic>());
    for (int e : {54, 55, 56}) v.push_back(pda_blbrd::enemy_group<ScreenGroup, Pic>(e));
    v.push_back(album_blbrd::album_group<ScreenGroup, Pic>());
    return v;
  }();
  return groups;
}

inline const ScreenGroup* find(int group) {
  for (const ScreenGroup& g : all())
    if (g.group == group) return &g;
  return nullptr;
}

// Groups that the game names somewhere and whose animations are therefore not taken.
inline bool named_group(int g) {
  static const std::set<int> named = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 13, 14, 15, 16, 17, 19,
                                      20, 21, 24, 25, 26, 28, 36, 45, 53, 59, 88, 89, 90, 91, 93, 94, 106};
  return named.count(g) != 0;
}

// The sheet of list position i of a screen group's texture list (appended groups: positions after
// the generic sheets); empty when it is a generic sheet.
inline std::vector<std::uint8_t> sheet(int group, int position, int genericSheets) {
  const ScreenGroup* g = find(group);
  if (!g) return {};
  const int k = g->replace ? position : position - genericSheets;
  if (k < 0 || k >= int(g->sheets.size())) return {};
  return g->sheets[size_t(k)].tmxExact();
}

// Puts the screen groups into the generic tables and evens out the totals.
template <typename Group, typename Frame>
void apply(std::vector<Group>& groups, int anims, int frames) {
  std::vector<std::pair<int, int>> still;  // (group, animation) of single-cell pictures
  for (const ScreenGroup& sg : all()) {
    Group& G = groups[size_t(sg.group)];
    // A replacing group keeps the names of its texture list (its sheets take the first places, and
    // places beyond them keep generic sheets); an appending group adds its sheets after the list.
    const int base = sg.replace ? 0 : int(G.names.size());
    while (int(G.names.size()) < base + int(sg.sheets.size())) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "BLBRD/GRP%03d/GP%03d_%02d", sg.group, sg.group, int(G.names.size()));
      G.names.push_back(buf);
    }
    if (sg.replace) G.anims.clear();
    for (const auto& [a, p] : sg.pics) {
      // A gap below a picture's number is filled with copies of the group's first picture.
      while (int(G.anims.size()) < a) G.anims.push_back({G.anims.empty() ? Frame{} : G.anims[0][0]});
      std::vector<Frame> fs;
      for (int f = 0; f < p.frames; ++f) {
        Frame fr{};
        fr.texture = std::uint16_t(base + p.sheet);
        fr.w = p.w, fr.h = p.h, fr.px = p.px, fr.py = p.py;
        const float sx = float(p.sx + f * p.sw);
        fr.u0 = sx / 256.0f, fr.v0 = float(p.sy) / 256.0f;
        fr.u1 = (sx + float(p.sw)) / 256.0f, fr.v1 = float(p.sy + p.sh) / 256.0f;
        fr.blend = p.blend;
        fr.alpha = p.alpha;
        fr.duration = p.frames > 1 ? 2 : 0;
        fs.push_back(fr);
      }
      if (size_t(a) < G.anims.size()) G.anims[size_t(a)] = fs;
      else G.anims.push_back(fs);
      if (p.frames == 1 && p.blend == 0) still.push_back({sg.group, a});
    }
  }
  auto count = [&](int* a, int* f) {
    *a = *f = 0;
    for (const Group& G : groups) {
      *a += int(G.anims.size());
      for (const auto& an : G.anims) *f += int(an.size());
    }
  };
  int a = 0, f = 0;
  count(&a, &f);
  // Too many animations: the tails of unnamed groups give theirs up, the last group first and down to
  // 8 before the next one gives any, so that the low groups keep their pictures as the screens grow.
  for (int g = int(groups.size()) - 1; g >= 0 && a > anims; --g) {
    if (named_group(g) || find(g)) continue;
    while (a > anims && groups[size_t(g)].anims.size() > 8) {
      f -= int(groups[size_t(g)].anims.back().size());
      groups[size_t(g)].anims.pop_back();
      --a;
    }
  }
  // Still too many: named groups give up the tails past the highest animation that any screen,
  // script or table of the game asks of them (the rocks 1-4 of group 106, the 14 carousel sprites of
  // group 28, group 1 up to the list opening 108, group 0 up to the mail icon 101), in this order.
  static const std::pair<int, int> kNamedNeed[] = {{106, 5}, {28, 14}, {1, 109}, {0, 102}};
  for (const auto& [g, need] : kNamedNeed)
    while (a > anims && int(groups[size_t(g)].anims.size()) > need) {
      f -= int(groups[size_t(g)].anims.back().size());
      groups[size_t(g)].anims.pop_back();
      --a;
    }
  // Too few animations: screen groups that replaced a larger generic group repeat their last picture.
  for (size_t k = 0; a < anims; k = (k + 1) % all().size()) {
    Group& G = groups[size_t(all()[k].group)];
    G.anims.push_back({G.anims.back()[0]});
    f += 1;
    ++a;
  }
  // Too many frames: multi-frame animations of unnamed groups lose their last frames.
  for (int g = int(groups.size()) - 1; g >= 0 && f > frames; --g) {
    if (named_group(g) || find(g)) continue;
    for (auto& an : groups[size_t(g)].anims)
      while (an.size() > 1 && f > frames) an.pop_back(), --f;
  }
  // Too few frames: still pictures are held for more frames.
  for (const auto& [g, n] : still) {
    auto& an = groups[size_t(g)].anims[size_t(n)];
    while (f < frames && an.size() < 63) an.push_back(an[0]), ++f;
  }
}

}  // namespace screens_blbrd
