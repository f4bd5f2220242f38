// TMX images come from the disc: any bytes must decode into an image that fits them, or be refused.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/vostharness.h"
#include "engine/core/rwcore.h"
#include "ui2d/uttmx.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool up = vostHarnessUp({.what = VOST_HARNESS_ENGINE});
  if (!up) __builtin_trap();
  // The reader gets exactly the bytes, in a block of their own so that any overread is seen.
  uint8_t* copy = new uint8_t[size ? size : 1];
  if (size) std::memcpy(copy, data, size);
  RwImage* im = UtTMXImageReadMemory(copy, uint32_t(size));
  if (im) {
    if (im->width <= 0 || im->height <= 0 || !im->cpPixels) __builtin_trap();
    volatile uint32_t sum = 0;
    for (int y = 0; y < im->height; ++y) sum = sum + im->cpPixels[size_t(y) * size_t(im->stride)];
    RwImageDestroy(im);
  }
  delete[] copy;
  return 0;
}
