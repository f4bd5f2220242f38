// Eight-pixel span loops (AVX2, chosen at run time where the processor has it) for the same state
// as the lean loops; a row whose frame and depth pages share memory goes to the lean loop. They work on
// whole 8 x 2 columns of the 32-bit layouts: a column's 16 words hold pixels 2k and 2k + 1 of its
// even row at words 4k and 4k + 1 and those of its odd row at 4k + 2 and 4k + 3, so the eight
// pixels of a row that an aligned group covers come from two 32-byte loads and go back with two
// stores, the other row's words written back as they were read. Colours live in 16-bit lanes, four
// channels of two pixels to a 128-bit half; every step gives the lean loops' integers and floats.
// Short rows and the rows of textured triangles go two rows at a time instead (pair_rows8), four
// pixels of each a pass, from the 32-byte blocks a column's words make of four pixels of both rows;
// a list's small triangles under the common 3D state come to the same passes already paired, many
// triangles a call (pair_queue8).
//
// This file alone is compiled for AVX2 (see CMakeLists.txt); nothing in it runs before the set-up has
// seen that the processor has it.
#include "platform/gs/gs_pipeline.h"

#if GS_WIDE_SPANS
#if !defined(__AVX2__)
#error "gs_span8.cpp is to be compiled with AVX2 enabled"
#endif
// gs_span8x.cpp builds this file again for AVX-512 under other table names.
#if !defined(GS_WIDE_TABLE)
#define GS_WIDE_TABLE(name) name
#endif
#include <immintrin.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace gsi {
namespace {

// The eight words of one row of a column, in pixel order.
GS_INLINE __m256i column_row(__m256i lo, __m256i hi, bool odd) {
  const __m256i q = odd ? _mm256_unpackhi_epi64(lo, hi) : _mm256_unpacklo_epi64(lo, hi);  // 01 45 | 23 67
  return _mm256_permute4x64_epi64(q, 0xD8);
}

// Writes the row back into a column whose two halves were read as lo and hi.
GS_INLINE void column_store(u32* col, __m256i lo, __m256i hi, __m256i row, bool odd) {
  const __m256i q = _mm256_permute4x64_epi64(row, 0xD8);  // 01 45 | 23 67
  if (odd) {
    lo = _mm256_blend_epi32(lo, _mm256_unpacklo_epi64(q, q), 0xCC);
    hi = _mm256_blend_epi32(hi, _mm256_unpackhi_epi64(q, q), 0xCC);
  } else {
    lo = _mm256_blend_epi32(lo, q, 0x33);
    hi = _mm256_blend_epi32(hi, _mm256_unpackhi_epi64(q, q), 0x33);
  }
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(col), lo);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(col + 8), hi);
}

// The low words of two registers of four 64-bit lanes holding pixels (0, 1, 4, 5) and (2, 3, 6, 7),
// in pixel order.
GS_INLINE __m256i low_words(__m256i a, __m256i b) {
  return _mm256_castps_si256(_mm256_shuffle_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b), 0x88));
}

// The colour stages on RGBA in 16-bit lanes, for the 256-bit loop and the 512-bit one alike: the
// vector operations they use, by width.
GS_INLINE __m256i min16(__m256i a, __m256i b) { return _mm256_min_epu16(a, b); }
GS_INLINE __m256i add16(__m256i a, __m256i b) { return _mm256_add_epi16(a, b); }
GS_INLINE __m256i sub16(__m256i a, __m256i b) { return _mm256_sub_epi16(a, b); }
GS_INLINE __m256i mullo16(__m256i a, __m256i b) { return _mm256_mullo_epi16(a, b); }
GS_INLINE __m256i mulhi16(__m256i a, __m256i b) { return _mm256_mulhi_epi16(a, b); }
template <int N>
GS_INLINE __m256i srli16(__m256i a) { return _mm256_srli_epi16(a, N); }
template <int N>
GS_INLINE __m256i slli16(__m256i a) { return _mm256_slli_epi16(a, N); }
// The alpha lane of each pixel in all four of its lanes.
GS_INLINE __m256i alpha_of(__m256i c) { return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(c, 0xFF), 0xFF); }
// v with the alpha lanes of c.
GS_INLINE __m256i alpha_from(__m256i v, __m256i c) { return _mm256_blend_epi16(v, c, 0x88); }

#if defined(__AVX512BW__)
GS_INLINE __m512i min16(__m512i a, __m512i b) { return _mm512_min_epu16(a, b); }
GS_INLINE __m512i add16(__m512i a, __m512i b) { return _mm512_add_epi16(a, b); }
GS_INLINE __m512i sub16(__m512i a, __m512i b) { return _mm512_sub_epi16(a, b); }
GS_INLINE __m512i mullo16(__m512i a, __m512i b) { return _mm512_mullo_epi16(a, b); }
GS_INLINE __m512i mulhi16(__m512i a, __m512i b) { return _mm512_mulhi_epi16(a, b); }
template <int N>
GS_INLINE __m512i srli16(__m512i a) { return _mm512_srli_epi16(a, N); }
template <int N>
GS_INLINE __m512i slli16(__m512i a) { return _mm512_slli_epi16(a, N); }
GS_INLINE __m512i alpha_of(__m512i c) { return _mm512_shufflehi_epi16(_mm512_shufflelo_epi16(c, 0xFF), 0xFF); }
GS_INLINE __m512i alpha_from(__m512i v, __m512i c) { return _mm512_mask_blend_epi16(0x88888888u, v, c); }
#endif

// The texture function (see texture_function) of texels t on colours c.
template <typename V>
GS_INLINE V tex_fn(u32 tfx, bool tcc, V t, V c, V c255) {
  const V prod = srli16<7>(mullo16(t, c));
  switch (tfx) {
    case 0: {
      const V m = min16(prod, c255);
      return tcc ? m : alpha_from(m, c);
    }
    case 1: return tcc ? t : alpha_from(t, c);
    case 2: {
      const V h = min16(add16(prod, alpha_of(c)), c255);
      return alpha_from(h, tcc ? min16(add16(t, c), c255) : c);
    }
    default: {
      const V h = min16(add16(prod, alpha_of(c)), c255);
      return alpha_from(h, tcc ? t : c);
    }
  }
}

// Fog: (F c + (255 - F) fog colour) >> 8 of each colour lane, F in w's lanes; both products and their
// sum stay below 2^16 (a weighted mean of values up to 255, weights summing to 255), so 16-bit lanes
// hold them exactly. Alpha is kept.
template <typename V>
GS_INLINE V fog_fn(V c, V w, V fogcol, V c255) {
  return alpha_from(srli16<8>(add16(mullo16(w, c), mullo16(sub16(c255, w), fogcol))), c);
}

// Blending (A - B) C >> 7 + D of colours c over dc: the high half of (A - B) 8 x C 64 is exactly the
// shifted product. The source alpha is written.
template <typename V>
GS_INLINE V blend_fn(u32 ba, u32 bb, u32 bc, u32 bd, V c, V dc, V bfix, V zero) {
  auto pick = [&](u32 sel) { return sel == 0 ? c : sel == 1 ? dc : zero; };
  const V cc = bc == 0 ? slli16<6>(alpha_of(c)) : bc == 1 ? slli16<6>(alpha_of(dc)) : bfix;
  return alpha_from(add16(mulhi16(slli16<3>(sub16(pick(ba), pick(bb))), cc), pick(bd)), c);
}

GS_INLINE __m256i wrap8(__m256i v, bool clamp, __m256i msk, __m256i fix, __m256i lo, __m256i hi) {
  if (!clamp) return _mm256_or_si256(_mm256_and_si256(v, msk), fix);
  return _mm256_min_epi32(_mm256_max_epi32(v, lo), hi);
}

// to_fixed, lane by lane.
GS_INLINE __m256i fixed8(__m256 x) {
  __m256 f = _mm256_mul_ps(x, _mm256_set1_ps(65536.0f));
  f = _mm256_max_ps(f, _mm256_set1_ps(-1.0e9f));  // f > lo ? f : lo (NaN gives lo)
  f = _mm256_min_ps(f, _mm256_set1_ps(1.0e9f));
  // Rounded down (inside the 32-bit range now): the truncation less one where it went up.
  return _mm256_cvttps_epi32(_mm256_floor_ps(f));
}

// Texels at eight indices. Plain loads: they beat the gather instructions here. The indices are
// never negative (wrapped or clamped into the level), so they are read unsigned: a lane moved to a
// 32-bit register is then already the 64-bit offset, with no sign extension.
GS_INLINE __m256i fetch8(const s32* tex, __m256i idx) {
  alignas(32) u32 ix[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(ix), idx);
  return _mm256_setr_epi32(tex[ix[0]], tex[ix[1]], tex[ix[2]], tex[ix[3]], tex[ix[4]], tex[ix[5]], tex[ix[6]], tex[ix[7]]);
}

// (p (256 - w) + q w) >> 8 in 16-bit lanes, given w7 = w << 7 (w in 0..255): the sum is 256 p +
// (q - p) w, so the result is p + floor((q - p) w / 256), and that floor is the high half of the
// product 2 (q - p) x 128 w, both factors inside 16 signed bits.
GS_INLINE __m256i lerp16(__m256i p, __m256i q, __m256i w7) {
  return _mm256_add_epi16(p, _mm256_mulhi_epi16(_mm256_slli_epi16(_mm256_sub_epi16(q, p), 1), w7));
}

// Texels row[d] of eight lanes whose offsets d lie in 0..7 (one window of eight texels) or 0..15
// (two): plain loads and a permutation instead of a load per lane.
GS_INLINE __m256i window8(const s32* row, __m256i d, bool two) {
  const __m256i t = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(row)), d);
  if (!two) return t;
  const __m256i u = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + 8)), d);
  return _mm256_castps_si256(_mm256_blendv_ps(_mm256_castsi256_ps(t), _mm256_castsi256_ps(u),
                                              _mm256_castsi256_ps(_mm256_slli_epi32(d, 28))));
}

// How many eight-texel windows from the smallest of eight column indices cover them all and the
// column right of each (extra = 1) or them alone (extra = 0): 1, 2, or 0 when they spread wider.
// The smallest is found at an end lane: along a row whose texel row is fixed the columns only grow
// or only shrink (unless they wrap, which the spread then shows). base gets the smallest.
GS_INLINE u32 windows_for(__m256i x, s32 extra, s32* base) {
  const s32 b = std::min(_mm256_cvtsi256_si32(x), _mm256_extract_epi32(x, 7));
  const __m256i d = _mm256_sub_epi32(x, _mm256_set1_epi32(b));
  *base = b;
  // Unsigned: an index below the smallest one read is a huge offset.
  if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_min_epu32(d, _mm256_set1_epi32(7 - extra)), d)) == -1) return 1;
  if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_min_epu32(d, _mm256_set1_epi32(15 - extra)), d)) == -1) return 2;
  return 0;
}

// The channels of four texels of each of eight pixels (ta .. td) in 16-bit lanes: those of pixels
// (0, 1, 4, 5) in a0 .. d0, of (2, 3, 6, 7) in a1 .. d1.
GS_INLINE void channels4(__m256i ta, __m256i tb, __m256i tc, __m256i td, __m256i* a0, __m256i* a1, __m256i* b0,
                         __m256i* b1, __m256i* c0, __m256i* c1, __m256i* d0, __m256i* d1) {
  const __m256i zero = _mm256_setzero_si256();
  *a0 = _mm256_unpacklo_epi8(ta, zero), *a1 = _mm256_unpackhi_epi8(ta, zero);
  *b0 = _mm256_unpacklo_epi8(tb, zero), *b1 = _mm256_unpackhi_epi8(tb, zero);
  *c0 = _mm256_unpacklo_epi8(tc, zero), *c1 = _mm256_unpackhi_epi8(tc, zero);
  *d0 = _mm256_unpacklo_epi8(td, zero), *d1 = _mm256_unpackhi_epi8(td, zero);
}

// The two texels of each of eight pixels whose second column is the one right of the first (no pixel
// wraps between them), at indices idx of the first: each pair is one 64-bit word of its texel row. The
// channels in 16-bit lanes: the first texels of pixels (0, 1, 4, 5) in p0 and (2, 3, 6, 7) in p1, the
// second ones in q0 and q1.
GS_INLINE void texel_pairs8(const s32* tex, __m256i idx, __m256i* p0, __m256i* q0, __m256i* p1, __m256i* q1) {
  alignas(32) u32 ix[8];  // never negative, as in fetch8
  _mm256_store_si256(reinterpret_cast<__m256i*>(ix), idx);
  auto ld = [&](int i) {
    s64 v;
    std::memcpy(&v, tex + ix[i], 8);
    return v;
  };
  const __m256i zero = _mm256_setzero_si256();
  const __m256i x = _mm256_shuffle_epi32(_mm256_setr_epi64x(ld(0), ld(1), ld(4), ld(5)), 0xD8);  // 0 1 | 4 5
  const __m256i y = _mm256_shuffle_epi32(_mm256_setr_epi64x(ld(2), ld(3), ld(6), ld(7)), 0xD8);  // 2 3 | 6 7
  *p0 = _mm256_unpacklo_epi8(x, zero);
  *q0 = _mm256_unpackhi_epi8(x, zero);
  *p1 = _mm256_unpacklo_epi8(y, zero);
  *q1 = _mm256_unpackhi_epi8(y, zero);
}

// A texture axis's wrapping (wrap8's constants).
struct Wrap8 {
  bool clamp;
  __m256i msk, fix, lo, hi;
  GS_INLINE __m256i operator()(__m256i v) const { return wrap8(v, clamp, msk, fix, lo, hi); }
};

// The texels of eight pixels at texel coordinates su, sv (16.16), each from its own texel row, as
// wide_rows8 fetches those of a row whose texel row changes along it: point sampled, or (LIN) the
// bilinear blend of four. The channels in 16-bit lanes: pixels (0, 1, 4, 5) in tx0, (2, 3, 6, 7) in
// tx1.
template <bool LIN>
GS_INLINE void texels8(const s32* tex, __m256i su, __m256i sv, __m128i wshift, const Wrap8& wu, const Wrap8& wv,
                       __m256i* tx0, __m256i* tx1) {
  const __m256i zero = _mm256_setzero_si256();
  if constexpr (!LIN) {
    const __m256i t = fetch8(tex, _mm256_add_epi32(_mm256_sll_epi32(wv(_mm256_srai_epi32(sv, 16)), wshift),
                                                   wu(_mm256_srai_epi32(su, 16))));
    *tx0 = _mm256_unpacklo_epi8(t, zero);
    *tx1 = _mm256_unpackhi_epi8(t, zero);
  } else {
    const __m256i half = _mm256_set1_epi32(0x8000), one = _mm256_set1_epi32(1), ff = _mm256_set1_epi32(0xFF);
    su = _mm256_sub_epi32(su, half);
    sv = _mm256_sub_epi32(sv, half);
    const __m256i iu = _mm256_srai_epi32(su, 16), iv = _mm256_srai_epi32(sv, 16);
    const __m256i fu = _mm256_and_si256(_mm256_srai_epi32(su, 8), ff), fv = _mm256_and_si256(_mm256_srai_epi32(sv, 8), ff);
    const __m256i xa = wu(iu), xb = wu(_mm256_add_epi32(iu, one));
    const __m256i ra = _mm256_sll_epi32(wv(iv), wshift), rb = _mm256_sll_epi32(wv(_mm256_add_epi32(iv, one)), wshift);
    // Texels (x0, row) and (x1, row) of pixels (0, 1, 4, 5) and (2, 3, 6, 7) in 16-bit lanes.
    __m256i a0, b0, a1, b1, c0, d0, c1, d1;
    const __m256i ia = _mm256_add_epi32(ra, xa), ic = _mm256_add_epi32(rb, xa);
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(xb, _mm256_add_epi32(xa, one))) == -1) {
      texel_pairs8(tex, ia, &a0, &b0, &a1, &b1);
      texel_pairs8(tex, ic, &c0, &d0, &c1, &d1);
    } else {
      const __m256i ta = fetch8(tex, ia), tb = fetch8(tex, _mm256_add_epi32(ra, xb));
      const __m256i tc = fetch8(tex, ic), td = fetch8(tex, _mm256_add_epi32(rb, xb));
      channels4(ta, tb, tc, td, &a0, &a1, &b0, &b1, &c0, &c1, &d0, &d1);
    }
    // Each pixel's weights (times 128, see lerp16) in its four lanes.
    const __m256i fu7 = _mm256_slli_epi32(fu, 7), fv7 = _mm256_slli_epi32(fv, 7);
    const __m256i wgu = _mm256_or_si256(fu7, _mm256_slli_epi32(fu7, 16)), wgv = _mm256_or_si256(fv7, _mm256_slli_epi32(fv7, 16));
    const __m256i wu0 = _mm256_unpacklo_epi32(wgu, wgu), wu1 = _mm256_unpackhi_epi32(wgu, wgu);
    const __m256i wv0 = _mm256_unpacklo_epi32(wgv, wgv), wv1 = _mm256_unpackhi_epi32(wgv, wgv);
    *tx0 = lerp16(lerp16(a0, b0, wu0), lerp16(c0, d0, wu0), wv0);
    *tx1 = lerp16(lerp16(a1, b1, wu1), lerp16(c1, d1, wu1), wv1);
  }
}

// Alpha test of eight 32-bit lanes.
GS_INLINE __m256i alpha_pass8(u32 atst, __m256i a, __m256i ref) {
  const __m256i ones = _mm256_set1_epi32(-1);
  switch (atst) {
    case 0: return _mm256_setzero_si256();
    case 2: return _mm256_cmpgt_epi32(ref, a);
    case 3: return _mm256_xor_si256(_mm256_cmpgt_epi32(a, ref), ones);
    case 4: return _mm256_cmpeq_epi32(a, ref);
    case 5: return _mm256_xor_si256(_mm256_cmpgt_epi32(ref, a), ones);
    case 6: return _mm256_cmpgt_epi32(a, ref);
    case 7: return _mm256_xor_si256(_mm256_cmpeq_epi32(a, ref), ones);
    default: return ones;
  }
}

// The depth of eight pixels from their 64-bit values in 16.16 (pixels (0, 1, 4, 5) in p, (2, 3, 6, 7)
// in q), clamped to the format's range (zmaxf, in 16.16) where clamp says they may lie outside it.
GS_INLINE __m256i depth8(__m256i p, __m256i q, bool clamp, __m256i zmaxf) {
  if (clamp) {
    const __m256i zero = _mm256_setzero_si256();
    p = _mm256_andnot_si256(_mm256_cmpgt_epi64(zero, p), p);
    q = _mm256_andnot_si256(_mm256_cmpgt_epi64(zero, q), q);
    p = _mm256_blendv_epi8(p, zmaxf, _mm256_cmpgt_epi64(p, zmaxf));
    q = _mm256_blendv_epi8(q, zmaxf, _mm256_cmpgt_epi64(q, zmaxf));
  }
  return low_words(_mm256_srli_epi64(p, 16), _mm256_srli_epi64(q, 16));
}

// The lanes whose depth z fails the test against the buffer's zd (both inside the format's range,
// compared unsigned): GEQUAL where gequal, else GREATER.
GS_INLINE __m256i depth_fails8(__m256i z, __m256i zd, bool gequal) {
  const __m256i sign = _mm256_set1_epi32(s32(0x80000000u));
  const __m256i zs = _mm256_xor_si256(z, sign), zb = _mm256_xor_si256(zd, sign);
  return gequal ? _mm256_cmpgt_epi32(zb, zs) : _mm256_xor_si256(_mm256_cmpgt_epi32(zs, zb), _mm256_set1_epi32(-1));
}

