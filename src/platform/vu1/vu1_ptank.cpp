// The particle tanks' fast-path and sprite-generator VU1 programs as routines of the virtual VU1.
//
// A tank's DMA chain unpacks each batch of particles at TOP (the VIF double buffer: BASE 0 and the
// entry's OFFSET), one cluster after another at fixed addresses, and starts the program with MSCAL for
// the first batch and MSCNT for the others. The programs read (quadword addresses):
//   TOP + pos + i          position x, y, z (reals)
//   TOP + uv + i*s1        two pairs {uA, vA, uB, vB}, or with four pairs two quadwords {u0 v0 u1 v1},
//                          {u2 v2 u3 v3}
//   TOP + col + i*s2       colour: four words 8388608.0 + c (c 0-255: the bytes were added to the row
//                          register 0x4B000000 by the offset mode); vertex colours: four such
//                          quadwords, corners 0-3
//   TOP + size + i*s3      width, height (reals)
//   TOP + rot + i*s4       2D rotation angle in radians (x)
//   0x3EB                  s1, s2, s3, s4: the clusters' strides in quadwords, 0 for a constant
//   0x3EC                  constant centre x, y (in units of the quad's axes), 2x, 2y (not read)
//   0x3ED                  x, y: -0.25 x frame-buffer width (height) / view-window width (height);
//                          z: batches to draw, w: particles in the last of them (integers)
//   0x3EE, 0x3EF           clip vectors: x: guard band beyond the half frame, w: far (0x3EE) and
//                          near (0x3EF) plane; y and z are not read
//   0x3F0-0x3F3            world-to-camera rows (x, y, z used)
//   0x3F6                  z: fog scale, w: the plane where fog starts
//   0x3F7                  x, y: frame-buffer width, height; z: depth scale; 0x3F8 z: depth shift
//   0x3F9                  x, y: screen centre in GS coordinates
//   0x3FA                  GIF tag: its PRIM bits (texture, fog, blend, context) are taken, the
//                          primitive, register list and counts are the program's own
//   0x3FB                  material colour factors r, g, b, a
//   ITOP                   particles in this batch (at most the entry's batch size)
// The batch's place in the frame is kept between MSCAL and the MSCNTs as the VU keeps it in an
// integer register: batches past the count in 0x3ED.z draw nothing, the last draws 0x3ED.w.
//
// Corners: with the camera's axes X (screen right) and Y (screen up), hx and hy half the size, the
// centre offset O and the rotation angle t, corner k is P + O + (sx hx) X' + (sy hy) Y' with
// (sx, sy) = (-1, -1), (1, -1), (1, 1), (-1, 1) and X' = cos t X - sin t Y, Y' = sin t X + cos t Y.
// An offset a X + b Y at depth z lies (-2 kx a / z, 2 ky b / z) pixels from the projected centre, so
// no corner is transformed: the quad always faces the camera. Texture coordinates of two pairs A, B
// go to the corners as (uA, vB), (uB, vB), (uB, vA), (uA, vA); four pairs one each.
//
// Culling and clipping: a particle whose centre lies before the near plane or beyond the far plane,
// or whose corners all lie beyond one edge of the frame, is skipped. The GS takes coordinates within
// the guard band (half the frame plus the clip vector's x from the centre): a sprite reaching beyond
// it is cut to it (its texture coordinates cut in proportion); a strip reaching beyond it, which would
// have to be over 1500 pixels wide to do so, is skipped.
//
// Output: a GIF packet after both input buffers (from twice the double-buffer offset), kicked once per
// batch: sprites under one tag (ST, RGBAQ, XYZF2, ST, XYZF2 a particle, corners 0 and 2), strips a tag
// each so that no strip runs on into the next particle's (corners 1, 0, 2, 3: the quad is cut
// from corner 0 to corner 2, as the generic geometry's two triangles cut it; ST, RGBAQ, XYZF2 for the
// first vertex and ST, XYZF2 for the others, or ST, RGBAQ, XYZF2 for all four with vertex colours).
//
// spruv2pcSTPER, the second program of the sprite entry, draws the same sprites with their size in
// pixels: the width and height are not divided by the depth, so a particle keeps its size on screen
// at any distance (sparks, glints); everything else is as in spruv2pcPER.
#include "platform/vu1/vu1_ptank.h"

#include <cmath>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

#include "platform/vu1/vu1.h"

Vu1PTankCounters vu1PTankCounters;

