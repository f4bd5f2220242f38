#include <cmath>
#include <limits>
#include <vector>

#include "engine/plugins/rtmipk.h"
#include "engine/ps2/skydevice.h"
#include "engine/ps2/skyraster.h"
#include "plugins_fixture.h"
#include "world_fixture.h"

namespace {

class MipKTest : public EnginePluginsTest {};

int storedK16(RwTexture* t) {
  int v = RASTEREXTFROMRASTER(t->raster)->mipmapKL & 0xFFF;
  return v >= 0x800 ? v - 0x1000 : v;
}

}  // namespace

// K is minus the base-2 logarithm of the mean ratio of screen pixels to texels over the triangles
// that use a texture; textures no triangle uses, or only triangles of a texel or less, keep theirs.
TEST_F(MipKTest, KFromTexelAndPixelDensity) {
  RwTexDictionary* dict = RwTexDictionaryGetCurrent();
  ASSERT_NE(dict, nullptr);
  RwTexture* tex[3];
  const char* names[3] = {"mipa", "mipb", "mipc"};
  for (int i = 0; i < 3; ++i) {
    tex[i] = RwTextureCreate(RwRasterCreate(64, 32, 32, rwRASTERTYPETEXTURE));
    ASSERT_NE(tex[i], nullptr);
    RwTextureSetName(tex[i], names[i]);
    RwTexDictionaryAddTexture(dict, tex[i]);
    RpSkyTextureSetMipmapK(tex[i], 1.5f);
  }
  rwwrite::World w = boxWorld({4, 4, 4, 0, 0, 0});
  w.format = 0x04;
  for (const char* n : names) w.materials.push_back({.texture = n});
  auto s = std::make_unique<rwwrite::Sector>();
  s->positions = {0, 0, 0, 4, 0, 0, 0, 2, 0, 0, 0, 1, 1, 0, 1, 0, 1, 1, 2, 2, 2, 3, 2, 2, 2, 3, 2};
  s->texCoords = {{0, 0, 1, 0, 0, 1, 0, 0, 0.5f, 0, 0, 0.5f, 0, 0, 0.01f, 0, 0, 0.01f}};
  s->triangles = {{0, 1, 2, 0}, {3, 4, 5, 0}, {6, 7, 8, 2}};
  s->tightMax = {4, 3, 2};
  w.root = std::move(s);
  RpWorld* world = readWorld(rwwrite::worldFile(w));
  ASSERT_NE(world, nullptr);
  RwCamera* cam = RwCameraCreate();
  RwV2d vw{0.5f, 0.4375f};
  RwCameraSetViewWindow(cam, &vw);
  RwVideoMode mode{};
  ASSERT_NE(RwEngineGetVideoModeInfo(&mode, RwEngineGetCurrentVideoMode()), nullptr);
  const double pd = double(mode.width) * mode.height / (1.0 * 0.875);
  const double mean = (std::sqrt(4.0 * pd / 1024.0) + std::sqrt(0.5 * pd / 256.0)) / 2.0;
  const int expectA = int(16.0 * -std::log2(mean));

  // Pre-instanced, or without texture coordinates: nothing changes.
  const RwUInt32 format = world->format;
  world->format = format | 0x01000000;
  RtMipKWorldCalculateKValues(world, cam);
  world->format = format & ~0x84u;
  RtMipKWorldCalculateKValues(world, cam);
  for (RwTexture* t : tex) EXPECT_EQ(storedK16(t), 24);
  world->format = format;
  RtMipKWorldCalculateKValues(world, cam);
  EXPECT_NEAR(storedK16(tex[0]), expectA, 1);
  EXPECT_LT(storedK16(tex[0]), 0);  // a dense screen over few texels: a negative bias
  EXPECT_EQ(storedK16(tex[1]), 24);  // unused
  EXPECT_EQ(storedK16(tex[2]), 24);  // only a triangle of a tenth of a texel
  RwCameraDestroy(cam);
  RpWorldDestroy(world);
  for (RwTexture* t : tex) RwTextureDestroy(t);
}

// A triangle whose corners or texture coordinates a file holds as not-a-number, or so large that
// its areas are both infinite, gives no ratio: it counts as no triangle, and K comes from the others.
TEST_F(MipKTest, TrianglesWithoutARatioAreLeftOut) {
  RwTexDictionary* dict = RwTexDictionaryGetCurrent();
  ASSERT_NE(dict, nullptr);
  RwTexture* tex = RwTextureCreate(RwRasterCreate(64, 32, 32, rwRASTERTYPETEXTURE));
  ASSERT_NE(tex, nullptr);
  RwTextureSetName(tex, "mipd");
  RwTexDictionaryAddTexture(dict, tex);
  RwCamera* cam = RwCameraCreate();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The K of a world of the good triangle and, when asked, a second triangle of these corners and
  // coordinates.
  auto kOf = [&](const std::vector<float>* corners, const std::vector<float>* uv) {
    RpSkyTextureSetMipmapK(tex, 1.5f);
    rwwrite::World w = boxWorld({4, 4, 4, 0, 0, 0});
    w.format = 0x04;
    w.materials.push_back({.texture = "mipd"});
    auto s = std::make_unique<rwwrite::Sector>();
    s->positions = {0, 0, 0, 4, 0, 0, 0, 2, 0};
    s->texCoords = {{0, 0, 1, 0, 0, 1}};
    s->triangles = {{0, 1, 2, 0}};
    if (corners) {
      s->positions.insert(s->positions.end(), corners->begin(), corners->end());
      s->texCoords[0].insert(s->texCoords[0].end(), uv->begin(), uv->end());
      s->triangles.push_back({3, 4, 5, 0});
    }
    s->tightMax = {4, 3, 2};
    w.root = std::move(s);
    RpWorld* world = readWorld(rwwrite::worldFile(w));
    EXPECT_NE(world, nullptr);
    if (!world) return 0;
    RtMipKWorldCalculateKValues(world, cam);
    RpWorldDestroy(world);
    return storedK16(tex);
  };
  const int alone = kOf(nullptr, nullptr);
  EXPECT_NE(alone, 24);
  const std::vector<float> corners = {0, 0, 1, 1, 0, 1, 0, 1, 1}, uv = {0, 0, 0.5f, 0, 0, 0.5f};
  const std::vector<float> nanCorner = {nan, 0, 1, 1, 0, 1, 0, 1, 1}, nanUV = {0, 0, nan, 0, 0, 0.5f};
  const std::vector<float> vast = {0, 0, 1, 3e38f, 0, 1, 0, 3e38f, 1}, vastUV = {0, 0, 3e38f, 0, 0, 3e38f};
  const struct {
    const std::vector<float>*corners, *uv;
  } cases[] = {{&nanCorner, &uv}, {&corners, &nanUV}, {&vast, &vastUV}};
  for (const auto& c : cases) EXPECT_EQ(kOf(c.corners, c.uv), alone) << (c.corners == &vast ? "vast" : "nan");
  RwCameraDestroy(cam);
  RwTextureDestroy(tex);
}
