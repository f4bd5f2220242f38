// The rasteriser's shared records and the pixel-pipeline helpers its span loops have in common
// (internal to the GS).
// The rasteriser is split by role:
//   gs_raster.cpp  the entry points: a primitive's rows (triangle edges walked exactly, sprite, line
//                  and point rows) and the attribute planes each row starts from;
//   gs_setup.cpp   the per-primitive set-up read from the registers and the choice of span loop;
//   gs_texture.cpp the decoded-texture cache and the page marks of drawn primitives it waits for;
//   gs_span.cpp    the general span loop: every state of the pixel pipeline, one pixel at a time;
//   gs_fill.cpp    rectangle fills of flat sprites, in each buffer's block layout;
//   gs_span4.cpp   the lean loops for the common state, four pixels at a time (SSE2);
//   gs_span8.cpp   the same loops eight pixels at a time (AVX2, compiled for that processor alone and
//                  only called where it has it) and their tables; it includes its parts, a file a
//                  path: gs_wide8.h (what they share), gs_rows8.h, gs_alpha8.h, gs_pairs8.h, and in
//                  the AVX-512 build gs_wide16.h (what those share), gs_rows16.h, gs_memo16.h,
//                  gs_alpha16.h and gs_column16.h;
//   gs_span8x.cpp  gs_span8.cpp built again for AVX-512;
//   gs_tri8.cpp, gs_tri16.cpp  a triangle's planes, steps and rows, several at once (AVX2, AVX-512).
//
// The paths. The set-up (make_setup, fast_span_for, alpha_zero_state) picks a primitive's loop from
// its state and the processor; gs_set_reference_path sends everything down the general loop instead
// and gs_set_span_lanes caps the width (16, 8, 4): the tests (tests/platform) draw the same stream
// down each path and compare local memory with the general loop's.
//   path                           taken when                                       held equal by
//   fill (gs_fill.cpp)             a flat untextured sprite that try_fill accepts   GsMemoryPath.Fills*,
//                                                                                   .RepeatedClears*
//   lean loops (gs_span4.cpp)      fast_span_for: a 32-bit frame, no frame mask,    GsFastPath.Randomised*
//                                  DATE, dither, PABE or FBA, the colour clamp on,  (4 lanes)
//                                  a simple texture; no AVX2, or 4 lanes
//   eight-pixel rows (gs_rows8.h)  the same state with AVX2 and 8 lanes or more:    GsFastPath.Randomised*,
//                                  rows whose texel row is fixed, untextured rows   .RowsOfOneTexelRow*
//                                  of 8 pixels or more, and any row where frame
//                                  and depth may share pages that the sixteen-pixel
//                                  loop does not take
//   row pairs (gs_pairs8.h)        the AVX2 build, frame apart from depth (quad):   GsFastPath.SmallTriangles*,
//                                  rows whose texel rows change, short untextured   .NarrowRowPairs*,
//                                  rows, small triangles' pairs (kWideStdPairs)     GsTriangleRows.Lists*
//   sixteen-pixel rows             AVX-512 and 16 lanes: rows of 16 pixels or more  GsFastPath.RowsOfOneTexelRow*,
//   (gs_rows16.h)                  whose texel row is fixed; within them, a         .TexturesPutDownWhole*,
//                                  texture put down whole, groups of clear texels,  .TexturesWithClearAreas*,
//                                  half-alpha means, rows alike along x sharing     .TexturesOfHalfAlpha*,
//                                  their lerps                                      .RowsAlikeAlongX*, .RowsStarting*
//   kept texels (gs_memo16.h)      bilinear rows of a large primitive drawn again   GsFastPath.PicturesDrawnFrame*
//                                  with the same texels, state and steps
//   column pairs (gs_column16.h)   AVX-512, frame apart from depth: the rows the    GsFastPath.SmallTriangles*,
//                                  sixteen-pixel loop does not take, small          .NarrowRowPairs*,
//                                  triangles' pairs (kWideStdPairsX)                GsTriangleRows.Lists*
//   source alpha 0 (gs_alpha8.h,   alpha_zero_state (a pixel of source alpha 0      GsFastPath.PrimitivesOf
//   gs_alpha16.h)                  writes the frame's alpha alone) and a primitive  SourceAlphaZero*, .ClearStrips*
//                                  whose vertices all have alpha 0
//   triangle rows (gs_tri8.cpp,    wide_triangles: AVX2 and 8 lanes (small          GsTriangleRows.EveryPath*,
//   gs_tri16.cpp)                  triangles), AVX-512 and 16 lanes (all)           .Lists*
//   set-up reuse (gs_raster.cpp)   the registers (and, textured, the texels) as     GsSetupReuse.*, GsReuse.*
//                                  they were for the primitive before
// GsTriangleRows compares the rows handed to the loops as well as the pixels.
// Every loop gives the general loop's memory bit for bit.
//
// The helpers below are in an unnamed namespace: each file gets its own copy, compiled with its own
// flags, so no copy built for AVX2 can stand in for another file's.
#pragma once
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/gs/gs_internal.h"

