/*
 * Checks collision queries on worlds and geometries, and the stream code that loads and saves the
 * trees those queries use. The writer tools turn triangles made here into file bytes, and the
 * engine's own readers load them, so a tree reaches a query by the same path as game data. Queries
 * report through callbacks that fill a Hits, which is then compared with a direct test of each
 * triangle or with counts worked out by hand. The later tests spoil the tree data before loading
 * it and restart the engine with different plugins attached.
 */
#include <cstring>
#include <random>
#include <set>

#include "engine/plugins/rpcollis.h"
#include "engine/plugins/rtintsec.h"
#include "plugins_fixture.h"
#include "rwwrite/collwrite.h"
#include "world_fixture.h"

using rwwrite::CollSide;
using rwwrite::CollTree;

namespace {

class CollisionTest : public EnginePluginsTest {};

// A soup of n random triangles (9 floats each) in a cube of the given half size.
std::vector<float> soup(std::mt19937& rng, size_t n, float half, float size) {
  // Centres stay within half of the origin on each axis, but a corner may lie a further size away,
  // so the soup reaches up to half + size.
  std::uniform_real_distribution<float> at(-half, half), d(-size, size);
  std::vector<float> s;
  for (size_t i = 0; i < n; ++i) {
    float c[3] = {at(rng), at(rng), at(rng)};
    // Each corner gets its own offset from the shared centre, and no corners are shared: n
    // triangles give 9n floats, or 3n vertices.
    for (int k = 0; k < 3; ++k)
      for (int a = 0; a < 3; ++a) s.push_back(c[a] + d(rng));
  }
  return s;
}

// The segment test of the tools, for the brute force.
bool lineHits(RwV3d s, RwV3d e, const RwV3d& v0, const RwV3d& v1, const RwV3d& v2) {
  // Passing the address of x hands over three floats, which relies on x, y and z lying next to
  // each other in RwV3d.
  return rwwrite::segmentEntersTriangle(&s.x, &e.x, &v0.x, &v1.x, &v2.x);
}

// Gives the reference answer for one triangle without using a tree. It must cover the same
// primitive types that randomPrimitive makes, since another type falls through to false.
bool bruteHit(const RpCollisionPrimitive& p, const RwV3d& a, const RwV3d& b, const RwV3d& c) {
  RwV3d n;
  float d;
  switch (p.type) {
    case rpINTERSECTLINE:
      return lineHits(p.t.line.start, p.t.line.end, a, b, c);
    case rpINTERSECTBOX:
      return RtIntersectionBBoxTriangle(&p.t.box, &a, &b, &c);
    case rpINTERSECTSPHERE:
      // The sphere test also returns a normal and a distance. They are dropped here because only
      // the yes or no is compared.
      return RtIntersectionSphereTriangle(&p.t.sphere, &a, &b, &c, &n, &d);
  }
  return false;
}

RpCollisionPrimitive randomPrimitive(std::mt19937& rng, int type, float half) {
  // Radii and box half-extents run from 0.1 to a third of half, so with half = 22 a sphere has a
  // radius of at most about 7.3.
  std::uniform_real_distribution<float> at(-half, half), r(0.1f, half / 3);
  RpCollisionPrimitive p{};
  p.type = type;
  if (type == rpINTERSECTLINE) p.t.line = {{at(rng), at(rng), at(rng)}, {at(rng), at(rng), at(rng)}};
  if (type == rpINTERSECTSPHERE) p.t.sphere = {{at(rng), at(rng), at(rng)}, r(rng)};
  if (type == rpINTERSECTBOX) {
    RwV3d c{at(rng), at(rng), at(rng)};
    float hx = r(rng), hy = r(rng), hz = r(rng);
    // A box lists its upper corner first and its lower corner second. Adding the half-extents
    // first keeps that order for positive hx, hy and hz.
    p.t.box = {{c.x + hx, c.y + hy, c.z + hz}, {c.x - hx, c.y - hy, c.z - hz}};
  }
  return p;
}

// Collects what a query reports. The set drops repeats while calls counts every callback, so a
// triangle reported twice shows up as calls being larger than the set.
struct Hits {
  std::set<std::pair<const void*, int>> found;
  int calls = 0;
  // The count is already 1 at the first comparison and goes up from there, so -1 matches no call
  // and the query runs to its end.
  int stopAfter = -1;
};

RpCollisionHit* worldHit(RpCollisionPrimitive*, RpWorldSector* s, RpCollisionHit* h, RwReal, void* data) {
  auto* hits = static_cast<Hits*>(data);
  // Triangle indices start again in each sector, so the sector pointer is needed to tell triangle
  // 0 of one sector from triangle 0 of another.
  hits->found.insert({s, h->index});
  // A null return asks the query to stop. The count goes up before it is compared, so stopAfter =
  // 1 stops at the first hit, which is itself recorded.
  return ++hits->calls == hits->stopAfter ? nullptr : h;
}

RpCollisionHit* geomHit(RpCollisionPrimitive*, RpCollisionHit* h, RwReal, void* data) {
  auto* hits = static_cast<Hits*>(data);
  // A geometry has no sector, so the key's first half is null; the expected set for geometries
  // must be built with the same null.
  hits->found.insert({nullptr, h->index});
  return ++hits->calls == hits->stopAfter ? nullptr : h;
}

// Writes the geometry into a clump file in memory and loads it back. The result belongs to *clump:
// the caller destroys the clump, and the geometry pointer is no good after that. Null means the
// load failed, and *clump is left untouched if no clump chunk was found, so callers set it to null
// beforehand.
RpGeometry* readGeometry(const rwwrite::Geometry& g, RpClump** clump) {
  rwwrite::Clump c;
  c.geometries.push_back(g);
  // The default atomic gives the walk below a way to reach the geometry once the clump is loaded.
  c.atomics.push_back({});
  std::vector<uint8_t> bytes = rwwrite::clumpFile(c);
  MemStream m(bytes);
  if (!RwStreamFindChunk(m.s, rwID_CLUMP, nullptr, nullptr)) return nullptr;
  *clump = RpClumpStreamRead(m.s);
  if (!*clump) return nullptr;
  RpGeometry* found = nullptr;
  RpClumpForAllAtomics(
      *clump, [](RpAtomic* a, void* d) -> RpAtomic* {
        *static_cast<RpGeometry**>(d) = a->geometry;
        return a;
      },
      &found);
  return found;
}

// Makes triangle i from vertices 3i, 3i + 1 and 3i + 2, so triangle numbers follow the soup's
// order. Indices and the loop counter are 16-bit, which limits a soup to 65535 vertices, or 21845
// triangles; the largest one passed here has 600.
rwwrite::Geometry soupGeometry(const std::vector<float>& s, bool tree) {
  rwwrite::Geometry g;
  g.numVertices = int32_t(s.size() / 3);
  g.morphTargets[0].positions = s;
  for (uint16_t i = 0; i < g.numVertices; i += 3) g.triangles.push_back({i, uint16_t(i + 1), uint16_t(i + 2), 0});
  if (tree) {
    rwwrite::ChunkWriter w;
    rwwrite::collisionData(w, rwwrite::buildCollTree(s, g.triangles));
    g.ext = w.bytes();
  }
  return g;
}

}  // namespace

