// Geometry: creation and its formats, morph targets and their spheres, materials of triangles,
// lock and unlock, and the geometry chunk reader with its refusals.
#include <cstring>

#include "engine_fixture.h"
#include "rwwrite/rpwrite.h"

namespace {

using rwwrite::ChunkWriter;

class GeometryTest : public EngineTest {};

TEST_F(GeometryTest, CreateChecksCountsAndKeepsTheFormat) {
  // 65536 is one past the largest 16-bit value. Going over this limit records an error, unlike the
  // negative counts below, which also return null but leave no error behind. A caller must
  // therefore test the pointer rather than the error.
  EXPECT_EQ(RpGeometryCreate(65536, 0, 0), nullptr);
  RwError e = TakeError();
  EXPECT_EQ(e.pluginID, 2);
  EXPECT_EQ(e.errorCode, 6);
  for (auto [v, t] : {std::pair{-1, 0}, std::pair{0, -1}}) {
    EXPECT_EQ(RpGeometryCreate(v, t, 0), nullptr);
    EXPECT_EQ(TakeError().errorCode, E_RW_NOERROR);
  }
  // Zero counts are valid input. The geometry still gets its one morph target and a reference
  // count of 1, while the arrays that would have no elements stay null.
  RpGeometry* empty = RpGeometryCreate(0, 0, 0);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->numMorphTargets, 1);
  EXPECT_EQ(empty->triangles, nullptr);
  EXPECT_EQ(empty->preLitLum, nullptr);
  EXPECT_EQ(empty->refCount, 1);
  RpGeometryDestroy(empty);

  // Each row gives a requested format, the resulting number of texture-coordinate sets and the
  // flags kept. Bits 16-23 carry an explicit count; when they are 0, flag 0x80 means two sets and
  // 0x04 means one. The stored flags are rewritten to agree with the count, so 0x84 asks for two
  // sets and keeps only 0x80, and 0x00030000 gives three sets and gains 0x80.
  struct Case {
    RwUInt32 format;
    RwInt32 sets;
    RwUInt32 stored;
  } cases[] = {
      {0x00030000, 3, 0x80},
      {0x84, 2, 0x80},
      {0x04, 1, 0x04},
      {0x0F00007F | 0x80, 2, 0x0F0000FB},  // bits 24-27 and the low flags kept, 0x04 replaced by the count
  };
  for (const Case& c : cases) {
    RpGeometry* g = RpGeometryCreate(4, 2, c.format);
    ASSERT_NE(g, nullptr) << std::hex << c.format;
    EXPECT_EQ(g->numTexCoordSets, c.sets);
    EXPECT_EQ(g->flags, c.stored) << std::hex << c.format;
    RpGeometryDestroy(g);
  }
  // More sets than the record holds are refused.
  EXPECT_EQ(RpGeometryCreate(4, 2, 0x00090000), nullptr);
}

