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

namespace skyg3 {

namespace {

using V8 = __m256;

V8 splat(f32 f) { return _mm256_set1_ps(f); }
// Where `m` is set (whole lanes), `a`; elsewhere `b`.
V8 pick(V8 m, V8 a, V8 b) { return _mm256_blendv_ps(b, a, m); }

// Four rows of four words in each half to four columns (each half on its own).
void transpose(V8& a, V8& b, V8& d, V8& e) {
  const V8 t0 = _mm256_unpacklo_ps(a, b), t1 = _mm256_unpacklo_ps(d, e);
  const V8 t2 = _mm256_unpackhi_ps(a, b), t3 = _mm256_unpackhi_ps(d, e);
  a = _mm256_shuffle_ps(t0, t1, 0x44);
  b = _mm256_shuffle_ps(t0, t1, 0xEE);
  d = _mm256_shuffle_ps(t2, t3, 0x44);
  e = _mm256_shuffle_ps(t2, t3, 0xEE);
}

// Quadword `lo` in the lower half, `hi` in the upper.
V8 pair(const f32* lo, const f32* hi) {
  return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(lo)), _mm_loadu_ps(hi), 1);
}

// clampU and ftoi on eight lanes.
__m256i clampEight(V8 f, f32 hi) {
  return _mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(f, _mm256_setzero_ps()), splat(hi)));
}
__m256i ftoiEight(V8 f) {
  __m256i i = _mm256_cvttps_epi32(f);
  const __m256i big = _mm256_castps_si256(_mm256_cmp_ps(f, splat(2147483520.0f), _CMP_GE_OS));
  i = _mm256_blendv_epi8(i, _mm256_set1_epi32(0x7FFFFFFF), big);
  return _mm256_andnot_si256(_mm256_castps_si256(_mm256_cmp_ps(f, f, _CMP_UNORD_Q)), i);
}

}  // namespace

bool wideAvailable() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