// Lines, spheres and boxes on a world of trees and on geometries with and without one give exactly
// the triangles a test of every triangle gives.
TEST_F(CollisionTest, QueriesMatchABruteForceOverEveryTriangle) {
  // The fixed seed repeats the same triangles and primitives from run to run, so the round number
  // in a failure message is enough to find the case again.
  std::mt19937 rng(20261214);
  std::vector<float> s = soup(rng, 1500, 20.0f, 3.0f);
  RpWorld* world = readWorld(rwwrite::worldFile(rwwrite::collisionWorld(s, 3)));
  ASSERT_NE(world, nullptr);
  std::vector<RpWorldSector*> secs = sectors(world);
  // Three levels of halving give 2 * 2 * 2 = 8 sectors, so primitives can cross sector borders.
  ASSERT_EQ(secs.size(), 8u);
  // A world sector without a tree reports nothing, so a missing tree would otherwise look like a
  // wrong query result.
  for (RpWorldSector* sec : secs) ASSERT_NE(_rpCollisionWorldSectorGetTree(sec), nullptr);
  std::vector<float> gs = soup(rng, 600, 10.0f, 2.0f);
  RpClump *withTree = nullptr, *without = nullptr;
  // Both geometries come from the same floats and so number their triangles alike. One expected
  // set can then judge the query with a tree and the one without.
  RpGeometry* g1 = readGeometry(soupGeometry(gs, true), &withTree);
  RpGeometry* g2 = readGeometry(soupGeometry(gs, false), &without);
  ASSERT_NE(g1, nullptr);
  ASSERT_NE(g2, nullptr);
  ASSERT_NE(_rpCollisionGeometryGetTree(g1), nullptr);
  EXPECT_EQ(_rpCollisionGeometryGetTree(g2), nullptr);
  // Counts rounds with at least one expected hit: slots 0 to 2 are line, sphere and box on the
  // world, and 3 to 5 are the same on the geometry.
  int nonEmpty[6] = {};
  for (int round = 0; round < 600; ++round) {
    const int type = (round % 3 == 0) ? rpINTERSECTLINE : (round % 3 == 1) ? rpINTERSECTSPHERE : rpINTERSECTBOX;
    // Centres range to 22, a little beyond the 20 used for the triangle centres, so some
    // primitives lie at the edge of the soup or miss it.
    RpCollisionPrimitive p = randomPrimitive(rng, type, 22.0f);
    Hits got;
    RpCollisionWorldForAllIntersections(world, &p, worldHit, &got);
    std::set<std::pair<const void*, int>> want;
    for (RpWorldSector* sec : secs)
      for (int i = 0; i < sec->numTriangles; ++i) {
        const RpTriangle& t = sec->triangles[i];
        if (bruteHit(p, sec->vertices[t.vertIndex[0]], sec->vertices[t.vertIndex[1]], sec->vertices[t.vertIndex[2]]))
          want.insert({sec, i});
      }
    EXPECT_EQ(got.found, want) << "world, round " << round;
    EXPECT_EQ(got.calls, int(want.size())) << "each triangle once";
    nonEmpty[type == rpINTERSECTLINE ? 0 : type == rpINTERSECTSPHERE ? 1 : 2] += !want.empty();
    // Geometry space is its own: the same primitive, scaled down to the geometry's size.
    RpCollisionPrimitive gp = randomPrimitive(rng, type, 11.0f);
    std::set<std::pair<const void*, int>> gwant;
    const RwV3d* v = g1->morphTarget[0].verts;
    for (int i = 0; i < g1->numTriangles; ++i) {
      const RpTriangle& t = g1->triangles[i];
      if (bruteHit(gp, v[t.vertIndex[0]], v[t.vertIndex[1]], v[t.vertIndex[2]])) gwant.insert({nullptr, i});
    }
    for (RpGeometry* g : {g1, g2}) {
      Hits gg;
      RpCollisionGeometryForAllIntersections(g, &gp, geomHit, &gg);
      EXPECT_EQ(gg.found, gwant) << "geometry " << (g == g1 ? "with" : "without") << " a tree, round " << round;
      EXPECT_EQ(gg.calls, int(gwant.size()));
    }
    nonEmpty[3 + (type == rpINTERSECTLINE ? 0 : type == rpINTERSECTSPHERE ? 1 : 2)] += !gwant.empty();
  }
  // Each kind gets 200 of the 600 rounds and must hit something in at least 41 of them. Without
  // this, two empty sets would agree and prove little.
  for (int k = 0; k < 6; ++k) EXPECT_GT(nonEmpty[k], 40) << "kind " << k << " found too little to mean much";
  RpClumpDestroy(withTree);
  RpClumpDestroy(without);
  RpWorldDestroy(world);
}

