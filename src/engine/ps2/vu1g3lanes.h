// The 3D programs' wide vertex paths written once over a lane type W: vu1g3wide.cpp gives it eight
// lanes of AVX2, vu1g3wide16.cpp sixteen of AVX-512, and each includes this after its W, so each
// file builds its own copy with its own flags (no copy built for AVX-512 can stand in for the
// other's). Every lane does what the four-vertex code in vu1g3.cpp does, operation for operation in
// the same order, with comparisons of the same kind (ordered or not, signalling or not).
//
// W gives: V, I and M, the registers of floats, of words and of a lane mask; splat, add, sub, mul,
// div, sqrt, min and max on floats; cmp<P>(a, b), the mask of the lanes where the comparison P
// holds; both(m, n) and none(m) on masks; pick(m, a, b), a where m is set and b elsewhere; keep(m, a),
// a where m is set and 0 elsewhere; neg(a), the sign flipped; load and store of floats, loadi and
// storei of words; bitsOf and floatsOf (the same bits as the other kind); toFloat (words converted);
// andi, set1i, zeroi, shl4 (each word shifted by 4); clampU (clampU and ftoi) and ftoi on every lane;
// transpose (four rows of four words in each 128 bits to four columns, each 128 bits on its own);
// quads(q), quadword k of the register from q + 64k; putOut(out, st, rgba, xyz), the packet
// quadwords of the lanes' vertices into out (out[k] from lane k of each field);
// orWhere(code, m, bit), code with bit set in the lanes where m is set; bits(m), lane k's mask in bit
// k; zeroWords(a), the mask of the lanes whose word is 0.
#pragma once
#include <cstddef>

#include "engine/ps2/vu1g3batch.h"
#include "platform/vu1/vu1.h"

