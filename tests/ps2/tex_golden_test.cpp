// Textured immediate-mode 2D through the texture cache, in real frames of the game's loop, against
// golden pictures: rasters of each texel format filled through raster locks, a mip-mapped texture
// drawn near and far, more textures in one frame than texture memory holds, and released texture
// memory taken by another texture within a frame.
#include <cstring>
#include <vector>

#include "engine/core/rwcore.h"
#include "engine/ps2/skydevice.h"
#include "engine/ps2/skyraster.h"
#include "engine/ps2/skytexcache.h"
#include "game_fixture.h"
#include "golden.h"

namespace {

void* word(intptr_t v) { return reinterpret_cast<void*>(v); }

RwIm2DVertex tvtx(f32 x, f32 y, f32 u, f32 v, f32 q) {
  RwIm2DVertex p{};
  p.x = x;
  p.y = y;
  p.z = RwIm2DGetNearScreenZ() - 100.0f;
  p.camZ = 1.0f;
  p.u = u;
  p.v = v;
  p.recipZ = q;
  p.r = p.g = p.b = 255.0f;
  p.a = 255.0f;
  return p;
}

// A quad over the whole texture, at q (the smaller q, the farther away the GS takes it to be).
void quad(RwRaster* raster, f32 x, f32 y, f32 w, f32 h, f32 q = 1.0f) {
  RwRenderStateSet(rwRENDERSTATETEXTURERASTER, raster);
  RwIm2DVertex v[4] = {tvtx(x, y, 0, 0, q), tvtx(x + w, y, 1, 0, q), tvtx(x, y + h, 0, 1, q),
                       tvtx(x + w, y + h, 1, 1, q)};
  RwIm2DRenderPrimitive(rwPRIMTYPETRISTRIP, v, 4);
}

RwRaster* texture(RwInt32 w, RwInt32 h, RwInt32 format) { return RwRasterCreate(w, h, 0, rwRASTERTYPETEXTURE | format); }

u32 rgba(u32 r, u32 g, u32 b) { return r | g << 8 | b << 16 | 0x80u << 24; }

void putTexel(u8* row, int depth, int x, u32 v) {
  if (depth == 32) std::memcpy(row + 4 * x, &v, 4);
  else if (depth == 8) row[x] = u8(v);
  else row[x / 2] = u8((x & 1) ? (row[x / 2] & 0x0F) | (v & 15) << 4 : (row[x / 2] & 0xF0) | (v & 15));
}

// Fills every level of a raster through locks; texel(level, x, y) gives the value.
template <class F>
void fill(RwRaster* r, F texel) {
  const RwInt32 levels = RwRasterGetNumLevels(r) > 0 ? RwRasterGetNumLevels(r) : 1;
  for (int l = 0; l < levels; ++l) {
    u8* p = RwRasterLock(r, u8(l), rwRASTERLOCKWRITE);
    ASSERT_NE(p, nullptr);
    for (int y = 0; y < r->height; ++y)
      for (int x = 0; x < r->width; ++x) putTexel(p + y * r->stride, r->depth, x, texel(l, x, y));
    RwRasterUnlock(r);
  }
}

// Palette colours given by index; the stored order swaps bits 3 and 4 of 8-bit indices.
template <class F>
void fillPalette(RwRaster* r, F colour) {
  const int n = r->depth == 4 ? 16 : 256;
  u8* p = RwRasterLockPalette(r, rwRASTERLOCKWRITE);
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < n; ++i) {
    const int stored = n == 256 ? (i & 0xE7) | ((i & 8) << 1) | ((i & 16) >> 1) : i;
    u32 c = colour(i);
    std::memcpy(p + 4 * stored, &c, 4);
  }
  RwRasterUnlockPalette(r);
}

RwRaster* gRasters[8];
int gCount;

ProcWord drawFormats(ProcessRecord*) {
  RwRenderStateSet(rwRENDERSTATEVERTEXALPHAENABLE, word(0));
  RwRenderStateSet(rwRENDERSTATETEXTUREFILTER, word(1));
  for (int i = 0; i < gCount; ++i) quad(gRasters[i], 32.0f + 160.0f * f32(i), 64.0f, 128.0f, 128.0f);
  RwRenderStateSet(rwRENDERSTATETEXTURERASTER, nullptr);
  return 0;
}

