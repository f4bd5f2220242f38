/*
 * Decodes TMX files into engine images. The stream reader takes the header first to learn the
 * file's size, gathers the whole file in a temporary buffer and passes it to the memory decoder.
 * That one validates the header and the total size before it creates an image, then converts the
 * palette, reorders it, and hands the pixels that follow to the reader for their format.
 * True-colour sources are widened to 32 bits, while palettised ones become one index byte per
 * pixel. Failures return null, with refused input also reported.
 */
#include "ui2d/uttmx.h"

#include <cstdio>
#include <cstring>

#include "core/h_cdvd_report.h"
#include "core/memory.h"
#include "engine/core/rwstream.h"

namespace {

// Assembled byte by byte, low byte first, so neither the alignment of p nor the host's byte order
// matters.
u16 rd16(const u8* p) { return u16(p[0] | (p[1] << 8)); }
u32 rd32(const u8* p) { return u32(p[0]) | (u32(p[1]) << 8) | (u32(p[2]) << 16) | (u32(p[3]) << 24); }

// Bytes of one source row of the format.
u32 row_bytes(u8 psm, u32 width) {
  switch (psm) {
    case TMX_PSMCT32: return width * 4;
    case TMX_PSMCT24: return width * 3;
    case TMX_PSMCT16:
    case TMX_PSMCT16S: return width * 2;
    case TMX_PSMT8:
    case TMX_PSMT8H: return width;
    // The 4-bit formats pack two pixels in a byte; the halving is exact because odd widths are
    // refused before this is called.
    default: return width / 2;
  }
}

// Bytes of one palette entry for the palette format, 0 for formats that carry none.
u32 palette_entry_bytes(u8 fmt) {
  if (fmt == 0) return 4;
  if (fmt == 2 || fmt == 10) return 2;
  return 0;
}

// The file is named when it is known; an image handed over in memory alone has no name.
void refuse(const char* path, const char* why) {
  if (path)
    H_CDvdRefuse(path, "TMX image refused: %s", why);
  else
    std::fprintf(stderr, "vost: tmx: %s\n", why);
}

}  // namespace

s32 tmxDepthOfFormat(u8 psm) {
  switch (psm) {
    case TMX_PSMCT32:
    case TMX_PSMCT24:
    case TMX_PSMCT16:
    // 16-bit and 24-bit sources also give 32, since their readers expand each pixel to four bytes.
    case TMX_PSMCT16S: return 32;
    case TMX_PSMT8:
    case TMX_PSMT8H: return 8;
    case TMX_PSMT4:
    case TMX_PSMT4HL:
    case TMX_PSMT4HH: return 4;
    default: return 0;
  }
}

void tmxImageReadUncompressed32bitPixel(RwImage* image, const u8* src) {
  u8* row = image->cpPixels;
  // Source rows are packed without padding, while image rows lie stride bytes apart, so the two
  // pointers advance separately.
  for (s32 y = 0; y < image->height; ++y, row += image->stride) {
    std::memcpy(row, src, size_t(image->width) * 4);
    src += size_t(image->width) * 4;
  }
}

void tmxImageReadUncompressed24bitPixel(RwImage* image, const u8* src) {
  u8* row = image->cpPixels;
  for (s32 y = 0; y < image->height; ++y, row += image->stride) {
    u8* d = row;
    for (s32 x = 0; x < image->width; ++x, src += 3, d += 4) {
      d[0] = src[0];
      d[1] = src[1];
      d[2] = src[2];
      d[3] = 255;
    }
  }
}

void tmxImageReadUncompressed16bitPixel(RwImage* image, const u8* src) {
  u8* row = image->cpPixels;
  for (s32 y = 0; y < image->height; ++y, row += image->stride) {
    u8* d = row;
    for (s32 x = 0; x < image->width; ++x, src += 2, d += 4) {
      u16 c = rd16(src);
      // Five bits scale by 8, so 31 becomes 248, not 255: 0x7C1F gives 248, 0, 248. The top bit is
      // ignored.
      d[0] = u8((c & 31) * 8);
      d[1] = u8(((c >> 5) & 31) * 8);
      d[2] = u8(((c >> 10) & 31) * 8);
      d[3] = 255;
    }
  }
}

