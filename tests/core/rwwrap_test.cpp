// The engine-stream reader: requests, the driver step, the worker in the vertical-sync wait, the
// frame in which results arrive, and a pack of models read end to end through the game's frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/h_cdvd.h"
#include "core/h_rwwrap.h"
#include "core/vost.h"
#include "core/vostharness.h"
#include "core/vostroot.h"
#include "core/vosttask.h"
#include "engine/core/rwcore.h"
#include "platform/kernel/kernel.h"
#include "rwwrite/samples.h"

namespace {

const std::string kDisc = std::string(VOST_BINARY_DIR) + "/disc";

// Memory streams over bytes the test keeps.
struct Stream {
  std::vector<uint8_t> bytes;
  RwMemory mem{};
  RwStream* s = nullptr;
  explicit Stream(std::vector<uint8_t> b, RwUInt32 chunk) : bytes(std::move(b)) {
    mem = {bytes.data(), RwUInt32(bytes.size())};
    s = RwStreamOpen(rwSTREAMMEMORY, rwSTREAMREAD, &mem);
    if (chunk) RwStreamFindChunk(s, chunk, nullptr, nullptr);
  }
  ~Stream() { RwStreamClose(s, nullptr); }
};

class ReaderTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(vostHarnessUp({.root = false, .disc = kDisc.c_str()})); }
  void TearDown() override { vostHarnessDown(); }
  // The reader's part of one frame: the worker runs only between the flip and the suspension.
  static void frame() {
    H_CDvdSeq();
    H_RWWRAP_RESUME();
    H_RwTextureReadControl();
    ee_wait_vsync();
    H_RWWRAP_SUSPEND();
  }
};

TEST_F(ReaderTest, ResultsArriveInTheNextFrameAndFollowingRequestsRunInTheSameWait) {
  Stream a(rwwrite::clumpFile(rwwrite::sampleCube()), rwID_CLUMP);
  Stream b(rwwrite::clumpFile(rwwrite::sampleLamp()), rwID_CLUMP);
  Stream c(rwwrite::clumpFile(rwwrite::sampleCube()), rwID_CLUMP);
  RwWrapReq* ra = __H_ReqRwWrapRead(RWWRAP_CLUMP, nullptr, nullptr, 0, a.s);
  RwWrapReq* rb = __H_ReqRwWrapRead(RWWRAP_CLUMP, nullptr, nullptr, 0, b.s);
  RwWrapReq* rc = __H_ReqRwWrapRead(RWWRAP_CLUMP, nullptr, nullptr, 0, c.s);
  ASSERT_NE(ra, nullptr);
  EXPECT_EQ(ra->state, RWWRAP_ST_QUEUED);
  s32 done = 7;
  RwStream* extra = nullptr;
  EXPECT_EQ(__H_SyncRwWrap(ra, &done, &extra), nullptr);  // not done: stays queued
  EXPECT_EQ(done, 0);
  EXPECT_EQ(H_ClumpStreamReadIng(), 1);
  // The driver hands the first over; until the vertical-sync wait it is being parsed.
  H_CDvdSeq();
  H_RWWRAP_RESUME();
  H_RwTextureReadControl();
  EXPECT_EQ(ra->state, RWWRAP_ST_PARSING);
  EXPECT_EQ(rb->state, RWWRAP_ST_QUEUED);
  EXPECT_EQ(H_ClumpStreamReadIng(), 0);
  H_RwTextureReadControl();  // a second step only counts the frames it saw the parse
  EXPECT_EQ(ra->framesParsing, 1);
  ee_wait_vsync();
  H_RWWRAP_SUSPEND();
  // The worker went on through the two after it in the same wait.
  for (RwWrapReq* r : {ra, rb, rc}) EXPECT_EQ(r->state, RWWRAP_ST_DONE);
  auto* cube = static_cast<RpClump*>(__H_SyncRwWrap(ra, &done, &extra));
  EXPECT_EQ(done, 1);
  ASSERT_NE(cube, nullptr);
  EXPECT_EQ(extra, a.s);
  EXPECT_EQ(RpClumpGetNumAtomics(cube), 1);
  auto* lamp = static_cast<RpClump*>(__H_SyncRwWrap(rb, &done, nullptr));
  ASSERT_NE(lamp, nullptr);
  // Built with the automatic update off, queued on the main thread by the sync.
  EXPECT_NE(RwFrameDirty(RpClumpGetFrame(lamp)), 0);
  RpClumpDestroy(cube);
  RpClumpDestroy(lamp);
  RpClumpDestroy(static_cast<RpClump*>(__H_SyncRwWrap(rc, &done, nullptr)));
  EXPECT_EQ(TopRwTextureReadCb.next, nullptr);
}

