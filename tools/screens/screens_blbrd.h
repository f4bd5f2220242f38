// The game screens' billboard pictures: the groups of the title (88, 91), painted here instead of the
// generic tile sheets. A screen group either replaces a group's sheets and animations whole or
// appends its pictures after the group's generic animations. The totals of the tables stay what they
// must be: animations that a screen group adds are taken from the tails of groups that no screen
// names, and the frame count is evened out by holding still pictures for more frames (a still
// picture looks the same whatever its frame count).
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "screens/paint.h"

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
  return g;
}

inline const std::vector<ScreenGroup>& all() {
  static const std::vector<ScreenGroup> groups = [] {
    std::vector<ScreenGroup> v;
    v.push_back(title_group());
    v.push_back(title_centre_group());
    v.push_back(shared_2d_group());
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
  static const std::set<int> named = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 13, 14, 15, 17, 19,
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
  return g->sheets[size_t(k)].tmx();
}

// Puts the screen groups into the generic tables and evens out the totals.
template <typename Group, typename Frame>
void apply(std::vector<Group>& groups, int anims, int frames) {
  std::vector<std::pair<int, int>> still;  // (group, animation) of single-cell pictures
  for (const ScreenGroup& sg : all()) {
    Group& G = groups[size_t(sg.group)];
    const int base = sg.replace ? 0 : int(G.names.size());
    if (sg.replace) G.names.clear();
    for (size_t i = 0; i < sg.sheets.size(); ++i) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "BLBRD/GRP%03d/GP%03d_%02d", sg.group, sg.group, int(base + int(i)));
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
  // Too many animations: the tails of unnamed groups give theirs up, one at a time from the last group.
  for (int g = int(groups.size()) - 1; a > anims; g = g == 0 ? int(groups.size()) - 1 : g - 1) {
    if (named_group(g) || find(g) || groups[size_t(g)].anims.size() <= 8) continue;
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
