// Filtered texels kept across frames for the sixteen-pixel loop (FilterMemo), and the kept rows
// drawn two at a time (kept_pairs).
// (A part of gs_span8.cpp, which includes it inside its namespaces, once for AVX2 and once, as
// gs_span8x.cpp, for AVX-512: it is not a header of its own.)

// Filtered texels kept across frames. A screen draws the same large pictures frame after frame (a
// title's layers, a menu's backdrop), filtering every texel pair again; here the bilinear rows of a
// large primitive keep, group by group, the filtered texels (packed to bytes: the lerps lie between
// two texel bytes) and the mask of pixels whose texels are not all of alpha 0, and a later call
// with the same texels, the same texture state and steps, and rows starting at the same pixels with
// the same texture coordinates takes them instead of filtering. The texels' version (see TexEntry)
// names their contents; each row is checked against the one kept before its groups are used, so a
// row that differs is filtered as ever. A primitive is kept the second time it is seen, so pictures
// that move every frame pay only the look-up.
struct MemoPrim {
  u64 version = 0;
  s32 w = 0, h = 0;
  Wrap wu, wv;
  u32 tw = 0, th = 0, uv = 0;
  CoordBits step;
  bool operator==(const MemoPrim&) const = default;
};
struct MemoRow {
  s32 x0, x1;
  CoordBits at;
  u32 group;  // its first group in FilterMemo::tex
  s32 y;
  bool same(const MemoRow& o) const { return y == o.y && x0 == o.x0 && x1 == o.x1 && at == o.at; }
};
struct alignas(64) Packed64 {
  u8 b[64];
};
// The kept texels of two rows (an even one and the odd one below it) laid out as the frame's
// columns hold them, for the loop that takes both rows a column at once (kept_pairs): a block is
// sixteen pixels from a multiple of 16, its columns A (pixels 0 .. 7) and B (8 .. 15), each word
// the kept texel of the pixel the frame's column holds there. By word of each column: the pixels of
// the rows (live), those whose texels are not all of alpha 0 (nz), those whose kept alpha is 0x40
// (half).
struct PairMasks {
  u16 live[2], nz[2], half[2];
};
struct MemoPair {
  s32 ye, bx0;      // the even row; the first block's first pixel
  s32 re, ro;       // the even and the odd row in FilterMemo::rows, -1 when absent
  u32 nb, first;    // its blocks, from FilterMemo::pmask[first] (texels from ptex[2 first])
};
struct FilterMemo {
  MemoPrim key;
  u64 hash = 0;  // its key in FilterMemos::kept
  u64 used = 0;
  std::vector<MemoRow> rows;
  std::vector<Packed64> tex;
  std::vector<u16> nz;
  // The same texels by row pairs, made the first time a replay can take them: 0 not yet, 1 made,
  // 2 not to be made (no room).
  u8 paired = 0;
  std::vector<MemoPair> pairs;
  std::vector<Packed64> ptex;
  std::vector<PairMasks> pmask;
};
// The bytes a kept call holds, as the bound on them counts.
size_t memo_bytes(const FilterMemo& f) { return (f.tex.capacity() + f.ptex.capacity()) * sizeof(Packed64); }
constexpr u32 kMemoMinPixels = 1024;             // smaller calls filter in less than a look-up
constexpr size_t kMemoBytes = size_t(48) << 20;  // the bytes of kept groups at most
constexpr size_t kMemoSeen = 4096;               // calls seen once, by hash, at most
struct FilterMemos {
  std::unordered_map<u64, FilterMemo> kept;  // by the hash of the call's state and rows
  std::unordered_set<u64> seen;              // calls seen once, by hash
  size_t bytes = 0;
  u64 clock = 0;
};
thread_local FilterMemos g_memos;

GS_INLINE u64 memo_mix(u64 h, u64 v) {
  h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
  return h * 0xFF51AFD7ED558CCDull;
}

