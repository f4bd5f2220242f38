// A triangle's attribute planes, their steps and its rows in AVX-512, the same records as the plain
// path of draw_triangle (gs_raster.cpp) bit for bit:
// - the planes' steps are the same differences, products and divisions by the determinant, eight
//   planes to a register (Q, the ninth, with both its steps in one more);
// - a row's first pixel and the first one past it, ceil(n / d) of integers, come for eight rows at
//   once from a division in doubles: coordinates are differences of 16-bit values, so |n| < 2^36 and
//   0 < d < 2^22 are exact there, and a quotient that is not a whole number lies at least 1 / d from
//   one while its rounding moves it by at most |n| / d 2^-53 < 1 / d: its ceiling is the exact one;
// - a row's start attributes are value + x step * px + y step * py added in the plain path's order,
//   eight planes to a register, then pinned, rounded down and converted as there.
//
// This file alone is compiled for AVX-512 (see CMakeLists.txt); draw_triangle calls it only where the
// processor has it.
#include "platform/gs/gs_triangle.h"

#if GS_WIDE_SPANS
#if !defined(__AVX512F__) || !defined(__AVX512DQ__) || !defined(__AVX512VL__)
#error "gs_tri16.cpp is to be compiled with AVX-512 enabled"
#endif
#include <immintrin.h>

// GCC 12 takes the undefined registers inside its AVX-512 intrinsics for uninitialised values.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace gsi {
namespace {

// The planes r, g, b, a, fog, z, s, t of a vertex (s and t in texels when FST), and its q.
static_assert(offsetof(Vertex, r) + 4 == offsetof(Vertex, f) && offsetof(Vertex, s) + 4 == offsetof(Vertex, t) &&
                  offsetof(Vertex, u) + 4 == offsetof(Vertex, v),
              "planes_of reads the vertex record's layout");
GS_INLINE __m512d planes_of(const Setup& s, const Vertex& v) {
  // r, g, b, a and fog from their bytes (the lanes after them replaced below).
  __m512d p = _mm512_cvtepi64_pd(_mm512_cvtepu8_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&v.r))));
  p = _mm512_mask_mov_pd(p, 0x20, _mm512_set1_pd(double(v.z)));
  const __m128d st = s.fst ? _mm_div_pd(_mm_cvtepu32_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&v.u))),
                                        _mm_set1_pd(16.0))
                           : _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&v.s))));
  return _mm512_mask_mov_pd(p, 0xC0, _mm512_broadcast_f64x2(st));
}
GS_INLINE double q_of(const Setup& s, const Vertex& v) { return s.fst ? 1.0 : double(v.q); }

// sat of gs_raster.cpp in each lane, with the lane's own limit.
GS_INLINE __m512d sat8(__m512d v, __m512d lim) {
  const __mmask8 ordered = _mm512_cmp_pd_mask(v, v, _CMP_ORD_Q);  // not-a-number to 0
  return _mm512_maskz_mov_pd(ordered, _mm512_min_pd(_mm512_max_pd(v, -lim), lim));
}
GS_INLINE __m128d sat2(__m128d v, double lim) {
  const __m128d ordered = _mm_cmpord_pd(v, v);
  return _mm_and_pd(_mm_min_pd(_mm_max_pd(v, _mm_set1_pd(-lim)), _mm_set1_pd(lim)), ordered);
}

// Rounded down to integers (values sat pinned inside the 64-bit range, where the whole number below
// is a double and its truncation exact: floor_int of gs_raster.cpp).
GS_INLINE __m512i floor8(__m512d v) {
  return _mm512_cvttpd_epi64(_mm512_roundscale_pd(v, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC));
}
GS_INLINE __m128i floor2(__m128d v) {
  return _mm_cvttpd_epi64(_mm_roundscale_pd(v, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC));
}

// ceil(n / d), exactly, of integers n and d > 0 in the range described above.
GS_INLINE __m512d ceil_div8(__m512d n, __m512d d) {
  return _mm512_roundscale_pd(_mm512_div_pd(n, d), _MM_FROUND_TO_POS_INF | _MM_FROUND_NO_EXC);
}

// An attribute record from the planes r .. t of v in 64-bit integers (r .. a and fog in the 32-bit
// range), s, t, q as floats and the FST coordinates.
GS_INLINE void put_attr(Attr* out, __m512i ints, __m128 stq, __m128i uv) {
  static_assert(sizeof(Attr) == 64 && offsetof(Attr, f) == 16 && offsetof(Attr, z) == 24 &&
                    offsetof(Attr, s) == 32 && offsetof(Attr, us) == 48,
                "put_attr writes the attribute record's layout");
  u8* o = reinterpret_cast<u8*>(out);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm256_castsi256_si128(_mm512_cvtepi64_epi32(ints)));
  // fog (its 32 bits, the 4 bytes after it 0) and z
  const __m128i fz = _mm512_extracti64x2_epi64(ints, 2);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 16), _mm_and_si128(fz, _mm_set_epi64x(-1, 0xFFFFFFFFll)));
  _mm_storeu_ps(reinterpret_cast<f32*>(o + 32), stq);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 48), uv);
}