namespace {

// A group's vertices as they arrived, one register per field (as Raw holds them).
struct Lanes {
  V8 px, py, pz, nx, ny, nz, u, v;
  __m256i col[4];
};

// Eight plain vertices from i of the batch at `top` (Q = 4, none wrapping past the end of data memory).
[[gnu::always_inline]] inline Lanes readLanes(u32 top, u32 i) {
  const f32* m = reinterpret_cast<const f32*>(vu1_qw(0));
  // Vertex i + k's cluster c at q + 16k: vertices i..i+3 in the lower halves, i+4..i+7 in the upper.
  auto rows = [&](u32 c, V8& a, V8& b, V8& d, V8& e) {
    const f32* q = m + std::size_t(top + i * 4 + c) * 4;
    a = pair(q, q + 64);
    b = pair(q + 16, q + 80);
    d = pair(q + 32, q + 96);
    e = pair(q + 48, q + 112);
    transpose(a, b, d, e);
  };
  Lanes in;
  V8 a, b, d, e;
  rows(0, a, b, d, e);
  in.px = a, in.py = b, in.pz = d;
  rows(1, a, b, d, e);
  in.u = a, in.v = b;
  rows(2, a, b, d, e);
  in.col[0] = _mm256_castps_si256(a), in.col[1] = _mm256_castps_si256(b);
  in.col[2] = _mm256_castps_si256(d), in.col[3] = _mm256_castps_si256(e);
  rows(3, a, b, d, e);
  const V8 k = splat(127.0f);
  in.nx = _mm256_div_ps(_mm256_cvtepi32_ps(_mm256_castps_si256(a)), k);
  in.ny = _mm256_div_ps(_mm256_cvtepi32_ps(_mm256_castps_si256(b)), k);
  in.nz = _mm256_div_ps(_mm256_cvtepi32_ps(_mm256_castps_si256(d)), k);
  return in;
}

[[gnu::always_inline]] inline void transformLanes(const Consts& c, const f32 M[4][3], const Lights& L, u32 i, Batch* b,
                                                  const Lanes& in) {
  const V8 px = in.px, py = in.py, pz = in.pz, nx = in.nx, ny = in.ny, nz = in.nz;
  auto row = [&](int k) {
    return _mm256_add_ps(_mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(px, splat(M[0][k])), _mm256_mul_ps(py, splat(M[1][k]))),
                                       _mm256_mul_ps(pz, splat(M[2][k]))),
                         splat(M[3][k]));
  };
  _mm256_storeu_ps(b->x + i, row(0));
  _mm256_storeu_ps(b->y + i, row(1));
  _mm256_storeu_ps(b->z + i, row(2));
  _mm256_storeu_ps(b->u + i, in.u);
  _mm256_storeu_ps(b->v + i, in.v);
  const V8 zero = _mm256_setzero_ps();
  V8 lr = zero, lg = zero, lb = zero;
  auto add = [&](const Light& l, V8 on, V8 k) {
    lr = pick(on, _mm256_add_ps(lr, _mm256_mul_ps(splat(l.col[0]), k)), lr);
    lg = pick(on, _mm256_add_ps(lg, _mm256_mul_ps(splat(l.col[1]), k)), lg);
    lb = pick(on, _mm256_add_ps(lb, _mm256_mul_ps(splat(l.col[2]), k)), lb);
  };
  auto addAll = [&](const Light& l, V8 k) {
    lr = _mm256_add_ps(lr, _mm256_mul_ps(splat(l.col[0]), k));
    lg = _mm256_add_ps(lg, _mm256_mul_ps(splat(l.col[1]), k));
    lb = _mm256_add_ps(lb, _mm256_mul_ps(splat(l.col[2]), k));
  };
  for (u32 j = 0; j < L.n; ++j) {
    const Light& l = L.l[j];
    if (l.type == 2) {
      addAll(l, splat(c.surf[0]));
    } else if (l.type == 1) {
      const V8 dot = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(nx, splat(l.dir[0])), _mm256_mul_ps(ny, splat(l.dir[1]))),
                                   _mm256_mul_ps(nz, splat(l.dir[2])));
      const V8 d = _mm256_xor_ps(dot, splat(-0.0f));
      add(l, _mm256_cmp_ps(d, zero, _CMP_NLE_UQ), _mm256_mul_ps(splat(c.surf[2]), d));
    } else {
      if (l.radius <= 0.0f) continue;
      V8 vx = _mm256_sub_ps(splat(l.pos[0]), px), vy = _mm256_sub_ps(splat(l.pos[1]), py),
         vz = _mm256_sub_ps(splat(l.pos[2]), pz);
      const V8 dist =
          _mm256_sqrt_ps(_mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(vx, vx), _mm256_mul_ps(vy, vy)), _mm256_mul_ps(vz, vz)));
      V8 on = _mm256_cmp_ps(dist, splat(l.radius), _CMP_NGE_UQ);
      if (!_mm256_movemask_ps(on)) continue;  // out of its reach: nothing to add to any of the eight
      const V8 pos = _mm256_cmp_ps(dist, zero, _CMP_GT_OS);
      vx = pick(pos, _mm256_div_ps(vx, dist), vx);
      vy = pick(pos, _mm256_div_ps(vy, dist), vy);
      vz = pick(pos, _mm256_div_ps(vz, dist), vz);
      const V8 d = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(nx, vx), _mm256_mul_ps(ny, vy)), _mm256_mul_ps(nz, vz));
      on = _mm256_and_ps(on, _mm256_cmp_ps(d, zero, _CMP_NLE_UQ));
      if (!_mm256_movemask_ps(on)) continue;
      V8 k = _mm256_mul_ps(_mm256_mul_ps(splat(c.surf[2]), d),
                           _mm256_sub_ps(splat(1.0f), _mm256_div_ps(dist, splat(l.radius))));
      if (l.type != 128) {
        const V8 cdot = _mm256_add_ps(
            _mm256_add_ps(_mm256_mul_ps(vx, splat(l.dir[0])), _mm256_mul_ps(vy, splat(l.dir[1]))),
            _mm256_mul_ps(vz, splat(l.dir[2])));
        const V8 cone = _mm256_xor_ps(cdot, splat(-0.0f));
        on = _mm256_and_ps(on, _mm256_cmp_ps(cone, splat(l.cosCone), _CMP_NLT_UQ));
        if (l.type == 130 && l.cosCone < 1.0f)
          k = _mm256_mul_ps(k, _mm256_div_ps(_mm256_sub_ps(cone, splat(l.cosCone)), splat(1.0f - l.cosCone)));
      }
      add(l, on, k);
    }
  }
  const __m256i low = _mm256_set1_epi32(0xFF);
  auto bytes = [&](int k) { return _mm256_cvtepi32_ps(_mm256_and_si256(in.col[k], low)); };
  auto colour = [&](int k, V8 lit, f32* out) {
    _mm256_storeu_ps(out + i, _mm256_mul_ps(_mm256_min_ps(_mm256_add_ps(bytes(k), lit), splat(255.0f)), splat(c.mat[k])));
  };
  colour(0, lr, b->r);
  colour(1, lg, b->g);
  colour(2, lb, b->b);
  _mm256_storeu_ps(b->a + i, _mm256_mul_ps(bytes(3), splat(c.mat[3])));
}

}  // namespace

