#include <cstring>
#include <set>

#include "engine_fixture.h"

namespace {

RwImage* image32(int w, int h, const std::vector<uint32_t>& rgba) {
  RwImage* im = RwImageCreate(w, h, 32);
  RwImageAllocatePixels(im);
  for (int i = 0; i < w * h; ++i) {
    uint8_t* p = im->cpPixels + (i / w) * im->stride + (i % w) * 4;
    uint32_t v = rgba[size_t(i)];
    p[0] = uint8_t(v >> 24), p[1] = uint8_t(v >> 16), p[2] = uint8_t(v >> 8), p[3] = uint8_t(v);
  }
  return im;
}

uint32_t pal(const RwRGBA& c) {
  return uint32_t(c.red) << 24 | uint32_t(c.green) << 16 | uint32_t(c.blue) << 8 | c.alpha;
}

}  // namespace

class QuantTest : public EngineTest {
 protected:
  RwPalQuant* pq = nullptr;
  void SetUp() override {
    EngineTest::SetUp();
    pq = new RwPalQuant;
    ASSERT_TRUE(RwPalQuantInit(pq));
  }
  void TearDown() override {
    RwPalQuantTerm(pq);
    EXPECT_EQ(pq->root, nullptr);
    delete pq;
  }
};

TEST_F(QuantTest, SpliceSpreadsBitsOverNibbles) {
  EXPECT_EQ(splice[0x20], 0x1ull);        // the top bit of a 6-bit value goes to nibble 0
  EXPECT_EQ(splice[0x01], 0x100000ull);   // the lowest to nibble 5
  EXPECT_EQ(splice[0x3F], 0x111111ull);
  EXPECT_EQ(splice[0x40], 0ull);
}

TEST_F(QuantTest, FewColoursGetOneEntryEachInTreeOrder) {
  // Four colours in distinct top-6-bit cells, one pixel twice.
  RwImage* im = image32(5, 1, {0xFF000000u, 0x00FF00FFu, 0x0000FFFFu, 0x80808080u, 0x0000FFFFu});
  RwPalQuantAddImage(pq, im, 1.0f);
  RwRGBA palette[256];
  EXPECT_EQ(RwPalQuantResolvePalette(palette, 256, pq), 4);
  // Tree order: children 0..15 by (r, g, b, a) bits from the top, depth first.
  std::vector<uint32_t> got;
  for (int i = 0; i < 4; ++i) got.push_back(pal(palette[i]));
  // Child numbers at the root: blue+alpha 3, green+alpha 5, red 8, grey (all four bits) 15.
  EXPECT_EQ(got, (std::vector<uint32_t>{0x0000FFFFu, 0x00FF00FFu, 0xFF000000u, 0x80808080u}));
  EXPECT_EQ(pal(palette[4]), 0u);
  uint8_t out[5] = {};
  RwPalQuantMatchImage(out, 5, 8, FALSE, pq, im);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 5), (std::vector<uint8_t>{2, 1, 0, 3, 0}));
  RwImageDestroy(im);
}

TEST_F(QuantTest, OneColourResolvesToItself) {
  RwImage* im = image32(3, 3, std::vector<uint32_t>(9, 0x3C7AB2FFu));
  RwPalQuantAddImage(pq, im, 2.0f);
  RwRGBA palette[16];
  EXPECT_EQ(RwPalQuantResolvePalette(palette, 16, pq), 1);
  EXPECT_NEAR(palette[0].red, 0x3C, 1);
  EXPECT_NEAR(palette[0].green, 0x7A, 1);
  EXPECT_NEAR(palette[0].blue, 0xB2, 1);
  EXPECT_NEAR(palette[0].alpha, 0xFF, 1);
  RwImageDestroy(im);
}

TEST_F(QuantTest, ColoursInOneCellKeepTheirMean) {
  // 0x00 and 0x03 share a leaf at depth 6; the residual sums carry the mean.
  RwImage* im = image32(2, 1, {0x000000FFu, 0x030000FFu});
  RwPalQuantAddImage(pq, im, 1.0f);
  RwRGBA palette[4];
  EXPECT_EQ(RwPalQuantResolvePalette(palette, 4, pq), 1);
  EXPECT_EQ(palette[0].red, 1);  // truncate(255.99 * 1.5/255)
  RwImageDestroy(im);
}

