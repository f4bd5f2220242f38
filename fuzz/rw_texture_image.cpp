// Textures built from image files: the input describes an image (and a mask and mip-level images)
// of any size and depth, as an image format reader might hand them over, and the texture is read by
// name with the mipmapping switches the input chooses. Sizing, resampling, palettising, masks, mip
// levels from files and levels built from level 0 all run on what the input gives.
//
// Input: byte 0 switches (bit 0 mipmapping, bit 1 automatic levels, bit 2 a mask), then per image
// asked for: width and height (one byte each, 0-127), a depth selector (4, 8 or 32) and pixel bytes
// taken from the rest of the input in turn.
#include <cstring>
#include <string>

#include "rw_fuzz_common.h"

namespace {

const uint8_t* gData;
size_t gSize, gPos;

uint8_t next() {
  if (gSize == 0) return 0;
  uint8_t v = gData[gPos % gSize];
  ++gPos;
  return v;
}

RwImage* fuzzImageRead(const RwChar*) {
  // Sizes up to 127 reach every sizing path (the device rounds down to powers of two) and keep the
  // quantiser quick.
  const RwInt32 w = next() & 0x7F, h = next() & 0x7F;
  static const RwInt32 depths[4] = {32, 8, 4, 32};
  const RwInt32 depth = depths[next() & 3];
  RwImage* im = RwImageCreate(w, h, depth);
  if (!im) return nullptr;
  if (!RwImageAllocatePixels(im)) {
    RwImageDestroy(im);
    return nullptr;
  }
  if (im->palette)
    for (size_t i = 0; i < (size_t(4) << depth); ++i) im->palette[i] = next();
  for (RwInt32 y = 0; y < h; ++y)
    for (RwInt32 x = 0; x < im->stride; ++x) {
      uint8_t v = next();
      im->cpPixels[y * im->stride + x] = depth == 4 ? v & 15 : v;
    }
  return im;
}

// Every name exists: the reads decide what the image is.
RwBool everyFileExists(const RwChar*) { return TRUE; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rwFuzzEngineUp();
  static bool registered = false;
  if (!registered) {
    registered = true;
    RwImageRegisterImageFormat("fz", fuzzImageRead, nullptr);
    RwOsGetFileInterface()->rwfexist = everyFileExists;
  }
  if (size < 1) return 0;
  gData = data + 1;
  gSize = size - 1;
  gPos = 0;
  RwTextureSetMipmapping((data[0] & 1) ? TRUE : FALSE);
  RwTextureSetAutoMipmapping((data[0] & 2) ? TRUE : FALSE);
  RwTexDictionary* saved = RwTexDictionaryGetCurrent();
  RwTexDictionarySetCurrent(nullptr);  // nothing is found: every read builds its texture
  if (RwTexture* t = RwTextureRead("pic", (data[0] & 4) ? "picmask" : nullptr)) RwTextureDestroy(t);
  RwTexDictionarySetCurrent(saved);
  RwTextureSetMipmapping(FALSE);
  RwTextureSetAutoMipmapping(FALSE);
  rwFuzzClearError();
  return 0;
}
