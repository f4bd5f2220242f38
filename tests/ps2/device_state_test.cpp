// Render states reaching GS registers, raster formats and their GS placement, camera clear of
// colour and depth, and video-mode selection with its fallbacks.
#include <cstdint>

#include "core/memory.h"
#include "device_fixture.h"
#include "engine/ps2/skycamera.h"
#include "engine/ps2/skyraster.h"
#include "engine/ps2/skyrender.h"
#include "engine/ps2/skyvu1.h"

namespace {

void* word(intptr_t v) { return reinterpret_cast<void*>(v); }
// Returns -1 when the state cannot be read. A result of -99 would mean the call succeeded without
// storing a value.
RwInt32 get(RwInt32 state) {
  RwInt32 v = -99;
  if (!RwRenderStateGet(state, &v)) return -1;
  return v;
}

TEST_F(DeviceTest, RenderStatesReachTheGSRegisters) {
  // Sends off what the engine start left in the buffer before recording begins, so the log holds
  // only what the states below produce. The states are batched too and need the second flush to
  // reach the GS.
  flush();
  record();
  EXPECT_TRUE(RwRenderStateSet(rwRENDERSTATEDESTBLEND, word(rwBLENDONE)));
  EXPECT_TRUE(RwRenderStateSet(rwRENDERSTATESRCBLEND, word(rwBLENDONE)));
  EXPECT_TRUE(RwRenderStateSet(rwRENDERSTATEFOGCOLOR, word(0xFF102030)));
  EXPECT_TRUE(RwRenderStateSet(rwRENDERSTATEALPHATESTFUNCTIONREF, word(255)));
  EXPECT_TRUE(RwRenderStateSet(rwRENDERSTATETEXTUREFILTER, word(1)));
  EXPECT_TRUE(RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, word(0)));
  flush();
  // 0x68 selects A=0, B=2, C=2, D=1, which is (Cs - 0) * FIX / 128 + Cd.
  EXPECT_EQ(written(GS_ALPHA_1).back(), 0x68u | u64(0x80) << 32);  // additive, FIX 1.0
  // The state is given as ARGB, while the GS register wants red in the lowest byte, so 10 20 30
  // comes out reversed.
  EXPECT_EQ(written(GS_FOGCOL).back(), 0x302010u);
  // The alpha reference sits in bits 4 to 11. The GS counts full alpha as 128, so 255 is scaled
  // down to that.
  EXPECT_EQ((written(GS_TEST_1).back() >> 4) & 0xFF, 128u);
  // The mask covers the magnify and minify filter fields; zero in both means nearest.
  EXPECT_EQ(written(GS_TEX1_1).back() & 0x1E0, 0u);
  // Bit 32 is the depth write mask, so it is set when writing is turned off.
  EXPECT_EQ((written(GS_ZBUF_1).back() >> 32) & 1, 1u);
  EXPECT_EQ(get(rwRENDERSTATEALPHATESTFUNCTIONREF), 255);
  EXPECT_EQ(get(rwRENDERSTATEFOGCOLOR), RwInt32(0xFF102030u));
  EXPECT_EQ(get(rwRENDERSTATEZWRITEENABLE), 0);
  // Source alpha over inverse source alpha is the default blend; inverse source alpha onto one is
  // not supported and sends nothing.
  EXPECT_TRUE(RwRenderStateSet(rwRENDERSTATESRCBLEND, word(rwBLENDSRCALPHA)));
  EXPECT_TRUE(RwRenderStateSet(rwRENDERSTATEDESTBLEND, word(rwBLENDINVSRCALPHA)));
  // 0x44 selects A=0, B=1, C=0, D=1, which is (Cs - Cd) * As + Cd.
  EXPECT_EQ(skyAlpha_1, 0x44u);
  flush();
  // Recording is still on, so this counts from the start of the test. Of the two calls that
  // follow, only the first may add a write.
  size_t sent = written(GS_ALPHA_1).size();
  EXPECT_TRUE(RwRenderStateSet(rwRENDERSTATEDESTBLEND, word(rwBLENDONE)));
  EXPECT_FALSE(RwRenderStateSet(rwRENDERSTATESRCBLEND, word(rwBLENDINVSRCALPHA)));
  flush();
  EXPECT_EQ(written(GS_ALPHA_1).size(), sent + 1);
  EXPECT_EQ(get(rwRENDERSTATESRCBLEND), -1);
  // States that only change images; refused values.
  EXPECT_TRUE(RwRenderStateSet(rwRENDERSTATECULLMODE, word(3)));
  EXPECT_EQ(skyTransType & 0x20, 0x20);
  EXPECT_EQ(get(rwRENDERSTATECULLMODE), 3);
  EXPECT_FALSE(RwRenderStateSet(rwRENDERSTATEFOGTYPE, word(2)));
  EXPECT_FALSE(RwRenderStateSet(13, word(1)));
  EXPECT_TRUE(RwRenderStateSet(rwRENDERSTATEALPHATESTFUNCTIONREF, word(128)));
  // References are held in the GS range, so the way back can lose one: 128 is held as 64, and 64 *
  // 255 / 128 = 127.5 is cut to 127. 255 is held as 128 and comes back whole.
  EXPECT_EQ(get(rwRENDERSTATEALPHATESTFUNCTIONREF), 127);
}

