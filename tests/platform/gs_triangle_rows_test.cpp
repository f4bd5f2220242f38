// The rows a triangle hands to its span loop: first and last pixels, start attributes and steps, on
// every path (the widest build, the narrower ones, the general per-row path) against the reference
// path, record for record; and lists of small triangles drawn on the fastest path against the
// reference one, pixel for pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "platform/gs/gs_triangle.h"
#include "platform/gs_util.h"

using namespace gst;

namespace {

struct Seen {
  gsi::Row row;
  gsi::Attr step;
};
std::vector<Seen> g_seen;

void tap(const gsi::Setup&, const gsi::Row* rows, u32 n, const gsi::Attr& d) {
  for (u32 i = 0; i < n; ++i) g_seen.push_back({rows[i], d});
}

// A register state and the attributes its loop reads.
struct State {
  const char* name;
  u32 need;          // gsi::NEED_*: what the fast paths compute (the reference computes everything)
  bool iip, tme, fst, fge;
  u32 zte_tst;       // depth test (GS_ZTST_*)
  bool zmsk;         // depth not written
  u32 fpsm;
  u32 scanmsk;
  bool alpha_zero;   // blended so that a source alpha of 0 leaves the colour (vertex alphas 0)
  u32 fbmsk = 0;     // frame mask (one leaves the general loop alone but for a source alpha of 0)
};

constexpr State kStates[] = {
    {"flat, nothing read", 0, false, false, false, false, 1, true, GS_PSMCT32, 0, false},
    {"shaded", gsi::NEED_COLOUR, true, false, false, false, 1, true, GS_PSMCT32, 0, false},
    {"shaded, depth", gsi::NEED_COLOUR | gsi::NEED_Z, true, false, false, false, 1, false, GS_PSMCT32, 0, false},
    {"shaded, fogged", gsi::NEED_COLOUR | gsi::NEED_FOG, true, false, false, true, 1, true, GS_PSMCT32, 0, false},
    {"shaded, fogged, depth, ST/Q", gsi::NEED_COLOUR | gsi::NEED_FOG | gsi::NEED_Z | gsi::NEED_STQ, true, true, false,
     true, 3, false, GS_PSMCT32, 0, false},
    {"shaded, depth, ST/Q", gsi::NEED_COLOUR | gsi::NEED_Z | gsi::NEED_STQ, true, true, false, false, 3, false,
     GS_PSMCT32, 0, false},
    {"shaded, fogged, depth", gsi::NEED_COLOUR | gsi::NEED_FOG | gsi::NEED_Z, true, false, false, true, 2, false,
     GS_PSMCT32, 0, false},
    {"shaded, UV", gsi::NEED_COLOUR | gsi::NEED_UV, true, true, true, false, 1, true, GS_PSMCT32, 0, false},
    {"flat, fogged, depth tested, ST/Q", gsi::NEED_FOG | gsi::NEED_Z | gsi::NEED_STQ, false, true, false, true, 2, true,
     GS_PSMCT32, 0, false},
    {"flat, depth, UV", gsi::NEED_Z | gsi::NEED_UV, false, true, true, false, 1, false, GS_PSMCT32, 0, false},
    {"shaded, fogged, depth, UV", gsi::NEED_COLOUR | gsi::NEED_FOG | gsi::NEED_Z | gsi::NEED_UV, true, true, true, true,
     3, false, GS_PSMCT32, 0, false},
    {"flat, ST/Q", gsi::NEED_STQ, false, true, false, false, 1, true, GS_PSMCT32, 0, false},
    {"odd rows only", gsi::NEED_COLOUR | gsi::NEED_FOG | gsi::NEED_Z | gsi::NEED_STQ, true, true, false, true, 3, false,
     GS_PSMCT32, 2, false},
    {"even rows only", gsi::NEED_COLOUR | gsi::NEED_Z | gsi::NEED_UV, true, true, true, false, 3, false, GS_PSMCT32, 3,
     false},
    {"source alpha 0, depth read", gsi::NEED_Z, true, false, false, false, 2, false, GS_PSMCT32, 0, true},
    {"source alpha 0, flat", 0, false, false, false, true, 1, true, GS_PSMCT32, 0, true},
    {"16-bit frame (general loop)", gsi::NEED_ALL, true, true, false, true, 3, false, GS_PSMCT16, 0, false},
    {"frame mask, source alpha 0 (else the general loop)", gsi::NEED_Z, true, false, false, false, 2, false, GS_PSMCT32,
     0, true, 0x00FF00FFu},
};

// Three vertices in 12.4 register units, under a drawing offset and a scissor, and whether any
// row of it is drawn.
struct Tri {
  const char* name;
  bool draws;
  u32 x[3], y[3];
  u32 sc[4] = {0, 255, 0, 191};  // x0, x1, y0, y1
  u32 ofx = 2048 * 16, ofy = 2048 * 16;
};
constexpr u32 P(f32 pixels) { return u32(s32((pixels + 2048.0f) * 16.0f)); }  // at the usual offset

const Tri kTris[] = {
    {"one pixel", true, {P(10), P(11), P(10)}, {P(10), P(10), P(11)}},
    {"inside one pixel", false, {P(10.125f), P(10.875f), P(10.5f)}, {P(10.0625f), P(10.25f), P(10.9375f)}},
    {"a few pixels", true, {P(3.3125f), P(9.5f), P(5.75f)}, {P(7.125f), P(8.0625f), P(12.8125f)}},
    {"a few pixels, long edge right", true, {P(9.5f), P(3.3125f), P(5.75f)}, {P(7.125f), P(8.0625f), P(12.8125f)}},
    {"sliver an eighth wide", true, {P(4.9375f), P(5.0625f), P(5)}, {P(5), P(60), P(120)}},
    {"sliver an eighth high", true, {P(4), P(180), P(250)}, {P(19.9375f), P(20.0625f), P(20)}},
    {"top edge flat", true, {P(20), P(60), P(31.5f)}, {P(40), P(40), P(47.25f)}},
    {"bottom edge flat", true, {P(31.5f), P(20), P(60)}, {P(33.75f), P(40), P(40)}},
    {"vertices on sample points", true, {P(0), P(16), P(8)}, {P(0), P(0), P(16)}},
    // Upright edges on whole pixels over heights that are no power of two (75 and 77 sixteenths):
    // a row's first pixel, or the first past it, is a quotient that is a whole number exactly.
    {"an upright long edge on whole pixels", true, {P(7), P(20), P(7)}, {P(10), P(12), P(14.6875f)}},
    {"an upright upper edge on whole pixels", true, {P(15), P(15), P(2)}, {P(10), P(14.6875f), P(20)}},
    {"an upright lower edge on whole pixels", true, {P(5), P(31), P(31)}, {P(10), P(14.6875f), P(19.5f)}},
    // Nine to 24 rows: blocks of eight, the last one full or of a few rows.
    {"thirteen rows, a quad's lower half", true, {P(13.5f), P(45.25f), P(45.25f)}, {P(100), P(100), P(112.75f)}},
    {"sixteen rows from the scissor's first", true, {P(30.5f), P(2.25f), P(40)}, {P(0), P(12), P(21)},
     {0, 255, 5, 191}},
    {"seventeen rows", true, {P(2.75f), P(40), P(9)}, {P(3.5f), P(11), P(20.25f)}},
    {"24 rows, long edge right", true, {P(60.25f), P(21), P(33.5f)}, {P(0.5f), P(9.75f), P(24.25f)}},
    {"covers the scissor (many batches)", true, {P(-100), P(400), P(100.5f)}, {P(-50), P(20.25f), P(300)},
     {0, 127, 0, 99}},
    {"clipped by an odd scissor", true, {P(-4.5f), P(90.25f), P(60.75f)}, {P(3.1875f), P(12), P(99.5f)},
     {7, 81, 9, 77}},
    {"left of and above the frame", true, {P(-30.5f), P(20.75f), P(-5)}, {P(-10.25f), P(5.5f), P(40.125f)}},
    {"wholly left of the scissor", false, {P(-30.5f), P(-2.75f), P(-5)}, {P(-10.25f), P(5.5f), P(40.125f)}},
    {"collinear", false, {P(1), P(5), P(9)}, {P(2), P(6), P(10)}},
    {"one row of y", false, {P(1), P(50), P(9)}, {P(7), P(7), P(7)}},
    {"two vertices the same", false, {P(4), P(4), P(30)}, {P(4), P(4), P(30)}},
    {"register extremes, no offset", true, {0, 0xFFFF, 0x4000}, {0, 0x8000, 0xFFFF}, {1984, 2047, 1990, 2047}, 0, 0},
    {"a corner at the scissor's far end", true, {0x7FF0, 0xFFFF, 0x10}, {0x7F00, 0xFFF7, 0xFFFF},
     {2000, 2047, 1990, 2047}, 0, 0},
    {"vertices 2048 pixels out", true, {0, 0xFFFF, 0x8400}, {0, 0x2000, 0xFFFF}, {0, 63, 0, 40}},
};

// Draws the triangle under the state with its vertices' attributes from seed, and returns what the
// span loop was handed.
// The registers of the state, with the drawing offset and scissor of t, on a path; the tap on.
void begin(const State& st, const Tri& t, bool reference, u32 lanes) {
  gs_reset();
  gs_set_reference_path(reference);
  gs_set_span_lanes(lanes);
  gs_write_reg(GS_FRAME_1, gs_frame(0, 4, st.fpsm, st.fbmsk));
  gs_write_reg(GS_ZBUF_1, gs_zbuf(64, GS_PSMZ32, st.zmsk));
  gs_write_reg(GS_XYOFFSET_1, gs_xyoffset(t.ofx, t.ofy));
  gs_write_reg(GS_SCISSOR_1, gs_scissor(t.sc[0], t.sc[1], t.sc[2], t.sc[3]));
  gs_write_reg(GS_TEST_1, st.alpha_zero ? gs_test(1, GS_ATST_GEQUAL, 0x40, GS_AFAIL_FB_ONLY, 0, 0, 1, st.zte_tst)
                                        : gs_test(0, 0, 0, 0, 0, 0, 1, st.zte_tst));
  gs_write_reg(GS_ALPHA_1, gs_alpha(0, 1, 0, 1));
  gs_write_reg(GS_PRMODECONT, 1);
  gs_write_reg(GS_COLCLAMP, 1);
  gs_write_reg(GS_SCANMSK, st.scanmsk);
  gs_write_reg(GS_FOGCOL, 0x102030);
  gs_write_reg(GS_TEX0_1, gs_tex0(4096, 1, GS_PSMCT32, 6, 6, 1, 0));
  gs_write_reg(GS_TEX1_1, gs_tex1(0, 0, 1, 1, 0, 0, 0));
  gs_write_reg(GS_CLAMP_1, 0);
  gs_write_reg(GS_PRIM, gs_prim(GS_PRIM_TRIANGLE, st.iip, st.tme, st.fge, st.alpha_zero, 0, st.fst));
  g_seen.clear();
  gsi::g_row_tap = tap;
}

// The rows handed over since begin; back to the usual path.
std::vector<Seen> end() {
  gsi::g_row_tap = nullptr;
  gs_set_reference_path(false);
  gs_set_span_lanes(16);
  return std::move(g_seen);
}

std::vector<Seen> rows_of(const State& st, const Tri& t, u32 seed, bool reference, u32 lanes) {
  begin(st, t, reference, lanes);
  Rng r{seed * 2654435761u + 99u};
  // From seed 4 on the vertices take their attributes' extremes, where a row's start, a hair off
  // the extreme, must still round down. Seed 7 also gives one vertex an S that is not a number and
  // another an infinite T, as the registers may hold them.
  const bool extremes = seed >= 4;
  for (int k = 0; k < 3; ++k) {
    const u32 c = extremes ? (r.next() & 0x01010101u) * 0xFF : r.next();
    // Q from tiny to large; S and T beyond the texture both ways; depth anywhere in 32 bits.
    const f32 q = k == 1 && seed % 3 == 0 ? 1e-6f : 0.02f + f32(r.below(4000)) / 200.0f;
    gs_write_reg(GS_RGBAQ, gs_rgbaq(c & 0xFF, c >> 8 & 0xFF, c >> 16 & 0xFF, st.alpha_zero ? 0 : c >> 24, q));
    f32 sv = (f32(r.below(4000)) / 500.0f - 4.0f) * q;
    f32 tv = (f32(r.below(4000)) / 500.0f - 4.0f) * q;
    if (seed == 7 && k == 1) sv = std::numeric_limits<f32>::quiet_NaN();
    if (seed == 7 && k == 2) tv = -std::numeric_limits<f32>::infinity();
    gs_write_reg(GS_ST, gs_st(sv, tv));
    gs_write_reg(GS_UV, gs_uv(r.below(1u << 14), r.below(1u << 14)));
    gs_write_reg(GS_FOG, gs_fog(extremes ? r.below(2) * 255 : r.below(256)));
    const u32 z = extremes ? (r.chance(50) ? 0 : ~0u) : seed % 2 ? r.next() : r.below(1u << 24);
    gs_write_reg(GS_XYZ2, gs_xyz(t.x[k], t.y[k], z));
  }
  return end();
}

// The fields of a start or a step the loop reads under need (a flat triangle's colour always).
std::string differs(const gsi::Attr& a, const gsi::Attr& b, u32 need, bool flat) {
  std::string out;
  auto field = [&](const char* name, const void* x, const void* y, size_t n) {
    if (std::memcmp(x, y, n)) out += std::string(" ") + name;
  };
  if ((need & gsi::NEED_COLOUR) || flat) {
    field("r", &a.r, &b.r, 4), field("g", &a.g, &b.g, 4), field("b", &a.b, &b.b, 4), field("a", &a.a, &b.a, 4);
  }
  if (need & gsi::NEED_FOG) field("fog", &a.f, &b.f, 4);
  if (need & gsi::NEED_Z) field("z", &a.z, &b.z, 8);
  if (need & gsi::NEED_STQ) field("s", &a.s, &b.s, 4), field("t", &a.t, &b.t, 4), field("q", &a.q, &b.q, 4);
  if (need & gsi::NEED_UV) field("u", &a.us, &b.us, 8), field("v", &a.vs, &b.vs, 8);
  return out;
}

// want and got row for row: pixels, and the start and step fields read; whole: every byte of the
// records (paths that compute the same fields).
void expect_same(const std::vector<Seen>& want, const std::vector<Seen>& got, u32 need, bool flat, bool whole,
                 const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what << ": rows";
  for (size_t i = 0; i < want.size(); ++i) {
    const gsi::Row &w = want[i].row, &g = got[i].row;
    ASSERT_TRUE(w.y == g.y && w.x0 == g.x0 && w.x1 == g.x1)
        << what << ": row " << i << " is y " << g.y << " [" << g.x0 << ", " << g.x1 << "), not y " << w.y << " ["
        << w.x0 << ", " << w.x1 << ")";
    const std::string start = whole && std::memcmp(&w.a, &g.a, sizeof w.a) ? " (bytes)" : differs(w.a, g.a, need, flat);
    const std::string step =
        whole && std::memcmp(&want[i].step, &got[i].step, sizeof(gsi::Attr)) ? " (bytes)"
                                                                             : differs(want[i].step, got[i].step, need, flat);
    ASSERT_TRUE(start.empty() && step.empty())
        << what << ": row " << i << " (y " << w.y << ") starts differ in" << start << ", steps in" << step;
  }
}

TEST(GsTriangleRows, EveryPathHandsTheReferenceRows) {
  // Each state (one for each set of attributes a loop reads, the scan masks, the loop for a source
  // alpha of 0 and the general loop) on each triangle, with a few sets of vertex attributes: the rows
  // of the widest build, of the narrower ones and of the reference path, which divides every row
  // and computes every attribute.
  for (const State& st : kStates)
    for (const Tri& t : kTris)
      for (u32 seed = 1; seed <= 7; ++seed) {
        const std::string what = std::string(st.name) + ", " + t.name + ", seed " + std::to_string(seed);
        const std::vector<Seen> want = rows_of(st, t, seed, true, 16);
        if (!st.scanmsk) {
          ASSERT_EQ(!want.empty(), t.draws) << what << ": rows drawn";
        }
        const std::vector<Seen> wide = rows_of(st, t, seed, false, 16);
        expect_same(want, wide, st.need, !st.iip, false, what + ", widest");
        for (u32 lanes : {8u, 4u})
          expect_same(wide, rows_of(st, t, seed, false, lanes), st.need, !st.iip, true,
                      what + ", " + std::to_string(lanes) + " lanes against the widest");
      }
}

// The vertices of a packet's loop of ST, RGBAQ and XYZF2 (its Q in the ST quadword, XYZF3 with the
// ADC bit set), three quadwords each.
struct PackedVertex {
  u32 w[12];
};

// The packet's vertices drawn as the GIF hands them to the GS at once, or one register at a time.
std::vector<Seen> list_rows(const State& st, const std::vector<PackedVertex>& vs, bool packed, bool reference,
                            u32 lanes) {
  begin(st, Tri{}, reference, lanes);
  if (packed) {
    gs_write_packed_vertices(reinterpret_cast<const u8*>(vs.data()), u32(vs.size()));
  } else {
    for (const PackedVertex& v : vs) {
      f32 q;
      std::memcpy(&q, &v.w[2], 4);
      gs_write_reg(GS_ST, u64(v.w[0]) | u64(v.w[1]) << 32);
      gs_write_reg(GS_RGBAQ, gs_rgbaq(v.w[4], v.w[5], v.w[6], v.w[7], q));
      gs_write_reg(v.w[11] >> 15 & 1 ? GS_XYZF3 : GS_XYZF2,
                   gs_xyzf(v.w[8] & 0xFFFF, v.w[9] & 0xFFFF, v.w[10] >> 4 & 0xFFFFFF, v.w[11] >> 4 & 0xFF));
    }
  }
  return end();
}

TEST(GsTriangleRows, ListsHandTheReferenceRows) {
  // Every triangle of the table that has the usual offset and scissor in one list, handed over at
  // once (each triangle's planes and first edges worked out before the one before it is drawn,
  // from the first triangle on), against the same vertices register by register on the reference
  // path; some triangles are only queued (ADC), and their rows must not appear. Under the states
  // blended for a source alpha of 0, every third triangle has alphas and goes to the other loop
  // (the general one under a frame mask), between triangles of the alpha-0 loop.
  const Tri usual{};
  for (const State& st : kStates)
    for (u32 seed = 1; seed <= 4; ++seed) {
      Rng r{seed * 7919u + 5u};
      std::vector<PackedVertex> vs;
      u32 n = 0;
      for (const Tri& t : kTris) {
        if (t.ofx != usual.ofx || t.ofy != usual.ofy || std::memcmp(t.sc, usual.sc, sizeof t.sc)) continue;
        const bool queued = ++n % 4 == seed % 4, alpha = !st.alpha_zero || n % 3 == 0;
        for (int k = 0; k < 3; ++k) {
          const f32 q = k == 1 && seed % 2 ? 1e-6f : 0.02f + f32(r.below(4000)) / 200.0f;
          const f32 s = (f32(r.below(4000)) / 500.0f - 4.0f) * q, tt = (f32(r.below(4000)) / 500.0f - 4.0f) * q;
          const u32 c = seed >= 3 ? (r.next() & 0x01010101u) * 0xFF : r.next();
          PackedVertex v{};
          std::memcpy(&v.w[0], &s, 4);
          std::memcpy(&v.w[1], &tt, 4);
          std::memcpy(&v.w[2], &q, 4);
          v.w[4] = c & 0xFF, v.w[5] = c >> 8 & 0xFF, v.w[6] = c >> 16 & 0xFF, v.w[7] = !alpha ? 0 : st.alpha_zero ? c >> 24 | 1 : c >> 24;
          v.w[8] = t.x[k], v.w[9] = t.y[k], v.w[10] = (r.next() & 0xFFFFFF) << 4;
          v.w[11] = r.below(256) << 4 | (k == 2 && queued ? 0x8000u : 0);
          vs.push_back(v);
        }
      }
      const std::string what = std::string(st.name) + ", seed " + std::to_string(seed);
      const std::vector<Seen> want = list_rows(st, vs, false, true, 16);
      ASSERT_FALSE(want.empty()) << what;
      const std::vector<Seen> wide = list_rows(st, vs, true, false, 16);
      expect_same(want, wide, st.need, !st.iip, false, what + ", widest, at once");
      expect_same(wide, list_rows(st, vs, false, false, 16), st.need, !st.iip, true,
                  what + ", widest, register by register against at once");
      for (u32 lanes : {8u, 4u})
        expect_same(wide, list_rows(st, vs, true, false, lanes), st.need, !st.iip, true,
                    what + ", " + std::to_string(lanes) + " lanes at once against the widest");
    }
}

TEST(GsTriangleRows, ListsDrawingOnTheirOwnTextureSeeEachOthersPixels) {
  // Small textured triangles in one list, drawn into the memory of the texture they sample, each
  // sampling where the one before it drew: every triangle's texels must be those the triangles
  // before it left, as on the reference path, however the list's rows are handed to the loop.
  const State st{"shaded, ST/Q", gsi::NEED_COLOUR | gsi::NEED_STQ, true, true, false, false, 1, true, GS_PSMCT32, 0,
                 false};
  for (u32 seed = 1; seed <= 4; ++seed) {
    std::vector<u8> memory[2];
    for (bool reference : {true, false}) {
      begin(st, Tri{}, reference, 16);
      gs_write_reg(GS_FRAME_1, gs_frame(4096 / 32, 1, GS_PSMCT32));  // on the texture, as wide
      u8* const m = gs_local_memory();
      Rng r{seed * 40503u + 17u};
      for (u32 i = 0; i < GS_LOCAL_MEMORY_SIZE / 4; ++i) {
        const u32 v = r.next();
        std::memcpy(m + i * 4, &v, 4);
      }
      // Triangles of a few rows along a diagonal, each mapped onto the pixels of the one before.
      std::vector<PackedVertex> vs;
      for (u32 k = 0; k < 14; ++k) {
        const f32 x = 4.0f + 3.0f * f32(k), y = 3.0f + 2.0f * f32(k);
        const f32 corner[3][2] = {{0.25f, 0.5f}, {7.5f, 1.75f}, {2.0f, 6.5f + f32(k % 3)}};
        for (const auto& c : corner) {
          PackedVertex v{};
          const f32 q = 1.0f, sv = (x + c[0] - 3.0f) / 64.0f, tv = (y + c[1] - 2.0f) / 64.0f;
          std::memcpy(&v.w[0], &sv, 4);
          std::memcpy(&v.w[1], &tv, 4);
          std::memcpy(&v.w[2], &q, 4);
          const u32 rgba = r.next();
          v.w[4] = rgba & 0xFF, v.w[5] = rgba >> 8 & 0xFF, v.w[6] = rgba >> 16 & 0xFF, v.w[7] = rgba >> 24;
          v.w[8] = P(x + c[0]), v.w[9] = P(y + c[1]), v.w[10] = 0;
          vs.push_back(v);
        }
      }
      gs_write_packed_vertices(reinterpret_cast<const u8*>(vs.data()), u32(vs.size()));
      end();
      memory[reference ? 0 : 1] = local_memory_copy();
    }
    const size_t at = first_difference(memory[0], memory[1]);
    EXPECT_EQ(at, memory[0].size()) << "seed " << seed << ": local memory differs first at byte 0x" << std::hex << at;
  }
}

// The local memory left with the widest loops (memory[1]) and the AVX2 ones (memory[2]) against the
// reference path's (memory[0]).
void expect_as_reference(const std::vector<u8> (&memory)[3], const std::string& what) {
  for (u32 path = 1; path < 3; ++path) {
    const size_t at = first_difference(memory[0], memory[path]);
    EXPECT_EQ(at, memory[0].size()) << what << ", " << (path == 2 ? 8 : 16) << " lanes: local memory differs first at byte 0x"
                                    << std::hex << at;
  }
}

TEST(GsTriangleRows, ListsOfSmallTrianglesDrawTheReferencePixels) {
  // Lists of small textured triangles under the usual state of 3D scenes (depth test and write,
  // blending, the alpha test), whose rows go to their loop in pairs queued across triangles, mixed
  // with taller triangles and ones of alpha 0 that go their own ways, overlapping each other, some
  // clipped by the scissor or only queued: the whole local memory must come out as on the reference
  // path, bit for bit, under each variant of the state, with the widest loops and with the AVX2 ones.
  struct Case {
    const char* name;
    u32 zpsm, ztst, clamp, linear, iip, fge, scanmsk, tme = 1;
  };
  const Case cases[] = {
      {"bilinear, 16-bit depth, fog", GS_PSMZ16, 2, 0, 1, 1, 1, 0},
      {"bilinear, 32-bit depth, clamped", GS_PSMZ32, 3, 1, 1, 1, 0, 0},
      {"point sampled, flat colour", GS_PSMZ16, 2, 0, 0, 0, 1, 0},
      {"bilinear, odd rows only", GS_PSMZ24, 2, 1, 1, 1, 1, 3},
      {"untextured, fog", GS_PSMZ16, 2, 0, 0, 1, 1, 0, 0},
  };
  for (const Case& c : cases)
    for (u32 seed = 1; seed <= 3; ++seed) {
      std::vector<u8> memory[3];  // reference, 16 lanes, 8 lanes
      for (u32 path = 0; path < 3; ++path) {
        const bool reference = path == 0;
        // The table's registers for the case, with no tap: the rows go their fastest way.
        const State st{c.name, 0, bool(c.iip), bool(c.tme), false, bool(c.fge), c.ztst, false, GS_PSMCT32, c.scanmsk, false};
        Tri area{};
        area.sc[0] = 3, area.sc[1] = 250, area.sc[2] = 2, area.sc[3] = 180;
        begin(st, area, reference, path == 2 ? 8 : 16);
        gsi::g_row_tap = nullptr;
        gs_write_reg(GS_ZBUF_1, gs_zbuf(64, c.zpsm));
        gs_write_reg(GS_TEST_1, gs_test(1, GS_ATST_GEQUAL, 0x20, GS_AFAIL_FB_ONLY, 0, 0, 1, c.ztst));
        gs_write_reg(GS_TEX1_1, gs_tex1(0, 0, c.linear, c.linear, 0, 0, 0));
        gs_write_reg(GS_CLAMP_1, c.clamp);
        gs_write_reg(GS_PRIM, gs_prim(GS_PRIM_TRIANGLE, c.iip, c.tme, c.fge, 1, 0, 0));
        u8* const m = gs_local_memory();
        Rng r{seed * 48271u + 3u};
        for (u32 i = 0; i < GS_LOCAL_MEMORY_SIZE / 4; ++i) {
          const u32 v = r.next();
          std::memcpy(m + i * 4, &v, 4);
        }
        // Lists of up to a hundred triangles: most of a few pixels, every tenth up to forty rows
        // tall, every seventh of alpha 0, some only queued, every eleventh with an S or T that is
        // not a number or infinite (its rows then come another way, after the pairs queued before),
        // every ninth with its texel row the same along each of its rows (two vertices on one row
        // with the same T, and one Q) and over the one before, whose rows go to the loop taking rows.
        for (u32 list = 0; list < 6; ++list) {
          std::vector<PackedVertex> vs;
          const u32 n = 20 + r.below(80);
          f32 last_x = 0.0f, last_y = 0.0f;
          for (u32 i = 0; i < n; ++i) {
            const bool clear = i % 7 == 6, queued = r.chance(5);
            const bool fixed_row = i % 9 == 4;
            const f32 size = i % 10 == 9 ? 40.0f : clear ? 7.0f : 1.0f + f32(r.below(90)) / 10.0f;
            // Crowded: they overlap.
            const f32 x = fixed_row ? last_x - 2.0f : f32(r.below(48)) - 4.0f, y = fixed_row ? last_y - 1.0f : f32(r.below(40)) - 4.0f;
            last_x = x, last_y = y;
            f32 q = 0.5f + f32(r.below(1000)) / 500.0f, tv = 0.0f;
            for (int k = 0; k < 3; ++k) {
              if (!fixed_row) q = 0.5f + f32(r.below(1000)) / 500.0f;
              f32 sv = f32(r.below(3000)) / 1000.0f * q - 0.5f * q;
              if (!fixed_row || k != 1) tv = f32(r.below(3000)) / 1000.0f * q - 0.5f * q;
              if (i % 11 == 5 && k == 1) {
                if (list & 1)
                  sv = std::numeric_limits<f32>::infinity();
                else
                  tv = std::numeric_limits<f32>::quiet_NaN();
              }
              PackedVertex v{};
              std::memcpy(&v.w[0], &sv, 4);
              std::memcpy(&v.w[1], &tv, 4);
              std::memcpy(&v.w[2], &q, 4);
              const u32 rgba = r.next();
              v.w[4] = rgba & 0xFF, v.w[5] = rgba >> 8 & 0xFF, v.w[6] = rgba >> 16 & 0xFF;
              v.w[7] = clear ? 0 : rgba >> 24;
              if (fixed_row) {  // (x, y), (x + 6, y), (x + 12, y + 7), a little off the pixels
                v.w[8] = P(x + 6.0f * f32(k) + 0.25f);
                v.w[9] = P(y + (k == 2 ? 7.0f : 0.0f) + 0.375f);
              } else {
                v.w[8] = P(x + f32(r.below(u32(size * 16))) / 16.0f);
                v.w[9] = P(y + f32(r.below(u32(size * 16))) / 16.0f);
              }
              // Alpha 0 nearest: drawn after a triangle over it, in place of before, it would show.
              v.w[10] = (clear ? 0xF000 + r.below(0x800) : 0x8000 + r.below(0x1000)) << 4;
              v.w[11] = r.below(256) << 4 | (k == 2 && queued ? 0x8000u : 0);
              vs.push_back(v);
            }
          }
          gs_write_packed_vertices(reinterpret_cast<const u8*>(vs.data()), u32(vs.size()));
        }
        end();
        memory[path] = local_memory_copy();
      }
      expect_as_reference(memory, std::string(c.name) + ", seed " + std::to_string(seed));
    }
}

TEST(GsTriangleRows, SmallTrianglesReadingNeighbouringTexelsDrawTheReferencePixels) {
  // A far floor's triangles of half a pixel to four pixels, a grid of them in a list, bilinear
  // through S/T/Q at a few texels a pixel or less, so that a pair of rows reads only a few texels of
  // two or three texel rows: with the texture repeated across its last column and row, clamped at
  // both ends, clamped to a region, a texture of four texels by one, and steps from an eighth of a
  // texel to two texels a pixel. The whole local memory must come out as on the reference path.
  struct Case {
    const char* name;
    u32 tw, th;  // log2 of the texture's size
    u64 clamp;
    f32 scale, u0, v0;  // texels a pixel, and the texel at the grid's corner
  };
  const Case cases[] = {
      {"half a texel a pixel", 6, 6, gs_clamp(GS_REPEAT, GS_REPEAT, 0, 0, 0, 0), 0.5f, 3.25f, 5.5f},
      {"repeated across the last column and row", 6, 6, gs_clamp(GS_REPEAT, GS_REPEAT, 0, 0, 0, 0), 0.6f, 45.0f, 50.0f},
      {"clamped at both ends", 6, 6, gs_clamp(GS_CLAMP, GS_CLAMP, 0, 0, 0, 0), 1.6f, -6.0f, -4.0f},
      {"clamped to a region", 6, 6, gs_clamp(GS_REGION_CLAMP, GS_REGION_CLAMP, 5, 40, 3, 20), 1.0f, 0.0f, 0.0f},
      {"four texels by one", 2, 0, gs_clamp(GS_REPEAT, GS_REPEAT, 0, 0, 0, 0), 0.4f, 0.5f, 0.0f},
      {"an eighth of a texel a pixel", 8, 8, gs_clamp(GS_REPEAT, GS_REPEAT, 0, 0, 0, 0), 0.125f, 250.0f, 100.0f},
      {"two texels a pixel", 6, 6, gs_clamp(GS_REPEAT, GS_REPEAT, 0, 0, 0, 0), 2.0f, 1.0f, 2.0f},
  };
  for (const Case& c : cases) {
    std::vector<u8> memory[3];  // reference, 16 lanes, 8 lanes
    for (u32 path = 0; path < 3; ++path) {
      const State st{c.name, 0, true, true, false, true, GS_ZTST_GEQUAL, false, GS_PSMCT32, 0, false};
      Tri area{};
      area.sc[0] = 1, area.sc[1] = 60, area.sc[2] = 1, area.sc[3] = 44;
      begin(st, area, path == 0, path == 2 ? 8 : 16);
      gsi::g_row_tap = nullptr;
      gs_write_reg(GS_ZBUF_1, gs_zbuf(64, GS_PSMZ24));
      gs_write_reg(GS_TEST_1, gs_test(1, GS_ATST_GEQUAL, 0x20, GS_AFAIL_FB_ONLY, 0, 0, 1, GS_ZTST_GEQUAL));
      gs_write_reg(GS_TEX0_1, gs_tex0(4096, std::max(1u, (1u << c.tw) / 64), GS_PSMCT32, c.tw, c.th, 1, 0));
      gs_write_reg(GS_CLAMP_1, c.clamp);
      gs_write_reg(GS_PRIM, gs_prim(GS_PRIM_TRIANGLE, 1, 1, 1, 1, 0, 0));
      u8* const m = gs_local_memory();
      Rng r{c.tw * 131u + c.th * 17u + u32(c.scale * 64.0f)};
      for (u32 i = 0; i < GS_LOCAL_MEMORY_SIZE / 4; ++i) {
        const u32 v = r.next();
        std::memcpy(m + i * 4, &v, 4);
      }
      // Cells of 4 x 3.5 pixels, a triangle in each at a random corner inside it.
      std::vector<PackedVertex> vs;
      const f32 texw = f32(1u << c.tw), texh = f32(1u << c.th);
      for (u32 i = 0; i < 16 * 13; ++i) {
        const f32 size = 0.5f + f32(r.below(36)) / 10.0f;
        const f32 x = 4.0f * f32(i % 16) + f32(r.below(64)) / 16.0f, y = 3.5f * f32(i / 16) + f32(r.below(56)) / 16.0f;
        const f32 xs[3] = {x, x + size * f32(r.below(17)) / 16.0f, x + size * f32(r.below(17)) / 16.0f};
        const f32 ys[3] = {y, y + size * f32(r.below(17)) / 16.0f, y + size};
        for (int k = 0; k < 3; ++k) {
          PackedVertex v{};
          const f32 q = 0.8f + f32(r.below(450)) / 1000.0f;
          const f32 sv = (c.u0 + c.scale * xs[k]) / texw * q, tv = (c.v0 + c.scale * ys[k]) / texh * q;
          std::memcpy(&v.w[0], &sv, 4);
          std::memcpy(&v.w[1], &tv, 4);
          std::memcpy(&v.w[2], &q, 4);
          const u32 rgba = r.next();
          v.w[4] = rgba & 0xFF, v.w[5] = rgba >> 8 & 0xFF, v.w[6] = rgba >> 16 & 0xFF, v.w[7] = 0x40 + (rgba >> 24) % 0x40;
          // Depth near the top of the 24-bit range: over random memory most pixels pass, some fail.
          v.w[8] = P(xs[k]), v.w[9] = P(ys[k]), v.w[10] = (0xE00000 + r.below(0x200000)) << 4;
          v.w[11] = r.below(256) << 4;
          vs.push_back(v);
        }
      }
      gs_write_packed_vertices(reinterpret_cast<const u8*>(vs.data()), u32(vs.size()));
      end();
      memory[path] = local_memory_copy();
    }
    expect_as_reference(memory, c.name);
  }
}

}  // namespace

