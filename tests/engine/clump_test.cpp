// Atomics and clumps: creation, geometry references, interpolated and world bounding spheres,
// iteration order, rendering, cloning, and the clump file reader with its round trips.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine_fixture.h"
#include "rwwrite/rpwrite.h"

namespace {

using rwwrite::ChunkWriter;

class ClumpTest : public EngineTest {};

// Makes a one-vertex geometry with one morph target per sphere. A new geometry already has its
// first target, so two spheres add one more. The caller holds the creation reference and gives it
// up with RpGeometryDestroy.
RpGeometry* geometryWithSpheres(std::initializer_list<RwSphere> spheres) {
  RpGeometry* g = RpGeometryCreate(1, 0, 0);
  if (spheres.size() > 1) RpGeometryAddMorphTargets(g, RwInt32(spheres.size()) - 1);
  int i = 0;
  for (const RwSphere& s : spheres) g->morphTarget[i++].boundingSphere = s;
  return g;
}

TEST_F(ClumpTest, NewAtomicsAndTheirGeometry) {
  RpAtomic* a = RpAtomicCreate();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->object.object.flags, 0x05);
  EXPECT_EQ(a->object.object.privateFlags, 0x01);
  EXPECT_EQ(a->interpolator.flags, 0x03);
  EXPECT_EQ(a->interpolator.time, 1.0f);
  EXPECT_EQ(a->interpolator.recipTime, 1.0f);
  EXPECT_EQ(a->interpolator.position, 0.0f);

  RpGeometry* g = geometryWithSpheres({{{1, 2, 3}, 4}});
  RpAtomicSetGeometry(a, g, 0);
  // One reference from creation and one from the atomic.
  EXPECT_EQ(g->refCount, 2);
  EXPECT_EQ(a->boundingSphere.radius, 4.0f);
  RpAtomicSetGeometry(a, g, 0);  // the same geometry: nothing changes
  EXPECT_EQ(g->refCount, 2);
  a->boundingSphere.radius = 9.0f;
  RpGeometry* h = geometryWithSpheres({{{0, 0, 0}, 1}});
  // The flag keeps the sphere the atomic already has, so the 9 set by hand survives although h's
  // own radius is 1. The switch also gives back the atomic's reference on g.
  RpAtomicSetGeometry(a, h, rpATOMICSAMEBOUNDINGSPHERE);
  EXPECT_EQ(a->boundingSphere.radius, 9.0f);
  EXPECT_EQ(g->refCount, 1);
  RpGeometryDestroy(g);
  RpGeometryDestroy(h);  // the atomic's reference keeps it
  EXPECT_EQ(h->refCount, 1);
  RpAtomicDestroy(a);
}

TEST_F(ClumpTest, InterpolatedSpheres) {
  RpAtomic* a = RpAtomicCreate();
  RpGeometry* g = geometryWithSpheres({{{0, 0, 0}, 1}, {{2, 0, 0}, 3}});
  RpAtomicSetGeometry(a, g, 0);
  // Drops the creation reference; the atomic's own keeps the geometry alive for the rest of the
  // test.
  RpGeometryDestroy(g);
  a->interpolator.startMorphTarget = 0;
  a->interpolator.endMorphTarget = 1;
  // Halfway between the two targets: radius 1 + (3 - 1) * 0.5 = 2, and centre x 0 + (2 - 0) * 0.5
  // = 1.
  a->interpolator.position = 0.5f;
  _rpAtomicResyncInterpolatedSphere(a);
  EXPECT_EQ(a->boundingSphere.radius, 2.0f);
  EXPECT_EQ(a->boundingSphere.center.x, 1.0f);
  EXPECT_EQ(a->interpolator.flags & rpINTERPOLATORDIRTYSPHERE, 0);
  a->interpolator.startMorphTarget = 5;  // outside the targets: the first target's sphere
  _rpAtomicResyncInterpolatedSphere(a);
  EXPECT_EQ(a->boundingSphere.radius, 1.0f);
  // With the same target at both ends the position, still 0.5, makes no difference: the result is
  // that target's radius, 3.
  a->interpolator.startMorphTarget = 1;
  a->interpolator.endMorphTarget = 1;
  _rpAtomicResyncInterpolatedSphere(a);
  EXPECT_EQ(a->boundingSphere.radius, 3.0f);
  RpAtomicDestroy(a);
}

