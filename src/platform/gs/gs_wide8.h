// What the eight-pixel loops share: the lane helpers of the pixel pipeline (texture function, fog,
// blending in 16-bit lanes), the texel fetches and windows, the colour stage (Stage8) and the start of
// a row (row_start, depth_start8).
// (A part of gs_span8.cpp, which includes it inside its namespaces, once for AVX2 and once, as
// gs_span8x.cpp, for AVX-512: it is not a header of its own.)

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

// A primitive's rows for a wide loop of state K and variant M: each started (row_start), then drawn
// by draw(r), or by the lean loop where frame and depth may share pages.
template <u32 K, u32 T, u32 M, typename Draw>
GS_INLINE void each_row(const Setup& s, const Row* rows, u32 nrows, const Attr& d, Draw draw) {
  constexpr bool z16 = M & W_Z16;
  for (u32 ri = 0; ri < nrows; ++ri) {
    // Frame and depth columns are read and written whole, a group at a time: where the two rows may
    // share memory, the pixel-by-pixel loop keeps the order of the writes.
    RowStart r;
    const RowGo go = row_start(s, rows[ri], d, (K & (F_ZREAD | F_ZWRITE)) ? (z16 ? 2 : 4) : 0, s.quad, r);
    if (go == RowGo::Skip) continue;
    if (go == RowGo::General) {
      lean_span(K + 16 * T)(s, r.y, r.x0, r.x1, r.a, d);
      continue;
    }
    draw(r);
  }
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
