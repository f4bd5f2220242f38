// VU1 programs started from VIF streams, PATH1/PATH3 arbitration and the PATH3 mask.
#include <array>
#include <string>

#include "gfx_fixture.h"
#include "platform/libgraph/libgraph.h"

namespace {

// Test program: ITOP sprites at TOP, two quadwords each: (x0, y0, x1, y1) in pixels, (r, g, b, a).
// Builds one GIF packet (PRIM sprite, RGBAQ + two XYZ2 per sprite) at 0x380 and kicks it.
u32 g_last_entry = 0;
u32 test_sprites(Vu1Run& run) {
  g_last_entry = run.entry;
  u32 n = run.itop;
  u32 out = 0x380;
  u32 tag[4] = {u32(n) | 0x8000u, u32(3u << 28) | 1u << 14 | 6u << 15, 0x551, 0};
  std::memcpy(vu1_qw(out), tag, 16);
  for (u32 i = 0; i < n; ++i) {
    u32 in[8];
    std::memcpy(in, vu1_qw(run.top + i * 2), 16);
    std::memcpy(in + 4, vu1_qw(run.top + i * 2 + 1), 16);
    u32 rgba[4] = {in[4], in[5], in[6], in[7]};
    u32 xy0[4] = {(2048 + in[0]) << 4, (2048 + in[1]) << 4, 0, 0};
    u32 xy1[4] = {(2048 + in[2]) << 4, (2048 + in[3]) << 4, 0, 0};
    std::memcpy(vu1_qw(out + 1 + i * 3), rgba, 16);
    std::memcpy(vu1_qw(out + 2 + i * 3), xy0, 16);
    std::memcpy(vu1_qw(out + 3 + i * 3), xy1, 16);
  }
  vu1_xgkick(out);
  return 0;
}

// Builds in `r` a VIF1 chain (tag transfer) that loads the test program by calling its chunk,
// unpacks `sprites` and starts it; returns the chain start. The chunk goes at quadword 64.
u32 build_sprite_chain(Ram& r, const std::vector<std::array<u32, 8>>& sprites, bool with_program = true) {
  std::vector<u8> chunk = vu1_program_chunk("test_sprites", 40);
  std::memcpy(r.base + 64 * 16, chunk.data(), chunk.size());
  size_t q = 0;
  if (with_program) r.tag(q++, DMA_TAG_CALL, 0, r.addr(64 * 16));
  r.tag(q++, DMA_TAG_CNT, 1, 0, vif_code(VIF_STCYCL, 0, 0x0404), vif_code(VIF_BASE_CMD, 0, 0));
  r.qw(q++, vif_code(VIF_OFFSET, 0, 0x1E1), vif_code(VIF_ITOP_CMD, 0, u32(sprites.size())), 0, 0);
  u32 nq = u32(sprites.size() * 2);
  r.tag(q++, DMA_TAG_CNT, nq, 0, 0, vif_unpack(3, 0, nq, 0, false, true));
  for (auto& s : sprites) {
    r.qw(q++, s[0], s[1], s[2], s[3]);
    r.qw(q++, s[4], s[5], s[6], s[7]);
  }
  r.tag(q++, DMA_TAG_END, 0, 0, vif_code(VIF_FLUSH), vif_code(VIF_MSCALF, 0, 0));
  return r.addr();
}

void start_vif1_chain(u32 tadr) {
  ee_reg_write32(DMA_VIF1_BASE + DMA_QWC, 0);
  ee_reg_write32(DMA_VIF1_BASE + DMA_TADR, tadr);
  ee_reg_write32(DMA_VIF1_BASE + DMA_CHCR, CHCR_STR | CHCR_DIR | CHCR_TTE | 1u << CHCR_MOD_SHIFT);
}

TEST_F(GfxTest, Vu1ProgramChunkLoadsAndMscalRunsTheRoutine) {
  vu1_register_program("test_sprites", test_sprites);
  Ram r(16 * 128);
  u32 start = build_sprite_chain(r, {{{1, 2, 3, 4, 10, 20, 30, 128}}, {{5, 6, 7, 8, 40, 50, 60, 70}}});
  start_vif1_chain(start);
  EXPECT_EQ(vu1_runs(), 1u);
  EXPECT_EQ(g_last_entry, 0u);
  const auto& w = gs_rec().regs;
  ASSERT_EQ(w.size(), 7u);
  EXPECT_EQ(w[0], (GsWrite{GS_PRIM, 6}));
  EXPECT_EQ(w[1].reg, u32(GS_RGBAQ));
  EXPECT_EQ(w[1].value & 0xFFFFFFFFu, 10u | 20u << 8 | 30u << 16 | 128u << 24);
  EXPECT_EQ(w[2], (GsWrite{GS_XYZ2, u64((2049u << 4) | (2050u << 4) << 16)}));
  EXPECT_EQ(w[3], (GsWrite{GS_XYZ2, u64((2051u << 4) | (2052u << 4) << 16)}));
  EXPECT_EQ(w[6], (GsWrite{GS_XYZ2, u64((2055u << 4) | (2056u << 4) << 16)}));
  // The first batch landed at TOPS = BASE; the next one goes to the other half.
  EXPECT_EQ(vif1_state().top, 0u);
  EXPECT_EQ(vif1_state().tops, 0x1E1u);
  EXPECT_TRUE(gif_path_idle(GIF_PATH1));
}

TEST_F(GfxTest, Vu1MscntContinuesAndEntriesInsideAProgram) {
  vu1_register_program("test_sprites", test_sprites);
  std::vector<u8> chunk = vu1_program_chunk("test_sprites", 300, 0x100);  // two MPG codes
  Ram r(16 * 256);
  std::memcpy(r.base, chunk.data(), chunk.size());
  // The chunk ends in a RET with an empty stack: as a whole chain it ends the transfer.
  start_vif1_chain(r.addr());
  u32 w[2];
  std::memcpy(w, vu1_micro_mem() + 0x100 * 8, 8);
  EXPECT_EQ(w[0], VU1_SIGNATURE_MAGIC);
  EXPECT_EQ(w[1], vu1_program_id("test_sprites"));
  std::memcpy(w, vu1_micro_mem() + 0x101 * 8, 8);
  EXPECT_EQ(w[0], 300u);
  u32 words[] = {vif_code(VIF_ITOP_CMD, 0, 0), vif_code(VIF_MSCAL, 0, 0x100 + 270), vif_code(VIF_MSCNT)};
  vif1_feed_words(words, 2);
  EXPECT_EQ(g_last_entry, 270u);
  vif1_feed_words(words + 2, 1);
  EXPECT_EQ(g_last_entry, 0u);  // the routine asked to continue at its start
  EXPECT_EQ(vu1_runs(), 2u);
  // Past the program's end there is none.
  ::testing::internal::CaptureStderr();
  u32 past[] = {vif_code(VIF_MSCAL, 0, 0x100 + 300)};
  vif1_feed_words(past, 1);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("vost: vu1: no program"), std::string::npos);
  EXPECT_EQ(vu1_runs(), 2u);
  // An unregistered program is reported, not run.
  std::vector<u8> other = vu1_program_chunk("nobody", 4, 0x200);
  std::memcpy(r.base, other.data(), other.size());
  start_vif1_chain(r.addr());
  ::testing::internal::CaptureStderr();
  u32 call[] = {vif_code(VIF_MSCAL, 0, 0x200)};
  vif1_feed_words(call, 1);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("is not registered"), std::string::npos);
}

