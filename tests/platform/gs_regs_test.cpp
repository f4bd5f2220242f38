// The privileged registers: CSR events and their interrupt, SIGNAL/FINISH/LABEL, the field bit at
// each vertical blank, and the register window on the EE bus.
#include <gtest/gtest.h>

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
  gs_write_reg(GS_FRAME_1, frame(0, 1, GS_PSMCT32));
  gs_write_reg(GS_SCISSOR_1, scissor(0, 63, 0, 63));
  gs_write_reg(GS_TEST_1, test(0, 1, 0, 0, 0, 0, 1, 1));
  gs_write_reg(GS_ZBUF_1, zbuf(100, GS_PSMZ32, true));
  gs_write_reg(GS_XYOFFSET_1, u64(2048 * 16) | u64(2048 * 16) << 32);
  gs_write_reg(GS_PRMODECONT, 1);
  auto px = [](u32 x, u32 y) {
    std::vector<u8> v = download(GS_PSMCT32, 0, 1, x, y, 1, 1);
    return u32(v[0]) | u32(v[1]) << 8 | u32(v[2]) << 16 | u32(v[3]) << 24;
  };
  // A strip whose first two vertices come through XYZ3: the third draws the first triangle.
  gs_write_reg(GS_PRIM, P_STRIP);
  gs_write_reg(GS_RGBAQ, rgbaq(10, 20, 30, 40));
  gs_write_reg(GS_XYZ3, xyz(0, 0));
  gs_write_reg(GS_XYZ3, xyz(32, 0));
  gs_write_reg(GS_XYZ2, xyz(0, 32));
  EXPECT_EQ(px(4, 4), 0x281E140Au);
  // A PRIM write in the middle of a triangle forgets the vertices before it.
  gs_write_reg(GS_PRIM, P_TRI);
  gs_write_reg(GS_RGBAQ, rgbaq(1, 2, 3, 4));
  gs_write_reg(GS_XYZ2, xyz(40, 40));
  gs_write_reg(GS_XYZ2, xyz(63, 40));
  gs_write_reg(GS_PRIM, P_TRI);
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
  gs_write_reg(GS_FRAME_1, frame(0, 1, GS_PSMCT32));
  gs_write_reg(GS_FRAME_2, frame(0, 1, GS_PSMCT32, 0x00FFFFFFu));  // context 2 writes alpha only
  for (u32 c = 0; c < 2; ++c) {
    gs_write_reg(GS_SCISSOR_1 + c, scissor(0, 63, 0, 63));
    gs_write_reg(GS_TEST_1 + c, test(0, 1, 0, 0, 0, 0, 1, 1));
    gs_write_reg(GS_ZBUF_1 + c, zbuf(100, GS_PSMZ32, true));
    gs_write_reg(GS_XYOFFSET_1 + c, u64(2048 * 16) | u64(2048 * 16) << 32);
  }
  auto px = [](u32 x, u32 y) {
    std::vector<u8> v = download(GS_PSMCT32, 0, 1, x, y, 1, 1);
    return u32(v[0]) | u32(v[1]) << 8 | u32(v[2]) << 16 | u32(v[3]) << 24;
  };
  // PRMODECONT 0: PRIM's own attribute bits are ignored, PRMODE's (context 2 here) apply.
  gs_write_reg(GS_PRMODECONT, 0);
  gs_write_reg(GS_PRMODE, A_CTXT);
  gs_write_reg(GS_PRIM, P_SPRITE);
  gs_write_reg(GS_RGBAQ, rgbaq(0x11, 0x22, 0x33, 0x44));
  gs_write_reg(GS_XYZ2, xyz(0, 0));
  gs_write_reg(GS_XYZ2, xyz(8, 8));
  EXPECT_EQ(px(2, 2), 0x44000000u);
  // PRMODECONT 1: PRIM's bits (context 1).
  gs_write_reg(GS_PRMODECONT, 1);
  gs_write_reg(GS_PRIM, P_SPRITE);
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
