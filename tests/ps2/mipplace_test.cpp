#include <gtest/gtest.h>

#include "engine/ps2/skymipplace.h"
#include "engine/ps2/skyraster.h"

namespace {

u32 pos(u32 x, u32 y) { return x | y << 16; }

TEST(MipPlacement, SingleLevelPagesAndPaletteCorner) {
  SkyMipLayout l;
  skySingleLevelLayout(256, 256, 8, FALSE, &l);
  EXPECT_EQ(l.tbw[0], 4u);
  EXPECT_EQ(l.gsSize, 16384u);
  EXPECT_EQ(l.palOffset, 0u);
  EXPECT_EQ(l.miptbp1[0], 0x4000u);
  EXPECT_EQ(l.miptbp1[1], 0x400004u);
  // A full last page pushes the palette onto a page of its own.
  skySingleLevelLayout(256, 256, 8, TRUE, &l);
  EXPECT_EQ(l.palOffset, 256u);
  EXPECT_EQ(l.gsSize, 18432u);
  // A texture that leaves its page's corner free keeps the palette in the last four blocks.
  skySingleLevelLayout(64, 64, 8, TRUE, &l);
  EXPECT_EQ(l.gsSize, 2048u);
  EXPECT_EQ(l.palOffset, 28u);
  skySingleLevelLayout(64, 64, 4, TRUE, &l);
  EXPECT_EQ(l.gsSize, 2048u);
  EXPECT_EQ(l.palOffset, 28u);
}

TEST(MipPlacement, LevelCounts) {
  struct Case { RwInt32 size; RwInt32 firstPass; RwInt32 packed; };
  const Case cases[] = {{256, 6, 6}, {16, 2, 2}, {8, 1, 1}, {4, 3, 1}};
  for (const Case& c : cases) {
    u64 tbp[7], tbw[7];
    u32 sys = 0;
    EXPECT_EQ(skyMipFirstPass(c.size, c.size, 32, SCE_GS_PSMCT32, tbp, tbw, &sys), c.firstPass) << c.size;
    u32 off[7], gs, pal;
    EXPECT_EQ(calcOffsets(c.size, c.size, SCE_GS_PSMCT32, tbp, tbw, off, &gs, &pal), c.packed) << c.size;
  }
}

TEST(MipPlacement, GsBlockArrangement) {
  EXPECT_EQ(skyGsBlockInPage(SCE_GS_PSMCT32, 22), 28u);
  EXPECT_EQ(skyGsBlockInPage(SCE_GS_PSMT8, 4), 16u);
  EXPECT_EQ(skyGsBlockInPage(SCE_GS_PSMZ32, 0), 24u);
  // Each arrangement is a permutation of the 32 blocks of a page.
  for (RwUInt32 psm : {SCE_GS_PSMCT32, SCE_GS_PSMCT16, SCE_GS_PSMCT16S, SCE_GS_PSMT8, SCE_GS_PSMT4}) {
    u32 seen = 0;
    for (u32 i = 0; i < 32; ++i) seen |= 1u << skyGsBlockInPage(psm, i);
    EXPECT_EQ(seen, 0xFFFFFFFFu) << psm;
  }
}

TEST(MipPlacement, SmallPsmct32ChainPacksIntoOnePage) {
  u64 tbp[7], tbw[7];
  u32 off[7], gs, pal;
  ASSERT_EQ(calcOffsets(32, 32, SCE_GS_PSMCT32, tbp, tbw, off, &gs, &pal), 3);
  // Linear blocks 4 and 6 (right of the previous level) in the GS arrangement.
  EXPECT_EQ(tbp[1], skyGsBlockInPage(SCE_GS_PSMCT32, 4));
  EXPECT_EQ(tbp[2], skyGsBlockInPage(SCE_GS_PSMCT32, 6));
  EXPECT_EQ(off[1], pos(32, 0));
  EXPECT_EQ(off[2], pos(48, 0));
  EXPECT_EQ(gs, 2048u);

  ASSERT_EQ(calcOffsets(64, 64, SCE_GS_PSMCT32, tbp, tbw, off, &gs, &pal), 4);
  const u64 wantTbp[] = {0, 64, 80, 84};
  const u32 wantOff[] = {0, pos(0, 64), pos(32, 64), pos(48, 64)};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(tbp[i], wantTbp[i]) << i;
    EXPECT_EQ(tbw[i], 1u) << i;
    EXPECT_EQ(off[i], wantOff[i]) << i;
  }
  EXPECT_EQ(gs, 6144u);
}