// Which routine a start runs: programs started in turn each run their own, and registering a name
// again replaces its routine from the next start on, whatever ran before.
std::string g_ran;
TEST_F(GfxTest, Vu1StartsRunTheRoutineRegisteredNow) {
  vu1_register_program("prog_a", [](Vu1Run&) -> u32 { g_ran += 'a'; return 0; });
  vu1_register_program("prog_b", [](Vu1Run&) -> u32 { g_ran += 'b'; return 0; });
  std::vector<u8> a = vu1_program_chunk("prog_a", 8, 0x10), b = vu1_program_chunk("prog_b", 8, 0x40);
  Ram r(16 * 64);
  std::memcpy(r.base, a.data(), a.size());
  start_vif1_chain(r.addr());
  std::memcpy(r.base, b.data(), b.size());
  start_vif1_chain(r.addr());
  g_ran.clear();
  const u32 start_a[] = {vif_code(VIF_MSCAL, 0, 0x10)}, start_b[] = {vif_code(VIF_MSCAL, 0, 0x40)};
  const u32 go_on[] = {vif_code(VIF_MSCNT)};
  vif1_feed_words(start_a, 1);
  vif1_feed_words(start_a, 1);
  vif1_feed_words(start_b, 1);
  vif1_feed_words(go_on, 1);
  vif1_feed_words(start_a, 1);
  EXPECT_EQ(g_ran, "aabba");
  vu1_register_program("prog_a", [](Vu1Run&) -> u32 { g_ran += 'A'; return 0; });
  vif1_feed_words(start_a, 1);
  vif1_feed_words(start_b, 1);
  vif1_feed_words(start_a, 1);
  EXPECT_EQ(g_ran, "aabbaAbA");
  // A program loaded over another at the same address runs from then on.
  std::vector<u8> b_at_a = vu1_program_chunk("prog_b", 8, 0x10);
  std::memcpy(r.base, b_at_a.data(), b_at_a.size());
  start_vif1_chain(r.addr());
  vif1_feed_words(start_a, 1);
  EXPECT_EQ(g_ran, "aabbaAbAb");
}

