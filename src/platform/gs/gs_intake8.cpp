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

}  // namespace gsi
#endif