TEST_F(GeometryTest, ArraysLieInTheBlockInOrderAndTrianglesHaveNoMaterial) {
  RpGeometry* g = RpGeometryCreate(4, 2, rpGEOMETRYPRELIT | 0x00020000 | rpGEOMETRYNORMALS);
  ASSERT_NE(g, nullptr);
  // The arrays start after sizeOfStruct, the size held in the toolkit list, which also covers
  // plugin data attached to a geometry; sizeof(RpGeometry) would be the wrong base. With 4
  // vertices the colours take 4 * 4 = 16 bytes and each coordinate set 4 * 8 = 32, so the
  // triangles begin at 16 + 64 = 80.
  auto* base = reinterpret_cast<RwUInt8*>(g) + geometryTKList.sizeOfStruct;
  EXPECT_EQ(reinterpret_cast<RwUInt8*>(g->preLitLum), base);
  EXPECT_EQ(reinterpret_cast<RwUInt8*>(g->texCoords[0]), base + 16);
  EXPECT_EQ(reinterpret_cast<RwUInt8*>(g->texCoords[1]), base + 16 + 32);
  EXPECT_EQ(reinterpret_cast<RwUInt8*>(g->triangles), base + 16 + 64);
  EXPECT_EQ(g->texCoords[2], nullptr);
  for (int i = 0; i < 2; ++i) {
    // 0xFFFF is the index that stands for no material, and the getter turns it into null instead
    // of looking in the list.
    EXPECT_EQ(g->triangles[i].matIndex, 0xFFFF);
    EXPECT_EQ(RpGeometryTriangleGetMaterial(g, &g->triangles[i]), nullptr);
  }
  // Positions and normals of a target lie back to back after the records.
  RpMorphTarget* mt = g->morphTarget;
  // With one morph target, mt + 1 is the end of the record array, so the vertex data begins there.
  // The normals follow after 4 positions, one for each vertex.
  EXPECT_EQ(reinterpret_cast<RwUInt8*>(mt->verts), reinterpret_cast<RwUInt8*>(mt + 1));
  EXPECT_EQ(mt->normals, mt->verts + 4);
  RpGeometryDestroy(g);
}

TEST_F(GeometryTest, MorphTargetsGrowInFrontOfTheirVertexData) {
  RpGeometry* g = RpGeometryCreate(3, 1, rpGEOMETRYNORMALS);
  ASSERT_NE(g, nullptr);
  // Distinct values in each vertex make a shifted or partly copied array show up after the targets
  // are added.
  for (int i = 0; i < 3; ++i) {
    g->morphTarget[0].verts[i] = {RwReal(i), RwReal(i * 2), RwReal(i * 3)};
    g->morphTarget[0].normals[i] = {0.0f, 1.0f, RwReal(i)};
  }
  g->morphTarget[0].boundingSphere = {{1, 2, 3}, 4};
  // The return value is the index of the first new target: one existed, so the new ones are 1 and
  // 2. The record array grows from one to three entries ahead of the vertex data, which has to
  // move, so pointers to verts or normals taken before this call must not be used after it. The
  // checks below read everything again through g->morphTarget.
  EXPECT_EQ(RpGeometryAddMorphTargets(g, 2), 1);
  ASSERT_EQ(g->numMorphTargets, 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(g->morphTarget[0].verts[i].y, RwReal(i * 2));
    EXPECT_EQ(g->morphTarget[0].normals[i].z, RwReal(i));
  }
  EXPECT_EQ(g->morphTarget[0].boundingSphere.radius, 4.0f);
  for (int m = 1; m < 3; ++m) {
    EXPECT_EQ(g->morphTarget[m].parentGeom, g);
    EXPECT_EQ(g->morphTarget[m].boundingSphere.radius, 0.0f);
    // Every added target starts its positions where the previous target's 3 normals end, so the
    // vertex data of all targets forms one run.
    EXPECT_EQ(g->morphTarget[m].verts, g->morphTarget[m - 1].normals + 3);
  }
  RpGeometryDestroy(g);
}

TEST_F(GeometryTest, BoundingSpheresCentreOnTheBoxAndReachTheFarthestPoint) {
  RpGeometry* g = RpGeometryCreate(2, 0, 0);
  ASSERT_NE(g, nullptr);
  g->morphTarget[0].verts[0] = {0, 0, 0};
  g->morphTarget[0].verts[1] = {2, 0, 0};
  RwSphere s;
  // The box from (0,0,0) to (2,0,0) has its centre at x = 1, and both points lie 1 away from it.
  // The expected radius is 1.001, slightly more than that distance, so points on the edge fall
  // inside the sphere.
  RpMorphTargetCalcBoundingSphere(g->morphTarget, &s);
  EXPECT_EQ(s.center.x, 1.0f);
  EXPECT_EQ(s.center.y, 0.0f);
  EXPECT_FLOAT_EQ(s.radius, 1.001f);
  RpGeometryDestroy(g);
  // Without vertices there is no box to measure, and the radius must come out as 0.
  RpGeometry* none = RpGeometryCreate(0, 0, 0);
  RpMorphTargetCalcBoundingSphere(none->morphTarget, &s);
  EXPECT_EQ(s.radius, 0.0f);
  RpGeometryDestroy(none);
}

