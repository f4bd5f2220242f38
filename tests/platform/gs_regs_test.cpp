// The privileged registers: CSR events and their interrupt, SIGNAL/FINISH/LABEL, the field bit at
// each vertical blank, and the register window on the EE bus; a tap on what the GS is handed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/gs_util.h"
#include "platform/kernel/kernel.h"

using namespace gst;

namespace {

int g_gs_irqs = 0;
s32 on_gs(s32) {
  ++g_gs_irqs;
  return 0;
}

struct GsRegs : ::testing::Test {
  void SetUp() override {
    ee_kernel_init();
    gs_reset();
    g_gs_irqs = 0;
  }
  void TearDown() override { ee_kernel_shutdown(); }
};

TEST_F(GsRegs, FinishAndSignalSetCsrAndInterruptOnlyWhenUnmasked) {
  AddIntcHandler(INTC_GS, on_gs, 0);
  EnableIntc(INTC_GS);
  // Masked by default (IMR 0xFF00): the flag is set, no interrupt.
  gs_write_reg(GS_FINISH, 0);
  ee_interrupt_point();
  EXPECT_EQ(gs_priv_read(GS_CSR) & 2, 2u);
  EXPECT_EQ(g_gs_irqs, 0);
  // Writing 1 clears the flag.
  gs_priv_write(GS_CSR, 2);
  EXPECT_EQ(gs_priv_read(GS_CSR) & 2, 0u);
  // Unmask FINISH: the next FINISH interrupts once.
  gs_priv_write(GS_IMR, 0xFF00 & ~0x200);
  gs_write_reg(GS_FINISH, 0);
  ee_interrupt_point();
  EXPECT_EQ(g_gs_irqs, 1);
  // SIGNAL replaces the masked bits of SIGLBLID's low word; LABEL its high word; SIGNAL stays masked.
  gs_write_reg(GS_SIGNAL, 0x12345678ull | 0x0000FFFFull << 32);
  EXPECT_EQ(gs_priv_read(GS_SIGLBLID) & 0xFFFFFFFF, 0x5678u);
  gs_write_reg(GS_SIGNAL, 0xABCD0000ull | 0xFFFF0000ull << 32);
  gs_write_reg(GS_LABEL, 0x00000042ull | 0x000000FFull << 32);
  EXPECT_EQ(gs_priv_read(GS_SIGLBLID), 0xABCD5678ull | 0x42ull << 32);
  EXPECT_EQ(gs_priv_read(GS_CSR) & 1, 1u);
  ee_interrupt_point();
  EXPECT_EQ(g_gs_irqs, 1);
}

TEST_F(GsRegs, FieldBitTogglesAtEachVerticalBlankAndBusReachesTheRegisters) {
  u32 f0 = ee_reg_read32(GS_CSR) >> 13 & 1;
  ee_wait_vsync();
  u32 f1 = ee_reg_read32(GS_CSR) >> 13 & 1;
  ee_wait_vsync();
  u32 f2 = ee_reg_read32(GS_CSR) >> 13 & 1;
  EXPECT_NE(f0, f1);
  EXPECT_EQ(f0, f2);
  EXPECT_EQ(ee_reg_read32(GS_CSR) & 8, 8u);  // VSINT
  EXPECT_EQ(ee_reg_read32(GS_CSR) >> 24, 0x55u);
  // 64-bit and split 32-bit writes land in the same registers.
  ee_reg_write64(GS_DISPFB1, 0x123456789ABCull);
  EXPECT_EQ(gs_priv_read(GS_DISPFB1), 0x123456789ABCull);
  ee_reg_write32(GS_DISPLAY2, 0x11112222u);
  ee_reg_write32(GS_DISPLAY2 + 4, 0x33334444u);
  EXPECT_EQ(ee_reg_read64(GS_DISPLAY2), 0x3333444411112222ull);
  ee_reg_write64(GS_PMODE, 0xFF67);
  EXPECT_EQ(gs_priv_read(GS_PMODE), 0xFF67u);
}

TEST_F(GsRegs, VertexQueueRestartsOnPrimAndXyz3QueuesWithoutDrawing) {
  gs_write_reg(GS_FRAME_1, gs_frame(0, 1, GS_PSMCT32));
  gs_write_reg(GS_SCISSOR_1, gs_scissor(0, 63, 0, 63));
  gs_write_reg(GS_TEST_1, gs_test(0, 1, 0, 0, 0, 0, 1, 1));
  gs_write_reg(GS_ZBUF_1, gs_zbuf(100, GS_PSMZ32, true));
  gs_write_reg(GS_XYOFFSET_1, gs_xyoffset(2048 * 16, 2048 * 16));
  gs_write_reg(GS_PRMODECONT, 1);
  auto px = [](u32 x, u32 y) {
    std::vector<u8> v = download(GS_PSMCT32, 0, 1, x, y, 1, 1);
    return u32(v[0]) | u32(v[1]) << 8 | u32(v[2]) << 16 | u32(v[3]) << 24;
  };
  // A strip whose first two vertices come through XYZ3: the third draws the first triangle.
  gs_write_reg(GS_PRIM, GS_PRIM_TRISTRIP);
  gs_write_reg(GS_RGBAQ, gs_rgbaq(10, 20, 30, 40));
  gs_write_reg(GS_XYZ3, xyz(0, 0));
  gs_write_reg(GS_XYZ3, xyz(32, 0));
  gs_write_reg(GS_XYZ2, xyz(0, 32));
  EXPECT_EQ(px(4, 4), 0x281E140Au);
  // A PRIM write in the middle of a triangle forgets the vertices before it.
  gs_write_reg(GS_PRIM, GS_PRIM_TRIANGLE);
  gs_write_reg(GS_RGBAQ, gs_rgbaq(1, 2, 3, 4));
  gs_write_reg(GS_XYZ2, xyz(40, 40));
  gs_write_reg(GS_XYZ2, xyz(63, 40));
  gs_write_reg(GS_PRIM, GS_PRIM_TRIANGLE);
  gs_write_reg(GS_XYZ2, xyz(40, 63));
  EXPECT_EQ(px(45, 45), 0u);
  // XYZ3 as the closing vertex of a triangle list does not draw either.
  gs_write_reg(GS_XYZ2, xyz(63, 63));
  gs_write_reg(GS_XYZ3, xyz(40, 63));
  EXPECT_EQ(px(45, 45), 0u);
  gs_write_reg(GS_XYZ2, xyz(40, 40));
  gs_write_reg(GS_XYZ2, xyz(63, 40));
  gs_write_reg(GS_XYZ2, xyz(40, 63));
  EXPECT_EQ(px(45, 45), 0x04030201u);
}

TEST_F(GsRegs, PrmodeGivesTheAttributesWhenPrmodecontSaysSo) {
  gs_write_reg(GS_FRAME_1, gs_frame(0, 1, GS_PSMCT32));
  gs_write_reg(GS_FRAME_2, gs_frame(0, 1, GS_PSMCT32, 0x00FFFFFFu));  // context 2 writes alpha only
  for (u32 c = 0; c < 2; ++c) {
    gs_write_reg(GS_SCISSOR_1 + c, gs_scissor(0, 63, 0, 63));
    gs_write_reg(GS_TEST_1 + c, gs_test(0, 1, 0, 0, 0, 0, 1, 1));
    gs_write_reg(GS_ZBUF_1 + c, gs_zbuf(100, GS_PSMZ32, true));
    gs_write_reg(GS_XYOFFSET_1 + c, gs_xyoffset(2048 * 16, 2048 * 16));
  }
  auto px = [](u32 x, u32 y) {
    std::vector<u8> v = download(GS_PSMCT32, 0, 1, x, y, 1, 1);
    return u32(v[0]) | u32(v[1]) << 8 | u32(v[2]) << 16 | u32(v[3]) << 24;
  };
  // PRMODECONT 0: PRIM's own attribute bits are ignored, PRMODE's (context 2 here) apply.
  gs_write_reg(GS_PRMODECONT, 0);
  gs_write_reg(GS_PRMODE, GsPrim::ctxt);
  gs_write_reg(GS_PRIM, GS_PRIM_SPRITE);
  gs_write_reg(GS_RGBAQ, gs_rgbaq(0x11, 0x22, 0x33, 0x44));
  gs_write_reg(GS_XYZ2, xyz(0, 0));
  gs_write_reg(GS_XYZ2, xyz(8, 8));
  EXPECT_EQ(px(2, 2), 0x44000000u);
  // PRMODECONT 1: PRIM's bits (context 1).
  gs_write_reg(GS_PRMODECONT, 1);
  gs_write_reg(GS_PRIM, GS_PRIM_SPRITE);
  gs_write_reg(GS_XYZ2, xyz(16, 0));
  gs_write_reg(GS_XYZ2, xyz(24, 8));
  EXPECT_EQ(px(18, 2), 0x44332211u);
  // With no read circuit enabled there is no picture.
  GsPicture p;
  gs_priv_write(GS_PMODE, 0);
  EXPECT_FALSE(gs_display_picture(&p));
  EXPECT_EQ(p.width, 0u);
}

}  // namespace

