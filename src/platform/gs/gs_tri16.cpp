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

template <bool UV>
GS_INLINE void triangle_rows(const Setup& s, const TriangleIn& t) {
  const Vertex &v0 = *t.v[0], &v1 = *t.v[1], &v2 = *t.v[2];
  const u32 need = t.need;
  const s64 x0 = v0.x, y0 = v0.y, x1 = v1.x, y1 = v1.y, x2 = v2.x, y2 = v2.y;

  // The planes and their steps per pixel across and down, as plane_steps solves them.
  const double e1x = double(x1 - x0) / 16, e1y = double(y1 - y0) / 16, e2x = double(x2 - x0) / 16,
               e2y = double(y2 - y0) / 16;
  const double det = e1x * e2y - e2x * e1y;
  const __m512d P0 = planes_of(s, v0);
  const __m512d d1 = _mm512_sub_pd(planes_of(s, v1), P0), d2 = _mm512_sub_pd(planes_of(s, v2), P0);
  const __m512d D = _mm512_set1_pd(det);
  const __m512d DX = _mm512_div_pd(
      _mm512_sub_pd(_mm512_mul_pd(d1, _mm512_set1_pd(e2y)), _mm512_mul_pd(d2, _mm512_set1_pd(e1y))), D);
  const __m512d DY = _mm512_div_pd(
      _mm512_sub_pd(_mm512_mul_pd(d2, _mm512_set1_pd(e1x)), _mm512_mul_pd(d1, _mm512_set1_pd(e2x))), D);
  const double q0 = q_of(s, v0), q1 = q_of(s, v1) - q0, q2 = q_of(s, v2) - q0;
  const __m128d qxy = _mm_div_pd(_mm_setr_pd(q1 * e2y - q2 * e1y, q2 * e1x - q1 * e2x), _mm_set1_pd(det));
  const double qdx = _mm_cvtsd_f64(qxy), qdy = _mm_cvtsd_f64(_mm_unpackhi_pd(qxy, qxy));

  // The planes taken, in lanes; a flat triangle's colour is its last vertex's everywhere.
  const bool stq = need & NEED_STQ;
  const __mmask8 take = ((need & NEED_COLOUR) ? 0x0F : 0) | ((need & NEED_FOG) ? 0x10 : 0) |
                        ((need & NEED_Z) ? 0x20 : 0) | (stq ? 0xC0 : 0);
  const __mmask8 flat = s.gouraud ? 0 : 0x0F;
  const __m512d scale = _mm512_setr_pd(65536.0, 65536.0, 65536.0, 65536.0, 65536.0, 65536.0, 1.0, 1.0);
  const __m512d lim = _mm512_setr_pd(2.0e9, 2.0e9, 2.0e9, 2.0e9, 2.0e9, 9.0e18, 1e30, 1e30);
  const __m128d fixed32 = _mm_set1_pd(4294967296.0);

  // The steps, as make_step_for makes them (truncated; FST coordinates to nearest); a flat
  // triangle's colour does not step.
  alignas(16) Attr step;
  {
    const __m512d v = sat8(_mm512_maskz_mov_pd(__mmask8(take & ~flat), _mm512_mul_pd(DX, scale)), lim);
    const __m128 st = _mm_cvtpd_ps(_mm512_extractf64x2_pd(v, 3));
    const __m128 q = _mm_cvtpd_ps(sat2(_mm_set_sd(stq ? qdx : 0.0), 1e30));
    __m128i uv = _mm_setzero_si128();
    if (UV) uv = _mm_cvtpd_epi64(sat2(_mm_mul_pd(_mm512_extractf64x2_pd(DX, 3), fixed32), 4.0e18));
    put_attr(&step, _mm512_cvttpd_epi64(v), _mm_movelh_ps(st, q), uv);
  }

  // The rows, eight at a time.
  const __m512d V0 = P0;
  const __m512d FLAT = _mm512_setr_pd(double(t.last->r) * 65536.0, double(t.last->g) * 65536.0,
                                      double(t.last->b) * 65536.0, double(t.last->a) * 65536.0, 0, 0, 0, 0);
  const double fx0 = double(x0) / 16, fy0 = double(y0) / 16;
  // Long edge v0-v2: n = x0 (y2 - y0) + (sy - y0) (x2 - x0), d = 16 (y2 - y0); the short edges
  // v0-v1 above y1 and v1-v2 from it, likewise.
  const __m512d ln0 = _mm512_set1_pd(double(x0 * (y2 - y0))), lk = _mm512_set1_pd(double(x2 - x0));
  const __m512d ld = _mm512_set1_pd(double((y2 - y0) * 16));
  const __m512d un0 = _mm512_set1_pd(double(x0 * (y1 - y0))), uk = _mm512_set1_pd(double(x1 - x0));
  const __m512d ud = _mm512_set1_pd(double((y1 - y0) * 16));
  const __m512d wn0 = _mm512_set1_pd(double(x1 * (y2 - y1))), wk = _mm512_set1_pd(double(x2 - x1));
  const __m512d wd = _mm512_set1_pd(double((y2 - y1) * 16));
  const __m512d Y0 = _mm512_set1_pd(double(y0)), Y1 = _mm512_set1_pd(double(y1));
  const __m512d lane = _mm512_setr_pd(0, 1, 2, 3, 4, 5, 6, 7);
  const __m512d sx0 = _mm512_set1_pd(s.sx0), sx1 = _mm512_set1_pd(double(s.sx1) + 1.0);
  // The rows the scan mask leaves, by the parity of the first row of eight.
  const __mmask8 scan_even = s.scanmsk == 2 ? 0xAA : s.scanmsk == 3 ? 0x55 : 0xFF;
  const __mmask8 scan_odd = s.scanmsk == 2 ? 0x55 : s.scanmsk == 3 ? 0xAA : 0xFF;

  RowBatch batch(s, step, t.alpha_zero ? s.a0_rows : s.rows);
  alignas(64) double px[8], py[8];
  alignas(32) s32 xs[8], xe[8];
  alignas(32) f32 qrow[8] = {};
  for (s32 yb = t.ry0; yb < t.ry1; yb += 8) {
    const u32 n = u32(std::min(t.ry1 - yb, 8));
    const __m512d Y = _mm512_add_pd(_mm512_set1_pd(double(yb)), lane);
    const __m512d SY = _mm512_mul_pd(Y, _mm512_set1_pd(16.0));
    const __m512d ql = ceil_div8(_mm512_add_pd(ln0, _mm512_mul_pd(_mm512_sub_pd(SY, Y0), lk)), ld);
    const __mmask8 upper = _mm512_cmp_pd_mask(SY, Y1, _CMP_LT_OQ);
    const __m512d sn = _mm512_mask_blend_pd(upper, _mm512_add_pd(wn0, _mm512_mul_pd(_mm512_sub_pd(SY, Y1), wk)),
                                            _mm512_add_pd(un0, _mm512_mul_pd(_mm512_sub_pd(SY, Y0), uk)));
    const __m512d qs = ceil_div8(sn, _mm512_mask_blend_pd(upper, wd, ud));
    const __m512d L = _mm512_max_pd(t.long_left ? ql : qs, sx0), R = _mm512_min_pd(t.long_left ? qs : ql, sx1);
    u32 draw = (n == 8 ? 0xFFu : (1u << n) - 1) & ((yb & 1) ? scan_odd : scan_even) &
               _mm512_cmp_pd_mask(L, R, _CMP_LT_OQ);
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

}  // namespace

void draw_triangle_x(const Setup& s, const TriangleIn& t) {
  if (t.need & NEED_UV)
    triangle_rows<true>(s, t);
  else
    triangle_rows<false>(s, t);
}

}  // namespace gsi
#endif
