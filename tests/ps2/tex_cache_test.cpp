// The texture cache: rasters made resident on demand, placed in a ring and evicted oldest first,
// locked at the top of texture memory, and the uploads that bring their levels and palettes into GS
// memory (read back and compared texel for texel).
#include <cstring>
#include <vector>

#include "core/memory.h"
#include "device_fixture.h"
#include "engine/ps2/skymipplace.h"
#include "engine/ps2/skyraster.h"
#include "engine/ps2/skytexcache.h"

namespace {

constexpr RwUInt32 kPage = 2048;

RwRaster* texture(RwInt32 w, RwInt32 h, RwInt32 format) {
  return RwRasterCreate(w, h, 0, rwRASTERTYPETEXTURE | format);
}

SkyRasterExt* ext(RwRaster* r) { return RASTEREXTFROMRASTER(r); }
bool resident(RwRaster* r) { return ext(r)->cacheSlot != nullptr; }
RwUInt32 gsAddress(RwRaster* r) { return ext(r)->cacheSlot->address; }

u32 texel32(int x, int y) { return u32(x) | u32(y) << 8 | u32((x ^ y) & 0xFF) << 16 | 0x80u << 24; }
u8 texel8(int x, int y) { return u8(x * 7 + y * 13); }
u8 texel4(int x, int y) { return u8((x + 3 * y) & 15); }

// Writes every texel of one level through a raster lock.
void fillLevel(RwRaster* r, int level) {
  u8* p = RwRasterLock(r, u8(level), rwRASTERLOCKWRITE);
  ASSERT_NE(p, nullptr);
  const int w = r->width, h = r->height, stride = r->stride;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      u8* row = p + y * stride;
      switch (r->depth) {
        case 32: {
          u32 v = texel32(x + 17 * level, y);
          std::memcpy(row + 4 * x, &v, 4);
          break;
        }
        case 8: row[x] = texel8(x + 17 * level, y); break;
        case 4: {
          u8 v = texel4(x + 5 * level, y);
          row[x / 2] = u8((x & 1) ? (row[x / 2] & 0x0F) | v << 4 : (row[x / 2] & 0xF0) | v);
          break;
        }
        default: FAIL();
      }
    }
  RwRasterUnlock(r);
}

// Stored palette entries (the order the GS reads them in).
std::vector<u32> fillPalette(RwRaster* r) {
  const int entries = r->depth == 4 ? 16 : 256;
  std::vector<u32> pal(static_cast<size_t>(entries));
  u8* p = RwRasterLockPalette(r, rwRASTERLOCKWRITE);
  EXPECT_NE(p, nullptr);
  for (int i = 0; i < entries; ++i) {
    pal[size_t(i)] = 0x80000000u | u32(i * 0x010305);
    std::memcpy(p + 4 * i, &pal[size_t(i)], 4);
  }
  RwRasterUnlockPalette(r);
  return pal;
}

// Compares GS memory with what the locks wrote, level by level, and the palette.
void expectInGS(RwRaster* r, const std::vector<u32>& pal) {
  const u8* mem = gs_local_memory();
  SkyRasterExt* e = ext(r);
  const u32 psm = (e->lsb >> 20) & 0x3F;
  const u32 tbp0 = e->lsb & 0x3FFF;
  const int levels = e->maxMipLevel / 4 + 1;
  for (int l = 0; l < levels; ++l) {
    u32 bp = tbp0, bw = (e->lsb >> 14) & 0x3F;
    if (l > 0) {
      const u64 m = l <= 3 ? (u64(e->miptbp1Msb) << 32 | e->miptbp1Lsb) : (u64(e->miptbp2Msb) << 32 | e->miptbp2Lsb);
      bp = tbp0 + (u32(m >> (20 * ((l - 1) % 3))) & 0x3FFF);
      bw = u32(m >> (20 * ((l - 1) % 3) + 14)) & 0x3F;
    }
    const int w = r->width >> l, h = r->height >> l;
    int bad = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        u32 want = r->depth == 32 ? texel32(x + 17 * l, y) : r->depth == 8 ? texel8(x + 17 * l, y) : texel4(x + 5 * l, y);
        u32 got = gs_read_pixel(mem, psm, bp, bw, u32(x), u32(y));
        if (got != want && bad++ < 3) ADD_FAILURE() << "level " << l << " texel (" << x << ", " << y << "): " << got << " want " << want;
      }
    EXPECT_EQ(bad, 0) << "level " << l;
  }
  if (!pal.empty()) {
    const u32 cbp = (e->msb >> 5) & 0x3FFF;
    const u32 cw = pal.size() == 16 ? 8 : 16;
    for (u32 i = 0; i < pal.size(); ++i)
      EXPECT_EQ(gs_read_pixel(mem, GS_PSMCT32, cbp, 1, i % cw, i / cw), pal[i]) << "palette entry " << i;
  }
}

