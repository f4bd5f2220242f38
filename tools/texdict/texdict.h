// Writer of texture dictionaries for the console's device: each texture becomes a native texture
// chunk holding its raster the way the device keeps a plain raster in memory (32-bit texels with the
// GS alpha scale, 8-bit texels in the 32-bit transfer layout with the palette in the GS index order,
// 4-bit texels two to a byte), preceded by the raster header with its GS register images.
//
// Only where the levels and the palette sit in GS memory is taken from the device's placement code
// (it is pure arithmetic on the size and format); everything written here follows the file format on
// its own, so that the engine's reader is checked against an independent writer.
#pragma once
#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/ps2/skymipplace.h"
#include "rwwrite/rwwrite.h"

namespace texdict {

// A picture: 32-bit pixels (R | G << 8 | B << 16 | A << 24, alpha 255 opaque), or 8-bit or 4-bit
// indices (one per pixel) with a palette of 256 or 16 such words.
struct Picture {
  int width = 0, height = 0;
  int depth = 32;
  std::vector<uint32_t> rgba;
  std::vector<uint8_t> index;
  std::vector<uint32_t> palette;

  uint32_t colour(int x, int y) const {
    size_t i = size_t(y) * size_t(width) + size_t(x);
    return depth == 32 ? rgba[i] : palette[index[i]];
  }
};

// A texture. With mipmapped set, levels[0] is the base and the other levels the device asks for are
// taken from levels[1...] when given, otherwise made by halving the level above (2 x 2 averages for
// 32-bit pictures, the top-left index for palettised ones, which share the base's palette).
struct Texture {
  std::string name;
  std::string mask;
  uint32_t filterAddressing = 0x1101;  // filter 1, U and V addressing 1
  bool mipmapped = false;
  std::vector<Picture> levels;
};

constexpr uint16_t kDeviceId = 6;
constexpr uint32_t kTextureExtensionId = 0x110;  // the device's texture extension: the mipmap K/L word
constexpr uint16_t kDefaultKL = 0xFC0;

namespace detail {

inline uint32_t log2up(int v) {
  uint32_t n = 0;
  while ((int64_t(1) << n) < v) ++n;
  return n;
}

// The GS stores alpha on a 0-128 scale.
inline uint8_t gsAlpha(uint32_t a) { return uint8_t((uint64_t(a) * 0x808081u) >> 24); }

inline void put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + size_t(i)] = uint8_t(v >> (8 * i));
}

inline Picture halve(const Picture& p) {
  Picture h;
  h.width = p.width > 1 ? p.width / 2 : 1;
  h.height = p.height > 1 ? p.height / 2 : 1;
  h.depth = p.depth;
  h.palette = p.palette;
  const int sx = p.width > 1 ? 2 : 1, sy = p.height > 1 ? 2 : 1;
  for (int y = 0; y < h.height; ++y)
    for (int x = 0; x < h.width; ++x) {
      if (p.depth != 32) {
        h.index.push_back(p.index[size_t(y * sy) * size_t(p.width) + size_t(x * sx)]);
        continue;
      }
      uint32_t sum[4] = {};
      for (int dy = 0; dy < sy; ++dy)
        for (int dx = 0; dx < sx; ++dx) {
          uint32_t c = p.rgba[size_t(y * sy + dy) * size_t(p.width) + size_t(x * sx + dx)];
          for (int k = 0; k < 4; ++k) sum[k] += (c >> (8 * k)) & 0xFF;
        }
      const uint32_t n = uint32_t(sx * sy);
      uint32_t c = 0;
      for (int k = 0; k < 4; ++k) c |= ((sum[k] + n / 2) / n) << (8 * k);
      h.rgba.push_back(c);
    }
  return h;
}

// Stored byte i of a group of 4 rows x 16 columns of 8-bit texels (the group's 64 bytes: 32 from its
// first row and 32 from its third, as the GS lays PSMT8 out under a PSMCT32 view) holds the texel at
// (d & 15, d >> 4) of the group.
inline uint32_t storedTexel8(uint32_t i, uint32_t b) {
  uint32_t p = ((i & 2) << 2) | ((i & 4) >> 2) | ((i & 8) >> 2) | ((i & 16) >> 2) | ((i & 32) >> 1);
  return p ^ (((i & 1) << 5) | (((i & 1) ^ b) << 2));
}