namespace {

struct Layout {
  u32 batch, offset;
  u32 pos, uv, col, size, rot;
  bool uv4, vc, rotate, sprite, pixelSize;
};

constexpr Layout kSpr2pc = {52, 0xD0, 0x000, 0x034, 0x068, 0x09C, 0, false, false, false, true, false};
constexpr Layout kSpr2pcST = {52, 0xD0, 0x000, 0x034, 0x068, 0x09C, 0, false, false, false, true, true};
constexpr Layout kSpr2vc = {26, 0xB6, 0x000, 0x01A, 0x034, 0x09C, 0, false, true, false, false, false};
constexpr Layout kSpr4pc = {32, 0xA0, 0x000, 0x020, 0x060, 0x080, 0, true, false, false, false, false};
constexpr Layout kSpr4vc = {24, 0xC0, 0x000, 0x018, 0x048, 0x0A8, 0, true, true, false, false, false};
constexpr Layout kRot2pc = {32, 0xA0, 0x000, 0x020, 0x040, 0x060, 0x080, false, false, true, false, false};
constexpr Layout kRot2vc = {24, 0xC0, 0x000, 0x018, 0x030, 0x090, 0x0A8, false, true, true, false, false};
constexpr Layout kRot4pc = {32, 0xC0, 0x000, 0x020, 0x060, 0x080, 0x0A0, true, false, true, false, false};
constexpr Layout kRot4vc = {20, 0xB4, 0x000, 0x014, 0x03C, 0x08C, 0x0A0, true, true, true, false, false};

// The batch of the frame being drawn (an integer register of the programs).
u32 gBatchIndex;
bool gScalarPath = false;

struct Setup {
  u32 stride[4];
  f32 cx, cy, kx, ky;
  u32 batches, last;
  f32 guard1, far, guard2, near;
  f32 M[4][3];
  f32 fogScale, fogStart, W, H, zScale, zShift, ox, oy;
  u64 primBits;  // PRIM bits 3-10 of the tag (everything but the primitive type)
  f32 mat[4];
};

Setup readSetup() {
  Setup s;
  u32 w[4];
  f32 f[4];
  vu1_load(0x3EB, s.stride);
  vu1_loadf(0x3EC, f);
  s.cx = f[0];
  s.cy = f[1];
  vu1_load(0x3ED, w);
  std::memcpy(&s.kx, &w[0], 4);
  std::memcpy(&s.ky, &w[1], 4);
  s.batches = w[2];
  s.last = w[3];
  vu1_loadf(0x3EE, f);
  s.guard1 = f[0];
  s.far = f[3];
  vu1_loadf(0x3EF, f);
  s.guard2 = f[0];
  s.near = f[3];
  for (u32 r = 0; r < 4; ++r) {
    vu1_loadf(0x3F0 + r, f);
    s.M[r][0] = f[0];
    s.M[r][1] = f[1];
    s.M[r][2] = f[2];
  }
  vu1_loadf(0x3F6, f);
  s.fogScale = f[2];
  s.fogStart = f[3];
  vu1_loadf(0x3F7, f);
  s.W = f[0];
  s.H = f[1];
  s.zScale = f[2];
  vu1_loadf(0x3F8, f);
  s.zShift = f[2];
  vu1_loadf(0x3F9, f);
  s.ox = f[0];
  s.oy = f[1];
  vu1_load(0x3FA, w);
  const u64 lo = u64(w[0]) | u64(w[1]) << 32;
  s.primBits = (lo >> 47) & 0x7F8;
  vu1_loadf(0x3FB, s.mat);
  return s;
}

s32 ftoi(f32 f) {
  if (!(f == f)) return 0;
  if (f >= 2147483520.0f) return 0x7FFFFFFF;
  if (f <= -2147483648.0f) return s32(0x80000000u);
  return s32(f);
}
u32 clampU(f32 f, f32 hi) {
  f = f > 0.0f ? f : 0.0f;
  f = f < hi ? f : hi;
  return u32(f);
}

struct Vtx {
  f32 x, y, u, v;
};

// Words go straight into data memory one by one: a quadword put together on the stack and copied
// out whole would wait for its four narrower stores each time.
inline void putWord(u8* at, u32 w) { std::memcpy(at, &w, 4); }
inline void putReal(u8* at, f32 f) { std::memcpy(at, &f, 4); }

// The colour of one particle (or vertex) from its offset-mode quadword.
inline void colourOf(u32 qaddr, const f32 mat[4], u32 out[4]) {
#if defined(__SSE2__)
  // clampU's max, min and truncation lane by lane.
  const __m128 c = _mm_mul_ps(_mm_sub_ps(_mm_load_ps(reinterpret_cast<const float*>(vu1_qw(qaddr))),
                                         _mm_set1_ps(8388608.0f)),
                              _mm_loadu_ps(mat));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                   _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(c, _mm_setzero_ps()), _mm_set1_ps(255.0f))));
#else
  f32 c[4];
  vu1_loadf(qaddr, c);
  for (int k = 0; k < 4; ++k) out[k] = clampU((c[k] - 8388608.0f) * mat[k], 255.0f);
#endif
}

// Writes one vertex (ST, then RGBAQ when `rgba`, then XYZF2) from quadword `at`; returns the next.
[[gnu::always_inline]] inline u32 putVertex(u32 at, const Vtx& v, f32 q, const u32* rgba, u32 z, u32 fog) {
  u8* st = vu1_qw(at++);
  putReal(st, v.u * q);
  putReal(st + 4, v.v * q);
  putReal(st + 8, q);
  putWord(st + 12, 0);
  if (rgba) {
    u8* c = vu1_qw(at++);
    for (int k = 0; k < 4; ++k) putWord(c + 4 * k, rgba[k]);
  }
  u8* xyz = vu1_qw(at++);
  putWord(xyz, u32(ftoi(v.x * 16.0f)) & 0xFFFF);
  putWord(xyz + 4, u32(ftoi(v.y * 16.0f)) & 0xFFFF);
  putWord(xyz + 8, z);
  putWord(xyz + 12, fog);
  return at;
}

// Cuts [a, b] (either order) with its texture coordinate to [lo, hi]; false when nothing is left.
bool cut(f32& a, f32& b, f32& ua, f32& ub, f32 lo, f32 hi) {
  const bool swapped = b < a;
  if (swapped) {
    std::swap(a, b);
    std::swap(ua, ub);
  }
  if (!(a <= hi && b >= lo && b > a)) return false;
  const f32 a0 = a, len = b - a, u0 = ua, du = ub - ua;
  if (a < lo) {
    a = lo;
    ua = u0 + du * ((lo - a0) / len);
  }
  if (b > hi) {
    b = hi;
    ub = u0 + du * ((hi - a0) / len);
  }
  if (swapped) {
    std::swap(a, b);
    std::swap(ua, ub);
  }
  return true;
}