// A triangle's planes r .. t (q apart) and their steps per pixel across and down, as plane_steps
// solves them.
struct Planes {
  __m512d v0, dx, dy;
  double q0, qdx, qdy;
};
GS_INLINE Planes planes_of(const Setup& s, const TriangleIn& t) {
  const Vertex &v0 = *t.v[0], &v1 = *t.v[1], &v2 = *t.v[2];
  const s64 x0 = v0.x, y0 = v0.y, x1 = v1.x, y1 = v1.y, x2 = v2.x, y2 = v2.y;
  const double e1x = double(x1 - x0) / 16, e1y = double(y1 - y0) / 16, e2x = double(x2 - x0) / 16,
               e2y = double(y2 - y0) / 16;
  const double det = e1x * e2y - e2x * e1y;
  Planes p;
  p.v0 = planes_of(s, v0);
  const __m512d d1 = _mm512_sub_pd(planes_of(s, v1), p.v0), d2 = _mm512_sub_pd(planes_of(s, v2), p.v0);
  const __m512d D = _mm512_set1_pd(det);
  p.dx = _mm512_div_pd(
      _mm512_sub_pd(_mm512_mul_pd(d1, _mm512_set1_pd(e2y)), _mm512_mul_pd(d2, _mm512_set1_pd(e1y))), D);
  p.dy = _mm512_div_pd(
      _mm512_sub_pd(_mm512_mul_pd(d2, _mm512_set1_pd(e1x)), _mm512_mul_pd(d1, _mm512_set1_pd(e2x))), D);
  p.q0 = q_of(s, v0);
  const double q1 = q_of(s, v1) - p.q0, q2 = q_of(s, v2) - p.q0;
  const __m128d qxy = _mm_div_pd(_mm_setr_pd(q1 * e2y - q2 * e1y, q2 * e1x - q1 * e2x), _mm_set1_pd(det));
  p.qdx = _mm_cvtsd_f64(qxy);
  p.qdy = _mm_cvtsd_f64(_mm_unpackhi_pd(qxy, qxy));
  return p;
}

// The planes a need takes, in lanes r .. t.
GS_INLINE __mmask8 taken(u32 need) {
  return ((need & NEED_COLOUR) ? 0x0F : 0) | ((need & NEED_FOG) ? 0x10 : 0) | ((need & NEED_Z) ? 0x20 : 0) |
         ((need & NEED_STQ) ? 0xC0 : 0);
}
GS_INLINE __m512d kScale() { return _mm512_setr_pd(65536.0, 65536.0, 65536.0, 65536.0, 65536.0, 65536.0, 1.0, 1.0); }
GS_INLINE __m512d kLimit() { return _mm512_setr_pd(2.0e9, 2.0e9, 2.0e9, 2.0e9, 2.0e9, 9.0e18, 1e30, 1e30); }

// The steps, as make_step_for makes them (truncated; FST coordinates to nearest); a flat triangle's
// colour does not step. dx: the planes' steps across scaled to 16.16 (p.dx by kScale; lanes not
// taken may hold anything).
template <bool UV>
GS_INLINE void put_step(Attr* step, const Planes& p, __m512d dx, __mmask8 take, __mmask8 flat, bool stq) {
  const __m512d v = sat8(_mm512_maskz_mov_pd(__mmask8(take & ~flat), dx), kLimit());
  const __m128 st = _mm_cvtpd_ps(_mm512_extractf64x2_pd(v, 3));
  const __m128 q = _mm_cvtpd_ps(sat2(_mm_set_sd(stq ? p.qdx : 0.0), 1e30));
  __m128i uv = _mm_setzero_si128();
  if (UV) uv = _mm_cvtpd_epi64(sat2(_mm_mul_pd(_mm512_extractf64x2_pd(p.dx, 3), _mm_set1_pd(4294967296.0)), 4.0e18));
  put_attr(step, _mm512_cvttpd_epi64(v), _mm_movelh_ps(st, q), uv);
}

