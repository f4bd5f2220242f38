/*
 * Checks how triangles collected in a build mesh become a mesh header of triangle lists or strips,
 * and how that header is written to and read from a stream. Triangles go in with a material and
 * vertex indices, and _rpMeshOptimise takes the build mesh over and returns a header with one mesh
 * per material, as strips for flag 1 and lists for flag 0. Small cases pin the exact index order,
 * while large random ones decode the strips and compare sets of triangles. The stream tests pair
 * the header with a material list, because a mesh is stored with its material's slot number.
 */
#include <algorithm>
#include <array>
#include <map>
#include <random>

#include "engine_fixture.h"

using Tri = std::array<uint16_t, 3>;

namespace {

// A triangle with its winding, rotated so that the smallest index comes first.
Tri canonical(Tri t) {
  while (t[0] > t[1] || t[0] > t[2]) std::rotate(t.begin(), t.begin() + 1, t.end());
  // Rotation keeps the winding, so the two sides of a triangle stay different: {2, 0, 1} becomes
  // {0, 1, 2}, but {2, 1, 0} becomes {0, 2, 1}.
  return t;
}

// The triangles a strip draws, skipping the degenerate ones that joins and swaps insert.
std::vector<Tri> stripTriangles(const RpMesh& m) {
  std::vector<Tri> out;
  // Adding to i, rather than subtracting from the unsigned count, keeps a mesh of fewer than two
  // indices from wrapping round.
  for (RwUInt32 i = 0; i + 2 < m.numIndices; ++i) {
    Tri t{m.indices[i], m.indices[i + 1], m.indices[i + 2]};
    if (t[0] == t[1] || t[1] == t[2] || t[0] == t[2]) continue;
    // Every second triangle of a strip runs the other way. The parity comes from the position in
    // the strip, so the skipped degenerate triangles still count.
    if (i & 1) std::swap(t[0], t[1]);
    out.push_back(canonical(t));
  }
  return out;
}

// Keeps the input triangles beside the build mesh made from them. The build mesh belongs to
// _rpMeshOptimise once it is passed there, so the tests do not destroy it afterwards.
struct Built {
  RpBuildMesh* bm;
  std::vector<Tri> tris;
};

// Reserves exactly as many triangles as it adds and gives them all one material with material
// index 0.
Built build(const std::vector<Tri>& tris, RpMaterial* m) {
  Built b{_rpBuildMeshCreate(RwUInt32(tris.size())), tris};
  for (const Tri& t : tris) _rpBuildMeshAddTriangle(b.bm, m, t[0], t[1], t[2], 0, 0, 0, 0);
  return b;
}

std::vector<uint16_t> indices(const RpMesh& m) { return std::vector<uint16_t>(m.indices, m.indices + m.numIndices); }

}  // namespace

class MeshTest : public EngineTest {
 protected:
  RpMaterial* mat = nullptr;
  void SetUp() override {
    // The engine has to be up before a material can be created.
    EngineTest::SetUp();
    mat = RpMaterialCreate();
  }
  void TearDown() override { RpMaterialDestroy(mat); }
};

TEST_F(MeshTest, BuildMeshesGrowOneAtATime) {
  RpBuildMesh* bm = _rpBuildMeshCreate(2);
  ASSERT_NE(bm, nullptr);
  for (int i = 0; i < 5; ++i) ASSERT_EQ(_rpBuildMeshAddTriangle(bm, mat, i, i + 1, i + 2, 3, 4, 5, 6), bm);
  // Room for two became room for exactly five. Growth by doubling would have left eight.
  EXPECT_EQ(bm->triangleBufferSize, 5u);
  EXPECT_EQ(bm->numTriangles, 5u);
  EXPECT_EQ(bm->meshTriangles[4].vertIndex[2], 6);
  // The last argument of the add call lands in pipelineIndex, the first of the four after the
  // vertices in matIndex.
  EXPECT_EQ(bm->meshTriangles[4].pipelineIndex, 6);
  _rpBuildMeshDestroy(bm);
  RpBuildMesh* empty = _rpBuildMeshCreate(0);
  // A size of 0 allocates no triangle array, and destroying such a build mesh must cope with the
  // null pointer.
  EXPECT_EQ(empty->meshTriangles, nullptr);
  _rpBuildMeshDestroy(empty);
}