TEST_F(DeviceTest, TheAlphaTestStartsFrameBufferOnlyUntilAFunctionIsSet) {
  // SetUp starts the engine anew for each test, so 0 is the state before a function was ever set,
  // not something left by another test.
  EXPECT_EQ(get(rwRENDERSTATEALPHATESTFUNCTION), 0);
  EXPECT_TRUE(RwRenderStateSet(rwRENDERSTATEALPHATESTFUNCTION, word(7)));
  EXPECT_EQ(get(rwRENDERSTATEALPHATESTFUNCTION), 7);
  EXPECT_TRUE(RwRenderStateSet(rwRENDERSTATEALPHATESTFUNCTION, word(8)));
  EXPECT_EQ(get(rwRENDERSTATEALPHATESTFUNCTION), 8);
}

TEST_F(DeviceTest, RasterFormatsAreCheckedAndCompleted) {
  // An error of 0 means none is expected, even for a refused row: type 3 is turned down without an
  // error. A depth of 0 asks for the default, and the format is the high byte of the flags once
  // completed, so 0x8500 gives depth 32 and format 0x85.
  struct Case {
    RwInt32 type, depth, flags;
    bool ok;
    RwInt32 error, wantDepth;
    RwUInt8 format;
  } cases[] = {
      {rwRASTERTYPETEXTURE, 8, 0, true, 0, 8, 0x21},
      {rwRASTERTYPETEXTURE, 0, 0x8500, true, 0, 32, 0x85},
      {rwRASTERTYPEZBUFFER, 32, 0, false, E_RW_INVRASTERDEPTH, 32, 0},
      {rwRASTERTYPEZBUFFER, 0, 0, true, 0, 16, 0x07},
      {rwRASTERTYPENORMAL, 16, 0x200, false, E_RW_INVRASTERFORMAT, 16, 0},
      {rwRASTERTYPECAMERATEXTURE, 8, 0x2000, false, E_RW_INVRASTERFORMAT, 8, 0},
      {rwRASTERTYPECAMERA, 0, 0, true, 0, 32, 0x05},
      // 16 bits is neither depth of the working mode (both 32 in the game's mode).
      {rwRASTERTYPECAMERA, 16, 0x500, false, E_RW_INVRASTERDEPTH, 16, 0},
      {rwRASTERTYPECAMERA, 32, 0x100, false, E_RW_INVRASTERFORMAT, 32, 0},
      {3, 0, 0, false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    // Drops an error left by the row before, which would otherwise be taken for this row's.
    TakeError();
    RwRaster r{};
    r.width = r.height = 64;
    r.depth = c.depth;
    EXPECT_EQ(SkyGetRasterFormat(nullptr, &r, c.type | c.flags) != 0, c.ok) << c.type << " " << c.flags;
    EXPECT_EQ(TakeError().errorCode, c.error ? c.error : E_RW_NOERROR) << c.type << " " << c.flags;
    if (c.ok) {
      EXPECT_EQ(r.depth, c.wantDepth);
      EXPECT_EQ(r.cFormat, c.format);
    }
  }
  RwInt32 w, h;
  skyTransferMinSize(SCE_GS_PSMT8, 2, &w, &h);
  // Width and height are packed into one number, so 1604 is 16 by 4 and 801 is 8 by 1. The two
  // sizes asked for with 0 both come to 8 bytes: 8 pixels of 8 bits, or 2 pixels of 32 bits.
  EXPECT_EQ(w * 100 + h, 1604);
  skyTransferMinSize(SCE_GS_PSMT8, 0, &w, &h);
  EXPECT_EQ(w * 100 + h, 801);
  skyTransferMinSize(SCE_GS_PSMCT32, 0, &w, &h);
  EXPECT_EQ(w * 100 + h, 201);
}

TEST_F(DeviceTest, TheGameModeLaysOutGSMemoryAndItsRasters) {
  SkyFlipData* fd = _rwDMAFlipData;
  // Buffer addresses are in pages of 8192 bytes. A 512 by 448 buffer of 32 bits takes 917504
  // bytes, or 112 pages, so the two colour buffers start at 0 and 112 and the depth buffer at 224.
  EXPECT_EQ(fd->db.disp[0].dispfb & 0x1FF, 0u);
  EXPECT_EQ(fd->db.disp[1].dispfb & 0x1FF, 112u);
  EXPECT_EQ(fd->db.draw01.frame1 & 0x1FF, 112u);
  EXPECT_EQ(fd->db.draw11.frame1 & 0x1FF, 0u);
  EXPECT_EQ(fd->db.draw01.zbuf1 & 0x1FF, 224u);
  // This address counts 32-bit words. The 16-bit depth buffer takes 56 pages, so textures start at
  // page 280, and 280 * 2048 words is 0x8C000.
  EXPECT_EQ(textureBankStart, 0x8C000u);
  RwInt32 bytes = 0;
  EXPECT_TRUE(_rwDeviceSystemRequest(&RWSRCGLOBAL(dOpenDevice), rwDEVICESYSTEMGETTEXMEMSIZE, &bytes, nullptr, 0));
  // What remains of the 4 MB: 4194304 - 280 * 8192 = 1900544.
  EXPECT_EQ(bytes, 1900544);
  // Both read circuits, merged half and half, the second a line lower and a line shorter.
  EXPECT_EQ(fd->db.disp[0].pmode & 0xFF03, 0x8003u);
  // Bits 43 and up of DISPFB give the first line read from the buffer. The difference below
  // compares the height fields of the two DISPLAY values, which start at bit 44.
  EXPECT_EQ((fd->db.disp[0].dispfb >> 43) & 0x7FF, 1u);
  EXPECT_EQ(((fd->circuit1[0][1] >> 44) & 0x7FF) - ((fd->db.disp[0].display >> 44) & 0x7FF), 1u);
  ASSERT_NE(skyDrawRaster, nullptr);
  EXPECT_EQ(skyDrawRaster->width, 512);
  EXPECT_EQ(skyDrawRaster->height, 512);
  // A camera raster of the mode's size has no pixels and the mode's stride; larger ones are refused.
  RwRaster* cam = RwRasterCreate(512, 448, 0, rwRASTERTYPECAMERA);
  ASSERT_NE(cam, nullptr);
  // 512 pixels of 4 bytes, although no main memory is set aside for them.
  EXPECT_EQ(cam->stride, 2048);
  EXPECT_EQ(cam->cFlags, rwRASTERDONTALLOCATE);
  RwRasterDestroy(cam);
  EXPECT_EQ(RwRasterCreate(640, 448, 0, rwRASTERTYPECAMERA), nullptr);
  EXPECT_EQ(TakeError().errorCode, E_RW_DEVICEERROR);
  EXPECT_EQ(RwRasterCreate(512, 449, 0, rwRASTERTYPEZBUFFER), nullptr);
  EXPECT_EQ(TakeError().errorCode, E_RW_DEVICEERROR);
  // A size of zero is not an error: the raster is created, without memory for pixels.
  RwRaster* empty = RwRasterCreate(0, 0, 0, rwRASTERTYPETEXTURE);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->cFlags, 0x80);
  RwRasterDestroy(empty);
}

