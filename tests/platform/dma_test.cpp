// DMA controller: source chains of every tag kind, the call stack, interrupts and malformed chains.
#include <algorithm>
#include <functional>

#include "gfx_fixture.h"

namespace {

// Calls per channel number. The array is global and keeps its counts between tests, so GifChain
// clears it before it installs the handler.
int g_dmac_calls[16];
s32 count_dmac(s32 ch) {
  ++g_dmac_calls[ch];
  return 0;
}

// Starts a source chain at `tadr`. QWC is cleared first, since a count left there would send data
// from MADR before the first tag is read. CHCR must come last: writing STR starts the transfer
// with whatever the other registers hold. TIE is set so that the interrupt bit of a tag can end
// the chain.
void start_chain(int base, u32 tadr, bool tte = false) {
  ee_reg_write32(base + DMA_QWC, 0);
  ee_reg_write32(base + DMA_TADR, tadr);
  ee_reg_write32(base + DMA_CHCR, CHCR_STR | CHCR_DIR | CHCR_TIE | 1u << CHCR_MOD_SHIFT | (tte ? CHCR_TTE : 0));
}

// One chain and what must come of it. Label 99 marks packets that must not be sent, so a wrong
// turn shows up as a 99 in the recorded labels.
struct ChainCase {
  const char* name;
  // Builds the chain in `r` (quadword indices) and returns the address the transfer starts at.
  std::function<u32(Ram& r)> build;
  // The labels in the order they must reach the GS.
  std::vector<u64> expect;
  // True if the channel must stop with a message on stderr; false if stderr must stay empty.
  bool diagnostic;
};

// The parameter is an index into chain_cases(), not the case itself.
class DmaChainTest : public GfxTest, public ::testing::WithParamInterface<int> {};

// A label packet takes two quadwords, so a tag with a count of 2 sends one label. With the tag at
// quadword 0 the packet lies at 1 and 2, and the next tag in line is at 3.
std::vector<ChainCase> chain_cases() {
  return {
      {"cnt_then_end",
       [](Ram& r) {
         // CNT sends the data behind it and takes the next tag from behind that data: 0 + 1 + 2 =
         // 3.
         r.tag(0, DMA_TAG_CNT, 2, 0);
         put_label_packet(r, 1, 1);
         r.tag(3, DMA_TAG_END, 2, 0);
         put_label_packet(r, 4, 2);
         put_label_packet(r, 6, 99);  // after END: never sent
         return r.addr();
       },
       {1, 2}, false},
      {"next_jumps",
       [](Ram& r) {
         // NEXT also sends the data behind it but takes the next tag from its address, quadword
         // 10. The packet at 3 lies where CNT would have gone on.
         r.tag(0, DMA_TAG_NEXT, 2, r.addr(16 * 10));
         put_label_packet(r, 1, 1);
         put_label_packet(r, 3, 99);
         r.tag(10, DMA_TAG_END, 2, 0);
         put_label_packet(r, 11, 2);
         return r.addr();
       },
       {1, 2}, false},
      {"ref_and_refs_read_elsewhere",
       [](Ram& r) {
         // REF and REFS take their data from the address and the next tag from the quadword right
         // after themselves, so the three tags lie side by side.
         r.tag(0, DMA_TAG_REF, 2, r.addr(16 * 20));
         r.tag(1, DMA_TAG_REFS, 2, r.addr(16 * 22));
         r.tag(2, DMA_TAG_END, 0, 0);
         put_label_packet(r, 20, 1);
         put_label_packet(r, 22, 2);
         return r.addr();
       },
       {1, 2}, false},
      {"refe_ends",
       [](Ram& r) {
         // REFE sends its data and ends. If the chain went on, the END at 1 would send the 99
         // behind it.
         r.tag(0, DMA_TAG_REFE, 2, r.addr(16 * 20));
         r.tag(1, DMA_TAG_END, 2, 0);
         put_label_packet(r, 2, 99);
         put_label_packet(r, 20, 1);
         return r.addr();
       },
       {1}, false},
      {"call_and_ret",
       [](Ram& r) {
         // CALL sends its two quadwords, pushes the address behind them (quadword 3) and jumps to
         // 20. RET sends its own data, then goes back to 3.
         r.tag(0, DMA_TAG_CALL, 2, r.addr(16 * 20));
         put_label_packet(r, 1, 1);
         r.tag(3, DMA_TAG_END, 2, 0);
         put_label_packet(r, 4, 3);
         r.tag(20, DMA_TAG_RET, 2, 0);
         put_label_packet(r, 21, 2);
         return r.addr();
       },
       {1, 2, 3}, false},
      {"two_nested_calls",
       [](Ram& r) {
         // The stack holds 3, then 23. The RET at 30 returns to 23 and the RET there returns to 3,
         // which gives the labels in counting order. Two levels are all the stack takes; the
         // overflow case below adds a third.
         r.tag(0, DMA_TAG_CALL, 2, r.addr(16 * 20));
         put_label_packet(r, 1, 1);
         r.tag(3, DMA_TAG_END, 2, 0);
         put_label_packet(r, 4, 5);
         r.tag(20, DMA_TAG_CALL, 2, r.addr(16 * 30));
         put_label_packet(r, 21, 2);
         r.tag(23, DMA_TAG_RET, 2, 0);
         put_label_packet(r, 24, 4);
         r.tag(30, DMA_TAG_RET, 2, 0);
         put_label_packet(r, 31, 3);
         return r.addr();
       },
       {1, 2, 3, 4, 5}, false},
      {"ret_with_empty_stack_ends",
       [](Ram& r) {
         // With nothing to return to, RET sends its data and ends the chain as a normal end,
         // without a message.
         r.tag(0, DMA_TAG_RET, 2, 0);
         put_label_packet(r, 1, 1);
         r.tag(3, DMA_TAG_END, 2, 0);
         put_label_packet(r, 4, 99);
         return r.addr();
       },
       {1}, false},
      {"irq_bit_ends_with_tie",
       [](Ram& r) {
         // The last argument sets the tag's interrupt bit. The tag's own data is still sent before
         // the chain ends.
         r.tag(0, DMA_TAG_CNT, 2, 0, 0, 0, true);
         put_label_packet(r, 1, 1);
         r.tag(3, DMA_TAG_END, 2, 0);
         put_label_packet(r, 4, 99);
         return r.addr();
       },
       {1}, false},
      {"mirror_addresses",
       [](Ram& r) {
         // The start address, a tag address and a data address each go through a mirror, and all
         // must lead to the same RAM.
         r.tag(0, DMA_TAG_NEXT, 0, r.addr(16 * 10) | EE_UNCACHED_ACCEL);
         r.tag(10, DMA_TAG_REF, 2, r.addr(16 * 20) | EE_UNCACHED);
         r.tag(11, DMA_TAG_END, 0, 0);
         put_label_packet(r, 20, 7);
         return r.addr() | EE_UNCACHED;
       },
       {7}, false},
      {"scratch_pad_by_flag_and_by_address",
       [](Ram& r) {
         // Tags in the scratch pad, data referenced once by the SPR flag and once by 0x70000000.
         Ram tmp(64);
         // The packets are built in RAM and copied over: two packets of two quadwords are 64
         // bytes, so the second one starts at 0x120.
         put_label_packet(tmp, 0, 8);
         put_label_packet(tmp, 2, 9);
         u8* spr = ee_scratchpad();
         std::memcpy(spr + 0x100, tmp.base, 64);
         // Bit 31 of a tag's address is the SPR flag, so 0x80000100 means offset 0x100 in the
         // scratch pad.
         u64 t0 = dma_tag(DMA_TAG_REF, 2, 0x80000100u);
         u64 t1 = dma_tag(DMA_TAG_REF, 2, EE_SPR_BASE + 0x120);
         u64 t2 = dma_tag(DMA_TAG_END, 0, 0);
         // Only the lower 8 bytes of each tag are copied below, so the three quadwords (48 bytes)
         // are cleared first.
         std::memset(spr + 0x200, 0, 48);
         std::memcpy(spr + 0x200, &t0, 8);
         std::memcpy(spr + 0x210, &t1, 8);
         std::memcpy(spr + 0x220, &t2, 8);
         r.tag(0, DMA_TAG_NEXT, 0, 0x80000200u);
         return r.addr();
       },
       {8, 9}, false},
      {"call_stack_overflow_stops",
       [](Ram& r) {
         // The first two calls fill the stack. The third can't push its return address, so the
         // channel stops before that tag's data, the 99, is sent.
         r.tag(0, DMA_TAG_CALL, 2, r.addr(16 * 10));
         put_label_packet(r, 1, 1);
         r.tag(10, DMA_TAG_CALL, 2, r.addr(16 * 20));
         put_label_packet(r, 11, 2);
         r.tag(20, DMA_TAG_CALL, 2, r.addr(16 * 30));
         put_label_packet(r, 21, 99);
         r.tag(30, DMA_TAG_RET, 0, 0);
         return r.addr();
       },
       {1, 2}, true},
      {"loop_is_bounded",
       [](Ram& r) {
         // The tag jumps to itself and carries no data, so only the limit set in GifChain ends it.
         r.tag(0, DMA_TAG_NEXT, 0, r.addr());
         return r.addr();
       },
       {}, true},
      {"data_loop_is_bounded",
       [](Ram& r) {
         // Each round sends both packets, so the number of labels depends on the limit. The
         // expected list stays empty and GifChain checks this case by name.
         r.tag(0, DMA_TAG_NEXT, 4, r.addr());
         put_label_packet(r, 1, 1);
         put_label_packet(r, 3, 2);
         return r.addr();
       },
       {}, true},
      {"address_outside_memory",
       [](Ram& r) {
         r.tag(0, DMA_TAG_REF, 2, 0x01000000u);
         r.tag(1, DMA_TAG_END, 0, 0);
         return r.addr();
       },
       {}, true},
      {"tag_outside_memory",
       [](Ram& r) {
         // The first tag is good and its packet must arrive; the fault comes only when the next
         // tag is fetched from the address in NEXT.
         r.tag(0, DMA_TAG_CNT, 2, 0);
         put_label_packet(r, 1, 1);
         r.tag(3, DMA_TAG_NEXT, 0, 0x00100000u);
         return r.addr();
       },
       {1}, true},
  };
}

TEST_P(DmaChainTest, GifChain) {
  const ChainCase c = chain_cases()[size_t(GetParam())];
  SCOPED_TRACE(c.name);
  std::memset(g_dmac_calls, 0, sizeof g_dmac_calls);
  // The handler has to be installed and enabled before the start, or the end interrupt would have
  // nothing to call.
  ASSERT_GT(AddDmacHandler(DMA_CH_GIF, count_dmac, 0), 0);
  EnableDmac(DMA_CH_GIF);
  // Low limits let the looping cases stop quickly; TearDown sets them back.
  dma_set_limits(4096, 1u << 16);
  Ram r(16 * 64);
  u32 start = c.build(r);
  ::testing::internal::CaptureStderr();
  start_chain(DMA_GIF_BASE, start);
  // No register is read between the start and the check of the call count, since such a read could
  // already deliver the interrupt.
  std::string err = ::testing::internal::GetCapturedStderr();
  // The end interrupt waits for an interrupt point; polling the channel is one.
  EXPECT_EQ(g_dmac_calls[DMA_CH_GIF], 0);
  while (ee_reg_read32(DMA_GIF_BASE + DMA_CHCR) & CHCR_STR) {
  }
  // One interrupt is due in every case, also when the channel was stopped by a bad chain.
  EXPECT_EQ(g_dmac_calls[DMA_CH_GIF], 1);
  EXPECT_TRUE(ee_reg_read32(D_STAT) & (1u << DMA_CH_GIF));
  std::vector<u64> got = labels();
  if (c.name == std::string("data_loop_is_bounded")) {
    // The loop sends its packets until the bound, always in order.
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got[0], 1u);
    EXPECT_EQ(got[1], 2u);
  } else {
    EXPECT_EQ(got, c.expect);
  }
  if (c.diagnostic) {
    EXPECT_NE(err.find("vost: dma: GIF channel stopped"), std::string::npos) << err;
    // One line in all, even for a chain that went round many times before it was stopped.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
  } else {
    EXPECT_EQ(err, "");
  }
  // The program goes on: the same channel runs a good chain afterwards.
  gs_rec().regs.clear();
  // A label of the bad chain, or a packet it left half open, would show here as something other
  // than the single 42.
  Ram g(64);
  g.tag(0, DMA_TAG_END, 2, 0);
  put_label_packet(g, 1, 42);
  start_chain(DMA_GIF_BASE, g.addr());
  EXPECT_EQ(labels(), std::vector<u64>{42});
}