class TexGoldenTest : public GameTest {
 protected:
  void TearDown() override {
    for (int i = 0; i < gCount; ++i) RwRasterDestroy(gRasters[i]);
    gCount = 0;
    GameTest::TearDown();
  }
};

TEST_F(TexGoldenTest, EachTexelFormatFilledThroughALock) {
  RwRaster* r32 = texture(64, 64, rwRASTERFORMAT8888);
  RwRaster* r8 = texture(64, 64, rwRASTERFORMAT8888 | rwRASTERFORMATPAL8);
  RwRaster* r4 = texture(64, 64, rwRASTERFORMAT8888 | rwRASTERFORMATPAL4);
  ASSERT_TRUE(r32 && r8 && r4);
  gRasters[gCount++] = r32;
  gRasters[gCount++] = r8;
  gRasters[gCount++] = r4;
  // 32-bit: red across, green down, a blue diagonal band.
  fill(r32, [](int, int x, int y) {
    return rgba(u32(x * 4), u32(y * 4), (x + y) / 8 % 2 ? 255u : 0u);
  });
  // 8-bit: concentric rings through a 256-colour ramp.
  fill(r8, [](int, int x, int y) { return u32(((x - 32) * (x - 32) + (y - 32) * (y - 32)) / 4) & 255; });
  fillPalette(r8, [](int i) { return rgba(u32(i), u32(255 - i), u32((i * 4) & 255)); });
  // 4-bit: sixteen vertical stripes of a rainbow, a white cross through the middle.
  fill(r4, [](int, int x, int y) { return (x > 28 && x < 36) || (y > 28 && y < 36) ? 15u : u32(x / 4 % 15); });
  fillPalette(r4, [](int i) {
    static const u32 c[16] = {rgba(255, 0, 0), rgba(255, 128, 0), rgba(255, 255, 0), rgba(128, 255, 0),
                              rgba(0, 255, 0), rgba(0, 255, 128), rgba(0, 255, 255), rgba(0, 128, 255),
                              rgba(0, 0, 255), rgba(128, 0, 255), rgba(255, 0, 255), rgba(255, 0, 128),
                              rgba(128, 128, 128), rgba(64, 64, 64), rgba(32, 32, 32), rgba(255, 255, 255)};
    return c[i & 15];
  });
  setVostCameraABg(20, 20, 40, 255);
  GsPicture p = frameDrawnBy("textured quads", drawFormats);
  EXPECT_GOLDEN("ps2", "tex_formats", p.width, p.height, p.rgba);
}

ProcWord drawMips(ProcessRecord*) {
  RwRenderStateSet(rwRENDERSTATEVERTEXALPHAENABLE, word(0));
  RwRenderStateSet(rwRENDERSTATETEXTUREFILTER, word(3));  // nearest texel, nearest level
  // The same texture three times; the smaller q, the farther the GS takes it to be and the smaller
  // the level it reads.
  quad(gRasters[0], 32.0f, 96.0f, 128.0f, 128.0f, 1.0f);
  quad(gRasters[0], 192.0f, 96.0f, 128.0f, 128.0f, 1.0f / 48.0f);
  quad(gRasters[0], 352.0f, 96.0f, 128.0f, 128.0f, 1.0f / 160.0f);
  RwRenderStateSet(rwRENDERSTATETEXTURERASTER, nullptr);
  RwRenderStateSet(rwRENDERSTATETEXTUREFILTER, word(1));
  return 0;
}

TEST_F(TexGoldenTest, MipLevelsByDistance) {
  RwRaster* r = texture(64, 64, rwRASTERFORMAT8888 | rwRASTERFORMATMIPMAP);
  ASSERT_NE(r, nullptr);
  gRasters[gCount++] = r;
  ASSERT_GE(RwRasterGetNumLevels(r), 4);
  // Each level its own colour, with a checker of its own texel size so the scale shows.
  static const u32 colours[7][3] = {{255, 64, 64}, {64, 255, 64}, {64, 96, 255}, {255, 255, 64},
                                    {255, 64, 255}, {64, 255, 255}, {255, 255, 255}};
  fill(r, [](int l, int x, int y) {
    const u32* c = colours[l];
    const u32 k = ((x / 4) + (y / 4)) % 2 ? 2 : 1;
    return rgba(c[0] / k, c[1] / k, c[2] / k);
  });
  setVostCameraABg(20, 20, 40, 255);
  GsPicture p = frameDrawnBy("mip quads", drawMips);
  EXPECT_GOLDEN("ps2", "tex_mip_levels", p.width, p.height, p.rgba);
}

