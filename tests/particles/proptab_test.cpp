// Property tables and classes: layout, ids, sharing, the old-stream adjustment, registries.
#include "particles/particles_fixture.h"

namespace {

// These tests cover the property tables that lay out particle records, the classes built on them,
// and the callback sets that class ids select. Tables and classes live in registries shared by the
// whole engine and are counted, so each test releases what it made, a class before the table it
// uses. A class names its table by id, so the table must exist before the class is read. Stream
// version is a global as well: it is set just before a read and put back to 0. Block sizes round
// up to multiples of 16, as 40 to 48.
RwInt32 Round16(RwInt32 v) { return (v + 15) & ~15; }

// Drops the 12-byte chunk header, because the table reader starts at the body and is told its
// length.
std::vector<uint8_t> TableChunkBody(const rwwrite::PrtTable& t) {
  rwwrite::ChunkWriter w;
  rwwrite::prtTableChunk(w, t);
  return std::vector<uint8_t>(w.bytes().begin() + 12, w.bytes().end());
}

RpPrtStdPropertyTable* ReadTable(const rwwrite::PrtTable& t, RwInt32 version) {
  std::vector<uint8_t> body = TableChunkBody(t);
  MemStream m(body);
  // The reader takes the version from this global, not from the chunk, so it must be set before
  // the call. Resetting it keeps later reads from being adjusted by accident.
  _rpPrtStdGlobals.rpPrtStdStreamVersion = version;
  RpPrtStdPropertyTable* tab = RpPrtStdPropTabStreamRead(m.s, RwUInt32(body.size()));
  _rpPrtStdGlobals.rpPrtStdStreamVersion = 0;
  return tab;
}

class PropTabTest : public ParticleTest {};

TEST_F(PropTabTest, BlocksOfUnknownIdsLieAtTheirRoundedSizes) {
  // These ids belong to no standard block, so the stored sizes alone decide the layout.
  const RwInt32 ids[] = {0x7000, 0x7001}, sizes[] = {40, 172};
  RpPrtStdPropertyTable* t = RpPrtStdPropTabCreate(2, ids, sizes);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->propSizeUA[0], 48);
  EXPECT_EQ(t->propSizeUA[1], 176);
  EXPECT_EQ(t->propOffset[0], 0);
  EXPECT_EQ(t->propOffset[1], 48);
  // There is one offset more than there are blocks: 48 + 176 = 224, the size of the whole record.
  EXPECT_EQ(t->propOffset[2], 224);
  EXPECT_EQ(t->propSize[1], 172);
  EXPECT_EQ(RpPrtStdPropTabGetPropOffset(t, 0x7001), 48);
  EXPECT_EQ(RpPrtStdPropTabGetPropIndex(t, 0x7001), 1);
  // A missing id gives -1, since 0 is the valid offset of the first block.
  EXPECT_EQ(RpPrtStdPropTabGetPropOffset(t, 0x7002), -1);
  // The id from the ids' sum s: (s >> 10) | (s << 10) | ((count + 1) * 16).
  const uint32_t s = 0x7000u + 0x7001u;
  // Here s is 0xE001, so the parts are 0x38, 0x3800400 and 0x30, and the id is 0x3800438.
  EXPECT_EQ(uint32_t(t->id), (s >> 10) | (s << 10) | 48u);
  EXPECT_EQ(RpPrtStdPropTabGet(t->id), t);
  RpPrtStdPropTabDestroy(t);
}

