// What the sixteen-pixel loops of the AVX-512 build share: the lane helpers, the colour stage
// (Colour16), a primitive's state (Prim16), the depth columns and the coordinates' bits.
// (A part of gs_span8.cpp, which includes it inside its namespaces, once for AVX2 and once, as
// gs_span8x.cpp, for AVX-512: it is not a header of its own.)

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
    return after_colours(c0, c1, tx0, tx1, fog0, kv, frow, live, fmask, zmask);
  }
  // The same from the colours c0 and c1 of pixels (0, 1, 4, 5, ...) and (2, 3, 6, 7, ...) on.
  GS_INLINE __m512i after_colours(__m512i c0, __m512i c1, __m512i tx0, __m512i tx1, __m512i fog0, __m512i kv, __m512i frow,
                                  __mmask16 live, __mmask16* fmask, __mmask16* zmask) const {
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

// The pixels of [x0, x1) among the sixteen from g on, as bits.
GS_INLINE u32 span_bits16(s32 x0, s32 x1, s32 g) {
  const s32 a = std::clamp(x0 - g, 0, 16), b = std::clamp(x1 - g, 0, 16);
  return ((1u << b) - 1u) & ~((1u << a) - 1u);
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
thread_local HRows g_hrows;

// The texel columns of a group, point sampled: wrapped (iu), and the smallest (base) with each
// column's offset from it (dx) where all of them lie within a window of 32 texels (near).
struct PointCols {
  __m512i iu, dx;
  s32 base;
  bool near;
};
// The texel columns kept for a sprite's groups (see flat_pairs).
struct KeptCols {
  PointCols c[kHGroups];
};
thread_local KeptCols g_cols;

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

  // The columns of pixels gx .. gx + 15 of depth row zr, read (ridx: the row's words in the two);
  // the second is the first again where no pixel of the row's span, which ends at x1, is in it.
  GS_INLINE static DepthCols16 read(u32* m32, const RowAddr& zr, s32 gx, s32 x1, __m512i ridx) {
    DepthCols16 c;
    const u32 zea = elem(zr, u32(gx)), zeb = elem(zr, u32(gx + 8 < x1 ? gx + 8 : gx));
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
