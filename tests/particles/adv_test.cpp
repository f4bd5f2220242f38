// The advanced features: their stream data, shaped emission, keyed properties, texture steps and
// particle emitters.
#include "particles/particles_fixture.h"

namespace {

// Each test describes an emitter as plain values, has Make write it to bytes and read it back as
// an atomic, and most then step it with Update. Results are read in two places: TankFloats on
// TankOf gives what the tank would draw, and Particle gives the simulation's own record in the
// active batch. Emitters lists the atomic's emitters, which the tests index in the order the
// descriptions were given.
class AdvTest : public ParticleTest {
 protected:
  RpAtomic* Make(const std::vector<rwwrite::PrtEmitter>& e) {
    RpClump* c = ReadEmitters(e);
    EXPECT_NE(c, nullptr);
    return c ? FirstAtomic(c) : nullptr;
  }
  static std::vector<RpPrtStdEmitter*> Emitters(RpAtomic* a) {
    std::vector<RpPrtStdEmitter*> out;
    // The lambda captures nothing, so it converts to the plain function pointer the call takes,
    // and the vector travels through the user data pointer instead. Returning the emitter keeps
    // the iteration going; null would end it.
    RpPrtStdAtomicForAllEmitter(
        a,
        [](RpAtomic*, RpPrtStdEmitter* e, void* d) {
          static_cast<std::vector<RpPrtStdEmitter*>*>(d)->push_back(e);
          return e;
        },
        &out);
    return out;
  }
  // The block is found through the emitter class's table. Ids belong to one table: 6 is the tank
  // here but the velocity in the particle class's table, so an offset from one must not be applied
  // to the other.
  static RpAtomic* TankOf(RpPrtStdEmitter* e) {
    return RPPRTSTDPROP<RpPrtStdEmitterPTank>(e, RpPrtStdPropTabGetPropOffset(e->emtClass->propTab, 6))->pTank;
  }
  // T must be the type stored under that id, since the cast checks nothing. The index counts
  // within the active batch only, and the pointer looks into the live record, so later updates
  // show through it.
  template <typename T>
  static T* Particle(RpPrtStdEmitter* e, RwInt32 i, RwInt32 id) {
    return reinterpret_cast<T*>(rpPrtStdBatchParticle(e->activeBatch, i) +
                                RpPrtStdPropTabGetPropOffset(e->prtClass->propTab, id));
  }
};

// Only the emitter table gets the extra block, because a shape matters at birth and leaves the
// particle record as it is. The id passed in marks the emitter class as one with a different
// layout.
rwwrite::PrtEmitter Shaped(int32_t shapeId, rwwrite::PrtProperty block) {
  rwwrite::PrtEmitter e = StdEmitter();
  e.eClassId = shapeId;
  e.emtTable.props.push_back(block);
  return e;
}

// An emitter with two colour keys, one texture-coordinate key, two size keys and three texture
// steps. Key times are fractions of the life, so a test picks the ages at which they fall by
// setting the life.
rwwrite::PrtEmitter Keyed() {
  rwwrite::PrtEmitter e = StdEmitter({1, 2, 3, 5, 6}, {0, 1, 2, 3, 5, 6});
  e.eClassId = e.pClassId = 0x1E00;
  e.colourKeys = {{0.5f, 0, 100, 100, 100, 255, 0, 0, 0, 0}, {1.0f, 0, 200, 0, 50, 128, 0, 0, 0, 0}};
  e.texKeys = {{0.5f, 0, 0.5f, 0.5f, 0, 0, 1, 1, 0, 0}};
  e.sizeKeys = {{0.25f, 0, 2, 2, 0, 0}, {0.75f, 0, 3, 1, 0, 0}};
  e.texSteps = {{0.25f, 0, 0.25f, 0, 0, 0, 0.5f, 0.25f, 0, 0},
                {0.5f, 0, 0.5f, 0, 0, 0, 0.75f, 0.25f, 0, 0},
                {0.75f, 0, 0.75f, 0, 0, 0, 1.0f, 0.25f, 0, 0}};
  // The sizes are a fixed header plus one entry for each key, and the multipliers repeat the
  // lengths of the key lists above: two colour keys give 20 + 40 * 2 = 100 bytes. A key added
  // above needs its multiplier raised in both tables.
  e.emtTable.props.push_back({0x1000002, 20 + 40 * 2});
  e.emtTable.props.push_back({0x1000003, 28 + 40 * 1});
  e.emtTable.props.push_back({0x1000005, 20 + 24 * 2});
  e.emtTable.props.push_back({0x1000004, 28 + 40 * 3});
  e.prtTable.props.push_back({0x1000002, 4 + 36 * 2});
  e.prtTable.props.push_back({0x1000003, 4 + 36 * 1});
  e.prtTable.props.push_back({0x1000005, 4 + 20 * 2});
  e.prtTable.props.push_back({0x1000004, 4 + 20 * 3});
  e.colour = {0, 0, 0, 0, 0, 0, 0, 0, 250, 250, 250, 250, 0, 0, 0, 0};
  e.size = {1, 1, 0, 0, 1, 1, 0, 0};
  return e;
}

// The table's capacity is given apart from the points, so a test can declare more or less room
// than it fills. Room for 2 makes a block of 24 + 24 * 2 = 72 bytes.
rwwrite::PrtEmitter PointList(std::vector<std::array<float, 3>> points, int32_t tableCount) {
  rwwrite::PrtEmitter e = Shaped(0x10000, {0x1000006, 24 + 24 * tableCount});
  e.pointList.points = std::move(points);
  return e;
}

TEST_F(AdvTest, FeatureDataIsWrittenBackAsRead) {
  rwwrite::PrtEmitter circle = Shaped(0x20000, {0x1000007, 20});
  circle.circle = {2, 0.5f, 0.25f, 1, 0.3f};
  rwwrite::PrtEmitter sphere = Shaped(0x30000, {0x1000008, 12});
  sphere.pointList = {};
  sphere.sphere = {1.5f, 0.25f, 1};
  rwwrite::PrtEmitter points = PointList({{1, 2, 3}, {4, 5, 6}}, 2);
  points.pointList.directions = {{0, 1, 0}, {1, 0, 0}};
  points.pointList.useDirections = 1;
  rwwrite::PrtEmitter noDirections = PointList({{1, 2, 3}}, 3);
  // Room for three points makes this block 96 bytes against 72 in the case above, so the two lists
  // do not share an emitter class id.
  noDirections.eClassId = 0x10001;
  rwwrite::PrtEmitter spark = StdEmitter();
  spark.eClassId = spark.pClassId = 0x100;
  spark.emtTable.props.push_back({0x1000001, 20});
  spark.prtTable.props.push_back({0x1000001, 8});
  spark.prtEmitter = {0.1f, 0.01f, 0.2f, 0.02f};
  const std::vector<rwwrite::PrtEmitter> cases[] = {{circle}, {sphere}, {points}, {noDirections}, {spark, StdEmitter()},
                                                    {Keyed()}};
  // The bytes written from the live atomic are compared with those made straight from the
  // description, so a field lost, moved or changed on the way in or out shows up. The spark case
  // has two emitters, which also covers a chain.
  for (const auto& c : cases) {
    RpAtomic* a = Make(c);
    ASSERT_NE(a, nullptr) << std::hex << c[0].eClassId;
    EXPECT_EQ(WrittenExtension(a), rwwrite::prtAtomicExtensionBytes(c)) << std::hex << c[0].eClassId;
  }
}

// Three points are offered to a table with room for two. The read has to fail as a whole and give
// no clump, rather than keep the first two points.
TEST_F(AdvTest, APointListLongerThanItsTableIsRefused) {
  testing::internal::CaptureStderr();
  RpClump* c = ReadEmitters({PointList({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, 2)});
  EXPECT_NE(testing::internal::GetCapturedStderr().find("more points than"), std::string::npos);
  EXPECT_EQ(c, nullptr);
  TakeError();
}

TEST_F(AdvTest, AnEmptyPointListEmitsAtTheStandardPosition) {
  rwwrite::PrtEmitter e = PointList({}, 0);
  e.standard.centre = {4, 5, 6};
  RpAtomic* a = Make({e});
  Update(a, 0.1f);
  EXPECT_EQ(TankFloats(TankOf(Emitters(a)[0]), rpPTANKDFLAGPOSITION, 0, 3), (std::vector<float>{4, 5, 6}));
}

// One particle is born in each of five updates, and a life of 100 keeps them all, so tank slot i
// holds the i-th born. After x = 3 the list starts again at 1.
TEST_F(AdvTest, ASequentialPointListCyclesThroughItsPoints) {
  rwwrite::PrtEmitter e = PointList({{1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, 3);
  e.standard.perEmit = 1;
  e.standard.life = 100;
  RpAtomic* a = Make({e});
  for (int i = 0; i < 5; ++i) Update(a, 0.1f);
  RpAtomic* tank = TankOf(Emitters(a)[0]);
  std::vector<float> xs;
  for (int i = 0; i < 5; ++i) xs.push_back(TankFloats(tank, rpPTANKDFLAGPOSITION, i, 1)[0]);
  EXPECT_EQ(xs, (std::vector<float>{1, 2, 3, 1, 2}));
}

TEST_F(AdvTest, ARandomPointListIndexStaysInsideTheList) {
  // 0x40EF7BA1 steps to a value that makes u exactly 1.0.
  EXPECT_EQ(rpPrtStdRandomUnit(rpPrtStdRandomStep(0x40EF7BA1u)), 1.0f);
  rwwrite::PrtEmitter e = PointList({{1, 0, 0}, {2, 0, 0}}, 2);
  e.pointList.randomOrder = 1;
  e.standard.perEmit = 1;
  // One particle takes 9 standard steps before the point list's (count, life, three of direction,
  // speed, three of position): start so many steps before 0x40EF7BA1.
  uint32_t inverse = 196314165u;
  // Newton's method for the inverse modulo 2^32. An odd number is its own inverse in the lowest 3
  // bits, and each round doubles the correct bits: 6, 12, 24, 48, so five rounds are more than
  // enough.
  for (int i = 0; i < 5; ++i) inverse *= 2u - 196314165u * inverse;
  uint32_t seed = 0x40EF7BA1u;
  // One generator step backwards: take off the increment, then multiply by the inverse. Unsigned
  // wrap-around does the modulo.
  for (int i = 0; i < 9; ++i) seed = (seed - 907633515u) * inverse;
  uint32_t check = seed;
  // Walking forwards again proves the inversion, so that a wrong seed stops the test here and is
  // not mistaken for an error in the point list.
  for (int i = 0; i < 9; ++i) check = rpPrtStdRandomStep(check);
  ASSERT_EQ(check, 0x40EF7BA1u);
  e.standard.seed = int32_t(seed);
  RpAtomic* a = Make({e});
  Update(a, 0.1f);
  // With two points, u = 1.0 scales to index 2, one past the end. The last point, at x = 2, is
  // expected instead.
  EXPECT_EQ(TankFloats(TankOf(Emitters(a)[0]), rpPTANKDFLAGPOSITION, 0, 1)[0], 2.0f);
}

// The first update leaves newborn particles at their birth positions, so the tank shows the ring
// itself. The radius of 2 is compared with a tolerance for rounding, while z has to be exactly 0.
TEST_F(AdvTest, ACircleOfNoWidthPlacesParticlesOnItsRing) {
  rwwrite::PrtEmitter e = Shaped(0x20000, {0x1000007, 20});
  e.circle = {2, 0, 0, 0, 0};
  e.standard.perEmit = 20;
  e.standard.life = 100;
  RpAtomic* a = Make({e});
  Update(a, 0.1f);
  RpAtomic* tank = TankOf(Emitters(a)[0]);
  for (int i = 0; i < 20; ++i) {
    const std::vector<float> p = TankFloats(tank, rpPTANKDFLAGPOSITION, i, 3);
    EXPECT_NEAR(std::sqrt(p[0] * p[0] + p[1] * p[1]), 2.0f, 1e-5f) << i;
    EXPECT_EQ(p[2], 0.0f) << i;
  }
}

// A positive dot product of position and velocity means the particle leaves the centre, and the
// velocity's length has to equal the speed of 2. Slot i of the tank is paired with record i of the
// active batch.
TEST_F(AdvTest, ASphereAlongItsNormalsSendsParticlesOutwards) {
  rwwrite::PrtEmitter e = Shaped(0x30000, {0x1000008, 12});
  e.sphere = {1, 0, 1};
  e.standard.perEmit = 20;
  e.standard.speed = 2;
  e.standard.life = 100;
  RpAtomic* a = Make({e});
  Update(a, 0.1f);
  RpPrtStdEmitter* em = Emitters(a)[0];
  for (int i = 0; i < 20; ++i) {
    const std::vector<float> p = TankFloats(TankOf(em), rpPTANKDFLAGPOSITION, i, 3);
    const RwV3d* v = Particle<RwV3d>(em, i, 6);
    EXPECT_GT(p[0] * v->x + p[1] * v->y + p[2] * v->z, 0.0f) << i;
    EXPECT_NEAR(std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z), 2.0f, 1e-5f) << i;
  }
}

// A life of 2 s puts key 0 at age 1 s, and the gap of 100 keeps a second particle from being born.
// Quarter seconds add up exactly in binary, so age + dt meets 1.0 without rounding.
TEST_F(AdvTest, ColourKeysSwitchSegmentsWhenTheirTimeIsReached) {
  rwwrite::PrtEmitter e = Keyed();
  e.standard.life = 2.0f;
  e.standard.gap = 100;
  RpAtomic* a = Make({e});
  RpPrtStdEmitter* em = Emitters(a)[0];
  Update(a, 0.25f);
  // From its start (0) to key 0 (100 at half the life) in the first stretch: change per life fraction.
  auto* c = Particle<RpPrtStdParticleColor>(em, 0, 2);
  EXPECT_EQ(c->startCol.red, 0.0f);
  EXPECT_EQ(c->deltaCol.red, (100.0f - 0.0f) / 0.5f);
  // Updates of 0.25 s: age + dt reaches 1 s (key 0) on the fourth.
  for (int i = 0; i < 3; ++i) Update(a, 0.25f);
  EXPECT_EQ(c->deltaCol.red, (100.0f - 0.0f) / 0.5f);
  Update(a, 0.25f);
  // Segment 0 runs from key 0 at 0.5 to key 1 at 1.0: change = (200 - 100) / 0.5, start = 100 - change x 0.5.
  const float change = (1.0f / (1.0f - 0.5f)) * (200.0f - 100.0f);
  EXPECT_EQ(c->deltaCol.red, change);
  EXPECT_EQ(c->startCol.red, 100.0f - change * 0.5f);
}

// A life of 4 s puts the steps at ages 1, 2 and 3. Loop update i ends at age 0.5 * (i + 1), so
// they first show in us[1], us[3] and us[5], and us[2] shows that a step holds until the next.
TEST_F(AdvTest, TextureStepsSwitchAtTheirAges) {
  rwwrite::PrtEmitter e = Keyed();
  e.standard.life = 4.0f;
  e.standard.gap = 100;
  RpAtomic* a = Make({e});
  RpPrtStdEmitter* em = Emitters(a)[0];
  Update(a, 0.5f);
  auto* t = Particle<RpPrtStdParticleTexCoords>(em, 0, 3);
  std::vector<float> us;
  for (int i = 0; i < 8; ++i) {
    Update(a, 0.5f);
    us.push_back(t->startUV0.u);
  }
  // Ages before each update 0, 0.5, ...: the steps come at the updates whose age + dt reaches 1, 2, 3.
  // (The texture-coordinate key at 0.5 of the life moves the coordinates too, but only by its
  // segments; a step sets the start outright.)
  EXPECT_EQ(us[0], 0.0f);
  EXPECT_EQ(us[2], 0.25f);
  EXPECT_EQ(us[1], 0.25f);
  EXPECT_EQ(us[3], 0.5f);
  EXPECT_EQ(us[5], 0.75f);
}

TEST_F(AdvTest, ParticleEmittersTriggerTheNextEmitterAtTheirDelayAndInterval) {
  rwwrite::PrtEmitter spark = StdEmitter();
  spark.eClassId = spark.pClassId = 0x100;
  spark.emtTable.props.push_back({0x1000001, 20});
  spark.prtTable.props.push_back({0x1000001, 8});
  // Zeros in the second and fourth places leave the delay and interval without variation, so the
  // expected times can be computed.
  spark.prtEmitter = {0.1f, 0, 0.2f, 0};
  spark.standard.life = 10;
  spark.standard.gap = 100;
  spark.standard.speed = 1;
  rwwrite::PrtEmitter burst = StdEmitter();
  burst.flags = 0x7F & ~0x08u;  // emits only through particles
  burst.flags |= 0x04;
  burst.standard.perEmit = 3;
  // The burst's particles outlive the test, so prtActive only grows, by three for each trigger.
  burst.standard.life = 10;
  RpAtomic* a = Make({spark, burst});
  std::vector<RpPrtStdEmitter*> ems = Emitters(a);
  std::vector<int> counts;
  for (int i = 0; i < 8; ++i) {
    Update(a, 0.05f);
    counts.push_back(ems[1]->prtActive);
  }
  // The spark's age before each update: 0, 0.05, 0.1, ...; it triggers when its age passes 0.1,
  // then every 0.2 s of age.
  std::vector<int> want;
  // The counts are computed with the same float additions instead of being typed in: the last
  // update compares an age of about 0.3 with a due time of about 0.3, where rounding decides.
  float age = 0, nextAt = 0.1f;
  int n = 0;
  for (int i = 0; i < 8; ++i) {
    // The first update only gives birth to the spark; it begins to age, and can trigger, from the
    // second.
    if (i > 0) {
      if (age > nextAt) {
        n += 3;
        nextAt += 0.2f;
      }
      age += 0.05f;
    }
    want.push_back(n);
  }
  EXPECT_EQ(counts, want);
}

}  // namespace
