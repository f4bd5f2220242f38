// Images, image formats and resampling.
#include "engine/core/rwimage.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "engine/core/rwerror.h"
#include "engine/core/rwmemory.h"
#include "engine/core/rwplugin.h"
#include "platform/vmath.h"

// Creates images in main memory, loads them through reader callbacks chosen by file extension, and
// converts, masks, gamma-corrects and resamples their pixels. _rwImageOpen must run first: the
// free lists, image path, scratch buffer, format list and gamma tables live in the engine instance
// and are reached through G(). RwImageCreate makes a bare record, and RwImageAllocatePixels then
// gives it rows and a palette. RwImageRead joins the name to the path entries in the scratch
// buffer until a reader returns an image. RwImageApplyMask and RwImageCreateResample turn palette
// images into 32-bit ones through RwImageCopy before they work on them.
static RwModuleInfo imageModule;
static RwFreeList imageFreeListSpace;
static RwFreeList formatFreeListSpace;

static RwImageGlobals& G() { return RWMODULEGLOBAL(RwImageGlobals, imageModule); }

void* _rwImageOpen(void* instance, RwInt32 offset, RwInt32) {
  // Stored before anything else because G(), which RwImageSetGamma uses further down, finds the
  // globals through imageModule.
  imageModule.globalsOffset = offset;
  RwImageGlobals* g = RWPLUGINOFFSET(RwImageGlobals, instance, offset);
  std::memset(g, 0, sizeof(*g));
  // The entry size comes from imageTKList rather than sizeof(RwImage), which leaves room for
  // plugin data in each record. It is fixed here, so image plugins have to be registered before
  // this runs.
  g->imageFreeList =
      RwFreeListCreateAndPreallocateSpace(imageTKList.sizeOfStruct, 128, 4, 1, &imageFreeListSpace, 0x40018);
  if (!g->imageFreeList) return nullptr;
  g->imageFormatFreeList =
      RwFreeListCreateAndPreallocateSpace(sizeof(RwImageFormat), 128, 4, 1, &formatFreeListSpace, 0x40406);
  if (!g->imageFormatFreeList) {
    RwFreeListDestroy(g->imageFreeList);
    return nullptr;
  }
  g->imagePath = static_cast<RwChar*>(RwMalloc(256, 0x1040406));
  if (!g->imagePath) {
    RwFreeListDestroy(g->imageFormatFreeList);
    RwFreeListDestroy(g->imageFreeList);
    return nullptr;
  }
  g->imagePath[0] = 0;
  g->imagePathSize = 256;
  ++imageModule.numInstances;
  RwImageSetGamma(1.0f);
  g->imageFormats = nullptr;
  g->scratchMem = static_cast<RwChar*>(RwMalloc(256, 0x1040018));
  // This is the last step that can fail, so it undoes all the earlier ones, the instance count
  // included.
  if (!g->scratchMem) {
    --imageModule.numInstances;
    RwFree(g->imagePath);
    RwFreeListDestroy(g->imageFormatFreeList);
    RwFreeListDestroy(g->imageFreeList);
    return nullptr;
  }
  g->scratchMemSize = 256;
  return instance;
}

void* _rwImageClose(void* instance, RwInt32 offset, RwInt32) {
  RwImageGlobals* g = RWPLUGINOFFSET(RwImageGlobals, instance, offset);
  if (g->scratchMem) RwFree(g->scratchMem);
  if (g->imagePath) RwFree(g->imagePath);
  g->scratchMem = g->imagePath = nullptr;
  // The records go back to their free list before that list is destroyed, and the link is read
  // before its record is freed.
  while (g->imageFormats) {
    RwImageFormat* n = g->imageFormats->nextFormat;
    RwFreeListFree(g->imageFormatFreeList, g->imageFormats);
    g->imageFormats = n;
  }
  RwFreeListDestroy(g->imageFormatFreeList);
  RwFreeListDestroy(g->imageFreeList);
  --imageModule.numInstances;
  return instance;
}

// ---------------------------------------------------------------- records and pixels

