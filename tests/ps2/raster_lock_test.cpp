// Raster locks: mip-level views of texture rows, the stored layout of 8-bit and 4-bit texels, and
// reading the frame just drawn back from GS memory.
#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "engine/core/rwcore.h"
#include "engine/core/rwcamera.h"
#include "engine/engine_fixture.h"
#include "engine/ps2/skydevice.h"
#include "engine/ps2/skylock.h"
#include "engine/ps2/skyraster.h"
#include "game_fixture.h"
#include "platform/gs/gs_memory.h"

namespace {

// A bare raster over a caller's buffer, for the converters alone.
RwRaster bareRaster(u8* pixels, RwInt32 w, RwInt32 h, RwInt32 stride) {
  RwRaster r{};
  r.cpPixels = pixels;
  r.width = w;
  r.height = h;
  r.stride = stride;
  return r;
}

TEST(RasterLayout, EightBitGroupsFollowTheThirtyTwoBitView) {
  std::vector<u8> buf(32 * 8);
  for (size_t i = 0; i < buf.size(); ++i) buf[i] = u8(i);
  std::vector<u8> stored = buf;
  RwRaster r = bareRaster(buf.data(), 32, 8, 32);
  SkyRasterLock_32to8(&r);
  auto texel = [&](int x, int y) { return buf[size_t(y) * 32 + size_t(x)]; };
  auto storedByte = [&](int row, int i) { return stored[size_t(row) * 32 + size_t(i)]; };
  EXPECT_EQ(texel(0, 0), storedByte(0, 0));
  EXPECT_EQ(texel(1, 0), storedByte(0, 4));
  EXPECT_EQ(texel(0, 1), storedByte(2, 0));
  EXPECT_EQ(texel(0, 4), storedByte(4, 16));
  // Every stored byte lands on exactly one texel, and the way back restores the stored bytes.
  std::vector<u8> sorted = buf;
  std::sort(sorted.begin(), sorted.end());
  for (size_t i = 0; i < sorted.size(); ++i) ASSERT_EQ(sorted[i], u8(i));
  SkyRasterUnlock_8to32(&r);
  EXPECT_EQ(buf, stored);
}

TEST(RasterLayout, FourBitGroupsFollowTheSixteenBitView) {
  // 64 x 8 texels of 4 bits: 32 bytes per row. Number the nibbles so each is recognisable mod 16,
  // group by group.
  std::vector<u8> buf(32 * 8);
  std::mt19937 rng(7);
  for (auto& b : buf) b = u8(rng());
  std::vector<u8> stored = buf;
  RwRaster r = bareRaster(buf.data(), 64, 8, 32);
  SkyRasterLock_16to4(&r);
  auto texel = [&](int x, int y) { u8 b = buf[size_t(y) * 32 + size_t(x / 2)]; return (x & 1) ? b >> 4 : b & 15; };
  auto nibble = [&](int row, int i) { u8 b = stored[size_t(row) * 32 + size_t(i / 2)]; return (i & 1) ? b >> 4 : b & 15; };
  EXPECT_EQ(texel(0, 0), nibble(0, 0));
  EXPECT_EQ(texel(1, 0), nibble(0, 4));
  EXPECT_EQ(texel(2, 0), nibble(0, 8));
  SkyRasterUnlock_4to16(&r);
  EXPECT_EQ(buf, stored);
  // Plain rows through the stored layout and back are unchanged too.
  SkyRasterUnlock_4to16(&r);
  SkyRasterLock_16to4(&r);
  EXPECT_EQ(buf, stored);
}

TEST(RasterLayout, LevelsOutsideTheGroupsAreLeftAlone) {
  std::vector<u8> buf(16 * 6, 0x5A);
  buf[3] = 1;
  std::vector<u8> before = buf;
  RwRaster r = bareRaster(buf.data(), 16, 6, 16);  // 6 rows: not whole groups of four
  SkyRasterLock_32to8(&r);
  EXPECT_EQ(buf, before);
  r = bareRaster(buf.data(), 16, 4, 8);  // stride too small for the group
  SkyRasterLock_32to8(&r);
  EXPECT_EQ(buf, before);
}

TEST_F(GameTest, TextureLevelLocksWalkThePlainRows) {
  skyNoNewStyleRasters = 1;  // plain rows instead of an upload packet
  RwRaster* r = RwRasterCreate(256, 256, 32, RwInt32(rwRASTERTYPETEXTURE) | rwRASTERFORMAT8888 | rwRASTERFORMATMIPMAP);
  skyNoNewStyleRasters = 0;
  ASSERT_NE(r, nullptr);
  u8* base = r->cpPixels;
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(RASTEREXTFROMRASTER(r)->maxMipLevel, 5 << 2);
  u8* l2 = RwRasterLock(r, 2, rwRASTERLOCKREAD);
  EXPECT_EQ(l2, base + 262144 + 65536);
  EXPECT_EQ(r->width, 64);
  EXPECT_EQ(r->height, 64);
  EXPECT_EQ(r->stride, 256);
  RwRasterUnlock(r);
  EXPECT_EQ(r->width, 256);
  EXPECT_EQ(r->height, 256);
  EXPECT_EQ(r->stride, 1024);
  EXPECT_EQ(r->cpPixels, base);
  EXPECT_EQ(RwRasterLock(r, 6, rwRASTERLOCKREAD), nullptr);
  EXPECT_EQ(TakeError().errorCode, RwInt32(0x8000000F));
  // Unlocking what is not locked fails.
  EXPECT_FALSE(SkyRasterUnlock(nullptr, r, 0));
  RwRasterDestroy(r);
}

TEST_F(GameTest, EightBitTextureReadsBackWhatWasWritten) {
  RwRaster* r = RwRasterCreate(64, 32, 8, RwInt32(rwRASTERTYPETEXTURE) | rwRASTERFORMAT8888 | rwRASTERFORMATPAL8);
  ASSERT_NE(r, nullptr);
  u8* px = RwRasterLock(r, 0, rwRASTERLOCKWRITE);
  ASSERT_NE(px, nullptr);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) px[y * r->stride + x] = u8(x * 3 + y * 7);
  RwRasterUnlock(r);
  // Stored as a 32-bit image: texel (1, 0) is byte 4 of the first row.
  EXPECT_EQ(r->cpPixels[4], u8(3));
  px = RwRasterLock(r, 0, rwRASTERLOCKREAD);
  ASSERT_NE(px, nullptr);
  int wrong = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) wrong += px[y * r->stride + x] != u8(x * 3 + y * 7);
  EXPECT_EQ(wrong, 0);
  RwRasterUnlock(r);
  // A raw lock hands over the stored layout.
  px = RwRasterLock(r, 0, rwRASTERLOCKREAD | rwRASTERLOCKRAW);
  EXPECT_EQ(px[4], u8(3));
  RwRasterUnlock(r);
  EXPECT_EQ(r->cpPixels[4], u8(3));
  u8* pal = RwRasterLockPalette(r, rwRASTERLOCKWRITE);
  EXPECT_NE(pal, nullptr);
  RwRasterUnlockPalette(r);
  EXPECT_EQ(r->privateFlags & (rwRASTERPALETTELOCKEDREAD | rwRASTERPALETTELOCKEDWRITE), 0);
  RwRasterDestroy(r);
}

