// The console's tank set-up: the vector-unit path table, the fast buffers and their DMA chains, the
// swap, the fast instance's constants, the GS register images and the scratch-pad fills and copies.
#include <array>
#include <random>
#include <tuple>

#include "core/memory.h"
#include "particles/particles_fixture.h"
#include "platform/vif/vif.h"

namespace {

// Checks how a tank created for the console is set up, by reading its record, buffers and DMA
// words rather than by drawing. A test calls Tank, takes the record with _rpPTankSkyRecord and the
// public data with RpPTankAtomicGetExt, then compares what creation, a swap or an instance call
// left there. TransformInfo is the shared key: the record points at one of its entries, and the
// expected chain words and source addresses are worked out from that entry. The render-state tests
// plant a marker in the record first, so a refused setting shows as an unchanged value. The last
// test runs the generic and the console callbacks on the same input and compares their bytes.
class PTankSkyTest : public ParticleTest {
 protected:
  // The tanks go before the base fixture is torn down, so they are destroyed while what it set up
  // still stands.
  void TearDown() override {
    for (RpAtomic* a : tanks_) RpAtomicDestroy(a);
    tanks_.clear();
    ParticleTest::TearDown();
  }
  // A refused creation returns null and is not recorded, so a test can expect null without
  // TearDown destroying it.
  RpAtomic* Tank(RwInt32 n, RwUInt32 flags, RwUInt32 plat) {
    RpAtomic* a = RpPTankAtomicCreate(n, flags, plat);
    if (a) tanks_.push_back(a);
    return a;
  }
  std::vector<RpAtomic*> tanks_;
};

// These four kinds select entry 0 of TransformInfo, whose batch holds 52 particles. The tests
// below reuse it as the plain fast tank.
constexpr RwUInt32 kEntry0 = rpPTANKDFLAGPOSITION | rpPTANKDFLAGCOLOR | rpPTANKDFLAGSIZE | rpPTANKDFLAGVTX2TEXCOORDS;

// Bytes of source data one UNPACK element takes.
RwUInt32 ElementBytes(RwUInt32 unpack) {
  // In the low four bits of the command, bits 2-3 hold the components less one and bits 0-1 halve
  // the 32-bit width. For 0x6E that is 4 components of 8 bits, 4 bytes; for 0x60 it is 1 component
  // of 32 bits, also 4 bytes.
  const RwUInt32 cmd = unpack >> 24;
  return ((cmd >> 2 & 3) + 1) * (32u >> (cmd & 3)) / 8;
}
RwUInt32 Num(RwUInt32 unpack) {
  // NUM has eight bits, and the VIF reads 0 as 256, so a full count must not be taken as an empty
  // transfer.
  const RwUInt32 n = (unpack >> 16) & 0xFF;
  return n ? n : 256;
}

TEST(PTankTransformInfo, ClustersFitTheirVUAddressesAndTheirTags) {
  for (int e = 0; e < 8; ++e) {
    const RpPTankSkyTransformInfo& t = TransformInfo[e];
    SCOPED_TRACE(e);
    for (int c = 0; c < t.numClusters; ++c) {
      const RpPTankSkyCluster& cl = t.clusters[c];
      // The low ten bits of an UNPACK are its VU memory address, counted in quadwords.
      const RwUInt32 vu = cl.unpack & 0x3FF;
      // Per particle: the VU quadwords the batch fills stay before the next cluster, the last before
      // the second buffer.
      const RwUInt32 end = vu + RwUInt32(t.batchSize * VUClusterStride[cl.kind]);
      // The last cluster has no successor, so its limit is vuOffset, where the second buffer
      // begins. Clusters must therefore stand in the table in rising address order.
      const RwUInt32 next = c + 1 < t.numClusters ? (t.clusters[c + 1].unpack & 0x3FF) : RwUInt32(t.vuOffset);
      EXPECT_LE(end, next) << "cluster " << c;
      // NUM counts the quadwords written to VU memory, not the source size. A short count would
      // leave the batch's last particles with stale data.
      EXPECT_EQ(Num(cl.unpack), RwUInt32(t.batchSize * VUClusterStride[cl.kind])) << c;
      // The VIF consumes exactly what the REF tag brings.
      EXPECT_EQ(Num(cl.unpack) * ElementBytes(cl.unpack), RwUInt32(cl.qwPerBatch) * 16) << c;
      // Bit 15 makes VIF1 add its TOPS register to the address, so the same UNPACK fills whichever
      // half of VU memory is next.
      EXPECT_NE(cl.unpack & 0x8000, 0u) << "double-buffered";
      // The constant goes to the same address and leaves only whole (zero) words behind it.
      if (cl.kind != 0) {
        // The VU program finds a constant where it would find the per-particle data, so the two
        // UNPACKs must share an address.
        EXPECT_EQ(cl.unpackCns & 0x3FF, vu);
        const RwUInt32 used = Num(cl.unpackCns) * ElementBytes(cl.unpackCns);
        EXPECT_LE(used, RwUInt32(cl.qwConstant) * 16);
        // VIF codes are whole words. A constant that ended inside a word would leave the VIF
        // reading its next code out of step, while whole zero words pass as NOPs.
        EXPECT_EQ(used % 4, 0u);
      }
      const bool colour = cl.kind == 4 || cl.kind == 5;
      // 0x05 is STMOD, and mode 1 adds the row register to unpacked data. The chain sets the row
      // to 0x4B000000, the float 8388608, so a colour byte of 200 becomes 0x4B0000C8, the float
      // 8388808. Other kinds need mode 0 or their values would be shifted.
      EXPECT_EQ(cl.preCode, colour ? 0x05000001u : 0x05000000u);
    }
    // Entries 4 to 7 are the ones with a rotation, which adds a fifth cluster.
    EXPECT_EQ(t.numClusters, e & 4 ? 5 : 4);
  }
  // Vertex colours as bytes, four quadwords a particle; the rotation a word a particle.
  EXPECT_EQ(TransformInfo[1].clusters[2].unpack >> 24, 0x6Eu);
  EXPECT_EQ(TransformInfo[4].clusters[4].unpack >> 24, 0x60u);
}

TEST_F(PTankSkyTest, FastTanksTakeTheEntryOfTheirKindsAndSizeTheirBatches) {
  struct Case {
    RwUInt32 flags;
    RwInt32 count;
    int entry;
    // The count divided by the entry's batch size, rounded up: with 52 to a batch, 52 particles
    // take one batch and 53 take two.
    RwInt32 batches;
  } cases[] = {
      {kEntry0, 52, 0, 1},
      {kEntry0, 53, 0, 2},
      {rpPTANKDFLAGPOSITION | rpPTANKDFLAGVTXCOLOR, 27, 1, 2},
      {rpPTANKDFLAGPOSITION | rpPTANKDFLAGCNSVTX4TEXCOORDS, 32, 2, 1},
      {rpPTANKDFLAGPOSITION | rpPTANKDFLAGCNSVTXCOLOR | rpPTANKDFLAGVTX4TEXCOORDS, 100, 3, 5},
      {rpPTANKDFLAGPOSITION | rpPTANKDFLAGCNS2DROTATE, 1, 4, 1},
      {rpPTANKDFLAGPOSITION | rpPTANKDFLAG2DROTATE | rpPTANKDFLAGVTXCOLOR, 48, 5, 2},
      {rpPTANKDFLAGPOSITION | rpPTANKDFLAG2DROTATE | rpPTANKDFLAGVTX4TEXCOORDS, 65, 6, 3},
      {rpPTANKDFLAGPOSITION | rpPTANKDFLAG2DROTATE | rpPTANKDFLAGVTX4TEXCOORDS | rpPTANKDFLAGVTXCOLOR, 20, 7, 1},
  };
  for (const Case& c : cases) {
    RpAtomic* a = Tank(c.count, c.flags, 0);
    ASSERT_NE(a, nullptr);
    RpPTankSkyRecord* r = _rpPTankSkyRecord(a);
    EXPECT_EQ(r->fast, 1);
    // Compares addresses, since the record points into the table instead of holding a copy.
    EXPECT_EQ(r->info, &TransformInfo[c.entry]) << std::hex << c.flags;
    EXPECT_EQ(r->batches, c.batches);
    EXPECT_EQ(a->pipeline, _rpPTankGlobals()->fastPipe);
  }
  // Platform flag 0x4 or normals take the generic path; the structure layout of the sprite's kinds
  // the 2D sprite generator; a matrix, or the structure layout of any other kinds, the 3D one.
  const rpPTankGlobals* g = _rpPTankGlobals();
  for (auto [flags, plat, pipe] :
       {std::tuple{kEntry0, rpPTANKSKYFLAGGENERIC, g->genObjPipe},
        {rpPTANKDFLAGPOSITION | rpPTANKDFLAGNORMAL, 0u, g->genObjPipe},
        {kEntry0 | rpPTANKDFLAGSTRUCTURE, 0u, g->gen2DObjPipe},
        {rpPTANKDFLAGMATRIX, 0u, g->gen3DObjPipe},
        {rpPTANKDFLAGPOSITION | rpPTANKDFLAGVTXCOLOR | rpPTANKDFLAGSTRUCTURE, 0u, g->gen3DObjPipe}}) {
    RpAtomic* a = Tank(8, flags, plat);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(_rpPTankSkyRecord(a)->fast, 0);
    EXPECT_EQ(a->pipeline, pipe) << std::hex << flags;
    // Without this, a pipe that was never created would match a tank whose pipeline is null as
    // well.
    EXPECT_NE(pipe, nullptr);
  }
  // The second program with platform flag 0x20.
  EXPECT_EQ(_rpPTankSkyRecord(Tank(4, kEntry0, 0x20))->code, &spruv2pcSTPER);
  EXPECT_EQ(_rpPTankSkyRecord(Tank(4, kEntry0, 0))->code, &spruv2pcPER);
}

TEST_F(PTankSkyTest, TheChainIsBuiltWordForWord) {
  // 53 particles need two batches of 52, the smallest chain with both a first batch and a
  // following one, which end in different VIF codes.
  RpAtomic* a = Tank(53, kEntry0, rpPTANKSKYFLAGDOUBLEBUFFER);
  ASSERT_NE(a, nullptr);
  RpPTankSkyRecord* r = _rpPTankSkyRecord(a);
  // Four REF tags and one closing CNT tag, 16 bytes each.
  EXPECT_EQ(r->chainBytesPerBatch, 80);
  // One batch of 52 in quadwords: 52 for positions, 52 for two coordinate pairs, 52 * 4 / 16 = 13
  // for colours and 52 * 8 / 16 = 26 for sizes.
  EXPECT_EQ(r->dataBytesPerBatch, (52 + 52 + 13 + 26) * 16);
  // 48 bytes stand before the first batch and 16 are the returning tag after the last.
  EXPECT_EQ(r->chainHeaderBytes, 64);
  EXPECT_EQ(r->constantBytes, 128);  // 64 beyond the colours and the sizes
  EXPECT_EQ(r->lastBuffer, 1);
  const RpPTankSkyTransformInfo& t = TransformInfo[0];
  for (int b = 0; b < 2; ++b) {
    SCOPED_TRACE(b);
    const RpPTankSkyBuffer& buf = r->buffers[b];
    // A CALL tag whose address, word 1, is the chain. Words 2 and 3 are the VIF codes BASE 0 and
    // OFFSET 0xD0, which place the two halves of VU memory 208 quadwords apart.
    EXPECT_EQ(buf.call[0], 0x50000000u);
    EXPECT_EQ(buf.call[2], 0x03000000u);
    EXPECT_EQ(buf.call[3], 0x020000D0u);
    const RwUInt32 chain = buf.call[1];
    const RwUInt32* w = ee_ptr<RwUInt32>(chain);
    // A CNT tag bringing two quadwords, then STCYCL 1,1, STROW with its four row values, ITOP 0x34
    // (52, the batch size) and a FLUSH. The row values must be loaded before the first colour
    // UNPACK uses them.
    const std::vector<RwUInt32> head = {0x10000002u, 0,           0x01000101u, 0x30000000u, 0x4B000000u, 0x4B000000u,
                                        0x4B000000u, 0x4B000000u, 0x04000034u, 0x11000000u, 0,           0};
    EXPECT_EQ(std::vector<RwUInt32>(w, w + 12), head);
    const RwUInt32 ret = chain + 48 + 2 * 80;
    // The closing tag of the first batch, which comes after the 48 header bytes and its four REF
    // tags.
    EXPECT_EQ(buf.firstKick, chain + 48 + 4 * 16);
    for (int j = 0; j < 2; ++j) {
      // A batch is 80 bytes, so its words start 20 further on for each batch, after the 12 words
      // of the header.
      const RwUInt32* q = w + 12 + j * 20;
      for (int c = 0; c < 4; ++c) {
        const RpPTankSkyCluster& cl = t.clusters[c];
        EXPECT_EQ(q[4 * c], 0x30000000u | RwUInt32(cl.qwPerBatch));
        // The REF tag points straight into the cluster's array. For positions, batch 1 starts 52 *
        // 16 = 832 bytes after batch 0.
        EXPECT_EQ(q[4 * c + 1], ee_addr(r->pointers[b][cl.kind]) + RwUInt32(j * cl.qwPerBatch * 16));
        EXPECT_EQ(q[4 * c + 2], cl.preCode);
        EXPECT_EQ(q[4 * c + 3], cl.unpack);
      }
      EXPECT_EQ(q[16], 0x10000000u);
      EXPECT_EQ(q[17], ret);
      EXPECT_EQ(q[18], 0u);
      // The first batch starts the VU program at address 0 with MSCAL. The next one uses MSCNT,
      // which resumes the program where it stopped and so keeps what it set up.
      EXPECT_EQ(q[19], j == 0 ? 0x14000000u : 0x17000000u);
    }
    const RwUInt32* end = ee_ptr<RwUInt32>(ret);
    EXPECT_EQ(std::vector<RwUInt32>(end, end + 4), (std::vector<RwUInt32>{0x60000000u, 0, 0x11000000u, 0}));
    // The data follows the chain in entry order, each cluster with room for every batch.
    RwUInt32 at = ret + 16;
    for (int c = 0; c < 4; ++c) {
      const RpPTankSkyCluster& cl = t.clusters[c];
      EXPECT_EQ(ee_addr(r->pointers[b][cl.kind]), at) << c;
      // Room is counted in whole batches, so 53 particles take the space of 104. Kinds 3 and 4
      // have 64 bytes more, which make up the 128 constant bytes checked above.
      at += RwUInt32(cl.qwPerBatch * 16 * 2 + (cl.kind == 3 || cl.kind == 4 ? 64 : 0));
    }
    if (b == 0) {
      // The second buffer's chain begins exactly where the first buffer's data ends, so an array
      // that grows moves everything behind it.
      EXPECT_EQ(r->buffers[1].call[1], at);
    }
  }
  // A constant cluster sends its one quadword in every batch.
  RpAtomic* c = Tank(60, rpPTANKDFLAGPOSITION | rpPTANKDFLAGCNSVTX2TEXCOORDS, 0);
  RpPTankSkyRecord* rc = _rpPTankSkyRecord(c);
  EXPECT_EQ(rc->constFlags[7], 1);
  EXPECT_EQ(rc->vuStrides[0], 0);
  EXPECT_EQ(rc->vuStrides[2], 0);
  const RwUInt32* w = ee_ptr<RwUInt32>(rc->buffers[0].call[1]);
  for (int j = 0; j < 2; ++j) {
    EXPECT_EQ(w[12 + j * 20 + 4], 0x30000001u);
    // There is no batch offset here, unlike the per-particle clusters: both batches read the same
    // quadword.
    EXPECT_EQ(w[12 + j * 20 + 5], ee_addr(rc->pointers[0][7]));
    EXPECT_EQ(w[12 + j * 20 + 7], TransformInfo[0].clusters[1].unpackCns);
  }
}

TEST_F(PTankSkyTest, SwapsWalkTheBuffersAndReportABufferStillRead) {
  RpAtomic* a = Tank(10, kEntry0, rpPTANKSKYFLAGDOUBLEBUFFER);
  RpPTankSkyRecord* r = _rpPTankSkyRecord(a);
  RpPTankData& d = RpPTankAtomicGetExt(a)->publicData;
  // The public cluster pointer follows the current buffer, so a pointer kept across a swap would
  // address the other one.
  EXPECT_EQ(d.clusters[0].data, r->pointers[0][0]);
  EXPECT_EQ(RpPTankAtomicSkyGetPreviousBuffer(a, rpPTANKDFLAGPOSITION), r->pointers[1][0]);
  EXPECT_TRUE(RpPTankAtomicSkySwapFrames(a));
  EXPECT_EQ(r->currentBuffer, 1);
  EXPECT_EQ(d.clusters[4].data, r->pointers[1][4]);
  EXPECT_EQ(RpPTankAtomicSkyGetPreviousBuffer(a, rpPTANKDFLAGCOLOR), r->pointers[0][4]);
  // Marks buffer 0 as still being transferred, without starting a transfer.
  r->buffers[0].pending.inFlight = 1;
  EXPECT_FALSE(RpPTankAtomicSkySwapFrames(a));
  // The swap has still moved from buffer 1 to buffer 0. FALSE tells that the new buffer is busy,
  // not that the swap was refused.
  EXPECT_EQ(r->currentBuffer, 0);
  r->buffers[0].pending.inFlight = 0;
  // One buffer: the swap stays on it; the previous buffer is the current one.
  RpAtomic* s = Tank(10, kEntry0, 0);
  EXPECT_TRUE(RpPTankAtomicSkySwapFrames(s));
  EXPECT_EQ(_rpPTankSkyRecord(s)->currentBuffer, 0);
  EXPECT_EQ(RpPTankAtomicSkyGetPreviousBuffer(s, rpPTANKDFLAGSIZE), RpPTankAtomicGetExt(s)->publicData.clusters[3].data);
  // Without the fast path a swap is always free.
  EXPECT_TRUE(RpPTankAtomicSkySwapFrames(Tank(10, kEntry0, rpPTANKSKYFLAGGENERIC)));
}

TEST_F(PTankSkyTest, AConstantChangeReachesBothBuffers) {
  RpAtomic* a = Tank(10, rpPTANKDFLAGPOSITION | rpPTANKDFLAGCNSVTX2TEXCOORDS | rpPTANKDFLAGCNS2DROTATE,
                     rpPTANKSKYFLAGDOUBLEBUFFER);
  RpPTankAtomicExtPrv* t = RpPTankAtomicGetExt(a);
  RpPTankData& d = t->publicData;
  RpPTankSkyRecord* r = _rpPTankSkyRecord(a);
  // Reads the red byte of the constant colour straight from buffer b, whichever one is current.
  auto colour = [&](int b) {
    RwRGBA c;
    std::memcpy(&c, r->pointers[b][4], 4);
    return c.red;
  };
  _rpPTankSkyFastInstance(a, &d, 10, 0xFFFFFFFFu);  // the first instance writes every constant
  d.cColor = {200, 0, 0, 255};
  d.cRotate = 0.5f;
  _rpPTankSkyFastInstance(a, &d, 10, rpPTANKIFLAGCNSCOLOR | rpPTANKDFLAGCNS2DROTATE);
  EXPECT_EQ(colour(0), 200);
  // Only the current buffer is written. The other keeps its old colour until it becomes current.
  EXPECT_EQ(colour(1), 0);
  RwReal twice[2];
  std::memcpy(twice, r->pointers[0][6], 8);
  EXPECT_EQ(twice[0], 0.5f);
  // The constant rotation is stored twice in a row, so both words are checked.
  EXPECT_EQ(twice[1], 0.5f);
  RpPTankAtomicSkySwapFrames(a);
  // With no flags passed, the new colour can only come from the change deferred for buffer 1.
  _rpPTankSkyFastInstance(a, &d, 10, 0);
  EXPECT_EQ(colour(1), 200);
  // Instancing clears the deferred flags of the buffer it wrote, and those of buffer 0 stay set.
  EXPECT_EQ(r->deferredFlags[1], 0u);
  EXPECT_NE(r->deferredFlags[0], 0u);
  // Constant texture coordinates: the first two pairs.
  RwTexCoords uv[2];
  std::memcpy(uv, r->pointers[1][7], 16);
  EXPECT_EQ(uv[1].v, 1.0f);
}

// The GS value of ALPHA for colours and alphas in 0-1 (FIX 0x80 is one).
double GsBlend(RwUInt64 alpha, double cs, double cd, double as, double ad) {
  // Selectors 0 and 1 are source and destination colour, and the others count as zero.
  auto colour = [&](int f) { return f == 0 ? cs : f == 1 ? cd : 0.0; };
  const int c = int(alpha >> 4 & 3);
  const double k = c == 0 ? as : c == 1 ? ad : double(alpha >> 32 & 0xFF) / 128.0;
  // The GS computes (A - B) * C + D from four two-bit selectors. For 0x8000000068 the low byte
  // gives A = source, B = zero, C = FIX and D = destination, so the result is source * 1 +
  // destination.
  return (colour(int(alpha & 3)) - colour(int(alpha >> 2 & 3))) * k + colour(int(alpha >> 6 & 3));
}

TEST_F(PTankSkyTest, TheAlphaImageBlendsAsTheFactorsSay) {
  RpAtomic* a = Tank(4, kEntry0, 0);
  RpPTankData& d = RpPTankAtomicGetExt(a)->publicData;
  RpPTankSkyRecord* r = _rpPTankSkyRecord(a);
  // The factor of each blend function: zero, one, source alpha and inverse, destination alpha and
  // inverse (the others are taken as source alpha, or its inverse for the destination).
  auto factor = [](int f, bool dst, double as, double ad) {
    switch (f) {
      case 1: return 0.0;
      case 2: return 1.0;
      case 5: return as;
      case 6: return 1 - as;
      case 7: return ad;
      case 8: return 1 - ad;
      default: return dst ? 1 - as : as;
    }
  };
  int available = 0;
  for (int s = 1; s <= 11; ++s)
    for (int t = 1; t <= 11; ++t) {
      d.srcBlend = s;
      d.dstBlend = t;
      // A marker that shows whether a refused pair left the register image alone.
      r->alpha = 0x1234;
      const RwBool ok = _rpPTankSkySetupRenderStateBlend(&d);
      if (!ok) {
        EXPECT_EQ(r->alpha, 0x1234u) << s << " " << t;
        // Which pairs are refused is not judged here; a pair that is accepted must blend
        // correctly.
        continue;
      }
      // Two sets of unlike values, so that a wrong selector does not pass because two inputs
      // happen to agree.
      for (auto [cs, cd, as, ad] : {std::array{0.25, 0.5, 0.75, 0.125}, std::array{0.9, 0.1, 0.3, 0.6}}) {
        const double want = cs * factor(s, false, as, ad) + cd * factor(t, true, as, ad);
        EXPECT_NEAR(GsBlend(r->alpha, cs, cd, as, ad), want, 1e-9) << s << " " << t;
      }
      ++available;
    }
  // Fails if every pair was refused, when the loop would have checked no blend at all.
  EXPECT_GT(available, 0);
  d.srcBlend = 2;
  d.dstBlend = 2;
  ASSERT_TRUE(_rpPTankSkySetupRenderStateBlend(&d));
  EXPECT_EQ(r->alpha, 0x8000000068ull);  // additive, FIX 0x80
  d.srcBlend = 6;
  d.dstBlend = 6;
  r->alpha = 0x44;
  // Both factors are 1 - source alpha. Scaling both colours by it needs their sum, and the GS
  // formula can only scale a difference.
  EXPECT_FALSE(_rpPTankSkySetupRenderStateBlend(&d));
  EXPECT_EQ(r->alpha, 0x44u);
}

TEST_F(PTankSkyTest, AddressModesGiveClampOrAreRefused) {
  RpAtomic* a = Tank(4, kEntry0, 0);
  RpPTankData& d = RpPTankAtomicGetExt(a)->publicData;
  RpPTankSkyRecord* r = _rpPTankSkyRecord(a);
  RwTexture tex{};
  struct Case {
    RwUInt32 u, v;
    bool ok;
    RwUInt64 clamp;
  } cases[] = {{1, 1, true, 0}, {3, 1, true, 1}, {1, 3, true, 4}, {3, 3, true, 5}, {2, 1, false, 0}, {1, 4, false, 0}};
  for (const Case& c : cases) {
    r->clamp = 0x77;
    // The filter is in the low byte, the u mode in bits 8-11 and the v mode in bits 12-15. Mode 1
    // wraps and gives 0, mode 3 clamps and gives 1, with v two bits higher in CLAMP: u = 1, v = 3
    // gives 4.
    tex.filterAddressing = 0x02 | c.u << 8 | c.v << 12;
    EXPECT_EQ(_rpPTankSkySetupRenderStateAddress(&d, &tex), c.ok ? TRUE : FALSE) << c.u << c.v;
    EXPECT_EQ(r->clamp, c.ok ? c.clamp : 0x77u) << c.u << c.v;
  }
  EXPECT_TRUE(_rpPTankSkySetupRenderStateAddress(&d, nullptr));
  // The marker is left from the last refused case, so a null texture succeeds without touching
  // CLAMP.
  EXPECT_EQ(r->clamp, 0x77u);
}

TEST_F(PTankSkyTest, ScratchFillsAndCopiesWriteExactlyTheirBytes) {
  constexpr RwUInt32 kMax = 40000;
  // The 64 bytes beyond kMax are a guard zone that shows writes past the end.
  auto* block = static_cast<RwUInt8*>(custom_malloc(kMax + 64, 0x3012F, "test", 0));
  auto* src = static_cast<RwUInt8*>(custom_malloc(kMax + 64, 0x3012F, "test", 0));
  ASSERT_NE(block, nullptr);
  std::mt19937 rng(7);
  for (RwUInt32 i = 0; i < kMax; ++i) src[i] = RwUInt8(rng());
  RwUInt8 pattern[32];
  for (int i = 0; i < 32; ++i) pattern[i] = RwUInt8(0xA0 + i);
  // Nothing, parts of a quadword, whole quadwords, and two lengths above the 16384 bytes of the
  // scratch pad, which cannot pass through it in one piece.
  for (RwUInt32 bytes : {0u, 4u, 12u, 16u, 20u, 100u, 16384u + 48u, kMax}) {
    for (int kind = 0; kind < 5; ++kind) {
      std::memset(block, 0xEE, kMax + 64);
      const RwUInt32 width[5] = {4, 8, 16, 32, 0};
      switch (kind) {
        case 0: {
          RwUInt32 p;
          // The word form takes a value, so it is built from the first four pattern bytes and the
          // check below serves it too.
          std::memcpy(&p, pattern, 4);
          _rptankscrMemSet32(block, bytes, p);
          break;
        }
        case 1: _rptankscrMemSet64(block, bytes, pattern); break;
        case 2: _rptankscrMemSet128(block, bytes, pattern); break;
        case 3: _rptankscrMemSet256(block, bytes, pattern); break;
        default: _rptankscrMemCopy(block, src, bytes); break;
      }
      for (RwUInt32 i = 0; i < bytes; ++i) {
        // The pattern may be cut short: 100 bytes of the 32-byte one are three copies and its
        // first 4 bytes. The copy's width of 0 is never used as a divisor, because kind 4 reads
        // src.
        const RwUInt8 want = kind == 4 ? src[i] : pattern[i % width[kind]];
        if (block[i] != want) {
          ADD_FAILURE() << "kind " << kind << " bytes " << bytes << " at " << i;
          break;
        }
      }
      for (RwUInt32 i = bytes; i < bytes + 64; ++i)
        if (block[i] != 0xEE) {
          ADD_FAILURE() << "kind " << kind << " bytes " << bytes << " wrote past the end at " << i;
          break;
        }
    }
  }
  custom_free(block);
  custom_free(src);
}

TEST_F(PTankSkyTest, CloneTanksCarryOnlyMatricesAndColours) {
  RpAtomic* a = Tank(5, rpPTANKDFLAGPOSITION | rpPTANKDFLAGCOLOR | rpPTANKDFLAGSIZE, rpPTANKSKYFLAGCLONE);
  ASSERT_NE(a, nullptr);
  RpPTankData& d = RpPTankAtomicGetExt(a)->publicData;
  // The position and size asked for are replaced by a matrix, and the colour stays.
  EXPECT_EQ(d.format.dataFlags, rpPTANKDFLAGMATRIX | rpPTANKDFLAGCOLOR);
  EXPECT_EQ(d.format.numClusters, 2);
  EXPECT_EQ(d.clusters[0].data, nullptr);
  EXPECT_EQ(d.clusters[3].data, nullptr);
  const auto* m = reinterpret_cast<const RwMatrix*>(d.clusters[1].data);
  EXPECT_EQ(m[4].flags, 0x20003u);
  EXPECT_EQ(m[4].right.x, 1.0f);
  // Byte 19 is 4 * 4 + 3, the alpha of the fifth and last particle, so the defaults reach the end
  // of the array.
  EXPECT_EQ(d.clusters[4].data[19], 255);
  EXPECT_EQ(RpPTankAtomicSkyGetPreviousBuffer(a, rpPTANKDFLAGMATRIX), d.clusters[1].data);
  EXPECT_EQ(RpPTankAtomicGetExt(a)->cb.render, _rpPTankSkyClonePipeRenderCallBack);
  // Clone and generic together have no path: refused.
  EXPECT_EQ(Tank(5, rpPTANKDFLAGPOSITION, rpPTANKSKYFLAGCLONE | rpPTANKSKYFLAGGENERIC), nullptr);
  TakeError();
}

}  // namespace

