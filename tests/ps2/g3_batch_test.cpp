// The 3D programs' four-, eight- and sixteen-vertices-at-a-time paths against the one-vertex code: random
// batches (lights of every kind, fog, clipping, culling, lists and strips, values at the edges of their ranges
// and not-a-number) run every way must kick the very same GS writes and count the same. (The eight-vertex
// path runs where the processor has AVX2, the sixteen-vertex one where it has AVX-512; elsewhere each is
// the next narrower one again.)
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "engine/ps2/vu1g3.h"
#include "gs_writes_sink.h"
#include "platform/gif/gif.h"
#include "platform/gs/gs.h"
#include "platform/vu1/vu1.h"

namespace {

struct Kicked {
  std::vector<std::pair<u32, u64>> writes;
  SkyG3Counters counters;
};

// Quadword q of a data memory image: four floats or four words.
template <typename T>
void putQuad(std::vector<u8>& data, u32 q, T a, T b, T c, T d) {
  const T v[4] = {a, b, c, d};
  std::memcpy(data.data() + q * 16, v, 16);
}

Kicked runProgram(const char* name, const std::vector<u8>& data, u32 top, u32 itop, u32 lanes) {
  vu1_reset();
  gif_reset();
  std::memcpy(vu1_data_mem(), data.data(), VU1_MEM_SIZE);
  const u32 sig[4] = {VU1_SIGNATURE_MAGIC, vu1_program_id(name), 2, 0};
  std::memcpy(vu1_micro_mem(), sig, 16);
  vu1_set_top(top, itop);
  skyG3SetLanes(lanes);
  skyG3Counters = {};
  g_writes.clear();
  gif_set_sink(&kSink);
  vu1_start(0);
  gif_set_sink(nullptr);
  skyG3SetLanes(16);
  return {g_writes, skyG3Counters};
}

TEST(G3Batch, FourAtATimeMatchesOneAtATime) {
  skyRegisterG3Programs();
  std::mt19937 rng(23);
  auto uni = [&](f32 lo, f32 hi) { return std::uniform_real_distribution<f32>(lo, hi)(rng); };
  auto pick = [&](u32 n) { return u32(rng() % n); };
  const f32 nan = std::numeric_limits<f32>::quiet_NaN(), inf = std::numeric_limits<f32>::infinity();
  // Now and then a value at an edge instead of an ordinary one.
  auto odd = [&](f32 v) {
    if (pick(40)) return v;
    const f32 edge[] = {nan, inf, -inf, 0.0f, -0.0f, 1e30f, -1e30f, 3e9f, 1e-30f};
    return edge[pick(9)];
  };
  const char* programs[] = {"G3_GenericPER", "G3_BFGenericPER", "G3_GenericISO", "G3_BFGenericISO",
                            "G3_GenLinePER", "G3_GenLineISO",   "G3_UvaPER",     "G3x_ClonePER"};
  u64 drawn = 0, clipped = 0;
  for (int round = 0; round < 240; ++round) {
    std::vector<u8> data(VU1_MEM_SIZE);
    auto putf = [&](u32 q, f32 a, f32 b, f32 c, f32 d) { putQuad(data, q, a, b, c, d); };
    auto putu = [&](u32 q, u32 a, u32 b, u32 c, u32 d) { putQuad(data, q, a, b, c, d); };
    // The object-to-camera matrix looks down +z from a few units away.
    for (u32 r = 0; r < 3; ++r) putf(0x3F0 + r, uni(-1, 1), uni(-1, 1), uni(-1, 1), 0);
    putf(0x3F3, uni(-2, 2), uni(-2, 2), uni(-1, 12), 0);
    putf(0x3F6, 0, 0, -255.0f / uni(5, 50), uni(20, 100));
    putf(0x3F7, 640, 448, uni(-1e6f, 1e6f), 0);
    putf(0x3F8, 0, 0, uni(0, 1e7f), 0);
    putf(0x3F9, 2048, 2048, 0, 0);
    putu(0x3FA, 0, 0x30004000u | (pick(2) ? 0x50u : 0x10u) << 15, 0x412, 0);
    putf(0x3FB, uni(0, 1), uni(0, 1), uni(0, 1), uni(0, 1));
    putf(0x3FC, uni(0, 1), uni(0, 1), uni(0, 1), 0);
    putf(0x3FD, uni(300, 2000), 0, 0, uni(20, 200));
    putf(0x3FE, uni(200, 2000), 0, 0, uni(0.01f, 2));
    putu(0x3FF, pick(8), 0, pick(2) ? 0x20 : 0, 0);
    // Lights in object space: world-to-object rows and scale, then a list of every kind.
    putf(976, 1, 0, 0, 0);
    putf(977, 0, 1, 0, 0);
    putf(978, 0, 0, 1, 0);
    putf(979, uni(-1, 1), uni(-1, 1), uni(-1, 1), pick(2) ? uni(0.5f, 2) : 0);
    u32 a = 980;
    const u32 nLights = pick(6);
    for (u32 l = 0; l < nLights; ++l) {
      const u32 types[] = {1, 2, 128, 129, 130};
      const u32 type = types[pick(5)];
      f32 col[4] = {uni(0, 300), uni(0, 300), uni(0, 300), 0};
      std::memcpy(&col[3], &type, 4);
      putf(a++, col[0], col[1], col[2], col[3]);
      if (type == 1) putf(a++, uni(-1, 1), uni(-1, 1), uni(-1, 1), 0);
      if (type >= 128) putf(a++, uni(-5, 5), uni(-5, 5), uni(-5, 5), pick(8) ? uni(1, 20) : odd(0.0f));
      if (type >= 129) putf(a++, uni(-1, 1), uni(-1, 1), uni(-1, 1), -uni(-1, 1));
    }
    putu(a, 0, 0, 0, 0);
    // The batch at TOP: positions, coordinates, colours, normals; clone records for the clone program.
    const u32 top = pick(2) ? 0 : 0x1E1, n = 1 + pick(110);
    for (u32 i = 0; i < n; ++i) {
      const u32 q = top + 4 * i;
      putf(q, odd(uni(-6, 6)), odd(uni(-6, 6)), odd(uni(-6, 6)), 1);
      putf(q + 1, odd(uni(-2, 2)), odd(uni(-2, 2)), 0, 0);
      putu(q + 2, u32(rng()) & (pick(4) ? 0xFF : ~0u), rng() & 0xFF, rng() & 0xFF, rng() & 0xFF);
      const s32 nx = s32(pick(256)) - 128, ny = s32(pick(256)) - 128, nz = pick(30) ? s32(pick(256)) - 128 : 900;
      putu(q + 3, u32(nx), u32(ny), u32(nz), 0);
    }
    putu(767, 1 + pick(3), 0, 0, 0);
    for (u32 k = 0; k < 3; ++k) {
      for (u32 r = 0; r < 3; ++r) putf(768 + 5 * k + r, uni(-1, 1), uni(-1, 1), uni(-1, 1), 0);
      f32 pos[4] = {uni(-1, 1), uni(-1, 1), uni(-1, 1), 0};
      const u32 crosses = pick(2);  // the clone crosses the frustum: clip it
      std::memcpy(&pos[3], &crosses, 4);
      putf(768 + 5 * k + 3, pos[0], pos[1], pos[2], pos[3]);
      putf(768 + 5 * k + 4, uni(0, 1), uni(0, 1), uni(0, 1), uni(0, 1));
    }
    putf(956, uni(-2, 2), uni(-2, 2), 0, 0);
    putf(957, uni(-2, 2), uni(-2, 2), 0, 0);
    putf(958, uni(-2, 2), uni(-2, 2), 0, 0);
    const char* prog = programs[round % 8];
    SCOPED_TRACE(::testing::Message() << "round " << round << " " << prog << " vertices " << n);
    // The paths run in turns, so that one that leaves the working arrays as they were meets what
    // another batch left there, not this batch's results.
    Kicked by[4];
    const u32 lanes[4] = {1, 4, 8, 16};
    for (u32 k = 0; k < 4; ++k) {
      const u32 at = (u32(round) + k) % 4;
      by[at] = runProgram(prog, data, top, n, lanes[at]);
    }
    const Kicked& one = by[0];
    for (u32 w = 1; w < 4; ++w) {
      SCOPED_TRACE(::testing::Message() << lanes[w] << " at a time");
      const Kicked& four = by[w];
      ASSERT_EQ(one.writes.size(), four.writes.size());
      for (size_t i = 0; i < one.writes.size(); ++i)
        ASSERT_EQ(one.writes[i], four.writes[i]) << "write " << i << " of " << one.writes.size();
      EXPECT_EQ(one.counters.vertices, four.counters.vertices);
      EXPECT_EQ(one.counters.triangles, four.counters.triangles);
      EXPECT_EQ(one.counters.clipped, four.counters.clipped);
      EXPECT_EQ(one.counters.culled, four.counters.culled);
    }
    drawn += one.counters.triangles;
    clipped += one.counters.clipped;
  }
  // The batches were drawn, some of them clipped: the comparison saw real output.
  EXPECT_GT(drawn, 1000u);
  EXPECT_GT(clipped, 20u);
}

// Triangles that cross the near and far planes and the guard band, cut to what lies inside: the GS
// writes they kick must stay word for word what they were (a checksum of them, taken when the cutting
// was first written); every path gives them, and many triangles are cut into two or more.
TEST(G3Batch, ClippedTrianglesKickTheSameWords) {
  skyRegisterG3Programs();
  std::mt19937 rng(7);
  // A real in [lo, hi) made from the generator's bits alone (the same on every library).
  auto real = [&](f32 lo, f32 hi) { return lo + (hi - lo) * (f32(rng() >> 8) / 16777216.0f); };
  std::vector<u8> data(VU1_MEM_SIZE);
  auto putf = [&](u32 q, f32 a, f32 b, f32 c, f32 d) { putQuad(data, q, a, b, c, d); };
  auto putu = [&](u32 q, u32 a, u32 b, u32 c, u32 d) { putQuad(data, q, a, b, c, d); };
  putf(0x3F0, 1, 0, 0, 0);
  putf(0x3F1, 0, 1, 0, 0);
  putf(0x3F2, 0, 0, 1, 0);
  putf(0x3F3, 0, 0, 0, 0);
  putf(0x3F6, 0, 0, -255.0f / 40.0f, 60);
  putf(0x3F7, 640, 448, -1e6f, 0);
  putf(0x3F8, 0, 0, 8e6f, 0);
  putf(0x3F9, 2048, 2048, 0, 0);
  putu(0x3FA, 0, 0x30004000u | 0x50u << 15, 0x412, 0);
  putf(0x3FB, 1, 0.5f, 0.75f, 1);
  putf(0x3FC, 0.4f, 0.5f, 0.6f, 0);
  putf(0x3FD, 720, 0, 0, 70);
  putf(0x3FE, 520, 0, 0, 0.5f);
  putu(0x3FF, 7, 0, 0, 0);  // fog, clip, list
  putf(976, 1, 0, 0, 0);
  putf(977, 0, 1, 0, 0);
  putf(978, 0, 0, 1, 0);
  putf(979, 0, 0, 0, 1);
  const u32 ambient = 2, directional = 1;
  f32 w[2];
  std::memcpy(&w[0], &ambient, 4);
  std::memcpy(&w[1], &directional, 4);
  putf(980, 40, 30, 20, w[0]);
  putf(981, 120, 110, 90, w[1]);
  putf(982, 0.3f, -0.8f, 0.52f, 0);
  putu(983, 0, 0, 0, 0);
  const u32 n = 150;  // 50 triangles, each around a centre out to the planes' sides
  for (u32 t = 0; t < n / 3; ++t) {
    const f32 cz = real(-3, 90), cx = real(-1.2f, 1.2f) * (cz > 1 ? cz : 1), cy = real(-1, 1) * (cz > 1 ? cz : 1);
    for (u32 k = 0; k < 3; ++k) {
      const u32 q = 4 * (3 * t + k);
      // Each quad's values drawn from its last to its first, one statement each: the checksum below
      // was taken in that order, and the order of a call's arguments differs between compilers.
      const f32 z = cz + real(-8, 8), y = cy + real(-6, 6), x = cx + real(-6, 6);
      putf(q, x, y, z, 1);
      const f32 tv = real(-2, 2), tu = real(-2, 2);
      putf(q + 1, tu, tv, 0, 0);
      const u32 b = rng() & 0xFF, g = rng() & 0xFF, r = rng() & 0xFF;
      putu(q + 2, r, g, b, 128);
      const s32 nz = s32(rng() % 256) - 128, ny = s32(rng() % 256) - 128, nx = s32(rng() % 256) - 128;
      putu(q + 3, u32(nx), u32(ny), u32(nz), 0);
    }
  }
  u64 sums[2] = {};
  const u32 lanes[2] = {1, 16};
  for (u32 k = 0; k < 2; ++k) {
    SCOPED_TRACE(::testing::Message() << lanes[k] << " at a time");
    const Kicked got = runProgram("G3_GenericPER", data, 0, n, lanes[k]);
    EXPECT_GE(got.counters.clipped, 10u);
    EXPECT_GE(got.counters.triangles, got.counters.clipped + 10);
    u64 h = 1469598103934665603ull;  // FNV-1a over the registers and values, byte by byte
    for (const auto& [reg, value] : got.writes)
      for (u32 b = 0; b < 12; ++b) {
        h ^= b < 4 ? (reg >> (8 * b)) & 0xFF : (value >> (8 * (b - 4))) & 0xFF;
        h *= 1099511628211ull;
      }
    sums[k] = h;
  }
  EXPECT_EQ(sums[0], sums[1]);
  EXPECT_EQ(sums[0], 9133287983292276340ull);
}

// A strip whose triangles all go as they stand, from a batch near the end of data memory: its first
// packet of thirteen triangles runs past the end and wraps, and every path kicks the same words.
TEST(G3Batch, StripPacketsWrapPastTheEndOfDataMemory) {
  skyRegisterG3Programs();
  std::vector<u8> data(VU1_MEM_SIZE);
  // The camera at the object's origin, a 512 x 448 frame, untextured Gouraud triangles; no lights.
  for (u32 r = 0; r < 4; ++r) {
    putQuad<f32>(data, 0x3F0 + r, r == 0, r == 1, r == 2, 0);
    putQuad<f32>(data, 976 + r, r == 0, r == 1, r == 2, r == 3);
  }
  const f32 screen[3][4] = {{512, 448, -1e6f, 0}, {0, 0, 4e6f, 0}, {2048, 2048, 0, 0}};
  for (u32 r = 0; r < 3; ++r) putQuad<f32>(data, 0x3F7 + r, screen[r][0], screen[r][1], screen[r][2], screen[r][3]);
  putQuad<u32>(data, 0x3FA, 0, 0x30004000u | 0x50u << 15, 0x412, 0);
  putQuad<f32>(data, 0x3FB, 1, 1, 1, 1);
  putQuad<f32>(data, 0x3FC, 1, 0, 0, 0);
  putQuad<u32>(data, 0x3FF, 0, 0, 0, 0);  // a strip, neither fogged nor clipped
  putQuad<u32>(data, 980, 0, 0, 0, 0);
  const u32 top = 0x390, n = 16;  // up to the lights at 976
  for (u32 i = 0; i < n; ++i) {
    const u32 q = top + 4 * i;
    putQuad<f32>(data, q, 0.5f + 0.25f * f32(i), (i & 1) ? 2.5f : 1.0f, 4.0f + 0.1f * f32(i), 1);
    putQuad<f32>(data, q + 1, 0.1f * f32(i), (i & 1) ? 1.0f : 0.0f, 0, 0);
    putQuad<u32>(data, q + 2, 10 * i, 255 - 10 * i, 128, 255);
    putQuad<u32>(data, q + 3, 0, 0, 127, 0);
  }
  const u32 lanes[3] = {1, 8, 16};
  Kicked by[3];
  for (u32 k = 0; k < 3; ++k) by[k] = runProgram("G3_GenericPER", data, top, n, lanes[k]);
  EXPECT_EQ(by[0].counters.triangles, n - 2);
  for (u32 k = 1; k < 3; ++k) {
    SCOPED_TRACE(::testing::Message() << lanes[k] << " at a time");
    EXPECT_EQ(by[k].counters.triangles, n - 2);
    EXPECT_EQ(by[k].writes, by[0].writes);
  }
}

}  // namespace

