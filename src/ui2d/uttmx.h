// TMX images: the system's single-image file format (a 64-byte header, an optional palette and
// uncompressed pixels in the console's pixel storage modes), read into engine images. Registered with
// the engine as the image format "tmx".
#pragma once
#include "engine/core/rwimage.h"
#include "platform/types.h"

constexpr u32 TMX_HEADER_SIZE = 64;

// The console's pixel storage modes that a TMX image may hold.
enum : u8 {
  TMX_PSMCT32 = 0,
  TMX_PSMCT24 = 1,
  TMX_PSMCT16 = 2,
  TMX_PSMCT16S = 10,
  TMX_PSMT8 = 19,
  TMX_PSMT4 = 20,
  TMX_PSMT8H = 27,
  TMX_PSMT4HL = 36,
  TMX_PSMT4HH = 44,
};

// The engine's read callback: the named file through an engine read stream, or null.
RwImage* UtTMXImageRead(const char* path);
// Decodes a whole TMX file held in memory; size is the number of bytes available at data. Null when
// the header is not a TMX image, names a pixel or palette format the reader does not know, or the
// file is shorter than its header says; the reason is traced, naming the file when a path is given.
RwImage* UtTMXImageReadMemory(const void* data, u32 size, const char* path = nullptr);
// The engine's write callback: nothing in the system writes TMX files; reports success.
RwImage* UtTMXImageWrite(RwImage* image, const char* path);

// Pixel readers, one per source layout; each fills the image's rows from the first source pixel.
void tmxImageReadUncompressed32bitPixel(RwImage* image, const u8* src);
void tmxImageReadUncompressed24bitPixel(RwImage* image, const u8* src);
void tmxImageReadUncompressed16bitPixel(RwImage* image, const u8* src);
void tmxImageReadUncompressed4bitPixel(RwImage* image, const u8* src);
// Reorders an 8-bit image's palette from the console's storage order; nothing for other depths.
void CLUTforPS2(RwImage* image, s32 depth);
// The image depth a pixel format gives (32, 8 or 4), 0 when the format is not an image.
s32 tmxDepthOfFormat(u8 psm);
