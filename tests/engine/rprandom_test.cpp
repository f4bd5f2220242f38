#include "plugins_fixture.h"

#include <algorithm>
#include <vector>

namespace {

// The generator written out with indices modulo 31: the front word is 3 ahead of the rear one.
std::vector<uint32_t> reference(uint32_t seed, int draws) {
  uint32_t t[31];
  t[0] = seed;
  for (int i = 1; i < 31; ++i) t[i] = t[i - 1] * 1103515245u + 12345u;
  std::vector<uint32_t> out;
  for (int k = 0; k < 310 + draws; ++k) {
    uint32_t& f = t[(k + 3) % 31];
    f += t[k % 31];
    if (k >= 310) out.push_back(f >> 1);
  }
  return out;
}

std::vector<uint32_t> draw(int n) {
  std::vector<uint32_t> v;
  for (int i = 0; i < n; ++i) v.push_back(RpRandom());
  return v;
}

class RandomTest : public EnginePluginsTest {};

}  // namespace

TEST_F(RandomTest, SequencesFollowTheGenerator) {
  for (uint32_t seed : {0u, 1u, 7u, 0x9A319039u, 0xFFFFFFFFu}) {
    RpRandomSeed(seed);
    std::vector<uint32_t> got = draw(200);  // more than six times round the table
    EXPECT_EQ(got, reference(seed, 200)) << "seed " << seed;
    for (uint32_t v : got) EXPECT_EQ(v & 0x80000000u, 0u);
  }
  // Seed 0 still gives a lively sequence.
  RpRandomSeed(0);
  std::vector<uint32_t> z = draw(31);
  EXPECT_GT(std::count_if(z.begin(), z.end(), [](uint32_t v) { return v != 0; }), 25);
}

TEST_F(RandomTest, SeedingRestartsAndTheMtTableChangesNothing) {
  RpRandomSeed(12345);
  std::vector<uint32_t> a = draw(50);
  draw(77);
  RpRandomSeed(12345);
  RpRandomSeedMT(999);
  EXPECT_EQ(draw(50), a);
}

TEST_F(RandomTest, EngineOpenSeedsWithTheDefault) {
  // Without an engine, draws still follow the generator (game rules run in tools and tests).
  vostHarnessDown();
  RpRandomSeed(5);
  EXPECT_EQ(draw(40), reference(5, 40));
  // A fresh engine runs from the default seed until someone reseeds.
  PluginsUp();
  std::vector<uint32_t> first = draw(40);
  EXPECT_EQ(first, reference(0x9A319039u, 40));
}