ProcWord drawMany(ProcessRecord*) {
  RwRenderStateSet(rwRENDERSTATEVERTEXALPHAENABLE, word(0));
  RwRenderStateSet(rwRENDERSTATETEXTUREFILTER, word(1));
  for (int i = 0; i < gCount; ++i)
    quad(gRasters[i], 32.0f + 150.0f * f32(i % 3), 48.0f + 150.0f * f32(i / 3), 128.0f, 128.0f);
  RwRenderStateSet(rwRENDERSTATETEXTURERASTER, nullptr);
  return 0;
}

TEST_F(TexGoldenTest, MoreTexturesInAFrameThanTextureMemoryHolds) {
  // Texture memory cut to five pages: six textures of two pages each evict one another within every
  // frame, and each quad must still show its own.
  skyTexCacheCloseCache();
  ASSERT_TRUE(skyTexCacheOpenCache(textureBankStart, 5 * 2048));
  for (int i = 0; i < 6; ++i) {
    RwRaster* r = texture(64, 64, rwRASTERFORMAT8888);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(RASTEREXTFROMRASTER(r)->nTexCacheSize, 2u * 2048);
    gRasters[gCount++] = r;
    // i + 1 bars on a colour of its own.
    const u32 base[6][3] = {{200, 40, 40}, {40, 200, 40}, {40, 40, 200}, {200, 200, 40}, {200, 40, 200}, {40, 200, 200}};
    const u32 c0 = base[i][0], c1 = base[i][1], c2 = base[i][2];
    const int bars = i + 1;
    fill(r, [=](int, int x, int y) {
      const bool bar = y > 8 && y < 56 && (x * (2 * bars + 1) / 64) % 2 == 1;
      return bar ? rgba(255, 255, 255) : rgba(c0, c1, c2);
    });
  }
  setVostCameraABg(20, 20, 40, 255);
  GsPicture p = frameDrawnBy("many textures", drawMany);
  EXPECT_GOLDEN("ps2", "tex_cache_wraps", p.width, p.height, p.rgba);
}

ProcWord drawReleased(ProcessRecord*) {
  RwRenderStateSet(rwRENDERSTATEVERTEXALPHAENABLE, word(0));
  RwRenderStateSet(rwRENDERSTATETEXTURERASTER, nullptr);
  RwRenderStateSet(rwRENDERSTATETEXTUREFILTER, word(1));
  // The first texture is drawn, then forgotten by the cache (as a lock for writing does); the second
  // takes its place in GS memory within the same frame. The first quad keeps the first texture.
  RpSkyTexCacheReleaseRaster(gRasters[0]);
  RpSkyTexCacheReleaseRaster(gRasters[1]);
  quad(gRasters[0], 64.0f, 96.0f, 128.0f, 128.0f);
  RwRenderStateSet(rwRENDERSTATETEXTURERASTER, nullptr);
  RpSkyTexCacheReleaseRaster(gRasters[0]);
  quad(gRasters[1], 288.0f, 96.0f, 128.0f, 128.0f);
  RwRenderStateSet(rwRENDERSTATETEXTURERASTER, nullptr);
  return 0;
}

TEST_F(TexGoldenTest, ReleasedTextureMemoryReusedWithinAFrame) {
  gRasters[gCount++] = texture(64, 64, rwRASTERFORMAT8888);
  gRasters[gCount++] = texture(64, 64, rwRASTERFORMAT8888);
  ASSERT_TRUE(gRasters[0] && gRasters[1]);
  fill(gRasters[0], [](int, int x, int y) { return (x / 8 + y / 8) % 2 ? rgba(255, 40, 40) : rgba(120, 0, 0); });
  fill(gRasters[1], [](int, int x, int) { return x < 32 ? rgba(40, 40, 255) : rgba(0, 200, 255); });
  setVostCameraABg(20, 20, 40, 255);
  GsPicture p = frameDrawnBy("released texture", drawReleased);
  EXPECT_GOLDEN("ps2", "tex_released_reused", p.width, p.height, p.rgba);
}

}  // namespace
