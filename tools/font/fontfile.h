// Writes font images: the 20-byte header (magic 0x0131A366, glyph count, bytes per glyph, palette
// offset 20, glyph offset 84), a 16-entry RGBA palette (alpha in the console's 0-128 range) and the
// 4-bit glyph images, two pixels a byte with the left pixel in the low nibble.
#pragma once
#include <cstdint>
#include <vector>

namespace fontfile {

constexpr std::uint32_t MAGIC = 0x0131A366;
constexpr std::uint32_t HEADER = 20;
constexpr std::uint32_t PALETTE = 64;

inline void put32(std::vector<std::uint8_t>& v, std::uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(std::uint8_t(x >> (8 * i)));
}

// White glyphs whose index is their coverage: entry i has alpha i * 128 / 15; entry 0 is clear.
inline std::vector<std::uint8_t> default_palette() {
  std::vector<std::uint8_t> p;
  for (int i = 0; i < 16; ++i) {
    std::uint8_t c = i ? 255 : 0;
    p.insert(p.end(), {c, c, c, std::uint8_t(i * 128 / 15)});
  }
  return p;
}

// glyphs: one cell of indices (0-15) per glyph, cw x ch each.
inline std::vector<std::uint8_t> write(const std::vector<std::vector<std::uint8_t>>& glyphs, int cw, int ch) {
  std::vector<std::uint8_t> out;
  std::uint32_t bpg = std::uint32_t(cw * ch / 2);
  put32(out, MAGIC);
  put32(out, std::uint32_t(glyphs.size()));
  put32(out, bpg);
  put32(out, HEADER);
  put32(out, HEADER + PALETTE);
  std::vector<std::uint8_t> pal = default_palette();
  out.insert(out.end(), pal.begin(), pal.end());
  for (const auto& g : glyphs)
    for (int i = 0; i < cw * ch; i += 2) out.push_back(std::uint8_t((g[size_t(i)] & 15) | ((g[size_t(i + 1)] & 15) << 4)));
  return out;
}

}  // namespace fontfile
