// Writes the radar files of an area, one a layer: "3D/RADAR/NR%02d_%02d.BIN" (area, layer), 54 rows of
// 54 cells of two little-endian words A and B, written from the format apart from the game's reader.
//
// Every layer of the area of the same floor level is laid out by its world origin (column x + x
// origin, row y + z origin); where two overlap the file's own layer wins. A cell shows its map
// position in A (x, y, layer, area). Walls and the space between layers are no cells (type 253);
// floors are shaded by their height (type = 32 x shade + 16, shade 3 at height 0, one a unit, 0-7).
// Cells of the other layers carry the other-map bit; doors get marker 3, objects marker 1, and the
// source's radar lines add the rest.
#pragma once
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "dungeon/dng_source.h"
#include "dungeon/hitwrite.h"

namespace dng {

constexpr int kRadarSide = 54;

inline uint32_t radarShade(float height) {
  int shade = 3 + int(std::floor(height + 0.5f));
  shade = shade < 0 ? 0 : shade > 7 ? 7 : shade;
  return uint32_t(32 * shade + 16);
}

inline bool radarFloor(const Cell& c) { return !wallBox(c) && !(c.type & SPECIAL) && !(c.type & DROP); }

// The words of one layer's cell on the radar of `own`.
inline void radarWords(const Source& s, int layer, const Cell& c, int x, int y, bool own, uint32_t* a, uint32_t* b) {
  *a = uint32_t(s.area & 0xFF) << 20 | uint32_t(layer & 15) << 16 | uint32_t(y & 255) << 8 | uint32_t(x & 255);
  *b = (radarFloor(c) ? radarShade(c.height) : 253u) << 24;
  if (c.ch == 'D') *a |= 1u << 30;
  if (c.ch == 'O') *a |= 1u << 28;
  *a |= c.radarA;
  *b |= c.radarB;
  if (!own) *b |= 1u << 20;
}

// The file of one layer, or empty with `err` set when a layer does not fit the 54 x 54 cells.
inline std::vector<uint8_t> radarFile(const Source& s, int layer, std::string* err) {
  std::vector<uint32_t> a(kRadarSide * kRadarSide, 0), b(kRadarSide * kRadarSide, 253u << 24);
  std::vector<bool> ownCell(a.size(), false);
  const int level = s.layers[size_t(layer)].level;
  for (int pass = 0; pass < 2; ++pass)
    for (size_t li = 0; li < s.layers.size(); ++li) {
      const Layer& l = s.layers[li];
      const bool own = int(li) == layer;
      if (l.level != level || own != (pass == 1)) continue;
      for (int y = 0; y < l.heightCells; ++y)
        for (int x = 0; x < l.width; ++x) {
          const int row = y + l.zOrigin, col = x + l.xOrigin;
          if (row < 0 || col < 0 || row >= kRadarSide || col >= kRadarSide) {
            if (own) {
              *err = "layer " + std::to_string(li) + " does not fit the radar's 54 x 54 cells";
              return {};
            }
            continue;
          }
          const size_t i = size_t(row) * kRadarSide + size_t(col);
          radarWords(s, int(li), *l.at(x, y), x, y, own, &a[i], &b[i]);
        }
    }
  std::vector<uint8_t> out;
  out.reserve(a.size() * 8);
  for (size_t i = 0; i < a.size(); ++i) {
    put32(out, a[i]);
    put32(out, b[i]);
  }
  return out;
}

inline std::string radarPath(int area, int layer) {
  char name[64];
  std::snprintf(name, sizeof name, "3D/RADAR/NR%02d_%02d.BIN", area, layer);
  return name;
}

}  // namespace dng
