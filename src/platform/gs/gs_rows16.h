// The sixteen-pixel row loop of the AVX-512 build (wide16_rows).
// (A part of gs_span8.cpp, which includes it inside its namespaces, once for AVX2 and once, as
// gs_span8x.cpp, for AVX-512: it is not a header of its own.)

// What wide16_rows holds for a whole primitive, and its steps: a row's start, its texel row, its
// kept texels, the lerps it shares with the row before, and a group of sixteen pixels.
template <u32 K, u32 T, u32 M, bool STD>
struct Rows16 {
  static constexpr bool TME = T != T_NONE, ZREAD = K & F_ZREAD, ZWRITE = K & F_ZWRITE;
  static constexpr bool UV = T == T_UV_POINT || T == T_UV_LINEAR, LIN = T == T_UV_LINEAR || T == T_ST_LINEAR;
  static constexpr bool z16 = M & W_Z16;
  // A texture put down as it is (no depth, blending or alpha test; the texel's colour whole: decal,
  // or modulation by a flat 0x80 in the colour channels, which gives the texel's colour back): each
  // pixel is its texel's colour with an alpha of the texel's, the flat colour's (without TCC), or the
  // texel's modulated by the flat alpha, min(At A >> 7, 255) (0x80 gives it back).
  static constexpr bool BLIT = TME && !LIN && K == 0;

  const Prim16<K, T, M, STD> p;
  const __m512i lane = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m512i sixteen = _mm512_set1_epi32(16);
  const __m512i dcol16, dz16, du16;
  const __m512i c255, zero;
  const bool blit_fn;
  const __m512i rgb_bits = _mm512_set1_epi32(0x00FFFFFF);
  // Under a state where a pixel of source alpha 0 writes the frame's alpha alone (see
  // alpha_zero_state), a group whose texels all have alpha 0, modulating the alpha, takes that write
  // alone: no filtering, colour or blending (the frame's alpha written whole: no mask on it).
  const bool clear_ok;
  const __m512i clear_alpha, alpha_bits = _mm512_set1_epi32(s32(0xFF000000u));
  // Under the standard state with a flat colour and no fog, a pixel of source alpha 0x40 passes the
  // alpha test where 0x40 does, and blends to (Cs - Cd) 0x40 >> 7 + Cd = floor((Cs + Cd) / 2) in
  // each colour lane: a group whose live pixels all have that alpha takes the mean of its source and
  // frame bytes.
  const bool half_ok;
  const __m512i half_alpha = _mm512_set1_epi32(0x40000000), ones8 = _mm512_set1_epi8(1);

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
  // The filtered texels kept for these rows (see FilterMemo): taken row by row (mrow the next kept
  // row), or kept as they are made (record).
  bool record = false, stale = false;
  FilterMemo* memo = nullptr;
  u32 mrow = 0;

  GS_INLINE Rows16(const Setup& s, const Attr& d)
      : p(s, d),
        dcol16(_mm512_slli_epi32(p.dcol, 4)),
        dz16(_mm512_set1_epi64(s64(u64(d.z) * 16))),
        du16(_mm512_set1_epi64(s64(u64(d.us) * 16))),
        c255(p.colour.c255),
        zero(p.colour.zero),
        blit_fn(BLIT && !p.colour.fog && (p.colour.tfx == 1 || (p.colour.tfx == 0 && p.colour.ccol))),
        clear_ok(TME && p.colour.tfx == 0 && p.colour.tcc && s.a0_rows && (s.fbmsk >> 24) == 0),
        clear_alpha(_mm512_set1_epi32(s32(s.fba << 24))),
        half_ok(STD && TME && p.colour.ccol && !p.colour.fog && alpha_pass(5, 0x40, s32(s.aref))) {}

  GS_INLINE s32 wrap_v(s32 i) const {
    const Level& L = p.L;
    return p.vclamp ? (i < L.wv.lo ? L.wv.lo : i > L.wv.hi ? L.wv.hi : i) : ((i & L.wv.msk) | L.wv.fix);
  }

  // A row as its groups step it: the lanes' pixel offsets (kv), the colours (pixels j, j + 4, j + 8
  // and j + 12 of the group in col[j]) or the flat colour, the depth, the texel row (two for bilinear
  // filtering, with the weight of the lower one), how a texture is put down whole, and where its
  // texels come from: the scratch rows of the upper and the lower texel row (hta, htb), the row's
  // kept groups (mtex, replay), or where its groups are to be kept (otex, record).
  struct Line {
    s32 gx0 = 0;
    u32 rowbits = 0;
    __m512i ridx, kv, span_end, col[4], cflat, za, zb, zflat, ua, ub, fvrow, fog0, flat_alpha, alpha_mul;
    __m512 s0, iqflat;
    bool zclamp = true, blit = false, ident = false;
    s32 rowa = 0, rowb = 0, wlim = -1;
    u32 blit_alpha = 0;
    const __m512i *hta = nullptr, *htb = nullptr;
    const u16 *hna = nullptr, *hnb = nullptr;
    const Packed64* mtex = nullptr;
    const u16* mnz = nullptr;
    Packed64* otex = nullptr;
    u16* onz = nullptr;
  };