TEST_F(GfxTest, Path3WaitsForTheMaskAtPacketBoundaries) {
  // Mask on as the dispatcher does it: MSKPATH3 through the VIF1 FIFO.
  ee_reg_write64(VIF1_FIFO, u64(vif_code(VIF_MSKPATH3, 0, 0x8000)));
  ee_reg_write64(VIF1_FIFO + 8, 0);
  EXPECT_TRUE(ee_reg_read32(GIF_STAT) & GIF_STAT_M3P);
  ee_reg_write32(GIF_MODE, 4);
  EXPECT_TRUE(ee_reg_read32(GIF_STAT) & GIF_STAT_IMT);
  Ram g(16 * 16);
  g.tag(0, DMA_TAG_CNT, 4, 0);
  put_label_packet(g, 1, 1);
  put_label_packet(g, 3, 2);
  g.tag(5, DMA_TAG_END, 2, 0);
  put_label_packet(g, 6, 3);
  ee_reg_write32(DMA_GIF_BASE + DMA_QWC, 0);
  ee_reg_write32(DMA_GIF_BASE + DMA_TADR, g.addr());
  ee_reg_write32(DMA_GIF_BASE + DMA_CHCR, CHCR_STR | CHCR_DIR | 1u << CHCR_MOD_SHIFT);
  EXPECT_TRUE(labels().empty());
  EXPECT_TRUE(ee_reg_read32(DMA_GIF_BASE + DMA_CHCR) & CHCR_STR);
  u32 stat = ee_reg_read32(GIF_STAT);
  EXPECT_TRUE(stat & GIF_STAT_P3Q);
  EXPECT_NE((stat >> 24) & 0x1F, 0u);  // data has reached the GIF FIFO
  EXPECT_NE(sceGsSyncPath(1, 0), 0);  // the GIF channel is still busy
  // A VIF1 stream that opens the mask for a while and closes it again: the whole chain has gone by
  // the time VIF1 closes it, and in order with what VIF1 sent before and after.
  Ram v(16 * 16);
  u64 t = giftag(1, true, 0, 1);
  v.tag(0, DMA_TAG_CNT, 2, 0, 0, vif_code(VIF_DIRECT, 0, 2));
  v.qw(1, u32(t), u32(t >> 32), 0xE, 0);
  v.qw(2, 100, 0, GS_LABEL, 0);
  v.tag(3, DMA_TAG_CNT, 1, 0, vif_code(VIF_FLUSH), vif_code(VIF_MSKPATH3, 0, 0));
  v.qw(4, 0, 0, 0, vif_code(VIF_MSKPATH3, 0, 0x8000));
  v.tag(5, DMA_TAG_END, 2, 0, vif_code(VIF_FLUSHA), vif_code(VIF_DIRECT, 0, 2));
  v.qw(6, u32(t), u32(t >> 32), 0xE, 0);
  v.qw(7, 200, 0, GS_LABEL, 0);
  start_vif1_chain(v.addr());
  EXPECT_EQ(labels(), (std::vector<u64>{100, 1, 2, 3, 200}));
  EXPECT_FALSE(ee_reg_read32(DMA_GIF_BASE + DMA_CHCR) & CHCR_STR);
  EXPECT_EQ(ee_reg_read32(D_STAT) & 6u, 6u);
}

