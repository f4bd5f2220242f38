// Worlds: creation, sector boxes, walks, the sector-to-world registry, locking, the world file
// reader with its version window and refusals, and round trips.
#include <algorithm>
#include <functional>

#include "engine_fixture.h"
#include "rwwrite/rpwrite.h"
#include "world_fixture.h"

namespace {

using rwwrite::ChunkWriter;

// The created world is a lone leaf with no planes, so its root can be looked at directly as a
// sector, and both of that sector's boxes are taken from the box passed in.
TEST_F(WorldTest, CreatedWorldsHoldOneSectorAroundTheirBox) {
  // The upper corner comes first in the initialiser, as the checks on sup and inf below show;
  // swapping the two would turn the box inside out.
  RwBBox box{{150, 150, 150}, {-150, -150, -150}};
  RpWorld* w = RpWorldCreate(&box);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->renderOrder, 2);
  // A negative type marks a leaf sector and a non-negative one a plane, so this must hold before
  // the cast to RpWorldSector below.
  ASSERT_LT(w->rootSector->type, 0);
  auto* s = reinterpret_cast<RpWorldSector*>(w->rootSector);
  EXPECT_EQ(s->boundingBox.sup.x, 150.0f);
  EXPECT_EQ(s->tightBoundingBox.inf.z, -150.0f);
  EXPECT_EQ(s->mesh, &rpMeshopEmptyHeader);
  EXPECT_EQ(RpWorldSectorGetWorld(s), w);
  EXPECT_EQ(w->renderCallBack, _rpSectorDefaultRenderCallBack);
  RpWorldDestroy(w);
}

// The reader derives a leaf's box by walking down from the world's box and cutting it at each
// plane: the left child's upper bound becomes the left value, the right child's lower bound the
// right value, and the other axes stay as they were.
TEST_F(WorldTest, SectorBoxesComeFromThePlanesLeftAndRightValues) {
  // A y plane with left value 5 and right value 3 under a world from y = -10 to 10.
  rwwrite::World wd = boxWorld({10, 10, 10, -10, -10, -10});
  wd.format = 0x40000000;
  // Type 4 splits along y. Left value 5 lies above right value 3, so the children overlap: left
  // covers y from -10 to 5 and right from 3 to 10. The plane's own 4 bounds neither.
  wd.root = plane(4, 4.0f, atomicSector(), atomicSector(), 5.0f, 3.0f);
  RpWorld* w = readWorld(rwwrite::worldFile(wd));
  ASSERT_NE(w, nullptr);
  auto* p = reinterpret_cast<RpPlaneSector*>(w->rootSector);
  EXPECT_EQ(p->leftValue, 5.0f);
  EXPECT_EQ(p->rightValue, 3.0f);
  auto* l = reinterpret_cast<RpWorldSector*>(p->leftSubTree);
  auto* r = reinterpret_cast<RpWorldSector*>(p->rightSubTree);
  EXPECT_EQ(l->boundingBox.inf.y, -10.0f);
  EXPECT_EQ(l->boundingBox.sup.y, 5.0f);
  EXPECT_EQ(r->boundingBox.inf.y, 3.0f);
  EXPECT_EQ(r->boundingBox.sup.y, 10.0f);
  EXPECT_EQ(r->boundingBox.sup.x, 10.0f);
  RpWorldDestroy(w);
  // Without the flag both values are the plane's.
  wd.format = 0;
  // The tree still holds 5 and 3 as its side values; only the format changed, so reading 4 on both
  // sides shows that the flag decides whether they count.
  w = readWorld(rwwrite::worldFile(wd));
  ASSERT_NE(w, nullptr);
  p = reinterpret_cast<RpPlaneSector*>(w->rootSector);
  EXPECT_EQ(p->leftValue, 4.0f);
  EXPECT_EQ(p->rightValue, 4.0f);
  RpWorldDestroy(w);
}

