// The sixteen-pixel row loop of the AVX-512 build (wide16_rows).
// (A part of gs_span8.cpp, which includes it inside its namespaces, once for AVX2 and once, as
// gs_span8x.cpp, for AVX-512: it is not a header of its own.)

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
