// Standard emission and particle update: random steps, counts, capacity, interpolation, force,
// rotation, the schedule; expected values from the formulas.
#include "particles/particles_fixture.h"

namespace {

// Each test sets the standard block's values, reads the emitter in through Make, steps it with
// Update and compares the result with the same formulas worked out in the test. Step and R below
// are the test's own copy of the random generator, so expected values do not come from the code
// being tested.
class EmissionTest : public ParticleTest {
 protected:
  RpAtomic* Make(const rwwrite::PrtEmitter& e) {
    RpClump* c = ReadEmitters({e});
    EXPECT_NE(c, nullptr);
    return c ? FirstAtomic(c) : nullptr;
  }
  static RpPrtStdEmitter* Em(RpAtomic* a) { return RpPrtStdAtomicGetEmitter(a); }
  template <typename T>
  static T* Block(RpAtomic* a, RwInt32 id) {
    // T has to match the id, as the cast is unchecked: 1 is the standard block and 6 the tank's.
    // The pointer is into the live emitter, so a test can also change a setting between updates.
    RpPrtStdEmitter* e = Em(a);
    return RPPRTSTDPROP<T>(e, RpPrtStdPropTabGetPropOffset(e->emtClass->propTab, id));
  }
  static RpAtomic* Tank(RpAtomic* a) { return Block<RpPrtStdEmitterPTank>(a, 6)->pTank; }
};

// The generator as the emitter's data defines it.
uint32_t Step(uint32_t s) { return s * 196314165u + 907633515u; }
// Scales the 32-bit state by 2^-32 and maps it onto -1 to 1. A float holds 24 bits, so the largest
// states round up to 2^32 and the upper end, 1.0, is really reached.
float R(uint32_t s) { return 2.0f * (float(s) * 2.3283064e-10f) - 1.0f; }

TEST_F(EmissionTest, FivePlusOrMinusTwoFollowsTheFirstStep) {
  for (uint32_t seed : {1u, 2u, 12345u, 0x40EF7BA1u, 0xEB43F461u, 0xDEADBEEFu}) {
    rwwrite::PrtEmitter e = StdEmitter();
    e.standard.seed = int32_t(seed);
    e.standard.perEmit = 5;
    e.standard.perEmitVar = 2;
    // The low bytes of the seeds all differ, so each case gets an emitter class id of its own,
    // from 0x11 for seed 1 to 0xFF for 0xDEADBEEF.
    e.eClassId = int32_t(0x10 + (seed & 0xFF));
    RpAtomic* a = Make(e);
    ASSERT_NE(a, nullptr);
    Update(a, 0.01f);
    // The cast cuts towards zero: r = 0.9 gives 5 + int(1.8) = 6 and r = -0.9 gives 4. A count of
    // 7 needs r to be exactly 1.
    const int want = 5 + int(R(Step(seed)) * 2.0f);
    EXPECT_EQ(Em(a)->prtActive, want) << std::hex << seed;
  }
  // r reaches 1.0 itself for a step of 0xFFFFFF80 or more: this seed steps there and emits 7.
  EXPECT_EQ(R(Step(0xEB43F461u)), 1.0f);
}

// A batch size of 200 and a life of 100 leave the tank's 100 places as the only limit. After 98
// particles, a request for 5 finds room for 2.
TEST_F(EmissionTest, TheTankCapacityLimitsAnEmission) {
  rwwrite::PrtEmitter e = StdEmitter();
  e.standard.maxPrt = 100;
  e.standard.perEmit = 98;
  e.standard.life = 100;
  e.standard.gap = 0.5f;
  e.maxPerBatch = 200;
  RpAtomic* a = Make(e);
  Update(a, 0.5f);
  ASSERT_EQ(Em(a)->prtActive, 98);
  Block<RpPrtStdEmitterStandard>(a, 1)->emtPrtEmit = 5;
  Update(a, 0.5f);
  EXPECT_EQ(Em(a)->prtActive, 100);
  EXPECT_EQ(RpPTankAtomicGetActiveParticlesCount(Tank(a)), 100);
}

// The next emission is due 0.5 after the update that emitted, not after the time it was due.
// Emissions fall at 0.2, 0.8 and 1.4, giving the counts 1, 1, 1, 2, 2, 2, 3, 3.
TEST_F(EmissionTest, AnIntervalEmitsOnTheFirstUpdateThenEveryIntervalOfOwnTime) {
  rwwrite::PrtEmitter e = StdEmitter();
  e.standard.gap = 0.5f;
  e.standard.life = 100;
  e.maxPerBatch = 50;
  RpAtomic* a = Make(e);
  std::vector<int> counts;
  for (int i = 0; i < 8; ++i) {
    Update(a, 0.2f);
    counts.push_back(Em(a)->prtActive);
  }
  // Own time 0.2 0.4 ... : due at 0 and then at each last emission time + 0.5.
  std::vector<int> want;
  float time = 0, next = 0;
  int n = 0;
  for (int i = 0; i < 8; ++i) {
    time += 0.2f;
    if (next <= time) ++n;
    if (time >= next) next = time + 0.5f;
    want.push_back(n);
  }
  EXPECT_EQ(counts, want);
}

// One particle fading from red 0 to 250 over a life of 1 s, in steps of 0.4 s. It shows 0 at
// birth, then 100 and 200, then 250 with its fraction held at 1, and is gone on the fifth update.
TEST_F(EmissionTest, AParticleIsDrawnAtItsLifeFractionAndDroppedAfterIt) {
  rwwrite::PrtEmitter e = StdEmitter({1, 2, 6}, {0, 1, 2, 6});
  e.standard.life = 1.0f;
  e.standard.gap = 100;
  e.colour = {0, 0, 0, 0, 0, 0, 0, 0, 250, 250, 250, 250, 0, 0, 0, 0};
  RpAtomic* a = Make(e);
  std::vector<int> reds;
  for (int i = 0; i < 5; ++i) {
    Update(a, 0.4f);
    if (Em(a)->prtActive > 0) {
      RpPTankData& d = RpPTankAtomicGetExt(Tank(a))->publicData;
      // Cluster 4 holds the colours as bytes, red first.
      reds.push_back(d.clusters[4].data[0]);
    } else {
      reds.push_back(-1);
    }
  }
  float age = 0;
  std::vector<int> want{0};
  for (int i = 0; i < 3; ++i) {
    // The fraction uses the age after this step, but removal looks at the age before it. A
    // particle whose age runs from 0.8 to 1.2 is thus drawn once more, at the end of its life.
    const float t = std::min((age + 0.4f) * 1.0f, 1.0f);
    want.push_back(int(0.0f + 250.0f * t) & 0xFF);
    age += 0.4f;
  }
  want.push_back(-1);
  EXPECT_EQ(reds, want);
}

TEST_F(EmissionTest, ForceAcceleratesAParticleAtRest) {
  rwwrite::PrtEmitter e = StdEmitter();
  e.standard.force = {0, -9.8f, 0};
  e.standard.speed = 0;
  e.standard.life = 10;
  e.standard.gap = 100;
  e.standard.centre = {1, 2, 3};
  RpAtomic* a = Make(e);
  Update(a, 0.5f);
  const std::vector<float> p0 = TankFloats(Tank(a), rpPTANKDFLAGPOSITION, 0, 3);
  EXPECT_EQ(p0, (std::vector<float>{1, 2, 3}));
  Update(a, 0.5f);
  // Velocity changes first and the new value moves the particle: -9.8 * 0.5 = -4.9, so y goes from
  // 2 to 2 - 4.9 * 0.5 = -0.45. Moving with the old velocity would leave it at 2.
  const float v = 0.0f + -9.8f * 0.5f;
  EXPECT_EQ(TankFloats(Tank(a), rpPTANKDFLAGPOSITION, 0, 3), (std::vector<float>{1, 2 + v * 0.5f, 3}));
  RpPrtStdEmitter* em = Em(a);
  RpPrtStdParticleBatch* b = em->activeBatch;
  const RwInt32 vel = RpPrtStdPropTabGetPropOffset(em->prtClass->propTab, 6);
  const auto* pv = reinterpret_cast<RwV3d*>(rpPrtStdBatchParticle(b, 0) + vel);
  EXPECT_EQ(pv->y, v);
}

TEST_F(EmissionTest, PerParticleRotationFoldsOnce) {
  rwwrite::PrtEmitter e = StdEmitter({1, 4, 6}, {0, 1, 4, 6});
  e.standard.life = 1.0f;
  e.standard.gap = 100;
  e.rotate = {3.0f, 0, 4.0f, 0};  // change 1.0 over the life
  RpAtomic* a = Make(e);
  Update(a, 0.5f);
  Update(a, 0.5f);
  // Half way through its life the angle is 3.5, which is stored with one full turn taken off,
  // about -2.78.
  const float want = (3.0f + 1.0f * ((0.0f + 0.5f) * 1.0f)) - 6.2831855f;
  EXPECT_EQ(TankFloats(Tank(a), rpPTANKDFLAG2DROTATE, 0, 1)[0], want);
}

// The two small rates lie on either side of the threshold below which no constant rotation is set
// on the tank. Rate 4 for one second gives 4 - 6.283, about -2.28.
TEST_F(EmissionTest, ARotationRateTurnsTheTanksConstantRotation) {
  struct Case {
    float rate;
    bool turns;
  } cases[] = {{0.00001f, false}, {0.00002f, true}, {4.0f, true}};
  for (const Case& c : cases) {
    rwwrite::PrtEmitter e = StdEmitter();
    e.standard.rotateRate = c.rate;
    RpAtomic* a = Make(e);
    Update(a, 1.0f);
    RpPTankData& d = RpPTankAtomicGetExt(Tank(a))->publicData;
    EXPECT_EQ((d.format.dataFlags & rpPTANKDFLAGCNS2DROTATE) != 0, c.turns) << c.rate;
    if (c.rate == 4.0f) {
      EXPECT_EQ(d.cRotate, 4.0f - 6.2831855f);
    }
  }
}

// The two emitters are stepped alternately, so their draws interleave. They can only stay equal if
// each keeps its own random state; a shared one would give them different numbers.
TEST_F(EmissionTest, TwoEmittersOfOneSeedEmitTheSameParticles) {
  rwwrite::PrtEmitter e = StdEmitter({1, 2, 5, 6}, {0, 1, 2, 5, 6});
  e.standard.seed = 99;
  e.standard.perEmit = 7;
  e.standard.perEmitVar = 3;
  e.standard.halfSize = {1, 1, 1};
  e.standard.dirVar = {1, 1, 1};
  e.standard.speed = 2;
  e.standard.speedVar = 1;
  e.colour = {100, 100, 100, 100, 50, 50, 50, 50, 200, 0, 0, 255, 10, 10, 10, 10};
  e.size = {1, 1, 0.5f, 0.5f, 2, 2, 0.5f, 0.5f};
  RpAtomic* a = Make(e);
  RpAtomic* b = Make(e);
  for (int i = 0; i < 5; ++i) {
    Update(a, 0.1f);
    Update(b, 0.1f);
  }
  // Equal counts are asserted first, because the count of one is used to read both tanks.
  ASSERT_EQ(Em(a)->prtActive, Em(b)->prtActive);
  const RwInt32 n = Em(a)->prtActive;
  for (RwUInt32 flag : {rpPTANKDFLAGPOSITION, rpPTANKDFLAGCOLOR, rpPTANKDFLAGSIZE})
    EXPECT_EQ(TankFloats(Tank(a), flag, 0, n), TankFloats(Tank(b), flag, 0, n)) << flag;
}

// Every value takes its own step of the generator, so a step added, dropped or moved shifts all
// that follow. The first update leaves the particle at its start values, which can therefore be
// compared directly.
TEST_F(EmissionTest, TheFirstParticleFollowsTheStepsInTheirOrder) {
  rwwrite::PrtEmitter e = StdEmitter({1, 2, 5, 6}, {0, 1, 2, 5, 6});
  e.standard.seed = 4242;
  e.standard.perEmit = 1;
  e.standard.life = 2;
  e.standard.lifeVar = 0.5f;
  e.standard.dir = {0, 1, 0};
  e.standard.dirVar = {0.3f, 0.2f, 0.1f};
  e.standard.speed = 2;
  e.standard.speedVar = 1;
  e.standard.centre = {1, 2, 3};
  e.standard.halfSize = {0.5f, 0.5f, 0.5f};
  e.colour = {100, 110, 120, 130, 10, 20, 30, 40, 0, 0, 0, 0, 0, 0, 0, 0};
  e.size = {1, 2, 0.5f, 0.25f, 0, 0, 0, 0};
  RpAtomic* a = Make(e);
  Update(a, 0.1f);
  uint32_t s = Step(4242);  // the count's step
  auto r = [&]() {
    s = Step(s);
    return R(s);
  };
  // Results not needed below are still drawn, to keep the sequence in place. The comma operator
  // and the separate statements fix the order of the calls, which function arguments would not.
  r();                              // life
  r(), r(), r();                    // direction
  r();                              // speed
  const float px = 1 + r() * 0.5f;  // position
  const float py = 2 + r() * 0.5f;
  const float pz = 3 + r() * 0.5f;
  const float red = 100 + r() * 10;
  const float green = 110 + r() * 20;
  const float blue = 120 + r() * 30;
  const float alpha = 130 + r() * 40;
  r(), r(), r(), r();  // the colour's end
  const float sx = 1 + r() * 0.5f;
  const float sy = 2 + r() * 0.25f;
  EXPECT_EQ(TankFloats(Tank(a), rpPTANKDFLAGPOSITION, 0, 3), (std::vector<float>{px, py, pz}));
  EXPECT_EQ(TankFloats(Tank(a), rpPTANKDFLAGSIZE, 0, 2), (std::vector<float>{sx, sy}));
  const RwUInt8* c = RpPTankAtomicGetExt(Tank(a))->publicData.clusters[4].data;
  EXPECT_EQ(c[0], int(red) & 0xFF);
  EXPECT_EQ(c[1], int(green) & 0xFF);
  EXPECT_EQ(c[2], int(blue) & 0xFF);
  EXPECT_EQ(c[3], int(alpha) & 0xFF);
}

}  // namespace

namespace {

class EmissionLimitTest : public ParticleTest {};

// Count and variation are both the largest 32-bit value, so their sum does not fit an int and
// could wrap to a negative count. The expected result is a full tank of 50; the batch, with room
// for 64, is not what stops it.
TEST_F(EmissionLimitTest, AHugeCountFromAFileFillsTheTankAndNoMore) {
  rwwrite::PrtEmitter e = StdEmitter();
  e.standard.maxPrt = 50;
  e.standard.perEmit = 0x7FFFFFFF;
  e.standard.perEmitVar = 0x7FFFFFFF;
  e.standard.seed = 7;  // a step whose r is above 0: the sum passes the 32-bit range
  e.maxPerBatch = 64;
  RpClump* c = ReadEmitters({e});
  ASSERT_NE(c, nullptr);
  RpAtomic* a = FirstAtomic(c);
  Update(a, 0.1f);
  EXPECT_EQ(RpPrtStdAtomicGetEmitter(a)->prtActive, 50);
}

}  // namespace
