// The battle overlays' textures, drawn here: the target shadow "syadou" (a soft dark disc) and the
// damage digits "dm_font" (128 x 256: digit d in column d mod 3 of 40 texels and row d / 3 of 64
// texels, drawn as rounded seven-segment figures, white with their shape in the alpha and a dark rim).
#pragma once
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "pack/pack_writer.h"
#include "tmx/png2tmx.h"

namespace effect_textures {

struct Texture {
  std::string file;  // entry name in its pack
  uint32_t w, h;
  std::vector<uint32_t> rgba;
};

inline Texture shadow() {
  Texture t{"SYADOU.TMX", 64, 64, std::vector<uint32_t>(64 * 64)};
  for (uint32_t y = 0; y < 64; ++y)
    for (uint32_t x = 0; x < 64; ++x) {
      const float dx = (x + 0.5f) / 32.0f - 1.0f, dy = (y + 0.5f) / 32.0f - 1.0f;
      const float r = std::sqrt(dx * dx + dy * dy);
      float a = r < 0.55f ? 1.0f : r < 0.95f ? (0.95f - r) / 0.4f : 0.0f;
      t.rgba[y * 64 + x] = 0x00181818u | uint32_t(a * 128.0f + 0.5f) << 24;
    }
  return t;
}

// Segments a-g of each digit, as bits 0-6.
inline uint32_t segments(int d) {
  static const uint8_t s[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
  return s[d];
}

// Distance from a point to the segment p-q.
inline float toSegment(float x, float y, float px, float py, float qx, float qy) {
  const float vx = qx - px, vy = qy - py;
  float t = ((x - px) * vx + (y - py) * vy) / (vx * vx + vy * vy);
  t = t < 0 ? 0 : t > 1 ? 1 : t;
  const float ex = x - (px + t * vx), ey = y - (py + t * vy);
  return std::sqrt(ex * ex + ey * ey);
}

inline Texture digits() {
  Texture t{"DM_FONT.TMX", 128, 256, std::vector<uint32_t>(128 * 256, 0)};
  // Segment ends inside a 40 x 64 cell.
  const float l = 9, r = 31, top = 8, mid = 32, bot = 56;
  const float seg[7][4] = {{l, top, r, top}, {r, top, r, mid}, {r, mid, r, bot}, {l, bot, r, bot},
                           {l, mid, l, bot}, {l, top, l, mid}, {l, mid, r, mid}};
  for (int d = 0; d < 10; ++d) {
    const uint32_t ox = uint32_t(40 * (d % 3)), oy = uint32_t(64 * (d / 3));
    for (uint32_t y = 0; y < 64; ++y)
      for (uint32_t x = 0; x < 40; ++x) {
        float dist = 1e9f;
        for (int s = 0; s < 7; ++s)
          if (segments(d) & (1u << s)) {
            const float e = toSegment(x + 0.5f, y + 0.5f, seg[s][0], seg[s][1], seg[s][2], seg[s][3]);
            dist = e < dist ? e : dist;
          }
        uint32_t px = 0;
        if (dist < 4.0f) px = 0x80FFFFFFu;       // the figure
        else if (dist < 6.0f) px = 0x80202020u;  // its dark rim
        t.rgba[(oy + y) * 128 + ox + x] = px;
      }
  }
  return t;
}

inline std::vector<uint8_t> packOf(const Texture& t, std::string* err) {
  std::vector<uint8_t> tmx;
  if (!png2tmx::convert(t.w, t.h, t.rgba, 32, &tmx, err)) return {};
  return pack::write({{t.file, tmx}}, err);
}

}  // namespace effect_textures