#define GS_INLINE inline __attribute__((always_inline))

namespace gsi {

// ---------------------------------------------------------------------------------------------------
// Records.

// The span: pixels [x0, x1) of row y, attributes at x0 and their steps per pixel.
struct Attr {
  s32 r, g, b, a, f;  // 16.16
  s64 z;              // 16.16
  f32 s, t, q;        // ST/Q, or texel coordinates when FST
  s64 us, vs;         // FST texel coordinates in 32.32 fixed point
};

struct Setup;
using SpanFn = void (*)(const Setup&, s32 y, s32 x0, s32 x1, Attr a, const Attr& d);

// A primitive's rows for a loop that takes them all at once (the state and the steps read once).
struct Row {
  s32 y, x0, x1;
  Attr a;
};
using RowsFn = void (*)(const Setup&, const Row* rows, u32 n, const Attr& d);

// Two rows of a small triangle that lie in the same columns: the even row y and the odd row below it,
// each with its pixels [x0, x1) (none where x0 == x1) and its start attributes (any where it has no
// pixels: a loop takes the other row's), and the triangle's steps. A loop taking such pairs takes
// them in order, with no rows of other primitives between.
struct alignas(64) RowPair {
  s32 y;
  s32 x0e, x1e, x0o, x1o;
  const Attr* d;
  alignas(64) Attr a[2];  // the even row's, the odd row's
};
using PairsFn = void (*)(const Setup&, const RowPair* pairs, u32 n);

// Texel coordinate wrapping of one axis, either as a mask ((i & msk) | fix: repeat and region
// repeat) or as a clamp to [lo, hi] (clamp and region clamp).
struct Wrap {
  bool clamp = false;
  s32 msk = 0, fix = 0, lo = 0, hi = 0;
  bool operator==(const Wrap&) const = default;
};

struct Level {
  const u32* tex = nullptr;
  // The version of the texels under tex: a number no other contents of any decoded texture have
  // had or will have (see TexEntry), so that texels filtered from them can be kept.
  const u64* version = nullptr;
  u32 w = 1, h = 1;
  s32 minu = 0, maxu = 0, minv = 0, maxv = 0;
  Wrap wu, wv;
};

// A primitive's pipeline state as the span loops read it, made once from the registers.
struct Setup {
  // frame
  u32 fpsm = 0, fbp = 0, fbw = 0, fbmsk = 0;
  bool fb_on = true;
  // depth
  bool zread = false, zwrite = false;
  u32 ztst = 1, zpsm = 0, zbp = 0, zbw = 0;
  u32 zmax = 0xFFFFFFFFu;
  // tests
  bool ate = false;
  u32 atst = 1, aref = 0, afail = 0;
  bool date = false, datm = false;
  // blending
  bool abe = false, pabe = false;
  u32 ba = 0, bb = 0, bc = 0, bd = 0, fix = 0;
  u32 fba = 0;
  // texture
  bool tme = false, fst = false, tcc = false;
  u32 tfx = 0;
  u32 wms = 0, wmt = 0;
  Level lv[7];
  u32 mxl = 0;
  bool lod_const = true;   // LOD the same for the whole primitive (or not needed)
  bool simple = true;      // one level, one filter: no LOD per pixel
  f32 lod = 0;             // when constant
  f32 lod_l = 1, lod_k = 0;
  u32 mmag = 0, mmin = 0;
  f32 tw = 1, th = 1;      // level 0 size, for ST coordinates
  // fog
  bool fge = false;
  s32 fcr = 0, fcg = 0, fcb = 0;
  // output
  bool dither = false;
  s8 dm[4][4] = {};
  bool colclamp = true;
  bool gouraud = false;
  // scissor
  s32 sx0 = 0, sx1 = 0, sy0 = 0, sy1 = 0;  // inclusive
  u32 scanmsk = 0;
  u32 key = 0;  // span variant
  SpanFn fast = nullptr;  // lean span loop, if any
  RowsFn rows = nullptr;  // the same loop taking a primitive's rows at once, if it has one
  PairsFn pairs = nullptr;  // the same loop taking small triangles' row pairs, if it has one
  bool quad = false;  // the lean loop may take four pixels at once (frame and depth apart)
  bool apart = false; // no frame element under the scissor shares memory with a depth element
  // The loop for a primitive of this state whose source alpha is 0 at every pixel (see
  // alpha_zero_state), or null when that alpha would not make its pixels the frame's alpha alone.
  RowsFn a0_rows = nullptr;
};

// One row of a frame or depth buffer in its layout: element index of pixel x is
// (base + (x / 64) page + tab[x % 64]) & mask.
struct RowAddr {
  u32 base;         // element index of the page row
  const u16* tab;   // page-local offsets of the row
  u32 page;         // elements per page
  u32 mask;         // element index mask
};

// Variants of the span loop, so the common paths carry no tests for what they do not use.
enum : u32 {
  K_ZREAD = 1,   // depth test reads the buffer
  K_ZWRITE = 2,  // depth written
  K_ABE = 4,     // alpha blending
  K_EXTRA = 8,   // alpha test, fog, destination alpha test, dithering, frame mask, PABE, FBA, no clamp
};
// Texture variants: none, UV point, UV bilinear, ST/Q point, ST/Q bilinear (mip levels and a LOD
// that varies over the primitive go through the general sampler inside the ST/Q variants).
enum : u32 { T_NONE = 0, T_UV_POINT = 1, T_UV_LINEAR = 2, T_ST_POINT = 3, T_ST_LINEAR = 4, T_COUNT = 5 };

// Variants of the lean loops (four and eight pixels).
enum : u32 { F_ZREAD = 1, F_ZWRITE = 2, F_ABE = 4, F_ATE = 8 };
// Variants of the eight-pixel loops for state fixed per primitive: W_REPEAT when both texture axes
// wrap by a mask (no clamp lanes to keep live), W_Z16 for the 16-bit depth formats (a depth word
// holds two pixels, so its half is picked by a shift).
enum : u32 { W_REPEAT = 1, W_Z16 = 2, W_COUNT = 4 };

// ---------------------------------------------------------------------------------------------------
// Between the files.

// gs_setup.cpp
// What the texture levels of a set-up kept for later primitives have had decoded, so that a later
// primitive under the same registers decodes only what its own coordinates reach beyond it: per
// level a grid of 16 x 16 cells, a cell set when every texel of it was decoded, and the last few
// rectangles decoded (a 2D list draws the same small pieces of a big sheet again and again); and
// the local-memory pages the levels are read from.
struct TexReach {
  static constexpr u32 kRecent = 4;
  u32 levels = 0;  // levels in use (0: untextured)
  u32 whole = 0;   // bit l: every cell of level l set
  u16 cells[7][16] = {};
  s32 recent[7][kRecent][4] = {};  // [u0, v0, u1, v1], inclusive; empty while u1 < u0
  u32 next[7] = {};                // the next of recent to replace
  u64 pages[8] = {};
  constexpr TexReach() {
    for (auto& level : recent)
      for (auto& r : level) r[0] = 1;  // empty
  }
};
// reach, when not null, is filled for a textured primitive.
bool make_setup(Setup& s, const Vertex* v, int n, bool sprite = false, TexReach* reach = nullptr);
// Decodes what the vertices of a primitive reach of a set-up's levels beyond what reach holds, as a
// set-up made for them would (the levels' pages must be untouched since the set-up was made).
void extend_reach(Setup& s, TexReach& reach, const Vertex* v, int n, bool sprite);
// Whether a primitive drawn under the set-up may write a page its texture is read from (its frame,
// or its depth buffer when written, inside the scissor).
bool draws_on_texture(const Setup& s, const TexReach& reach);
// The pages a primitive of the vertices v (a sprite's two, else its own) under context c and the
// attributes attr may read its texture from: those of the tiles a set-up made for it decodes, at
// every level it may use.
void texture_reach_pages(const Context& c, u64 attr, const Vertex* v, int n, bool sprite, u64* bits);
inline u64 prim_attr() { return (g.prmodecont & 1) ? g.prim : g.prmode; }
// gs_texture.cpp
// Marks the frame and depth pages a primitive may write (before any texture look-up needs them).
void mark_written(const Setup& s, s32 x0, s32 y0, s32 x1, s32 y1);
// Puts down the marks still waiting.
void flush_marks();
void texture_cache_reset();
// A texture level's decoded texels: the cache entry for its registers (found or made, cleared where
// a write touched its pages), then the texels of [u0, u1] x [v0, v1] decoded where they are not yet.
struct TexEntry;
TexEntry* tex_lookup(u32 tbp, u32 tbw, u32 psm, u32 w, u32 h, u64 tex0);
void tex_ensure(TexEntry& e, s32 u0, s32 v0, s32 u1, s32 v1, u64 tex0);
const u32* tex_texels(const TexEntry& e);
const u64* tex_version(const TexEntry& e);
extern u32 g_span_lanes;
// gs_span.cpp: the general loop by span_key.
u32 span_key(const Setup& s);
extern const std::array<SpanFn, 16 * T_COUNT> kSpans;
// gs_span4.cpp: by F_ variant + 16 x T_ variant (lean_span for the eight-pixel loops, which must not
// take a copy of the table's accessors built for AVX2).
extern const std::array<SpanFn, 16 * T_COUNT> kFastSpans;
SpanFn lean_span(u32 variant);
// gs_span8.cpp: by (F_ variant + 16 x T_ variant) x W_COUNT + W_ variant; empty where not built.
#if defined(__GNUC__) && defined(__x86_64__)
#define GS_WIDE_SPANS 1
extern const std::array<SpanFn, 16 * T_COUNT * W_COUNT> kWideSpans;
// The same loops of the full variant for the common state (see wide_span's STD), by T_ variant x
// W_COUNT + W_ variant.
extern const std::array<SpanFn, u32(T_COUNT) * W_COUNT> kWideStdSpans;
// The same loops taking a primitive's rows at once.
extern const std::array<RowsFn, 16 * T_COUNT * W_COUNT> kWideRows;
extern const std::array<RowsFn, u32(T_COUNT) * W_COUNT> kWideStdRows;
// gs_span8x.cpp: the same four tables built for AVX-512.
extern const std::array<SpanFn, 16 * T_COUNT * W_COUNT> kWideSpansX;
extern const std::array<SpanFn, u32(T_COUNT) * W_COUNT> kWideStdSpansX;
extern const std::array<RowsFn, 16 * T_COUNT * W_COUNT> kWideRowsX;
extern const std::array<RowsFn, u32(T_COUNT) * W_COUNT> kWideStdRowsX;
// The loops of kWideStdRows (gs_span8.cpp) and kWideStdRowsX (gs_span8x.cpp) taking small triangles'
// row pairs (for a state whose frame and depth buffer lie apart).
extern const std::array<PairsFn, u32(T_COUNT) * W_COUNT> kWideStdPairs;
extern const std::array<PairsFn, u32(T_COUNT) * W_COUNT> kWideStdPairsX;
// gs_setup.cpp: whether the processor has what gs_span8.cpp and gs_tri8.cpp are built for, and what
// gs_span8x.cpp and gs_tri16.cpp are.
bool cpu_has_avx2();
bool cpu_has_avx512();
#endif
// gs_span.cpp: the general loop of a primitive whose source alpha is 0 at every pixel, under a state
// alpha_zero_state accepts, by Z_ variant.
enum : u32 { Z_READ = 1, Z_16 = 2, Z_COUNT = 4 };
extern const std::array<RowsFn, Z_COUNT> kAlphaZeroRows;
#if GS_WIDE_SPANS
// gs_span8.cpp and gs_span8x.cpp: the same, eight and sixteen pixels at a time.
extern const std::array<RowsFn, Z_COUNT> kAlphaZeroRowsWide;
extern const std::array<RowsFn, Z_COUNT> kAlphaZeroRowsWideX;
#endif
// gs_fill.cpp
bool frame_apart_from_depth(const Setup& s);
// Marks the pages it writes itself; false (nothing written or marked) when the primitive needs the
// span loop.
bool try_fill(const Setup& s, s32 x0, s32 y0, s32 x1, s32 y1, u32 r, u32 gg, u32 b, u32 a, u32 zv);

// ---------------------------------------------------------------------------------------------------
// Pixel-pipeline helpers.

namespace {

GS_INLINE s32 wrap(const Wrap& w, s32 i) {
  if (w.clamp) return i < w.lo ? w.lo : i > w.hi ? w.hi : i;
  return (i & w.msk) | w.fix;
}

GS_INLINE u32 lerp_rgba(u32 a, u32 b, u32 w) {  // w in 0..256
  u32 rb = (((a & 0x00FF00FFu) * (256 - w) + (b & 0x00FF00FFu) * w) >> 8) & 0x00FF00FFu;
  u32 ag = ((((a >> 8) & 0x00FF00FFu) * (256 - w) + ((b >> 8) & 0x00FF00FFu) * w) >> 8) & 0x00FF00FFu;
  return rb | (ag << 8);
}

// (u, v) in texel units of level 0, 16.16 fixed point.
GS_INLINE u32 sample_level(const Level& L, s32 u, s32 v, bool linear, u32 l) {
  u >>= l;
  v >>= l;
  if (!linear) return L.tex[u32(wrap(L.wv, v >> 16)) * L.w + u32(wrap(L.wu, u >> 16))];
  u -= 0x8000;
  v -= 0x8000;
  s32 iu = u >> 16, iv = v >> 16;
  u32 fu = u32(u >> 8) & 0xFF, fv = u32(v >> 8) & 0xFF;
  u32 x0 = u32(wrap(L.wu, iu)), x1 = u32(wrap(L.wu, iu + 1));
  const u32* r0 = L.tex + u32(wrap(L.wv, iv)) * L.w;
  const u32* r1 = L.tex + u32(wrap(L.wv, iv + 1)) * L.w;
#if defined(__SSE2__)
  // The same arithmetic as lerp_rgba, both rows at once in 16-bit lanes (no lane can overflow:
  // a (256 - w) + b w <= 255 x 256).
  const __m128i z = _mm_setzero_si128();
  __m128i left = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(s32(r0[x0])), _mm_cvtsi32_si128(s32(r1[x0]))), z);
  __m128i right = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(s32(r0[x1])), _mm_cvtsi32_si128(s32(r1[x1]))), z);
  __m128i h = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(left, _mm_set1_epi16(s16(256 - fu))),
                                           _mm_mullo_epi16(right, _mm_set1_epi16(s16(fu)))), 8);
  __m128i vv = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(h, _mm_set1_epi16(s16(256 - fv))),
                                           _mm_mullo_epi16(_mm_srli_si128(h, 8), _mm_set1_epi16(s16(fv)))), 8);
  return u32(_mm_cvtsi128_si32(_mm_packus_epi16(vv, z)));
