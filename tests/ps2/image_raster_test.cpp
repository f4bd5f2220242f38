// Images into rasters and back, for every raster layout the device has.
#include <cstring>
#include <set>
#include <vector>

#include "engine/core/rwcore.h"
#include "engine/ps2/skydevice.h"
#include "engine/ps2/skyimage.h"
#include "game_fixture.h"

namespace {

// Checks colour conversion at two scales: single pixels packed and unpacked directly, then whole
// images copied into a raster and out again. The image tests fill an image, create a raster of the
// layout under test, copy the image in, copy the raster out to a second image and compare the two.
// Lossless layouts must match exactly, while the four-bit case with more colours than it can hold
// is judged by colour count and mean error.
TEST(ImageRaster, ColourConversions) {
  RwRGBA c{255, 128, 0, 255};
  u32 p = 0;
  ASSERT_TRUE(_rwSkyRGBToPixel(&p, &c, 0x100));
  // Five bits a channel: 255 >> 3 is 31 and 128 >> 3 is 16, with alpha reduced to the top bit.
  EXPECT_EQ(p, 31u | 16u << 5 | 0u << 10 | 0x8000u);
  ASSERT_TRUE(_rwSkyRGBToPixel(&p, &c, 0x500));
  // Stored alpha runs to 128 rather than 255, so opaque 255 becomes 128 while the colour bytes
  // stay as they are.
  EXPECT_EQ(p, 255u | 128u << 8 | 0u << 16 | 128u << 24);
  ASSERT_TRUE(_rwSkyRGBToPixel(&p, &c, 0x600));
  EXPECT_EQ(p, 255u | 128u << 8 | 0x80000000u);
  EXPECT_FALSE(_rwSkyRGBToPixel(&p, &c, 0x200));
  // Reading scales alpha back up and rounds down: 64 * 255 / 128 is 127.5, giving 127.
  const struct { u32 alphaByte; u8 alpha; } alphas[] = {{64, 127}, {128, 255}, {0, 0}};
  for (auto a : alphas) {
    u32 px = 0x102030u | a.alphaByte << 24;
    RwRGBA out{};
    ASSERT_TRUE(_rwSkyPixelToRGB(&out, &px, 0x500));
    EXPECT_EQ(out.alpha, a.alpha) << a.alphaByte;
    EXPECT_EQ(out.red, 0x30);
    EXPECT_EQ(out.blue, 0x10);
  }
  u32 px = 31u | 16u << 5 | 0x8000u;
  RwRGBA out{};
  ASSERT_TRUE(_rwSkyPixelToRGB(&out, &px, 0x100));
  // Widening only shifts left, so full red 31 comes back as 31 << 3 = 248, not 255.
  EXPECT_EQ(out.red, 0xF8);
  EXPECT_EQ(out.green, 0x80);
  EXPECT_EQ(out.blue, 0);
  EXPECT_EQ(out.alpha, 255);
}

// The caller owns the image and must destroy it; null means creation failed.
RwImage* makeImage(RwInt32 w, RwInt32 h, RwInt32 depth) {
  RwImage* im = RwImageCreate(w, h, depth);
  if (im) RwImageAllocatePixels(im);
  return im;
}

TEST_F(GameTest, TextureFormatFromAnImage) {
  RwImage* im = makeImage(300, 200, 32);
  ASSERT_NE(im, nullptr);
  for (RwInt32 i = 0; i < 300 * 200; ++i) memcpy(im->cpPixels + 4 * i, "\x10\x20\x30\xFF", 4);
  RwInt32 w, h, d, f;
  ASSERT_NE(RwImageFindRasterFormat(im, rwRASTERTYPETEXTURE, &w, &h, &d, &f), nullptr);
  // Each side drops to the largest power of two that fits: 300 to 256 and 200 to 128.
  EXPECT_EQ(w, 256);
  EXPECT_EQ(h, 128);
  RwVideoMode mode{};
  RwEngineGetVideoModeInfo(&mode, RwEngineGetCurrentVideoMode());
  // The mask also covers the palette flags, so equality shows that a 32-bit image gets none.
  EXPECT_EQ(f & 0xFF00, mode.depth == 32 ? 0x500 : 0x100);
  RwImageDestroy(im);
  im = makeImage(2000, 8, 8);
  ASSERT_NE(RwImageFindRasterFormat(im, rwRASTERTYPETEXTURE, &w, &h, &d, &f), nullptr);
  EXPECT_EQ(w, 1024);
  EXPECT_EQ(h, 8);
  EXPECT_EQ(f & 0x2000, 0x2000);
  RwImageDestroy(im);
}

// Direct-colour layouts: colours each layout holds exactly survive the way in and out.
TEST_F(GameTest, DirectColourRastersRoundTripTheirColours) {
  // A step of 8 keeps the low three bits of each channel clear, which is what five-bit channels
  // can hold: pixel 5 has green 5 * 3 * 8 = 120, stored as 15.
  const struct { RwInt32 format; RwInt32 depth; u8 step; bool alpha; } cases[] = {
      {0x500, 32, 1, true}, {0x600, 24, 1, false}, {0x100, 16, 8, true}};
  for (auto c : cases) {
    RwImage* in = makeImage(32, 16, 32);
    RwImage* out = makeImage(32, 16, 32);
    ASSERT_TRUE(in && out);
    for (int i = 0; i < 32 * 16; ++i) {
      u8* p = in->cpPixels + 4 * i;
      p[0] = u8(i * 8 * c.step), p[1] = u8(i * 3 * c.step), p[2] = u8((i / 7) * c.step);
      // Alpha is only 0 or 255 because a one-bit alpha keeps no value in between.
      p[3] = (i & 1) ? 255 : 0;
    }
    RwRaster* r = RwRasterCreate(32, 16, c.depth, RwInt32(rwRASTERTYPETEXTURE) | c.format);
    ASSERT_NE(r, nullptr) << c.format;
    ASSERT_NE(RwRasterSetFromImage(r, in), nullptr);
    ASSERT_NE(RwImageSetFromRaster(out, r), nullptr);
    int wrong = 0;
    for (int i = 0; i < 32 * 16; ++i) {
      const u8* a = in->cpPixels + 4 * i;
      const u8* b = out->cpPixels + 4 * i;
      // Adds at most one per pixel; a layout without alpha must read back as opaque.
      wrong += a[0] != b[0] || a[1] != b[1] || a[2] != b[2] || b[3] != (c.alpha ? a[3] : 255);
    }
    EXPECT_EQ(wrong, 0) << c.format;
    RwRasterDestroy(r);
    RwImageDestroy(in);
    RwImageDestroy(out);
  }
}

TEST_F(GameTest, PalettedImagesKeepTheirIndicesAndColours) {
  for (RwInt32 depth : {8, 4}) {
    const RwInt32 entries = depth == 8 ? 256 : 16;
    RwImage* in = makeImage(64, 32, depth);
    RwImage* out = makeImage(64, 32, depth);
    ASSERT_TRUE(in && out);
    auto* pal = reinterpret_cast<RwRGBA*>(in->palette);
    for (int i = 0; i < entries; ++i) pal[i] = RwRGBA{u8(i), u8(255 - i), u8(i * 5), u8(i & 1 ? 255 : 0)};
    // Image pixels take a whole byte per index even at depth 4, so x is a byte offset at both
    // depths.
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 64; ++x) in->cpPixels[y * in->stride + x] = u8((x * 7 + y * 3) % entries);
    RwInt32 format = RwInt32(rwRASTERTYPETEXTURE) | rwRASTERFORMAT8888 | (depth == 8 ? rwRASTERFORMATPAL8 : rwRASTERFORMATPAL4);
    RwRaster* r = RwRasterCreate(64, 32, depth, format);
    ASSERT_NE(r, nullptr);
    ASSERT_NE(RwRasterSetFromImage(r, in), nullptr);
    // Looks at the raster directly, since a round trip would also pass if both directions left out
    // the reordering.
    if (depth == 8) {
      // Stored palette entry 8 holds image colour 16 (the GS's index order).
      u32 e8 = 0;
      memcpy(&e8, r->palette + 32, 4);
      EXPECT_EQ(e8 & 0xFFFFFF, 16u | (255u - 16u) << 8 | 80u << 16);
    }
    ASSERT_NE(RwImageSetFromRaster(out, r), nullptr);
    EXPECT_EQ(0, memcmp(in->cpPixels, out->cpPixels, size_t(in->stride) * 32)) << depth;
    EXPECT_EQ(0, memcmp(in->palette, out->palette, size_t(entries) * 4)) << depth;
    RwRasterDestroy(r);
    RwImageDestroy(in);
    RwImageDestroy(out);
  }
}

