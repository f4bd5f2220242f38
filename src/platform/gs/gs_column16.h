// Sixteen pixels of two rows at a time (the AVX-512 build of gs_span8.cpp, which includes this
// inside its AVX-512 part): the rows of a primitive are taken by pairs, an even row and the odd row
// below it, eight neighbouring pixels of each a pass, in lanes 0 .. 7 (the even row's) and 8 .. 15
// (the odd row's); the columns of the frame and of the depth buffer that hold them are read whole,
// and written back whole with the words of the pixels not written as they were. Small triangles have
// rows of a few pixels: two rows a pass halve the passes and the column reads of the eight-pixel loop.
//
// Each half steps from its own row's start attributes exactly as wide_rows8 steps a row (a + d k of
// the pixel's offset k from the row's first pixel, in the same integers and floats), and texels come
// from gathers at each lane's own texel row, so any texel coordinates are taken: the value of every
// pixel is the eight-pixel loop's, lane for lane.
//
// Both rows of a pair share their columns in every 32-bit layout and in the 16-bit depth layouts (a
// 16-bit column is 16 x 2 pixels whose word halves hold pixels x and x + 8: the half depends on x
// alone), so one column address serves both rows.
//
// A pass is a window of eight pixels of each row, starting at any x: it reads the column of its first
// pixel and the next one (the two are one column read twice where the window is aligned), takes its
// sixteen lanes out of their 32 words with one permutation and puts them back with another. The rows
// of a small triangle are a few pixels long and start anywhere, so a pair's pixels seldom lie in one
// aligned group of eight but nearly always in eight neighbouring columns: a window a pass takes them
// in one.
//
// A list's small triangles under the common 3D state come already paired, many triangles to a call
// (column_pairs, see RowPair): a triangle of a dozen pixels then costs no call, no set-up of the
// state and no search for its pairs of its own.

// The window of eight pixels starting at offset o (0 .. 7) into its first column, by o: load, the
// words of the two columns (the first's 0 .. 15, the second's 16 .. 31) of each lane (the even row's
// pixels in lanes 0 .. 7, the odd row's in 8 .. 15); store, the lane of each word of either column
// (each half of the lanes turned by o, so that one register serves both columns).
struct WindowTables {
  alignas(64) s32 load[8][16];
  alignas(64) s32 store[8][16];
};
constexpr WindowTables window_tables() {
  WindowTables t{};
  for (s32 o = 0; o < 8; ++o)
    for (s32 l = 0; l < 16; ++l) {
      const s32 h = l >> 3, p = o + (l & 7), j = p & 7;
      t.load[o][l] = (p >> 3) * 16 + (j >> 1) * 4 + (j & 1) + 2 * h;
      const s32 wj = (l >> 2) * 2 + (l & 1), wh = (l >> 1) & 1;  // word l's pixel and row
      t.store[o][l] = wh * 8 + ((wj - o) & 7);
    }
  return t;
}
inline constexpr WindowTables kWindow = window_tables();

// The words of the lanes of m (a window's, at offset o) in the first column and in the second.
GS_INLINE void window_masks(u32 m, u32 o, u32* first, u32* second) {
  const u32 e = m & 0xFFu, od = m >> 8;
  *first = _pdep_u32((e << o) & 0xFFu, 0x3333u) | _pdep_u32((od << o) & 0xFFu, 0xCCCCu);
  *second = _pdep_u32(e >> (8 - o), 0x3333u) | _pdep_u32(od >> (8 - o), 0xCCCCu);
}

// The words a window's second column starts from: the first's as just written when the two are one
// column (same), else its own as read; chosen by a mask, not a branch.
GS_INLINE __m512i same_column(bool same, __m512i first, __m512i second) {
  return _mm512_mask_mov_epi32(second, __mmask16(-s32(same)), first);
}

// A window's two columns of 32-bit words (ca, cb, as read in va, vb) written back whole, the words
// wa of the first and wb of the second taken from w (the window's words by column position).
GS_INLINE void put_window32(u32* ca, u32* cb, __m512i va, __m512i vb, u32 wa, u32 wb, __m512i w) {
  const __m512i na = _mm512_mask_blend_epi32(__mmask16(wa), va, w);
  _mm512_storeu_si512(ca, na);
  _mm512_storeu_si512(cb, _mm512_mask_blend_epi32(__mmask16(wb), same_column(cb == ca, na, vb), w));
}

