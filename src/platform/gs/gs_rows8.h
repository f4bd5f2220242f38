// The eight-pixel row loop (wide_rows8): one row at a time, an aligned group of eight pixels a pass.
// (A part of gs_span8.cpp, which includes it inside its namespaces, once for AVX2 and once, as
// gs_span8x.cpp, for AVX-512: it is not a header of its own.)

// What wide_rows8 holds for a whole primitive: its steps and its state, and the steps of a row and
// of a group of eight pixels. STD: the state nearly every 2D and billboard primitive draws with, fixed
// at compile time so that its selections leave the loop (modulate with the texture's alpha,
// (Cs - Cd) As + Cd, alpha test GEQUAL whose failures still write the frame).
template <u32 K, u32 T, u32 M, bool STD>
struct Rows8 {
  static constexpr bool TME = T != T_NONE, ZREAD = K & F_ZREAD, ZWRITE = K & F_ZWRITE;
  static constexpr bool UV = T == T_UV_POINT || T == T_UV_LINEAR, LIN = T == T_UV_LINEAR || T == T_ST_LINEAR;
  static constexpr bool z16 = M & W_Z16;
  u32* const m32 = reinterpret_cast<u32*>(mem);
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i eight = _mm256_set1_epi32(8);
  const __m256i dcol, dcol8, dz8, du8, dv8, zmax, zmaxf;
  const bool zgequal;
  // Texture.
  const Level& L;
  const s32* const tex;
  const __m128i wshift;
  const bool uclamp, vclamp;
  const __m256i umsk, ufix, ulo, uhi, vmsk, vfix, vlo, vhi;
  const __m256 ds, dt, dq, tw, th;
  // Q that does not change along the row (a step of +0 or -0, as a flat 2D quad has): q0 + dq k is
  // then q0 + dq bit for bit at every live pixel (k >= 0 gives dq k the sign of dq), so the
  // reciprocal is taken once a row. Pixels left of the span (k < 0) are dropped whatever they compute.
  const bool qflat;
  const Stage8<K, T, STD> stage;
  const __m256i c255 = _mm256_set1_epi16(255), zero = _mm256_setzero_si256();
  // Flat colour and flat depth (a sprite, a 2D quad): the same at every pixel of a row.
  const bool ccol, zconst;
  // The texture's texels, for the windows' bound.
  const s32 ntex;

  Rows8(const Setup& s, const Attr& d)
      : dcol(_mm256_setr_epi32(d.r, d.g, d.b, d.a, d.r, d.g, d.b, d.a)),
        dcol8(_mm256_slli_epi32(dcol, 3)),
        dz8(_mm256_set1_epi64x(s64(u64(d.z) * 8))),
        du8(_mm256_set1_epi64x(s64(u64(d.us) * 8))),
        dv8(_mm256_set1_epi64x(s64(u64(d.vs) * 8))),
        zmax(_mm256_set1_epi32(s32(s.zmax))),
        zmaxf(_mm256_set1_epi64x(s64(s.zmax) << 16)),
        zgequal(s.ztst == 2),
        L(s.lv[0]),
        tex(reinterpret_cast<const s32*>(L.tex)),
        wshift(_mm_cvtsi32_si128(__builtin_ctz(L.w))),
        uclamp((M & W_REPEAT) ? false : L.wu.clamp),
        vclamp((M & W_REPEAT) ? false : L.wv.clamp),
        umsk(_mm256_set1_epi32(L.wu.msk)), ufix(_mm256_set1_epi32(L.wu.fix)), ulo(_mm256_set1_epi32(L.wu.lo)),
        uhi(_mm256_set1_epi32(L.wu.hi)),
        vmsk(_mm256_set1_epi32(L.wv.msk)), vfix(_mm256_set1_epi32(L.wv.fix)), vlo(_mm256_set1_epi32(L.wv.lo)),
        vhi(_mm256_set1_epi32(L.wv.hi)),
        ds(_mm256_set1_ps(d.s)), dt(_mm256_set1_ps(d.t)), dq(_mm256_set1_ps(d.q)),
        tw(_mm256_set1_ps(s.tw)), th(_mm256_set1_ps(s.th)),
        qflat(d.q == 0.0f),
        stage(s, d),
        ccol((d.r | d.g | d.b | d.a) == 0),
        zconst(d.z == 0),
        ntex(s32(L.w * L.h)) {}

  GS_INLINE s32 wrap_v(s32 i) const {
    return vclamp ? (i < L.wv.lo ? L.wv.lo : i > L.wv.hi ? L.wv.hi : i) : ((i & L.wv.msk) | L.wv.fix);
  }

