// The vertices of the 3D programs' PATH1 packets (PACKED ST, RGBAQ, XYZF2 each loop) built two at a
// time in AVX2, the same records as gs_write_packed_vertices builds one at a time (gs.cpp): each
// half of a register holds one vertex's quadword, and every step below is the plain build's step on
// both halves at once.
//
// This file alone is compiled for AVX2 (see CMakeLists.txt); gs_write_packed_vertices calls it only
// where the processor has it.
#include "platform/gs/gs_triangle.h"

#if GS_WIDE_SPANS
#if !defined(__AVX2__)
#error "gs_intake8.cpp is to be compiled with AVX2 enabled"
#endif
#include <immintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace gsi {

// How far ahead of the vertices being built the packet is fetched: a piece of 96 vertices.
constexpr u32 kAhead = 96 * 48;

void build_packed_vertices8(const u8* qws, u32 n, s32 ox, s32 oy, u64 texel, Vertex* out, bool* draw) {
  static_assert(offsetof(Vertex, z) == 8 && offsetof(Vertex, r) == 12 && offsetof(Vertex, a) == 15 &&
                offsetof(Vertex, f) == 16 && offsetof(Vertex, s) == 20 && offsetof(Vertex, q) == 28 &&
                offsetof(Vertex, u) == 32 && offsetof(Vertex, v) == 36 && sizeof(Vertex) == 40);
  const __m256i offset = _mm256_setr_epi32(ox, oy, 0, 0, ox, oy, 0, 0);
  const __m256i xy = _mm256_setr_epi32(0xFFFF, 0xFFFF, 0, 0, 0xFFFF, 0xFFFF, 0, 0);
  const __m256i zf = _mm256_setr_epi32(0, 0, 0xFFFFFF, 0xFF, 0, 0, 0xFFFFFF, 0xFF);
  const __m256i three = _mm256_setr_epi32(-1, -1, -1, 0, -1, -1, -1, 0);
  const __m256i low = _mm256_set1_epi32(0xFF);
  // Quadword k of vertices i and i + 1, in the lower and the upper half.
  auto pair = [](const u8* q, u32 k) {
    return _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 16 * k))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 48 + 16 * k)), 1);
  };
  auto draws = [](const u8* q) {
    u32 w3;
    std::memcpy(&w3, q + 44, 4);
    return !(w3 >> 15 & 1);
  };
  for (u32 i = 0; i + 1 < n; i += 2, qws += 96) {
    // The packet is read once, front to back, between the drawing of the pieces built from it (see
    // gs_write_packed_vertices): what the next piece reads is fetched while this one is
    // drawn. (A prefetch past the packet's end is harmless: it never faults.)
    const uintptr_t ahead = reinterpret_cast<uintptr_t>(qws) + kAhead;
    _mm_prefetch(reinterpret_cast<const char*>(ahead), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(ahead + 64), _MM_HINT_T0);
    const __m256i st = pair(qws, 0), col = _mm256_and_si256(pair(qws, 1), low), pos = pair(qws, 2);
    // x - OFX, y - OFY, z, (f); then the four colour bytes in the fourth word.
    const __m256i p = _mm256_or_si256(_mm256_sub_epi32(_mm256_and_si256(pos, xy), offset),
                                      _mm256_and_si256(_mm256_srli_epi32(pos, 4), zf));
    const __m256i rgba = _mm256_packus_epi16(_mm256_packs_epi32(col, col), col);
    const __m256i head = _mm256_or_si256(_mm256_and_si256(p, three), _mm256_slli_si256(rgba, 12));
    // f (with the padding after it zero), S, T, Q.
    const __m256i tail = _mm256_or_si256(_mm256_srli_si256(p, 12), _mm256_slli_si256(st, 4));
    u8* const a = reinterpret_cast<u8*>(out + i);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(a), _mm256_permute2x128_si256(head, tail, 0x20));
    std::memcpy(a + 32, &texel, 8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(a + 40), _mm256_permute2x128_si256(head, tail, 0x31));
    std::memcpy(a + 72, &texel, 8);
    draw[i] = draws(qws);
    draw[i + 1] = draws(qws + 48);
  }
}

