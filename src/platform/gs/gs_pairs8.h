// Two rows at a time, four pixels of each a pass (pair_rows8, pair_queue8): the AVX2 build's loop
// for small triangles.
// (A part of gs_span8.cpp, which includes it inside its namespaces, once for AVX2 and once, as
// gs_span8x.cpp, for AVX-512: it is not a header of its own.)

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

// The AVX-512 build takes its small triangles' pairs with the sixteen-lane loop (column_pairs), and
// reads next_pair alone of this file.
#if !defined(GS_WIDE16)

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
      // The window's blocks: its first pixel's and the next (the same where the window is aligned,
      // and where the next holds no pixel of the pair: only blocks with pixels are written back, so
      // the pass stays inside the pages of the primitive's box).
      const u32 o = u32(wx) & 3, xa = u32(wx) & ~3u, xb = o && xa + 4 < u32(wx1) ? xa + 4 : xa;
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
#endif