class TexCacheTest : public DeviceTest {
 protected:
  void TearDown() override {
    for (RwRaster* r : made)
      if (r) RwRasterDestroy(r);
    made.clear();
    DeviceTest::TearDown();
  }
  RwRaster* keep(RwRaster* r) {
    made.push_back(r);
    return r;
  }
  // A texture whose GS size is set to whole pages, for placement tests.
  RwRaster* pages(RwUInt32 n) {
    RwRaster* r = keep(texture(8, 8, rwRASTERFORMAT8888));
    ext(r)->nTexCacheSize = n * kPage;
    return r;
  }
  // Reopens the cache over `words` of texture memory at the usual start.
  void reopen(RwUInt32 words) {
    flush();
    start = textureBankStart;
    skyTexCacheCloseCache();
    ASSERT_TRUE(skyTexCacheOpenCache(start, words));
  }
  RwUInt32 page(RwRaster* r) { return (gsAddress(r) - start) / kPage; }
  std::vector<RwRaster*> made;
  RwUInt32 start = 0;
};

TEST_F(TexCacheTest, UploadsReachGSMemoryTexelForTexel) {
  struct Case {
    const char* name;
    RwInt32 w, h, format;
  };
  const Case cases[] = {
      {"32-bit", 64, 32, rwRASTERFORMAT8888},
      {"32-bit mip-mapped", 64, 64, rwRASTERFORMAT8888 | rwRASTERFORMATMIPMAP},
      {"8-bit palette", 128, 64, rwRASTERFORMAT8888 | rwRASTERFORMATPAL8},
      {"8-bit palette mip-mapped", 64, 64, rwRASTERFORMAT8888 | rwRASTERFORMATPAL8 | rwRASTERFORMATMIPMAP},
      {"8-bit palette mip-mapped, palette in the last buffer", 128, 128,
       rwRASTERFORMAT8888 | rwRASTERFORMATPAL8 | rwRASTERFORMATMIPMAP},
      {"4-bit palette", 64, 32, rwRASTERFORMAT8888 | rwRASTERFORMATPAL4},
      {"4-bit palette mip-mapped", 128, 128, rwRASTERFORMAT8888 | rwRASTERFORMATPAL4 | rwRASTERFORMATMIPMAP},
  };
  // Every case as a packet raster and as plain rows.
  for (int plain = 0; plain < 2; ++plain)
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SCOPED_TRACE(plain ? "plain rows" : "upload packet");
    skyNoNewStyleRasters = plain;
    RwRaster* r = keep(texture(c.w, c.h, c.format));
    skyNoNewStyleRasters = 0;
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(ext(r)->flags & 1, plain ? 0 : 1);
    const int levels = ext(r)->maxMipLevel / 4 + 1;
    for (int l = 0; l < levels; ++l) fillLevel(r, l);
    std::vector<u32> pal;
    if (c.format & (rwRASTERFORMATPAL8 | rwRASTERFORMATPAL4)) pal = fillPalette(r);
    ASSERT_TRUE(RpSkyTexCacheAccessRaster(r, 0));
    ASSERT_TRUE(resident(r));
    EXPECT_EQ(ext(r)->lsb & 0x3FFF, gsAddress(r) >> 6);
    flush();
    flush();
    expectInGS(r, pal);
  }
}

