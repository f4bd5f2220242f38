// Paints the billboard groups' image sheets and packs them, one pack per group: "BLBRD/B_GPnnn.BIN"
// holding "GRPnnn/GPnnn_mm.tmx" for each name of the group's texture list, so that the texture names
// of the compiled-in tables ("BLBRD/GRPnnn/GPnnn_mm") resolve to members of the loaded pack.
//
// A sheet is a 256 x 256 4-bit TMX image. Its upper band (rows 0-95) is a framed panel, the piece
// that dialog frames and windows cut out; below it lie 8 x 5 tiles of 32 x 32 pixels, each with its
// own colour, a dark rim and a light corner mark at its top left, so that a tile's orientation shows
// when a frame rotates it. Every frame rectangle of the tables falls on painted pixels.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "blbrd/blbrd_tables.h"
#include "font/tmxfile.h"
#include "pack/pack_writer.h"

namespace blbrd_sheets {

constexpr int SIZE = 256;
constexpr int PANEL = 96;  // rows of the upper panel
constexpr int TILE = 32;

// 16 colours: 0 clear, 1 rim, 2 light mark, 3 panel fill, 4 panel inner line, 5-15 tile colours.
inline std::vector<std::uint8_t> palette(int group, int sheet) {
  std::vector<std::uint8_t> p(16 * 4, 0);
  auto set = [&](int i, int r, int g, int b, int a) {
    p[size_t(i) * 4 + 0] = std::uint8_t(r);
    p[size_t(i) * 4 + 1] = std::uint8_t(g);
    p[size_t(i) * 4 + 2] = std::uint8_t(b);
    p[size_t(i) * 4 + 3] = std::uint8_t(a);
  };
  set(0, 0, 0, 0, 0);
  set(1, 24, 24, 40, 255);
  set(2, 250, 250, 240, 255);
  set(3, 32, 56, 120, 208);
  set(4, 150, 190, 255, 255);
  // Tile colours walk round the hue circle; each group and sheet starts at another place so that
  // sheets differ at a glance.
  static const std::uint8_t hues[11][3] = {{230, 60, 60},  {240, 140, 40}, {230, 210, 50}, {140, 210, 60},
                                           {50, 180, 90},  {50, 200, 190}, {60, 140, 230}, {100, 90, 220},
                                           {170, 80, 210}, {220, 80, 160}, {160, 160, 160}};
  const int shift = (group * 3 + sheet) % 11;
  for (int i = 0; i < 11; ++i) {
    const std::uint8_t* h = hues[(i + shift) % 11];
    set(5 + i, h[0], h[1], h[2], 255);
  }
  return p;
}

// One palette index per pixel, row after row.
inline std::vector<std::uint8_t> pixels(int group, int sheet) {
  std::vector<std::uint8_t> px(size_t(SIZE) * SIZE, 0);
  auto at = [&](int x, int y) -> std::uint8_t& { return px[size_t(y) * SIZE + size_t(x)]; };
  // The panel: a rim, a fill and an inner line two pixels inside the rim.
  for (int y = 0; y < PANEL; ++y)
    for (int x = 0; x < SIZE; ++x) {
      const int edge = std::min(std::min(x, SIZE - 1 - x), std::min(y, PANEL - 1 - y));
      at(x, y) = edge < 2 ? 1 : edge == 4 ? 4 : 3;
    }
  for (int ty = 0; ty < (SIZE - PANEL) / TILE; ++ty)
    for (int tx = 0; tx < SIZE / TILE; ++tx) {
      const std::uint8_t fill = std::uint8_t(5 + (tx + ty * 3 + group + sheet) % 11);
      for (int y = 0; y < TILE; ++y)
        for (int x = 0; x < TILE; ++x) {
          std::uint8_t c = fill;
          if (x == 0 || y == 0 || x == TILE - 1 || y == TILE - 1) c = 1;
          else if (x + y < 10 && x > 1 && y > 1) c = 2;  // the corner mark
          else if ((x - 16) * (x - 16) + (y - 16) * (y - 16) < 30) c = 1;  // the tile's centre dot
          at(tx * TILE + x, PANEL + ty * TILE + y) = c;
        }
    }
  return px;
}

inline std::vector<std::uint8_t> sheet_tmx(int group, int sheet) {
  return tmxfile::write_indexed(SIZE, SIZE, 4, pixels(group, sheet), palette(group, sheet));
}

// The member name of a texture name: "BLBRD/GRP000/GP000_00" -> "GRP000/GP000_00.tmx".
inline std::string member_name(const std::string& texture) {
  const std::string prefix = "BLBRD/";
  std::string m = texture.compare(0, prefix.size(), prefix) == 0 ? texture.substr(prefix.size()) : texture;
  return m + ".tmx";
}

struct PackFile {
  std::string volume_path;  // "BLBRD/B_GP000.BIN"
  std::vector<std::uint8_t> bytes;
};

// Every group's pack. Empty on error, with the reason in *err.
inline std::vector<PackFile> packs(std::string* err = nullptr) {
  std::vector<PackFile> out;
  const std::vector<blbrd_tables::Group> groups = blbrd_tables::build();
  for (int g = 0; g < blbrd_tables::GROUPS; ++g) {
    std::vector<pack::Member> members;
    const std::vector<int> numbers = blbrd_tables::sheet_numbers(g);
    const auto& names = groups[size_t(g)].names;
    for (size_t i = 0; i < names.size(); ++i) {
      std::vector<std::uint8_t> own = screens_blbrd::sheet(g, int(i), int(numbers.size()));
      members.push_back({member_name(names[i]), own.empty() ? sheet_tmx(g, numbers[i]) : own});
    }
    char path[32];
    std::snprintf(path, sizeof path, "BLBRD/B_GP%03d.BIN", g);
    std::vector<std::uint8_t> bytes = pack::write(members, err);
    if (bytes.empty()) return {};
    out.push_back({path, std::move(bytes)});
  }
  return out;
}

}  // namespace blbrd_sheets