TEST_F(ClumpTest, WorldSphereScalesByTheLongestAxisUnlessTheMatrixIsOrthonormal) {
  RpAtomic* a = RpAtomicCreate();
  RpGeometry* g = geometryWithSpheres({{{1, 0, 0}, 1}});
  RpAtomicSetGeometry(a, g, 0);
  RpGeometryDestroy(g);
  RwFrame* f = RwFrameCreate();
  RpAtomicSetFrame(a, f);
  RwV3d s{2, 2, 2}, t{0, 5, 0};
  RwFrameScale(f, &s, rwCOMBINEREPLACE);
  // The translation comes after the scale, so it is not scaled itself: the centre (1, 0, 0)
  // becomes (2, 0, 0) and then (2, 5, 0), and the radius 1 becomes 2.
  RwFrameTranslate(f, &t, rwCOMBINEPOSTCONCAT);
  const RwSphere* w = RpAtomicGetWorldBoundingSphere(a);
  EXPECT_EQ(w->radius, 2.0f);
  EXPECT_EQ(w->center.x, 2.0f);
  EXPECT_EQ(w->center.y, 5.0f);
  // With the orthonormal flags the radius stays, whatever the vectors' lengths.
  RwFrameGetLTM(f)->flags |= rwMATRIXTYPEORTHONORMAL;
  // Writing the matrix flags directly does not go through a frame edit, so the world sphere is
  // marked stale by hand; otherwise the radius 2 worked out above could be returned again.
  a->object.object.privateFlags |= rpATOMICPRIVATEWORLDBOUNDDIRTY;
  EXPECT_EQ(RpAtomicGetWorldBoundingSphere(a)->radius, 1.0f);
  RpAtomicDestroy(a);
  RwFrameDestroy(f);
}

// Render callbacks that log the atomics they are given. A render callback receives nothing but the
// atomic, so the log is static and has to be cleared before each render that is checked.
struct Recorder {
  static std::vector<RpAtomic*> drawn;
  static RpAtomic* render(RpAtomic* a) {
    drawn.push_back(a);
    return a;
  }
  // Logs like render, but returns null, which is how a callback reports failure.
  static RpAtomic* fail(RpAtomic* a) {
    drawn.push_back(a);
    return nullptr;
  }
};
std::vector<RpAtomic*> Recorder::drawn;

// Lists the clump's atomics in the order the walk visits them. The callback returns its atomic so
// that the walk goes on.
std::vector<RpAtomic*> atomicsOf(RpClump* c) {
  std::vector<RpAtomic*> v;
  RpClumpForAllAtomics(
      c, [](RpAtomic* a, void* d) { static_cast<std::vector<RpAtomic*>*>(d)->push_back(a); return a; }, &v);
  return v;
}

TEST_F(ClumpTest, IterationRenderingAndDestroyingWhileWalking) {
  RpClump* c = RpClumpCreate();
  RwFrame* root = RwFrameCreate();
  RpClumpSetFrame(c, root);
  RpAtomic* p = RpAtomicCreate();
  RpAtomic* q = RpAtomicCreate();
  RpAtomic* r = RpAtomicCreate();
  for (RpAtomic* a : {p, q, r}) {
    RpAtomicSetFrame(a, root);
    a->renderCallBack = Recorder::render;
    RpClumpAddAtomic(c, a);
  }
  // A new atomic goes to the front of the clump's list, so adding p, q, r gives r, q, p.
  EXPECT_EQ(atomicsOf(c), (std::vector<RpAtomic*>{r, q, p}));
  EXPECT_EQ(RpClumpGetNumAtomics(c), 3);

  // Without its render flag q stays in the clump but is passed over when drawing.
  q->object.object.flags &= RwUInt8(~rpATOMICRENDER);
  Recorder::drawn.clear();
  EXPECT_EQ(RpClumpRender(c), c);
  EXPECT_EQ(Recorder::drawn, (std::vector<RpAtomic*>{r, p}));
  // A failing callback fails the whole render, but the others are still drawn.
  r->renderCallBack = Recorder::fail;
  Recorder::drawn.clear();
  EXPECT_EQ(RpClumpRender(c), nullptr);
  // r comes first and fails, so p in the log shows that the walk did not stop there.
  EXPECT_EQ(Recorder::drawn, (std::vector<RpAtomic*>{r, p}));

  // A callback that destroys the atomic it is given does not disturb the walk.
  int seen = 0;
  RpClumpForAllAtomics(
      c,
      [](RpAtomic* a, void* d) {
        ++*static_cast<int*>(d);
        RpAtomicDestroy(a);
        return a;
      },
      &seen);
  EXPECT_EQ(seen, 3);
  EXPECT_EQ(RpClumpGetNumAtomics(c), 0);
  RpClumpDestroy(c);
}