TEST_F(PropTabTest, StandardBlocksLieAtTheirSizesOnThisHost) {
  const RwInt32 ids[] = {0, 1, 6}, sizes[] = {40, 172, 52};
  RpPrtStdPropertyTable* t = RpPrtStdPropTabCreate(3, ids, sizes);
  ASSERT_NE(t, nullptr);
  // The offsets follow the structures as this host lays them out, not the stored 40 and 172, so
  // the expected values are computed from sizeof.
  const RwInt32 std1 = Round16(RwInt32(sizeof(RpPrtStdEmitter)));
  EXPECT_EQ(t->propOffset[1], std1);
  EXPECT_EQ(t->propOffset[2], std1 + Round16(RwInt32(sizeof(RpPrtStdEmitterStandard))));
  EXPECT_EQ(t->propSizeUA[1], 176);  // the stored size still decides sharing
  RpPrtStdPropTabDestroy(t);
  // A stored size smaller than the block's fields is refused.
  const RwInt32 small[] = {40, 160, 52};
  EXPECT_EQ(RpPrtStdPropTabCreate(3, ids, small), nullptr);
}

TEST_F(PropTabTest, TablesAreSharedOnlyForSizesThatAreMultiplesOf16) {
  // 172 is 10 * 16 + 12, so the second list has one size that is no multiple of 16.
  const RwInt32 ids[] = {0x7100, 0x7101}, even[] = {48, 64}, odd[] = {48, 172};
  RpPrtStdPropertyTable* a = RpPrtStdPropTabCreate(2, ids, even);
  RpPrtStdPropertyTable* b = RpPrtStdPropTabCreate(2, ids, even);
  EXPECT_EQ(a, b);
  // The second create returned the first table and counted another reference instead of building a
  // new one.
  EXPECT_EQ(a->refCount, 2);
  RpPrtStdPropertyTable* c = RpPrtStdPropTabCreate(2, ids, odd);
  RpPrtStdPropertyTable* d = RpPrtStdPropTabCreate(2, ids, odd);
  EXPECT_NE(c, d);
  // a and b are the same table, released once for each create. The lookup below then finds
  // nothing, so the last release also takes the table out of the registry.
  for (RpPrtStdPropertyTable* t : {a, b, c, d}) RpPrtStdPropTabDestroy(t);
  EXPECT_EQ(RpPrtStdPropTabGetByProperties(2, ids, even), nullptr);
}

TEST_F(PropTabTest, OldStreamsGiveTheStandardBlockRoomForItsRotationRate) {
  struct Case {
    const char* name;
    RwInt32 version;
    std::vector<rwwrite::PrtProperty> props;
    std::vector<RwInt32> sizes;
  } cases[] = {
      {"v2 emitter table", 2, {{0, 40}, {1, 168}, {2, 64}}, {40, 172, 64}},
      {"v3 emitter table", 3, {{0, 40}, {1, 172}, {2, 64}}, {40, 172, 64}},
      {"v2 particle table", 2, {{0, 16}, {1, 12}, {2, 32}}, {16, 12, 32}},
  };
  // The version 2 emitter table grows by one float, 168 to 172, while version 3 stays as stored.
  // In the particle table id 1 is a different block of 12 bytes, which must not grow.
  for (const Case& c : cases) {
    rwwrite::PrtTable t{c.props, 0x1234};
    RpPrtStdPropertyTable* tab = ReadTable(t, c.version);
    ASSERT_NE(tab, nullptr) << c.name;
    // The id comes from the stream and is not worked out again from the block ids, because classes
    // in the same stream refer to it.
    EXPECT_EQ(tab->id, 0x1234) << c.name;
    for (size_t i = 0; i < c.sizes.size(); ++i) {
      EXPECT_EQ(tab->propSize[i], c.sizes[i]) << c.name << " " << i;
      EXPECT_EQ(tab->propSizeUA[i], Round16(c.sizes[i])) << c.name << " " << i;
    }
    RpPrtStdPropTabDestroy(tab);
  }
}

