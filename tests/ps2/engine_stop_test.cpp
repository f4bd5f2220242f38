// Taking the engine down while textures the program never destroyed are still resident in GS memory
// (in the cache's ring or locked at its top) and still referenced by transfers that are queued or not
// yet handed to the dispatcher. The engine's modules free those rasters in bulk as it stops; nothing
// of the device may touch them afterwards (the sanitizer build catches any such access).
#include <cstdint>
#include <cstring>

#include "device_fixture.h"
#include "engine/ps2/skyraster.h"
#include "engine/ps2/skytexcache.h"

namespace {

struct StopCase {
  const char* name;
  bool locked;   // one raster locked at the top of texture memory as well
  bool swapped;  // the uploads already handed to the dispatcher (else still in the current buffer)
  bool drawn;    // the raster also set as the texture of a queued draw
};

class EngineStopTest : public DeviceTest, public ::testing::WithParamInterface<StopCase> {};

RwRaster* filledTexture(u32 seed) {
  RwRaster* r = RwRasterCreate(32, 32, 0, RwInt32(rwRASTERTYPETEXTURE) | RwInt32(rwRASTERFORMAT8888));
  if (!r) return nullptr;
  u8* p = RwRasterLock(r, 0, rwRASTERLOCKWRITE);
  if (!p) return nullptr;
  for (int y = 0; y < r->height; ++y)
    for (int x = 0; x < r->width; ++x) {
      const u32 v = (seed ^ u32(x) ^ (u32(y) << 8)) | 0x80000000u;
      std::memcpy(p + y * r->stride + 4 * x, &v, 4);
    }
  RwRasterUnlock(r);
  return r;
}

TEST_P(EngineStopTest, StopsWithTexturesResidentAndQueued) {
  const StopCase& c = GetParam();
  RwRaster* ring = filledTexture(0x123456);
  ASSERT_NE(ring, nullptr);
  ASSERT_TRUE(RpSkyTexCacheAccessRaster(ring, 0));
  SkyRasterExt* ringExt = RASTEREXTFROMRASTER(ring);
  ASSERT_NE(ringExt->cacheSlot, nullptr);
  // The upload holds a reference that only the dispatcher releases.
  EXPECT_GT(ringExt->dmaClrCount + RwUInt32(ringExt->dmaRefCount), 0u);
  if (c.locked) {
    RwRaster* top = filledTexture(0xABCDEF);
    ASSERT_NE(top, nullptr);
    ASSERT_TRUE(RpSkyTexCacheRasterLock(top, TRUE));
    ASSERT_EQ(RASTEREXTFROMRASTER(top)->bLocked, 1u);
    // The lock emptied the ring: the first raster comes back into it.
    ASSERT_TRUE(RpSkyTexCacheAccessRaster(ring, 0));
    ASSERT_NE(ringExt->cacheSlot, nullptr);
  }
  if (c.drawn) {
    ASSERT_TRUE(RwRenderStateSet(rwRENDERSTATETEXTURERASTER, ring));
  }
  if (c.swapped) flush();

  // No raster is destroyed and the cache is not closed first: the engine's own stop must settle
  // the queue and let the rasters go before its modules free them.
  _rwEngineShutdownForRestart();
  EXPECT_EQ(RWSRCGLOBAL(engineStatus), rwENGINESTATUSIDLE);
  EXPECT_FALSE(_rwDMAIsOpen());
  EXPECT_EQ(skyTexCache.slots, nullptr);
  EXPECT_EQ(skyTexCache.lastRaster, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, EngineStopTest,
                         ::testing::Values(StopCase{"InTheRing", false, false, false},
                                           StopCase{"InTheRingAndSwapped", false, true, false},
                                           StopCase{"LockedToo", true, false, false},
                                           StopCase{"SetForADraw", false, false, true},
                                           StopCase{"AllAndSwapped", true, true, true}),
                         [](const ::testing::TestParamInfo<StopCase>& i) { return std::string(i.param.name); });

// Stopping and starting again in one program: the second engine caches and draws as the first did,
// and a start of an engine that is already running is refused instead of opening its modules twice.
TEST_F(DeviceTest, RestartsAfterAStopWithResidentTexturesAndRefusesASecondStart) {
  ASSERT_TRUE(RpSkyTexCacheAccessRaster(filledTexture(1), 0));
  EXPECT_FALSE(RwEngineStart());
  EXPECT_EQ(TakeError().errorCode, RwInt32(0x80000001));
  EXPECT_EQ(RWSRCGLOBAL(engineStatus), rwENGINESTATUSSTARTED);
  _rwEngineShutdownForRestart();
  static int params;
  ASSERT_TRUE(RwEngineInit(nullptr, 0, 0x20000));
  ASSERT_TRUE(RwEngineOpen(&params));
  ASSERT_TRUE(RwEngineStart());
  RwRaster* again = filledTexture(2);
  ASSERT_NE(again, nullptr);
  ASSERT_TRUE(RpSkyTexCacheAccessRaster(again, 0));
  EXPECT_NE(RASTEREXTFROMRASTER(again)->cacheSlot, nullptr);
  flush();
}


// After the engine has stopped, its DMA buffers have been given back: render states and
// immediate-mode draws are refused and send nothing, where they used to write their packets into
// the freed buffers (the sanitizer build reports such a write). Each is accepted while it runs.
struct AfterStopCase {
  const char* name;
  RwBool (*call)();
};

void* word(intptr_t v) { return reinterpret_cast<void*>(v); }
RwIm2DVertex* im2dVertices() {
  static RwIm2DVertex v[4];
  for (int i = 0; i < 4; ++i) {
    v[i] = RwIm2DVertex{};
    v[i].x = f32(10 + 20 * (i & 1));
    v[i].y = f32(10 + 20 * (i >> 1));
    v[i].z = RwIm2DGetNearScreenZ() - 100.0f;
    v[i].camZ = 1.0f;
    v[i].recipZ = 1.0f;
    v[i].r = v[i].g = v[i].b = v[i].a = 255;
  }
  return v;
}

const AfterStopCase kAfterStop[] = {
    {"ZTest", [] { return RwRenderStateSet(rwRENDERSTATEZTESTENABLE, word(1)); }},
    {"ZWrite", [] { return RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, word(0)); }},
    {"TextureAddress", [] { return RwRenderStateSet(rwRENDERSTATETEXTUREADDRESS, word(3)); }},
    {"DestBlend", [] { return RwRenderStateSet(rwRENDERSTATEDESTBLEND, word(rwBLENDONE)); }},
    {"FogColour", [] { return RwRenderStateSet(rwRENDERSTATEFOGCOLOR, word(0xFF102030)); }},
    {"NoTexture", [] { return RwRenderStateSet(rwRENDERSTATETEXTURERASTER, nullptr); }},
    {"Im2DLine", [] { return RwIm2DRenderLine(im2dVertices(), 4, 0, 3); }},
    {"Im2DTriangle", [] { return RwIm2DRenderTriangle(im2dVertices(), 4, 0, 1, 2); }},
    {"Im2DPrimitive", [] { return RwIm2DRenderPrimitive(rwPRIMTYPETRISTRIP, im2dVertices(), 4); }},
    {"Im2DIndexed",
     [] {
       static RwImVertexIndex idx[6] = {0, 1, 2, 2, 1, 3};
       return RwIm2DRenderIndexedPrimitive(rwPRIMTYPETRILIST, im2dVertices(), 4, idx, 6);
     }},
};

class AfterStopTest : public DeviceTest, public ::testing::WithParamInterface<AfterStopCase> {};

TEST_P(AfterStopTest, RefusedOnceTheEngineHasStopped) {
  EXPECT_TRUE(GetParam().call());
  flush();
  _rwEngineShutdownForRestart();
  ASSERT_FALSE(_rwDMAIsOpen());
  // Enough calls to fill a half of the scratch pad, which would then be copied out to the buffer.
  int accepted = 0;
  for (int i = 0; i < 1000; ++i) accepted += GetParam().call() ? 1 : 0;
  EXPECT_EQ(accepted, 0);
}

INSTANTIATE_TEST_SUITE_P(Calls, AfterStopTest, ::testing::ValuesIn(kAfterStop),
                         [](const ::testing::TestParamInfo<AfterStopCase>& i) { return std::string(i.param.name); });

}  // namespace