// Drops the calls least lately used but keep until need more bytes can be kept, if they can.
bool memo_room(size_t need, const FilterMemo* keep) {
  FilterMemos& m = g_memos;
  while (m.bytes + need > kMemoBytes) {
    auto old = m.kept.end();
    for (auto it = m.kept.begin(); it != m.kept.end(); ++it)
      if (&it->second != keep && (old == m.kept.end() || it->second.used < old->second.used)) old = it;
    if (old == m.kept.end()) return false;
    m.bytes -= memo_bytes(old->second);
    m.kept.erase(old);
  }
  return true;
}

// The kept texels for a call of wide16_rows (replay), a slot to keep them in (record), or neither.
template <bool UV>
FilterMemo* memo_begin(const Setup& s, const Row* rows, u32 nrows, const Attr& d, bool* record) {
  *record = false;
  const Level& L = s.lv[0];
  if (reference_path || !L.version) return nullptr;
  MemoPrim k;
  k.version = *L.version;
  k.w = s32(L.w);
  k.h = s32(L.h);
  k.wu = L.wu;
  k.wv = L.wv;
  k.tw = bits_of(s.tw);
  k.th = bits_of(s.th);
  k.uv = UV;
  k.step = coord_bits<UV>(d);
  u64 h = memo_mix(memo_mix(memo_mix(k.version, u64(k.step.s) | u64(k.step.q) << 32), u64(k.step.us)), u64(k.w) << 32 | u32(k.h));
  u64 px = 0;
  for (u32 i = 0; i < nrows; ++i) {
    const Row& r = rows[i];
    px += u64(std::max(r.x1 - r.x0, 0));
    h = memo_mix(h, u64(u32(r.y)) << 32 | u32(r.x0));
    h = memo_mix(h, UV ? u64(r.a.us) ^ u64(r.a.vs) << 1 : u64(bits_of(r.a.s)) << 32 | bits_of(r.a.q));
    if constexpr (!UV) h = memo_mix(h, u64(u32(r.x1)) << 32 | bits_of(r.a.t));
    else h = memo_mix(h, u64(u32(r.x1)));
  }
  if (px < kMemoMinPixels) return nullptr;
  FilterMemos& m = g_memos;
  ++m.clock;
  if (auto it = m.kept.find(h); it != m.kept.end()) {
    if (it->second.key == k) {
      it->second.used = m.clock;
      return &it->second;
    }
  } else if (!m.seen.contains(h)) {
    if (m.seen.size() >= kMemoSeen) m.seen.clear();
    m.seen.insert(h);
    return nullptr;
  }
  // Kept from now on: the calls least lately used make room, by the groups this one may keep.
  u64 groups = 0;
  for (u32 i = 0; i < nrows; ++i) groups += u64(std::max(rows[i].x1 - (rows[i].x0 & ~7), 0) + 15) >> 4;
  const size_t need = groups * sizeof(Packed64);
  if (need > kMemoBytes) return nullptr;
  m.seen.erase(h);
  if (auto it = m.kept.find(h); it != m.kept.end()) {
    m.bytes -= memo_bytes(it->second);
    m.kept.erase(it);
  }
  memo_room(need, nullptr);
  FilterMemo& f = m.kept[h];
  f.key = k;
  f.hash = h;
  f.used = m.clock;
  f.tex.reserve(groups);
  f.nz.reserve(groups);
  m.bytes += memo_bytes(f);
  *record = true;
  return &f;
}

// A kept call whose rows did not all match is dropped: the next one like it is seen afresh.
void memo_drop(const FilterMemo* f) {
  FilterMemos& m = g_memos;
  m.bytes -= memo_bytes(*f);
  m.kept.erase(f->hash);
}