TEST_F(CollisionTest, QueryEdgeCases) {
  // One triangle facing +z at z = 0 in a world sector with a tree, and one in a sector without.
  std::vector<float> tri = {-1, -1, 0, 1, -1, 0, 0, 1, 0};
  rwwrite::World w = rwwrite::collisionWorld(tri, 0);
  RpWorld* world = readWorld(rwwrite::worldFile(w));
  ASSERT_NE(world, nullptr);
  // Returns the number of hits and, if asked, the distance of the last one, or 0 when there was
  // none. The callback captures nothing so that it can be passed as a plain function pointer; its
  // results travel through the data pointer instead.
  auto lineQuery = [&](RwV3d s, RwV3d e, float* dist) {
    RpCollisionPrimitive p{};
    p.type = rpINTERSECTLINE;
    p.t.line = {s, e};
    struct D {
      int n = 0;
      float d = 0;
    } d;
    RpCollisionWorldForAllIntersections(world, &p,
                                        [](RpCollisionPrimitive*, RpWorldSector*, RpCollisionHit* h, RwReal t, void* x) {
                                          auto* dd = static_cast<D*>(x);
                                          ++dd->n;
                                          dd->d = t;
                                          EXPECT_FLOAT_EQ(h->normal.z, 1.0f);
                                          return h;
                                        },
                                        &d);
    if (dist) *dist = d.d;
    return d.n;
  };
  float d;
  EXPECT_EQ(lineQuery({0, 0, 1}, {0, 0, -1}, &d), 1);  // from the front
  // The distance is a fraction of the line: going from z = 1 to z = -1, it meets z = 0 after 1 of
  // 2 units, which is 0.5.
  EXPECT_FLOAT_EQ(d, 0.5f);
  EXPECT_EQ(lineQuery({0, 0, -1}, {0, 0, 1}, nullptr), 0);  // from the back
  EXPECT_EQ(lineQuery({0, 0, 1}, {0, 0, 1}, nullptr), 0);   // no length
  EXPECT_EQ(lineQuery({0, 0, 1}, {0, 0, 0}, &d), 1);        // ending on it
  EXPECT_FLOAT_EQ(d, 1.0f);
  EXPECT_EQ(lineQuery({0, 0, -1e-6f}, {0, 0, -1}, &d), 1);  // starting just past it
  // A start slightly behind the face still counts, and the fraction is then slightly negative: the
  // plane lies 1e-6 before the start of a line about 1 unit long.
  EXPECT_NEAR(d, -1e-6f, 1e-7f);
  EXPECT_EQ(lineQuery({-5, 0, 1}, {5, 0, 1}, nullptr), 0);  // parallel
  // Another type finds nothing and calls nobody.
  RpCollisionPrimitive p{};
  p.type = rpINTERSECTPOINT;
  Hits h;
  // The query hands back the world even though it did not handle the type, so the return value
  // says nothing about hits.
  EXPECT_EQ(RpCollisionWorldForAllIntersections(world, &p, worldHit, &h), world);
  EXPECT_EQ(h.calls, 0);
  // A sphere above the front face by half its radius: distance 0.5.
  p.type = rpINTERSECTSPHERE;
  p.t.sphere = {{0, 0, 0.5f}, 1.0f};
  RpCollisionWorldForAllIntersections(world, &p,
                                      [](RpCollisionPrimitive*, RpWorldSector*, RpCollisionHit* hit, RwReal t, void*) {
                                        EXPECT_FLOAT_EQ(t, 0.5f);
                                        EXPECT_EQ(hit->index, 0);
                                        return hit;
                                      },
                                      nullptr);
  RpWorldDestroy(world);
  // Without collision data a world sector reports nothing.
  world = readWorld(rwwrite::worldFile(rwwrite::collisionWorld(tri, 0, false)));
  ASSERT_NE(world, nullptr);
  // The lambda holds world by reference, so it now queries the newly loaded world. The same line
  // hit once when the sector had a tree.
  EXPECT_EQ(lineQuery({0, 0, 1}, {0, 0, -1}, nullptr), 0);
  RpWorldDestroy(world);
}