  // Row r's start into w.
  GS_INLINE void start(const Setup& s, const RowStart& r, const Attr& d, Line& w) {
    const s32 k0 = r.k0;
    const Attr& a = r.a;
    w.gx0 = r.gx0;
    const RowWords rw = row_words(r.odd);
    w.rowbits = rw.bits;
    w.ridx = rw.idx;
    w.kv = _mm512_add_epi32(lane, _mm512_set1_epi32(k0));
    w.span_end = _mm512_set1_epi32(r.x1 - r.x0);
    // Colours: pixels j, j + 4, j + 8 and j + 12 of the group in register j.
    const __m512i acol = _mm512_setr_epi32(a.r, a.g, a.b, a.a, a.r, a.g, a.b, a.a, a.r, a.g, a.b, a.a, a.r, a.g, a.b, a.a);
    for (int j = 0; j < 4; ++j) w.col[j] = zero;
    w.cflat = zero;
    if (p.colour.ccol) {
      w.cflat = _mm512_min_epu16(_mm512_packus_epi32(_mm512_srai_epi32(acol, 16), _mm512_srai_epi32(acol, 16)), c255);
    } else {
      for (int j = 0; j < 4; ++j) {
        const __m512i k = _mm512_add_epi32(_mm512_set1_epi32(k0 + j), _mm512_setr_epi32(0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12));
        w.col[j] = _mm512_add_epi32(acol, _mm512_mullo_epi32(p.dcol, k));
      }
    }
    DepthStart16 zst{zero, zero, zero};
    if (ZREAD || ZWRITE) zst = depth_start16(s, r, d);
    w.za = zst.za;
    w.zb = zst.zb;
    w.zflat = zst.zflat;
    w.zclamp = zst.zclamp;
    texel_row(a, d, k0, w);
    w.fog0 = _mm512_set1_epi32(a.f);
    const u32 tfx = p.colour.tfx;
    // The flat colour in 16-bit lanes R, G, B, A: the put-down needs 0x80 in R, G and B to modulate.
    w.blit = blit_fn && (tfx == 1 || (_mm512_cmpneq_epi16_mask(w.cflat, _mm512_set1_epi16(0x80)) & 0x77777777u) == 0);
    // Its alpha: the texel's (0), the flat colour's (1), or the texel's modulated (2).
    const u32 fa = u32(_mm_extract_epi16(_mm512_castsi512_si128(w.cflat), 3));
    w.blit_alpha = !p.colour.tcc ? 1u : tfx == 1 || fa == 0x80 ? 0u : 2u;
    w.flat_alpha = _mm512_set1_epi32(s32(fa << 24));
    w.alpha_mul = _mm512_set1_epi32(s32(fa));
    // Modulating by a flat 0x80 in every lane gives the texels back: kept texels are the source.
    w.ident = p.colour.ccol && _mm512_cmpneq_epi16_mask(w.cflat, _mm512_set1_epi16(0x80)) == 0;
    w.hta = w.htb = nullptr;
    w.hna = w.hnb = nullptr;
    w.mtex = nullptr;
    w.mnz = nullptr;
    w.otex = nullptr;
    w.onz = nullptr;
    if (memo) kept_row(r, w);
    if (LIN && !w.mtex) shared_lerps(r, w);
  }

  // The row's texel row (two for bilinear filtering, with the weight of the lower one), and its UV
  // or S and Q at the first group.
  GS_INLINE void texel_row(const Attr& a, const Attr& d, s32 k0, Line& w) const {
    w.ua = w.ub = w.fvrow = zero;
    w.rowa = w.rowb = 0;
    w.wlim = -1;
    w.s0 = _mm512_setzero_ps();
    w.iqflat = w.s0;
    if constexpr (TME) {
      s32 sv0;
      if constexpr (UV) {
        w.ua = steps64(a.us, d.us, k0);
        w.ub = steps64(a.us, d.us, k0 + 8);
        sv0 = s32(u32(u64(a.vs) >> 16));
      } else {
        w.s0 = _mm512_set1_ps(a.s);
        const __m512 q0 = _mm512_set1_ps(a.q), t0 = _mm512_set1_ps(a.t);
        w.iqflat = _mm512_div_ps(_mm512_set1_ps(1.0f), _mm512_add_ps(q0, p.dq));
        sv0 = _mm_cvtsi128_si32(_mm512_castsi512_si128(
            fixed16(_mm512_mul_ps(_mm512_mul_ps(_mm512_add_ps(t0, _mm512_mul_ps(p.dt, _mm512_setzero_ps())), w.iqflat), p.th))));
      }
      if constexpr (LIN) {
        sv0 = s32(u32(sv0) - 0x8000u);
        const s32 iv = sv0 >> 16;
        w.fvrow = _mm512_set1_epi16(s16(((sv0 >> 8) & 0xFF) << 7));
        w.rowa = wrap_v(iv) << p.lw;
        w.rowb = wrap_v(s32(u32(iv) + 1u)) << p.lw;
      } else {
        w.rowa = w.rowb = wrap_v(sv0 >> 16) << p.lw;
      }
      w.wlim = p.ntex - 32 - std::max(w.rowa, w.rowb);
    }
  }

  // The row's kept groups (replay), or where its groups are to be kept (record); a row that differs
  // from the one kept marks the memo stale.
  GS_INLINE void kept_row(const RowStart& r, Line& w) {
    MemoRow mr{r.x0, r.x1, coord_bits<UV>(r.a), 0, r.y};
    const u32 ng = u32(r.x1 - r.gx0 + 15) >> 4;
    if (record) {
      mr.group = u32(memo->tex.size());
      memo->rows.push_back(mr);
      memo->tex.resize(mr.group + ng);
      memo->nz.resize(mr.group + ng);
      w.otex = memo->tex.data() + mr.group;
      w.onz = memo->nz.data() + mr.group;
    } else if (mrow < memo->rows.size() && memo->rows[mrow].same(mr)) {
      w.mtex = memo->tex.data() + memo->rows[mrow].group;
      w.mnz = memo->nz.data() + memo->rows[mrow].group;
      ++mrow;
    } else {
      stale = true;
      ++mrow;
    }
  }

