// A small triangle's attribute planes, their steps and its rows in AVX2, the same records as the
// plain path of draw_triangle (gs_raster.cpp) bit for bit, as gs_tri16.cpp makes them where the
// processor has AVX-512 (whose comment gives why its divisions and sums are the plain path's):
// - the planes lie in three registers of four lanes: the colour (r, g, b, a), fog, depth and the FST
//   coordinates (f, z, u, v), and ST/Q (s, t, q and a 0), each the same differences, products and
//   divisions by the determinant as there;
// - a row's first pixel and the first one past it come four rows at a time from a division in
//   doubles, rounded up;
// - a row's start attributes are value + x step * px + y step * py added in the plain path's order,
//   then pinned and rounded down as there. AVX2 converts no double to a 64-bit integer: a whole
//   number v with |v| < 2^51 is exact in v + 2^52 + 2^51, whose bits less those of 2^52 + 2^51 are v
//   as an integer. Depth and the FST coordinates, the values held in 64 bits, lie far inside that
//   range at every pixel of a triangle; a drawn row whose values do not leaves the triangle to the
//   plain path.
//
// This file alone is compiled for AVX2 (see CMakeLists.txt); draw_triangle calls it only where the
// processor has it.
#include "platform/gs/gs_triangle.h"

#if GS_WIDE_SPANS
#if !defined(__AVX2__)
#error "gs_tri8.cpp is to be compiled with AVX2 enabled"
#endif
#include <immintrin.h>

#include <cmath>
#include <cstring>