TEST_F(GfxTest, Path3MaskTakesEffectAtTheEndOfThePacket) {
  Ram g(16 * 16);
  // Packet A is a tag without EOP (then one with EOP); packet B follows.
  u64 t0 = giftag(1, false, 0, 1);
  g.qw(0, u32(t0), u32(t0 >> 32), 0xE, 0);
  g.qw(1, 1, 0, GS_LABEL, 0);
  put_label_packet(g, 2, 2);
  put_label_packet(g, 4, 3);
  // The first transfer ends inside packet A.
  ee_reg_write32(DMA_GIF_BASE + DMA_MADR, g.addr());
  ee_reg_write32(DMA_GIF_BASE + DMA_QWC, 2);
  ee_reg_write32(DMA_GIF_BASE + DMA_CHCR, CHCR_STR | CHCR_DIR);
  EXPECT_EQ(labels(), std::vector<u64>{1});
  EXPECT_FALSE(gif_path_idle(GIF_PATH3));
  u32 mask_on[] = {vif_code(VIF_MSKPATH3, 0, 0x8000)};
  vif1_feed_words(mask_on, 1);
  // The rest of packet A still goes through; packet B waits for the mask to open.
  ee_reg_write32(DMA_GIF_BASE + DMA_MADR, g.addr(32));
  ee_reg_write32(DMA_GIF_BASE + DMA_QWC, 4);
  ee_reg_write32(DMA_GIF_BASE + DMA_CHCR, CHCR_STR | CHCR_DIR);
  EXPECT_EQ(labels(), (std::vector<u64>{1, 2}));
  EXPECT_TRUE(ee_reg_read32(DMA_GIF_BASE + DMA_CHCR) & CHCR_STR);
  EXPECT_EQ(ee_reg_read32(DMA_GIF_BASE + DMA_QWC), 2u);
  // GIF_MODE.M3R masks too; lifting the VIF mask alone is not enough then.
  ee_reg_write32(GIF_MODE, 1);
  u32 mask_off[] = {vif_code(VIF_MSKPATH3, 0, 0)};
  vif1_feed_words(mask_off, 1);
  EXPECT_EQ(labels().size(), 2u);
  ee_reg_write32(GIF_MODE, 0);
  EXPECT_EQ(labels(), (std::vector<u64>{1, 2, 3}));
  EXPECT_FALSE(ee_reg_read32(DMA_GIF_BASE + DMA_CHCR) & CHCR_STR);
}

