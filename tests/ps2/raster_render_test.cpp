// Raster rendering, clears and sprites: the CPU's pixel rules between rasters in main memory, the
// GS's strips of textured sprites onto a camera raster, and a golden frame of both on screen.
#include <cstring>
#include <vector>

#include "device_fixture.h"
#include "engine/core/rwcamera.h"
#include "engine/ps2/skyrasrender.h"
#include "engine/ps2/skyraster.h"
#include "engine/ps2/skytexcache.h"
#include "game_fixture.h"
#include "golden.h"

namespace {

// Small rasters with known pixel values go through the raster clear and render calls, and single
// pixels, GS register writes or a whole frame are compared with worked-out results.
// _rwSkyRasterSetContext picks the target, held in skyCurRas, and each later clear or render call
// draws into it, so the context must be set first and again whenever the target changes.
// Main-memory targets are read back directly through the pixel helpers. For a camera target the GS
// writes are recorded and checked strip by strip. The last test draws from a process callback,
// which gets its source rasters through globals.
RwRaster* normal(RwInt32 w, RwInt32 h, RwInt32 depth) {
  return RwRasterCreate(w, h, depth, RwInt32(rwRASTERTYPENORMAL) | (depth == 32 ? rwRASTERFORMAT8888 : rwRASTERFORMAT1555));
}

// The stride is in bytes and x in pixels, hence the factor 4. The copy through memcpy avoids
// reading a u32 through a byte pointer that may not suit its alignment or type.
u32 px32(RwRaster* r, int x, int y) {
  u32 v;
  std::memcpy(&v, r->cpPixels + y * r->stride + 4 * x, 4);
  return v;
}
u16 px16(RwRaster* r, int x, int y) {
  u16 v;
  std::memcpy(&v, r->cpPixels + y * r->stride + 2 * x, 2);
  return v;
}
void set32(RwRaster* r, int x, int y, u32 v) { std::memcpy(r->cpPixels + y * r->stride + 4 * x, &v, 4); }
void set16(RwRaster* r, int x, int y, u16 v) { std::memcpy(r->cpPixels + y * r->stride + 2 * x, &v, 2); }

// Width and height default to zero because the unscaled render calls need only a position; clears
// and scaled renders pass a real size.
RwRect at(RwInt32 x, RwInt32 y, RwInt32 w = 0, RwInt32 h = 0) { return RwRect{x, y, w, h}; }

// Owns the rasters a test makes, so that they are destroyed even when an ASSERT leaves the test
// early.
class RasterRenderTest : public DeviceTest {
 protected:
  void TearDown() override {
    // The rasters go before the base TearDown, while the device fixture is still up. skyCurRas is
    // cleared as well, since it may still point at one of them.
    for (RwRaster* r : made) RwRasterDestroy(r);
    made.clear();
    skyCurRas = nullptr;
    DeviceTest::TearDown();
  }
  RwRaster* keep(RwRaster* r) {
    made.push_back(r);
    return r;
  }
  std::vector<RwRaster*> made;
};

TEST_F(RasterRenderTest, CpuPixelRules) {
  RwRaster* d32 = keep(normal(4, 1, 32));
  RwRaster* d16 = keep(normal(4, 1, 16));
  RwRaster* s32 = keep(normal(4, 1, 32));
  RwRaster* s16 = keep(normal(4, 1, 16));
  set32(s32, 0, 0, 0x80204060u);  // opaque
  set32(s32, 1, 0, 0x40FF8010u);  // alpha 64
  set32(s32, 2, 0, 0x00FFFFFFu);  // alpha 0
  set32(s32, 3, 0, 0x7F000000u);
  // A 1555 pixel has red in bits 0-4, green in 5-9, blue in 10-14 and alpha in bit 15.
  set16(s16, 0, 0, 0x8000 | 31 | 15 << 5 | 1 << 10);
  set16(s16, 1, 0, 0x7FFF);  // alpha bit clear: the destination stays
  // One source pixel in column x, drawn over a destination filled with before. For a 16-bit
  // destination only the low half of before is used.
  struct Case {
    const char* name;
    RwRaster *src, *dst;
    RwInt32 (*standard)(void*, void*, RwInt32);
    int x;
    u32 before, want;
  };
  // The blend treats 128 as full alpha and mixes alpha like the colours. With alpha 64 over
  // 0x80000000, blue 0xFF halves to 0x7F, green 0x80 to 0x40, red 0x10 to 0x08, and alpha becomes
  // (0x40 + 0x80) / 2 = 0x60. The fast calls do not blend: going to 16 bits, a nonzero alpha sets
  // bit 15 and zero clears it; going to 32 bits, a clear bit gives alpha 0 but the colour is still
  // copied.
  const Case cases[] = {
      {"32 opaque onto 32", s32, d32, _rwSkyRasterRender, 0, 0x11111111u, 0x80204060u},
      {"32 alpha 64 onto 32 (R 0)", s32, d32, _rwSkyRasterRender, 1, 0x80000000u, 0x607F4008u},
      {"32 alpha 0 onto 32", s32, d32, _rwSkyRasterRender, 2, 0x80102030u, 0x80102030u},
      {"32 opaque onto 16", s32, d16, _rwSkyRasterRender, 0, 0, 0x8000u | (0x60 >> 3) | (0x40 >> 3) << 5 | (0x20 >> 3) << 10},
      {"16 onto 16", s16, d16, _rwSkyRasterRender, 0, 0x1234, 0x8000u | 31 | 15 << 5 | 1 << 10},
      {"16 clear alpha keeps 16", s16, d16, _rwSkyRasterRender, 1, 0x1234, 0x1234},
      {"16 onto 32", s16, d32, _rwSkyRasterRender, 0, 0, 0x80000000u + (31u << 3) + (15u << 11) + (1u << 19)},
      {"16 clear alpha keeps 32", s16, d32, _rwSkyRasterRender, 1, 0x55u, 0x55u},
      {"fast 32 onto 32 copies", s32, d32, _rwSkyRasterRenderFast, 1, 0, 0x40FF8010u},
      {"fast 32 alpha 64 onto 16", s32, d16, _rwSkyRasterRenderFast, 1, 0, 0x8000u | 0x2 | 0x10 << 5 | 0x1F << 10},
      {"fast 32 alpha 0 onto 16", s32, d16, _rwSkyRasterRenderFast, 2, 0xFFFF, 0x7FFF},
      {"fast 16 onto 32", s16, d32, _rwSkyRasterRenderFast, 1, 0, (31u << 3) + (31u << 11) + (31u << 19)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool d16 = c.dst->depth == 16;
    // The whole destination row is refilled for each case, because the cases share d32 and d16 and
    // would otherwise see the previous result.
    for (int x = 0; x < 4; ++x) d16 ? set16(c.dst, x, 0, u16(c.before)) : set32(c.dst, x, 0, c.before);
    ASSERT_TRUE(_rwSkyRasterSetContext(nullptr, c.dst, 0));
    RwRect pos = at(0, 0);
    ASSERT_TRUE(c.standard(c.src, &pos, 0));
    EXPECT_EQ(d16 ? u32(px16(c.dst, c.x, 0)) : px32(c.dst, c.x, 0), c.want);
  }
}

TEST_F(RasterRenderTest, PalettesClipsAndScaling) {
  // An 8-bit source read as plain rows: index 0x08 reads entry 0x10 and 0x10 reads 0x08.
  skyNoNewStyleRasters = 1;
  // The switch is on only while this raster is created, so the rasters made afterwards are not
  // affected.
  RwRaster* p8 = keep(RwRasterCreate(16, 4, 0, RwInt32(rwRASTERTYPETEXTURE) | rwRASTERFORMAT8888 | rwRASTERFORMATPAL8));
  skyNoNewStyleRasters = 0;
  ASSERT_NE(p8, nullptr);
  RASTEREXTFROMRASTER(p8)->flags = 0;  // rows as they are, as a texture read without the 32-bit layout
  for (int i = 0; i < 256; ++i) {
    // Each palette entry holds its own number in the low byte, so a drawn pixel shows which entry
    // was read.
    const u32 c = 0x80000000u | u32(i);
    std::memcpy(p8->palette + 4 * i, &c, 4);
  }
  std::memset(p8->cpPixels, 0, 64);
  p8->cpPixels[0] = 0x08;
  p8->cpPixels[1] = 0x10;
  // Index 0x18 has bits 3 and 4 both set, so exchanging them leaves it unchanged; 0x08 and 0x10
  // trade places.
  p8->cpPixels[2] = 0x18;
  RwRaster* d32 = keep(normal(16, 4, 32));
  ASSERT_TRUE(_rwSkyRasterSetContext(nullptr, d32, 0));
  RwRect pos = at(0, 0);
  ASSERT_TRUE(_rwSkyRasterRender(p8, &pos, 0));
  EXPECT_EQ(px32(d32, 0, 0), 0x80000010u);
  EXPECT_EQ(px32(d32, 1, 0), 0x80000008u);
  EXPECT_EQ(px32(d32, 2, 0), 0x80000018u);
  // The same texture in its 32-bit transfer layout is refused.
  RASTEREXTFROMRASTER(p8)->flags = 2;
  EXPECT_FALSE(_rwSkyRasterRender(p8, &pos, 0));

  // Clipping: a source hanging over the left edge loses its left columns; touching the edge draws
  // nothing and succeeds.
  RwRaster* s = keep(normal(4, 1, 32));
  for (int x = 0; x < 4; ++x) set32(s, x, 0, 0x80000000u | u32(x + 1));
  RwRaster* d = keep(normal(8, 2, 32));
  ASSERT_TRUE(_rwSkyRasterSetContext(nullptr, d, 0));
  std::memset(d->cpPixels, 0, size_t(d->stride) * 2);
  // Placed at x = -2, source columns 2 and 3 (values 3 and 4) land in columns 0 and 1, and column
  // 2 stays zero.
  pos = at(-2, 1);
  ASSERT_TRUE(_rwSkyRasterRender(s, &pos, 0));
  EXPECT_EQ(px32(d, 0, 1), 0x80000003u);
  EXPECT_EQ(px32(d, 1, 1), 0x80000004u);
  EXPECT_EQ(px32(d, 2, 1), 0u);
  // The target is 8 wide and the source 4, so x = 8 starts just past the right edge and x = -4
  // ends just before the left one.
  pos = at(8, 0);
  EXPECT_TRUE(_rwSkyRasterRender(s, &pos, 0));
  pos = at(-4, 0);
  EXPECT_TRUE(_rwSkyRasterRender(s, &pos, 0));
  EXPECT_EQ(px32(d, 0, 0), 0u);

  // Scaled with equal widths: columns 0 and 1 both read source column 0.
  RwRect rect = at(0, 0, 4, 1);
  ASSERT_TRUE(_rwSkyRasterRenderScaled(s, &rect, 0));
  EXPECT_EQ(px32(d, 0, 0), 0x80000001u);
  EXPECT_EQ(px32(d, 1, 0), 0x80000001u);
  EXPECT_EQ(px32(d, 2, 0), 0x80000002u);
  // Twice as wide.
  rect = at(0, 1, 8, 1);
  ASSERT_TRUE(_rwSkyRasterRenderScaled(s, &rect, 0));
  std::vector<u32> row;
  for (int x = 0; x < 8; ++x) row.push_back(px32(d, x, 1) & 0xFF);
  // The expected row follows source column (x - 1) / 2, with x = 0 held at column 0: x = 3 reads
  // column 1, value 2, and x = 7 reads column 3, value 4.
  EXPECT_EQ(row, (std::vector<u32>{1, 1, 1, 2, 2, 3, 3, 4}));
}

TEST_F(RasterRenderTest, ClearsAndRefusals) {
  RwRaster* d16 = keep(normal(4, 4, 16));
  std::memset(d16->cpPixels, 0, 32);
  ASSERT_TRUE(_rwSkyRasterSetContext(nullptr, d16, 0));
  RwRect r = at(1, 1, 2, 2);
  // A 16-bit target takes the low half of the colour, 0x5678. The rectangle covers columns and
  // rows 1 to 2, so both opposite corners must stay zero.
  ASSERT_TRUE(_rwSkyRasterClearRect(nullptr, &r, 0x12345678));
  EXPECT_EQ(px16(d16, 1, 1), 0x5678);
  EXPECT_EQ(px16(d16, 2, 2), 0x5678);
  EXPECT_EQ(px16(d16, 0, 0), 0);
  EXPECT_EQ(px16(d16, 3, 3), 0);
  // A rectangle reaching past the raster fills only what lies inside it.
  r = at(2, 2, 100, 100);
  ASSERT_TRUE(_rwSkyRasterClearRect(nullptr, &r, 0x1111));
  EXPECT_EQ(px16(d16, 3, 3), 0x1111);
  RwRaster* d32 = keep(normal(2, 2, 32));
  ASSERT_TRUE(_rwSkyRasterSetContext(nullptr, d32, 0));
  ASSERT_TRUE(_rwSkyRasterClear(nullptr, nullptr, RwInt32(0xCAFEF00Du)));
  EXPECT_EQ(px32(d32, 1, 1), 0xCAFEF00Du);

  RwRaster* src = keep(normal(2, 2, 32));
  RwRect pos = at(0, 0);
  RwRaster* z = keep(RwRasterCreate(64, 64, 0, rwRASTERTYPEZBUFFER));
  // A Z-buffer is accepted as the context; it is the render call that refuses it, as target here
  // and as source below.
  ASSERT_TRUE(_rwSkyRasterSetContext(nullptr, z, 0));
  EXPECT_FALSE(_rwSkyRasterRender(src, &pos, 0));
  ASSERT_TRUE(_rwSkyRasterSetContext(nullptr, d32, 0));
  EXPECT_FALSE(_rwSkyRasterRender(z, &pos, 0));
  skyCurRas = nullptr;
  EXPECT_FALSE(_rwSkyRasterRender(src, &pos, 0));
  EXPECT_FALSE(_rwSkyRasterClear(nullptr, nullptr, 0));
}

TEST_F(RasterRenderTest, SourcesGoUpInStripsOfSixtyFourRows) {
  RwRaster* cam = keep(RwRasterCreate(256, 224, 0, rwRASTERTYPECAMERA));
  ASSERT_NE(cam, nullptr);
  struct Case {
    RwInt32 rows;
    std::vector<int> drawn;
  };
  // While more than 64 rows remain, a strip advances 63 rows on screen; the last strip draws all
  // that is left. So 200 goes to 137, 74 and 11, and 65 becomes 63 and 2, while 64 fits in one
  // strip.
  const Case cases[] = {{200, {63, 63, 63, 11}}, {64, {64}}, {65, {63, 2}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    RwRaster* src = keep(RwRasterCreate(32, c.rows, 0, RwInt32(rwRASTERTYPETEXTURE) | rwRASTERFORMAT8888));
    ASSERT_NE(src, nullptr);
    ASSERT_TRUE(_rwSkyRasterSetContext(nullptr, cam, 0));
    // Work still pending from the setup is sent before recording starts, so the lists read below
    // hold only this draw.
    flush();
    record();
    RwRect pos = at(10, 5);
    ASSERT_TRUE(_rwSkyRasterRender(src, &pos, 0));
    flush();
    const auto xyz = written(GS_XYZ2);
    const auto uv = written(GS_UV);
    const auto prim = written(GS_PRIM);
    ASSERT_EQ(xyz.size(), 2 * c.drawn.size());
    int y = 5;
    for (size_t i = 0; i < c.drawn.size(); ++i) {
      EXPECT_EQ(prim[i], 0x156u);
      // Each sprite has two XYZ2 vertices, with Y in bits 16-31 in sixteenths of a pixel. Every
      // strip must start where the one before it ended, which leaves no gap or overlap.
      EXPECT_EQ((xyz[2 * i] >> 16 & 0xFFFF) / 16, u64(y));
      y += c.drawn[i];
      EXPECT_EQ((xyz[2 * i + 1] >> 16 & 0xFFFF) / 16, u64(y));
      // A strip that advances 63 rows still has texture coordinates spanning 64. The end
      // coordinate is the centre of the last texel in sixteenths: 32 columns give 32 * 16 - 8 =
      // 504, or 31.5.
      const int k = c.drawn[i] == 63 ? 64 : c.drawn[i];
      EXPECT_EQ(uv[2 * i + 1], u64(32 * 16 - 8) | u64(k * 16 - 8) << 16);
    }
    // The device's images are back.
    EXPECT_EQ(written(GS_FRAME_1).back(), skyFrame_1);
    EXPECT_EQ(written(GS_ALPHA_1).back(), skyAlpha_1);
  }
}

// ---- on screen ----

RwRaster* gSource;
RwRaster* gOpaque;

// The callback receives only its process record, so the rasters come from gSource and gOpaque,
// which must exist before the frame is drawn.
ProcWord drawRasters(ProcessRecord*) {
  // No engine call reaches these standards: they are called as the device table holds them.
  RwRaster* cam = RwCameraGetRaster(getVostCameraA());
  _rwSkyRasterSetContext(nullptr, cam, 0);
  RwRect r{24, 24, 200, 120};
  _rwSkyRasterClearRect(nullptr, &r, RwInt32(0x80203080u));
  r = {260, 24, 220, 120};
  _rwSkyRasterClearRect(nullptr, &r, RwInt32(0x80C0C040u));
  RwRect pos{40, 40, 0, 0};
  _rwSkyRasterRender(gSource, &pos, 0);  // blended by its alpha over the first rectangle
  pos = {280, 40, 0, 0};
  _rwSkyRasterRenderFast(gSource, &pos, 0);  // copied as it is
  // The 110 x 80 source is stretched four times across and three times down.
  RwRect big{40, 180, 440, 240};
  _rwSkyRasterRenderScaled(gOpaque, &big, 0);  // stretched: taller than one strip
  return 0;
}

TEST_F(GameTest, RasterRenderingOntoTheScreen) {
  gSource = RwRasterCreate(160, 90, 0, RwInt32(rwRASTERTYPETEXTURE) | rwRASTERFORMAT8888);
  gOpaque = RwRasterCreate(110, 80, 0, RwInt32(rwRASTERTYPETEXTURE) | rwRASTERFORMAT8888);
  ASSERT_TRUE(gSource && gOpaque);
  u8* p = RwRasterLock(gSource, 0, rwRASTERLOCKWRITE);
  for (int y = 0; y < 90; ++y)
    for (int x = 0; x < 160; ++x) {
      // Alpha rises from 0 at the left to 127 at the right, so the blended copy fades in while the
      // fast copy shows its colours evenly. Red falls from 255 to 77 and green reaches 159, so
      // neither spills into the next byte.
      const u32 a = u32(x * 128 / 160), v = u32(255 - y * 2) | u32(x) << 8 | 0x40u << 16 | a << 24;
      std::memcpy(p + y * gSource->stride + 4 * x, &v, 4);
    }
  RwRasterUnlock(gSource);
  p = RwRasterLock(gOpaque, 0, rwRASTERLOCKWRITE);
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 110; ++x) {
      const bool check = ((x / 10) + (y / 10)) % 2;
      // Both branches have alpha 0x80, full opacity. Blue reaches 237 and red 218, within a byte.
      const u32 v = check ? 0x80F0F0F0u : (0x80000000u | u32(y * 3) << 16 | u32(x * 2));
      std::memcpy(p + y * gOpaque->stride + 4 * x, &v, 4);
    }
  RwRasterUnlock(gOpaque);
  setVostCameraABg(10, 10, 10, 255);
  GsPicture pic = frameDrawnBy("raster render", drawRasters);
  EXPECT_GOLDEN("ps2", "raster_render", pic.width, pic.height, pic.rgba);
  // Destroyed only after the frame is drawn, since drawRasters reads both through the globals.
  RwRasterDestroy(gSource);
  RwRasterDestroy(gOpaque);
}

}  // namespace
