// The console that the data-path fuzz targets feed: the kernel and graphics up once, with a block of
// EE memory that is the only place DMA may read, and the DMA, GIF, VIF1 and VU1 state put back
// before each input.
#pragma once
#include <cstddef>

#include "platform/dma/dma.h"
#include "platform/ee/memory.h"
#include "platform/gif/gif.h"
#include "platform/kernel/kernel.h"
#include "platform/vif/vif.h"
#include "platform/vu1/vu1.h"

constexpr size_t kFuzzBlock = 1 << 16;

// The block, with the console started on the first call.
inline u8* fuzz_console_block() {
  static u8* const block = [] {
    ee_kernel_init();
    ee_gfx_init();
    u8* b = static_cast<u8*>(ee_heap_alloc(kFuzzBlock));
    dma_set_address_window(ee_addr(b), ee_addr(b) + u32(kFuzzBlock));
    return b;
  }();
  return block;
}

// The data path as after a reset, for the next input.
inline void fuzz_console_reset() {
  dma_reset();
  gif_reset();
  vif1_reset();
  vu1_reset();
}