RwImage* RwImageCreate(RwInt32 width, RwInt32 height, RwInt32 depth) {
  auto* im = static_cast<RwImage*>(RwFreeListAlloc(G().imageFreeList, 0x30018));
  if (!im) {
    rwErrorRecord(E_RW_NOMEM);
    return nullptr;
  }
  // The fields are filled before the plugin constructors run, so that these see a valid record
  // with no pixels.
  im->flags = 0;
  im->width = width;
  im->height = height;
  im->depth = depth;
  im->stride = 0;
  im->cpPixels = nullptr;
  im->palette = nullptr;
  if (!_rwPluginRegistryInitObject(&imageTKList, im)) {
    RwFreeListFree(G().imageFreeList, im);
    return nullptr;
  }
  return im;
}

// Frees the pixels only when rwIMAGEALLOCATED is set, so an image that points at someone else's
// buffer leaves it alone. A palette made by RwImageAllocatePixels lies in the same block and goes
// with it.
RwBool RwImageDestroy(RwImage* im) {
  if ((im->flags & rwIMAGEALLOCATED) && im->cpPixels) RwFree(im->cpPixels);
  _rwPluginRegistryDeInitObject(&imageTKList, im);
  RwFreeListFree(G().imageFreeList, im);
  return TRUE;
}

// Makes one block that holds the rows and, for 4-bit and 8-bit images, the palette right behind
// them. The image must not own a block already, as cpPixels is overwritten without a free.
RwImage* RwImageAllocatePixels(RwImage* im) {
  // Sizes are taken in 64 bits: a width or height from a file that would wrap the product gets no
  // block rather than a short one.
  if (im->width < 0 || im->height < 0) {
    rwErrorRecord(E_RW_NOMEM);
    return nullptr;
  }
  // Rows are padded to a multiple of 4 bytes: 5 pixels at 8 bits take (5 + 3) & ~3 = 8 bytes. A
  // 4-bit image still uses a whole byte per pixel, since (4 + 7) / 8 is 1.
  RwUInt64 stride = ((RwUInt64((im->depth + 7) / 8) * RwUInt64(im->width)) + 3) & ~RwUInt64(3);
  // A palette entry takes 4 bytes, so this gives 64 bytes for 16 entries and 1024 for 256.
  RwUInt64 palBytes = (im->depth == 4 || im->depth == 8) ? 4ull << im->depth : 0;
  RwUInt64 total = stride * RwUInt64(im->height) + palBytes;
  if (stride > 0x7FFFFFFF || total > 0x7FFFFFFF) {
    rwErrorRecord(E_RW_NOMEM);
    return nullptr;
  }
  // An image with no rows or columns and no palette still gets one byte, so that cpPixels is not
  // null after success.
  auto* p = static_cast<RwUInt8*>(RwMalloc(total ? total : 1, 0x30018));
  if (!p) {
    rwErrorRecord(E_RW_NOMEM);
    return nullptr;
  }
  im->stride = RwInt32(stride);
  im->cpPixels = p;
  im->palette = palBytes ? p + stride * RwUInt64(im->height) : nullptr;
  im->flags |= rwIMAGEALLOCATED;
  return im;
}

// Frees cpPixels without looking at rwIMAGEALLOCATED, so a borrowed buffer must not reach it;
// RwImageApplyMask tests the flag first. The palette pointer is only cleared, as it normally
// points into the same block.
RwImage* RwImageFreePixels(RwImage* im) {
  if (im->cpPixels) RwFree(im->cpPixels);
  im->cpPixels = nullptr;
  im->palette = nullptr;
  im->flags &= ~rwIMAGEALLOCATED;
  return im;
}

// Writes the largest of red, green and blue into alpha, so (10, 200, 30) gets alpha 200. A palette
// image needs only its entries changed, not its pixels. Other depths come back untouched, with no
// error.
RwImage* RwImageMakeMask(RwImage* im) {
  auto maxRGB = [](RwUInt8* px) {
    RwUInt8 m = px[0] > px[1] ? px[0] : px[1];
    px[3] = m > px[2] ? m : px[2];
  };
  if (im->depth == 32 && im->cpPixels) {
    for (RwInt32 y = 0; y < im->height; ++y)
      for (RwInt32 x = 0; x < im->width; ++x) maxRGB(im->cpPixels + size_t(y) * im->stride + x * 4);
  } else if ((im->depth == 4 || im->depth == 8) && im->palette) {
    for (RwInt32 i = 0; i < (1 << im->depth); ++i) maxRGB(im->palette + i * 4);
  }
  return im;
}

