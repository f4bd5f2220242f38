// Writes the hit-map file of an area: the header (a first halfword of 0, version 257, the map id,
// the layer count), a 16-byte record per layer (4 bytes of 0, width, height, x origin, floor level,
// z origin, 2 bytes of 0) and then each layer's cells row by row, 16 bytes each (type, parameter,
// door word, floor height as a float), all little-endian. Written from the format, apart from the
// game's reader.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "dungeon/dng_source.h"

namespace dng {

inline void put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
inline void put32(std::vector<uint8_t>& b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}

inline std::vector<uint8_t> hitMap(const Source& s) {
  std::vector<uint8_t> b;
  put16(b, 0);
  put16(b, 257);
  put16(b, uint32_t(s.area));
  put16(b, uint32_t(s.layers.size()));
  for (const Layer& l : s.layers) {
    put32(b, 0);
    put16(b, uint32_t(l.width));
    put16(b, uint32_t(l.heightCells));
    put16(b, uint32_t(uint16_t(int16_t(l.xOrigin))));
    put16(b, uint32_t(uint16_t(int16_t(l.level))));
    put16(b, uint32_t(uint16_t(int16_t(l.zOrigin))));
    put16(b, 0);
  }
  for (const Layer& l : s.layers)
    for (const Cell& c : l.cells) {
      put32(b, c.type);
      put32(b, c.param);
      put32(b, c.door);
      uint32_t h;
      std::memcpy(&h, &c.height, 4);
      put32(b, h);
    }
  return b;
}

}  // namespace dng