TEST_F(GeometryTest, ReferencesMaterialsLockAndUnlock) {
  RpGeometry* g = RpGeometryCreate(4, 2, rpGEOMETRYTRISTRIP);
  ASSERT_NE(g, nullptr);
  RpMaterial* a = RpMaterialCreate();
  RpMaterial* b = RpMaterialCreate();
  RpGeometryTriangleSetVertexIndices(g, &g->triangles[0], 0, 1, 2);
  RpGeometryTriangleSetVertexIndices(g, &g->triangles[1], 1, 3, 2);
  // The order of these three calls fixes the slots: b is appended as slot 0, a as slot 1, and the
  // last call finds b again and gives triangle 1 index 0. No triangle uses a any more, yet it
  // stays in the list, so the count is 2.
  RpGeometryTriangleSetMaterial(g, &g->triangles[0], b);
  RpGeometryTriangleSetMaterial(g, &g->triangles[1], a);
  RpGeometryTriangleSetMaterial(g, &g->triangles[1], b);  // the list keeps one slot per material
  EXPECT_EQ(g->matList.numMaterials, 2);
  EXPECT_EQ(g->triangles[1].matIndex, 0);
  EXPECT_EQ(RpGeometryTriangleGetMaterial(g, &g->triangles[0]), b);
  int visited = 0;
  RpGeometryForAllMaterials(
      g, [](RpMaterial* m, void* d) -> RpMaterial* {
        ++*static_cast<int*>(d);
        return nullptr;  // stops after the first
      },
      &visited);
  EXPECT_EQ(visited, 1);

  // Unlocking builds the meshes from the triangles and their material indices, and the geometry's
  // strip flag is carried into the mesh header.
  ASSERT_EQ(RpGeometryUnlock(g), g);
  ASSERT_NE(g->mesh, nullptr);
  EXPECT_EQ(g->mesh->flags & rpMESHHEADERTRISTRIP, rpMESHHEADERTRISTRIP);
  RpMeshHeader* built = g->mesh;
  EXPECT_EQ(RpGeometryUnlock(g), g);  // meshes exist: nothing is rebuilt
  EXPECT_EQ(g->mesh, built);
  RpGeometryLock(g, 0x02);  // positions only: the meshes stay
  EXPECT_EQ(g->mesh, built);
  EXPECT_EQ(g->lockedSinceLastInst, 0x02);
  // Locking the polygons drops the mesh header, because triangles may now change. The next unlock
  // finds no meshes and builds them afresh.
  RpGeometryLock(g, rpGEOMETRYLOCKPOLYGONS);
  EXPECT_EQ(g->mesh, nullptr);
  ASSERT_EQ(RpGeometryUnlock(g), g);
  EXPECT_NE(g->mesh->serialNum, 0);

  // A triangle without a material of a non-empty list cannot go into a mesh.
  RpGeometryLock(g, rpGEOMETRYLOCKPOLYGONS);
  RpGeometryTriangleSetMaterial(g, &g->triangles[0], nullptr);
  EXPECT_EQ(RpGeometryUnlock(g), nullptr);
  TakeError();

  // Two references: the first release leaves it alive.
  _rpGeometryAddRef(g);
  // The geometry can still be released normally after the failed unlock. The materials are
  // destroyed separately afterwards because the creation references of a and b belong to the test,
  // apart from those the list holds.
  RpGeometryDestroy(g);
  EXPECT_EQ(g->refCount, 1);
  RpGeometryDestroy(g);
  RpMaterialDestroy(a);
  RpMaterialDestroy(b);

  RpGeometry* bare = RpGeometryCreate(3, 1, 0);
  ASSERT_EQ(RpGeometryUnlock(bare), bare);  // no materials: an empty mesh header
  EXPECT_EQ(bare->mesh->numMeshes, 0);
  RpGeometryDestroy(bare);
}