// What the pair loop reads of a primitive's steps besides its colour stage's: made once for all the
// rows of column_rows, and once a pair for column_pairs, whose pairs may come from different
// triangles.
struct PairSteps {
  __m512i dcol, dcol8, dz8, du8, dv8;
  __m512 ds, dt, dq;
  s64 dz, dus, dvs;
};
GS_INLINE PairSteps pair_steps(const Attr& d) {
  static_assert(offsetof(Attr, r) == 0 && offsetof(Attr, a) == 12, "pair_steps reads the colour steps whole");
  PairSteps o;
  o.dcol = _mm512_broadcast_i32x4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&d.r)));
  o.dcol8 = _mm512_slli_epi32(o.dcol, 3);
  o.dz8 = _mm512_set1_epi64(s64(u64(d.z) * 8));
  o.du8 = _mm512_set1_epi64(s64(u64(d.us) * 8));
  o.dv8 = _mm512_set1_epi64(s64(u64(d.vs) * 8));
  o.ds = _mm512_set1_ps(d.s);
  o.dt = _mm512_set1_ps(d.t);
  o.dq = _mm512_set1_ps(d.q);
  o.dz = d.z;
  o.dus = d.us;
  o.dvs = d.vs;
  return o;
}

// The texels of a pass's sixteen pixels (those of span fetched), in 16-bit lanes: their texel
// coordinates from the lanes' offsets kv and S, T and Q at the rows' first pixels (s0, t0, q0), or
// from the 64-bit UV of the lanes (ua, ub, va, vb: the even row's and the odd row's, stepped here).
template <u32 K, u32 T, u32 M, bool STD>
GS_INLINE void pair_texels(const Prim16<K, T, M, STD>& p, const PairSteps& st, __mmask16 span, __m512i kv, __m512 s0, __m512 t0,
                           __m512 q0, __m512i& ua, __m512i& ub, __m512i& va, __m512i& vb, __m512i* tx0, __m512i* tx1) {
  constexpr bool UV = T == T_UV_POINT || T == T_UV_LINEAR, LIN = T == T_UV_LINEAR || T == T_ST_LINEAR;
  const __m512i zero = _mm512_setzero_si512();
  const s32* const tex = p.tex;
  const u32 lw = p.lw;
  const bool uclamp = p.uclamp, vclamp = p.vclamp;
  const __m512i umsk = p.umsk, ufix = p.ufix, ulo = p.ulo, uhi = p.uhi, vmsk = p.vmsk, vfix = p.vfix, vlo = p.vlo, vhi = p.vhi;
  const __m512 ds = st.ds, dt = st.dt, dq = st.dq, tw = p.tw, th = p.th;
  const __m512i du8 = st.du8, dv8 = st.dv8;
  __m512i su, sv;
  if constexpr (UV) {
    su = low_words16(_mm512_srli_epi64(ua, 16), _mm512_srli_epi64(ub, 16));
    sv = low_words16(_mm512_srli_epi64(va, 16), _mm512_srli_epi64(vb, 16));
    ua = _mm512_add_epi64(ua, du8);
    ub = _mm512_add_epi64(ub, du8);
    va = _mm512_add_epi64(va, dv8);
    vb = _mm512_add_epi64(vb, dv8);
  } else {
    const __m512 kf = _mm512_cvtepi32_ps(kv);
    const __m512 iq = _mm512_div_ps(_mm512_set1_ps(1.0f), _mm512_add_ps(q0, _mm512_mul_ps(dq, kf)));
    su = fixed16(_mm512_mul_ps(_mm512_mul_ps(_mm512_add_ps(s0, _mm512_mul_ps(ds, kf)), iq), tw));
    sv = fixed16(_mm512_mul_ps(_mm512_mul_ps(_mm512_add_ps(t0, _mm512_mul_ps(dt, kf)), iq), th));
  }
  if constexpr (!LIN) {
    const __m512i iu = wrap16(_mm512_srai_epi32(su, 16), uclamp, umsk, ufix, ulo, uhi);
    const __m512i iv = wrap16(_mm512_srai_epi32(sv, 16), vclamp, vmsk, vfix, vlo, vhi);
    const __m512i t = _mm512_mask_i32gather_epi32(zero, span, _mm512_add_epi32(_mm512_slli_epi32(iv, lw), iu), tex, 4);
    *tx0 = _mm512_unpacklo_epi8(t, zero);
    *tx1 = _mm512_unpackhi_epi8(t, zero);
  } else {
    const __m512i one = _mm512_set1_epi32(1), half = _mm512_set1_epi32(0x8000), ff = _mm512_set1_epi32(0xFF);
    su = _mm512_sub_epi32(su, half);
    sv = _mm512_sub_epi32(sv, half);
    const __m512i iu = _mm512_srai_epi32(su, 16), iv = _mm512_srai_epi32(sv, 16);
    const __m512i fu = _mm512_and_si512(_mm512_srai_epi32(su, 8), ff), fv = _mm512_and_si512(_mm512_srai_epi32(sv, 8), ff);
    const __m512i xa = wrap16(iu, uclamp, umsk, ufix, ulo, uhi), xb = wrap16(_mm512_add_epi32(iu, one), uclamp, umsk, ufix, ulo, uhi);
    const __m512i ya = wrap16(iv, vclamp, vmsk, vfix, vlo, vhi);
    const __m512i ra = _mm512_slli_epi32(ya, lw);
    const __m512i rb = _mm512_slli_epi32(wrap16(_mm512_add_epi32(iv, one), vclamp, vmsk, vfix, vlo, vhi), lw);
    const __m512i ia = _mm512_add_epi32(ra, xa), ic = _mm512_add_epi32(rb, xa);
    __m512i ta, tb, tc, td;
    const bool nowrap = (_mm512_cmpneq_epi32_mask(xb, _mm512_add_epi32(xa, one)) & span) == 0;
    // The pixels of a small triangle's pair read a few texels of two or three neighbouring texel rows:
    // where every pixel's four lie in one window, columns [u0, u0 + 16) of the rows r0, r0 + 1 and
    // r0 + 2 (no pixel wrapping between its two columns or its two rows), the window's rows are
    // loaded (the third only where a pixel reads it) and each pixel's texels taken out by
    // permutations: four gathers saved.
    const s32 stride = s32(1) << lw;
    const __m512i vstride = _mm512_set1_epi32(stride);
    // The window's first column and row: the least of the lanes' wrapped columns and rows (each
    // below 2^10), both from one reduction of the two in the halves of each lane. Its columns are
    // the sixteen from u0 (those of them inside the texel row): the lanes' columns are then checked
    // to lie among them, not measured.
    u32 least;
    {
      __m512i m = _mm512_mask_mov_epi32(_mm512_set1_epi32(-1), span, _mm512_or_si512(xa, _mm512_slli_epi32(ya, 16)));
      m = _mm512_min_epu16(m, _mm512_shuffle_i64x2(m, m, _MM_SHUFFLE(1, 0, 3, 2)));
      m = _mm512_min_epu16(m, _mm512_shuffle_i64x2(m, m, _MM_SHUFFLE(2, 3, 0, 1)));
      m = _mm512_min_epu16(m, _mm512_shuffle_epi32(m, _MM_PERM_BADC));
      m = _mm512_min_epu16(m, _mm512_shuffle_epi32(m, _MM_PERM_CDAB));
      least = u32(_mm_cvtsi128_si32(_mm512_castsi512_si128(m)));
    }
    const s32 u0 = s32(least & 0xFFFFu), r0 = s32(least >> 16) << lw;
    const __m512i dr = _mm512_sub_epi32(ra, _mm512_set1_epi32(r0));
    const __m512i col = _mm512_sub_epi32(xa, _mm512_set1_epi32(u0));
    const __mmask16 down = _mm512_mask_cmpeq_epi32_mask(span, dr, vstride);
    if (nowrap && span &&
        (_mm512_mask_cmpgt_epu32_mask(span, col, _mm512_set1_epi32(14)) |
         _mm512_mask_cmpneq_epi32_mask(span, rb, _mm512_add_epi32(ra, vstride)) |
         (_mm512_mask_cmpneq_epi32_mask(span, dr, _mm512_setzero_si512()) & ~down)) == 0) {
      const __mmask16 cols = stride - u0 >= 16 ? __mmask16(0xFFFF) : __mmask16((1u << (stride - u0)) - 1);
      const s32* const w = tex + r0 + u0;
      const __m512i w0 = _mm512_maskz_loadu_epi32(cols, w), w1 = _mm512_maskz_loadu_epi32(cols, w + stride);
      const __m512i w2 = _mm512_maskz_loadu_epi32(down ? cols : __mmask16(0), w + 2 * stride);
      const __m512i i0 = _mm512_mask_add_epi32(col, down, col, _mm512_set1_epi32(16));
      const __m512i i1 = _mm512_add_epi32(i0, one);
      ta = _mm512_maskz_permutex2var_epi32(span, w0, i0, w1);
      tb = _mm512_maskz_permutex2var_epi32(span, w0, i1, w1);
      tc = _mm512_maskz_permutex2var_epi32(span, w1, i0, w2);
      td = _mm512_maskz_permutex2var_epi32(span, w1, i1, w2);
    } else if (nowrap) {
      // No pixel of the spans wraps between its two columns: each pair is one 64-bit word of its row.
      const __m512i lo = _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
      const __m512i hi = _mm512_add_epi32(lo, one);
      auto pairs = [&](__m512i idx, __m512i* pp, __m512i* q) {
        const __m512i a = _mm512_mask_i32gather_epi64(zero, __mmask8(span), _mm512_castsi512_si256(idx), tex, 4);
        const __m512i b = _mm512_mask_i32gather_epi64(zero, __mmask8(span >> 8), _mm512_extracti64x4_epi64(idx, 1), tex, 4);
        *pp = _mm512_permutex2var_epi32(a, lo, b);
        *q = _mm512_permutex2var_epi32(a, hi, b);
      };
      pairs(ia, &ta, &tb);
      pairs(ic, &tc, &td);
    } else {
      ta = _mm512_mask_i32gather_epi32(zero, span, ia, tex, 4);
      tb = _mm512_mask_i32gather_epi32(zero, span, _mm512_add_epi32(ra, xb), tex, 4);
      tc = _mm512_mask_i32gather_epi32(zero, span, ic, tex, 4);
      td = _mm512_mask_i32gather_epi32(zero, span, _mm512_add_epi32(rb, xb), tex, 4);
    }
    // Each pixel's weights (times 128, see lerp16) in its four lanes.
    __m512i wu0, wu1, wv0, wv1, top0, top1, bot0, bot1;
    weights16(fu, &wu0, &wu1);
    weights16(fv, &wv0, &wv1);
    lerp_texels16(ta, tb, wu0, wu1, &top0, &top1);
    lerp_texels16(tc, td, wu0, wu1, &bot0, &bot1);
    *tx0 = lerp32(top0, bot0, wv0);
    *tx1 = lerp32(top1, bot1, wv1);
  }
}