// Lays out the kept texels of f by row pairs (see PairMasks), when the bound on kept bytes leaves
// room for them.
void memo_pairs(FilterMemo& f) {
  FilterMemos& m = g_memos;
  f.paired = 2;
  // The pairs and their blocks first, then the room for them.
  std::vector<MemoPair> pairs;
  u32 blocks = 0;
  const s32 n = s32(f.rows.size());
  for (s32 i = 0; i < n;) {
    MemoPair p{0, 0, -1, -1, 0, blocks};
    if (f.rows[size_t(i)].y & 1) {
      p.ro = i++;
    } else {
      p.re = i++;
      if (i < n && f.rows[size_t(i)].y == f.rows[size_t(p.re)].y + 1) p.ro = i++;
    }
    p.ye = p.re >= 0 ? f.rows[size_t(p.re)].y : f.rows[size_t(p.ro)].y - 1;
    s32 lo = INT32_MAX, hi = INT32_MIN;
    for (const s32 ri : {p.re, p.ro})
      if (ri >= 0) {
        lo = std::min(lo, f.rows[size_t(ri)].x0);
        hi = std::max(hi, f.rows[size_t(ri)].x1);
      }
    p.bx0 = lo & ~15;
    p.nb = u32(hi - p.bx0 + 15) >> 4;
    blocks += p.nb;
    pairs.push_back(p);
  }
  if (!memo_room(2 * size_t(blocks) * sizeof(Packed64), &f)) return;
  f.pairs = std::move(pairs);
  f.ptex.assign(2 * size_t(blocks), Packed64{});
  f.pmask.assign(blocks, PairMasks{});
  for (const MemoPair& p : f.pairs) {
    for (u32 b = 0; b < p.nb; ++b) {
      PairMasks& pm = f.pmask[p.first + b];
      for (u32 c = 0; c < 2; ++c) {
        Packed64& out = f.ptex[2 * (p.first + b) + c];
        for (u32 w = 0; w < 16; ++w) {
          // Word w of a column: pixel 2 (w >> 2) + (w & 1) of the even row ((w >> 1) & 1 = 0) or the odd.
          const s32 ri = (w >> 1) & 1 ? p.ro : p.re;
          if (ri < 0) continue;
          const MemoRow& r = f.rows[size_t(ri)];
          const s32 x = p.bx0 + s32(16 * b + 8 * c + (w >> 2) * 2 + (w & 1));
          if (x < r.x0 || x >= r.x1) continue;
          const u32 k = u32(x - (r.x0 & ~7)), g = r.group + (k >> 4), lane = k & 15;
          std::memcpy(out.b + 4 * w, f.tex[g].b + 4 * lane, 4);
          pm.live[c] |= u16(1u << w);
          if (f.nz[g] >> lane & 1) pm.nz[c] |= u16(1u << w);
          if (out.b[4 * w + 3] == 0x40) pm.half[c] |= u16(1u << w);
        }
      }
    }
  }
  m.bytes += f.ptex.capacity() * sizeof(Packed64);
  f.paired = 1;
}