TEST_F(ClumpTest, ClonesShareGeometryAndReverseTheAtomicOrder) {
  RpClump* c = RpClumpCreate();
  RwFrame* root = RwFrameCreate();
  RwFrame* child = RwFrameCreate();
  RwFrameAddChild(root, child);
  RpClumpSetFrame(c, root);
  RpGeometry* g = geometryWithSpheres({{{0, 0, 0}, 2}});
  RpAtomic* a = RpAtomicCreate();
  RpAtomic* b = RpAtomicCreate();
  RpAtomicSetFrame(a, root);
  RpAtomicSetFrame(b, child);
  RpAtomicSetGeometry(a, g, 0);
  RpAtomicSetGeometry(b, g, 0);
  // The two atomics now hold the only references to g, which makes the counts below 2 for the
  // source and 4 with the clone.
  RpGeometryDestroy(g);
  a->interpolator.position = 0.25f;
  RpClumpAddAtomic(c, a);
  RpClumpAddAtomic(c, b);  // the list visits B, A

  RpClump* k = RpClumpClone(c);
  ASSERT_NE(k, nullptr);
  // The clones are made in the source's visiting order, B then A, and each goes to the front of
  // the new list, so the new clump visits A' before B'.
  std::vector<RpAtomic*> cl = atomicsOf(k);
  ASSERT_EQ(cl.size(), 2u);
  // A' first, then B'.
  EXPECT_EQ(cl[0]->interpolator.position, 0.25f);
  EXPECT_EQ(RpAtomicGetFrame(cl[0]), RpClumpGetFrame(k));
  // B stood on the child frame, so its clone must stand on the matching frame of the cloned
  // hierarchy, not on the source's.
  EXPECT_EQ(RpAtomicGetFrame(cl[1]), RpClumpGetFrame(k)->child);
  EXPECT_NE(RpClumpGetFrame(k), root);
  EXPECT_EQ(cl[1]->geometry, g);
  EXPECT_EQ(g->refCount, 4);
  EXPECT_EQ(root->root, root);  // the source hierarchy is put back
  EXPECT_EQ(child->root, root);
  RpClumpDestroy(k);
  // Destroying the cloned clump destroys its two atomics, which give back their references: 4 - 2
  // = 2.
  EXPECT_EQ(g->refCount, 2);

  // An atomic without a frame fails the clone as a whole.
  RpAtomic* loose = RpAtomicCreate();
  RpClumpAddAtomic(c, loose);
  EXPECT_EQ(RpClumpClone(c), nullptr);
  RwError e = TakeError();
  EXPECT_EQ(e.pluginID, 2);
  EXPECT_EQ(e.errorCode, 5);
  RpClumpDestroy(c);

  RpAtomic* single = RpAtomicCreate();
  RpAtomicSetGeometry(single, geometryWithSpheres({{{0, 0, 0}, 1}}), 0);
  // The geometry was created inside the call above, so the atomic's pointer is the way to reach it
  // and drop the creation reference.
  RpGeometryDestroy(single->geometry);
  single->renderCallBack = Recorder::render;
  RpAtomic* twin = RpAtomicClone(single);
  EXPECT_EQ(twin->geometry, single->geometry);
  EXPECT_EQ(twin->renderCallBack, Recorder::render);
  // A cloned atomic shares the geometry and copies the callback, but starts without a frame or a
  // clump; the caller has to attach both.
  EXPECT_EQ(RpAtomicGetFrame(twin), nullptr);
  EXPECT_EQ(twin->clump, nullptr);
  RpAtomicDestroy(twin);
  RpAtomicDestroy(single);
}