void readEight(u32 top, u32 i) {
  Raw& r = gRaw;
  const Lanes in = readLanes(top, i);
  _mm256_storeu_ps(r.px + i, in.px);
  _mm256_storeu_ps(r.py + i, in.py);
  _mm256_storeu_ps(r.pz + i, in.pz);
  _mm256_storeu_ps(r.u + i, in.u);
  _mm256_storeu_ps(r.v + i, in.v);
  for (int k = 0; k < 4; ++k) _mm256_storeu_si256(reinterpret_cast<__m256i*>(r.col[k] + i), in.col[k]);
  _mm256_storeu_ps(r.nx + i, in.nx);
  _mm256_storeu_ps(r.ny + i, in.ny);
  _mm256_storeu_ps(r.nz + i, in.nz);
}

void transformEight(const Consts& c, const f32 M[4][3], const Lights& L, u32 i, Batch* b) {
  const Raw& r = gRaw;
  Lanes in;
  in.px = _mm256_loadu_ps(r.px + i), in.py = _mm256_loadu_ps(r.py + i), in.pz = _mm256_loadu_ps(r.pz + i);
  in.nx = _mm256_loadu_ps(r.nx + i), in.ny = _mm256_loadu_ps(r.ny + i), in.nz = _mm256_loadu_ps(r.nz + i);
  in.u = _mm256_loadu_ps(r.u + i), in.v = _mm256_loadu_ps(r.v + i);
  for (int k = 0; k < 4; ++k) in.col[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r.col[k] + i));
  transformLanes(c, M, L, i, b, in);
}

void readTransformEight(u32 top, const Consts& c, const f32 M[4][3], const Lights& L, u32 i, Batch* b) {
  transformLanes(c, M, L, i, b, readLanes(top, i));
}

void projectEight(const Consts& c, const Batch& b, u32 i, bool clip) {
  const V8 x = _mm256_loadu_ps(b.x + i), y = _mm256_loadu_ps(b.y + i), z = _mm256_loadu_ps(b.z + i);
  const V8 zero = _mm256_setzero_ps();
  const V8 w = c.iso ? splat(1.0f) : z;
  const V8 q = _mm256_and_ps(_mm256_cmp_ps(w, zero, _CMP_NEQ_UQ), _mm256_div_ps(splat(1.0f), w));
  const V8 sx = _mm256_add_ps(splat(c.ox), _mm256_mul_ps(_mm256_sub_ps(_mm256_mul_ps(x, q), splat(0.5f)), splat(c.W)));
  const V8 sy = _mm256_add_ps(splat(c.oy), _mm256_mul_ps(_mm256_sub_ps(_mm256_mul_ps(y, q), splat(0.5f)), splat(c.H)));
  const V8 zb = _mm256_add_ps(splat(c.zShift), _mm256_mul_ps(splat(c.zScale), c.iso ? z : q));
  const V8 fog =
      (c.word & 1) ? _mm256_mul_ps(_mm256_sub_ps(z, splat(c.farFog)), splat(c.fogScale)) : splat(255.0f);
  V8 s0 = _mm256_mul_ps(_mm256_loadu_ps(b.u + i), q), s1 = _mm256_mul_ps(_mm256_loadu_ps(b.v + i), q), s2 = q,
     s3 = zero;
  transpose(s0, s1, s2, s3);
  V8 c0 = _mm256_castsi256_ps(clampEight(_mm256_loadu_ps(b.r + i), 255.0f));
  V8 c1 = _mm256_castsi256_ps(clampEight(_mm256_loadu_ps(b.g + i), 255.0f));
  V8 c2 = _mm256_castsi256_ps(clampEight(_mm256_loadu_ps(b.b + i), 255.0f));
  V8 c3 = _mm256_castsi256_ps(clampEight(_mm256_loadu_ps(b.a + i), 255.0f));
  transpose(c0, c1, c2, c3);
  const __m256i lo16 = _mm256_set1_epi32(0xFFFF);
  V8 x0 = _mm256_castsi256_ps(_mm256_and_si256(ftoiEight(_mm256_mul_ps(sx, splat(16.0f))), lo16));
  V8 x1 = _mm256_castsi256_ps(_mm256_and_si256(ftoiEight(_mm256_mul_ps(sy, splat(16.0f))), lo16));
  V8 x2 = _mm256_castsi256_ps(_mm256_slli_epi32(clampEight(zb, 16777215.0f), 4));
  V8 x3 = _mm256_castsi256_ps(_mm256_slli_epi32(clampEight(fog, 255.0f), 4));
  transpose(x0, x1, x2, x3);
  const V8 st[4] = {s0, s1, s2, s3}, rgba[4] = {c0, c1, c2, c3}, xyz[4] = {x0, x1, x2, x3};
  for (u32 k = 0; k < 4; ++k) {
    f32* lo = reinterpret_cast<f32*>(gOut[i + k].w);
    f32* hi = reinterpret_cast<f32*>(gOut[i + k + 4].w);
    _mm_storeu_ps(lo, _mm256_castps256_ps128(st[k]));
    _mm_storeu_ps(lo + 4, _mm256_castps256_ps128(rgba[k]));
    _mm_storeu_ps(lo + 8, _mm256_castps256_ps128(xyz[k]));
    _mm_storeu_ps(hi, _mm256_extractf128_ps(st[k], 1));
    _mm_storeu_ps(hi + 4, _mm256_extractf128_ps(rgba[k], 1));
    _mm_storeu_ps(hi + 8, _mm256_extractf128_ps(xyz[k], 1));
  }
  if (!clip) return;
  const V8 d[6] = {_mm256_sub_ps(x, _mm256_mul_ps(splat(0.5f - c.kx), w)),
                   _mm256_sub_ps(_mm256_mul_ps(splat(0.5f + c.kx), w), x),
                   _mm256_sub_ps(y, _mm256_mul_ps(splat(0.5f - c.ky), w)),
                   _mm256_sub_ps(_mm256_mul_ps(splat(0.5f + c.ky), w), y),
                   _mm256_sub_ps(z, splat(c.nearP)),
                   _mm256_sub_ps(splat(c.farP), z)};
  __m256i code = _mm256_setzero_si256();
  for (int p = 0; p < 6; ++p)
    code = _mm256_or_si256(code, _mm256_and_si256(_mm256_castps_si256(_mm256_cmp_ps(d[p], zero, _CMP_LT_OS)),
                                                  _mm256_set1_epi32(1 << p)));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(gCode + i), code);
}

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

