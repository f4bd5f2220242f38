// Animation hierarchies: the frame chunk, attaching to frames and the matrix update with its
// push/pop parent stack.
#include "platform/vmath.h"
#include "plugins/anim_fixture.h"

namespace {

using rwwrite::HAnimKey;
using rwwrite::HAnimNode;

std::vector<uint8_t> FrameExt(int32_t id, const std::vector<HAnimNode>& nodes = {}, int32_t flags = 0) {
  rwwrite::ChunkWriter w;
  rwwrite::hanimFrameExtension(w, id, nodes, flags);
  return w.bytes();
}

// A clump whose root frame holds a frame per node, each carrying its id (10, 11, ...), the first
// node's frame owning the hierarchy. `parents[i]` is the node under whose frame node i's frame hangs
// (-1: the clump's root frame).
RpClump* ReadClump(const std::vector<int32_t>& nodeFlags, const std::vector<int32_t>& parents, int32_t hflags) {
  rwwrite::Clump c;
  std::vector<HAnimNode> nodes;
  for (size_t i = 0; i < nodeFlags.size(); ++i) nodes.push_back({int32_t(10 + i), int32_t(i), nodeFlags[i]});
  for (size_t i = 0; i < nodeFlags.size(); ++i) {
    rwwrite::Frame f;
    f.parent = parents[i] + 1;
    f.ext = i == 0 ? FrameExt(10, nodes, hflags) : FrameExt(int32_t(10 + i));
    c.frames.push_back(f);
  }
  const std::vector<uint8_t> bytes = rwwrite::clumpFile(c);
  MemStream m(bytes);
  if (!RwStreamFindChunk(m.s, rwID_CLUMP, nullptr, nullptr)) return nullptr;
  return RpClumpStreamRead(m.s);
}

RwFrame* FrameWithId(RwFrame* f, RwInt32 id) {
  if (RpHAnimFrameGetID(f) == id) return f;
  for (RwFrame* c = f->child; c; c = c->next)
    if (RwFrame* r = FrameWithId(c, id)) return r;
  return nullptr;
}

// An animation holding node i still at a translation of (i + 1, 0, 0) turned i quarter turns about z.
RtAnimAnimation* StillPose(int nodes) {
  std::vector<std::vector<HAnimKey>> tracks;
  for (int i = 0; i < nodes; ++i) {
    float a = 0.7853982f * float(i);
    HAnimKey k{0.0f, {0, 0, vm_sinf(a), vm_cosf(a)}, {float(i + 1), 0, 0}};
    HAnimKey k2 = k;
    k2.time = 1.0f;
    tracks.push_back({k, k2});
  }
  return ReadChunk<RtAnimAnimation>(rwwrite::hanimFile(rwwrite::hanimFromTracks(tracks, 1.0f)), rwID_ANIMANIMATION,
                                    RtAnimAnimationStreamRead);
}

RwMatrix Local(RpHAnimHierarchy* h, int i) {
  RwMatrix m;
  RpHAnimKeyFrameApply(&m, rtANIMGETINTERPFRAME(h->currentAnim, i));
  return m;
}

class HAnimTest : public AnimTest {};

TEST_F(HAnimTest, TheFrameChunkCarriesTheHierarchy) {
  RpClump* c = ReadClump({0, 3, 1}, {-1, 0, 0}, 0x3000);
  ASSERT_NE(c, nullptr);
  RwFrame* root = FrameWithId(RpClumpGetFrame(c), 10);
  RpHAnimHierarchy* h = RpHAnimFrameGetHierarchy(root);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->numNodes, 3);
  EXPECT_EQ(h->flags, 0x3000);
  EXPECT_EQ(h->parentFrame, root);
  EXPECT_EQ(h->pNodeInfo[1].nodeID, 11);
  EXPECT_EQ(h->pNodeInfo[1].flags, 3);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(h->pMatrixArray) & 15, 0u);
  RpHAnimHierarchyAttach(h);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(h->pNodeInfo[i].pFrame, FrameWithId(root, 10 + i));

  // Written back through the frame registry: the same sub-chunks the writer made.
  WriteStream w;
  _rwPluginRegistryWriteDataChunks(&frameTKList, w.s, root);
  std::vector<uint8_t> got = w.take();
  std::vector<uint8_t> want = FrameExt(10, {{10, 0, 0}, {11, 1, 3}, {12, 2, 1}}, 0x3000);
  ASSERT_GE(got.size(), 12u);
  EXPECT_EQ(std::vector<uint8_t>(got.begin() + 12, got.end()), want);
  WriteStream w2;
  _rwPluginRegistryWriteDataChunks(&frameTKList, w2.s, FrameWithId(root, 11));
  got = w2.take();
  EXPECT_EQ(std::vector<uint8_t>(got.begin() + 12, got.end()), FrameExt(11));  // 12 bytes: 0x100, id, 0
  RpClumpDestroy(c);
}