TEST_F(DeviceTest, ARasterWhosePixelsCannotBeHadLeavesNothingBehind) {
  size_t used = ee_heap_used();
  // 32768 * 32768 pixels of 4 bytes are 2^32 bytes, which wraps to 0 in 32 bits. A size worked out
  // that way would look like an empty allocation and succeed.
  RwRaster* r = RwRasterCreate(32768, 32768, 32, rwRASTERTYPENORMAL);
  EXPECT_EQ(r, nullptr);
  EXPECT_EQ(TakeError().errorCode, E_RW_NOMEM);
  EXPECT_LE(ee_heap_used(), used);
  RwRaster* ok = RwRasterCreate(16, 16, 32, rwRASTERTYPENORMAL);
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->stride, 64);
  EXPECT_NE(ok->cpPixels, nullptr);
  RwRasterDestroy(ok);
}

// Buffers are given in pages but read by 256-byte blocks, 32 to a page. The 8 is the buffer width
// in units of 64 pixels, that is 512.
u32 pixel(u32 fbp, u32 x, u32 y) { return gs_read_pixel(gs_local_memory(), 0, fbp * 32, 8, x, y); }
// 0x3A is the 16-bit depth format PSMZ16S, and reading with another one would address different
// pixels.
u32 depth(u32 zbp, u32 x, u32 y) { return gs_read_pixel(gs_local_memory(), 0x3A, zbp * 32, 8, x, y); }

