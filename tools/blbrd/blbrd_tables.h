// The billboard groups' animation tables: 110 groups of 1 to 30 image sheets, 2,312 animations of 1
// to 63 frames, 5,133 frames in all. Shared by the table generator and the sheet writer so that every
// frame's rectangle is drawn on the sheet it names.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace blbrd_tables {

constexpr int GROUPS = 110;
constexpr int ANIMS = 2312;
constexpr int FRAMES = 5133;

struct Frame {
  std::uint16_t duration, texture;
  float w, h, px, py, u0, v0, u1, v1, rot;
  std::uint32_t blend;
  float alpha;
};
struct Group {
  std::vector<std::string> names;         // texture names in list order
  std::vector<std::vector<Frame>> anims;  // frames of each animation
};

inline int sheet_count(int g) {
  if (g == 0) return 4;  // the dialog pieces and the scroll bar's sheet 03
  if (g == 14) return 30;
  if (g == 2) return 16;
  if (g == 13) return 14;
  return 1 + (g * 7) % 12;
}

// Sheet numbers of a group's list: positions are not the numbers (group 2 keeps sheets 14 and 15 at
// positions 6 and 9, group 13 jumps from 11 to 56).
inline std::vector<int> sheet_numbers(int g) {
  int n = sheet_count(g);
  std::vector<int> v;
  if (g == 2) return {0, 1, 2, 3, 4, 5, 14, 6, 7, 15, 8, 9, 10, 11, 12, 13};
  for (int i = 0; i < n; ++i) v.push_back(g == 13 && i >= 12 ? 56 + (i - 12) : i);
  return v;
}

inline int anim_count(int g) {
  switch (g) {
    case 0: return 120;
    case 1: return 120;
    case 2: return 80;
    case 3: return 70;
    default: return 18 + (g - 4 < 14 ? 1 : 0);
  }
}

// A few animations are the widgets' pieces and have fixed shapes; the rest are tiles of their sheet.
inline Frame frame_of(int g, int a, int f, int sheets, int global) {
  Frame fr{0, 0, 24, 24, 0, 0, 0, 0, 0.094f, 0.094f, 0, 0, 1.0f};
  if (g == 0 && a == 0 && f == 0) return fr;
  auto rect = [&](float x, float y, float w, float h, bool centre) {
    fr.w = w, fr.h = h;
    fr.u0 = x / 256.0f, fr.v0 = y / 256.0f, fr.u1 = (x + w) / 256.0f, fr.v1 = (y + h) / 256.0f;
    if (centre) fr.px = w / 2, fr.py = h / 2;
  };
  // Draws the rectangle just cut at another size on screen, keeping its pivot at the centre.
  auto stretch = [&](float w, float h) { fr.w = w, fr.h = h, fr.px = w / 2, fr.py = h / 2; };
  const int cell = (a * 7 + f * 3) % 48;
  const float cx = float((cell % 8) * 32), cy = float(96 + (cell / 8) * 32) > 224 ? 224.0f : float(96 + (cell / 8) * 32);
  fr.texture = std::uint16_t((a + f) % sheets);
  rect(cx, cy, 24.0f + float(8 * (a % 2)), 24.0f + float(8 * ((a / 2) % 2)), (a % 3) == 1);
  // Dialog pieces of group 0 on its first sheet's upper part. The message dialog prints its message
  // 61 pixels above its centre and its answers 43 below, so the box and its frame are the panel
  // stretched to hold both lines; the answer cursor is a see-through glow over the chosen word
  // (centred 9 pixels below the answer's top), cut from a tile's plain fill.
  if (g == 0 && a >= 11 && a <= 13) fr.texture = 0, rect(0, 0, 248, 88, true), fr.alpha = 0.9f, stretch(248, 150);
  if (g == 0 && a == 16) fr.texture = 0, rect(0, 0, 256, 92, true), stretch(256, 158);
  if (g == 0 && a == 30) fr.texture = 0, rect(248, 228, 4, 24, true), fr.alpha = 0.45f, stretch(60, 24);
  if (g == 0 && a == 38) fr.texture = 0, rect(float(32 * f), 128, 32, 32, true), fr.rot = float(90 * f);
  if (g == 0 && a == 94) fr.texture = 0, rect(192, 224, 32, 32, true);
  // Glows: additive frames, drawn in the second sweep.
  if (a % 17 == 5 || (g == 0 && a == 30)) fr.blend = 2;
  if (global % 331 == 7 && fr.blend != 2) fr.blend = 4;
  if (a % 13 == 4) fr.rot = float((a / 13) % 2 ? 90 : 180);
  if (a % 29 == 9) fr.rot = -90;
  if (a % 23 == 8) fr.alpha = 0.5f;
  if (f % 4 == 2) fr.duration = 1;
  return fr;
}

}  // namespace blbrd_tables

#include "screens/screens_blbrd.h"

namespace blbrd_tables {

inline std::vector<Group> build() {
  std::vector<Group> groups(GROUPS);
  int global = 0;
  int extraFrames = FRAMES - ANIMS;
  for (int g = 0; g < GROUPS; ++g) {
    Group& G = groups[size_t(g)];
    char buf[64];
    for (int n : sheet_numbers(g)) {
      std::snprintf(buf, sizeof buf, "BLBRD/GRP%03d/GP%03d_%02d", g, g, n);
      G.names.push_back(buf);
    }
    for (int a = 0; a < anim_count(g); ++a, ++global) {
      int frames = 1;
      if (g == 0 && a == 38) frames = 4;
      else if (global % 5 == 0) frames = 7;
      if (frames - 1 > extraFrames) frames = 1 + extraFrames;
      extraFrames -= frames - 1;
      std::vector<Frame> fs;
      for (int f = 0; f < frames; ++f) fs.push_back(frame_of(g, a, f, int(G.names.size()), global));
      G.anims.push_back(fs);
    }
  }
  // What is left of the frames goes to the first single-frame animations, one each.
  for (auto& G : groups)
    for (size_t a = 0; a < G.anims.size() && extraFrames > 0; ++a)
      if (G.anims[a].size() == 1 && !(&G == &groups[0] && a <= 40)) {
        Frame f = G.anims[a][0];
        f.texture = std::uint16_t((f.texture + 1) % G.names.size());
        G.anims[a].push_back(f);
        --extraFrames;
      }
  // The game screens' own pictures.
  screens_blbrd::apply<Group, Frame>(groups, ANIMS, FRAMES);
  return groups;
}

}  // namespace blbrd_tables