TEST_F(GfxTest, GifPackedReglistAndImageModes) {
  Ram g(16 * 16);
  // PACKED: ST then RGBAQ takes ST's Q; XYZF2 with ADC goes to XYZF3; UV; FOG; NOP.
  u64 t = giftag(1, false, 0, 6);
  g.qw(0, u32(t), u32(t >> 32), 0x00FA3412u, 0);  // ST, RGBAQ, XYZF2, UV, FOG, NOP
  g.qw(1, 0x3F000000u, 0x3E800000u, 0x40000000u, 0);
  g.qw(2, 1, 2, 3, 4);
  g.qw(3, 0x1234, 0x5678, 0xABCDEF0u, 0x8000u | 0x7Fu << 4);
  g.qw(4, 0x3FFF, 0x2001, 0, 0);
  g.qw(5, 0, 0, 0, 0x55u << 4);
  g.qw(6, 9, 9, 9, 9);
  // REGLIST: two registers, three loops = six words in three quadwords.
  u64 t2 = giftag(3, false, 1, 2);
  g.qw(7, u32(t2), u32(t2 >> 32), 0x53, 0);  // UV (3), XYZ2 (5)
  g.qw(8, 11, 0, 12, 0);
  g.qw(9, 13, 0, 14, 0);
  g.qw(10, 15, 0, 16, 0);
  // IMAGE: two quadwords.
  u64 t3 = giftag(2, true, 2, 0);
  g.qw(11, u32(t3), u32(t3 >> 32), 0, 0);
  g.qw(12, 1, 2, 3, 4);
  g.qw(13, 5, 6, 7, 8);
  ee_reg_write32(DMA_GIF_BASE + DMA_MADR, g.addr());
  ee_reg_write32(DMA_GIF_BASE + DMA_QWC, 14);
  ee_reg_write32(DMA_GIF_BASE + DMA_CHCR, CHCR_STR | CHCR_DIR);
  const auto& w = gs_rec().regs;
  ASSERT_EQ(w.size(), 11u);
  EXPECT_EQ(w[0], (GsWrite{GS_ST, 0x3F000000u | u64(0x3E800000u) << 32}));
  EXPECT_EQ(w[1], (GsWrite{GS_RGBAQ, 1 | 2 << 8 | 3 << 16 | 4 << 24 | u64(0x40000000u) << 32}));
  EXPECT_EQ(w[2].reg, u32(GS_XYZF3));
  EXPECT_EQ(w[2].value, 0x1234u | u64(0x5678) << 16 | u64(0xABCDEF0u >> 4 & 0xFFFFFF) << 32 | u64(0x7F) << 56);
  EXPECT_EQ(w[3], (GsWrite{GS_UV, 0x3FFF | u64(0x2001) << 16}));
  EXPECT_EQ(w[4], (GsWrite{GS_FOG, u64(0x55) << 56}));
  EXPECT_EQ(w[5], (GsWrite{GS_UV, 11}));
  EXPECT_EQ(w[6], (GsWrite{GS_XYZ2, 12}));
  EXPECT_EQ(w[10], (GsWrite{GS_XYZ2, 16}));
  EXPECT_EQ(gs_rec().image, (std::vector<u64>{1 | u64(2) << 32, 3 | u64(4) << 32, 5 | u64(6) << 32, 7 | u64(8) << 32}));
  EXPECT_TRUE(gif_path_idle(GIF_PATH3));
}

// The 3D programs' vertices (ST, RGBAQ, XYZF2 each loop) kicked from VU1 memory give the GS what the
// same packet gives through PATH3's general PACKED loop: two tags, the first without EOP, the second
// wrapping past the end of data memory.
TEST_F(GfxTest, XgkickVertexLoopsMatchThePackedPath) {
  std::vector<std::array<u32, 4>> packet;
  auto tag = [&](u32 nloop, bool eop) {
    const u64 t = giftag(nloop, eop, 0, 3, true, 3);
    packet.push_back({u32(t), u32(t >> 32), 0x412, 0});
  };
  auto vertex = [&](u32 k) {
    packet.push_back({0x3F000000u + k, 0x3E800000u + 3 * k, 0x40000000u + 7 * k, k});
    packet.push_back({k * 37 + 1, 0x1FF - k, 0x80 + k, 0xFF00u | k});
    packet.push_back({0x8000u + k * 16, 0x9000u + k * 8, (k * 0x123457u) & 0xFFFFFFFu, (k & 1 ? 0x8000u : 0) | (k * 0x11u & 0xFFF)});
  };
  tag(2, false);
  for (u32 k = 0; k < 2; ++k) vertex(k);
  tag(5, true);
  for (u32 k = 2; k < 7; ++k) vertex(k);
  const u32 at = 1024 - 9;
  for (size_t i = 0; i < packet.size(); ++i) std::memcpy(vu1_qw(at + u32(i)), packet[i].data(), 16);
  vu1_xgkick(at);
  const std::vector<GsWrite> kicked = gs_rec().regs;
  EXPECT_TRUE(gif_path_idle(GIF_PATH1));
  gs_rec().regs.clear();
  Ram g(u32(packet.size()) * 16);
  for (size_t i = 0; i < packet.size(); ++i) g.qw(i, packet[i][0], packet[i][1], packet[i][2], packet[i][3]);
  ee_reg_write32(DMA_GIF_BASE + DMA_MADR, g.addr());
  ee_reg_write32(DMA_GIF_BASE + DMA_QWC, u32(packet.size()));
  ee_reg_write32(DMA_GIF_BASE + DMA_CHCR, CHCR_STR | CHCR_DIR);
  ASSERT_EQ(kicked.size(), 2u + 7 * 3);
  EXPECT_EQ(kicked, gs_rec().regs);
  EXPECT_EQ(kicked[3].reg, u32(GS_XYZF2));
  EXPECT_EQ(kicked[6].reg, u32(GS_XYZF3));  // vertex 1 carries ADC: no drawing kick
}

