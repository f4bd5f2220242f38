// Engine core figures: chunk walking and search over a 64 MB stream (against memcpy), matrix
// multiply, synchronisation of a 1,000-frame hierarchy, and strips of a 10,000-triangle mesh.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "core/vostharness.h"
#include "engine/core/rwcore.h"

namespace {

// Each benchmark that uses the engine calls this first, so any of them can run alone under a
// filter; the static flag lets only the first call start the harness, and a failed start aborts
// the run.
void engineUp() {
  static bool up = false;
  if (up) return;
  up = true;
  if (!vostHarnessUp({.what = VOST_HARNESS_ENGINE, .arena = 0x10000})) std::abort();
}

constexpr size_t kStreamBytes = 64u << 20;

// 64 MB of structure and extension chunks, with one wanted chunk at the very end: payloads of
// 16 to 2060 bytes (mixed = 1), or of 16 bytes only (small = 0: the most headers per byte).
const std::vector<uint8_t>& bigStream(int mixed = 1) {
  // One cached buffer per variant, built on first use; a non-empty vector means it is ready, and
  // callers share it by reference.
  static std::vector<uint8_t> streams[2];
  std::vector<uint8_t>& bytes = streams[mixed ? 1 : 0];
  if (!bytes.empty()) return bytes;
  bytes.reserve(kStreamBytes);
  std::mt19937 rng(7);
  // The length field counts the payload alone, so a small chunk of 16 bytes takes 28 in the
  // stream.
  auto header = [&](uint32_t type, uint32_t len) {
    uint32_t w[3] = {type, len, 0x1803FFFF};
    bytes.insert(bytes.end(), reinterpret_cast<uint8_t*>(w), reinterpret_cast<uint8_t*>(w) + 12);
  };
  // The largest chunk is 12 + 2060 = 2072 bytes, under the 4096 kept free, so the closing 16-byte
  // chunk still fits in the reserved space. The stream ends slightly short of 64 MB.
  while (bytes.size() + 4096 < kStreamBytes - 64) {
    uint32_t len = mixed ? 16 + (rng() % 512) * 4 : 16;
    header(rng() % 2 ? 0x01 : 0x03, len);
    bytes.resize(bytes.size() + len, 0x5A);
  }
  // The loop above never writes type 0x77, so a search for it has to pass every other chunk first.
  header(0x77, 4);
  bytes.resize(bytes.size() + 4, 0);
  return bytes;
}

void BM_ChunkHeaderWalk(benchmark::State& state) {
  engineUp();
  const auto& b = bigStream(int(state.range(0)));
  size_t chunks = 0;
  for (auto _ : state) {
    RwMemory mem{const_cast<RwUInt8*>(b.data()), RwUInt32(b.size())};
    RwStream* s = RwStreamOpen(rwSTREAMMEMORY, rwSTREAMREAD, &mem);
    RwUInt32 type, len;
    // Reset on each pass, so the counter reports the chunks of one walk and not a running sum.
    chunks = 0;
    while (_rwStreamReadChunkHeader(s, &type, &len, nullptr, nullptr) && RwStreamSkip(s, len)) ++chunks;
    RwStreamClose(s, nullptr);
    // The walk ends on a header read that fails at the end of the stream; fetching the error keeps
    // it from staying pending into the next pass.
    RwError e;
    RwErrorGet(&e);
  }
  // The whole stream is credited although payloads are skipped, which puts the rate on the same
  // scale as the memcpy figure.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(b.size()));
  state.counters["chunks"] = double(chunks);
}
BENCHMARK(BM_ChunkHeaderWalk)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_ChunkSearch(benchmark::State& state) {
  engineUp();
  const auto& b = bigStream(int(state.range(0)));
  for (auto _ : state) {
    RwMemory mem{const_cast<RwUInt8*>(b.data()), RwUInt32(b.size())};
    RwStream* s = RwStreamOpen(rwSTREAMMEMORY, rwSTREAMREAD, &mem);
    RwUInt32 len;
    bool found = RwStreamFindChunk(s, 0x77, &len, nullptr);
    benchmark::DoNotOptimize(found);
    RwStreamClose(s, nullptr);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(b.size()));
}
BENCHMARK(BM_ChunkSearch)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_Memcpy64MB(benchmark::State& state) {
  const auto& b = bigStream();
  std::vector<uint8_t> dst(b.size());
  for (auto _ : state) {
    std::memcpy(dst.data(), b.data(), b.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(b.size()));
}
BENCHMARK(BM_Memcpy64MB)->Unit(benchmark::kMillisecond);

void BM_MatrixMultiply(benchmark::State& state) {
  engineUp();
  RwMatrix a, b, c;
  RwMatrixSetIdentity(&a);
  RwV3d axis{0.3f, 0.5f, 0.8f}, t{1, 2, 3};
  RwMatrixRotate(&a, &axis, 17.0f, rwCOMBINEREPLACE);
  RwMatrixTranslate(&a, &t, rwCOMBINEPOSTCONCAT);
  b = a;
  for (auto _ : state) {
    RwMatrixMultiply(&c, &a, &b);
    benchmark::DoNotOptimize(c);
    // Feeding the product back makes each multiply depend on the last, and the tiny factor keeps
    // the position from growing.
    a.pos.x = c.pos.x * 1e-9f;
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_MatrixMultiply);

void BM_FrameSync1000(benchmark::State& state) {
  engineUp();
  std::mt19937 rng(3);
  std::vector<RwFrame*> frames;
  for (int i = 0; i < 1000; ++i) {
    RwFrame* f = RwFrameCreate();
    RwV3d t{float(i % 7), float(i % 5), float(i % 3)};
    RwFrameTranslate(f, &t, rwCOMBINEREPLACE);
    // The parent is drawn from frames already stored, so no cycle can form and every frame
    // descends from frames[0].
    if (i) RwFrameAddChild(frames[rng() % frames.size()], f);
    frames.push_back(f);
  }
  // Clears the dirt left by building the hierarchy, so the first timed pass doesn't pay for it.
  _rwFrameSyncDirty();
  RwV3d axis{0, 1, 0};
  for (auto _ : state) {
    // The root turns: every LTM of the hierarchy is rebuilt.
    RwFrameRotate(frames[0], &axis, 1.0f, rwCOMBINEPOSTCONCAT);
    _rwFrameSyncDirty();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 1000);
  RwFrameDestroyHierarchy(frames[0]);
}
BENCHMARK(BM_FrameSync1000)->Unit(benchmark::kMicrosecond);

void BM_TriStrip10000(benchmark::State& state) {
  engineUp();
  RpMaterial* mat = RpMaterialCreate();
  const int w = 100, h = 50;  // 100 x 50 quads = 10,000 triangles
  std::vector<RwUInt16> tris;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // For x = 0, y = 0 the corners are 0, 1, 101 and 102, giving triangles 0,101,1 and 1,101,102
      // with the same winding. The highest index, 5150, fits 16 bits.
      RwUInt16 a = RwUInt16(y * (w + 1) + x), b = RwUInt16(a + 1), c = RwUInt16(a + w + 1), d = RwUInt16(c + 1);
      tris.insert(tris.end(), {a, c, b, b, c, d});
    }
  RwUInt32 indices = 0;
  for (auto _ : state) {
    // The build mesh is filled anew on every pass, so the time includes adding the triangles as
    // well as making strips.
    RpBuildMesh* bm = _rpBuildMeshCreate(10000);
    for (size_t i = 0; i < tris.size(); i += 3)
      _rpBuildMeshAddTriangle(bm, mat, tris[i], tris[i + 1], tris[i + 2], 0, 0, 0, 0);
    RpMeshHeader* mh = _rpMeshOptimise(bm, 1);
    // For scale, a plain triangle list would need 30,000 indices.
    indices = mh->totalIndicesInMesh;
    _rpMeshDestroy(mh);
  }
  state.counters["strip_indices"] = double(indices);
  state.SetItemsProcessed(int64_t(state.iterations()) * 10000);
  RpMaterialDestroy(mat);
}
BENCHMARK(BM_TriStrip10000)->Unit(benchmark::kMillisecond);

}  // namespace