// ---------------------------------------------------------------- reading

rwwrite::Geometry quad(uint32_t format) {
  // Builds a valid unit square of two triangles, which the tests then spoil in one place at a
  // time. Normals are filled in only when format has 0x10, with 3 floats for each of the 4
  // vertices, and the single material makes 0 the only valid material index.
  rwwrite::Geometry g;
  g.format = format;
  g.numVertices = 4;
  g.triangles = {{0, 1, 2, 0}, {2, 1, 3, 0}};
  g.morphTargets[0].sphere = {0.5f, 0.5f, 0, 0.75f};
  g.morphTargets[0].positions = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
  if (format & 0x10) g.morphTargets[0].normals.assign(12, 0.0f);
  g.materials = {rwwrite::Material{}};
  return g;
}

// The geometry header has to be consumed first, since RpGeometryStreamRead starts at the body.
// Null means either that no geometry chunk was found or that the reader refused it.
RpGeometry* readGeometry(const std::vector<uint8_t>& bytes) {
  MemStream m(bytes);
  if (!RwStreamFindChunk(m.s, rwID_GEOMETRY, nullptr, nullptr)) return nullptr;
  return RpGeometryStreamRead(m.s);
}

TEST_F(GeometryTest, TriangleBytesRunVertexOneZeroMaterialTwo) {
  rwwrite::Geometry g = quad(0);
  g.triangles = {{0, 1, 2, 0}};
  ChunkWriter w;
  rwwrite::geometry(w, g, rwwrite::kVersion);
  // The triangle as the file holds it: 01 00 00 00 00 00 02 00 (material 0).
  const uint8_t expect[8] = {1, 0, 0, 0, 0, 0, 2, 0};
  const auto& b = w.bytes();
  EXPECT_NE(std::search(b.begin(), b.end(), expect, expect + 8), b.end());
  // And bytes 01 00 00 00 05 00 02 00 read as vertices 0, 1, 2 with material 5.
  std::vector<uint8_t> bytes = b;
  auto at = std::search(bytes.begin(), bytes.end(), expect, expect + 8);
  at[4] = 5;
  // Six materials make index 5 valid; with the single one from quad the reader would refuse the
  // patched triangle. The chunk is then written again and the triangle searched for anew, as it
  // still holds material 0. Byte 4 is the low byte of its material index.
  g.materials.resize(6);
  ChunkWriter w6;
  rwwrite::geometry(w6, g, rwwrite::kVersion);
  std::vector<uint8_t> b6 = w6.bytes();
  auto at6 = std::search(b6.begin(), b6.end(), expect, expect + 8);
  at6[4] = 5;
  RpGeometry* r = readGeometry(b6);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->triangles[0].vertIndex[0], 0);
  EXPECT_EQ(r->triangles[0].vertIndex[1], 1);
  EXPECT_EQ(r->triangles[0].vertIndex[2], 2);
  EXPECT_EQ(r->triangles[0].matIndex, 5);
  RpGeometryDestroy(r);
}

TEST_F(GeometryTest, AGeometryWithoutVerticesReadsItsEmptyMorphTargets) {
  rwwrite::Geometry g;
  g.format = 0x10;
  g.morphTargets[0].positions = {};
  ChunkWriter w;
  rwwrite::geometry(w, g, rwwrite::kVersion);
  // The offsets below add up the parts ahead of the presence words: 12 bytes of geometry header,
  // 12 of structure header, 16 for the counts and 16 for the sphere. That puts the positions word
  // at 56 and the normals word at 60.
  std::vector<uint8_t> b = w.bytes();
  // Both presence words set, with no vertex to read for either.
  b[12 + 12 + 16 + 16] = 1;
  b[12 + 12 + 16 + 20] = 1;
  RpGeometry* r = readGeometry(b);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->numVertices, 0);
  RpGeometryDestroy(r);
}

