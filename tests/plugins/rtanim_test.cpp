// Keyframe playback: the scheme table, the animation chunk and the interpolator's time steps, with
// hierarchy keyframes.
#include <cstdio>

#include "plugins/anim_fixture.h"

namespace {

using rwwrite::HAnimKey;

// One node turning a quarter about z over `duration`, moving along x.
rwwrite::HAnimAnimation QuarterTurn(float duration = 2.0f) {
  // Sine and cosine of 45 degrees, about 0.7071. A quaternion holds half the angle, so (0, 0, s,
  // s) is a turn of 90 degrees about z.
  const float s = std::sqrt(0.5f);
  std::vector<std::vector<HAnimKey>> tracks = {{
      {0.0f, {0, 0, 0, 1}, {0, 0, 0}},
      {duration, {0, 0, s, s}, {4, 0, 0}},
  }};
  return rwwrite::hanimFromTracks(tracks, duration);
}

// Returns null when the chunk is refused; otherwise the caller owns the animation and must destroy
// it, after no interpolator plays it any more.
RtAnimAnimation* ReadAnim(const std::vector<uint8_t>& bytes) {
  return ReadChunk<RtAnimAnimation>(bytes, rwID_ANIMANIMATION, RtAnimAnimationStreamRead);
}

// Points into the interpolator itself, not to a copy: the next time step overwrites the pose, so
// tests fetch or read it after each step.
RpHAnimInterpFrame* Node(RtAnimInterpolator* in, int i) {
  return static_cast<RpHAnimInterpFrame*>(rtANIMGETINTERPFRAME(in, i));
}

// Handed to CountLoop as its user data. With `keep` false the callback returns null, which makes
// the interpolator drop it.
struct Counter {
  int calls = 0;
  bool keep = true;
};
RtAnimInterpolator* CountLoop(RtAnimInterpolator* in, void* data) {
  auto* c = static_cast<Counter*>(data);
  ++c->calls;
  return c->keep ? in : nullptr;
}

// Plays QuarterTurn, one node over 2 seconds, on an interpolator that reports its loops to
// `loops`. A test may put another animation on `in`, but has to take it off again before
// destroying it, because TearDown still uses `in`.
class RtAnimTest : public AnimTest {
 protected:
  void SetUp() override {
    AnimTest::SetUp();
    anim = ReadAnim(rwwrite::hanimFile(QuarterTurn()));
    ASSERT_NE(anim, nullptr);
    in = RtAnimInterpolatorCreate(1, rpHANIMSTDKEYFRAMESIZE);
    ASSERT_TRUE(RtAnimInterpolatorSetCurrentAnim(in, anim));
    RtAnimInterpolatorSetAnimLoopCallBack(in, CountLoop, &loops);
  }
  void TearDown() override {
    // The interpolator goes first, since it refers to the animation.
    RtAnimInterpolatorDestroy(in);
    RtAnimAnimationDestroy(anim);
  }
  RtAnimAnimation* anim = nullptr;
  RtAnimInterpolator* in = nullptr;
  Counter loops;
};

TEST_F(RtAnimTest, SlerpFollowsTheArcWithThePolynomialSine) {
  // 0.5 of 2 seconds is a quarter of 90 degrees, 22.5. The quaternion holds half of that, 11.25
  // degrees or 0.19634954 radians, and x is a quarter of 4.
  RtAnimInterpolatorAddAnimTime(in, 0.5f);  // a quarter of the way: 22.5 degrees
  const RpHAnimInterpFrame* f = Node(in, 0);
  EXPECT_NEAR(f->q.imag.z, std::sin(0.19634954f), 2e-7f);
  EXPECT_NEAR(f->q.real, std::cos(0.19634954f), 2e-7f);
  EXPECT_FLOAT_EQ(f->t.x, 1.0f);
  // The polynomial is the sine to single precision over the angles a slerp meets.
  for (float u = 0.0f; u <= 1.5708f; u += 0.01f) EXPECT_NEAR(_rpHAnimSin(u), std::sin(u), 3e-7f) << u;
}

// A quaternion and its negation are the same rotation, so the pose must stand still between these
// keys. Blending them with their signs as stored would pass through zero halfway.
TEST_F(RtAnimTest, OppositeQuaternionsTakeNoDetour) {
  const float s = std::sqrt(0.5f);
  std::vector<std::vector<HAnimKey>> tracks = {{{0.0f, {0, 0, s, s}, {}}, {1.0f, {0, 0, -s, -s}, {}}}};
  RtAnimAnimation* a = ReadAnim(rwwrite::hanimFile(rwwrite::hanimFromTracks(tracks, 1.0f)));
  ASSERT_NE(a, nullptr);
  ASSERT_TRUE(RtAnimInterpolatorSetCurrentAnim(in, a));
  for (float t : {0.25f, 0.5f, 0.75f}) {
    RtAnimInterpolatorSetCurrentTime(in, t);
    EXPECT_NEAR(Node(in, 0)->q.imag.z, s, 1e-6f) << t;
    EXPECT_NEAR(Node(in, 0)->q.real, s, 1e-6f) << t;
  }
  // The second keyframe now holds the turned sign.
  EXPECT_GT(static_cast<RpHAnimKeyFrame*>(a->pFrames)[1].q.real, 0.0f);
  // The interpolator is replaced and given the fixture's animation before `a` is destroyed, so
  // nothing refers to freed keyframes. The new one has no loop callback, which this test does not
  // need.
  RtAnimInterpolatorDestroy(in);
  in = RtAnimInterpolatorCreate(1, rpHANIMSTDKEYFRAMESIZE);
  RtAnimInterpolatorSetCurrentAnim(in, anim);
  RtAnimAnimationDestroy(a);
}

// Wrapping happens beyond the duration, not on it: 2.0 stays 2.0, while 2.0 + 0.5 becomes 0.5.
// Steps of zero or less are ignored here; going back is the work of RtAnimInterpolatorSubAnimTime.
TEST_F(RtAnimTest, ForwardStepsWrapAtTheDuration) {
  struct Case {
    float from, step, time;
    int loops;
  } cases[] = {
      {0.0f, 0.0f, 0.0f, 0},   // nothing
      {0.0f, -1.0f, 0.0f, 0},  // nothing
      {0.0f, 2.0f, 2.0f, 0},   // lands on the duration: no wrap
      {2.0f, 0.5f, 0.5f, 1},   // the first step beyond wraps
      {0.0f, 5.0f, 1.0f, 1},   // 2.5 durations: two wraps, one call
  };
  for (const Case& c : cases) {
    // Setting the animation again restarts it at time 0, so `from` is the absolute time the step
    // begins at.
    RtAnimInterpolatorSetCurrentAnim(in, anim);
    RtAnimInterpolatorAddAnimTime(in, c.from);
    // Cleared after the move to `from`, so that the count covers just the step under test.
    loops.calls = 0;
    RtAnimInterpolatorAddAnimTime(in, c.step);
    EXPECT_FLOAT_EQ(in->currentTime, c.time) << c.from << " + " << c.step;
    EXPECT_EQ(loops.calls, c.loops) << c.from << " + " << c.step;
  }
}

// The first step wraps from 2.5 to 0.5 and calls back; the null answer unhooks the callback. The
// second reaches 3.0 and wraps to 1.0, with nobody left to call.
TEST_F(RtAnimTest, ALoopCallBackReturningNullIsCalledOnce) {
  loops.keep = false;
  RtAnimInterpolatorAddAnimTime(in, 2.5f);
  RtAnimInterpolatorAddAnimTime(in, 2.5f);
  EXPECT_EQ(loops.calls, 1);
  EXPECT_EQ(in->pAnimLoopCallBack, nullptr);
}

TEST_F(RtAnimTest, BackwardStepsRewindPairsAndWrapBelowZero) {
  // Three keys: the pair steps back past the middle one.
  std::vector<std::vector<HAnimKey>> tracks = {{{0.0f, {}, {0, 0, 0}}, {1.0f, {}, {10, 0, 0}}, {2.0f, {}, {30, 0, 0}}}};
  RtAnimAnimation* a = ReadAnim(rwwrite::hanimFile(rwwrite::hanimFromTracks(tracks, 2.0f)));
  ASSERT_NE(a, nullptr);
  ASSERT_TRUE(RtAnimInterpolatorSetCurrentAnim(in, a));
  RtAnimInterpolatorAddAnimTime(in, 1.5f);
  // Halfway between the keys at 1 and 2: 10 + 0.5 * 20.
  EXPECT_FLOAT_EQ(Node(in, 0)->t.x, 20.0f);
  RtAnimInterpolatorSetCurrentTime(in, 0.5f);  // backward
  EXPECT_FLOAT_EQ(Node(in, 0)->t.x, 5.0f);
  // After a backward move there is no next keyframe to carry on from. The null marks this, and the
  // next forward step has to replay from the start to find its place.
  EXPECT_EQ(in->pNextFrame, nullptr);
  RtAnimInterpolatorAddAnimTime(in, 1.0f);  // replays from 0 to 0.5, then steps
  EXPECT_FLOAT_EQ(in->currentTime, 1.5f);
  EXPECT_FLOAT_EQ(Node(in, 0)->t.x, 20.0f);
  loops.calls = 0;
  // 1.5 - 2.0 is -0.5, and adding the duration of 2 gives 1.5 again. A wrap at this end calls the
  // loop callback as well.
  RtAnimInterpolatorSubAnimTime(in, 2.0f);  // below 0: wraps to the end
  EXPECT_FLOAT_EQ(in->currentTime, 1.5f);
  EXPECT_FLOAT_EQ(Node(in, 0)->t.x, 20.0f);
  EXPECT_EQ(loops.calls, 1);
  // `in` must leave `a` before it is destroyed; TearDown still destroys `in` afterwards.
  RtAnimInterpolatorSetCurrentAnim(in, anim);
  RtAnimAnimationDestroy(a);
}

TEST_F(RtAnimTest, APairOfKeysAtOneTimeStepsToTheLaterKey) {
  // A step in x from 0 to 10 at `step`, then a slide to 30 at 2; the pose at `time`, reached from 0,
  // is the later key of the step once the player stands on it, as it is once the pair is passed.
  struct Case {
    // When the two keys coincide, the pose expected at that time, and x. With the step at 0, time
    // 1 is halfway from 10 to 30, hence 20.
    float step, time, x;
  } cases[] = {
      {0.0f, 0.0f, 10.0f},   // the pose the animation starts in
      {0.0f, 1.0f, 20.0f},
      {0.5f, 0.0f, 10.0f},   // a node's first pair, later than the start
      {0.5f, 0.5f, 10.0f},
  };
  for (const Case& c : cases) {
    std::vector<std::vector<HAnimKey>> tracks = {
        {{c.step, {0, 0, 0, 1}, {0, 0, 0}}, {c.step, {0, 0, 0, 1}, {10, 0, 0}}, {2.0f, {0, 0, 0, 1}, {30, 0, 0}}}};
    RtAnimAnimation* a = ReadAnim(rwwrite::hanimFile(rwwrite::hanimFromTracks(tracks, 2.0f)));
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(RtAnimInterpolatorSetCurrentAnim(in, a));
    RtAnimInterpolatorAddAnimTime(in, c.time);
    EXPECT_FLOAT_EQ(Node(in, 0)->t.x, c.x) << c.step << " at " << c.time;
    // The two keys have no time between them, so a plain division by their span would give a NaN,
    // which fails this comparison as well as the one on x.
    EXPECT_FLOAT_EQ(Node(in, 0)->q.real, 1.0f) << c.step << " at " << c.time;
    RtAnimInterpolatorSetCurrentAnim(in, anim);
    RtAnimAnimationDestroy(a);
  }
}

TEST_F(RtAnimTest, KeyframesOfManyNodesAreConsumedInOrder) {
  // Two nodes with keys at different times: each node interpolates its own pair.
  std::vector<std::vector<HAnimKey>> tracks = {
      {{0.0f, {}, {0, 0, 0}}, {1.0f, {}, {1, 0, 0}}, {3.0f, {}, {3, 0, 0}}, {4.0f, {}, {4, 0, 0}}},
      {{0.0f, {}, {0, 0, 0}}, {2.0f, {}, {0, 2, 0}}, {4.0f, {}, {0, 4, 0}}},
  };
  RtAnimAnimation* a = ReadAnim(rwwrite::hanimFile(rwwrite::hanimFromTracks(tracks, 4.0f)));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(RtAnimAnimationGetNumNodes(a), 2);
  RtAnimInterpolator* two = RtAnimInterpolatorCreate(2, rpHANIMSTDKEYFRAMESIZE);
  ASSERT_TRUE(RtAnimInterpolatorSetCurrentAnim(two, a));
  for (float t : {0.5f, 1.5f, 2.5f, 3.5f}) {
    RtAnimInterpolatorSetCurrentTime(two, t);
    EXPECT_FLOAT_EQ(Node(two, 0)->t.x, t) << t;
    EXPECT_FLOAT_EQ(Node(two, 1)->t.y, t) << t;
  }
  RtAnimInterpolatorDestroy(two);
  RtAnimAnimationDestroy(a);
}

TEST_F(RtAnimTest, AnimationChunkRoundTripsByteForByte) {
  std::vector<std::vector<HAnimKey>> tracks = {
      {{0.0f, {0, 0, 0, 1}, {1, 2, 3}}, {0.5f, {0.5f, 0.5f, 0.5f, 0.5f}, {4, 5, 6}}},
      {{0.0f, {1, 0, 0, 0}, {}}, {0.25f, {0, 1, 0, 0}, {}}, {0.5f, {0, 0, 1, 0}, {7, 8, 9}}},
  };
  const std::vector<uint8_t> bytes = rwwrite::hanimFile(rwwrite::hanimFromTracks(tracks, 0.5f));
  RtAnimAnimation* a = ReadAnim(bytes);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->numFrames, 5);
  EXPECT_FLOAT_EQ(a->duration, 0.5f);
  // Two keys and three keys make five of 36 bytes, after 20 bytes of fields: 200 in all, without
  // the 12-byte chunk header.
  EXPECT_EQ(RtAnimAnimationStreamGetSize(a), 20 + 5 * 36);
  WriteStream w;
  ASSERT_TRUE(RtAnimAnimationStreamWrite(a, w.s));
  EXPECT_EQ(w.take(), bytes);
  RtAnimAnimationDestroy(a);
}