TEST_F(GfxTest, XgkickWithoutEndIsCut) {
  // A tag without EOP and no data: every quadword of VU1 memory is such a tag.
  for (u32 q = 0; q < 1024; ++q) {
    u64 t = giftag(0, false, 0, 1);
    std::memcpy(vu1_qw(q), &t, 8);
  }
  ::testing::internal::CaptureStderr();
  vu1_xgkick(5);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("vost: gif: PATH1 packet"), std::string::npos);
  EXPECT_TRUE(gif_path_idle(GIF_PATH1));
}

// A packet can be no longer than VU1 memory (1,024 quadwords, its tag among them): one whose tag
// wants more data is cut after the memory's quadwords were read once, whatever kind of data it has;
// one that fills the memory exactly goes through whole.
TEST_F(GfxTest, XgkickIsCutAtTheSizeOfDataMemory) {
  struct Case {
    const char* what;
    u64 tag;
    u32 regs;
    bool cut;
  };
  const Case cases[] = {
      {"PACKED", giftag(32767, true, 0, 1), 0xF, true},
      {"REGLIST", giftag(32767, true, 1, 2), 0xFF, true},
      {"IMAGE", giftag(32767, true, 2, 1), 0, true},
      {"vertices", giftag(32767, true, 0, 3), 0x412, true},
      {"PACKED filling the memory", giftag(1023, true, 0, 1), 0xF, false},
      {"vertices filling the memory", giftag(341, true, 0, 3), 0x412, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    std::memset(vu1_qw(0), 0, 1024 * 16);
    const u32 at = 0x3F0;
    const u32 tag[4] = {u32(k.tag), u32(k.tag >> 32), k.regs, 0};
    std::memcpy(vu1_qw(at), tag, 16);
    const u64 before = gif_quadwords_out();
    ::testing::internal::CaptureStderr();
    vu1_xgkick(at);
    const bool cut = ::testing::internal::GetCapturedStderr().find("vost: gif: PATH1 packet") != std::string::npos;
    EXPECT_EQ(gif_quadwords_out() - before, 1023u);
    EXPECT_EQ(cut, k.cut);
    EXPECT_TRUE(gif_path_idle(GIF_PATH1));
  }
}

}  // namespace

