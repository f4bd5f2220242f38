// Collision queries: a set of 1,000 queries (floor probes, short moves and small spheres, as the
// dungeon and battle make them) against a world of 20,000 triangles in 8 sectors with their trees,
// in queries per second, against a brute force that tests every triangle of the world.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "core/vostharness.h"
#include "engine/core/rwcore.h"
#include "engine/plugins/rpcollis.h"
#include "engine/plugins/rtintsec.h"
#include "rwwrite/collwrite.h"

namespace {

// Two benchmarks answer one shared query set, so their items per second compare directly. setup()
// builds everything on the first call: floorSoup() makes the triangles, the writer turns them into
// a world file in memory, the engine reads that back, and the queries are drawn from a fixed seed.
// One benchmark gives each query to the collision plugin, which reports hits through count(); the
// other has bruteSector() test every triangle of each sector. The plugin is attached through the
// harness's hook, before the world is read.
void attach() { RpCollisionPluginAttach(); }

// A rolling floor of 100 x 100 cells, two triangles each, one unit apart.
std::vector<float> floorSoup() {
  std::vector<float> s;
  // Height depends only on the corner's integer position, so neighbouring cells meet without
  // cracks. It runs from 0 to 0.3 * 10 / 11, about 0.27; h(1, 0) is 0.3 * 7 / 11, about 0.19.
  auto h = [](int x, int z) { return 0.3f * float(((x * 7 + z * 13) % 11)) / 11.0f; };
  for (int z = 0; z < 100; ++z)
    for (int x = 0; x < 100; ++x) {
      float a[3] = {float(x), h(x, z), float(z)}, b[3] = {float(x + 1), h(x + 1, z), float(z)},
            c[3] = {float(x), h(x, z + 1), float(z + 1)}, d[3] = {float(x + 1), h(x + 1, z + 1), float(z + 1)};
      // Both facing up (+y).
      for (const float* p : {a, c, b, b, c, d}) s.insert(s.end(), p, p + 3);
    }
  return s;
}

struct Setup {
  RpWorld* world = nullptr;
  std::vector<RpCollisionPrimitive> queries;
};

Setup& setup() {
  static Setup s;
  if (s.world) return s;
  if (!vostHarnessUp({.what = VOST_HARNESS_ENGINE, .arena = 0x10000, .attach = attach})) std::abort();
  std::vector<uint8_t> bytes = rwwrite::worldFile(rwwrite::collisionWorld(floorSoup(), 3));
  // The stream reads out of bytes, so the vector must live until RwStreamClose.
  RwMemory mem{bytes.data(), RwUInt32(bytes.size())};
  RwStream* st = RwStreamOpen(rwSTREAMMEMORY, rwSTREAMREAD, &mem);
  if (!st || !RwStreamFindChunk(st, rwID_WORLD, nullptr, nullptr) || !(s.world = RpWorldStreamRead(st))) std::abort();
  RwStreamClose(st, nullptr);
  std::mt19937 rng(1000);
  // Starts stay one unit inside the edge, so a move of up to one unit still ends over the floor's
  // 0 to 100 range.
  std::uniform_real_distribution<float> at(1.0f, 99.0f), step(-1.0f, 1.0f);
  for (int i = 0; i < 1000; ++i) {
    RpCollisionPrimitive p{};
    float x = at(rng), z = at(rng);
    if (i % 3 == 0) {
      p.type = rpINTERSECTLINE;  // a floor probe
      p.t.line = {{x, 2.0f, z}, {x, -1.0f, z}};
    } else if (i % 3 == 1) {
      p.type = rpINTERSECTLINE;  // a short move just above the floor
      // Both ends lie within the floor's height range, so a move may hit or miss.
      p.t.line = {{x, 0.2f, z}, {x + step(rng), 0.1f, z + step(rng)}};
    } else {
      p.type = rpINTERSECTSPHERE;
      // The centre is at most 0.5 above the floor below it, less than the radius, so each sphere
      // touches something.
      p.t.sphere = {{x, 0.5f, z}, 0.6f};
    }
    s.queries.push_back(p);
  }
  return s;
}

// Returning the hit keeps the search going; null would end it at the first triangle.
RpCollisionHit* count(RpCollisionPrimitive*, RpWorldSector*, RpCollisionHit* h, RwReal, void* data) {
  ++*static_cast<int*>(data);
  return h;
}

// Passing the address of x relies on x, y and z lying next to each other as three floats.
bool lineHits(const RwLine& l, const RwV3d& v0, const RwV3d& v1, const RwV3d& v2) {
  return rwwrite::segmentEntersTriangle(&l.start.x, &l.end.x, &v0.x, &v1.x, &v2.x);
}

RpWorldSector* bruteSector(RpWorldSector* sec, void* data) {
  auto* job = static_cast<std::pair<const RpCollisionPrimitive*, int>*>(data);
  const RpCollisionPrimitive& p = *job->first;
  for (int i = 0; i < sec->numTriangles; ++i) {
    const RpTriangle& t = sec->triangles[i];
    const RwV3d &a = sec->vertices[t.vertIndex[0]], &b = sec->vertices[t.vertIndex[1]], &c = sec->vertices[t.vertIndex[2]];
    RwV3d n;
    RwReal d;
    // Whatever is not a line is tested as a sphere, which holds for the two types setup() makes. n
    // and d only receive the sphere test's results.
    if (p.type == rpINTERSECTLINE ? lineHits(p.t.line, a, b, c) : RtIntersectionSphereTriangle(&p.t.sphere, &a, &b, &c, &n, &d))
      ++job->second;
  }
  return sec;
}

void BM_CollisionQueries(benchmark::State& state) {
  Setup& s = setup();
  int hits = 0;
  for (auto _ : state)
    for (RpCollisionPrimitive& p : s.queries) RpCollisionWorldForAllIntersections(s.world, &p, count, &hits);
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(s.queries.size()));
}
BENCHMARK(BM_CollisionQueries)->Unit(benchmark::kMillisecond);

void BM_CollisionBruteForce(benchmark::State& state) {
  Setup& s = setup();
  int hits = 0;
  for (auto _ : state)
    for (const RpCollisionPrimitive& p : s.queries) {
      std::pair<const RpCollisionPrimitive*, int> job{&p, 0};
      RpWorldForAllWorldSectors(s.world, bruteSector, &job);
      hits += job.second;
    }
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(s.queries.size()));
}
BENCHMARK(BM_CollisionBruteForce)->Unit(benchmark::kMillisecond);

}  // namespace