// A triangle's edges, for eight rows at once: a row's first pixel and the first one past it, ceil(n /
// d) of the edges' exact numerators. Long edge v0-v2: n = x0 (y2 - y0) + (sy - y0) (x2 - x0), d = 16
// (y2 - y0); the short edges v0-v1 above y1 and v1-v2 from it, likewise.
struct Edges {
  __m512d ln0, lk, ld, un0, uk, ud, wn0, wk, wd, y0, y1, sx0, sx1;
  bool long_left;
  GS_INLINE Edges(const Setup& s, const TriangleIn& t) {
    const s64 x0 = t.v[0]->x, y0 = t.v[0]->y, x1 = t.v[1]->x, y1 = t.v[1]->y, x2 = t.v[2]->x, y2 = t.v[2]->y;
    ln0 = _mm512_set1_pd(double(x0 * (y2 - y0))), lk = _mm512_set1_pd(double(x2 - x0));
    ld = _mm512_set1_pd(double((y2 - y0) * 16));
    un0 = _mm512_set1_pd(double(x0 * (y1 - y0))), uk = _mm512_set1_pd(double(x1 - x0));
    ud = _mm512_set1_pd(double((y1 - y0) * 16));
    wn0 = _mm512_set1_pd(double(x1 * (y2 - y1))), wk = _mm512_set1_pd(double(x2 - x1));
    wd = _mm512_set1_pd(double((y2 - y1) * 16));
    this->y0 = _mm512_set1_pd(double(y0)), this->y1 = _mm512_set1_pd(double(y1));
    sx0 = _mm512_set1_pd(s.sx0), sx1 = _mm512_set1_pd(double(s.sx1) + 1.0);
    long_left = t.long_left;
  }
  // Rows Y (yb + lane): their first pixels L and the first ones past them R, inside the scissor.
  GS_INLINE void rows(s32 yb, __m512d* Y, __m512d* L, __m512d* R) const {
    *Y = _mm512_add_pd(_mm512_set1_pd(double(yb)), _mm512_setr_pd(0, 1, 2, 3, 4, 5, 6, 7));
    const __m512d SY = _mm512_mul_pd(*Y, _mm512_set1_pd(16.0));
    const __m512d ql = ceil_div8(_mm512_add_pd(ln0, _mm512_mul_pd(_mm512_sub_pd(SY, y0), lk)), ld);
    const __mmask8 upper = _mm512_cmp_pd_mask(SY, y1, _CMP_LT_OQ);
    const __m512d sn = _mm512_mask_blend_pd(upper, _mm512_add_pd(wn0, _mm512_mul_pd(_mm512_sub_pd(SY, y1), wk)),
                                            _mm512_add_pd(un0, _mm512_mul_pd(_mm512_sub_pd(SY, y0), uk)));
    const __m512d qs = ceil_div8(sn, _mm512_mask_blend_pd(upper, wd, ud));
    *L = _mm512_max_pd(long_left ? ql : qs, sx0);
    *R = _mm512_min_pd(long_left ? qs : ql, sx1);
  }
};

template <bool UV>
GS_INLINE void triangle_rows(const Setup& s, const TriangleIn& t) {
  const u32 need = t.need;
  const Planes P = planes_of(s, t);
  const __m512d DX = P.dx, DY = P.dy;
  const double q0 = P.q0, qdx = P.qdx, qdy = P.qdy;

  // The planes taken, in lanes; a flat triangle's colour is its last vertex's everywhere.
  const bool stq = need & NEED_STQ;
  const __mmask8 take = taken(need);
  const __mmask8 flat = s.gouraud ? 0 : 0x0F;
  const __m512d scale = kScale(), lim = kLimit();
  const __m128d fixed32 = _mm_set1_pd(4294967296.0);
  alignas(16) Attr step;
  put_step<UV>(&step, P, _mm512_mul_pd(P.dx, kScale()), take, flat, stq);

  // The rows, eight at a time.
  const __m512d V0 = P.v0;
  const __m512d FLAT = _mm512_setr_pd(double(t.last->r) * 65536.0, double(t.last->g) * 65536.0,
                                      double(t.last->b) * 65536.0, double(t.last->a) * 65536.0, 0, 0, 0, 0);
  const double fx0 = double(t.v[0]->x) / 16, fy0 = double(t.v[0]->y) / 16;
  const Edges E(s, t);

  RowBatch batch(s, step, t.alpha_zero ? s.a0_rows : s.rows);
  alignas(64) double px[8], py[8];
  alignas(32) s32 xs[8], xe[8];
  alignas(32) f32 qrow[8] = {};
  for (s32 yb = t.ry0; yb < t.ry1; yb += 8) {
    const u32 n = u32(std::min(t.ry1 - yb, 8));
    __m512d Y, L, R;
    E.rows(yb, &Y, &L, &R);
    u32 draw = (n == 8 ? 0xFFu : (1u << n) - 1) & scan_rows(s, yb) & _mm512_cmp_pd_mask(L, R, _CMP_LT_OQ);
    const __m512d PXs = _mm512_sub_pd(L, _mm512_set1_pd(fx0)), PYs = _mm512_sub_pd(Y, _mm512_set1_pd(fy0));
    _mm512_store_pd(px, PXs);
    _mm512_store_pd(py, PYs);
    if (stq) {  // the rows' q, as the other planes' values below
      const __m512d at = _mm512_add_pd(_mm512_add_pd(_mm512_set1_pd(q0), _mm512_mul_pd(_mm512_set1_pd(qdx), PXs)),
                                       _mm512_mul_pd(_mm512_set1_pd(qdy), PYs));
      _mm256_store_ps(qrow, _mm512_cvtpd_ps(sat8(at, _mm512_set1_pd(1e30))));
    }
    _mm256_store_si256(reinterpret_cast<__m256i*>(xs), _mm512_cvttpd_epi32(L));
    _mm256_store_si256(reinterpret_cast<__m256i*>(xe), _mm512_cvttpd_epi32(R));
    // A row's record: its pixels and its start attributes.
    auto put_row = [&](Row* row, u32 i) __attribute__((always_inline)) {
      row->y = yb + s32(i);
      row->x0 = xs[i];
      row->x1 = xe[i];
      const __m512d PX = _mm512_set1_pd(px[i]), PY = _mm512_set1_pd(py[i]);
      const __m512d at = _mm512_add_pd(_mm512_add_pd(V0, _mm512_mul_pd(DX, PX)), _mm512_mul_pd(DY, PY));
      const __m512d v = sat8(_mm512_mask_mov_pd(_mm512_maskz_mov_pd(take, _mm512_mul_pd(at, scale)), flat, FLAT), lim);
      const __m128 st = _mm_cvtpd_ps(_mm512_extractf64x2_pd(v, 3));
      const __m128 q = _mm_load_ss(&qrow[i]);
      __m128i uv = _mm_setzero_si128();
      if (UV) uv = floor2(sat2(_mm_mul_pd(_mm512_extractf64x2_pd(at, 3), fixed32), 4.0e18));
      put_attr(&row->a, floor8(v), _mm_movelh_ps(st, q), uv);
    };
    if (batch.batched()) {
      // Every row of the eight made, and kept when drawn: the loop's count is known from the rows
      // the triangle spans, long before the divisions tell which rows are drawn, so no branch
      // waits on them.
      batch.room(8);
      for (u32 i = 0; i < n; ++i) {
        put_row(batch.next(), i);
        batch.keep(draw >> i & 1);
      }
      continue;
    }
    for (; draw; draw &= draw - 1) {
      const u32 i = u32(__builtin_ctz(draw));
      put_row(batch.open_drawn(yb + s32(i)), i);
      batch.done();
    }
  }
}

