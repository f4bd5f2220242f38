#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine_fixture.h"

namespace {

// Fills the pixels row by row from the list and steps by stride, not by width. When the list runs
// out the rest become 0xFF000000, which is red with alpha 0. The caller must destroy the returned
// image.
RwImage* image32(int w, int h, std::initializer_list<uint32_t> rgba = {}) {
  RwImage* im = RwImageCreate(w, h, 32);
  RwImageAllocatePixels(im);
  auto it = rgba.begin();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t v = it != rgba.end() ? *it++ : 0xFF000000u;
      uint8_t* p = im->cpPixels + y * im->stride + x * 4;
      p[0] = uint8_t(v >> 24), p[1] = uint8_t(v >> 16), p[2] = uint8_t(v >> 8), p[3] = uint8_t(v);
    }
  return im;
}

// Packs the four bytes back in the order image32 wrote them, so the two can be compared directly.
// It is meant for 32-bit images only.
uint32_t px(const RwImage* im, int x, int y) {
  const uint8_t* p = im->cpPixels + y * im->stride + x * 4;
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

std::vector<std::string> readLog;

// Never opens the file; it records the full name and returns an image without pixels, which is
// enough to show that a reader was chosen.
RwImage* fakeRead(const RwChar* name) {
  readLog.push_back(name);
  RwImage* im = RwImageCreate(1, 1, 32);
  return im;
}
RwImage* fakeWrite(RwImage* im, const RwChar*) { return im; }
RwImage* otherWrite(RwImage* im, const RwChar*) { return im; }

}  // namespace

class ImageTest : public EngineTest {};

TEST_F(ImageTest, PixelsAndPalettes) {
  // Rows are rounded up to a multiple of 4 bytes, so 5 pixels of one byte take a stride of 8.
  // Three rows make 24 bytes, and the palette follows directly in the same block.
  RwImage* im = RwImageCreate(5, 3, 8);
  ASSERT_EQ(RwImageAllocatePixels(im), im);
  EXPECT_EQ(im->stride, 8);
  EXPECT_EQ(im->palette, im->cpPixels + 24);
  EXPECT_EQ(im->flags, rwIMAGEALLOCATED);
  RwImage* im4 = RwImageCreate(3, 2, 4);
  RwImageAllocatePixels(im4);
  EXPECT_EQ(im4->stride, 4);
  RwImage* im32 = RwImageCreate(3, 2, 32);
  RwImageAllocatePixels(im32);
  EXPECT_EQ(im32->stride, 12);
  EXPECT_EQ(im32->palette, nullptr);
  RwImageFreePixels(im32);
  EXPECT_EQ(im32->flags, 0);
  EXPECT_EQ(im32->cpPixels, nullptr);
  // A size whose product does not fit is refused, not wrapped.
  RwImage* huge = RwImageCreate(0x10000, 0x10000, 32);
  // 0x10000 * 4 bytes * 0x10000 rows is 2^34, which a 32-bit product would turn into 0.
  EXPECT_EQ(RwImageAllocatePixels(huge), nullptr);
  EXPECT_EQ(TakeError().errorCode, E_RW_NOMEM);
  for (RwImage* i : {im, im4, im32, huge}) RwImageDestroy(i);
}