  // A bilinear row like the one before it takes its horizontal lerps from the scratch rows (see hkey).
  GS_INLINE void shared_lerps(const RowStart& r, Line& w) {
    HKey key{r.x0, 0, 0, 0};
    if constexpr (UV) {
      key.us = r.a.us;
    } else {
      std::memcpy(&key.s, &r.a.s, 4);
      std::memcpy(&key.q, &r.a.q, 4);
    }
    if (!(key == hkey)) {
      hkey = key;
      hrow[0] = hrow[1] = -1;
      hfill[0] = hfill[1] = 0;
    } else if (const u32 ng = u32(r.x1 - r.gx0 + 15) >> 4; ng <= kHGroups) {
      int ha = hrow[0] == w.rowa ? 0 : hrow[1] == w.rowa ? 1 : hrow[0] == w.rowb ? 1 : 0;
      if (hrow[ha] != w.rowa || hfill[ha] < ng) fill(w, ha, w.rowa, ng);
      int hb = hrow[0] == w.rowb ? 0 : hrow[1] == w.rowb ? 1 : 1 - ha;
      if (hrow[hb] != w.rowb || hfill[hb] < ng) fill(w, hb, w.rowb, ng);
      w.hta = g_hrows.v[ha];
      w.htb = g_hrows.v[hb];
      w.hna = g_hrows.nz[ha];
      w.hnb = g_hrows.nz[hb];
    }
  }