TEST(MipPlacement, Psmt8ChainSharesBuffersAndPlacesPalette) {
  SkyMipLayout l;
  skyMipLayout(256, 256, 8, SCE_GS_PSMT8, TRUE, &l);
  ASSERT_EQ(l.levels, 6);
  const u64 wantTbp[] = {0, 256, 320, 336, 340, 341};
  const u64 wantTbw[] = {4, 2, 2, 2, 2, 2};
  const u32 wantOff[] = {0, 0, pos(0, 128), pos(64, 128), pos(96, 128), pos(112, 128)};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(l.tbp[i], wantTbp[i]) << i;
    EXPECT_EQ(l.tbw[i], wantTbw[i]) << i;
    EXPECT_EQ(l.offset[i], wantOff[i]) << i;
  }
  EXPECT_EQ(l.palOffset, 348u);
  EXPECT_EQ(l.gsSize, 22528u);
  const u64 m1 = u64(l.miptbp1[1]) << 32 | l.miptbp1[0];
  EXPECT_EQ(m1, 256u | 2ull << 14 | 320ull << 20 | 2ull << 34 | 336ull << 40 | 2ull << 54);
  const u64 m2 = u64(l.miptbp2[1]) << 32 | l.miptbp2[0];
  EXPECT_EQ(m2 & 0xFFFFFFFFFull, 340u | 2ull << 14 | 341ull << 20 | 2ull << 34);
  // The palette rides in the last buffer: row 10, column 6 of its 8-block rows in the 32-bit view.
  u32 trx = 0;
  ASSERT_TRUE(skyPaletteInLastBuffer(&l, SCE_GS_PSMT8, SCE_GS_PSMCT32, &trx));
  EXPECT_EQ(trx, pos(48, 80));
  EXPECT_FALSE(skyPaletteInLastBuffer(&l, SCE_GS_PSMT8, SCE_GS_PSMCT16S, &trx));

  u64 tbp[7], tbw[7];
  u32 off[7], gs, pal;
  ASSERT_EQ(calcOffsets(128, 128, SCE_GS_PSMT8, tbp, tbw, off, &gs, &pal), 5);
  EXPECT_EQ(tbw[1], 2u);
  EXPECT_EQ(off[1], pos(0, 128));  // sent with level 0
}

// Every level and the palette stay inside the GS area the layout asks for, for every size and PSM.
TEST(MipPlacement, EverythingInsideTheArea) {
  const struct { RwUInt32 psm; RwInt32 depth; } formats[] = {
      {SCE_GS_PSMCT32, 32}, {SCE_GS_PSMCT16S, 16}, {SCE_GS_PSMT8, 8}, {SCE_GS_PSMT4, 4}};
  for (auto f : formats)
    for (RwInt32 w = 8; w <= 1024; w *= 2)
      for (RwInt32 h = 8; h <= 1024; h *= 2) {
        SkyMipLayout l;
        skyMipLayout(w, h, f.depth, f.psm, f.depth <= 8, &l);
        for (RwInt32 i = 0; i < l.levels; ++i) EXPECT_LT(l.tbp[i] * 64, l.gsSize) << f.psm << " " << w << "x" << h;
        if (f.depth <= 8) {
          EXPECT_LT(u64(l.palOffset) * 64, l.gsSize) << w << "x" << h;
        }
      }
}

}  // namespace