TEST(GsTriangleRows, TheLitPickOfSixteenKeepsExactlyTheTrianglesThatDraw) {
  // Triangles of a quarter pixel to five pixels, their corners on sixteenths, half pixels and
  // sample points alike (edges through sample points, flat tops and bottoms, corners on rows, some
  // collinear or with two corners the same), in lists of 1 to 16, some with their draw flag unset:
  // each one the reference path draws a pixel of must be picked, and of those within three pixel
  // columns and rows, each it draws none of must not.
  if (!gsi::cpu_has_avx2()) GTEST_SKIP() << "no AVX2";
  Rng r{2024};
  const State& st = kStates[0];
  for (u32 list = 0; list < 300; ++list) {
    const u32 n = 1 + list % 16;
    gsi::Vertex v[48];
    bool flag[48] = {};
    u32 reg[48][2];
    bool draws[16], flagged[16], small[16];
    // The reference path's rows of each triangle, drawn alone.
    begin(st, Tri{}, true, 16);
    for (u32 t = 0; t < n; ++t) {
      const u32 bx = 16 * (10 + r.below(40)), by = 16 * (10 + r.below(30)), size = 4 + r.below(77);
      const u32 grid = r.pick({1u, 1u, 4u, 8u, 16u});
      s32 x[3], y[3];
      for (u32 k = 0; k < 3; ++k) {
        x[k] = s32(bx + r.below(size) / grid * grid);
        y[k] = s32(by + r.below(size) / grid * grid);
        if (k == 2 && r.chance(5)) x[2] = 2 * x[1] - x[0], y[2] = 2 * y[1] - y[0];  // collinear
        if (k == 2 && r.chance(5)) x[2] = x[0], y[2] = y[0];
        if (k == 1 && r.chance(10)) y[1] = y[0];
        reg[3 * t + k][0] = u32(x[k]) + 2048 * 16, reg[3 * t + k][1] = u32(y[k]) + 2048 * 16;
        v[3 * t + k].x = x[k], v[3 * t + k].y = y[k];
      }
      flagged[t] = flag[3 * t + 2] = !r.chance(10);
      flag[3 * t] = flag[3 * t + 1] = r.chance(50);  // read from the last vertex alone
      const size_t before = g_seen.size();
      for (u32 k = 0; k < 3; ++k) gs_write_reg(GS_XYZ2, gs_xyz(reg[3 * t + k][0], reg[3 * t + k][1], 0));
      draws[t] = g_seen.size() > before;
      auto first = [](s32 c) { return (c + 15) >> 4; };  // the first pixel at or past c
      const s32 cols = first(std::max({x[0], x[1], x[2]})) - first(std::min({x[0], x[1], x[2]}));
      const s32 rows = first(std::max({y[0], y[1], y[2]})) - first(std::min({y[0], y[1], y[2]}));
      small[t] = cols <= 3 && rows <= 3;
    }
    end();
    for (u32 lanes : {16u, 8u}) {
      if (lanes == 16 && !gsi::cpu_has_avx512()) continue;
      gsi::ListOrder order;
      const u32 lit = lanes == 16 ? gsi::lit_triangles_x(v, flag, n) : gsi::lit_triangles_8(v, flag, n, &order);
      // The AVX2 pick's ordering and bounds of each triangle it picks: its corners by y (equal y in
      // their order), twice its signed area in 64 bits, its rows, the columns marked, and whether a
      // pixel column lies between its corners.
      for (u32 t = 0; lanes == 8 && t < n; ++t) {
        if (!(lit >> t & 1)) continue;
        u32 k[3] = {0, 1, 2};
        auto by = [&](u32 i) { return v[3 * t + k[i]].y; };
        for (auto [i, j] : {std::pair{0, 1}, {1, 2}, {0, 1}})
          if (by(j) < by(i)) std::swap(k[i], k[j]);
        const s64 x0 = v[3 * t + k[0]].x, y0 = by(0), x1 = v[3 * t + k[1]].x, y1 = by(1), x2 = v[3 * t + k[2]].x,
                  y2 = by(2);
        const s64 xmin = std::min({x0, x1, x2}), xmax = std::max({x0, x1, x2});
        const std::string at = "list " + std::to_string(list) + ", triangle " + std::to_string(t);
        EXPECT_EQ(u32(order.order[t]), k[0] | k[1] << 8 | k[2] << 16) << at;
        EXPECT_EQ(order.area[t], (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0)) << at;
        EXPECT_EQ(order.ry0[t], s32((y0 + 15) >> 4)) << at;
        EXPECT_EQ(order.ry1[t], s32((y2 + 15) >> 4)) << at;
        EXPECT_EQ(order.bx0[t], s32(xmin >> 4)) << at;
        EXPECT_EQ(order.bx1[t], s32((xmax >> 4) + 2)) << at;
        EXPECT_EQ(order.no_column >> t & 1, u32(((xmin + 15) >> 4) >= ((xmax + 15) >> 4))) << at;
      }
      ASSERT_EQ(lit >> n, 0u) << "list " << list << ", " << lanes << " lanes: bits past the list";
      for (u32 t = 0; t < n; ++t) {
        const bool want = flagged[t] && draws[t], got = lit >> t & 1;
        if (want || small[t] || !flagged[t]) {
          ASSERT_EQ(got, want) << "list " << list << ", " << lanes << " lanes, triangle " << t << " (" << v[3 * t].x << ", "
                               << v[3 * t].y << "), (" << v[3 * t + 1].x << ", " << v[3 * t + 1].y << "), (" << v[3 * t + 2].x
                               << ", " << v[3 * t + 2].y << "): " << (flagged[t] ? "" : "unflagged, ")
                               << (draws[t] ? "draws" : "draws nothing");
        }
      }
    }
  }
}
