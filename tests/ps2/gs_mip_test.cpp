// Mip levels of camera textures drawn by the GS from the level above: the levels in GS memory are
// read back and compared with the averages of the level above.
#include <vector>

#include "device_fixture.h"
#include "engine/ps2/skygsmip.h"
#include "engine/ps2/skyraster.h"
#include "engine/ps2/skytexcache.h"

namespace {

TEST(GSMip, LevelOffsetsInsideAPage) {
  const struct {
    u32 psm, block;
    RwInt32 x, y;
  } cases[] = {{GS_PSMCT32, 0, 0, 0},   {GS_PSMCT32, 5, 24, 0},  {GS_PSMCT32, 10, 0, 24}, {GS_PSMCT32, 31, 56, 24},
               {GS_PSMCT24, 37, 24, 0}, {GS_PSMCT16S, 5, 0, 40}, {GS_PSMCT16, 5, 0, 0},   {GS_PSMT8, 9, 0, 0}};
  for (auto c : cases) {
    RwInt32 x = -1, y = -1;
    skyGSMipPageOffset(c.psm, c.block, &x, &y);
    EXPECT_EQ(x, c.x) << c.psm << " block " << c.block;
    EXPECT_EQ(y, c.y) << c.psm << " block " << c.block;
  }
}

class GSMipTest : public DeviceTest {};

u32 blockColour(u32 bx, u32 by) { return 0x80000000u | (bx * 29 & 0xFF) | (by * 53 & 0xFF) << 8 | ((bx ^ by) * 17 & 0xFF) << 16; }

TEST_F(GSMipTest, EveryLevelIsTheAverageOfTheOneAbove) {
  RwRaster* r = RwRasterCreate(256, 256, 0, RwInt32(rwRASTERTYPECAMERATEXTURE) | rwRASTERFORMAT8888 |
                                                rwRASTERFORMATMIPMAP | rwRASTERFORMATAUTOMIPMAP);
  ASSERT_NE(r, nullptr);
  SkyRasterExt* e = RASTEREXTFROMRASTER(r);
  const RwInt32 mxl = e->maxMipLevel >> 2;
  ASSERT_GE(mxl, 3);
  ASSERT_TRUE(RpSkyTexCacheAccessRaster(r, 0));
  flush();
  flush();
  // Level 0 in GS memory: blocks of 8 x 8 texels of one colour, so that every level down to 32 x 32
  // is made of whole 2 x 2 groups of one colour.
  u8* mem = gs_local_memory();
  const u32 tbp0 = e->lsb & 0x3FFF, tbw0 = (e->lsb >> 14) & 0x3F;
  for (u32 y = 0; y < 256; ++y)
    for (u32 x = 0; x < 256; ++x) gs_write_pixel(mem, GS_PSMCT32, tbp0, tbw0, x, y, blockColour(x / 8, y / 8));
  record();
  SkyGSMipGenerate(r);
  flush();
  flush();
  EXPECT_EQ(skyTexCacheRestoreRequired, 1);
  // Columns of 64 texels: 4 sprites for 256, 2 for 128, one below.
  EXPECT_EQ(written(GS_XYZ2).size(), size_t(2 * (4 + 2 + (mxl - 2))));
  EXPECT_EQ(written(GS_TEX0_1).size(), size_t(mxl));
  EXPECT_EQ(written(GS_TEST_1).back(), skyTest_1);
  for (RwInt32 L = 1; L <= 3; ++L) {
    SCOPED_TRACE(L);
    const u32 shift = u32(20 * (L - 1));
    const u64 m = u64(e->miptbp1Msb) << 32 | e->miptbp1Lsb;
    const u32 bp = tbp0 + (u32(m >> shift) & 0x3FFF), bw = u32(m >> (shift + 14)) & 0x3F;
    const u32 size = 256u >> L, texels = 8u >> L;
    int bad = 0;
    for (u32 y = 0; y < size; ++y)
      for (u32 x = 0; x < size; ++x) {
        const u32 got = gs_read_pixel(mem, GS_PSMCT32, bp, bw, x, y), want = blockColour(x / texels, y / texels);
        if (got != want && bad++ < 3) ADD_FAILURE() << "(" << x << ", " << y << "): " << std::hex << got << " want " << want;
      }
    EXPECT_EQ(bad, 0);
  }
  // Nothing at all without levels.
  RwRaster* flat = RwRasterCreate(64, 64, 0, RwInt32(rwRASTERTYPECAMERATEXTURE) | rwRASTERFORMAT8888);
  ASSERT_NE(flat, nullptr);
  flush();
  record();
  SkyGSMipGenerate(flat);
  flush();
  EXPECT_TRUE(gsLog().regs.empty());
  RwRasterDestroy(flat);
  RwRasterDestroy(r);
}

}  // namespace
