// Writer of engine stream files: nested chunks whose lengths are filled in when each chunk closes,
// each stamped with the library version 0x36003 and build 0xFFFF unless told otherwise. Used by the
// tests and the sample disc builder; it knows nothing of the engine's own reader.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace rwwrite {

constexpr uint32_t kVersion = 0x36003;
constexpr uint32_t kBuild = 0xFFFF;

// The packed library stamp of a chunk header.
inline uint32_t stamp(uint32_t version = kVersion, uint32_t build = kBuild) {
  return (((version - 0x30000) & 0x3FF00) << 14) | ((version & 0x3F) << 16) | (build & 0xFFFF);
}

class ChunkWriter {
 public:
  // Opens a chunk; its length is patched when end() closes it.
  ChunkWriter& begin(uint32_t type, uint32_t stampWord = stamp()) {
    u32(type);
    open_.push_back(bytes_.size());
    u32(0);
    u32(stampWord);
    return *this;
  }
  ChunkWriter& end() {
    size_t at = open_.back();
    open_.pop_back();
    uint32_t len = uint32_t(bytes_.size() - at - 8);
    for (int i = 0; i < 4; ++i) bytes_[at + i] = uint8_t(len >> (8 * i));
    return *this;
  }
  // A chunk header with an explicit (possibly false) length and no body.
  ChunkWriter& header(uint32_t type, uint32_t length, uint32_t stampWord = stamp()) {
    return u32(type).u32(length).u32(stampWord);
  }
  ChunkWriter& u8(uint8_t v) {
    bytes_.push_back(v);
    return *this;
  }
  ChunkWriter& u16(uint16_t v) { return u8(uint8_t(v)).u8(uint8_t(v >> 8)); }
  ChunkWriter& u32(uint32_t v) { return u16(uint16_t(v)).u16(uint16_t(v >> 16)); }
  ChunkWriter& i32(int32_t v) { return u32(uint32_t(v)); }
  ChunkWriter& f32(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    return u32(v);
  }
  ChunkWriter& raw(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    bytes_.insert(bytes_.end(), b, b + n);
    return *this;
  }
  // A string chunk: the characters, a terminator, zero padding to a multiple of 4.
  ChunkWriter& string(const std::string& s, uint32_t stampWord = stamp()) {
    begin(0x02, stampWord);
    raw(s.data(), s.size());
    size_t padded = (s.size() + 4) & ~size_t(3);
    for (size_t i = s.size(); i < padded; ++i) u8(0);
    return end();
  }
  // An empty extension chunk (no plugin data).
  ChunkWriter& emptyExtension() { return begin(0x03).end(); }

  const std::vector<uint8_t>& bytes() const { return bytes_; }
  std::vector<uint8_t>& bytes() { return bytes_; }
  size_t depth() const { return open_.size(); }

 private:
  std::vector<uint8_t> bytes_;
  std::vector<size_t> open_;
};

}  // namespace rwwrite