// A delta-morph target's weight comes from the packet: weighted normals are held to -127..127 and a
// weight that makes one not a number (itself not a number, or infinite times a zero delta) gives 0.
TEST(G3Batch, MorphTargetNormalsStayInRange) {
  skyRegisterG3Programs();
  const f32 nan = std::numeric_limits<f32>::quiet_NaN(), inf = std::numeric_limits<f32>::infinity();
  struct Case {
    f32 weight;
    s32 base, delta, want;
  };
  const Case cases[] = {{0.5f, 10, 20, 20}, {0.25f, -100, -7, -101}, {1.0f, 120, 30, 127}, {2.0f, -90, -40, -127},
                        {inf, 10, 1, 127},  {-inf, 10, 1, -127},    {nan, 10, 20, 0},      {inf, 10, 0, 0}};
  for (const Case& t : cases) {
    std::vector<u8> data(VU1_MEM_SIZE);
    // The weight and the base batch's address (0) at 618; the target's position and normal deltas
    // at TOP (619); the base vertex at 0, its normal in its fourth quadword.
    putQuad(data, 618, t.weight, 0.0f, 0.0f, 0.0f);
    putQuad(data, 619, 1.0f, 2.0f, 3.0f, 0.0f);
    putQuad(data, 620, u32(t.delta), u32(t.delta), 0u, 0u);
    putQuad(data, 3, u32(t.base), 0u, 0u, 0u);
    runProgram("MTC_DMorphPN", data, 619, 1, 16);
    s32 n[4];
    std::memcpy(n, vu1_data_mem() + 3 * 16, 16);
    EXPECT_EQ(n[0], t.want) << t.weight << " " << t.base << " " << t.delta;
  }
}