TEST_F(ReaderTest, ARawBlockRequestReadsTheBlockAndNothingAfterIt) {
  std::vector<uint8_t> bytes(100);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i);
  Stream s(bytes, 0);
  uint8_t block[40] = {};
  RwWrapReq* r = __H_ReqRwWrapRead(RWWRAP_RAW, nullptr, nullptr, 0, s.s, block, sizeof(block));
  frame();
  s32 done = 0;
  RwStream* extra = nullptr;
  EXPECT_EQ(reinterpret_cast<uintptr_t>(__H_SyncRwWrap(r, &done, &extra)), 40u);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(extra, s.s);
  EXPECT_EQ(block[39], 39);
  EXPECT_EQ(s.s->Type.memory.position, 40u);
}

TEST_F(ReaderTest, ARequestWithADiscPathWaitsForItsFileAndReleasesIt) {
  RwWrapReq* r = __H_ReqRwWrapRead(RWWRAP_TEXTURE, "none", rwwrite::kSamplePackPath, 1);
  ASSERT_NE(r, nullptr);
  frame();
  EXPECT_EQ(r->state, RWWRAP_ST_DISC);
  ASSERT_NE(r->cdvd, nullptr);
  int frames = 1;
  while (r->state != RWWRAP_ST_DONE && frames < 100) {
    frame();
    ++frames;
  }
  ASSERT_EQ(r->state, RWWRAP_ST_DONE);
  EXPECT_EQ(r->cdvd, nullptr);  // released by the worker after the parse
  s32 done = 0;
  EXPECT_EQ(__H_SyncRwWrap(r, &done, nullptr), nullptr);  // no texture of that name
  EXPECT_EQ(done, 1);
}

TEST_F(ReaderTest, AFullPoolRefusesTheNextRequestAndItsPollEnds) {
  std::vector<RwWrapReq*> reqs;
  for (u32 i = 0; i < RWWRAP_POOL; ++i) reqs.push_back(__H_ReqRwWrapRead(99, nullptr));
  for (RwWrapReq* r : reqs) ASSERT_NE(r, nullptr);
  testing::internal::CaptureStderr();
  RwWrapReq* extra = __H_ReqRwWrapRead(RWWRAP_TEXTURE, "more");
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(extra, nullptr);
  EXPECT_NE(err.find("vost: engine-stream reader"), std::string::npos);
  s32 done = 0;
  EXPECT_EQ(__H_SyncRwWrap(nullptr, &done, nullptr), nullptr);
  EXPECT_EQ(done, 1);
  // Kinds past 8 do nothing but finish; the slots come back when they are polled.
  frame();
  for (RwWrapReq* r : reqs) {
    s32 d = 0;
    __H_SyncRwWrap(r, &d, nullptr);
    EXPECT_EQ(d, 1);
  }
  EXPECT_NE(__H_ReqRwWrapRead(RWWRAP_TEXTURE, "again"), nullptr);
}

// ---------------------------------------------------------------- end to end

struct EndToEnd {
  int state = 0;
  CDvdReadReq* pack = nullptr;
  RwMemory worldMem{}, clumpMem{};
  RwStream* worldStream = nullptr;
  RwStream* clumpStream = nullptr;
  RwWrapReq* worldReq = nullptr;
  RwWrapReq* clumpReq = nullptr;
  s32 queuedAt = -1;
  s32 worldAt = -1, clumpAt = -1;
  RpWorld* world = nullptr;
  RpClump* clump = nullptr;
  bool dirtyAtSync = false;
  bool autoUpdateAtSync = false;
};
EndToEnd e2e;

RwStream* open(const char* path, RwMemory* mem, RwUInt32 chunk) {
  u32 size = 0;
  u8* data = H_NameToPtrCDvd(path, &size);
  if (!data) return nullptr;
  *mem = {data, size};
  RwStream* s = RwStreamOpen(rwSTREAMMEMORY, rwSTREAMREAD, mem);
  if (s && !RwStreamFindChunk(s, chunk, nullptr, nullptr)) {
    RwStreamClose(s, nullptr);
    return nullptr;
  }
  return s;
}