TEST_F(MeshTest, EmptyBuildMeshesGiveTheSharedEmptyHeader) {
  RpMeshHeader* h = _rpMeshOptimise(_rpBuildMeshCreate(4), 1);
  // The address is compared, not just the contents: no header is allocated when there are no
  // triangles.
  EXPECT_EQ(h, &rpMeshopEmptyHeader);
  EXPECT_EQ(h->numMeshes, 0);
  EXPECT_TRUE(_rpMeshDestroy(h));  // never freed
  EXPECT_EQ(_rpMeshOptimise(nullptr, 0), nullptr);
}

TEST_F(MeshTest, OneTriangle) {
  for (RwUInt32 flag : {0u, 1u}) {
    Built b = build({{0, 1, 2}}, mat);
    // Read beforehand, because building the header uses this number up.
    RwUInt16 serial = _rpMeshGlobals()->nextSerialNum;
    RpMeshHeader* h = _rpMeshOptimise(b.bm, flag);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->flags, flag);
    EXPECT_EQ(h->serialNum, serial);
    ASSERT_EQ(h->numMeshes, 1);
    RpMesh& m = rpMeshHeaderGetMeshes(h)[0];
    // A single triangle has the same indices as a list and as a strip.
    EXPECT_EQ(indices(m), (std::vector<uint16_t>{0, 1, 2}));
    EXPECT_EQ(m.material, mat);
    _rpMeshDestroy(h);
  }
}

TEST_F(MeshTest, StripsFollowSharedEdges) {
  Built b = build({{0, 1, 2}, {2, 1, 3}}, mat);
  RpMeshHeader* h = _rpMeshOptimise(b.bm, 1);
  ASSERT_NE(h, nullptr);
  // The first triangle runs along the shared edge from 1 to 2 and the second from 2 to 1, so they
  // are neighbours. Decoding gives (3, 2, 1), then (2, 1, 0) with its first two swapped, which are
  // the two inputs. Four indices replace six.
  EXPECT_EQ(indices(rpMeshHeaderGetMeshes(h)[0]), (std::vector<uint16_t>{3, 2, 1, 0}));
  EXPECT_EQ(h->totalIndicesInMesh, 4u);
  _rpMeshDestroy(h);
  // The same edge in the same direction is no neighbour: two strips joined by repeats.
  Built c = build({{0, 1, 2}, {1, 2, 3}}, mat);
  h = _rpMeshOptimise(c.bm, 1);
  ASSERT_NE(h, nullptr);
  // The second triangle must start at an even position to keep its winding. With 1 repeated it
  // starts at position 4, and the three triangles across the join have two equal corners. Without
  // the repeat it would start at 3 and be reversed.
  EXPECT_EQ(indices(rpMeshHeaderGetMeshes(h)[0]), (std::vector<uint16_t>{0, 1, 2, 1, 1, 2, 3}));
  _rpMeshDestroy(h);
}

TEST_F(MeshTest, MaterialsMakeMeshesWithTranslucentOnesLast) {
  RpMaterial* glass = RpMaterialCreate();
  // An alpha below full makes the material translucent. It goes in first and with the lower
  // material index, so only the alpha can put it last.
  glass->color.alpha = 128;
  RpBuildMesh* bm = _rpBuildMeshCreate(0);
  _rpBuildMeshAddTriangle(bm, glass, 0, 1, 2, 0, 0, 0, 0);
  _rpBuildMeshAddTriangle(bm, mat, 3, 4, 5, 1, 0, 0, 0);
  _rpBuildMeshAddTriangle(bm, glass, 6, 7, 8, 0, 0, 0, 0);
  for (RwUInt32 flag : {0u, 1u}) {
    // Each pass needs its own copy, since optimising uses up the build mesh.
    RpBuildMesh* copy = _rpBuildMeshCreate(0);
    for (RwUInt32 i = 0; i < bm->numTriangles; ++i) {
      const RpBuildMeshTriangle& t = bm->meshTriangles[i];
      _rpBuildMeshAddTriangle(copy, t.material, t.vertIndex[0], t.vertIndex[1], t.vertIndex[2], t.matIndex, 0, 0, 0);
    }
    RpMeshHeader* h = _rpMeshOptimise(copy, flag);
    ASSERT_EQ(h->numMeshes, 2);
    RpMesh* m = rpMeshHeaderGetMeshes(h);
    EXPECT_EQ(m[0].material, mat);
    EXPECT_EQ(m[1].material, glass);
    EXPECT_EQ(m[0].numIndices, 3u);
    // The meshes share one index array and follow each other without a gap.
    EXPECT_EQ(m[1].indices, m[0].indices + m[0].numIndices);
    _rpMeshDestroy(h);
  }
  _rpBuildMeshDestroy(bm);
  RpMaterialDestroy(glass);
}