TEST_F(HAnimTest, ACorruptFrameChunkFailsTheClump) {
  std::vector<HAnimNode> nodes{{10, 0, 0}};
  std::vector<std::vector<uint8_t>> bad;
  bad.push_back(FrameExt(10, nodes));
  bad.back()[12] = 1;  // version 0x101
  bad.push_back(FrameExt(10, nodes));
  bad.back()[20] = 0xFF, bad.back()[21] = 0xFF, bad.back()[22] = 0xFF, bad.back()[23] = 0x0F;  // node count
  std::vector<uint8_t> cut = FrameExt(10, nodes);
  cut.erase(cut.end() - 4, cut.end());
  cut[4] -= 4;  // a sub-chunk that ends inside its last node
  bad.push_back(cut);
  for (const auto& ext : bad) {
    rwwrite::Clump c;
    c.frames[0].ext = ext;
    const std::vector<uint8_t> bytes = rwwrite::clumpFile(c);
    MemStream m(bytes);
    ASSERT_TRUE(RwStreamFindChunk(m.s, rwID_CLUMP, nullptr, nullptr));
    EXPECT_EQ(RpClumpStreamRead(m.s), nullptr);
    EXPECT_NE(TakeError().errorCode, E_RW_NOERROR);
  }
}

TEST_F(HAnimTest, MatricesComposeThroughThePushPopStack) {
  // R (0) with leaves A (3) and B (1); then R (0), K (2) with leaves D (3), E (1), then leaf F (1).
  struct Case {
    std::vector<int32_t> flags;
    std::vector<int32_t> parents;
    std::vector<int> parentNode;  // the node whose matrix each node's is composed under, -1 = base
  } cases[] = {
      {{0, 3, 1}, {-1, 0, 0}, {-1, 0, 0}},
      {{0, 2, 3, 1, 1}, {-1, 0, 1, 1, 0}, {-1, 0, 1, 1, 0}},
  };
  for (const Case& k : cases) {
    RpClump* c = ReadClump(k.flags, k.parents, 0);
    ASSERT_NE(c, nullptr);
    RwFrame* top = RpClumpGetFrame(c);
    RwFrame* owner = FrameWithId(top, 10);
    // The clump's root frame stands somewhere: node matrices hang under it.
    RwV3d move{5, 6, 7};
    RwFrameTranslate(top, &move, rwCOMBINEREPLACE);
    RpHAnimHierarchy* h = RpHAnimFrameGetHierarchy(owner);
    RtAnimAnimation* a = StillPose(int(k.flags.size()));
    ASSERT_TRUE(RtAnimInterpolatorSetCurrentAnim(h->currentAnim, a));
    ASSERT_TRUE(RpHAnimHierarchyUpdateMatrices(h));
    RwMatrix base = *RwFrameGetLTM(top);
    for (size_t i = 0; i < k.flags.size(); ++i) {
      const RwMatrix& parent = k.parentNode[i] < 0 ? base : h->pMatrixArray[k.parentNode[i]];
      ExpectMatrixNear(h->pMatrixArray[i], Mul(Local(h, int(i)), parent));
    }
    RtAnimAnimationDestroy(a);
    RpClumpDestroy(c);
  }
}

TEST_F(HAnimTest, FlagsChooseWhichFrameMatricesAreWritten) {
  for (RwInt32 flags : {0x1000, 0x3000, 0x5000 | 0x2000}) {
    RpClump* c = ReadClump({0, 1}, {-1, 0}, flags);
    ASSERT_NE(c, nullptr);
    RwFrame* top = RpClumpGetFrame(c);
    _rwFrameSyncDirty();
    RwV3d move{0, 0, 9};
    RwFrameTranslate(top, &move, rwCOMBINEREPLACE);
    RwMatrix base = *RwFrameGetLTM(top);
    _rwFrameSyncDirty();
    RwFrame* owner = FrameWithId(top, 10);
    RwFrame* leaf = FrameWithId(top, 11);
    RpHAnimHierarchy* h = RpHAnimFrameGetHierarchy(owner);
    RpHAnimHierarchyAttach(h);
    _rwFrameSyncDirty();
    RtAnimAnimation* a = StillPose(2);
    RtAnimInterpolatorSetCurrentAnim(h->currentAnim, a);
    RwMatrix ltmBefore = leaf->ltm;
    RpHAnimHierarchyUpdateMatrices(h);
    ExpectMatrixNear(leaf->modelling, (flags & 0x1000) ? Local(h, 1) : leaf->modelling);
    if (flags & 0x2000) {
      // World matrices written directly: with local-space matrices composed with the base.
      ExpectMatrixNear(leaf->ltm, (flags & 0x4000) ? Mul(h->pMatrixArray[1], base) : h->pMatrixArray[1]);
      EXPECT_TRUE(leaf->object.privateFlags & rwFRAMEPRIVATESUBTREESYNCOBJ);
      EXPECT_FALSE(leaf->object.privateFlags & rwFRAMEPRIVATESUBTREESYNCLTM);
      EXPECT_EQ(top->object.privateFlags & 3, rwFRAMEPRIVATEHIERARCHYSYNCOBJ);
    } else {
      // Local matrices only: the frames are queued and synchronised later.
      ExpectMatrixNear(leaf->ltm, ltmBefore);
      EXPECT_TRUE(top->object.privateFlags & rwFRAMEPRIVATEHIERARCHYSYNCLTM);
      _rwFrameSyncDirty();
      ExpectMatrixNear(*RwFrameGetLTM(leaf), h->pMatrixArray[1]);
    }
    _rwFrameSyncDirty();
    RtAnimAnimationDestroy(a);
    RpClumpDestroy(c);
  }
}