void tmxImageReadUncompressed4bitPixel(RwImage* image, const u8* src) {
  u8* row = image->cpPixels;
  for (s32 y = 0; y < image->height; ++y, row += image->stride) {
    u8* d = row;
    for (s32 x = 0; x < image->width / 2; ++x) {
      // The low nibble is the left pixel: 0x21 writes index 1, then 2.
      u8 b = *src++;
      *d++ = b & 15;
      *d++ = b >> 4;
    }
  }
}

void CLUTforPS2(RwImage* image, s32 depth) {
  // The loops below touch 256 entries, which the 16-entry palette of a 4-bit image does not have.
  if (depth != 8 || !image->palette) return;
  u8* pal = image->palette;
  // The console stores each block of 32 entries with its second and third eighths exchanged.
  for (s32 block = 0; block < 256; block += 32)
    for (s32 i = 8; i < 16; ++i) {
      u8 tmp[4];
      std::memcpy(tmp, pal + (block + i) * 4, 4);
      std::memcpy(pal + (block + i) * 4, pal + (block + i + 8) * 4, 4);
      std::memcpy(pal + (block + i + 8) * 4, tmp, 4);
    }
}

// Every check on the header and size comes before the image is created, so a refusal has nothing
// to release. On success the caller owns the image, which keeps no pointer into data.
RwImage* UtTMXImageReadMemory(const void* data, u32 size, const char* path) {
  const u8* p = static_cast<const u8*>(data);
  if (!p || size < TMX_HEADER_SIZE) {
    refuse(path, "file shorter than its 64-byte header");
    return nullptr;
  }
  if (p[0] != 2 || p[1] != 0 || std::memcmp(p + 8, "TMX0", 4) != 0) {
    refuse(path, "not a TMX image (kind 2, \"TMX0\")");
    return nullptr;
  }
  u8 palCount = p[16];
  u8 palFormat = p[17];
  u32 width = rd16(p + 18);
  u32 height = rd16(p + 20);
  u8 psm = p[22];
  s32 depth = tmxDepthOfFormat(psm);
  // A depth of 0 marks an unknown format; past this point depth is 32, 8 or 4, which the palette
  // size and the final switch rely on.
  if (!depth) {
    refuse(path, "unknown pixel format");
    return nullptr;
  }
  if (!width || !height) {
    refuse(path, "image without pixels");
    return nullptr;
  }
  if (depth == 4 && (width & 1)) {
    refuse(path, "4-bit image of odd width");
    return nullptr;
  }
  // A palette belongs only to the palettised formats; on a true-colour image the count means nothing.
  u32 palBytes = 0;
  if (palCount && depth != 32) {
    if (!palette_entry_bytes(palFormat)) {
      refuse(path, "unknown palette format");
      return nullptr;
    }
    // Counts all the stored palettes, each with 16 or 256 entries: one 32-bit palette for an 8-bit
    // image takes 256 * 4 = 1024 bytes.
    palBytes = u32(palCount) * (1u << depth) * palette_entry_bytes(palFormat);
  }
  // Summed in 64 bits because a 65535 x 65535 image of 32-bit pixels would overflow 32. A 64 x 64
  // 8-bit image with one 32-bit palette needs 64 + 1024 + 4096 = 5184 bytes.
  u64 need = u64(TMX_HEADER_SIZE) + palBytes + u64(row_bytes(psm, width)) * height;
  if (need > size) {
    refuse(path, "file shorter than its palette and pixels");
    return nullptr;
  }

  RwImage* image = RwImageCreate(s32(width), s32(height), depth);
  if (!image) return nullptr;
  if (!RwImageAllocatePixels(image)) {
    RwImageDestroy(image);
    return nullptr;
  }
  const u8* src = p + TMX_HEADER_SIZE;
  if (palCount && depth != 32) {
    // Only the first palette is decoded, however many the file holds.
    u32 entries = 1u << depth;
    u8* pal = image->palette;
    if (palFormat == 0) {
      for (u32 i = 0; i < entries; ++i) {
        pal[i * 4 + 0] = src[i * 4 + 0];
        pal[i * 4 + 1] = src[i * 4 + 1];
        pal[i * 4 + 2] = src[i * 4 + 2];
        // The console's alpha runs 0-128; 128 becomes 255. Values above 128 keep their low 8 bits.
        pal[i * 4 + 3] = u8((u32(src[i * 4 + 3]) * 255) >> 7);
      }
    } else if (palFormat == 2 || palFormat == 10) {
      for (u32 i = 0; i < entries; ++i) {
        u16 c = rd16(src + i * 2);
        pal[i * 4 + 0] = u8((c & 31) * 8);
        pal[i * 4 + 1] = u8(((c >> 5) & 31) * 8);
        pal[i * 4 + 2] = u8(((c >> 10) & 31) * 8);
        // With a 16-bit palette, index 0 is fully transparent and the rest opaque, whatever the
        // stored top bit says. The reorder below leaves entries 0 to 7 in place, so this stays
        // index 0.
        pal[i * 4 + 3] = i == 0 ? 0 : 255;
      }
    }
    // Runs after the conversion because it swaps four-byte entries, the form both palette formats
    // have by now.
    CLUTforPS2(image, depth);
    // Skips every stored palette, including those not decoded, to reach the first pixel.
    src += palBytes;
  }
  switch (psm) {
    case TMX_PSMCT32: tmxImageReadUncompressed32bitPixel(image, src); break;
    case TMX_PSMCT24: tmxImageReadUncompressed24bitPixel(image, src); break;
    case TMX_PSMCT16:
    case TMX_PSMCT16S: tmxImageReadUncompressed16bitPixel(image, src); break;
    case TMX_PSMT8:
    case TMX_PSMT8H: {
      u8* row = image->cpPixels;
      for (u32 y = 0; y < height; ++y, row += image->stride, src += width) std::memcpy(row, src, width);
      break;
    }
    default: tmxImageReadUncompressed4bitPixel(image, src); break;
  }
  return image;
}