TEST_F(CollisionTest, ACallbackReturningNullStopsEverything) {
  std::mt19937 rng(5);
  std::vector<float> s = soup(rng, 400, 5.0f, 3.0f);
  RpWorld* world = readWorld(rwwrite::worldFile(rwwrite::collisionWorld(s, 2)));
  ASSERT_NE(world, nullptr);
  RpCollisionPrimitive p{};
  p.type = rpINTERSECTBOX;
  // Corners reach at most 5 + 3 = 8 from the origin on an axis, so a box out to 10 holds the whole
  // soup.
  p.t.box = {{10, 10, 10}, {-10, -10, -10}};
  Hits all;
  RpCollisionWorldForAllIntersections(world, &p, worldHit, &all);
  EXPECT_EQ(all.calls, 400);  // a box around everything has every triangle
  Hits one;
  one.stopAfter = 1;
  RpCollisionWorldForAllIntersections(world, &p, worldHit, &one);
  // The world has several sectors, so a single call shows that the null return ends the walk over
  // sectors as well as the search within one tree.
  EXPECT_EQ(one.calls, 1);
  // A sphere around a whole tree reports its triangles untested, a flat one among them.
  std::vector<float> flat = {0, 0, 0, 1, 1, 1, 2, 2, 2, 0, 0, 0.1f, 0.1f, 0, 0, 0, 0.1f, 0};
  RpClump* c = nullptr;
  RpGeometry* g = readGeometry(soupGeometry(flat, true), &c);
  ASSERT_NE(g, nullptr);
  p.type = rpINTERSECTSPHERE;
  // The first triangle's corners lie on one line, so it has no area. Its farthest corner is about
  // 1.7 from the centre, well inside the radius of 20, and it is counted along with the ordinary
  // triangle.
  p.t.sphere = {{1, 1, 1}, 20.0f};
  Hits hs;
  RpCollisionGeometryForAllIntersections(g, &p, geomHit, &hs);
  EXPECT_EQ(hs.calls, 2);
  RpClumpDestroy(c);
  RpWorldDestroy(world);
}