namespace gsi {
namespace {

// The need when known at compile time, or any need (see small_triangle).
constexpr u32 kAnyNeed = ~0u;

// sat of gs_raster.cpp, for values that are never not-a-number (colours, fog, depth and FST
// coordinates: sums of products of finite values).
GS_INLINE __m256d pin(__m256d v, __m256d lim) {
  return _mm256_min_pd(_mm256_max_pd(v, _mm256_sub_pd(_mm256_setzero_pd(), lim)), lim);
}
// sat itself, not-a-number to 0 (ST/Q come from floats the registers hold as they were written).
GS_INLINE __m256d sat4(__m256d v, double lim) {
  return _mm256_and_pd(pin(v, _mm256_set1_pd(lim)), _mm256_cmp_pd(v, v, _CMP_ORD_Q));
}
GS_INLINE double sat(double v, double lim) { return v > -lim ? (v < lim ? v : lim) : (v == v ? -lim : 0.0); }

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
GS_INLINE __m256d stq_of(const Vertex& v) { return _mm256_cvtps_pd(_mm_setr_ps(v.s, v.t, v.q, 0.0f)); }

// A group of planes: the first vertex's values and the steps across and down, as plane_steps solves
// them.
struct Group {
  __m256d v0, dx, dy;
};
struct Edges {
  double e1x, e1y, e2x, e2y, det;
};
GS_INLINE Group solve(const Edges& e, __m256d a0, __m256d a1, __m256d a2) {
  const __m256d d1 = _mm256_sub_pd(a1, a0), d2 = _mm256_sub_pd(a2, a0), D = _mm256_set1_pd(e.det);
  Group g;
  g.v0 = a0;
  g.dx = _mm256_div_pd(
      _mm256_sub_pd(_mm256_mul_pd(d1, _mm256_set1_pd(e.e2y)), _mm256_mul_pd(d2, _mm256_set1_pd(e.e1y))), D);
  g.dy = _mm256_div_pd(
      _mm256_sub_pd(_mm256_mul_pd(d2, _mm256_set1_pd(e.e1x)), _mm256_mul_pd(d1, _mm256_set1_pd(e.e2x))), D);
  return g;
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

// The rows the scan mask leaves of eight from row yb.
GS_INLINE u32 scan_rows(const Setup& s, s32 yb) {
  const bool odd = yb & 1;
  return s.scanmsk == 2 ? (odd ? 0x55 : 0xAA) : s.scanmsk == 3 ? (odd ? 0xAA : 0x55) : 0xFF;
}

// Four bits as four lanes of all ones or zeros.
GS_INLINE __m256d lanes_of(u32 bits) {
  const __m256i bit = _mm256_setr_epi64x(1, 2, 4, 8);
  return _mm256_castsi256_pd(_mm256_cmpeq_epi64(_mm256_and_si256(_mm256_set1_epi64x(s64(bits)), bit), bit));
}

// A triangle of at most eight rows: its steps and rows made into out, as triangle_rows makes them,
// true; or false where a drawn row's depth or FST coordinates lie beyond what to_int64 converts.
// N is the need when known at compile time (then with colour: a fast set-up's shaded triangle), or
// kAnyNeed; UV whether the need takes the FST coordinates.
template <u32 N, bool UV>
GS_INLINE bool small_triangle(const Setup& s, const TriangleIn& t, RowsFn fn, MadeRows* out) {
  static_assert(N == kAnyNeed || ((N & NEED_COLOUR) && bool(N & NEED_UV) == UV), "a need known is shaded");
  const u32 need = N == kAnyNeed ? t.need : N;
  // The groups of planes a row computes: with any need, every group, its planes not read cleared
  // (a flat triangle's colour its last vertex's with steps of 0), so rows take no tests on it.
  constexpr bool kFzuv = N == kAnyNeed || (N & (NEED_FOG | NEED_Z | NEED_UV)), kStq = N == kAnyNeed || (N & NEED_STQ);
  const Vertex &v0 = *t.v[0], &v1 = *t.v[1], &v2 = *t.v[2];
  const s64 x0 = v0.x, y0 = v0.y, x1 = v1.x, y1 = v1.y, x2 = v2.x, y2 = v2.y;
  Edges e;
  e.e1x = double(x1 - x0) / 16, e.e1y = double(y1 - y0) / 16, e.e2x = double(x2 - x0) / 16,
  e.e2y = double(y2 - y0) / 16;
  e.det = e.e1x * e.e2y - e.e2x * e.e1y;

  const __m256d ones = _mm256_castsi256_pd(_mm256_set1_epi64x(-1)), fixed = _mm256_set1_pd(65536.0);
  // A flat triangle's colour is its last vertex's at every row, with steps of 0; an unread one is 0.
  Group col{}, fz{}, stq{};
  if (N == kAnyNeed && !s.gouraud) {
    col.v0 = _mm256_mul_pd(colour_of(*t.last), fixed);
  } else if (need & NEED_COLOUR) {
    col = scaled(solve(e, colour_of(v0), colour_of(v1), colour_of(v2)), fixed, ones);
  }
  if (kFzuv) {
    const __m256d keep = _mm256_castsi256_pd(_mm256_setr_epi64x((need & NEED_FOG) ? -1 : 0, (need & NEED_Z) ? -1 : 0,
                                                                UV ? -1 : 0, UV ? -1 : 0));
    fz = scaled(solve(e, fzuv_of<UV>(v0), fzuv_of<UV>(v1), fzuv_of<UV>(v2)),
                _mm256_setr_pd(65536.0, 65536.0, 4294967296.0, 4294967296.0), keep);
  }
  if (kStq && (need & NEED_STQ)) stq = solve(e, stq_of(v0), stq_of(v1), stq_of(v2));

  // The steps, as make_step_for makes them: truncated (the FST coordinates to nearest); a flat
  // triangle's colour does not step.
  static_assert(sizeof(Attr) == 64 && offsetof(Attr, f) == 16 && offsetof(Attr, z) == 24 &&
                    offsetof(Attr, s) == 32 && offsetof(Attr, us) == 48 && offsetof(Row, a) == 16 &&
                    sizeof(Row) == 80,
                "small_triangle writes the row and attribute records' layout");
  {
    u8* const o = reinterpret_cast<u8*>(&out->step);
    _mm_store_si128(reinterpret_cast<__m128i*>(o), _mm256_cvttpd_epi32(pin(col.dx, _mm256_set1_pd(2.0e9))));
    alignas(32) double d[4] = {};
    if (kFzuv) _mm256_store_pd(d, fz.dx);
    const s64 f = s64(u32(s32(sat(d[0], 2.0e9)))), z = s64(sat(d[1], 9.0e18));
    _mm_store_si128(reinterpret_cast<__m128i*>(o + 16), _mm_set_epi64x(z, f));
    // (The step of the 0 after q may be -0: the record holds 0.)
    _mm_store_ps(reinterpret_cast<f32*>(o + 32),
                 kStq ? _mm_blend_ps(_mm256_cvtpd_ps(sat4(stq.dx, 1e30)), _mm_setzero_ps(), 8) : _mm_setzero_ps());
    const s64 us = UV ? s64(std::nearbyint(sat(d[2], 4.0e18))) : 0,
              vs = UV ? s64(std::nearbyint(sat(d[3], 4.0e18))) : 0;
    _mm_store_si128(reinterpret_cast<__m128i*>(o + 48), _mm_set_epi64x(vs, us));
  }

  // The rows' first pixels L and first pixels past R, four rows to a register, as small_triangle of
  // gs_tri16.cpp makes them: an edge from (xa, ya) by (dx, dy) has at sample line sy the exact
  // numerator xa dy - ya dx + sy dx over 16 dy. Then the rows drawn: those the triangle spans, the
  // scan mask leaves and that have pixels. Four rows made or eight (see gs_tri16.cpp); the offsets of
  // a row made and not drawn are 0, so that its values are the first vertex's and never out of range.
  const s32 yb = t.ry0;
  const u32 n = u32(t.ry1 - yb);
  const u32 made = n <= 4 ? 4 : 8;
  const s64 lx = x2 - x0, ly = y2 - y0, ux = x1 - x0, uy = y1 - y0, wx = x2 - x1, wy = y2 - y1;
  const __m256d ln = _mm256_set1_pd(double(x0 * ly - y0 * lx)), lk = _mm256_set1_pd(double(lx)),
                ld = _mm256_set1_pd(double(ly * 16));
  const __m256d un = _mm256_set1_pd(double(x0 * uy - y0 * ux)), uk = _mm256_set1_pd(double(ux)),
                ud = _mm256_set1_pd(double(uy * 16));
  const __m256d wn = _mm256_set1_pd(double(x1 * wy - y1 * wx)), wk = _mm256_set1_pd(double(wx)),
                wd = _mm256_set1_pd(double(wy * 16));
  // Which edge is the left one is as likely either way: taken by a blend, not a branch.
  const __m256d ll = _mm256_castsi256_pd(_mm256_set1_epi64x(-s64(t.long_left)));
  const __m256d sx0 = _mm256_set1_pd(s.sx0), sx1 = _mm256_set1_pd(double(s.sx1) + 1.0);
  const __m256d Y1 = _mm256_set1_pd(double(y1)), FX0 = _mm256_set1_pd(double(x0) / 16),
                FY0 = _mm256_set1_pd(double(y0) / 16);
  __m256d L[2], R[2], Yd[2];
  u32 lit = 0;  // rows with pixels
  for (u32 h = 0; h < made / 4; ++h) {
    Yd[h] = _mm256_add_pd(_mm256_set1_pd(double(yb + s32(4 * h))), _mm256_setr_pd(0, 1, 2, 3));
    const __m256d SY = _mm256_mul_pd(Yd[h], _mm256_set1_pd(16.0));
    const __m256d upper = _mm256_cmp_pd(SY, Y1, _CMP_LT_OQ);
    const __m256d ql = _mm256_round_pd(_mm256_div_pd(_mm256_add_pd(ln, _mm256_mul_pd(SY, lk)), ld),
                                       _MM_FROUND_TO_POS_INF | _MM_FROUND_NO_EXC);
    const __m256d sa = _mm256_blendv_pd(wn, un, upper), sk = _mm256_blendv_pd(wk, uk, upper),
                  sd = _mm256_blendv_pd(wd, ud, upper);
    const __m256d qs = _mm256_round_pd(_mm256_div_pd(_mm256_add_pd(sa, _mm256_mul_pd(SY, sk)), sd),
                                       _MM_FROUND_TO_POS_INF | _MM_FROUND_NO_EXC);
    L[h] = _mm256_max_pd(_mm256_blendv_pd(qs, ql, ll), sx0);
    R[h] = _mm256_min_pd(_mm256_blendv_pd(ql, qs, ll), sx1);
    lit |= u32(_mm256_movemask_pd(_mm256_cmp_pd(L[h], R[h], _CMP_LT_OQ))) << (4 * h);
  }
  const u32 draw = ((1u << n) - 1) & scan_rows(s, yb) & lit;
  // The rows' offsets from the first vertex, read a row at a time, and the first 16 bytes of their
  // records: y, first pixel, first pixel past (and y again).
  alignas(32) double px[8], py[8];
  alignas(16) s32 heads[8][4];
  for (u32 h = 0; h < made / 4; ++h) {
    const __m256d m = lanes_of(draw >> (4 * h) & 15);
    _mm256_store_pd(px + 4 * h, _mm256_and_pd(_mm256_sub_pd(L[h], FX0), m));
    _mm256_store_pd(py + 4 * h, _mm256_and_pd(_mm256_sub_pd(Yd[h], FY0), m));
    const __m128i y = _mm_add_epi32(_mm_set1_epi32(yb + s32(4 * h)), _mm_setr_epi32(0, 1, 2, 3));
    const __m128i l = _mm256_cvttpd_epi32(L[h]), r = _mm256_cvttpd_epi32(R[h]);
    const __m128i yl0 = _mm_unpacklo_epi32(y, l), yl1 = _mm_unpackhi_epi32(y, l);  // y0 l0 y1 l1, y2 l2 y3 l3
    const __m128i ry0 = _mm_unpacklo_epi32(r, y), ry1 = _mm_unpackhi_epi32(r, y);  // r0 y0 r1 y1, r2 y2 r3 y3
    _mm_store_si128(reinterpret_cast<__m128i*>(heads[4 * h]), _mm_unpacklo_epi64(yl0, ry0));
    _mm_store_si128(reinterpret_cast<__m128i*>(heads[4 * h + 1]), _mm_unpackhi_epi64(yl0, ry0));
    _mm_store_si128(reinterpret_cast<__m128i*>(heads[4 * h + 2]), _mm_unpacklo_epi64(yl1, ry1));
    _mm_store_si128(reinterpret_cast<__m128i*>(heads[4 * h + 3]), _mm_unpackhi_epi64(yl1, ry1));
  }

  const __m256d lim_col = _mm256_set1_pd(2.0e9), lim_fz = _mm256_setr_pd(2.0e9, 9.0e18, 4.0e18, 4.0e18);
  const __m256d exact = _mm256_set1_pd(2251799813685248.0);  // 2^51
  const __m256d sign = _mm256_set1_pd(-0.0);
  // fog's 32 bits with its high word 0, the rest whole.
  const __m256i fog_word = _mm256_setr_epi64x(0xFFFFFFFFll, -1, -1, -1);
  __m256d beyond = _mm256_setzero_pd();
  Row* const rows = out->rows;
  u32 kept = 0;
  for (u32 i = 0; i < made; ++i) {
    // Every row made, and kept when drawn: the loop's count is known long before the divisions
    // tell which rows are drawn, so no branch waits on them.
    u8* const o = reinterpret_cast<u8*>(&rows[kept]);
    kept += draw >> i & 1;
    _mm_store_si128(reinterpret_cast<__m128i*>(o), _mm_load_si128(reinterpret_cast<const __m128i*>(heads[i])));
    const __m256d PX = _mm256_broadcast_sd(&px[i]), PY = _mm256_broadcast_sd(&py[i]);
    _mm_store_si128(reinterpret_cast<__m128i*>(o + 16),
                    _mm256_cvttpd_epi32(floor4(pin(at(col, PX, PY), lim_col))));
    if (kFzuv) {
      const __m256d v = floor4(pin(at(fz, PX, PY), lim_fz));
      beyond = _mm256_or_pd(beyond, _mm256_cmp_pd(_mm256_andnot_pd(sign, v), exact, _CMP_GE_OQ));
      const __m256i w = _mm256_and_si256(to_int64(v), fog_word);
      _mm_store_si128(reinterpret_cast<__m128i*>(o + 32), _mm256_castsi256_si128(w));
      _mm_store_si128(reinterpret_cast<__m128i*>(o + 64), _mm256_extracti128_si256(w, 1));
    } else {
      _mm_store_si128(reinterpret_cast<__m128i*>(o + 32), _mm_setzero_si128());
      _mm_store_si128(reinterpret_cast<__m128i*>(o + 64), _mm_setzero_si128());
    }
    _mm_store_ps(reinterpret_cast<f32*>(o + 48),
                 kStq ? _mm256_cvtpd_ps(sat4(at(stq, PX, PY), 1e30)) : _mm_setzero_ps());
  }
  if (_mm256_movemask_pd(beyond)) return false;
  out->s = &s;
  out->fn = fn;
  out->n = kept;
  return true;
}

}  // namespace

bool make_rows_8(const Setup& s, const TriangleIn& t, MadeRows* out) {
  const RowsFn fn = t.alpha_zero ? s.a0_rows : s.rows;
  if (!fn || t.ry1 - t.ry0 > 8) return false;
  switch (t.need) {
    case NEED_COLOUR | NEED_FOG | NEED_Z | NEED_STQ:
      return small_triangle<NEED_COLOUR | NEED_FOG | NEED_Z | NEED_STQ, false>(s, t, fn, out);
    case NEED_COLOUR | NEED_Z | NEED_STQ: return small_triangle<NEED_COLOUR | NEED_Z | NEED_STQ, false>(s, t, fn, out);
    case NEED_COLOUR | NEED_FOG | NEED_Z: return small_triangle<NEED_COLOUR | NEED_FOG | NEED_Z, false>(s, t, fn, out);
    default:
      if (t.need & NEED_UV) return small_triangle<kAnyNeed, true>(s, t, fn, out);
      return small_triangle<kAnyNeed, false>(s, t, fn, out);
  }
}

}  // namespace gsi
#endif
