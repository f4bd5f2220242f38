// Textures built from image files: the image and its mask found along the image path, sized to the
// raster format the device chooses, palettised when the raster is, gamma-corrected and loaded; mip
// levels read from their own files or built from level 0 by box filtering.
#include <cstring>

#include "engine/core/rwerror.h"
#include "engine/core/rwpalquant.h"
#include "engine/core/rwtexture.h"

namespace {

constexpr RwInt32 E_RW_STRINGTRUNCATED = static_cast<RwInt32>(0x8000001E);
constexpr RwInt32 kNameBuffer = 256;
constexpr RwInt32 kMaxLevels = 16;  // the level table of the readers and the builder

// Copies a caller's name into a 256-character buffer; longer names are cut to 255 and reported.
void fillName(RwChar* buffer, const RwChar* name) {
  if (!name) {
    buffer[0] = 0;
    return;
  }
  size_t n = std::strlen(name);
  if (n >= size_t(kNameBuffer)) {
    n = kNameBuffer - 1;
    rwErrorRecord(E_RW_STRINGTRUNCATED);
  }
  std::memcpy(buffer, name, n);
  buffer[n] = 0;
}

// Appends the extension under which the name exists along the image path. The suffix of a mip level
// and the extension must still fit the buffer; a name that leaves no room stays as it is and is then
// simply not found.
void appendFileType(RwChar* buffer) {
  const RwChar* ext = RwImageFindFileType(buffer);
  if (!ext) return;
  size_t n = std::strlen(buffer), e = std::strlen(ext);
  if (n + e < size_t(kNameBuffer)) std::memcpy(buffer + n, ext, e + 1);
}

RwInt32 paletteDepth(RwInt32 format) { return (format & rwRASTERFORMATPAL4) ? 4 : 8; }

RwTexture* makeTexture(RwRaster* raster, const RwChar* name, const RwChar* maskName) {
  RwTexture* t = RwTextureCreate(raster);
  if (!t) {
    RwRasterDestroy(raster);
    return nullptr;
  }
  RwTextureSetName(t, name);
  RwTextureSetMaskName(t, maskName ? maskName : "");
  return t;
}

// A new palettised image of an image's size, its pixels matched to the quantiser's palette.
RwImage* matchedImage(RwPalQuant* pq, const RwImage* from, RwInt32 depth) {
  RwImage* im = RwImageCreate(from->width, from->height, depth);
  if (!im) return nullptr;
  if (!RwImageAllocatePixels(im)) {
    RwImageDestroy(im);
    return nullptr;
  }
  RwPalQuantMatchImage(im->cpPixels, im->stride, depth, FALSE, pq, from);
  return im;
}

// Level i's size and raster format, read from the raster while the level is locked.
RwBool levelGeometry(RwRaster* raster, RwInt32 level, RwInt32* w, RwInt32* h, RwInt32* depth, RwInt32* format,
                     RwInt32 lockMode) {
  if (!RwRasterLock(raster, RwUInt8(level), lockMode)) return FALSE;
  *w = raster->width;
  *h = raster->height;
  if (depth) *depth = raster->depth;
  if (format) *format = RwRasterGetFormat(raster);
  RwRasterUnlock(raster);
  return TRUE;
}

}  // namespace

// ---------------------------------------------------------------- reading

RwTexture* TextureDefaultRead(const RwChar* name, const RwChar* maskName) {
  return RwTextureGetMipmapping() ? TextureDefaultMipmapRead(name, maskName) : TextureDefaultNormalRead(name, maskName);
}

