// A small triangle's attribute planes, their steps and its rows in AVX2 (or its row pairs, queued for
// its set-up's pair loop), the same records as the plain path of draw_triangle (gs_raster.cpp) bit
// for bit, as gs_tri16.cpp makes them where the processor has AVX-512 (whose comment gives why its
// divisions and sums are the plain path's):
// - the planes lie in three registers of four lanes: the colour (r, g, b, a), fog, depth and the FST
//   coordinates (f, z, u, v), and ST/Q (s, t, q and a 0), each the same differences, products and
//   divisions by the determinant as there;
// - a row's first pixel and the first one past it come four rows at a time from a division in
//   doubles, rounded up;
// - a row's start attributes are value + x step * px + y step * py added in the plain path's order,
//   then pinned and rounded down as there. AVX2 converts no double to a 64-bit integer: a whole
//   number v with |v| < 2^51 is exact in v + 2^52 + 2^51, whose bits less those of 2^52 + 2^51 are v
//   as an integer. Depth and the FST coordinates, the values held in 64 bits, lie far inside that
//   range at every pixel of a triangle; a triangle with a row whose values do not is left to the
//   plain path, and so is one whose ST/Q planes are not finite (whose values sat would take to 0).
//
// This file alone is compiled for AVX2 (see CMakeLists.txt); draw_triangle calls it only where the
// processor has it.
#include "platform/gs/gs_triangle.h"

#if GS_WIDE_SPANS
#if !defined(__AVX2__)
#error "gs_tri8.cpp is to be compiled with AVX2 enabled"
#endif
#include <immintrin.h>

#include <cstring>

namespace gsi {
namespace {

// sat of gs_raster.cpp, for values that are never not-a-number: colours, fog, depth and FST
// coordinates, sums of products of finite values, and ST/Q once their planes are seen to be finite
// (the registers hold the floats as they were written; the values of finite planes at a row are
// finite, far below the largest double).
GS_INLINE __m256d pin(__m256d v, __m256d lim) {
  return _mm256_min_pd(_mm256_max_pd(v, _mm256_sub_pd(_mm256_setzero_pd(), lim)), lim);
}
GS_INLINE __m128d pin(__m128d v, __m128d lim) {
  return _mm_min_pd(_mm_max_pd(v, _mm_sub_pd(_mm_setzero_pd(), lim)), lim);
}

GS_INLINE __m256d floor4(__m256d v) { return _mm256_round_pd(v, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC); }

// Whole numbers of magnitude below 2^51 as 64-bit integers (see the top of the file).
GS_INLINE __m256d kMagic() { return _mm256_set1_pd(6755399441055744.0); }  // 2^52 + 2^51
GS_INLINE __m256i to_int64(__m256d v) {
  return _mm256_sub_epi64(_mm256_castpd_si256(_mm256_add_pd(v, kMagic())), _mm256_castpd_si256(kMagic()));
}

// A vertex's planes: its colour, its fog, depth and FST coordinates (0 unless UV), its ST/Q and a 0.
GS_INLINE __m256d colour_of(const Vertex& v) {
  s32 w;
  std::memcpy(&w, &v.r, 4);
  return _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(w)));
}
template <bool UV>
GS_INLINE __m256d fzuv_of(const Vertex& v) {
  return _mm256_setr_pd(double(v.f), double(v.z), UV ? double(v.u) / 16.0 : 0.0, UV ? double(v.v) / 16.0 : 0.0);
}
static_assert(offsetof(Vertex, t) == offsetof(Vertex, s) + 4 && offsetof(Vertex, q) == offsetof(Vertex, s) + 8 &&
                  offsetof(Vertex, u) == offsetof(Vertex, s) + 12,
              "stq_of reads the vertex record's layout");
GS_INLINE __m256d stq_of(const Vertex& v) {
  return _mm256_cvtps_pd(_mm_blend_ps(_mm_loadu_ps(&v.s), _mm_setzero_ps(), 8));  // u's word replaced
}