// A particle of a batch once its centre is projected and its corners placed: what the output
// needs besides its texture coordinates and colours.
struct Placed {
  f32 z, q;
  f32 x[4], y[4];  // the corners on screen (0 and 2 for a sprite)
  bool inside;     // every corner within the guard band
  u32 zb, fog;     // XYZF2's z and f words
};

// The batch being drawn: the set-up, where the output goes and what has been written.
struct Batch {
  Setup s;
  u32 top, out;
  f32 gx, gy, hw, hh;
  bool fogOn;
  u64 prim;
  u32 at, lastTag, drawn;
};

u32 depthWord(const Setup& s, f32 q) { return clampU(s.zShift + s.zScale * q, 16777215.0f) << 4; }
u32 fogWord(const Setup& s, bool fogOn, f32 z) {
  return fogOn ? clampU((z - s.fogStart) * s.fogScale, 255.0f) << 4 : 255u << 4;
}

// Projects particle i and places its corners; false when it is culled (before the near plane,
// beyond the far one, or with every corner beyond one edge of the frame).
template <const Layout& L>
bool place(const Batch& b, u32 i, Placed& p) {
  const Setup& s = b.s;
  static constexpr f32 kSx[4] = {-1.0f, 1.0f, 1.0f, -1.0f};
  static constexpr f32 kSy[4] = {-1.0f, -1.0f, 1.0f, 1.0f};
  f32 P[4];
  vu1_loadf(b.top + L.pos + i, P);
  f32 c[3];
  for (int j = 0; j < 3; ++j) c[j] = P[0] * s.M[0][j] + P[1] * s.M[1][j] + P[2] * s.M[2][j] + s.M[3][j];
  const f32 z = c[2];
  if (!(z >= s.near && z <= s.far)) return false;
  const f32 q = 1.0f / z;
  const f32 sx = s.ox + (c[0] * q - 0.5f) * s.W;
  const f32 sy = s.oy + (c[1] * q - 0.5f) * s.H;
  f32 size[4];
  vu1_loadf(b.top + L.size + i * s.stride[2], size);
  const f32 hx = 0.5f * size[0], hy = 0.5f * size[1];
  f32 ct = 1.0f, st = 0.0f;
  if constexpr (L.rotate) {
    f32 r[4];
    vu1_loadf(b.top + L.rot + i * s.stride[3], r);
    ct = std::cos(r[0]);
    st = std::sin(r[0]);
  }
  // Pixels per unit along X and Y at this depth.
  const f32 px = L.pixelSize ? 1.0f : -2.0f * s.kx * q;
  const f32 py = L.pixelSize ? -1.0f : 2.0f * s.ky * q;
  bool inside = true;
  u32 outLeft = 0, outRight = 0, outTop = 0, outBottom = 0;
  // A sprite is its corners 0 and 2 (it never turns); a strip takes all four.
  constexpr int kStep = L.sprite ? 2 : 1;
  constexpr u32 kCorners = L.sprite ? 2 : 4;
  for (int k = 0; k < 4; k += kStep) {
    // a X' + b Y' in the camera's axes.
    const f32 a = s.cx + kSx[k] * hx, bb = s.cy + kSy[k] * hy;
    const f32 ax = a * ct + bb * st, by = bb * ct - a * st;
    p.x[k] = sx + ax * px;
    p.y[k] = sy + by * py;
    const f32 dx = p.x[k] - s.ox, dy = p.y[k] - s.oy;
    if (!(dx >= -b.gx && dx <= b.gx && dy >= -b.gy && dy <= b.gy)) inside = false;
    if (!(dx >= -b.hw)) ++outLeft;
    if (!(dx <= b.hw)) ++outRight;
    if (!(dy >= -b.hh)) ++outTop;
    if (!(dy <= b.hh)) ++outBottom;
  }
  if (outLeft == kCorners || outRight == kCorners || outTop == kCorners || outBottom == kCorners) return false;
  p.z = z;
  p.q = q;
  p.inside = inside;
  p.zb = depthWord(s, q);
  p.fog = fogWord(s, b.fogOn, z);
  return true;
}