// The colour stage of the eight-pixel loops (wide_rows8, pair_rows8), after the texels, with the
// state it reads, made once a primitive (STD: fixed at compile time): the texture function, fog,
// blending over the frame's pixels and the alpha test.
template <u32 K, u32 T, bool STD>
struct Stage8 {
  u32 tfx, ba, bb, bc, bd, atst, afail;
  bool tcc, fog;
  __m256i dfog, bfix, aref, c255, fogcol;
  Stage8(const Setup& s, const Attr& d)
      : tfx(STD ? 0u : s.tfx), ba(STD ? 0u : s.ba), bb(STD ? 1u : s.bb), bc(STD ? 0u : s.bc), bd(STD ? 1u : s.bd),
        atst(STD ? 5u : s.atst), afail(STD ? 1u : s.afail), tcc(STD ? true : s.tcc), fog(s.fge),
        dfog(_mm256_set1_epi32(d.f)), bfix(_mm256_set1_epi16(s16(s.fix << 6))), aref(_mm256_set1_epi32(s32(s.aref))),
        c255(_mm256_set1_epi16(255)),
        // The fog colour in each pixel's RGB lanes.
        fogcol(_mm256_setr_epi16(s16(s.fcr), s16(s.fcg), s16(s.fcb), 0, s16(s.fcr), s16(s.fcg), s16(s.fcb), 0,
                                 s16(s.fcr), s16(s.fcg), s16(s.fcb), 0, s16(s.fcr), s16(s.fcg), s16(s.fcb), 0)) {}
  // What the stage takes of a primitive's steps (a loop whose primitives change under one state
  // takes each one's).
  GS_INLINE void steps(const Attr& d) { dfog = _mm256_set1_epi32(d.f); }
  // The words of eight pixels in lane order, from their vertex colours c0 and c1 (RGBA in 16-bit
  // lanes, clamped to 0..255: pixels (0, 1, 4, 5) and (2, 3, 6, 7)), their texels tx0 and tx1 (the
  // same), their fog coefficients fog0 + dfog k (the coefficient steps per pixel like a colour) and
  // the frame's words frow; fmask and zmask get the lanes of live whose frame and depth are written.
  GS_INLINE __m256i operator()(__m256i c0, __m256i c1, __m256i tx0, __m256i tx1, __m256i fog0, __m256i kv,
                               __m256i frow, __m256i live, __m256i* fmask, __m256i* zmask) const {
    const __m256i zero = _mm256_setzero_si256();
    if constexpr (T != T_NONE) {
      c0 = tex_fn(tfx, tcc, tx0, c0, c255);
      c1 = tex_fn(tfx, tcc, tx1, c1, c255);
    }
    if (fog) {
      const __m256i fc = _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(_mm256_add_epi32(fog0, _mm256_mullo_epi32(dfog, kv)), 16), zero),
                                          _mm256_set1_epi32(255));
      const __m256i fw = _mm256_or_si256(fc, _mm256_slli_epi32(fc, 16));
      c0 = fog_fn(c0, _mm256_unpacklo_epi32(fw, fw), fogcol, c255);
      c1 = fog_fn(c1, _mm256_unpackhi_epi32(fw, fw), fogcol, c255);
    }
    if constexpr (K & F_ABE) {
      c0 = blend_fn(ba, bb, bc, bd, c0, _mm256_unpacklo_epi8(frow, zero), bfix, zero);
      c1 = blend_fn(ba, bb, bc, bd, c1, _mm256_unpackhi_epi8(frow, zero), bfix, zero);
    }
    // Clamped to 0..255 by the pack, in lane order.
    __m256i px = _mm256_packus_epi16(c0, c1);
    *fmask = *zmask = live;
    if constexpr (K & F_ATE) {
      const __m256i pass = alpha_pass8(atst, _mm256_srli_epi32(px, 24), aref);
      switch (afail) {
        case 0: *fmask = *zmask = _mm256_and_si256(live, pass); break;
        case 1: *zmask = _mm256_and_si256(live, pass); break;
        case 2: *fmask = _mm256_and_si256(live, pass); break;
        default:
          *zmask = _mm256_and_si256(live, pass);
          // The alpha of failing pixels is kept.
          px = _mm256_blendv_epi8(px, frow, _mm256_andnot_si256(pass, _mm256_set1_epi32(s32(0xFF000000u))));
          break;
      }
    }
    return px;
  }
};

// True when pixels [x0, x1) of two rows (elements of fsize and zsize bytes) lie in pages that do not
// share memory.
inline bool rows_apart(const RowAddr& f, u32 fsize, const RowAddr& z, u32 zsize, s32 x0, s32 x1) {
  const u32 pages = u32((x1 - 1) >> 6) - u32(x0 >> 6) + 1;
  const u64 flo = u64((f.base + u32(x0 >> 6) * f.page) & f.mask) * fsize, fhi = flo + u64(pages) * f.page * fsize;
  const u64 zlo = u64((z.base + u32(x0 >> 6) * z.page) & z.mask) * zsize, zhi = zlo + u64(pages) * z.page * zsize;
  return fhi <= GS_LOCAL_MEMORY_SIZE && zhi <= GS_LOCAL_MEMORY_SIZE && (fhi <= zlo || zhi <= flo);
}

// A row as every wide loop starts it: cut to the scissor, the frame's row and (depth used) the depth
// buffer's, its first group of eight-aligned pixels and that group's offset from the row's first pixel.
struct RowStart {
  s32 y = 0, x0 = 0, x1 = 0, gx0 = 0, k0 = 0;
  bool odd = false;
  Attr a{};
  RowAddr fr{}, zr{};
};
enum class RowGo { Skip, General, Wide };

// Starts row r into o: Skip when the scissor leaves nothing of it; General when its frame and depth
// rows (depth elements of zsize bytes, 0 when depth is not used) may share pages and apart (the
// state's word that they never do) is false: the pixel-by-pixel loop then keeps the order of the
// writes; Wide otherwise.
GS_INLINE RowGo row_start(const Setup& s, const Row& r, const Attr& d, u32 zsize, bool apart, RowStart& o) {
  o.y = r.y;
  o.x0 = r.x0;
  o.x1 = r.x1;
  o.a = r.a;
  if (!clip_span(s, o.x0, o.x1, o.a, d)) return RowGo::Skip;
  o.odd = o.y & 1;
  o.fr = row_addr(s.fpsm, s.fbp, s.fbw, u32(o.y));
  if (zsize) {
    o.zr = row_addr(s.zpsm, s.zbp, s.zbw, u32(o.y));
    if (!apart && !rows_apart(o.fr, 4, o.zr, zsize, o.x0, o.x1)) return RowGo::General;
  }
  o.gx0 = o.x0 & ~7;
  o.k0 = o.gx0 - o.x0;
  return RowGo::Wide;
}

// Whether the depth of a row of n pixels, stepped from a.z, needs the clamp to the format's range:
// not when no step can wrap and both ends lie inside it. And the depth of a row of flat depth,
// clamped.
GS_INLINE bool depth_clamped(const Setup& s, const Attr& a, const Attr& d, s32 n) {
  // Compared unsigned, a value below 0 is above top, and d.z lies in (-2^48, 2^48) when d.z + 2^48 - 1
  // lies in [0, 2^49 - 2]; the three tests are taken together, with no branch between them.
  const u64 zlast = u64(wmad(a.z, d.z, n - 1)), top = u64(s.zmax) << 16, big = u64(1) << 48;
  return (u64(a.z) > top) | (zlast > top) | (u64(d.z) + (big - 1) > 2 * big - 2);
}
GS_INLINE u32 flat_depth(const Setup& s, s64 z) {
  const s64 top = s64(s.zmax) << 16;
  return z <= 0 ? 0u : z >= top ? s.zmax : u32(z >> 16);
}

// A row's depth at its first group: flat (zflat, clamped once), or stepped in 64 bits from the
// group's first pixel (za and zb, in the loop's lane order), with whether the steps need the clamp.
struct DepthStart8 {
  __m256i za, zb, zflat;
  bool zclamp = true;
};
GS_INLINE DepthStart8 depth_start8(const Setup& s, const RowStart& r, const Attr& d) {
  DepthStart8 o{_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256()};
  const s64 z = r.a.z;
  const s32 k0 = r.k0;
  if (d.z == 0) {
    o.zflat = _mm256_set1_epi32(s32(flat_depth(s, z)));
  } else {  // pixels (0, 1, 4, 5) and (2, 3, 6, 7) of the group
    o.za = _mm256_setr_epi64x(wmad(z, d.z, k0), wmad(z, d.z, k0 + 1), wmad(z, d.z, k0 + 4), wmad(z, d.z, k0 + 5));
    o.zb = _mm256_setr_epi64x(wmad(z, d.z, k0 + 2), wmad(z, d.z, k0 + 3), wmad(z, d.z, k0 + 6), wmad(z, d.z, k0 + 7));
    o.zclamp = depth_clamped(s, r.a, d, r.x1 - r.x0);
  }
  return o;
}

// STD: the state nearly every 2D and billboard primitive draws with, fixed at compile time so that
// its selections leave the loop (modulate with the texture's alpha, (Cs - Cd) As + Cd, alpha test
// GEQUAL whose failures still write the frame).
template <u32 K, u32 T, u32 M, bool STD = false>
void wide_rows8(const Setup& s, const Row* rows, u32 nrows, const Attr& d) {
  constexpr bool TME = T != T_NONE, ZREAD = K & F_ZREAD, ZWRITE = K & F_ZWRITE;
  constexpr bool UV = T == T_UV_POINT || T == T_UV_LINEAR, LIN = T == T_UV_LINEAR || T == T_ST_LINEAR;
  constexpr bool z16 = M & W_Z16;
  u32* const m32 = reinterpret_cast<u32*>(mem);
  // What the whole primitive shares: its steps and its state.
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i eight = _mm256_set1_epi32(8);
  const __m256i dcol = _mm256_setr_epi32(d.r, d.g, d.b, d.a, d.r, d.g, d.b, d.a);
  const __m256i dcol8 = _mm256_slli_epi32(dcol, 3);
  const __m256i dz8 = _mm256_set1_epi64x(s64(u64(d.z) * 8)), du8 = _mm256_set1_epi64x(s64(u64(d.us) * 8)),
                dv8 = _mm256_set1_epi64x(s64(u64(d.vs) * 8));
  const __m256i zmax = _mm256_set1_epi32(s32(s.zmax)), zmaxf = _mm256_set1_epi64x(s64(s.zmax) << 16);
  const bool zgequal = s.ztst == 2;
  // Texture.
  const Level& L = s.lv[0];
  const s32* const tex = reinterpret_cast<const s32*>(L.tex);
  const __m128i wshift = _mm_cvtsi32_si128(__builtin_ctz(L.w));
  const bool uclamp = (M & W_REPEAT) ? false : L.wu.clamp, vclamp = (M & W_REPEAT) ? false : L.wv.clamp;
  const __m256i umsk = _mm256_set1_epi32(L.wu.msk), ufix = _mm256_set1_epi32(L.wu.fix), ulo = _mm256_set1_epi32(L.wu.lo),
                uhi = _mm256_set1_epi32(L.wu.hi);
  const __m256i vmsk = _mm256_set1_epi32(L.wv.msk), vfix = _mm256_set1_epi32(L.wv.fix), vlo = _mm256_set1_epi32(L.wv.lo),
                vhi = _mm256_set1_epi32(L.wv.hi);
  const __m256 ds = _mm256_set1_ps(d.s), dt = _mm256_set1_ps(d.t), dq = _mm256_set1_ps(d.q);
  const __m256 tw = _mm256_set1_ps(s.tw), th = _mm256_set1_ps(s.th);
  // Q that does not change along the row (a step of +0 or -0, as a flat 2D quad has): q0 + dq k is
  // then q0 + dq bit for bit at every live pixel (k >= 0 gives dq k the sign of dq), so the
  // reciprocal is taken once a row. Pixels left of the span (k < 0) are dropped whatever they compute.
  const bool qflat = d.q == 0.0f;
  const Stage8<K, T, STD> stage(s, d);
  const __m256i c255 = _mm256_set1_epi16(255), zero = _mm256_setzero_si256();
  // Flat colour and flat depth (a sprite, a 2D quad): the same at every pixel of a row.
  const bool ccol = (d.r | d.g | d.b | d.a) == 0, zconst = d.z == 0;
  // The texture's texels, for the windows' bound.
  const s32 ntex = s32(L.w * L.h);
  auto wrap_v = [&](s32 i) {
    return vclamp ? (i < L.wv.lo ? L.wv.lo : i > L.wv.hi ? L.wv.hi : i) : ((i & L.wv.msk) | L.wv.fix);
  };

  for (u32 ri = 0; ri < nrows; ++ri) {
    // Frame and depth columns are read and written whole, a group at a time: where the two rows may
    // share memory, the pixel-by-pixel loop keeps the order of the writes.
    RowStart r;
    const RowGo go = row_start(s, rows[ri], d, (ZREAD || ZWRITE) ? (z16 ? 2 : 4) : 0, s.quad, r);
    if (go == RowGo::Skip) continue;
    if (go == RowGo::General) {
      lean_span(K + 16 * T)(s, r.y, r.x0, r.x1, r.a, d);
      continue;
    }
    const s32 x0 = r.x0, x1 = r.x1, gx0 = r.gx0, k0 = r.k0;
    const bool odd = r.odd;
    const Attr& a = r.a;
    const RowAddr &fr = r.fr, &zr = r.zr;
    // Pixel offsets from x0 of the first group's lanes; the lanes outside [x0, x1) are computed and
    // dropped.
    __m256i kv = _mm256_add_epi32(lane, _mm256_set1_epi32(k0));
    const __m256i span_end = _mm256_set1_epi32(x1 - x0);
    // Colours: pixel j and j + 4 of the group in register j, RGBA in 32-bit lanes (16.16).
    __m256i col[4];
    const __m256i acol = _mm256_setr_epi32(a.r, a.g, a.b, a.a, a.r, a.g, a.b, a.a);
    for (int j = 0; j < 4; ++j)  // a + d k, wrapping like wmad
      col[j] = _mm256_add_epi32(acol, _mm256_mullo_epi32(dcol, _mm256_setr_epi32(k0 + j, k0 + j, k0 + j, k0 + j, k0 + j + 4,
                                                                                 k0 + j + 4, k0 + j + 4, k0 + j + 4)));
    // 64-bit attributes (depth, UV): pixels (0, 1, 4, 5) and (2, 3, 6, 7) of the group.
    auto pair64 = [&](s64 v, s64 dv, __m256i* lo, __m256i* hi) {
      *lo = _mm256_setr_epi64x(wmad(v, dv, k0), wmad(v, dv, k0 + 1), wmad(v, dv, k0 + 4), wmad(v, dv, k0 + 5));
      *hi = _mm256_setr_epi64x(wmad(v, dv, k0 + 2), wmad(v, dv, k0 + 3), wmad(v, dv, k0 + 6), wmad(v, dv, k0 + 7));
    };
    __m256i ua = zero, ub = zero, va = zero, vb = zero;
    if (UV) {
      pair64(a.us, d.us, &ua, &ub);
      pair64(a.vs, d.vs, &va, &vb);
    }
    DepthStart8 zst{zero, zero, zero};
    if (ZREAD || ZWRITE) zst = depth_start8(s, r, d);
    __m256i za = zst.za, zb = zst.zb;
    const __m256i zflat = zst.zflat;
    const bool zclamp = zst.zclamp;
    const __m256 s0 = _mm256_set1_ps(a.s), t0 = _mm256_set1_ps(a.t), q0 = _mm256_set1_ps(a.q);
    __m256 iqflat = q0;
    if (T == T_ST_POINT || T == T_ST_LINEAR)
      if (qflat) iqflat = _mm256_div_ps(_mm256_set1_ps(1.0f), _mm256_add_ps(q0, dq));
    const __m256i fog0 = _mm256_set1_epi32(a.f);
    // A row of flat colour: its colour, clamped once.
    __m256i cflat = zero;
    if (ccol) cflat = _mm256_min_epu16(_mm256_packus_epi32(_mm256_srai_epi32(acol, 16), _mm256_srai_epi32(acol, 16)), c255);
    // A row whose texel row does not change along it (a 2D quad's rows: V steps by 0, Q flat): that
    // row (and the one below it for bilinear filtering, with its weight) found once; its texels then
    // come from windows of the row where the columns lie close together. ST/Q: with T and Q the same
    // at every live pixel (t0 + dt k is t0 when dt is +0 or -0), so is T/Q.
    bool vrow = false;
    s32 rowa = 0, rowb = 0, wlim = -1;
    __m256i fvrow = zero;
    if constexpr (TME) {
      s32 sv0 = 0;
      if constexpr (UV) {
        vrow = d.vs == 0;
        sv0 = s32(u32(u64(a.vs) >> 16));
      } else {
        vrow = qflat && d.t == 0.0f;
        if (vrow)
          sv0 = _mm256_cvtsi256_si32(fixed8(_mm256_mul_ps(_mm256_mul_ps(_mm256_add_ps(t0, _mm256_mul_ps(dt, _mm256_setzero_ps())), iqflat), th)));
      }
      if (vrow) {
        if constexpr (LIN) {
          sv0 = s32(u32(sv0) - 0x8000u);
          const s32 iv = sv0 >> 16;
          fvrow = _mm256_set1_epi16(s16(((sv0 >> 8) & 0xFF) << 7));
          rowa = wrap_v(iv) << __builtin_ctz(L.w);
          rowb = wrap_v(s32(u32(iv) + 1u)) << __builtin_ctz(L.w);
        } else {
          rowa = rowb = wrap_v(sv0 >> 16) << __builtin_ctz(L.w);
        }
        wlim = ntex - 16 - std::max(rowa, rowb);
      }
    }

    for (s32 gx = gx0; gx < x1; gx += 8, kv = _mm256_add_epi32(kv, eight)) {
      __m256i live = _mm256_andnot_si256(_mm256_cmpgt_epi32(zero, kv), _mm256_cmpgt_epi32(span_end, kv));
      // Depth.
      __m256i z = zero, zlo = zero, zhi = zero, zrow = zero;
      u32* zcol = nullptr;
      __m128i zsh = _mm_setzero_si128();
      if constexpr (ZREAD || ZWRITE) {
        if (zconst) {
          z = zflat;
        } else {
          z = depth8(za, zb, zclamp, zmaxf);
          za = _mm256_add_epi64(za, dz8);
          zb = _mm256_add_epi64(zb, dz8);
        }
        // A 16-bit depth column is laid out as a 32-bit one whose words hold pixels x and x + 8 in
        // their low and high halves.
        const u32 ze = elem(zr, u32(gx));
        zcol = m32 + ((z16 ? ze >> 1 : ze) & ~15u);
        zsh = _mm_cvtsi32_si128(z16 ? s32(ze & 1) * 16 : 0);
        zlo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(zcol));
        zhi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(zcol + 8));
        zrow = column_row(zlo, zhi, odd);
        if constexpr (ZREAD)
          live = _mm256_andnot_si256(depth_fails8(z, _mm256_and_si256(z16 ? _mm256_srl_epi32(zrow, zsh) : zrow, zmax), zgequal), live);
      }
      // Texel coordinates of the eight pixels, then their texels.
      __m256i tx0 = zero, tx1 = zero;
      if constexpr (TME) {
        __m256i su, sv = zero;
        if constexpr (UV) {
          su = low_words(_mm256_srli_epi64(ua, 16), _mm256_srli_epi64(ub, 16));
          ua = _mm256_add_epi64(ua, du8); ub = _mm256_add_epi64(ub, du8);
          if (!vrow) {
            sv = low_words(_mm256_srli_epi64(va, 16), _mm256_srli_epi64(vb, 16));
            va = _mm256_add_epi64(va, dv8); vb = _mm256_add_epi64(vb, dv8);
          }
        } else {
          const __m256 kf = _mm256_cvtepi32_ps(kv);
          const __m256 iq =
              qflat ? iqflat : _mm256_div_ps(_mm256_set1_ps(1.0f), _mm256_add_ps(q0, _mm256_mul_ps(dq, kf)));
          su = fixed8(_mm256_mul_ps(_mm256_mul_ps(_mm256_add_ps(s0, _mm256_mul_ps(ds, kf)), iq), tw));
          if (!vrow) sv = fixed8(_mm256_mul_ps(_mm256_mul_ps(_mm256_add_ps(t0, _mm256_mul_ps(dt, kf)), iq), th));
        }
        if constexpr (!LIN) {
          const __m256i iu = wrap8(_mm256_srai_epi32(su, 16), uclamp, umsk, ufix, ulo, uhi);
          __m256i t;
          s32 b;
          u32 nw;
          if (vrow && (nw = windows_for(iu, 0, &b)) != 0 && b <= wlim)
            t = window8(tex + rowa + b, _mm256_sub_epi32(iu, _mm256_set1_epi32(b)), nw == 2);
          else if (vrow)
            t = fetch8(tex, _mm256_add_epi32(_mm256_set1_epi32(rowa), iu));
          else
            t = fetch8(tex, _mm256_add_epi32(_mm256_sll_epi32(wrap8(_mm256_srai_epi32(sv, 16), vclamp, vmsk, vfix, vlo, vhi), wshift), iu));
          tx0 = _mm256_unpacklo_epi8(t, zero);
          tx1 = _mm256_unpackhi_epi8(t, zero);
        } else {
          const __m256i half = _mm256_set1_epi32(0x8000), one = _mm256_set1_epi32(1), ff = _mm256_set1_epi32(0xFF);
          su = _mm256_sub_epi32(su, half);
          const __m256i iu = _mm256_srai_epi32(su, 16);
          const __m256i fu = _mm256_and_si256(_mm256_srai_epi32(su, 8), ff);
          const __m256i xa = wrap8(iu, uclamp, umsk, ufix, ulo, uhi), xb = wrap8(_mm256_add_epi32(iu, one), uclamp, umsk, ufix, ulo, uhi);
          __m256i ra, rb, fv = zero;
          if (vrow) {
            ra = _mm256_set1_epi32(rowa);
            rb = _mm256_set1_epi32(rowb);
          } else {
            sv = _mm256_sub_epi32(sv, half);
            const __m256i iv = _mm256_srai_epi32(sv, 16);
            fv = _mm256_and_si256(_mm256_srai_epi32(sv, 8), ff);
            ra = _mm256_sll_epi32(wrap8(iv, vclamp, vmsk, vfix, vlo, vhi), wshift);
            rb = _mm256_sll_epi32(wrap8(_mm256_add_epi32(iv, one), vclamp, vmsk, vfix, vlo, vhi), wshift);
          }
          // Texels (x0, row) and (x1, row) of pixels (0, 1, 4, 5) and (2, 3, 6, 7) in 16-bit lanes.
          __m256i a0, b0, a1, b1, c0, d0, c1, d1;
          const __m256i ia = _mm256_add_epi32(ra, xa), ic = _mm256_add_epi32(rb, xa);
          const bool next = _mm256_movemask_epi8(_mm256_cmpeq_epi32(xb, _mm256_add_epi32(xa, one))) == -1;
          s32 b = 0;
          u32 nw = 0;
          if (vrow && next && (nw = windows_for(xa, 1, &b)) != 0 && b <= wlim) {
            // Both texel rows fixed and the columns close together: windows of the two rows.
            const __m256i dx = _mm256_sub_epi32(xa, _mm256_set1_epi32(b)), dx1 = _mm256_add_epi32(dx, one);
            const s32 *const pa = tex + rowa + b, *const pc = tex + rowb + b;
            const __m256i ta = window8(pa, dx, nw == 2), tb = window8(pa, dx1, nw == 2);
            const __m256i tc = window8(pc, dx, nw == 2), td = window8(pc, dx1, nw == 2);
            channels4(ta, tb, tc, td, &a0, &a1, &b0, &b1, &c0, &c1, &d0, &d1);
          } else if (next) {
            // No pixel wraps between its two columns: each pair is one 64-bit word of the row.
            texel_pairs8(tex, ia, &a0, &b0, &a1, &b1);
            texel_pairs8(tex, ic, &c0, &d0, &c1, &d1);
          } else {
            const __m256i ta = fetch8(tex, ia), tb = fetch8(tex, _mm256_add_epi32(ra, xb));
            const __m256i tc = fetch8(tex, ic), td = fetch8(tex, _mm256_add_epi32(rb, xb));
            channels4(ta, tb, tc, td, &a0, &a1, &b0, &b1, &c0, &c1, &d0, &d1);
          }
          // Each pixel's weight (times 128, see lerp16) in its four lanes.
          const __m256i fu7 = _mm256_slli_epi32(fu, 7);
          const __m256i wu = _mm256_or_si256(fu7, _mm256_slli_epi32(fu7, 16));
          const __m256i wu0 = _mm256_unpacklo_epi32(wu, wu), wu1 = _mm256_unpackhi_epi32(wu, wu);
          __m256i wv0 = fvrow, wv1 = fvrow;
          if (!vrow) {
            const __m256i fv7 = _mm256_slli_epi32(fv, 7);
            const __m256i wv = _mm256_or_si256(fv7, _mm256_slli_epi32(fv7, 16));
            wv0 = _mm256_unpacklo_epi32(wv, wv);
            wv1 = _mm256_unpackhi_epi32(wv, wv);
          }
          const __m256i top0 = lerp16(a0, b0, wu0), top1 = lerp16(a1, b1, wu1);
          const __m256i bot0 = lerp16(c0, d0, wu0), bot1 = lerp16(c1, d1, wu1);
          tx0 = lerp16(top0, bot0, wv0);
          tx1 = lerp16(top1, bot1, wv1);
        }
      }
      // Colours of pixels (0, 1, 4, 5) and (2, 3, 6, 7), RGBA in 16-bit lanes, clamped to 0..255.
      __m256i c0 = cflat, c1 = cflat;
      if (!ccol) {
        c0 = _mm256_min_epu16(_mm256_packus_epi32(_mm256_srai_epi32(col[0], 16), _mm256_srai_epi32(col[1], 16)), c255);
        c1 = _mm256_min_epu16(_mm256_packus_epi32(_mm256_srai_epi32(col[2], 16), _mm256_srai_epi32(col[3], 16)), c255);
        for (int j = 0; j < 4; ++j) col[j] = _mm256_add_epi32(col[j], dcol8);
      }
      u32* const fcol = m32 + (elem(fr, u32(gx)) & ~15u);
      const __m256i flo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(fcol));
      const __m256i fhi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(fcol + 8));
      const __m256i frow = column_row(flo, fhi, odd);
      __m256i fmask, zmask;
      const __m256i px = stage(c0, c1, tx0, tx1, fog0, kv, frow, live, &fmask, &zmask);
      if (!_mm256_testz_si256(fmask, fmask)) column_store(fcol, flo, fhi, _mm256_blendv_epi8(frow, px, fmask), odd);
      if constexpr (ZWRITE) {
        if (!_mm256_testz_si256(zmask, zmask)) {
          const __m256i zv = z16 ? _mm256_or_si256(_mm256_andnot_si256(_mm256_sll_epi32(zmax, zsh), zrow), _mm256_sll_epi32(z, zsh))
                                 : _mm256_or_si256(_mm256_andnot_si256(zmax, zrow), z);
          column_store(zcol, zlo, zhi, _mm256_blendv_epi8(zrow, zv, zmask), odd);
        }
      }
    }
  }
}