// Copies the alpha of the mask into the image, which ends up 32 bits deep. The sizes must match
// exactly. The alpha is taken as it stands, so a mask drawn in colours must go through
// RwImageMakeMask first.
RwImage* RwImageApplyMask(RwImage* im, const RwImage* mask) {
  if (im->width != mask->width || im->height != mask->height) {
    rwErrorRecord(E_RW_INVIMAGESIZE);
    return nullptr;
  }
  if (im->depth == 4 || im->depth == 8) {
    // The indices and palette are saved in a temporary image because the 32-bit rows need a new
    // block, and the old one is released before that is made.
    RwImage* tmp = RwImageCreate(im->width, im->height, im->depth);
    if (!tmp) return nullptr;
    if (!RwImageAllocatePixels(tmp) || !RwImageCopy(tmp, im)) {
      RwImageDestroy(tmp);
      return nullptr;
    }
    // Borrowed pixels are let go without a free; only an owned block is released.
    if (im->flags & rwIMAGEALLOCATED) RwImageFreePixels(im);
    im->cpPixels = nullptr;
    im->palette = nullptr;
    im->depth = 32;
    if (!RwImageAllocatePixels(im) || !RwImageCopy(im, tmp)) {
      RwImageDestroy(tmp);
      return nullptr;
    }
    RwImageDestroy(tmp);
  } else if (im->depth != 32) {
    rwErrorRecord(E_RW_INVIMAGEFORMAT);
    return nullptr;
  }
  for (RwInt32 y = 0; y < im->height; ++y) {
    RwUInt8* d = im->cpPixels + size_t(y) * im->stride;
    const RwUInt8* m = mask->cpPixels + size_t(y) * mask->stride;
    for (RwInt32 x = 0; x < im->width; ++x) {
      // Here m[x] is a palette index, cut to 16 entries for a 4-bit mask. A mask with neither 32
      // bits nor a palette leaves the alpha as it was.
      if (mask->depth == 32) d[x * 4 + 3] = m[x * 4 + 3];
      else if (mask->palette) d[x * 4 + 3] = mask->palette[(m[x] & (mask->depth == 4 ? 0x0F : 0xFF)) * 4 + 3];
    }
  }
  return im;
}

// ---------------------------------------------------------------- path and formats

const RwChar* RwImageSetPath(const RwChar* path) {
  RwInt32 need = RwInt32(std::strlen(path)) + 1;
  // The buffer only grows. The old pointer stays in the globals until the new block is certain, so
  // a failed call leaves the previous path usable.
  if (need > G().imagePathSize) {
    auto* p = static_cast<RwChar*>(RwRealloc(G().imagePath, need, 0x1040406));
    if (!p) {
      rwErrorRecord(E_RW_NOMEM);
      return nullptr;
    }
    G().imagePath = p;
    G().imagePathSize = need;
  }
  std::memcpy(G().imagePath, path, size_t(need));
  return path;
}

const RwChar* RwImageGetPath() { return G().imagePath; }

// Adds a format or updates the one with the same extension, compared in lower case. Passing null
// for a callback keeps the one already registered, so reader and writer can be registered by
// separate calls.
RwBool RwImageRegisterImageFormat(const RwChar* ext, RwImageCallBackRead readFn, RwImageCallBackWrite writeFn) {
  RwChar built[20];
  built[0] = '.';
  size_t n = 0;
  // At most 18 characters are kept: with the dot and the terminator they fill the 20 bytes. Longer
  // extensions are cut.
  while (n < 18 && ext[n]) {
    built[1 + n] = ext[n];
    ++n;
  }
  built[1 + n] = 0;
  StrLwr(built);
  RwImageFormat* f = G().imageFormats;
  while (f && std::strcmp(f->lCaseExtension, built) != 0) f = f->nextFormat;
  if (!f) {
    f = static_cast<RwImageFormat*>(RwFreeListAlloc(G().imageFormatFreeList, 0x30406));
    if (!f) return FALSE;
    std::memcpy(f->lCaseExtension, built, sizeof(built));
    std::memcpy(f->uCaseExtension, built, sizeof(built));
    StrUpr(f->uCaseExtension);
    f->imageRead = nullptr;
    f->imageWrite = nullptr;
    // New formats go to the head of the list, so RwImageFindFileType tries the latest one first.
    f->nextFormat = G().imageFormats;
    G().imageFormats = f;
  }
  if (readFn) f->imageRead = readFn;
  if (writeFn) f->imageWrite = writeFn;
  return TRUE;
}