// Writes placed particle i: its sprite (cut to the guard band) or its strip under a tag of its own.
template <const Layout& L>
[[gnu::always_inline]] inline void emit(Batch& b, u32 i, const Placed& p) {
  const Setup& s = b.s;
  alignas(16) f32 uvq[8];
  vu1_loadf(b.top + L.uv + i * s.stride[0], uvq);
  if constexpr (L.uv4) vu1_loadf(b.top + L.uv + i * s.stride[0] + 1, uvq + 4);
  Vtx v[4];
  for (int k = 0; k < 4; k += L.sprite ? 2 : 1) {
    v[k].x = p.x[k];
    v[k].y = p.y[k];
    if constexpr (L.uv4) {
      v[k].u = uvq[2 * k];
      v[k].v = uvq[2 * k + 1];
    } else {
      static constexpr int kU[4] = {0, 2, 2, 0}, kV[4] = {3, 3, 1, 1};
      v[k].u = uvq[kU[k]];
      v[k].v = uvq[kV[k]];
    }
  }
  alignas(16) u32 rgba[4][4];
  if constexpr (L.vc) {
    for (u32 k = 0; k < 4; ++k) colourOf(b.top + L.col + i * s.stride[1] + k, s.mat, rgba[k]);
  } else {
    colourOf(b.top + L.col + i * s.stride[1], s.mat, rgba[0]);
  }
  if constexpr (L.sprite) {
#if defined(__SSE2__)
    if (p.inside) {
      // Both vertices at once: ST from the pairs times Q, the colour, and XYZF2 from the corners
      // (x and y as ftoi gives them, times 16), as putVertex writes them.
      const __m128 qv = _mm_set1_ps(p.q);
      const __m128 prod = _mm_mul_ps(_mm_load_ps(uvq), qv);  // uA q, vA q, uB q, vB q
      const __m128 q0 = _mm_setr_ps(p.q, 0.0f, p.q, 0.0f);
      const __m128 xy = _mm_mul_ps(_mm_setr_ps(p.x[0], p.y[0], p.x[2], p.y[2]), _mm_set1_ps(16.0f));
      __m128i w = _mm_cvttps_epi32(xy);
      const __m128i big = _mm_castps_si128(_mm_cmpge_ps(xy, _mm_set1_ps(2147483520.0f)));
      w = _mm_or_si128(_mm_andnot_si128(big, w), _mm_and_si128(big, _mm_set1_epi32(0x7FFFFFFF)));
      w = _mm_and_si128(w, _mm_set1_epi32(0xFFFF));
      const __m128i zf = _mm_setr_epi32(s32(p.zb), s32(p.fog), s32(p.zb), s32(p.fog));
      auto put = [](u32 q, __m128i v) { _mm_store_si128(reinterpret_cast<__m128i*>(vu1_qw(q)), v); };
      put(b.at, _mm_castps_si128(_mm_shuffle_ps(prod, q0, _MM_SHUFFLE(1, 0, 3, 0))));
      put(b.at + 1, _mm_load_si128(reinterpret_cast<const __m128i*>(rgba[0])));
      put(b.at + 2, _mm_unpacklo_epi64(w, zf));
      put(b.at + 3, _mm_castps_si128(_mm_shuffle_ps(prod, q0, _MM_SHUFFLE(1, 0, 1, 2))));
      put(b.at + 4, _mm_unpackhi_epi64(w, zf));
      b.at += 5;
      ++b.drawn;
      return;
    }
#endif
    Vtx a = v[0], c = v[2];
    if (!p.inside) {
      if (!cut(a.x, c.x, a.u, c.u, s.ox - b.gx, s.ox + b.gx) || !cut(a.y, c.y, a.v, c.v, s.oy - b.gy, s.oy + b.gy))
        return;
      ++vu1PTankCounters.clipped;
    }
    b.at = putVertex(b.at, a, p.q, rgba[0], p.zb, p.fog);
    b.at = putVertex(b.at, c, p.q, nullptr, p.zb, p.fog);
  } else {
    if (!p.inside) return;
    constexpr u32 nreg = L.vc ? 12 : 9;
    constexpr u64 regs = L.vc ? 0x412412412412ull : 0x424242412ull;
    b.lastTag = b.at;
    vu1_store_giftag(b.at++, 1, false, true, u32(b.prim), 0, nreg, regs);
    static constexpr int kOrder[4] = {1, 0, 2, 3};
    for (int j = 0; j < 4; ++j) {
      const int k = kOrder[j];
      b.at = putVertex(b.at, v[k], p.q, L.vc ? rgba[k] : j == 0 ? rgba[0] : nullptr, p.zb, p.fog);
    }
  }
  ++b.drawn;
}

// True when circular ranges [a, a + alen) and [c, c + clen) of data memory share no quadword.
bool disjoint(u32 a, u32 alen, u32 c, u32 clen) {
  if (alen >= 0x400 || clen >= 0x400) return false;
  return ((c - a) & 0x3FF) >= alen && ((a - c) & 0x3FF) >= clen;
}

// Whether the batch's input lies apart from its output, so that particles may be read ahead of
// the writes of the ones before them (as in any chain the tank builds).
template <const Layout& L>
bool inputApart(const Batch& b, u32 n) {
  const u32* st = b.s.stride;
  const u32 rotStride = L.rotate ? st[3] : 0;
  if (st[0] > 64 || st[1] > 64 || st[2] > 64 || rotStride > 64) return false;
  const u32 outLen = 1 + n * (L.sprite ? 5 : L.vc ? 13 : 10);
  auto apart = [&](u32 base, u32 stride, u32 width) {
    return disjoint(b.top + base, (n - 1) * stride + width, b.out, outLen);
  };
  return apart(L.pos, 1, 1) && apart(L.uv, st[0], L.uv4 ? 2 : 1) && apart(L.col, st[1], L.vc ? 4 : 1) &&
         apart(L.size, st[2], 1) && (!L.rotate || apart(L.rot, rotStride, 1));
}