// ---------------------------------------------------------------- clump files

rwwrite::Geometry tri(int materials, uint32_t format = 0x08 | 0x10 | 0x00020000) {
  // A one-triangle geometry whose arrays follow the format bits: 0x08 adds vertex colours, 0x10
  // adds normals, and bits 16 to 23 give the number of texture coordinate sets. The values differ
  // by vertex, set and material, so that a mix-up in reading shows.
  rwwrite::Geometry g;
  g.format = format;
  g.numVertices = 3;
  // The last number is the material index; the first three are vertices.
  g.triangles = {{0, 1, 2, 0}};
  // Four bytes per vertex. The second vertex is 0, 255, 0, 128, which the round trip looks for as
  // green 255 and alpha 128.
  if (format & 0x08) g.prelit = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 64};
  int sets = int((format >> 16) & 0xFF);
  // With no count in the format, the older bits decide: 0x80 means two sets, 0x04 means one. The
  // default format gives 2 by its count, 0x04 alone gives 1, and 0 gives none.
  if (!sets) sets = (format & 0x80) ? 2 : (format & 0x04) ? 1 : 0;
  // The second vertex's u is 1 + s, so set 1 holds 2.0 there and cannot be taken for set 0.
  for (int s = 0; s < sets; ++s) g.texCoords.push_back({0.0f, 0.0f, 1.0f + s, 0.0f, 0.0f, 1.0f});
  g.morphTargets[0].sphere = {0.5f, 0.5f, 0.0f, 0.7f};
  g.morphTargets[0].positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  if (format & 0x10) g.morphTargets[0].normals = {0, 0, 1, 0, 0, 1, 0, 0, 1};
  for (int m = 0; m < materials; ++m) {
    rwwrite::Material mat;
    mat.rgba = {uint8_t(10 * m), 20, 30, 255};
    mat.surface = {0.5f, 0.25f, 0.125f};
    // Material 1 alone names a texture, so a geometry made with tri(1) needs none and one made
    // with tri(2) has a material of either kind.
    if (m == 1) mat.texture = "brick";
    g.materials.push_back(mat);
  }
  return g;
}

// A valid clump with two frames, two geometries, three atomics and a light. The writer's clump
// starts with a root frame, so the child pushed here has index 1. The tests for bad files change
// one value of this sample.
rwwrite::Clump sampleClump() {
  rwwrite::Clump c;
  rwwrite::Frame child;
  child.parent = 0;
  child.m[9] = 3.0f;  // at x = 3 (the rows are right, up, at, pos)
  c.frames.push_back(child);
  c.geometries = {tri(2), tri(1, 0x04)};
  // Frame, geometry and flags of each atomic. The first and third share geometry 0, which lets the
  // reader's reference counts be checked, and 0x100 has no bit in its low byte.
  c.atomics = {{0, 0, 0x05}, {1, 1, 0x04}, {1, 0, 0x100}};
  rwwrite::Light l;
  l.frame = 1;
  l.radius = 7.0f;
  l.type = 0x80;
  c.lights = {l};
  return c;
}

// Adds a texture named brick to the current dictionary, where the material reader finds it by
// name. Its reference count is 1 between tests, so a count above 1 after a clump is gone means
// that a material kept its reference.
class ClumpFileTest : public ClumpTest {
 protected:
  RwTexture* brick = nullptr;
  void SetUp() override {
    ClumpTest::SetUp();
    brick = RwTextureCreate(nullptr);
    RwTextureSetName(brick, "brick");
    RwTexDictionaryAddTexture(RwTexDictionaryGetCurrent(), brick);
  }
  void TearDown() override { RwTextureDestroy(brick); }

  // Moves to the clump chunk and reads it; null when there is no such chunk or the reader refuses
  // it. The stream is closed on return, and the caller destroys the clump.
  static RpClump* read(const std::vector<uint8_t>& bytes) {
    MemStream m(bytes);
    if (!RwStreamFindChunk(m.s, rwID_CLUMP, nullptr, nullptr)) return nullptr;
    return RpClumpStreamRead(m.s);
  }
};

