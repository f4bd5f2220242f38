// Emitter records: stream round trips, damaged records, the update sequence and its flags.
#include "particles/particles_fixture.h"

namespace {

// These tests write particle emitters into clump files, read them back through the engine, and
// check either the records or what updates do with them. StdEmitter or FullEmitter describes an
// emitter, ReadEmitters turns it into a clump, and the tests reach the live emitter through the
// clump's first atomic. Classes are shared by id, so a test that changes a class's callbacks needs
// ids of its own. A refused read leaves an engine error pending, which the test takes before it
// goes on.
class EmitterTest : public ParticleTest {};

rwwrite::PrtEmitter FullEmitter() {
  // Block 0, the header, is missing from the first list because StdEmitter puts it in front
  // itself. The second list is passed through as given, so it names its own 0.
  rwwrite::PrtEmitter e = StdEmitter({1, 2, 3, 8, 5, 4, 6}, {0, 1, 2, 3, 4, 5, 6, 7});
  e.standard.seed = 0x1234567;
  e.standard.maxPrt = 300;
  e.standard.force = {0.5f, -9.8f, 0.25f};
  e.standard.centre = {1, 2, 3};
  e.standard.halfSize = {0.5f, 0.25f, 0.125f};
  e.standard.gap = 0.05f;
  e.standard.gapVar = 0.01f;
  e.standard.perEmit = 5;
  e.standard.perEmitVar = 2;
  e.standard.speed = 3;
  e.standard.life = 2;
  e.standard.colour = {10, 20, 30, 40};
  e.standard.rotateRate = 1.5f;
  // Each element gets a value of its own, so elements that change places show up in a byte
  // comparison. The last ones are 240 and 0.9375, and sixteenths are exact in a float.
  for (int i = 0; i < 16; ++i) {
    e.colour[size_t(i)] = float(i * 16);
    e.texCoords[size_t(i)] = float(i) / 16.0f;
  }
  e.size = {1, 2, 0.1f, 0.2f, 3, 4, 0.3f, 0.4f};
  e.rotate = {0.1f, 0.2f, 0.3f, 0.4f};
  e.matrix.dirs = {0, 0, 1, 0.1f, 0.1f, 0.1f, 0, 1, 0, 0.2f, 0.2f, 0.2f};
  e.matrix.flags = 7;
  e.tank = {0xFFFF00FFu, 0x12345678u, 5, 6, 1};
  return e;
}

TEST_F(EmitterTest, RecordsAreWrittenBackAsTheyWereRead) {
  struct Case {
    const char* name;
    std::vector<rwwrite::PrtEmitter> emitters;
  };
  rwwrite::PrtEmitter plain = StdEmitter();
  rwwrite::PrtEmitter second = FullEmitter();
  // A class id read twice gives the same class, so the emitter with the larger tables names
  // classes of its own.
  second.eClassId = 9;
  second.pClassId = 10;
  const Case cases[] = {
      {"plain", {plain}},
      {"every standard block", {FullEmitter()}},
      {"two emitters", {plain, second}},
  };
  for (const Case& c : cases) {
    RpClump* clump = ReadEmitters(c.emitters);
    ASSERT_NE(clump, nullptr) << c.name;
    RpAtomic* a = FirstAtomic(clump);
    EXPECT_EQ(a->renderCallBack, _rpPrtStdAtomicRender) << c.name;
    // The comparison is byte for byte, so block order, sizes and ids must survive as well as the
    // field values.
    EXPECT_EQ(WrittenExtension(a), rwwrite::prtAtomicExtensionBytes(c.emitters)) << c.name;
  }
}

TEST_F(EmitterTest, AReadEmitterHasTheStoredFlagsAndTheStreamBit) {
  rwwrite::PrtEmitter e = StdEmitter();
  e.flags = 0x7F;
  RpClump* clump = ReadEmitters({e});
  ASSERT_NE(clump, nullptr);
  RpPrtStdEmitter* em = RpPrtStdAtomicGetEmitter(FirstAtomic(clump));
  // 0x27F is the stored 0x7F with bit 0x200 added by the read.
  EXPECT_EQ(em->flag, 0x27Fu);
  EXPECT_EQ(em->maxPrt, 100);
}

TEST_F(EmitterTest, AnOldStreamLacksTheRotationRate) {
  rwwrite::PrtEmitter e = StdEmitter();
  // Index 1 is the standard block, since the header comes first. 168 is the present 172 less the
  // four bytes of the rotation rate.
  e.emtTable.props[1].size = 168;
  e.standard.rotateRate = 2.0f;  // not written in version 2
  RpClump* clump = ReadEmitters({e}, 2);
  ASSERT_NE(clump, nullptr);
  RpPrtStdEmitter* em = RpPrtStdAtomicGetEmitter(FirstAtomic(clump));
  RpPrtStdPropertyTable* t = em->emtClass->propTab;
  // The read widens the block from 168 to 172, so code using the present structure finds room for
  // all its fields.
  EXPECT_EQ(t->propSize[1], 172);
  auto* s = RPPRTSTDPROP<RpPrtStdEmitterStandard>(em, RpPrtStdPropTabGetPropOffset(t, 1));
  // The field absent from the stream reads as zero, not as the 2 set above. The count beside it
  // shows that the other fields did not shift.
  EXPECT_EQ(s->prt2DRotateRate, 0.0f);
  EXPECT_EQ(s->maxPrt, 100);
}

TEST_F(EmitterTest, EveryCutOfARecordFailsTheAtomic) {
  // The bytes start with a 12-byte chunk header, so keep counts body bytes only. The loop stops
  // one short of the full body, which would be a valid record.
  const std::vector<uint8_t> whole = rwwrite::prtAtomicExtensionBytes({FullEmitter(), StdEmitter()});
  // Cut the sub-chunk's body at every length, its header saying the cut length.
  for (size_t keep = 0; keep + 12 < whole.size(); keep += 1) {
    std::vector<uint8_t> cut(whole.begin(), whole.begin() + 12 + keep);
    // The length sits in header bytes 4 to 7, lowest byte first: a cut of 300 is stored as 0x2C,
    // 0x01, 0, 0. Without this the header would claim more than the file holds, and the record's
    // own checks would not be what is tested.
    for (int b = 0; b < 4; ++b) cut[size_t(4 + b)] = uint8_t(keep >> (8 * b));
    rwwrite::Clump c = rwwrite::prtClump({});
    c.atomics[0].ext = cut;
    testing::internal::CaptureStderr();
    RpClump* clump = Read(rwwrite::clumpFile(c));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(clump, nullptr) << "kept " << keep;
    // With fewer than four bytes there is not even one whole word to read, so only the failure is
    // required there, not the particle message.
    if (keep >= 4) {
      EXPECT_NE(err.find("vost: particles: "), std::string::npos) << "kept " << keep;
    }
    TakeError();
  }
}

TEST_F(EmitterTest, DamagedRecordsAreRefused) {
  struct Case {
    const char* name;
    rwwrite::PrtEmitter e;
    const char* why;
  };
  rwwrite::PrtEmitter noHeader = StdEmitter();
  noHeader.emtTable.props.erase(noHeader.emtTable.props.begin());
  rwwrite::PrtEmitter noGlobal = StdEmitter();
  noGlobal.global = false;
  // No other test uses this id, so no class registered earlier can answer to it.
  noGlobal.eClassId = 0x51515;
  rwwrite::PrtEmitter hugeBatch = StdEmitter();
  hugeBatch.maxPerBatch = 0x7FFFFFFF;
  rwwrite::PrtEmitter zeroTank = StdEmitter();
  zeroTank.standard.maxPrt = 0;
  rwwrite::PrtEmitter hugeTank = StdEmitter();
  hugeTank.standard.maxPrt = 65537;
  rwwrite::PrtEmitter smallBlock = StdEmitter();
  // The block is cut to 100 bytes from the 172 its fields take.
  smallBlock.emtTable.props[1].size = 100;
  const Case cases[] = {
      {"an emitter table without the header", noHeader, "does not begin with the emitter's header"},
      {"a class never read", noGlobal, "never read"},
      {"a batch capacity out of range", hugeBatch, "batch capacity"},
      {"a tank of no particles", zeroTank, "maximum particle count"},
      {"a tank of 65537 particles", hugeTank, "maximum particle count"},
      {"a block smaller than its fields", smallBlock, "too small"},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    RpClump* clump = ReadEmitters({c.e});
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(clump, nullptr) << c.name;
    // The reason is checked too, so a record refused for some unrelated fault does not pass.
    EXPECT_NE(err.find(c.why), std::string::npos) << c.name << ": " << err;
    TakeError();
  }
}

TEST_F(EmitterTest, ACloneSharesTheClassesAndStartsWithoutParticles) {
  RpClump* clump = ReadEmitters({FullEmitter()});
  ASSERT_NE(clump, nullptr);
  RpAtomic* a = FirstAtomic(clump);
  // The source needs live particles first, or an empty clone would prove nothing.
  Update(a, 0.1f);
  RpPrtStdEmitter* src = RpPrtStdAtomicGetEmitter(a);
  ASSERT_GT(src->prtActive, 0);
  const RwInt32 refs = src->emtClass->refCount;
  RpAtomic* copy = RpAtomicClone(a);
  ASSERT_NE(copy, nullptr);
  RpPrtStdEmitter* c = RpPrtStdAtomicGetEmitter(copy);
  ASSERT_NE(c, nullptr);
  EXPECT_NE(c, src);
  EXPECT_EQ(c->emtClass, src->emtClass);
  EXPECT_EQ(c->prtClass, src->prtClass);
  // The clone holds one more reference to the shared class, and destroying it below must give that
  // reference back.
  EXPECT_EQ(src->emtClass->refCount, refs + 1);
  EXPECT_EQ(c->flag, src->flag);
  EXPECT_EQ(c->maxPrt, src->maxPrt);
  EXPECT_EQ(c->activeBatch, nullptr);
  EXPECT_EQ(c->prtActive, 0);
  EXPECT_EQ(c->atomic, copy);
  // The copy belongs to no clump in the fixture's list, so TearDown would not release it.
  RpAtomicDestroy(copy);
  EXPECT_EQ(src->emtClass->refCount, refs);
}

// Counts the callbacks of an update.
struct Counts {
  int begin = 0, end = 0, emit = 0, particle = 0;
};
// The counting callbacks are plain function pointers and carry no state, so their counts live
// here. They add up until reset, which has to happen right before the update being measured.
Counts gCounts;

// Wraps the standard callbacks in counting ones that still do the work. The change is made in the
// classes, not the emitter, and is not undone, so it reaches every emitter sharing them.
void Instrument(RpPrtStdEmitter* e) {
  // Static, because a lambda that captures nothing can still use static locals, and only such a
  // lambda converts to a callback pointer.
  static RpPrtStdEmitterCallBack stdEmit, stdBegin, stdEnd;
  static RpPrtStdParticleCallBack stdUpdate;
  RpPrtStdEmitterCallBackArray& set = e->emtClass->callback[0];
  stdEmit = RpPrtStdEmitterStdEmitSkyCB;
  stdBegin = RpPrtStdEmitterStdBeginUpdateCB;
  stdEnd = RpPrtStdEmitterStdEndUpdateCB;
  stdUpdate = RpPrtStdParticleStdUpdateSkyCB;
  set[rpPRTSTDEMITTERCALLBACKEMIT] = [](RpAtomic* a, RpPrtStdEmitter* em, void* d) {
    ++gCounts.emit;
    return stdEmit(a, em, d);
  };
  set[rpPRTSTDEMITTERCALLBACKBEGINUPDATE] = [](RpAtomic* a, RpPrtStdEmitter* em, void* d) {
    ++gCounts.begin;
    return stdBegin(a, em, d);
  };
  set[rpPRTSTDEMITTERCALLBACKENDUPDATE] = [](RpAtomic* a, RpPrtStdEmitter* em, void* d) {
    ++gCounts.end;
    return stdEnd(a, em, d);
  };
  e->prtClass->callback[0][rpPRTSTDPARTICLECALLBACKUPDATE] = [](RpPrtStdEmitter* em, RpPrtStdParticleBatch* b,
                                                                 void* d) {
    ++gCounts.particle;
    return stdUpdate(em, b, d);
  };
}

TEST_F(EmitterTest, FlagsChooseWhatAnUpdateRuns) {
  struct Case {
    const char* name;
    RwUInt32 clear;  // flags taken off after the first update
    Counts want;     // of the second update
  } cases[] = {
      {"everything", 0, {1, 1, 1, 1}},
      {"not alive", 0x02, {0, 0, 0, 0}},
      {"no emission", 0x08, {1, 1, 0, 1}},
      {"no begin and end", 0x10, {0, 0, 1, 1}},
      {"no particle update", 0x20, {1, 1, 1, 0}},
  };
  for (const Case& c : cases) {
    rwwrite::PrtEmitter e = StdEmitter();
    e.eClassId = 0x600 + int32_t(c.clear);  // a class of its own: its callbacks are changed
    e.pClassId = 0x700 + int32_t(c.clear);
    // Two steps of 0.1 stay far below this life, so the first update's particles are still there
    // for the second to update.
    e.standard.life = 10;
    RpClump* clump = ReadEmitters({e});
    ASSERT_NE(clump, nullptr) << c.name;
    RpAtomic* a = FirstAtomic(clump);
    RpPrtStdEmitter* em = RpPrtStdAtomicGetEmitter(a);
    Instrument(em);
    // This update runs before the flag is cleared, so each case starts its second update with
    // particles in place.
    Update(a, 0.1f);
    em->flag &= ~c.clear;
    const RwInt32 before = em->prtActive;
    gCounts = {};
    Update(a, 0.1f);
    EXPECT_EQ(gCounts.begin, c.want.begin) << c.name;
    EXPECT_EQ(gCounts.end, c.want.end) << c.name;
    EXPECT_EQ(gCounts.emit, c.want.emit) << c.name;
    EXPECT_EQ(gCounts.particle, c.want.particle) << c.name;
    // A stopped emitter must also keep its count: nothing is added and nothing ages away.
    if (c.clear == 0x02) {
      EXPECT_EQ(em->prtActive, before) << c.name;
    }
  }
}

TEST_F(EmitterTest, WithoutParticleUpdatesTheTankKeepsItsParticlesAndGainsNewOnes) {
  rwwrite::PrtEmitter e = StdEmitter();
  e.standard.life = 10;
  e.standard.perEmit = 3;
  RpClump* clump = ReadEmitters({e});
  RpAtomic* a = FirstAtomic(clump);
  RpPrtStdEmitter* em = RpPrtStdAtomicGetEmitter(a);
  Update(a, 0.1f);
  // The tank link is block 6. Its place comes from the table because offsets depend on the host's
  // structure sizes.
  RpAtomic* tank = RPPRTSTDPROP<RpPrtStdEmitterPTank>(em, RpPrtStdPropTabGetPropOffset(em->emtClass->propTab, 6))->pTank;
  ASSERT_NE(tank, nullptr);
  EXPECT_EQ(RpPTankAtomicGetActiveParticlesCount(tank), 3);
  em->flag &= ~0x20u;
  Update(a, 0.1f);
  // The three particles already there stay and three new ones join them, although the update
  // callback did not run.
  EXPECT_EQ(RpPTankAtomicGetActiveParticlesCount(tank), 6);
  EXPECT_EQ(em->prtActive, 6);
}

TEST_F(EmitterTest, ADeadBatchGoesInactiveOneUpdateLater) {
  rwwrite::PrtEmitter e = StdEmitter();
  e.standard.life = 0.15f;
  // The gap outlasts the whole test, so only the first update emits and one batch can be followed
  // to its end.
  e.standard.gap = 100;
  RpClump* clump = ReadEmitters({e});
  RpAtomic* a = FirstAtomic(clump);
  RpPrtStdEmitter* em = RpPrtStdAtomicGetEmitter(a);
  Update(a, 0.1f);  // emits, age 0
  Update(a, 0.1f);  // age 0.1
  Update(a, 0.1f);  // age 0.2
  // At age 0.2 the particles are past their life of 0.15, yet the batch is still held: removal
  // waits for the next update.
  ASSERT_NE(em->activeBatch, nullptr);
  Update(a, 0.1f);  // dropped: the batch stays active, empty
  ASSERT_NE(em->activeBatch, nullptr);
  EXPECT_EQ(em->activeBatch->numPrt, 0);
  EXPECT_EQ(em->prtActive, 0);
  EXPECT_EQ(em->inactiveBatch, nullptr);
  // The fifth update finds the batch empty and moves it to the inactive list.
  Update(a, 0.1f);
  EXPECT_EQ(em->activeBatch, nullptr);
  EXPECT_NE(em->inactiveBatch, nullptr);
}

TEST_F(EmitterTest, EmittersAreUpdatedInTheOrderTheyWereAdded) {
  RpClump* clump = ReadEmitters({StdEmitter(), StdEmitter(), StdEmitter()});
  ASSERT_NE(clump, nullptr);
  RpAtomic* a = FirstAtomic(clump);
  std::vector<RpPrtStdEmitter*> seen;
  RpPrtStdAtomicForAllEmitter(
      a,
      [](RpAtomic*, RpPrtStdEmitter* e, void* d) {
        // The vector comes in through the data pointer because the callback cannot capture.
        // Returning the emitter keeps the walk going.
        static_cast<std::vector<RpPrtStdEmitter*>*>(d)->push_back(e);
        return e;
      },
      &seen);
  ASSERT_EQ(seen.size(), 3u);
  // The atomic points at the emitter added last, whose next is the first one: the list is a ring,
  // and a walk starts one past the pointer.
  EXPECT_EQ(RpPrtStdAtomicGetEmitter(a), seen[2]);
  EXPECT_EQ(seen[2]->next, seen[0]);
}

}  // namespace