#if defined(__SSE2__)
// Four particles at a time, i0 to i0 + 3 (those from n on are read and dropped): their centres
// projected and their corners placed lane by lane with the very operations of `place`, in its
// order, so that every word comes out the same. Returns the lanes kept.
template <const Layout& L>
u32 placeFour(const Batch& b, u32 i0, u32 n, Placed p[4]) {
  const Setup& s = b.s;
  auto ld = [](u32 q) { return _mm_load_ps(reinterpret_cast<const float*>(vu1_qw(q))); };
  auto bc = [](f32 f) { return _mm_set1_ps(f); };
  __m128 X = ld(b.top + L.pos + i0), Y = ld(b.top + L.pos + i0 + 1), Z = ld(b.top + L.pos + i0 + 2),
         Wd = ld(b.top + L.pos + i0 + 3);
  _MM_TRANSPOSE4_PS(X, Y, Z, Wd);
  __m128 c[3];
  for (int j = 0; j < 3; ++j)
    c[j] = _mm_add_ps(
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(X, bc(s.M[0][j])), _mm_mul_ps(Y, bc(s.M[1][j]))), _mm_mul_ps(Z, bc(s.M[2][j]))),
        bc(s.M[3][j]));
  const __m128 z = c[2];
  const u32 lanes = n - i0 < 4 ? (1u << (n - i0)) - 1 : 0xFu;
  u32 keep = u32(_mm_movemask_ps(_mm_and_ps(_mm_cmpge_ps(z, bc(s.near)), _mm_cmple_ps(z, bc(s.far))))) & lanes;
  if (!keep) return 0;
  const __m128 q = _mm_div_ps(bc(1.0f), z);
  const __m128 sx = _mm_add_ps(bc(s.ox), _mm_mul_ps(_mm_sub_ps(_mm_mul_ps(c[0], q), bc(0.5f)), bc(s.W)));
  const __m128 sy = _mm_add_ps(bc(s.oy), _mm_mul_ps(_mm_sub_ps(_mm_mul_ps(c[1], q), bc(0.5f)), bc(s.H)));
  const u32 sizeAt = b.top + L.size + i0 * s.stride[2];
  __m128 w = ld(sizeAt), h = ld(sizeAt + s.stride[2]), s2 = ld(sizeAt + 2 * s.stride[2]),
         s3 = ld(sizeAt + 3 * s.stride[2]);
  _MM_TRANSPOSE4_PS(w, h, s2, s3);
  const __m128 hx = _mm_mul_ps(bc(0.5f), w), hy = _mm_mul_ps(bc(0.5f), h);
  __m128 ct = bc(1.0f), st = bc(0.0f);
  if constexpr (L.rotate) {
    alignas(16) f32 cs[4] = {1, 1, 1, 1}, sn[4] = {0, 0, 0, 0};
    for (u32 l = 0; l < 4; ++l) {
      if (!(keep >> l & 1)) continue;
      f32 r[4];
      vu1_loadf(b.top + L.rot + (i0 + l) * s.stride[3], r);
      cs[l] = std::cos(r[0]);
      sn[l] = std::sin(r[0]);
    }
    ct = _mm_load_ps(cs);
    st = _mm_load_ps(sn);
  }
  const __m128 px = L.pixelSize ? bc(1.0f) : _mm_mul_ps(bc(-2.0f * s.kx), q);
  const __m128 py = L.pixelSize ? bc(-1.0f) : _mm_mul_ps(bc(2.0f * s.ky), q);
  static constexpr f32 kSx[4] = {-1.0f, 1.0f, 1.0f, -1.0f};
  static constexpr f32 kSy[4] = {-1.0f, -1.0f, 1.0f, 1.0f};
  constexpr int kStep = L.sprite ? 2 : 1;
  __m128 inside = _mm_castsi128_ps(_mm_set1_epi32(-1)), left = inside, right = inside, up = inside, down = inside;
  alignas(16) f32 x[4][4], y[4][4];
  for (int k = 0; k < 4; k += kStep) {
    const __m128 a = _mm_add_ps(bc(s.cx), _mm_mul_ps(bc(kSx[k]), hx));
    const __m128 bb = _mm_add_ps(bc(s.cy), _mm_mul_ps(bc(kSy[k]), hy));
    const __m128 ax = _mm_add_ps(_mm_mul_ps(a, ct), _mm_mul_ps(bb, st));
    const __m128 by = _mm_sub_ps(_mm_mul_ps(bb, ct), _mm_mul_ps(a, st));
    const __m128 vx = _mm_add_ps(sx, _mm_mul_ps(ax, px));
    const __m128 vy = _mm_add_ps(sy, _mm_mul_ps(by, py));
    _mm_store_ps(x[k], vx);
    _mm_store_ps(y[k], vy);
    const __m128 dx = _mm_sub_ps(vx, bc(s.ox)), dy = _mm_sub_ps(vy, bc(s.oy));
    inside = _mm_and_ps(inside, _mm_and_ps(_mm_and_ps(_mm_cmpge_ps(dx, bc(-b.gx)), _mm_cmple_ps(dx, bc(b.gx))),
                                           _mm_and_ps(_mm_cmpge_ps(dy, bc(-b.gy)), _mm_cmple_ps(dy, bc(b.gy)))));
    left = _mm_and_ps(left, _mm_cmpnge_ps(dx, bc(-b.hw)));
    right = _mm_and_ps(right, _mm_cmpnle_ps(dx, bc(b.hw)));
    up = _mm_and_ps(up, _mm_cmpnge_ps(dy, bc(-b.hh)));
    down = _mm_and_ps(down, _mm_cmpnle_ps(dy, bc(b.hh)));
  }
  keep &= ~u32(_mm_movemask_ps(_mm_or_ps(_mm_or_ps(left, right), _mm_or_ps(up, down))));
  if (!keep) return 0;
  const u32 in = u32(_mm_movemask_ps(inside));
  // The depth and fog words: clampU's max, min and truncation, lane by lane.
  auto clampV = [&](__m128 f, f32 hi) {
    return _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(f, _mm_setzero_ps()), bc(hi)));
  };
  alignas(16) u32 zb[4], fog[4];
  alignas(16) f32 zs[4], qs[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(zb),
                  _mm_slli_epi32(clampV(_mm_add_ps(bc(s.zShift), _mm_mul_ps(bc(s.zScale), q)), 16777215.0f), 4));
  if (b.fogOn)
    _mm_store_si128(reinterpret_cast<__m128i*>(fog),
                    _mm_slli_epi32(clampV(_mm_mul_ps(_mm_sub_ps(z, bc(s.fogStart)), bc(s.fogScale)), 255.0f), 4));
  else
    _mm_store_si128(reinterpret_cast<__m128i*>(fog), _mm_set1_epi32(255 << 4));
  _mm_store_ps(zs, z);
  _mm_store_ps(qs, q);
  for (u32 l = 0; l < 4; ++l) {
    if (!(keep >> l & 1)) continue;
    Placed& o = p[l];
    o.z = zs[l];
    o.q = qs[l];
    for (int k = 0; k < 4; k += kStep) {
      o.x[k] = x[k][l];
      o.y[k] = y[k][l];
    }
    o.inside = (in >> l) & 1;
    o.zb = zb[l];
    o.fog = fog[l];
  }
  return keep;
}
#endif

