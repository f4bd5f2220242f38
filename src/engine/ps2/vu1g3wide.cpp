// The 3D programs' eight-vertex paths, built for AVX2 alone (the build gives this file -mavx2 and
// nothing else: no fused multiply-add). Each lane does what the four-vertex code in vu1g3.cpp does,
// operation for operation in the same order, with comparisons of the same kind (ordered or not,
// signalling or not), so all three paths give the same bits; the programs call these only where
// the processor has AVX2, and a test compares them with the one-vertex code.
#include <cstddef>

#include "engine/ps2/vu1g3batch.h"
#include "platform/vu1/vu1.h"

#if defined(__AVX2__)
#include <immintrin.h>

#include "engine/ps2/vu1g3lanes.h"

namespace skyg3 {

namespace {

using V8 = __m256;

// Eight lanes of AVX2 for the paths of vu1g3lanes.h; a mask is a register of whole lanes set.
struct W8 {
  VU1G3_LANE_OPS(V8, __m256i, _mm256, si256)
  using M = V8;
  template <int P>
  static M cmp(V a, V b) { return _mm256_cmp_ps(a, b, P); }
  static M both(M a, M b) { return _mm256_and_ps(a, b); }
  static bool none(M m) { return !_mm256_movemask_ps(m); }
  static V pick(M m, V a, V b) { return _mm256_blendv_ps(b, a, m); }
  static V keep(M m, V a) { return _mm256_and_ps(m, a); }
  static V neg(V a) { return _mm256_xor_ps(a, splat(-0.0f)); }
  // Quadword q in the lower half, q + 64 in the upper.
  static V quads(const f32* q) { return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(q)), _mm_loadu_ps(q + 64), 1); }
  // ftoi on every lane.
  static I ftoi(V f) {
    __m256i i = _mm256_cvttps_epi32(f);
    const __m256i big = _mm256_castps_si256(_mm256_cmp_ps(f, splat(2147483520.0f), _CMP_GE_OS));
    i = _mm256_blendv_epi8(i, _mm256_set1_epi32(0x7FFFFFFF), big);
    return _mm256_andnot_si256(_mm256_castps_si256(_mm256_cmp_ps(f, f, _CMP_UNORD_Q)), i);
  }
  static void putOut(Out* out, const V* st, const V* rgba, const V* xyz) {
    for (u32 k = 0; k < 4; ++k) {
      f32* lo = reinterpret_cast<f32*>(out[k].w);
      f32* hi = reinterpret_cast<f32*>(out[k + 4].w);
      _mm_storeu_ps(lo, _mm256_castps256_ps128(st[k]));
      _mm_storeu_ps(lo + 4, _mm256_castps256_ps128(rgba[k]));
      _mm_storeu_ps(lo + 8, _mm256_castps256_ps128(xyz[k]));
      _mm_storeu_ps(hi, _mm256_extractf128_ps(st[k], 1));
      _mm_storeu_ps(hi + 4, _mm256_extractf128_ps(rgba[k], 1));
      _mm_storeu_ps(hi + 8, _mm256_extractf128_ps(xyz[k], 1));
    }
  }
  static u32 bits(M m) { return u32(_mm256_movemask_ps(m)); }
  static M zeroWords(I a) { return _mm256_castsi256_ps(_mm256_cmpeq_epi32(a, _mm256_setzero_si256())); }
  static I orWhere(I code, M m, s32 bit) { return _mm256_or_si256(code, _mm256_and_si256(_mm256_castps_si256(m), _mm256_set1_epi32(bit))); }
};

}  // namespace

bool wideAvailable() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

void readEight(u32 top, u32 i) { readWide<W8>(top, i); }

void transformEight(const Consts& c, const f32 M[4][3], const Lights& L, u32 i, Batch* b) { transformWide<W8>(c, M, L, i, b); }

void readTransformEight(u32 top, const Consts& c, const f32 M[4][3], const Lights& L, u32 i, Batch* b) {
  transformLanes<W8>(c, M, L, i, b, readLanes<W8>(top, i));
}

void projectEight(const Consts& c, const Batch& b, u32 i, bool clip) { projectWide<W8>(c, b, i, clip); }

void projectEightTo(const Consts& c, const Batch& b, u32 i, Out* out) { projectWide<W8>(c, b, i, false, out); }

namespace {

// Eight list triangles' vertices of one field, 24 in a row (v0, v1, v2), to the triangles' first,
// second and third vertices.
void thirds(V8 v0, V8 v1, V8 v2, V8& a, V8& b, V8& d) {
  a = _mm256_permutevar8x32_ps(_mm256_blend_ps(_mm256_blend_ps(v0, v1, 0x92), v2, 0x24),
                               _mm256_setr_epi32(0, 3, 6, 1, 4, 7, 2, 5));
  b = _mm256_permutevar8x32_ps(_mm256_blend_ps(_mm256_blend_ps(v0, v1, 0x24), v2, 0x49),
                               _mm256_setr_epi32(1, 4, 7, 2, 5, 0, 3, 6));
  d = _mm256_permutevar8x32_ps(_mm256_blend_ps(_mm256_blend_ps(v0, v1, 0x49), v2, 0x92),
                               _mm256_setr_epi32(2, 5, 0, 3, 6, 1, 4, 7));
}

}  // namespace

