/*
 * Tests the frame hierarchy: how edits queue a root, how _rwFrameSyncDirty rebuilds the world
 * matrices (LTMs) and calls the attached objects, and how hierarchies are walked, cloned and read
 * from a stream. An edit marks the frame and puts its root on the global dirty list; a later sync
 * brings the matrices up to date and empties the list. Probes attached to frames log their sync
 * calls, which makes the order visible. The dirty list and the auto-update switch are shared by
 * the whole engine, so the fixture resets both around each test.
 */
#include <cmath>
#include <cstring>
#include <string>

#include "engine_fixture.h"

using rwwrite::ChunkWriter;

namespace {

// An object attached to a frame that records its sync calls. The head must stay the first member,
// because probeSync turns the head's address back into the Probe.
struct Probe {
  RwObjectHasFrame head;
  std::string* log;
  const char* name;
  RwMatrix seenLTM;
};

RwObjectHasFrame* probeSync(RwObjectHasFrame* o) {
  Probe* p = reinterpret_cast<Probe*>(o);
  *p->log += p->name;
  // Copies the matrix as it is during the call, so a test can tell whether the LTM was already
  // current when the object was synchronised.
  p->seenLTM = *RwFrameGetLTM(rwObjectHasFrameGetFrame(o));
  return o;
}

// The head is zeroed first, so that setting the frame does not find an old one to leave. Attaching
// marks the frame changed, so tests that count calls sync once and clear the log afterwards.
void attach(Probe* p, RwFrame* f, std::string* log, const char* name) {
  std::memset(&p->head, 0, sizeof(p->head));
  p->head.sync = probeSync;
  p->log = log;
  p->name = name;
  _rwObjectHasFrameSetFrame(p, f);
}

// Compares the four vectors within eps and leaves out the flags, which may differ between a
// product and a stored matrix.
bool sameMatrix(const RwMatrix& a, const RwMatrix& b, float eps = 1e-5f) {
  const RwV3d* ra[4] = {&a.right, &a.up, &a.at, &a.pos};
  const RwV3d* rb[4] = {&b.right, &b.up, &b.at, &b.pos};
  for (int i = 0; i < 4; ++i)
    if (std::fabs(ra[i]->x - rb[i]->x) > eps || std::fabs(ra[i]->y - rb[i]->y) > eps ||
        std::fabs(ra[i]->z - rb[i]->z) > eps)
      return false;
  return true;
}

// Applies a first and then b, so a child's LTM is product(child's modelling matrix, parent's LTM).
RwMatrix product(const RwMatrix& a, const RwMatrix& b) {
  RwMatrix m;
  RwMatrixMultiply(&m, &a, &b);
  return m;
}

}  // namespace

class FrameTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    RwFrameListSetAutoUpdate(TRUE);
    // Empties the dirty list, which tests check for exact contents.
    _rwFrameSyncDirty();
  }
  void TearDown() override {
    _rwFrameSyncDirty();
    RwFrameListSetAutoUpdate(TRUE);
  }
};

TEST_F(FrameTest, ANewFrameIsAnUnqueuedIdentityRoot) {
  RwFrame* f = RwFrameCreate();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->root, f);
  EXPECT_EQ(RwFrameGetParent(f), nullptr);
  EXPECT_EQ(f->modelling.flags, 0x20003u);
  EXPECT_EQ(f->ltm.flags, 0x20003u);
  EXPECT_EQ(RwFrameDirty(f), 0);
  EXPECT_TRUE(rwLinkListEmpty(&RWSRCGLOBAL(dirtyFrameList)));
  RwFrameDestroy(f);
  // A null hierarchy is accepted and reported as success.
  EXPECT_TRUE(RwFrameDestroyHierarchy(nullptr));
}