  // Fills scratch row h with texel row t's lerps from the groups it has on to the row's last (ng
  // groups), group by group as the row's loop steps.
  GS_INLINE void fill(const Line& w, int h, s32 t, u32 ng) {
    if (hrow[h] != t) hfill[h] = 0;
    hrow[h] = t;
    const u32 g0 = hfill[h];
    hfill[h] = std::max(g0, ng);
    __m512i k = _mm512_add_epi32(w.kv, _mm512_set1_epi32(s32(16 * g0))), pa = w.ua, pb = w.ub;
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
        su = fixed16(_mm512_mul_ps(_mm512_mul_ps(_mm512_add_ps(w.s0, _mm512_mul_ps(p.ds, kf)), w.iqflat), p.tw));
      }
      su = _mm512_sub_epi32(su, _mm512_set1_epi32(0x8000));
      const __m512i iu = _mm512_srai_epi32(su, 16);
      __m512i wu0, wu1;
      weights16(_mm512_and_si512(_mm512_srai_epi32(su, 8), _mm512_set1_epi32(0xFF)), &wu0, &wu1);
      const __m512i xa = wrap16(iu, p.uclamp, p.umsk, p.ufix, p.ulo, p.uhi);
      const __m512i xb = wrap16(_mm512_add_epi32(iu, _mm512_set1_epi32(1)), p.uclamp, p.umsk, p.ufix, p.ulo, p.uhi);
      g_hrows.nz[h][g] = hfilter16(p.tex, t, p.ntex - 32 - t, xa, xb, wu0, wu1, &g_hrows.v[h][2 * g], &g_hrows.v[h][2 * g + 1]);
    }
  }

  // A group's texels: tx0 and tx1 in 16-bit lanes, traw as read (point sampling), kept the kept
  // texels packed, nz the pixels whose texels are not all of alpha 0 (bilinear), and clear where
  // every live pixel's texels have alpha 0.
  struct Texels {
    __m512i tx0, tx1, traw, kept;
    u16 nz = 0;
    bool clear = false;
  };

  // Along the row the columns only grow or only shrink (unless they wrap, which the spread then
  // shows): the smallest is at an end lane. True when every column of x lies within span of it.
  GS_INLINE static bool window_base(__m512i x, s32 span, s32 wlim, s32* base) {
    const s32 b = std::min(_mm_cvtsi128_si32(_mm512_castsi512_si128(x)), _mm_extract_epi32(_mm512_extracti32x4_epi32(x, 3), 3));
    *base = b;
    const __m512i dd = _mm512_sub_epi32(x, _mm512_set1_epi32(b));
    return _mm512_cmp_epu32_mask(dd, _mm512_set1_epi32(span), _MM_CMPINT_LE) == 0xFFFF && b <= wlim;
  }

  // The texels of the group from gx, computed: the coordinates stepped, then point sampled or filtered.
  // A group's texel coordinate U (16.16) at the lanes' offsets kv: from the UV of its first eight
  // pixels and its last (ua, ub, stepped on to the next group here), or from S at the row's first
  // pixel (s0) and 1 / Q.
  GS_INLINE __m512i group_u(__m512i kv, __m512 s0, __m512 iq, __m512i& ua, __m512i& ub) const {
    if constexpr (UV) {
      const __m512i su = low_words16(_mm512_srli_epi64(ua, 16), _mm512_srli_epi64(ub, 16));
      ua = _mm512_add_epi64(ua, du16);
      ub = _mm512_add_epi64(ub, du16);
      return su;
    } else {
      const __m512 kf = _mm512_cvtepi32_ps(kv);
      return fixed16(_mm512_mul_ps(_mm512_mul_ps(_mm512_add_ps(s0, _mm512_mul_ps(p.ds, kf)), iq), p.tw));
    }
  }

  // A group's texel columns at U su.
  GS_INLINE PointCols point_cols(__m512i su) const {
    PointCols c;
    c.iu = wrap16(_mm512_srai_epi32(su, 16), p.uclamp, p.umsk, p.ufix, p.ulo, p.uhi);
    c.base = std::min(_mm_cvtsi128_si32(_mm512_castsi512_si128(c.iu)), _mm_extract_epi32(_mm512_extracti32x4_epi32(c.iu, 3), 3));
    c.dx = _mm512_sub_epi32(c.iu, _mm512_set1_epi32(c.base));
    c.near = _mm512_cmp_epu32_mask(c.dx, _mm512_set1_epi32(31), _MM_CMPINT_LE) == 0xFFFF;
    return c;
  }
  // The texels at columns c of the texel row at offset row: from a window of the row where the
  // columns lie within one (wlim bounds its start), else gathered.
  GS_INLINE __m512i point_fetch(const PointCols& c, s32 row, s32 wlim) const {
    if (c.near && c.base <= wlim) {
      const s32* win = p.tex + row + c.base;
      return _mm512_permutex2var_epi32(_mm512_loadu_si512(win), c.dx, _mm512_loadu_si512(win + 16));
    }
    return _mm512_i32gather_epi32(_mm512_add_epi32(_mm512_set1_epi32(row), c.iu), p.tex, 4);
  }
  // The texels at U su of the texel row at offset rowa, point sampled.
  GS_INLINE __m512i point_texels(__m512i su, s32 rowa, s32 wlim) const { return point_fetch(point_cols(su), rowa, wlim); }

  GS_INLINE void computed_texels(Line& w, __mmask16 live, Texels& x) const {
    __m512i su = group_u(w.kv, w.s0, w.iqflat, w.ua, w.ub);
    const s32* const tex = p.tex;
    if constexpr (!LIN) {
      const __m512i t = point_texels(su, w.rowa, w.wlim);
      x.traw = t;
      x.clear = clear_ok && !_mm512_mask_test_epi32_mask(live, t, alpha_bits);
      x.tx0 = _mm512_unpacklo_epi8(t, zero);
      x.tx1 = _mm512_unpackhi_epi8(t, zero);
    } else {
      const __m512i one = _mm512_set1_epi32(1);
      su = _mm512_sub_epi32(su, _mm512_set1_epi32(0x8000));
      const __m512i iu = _mm512_srai_epi32(su, 16);
      const __m512i fu = _mm512_and_si512(_mm512_srai_epi32(su, 8), _mm512_set1_epi32(0xFF));
      const __m512i xa = wrap16(iu, p.uclamp, p.umsk, p.ufix, p.ulo, p.uhi),
                    xb = wrap16(_mm512_add_epi32(iu, one), p.uclamp, p.umsk, p.ufix, p.ulo, p.uhi);
      __m512i ta, tb, tc, td;
      s32 b;
      if (_mm512_cmpeq_epi32_mask(xb, _mm512_add_epi32(xa, one)) == 0xFFFF && window_base(xa, 30, w.wlim, &b)) {
        const s32 *const pa = tex + w.rowa + b, *const pc = tex + w.rowb + b;
        const __m512i dx = _mm512_sub_epi32(xa, _mm512_set1_epi32(b)), dx1 = _mm512_add_epi32(dx, one);
        const __m512i wa0 = _mm512_loadu_si512(pa), wa1 = _mm512_loadu_si512(pa + 16);
        const __m512i wc0 = _mm512_loadu_si512(pc), wc1 = _mm512_loadu_si512(pc + 16);
        ta = _mm512_permutex2var_epi32(wa0, dx, wa1);
        tb = _mm512_permutex2var_epi32(wa0, dx1, wa1);
        tc = _mm512_permutex2var_epi32(wc0, dx, wc1);
        td = _mm512_permutex2var_epi32(wc0, dx1, wc1);
      } else {
        const __m512i ra = _mm512_set1_epi32(w.rowa), rb = _mm512_set1_epi32(w.rowb);
        ta = _mm512_i32gather_epi32(_mm512_add_epi32(ra, xa), tex, 4);
        tb = _mm512_i32gather_epi32(_mm512_add_epi32(ra, xb), tex, 4);
        tc = _mm512_i32gather_epi32(_mm512_add_epi32(rb, xa), tex, 4);
        td = _mm512_i32gather_epi32(_mm512_add_epi32(rb, xb), tex, 4);
      }
      // Four texels of alpha 0 filter to 0.
      x.nz = _mm512_test_epi32_mask(_mm512_or_si512(_mm512_ternarylogic_epi32(ta, tb, tc, 0xFE), td), alpha_bits);
      x.clear = clear_ok && (live & x.nz) == 0;
      if (!x.clear || w.otex) {
        __m512i wu0, wu1, top0, top1, bot0, bot1;
        weights16(fu, &wu0, &wu1);
        lerp_texels16(ta, tb, wu0, wu1, &top0, &top1);
        lerp_texels16(tc, td, wu0, wu1, &bot0, &bot1);
        x.tx0 = lerp32(top0, bot0, w.fvrow);
        x.tx1 = lerp32(top1, bot1, w.fvrow);
      }
    }
  }

  // The group's texels: kept, lerped from the scratch rows, or computed.
  GS_INLINE void texels(Line& w, s32 gx, __mmask16 live, Texels& x) const {
    x.tx0 = x.tx1 = x.traw = x.kept = zero;
    if (w.mtex) {
      const u32 g = u32(gx - w.gx0) >> 4;
      x.kept = _mm512_load_si512(w.mtex[g].b);
      x.clear = clear_ok && (live & w.mnz[g]) == 0;
      x.tx0 = _mm512_unpacklo_epi8(x.kept, zero);
      x.tx1 = _mm512_unpackhi_epi8(x.kept, zero);
    } else if (LIN && w.hta) {
      const u32 g = u32(gx - w.gx0) >> 4;
      x.nz = u16(w.hna[g] | w.hnb[g]);
      x.clear = clear_ok && (live & x.nz) == 0;
      if (!x.clear || w.otex) {
        x.tx0 = lerp32(w.hta[2 * g], w.htb[2 * g], w.fvrow);
        x.tx1 = lerp32(w.hta[2 * g + 1], w.htb[2 * g + 1], w.fvrow);
      }
    } else if constexpr (TME) {
      computed_texels(w, live, x);
    }
    if (w.otex) {
      const u32 g = u32(gx - w.gx0) >> 4;
      _mm512_store_si512(w.otex[g].b, _mm512_packus_epi16(x.tx0, x.tx1));
      w.onz[g] = x.nz;
    }
  }

  // A texture put down whole: the texels as they are, with the alpha the row's blit_alpha says.
  GS_INLINE void put_down(const RowStart& r, const Line& w, s32 gx, __mmask16 live, __m512i traw) const {
    if (w.blit_alpha == 1) {
      traw = _mm512_ternarylogic_epi32(traw, rgb_bits, w.flat_alpha, 0xEA);  // t & rgb | alpha
    } else if (w.blit_alpha == 2) {
      const __m512i am = _mm512_min_epu32(_mm512_srli_epi32(_mm512_mullo_epi32(_mm512_srli_epi32(traw, 24), w.alpha_mul), 7),
                                          _mm512_set1_epi32(255));
      traw = _mm512_ternarylogic_epi32(traw, rgb_bits, _mm512_slli_epi32(am, 24), 0xEA);
    }
    store_frame16(p.m32 + (elem(r.fr, u32(gx)) & ~15u), p.m32 + (elem(r.fr, u32(gx + 8)) & ~15u), live, w.rowbits, traw);
  }

  // The group of sixteen pixels from gx of row r.
  GS_INLINE void group(const RowStart& r, Line& w, s32 gx) const {
    u32* const m32 = p.m32;
    __mmask16 live = _mm512_cmp_epi32_mask(w.kv, zero, _MM_CMPINT_NLT) & _mm512_cmp_epi32_mask(w.kv, w.span_end, _MM_CMPINT_LT);
    // Depth.
    __m512i z = zero;
    DepthCols16<z16> dc;
    if constexpr (ZREAD || ZWRITE) {
      if (p.zconst) {
        z = w.zflat;
      } else {
        __m512i a = w.za, b = w.zb;
        if (w.zclamp) {
          a = _mm512_min_epi64(_mm512_max_epi64(a, zero), p.zmaxf);
          b = _mm512_min_epi64(_mm512_max_epi64(b, zero), p.zmaxf);
        }
        z = low_words16(_mm512_srli_epi64(a, 16), _mm512_srli_epi64(b, 16));
        w.za = _mm512_add_epi64(w.za, dz16);
        w.zb = _mm512_add_epi64(w.zb, dz16);
      }
      dc = DepthCols16<z16>::read(m32, r.zr, gx, r.x1, w.ridx);
      if constexpr (ZREAD) live &= dc.pass(z, p.zmax, p.zgequal);
    }
    Texels x;
    texels(w, gx, live, x);
    if (BLIT && w.blit) return put_down(r, w, gx, live, x.traw);
    if (x.clear) {
      // The frame's alpha of the live pixels alone (byte 3 of their words); their depth is not
      // written (the alpha test fails).
      if (!p.colour.ccol)
        for (int j = 0; j < 4; ++j) w.col[j] = _mm512_add_epi32(w.col[j], dcol16);
      store_alpha16(m32 + (elem(r.fr, u32(gx)) & ~15u), m32 + (elem(r.fr, u32(gx + 8)) & ~15u), live, w.rowbits, clear_alpha);
      return;
    }
    // The group's second column only where it holds pixels of the row (else the first, read
    // twice): the loop reads nothing outside the pages of the row's span.
    u32* const fca = m32 + (elem(r.fr, u32(gx)) & ~15u);
    u32* const fcb = m32 + (elem(r.fr, u32(gx + 8 < r.x1 ? gx + 8 : gx)) & ~15u);
    const __m512i frow = _mm512_permutex2var_epi32(_mm512_loadu_si512(fca), w.ridx, _mm512_loadu_si512(fcb));
    __mmask16 fmask, zmask;
    __m512i px;
    // Half the source over half the frame: every live pixel's source alpha is 0x40 (see half_ok).
    const __m512i cs = !half_ok            ? zero
                       : w.mtex && w.ident ? x.kept
                                           : _mm512_packus_epi16(tex_fn(0, true, x.tx0, w.cflat, c255), tex_fn(0, true, x.tx1, w.cflat, c255));
    if (half_ok && !_mm512_mask_cmpneq_epi32_mask(live, _mm512_and_si512(cs, alpha_bits), half_alpha)) {
      // floor((Cs + Cd) / 2): the rounded-up mean less the odd bit; the source's alpha.
      const __m512i mean = _mm512_sub_epi8(_mm512_avg_epu8(cs, frow), _mm512_ternarylogic_epi32(cs, frow, ones8, 0x28));
      px = _mm512_ternarylogic_epi32(mean, cs, alpha_bits, 0xD8);  // alpha_bits ? cs : mean
      fmask = zmask = live;
    } else {
      px = p.colour(w.col, dcol16, w.cflat, x.tx0, x.tx1, w.fog0, w.kv, frow, live, &fmask, &zmask);
    }
    store_frame16(fca, fcb, fmask, w.rowbits, px);
    if constexpr (ZWRITE) dc.store(zmask, w.rowbits, z, p.zmax);
  }

  // Whether flat_pairs takes the primitive: frame apart from depth, a colour flat along the rows and
  // no fog, a depth flat along them (or none), and no texture but one point sampled along a texel row.
  GS_INLINE bool flat_pairs_ok(const Setup& s) const {
    return !LIN && s.quad && p.colour.ccol && !p.colour.fog && (!(ZREAD || ZWRITE) || p.zconst) && !(BLIT && blit_fn);
  }

  // What the groups of each row of a pair step from: the lanes' offsets, S and 1 / Q or UV, the
  // texel row.
  struct PairLines {
    __m512i kv[2], ua[2], ub[2], cflat[2];
    __m512 s0[2], iq[2];
    s32 rowa[2], wlim[2];
    bool ident = true;
    // Untextured, the blend giving the frame's colour back ((A - B) C >> 7 is 0 in every colour
    // channel: A and B the same, or both of value 0, or C 0; D the frame's colour) and the alpha
    // test passed: each pixel writes the flat alpha alone (alpha_word), in byte 3 of its word.
    bool alpha_only = false;
    __m512i alpha_word;
  };
  GS_INLINE void pair_lines(const Setup& s, const RowPairIn& pr, const s32* x0, const s32* x1, s32 lo, const Attr& d,
                            PairLines& l) {
    for (u32 o = 0; o < 2; ++o) {
      RowStart r;
      r.y = pr.ye + s32(o);
      r.x0 = x0[o];
      r.x1 = x1[o];
      r.gx0 = lo;
      r.k0 = lo - x0[o];
      r.odd = o;
      r.a = o ? pr.ao : pr.ae;
      Line w;
      start(s, r, d, w);
      l.kv[o] = w.kv;
      l.ua[o] = w.ua;
      l.ub[o] = w.ub;
      l.cflat[o] = w.cflat;
      l.s0[o] = w.s0;
      l.iq[o] = w.iqflat;
      l.rowa[o] = w.rowa;
      l.wlim[o] = w.wlim;
      l.ident = l.ident && w.ident;
    }
    l.alpha_word = zero;
    if constexpr (!TME && (K & F_ABE)) {
      const Colour16<K, T, STD>& c = p.colour;
      const __m128i f = _mm512_castsi512_si128(l.cflat[0]);
      const u32 a = u32(_mm_extract_epi16(f, 3));
      const bool rgb0 = (_mm_movemask_epi8(_mm_cmpeq_epi16(f, _mm_setzero_si128())) & 0x3F) == 0x3F;
      // A blend input of value 0 in every colour channel: 0 itself, or a flat colour of black.
      const auto nil = [&](u32 sel) { return sel == 2 || (sel == 0 && rgb0); };
      const bool no_diff = c.ba == c.bb || (nil(c.ba) && nil(c.bb));
      const bool no_weight = (c.bc == 0 && a == 0) || (c.bc == 2 && s.fix == 0);
      l.alpha_only = c.bd == 1 && (no_diff || no_weight) && _mm512_cmpneq_epi16_mask(l.cflat[0], l.cflat[1]) == 0 &&
                     (!(K & F_ATE) || alpha_pass(c.atst, s32(a), s32(s.aref)));
      l.alpha_word = _mm512_set1_epi32(s32(a << 24));
    }
  }

  // The groups' texel columns kept for pairs alike along x (the same first pixel, first group, S and
  // Q: a sprite's), in g_cols, the first n of them worked out.
  struct KeptKey {
    u32 key[4] = {0, 0, 0, 0}, n = 0;
    bool valid = false;
  };
  // A pair whose groups take kept columns: they start again where it is not alike the pair before.
  GS_INLINE static void keep_columns(KeptKey& kk, s32 x0, s32 lo, const RowPairIn& pr) {
    const u32 key[4] = {u32(x0), u32(lo), bits_of(pr.ae.s), bits_of(pr.ae.q)};
    if (!kk.valid || std::memcmp(key, kk.key, sizeof key) != 0) {
      std::memcpy(kk.key, key, sizeof key);
      kk.valid = true;
      kk.n = 0;
    }
  }

  // The raw texels of group gi of both rows (live: their pixels); share: both rows' texels at the
  // same columns, worked out once (or kept from a pair before where keep).
  GS_INLINE void pair_group_texels(PairLines& l, bool share, bool keep, KeptKey& kk, u32 gi, const u32* live,
                                   __m512i* raw) const {
    if (!share) {
      for (u32 o = 0; o < 2; ++o) {
        const __m512i su = group_u(l.kv[o], l.s0[o], l.iq[o], l.ua[o], l.ub[o]);
        if (live[o]) raw[o] = point_texels(su, l.rowa[o], l.wlim[o]);
      }
      return;
    }
    PointCols c;
    if (keep && gi < kk.n) {
      c = g_cols.c[gi];
    } else {
      c = point_cols(group_u(l.kv[0], l.s0[0], l.iq[0], l.ua[0], l.ub[0]));
      if (keep && gi == kk.n && gi < kHGroups) {
        g_cols.c[gi] = c;
        kk.n = gi + 1;
      }
    }
    if (live[0]) raw[0] = point_fetch(c, l.rowa[0], l.wlim[0]);
    if (live[1]) raw[1] = live[0] && l.rowa[1] == l.rowa[0] ? raw[0] : point_fetch(c, l.rowa[1], l.wlim[1]);
  }

  // Asks for the frame's (and depth's) columns of group k of the pair below (at its pages fpage and
  // zpage): a frame and its depth buffer are seldom in the cache, and the processor's prefetchers do
  // not follow a pair's columns, which lie blocks or pages apart.
  GS_INLINE void ask_next(const u32* m32, const PairCols& next, u32 fpage, u32 zpage, u32 k) const {
    _mm_prefetch(reinterpret_cast<const char*>(m32 + fpage + next.foff[2 * k]), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(m32 + fpage + next.foff[2 * k + 1]), _MM_HINT_T0);
    if constexpr (ZREAD || ZWRITE) {
      _mm_prefetch(reinterpret_cast<const char*>(m32 + zpage + next.zoff[z16 ? k : 2 * k]), _MM_HINT_T0);
      if (!z16) _mm_prefetch(reinterpret_cast<const char*>(m32 + zpage + next.zoff[2 * k + 1]), _MM_HINT_T0);
    }
  }

  // The depth columns of group k (zc, read into zl) and the pixels of m that pass the depth test of
  // zv, by frame column: in 16-bit depth one column holds both, pixels g .. g + 7 in the low halves of
  // its words and g + 8 .. g + 15 in the high ones.
  GS_INLINE void pair_depth_test(u32* m32, const PairCols& cols, u32 zpage, u32 k, __m512i zv, u32** zc, __m512i* zl,
                                 __mmask16* m) const {
    if constexpr (z16) {
      zc[0] = zc[1] = m32 + zpage + cols.zoff[k];
      zl[0] = zl[1] = _mm512_loadu_si512(zc[0]);
      if constexpr (ZREAD) {
        const u32 pass = p.zgequal ? _mm512_cmple_epu16_mask(zl[0], zv) : _mm512_cmplt_epu16_mask(zl[0], zv);
        m[0] &= __mmask16(_pext_u32(pass, 0x55555555u));
        m[1] &= __mmask16(_pext_u32(pass, 0xAAAAAAAAu));
      }
    } else {
      for (u32 c = 0; c < 2; ++c) {
        zc[c] = m32 + zpage + cols.zoff[2 * k + c];
        zl[c] = _mm512_loadu_si512(zc[c]);
        if constexpr (ZREAD) {
          const __m512i zd = _mm512_and_si512(zl[c], p.zmax);
          m[c] &= p.zgequal ? _mm512_cmple_epu32_mask(zd, zv) : _mm512_cmplt_epu32_mask(zd, zv);
        }
      }
    }
  }

  // Writes zv to the depth columns zc (read as zl) at the pixels of zm, by frame column.
  GS_INLINE void pair_depth_write(u32* const* zc, const __m512i* zl, const __mmask16* zm, __m512i zv) const {
    if constexpr (z16) {
      const u32 zw = _pdep_u32(zm[0], 0x55555555u) | _pdep_u32(zm[1], 0xAAAAAAAAu);
      if (zw) _mm512_mask_storeu_epi16(zc[0], zw, zv);
    } else {
      for (u32 c = 0; c < 2; ++c)
        if (zm[c]) _mm512_mask_storeu_epi32(zc[c], zm[c], _mm512_or_si512(_mm512_andnot_si512(p.zmax, zl[c]), zv));
    }
  }

  // The rows two at a time, an even row and the odd one below it, sixteen pixels of both a block (as
  // kept_pairs takes them): each of its two frame columns and its depth column (two in 32-bit depth)
  // is read and written once, with no permutation of the frame's or the depth's words. Each row's
  // texels are fetched by its groups of sixteen as group fetches them and laid out as a column holds
  // its pixels; then each pixel takes the depth test, and the frame's alpha alone (texels all of alpha
  // 0), the mean of source and frame (source alpha 0x40) or the colour stage, as group gives it.
  void flat_pairs(const Setup& s, const Row* rows, u32 nrows, const Attr& d) {
    u32* const m32 = p.m32;
    const BufferRows fb(s.fpsm, s.fbp, s.fbw), zb(s.zpsm, s.zbp, s.zbw);
    constexpr bool Z = ZREAD || ZWRITE;
    // Word w of a column holds pixel 2 (w >> 2) + (w & 1) of its eight, of the even row where
    // (w >> 1) & 1 is 0: from the even row's group (lanes 0 .. 15) or the odd row's (16 .. 31).
    const __m512i col_a = _mm512_setr_epi32(0, 1, 16, 17, 2, 3, 18, 19, 4, 5, 20, 21, 6, 7, 22, 23);
    const __m512i col_b = _mm512_add_epi32(col_a, _mm512_set1_epi32(8));
    KeptKey kk;
    for (u32 ri = 0; ri < nrows;) {
      RowPairIn pr;
      if (!next_pair(s, rows, nrows, ri, d, pr)) continue;
      const bool have_e = pr.ex0 < pr.ex1, have_o = pr.ox0 < pr.ox1;
      // An empty row takes the other's span for its start (no pixel of it is live).
      const s32 x0[2] = {have_e ? pr.ex0 : pr.ox0, have_o ? pr.ox0 : pr.ex0};
      const s32 x1[2] = {have_e ? pr.ex1 : pr.ox1, have_o ? pr.ox1 : pr.ex1};
      const s32 lo = std::min(x0[0], x0[1]) & ~15, hi = std::max(x1[0], x1[1]);
      const RowAddr fr = fb.at(u32(pr.ye));
      RowAddr zr{};
      if (Z) zr = zb.at(u32(pr.ye));
      PairLines l;
      pair_lines(s, pr, x0, x1, lo, d, l);
      const __m512i zv = Z ? pair_depths(flat_depth(s, pr.ae.z), flat_depth(s, pr.ao.z), z16) : zero;
      const PairCols cols(fr, Z ? &zr : nullptr, z16);
      // The two rows' texels lie at the same columns where they start at the same pixel with the
      // same U (a sprite's rows, or a flat quad's with an upright left edge; an empty row takes the
      // other's start).
      bool share = x0[0] == x0[1];
      if constexpr (UV) {
        share = share && pr.ae.us == pr.ao.us;
      } else {
        share = share && bits_of(pr.ae.s) == bits_of(pr.ao.s) && bits_of(pr.ae.q) == bits_of(pr.ao.q);
      }
      // Pairs alike along x (the same first pixel, S and Q: a sprite's) share their groups' texel
      // columns under S and Q, kept from the first pair that reaches a group (UV steps its
      // columns cheaply: there each pair works them out).
      const bool keep = !UV && share;
      if (keep) keep_columns(kk, x0[0], lo, pr);
      // The columns of the pair below at each group are asked for as the group is drawn.
      const RowAddr fn = fb.at(u32(pr.ye + 2));
      RowAddr zn{};
      if (Z) zn = zb.at(u32(pr.ye + 2));
      const PairCols next(fn, Z ? &zn : nullptr, z16);
      for (s32 pg = lo & ~63; pg < hi; pg += 64) {
        const u32 fpage = PairCols::page(fr, pg, false), zpage = Z ? PairCols::page(zr, pg, z16) : 0;
        const u32 fnpage = PairCols::page(fn, pg, false), znpage = Z ? PairCols::page(zn, pg, z16) : 0;
        for (u32 k = (u32(std::max(pg, lo)) & 63) >> 4; k < 4; ++k) {
          const s32 g = pg + s32(16 * k);
          if (g >= hi) break;
          const u32 live[2] = {have_e ? span_bits16(x0[0], x1[0], g) : 0u, have_o ? span_bits16(x0[1], x1[1], g) : 0u};
          // The live words of the frame's columns of pixels g .. g + 7 and g + 8 .. g + 15.
          __mmask16 m[2] = {__mmask16(_pdep_u32(live[0] & 0xFFu, 0x3333u) | _pdep_u32(live[1] & 0xFFu, 0xCCCCu)),
                            __mmask16(_pdep_u32(live[0] >> 8, 0x3333u) | _pdep_u32(live[1] >> 8, 0xCCCCu))};
          ask_next(m32, next, fnpage, znpage, k);
          __m512i t[2] = {zero, zero};
          if constexpr (TME) {
            __m512i raw[2] = {zero, zero};
            pair_group_texels(l, share, keep, kk, u32(g - lo) >> 4, live, raw);
            t[0] = _mm512_permutex2var_epi32(raw[0], col_a, raw[1]);
            t[1] = _mm512_permutex2var_epi32(raw[0], col_b, raw[1]);
          }
          for (u32 o = 0; o < 2; ++o) l.kv[o] = _mm512_add_epi32(l.kv[o], sixteen);
          u32* zc[2] = {nullptr, nullptr};
          __m512i zl[2] = {zero, zero};
          if constexpr (Z) pair_depth_test(m32, cols, zpage, k, zv, zc, zl, m);
          __mmask16 zm[2] = {0, 0};
          for (u32 c = 0; c < 2; ++c) {
            if (!m[c]) continue;
            u32* const fc = m32 + fpage + cols.foff[2 * k + c];
            if (clear_ok && !_mm512_mask_test_epi32_mask(m[c], t[c], alpha_bits)) {
              // The frame's alpha alone; no depth written (the alpha test fails).
              _mm512_mask_storeu_epi8(fc, _pdep_u64(m[c], 0x8888888888888888ull), clear_alpha);
              continue;
            }
            if (!TME && l.alpha_only) {
              // The flat alpha alone; depth written.
              _mm512_mask_storeu_epi8(fc, _pdep_u64(m[c], 0x8888888888888888ull), l.alpha_word);
              zm[c] = m[c];
              continue;
            }
            const __m512i fw = _mm512_loadu_si512(fc);
            const __m512i tx0 = _mm512_unpacklo_epi8(t[c], zero), tx1 = _mm512_unpackhi_epi8(t[c], zero);
            // Half the source over half the frame where every live pixel's source alpha is 0x40.
            __m512i cs = zero;
            bool mean = false;
            if (half_ok) {
              cs = l.ident ? t[c]
                         : _mm512_packus_epi16(tex_fn(0, true, tx0, l.cflat[0], c255), tex_fn(0, true, tx1, l.cflat[1], c255));
              mean = !_mm512_mask_cmpneq_epi32_mask(m[c], _mm512_and_si512(cs, alpha_bits), half_alpha);
            }
            __mmask16 fm = m[c];
            __m512i px;
            if (mean) {
              const __m512i avg = _mm512_sub_epi8(_mm512_avg_epu8(cs, fw), _mm512_ternarylogic_epi32(cs, fw, ones8, 0x28));
              px = _mm512_ternarylogic_epi32(avg, cs, alpha_bits, 0xD8);  // alpha_bits ? cs : avg
              zm[c] = m[c];
            } else {
              // The even row's pixels are words (0, 1, 4, 5, ...) of a column, the colour stage's first
              // colour; the odd row's its second.
              px = p.colour.after_colours(l.cflat[0], l.cflat[1], tx0, tx1, zero, zero, fw, m[c], &fm, &zm[c]);
            }
            if (fm) _mm512_mask_storeu_epi32(fc, fm, px);
          }
          if constexpr (ZWRITE) pair_depth_write(zc, zl, zm, zv);
        }
      }
    }
  }
};