TEST_F(TexCacheTest, RowsThatAreNotContiguousGoRowByRow) {
  // 24 texels of 4 bits in rows further apart than 12 bytes: each row is sent as one quadword (32
  // texels). Rows 40 bytes apart do not all start on a quadword and go through a staging copy.
  for (int stride : {48, 40}) {
    SCOPED_TRACE(stride);
    u8* rows = static_cast<u8*>(custom_malloc(u32(stride) * 4 + 16, 0x30411, __FILE__, __LINE__));
    ASSERT_NE(rows, nullptr);
    for (int y = 0; y < 4; ++y)
      for (int i = 0; i < 12; ++i) rows[y * stride + i] = u8(0x10 * ((2 * i + 1 + y) & 15) + ((2 * i + y) & 15));
    const u32 block = textureBankStart >> 6;
    std::memset(gs_local_memory() + block * 256, 0, 8192);
    record();
    ASSERT_TRUE(_SkyUpLoadAlignedRectangle(24, 4, rows, block, 2, 4, GS_PSMT4, stride));
    flush();
    flush();
    auto trxreg = written(GS_TRXREG);
    ASSERT_FALSE(trxreg.empty());
    EXPECT_EQ(trxreg.back(), 32u | u64(4) << 32);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 24; ++x)
        EXPECT_EQ(gs_read_pixel(gs_local_memory(), GS_PSMT4, block, 2, u32(x), u32(y)), u32((x + y) & 15))
            << x << ", " << y;
    custom_free(rows);
  }
}