  // A row as the groups step it: the lanes' pixel offsets from x0 (kv), the colours (pixel j and
  // j + 4 of the group in col[j], RGBA in 32-bit lanes, 16.16), the 64-bit attributes (depth, UV:
  // pixels (0, 1, 4, 5) and (2, 3, 6, 7) of the group), S, T, Q and fog at x0, and a row of flat
  // colour's colour, clamped once.
  struct Line {
    __m256i kv, span_end, col[4], ua, ub, va, vb, za, zb, zflat, fog0, cflat, fvrow;
    __m256 s0, t0, q0, iqflat;
    bool zclamp, vrow;
    s32 rowa, rowb, wlim;
  };

  // Row r's start: its lanes, colours, attributes and texel row.
  GS_INLINE void start(const Setup& s, const RowStart& r, const Attr& d, Line& w) const {
    const s32 k0 = r.k0;
    const Attr& a = r.a;
    // Pixel offsets from x0 of the first group's lanes; the lanes outside [x0, x1) are computed and
    // dropped.
    w.kv = _mm256_add_epi32(lane, _mm256_set1_epi32(k0));
    w.span_end = _mm256_set1_epi32(r.x1 - r.x0);
    const __m256i acol = _mm256_setr_epi32(a.r, a.g, a.b, a.a, a.r, a.g, a.b, a.a);
    for (int j = 0; j < 4; ++j)  // a + d k, wrapping like wmad
      w.col[j] = _mm256_add_epi32(acol, _mm256_mullo_epi32(dcol, _mm256_setr_epi32(k0 + j, k0 + j, k0 + j, k0 + j, k0 + j + 4,
                                                                                   k0 + j + 4, k0 + j + 4, k0 + j + 4)));
    auto pair64 = [&](s64 v, s64 dv, __m256i* lo, __m256i* hi) {
      *lo = _mm256_setr_epi64x(wmad(v, dv, k0), wmad(v, dv, k0 + 1), wmad(v, dv, k0 + 4), wmad(v, dv, k0 + 5));
      *hi = _mm256_setr_epi64x(wmad(v, dv, k0 + 2), wmad(v, dv, k0 + 3), wmad(v, dv, k0 + 6), wmad(v, dv, k0 + 7));
    };
    w.ua = w.ub = w.va = w.vb = zero;
    if (UV) {
      pair64(a.us, d.us, &w.ua, &w.ub);
      pair64(a.vs, d.vs, &w.va, &w.vb);
    }
    DepthStart8 zst{zero, zero, zero};
    if (ZREAD || ZWRITE) zst = depth_start8(s, r, d);
    w.za = zst.za;
    w.zb = zst.zb;
    w.zflat = zst.zflat;
    w.zclamp = zst.zclamp;
    w.s0 = _mm256_set1_ps(a.s);
    w.t0 = _mm256_set1_ps(a.t);
    w.q0 = _mm256_set1_ps(a.q);
    w.iqflat = w.q0;
    if (T == T_ST_POINT || T == T_ST_LINEAR)
      if (qflat) w.iqflat = _mm256_div_ps(_mm256_set1_ps(1.0f), _mm256_add_ps(w.q0, dq));
    w.fog0 = _mm256_set1_epi32(a.f);
    w.cflat = zero;
    if (ccol) w.cflat = _mm256_min_epu16(_mm256_packus_epi32(_mm256_srai_epi32(acol, 16), _mm256_srai_epi32(acol, 16)), c255);
    texel_row(a, d, w);
  }

  // A row whose texel row does not change along it (a 2D quad's rows: V steps by 0, Q flat): that
  // row (and the one below it for bilinear filtering, with its weight) found once; its texels then
  // come from windows of the row where the columns lie close together. ST/Q: with T and Q the same
  // at every live pixel (t0 + dt k is t0 when dt is +0 or -0), so is T/Q.
  GS_INLINE void texel_row(const Attr& a, const Attr& d, Line& w) const {
    w.vrow = false;
    w.rowa = w.rowb = 0;
    w.wlim = -1;
    w.fvrow = zero;
    if constexpr (TME) {
      s32 sv0 = 0;
      if constexpr (UV) {
        w.vrow = d.vs == 0;
        sv0 = s32(u32(u64(a.vs) >> 16));
      } else {
        w.vrow = qflat && d.t == 0.0f;
        if (w.vrow)
          sv0 = _mm256_cvtsi256_si32(
              fixed8(_mm256_mul_ps(_mm256_mul_ps(_mm256_add_ps(w.t0, _mm256_mul_ps(dt, _mm256_setzero_ps())), w.iqflat), th)));
      }
      if (w.vrow) {
        if constexpr (LIN) {
          sv0 = s32(u32(sv0) - 0x8000u);
          const s32 iv = sv0 >> 16;
          w.fvrow = _mm256_set1_epi16(s16(((sv0 >> 8) & 0xFF) << 7));
          w.rowa = wrap_v(iv) << __builtin_ctz(L.w);
          w.rowb = wrap_v(s32(u32(iv) + 1u)) << __builtin_ctz(L.w);
        } else {
          w.rowa = w.rowb = wrap_v(sv0 >> 16) << __builtin_ctz(L.w);
        }
        w.wlim = ntex - 16 - std::max(w.rowa, w.rowb);
      }
    }
  }