namespace {

// x and y of vertex k of each of eight triangles of a list at v, for the lanes set in in (zero in
// the others, nothing read for them): words 30 t + 10 k and the one after (a vertex is ten words).
GS_INLINE void corners(const Vertex* v, __m256i in, __m256i* x, __m256i* y) {
  const __m256i at = _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(30));
  const __m256i zero = _mm256_setzero_si256();
  const s32* const w = reinterpret_cast<const s32*>(v);
  for (u32 k = 0; k < 3; ++k) {
    const __m256i i = _mm256_add_epi32(at, _mm256_set1_epi32(s32(10 * k)));
    x[k] = _mm256_mask_i32gather_epi32(zero, w, i, in, 4);
    y[k] = _mm256_mask_i32gather_epi32(zero, w + 1, i, in, 4);
  }
}

}  // namespace

namespace {

// The boxes of list_boxes_8 for the triangles of corners x and y flagged in flags.
GS_INLINE u32 boxes_8(u32 flags, const __m256i* x, const __m256i* y, const s32* scissor, s32* box) {
  const __m256i fifteen = _mm256_set1_epi32(15);
  auto first_at_or_past = [&](__m256i c) __attribute__((always_inline)) {
    return _mm256_srai_epi32(_mm256_add_epi32(c, fifteen), 4);
  };
  const __m256i cx0 = first_at_or_past(_mm256_min_epi32(x[0], _mm256_min_epi32(x[1], x[2])));
  const __m256i cx1 = first_at_or_past(_mm256_max_epi32(x[0], _mm256_max_epi32(x[1], x[2])));
  const __m256i cy0 = first_at_or_past(_mm256_min_epi32(y[0], _mm256_min_epi32(y[1], y[2])));
  const __m256i cy1 = first_at_or_past(_mm256_max_epi32(y[0], _mm256_max_epi32(y[1], y[2])));
  // No area: (x1 - x0)(y2 - y0) == (x2 - x0)(y1 - y0), the products in 64 bits (even words, then odd).
  const __m256i ux = _mm256_sub_epi32(x[1], x[0]), uy = _mm256_sub_epi32(y[1], y[0]);
  const __m256i lx = _mm256_sub_epi32(x[2], x[0]), ly = _mm256_sub_epi32(y[2], y[0]);
  const __m256i even = _mm256_cmpeq_epi64(_mm256_mul_epi32(ux, ly), _mm256_mul_epi32(lx, uy));
  auto odd = [](__m256i a) __attribute__((always_inline)) { return _mm256_srli_epi64(a, 32); };
  const __m256i oddeq = _mm256_cmpeq_epi64(_mm256_mul_epi32(odd(ux), odd(ly)), _mm256_mul_epi32(odd(lx), odd(uy)));
  const __m256i flat = _mm256_blend_epi32(even, oddeq, 0xAA);
  // Cut to the scissor; a box left with columns and rows has them before the cut too.
  const __m256i bx0 = _mm256_max_epi32(cx0, _mm256_set1_epi32(scissor[0]));
  const __m256i by0 = _mm256_max_epi32(cy0, _mm256_set1_epi32(scissor[1]));
  const __m256i bx1 = _mm256_min_epi32(cx1, _mm256_set1_epi32(scissor[2]));
  const __m256i by1 = _mm256_min_epi32(cy1, _mm256_set1_epi32(scissor[3]));
  const __m256i some = _mm256_and_si256(_mm256_cmpgt_epi32(bx1, bx0), _mm256_cmpgt_epi32(by1, by0));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(box), bx0);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(box + 8), by0);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(box + 16), bx1);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(box + 24), by1);
  return flags & u32(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_andnot_si256(flat, some))));
}

// The lanes of the bits set in flags, as masks.
GS_INLINE __m256i lanes_of(u32 flags) {
  const __m256i bit = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
  return _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_set1_epi32(s32(flags)), bit), bit);
}

}  // namespace

u32 list_boxes_8(const Vertex* v, const bool* draw, u32 n, const s32* scissor, s32* box) {
  u32 flags = 0;
  for (u32 t = 0; t < n; ++t) flags |= u32(draw[3 * t + 2]) << t;
  if (!flags) return 0;
  // The corners of the flagged triangles.
  __m256i x[3], y[3];
  corners(v, lanes_of(flags), x, y);
  return boxes_8(flags, x, y, scissor, box);
}