// Kept rows of the standard state under one flat colour and a flat depth, two rows at a time (as
// alpha_zero_pairs16 takes them): each block of sixteen pixels of both rows reads the frame's two
// columns and the depth's (one in 16-bit depth, two in 32-bit) whole and writes them back masked to
// the words of its pixels, with no permutation, the kept texels being laid out as the columns are (see
// memo_pairs). Each pixel takes its depth test, then the frame's alpha alone (texels all of alpha 0),
// the mean of source and frame (source alpha 0x40) or the colour stage, as the sixteen-pixel loop
// gives it. False, with nothing drawn, when a row differs from the kept one (or lies where frame and
// depth may share pages), the rows' colours differ, or there is no room for the layout.
template <u32 K, u32 T, u32 M>
bool kept_pairs(const Setup& s, FilterMemo& f, const Row* rows, u32 nrows, const Attr& d, const Prim16<K, T, M, true>& p,
                bool clear_ok) {
  constexpr bool UV = T == T_UV_LINEAR, z16 = M & W_Z16;
  static_assert((K & F_ZREAD) && (K & F_ZWRITE));
  static thread_local std::vector<u32> zrow;  // each kept row's flat depth
  zrow.resize(f.rows.size());
  u32 mrow = 0;
  Attr a0{};  // the first row's colour
  for (u32 i = 0; i < nrows; ++i) {
    RowStart r;
    const RowGo go = row_start(s, rows[i], d, z16 ? 2 : 4, s.quad, r);
    if (go == RowGo::Skip) continue;
    if (go == RowGo::General || mrow >= f.rows.size()) return false;
    const MemoRow& k = f.rows[mrow];
    if (!k.same(MemoRow{r.x0, r.x1, coord_bits<UV>(r.a), 0, r.y})) return false;
    if (mrow == 0) a0 = r.a;
    if ((r.a.r ^ a0.r) >> 16 || (r.a.g ^ a0.g) >> 16 || (r.a.b ^ a0.b) >> 16 || (r.a.a ^ a0.a) >> 16) return false;
    zrow[mrow++] = flat_depth(s, r.a.z);
  }
  if (mrow != f.rows.size()) return false;
  if (f.paired == 0) memo_pairs(f);
  if (f.paired != 1) return false;

  u32* const m32 = p.m32;
  const auto& colour = p.colour;
  const __m512i zero = _mm512_setzero_si512(), zmax = p.zmax, alpha_bits = _mm512_set1_epi32(s32(0xFF000000u));
  const __m512i ones8 = _mm512_set1_epi8(1);
  const __m512i clear_alpha = _mm512_set1_epi32(s32(s.fba << 24)), half_alpha = _mm512_set1_epi32(0x40000000);
  // The flat colour in 16-bit lanes R, G, B, A as the sixteen-pixel loop makes it; 0x80 in every lane
  // gives the texels back, so that the kept texels are the source.
  const __m512i acol = _mm512_setr_epi32(a0.r, a0.g, a0.b, a0.a, a0.r, a0.g, a0.b, a0.a, a0.r, a0.g, a0.b, a0.a, a0.r, a0.g, a0.b, a0.a);
  const __m512i c255 = colour.c255;
  const __m512i cflat = _mm512_min_epu16(_mm512_packus_epi32(_mm512_srai_epi32(acol, 16), _mm512_srai_epi32(acol, 16)), c255);
  const bool ident = _mm512_cmpneq_epi16_mask(cflat, _mm512_set1_epi16(0x80)) == 0;
  const bool zgequal = p.zgequal;
  __m512i col[4] = {zero, zero, zero, zero};
  for (const MemoPair& pr : f.pairs) {
    const RowAddr fr = row_addr(s.fpsm, s.fbp, s.fbw, u32(pr.ye)), zr = row_addr(s.zpsm, s.zbp, s.zbw, u32(pr.ye));
    const __m512i zv = pair_depths(pr.re >= 0 ? zrow[size_t(pr.re)] : 0, pr.ro >= 0 ? zrow[size_t(pr.ro)] : 0, z16);
    const PairCols cols(fr, &zr, z16);
    const u32 *const foff = cols.foff, *const zoff = cols.zoff;
    const PairMasks* const pm = f.pmask.data() + pr.first;
    const Packed64* const kt = f.ptex.data() + 2 * size_t(pr.first);
    const s32 hi = pr.bx0 + s32(16 * pr.nb);
    for (s32 pg = pr.bx0 & ~63; pg < hi; pg += 64) {
      const u32 fpage = PairCols::page(fr, pg, false), zpage = PairCols::page(zr, pg, z16);
      for (u32 k = (u32(std::max(pg, pr.bx0)) & 63) >> 4; k < 4; ++k) {
        const s32 g = pg + s32(16 * k);
        if (g >= hi) break;
        const u32 b = u32(g - pr.bx0) >> 4;
        u32* const fc[2] = {m32 + fpage + foff[2 * k], m32 + fpage + foff[2 * k + 1]};
        // The pixels that pass the depth test, by column: in 16-bit depth one column holds both, pixels
        // g .. g + 7 in the low halves of its words and g + 8 .. g + 15 in the high ones.
        __mmask16 m[2] = {pm[b].live[0], pm[b].live[1]};
        u32* zc[2];
        __m512i zl[2];
        if constexpr (z16) {
          zc[0] = zc[1] = m32 + zpage + zoff[k];
          zl[0] = zl[1] = _mm512_loadu_si512(zc[0]);
          const u32 pass = zgequal ? _mm512_cmple_epu16_mask(zl[0], zv) : _mm512_cmplt_epu16_mask(zl[0], zv);
          m[0] &= __mmask16(_pext_u32(pass, 0x55555555u));
          m[1] &= __mmask16(_pext_u32(pass, 0xAAAAAAAAu));
        } else {
          for (u32 c = 0; c < 2; ++c) {
            zc[c] = m32 + zpage + zoff[2 * k + c];
            zl[c] = _mm512_loadu_si512(zc[c]);
            const __m512i zd = _mm512_and_si512(zl[c], zmax);
            m[c] &= zgequal ? _mm512_cmple_epu32_mask(zd, zv) : _mm512_cmplt_epu32_mask(zd, zv);
          }
        }
        if (!(m[0] | m[1])) continue;
        if (clear_ok && !((m[0] & pm[b].nz[0]) | (m[1] & pm[b].nz[1]))) {
          for (u32 c = 0; c < 2; ++c)
            if (m[c]) _mm512_mask_storeu_epi8(fc[c], _pdep_u64(m[c], 0x8888888888888888ull), clear_alpha);
          continue;
        }
        __mmask16 zm[2] = {0, 0};
        for (u32 c = 0; c < 2; ++c) {
          if (!m[c]) continue;
          const __m512i kept = _mm512_load_si512(kt[2 * b + c].b), fw = _mm512_loadu_si512(fc[c]);
          // The source, and whether every pixel's alpha is 0x40 (the mean).
          __m512i cs = kept;
          bool mean;
          if (ident) {
            mean = !(m[c] & ~pm[b].half[c]);
          } else {
            cs = _mm512_packus_epi16(tex_fn(0, true, _mm512_unpacklo_epi8(kept, zero), cflat, c255),
                                     tex_fn(0, true, _mm512_unpackhi_epi8(kept, zero), cflat, c255));
            mean = !_mm512_mask_cmpneq_epi32_mask(m[c], _mm512_and_si512(cs, alpha_bits), half_alpha);
          }
          __mmask16 fm = m[c];
          zm[c] = m[c];
          __m512i px;
          if (mean) {
            const __m512i avg = _mm512_sub_epi8(_mm512_avg_epu8(cs, fw), _mm512_ternarylogic_epi32(cs, fw, ones8, 0x28));
            px = _mm512_ternarylogic_epi32(avg, cs, alpha_bits, 0xD8);  // alpha_bits ? cs : avg
          } else {
            // The colour stage is the same lane by lane under a flat colour without fog.
            px = colour(col, zero, cflat, _mm512_unpacklo_epi8(kept, zero), _mm512_unpackhi_epi8(kept, zero), zero, zero, fw,
                        m[c], &fm, &zm[c]);
          }
          if (fm) _mm512_mask_storeu_epi32(fc[c], fm, px);
        }
        if constexpr (z16) {
          const u32 w = _pdep_u32(zm[0], 0x55555555u) | _pdep_u32(zm[1], 0xAAAAAAAAu);
          if (w) _mm512_mask_storeu_epi16(zc[0], w, zv);
        } else {
          for (u32 c = 0; c < 2; ++c)
            if (zm[c]) _mm512_mask_storeu_epi32(zc[c], zm[c], _mm512_or_si512(_mm512_andnot_si512(zmax, zl[c]), zv));
        }
      }
    }
  }
  return true;
}