TEST_F(FrameTest, MovesQueueTheRootOnceAndSyncRebuildsLTMs) {
  RwFrame* root = RwFrameCreate();
  RwFrame* child = RwFrameCreate();
  RwFrame* leaf = RwFrameCreate();
  RwFrameAddChild(root, child);
  RwFrameAddChild(child, leaf);
  // Building the hierarchy queues it too; this sync leaves a clean start.
  _rwFrameSyncDirty();
  std::string log;
  Probe pr, pc, pl;
  attach(&pr, root, &log, "R");
  attach(&pc, child, &log, "C");
  attach(&pl, leaf, &log, "L");
  _rwFrameSyncDirty();
  log.clear();

  RwV3d t{1, 2, 3}, z{0, 0, 1};
  RwFrameRotate(root, &z, 90.0f, rwCOMBINEREPLACE);
  RwFrameTranslate(child, &t, rwCOMBINEREPLACE);
  // The second translation adds to the first, giving (2, 4, 6), the position used in the LTM check
  // below.
  RwFrameTranslate(child, &t, rwCOMBINEPOSTCONCAT);
  RwFrameScale(leaf, &t, rwCOMBINEREPLACE);
  // One queue entry for the whole hierarchy.
  RwLinkList* dl = &RWSRCGLOBAL(dirtyFrameList);
  EXPECT_EQ(rwLinkListGetFirstLLLink(dl), &root->inDirtyListLink);
  EXPECT_EQ(rwLinkListGetFirstLLLink(dl)->next, rwLinkListGetTerminator(dl));
  // The leaf is not on the list itself; its state is answered through its root, which is.
  EXPECT_NE(RwFrameDirty(leaf), 0);
  _rwFrameSyncDirty();
  EXPECT_EQ(RwFrameDirty(root), 0);
  EXPECT_EQ(root->object.privateFlags, 0);
  EXPECT_EQ(child->object.privateFlags, 0);
  EXPECT_TRUE(sameMatrix(root->ltm, root->modelling));
  EXPECT_TRUE(sameMatrix(child->ltm, product(child->modelling, root->ltm)));
  EXPECT_TRUE(sameMatrix(leaf->ltm, product(leaf->modelling, child->ltm)));
  EXPECT_NEAR(child->ltm.pos.x, -4.0f, 1e-5f);  // (2, 4, 6) rotated by 90 degrees about z
  EXPECT_NEAR(child->ltm.pos.y, 2.0f, 1e-5f);
  // Parents are synchronised before children, each after its LTM is current.
  EXPECT_EQ(log, "RCL");
  EXPECT_TRUE(sameMatrix(pl.seenLTM, leaf->ltm));
  RwFrameDestroyHierarchy(root);
}

TEST_F(FrameTest, EditingALeafRebuildsOnlyItsLTMButSyncsEveryObject) {
  RwFrame* root = RwFrameCreate();
  RwFrame* a = RwFrameCreate();
  RwFrame* b = RwFrameCreate();
  RwFrameAddChild(root, a);
  RwFrameAddChild(root, b);
  _rwFrameSyncDirty();
  std::string log;
  Probe pa, pb;
  attach(&pa, a, &log, "A");
  attach(&pb, b, &log, "B");
  _rwFrameSyncDirty();
  log.clear();
  // A stale LTM on a that is not recomputed proves the edit of b touches only b.
  a->ltm.pos.x = 99.0f;
  RwV3d t{5, 0, 0};
  RwFrameTranslate(b, &t, rwCOMBINEREPLACE);
  _rwFrameSyncDirty();
  // The root and a were not edited, so a keeps the false 99, yet its object is still called: the
  // log below holds both names.
  EXPECT_EQ(a->ltm.pos.x, 99.0f);
  EXPECT_EQ(b->ltm.pos.x, 5.0f);
  EXPECT_EQ(log, "BA");  // b was added last, so it is the first child
  RwFrameDestroyHierarchy(root);
}

TEST_F(FrameTest, LTMOnDemandLeavesTheObjectSyncPending) {
  RwFrame* root = RwFrameCreate();
  RwFrame* child = RwFrameCreate();
  RwFrameAddChild(root, child);
  _rwFrameSyncDirty();
  std::string log;
  Probe pc;
  attach(&pc, child, &log, "C");
  _rwFrameSyncDirty();
  log.clear();
  RwV3d t{0, 7, 0};
  RwFrameTranslate(root, &t, rwCOMBINEREPLACE);
  // Brings the matrices down to the child up to date at once, without calling any object.
  RwMatrix* ltm = RwFrameGetLTM(child);
  EXPECT_EQ(ltm, &child->ltm);
  EXPECT_EQ(ltm->pos.y, 7.0f);
  EXPECT_EQ(log, "");
  // The matrix part of the work is done and no longer marked; what remains is the object sync,
  // which the next _rwFrameSyncDirty carries out.
  EXPECT_EQ(RwFrameDirty(child), rwFRAMEPRIVATEHIERARCHYSYNCOBJ);
  _rwFrameSyncDirty();
  EXPECT_EQ(log, "C");
  EXPECT_EQ(RwFrameDirty(child), 0);
  RwFrameDestroyHierarchy(root);
}

