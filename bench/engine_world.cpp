// Reading models and worlds from memory streams: a world file of about 10 MB (128 sectors) and a
// clump of 50,000 triangles, each in bytes per second of file, against memcpy of the same bytes;
// with the meshes stored in the files (as exported files carry them) and built by the reader.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "core/vostharness.h"
#include "engine/core/rwcore.h"
#include "rwwrite/rpwrite.h"

namespace {

void engineUp() {
  static bool up = false;
  if (up) return;
  up = true;
  if (!vostHarnessUp({.what = VOST_HARNESS_ENGINE, .arena = 0x10000})) std::abort();
}

// A grid of v vertices with t triangles over it (indices wrap within the grid), prelit, normals and
// one texture-coordinate set; four materials.
void fillGrid(int v, int t, std::vector<float>* pos, std::vector<float>* uv, std::vector<rwwrite::Triangle>* tris,
              float x0) {
  for (int i = 0; i < v; ++i) {
    pos->insert(pos->end(), {x0 + float(i % 64), float(i / 64) * 0.5f, float((i * 7) % 13)});
    uv->insert(uv->end(), {float(i % 64) / 64.0f, float(i / 64) / 64.0f});
  }
  for (int k = 0; k < t; ++k) {
    uint16_t a = uint16_t(k % (v - 65));
    tris->push_back({a, uint16_t(a + 1), uint16_t(a + 64), uint16_t(k % 4)});
  }
}

// stored: the files carry their meshes (as exported files do); otherwise the reader builds them.
const std::vector<uint8_t>& worldBytes(bool stored) {
  static std::vector<uint8_t> files[2];
  std::vector<uint8_t>& bytes = files[stored ? 1 : 0];
  if (!bytes.empty()) return bytes;
  rwwrite::World w;
  w.storeMeshes = stored;
  w.format = 0x04 | 0x08 | 0x10;
  w.box = {8192, 100, 100, 0, -100, -100};
  w.materials.resize(4);
  const int sectors = 128, verts = 2000, triangles = 3000;
  // A balanced tree of planes across x, one sector per 64 units.
  std::function<std::unique_ptr<rwwrite::Sector>(int, int)> tree = [&](int lo, int hi) {
    auto s = std::make_unique<rwwrite::Sector>();
    if (hi - lo == 1) {
      std::vector<float> uv;
      fillGrid(verts, triangles, &s->positions, &uv, &s->triangles, float(lo * 64));
      s->texCoords = {uv};
      s->normals.assign(size_t(verts) * 4, 0x40);
      s->prelit.assign(size_t(verts) * 4, 0x80);
      s->tightMin = {float(lo * 64), 0, 0};
      s->tightMax = {float(lo * 64 + 64), 16, 13};
      return s;
    }
    int mid = (lo + hi) / 2;
    s->type = 0;
    s->value = s->leftValue = s->rightValue = float(mid * 64);
    s->left = tree(lo, mid);
    s->right = tree(mid, hi);
    return s;
  };
  w.root = tree(0, sectors);
  bytes = rwwrite::worldFile(w);
  return bytes;
}

const std::vector<uint8_t>& clumpBytes(bool stored) {
  static std::vector<uint8_t> files[2];
  std::vector<uint8_t>& bytes = files[stored ? 1 : 0];
  if (!bytes.empty()) return bytes;
  rwwrite::Geometry g;
  g.storeMeshes = stored;
  g.format = 0x04 | 0x08 | 0x10 | 0x20;
  const int verts = 30000, triangles = 50000;
  g.numVertices = verts;
  std::vector<float> uv;
  fillGrid(verts, triangles, &g.morphTargets[0].positions, &uv, &g.triangles, 0.0f);
  g.texCoords = {uv};
  g.morphTargets[0].normals.assign(size_t(verts) * 3, 0.5f);
  g.morphTargets[0].sphere = {32, 100, 6, 120};
  g.prelit.assign(size_t(verts) * 4, 0x80);
  g.materials.resize(4);
  rwwrite::Clump c;
  c.geometries = {g};
  c.atomics = {{0, 0, 0x05}};
  bytes = rwwrite::clumpFile(c);
  return bytes;
}

template <typename Object>
void readBench(benchmark::State& state, const std::vector<uint8_t>& bytes, RwUInt32 chunk,
               Object* (*read)(RwStream*), RwBool (*destroy)(Object*)) {
  engineUp();
  for (auto _ : state) {
    RwMemory mem{const_cast<RwUInt8*>(bytes.data()), RwUInt32(bytes.size())};
    RwStream* s = RwStreamOpen(rwSTREAMMEMORY, rwSTREAMREAD, &mem);
    Object* o = RwStreamFindChunk(s, chunk, nullptr, nullptr) ? read(s) : nullptr;
    RwStreamClose(s, nullptr);
    if (!o) {
      state.SkipWithError("the file was not read");
      break;
    }
    destroy(o);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void BM_WorldStreamRead(benchmark::State& state) {
  readBench<RpWorld>(state, worldBytes(state.range(0)), rwID_WORLD, RpWorldStreamRead, RpWorldDestroy);
}
// Arg 1: meshes stored in the file; 0: built by the reader.
BENCHMARK(BM_WorldStreamRead)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_ClumpStreamRead(benchmark::State& state) {
  readBench<RpClump>(state, clumpBytes(state.range(0)), rwID_CLUMP, RpClumpStreamRead, RpClumpDestroy);
}
BENCHMARK(BM_ClumpStreamRead)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The same bytes copied, for scale.
void BM_MemcpyOfTheFile(benchmark::State& state) {
  const std::vector<uint8_t>& b = state.range(0) ? worldBytes(true) : clumpBytes(true);
  std::vector<uint8_t> to(b.size());
  for (auto _ : state) {
    std::memcpy(to.data(), b.data(), b.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(b.size()));
}
BENCHMARK(BM_MemcpyOfTheFile)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