TEST_F(PropTabTest, AnAdjustedOldTableNeverChangesOneAlreadyShared) {
  // A version-3 table of (0, 40), (1, 176) is in use; a version-2 table of (0, 40), (1, 176) grows
  // to (1, 180) and must become a table of its own rather than resize the shared one.
  rwwrite::PrtTable t{{{0, 40}, {1, 176}}, 0x55};
  RpPrtStdPropertyTable* inUse = ReadTable(t, 3);
  ASSERT_NE(inUse, nullptr);
  // Both reads see the same id and the same stored sizes, so the table in use looks like a match
  // until the old one is adjusted.
  RpPrtStdPropertyTable* old = ReadTable(t, 2);
  ASSERT_NE(old, nullptr);
  EXPECT_NE(old, inUse);
  // Records already laid out by the shared table depend on its sizes, so it must still say 176
  // while the new one says 176 + 4.
  EXPECT_EQ(inUse->propSize[1], 176);
  EXPECT_EQ(old->propSize[1], 180);
  RpPrtStdPropTabDestroy(old);
  RpPrtStdPropTabDestroy(inUse);
}

TEST_F(PropTabTest, DamagedTablesAreRefused) {
  struct Case {
    const char* name;
    std::vector<uint8_t> body;
  };
  // The words are the table's id, the block count, then an id and a size for each block. A count
  // of 3 therefore needs 24 more bytes, and the second case has only 8.
  auto body = [](std::vector<int32_t> words) {
    rwwrite::ChunkWriter w;
    for (int32_t v : words) w.i32(v);
    return w.bytes();
  };
  const Case cases[] = {
      {"cut head", body({7})},
      {"count beyond the chunk", body({7, 3, 0, 1})},
      {"count beyond the limit", body({7, 65})},
      {"negative count", body({7, -1})},
      {"negative size", body({7, 1, 5, -16})},
  };
  for (const Case& c : cases) {
    MemStream m(c.body);
    testing::internal::CaptureStderr();
    EXPECT_EQ(RpPrtStdPropTabStreamRead(m.s, RwUInt32(c.body.size())), nullptr) << c.name;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("vost: particles: "), std::string::npos) << c.name << ": " << err;
    TakeError();
  }
}

class ClassTest : public ParticleTest {};

// A class body is two words, its own id and its table's, which is why the readers below are given
// a length of 8.
std::vector<uint8_t> ClassBody(int32_t id, int32_t table) {
  rwwrite::ChunkWriter w;
  w.i32(id).i32(table);
  return w.bytes();
}

TEST_F(ClassTest, ReadingOneIdTwiceCountsTwoReferences) {
  const RwInt32 ids[] = {0, 1}, sizes[] = {40, 172};
  RpPrtStdPropertyTable* t = RpPrtStdPropTabCreate(2, ids, sizes);
  std::vector<uint8_t> body = ClassBody(0x4002, t->id);
  // Each read uses up its stream, so the same body is opened twice.
  MemStream m1(body), m2(body);
  RpPrtStdEmitterClass* a = RpPrtStdEClassStreamRead(m1.s, 8);
  RpPrtStdEmitterClass* b = RpPrtStdEClassStreamRead(m2.s, 8);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->refCount, 2);
  EXPECT_EQ(a->propTab, t);
  // The entry past the last of the two blocks is the record's full size, and that is what one
  // object of the class takes.
  EXPECT_EQ(a->objSize, t->propOffset[2]);
  // The standard set-up gave it one callback set.
  EXPECT_EQ(a->numCallback, 1);
  RpPrtStdEClassDestroy(a);
  // The first destroy only drops the count from 2 to 1, so the class is still found. The second
  // removes it.
  EXPECT_EQ(RpPrtStdEClassGet(0x4002), a);
  EXPECT_EQ(a->refCount, 1);
  RpPrtStdEClassDestroy(b);
  EXPECT_EQ(RpPrtStdEClassGet(0x4002), nullptr);
  RpPrtStdPropTabDestroy(t);
}

TEST_F(ClassTest, TheClassMadeLastIsFoundFirst) {
  RpPrtStdEmitterClass* first = RpPrtStdEClassCreate();
  RpPrtStdEmitterClass* second = RpPrtStdEClassCreate();
  // Two classes made by hand can share an id, unlike classes read from a stream, where the second
  // read returns the first class.
  first->id = second->id = 77;
  EXPECT_EQ(RpPrtStdEClassGet(77), second);
  RpPrtStdEClassDestroy(second);
  // Removing the newer class uncovers the older one, which was hidden but still registered.
  EXPECT_EQ(RpPrtStdEClassGet(77), first);
  RpPrtStdEClassDestroy(first);
}