// A group of planes: the first vertex's values and the steps across and down, as plane_steps solves
// them.
struct Group {
  __m256d v0, dx, dy;
};
// The edges from the first vertex to the second (1) and to the third (2) in pixels, and the
// determinant, each in every lane.
struct Edges {
  __m256d e1x, e1y, e2x, e2y, det;
};
GS_INLINE Group solve(const Edges& e, __m256d a0, __m256d a1, __m256d a2) {
  const __m256d d1 = _mm256_sub_pd(a1, a0), d2 = _mm256_sub_pd(a2, a0);
  Group g;
  g.v0 = a0;
  g.dx = _mm256_div_pd(_mm256_sub_pd(_mm256_mul_pd(d1, e.e2y), _mm256_mul_pd(d2, e.e1y)), e.det);
  g.dy = _mm256_div_pd(_mm256_sub_pd(_mm256_mul_pd(d2, e.e1x), _mm256_mul_pd(d1, e.e2x)), e.det);
  return g;
}
// Lane k of v in every lane.
template <int k>
GS_INLINE __m256d lane(__m256d v) {
  return _mm256_permute4x64_pd(v, k * 0x55);
}
// The group scaled to fixed point by scale and its lanes not taken (keep 0) cleared: a product or sum
// scaled by a power of two is the scaled product or sum exactly (gs_tri16.cpp), and a cleared plane
// is 0 at every row.
GS_INLINE Group scaled(const Group& g, __m256d scale, __m256d keep) {
  return {_mm256_and_pd(_mm256_mul_pd(g.v0, scale), keep), _mm256_and_pd(_mm256_mul_pd(g.dx, scale), keep),
          _mm256_and_pd(_mm256_mul_pd(g.dy, scale), keep)};
}
GS_INLINE __m256d at(const Group& g, __m256d px, __m256d py) {
  return _mm256_add_pd(_mm256_add_pd(g.v0, _mm256_mul_pd(g.dx, px)), _mm256_mul_pd(g.dy, py));
}

// Four bits as four lanes of all ones or zeros.
GS_INLINE __m256d lanes_of(u32 bits) {
  const __m256i bit = _mm256_setr_epi64x(1, 2, 4, 8);
  return _mm256_castsi256_pd(_mm256_cmpeq_epi64(_mm256_and_si256(_mm256_set1_epi64x(s64(bits)), bit), bit));
}

// A small triangle's edges in lanes: the long one (first vertex to third), the upper one (first to
// second) and the lower one (second to third), each from (xa, ya) by (ex, ey) in sixteenths, and
// xa ey - ya ex: whole numbers, exact in doubles (the lane after them is not read). VX and VY are
// the vertices' x0 x1 x2 y2 and y0 y1 y2 y2; e the edges in pixels, as solve takes them.
struct TriEdges {
  __m256d VX, VY, EX, EY, EN;
  Edges e;
};
GS_INLINE TriEdges tri_edges(const TriangleIn& t) {
  const Vertex &v0 = *t.v[0], &v1 = *t.v[1], &v2 = *t.v[2];
  static_assert(offsetof(Vertex, y) == offsetof(Vertex, x) + 4, "small_triangle reads the vertex record's layout");
  const __m128i p0 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&v0.x)),
                p1 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&v1.x)),
                p2 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&v2.x));
  const __m128i x01y01 = _mm_unpacklo_epi32(p0, p1);
  TriEdges o;
  o.VX = _mm256_cvtepi32_pd(_mm_unpacklo_epi64(x01y01, p2));                              // x0 x1 x2 y2
  o.VY = _mm256_cvtepi32_pd(_mm_unpackhi_epi64(x01y01, _mm_shuffle_epi32(p2, 0x55)));  // y0 y1 y2 y2
  const __m256d XA = _mm256_permute4x64_pd(o.VX, _MM_SHUFFLE(0, 1, 0, 0)),
                YA = _mm256_permute4x64_pd(o.VY, _MM_SHUFFLE(0, 1, 0, 0));
  o.EX = _mm256_sub_pd(_mm256_permute4x64_pd(o.VX, _MM_SHUFFLE(0, 2, 1, 2)), XA);
  o.EY = _mm256_sub_pd(_mm256_permute4x64_pd(o.VY, _MM_SHUFFLE(0, 2, 1, 2)), YA);
  o.EN = _mm256_sub_pd(_mm256_mul_pd(XA, o.EY), _mm256_mul_pd(YA, o.EX));
  const __m256d sixteenth = _mm256_set1_pd(1.0 / 16), EXp = _mm256_mul_pd(o.EX, sixteenth),
                EYp = _mm256_mul_pd(o.EY, sixteenth);
  o.e.e1x = lane<1>(EXp), o.e.e1y = lane<1>(EYp), o.e.e2x = lane<0>(EXp), o.e.e2y = lane<0>(EYp);
  o.e.det = _mm256_sub_pd(_mm256_mul_pd(o.e.e1x, o.e.e2y), _mm256_mul_pd(o.e.e2x, o.e.e1y));
  return o;
}