typedef bool (*FullNameCB)(const RwChar* fullName, void* data);  // false ends the search

static bool growScratch(RwInt32 need) {
  if (need <= G().scratchMemSize) return true;
  auto* p = static_cast<RwChar*>(RwRealloc(G().scratchMem, need, 0x1040018));
  if (!p) {
    rwErrorRecord(E_RW_NOMEM);
    return false;
  }
  G().scratchMem = p;
  G().scratchMemSize = need;
  return true;
}

// Builds candidate names in the scratch buffer and hands each to cb until it returns false.
// Entries are split at ';' and joined to the name with no separator, so they must end in one: path
// "a/;b/" and name "x.png" give "a/x.png", then "b/x.png". An absolute name or an empty path gives
// the bare name only. The spare bytes are room for a callback to append to the name.
static void ImagePathForAllFullNames(const RwChar* name, RwInt32 spare, FullNameCB cb, void* data) {
  RwInt32 nameLen = RwInt32(std::strlen(name));
  const RwChar* path = G().imagePath;
  if (_rwpathisabsolute(name) || !path || !path[0]) {
    if (!growScratch(nameLen + 1 + spare)) return;
    std::memcpy(G().scratchMem, name, size_t(nameLen) + 1);
    cb(G().scratchMem, data);
    return;
  }
  const RwChar* p = path;
  while (*p) {
    const RwChar* e = std::strchr(p, ';');
    RwInt32 entryLen = e ? RwInt32(e - p) : RwInt32(std::strlen(p));
    if (!growScratch(entryLen + nameLen + 1 + spare)) return;
    std::memcpy(G().scratchMem, p, size_t(entryLen));
    std::memcpy(G().scratchMem + entryLen, name, size_t(nameLen) + 1);
    if (!cb(G().scratchMem, data)) return;
    if (!e) break;
    p = e + 1;
  }
}

// Returns the last dot and what follows it, or null. Directory parts are skipped first, so
// "dir.v2/wall" has no extension. The dot is kept because registered extensions are stored with
// theirs.
static const RwChar* extensionOf(const RwChar* name) {
  const RwChar* s = name;
  if (const RwChar* c = std::strrchr(s, ':')) s = c + 1;
  if (const RwChar* c = std::strrchr(s, '/')) s = c + 1;
  if (const RwChar* c = std::strrchr(s, '\\')) s = c + 1;
  return std::strrchr(s, '.');
}

struct ReadSearch {
  RwImageFormat* format;
  RwImage* image;
};

// Goes on to the next path entry when the file is missing and also when the reader returns null
// for it.
static bool tryRead(const RwChar* full, void* data) {
  auto* rs = static_cast<ReadSearch*>(data);
  if (RWSRCGLOBAL(fileFuncs).rwfexist(full)) rs->image = rs->format->imageRead(full);
  return rs->image == nullptr;
}

// The extension must match in all lower or all upper case: ".png" and ".PNG" find the same format,
// ".Png" finds none. Null also covers a missing extension and a format without a reader.
RwImage* RwImageRead(const RwChar* name) {
  const RwChar* ext = extensionOf(name);
  if (!ext) return nullptr;
  RwImageFormat* f = G().imageFormats;
  while (f && std::strcmp(f->lCaseExtension, ext) != 0 && std::strcmp(f->uCaseExtension, ext) != 0)
    f = f->nextFormat;
  if (!f || !f->imageRead) return nullptr;
  ReadSearch rs{f, nullptr};
  ImagePathForAllFullNames(name, 5, tryRead, &rs);
  return rs.image;
}

struct TypeSearch {
  const RwChar* found;
};

// Appends every known extension in turn to the name in the scratch buffer. This works because full
// is that same buffer, so len marks where its terminator stands.
static bool tryTypes(const RwChar* full, void* data) {
  auto* ts = static_cast<TypeSearch*>(data);
  size_t len = std::strlen(full);
  for (RwImageFormat* f = G().imageFormats; f; f = f->nextFormat) {
    for (const RwChar* ext : {f->lCaseExtension, f->uCaseExtension}) {
      std::strcpy(G().scratchMem + len, ext);
      bool hit = RWSRCGLOBAL(fileFuncs).rwfexist(G().scratchMem);
      // Cuts the name back before the next extension, and before the walk goes on, so that full is
      // the bare name again.
      G().scratchMem[len] = 0;
      if (hit) {
        ts->found = ext;
        return false;
      }
    }
  }
  return true;
}