// A small triangle's rows from yb, n of them: each row's line Y, its first pixel L and first pixel past
// R (lanes past the rows are not read), and the rows drawn.
struct SmallEdges {
  __m512d Y, L, R;
  u32 draw;
};
GS_INLINE SmallEdges small_edges(const Setup& s, const TriangleIn& t, s32 yb, u32 n) {
  SmallEdges e;
  // The rows' first pixels L and first pixels past R, as Edges makes them with fewer steps: an edge
  // from (xa, ya) by (dx, dy) has at sample line sy the numerator xa dy - ya dx + sy dx (the same
  // whole number as Edges' xa dy + (sy - ya) dx: every term is exact) over 16 dy, and the short
  // edge's three numbers are chosen before, not its quotients after. Lanes past the rows are not read.
  const s64 x0 = t.v[0]->x, y0 = t.v[0]->y, x1 = t.v[1]->x, y1 = t.v[1]->y, x2 = t.v[2]->x, y2 = t.v[2]->y;
  const s64 lx = x2 - x0, ly = y2 - y0, ux = x1 - x0, uy = y1 - y0, wx = x2 - x1, wy = y2 - y1;
  // A triangle of at most four rows (most small ones) has both edges' quotients from one division:
  // the long edge's in the lower four lanes, the short edge's in the upper four, each lane the same
  // numerator and denominator as for its row in its own register.
  const bool four = n <= 4;
  e.Y = _mm512_add_pd(_mm512_set1_pd(double(yb)),
                      four ? _mm512_setr_pd(0, 1, 2, 3, 0, 1, 2, 3) : _mm512_setr_pd(0, 1, 2, 3, 4, 5, 6, 7));
  const __m512d SY = _mm512_mul_pd(e.Y, _mm512_set1_pd(16.0));
  const __mmask8 upper = _mm512_cmp_pd_mask(SY, _mm512_set1_pd(double(y1)), _CMP_LT_OQ);
  const __m512d la = _mm512_set1_pd(double(x0 * ly - y0 * lx)), lk = _mm512_set1_pd(double(lx)),
                ld = _mm512_set1_pd(double(ly * 16));
  const __m512d sa = _mm512_mask_blend_pd(upper, _mm512_set1_pd(double(x1 * wy - y1 * wx)),
                                          _mm512_set1_pd(double(x0 * uy - y0 * ux)));
  const __m512d sk = _mm512_mask_blend_pd(upper, _mm512_set1_pd(double(wx)), _mm512_set1_pd(double(ux)));
  const __m512d sd = _mm512_mask_blend_pd(upper, _mm512_set1_pd(double(wy * 16)), _mm512_set1_pd(double(uy * 16)));
  __m512d ql, qsh;
  if (four) {
    const __m512d q = ceil_div8(
        _mm512_add_pd(_mm512_mask_blend_pd(0xF0, la, sa), _mm512_mul_pd(SY, _mm512_mask_blend_pd(0xF0, lk, sk))),
        _mm512_mask_blend_pd(0xF0, ld, sd));
    ql = q;
    qsh = _mm512_shuffle_f64x2(q, q, _MM_SHUFFLE(1, 0, 3, 2));
  } else {
    ql = ceil_div8(_mm512_add_pd(la, _mm512_mul_pd(SY, lk)), ld);
    qsh = ceil_div8(_mm512_add_pd(sa, _mm512_mul_pd(SY, sk)), sd);
  }
  // Which edge is the left one is as likely either way: taken by a blend, not a branch.
  const __mmask8 ll = __mmask8(-s32(t.long_left));
  e.L = _mm512_max_pd(_mm512_mask_blend_pd(ll, qsh, ql), _mm512_set1_pd(s.sx0));
  e.R = _mm512_min_pd(_mm512_mask_blend_pd(ll, ql, qsh), _mm512_set1_pd(double(s.sx1) + 1.0));
  e.draw = ((1u << n) - 1) & scan_rows(s, yb) & _mm512_cmp_pd_mask(e.L, e.R, _CMP_LT_OQ);
  return e;
}