TEST_F(WorldTest, WalksGoLeftBeforeRightAndSectorsFindTheirWorld) {
  rwwrite::World wd = boxWorld({10, 10, 10, -10, -10, -10});
  // The vertex counts 1, 2 and 3 serve as labels: each leaf has a different one, so the walk's
  // order can be read from numVertices alone.
  wd.root = plane(0, 0.0f, atomicSector(1), plane(8, 0.0f, atomicSector(2), atomicSector(3)));
  RpWorld* w = readWorld(rwwrite::worldFile(wd));
  ASSERT_NE(w, nullptr);
  std::vector<int> order;
  RpWorldForAllWorldSectors(
      w, [](RpWorldSector* s, void* d) {
        static_cast<std::vector<int>*>(d)->push_back(s->numVertices);
        return s;
      },
      &order);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  // A world from a file is one block: its sectors are found by address.
  RpWorld* other = RpWorldCreate(&w->boundingBox);
  // Index 2 is the right child of the inner plane, the last leaf visited, so the lookup is tried
  // on a sector that is not the root while a second world exists beside it.
  RpWorldSector* c = sectors(w)[2];
  EXPECT_EQ(RpWorldSectorGetWorld(c), w);
  EXPECT_EQ(RpWorldSectorGetWorld(reinterpret_cast<RpWorldSector*>(other->rootSector)), other);
  RpWorldDestroy(other);

  // Locking and unlocking: sectors with triangles get new meshes, empty ones the shared empty header.
  std::vector<RwUInt16> serials;
  // The serial numbers have to be collected before the lock, because locking clears every sector's
  // mesh pointer.
  for (RpWorldSector* s : sectors(w)) serials.push_back(s->mesh->serialNum);
  ASSERT_EQ(RpWorldLock(w), w);
  // Between lock and unlock a sector has no mesh header at all, not even the shared empty one, so
  // code running in that span must not follow the pointer.
  for (RpWorldSector* s : sectors(w)) EXPECT_EQ(s->mesh, nullptr);
  ASSERT_EQ(RpWorldUnlock(w), w);
  std::vector<RpWorldSector*> ss = sectors(w);
  for (size_t i = 0; i < ss.size(); ++i) {
    if (ss[i]->numTriangles) EXPECT_NE(ss[i]->mesh->serialNum, serials[i]);
    else EXPECT_EQ(ss[i]->mesh, &rpMeshopEmptyHeader);
  }
  RpWorldDestroy(w);
}

// Read as little-endian 16-bit words the bytes are 7, 0, 1, 2. Before 0x36002 the material comes
// first, giving material 7 and vertices 0, 1, 2; from then on it comes last, giving vertices 7, 0,
// 1 and material 2.
TEST_F(WorldTest, SectorTriangleOrderChangesAt36002) {
  // The same bytes 07 00 00 00 01 00 02 00 in two sectors stamped either side of the change.
  for (uint32_t version : {0x36001u, 0x36003u}) {
    SCOPED_TRACE(testing::Message() << std::hex << version);
    rwwrite::World wd = boxWorld({10, 10, 10, -10, -10, -10});
    // Eight materials and eight vertices keep 7 in range whether it is read as a material or as a
    // vertex; with fewer, one of the two readings would be refused instead of compared.
    wd.materials.resize(8);
    auto s = atomicSector(8);
    // Written so that the file holds (7, 0, 1, 2) whatever the stamp.
    if (version >= 0x36002) s->triangles = {{7, 0, 1, 2}};
    else s->triangles = {{0, 1, 2, 7}};
    wd.root = std::move(s);
    RpWorld* w = readWorld(rwwrite::worldFile(wd, version));
    ASSERT_NE(w, nullptr);
    const RpTriangle& t = sectors(w)[0]->triangles[0];
    if (version < 0x36002) {
      EXPECT_EQ(t.vertIndex[0], 0);
      EXPECT_EQ(t.vertIndex[2], 2);
      EXPECT_EQ(t.matIndex, 7);
    } else {
      EXPECT_EQ(t.vertIndex[0], 7);
      EXPECT_EQ(t.vertIndex[2], 1);
      EXPECT_EQ(t.matIndex, 2);
    }
    RpWorldDestroy(w);
  }
}