template <const Layout& L>
u32 progPTank(Vu1Run& run) {
  gBatchIndex = run.entry == 0 ? 0 : gBatchIndex + 1;
  ++vu1PTankCounters.batches;
  Batch b;
  b.s = readSetup();
  const Setup& s = b.s;
  u32 n = run.itop < L.batch ? run.itop : L.batch;
  if (gBatchIndex + 1 == s.batches)
    n = n < s.last ? n : s.last;
  else if (gBatchIndex >= s.batches)
    n = 0;
  vu1PTankCounters.particles += n;
  if (n == 0) return 1;

  b.top = run.top;
  b.out = 2 * L.offset;
  b.fogOn = (s.primBits >> 5) & 1;
  b.gx = 0.5f * s.W + s.guard1;
  b.gy = 0.5f * s.H + s.guard2;
  b.hw = 0.5f * s.W;
  b.hh = 0.5f * s.H;
  b.prim = s.primBits | (L.sprite ? 6u : 4u);
  b.at = b.out + 1;
  b.lastTag = 0;
  b.drawn = 0;
  u32 i = 0;
#if defined(__SSE2__)
  if (!gScalarPath && inputApart<L>(b, n)) {
    for (; i < n; i += 4) {
      Placed p[4];
      const u32 keep = placeFour<L>(b, i, n, p);
      for (u32 l = 0; l < 4; ++l)
        if (keep >> l & 1) emit<L>(b, i + l, p[l]);
    }
  }
#endif
  for (; i < n; ++i) {
    Placed p;
    if (place<L>(b, i, p)) emit<L>(b, i, p);
  }
  vu1PTankCounters.drawn += b.drawn;
  if (b.drawn == 0) return 1;
  if constexpr (L.sprite) {
    vu1_store_giftag(b.out, b.drawn, true, true, u32(b.prim), 0, 5, 0x42412ull);
    vu1_xgkick(b.out);
  } else {
    // The strips' tags follow one another; the last one ends the packet.
    u32 t[4];
    vu1_load(b.lastTag, t);
    t[0] |= 0x8000u;
    vu1_store(b.lastTag, t);
    vu1_xgkick(b.out + 1);
  }
  return 1;
}


// The 2D sprite generator's programs. The PS2AllMat chain unpacks one VU vertex of four quadwords a
// particle at TOP (BASE 0, OFFSET 212) and sets ITOP to the batch's particles (at most 52: the
// point-list buffer of 4 x 53 quadwords in whole units of four). They read:
//   TOP + 4i + 0           colour r, g, b, a as integers 0-255 (V4-8 unsigned)
//   TOP + 4i + 1           width, height (reals)
//   TOP + 4i + 2           texture coordinates uA, vA, uB, vB
//   TOP + 4i + 3           position x, y, z
//   0x3C6                  x, y: -0.25 x frame-buffer width (height) / view-window width (height);
//                          z: batches to draw, w: particles in the last of them (integers)
//   0x3C7, 0x3C8           clip vectors as for the fast path (x: guard band, w: far and near plane)
//   0x3C9                  GIF tag: its PRIM bits (texture, fog, blend, context) are taken
//   0x3CA-0x3CF            an A+D packet (ALPHA_2, CLAMP_2, TEST_2, TEX1_2, ZBUF_2), kicked before the
//                          first batch's sprites
//   0x3F0-0x3F9            the camera set-up, 0x3FB the material colour factors, as for the fast path
// The F programs fog, the x ones do not; the L programs stop at the counts of 0x3C6 (the buffer holds
// every particle of the tank and only the first ones are alive), the others draw all ITOP particles.
// Corners, culling and the cut to the guard band are those of the fast path's sprites.
struct GenLayout {
  bool fog, limited;
};
constexpr GenLayout kGenPFx = {true, false}, kGenPxx = {false, false}, kGenPFL = {true, true},
                    kGenPxL = {false, true};
u32 gGenBatchIndex;