// ---- the plugin's stream data ----

TEST_F(CollisionTest, TreesRoundTripInBothLayouts) {
  std::mt19937 rng(77);
  std::vector<float> s = soup(rng, 10, 3.0f, 1.0f);
  rwwrite::Geometry g = soupGeometry(s, false);
  CollTree t = rwwrite::buildCollTree(s, g.triangles, 2);
  // In a tree where each split has two sides, 5 splits lead to 6 leaves, so the round trip covers
  // both links between splits and leaves.
  ASSERT_EQ(t.splits.size(), 5u);
  for (int layout = 0; layout < 2; ++layout) {
    SCOPED_TRACE(layout ? "older layout" : "current layout");
    rwwrite::ChunkWriter w;
    if (layout) rwwrite::collisionDataOld(w, t);
    else rwwrite::collisionData(w, t);
    g.ext = w.bytes();
    RpClump* c = nullptr;
    RpGeometry* geo = readGeometry(g, &c);
    ASSERT_NE(geo, nullptr);
    const RpCollTree* tree = _rpCollisionGeometryGetTree(geo);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->numTriangles, 10);
    EXPECT_EQ(tree->numSplits, 5);
    ASSERT_NE(tree->map, nullptr);
    for (size_t i = 0; i < 10; ++i) EXPECT_EQ(tree->map[i], t.map[i]);
    for (size_t i = 0; i < 5; ++i) {
      EXPECT_EQ(tree->splits[i].leftNode.contents, t.splits[i][0].contents);
      EXPECT_EQ(tree->splits[i].rightNode.index, t.splits[i][1].index);
      EXPECT_EQ(tree->splits[i].leftNode.value, t.splits[i][0].value);
      // The loaded type may carry other bits, so the mask keeps the part that the tools' value is
      // compared with.
      EXPECT_EQ(tree->splits[i].leftNode.type & 12, t.splits[i][0].type);
    }
    if (!layout) {
      // The box comes back the right way round, and the engine writes what the tools wrote.
      EXPECT_EQ(tree->bbox.inf.x, t.min[0]);
      EXPECT_EQ(tree->bbox.sup.z, t.max[2]);
      WriteStream ws;
      ASSERT_NE(_rwPluginRegistryWriteDataChunks(&geometryTKList, ws.s, geo), nullptr);
      std::vector<uint8_t> out = ws.take();
      std::vector<uint8_t> sub(g.ext.begin(), g.ext.end());
      // The registry writes the data of every plugin attached to geometries, so the tools' bytes
      // are looked for as one unbroken run inside the output.
      EXPECT_NE(std::search(out.begin(), out.end(), sub.begin(), sub.end()), out.end());
      // The size is a fixed 48 bytes, 16 for each split and 2 for each map entry: 48 + 80 + 20 =
      // 148 for 5 splits and 10 triangles.
      EXPECT_EQ(_rpCollTreeStreamGetSize(tree), 48 + 16 * 5 + 20);
    }
    RpClumpDestroy(c);
  }
  // Sizes: 3 splits and a map over 10 triangles; no splits.
  RpCollTree* small = _rpCollTreeCreate(10, 3, &(const RwBBox&)RwBBox{{1, 1, 1}, {0, 0, 0}}, 1);
  ASSERT_NE(small, nullptr);
  // By the same sum, 3 splits and 10 map entries give 48 + 48 + 20 = 116.
  EXPECT_EQ(_rpCollTreeStreamGetSize(small), 116);
  _rpCollTreeDestroy(small);
  // With no splits and a last argument of 0, the tree gets neither array: both pointers are null
  // and the fixed 48 bytes remain.
  small = _rpCollTreeCreate(4, 0, &(const RwBBox&)RwBBox{{1, 1, 1}, {0, 0, 0}}, 0);
  EXPECT_EQ(_rpCollTreeStreamGetSize(small), 48);
  EXPECT_EQ(small->splits, nullptr);
  EXPECT_EQ(small->map, nullptr);
  _rpCollTreeDestroy(small);
  // An object without a tree writes no collision data.
  RpClump* c = nullptr;
  RpGeometry* plain = readGeometry(soupGeometry(s, false), &c);
  ASSERT_NE(plain, nullptr);
  WriteStream ws;
  _rwPluginRegistryWriteDataChunks(&geometryTKList, ws.s, plain);
  std::vector<uint8_t> out = ws.take();
  // The chunk id 0x11D as it lies in the stream, lowest byte first.
  const uint8_t id[4] = {0x1D, 0x01, 0, 0};
  EXPECT_EQ(std::search(out.begin(), out.end(), id, id + 4), out.end());
  RpClumpDestroy(c);
}