// A W's registers of floats (VT) and words (IT), and the operations that are the same instruction at
// either width: P is the intrinsics' prefix (_mm256, _mm512) and S their words' suffix (si256, si512).
#define VU1G3_LANE_OPS(VT, IT, P, S)                                                              \
  using V = VT;                                                                                   \
  using I = IT;                                                                                   \
  static V splat(f32 f) { return P##_set1_ps(f); }                                                \
  static V add(V a, V b) { return P##_add_ps(a, b); }                                             \
  static V sub(V a, V b) { return P##_sub_ps(a, b); }                                             \
  static V mul(V a, V b) { return P##_mul_ps(a, b); }                                             \
  static V div(V a, V b) { return P##_div_ps(a, b); }                                             \
  static V sqrt(V a) { return P##_sqrt_ps(a); }                                                   \
  static V min(V a, V b) { return P##_min_ps(a, b); }                                             \
  static V load(const f32* p) { return P##_loadu_ps(p); }                                         \
  static void store(f32* p, V a) { P##_storeu_ps(p, a); }                                         \
  static I loadi(const u32* p) { return P##_loadu_##S(reinterpret_cast<const I*>(p)); }          \
  static void storei(u32* p, I a) { P##_storeu_##S(reinterpret_cast<I*>(p), a); }                \
  static I bitsOf(V a) { return P##_castps_##S(a); }                                              \
  static V floatsOf(I a) { return P##_cast##S##_ps(a); }                                          \
  static V toFloat(I a) { return P##_cvtepi32_ps(a); }                                            \
  static I andi(I a, I b) { return P##_and_##S(a, b); }                                           \
  static I set1i(s32 v) { return P##_set1_epi32(v); }                                             \
  static I zeroi() { return P##_setzero_##S(); }                                                  \
  static I shl4(I a) { return P##_slli_epi32(a, 4); }                                             \
  /* clampU on every lane */                                                                      \
  static I clampU(V f, f32 hi) { return P##_cvttps_epi32(P##_min_ps(P##_max_ps(f, P##_setzero_ps()), splat(hi))); } \
  /* four rows of four words in each 128 bits to four columns (each 128 bits on its own) */      \
  static void transpose(V& a, V& b, V& d, V& e) {                                                 \
    const V t0 = P##_unpacklo_ps(a, b), t1 = P##_unpacklo_ps(d, e);                               \
    const V t2 = P##_unpackhi_ps(a, b), t3 = P##_unpackhi_ps(d, e);                               \
    a = P##_shuffle_ps(t0, t1, 0x44);                                                             \
    b = P##_shuffle_ps(t0, t1, 0xEE);                                                             \
    d = P##_shuffle_ps(t2, t3, 0x44);                                                             \
    e = P##_shuffle_ps(t2, t3, 0xEE);                                                             \
  }

namespace skyg3 {
namespace {

// A group's vertices as they arrived, one register per field (as Raw holds them).
template <class W>
struct Lanes {
  typename W::V px, py, pz, nx, ny, nz, u, v;
  typename W::I col[4];
};

// W's lanes of plain vertices from i of the batch at `top` (Q = 4, none wrapping past the end of
// data memory).
template <class W>
[[gnu::always_inline]] inline Lanes<W> readLanes(u32 top, u32 i) {
  using V = typename W::V;
  const f32* m = reinterpret_cast<const f32*>(vu1_qw(0));
  // Vertex i + k's cluster c at q + 16k: vertices i..i+3 in the lowest 128 bits, then i+4..i+7, and so on.
  auto rows = [&](u32 c, V& a, V& b, V& d, V& e) {
    const f32* q = m + std::size_t(top + i * 4 + c) * 4;
    a = W::quads(q);
    b = W::quads(q + 16);
    d = W::quads(q + 32);
    e = W::quads(q + 48);
    W::transpose(a, b, d, e);
  };
  Lanes<W> in;
  V a, b, d, e;
  rows(0, a, b, d, e);
  in.px = a, in.py = b, in.pz = d;
  rows(1, a, b, d, e);
  in.u = a, in.v = b;
  rows(2, a, b, d, e);
  in.col[0] = W::bitsOf(a), in.col[1] = W::bitsOf(b);
  in.col[2] = W::bitsOf(d), in.col[3] = W::bitsOf(e);
  rows(3, a, b, d, e);
  const V k = W::splat(127.0f);
  in.nx = W::div(W::toFloat(W::bitsOf(a)), k);
  in.ny = W::div(W::toFloat(W::bitsOf(b)), k);
  in.nz = W::div(W::toFloat(W::bitsOf(d)), k);
  return in;
}

// Transforms and lights W's lanes of vertices from i into `b`.
template <class W>
[[gnu::always_inline]] inline void transformLanes(const Consts& c, const f32 M[4][3], const Lights& L, u32 i, Batch* b,
                                                  const Lanes<W>& in) {
  using V = typename W::V;
  using Mask = typename W::M;
  const V px = in.px, py = in.py, pz = in.pz, nx = in.nx, ny = in.ny, nz = in.nz;
  auto splat = [](f32 f) { return W::splat(f); };
  auto row = [&](int k) {
    return W::add(W::add(W::add(W::mul(px, splat(M[0][k])), W::mul(py, splat(M[1][k]))), W::mul(pz, splat(M[2][k]))),
                  splat(M[3][k]));
  };
  W::store(b->x + i, row(0));
  W::store(b->y + i, row(1));
  W::store(b->z + i, row(2));
  W::store(b->u + i, in.u);
  W::store(b->v + i, in.v);
  const V zero = splat(0.0f);
  V lr = zero, lg = zero, lb = zero;
  auto add = [&](const Light& l, Mask on, V k) {
    lr = W::pick(on, W::add(lr, W::mul(splat(l.col[0]), k)), lr);
    lg = W::pick(on, W::add(lg, W::mul(splat(l.col[1]), k)), lg);
    lb = W::pick(on, W::add(lb, W::mul(splat(l.col[2]), k)), lb);
  };
  auto addAll = [&](const Light& l, V k) {
    lr = W::add(lr, W::mul(splat(l.col[0]), k));
    lg = W::add(lg, W::mul(splat(l.col[1]), k));
    lb = W::add(lb, W::mul(splat(l.col[2]), k));
  };
  auto dot3 = [](V ax, V ay, V az, V bx, V by, V bz) {
    return W::add(W::add(W::mul(ax, bx), W::mul(ay, by)), W::mul(az, bz));
  };
  for (u32 j = 0; j < L.n; ++j) {
    const Light& l = L.l[j];
    if (l.type == 2) {
      addAll(l, splat(c.surf[0]));
    } else if (l.type == 1) {
      const V d = W::neg(dot3(nx, ny, nz, splat(l.dir[0]), splat(l.dir[1]), splat(l.dir[2])));
      add(l, W::template cmp<_CMP_NLE_UQ>(d, zero), W::mul(splat(c.surf[2]), d));
    } else {
      if (l.radius <= 0.0f) continue;
      V vx = W::sub(splat(l.pos[0]), px), vy = W::sub(splat(l.pos[1]), py), vz = W::sub(splat(l.pos[2]), pz);
      const V dist = W::sqrt(dot3(vx, vy, vz, vx, vy, vz));
      Mask on = W::template cmp<_CMP_NGE_UQ>(dist, splat(l.radius));
      if (W::none(on)) continue;  // out of its reach: nothing to add to any of the lanes
      const Mask pos = W::template cmp<_CMP_GT_OS>(dist, zero);
      vx = W::pick(pos, W::div(vx, dist), vx);
      vy = W::pick(pos, W::div(vy, dist), vy);
      vz = W::pick(pos, W::div(vz, dist), vz);
      const V d = dot3(nx, ny, nz, vx, vy, vz);
      on = W::both(on, W::template cmp<_CMP_NLE_UQ>(d, zero));
      if (W::none(on)) continue;
      V k = W::mul(W::mul(splat(c.surf[2]), d), W::sub(splat(1.0f), W::div(dist, splat(l.radius))));
      if (l.type != 128) {
        const V cone = W::neg(dot3(vx, vy, vz, splat(l.dir[0]), splat(l.dir[1]), splat(l.dir[2])));
        on = W::both(on, W::template cmp<_CMP_NLT_UQ>(cone, splat(l.cosCone)));
        if (l.type == 130 && l.cosCone < 1.0f)
          k = W::mul(k, W::div(W::sub(cone, splat(l.cosCone)), splat(1.0f - l.cosCone)));
      }
      add(l, on, k);
    }
  }
  const typename W::I low = W::set1i(0xFF);
  auto bytes = [&](int k) { return W::toFloat(W::andi(in.col[k], low)); };
  auto colour = [&](int k, V lit, f32* out) {
    W::store(out + i, W::mul(W::min(W::add(bytes(k), lit), splat(255.0f)), splat(c.mat[k])));
  };
  colour(0, lr, b->r);
  colour(1, lg, b->g);
  colour(2, lb, b->b);
  W::store(b->a + i, W::mul(bytes(3), splat(c.mat[3])));
}

// W's lanes of plain vertices from i into gRaw.
template <class W>
inline void readWide(u32 top, u32 i) {
  Raw& r = gRaw;
  const Lanes<W> in = readLanes<W>(top, i);
  W::store(r.px + i, in.px);
  W::store(r.py + i, in.py);
  W::store(r.pz + i, in.pz);
  W::store(r.u + i, in.u);
  W::store(r.v + i, in.v);
  for (int k = 0; k < 4; ++k) W::storei(r.col[k] + i, in.col[k]);
  W::store(r.nx + i, in.nx);
  W::store(r.ny + i, in.ny);
  W::store(r.nz + i, in.nz);
}

// Transforms and lights W's lanes of vertices from i of gRaw into `b`.
template <class W>
inline void transformWide(const Consts& c, const f32 M[4][3], const Lights& L, u32 i, Batch* b) {
  const Raw& r = gRaw;
  Lanes<W> in;
  in.px = W::load(r.px + i), in.py = W::load(r.py + i), in.pz = W::load(r.pz + i);
  in.nx = W::load(r.nx + i), in.ny = W::load(r.ny + i), in.nz = W::load(r.nz + i);
  in.u = W::load(r.u + i), in.v = W::load(r.v + i);
  for (int k = 0; k < 4; ++k) in.col[k] = W::loadi(r.col[k] + i);
  transformLanes<W>(c, M, L, i, b, in);
}

// The packet quadwords (to out, gOut + i unless given) and, with `clip`, the clip codes (gCode) of W's
// lanes of vertices from i.
template <class W>
inline void projectWide(const Consts& c, const Batch& b, u32 i, bool clip, Out* out = nullptr) {
  using V = typename W::V;
  auto splat = [](f32 f) { return W::splat(f); };
  const V x = W::load(b.x + i), y = W::load(b.y + i), z = W::load(b.z + i);
  const V zero = splat(0.0f);
  const V w = c.iso ? splat(1.0f) : z;
  const V q = W::keep(W::template cmp<_CMP_NEQ_UQ>(w, zero), W::div(splat(1.0f), w));
  const V sx = W::add(splat(c.ox), W::mul(W::sub(W::mul(x, q), splat(0.5f)), splat(c.W)));
  const V sy = W::add(splat(c.oy), W::mul(W::sub(W::mul(y, q), splat(0.5f)), splat(c.H)));
  const V zb = W::add(splat(c.zShift), W::mul(splat(c.zScale), c.iso ? z : q));
  const V fog = (c.word & 1) ? W::mul(W::sub(z, splat(c.farFog)), splat(c.fogScale)) : splat(255.0f);
  V s0 = W::mul(W::load(b.u + i), q), s1 = W::mul(W::load(b.v + i), q), s2 = q, s3 = zero;
  W::transpose(s0, s1, s2, s3);
  V c0 = W::floatsOf(W::clampU(W::load(b.r + i), 255.0f));
  V c1 = W::floatsOf(W::clampU(W::load(b.g + i), 255.0f));
  V c2 = W::floatsOf(W::clampU(W::load(b.b + i), 255.0f));
  V c3 = W::floatsOf(W::clampU(W::load(b.a + i), 255.0f));
  W::transpose(c0, c1, c2, c3);
  const typename W::I lo16 = W::set1i(0xFFFF);
  V x0 = W::floatsOf(W::andi(W::ftoi(W::mul(sx, splat(16.0f))), lo16));
  V x1 = W::floatsOf(W::andi(W::ftoi(W::mul(sy, splat(16.0f))), lo16));
  V x2 = W::floatsOf(W::shl4(W::clampU(zb, 16777215.0f)));
  V x3 = W::floatsOf(W::shl4(W::clampU(fog, 255.0f)));
  W::transpose(x0, x1, x2, x3);
  const V st[4] = {s0, s1, s2, s3}, rgba[4] = {c0, c1, c2, c3}, xyz[4] = {x0, x1, x2, x3};
  W::putOut(out ? out : gOut + i, st, rgba, xyz);
  if (!clip) return;
  const V d[6] = {W::sub(x, W::mul(splat(0.5f - c.kx), w)), W::sub(W::mul(splat(0.5f + c.kx), w), x),
                  W::sub(y, W::mul(splat(0.5f - c.ky), w)), W::sub(W::mul(splat(0.5f + c.ky), w), y),
                  W::sub(z, splat(c.nearP)),                W::sub(splat(c.farP), z)};
  typename W::I code = W::zeroi();
  for (int p = 0; p < 6; ++p) code = W::orWhere(code, W::template cmp<_CMP_LT_OS>(d[p], zero), 1 << p);
  W::storei(gCode + i, code);
}

// The orientations of W's lanes of triangles whose corners `corners(field, a, b, d)` gives.
template <class W, typename Corners>
inline typename W::V orientOf(const Consts& c, const Batch& B, Corners corners) {
  using V = typename W::V;
  V xa, xb, xd, ya, yb, yd;
  corners(B.x, xa, xb, xd);
  corners(B.y, ya, yb, yd);
  if (c.iso) return W::sub(W::mul(W::sub(xb, xa), W::sub(yd, ya)), W::mul(W::sub(yb, ya), W::sub(xd, xa)));
  V za, zb, zd;
  corners(B.z, za, zb, zd);
  return W::add(W::sub(W::mul(xa, W::sub(W::mul(yb, zd), W::mul(zb, yd))), W::mul(ya, W::sub(W::mul(xb, zd), W::mul(zb, xd)))),
                W::mul(za, W::sub(W::mul(xb, yd), W::mul(yb, xd))));
}

// Which of the lanes' triangles of orientations o go as they stand, as sentWhole() decides: not
// edge-on, not culled, and with `clip` no vertex outside a plane (codes() gives the or of each
// triangle's clip codes).
template <class W, typename Codes>
inline u32 wholeOf(const Consts& c, typename W::V o, bool clip, Codes codes) {
  const typename W::V zero = W::splat(0.0f);
  u32 whole = W::bits(W::template cmp<_CMP_NEQ_UQ>(o, zero));
  if (c.cull) {
    const u32 front = W::bits(W::template cmp<_CMP_LT_OQ>(o, zero));
    whole &= (c.sw1 & 0x20) ? ~front : front;
  }
  if (clip) whole &= W::bits(W::zeroWords(codes()));
  return whole;
}

}  // namespace
}  // namespace skyg3
