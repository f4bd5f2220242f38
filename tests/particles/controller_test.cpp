// The particle controller engine: registration, the pattern table, the per-frame update, the
// controls and the blend pushed at rendering.
#include "particles/particles_fixture.h"
#include "particles/t_particle.h"

namespace {

// Tests of objects registered with the controller engine, which SetUp opens with room for 120.
// Registered builds an object from an emitter description, and the tests drive it through the T_
// calls and look at the object, the pattern table or the tank.
class ControllerTest : public ParticleTest {
 protected:
  void SetUp() override {
    ParticleTest::SetUp();
    T_OpenParticleControlEngine(120);
    ASSERT_EQ(_fEngineStart, 1u);
    // The clock of the last update is a global that outlives a test. From 0, a first
    // T_ParticleProcess(1500) counts as 1.5 s.
    lastAnimTime = 0;
  }
  void TearDown() override {
    // Objects go first, while what the base fixture set up is still there.
    for (TParticleObject* o : objects_) T_DeleteParticle(o);
    objects_.clear();
    ParticleTest::TearDown();
  }
  // A registered object over a clump of the emitter.
  TParticleObject* Registered(const rwwrite::PrtEmitter& e) {
    std::vector<uint8_t> bytes = rwwrite::clumpFile(rwwrite::prtClump({e}));
    MemStream m(bytes);
    // The clump reader expects the stream just past the clump's chunk header, which this call
    // finds and consumes.
    RwStreamFindChunk(m.s, rwID_CLUMP, nullptr, nullptr);
    TParticleObject* o = T_CreateParticle();
    // Listed before registration, so that TearDown also deletes an object whose registration is
    // refused.
    objects_.push_back(o);
    o->clump = RpClumpStreamRead(m.s);
    if (o->clump && !T_RegistParticleDFF_SYNC(o)) {
      // A refused registration leaves the clump with the caller. It is destroyed here and the
      // pointer cleared, so that the later delete does not meet a dead clump.
      RpClumpDestroy(o->clump);
      o->clump = nullptr;
      return nullptr;
    }
    return o->clump ? o : nullptr;
  }
  std::vector<TParticleObject*> objects_;
};

TEST_F(ControllerTest, ANewObjectIsVisibleDisabledAndBlendsSourceAlphaOverOne) {
  TParticleObject* o = T_CreateParticle();
  objects_.push_back(o);
  EXPECT_EQ(o->visible, 1u);
  EXPECT_EQ(o->enabled, 0u);
  EXPECT_EQ(o->vertexAlpha, 1);
  // The object holds indexes into _BlendFunctions, not the functions, so the check goes through
  // the table: source alpha is 5 and one is 2.
  EXPECT_EQ(_BlendFunctions[o->srcBlend], 5);
  EXPECT_EQ(_BlendFunctions[o->destBlend], 2);
  EXPECT_EQ(o->loadKind, 0);
}

// The 121st registration must fail and leave the count as it was.
TEST_F(ControllerTest, TheTableHoldsAtMostItsCapacity) {
  rwwrite::PrtEmitter e = StdEmitter();
  for (int i = 0; i < 120; ++i) ASSERT_NE(Registered(e), nullptr) << i;
  EXPECT_EQ(_pmtbl_regcnt, 120);
  EXPECT_EQ(Registered(e), nullptr);
  EXPECT_EQ(_pmtbl_regcnt, 120);
}

// With slot 0 released, the others close the gap but keep the index they were given on
// registration, so index 1 now sits in slot 0. An entry's index is therefore not its position in
// the table.
TEST_F(ControllerTest, ReleasingAnEntryMovesTheOthersDownAndKeepsTheirIndexes) {
  rwwrite::PrtEmitter e = StdEmitter();
  TParticleObject* a = Registered(e);
  TParticleObject* b = Registered(e);
  TParticleObject* c = Registered(e);
  T_ReleaseParticle(a);
  EXPECT_EQ(_pmtbl_regcnt, 2);
  EXPECT_EQ(_pmtbl[0].obj, b);
  EXPECT_EQ(_pmtbl[0].index, 1);
  EXPECT_EQ(_pmtbl[1].obj, c);
  EXPECT_EQ(_pmtbl[1].index, 2);
  EXPECT_EQ(_pmtbl[2].used, 0u);
  EXPECT_EQ(a->loadKind, 0);
  EXPECT_EQ(a->clump, nullptr);
  T_ReleaseParticle(a);  // a second release does nothing
  EXPECT_EQ(_pmtbl_regcnt, 2);
}

// A single turn is taken off or added, and only beyond 360: 400 gives 40, 720 gives 360 rather
// than 0, and 360 itself stays.
TEST_F(ControllerTest, RotationSettersFoldOnce) {
  TParticleObject* o = T_CreateParticle();
  objects_.push_back(o);
  struct Case {
    f32 in, out;
  } cases[] = {{400, 40}, {-400, -40}, {720, 360}, {360, 360}, {-90, -90}};
  for (const Case& c : cases) {
    T_SetEmiiterParticleRX(o, c.in);
    T_SetEmiiterParticleRY(o, c.in);
    T_SetEmiiterParticleRZ(o, c.in);
    EXPECT_EQ(o->rx, c.out) << c.in;
    EXPECT_EQ(o->ry, c.out) << c.in;
    EXPECT_EQ(o->rz, c.out) << c.in;
    EXPECT_EQ(o->movePending, 1u);
  }
}

TEST_F(ControllerTest, TheUpdateAdvancesEnabledObjectsByTheClock) {
  rwwrite::PrtEmitter e = StdEmitter();
  TParticleObject* on = Registered(e);
  TParticleObject* off = Registered(e);
  T_SetEnabledParticle(on, 1);
  on->drawn = off->drawn = 1;
  T_ParticleProcess(1500);
  // The expected times repeat the engine's float arithmetic, milliseconds times 0.001 added step
  // by step, because the comparison is exact. The second update adds only the 16 ms since the
  // first.
  EXPECT_EQ(on->emtStd->currTime, f32(1500u) * 0.001f);
  EXPECT_EQ(off->emtStd->currTime, 0.0f);
  EXPECT_EQ(on->drawn, 0u);
  EXPECT_EQ(off->drawn, 0u);
  T_ParticleProcess(1516);
  EXPECT_EQ(on->emtStd->currTime, f32(1500u) * 0.001f + f32(16u) * 0.001f);
  EXPECT_EQ(lastAnimTime, 1516u);
}

TEST_F(ControllerTest, StopAndRestartSwitchEmission) {
  TParticleObject* o = Registered(StdEmitter());
  ASSERT_NE(o, nullptr);
  T_SetEnabledParticle(o, 1);
  T_ParticleProcess(100);
  const RwInt32 n = o->emitter->prtActive;
  EXPECT_GT(n, 0);
  T_StopParticle(o);
  o->emtStd->prtLife = 100;
  T_ParticleProcess(200);
  EXPECT_EQ(o->emitter->prtActive, n);  // no new particles, the old ones go on
  T_RestartParticle(o);
  T_ParticleProcess(300);
  EXPECT_GT(o->emitter->prtActive, n);
  // Clearing empties the batch at once, with no update in between.
  T_ClearParticle(o);
  EXPECT_EQ(o->emitter->activeBatch->numPrt, 0);
}

TEST_F(ControllerTest, RegistrationCopiesTheTankLinksBlendFunctionsAsIndexes) {
  rwwrite::PrtEmitter e = StdEmitter();
  e.tank = {0xFFFFFFFFu, 0xFFFFFFFFu, 5, 2, 1};
  TParticleObject* o = Registered(e);
  ASSERT_NE(o, nullptr);
  // The stored functions become indexes as they stand, so the tank gets function + 1.
  EXPECT_EQ(o->srcBlend, 5);
  EXPECT_EQ(o->destBlend, 2);
  T_SetEnabledParticle(o, 1);
  T_ParticleProcess(100);
  T_RenderParticle(o);
  // A reference into the live tank, so the checks below see what each later render pushes.
  RpPTankData& d = RpPTankAtomicGetExt(o->emtPTank->pTank)->publicData;
  EXPECT_EQ(d.srcBlend, 6);
  EXPECT_EQ(d.dstBlend, 3);
  EXPECT_EQ(o->drawn, 1u);
  // Frame attributes 5 and 2 push source alpha over one whatever the setters stored.
  o->attrCount = 2;
  o->attrSrcBlend = 5;
  o->attrDestBlend = 2;
  T_SetSrcBlendParticle(o, 9);
  T_RenderParticle(o);
  EXPECT_EQ(d.srcBlend, 5);
  EXPECT_EQ(d.dstBlend, 2);
  // A missing attribute (0) gives no index: the tank keeps its blend.
  o->attrDestBlend = 0;
  // A value that neither the attributes nor the stored index would give, so that an untouched
  // blend can be told from a rewritten one.
  d.dstBlend = 8;
  T_RenderParticle(o);
  EXPECT_EQ(d.dstBlend, 8);
  EXPECT_EQ(o->animTime, 0.0f);  // no animation: its time stays
}

TEST_F(ControllerTest, TheColourReachesTheStandardBlockAndTheTank) {
  TParticleObject* o = Registered(StdEmitter());
  T_SetEnabledParticle(o, 1);
  T_ParticleProcess(100);
  // One value for each case: a fraction is cut off (10.9 to 10), 20 passes unchanged, and 300 and
  // -5 are clamped to 255 and 0.
  T_SetParticleColorRGBA(o, 10.9f, 20, 300, -5);
  EXPECT_EQ(T_GetParticleColorR(o), 10.0f);
  EXPECT_EQ(T_GetParticleColorG(o), 20.0f);
  EXPECT_EQ(T_GetParticleColorB(o), 255.0f);
  EXPECT_EQ(T_GetParticleColorA(o), 0.0f);
  RpPTankAtomicExtPrv* t = RpPTankAtomicGetExt(o->emtPTank->pTank);
  EXPECT_EQ(t->publicData.cColor.red, 10);
  EXPECT_NE(t->instFlags & rpPTANKIFLAGCNSCOLOR, 0u);
}

// Turns accumulate on the frame, so two of 90 degrees make 180 and both axes point backwards. The
// offset replaces the previous one: x ends at 3, not 1 + 3 = 4.
TEST_F(ControllerTest, TwoMovesAddTheirTurnsAndTheLastOffsetHolds) {
  TParticleObject* o = Registered(StdEmitter());
  for (f32 x : {1.0f, 3.0f}) {
    T_SetEmiiterParticleRZ(o, 90);
    T_SetEmiiterParticlePX(o, x);
    T_PrtStdEmitterMove(o);
  }
  const RwMatrix* m = RwFrameGetMatrix(o->frame);
  EXPECT_NEAR(m->right.x, -1.0f, 1e-5f);
  EXPECT_NEAR(m->up.y, -1.0f, 1e-5f);
  EXPECT_EQ(m->pos.x, 3.0f);
  EXPECT_EQ(o->movePending, 0u);
}

}  // namespace