TEST_F(RtAnimTest, ABadAnimationChunkReadsAsNothing) {
  std::vector<uint8_t> good = rwwrite::hanimFile(QuarterTurn());
  // Overwrites a 32-bit field, low byte first, in a copy of the good file. Offsets count from the
  // chunk header, so the body begins at 12: version, scheme at 16, keyframe count at 20 and
  // duration at 28.
  auto patched = [&](size_t at, uint32_t v) {
    std::vector<uint8_t> b = good;
    for (size_t i = 0; i < 4; ++i) b.at(at + i) = uint8_t(v >> (8 * i));
    return b;
  };
  EXPECT_EQ(ReadAnim(patched(12, 0x101)), nullptr);  // version
  // Taken now so that the error examined below comes from the scheme lookup and not from the bad
  // version.
  TakeError();
  EXPECT_EQ(ReadAnim(patched(16, 77)), nullptr);  // unregistered scheme
  RwError e = TakeError();
  EXPECT_EQ(e.pluginID, RwInt32(rwID_RTANIM));
  EXPECT_EQ(e.errorCode, E_RT_ANIM_INTERP_NOTFOUND);
  EXPECT_EQ(ReadAnim(patched(20, 0x7FFFFFFF)), nullptr);  // more keyframes than bytes
  EXPECT_EQ(ReadAnim(patched(28, 0)), nullptr);           // a duration the player cannot wrap by
  // The header keeps its full length here, so the stream runs out before the chunk does. The first
  // cut leaves the header alone.
  for (size_t cut = 12; cut < good.size(); cut += 7) {
    std::vector<uint8_t> b(good.begin(), good.begin() + long(cut));
    EXPECT_EQ(ReadAnim(b), nullptr) << cut;
  }
  TakeError();
}

