// The DMA packet manager and its dispatcher: packets built in the scratch pad and copied out into
// the current buffer, referenced records and their release, the double buffer, texture-upload gates
// and flips at vertical blank.
#include <cstring>

#include "device_fixture.h"
#include "core/memory.h"
#include "engine/ps2/skyrender.h"

namespace {

const u32* qwAt(u32 address) { return ee_ptr<const u32>(address); }

TEST_F(DeviceTest, APacketIsWrittenInTheScratchPadAndCopiedOutIntoTheBuffer) {
  _rwDMAClosePkt();
  ASSERT_TRUE(_rwDMAOpenVIFPkt(rwDMAPKTDIRECT, 2));
  EXPECT_EQ(_rwDMAPktPtr & 0xFFFFC000u, EE_SPR_BASE);  // writers fill the scratch pad
  const u32 base = rwDMAPktRealBase;
  EXPECT_EQ(base % 128, 0u);
  EXPECT_GE(base, rwDMADmaBufs[rwDMACurrentBuf]);
  EXPECT_LT(base, rwDMADmaBufs[rwDMACurrentBuf] + rwDMADmaBufSize);
  rwDMAPktPut(0x00008001u, 0x10000000u, 0xE, 0);
  rwDMAPktPut64(0x1234, GS_LABEL);
  _rwDMAClosePkt();
  // DMA CNT + DIRECT header of the two GS quadwords, the quadwords, and the end of the chain.
  const u32* q = qwAt(base);
  EXPECT_EQ(q[0], 0x10000002u);
  EXPECT_EQ(q[3], 0x50000002u);
  EXPECT_EQ(q[4], 0x00008001u);
  EXPECT_EQ(q[8], 0x1234u);
  EXPECT_EQ(q[10], u32(GS_LABEL));
  EXPECT_EQ(q[12], 0x70000000u);
  EXPECT_EQ(q[14], 0x06000000u);  // PATH3 released at the end
  // A DIRECT block that receives nothing leaves no header.
  ASSERT_TRUE(_rwDMAOpenVIFPkt(rwDMAPKTDIRECT, 2));
  const u32 empty = rwDMAPktRealBase;
  ASSERT_TRUE(_rwDMAOpenVIFPkt(0, 1));
  rwDMAPktPut(0x10000000u, 0, 0, 0x01020304u);  // an empty DMA CNT with a marker in its VIF half
  _rwDMAClosePkt();
  EXPECT_EQ(qwAt(empty)[3], 0x01020304u);
  // Nothing reaches the GS until the buffer is handed over.
  record();
  EXPECT_TRUE(written(GS_LABEL).empty());
  flush();
  EXPECT_EQ(written(GS_LABEL), std::vector<u64>{0x1234});
}

TEST_F(DeviceTest, PacketsLargerThanTheScratchPadHalfOrABufferAreRefused) {
  EXPECT_FALSE(_rwDMAOpenVIFPkt(0, 600));
  EXPECT_FALSE(_rwDMAOpenVIFPkt(0, 40000));
  EXPECT_FALSE(_rwDMAOpenGIFPkt(40000));
  // Many packets in a row spill over control blocks and buffers without losing one.
  record();
  for (u32 i = 0; i < 3000; ++i) putRegister(GS_LABEL, i);
  flush();
  std::vector<u64> got = written(GS_LABEL);
  ASSERT_EQ(got.size(), 3000u);
  for (u32 i = 0; i < 3000; ++i) ASSERT_EQ(got[i], i);
}

struct alignas(16) Record {
  rwDMARefCounts counts;
  u32 pad[2];
};

TEST_F(DeviceTest, ReferencesAreReleasedWhenTheDispatcherPassesTheirTransfers) {
  auto* rec = static_cast<Record*>(custom_calloc(1, sizeof(Record), 0x40000, "test", __LINE__));
  putRegister(GS_LABEL, 1);
  rec->counts.inFlight = 70000;
  rec->counts.inThisBuffer = 70000;
  _rwDMAAddPURef(rec);
  const u32 ctrl = rwDMABufCtrlPtr;
  _rwDMAClosePkt();
  // The packet's entry, then releases of 65535 and 4465.
  const u32* e = qwAt(ctrl);
  EXPECT_EQ(e[0], rwDMAPKTVIF);
  EXPECT_EQ(e[2], 0x42u | 65535u << 12);
  EXPECT_EQ(e[3], ee_addr(rec));
  EXPECT_EQ(e[4], 0x42u | 4465u << 12);
  EXPECT_EQ(rec->counts.inThisBuffer, 0u);
  EXPECT_EQ(rec->counts.inFlight, 70000);  // still queued
  flush();
  EXPECT_EQ(rec->counts.inFlight, 0);
  custom_free(rec);
}

TEST_F(DeviceTest, TheThousandAndTwentyFourthReferenceReleasesTheOldestHalfAtOnce) {
  auto* recs = static_cast<Record*>(custom_calloc(1024, sizeof(Record), 0x40000, "test", __LINE__));
  putRegister(GS_LABEL, 1);
  for (int i = 0; i < 1023; ++i) {
    recs[i].counts.inThisBuffer = 1;
    _rwDMAAddPURef(&recs[i]);
  }
  EXPECT_EQ(recs[0].counts.inThisBuffer, 1u);
  recs[1023].counts.inThisBuffer = 1;
  _rwDMAAddPURef(&recs[1023]);
  for (int i = 0; i < 512; ++i) ASSERT_EQ(recs[i].counts.inThisBuffer, 0u) << i;
  for (int i = 512; i < 1024; ++i) ASSERT_EQ(recs[i].counts.inThisBuffer, 1u) << i;
  EXPECT_EQ((rwDMAPURefEnd - rwDMAPURefStart + 1024) % 1024, 512);
  _rwDMAClosePkt();
  for (int i = 512; i < 1024; ++i) ASSERT_EQ(recs[i].counts.inThisBuffer, 0u) << i;
  flush();
  custom_free(recs);
}

TEST_F(DeviceTest, TheBuffersAlternateAndTheDispatcherSendsTheOneHandedOver) {
  flush();
  const s32 first = rwDMACurrentBuf;
  putRegister(GS_LABEL, 7);
  const u32 start = rwDMADmaBufs[first];
  record();
  flush();
  EXPECT_EQ(rwDMACurrentBuf, first ^ 1);
  EXPECT_EQ(rwDMADispatchPtr, rwDMADispatchEnd);  // all sent
  EXPECT_GT(rwDMADispatchEnd, start);
  EXPECT_EQ(rwDMABufCtrlPtr, rwDMADmaBufs[first ^ 1]);
  EXPECT_EQ(written(GS_LABEL), std::vector<u64>{7});
}

TEST_F(DeviceTest, AnImageUploadWaitsForItsGateInTheVIFStream) {
  flush();
  // VIF: LABEL 1, the upload's gate, LABEL 3. The upload's chain carries LABEL 2 on PATH3, which
  // stays masked until VIF1 reaches the gate.
  putRegister(GS_LABEL, 1);
  ASSERT_TRUE(_rwDMAAddImageUpload(FALSE, 3));
  const u32 area = _rwDMAAsyncPktPtr & ~0x30000000u;
  EXPECT_EQ(area, rwDMAAsyncPktRealBase);
  u32* a = ee_ptr<u32>(area);
  const u32 chain[12] = {0x10000002u, 0, 0, 0, 0x00008001u, 0x10000000u, 0xE, 0, 2, 0, u32(GS_LABEL), 0};
  std::memcpy(a, chain, sizeof chain);
  _rwDMAAsyncPktPtr = (area + 48) | 0x30000000u;
  EXPECT_EQ(std::memcmp(ee_ptr<void>(_rwDMAGateSlot), rwDMAANull, 16), 0);
  putRegister(GS_LABEL, 3);
  const u32 ctrl = rwDMABufCtrlPtr;
  _rwDMAClosePkt();
  EXPECT_EQ(qwAt(ctrl)[0], 0u);  // written once the copy-out is known complete
  record();
  flush();
  EXPECT_EQ(written(GS_LABEL), (std::vector<u64>{1, 2, 3}));
  EXPECT_EQ(qwAt(ctrl)[0], 0x1121u);
  EXPECT_EQ(qwAt(ctrl)[2], 0x122u);
  EXPECT_EQ(qwAt(ctrl)[3], area);
}

TEST_F(DeviceTest, ASpeculativeUploadMovesThePreviousGateToAFlushingOne) {
  putRegister(GS_LABEL, 1);
  ASSERT_TRUE(_rwDMAAddImageUpload(FALSE, 2));
  const u32 firstGate = _rwDMAGateSlot;
  // The quadword before the gate slot is the flushing gate of the first upload.
  EXPECT_EQ(std::memcmp(ee_ptr<u8>(firstGate) - 16, rwDMAFlushAGateFlush, 16), 0);
  ASSERT_TRUE(_rwDMAAddImageUpload(TRUE, 2));
  EXPECT_EQ(std::memcmp(ee_ptr<void>(firstGate), rwDMAFlushAGate, 16), 0);
  EXPECT_EQ(std::memcmp(ee_ptr<u8>(_rwDMAGateSlot) - 16, rwDMAAFlush, 16), 0);
  EXPECT_EQ(std::memcmp(ee_ptr<void>(_rwDMAGateSlot), rwDMAANull, 16), 0);
  // No upload was written into the parallel chain: send the VIF side alone.
  _rwDMAAsyncPktPtr = rwDMAAsyncPktRealBase = 0;
  _rwDMAClosePkt();
}

TEST_F(DeviceTest, AFlipIsPerformedAtTheVerticalBlankAfterItsBufferIsSent) {
  flush();
  SkyFlipData* fd = _rwDMAFlipData;
  ee_wait_vsync();
  const u64 before = gs_priv_read(GS_DISPFB2);
  ASSERT_EQ(before, fd->db.disp[0].dispfb);
  _rwDMAReqFlip(fd, 1);
  EXPECT_EQ(_rwDMANumFlipsInQueue, 1);
  _rwDMAWaitQueue();  // the next frame's camera begin hands the buffer over
  EXPECT_EQ(_rwDMAFlipPending, 1);
  EXPECT_EQ(_rwDMANumFlipsInQueue, 0);
  EXPECT_EQ(gs_priv_read(GS_DISPFB2), before);  // not before the blank
  ee_wait_vsync();
  EXPECT_EQ(_rwDMAFlipPending, 0);
  EXPECT_EQ(gs_priv_read(GS_DISPFB2), fd->db.disp[1].dispfb);
  EXPECT_EQ(gs_priv_read(GS_DISPFB1), fd->circuit1[1][0]);
  // Two flips without a wait between them: the second hands the first one's buffer over itself.
  const s32 buf = rwDMACurrentBuf;
  _rwDMAReqFlip(fd, 0);
  _rwDMAReqFlip(fd, 1);
  EXPECT_EQ(rwDMACurrentBuf, buf ^ 1);
  EXPECT_EQ(_rwDMAFlipPending, 1);
  ee_wait_vsync();
  _rwDMAWaitQueue();
  ee_wait_vsync();
  EXPECT_EQ(gs_priv_read(GS_DISPFB2), fd->db.disp[1].dispfb);
}

}  // namespace
