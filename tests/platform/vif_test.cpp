// VIF1: UNPACK formats with masks, modes and write cycles, double buffering, MPG and PATH2.
#include <cstring>
#include <random>

#include "gfx_fixture.h"

namespace {

struct V4 {
  u32 x, y, z, w;
  bool operator==(const V4& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
};
std::ostream& operator<<(std::ostream& os, const V4& v) {
  return os << std::hex << "(" << v.x << "," << v.y << "," << v.z << "," << v.w << ")";
}

V4 vu(u32 qaddr) {
  V4 v;
  std::memcpy(&v, vu1_qw(qaddr), 16);
  return v;
}

void feed(std::initializer_list<u32> w) {
  std::vector<u32> v(w);
  vif1_feed_words(v.data(), u32(v.size()));
}

void poison(u32 from, u32 n) {
  for (u32 i = 0; i < n; ++i) std::memset(vu1_qw(from + i), 0xEE, 16);
}

constexpr u32 P = 0xEEEEEEEEu;
constexpr u32 N(s32 v) { return u32(v); }

struct UnpackCase {
  const char* name;
  u32 vn, vl;
  bool usn;
  u32 num;
  std::vector<u32> data;
  std::vector<V4> expect;
};

class UnpackTest : public GfxTest, public ::testing::WithParamInterface<UnpackCase> {};

TEST_P(UnpackTest, Format) {
  const UnpackCase& c = GetParam();
  poison(0x100, 8);
  feed({vif_code(VIF_STCYCL, 0, 0x0404), vif_unpack(c.vn, c.vl, c.num, 0x100, c.usn)});
  vif1_feed_words(c.data.data(), u32(c.data.size()));
  for (size_t i = 0; i < c.expect.size(); ++i) EXPECT_EQ(vu(0x100 + u32(i)), c.expect[i]) << c.name << " vector " << i;
  // Nothing past the last vector, and the next word is read as a code again.
  EXPECT_EQ(vu(0x100 + u32(c.expect.size())), (V4{P, P, P, P}));
  feed({vif_code(VIF_MARK_CMD, 0, 0x1234)});
  EXPECT_EQ(vif1_state().mark, 0x1234u);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, UnpackTest,
    ::testing::Values(
        UnpackCase{"S_32", 0, 0, false, 2, {5, 0x80000000u}, {{5, 5, 5, 5}, {0x80000000u, 0x80000000u, 0x80000000u, 0x80000000u}}},
        UnpackCase{"S_16_signed", 0, 1, false, 2, {0x7FFFFFFEu}, {{N(-2), N(-2), N(-2), N(-2)}, {0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF}}},
        UnpackCase{"S_16_unsigned", 0, 1, true, 1, {0x0000FFFEu}, {{0xFFFE, 0xFFFE, 0xFFFE, 0xFFFE}}},
        UnpackCase{"S_8", 0, 2, false, 3, {0x00017F80u}, {{N(-128), N(-128), N(-128), N(-128)}, {127, 127, 127, 127}, {1, 1, 1, 1}}},
        UnpackCase{"V2_32", 1, 0, false, 1, {1, 2}, {{1, 2, 1, 2}}},
        UnpackCase{"V2_16", 1, 1, false, 2, {0xFFFF0001u, 0x80000003u}, {{1, N(-1), 1, N(-1)}, {3, N(-32768), 3, N(-32768)}}},
        UnpackCase{"V2_8_unsigned", 1, 2, true, 2, {0x0403FF02u}, {{2, 0xFF, 2, 0xFF}, {3, 4, 3, 4}}},
        UnpackCase{"V3_32", 2, 0, false, 2, {1, 2, 3, 4, 5, 6}, {{1, 2, 3, 0}, {4, 5, 6, 0}}},
        UnpackCase{"V3_16", 2, 1, false, 2, {0x00020001u, 0x0004FFFDu, 0x00060005u}, {{1, 2, N(-3), 0}, {4, 5, 6, 0}}},
        UnpackCase{"V3_8", 2, 2, false, 2, {0x04FF0201u, 0x00000605u}, {{1, 2, N(-1), 0}, {4, 5, 6, 0}}},
        UnpackCase{"V4_32", 3, 0, false, 1, {1, 2, 3, 4}, {{1, 2, 3, 4}}},
        UnpackCase{"V4_16", 3, 1, false, 1, {0xFFFF0001u, 0x80007FFFu}, {{1, N(-1), 0x7FFF, N(-32768)}}},
        UnpackCase{"V4_16_unsigned", 3, 1, true, 1, {0xFFFF0001u, 0x80007FFFu}, {{1, 0xFFFF, 0x7FFF, 0x8000}}},
        UnpackCase{"V4_8", 3, 2, false, 2, {0x7F80FF01u, 0x04030201u}, {{1, N(-1), N(-128), 127}, {1, 2, 3, 4}}},
        UnpackCase{"V4_8_unsigned", 3, 2, true, 1, {0x7F80FF01u}, {{1, 0xFF, 0x80, 0x7F}}},
        UnpackCase{"V4_5", 3, 3, false, 3, {0x801F7C00u, 0x000003E0u},
                   {{0, 0, 0xF8, 0}, {0xF8, 0, 0, 0x80}, {0, 0xF8, 0, 0}}}),
    [](const ::testing::TestParamInfo<UnpackCase>& i) { return std::string(i.param.name); });

TEST_F(GfxTest, UnpackMaskPicksRowColAndProtect) {
  poison(0x20, 5);
  // Rows 0-3 of the mask: row 0 x data, y ROW, z COL, w protected; rows 1-3 all data.
  u32 mask = 0u | 1u << 2 | 2u << 4 | 3u << 6;
  feed({vif_code(VIF_STCYCL, 0, 0x0404), vif_code(VIF_STMASK), mask, vif_code(VIF_STROW), 10, 11, 12, 13,
        vif_code(VIF_STCOL), 20, 21, 22, 23, vif_unpack(3, 0, 2, 0x20, false, false, true), 1, 2, 3, 4, 5, 6, 7, 8});
  EXPECT_EQ(vu(0x20), (V4{1, 11, 20, P}));
  EXPECT_EQ(vu(0x21), (V4{5, 6, 7, 8}));
  // Without the mask bit in the code, STMASK does not apply.
  feed({vif_unpack(3, 0, 1, 0x22), 1, 2, 3, 4});
  EXPECT_EQ(vu(0x22), (V4{1, 2, 3, 4}));
  // The 2D packets' mask 0xC000C000 keeps the w of the second and fourth vector of each cycle.
  poison(0x30, 4);
  feed({vif_code(VIF_STMASK), 0xC000C000u, vif_unpack(3, 0, 4, 0x30, false, false, true)});
  std::vector<u32> d(16);
  for (u32 i = 0; i < 16; ++i) d[i] = i;
  vif1_feed_words(d.data(), 16);
  EXPECT_EQ(vu(0x30), (V4{0, 1, 2, 3}));
  EXPECT_EQ(vu(0x31), (V4{4, 5, 6, P}));
  EXPECT_EQ(vu(0x32), (V4{8, 9, 10, 11}));
  EXPECT_EQ(vu(0x33), (V4{12, 13, 14, P}));
}

TEST_F(GfxTest, UnpackOffsetAndDifferenceModes) {
  feed({vif_code(VIF_STCYCL, 0, 0x0404), vif_code(VIF_STROW), 100, 200, 300, 400, vif_code(VIF_STMOD, 0, 1),
        vif_unpack(3, 0, 2, 0x40), 1, 2, 3, 4, 1, 2, 3, 4});
  EXPECT_EQ(vu(0x40), (V4{101, 202, 303, 404}));
  EXPECT_EQ(vu(0x41), (V4{101, 202, 303, 404}));
  feed({vif_code(VIF_STMOD, 0, 2), vif_unpack(1, 1, 2, 0x42), 0xFFFF0001u, 0x00020001u});
  // Difference: each result becomes the new ROW. V2 fills z, w from x, y.
  EXPECT_EQ(vu(0x42), (V4{101, 199, 301, 399}));
  EXPECT_EQ(vu(0x43), (V4{102, 201, 302, 401}));
  Vif1State s = vif1_state();
  EXPECT_EQ(s.row[0], 102u);
  EXPECT_EQ(s.row[3], 401u);
  // The mode leaves masked fields alone: ROW through the mask is not added twice.
  feed({vif_code(VIF_STMOD, 0, 1), vif_code(VIF_STMASK), 1u, vif_unpack(3, 0, 1, 0x44, false, false, true), 1, 1, 1, 1});
  EXPECT_EQ(vu(0x44), (V4{102, 202, 303, 402}));
}

TEST_F(GfxTest, UnpackWriteCyclesSkipAndFill) {
  poison(0x50, 8);
  // Skipping: CL 4, WL 2 writes two vectors out of every four addresses.
  feed({vif_code(VIF_STCYCL, 0, 0x0204), vif_unpack(0, 0, 4, 0x50), 1, 2, 3, 4});
  EXPECT_EQ(vu(0x50).x, 1u);
  EXPECT_EQ(vu(0x51).x, 2u);
  EXPECT_EQ(vu(0x52).x, P);
  EXPECT_EQ(vu(0x53).x, P);
  EXPECT_EQ(vu(0x54).x, 3u);
  EXPECT_EQ(vu(0x55).x, 4u);
  // The same with whole 32-bit vectors (the format of nearly every packet).
  poison(0x70, 8);
  feed({vif_unpack(3, 0, 4, 0x70), 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
  EXPECT_EQ(vu(0x70), (V4{1, 2, 3, 4}));
  EXPECT_EQ(vu(0x71), (V4{5, 6, 7, 8}));
  EXPECT_EQ(vu(0x72), (V4{P, P, P, P}));
  EXPECT_EQ(vu(0x73), (V4{P, P, P, P}));
  EXPECT_EQ(vu(0x74), (V4{9, 10, 11, 12}));
  EXPECT_EQ(vu(0x75), (V4{13, 14, 15, 16}));
  // Filling: CL 1, WL 3 reads one vector per three written; the others take ROW, or COL by mask.
  poison(0x60, 7);
  feed({vif_code(VIF_STROW), 7, 7, 7, 7, vif_code(VIF_STCOL), 1, 2, 3, 4, vif_code(VIF_STMASK), 0x00AA0000u,
        vif_code(VIF_STCYCL, 0, 0x0301), vif_unpack(3, 0, 6, 0x60, false, false, true), 1, 2, 3, 4, 5, 6, 7, 8,
        vif_code(VIF_MARK_CMD, 0, 9)});
  EXPECT_EQ(vu(0x60), (V4{1, 2, 3, 4}));
  EXPECT_EQ(vu(0x61), (V4{7, 7, 7, 7}));
  EXPECT_EQ(vu(0x62), (V4{3, 3, 3, 3}));  // mask row 2: COL[2]
  EXPECT_EQ(vu(0x63), (V4{5, 6, 7, 8}));
  EXPECT_EQ(vu(0x66), (V4{P, P, P, P}));
  EXPECT_EQ(vif1_state().mark, 9u);  // exactly two vectors of data were read
}

TEST_F(GfxTest, UnpackDoubleBufferAndWrap) {
  poison(0, 4);
  feed({vif_code(VIF_STCYCL, 0, 0x0404), vif_code(VIF_BASE_CMD, 0, 10), vif_code(VIF_OFFSET, 0, 20),
        vif_unpack(0, 0, 1, 1, false, true), 77});
  EXPECT_EQ(vu(11).x, 77u);  // FLG: relative to TOPS = BASE
  Vif1State s = vif1_state();
  EXPECT_EQ(s.tops, 10u);
  // Starting VU1 swaps: TOP takes TOPS, TOPS moves to the other buffer. Nothing is registered at 0.
  ::testing::internal::CaptureStderr();
  feed({vif_code(VIF_ITOP_CMD, 0, 5), vif_code(VIF_MSCAL, 0, 0)});
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("vost: vu1: no program"), std::string::npos);
  s = vif1_state();
  EXPECT_EQ(s.top, 10u);
  EXPECT_EQ(s.itop, 5u);
  EXPECT_EQ(s.tops, 30u);
  EXPECT_EQ(s.dbf, 1u);
  feed({vif_unpack(0, 0, 1, 1, false, true), 88});
  EXPECT_EQ(vu(31).x, 88u);
  // A write past the end of data memory wraps to its start.
  feed({vif_unpack(0, 0, 2, 0x3FF), 1, 2});
  EXPECT_EQ(vu(0x3FF).x, 1u);
  EXPECT_EQ(vu(0).x, 2u);
  feed({vif_code(VIF_BASE_CMD, 0, 0x3F0), vif_code(VIF_OFFSET, 0, 0), vif_unpack(0, 0, 1, 0x3FF, false, true), 3});
  EXPECT_EQ(vu(0x3EF).x, 3u);
}

// From data memory before: setup, then data through the general loop a word at a time (way 0) and
// whole through the shortcuts (way 1); each way's data memory and state afterwards.
void feedBothWays(const std::vector<u8>& before, const std::vector<u32>& setup, const std::vector<u32>& data,
                  std::vector<u8> (&mem)[2], Vif1State (&st)[2]) {
  for (int way = 0; way < 2; ++way) {
    vif1_reset();
    vif1_set_reference_path(way == 0);
    std::memcpy(vu1_data_mem(), before.data(), VU1_MEM_SIZE);
    vif1_feed_words(setup.data(), u32(setup.size()));
    if (way == 0)
      for (u32 w : data) vif1_feed_words(&w, 1);
    else
      vif1_feed_words(data.data(), u32(data.size()));
    mem[way].assign(vu1_data_mem(), vu1_data_mem() + VU1_MEM_SIZE);
    st[way] = vif1_state();
  }
  vif1_set_reference_path(false);
}

// Random data memory, setup, then `words` random data words fed both ways: true when both leave the
// same data memory.
bool sameMemoryBothWays(std::mt19937& rng, const std::vector<u32>& setup, u32 words) {
  std::vector<u32> data(words);
  for (u32& w : data) w = u32(rng());
  std::vector<u8> before(VU1_MEM_SIZE);
  for (std::size_t k = 0; k < before.size(); k += 4) {
    const u32 r = u32(rng());
    std::memcpy(&before[k], &r, 4);
  }
  std::vector<u8> mem[2];
  Vif1State st[2];
  feedBothWays(before, setup, data, mem, st);
  return mem[0] == mem[1];
}

// The shortcuts (whole vectors copied or merged through the mask, data used where it lies) against
// the general loop fed one word at a time, over random formats, masks, modes, cycles and addresses.
TEST_F(GfxTest, UnpackShortcutsMatchTheGeneralLoop) {
  std::mt19937 rng(11);
  auto pick = [&](u32 n) { return u32(rng() % n); };
  for (int round = 0; round < 400; ++round) {
    const bool v4_32 = round % 2 == 0;  // half the cases in the format the shortcuts take
    const u32 vn = v4_32 ? 3 : pick(4), vl = v4_32 ? 0 : (vn == 3 ? pick(4) : pick(3));
    const u32 cl = 1 + pick(4), wl = pick(3) == 0 ? 1 + pick(4) : cl;
    const u32 num = 1 + pick(40), addr = pick(4) == 0 ? 0x3F0 + pick(16) : pick(0x400);
    const bool masked = pick(2), usn = pick(2);
    const u32 mode = pick(3) == 0 ? pick(3) : 0;
    std::vector<u32> setup = {vif_code(VIF_STCYCL, 0, cl | wl << 8), vif_code(VIF_STMOD, 0, mode),
                              vif_code(VIF_STMASK), u32(rng()), vif_code(VIF_STROW), u32(rng()), u32(rng()),
                              u32(rng()), u32(rng()), vif_code(VIF_STCOL), u32(rng()), u32(rng()), u32(rng()),
                              u32(rng()), vif_unpack(vn, vl, num, addr, usn, false, masked)};
    // Enough data for the code, then a MARK that must be read as the next code.
    u32 reads = wl <= cl ? num : (num / wl) * cl + std::min(num % wl, cl);
    u32 bits = vl == 3 ? 16u : (vn + 1) * (32u >> vl);
    std::vector<u32> data((reads * bits + 31) / 32);
    for (u32& w : data) w = u32(rng());
    data.push_back(vif_code(VIF_MARK_CMD, 0, u32(round)));
    std::vector<u8> before(VU1_MEM_SIZE);
    for (u8& b : before) b = u8(rng());
    std::vector<u8> mem[2];
    Vif1State st[2];
    feedBothWays(before, setup, data, mem, st);
    SCOPED_TRACE(::testing::Message() << "round " << round << " vn " << vn << " vl " << vl << " cl " << cl << " wl "
                                      << wl << " num " << num << " addr " << addr << " mode " << mode << " masked "
                                      << masked);
    EXPECT_EQ(st[1].mark, u32(round));
    EXPECT_TRUE(mem[0] == mem[1]);
    EXPECT_EQ(std::memcmp(st[0].row, st[1].row, sizeof st[0].row), 0);
  }
}

// The clusters of a batch: one vector a cycle (WL 1), unmasked, in the plain mode, in every format
// with 8, 16 or 32-bit elements, zero- and sign-extended, with runs of every length around the fast
// paths' steps (one, two, eight at a time; a V3-8 run's last vector with and without a byte after it)
// and CL apart, inside data memory and wrapping past its end, with the AVX2 loops and without: the
// same memory as the general loop, fed whole or word by word.
TEST_F(GfxTest, UnpackOneVectorACycleMatchesTheGeneralLoop) {
  std::mt19937 rng(5);
  u32 cases = 0;
  for (bool wide : {false, true}) {
    vif1_set_wide_path(wide);
    for (u32 vn = 0; vn < 4; ++vn)
      for (u32 vl = 0; vl < 3; ++vl)
        for (bool usn : {false, true})
          for (u32 num : {1u, 2u, 3u, 4u, 5u, 7u, 8u, 9u, 15u, 16u, 17u, 33u, 64u})
            for (u32 cl : {1u, 4u})
              for (u32 addr : {0x10u, 0x3FCu}) {
                const std::vector<u32> setup = {vif_code(VIF_STCYCL, 0, cl | 1u << 8), vif_code(VIF_STMOD, 0, 0),
                                                vif_unpack(vn, vl, num, addr, usn, false, false)};
                const u32 bits = (vn + 1) * (32u >> vl);
                EXPECT_TRUE(sameMemoryBothWays(rng, setup, (num * bits + 31) / 32))
                    << "wide " << wide << " vn " << vn << " vl " << vl << " usn " << usn << " num " << num << " cl "
                    << cl << " addr " << addr;
                ++cases;
              }
  }
  vif1_set_wide_path(true);
  EXPECT_EQ(cases, 2496u);
}

// Masked whole vectors in cycles of four (the 2D batches): runs of every length around the step of
// four, inside data memory and wrapping past its end, against the general loop.
TEST_F(GfxTest, UnpackMaskedCyclesOfFourMatchTheGeneralLoop) {
  std::mt19937 rng(7);
  for (u32 num : {1u, 3u, 4u, 5u, 8u, 12u, 13u, 48u})
    for (u32 addr : {0x0u, 0x1E1u, 0x3FEu, 0x400u - 48u})
      for (u32 mask : {0xC000C000u, 0u, 0xE4E4E4E4u}) {
        const std::vector<u32> setup = {vif_code(VIF_STCYCL, 0, 4 | 4u << 8), vif_code(VIF_STMOD, 0, 0),
                                        vif_code(VIF_STMASK), mask, vif_code(VIF_STROW), 1, 2, 3, 4,
                                        vif_code(VIF_STCOL), 5, 6, 7, 8, vif_unpack(3, 0, num, addr, false, false, true)};
        EXPECT_TRUE(sameMemoryBothWays(rng, setup, num * 4)) << "num " << num << " addr " << addr << " mask " << std::hex << mask;
      }
}

// The VIF codes in a tag's upper half set what they stand for, as the same codes in the data do,
// and a tag that comes while a code still wants data gives it that data.
TEST_F(GfxTest, TagCodesActAsTheSameCodesInData) {
  const u32 irq = 0x80000000u;
  struct Case {
    u32 a, b;
    u32 Vif1State::*field;
    u32 want;
  };
  const Case cases[] = {
      {vif_code(VIF_NOP), vif_code(VIF_NOP, 0, 3), &Vif1State::code, vif_code(VIF_NOP, 0, 3)},
      {vif_code(VIF_STCYCL, 0, 0x0404), vif_code(VIF_NOP), &Vif1State::code, 0},
      {vif_code(VIF_NOP), vif_code(VIF_ITOP_CMD, 0, 5), &Vif1State::itops, 5},
      {vif_code(VIF_ITOP_CMD, 0, 0x3AB), vif_code(VIF_STCYCL, 0, 0x0403), &Vif1State::itops, 0x3AB},
      {vif_code(VIF_ITOP_CMD, 0, 0x3AB), vif_code(VIF_STCYCL, 0, 0x0403), &Vif1State::wl, 4},
      {vif_code(VIF_BASE_CMD, 0, 0x123), vif_code(VIF_OFFSET, 0, 0x1E1), &Vif1State::tops, 0x123},
      {vif_code(VIF_BASE_CMD, 0, 0x123), vif_code(VIF_OFFSET, 0, 0x1E1), &Vif1State::ofst, 0x1E1},
      {vif_code(VIF_STMOD, 0, 2), vif_code(VIF_MARK_CMD, 0, 0x5A5A), &Vif1State::mode, 2},
      {vif_code(VIF_STMOD, 0, 2), vif_code(VIF_MARK_CMD, 0, 0x5A5A), &Vif1State::mark, 0x5A5A},
      {vif_code(VIF_FLUSH), vif_code(VIF_ITOP_CMD, 0, 7) | irq, &Vif1State::itops, 7},
      {vif_code(VIF_STMASK), 0x12345678u, &Vif1State::mask, 0x12345678u},
  };
  for (const Case& c : cases) {
    Vif1State st[2];
    for (int way = 0; way < 2; ++way) {
      vif1_reset();
      feed({vif_code(VIF_BASE_CMD, 0, 0x40), vif_code(VIF_OFFSET, 0, 0x80), vif_code(VIF_STCYCL, 0, 0x0101)});
      const u32 qw[4] = {0x10000000u, 0, c.a, c.b};
      if (way == 0)
        feed({c.a, c.b});
      else
        vif1_feed_qw(qw, true);
      st[way] = vif1_state();
    }
    SCOPED_TRACE(::testing::Message() << std::hex << c.a << " " << c.b);
    EXPECT_EQ(st[1].*c.field, c.want);
    EXPECT_EQ(std::memcmp(&st[0], &st[1], sizeof st[0]), 0);
  }
  // A code's data that a tag brings: STROW's first two words, then the mask that STMASK waits for.
  vif1_reset();
  feed({vif_code(VIF_STROW), 1, 2});
  const u32 row[4] = {0x10000000u, 0, 3, 4};
  vif1_feed_qw(row, true);
  EXPECT_EQ(vif1_state().row[3], 4u);
  feed({vif_code(VIF_STMASK)});
  const u32 mask[4] = {0x10000000u, 0, 0xC000C000u, vif_code(VIF_ITOP_CMD, 0, 9)};
  vif1_feed_qw(mask, true);
  EXPECT_EQ(vif1_state().mask, 0xC000C000u);
  EXPECT_EQ(vif1_state().itops, 9u);
}

TEST_F(GfxTest, DirectSendsGsDataOnPath2) {
  u64 t = giftag(1, true, 0, 2, true, 6);
  feed({vif_code(VIF_NOP), vif_code(VIF_NOP), vif_code(VIF_NOP), vif_code(VIF_DIRECT, 0, 3), u32(t), u32(t >> 32),
        0x51, 0, 10, 20, 30, 40, 0x10, 0x20, 5, 0});
  ASSERT_EQ(gs_rec().regs.size(), 3u);
  EXPECT_EQ(gs_rec().regs[0], (GsWrite{GS_PRIM, 6}));
  EXPECT_EQ(gs_rec().regs[1], (GsWrite{GS_RGBAQ, 10 | 20 << 8 | 30 << 16 | u64(40) << 24 | u64(0x3F800000u) << 32}));
  EXPECT_EQ(gs_rec().regs[2], (GsWrite{GS_XYZ2, 0x10 | 0x20 << 16 | u64(5) << 32}));
  EXPECT_TRUE(gif_path_idle(GIF_PATH2));
}

// PACKED data taken a run at a time gives the GS what the same words give one at a time: the Q of
// each ST in the next RGBAQ, the register list restarting every loop, a tag whose data a second
// DIRECT carries on (cut inside a loop), and the packet after it.
TEST_F(GfxTest, DirectPackedRunsWriteAsWordByWord) {
  const u64 t1 = giftag(3, false, 0, 3, true, 0x16);
  const u64 regs1 = 0x412;  // ST, RGBAQ, XYZF2
  const u64 t2 = giftag(2, true, 0, 2);
  const u64 regs2 = 0xE5;  // XYZ2, A+D
  std::vector<u32> w;
  auto qw = [&w](u32 a, u32 b, u32 c, u32 d) { w.insert(w.end(), {a, b, c, d}); };
  auto direct = [&w](u32 n) { w.insert(w.end(), {vif_code(VIF_NOP), vif_code(VIF_NOP), vif_code(VIF_NOP), vif_code(VIF_DIRECT, 0, n)}); };
  direct(5);  // the tag, the first vertex and the second one's ST
  qw(u32(t1), u32(t1 >> 32), u32(regs1), 0);
  qw(0x3F000000u, 0x3E800000u, 0x40000000u, 0);
  qw(0x11, 0x22, 0x33, 0x44);
  qw(0x100, 0x200, 0x3000, 0x50);
  qw(0x3F000001u, 0x3E800001u, 0x40000001u, 0);
  direct(10);  // the rest of the tag, then the next packet
  qw(0x12, 0x22, 0x33, 0x44);
  qw(0x101, 0x201, 0x3001, 0x8000);
  qw(0x3F000002u, 0x3E800002u, 0x40000002u, 0);
  qw(0x13, 0x22, 0x33, 0x1FF);
  qw(0x102, 0x202, 0x3002, 0x50);
  qw(u32(t2), u32(t2 >> 32), u32(regs2), 0);
  qw(1, 2, 3, 0);
  qw(0x55, 0, GS_SCISSOR_1, 0);
  qw(4, 5, 6, 1u << 15);
  qw(0x66, 0, GS_PRMODECONT, 0);
  std::vector<GsWrite> got[2];
  for (int way = 0; way < 2; ++way) {
    vif1_reset();
    gs_rec().regs.clear();
    if (way == 0) {
      vif1_feed_words(w.data(), u32(w.size()));
    } else {
      for (u32 x : w) vif1_feed_words(&x, 1);
    }
    got[way] = gs_rec().regs;
    EXPECT_TRUE(gif_path_idle(GIF_PATH2));
  }
  ASSERT_EQ(got[0].size(), 14u);
  EXPECT_EQ(got[0], got[1]);
  EXPECT_EQ(got[0][0], (GsWrite{GS_PRIM, 0x16}));
  EXPECT_EQ(got[0][5], (GsWrite{GS_RGBAQ, 0x12 | 0x22 << 8 | 0x33 << 16 | u64(0x44) << 24 | u64(0x40000001u) << 32}));
  EXPECT_EQ(got[0][6], (GsWrite{GS_XYZF3, 0x101 | 0x201 << 16 | u64(0x300) << 32}));
  EXPECT_EQ(got[0][8], (GsWrite{GS_RGBAQ, 0x13 | 0x22 << 8 | 0x33 << 16 | u64(0xFF) << 24 | u64(0x40000002u) << 32}));
  EXPECT_EQ(got[0][9], (GsWrite{GS_XYZF2, 0x102 | 0x202 << 16 | u64(0x300) << 32 | u64(5) << 56}));
  EXPECT_EQ(got[0][11], (GsWrite{GS_SCISSOR_1, 0x55}));
  EXPECT_EQ(got[0][12], (GsWrite{GS_XYZ3, 4 | 5 << 16 | u64(6) << 32}));
}

TEST_F(GfxTest, MpgLoadsMicroMemory) {
  feed({vif_code(VIF_NOP), vif_code(VIF_MPG, 2, 0x10), 1, 2, 3, 4});
  u32 w[4];
  std::memcpy(w, vu1_micro_mem() + 0x10 * 8, 16);
  EXPECT_EQ(w[0], 1u);
  EXPECT_EQ(w[3], 4u);
  // At the top of micro memory the load wraps.
  feed({vif_code(VIF_NOP), vif_code(VIF_MPG, 2, 0x7FF), 5, 6, 7, 8});
  std::memcpy(w, vu1_micro_mem() + 0x7FF * 8, 8);
  EXPECT_EQ(w[0], 5u);
  std::memcpy(w, vu1_micro_mem(), 8);
  EXPECT_EQ(w[0], 7u);
}

TEST_F(GfxTest, VifRegistersOnTheBusAndTheFifo) {
  // The FIFO takes 128-bit stores as four words or two doublewords.
  ee_reg_write32(VIF1_FIFO + 0, vif_code(VIF_STCYCL, 0, 0x0102));
  ee_reg_write32(VIF1_FIFO + 4, vif_code(VIF_ITOP_CMD, 0, 0x2AB));
  ee_reg_write32(VIF1_FIFO + 8, vif_code(VIF_MSKPATH3, 0, 0x8000));
  EXPECT_EQ(ee_reg_read32(VIF1_BASE + VIF_CYCLE), 0u);  // nothing until the quadword is complete
  ee_reg_write32(VIF1_FIFO + 12, 0);
  EXPECT_EQ(ee_reg_read32(VIF1_BASE + VIF_CYCLE), 0x0102u);
  EXPECT_EQ(ee_reg_read32(VIF1_BASE + VIF_ITOPS), 0x2ABu);
  EXPECT_TRUE(ee_reg_read32(GIF_STAT) & GIF_STAT_M3P);
  ee_reg_write64(VIF1_FIFO, u64(vif_code(VIF_MSKPATH3, 0, 0)) << 32);
  ee_reg_write64(VIF1_FIFO + 8, 0);
  EXPECT_FALSE(ee_reg_read32(GIF_STAT) & GIF_STAT_M3P);
  ee_reg_write32(VIF1_BASE + VIF_FBRST, 1);
  EXPECT_EQ(ee_reg_read32(VIF1_BASE + VIF_CYCLE), 0u);
}

}  // namespace