// Writer, reader, compare: everything the file says arrives, at the newest version and the oldest.
TEST_F(ClumpFileTest, RoundTripsAtBothEndsOfTheVersionWindow) {
  for (uint32_t version : {rwwrite::kVersion, 0x34000u}) {
    SCOPED_TRACE(testing::Message() << std::hex << version);
    rwwrite::Clump src = sampleClump();
    RpClump* c = read(rwwrite::clumpFile(src, version));
    ASSERT_NE(c, nullptr);
    RwFrame* root = RpClumpGetFrame(c);
    ASSERT_NE(root, nullptr);
    ASSERT_NE(root->child, nullptr);
    EXPECT_EQ(root->child->modelling.pos.x, 3.0f);

    // Stored A, B, C: visited C, B, A.
    std::vector<RpAtomic*> as = atomicsOf(c);
    ASSERT_EQ(as.size(), 3u);
    EXPECT_EQ(as[0]->object.object.flags, 0);  // 0x100: only the low byte counts
    EXPECT_EQ(as[1]->object.object.flags, 0x04);
    EXPECT_EQ(as[2]->object.object.flags, 0x05);
    EXPECT_EQ(RpAtomicGetFrame(as[2]), root);
    EXPECT_EQ(RpAtomicGetFrame(as[1]), root->child);
    EXPECT_EQ(as[0]->geometry, as[2]->geometry);
    EXPECT_EQ(as[0]->geometry->refCount, 2);  // one per atomic
    // Geometry 1 is used by the second atomic alone.
    EXPECT_EQ(as[1]->geometry->refCount, 1);

    const RpGeometry* g = as[2]->geometry;
    EXPECT_EQ(g->numVertices, 3);
    EXPECT_EQ(g->numTexCoordSets, 2);
    // The set count in bits 16 to 23 does not stay in the flags; two sets appear there as 0x80,
    // which the format given to tri did not contain.
    EXPECT_EQ(g->flags, RwUInt32(0x08 | 0x10 | 0x80));
    EXPECT_EQ(g->preLitLum[1].green, 255);
    EXPECT_EQ(g->preLitLum[1].alpha, 128);
    EXPECT_EQ(g->texCoords[1][1].u, 2.0f);
    EXPECT_EQ(g->morphTarget[0].verts[1].x, 1.0f);
    EXPECT_EQ(g->morphTarget[0].normals[2].z, 1.0f);
    EXPECT_EQ(g->morphTarget[0].boundingSphere.radius, 0.7f);
    EXPECT_EQ(as[2]->boundingSphere.radius, 0.7f);
    ASSERT_EQ(g->matList.numMaterials, 2);
    EXPECT_EQ(g->matList.materials[0]->texture, nullptr);
    EXPECT_EQ(g->matList.materials[1]->texture, brick);
    EXPECT_EQ(g->matList.materials[1]->color.red, 10);
    EXPECT_EQ(g->matList.materials[1]->surfaceProps.specular, 0.25f);
    ASSERT_NE(g->mesh, nullptr);
    // There are two materials, but the single triangle uses material 0, and a material without
    // triangles gets no mesh.
    EXPECT_EQ(g->mesh->numMeshes, 1);
    EXPECT_EQ(as[1]->geometry->numTexCoordSets, 1);

    std::vector<RpLight*> lights;
    RpClumpForAllLights(
        c, [](RpLight* l, void* d) { static_cast<std::vector<RpLight*>*>(d)->push_back(l); return l; }, &lights);
    ASSERT_EQ(lights.size(), 1u);
    EXPECT_EQ(lights[0]->radius, 7.0f);
    EXPECT_EQ(RpLightGetType(lights[0]), 0x80);
    EXPECT_EQ(RpLightGetFrame(lights[0]), root->child);
    EXPECT_EQ(rpClumpLightExt(lights[0])->clump, c);
    RpClumpDestroy(c);
  }
  EXPECT_EQ(brick->refCount, 1);  // the materials gave their references back
}