TEST_F(WorldTest, BoundingBoxFromSectorsBefore34003AndFromTheHeaderAfter) {
  for (uint32_t version : {0x34001u, 0x34003u}) {
    // The header box is far larger than the leaves' tight boxes, so the result shows which source
    // was used. The union of the tight boxes runs from (-4, -3, -2) to (5, 6, 7).
    rwwrite::World wd = boxWorld({99, 99, 99, -99, -99, -99});
    wd.inverseOrigin = {1, 2, 3};
    auto a = atomicSector();
    a->tightMin = {-4, -3, -2};
    a->tightMax = {1, 1, 1};
    auto b = atomicSector();
    b->tightMin = {0, 0, 0};
    b->tightMax = {5, 6, 7};
    wd.root = plane(0, 0.0f, std::move(a), std::move(b));
    RpWorld* w = readWorld(rwwrite::worldFile(wd, version));
    ASSERT_NE(w, nullptr);
    if (version < 0x34003) {
      EXPECT_EQ(w->boundingBox.inf.x, -4.0f);
      EXPECT_EQ(w->boundingBox.sup.z, 7.0f);
    } else {
      EXPECT_EQ(w->boundingBox.inf.x, -99.0f);
      EXPECT_EQ(w->boundingBox.sup.z, 99.0f);
    }
    // The file stores the origin negated, so the reader flips each sign whatever the version: 1
    // becomes -1 and 3 becomes -3.
    EXPECT_EQ(w->worldOrigin.x, -1.0f);
    EXPECT_EQ(w->worldOrigin.z, -3.0f);
    RpWorldDestroy(w);
  }
}

TEST_F(WorldTest, OneBlockHoldsTheWorldItsSectorsAndTheirArrays) {
  // Root atomic with 4 vertices and 2 triangles, normals, prelight and one set.
  rwwrite::World wd = boxWorld({10, 10, 10, -10, -10, -10});
  // The format bits have to agree with the arrays filled below, since the block's layout depends
  // on which arrays a sector has.
  wd.format = 0x10 | 0x08 | 0x04;
  wd.root = atomicSector(4, 2);
  wd.root->normals.assign(16, 0x7F);
  wd.root->prelit.assign(16, 0x80);
  wd.root->texCoords = {std::vector<float>(8, 0.5f)};
  RpWorld* w = readWorld(rwwrite::worldFile(wd));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->object.privateFlags & rpWORLDPRIVATESINGLEBLOCK, rpWORLDPRIVATESINGLEBLOCK);
  auto* s = sectors(w)[0];
  auto* base = reinterpret_cast<RwUInt8*>(w);
  // The first sector starts right after the world structure. The toolkit lists' sizes are used
  // here, not sizeof, because they also count the data plugins add to a structure.
  EXPECT_EQ(reinterpret_cast<RwUInt8*>(s), base + worldTKList.sizeOfStruct);
  auto* arrays = reinterpret_cast<RwUInt8*>(s) + sectorTKList.sizeOfStruct;
  EXPECT_EQ(reinterpret_cast<RwUInt8*>(s->vertices), arrays);
  // With 4 vertices, positions take 4 * 12 = 48 bytes, normals 4 * 4 = 16, prelight colours 4 * 4
  // = 16 and one texture coordinate set 4 * 8 = 32, which gives the offsets 48, 64, 80 and 112.
  EXPECT_EQ(reinterpret_cast<RwUInt8*>(s->normals), arrays + 48);
  EXPECT_EQ(reinterpret_cast<RwUInt8*>(s->preLitLum), arrays + 64);
  EXPECT_EQ(reinterpret_cast<RwUInt8*>(s->texCoords[0]), arrays + 80);
  EXPECT_EQ(reinterpret_cast<RwUInt8*>(s->triangles), arrays + 112);
  EXPECT_EQ(s->normals[3].x, 0x7F);
  EXPECT_EQ(s->texCoords[0][3].v, 0.5f);
  RpWorldDestroy(w);
}