inline void checkPicture(const Picture& p, int depth, size_t paletteEntries) {
  if (p.depth != depth) throw std::invalid_argument("mip levels must have the depth of the base");
  if (p.width < 1 || p.height < 1 || p.width > 1024 || p.height > 1024)
    throw std::invalid_argument("picture sizes run from 1 to 1024");
  size_t n = size_t(p.width) * size_t(p.height);
  if (depth == 32 ? p.rgba.size() != n : p.index.size() != n) throw std::invalid_argument("pixel count mismatch");
  if (depth != 32) {
    if (p.palette.size() != paletteEntries) throw std::invalid_argument("palette size mismatch");
    for (uint8_t i : p.index)
      if (i >= paletteEntries) throw std::invalid_argument("index outside the palette");
  }
}

}  // namespace detail

// The raster header and pixel data of one texture, and the header's words for inspection.
struct NativeRaster {
  uint32_t header[16];
  std::vector<uint8_t> data;  // system-memory image followed by the palette
};

inline NativeRaster nativeRaster(const Texture& t) {
  using namespace detail;
  if (t.levels.empty()) throw std::invalid_argument("a texture needs a picture");
  const Picture& base = t.levels[0];
  const int depth = base.depth;
  if (depth != 32 && depth != 8 && depth != 4) throw std::invalid_argument("depth must be 32, 8 or 4");
  const size_t palEntries = depth == 8 ? 256 : depth == 4 ? 16 : 0;
  detail::checkPicture(base, depth, palEntries);
  if (t.mipmapped && (base.width & (base.width - 1) || base.height & (base.height - 1)))
    throw std::invalid_argument("mip-mapped textures have power-of-two sizes");

  const uint32_t psm = depth == 32 ? 0x00 : depth == 8 ? 0x13 : 0x14;
  const uint32_t format = (depth == 32 ? 0x500u : depth == 8 ? 0x2500u : 0x4500u) | (t.mipmapped ? 0x8000u : 0u);
  SkyMipLayout layout{};
  if (t.mipmapped)
    skyMipLayout(base.width, base.height, depth, psm, palEntries != 0, &layout);
  else
    skySingleLevelLayout(base.width, base.height, depth, palEntries != 0, &layout);
  const int levels = layout.levels;
  std::vector<Picture> pics(t.levels.begin(), t.levels.end());
  if (int(pics.size()) > levels) throw std::invalid_argument("more mip levels than the device keeps");
  while (int(pics.size()) < levels) pics.push_back(halve(pics.back()));
  for (int l = 1; l < levels; ++l) {
    detail::checkPicture(pics[size_t(l)], depth, palEntries);
    if (pics[size_t(l)].width != std::max(1, base.width >> l) || pics[size_t(l)].height != std::max(1, base.height >> l))
      throw std::invalid_argument("mip level of the wrong size");
    if (depth != 32 && pics[size_t(l)].palette != base.palette)
      throw std::invalid_argument("mip levels share the base's palette");
  }

  // Pixel memory: each level's rows from a 16-byte boundary, then the palette.
  const uint32_t S = (layout.sysMemSize + 15) & ~15u;
  const uint32_t P = uint32_t(palEntries * 4);
  NativeRaster out;
  out.data.assign(size_t(S) + P, 0);
  size_t at = 0;
  for (int l = 0; l < levels; ++l) {
    const Picture& p = pics[size_t(l)];
    const size_t stride = size_t(depth) * size_t(p.width) / 8;
    if (depth == 32) {
      for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
          uint32_t c = p.rgba[size_t(y) * size_t(p.width) + size_t(x)];
          uint8_t* q = &out.data[at + size_t(y) * stride + size_t(x) * 4];
          q[0] = uint8_t(c), q[1] = uint8_t(c >> 8), q[2] = uint8_t(c >> 16), q[3] = gsAlpha(c >> 24);
        }
    } else if (depth == 4) {
      for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
          uint8_t v = p.index[size_t(y) * size_t(p.width) + size_t(x)];
          out.data[at + size_t(y) * stride + size_t(x) / 2] |= uint8_t((x & 1) ? v << 4 : v);
        }
    } else if (p.height % 4 == 0 && stride >= 16) {
      // 8-bit rows in the layout of a 32-bit transfer: per group of 4 rows x 16 columns, 32 bytes in
      // the group's first row and 32 in its third (counted in rows of the level's width).
      for (int y = 0; y < p.height; y += 4) {
        const uint32_t b = (uint32_t(y) >> 2) & 1;
        for (int x = 0; x < p.width; x += 16)
          for (uint32_t i = 0; i < 64; ++i) {
            uint32_t d = storedTexel8(i, b);
            uint8_t v = p.index[size_t(y + int(d >> 4)) * size_t(p.width) + size_t(x) + (d & 15)];
            size_t row = size_t(y) + (i < 32 ? 0 : 2);
            out.data[at + row * stride + size_t(2 * x) + (i & 31)] = v;
          }
      }
    } else {
      // Levels the device never converts keep plain rows.
      for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
          out.data[at + size_t(y) * stride + size_t(x)] = p.index[size_t(y) * size_t(p.width) + size_t(x)];
    }
    at = (at + stride * size_t(p.height) + 15) & ~size_t(15);
  }
  if (at != S) throw std::logic_error("level sizes do not add up to the layout's");
  for (size_t i = 0; i < palEntries; ++i) {
    // 8-bit palettes are kept in the GS index order: bits 3 and 4 of the index exchanged.
    size_t from = depth == 8 ? ((i & 0xE7) | ((i & 0x08) << 1) | ((i & 0x10) >> 1)) : i;
    uint32_t c = base.palette[from];
    uint8_t* q = &out.data[S + i * 4];
    q[0] = uint8_t(c), q[1] = uint8_t(c >> 8), q[2] = uint8_t(c >> 16), q[3] = gsAlpha(c >> 24);
  }

  const uint32_t pageW = depth <= 8 ? 128 : 64;
  const uint32_t tbw = (uint32_t(base.width) > pageW ? uint32_t(base.width) : pageW) / 64;
  const uint32_t tw = log2up(base.width), th = log2up(base.height);
  const uint32_t palettised = palEntries ? 1 : 0;
  const uint32_t tex0Lo = (tbw & 0x3F) << 14 | psm << 20 | (tw & 15) << 26 | (th & 3) << 30;
  const uint32_t tex0Hi = (th >> 2) | 1u << 2 /* TCC */ | 0u << 19 /* CPSM PSMCT32 */ | palettised << 29 /* CLD */;
  const uint32_t version = depth == 8 ? 1 : 0;
  const uint32_t h[16] = {uint32_t(base.width),
                          uint32_t(base.height),
                          uint32_t(depth),
                          (format | 4u) | version << 16,
                          tex0Lo,
                          tex0Hi,
                          palettised ? layout.palOffset : 0,
                          uint32_t(levels - 1) << 2,
                          layout.miptbp1[0],
                          layout.miptbp1[1],
                          layout.miptbp2[0],
                          layout.miptbp2[1],
                          S,
                          P,
                          layout.gsSize,
                          kDefaultKL};
  for (int i = 0; i < 16; ++i) out.header[i] = h[i];
  return out;
}