TEST_F(FrameTest, WithAutoUpdateOffEditsOnlyTouchTheMatrix) {
  RwFrame* f = RwFrameCreate();
  RwFrameListSetAutoUpdate(FALSE);
  EXPECT_FALSE(RwFrameListGetAutoUpdate());
  RwV3d t{3, 0, 0};
  RwFrameTranslate(f, &t, rwCOMBINEREPLACE);
  EXPECT_EQ(f->modelling.pos.x, 3.0f);
  EXPECT_EQ(RwFrameDirty(f), 0);
  EXPECT_EQ(f->object.privateFlags, 0);
  _rwFrameSyncDirty();
  // The frame was not queued, so the sync passes it by and the LTM keeps its old position.
  EXPECT_EQ(f->ltm.pos.x, 0.0f);
  RwFrameListSetAutoUpdate(TRUE);
  // Queues the frame by hand, which is how edits made with the switch off reach the LTM.
  RwFrameUpdateObjects(f);
  EXPECT_NE(RwFrameDirty(f), 0);
  _rwFrameSyncDirty();
  EXPECT_EQ(f->ltm.pos.x, 3.0f);
  RwFrameDestroy(f);
}

TEST_F(FrameTest, ReparentingMovesTheQueueEntry) {
  RwFrame* a = RwFrameCreate();
  RwFrame* b = RwFrameCreate();
  RwFrame* bc = RwFrameCreate();
  RwFrameAddChild(b, bc);
  RwV3d ta{10, 0, 0}, tb{0, 1, 0};
  RwFrameTranslate(a, &ta, rwCOMBINEREPLACE);
  // Leaves a clean, so its later place on the list can come only from b's move.
  _rwFrameSyncDirty();
  RwFrameTranslate(b, &tb, rwCOMBINEREPLACE);  // b is a queued root
  ASSERT_NE(RwFrameDirty(b), 0);
  RwFrameAddChild(a, b);
  // b left the list, a is queued instead, and the subtree's roots follow.
  RwLinkList* dl = &RWSRCGLOBAL(dirtyFrameList);
  EXPECT_EQ(rwLinkListGetFirstLLLink(dl), &a->inDirtyListLink);
  EXPECT_EQ(rwLinkListGetFirstLLLink(dl)->next, rwLinkListGetTerminator(dl));
  EXPECT_EQ(bc->root, a);
  EXPECT_EQ(b->root, a);
  _rwFrameSyncDirty();
  // Both translations add up: x 10 from a and y 1 from b.
  EXPECT_EQ(bc->ltm.pos.x, 10.0f);
  EXPECT_EQ(bc->ltm.pos.y, 1.0f);
  // Taken out again, b is a queued root whose LTM is its own matrix.
  RwFrameRemoveChild(b);
  EXPECT_EQ(RwFrameGetParent(b), nullptr);
  EXPECT_EQ(b->root, b);
  EXPECT_EQ(bc->root, b);
  EXPECT_NE(RwFrameDirty(b), 0);
  // Taking b out changes nothing above it, so a is not queued again.
  EXPECT_EQ(RwFrameDirty(a), 0);
  _rwFrameSyncDirty();
  EXPECT_TRUE(sameMatrix(b->ltm, b->modelling));
  EXPECT_EQ(bc->ltm.pos.x, 0.0f);
  RwFrameDestroy(a);
  RwFrameDestroyHierarchy(b);
}

TEST_F(FrameTest, ChildrenAndObjectsWalks) {
  RwFrame* root = RwFrameCreate();
  RwFrame* kids[3];
  for (auto& k : kids) {
    k = RwFrameCreate();
    RwFrameAddChild(root, k);
  }
  // Children stand in the reverse order of their adding; the walk may destroy what it gets.
  std::vector<RwFrame*> seen;
  // The callback destroys the child it is given, so the walk must fetch the next sibling before
  // calling it.
  RwFrameForAllChildren(
      root,
      [](RwFrame* c, void* d) -> RwFrame* {
        static_cast<std::vector<RwFrame*>*>(d)->push_back(c);
        RwFrameDestroy(c);
        return c;
      },
      &seen);
  EXPECT_EQ(seen, (std::vector<RwFrame*>{kids[2], kids[1], kids[0]}));
  // A destroyed child unlinks itself from its parent, so none is left here.
  EXPECT_EQ(root->child, nullptr);
  RwFrameDestroy(root);
}