template <const GenLayout& G>
u32 progSpr2dGen(Vu1Run& run) {
  gGenBatchIndex = run.entry == 0 ? 0 : gGenBatchIndex + 1;
  ++vu1PTankCounters.batches;
  // The camera set-up is the fast path's; the generator's own quadwords sit at 0x3C6-0x3CF.
  Setup s = readSetup();
  u32 w[4];
  f32 f[4];
  vu1_load(0x3C6, w);
  std::memcpy(&s.kx, &w[0], 4);
  std::memcpy(&s.ky, &w[1], 4);
  s.batches = w[2];
  s.last = w[3];
  vu1_loadf(0x3C7, f);
  s.guard1 = f[0];
  s.far = f[3];
  vu1_loadf(0x3C8, f);
  s.guard2 = f[0];
  s.near = f[3];
  vu1_load(0x3C9, w);
  s.primBits = ((u64(w[0]) | u64(w[1]) << 32) >> 47) & 0x7F8;
  if (run.entry == 0) vu1_xgkick(0x3CA);
  constexpr u32 kBatch = 52, kOffset = 212;
  u32 n = run.itop < kBatch ? run.itop : kBatch;
  if constexpr (G.limited) {
    if (gGenBatchIndex + 1 == s.batches)
      n = n < s.last ? n : s.last;
    else if (gGenBatchIndex >= s.batches)
      n = 0;
  }
  vu1PTankCounters.particles += n;
  if (n == 0) return 1;
  const u32 top = run.top, out = 2 * kOffset;
  const f32 gx = 0.5f * s.W + s.guard1, gy = 0.5f * s.H + s.guard2;
  const f32 hw = 0.5f * s.W, hh = 0.5f * s.H;
  const u64 regs = 0x42412ull;
  const u64 prim = s.primBits | 6u;
  u32 at = out + 1, drawn = 0;
  for (u32 i = 0; i < n; ++i) {
    const u32 v0 = top + 4 * i;
    f32 P[4];
    vu1_loadf(v0 + 3, P);
    f32 c[3];
    for (int j = 0; j < 3; ++j) c[j] = P[0] * s.M[0][j] + P[1] * s.M[1][j] + P[2] * s.M[2][j] + s.M[3][j];
    const f32 z = c[2];
    if (!(z >= s.near && z <= s.far)) continue;
    const f32 q = 1.0f / z;
    const f32 sx = s.ox + (c[0] * q - 0.5f) * s.W;
    const f32 sy = s.oy + (c[1] * q - 0.5f) * s.H;
    f32 size[4], uv[4];
    vu1_loadf(v0 + 1, size);
    vu1_loadf(v0 + 2, uv);
    const f32 px = -2.0f * s.kx * q, py = 2.0f * s.ky * q;
    const f32 hx = 0.5f * size[0], hy = 0.5f * size[1];
    Vtx a{sx - hx * px, sy - hy * py, uv[0], uv[3]};
    Vtx b{sx + hx * px, sy + hy * py, uv[2], uv[1]};
    bool inside = true;
    u32 outLeft = 0, outRight = 0, outTop = 0, outBottom = 0;
    for (const Vtx* v : {&a, &b}) {
      const f32 dx = v->x - s.ox, dy = v->y - s.oy;
      if (!(dx >= -gx && dx <= gx && dy >= -gy && dy <= gy)) inside = false;
      if (!(dx >= -hw)) ++outLeft;
      if (!(dx <= hw)) ++outRight;
      if (!(dy >= -hh)) ++outTop;
      if (!(dy <= hh)) ++outBottom;
    }
    if (outLeft == 2 || outRight == 2 || outTop == 2 || outBottom == 2) continue;
    if (!inside) {
      if (!cut(a.x, b.x, a.u, b.u, s.ox - gx, s.ox + gx) || !cut(a.y, b.y, a.v, b.v, s.oy - gy, s.oy + gy)) continue;
      ++vu1PTankCounters.clipped;
    }
    const u32 zb = clampU(s.zShift + s.zScale * q, 16777215.0f) << 4;
    const u32 fog = G.fog ? clampU((z - s.fogStart) * s.fogScale, 255.0f) << 4 : 255u << 4;
    u32 ci[4], rgba[4];
    vu1_load(v0, ci);
    for (int k = 0; k < 4; ++k) rgba[k] = clampU(f32(ci[k] & 0xFF) * s.mat[k], 255.0f);
    at = putVertex(at, a, q, rgba, zb, fog);
    at = putVertex(at, b, q, nullptr, zb, fog);
    ++drawn;
  }
  vu1PTankCounters.drawn += drawn;
  if (drawn == 0) return 1;
  vu1_store_giftag(out, drawn, true, true, u32(prim), 0, 5, regs);
  vu1_xgkick(out);
  return 1;
}