TEST_F(WorldTest, CorruptWorldsAreRefused) {
  // A case can damage the world in two places: edit changes the tree before it is written, patch
  // changes the finished bytes. Patching is what makes the header disagree with a tree that is
  // itself sound.
  struct Case {
    const char* what;
    std::function<void(rwwrite::World&)> edit;
    std::function<void(std::vector<uint8_t>&)> patch;
    RwInt32 error;
  };
  auto headerWord = [](int offset, uint32_t v) {
    return [=](std::vector<uint8_t>& b) {
      // The world structure's payload starts after two chunk headers.
      for (int i = 0; i < 4; ++i) b[24 + offset + i] = uint8_t(v >> (8 * i));
    };
  };
  auto nothing = [](rwwrite::World&) {};
  auto same = [](std::vector<uint8_t>&) {};
  // The base tree has one plane, two leaves, 6 vertices and 2 triangles, so a header saying 1
  // triangle, 5 vertices or 5 sectors contradicts it. Each leaf has 3 vertices and there are 2
  // materials, which puts vertex 9, material 3 and window base 2 out of range.
  const Case cases[] = {
      {"collision sectors", nothing, headerWord(32, 1), E_RW_BADVERSION},
      {"more triangles in the tree than the header", nothing, headerWord(16, 1), E_RW_READ},
      {"fewer vertices in the header than the tree", nothing, headerWord(20, 5), E_RW_READ},
      {"sector count not planes + 1", nothing, headerWord(28, 5), E_RW_READ},
      {"huge counts", nothing, headerWord(20, 0x7FFFFFFF), E_RW_READ},
      {"plane of another type",
       [](rwwrite::World& w) { w.root->type = 12; }, same, E_RW_READ},
      {"vertex index past the sector",
       [](rwwrite::World& w) { w.root->left->triangles[0].v2 = 9; }, same, E_RW_READ},
      {"material past the list",
       [](rwwrite::World& w) { w.root->left->triangles[0].material = 3; }, same, E_RW_READ},
      {"window base past the list",
       [](rwwrite::World& w) { w.root->left->windowBase = 2; }, same, E_RW_READ},
      {"tree deeper than the walks' stack",
       [](rwwrite::World& w) {
         auto s = atomicSector();
         // Each pass puts the tree so far under a new plane's left side, so 65 passes give a chain
         // 65 planes deep.
         for (int i = 0; i < 65; ++i) s = plane(0, float(i), std::move(s), atomicSector());
         w.root = std::move(s);
       },
       same, E_RW_READ},
      {"cut short", nothing, [](std::vector<uint8_t>& b) { b.erase(b.end() - 30, b.end()); }, E_RW_ENDOFSTREAM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rwwrite::World wd = boxWorld({10, 10, 10, -10, -10, -10});
    wd.materials.resize(2);
    wd.root = plane(0, 0.0f, atomicSector(3, 1), atomicSector(3, 1));
    c.edit(wd);
    std::vector<uint8_t> b = rwwrite::worldFile(wd);
    c.patch(b);
    // Any earlier error is taken first, so that the code compared below belongs to this read.
    TakeError();
    // readWorld also returns null when it finds no world chunk, so null alone does not prove the
    // intended refusal; the error code does.
    EXPECT_EQ(readWorld(b), nullptr);
    RwError e = TakeError();
    EXPECT_EQ(e.errorCode, c.error);
  }
  // 64 planes deep is still read.
  rwwrite::World deep = boxWorld({10, 10, 10, -10, -10, -10});
  auto s = atomicSector();
  for (int i = 0; i < 64; ++i) s = plane(0, float(i), std::move(s), atomicSector());
  deep.root = std::move(s);
  RpWorld* w = readWorld(rwwrite::worldFile(deep));
  ASSERT_NE(w, nullptr);
  // A chain of 64 planes has one leaf hanging from each plane plus the one at the bottom, hence
  // 65.
  EXPECT_EQ(sectors(w).size(), 65u);
  RpWorldDestroy(w);
}

TEST_F(WorldTest, RoundTripsAtBothEndsOfTheVersionWindow) {
  RwTexture* stone = RwTextureCreate(nullptr);
  RwTextureSetName(stone, "stone");
  // The texture must be in the current dictionary before the world is read: the material carries
  // just the name "stone", and the check below expects it to resolve to this very object.
  RwTexDictionaryAddTexture(RwTexDictionaryGetCurrent(), stone);
  for (uint32_t version : {rwwrite::kVersion, 0x34000u}) {
    SCOPED_TRACE(testing::Message() << std::hex << version);
    rwwrite::World wd = boxWorld({20, 20, 20, -20, -20, -20});
    wd.format = 0x40000000 | 0x10 | 0x08 | 0x80 | 0x01;
    wd.inverseOrigin = {0, -1, 0};
    rwwrite::Material plain, textured;
    plain.rgba = {1, 2, 3, 4};
    textured.texture = "stone";
    wd.materials = {plain, textured, plain};
    auto a = atomicSector(4, 2);
    a->windowBase = 1;  // its triangles count from the second material
    // Material numbers are relative to the window base, so 0 and 1 here mean entries 1 and 2 of
    // the world's list. They stay relative once read, which is why matIndex is still 1 below.
    a->triangles = {{0, 1, 2, 0}, {2, 1, 3, 1}};
    auto b = atomicSector(3, 1);
    // The raw pointers are good only until the sectors are moved into the plane, so the per-vertex
    // arrays are filled first. Normals take 4 bytes per vertex, with z in the third.
    for (auto* s : {a.get(), b.get()}) {
      s->normals.assign(size_t(s->numVertices()) * 4, 0);
      for (int i = 0; i < s->numVertices(); ++i) s->normals[size_t(i) * 4 + 2] = 0x7F;
      s->prelit.assign(size_t(s->numVertices()) * 4, 200);
      s->texCoords = {std::vector<float>(size_t(s->numVertices()) * 2, 0.25f),
                      std::vector<float>(size_t(s->numVertices()) * 2, 0.75f)};
    }
    wd.root = plane(8, 1.0f, std::move(a), std::move(b), 2.0f, 0.5f);
    RpWorld* w = readWorld(rwwrite::worldFile(wd, version));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->format, wd.format);
    EXPECT_EQ(w->numTexCoordSets, 2);
    EXPECT_EQ(w->worldOrigin.y, 1.0f);
    ASSERT_EQ(w->matList.numMaterials, 3);
    EXPECT_EQ(w->matList.materials[1]->texture, stone);
    EXPECT_EQ(w->matList.materials[0]->color.alpha, 4);
    std::vector<RpWorldSector*> ss = sectors(w);
    ASSERT_EQ(ss.size(), 2u);
    EXPECT_EQ(ss[0]->matListWindowBase, 1);
    EXPECT_EQ(ss[0]->numVertices, 4);
    EXPECT_EQ(ss[0]->vertices[3].x, 3.0f);
    EXPECT_EQ(ss[0]->normals[2].z, 0x7F);
    EXPECT_EQ(ss[0]->preLitLum[3].blue, 200);
    EXPECT_EQ(ss[0]->texCoords[1][0].u, 0.75f);
    EXPECT_EQ(ss[0]->triangles[1].vertIndex[1], 1);
    EXPECT_EQ(ss[0]->triangles[1].matIndex, 1);
    // The meshes were built with strips from the world's materials through the window.
    ASSERT_NE(ss[0]->mesh, nullptr);
    EXPECT_EQ(ss[0]->mesh->flags & rpMESHHEADERTRISTRIP, rpMESHHEADERTRISTRIP);
    // The sector's two triangles use two different materials, and each material gets its own mesh.
    EXPECT_EQ(ss[0]->mesh->numMeshes, 2);
    auto* p = reinterpret_cast<RpPlaneSector*>(w->rootSector);
    EXPECT_EQ(p->type, 8);
    EXPECT_EQ(p->leftValue, 2.0f);
    EXPECT_EQ(p->rightValue, 0.5f);
    if (version < 0x34003) {
      // The 4-vertex sector reaches x = 3 and the 3-vertex one x = 2, so their union ends at 3,
      // not at the header's 20.
      EXPECT_EQ(w->boundingBox.sup.x, 3.0f);  // from the sectors' tight boxes
    } else {
      EXPECT_EQ(w->boundingBox.sup.x, 20.0f);
    }
    RpWorldDestroy(w);
  }
  // Each destroyed world has given back its material's reference, leaving just the one from
  // creation; a higher count would mean a material was leaked.
  EXPECT_EQ(stone->refCount, 1);
  RwTextureDestroy(stone);
}

}  // namespace