TEST_F(RtAnimTest, AnAnimationFileIsReadByName) {
  std::vector<uint8_t> bytes = rwwrite::hanimFile(QuarterTurn());
  // A writable array, because mkstemp replaces the X characters in place; the name it settles on
  // is the one read below.
  char path[] = "/tmp/vost-anm-XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  close(fd);
  RtAnimAnimation* a = RtAnimAnimationRead(path);
  // Removed before the result is checked, so that a failed read does not leave the file behind.
  std::remove(path);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->numFrames, 2);
  RtAnimAnimationDestroy(a);
  EXPECT_EQ(RtAnimAnimationRead("/tmp/vost-no-such-file.anm"), nullptr);
  TakeError();
}

TEST_F(RtAnimTest, TheSchemeTableRefusesDuplicatesAndASeventeenth) {
  // The table is global and shared by all tests in the process, so its length is kept to be put
  // back at the end.
  const RwInt32 before = RtAnimInterpolatorInfoBlockNumEntries;
  // A copy, so that changing typeID below leaves the registered hierarchy scheme as it is.
  // Unchanged, its ID is already taken and must be refused.
  RtAnimInterpolatorInfo info = *RtAnimGetInterpolatorInfo(rpHANIMSTDKEYFRAMETYPEID);
  EXPECT_FALSE(RtAnimRegisterInterpolationScheme(&info));
  EXPECT_EQ(TakeError().errorCode, E_RT_ANIM_INTERP_IDINUSE);
  for (RwInt32 id = 1000; RtAnimInterpolatorInfoBlockNumEntries < rtANIMMAXINTERPOLATORINFO; ++id) {
    info.typeID = id;
    ASSERT_TRUE(RtAnimRegisterInterpolationScheme(&info));
  }
  // An ID not used so far, so the refusal can only mean that the table is full and not that the ID
  // is in use.
  info.typeID = 5000;
  EXPECT_FALSE(RtAnimRegisterInterpolationScheme(&info));
  EXPECT_EQ(TakeError().errorCode, E_RT_ANIM_INTERP_BLOCKFULL);
  EXPECT_EQ(RtAnimInterpolatorInfoBlockNumEntries, rtANIMMAXINTERPOLATORINFO);
  // Cutting the count back drops the schemes added above, which leaves room for later
  // registrations.
  RtAnimInterpolatorInfoBlockNumEntries = before;
}

}  // namespace