TEST_F(TexCacheTest, LongLevelsAreSplitIntoPieces) {
  struct Case {
    RwUInt32 bytes;
    std::vector<RwUInt32> pieces;
  };
  const Case cases[] = {
      {65536, {4096}},
      {1u << 20, {32750, 32750, 36}},
      {32750u * 16, {32750}},
      {8, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    void* chainBuf = custom_malloc(skyContiguousChainSize(c.bytes), 0x30411, __FILE__, __LINE__);
    const u32 pixels = 0x08100000u;
    ASSERT_EQ(skyFillInPktForUpLoadAlignedContiguousRectangle(chainBuf, ee_ptr<void>(pixels), c.bytes, TRUE), chainBuf);
    const u64* q = reinterpret_cast<const u64*>((reinterpret_cast<uintptr_t>(chainBuf) + 63) & ~uintptr_t(63));
    u32 addr = pixels;
    for (RwUInt32 qw : c.pieces) {
      EXPECT_EQ(q[0], dma_tag(DMA_TAG_CNT, 1, 0));
      EXPECT_EQ(q[2], u64(qw) | u64(2) << 58);  // IMAGE tag
      EXPECT_EQ(q[4], dma_tag(DMA_TAG_REF, qw, addr));
      EXPECT_EQ(q[5] >> 32, 0x50000000u | qw);
      addr += qw * 16;
      q += 6;
    }
    EXPECT_EQ(q[0], dma_tag(DMA_TAG_RET, 2, 0));
    EXPECT_EQ(q[5], 0x3Fu);  // TEXFLUSH
    custom_free(chainBuf);
  }
}

TEST_F(TexCacheTest, WrapEvictsOldestFirst) {
  reopen(6 * kPage);
  RwRaster* A = pages(2);
  RwRaster* B = pages(2);
  RwRaster* D = pages(1);
  for (RwRaster* r : {A, B, D}) ASSERT_TRUE(RpSkyTexCacheAccessRaster(r, 0));
  EXPECT_EQ(page(A), 0u);
  EXPECT_EQ(page(B), 2u);
  EXPECT_EQ(page(D), 4u);
  // Does not fit above D: wraps to the start and evicts only A.
  RwRaster* N = pages(2);
  ASSERT_TRUE(RpSkyTexCacheAccessRaster(N, 0));
  EXPECT_EQ(page(N), 0u);
  EXPECT_FALSE(resident(A));
  EXPECT_TRUE(resident(B));
  EXPECT_TRUE(resident(D));
  // A 5-page raster does not fit after N either: back to the start, B, D and N go.
  RwRaster* F = pages(5);
  ASSERT_TRUE(RpSkyTexCacheAccessRaster(F, 0));
  EXPECT_EQ(page(F), 0u);
  for (RwRaster* r : {B, D, N}) EXPECT_FALSE(resident(r));
  EXPECT_EQ(skyTexCache.head, skyTexCache.tail);
  // Touching a raster that went away brings it back, after F.
  ASSERT_TRUE(RpSkyTexCacheAccessRaster(D, 0));
  EXPECT_EQ(page(D), 5u);
  EXPECT_TRUE(resident(F));
}

TEST_F(TexCacheTest, ThreePagesAfterTheWrapEvictTheNextTwo) {
  reopen(6 * kPage);
  RwRaster* A = pages(2);
  RwRaster* B = pages(2);
  RwRaster* D = pages(1);
  RwRaster* N = pages(2);
  RwRaster* M = pages(3);
  for (RwRaster* r : {A, B, D, N, M}) ASSERT_TRUE(RpSkyTexCacheAccessRaster(r, 0));
  EXPECT_EQ(page(M), 2u);
  EXPECT_TRUE(resident(N));
  for (RwRaster* r : {A, B, D}) EXPECT_FALSE(resident(r));
}

TEST_F(TexCacheTest, TooBigNeverResident) {
  reopen(2 * kPage);
  RwRaster* big = pages(3);
  EXPECT_FALSE(RpSkyTexCacheAccessRaster(big, 0));
  EXPECT_FALSE(resident(big));
  // The render state falls back to no texture.
  EXPECT_FALSE(RwRenderStateSet(rwRENDERSTATETEXTURERASTER, big));
}

TEST_F(TexCacheTest, FullRingEvictsTheTailFirst) {
  std::vector<RwRaster*> rs;
  for (int i = 0; i < skyGNumTexMemBlocks; ++i) {
    RwRaster* r = keep(texture(8, 8, rwRASTERFORMAT8888));
    ext(r)->nTexCacheSize = 64;  // one block: the ring fills before memory does
    ASSERT_TRUE(RpSkyTexCacheAccessRaster(r, 0));
    rs.push_back(r);
  }
  for (RwRaster* r : rs) ASSERT_TRUE(resident(r));
  RwRaster* extra = keep(texture(8, 8, rwRASTERFORMAT8888));
  ASSERT_TRUE(RpSkyTexCacheAccessRaster(extra, 0));
  EXPECT_FALSE(resident(rs[0]));
  for (size_t i = 1; i < rs.size(); ++i) EXPECT_TRUE(resident(rs[i])) << i;
  EXPECT_EQ(ext(extra)->cacheSlot, &skyTexCache.slots[0]);
}

TEST_F(TexCacheTest, ReleaseMovesHeadAndTail) {
  reopen(6 * kPage);
  RwRaster* A = pages(1);
  RwRaster* B = pages(1);
  RwRaster* C = pages(1);
  for (RwRaster* r : {A, B, C}) ASSERT_TRUE(RpSkyTexCacheAccessRaster(r, 0));
  RpSkyTexCacheReleaseRaster(C);
  EXPECT_FALSE(resident(C));
  EXPECT_EQ(skyTexCache.head, 1);
  // A hole in the middle stays a hole; the tail skips it later.
  RpSkyTexCacheReleaseRaster(A);
  EXPECT_EQ(skyTexCache.tail, 1);
  RpSkyTexCacheReleaseRaster(B);
  EXPECT_EQ(skyTexCache.head, -1);
  EXPECT_EQ(skyTexCache.tail, -1);
  // The next one starts the ring afresh at the start of memory.
  ASSERT_TRUE(RpSkyTexCacheAccessRaster(C, 0));
  EXPECT_EQ(page(C), 0u);
}

TEST_F(TexCacheTest, LockedRastersStayAtTheTopAndAreNeverEvicted) {
  reopen(8 * kPage);
  RwRaster* ring = pages(2);
  ASSERT_TRUE(RpSkyTexCacheAccessRaster(ring, 0));
  RwRaster* L = keep(texture(64, 32, rwRASTERFORMAT8888));
  fillLevel(L, 0);
  const RwUInt32 size = ext(L)->nTexCacheSize;
  ASSERT_TRUE(RpSkyTexCacheRasterLock(L, TRUE));
  EXPECT_EQ(gsAddress(L), start + 8 * kPage - size);
  EXPECT_EQ(ext(L)->lsb & 0x3FFF, gsAddress(L) >> 6);
  // Locking emptied the ring.
  EXPECT_FALSE(resident(ring));
  EXPECT_EQ(skyTexCache.ringSize, skyGNumTexMemBlocks - 1);
  // Rasters cycling through the ring never land on it.
  for (int i = 0; i < 12; ++i) {
    RwRaster* r = pages(3);
    ASSERT_TRUE(RpSkyTexCacheAccessRaster(r, 0));
    EXPECT_LE(gsAddress(r) + 3 * kPage, gsAddress(L));
  }
  EXPECT_TRUE(resident(L));
  flush();
  flush();
  expectInGS(L, {});
  // Unlocked, it leaves; the ring grows back.
  ASSERT_TRUE(RpSkyTexCacheRasterLock(L, FALSE));
  EXPECT_FALSE(resident(L));
  EXPECT_EQ(skyTexCache.ringSize, skyGNumTexMemBlocks);
  EXPECT_TRUE(RpSkyTexCacheRasterLock(L, FALSE));
}

TEST_F(TexCacheTest, LockRefusals) {
  reopen(8 * kPage);
  EXPECT_FALSE(RpSkyTexCacheRasterLock(pages(9), TRUE));
  // Locks until only six ring slots are left.
  int locked = 0;
  for (int i = 0; i < skyGNumTexMemBlocks; ++i) {
    RwRaster* r = keep(texture(8, 8, rwRASTERFORMAT8888));
    ext(r)->nTexCacheSize = 64;
    if (!RpSkyTexCacheRasterLock(r, TRUE)) break;
    ++locked;
  }
  EXPECT_EQ(locked, skyGNumTexMemBlocks - 6);
  EXPECT_EQ(skyTexCache.ringSize, 6);
}

TEST_F(TexCacheTest, DestroyingAResidentOrLockedRasterFreesItsSlot) {
  reopen(8 * kPage);
  RwRaster* a = texture(64, 32, rwRASTERFORMAT8888);
  RwRaster* b = texture(64, 32, rwRASTERFORMAT8888);
  ASSERT_TRUE(RpSkyTexCacheRasterLock(b, TRUE));
  ASSERT_TRUE(RpSkyTexCacheAccessRaster(a, 0));
  SkyTexCacheSlot* sa = ext(a)->cacheSlot;
  SkyTexCacheSlot* sb = ext(b)->cacheSlot;
  flush();
  RwRasterDestroy(a);
  RwRasterDestroy(b);
  EXPECT_EQ(sa->raster, nullptr);
  EXPECT_EQ(sb->raster, nullptr);
  EXPECT_EQ(skyTexCache.head, -1);
  EXPECT_EQ(skyTexCache.ringSize, skyGNumTexMemBlocks);
  EXPECT_EQ(skyTexCache.lastRaster, nullptr);
}

TEST_F(TexCacheTest, BindingSendsTheRegistersOnce) {
  RwRaster* r = keep(texture(64, 64, rwRASTERFORMAT8888 | rwRASTERFORMATPAL8 | rwRASTERFORMATMIPMAP));
  flush();
  record();
  ASSERT_TRUE(RpSkyTexCacheAccessRaster(r, 0));
  ASSERT_TRUE(RpSkyTexCacheAccessRaster(r, 0));
  flush();
  const auto tex0 = written(GS_TEX0_1);
  ASSERT_EQ(tex0.size(), 1u);
  const SkyRasterExt* e = ext(r);
  const u64 T = gsAddress(r) >> 6;
  EXPECT_EQ(tex0[0] & 0x3FFF, T);
  EXPECT_EQ((tex0[0] >> 37) & 0x3FFF, T + e->palOffset);
  const auto mip1 = written(GS_MIPTBP1_1);
  ASSERT_EQ(mip1.size(), 1u);
  const u64 rel1 = u64(e->miptbp1Msb) << 32 | e->miptbp1Lsb;
  EXPECT_EQ(mip1[0], rel1 + T + (T << 20) + (T << 40));
  const auto tex1 = written(GS_TEX1_1);
  ASSERT_EQ(tex1.size(), 1u);
  EXPECT_EQ((tex1[0] >> 2) & 7, u64(e->maxMipLevel >> 2));
  EXPECT_EQ((tex1[0] >> 32) & 0xFFF, u64(e->mipmapKL & 0xFFF));
  // The other context binds again, without TEX1; restore re-sends the last binding.
  record();
  ASSERT_TRUE(RpSkyTexCacheAccessRaster(r, 1));
  RpSkyTexCacheRestore();
  flush();
  EXPECT_EQ(written(GS_TEX0_2).size(), 2u);
  EXPECT_EQ(written(GS_TEX1_1).size(), 0u);
  EXPECT_EQ(written(GS_TEX1_2).size(), 1u);
  EXPECT_EQ(written(GS_TEXFLUSH).size(), 1u);
}

TEST_F(TexCacheTest, PacketRasterLayout) {
  // One level of 256 x 256 texels of 32 bits: one record, 80 + 262144 bytes of packet data.
  RwRaster* r = keep(texture(256, 256, rwRASTERFORMAT8888));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(ext(r)->flags, 1);
  u32 head[3];
  std::memcpy(head, r->originalPixels, 12);
  EXPECT_EQ(head[0], 1u);
  EXPECT_EQ(head[2], 1u);
  EXPECT_EQ(head[1] % 128, 0u);
  EXPECT_EQ(ee_addr(r->cpPixels), head[1] + 80);
  EXPECT_EQ(ext(r)->sysMemSize, 80u + 262144u);
  u64 rec[8];
  std::memcpy(rec, r->originalPixels + 16, 64);
  EXPECT_EQ(rec[6], dma_tag(DMA_TAG_REF, 5 + 16384, head[1]));
  EXPECT_EQ(rec[4], u64(4) << 16 | u64(4) << 48);  // BITBLTBUF: DBP 0, widths 4, PSMCT32
  // Level 0 of 32768 quadwords does not fit one image transfer: plain rows.
  RwRaster* big = keep(texture(512, 256, rwRASTERFORMAT8888));
  EXPECT_EQ(ext(big)->flags & 1, 0);
  EXPECT_NE(ext(big)->levelUploadChains[0], nullptr);
  // 8-bit 128 x 128 with levels: the palette goes inside the last level's 128-wide buffer and is no
  // record of its own.
  RwRaster* p8 = keep(texture(128, 128, rwRASTERFORMAT8888 | rwRASTERFORMATPAL8 | rwRASTERFORMATMIPMAP));
  std::memcpy(head, p8->originalPixels, 12);
  EXPECT_EQ(ext(p8)->flags, 3);
  SkyMipLayout layout;
  skyMipLayout(128, 128, 8, GS_PSMT8, TRUE, &layout);
  u32 buffers = 0;
  for (RwInt32 l = 0; l < layout.levels; ++l) buffers += layout.offset[l] == 0;
  EXPECT_EQ(head[0], buffers);
  EXPECT_EQ(head[2], buffers);
  EXPECT_EQ(ext(p8)->sysMemPalSize, 256u * 4 + 80);
  const u8* palHeader = p8->palette - 80;
  u64 trxpos;
  std::memcpy(&trxpos, palHeader + 16, 8);
  EXPECT_NE(trxpos, 0u);
  // A 4-bit palette is sent as 8 x 3 entries.
  RwRaster* p4 = keep(texture(64, 64, rwRASTERFORMAT8888 | rwRASTERFORMATPAL4));
  EXPECT_EQ(ext(p4)->sysMemPalSize, 24u * 4 + 80);
  EXPECT_EQ(ext(p4)->flags, 5);
}

TEST_F(TexCacheTest, SpeculationNeverEvictsABoundRaster) {
  reopen(4 * kPage);
  RwRaster* bound = pages(2);
  RwRaster* other = pages(2);
  ASSERT_TRUE(RpSkyTexCacheAccessRaster(bound, 0));
  RpSkyTexCacheAccessSpeculate(other);
  EXPECT_TRUE(resident(other));
  EXPECT_EQ(skyTexCache.lastRaster, bound);  // speculation binds nothing
  // The next would wrap onto the bound raster: a speculative upload does nothing...
  RwRaster* next = pages(2);
  RpSkyTexCacheAccessSpeculate(next);
  EXPECT_FALSE(resident(next));
  EXPECT_TRUE(resident(bound));
  // ... a real access proceeds.
  ASSERT_TRUE(RpSkyTexCacheAccessRaster(next, 0));
  EXPECT_FALSE(resident(bound));
  // Plain rasters are never uploaded speculatively.
  skyNoNewStyleRasters = 1;
  RwRaster* plain = keep(texture(8, 8, rwRASTERFORMAT8888));
  skyNoNewStyleRasters = 0;
  RpSkyTexCacheAccessSpeculate(plain);
  EXPECT_FALSE(resident(plain));
}

TEST_F(TexCacheTest, VolatilePaletteIsSentAgain) {
  RwRaster* r = keep(RwRasterCreate(64, 64, 0, rwRASTERTYPETEXTURE | 0x40 | rwRASTERFORMAT8888 | rwRASTERFORMATPAL8));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->cFlags & 0x40, 0x40);
  EXPECT_FALSE(skyTexCacheUploadPalette(r));  // not resident
  fillLevel(r, 0);
  std::vector<u32> pal = fillPalette(r);
  ASSERT_TRUE(RpSkyTexCacheAccessRaster(r, 0));
  flush();
  flush();
  expectInGS(r, pal);
  // New colours, re-sent without the texels; the binding is refreshed.
  for (size_t i = 0; i < pal.size(); ++i) pal[i] = 0x80000000u | u32(0xFFFFFF - i * 0x30201);
  std::memcpy(r->palette, pal.data(), pal.size() * 4);
  record();
  EXPECT_TRUE(skyTexCacheUploadPalette(r));
  flush();
  flush();
  expectInGS(r, pal);
  EXPECT_EQ(written(GS_TEX0_1).size(), 1u);
  // Without the volatile flag the palette goes with the texels only.
  RwRaster* fixed = keep(texture(64, 64, rwRASTERFORMAT8888 | rwRASTERFORMATPAL8));
  ASSERT_TRUE(RpSkyTexCacheAccessRaster(fixed, 0));
  EXPECT_FALSE(skyTexCacheUploadPalette(fixed));
}