TEST_F(DeviceTest, CameraClearFillsColourAndDepthInStrips) {
  RwCamera* cam = RwCameraCreate();
  RwRaster* r = RwRasterCreate(512, 448, 0, rwRASTERTYPECAMERA);
  RwCameraSetRaster(cam, r);
  // The camera draws into the buffer that is not on display, so that is where the cleared pixels
  // are looked for.
  const u32 fbp = u32(_rwDMAFlipData->db.draw01.frame1 & 0x1FF), zbp = 224;
  // Depth first: put something in the depth buffer, then clear the colour only.
  RwRGBA colour{10, 20, 30, 255};
  record();
  ASSERT_NE(RwCameraClear(cam, &colour, rwCAMERACLEARIMAGE | rwCAMERACLEARZ), nullptr);
  flush();
  EXPECT_EQ(pixel(fbp, 0, 0), 0x801E140Au);  // alpha 255 becomes 128
  EXPECT_EQ(pixel(fbp, 511, 447), 0x801E140Au);
  EXPECT_EQ(depth(zbp, 100, 100), 0u);
  EXPECT_EQ(written(GS_PRIM).size(), 1u);
  // Each strip is a sprite given by two corners, so there are two writes per strip, all under the
  // one PRIM write checked above.
  EXPECT_EQ(written(GS_XYZ2).size(), 32u);  // 16 strips of 32 pixels
  RwRGBA other{200, 0, 0, 128};
  ASSERT_NE(RwCameraClear(cam, &other, rwCAMERACLEARZ), nullptr);  // depth only: colour kept
  flush();
  EXPECT_EQ(pixel(fbp, 5, 5), 0x801E140Au);
  ASSERT_NE(RwCameraClear(cam, &other, rwCAMERACLEARIMAGE), nullptr);
  flush();
  EXPECT_EQ(pixel(fbp, 5, 5) >> 24, 64u);  // alpha 128 becomes 64
  // A raster at x 16, 64 wide, clears in three strips (16-48, 32-64, 64-80).
  RwRaster* sub = RwRasterCreate(0, 0, 0, rwRASTERTYPECAMERA | rwRASTERDONTALLOCATE);
  RwRect rect{16, 0, 64, 32};
  ASSERT_NE(RwRasterSubRaster(sub, r, &rect), nullptr);
  RwCameraSetRaster(cam, sub);
  record();
  ASSERT_NE(RwCameraClear(cam, &colour, rwCAMERACLEARIMAGE), nullptr);
  flush();
  std::vector<u64> xy = written(GS_XYZ2);
  ASSERT_EQ(xy.size(), 6u);
  // X is the low 16 bits, in sixteenths of a pixel. The first strip is a full 32 wide from 16 and
  // the later ones start on multiples of 32, so pixels 32 to 48 are filled twice with the same
  // colour.
  EXPECT_EQ(xy[0] & 0xFFFF, 16u * 16);
  EXPECT_EQ(xy[1] & 0xFFFF, 48u * 16);
  EXPECT_EQ(xy[2] & 0xFFFF, 32u * 16);
  EXPECT_EQ(xy[5] & 0xFFFF, 80u * 16);
  RwRasterDestroy(sub);
  RwRasterDestroy(r);
  RwCameraDestroy(cam);
}