RwImage* TextureImageReadAndSize(const RwChar* name, const RwChar* maskName, RwInt32 rasterTypeAndFormat,
                                 RwInt32* width, RwInt32* height, RwInt32* depth, RwInt32* format) {
  RwChar fullName[kNameBuffer], fullMask[kNameBuffer];
  fillName(fullName, name);
  appendFileType(fullName);
  if (maskName && maskName[0]) {
    fillName(fullMask, maskName);
    appendFileType(fullMask);
  } else {
    fullMask[0] = 0;
  }
  RwImage* image = RwImageReadMaskedImage(fullName, fullMask);
  if (!image) return nullptr;
  if (*width == 0 || *height == 0) {
    if (!RwImageFindRasterFormat(image, rasterTypeAndFormat, width, height, depth, format)) {
      RwImageDestroy(image);
      rwErrorRecord(E_RW_INVIMAGEFORMAT);
      return nullptr;
    }
  }
  if (image->width == *width && image->height == *height) return image;

  // Resampling works in 32 bits; a palettised image is brought back to its depth afterwards.
  const RwInt32 readDepth = image->depth;
  if (image->depth != 32) {
    RwImage* wide = RwImageCreate(image->width, image->height, 32);
    if (!wide || !RwImageAllocatePixels(wide) || !RwImageCopy(wide, image)) {
      if (wide) RwImageDestroy(wide);
      RwImageDestroy(image);
      return nullptr;
    }
    RwImageDestroy(image);
    image = wide;
  }
  RwImage* sized = RwImageCreate(*width, *height, 32);
  if (!sized || !RwImageAllocatePixels(sized)) {
    if (sized) RwImageDestroy(sized);
    RwImageDestroy(image);
    return nullptr;
  }
  RwImageResample(sized, image);
  RwImageDestroy(image);
  if ((readDepth == 4 || readDepth == 8) && !PalettizeImage(&sized, readDepth)) {
    RwImageDestroy(sized);
    return nullptr;
  }
  return sized;
}

RwTexture* TextureDefaultNormalRead(const RwChar* name, const RwChar* maskName) {
  RwChar nameBuf[kNameBuffer], maskBuf[kNameBuffer];
  fillName(nameBuf, name);
  fillName(maskBuf, maskName);
  RwTextureGenerateMipmapName(nameBuf, maskBuf, 0, rwRASTERTYPETEXTURE);

  RwInt32 w = 0, h = 0, depth = 0, format = 0;
  RwImage* image = TextureImageReadAndSize(nameBuf, maskBuf, rwRASTERTYPETEXTURE, &w, &h, &depth, &format);
  if (!image) return nullptr;
  RwRaster* raster = RwRasterCreate(w, h, depth, format);
  if (!raster) {
    RwImageDestroy(image);
    return nullptr;
  }
  RwRGBA palette[256];
  if (format & (rwRASTERFORMATPAL4 | rwRASTERFORMATPAL8)) {
    if (!PalettizeMipmaps(palette, nullptr, &image, 1, paletteDepth(format))) {
      RwImageDestroy(image);
      RwRasterDestroy(raster);
      return nullptr;
    }
    image->palette = reinterpret_cast<RwUInt8*>(palette);
  }
  RwImageGammaCorrect(image);
  if (!RwRasterSetFromImage(raster, image)) {
    RwRasterDestroy(raster);
    RwImageDestroy(image);
    return nullptr;
  }
  RwImageDestroy(image);
  return makeTexture(raster, name, maskName);
}