#else
  return lerp_rgba(lerp_rgba(r0[x0], r0[x1], fu), lerp_rgba(r1[x0], r1[x1], fu), fv);
#endif
}

GS_INLINE u32 sample(const Setup& s, s32 u, s32 v, f32 lod) {
  lod = lod > -64.0f ? (lod < 64.0f ? lod : 64.0f) : (lod == lod ? -64.0f : 0.0f);  // Q of 0 or NaN
  if (lod <= 0.0f || s.mmin <= 1) {
    bool linear = lod <= 0.0f ? s.mmag : (s.mmin & 1);
    return sample_level(s.lv[0], u, v, linear, 0);
  }
  bool linear = s.mmin >= 4;
  if (s.mmin == 2 || s.mmin == 4) {
    s32 l = s32(std::floor(lod + 0.5f));
    l = std::clamp(l, 0, s32(s.mxl));
    return sample_level(s.lv[l], u, v, linear, u32(l));
  }
  s32 l = s32(std::floor(lod));
  if (l >= s32(s.mxl)) return sample_level(s.lv[s.mxl], u, v, linear, s.mxl);
  u32 w = u32((lod - f32(l)) * 256.0f);
  u32 a = sample_level(s.lv[l], u, v, linear, u32(l));
  u32 b = sample_level(s.lv[l + 1], u, v, linear, u32(l + 1));
  return lerp_rgba(a, b, std::min(w, 256u));
}

