// The particle tank: flags, creation, lock and unlock, rendering's instance flags, the generic
// geometry's corners and the vertices of particles no longer in use.
#include "particles/particles_fixture.h"

namespace {

// Checks the tank's platform-independent side on tanks that take the generic path unless a test
// asks otherwise. Creation validates the flags and the count, a lock hands out a kind's array, and
// an unlock passes the recorded writes to instFlags, which tell an instance call what to rebuild.
// The geometry tests fill clusters or constants, call _rpPTankGENInstance themselves and read the
// atomic's vertices back, so no drawing is involved. Each particle owns four consecutive vertices.
class PTankTest : public ParticleTest {
 protected:
  void TearDown() override {
    for (RpAtomic* a : tanks_) RpAtomicDestroy(a);
    tanks_.clear();
    ParticleTest::TearDown();
  }
  RpAtomic* Tank(RwInt32 n, RwUInt32 flags, RwUInt32 plat = rpPTANKSKYFLAGGENERIC) {
    RpAtomic* a = RpPTankAtomicCreate(n, flags, plat);
    if (a) tanks_.push_back(a);
    return a;
  }
  std::vector<RpAtomic*> tanks_;
};

TEST_F(PTankTest, FlagsAreValidated) {
  struct Case {
    // 0x8 drops 0x1, 0x4 and 0x20. A per-particle bit drops its constant twin, as 0x40 does
    // 0x40000. Without 0x20000000 the result gains 0x10000000, and with neither 0x1 nor 0x8 it
    // gains 0x1.
    RwUInt32 in, out;
  } cases[] = {
      {0x0, 0x1 | 0x10000000},
      {0x2, 0x3 | 0x10000000},
      {0x8 | 0x1 | 0x4 | 0x20, 0x8 | 0x10000000},
      {0x40 | 0x40000 | 0x1 | 0x20000000, 0x40 | 0x1 | 0x20000000},
      {0x80 | 0x80000 | 0x100 | 0x100000 | 0x20 | 0x20000 | 0x8 | 0x8000, 0x80 | 0x100 | 0x8 | 0x10000000},
  };
  for (const Case& c : cases) EXPECT_EQ(rpPTankValidateFlag(c.in), c.out) << std::hex << c.in;
}

TEST_F(PTankTest, CountsOutsideWhatALayoutCanHoldAreRefused) {
  // At four vertices a particle, 16383 particles make 65532 vertices, while 16384 make 65536, more
  // than 16 bits can hold. 65537 would look like 1 if it were cut to 16 bits.
  for (RwInt32 n : {0, -1, 16384, 65537}) EXPECT_EQ(Tank(n, 0x3), nullptr) << n;
  TakeError();
  EXPECT_NE(Tank(16383, 0x3), nullptr);
}

TEST_F(PTankTest, LockGivesTheKindsArrayAndUnlockPassesWritesOn) {
  RpAtomic* a = Tank(10, rpPTANKDFLAGPOSITION | rpPTANKDFLAGCOLOR);
  ASSERT_NE(a, nullptr);
  RpPTankAtomicExtPrv* t = RpPTankAtomicGetExt(a);
  // A new tank has every flag set, so its first instance builds everything.
  EXPECT_EQ(t->instFlags, 0xFFFFFFFFu);
  EXPECT_EQ(t->publicData.format.numClusters, 2);
  // Cleared so that what the unlock adds can be seen.
  t->instFlags = 0;
  RpPTankLockStruct v;
  ASSERT_TRUE(RpPTankAtomicLock(a, &v, rpPTANKDFLAGPOSITION, rpPTANKLFLAGWRITE));
  EXPECT_EQ(v.stride, 16);  // a quadword a particle, the console's array layout
  EXPECT_EQ(reinterpret_cast<uintptr_t>(v.data) & 15, 0u);
  ASSERT_TRUE(RpPTankAtomicLock(a, &v, rpPTANKDFLAGCOLOR, 0));  // a read lock records nothing
  EXPECT_EQ(v.stride, 4);
  // The tank has no size array. The lock fails, clears the data and stride left from the colour
  // lock, and records no write.
  EXPECT_FALSE(RpPTankAtomicLock(a, &v, rpPTANKDFLAGSIZE, rpPTANKLFLAGWRITE));
  EXPECT_EQ(v.data, nullptr);
  EXPECT_EQ(v.stride, 0);
  RpPTankAtomicUnlock(a);
  EXPECT_EQ(t->instFlags, rpPTANKLFLAGWRITE | rpPTANKDFLAGPOSITION);
  RpPTankAtomicUnlock(a);
  // The first unlock used up the recorded writes, so a second one adds nothing.
  EXPECT_EQ(t->instFlags, rpPTANKLFLAGWRITE | rpPTANKDFLAGPOSITION);
}

TEST_F(PTankTest, NothingIsDrawnOrInstancedWithoutActiveParticles) {
  RpAtomic* a = Tank(4, 0x3);
  RpPTankAtomicExtPrv* t = RpPTankAtomicGetExt(a);
  t->instFlags = 0x1234;
  // No active count was set after creation. The callback still returns the atomic, but the flags
  // stay pending for a later frame.
  EXPECT_EQ(rpPTankAtomicRenderCB(a), a);
  EXPECT_EQ(t->instFlags, 0x1234u);
}

// Corner p of particle i in the generic geometry.
RwV3d Corner(RpAtomic* a, RwInt32 i, RwInt32 k) { return a->geometry->morphTarget[0].verts[4 * i + k]; }

TEST_F(PTankTest, GenericCornersSpanTheConstantSizeAboutTheCentre) {
  // The camera is saved and put back before the first expectation, so a failing check cannot leave
  // it null for later tests.
  void* camera = RWSRCGLOBAL(curCamera);
  RWSRCGLOBAL(curCamera) = nullptr;  // axes X = -(1, 0, 0), Y = (0, 1, 0)
  RpAtomic* a = Tank(2, rpPTANKDFLAGPOSITION | rpPTANKDFLAGUSECENTER);
  RpPTankData& d = RpPTankAtomicGetExt(a)->publicData;
  // Full width and height; the corners lie half of each, 1 and 0.5, from the centre.
  d.cSize = {2, 1};
  d.cCenter = {0.5f, 0};
  RpPTankLockStruct v;
  RpPTankAtomicLock(a, &v, rpPTANKDFLAGPOSITION, rpPTANKLFLAGWRITE);
  const float p[3] = {10, 20, 30};
  std::memcpy(v.data, p, 12);
  RpPTankAtomicSetActiveParticlesCount(a, 1);
  _rpPTankGENInstance(a, &d, 1, 0xFFFFFFFFu);
  RWSRCGLOBAL(curCamera) = camera;
  // O = 0.5 X = (-0.5, 0, 0); hx = 1, hy = 0.5.
  const RwV3d want[4] = {{10 - 0.5f + 1, 20 - 0.5f, 30}, {10 - 0.5f - 1, 20 - 0.5f, 30},
                         {10 - 0.5f - 1, 20 + 0.5f, 30}, {10 - 0.5f + 1, 20 + 0.5f, 30}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(Corner(a, 0, k).x, want[k].x) << k;
    EXPECT_EQ(Corner(a, 0, k).y, want[k].y) << k;
    EXPECT_EQ(Corner(a, 0, k).z, want[k].z) << k;
  }
  // The unused particle lies out of sight, however many the constants reached.
  EXPECT_EQ(Corner(a, 1, 0).x, -666.0f);
}

TEST_F(PTankTest, ParticlesNoLongerActiveMoveOutOfSight) {
  RpAtomic* a = Tank(10, 0x3);
  RpPTankData& d = RpPTankAtomicGetExt(a)->publicData;
  _rpPTankGENInstance(a, &d, 10, 0xFFFFFFFFu);
  // First shows that ten active particles have real corners, so the next step is what moves them.
  for (RwInt32 i = 0; i < 10; ++i) EXPECT_NE(Corner(a, i, 0).x, -666.0f) << i;
  // Only the change of count is flagged, yet particles 4 to 9 must move, or they would be drawn at
  // their old places.
  _rpPTankGENInstance(a, &d, 4, rpPTANKIFLAGACTNUMCHG);
  for (RwInt32 i = 0; i < 10; ++i)
    for (RwInt32 k = 0; k < 4; ++k) {
      const RwV3d c = Corner(a, i, k);
      const bool away = c.x == -666.0f && c.y == -666.0f && c.z == -666.0f;
      EXPECT_EQ(away, i >= 4) << i << " " << k;
    }
}

TEST_F(PTankTest, TwoTextureCoordinatesSpanTheQuad) {
  RpAtomic* a = Tank(1, rpPTANKDFLAGPOSITION | rpPTANKDFLAGVTX2TEXCOORDS);
  RpPTankData& d = RpPTankAtomicGetExt(a)->publicData;
  // Two opposite corners of the texture, (0.25, 0.5) and (0.75, 1). Vertex 0 takes u from the
  // first pair and v from the second, giving (0.25, 1).
  const float uv[4] = {0.25f, 0.5f, 0.75f, 1.0f};
  std::memcpy(d.clusters[7].data, uv, 16);
  _rpPTankGENInstance(a, &d, 1, 0xFFFFFFFFu);
  const RwTexCoords* t = a->geometry->texCoords[0];
  const RwTexCoords want[4] = {{0.25f, 1.0f}, {0.75f, 1.0f}, {0.75f, 0.5f}, {0.25f, 0.5f}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(t[k].u, want[k].u) << k;
    EXPECT_EQ(t[k].v, want[k].v) << k;
  }
}

TEST_F(PTankTest, TheSelectionFollowsTheDataFlags) {
  struct Case {
    // Each bit changes one part of the choice: 0x4 turns CS into PS, 0x20 NR into PR and 0x1000000
    // NC into CC. The colour callback follows 0x2, 0x40 or 0x40000, and is PPC with none of them.
    RwUInt32 flags;
    RpPTankGENInstancePosCallBack pos;
    RpPTankGENInstanceCallBack colour;
  } cases[] = {
      {0x1, rpPTankGENInsPosNCCSNR, rpPTankGENInsColorPPC},
      {0x1 | 0x20 | 0x2, rpPTankGENInsPosNCCSPR, rpPTankGENInsColorPP},
      {0x1 | 0x4 | 0x20 | 0x1000000, rpPTankGENInsPosCCPSPR, rpPTankGENInsColorPPC},
      {0x1 | 0x4 | 0x40, rpPTankGENInsPosNCPSNR, rpPTankGENInsColorPV},
      {0x8 | 0x40000, rpPTankGENInsPosNCPM, rpPTankGENInsColorPVC},
  };
  for (const Case& c : cases) {
    RpAtomic* a = Tank(2, c.flags);
    ASSERT_NE(a, nullptr) << std::hex << c.flags;
    EXPECT_EQ(RpPTankAtomicGetExt(a)->insSlots.position, c.pos) << std::hex << c.flags;
    EXPECT_EQ(RpPTankAtomicGetExt(a)->insSlots.color, c.colour) << std::hex << c.flags;
  }
}

}  // namespace