TEST_F(MeshTest, TrianglesOfOneMaterialKeepTheirOrder) {
  // Enough triangles for a quicksort to partition: equal ones must still come out as they went in.
  RpMaterial* glass = RpMaterialCreate();
  glass->color.alpha = 128;
  RpBuildMesh* bm = _rpBuildMeshCreate(0);
  std::vector<uint16_t> opaque, clear;
  for (uint16_t i = 0; i < 96; ++i) {
    // True when i is a multiple of 3, which gives 32 translucent triangles scattered among 64
    // opaque ones.
    const bool g = (i * 7) % 3 == 0;
    // No two triangles share a vertex, so the batching of lists has no cause to reorder them and
    // only the sort is tested.
    const uint16_t v = uint16_t(i * 3);
    _rpBuildMeshAddTriangle(bm, g ? glass : mat, v, v + 1, v + 2, g ? 0 : 1, 0, 0, 0);
    (g ? clear : opaque).insert((g ? clear : opaque).end(), {v, uint16_t(v + 1), uint16_t(v + 2)});
  }
  RpMeshHeader* h = _rpMeshOptimise(bm, 0);
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(h->numMeshes, 2);
  EXPECT_EQ(indices(rpMeshHeaderGetMeshes(h)[0]), opaque);
  EXPECT_EQ(indices(rpMeshHeaderGetMeshes(h)[1]), clear);
  _rpMeshDestroy(h);
  RpMaterialDestroy(glass);
}

TEST_F(MeshTest, TriangleListsAreBatchedWithoutSharedVertices) {
  Built b = build({{0, 1, 2}, {2, 3, 4}, {5, 6, 7}}, mat);
  RpMeshHeader* h = _rpMeshOptimise(b.bm, 0);
  // The second triangle shares vertex 2 with the first and is put off, so the third, which shares
  // nothing, moves ahead of it.
  EXPECT_EQ(indices(rpMeshHeaderGetMeshes(h)[0]), (std::vector<uint16_t>{0, 1, 2, 5, 6, 7, 2, 3, 4}));
  _rpMeshDestroy(h);
}

TEST_F(MeshTest, EveryTriangleAppearsOnceInTheStrips) {
  // The fixed seed repeats the same shapes from run to run, so a failure can be reproduced.
  std::mt19937 rng(1234);
  struct Shape {
    const char* what;
    std::vector<Tri> tris;
  };
  std::vector<Shape> shapes;
  // Grids of consistently wound quads, triangles shuffled and their starting vertex rotated.
  for (int size : {2, 5, 17}) {
    std::vector<Tri> g;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        // The corners of one quad in a grid of size + 1 vertices per row. For size 2 the first
        // quad is 0, 1, 3, 4 and gives {0, 3, 1} and {1, 3, 4}, which cross the shared edge in
        // opposite directions as neighbours must.
        uint16_t a = uint16_t(y * (size + 1) + x), b = uint16_t(a + 1), c = uint16_t(a + size + 1), d = uint16_t(c + 1);
        g.push_back({a, c, b});
        g.push_back({b, c, d});
      }
    std::shuffle(g.begin(), g.end(), rng);
    // Rotating the corners changes the starting vertex but not the winding.
    for (Tri& t : g) std::rotate(t.begin(), t.begin() + rng() % 3, t.end());
    shapes.push_back({"grid", g});
  }
  // Soups over few vertices: shared, repeated and non-manifold edges, mixed windings.
  for (int n : {10, 60, 300}) {
    std::vector<Tri> s;
    // Thirteen vertices for up to 300 triangles force edges to be shared by more than two of them.
    std::uniform_int_distribution<int> v(0, 12);
    while (int(s.size()) < n) {
      Tri t{uint16_t(v(rng)), uint16_t(v(rng)), uint16_t(v(rng))};
      // Triangles with a repeated corner are left out, because stripTriangles could not tell them
      // from the joins.
      if (t[0] != t[1] && t[1] != t[2] && t[0] != t[2]) s.push_back(t);
    }
    shapes.push_back({"soup", s});
  }
  for (const Shape& sh : shapes) {
    Built b = build(sh.tris, mat);
    RpMeshHeader* h = _rpMeshOptimise(b.bm, 1);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(h->numMeshes, 1);
    std::vector<Tri> got = stripTriangles(rpMeshHeaderGetMeshes(h)[0]);
    std::vector<Tri> want;
    for (const Tri& t : sh.tris) want.push_back(canonical(t));
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    // The sorted lists keep duplicates, so a triangle given twice must also be drawn twice.
    EXPECT_EQ(got, want) << sh.what << " of " << sh.tris.size();
    _rpMeshDestroy(h);
  }
}