TEST_F(GameTest, CameraAndDepthLocksRefuseWhatTheyCannotGive) {
  RwRaster* cam = RwCameraGetRaster(getVostCameraA());
  ASSERT_NE(cam, nullptr);
  EXPECT_FALSE(SkyRasterLock(&cam->cpPixels, cam, 1 << 8 | rwRASTERLOCKREAD));
  EXPECT_EQ(TakeError().errorCode, RwInt32(0x8000000F));
  EXPECT_FALSE(SkyRasterLock(&cam->cpPixels, cam, rwRASTERLOCKWRITE));
  EXPECT_EQ(TakeError().errorCode, RwInt32(0x8000000E));
  RwRaster* z = RwRasterCreate(64, 64, 0, rwRASTERTYPEZBUFFER);
  ASSERT_NE(z, nullptr);
  u8* out = nullptr;
  EXPECT_FALSE(SkyRasterLock(&out, z, rwRASTERLOCKREAD));
  EXPECT_EQ(TakeError().errorCode, RwInt32(0x8000000E));
  RwRasterDestroy(z);
  // No buffer to read into: refused without an error.
  RwError none{rwID_COREPLUGIN, 0};
  RwErrorSet(&none);
  u8* own = cam->cpPixels;
  cam->cpPixels = nullptr;
  EXPECT_FALSE(SkyRasterLock(&out, cam, rwRASTERLOCKREAD));
  cam->cpPixels = own;
}

