// Eight-pixel span loops (AVX2, chosen at run time where the processor has it) for the same state
// as the lean loops; a row whose frame and depth pages share memory goes to the lean loop. They work on
// whole 8 x 2 columns of the 32-bit layouts: a column's 16 words hold pixels 2k and 2k + 1 of its
// even row at words 4k and 4k + 1 and those of its odd row at 4k + 2 and 4k + 3, so the eight
// pixels of a row that an aligned group covers come from two 32-byte loads and go back with two
// stores, the other row's words written back as they were read. Colours live in 16-bit lanes, four
// channels of two pixels to a 128-bit half; every step gives the lean loops' integers and floats.
// Short rows and the rows of textured triangles go two rows at a time instead (pair_rows8), four
// pixels of each a pass, from the 32-byte blocks a column's words make of four pixels of both rows;
// a list's small triangles under the common 3D state come to the same passes already paired, many
// triangles a call (pair_queue8).
//
// This file alone is compiled for AVX2 (see CMakeLists.txt); nothing in it runs before the set-up has
// seen that the processor has it.
#include "platform/gs/gs_pipeline.h"

#if GS_WIDE_SPANS
#if !defined(__AVX2__)
#error "gs_span8.cpp is to be compiled with AVX2 enabled"
#endif
// gs_span8x.cpp builds this file again for AVX-512 under other table names.
#if !defined(GS_WIDE_TABLE)
#define GS_WIDE_TABLE(name) name
#endif
#include <immintrin.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// The AVX-512 build's sixteen-pixel loops (below).
#if defined(__AVX512BW__) && defined(__AVX512VL__) && defined(__AVX512DQ__) && defined(__BMI2__)
#define GS_WIDE16 1
#endif