namespace {

// Files carry their meshes: read, they spare the building; indices past a sector's vertices are
// refused.
TEST_F(WorldTest, StoredSectorMeshesAreReadAndChecked) {
  // With 2 passed in, the first triangle keeps its usual corners (0, 1, 2). The second gets
  // material 1, so with window base 1 the two stored meshes belong to list materials 1 and 2.
  auto build = [](uint16_t badVertex) {
    rwwrite::World wd = boxWorld({10, 10, 10, -10, -10, -10});
    wd.storeMeshes = true;
    wd.materials.resize(3);
    auto a = atomicSector(4, 2);
    a->windowBase = 1;
    a->triangles[1].material = 1;
    a->triangles[0].v2 = badVertex;
    wd.root = plane(0, 0.0f, std::move(a), atomicSector(3, 1));
    return rwwrite::worldFile(wd);
  };
  RpWorld* w = readWorld(build(2));
  ASSERT_NE(w, nullptr);
  std::vector<RpWorldSector*> ss = sectors(w);
  ASSERT_EQ(ss[0]->mesh->numMeshes, 2);
  EXPECT_EQ(ss[0]->mesh->flags, 0u);  // lists, as stored, though built meshes would be the same
  RpMesh* m = rpMeshHeaderGetMeshes(ss[0]->mesh);
  EXPECT_EQ(m[0].material, w->matList.materials[1]);
  EXPECT_EQ(m[1].material, w->matList.materials[2]);
  // The second mesh holds the triangle (2, 1, 3), so its third index is 3, the sector's last
  // vertex.
  EXPECT_EQ(m[1].indices[2], 3);
  RpWorldDestroy(w);
  // The triangle itself is checked first; a mesh index past the vertices is refused as well.
  std::vector<uint8_t> bad = build(2);
  // The first mesh's third index (2) of the first sector's mesh extension becomes 9.
  const uint8_t pattern[] = {0x0E, 0x05, 0, 0};
  // The search stops at the first match, which is the first sector's mesh chunk because the left
  // child is written before the right.
  auto at = std::search(bad.begin(), bad.end(), pattern, pattern + 4);
  ASSERT_NE(at, bad.end());
  // The indices follow a 12-byte chunk header, a 12-byte mesh header and the first mesh's 8 bytes
  // of index count and material.
  size_t firstIndex = size_t(at - bad.begin()) + 12 + 12 + 8;
  // Stored indices are 4 bytes wide, so the third begins 8 bytes on, and its low byte comes first.
  // The sector has vertices 0 to 3, so 9 is out of range, while the triangle array stays valid and
  // leaves the refusal to the mesh check.
  bad[firstIndex + 8] = 9;
  TakeError();
  EXPECT_EQ(readWorld(bad), nullptr);
  EXPECT_EQ(TakeError().errorCode, E_RW_READ);
}

}  // namespace