TEST_F(ClumpFileTest, EmptyClumpsTwelveByteAtomicsAndOwnGeometry) {
  // No atomics, lights or cameras: still a clump with its frame.
  rwwrite::Clump empty;
  RpClump* c = read(rwwrite::clumpFile(empty));
  ASSERT_NE(c, nullptr);
  EXPECT_NE(RpClumpGetFrame(c), nullptr);
  EXPECT_EQ(RpClumpGetNumAtomics(c), 0);
  RpClumpDestroy(c);

  // An empty geometry list: each atomic carries its own geometry; a 12-byte atomic structure.
  ChunkWriter w;
  // The counts are one atomic, no lights and no cameras. The chunks are written by hand here
  // because the empty geometry list changes what must follow each atomic's structure.
  w.begin(0x10).begin(0x01).i32(1).i32(0).i32(0).end();
  rwwrite::frameList(w, {rwwrite::Frame{}}, rwwrite::kVersion);
  w.begin(0x1A).begin(0x01).i32(0).end().end();
  w.begin(0x14).begin(0x01).i32(0).i32(0).u32(0x05).end();
  // The geometry stands inside the atomic's chunk, between its structure and its extension.
  rwwrite::geometry(w, tri(1, 0), rwwrite::kVersion);
  w.begin(0x03).end();
  w.end();
  w.begin(0x03).end();
  w.end();
  c = read(w.bytes());
  ASSERT_NE(c, nullptr);
  std::vector<RpAtomic*> as = atomicsOf(c);
  ASSERT_EQ(as.size(), 1u);
  // No list shares this geometry, so the atomic holds the one reference.
  EXPECT_EQ(as[0]->geometry->refCount, 1);
  EXPECT_EQ(as[0]->object.object.flags, 0x05);
  RpClumpDestroy(c);

  // A 20-byte atomic structure: the record takes its first 16 bytes and the rest is skipped.
  ChunkWriter longer;
  longer.begin(0x10).begin(0x01).i32(1).i32(0).i32(0).end();
  rwwrite::frameList(longer, {rwwrite::Frame{}}, rwwrite::kVersion);
  longer.begin(0x1A).begin(0x01).i32(1).end();
  rwwrite::geometry(longer, tri(1, 0), rwwrite::kVersion);
  longer.end();
  // Five words make 20 bytes. The marker in the fifth must be skipped, or the reader would take it
  // for the header of the next chunk.
  longer.begin(0x14).begin(0x01).i32(0).i32(0).u32(0x04).u32(0).u32(0xDEADBEEF).end().begin(0x03).end().end();
  longer.begin(0x03).end().end();
  c = read(longer.bytes());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(atomicsOf(c)[0]->object.object.flags, 0x04);
  RpClumpDestroy(c);

  // Without its own geometry chunk the atomic fails the whole clump.
  ChunkWriter bad;
  bad.begin(0x10).begin(0x01).i32(1).i32(0).i32(0).end();
  rwwrite::frameList(bad, {rwwrite::Frame{}}, rwwrite::kVersion);
  bad.begin(0x1A).begin(0x01).i32(0).end().end();
  // The extension stands where the atomic's geometry is expected, because the geometry list is
  // empty.
  bad.begin(0x14).begin(0x01).i32(0).i32(0).u32(0x05).u32(0).end().begin(0x03).end().end();
  bad.begin(0x03).end().end();
  // Clears what earlier reads may have left, so that the error checked below comes from this
  // clump.
  TakeError();
  EXPECT_EQ(read(bad.bytes()), nullptr);
  EXPECT_NE(TakeError().errorCode, E_RW_NOERROR);
}

// Filled by rightsCB and read by the test below; the callback has no parameter for user data.
RwUInt32 rightsId, rightsExtra;
RwBool rightsCB(void* object, RwInt32, RwInt32, RwUInt32 extra) {
  rightsId = 0x777;
  rightsExtra = extra;
  static_cast<RpAtomic*>(object)->pipeline = nullptr;
  return TRUE;
}