// Texel units to 16.16 fixed point, rounded down; NaN and huge values are pinned.
GS_INLINE s32 to_fixed(f32 x) {
  f32 f = x * 65536.0f;
  f = f > -1.0e9f ? f : -1.0e9f;
  f = f < 1.0e9f ? f : 1.0e9f;
  s32 i = s32(f);
  return f32(i) > f ? i - 1 : i;
}

// Frame and depth buffer access, one row at a time.

GS_INLINE RowAddr row_addr(u32 psm, u32 bp, u32 bw, u32 y) {
  const GsLayoutTables& t = gs_layout;
  switch (psm) {
    case GS_PSMCT32: case GS_PSMCT24: return {bp * 64 + (y >> 5) * bw * 2048, t.ct32[y & 31], 2048, 0xFFFFF};
    case GS_PSMZ32: case GS_PSMZ24: return {bp * 64 + (y >> 5) * bw * 2048, t.z32[y & 31], 2048, 0xFFFFF};
    case GS_PSMCT16: return {bp * 128 + (y >> 6) * bw * 4096, t.ct16[y & 63], 4096, 0x1FFFFF};
    case GS_PSMCT16S: return {bp * 128 + (y >> 6) * bw * 4096, t.ct16s[y & 63], 4096, 0x1FFFFF};
    case GS_PSMZ16: return {bp * 128 + (y >> 6) * bw * 4096, t.z16[y & 63], 4096, 0x1FFFFF};
    default: return {bp * 128 + (y >> 6) * bw * 4096, t.z16s[y & 63], 4096, 0x1FFFFF};
  }
}