TEST_F(TexCacheTest, NoMemoryForAChainMeansNoUpload) {
  skyNoNewStyleRasters = 1;
  RwRaster* r = keep(texture(64, 64, rwRASTERFORMAT8888));
  skyNoNewStyleRasters = 0;
  ASSERT_NE(r, nullptr);
  fillLevel(r, 0);
  // Its kept chain gone and the heap full: the chain cannot be built again.
  custom_free(ext(r)->levelUploadChains[0]);
  ext(r)->levelUploadChains[0] = nullptr;
  std::vector<void*> filler;
  for (u32 size = 64u << 20; size >= 16; size /= 2)
    while (void* p = custom_malloc(size, 0x30411, __FILE__, __LINE__)) filler.push_back(p);
  flush();
  record();
  EXPECT_FALSE(RpSkyTexCacheAccessRaster(r, 0));
  EXPECT_FALSE(resident(r));
  EXPECT_EQ(skyTexCache.head, -1);
  flush();
  EXPECT_TRUE(written(GS_BITBLTBUF).empty());
  for (void* p : filler) custom_free(p);
  // With memory back, the next access uploads it.
  ASSERT_TRUE(RpSkyTexCacheAccessRaster(r, 0));
  flush();
  flush();
  expectInGS(r, {});
}