// A pass's depth written back: the lanes of zmask (a window at offset off, stored through sidx) get
// their depth z in the columns zca and zcb (read as zcva, zcvb; zrow the window's words as read), the
// words of the pixels not written as they were. In 16-bit depth each pixel's half of its word alone
// (zsha, zshb: the halves' shifts); the second column may be the first's other half.
template <bool z16>
GS_INLINE void put_depth(__mmask16 zmask, u32 off, __m512i sidx, u32* zca, u32* zcb, __m512i zcva, __m512i zcvb, u32 zsha,
                         u32 zshb, __m512i z, __m512i zrow, __m512i zmax) {
  u32 wa, wb;
  window_masks(zmask, off, &wa, &wb);
  if (z16) {
    const __m512i zw = _mm512_permutexvar_epi32(sidx, z);
    const __m512i na = _mm512_mask_blend_epi16(_pdep_u32(wa, zsha ? 0xAAAAAAAAu : 0x55555555u), zcva,
                                               _mm512_sll_epi32(zw, _mm_cvtsi32_si128(s32(zsha))));
    _mm512_storeu_si512(zca, na);
    _mm512_storeu_si512(zcb, _mm512_mask_blend_epi16(_pdep_u32(wb, zshb ? 0xAAAAAAAAu : 0x55555555u),
                                                     same_column(zcb == zca, na, zcvb),
                                                     _mm512_sll_epi32(zw, _mm_cvtsi32_si128(s32(zshb)))));
  } else {
    put_window32(zca, zcb, zcva, zcvb, wa, wb, _mm512_permutexvar_epi32(sidx, _mm512_or_si512(_mm512_andnot_si512(zmax, zrow), z)));
  }
}