ProcWord loaderProc(ProcessRecord*) {
  EndToEnd& e = e2e;
  switch (e.state) {
    case 0:
      e.pack = H_ReqCDvdRead(rwwrite::kSamplePackPath, 1);
      e.state = 1;
      break;
    case 1:
      if (!H_ReqCdvdReadSync(e.pack)) break;
      e.worldStream = open("3D/ETC/PACK/ROOM.BSP", &e.worldMem, rwID_WORLD);
      e.clumpStream = open("3D/ETC/PACK/LAMP.DFF", &e.clumpMem, rwID_CLUMP);
      e.worldReq = __H_ReqRwWrapRead(RWWRAP_WORLD, nullptr, nullptr, 0, e.worldStream);
      e.clumpReq = __H_ReqRwWrapRead(RWWRAP_CLUMP, nullptr, nullptr, 0, e.clumpStream);
      e.queuedAt = vostGameTickCount;
      e.state = 2;
      break;
    case 2: {
      s32 done = 0;
      RwStream* s = nullptr;
      if (e.worldAt < 0) {
        void* w = __H_SyncRwWrap(e.worldReq, &done, &s);
        if (done) {
          e.world = static_cast<RpWorld*>(w);
          e.worldAt = vostGameTickCount;
          RwStreamClose(s, nullptr);
        }
      }
      if (e.clumpAt < 0) {
        void* c = __H_SyncRwWrap(e.clumpReq, &done, &s);
        if (done) {
          e.clump = static_cast<RpClump*>(c);
          e.clumpAt = vostGameTickCount;
          e.autoUpdateAtSync = RwFrameListGetAutoUpdate();
          e.dirtyAtSync = e.clump && RwFrameDirty(RpClumpGetFrame(e.clump));
          RwStreamClose(s, nullptr);
        }
      }
      if (e.worldAt >= 0 && e.clumpAt >= 0) {
        H_CDvdFree(e.pack);
        e.state = 3;
      }
      break;
    }
    default:
      break;
  }
  return PROC_CONTINUE;
}

TEST(ReaderEndToEnd, APackOfModelsIsReadThroughTheDiscQueueAndTheReaderThread) {
  ASSERT_TRUE(vostHarnessUp({.disc = kDisc.c_str()}));
  e2e = EndToEnd{};
  ASSERT_NE(startProcess("engine3d loader", 2000, loaderProc, nullptr, nullptr), nullptr);
  for (int i = 0; i < 200 && e2e.state != 3; ++i) Idle();
  ASSERT_EQ(e2e.state, 3);
  ASSERT_NE(e2e.world, nullptr);
  ASSERT_NE(e2e.clump, nullptr);
  // Queued in one frame, built in its idle time at the earliest, handed out in a later frame.
  EXPECT_GT(e2e.worldAt, e2e.queuedAt);
  EXPECT_GT(e2e.clumpAt, e2e.queuedAt);
  // Synchronised on the main thread: its hierarchy was queued there, with the update switched on.
  EXPECT_TRUE(e2e.autoUpdateAtSync);
  EXPECT_TRUE(e2e.dirtyAtSync);
  RwFrame* head = RpClumpGetFrame(e2e.clump)->child;
  ASSERT_NE(head, nullptr);
  Idle();  // the camera's update in the next frame synchronises the queued hierarchy
  EXPECT_EQ(RwFrameDirty(RpClumpGetFrame(e2e.clump)), 0);
  EXPECT_EQ(RwFrameGetLTM(head)->pos.y, 3.0f);
  EXPECT_EQ(RpClumpGetNumAtomics(e2e.clump), 2);
  // The world: two sectors split across x, each with its floor slab and tiles and a cube.
  std::vector<RpWorldSector*> ss;
  RpWorldForAllWorldSectors(
      e2e.world, [](RpWorldSector* s, void* d) { static_cast<std::vector<RpWorldSector*>*>(d)->push_back(s); return s; },
      &ss);
  ASSERT_EQ(ss.size(), 2u);
  EXPECT_EQ(ss[0]->numTriangles, 24 + 2 * 200);  // the slab, the cube, and 10 x 20 floor tiles
  EXPECT_NE(ss[1]->mesh, nullptr);
  RpClumpDestroy(e2e.clump);
  RpWorldDestroy(e2e.world);
  vostHarnessDown();
}

}  // namespace