// A triangle of at most eight rows for a loop taking them at once (nearly every triangle of a
// scene; up to 24 rows in B blocks of eight, as a quad's halves on a 2D screen are): its rows made
// in registers, nothing of them through memory but their records, and handed over in one call. The
// same records as triangle_rows, bit for bit: into out, or (PAIRS) as pairs into q. N is the need when known at compile time (then with colour: a fast set-up's shaded
// triangle, so no flat colour is put in), or kAnyNeed. B: the blocks of eight rows (rows only, no
// pairs).
template <u32 N, bool UV, bool PAIRS, u32 B = 1>
GS_INLINE void small_triangle(const Setup& s, const TriangleIn& t, RowsFn fn, MadeRows* out, PairQueue* q) {
  static_assert(N == kAnyNeed || ((N & NEED_COLOUR) && bool(N & NEED_UV) == UV), "a need known is shaded");
  static_assert(B == 1 || (B <= 3 && !PAIRS), "pairs come of triangles of at most eight rows");
  const u32 need = N == kAnyNeed ? t.need : N;
  const bool stq = need & NEED_STQ;
  const __mmask8 take = taken(need);
  const __mmask8 flat = N == kAnyNeed && !s.gouraud ? 0x0F : 0;

  const u32 nall = u32(t.ry1 - t.ry0);
  // Block b's rows from ry0 + 8 b: eight but in the last block.
  auto rows_in = [&](u32 b) { return b + 1 < B ? 8u : nall - 8 * (B - 1); };
  SmallEdges eb[B];
  u32 any = 0;
  for (u32 b = 0; b < B; ++b) {
    eb[b] = small_edges(s, t, t.ry0 + s32(8 * b), rows_in(b));
    any |= eb[b].draw;
  }
  // A third of a far scene's small triangles lie between pixel centres: no planes, rows or pairs.
  if (!any) {
    if (!PAIRS) out->n = 0;
    return;
  }
  const Planes P = planes_of(s, t);
  // An attribute record's 32-bit words from the planes in 64-bit integers (r .. a and fog their low
  // words, fog's high word 0, z whole) and, from 16 on, s, t, q, 0 and the FST coordinates.
  const __m512i words = _mm512_setr_epi32(0, 2, 4, 6, 8, 24, 10, 11, 16, 17, 18, 19, 20, 21, 22, 23);
  static_assert(sizeof(Attr) == 64 && offsetof(Attr, f) == 16 && offsetof(Attr, z) == 24 &&
                    offsetof(Attr, s) == 32 && offsetof(Attr, us) == 48 && offsetof(Row, a) == 16,
                "small_triangle writes the row record's layout");

  // The planes and their steps scaled to 16.16 and the planes not read cleared once, not a row at a
  // time: a product or sum scaled by a power of two is the scaled product or sum exactly (no value of
  // a plane comes near overflow or below the normal range: coordinates are sixteenths, colours, fog
  // and depth whole numbers), and a cleared plane is 0 at every row as the mask left it. With FST
  // coordinates, S and T (not scaled) are kept for them and cleared in the record.
  const __m512d scale = kScale(), lim = kLimit();
  const __mmask8 kept_planes = UV ? __mmask8(take | 0xC0) : take, stepped = __mmask8(kept_planes & ~flat);
  __m512d V0 = _mm512_maskz_mul_pd(kept_planes, P.v0, scale);
  if (flat)
    V0 = _mm512_mask_mov_pd(V0, flat,
                            _mm512_setr_pd(double(t.last->r) * 65536.0, double(t.last->g) * 65536.0,
                                           double(t.last->b) * 65536.0, double(t.last->a) * 65536.0, 0, 0, 0, 0));
  const __m512d DX = _mm512_maskz_mul_pd(stepped, P.dx, scale), DY = _mm512_maskz_mul_pd(stepped, P.dy, scale);
  Attr* const step = PAIRS ? &q->steps[q->nt++] : &out->step;
  put_step<UV>(step, P, DX, take, flat, stq);
  // Without FST coordinates the last two words of a record are 0: taken from the 0 after q.
  const __m512i words2 = UV ? words : _mm512_setr_epi32(0, 2, 4, 6, 8, 19, 10, 11, 16, 17, 18, 19, 19, 19, 19, 19);
  Row* const rows = PAIRS ? nullptr : out->rows;
  u32 kept = 0;
  for (u32 b = 0; b < B; ++b) {
    const s32 yb = t.ry0 + s32(8 * b);
    const u32 n = rows_in(b);
    const __m512d Y = eb[b].Y, L = eb[b].L, R = eb[b].R;
    const u32 draw = eb[b].draw;
    const __m512d PXs = _mm512_sub_pd(L, _mm512_set1_pd(double(t.v[0]->x) / 16));
    const __m512d PYs = _mm512_sub_pd(Y, _mm512_set1_pd(double(t.v[0]->y) / 16));
    // The rows' q, as the other planes' values below.
    __m256 qv = _mm256_setzero_ps();
    if (stq) {
      const __m512d at = _mm512_add_pd(_mm512_add_pd(_mm512_set1_pd(P.q0), _mm512_mul_pd(_mm512_set1_pd(P.qdx), PXs)),
                                       _mm512_mul_pd(_mm512_set1_pd(P.qdy), PYs));
      qv = _mm512_cvtpd_ps(sat8(at, _mm512_set1_pd(1e30)));
    }
    // The rows' records' first 16 bytes: y, first pixel, first pixel past (and y again), four rows to a
    // register; for pairs, a row's first pixel and first pixel past, both 0 where it is not drawn.
    alignas(64) s32 heads[8][4];
    alignas(64) u64 xs[8];
    if (PAIRS) {
      const __m512i xl = _mm512_cvtepu32_epi64(_mm512_cvttpd_epi32(L)), xr = _mm512_cvtepu32_epi64(_mm512_cvttpd_epi32(R));
      _mm512_store_si512(xs, _mm512_maskz_mov_epi64(__mmask8(draw), _mm512_or_si512(xl, _mm512_slli_epi64(xr, 32))));
    } else {
      const __m512i yl = _mm512_inserti64x4(
          _mm512_castsi256_si512(_mm256_add_epi32(_mm256_set1_epi32(yb), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7))),
          _mm512_cvttpd_epi32(L), 1);
      const __m512i r = _mm512_castsi256_si512(_mm512_cvttpd_epi32(R));
      const __m512i idx = _mm512_setr_epi32(0, 8, 16, 0, 1, 9, 17, 1, 2, 10, 18, 2, 3, 11, 19, 3);
      _mm512_store_si512(heads[0], _mm512_permutex2var_epi32(yl, idx, r));
      _mm512_store_si512(heads[4], _mm512_permutex2var_epi32(yl, _mm512_add_epi32(idx, _mm512_set1_epi32(4)), r));
    }
    // The rows' offsets from the first vertex and their q, read a row at a time.
    alignas(64) double px[8], py[8];
    alignas(32) f32 qs[8];
    _mm512_store_pd(px, PXs);
    _mm512_store_pd(py, PYs);
    _mm256_store_ps(qs, qv);
    // Four rows made or eight: the loop's count is one of two, so its end is seldom guessed wrong (as
    // the count of the rows the triangle spans, one of eight, often was), at the cost of a few rows
    // more. Rows past the triangle's are not drawn: their records go to room no drawn row takes (a
    // record past the kept ones, the empty half of a pair, a pair past the triangle's inside the room
    // for five).
    const u32 made = n <= 4 ? 4 : 8;
    // Pairs: the even row yb & ~1 and the odd row below it, then every second row; a row i in pair (i +
    // par) / 2, its half (i + par) % 2. The pairs the rows made reach (three of four rows, five of
    // eight) are filled first, every row empty.
    const u32 par = u32(yb) & 1;
    RowPair* const pairs = PAIRS ? q->pairs + q->n : nullptr;
    if (PAIRS) {
      static_assert(offsetof(RowPair, y) == 0 && offsetof(RowPair, x0e) == 4 && offsetof(RowPair, x0o) == 12 &&
                        offsetof(RowPair, d) == 24 && offsetof(RowPair, a) == 64,
                    "small_triangle writes the pair record's layout");
      const __m256i head = _mm256_insert_epi64(_mm256_setr_epi32(yb & ~1, 0, 0, 0, 0, 0, 0, 0), s64(step), 3);
      for (u32 k = 0; k < (made == 4 ? 3u : PairQueue::kRoom); ++k)
        _mm256_store_si256(reinterpret_cast<__m256i*>(&pairs[k]), _mm256_add_epi32(head, _mm256_setr_epi32(s32(2 * k), 0, 0, 0, 0, 0, 0, 0)));
    }
    for (u32 i = 0; i < made; ++i) {
      // Every row made, and kept when drawn: the loop's count is known from the rows the triangle
      // spans, long before the divisions tell which rows are drawn, so no branch waits on them.
      u8* o;
      if (PAIRS) {
        // The row's half alone: where a row has no pixels the loop takes its partner's attributes.
        RowPair& pr = pairs[(i + par) >> 1];
        const u32 h = (i + par) & 1;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(&pr.x0e + 2 * h), _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&xs[i])));
        o = reinterpret_cast<u8*>(&pr.a[h]) - 16;
      } else {
        o = reinterpret_cast<u8*>(&rows[kept]);
        kept += draw >> i & 1;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_load_si128(reinterpret_cast<const __m128i*>(heads[i])));
      }
      const __m512d at = _mm512_add_pd(_mm512_add_pd(V0, _mm512_mul_pd(DX, _mm512_set1_pd(px[i]))),
                                       _mm512_mul_pd(DY, _mm512_set1_pd(py[i])));
      const __m512d v = sat8(UV ? _mm512_maskz_mov_pd(__mmask8(take | flat), at) : at, lim);
      const __m128 st = _mm_insert_ps(_mm_cvtpd_ps(_mm512_extractf64x2_pd(v, 3)), _mm_load_ss(&qs[i]), 0x20);
      __m512i more = _mm512_zextsi128_si512(_mm_castps_si128(st));
      if (UV)
        more = _mm512_inserti64x2(
            more, floor2(sat2(_mm_mul_pd(_mm512_extractf64x2_pd(at, 3), _mm_set1_pd(4294967296.0)), 4.0e18)), 1);
      const __m512i ints = _mm512_cvt_roundpd_epi64(v, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
      const __m512i rec = _mm512_permutex2var_epi32(ints, words2, more);
      _mm512_storeu_si512(o + 16, rec);
    }
    if (PAIRS) q->n += (n + par + 1) >> 1;
  }
  if (PAIRS) return;
  out->s = &s;
  out->fn = fn;
  out->n = kept;
}