// The passes of a pair: the even row ye, pixels [ex0, ex1) from the start attributes ae, and the odd
// row below it, [ox0, ox1) from ao, either of them possibly empty (then with the other's attributes,
// whose values it computes and drops). The frame and the depth buffer must not share memory
// (Setup::quad), and the texel rows may change along a row. colour takes the same steps as st.
template <u32 K, u32 T, u32 M, bool STD>
GS_INLINE void pair_passes(const Setup& s, const Prim16<K, T, M, STD>& p, const Colour16<K, T, STD>& colour,
                           const PairSteps& st, const BufferRows& frows, const BufferRows& zrows, s32 ye, s32 ex0, s32 ex1, s32 ox0, s32 ox1, const Attr& ae,
                           const Attr& ao) {
  constexpr bool TME = T != T_NONE, ZREAD = K & F_ZREAD, ZWRITE = K & F_ZWRITE;
  constexpr bool UV = T == T_UV_POINT || T == T_UV_LINEAR;
  constexpr bool z16 = M & W_Z16;
  u32* const m32 = p.m32;
  const __m512i lane8 = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7);
  const __m512i eight = _mm512_set1_epi32(8);
  const __m512i dcol = st.dcol, dcol8 = st.dcol8, dz8 = st.dz8;
  const __m512i zmax = p.zmax, zmaxf = p.zmaxf;
  const bool zgequal = p.zgequal;
  const bool ccol = colour.ccol;
  const __m512i c255 = colour.c255, zero = colour.zero;
  const bool have_e = ex0 < ex1, have_o = ox0 < ox1;
  // The pixels of either row, chosen by masks: which half is empty (a triangle's first or last row
  // may have no partner) is as good as random along a list, and a branch would often guess wrong.
  constexpr s32 kFar = 1 << 30;
  const s32 me = -s32(have_e), mo = -s32(have_o);
  const s32 gx0 = std::min((ex0 & me) | (kFar & ~me), (ox0 & mo) | (kFar & ~mo));
  const s32 gx1 = std::max((ex1 & me) | (-kFar & ~me), (ox1 & mo) | (-kFar & ~mo));
  // Lanes 0 .. 7 step from the even row's first pixel, 8 .. 15 from the odd row's.
  const s32 ke = gx0 - ex0, ko = gx0 - ox0;
  __m512i kv = _mm512_add_epi32(lane8, _mm512_mask_blend_epi32(0xFF00, _mm512_set1_epi32(ke), _mm512_set1_epi32(ko)));
  const __m512i span_end = _mm512_mask_blend_epi32(0xFF00, _mm512_set1_epi32(ex1 - ex0), _mm512_set1_epi32(ox1 - ox0));
  const RowAddr fr = frows.at(u32(ye));
  RowAddr zr{};
  if (ZREAD || ZWRITE) zr = zrows.at(u32(ye));
  // Colours: pixels j and j + 4 of each row in register j (RGBA in 32-bit lanes, 16.16), the even
  // row's in its low half.
  const __m512i acol = _mm512_mask_blend_epi32(0xFF00, _mm512_setr_epi32(ae.r, ae.g, ae.b, ae.a, ae.r, ae.g, ae.b, ae.a, 0, 0, 0, 0, 0, 0, 0, 0),
                                               _mm512_setr_epi32(0, 0, 0, 0, 0, 0, 0, 0, ao.r, ao.g, ao.b, ao.a, ao.r, ao.g, ao.b, ao.a));
  __m512i col[4] = {zero, zero, zero, zero};
  __m512i cflat = zero;
  if (ccol) {
    cflat = _mm512_min_epu16(_mm512_packus_epi32(_mm512_srai_epi32(acol, 16), _mm512_srai_epi32(acol, 16)), c255);
  } else {
    const __m512i kc = _mm512_mask_blend_epi32(0xFF00, _mm512_set1_epi32(ke), _mm512_set1_epi32(ko));
    const __m512i kj = _mm512_add_epi32(kc, _mm512_setr_epi32(0, 0, 0, 0, 4, 4, 4, 4, 0, 0, 0, 0, 4, 4, 4, 4));
    // a + d k, wrapping like wmad: a + d kj, then d more a register (the same words, modulo 2^32).
    col[0] = _mm512_add_epi32(acol, _mm512_mullo_epi32(dcol, kj));
    for (int j = 1; j < 4; ++j) col[j] = _mm512_add_epi32(col[j - 1], dcol);
  }
  // Depth and UV: the even row's eight pixels in one register of 64-bit lanes, the odd row's in
  // another.
  auto steps = [&](s64 ve, s64 vo, s64 dv, __m512i* e, __m512i* o) {
    *e = steps64(ve, dv, ke);
    *o = steps64(vo, dv, ko);
  };
  __m512i za = zero, zb = zero, ua = zero, ub = zero, va = zero, vb = zero;
  if (ZREAD || ZWRITE) steps(ae.z, ao.z, st.dz, &za, &zb);
  if (UV) {
    steps(ae.us, ao.us, st.dus, &ua, &ub);
    steps(ae.vs, ao.vs, st.dvs, &va, &vb);
  }
  __m512 s0 = _mm512_setzero_ps(), t0 = s0, q0 = s0;
  if (T == T_ST_POINT || T == T_ST_LINEAR) {
    s0 = _mm512_mask_blend_ps(0xFF00, _mm512_set1_ps(ae.s), _mm512_set1_ps(ao.s));
    t0 = _mm512_mask_blend_ps(0xFF00, _mm512_set1_ps(ae.t), _mm512_set1_ps(ao.t));
    q0 = _mm512_mask_blend_ps(0xFF00, _mm512_set1_ps(ae.q), _mm512_set1_ps(ao.q));
  }
  const __m512i fog0 = _mm512_mask_blend_epi32(0xFF00, _mm512_set1_epi32(ae.f), _mm512_set1_epi32(ao.f));

  for (s32 gx = gx0; gx < gx1; gx += 8, kv = _mm512_add_epi32(kv, eight)) {
    // The lanes inside the spans; the texels are fetched for all of them, so that the fetches need
    // not wait for the depth test (the lanes it fails are dropped at the writes).
    const __mmask16 span = _mm512_cmp_epi32_mask(kv, zero, _MM_CMPINT_NLT) & _mm512_cmp_epi32_mask(kv, span_end, _MM_CMPINT_LT);
    __mmask16 live = span;
    // Depth, clamped to the format's range (a value inside it is kept as it is).
    // The window's columns: its first pixel's and the next (the same where the window is aligned,
    // and where the next holds no pixel of either row: the pass then reads and writes back only
    // columns that hold pixels of the pair, so it stays inside the pages of the primitive's box).
    const u32 off = u32(gx) & 7, ca = u32(gx) & ~7u, cb = off && ca + 8 < u32(gx1) ? ca + 8 : ca;
    const __m512i lidx = _mm512_load_si512(kWindow.load[off]);
    __m512i z = zero, zrow = zero, zcva = zero, zcvb = zero;
    u32* zca = nullptr;
    u32* zcb = nullptr;
    u32 zsha = 0, zshb = 0;
    if constexpr (ZREAD || ZWRITE) {
      const __m512i p = _mm512_min_epi64(_mm512_max_epi64(za, zero), zmaxf);
      const __m512i q = _mm512_min_epi64(_mm512_max_epi64(zb, zero), zmaxf);
      z = low_words16(_mm512_srli_epi64(p, 16), _mm512_srli_epi64(q, 16));
      za = _mm512_add_epi64(za, dz8);
      zb = _mm512_add_epi64(zb, dz8);
      const u32 zea = elem(zr, ca), zeb = elem(zr, cb);
      zca = m32 + ((z16 ? zea >> 1 : zea) & ~15u);
      zcb = m32 + ((z16 ? zeb >> 1 : zeb) & ~15u);
      zcva = _mm512_loadu_si512(zca);
      zcvb = _mm512_loadu_si512(zcb);
      zrow = _mm512_permutex2var_epi32(zcva, lidx, zcvb);
      if (z16) {
        zsha = (zea & 1) * 16;
        zshb = (zeb & 1) * 16;
        // The lanes of the second column: the last off of each row's eight.
        const __mmask16 second = __mmask16(((0xFF00u >> off) & 0xFFu) * 0x0101u);
        zrow = _mm512_srlv_epi32(zrow, _mm512_mask_blend_epi32(second, _mm512_set1_epi32(s32(zsha)), _mm512_set1_epi32(s32(zshb))));
      }
      if constexpr (ZREAD) {
        const __m512i zd = _mm512_and_si512(zrow, zmax);
        live &= ~(zgequal ? _mm512_cmplt_epu32_mask(z, zd) : _mm512_cmple_epu32_mask(z, zd));
      }
    }
    // Texel coordinates of the sixteen pixels, then their texels.
    __m512i tx0 = zero, tx1 = zero;
    if constexpr (TME) pair_texels(p, st, span, kv, s0, t0, q0, ua, ub, va, vb, &tx0, &tx1);
    u32* const fca = m32 + (elem(fr, ca) & ~15u);
    u32* const fcb = m32 + (elem(fr, cb) & ~15u);
    const __m512i fcva = _mm512_loadu_si512(fca), fcvb = _mm512_loadu_si512(fcb);
    __mmask16 fmask, zmask;
    const __m512i px = colour(col, dcol8, cflat, tx0, tx1, fog0, kv, _mm512_permutex2var_epi32(fcva, lidx, fcvb), live, &fmask, &zmask);
    // Whole columns go back, the words of the pixels not written as they were read: a later pass
    // reading the column gets it forwarded from this store, which a masked store would not allow.
    // Both columns go back every pass, written or not (whether a window's second column is written
    // is as good as random, and a branch on it costs more than the store): where the window is
    // aligned the two are one column, and the second store then starts from the first's words.
    const __m512i sidx = _mm512_load_si512(kWindow.store[off]);
    {
      u32 wa, wb;
      window_masks(fmask, off, &wa, &wb);
      put_window32(fca, fcb, fcva, fcvb, wa, wb, _mm512_permutexvar_epi32(sidx, px));
    }
    if constexpr (ZWRITE) put_depth<z16>(zmask, off, sidx, zca, zcb, zcva, zcvb, zsha, zshb, z, zrow, zmax);
  }
}