TEST_F(ImageTest, ResamplingBoxFilters) {
  // 4x4 to 2x2: each 2x2 block is averaged (weights 1 and 65535/65536 per axis).
  RwImage* src = image32(4, 4,
                         {0x000000FF, 0x040404FF, 0x10101010, 0x20202020,  //
                          0x080808FF, 0x0C0C0CFF, 0x30303030, 0x40404040,  //
                          0xFF0000FF, 0xFF0000FF, 0x00FF00FF, 0x00FF00FF,  //
                          0xFF0000FF, 0xFF0000FF, 0x00FF00FF, 0x00FF00FF});
  RwImage* dst = image32(2, 2);
  RwImageResample(dst, src);
  // The first block averages 00, 04, 08 and 0C to 06, and the second 10, 20, 30 and 40 to 28 in
  // hex. Alpha is averaged like the colours.
  EXPECT_EQ(px(dst, 0, 0), 0x060606FFu);
  EXPECT_EQ(px(dst, 1, 0), 0x28282828u);
  EXPECT_EQ(px(dst, 0, 1), 0xFF0000FFu);
  EXPECT_EQ(px(dst, 1, 1), 0x00FF00FFu);
  // The same size reproduces every pixel.
  RwImage* same = image32(4, 4);
  RwImageResample(same, src);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(px(same, x, y), px(src, x, y)) << x << "," << y;
  // Enlarging 1 pixel to 3x3 repeats it; the gamma flag is carried over.
  RwImage* one = image32(1, 1, {0x11223344});
  one->flags |= rwIMAGEGAMMACORRECTED;
  RwImage* big = RwImageCreateResample(one, 3, 3);
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(px(big, 2, 2), 0x11223344u);
  EXPECT_TRUE(big->flags & rwIMAGEGAMMACORRECTED);
  for (RwImage* i : {src, dst, same, one, big}) RwImageDestroy(i);
}

TEST_F(ImageTest, ResamplingPalettisedSourcesGoesThroughThirtyTwoBits) {
  RwImage* p8 = RwImageCreate(2, 2, 8);
  RwImageAllocatePixels(p8);
  std::memset(p8->palette, 0, 1024);
  uint8_t red[4] = {200, 0, 0, 255}, blue[4] = {0, 0, 100, 255};
  std::memcpy(p8->palette + 4, red, 4);
  std::memcpy(p8->palette + 8, blue, 4);
  // Red and blue alternate like a chessboard; the second row starts at byte 4 because the stride
  // of 2 pixels is rounded up to 4.
  p8->cpPixels[0] = 1, p8->cpPixels[1] = 2, p8->cpPixels[4] = 2, p8->cpPixels[5] = 1;
  RwImage* r = RwImageCreateResample(p8, 1, 1);
  ASSERT_NE(r, nullptr);
  // Averaging must work on colours, since a mean of indices 1 and 2 means nothing. Red gives 2 *
  // 200 / 4 = 100 (0x64) and blue 2 * 100 / 4 = 50 (0x32).
  EXPECT_EQ(px(r, 0, 0), 0x640032FFu);
  RwImageDestroy(r);
  RwImageDestroy(p8);
}

TEST_F(ImageTest, GammaTables) {
  RwImageSetGamma(1.0f);
  const RwUInt8* t = _rwImageGetGammaTable();
  for (int i = 0; i < 256; ++i) ASSERT_EQ(t[i], i);
  RwImageSetGamma(2.0f);
  EXPECT_EQ(t[0], 0);
  EXPECT_EQ(t[64], 128);   // 255 * sqrt(64/255) + 0.5
  EXPECT_EQ(t[255], 255);
  RwImage* im = image32(1, 1, {0x40408080});
  // Under gamma 2, 0x40 maps to 0x80 and 0x80 to 0xB5. The second pass below starts from these
  // results, so 0x80 becomes 0xB5 and 0xB5 becomes 0xD7.
  ASSERT_EQ(RwImageGammaCorrect(im), im);
  EXPECT_EQ(px(im, 0, 0), 0x8080B580u);  // alpha kept
  EXPECT_TRUE(im->flags & rwIMAGEGAMMACORRECTED);
  RwImageGammaCorrect(im);  // applied again: the flag is not consulted
  EXPECT_EQ(px(im, 0, 0), 0xB5B5D780u);
  // The table is shared by all images, so it goes back to the identity.
  RwImageSetGamma(1.0f);
  RwImage* bare = RwImageCreate(2, 2, 32);
  EXPECT_EQ(RwImageGammaCorrect(bare), nullptr);
  EXPECT_EQ(TakeError().errorCode, E_RW_NULLP);
  // This one has pixels, so the refusal comes from the depth and not from the null check above.
  RwImage* odd = RwImageCreate(2, 2, 16);
  RwImageAllocatePixels(odd);
  EXPECT_EQ(RwImageGammaCorrect(odd), nullptr);
  EXPECT_EQ(TakeError().errorCode, E_RW_INVIMAGEDEPTH);
  for (RwImage* i : {im, bare, odd}) RwImageDestroy(i);
}