TEST_F(FrameTest, CloningReversesChildrenAndPurgeRestoresRoots) {
  RwFrame* src = RwFrameCreate();
  RwFrame* a = RwFrameCreate();
  RwFrame* b = RwFrameCreate();
  RwFrame* a1 = RwFrameCreate();
  RwFrameAddChild(src, b);
  RwFrameAddChild(src, a);  // children: a, b
  RwFrameAddChild(a, a1);
  RwV3d t{1, 2, 3};
  RwFrameTranslate(a1, &t, rwCOMBINEREPLACE);
  _rwFrameSyncDirty();
  // The clone call uses the root fields of the source frames as a map to their clones. Until
  // _rwFramePurgeClone puts them back, the source must not be edited or synchronised as a
  // hierarchy.
  RwFrame* c = _rwFrameCloneAndLinkClones(src);
  ASSERT_NE(c, nullptr);
  // During the clone, every source frame's root names its clone.
  EXPECT_EQ(src->root, c);
  // These must be read before the purge, which wipes the map.
  RwFrame* ca = a->root;
  RwFrame* cb = b->root;
  RwFrame* ca1 = a1->root;
  EXPECT_EQ(c->child, cb);  // reversed: b', a'
  EXPECT_EQ(cb->next, ca);
  EXPECT_EQ(ca->child, ca1);
  // A clone's own root field is already correct and names the top of the new hierarchy.
  EXPECT_EQ(ca1->root, c);
  EXPECT_EQ(ca1->modelling.pos.z, 3.0f);
  _rwFramePurgeClone(src);
  for (RwFrame* f : {src, a, b, a1}) EXPECT_EQ(f->root, src);
  // Cloning leaves the new hierarchy queued; its LTMs are right after the next sync.
  EXPECT_NE(RwFrameDirty(c), 0);
  _rwFrameSyncDirty();
  EXPECT_EQ(ca1->ltm.pos.y, 2.0f);
  RwFrameDestroyHierarchy(c);
  RwFrameDestroyHierarchy(src);
}

TEST_F(FrameTest, ObjectsFollowTheirFrame) {
  RwFrame* f = RwFrameCreate();
  RwFrame* g = RwFrameCreate();
  _rwFrameSyncDirty();
  std::string log;
  Probe p;
  attach(&p, f, &log, "P");
  EXPECT_NE(RwFrameDirty(f), 0);  // attaching marks the frame changed
  // Setting a second frame takes the probe off the first one's list, so it is called once although
  // both frames are queued.
  _rwObjectHasFrameSetFrame(&p, g);
  EXPECT_TRUE(rwLinkListEmpty(&f->objectList));
  EXPECT_FALSE(rwLinkListEmpty(&g->objectList));
  _rwFrameSyncDirty();
  EXPECT_EQ(log, "P");
  // The probe leaves its frame before the frames are destroyed.
  _rwObjectHasFrameReleaseFrame(&p);
  EXPECT_TRUE(rwLinkListEmpty(&g->objectList));
  RwFrameDestroy(f);
  RwFrameDestroy(g);
}

// ---------------------------------------------------------------- frame lists

namespace {
// Writes one 56-byte record: a 3 by 3 matrix with sx on the diagonal, the position (tx, 0, 0), the
// parent index and a last word.
void frameRecord(ChunkWriter& w, float sx, float tx, int parent) {
  w.f32(sx).f32(0).f32(0).f32(0).f32(sx).f32(0).f32(0).f32(0).f32(sx);
  w.f32(tx).f32(0).f32(0).i32(parent).u32(0xFFFFFFFF);
}
// Takes a scale and a parent index for each frame. The x positions count up from 1, so frame 2
// stands at x = 3. A negative extensions value writes one extension per frame; a smaller count
// leaves the later ones out.
std::vector<uint8_t> frameList(const std::vector<std::pair<float, int>>& frames, int extensions = -1) {
  ChunkWriter w;
  w.begin(rwID_STRUCT).u32(uint32_t(frames.size()));
  float x = 1;
  for (auto& f : frames) frameRecord(w, f.first, x++, f.second);
  w.end();
  int n = extensions < 0 ? int(frames.size()) : extensions;
  for (int i = 0; i < n; ++i) w.emptyExtension();
  return w.bytes();
}
}  // namespace