TEST_F(ClumpFileTest, RightToRenderReachesThePluginThatSetThePipeline) {
  static bool registered = false;
  // The plugin stays registered for the life of the program, so a repeated run of this test must
  // not register it again.
  if (!registered) {
    RwInt32 saved = _rwEngineNumInstances;
    // RenderWare takes plugin registrations only before the engine is opened. The instance count
    // is held at 0 for the two calls and then put back. The plugin asks for 0 bytes, so the layout
    // of atomics does not change under the running engine.
    _rwEngineNumInstances = 0;
    RpAtomicRegisterPlugin(0, 0x777, nullptr, nullptr, nullptr);
    RpAtomicSetStreamRightsCallBack(0x777, rightsCB);
    _rwEngineNumInstances = saved;
    registered = true;
  }
  for (bool shortForm : {false, true}) {
    rwwrite::Clump src;
    src.geometries = {tri(1, 0)};
    src.atomics = {{0, 0, 0x05, 0x777, 42, shortForm}};
    // A value neither form produces, so a callback that was not called fails both checks.
    rightsId = rightsExtra = 99;
    RpClump* c = read(rwwrite::clumpFile(src));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(rightsId, 0x777u);
    EXPECT_EQ(rightsExtra, shortForm ? 0u : 42u);  // the four-byte form has extra data 0
    RpClumpDestroy(c);
  }
}

TEST_F(ClumpFileTest, CorruptClumpsAreRefusedAndLeaveNothingBehind) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  // Starts from a fresh sample for each case, so that the one edit is the sole reason for the
  // refusal.
  auto with = [&](const char* what, auto edit) {
    rwwrite::Clump c = sampleClump();
    edit(c);
    cases.push_back({what, rwwrite::clumpFile(c)});
  };
  // The sample has frames 0 and 1, so 2 is the first index past the end.
  with("frame index past the frames", [](rwwrite::Clump& c) { c.atomics[1].frame = 2; });
  with("negative frame index", [](rwwrite::Clump& c) { c.atomics[0].frame = -1; });
  with("geometry index past the list", [](rwwrite::Clump& c) { c.atomics[2].geometry = 2; });
  with("light on a missing frame", [](rwwrite::Clump& c) { c.lights[0].frame = 5; });
  with("a second root", [](rwwrite::Clump& c) { c.frames[1].parent = -1; });
  // The triangle's vertices run from 0 to 2.
  with("triangle on a missing vertex", [](rwwrite::Clump& c) { c.geometries[1].triangles[0].v1 = 3; });
  {
    std::vector<uint8_t> b = rwwrite::clumpFile(sampleClump());
    b.resize(b.size() * 2 / 3);
    cases.push_back({"cut short", b});
  }
  {
    // The counts of lights and cameras (after the clump's and its record's headers), whose sum
    // passes the 32-bit range.
    std::vector<uint8_t> b = rwwrite::clumpFile(sampleClump());
    const uint8_t counts[8] = {0, 0, 0, 0x40, 0, 0, 0, 0x50};
    // Offset 28 is two 12-byte headers plus the 4-byte atomic count. The little-endian values are
    // 0x40000000 and 0x50000000; their sum, 0x90000000, is above the largest signed 32-bit value,
    // 0x7FFFFFFF.
    std::memcpy(b.data() + 28, counts, sizeof counts);
    cases.push_back({"counts of lights and cameras summing past 32 bits", b});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TakeError();
    EXPECT_EQ(read(c.bytes), nullptr);
    EXPECT_NE(TakeError().errorCode, E_RW_NOERROR);
  }
  // Some cases fail after materials may have been read, so the count shows that the partly built
  // clumps gave the texture back.
  EXPECT_EQ(brick->refCount, 1);
}

}  // namespace

namespace {

TEST_F(ClumpFileTest, StoredGeometryMeshesAreReadNotBuilt) {
  rwwrite::Clump src;
  rwwrite::Geometry g = tri(2, 0x01);  // strips asked for; the stored lists are kept
  // The second triangle uses material 1, so there are two meshes of three indices each, 6 in all.
  g.triangles.push_back({2, 1, 0, 1});
  g.storeMeshes = true;
  src.geometries = {g};
  src.atomics = {{0, 0, 0x05}};
  RpClump* c = read(rwwrite::clumpFile(src));
  ASSERT_NE(c, nullptr);
  const RpMeshHeader* h = atomicsOf(c)[0]->geometry->mesh;
  // The header keeps the stored lists' flags; the 0x01 in the geometry's format does not turn them
  // into strips.
  EXPECT_EQ(h->flags, 0u);
  EXPECT_EQ(h->numMeshes, 2);
  EXPECT_EQ(h->totalIndicesInMesh, 6u);
  RpClumpDestroy(c);
}

}  // namespace
