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

namespace skyg3 {

namespace {

using V16 = __m512;
using M16 = __mmask16;

V16 splat(f32 f) { return _mm512_set1_ps(f); }
// Where `m` is set, `a`; elsewhere `b`.
V16 pick(M16 m, V16 a, V16 b) { return _mm512_mask_blend_ps(m, b, a); }

// Four rows of four words in each 128-bit quarter to four columns (each quarter on its own).
void transpose(V16& a, V16& b, V16& d, V16& e) {
  const V16 t0 = _mm512_unpacklo_ps(a, b), t1 = _mm512_unpacklo_ps(d, e);
  const V16 t2 = _mm512_unpackhi_ps(a, b), t3 = _mm512_unpackhi_ps(d, e);
  a = _mm512_shuffle_ps(t0, t1, 0x44);
  b = _mm512_shuffle_ps(t0, t1, 0xEE);
  d = _mm512_shuffle_ps(t2, t3, 0x44);
  e = _mm512_shuffle_ps(t2, t3, 0xEE);
}

// Quadwords q0..q3 in the four quarters, lowest first.
V16 quarters(const f32* q0, const f32* q1, const f32* q2, const f32* q3) {
  const V16 lo = _mm512_insertf32x4(_mm512_castps128_ps512(_mm_loadu_ps(q0)), _mm_loadu_ps(q1), 1);
  return _mm512_insertf32x4(_mm512_insertf32x4(lo, _mm_loadu_ps(q2), 2), _mm_loadu_ps(q3), 3);
}

// clampU and ftoi on sixteen lanes.
__m512i clampSixteen(V16 f, f32 hi) {
  return _mm512_cvttps_epi32(_mm512_min_ps(_mm512_max_ps(f, _mm512_setzero_ps()), splat(hi)));
}
__m512i ftoiSixteen(V16 f) {
  __m512i i = _mm512_cvttps_epi32(f);
  i = _mm512_mask_blend_epi32(_mm512_cmp_ps_mask(f, splat(2147483520.0f), _CMP_GE_OS), i, _mm512_set1_epi32(0x7FFFFFFF));
  return _mm512_maskz_mov_epi32(_mm512_cmp_ps_mask(f, f, _CMP_ORD_Q), i);
}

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

}  // namespace

bool wide16Available() {
  static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f") &&
                          __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512bw") &&
                          __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("bmi2");
  return has;
}

namespace {

// A group's vertices as they arrived, one register per field (as Raw holds them).
struct Lanes {
  V16 px, py, pz, nx, ny, nz, u, v;
  __m512i col[4];
};

// Sixteen plain vertices from i of the batch at `top` (Q = 4, none wrapping past the end of data memory).
[[gnu::always_inline]] inline Lanes readLanes(u32 top, u32 i) {
  const f32* m = reinterpret_cast<const f32*>(vu1_qw(0));
  // Vertex i + k's cluster c at q + 16k: vertices i..i+3 in the lowest quarters, then i+4..i+7, and so on.
  auto rows = [&](u32 c, V16& a, V16& b, V16& d, V16& e) {
    const f32* q = m + std::size_t(top + i * 4 + c) * 4;
    a = quarters(q, q + 64, q + 128, q + 192);
    b = quarters(q + 16, q + 80, q + 144, q + 208);
    d = quarters(q + 32, q + 96, q + 160, q + 224);
    e = quarters(q + 48, q + 112, q + 176, q + 240);
    transpose(a, b, d, e);
  };
  Lanes in;
  V16 a, b, d, e;
  rows(0, a, b, d, e);
  in.px = a, in.py = b, in.pz = d;
  rows(1, a, b, d, e);
  in.u = a, in.v = b;
  rows(2, a, b, d, e);
  in.col[0] = _mm512_castps_si512(a), in.col[1] = _mm512_castps_si512(b);
  in.col[2] = _mm512_castps_si512(d), in.col[3] = _mm512_castps_si512(e);
  rows(3, a, b, d, e);
  const V16 k = splat(127.0f);
  in.nx = _mm512_div_ps(_mm512_cvtepi32_ps(_mm512_castps_si512(a)), k);
  in.ny = _mm512_div_ps(_mm512_cvtepi32_ps(_mm512_castps_si512(b)), k);
  in.nz = _mm512_div_ps(_mm512_cvtepi32_ps(_mm512_castps_si512(d)), k);
  return in;
}

[[gnu::always_inline]] inline void transformLanes(const Consts& c, const f32 M[4][3], const Lights& L, u32 i, Batch* b, const Lanes& in) {
  const V16 px = in.px, py = in.py, pz = in.pz, nx = in.nx, ny = in.ny, nz = in.nz;
  auto row = [&](int k) {
    return _mm512_add_ps(_mm512_add_ps(_mm512_add_ps(_mm512_mul_ps(px, splat(M[0][k])), _mm512_mul_ps(py, splat(M[1][k]))),
                                       _mm512_mul_ps(pz, splat(M[2][k]))),
                         splat(M[3][k]));
  };
  _mm512_storeu_ps(b->x + i, row(0));
  _mm512_storeu_ps(b->y + i, row(1));
  _mm512_storeu_ps(b->z + i, row(2));
  _mm512_storeu_ps(b->u + i, in.u);
  _mm512_storeu_ps(b->v + i, in.v);
  const V16 zero = _mm512_setzero_ps();
  V16 lr = zero, lg = zero, lb = zero;
  auto add = [&](const Light& l, M16 on, V16 k) {
    lr = pick(on, _mm512_add_ps(lr, _mm512_mul_ps(splat(l.col[0]), k)), lr);
    lg = pick(on, _mm512_add_ps(lg, _mm512_mul_ps(splat(l.col[1]), k)), lg);
    lb = pick(on, _mm512_add_ps(lb, _mm512_mul_ps(splat(l.col[2]), k)), lb);
  };
  auto addAll = [&](const Light& l, V16 k) {
    lr = _mm512_add_ps(lr, _mm512_mul_ps(splat(l.col[0]), k));
    lg = _mm512_add_ps(lg, _mm512_mul_ps(splat(l.col[1]), k));
    lb = _mm512_add_ps(lb, _mm512_mul_ps(splat(l.col[2]), k));
  };
  const V16 minus = splat(-0.0f);
  auto negate = [&](V16 v) { return _mm512_castsi512_ps(_mm512_xor_si512(_mm512_castps_si512(v), _mm512_castps_si512(minus))); };
  for (u32 j = 0; j < L.n; ++j) {
    const Light& l = L.l[j];
    if (l.type == 2) {
      addAll(l, splat(c.surf[0]));
    } else if (l.type == 1) {
      const V16 dot = _mm512_add_ps(_mm512_add_ps(_mm512_mul_ps(nx, splat(l.dir[0])), _mm512_mul_ps(ny, splat(l.dir[1]))),
                                    _mm512_mul_ps(nz, splat(l.dir[2])));
      const V16 d = negate(dot);
      add(l, _mm512_cmp_ps_mask(d, zero, _CMP_NLE_UQ), _mm512_mul_ps(splat(c.surf[2]), d));
    } else {
      if (l.radius <= 0.0f) continue;
      V16 vx = _mm512_sub_ps(splat(l.pos[0]), px), vy = _mm512_sub_ps(splat(l.pos[1]), py),
          vz = _mm512_sub_ps(splat(l.pos[2]), pz);
      const V16 dist =
          _mm512_sqrt_ps(_mm512_add_ps(_mm512_add_ps(_mm512_mul_ps(vx, vx), _mm512_mul_ps(vy, vy)), _mm512_mul_ps(vz, vz)));
      M16 on = _mm512_cmp_ps_mask(dist, splat(l.radius), _CMP_NGE_UQ);
      if (!on) continue;  // out of its reach: nothing to add to any of the sixteen
      const M16 pos = _mm512_cmp_ps_mask(dist, zero, _CMP_GT_OS);
      vx = pick(pos, _mm512_div_ps(vx, dist), vx);
      vy = pick(pos, _mm512_div_ps(vy, dist), vy);
      vz = pick(pos, _mm512_div_ps(vz, dist), vz);
      const V16 d = _mm512_add_ps(_mm512_add_ps(_mm512_mul_ps(nx, vx), _mm512_mul_ps(ny, vy)), _mm512_mul_ps(nz, vz));
      on &= _mm512_cmp_ps_mask(d, zero, _CMP_NLE_UQ);
      if (!on) continue;
      V16 k = _mm512_mul_ps(_mm512_mul_ps(splat(c.surf[2]), d),
                            _mm512_sub_ps(splat(1.0f), _mm512_div_ps(dist, splat(l.radius))));
      if (l.type != 128) {
        const V16 cdot = _mm512_add_ps(
            _mm512_add_ps(_mm512_mul_ps(vx, splat(l.dir[0])), _mm512_mul_ps(vy, splat(l.dir[1]))),
            _mm512_mul_ps(vz, splat(l.dir[2])));
        const V16 cone = negate(cdot);
        on &= _mm512_cmp_ps_mask(cone, splat(l.cosCone), _CMP_NLT_UQ);
        if (l.type == 130 && l.cosCone < 1.0f)
          k = _mm512_mul_ps(k, _mm512_div_ps(_mm512_sub_ps(cone, splat(l.cosCone)), splat(1.0f - l.cosCone)));
      }
      add(l, on, k);
    }
  }
  const __m512i low = _mm512_set1_epi32(0xFF);
  auto bytes = [&](int k) { return _mm512_cvtepi32_ps(_mm512_and_si512(in.col[k], low)); };
  auto colour = [&](int k, V16 lit, f32* out) {
    _mm512_storeu_ps(out + i, _mm512_mul_ps(_mm512_min_ps(_mm512_add_ps(bytes(k), lit), splat(255.0f)), splat(c.mat[k])));
  };
  colour(0, lr, b->r);
  colour(1, lg, b->g);
  colour(2, lb, b->b);
  _mm512_storeu_ps(b->a + i, _mm512_mul_ps(bytes(3), splat(c.mat[3])));
}

}  // namespace

void readSixteen(u32 top, u32 i) {
  Raw& r = gRaw;
  const Lanes in = readLanes(top, i);
  _mm512_storeu_ps(r.px + i, in.px);
  _mm512_storeu_ps(r.py + i, in.py);
  _mm512_storeu_ps(r.pz + i, in.pz);
  _mm512_storeu_ps(r.u + i, in.u);
  _mm512_storeu_ps(r.v + i, in.v);
  for (int k = 0; k < 4; ++k) _mm512_storeu_si512(r.col[k] + i, in.col[k]);
  _mm512_storeu_ps(r.nx + i, in.nx);
  _mm512_storeu_ps(r.ny + i, in.ny);
  _mm512_storeu_ps(r.nz + i, in.nz);
}

void transformSixteen(const Consts& c, const f32 M[4][3], const Lights& L, u32 i, Batch* b) {
  const Raw& r = gRaw;
  Lanes in;
  in.px = _mm512_loadu_ps(r.px + i), in.py = _mm512_loadu_ps(r.py + i), in.pz = _mm512_loadu_ps(r.pz + i);
  in.nx = _mm512_loadu_ps(r.nx + i), in.ny = _mm512_loadu_ps(r.ny + i), in.nz = _mm512_loadu_ps(r.nz + i);
  in.u = _mm512_loadu_ps(r.u + i), in.v = _mm512_loadu_ps(r.v + i);
  for (int k = 0; k < 4; ++k) in.col[k] = _mm512_loadu_si512(r.col[k] + i);
  transformLanes(c, M, L, i, b, in);
}

void readTransformSixteen(u32 top, const Consts& c, const f32 M[4][3], const Lights& L, u32 i, Batch* b) {
  transformLanes(c, M, L, i, b, readLanes(top, i));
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
  V16 xa, xb, xd, ya, yb, yd;
  field(B.x, xa, xb, xd);
  field(B.y, ya, yb, yd);
  V16 o;
  if (c.iso) {
    o = _mm512_sub_ps(_mm512_mul_ps(_mm512_sub_ps(xb, xa), _mm512_sub_ps(yd, ya)),
                      _mm512_mul_ps(_mm512_sub_ps(yb, ya), _mm512_sub_ps(xd, xa)));
  } else {
    V16 za, zb, zd;
    field(B.z, za, zb, zd);
    o = _mm512_add_ps(
        _mm512_sub_ps(_mm512_mul_ps(xa, _mm512_sub_ps(_mm512_mul_ps(yb, zd), _mm512_mul_ps(zb, yd))),
                      _mm512_mul_ps(ya, _mm512_sub_ps(_mm512_mul_ps(xb, zd), _mm512_mul_ps(zb, xd)))),
        _mm512_mul_ps(za, _mm512_sub_ps(_mm512_mul_ps(xb, yd), _mm512_mul_ps(yb, xd))));
  }
  const __mmask16 lanes = __mmask16(count >= 16 ? 0xFFFF : (1u << count) - 1);
  _mm512_mask_storeu_ps(out, lanes, o);
  // As sentWhole(): not edge-on, not culled, no vertex outside a plane.
  const V16 zero = _mm512_setzero_ps();
  __mmask16 whole = lanes & _mm512_cmp_ps_mask(o, zero, _CMP_NEQ_UQ);
  if (c.cull) {
    const __mmask16 front = _mm512_cmp_ps_mask(o, zero, _CMP_LT_OQ);
    whole &= (c.sw1 & 0x20) ? __mmask16(~front) : front;
  }
  if (clip) {
    __m512i k[3];
    corners(gCode, k);
    const __m512i any = _mm512_or_si512(_mm512_or_si512(k[0], k[1]), k[2]);
    whole &= _mm512_testn_epi32_mask(any, any);
  }
  return whole;
}

void projectSixteen(const Consts& c, const Batch& b, u32 i, bool clip) {
  const V16 x = _mm512_loadu_ps(b.x + i), y = _mm512_loadu_ps(b.y + i), z = _mm512_loadu_ps(b.z + i);
  const V16 zero = _mm512_setzero_ps();
  const V16 w = c.iso ? splat(1.0f) : z;
  const V16 q = _mm512_maskz_mov_ps(_mm512_cmp_ps_mask(w, zero, _CMP_NEQ_UQ), _mm512_div_ps(splat(1.0f), w));
  const V16 sx = _mm512_add_ps(splat(c.ox), _mm512_mul_ps(_mm512_sub_ps(_mm512_mul_ps(x, q), splat(0.5f)), splat(c.W)));
  const V16 sy = _mm512_add_ps(splat(c.oy), _mm512_mul_ps(_mm512_sub_ps(_mm512_mul_ps(y, q), splat(0.5f)), splat(c.H)));
  const V16 zb = _mm512_add_ps(splat(c.zShift), _mm512_mul_ps(splat(c.zScale), c.iso ? z : q));
  const V16 fog =
      (c.word & 1) ? _mm512_mul_ps(_mm512_sub_ps(z, splat(c.farFog)), splat(c.fogScale)) : splat(255.0f);
  V16 s0 = _mm512_mul_ps(_mm512_loadu_ps(b.u + i), q), s1 = _mm512_mul_ps(_mm512_loadu_ps(b.v + i), q), s2 = q,
      s3 = zero;
  transpose(s0, s1, s2, s3);
  V16 c0 = _mm512_castsi512_ps(clampSixteen(_mm512_loadu_ps(b.r + i), 255.0f));
  V16 c1 = _mm512_castsi512_ps(clampSixteen(_mm512_loadu_ps(b.g + i), 255.0f));
  V16 c2 = _mm512_castsi512_ps(clampSixteen(_mm512_loadu_ps(b.b + i), 255.0f));
  V16 c3 = _mm512_castsi512_ps(clampSixteen(_mm512_loadu_ps(b.a + i), 255.0f));
  transpose(c0, c1, c2, c3);
  const __m512i lo16 = _mm512_set1_epi32(0xFFFF);
  V16 x0 = _mm512_castsi512_ps(_mm512_and_si512(ftoiSixteen(_mm512_mul_ps(sx, splat(16.0f))), lo16));
  V16 x1 = _mm512_castsi512_ps(_mm512_and_si512(ftoiSixteen(_mm512_mul_ps(sy, splat(16.0f))), lo16));
  V16 x2 = _mm512_castsi512_ps(_mm512_slli_epi32(clampSixteen(zb, 16777215.0f), 4));
  V16 x3 = _mm512_castsi512_ps(_mm512_slli_epi32(clampSixteen(fog, 255.0f), 4));
  transpose(x0, x1, x2, x3);
  const V16 st[4] = {s0, s1, s2, s3}, rgba[4] = {c0, c1, c2, c3}, xyz[4] = {x0, x1, x2, x3};
  static_assert(sizeof(Out) == 48);
  f32* const out = reinterpret_cast<f32*>(gOut[i].w);
  putQuarters<0>(out, st, rgba, xyz);
  putQuarters<1>(out, st, rgba, xyz);
  putQuarters<2>(out, st, rgba, xyz);
  putQuarters<3>(out, st, rgba, xyz);
  if (!clip) return;
  const V16 d[6] = {_mm512_sub_ps(x, _mm512_mul_ps(splat(0.5f - c.kx), w)),
                    _mm512_sub_ps(_mm512_mul_ps(splat(0.5f + c.kx), w), x),
                    _mm512_sub_ps(y, _mm512_mul_ps(splat(0.5f - c.ky), w)),
                    _mm512_sub_ps(_mm512_mul_ps(splat(0.5f + c.ky), w), y),
                    _mm512_sub_ps(z, splat(c.nearP)),
                    _mm512_sub_ps(splat(c.farP), z)};
  __m512i code = _mm512_setzero_si512();
  for (int p = 0; p < 6; ++p)
    code = _mm512_mask_or_epi32(code, _mm512_cmp_ps_mask(d[p], zero, _CMP_LT_OS), code, _mm512_set1_epi32(1 << p));
  _mm512_storeu_si512(gCode + i, code);
}

}  // namespace skyg3

#else

namespace skyg3 {
bool wide16Available() { return false; }
void readSixteen(u32, u32) {}
void transformSixteen(const Consts&, const f32[4][3], const Lights&, u32, Batch*) {}
void readTransformSixteen(u32, const Consts&, const f32[4][3], const Lights&, u32, Batch*) {}
void projectSixteen(const Consts&, const Batch&, u32, bool) {}
u32 orientListSixteen(const Consts&, const Batch&, u32, u32, bool, f32*) { return 0; }
}  // namespace skyg3

#endif