TEST_F(QuantTest, TwoClustersCutIntoTwoBoxes) {
  std::vector<uint32_t> px;
  for (int i = 0; i < 8; ++i) px.push_back(0x10100000u + (uint32_t(i * 8) << 8) + 0xFF);  // dark blues
  for (int i = 0; i < 8; ++i) px.push_back(0xF0F00000u + (uint32_t(i * 8) << 8) + 0xFF);  // bright yellows
  RwImage* im = image32(16, 1, px);
  RwPalQuantAddImage(pq, im, 1.0f);
  RwRGBA palette[2];
  EXPECT_EQ(RwPalQuantResolvePalette(palette, 2, pq), 2);
  uint8_t out[16];
  RwPalQuantMatchImage(out, 16, 8, FALSE, pq, im);
  for (int i = 1; i < 8; ++i) EXPECT_EQ(out[i], out[0]);
  for (int i = 9; i < 16; ++i) EXPECT_EQ(out[i], out[8]);
  EXPECT_NE(out[0], out[8]);
  EXPECT_LT(palette[out[0]].red, 0x40);
  EXPECT_GT(palette[out[8]].red, 0xC0);
  EXPECT_NEAR(palette[out[8]].blue, 28, 2);  // the mean of 0, 8, ..., 56
  RwImageDestroy(im);
}

TEST_F(QuantTest, BoxesStopWhenNothingIsLeftToCut) {
  // Five identical-variance-free colours, but each pair of them in one cell... here: more leaves
  // than entries while every box ends with zero variance leaves the rest of the palette 0.
  std::vector<uint32_t> px = {0x000000FFu, 0x000000FFu, 0xFC0000FFu, 0xFC0000FFu, 0x00FC00FFu};
  RwImage* im = image32(5, 1, px);
  RwPalQuantAddImage(pq, im, 1.0f);
  RwRGBA palette[2];
  EXPECT_EQ(RwPalQuantResolvePalette(palette, 2, pq), 2);
  RwPalQuantTerm(pq);
  ASSERT_TRUE(RwPalQuantInit(pq));
  RwPalQuantAddImage(pq, im, 1.0f);
  RwRGBA big[8];
  std::memset(big, 0xAA, sizeof(big));
  EXPECT_EQ(RwPalQuantResolvePalette(big, 8, pq), 3);  // three leaves: one entry each
  for (int i = 3; i < 8; ++i) EXPECT_EQ(pal(big[i]), 0u);
  RwImageDestroy(im);
}

TEST_F(QuantTest, PackedFourBitMatching) {
  RwImage* im = image32(3, 1, {0x000000FFu, 0xFC0000FFu, 0x00FC00FFu});
  RwPalQuantAddImage(pq, im, 1.0f);
  RwRGBA palette[16];
  ASSERT_EQ(RwPalQuantResolvePalette(palette, 16, pq), 3);
  uint8_t out[2] = {0xAA, 0xBB};
  RwPalQuantMatchImage(out, 2, 4, TRUE, pq, im);
  // Pixels: black 0, green 1, red 2 in tree order.
  EXPECT_EQ(out[0], 0x20);  // pixel 0 low nibble, pixel 1 high nibble
  EXPECT_EQ(out[1], 0xB1);  // pixel 2 low nibble, the high nibble kept
  RwImageDestroy(im);
}

TEST_F(QuantTest, PalettisedSourcesAddTheirPaletteColours) {
  RwImage* p8 = RwImageCreate(2, 1, 8);
  RwImageAllocatePixels(p8);
  std::memset(p8->palette, 0, 1024);
  p8->palette[5 * 4 + 0] = 0xFC;
  p8->palette[5 * 4 + 3] = 0xFF;
  p8->cpPixels[0] = 5, p8->cpPixels[1] = 5;
  RwPalQuantAddImage(pq, p8, 1.0f);
  RwRGBA palette[4];
  EXPECT_EQ(RwPalQuantResolvePalette(palette, 4, pq), 1);
  EXPECT_EQ(pal(palette[0]), 0xFC0000FFu);
  RwImageDestroy(p8);
}

// ---------------------------------------------------------------- resource arena

namespace {

std::vector<RwResEntry*> destroyed;

// Room for exactly two entries of 1000 bytes: each takes its 48-byte header plus the data, rounded
// to 1056, behind a 32-byte block header; the heap starts 32 bytes into the arena.
static_assert(sizeof(RwResEntry) == 48, "entry header on the host");
constexpr RwUInt32 kTwoEntries = 32 + 2 * (32 + 1056);
void noteDestroy(RwResEntry* e) { destroyed.push_back(e); }

struct Owner {
  RwResEntry* entry = nullptr;
};

}  // namespace

class ArenaTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    destroyed.clear();
  }
  // The owners live as long as the arena's entries: emptying the arena at the end clears their
  // pointers.
  Owner o1, o2, o3, o, big;
  void TearDown() override {
    RwResourcesEmptyArena();
    RwResourcesSetArenaSize(0x20000);
  }
};

TEST_F(ArenaTest, HeapSetUpAndGranularity) {
  alignas(64) static uint8_t mem[0x210000 + 64];
  uint8_t* base = mem;
  ASSERT_TRUE(_rwResHeapInit(base, 0x210000));
  auto* heap = reinterpret_cast<RwResHeap*>(base);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(heap->firstBlock), base + 32);
  EXPECT_EQ(heap->firstBlock->size, 0x210000u - 64);
  // 1 byte takes a 32-byte payload.
  uint8_t* a = static_cast<uint8_t*>(_rwResHeapAlloc(heap, 1));
  RwResHeapBlock* ba = reinterpret_cast<RwResHeapBlock*>(a - 32);
  EXPECT_EQ(ba->size, 32u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 32, 0u);
  _rwResHeapFree(a);
  EXPECT_EQ(heap->firstBlock->size, 0x210000u - 64);
  EXPECT_FALSE(_rwResHeapInit(base, 64));
}

TEST_F(ArenaTest, SplittingLeavesAtLeastSixtyFourSpareBytes) {
  alignas(64) static uint8_t mem[1024];
  ASSERT_TRUE(_rwResHeapInit(mem, 32 + 32 + 256));  // one free block of 256
  auto* heap = reinterpret_cast<RwResHeap*>(mem);
  ASSERT_EQ(heap->firstBlock->size, 256u);
  // 64 spare bytes: no split.
  void* p = _rwResHeapAlloc(heap, 192);
  EXPECT_EQ(heap->firstBlock->size, 256u);
  EXPECT_EQ(heap->firstBlock->next, nullptr);
  EXPECT_EQ(heap->freeBlocks, nullptr);
  _rwResHeapFree(p);
  // 96 spare bytes: a free block of 64 is split off.
  p = _rwResHeapAlloc(heap, 160);
  EXPECT_EQ(heap->firstBlock->size, 160u);
  ASSERT_NE(heap->firstBlock->next, nullptr);
  EXPECT_EQ(heap->firstBlock->next->size, 64u);
  EXPECT_EQ(heap->freeBlocks, heap->firstBlock->next);
  _rwResHeapFree(p);
  EXPECT_EQ(heap->firstBlock->size, 256u);
  EXPECT_EQ(heap->firstBlock->next, nullptr);
}

TEST_F(ArenaTest, FreeingNeighboursInAnyOrderMerges) {
  alignas(64) static uint8_t mem[4096];
  ASSERT_TRUE(_rwResHeapInit(mem, 4096));
  auto* heap = reinterpret_cast<RwResHeap*>(mem);
  RwUInt32 whole = heap->firstBlock->size;
  void* a = _rwResHeapAlloc(heap, 256);
  void* b = _rwResHeapAlloc(heap, 256);
  void* c = _rwResHeapAlloc(heap, 256);
  _rwResHeapFree(a);
  _rwResHeapFree(c);
  _rwResHeapFree(b);
  EXPECT_EQ(heap->firstBlock->size, whole);
  EXPECT_EQ(heap->firstBlock->next, nullptr);
  EXPECT_EQ(heap->freeBlocks, heap->firstBlock);
  // First fit from the lowest free block.
  void* d = _rwResHeapAlloc(heap, 64);
  EXPECT_EQ(d, a);
}

TEST_F(ArenaTest, LeastRecentlyUsedEntriesAreEvictedFirst) {
  // An arena that holds exactly two entries of 1000 bytes.
  ASSERT_TRUE(RwResourcesSetArenaSize(kTwoEntries));
  RwResEntry* e1 = RwResourcesAllocateResEntry(&o1, &o1.entry, 1000, noteDestroy);  // frame 1
  ASSERT_NE(e1, nullptr);
  EXPECT_EQ(o1.entry, e1);
  _rwResourcesPurge();
  RwResEntry* e2 = RwResourcesAllocateResEntry(&o2, &o2.entry, 1000, noteDestroy);  // frame 2
  ASSERT_NE(e2, nullptr);
  _rwResourcesPurge();
  ASSERT_NE(RwResourcesAllocateResEntry(&o3, &o3.entry, 1000, noteDestroy), nullptr);  // frame 3: full
  EXPECT_EQ(destroyed, std::vector<RwResEntry*>{e1});
  EXPECT_EQ(o1.entry, nullptr);
  EXPECT_EQ(o2.entry, e2);
  EXPECT_EQ(_rwResourcesGlobals()->currentSize, 2000u);
}