TEST_F(ClassTest, EveryCallbackOfASlotRunsOncePerSetInOrder) {
  // Static so that the lambdas can reach it without capturing. It outlives the test, so it is
  // cleared in case the test runs again.
  static std::vector<int> order;
  order.clear();
  RpPrtStdEmitterCallBackArray sets[3] = {};
  sets[0][rpPRTSTDEMITTERCALLBACKCREATE] = [](RpAtomic*, RpPrtStdEmitter* e, void*) { order.push_back(0); return e; };
  sets[1][rpPRTSTDEMITTERCALLBACKCREATE] = [](RpAtomic*, RpPrtStdEmitter* e, void*) { order.push_back(1); return e; };
  sets[2][rpPRTSTDEMITTERCALLBACKCREATE] = [](RpAtomic*, RpPrtStdEmitter* e, void*) { order.push_back(2); return e; };
  const RwInt32 ids[] = {0}, sizes[] = {40};
  RpPrtStdPropertyTable* t = RpPrtStdPropTabCreate(1, ids, sizes);
  RpPrtStdEmitterClass* c = RpPrtStdEClassCreate();
  RpPrtStdEClassSetPropTab(c, t);
  ASSERT_NE(RpPrtStdEClassSetCallBack(c, 3, sets), nullptr);
  // The vector zeroes the record, and 64 spare bytes follow the size the class asks for.
  std::vector<uint8_t> record(size_t(c->objSize) + 64);
  auto* e = reinterpret_cast<RpPrtStdEmitter*>(record.data());
  e->emtClass = c;
  // The emitter is set up by hand, so its reference to the class is counted by hand. With the one
  // from the create that makes two, hence the two destroys below.
  ++c->refCount;
  ASSERT_EQ(_rpPrtStdEmitterCtor(e, nullptr), e);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
  RpPrtStdEClassDestroy(c);
  RpPrtStdEClassDestroy(c);
  RpPrtStdPropTabDestroy(t);
}

TEST_F(ClassTest, AClassNamingNoTableIsRefused) {
  std::vector<uint8_t> body = ClassBody(0x4343, 0x0BADBAD);
  MemStream m(body);
  testing::internal::CaptureStderr();
  EXPECT_EQ(RpPrtStdPClassStreamRead(m.s, 8), nullptr);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("names no property table"), std::string::npos);
  // A refused class must not stay registered, or a later record could find it without a table.
  EXPECT_EQ(RpPrtStdPClassGet(0x4343), nullptr);
  TakeError();
}

}  // namespace

