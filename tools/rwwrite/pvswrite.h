// Writers of the visibility sub-chunks (0x12A): a world's flags and a sector's visibility map.
// Written from the file format, apart from the engine's reader.
#pragma once
#include <vector>

#include "rwwrite/rwwrite.h"

namespace rwwrite {

// A sector's: id, map length (the map's own unless told otherwise), a third word, the map.
inline std::vector<uint8_t> pvsSectorChunk(int32_t id, const std::vector<uint8_t>& map, int32_t third,
                                           int32_t mapLength = -1) {
  ChunkWriter w;
  w.begin(0x12A).i32(id).i32(mapLength == -1 ? int32_t(map.size()) : mapLength).i32(third);
  w.raw(map.data(), map.size()).end();
  return w.bytes();
}

inline std::vector<uint8_t> pvsWorldChunk(int32_t hasPVS, int32_t hooked) {
  ChunkWriter w;
  w.begin(0x12A).i32(hasPVS).i32(hooked).end();
  return w.bytes();
}

}  // namespace rwwrite