TEST_F(ImageTest, AlphaClassification) {
  // Type 1 means opaque throughout, 2 means only opaque or clear pixels, and 3 means something in
  // between. An alpha of 0x0F still counts as clear, while 0x10 already makes the image type 3.
  struct Case {
    std::initializer_list<uint32_t> px;
    int type;
  } cases[] = {{{0x000000FF, 0x112233FF}, 1}, {{0x000000FF, 0x11223300}, 2}, {{0x00000080, 0x11223300}, 3},
               {{0x0000000F, 0x000000FF}, 2}, {{0x00000010, 0x000000FF}, 3}};
  for (auto& c : cases) {
    RwImage* im = image32(2, 1, c.px);
    EXPECT_EQ(_rwImageFindAlphaType(im), c.type);
    RwImageDestroy(im);
  }
  RwImage* p = RwImageCreate(2, 1, 8);
  RwImageAllocatePixels(p);
  std::memset(p->palette, 250, 1024);
  p->cpPixels[0] = 0, p->cpPixels[1] = 7;
  EXPECT_EQ(_rwImageFindAlphaType(p), 1);  // 240 and above is opaque for palettes
  // Entry 7 is used by the second pixel, so its alpha of 239, just below the limit, changes the
  // result.
  p->palette[7 * 4 + 3] = 239;
  EXPECT_EQ(_rwImageFindAlphaType(p), 3);
  RwImageDestroy(p);
}

TEST_F(ImageTest, CopyingBetweenDepths) {
  RwImage* p4 = RwImageCreate(2, 1, 4);
  RwImageAllocatePixels(p4);
  // A 4-bit palette has 16 entries of 4 bytes, 64 in all.
  std::memset(p4->palette, 0, 64);
  p4->palette[4 * 3 + 0] = 9;
  p4->palette[4 * 3 + 3] = 200;
  p4->cpPixels[0] = 3, p4->cpPixels[1] = 0x13;  // a stray high nibble stays inside the palette
  RwImage* d32 = RwImageCreate(2, 1, 32);
  RwImageAllocatePixels(d32);
  ASSERT_EQ(RwImageCopy(d32, p4), d32);
  EXPECT_EQ(px(d32, 0, 0), 0x090000C8u);
  EXPECT_EQ(px(d32, 1, 0), 0x090000C8u);
  RwImage* d8 = RwImageCreate(2, 1, 8);
  RwImageAllocatePixels(d8);
  ASSERT_EQ(RwImageCopy(d8, p4), d8);
  // Between palettised depths the index byte is copied unmasked; only the conversion to 32 bits
  // reduces 0x13 to entry 3.
  EXPECT_EQ(d8->cpPixels[1], 0x13);
  // 32 to 8 bits is refused and the destination stays as it was.
  d8->flags |= rwIMAGEGAMMACORRECTED;
  // The flag and the pixel bytes are captured before the refused copy, so a partial change to
  // either would show.
  std::vector<uint8_t> before(d8->cpPixels, d8->cpPixels + 2);
  EXPECT_EQ(RwImageCopy(d8, d32), nullptr);
  EXPECT_EQ(TakeError().errorCode, E_RW_INVIMAGEFORMAT);
  EXPECT_TRUE(d8->flags & rwIMAGEGAMMACORRECTED);
  EXPECT_EQ(std::vector<uint8_t>(d8->cpPixels, d8->cpPixels + 2), before);
  for (RwImage* i : {p4, d32, d8}) RwImageDestroy(i);
}

