// The sample textures: three small pictures drawn in code, one per texel format, put into the sample
// disc's texture dictionary and drawn by the picture tests.
#pragma once
#include <cstdint>
#include <vector>

#include "texdict/texdict.h"

namespace texdict {

inline uint32_t rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 255) { return r | g << 8 | b << 16 | a << 24; }

// 64 x 64, 32-bit: red rising to the right, green downwards, a blue diagonal band and a see-through
// square (alpha 0) in the lower right corner.
inline Picture sampleTrueColour() {
  Picture p;
  p.width = p.height = 64;
  p.depth = 32;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      uint32_t b = (x + y) % 32 < 6 ? 255 : 40;
      uint32_t a = (x >= 48 && y >= 48) ? 0 : 255;
      p.rgba.push_back(rgba(uint32_t(x * 4), uint32_t(y * 4), b, a));
    }
  return p;
}

// 64 x 64, 8-bit: 256 palette colours on a hue ramp, indices in 8 x 8 tiles plus a white frame; the
// ramp uses every index, so a palette kept in the wrong order shows at once.
inline Picture samplePalette8() {
  Picture p;
  p.width = p.height = 64;
  p.depth = 8;
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t r = (i & 7) * 36, g = ((i >> 3) & 7) * 36, b = (i >> 6) * 85;
    p.palette.push_back(rgba(r, g, b));
  }
  p.palette[255] = rgba(255, 255, 255);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      bool frame = x < 2 || y < 2 || x >= 62 || y >= 62;
      p.index.push_back(frame ? 255 : uint8_t((x / 8) + 8 * (y / 8) + 64 * ((x + y) % 4 == 0 ? 1 : 0)));
    }
  return p;
}

// 32 x 32, 4-bit: sixteen colours in stripes of two texels with a checker of the first two colours
// in the top left quarter, so that the two texels of each byte are told apart.
inline Picture samplePalette4() {
  Picture p;
  p.width = p.height = 32;
  p.depth = 4;
  static const uint32_t colours[16][3] = {{0, 0, 0},     {255, 255, 255}, {255, 0, 0},   {0, 255, 0},
                                          {0, 0, 255},   {255, 255, 0},   {0, 255, 255}, {255, 0, 255},
                                          {128, 0, 0},   {0, 128, 0},     {0, 0, 128},   {128, 128, 0},
                                          {0, 128, 128}, {128, 0, 128},   {255, 128, 0}, {128, 128, 128}};
  for (auto& c : colours) p.palette.push_back(rgba(c[0], c[1], c[2]));
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      p.index.push_back(x < 16 && y < 16 ? uint8_t((x + y) & 1) : uint8_t(((x / 2) + y / 4) & 15));
  return p;
}

inline std::vector<Texture> sampleTextures() {
  Texture t32{"smp32", "", 0x1101, false, {sampleTrueColour()}};
  Texture t8{"smp8", "", 0x1101, false, {samplePalette8()}};
  Texture t4{"smp4", "", 0x1101, false, {samplePalette4()}};
  return {t32, t8, t4};
}

}  // namespace texdict