template <u32 K, u32 T, u32 M, bool STD>
void wide16_rows(const Setup& s, const Row* rows, u32 nrows, const Attr& d) {
  constexpr bool UV = T == T_UV_POINT || T == T_UV_LINEAR, LIN = T == T_UV_LINEAR || T == T_ST_LINEAR;
  Rows16<K, T, M, STD> q(s, d);
  q.memo = LIN ? memo_begin<UV>(s, rows, nrows, d, &q.record) : nullptr;
  if constexpr (STD && LIN) {
    if (q.memo && !q.record && q.half_ok && q.p.zconst && kept_pairs<K, T, M>(s, *q.memo, rows, nrows, d, q.p, q.clear_ok))
      return;
  }
  if constexpr (!LIN) {
    if (q.flat_pairs_ok(s)) return q.flat_pairs(s, rows, nrows, d);
  }
  each_row<K, T, M>(s, rows, nrows, d, [&](const RowStart& r) __attribute__((always_inline)) {
    typename Rows16<K, T, M, STD>::Line w;
    q.start(s, r, d, w);
    for (s32 gx = r.gx0; gx < r.x1; gx += 16, w.kv = _mm512_add_epi32(w.kv, q.sixteen)) q.group(r, w, gx);
  });
  if (q.memo && !q.record && (q.stale || q.mrow != q.memo->rows.size())) memo_drop(q.memo);
}