// Register words as the console's documentation lays them out, and the field operations the engine's
// read-modify-write code relies on.
TEST(GsRegWords, BuildersLayFieldsOutAndCutThemToTheirWidth) {
  struct Case {
    u64 got, want;
  } cases[] = {
      {gs_test(1, GS_ATST_GEQUAL, 0x40, GS_AFAIL_FB_ONLY, 0, 0, 1, GS_ZTST_GEQUAL), 0x5140Bull},
      {gs_alpha(GS_BLEND_CS, GS_BLEND_CD, GS_BLEND_AS, GS_BLEND_CD, 0x80), 0x8000000044ull},
      {gs_frame(5, 10, GS_PSMCT16S, 0xFF000000u), 0xFF0000000A0A0005ull},
      {gs_zbuf(0x100, GS_PSMZ16S, 1), 0x10A000100ull},
      {gs_scissor(0, 0x7FFF, 1, 0x3FF), 0x03FF000107FF0000ull},  // 11-bit fields
      {gs_tex0(0x3FFF, 4, GS_PSMT8, 8, 10, 1, GS_TFX_DECAL, 0x123, GS_PSMCT16S, 0, 3, 1),
       0x2350246EA1313FFFull},
      {gs_tex1(1, 6, GS_LINEAR, GS_LINEAR_MIPMAP_LINEAR, 0, 3, 0xFFF), 0x00000FFF00180179ull},
      {gs_xyz(0x8000, 0x12345, 7), 0x0000000723458000ull},
      {gs_rgbaq(1, 2, 3, 0x180, 1.0f), 0x3F80000080030201ull},
      {gs_bitbltbuf(1, 2, 3, 4, 5, 6), 0x0605000403020001ull},
      {gs_trxpos(1, 2, 3, 4, GS_XDIR_LOCAL_TO_HOST), 0x0804000300020001ull},
      {gs_prim(GS_PRIM_SPRITE, 0, 1, 0, 1, 0, 1), 0x156ull},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << std::hex << c.want;

  u64 w = gs_test(1, GS_ATST_LESS, 0x20, 0, 1, 0, 1, GS_ZTST_GREATER);
  w = GsTest::AREF.set(w, 0x1FF);  // cut to 8 bits, the neighbours kept
  EXPECT_EQ(GsTest::AREF.of(w), 0xFFu);
  EXPECT_EQ(GsTest::ATST.of(w), u32(GS_ATST_LESS));
  EXPECT_EQ(GsTest::AFAIL.of(w), 0u);
  EXPECT_EQ(GsTest::ZTST.of(w), u32(GS_ZTST_GREATER));
  EXPECT_EQ(GsFrame::FBMSK.mask(), 0xFFFFFFFF00000000ull);
  EXPECT_EQ(GsMiptbp::tbw(2).of(gs_miptbp(1, 2, 3, 4, 5, 6)), 6u);
  EXPECT_EQ(gs_ctx_reg(GS_TEX0_1, true), u32(GS_TEX0_2));
}

// What a tap set on the GS sees: every call as it comes in, HWREG's data as transfer data alone.
struct Seen {
  std::vector<std::string> calls;
  std::vector<u8> vertex_bytes;
};
void seen_reg(void* u, u32 reg, u64 v) {
  static_cast<Seen*>(u)->calls.push_back("reg " + std::to_string(reg) + " " + std::to_string(v));
}
void seen_vertices(void* u, const u8* qws, u32 count) {
  auto* s = static_cast<Seen*>(u);
  s->calls.push_back("vertices " + std::to_string(count));
  s->vertex_bytes.assign(qws, qws + 48 * count);
}
void seen_image(void* u, const u64* d, u32 count) {
  static_cast<Seen*>(u)->calls.push_back("image " + std::to_string(count) + " " + std::to_string(d[0]));
}
void seen_read(void* u, u32 count) { static_cast<Seen*>(u)->calls.push_back("read " + std::to_string(count)); }

TEST_F(GsRegs, ATapSeesEachCallOnceAndNothingOnceCleared) {
  Seen seen;
  const GsTap tap{seen_reg, seen_vertices, seen_image, seen_read, &seen};
  gs_set_tap(&tap);
  gs_write_reg(GS_BITBLTBUF, gs_bitbltbuf(0, 0, 0, 0, 1, GS_PSMCT32));
  gs_write_reg(GS_TRXREG, gs_trxreg(4, 1));
  gs_write_reg(GS_TRXDIR, gs_trxdir(GS_XDIR_HOST_TO_LOCAL));
  gs_write_reg(GS_HWREG, 7);
  const u64 more = 9;
  gs_write_image(&more, 1);
  u32 v[12] = {};
  v[0] = 0x3F800000u, v[8] = 16 * 2048, v[9] = 16 * 2048;
  gs_write_packed_vertices(reinterpret_cast<const u8*>(v), 1);
  u64 out[2];
  gs_read_image(out, 2);
  gs_set_tap(nullptr);
  gs_write_reg(GS_PRIM, GS_PRIM_SPRITE);
  const std::vector<std::string> want = {
      "reg " + std::to_string(GS_BITBLTBUF) + " " + std::to_string(gs_bitbltbuf(0, 0, 0, 0, 1, GS_PSMCT32)),
      "reg " + std::to_string(GS_TRXREG) + " " + std::to_string(gs_trxreg(4, 1)),
      "reg " + std::to_string(GS_TRXDIR) + " " + std::to_string(gs_trxdir(GS_XDIR_HOST_TO_LOCAL)),
      "image 1 7",
      "image 1 9",
      "vertices 1",
      "read 2",
  };
  EXPECT_EQ(seen.calls, want);
  ASSERT_EQ(seen.vertex_bytes.size(), 48u);
  EXPECT_EQ(std::memcmp(seen.vertex_bytes.data(), v, 48), 0);
  // What it saw was acted on: the two words went to memory.
  const std::vector<u8> m = download(GS_PSMCT32, 0, 1, 0, 0, 4, 1);
  EXPECT_EQ(m[0], 7);
  EXPECT_EQ(m[8], 9);
}
