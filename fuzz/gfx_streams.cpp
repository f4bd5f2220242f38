// Arbitrary DMA chains and VIF/GIF streams: nothing may crash, hang or write outside its memory.
#include <cstring>

#include "fuzz_console.h"

namespace {

void null_reg(u32, u64) {}
void null_image(const u64*, u32) {}
u32 null_read(u64*, u32) { return 0; }
u64 null_priv_read(u32) { return 0; }
void null_priv_write(u32, u64) {}
const GifSink kNull = {null_reg, null_image, null_read, null_priv_read, null_priv_write, nullptr};

// A program that kicks from wherever its input says.
u32 fuzz_prog(Vu1Run& run) {
  u32 a;
  std::memcpy(&a, vu1_qw(run.top), 4);
  vu1_xgkick(a);
  return a & 0xFF;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static u8* const g_block = [] {
    u8* b = fuzz_console_block();
    vu1_register_program("fz", fuzz_prog);
    return b;
  }();
  if (size < 1) return 0;
  u8 mode = data[0];
  ++data;
  --size;
  if (size > kFuzzBlock) size = kFuzzBlock;
  fuzz_console_reset();
  gif_set_sink(mode & 0x80 ? nullptr : &kNull);
  dma_set_limits(4096, 1u << 16);
  std::memset(g_block, 0, kFuzzBlock);
  std::memcpy(g_block, data, size);
  // The program signature in micro memory, so that MSCAL reaches a routine.
  std::vector<u8> chunk = vu1_program_chunk("fz", 8, 0);
  std::memcpy(vu1_micro_mem(), chunk.data() + 16, 64);
  u32 base = ee_addr(g_block);
  switch (mode & 3) {
    case 0:
      ee_reg_write32(DMA_VIF1_BASE + DMA_QWC, 0);
      ee_reg_write32(DMA_VIF1_BASE + DMA_TADR, base);
      ee_reg_write32(DMA_VIF1_BASE + DMA_CHCR, 0x145 | (mode & 0x40 ? CHCR_TIE : 0));
      break;
    case 1:
      ee_reg_write32(DMA_GIF_BASE + DMA_QWC, 0);
      ee_reg_write32(DMA_GIF_BASE + DMA_TADR, base);
      ee_reg_write32(DMA_GIF_BASE + DMA_CHCR, 0x105 | (mode & 0x40 ? CHCR_TIE : 0));
      break;
    case 2:
      vif1_feed_words(reinterpret_cast<const u32*>(g_block), u32(size / 4));
      break;
    default:
      // Both channels as the dispatcher starts them, PATH3 masked first.
      vif1_feed_words(std::initializer_list<u32>{vif_code(VIF_MSKPATH3, 0, 0x8000)}.begin(), 1);
      ee_reg_write32(DMA_GIF_BASE + DMA_QWC, 0);
      ee_reg_write32(DMA_GIF_BASE + DMA_TADR, base + u32(kFuzzBlock / 2));
      ee_reg_write32(DMA_GIF_BASE + DMA_CHCR, 0x105);
      ee_reg_write32(DMA_VIF1_BASE + DMA_QWC, 0);
      ee_reg_write32(DMA_VIF1_BASE + DMA_TADR, base);
      ee_reg_write32(DMA_VIF1_BASE + DMA_CHCR, 0x145);
      break;
  }
  ee_reg_read32(D_STAT);
  return 0;
}
