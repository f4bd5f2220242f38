// The vertex clusters' UNPACKs in AVX2, eight vectors at a time where they can, built for AVX2 alone (the build gives this file
// -mavx2): each vector's words are those the general loop in vif.cpp writes, and no byte past the
// stream's end is read.
#include "platform/vif/vif_wide.h"

#if defined(__AVX2__)
#include <immintrin.h>

namespace {

inline void put(u8* q, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(q), v); }
// Two vectors in one register: the lower half to q, the upper to q + stride.
inline void put2(u8* q, std::size_t stride, __m256i v) {
  put(q, _mm256_castsi256_si128(v));
  put(q + stride, _mm256_extracti128_si256(v, 1));
}
inline __m128i load16(const u8* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline __m128i load8(const u8* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }

template <bool USN>
inline __m256i widen8(__m128i bytes) {
  if constexpr (USN)
    return _mm256_cvtepu8_epi32(bytes);
  else
    return _mm256_cvtepi8_epi32(bytes);
}

// One vector from src to q, reading its own bytes alone; of a V3-8 vector, where FOURTH, the byte
// after it as well (then dropped).
template <u32 VN, u32 VL, bool USN, bool FOURTH = true>
inline void one(u8* q, const u8* src) {
  if constexpr (VN == 2 && VL == 0) {
    // Positions: x, y, z, and 0 for w (the masked lane is not read).
    put(q, _mm_maskload_epi32(reinterpret_cast<const int*>(src), _mm_setr_epi32(-1, -1, -1, 0)));
  } else if constexpr (VN == 1 && VL == 0) {
    // Texture coordinates: x, y, x, y.
    double xy;
    __builtin_memcpy(&xy, src, 8);
    put(q, _mm_castpd_si128(_mm_set1_pd(xy)));
  } else {
    // Colours and normals: their bytes widened to words (a normal's w 0).
    int bytes;
    if constexpr (VN == 3 || FOURTH) {
      __builtin_memcpy(&bytes, src, 4);
      if constexpr (VN == 2) bytes &= 0xFFFFFF;
    } else {
      bytes = int(u32(src[0]) | u32(src[1]) << 8 | u32(src[2]) << 16);
    }
    const __m128i v = _mm_cvtsi32_si128(bytes);
    put(q, USN ? _mm_cvtepu8_epi32(v) : _mm_cvtepi8_epi32(v));
  }
}

// Eight vectors from src to q, q + stride, ...: every byte read lies in the eight vectors' own.
template <u32 VN, u32 VL, bool USN>
inline void eight(u8* q, std::size_t stride, const u8* src) {
  if constexpr (VN == 3 && VL == 2) {
    // Colours: two vectors' bytes widened at once.
    for (u32 h = 0; h < 4; ++h) put2(q + 2 * h * stride, stride, widen8<USN>(load8(src + 8 * h)));
  } else if constexpr (VN == 2 && VL == 2) {
    // Normals: three bytes each, spread to four with a zero for w, then widened. The first four
    // from bytes 0-15, the last four from bytes 8-23.
    const __m128i lo = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i hi = _mm_setr_epi8(4, 5, 6, -1, 7, 8, 9, -1, 10, 11, 12, -1, 13, 14, 15, -1);
    const __m128i a = _mm_shuffle_epi8(load16(src), lo), b = _mm_shuffle_epi8(load16(src + 8), hi);
    put2(q, stride, widen8<USN>(a));
    put2(q + 2 * stride, stride, widen8<USN>(_mm_srli_si128(a, 8)));
    put2(q + 4 * stride, stride, widen8<USN>(b));
    put2(q + 6 * stride, stride, widen8<USN>(_mm_srli_si128(b, 8)));
  } else {
    for (u32 k = 0; k < 8; ++k) one<VN, VL, USN>(q + k * stride, src + k * ((VN + 1) * (4u >> VL)));
  }
}

template <u32 VN, u32 VL, bool USN>
bool run(u8* q, std::size_t stride, const u8* src, u32 writes, std::size_t bytes) {
  constexpr u32 step = (VN + 1) * (4u >> VL);
  if (bytes < std::size_t(writes) * step) return false;
  u32 i = 0;
  for (; i + 8 <= writes; i += 8, q += 8 * stride, src += 8 * step) eight<VN, VL, USN>(q, stride, src);
  // A V3-8 vector is read as four bytes where a byte follows it in the stream.
  const u32 fours = VN == 2 && VL == 2 && bytes < std::size_t(writes) * step + 1 ? writes - 1 : writes;
  for (; i < fours; ++i, q += stride, src += step) one<VN, VL, USN>(q, src);
  if (i < writes) one<VN, VL, USN, false>(q, src);
  return true;
}

}  // namespace

bool vif_wide_available() {
  // (Asked from a static initialiser too: the processor's features looked up first.)
  static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
  return has;
}

bool vif_wide_one_a_cycle(u32 vn, u32 vl, bool usn, u8* q, std::size_t stride, const u8* src, u32 writes,
                          std::size_t bytes) {
  switch (vn << 2 | vl) {
    case 0x8: return run<2, 0, false>(q, stride, src, writes, bytes);  // the zero-extension changes nothing
    case 0x4: return run<1, 0, false>(q, stride, src, writes, bytes);
    case 0xE: return usn ? run<3, 2, true>(q, stride, src, writes, bytes) : run<3, 2, false>(q, stride, src, writes, bytes);
    case 0xA: return usn ? run<2, 2, true>(q, stride, src, writes, bytes) : run<2, 2, false>(q, stride, src, writes, bytes);
    default: return false;
  }
}

#else

bool vif_wide_available() { return false; }
bool vif_wide_one_a_cycle(u32, u32, bool, u8*, std::size_t, const u8*, u32, std::size_t) { return false; }

#endif