// The frame loop's capture: at the end of the frame, before the flip, a read lock of the camera
// raster gives the frame just drawn; after the flip the display shows that same buffer.
struct Capture {
  std::vector<u8> pixels;
  u64 frame = 0;
  u32 fbp = 0;
  RwInt32 width = 0, height = 0, depth = 0;
  int frames = 0;
} capture;

ProcWord drawAndCapture(ProcessRecord*) {
  // A different picture every frame, so the capture must be of this frame.
  ++capture.frames;
  setVostCameraABg(u8(20 * capture.frames), u8(100 + 7 * capture.frames), 60, 255);
  return 0;
}

ProcWord captureFrame(ProcessRecord*) {
  if (capture.frames != 4) return 0;
  RwRaster* cam = RwCameraGetRaster(getVostCameraA());
  u32 bytes = u32(cam->width) * u32(cam->height) * u32(cam->depth / 8);
  void* buf = custom_malloc(bytes, 0x30411, __FILE__, __LINE__);
  u8* own = cam->cpPixels;
  cam->cpPixels = static_cast<u8*>(buf);
  if (RwRasterLock(cam, 0, rwRASTERLOCKREAD)) {
    capture.pixels.assign(cam->cpPixels, cam->cpPixels + bytes);
    capture.width = cam->width;
    capture.height = cam->height;
    capture.depth = cam->depth;
    capture.fbp = u32(skyFrame_1 & 0x1FF);
    capture.frame = u64(capture.frames);
    RwRasterUnlock(cam);
  }
  cam->cpPixels = own;
  custom_free(buf);
  return 0;
}

TEST_F(GameTest, CameraReadLockReturnsTheFrameJustDrawn) {
  capture = Capture{};
  // The draw passes come once the first sound banks are loaded.
  runUntilBlank(2);
  ASSERT_NE(startProcess("vary", 100, drawAndCapture, nullptr, nullptr), nullptr);
  ASSERT_NE(startProcess("capture", 5255, captureFrame, nullptr, nullptr), nullptr);
  // Run until the captured frame is on screen.
  runUntilBlank(ee_vblank_count() + 5);
  ASSERT_FALSE(capture.pixels.empty());
  for (u64 v = ee_vblank_count() + 1; v < 16 && u32(gs_priv_read(GS_DISPFB1) & 0x1FF) != capture.fbp; ++v)
    runUntilBlank(v);
  const u64 dispfb = gs_priv_read(GS_DISPFB1);
  const u32 fbp = u32(dispfb & 0x1FF), fbw = u32(dispfb >> 9) & 0x3F, psm = u32(dispfb >> 15) & 0x1F;
  ASSERT_EQ(fbp, capture.fbp) << "the display does not show the captured buffer";
  const u8* mem = gs_local_memory();
  size_t wrong = 0;
  const u32 bpp = u32(capture.depth / 8);
  for (u32 y = 0; y < u32(capture.height); ++y)
    for (u32 x = 0; x < u32(capture.width); ++x) {
      u32 want = gs_read_pixel(mem, psm, fbp * 32, fbw, x, y);
      u32 got = 0;
      memcpy(&got, &capture.pixels[(size_t(y) * u32(capture.width) + x) * bpp], bpp);
      if (bpp == 4 && psm == 1) got &= 0xFFFFFF, want &= 0xFFFFFF;
      wrong += got != want;
    }
  EXPECT_EQ(wrong, 0u);
  // And it is this frame's colour, not an older one.
  u32 first = 0;
  memcpy(&first, capture.pixels.data(), bpp);
  if (bpp == 4) {
    EXPECT_EQ(first & 0xFFFFFF, 80u | 128u << 8 | 60u << 16);
  } else {
    EXPECT_EQ(first & 0x7FFF, 10u | 16u << 5 | 7u << 10);
  }
}

}  // namespace
