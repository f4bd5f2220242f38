// Writes pack files: entries of a 252-byte NUL-terminated member name, a little-endian 32-bit size
// and the member's data padded with zeros to a multiple of 64 bytes, ended by an entry whose name is
// empty (written as a whole 256-byte header of zeros).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace pack {

constexpr size_t NAME_SIZE = 252;
constexpr size_t HEADER_SIZE = 256;
constexpr size_t ALIGN = 64;

struct Member {
  std::string name;  // relative to the pack's folder; '/' or '\' separators
  std::vector<std::uint8_t> data;
};

inline void put32(std::vector<std::uint8_t>& out, size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + size_t(i)] = std::uint8_t(v >> (8 * i));
}

// Appends one entry. False (and nothing appended) when the name is empty, has no room for its
// terminator, or holds a NUL, or the data is too large for the size field.
inline bool append(std::vector<std::uint8_t>& out, const std::string& name, const std::uint8_t* data,
                   size_t size, std::string* err = nullptr) {
  auto fail = [&](const char* why) {
    if (err) *err = name + ": " + why;
    return false;
  };
  if (name.empty()) return fail("empty member name");
  if (name.size() >= NAME_SIZE) return fail("member name longer than 251 bytes");
  if (name.find('\0') != std::string::npos) return fail("member name holds a NUL");
  if (size > 0xFFFFFFFFu) return fail("member larger than 4 GB");
  size_t at = out.size();
  size_t padded = (size + ALIGN - 1) / ALIGN * ALIGN;
  out.resize(at + HEADER_SIZE + padded, 0);
  for (size_t i = 0; i < name.size(); ++i) out[at + i] = std::uint8_t(name[i]);
  put32(out, at + NAME_SIZE, std::uint32_t(size));
  for (size_t i = 0; i < size; ++i) out[at + HEADER_SIZE + i] = data[i];
  return true;
}

inline void finish(std::vector<std::uint8_t>& out) { out.resize(out.size() + HEADER_SIZE, 0); }

// A whole pack of the members, in order. Empty on error, with the reason in *err.
inline std::vector<std::uint8_t> write(const std::vector<Member>& members, std::string* err = nullptr) {
  std::vector<std::uint8_t> out;
  for (const Member& m : members)
    if (!append(out, m.name, m.data.data(), m.data.size(), err)) return {};
  finish(out);
  return out;
}

}  // namespace pack