RwTexture* TextureDefaultMipmapRead(const RwChar* name, const RwChar* maskName) {
  RwChar nameBuf[kNameBuffer], maskBuf[kNameBuffer];
  fillName(nameBuf, name);
  fillName(maskBuf, maskName);
  const RwInt32 want =
      RwInt32(rwRASTERTYPETEXTURE) | rwRASTERFORMATMIPMAP | (RwTextureGetAutoMipmapping() ? rwRASTERFORMATAUTOMIPMAP : 0);
  RwTextureGenerateMipmapName(nameBuf, maskBuf, 0, want);

  RwInt32 w = 0, h = 0, depth = 0, format = 0;
  RwImage* image = TextureImageReadAndSize(nameBuf, maskBuf, want, &w, &h, &depth, &format);
  if (!image) return nullptr;
  RwRaster* raster = RwRasterCreate(w, h, depth, format);
  if (!raster) {
    RwImageDestroy(image);
    return nullptr;
  }

  if (!(format & rwRASTERFORMATMIPMAP) || (format & rwRASTERFORMATAUTOMIPMAP)) {
    // One level, or levels the device builds from level 0 when it is written (the builder
    // gamma-corrects every level itself).
    if (!(format & rwRASTERFORMATMIPMAP)) RwImageGammaCorrect(image);
    RwRaster* ok = RwRasterSetFromImage(raster, image);
    RwImageDestroy(image);
    if (!ok) {
      RwRasterDestroy(raster);
      return nullptr;
    }
    return makeTexture(raster, name, maskName);
  }

  // Every level from its own file.
  const RwInt32 n = RwRasterGetNumLevels(raster);
  if (n < 1 || n > kMaxLevels) {
    RwImageDestroy(image);
    RwRasterDestroy(raster);
    return nullptr;
  }
  RwImage* levels[kMaxLevels] = {image};
  auto dropAll = [&](RwInt32 from) {
    for (RwInt32 i = from; i < n; ++i)
      if (levels[i]) RwImageDestroy(levels[i]);
    RwRasterDestroy(raster);
  };
  for (RwInt32 i = 1; i < n; ++i) {
    fillName(nameBuf, name);
    fillName(maskBuf, maskName);
    RwTextureGenerateMipmapName(nameBuf, maskBuf, RwUInt8(i), format);
    RwInt32 lw, lh, ld, lf;
    if (!levelGeometry(raster, i, &lw, &lh, &ld, &lf, rwRASTERLOCKWRITE | rwRASTERLOCKNOFETCH) ||
        !(levels[i] = TextureImageReadAndSize(nameBuf, maskBuf, lf, &lw, &lh, &ld, &lf))) {
      dropAll(0);
      return nullptr;
    }
  }
  RwRGBA palette[256];
  if (format & (rwRASTERFORMATPAL4 | rwRASTERFORMATPAL8)) {
    if (!PalettizeMipmaps(palette, nullptr, levels, n, paletteDepth(format))) {
      dropAll(0);
      return nullptr;
    }
    RwImageGammaCorrect(levels[0]);
  } else {
    for (RwInt32 i = 0; i < n; ++i) RwImageGammaCorrect(levels[i]);
  }
  for (RwInt32 i = 0; i < n; ++i) {
    if (RwRasterLock(raster, RwUInt8(i), rwRASTERLOCKWRITE | rwRASTERLOCKNOFETCH)) {
      RwRaster* ok = RwRasterSetFromImage(raster, levels[i]);
      RwRasterUnlock(raster);
      if (!ok) {
        dropAll(i);
        return nullptr;
      }
    }
    RwImageDestroy(levels[i]);
    levels[i] = nullptr;
  }
  return makeTexture(raster, name, maskName);
}

// ---------------------------------------------------------------- palettes

RwBool PalettizeImage(RwImage** image, RwInt32 depth) {
  RwPalQuant pq;
  if (!RwPalQuantInit(&pq)) return FALSE;
  RwPalQuantAddImage(&pq, *image, 1.0f);
  RwRGBA palette[256];
  RwPalQuantResolvePalette(palette, 1 << depth, &pq);
  RwImage* im = matchedImage(&pq, *image, depth);
  if (!im) {
    RwPalQuantTerm(&pq);
    return FALSE;
  }
  std::memcpy(im->palette, palette, size_t(4) << depth);
  RwImageDestroy(*image);
  *image = im;
  RwPalQuantTerm(&pq);
  return TRUE;
}

RwBool PalettizeMipmaps(RwRGBA* palette, RwImage* keep, RwImage** images, RwInt32 count, RwInt32 depth) {
  // Levels that already share one palette keep their indices.
  // An image's palette holds 2^(its depth) entries, which may be fewer than the raster's (a 4-bit
  // image in an 8-bit raster): only entries that exist are compared and copied.
  const RwInt32 firstDepth = images[0]->depth;
  bool shared = images[0]->palette != nullptr && (firstDepth == 4 || firstDepth == 8);
  const size_t bytes = size_t(4) << (shared && firstDepth < depth ? firstDepth : depth);
  for (RwInt32 i = 1; shared && i < count; ++i)
    shared = images[i]->palette && images[i]->depth == firstDepth &&
             std::memcmp(images[i]->palette, images[0]->palette, bytes) == 0;
  if (shared) {
    if (images[0]->palette != reinterpret_cast<RwUInt8*>(palette)) std::memmove(palette, images[0]->palette, bytes);
    return TRUE;
  }
  RwPalQuant pq;
  if (!RwPalQuantInit(&pq)) return FALSE;
  for (RwInt32 i = 0; i < count; ++i) RwPalQuantAddImage(&pq, images[i], 1.0f);
  RwPalQuantResolvePalette(palette, 1 << depth, &pq);
  for (RwInt32 i = 0; i < count; ++i) {
    RwImage* im = matchedImage(&pq, images[i], depth);
    if (!im) {
      RwPalQuantTerm(&pq);
      return FALSE;
    }
    im->palette = reinterpret_cast<RwUInt8*>(palette);
    if (images[i] != keep) RwImageDestroy(images[i]);
    images[i] = im;
  }
  RwPalQuantTerm(&pq);
  return TRUE;
}