// ---------------------------------------------------------------- the mesh stream

namespace {

// Builds a list header whose first mesh has six indices and whose second has three, with material
// indices 0 and 1.
RpMeshHeader* twoListMeshes(RpMaterial* m0, RpMaterial* m1) {
  RpBuildMesh* bm = _rpBuildMeshCreate(0);
  _rpBuildMeshAddTriangle(bm, m0, 0, 1, 2, 0, 0, 0, 0);
  _rpBuildMeshAddTriangle(bm, m0, 3, 4, 5, 0, 0, 0, 0);
  _rpBuildMeshAddTriangle(bm, m1, 6, 7, 8, 1, 0, 0, 0);
  return _rpMeshOptimise(bm, 0);
}

}  // namespace

TEST_F(MeshTest, StreamSizesAndRoundTrip) {
  RpMaterial* other = RpMaterialCreate();
  RpMaterialList list;
  _rpMaterialListInitialize(&list);
  _rpMaterialListAppendMaterial(&list, mat);
  _rpMaterialListAppendMaterial(&list, other);
  RpMeshHeader* h = twoListMeshes(mat, other);
  RpMeshOwnerInfo geometry{.type = 8}, native{.type = 8, .formatFlags = rpGEOMETRYNATIVE};
  // Header, two mesh records and nine indices: 12 + 16 + 36 = 64. Indices take four bytes each in
  // the stream though two in memory. Native geometry leaves them out, which gives 28.
  EXPECT_EQ(_rpMeshSize(h, &geometry), 12 + 2 * 8 + 9 * 4);
  EXPECT_EQ(_rpMeshSize(h, &native), 12 + 2 * 8);
  WriteStream w;
  ASSERT_TRUE(_rpMeshWrite(h, &geometry, w.s, &list));
  std::vector<uint8_t> b = w.take();
  ASSERT_EQ(b.size(), 64u);
  rwwrite::ChunkWriter want;
  // Flags, mesh count and total come first. Each mesh then gives its index count, its material
  // slot and its indices: 6 in slot 0, then 3 in slot 1.
  want.u32(0).u32(2).u32(9).u32(6).u32(0).u32(0).u32(1).u32(2).u32(3).u32(4).u32(5).u32(3).u32(1).u32(6).u32(7).u32(8);
  EXPECT_EQ(b, want.bytes());
  MemStream m(b);
  RpMeshHeader* back = _rpMeshRead(m.s, &geometry, &list);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->numMeshes, 2);
  EXPECT_EQ(back->totalIndicesInMesh, 9u);
  EXPECT_EQ(rpMeshHeaderGetMeshes(back)[1].material, other);
  EXPECT_EQ(indices(rpMeshHeaderGetMeshes(back)[1]), (std::vector<uint16_t>{6, 7, 8}));
  MemStream m2(b);
  RpMeshHeader* again = _rpMeshRead(m2.s, &geometry, &list);
  // Reading gives each header a fresh serial number. The cast lets the comparison hold when the
  // 16-bit counter wraps.
  EXPECT_EQ(again->serialNum, RwUInt16(back->serialNum + 1));
  _rpMeshDestroy(again);
  _rpMeshDestroy(back);
  // A material in no slot is written as index 0.
  RpMaterial* stray = RpMaterialCreate();
  rpMeshHeaderGetMeshes(h)[1].material = stray;
  WriteStream w2;
  ASSERT_TRUE(_rpMeshWrite(h, &native, w2.s, &list));
  std::vector<uint8_t> n = w2.take();
  ASSERT_EQ(n.size(), 28u);
  // Byte 24 is the slot of the second mesh: 12 for the header, 8 for the first record and 4 for
  // the second's index count.
  EXPECT_EQ(n[24], 0);
  RpMaterialDestroy(stray);
  _rpMeshDestroy(h);
  _rpMaterialListDeinitialize(&list);
  RpMaterialDestroy(other);
}