// alpha_zero_rows (gs_span.cpp) eight pixels at a time: the depth test as wide_rows8 makes it, then
// the frame's column row read whole, the alpha of the pixels that pass put in, and the column written
// back whole. A row whose frame and depth pages may share memory goes to the general loop.
template <u32 Z>
void alpha_zero_rows8(const Setup& s, const Row* rows, u32 nrows, const Attr& d) {
  constexpr bool ZREAD = Z & Z_READ, z16 = Z & Z_16;
  u32* const m32 = reinterpret_cast<u32*>(mem);
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), eight = _mm256_set1_epi32(8);
  const __m256i keep = _mm256_set1_epi32(s32(s.fbmsk | 0x00FFFFFFu)), val = _mm256_set1_epi32(s32((s.fba << 24) & ~s.fbmsk));
  const __m256i dz8 = _mm256_set1_epi64x(s64(u64(d.z) * 8));
  const __m256i zmax = _mm256_set1_epi32(s32(s.zmax)), zmaxf = _mm256_set1_epi64x(s64(s.zmax) << 16);
  const __m256i sign = _mm256_set1_epi32(s32(0x80000000u)), zero = _mm256_setzero_si256();
  const bool zgreater = s.ztst == 3, zconst = d.z == 0;
  for (u32 ri = 0; ri < nrows; ++ri) {
    RowStart r;
    const RowGo go = row_start(s, rows[ri], d, ZREAD ? (z16 ? 2 : 4) : 0, s.apart, r);
    if (go == RowGo::Skip) continue;
    if (go == RowGo::General) {
      kAlphaZeroRows[Z](s, rows + ri, 1, d);
      continue;
    }
    const bool odd = r.odd;
    const RowAddr &fr = r.fr, &zr = r.zr;
    __m256i kv = _mm256_add_epi32(lane, _mm256_set1_epi32(r.k0));
    const __m256i span_end = _mm256_set1_epi32(r.x1 - r.x0);
    DepthStart8 zst{zero, zero, zero};
    if (ZREAD) zst = depth_start8(s, r, d);
    __m256i za = zst.za, zb = zst.zb;
    const __m256i zflat = zst.zflat;
    const bool zclamp = zst.zclamp;
    for (s32 gx = r.gx0; gx < r.x1; gx += 8, kv = _mm256_add_epi32(kv, eight)) {
      __m256i live = _mm256_andnot_si256(_mm256_cmpgt_epi32(zero, kv), _mm256_cmpgt_epi32(span_end, kv));
      if constexpr (ZREAD) {
        __m256i z = zflat;
        if (!zconst) {
          z = depth8(za, zb, zclamp, zmaxf);
          za = _mm256_add_epi64(za, dz8);
          zb = _mm256_add_epi64(zb, dz8);
        }
        const u32 ze = elem(zr, u32(gx));
        const u32* const zcol = m32 + ((z16 ? ze >> 1 : ze) & ~15u);
        const __m128i zsh = _mm_cvtsi32_si128(z16 ? s32(ze & 1) * 16 : 0);
        const __m256i zrow = column_row(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(zcol)),
                                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(zcol + 8)), odd);
        const __m256i zs = _mm256_xor_si256(z, sign);
        const __m256i zd = _mm256_xor_si256(_mm256_and_si256(z16 ? _mm256_srl_epi32(zrow, zsh) : zrow, zmax), sign);
        // Passing: z > zd (GREATER), z >= zd (GEQUAL).
        const __m256i pass = zgreater ? _mm256_cmpgt_epi32(zs, zd) : _mm256_xor_si256(_mm256_cmpgt_epi32(zd, zs), _mm256_set1_epi32(-1));
        live = _mm256_and_si256(live, pass);
      }
      if (_mm256_testz_si256(live, live)) continue;
      u32* const fcol = m32 + (elem(fr, u32(gx)) & ~15u);
      const __m256i flo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(fcol));
      const __m256i fhi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(fcol + 8));
      const __m256i frow = column_row(flo, fhi, odd);
      column_store(fcol, flo, fhi, _mm256_blendv_epi8(frow, _mm256_or_si256(_mm256_and_si256(frow, keep), val), live), odd);
    }
  }
}

// A primitive's rows taken by pairs, an even row and the odd row below it, either of them possibly
// absent or cut away by the scissor: the pair from rows[ri] on, cut to the scissor, into p, and ri
// past it; false when neither row has a pixel left. An empty row's pixels are [0, 0) and its start
// attributes the other's, whose values it then computes and drops. ye is the even row.
struct RowPairIn {
  s32 ye, ex0, ex1, ox0, ox1;
  Attr ae, ao;
};
GS_INLINE bool next_pair(const Setup& s, const Row* rows, u32 nrows, u32& ri, const Attr& d, RowPairIn& p) {
  const Row* re = nullptr;
  const Row* ro = nullptr;
  if (rows[ri].y & 1) {
    ro = &rows[ri++];
  } else {
    re = &rows[ri++];
    if (ri < nrows && rows[ri].y == re->y + 1) ro = &rows[ri++];
  }
  p.ex0 = p.ex1 = p.ox0 = p.ox1 = 0;
  if (re) {
    p.ex0 = re->x0;
    p.ex1 = re->x1;
    p.ae = re->a;
    if (!clip_span(s, p.ex0, p.ex1, p.ae, d)) p.ex0 = p.ex1 = 0;
  }
  if (ro) {
    p.ox0 = ro->x0;
    p.ox1 = ro->x1;
    p.ao = ro->a;
    if (!clip_span(s, p.ox0, p.ox1, p.ao, d)) p.ox0 = p.ox1 = 0;
  }
  const bool have_e = p.ex0 < p.ex1, have_o = p.ox0 < p.ox1;
  if (!have_e && !have_o) return false;
  if (!have_e) p.ae = p.ao;
  if (!have_o) p.ao = p.ae;
  p.ye = re ? re->y : ro->y - 1;
  return true;
}

// Two rows at a time, four pixels of each a pass (the AVX2 build's loop for a small triangle's rows,
// which are a few pixels long and start anywhere): the rows are taken by pairs, an even row and the
// odd row below it. A 32-bit column's words 0 .. 7 hold pixels 0 .. 3 of its even row and of its odd
// row (words 8 .. 15 pixels 4 .. 7), and a 16-bit depth column's words the same pixels in one of
// their halves: four aligned pixels of both rows of a pair, a block, are 32 bytes in a row. A pass is
// a window of four pixels of each row starting at any x: it reads the block of its first pixel and
// the next one (the same block read twice where the window is aligned), takes its eight lanes out of
// their sixteen words with two permutations and a blend, and puts them back likewise, both blocks
// written back whole, the words of the pixels not written as they were. Lane l of a window is its
// pixel 2 (l / 4) + l % 2 of the even row where l % 4 is 0 or 1, of the odd row otherwise (the order
// of a block's words); the 64-bit attributes of the even row's lanes (0, 1, 4, 5) are pixels 0 .. 3 of
// that row, those of the odd row's (2, 3, 6, 7) pixels 0 .. 3 of the other, the order wide_rows8
// keeps them in.
//
// Each lane steps from its own row's start attributes exactly as wide_rows8 steps a row (a + d k of
// the pixel's offset k from the row's first pixel, in the same integers and floats), and texels come
// from each lane's own texel row, so the value of every pixel is the eight-pixel loop's. The frame and
// the depth buffer must not share memory (Setup::quad), or depth not be used.

// The window of four pixels of each row starting at offset o (0 .. 3) into its first block, by o:
// load, the word of each lane in its block, and fromb, all ones where that block is the second;
// store, for each word of the first block (sa, ina) and of the second (sb, inb), the lane holding it
// and all ones where the window holds it.
struct Window4Tables {
  alignas(32) s32 load[4][8];
  alignas(32) s32 fromb[4][8];
  alignas(32) s32 sa[4][8];
  alignas(32) s32 ina[4][8];
  alignas(32) s32 sb[4][8];
  alignas(32) s32 inb[4][8];
};
constexpr Window4Tables window4_tables() {
  Window4Tables t{};
  for (s32 o = 0; o < 4; ++o) {
    for (s32 l = 0; l < 8; ++l) {
      const s32 p = 2 * (l >> 2) + (l & 1), h = (l >> 1) & 1, q = (o + p) & 3;
      t.load[o][l] = 4 * (q >> 1) + 2 * h + (q & 1);
      t.fromb[o][l] = o + p >= 4 ? -1 : 0;
    }
    for (s32 w = 0; w < 8; ++w) {
      const s32 h = (w >> 1) & 1, q = 2 * (w >> 2) + (w & 1), pa = q - o, pb = q + 4 - o;
      t.sa[o][w] = pa >= 0 ? 4 * (pa >> 1) + 2 * h + (pa & 1) : 0;
      t.ina[o][w] = pa >= 0 ? -1 : 0;
      t.sb[o][w] = pb <= 3 ? 4 * (pb >> 1) + 2 * h + (pb & 1) : 0;
      t.inb[o][w] = pb <= 3 ? -1 : 0;
    }
  }
  return t;
}
inline constexpr Window4Tables kWindow4 = window4_tables();
GS_INLINE __m256i row8(const s32* t) { return _mm256_load_si256(reinterpret_cast<const __m256i*>(t)); }

// The lanes of a window at offset o whose blocks hold the words a and b.
GS_INLINE __m256i window_of(__m256i a, __m256i b, u32 o) {
  const __m256i idx = row8(kWindow4.load[o]);
  return _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(a, idx), _mm256_permutevar8x32_epi32(b, idx), row8(kWindow4.fromb[o]));
}

// A window's blocks at pa and pb (read as a and b) written back whole, its lanes v put in where mask
// is all ones. Where the two are one block, the second store starts from the first's words: chosen by
// a blend, not a branch (whether a window is aligned is as good as random).
GS_INLINE void put_window4(u32* pa, u32* pb, __m256i a, __m256i b, __m256i v, __m256i mask, u32 o) {
  const __m256i ia = row8(kWindow4.sa[o]), ib = row8(kWindow4.sb[o]);
  const __m256i na = _mm256_blendv_epi8(
      a, _mm256_permutevar8x32_epi32(v, ia), _mm256_and_si256(_mm256_permutevar8x32_epi32(mask, ia), row8(kWindow4.ina[o])));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(pa), na);
  const __m256i from = _mm256_blendv_epi8(b, na, _mm256_set1_epi32(-s32(pa == pb)));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(pb),
                      _mm256_blendv_epi8(from, _mm256_permutevar8x32_epi32(v, ib),
                                         _mm256_and_si256(_mm256_permutevar8x32_epi32(mask, ib), row8(kWindow4.inb[o]))));
}

// What the pair loop reads of a primitive's steps, made once a triangle: the colour step of one pixel
// and of four (RGBA twice), the 64-bit steps of four pixels and those of pixels 0 .. 3 of a row from
// its first (wrapping like wmad), and the steps of S, T and Q.
struct PairSteps8 {
  __m256i dcol, dcol4, dcol2h, dz4, du4, dv4, zsteps, usteps, vsteps;
  __m256 ds, dt, dq;
};
GS_INLINE PairSteps8 pair_steps8(const Attr& d) {
  auto steps4 = [](s64 dv) { return _mm256_setr_epi64x(0, dv, s64(u64(dv) * 2), s64(u64(dv) * 3)); };
  PairSteps8 p;
  p.dcol = _mm256_setr_epi32(d.r, d.g, d.b, d.a, d.r, d.g, d.b, d.a);
  p.dcol4 = _mm256_slli_epi32(p.dcol, 2);
  p.dcol2h = _mm256_blend_epi32(_mm256_setzero_si256(), _mm256_slli_epi32(p.dcol, 1), 0xF0);  // lanes 4 .. 7
  p.dz4 = _mm256_set1_epi64x(s64(u64(d.z) * 4));
  p.du4 = _mm256_set1_epi64x(s64(u64(d.us) * 4));
  p.dv4 = _mm256_set1_epi64x(s64(u64(d.vs) * 4));
  p.zsteps = steps4(d.z);
  p.usteps = steps4(d.us);
  p.vsteps = steps4(d.vs);
  p.ds = _mm256_set1_ps(d.s);
  p.dt = _mm256_set1_ps(d.t);
  p.dq = _mm256_set1_ps(d.q);
  return p;
}