// The planes a row computes: with any need, every group, its planes not read cleared (a flat
// triangle's colour its last vertex's with steps of 0, an unread one 0), so rows take no tests on it.
struct TriPlanes {
  Group col{}, fz{}, stq{};
};
template <u32 N, bool UV>
GS_INLINE TriPlanes tri_planes(const Setup& s, const TriangleIn& t, u32 need, const Edges& e) {
  constexpr bool kFzuv = N == kAnyNeed || (N & (NEED_FOG | NEED_Z | NEED_UV)), kStq = N == kAnyNeed || (N & NEED_STQ);
  const Vertex &v0 = *t.v[0], &v1 = *t.v[1], &v2 = *t.v[2];
  const __m256d ones = _mm256_castsi256_pd(_mm256_set1_epi64x(-1)), fixed = _mm256_set1_pd(65536.0);
  TriPlanes o;
  if (N == kAnyNeed && !s.gouraud) {
    o.col.v0 = _mm256_mul_pd(colour_of(*t.last), fixed);
  } else if (need & NEED_COLOUR) {
    o.col = scaled(solve(e, colour_of(v0), colour_of(v1), colour_of(v2)), fixed, ones);
  }
  if (kFzuv) {
    const __m256d keep = _mm256_castsi256_pd(_mm256_setr_epi64x((need & NEED_FOG) ? -1 : 0, (need & NEED_Z) ? -1 : 0,
                                                                UV ? -1 : 0, UV ? -1 : 0));
    o.fz = scaled(solve(e, fzuv_of<UV>(v0), fzuv_of<UV>(v1), fzuv_of<UV>(v2)),
                  _mm256_setr_pd(65536.0, 65536.0, 4294967296.0, 4294967296.0), keep);
  }
  if (kStq && (need & NEED_STQ)) o.stq = solve(e, stq_of(v0), stq_of(v1), stq_of(v2));
  return o;
}