u32 list_boxes_packed_8(const u8* qws, u32 n, s32 ox, s32 oy, const s32* scissor, s32* box) {
  // A triangle is 36 words; a vertex's XYZF2 quadword its words 8 to 11 (x, y in the low halves of
  // the first two; the ADC bit is bit 15 of the fourth).
  const int* const w = reinterpret_cast<const int*>(qws);
  const __m256i at = _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(36));
  const __m256i zero = _mm256_setzero_si256();
  const __m256i in = _mm256_cmpgt_epi32(_mm256_set1_epi32(s32(n)), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
  const __m256i adc = _mm256_mask_i32gather_epi32(zero, w + 24 + 11, at, in, 4);
  const u32 flags =
      u32(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_andnot_si256(_mm256_slli_epi32(adc, 16), in))));
  if (!flags) return 0;
  const __m256i take = lanes_of(flags);
  const __m256i low = _mm256_set1_epi32(0xFFFF), offx = _mm256_set1_epi32(ox), offy = _mm256_set1_epi32(oy);
  __m256i x[3], y[3];
  for (u32 k = 0; k < 3; ++k) {
    x[k] = _mm256_sub_epi32(_mm256_and_si256(_mm256_mask_i32gather_epi32(zero, w + 12 * k + 8, at, take, 4), low), offx);
    y[k] = _mm256_sub_epi32(_mm256_and_si256(_mm256_mask_i32gather_epi32(zero, w + 12 * k + 9, at, take, 4), low), offy);
  }
  return boxes_8(flags, x, y, scissor, box);
}

void list_places_8(const s32* box, u32 fsh, u32 zsh, const u8* band, u32* where, u32* cost) {
  auto load = [box](u32 k) __attribute__((always_inline)) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(box + 8 * k));
  };
  const __m256i one = _mm256_set1_epi32(1);
  const __m256i x0 = load(0), y0 = load(1), x1 = _mm256_sub_epi32(load(2), one), y1 = _mm256_sub_epi32(load(3), one);
  const __m128i low = _mm_cvtsi32_si128(int(std::min(fsh, zsh))), fs = _mm_cvtsi32_si128(int(fsh)),
                zs = _mm_cvtsi32_si128(int(zsh));
  const __m256i c0 = _mm256_srli_epi32(x0, 6), c1 = _mm256_srli_epi32(x1, 6);
  // The bands of the first and last rows (rows outside the table read its last).
  const __m256i last_row = _mm256_set1_epi32(2047), seven = _mm256_set1_epi32(7);
  const int* const table = reinterpret_cast<const int*>(band);
  const __m256i b0 = _mm256_and_si256(_mm256_i32gather_epi32(table, _mm256_min_epu32(y0, last_row), 1), seven);
  const __m256i b1 = _mm256_and_si256(_mm256_i32gather_epi32(table, _mm256_min_epu32(y1, last_row), 1), seven);
  const __m256i five = _mm256_set1_epi32(31), six = _mm256_set1_epi32(63);
  __m256i w = _mm256_or_si256(_mm256_and_si256(c0, five), _mm256_slli_epi32(_mm256_and_si256(c1, five), 5));
  w = _mm256_or_si256(w, _mm256_slli_epi32(_mm256_and_si256(_mm256_srl_epi32(y0, low), six), 10));
  w = _mm256_or_si256(w, _mm256_slli_epi32(_mm256_and_si256(_mm256_srl_epi32(y1, low), six), 16));
  w = _mm256_or_si256(w, _mm256_or_si256(_mm256_slli_epi32(b0, 22), _mm256_slli_epi32(b1, 25)));
  const __m256i small = _mm256_and_si256(
      _mm256_and_si256(_mm256_cmpeq_epi32(c0, c1), _mm256_cmpeq_epi32(b0, b1)),
      _mm256_cmpeq_epi32(_mm256_srl_epi32(y0, fs), _mm256_srl_epi32(y1, fs)));
  const __m256i small_depth = _mm256_cmpeq_epi32(_mm256_srl_epi32(y0, zs), _mm256_srl_epi32(y1, zs));
  w = _mm256_or_si256(w, _mm256_and_si256(small, _mm256_set1_epi32(s32(kPlaceSmall))));
  w = _mm256_or_si256(w, _mm256_and_si256(small_depth, _mm256_set1_epi32(s32(kPlaceSmallDepth))));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(where), w);
  // The cost of a box inside one stretch of rows.
  static_assert(kListCostRows == 16);
  const __m256i u0 = _mm256_srli_epi32(y0, 4);
  const __m256i one_stretch = _mm256_cmpeq_epi32(u0, _mm256_srli_epi32(y1, 4));
  const __m256i pixels = _mm256_mullo_epi32(_mm256_add_epi32(_mm256_sub_epi32(y1, y0), one),
                                            _mm256_add_epi32(_mm256_sub_epi32(x1, x0), one));
  const __m256i c = _mm256_or_si256(_mm256_add_epi32(pixels, _mm256_set1_epi32(128)), _mm256_slli_epi32(u0, 16));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(cost), _mm256_or_si256(_mm256_and_si256(one_stretch, c),
                                                                        _mm256_andnot_si256(one_stretch, _mm256_set1_epi32(-1))));
}