TEST_F(ArenaTest, UseInALaterFrameProtectsAnEntry) {
  ASSERT_TRUE(RwResourcesSetArenaSize(kTwoEntries));
  RwResEntry* e1 = RwResourcesAllocateResEntry(&o1, &o1.entry, 1000, noteDestroy);
  _rwResourcesPurge();
  RwResEntry* e2 = RwResourcesAllocateResEntry(&o2, &o2.entry, 1000, noteDestroy);
  _rwResourcesUseResEntry(e1);  // drawn in frame 2 after e2 was made
  _rwResourcesPurge();
  RwResourcesAllocateResEntry(&o3, &o3.entry, 1000, noteDestroy);
  EXPECT_EQ(destroyed, std::vector<RwResEntry*>{e2});
  EXPECT_EQ(o1.entry, e1);
  EXPECT_EQ(o2.entry, nullptr);
}

TEST_F(ArenaTest, UsageCountsEvictionsUntilTheFlip) {
  ASSERT_TRUE(RwResourcesSetArenaSize(kTwoEntries));
  RwResourcesAllocateResEntry(&o1, &o1.entry, 1000, nullptr);
  RwResourcesAllocateResEntry(&o2, &o2.entry, 1000, nullptr);
  EXPECT_EQ(RwResourcesGetArenaUsage(), 2000);
  // The third evicts from the current list: the evicted bytes still count this frame.
  RwResourcesAllocateResEntry(&o3, &o3.entry, 1000, nullptr);
  EXPECT_EQ(o1.entry, nullptr);
  EXPECT_EQ(RwResourcesGetArenaUsage(), 3000);
  _rwResourcesPurge();
  EXPECT_EQ(RwResourcesGetArenaUsage(), 0);
  // Nothing fits at all: every entry goes, error 12, and the owner's pointer is cleared.
  big.entry = reinterpret_cast<RwResEntry*>(&big);
  EXPECT_EQ(RwResourcesAllocateResEntry(&big, &big.entry, 100000, nullptr), nullptr);
  EXPECT_EQ(big.entry, nullptr);
  EXPECT_EQ(o2.entry, nullptr);
  EXPECT_EQ(o3.entry, nullptr);
  RwError e = TakeError();
  EXPECT_EQ(e.errorCode, E_RW_RESOURCEARENA);
  EXPECT_EQ(e.pluginID, 1);
}

TEST_F(ArenaTest, FreeingCallsBackAndClearsTheOwner) {
  RwResEntry* e = RwResourcesAllocateResEntry(&o, &o.entry, 64, noteDestroy);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(e) % 32, 0u);
  EXPECT_EQ(e->owner, &o);
  RwResourcesFreeResEntry(e);
  EXPECT_EQ(destroyed, std::vector<RwResEntry*>{e});
  EXPECT_EQ(o.entry, nullptr);
  EXPECT_EQ(_rwResourcesGlobals()->currentSize, 0u);
  RwResourcesAllocateResEntry(&o, &o.entry, 64, noteDestroy);
  RwResourcesEmptyArena();
  EXPECT_EQ(o.entry, nullptr);
  EXPECT_EQ(destroyed.size(), 2u);
}

TEST_F(ArenaTest, ResizingReplacesTheArena) {
  ASSERT_TRUE(RwResourcesSetArenaSize(4096));
  EXPECT_EQ(_rwResourcesGlobals()->maxSize, 4096u);
  ASSERT_NE(RwResourcesAllocateResEntry(&o, &o.entry, 1000, nullptr), nullptr);
  ASSERT_TRUE(RwResourcesSetArenaSize(8192));
  EXPECT_EQ(o.entry, nullptr);  // emptied on resize
  EXPECT_EQ(RWSRCGLOBAL(resArenaInitSize), 8192u);
  ASSERT_TRUE(RwResourcesSetArenaSize(0));
  EXPECT_EQ(RwResourcesAllocateResEntry(&o, &o.entry, 10, nullptr), nullptr);
  EXPECT_EQ(TakeError().errorCode, E_RW_RESOURCEARENA);
}