TEST_F(FrameTest, FrameListRecordsBuildTheHierarchy) {
  std::vector<uint8_t> b = frameList({{1, -1}, {1, 0}, {1, 1}});
  // The byte layout of one record: twelve reals, the parent index, an unused word.
  ASSERT_EQ(b.size(), 12u + 4 + 3 * 56 + 3 * 12);
  // The parent index follows 48 bytes of reals. In the second record its low byte is 0; in the
  // first it is 0xFF, from -1.
  EXPECT_EQ(b[16 + 56 + 48], 0);
  EXPECT_EQ(b[16 + 48], 0xFF);
  MemStream m(b);
  RwFrameList fl{nullptr, 0};
  ASSERT_EQ(_rwFrameListStreamRead(m.s, &fl), &fl);
  ASSERT_EQ(fl.numFrames, 3);
  EXPECT_EQ(RwFrameGetParent(fl.frames[1]), fl.frames[0]);
  EXPECT_EQ(RwFrameGetParent(fl.frames[2]), fl.frames[1]);
  EXPECT_EQ(fl.frames[2]->root, fl.frames[0]);
  EXPECT_EQ(fl.frames[0]->modelling.flags, 3u);
  _rwFrameSyncDirty();
  // The positions add up along the chain: 1 + 2 + 3 = 6.
  EXPECT_EQ(fl.frames[2]->ltm.pos.x, 6.0f);
  RwFrameDestroyHierarchy(fl.frames[0]);
  // Frees the array of pointers, not the frames, so the hierarchy is destroyed first, while
  // frames[0] can still be read.
  _rwFrameListDeinitialize(&fl);

  std::vector<uint8_t> s = frameList({{1, -1}, {2, 0}, {1, 0}});
  MemStream m2(s);
  ASSERT_TRUE(_rwFrameListStreamRead(m2.s, &fl));
  EXPECT_EQ(fl.frames[0]->child, fl.frames[2]);  // siblings, the later added first
  EXPECT_EQ(fl.frames[2]->next, fl.frames[1]);
  EXPECT_EQ(fl.frames[1]->modelling.flags, 0u);  // scaled by 2: not classified
  RwFrameDestroyHierarchy(fl.frames[0]);
  _rwFrameListDeinitialize(&fl);
}

TEST_F(FrameTest, FrameListReadWithAutoUpdateOffQueuesNothing) {
  RwFrameListSetAutoUpdate(FALSE);
  std::vector<uint8_t> b = frameList({{1, -1}, {1, 0}});
  MemStream m(b);
  RwFrameList fl{nullptr, 0};
  ASSERT_TRUE(_rwFrameListStreamRead(m.s, &fl));
  EXPECT_TRUE(rwLinkListEmpty(&RWSRCGLOBAL(dirtyFrameList)));
  RwFrameListSetAutoUpdate(TRUE);
  // Updating the root is enough: the child's LTM, 1 + 2 = 3, follows in the sync.
  RwFrameUpdateObjects(fl.frames[0]);
  _rwFrameSyncDirty();
  EXPECT_EQ(fl.frames[1]->ltm.pos.x, 3.0f);
  RwFrameDestroyHierarchy(fl.frames[0]);
  _rwFrameListDeinitialize(&fl);
}

TEST_F(FrameTest, CorruptFrameListsAreRefusedAndCleanedUp) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  // Frame 1 names frame 2, which has not been read yet; a parent must come earlier in the list.
  cases.push_back({"parent names a later frame", frameList({{1, -1}, {1, 2}, {1, 0}})});
  cases.push_back({"parent below -1", frameList({{1, -1}, {1, -5}})});
  cases.push_back({"missing extension", frameList({{1, -1}, {1, 0}, {1, -1}}, 2)});
  {
    ChunkWriter w;
    w.begin(rwID_STRUCT).u32(1000000).end();  // a count the structure cannot hold
    cases.push_back({"count past the structure", w.bytes()});
  }
  {
    std::vector<uint8_t> b = frameList({{1, -1}, {1, 0}});
    // Ends 20 bytes into the second record, after the first has been read whole.
    b.resize(12 + 4 + 56 + 20);
    cases.push_back({"truncated", b});
  }
  size_t used = ee_heap_used();
  for (auto& c : cases) {
    MemStream m(c.bytes);
    RwFrameList fl{nullptr, 0};
    EXPECT_EQ(_rwFrameListStreamRead(m.s, &fl), nullptr) << c.what;
    EXPECT_NE(TakeError().errorCode, E_RW_NOERROR) << c.what;
    // Frames made before the failure may have been queued; if one stayed listed after its release,
    // the next sync would follow a dead link.
    EXPECT_TRUE(rwLinkListEmpty(&RWSRCGLOBAL(dirtyFrameList))) << c.what;
  }
  // Whatever was made along the way is gone again (the frame free list keeps its blocks).
  EXPECT_LE(ee_heap_used(), used + 4096);
}
