// Writes TMX images: the 64-byte header (kind 2, file size, "TMX0", palette count and format, width,
// height, pixel format), the palette in the console's order and the rows of pixels.
#pragma once
#include <cstdint>
#include <vector>

namespace tmxfile {

enum : std::uint8_t { PSMCT32 = 0, PSMCT24 = 1, PSMCT16 = 2, PSMT8 = 19, PSMT4 = 20 };

inline void put16(std::vector<std::uint8_t>& v, size_t at, std::uint32_t x) {
  v[at] = std::uint8_t(x);
  v[at + 1] = std::uint8_t(x >> 8);
}

// rgba: 32-bit pixels (psm PSMCT32) as R, G, B, A (A in the console's range 0-128 is kept as given);
// indices: one palette index per pixel for PSMT8 / PSMT4 with a 32-bit palette of 256 / 16 RGBA
// entries whose alpha is in the range 0-255 (written as 0-128).
inline std::vector<std::uint8_t> write_true(int w, int h, const std::vector<std::uint8_t>& rgba) {
  std::vector<std::uint8_t> v(64, 0);
  v[0] = 2;
  v[8] = 'T', v[9] = 'M', v[10] = 'X', v[11] = '0';
  put16(v, 18, std::uint32_t(w));
  put16(v, 20, std::uint32_t(h));
  v[22] = PSMCT32;
  // Grown first and copied into: GCC 12 at -O3 reports a false out-of-bounds copy for an insert
  // at the end of the 64-byte header.
  v.resize(64 + rgba.size());
  for (size_t i = 0; i < rgba.size(); ++i) v[64 + i] = rgba[i];
  std::uint32_t n = std::uint32_t(v.size());
  put16(v, 4, n);
  put16(v, 6, n >> 16);
  return v;
}

inline std::vector<std::uint8_t> write_indexed(int w, int h, int depth, const std::vector<std::uint8_t>& idx,
                                               const std::vector<std::uint8_t>& palette) {
  std::vector<std::uint8_t> v(64, 0);
  v[0] = 2;
  v[8] = 'T', v[9] = 'M', v[10] = 'X', v[11] = '0';
  v[16] = 1;
  v[17] = 0;
  put16(v, 18, std::uint32_t(w));
  put16(v, 20, std::uint32_t(h));
  v[22] = depth == 8 ? PSMT8 : PSMT4;
  const int entries = depth == 8 ? 256 : 16;
  std::vector<std::uint8_t> pal(size_t(entries) * 4, 0);
  for (int i = 0; i < entries && size_t(i) * 4 + 3 < palette.size(); ++i) {
    // The console keeps each block of 32 entries with its second and third eighths exchanged.
    int j = i;
    if (depth == 8 && (i & 31) >= 8 && (i & 31) < 24) j = (i & 31) < 16 ? i + 8 : i - 8;
    for (int k = 0; k < 3; ++k) pal[size_t(j) * 4 + size_t(k)] = palette[size_t(i) * 4 + size_t(k)];
    pal[size_t(j) * 4 + 3] = std::uint8_t((palette[size_t(i) * 4 + 3] * 128 + 127) / 255);
  }
  v.insert(v.end(), pal.begin(), pal.end());
  if (depth == 8) {
    v.insert(v.end(), idx.begin(), idx.end());
  } else {
    for (size_t i = 0; i + 1 < idx.size(); i += 2) v.push_back(std::uint8_t((idx[i] & 15) | ((idx[i + 1] & 15) << 4)));
  }
  std::uint32_t n = std::uint32_t(v.size());
  put16(v, 4, n);
  put16(v, 6, n >> 16);
  return v;
}

}  // namespace tmxfile