// The steps, as make_step_for makes them: truncated (the FST coordinates to nearest); a flat
// triangle's colour does not step.
template <bool UV>
GS_INLINE void put_step(const TriPlanes& p, Attr* step) {
  static_assert(sizeof(Attr) == 64 && offsetof(Attr, f) == 16 && offsetof(Attr, z) == 24 &&
                    offsetof(Attr, s) == 32 && offsetof(Attr, us) == 48 && offsetof(Row, a) == 16 &&
                    sizeof(Row) == 80,
                "small_triangle writes the row and attribute records' layout");
  u8* const o = reinterpret_cast<u8*>(step);
  _mm_store_si128(reinterpret_cast<__m128i*>(o), _mm256_cvttpd_epi32(pin(p.col.dx, _mm256_set1_pd(2.0e9))));
  // Fog and depth truncated; the FST coordinates rounded to nearest (even, as nearbyint) by the
  // conversion's rounding.
  const __m128d fzd = pin(_mm256_castpd256_pd128(p.fz.dx), _mm_setr_pd(2.0e9, 9.0e18));
  const s64 f = s64(u32(_mm_cvttsd_si32(fzd))), z = _mm_cvttsd_si64(_mm_unpackhi_pd(fzd, fzd));
  _mm_store_si128(reinterpret_cast<__m128i*>(o + 16), _mm_set_epi64x(z, f));
  // (The step of the 0 after q may be -0: the record holds 0.)
  _mm_store_ps(reinterpret_cast<f32*>(o + 32),
               _mm_blend_ps(_mm256_cvtpd_ps(pin(p.stq.dx, _mm256_set1_pd(1e30))), _mm_setzero_ps(), 8));
  __m128i uv = _mm_setzero_si128();
  if (UV) {
    const __m128d d = pin(_mm256_extractf128_pd(p.fz.dx, 1), _mm_set1_pd(4.0e18));
    uv = _mm_set_epi64x(_mm_cvtsd_si64(_mm_unpackhi_pd(d, d)), _mm_cvtsd_si64(d));
  }
  _mm_store_si128(reinterpret_cast<__m128i*>(o + 48), uv);
}

// The rows' first pixels L and first pixels past R, four rows to a register (made / 4 registers
// from row yb), as small_triangle of gs_tri16.cpp makes them: an edge from (xa, ya) by (dx, dy) has
// at sample line sy the exact numerator xa dy - ya dx + sy dx over 16 dy; Yd the rows, lit those
// with pixels.
struct RowBounds {
  __m256d L[2], R[2], Yd[2];
  u32 lit = 0;
};
GS_INLINE void row_bounds(const Setup& s, const TriangleIn& t, const TriEdges& te, s32 yb, u32 n, u32 made, RowBounds& b) {
  const __m256d ED = _mm256_mul_pd(te.EY, _mm256_set1_pd(16.0));
  const __m256d ln = lane<0>(te.EN), lk = lane<0>(te.EX), ld = lane<0>(ED);
  const __m256d un = lane<1>(te.EN), uk = lane<1>(te.EX), ud = lane<1>(ED);
  const __m256d wn = lane<2>(te.EN), wk = lane<2>(te.EX), wd = lane<2>(ED);
  // Which edge is the left one is as likely either way: taken by a blend, not a branch.
  const __m256d ll = _mm256_castsi256_pd(_mm256_set1_epi64x(-s64(t.long_left)));
  const __m256d sx0 = _mm256_set1_pd(s.sx0), sx1 = _mm256_set1_pd(double(s.sx1) + 1.0);
  const __m256d Y1 = lane<1>(te.VY);
  if (n <= 2) {
    // Both edges' quotients of a triangle of one or two rows from one division: the long edge's in
    // lanes 0 and 1, the short edge's in lanes 2 and 3, each the numerator and denominator its row
    // has below (lanes 2 and 3 of the bounds then hold rows past the triangle's, never read).
    b.Yd[0] = _mm256_add_pd(_mm256_set1_pd(double(yb)), _mm256_setr_pd(0, 1, 0, 1));
    const __m256d SY = _mm256_mul_pd(b.Yd[0], _mm256_set1_pd(16.0));
    const __m256d upper = _mm256_cmp_pd(SY, Y1, _CMP_LT_OQ);
    const __m256d sa = _mm256_blend_pd(ln, _mm256_blendv_pd(wn, un, upper), 0xC),
                  sk = _mm256_blend_pd(lk, _mm256_blendv_pd(wk, uk, upper), 0xC),
                  sd = _mm256_blend_pd(ld, _mm256_blendv_pd(wd, ud, upper), 0xC);
    const __m256d q = _mm256_round_pd(_mm256_div_pd(_mm256_add_pd(sa, _mm256_mul_pd(SY, sk)), sd),
                                      _MM_FROUND_TO_POS_INF | _MM_FROUND_NO_EXC);
    const __m256d ql = q, qs = _mm256_permute4x64_pd(q, _MM_SHUFFLE(1, 0, 3, 2));
    b.L[0] = _mm256_max_pd(_mm256_blendv_pd(qs, ql, ll), sx0);
    b.R[0] = _mm256_min_pd(_mm256_blendv_pd(ql, qs, ll), sx1);
    b.lit = u32(_mm256_movemask_pd(_mm256_cmp_pd(b.L[0], b.R[0], _CMP_LT_OQ)));
    return;
  }
  for (u32 h = 0; h < made / 4; ++h) {
    b.Yd[h] = _mm256_add_pd(_mm256_set1_pd(double(yb + s32(4 * h))), _mm256_setr_pd(0, 1, 2, 3));
    const __m256d SY = _mm256_mul_pd(b.Yd[h], _mm256_set1_pd(16.0));
    const __m256d upper = _mm256_cmp_pd(SY, Y1, _CMP_LT_OQ);
    const __m256d ql = _mm256_round_pd(_mm256_div_pd(_mm256_add_pd(ln, _mm256_mul_pd(SY, lk)), ld),
                                       _MM_FROUND_TO_POS_INF | _MM_FROUND_NO_EXC);
    const __m256d sa = _mm256_blendv_pd(wn, un, upper), sk = _mm256_blendv_pd(wk, uk, upper),
                  sd = _mm256_blendv_pd(wd, ud, upper);
    const __m256d qs = _mm256_round_pd(_mm256_div_pd(_mm256_add_pd(sa, _mm256_mul_pd(SY, sk)), sd),
                                       _MM_FROUND_TO_POS_INF | _MM_FROUND_NO_EXC);
    b.L[h] = _mm256_max_pd(_mm256_blendv_pd(qs, ql, ll), sx0);
    b.R[h] = _mm256_min_pd(_mm256_blendv_pd(ql, qs, ll), sx1);
    b.lit |= u32(_mm256_movemask_pd(_mm256_cmp_pd(b.L[h], b.R[h], _CMP_LT_OQ))) << (4 * h);
  }
}