namespace {

// lit_triangles_8 for eight triangles of the list at v (n of them, at most 8), their flags as read,
// what it works out of them into lanes at .. at + 7 of o.
u32 lit_eight(const Vertex* v, u32 flags, u32 n, ListOrder* o, u32 at) {
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i in = _mm256_cmpgt_epi32(_mm256_set1_epi32(s32(n)), lane);
  const __m256i zero = _mm256_setzero_si256();
  __m256i x[3], y[3];
  corners(v, in, x, y);
  // By y, equal y in their order, as draw_triangles orders them; their places in the triangle in p.
  __m256i p[3] = {zero, _mm256_set1_epi32(1), _mm256_set1_epi32(2)};
  auto order = [&](u32 a, u32 b) __attribute__((always_inline)) {
    const __m256i m = _mm256_cmpgt_epi32(y[a], y[b]);
    const __m256i xa = x[a], ya = y[a], pa = p[a];
    x[a] = _mm256_blendv_epi8(xa, x[b], m);
    y[a] = _mm256_blendv_epi8(ya, y[b], m);
    p[a] = _mm256_blendv_epi8(pa, p[b], m);
    x[b] = _mm256_blendv_epi8(x[b], xa, m);
    y[b] = _mm256_blendv_epi8(y[b], ya, m);
    p[b] = _mm256_blendv_epi8(p[b], pa, m);
  };
  order(0, 1);
  order(1, 2);
  order(0, 1);
  // The pixel columns and rows whose sample points may lie inside: [cx0, cx1) x [cy0, cy1).
  const __m256i fifteen = _mm256_set1_epi32(15);
  auto first_at_or_past = [&](__m256i c) __attribute__((always_inline)) {
    return _mm256_srai_epi32(_mm256_add_epi32(c, fifteen), 4);
  };
  const __m256i cx0 = first_at_or_past(_mm256_min_epi32(x[0], _mm256_min_epi32(x[1], x[2])));
  const __m256i cx1 = first_at_or_past(_mm256_max_epi32(x[0], _mm256_max_epi32(x[1], x[2])));
  const __m256i cy0 = first_at_or_past(y[0]), cy1 = first_at_or_past(y[2]);
  const __m256i cols = _mm256_sub_epi32(cx1, cx0), rows = _mm256_sub_epi32(cy1, cy0);
  const __m256i some = _mm256_and_si256(_mm256_cmpgt_epi32(cols, zero), _mm256_cmpgt_epi32(rows, zero));
  // Triangles of at most three such columns and rows span less than four pixels each way: every
  // product below is exact in 32 bits there. Larger ones are kept as they may draw.
  const __m256i four = _mm256_set1_epi32(4);
  const __m256i small =
      _mm256_and_si256(some, _mm256_and_si256(_mm256_cmpgt_epi32(four, cols), _mm256_cmpgt_epi32(four, rows)));
  const __m256i lx = _mm256_sub_epi32(x[2], x[0]), ly = _mm256_sub_epi32(y[2], y[0]);
  const __m256i ux = _mm256_sub_epi32(x[1], x[0]), uy = _mm256_sub_epi32(y[1], y[0]);
  const __m256i wx = _mm256_sub_epi32(x[2], x[1]), wy = _mm256_sub_epi32(y[2], y[1]);
  const __m256i area = _mm256_sub_epi32(_mm256_mullo_epi32(ux, ly), _mm256_mullo_epi32(lx, uy));
  // The places in the triangle by y in bytes 0, 1, 2, and by_y's bounds: the area in 64 bits (the
  // even lanes' products, then the odd ones', back in lane order), the rows, the columns marked.
  {
    const __m256i evn = _mm256_sub_epi64(_mm256_mul_epi32(ux, ly), _mm256_mul_epi32(lx, uy));
    auto odd = [](__m256i a) __attribute__((always_inline)) { return _mm256_srli_epi64(a, 32); };
    const __m256i odn = _mm256_sub_epi64(_mm256_mul_epi32(odd(ux), odd(ly)), _mm256_mul_epi32(odd(lx), odd(uy)));
    const __m256i lo = _mm256_unpacklo_epi64(evn, odn), hi = _mm256_unpackhi_epi64(evn, odn);  // 0 1 4 5, 2 3 6 7
    _mm256_store_si256(reinterpret_cast<__m256i*>(o->area + at), _mm256_permute2x128_si256(lo, hi, 0x20));
    _mm256_store_si256(reinterpret_cast<__m256i*>(o->area + at + 4), _mm256_permute2x128_si256(lo, hi, 0x31));
    const __m256i places = _mm256_or_si256(p[0], _mm256_or_si256(_mm256_slli_epi32(p[1], 8), _mm256_slli_epi32(p[2], 16)));
    auto put = [&](s32* to, __m256i w) __attribute__((always_inline)) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + at), w);
    };
    put(o->order, places);
    put(o->ry0, cy0);
    put(o->ry1, cy1);
    put(o->bx0, _mm256_srai_epi32(_mm256_min_epi32(x[0], _mm256_min_epi32(x[1], x[2])), 4));
    put(o->bx1, _mm256_add_epi32(_mm256_srai_epi32(_mm256_max_epi32(x[0], _mm256_max_epi32(x[1], x[2])), 4),
                                 _mm256_set1_epi32(2)));
    const u32 col = u32(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(cols, zero))));
    o->no_column = (o->no_column & ~(0xFFu << at)) | (~col & 0xFFu) << at;
  }
  const __m256i long_left = _mm256_cmpgt_epi32(area, zero);
  const __m256i flat = _mm256_cmpeq_epi32(area, zero);
  // A sample point (16 X, 16 Y) is drawn where it lies on or right of the left edge and left of the
  // right one at its row's sample line (see lit_triangles_x).
  __m256i lit = zero;
  for (s32 j = 0; j < 3; ++j) {
    const __m256i sy = _mm256_slli_epi32(_mm256_add_epi32(cy0, _mm256_set1_epi32(j)), 4);
    const __m256i row = _mm256_and_si256(small, _mm256_cmpgt_epi32(rows, _mm256_set1_epi32(j)));
    const __m256i upper = _mm256_cmpgt_epi32(y[1], sy);
    const __m256i dy0 = _mm256_sub_epi32(sy, y[0]);
    const __m256i lrow = _mm256_mullo_epi32(dy0, lx);
    const __m256i srow = _mm256_blendv_epi8(_mm256_mullo_epi32(_mm256_sub_epi32(sy, y[1]), wx), _mm256_mullo_epi32(dy0, ux), upper);
    const __m256i sxa = _mm256_blendv_epi8(x[1], x[0], upper);
    const __m256i sdy = _mm256_blendv_epi8(wy, uy, upper);
    for (s32 i = 0; i < 3; ++i) {
      const __m256i sx = _mm256_slli_epi32(_mm256_add_epi32(cx0, _mm256_set1_epi32(i)), 4);
      const __m256i here = _mm256_and_si256(row, _mm256_cmpgt_epi32(cols, _mm256_set1_epi32(i)));
      const __m256i el = _mm256_sub_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(sx, x[0]), ly), lrow);
      const __m256i es = _mm256_sub_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(sx, sxa), sdy), srow);
      const __m256i left = _mm256_blendv_epi8(es, el, long_left), right = _mm256_blendv_epi8(el, es, long_left);
      // left >= 0 and right < 0: the sign bits alone.
      lit = _mm256_or_si256(lit, _mm256_and_si256(here, _mm256_andnot_si256(left, right)));
    }
  }
  const __m256i kept = _mm256_andnot_si256(small, some);
  const __m256i lit_small = _mm256_andnot_si256(flat, _mm256_and_si256(small, _mm256_srai_epi32(lit, 31)));
  return flags & u32(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_or_si256(kept, lit_small))));
}

}  // namespace

u32 lit_triangles_8(const Vertex* v, const bool* draw, u32 n, ListOrder* o) {
  u32 flags = 0;
  for (u32 t = 0; t < n; ++t) flags |= u32(draw[3 * t + 2]) << t;
  if (!flags) return 0;
  u32 lit = lit_eight(v, flags & 0xFF, std::min(n, 8u), o, 0);
  if (n > 8) lit |= lit_eight(v + 24, flags >> 8, n - 8, o, 8) << 8;
  return lit;
}

}  // namespace gsi
#endif
