// Rows of source alpha 0 whose frame's alpha alone is written, sixteen pixels a pass
// (alpha_zero_pairs16, alpha_zero_rows16).
// (A part of gs_span8.cpp, which includes it inside its namespaces, once for AVX2 and once, as
// gs_span8x.cpp, for AVX-512: it is not a header of its own.)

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
        const u32 zea = elem(zr, u32(gx)), zeb = elem(zr, u32(gx + 8 < x1 ? gx + 8 : gx));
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