// row_addr of one buffer taken apart once, for loops that start many rows of it: a row is then a
// shift, a product and a table row, with no switch on the format.
struct BufferRows {
  u32 base, stride, shift, ymask, page, mask;
  const u16* tab;  // the format's table, 64 offsets a row
  GS_INLINE BufferRows(u32 psm, u32 bp, u32 bw) {
    const RowAddr r0 = row_addr(psm, bp, bw, 0);
    const bool wide = r0.page == 2048;  // the 32-bit formats: pages 32 rows high
    base = r0.base;
    stride = r0.page * bw;
    shift = wide ? 5 : 6;
    ymask = wide ? 31 : 63;
    page = r0.page;
    mask = r0.mask;
    tab = r0.tab;
  }
  GS_INLINE RowAddr at(u32 y) const { return {base + (y >> shift) * stride, tab + (y & ymask) * 64, page, mask}; }
};

GS_INLINE u32 elem(const RowAddr& r, u32 x) { return (r.base + (x >> 6) * r.page + r.tab[x & 63]) & r.mask; }

#if defined(__SSE2__)
// The pair loops ask for the frame (and, with Z, the depth) columns of a pair's first and last pixel
// some pairs before they draw it: a frame and its depth buffer seldom fit the cache a core has of its
// own, and a pair's columns lie blocks or pages apart from the ones before, where the processor's
// prefetchers do not follow them. z16: the depth buffer in a 16-bit layout.
inline constexpr u32 kPairsAhead = 8;
template <bool Z, bool z16>
GS_INLINE void prefetch_pair(const RowPair& r, const u32* m32, const BufferRows& fb, const BufferRows& zb) {
  const bool have_e = r.x0e < r.x1e, have_o = r.x0o < r.x1o;
  if (!have_e && !have_o) return;
  const u32 lo = u32(have_e && (!have_o || r.x0e < r.x0o) ? r.x0e : r.x0o);
  const u32 hi = u32(have_o && (!have_e || r.x1o > r.x1e) ? r.x1o : r.x1e) - 1;
  const RowAddr fr = fb.at(u32(r.y));
  _mm_prefetch(reinterpret_cast<const char*>(m32 + elem(fr, lo)), _MM_HINT_T0);
  _mm_prefetch(reinterpret_cast<const char*>(m32 + elem(fr, hi)), _MM_HINT_T0);
  if constexpr (Z) {
    const RowAddr zr = zb.at(u32(r.y));
    _mm_prefetch(reinterpret_cast<const char*>(m32 + (elem(zr, lo) >> (z16 ? 1 : 0))), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(m32 + (elem(zr, hi) >> (z16 ? 1 : 0))), _MM_HINT_T0);
  }
}
#endif

