/*
 * Builds camera chunks in memory and reads them back with RwCameraStreamRead, checking the fields
 * that arrive and how bad input ends. cameraBody writes what follows the camera's own chunk
 * header, since the reader starts at the structure. A failed read must return null, and the
 * pending error is cleared between the two failing inputs.
 */
#include "engine_fixture.h"
#include "engine/core/rwcamera.h"

using rwwrite::ChunkWriter;

class CameraStreamTest : public EngineTest {};

namespace {
// The eight values fill 32 bytes; a larger structLen pads the structure with zeros, so 40 adds
// eight bytes that the reader has to skip.
std::vector<uint8_t> cameraBody(uint32_t projection, bool extension = true, uint32_t structLen = 32) {
  ChunkWriter w;
  w.begin(rwID_STRUCT).f32(0.5f).f32(0.375f).f32(0.25f).f32(-0.125f).f32(0.4f).f32(256.0f).f32(100.0f).u32(projection);
  for (uint32_t i = 32; i < structLen; ++i) w.u8(0);
  w.end();
  if (extension) w.begin(rwID_EXTENSION).begin(0x40C).u32(1).end().end();
  return w.bytes();
}
}  // namespace

TEST_F(CameraStreamTest, StructureAndExtension) {
  std::vector<uint8_t> b = cameraBody(2, true, 40);
  MemStream m(b);
  RwCamera* c = RwCameraStreamRead(m.s);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(m.pos(), b.size());
  EXPECT_EQ(RwCameraGetViewWindow(c)->y, 0.375f);
  EXPECT_EQ(RwCameraGetViewOffset(c)->y, -0.125f);
  EXPECT_EQ(RwCameraGetNearClipPlane(c), 0.4f);
  EXPECT_EQ(RwCameraGetFarClipPlane(c), 256.0f);
  EXPECT_EQ(RwCameraGetFogDistance(c), 100.0f);
  EXPECT_EQ(RwCameraGetProjection(c), 2);
  RwCameraDestroy(c);
  // An invalid projection is refused by the setter; the camera is returned all the same.
  std::vector<uint8_t> odd = cameraBody(9);
  MemStream mo(odd);
  c = RwCameraStreamRead(mo.s);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(RwCameraGetProjection(c), 1);
  EXPECT_EQ(TakeError().errorCode, E_RW_BADPARAM);
  RwCameraDestroy(c);
}

TEST_F(CameraStreamTest, FailuresReleaseTheCamera) {
  std::vector<uint8_t> noExt = cameraBody(1, false);
  MemStream m(noExt);
  size_t used = ee_heap_used();
  EXPECT_EQ(RwCameraStreamRead(m.s), nullptr);
  // Cameras come from their free list, which may give an emptied block back: nothing is kept.
  EXPECT_LE(ee_heap_used(), used);
  TakeError();
  std::vector<uint8_t> cut = cameraBody(1);
  // Keeps the 12-byte chunk header and two of the eight reals, so the structure ends early.
  cut.resize(20);
  MemStream mc(cut);
  EXPECT_EQ(RwCameraStreamRead(mc.s), nullptr);
  EXPECT_NE(TakeError().errorCode, E_RW_NOERROR);
}
