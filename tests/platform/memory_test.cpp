/*
 * Checks that one piece of memory reads the same through its cached and uncached addresses, where
 * the scratchpad ends, and that the heap takes back everything it lent.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/ee/memory.h"

TEST(EeMemory, MirrorsShowTheSameBytes) {
  ee_memory_init();
  u8* p = static_cast<u8*>(ee_heap_alloc(64));
  ASSERT_NE(p, nullptr);
  u32 a = ee_addr(p);
  EXPECT_TRUE(ee_in_ram(a, 64));
  p[3] = 0x5A;
  EXPECT_EQ(ee_ptr<u8>(a | EE_UNCACHED)[3], 0x5A);
  EXPECT_EQ(ee_ptr<u8>(a | EE_UNCACHED_ACCEL)[3], 0x5A);
  ee_ptr<u8>(a | EE_UNCACHED)[4] = 0x33;
  EXPECT_EQ(p[4], 0x33);
  EXPECT_EQ(ee_phys(a | EE_UNCACHED_ACCEL), a);
  // 0x3FF0 + 16 is exactly the end, 0x4000; one byte more falls outside.
  EXPECT_TRUE(ee_in_spr(EE_SPR_BASE + 0x3FF0, 16));
  EXPECT_FALSE(ee_in_spr(EE_SPR_BASE + 0x3FF0, 17));
  ee_scratchpad()[0x3FFF] = 1;
  ee_heap_free(p);
}

TEST(EeMemory, HeapReusesAndCoalesces) {
  ee_memory_init();
  size_t used0 = ee_heap_used();
  std::vector<void*> blocks;
  for (int i = 0; i < 1000; ++i) {
    // Sizes range from 1 to 5000 in a fixed, uneven order: i = 136 gives 5032 % 5000 + 1 = 33.
    void* p = ee_heap_alloc(size_t(i * 37 % 5000 + 1));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    std::memset(p, 0xAB, size_t(i * 37 % 5000 + 1));
    blocks.push_back(p);
  }
  // Freeing every other block first leaves gaps between live neighbours, so the second pass must
  // join free space on both sides.
  for (size_t i = 0; i < blocks.size(); i += 2) ee_heap_free(blocks[i]);
  for (size_t i = 1; i < blocks.size(); i += 2) ee_heap_free(blocks[i]);
  EXPECT_EQ(ee_heap_used(), used0);
  // Everything merged back: a block of almost the whole window can be had again.
  void* big = ee_heap_alloc(100u << 20);
  EXPECT_NE(big, nullptr);
  ee_heap_free(big);
  EXPECT_EQ(ee_heap_alloc(size_t(EE_RAM_SIZE)), nullptr);
}
