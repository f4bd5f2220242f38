// Eight-pixel span loops (AVX2, chosen at run time where the processor has it) for the same state
// as the lean loops; a row whose frame and depth pages share memory goes to the lean loop. They work on
// whole 8 x 2 columns of the 32-bit layouts: a column's 16 words hold pixels 2k and 2k + 1 of its
// even row at words 4k and 4k + 1 and those of its odd row at 4k + 2 and 4k + 3, so the eight
// pixels of a row that an aligned group covers come from two 32-byte loads and go back with two
// stores, the other row's words written back as they were read. Colours live in 16-bit lanes, four
// channels of two pixels to a 128-bit half; every step gives the lean loops' integers and floats.
//
// This file alone is compiled for AVX2 (see CMakeLists.txt); nothing in it runs before the set-up has
// seen that the processor has it.
#include "platform/gs/gs_pipeline.h"

#if GS_WIDE_SPANS
#if !defined(__AVX2__)
#error "gs_span8.cpp is to be compiled with AVX2 enabled"
#endif
#include <immintrin.h>

#include <utility>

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

// The alpha lane of each pixel (16-bit lanes, RGBA) in all four of its lanes.
GS_INLINE __m256i alpha16(__m256i c) { return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(c, 0xFF), 0xFF); }

GS_INLINE __m256i wrap8(__m256i v, bool clamp, __m256i msk, __m256i fix, __m256i lo, __m256i hi) {
  if (!clamp) return _mm256_or_si256(_mm256_and_si256(v, msk), fix);
  return _mm256_min_epi32(_mm256_max_epi32(v, lo), hi);
}

// to_fixed, lane by lane.
GS_INLINE __m256i fixed8(__m256 x) {
  __m256 f = _mm256_mul_ps(x, _mm256_set1_ps(65536.0f));
  f = _mm256_max_ps(f, _mm256_set1_ps(-1.0e9f));  // f > lo ? f : lo (NaN gives lo)
  f = _mm256_min_ps(f, _mm256_set1_ps(1.0e9f));
  const __m256i t = _mm256_cvttps_epi32(f);
  return _mm256_add_epi32(t, _mm256_castps_si256(_mm256_cmp_ps(_mm256_cvtepi32_ps(t), f, _CMP_GT_OQ)));
}

// Texels at eight indices. Plain loads: they beat the gather instructions here. The indices are
// never negative (wrapped or clamped into the level), so they are read unsigned: a lane moved to a
// 32-bit register is then already the 64-bit offset, with no sign extension.
GS_INLINE __m256i fetch8(const s32* tex, __m256i idx) {
  alignas(32) u32 ix[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(ix), idx);
  return _mm256_setr_epi32(tex[ix[0]], tex[ix[1]], tex[ix[2]], tex[ix[3]], tex[ix[4]], tex[ix[5]], tex[ix[6]], tex[ix[7]]);
}

// (p (256 - w) + q w) >> 8 in 16-bit lanes; no lane passes 255 x 256.
GS_INLINE __m256i lerp16(__m256i p, __m256i q, __m256i w) {
  return _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(p, _mm256_sub_epi16(_mm256_set1_epi16(256), w)),
                                            _mm256_mullo_epi16(q, w)), 8);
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

// True when pixels [x0, x1) of two rows (elements of fsize and zsize bytes) lie in pages that do not
// share memory.
inline bool rows_apart(const RowAddr& f, u32 fsize, const RowAddr& z, u32 zsize, s32 x0, s32 x1) {
  const u32 pages = u32((x1 - 1) >> 6) - u32(x0 >> 6) + 1;
  const u64 flo = u64((f.base + u32(x0 >> 6) * f.page) & f.mask) * fsize, fhi = flo + u64(pages) * f.page * fsize;
  const u64 zlo = u64((z.base + u32(x0 >> 6) * z.page) & z.mask) * zsize, zhi = zlo + u64(pages) * z.page * zsize;
  return fhi <= GS_LOCAL_MEMORY_SIZE && zhi <= GS_LOCAL_MEMORY_SIZE && (fhi <= zlo || zhi <= flo);
}