// The rows' offsets from the first vertex (px, py: 0 for a row made past the triangle's n), read a
// row at a time, and the first 16 bytes of their records (heads: y, first pixel, first pixel past,
// and y again); for pairs (xs), a row's first pixel and first pixel past, both 0 where it is not
// drawn.
struct RowHeads {
  alignas(32) double px[8], py[8];
  alignas(16) s32 heads[8][4];
  alignas(32) u64 xs[8];
};
GS_INLINE void row_heads(const TriEdges& te, const RowBounds& b, s32 yb, u32 n, u32 made, u32 draw, bool to_pairs,
                         RowHeads& o) {
  const __m256d sixteenth = _mm256_set1_pd(1.0 / 16);
  const __m256d FX0 = _mm256_mul_pd(lane<0>(te.VX), sixteenth), FY0 = _mm256_mul_pd(lane<0>(te.VY), sixteenth);
  for (u32 h = 0; h < made / 4; ++h) {
    const __m256d m = lanes_of(((1u << n) - 1) >> (4 * h) & 15);
    _mm256_store_pd(o.px + 4 * h, _mm256_and_pd(_mm256_sub_pd(b.L[h], FX0), m));
    _mm256_store_pd(o.py + 4 * h, _mm256_and_pd(_mm256_sub_pd(b.Yd[h], FY0), m));
    const __m128i l = _mm256_cvttpd_epi32(b.L[h]), r = _mm256_cvttpd_epi32(b.R[h]);
    if (to_pairs) {
      const __m256i lr = _mm256_set_m128i(_mm_unpackhi_epi32(l, r), _mm_unpacklo_epi32(l, r));
      _mm256_store_si256(reinterpret_cast<__m256i*>(o.xs + 4 * h),
                         _mm256_and_si256(lr, _mm256_castpd_si256(lanes_of(draw >> (4 * h) & 15))));
      continue;
    }
    const __m128i y = _mm_add_epi32(_mm_set1_epi32(yb + s32(4 * h)), _mm_setr_epi32(0, 1, 2, 3));
    const __m128i yl0 = _mm_unpacklo_epi32(y, l), yl1 = _mm_unpackhi_epi32(y, l);  // y0 l0 y1 l1, y2 l2 y3 l3
    const __m128i ry0 = _mm_unpacklo_epi32(r, y), ry1 = _mm_unpackhi_epi32(r, y);  // r0 y0 r1 y1, r2 y2 r3 y3
    _mm_store_si128(reinterpret_cast<__m128i*>(o.heads[4 * h]), _mm_unpacklo_epi64(yl0, ry0));
    _mm_store_si128(reinterpret_cast<__m128i*>(o.heads[4 * h + 1]), _mm_unpackhi_epi64(yl0, ry0));
    _mm_store_si128(reinterpret_cast<__m128i*>(o.heads[4 * h + 2]), _mm_unpacklo_epi64(yl1, ry1));
    _mm_store_si128(reinterpret_cast<__m128i*>(o.heads[4 * h + 3]), _mm_unpackhi_epi64(yl1, ry1));
  }
}