TEST_F(GameTest, TrueColourIntoAFourBitRasterIsQuantised) {
  RwImage* in = makeImage(32, 32, 32);
  RwImage* out = makeImage(32, 32, 32);
  ASSERT_TRUE(in && out);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      u8* p = in->cpPixels + y * in->stride + 4 * x;
      // Red and green encode x and y, so all 1024 pixels differ and 16 entries cannot hold them
      // exactly.
      p[0] = u8(x * 8), p[1] = u8(y * 8), p[2] = u8((x ^ y) * 8), p[3] = 255;
    }
  RwRaster* r = RwRasterCreate(32, 32, 4, RwInt32(rwRASTERTYPETEXTURE) | rwRASTERFORMAT8888 | rwRASTERFORMATPAL4);
  ASSERT_NE(r, nullptr);
  ASSERT_NE(RwRasterSetFromImage(r, in), nullptr);
  ASSERT_NE(RwImageSetFromRaster(out, r), nullptr);
  std::set<u32> colours;
  long err = 0;
  for (int i = 0; i < 32 * 32; ++i) {
    u32 c;
    memcpy(&c, out->cpPixels + 4 * i, 4);
    colours.insert(c);
    for (int k = 0; k < 3; ++k) err += std::abs(int(out->cpPixels[4 * i + k]) - int(in->cpPixels[4 * i + k]));
  }
  EXPECT_LE(colours.size(), 16u);
  EXPECT_GT(colours.size(), 4u);
  // Integer division drops the fraction, so the summed error must stay below 40 * 3072 = 122880.
  EXPECT_LT(err / (32 * 32 * 3), 40);  // a fair likeness, not noise
  RwRasterDestroy(r);
  RwImageDestroy(in);
  RwImageDestroy(out);
}

}  // namespace