// The orientations of eight triangles whose corners `corners(field, a, b, d)` gives.
template <typename Corners>
V8 orientOf(const Consts& c, const Batch& B, Corners corners) {
  V8 xa, xb, xd, ya, yb, yd;
  corners(B.x, xa, xb, xd);
  corners(B.y, ya, yb, yd);
  if (c.iso)
    return _mm256_sub_ps(_mm256_mul_ps(_mm256_sub_ps(xb, xa), _mm256_sub_ps(yd, ya)),
                         _mm256_mul_ps(_mm256_sub_ps(yb, ya), _mm256_sub_ps(xd, xa)));
  V8 za, zb, zd;
  corners(B.z, za, zb, zd);
  return _mm256_add_ps(
      _mm256_sub_ps(_mm256_mul_ps(xa, _mm256_sub_ps(_mm256_mul_ps(yb, zd), _mm256_mul_ps(zb, yd))),
                    _mm256_mul_ps(ya, _mm256_sub_ps(_mm256_mul_ps(xb, zd), _mm256_mul_ps(zb, xd)))),
      _mm256_mul_ps(za, _mm256_sub_ps(_mm256_mul_ps(xb, yd), _mm256_mul_ps(yb, xd))));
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
  _mm256_storeu_ps(out, orientOf(c, B, corners));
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
  const V8 o = orientOf(c, B, corners);
  _mm256_storeu_ps(out, o);
  // As sentWhole(): not edge-on, not culled, no vertex outside a plane.
  const V8 zero = _mm256_setzero_ps();
  u32 whole = u32(_mm256_movemask_ps(_mm256_cmp_ps(o, zero, _CMP_NEQ_UQ)));
  if (c.cull) {
    const u32 front = u32(_mm256_movemask_ps(_mm256_cmp_ps(o, zero, _CMP_LT_OQ)));
    whole &= (c.sw1 & 0x20) ? ~front : front;
  }
  if (clip) {
    V8 a, b, d;
    corners(gCode, a, b, d);
    const __m256i any = _mm256_castps_si256(_mm256_or_ps(_mm256_or_ps(a, b), d));
    whole &= u32(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(any, _mm256_setzero_si256()))));
  }
  return whole & ((1u << count) - 1);
}

}  // namespace skyg3

#else

namespace skyg3 {
bool wideAvailable() { return false; }
void readEight(u32, u32) {}
void transformEight(const Consts&, const f32[4][3], const Lights&, u32, Batch*) {}
void projectEight(const Consts&, const Batch&, u32, bool) {}
void readTransformEight(u32, const Consts&, const f32[4][3], const Lights&, u32, Batch*) {}
void orientEight(const Consts&, const Batch&, u32, bool, f32*) {}
u32 orientListEight(const Consts&, const Batch&, u32, u32, bool, f32*) { return 0; }
}  // namespace skyg3

#endif
