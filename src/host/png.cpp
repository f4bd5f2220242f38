#include "host/png.h"

#include <png.h>

#include <cstdio>
#include <cstring>

#include "fileio/fileio.h"
#include "tmx/png2tmx.h"

bool png_write_rgba(const char* path, u32 w, u32 h, const u32* rgba) {
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  img.width = w;
  img.height = h;
  img.format = PNG_FORMAT_RGBA;
  // Words hold R in the low byte, so on a little-endian host their bytes are already R, G, B, A.
  std::vector<u8> bytes(size_t(w) * h * 4);
  for (size_t i = 0; i < size_t(w) * h; ++i) {
    u32 p = rgba[i];
    bytes[i * 4 + 0] = u8(p);
    bytes[i * 4 + 1] = u8(p >> 8);
    bytes[i * 4 + 2] = u8(p >> 16);
    bytes[i * 4 + 3] = u8(p >> 24);
  }
  // Encoded in memory and written whole or not at all (fileio.h): a picture that cannot be written
  // leaves what stood under its name, where writing to the file itself removed it on a failure (even
  // a device named as the picture).
  png_alloc_size_t size = 0;
  std::vector<u8> png;
  bool ok = png_image_write_get_memory_size(img, size, 0, bytes.data(), 0, nullptr) != 0;
  if (ok) {
    png.resize(size);
    ok = png_image_write_to_memory(&img, png.data(), &size, 0, bytes.data(), 0, nullptr) != 0;
  }
  png_image_free(&img);
  return ok && fileio::write(path, png.data(), size);
}

bool png_read_rgba(const char* path, u32* w, u32* h, std::vector<u32>* rgba) {
  return png2tmx::read_png(path, w, h, rgba, nullptr);
}