  // The texel coordinates of a group's eight pixels (su, and sv where the texel row changes), the
  // UV steps taken.
  GS_INLINE void coords(Line& w, __m256i* su, __m256i* sv) const {
    if constexpr (UV) {
      *su = low_words(_mm256_srli_epi64(w.ua, 16), _mm256_srli_epi64(w.ub, 16));
      w.ua = _mm256_add_epi64(w.ua, du8);
      w.ub = _mm256_add_epi64(w.ub, du8);
      if (!w.vrow) {
        *sv = low_words(_mm256_srli_epi64(w.va, 16), _mm256_srli_epi64(w.vb, 16));
        w.va = _mm256_add_epi64(w.va, dv8);
        w.vb = _mm256_add_epi64(w.vb, dv8);
      }
    } else {
      const __m256 kf = _mm256_cvtepi32_ps(w.kv);
      const __m256 iq = qflat ? w.iqflat : _mm256_div_ps(_mm256_set1_ps(1.0f), _mm256_add_ps(w.q0, _mm256_mul_ps(dq, kf)));
      *su = fixed8(_mm256_mul_ps(_mm256_mul_ps(_mm256_add_ps(w.s0, _mm256_mul_ps(ds, kf)), iq), tw));
      if (!w.vrow) *sv = fixed8(_mm256_mul_ps(_mm256_mul_ps(_mm256_add_ps(w.t0, _mm256_mul_ps(dt, kf)), iq), th));
    }
  }

  // A group's texels, point sampled, into tx0 and tx1 (pixels (0, 1, 4, 5) and (2, 3, 6, 7) in
  // 16-bit lanes).
  GS_INLINE void point_texels(const Line& w, __m256i su, __m256i sv, __m256i* tx0, __m256i* tx1) const {
    const __m256i iu = wrap8(_mm256_srai_epi32(su, 16), uclamp, umsk, ufix, ulo, uhi);
    __m256i t;
    s32 b;
    u32 nw;
    if (w.vrow && (nw = windows_for(iu, 0, &b)) != 0 && b <= w.wlim)
      t = window8(tex + w.rowa + b, _mm256_sub_epi32(iu, _mm256_set1_epi32(b)), nw == 2);
    else if (w.vrow)
      t = fetch8(tex, _mm256_add_epi32(_mm256_set1_epi32(w.rowa), iu));
    else
      t = fetch8(tex, _mm256_add_epi32(_mm256_sll_epi32(wrap8(_mm256_srai_epi32(sv, 16), vclamp, vmsk, vfix, vlo, vhi), wshift), iu));
    *tx0 = _mm256_unpacklo_epi8(t, zero);
    *tx1 = _mm256_unpackhi_epi8(t, zero);
  }

