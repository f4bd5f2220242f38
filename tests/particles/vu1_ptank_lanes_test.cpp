// The fast-path particle programs' four-at-a-time path against their one-particle code: random
// batches (strides, constant centres, rotations, clipping to the guard band, culling at every edge
// and plane, fog, counts of the last batch, values at the edges of their ranges and not-a-number)
// run both ways must kick the very same GS writes, leave the same data memory and count the same.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "platform/gif/gif.h"
#include "platform/vu1/vu1.h"
#include "platform/vu1/vu1_ptank.h"
#include "ps2/gs_writes_sink.h"

namespace {

struct LanesRun {
  std::vector<std::pair<u32, u64>> writes;
  std::vector<u8> memory;
  u64 particles, drawn, clipped;
};

// Starts `name` on the batches (TOP, ITOP) one after another, MSCAL and then MSCNTs.
LanesRun runBatches(const char* name, const std::vector<u8>& data, const std::vector<std::pair<u32, u32>>& batches,
                    bool scalar) {
  vu1_reset();
  gif_reset();
  std::memcpy(vu1_data_mem(), data.data(), VU1_MEM_SIZE);
  const u32 sig[4] = {VU1_SIGNATURE_MAGIC, vu1_program_id(name), 64, 0};
  std::memcpy(vu1_micro_mem(), sig, 16);
  vu1PTankSetScalarPath(scalar);
  vu1PTankCounters = {};
  g_writes.clear();
  gif_set_sink(&kSink);
  for (size_t i = 0; i < batches.size(); ++i) {
    vu1_set_top(batches[i].first, batches[i].second);
    if (i == 0)
      vu1_start(0);
    else
      vu1_continue();
  }
  gif_set_sink(nullptr);
  vu1PTankSetScalarPath(false);
  return {g_writes, std::vector<u8>(vu1_data_mem(), vu1_data_mem() + VU1_MEM_SIZE), vu1PTankCounters.particles,
          vu1PTankCounters.drawn, vu1PTankCounters.clipped};
}

TEST(PTankLanes, FourAtATimeMatchesOneAtATime) {
  vu1_register_ptank_programs();
  // Each program with its double-buffer offset (the second input buffer's TOP).
  const std::pair<const char*, u32> programs[] = {
      {"spruv2pcPER", 0xD0}, {"spruv2pcSTPER", 0xD0}, {"spruv2vcPER", 0xB6}, {"spruv4pcPER", 0xA0},
      {"spruv4vcPER", 0xC0}, {"rotuv2pcPER", 0xA0},   {"rotuv2vcPER", 0xC0}, {"rotuv4pcPER", 0xC0},
      {"rotuv4vcPER", 0xB4}};
  std::mt19937 rng(71);
  auto uni = [&](f32 lo, f32 hi) { return std::uniform_real_distribution<f32>(lo, hi)(rng); };
  auto pick = [&](u32 n) { return u32(rng() % n); };
  const f32 nan = std::numeric_limits<f32>::quiet_NaN(), inf = std::numeric_limits<f32>::infinity();
  // Now and then a value at an edge instead of an ordinary one.
  auto odd = [&](f32 v) {
    if (pick(30)) return v;
    const f32 edge[] = {nan, -nan, inf, -inf, 0.0f, -0.0f, 1e30f, -1e30f, 3e9f, 1e-40f, 2147483520.0f / 16.0f};
    return edge[pick(11)];
  };
  u64 drawn = 0, clipped = 0, culled = 0;
  for (const auto& [name, offset] : programs) {
    for (int round = 0; round < 40; ++round) {
      std::vector<u8> data(VU1_MEM_SIZE);
      auto putf = [&](u32 q, f32 a, f32 b, f32 c, f32 d) {
        const f32 v[4] = {a, b, c, d};
        std::memcpy(data.data() + q * 16, v, 16);
      };
      auto putu = [&](u32 q, u32 a, u32 b, u32 c, u32 d) {
        const u32 v[4] = {a, b, c, d};
        std::memcpy(data.data() + q * 16, v, 16);
      };
      // The clusters: positions, pairs and sizes of ordinary ranges, and colours in the offset mode,
      // mixed over the whole input area so that every cluster sees every kind now and then.
      for (u32 q = 0; q < 0x3C0; ++q) {
        switch (pick(6)) {
          case 0:
          case 1:
          case 2:
            putf(q, odd(uni(-2, 2)), odd(uni(-2, 2)), odd(uni(-2, 2)), odd(uni(-2, 2)));
            break;
          case 3:
            putf(q, 8388608.0f + f32(pick(256)), 8388608.0f + f32(pick(256)), 8388608.0f + f32(pick(256)),
                 8388608.0f + odd(uni(0, 300)));
            break;
          default:
            putf(q, odd(uni(0, 1)), odd(uni(0, 1)), odd(uni(0, 40)), odd(uni(0, 40)));
            break;
        }
      }
      const u32 strides[] = {0, 1, 1, 1, 2, 3};
      putu(0x3EB, strides[pick(6)], strides[pick(6)], strides[pick(6)], strides[pick(6)]);
      putf(0x3EC, pick(2) ? 0.0f : uni(-1, 1), pick(2) ? 0.0f : uni(-1, 1), 0, 0);
      const f32 k[2] = {odd(uni(-400, -100)), odd(uni(-400, -100))};
      u32 kb[2];
      std::memcpy(kb, k, 8);
      putu(0x3ED, kb[0], kb[1], pick(8) ? 2 + pick(4) : pick(3), pick(60));
      putf(0x3EE, odd(uni(0, 400)), 0, 0, odd(uni(10, 200)));
      putf(0x3EF, odd(uni(0, 400)), 0, 0, pick(4) ? odd(uni(0.01f, 1)) : uni(-10, 10));
      // Mostly a camera looking down +z at the particles, now and then any matrix.
      if (pick(4)) {
        putf(0x3F0, odd(uni(-1.1f, -0.9f)), uni(-0.1f, 0.1f), uni(-0.1f, 0.1f), 0);
        putf(0x3F1, uni(-0.1f, 0.1f), odd(uni(-1.1f, -0.9f)), uni(-0.1f, 0.1f), 0);
        putf(0x3F2, uni(-0.1f, 0.1f), uni(-0.1f, 0.1f), odd(uni(0.9f, 1.1f)), 0);
        putf(0x3F3, uni(0.3f, 0.7f), uni(0.3f, 0.7f), odd(uni(4, 10)), 0);
      } else {
        for (u32 r = 0; r < 3; ++r) putf(0x3F0 + r, odd(uni(-1, 1)), odd(uni(-1, 1)), odd(uni(-1, 1)), 0);
        putf(0x3F3, uni(-3, 3), uni(-3, 3), uni(0, 12), 0);
      }
      putf(0x3F6, 0, 0, odd(uni(-20, 0)), odd(uni(0, 50)));
      putf(0x3F7, pick(2) ? 512.0f : uni(100, 700), pick(2) ? 448.0f : uni(100, 700), odd(uni(-2e7f, 0)), 0);
      putf(0x3F8, 0, 0, odd(uni(0, 2e7f)), 0);
      putf(0x3F9, uni(1800, 2300), uni(1800, 2300), 0, 0);
      // PRIM bits with and without fog.
      putu(0x3FA, 0, (pick(256) << 3 | 6u) << 15 | 1u << 14, 0x412, 0);
      putf(0x3FB, odd(uni(0, 1.5f)), odd(uni(0, 1.5f)), odd(uni(0, 1.5f)), odd(uni(0, 1.5f)));
      // Batches in either buffer with counts up to past the batch size; now and then an input
      // anywhere in memory (over the output too).
      std::vector<std::pair<u32, u32>> batches;
      for (u32 b = 1 + pick(3); b; --b)
        batches.push_back({pick(8) ? (pick(2) ? offset : 0) : pick(1024), pick(4) ? pick(60) : pick(1024)});
      const LanesRun four = runBatches(name, data, batches, false);
      const LanesRun one = runBatches(name, data, batches, true);
      ASSERT_EQ(four.writes, one.writes) << name << " round " << round;
      ASSERT_TRUE(four.memory == one.memory) << name << " round " << round;
      ASSERT_EQ(four.particles, one.particles) << name << " round " << round;
      ASSERT_EQ(four.drawn, one.drawn) << name << " round " << round;
      ASSERT_EQ(four.clipped, one.clipped) << name << " round " << round;
      drawn += one.drawn;
      clipped += one.clipped;
      culled += one.particles - one.drawn;
    }
  }
  // The rounds reached every outcome often.
  EXPECT_GT(drawn, 1500u);
  EXPECT_GT(clipped, 300u);
  EXPECT_GT(culled, 1500u);
}

}  // namespace