// Takes a name without an extension and returns the one that exists on disk, dot included. The
// result points into the format record, so it must not be freed and lasts until _rwImageClose. The
// 20 spare bytes hold the longest stored extension.
const RwChar* RwImageFindFileType(const RwChar* name) {
  TypeSearch ts{nullptr};
  ImagePathForAllFullNames(name, 20, tryTypes, &ts);
  return ts.found;
}

// Without a mask name the image is returned unmasked. A mask that can't be read or applied makes
// the whole call fail, and the image is destroyed as well. On success the caller owns the result.
RwImage* RwImageReadMaskedImage(const RwChar* name, const RwChar* maskName) {
  RwImage* im = RwImageRead(name);
  if (!im) return nullptr;
  if (!maskName || !maskName[0]) return im;
  RwImage* mask = RwImageRead(maskName);
  if (!mask) {
    RwImageDestroy(im);
    return nullptr;
  }
  RwImageMakeMask(mask);
  if (!RwImageApplyMask(im, mask)) {
    RwImageDestroy(mask);
    RwImageDestroy(im);
    return nullptr;
  }
  RwImageDestroy(mask);
  return im;
}

// ---------------------------------------------------------------- copy

RwImage* RwImageCopy(RwImage* dst, const RwImage* src) {
  // The loops run over the size of dst, so src must be at least as wide and high, and both need
  // pixels. Strides may differ, as rows are copied one by one.
  if (dst->depth == src->depth) {
    if (dst->palette && src->palette && dst->depth <= 8) std::memcpy(dst->palette, src->palette, 4u << dst->depth);
    size_t rowBytes = size_t((dst->depth + 7) / 8) * size_t(dst->width);
    for (RwInt32 y = 0; y < dst->height; ++y)
      std::memcpy(dst->cpPixels + size_t(y) * dst->stride, src->cpPixels + size_t(y) * src->stride, rowBytes);
  } else {
    // Packs both depths into one number, source first: 8 to 32 gives 2080 and 4 to 32 gives 1056.
    // Pairs not handled below, such as 32 to 8, are refused.
    RwInt32 key = src->depth * 256 + dst->depth;
    if (key == 8 * 256 + 32 || key == 4 * 256 + 32) {
      for (RwInt32 y = 0; y < dst->height; ++y) {
        RwUInt8* d = dst->cpPixels + size_t(y) * dst->stride;
        const RwUInt8* s = src->cpPixels + size_t(y) * src->stride;
        // A 4-bit image has 16 palette entries: its index bytes are taken modulo 16 so that a stray
        // high nibble never reads past the palette.
        RwUInt8 maskIdx = src->depth == 4 ? 0x0F : 0xFF;
        for (RwInt32 x = 0; x < dst->width; ++x) std::memcpy(d + x * 4, src->palette + (s[x] & maskIdx) * 4, 4);
      }
    } else if (key == 4 * 256 + 8) {
      for (RwInt32 y = 0; y < dst->height; ++y)
        std::memcpy(dst->cpPixels + size_t(y) * dst->stride, src->cpPixels + size_t(y) * src->stride,
                    size_t(dst->width));
    } else {
      rwErrorRecord(E_RW_INVIMAGEFORMAT);
      return nullptr;
    }
  }
  // Only the gamma bit follows the pixels. The rwIMAGEALLOCATED bit of dst stays, since it tells
  // who owns its own block.
  dst->flags = (dst->flags & ~rwIMAGEGAMMACORRECTED) | (src->flags & rwIMAGEGAMMACORRECTED);
  return dst;
}

// ---------------------------------------------------------------- gamma

RwBool RwImageSetGamma(RwReal gamma) {
  RwImageGlobals& g = G();
  g.gammaVal = gamma;
  // Zero maps to zero for any gamma, so the loop can start at 1 and skip the power of zero.
  g.gammaTable[0] = g.invGammaTable[0] = 0;
  for (int i = 1; i < 256; ++i) {
    RwReal v = RwReal(i) / 255.0f;
    // The 0.5 rounds to nearest. With gamma 2, entry 64 becomes 255 * sqrt(64 / 255) + 0.5 =
    // 128.2, stored as 128, and the inverse table takes 128 back to 64.
    g.gammaTable[i] = RwUInt8(RwInt32(255.0f * vm_powf(v, 1.0f / gamma) + 0.5f));
    g.invGammaTable[i] = RwUInt8(RwInt32(255.0f * vm_powf(v, gamma) + 0.5f));
  }
  return TRUE;
}