// A row's start attributes at offsets (PX, PY) from the first vertex into its record's bytes from
// o + 16; the largest magnitude of its fog, depth and FST coordinates into most (lane by lane: sums
// of products of finite values, pinned, never not a number).
template <bool kFzuv, bool kStq>
GS_INLINE void put_row_attrs(const TriPlanes& p, __m256d PX, __m256d PY, u8* o, __m256d& most) {
  const __m256d lim_col = _mm256_set1_pd(2.0e9), lim_fz = _mm256_setr_pd(2.0e9, 9.0e18, 4.0e18, 4.0e18),
                lim_stq = _mm256_set1_pd(1e30);
  // fog's 32 bits with its high word 0, the rest whole.
  const __m256i fog_word = _mm256_setr_epi64x(0xFFFFFFFFll, -1, -1, -1);
  _mm_store_si128(reinterpret_cast<__m128i*>(o + 16), _mm256_cvttpd_epi32(floor4(pin(at(p.col, PX, PY), lim_col))));
  if (kFzuv) {
    const __m256d v = floor4(pin(at(p.fz, PX, PY), lim_fz));
    most = _mm256_max_pd(most, _mm256_andnot_pd(_mm256_set1_pd(-0.0), v));
    const __m256i w = _mm256_and_si256(to_int64(v), fog_word);
    _mm_store_si128(reinterpret_cast<__m128i*>(o + 32), _mm256_castsi256_si128(w));
    _mm_store_si128(reinterpret_cast<__m128i*>(o + 64), _mm256_extracti128_si256(w, 1));
  } else {
    _mm_store_si128(reinterpret_cast<__m128i*>(o + 32), _mm_setzero_si128());
    _mm_store_si128(reinterpret_cast<__m128i*>(o + 64), _mm_setzero_si128());
  }
  _mm_store_ps(reinterpret_cast<f32*>(o + 48), kStq ? _mm256_cvtpd_ps(pin(at(p.stq, PX, PY), lim_stq)) : _mm_setzero_ps());
}

