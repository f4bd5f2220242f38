/*
 * Checks the fixed-size entry allocator, the growable array and the engine's table of memory
 * functions. A free list hands out entries from blocks, adds a block when the present ones are
 * full and drops a block once its last entry is freed. The tests follow this through pointer
 * distances and the block count. They mostly call the Real functions directly, and one goes
 * through the plain RwFreeListAlloc and RwFreeListFree.
 */
#include <set>

#include "engine_fixture.h"

class MemoryTest : public EngineTest {};

TEST_F(MemoryTest, FreeListBlocksAndMap) {
  RwFreeList* fl = RwFreeListCreate(24, 10, 8, 0x30000);
  ASSERT_NE(fl, nullptr);
  // Ten entries at one bit each need two bytes.
  EXPECT_EQ(fl->heapSize, 2u);
  // Creating the list already allocates its first block.
  EXPECT_EQ(_rwFreeListNumBlocks(fl), 1);
  std::vector<RwUInt8*> e;
  for (int i = 0; i < 10; ++i) e.push_back(static_cast<RwUInt8*>(_rwFreeListAllocReal(fl, 0x30000)));
  for (int i = 1; i < 10; ++i) EXPECT_EQ(e[i] - e[i - 1], 24);
  // The eleventh takes a new block, which becomes the head: the twelfth comes from it.
  RwUInt8* e11 = static_cast<RwUInt8*>(_rwFreeListAllocReal(fl, 0x30000));
  EXPECT_EQ(_rwFreeListNumBlocks(fl), 2);
  RwUInt8* e12 = static_cast<RwUInt8*>(_rwFreeListAllocReal(fl, 0x30000));
  EXPECT_EQ(e12 - e11, 24);
  // Freed entries are reused, lowest first in the block.
  _rwFreeListFreeReal(fl, e[3]);
  _rwFreeListFreeReal(fl, e[1]);
  // Two entries are free in the older block, yet the third slot of the newer one is handed out,
  // because the search starts at the head.
  EXPECT_EQ(_rwFreeListAllocReal(fl, 0), e12 + 24);  // the head block still has room
  // An entry no block holds changes nothing.
  int outside;
  EXPECT_EQ(_rwFreeListFreeReal(fl, &outside), nullptr);
  // Entries are still handed out at this point. They go with their blocks, so the pointers held
  // above are dead afterwards.
  RwFreeListDestroy(fl);
}

// Sizes are rounded up to a multiple of the alignment: 33 at 4 gives 36, and 20 at 16 gives 32. An
// alignment of 0 behaves as 16, so a single byte takes 16.
TEST_F(MemoryTest, EntrySpacingFollowsTheAlignment) {
  struct {
    RwInt32 size, align;
    RwUInt32 spacing;
  } cases[] = {{33, 4, 36}, {20, 16, 32}, {1, 0, 16}, {64, 16, 64}};
  for (auto& c : cases) {
    RwFreeList* fl = RwFreeListCreate(c.size, 4, c.align, 0x30000);
    ASSERT_NE(fl, nullptr);
    EXPECT_EQ(fl->entrySize, c.spacing);
    auto* a = static_cast<RwUInt8*>(_rwFreeListAllocReal(fl, 0));
    auto* b = static_cast<RwUInt8*>(_rwFreeListAllocReal(fl, 0));
    EXPECT_EQ(RwUInt32(b - a), c.spacing);
    // Block starts are aligned to at least 8 even when the list asks for 4. Only the first entry
    // is tested, since the next, 36 bytes on, need not be.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % (fl->alignment < 8 ? 8 : fl->alignment), 0u);
    RwFreeListDestroy(fl);
  }
}

TEST_F(MemoryTest, EmptyBlocksAreReleased) {
  RwFreeList* fl = RwFreeListCreate(16, 4, 4, 0x30000);
  EXPECT_EQ(_rwFreeListNumBlocks(fl), 1);
  void* a = _rwFreeListAllocReal(fl, 0);
  _rwFreeListFreeReal(fl, a);  // also the preallocated block goes
  EXPECT_EQ(_rwFreeListNumBlocks(fl), 0);
  // A list without blocks is still usable and allocates a new one on demand.
  void* b = _rwFreeListAllocReal(fl, 0);
  EXPECT_NE(b, nullptr);
  EXPECT_EQ(_rwFreeListNumBlocks(fl), 1);
  RwFreeListDestroy(fl);
}