TEST_F(MeshTest, LongMeshesGoThroughTheBatchBuffer) {
  RpMaterialList list;
  _rpMaterialListInitialize(&list);
  _rpMaterialListAppendMaterial(&list, mat);
  // One allocation holds the header, a single mesh record and its 600 two-byte indices, in that
  // order.
  RwUInt32 bytes = sizeof(RpMeshHeader) + sizeof(RpMesh) + 600 * 2;
  RpMeshHeader* h = _rpMeshHeaderCreate(bytes);
  *h = {1, 1, 0, 600, 0};
  RpMesh* m = rpMeshHeaderGetMeshes(h);
  m->indices = reinterpret_cast<RwUInt16*>(m + 1);
  m->numIndices = 600;
  m->material = mat;
  // The largest value, 599 * 7 = 4193, fits in 16 bits, so each index is distinct and a misplaced
  // batch would show.
  for (int i = 0; i < 600; ++i) m->indices[i] = uint16_t(i * 7);
  RpMeshOwnerInfo geometry{.type = 8};
  WriteStream w;
  ASSERT_TRUE(_rpMeshWrite(h, &geometry, w.s, &list));
  std::vector<uint8_t> b = w.take();
  ASSERT_EQ(b.size(), 12u + 8 + 2400);
  MemStream r(b);
  RpMeshHeader* back = _rpMeshRead(r.s, &geometry, &list);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(indices(rpMeshHeaderGetMeshes(back)[0]), indices(*m));
  _rpMeshDestroy(back);
  _rpMeshDestroy(h);
  _rpMaterialListDeinitialize(&list);
}

TEST_F(MeshTest, CorruptMeshStreamsAreRefused) {
  RpMaterialList list;
  _rpMaterialListInitialize(&list);
  _rpMaterialListAppendMaterial(&list, mat);
  RpMeshOwnerInfo geometry{.type = 8};
  struct Case {
    const char* what;
    // The stream as 32-bit words: flags, mesh count, total, then count, slot and indices for each
    // mesh. The first case names slot 1 of a list that has only slot 0. The huge total, at four
    // bytes an index, comes to 2 to the 32nd, which wraps to 0 in 32 bits.
    std::vector<uint32_t> words;
  } cases[] = {
      {"material index outside the list", {0, 1, 3, 3, 1, 0, 1, 2}},
      {"more indices than the total", {0, 1, 3, 4, 0, 0, 1, 2, 3}},
      {"total larger than the meshes", {0, 1, 6, 3, 0, 0, 1, 2}},
      {"huge mesh count", {0, 0x7FFFFFFF, 0}},
      {"huge total", {0, 1, 0x40000000, 3, 0, 0, 1, 2}},
      {"truncated indices", {0, 1, 3, 3, 0, 0, 1}},
  };
  for (auto& c : cases) {
    rwwrite::ChunkWriter w;
    for (uint32_t v : c.words) w.u32(v);
    MemStream m(w.bytes());
    EXPECT_EQ(_rpMeshRead(m.s, &geometry, &list), nullptr) << c.what;
    // A null result alone is not enough: each refusal must also record an error.
    EXPECT_NE(TakeError().errorCode, E_RW_NOERROR) << c.what;
  }
  _rpMaterialListDeinitialize(&list);
}