// ---------------------------------------------------------------- mip levels

RwRaster* TextureRasterDefaultBuildMipmaps(RwRaster* raster, RwImage* image) {
  // Level 0 in 32 bits: the caller's image, a copy of it, or the raster's own pixels.
  RwImage* level0 = nullptr;
  if (image && image->depth == 32) {
    level0 = image;
  } else {
    const RwInt32 w = raster->originalWidth ? raster->originalWidth : raster->width;
    const RwInt32 h = raster->originalHeight ? raster->originalHeight : raster->height;
    // The copy is made at the raster's size: a smaller image cannot fill it.
    if (image && (image->width < w || image->height < h)) return nullptr;
    level0 = RwImageCreate(w, h, 32);
    if (!level0) return nullptr;
    if (!RwImageAllocatePixels(level0) ||
        !(image ? RwImageCopy(level0, image) != nullptr : RwImageSetFromRaster(level0, raster) != nullptr)) {
      RwImageDestroy(level0);
      return nullptr;
    }
  }
  auto ours = [&](RwImage* im) { return im && im != image; };

  // The unlocks below must not start another build.
  const RwUInt8 autoBit = rwRASTERFORMATAUTOMIPMAP >> 8;
  const RwUInt8 hadAuto = raster->cFormat & autoBit;
  raster->cFormat &= RwUInt8(~autoBit);
  auto finish = [&](RwRaster* result) {
    raster->cFormat |= hadAuto;
    return result;
  };

  const RwInt32 n = RwRasterGetNumLevels(raster);
  if (n < 1 || n > kMaxLevels) {
    if (ours(level0)) RwImageDestroy(level0);
    return finish(nullptr);
  }
  RwImage* levels[kMaxLevels] = {level0};
  auto dropLevels = [&]() {
    for (RwInt32 i = 0; i < n; ++i)
      if (ours(levels[i])) RwImageDestroy(levels[i]);
  };
  for (RwInt32 i = 1; i < n; ++i) {
    RwInt32 lw, lh;
    if (levelGeometry(raster, i, &lw, &lh, nullptr, nullptr, rwRASTERLOCKREAD))
      levels[i] = RwImageCreateResample(levels[i - 1], lw, lh);
    if (!levels[i]) {
      dropLevels();
      return finish(nullptr);
    }
  }
  RwRGBA palette[256];
  const RwInt32 format = RwRasterGetFormat(raster);
  if (format & (rwRASTERFORMATPAL4 | rwRASTERFORMATPAL8)) {
    if (!PalettizeMipmaps(palette, image, levels, n, paletteDepth(format))) {
      dropLevels();
      return finish(nullptr);
    }
    RwImageGammaCorrect(levels[0]);
  } else {
    for (RwInt32 i = 0; i < n; ++i) RwImageGammaCorrect(levels[i]);
  }
  for (RwInt32 i = 0; i < n; ++i) {
    if (RwRasterLock(raster, RwUInt8(i), rwRASTERLOCKWRITE | rwRASTERLOCKNOFETCH)) {
      RwRasterSetFromImage(raster, levels[i]);
      RwRasterUnlock(raster);
    }
    if (ours(levels[i])) RwImageDestroy(levels[i]);
  }
  return finish(raster);
}

RwBool TextureDefaultMipmapName(RwChar* name, RwChar* maskName, RwUInt8 mipLevel, RwInt32) {
  if (mipLevel < 1 || mipLevel > 15) return TRUE;
  static const char digits[] = "0123456789abcdef";
  const RwChar suffix[3] = {'m', digits[mipLevel], 0};
  auto append = [&](RwChar* s) {
    size_t n = std::strlen(s);
    // Names meant for mip levels stay below 254 characters; a longer one is left as it is.
    if (n + 2 < size_t(kNameBuffer)) std::memcpy(s + n, suffix, 3);
  };
  append(name);
  if (maskName && maskName[0]) append(maskName);
  return TRUE;
}
