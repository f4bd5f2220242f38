// Rows of source alpha 0 whose frame's alpha alone is written (alpha_zero_rows8), eight pixels a pass.
// (A part of gs_span8.cpp, which includes it inside its namespaces, once for AVX2 and once, as
// gs_span8x.cpp, for AVX-512: it is not a header of its own.)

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