// A primitive's state as the pair loop reads it, made once before its rows or pairs: the depth
// test's constants, level 0 of the texture and its wrapping in both directions, the texture's size,
// the colour stage and the frame's and depth buffer's rows.
template <u32 K, u32 T, u32 M, bool STD>
struct Pair8 {
  u32* m32;
  BufferRows frows, zrows;
  __m256i zmax, zmaxf;
  bool zgequal;
  const s32* tex;
  __m128i wshift;
  Wrap8 wu, wv;
  __m256 tw, th;
  Stage8<K, T, STD> stage;

  Pair8(const Setup& s, const Attr& d)
      : m32(reinterpret_cast<u32*>(mem)),
        frows(s.fpsm, s.fbp, s.fbw),
        zrows(s.zpsm, s.zbp, s.zbw),
        zmax(_mm256_set1_epi32(s32(s.zmax))),
        zmaxf(_mm256_set1_epi64x(s64(s.zmax) << 16)),
        zgequal(s.ztst == 2),
        tex(reinterpret_cast<const s32*>(s.lv[0].tex)),
        wshift(_mm_cvtsi32_si128(__builtin_ctz(s.lv[0].w))),
        wu{(M & W_REPEAT) ? false : s.lv[0].wu.clamp, _mm256_set1_epi32(s.lv[0].wu.msk), _mm256_set1_epi32(s.lv[0].wu.fix),
           _mm256_set1_epi32(s.lv[0].wu.lo), _mm256_set1_epi32(s.lv[0].wu.hi)},
        wv{(M & W_REPEAT) ? false : s.lv[0].wv.clamp, _mm256_set1_epi32(s.lv[0].wv.msk), _mm256_set1_epi32(s.lv[0].wv.fix),
           _mm256_set1_epi32(s.lv[0].wv.lo), _mm256_set1_epi32(s.lv[0].wv.hi)},
        tw(_mm256_set1_ps(s.tw)),
        th(_mm256_set1_ps(s.th)),
        stage(s, d) {}

  // The passes of the pair of even row ye, its pixels [ex0, ex1) from start attributes ae, and the odd
  // row below, [ox0, ox1) from ao, under steps d (st made from them); an empty row (x0 == x1) has the
  // other's start attributes. The stage's steps must be d's.
  GS_INLINE void passes(const Setup& s, const PairSteps8& st, const Attr& d, s32 ye, s32 ex0, s32 ex1, s32 ox0, s32 ox1,
                        const Attr& ae, const Attr& ao) const {
    constexpr bool TME = T != T_NONE, ZREAD = K & F_ZREAD, ZWRITE = K & F_ZWRITE;
    constexpr bool UV = T == T_UV_POINT || T == T_UV_LINEAR, LIN = T == T_UV_LINEAR || T == T_ST_LINEAR;
    constexpr bool z16 = M & W_Z16;
    // A lane's pixel in its block, and the odd row's lanes.
    const __m256i lanep = _mm256_setr_epi32(0, 1, 0, 1, 2, 3, 2, 3);
    const __m256i oddl = _mm256_setr_epi32(0, 0, -1, -1, 0, 0, -1, -1);
    const __m256i four = _mm256_set1_epi32(4);
    const __m256i c255 = _mm256_set1_epi16(255), zero = _mm256_setzero_si256();
    // An empty row's lanes start where the other's do.
    if (ex0 >= ex1) ex0 = ex1 = ox0;
    if (ox0 >= ox1) ox0 = ox1 = ex0;
    const s32 wx0 = std::min(ex0, ox0), wx1 = std::max(ex1, ox1);
    const RowAddr fr = frows.at(u32(ye));
    RowAddr zr{};
    if (ZREAD || ZWRITE) zr = zrows.at(u32(ye));
    // Pixel offsets from their rows' first pixels of the first window's lanes.
    const s32 ke = wx0 - ex0, ko = wx0 - ox0;
    __m256i kv = _mm256_add_epi32(lanep, _mm256_blendv_epi8(_mm256_set1_epi32(ke), _mm256_set1_epi32(ko), oddl));
    const __m256i span_end = _mm256_blendv_epi8(_mm256_set1_epi32(ex1 - ex0), _mm256_set1_epi32(ox1 - ox0), oddl);
    // Colours: lanes j and j + 4 in register j (RGBA in 32-bit lanes, 16.16), both of one row: a + d
    // k, wrapping like wmad (so the pixel right of one is its colour plus d, wrapping the same).
    __m256i col[4];
    auto colours = [&](const Attr& a, s32 k, __m256i* c) __attribute__((always_inline)) {
      static_assert(offsetof(Attr, g) == 4 && offsetof(Attr, b) == 8 && offsetof(Attr, a) == 12, "RGBA in a row");
      const __m256i rgba = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&a.r)));
      c[0] = _mm256_add_epi32(_mm256_add_epi32(rgba, _mm256_mullo_epi32(st.dcol, _mm256_set1_epi32(k))), st.dcol2h);
      c[1] = _mm256_add_epi32(c[0], st.dcol);
    };
    colours(ae, ke, col);
    colours(ao, ko, col + 2);
    // Depth and UV: the even row's four pixels in one register of 64-bit lanes, the odd row's in
    // another.
    auto start = [&](s64 ve, s64 vo, s64 dv, __m256i steps, __m256i* e, __m256i* o) {
      *e = _mm256_add_epi64(_mm256_set1_epi64x(wmad(ve, dv, ke)), steps);
      *o = _mm256_add_epi64(_mm256_set1_epi64x(wmad(vo, dv, ko)), steps);
    };
    __m256i za = zero, zb = zero, ua = zero, ub = zero, va = zero, vb = zero;
    bool zclamp = false;
    if (ZREAD || ZWRITE) {
      start(ae.z, ao.z, d.z, st.zsteps, &za, &zb);
      zclamp = depth_clamped(s, ae, d, ex1 - ex0) || depth_clamped(s, ao, d, ox1 - ox0);
    }
    if (UV) {
      start(ae.us, ao.us, d.us, st.usteps, &ua, &ub);
      start(ae.vs, ao.vs, d.vs, st.vsteps, &va, &vb);
    }
    __m256 s0 = _mm256_setzero_ps(), t0 = s0, q0 = s0;
    if (T == T_ST_POINT || T == T_ST_LINEAR) {
      const __m256 odd = _mm256_castsi256_ps(oddl);
      s0 = _mm256_blendv_ps(_mm256_set1_ps(ae.s), _mm256_set1_ps(ao.s), odd);
      t0 = _mm256_blendv_ps(_mm256_set1_ps(ae.t), _mm256_set1_ps(ao.t), odd);
      q0 = _mm256_blendv_ps(_mm256_set1_ps(ae.q), _mm256_set1_ps(ao.q), odd);
    }
    const __m256i fog0 = _mm256_blendv_epi8(_mm256_set1_epi32(ae.f), _mm256_set1_epi32(ao.f), oddl);

    for (s32 wx = wx0; wx < wx1; wx += 4, kv = _mm256_add_epi32(kv, four)) {
      __m256i live = _mm256_andnot_si256(_mm256_cmpgt_epi32(zero, kv), _mm256_cmpgt_epi32(span_end, kv));
      // The window's blocks: its first pixel's and the next (the same where the window is aligned).
      const u32 o = u32(wx) & 3, xa = u32(wx) & ~3u, xb = o ? xa + 4 : xa;
      // Depth.
      __m256i z = zero, zrow = zero, zva = zero, zvb = zero, zsh = zero;
      u32* zpa = nullptr;
      u32* zpb = nullptr;
      if constexpr (ZREAD || ZWRITE) {
        z = depth8(za, zb, zclamp, zmaxf);
        za = _mm256_add_epi64(za, st.dz4);
        zb = _mm256_add_epi64(zb, st.dz4);
        const u32 zea = elem(zr, xa), zeb = elem(zr, xb);
        zpa = m32 + (((z16 ? zea >> 1 : zea) & ~15u) | (xa & 4) << 1);
        zpb = m32 + (((z16 ? zeb >> 1 : zeb) & ~15u) | (xb & 4) << 1);
        zva = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(zpa));
        zvb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(zpb));
        zrow = window_of(zva, zvb, o);
        // A 16-bit depth word's half: the lane's block's (the two blocks may hold their pixels in
        // different halves).
        if (z16)
          zsh = _mm256_blendv_epi8(_mm256_set1_epi32(s32(zea & 1) * 16), _mm256_set1_epi32(s32(zeb & 1) * 16),
                                   row8(kWindow4.fromb[o]));
        if constexpr (ZREAD)
          live = _mm256_andnot_si256(depth_fails8(z, _mm256_and_si256(z16 ? _mm256_srlv_epi32(zrow, zsh) : zrow, zmax), zgequal), live);
      }
      // Texel coordinates of the eight pixels, then their texels.
      __m256i tx0 = zero, tx1 = zero;
      if constexpr (TME) {
        __m256i su, sv;
        if constexpr (UV) {
          su = low_words(_mm256_srli_epi64(ua, 16), _mm256_srli_epi64(ub, 16));
          sv = low_words(_mm256_srli_epi64(va, 16), _mm256_srli_epi64(vb, 16));
          ua = _mm256_add_epi64(ua, st.du4); ub = _mm256_add_epi64(ub, st.du4);
          va = _mm256_add_epi64(va, st.dv4); vb = _mm256_add_epi64(vb, st.dv4);
        } else {
          const __m256 kf = _mm256_cvtepi32_ps(kv);
          const __m256 iq = _mm256_div_ps(_mm256_set1_ps(1.0f), _mm256_add_ps(q0, _mm256_mul_ps(st.dq, kf)));
          su = fixed8(_mm256_mul_ps(_mm256_mul_ps(_mm256_add_ps(s0, _mm256_mul_ps(st.ds, kf)), iq), tw));
          sv = fixed8(_mm256_mul_ps(_mm256_mul_ps(_mm256_add_ps(t0, _mm256_mul_ps(st.dt, kf)), iq), th));
        }
        texels8<LIN>(tex, su, sv, wshift, wu, wv, &tx0, &tx1);
      }
      // Colours of lanes (0, 1, 4, 5) and (2, 3, 6, 7), RGBA in 16-bit lanes, clamped to 0..255.
      const __m256i c0 = _mm256_min_epu16(_mm256_packus_epi32(_mm256_srai_epi32(col[0], 16), _mm256_srai_epi32(col[1], 16)), c255);
      const __m256i c1 = _mm256_min_epu16(_mm256_packus_epi32(_mm256_srai_epi32(col[2], 16), _mm256_srai_epi32(col[3], 16)), c255);
      for (int j = 0; j < 4; ++j) col[j] = _mm256_add_epi32(col[j], st.dcol4);
      u32* const fpa = m32 + ((elem(fr, xa) & ~15u) | (xa & 4) << 1);
      u32* const fpb = m32 + ((elem(fr, xb) & ~15u) | (xb & 4) << 1);
      const __m256i fva = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(fpa));
      const __m256i fvb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(fpb));
      __m256i fmask, zmask;
      const __m256i px = stage(c0, c1, tx0, tx1, fog0, kv, window_of(fva, fvb, o), live, &fmask, &zmask);
      // Both blocks go back whole, written or not: a later pass reading one gets it forwarded from
      // this store, and whether any pixel of a block is written is seldom in doubt anyway.
      put_window4(fpa, fpb, fva, fvb, px, fmask, o);
      if constexpr (ZWRITE) {
        const __m256i zv = z16 ? _mm256_or_si256(_mm256_andnot_si256(_mm256_sllv_epi32(zmax, zsh), zrow), _mm256_sllv_epi32(z, zsh))
                               : _mm256_or_si256(_mm256_andnot_si256(zmax, zrow), z);
        put_window4(zpa, zpb, zva, zvb, zv, zmask, o);
      }
    }
  }
};

// A primitive's rows, two at a time.
template <u32 K, u32 T, u32 M, bool STD>
void pair_rows8(const Setup& s, const Row* rows, u32 nrows, const Attr& d) {
  const Pair8<K, T, M, STD> p(s, d);
  const PairSteps8 st = pair_steps8(d);
  for (u32 ri = 0; ri < nrows;) {
    RowPairIn pr;
    if (next_pair(s, rows, nrows, ri, d, pr)) p.passes(s, st, d, pr.ye, pr.ex0, pr.ex1, pr.ox0, pr.ox1, pr.ae, pr.ao);
  }
}

// Small triangles' row pairs, in order (see RowPair), many triangles a call: the state's constants
// made once for all of them, the steps' once a triangle.
template <u32 K, u32 T, u32 M, bool STD>
void pair_queue8(const Setup& s, const RowPair* pairs, u32 n) {
  if (!n) return;
  Pair8<K, T, M, STD> p(s, *pairs[0].d);
  const Attr* d = pairs[0].d;
  PairSteps8 st = pair_steps8(*d);
  for (u32 i = 0; i < n; ++i) {
    const RowPair& r = pairs[i];
    const bool have_e = r.x0e < r.x1e, have_o = r.x0o < r.x1o;
    if (!have_e && !have_o) continue;
    if (r.d != d) {
      d = r.d;
      st = pair_steps8(*d);
      p.stage.steps(*d);
    }
    p.passes(s, st, *d, r.y, r.x0e, r.x1e, r.x0o, r.x1o, r.a[have_e ? 0 : 1], r.a[have_o ? 1 : 0]);
  }
}

#if defined(__AVX512BW__) && defined(__AVX512VL__) && defined(__AVX512DQ__) && defined(__BMI2__)
// Sixteen pixels at a time (the AVX-512 build), for the rows whose texel row is the same all along
// them (or untextured): the row's pixels of two neighbouring columns come from two 64-byte loads and
// one permutation, go back with masked stores of the pixels written alone (so the other row's words
// are not rewritten, and a 16-bit depth half is written as 16 bits), and texels come from windows of
// 32 texels of the texel row. Every value is computed as in wide_rows8, lane for lane.