// A triangle of at most eight rows: its steps and rows made into out, as triangle_rows makes them
// (MADE_ROWS), or with PAIRS its pairs queued into q, which has room for them (MADE_PAIRS); or nothing
// handed over or queued (MADE_NONE) where a row's depth or FST coordinates lie beyond what to_int64
// converts, or the ST/Q planes are not finite. With PAIRS, a triangle whose texel row is the same all
// along each of its rows has its rows made all the same: the eight-pixel loop reads such texels from
// windows of the texel row, at less cost than the pair loop's texel by texel.
// N is the need when known at compile time (then with colour: a fast set-up's shaded triangle), or
// kAnyNeed; UV whether the need takes the FST coordinates.
template <u32 N, bool UV, bool PAIRS>
GS_INLINE Made small_triangle(const Setup& s, const TriangleIn& t, RowsFn fn, MadeRows* out, PairQueue* q) {
  static_assert(N == kAnyNeed || ((N & NEED_COLOUR) && bool(N & NEED_UV) == UV), "a need known is shaded");
  const u32 need = N == kAnyNeed ? t.need : N;
  constexpr bool kFzuv = N == kAnyNeed || (N & (NEED_FOG | NEED_Z | NEED_UV)), kStq = N == kAnyNeed || (N & NEED_STQ);
  const TriEdges te = tri_edges(t);
  // The rows drawn: those the triangle spans, the scan mask leaves and that have pixels. Four rows
  // made or eight (see gs_tri16.cpp); the offsets of a row made past the triangle's are 0, so that its
  // values are the first vertex's, never out of range (its edges need not even be numbers). Those of a
  // row without pixels can lie some way outside the triangle, seldom far enough to leave it to the
  // plain path: not waiting on which rows are drawn, the rows' values are ready sooner.
  const s32 yb = t.ry0;
  const u32 n = u32(t.ry1 - yb);
  const u32 made = n <= 4 ? 4 : 8;
  RowBounds b;
  row_bounds(s, t, te, yb, n, made, b);
  const u32 draw = ((1u << n) - 1) & scan_rows(s, yb) & b.lit;
  // A third of a far scene's small triangles lie between pixel centres: no planes, rows or pairs.
  if (!draw) {
    if (PAIRS) return MADE_PAIRS;
    out->n = 0;
    return MADE_ROWS;
  }
  const TriPlanes pl = tri_planes<N, UV>(s, t, need, te.e);
  // Values a row cannot take: ST/Q planes not finite (a product by 0 of each is then not a number),
  // and below, a row's depth or FST coordinates beyond what to_int64 converts.
  const __m256d zero = _mm256_setzero_pd();
  const __m256d finite = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(pl.stq.v0, zero), _mm256_mul_pd(pl.stq.dx, zero)),
                                       _mm256_mul_pd(pl.stq.dy, zero));
  __m256d beyond = _mm256_cmp_pd(finite, finite, _CMP_UNORD_Q);
  Attr* step = PAIRS ? &q->steps[q->nt] : &out->step;
  put_step<UV>(pl, step);
  bool to_pairs = PAIRS;
  if (PAIRS && (UV ? step->vs == 0 : (need & NEED_STQ) && step->q == 0.0f && step->t == 0.0f)) {
    out->step = *step;
    step = &out->step;
    to_pairs = false;
  }

  RowHeads rh;
  row_heads(te, b, yb, n, made, draw, to_pairs, rh);

  __m256d most = _mm256_setzero_pd();
  Row* const rows = to_pairs ? nullptr : out->rows;
  u32 kept = 0;
  // Pairs: the even row yb & ~1 and the odd row below it, then every second row; a row i in pair (i +
  // par) / 2, its half (i + par) % 2. The room for five pairs is filled first, every row empty.
  const u32 par = u32(yb) & 1;
  RowPair* const pairs = to_pairs ? q->pairs + q->n : nullptr;
  if (to_pairs) {
    static_assert(offsetof(RowPair, y) == 0 && offsetof(RowPair, x0e) == 4 && offsetof(RowPair, x0o) == 12 &&
                      offsetof(RowPair, d) == 24 && offsetof(RowPair, a) == 64,
                  "small_triangle writes the pair record's layout");
    const __m256i head = _mm256_insert_epi64(_mm256_setr_epi32(yb & ~1, 0, 0, 0, 0, 0, 0, 0), s64(step), 3);
    for (u32 k = 0; k < PairQueue::kRoom; ++k)
      _mm256_store_si256(reinterpret_cast<__m256i*>(&pairs[k]),
                         _mm256_add_epi32(head, _mm256_setr_epi32(s32(2 * k), 0, 0, 0, 0, 0, 0, 0)));
  }
  // Every row of the triangle's made (its bounds come four rows at a time, its attributes a row at a
  // time), and kept when drawn: the loop's count is known long before the divisions tell which rows
  // are drawn, so no branch waits on them.
  if (to_pairs) {
    // Row i goes to half h = (i + par) % 2 of pair (i + par) / 2: its start attributes at a[h], its
    // first pixel and first pixel past at x0e + 2 h. From one row to the next both step by turns,
    // to the odd half and to the next pair's even half. Rows past the triangle's go to room no drawn
    // row takes: the empty half of a pair, or a pair past the triangle's inside the room for five.
    // The start attributes of a half left empty are never read: the pair loop takes the other half's.
    u8* o = reinterpret_cast<u8*>(&pairs[0].a[par]) - 16;
    u8* xp = reinterpret_cast<u8*>(&pairs[0].x0e + 2 * par);
    constexpr uintptr_t kToOddA = sizeof(Attr), kToEvenA = sizeof(RowPair) - sizeof(Attr),
                        kToOddX = 2 * sizeof(s32), kToEvenX = sizeof(RowPair) - 2 * sizeof(s32);
    uintptr_t so = par ? kToEvenA : kToOddA, sx = par ? kToEvenX : kToOddX;
    for (u32 i = 0; i < n; ++i) {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(xp), _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&rh.xs[i])));
      put_row_attrs<kFzuv, kStq>(pl, _mm256_broadcast_sd(&rh.px[i]), _mm256_broadcast_sd(&rh.py[i]), o, most);
      o += so, xp += sx;
      so ^= kToOddA ^ kToEvenA, sx ^= kToOddX ^ kToEvenX;
    }
  } else {
    for (u32 i = 0; i < n; ++i) {
      u8* const o = reinterpret_cast<u8*>(&rows[kept]);
      kept += draw >> i & 1;
      _mm_store_si128(reinterpret_cast<__m128i*>(o), _mm_load_si128(reinterpret_cast<const __m128i*>(rh.heads[i])));
      put_row_attrs<kFzuv, kStq>(pl, _mm256_broadcast_sd(&rh.px[i]), _mm256_broadcast_sd(&rh.py[i]), o, most);
    }
  }
  beyond = _mm256_or_pd(beyond, _mm256_cmp_pd(most, _mm256_set1_pd(2251799813685248.0), _CMP_GE_OQ));  // 2^51
  if (_mm256_movemask_pd(beyond)) return MADE_NONE;
  if (to_pairs) {
    q->n += (n + par + 1) >> 1;
    ++q->nt;
    return MADE_PAIRS;
  }
  out->s = &s;
  out->fn = fn;
  out->n = kept;
  return MADE_ROWS;
}

// small_triangle by the triangle's need: the common ones known at compile time.
template <bool PAIRS>
GS_INLINE Made small_triangle_for(const Setup& s, const TriangleIn& t, RowsFn fn, MadeRows* out, PairQueue* q) {
  return by_need(t.need, [&](auto n, auto uv) __attribute__((always_inline)) {
    return small_triangle<decltype(n)::value, decltype(uv)::value, PAIRS>(s, t, fn, out, q);
  });
}

}  // namespace

bool make_rows_8(const Setup& s, const TriangleIn& t, MadeRows* out) {
  const RowsFn fn = t.alpha_zero ? s.a0_rows : s.rows;
  if (!fn || t.ry1 - t.ry0 > 8) return false;
  return small_triangle_for<false>(s, t, fn, out, nullptr) != MADE_NONE;
}

Made make_pairs_8(const Setup& s, const TriangleIn& t, PairQueue* q, MadeRows* out) {
  q->make_room(s);
  return small_triangle_for<true>(s, t, s.rows, out, q);
}

}  // namespace gsi
#endif