TEST_F(TexCacheTest, CameraRastersBindTheBufferOnDisplay) {
  RwRaster* cam = keep(RwRasterCreate(64, 64, 0, rwRASTERTYPECAMERA));
  RwRaster* sub = keep(RwRasterCreate(0, 0, 0, RwInt32(rwRASTERTYPECAMERA) | rwRASTERDONTALLOCATE));
  ASSERT_TRUE(cam && sub);
  RwRect rect{0, 0, 32, 32};
  ASSERT_NE(RwRasterSubRaster(sub, cam, &rect), nullptr);
  const SkyFlipData* fd = _rwDMAFlipData;
  const RwUInt32 savedBit = skyFrameBit;
  std::vector<u64> pages;
  for (RwUInt32 bit : {0u, 1u}) {
    SCOPED_TRACE(bit);
    skyFrameBit = bit;
    const u64 shown = (skyFrameBit & 1) ? fd->db.draw11.frame1 : fd->db.draw01.frame1;
    pages.push_back(shown & 0x1FF);
    flush();
    record();
    // A camera raster needs no slot; bound again it sends nothing, its sub-raster every time.
    RpSkyTexCacheReleaseRaster(cam);
    ASSERT_TRUE(RpSkyTexCacheAccessRaster(cam, 0));
    ASSERT_TRUE(RpSkyTexCacheAccessRaster(cam, 0));
    ASSERT_TRUE(RpSkyTexCacheAccessRaster(sub, 0));
    ASSERT_TRUE(RpSkyTexCacheAccessRaster(sub, 0));
    flush();
    const auto tex0 = written(GS_TEX0_1);
    ASSERT_EQ(tex0.size(), 3u);
    // The image's own TBP0 plus the page of the buffer on display.
    EXPECT_EQ(tex0[0] & 0x3FFF, ((ext(cam)->lsb & 0x3FFF) + 32 * (shown & 0x1FF)) & 0x3FFF);
    for (size_t i = 1; i < 3; ++i)
      EXPECT_EQ(tex0[i] & 0x3FFF, ((ext(sub)->lsb & 0x3FFF) + 32 * (shown & 0x1FF)) & 0x3FFF);
  }
  skyFrameBit = savedBit;
  EXPECT_NE(pages[0], pages[1]);
  EXPECT_FALSE(resident(cam));
}

TEST(TexCacheTex1, FilterModes) {
  std::vector<u8> mem(4096);
  RwRaster* r = reinterpret_cast<RwRaster*>(mem.data());
  const RwInt32 saved = skyRasterExt;
  skyRasterExt = 256;
  SkyRasterExt* e = RASTEREXTFROMRASTER(r);
  e->maxMipLevel = 8;
  e->mipmapKL = 0x2FC0;
  const struct {
    RwInt32 mode;
    u64 bits;
  } cases[] = {{0, 0}, {1, 0}, {2, 0x60}, {3, 0x80}, {4, 0x120}, {5, 0xC0}, {6, 0x160}, {7, 0xC0}, {100, 0xC0}};
  for (auto c : cases) {
    u64 v = 0;
    EXPECT_EQ(RpSkyTexCalcTex1(r, &v, c.mode), r);
    EXPECT_EQ(v, 8u | u64(2) << 19 | u64(0xFC0) << 32 | c.bits) << c.mode;
  }
  skyRasterExt = saved;
}

}  // namespace
