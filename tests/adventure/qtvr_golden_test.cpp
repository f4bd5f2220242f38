// Panoramas and weather on the sample disc: a handle's life with its image reads, the projection of a
// striped panorama onto the screen, and pictures of the panoramas turned, zoomed and blurred, of
// rain, of blossoms and of snow.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "adv_game_fixture.h"
#include "adventure/i_bg.h"
#include "adventure/y_advweather.h"
#include "core/memory.h"
#include "engine/core/rwimage.h"
#include "engine/core/rwraster.h"
#include "engine/core/rwtexture.h"
#include "golden.h"

namespace {

// Textures read from the disc live in the current dictionary: their references, summed.
s32 LiveTextures() {
  s32 n = 0;
  RwTexDictionaryForAllTextures(
      RwTexDictionaryGetCurrent(),
      [](RwTexture* t, void* d) {
        *static_cast<s32*>(d) += t->refCount;
        return t;
      },
      &n);
  return n;
}

s32 OpenDiscRequests() {
  s32 n = 0;
  for (CDvdReadReq* r = H_TopCDVD.next; r; r = r->next) ++n;
  return n;
}

class PanoramaTest : public AdvGameTest {
 protected:
  void TearDown() override {
    if (h) i_DestroyProcessBG(h);
    if (Y_ASWork) Y_AdvScenarioAnalyze_Free();
    RunFrames(2);
    AdvGameTest::TearDown();
  }
  // A handle showing panorama n, its image in.
  BGHandle* Show(s32 n) {
    h = i_InitBG(nullptr);
    EXPECT_NE(h, nullptr);
    if (!h) return nullptr;
    EXPECT_EQ(i_LoadBG(n + 10, h), 1);
    EXPECT_TRUE(Until([&] { return h->pending == 0; }, 120));
    EXPECT_NE(h->texture, nullptr);
    h->yaw = 0;
    RunFrames(2);
    return h;
  }
  void Golden(const char* name) {
    GsPicture p = Picture();
    EXPECT_GOLDEN("adventure", name, p.width, p.height, p.rgba);
  }
  BGHandle* h = nullptr;
};

TEST_F(PanoramaTest, HandleLifeLeavesNothingBehind) {
  // Disc reads and billboard groups of the start-up settle first.
  for (int stable = 0, i = 0; stable < 20 && i < 600; ++i) {
    const u32 a = gnAllocSize;
    const s32 t = LiveTextures();
    RunFrames(1);
    stable = gnAllocSize == a && LiveTextures() == t ? stable + 1 : 0;
  }
  const u32 bytes = gnAllocSize;
  const s32 textures = LiveTextures();
  const s32 requests = OpenDiscRequests();
  // Read, read again into the same handle (the first image goes), a sub-image, then the end.
  ASSERT_NE(Show(0), nullptr);
  EXPECT_EQ(LiveTextures(), textures + 1);
  ASSERT_EQ(i_LoadBG(11, h), 1);
  ASSERT_EQ(i_LoadBG(11, h), 1);  // two reads in flight into one slot
  EXPECT_EQ(h->pending, 2);
  ASSERT_TRUE(Until([&] { return h->pending == 0; }, 120));
  EXPECT_EQ(LiveTextures(), textures + 1);
  const f32 rect[4][2] = {{0.4f, 0}, {0.4f, 1}, {0.6f, 0}, {0.6f, 1}};
  ASSERT_EQ(i_SubTexLoadBG("adv/VR/BG0000.TMX", rect, 3, h), 1);
  ASSERT_TRUE(Until([&] { return h->pending == 0; }, 120));
  EXPECT_NE(h->sub[3].texture, nullptr);
  h->sub[3].enabled = 1;
  RunFrames(2);
  i_DestroyProcessBG(h);
  h = nullptr;
  RunFrames(3);
  EXPECT_EQ(LiveTextures(), textures);
  EXPECT_EQ(OpenDiscRequests(), requests);
  EXPECT_EQ(gnAllocSize, bytes);
  // Ended while its image is still being read: no texture and no disc request stay behind.
  h = i_InitBG(nullptr);
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(i_LoadBG(10, h), 1);
  Step();
  i_DestroyProcessBG(h);
  h = nullptr;
  RunFrames(10);
  EXPECT_EQ(LiveTextures(), textures);
  EXPECT_EQ(OpenDiscRequests(), requests);
  EXPECT_EQ(gnAllocSize, bytes);
  // A missing file leaves the handle without an image: it draws nothing.
  h = i_InitBG(nullptr);
  ASSERT_EQ(i_LoadBG(200, h), 1);
  ASSERT_TRUE(Until([&] { return h->pending == 0; }, 120));
  EXPECT_EQ(h->texture, nullptr);
}

// A 1024 x 256 panorama of 32 vertical stripes, each 32 texels wide in its own colour.
RwTexture* StripedPanorama() {
  RwImage* im = RwImageCreate(1024, 256, 32);
  if (!im || !RwImageAllocatePixels(im)) return nullptr;
  for (s32 y = 0; y < 256; ++y)
    for (s32 x = 0; x < 1024; ++x) {
      u8* p = im->cpPixels + y * im->stride + 4 * x;
      const s32 s = x / 32;
      p[0] = u8(s * 8), p[1] = u8(255 - s * 8), p[2] = u8((s % 4) * 64), p[3] = 255;
    }
  RwRaster* r = RwRasterCreate(1024, 256, 32, RwInt32(rwRASTERTYPETEXTURE) | rwRASTERFORMAT8888);
  if (!r || !RwRasterSetFromImage(r, im)) return nullptr;
  RwImageDestroy(im);
  return RwTextureCreate(r);
}

// On the screen, the grid point of column c and row r lands at (41c - 32, 36r - 32) and shows the
// stripe that the camera model puts there: u = (k atan2(px, d) + 512) / 1024 + yaw / 360 at pitch 0,
// with px = 36c - 252, d = 288 / tan(50 degrees) and k = 1024 / (4 x 100 degrees in radians).
TEST_F(PanoramaTest, StripedPanoramaLandsWhereTheProjectionPutsIt) {
  h = i_InitBG(nullptr);
  ASSERT_NE(h, nullptr);
  h->texture = StripedPanorama();
  ASSERT_NE(h->texture, nullptr);
  h->kind = BG_KIND_PANORAMA, h->scale = 1, h->yawRange = 360, h->srcFovy = h->dstFovy = 100, h->pitch = 0;
  const double pi = 3.14159265358979, d = 288 / std::tan(50 * pi / 180), k = 1024 / (4 * 100 * pi / 180);
  for (f32 yaw : {0.0f, 45.0f, -100.0f, 170.0f}) {
    h->yaw = yaw;
    RunFrames(2);
    GsPicture p = Picture();
    s32 checked = 0;
    for (s32 c = 1; c < 13; ++c) {
      const double u = (k * std::atan2(36.0 * c - 252, d) + 512) / 1024 + yaw / 360.0;
      double texel = std::fmod(u * 1024, 1024);
      if (texel < 0) texel += 1024;
      const double inStripe = std::fmod(texel, 32);
      if (inStripe < 3 || inStripe > 29) continue;  // too near an edge for the filtered sample
      const s32 stripe = s32(texel / 32);
      for (s32 r : {3, 7, 10}) {
        const s32 x = 41 * c - 32, y = 36 * r - 32;
        const u32 px = p.rgba[size_t(y) * p.width + size_t(x)];
        EXPECT_NEAR(s32(px & 0xFF), stripe * 8, 2) << "yaw " << yaw << " column " << c << " row " << r;
        EXPECT_NEAR(s32((px >> 8) & 0xFF), 255 - stripe * 8, 2) << "yaw " << yaw << " column " << c;
        ++checked;
      }
    }
    EXPECT_GE(checked, 18) << yaw;
  }
  // The same image as a flat one: drawn texel for texel at its own size, moved by (yaw, pitch).
  h->kind = BG_KIND_FLAT;
  h->yaw = 10, h->pitch = 20;
  RunFrames(2);
  GsPicture p = Picture();
  for (s32 stripe : {0, 1, 7, 15}) {
    const u32 px = p.rgba[size_t(20 + 100) * p.width + size_t(10 + 32 * stripe + 16)];
    EXPECT_NEAR(s32(px & 0xFF), stripe * 8, 2) << stripe;
  }
  EXPECT_EQ(p.rgba[size_t(10) * p.width + 5] & 0xFFFFFF, 0u);  // above and left of it: nothing drawn
}

TEST_F(PanoramaTest, TurnedZoomedAndBlurred) {
  ASSERT_NE(Show(0), nullptr);
  Golden("vr_day_yaw0");
  h->yaw = 100;
  RunFrames(2);
  Golden("vr_day_yaw100");
  h->dstFovy = 50;
  h->pitch = 10;
  RunFrames(2);
  Golden("vr_day_zoom50_pitch10");
  h->dstFovy = 100;
  h->pitch = 0;
  h->yaw = 0;
  h->flags |= BG_FLAG_BLUR;
  h->blur = 6;
  RunFrames(2);
  Golden("vr_day_blur6");
}

TEST_F(PanoramaTest, Weather) {
  ASSERT_NE(Show(1), nullptr);
  Y_AdvScenarioAnalyze_Init();
  ASSERT_NE(Y_ASWork, nullptr);
  const u16 cherryRefs = h_blbrd_file[CHERRY_GROUP].ref, snowRefs = h_blbrd_file[SNOW_GROUP].ref;
  ProcessRecord* weather = Y_WeatherMainTask(nullptr);
  ASSERT_NE(weather, nullptr);
  std::srand(3);
  Y_ASWork->weatherKind = 0;
  Y_ASWork->effW = 1;
  Y_WeatherEffectStartCom(weather);
  RunFrames(90);
  Golden("weather_rain_right");
  Y_WeatherEffectFreeCom(weather, 0);
  RunFrames(4);
  EXPECT_EQ(searchProcessName("Rain Draw"), nullptr);

  std::srand(5);
  TaskRecord* cherry = Y_CherryDropEffect(nullptr, 1);
  ASSERT_NE(cherry, nullptr);
  RunFrames(500);
  Golden("weather_blossoms");
  Y_ASWork->cherryTask = cherry;
  Y_CherryDropCompulsionFree(cherry);
  RunFrames(3);

  std::srand(7);
  TaskRecord* snow = Y_SnowDropEffect(nullptr);
  ASSERT_NE(snow, nullptr);
  RunFrames(600);
  Golden("weather_snow");
  Y_ASWork->snowTask = snow;
  Y_SnowDropCompulsionFree(snow);
  RunFrames(3);
  killProcess(weather);
  RunFrames(2);
  EXPECT_EQ(h_blbrd_file[CHERRY_GROUP].ref, cherryRefs);
  EXPECT_EQ(h_blbrd_file[SNOW_GROUP].ref, snowRefs);
}

}  // namespace