// The case names become part of the test names, so they may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Tags, DmaChainTest, ::testing::Range(0, int(chain_cases().size())),
                         [](const ::testing::TestParamInfo<int>& i) { return std::string(chain_cases()[size_t(i.param)].name); });

TEST_F(GfxTest, DmaRegistersReadBackAndStatusClears) {
  Ram r(64);
  // The call carries no data, so its return address is the quadword right behind it, offset 16;
  // the target is the END at offset 32.
  r.tag(0, DMA_TAG_CALL, 0, r.addr(32));
  r.tag(2, DMA_TAG_END, 0, 0);
  ee_reg_write32(DMA_GIF_BASE + DMA_QWC, 0);
  ee_reg_write32(DMA_GIF_BASE + DMA_TADR, r.addr());
  ee_reg_write32(DMA_GIF_BASE + DMA_CHCR, CHCR_STR | CHCR_DIR | 1u << CHCR_MOD_SHIFT);
  u32 chcr = ee_reg_read32(DMA_GIF_BASE + DMA_CHCR);
  EXPECT_EQ(chcr & CHCR_STR, 0u);
  EXPECT_EQ((chcr >> CHCR_ASP_SHIFT) & 3, 1u);   // the call left its return address
  EXPECT_EQ(chcr >> 28 & 7, u32(DMA_TAG_END));   // upper half of the last tag
  EXPECT_EQ(ee_reg_read32(DMA_GIF_BASE + DMA_ASR0), r.addr(16));
  // TADR stays on the END tag and does not move past it.
  EXPECT_EQ(ee_reg_read32(DMA_GIF_BASE + DMA_TADR), r.addr(32));
  EXPECT_EQ(ee_reg_read32(D_STAT) & 4u, 4u);
  // Status bits are cleared by writing 1 to them; 4 is bit 2, the GIF channel.
  ee_reg_write32(D_STAT, 4);
  EXPECT_EQ(ee_reg_read32(D_STAT) & 4u, 0u);
  ee_reg_write32(D_STAT, 4u << 16);  // mask bits toggle
  EXPECT_EQ(ee_reg_read32(D_STAT), 4u << 16);
}