// The content of a native texture chunk (type 0x15) without its own header: the platform chunk, the
// names, the raster, and the texture's extension chunk with the device's K/L word.
inline void writeNativeTexture(rwwrite::ChunkWriter& w, const Texture& t) {
  NativeRaster r = nativeRaster(t);
  w.begin(0x01).u8('P').u8('S').u8('2').u8(0).u32(t.filterAddressing & 0xFFFF).end();
  w.string(t.name).string(t.mask);
  w.begin(0x01);
  w.begin(0x01);
  for (uint32_t v : r.header) w.u32(v);
  w.end();
  w.begin(0x01).raw(r.data.data(), r.data.size()).end();
  w.end();
  w.begin(0x03).begin(kTextureExtensionId).u32(r.header[15]).end().end();
}

// A whole texture-dictionary chunk (type 0x16) holding the textures in file order (the engine adds
// each at the head of its list, so the last is found first when names repeat).
inline std::vector<uint8_t> dictionary(const std::vector<Texture>& textures, uint16_t deviceId = kDeviceId) {
  if (textures.size() >= 65536) throw std::invalid_argument("too many textures");
  rwwrite::ChunkWriter w;
  w.begin(0x16);
  w.begin(0x01).u16(uint16_t(textures.size())).u16(deviceId).end();
  for (const Texture& t : textures) {
    if (t.name.size() > 31 || t.mask.size() > 31) throw std::invalid_argument("names hold at most 31 characters");
    w.begin(0x15);
    writeNativeTexture(w, t);
    w.end();
  }
  w.emptyExtension();
  w.end();
  return w.bytes();
}

}  // namespace texdict