TEST_F(DeviceTest, CameraBeginRefusesARasterLargerThanTheMode) {
  RwCamera* cam = RwCameraCreate();
  RwRaster* r = RwRasterCreate(512, 448, 0, rwRASTERTYPECAMERA);
  RwCameraSetRaster(cam, r);
  ASSERT_NE(RwCameraBeginUpdate(cam), nullptr);
  // The 2D offset puts the raster's middle at 2048 in GS coordinates: 2048 - 512 / 2 = 1792 and
  // 2048 - 448 / 2 = 1824. The 3D offset is that middle itself.
  EXPECT_EQ(vu1DataOffset2D.x, 1792.0f);
  EXPECT_EQ(vu1DataOffset2D.y, 1824.0f);
  EXPECT_EQ(vu1DataOffset3D.x, 2048.0f);
  ASSERT_NE(RwCameraEndUpdate(cam), nullptr);
  r->width = 640;  // as a raster made for another mode would be
  EXPECT_EQ(RwCameraBeginUpdate(cam), nullptr);
  EXPECT_EQ(TakeError().errorCode, E_RW_DEVICEERROR);
  // The true width is restored before the raster is destroyed. The refused begin needs no matching
  // end.
  r->width = 512;
  RwRasterDestroy(r);
  RwCameraDestroy(cam);
}

TEST_F(DeviceTest, VideoModesAndTheirFallbacks) {
  RwVideoMode m{};
  ASSERT_NE(RwEngineGetVideoModeInfo(&m, 81), nullptr);
  EXPECT_EQ(m.width * 1000 + m.height, 512448);
  EXPECT_EQ(m.depth, 32);
  EXPECT_EQ(m.flags, 0x203u);
  EXPECT_EQ(m.refRate, 60);
  EXPECT_EQ(m.format, 0x500u);
  struct Row {
    RwInt32 index, w, h, depth;
    RwUInt32 flags;
    RwInt32 refresh;
  } rows[] = {{0, 256, 256, 16, 0x1, 50}, {49, 512, 448, 16, 0x101, 60}, {50, 640, 448, 16, 0x101, 60},
              {76, 512, 448, 32, 0x3, 60}, {89, 640, 224, 32, 0x5, 60}};
  for (const auto& r : rows) {
    ASSERT_NE(RwEngineGetVideoModeInfo(&m, r.index), nullptr);
    EXPECT_EQ(m.width, r.w) << r.index;
    EXPECT_EQ(m.height, r.h) << r.index;
    EXPECT_EQ(m.depth, r.depth) << r.index;
    EXPECT_EQ(m.flags, r.flags) << r.index;
    EXPECT_EQ(m.refRate, r.refresh) << r.index;
  }
  // There are 90 modes, numbered 0 to 89, so 90 is the first index past the end.
  EXPECT_EQ(RwEngineGetVideoModeInfo(&m, 90), nullptr);
  EXPECT_EQ(RwEngineGetNumVideoModes(), 90);
  // Once started, the mode stays.
  EXPECT_FALSE(RwEngineSetVideoMode(76));
  EXPECT_EQ(RwEngineGetCurrentVideoMode(), 81);
  // Requests the device refuses: the core answers the sub-system queries, anything else is error 24.
  RwInt32 out = -1;
  EXPECT_TRUE(_rwDeviceSystemRequest(&RWSRCGLOBAL(dOpenDevice), rwDEVICESYSTEMGETCURRENTSUBSYSTEM, &out, nullptr, 0));
  EXPECT_EQ(out, 0);
  EXPECT_FALSE(_rwDeviceSystemRequest(&RWSRCGLOBAL(dOpenDevice), 20, &out, nullptr, 0));
  EXPECT_EQ(TakeError().errorCode, E_RW_DEVICEREQUEST);
}