// to_fixed, lane by lane.
GS_INLINE __m512i fixed16(__m512 x) {
  __m512 f = _mm512_mul_ps(x, _mm512_set1_ps(65536.0f));
  f = _mm512_max_ps(f, _mm512_set1_ps(-1.0e9f));  // f > lo ? f : lo (NaN gives lo)
  f = _mm512_min_ps(f, _mm512_set1_ps(1.0e9f));
  // Rounded down (inside the 32-bit range now): the truncation less one where it went up.
  return _mm512_cvt_roundps_epi32(f, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
}

GS_INLINE __m512i wrap16(__m512i v, bool clamp, __m512i msk, __m512i fix, __m512i lo, __m512i hi) {
  if (!clamp) return _mm512_or_si512(_mm512_and_si512(v, msk), fix);
  return _mm512_min_epi32(_mm512_max_epi32(v, lo), hi);
}

GS_INLINE __m512i lerp32(__m512i p, __m512i q, __m512i w7) {  // lerp16, 32 lanes
  return _mm512_add_epi16(p, _mm512_mulhi_epi16(_mm512_slli_epi16(_mm512_sub_epi16(q, p), 1), w7));
}

// The weights lerp32 takes from a texel fraction (0 .. 255 in each of sixteen pixels' 32-bit lanes),
// for the channels of pixels (0, 1, 4, 5, ...) in w0 and of (2, 3, 6, 7, ...) in w1.
GS_INLINE void weights16(__m512i f, __m512i* w0, __m512i* w1) {
  const __m512i f7 = _mm512_slli_epi32(f, 7);
  const __m512i w = _mm512_or_si512(f7, _mm512_slli_epi32(f7, 16));
  *w0 = _mm512_unpacklo_epi32(w, w);
  *w1 = _mm512_unpackhi_epi32(w, w);
}

// Sixteen pixels' texels ta and tb blended by weights from weights16, their channels in 16-bit lanes:
// pixels (0, 1, 4, 5, ...) in lo, (2, 3, 6, 7, ...) in hi.
GS_INLINE void lerp_texels16(__m512i ta, __m512i tb, __m512i w0, __m512i w1, __m512i* lo, __m512i* hi) {
  const __m512i zero = _mm512_setzero_si512();
  *lo = lerp32(_mm512_unpacklo_epi8(ta, zero), _mm512_unpacklo_epi8(tb, zero), w0);
  *hi = lerp32(_mm512_unpackhi_epi8(ta, zero), _mm512_unpackhi_epi8(tb, zero), w1);
}


GS_INLINE __mmask16 alpha_pass16(u32 atst, __m512i a, __m512i ref) {
  switch (atst) {
    case 0: return 0;
    case 2: return _mm512_cmp_epi32_mask(a, ref, _MM_CMPINT_LT);
    case 3: return _mm512_cmp_epi32_mask(a, ref, _MM_CMPINT_LE);
    case 4: return _mm512_cmp_epi32_mask(a, ref, _MM_CMPINT_EQ);
    case 5: return _mm512_cmp_epi32_mask(a, ref, _MM_CMPINT_NLT);
    case 6: return _mm512_cmp_epi32_mask(a, ref, _MM_CMPINT_NLE);
    case 7: return _mm512_cmp_epi32_mask(a, ref, _MM_CMPINT_NE);
    default: return 0xFFFF;
  }
}

// The 64-bit values v + dv k of pixels k0 .. k0 + 7, wrapping like wmad.
GS_INLINE __m512i steps64(s64 v, s64 dv, s32 k0) {
  const __m512i k = _mm512_add_epi64(_mm512_set1_epi64(k0), _mm512_setr_epi64(0, 1, 2, 3, 4, 5, 6, 7));
  return _mm512_add_epi64(_mm512_set1_epi64(v), _mm512_mullo_epi64(_mm512_set1_epi64(dv), k));
}

// The low words of the 64-bit lanes of two registers, in order.
GS_INLINE __m512i low_words16(__m512i a, __m512i b) {
  return _mm512_inserti64x4(_mm512_castsi256_si512(_mm512_cvtepi64_epi32(a)), _mm512_cvtepi64_epi32(b), 1);
}

// The colour stage of the sixteen-pixel loops (wide16_rows, column_rows), after the texels: the
// vertex colours of the group's pixels (stepped on to the next group by step), the texture function,
// fog, blending over the frame's pixels frow and the alpha test. Gives the pixels' words and the
// lanes whose frame (fmask) and depth (zmask) are written.
template <u32 K, u32 T, bool STD>
struct Colour16 {
  static constexpr bool TME = T != T_NONE, ABE = K & F_ABE, ATE = K & F_ATE;
  u32 tfx, ba, bb, bc, bd, atst, afail;
  bool tcc, fog, ccol;
  __m512i bfix, aref, c255, zero, dfog, fogcol;

  GS_INLINE Colour16(const Setup& s, const Attr& d)
      : tfx(STD ? 0u : s.tfx),
        ba(STD ? 0u : s.ba),
        bb(STD ? 1u : s.bb),
        bc(STD ? 0u : s.bc),
        bd(STD ? 1u : s.bd),
        atst(STD ? 5u : s.atst),
        afail(STD ? 1u : s.afail),
        tcc(STD ? true : s.tcc),
        fog(s.fge),
        bfix(_mm512_set1_epi16(s16(s.fix << 6))),
        aref(_mm512_set1_epi32(s32(s.aref))),
        c255(_mm512_set1_epi16(255)),
        zero(_mm512_setzero_si512()),
        fogcol(_mm512_set1_epi64(s64(u64(u16(s.fcr)) | u64(u16(s.fcg)) << 16 | u64(u16(s.fcb)) << 32))) {
    steps(d);
  }
  // What the stage takes of a primitive's steps (a loop whose primitives change under one state
  // takes each one's).
  GS_INLINE void steps(const Attr& d) {
    ccol = (d.r | d.g | d.b | d.a) == 0;  // flat colour: cflat at every pixel
    dfog = _mm512_set1_epi32(d.f);
  }

  // col: the colours of pixels j, j + 4, ... in register j (16.16), or cflat under a flat colour; the
  // texels tx0, tx1 of pixels (0, 1, 4, 5, ...) and (2, 3, 6, 7, ...); fog0 + dfog kv the fog
  // coefficient of each lane.
  GS_INLINE __m512i operator()(__m512i* col, __m512i step, __m512i cflat, __m512i tx0, __m512i tx1, __m512i fog0,
                               __m512i kv, __m512i frow, __mmask16 live, __mmask16* fmask, __mmask16* zmask) const {
    // Colours of pixels (0, 1, 4, 5, ...) and (2, 3, 6, 7, ...), RGBA in 16-bit lanes.
    __m512i c0 = cflat, c1 = cflat;
    if (!ccol) {
      c0 = _mm512_min_epu16(_mm512_packus_epi32(_mm512_srai_epi32(col[0], 16), _mm512_srai_epi32(col[1], 16)), c255);
      c1 = _mm512_min_epu16(_mm512_packus_epi32(_mm512_srai_epi32(col[2], 16), _mm512_srai_epi32(col[3], 16)), c255);
      for (int j = 0; j < 4; ++j) col[j] = _mm512_add_epi32(col[j], step);
    }
    if constexpr (TME) {
      c0 = tex_fn(tfx, tcc, tx0, c0, c255);
      c1 = tex_fn(tfx, tcc, tx1, c1, c255);
    }
    if (fog) {
      const __m512i fc = _mm512_min_epi32(
          _mm512_max_epi32(_mm512_srai_epi32(_mm512_add_epi32(fog0, _mm512_mullo_epi32(dfog, kv)), 16), zero),
          _mm512_set1_epi32(255));
      const __m512i fw = _mm512_or_si512(fc, _mm512_slli_epi32(fc, 16));
      c0 = fog_fn(c0, _mm512_unpacklo_epi32(fw, fw), fogcol, c255);
      c1 = fog_fn(c1, _mm512_unpackhi_epi32(fw, fw), fogcol, c255);
    }
    if constexpr (ABE) {
      c0 = blend_fn(ba, bb, bc, bd, c0, _mm512_unpacklo_epi8(frow, zero), bfix, zero);
      c1 = blend_fn(ba, bb, bc, bd, c1, _mm512_unpackhi_epi8(frow, zero), bfix, zero);
    }
    __m512i px = _mm512_packus_epi16(c0, c1);
    *fmask = *zmask = live;
    if constexpr (ATE) {
      const __mmask16 pass = alpha_pass16(atst, _mm512_srli_epi32(px, 24), aref);
      switch (afail) {
        case 0: *fmask = *zmask = live & pass; break;
        case 1: *zmask = live & pass; break;
        case 2: *fmask = live & pass; break;
        default:
          *zmask = live & pass;
          // The alpha of failing pixels is kept.
          px = _mm512_mask_blend_epi32(__mmask16(~pass), px,
                                       _mm512_ternarylogic_epi32(px, frow, _mm512_set1_epi32(s32(0xFF000000u)), 0xD8));  // mask ? frow : px
          break;
      }
    }
    return px;
  }
};

// A primitive's state as the sixteen-pixel loops (wide16_rows, column_rows) read it, made once before
// its rows: the colour step of one pixel (RGBA four times), the depth test's constants, level 0 of the
// texture and its wrapping in both directions, the steps of S, T and Q and the texture's size, and
// the colour stage.
template <u32 K, u32 T, u32 M, bool STD>
struct Prim16 {
  u32* m32;
  __m512i dcol, zmax, zmaxf;
  bool zgequal, zconst;
  const Level& L;
  const s32* tex;
  u32 lw;
  s32 ntex;
  bool uclamp, vclamp;
  __m512i umsk, ufix, ulo, uhi, vmsk, vfix, vlo, vhi;
  __m512 ds, dt, dq, tw, th;
  Colour16<K, T, STD> colour;

  GS_INLINE Prim16(const Setup& s, const Attr& d)
      : m32(reinterpret_cast<u32*>(mem)),
        dcol(_mm512_setr_epi32(d.r, d.g, d.b, d.a, d.r, d.g, d.b, d.a, d.r, d.g, d.b, d.a, d.r, d.g, d.b, d.a)),
        zmax(_mm512_set1_epi32(s32(s.zmax))),
        zmaxf(_mm512_set1_epi64(s64(s.zmax) << 16)),
        zgequal(s.ztst == 2),
        zconst(d.z == 0),
        L(s.lv[0]),
        tex(reinterpret_cast<const s32*>(L.tex)),
        lw(__builtin_ctz(L.w)),
        ntex(s32(L.w * L.h)),
        uclamp((M & W_REPEAT) ? false : L.wu.clamp),
        vclamp((M & W_REPEAT) ? false : L.wv.clamp),
        umsk(_mm512_set1_epi32(L.wu.msk)),
        ufix(_mm512_set1_epi32(L.wu.fix)),
        ulo(_mm512_set1_epi32(L.wu.lo)),
        uhi(_mm512_set1_epi32(L.wu.hi)),
        vmsk(_mm512_set1_epi32(L.wv.msk)),
        vfix(_mm512_set1_epi32(L.wv.fix)),
        vlo(_mm512_set1_epi32(L.wv.lo)),
        vhi(_mm512_set1_epi32(L.wv.hi)),
        ds(_mm512_set1_ps(d.s)),
        dt(_mm512_set1_ps(d.t)),
        dq(_mm512_set1_ps(d.q)),
        tw(_mm512_set1_ps(s.tw)),
        th(_mm512_set1_ps(s.th)),
        colour(s, d) {}
};

// depth_start8 for groups of sixteen: pixels 0 .. 7 of the group in za, 8 .. 15 in zb.
struct DepthStart16 {
  __m512i za, zb, zflat;
  bool zclamp = true;
};
GS_INLINE DepthStart16 depth_start16(const Setup& s, const RowStart& r, const Attr& d) {
  DepthStart16 o{_mm512_setzero_si512(), _mm512_setzero_si512(), _mm512_setzero_si512()};
  if (d.z == 0) {
    o.zflat = _mm512_set1_epi32(s32(flat_depth(s, r.a.z)));
  } else {
    o.za = steps64(r.a.z, d.z, r.k0);
    o.zb = steps64(r.a.z, d.z, r.k0 + 8);
    o.zclamp = depth_clamped(s, r.a, d, r.x1 - r.x0);
  }
  return o;
}

// Where a row's pixels lie in the two neighbouring columns of a group: their words as an index into
// the two columns read whole (the even row's 0, 1, 4, 5, ...; the odd row's two further), and as bits
// of one column's sixteen words.
struct RowWords {
  __m512i idx;
  u32 bits;
};
GS_INLINE RowWords row_words(bool odd) {
  const __m512i even = _mm512_setr_epi32(0, 1, 4, 5, 8, 9, 12, 13, 16, 17, 20, 21, 24, 25, 28, 29);
  return {odd ? _mm512_add_epi32(even, _mm512_set1_epi32(2)) : even, odd ? 0xCCCCu : 0x3333u};
}

// The alpha bytes of the pixels of live (sixteen from a group's first) set to val's in the frame's
// columns fa and fb (pixels 0 .. 7 and 8 .. 15), nothing else of them written.
GS_INLINE void store_alpha16(u32* fa, u32* fb, u32 live, u32 rowbits, __m512i val) {
  const u32 wa = _pdep_u32(live & 0xFFu, rowbits), wb = _pdep_u32(live >> 8, rowbits);
  if (wa) _mm512_mask_storeu_epi8(fa, _pdep_u64(wa, 0x8888888888888888ull), val);
  if (wb) _mm512_mask_storeu_epi8(fb, _pdep_u64(wb, 0x8888888888888888ull), val);
}

// The horizontal half of bilinear filtering along one texel row, as wide16_rows makes it: the texels
// at columns xa and xb of the row at offset row (xb = xa + 1 in every lane reads them from a window
// of 32 texels where one reaches; wlim bounds the window's start), lerped by the weights wu0 and wu1
// of pixels (0, 1, 4, 5, ...) and (2, 3, 6, 7, ...) into lo and hi. Returns the pixels whose two
// texels are not both of alpha 0.
GS_INLINE __mmask16 hfilter16(const s32* tex, s32 row, s32 wlim, __m512i xa, __m512i xb, __m512i wu0, __m512i wu1,
                              __m512i* lo, __m512i* hi) {
  const __m512i one = _mm512_set1_epi32(1);
  __m512i ta, tb;
  const s32 b = std::min(_mm_cvtsi128_si32(_mm512_castsi512_si128(xa)), _mm_extract_epi32(_mm512_extracti32x4_epi32(xa, 3), 3));
  const __m512i dx = _mm512_sub_epi32(xa, _mm512_set1_epi32(b));
  if (_mm512_cmpeq_epi32_mask(xb, _mm512_add_epi32(xa, one)) == 0xFFFF &&
      _mm512_cmp_epu32_mask(dx, _mm512_set1_epi32(30), _MM_CMPINT_LE) == 0xFFFF && b <= wlim) {
    const s32* const p = tex + row + b;
    const __m512i w0 = _mm512_loadu_si512(p), w1 = _mm512_loadu_si512(p + 16);
    ta = _mm512_permutex2var_epi32(w0, dx, w1);
    tb = _mm512_permutex2var_epi32(w0, _mm512_add_epi32(dx, one), w1);
  } else {
    const __m512i r = _mm512_set1_epi32(row);
    ta = _mm512_i32gather_epi32(_mm512_add_epi32(r, xa), tex, 4);
    tb = _mm512_i32gather_epi32(_mm512_add_epi32(r, xb), tex, 4);
  }
  lerp_texels16(ta, tb, wu0, wu1, lo, hi);
  return _mm512_test_epi32_mask(_mm512_or_si512(ta, tb), _mm512_set1_epi32(s32(0xFF000000u)));
}

// Scratch rows of horizontally filtered texel rows (see wide16_rows): two of them, of up to
// kHGroups groups of sixteen pixels, each group's lerps in two registers and the mask of its pixels
// whose texels are not all of alpha 0.
constexpr u32 kHGroups = 64;
struct HRows {
  alignas(64) __m512i v[2][kHGroups * 2];
  u16 nz[2][kHGroups];
};
HRows g_hrows;

// The words px of a group's pixels in fmask written to the frame's columns fca (pixels 0 .. 7) and
// fcb (8 .. 15), at the row's words of them (rowbits): the pixels spread back to a column's words
// (the even and the odd row's words alike).
GS_INLINE void store_frame16(u32* fca, u32* fcb, __mmask16 fmask, u32 rowbits, __m512i px) {
  if (!fmask) return;
  const __m512i spreadA = _mm512_setr_epi32(0, 1, 0, 1, 2, 3, 2, 3, 4, 5, 4, 5, 6, 7, 6, 7);
  const __m512i spreadB = _mm512_add_epi32(spreadA, _mm512_set1_epi32(8));
  _mm512_mask_storeu_epi32(fca, __mmask16(_pdep_u32(fmask & 0xFFu, rowbits)), _mm512_permutexvar_epi32(spreadA, px));
  _mm512_mask_storeu_epi32(fcb, __mmask16(_pdep_u32(u32(fmask) >> 8, rowbits)), _mm512_permutexvar_epi32(spreadB, px));
}

// A group's depth columns: zca and zcb hold pixels 0 .. 7 and 8 .. 15 (a 16-bit column is laid out
// as a 32-bit one whose words hold pixels x and x + 8 in their low and high halves; zsha and zshb
// are the shifts of the group's halves, zshv the same by lane), zrow the row's words of them as read.
template <bool Z16>
struct DepthCols16 {
  u32 *zca = nullptr, *zcb = nullptr;
  __m512i zrow = _mm512_setzero_si512(), zshv = _mm512_setzero_si512();
  u32 zsha = 0, zshb = 0;

  // The columns of pixels gx .. gx + 15 of depth row zr, read (ridx: the row's words in the two).
  GS_INLINE static DepthCols16 read(u32* m32, const RowAddr& zr, s32 gx, __m512i ridx) {
    DepthCols16 c;
    const u32 zea = elem(zr, u32(gx)), zeb = elem(zr, u32(gx + 8));
    c.zca = m32 + ((Z16 ? zea >> 1 : zea) & ~15u);
    c.zcb = m32 + ((Z16 ? zeb >> 1 : zeb) & ~15u);
    c.zrow = _mm512_permutex2var_epi32(_mm512_loadu_si512(c.zca), ridx, _mm512_loadu_si512(c.zcb));
    if constexpr (Z16) {
      c.zsha = (zea & 1) * 16;
      c.zshb = (zeb & 1) * 16;
      c.zshv = _mm512_mask_blend_epi32(0xFF00, _mm512_set1_epi32(s32(c.zsha)), _mm512_set1_epi32(s32(c.zshb)));
    }
    return c;
  }
  // The pixels whose depth z passes the test (GEQUAL, else GREATER) against the buffer's.
  GS_INLINE __mmask16 pass(__m512i z, __m512i zmax, bool zgequal) const {
    const __m512i zd = _mm512_and_si512(Z16 ? _mm512_srlv_epi32(zrow, zshv) : zrow, zmax);
    return __mmask16(~(zgequal ? _mm512_cmplt_epu32_mask(z, zd) : _mm512_cmple_epu32_mask(z, zd)));
  }
  // The depths z of the pixels in zmask written (rowbits: the row's words of a column): in 16 bits
  // each pixel's half of its word alone, else over the bits of zrow above the format's (zmax).
  GS_INLINE void store(__mmask16 zmask, u32 rowbits, __m512i z, __m512i zmax) const {
    if (!zmask) return;
    const __m512i spreadA = _mm512_setr_epi32(0, 1, 0, 1, 2, 3, 2, 3, 4, 5, 4, 5, 6, 7, 6, 7);
    const __m512i spreadB = _mm512_add_epi32(spreadA, _mm512_set1_epi32(8));
    const u32 wa = _pdep_u32(zmask & 0xFFu, rowbits), wb = _pdep_u32(u32(zmask) >> 8, rowbits);
    if constexpr (Z16) {
      const __m512i zv = _mm512_sllv_epi32(z, zshv);
      _mm512_mask_storeu_epi16(zca, _pdep_u32(wa, zsha ? 0xAAAAAAAAu : 0x55555555u), _mm512_permutexvar_epi32(spreadA, zv));
      _mm512_mask_storeu_epi16(zcb, _pdep_u32(wb, zshb ? 0xAAAAAAAAu : 0x55555555u), _mm512_permutexvar_epi32(spreadB, zv));
    } else {
      const __m512i zv = _mm512_or_si512(_mm512_andnot_si512(zmax, zrow), z);
      _mm512_mask_storeu_epi32(zca, __mmask16(wa), _mm512_permutexvar_epi32(spreadA, zv));
      _mm512_mask_storeu_epi32(zcb, __mmask16(wb), _mm512_permutexvar_epi32(spreadB, zv));
    }
  }
};

// Texture coordinates (or their steps) as bits: S, T and Q, or U and V.
struct CoordBits {
  u32 s = 0, t = 0, q = 0;
  s64 us = 0, vs = 0;
  bool operator==(const CoordBits&) const = default;
};
template <typename F>
GS_INLINE u32 bits_of(F f) {
  u32 b;
  std::memcpy(&b, &f, 4);
  return b;
}
template <bool UV>
GS_INLINE CoordBits coord_bits(const Attr& a) {
  CoordBits c;
  if constexpr (UV) {
    c.us = a.us;
    c.vs = a.vs;
  } else {
    c.s = bits_of(a.s);
    c.t = bits_of(a.t);
    c.q = bits_of(a.q);
  }
  return c;
}

// The columns of a row pair (an even row and the odd one below it, which share them): their offsets
// in a page, the same in every page of the row (pages start on a page of memory, so a page's offsets
// add to its start without carries), the frame's of pixels 8 j and, depth used, the depth's of 16 j
// (16-bit) or 8 j; and where the page of 64 pixels from x starts, in words.
struct PairCols {
  u32 foff[8], zoff[8];
  PairCols(const RowAddr& fr, const RowAddr* zr, bool z16) {
    for (u32 j = 0; j < 8; ++j) {
      foff[j] = fr.tab[8 * j] & ~15u;
      if (zr) zoff[j] = z16 ? (zr->tab[16 * (j & 3)] >> 1) & ~15u : zr->tab[8 * j] & ~15u;
    }
  }
  static u32 page(const RowAddr& r, s32 x, bool z16) { return ((r.base + (u32(x) >> 6) * r.page) & r.mask) >> (z16 ? 1 : 0); }
};
// Each word's depth in a row pair's column: the even row's ze in its words (4k and 4k + 1), the odd
// row's zo in the others; in 16-bit depth, in both halves of the word.
GS_INLINE __m512i pair_depths(u64 ze, u64 zo, bool z16) {
  const u64 rep = z16 ? 0x0001000100010001ull : 0x0000000100000001ull;
  return _mm512_broadcast_i32x4(_mm_set_epi64x(s64(zo * rep), s64(ze * rep)));
}

// Filtered texels kept across frames. A screen draws the same large pictures frame after frame (a
// title's layers, a menu's backdrop), filtering every texel pair again; here the bilinear rows of a
// large primitive keep, group by group, the filtered texels (packed to bytes: the lerps lie between
// two texel bytes) and the mask of pixels whose texels are not all of alpha 0, and a later call
// with the same texels, the same texture state and steps, and rows starting at the same pixels with
// the same texture coordinates takes them instead of filtering. The texels' version (see TexEntry)
// names their contents; each row is checked against the one kept before its groups are used, so a
// row that differs is filtered as ever. A primitive is kept the second time it is seen, so pictures
// that move every frame pay only the look-up.
struct MemoPrim {
  u64 version = 0;
  s32 w = 0, h = 0;
  Wrap wu, wv;
  u32 tw = 0, th = 0, uv = 0;
  CoordBits step;
  bool operator==(const MemoPrim&) const = default;
};
struct MemoRow {
  s32 x0, x1;
  CoordBits at;
  u32 group;  // its first group in FilterMemo::tex
  s32 y;
  bool same(const MemoRow& o) const { return y == o.y && x0 == o.x0 && x1 == o.x1 && at == o.at; }
};
struct alignas(64) Packed64 {
  u8 b[64];
};
// The kept texels of two rows (an even one and the odd one below it) laid out as the frame's
// columns hold them, for the loop that takes both rows a column at once (kept_pairs): a block is
// sixteen pixels from a multiple of 16, its columns A (pixels 0 .. 7) and B (8 .. 15), each word
// the kept texel of the pixel the frame's column holds there. By word of each column: the pixels of
// the rows (live), those whose texels are not all of alpha 0 (nz), those whose kept alpha is 0x40
// (half).
struct PairMasks {
  u16 live[2], nz[2], half[2];
};
struct MemoPair {
  s32 ye, bx0;      // the even row; the first block's first pixel
  s32 re, ro;       // the even and the odd row in FilterMemo::rows, -1 when absent
  u32 nb, first;    // its blocks, from FilterMemo::pmask[first] (texels from ptex[2 first])
};
struct FilterMemo {
  MemoPrim key;
  u64 hash = 0;  // its key in FilterMemos::kept
  u64 used = 0;
  std::vector<MemoRow> rows;
  std::vector<Packed64> tex;
  std::vector<u16> nz;
  // The same texels by row pairs, made the first time a replay can take them: 0 not yet, 1 made,
  // 2 not to be made (no room).
  u8 paired = 0;
  std::vector<MemoPair> pairs;
  std::vector<Packed64> ptex;
  std::vector<PairMasks> pmask;
};
// The bytes a kept call holds, as the bound on them counts.
size_t memo_bytes(const FilterMemo& f) { return (f.tex.capacity() + f.ptex.capacity()) * sizeof(Packed64); }
constexpr u32 kMemoMinPixels = 1024;             // smaller calls filter in less than a look-up
constexpr size_t kMemoBytes = size_t(48) << 20;  // the bytes of kept groups at most
constexpr size_t kMemoSeen = 4096;               // calls seen once, by hash, at most
struct FilterMemos {
  std::unordered_map<u64, FilterMemo> kept;  // by the hash of the call's state and rows
  std::unordered_set<u64> seen;              // calls seen once, by hash
  size_t bytes = 0;
  u64 clock = 0;
};
FilterMemos g_memos;

GS_INLINE u64 memo_mix(u64 h, u64 v) {
  h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
  return h * 0xFF51AFD7ED558CCDull;
}

// Drops the calls least lately used but keep until need more bytes can be kept, if they can.
bool memo_room(size_t need, const FilterMemo* keep) {
  FilterMemos& m = g_memos;
  while (m.bytes + need > kMemoBytes) {
    auto old = m.kept.end();
    for (auto it = m.kept.begin(); it != m.kept.end(); ++it)
      if (&it->second != keep && (old == m.kept.end() || it->second.used < old->second.used)) old = it;
    if (old == m.kept.end()) return false;
    m.bytes -= memo_bytes(old->second);
    m.kept.erase(old);
  }
  return true;
}

// The kept texels for a call of wide16_rows (replay), a slot to keep them in (record), or neither.
template <bool UV>
FilterMemo* memo_begin(const Setup& s, const Row* rows, u32 nrows, const Attr& d, bool* record) {
  *record = false;
  const Level& L = s.lv[0];
  if (reference_path || !L.version) return nullptr;
  MemoPrim k;
  k.version = *L.version;
  k.w = s32(L.w);
  k.h = s32(L.h);
  k.wu = L.wu;
  k.wv = L.wv;
  k.tw = bits_of(s.tw);
  k.th = bits_of(s.th);
  k.uv = UV;
  k.step = coord_bits<UV>(d);
  u64 h = memo_mix(memo_mix(memo_mix(k.version, u64(k.step.s) | u64(k.step.q) << 32), u64(k.step.us)), u64(k.w) << 32 | u32(k.h));
  u64 px = 0;
  for (u32 i = 0; i < nrows; ++i) {
    const Row& r = rows[i];
    px += u64(std::max(r.x1 - r.x0, 0));
    h = memo_mix(h, u64(u32(r.y)) << 32 | u32(r.x0));
    h = memo_mix(h, UV ? u64(r.a.us) ^ u64(r.a.vs) << 1 : u64(bits_of(r.a.s)) << 32 | bits_of(r.a.q));
    if constexpr (!UV) h = memo_mix(h, u64(u32(r.x1)) << 32 | bits_of(r.a.t));
    else h = memo_mix(h, u64(u32(r.x1)));
  }
  if (px < kMemoMinPixels) return nullptr;
  FilterMemos& m = g_memos;
  ++m.clock;
  if (auto it = m.kept.find(h); it != m.kept.end()) {
    if (it->second.key == k) {
      it->second.used = m.clock;
      return &it->second;
    }
  } else if (!m.seen.contains(h)) {
    if (m.seen.size() >= kMemoSeen) m.seen.clear();
    m.seen.insert(h);
    return nullptr;
  }
  // Kept from now on: the calls least lately used make room, by the groups this one may keep.
  u64 groups = 0;
  for (u32 i = 0; i < nrows; ++i) groups += u64(std::max(rows[i].x1 - (rows[i].x0 & ~7), 0) + 15) >> 4;
  const size_t need = groups * sizeof(Packed64);
  if (need > kMemoBytes) return nullptr;
  m.seen.erase(h);
  if (auto it = m.kept.find(h); it != m.kept.end()) {
    m.bytes -= memo_bytes(it->second);
    m.kept.erase(it);
  }
  memo_room(need, nullptr);
  FilterMemo& f = m.kept[h];
  f.key = k;
  f.hash = h;
  f.used = m.clock;
  f.tex.reserve(groups);
  f.nz.reserve(groups);
  m.bytes += memo_bytes(f);
  *record = true;
  return &f;
}

// A kept call whose rows did not all match is dropped: the next one like it is seen afresh.
void memo_drop(const FilterMemo* f) {
  FilterMemos& m = g_memos;
  m.bytes -= memo_bytes(*f);
  m.kept.erase(f->hash);
}

// Lays out the kept texels of f by row pairs (see PairMasks), when the bound on kept bytes leaves
// room for them.
void memo_pairs(FilterMemo& f) {
  FilterMemos& m = g_memos;
  f.paired = 2;
  // The pairs and their blocks first, then the room for them.
  std::vector<MemoPair> pairs;
  u32 blocks = 0;
  const s32 n = s32(f.rows.size());
  for (s32 i = 0; i < n;) {
    MemoPair p{0, 0, -1, -1, 0, blocks};
    if (f.rows[size_t(i)].y & 1) {
      p.ro = i++;
    } else {
      p.re = i++;
      if (i < n && f.rows[size_t(i)].y == f.rows[size_t(p.re)].y + 1) p.ro = i++;
    }
    p.ye = p.re >= 0 ? f.rows[size_t(p.re)].y : f.rows[size_t(p.ro)].y - 1;
    s32 lo = INT32_MAX, hi = INT32_MIN;
    for (const s32 ri : {p.re, p.ro})
      if (ri >= 0) {
        lo = std::min(lo, f.rows[size_t(ri)].x0);
        hi = std::max(hi, f.rows[size_t(ri)].x1);
      }
    p.bx0 = lo & ~15;
    p.nb = u32(hi - p.bx0 + 15) >> 4;
    blocks += p.nb;
    pairs.push_back(p);
  }
  if (!memo_room(2 * size_t(blocks) * sizeof(Packed64), &f)) return;
  f.pairs = std::move(pairs);
  f.ptex.assign(2 * size_t(blocks), Packed64{});
  f.pmask.assign(blocks, PairMasks{});
  for (const MemoPair& p : f.pairs) {
    for (u32 b = 0; b < p.nb; ++b) {
      PairMasks& pm = f.pmask[p.first + b];
      for (u32 c = 0; c < 2; ++c) {
        Packed64& out = f.ptex[2 * (p.first + b) + c];
        for (u32 w = 0; w < 16; ++w) {
          // Word w of a column: pixel 2 (w >> 2) + (w & 1) of the even row ((w >> 1) & 1 = 0) or the odd.
          const s32 ri = (w >> 1) & 1 ? p.ro : p.re;
          if (ri < 0) continue;
          const MemoRow& r = f.rows[size_t(ri)];
          const s32 x = p.bx0 + s32(16 * b + 8 * c + (w >> 2) * 2 + (w & 1));
          if (x < r.x0 || x >= r.x1) continue;
          const u32 k = u32(x - (r.x0 & ~7)), g = r.group + (k >> 4), lane = k & 15;
          std::memcpy(out.b + 4 * w, f.tex[g].b + 4 * lane, 4);
          pm.live[c] |= u16(1u << w);
          if (f.nz[g] >> lane & 1) pm.nz[c] |= u16(1u << w);
          if (out.b[4 * w + 3] == 0x40) pm.half[c] |= u16(1u << w);
        }
      }
    }
  }
  m.bytes += f.ptex.capacity() * sizeof(Packed64);
  f.paired = 1;
}

// Kept rows of the standard state under one flat colour and a flat depth, two rows at a time (as
// alpha_zero_pairs16 takes them): each block of sixteen pixels of both rows reads the frame's two
// columns and the depth's (one in 16-bit depth, two in 32-bit) whole and writes them back masked to
// the words of its pixels, with no permutation, the kept texels being laid out as the columns are (see
// memo_pairs). Each pixel takes its depth test, then the frame's alpha alone (texels all of alpha 0),
// the mean of source and frame (source alpha 0x40) or the colour stage, as the sixteen-pixel loop
// gives it. False, with nothing drawn, when a row differs from the kept one (or lies where frame and
// depth may share pages), the rows' colours differ, or there is no room for the layout.
template <u32 K, u32 T, u32 M>
bool kept_pairs(const Setup& s, FilterMemo& f, const Row* rows, u32 nrows, const Attr& d, const Prim16<K, T, M, true>& p,
                bool clear_ok) {
  constexpr bool UV = T == T_UV_LINEAR, z16 = M & W_Z16;
  static_assert((K & F_ZREAD) && (K & F_ZWRITE));
  static std::vector<u32> zrow;  // each kept row's flat depth
  zrow.resize(f.rows.size());
  u32 mrow = 0;
  Attr a0{};  // the first row's colour
  for (u32 i = 0; i < nrows; ++i) {
    RowStart r;
    const RowGo go = row_start(s, rows[i], d, z16 ? 2 : 4, s.quad, r);
    if (go == RowGo::Skip) continue;
    if (go == RowGo::General || mrow >= f.rows.size()) return false;
    const MemoRow& k = f.rows[mrow];
    if (!k.same(MemoRow{r.x0, r.x1, coord_bits<UV>(r.a), 0, r.y})) return false;
    if (mrow == 0) a0 = r.a;
    if ((r.a.r ^ a0.r) >> 16 || (r.a.g ^ a0.g) >> 16 || (r.a.b ^ a0.b) >> 16 || (r.a.a ^ a0.a) >> 16) return false;
    zrow[mrow++] = flat_depth(s, r.a.z);
  }
  if (mrow != f.rows.size()) return false;
  if (f.paired == 0) memo_pairs(f);
  if (f.paired != 1) return false;

  u32* const m32 = p.m32;
  const auto& colour = p.colour;
  const __m512i zero = _mm512_setzero_si512(), zmax = p.zmax, alpha_bits = _mm512_set1_epi32(s32(0xFF000000u));
  const __m512i ones8 = _mm512_set1_epi8(1);
  const __m512i clear_alpha = _mm512_set1_epi32(s32(s.fba << 24)), half_alpha = _mm512_set1_epi32(0x40000000);
  // The flat colour in 16-bit lanes R, G, B, A as the sixteen-pixel loop makes it; 0x80 in every lane
  // gives the texels back, so that the kept texels are the source.
  const __m512i acol = _mm512_setr_epi32(a0.r, a0.g, a0.b, a0.a, a0.r, a0.g, a0.b, a0.a, a0.r, a0.g, a0.b, a0.a, a0.r, a0.g, a0.b, a0.a);
  const __m512i c255 = colour.c255;
  const __m512i cflat = _mm512_min_epu16(_mm512_packus_epi32(_mm512_srai_epi32(acol, 16), _mm512_srai_epi32(acol, 16)), c255);
  const bool ident = _mm512_cmpneq_epi16_mask(cflat, _mm512_set1_epi16(0x80)) == 0;
  const bool zgequal = p.zgequal;
  __m512i col[4] = {zero, zero, zero, zero};
  for (const MemoPair& pr : f.pairs) {
    const RowAddr fr = row_addr(s.fpsm, s.fbp, s.fbw, u32(pr.ye)), zr = row_addr(s.zpsm, s.zbp, s.zbw, u32(pr.ye));
    const __m512i zv = pair_depths(pr.re >= 0 ? zrow[size_t(pr.re)] : 0, pr.ro >= 0 ? zrow[size_t(pr.ro)] : 0, z16);
    const PairCols cols(fr, &zr, z16);
    const u32 *const foff = cols.foff, *const zoff = cols.zoff;
    const PairMasks* const pm = f.pmask.data() + pr.first;
    const Packed64* const kt = f.ptex.data() + 2 * size_t(pr.first);
    const s32 hi = pr.bx0 + s32(16 * pr.nb);
    for (s32 pg = pr.bx0 & ~63; pg < hi; pg += 64) {
      const u32 fpage = PairCols::page(fr, pg, false), zpage = PairCols::page(zr, pg, z16);
      for (u32 k = (u32(std::max(pg, pr.bx0)) & 63) >> 4; k < 4; ++k) {
        const s32 g = pg + s32(16 * k);
        if (g >= hi) break;
        const u32 b = u32(g - pr.bx0) >> 4;
        u32* const fc[2] = {m32 + fpage + foff[2 * k], m32 + fpage + foff[2 * k + 1]};
        // The pixels that pass the depth test, by column: in 16-bit depth one column holds both, pixels
        // g .. g + 7 in the low halves of its words and g + 8 .. g + 15 in the high ones.
        __mmask16 m[2] = {pm[b].live[0], pm[b].live[1]};
        u32* zc[2];
        __m512i zl[2];
        if constexpr (z16) {
          zc[0] = zc[1] = m32 + zpage + zoff[k];
          zl[0] = zl[1] = _mm512_loadu_si512(zc[0]);
          const u32 pass = zgequal ? _mm512_cmple_epu16_mask(zl[0], zv) : _mm512_cmplt_epu16_mask(zl[0], zv);
          m[0] &= __mmask16(_pext_u32(pass, 0x55555555u));
          m[1] &= __mmask16(_pext_u32(pass, 0xAAAAAAAAu));
        } else {
          for (u32 c = 0; c < 2; ++c) {
            zc[c] = m32 + zpage + zoff[2 * k + c];
            zl[c] = _mm512_loadu_si512(zc[c]);
            const __m512i zd = _mm512_and_si512(zl[c], zmax);
            m[c] &= zgequal ? _mm512_cmple_epu32_mask(zd, zv) : _mm512_cmplt_epu32_mask(zd, zv);
          }
        }
        if (!(m[0] | m[1])) continue;
        if (clear_ok && !((m[0] & pm[b].nz[0]) | (m[1] & pm[b].nz[1]))) {
          for (u32 c = 0; c < 2; ++c)
            if (m[c]) _mm512_mask_storeu_epi8(fc[c], _pdep_u64(m[c], 0x8888888888888888ull), clear_alpha);
          continue;
        }
        __mmask16 zm[2] = {0, 0};
        for (u32 c = 0; c < 2; ++c) {
          if (!m[c]) continue;
          const __m512i kept = _mm512_load_si512(kt[2 * b + c].b), fw = _mm512_loadu_si512(fc[c]);
          // The source, and whether every pixel's alpha is 0x40 (the mean).
          __m512i cs = kept;
          bool mean;
          if (ident) {
            mean = !(m[c] & ~pm[b].half[c]);
          } else {
            cs = _mm512_packus_epi16(tex_fn(0, true, _mm512_unpacklo_epi8(kept, zero), cflat, c255),
                                     tex_fn(0, true, _mm512_unpackhi_epi8(kept, zero), cflat, c255));
            mean = !_mm512_mask_cmpneq_epi32_mask(m[c], _mm512_and_si512(cs, alpha_bits), half_alpha);
          }
          __mmask16 fm = m[c];
          zm[c] = m[c];
          __m512i px;
          if (mean) {
            const __m512i avg = _mm512_sub_epi8(_mm512_avg_epu8(cs, fw), _mm512_ternarylogic_epi32(cs, fw, ones8, 0x28));
            px = _mm512_ternarylogic_epi32(avg, cs, alpha_bits, 0xD8);  // alpha_bits ? cs : avg
          } else {
            // The colour stage is the same lane by lane under a flat colour without fog.
            px = colour(col, zero, cflat, _mm512_unpacklo_epi8(kept, zero), _mm512_unpackhi_epi8(kept, zero), zero, zero, fw,
                        m[c], &fm, &zm[c]);
          }
          if (fm) _mm512_mask_storeu_epi32(fc[c], fm, px);
        }
        if constexpr (z16) {
          const u32 w = _pdep_u32(zm[0], 0x55555555u) | _pdep_u32(zm[1], 0xAAAAAAAAu);
          if (w) _mm512_mask_storeu_epi16(zc[0], w, zv);
        } else {
          for (u32 c = 0; c < 2; ++c)
            if (zm[c]) _mm512_mask_storeu_epi32(zc[c], zm[c], _mm512_or_si512(_mm512_andnot_si512(zmax, zl[c]), zv));
        }
      }
    }
  }
  return true;
}

template <u32 K, u32 T, u32 M, bool STD>
void wide16_rows(const Setup& s, const Row* rows, u32 nrows, const Attr& d) {
  constexpr bool TME = T != T_NONE, ZREAD = K & F_ZREAD, ZWRITE = K & F_ZWRITE;
  constexpr bool UV = T == T_UV_POINT || T == T_UV_LINEAR, LIN = T == T_UV_LINEAR || T == T_ST_LINEAR;
  constexpr bool z16 = M & W_Z16;
  const Prim16<K, T, M, STD> p(s, d);
  u32* const m32 = p.m32;
  const __m512i lane = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m512i sixteen = _mm512_set1_epi32(16);
  const __m512i dcol16 = _mm512_slli_epi32(p.dcol, 4);
  const __m512i dz16 = _mm512_set1_epi64(s64(u64(d.z) * 16)), du16 = _mm512_set1_epi64(s64(u64(d.us) * 16));
  const __m512i zmax = p.zmax, zmaxf = p.zmaxf;
  const bool zgequal = p.zgequal;
  // Texture.
  const Level& L = p.L;
  const s32* const tex = p.tex;
  const bool uclamp = p.uclamp, vclamp = p.vclamp;
  const __m512i umsk = p.umsk, ufix = p.ufix, ulo = p.ulo, uhi = p.uhi;
  const __m512 ds = p.ds, dt = p.dt, dq = p.dq, tw = p.tw, th = p.th;
  const Colour16<K, T, STD>& colour = p.colour;
  const u32 tfx = colour.tfx;
  const bool tcc = colour.tcc, fog = colour.fog, ccol = colour.ccol, zconst = p.zconst;
  const __m512i c255 = colour.c255, zero = colour.zero;
  const s32 ntex = p.ntex;
  const u32 lw = p.lw;
  // A texture put down as it is (no depth, blending or alpha test; the texel's colour whole: decal,
  // or modulation by a flat 0x80 in the colour channels, which gives the texel's colour back): each
  // pixel is its texel's colour with an alpha of the texel's, the flat colour's (without TCC), or the
  // texel's modulated by the flat alpha, min(At A >> 7, 255) (0x80 gives it back).
  constexpr bool BLIT = TME && !LIN && K == 0;
  const bool blit_fn = BLIT && !fog && (tfx == 1 || (tfx == 0 && ccol));
  const __m512i rgb_bits = _mm512_set1_epi32(0x00FFFFFF);
  auto wrap_v = [&](s32 i) {
    return vclamp ? (i < L.wv.lo ? L.wv.lo : i > L.wv.hi ? L.wv.hi : i) : ((i & L.wv.msk) | L.wv.fix);
  };
  // Under a state where a pixel of source alpha 0 writes the frame's alpha alone (see
  // alpha_zero_state), a group whose texels all have alpha 0, modulating the alpha, takes that write
  // alone: no filtering, colour or blending (the frame's alpha written whole: no mask on it).
  const bool clear_ok = TME && tfx == 0 && tcc && s.a0_rows && (s.fbmsk >> 24) == 0;
  const __m512i clear_alpha = _mm512_set1_epi32(s32(s.fba << 24)), alpha_bits = _mm512_set1_epi32(s32(0xFF000000u));
  // Bilinear rows alike along x (the same first pixel, and the same texel columns and weights at
  // each: the same S and Q, or U, at the first pixel, as the rows of a sprite or of a flat quad's
  // triangle with an upright left edge have) share the horizontal lerps of each texel row they read,
  // as the upper or as the lower one: the second row of a run and the rows after it take those from
  // scratch rows (g_hrows) filled once a texel row (and further where a row reaches further), and
  // lerp them vertically alone. The same integers: the scratch rows hold the values the loop would
  // compute. hkey is the last row's first pixel and its S and Q (U) bits; hrow the texel row each
  // scratch row holds (-1: none), hfill how many groups of it are filled.
  struct HKey {
    s32 x0 = -1;
    s64 us = 0;
    u32 s = 0, q = 0;
    bool operator==(const HKey&) const = default;
  } hkey;
  s32 hrow[2] = {-1, -1};
  u32 hfill[2] = {0, 0};
  // Under the standard state with a flat colour and no fog, a pixel of source alpha 0x40 passes the
  // alpha test where 0x40 does, and blends to (Cs - Cd) 0x40 >> 7 + Cd = floor((Cs + Cd) / 2) in
  // each colour lane: a group whose live pixels all have that alpha takes the mean of its source and
  // frame bytes.
  const bool half_ok = STD && TME && ccol && !fog && alpha_pass(5, 0x40, s32(s.aref));
  const __m512i half_alpha = _mm512_set1_epi32(0x40000000), ones8 = _mm512_set1_epi8(1);
  // The filtered texels kept for these rows (see FilterMemo): taken row by row (mrow the next kept
  // row), or kept as they are made (record).
  bool record = false, stale = false;
  FilterMemo* const memo = LIN ? memo_begin<UV>(s, rows, nrows, d, &record) : nullptr;
  u32 mrow = 0;
  if constexpr (STD && LIN) {
    if (memo && !record && half_ok && zconst && kept_pairs<K, T, M>(s, *memo, rows, nrows, d, p, clear_ok)) return;
  }

  for (u32 ri = 0; ri < nrows; ++ri) {
    RowStart r;
    const RowGo go = row_start(s, rows[ri], d, (ZREAD || ZWRITE) ? (z16 ? 2 : 4) : 0, s.quad, r);
    if (go == RowGo::Skip) continue;
    if (go == RowGo::General) {
      lean_span(K + 16 * T)(s, r.y, r.x0, r.x1, r.a, d);
      continue;
    }
    const s32 x0 = r.x0, x1 = r.x1, gx0 = r.gx0, k0 = r.k0;
    const Attr& a = r.a;
    const RowAddr &fr = r.fr, &zr = r.zr;
    const RowWords rw = row_words(r.odd);
    const u32 rowbits = rw.bits;
    const __m512i ridx = rw.idx;
    __m512i kv = _mm512_add_epi32(lane, _mm512_set1_epi32(k0));
    const __m512i span_end = _mm512_set1_epi32(x1 - x0);
    // Colours: pixels j, j + 4, j + 8 and j + 12 of the group in register j.
    const __m512i acol = _mm512_setr_epi32(a.r, a.g, a.b, a.a, a.r, a.g, a.b, a.a, a.r, a.g, a.b, a.a, a.r, a.g, a.b, a.a);
    __m512i col[4] = {zero, zero, zero, zero};
    __m512i cflat = zero;
    if (ccol) {
      cflat = _mm512_min_epu16(_mm512_packus_epi32(_mm512_srai_epi32(acol, 16), _mm512_srai_epi32(acol, 16)), c255);
    } else {
      for (int j = 0; j < 4; ++j) {
        const __m512i k = _mm512_add_epi32(_mm512_set1_epi32(k0 + j), _mm512_setr_epi32(0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12));
        col[j] = _mm512_add_epi32(acol, _mm512_mullo_epi32(p.dcol, k));
      }
    }
    DepthStart16 zst{zero, zero, zero};
    if (ZREAD || ZWRITE) zst = depth_start16(s, r, d);
    __m512i za = zst.za, zb = zst.zb;
    const __m512i zflat = zst.zflat;
    const bool zclamp = zst.zclamp;
    // Texture: the texel row (two for bilinear filtering, with the weight of the lower one).
    __m512i ua = zero, ub = zero, fvrow = zero;
    s32 rowa = 0, rowb = 0, wlim = -1;
    __m512 s0 = _mm512_setzero_ps(), iqflat = s0;
    if constexpr (TME) {
      s32 sv0;
      if constexpr (UV) {
        ua = steps64(a.us, d.us, k0);
        ub = steps64(a.us, d.us, k0 + 8);
        sv0 = s32(u32(u64(a.vs) >> 16));
      } else {
        s0 = _mm512_set1_ps(a.s);
        const __m512 q0 = _mm512_set1_ps(a.q), t0 = _mm512_set1_ps(a.t);
        iqflat = _mm512_div_ps(_mm512_set1_ps(1.0f), _mm512_add_ps(q0, dq));
        sv0 = _mm_cvtsi128_si32(_mm512_castsi512_si128(
            fixed16(_mm512_mul_ps(_mm512_mul_ps(_mm512_add_ps(t0, _mm512_mul_ps(dt, _mm512_setzero_ps())), iqflat), th))));
      }
      if constexpr (LIN) {
        sv0 = s32(u32(sv0) - 0x8000u);
        const s32 iv = sv0 >> 16;
        fvrow = _mm512_set1_epi16(s16(((sv0 >> 8) & 0xFF) << 7));
        rowa = wrap_v(iv) << lw;
        rowb = wrap_v(s32(u32(iv) + 1u)) << lw;
      } else {
        rowa = rowb = wrap_v(sv0 >> 16) << lw;
      }
      wlim = ntex - 32 - std::max(rowa, rowb);
    }
    const __m512i fog0 = _mm512_set1_epi32(a.f);
    // The flat colour in 16-bit lanes R, G, B, A: the put-down needs 0x80 in R, G and B to modulate.
    const bool blit = blit_fn && (tfx == 1 || (_mm512_cmpneq_epi16_mask(cflat, _mm512_set1_epi16(0x80)) & 0x77777777u) == 0);
    // Its alpha: the texel's (0), the flat colour's (1), or the texel's modulated (2).
    const u32 fa = u32(_mm_extract_epi16(_mm512_castsi512_si128(cflat), 3));
    const u32 blit_alpha = !tcc ? 1u : tfx == 1 || fa == 0x80 ? 0u : 2u;
    const __m512i flat_alpha = _mm512_set1_epi32(s32(fa << 24)), alpha_mul = _mm512_set1_epi32(s32(fa));
    // Modulating by a flat 0x80 in every lane gives the texels back: kept texels are the source.
    const bool ident = ccol && _mm512_cmpneq_epi16_mask(cflat, _mm512_set1_epi16(0x80)) == 0;
    // The scratch rows of the upper and the lower texel row, for a row like the one before it.
    const __m512i *hta = nullptr, *htb = nullptr;
    const u16 *hna = nullptr, *hnb = nullptr;
    // The row's kept groups (replay), or where its groups are to be kept (record).
    const Packed64* mtex = nullptr;
    const u16* mnz = nullptr;
    Packed64* otex = nullptr;
    u16* onz = nullptr;
    if (memo) {
      MemoRow mr{x0, x1, coord_bits<UV>(a), 0, r.y};
      const u32 ng = u32(x1 - gx0 + 15) >> 4;
      if (record) {
        mr.group = u32(memo->tex.size());
        memo->rows.push_back(mr);
        memo->tex.resize(mr.group + ng);
        memo->nz.resize(mr.group + ng);
        otex = memo->tex.data() + mr.group;
        onz = memo->nz.data() + mr.group;
      } else if (mrow < memo->rows.size() && memo->rows[mrow].same(mr)) {
        mtex = memo->tex.data() + memo->rows[mrow].group;
        mnz = memo->nz.data() + memo->rows[mrow].group;
        ++mrow;
      } else {
        stale = true;
        ++mrow;
      }
    }
    if (LIN && !mtex) {
      HKey key{x0, 0, 0, 0};
      if constexpr (UV) {
        key.us = a.us;
      } else {
        std::memcpy(&key.s, &a.s, 4);
        std::memcpy(&key.q, &a.q, 4);
      }
      if (!(key == hkey)) {
        hkey = key;
        hrow[0] = hrow[1] = -1;
        hfill[0] = hfill[1] = 0;
      } else if (const u32 ng = u32(x1 - gx0 + 15) >> 4; ng <= kHGroups) {
        // Fills scratch row h with texel row t's lerps from the groups it has on to this row's last,
        // group by group as the loop below steps.
        auto fill = [&](int h, s32 t) {
          if (hrow[h] != t) hfill[h] = 0;
          hrow[h] = t;
          const u32 g0 = hfill[h];
          hfill[h] = std::max(g0, ng);
          __m512i k = _mm512_add_epi32(kv, _mm512_set1_epi32(s32(16 * g0))), pa = ua, pb = ub;
          if constexpr (UV) {
            const __m512i skip = _mm512_mullo_epi64(du16, _mm512_set1_epi64(g0));
            pa = _mm512_add_epi64(pa, skip);
            pb = _mm512_add_epi64(pb, skip);
          }
          for (u32 g = g0; g < ng; ++g, k = _mm512_add_epi32(k, sixteen)) {
            __m512i su;
            if constexpr (UV) {
              su = low_words16(_mm512_srli_epi64(pa, 16), _mm512_srli_epi64(pb, 16));
              pa = _mm512_add_epi64(pa, du16);
              pb = _mm512_add_epi64(pb, du16);
            } else {
              const __m512 kf = _mm512_cvtepi32_ps(k);
              su = fixed16(_mm512_mul_ps(_mm512_mul_ps(_mm512_add_ps(s0, _mm512_mul_ps(ds, kf)), iqflat), tw));
            }
            su = _mm512_sub_epi32(su, _mm512_set1_epi32(0x8000));
            const __m512i iu = _mm512_srai_epi32(su, 16);
            __m512i wu0, wu1;
            weights16(_mm512_and_si512(_mm512_srai_epi32(su, 8), _mm512_set1_epi32(0xFF)), &wu0, &wu1);
            const __m512i xa = wrap16(iu, uclamp, umsk, ufix, ulo, uhi);
            const __m512i xb = wrap16(_mm512_add_epi32(iu, _mm512_set1_epi32(1)), uclamp, umsk, ufix, ulo, uhi);
            g_hrows.nz[h][g] = hfilter16(tex, t, ntex - 32 - t, xa, xb, wu0, wu1, &g_hrows.v[h][2 * g], &g_hrows.v[h][2 * g + 1]);
          }
        };
        int ha = hrow[0] == rowa ? 0 : hrow[1] == rowa ? 1 : hrow[0] == rowb ? 1 : 0;
        if (hrow[ha] != rowa || hfill[ha] < ng) fill(ha, rowa);
        int hb = hrow[0] == rowb ? 0 : hrow[1] == rowb ? 1 : 1 - ha;
        if (hrow[hb] != rowb || hfill[hb] < ng) fill(hb, rowb);
        hta = g_hrows.v[ha];
        htb = g_hrows.v[hb];
        hna = g_hrows.nz[ha];
        hnb = g_hrows.nz[hb];
      }
    }

    for (s32 gx = gx0; gx < x1; gx += 16, kv = _mm512_add_epi32(kv, sixteen)) {
      __mmask16 live = _mm512_cmp_epi32_mask(kv, zero, _MM_CMPINT_NLT) & _mm512_cmp_epi32_mask(kv, span_end, _MM_CMPINT_LT);
      // Depth.
      __m512i z = zero;
      DepthCols16<z16> dc;
      if constexpr (ZREAD || ZWRITE) {
        if (zconst) {
          z = zflat;
        } else {
          __m512i p = za, q = zb;
          if (zclamp) {
            p = _mm512_min_epi64(_mm512_max_epi64(p, zero), zmaxf);
            q = _mm512_min_epi64(_mm512_max_epi64(q, zero), zmaxf);
          }
          z = low_words16(_mm512_srli_epi64(p, 16), _mm512_srli_epi64(q, 16));
          za = _mm512_add_epi64(za, dz16);
          zb = _mm512_add_epi64(zb, dz16);
        }
        dc = DepthCols16<z16>::read(m32, zr, gx, ridx);
        if constexpr (ZREAD) live &= dc.pass(z, zmax, zgequal);
      }
      // Texels.
      __m512i tx0 = zero, tx1 = zero, traw = zero;
      bool clear = false;  // every live pixel's texels of alpha 0
      u16 nz = 0;          // the pixels whose texels are not all of alpha 0 (bilinear)
      __m512i kept = zero;  // the kept texels, packed
      if (mtex) {
        const u32 g = u32(gx - gx0) >> 4;
        kept = _mm512_load_si512(mtex[g].b);
        clear = clear_ok && (live & mnz[g]) == 0;
        tx0 = _mm512_unpacklo_epi8(kept, zero);
        tx1 = _mm512_unpackhi_epi8(kept, zero);
      } else if (LIN && hta) {
        const u32 g = u32(gx - gx0) >> 4;
        nz = u16(hna[g] | hnb[g]);
        clear = clear_ok && (live & nz) == 0;
        if (!clear || otex) {
          tx0 = lerp32(hta[2 * g], htb[2 * g], fvrow);
          tx1 = lerp32(hta[2 * g + 1], htb[2 * g + 1], fvrow);
        }
      } else if constexpr (TME) {
        __m512i su;
        if constexpr (UV) {
          su = low_words16(_mm512_srli_epi64(ua, 16), _mm512_srli_epi64(ub, 16));
          ua = _mm512_add_epi64(ua, du16);
          ub = _mm512_add_epi64(ub, du16);
        } else {
          const __m512 kf = _mm512_cvtepi32_ps(kv);
          su = fixed16(_mm512_mul_ps(_mm512_mul_ps(_mm512_add_ps(s0, _mm512_mul_ps(ds, kf)), iqflat), tw));
        }
        // Along the row the columns only grow or only shrink (unless they wrap, which the spread then
        // shows): the smallest is at an end lane.
        auto window_base = [&](__m512i x, s32 span, s32* base) {
          const s32 b = std::min(_mm_cvtsi128_si32(_mm512_castsi512_si128(x)),
                                 _mm_extract_epi32(_mm512_extracti32x4_epi32(x, 3), 3));
          *base = b;
          const __m512i dd = _mm512_sub_epi32(x, _mm512_set1_epi32(b));
          return _mm512_cmp_epu32_mask(dd, _mm512_set1_epi32(span), _MM_CMPINT_LE) == 0xFFFF && b <= wlim;
        };
        if constexpr (!LIN) {
          const __m512i iu = wrap16(_mm512_srai_epi32(su, 16), uclamp, umsk, ufix, ulo, uhi);
          s32 b;
          __m512i t;
          if (window_base(iu, 31, &b)) {
            const s32* w = tex + rowa + b;
            t = _mm512_permutex2var_epi32(_mm512_loadu_si512(w), _mm512_sub_epi32(iu, _mm512_set1_epi32(b)), _mm512_loadu_si512(w + 16));
          } else {
            t = _mm512_i32gather_epi32(_mm512_add_epi32(_mm512_set1_epi32(rowa), iu), tex, 4);
          }
          traw = t;
          clear = clear_ok && !_mm512_mask_test_epi32_mask(live, t, alpha_bits);
          tx0 = _mm512_unpacklo_epi8(t, zero);
          tx1 = _mm512_unpackhi_epi8(t, zero);
        } else {
          const __m512i one = _mm512_set1_epi32(1);
          su = _mm512_sub_epi32(su, _mm512_set1_epi32(0x8000));
          const __m512i iu = _mm512_srai_epi32(su, 16);
          const __m512i fu = _mm512_and_si512(_mm512_srai_epi32(su, 8), _mm512_set1_epi32(0xFF));
          const __m512i xa = wrap16(iu, uclamp, umsk, ufix, ulo, uhi), xb = wrap16(_mm512_add_epi32(iu, one), uclamp, umsk, ufix, ulo, uhi);
          __m512i ta, tb, tc, td;
          s32 b;
          if (_mm512_cmpeq_epi32_mask(xb, _mm512_add_epi32(xa, one)) == 0xFFFF && window_base(xa, 30, &b)) {
            const s32 *const pa = tex + rowa + b, *const pc = tex + rowb + b;
            const __m512i dx = _mm512_sub_epi32(xa, _mm512_set1_epi32(b)), dx1 = _mm512_add_epi32(dx, one);
            const __m512i wa0 = _mm512_loadu_si512(pa), wa1 = _mm512_loadu_si512(pa + 16);
            const __m512i wc0 = _mm512_loadu_si512(pc), wc1 = _mm512_loadu_si512(pc + 16);
            ta = _mm512_permutex2var_epi32(wa0, dx, wa1);
            tb = _mm512_permutex2var_epi32(wa0, dx1, wa1);
            tc = _mm512_permutex2var_epi32(wc0, dx, wc1);
            td = _mm512_permutex2var_epi32(wc0, dx1, wc1);
          } else {
            const __m512i ra = _mm512_set1_epi32(rowa), rb = _mm512_set1_epi32(rowb);
            ta = _mm512_i32gather_epi32(_mm512_add_epi32(ra, xa), tex, 4);
            tb = _mm512_i32gather_epi32(_mm512_add_epi32(ra, xb), tex, 4);
            tc = _mm512_i32gather_epi32(_mm512_add_epi32(rb, xa), tex, 4);
            td = _mm512_i32gather_epi32(_mm512_add_epi32(rb, xb), tex, 4);
          }
          // Four texels of alpha 0 filter to 0.
          nz = _mm512_test_epi32_mask(_mm512_or_si512(_mm512_ternarylogic_epi32(ta, tb, tc, 0xFE), td), alpha_bits);
          clear = clear_ok && (live & nz) == 0;
          if (!clear || otex) {
            __m512i wu0, wu1, top0, top1, bot0, bot1;
            weights16(fu, &wu0, &wu1);
            lerp_texels16(ta, tb, wu0, wu1, &top0, &top1);
            lerp_texels16(tc, td, wu0, wu1, &bot0, &bot1);
            tx0 = lerp32(top0, bot0, fvrow);
            tx1 = lerp32(top1, bot1, fvrow);
          }
        }
      }
      if (otex) {
        const u32 g = u32(gx - gx0) >> 4;
        _mm512_store_si512(otex[g].b, _mm512_packus_epi16(tx0, tx1));
        onz[g] = nz;
      }
      if (BLIT && blit) {
        if (blit_alpha == 1) {
          traw = _mm512_ternarylogic_epi32(traw, rgb_bits, flat_alpha, 0xEA);  // t & rgb | alpha
        } else if (blit_alpha == 2) {
          const __m512i am = _mm512_min_epu32(_mm512_srli_epi32(_mm512_mullo_epi32(_mm512_srli_epi32(traw, 24), alpha_mul), 7),
                                              _mm512_set1_epi32(255));
          traw = _mm512_ternarylogic_epi32(traw, rgb_bits, _mm512_slli_epi32(am, 24), 0xEA);
        }
        store_frame16(m32 + (elem(fr, u32(gx)) & ~15u), m32 + (elem(fr, u32(gx + 8)) & ~15u), live, rowbits, traw);
        continue;
      }
      if (clear) {
        // The frame's alpha of the live pixels alone (byte 3 of their words); their depth is not
        // written (the alpha test fails).
        if (!ccol)
          for (int j = 0; j < 4; ++j) col[j] = _mm512_add_epi32(col[j], dcol16);
        store_alpha16(m32 + (elem(fr, u32(gx)) & ~15u), m32 + (elem(fr, u32(gx + 8)) & ~15u), live, rowbits, clear_alpha);
        continue;
      }
      u32* const fca = m32 + (elem(fr, u32(gx)) & ~15u);
      u32* const fcb = m32 + (elem(fr, u32(gx + 8)) & ~15u);
      const __m512i frow = _mm512_permutex2var_epi32(_mm512_loadu_si512(fca), ridx, _mm512_loadu_si512(fcb));
      __mmask16 fmask, zmask;
      __m512i px;
      // Half the source over half the frame: every live pixel's source alpha is 0x40 (see half_ok).
      const __m512i cs = !half_ok        ? zero
                         : mtex && ident ? kept
                                         : _mm512_packus_epi16(tex_fn(0, true, tx0, cflat, c255), tex_fn(0, true, tx1, cflat, c255));
      if (half_ok && !_mm512_mask_cmpneq_epi32_mask(live, _mm512_and_si512(cs, alpha_bits), half_alpha)) {
        // floor((Cs + Cd) / 2): the rounded-up mean less the odd bit; the source's alpha.
        const __m512i mean = _mm512_sub_epi8(_mm512_avg_epu8(cs, frow), _mm512_ternarylogic_epi32(cs, frow, ones8, 0x28));
        px = _mm512_ternarylogic_epi32(mean, cs, alpha_bits, 0xD8);  // alpha_bits ? cs : mean
        fmask = zmask = live;
      } else {
        px = colour(col, dcol16, cflat, tx0, tx1, fog0, kv, frow, live, &fmask, &zmask);
      }
      store_frame16(fca, fcb, fmask, rowbits, px);
      if constexpr (ZWRITE) dc.store(zmask, rowbits, z, zmax);
    }
  }
  if (memo && !record && (stale || mrow != memo->rows.size())) memo_drop(memo);
}

// The pixels of [x0, x1) among the sixteen from g on, as bits.
GS_INLINE u32 span_bits16(s32 x0, s32 x1, s32 g) {
  const s32 a = std::clamp(x0 - g, 0, 16), b = std::clamp(x1 - g, 0, 16);
  return ((1u << b) - 1u) & ~((1u << a) - 1u);
}

// alpha_zero_rows for a primitive whose depth is flat along its rows (or not read) and whose frame
// lies apart from the depth buffer: two rows at a time, an even row and the odd one below it, since a
// column holds both. Sixteen pixels of the two rows are then two frame columns and one 16-bit depth
// column (two 32-bit ones), each read or written once: one compare tests the depth of all of them
// against the rows' two depths, and one masked store a column puts down the alpha bytes of those that
// pass. The pixels' writes are all alike and none of them is read by another pixel's test, so the
// rows need not keep their order.
template <u32 Z>
void alpha_zero_pairs16(const Setup& s, const Row* rows, u32 nrows, const Attr& d) {
  constexpr bool ZREAD = Z & Z_READ, z16 = Z & Z_16;
  u32* const m32 = reinterpret_cast<u32*>(mem);
  const __m512i keep = _mm512_set1_epi32(s32(s.fbmsk | 0x00FFFFFFu)), val = _mm512_set1_epi32(s32((s.fba << 24) & ~s.fbmsk));
  const bool alpha_whole = (s.fbmsk >> 24) == 0;  // every alpha bit written: no frame read
  const __m512i zmax = _mm512_set1_epi32(s32(s.zmax));
  const bool zgequal = s.ztst == 2;
  for (u32 i = 0; i < nrows;) {
    // The pair's rows: the span [x0[o], x1[o]) and the depth of row o (0 the even one), an empty span
    // where the primitive has no pixels.
    s32 x0[2] = {0, 0}, x1[2] = {0, 0};
    u64 zrow[2] = {0, 0};
    const u32 n = (rows[i].y & 1) == 0 && i + 1 < nrows && rows[i + 1].y == rows[i].y + 1 ? 2 : 1;
    s32 y = -1;
    for (u32 k = 0; k < n; ++k) {
      RowStart r;
      if (row_start(s, rows[i + k], d, 0, true, r) == RowGo::Skip) continue;
      const u32 o = u32(r.y) & 1;
      x0[o] = r.x0;
      x1[o] = r.x1;
      if (ZREAD) zrow[o] = flat_depth(s, r.a.z);
      y = r.y & ~1;
    }
    i += n;
    if (y < 0) continue;
    const RowAddr fr = row_addr(s.fpsm, s.fbp, s.fbw, u32(y));
    RowAddr zr{};
    __m512i zv = _mm512_setzero_si512();
    if (ZREAD) {
      zr = row_addr(s.zpsm, s.zbp, s.zbw, u32(y));
      zv = pair_depths(zrow[0], zrow[1], z16);
    }
    const s32 lo = (x0[0] == x1[0] ? x0[1] : x0[1] == x1[1] ? x0[0] : std::min(x0[0], x0[1])) & ~15;
    const s32 hi = std::max(x1[0], x1[1]);
    // Groups inside both spans have every pixel live.
    const s32 in0 = std::max(x0[0], x0[1]), in1 = std::min(x1[0], x1[1]);
    const PairCols cols(fr, ZREAD ? &zr : nullptr, z16);
    const u32 *const foff = cols.foff, *const zoff = cols.zoff;
    for (s32 pg = lo & ~63; pg < hi; pg += 64) {
      const u32 fpage = PairCols::page(fr, pg, false), zpage = ZREAD ? PairCols::page(zr, pg, z16) : 0;
      for (u32 k = (u32(std::max(pg, lo)) & 63) >> 4; k < 4; ++k) {
        const s32 g = pg + s32(16 * k);
        if (g >= hi) break;
        // The live words of the frame's columns of pixels g .. g + 7 (wa) and g + 8 .. g + 15 (wb).
        u32 wa = 0xFFFFu, wb = 0xFFFFu;
        if (g < in0 || g + 16 > in1) {
          const u32 live0 = span_bits16(x0[0], x1[0], g), live1 = span_bits16(x0[1], x1[1], g);
          wa = _pdep_u32(live0 & 0xFFu, 0x3333u) | _pdep_u32(live1 & 0xFFu, 0xCCCCu);
          wb = _pdep_u32(live0 >> 8, 0x3333u) | _pdep_u32(live1 >> 8, 0xCCCCu);
        }
        if constexpr (ZREAD) {
          if (z16) {
            // Halfword 2 w + h of the column: word w's pixel of g .. g + 7 (h = 0) or of g + 8 .. g + 15.
            const __m512i zd = _mm512_loadu_si512(m32 + zpage + zoff[k]);
            const u32 pass = zgequal ? _mm512_cmple_epu16_mask(zd, zv) : _mm512_cmplt_epu16_mask(zd, zv);
            wa &= _pext_u32(pass, 0x55555555u);
            wb &= _pext_u32(pass, 0xAAAAAAAAu);
          } else {
            const __m512i za = _mm512_and_si512(_mm512_loadu_si512(m32 + zpage + zoff[2 * k]), zmax);
            const __m512i zb = _mm512_and_si512(_mm512_loadu_si512(m32 + zpage + zoff[2 * k + 1]), zmax);
            wa &= zgequal ? _mm512_cmple_epu32_mask(za, zv) : _mm512_cmplt_epu32_mask(za, zv);
            wb &= zgequal ? _mm512_cmple_epu32_mask(zb, zv) : _mm512_cmplt_epu32_mask(zb, zv);
          }
        }
        u32* const fca = m32 + fpage + foff[2 * k];
        u32* const fcb = m32 + fpage + foff[2 * k + 1];
        if (alpha_whole) {
          if (wa) _mm512_mask_storeu_epi8(fca, _pdep_u64(wa, 0x8888888888888888ull), val);
          if (wb) _mm512_mask_storeu_epi8(fcb, _pdep_u64(wb, 0x8888888888888888ull), val);
        } else {
          if (wa) _mm512_mask_storeu_epi32(fca, __mmask16(wa), _mm512_or_si512(_mm512_and_si512(_mm512_loadu_si512(fca), keep), val));
          if (wb) _mm512_mask_storeu_epi32(fcb, __mmask16(wb), _mm512_or_si512(_mm512_and_si512(_mm512_loadu_si512(fcb), keep), val));
        }
      }
    }
  }
}

// alpha_zero_rows sixteen pixels at a time: the depth test as wide16_rows makes it, then the alpha
// bytes of the pixels that pass written into the frame's columns with masked stores (the frame read
// only where its mask keeps some alpha bits). A row whose frame and depth pages may share memory goes
// to the general loop.
template <u32 Z>
void alpha_zero_rows16(const Setup& s, const Row* rows, u32 nrows, const Attr& d) {
  constexpr bool ZREAD = Z & Z_READ, z16 = Z & Z_16;
  if (!ZREAD || (d.z == 0 && s.apart)) return alpha_zero_pairs16<Z>(s, rows, nrows, d);
  u32* const m32 = reinterpret_cast<u32*>(mem);
  const __m512i keep = _mm512_set1_epi32(s32(s.fbmsk | 0x00FFFFFFu)), val = _mm512_set1_epi32(s32((s.fba << 24) & ~s.fbmsk));
  const bool alpha_whole = (s.fbmsk >> 24) == 0;  // every alpha bit written: no frame read
  const __m512i dz16 = _mm512_set1_epi64(s64(u64(d.z) * 16));
  const __m512i zmax = _mm512_set1_epi32(s32(s.zmax)), zmaxf = _mm512_set1_epi64(s64(s.zmax) << 16);
  const __m512i zero = _mm512_setzero_si512();
  const bool zgequal = s.ztst == 2, zconst = d.z == 0;
  for (u32 ri = 0; ri < nrows; ++ri) {
    RowStart r;
    const RowGo go = row_start(s, rows[ri], d, ZREAD ? (z16 ? 2 : 4) : 0, s.apart, r);
    if (go == RowGo::Skip) continue;
    if (go == RowGo::General) {
      kAlphaZeroRows[Z](s, rows + ri, 1, d);
      continue;
    }
    const s32 x0 = r.x0, x1 = r.x1;
    const RowAddr &fr = r.fr, &zr = r.zr;
    const RowWords rw = row_words(r.odd);
    const u32 rowbits = rw.bits;
    const __m512i ridx = rw.idx;
    DepthStart16 zst{zero, zero, zero};
    if (ZREAD) zst = depth_start16(s, r, d);
    __m512i za = zst.za, zb = zst.zb;
    const __m512i zflat = zst.zflat;
    const bool zclamp = zst.zclamp;
    for (s32 gx = r.gx0; gx < x1; gx += 16) {
      // Pixels gx .. gx + 15 inside [x0, x1).
      u32 live = (0xFFFFu << (x0 > gx ? x0 - gx : 0)) & 0xFFFFu;
      if (gx + 16 > x1) live &= 0xFFFFu >> (gx + 16 - x1);
      if constexpr (ZREAD) {
        __m512i z = zflat;
        if (!zconst) {
          __m512i p = za, q = zb;
          if (zclamp) {
            p = _mm512_min_epi64(_mm512_max_epi64(p, zero), zmaxf);
            q = _mm512_min_epi64(_mm512_max_epi64(q, zero), zmaxf);
          }
          z = low_words16(_mm512_srli_epi64(p, 16), _mm512_srli_epi64(q, 16));
          za = _mm512_add_epi64(za, dz16);
          zb = _mm512_add_epi64(zb, dz16);
        }
        const u32 zea = elem(zr, u32(gx)), zeb = elem(zr, u32(gx + 8));
        const u32* const zca = m32 + ((z16 ? zea >> 1 : zea) & ~15u);
        const u32* const zcb = m32 + ((z16 ? zeb >> 1 : zeb) & ~15u);
        __m512i zrow = _mm512_permutex2var_epi32(_mm512_loadu_si512(zca), ridx, _mm512_loadu_si512(zcb));
        if (z16)
          zrow = _mm512_srlv_epi32(zrow, _mm512_mask_blend_epi32(0xFF00, _mm512_set1_epi32(s32(zea & 1) * 16),
                                                                 _mm512_set1_epi32(s32(zeb & 1) * 16)));
        const __m512i zd = _mm512_and_si512(zrow, zmax);
        live &= ~u32(zgequal ? _mm512_cmplt_epu32_mask(z, zd) : _mm512_cmple_epu32_mask(z, zd));
      }
      if (!live) continue;
      // The pixels' words in their columns.
      u32* const fca = m32 + (elem(fr, u32(gx)) & ~15u);
      u32* const fcb = m32 + (elem(fr, u32(gx + 8)) & ~15u);
      if (alpha_whole) {
        store_alpha16(fca, fcb, live, rowbits, val);
      } else {
        const u32 wa = _pdep_u32(live & 0xFFu, rowbits), wb = _pdep_u32(live >> 8, rowbits);
        if (wa) _mm512_mask_storeu_epi32(fca, __mmask16(wa), _mm512_or_si512(_mm512_and_si512(_mm512_loadu_si512(fca), keep), val));
        if (wb) _mm512_mask_storeu_epi32(fcb, __mmask16(wb), _mm512_or_si512(_mm512_and_si512(_mm512_loadu_si512(fcb), keep), val));
      }
    }
  }
}
#define GS_WIDE16 1
#endif

#if defined(GS_WIDE16)
#include "platform/gs/gs_column16.h"
#endif

// The rows of a primitive: in the AVX-512 build, those of sixteen pixels or more whose texel row is
// fixed along them go to the sixteen-pixel loop, and the shorter rows and the rows of a primitive
// whose texel rows change along them to the loop that takes two rows a column (gs_column16.h).
template <u32 K, u32 T, u32 M, bool STD = false>
void wide_rows(const Setup& s, const Row* rows, u32 nrows, const Attr& d) {
#if defined(GS_WIDE16)
  constexpr bool UV = T == T_UV_POINT || T == T_UV_LINEAR;
  // Short rows (a 2D list's small glyphs and icons, two triangles each, have rows of a few pixels),
  // and the rows of a primitive whose texel rows change along them, go to the loop that takes two
  // rows a column, where frame and depth lie apart.
  const bool columns = !(K & (F_ZREAD | F_ZWRITE)) || s.quad;
  if (T == T_NONE || (UV ? d.vs == 0 : d.q == 0.0f && d.t == 0.0f)) {
    for (u32 i = 0; i < nrows;) {
      const bool wide = rows[i].x1 - rows[i].x0 >= 16;
      u32 j = i + 1;
      while (j < nrows && (rows[j].x1 - rows[j].x0 >= 16) == wide) ++j;
      (wide ? wide16_rows<K, T, M, STD> : columns ? column_rows<K, T, M, STD> : wide_rows8<K, T, M, STD>)(
          s, rows + i, j - i, d);
      i = j;
    }
    return;
  }
  if (columns) return column_rows<K, T, M, STD>(s, rows, nrows, d);
#else
  // The AVX2 build likewise, where frame and depth lie apart: the rows of a primitive whose texel
  // rows change along them, and short untextured rows, to the loop that takes two rows a pass. A
  // texture's rows whose texel row is fixed (a 2D picture's) stay with the eight-pixel loop, which
  // reads their texels from windows of the texel row, however short they are.
  constexpr bool UV = T == T_UV_POINT || T == T_UV_LINEAR;
  if (!(K & (F_ZREAD | F_ZWRITE)) || s.quad) {
    if (T != T_NONE && (UV ? d.vs == 0 : d.q == 0.0f && d.t == 0.0f)) return wide_rows8<K, T, M, STD>(s, rows, nrows, d);
    if (T == T_NONE) {
      for (u32 i = 0; i < nrows;) {
        const bool wide = rows[i].x1 - rows[i].x0 >= 8;
        u32 j = i + 1;
        while (j < nrows && (rows[j].x1 - rows[j].x0 >= 8) == wide) ++j;
        (wide ? wide_rows8<K, T, M, STD> : pair_rows8<K, T, M, STD>)(s, rows + i, j - i, d);
        i = j;
      }
      return;
    }
    return pair_rows8<K, T, M, STD>(s, rows, nrows, d);
  }
#endif
  wide_rows8<K, T, M, STD>(s, rows, nrows, d);
}

// One row: the rows loop run once.
template <u32 K, u32 T, u32 M, bool STD = false>
void wide_span(const Setup& s, s32 y, s32 x0, s32 x1, Attr a, const Attr& d) {
  const Row r{y, x0, x1, a};
  wide_rows<K, T, M, STD>(s, &r, 1, d);
}

// Index N is (T x 16 + K) x W_COUNT + M; a variant bit the state does not use names the same loop.
template <u32 N>
struct Variant {
  static constexpr u32 K = (N / W_COUNT) % 16, T = N / W_COUNT / 16;
  static constexpr u32 used = (T != T_NONE ? u32(W_REPEAT) : 0u) | ((K & (F_ZREAD | F_ZWRITE)) ? u32(W_Z16) : 0u);
  static constexpr u32 M = (N % W_COUNT) & used;
};
// The STD loops of the full variant (depth read and written, blending, alpha test), by T_ variant x
// W_COUNT + W_ variant.
template <u32 N>
struct StdVariant {
  static constexpr u32 K = F_ZREAD | F_ZWRITE | F_ABE | F_ATE, T = N / W_COUNT;
  static constexpr u32 used = (T != T_NONE ? u32(W_REPEAT) : 0u) | u32(W_Z16);
  static constexpr u32 M = (N % W_COUNT) & used;
};
template <template <u32> class V, bool STD, u32... Ns>
constexpr std::array<SpanFn, sizeof...(Ns)> span_table(std::integer_sequence<u32, Ns...>) {
  return {&wide_span<V<Ns>::K, V<Ns>::T, V<Ns>::M, STD>...};
}
template <template <u32> class V, bool STD, u32... Ns>
constexpr std::array<RowsFn, sizeof...(Ns)> rows_table(std::integer_sequence<u32, Ns...>) {
  return {&wide_rows<V<Ns>::K, V<Ns>::T, V<Ns>::M, STD>...};
}
template <template <u32> class V, bool STD, u32... Ns>
constexpr std::array<PairsFn, sizeof...(Ns)> pairs_table(std::integer_sequence<u32, Ns...>) {
#if defined(GS_WIDE16)
  return {&column_pairs<V<Ns>::K, V<Ns>::T, V<Ns>::M, STD>...};
#else
  return {&pair_queue8<V<Ns>::K, V<Ns>::T, V<Ns>::M, STD>...};
#endif
}
}  // namespace