namespace {

// The generator family writes the generic family's corners and values, whatever the kinds.
TEST_F(PTankSkyTest, TheGeneratorFamilyGivesTheGenericCornersAndValues) {
  const RwUInt32 P = rpPTANKDFLAGPOSITION;
  const RwUInt32 cases[] = {
      P,
      P | rpPTANKDFLAGUSECENTER | rpPTANKDFLAGCOLOR | rpPTANKDFLAGVTX2TEXCOORDS,
      P | rpPTANKDFLAG2DROTATE | rpPTANKDFLAGVTXCOLOR | rpPTANKDFLAGVTX4TEXCOORDS,
      P | rpPTANKDFLAGSIZE | rpPTANKDFLAGCNSVTXCOLOR | rpPTANKDFLAGCNSVTX2TEXCOORDS,
      P | rpPTANKDFLAGSIZE | rpPTANKDFLAG2DROTATE | rpPTANKDFLAGUSECENTER | rpPTANKDFLAGCNSVTX4TEXCOORDS,
      P | rpPTANKDFLAG2DROTATE | rpPTANKDFLAGUSECENTER | rpPTANKDFLAGNORMAL,
      rpPTANKDFLAGMATRIX | rpPTANKDFLAGCOLOR,
      rpPTANKDFLAGMATRIX | rpPTANKDFLAGUSECENTER | rpPTANKDFLAGVTXCOLOR,
  };
  // Not a multiple of four, so a loop that works in groups has a remainder to handle.
  constexpr RwInt32 kN = 37;
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> real(-2.0f, 2.0f);
  for (RwUInt32 flags : cases) {
    SCOPED_TRACE(flags);
    RpAtomic* a = Tank(kN, flags, rpPTANKSKYFLAGGENERIC);
    ASSERT_NE(a, nullptr);
    RpPTankAtomicExtPrv* t = RpPTankAtomicGetExt(a);
    RpPTankData& d = t->publicData;
    for (RwInt32 k = 0; k < rpPTANKKINDS; ++k) {
      // Kinds the tank does not hold have no array to fill; they are served by the constants set
      // below.
      if (!(d.format.dataFlags & rpPTankKindFlag[k]) || !d.clusters[k].data) continue;
      for (RwInt32 i = 0; i < kN; ++i)
        for (RwInt32 b = 0; b < datasize[k]; b += 4) {
          // Colours take raw random bits, and the other kinds take floats from -2 to 2, which
          // keeps NaNs and infinities out of the comparison.
          const float v = k == 4 || k == 5 ? 0.0f : real(rng);
          RwUInt32 w;
          std::memcpy(&w, &v, 4);
          if (k == 4 || k == 5) w = RwUInt32(rng());
          std::memcpy(d.clusters[k].data + size_t(d.clusters[k].stride) * size_t(i) + size_t(b), &w, 4);
        }
    }
    d.cCenter = {0.25f, -0.5f};
    d.cSize = {1.5f, 0.75f};
    d.cUV[1] = {0.75f, 0.25f};
    d.cColor = {1, 2, 3, 4};
    for (int v = 0; v < 4; ++v) d.cVtxColor[v] = {RwUInt8(10 * v), 20, 30, 40};
    // Unit axes at right angles (0.36 + 0.64 = 1), tilted so that x and z both take part in the
    // corners.
    const RwV3d X{0.6f, 0.0f, -0.8f}, Y{0.0f, 1.0f, 0.0f};
    _rpPTankGENInstanceSelectCB(a);
    // Both selections write the same slots, so the first set must be copied out before the second
    // call replaces it.
    const RpPTankInstanceSlots gen = t->insSlots;
    _rpPTankSkyInstanceSelectCB(a);
    const RpPTankInstanceSlots sky = t->insSlots;
    // If both families chose the same function, the comparison below would prove nothing.
    ASSERT_NE(sky.position, gen.position);
    // Console memory: the scratch pad's channels reach only that.
    const size_t bytes = size_t(kN) * 4 * 16;
    auto* gm = static_cast<RwUInt8*>(custom_malloc(u32(bytes), 0x3012F, "test", 0));
    auto* sm = static_cast<RwUInt8*>(custom_malloc(u32(bytes), 0x3012F, "test", 0));
    struct Span {
      RwUInt8* p;
      size_t n;
      RwUInt8* data() const { return p; }
      bool operator==(const Span& o) const { return std::memcmp(p, o.p, n) == 0; }
    } g{gm, bytes}, s{sm, bytes};
    // Equal filling lets the whole buffers be compared: bytes that neither family writes match,
    // and a stray write by one shows up.
    std::memset(gm, 0xCD, bytes);
    std::memset(sm, 0xCD, bytes);
    // The generic corners are 12 bytes apart and the console's 16, so they are compared corner by
    // corner, with the console's fourth word expected to be zero.
    gen.position(g.data(), 12, &X, &Y, kN, &d);
    sky.position(s.data(), 16, &X, &Y, kN, &d);
    for (RwInt32 v = 0; v < 4 * kN; ++v) {
      ASSERT_EQ(std::memcmp(g.data() + 12 * v, s.data() + 16 * v, 12), 0) << "corner " << v;
      RwUInt32 w;
      std::memcpy(&w, s.data() + 16 * v + 12, 4);
      ASSERT_EQ(w, 0u);
    }
    const std::pair<RpPTankGENInstanceCallBack, RpPTankGENInstanceCallBack> others[] = {
        {gen.uv, sky.uv}, {gen.color, sky.color}, {gen.normals, sky.normals}};
    const RwInt32 strides[] = {8, 4, 12};
    for (int o = 0; o < 3; ++o) {
      if (!others[o].first) {
        // A value the tank does not need has no callback in either family.
        EXPECT_EQ(others[o].second, nullptr);
        continue;
      }
      std::memset(gm, 0xCD, bytes);
      std::memset(sm, 0xCD, bytes);
      others[o].first(g.data(), strides[o], kN, &d);
      others[o].second(s.data(), strides[o], kN, &d);
      EXPECT_TRUE(g == s) << "member " << o;
    }
    custom_free(gm);
    custom_free(sm);
  }
}

}  // namespace