TEST_F(GfxTest, ScratchPadChannelsCopyBothWays) {
  Ram r(64);
  for (int i = 0; i < 64; ++i) r.base[i] = u8(i);
  ee_reg_write32(DMA_TOSPR_BASE + DMA_MADR, r.addr());
  // 0x3FE0 is 32 bytes below the end of the 16 KB, so two of the four quadwords fit and the third
  // goes to offset 0. Each source byte holds its own index, hence the values 0, 16 and 32 below.
  ee_reg_write32(DMA_TOSPR_BASE + DMA_SADR, 0x3FE0);
  ee_reg_write32(DMA_TOSPR_BASE + DMA_QWC, 4);
  ee_reg_write32(DMA_TOSPR_BASE + DMA_CHCR, CHCR_STR);
  // The scratch-pad address wraps at 16 KB.
  EXPECT_EQ(ee_scratchpad()[0x3FE0], 0);
  EXPECT_EQ(ee_scratchpad()[0x3FF0], 16);
  EXPECT_EQ(ee_scratchpad()[0x0000], 32);
  Ram out(64);
  ee_reg_write32(DMA_FROMSPR_BASE + DMA_MADR, out.addr() | EE_UNCACHED);
  ee_reg_write32(DMA_FROMSPR_BASE + DMA_SADR, 0x3FE0);
  ee_reg_write32(DMA_FROMSPR_BASE + DMA_QWC, 4);
  ee_reg_write32(DMA_FROMSPR_BASE + DMA_CHCR, CHCR_STR);
  EXPECT_EQ(ee_reg_read32(DMA_FROMSPR_BASE + DMA_CHCR) & CHCR_STR, 0u);
  EXPECT_EQ(std::memcmp(out.base, r.base, 64), 0);
  EXPECT_TRUE(ee_reg_read32(D_STAT) & (1u << 8));
}

