// The rasteriser's entry points: points, lines, triangles and sprites cut into rows for the span
// loops (gs_pipeline.h lists the files of the rasteriser).
//
// Coordinates are 12.4 fixed point with the XYOFFSET taken off. Pixel (i, j) is sampled at (i, j)
// exactly; a triangle covers it when the sample lies inside, with a top-left rule (left and top edges
// inclusive, right and bottom edges exclusive). A row's first and last pixels come from the exact
// edge positions, ceil(n / d) of integers, walked from row to row as a quotient and remainder (the
// reference path divides every row). The attributes are planes fitted in doubles through the three
// vertices, only those the chosen span loop reads; a row starts from the planes' values at its first
// pixel and the loop steps them per pixel: colours and fog in 16.16 fixed point, depth in 16.16 in 64
// bits, ST/Q in floats, UV in 32.32 fixed point (a sprite steps UV exactly from its corners). A
// triangle or sprite reuses the set-up of the one before it while the registers it was made from are
// unchanged (and, textured, while its texels cannot have changed). Everything is evaluated the same
// way every run, so a frame is reproducible bit for bit. Where the processor has AVX-512, a
// triangle's planes, steps and rows come from gs_tri16.cpp, and a small triangle's from gs_tri8.cpp
// where it has AVX2: the same records, several at once.
#include <cstdint>
#include <memory>
#include <utility>

#include "platform/gs/gs_regs.h"
#include "platform/gs/gs_triangle.h"