TEST_F(HAnimTest, NodesWithoutFramesStillGetMatricesAndUnbalancedArraysStayInBounds) {
  // Ids that no frame carries, and flags that pop an empty stack and push past its depth.
  std::vector<RwInt32> ids(40);
  std::vector<RwUInt32> flags(40, rpHANIMPUSHPARENTMATRIX);
  for (int i = 0; i < 40; ++i) ids[size_t(i)] = 100 + i;
  flags[0] = rpHANIMPOPPARENTMATRIX;
  RpHAnimHierarchy* h = RpHAnimHierarchyCreate(40, flags.data(), ids.data(), 0, rpHANIMSTDKEYFRAMESIZE);
  ASSERT_NE(h, nullptr);
  RwFrame* f = RwFrameCreate();
  h->parentFrame = f;
  RpHAnimHierarchyAttach(h);
  RtAnimAnimation* a = StillPose(40);
  ASSERT_TRUE(RtAnimInterpolatorSetCurrentAnim(h->currentAnim, a));
  EXPECT_TRUE(RpHAnimHierarchyUpdateMatrices(h));
  for (int i = 0; i < 40; ++i) EXPECT_EQ(h->pNodeInfo[i].pFrame, nullptr);
  // The first node pops an empty stack: the next starts from the base again; then each pushes.
  ExpectMatrixNear(h->pMatrixArray[1], Local(h, 1));
  ExpectMatrixNear(h->pMatrixArray[39], Mul(Local(h, 39), h->pMatrixArray[38]));
  h->parentFrame = nullptr;
  RpHAnimHierarchyDestroy(h);
  RwFrameDestroy(f);
  RtAnimAnimationDestroy(a);
}

TEST_F(HAnimTest, KeyframesTooSmallForTheStandardOnePoseEveryNodeAsACleared) {
  // A hierarchy made (or read from a stream) for keyframes smaller than the standard one, updated
  // before any animation: no slot is read past its end, and each node is posed unrotated at its
  // parent's origin.
  for (RwInt32 size : {0, 4, 32}) {
    std::vector<RwInt32> ids{1, 2, 3};
    std::vector<RwUInt32> flags(3, 0);
    RpHAnimHierarchy* h = RpHAnimHierarchyCreate(3, flags.data(), ids.data(), 0, size);
    ASSERT_NE(h, nullptr) << size;
    RwFrame* f = RwFrameCreate();
    h->parentFrame = f;
    RpHAnimHierarchyAttach(h);
    EXPECT_TRUE(RpHAnimHierarchyUpdateMatrices(h));
    RwMatrix identity;
    RwMatrixSetIdentity(&identity);
    for (int i = 0; i < 3; ++i) ExpectMatrixNear(h->pMatrixArray[i], identity);
    h->parentFrame = nullptr;
    RpHAnimHierarchyDestroy(h);
    RwFrameDestroy(f);
  }
}

TEST_F(HAnimTest, ACopiedFrameGetsItsOwnHierarchy) {
  RpClump* c = ReadClump({0, 1}, {-1, 0}, 0x1000);
  ASSERT_NE(c, nullptr);
  RwFrame* owner = FrameWithId(RpClumpGetFrame(c), 10);
  RpHAnimHierarchy* h = RpHAnimFrameGetHierarchy(owner);
  RpHAnimHierarchyAttach(h);
  RpClump* k = RpClumpClone(c);
  ASSERT_NE(k, nullptr);
  RwFrame* copy = FrameWithId(RpClumpGetFrame(k), 10);
  RpHAnimHierarchy* hk = RpHAnimFrameGetHierarchy(copy);
  ASSERT_NE(hk, nullptr);
  EXPECT_NE(hk, h);
  EXPECT_EQ(hk->parentFrame, copy);
  EXPECT_EQ(hk->numNodes, 2);
  EXPECT_EQ(hk->pNodeInfo[1].nodeID, 11);
  EXPECT_EQ(hk->pNodeInfo[1].pFrame, nullptr);
  EXPECT_EQ(RpHAnimFrameGetID(FrameWithId(RpClumpGetFrame(k), 11)), 11);
  RpClumpDestroy(k);
  RpClumpDestroy(c);
}

}  // namespace