TEST_F(GfxTest, NormalTransferAndHeldController) {
  Ram r(64);
  put_label_packet(r, 0, 5);
  // A start made during the hold is kept: STR stays set and nothing is sent. The write that lifts
  // the hold then runs the transfer.
  ee_reg_write32(D_ENABLEW, 0x10000);  // hold every channel
  ee_reg_write32(DMA_GIF_BASE + DMA_MADR, r.addr());
  ee_reg_write32(DMA_GIF_BASE + DMA_QWC, 2);
  // With the mode bits at 0 there are no tags; MADR and QWC alone describe the transfer.
  ee_reg_write32(DMA_GIF_BASE + DMA_CHCR, CHCR_STR | CHCR_DIR);
  EXPECT_TRUE(labels().empty());
  EXPECT_TRUE(ee_reg_read32(DMA_GIF_BASE + DMA_CHCR) & CHCR_STR);
  ee_reg_write32(D_ENABLEW, 0);
  EXPECT_EQ(labels(), std::vector<u64>{5});
  EXPECT_EQ(ee_reg_read32(DMA_GIF_BASE + DMA_QWC), 0u);
}

}  // namespace

namespace {

TEST_F(GfxTest, StoppedChainsLeaveThePathsIdle) {
  // VIF1 stopped inside an UNPACK and inside a DIRECT packet; GIF stopped inside a packet.
  Ram r(16 * 8);
  // The GIF tag announces four quadwords of data, and DIRECT therefore counts five with the tag.
  // The chain delivers the tag and one more before it jumps out of memory.
  u64 t = giftag(4, true, 0, 1);
  r.tag(0, DMA_TAG_CNT, 2, 0, 0, vif_code(VIF_DIRECT, 0, 5));
  r.qw(1, u32(t), u32(t >> 32), 0xE, 0);
  r.qw(2, 1, 0, GS_LABEL, 0);
  r.tag(3, DMA_TAG_NEXT, 0, 0x00200000u);
  ::testing::internal::CaptureStderr();
  ee_reg_write32(DMA_VIF1_BASE + DMA_QWC, 0);
  ee_reg_write32(DMA_VIF1_BASE + DMA_TADR, r.addr());
  // 0x145 is STR, TTE, chain mode and DIR. TTE sends the upper half of each tag to VIF1, which is
  // how the DIRECT code in the first tag arrives.
  ee_reg_write32(DMA_VIF1_BASE + DMA_CHCR, 0x145);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("vost: dma: VIF1 channel stopped"), std::string::npos);
  EXPECT_EQ(ee_reg_read32(VIF1_BASE + VIF_STAT) & 3u, 0u);
  EXPECT_EQ(ee_reg_read32(GIF_STAT) & GIF_STAT_OPH, 0u);
  // The next stream starts with a code again.
  u32 w[] = {vif_code(VIF_MARK_CMD, 0, 3)};
  // If VIF1 were still waiting for the rest of the DIRECT data, it would take this word as data
  // and the mark would not change.
  vif1_feed_words(w, 1);
  EXPECT_EQ(vif1_state().mark, 3u);
  Ram g(16 * 4);
  u64 t2 = giftag(3, true, 0, 1);
  g.qw(0, u32(t2), u32(t2 >> 32), 0xE, 0);
  g.tag(1, DMA_TAG_END, 0, 0);
  ::testing::internal::CaptureStderr();
  // With a count already set, the chain first sends this one quadword from MADR, a GIF tag that
  // promises three more. Only then is a tag fetched from TADR, which lies outside memory.
  ee_reg_write32(DMA_GIF_BASE + DMA_QWC, 1);
  ee_reg_write32(DMA_GIF_BASE + DMA_MADR, g.addr());
  ee_reg_write32(DMA_GIF_BASE + DMA_TADR, 0x00300000u);
  ee_reg_write32(DMA_GIF_BASE + DMA_CHCR, 0x105);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("vost: dma: GIF channel stopped"), std::string::npos);
  EXPECT_TRUE(gif_path_idle(GIF_PATH3));
  EXPECT_EQ(ee_reg_read32(GIF_STAT) & GIF_STAT_OPH, 0u);
}

}  // namespace