// small_triangle by the triangle's need: the common ones known at compile time.
template <bool PAIRS, u32 B = 1>
GS_INLINE void small_triangle_for(const Setup& s, const TriangleIn& t, RowsFn fn, MadeRows* out, PairQueue* q) {
  by_need(t.need, [&](auto n, auto uv) __attribute__((always_inline)) {
    small_triangle<decltype(n)::value, decltype(uv)::value, PAIRS, B>(s, t, fn, out, q);
  });
}

}  // namespace

u32 lit_triangles_x(const Vertex* v, const bool* draw, u32 n) {
  static_assert(sizeof(Vertex) == 40 && offsetof(Vertex, x) == 0 && offsetof(Vertex, y) == 4,
                "lit_triangles_x reads the vertex record's layout");
  const u32 in = n >= 16 ? 0xFFFFu : (1u << n) - 1;
  // The draw flags of the triangles' last vertices: bytes 2, 5, 8 .. of the list's flags.
  const u64 flags = _mm512_test_epi8_mask(
      _mm512_maskz_loadu_epi8(n >= 16 ? ~u64(0) >> 16 : (u64(1) << (3 * n)) - 1, draw), _mm512_set1_epi8(-1));
  const u32 drawn = u32(_pext_u64(flags, 0x924924924924ull)) & in;
  if (!drawn) return 0;
  // Each vertex's x and y as one 64-bit word, eight triangles a gather, split into 16 lanes of each.
  const __m512i tri = _mm512_mullo_epi32(_mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 0, 0, 0, 0, 0, 0, 0, 0),
                                         _mm512_set1_epi32(15));
  const __m512i zero = _mm512_setzero_si512();
  const __m512i xs_of = _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
  const __m512i ys_of = _mm512_add_epi32(xs_of, _mm512_set1_epi32(1));
  __m512i x[3], y[3];
  for (u32 k = 0; k < 3; ++k) {
    const __m256i idx = _mm512_castsi512_si256(_mm512_add_epi32(tri, _mm512_set1_epi32(s32(5 * k))));
    const __m512i lo = _mm512_mask_i32gather_epi64(zero, __mmask8(drawn), idx, v, 8);
    const __m512i hi = _mm512_mask_i32gather_epi64(zero, __mmask8(drawn >> 8), idx, v + 24, 8);
    x[k] = _mm512_permutex2var_epi32(lo, xs_of, hi);
    y[k] = _mm512_permutex2var_epi32(lo, ys_of, hi);
  }
  // By y, equal y in their order, as draw_triangles orders them.
  auto order = [&](u32 a, u32 b) __attribute__((always_inline)) {
    const __mmask16 m = _mm512_cmplt_epi32_mask(y[b], y[a]);
    const __m512i xa = x[a], ya = y[a];
    x[a] = _mm512_mask_mov_epi32(xa, m, x[b]);
    y[a] = _mm512_mask_mov_epi32(ya, m, y[b]);
    x[b] = _mm512_mask_mov_epi32(x[b], m, xa);
    y[b] = _mm512_mask_mov_epi32(y[b], m, ya);
  };
  order(0, 1);
  order(1, 2);
  order(0, 1);
  // The pixel columns and rows whose sample points may lie inside: [cx0, cx1) x [cy0, cy1).
  const __m512i fifteen = _mm512_set1_epi32(15);
  auto first_at_or_past = [&](__m512i c) __attribute__((always_inline)) {
    return _mm512_srai_epi32(_mm512_add_epi32(c, fifteen), 4);
  };
  const __m512i cx0 = first_at_or_past(_mm512_min_epi32(x[0], _mm512_min_epi32(x[1], x[2])));
  const __m512i cx1 = first_at_or_past(_mm512_max_epi32(x[0], _mm512_max_epi32(x[1], x[2])));
  const __m512i cy0 = first_at_or_past(y[0]), cy1 = first_at_or_past(y[2]);
  const __m512i cols = _mm512_sub_epi32(cx1, cx0), rows = _mm512_sub_epi32(cy1, cy0);
  const __mmask16 some = _mm512_cmpgt_epi32_mask(cols, zero) & _mm512_cmpgt_epi32_mask(rows, zero);
  // Triangles of at most three such columns and rows span less than four pixels each way: every
  // product below is exact in 32 bits there. Larger ones are kept as they may draw.
  const __m512i three = _mm512_set1_epi32(3);
  const __mmask16 small = _mm512_mask_cmple_epi32_mask(some, cols, three) & _mm512_cmple_epi32_mask(rows, three);
  const __m512i lx = _mm512_sub_epi32(x[2], x[0]), ly = _mm512_sub_epi32(y[2], y[0]);
  const __m512i ux = _mm512_sub_epi32(x[1], x[0]), uy = _mm512_sub_epi32(y[1], y[0]);
  const __m512i wx = _mm512_sub_epi32(x[2], x[1]), wy = _mm512_sub_epi32(y[2], y[1]);
  const __m512i area = _mm512_sub_epi32(_mm512_mullo_epi32(ux, ly), _mm512_mullo_epi32(lx, uy));
  const __mmask16 long_left = _mm512_cmpgt_epi32_mask(area, zero);
  const __mmask16 flat = _mm512_cmpeq_epi32_mask(area, zero);
  // A sample point (16 X, 16 Y) is drawn where it lies on or right of the left edge and left of the
  // right one at its row's sample line, the edges' first pixels being ceil of the same exact
  // quotients: X >= n / d and X < n' / d' with d, d' > 0, as products.
  __mmask16 lit = 0;
  for (s32 j = 0; j < 3; ++j) {
    const __m512i sy = _mm512_slli_epi32(_mm512_add_epi32(cy0, _mm512_set1_epi32(j)), 4);
    const __mmask16 row = _mm512_mask_cmpgt_epi32_mask(small, rows, _mm512_set1_epi32(j));
    const __mmask16 upper = _mm512_cmplt_epi32_mask(sy, y[1]);
    const __m512i dy0 = _mm512_sub_epi32(sy, y[0]);
    const __m512i lrow = _mm512_mullo_epi32(dy0, lx);
    const __m512i srow = _mm512_mask_blend_epi32(upper, _mm512_mullo_epi32(_mm512_sub_epi32(sy, y[1]), wx),
                                                 _mm512_mullo_epi32(dy0, ux));
    const __m512i sxa = _mm512_mask_blend_epi32(upper, x[1], x[0]);
    const __m512i sdy = _mm512_mask_blend_epi32(upper, wy, uy);
    for (s32 i = 0; i < 3; ++i) {
      const __m512i sx = _mm512_slli_epi32(_mm512_add_epi32(cx0, _mm512_set1_epi32(i)), 4);
      const __mmask16 at = _mm512_mask_cmpgt_epi32_mask(row, cols, _mm512_set1_epi32(i));
      const __m512i el = _mm512_sub_epi32(_mm512_mullo_epi32(_mm512_sub_epi32(sx, x[0]), ly), lrow);
      const __m512i es = _mm512_sub_epi32(_mm512_mullo_epi32(_mm512_sub_epi32(sx, sxa), sdy), srow);
      const __m512i left = _mm512_mask_blend_epi32(long_left, es, el), right = _mm512_mask_blend_epi32(long_left, el, es);
      lit |= _mm512_mask_cmpge_epi32_mask(at, left, zero) & _mm512_cmplt_epi32_mask(right, zero);
    }
  }
  return drawn & some & ((~small & 0xFFFFu) | (lit & ~flat));
}

bool make_rows_x(const Setup& s, const TriangleIn& t, MadeRows* out) {
  const RowsFn fn = t.alpha_zero ? s.a0_rows : s.rows;
  const s32 n = t.ry1 - t.ry0;
  if (!fn || n > 24) return false;
  if (n <= 8)
    small_triangle_for<false>(s, t, fn, out, nullptr);
  else if (n <= 16)
    small_triangle_for<false, 2>(s, t, fn, out, nullptr);
  else
    small_triangle_for<false, 3>(s, t, fn, out, nullptr);
  return true;
}

void make_pairs_x(const Setup& s, const TriangleIn& t, PairQueue* q) {
  q->make_room(s);
  small_triangle_for<true>(s, t, nullptr, nullptr, q);
}

void draw_triangle_x(const Setup& s, const TriangleIn& t) {
  {
    MadeRows m;
    if (make_rows_x(s, t, &m)) return m.hand_over();
  }
  if (t.need & NEED_UV)
    triangle_rows<true>(s, t);
  else
    triangle_rows<false>(s, t);
}

}  // namespace gsi
#endif