#if defined(__SSE2__)
// Elements of pixels x .. x + 3 of a row: one page row's offsets at once when they share a page.
GS_INLINE void elem4(const RowAddr& r, u32 x, u32* out) {
  if ((x & 63) <= 60) {
    const __m128i t = _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r.tab + (x & 63))),
                                         _mm_setzero_si128());
    const __m128i e = _mm_and_si128(_mm_add_epi32(t, _mm_set1_epi32(s32(r.base + (x >> 6) * r.page))),
                                    _mm_set1_epi32(s32(r.mask)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), e);
    return;
  }
  for (u32 k = 0; k < 4; ++k) out[k] = elem(r, x + k);
}
#endif

// a + d * k with wrapping arithmetic.
GS_INLINE s32 wmad(s32 a, s32 d, s32 k) { return s32(u32(a) + u32(d) * u32(k)); }
GS_INLINE s64 wmad(s64 a, s64 d, s32 k) { return s64(u64(a) + u64(d) * u64(s64(k))); }

GS_INLINE s32 clamp255(s32 v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// Writes a depth value that passed: a 32-bit or 24-bit buffer keeps the bits above its range (zmax
// is the format's mask), a 16-bit buffer takes the low half.
GS_INLINE void store_z(u32* m32, u16* m16, u32 zi, u32 z, bool z32b, u32 zmax) {
  if (z32b) {
    if (zmax == 0xFFFFFFFFu)
      m32[zi] = z;
    else
      m32[zi] = (m32[zi] & ~zmax) | z;
  } else {
    m16[zi] = u16(z);
  }
}

// Cuts a span to the scissor's columns, stepping its start attributes to the first pixel kept; false
// when nothing of it is left.
GS_INLINE bool clip_span(const Setup& s, s32& x0, s32& x1, Attr& a, const Attr& d) {
  if (x0 < s.sx0) {
    s32 k = s.sx0 - x0;
    a.r = wmad(a.r, d.r, k); a.g = wmad(a.g, d.g, k); a.b = wmad(a.b, d.b, k); a.a = wmad(a.a, d.a, k);
    a.f = wmad(a.f, d.f, k); a.z = wmad(a.z, d.z, k); a.us = wmad(a.us, d.us, k); a.vs = wmad(a.vs, d.vs, k);
    a.s += d.s * f32(k); a.t += d.t * f32(k); a.q += d.q * f32(k);
    x0 = s.sx0;
  }
  if (x1 > s.sx1 + 1) x1 = s.sx1 + 1;
  return x0 < x1;
}

// The alpha test of a colour's alpha against AREF.
GS_INLINE bool alpha_pass(u32 atst, s32 ca, s32 aref) {
  switch (atst) {
    case 0: return false;
    case 2: return ca < aref;
    case 3: return ca <= aref;
    case 4: return ca == aref;
    case 5: return ca >= aref;
    case 6: return ca > aref;
    case 7: return ca != aref;
    default: return true;
  }
}

// The texture function: the texel (R | G << 8 | B << 16 | A << 24) applied to the colour.
GS_INLINE void texture_function(u32 tfx, bool tcc, u32 tx, s32& cr, s32& cg, s32& cb, s32& ca) {
  const s32 tr = s32(tx & 0xFF), tg = s32((tx >> 8) & 0xFF), tb = s32((tx >> 16) & 0xFF), ta = s32(tx >> 24);
  switch (tfx) {
    case 0:  // modulate
      cr = std::min((tr * cr) >> 7, 255); cg = std::min((tg * cg) >> 7, 255); cb = std::min((tb * cb) >> 7, 255);
      if (tcc) ca = std::min((ta * ca) >> 7, 255);
      break;
    case 1:  // decal
      cr = tr; cg = tg; cb = tb;
      if (tcc) ca = ta;
      break;
    case 2:  // highlight
      cr = std::min(((tr * cr) >> 7) + ca, 255); cg = std::min(((tg * cg) >> 7) + ca, 255);
      cb = std::min(((tb * cb) >> 7) + ca, 255);
      if (tcc) ca = std::min(ta + ca, 255);
      break;
    default:  // highlight 2
      cr = std::min(((tr * cr) >> 7) + ca, 255); cg = std::min(((tg * cg) >> 7) + ca, 255);
      cb = std::min(((tb * cb) >> 7) + ca, 255);
      if (tcc) ca = ta;
      break;
  }
}

// Alpha blending of the colour with the destination's, (A - B) C >> 7 + D, unclamped. blend44 is
// the common selection (Cs - Cd) As + Cd.
GS_INLINE void blend_colour(bool blend44, u32 ba, u32 bb, u32 bc, u32 bd, s32 fix, s32 ca, s32 da, s32 dr, s32 dg,
                            s32 db, s32& cr, s32& cg, s32& cb) {
  if (blend44) {
    cr = (((cr - dr) * ca) >> 7) + dr;
    cg = (((cg - dg) * ca) >> 7) + dg;
    cb = (((cb - db) * ca) >> 7) + db;
    return;
  }
  const s32 c = bc == 0 ? ca : bc == 1 ? da : fix;
  const s32 A0 = ba == 0 ? cr : ba == 1 ? dr : 0, B0 = bb == 0 ? cr : bb == 1 ? dr : 0;
  const s32 D0 = bd == 0 ? cr : bd == 1 ? dr : 0;
  const s32 A1 = ba == 0 ? cg : ba == 1 ? dg : 0, B1 = bb == 0 ? cg : bb == 1 ? dg : 0;
  const s32 D1 = bd == 0 ? cg : bd == 1 ? dg : 0;
  const s32 A2 = ba == 0 ? cb : ba == 1 ? db : 0, B2 = bb == 0 ? cb : bb == 1 ? db : 0;
  const s32 D2 = bd == 0 ? cb : bd == 1 ? db : 0;
  cr = (((A0 - B0) * c) >> 7) + D0;
  cg = (((A1 - B1) * c) >> 7) + D1;
  cb = (((A2 - B2) * c) >> 7) + D2;
}

}  // namespace
}  // namespace gsi