namespace {

// A VIF1 data block is taken as one run: it must still end where memory (here the window) ends, with
// the quadwords before that delivered, and where a code it carries stopped the channel.
TEST_F(GfxTest, Vif1DataRunsEndAtTheWindowAndAtAStop) {
  Ram r(16 * 16);
  // Each quadword carries a MARK with its own index, so the last mark tells how far the data got.
  for (u32 q = 4; q < 12; ++q) r.qw(q, vif_code(VIF_MARK_CMD, 0, q), 0, 0, 0);
  r.tag(0, DMA_TAG_REF, 8, r.addr(16 * 4));
  r.tag(1, DMA_TAG_END, 0, 0);
  // The window ends at quadword 8, in the middle of the block from 4 to 11. Quadwords 4 to 7
  // arrive, which leaves the mark at 7.
  dma_set_address_window(r.addr(), r.addr(16 * 8));
  ::testing::internal::CaptureStderr();
  start_chain(DMA_VIF1_BASE, r.addr());
  std::string err = ::testing::internal::GetCapturedStderr();
  dma_set_address_window(0, 0);
  char want[96];
  // The message names the first address that was refused, not the start of the block.
  std::snprintf(want, sizeof want, "data address outside memory (address 0x%08X)", r.addr(16 * 8));
  EXPECT_NE(err.find(want), std::string::npos) << err;
  EXPECT_EQ(vif1_state().mark, 7u);

  // A program that stops its own channel: the rest of the quadword that started it still arrives.
  vu1_register_program("test_stop", [](Vu1Run&) -> u32 {
    ee_reg_write32(DMA_VIF1_BASE + DMA_CHCR, 0);
    return 0;
  });
  // The signature goes to the start of micro memory, where MSCAL with address 0 looks for the
  // program to run.
  u32 sig[4] = {VU1_SIGNATURE_MAGIC, vu1_program_id("test_stop"), 2, 0};
  std::memcpy(vu1_micro_mem(), sig, 16);
  Ram s(16 * 8);
  s.tag(0, DMA_TAG_CNT, 3, 0);
  // The program runs in the middle of this quadword. The MARK behind the MSCAL still takes effect,
  // so the mark ends at 2 and not at 1, 3 or 4.
  s.qw(1, vif_code(VIF_MARK_CMD, 0, 1), vif_code(VIF_MSCAL, 0, 0), vif_code(VIF_MARK_CMD, 0, 2), 0);
  s.qw(2, vif_code(VIF_MARK_CMD, 0, 3), 0, 0, 0);
  s.qw(3, vif_code(VIF_MARK_CMD, 0, 4), 0, 0, 0);
  s.tag(4, DMA_TAG_END, 0, 0);
  start_chain(DMA_VIF1_BASE, s.addr());
  EXPECT_EQ(vu1_runs(), 1u);
  EXPECT_EQ(vif1_state().mark, 2u);
  // One of the three quadwords was taken, so the registers point at the second one with two left.
  EXPECT_EQ(ee_reg_read32(DMA_VIF1_BASE + DMA_MADR), s.addr(16 * 2));
  EXPECT_EQ(ee_reg_read32(DMA_VIF1_BASE + DMA_QWC), 2u);
}

}  // namespace