namespace {

int g_ends[16];
s32 count_end(s32 ch) {
  ++g_ends[ch];
  return 0;
}

// The device's gate scheme: PATH3 uploads wait masked until VIF1 passes a gate block that opens the
// mask for a few NOP quadwords; the upload chain ends each upload with a call into the gate block's
// return block of 64 no-op A+D writes.
TEST_F(GfxTest, GateBlockReleasesTheUploadChainAtTheGate) {
  std::memset(g_ends, 0, sizeof g_ends);
  AddDmacHandler(DMA_CH_VIF1, count_end, 0);
  AddDmacHandler(DMA_CH_GIF, count_end, 0);
  EnableDmac(DMA_CH_VIF1);
  EnableDmac(DMA_CH_GIF);
  Ram gate(128 * 16);
  gate.qw(7, 0x11000000u, 0, 0, 0x06000000u);
  gate.qw(32, 0x06008000u, 0, 0, 0);
  gate.qw(33, 0x11000000u, 0x13000000u, 0x11000000u, 0x13000000u);
  gate.qw(63, 0x60000040u, 0, 0, 0);
  for (int i = 64; i < 128; ++i) gate.qw(size_t(i), 0, 0, 0x7F, 0);
  u32 G = gate.addr();
  // The upload chain: an upload (one packet), its closing packet and the call into the gate's
  // return block, then the next upload after the return.
  Ram up(16 * 32);
  up.tag(0, DMA_TAG_CNT, 2, 0);
  put_label_packet(up, 1, 1);
  up.qw(3, 0x50000003u, G + 0x3F0, 0, 0);  // CALL 3 quadwords, then the RET block
  u64 eop1 = giftag(1, true, 0, 1);
  up.qw(4, u32(eop1), u32(eop1 >> 32), 0xE, 0);
  up.qw(5, 0, 0, 0x7F, 0);
  up.qw(6, 0x40, 0x10000000u, 0xE, 0);  // 64 A+D, no EOP: the return block completes it
  up.tag(7, DMA_TAG_END, 2, 0);
  put_label_packet(up, 8, 2);
  // The VIF1 packet: drawing before the gate, the gate (REF 34 at G with FLUSH, FLUSHA), drawing after.
  Ram v(16 * 16);
  u64 t = giftag(1, true, 0, 1);
  v.tag(0, DMA_TAG_CNT, 2, 0, 0, vif_code(VIF_DIRECT, 0, 2));
  v.qw(1, u32(t), u32(t >> 32), 0xE, 0);
  v.qw(2, 50, 0, GS_LABEL, 0);
  v.qw(3, 0x30000022u, G, 0x11000000u, 0x13000000u);
  v.tag(4, DMA_TAG_CNT, 2, 0, 0, vif_code(VIF_DIRECT, 0, 2));
  v.qw(5, u32(t), u32(t >> 32), 0xE, 0);
  v.qw(6, 100, 0, GS_LABEL, 0);
  v.qw(7, 0x70000000u, 0, 0x06000000u, 0);  // END releasing PATH3
  // Start both as the dispatcher does.
  ee_reg_write64(VIF1_FIFO, u64(0x06008000u));
  ee_reg_write64(VIF1_FIFO + 8, 0);
  while (!(ee_reg_read32(GIF_STAT) & GIF_STAT_M3P)) {
  }
  ee_reg_write32(GIF_MODE, 4);
  ee_reg_write32(DMA_GIF_BASE + DMA_QWC, 0);
  ee_reg_write32(DMA_GIF_BASE + DMA_TADR, up.addr());
  ee_reg_write32(DMA_GIF_BASE + DMA_CHCR, 0x104 | CHCR_DIR);
  while (((ee_reg_read32(GIF_STAT) >> 24) & 0x1F) == 0) {
  }
  EXPECT_TRUE(labels().empty());
  ee_reg_write32(DMA_VIF1_BASE + DMA_QWC, 0);
  ee_reg_write32(DMA_VIF1_BASE + DMA_TADR, v.addr());
  ee_reg_write32(DMA_VIF1_BASE + DMA_CHCR, 0x145);
  while ((ee_reg_read32(DMA_VIF1_BASE + DMA_CHCR) | ee_reg_read32(DMA_GIF_BASE + DMA_CHCR)) & CHCR_STR) {
  }
  EXPECT_EQ(labels(), (std::vector<u64>{50, 1, 2, 100}));
  size_t noops = 0;
  for (auto& w : gs_rec().regs) noops += w.reg == 0x7F;
  EXPECT_EQ(noops, 65u);
  EXPECT_EQ(g_ends[DMA_CH_VIF1], 1);
  EXPECT_EQ(g_ends[DMA_CH_GIF], 1);
  EXPECT_FALSE(gif_vif_mask());
}

}  // namespace
