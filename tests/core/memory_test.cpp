/*
 * Checks the tracked allocation calls through what a caller can see: pointers, contents and the
 * running total gnAllocSize. The alignment and calloc tests save the total first and expect it
 * back once their blocks are freed, so they compare against a baseline rather than zero. The
 * reallocation tests hand ownership from block to block and free only the last one.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/memory.h"
#include "platform/ee/memory.h"

TEST(TrackedAllocator, AlignmentAccountingAndRoundTrip) {
  u32 before = gnAllocSize;
  std::vector<void*> v;
  // 63, 64 and 65 straddle the 64-byte alignment, and a request for 0 bytes must still give a
  // block that can be freed.
  for (u32 size : {0u, 1u, 15u, 63u, 64u, 65u, 1000u, 100000u}) {
    void* p = custom_malloc(size, MEM_CATEGORY_GAME, "test", __LINE__);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u) << size;
    // The console's 32-bit form of the pointer is the pointer, and the mirrors strip back to it.
    u32 a = ee_addr(p);
    EXPECT_EQ(ee_ptr<void>(ee_phys(a | EE_UNCACHED)), p);
    v.push_back(p);
  }
  EXPECT_GT(gnAllocSize, before);
  for (void* p : v) custom_free(p);
  EXPECT_EQ(gnAllocSize, before);
  custom_free(nullptr);
  EXPECT_EQ(gnAllocSize, before);
}

TEST(TrackedAllocator, ReallocCopiesTheSmallerSizeAndMoves) {
  u8* p = static_cast<u8*>(custom_malloc(16, MEM_CATEGORY_GAME, "test", 1));
  for (int i = 0; i < 16; ++i) p[i] = u8(i + 1);
  u8* q = static_cast<u8*>(custom_realloc(p, 16, MEM_CATEGORY_GAME, "test", 2));
  EXPECT_NE(q, p);  // always moves
  for (int i = 0; i < 16; ++i) EXPECT_EQ(q[i], i + 1);
  u8* r = static_cast<u8*>(custom_realloc(q, 4, MEM_CATEGORY_GAME, "test", 3));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(r[i], i + 1);
  // Only the 4 bytes that survived the shrink are compared; what the other 396 hold is left open.
  u8* s = static_cast<u8*>(custom_realloc(r, 400, MEM_CATEGORY_GAME, "test", 4));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(s[i], i + 1);
  custom_free(s);
  void* n = custom_realloc(nullptr, 8, MEM_CATEGORY_GAME, "test", 5);
  EXPECT_NE(n, nullptr);
  custom_free(n);
}

TEST(TrackedAllocator, CallocZeroesAndRefusesAWrappingProduct) {
  u32 before = gnAllocSize;
  u8* p = static_cast<u8*>(custom_calloc(10, 10, MEM_CATEGORY_GAME, "test", 1));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(p[i], 0);
  custom_free(p);
  void* empty = custom_calloc(0, 10, MEM_CATEGORY_GAME, "test", 2);
  EXPECT_NE(empty, nullptr);
  custom_free(empty);
  // 0x10001 * 0x10000 wraps to 0x10000 in 32 bits: no short block is handed out.
  EXPECT_EQ(custom_calloc(0x10001, 0x10000, MEM_CATEGORY_GAME, "test", 3), nullptr);
  EXPECT_EQ(gnAllocSize, before);
}

TEST(TrackedAllocator, FailedReallocKeepsTheOldBlock) {
  u8* p = static_cast<u8*>(custom_malloc(8, MEM_CATEGORY_GAME, "test", 1));
  p[0] = 7;
  // A null result leaves p with the caller, so its contents are checked and it is still freed
  // below.
  EXPECT_EQ(custom_realloc(p, 0xFFFFFF00u, MEM_CATEGORY_GAME, "test", 2), nullptr);
  EXPECT_EQ(p[0], 7);
  custom_free(p);
}