// The 3D sprite generator's programs. The chain unpacks three quadwords a VU vertex, four vertices
// a particle (its corners as the processor wrote them), at TOP (BASE 0, OFFSET 240); ITOP is the
// batch's vertices (at most 80: 20 particles). They read:
//   TOP + 3v + 0           colour r, g, b, a as integers 0-255 (V4-8 unsigned)
//   TOP + 3v + 1           the corner's world position x, y, z
//   TOP + 3v + 2           its texture coordinates u, v (V2-32)
//   0x3C6                  x, y: -0.5 x frame-buffer width (height) / view-window width (height), not
//                          needed by these programs (the corners are transformed whole); z: batches to
//                          draw, w: particles in the last of them (integers)
//   0x3C7-0x3CF, 0x3F0-0x3FB as the 2D generator's
// Each corner goes through the world-to-camera rows and the perspective divide. A particle with a
// corner before the near plane or beyond the far one, or with all corners beyond one edge of the
// frame, is skipped, as is one reaching beyond the guard band. Each drawn particle is a strip of its
// own under its own tag (corners 1, 0, 2, 3: the quad cut from corner 0 to corner 2, as the generic
// geometry's two triangles cut it), ST, RGBAQ, XYZF2 a vertex.
template <const GenLayout& G>
u32 progSpr3dGen(Vu1Run& run) {
  gGenBatchIndex = run.entry == 0 ? 0 : gGenBatchIndex + 1;
  ++vu1PTankCounters.batches;
  Setup s = readSetup();
  u32 w[4];
  f32 f[4];
  vu1_load(0x3C6, w);
  s.batches = w[2];
  s.last = w[3];
  vu1_loadf(0x3C7, f);
  s.guard1 = f[0];
  s.far = f[3];
  vu1_loadf(0x3C8, f);
  s.guard2 = f[0];
  s.near = f[3];
  vu1_load(0x3C9, w);
  s.primBits = ((u64(w[0]) | u64(w[1]) << 32) >> 47) & 0x7F8;
  if (run.entry == 0) vu1_xgkick(0x3CA);
  constexpr u32 kBatch = 20, kOffset = 240;
  const u32 itop = run.itop < 4 * kBatch ? run.itop : 4 * kBatch;
  u32 n = itop / 4;
  if constexpr (G.limited) {
    if (gGenBatchIndex + 1 == s.batches)
      n = n < s.last ? n : s.last;
    else if (gGenBatchIndex >= s.batches)
      n = 0;
  }
  vu1PTankCounters.particles += n;
  if (n == 0) return 1;
  const u32 top = run.top, out = 2 * kOffset;
  const f32 gx = 0.5f * s.W + s.guard1, gy = 0.5f * s.H + s.guard2;
  const f32 hw = 0.5f * s.W, hh = 0.5f * s.H;
  const u64 regs = 0x412ull;
  const u64 prim = s.primBits | 4u;
  u32 at = out, lastTag = 0, drawn = 0;
  for (u32 i = 0; i < n; ++i) {
    Vtx v[4];
    f32 qs[4], zs[4];
    bool visible = true, inside = true;
    u32 outLeft = 0, outRight = 0, outTop = 0, outBottom = 0;
    for (u32 k = 0; k < 4 && visible; ++k) {
      const u32 base = top + 3 * (4 * i + k);
      f32 P[4], uv[4];
      vu1_loadf(base + 1, P);
      vu1_loadf(base + 2, uv);
      f32 c[3];
      for (int j = 0; j < 3; ++j) c[j] = P[0] * s.M[0][j] + P[1] * s.M[1][j] + P[2] * s.M[2][j] + s.M[3][j];
      zs[k] = c[2];
      if (!(c[2] >= s.near && c[2] <= s.far)) {
        visible = false;
        break;
      }
      qs[k] = 1.0f / c[2];
      v[k] = {s.ox + (c[0] * qs[k] - 0.5f) * s.W, s.oy + (c[1] * qs[k] - 0.5f) * s.H, uv[0], uv[1]};
      const f32 dx = v[k].x - s.ox, dy = v[k].y - s.oy;
      if (!(dx >= -gx && dx <= gx && dy >= -gy && dy <= gy)) inside = false;
      if (!(dx >= -hw)) ++outLeft;
      if (!(dx <= hw)) ++outRight;
      if (!(dy >= -hh)) ++outTop;
      if (!(dy <= hh)) ++outBottom;
    }
    if (!visible || !inside) continue;
    if (outLeft == 4 || outRight == 4 || outTop == 4 || outBottom == 4) continue;
    lastTag = at;
    vu1_store_giftag(at++, 4, false, true, u32(prim), 0, 3, regs);
    static constexpr u32 kOrder[4] = {1, 0, 2, 3};
    for (u32 k : kOrder) {
      u32 ci[4], rgba[4];
      vu1_load(top + 3 * (4 * i + k), ci);
      for (int j = 0; j < 4; ++j) rgba[j] = clampU(f32(ci[j] & 0xFF) * s.mat[j], 255.0f);
      const u32 zb = clampU(s.zShift + s.zScale * qs[k], 16777215.0f) << 4;
      const u32 fog = G.fog ? clampU((zs[k] - s.fogStart) * s.fogScale, 255.0f) << 4 : 255u << 4;
      at = putVertex(at, v[k], qs[k], rgba, zb, fog);
    }
    ++drawn;
  }
  vu1PTankCounters.drawn += drawn;
  if (drawn == 0) return 1;
  u32 t[4];
  vu1_load(lastTag, t);
  t[0] |= 0x8000u;
  vu1_store(lastTag, t);
  vu1_xgkick(out);
  return 1;
}

}  // namespace

void vu1PTankSetScalarPath(bool on) { gScalarPath = on; }

void vu1_register_ptank_programs() {
  vu1_register_program("spr3dgenPFx", progSpr3dGen<kGenPFx>);
  vu1_register_program("spr3dgenPxx", progSpr3dGen<kGenPxx>);
  vu1_register_program("spr3dgenPFL", progSpr3dGen<kGenPFL>);
  vu1_register_program("spr3dgenPxL", progSpr3dGen<kGenPxL>);
  vu1_register_program("spr2dgenPFx", progSpr2dGen<kGenPFx>);
  vu1_register_program("spr2dgenPxx", progSpr2dGen<kGenPxx>);
  vu1_register_program("spr2dgenPFL", progSpr2dGen<kGenPFL>);
  vu1_register_program("spr2dgenPxL", progSpr2dGen<kGenPxL>);
  vu1_register_program("spruv2pcPER", progPTank<kSpr2pc>);
  vu1_register_program("spruv2pcSTPER", progPTank<kSpr2pcST>);
  vu1_register_program("spruv2vcPER", progPTank<kSpr2vc>);
  vu1_register_program("spruv4pcPER", progPTank<kSpr4pc>);
  vu1_register_program("spruv4vcPER", progPTank<kSpr4vc>);
  vu1_register_program("rotuv2pcPER", progPTank<kRot2pc>);
  vu1_register_program("rotuv2vcPER", progPTank<kRot2vc>);
  vu1_register_program("rotuv4pcPER", progPTank<kRot4pc>);
  vu1_register_program("rotuv4vcPER", progPTank<kRot4vc>);
}