TEST_F(GeometryTest, TheOldStampReadsSurfacePropertiesIntoItsMaterials) {
  rwwrite::Geometry g = quad(0);
  g.surface = {0.25f, 0.5f, 0.75f};
  ChunkWriter w;
  rwwrite::geometry(w, g, 0x34000);
  RpGeometry* r = readGeometry(w.bytes());
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->matList.numMaterials, 1);
  // The material chunk's own properties win; the geometry's are the defaults while it is read.
  EXPECT_EQ(r->matList.materials[0]->surfaceProps.ambient, 1.0f);
  EXPECT_EQ(defaultSurfaceProperties.ambient, 1.0f);  // put back afterwards
  // A vertex index read correctly from the second triangle shows that the reader was still aligned
  // after the fields before the triangles.
  EXPECT_EQ(r->triangles[1].vertIndex[1], 1);
  RpGeometryDestroy(r);
}

TEST_F(GeometryTest, ReaderRefusesWhatDoesNotFitAndFreesWhatItMade) {
  auto bytesOf = [](const rwwrite::Geometry& g, uint32_t v = rwwrite::kVersion) {
    ChunkWriter w;
    rwwrite::geometry(w, g, v);
    return w.bytes();
  };
  // The what text names the failing row in the trace.
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    RwInt32 error;
  };
  std::vector<Case> cases;
  {
    rwwrite::Geometry g = quad(0);
    g.morphTargets[0].normals.assign(12, 0.0f);  // normals without the normals flag
    cases.push_back({"normals without storage", bytesOf(g), E_RW_READ});
  }
  {
    rwwrite::Geometry g = quad(0);
    // Four vertices allow indices 0 to 3, so 4 is the first one refused.
    g.triangles[1].v2 = 4;
    cases.push_back({"vertex index past the vertices", bytesOf(g), E_RW_READ});
  }
  {
    rwwrite::Geometry g = quad(0);
    // The list holds one material, so only index 0 is valid here.
    g.triangles[0].material = 1;
    cases.push_back({"material index past the list", bytesOf(g), E_RW_READ});
  }
  {
    rwwrite::Geometry g = quad(0);
    // 60000 is below the 65536 that creation refuses, so the count has to be weighed against the
    // bytes present: the positions alone would need 60000 * 12 = 720000.
    g.numVertices = 60000;  // the arrays cannot be in the chunk
    cases.push_back({"vertex count larger than the structure", bytesOf(g), E_RW_READ});
  }
  {
    rwwrite::Geometry g = quad(0x00090000);
    cases.push_back({"nine texture-coordinate sets", bytesOf(g), E_RW_READ});
  }
  {
    // A chunk header is type, length and stamp, 4 bytes each. Skipping the 12-byte geometry header
    // and 8 bytes of the next one reaches the structure's stamp, while the outer stamp stays as it
    // was.
    std::vector<uint8_t> b = bytesOf(quad(0));
    b[12 + 8] = 0x00;
    b[12 + 9] = 0x00;
    b[12 + 10] = 0x04;  // the structure's stamp: 0x33000
    b[12 + 11] = 0x00;
    cases.push_back({"version below the window", b, E_RW_BADVERSION});
  }
  {
    std::vector<uint8_t> b = bytesOf(quad(0));
    // The headers still announce the full length, so the stream runs out inside a nested chunk
    // after the geometry's structure has been read.
    b.erase(b.end() - 20, b.end());
    cases.push_back({"cut short", b, E_RW_READ});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(readGeometry(c.bytes), nullptr);
    RwError e = TakeError();
    // The version row must give its exact code; for the others it is enough that some error was
    // recorded.
    if (c.error == E_RW_BADVERSION) EXPECT_EQ(e.errorCode, c.error);
    else EXPECT_NE(e.errorCode, E_RW_NOERROR);
  }
}

}  // namespace