// A tree that does not hold together fails the object's read; an older-layout leaf of 240
// triangles is refused with the plugin's error and the object read without collision data.
TEST_F(CollisionTest, CorruptTreesAreRefused) {
  std::mt19937 rng(3);
  std::vector<float> s = soup(rng, 12, 3.0f, 1.0f);
  rwwrite::Geometry g = soupGeometry(s, false);
  const CollTree good = rwwrite::buildCollTree(s, g.triangles, 2);
  // Each case spoils a fresh copy of a good tree in one way, so a refusal can be put down to that
  // fault. Contents of 0xFF mark a side that leads to another split, with index as its number;
  // other contents are a leaf's triangle count. Pointing split 1 at split 0 therefore makes a
  // loop, and the extra triangle also gets a map entry so that the tree agrees with itself and
  // disagrees only with its owner.
  struct Case {
    const char* what;
    void (*spoil)(CollTree*);
  } cases[] = {
      {"split index past the splits", [](CollTree* t) { t->splits[0][1].index = 99; }},
      {"split pointing back up", [](CollTree* t) { t->splits[1][0] = {0, 0xFF, 0, 0}; }},
      {"leaf past the triangles", [](CollTree* t) {
         // Sides marked 0xFF are skipped, so the links between splits stay intact and only the
         // leaves claim more than the 12 triangles there are.
         for (auto& sp : t->splits)
           for (auto& sd : sp)
             if (sd.contents != 0xFF) sd.contents = 200;
       }},
      {"leaves out of order", [](CollTree* t) { std::swap(t->splits.back()[0].index, t->splits.back()[1].index); }},
      {"map entry past the triangles", [](CollTree* t) { t->map[3] = 12; }},
      {"axis of no vector", [](CollTree* t) { t->splits[0][0].type = 12; }},
      {"more triangles than the owner", [](CollTree* t) { t->numTriangles = 13; t->map.push_back(0); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    CollTree t = good;
    k.spoil(&t);
    rwwrite::ChunkWriter w;
    rwwrite::collisionData(w, t);
    g.ext = w.bytes();
    RpClump* c = nullptr;
    EXPECT_EQ(readGeometry(g, &c), nullptr);
    EXPECT_NE(TakeError().errorCode, E_RW_NOERROR);
  }
  // Cut short inside the splits.
  rwwrite::ChunkWriter w;
  rwwrite::collisionData(w, good);
  std::vector<uint8_t> cut = w.bytes();
  uint32_t len;
  // Bytes 4 to 7 of a chunk hold its length. It shrinks along with the data, so the chunk still
  // ends where its header says and the gap is met while the tree is being read. The map takes 12 *
  // 2 = 24 bytes, so cutting 30 removes it and the last 6 bytes of the splits.
  std::memcpy(&len, &cut[4], 4);
  cut.resize(cut.size() - 30);
  len -= 30;
  std::memcpy(&cut[4], &len, 4);
  g.ext = cut;
  RpClump* c = nullptr;
  EXPECT_EQ(readGeometry(g, &c), nullptr);
  TakeError();
  // The older layout's oversized leaf.
  CollTree big;
  big.numTriangles = 12;
  big.map.resize(12);
  big.splits.push_back({CollSide{0, 0, 0, 0}, CollSide{0, 240, 0, 0}});
  rwwrite::ChunkWriter ow;
  rwwrite::collisionDataOld(ow, big);
  g.ext = ow.bytes();
  // A reader that stopped partway through the refused chunk would take leftover bytes for the next
  // header. The chunk placed here makes the load depend on the refused one being passed over
  // completely.
  g.ext.insert(g.ext.end(), {0x1F, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});  // an empty user-data chunk after it
  RpGeometry* geo = readGeometry(g, &c);
  ASSERT_NE(geo, nullptr);
  EXPECT_EQ(_rpCollisionGeometryGetTree(geo), nullptr);
  RwError e = TakeError();
  EXPECT_EQ(e.pluginID, RwInt32(rwID_COLLISPLUGIN));
  EXPECT_EQ(e.errorCode, 1);
  RpClumpDestroy(c);
}

// An atomic as the primitive is its world bounding sphere, in both queries.
TEST_F(CollisionTest, AnAtomicQueriesWithItsWorldBoundingSphere) {
  std::mt19937 rng(11);
  std::vector<float> s = soup(rng, 300, 4.0f, 1.5f);
  RpWorld* world = readWorld(rwwrite::worldFile(rwwrite::collisionWorld(s, 2)));
  ASSERT_NE(world, nullptr);
  RpClump* c = nullptr;
  rwwrite::Geometry model = soupGeometry(soup(rng, 50, 1.0f, 0.5f), true);
  // The sphere is set by hand and off centre, so the world sphere depends on both this offset and
  // the frame's position.
  model.morphTargets[0].sphere = {0.1f, 0.0f, 0.0f, 1.2f};
  RpGeometry* g = readGeometry(model, &c);
  ASSERT_NE(g, nullptr);
  RpAtomic* atomic = nullptr;
  RpClumpForAllAtomics(
      c, [](RpAtomic* a, void* d) -> RpAtomic* {
        *static_cast<RpAtomic**>(d) = a;
        return a;
      },
      &atomic);
  ASSERT_NE(atomic, nullptr);
  RwV3d to{0.5f, -0.25f, 1.0f};
  // Replacing the frame's matrix makes the world centre the model centre plus this vector, so x
  // becomes 0.1 + 0.5 = 0.6. The move has to come before the world sphere is copied into ps.
  RwFrameTranslate(RpAtomicGetFrame(atomic), &to, rwCOMBINEREPLACE);
  RpCollisionPrimitive pa{};
  pa.type = rpINTERSECTATOMIC;
  pa.t.atomic = atomic;
  RpCollisionPrimitive ps{};
  ps.type = rpINTERSECTSPHERE;
  ps.t.sphere = *RpAtomicGetWorldBoundingSphere(atomic);
  EXPECT_EQ(ps.t.sphere.center.x, g->morphTarget[0].boundingSphere.center.x + 0.5f);
  Hits byAtomic, bySphere, geomAtomic, geomSphere;
  RpCollisionWorldForAllIntersections(world, &pa, worldHit, &byAtomic);
  RpCollisionWorldForAllIntersections(world, &ps, worldHit, &bySphere);
  // Rules out two empty results, which would compare equal.
  EXPECT_GT(bySphere.calls, 0);
  EXPECT_EQ(byAtomic.found, bySphere.found);
  // The geometry query takes the atomic's world sphere as it stands, without moving it into the
  // model's space; that is why it matches the plain sphere query on the same geometry.
  RpCollisionGeometryForAllIntersections(g, &pa, geomHit, &geomAtomic);
  RpCollisionGeometryForAllIntersections(g, &ps, geomHit, &geomSphere);
  EXPECT_GT(geomSphere.calls, 0);
  EXPECT_EQ(geomAtomic.found, geomSphere.found);
  RpClumpDestroy(c);
  RpWorldDestroy(world);
}

// An engine brought up again without the collision plugin finds no trees, though the plugin's
// offsets from the last engine still point into the new, smaller objects; brought up with it once
// more, the trees are back.
TEST_F(CollisionTest, AnEngineStartedWithoutThePluginFindsNoTrees) {
  const std::vector<float> s = {-5, 0, -5, 5, 0, -5, 0, 0, 5, -5, 1, -5, 5, 1, -5, 0, 1, 5};
  // The same bytes are loaded after each start, so a change in the result comes from the attached
  // plugins.
  const std::vector<uint8_t> file = rwwrite::worldFile(rwwrite::collisionWorld(s, 1));
  auto hitsAfterStart = [&](void (*attach)()) {
    EXPECT_TRUE(vostHarnessUp({.what = VOST_HARNESS_ENGINE, .attach = attach}));
    TakeError();
    RpWorld* world = readWorld(file);
    EXPECT_NE(world, nullptr);
    // The lambda returns an int, and ASSERT macros work only in functions that return nothing, so
    // a failed load leaves by hand with -1, which no good run can produce.
    if (!world) return -1;
    int trees = 0;
    for (RpWorldSector* sec : sectors(world)) trees += _rpCollisionWorldSectorGetTree(sec) != nullptr;
    RpCollisionPrimitive p{};
    p.type = rpINTERSECTLINE;
    // The line runs upwards at x = 0.5, z = -1, where both floors reach 3 units to either side,
    // and so meets each from the face side.
    p.t.line = {{0.5f, -5, -1}, {0.5f, 5, -1}};  // the floors face down
    Hits h;
    RpCollisionWorldForAllIntersections(world, &p, worldHit, &h);
    RpWorldDestroy(world);
    // Packs both counts into one number: 2 trees and 2 hits give 202.
    return trees * 100 + h.calls;
  };
  // The collision plugin alone puts its sector word at the end of the bare sector; the others use
  // that place for their own data, or the sector ends there.
  void (*const alone)() = [] { RpCollisionPluginAttach(); };
  EXPECT_EQ(hitsAfterStart(alone), 202);  // both sectors have their trees; both floors hit
  // The sectors now hold another plugin's data, so a result of 0 shows that it was not taken for a
  // tree.
  EXPECT_EQ(hitsAfterStart([] { RpPVSPluginAttach(); }), 0);
  EXPECT_EQ(hitsAfterStart(alone), 202);
  EXPECT_EQ(hitsAfterStart(nullptr), 0);
  EXPECT_EQ(hitsAfterStart(AttachEnginePlugins), 202);
}