namespace gsi {
namespace {

#include "platform/gs/gs_wide8.h"
#include "platform/gs/gs_rows8.h"
#include "platform/gs/gs_alpha8.h"
#include "platform/gs/gs_pairs8.h"

#if defined(GS_WIDE16)
// Sixteen pixels at a time (the AVX-512 build), for the rows whose texel row is the same all along
// them (or untextured): the row's pixels of two neighbouring columns come from two 64-byte loads and
// one permutation, go back with masked stores of the pixels written alone (so the other row's words
// are not rewritten, and a 16-bit depth half is written as 16 bits), and texels come from windows of
// 32 texels of the texel row. Every value is computed as in wide_rows8, lane for lane.

#include "platform/gs/gs_wide16.h"
#include "platform/gs/gs_memo16.h"
#include "platform/gs/gs_rows16.h"
#include "platform/gs/gs_alpha16.h"
#include "platform/gs/gs_column16.h"
#endif

// The rows of a primitive: in the AVX-512 build, those of sixteen pixels or more whose texel row is
// fixed along them go to the sixteen-pixel loop, and the shorter rows and the rows of a primitive
// whose texel rows change along them to the loop that takes two rows a column (gs_column16.h).
template <u32 K, u32 T, u32 M, bool STD = false>
void wide_rows(const Setup& s, const Row* rows, u32 nrows, const Attr& d) {
#if defined(GS_WIDE16)
  constexpr bool UV = T == T_UV_POINT || T == T_UV_LINEAR;
  // Short rows (a 2D list's small glyphs and icons, two triangles each, have rows of a few pixels),
  // and the rows of a primitive whose texel rows change along them, go to the loop that takes two
  // rows a column, where frame and depth lie apart.
  const bool columns = !(K & (F_ZREAD | F_ZWRITE)) || s.quad;
  if (T == T_NONE || (UV ? d.vs == 0 : d.q == 0.0f && d.t == 0.0f)) {
    // Where the two-row loop may take them, untextured rows under 32 pixels go there: a row of 16
    // to 31 pixels mostly straddles two of the sixteen-pixel loop's groups, which then does twice
    // the work. Textured rows keep the sixteen-pixel loop's texel windows; point-sampled ones
    // however short (a 2D list's glyphs): it takes them two rows a block, each texel from a window
    // of its texel row, where the two-row loop gathers each one and divides by Q a pass.
    const s32 wideFrom = columns && T == T_NONE ? 32 : (T == T_ST_POINT || T == T_UV_POINT) ? 0 : 16;
    for (u32 i = 0; i < nrows;) {
      const bool wide = rows[i].x1 - rows[i].x0 >= wideFrom;
      u32 j = i + 1;
      while (j < nrows && (rows[j].x1 - rows[j].x0 >= wideFrom) == wide) ++j;
      (wide ? wide16_rows<K, T, M, STD> : columns ? column_rows<K, T, M, STD> : wide_rows8<K, T, M, STD>)(
          s, rows + i, j - i, d);
      i = j;
    }
    return;
  }
  if (columns) return column_rows<K, T, M, STD>(s, rows, nrows, d);
#else
  // The AVX2 build likewise, where frame and depth lie apart: the rows of a primitive whose texel
  // rows change along them, and short untextured rows, to the loop that takes two rows a pass. A
  // texture's rows whose texel row is fixed (a 2D picture's) stay with the eight-pixel loop, which
  // reads their texels from windows of the texel row, however short they are.
  constexpr bool UV = T == T_UV_POINT || T == T_UV_LINEAR;
  if (!(K & (F_ZREAD | F_ZWRITE)) || s.quad) {
    if (T != T_NONE && (UV ? d.vs == 0 : d.q == 0.0f && d.t == 0.0f)) return wide_rows8<K, T, M, STD>(s, rows, nrows, d);
    if (T == T_NONE) {
      for (u32 i = 0; i < nrows;) {
        const bool wide = rows[i].x1 - rows[i].x0 >= 8;
        u32 j = i + 1;
        while (j < nrows && (rows[j].x1 - rows[j].x0 >= 8) == wide) ++j;
        (wide ? wide_rows8<K, T, M, STD> : pair_rows8<K, T, M, STD>)(s, rows + i, j - i, d);
        i = j;
      }
      return;
    }
    return pair_rows8<K, T, M, STD>(s, rows, nrows, d);
  }
#endif
  wide_rows8<K, T, M, STD>(s, rows, nrows, d);
}

// One row: the rows loop run once.
template <u32 K, u32 T, u32 M, bool STD = false>
void wide_span(const Setup& s, s32 y, s32 x0, s32 x1, Attr a, const Attr& d) {
  const Row r{y, x0, x1, a};
  wide_rows<K, T, M, STD>(s, &r, 1, d);
}

// Index N is (T x 16 + K) x W_COUNT + M; a variant bit the state does not use names the same loop.
template <u32 N>
struct Variant {
  static constexpr u32 K = (N / W_COUNT) % 16, T = N / W_COUNT / 16;
  static constexpr u32 used = (T != T_NONE ? u32(W_REPEAT) : 0u) | ((K & (F_ZREAD | F_ZWRITE)) ? u32(W_Z16) : 0u);
  static constexpr u32 M = (N % W_COUNT) & used;
};
// The STD loops of the full variant (depth read and written, blending, alpha test), by T_ variant x
// W_COUNT + W_ variant.
template <u32 N>
struct StdVariant {
  static constexpr u32 K = F_ZREAD | F_ZWRITE | F_ABE | F_ATE, T = N / W_COUNT;
  static constexpr u32 used = (T != T_NONE ? u32(W_REPEAT) : 0u) | u32(W_Z16);
  static constexpr u32 M = (N % W_COUNT) & used;
};
template <template <u32> class V, bool STD, u32... Ns>
constexpr std::array<SpanFn, sizeof...(Ns)> span_table(std::integer_sequence<u32, Ns...>) {
  return {&wide_span<V<Ns>::K, V<Ns>::T, V<Ns>::M, STD>...};
}
template <template <u32> class V, bool STD, u32... Ns>
constexpr std::array<RowsFn, sizeof...(Ns)> rows_table(std::integer_sequence<u32, Ns...>) {
  return {&wide_rows<V<Ns>::K, V<Ns>::T, V<Ns>::M, STD>...};
}
template <template <u32> class V, bool STD, u32... Ns>
constexpr std::array<PairsFn, sizeof...(Ns)> pairs_table(std::integer_sequence<u32, Ns...>) {
#if defined(GS_WIDE16)
  return {&column_pairs<V<Ns>::K, V<Ns>::T, V<Ns>::M, STD>...};
#else
  return {&pair_queue8<V<Ns>::K, V<Ns>::T, V<Ns>::M, STD>...};
#endif
}
}  // namespace

constinit const std::array<PairsFn, u32(T_COUNT) * W_COUNT> GS_WIDE_TABLE(kWideStdPairs) =
    pairs_table<StdVariant, true>(std::make_integer_sequence<u32, u32(T_COUNT) * W_COUNT>{});
#if defined(GS_WIDE16)
constinit const std::array<RowsFn, Z_COUNT> GS_WIDE_TABLE(kAlphaZeroRowsWide) = {
    &alpha_zero_rows16<0>, &alpha_zero_rows16<1>, &alpha_zero_rows16<2>, &alpha_zero_rows16<3>};
#else
constinit const std::array<RowsFn, Z_COUNT> GS_WIDE_TABLE(kAlphaZeroRowsWide) = {
    &alpha_zero_rows8<0>, &alpha_zero_rows8<1>, &alpha_zero_rows8<2>, &alpha_zero_rows8<3>};
#endif
constinit const std::array<SpanFn, 16 * T_COUNT * W_COUNT> GS_WIDE_TABLE(kWideSpans) =
    span_table<Variant, false>(std::make_integer_sequence<u32, 16 * T_COUNT * W_COUNT>{});
constinit const std::array<SpanFn, u32(T_COUNT) * W_COUNT> GS_WIDE_TABLE(kWideStdSpans) =
    span_table<StdVariant, true>(std::make_integer_sequence<u32, u32(T_COUNT) * W_COUNT>{});
constinit const std::array<RowsFn, 16 * T_COUNT * W_COUNT> GS_WIDE_TABLE(kWideRows) =
    rows_table<Variant, false>(std::make_integer_sequence<u32, 16 * T_COUNT * W_COUNT>{});
constinit const std::array<RowsFn, u32(T_COUNT) * W_COUNT> GS_WIDE_TABLE(kWideStdRows) =
    rows_table<StdVariant, true>(std::make_integer_sequence<u32, u32(T_COUNT) * W_COUNT>{});

}  // namespace gsi
#endif