constinit const std::array<PairsFn, u32(T_COUNT) * W_COUNT> GS_WIDE_TABLE(kWideStdPairs) =
    pairs_table<StdVariant, true>(std::make_integer_sequence<u32, u32(T_COUNT) * W_COUNT>{});
#if defined(GS_WIDE16)
constinit const std::array<RowsFn, Z_COUNT> GS_WIDE_TABLE(kAlphaZeroRowsWide) = {
    &alpha_zero_rows16<0>, &alpha_zero_rows16<1>, &alpha_zero_rows16<2>, &alpha_zero_rows16<3>};
#else
constinit const std::array<RowsFn, Z_COUNT> GS_WIDE_TABLE(kAlphaZeroRowsWide) = {
    &alpha_zero_rows8<0>, &alpha_zero_rows8<1>, &alpha_zero_rows8<2>, &alpha_zero_rows8<3>};
#endif
constinit const std::array<SpanFn, 16 * T_COUNT * W_COUNT> GS_WIDE_TABLE(kWideSpans) =
    span_table<Variant, false>(std::make_integer_sequence<u32, 16 * T_COUNT * W_COUNT>{});
constinit const std::array<SpanFn, u32(T_COUNT) * W_COUNT> GS_WIDE_TABLE(kWideStdSpans) =
    span_table<StdVariant, true>(std::make_integer_sequence<u32, u32(T_COUNT) * W_COUNT>{});
constinit const std::array<RowsFn, 16 * T_COUNT * W_COUNT> GS_WIDE_TABLE(kWideRows) =
    rows_table<Variant, false>(std::make_integer_sequence<u32, 16 * T_COUNT * W_COUNT>{});
constinit const std::array<RowsFn, u32(T_COUNT) * W_COUNT> GS_WIDE_TABLE(kWideStdRows) =
    rows_table<StdVariant, true>(std::make_integer_sequence<u32, u32(T_COUNT) * W_COUNT>{});

}  // namespace gsi
#endif