// The working mode, before the engine starts: what selection makes of it and what validation
// refuses.
TEST(DeviceModes, SelectionFillsTheWorkingModeAndValidationRefusesWhatCannotStart) {
  // The engine is brought up but not started, because a started engine refuses to change its mode.
  // Without the fixture, the test must also take the harness down itself.
  ASSERT_TRUE(vostHarnessUp({.what = VOST_HARNESS_ENGINE, .worldPlugin = false, .start = false}));
  EXPECT_EQ(RwEngineGetCurrentVideoMode(), 89);  // the device's default
  // Zero lets the next shrink mode choose the visible width. A value left from before would be
  // kept and decide the result for mode 50.
  skyFSAA0VisibleWidth = 0;
  ASSERT_TRUE(RwEngineSetVideoMode(49));
  // The mode is listed with 448 lines, but the working mode displays half of them.
  EXPECT_EQ(customMode.display.height, 224);
  EXPECT_EQ(customMode.drawBuffers, 1);
  ASSERT_TRUE(RwEngineSetVideoMode(50));
  EXPECT_EQ(customMode.display.width, 512);  // the first shrink mode fixed the visible width
  EXPECT_FALSE(RwEngineSetVideoMode(90));
  ASSERT_TRUE(RwEngineSetVideoMode(81));
  EXPECT_TRUE(skyCustomModeIsOk());
  EXPECT_EQ(customMode.signal, 2);  // NTSC from the height
  // With the signal cleared it has to be worked out from the height again, and 300 lines match
  // none.
  customMode.display.height = 300;
  customMode.signal = 0;
  EXPECT_FALSE(skyCustomModeIsOk());
  // Selecting a mode fills the working mode afresh, which undoes the edits above so that the next
  // refusal has a single cause.
  ASSERT_TRUE(RwEngineSetVideoMode(81));
  customMode.draw.depth = 24;
  EXPECT_FALSE(skyCustomModeIsOk());
  ASSERT_TRUE(RwEngineSetVideoMode(87));
  // At 32 bits a pixel, one buffer of this size takes 2048 * 480 * 4 = 3932160 bytes, leaving only
  // 262144 of the 4 MB for anything else.
  customMode.draw.width = customMode.display.width = 2048;
  customMode.draw.height = customMode.display.height = 480;
  EXPECT_FALSE(skyCustomModeIsOk());  // more than the 4 MB of GS memory
  RwInt32 bytes = 0;
  // With a layout that does not fit there is no texture space to report, so the request fails as
  // well.
  EXPECT_FALSE(_rwDeviceSystemRequest(&RWSRCGLOBAL(dOpenDevice), rwDEVICESYSTEMGETTEXMEMSIZE, &bytes, nullptr, 0));
  TakeError();
  ASSERT_TRUE(RwEngineSetVideoMode(81));
  vostHarnessDown();
}

}  // namespace