namespace {

class AdvSetupTest : public ParticleTest {};

TEST_F(AdvSetupTest, FeatureSetsArePackedSlotBySlotBehindTheStandardOnes) {
  struct Case {
    RwInt32 id;
    RwInt32 sets;
    std::vector<RpPrtStdEmitterCallBack> emit;    // the emit slot of each set
    // Each slot is filled on its own from the lowest free set. In the first case the circle
    // feature has no create callback, so the texture step's create sits in set 1 while its emit
    // sits in set 2.
    std::vector<RpPrtStdEmitterCallBack> create;  // the create slot of each set
    // Here the feature's update comes before the standard one, the reverse of the emit slot. The
    // list's length is also the number of sets expected.
    std::vector<RpPrtStdParticleCallBack> update;
  } cases[] = {
      {0x20800, 3, {RpPrtStdEmitterStdEmitSkyCB, RpPrtAdvEmtCircleEmitCB, RpPrtAdvEmtTexStepEmitCB},
       {RpPrtStdEmitterStdCreateCB, RpPrtAdvEmtTexStepCreateCB, nullptr},
       {RpPrtAdvPrtTexStepUpdateCB, RpPrtStdParticleStdUpdateSkyCB}},
      {0x30000, 2, {RpPrtStdEmitterStdEmitSkyCB, RpPrtAdvEmtSphereEmitCB}, {RpPrtStdEmitterStdCreateCB, nullptr},
       {RpPrtStdParticleStdUpdateSkyCB}},
      {0x100, 2, {RpPrtStdEmitterStdEmitSkyCB, RpPrtAdvEmtPrtEmtEmitCB}, {RpPrtStdEmitterStdCreateCB, nullptr},
       {RpPrtAdvPrtEmtUpdateCB, RpPrtStdParticleStdUpdateSkyCB}},
  };
  for (const Case& c : cases) {
    RpPrtStdEmitterClass* e = RpPrtStdEClassCreate();
    // The set-up picks the features from the class id, so the id has to be in place before the
    // call.
    e->id = c.id;
    ASSERT_NE(RpPrtAdvEClassStdSetupCB(e), nullptr);
    ASSERT_EQ(e->numCallback, c.sets) << std::hex << c.id;
    for (RwInt32 i = 0; i < c.sets; ++i) {
      EXPECT_EQ(e->callback[i][rpPRTSTDEMITTERCALLBACKEMIT], c.emit[size_t(i)]) << std::hex << c.id << " " << i;
      EXPECT_EQ(e->callback[i][rpPRTSTDEMITTERCALLBACKCREATE], c.create[size_t(i)]) << std::hex << c.id << " " << i;
    }
    // The standard set keeps no end-render callback.
    EXPECT_EQ(e->callback[0][rpPRTSTDEMITTERCALLBACKENDRENDER], nullptr);
    RpPrtStdParticleClass* p = RpPrtStdPClassCreate();
    p->id = c.id;
    ASSERT_NE(RpPrtAdvPClassStdSetupCB(p), nullptr);
    ASSERT_EQ(p->numCallback, RwInt32(c.update.size())) << std::hex << c.id;
    for (size_t i = 0; i < c.update.size(); ++i)
      EXPECT_EQ(p->callback[i][rpPRTSTDPARTICLECALLBACKUPDATE], c.update[i]) << std::hex << c.id << " " << i;
    RpPrtStdEClassDestroy(e);
    RpPrtStdPClassDestroy(p);
  }
}

TEST_F(AdvSetupTest, OldStreamsAdjustTheKeyBlocksByTableKind) {
  const RwInt32 ids[] = {0, 0x1000002, 0x1000003, 0x1000004, 0x1000005, 7};
  // Version 2 emitter sizes grow: 48 to 60, 88 to 108, 48 to 68 and 32 to 44. Ids 0 and 7 are not
  // key blocks and keep 40 and 12.
  RwInt32 emitter[] = {40, 8 + 40, 8 + 80, 8 + 40, 8 + 24, 12};
  // The same ids shrink in a particle table: 52 to 40, 92 to 72, and 36 to 24 twice.
  RwInt32 particle[] = {16, 52, 92, 36, 36, 12};
  _rpPrtStdGlobals.rpPrtStdStreamVersion = 2;
  // The first argument tells the table kinds apart, FALSE for emitters and TRUE for particles,
  // because the ids are the same in both. The sizes are changed in place.
  rpPrtAdvPropTabPostReadCBack(FALSE, 6, ids, emitter);
  rpPrtAdvPropTabPostReadCBack(TRUE, 6, ids, particle);
  _rpPrtStdGlobals.rpPrtStdStreamVersion = 0;
  EXPECT_EQ(std::vector<RwInt32>(emitter, emitter + 6), (std::vector<RwInt32>{40, 60, 108, 68, 44, 12}));
  EXPECT_EQ(std::vector<RwInt32>(particle, particle + 6), (std::vector<RwInt32>{16, 40, 72, 24, 24, 12}));
}

}  // namespace