// STD: the state nearly every 2D and billboard primitive draws with, fixed at compile time so that
// its selections leave the loop (modulate with the texture's alpha, (Cs - Cd) As + Cd, alpha test
// GEQUAL whose failures still write the frame).
template <u32 K, u32 T, u32 M, bool STD = false>
void wide_rows(const Setup& s, const Row* rows, u32 nrows, const Attr& d) {
  constexpr bool TME = T != T_NONE, ZREAD = K & F_ZREAD, ZWRITE = K & F_ZWRITE, ABE = K & F_ABE,
                 ATE = K & F_ATE;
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
  const __m256i sign = _mm256_set1_epi32(s32(0x80000000u));
  const bool zgreater = s.ztst == 2;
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
  const u32 tfx = STD ? 0u : s.tfx;
  const bool tcc = STD ? true : s.tcc;
  // Blending and the alpha test.
  const u32 ba = STD ? 0u : s.ba, bb = STD ? 1u : s.bb, bc = STD ? 0u : s.bc, bd = STD ? 1u : s.bd;
  const __m256i bfix = _mm256_set1_epi16(s16(s.fix << 6));
  const u32 atst = STD ? 5u : s.atst, afail = STD ? 1u : s.afail;
  const __m256i aref = _mm256_set1_epi32(s32(s.aref));
  const __m256i c255 = _mm256_set1_epi16(255), zero = _mm256_setzero_si256();
  // Fog: the coefficient steps per pixel like a colour; the fog colour in each pixel's RGB lanes.
  const bool fog = s.fge;
  const __m256i dfog = _mm256_set1_epi32(d.f);
  const __m256i fogcol = _mm256_setr_epi16(s16(s.fcr), s16(s.fcg), s16(s.fcb), 0, s16(s.fcr), s16(s.fcg), s16(s.fcb), 0,
                                           s16(s.fcr), s16(s.fcg), s16(s.fcb), 0, s16(s.fcr), s16(s.fcg), s16(s.fcb), 0);

  for (u32 ri = 0; ri < nrows; ++ri) {
    const s32 y = rows[ri].y;
    s32 x0 = rows[ri].x0, x1 = rows[ri].x1;
    Attr a = rows[ri].a;
    if (!clip_span(s, x0, x1, a, d)) continue;
    const bool odd = y & 1;
    const RowAddr fr = row_addr(s.fpsm, s.fbp, s.fbw, u32(y));
    RowAddr zr{};
    if (ZREAD || ZWRITE) {
      zr = row_addr(s.zpsm, s.zbp, s.zbw, u32(y));
      // Frame and depth columns are read and written whole, a group at a time: where the two rows
      // may share memory, the pixel-by-pixel loop keeps the order of the writes.
      if (!s.quad && !rows_apart(fr, 4, zr, z16 ? 2 : 4, x0, x1)) {
        lean_span(K + 16 * T)(s, y, x0, x1, a, d);
        continue;
      }
    }
    const s32 gx0 = x0 & ~7;
    // Pixel offsets from x0 of the first group's lanes; the lanes outside [x0, x1) are computed and
    // dropped.
    __m256i kv = _mm256_add_epi32(lane, _mm256_set1_epi32(gx0 - x0));
    const __m256i span_end = _mm256_set1_epi32(x1 - x0);
    const s32 k0 = gx0 - x0;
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
    __m256i za = _mm256_setzero_si256(), zb = za, ua = za, ub = za, va = za, vb = za;
    if (ZREAD || ZWRITE) pair64(a.z, d.z, &za, &zb);
    if (UV) {
      pair64(a.us, d.us, &ua, &ub);
      pair64(a.vs, d.vs, &va, &vb);
    }
    // Depth steps linearly from one end of the span to the other when no step can wrap: with both
    // ends inside the format's range, no live pixel needs the clamp.
    bool zclamp = true;
    if (ZREAD || ZWRITE) {
      const s64 zlast = wmad(a.z, d.z, x1 - x0 - 1), top = s64(s.zmax) << 16, big = s64(1) << 48;
      zclamp = !(a.z >= 0 && a.z <= top && zlast >= 0 && zlast <= top && d.z > -big && d.z < big);
    }
    const __m256 s0 = _mm256_set1_ps(a.s), t0 = _mm256_set1_ps(a.t), q0 = _mm256_set1_ps(a.q);
    __m256 iqflat = q0;
    if (T == T_ST_POINT || T == T_ST_LINEAR)
      if (qflat) iqflat = _mm256_div_ps(_mm256_set1_ps(1.0f), _mm256_add_ps(q0, dq));
    const __m256i fog0 = _mm256_set1_epi32(a.f);

    for (s32 gx = gx0; gx < x1; gx += 8, kv = _mm256_add_epi32(kv, eight)) {
      __m256i live = _mm256_andnot_si256(_mm256_cmpgt_epi32(zero, kv), _mm256_cmpgt_epi32(span_end, kv));
      // Depth.
      __m256i z = zero, zlo = zero, zhi = zero, zrow = zero;
      u32* zcol = nullptr;
      __m128i zsh = _mm_setzero_si128();
      if constexpr (ZREAD || ZWRITE) {
        __m256i p = za, q = zb;
        if (zclamp) {
          p = _mm256_andnot_si256(_mm256_cmpgt_epi64(zero, p), p);
          q = _mm256_andnot_si256(_mm256_cmpgt_epi64(zero, q), q);
          p = _mm256_blendv_epi8(p, zmaxf, _mm256_cmpgt_epi64(p, zmaxf));
          q = _mm256_blendv_epi8(q, zmaxf, _mm256_cmpgt_epi64(q, zmaxf));
        }
        z = low_words(_mm256_srli_epi64(p, 16), _mm256_srli_epi64(q, 16));
        za = _mm256_add_epi64(za, dz8);
        zb = _mm256_add_epi64(zb, dz8);
        // A 16-bit depth column is laid out as a 32-bit one whose words hold pixels x and x + 8 in
        // their low and high halves.
        const u32 ze = elem(zr, u32(gx));
        zcol = m32 + ((z16 ? ze >> 1 : ze) & ~15u);
        zsh = _mm_cvtsi32_si128(z16 ? s32(ze & 1) * 16 : 0);
        zlo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(zcol));
        zhi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(zcol + 8));
        zrow = column_row(zlo, zhi, odd);
        if constexpr (ZREAD) {
          const __m256i zs = _mm256_xor_si256(z, sign), zd = _mm256_xor_si256(_mm256_and_si256(z16 ? _mm256_srl_epi32(zrow, zsh) : zrow, zmax), sign);
          const __m256i fail = zgreater ? _mm256_cmpgt_epi32(zd, zs) : _mm256_xor_si256(_mm256_cmpgt_epi32(zs, zd), _mm256_set1_epi32(-1));
          live = _mm256_andnot_si256(fail, live);
        }
      }
      // Texel coordinates of the eight pixels, then their texels.
      __m256i tx0 = zero, tx1 = zero;
      if constexpr (TME) {
        __m256i su, sv;
        if constexpr (UV) {
          su = low_words(_mm256_srli_epi64(ua, 16), _mm256_srli_epi64(ub, 16));
          sv = low_words(_mm256_srli_epi64(va, 16), _mm256_srli_epi64(vb, 16));
          ua = _mm256_add_epi64(ua, du8); ub = _mm256_add_epi64(ub, du8);
          va = _mm256_add_epi64(va, dv8); vb = _mm256_add_epi64(vb, dv8);
        } else {
          const __m256 kf = _mm256_cvtepi32_ps(kv);
          const __m256 iq =
              qflat ? iqflat : _mm256_div_ps(_mm256_set1_ps(1.0f), _mm256_add_ps(q0, _mm256_mul_ps(dq, kf)));
          su = fixed8(_mm256_mul_ps(_mm256_mul_ps(_mm256_add_ps(s0, _mm256_mul_ps(ds, kf)), iq), tw));
          sv = fixed8(_mm256_mul_ps(_mm256_mul_ps(_mm256_add_ps(t0, _mm256_mul_ps(dt, kf)), iq), th));
        }
        if constexpr (!LIN) {
          const __m256i iu = wrap8(_mm256_srai_epi32(su, 16), uclamp, umsk, ufix, ulo, uhi);
          const __m256i iv = wrap8(_mm256_srai_epi32(sv, 16), vclamp, vmsk, vfix, vlo, vhi);
          const __m256i t = fetch8(tex, _mm256_add_epi32(_mm256_sll_epi32(iv, wshift), iu));
          tx0 = _mm256_unpacklo_epi8(t, zero);
          tx1 = _mm256_unpackhi_epi8(t, zero);
        } else {
          const __m256i half = _mm256_set1_epi32(0x8000), one = _mm256_set1_epi32(1), ff = _mm256_set1_epi32(0xFF);
          su = _mm256_sub_epi32(su, half);
          sv = _mm256_sub_epi32(sv, half);
          const __m256i iu = _mm256_srai_epi32(su, 16), iv = _mm256_srai_epi32(sv, 16);
          const __m256i fu = _mm256_and_si256(_mm256_srai_epi32(su, 8), ff), fv = _mm256_and_si256(_mm256_srai_epi32(sv, 8), ff);
          const __m256i xa = wrap8(iu, uclamp, umsk, ufix, ulo, uhi), xb = wrap8(_mm256_add_epi32(iu, one), uclamp, umsk, ufix, ulo, uhi);
          const __m256i ra = _mm256_sll_epi32(wrap8(iv, vclamp, vmsk, vfix, vlo, vhi), wshift);
          const __m256i rb = _mm256_sll_epi32(wrap8(_mm256_add_epi32(iv, one), vclamp, vmsk, vfix, vlo, vhi), wshift);
          // Texels (x0, row) and (x1, row) of pixels (0, 1, 4, 5) and (2, 3, 6, 7) in 16-bit lanes.
          __m256i a0, b0, a1, b1, c0, d0, c1, d1;
          const __m256i ia = _mm256_add_epi32(ra, xa), ic = _mm256_add_epi32(rb, xa);
          if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(xb, _mm256_add_epi32(xa, one))) == -1) {
            // No pixel wraps between its two columns: each pair is one 64-bit word of the row.
            auto pairs = [&](__m256i idx, __m256i* p0, __m256i* q0, __m256i* p1, __m256i* q1) {
              alignas(32) u32 ix[8];  // never negative, as in fetch8
              _mm256_store_si256(reinterpret_cast<__m256i*>(ix), idx);
              auto ld = [&](int i) {
                s64 v;
                std::memcpy(&v, tex + ix[i], 8);
                return v;
              };
              const __m256i x = _mm256_shuffle_epi32(_mm256_setr_epi64x(ld(0), ld(1), ld(4), ld(5)), 0xD8);  // 0 1 | 4 5
              const __m256i y = _mm256_shuffle_epi32(_mm256_setr_epi64x(ld(2), ld(3), ld(6), ld(7)), 0xD8);  // 2 3 | 6 7
              *p0 = _mm256_unpacklo_epi8(x, zero);
              *q0 = _mm256_unpackhi_epi8(x, zero);
              *p1 = _mm256_unpacklo_epi8(y, zero);
              *q1 = _mm256_unpackhi_epi8(y, zero);
            };
            pairs(ia, &a0, &b0, &a1, &b1);
            pairs(ic, &c0, &d0, &c1, &d1);
          } else {
            const __m256i ta = fetch8(tex, ia), tb = fetch8(tex, _mm256_add_epi32(ra, xb));
            const __m256i tc = fetch8(tex, ic), td = fetch8(tex, _mm256_add_epi32(rb, xb));
            a0 = _mm256_unpacklo_epi8(ta, zero); a1 = _mm256_unpackhi_epi8(ta, zero);
            b0 = _mm256_unpacklo_epi8(tb, zero); b1 = _mm256_unpackhi_epi8(tb, zero);
            c0 = _mm256_unpacklo_epi8(tc, zero); c1 = _mm256_unpackhi_epi8(tc, zero);
            d0 = _mm256_unpacklo_epi8(td, zero); d1 = _mm256_unpackhi_epi8(td, zero);
          }
          // Each pixel's weight in its four lanes.
          const __m256i wu = _mm256_or_si256(fu, _mm256_slli_epi32(fu, 16)), wv = _mm256_or_si256(fv, _mm256_slli_epi32(fv, 16));
          const __m256i wu0 = _mm256_unpacklo_epi32(wu, wu), wu1 = _mm256_unpackhi_epi32(wu, wu);
          const __m256i wv0 = _mm256_unpacklo_epi32(wv, wv), wv1 = _mm256_unpackhi_epi32(wv, wv);
          const __m256i top0 = lerp16(a0, b0, wu0), top1 = lerp16(a1, b1, wu1);
          const __m256i bot0 = lerp16(c0, d0, wu0), bot1 = lerp16(c1, d1, wu1);
          tx0 = lerp16(top0, bot0, wv0);
          tx1 = lerp16(top1, bot1, wv1);
        }
      }
      // Colours of pixels (0, 1, 4, 5) and (2, 3, 6, 7), RGBA in 16-bit lanes, clamped to 0..255.
      __m256i c0 = _mm256_min_epu16(_mm256_packus_epi32(_mm256_srai_epi32(col[0], 16), _mm256_srai_epi32(col[1], 16)), c255);
      __m256i c1 = _mm256_min_epu16(_mm256_packus_epi32(_mm256_srai_epi32(col[2], 16), _mm256_srai_epi32(col[3], 16)), c255);
      for (int j = 0; j < 4; ++j) col[j] = _mm256_add_epi32(col[j], dcol8);
      if constexpr (TME) {
        auto tfunc = [&](__m256i t, __m256i c) {
          const __m256i prod = _mm256_srli_epi16(_mm256_mullo_epi16(t, c), 7);
          switch (tfx) {
            case 0: {
              const __m256i m = _mm256_min_epu16(prod, c255);
              return tcc ? m : _mm256_blend_epi16(m, c, 0x88);
            }
            case 1: return tcc ? t : _mm256_blend_epi16(t, c, 0x88);
            case 2: {
              const __m256i h = _mm256_min_epu16(_mm256_add_epi16(prod, alpha16(c)), c255);
              return _mm256_blend_epi16(h, tcc ? _mm256_min_epu16(_mm256_add_epi16(t, c), c255) : c, 0x88);
            }
            default: {
              const __m256i h = _mm256_min_epu16(_mm256_add_epi16(prod, alpha16(c)), c255);
              return _mm256_blend_epi16(h, tcc ? t : c, 0x88);
            }
          }
        };
        c0 = tfunc(tx0, c0);
        c1 = tfunc(tx1, c1);
      }
      if (fog) {
        // (F c + (255 - F) fog colour) >> 8 of each colour lane: both products and their sum stay
        // below 2^16 (a weighted mean of values up to 255, weights summing to 255), so 16-bit lanes
        // hold them exactly. Alpha is kept.
        const __m256i fc = _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(_mm256_add_epi32(fog0, _mm256_mullo_epi32(dfog, kv)), 16), zero),
                                            _mm256_set1_epi32(255));
        const __m256i fw = _mm256_or_si256(fc, _mm256_slli_epi32(fc, 16));
        auto fogged = [&](__m256i c, __m256i w) {
          const __m256i v = _mm256_srli_epi16(
              _mm256_add_epi16(_mm256_mullo_epi16(w, c), _mm256_mullo_epi16(_mm256_sub_epi16(c255, w), fogcol)), 8);
          return _mm256_blend_epi16(v, c, 0x88);
        };
        c0 = fogged(c0, _mm256_unpacklo_epi32(fw, fw));
        c1 = fogged(c1, _mm256_unpackhi_epi32(fw, fw));
      }
      u32* const fcol = m32 + (elem(fr, u32(gx)) & ~15u);
      const __m256i flo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(fcol));
      const __m256i fhi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(fcol + 8));
      const __m256i frow = column_row(flo, fhi, odd);
      if constexpr (ABE) {
        // (A - B) C >> 7 + D: the high half of (A - B) 8 x C 64 is exactly the shifted product.
        const __m256i d0 = _mm256_unpacklo_epi8(frow, zero), d1 = _mm256_unpackhi_epi8(frow, zero);
        auto blend = [&](__m256i c, __m256i dc) {
          auto pick = [&](u32 sel) { return sel == 0 ? c : sel == 1 ? dc : zero; };
          const __m256i cc = bc == 0 ? _mm256_slli_epi16(alpha16(c), 6) : bc == 1 ? _mm256_slli_epi16(alpha16(dc), 6) : bfix;
          const __m256i v = _mm256_add_epi16(
              _mm256_mulhi_epi16(_mm256_slli_epi16(_mm256_sub_epi16(pick(ba), pick(bb)), 3), cc), pick(bd));
          return _mm256_blend_epi16(v, c, 0x88);  // the source alpha is written
        };
        c0 = blend(c0, d0);
        c1 = blend(c1, d1);
      }
      // Clamped to 0..255 by the pack, in pixel order.
      __m256i px = _mm256_packus_epi16(c0, c1);
      __m256i fmask = live, zmask = live;
      if constexpr (ATE) {
        const __m256i pass = alpha_pass8(atst, _mm256_srli_epi32(px, 24), aref);
        switch (afail) {
          case 0: fmask = zmask = _mm256_and_si256(live, pass); break;
          case 1: zmask = _mm256_and_si256(live, pass); break;
          case 2: fmask = _mm256_and_si256(live, pass); break;
          default:
            zmask = _mm256_and_si256(live, pass);
            // The alpha of failing pixels is kept.
            px = _mm256_blendv_epi8(px, frow, _mm256_andnot_si256(pass, _mm256_set1_epi32(s32(0xFF000000u))));
            break;
        }
      }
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
}  // namespace

constinit const std::array<SpanFn, 16 * T_COUNT * W_COUNT> kWideSpans =
    span_table<Variant, false>(std::make_integer_sequence<u32, 16 * T_COUNT * W_COUNT>{});
constinit const std::array<SpanFn, u32(T_COUNT) * W_COUNT> kWideStdSpans =
    span_table<StdVariant, true>(std::make_integer_sequence<u32, u32(T_COUNT) * W_COUNT>{});
constinit const std::array<RowsFn, 16 * T_COUNT * W_COUNT> kWideRows =
    rows_table<Variant, false>(std::make_integer_sequence<u32, 16 * T_COUNT * W_COUNT>{});
constinit const std::array<RowsFn, u32(T_COUNT) * W_COUNT> kWideStdRows =
    rows_table<StdVariant, true>(std::make_integer_sequence<u32, u32(T_COUNT) * W_COUNT>{});

}  // namespace gsi
#endif
