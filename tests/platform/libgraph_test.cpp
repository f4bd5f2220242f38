// Graphics library calls, and one frame through DMA -> VIF1 -> VU1 -> GIF -> GS compared as a picture.
#include <array>

#include "gfx_fixture.h"
#include "golden.h"
#include "platform/libgraph/libgraph.h"

namespace {

// The mask keeps the low `bits` bits after the shift, so field(d, 32, 12) reads bits 32 to 43.
// `bits` must stay below 64, since a shift by the full width is undefined.
u64 field(u64 v, u32 shift, u32 bits) { return (v >> shift) & ((u64(1) << bits) - 1); }

TEST_F(GfxTest, DefaultEnvironmentsFor512x448) {
  sceGsResetGraph(0, 1, 2, 1);
  EXPECT_EQ(gs_rec().resets, 1);
  GsDBuffDc* db = static_cast<GsDBuffDc*>(ee_heap_alloc(sizeof(GsDBuffDc)));
  std::memset(db, 0, sizeof *db);
  sceGsSetDefDispEnv(&db->disp[0], 0, 512, 448, 0, 0);
  EXPECT_EQ(field(db->disp[0].dispfb, 9, 6), 8u);     // FBW = 512 / 64
  EXPECT_EQ(field(db->disp[0].dispfb, 15, 5), 0u);    // PSMCT32
  EXPECT_EQ(db->disp[0].smode2, 3u);                  // interlaced, frame mode
  u64 d = db->disp[0].display;
  u64 magh = field(d, 23, 4);
  // The display register counts its width in video clocks, less one, and each pixel lasts magh + 1
  // of them. With magh 4, for example, a stored 2559 gives 2560 / 5 = 512.
  EXPECT_EQ((field(d, 32, 12) + 1) / (magh + 1), 512u);  // the shown width
  EXPECT_EQ(field(d, 44, 11) + 1, 448u);
  EXPECT_EQ(sceGsSetDefDrawEnv(&db->draw01, 0, 512, 448, 2, 0x31), 8);
  sceGsSetDefDrawEnv2(&db->draw02, 0xA, 512, 448, 2, 0x3A);
  EXPECT_EQ(db->draw01.frame1addr, u64(GS_FRAME_1));
  EXPECT_EQ(field(db->draw01.frame1, 16, 6), 8u);
  // The offsets put the picture's middle at 2048 in drawing space: 2048 - 512 / 2 = 1792 and 2048
  // - 448 / 2 = 1824. The shift by 4 makes room for the four fraction bits.
  EXPECT_EQ(db->draw01.xyoffset1, u64(1792 << 4) | u64(1824 << 4) << 32);
  EXPECT_EQ(db->draw02.xyoffset2addr, u64(GS_XYOFFSET_2));
  // Scissor edges are inclusive, hence 511 and 447 rather than 512 and 448.
  EXPECT_EQ(db->draw01.scissor1, u64(511) << 16 | u64(447) << 48);
  EXPECT_EQ(db->draw01.test1, 0x50000u);               // depth test on, greater or equal
  EXPECT_EQ(field(db->draw01.zbuf1, 24, 4), 1u);       // PSMZ24
  // A 32-bit page covers 64 x 32 pixels, so the frame takes 8 * 14 = 112 pages and depth starts
  // right behind it.
  EXPECT_EQ(field(db->draw01.zbuf1, 0, 9), 112u);      // after the 112-page frame
  EXPECT_EQ(db->draw01.dthe, 0u);
  EXPECT_EQ(db->draw02.dthe, 1u);                      // 16-bit frame: dithered
  EXPECT_EQ(db->draw02.test2addr, u64(GS_TEST_2));
  // The swap shows display environment 0 (read circuit 2) and sends buffer 0's 16 registers on PATH3.
  db->giftag0.tag = giftag(16, true, 0, 1);
  // 0xE is the address-and-data descriptor: each quadword names its own register, so one tag
  // repeated 16 times can set 16 different ones.
  db->giftag0.regs = 0xE;
  sceGsSwapDBuffDc(db, 0);
  const auto& priv = gs_rec().priv;
  bool dispfb2 = false;
  for (auto& p : priv)
    if (p.first == GS_DISPFB2) dispfb2 = p.second == db->disp[0].dispfb;
  EXPECT_TRUE(dispfb2);
  const auto& w = gs_rec().regs;
  // An assertion, because the checks below index up to w[15] and must not run on a shorter list.
  ASSERT_EQ(w.size(), 16u);
  EXPECT_EQ(w[0], (GsWrite{GS_FRAME_1, db->draw01.frame1}));
  EXPECT_EQ(w[2], (GsWrite{GS_XYOFFSET_1, db->draw01.xyoffset1}));
  EXPECT_EQ(w[15], (GsWrite{GS_TEST_2, db->draw02.test2}));
  EXPECT_EQ(sceGsSyncPath(1, 0), 0);
  EXPECT_EQ(sceGsSyncPath(0, 0), 0);
  ee_heap_free(db);
}

TEST_F(GfxTest, SyncVReturnsTheFieldAndCallsTheCallback) {
  static int calls = 0;
  // The static outlives the test, so it is cleared for repeated runs in one process. It is static
  // at all because a lambda that captures nothing is what converts to a plain function pointer.
  calls = 0;
  EXPECT_EQ(sceGsSyncVCallback([](s32) -> s32 { return ++calls, 0; }), nullptr);
  u64 before = ee_vblank_count();
  // Bit 13 of CSR is the field flag, which comes back as the result of the wait.
  gs_rec().csr = 1u << 13;
  EXPECT_EQ(sceGsSyncV(0), 1);
  gs_rec().csr = 0;
  EXPECT_EQ(sceGsSyncV(0), 0);
  EXPECT_EQ(ee_vblank_count(), before + 2);
  EXPECT_EQ(calls, 2);
  // Setting a callback returns the one it replaces. The third wait then shows that the removed one
  // is no longer called.
  EXPECT_NE(sceGsSyncVCallback(nullptr), nullptr);
  sceGsSyncV(0);
  EXPECT_EQ(calls, 2);
}

TEST_F(GfxTest, StoreImageReadsTheRectangle) {
  GsStoreImage* sp = static_cast<GsStoreImage*>(ee_heap_alloc(sizeof(GsStoreImage)));
  sceGsSetDefStoreImage(sp, 0x1C00, 8, 0, 3, 0x805, 4, 2);
  EXPECT_EQ(sp->bitbltbuf, 0x1C00u | 8u << 16);
  // The y given was 0x805; masked to 11 bits, 0x805 & 0x7FF leaves 5.
  EXPECT_EQ(sp->trxpos, 3u | u64(5) << 16);  // coordinates are 11 bits
  EXPECT_EQ(sp->trxreg, 4u | u64(2) << 32);
  gs_rec().readback = {1, 2, 3, 4};
  // The rectangle is 4 * 2 pixels of 4 bytes, 32 bytes or four doublewords. The alignment suits
  // DMA, which moves whole quadwords.
  alignas(16) u64 out[4] = {};
  EXPECT_EQ(sceGsExecStoreImage(sp, out), 0);
  EXPECT_EQ(out[3], 4u);
  ASSERT_GE(gs_rec().regs.size(), 4u);
  // TRXDIR has to come last: writing it starts the transfer, with the buffer, position and size
  // registers already set. The value 1 selects local memory to host.
  EXPECT_EQ(gs_rec().regs.back(), (GsWrite{GS_TRXDIR, 1}));
  // Less data than the rectangle holds: a failure, the caller retries.
  gs_rec().readback = {1};
  EXPECT_EQ(sceGsExecStoreImage(sp, out), -1);
  ee_heap_free(sp);
}

TEST_F(GfxTest, DmaSendAndSendNOnChannelHandles) {
  EXPECT_EQ(sceDmaGetChan(3), nullptr);
  DmaChan* vif1 = sceDmaGetChan(1);
  ASSERT_NE(vif1, nullptr);
  Ram r(16 * 8);
  // The device's set-up chain: VIF codes in the tags' upper halves.
  u64 t = giftag(1, true, 0, 1);
  r.tag(0, DMA_TAG_CNT, 1, 0, vif_code(VIF_STCYCL, 0, 0x0404), vif_code(VIF_STMASK));
  r.qw(1, 0, vif_code(VIF_STMOD), 0, 0);
  // DIRECT sits in the last word of the tag's quadword so that its data starts on the next
  // quadword boundary. Its count of 2 covers the GIF tag and the one register write after it.
  r.tag(2, DMA_TAG_CNT, 2, 0, 0, vif_code(VIF_DIRECT, 0, 2));
  r.qw(3, u32(t), u32(t >> 32), 0xE, 0);
  r.qw(4, 0x5140B, 0, GS_TEST_1, 0);
  r.tag(5, DMA_TAG_END, 0, 0);
  sceDmaSend(vif1, r.base);
  EXPECT_EQ(vif1_state().cl, 4u);
  ASSERT_EQ(gs_rec().regs.size(), 1u);
  EXPECT_EQ(gs_rec().regs[0], (GsWrite{GS_TEST_1, 0x5140B}));
  // D_STAT holds one completion bit per channel, so channel 1 shows as 1 << 1 = 2. It stays set
  // until cleared, here by the reset.
  EXPECT_TRUE(ee_reg_read32(D_STAT) & 2u);
  sceDmaReset(1);
  EXPECT_EQ(ee_reg_read32(D_STAT), 0u);
  Ram g(32);
  put_label_packet(g, 0, 77);
  // This form follows no tags: it sends a plain run of quadwords, and 2 of them are the 32 bytes
  // of g.
  sceDmaSendN(sceDmaGetChan(2), g.base, 2);
  EXPECT_EQ(labels(), std::vector<u64>{77});
}

// ---- End to end: the real GS ----

u32 e2e_sprites(Vu1Run& run) {
  // ITOP carries the number of sprites. Each takes two input quadwords, corners then colour, and
  // three output quadwords after a single GIF tag, so four sprites fill 1 + 4 * 3 = 13 from 0x380.
  u32 n = run.itop, out = 0x380;
  // The descriptors are read from the lowest digit up: 1 is the colour, then 5 and 5 are the two
  // corners. Primitive 6 is a sprite.
  vu1_store_giftag(out, n, true, true, 6, 0, 3, 0x551);
  for (u32 i = 0; i < n; ++i) {
    u32 in[8];
    vu1_load(run.top + i * 2, in);
    vu1_load(run.top + i * 2 + 1, in + 4);
    // Matches the drawing offset of a 64-pixel picture, 2048 - 32. Pixel 8 becomes (2048 + 8 - 32)
    // << 4 = 32384. Adding 2048 first keeps the unsigned sum from wrapping for pixels below 32.
    u32 xy0[4] = {(2048 + in[0] - 32) << 4, (2048 + in[1] - 32) << 4, 0, 0};
    u32 xy1[4] = {(2048 + in[2] - 32) << 4, (2048 + in[3] - 32) << 4, 0, 0};
    // The colour goes ahead of both corners because the second corner draws the sprite with the
    // colour current at that moment.
    vu1_store(out + 1 + i * 3, in + 4);
    vu1_store(out + 2 + i * 3, xy0);
    vu1_store(out + 3 + i * 3, xy1);
  }
  vu1_xgkick(out);
  return 0;
}

TEST_F(GfxTest, FrameThroughVif1Vu1GifToTheGs) {
  gif_set_sink(nullptr);  // the real GS
  vu1_register_program("e2e_sprites", e2e_sprites);
  sceGsResetGraph(0, 0, 2, 1);
  GsDBuffDc* db = static_cast<GsDBuffDc*>(ee_heap_alloc(sizeof(GsDBuffDc)));
  std::memset(db, 0, sizeof *db);
  sceGsSetDefDispEnv(&db->disp[0], 0, 64, 64, 0, 0);
  sceGsSetDefDrawEnv(&db->draw01, 0, 64, 64, 0, 0x31);
  sceGsSetDefDrawEnv2(&db->draw02, 0, 64, 64, 0, 0x31);
  db->giftag0.tag = giftag(16, true, 0, 1);
  db->giftag0.regs = 0xE;
  sceGsSwapDBuffDc(db, 0);
  ASSERT_EQ(sceGsSyncPath(0, 0), 0);

  // A VIF1 chain: the program chunk by call, one batch, start.
  Ram r(16 * 128);
  std::vector<u8> chunk = vu1_program_chunk("e2e_sprites", 30);
  // The chunk lies 96 quadwords in, clear of the chain built from the start of the block, which
  // uses 13.
  std::memcpy(r.base + 96 * 16, chunk.data(), chunk.size());
  const std::vector<std::array<u32, 8>> sprites = {
      {0, 0, 64, 64, 20, 20, 60, 128},      // background
      {8, 8, 40, 24, 255, 0, 0, 128},       // red bar
      {24, 16, 56, 56, 0, 200, 80, 128},    // green block over it
      {4, 44, 20, 60, 250, 250, 250, 128},  // white square
  };
  size_t q = 0;
  r.tag(q++, DMA_TAG_CALL, 0, r.addr(96 * 16));
  r.tag(q++, DMA_TAG_CNT, 1, 0, vif_code(VIF_STCYCL, 0, 0x0404), vif_code(VIF_BASE_CMD, 0, 0));
  r.qw(q++, vif_code(VIF_OFFSET, 0, 0x1E1), vif_code(VIF_ITOP_CMD, 0, u32(sprites.size())), 0, 0);
  u32 nq = u32(sprites.size() * 2);
  // UNPACK fills the last word of the tag, so the eight quadwords of sprite data follow it
  // directly.
  r.tag(q++, DMA_TAG_CNT, nq, 0, 0, vif_unpack(3, 0, nq, 0, false, true));
  for (auto& s : sprites) {
    r.qw(q++, s[0], s[1], s[2], s[3]);
    r.qw(q++, s[4], s[5], s[6], s[7]);
  }
  // The program starts only after the batch is unpacked, and FLUSH first waits for earlier VU1 and
  // GIF work to finish.
  r.tag(q++, DMA_TAG_END, 0, 0, vif_code(VIF_FLUSH), vif_code(VIF_MSCALF, 0, 0));
  // With a zero count the channel begins by fetching the tag at TADR instead of sending a leftover
  // block.
  ee_reg_write32(DMA_VIF1_BASE + DMA_QWC, 0);
  ee_reg_write32(DMA_VIF1_BASE + DMA_TADR, r.addr());
  // Written last, since STR starts the channel. TTE is needed because the set-up codes travel in
  // the tags' upper halves, and mode 1 selects chain mode.
  ee_reg_write32(DMA_VIF1_BASE + DMA_CHCR, CHCR_STR | CHCR_DIR | CHCR_TTE | 1u << CHCR_MOD_SHIFT);
  while (ee_reg_read32(DMA_VIF1_BASE + DMA_CHCR) & CHCR_STR) {
  }
  sceGsPutDispEnv(&db->disp[0]);
  GsPicture pic;
  ASSERT_TRUE(gs_display_picture(&pic));
  ASSERT_EQ(pic.width, 64u);
  ASSERT_EQ(pic.height, 64u);
  EXPECT_GOLDEN("platform", "gfx_dma_vu1_sprites", pic.width, pic.height, pic.rgba);
  ee_heap_free(db);
}

}  // namespace

namespace {

// Uses no fixture, as it must see the registers before any library call has mapped them. It
// therefore starts and stops the kernel itself.
TEST(GfxStart, LibraryResetsMapTheRegistersAfterAKernelStart) {
  ee_kernel_init();
  EXPECT_EQ(ee_reg_read32(D_CTRL), 0u);  // nothing mapped yet
  gif_set_sink(&kRecordingSink);
  sceGsResetPath();
  EXPECT_EQ(ee_reg_read32(D_CTRL), 1u);
  // A second call keeps the state (no reset of the DMAC behind the caller's back).
  ee_reg_write32(D_PCR, 0x1234);
  sceDmaGetChan(1);
  EXPECT_EQ(ee_reg_read32(D_PCR), 0x1234u);
  gif_set_sink(nullptr);
  ee_kernel_shutdown();
}

}  // namespace
