// Converts an RGBA picture into a TMX image: a 4-bit palette image when it has at most 16 colours, an
// 8-bit one up to 256, else 32-bit true colour. Colours are counted exactly (no quantising), so a
// picture drawn with few colours keeps every pixel's value. Palette entries are in the order colours
// first appear, top row first, so the same picture always gives the same bytes.
#pragma once
#include <png.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "font/tmxfile.h"

namespace png2tmx {

// depth: 0 chooses by the colour count; 4, 8 or 32 forces that depth (an error when the colours do not
// fit). Pixels are 32-bit words R | G << 8 | B << 16 | A << 24, rows top to bottom.
inline bool convert(std::uint32_t w, std::uint32_t h, const std::vector<std::uint32_t>& rgba, int depth,
                    std::vector<std::uint8_t>* out, std::string* err) {
  auto fail = [&](const std::string& why) {
    if (err) *err = why;
    return false;
  };
  if (w == 0 || h == 0 || w > 0xFFFF || h > 0xFFFF) return fail("picture size out of range");
  if (rgba.size() != size_t(w) * h) return fail("pixel count does not match the size");
  if (depth != 0 && depth != 4 && depth != 8 && depth != 32) return fail("depth must be 4, 8 or 32");
  std::map<std::uint32_t, std::uint8_t> index;
  std::vector<std::uint8_t> palette, idx;
  bool fits = true;
  idx.reserve(rgba.size());
  for (std::uint32_t px : rgba) {
    auto it = index.find(px);
    if (it == index.end()) {
      if (index.size() == 256) {
        fits = false;
        break;
      }
      it = index.emplace(px, std::uint8_t(index.size())).first;
      for (int k = 0; k < 4; ++k) palette.push_back(std::uint8_t(px >> (8 * k)));
    }
    idx.push_back(it->second);
  }
  if (depth == 0) depth = !fits ? 32 : index.size() <= 16 ? 4 : 8;
  if (depth == 4 && (!fits || index.size() > 16)) return fail("more than 16 colours for a 4-bit image");
  if (depth == 8 && !fits) return fail("more than 256 colours for an 8-bit image");
  if (depth == 4 && (w & 1)) return fail("a 4-bit image needs an even width");
  if (depth == 32) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(rgba.size() * 4);
    for (std::uint32_t px : rgba) {
      for (int k = 0; k < 3; ++k) bytes.push_back(std::uint8_t(px >> (8 * k)));
      // The console's alpha runs 0-128.
      bytes.push_back(std::uint8_t(((px >> 24) * 128 + 127) / 255));
    }
    *out = tmxfile::write_true(int(w), int(h), bytes);
    return true;
  }
  palette.resize(size_t(1u << depth) * 4, 0);
  *out = tmxfile::write_indexed(int(w), int(h), depth, idx, palette);
  return true;
}

// Reads a PNG file as 8-bit RGBA words (R in the low byte). False, with the reason, on failure.
inline bool read_png(const char* path, std::uint32_t* w, std::uint32_t* h, std::vector<std::uint32_t>* rgba,
                     std::string* err) {
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, path)) {
    if (err) *err = img.message;
    return false;
  }
  img.format = PNG_FORMAT_RGBA;
  // A damaged header must not ask for gigabytes: the size is refused before anything is allocated
  // (the one limit the game's pictures and the tools' share).
  if (img.width == 0 || img.height == 0 || img.width > 16384 || img.height > 16384) {
    if (err) *err = "picture size out of range";
    png_image_free(&img);
    return false;
  }
  std::vector<std::uint8_t> bytes(PNG_IMAGE_SIZE(img));
  if (!png_image_finish_read(&img, nullptr, bytes.data(), 0, nullptr)) {
    if (err) *err = img.message;
    png_image_free(&img);
    return false;
  }
  *w = img.width;
  *h = img.height;
  rgba->resize(size_t(img.width) * img.height);
  for (size_t i = 0; i < rgba->size(); ++i)
    (*rgba)[i] = std::uint32_t(bytes[i * 4]) | std::uint32_t(bytes[i * 4 + 1]) << 8 |
                 std::uint32_t(bytes[i * 4 + 2]) << 16 | std::uint32_t(bytes[i * 4 + 3]) << 24;
  return true;
}

// Reads a PNG file and converts it (see convert).
inline bool png_file(const char* path, int depth, std::vector<std::uint8_t>* out, std::string* err) {
  std::uint32_t w = 0, h = 0;
  std::vector<std::uint32_t> rgba;
  return read_png(path, &w, &h, &rgba, err) && convert(w, h, rgba, depth, out, err);
}

// True for a source file name ending in ".png" (any case).
inline bool is_png_name(const std::string& name) {
  if (name.size() < 4) return false;
  std::string ext = name.substr(name.size() - 4);
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return ext == ".png";
}

}  // namespace png2tmx