TEST_F(ImageTest, Masks) {
  RwImage* im = image32(2, 1, {0x102030FF, 0x405060FF});
  RwImage* mask = image32(2, 1, {0x00800000, 0x10203000});
  // The mask's alpha becomes its brightest channel: 0x80 for the first pixel, and 0x30 out of 10,
  // 20 and 30 for the second. Applying the mask then replaces the alpha of the image and keeps its
  // colours.
  RwImageMakeMask(mask);
  EXPECT_EQ(px(mask, 0, 0) & 0xFF, 0x80u);
  ASSERT_EQ(RwImageApplyMask(im, mask), im);
  EXPECT_EQ(px(im, 0, 0), 0x10203080u);
  EXPECT_EQ(px(im, 1, 0), 0x40506030u);
  RwImage* small = image32(1, 1);
  EXPECT_EQ(RwImageApplyMask(im, small), nullptr);
  EXPECT_EQ(TakeError().errorCode, E_RW_INVIMAGESIZE);
  // A palettised image becomes 32-bit first.
  RwImage* p8 = RwImageCreate(2, 1, 8);
  RwImageAllocatePixels(p8);
  std::memset(p8->palette, 0x77, 1024);
  p8->cpPixels[0] = 1, p8->cpPixels[1] = 2;
  // Pixels sharing a palette entry could not have different alphas, hence the change of depth. The
  // image object stays the same, but its depth, stride and pixels must be read again afterwards.
  ASSERT_EQ(RwImageApplyMask(p8, mask), p8);
  EXPECT_EQ(p8->depth, 32);
  EXPECT_EQ(px(p8, 0, 0), 0x77777780u);
  for (RwImage* i : {im, mask, small, p8}) RwImageDestroy(i);
}

TEST_F(ImageTest, FormatsPathsAndReading) {
  namespace fs = std::filesystem;
  std::string base = std::string(VOST_BINARY_DIR) + "/imgpath";
  fs::remove_all(base);
  fs::create_directories(base + "/A");
  // Only B gets a file, so the search has to move past A to succeed.
  fs::create_directories(base + "/B");
  std::FILE* f = std::fopen((base + "/B/pic.tmx").c_str(), "wb");
  std::fputs("x", f);
  std::fclose(f);

  ASSERT_TRUE(RwImageRegisterImageFormat("tmx", fakeRead, fakeWrite));
  ASSERT_TRUE(RwImageRegisterImageFormat("tmx", nullptr, nullptr));  // keeps both functions
  std::string path = base + "/A/;" + base + "/B/";
  ASSERT_TRUE(RwImageSetPath(path.c_str()));
  EXPECT_STREQ(RwImageGetPath(), path.c_str());

  readLog.clear();
  RwImage* im = RwImageRead("pic.tmx");
  ASSERT_NE(im, nullptr);
  // The reader was called once, with the name in B: a path entry without the file is passed over
  // before any reader runs.
  EXPECT_EQ(readLog, (std::vector<std::string>{base + "/B/pic.tmx"}));
  RwImageDestroy(im);
  EXPECT_EQ(RwImageRead("pic.TMX"), nullptr);  // the upper-case form matches, but no such file
  readLog.clear();
  EXPECT_EQ(RwImageRead("pic.Tmx"), nullptr);  // mixed case matches no format
  EXPECT_EQ(RwImageRead("dir.v2/pic"), nullptr);  // the only '.' is before the last '/'
  EXPECT_TRUE(readLog.empty());
  EXPECT_EQ(TakeError().errorCode, E_RW_NOERROR);

  // Given a bare name, the lookup tries the registered extensions along the path and returns the
  // match with its dot.
  const RwChar* type = RwImageFindFileType("pic");
  ASSERT_NE(type, nullptr);
  EXPECT_STREQ(type, ".tmx");
  EXPECT_EQ(RwImageFindFileType("nothing"), nullptr);

  // An absolute name is tried alone.
  readLog.clear();
  RwImageRead("c:\\x.tmx");
  EXPECT_TRUE(readLog.empty());
  RwImageSetPath("");
  // The null reader leaves fakeRead registered, while the write function is replaced.
  RwImageRegisterImageFormat("tmx", nullptr, otherWrite);
  fs::remove_all(base);
}