// The rows of a primitive, two at a time, under the same conditions.
template <u32 K, u32 T, u32 M, bool STD>
void column_rows(const Setup& s, const Row* rows, u32 nrows, const Attr& d) {
  const Prim16<K, T, M, STD> p(s, d);
  const PairSteps st = pair_steps(d);
  const BufferRows fb(s.fpsm, s.fbp, s.fbw), zb(s.zpsm, s.zbp, s.zbw);
  for (u32 ri = 0; ri < nrows;) {
    RowPairIn pr;
    if (next_pair(s, rows, nrows, ri, d, pr)) pair_passes(s, p, p.colour, st, fb, zb, pr.ye, pr.ex0, pr.ex1, pr.ox0, pr.ox1, pr.ae, pr.ao);
  }
}

// Small triangles' row pairs, in order (see RowPair), under the same conditions.
template <u32 K, u32 T, u32 M, bool STD>
void column_pairs(const Setup& s, const RowPair* pairs, u32 n) {
  if (!n) return;
  const Prim16<K, T, M, STD> p(s, *pairs[0].d);
  Colour16<K, T, STD> colour = p.colour;
  const BufferRows fb(s.fpsm, s.fbp, s.fbw), zb(s.zpsm, s.zbp, s.zbw);
  constexpr bool Z = (K & F_ZREAD) || (K & F_ZWRITE), z16 = M & W_Z16;
  auto prefetch = [&](const RowPair& r) __attribute__((always_inline)) { prefetch_pair<Z, z16>(r, p.m32, fb, zb); };
  for (u32 i = 0; i < std::min(n, kPairsAhead); ++i) prefetch(pairs[i]);
  for (u32 i = 0; i < n; ++i) {
    if (i + kPairsAhead < n) prefetch(pairs[i + kPairsAhead]);
    const RowPair& r = pairs[i];
    const bool have_e = r.x0e < r.x1e, have_o = r.x0o < r.x1o;
    if (!have_e && !have_o) continue;
    const PairSteps st = pair_steps(*r.d);
    colour.steps(*r.d);
    pair_passes(s, p, colour, st, fb, zb, r.y, r.x0e, r.x1e, r.x0o, r.x1o, r.a[have_e ? 0 : 1], r.a[have_o ? 1 : 0]);
  }
}