void orientEight(const Consts& c, const Batch& B, u32 t, bool list, f32* out) {
  // One field of the eight triangles' first, second and third vertices.
  auto corners = [&](const f32* f, V8& a, V8& b, V8& d) {
    if (list) {
      // Vertices 3t .. 3t + 23 to every third one from 3t, 3t + 1 and 3t + 2.
      thirds(_mm256_loadu_ps(f + 3 * t), _mm256_loadu_ps(f + 3 * t + 8), _mm256_loadu_ps(f + 3 * t + 16), a, b, d);
    } else {
      a = _mm256_loadu_ps(f + t);
      const V8 n1 = _mm256_loadu_ps(f + t + 1), n2 = _mm256_loadu_ps(f + t + 2);
      b = _mm256_blend_ps(n1, n2, 0xAA);  // odd triangles take their last two vertices swapped
      d = _mm256_blend_ps(n2, n1, 0xAA);
    }
  };
  _mm256_storeu_ps(out, orientOf<W8>(c, B, corners));
}

u32 orientListEight(const Consts& c, const Batch& B, u32 t, u32 count, bool clip, f32* out) {
  // Vertices 3t .. 3t + 3count - 1 (none past them read), then every third one from 3t, 3t + 1, 3t + 2.
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), n = _mm256_set1_epi32(s32(3 * count));
  const __m256i m0 = _mm256_cmpgt_epi32(n, lane), m1 = _mm256_cmpgt_epi32(n, _mm256_add_epi32(lane, _mm256_set1_epi32(8))),
                m2 = _mm256_cmpgt_epi32(n, _mm256_add_epi32(lane, _mm256_set1_epi32(16)));
  auto corners = [&](const void* f, V8& a, V8& b, V8& d) {
    const f32* p = static_cast<const f32*>(f) + 3 * std::size_t(t);
    thirds(_mm256_maskload_ps(p, m0), _mm256_maskload_ps(p + 8, m1), _mm256_maskload_ps(p + 16, m2), a, b, d);
  };
  const V8 o = orientOf<W8>(c, B, corners);
  _mm256_storeu_ps(out, o);
  const u32 whole = wholeOf<W8>(c, o, clip, [&] {
    V8 a, b, d;
    corners(gCode, a, b, d);
    return _mm256_castps_si256(_mm256_or_ps(_mm256_or_ps(a, b), d));
  });
  return whole & ((1u << count) - 1);
}

TriangleBits orientStripEight(const Consts& c, const Batch& B, u32 t, u32 count, bool clip, f32* out) {
  auto corners = [&](const f32* f, V8& a, V8& b, V8& d) {
    a = _mm256_loadu_ps(f + t);
    const V8 n1 = _mm256_loadu_ps(f + t + 1), n2 = _mm256_loadu_ps(f + t + 2);
    b = _mm256_blend_ps(n1, n2, 0xAA);  // odd triangles take their last two vertices swapped
    d = _mm256_blend_ps(n2, n1, 0xAA);
  };
  const V8 o = orientOf<W8>(c, B, corners);
  _mm256_storeu_ps(out, o);
  // As triangle() decides, in its order: edge-on, culled, then wholly outside or cut.
  const u32 lanes = (1u << count) - 1;
  const V8 zero = _mm256_setzero_ps();
  const u32 edge = lanes & ~W8::bits(W8::cmp<_CMP_NEQ_UQ>(o, zero));
  u32 culled = 0;
  if (c.cull) {
    const u32 front = W8::bits(W8::cmp<_CMP_LT_OQ>(o, zero));
    culled = lanes & ~edge & ((c.sw1 & 0x20) ? front : ~front);
  }
  u32 whole = lanes & ~edge & ~culled;
  if (clip) {
    // Triangle k's corners are vertices t + k .. t + k + 2: only the lanes below count are loaded.
    const __m256i m = _mm256_cmpgt_epi32(_mm256_set1_epi32(s32(count)), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    const int* g = reinterpret_cast<const int*>(gCode + t);
    const __m256i ca = _mm256_maskload_epi32(g, m), cb = _mm256_maskload_epi32(g + 1, m),
                  cd = _mm256_maskload_epi32(g + 2, m);
    const u32 inside = W8::bits(W8::zeroWords(_mm256_or_si256(_mm256_or_si256(ca, cb), cd)));
    const u32 apart = W8::bits(W8::zeroWords(_mm256_and_si256(_mm256_and_si256(ca, cb), cd)));
    culled |= whole & ~apart;
    whole &= inside;
  }
  return {whole, edge | culled, u32(__builtin_popcount(culled))};
}

void putStripEight(u8* q, const Out* o, u32 t, u32 tris) {
  // A corner's three quadwords as 32 bytes and 16; an even triangle's corners follow one another in
  // o, so its nine quadwords go as they lie (32 bytes at a time).
  auto put48 = [](u8* to, const u8* from) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 32), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 32)));
  };
  auto even = [](u8* to, const u8* from) {
    for (u32 k = 0; k < 4; ++k)
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 32 * k), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 32 * k)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 128), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 128)));
  };
  auto odd = [&](u8* to, const u8* from) {
    put48(to, from);
    put48(to + 48, from + 96);
    put48(to + 96, from + 48);
  };
  const u8* s = reinterpret_cast<const u8*>(o + t);
  const u32 end = t + tris;
  u32 j = t;
  if (j & 1) {
    odd(q, s);
    q += 144, s += 48, ++j;
  }
  for (; j + 2 <= end; j += 2, q += 288, s += 96) {
    even(q, s);
    odd(q + 144, s + 48);
  }
  if (j < end) even(q, s);
}

}  // namespace skyg3

#else

namespace skyg3 {
VU1G3_WITHOUT_LANES(wideAvailable, Eight)
void orientEight(const Consts&, const Batch&, u32, bool, f32*) {}
TriangleBits orientStripEight(const Consts&, const Batch&, u32, u32, bool, f32*) { return {0, 0, 0}; }
void putStripEight(u8*, const Out*, u32, u32) {}
void projectEightTo(const Consts&, const Batch&, u32, Out*) {}
}  // namespace skyg3

#endif