RwReal RwImageGetGamma() { return G().gammaVal; }
const RwUInt8* _rwImageGetGammaTable() { return G().gammaTable; }

// Runs the colours through the table and leaves alpha alone. Palette images change only in their
// palette. The table is applied whatever the gamma flag says, so a caller must test the flag to
// avoid correcting twice.
RwImage* RwImageGammaCorrect(RwImage* im) {
  const RwUInt8* t = G().gammaTable;
  if (im->depth == 32) {
    if (!im->cpPixels) {
      rwErrorRecord(E_RW_NULLP);
      return nullptr;
    }
    for (RwInt32 y = 0; y < im->height; ++y) {
      RwUInt8* p = im->cpPixels + size_t(y) * im->stride;
      for (RwInt32 x = 0; x < im->width; ++x)
        for (int c = 0; c < 3; ++c) p[x * 4 + c] = t[p[x * 4 + c]];
    }
  } else if (im->depth == 4 || im->depth == 8) {
    if (!im->palette) {
      rwErrorRecord(E_RW_NULLP);
      return nullptr;
    }
    for (int i = 0; i < (1 << im->depth); ++i)
      for (int c = 0; c < 3; ++c) im->palette[i * 4 + c] = t[im->palette[i * 4 + c]];
  } else {
    rwErrorRecord(E_RW_INVIMAGEDEPTH);
    return nullptr;
  }
  im->flags |= rwIMAGEGAMMACORRECTED;
  return im;
}

// ---------------------------------------------------------------- resampling

namespace {

struct Acc {
  RwReal c[4];
};

// Weighted average of one source row over the 16.16 span [x0, x1]. Spans count in 64 bits: across an
// image over 32767 pixels wide they pass the 32-bit integers.
void rowAverage(const RwImage* src, RwInt32 row, s64 x0, s64 x1, Acc* out) {
  const RwUInt8* p = src->cpPixels + size_t(row) * src->stride;
  // The span width in pixels. For 4 source pixels shrunk to 2, the first span is [0, 131071] and w
  // is just under 2: pixel 0 counts 1.0 and pixel 1 counts 65535 / 65536.
  RwReal w = RwReal(x1 - x0) / 65536.0f;
  s64 ix0 = x0 >> 16, ix1 = x1 >> 16;
  Acc sum{{0, 0, 0, 0}};
  auto add = [&](s64 ix, RwReal wt) {
    // A span may end exactly on a pixel boundary. The pixel there has no weight and is not read,
    // as it may lie past the row.
    if (wt == 0.0f) return;
    const RwUInt8* px = p + ix * 4;
    for (int c = 0; c < 4; ++c) sum.c[c] += wt * (RwReal(px[c]) * (1.0f / 255.0f));
  };
  if (ix0 == ix1) {
    // A span inside one pixel, as when enlarging, returns that pixel's own value after the
    // division by w.
    add(ix0, w);
  } else {
    add(ix0, RwReal((ix0 + 1) * 65536 - x0) / 65536.0f);
    for (s64 ix = ix0 + 1; ix < ix1; ++ix) add(ix, 1.0f);
    add(ix1, RwReal(x1 - ix1 * 65536) / 65536.0f);
  }
  for (int c = 0; c < 4; ++c) out->c[c] = w > 0.0f ? sum.c[c] / w : 0.0f;
}

}  // namespace