  // A group's texels, filtered bilinearly, likewise.
  GS_INLINE void linear_texels(const Line& w, __m256i su, __m256i sv, __m256i* tx0, __m256i* tx1) const {
    const __m256i half = _mm256_set1_epi32(0x8000), one = _mm256_set1_epi32(1), ff = _mm256_set1_epi32(0xFF);
    su = _mm256_sub_epi32(su, half);
    const __m256i iu = _mm256_srai_epi32(su, 16);
    const __m256i fu = _mm256_and_si256(_mm256_srai_epi32(su, 8), ff);
    const __m256i xa = wrap8(iu, uclamp, umsk, ufix, ulo, uhi), xb = wrap8(_mm256_add_epi32(iu, one), uclamp, umsk, ufix, ulo, uhi);
    __m256i ra, rb, fv = zero;
    if (w.vrow) {
      ra = _mm256_set1_epi32(w.rowa);
      rb = _mm256_set1_epi32(w.rowb);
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
    if (w.vrow && next && (nw = windows_for(xa, 1, &b)) != 0 && b <= w.wlim) {
      // Both texel rows fixed and the columns close together: windows of the two rows.
      const __m256i dx = _mm256_sub_epi32(xa, _mm256_set1_epi32(b)), dx1 = _mm256_add_epi32(dx, one);
      const s32 *const pa = tex + w.rowa + b, *const pc = tex + w.rowb + b;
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
    __m256i wv0 = w.fvrow, wv1 = w.fvrow;
    if (!w.vrow) {
      const __m256i fv7 = _mm256_slli_epi32(fv, 7);
      const __m256i wv = _mm256_or_si256(fv7, _mm256_slli_epi32(fv7, 16));
      wv0 = _mm256_unpacklo_epi32(wv, wv);
      wv1 = _mm256_unpackhi_epi32(wv, wv);
    }
    const __m256i top0 = lerp16(a0, b0, wu0), top1 = lerp16(a1, b1, wu1);
    const __m256i bot0 = lerp16(c0, d0, wu0), bot1 = lerp16(c1, d1, wu1);
    *tx0 = lerp16(top0, bot0, wv0);
    *tx1 = lerp16(top1, bot1, wv1);
  }

  // The group of eight pixels from gx of row r: depth, texels, colour stage and the columns written.
  GS_INLINE void group(const RowStart& r, Line& w, s32 gx) const {
    const bool odd = r.odd;
    __m256i live = _mm256_andnot_si256(_mm256_cmpgt_epi32(zero, w.kv), _mm256_cmpgt_epi32(w.span_end, w.kv));
    // Depth.
    __m256i z = zero, zlo = zero, zhi = zero, zrow = zero;
    u32* zcol = nullptr;
    __m128i zsh = _mm_setzero_si128();
    if constexpr (ZREAD || ZWRITE) {
      if (zconst) {
        z = w.zflat;
      } else {
        z = depth8(w.za, w.zb, w.zclamp, zmaxf);
        w.za = _mm256_add_epi64(w.za, dz8);
        w.zb = _mm256_add_epi64(w.zb, dz8);
      }
      // A 16-bit depth column is laid out as a 32-bit one whose words hold pixels x and x + 8 in
      // their low and high halves.
      const u32 ze = elem(r.zr, u32(gx));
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
      coords(w, &su, &sv);
      if constexpr (!LIN)
        point_texels(w, su, sv, &tx0, &tx1);
      else
        linear_texels(w, su, sv, &tx0, &tx1);
    }
    // Colours of pixels (0, 1, 4, 5) and (2, 3, 6, 7), RGBA in 16-bit lanes, clamped to 0..255.
    __m256i c0 = w.cflat, c1 = w.cflat;
    if (!ccol) {
      c0 = _mm256_min_epu16(_mm256_packus_epi32(_mm256_srai_epi32(w.col[0], 16), _mm256_srai_epi32(w.col[1], 16)), c255);
      c1 = _mm256_min_epu16(_mm256_packus_epi32(_mm256_srai_epi32(w.col[2], 16), _mm256_srai_epi32(w.col[3], 16)), c255);
      for (int j = 0; j < 4; ++j) w.col[j] = _mm256_add_epi32(w.col[j], dcol8);
    }
    u32* const fcol = m32 + (elem(r.fr, u32(gx)) & ~15u);
    const __m256i flo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(fcol));
    const __m256i fhi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(fcol + 8));
    const __m256i frow = column_row(flo, fhi, odd);
    __m256i fmask, zmask;
    const __m256i px = stage(c0, c1, tx0, tx1, w.fog0, w.kv, frow, live, &fmask, &zmask);
    if (!_mm256_testz_si256(fmask, fmask)) column_store(fcol, flo, fhi, _mm256_blendv_epi8(frow, px, fmask), odd);
    if constexpr (ZWRITE) {
      if (!_mm256_testz_si256(zmask, zmask)) {
        const __m256i zv = z16 ? _mm256_or_si256(_mm256_andnot_si256(_mm256_sll_epi32(zmax, zsh), zrow), _mm256_sll_epi32(z, zsh))
                               : _mm256_or_si256(_mm256_andnot_si256(zmax, zrow), z);
        column_store(zcol, zlo, zhi, _mm256_blendv_epi8(zrow, zv, zmask), odd);
      }
    }
  }
};

template <u32 K, u32 T, u32 M, bool STD = false>
void wide_rows8(const Setup& s, const Row* rows, u32 nrows, const Attr& d) {
  const Rows8<K, T, M, STD> p(s, d);
  each_row<K, T, M>(s, rows, nrows, d, [&](const RowStart& r) __attribute__((always_inline)) {
    typename Rows8<K, T, M, STD>::Line w;
    p.start(s, r, d, w);
    for (s32 gx = r.gx0; gx < r.x1; gx += 8, w.kv = _mm256_add_epi32(w.kv, p.eight)) p.group(r, w, gx);
  });
}