TEST_F(MemoryTest, PreallocationCanBeSwitchedOff) {
  _rwFreeListEnable(FALSE);
  RwFreeList* fl = RwFreeListCreate(16, 4, 4, 0x30000);
  // The switch takes no list and so affects those created later. It is turned back on at once
  // because other tests expect a preallocated block.
  _rwFreeListEnable(TRUE);
  EXPECT_EQ(_rwFreeListNumBlocks(fl), 0);
  EXPECT_NE(_rwFreeListAllocReal(fl, 0), nullptr);
  EXPECT_EQ(_rwFreeListNumBlocks(fl), 1);
  RwFreeListDestroy(fl);
}

// Frees each entry from inside the walk that visits it. The data pointer carries the list and the
// set of addresses seen, and a failed insert means that the walk came to an entry twice.
static void releaseEntry(void* mem, void* data) {
  auto* ctx = static_cast<std::pair<RwFreeList*, std::set<void*>*>*>(data);
  EXPECT_TRUE(ctx->second->insert(mem).second) << "visited twice";
  _rwFreeListFreeReal(ctx->first, mem);
}

TEST_F(MemoryTest, ForAllUsedMayReleaseWhatItVisits) {
  RwFreeList* fl = RwFreeListCreate(8, 3, 4, 0x30000);
  std::set<void*> made, seen;
  // Eight entries at three per block spread over three blocks, so the walk has to survive blocks
  // vanishing under it.
  for (int i = 0; i < 8; ++i) made.insert(_rwFreeListAllocReal(fl, 0));
  void* gone = *made.begin();
  _rwFreeListFreeReal(fl, gone);
  made.erase(gone);
  std::pair<RwFreeList*, std::set<void*>*> ctx{fl, &seen};
  EXPECT_EQ(RwFreeListForAllUsed(fl, releaseEntry, &ctx), fl);
  // The entry freed beforehand must not be visited, and the other seven must be.
  EXPECT_EQ(seen, made);
  EXPECT_EQ(_rwFreeListNumBlocks(fl), 0);
  RwFreeListDestroy(fl);
}

TEST_F(MemoryTest, GrowableListGrowsByAQuarter) {
  RwSList* l = _rwSListCreate(sizeof(int), 0x30000);
  ASSERT_NE(l, nullptr);
  std::vector<RwInt32> caps;
  RwInt32 last = l->numElementsAlloced;
  caps.push_back(last);
  for (int i = 0; i < 38; ++i) {
    // The entry is filled at once, before a later call can grow the array and move it.
    int* e = static_cast<int*>(_rwSListGetNewEntry(l, 0x30000));
    ASSERT_NE(e, nullptr);
    *e = i;
    if (l->numElementsAlloced != last) caps.push_back(last = l->numElementsAlloced);
  }
  // Each step adds a quarter, rounded down: 20 + 5 = 25, 25 + 6 = 31, 31 + 7 = 38. The 38 entries
  // fill the last size exactly.
  EXPECT_EQ(caps, (std::vector<RwInt32>{20, 25, 31, 38}));
  EXPECT_EQ(_rwSListGetNumEntries(l), 38);
  EXPECT_EQ(*static_cast<int*>(_rwSListGetEntry(l, 37)), 37);
  EXPECT_EQ(static_cast<int*>(_rwSListGetEnd(l)) - static_cast<int*>(_rwSListGetBegin(l)), 38);
  // Entries are dropped from the end, so 38 - 8 leaves the first 30.
  _rwSListDestroyEndEntries(l, 8);
  EXPECT_EQ(_rwSListGetNumEntries(l), 30);
  EXPECT_TRUE(_rwSListDestroy(l));
}

TEST_F(MemoryTest, ObjectsComeFromTheEnginePair) {
  RwFreeList* fl = RwFreeListCreate(32, 4, 16, 0x30000);
  void* a = RwFreeListAlloc(fl, 0x30000);
  EXPECT_NE(a, nullptr);
  EXPECT_EQ(RwFreeListFree(fl, a), fl);
  RwFreeListDestroy(fl);
}

TEST_F(MemoryTest, TheDevicesMemoryFunctionsUseTheRamWindow) {
  RwMemoryFunctions& mf = RWSRCGLOBAL(memoryFuncs);
  void* p = mf.rwmalloc(100, 0x30000);
  ASSERT_NE(p, nullptr);
  // The whole range of 100 bytes must lie in the window, not just its start. The address is
  // narrowed to 32 bits for the check.
  EXPECT_TRUE(ee_in_ram(u32(reinterpret_cast<uintptr_t>(p)), 100));
  p = mf.rwrealloc(p, 5000, 0x30000);
  ASSERT_NE(p, nullptr);
  mf.rwfree(p);
  auto* z = static_cast<uint8_t*>(mf.rwcalloc(10, 10, 0x30000));
  ASSERT_NE(z, nullptr);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(z[i], 0);
  mf.rwfree(z);
}