namespace gsi {

RowsFn g_row_tap = nullptr;

namespace {

// A run of primitives under the same registers shares one set-up (2D lists, clears, boxes, the
// triangles of a mesh): the registers it was made from are kept and compared. An untextured set-up
// depends on them alone. A textured one also holds the decoded texels its primitives reached; it is
// kept only while nothing can have written the pages its levels are read from: no other primitive
// drawn since and no other write to local memory (the generation unchanged), and its own primitives
// not drawing on them. Each primitive then decodes what its own coordinates reach, as a fresh
// set-up would. Every primitive on the reference path, which the reuse is tested against, gets a
// fresh one.
struct SetupKey {
  u64 attr, frame, test, zbuf, alpha, fba, scissor, pabe, fogcol, dthe, dimx, colclamp, scanmsk;
  u64 tex0, clamp, tex1, miptbp1, miptbp2, texa, clut_gen;  // textured only (0 otherwise)
};
struct SetupSlot {
  bool valid = false, ok = false;
  bool textured = false;
  bool feedback = false;  // its primitives may draw on its texture
  u64 gen = 0;            // mem_gen when its texels were last looked at
  SetupKey key{};
  Setup s;
  TexReach reach;
};
thread_local SetupSlot g_triangle_slot, g_sprite_slot;
thread_local const SetupSlot* g_last_slot = nullptr;  // the slot whose set-up the last primitive was drawn with

GS_INLINE SetupKey key_now(u64 attr, const Context& x) {
  SetupKey k{attr,   x.frame,  x.test, x.zbuf, x.alpha,    x.fba,    x.scissor,
             g.pabe, g.fogcol, g.dthe, g.dimx, g.colclamp, g.scanmsk};
  if (GsPrim::TME.of(attr)) {
    k.tex0 = x.tex0;
    k.clamp = x.clamp;
    k.tex1 = x.tex1;
    k.miptbp1 = x.miptbp1;
    k.miptbp2 = x.miptbp2;
    k.texa = g.texa;
    k.clut_gen = g.clut_gen;
  } else {
    k.tex0 = k.clamp = k.tex1 = k.miptbp1 = k.miptbp2 = k.texa = k.clut_gen = 0;
  }
  return k;
}

// Whether the registers are those a key was made from (read in place: no key built to compare).
GS_INLINE bool same_key(const SetupKey& k, u64 attr, const Context& x) {
  u64 d = (k.attr ^ attr) | (k.frame ^ x.frame) | (k.test ^ x.test) | (k.zbuf ^ x.zbuf) | (k.alpha ^ x.alpha) |
          (k.fba ^ x.fba) | (k.scissor ^ x.scissor) | (k.pabe ^ g.pabe) | (k.fogcol ^ g.fogcol) |
          (k.dthe ^ g.dthe) | (k.dimx ^ g.dimx) | (k.colclamp ^ g.colclamp) | (k.scanmsk ^ g.scanmsk);
  if (GsPrim::TME.of(attr))  // then the key's attr, equal to this one, was textured too and holds them
    d |= (k.tex0 ^ x.tex0) | (k.clamp ^ x.clamp) | (k.tex1 ^ x.tex1) | (k.miptbp1 ^ x.miptbp1) |
         (k.miptbp2 ^ x.miptbp2) | (k.texa ^ g.texa) | (k.clut_gen ^ g.clut_gen);
  return d == 0;
}

// The set-up for a triangle (a, b, c) or a sprite (a, b; n of 2), kept in slot, or null when it
// draws nothing whatever its shape (a frame format the GS cannot draw into, depth test NEVER).
// Valid until the next call.
[[gnu::always_inline]] inline const Setup* setup_for(SetupSlot& slot, const Vertex& a, const Vertex& b,
                                                     const Vertex& c, int n) {
  const bool sprite = n == 2;
  const u64 attr = prim_attr();
  if (reference_path) {
    g_last_slot = nullptr;
    static thread_local Setup fresh;
    std::construct_at(&fresh);  // in place: no whole record built aside and copied over
    const Vertex v[3] = {a, b, c};
    if (!make_setup(fresh, v, n, sprite)) return nullptr;
    if (sprite) fresh.gouraud = false;
    return &fresh;
  }
  const Context& x = g.ctx[GsPrim::CTXT.of(attr)];
  bool keep = slot.valid && same_key(slot.key, attr, x);
  if (keep && slot.textured && slot.ok)
    keep = g_last_slot == &slot && slot.gen == mem_gen && !slot.feedback;
  if (keep) {
    if (slot.textured && slot.ok && slot.reach.whole != (1u << slot.reach.levels) - 1) {
      const Vertex v[3] = {a, b, c};
      extend_reach(slot.s, slot.reach, v, n, sprite);
      slot.gen = mem_gen;  // a look-up there puts the marks of this set-up's primitives down
    }
  } else {
    const Vertex v[3] = {a, b, c};
    std::construct_at(&slot.s);
    slot.reach = TexReach{};
    slot.ok = make_setup(slot.s, v, n, sprite, &slot.reach);
    if (sprite) slot.s.gouraud = false;
    slot.key = key_now(attr, x);
    slot.valid = true;
    slot.textured = GsPrim::TME.of(attr);
    slot.feedback = slot.textured && slot.ok && draws_on_texture(slot.s, slot.reach);
    slot.gen = mem_gen;
  }
  g_last_slot = &slot;
  return slot.ok ? &slot.s : nullptr;
}

void forget_setups() {
  g_triangle_slot.valid = g_sprite_slot.valid = false;
  g_last_slot = nullptr;
}

// ---------------------------------------------------------------------------------------------------
// Edges and attribute planes.

inline s64 ceil_div(s64 a, s64 b) {  // b > 0
  return a >= 0 ? (a + b - 1) / b : -((-a) / b);
}

// ceil(n / d) for n growing by step at each next() (d > 0), kept as n = q d - rem, 0 <= rem < d.
struct EdgeWalk {
  s64 q = 0, rem = 0, qs = 0, rs = 0, d = 1;
  void init(s64 n, s64 dd, s64 step) {
    d = dd;
    q = ceil_div(n, d);
    rem = q * d - n;
    qs = step / d;
    if (step % d != 0 && step < 0) --qs;
    rs = step - qs * d;
  }
  void next() {
    q += qs;
    rem -= rs;
    if (rem < 0) {
      rem += d;
      ++q;
    }
  }
};

void attr_of(const Setup& s, const Vertex& v, double* out) {
  out[0] = v.r; out[1] = v.g; out[2] = v.b; out[3] = v.a; out[4] = v.f;
  out[5] = v.z;
  if (s.fst) {
    out[6] = double(v.u) / 16.0;
    out[7] = double(v.v) / 16.0;
    out[8] = 1.0;
  } else {
    out[6] = v.s; out[7] = v.t; out[8] = v.q;
  }
}

constexpr int kAttrs = 9;
constexpr int kPlanes = 10;  // a triangle's planes, in pairs (the last one's partner always 0)

// Saturating conversion (NaN gives 0): attribute values and steps of degenerate primitives can be
// anything.
double sat(double v, double lim) { return v > -lim ? (v < lim ? v : lim) : (v == v ? -lim : 0.0); }

// std::floor of a value sat has pinned to at most 9.0e18 in size, as an integer, without the library
// call: truncation is exact there, and a value past 2^52 is whole already.
inline s64 floor_int(double v) {
  const s64 t = s64(v);
  return double(t) > v ? t - 1 : t;
}

// Texel units to 32.32 fixed point (rounded down for a value, to nearest for a step), pinned to a
// range that cannot overflow.
s64 fixed32(double v, bool value) {
  double f = sat(v * 4294967296.0, 4.0e18);
  return s64(value ? std::floor(f) : std::nearbyint(f));
}

Attr make_attr(const double* v) {
  Attr a;
  a.r = s32(floor_int(sat(v[0] * 65536.0, 2.0e9)));
  a.g = s32(floor_int(sat(v[1] * 65536.0, 2.0e9)));
  a.b = s32(floor_int(sat(v[2] * 65536.0, 2.0e9)));
  a.a = s32(floor_int(sat(v[3] * 65536.0, 2.0e9)));
  a.f = s32(floor_int(sat(v[4] * 65536.0, 2.0e9)));
  a.z = floor_int(sat(v[5] * 65536.0, 9.0e18));
  a.s = f32(sat(v[6], 1e30));
  a.t = f32(sat(v[7], 1e30));
  a.q = f32(sat(v[8], 1e30));
  a.us = fixed32(v[6], true);
  a.vs = fixed32(v[7], true);
  return a;
}

// The attributes at a pixel of a plane (value + x step * px + y step * py), only those the span
// loop will read (the lean loops read fog only when fogging, and colour only when shaded); the
// others stay 0 (the needs are listed in gs_triangle.h).
// alpha_zero: the primitive goes to the set-up's loop for a source alpha of 0 (depth alone).
u32 attr_need(const Setup& s, bool alpha_zero) {
  if (alpha_zero) return s.zread ? u32(NEED_Z) : 0u;
  if (!s.fast) return NEED_ALL;
  u32 n = 0;
  if (s.gouraud) n |= NEED_COLOUR;
  if (s.fge) n |= NEED_FOG;
  if (s.zread || s.zwrite) n |= NEED_Z;
  if (s.tme) n |= s.fst ? NEED_UV : NEED_STQ;
  return n;
}

// The span loop takes the attributes by value: a copy of a record just written field by field reads
// 16 bytes over several stores still on their way to memory, which the processor cannot forward
// and waits for, once a row. Rewritten in whole 16-byte pieces from the fields, it forwards.
#if defined(__SSE2__)
static_assert(sizeof(Attr) == 64 && offsetof(Attr, z) == 24 && offsetof(Attr, s) == 32 && offsetof(Attr, us) == 48,
              "whole() writes the attribute record's layout");
inline Attr whole(const Attr& in) {
  alignas(16) Attr out;
  u8* o = reinterpret_cast<u8*>(&out);
  _mm_store_si128(reinterpret_cast<__m128i*>(o), _mm_setr_epi32(in.r, in.g, in.b, in.a));
  _mm_store_si128(reinterpret_cast<__m128i*>(o + 16), _mm_set_epi64x(in.z, s64(u32(in.f))));
  _mm_store_si128(reinterpret_cast<__m128i*>(o + 32), _mm_castps_si128(_mm_setr_ps(in.s, in.t, in.q, 0.0f)));
  _mm_store_si128(reinterpret_cast<__m128i*>(o + 48), _mm_set_epi64x(in.vs, in.us));
  return out;
}
#else
inline const Attr& whole(const Attr& in) { return in; }
#endif

// The attributes (indices into a plane) a need takes.
u32 plane_mask(u32 need) {
  if (need == NEED_ALL) return (1u << kAttrs) - 1;
  u32 m = 0;
  if (need & NEED_COLOUR) m |= 0xF;
  if (need & NEED_FOG) m |= 1u << 4;
  if (need & NEED_Z) m |= 1u << 5;
  if (need & NEED_STQ) m |= 7u << 6;
  if (need & NEED_UV) m |= 3u << 6;
  return m;
}

#if defined(__SSE2__)
// Two lanes at once, each computed and rounded exactly as the scalar functions above: sat, and
// floor_int of a value sat pinned inside the 32-bit range (in the low two lanes).
GS_INLINE __m128d sat2(__m128d v, double lim) {
  const __m128d ordered = _mm_cmpord_pd(v, v);  // not-a-number to 0
  return _mm_and_pd(_mm_min_pd(_mm_max_pd(v, _mm_set1_pd(-lim)), _mm_set1_pd(lim)), ordered);
}
GS_INLINE __m128i floor2(__m128d v) {
  const __m128i t = _mm_cvttpd_epi32(v);
  const __m128i up = _mm_castpd_si128(_mm_cmpgt_pd(_mm_cvtepi32_pd(t), v));  // truncation went up
  return _mm_add_epi32(t, _mm_shuffle_epi32(up, _MM_SHUFFLE(3, 1, 2, 0)));
}
#endif

// N, when not kAnyNeed, is the need known at compile time (the row loop of a triangle is built for
// the common needs so the tests below and the zeroing of the record fold away); kAnyNeed takes need.
// The planes are kPlanes wide.
template <u32 N = kAnyNeed>
Attr attr_at(const double* v0, const double* dx, const double* dy, double px, double py, u32 need) {
  if constexpr (N != kAnyNeed) need = N;
  double at[kAttrs];
  if (need == NEED_ALL) {
    for (int k = 0; k < kAttrs; ++k) at[k] = v0[k] + dx[k] * px + dy[k] * py;
    return make_attr(at);
  }
  auto at_k = [&](int k) { return v0[k] + dx[k] * px + dy[k] * py; };
  Attr a{};
#if defined(__SSE2__)
  // Two planes a step.
  const __m128d px2 = _mm_set1_pd(px), py2 = _mm_set1_pd(py);
  auto two = [&](int k) {
    return _mm_add_pd(_mm_add_pd(_mm_loadu_pd(v0 + k), _mm_mul_pd(_mm_loadu_pd(dx + k), px2)),
                      _mm_mul_pd(_mm_loadu_pd(dy + k), py2));
  };
  const __m128d fixed = _mm_set1_pd(65536.0);
  if (need & NEED_COLOUR) {
    const __m128i rgba = _mm_unpacklo_epi64(floor2(sat2(_mm_mul_pd(two(0), fixed), 2.0e9)),
                                            floor2(sat2(_mm_mul_pd(two(2), fixed), 2.0e9)));
    std::memcpy(&a.r, &rgba, 16);
  }
  if (need & (NEED_FOG | NEED_Z)) {
    const __m128d fz = _mm_mul_pd(two(4), fixed);
    if (need & NEED_FOG) a.f = _mm_cvtsi128_si32(floor2(sat2(fz, 2.0e9)));
    if (need & NEED_Z) a.z = floor_int(sat(_mm_cvtsd_f64(_mm_unpackhi_pd(fz, fz)), 9.0e18));
  }
  if (need & NEED_STQ) {
    const __m128 st = _mm_cvtpd_ps(sat2(two(6), 1e30)), q = _mm_cvtpd_ps(sat2(two(8), 1e30));
    a.s = _mm_cvtss_f32(st);
    a.t = _mm_cvtss_f32(_mm_shuffle_ps(st, st, 1));
    a.q = _mm_cvtss_f32(q);
  }
#else
  if (need & NEED_COLOUR) {
    a.r = s32(floor_int(sat(at_k(0) * 65536.0, 2.0e9)));
    a.g = s32(floor_int(sat(at_k(1) * 65536.0, 2.0e9)));
    a.b = s32(floor_int(sat(at_k(2) * 65536.0, 2.0e9)));
    a.a = s32(floor_int(sat(at_k(3) * 65536.0, 2.0e9)));
  }
  if (need & NEED_FOG) a.f = s32(floor_int(sat(at_k(4) * 65536.0, 2.0e9)));
  if (need & NEED_Z) a.z = floor_int(sat(at_k(5) * 65536.0, 9.0e18));
  if (need & NEED_STQ) {
    a.s = f32(sat(at_k(6), 1e30));
    a.t = f32(sat(at_k(7), 1e30));
    a.q = f32(sat(at_k(8), 1e30));
  }
#endif
  if (need & NEED_UV) {
    a.us = fixed32(at_k(6), true);
    a.vs = fixed32(at_k(7), true);
  }
  return a;
}

Attr make_step(const double* v) {
  Attr a;
  a.r = s32(sat(v[0] * 65536.0, 2.0e9));
  a.g = s32(sat(v[1] * 65536.0, 2.0e9));
  a.b = s32(sat(v[2] * 65536.0, 2.0e9));
  a.a = s32(sat(v[3] * 65536.0, 2.0e9));
  a.f = s32(sat(v[4] * 65536.0, 2.0e9));
  a.z = s64(sat(v[5] * 65536.0, 9.0e18));
  a.s = f32(sat(v[6], 1e30));
  a.t = f32(sat(v[7], 1e30));
  a.q = f32(sat(v[8], 1e30));
  a.us = fixed32(v[6], false);
  a.vs = fixed32(v[7], false);
  return a;
}

// make_step for the attributes a need takes; the others stay 0 (v is kPlanes wide).
Attr make_step_for(const double* v, u32 need) {
  if (need == NEED_ALL) return make_step(v);
  Attr a{};
#if defined(__SSE2__)
  // Two lanes at once, each truncated as the scalar conversions below.
  const __m128d fixed = _mm_set1_pd(65536.0);
  if (need & NEED_COLOUR) {
    const __m128i rgba = _mm_unpacklo_epi64(_mm_cvttpd_epi32(sat2(_mm_mul_pd(_mm_loadu_pd(v), fixed), 2.0e9)),
                                            _mm_cvttpd_epi32(sat2(_mm_mul_pd(_mm_loadu_pd(v + 2), fixed), 2.0e9)));
    std::memcpy(&a.r, &rgba, 16);
  }
  if (need & NEED_FOG) a.f = _mm_cvtsi128_si32(_mm_cvttpd_epi32(sat2(_mm_mul_pd(_mm_loadu_pd(v + 4), fixed), 2.0e9)));
  if (need & NEED_Z) a.z = s64(sat(v[5] * 65536.0, 9.0e18));
  if (need & NEED_STQ) {
    const __m128 st = _mm_cvtpd_ps(sat2(_mm_loadu_pd(v + 6), 1e30)), q = _mm_cvtpd_ps(sat2(_mm_loadu_pd(v + 8), 1e30));
    a.s = _mm_cvtss_f32(st);
    a.t = _mm_cvtss_f32(_mm_shuffle_ps(st, st, 1));
    a.q = _mm_cvtss_f32(q);
  }
#else
  if (need & NEED_COLOUR) {
    a.r = s32(sat(v[0] * 65536.0, 2.0e9));
    a.g = s32(sat(v[1] * 65536.0, 2.0e9));
    a.b = s32(sat(v[2] * 65536.0, 2.0e9));
    a.a = s32(sat(v[3] * 65536.0, 2.0e9));
  }
  if (need & NEED_FOG) a.f = s32(sat(v[4] * 65536.0, 2.0e9));
  if (need & NEED_Z) a.z = s64(sat(v[5] * 65536.0, 9.0e18));
  if (need & NEED_STQ) {
    a.s = f32(sat(v[6], 1e30));
    a.t = f32(sat(v[7], 1e30));
    a.q = f32(sat(v[8], 1e30));
  }
#endif
  if (need & NEED_UV) {
    a.us = fixed32(v[6], false);
    a.vs = fixed32(v[7], false);
  }
  return a;
}

// The vertices' values of the planes taken (the entries of the others are left unset); a flat
// triangle takes the colour of its last vertex c everywhere.
GS_INLINE void plane_values(const Setup& s, const Vertex* const v[3], const Vertex& c, u32 planes,
                            double va[3][kPlanes]) {
  if (planes == (1u << kAttrs) - 1) {
    for (int i = 0; i < 3; ++i) attr_of(s, *v[i], va[i]);
  } else {
    for (int i = 0; i < 3; ++i) {
      if (planes & 0xF) {
        va[i][0] = v[i]->r; va[i][1] = v[i]->g; va[i][2] = v[i]->b; va[i][3] = v[i]->a;
      }
      if (planes & (1u << 4)) va[i][4] = v[i]->f;
      if (planes & (1u << 5)) va[i][5] = v[i]->z;
      if (planes & (7u << 6)) {
        if (s.fst) {
          va[i][6] = double(v[i]->u) / 16.0;
          va[i][7] = double(v[i]->v) / 16.0;
          va[i][8] = 1.0;
        } else {
          va[i][6] = v[i]->s; va[i][7] = v[i]->t; va[i][8] = v[i]->q;
        }
      }
    }
  }
  if (!s.gouraud)
    for (int i = 0; i < 3; ++i) {
      va[i][0] = c.r; va[i][1] = c.g; va[i][2] = c.b; va[i][3] = c.a;
    }
}

// The planes' steps per pixel across (ddx) and down (ddy), solved from the values at the three
// vertices over the edges (e1x, e1y) and (e2x, e2y) from the first, in pixels. Planes not taken keep
// their steps of 0.
GS_INLINE void plane_steps(const double va[3][kPlanes], u32 planes, double e1x, double e1y, double e2x, double e2y,
                           double* ddx, double* ddy) {
  const double det = e1x * e2y - e2x * e1y;
#if defined(__SSE2__)
  // Two planes a step, each lane computed as the scalar lines below.
  const __m128d E1x = _mm_set1_pd(e1x), E1y = _mm_set1_pd(e1y), E2x = _mm_set1_pd(e2x), E2y = _mm_set1_pd(e2y);
  const __m128d D = _mm_set1_pd(det);
  for (int k = 0; k < kPlanes; k += 2) {
    const u32 pair = planes >> k & 3;
    if (!pair) continue;
    const __m128d a0 = _mm_loadu_pd(va[0] + k);
    const __m128d d1 = _mm_sub_pd(_mm_loadu_pd(va[1] + k), a0), d2 = _mm_sub_pd(_mm_loadu_pd(va[2] + k), a0);
    const __m128d x = _mm_div_pd(_mm_sub_pd(_mm_mul_pd(d1, E2y), _mm_mul_pd(d2, E1y)), D);
    const __m128d y = _mm_div_pd(_mm_sub_pd(_mm_mul_pd(d2, E1x), _mm_mul_pd(d1, E2x)), D);
    if (pair & 1) {
      _mm_storel_pd(ddx + k, x);
      _mm_storel_pd(ddy + k, y);
    }
    if (pair & 2) {
      _mm_storeh_pd(ddx + k + 1, x);
      _mm_storeh_pd(ddy + k + 1, y);
    }
  }
#else
  for (int k = 0; k < kAttrs; ++k) {
    if (!(planes >> k & 1)) continue;
    double d1 = va[1][k] - va[0][k], d2 = va[2][k] - va[0][k];
    ddx[k] = (d1 * e2y - d2 * e1y) / det;
    ddy[k] = (d2 * e1x - d1 * e2x) / det;
  }
#endif
}

#if GS_WIDE_SPANS
// Where triangles go: to draw_triangle_x where the processor has what gs_tri16.cpp is built for and
// the widest span loops are allowed; else, the small ones, to make_rows_8 where it has what
// gs_tri8.cpp is built for and loops of eight pixels are allowed; else to the plain path alone.
enum Wide : u8 { WIDE_NONE, WIDE_8, WIDE_16 };
Wide wide_triangles() {
  if (cpu_has_avx512() && g_span_lanes >= 16) return WIDE_16;
  return cpu_has_avx2() && g_span_lanes >= 8 ? WIDE_8 : WIDE_NONE;
}
#endif

}  // namespace

void raster_reset() {
  forget_setups();
  texture_cache_reset();
}

namespace {

// A triangle's vertices by y (vertices of equal y keeping their order), twice its signed area, and
// the rows and columns it may touch.
struct ByY {
  const Vertex* v[3];
  s64 area;
  s32 ry0, ry1;  // the rows whose sample line lies in [y0, y2) (not clipped)
  s32 bx0, bx1;  // the columns its pages are marked over (not clipped)
  bool no_column;  // no pixel column x with 16 x in [x min, x max): no pixel drawn
};
GS_INLINE ByY by_y(const Vertex& a, const Vertex& b, const Vertex& c) {
  ByY o{{&a, &b, &c}, 0, 0, 0, 0, 0, false};
  const Vertex** v = o.v;
  // Three compare-exchanges, each a swap by a mask: which vertex is highest is as good as random
  // along a list, and branches would often guess wrong.
  auto order = [](const Vertex*& p, const Vertex*& q) {
    const uintptr_t m = (reinterpret_cast<uintptr_t>(p) ^ reinterpret_cast<uintptr_t>(q)) & -uintptr_t(q->y < p->y);
    p = reinterpret_cast<const Vertex*>(reinterpret_cast<uintptr_t>(p) ^ m);
    q = reinterpret_cast<const Vertex*>(reinterpret_cast<uintptr_t>(q) ^ m);
  };
  order(v[0], v[1]);
  order(v[1], v[2]);
  order(v[0], v[1]);
  const s64 x0 = v[0]->x, y0 = v[0]->y, x1 = v[1]->x, y1 = v[1]->y, x2 = v[2]->x, y2 = v[2]->y;
  o.area = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
  o.ry0 = s32(ceil_div(y0, 16));
  o.ry1 = s32(ceil_div(y2, 16));
  const s64 xmin = std::min({x0, x1, x2}), xmax = std::max({x0, x1, x2});
  o.bx0 = s32(xmin >> 4);
  o.bx1 = s32((xmax >> 4) + 2);
  o.no_column = ((xmin + 15) >> 4) >= ((xmax + 15) >> 4);
  return o;
}

#if GS_WIDE_SPANS
// by_y of triangle i of lit_triangles_8's pick, whose vertices are v[0 .. 2].
GS_INLINE ByY by_y_of(const ListOrder& lo, u32 i, const Vertex* v) {
  const u32 k = u32(lo.order[i]);
  return {{v + (k & 3), v + (k >> 8 & 3), v + (k >> 16 & 3)}, lo.area[i], lo.ry0[i], lo.ry1[i], lo.bx0[i], lo.bx1[i],
          bool(lo.no_column >> i & 1)};
}
#endif

// Triangles of a list drawn in turn, where the processor has AVX-512 or AVX2: a small triangle's rows
// are made before those of the one before it are handed to the loop, so that its planes' divisions and
// edges are worked out while the loop draws the one before (the rows still reach the loop in their
// order). The one before is handed over before anything else is drawn and before its set-up can
// change: a set-up made or extended, and the end of the list.
struct RowsInTurn {
#if GS_WIDE_SPANS
  MadeRows m[2];
  u32 cur = 0;
  PairQueue q;  // never holding rows while m does: each take hands the other over
  void hand_over() {
    q.flush();
    m[cur ^ 1].hand_over();
  }
  // The triangle's rows made (queued as pairs where its loop takes them), then the ones before
  // handed over; false (nothing done) where it is not small or gs_tri8.cpp does not take it. x: the
  // rows come from gs_tri16.cpp (else from gs_tri8.cpp).
  bool take(const Setup& s, const TriangleIn& t, bool x) {
    if (takes_pairs(s, t)) {
      m[cur ^ 1].hand_over();
      if (x) {
        make_pairs_x(s, t, &q);
        return true;
      }
      // Pairs queued, or rows made instead (handed over below, after the pairs queued before them).
      const Made made = make_pairs_8(s, t, &q, &m[cur]);
      if (made != MADE_ROWS) return made == MADE_PAIRS;
    } else if (!(x ? make_rows_x(s, t, &m[cur]) : make_rows_8(s, t, &m[cur]))) {
      return false;
    }
    hand_over();
    cur ^= 1;
    return true;
  }
#else
  void hand_over() {}
#endif
};

// Whether the triangle's source alpha is 0 everywhere for the alpha-0 rows: the vertices' alphas (the
// last one's when flat) are 0, so are the plane of alpha and its steps.
GS_INLINE bool alpha_zero_of(const Setup& s, const Vertex& a, const Vertex& b, const Vertex& c) {
  return s.a0_rows && (s.gouraud ? (a.a | b.a | c.a) : c.a) == 0;
}

// The rows ry0 .. ry1 - 1 (inside the scissor's) of the triangle (a, b, c) under its set-up, its
// vertices by y in o and its pages marked; in turn with the list's others when turn is given.
void triangle_rows(const Setup& s, const Vertex& a, const Vertex& b, const Vertex& c, const ByY& o, s32 ry0,
                   s32 ry1, RowsInTurn* turn = nullptr) {
  const Vertex* const* v = o.v;
  const s64 x0 = v[0]->x, y0 = v[0]->y, x1 = v[1]->x, y1 = v[1]->y, x2 = v[2]->x, y2 = v[2]->y;
  const s64 area = o.area;
  const bool alpha_zero = alpha_zero_of(s, a, b, c);

  // Plane equations of the attributes, per pixel (coordinates in pixels): only those the span loop
  // reads (the others stay 0, as attr_at leaves their values).
  const u32 need = attr_need(s, alpha_zero);
#if GS_WIDE_SPANS
  if (need != NEED_ALL && !reference_path) {
    const Wide w = wide_triangles();
    const TriangleIn t{{v[0], v[1], v[2]}, &c, ry0, ry1, area > 0, alpha_zero, need};
    if (w == WIDE_16) {
      if (turn) {
        if (turn->take(s, t, true)) return;
        turn->hand_over();
      }
      return draw_triangle_x(s, t);
    }
    // A list's triangles come here with turn once draw_triangles has tried them (see there).
    if (w == WIDE_8 && !turn) {
      MadeRows m;
      if (make_rows_8(s, t, &m)) return m.hand_over();
    }
  }
#endif
  if (turn) turn->hand_over();
  const u32 planes = plane_mask(need);
  double va[3][kPlanes];  // the planes not taken are 0 where read (a pair's partner), with steps of 0
  for (int i = 0; i < 3; ++i) va[i][4] = va[i][5] = va[i][9] = 0.0;
  plane_values(s, v, c, planes, va);
  const double fx0 = double(x0) / 16, fy0 = double(y0) / 16;
  double ddx[kPlanes] = {}, ddy[kPlanes] = {};
  plane_steps(va, planes, double(x1 - x0) / 16, double(y1 - y0) / 16, double(x2 - x0) / 16, double(y2 - y0) / 16,
              ddx, ddy);
  Attr step0 = make_step_for(ddx, need);
  if (!s.gouraud) step0.r = step0.g = step0.b = step0.a = 0;
  const Attr step = whole(step0);  // read in 16-byte pieces (see whole)

  const bool long_left = area > 0;  // the long edge v0-v2 is on the left when v1 lies right of it
  // The rows, built for the common needs known at compile time (kAnyNeed: any need), so the row's
  // start attributes take no tests on the need.
  auto rows = [&](auto need_c) __attribute__((always_inline)) {
    constexpr u32 N = decltype(need_c)::value;
    // A fast set-up takes colour only when shaded, so then the flat colour is never put in.
    constexpr bool shaded = N != kAnyNeed && (N & NEED_COLOUR) && N != NEED_ALL;
    // The edges' first pixels, ceil(n / d) of an exact numerator that grows by a fixed step a row:
    // walked without a division per row (the reference path divides every row).
    EdgeWalk lw, sw;
    RowBatch batch(s, step, alpha_zero ? s.a0_rows : s.rows);
    const bool walk = !reference_path;
    bool upper = true;
    for (s32 y = ry0; y < ry1; ++y) {
      s64 sy = s64(y) * 16;
      s64 xs64, xe64;
      if (walk) {
        if (y == ry0) lw.init(x0 * (y2 - y0) + (sy - y0) * (x2 - x0), (y2 - y0) * 16, (x2 - x0) * 16);
        else lw.next();
        if (sy < y1) {
          if (y == ry0) sw.init(x0 * (y1 - y0) + (sy - y0) * (x1 - x0), (y1 - y0) * 16, (x1 - x0) * 16);
          else sw.next();
        } else if (upper || y == ry0) {
          sw.init(x1 * (y2 - y1) + (sy - y1) * (x2 - x1), (y2 - y1) * 16, (x2 - x1) * 16);
        } else {
          sw.next();
        }
        upper = sy < y1;
        xs64 = long_left ? lw.q : sw.q;
        xe64 = long_left ? sw.q : lw.q;
      } else {
        // Long edge x at sy, exactly: x0 + (sy - y0) * (x2 - x0) / (y2 - y0).
        s64 ln = x0 * (y2 - y0) + (sy - y0) * (x2 - x0), ld = y2 - y0;
        s64 sn, sd;
        if (sy < y1) {
          sn = x0 * (y1 - y0) + (sy - y0) * (x1 - x0);
          sd = y1 - y0;
        } else {
          sn = x1 * (y2 - y1) + (sy - y1) * (x2 - x1);
          sd = y2 - y1;
        }
        s64 ln_, ld_, rn_, rd_;
        if (long_left) {
          ln_ = ln; ld_ = ld; rn_ = sn; rd_ = sd;
        } else {
          ln_ = sn; ld_ = sd; rn_ = ln; rd_ = ld;
        }
        // First pixel i with 16 i >= left x, first pixel past the span with 16 i >= right x.
        xs64 = ceil_div(ln_, ld_ * 16);
        xe64 = ceil_div(rn_, rd_ * 16);
      }
      s32 xs = s32(std::max<s64>(xs64, s.sx0)), xe = s32(std::min<s64>(xe64, s.sx1 + 1));
      if (xs >= xe) continue;
      double px = double(xs) - fx0, py = double(y) - fy0;
      Attr st = attr_at<N>(va[0], ddx, ddy, px, py, need);
      if (!shaded && !s.gouraud) {
        st.r = s32(c.r) << 16; st.g = s32(c.g) << 16; st.b = s32(c.b) << 16; st.a = s32(c.a) << 16;
      }
      batch.add(y, xs, xe, whole(st));
    }
  };
  switch (need) {
    case NEED_COLOUR | NEED_Z: return rows(std::integral_constant<u32, NEED_COLOUR | NEED_Z>{});
    case NEED_COLOUR: return rows(std::integral_constant<u32, NEED_COLOUR>{});
    case NEED_COLOUR | NEED_Z | NEED_UV: return rows(std::integral_constant<u32, NEED_COLOUR | NEED_Z | NEED_UV>{});
    case NEED_COLOUR | NEED_Z | NEED_STQ: return rows(std::integral_constant<u32, NEED_COLOUR | NEED_Z | NEED_STQ>{});
    case NEED_COLOUR | NEED_UV: return rows(std::integral_constant<u32, NEED_COLOUR | NEED_UV>{});
    case NEED_COLOUR | NEED_STQ: return rows(std::integral_constant<u32, NEED_COLOUR | NEED_STQ>{});
    case NEED_Z | NEED_UV: return rows(std::integral_constant<u32, NEED_Z | NEED_UV>{});
    case NEED_Z | NEED_STQ: return rows(std::integral_constant<u32, NEED_Z | NEED_STQ>{});
    case NEED_COLOUR | NEED_FOG | NEED_Z | NEED_STQ:
      return rows(std::integral_constant<u32, NEED_COLOUR | NEED_FOG | NEED_Z | NEED_STQ>{});
    case NEED_COLOUR | NEED_FOG | NEED_Z | NEED_UV:
      return rows(std::integral_constant<u32, NEED_COLOUR | NEED_FOG | NEED_Z | NEED_UV>{});
    case NEED_FOG | NEED_Z | NEED_STQ: return rows(std::integral_constant<u32, NEED_FOG | NEED_Z | NEED_STQ>{});
    case NEED_STQ: return rows(std::integral_constant<u32, NEED_STQ>{});
    case NEED_UV: return rows(std::integral_constant<u32, NEED_UV>{});
    case NEED_Z: return rows(std::integral_constant<u32, NEED_Z>{});
    case 0: return rows(std::integral_constant<u32, 0>{});
    case NEED_ALL: return rows(std::integral_constant<u32, NEED_ALL>{});
    default: return rows(std::integral_constant<u32, kAnyNeed>{});
  }
}

}  // namespace

void draw_triangle(const Vertex& a, const Vertex& b, const Vertex& c) {
  if (recording() && !workers_draw_direct()) return record_triangle(a, b, c);
  const ByY o = by_y(a, b, c);
  // The reference path makes the rows of such a triangle (none) all the same.
  if (o.area == 0 || (o.no_column && !reference_path)) return;
  const Setup* sp = setup_for(g_triangle_slot, a, b, c, 3);
  if (!sp) return;
  const Setup& s = *sp;
  const s32 ry0 = std::max(o.ry0, s.sy0), ry1 = std::min(o.ry1, s.sy1 + 1);
  if (ry0 >= ry1) return;
  mark_written(s, o.bx0, ry0, o.bx1, ry1);
  triangle_rows(s, a, b, c, o, ry0, ry1);
}

void draw_triangles(const Vertex* v, const bool* draw, u32 n) {
  if (recording() && !workers_draw_direct()) return record_triangles(v, draw, n);
  if (reference_path) {
    for (u32 t = 0; t < n; ++t)
      if (draw[3 * t + 2]) draw_triangle(v[3 * t], v[3 * t + 1], v[3 * t + 2]);
    return;
  }
  // The registers stay as they are through the list, so the set-up setup_for finds for its first
  // triangle is the one it would find for every later one, but where a textured one is not kept
  // (checked as setup_for does) or reaches texels not yet decoded. The pages each triangle may
  // write are gathered into one box, the merge mark_written makes of them one by one (each box
  // clipped to the scissor first), and put down before anything looks at the marks: a set-up
  // made or extended, and the end of the list.
  SetupSlot& slot = g_triangle_slot;
  const Setup* sp = nullptr;
  RowsInTurn turn;
#if GS_WIDE_SPANS
  // Where the set-up's triangles go, and what their loops read (see triangle_rows).
  Wide wide = WIDE_NONE;
  u32 need_colour = NEED_ALL, need_a0 = NEED_ALL;
#endif
  s32 mx0 = 0, my0 = 0, mx1 = 0, my1 = 0;  // empty while mx0 == mx1
  auto put_marks = [&] {
    if (mx0 == mx1) return;
    mark_written(*sp, mx0, my0, mx1, my1);
    mx0 = mx1 = 0;
  };
  // Triangles sixteen at a time: where the wide loops draw them, first the ones that may draw a pixel
  // picked out of the sixteen at once, so that the many far ones between pixel centres cost neither
  // the steps below nor a guess of a branch each.
#if GS_WIDE_SPANS
  const Wide lit_w = reference_path ? WIDE_NONE : wide_triangles();
  ListOrder lo;  // the AVX2 pick's by_y of the triangles it picks
#endif
  for (u32 t0 = 0; t0 < n; t0 += 16) {
    const u32 m = std::min(n - t0, 16u);
    u32 lit = 0;
#if GS_WIDE_SPANS
    if (lit_w == WIDE_16)
      lit = lit_triangles_x(v + 3 * t0, draw + 3 * t0, m);
    else if (lit_w == WIDE_8)
      lit = lit_triangles_8(v + 3 * t0, draw + 3 * t0, m, &lo);
    else
#endif
      for (u32 i = 0; i < m; ++i) lit |= u32(draw[3 * (t0 + i) + 2]) << i;
    for (; lit; lit &= lit - 1) {
      const u32 i = u32(__builtin_ctz(lit)), t = t0 + i;
      const Vertex &a = v[3 * t], &b = v[3 * t + 1], &c = v[3 * t + 2];
#if GS_WIDE_SPANS
      const ByY o = lit_w == WIDE_8 ? by_y_of(lo, i, &a) : by_y(a, b, c);
#else
      const ByY o = by_y(a, b, c);
#endif
      // A triangle without a pixel column between its corners draws nothing: no set-up, no rows.
      if (o.area == 0 || o.no_column) continue;
      if (!sp || (slot.textured && slot.ok && (g_last_slot != &slot || slot.gen != mem_gen || slot.feedback))) {
        turn.hand_over();
        if (sp) put_marks();
        sp = setup_for(slot, a, b, c, 3);
        if (!sp) return;  // then none is drawn, the registers being the same
#if GS_WIDE_SPANS
        wide = reference_path ? WIDE_NONE : wide_triangles();
        need_colour = attr_need(*sp, false);
        need_a0 = attr_need(*sp, true);
#endif
      } else if (slot.textured && slot.ok && slot.reach.whole != (1u << slot.reach.levels) - 1) {
        turn.hand_over();
        put_marks();
        const Vertex v3[3] = {a, b, c};
        extend_reach(slot.s, slot.reach, v3, 3, false);
        slot.gen = mem_gen;
      }
      const Setup& s = *sp;
      const s32 ry0 = std::max(o.ry0, s.sy0), ry1 = std::min(o.ry1, s.sy1 + 1);
      if (ry0 >= ry1) continue;
      const s32 bx0 = std::max(o.bx0, s.sx0), bx1 = std::min(o.bx1, s.sx1 + 1);
      if (bx0 < bx1) {
        if (mx0 == mx1) {
          mx0 = bx0, my0 = ry0, mx1 = bx1, my1 = ry1;
        } else {
          mx0 = std::min(mx0, bx0), my0 = std::min(my0, ry0), mx1 = std::max(mx1, bx1), my1 = std::max(my1, ry1);
        }
      }
#if GS_WIDE_SPANS
      // A small triangle straight to its rows, as triangle_rows would make them.
      if (wide != WIDE_NONE) {
        const bool alpha_zero = alpha_zero_of(s, a, b, c);
        const u32 need = alpha_zero ? need_a0 : need_colour;
        const TriangleIn tin{{o.v[0], o.v[1], o.v[2]}, &c, ry0, ry1, o.area > 0, alpha_zero, need};
        if (need != NEED_ALL && turn.take(s, tin, wide == WIDE_16)) continue;
      }
#endif
      triangle_rows(s, a, b, c, o, ry0, ry1, &turn);
    }
  }
  turn.hand_over();
  if (sp) put_marks();
}

void draw_sprite(const Vertex& a, const Vertex& b) {
  if (recording() && !workers_draw_direct()) return record_sprite(a, b);
  const Setup* sp = setup_for(g_sprite_slot, a, b, b, 2);
  if (!sp) return;
  const Setup& s = *sp;
  s32 xa = a.x, xb = b.x, ya = a.y, yb = b.y;
  double ua[kAttrs], ub[kAttrs];
  attr_of(s, a, ua);
  attr_of(s, b, ub);
  if (!s.fst) ua[8] = ub[8] = b.q;  // a sprite divides by the Q of its second vertex
  // Texture coordinates run from the first vertex's corner to the second's.
  if (xa == xb || ya == yb) return;
  double dudx = (ub[6] - ua[6]) / (double(xb - xa) / 16), dvdy = (ub[7] - ua[7]) / (double(yb - ya) / 16);
  s32 lx = std::min(xa, xb), hx = std::max(xa, xb), ly = std::min(ya, yb), hy = std::max(ya, yb);
  s32 px0 = s32(ceil_div(lx, 16)), px1 = s32(ceil_div(hx, 16));
  s32 py0 = s32(ceil_div(ly, 16)), py1 = s32(ceil_div(hy, 16));
  py0 = std::max(py0, s.sy0);
  py1 = std::min(py1, s.sy1 + 1);
  px0 = std::max(px0, s.sx0);
  px1 = std::min(px1, s.sx1 + 1);
  if (px0 >= px1 || py0 >= py1) return;
  if (try_fill(s, px0, py0, px1, py1, b.r, b.g, b.b, b.a, b.z)) return;
  mark_written(s, px0, py0, px1, py1);
  double base[kAttrs], step[kAttrs] = {};
  for (int k = 0; k < kAttrs; ++k) base[k] = ub[k];
  base[0] = b.r; base[1] = b.g; base[2] = b.b; base[3] = b.a; base[4] = b.f; base[5] = b.z;
  step[6] = dudx;
  base[6] = ua[6] + dudx * (double(px0) - double(xa) / 16);
  Attr d = make_step(step);
  // UV sprites step exactly: u(x) = U0 + (16 x - X0) (U1 - U0) / (X1 - X0), in 32.32 texel units
  // (a 10.4 coordinate is 2^28 such units), the step rounded up so that an exact texel edge is
  // never missed by the rounding.
  using i128 = __int128;
  s64 dx = xb - xa, dy = yb - ya;
  s64 ua0 = a.u, ub0 = b.u, va0 = a.v, vb0 = b.v;
  auto floor_div = [](i128 n, i128 dd) {
    if (dd < 0) { n = -n; dd = -dd; }
    i128 q = n / dd;
    if (n % dd != 0 && n < 0) --q;
    return q;
  };
  if (s.fst) {
    i128 du = i128(16) * (ub0 - ua0) * (i128(1) << 28);
    d.us = s64(-floor_div(-du, dx));  // ceil
  }
  // A sprite is flat: the second vertex's alpha everywhere.
  RowBatch batch(s, d, s.a0_rows && b.a == 0 ? s.a0_rows : s.rows);
  // Only the second texture coordinate changes from row to row: the other attributes are made once,
  // and each row's record gets them whole before its own coordinate goes in.
  base[7] = ua[7] + dvdy * (double(py0) - double(ya) / 16);
  const Attr st = make_attr(base);
  s64 us = st.us;
  if (s.fst) us = s64(floor_div((i128(ua0) * dx + (i128(16) * px0 - xa) * (ub0 - ua0)) * (i128(1) << 28), dx));
  if (!s.tme) {
    // No texture: every row is the same but for its place.
    for (s32 y = py0; y < py1; ++y)
      if (Row* r = batch.open(y)) {
        r->x0 = px0;
        r->x1 = px1;
        r->a = st;
        batch.done();
      }
    return;
  }
  for (s32 y = py0; y < py1; ++y) {
    const double v = ua[7] + dvdy * (double(y) - double(ya) / 16);
    const f32 t = f32(sat(v, 1e30));
    s64 vs = fixed32(v, true);
    if (s.fst) vs = s64(floor_div((i128(va0) * dy + (i128(16) * y - ya) * (vb0 - va0)) * (i128(1) << 28), dy));
    if (Row* r = batch.open(y)) {
      r->x0 = px0;
      r->x1 = px1;
      r->a = st;
      r->a.t = t;
      r->a.us = us;
      r->a.vs = vs;
      batch.done();
    }
  }
}

void draw_line(const Vertex& a, const Vertex& b) {
  if (recording() && !workers_draw_direct()) return record_line(a, b);
  g_last_slot = nullptr;
  Vertex vv[2] = {a, b};
  Setup s;
  if (!make_setup(s, vv, 2)) return;
  double va[kAttrs], vb[kAttrs];
  attr_of(s, a, va);
  attr_of(s, b, vb);
  if (!s.gouraud) {
    va[0] = vb[0] = b.r; va[1] = vb[1] = b.g; va[2] = vb[2] = b.b; va[3] = vb[3] = b.a;
  }
  s32 dx = b.x - a.x, dy = b.y - a.y;
  if (dx == 0 && dy == 0) return;
  bool xmajor = std::abs(dx) >= std::abs(dy);
  s32 p0 = xmajor ? a.x : a.y, p1 = xmajor ? b.x : b.y;
  s32 q0 = xmajor ? a.y : a.x;
  s32 dp = p1 - p0, dq = xmajor ? dy : dx;
  // Pixels whose major-axis sample lies in [start, end) of the line (the end point is not drawn).
  s32 lo = std::min(p0, p1), hi = std::max(p0, p1);
  s32 i0 = s32(ceil_div(lo, 16)), i1 = s32(ceil_div(hi, 16));
  s32 mx0 = std::min(a.x, b.x) >> 4, mx1 = (std::max(a.x, b.x) >> 4) + 2;
  s32 my0 = std::min(a.y, b.y) >> 4, my1 = (std::max(a.y, b.y) >> 4) + 2;
  mark_written(s, mx0, my0, mx1, my1);
  Attr zero = make_step(std::array<double, kAttrs>{}.data());
  for (s32 i = i0; i < i1; ++i) {
    double t = double(i * 16 - p0) / double(dp);
    // The minor axis takes the pixel nearest to the line.
    s32 j = s32(std::floor((double(q0) + double(dq) * t + 8.0) / 16.0));
    double at[kAttrs];
    for (int k = 0; k < kAttrs; ++k) at[k] = va[k] + (vb[k] - va[k]) * t;
    s32 x = xmajor ? i : j, y = xmajor ? j : i;
    if (x < s.sx0 || x > s.sx1) continue;
    draw_span(s, y, x, x + 1, make_attr(at), zero);
  }
}

void draw_point(const Vertex& a) {
  if (recording() && !workers_draw_direct()) return record_point(a);
  g_last_slot = nullptr;
  Vertex vv[1] = {a};
  Setup s;
  if (!make_setup(s, vv, 1)) return;
  s32 x = s32(ceil_div(a.x, 16)), y = s32(ceil_div(a.y, 16));
  if (x < s.sx0 || x > s.sx1 || y < s.sy0 || y > s.sy1) return;
  mark_written(s, x, y, x + 1, y + 1);
  double va[kAttrs];
  attr_of(s, a, va);
  Attr zero = make_step(std::array<double, kAttrs>{}.data());
  draw_span(s, y, x, x + 1, make_attr(va), zero);
}

}  // namespace gsi

void gs_set_span_lanes(u32 lanes) {
  gsi::workers_default();
  gsi::workers_wait();
  gsi::workers_command_forget_setups();
  gsi::g_span_lanes = lanes;
  gsi::forget_setups();  // a kept set-up holds the loop it chose
}
