// The sample figure: its skin, its hierarchy and its animations, played and skinned on the host the
// way the skinning pipeline does (weights by bone matrices by skin-to-bone matrices).
#include "plugins/anim_fixture.h"
#include "rwwrite/figure.h"

namespace {

struct Figure {
  std::vector<uint8_t> bytes = rwwrite::clumpFile(rwwrite::figureClump());
  RpClump* clump = nullptr;
  RpAtomic* atomic = nullptr;
  RpHAnimHierarchy* h = nullptr;
  RtAnimAnimation* anim = nullptr;
  explicit Figure(const rwwrite::HAnimAnimation& a) {
    MemStream s(bytes);
    if (!RwStreamFindChunk(s.s, rwID_CLUMP, nullptr, nullptr) || !(clump = RpClumpStreamRead(s.s))) return;
    atomic = rwLLLinkGetData(rwLinkListGetFirstLLLink(&clump->atomicList), RpAtomic, inClumpLink);
    h = RpHAnimFrameGetHierarchy(RpClumpGetFrame(clump)->child);
    RpSkinAtomicSetHAnimHierarchy(atomic, h);
    RpHAnimHierarchyAttach(h);
    anim = ReadChunk<RtAnimAnimation>(rwwrite::hanimFile(a), rwID_ANIMANIMATION, RtAnimAnimationStreamRead);
    RtAnimInterpolatorSetCurrentAnim(h->currentAnim, anim);
  }
  ~Figure() {
    if (anim) RtAnimAnimationDestroy(anim);
    if (clump) RpClumpDestroy(clump);
  }
  // A vertex as the skinning pipeline places it (in the hierarchy's space). The weights carry
  // bone slots in their low bits: a few ulps, below the tolerances used here.
  RwV3d Skinned(int v) {
    RpSkin* skin = RpSkinGeometryGetSkin(atomic->geometry);
    const RwV3d& p = atomic->geometry->morphTarget[0].verts[v];
    const RwReal* w = &skin->vertexBoneWeights[v].w0;
    RwV3d out{0, 0, 0};
    for (int j = 0; j < 4; ++j) {
      if (w[j] == 0.0f) continue;
      int bone = int(skin->vertexBoneIndices[v] >> (8 * j)) & 0xFF;
      RwMatrix m = Mul(skin->skinToBoneMatrices[bone], h->pMatrixArray[bone]);
      RwV3d q;
      RwV3dTransformPoint(&q, &p, &m);
      out.x += w[j] * q.x, out.y += w[j] * q.y, out.z += w[j] * q.z;
    }
    return out;
  }
};

class FigureTest : public AnimTest {};

TEST_F(FigureTest, TheBindPoseLeavesEveryVertexInPlace) {
  // A still animation of the bind pose: every bone at its joint, unturned.
  rwwrite::HAnimAnimation still = rwwrite::figureAnimation({0.0f, 1.0f}, [](int, float, std::array<float, 3>*) { return 0.0f; }, 1.0f);
  for (auto& k : still.keys) k.t = rwwrite::figureLocalJoint(int(&k - &still.keys[0]) % 11);
  Figure f(still);
  ASSERT_NE(f.clump, nullptr);
  ASSERT_NE(f.h, nullptr);
  EXPECT_EQ(f.h->numNodes, 11);
  EXPECT_EQ(RpSkinAtomicGetHAnimHierarchy(f.atomic), f.h);
  for (int i = 0; i < f.h->numNodes; ++i) ASSERT_NE(f.h->pNodeInfo[i].pFrame, nullptr) << i;
  RpHAnimHierarchyUpdateMatrices(f.h);
  // The hierarchy hangs under the clump's root frame at the origin: node matrices are joints.
  EXPECT_NEAR(f.h->pMatrixArray[2].pos.y, 1.65f, 1e-5f);
  EXPECT_NEAR(f.h->pMatrixArray[10].pos.x, -0.1f, 1e-5f);
  for (int v = 0; v < f.atomic->geometry->numVertices; ++v) {
    const RwV3d& p = f.atomic->geometry->morphTarget[0].verts[v];
    RwV3d q = f.Skinned(v);
    EXPECT_NEAR(q.x, p.x, 1e-4f) << v;
    EXPECT_NEAR(q.y, p.y, 1e-4f) << v;
    EXPECT_NEAR(q.z, p.z, 1e-4f) << v;
  }
}

TEST_F(FigureTest, TheWalkSwingsTheLegsAndKeepsTheJointsTogether) {
  Figure f(rwwrite::figureWalk());
  ASSERT_NE(f.clump, nullptr);
  RtAnimInterpolatorAddAnimTime(f.h->currentAnim, 0.25f);  // the left thigh at its full 30 degrees
  RpHAnimHierarchyUpdateMatrices(f.h);
  const RwMatrix& thigh = f.h->pMatrixArray[7];
  const RwMatrix& shin = f.h->pMatrixArray[8];
  // The knee hangs 0.45 below the hip, turned 30 degrees about x.
  EXPECT_NEAR(shin.pos.y - thigh.pos.y, -0.45f * std::cos(0.5235988f), 1e-4f);
  EXPECT_NEAR(shin.pos.z - thigh.pos.z, -0.45f * std::sin(0.5235988f), 1e-4f);
  // The right thigh swings the other way.
  EXPECT_NEAR(f.h->pMatrixArray[10].pos.z - f.h->pMatrixArray[9].pos.z, 0.45f * std::sin(0.5235988f), 1e-4f);
  // A shin vertex weighted wholly to the shin moves with the shin's matrix.
  RpSkin* skin = RpSkinGeometryGetSkin(f.atomic->geometry);
  for (int v = 0; v < f.atomic->geometry->numVertices; ++v) {
    if ((skin->vertexBoneIndices[v] & 0xFF) != 8 || skin->vertexBoneWeights[v].w1 != 0.0f) continue;
    RwMatrix m = Mul(skin->skinToBoneMatrices[8], shin);
    RwV3d want, got = f.Skinned(v);
    RwV3dTransformPoint(&want, &f.atomic->geometry->morphTarget[0].verts[v], &m);
    EXPECT_NEAR(got.z, want.z, 1e-4f);
    EXPECT_NEAR(got.y, want.y, 1e-4f);
  }
}

}  // namespace