// Failures after the open fall through to the single close at the end, with image still null.
RwImage* UtTMXImageRead(const char* path) {
  RwStream* stream = RwStreamOpen(rwSTREAMFILENAME, rwSTREAMREAD, path);
  if (!stream) return nullptr;
  u8 header[TMX_HEADER_SIZE];
  RwImage* image = nullptr;
  if (RwStreamRead(stream, header, TMX_HEADER_SIZE) != TMX_HEADER_SIZE) {
    refuse(path, "file shorter than its 64-byte header");
  } else {
    u32 fsize = rd32(header + 4);
    // The size field sizes the read buffer; it must at least hold the header, and no TMX image of
    // the console's 4 MB video memory comes near 64 MB.
    if (fsize < TMX_HEADER_SIZE || fsize > 64u << 20) {
      refuse(path, "size field out of range");
    } else {
      u8* buf = static_cast<u8*>(custom_malloc(fsize, MEM_CATEGORY_GAME, "uttmx", 636));
      if (!buf) {
        refuse(path, "no memory for the file");
      } else {
        u32 rest = fsize - TMX_HEADER_SIZE;
        // A file that is only a header has nothing more to read, and got then equals rest.
        u32 got = rest ? RwStreamRead(stream, buf + TMX_HEADER_SIZE, rest) : 0;
        // The header already left the stream, so it is put back in front; the decoder expects
        // offsets from the start of the file.
        std::memcpy(buf, header, TMX_HEADER_SIZE);
        if (got != rest)
          refuse(path, "file shorter than its size field");
        else
          image = UtTMXImageReadMemory(buf, fsize, path);
        // The decoder has copied what it needs, so the buffer goes whether or not an image
        // resulted.
        custom_free(buf);
      }
    }
  }
  RwStreamClose(stream, nullptr);
  return image;
}

// Hands its argument back untouched and ignores the path, so a null image yields null.
RwImage* UtTMXImageWrite(RwImage* image, const char*) { return image; }
