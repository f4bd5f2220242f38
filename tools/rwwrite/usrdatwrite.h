// Writer of the user-data sub-chunk (0x11F) that goes inside an object's extension chunk: named
// arrays of integers, reals or strings. Written from the file format, apart from the engine's reader.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "rwwrite/rwwrite.h"

namespace rwwrite {

struct UserDataArray {
  std::optional<std::string> name;  // absent: written with length 0
  int32_t format = 1;               // 1 integers, 2 reals, 3 strings
  std::vector<int32_t> ints;
  std::vector<float> reals;
  std::vector<std::optional<std::string>> strings;  // absent: written with length 0

  int32_t count() const {
    return int32_t(format == 1 ? ints.size() : format == 2 ? reals.size() : strings.size());
  }
};

inline void userDataString(ChunkWriter& w, const std::optional<std::string>& s) {
  if (!s) {
    w.i32(0);
    return;
  }
  w.i32(int32_t(s->size() + 1)).raw(s->data(), s->size()).u8(0);
}

// The sub-chunk; an empty list writes nothing, as the engine writes no chunk for it.
inline void userData(ChunkWriter& w, const std::vector<UserDataArray>& arrays, uint32_t st = stamp()) {
  if (arrays.empty()) return;
  w.begin(0x11F, st).i32(int32_t(arrays.size()));
  for (const UserDataArray& a : arrays) {
    userDataString(w, a.name);
    w.i32(a.format).i32(a.count());
    for (int32_t v : a.ints) w.i32(v);
    for (float v : a.reals) w.f32(v);
    for (const auto& s : a.strings) userDataString(w, s);
  }
  w.end();
}

inline std::vector<uint8_t> userDataChunk(const std::vector<UserDataArray>& arrays) {
  ChunkWriter w;
  userData(w, arrays);
  return w.bytes();
}

}  // namespace rwwrite
