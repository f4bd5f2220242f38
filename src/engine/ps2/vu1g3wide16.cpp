// The 3D programs' sixteen-vertex paths, built for AVX-512 (the build gives this file the AVX-512
// options; no fused multiply-add). Each lane does what the eight-vertex code in vu1g3wide.cpp does,
// operation for operation in the same order, with comparisons of the same kind (ordered or not,
// signalling or not), so every path gives the same bits; the programs call these only where the
// processor has AVX-512, and a test compares them with the one-vertex code.
// GCC 12 takes the undefined registers inside its AVX-512 intrinsics for uninitialised values.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <cstddef>

#include "engine/ps2/vu1g3batch.h"
#include "platform/vu1/vu1.h"

#if defined(__AVX512F__) && defined(__AVX512DQ__)
#include <immintrin.h>

#include "engine/ps2/vu1g3lanes.h"

namespace skyg3 {

namespace {

using V16 = __m512;
using M16 = __mmask16;

// Quarter Q of a, b, d and e, in that order.
template <int Q>
V16 quarterOf(V16 a, V16 b, V16 d, V16 e) {
  constexpr int o = 4 * Q;
  const __m512i lo = _mm512_setr_epi32(o, o + 1, o + 2, o + 3, 16 + o, 17 + o, 18 + o, 19 + o, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m512i hi = _mm512_setr_epi32(0, 0, 0, 0, 0, 0, 0, 0, o, o + 1, o + 2, o + 3, 16 + o, 17 + o, 18 + o, 19 + o);
  return _mm512_mask_blend_ps(0xFF00, _mm512_permutex2var_ps(a, lo, b), _mm512_permutex2var_ps(d, hi, e));
}

// The packet quadwords of vertices 4Q .. 4Q + 3 from `out` (ST, RGBAQ, XYZF2 each) from quarter Q of
// the columns: vertex 4Q + k's in st[k], rgba[k], xyz[k].
template <int Q>
void putQuarters(f32* out, const V16* st, const V16* rgba, const V16* xyz) {
  f32* o = out + 48 * Q;
  _mm512_storeu_ps(o, quarterOf<Q>(st[0], rgba[0], xyz[0], st[1]));
  _mm512_storeu_ps(o + 16, quarterOf<Q>(rgba[1], xyz[1], st[2], rgba[2]));
  _mm512_storeu_ps(o + 32, quarterOf<Q>(xyz[2], st[3], rgba[3], xyz[3]));
}

// Sixteen lanes of AVX-512 for the paths of vu1g3lanes.h; a mask is a mask register.
struct W16 {
  VU1G3_LANE_OPS(V16, __m512i, _mm512, si512)
  using M = M16;
  template <int P>
  static M cmp(V a, V b) { return _mm512_cmp_ps_mask(a, b, P); }
  static M both(M a, M b) { return a & b; }
  static bool none(M m) { return !m; }
  static V pick(M m, V a, V b) { return _mm512_mask_blend_ps(m, b, a); }
  static V keep(M m, V a) { return _mm512_maskz_mov_ps(m, a); }
  static V neg(V a) { return _mm512_castsi512_ps(_mm512_xor_si512(_mm512_castps_si512(a), _mm512_castps_si512(splat(-0.0f)))); }
  // Quadwords q, q + 64, q + 128 and q + 192 in the four quarters, lowest first.
  static V quads(const f32* q) {
    const V16 lo = _mm512_insertf32x4(_mm512_castps128_ps512(_mm_loadu_ps(q)), _mm_loadu_ps(q + 64), 1);
    return _mm512_insertf32x4(_mm512_insertf32x4(lo, _mm_loadu_ps(q + 128), 2), _mm_loadu_ps(q + 192), 3);
  }
  // ftoi on every lane.
  static I ftoi(V f) {
    __m512i i = _mm512_cvttps_epi32(f);
    i = _mm512_mask_blend_epi32(_mm512_cmp_ps_mask(f, splat(2147483520.0f), _CMP_GE_OS), i, _mm512_set1_epi32(0x7FFFFFFF));
    return _mm512_maskz_mov_epi32(_mm512_cmp_ps_mask(f, f, _CMP_ORD_Q), i);
  }
  static void putOut(Out* to, const V* st, const V* rgba, const V* xyz) {
    static_assert(sizeof(Out) == 48);
    f32* const out = reinterpret_cast<f32*>(to->w);
    putQuarters<0>(out, st, rgba, xyz);
    putQuarters<1>(out, st, rgba, xyz);
    putQuarters<2>(out, st, rgba, xyz);
    putQuarters<3>(out, st, rgba, xyz);
  }
  static u32 bits(M m) { return m; }
  static M zeroWords(I a) { return _mm512_testn_epi32_mask(a, a); }
  static I orWhere(I code, M m, s32 bit) { return _mm512_mask_or_epi32(code, m, code, _mm512_set1_epi32(bit)); }
};

}  // namespace

bool wide16Available() {
  static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f") &&
                          __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512bw") &&
                          __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("bmi2");
  return has;
}

void readSixteen(u32 top, u32 i) { readWide<W16>(top, i); }

void transformSixteen(const Consts& c, const f32 M[4][3], const Lights& L, u32 i, Batch* b) { transformWide<W16>(c, M, L, i, b); }

void readTransformSixteen(u32 top, const Consts& c, const f32 M[4][3], const Lights& L, u32 i, Batch* b) {
  transformLanes<W16>(c, M, L, i, b, readLanes<W16>(top, i));
}

u32 orientListSixteen(const Consts& c, const Batch& B, u32 t, u32 count, bool clip, f32* out) {
  // Vertices 3t .. 3t + 3count - 1 (none past them read), then every third one from 3t, 3t + 1, 3t + 2.
  const u64 all = count >= 16 ? ~u64(0) : (u64(1) << (3 * count)) - 1;
  const __mmask16 m0 = __mmask16(all), m1 = __mmask16(all >> 16), m2 = __mmask16(all >> 32);
  const __m512i lo[3] = {_mm512_setr_epi32(0, 3, 6, 9, 12, 15, 18, 21, 24, 27, 30, 0, 0, 0, 0, 0),
                         _mm512_setr_epi32(1, 4, 7, 10, 13, 16, 19, 22, 25, 28, 31, 0, 0, 0, 0, 0),
                         _mm512_setr_epi32(2, 5, 8, 11, 14, 17, 20, 23, 26, 29, 0, 0, 0, 0, 0, 0)};
  const __m512i hi[3] = {_mm512_setr_epi32(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 4, 7, 10, 13),
                         _mm512_setr_epi32(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 5, 8, 11, 14),
                         _mm512_setr_epi32(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 6, 9, 12, 15)};
  const __mmask16 fromHi[3] = {0xF800, 0xF800, 0xFC00};
  auto corners = [&](const void* f, __m512i* k) {
    const u32* p = static_cast<const u32*>(f) + 3 * std::size_t(t);
    const __m512i v0 = _mm512_maskz_loadu_epi32(m0, p), v1 = _mm512_maskz_loadu_epi32(m1, p + 16),
                  v2 = _mm512_maskz_loadu_epi32(m2, p + 32);
    for (int j = 0; j < 3; ++j)
      k[j] = _mm512_mask_permutexvar_epi32(_mm512_permutex2var_epi32(v0, lo[j], v1), fromHi[j], hi[j], v2);
  };
  auto field = [&](const f32* f, V16& a, V16& b, V16& d) {
    __m512i k[3];
    corners(f, k);
    a = _mm512_castsi512_ps(k[0]), b = _mm512_castsi512_ps(k[1]), d = _mm512_castsi512_ps(k[2]);
  };
  const V16 o = orientOf<W16>(c, B, field);
  const __mmask16 lanes = __mmask16(count >= 16 ? 0xFFFF : (1u << count) - 1);
  _mm512_mask_storeu_ps(out, lanes, o);
  return lanes & wholeOf<W16>(c, o, clip, [&] {
    __m512i k[3];
    corners(gCode, k);
    return _mm512_or_si512(_mm512_or_si512(k[0], k[1]), k[2]);
  });
}

void projectSixteen(const Consts& c, const Batch& b, u32 i, bool clip) { projectWide<W16>(c, b, i, clip); }

}  // namespace skyg3

#else

namespace skyg3 {
VU1G3_WITHOUT_LANES(wide16Available, Sixteen)
}  // namespace skyg3

#endif