RwImage* RwImageResample(RwImage* dst, const RwImage* src) {
  // The averages are taken on the stored values, so the result is gamma-corrected if the source
  // was. Both images must be 32 bits deep with pixels in place; this is not checked.
  dst->flags |= src->flags & rwIMAGEGAMMACORRECTED;
  if (dst->width <= 0 || dst->height <= 0 || src->width <= 0 || src->height <= 0) return dst;
  // Positions in 16.16 count in 64 bits, as rowAverage's do.
  const s64 xStep = s64(65536.0f * (RwReal(src->width) / RwReal(dst->width)));
  const s64 yStep = s64(65536.0f * (RwReal(src->height) / RwReal(dst->height)));
  for (RwInt32 j = 0; j < dst->height; ++j) {
    // The end is one unit short of the next start. At equal sizes the step is 65536, so row j
    // spans j * 65536 to j * 65536 + 65535 and stays within source row j.
    s64 y0 = j * yStep, y1 = y0 + yStep - 1;
    RwReal h = RwReal(y1 - y0) / 65536.0f;
    RwInt32 iy0 = RwInt32(y0 >> 16), iy1 = RwInt32(y1 >> 16);
    RwUInt8* d = dst->cpPixels + size_t(j) * dst->stride;
    for (RwInt32 i = 0; i < dst->width; ++i) {
      s64 x0 = i * xStep, x1 = x0 + xStep - 1;
      Acc sum{{0, 0, 0, 0}};
      auto addRow = [&](RwInt32 iy, RwReal wt) {
        if (wt == 0.0f) return;
        Acc r;
        rowAverage(src, iy, x0, x1, &r);
        for (int c = 0; c < 4; ++c) sum.c[c] += wt * r.c[c];
      };
      if (iy0 == iy1) {
        addRow(iy0, h);
      } else {
        // The first row counts by the part below y0, rows in between count fully and the last one
        // up to y1. Dividing by h then makes the weights add up to one.
        addRow(iy0, RwReal((s64(iy0) + 1) * 65536 - y0) / 65536.0f);
        for (RwInt32 iy = iy0 + 1; iy < iy1; ++iy) addRow(iy, 1.0f);
        addRow(iy1, RwReal(y1 - s64(iy1) * 65536) / 65536.0f);
      }
      for (int c = 0; c < 4; ++c) {
        RwReal avg = h > 0.0f ? sum.c[c] / h : 0.0f;
        RwInt32 v = RwInt32(0.5f + 255.0f * avg);
        d[i * 4 + c] = RwUInt8(v < 0 ? 0 : v > 255 ? 255 : v);
      }
    }
  }
  return dst;
}

// Returns a new 32-bit image that the caller must destroy; src is left unchanged.
RwImage* RwImageCreateResample(const RwImage* src, RwInt32 width, RwInt32 height) {
  RwImage* dst = RwImageCreate(width, height, 32);
  if (!dst) return nullptr;
  if (!RwImageAllocatePixels(dst)) {
    RwImageDestroy(dst);
    return nullptr;
  }
  if (src->depth == 32) return RwImageResample(dst, src);
  // Palette indices can't be averaged, so the source is first expanded to colours in a temporary
  // image of its own size.
  RwImage* tmp = RwImageCreate(src->width, src->height, 32);
  if (!tmp || !RwImageAllocatePixels(tmp) || !RwImageCopy(tmp, src)) {
    if (tmp) RwImageDestroy(tmp);
    RwImageDestroy(dst);
    return nullptr;
  }
  RwImageResample(dst, tmp);
  RwImageDestroy(tmp);
  return dst;
}

// Returns 1 when no pixel is transparent, 2 when transparent pixels all have alpha 15 or less, and
// 3 as soon as one lies in between. Images without pixels, and depths not handled here, count as
// 1.
RwInt32 _rwImageFindAlphaType(const RwImage* im) {
  bool cutout = false;
  if (!im->cpPixels) return 1;
  if (im->depth == 32) {
    for (RwInt32 y = 0; y < im->height; ++y) {
      const RwUInt8* p = im->cpPixels + size_t(y) * im->stride;
      for (RwInt32 x = 0; x < im->width; ++x) {
        RwUInt8 a = p[x * 4 + 3];
        if (a == 255) continue;
        if (a <= 15) cutout = true;
        else return 3;
      }
    }
  } else if ((im->depth == 4 || im->depth == 8) && im->palette) {
    for (RwInt32 y = 0; y < im->height; ++y) {
      const RwUInt8* p = im->cpPixels + size_t(y) * im->stride;
      for (RwInt32 x = 0; x < im->width; ++x) {
        // The alpha is looked up for each pixel rather than across the palette, so entries that no
        // pixel uses don't affect the result.
        RwUInt8 a = im->palette[(p[x] & (im->depth == 4 ? 0x0F : 0xFF)) * 4 + 3];
        if (a >= 240) continue;
        if (a <= 15) cutout = true;
        else return 3;
      }
    }
  } else {
    return 1;
  }
  return cutout ? 2 : 1;
}
