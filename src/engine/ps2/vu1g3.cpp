// The 3D VU1 programs: transform, light, fog, clip and cull, then GIF packets of triangles or lines
// kicked through PATH1. One routine body serves each family; the variants differ in culling,
// projection, and what they do to a vertex before the transform (skinning, morph deltas).
//
// VU1 data memory read by every program (quadword addresses):
//   TOP + i*Q + c   vertex i's cluster c of the batch (ITOP vertices): c 0 position (x, y, z
//                   reals), 1 texture coordinates (u, v reals), 2 colour (four integers 0-255),
//                   3 normal (three integers -128..127); skinned batches add 4, four weights whose
//                   low ten bits name the matrix slot
//   0x3F0-0x3F3     object to camera matrix rows (x, y, z used)
//   0x3F6           z: fog scale -255/(far - fog plane), w: far plane
//   0x3F7, 0x3F8    x, y: frame-buffer width and height; z: depth scale; 0x3F8 z: depth shift
//   0x3F9           x, y: screen centre in GS coordinates
//   0x3FA           GIF tag: its PRIM bits (shading, texturing, fog, blending, context) and regs
//   0x3FB           material colour, 0x3FC surface properties (ambient, specular, diffuse, extra)
//   0x3FD, 0x3FE    x: guard-band half width (half height) in pixels, w: far (near) plane
//   0x3FF           x: transform word (bit 0 fog, bit 1 clip, bit 2 list), z: 0x20 cull front faces
//   976-979         world to object rows for the lights (w of the last row: the object's scale)
//   980...          lights {r, g, b, type}, then their vectors, ended by a zero quadword
// Skinned programs also read the bone matrices at 700 + 4b; morph programs the delta blocks at
// 619/796 with their {weight, batch offset} quadword at 618/795.
#include "engine/ps2/vu1g3.h"
#include "engine/ps2/vu1g3batch.h"
#include "engine/ps2/pdsclone.h"
#include "engine/ps2/ps2all.h"

#include <cmath>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/vu1/vu1.h"

SkyG3Counters skyG3Counters;

namespace skyg3 {
Raw gRaw;
Out gOut[kMaxVerts];
u32 gCode[kMaxVerts];
}  // namespace skyg3

namespace {

using namespace skyg3;

constexpr u32 kPacketTris = 13;  // 1 + 13 * 9 quadwords stay inside the consumed input half


void load(u32 a, f32 out[4]) { vu1_loadf(a, out); }

Consts readConsts(bool cull, bool iso) {
  Consts c{};
  f32 q[4];
  for (int r = 0; r < 4; ++r) {
    load(0x3F0 + u32(r), q);
    c.M[r][0] = q[0];
    c.M[r][1] = q[1];
    c.M[r][2] = q[2];
  }
  load(0x3F6, q);
  c.fogScale = q[2];
  c.farFog = q[3];
  load(0x3F7, q);
  c.W = q[0];
  c.H = q[1];
  c.zScale = q[2];
  load(0x3F8, q);
  c.zShift = q[2];
  load(0x3F9, q);
  c.ox = q[0];
  c.oy = q[1];
  u32 t[4];
  vu1_load(0x3FA, t);
  c.tagLo = u64(t[0]) | u64(t[1]) << 32;
  c.tagHi = u64(t[2]) | u64(t[3]) << 32;
  load(0x3FB, c.mat);
  load(0x3FC, c.surf);
  load(0x3FD, q);
  c.kx = c.W > 0 ? q[0] / c.W : 0.5f;
  c.farP = q[3];
  load(0x3FE, q);
  c.ky = c.H > 0 ? q[0] / c.H : 0.5f;
  c.nearP = q[3];
  vu1_load(0x3FF, t);
  c.word = t[0];
  c.sw1 = t[2];
  c.iso = iso;
  c.cull = cull;
  return c;
}

// ---------------------------------------------------------------- lights


void norm3(f32 v[3]) {
  const f32 len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (len > 0.0f) {
    v[0] /= len;
    v[1] /= len;
    v[2] /= len;
  }
}

// The lights of the last batch and the data-memory words they were read from: consecutive batches of
// an object (and the sectors sharing the same lights) find the same words there.
struct LightCache {
  u32 base = 0;   // where the block was read
  u32 words = 0;  // quadwords from there that the reading looked at; 0: nothing kept
  alignas(16) u8 raw[64 * 16];
  Lights L;
};
LightCache gLightCache;

Lights readLightsFresh(u32 base, u32* hi);
// Light quadwords after the block's four matrix rows: the block at 976 ends before the constants.
constexpr u32 kLightBlockRoom = 0x3F0 - 976 - 4;

// The light block at `base`: 976 for every program but the clone programs, whose records reach
// there; they find the block at kCloneLightBlock.
const Lights& readLights(u32 base = 976) {
  LightCache& k = gLightCache;
  if (k.words && k.base == base && std::memcmp(vu1_qw(base), k.raw, size_t(k.words) * 16) == 0) return k.L;
  u32 hi = base + 1;
  k.L = readLightsFresh(base, &hi);
  k.base = base;
  k.words = hi - base;
  std::memcpy(k.raw, vu1_qw(base), size_t(k.words) * 16);
  return k.L;
}

// Reads the lights; *hi becomes one past the highest quadword read.
Lights readLightsFresh(u32 base, u32* hi) {
  Lights L;
  L.n = 0;
  auto load = [hi](u32 a, f32 out[4]) {
    if (a + 1 > *hi) *hi = a + 1;
    vu1_loadf(a, out);
  };
  f32 R[4], U[4], A[4], P[4];
  load(base, R);
  load(base + 1, U);
  load(base + 2, A);
  load(base + 3, P);
  const f32 worldScale = P[3] > 0.0f ? P[3] : 1.0f;  // object lengths to world lengths
  auto toObjDir = [&](const f32 d[3], f32 out[3]) {
    for (int k = 0; k < 3; ++k) out[k] = d[0] * R[k] + d[1] * U[k] + d[2] * A[k];
    norm3(out);
  };
  auto toObjPos = [&](const f32 p[3], f32 out[3]) {
    for (int k = 0; k < 3; ++k) out[k] = p[0] * R[k] + p[1] * U[k] + p[2] * A[k] + P[k];
  };
  u32 a = base + 4;
  const u32 end = base + 4 + kLightBlockRoom;  // past the block's room: the list ends there
  while (a < end && L.n < 42) {
    f32 q[4];
    u32 w[4];
    load(a, q);
    std::memcpy(w, q, 16);
    const s32 type = s32(w[3]);
    if (type == 0) break;
    Light& l = L.l[L.n];
    l.type = type;
    l.col[0] = q[0];
    l.col[1] = q[1];
    l.col[2] = q[2];
    ++a;
    f32 v[4];
    if (type == 1) {
      load(a++, v);
      toObjDir(v, l.dir);
    } else if (type == 128 || type == 129 || type == 130) {
      load(a++, v);
      toObjPos(v, l.pos);
      l.radius = v[3] / worldScale;
      if (type != 128) {
        load(a++, v);
        toObjDir(v, l.dir);
        l.cosCone = -v[3];
      }
    } else if (type != 2) {
      break;  // not a light this program knows: the list ends
    }
    ++L.n;
  }
  return L;
}

// Lit colour of a vertex (0-255 scale, before the material colour).
void light(const Lights& L, const Consts& c, const f32 p[3], const f32 n[3], f32 out[3]) {
  out[0] = out[1] = out[2] = 0.0f;
  for (u32 i = 0; i < L.n; ++i) {
    const Light& l = L.l[i];
    f32 k;
    if (l.type == 2) {
      k = c.surf[0];
    } else if (l.type == 1) {
      const f32 d = -(n[0] * l.dir[0] + n[1] * l.dir[1] + n[2] * l.dir[2]);
      if (d <= 0.0f) continue;
      k = c.surf[2] * d;
    } else {
      f32 v[3] = {l.pos[0] - p[0], l.pos[1] - p[1], l.pos[2] - p[2]};
      const f32 dist = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
      if (dist >= l.radius || l.radius <= 0.0f) continue;
      if (dist > 0.0f) {
        v[0] /= dist;
        v[1] /= dist;
        v[2] /= dist;
      }
      const f32 d = n[0] * v[0] + n[1] * v[1] + n[2] * v[2];
      if (d <= 0.0f) continue;
      k = c.surf[2] * d * (1.0f - dist / l.radius);
      if (l.type != 128) {
        const f32 cone = -(v[0] * l.dir[0] + v[1] * l.dir[1] + v[2] * l.dir[2]);
        if (cone < l.cosCone) continue;
        if (l.type == 130 && l.cosCone < 1.0f) k *= (cone - l.cosCone) / (1.0f - l.cosCone);
      }
    }
    out[0] += l.col[0] * k;
    out[1] += l.col[1] * k;
    out[2] += l.col[2] * k;
  }
}

// ---------------------------------------------------------------- vertices and clipping

// The batch paths below work on four vertices at a time where the processor has SSE2. Every lane does
// the very operations, in the very order, that the one-vertex code does (no fused or reordered
// arithmetic, comparisons written so that NaNs fall the same way), so both give the same bits; a
// test runs the programs both ways and compares what they kick. Where the processor has AVX2, eight
// vertices go at a time first (vu1g3wide.cpp), and where it has AVX-512 sixteen before them
// (vu1g3wide16.cpp), the same way.
u32 gLanes = 16;  // the widest path taken: 1, 4, 8 or 16 vertices at a time
bool wide() { return gLanes >= 8 && wideAvailable(); }
bool wide16() { return gLanes >= 16 && wide16Available(); }


CV lerp(const CV& p, const CV& q, f32 t) {
  auto m = [t](f32 a, f32 b) { return a + (b - a) * t; };
  return CV{m(p.x, q.x), m(p.y, q.y), m(p.z, q.z), m(p.u, q.u), m(p.v, q.v),
            m(p.r, q.r), m(p.g, q.g), m(p.b, q.b), m(p.a, q.a)};
}

f32 planeDist(const Consts& c, const CV& v, int plane) {
  const f32 w = c.iso ? 1.0f : v.z;
  switch (plane) {
    case 0:
      return v.x - (0.5f - c.kx) * w;
    case 1:
      return (0.5f + c.kx) * w - v.x;
    case 2:
      return v.y - (0.5f - c.ky) * w;
    case 3:
      return (0.5f + c.ky) * w - v.y;
    case 4:
      return v.z - c.nearP;
    default:
      return c.farP - v.z;
  }
}

u32 outcode(const Consts& c, const CV& v) {
  u32 code = 0;
  for (int p = 0; p < 6; ++p)
    if (planeDist(c, v, p) < 0.0f) code |= 1u << p;
  return code;
}

// Clips a convex polygon against the planes in `planes`; returns the new vertex count. Each plane's
// result goes to the other of two buffers (the polygon ends in `poly`).
u32 clipPolygon(const Consts& c, CV* poly, u32 n, u32 planes) {
  CV tmp[16];
  CV* from = poly;
  CV* to = tmp;
  f32 dist[16];
  for (int p = 0; p < 6 && n; ++p) {
    if (!(planes & (1u << p))) continue;
    for (u32 i = 0; i < n; ++i) dist[i] = planeDist(c, from[i], p);
    u32 m = 0;
    for (u32 i = 0; i < n && m < 15; ++i) {
      const u32 j = i + 1 < n ? i + 1 : 0;
      const f32 da = dist[i], db = dist[j];
      if (da >= 0.0f) to[m++] = from[i];
      if ((da >= 0.0f) != (db >= 0.0f) && m < 16) to[m++] = lerp(from[i], from[j], da / (da - db));
    }
    n = m;
    CV* const t = from;
    from = to;
    to = t;
  }
  if (from != poly)
    for (u32 i = 0; i < n; ++i) poly[i] = from[i];
  return n;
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


void project(const Consts& c, const CV& v, Out* o) {
  const f32 w = c.iso ? 1.0f : v.z;
  const f32 q = w != 0.0f ? 1.0f / w : 0.0f;
  const f32 sx = c.ox + (v.x * q - 0.5f) * c.W;
  const f32 sy = c.oy + (v.y * q - 0.5f) * c.H;
  const f32 zb = c.iso ? c.zShift + c.zScale * v.z : c.zShift + c.zScale * q;
  f32 fog = 255.0f;
  if (c.word & 1) fog = (v.z - c.farFog) * c.fogScale;
  const f32 st[4] = {v.u * q, v.v * q, q, 0.0f};
  std::memcpy(o->w, st, 16);
  o->w[4] = clampU(v.r, 255.0f);
  o->w[5] = clampU(v.g, 255.0f);
  o->w[6] = clampU(v.b, 255.0f);
  o->w[7] = clampU(v.a, 255.0f);
  o->w[8] = u32(ftoi(sx * 16.0f)) & 0xFFFF;
  o->w[9] = u32(ftoi(sy * 16.0f)) & 0xFFFF;
  o->w[10] = clampU(zb, 16777215.0f) << 4;
  o->w[11] = clampU(fog, 255.0f) << 4;
}

// Builds GIF packets of primitives in VU memory from `base` and kicks them.
struct Emitter {
  const Consts* c;
  u32 base;
  u32 prim;  // the GS primitive (3 triangles, 1 lines)
  u32 perPrim;
  u32 count = 0;
  u32 at = 0;

  void begin() { at = base + 1; }
  void put(const Out& o) {
    if ((at & 0x3FF) + 3 <= 0x400) {
      std::memcpy(vu1_qw(at), o.w, 48);
    } else {  // the packet wraps at the end of data memory
      std::memcpy(vu1_qw(at), o.w, 16);
      std::memcpy(vu1_qw(at + 1), o.w + 4, 16);
      std::memcpy(vu1_qw(at + 2), o.w + 8, 16);
    }
    at += 3;
  }
  void vertex(const CV& v) {
    Out o;
    project(*c, v, &o);
    put(o);
  }
  void primDone() {
    if (++count == kPacketTris) flush();
  }
  // `prims` whole primitives whose vertices' quadwords follow one another from `o`.
  void putRun(const Out* o, u32 prims) {
    const u32 qws = prims * perPrim * 3;
    if ((at & 0x3FF) + qws <= 0x400) {
      std::memcpy(vu1_qw(at), o, size_t(qws) * 16);
      at += qws;
    } else {
      for (u32 i = 0; i < prims * perPrim; ++i) put(o[i]);
    }
    count += prims;
    if (count == kPacketTris) flush();
  }
  // `tris` whole triangles of a strip from its triangle t, each with its corners turned as triangle()
  // is given them (t, t + 1, t + 2; t, t + 2, t + 1 where t is odd), their quadwords from `o` (only
  // where the eight-vertex paths run).
  void putStrip(const Out* o, u32 t, u32 tris) {
    const u32 qws = tris * 9;
    if ((at & 0x3FF) + qws <= 0x400) {
      putStripEight(vu1_qw(at), o, t, tris);
      at += qws;
    } else {
      for (u32 j = t; j < t + tris; ++j) {
        const u32 odd = j & 1;
        put(o[j]);
        put(o[j + 1 + odd]);
        put(o[j + 2 - odd]);
      }
    }
    count += tris;
    if (count == kPacketTris) flush();
  }
  void flush() {
    if (!count) return;
    const u64 primBits = ((c->tagLo >> 47) & 0x7F8) | prim;
    vu1_store_giftag(base, count * perPrim, true, true, u32(primBits), 0, 3, c->tagHi);
    vu1_xgkick(base);
    count = 0;
    at = base + 1;
  }
};




f32 normalOf(u32 w) { return f32(s32(w)) / 127.0f; }

auto plain = [](u32, f32*, f32*) {};
using Plain = decltype(plain);

#if defined(__SSE2__)
// Four plain vertices from i (Q = 4, none wrapping past the end of data memory): each cluster's
// quadwords turned into one array per field.
void readFour(u32 top, u32 i) {
  Raw& r = gRaw;
  const f32* m = reinterpret_cast<const f32*>(vu1_qw(0));
  auto rows = [&](u32 c, __m128& a, __m128& b, __m128& d, __m128& e) {
    const f32* q = m + size_t(top + i * 4 + c) * 4;
    a = _mm_loadu_ps(q);
    b = _mm_loadu_ps(q + 16);
    d = _mm_loadu_ps(q + 32);
    e = _mm_loadu_ps(q + 48);
    _MM_TRANSPOSE4_PS(a, b, d, e);
  };
  __m128 a, b, d, e;
  rows(0, a, b, d, e);
  _mm_store_ps(r.px + i, a);
  _mm_store_ps(r.py + i, b);
  _mm_store_ps(r.pz + i, d);
  rows(1, a, b, d, e);
  _mm_store_ps(r.u + i, a);
  _mm_store_ps(r.v + i, b);
  rows(2, a, b, d, e);
  _mm_store_ps(reinterpret_cast<f32*>(r.col[0] + i), a);
  _mm_store_ps(reinterpret_cast<f32*>(r.col[1] + i), b);
  _mm_store_ps(reinterpret_cast<f32*>(r.col[2] + i), d);
  _mm_store_ps(reinterpret_cast<f32*>(r.col[3] + i), e);
  rows(3, a, b, d, e);
  const __m128 k = _mm_set1_ps(127.0f);
  _mm_store_ps(r.nx + i, _mm_div_ps(_mm_cvtepi32_ps(_mm_castps_si128(a)), k));
  _mm_store_ps(r.ny + i, _mm_div_ps(_mm_cvtepi32_ps(_mm_castps_si128(b)), k));
  _mm_store_ps(r.nz + i, _mm_div_ps(_mm_cvtepi32_ps(_mm_castps_si128(d)), k));
}
#endif

// Reads the batch. `shape` may change a vertex's object-space position and normal (skinning).
template <typename Shape>
u32 readBatch(u32 top, u32 n, u32 Q, Shape shape) {
  n = n < kMaxVerts ? n : kMaxVerts;
  Raw& r = gRaw;
  u32 i = 0;
#if defined(__SSE2__)
  if constexpr (std::is_same_v<Shape, Plain>) {
    // The sixteen-vertex path takes the batch's last vertices with whatever follows them in data
    // memory: those lanes give nothing anybody reads (see kLane).
    if (Q == 4 && wide16())
      for (; i < n && (top & 0x3FF) + (i + 16) * 4 <= 0x400; i += 16) readSixteen(top & 0x3FF, i);
    if (Q == 4 && wide())
      for (; i < n && (top & 0x3FF) + (i + 8) * 4 <= 0x400; i += 8) readEight(top & 0x3FF, i);
    if (gLanes >= 4 && Q == 4)
      for (; i + 4 <= n && (top & 0x3FF) + (i + 4) * 4 <= 0x400; i += 4) readFour(top & 0x3FF, i);
  }
#endif
  for (; i < n; ++i) {
    const u32 a = top + i * Q;
    f32 p[4], t[4], nf[3];
    u32 c[4], nrm[4];
    load(a, p);
    load(a + 1, t);
    vu1_load(a + 2, c);
    vu1_load(a + 3, nrm);
    for (int k = 0; k < 3; ++k) nf[k] = normalOf(nrm[k]);
    shape(a, p, nf);
    r.px[i] = p[0];
    r.py[i] = p[1];
    r.pz[i] = p[2];
    r.nx[i] = nf[0];
    r.ny[i] = nf[1];
    r.nz[i] = nf[2];
    r.u[i] = t[0];
    r.v[i] = t[1];
    for (int k = 0; k < 4; ++k) r.col[k][i] = c[k];
  }
  return n;
}

// Transforms and lights one vertex of what readBatch read.
void transformVertex(const Consts& c, const f32 M[4][3], const Lights& L, u32 i, Batch* b) {
  const Raw& r = gRaw;
  const f32 p[3] = {r.px[i], r.py[i], r.pz[i]};
  const f32 nv[3] = {r.nx[i], r.ny[i], r.nz[i]};
  b->x[i] = p[0] * M[0][0] + p[1] * M[1][0] + p[2] * M[2][0] + M[3][0];
  b->y[i] = p[0] * M[0][1] + p[1] * M[1][1] + p[2] * M[2][1] + M[3][1];
  b->z[i] = p[0] * M[0][2] + p[1] * M[1][2] + p[2] * M[2][2] + M[3][2];
  b->u[i] = r.u[i];
  b->v[i] = r.v[i];
  f32 lit[3];
  light(L, c, p, nv, lit);
  const f32 red = f32(r.col[0][i] & 0xFF) + lit[0], green = f32(r.col[1][i] & 0xFF) + lit[1],
            blue = f32(r.col[2][i] & 0xFF) + lit[2];
  b->r[i] = (red < 255.0f ? red : 255.0f) * c.mat[0];
  b->g[i] = (green < 255.0f ? green : 255.0f) * c.mat[1];
  b->b[i] = (blue < 255.0f ? blue : 255.0f) * c.mat[2];
  b->a[i] = f32(r.col[3][i] & 0xFF) * c.mat[3];
}

#if defined(__SSE2__)
using V4 = __m128;
V4 splat(f32 f) { return _mm_set1_ps(f); }
// Where `m` is set, `a`; elsewhere `b`.
V4 pick(V4 m, V4 a, V4 b) { return _mm_or_ps(_mm_and_ps(m, a), _mm_andnot_ps(m, b)); }
__m128i pick(__m128i m, __m128i a, __m128i b) { return _mm_or_si128(_mm_and_si128(m, a), _mm_andnot_si128(m, b)); }

// Four vertices from i: transform, then each light in turn (the sums gather in the same order as
// light() takes the lights), then the colour.
void transformFour(const Consts& c, const f32 M[4][3], const Lights& L, u32 i, Batch* b) {
  const Raw& r = gRaw;
  const V4 px = _mm_load_ps(r.px + i), py = _mm_load_ps(r.py + i), pz = _mm_load_ps(r.pz + i);
  const V4 nx = _mm_load_ps(r.nx + i), ny = _mm_load_ps(r.ny + i), nz = _mm_load_ps(r.nz + i);
  auto row = [&](int k) {
    return _mm_add_ps(
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(px, splat(M[0][k])), _mm_mul_ps(py, splat(M[1][k]))), _mm_mul_ps(pz, splat(M[2][k]))),
        splat(M[3][k]));
  };
  _mm_store_ps(b->x + i, row(0));
  _mm_store_ps(b->y + i, row(1));
  _mm_store_ps(b->z + i, row(2));
  _mm_store_ps(b->u + i, _mm_load_ps(r.u + i));
  _mm_store_ps(b->v + i, _mm_load_ps(r.v + i));
  const V4 zero = _mm_setzero_ps();
  V4 lr = zero, lg = zero, lb = zero;
  auto add = [&](const Light& l, V4 on, V4 k) {
    lr = pick(on, _mm_add_ps(lr, _mm_mul_ps(splat(l.col[0]), k)), lr);
    lg = pick(on, _mm_add_ps(lg, _mm_mul_ps(splat(l.col[1]), k)), lg);
    lb = pick(on, _mm_add_ps(lb, _mm_mul_ps(splat(l.col[2]), k)), lb);
  };
  const V4 all = _mm_cmpeq_ps(zero, zero);
  for (u32 j = 0; j < L.n; ++j) {
    const Light& l = L.l[j];
    if (l.type == 2) {
      add(l, all, splat(c.surf[0]));
    } else if (l.type == 1) {
      const V4 dot = _mm_add_ps(_mm_add_ps(_mm_mul_ps(nx, splat(l.dir[0])), _mm_mul_ps(ny, splat(l.dir[1]))),
                                _mm_mul_ps(nz, splat(l.dir[2])));
      const V4 d = _mm_xor_ps(dot, splat(-0.0f));
      add(l, _mm_cmpnle_ps(d, zero), _mm_mul_ps(splat(c.surf[2]), d));
    } else {
      if (l.radius <= 0.0f) continue;
      V4 vx = _mm_sub_ps(splat(l.pos[0]), px), vy = _mm_sub_ps(splat(l.pos[1]), py),
         vz = _mm_sub_ps(splat(l.pos[2]), pz);
      const V4 dist = _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(vx, vx), _mm_mul_ps(vy, vy)), _mm_mul_ps(vz, vz)));
      V4 on = _mm_cmpnge_ps(dist, splat(l.radius));
      if (!_mm_movemask_ps(on)) continue;  // out of its reach: nothing to add to any of the four
      const V4 pos = _mm_cmpgt_ps(dist, zero);
      vx = pick(pos, _mm_div_ps(vx, dist), vx);
      vy = pick(pos, _mm_div_ps(vy, dist), vy);
      vz = pick(pos, _mm_div_ps(vz, dist), vz);
      const V4 d = _mm_add_ps(_mm_add_ps(_mm_mul_ps(nx, vx), _mm_mul_ps(ny, vy)), _mm_mul_ps(nz, vz));
      on = _mm_and_ps(on, _mm_cmpnle_ps(d, zero));
      if (!_mm_movemask_ps(on)) continue;
      V4 k = _mm_mul_ps(_mm_mul_ps(splat(c.surf[2]), d),
                        _mm_sub_ps(splat(1.0f), _mm_div_ps(dist, splat(l.radius))));
      if (l.type != 128) {
        const V4 cdot = _mm_add_ps(_mm_add_ps(_mm_mul_ps(vx, splat(l.dir[0])), _mm_mul_ps(vy, splat(l.dir[1]))),
                                   _mm_mul_ps(vz, splat(l.dir[2])));
        const V4 cone = _mm_xor_ps(cdot, splat(-0.0f));
        on = _mm_and_ps(on, _mm_cmpnlt_ps(cone, splat(l.cosCone)));
        if (l.type == 130 && l.cosCone < 1.0f)
          k = _mm_mul_ps(k, _mm_div_ps(_mm_sub_ps(cone, splat(l.cosCone)), splat(1.0f - l.cosCone)));
      }
      add(l, on, k);
    }
  }
  auto colour = [&](int k, V4 lit, f32* out) {
    const V4 sum = _mm_add_ps(_mm_cvtepi32_ps(_mm_and_si128(_mm_load_si128(reinterpret_cast<const __m128i*>(r.col[k] + i)),
                                                           _mm_set1_epi32(0xFF))),
                              lit);
    _mm_store_ps(out + i, _mm_mul_ps(_mm_min_ps(sum, splat(255.0f)), splat(c.mat[k])));
  };
  colour(0, lr, b->r);
  colour(1, lg, b->g);
  colour(2, lb, b->b);
  _mm_store_ps(b->a + i, _mm_mul_ps(_mm_cvtepi32_ps(_mm_and_si128(
                                        _mm_load_si128(reinterpret_cast<const __m128i*>(r.col[3] + i)), _mm_set1_epi32(0xFF))),
                                    splat(c.mat[3])));
}

// clampU and ftoi on four lanes.
__m128i clampFour(V4 f, f32 hi) {
  return _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(f, _mm_setzero_ps()), splat(hi)));
}
__m128i ftoiFour(V4 f) {
  __m128i i = _mm_cvttps_epi32(f);
  i = pick(_mm_castps_si128(_mm_cmpge_ps(f, splat(2147483520.0f))), _mm_set1_epi32(0x7FFFFFFF), i);
  return _mm_andnot_si128(_mm_castps_si128(_mm_cmpunord_ps(f, f)), i);
}

// project() and the clip codes of four vertices from i.
void projectFour(const Consts& c, const Batch& b, u32 i, bool clip) {
  const V4 x = _mm_load_ps(b.x + i), y = _mm_load_ps(b.y + i), z = _mm_load_ps(b.z + i);
  const V4 zero = _mm_setzero_ps();
  const V4 w = c.iso ? splat(1.0f) : z;
  const V4 q = _mm_and_ps(_mm_cmpneq_ps(w, zero), _mm_div_ps(splat(1.0f), w));
  const V4 sx = _mm_add_ps(splat(c.ox), _mm_mul_ps(_mm_sub_ps(_mm_mul_ps(x, q), splat(0.5f)), splat(c.W)));
  const V4 sy = _mm_add_ps(splat(c.oy), _mm_mul_ps(_mm_sub_ps(_mm_mul_ps(y, q), splat(0.5f)), splat(c.H)));
  const V4 zb = _mm_add_ps(splat(c.zShift), _mm_mul_ps(splat(c.zScale), c.iso ? z : q));
  const V4 fog = (c.word & 1) ? _mm_mul_ps(_mm_sub_ps(z, splat(c.farFog)), splat(c.fogScale)) : splat(255.0f);
  V4 s0 = _mm_mul_ps(_mm_load_ps(b.u + i), q), s1 = _mm_mul_ps(_mm_load_ps(b.v + i), q), s2 = q, s3 = zero;
  _MM_TRANSPOSE4_PS(s0, s1, s2, s3);
  V4 c0 = _mm_castsi128_ps(clampFour(_mm_load_ps(b.r + i), 255.0f));
  V4 c1 = _mm_castsi128_ps(clampFour(_mm_load_ps(b.g + i), 255.0f));
  V4 c2 = _mm_castsi128_ps(clampFour(_mm_load_ps(b.b + i), 255.0f));
  V4 c3 = _mm_castsi128_ps(clampFour(_mm_load_ps(b.a + i), 255.0f));
  _MM_TRANSPOSE4_PS(c0, c1, c2, c3);
  const __m128i lo16 = _mm_set1_epi32(0xFFFF);
  V4 x0 = _mm_castsi128_ps(_mm_and_si128(ftoiFour(_mm_mul_ps(sx, splat(16.0f))), lo16));
  V4 x1 = _mm_castsi128_ps(_mm_and_si128(ftoiFour(_mm_mul_ps(sy, splat(16.0f))), lo16));
  V4 x2 = _mm_castsi128_ps(_mm_slli_epi32(clampFour(zb, 16777215.0f), 4));
  V4 x3 = _mm_castsi128_ps(_mm_slli_epi32(clampFour(fog, 255.0f), 4));
  _MM_TRANSPOSE4_PS(x0, x1, x2, x3);
  const V4 st[4] = {s0, s1, s2, s3}, rgba[4] = {c0, c1, c2, c3}, xyz[4] = {x0, x1, x2, x3};
  for (u32 k = 0; k < 4; ++k) {
    u32* o = gOut[i + k].w;
    _mm_storeu_ps(reinterpret_cast<f32*>(o), st[k]);
    _mm_storeu_ps(reinterpret_cast<f32*>(o + 4), rgba[k]);
    _mm_storeu_ps(reinterpret_cast<f32*>(o + 8), xyz[k]);
  }
  if (!clip) return;
  const V4 d[6] = {_mm_sub_ps(x, _mm_mul_ps(splat(0.5f - c.kx), w)), _mm_sub_ps(_mm_mul_ps(splat(0.5f + c.kx), w), x),
                   _mm_sub_ps(y, _mm_mul_ps(splat(0.5f - c.ky), w)), _mm_sub_ps(_mm_mul_ps(splat(0.5f + c.ky), w), y),
                   _mm_sub_ps(z, splat(c.nearP)),                     _mm_sub_ps(splat(c.farP), z)};
  __m128i code = _mm_setzero_si128();
  for (int p = 0; p < 6; ++p)
    code = _mm_or_si128(code, _mm_and_si128(_mm_castps_si128(_mm_cmplt_ps(d[p], zero)), _mm_set1_epi32(1 << p)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(gCode + i), code);
}
#endif

// Transforms and lights what readBatch read, with the matrix `M` (object to camera).
void transformBatch(const Consts& c, const f32 M[4][3], const Lights& L, u32 n, Batch* b) {
  b->n = n;
  u32 i = 0;
#if defined(__SSE2__)
  if (wide16())
    for (; i < n; i += 16) transformSixteen(c, M, L, i, b);
  if (wide())
    for (; i < n; i += 8) transformEight(c, M, L, i, b);
  if (gLanes >= 4)
    for (; i + 4 <= n; i += 4) transformFour(c, M, L, i, b);
#endif
  for (; i < n; ++i) transformVertex(c, M, L, i, b);
  skyG3Counters.vertices += n;
}

// The packet quadwords (and with `clip`, the clip codes) of every vertex of the batch.
void projectBatch(const Consts& c, const Batch& b, bool clip) {
  u32 i = 0;
#if defined(__SSE2__)
  if (wide16())
    for (; i < b.n; i += 16) projectSixteen(c, b, i, clip);
  if (wide())
    for (; i < b.n; i += 8) projectEight(c, b, i, clip);
  if (gLanes >= 4)
    for (; i + 4 <= b.n; i += 4) projectFour(c, b, i, clip);
#endif
  for (; i < b.n; ++i) {
    const CV v = b.at(i);
    project(c, v, &gOut[i]);
    if (clip) gCode[i] = outcode(c, v);
  }
}

template <typename Shape>
void prepare(const Consts& c, u32 top, u32 n, u32 Q, Batch* b, Shape shape) {
  const Lights& L = readLights();
  transformBatch(c, c.M, L, readBatch(top, n, Q, shape), b);
}

// prepare() for a program that reads nothing of gRaw afterwards: where the sixteen-vertex or the
// eight-vertex paths run, the plain vertices go from data memory into the batch without passing
// through gRaw (the batch gets the same bits).
void preparePlain(const Consts& c, u32 top, u32 n, Batch* b) {
  const Lights& L = readLights();
#if defined(__SSE2__)
  const u32 m = n < kMaxVerts ? n : kMaxVerts;
  if (wide16() && (top & 0x3FF) + (m + 15) / 16 * 64 <= 0x400) {
    b->n = m;
    for (u32 i = 0; i < m; i += 16) readTransformSixteen(top & 0x3FF, c, c.M, L, i, b);
    skyG3Counters.vertices += m;
    return;
  }
  if (wide() && (top & 0x3FF) + (m + 7) / 8 * 32 <= 0x400) {
    b->n = m;
    for (u32 i = 0; i < m; i += 8) readTransformEight(top & 0x3FF, c, c.M, L, i, b);
    skyG3Counters.vertices += m;
    return;
  }
#endif
  transformBatch(c, c.M, L, readBatch(top, n, 4, plain), b);
}

f32 orientation(const Consts& c, const Batch& B, u32 a, u32 b, u32 d) {
  if (c.iso) return (B.x[b] - B.x[a]) * (B.y[d] - B.y[a]) - (B.y[b] - B.y[a]) * (B.x[d] - B.x[a]);
  return B.x[a] * (B.y[b] * B.z[d] - B.z[b] * B.y[d]) - B.y[a] * (B.x[b] * B.z[d] - B.z[b] * B.x[d]) +
         B.z[a] * (B.x[b] * B.y[d] - B.y[b] * B.x[d]);
}

// The corners of the triangle being cut, for the eight-vertex projection.
Batch gCut;

// A triangle that crosses planes of the frustum or the guard band, cut to what lies inside.
__attribute__((noinline)) void clippedTriangle(const Consts& c, Emitter& e, const Batch& B, u32 a, u32 b, u32 d,
                                               u32 planes) {
  ++skyG3Counters.clipped;
  CV poly[16];
  poly[0] = B.at(a);
  poly[1] = B.at(b);
  poly[2] = B.at(d);
  const u32 n = clipPolygon(c, poly, 3, planes);
  if (n < 3) return;
  // Each corner's packet quadwords once (the fan sends the first corner with every triangle): eight
  // at a time where the eight-vertex paths run (the lanes past the last corner unused).
  Out o[16];
  if (wide()) {
    for (u32 i = 0; i < n; ++i) gCut.set(i, poly[i]);
    for (u32 i = 0; i < n; i += 8) projectEightTo(c, gCut, i, o + i);
  } else {
    for (u32 i = 0; i < n; ++i) project(c, poly[i], &o[i]);
  }
  for (u32 i = 1; i + 1 < n; ++i) {
    e.put(o[0]);
    e.put(o[i]);
    e.put(o[i + 1]);
    ++skyG3Counters.triangles;
    e.primDone();
  }
}

// The orientation of every triangle of the batch: of a list's vertices 3t, 3t + 1, 3t + 2, of a strip's
// t, t + 1, t + 2 (t, t + 2, t + 1 where t is odd, so that every triangle turns the same way).
f32 gOrient[kMaxVerts];
void orientBatch(const Consts& c, const Batch& B, bool list, u32 tris) {
  u32 t = 0;
  if (wide())
    for (; t < tris; t += 8) orientEight(c, B, t, list, gOrient + t);
  for (; t < tris; ++t) {
    if (list)
      gOrient[t] = orientation(c, B, 3 * t, 3 * t + 1, 3 * t + 2);
    else
      gOrient[t] = (t & 1) ? orientation(c, B, t, t + 2, t + 1) : orientation(c, B, t, t + 1, t + 2);
  }
}

// True when triangle() would send the triangle as it stands: not edge-on, not culled, not clipped.
inline bool sentWhole(const Consts& c, u32 a, u32 b, u32 d, bool clip, f32 o) {
  if (o == 0.0f) return false;
  if (c.cull) {
    const bool front = o < 0.0f;
    if ((c.sw1 & 0x20) ? front : !front) return false;
  }
  return !clip || !(gCode[a] | gCode[b] | gCode[d]);
}

inline void triangle(const Consts& c, Emitter& e, const Batch& B, u32 a, u32 b, u32 d, bool clip, f32 o) {
  if (o == 0.0f) return;
  if (c.cull) {
    const bool front = o < 0.0f;
    if ((c.sw1 & 0x20) ? front : !front) {
      ++skyG3Counters.culled;
      return;
    }
  }
  if (clip) {
    const u32 ca = gCode[a], cb = gCode[b], cd = gCode[d];
    if (ca & cb & cd) {
      ++skyG3Counters.culled;
      return;
    }
    if (ca | cb | cd) {
      clippedTriangle(c, e, B, a, b, d, ca | cb | cd);
      return;
    }
  }
  e.put(gOut[a]);
  e.put(gOut[b]);
  e.put(gOut[d]);
  ++skyG3Counters.triangles;
  e.primDone();
}

void drawTriangles(const Consts& c, u32 top, const Batch& b) {
  Emitter e{&c, top, 3, 3};
  e.begin();
  const bool clip = (c.word & 2) != 0;
  projectBatch(c, b, clip);
  if (c.word & 4) {
    const u32 tris = b.n / 3;
    // With the sixteen-vertex or the eight-vertex paths, which triangles go as they stand is worked
    // out with their orientations, one bit a triangle (the bits past the last triangle clear).
    const bool marked = wide();
    // Only the words the triangles' bits reach are cleared (the run finding reads one past them).
    u64 whole[kMaxVerts / 3 / 64 + 2];
    for (u32 w = 0; w <= tris / 64 + 1; ++w) whole[w] = 0;
    if (wide16()) {
      for (u32 t = 0; t < tris; t += 16) {
        const u32 count = tris - t < 16 ? tris - t : 16;
        whole[t / 64] |= u64(orientListSixteen(c, b, t, count, clip, gOrient + t)) << (t % 64);
      }
    } else if (marked) {
      for (u32 t = 0; t < tris; t += 8) {
        const u32 count = tris - t < 8 ? tris - t : 8;
        whole[t / 64] |= u64(orientListEight(c, b, t, count, clip, gOrient + t)) << (t % 64);
      }
    } else {
      orientBatch(c, b, true, tris);
    }
    for (u32 t = 0; t < tris;) {
      // A run of triangles sent as they stand: their vertices' quadwords lie one after another, and
      // go at once (not on the one-vertex path, which the tests hold the others to).
      u32 k = 0;
      const u32 room = gLanes >= 4 ? kPacketTris - e.count : 0;
      if (marked) {
        // The run of set bits from t (room < 64, so one word from t holds as many as can go).
        const u64 bits = (whole[t / 64] >> (t % 64)) | (t % 64 ? whole[t / 64 + 1] << (64 - t % 64) : 0);
        k = ~bits ? u32(__builtin_ctzll(~bits)) : 64;
        k = k < room ? k : room;
      } else {
        while (k < room && t + k < tris &&
               sentWhole(c, 3 * (t + k), 3 * (t + k) + 1, 3 * (t + k) + 2, clip, gOrient[t + k]))
          ++k;
      }
      if (k) {
        e.putRun(&gOut[3 * t], k);
        skyG3Counters.triangles += k;
        t += k;
        continue;
      }
      triangle(c, e, b, 3 * t, 3 * t + 1, 3 * t + 2, clip, gOrient[t]);
      ++t;
    }
  } else {
    const u32 tris = b.n > 2 ? b.n - 2 : 0;
    if (wide()) {
      // As for a list: runs of triangles that go as they stand found from one bit a triangle, each
      // run's quadwords copied at once; and runs of triangles that send nothing passed over at once
      // (every culled triangle lies in such a run, so their count is the groups' counts added up).
      u64 whole[kMaxVerts / 64 + 2], idle[kMaxVerts / 64 + 2];
      for (u32 w = 0; w <= tris / 64 + 1; ++w) whole[w] = idle[w] = 0;
      for (u32 t = 0; t < tris; t += 8) {
        const u32 count = tris - t < 8 ? tris - t : 8;
        const TriangleBits m = orientStripEight(c, b, t, count, clip, gOrient + t);
        whole[t / 64] |= u64(m.whole) << (t % 64);
        idle[t / 64] |= u64(m.idle) << (t % 64);
        skyG3Counters.culled += m.culled;
      }
      // The bits of triangles t onwards (the bits past the last triangle clear).
      auto from = [](const u64* w, u32 t) { return (w[t / 64] >> (t % 64)) | (t % 64 ? w[t / 64 + 1] << (64 - t % 64) : 0); };
      for (u32 t = 0; t < tris;) {
        const u32 room = kPacketTris - e.count;
        const u64 bits = from(whole, t);
        u32 k = ~bits ? u32(__builtin_ctzll(~bits)) : 64;
        k = k < room ? k : room;
        if (k) {
          e.putStrip(gOut, t, k);
          skyG3Counters.triangles += k;
          t += k;
          continue;
        }
        const u64 none = from(idle, t);
        if (none & 1) {
          k = ~none ? u32(__builtin_ctzll(~none)) : 64;
          t += k;
          continue;
        }
        if (t & 1)
          triangle(c, e, b, t, t + 2, t + 1, clip, gOrient[t]);
        else
          triangle(c, e, b, t, t + 1, t + 2, clip, gOrient[t]);
        ++t;
      }
      e.flush();
      return;
    }
    orientBatch(c, b, false, tris);
    for (u32 i = 0; i < tris; ++i) {
      if (i & 1)
        triangle(c, e, b, i, i + 2, i + 1, clip, gOrient[i]);
      else
        triangle(c, e, b, i, i + 1, i + 2, clip, gOrient[i]);
    }
  }
  e.flush();
}

void segment(const Consts& c, Emitter& e, const Batch& B, u32 a, u32 b, bool clip) {
  if (clip && (gCode[a] | gCode[b])) {
    const u32 ca = gCode[a], cb = gCode[b];
    if (ca & cb) return;
    CV p = B.at(a), q = B.at(b);
    for (int pl = 0; pl < 6; ++pl) {
      if (!((ca | cb) & (1u << pl))) continue;
      const f32 dp = planeDist(c, p, pl), dq = planeDist(c, q, pl);
      if (dp < 0.0f && dq < 0.0f) return;
      if (dp < 0.0f) p = lerp(p, q, dp / (dp - dq));
      else if (dq < 0.0f) q = lerp(p, q, dp / (dp - dq));
    }
    e.vertex(p);
    e.vertex(q);
  } else {
    e.put(gOut[a]);
    e.put(gOut[b]);
  }
  e.primDone();
}

void drawLines(const Consts& c, u32 top, const Batch& b) {
  Emitter e{&c, top, 1, 2};
  e.begin();
  const bool clip = (c.word & 2) != 0;
  projectBatch(c, b, clip);
  if (c.word & 4) {
    for (u32 i = 0; i + 1 < b.n; i += 2) segment(c, e, b, i, i + 1, clip);
  } else {
    for (u32 i = 0; i + 1 < b.n; ++i) segment(c, e, b, i, i + 1, clip);
  }
  e.flush();
}

Batch gBatch;

template <bool BF, bool ISO>
u32 progGeneric(Vu1Run& run) {
  const Consts c = readConsts(BF, ISO);
  preparePlain(c, run.top, run.itop, &gBatch);
  drawTriangles(c, run.top, gBatch);
  return 0;
}

template <bool ISO>
u32 progGenLine(Vu1Run& run) {
  const Consts c = readConsts(false, ISO);
  preparePlain(c, run.top, run.itop, &gBatch);
  drawLines(c, run.top, gBatch);
  return 0;
}

// Skinning: the vertex and its normal blended by up to four bone matrices.
void skinVertex(u32 a, f32* p, f32* n) {
  u32 w[4];
  vu1_load(a + 4, w);
  f32 out[3] = {0, 0, 0}, on[3] = {0, 0, 0};
  bool any = false;
  for (int k = 0; k < 4; ++k) {
    f32 weight;
    std::memcpy(&weight, &w[k], 4);
    const u32 slot = w[k] & 0x3FF;
    if (!(weight > 0.0f) || slot < 4) continue;
    const u32 m = 696 + slot;  // slot (bone + 1) * 4: the bone's matrix at 700 + 4 * bone
    if (m + 3 >= 956) continue;
    f32 R[4], U[4], A[4], P[4];
    load(m, R);
    load(m + 1, U);
    load(m + 2, A);
    load(m + 3, P);
    for (int j = 0; j < 3; ++j) {
      out[j] += weight * (p[0] * R[j] + p[1] * U[j] + p[2] * A[j] + P[j]);
      on[j] += weight * (n[0] * R[j] + n[1] * U[j] + n[2] * A[j]);
    }
    any = true;
  }
  if (!any) return;
  for (int j = 0; j < 3; ++j) {
    p[j] = out[j];
    n[j] = on[j];
  }
  norm3(n);
}

template <bool BF, bool ISO>
u32 progSkin(Vu1Run& run) {
  const Consts c = readConsts(BF, ISO);
  prepare(c, run.top, run.itop, 5, &gBatch, skinVertex);
  drawTriangles(c, run.top, gBatch);
  return 0;
}

template <bool ISO>
u32 progSkinLine(Vu1Run& run) {
  const Consts c = readConsts(false, ISO);
  prepare(c, run.top, run.itop, 5, &gBatch, skinVertex);
  drawLines(c, run.top, gBatch);
  return 0;
}

// Texture-coordinate transform: the 2 x 3 matrix at 956-958 ({right x, y}, {up x, y}, {position x, y}).
template <bool BF, bool ISO>
u32 progUva(Vu1Run& run) {
  const Consts c = readConsts(BF, ISO);
  preparePlain(c, run.top, run.itop, &gBatch);
  f32 R[4], U[4], P[4];
  load(956, R);
  load(957, U);
  load(958, P);
  for (u32 i = 0; i < gBatch.n; ++i) {
    const f32 u = gBatch.u[i], w = gBatch.v[i];
    gBatch.u[i] = u * R[0] + w * U[0] + P[0];
    gBatch.v[i] = u * R[1] + w * U[1] + P[1];
  }
  drawTriangles(c, run.top, gBatch);
  return 0;
}

// Delta morph: the main program finds batch k's base data at 0 (even) or 176 (odd); the per-target
// routine adds one weighted target's deltas into it first.
u32 gMorphBatch;
template <bool BF, bool ISO>
u32 progDMorph(Vu1Run& run) {
  gMorphBatch = run.entry == 0 ? 0 : gMorphBatch + 1;
  const u32 top = (gMorphBatch & 1) ? 176 : 0;
  const Consts c = readConsts(BF, ISO);
  preparePlain(c, top, run.itop, &gBatch);
  drawTriangles(c, top, gBatch);
  return 2;
}

// Per-target routines: the deltas of positions (and texture coordinates, colours, normals) at TOP,
// laid out as the base batch, weighted by 618/795's x into the base batch at its y. Colour deltas
// are unsigned bytes, as the plugin applies them.
template <bool UV, bool COL, bool NRM>
u32 progMTC(Vu1Run& run) {
  f32 wq[4];
  u32 wraw[4];
  const u32 at = run.top == 619 ? 618u : 795u;
  load(at, wq);
  vu1_load(at, wraw);
  const f32 w = wq[0];
  const u32 base = wraw[1];
  u32 c = 0;
  const u32 cPos = c++;
  const u32 cUv = UV ? c++ : 0;
  const u32 cCol = COL ? c++ : 0;
  const u32 cNrm = NRM ? c++ : 0;
  for (u32 i = 0; i < run.itop && i < kMaxVerts; ++i) {
    f32 d[4], b[4];
    load(run.top + i * 4 + cPos, d);
    load(base + i * 4, b);
    for (int k = 0; k < 3; ++k) b[k] += w * d[k];
    vu1_storef(base + i * 4, b);
    if (UV) {
      load(run.top + i * 4 + cUv, d);
      load(base + i * 4 + 1, b);
      b[0] += w * d[0];
      b[1] += w * d[1];
      vu1_storef(base + i * 4 + 1, b);
    }
    if (COL) {
      u32 dc[4], bc[4];
      vu1_load(run.top + i * 4 + cCol, dc);
      vu1_load(base + i * 4 + 2, bc);
      for (int k = 0; k < 3; ++k) bc[k] = clampU(f32(bc[k]) + w * f32(dc[k] & 0xFF), 255.0f);
      vu1_store(base + i * 4 + 2, bc);
    }
    if (NRM) {
      u32 dn[4], bn[4];
      vu1_load(run.top + i * 4 + cNrm, dn);
      vu1_load(base + i * 4 + 3, bn);
      for (int k = 0; k < 3; ++k) {
        f32 v = f32(s32(bn[k])) + w * f32(s32(dn[k]));
        v = v > 127.0f ? 127.0f : v < -127.0f ? -127.0f : v;
        bn[k] = u32(ftoi(v));  // not a number (a weight of it, or infinite on a zero delta): 0
      }
      vu1_store(base + i * 4 + 3, bn);
    }
  }
  return 0;
}

// Clone batches: the batch drawn once per clone record. 767: {count}; 768 + 5i: the clone's
// right, up, at and position rows (object to world; the position's fourth word bit 0: the clone
// crosses the frustum), then its fifth quadword. 0x3F0 then holds the world-to-camera matrix.
// A full batch of 48 records reaches 1007, over the object's usual light block at 976: the object
// packet of a clone batch puts that block at rpPDSCLONELIGHTBLOCK instead, where these programs
// read it. The fifth quadword is a coloured clone's colour as reals 0-1, which tints the clone lit
// by that block; a lit clone's record carries the directional light's direction in the clone's own
// space with a fourth word below zero, and the clone is lit by the ambient colour at 765 and the
// directional colour at 766 (the clone lighting upload) from that direction alone.
template <bool BF, bool ISO>
u32 progClone(Vu1Run& run) {
  Consts c = readConsts(BF, ISO);
  u32 count[4];
  vu1_load(767, count);
  const u32 clones = count[0] < rpPDSMAXCLONES ? count[0] : rpPDSMAXCLONES;
  const Lights& block = readLights(rpPDSCLONELIGHTBLOCK);
  f32 ambient[4], directional[4];
  load(765, ambient);
  load(766, directional);
  Lights lit;
  lit.n = 2;
  lit.l[0] = Light{2, {ambient[0], ambient[1], ambient[2]}, {}, {}, 0.0f, 0.0f};
  lit.l[1] = Light{1, {directional[0], directional[1], directional[2]}, {}, {}, 0.0f, 0.0f};
  const u32 n = readBatch(run.top, run.itop, 4, plain);
  for (u32 k = 0; k < clones; ++k) {
    const u32 rec = 768 + 5 * k;
    f32 T[4][4], col[4];
    for (u32 r = 0; r < 4; ++r) load(rec + r, T[r]);
    load(rec + 4, col);
    u32 posWord[4];
    vu1_load(rec + 3, posWord);
    f32 M[4][3];
    for (int r = 0; r < 4; ++r)
      for (int j = 0; j < 3; ++j)
        M[r][j] = T[r][0] * c.M[0][j] + T[r][1] * c.M[1][j] + T[r][2] * c.M[2][j] + (r == 3 ? c.M[3][j] : 0.0f);
    Consts ck = c;
    if (posWord[3] & 1) ck.word |= 2;
    const bool lightFromRecord = col[3] < 0.0f;
    if (lightFromRecord) {
      f32* d = lit.l[1].dir;
      d[0] = col[0];
      d[1] = col[1];
      d[2] = col[2];
      norm3(d);
    }
    transformBatch(ck, M, lightFromRecord ? lit : block, n, &gBatch);
    if (!lightFromRecord)
      for (u32 i = 0; i < gBatch.n; ++i) {
        gBatch.r[i] *= col[0];
        gBatch.g[i] *= col[1];
        gBatch.b[i] *= col[2];
        gBatch.a[i] *= col[3];
      }
    drawTriangles(ck, run.top, gBatch);
  }
  return 0;
}

u32 progNull(Vu1Run&) { return 0; }

// ---------------------------------------------------------------- material-effect passes
// The effect blocks the material-effect bridges write from 956, by effect:
//   bump: 956 {k = coefficient x 1/bump width, 0, depth scale, far plane}; 957 the first pass's
//     register packet (ALPHA_1, TEST_1); 960 the second pass's; 963-965 the bump frame's rows.
//   environment: 956 the register packet before the environment pass (FOGCOL, TEX0_2); 959 the one
//     after it (FOGCOL, TEX0_1); 962 the pass GIF tag; 963-965 the environment frame's rows (965 w:
//     the coefficient); 966 {scale u, scale v, centre u, centre v}.
//   bump and environment: 956 as bump; 957 the first pass's packet (ALPHA_1, TEST_1, FOGCOL, TEX0_1);
//     962 the second pass's; 965-967 the bump rows; 968 the packet before the environment pass; 971
//     the pass tag; 972-974 the environment rows; 975 the parameters.
//   dual: 956 the pass tag; 957 the packet after the dual pass (TEX0_1, FOGCOL); 960 the one before it
//     (TEX0_2, FOGCOL); with a transform 963-965 {base right x, y, dual right x, y}, {up}, {position}.
// The second texture's coordinates come from the vertex's coordinate quadword's z and w (the second
// set, or the first again where a batch has one set).

Consts passConsts(const Consts& c, u32 tagAddr) {
  Consts p = c;
  u32 t[4];
  vu1_load(tagAddr, t);
  p.tagLo = u64(t[0]) | u64(t[1]) << 32;
  p.tagHi = u64(t[2]) | u64(t[3]) << 32;
  return p;
}

Batch gPass;

// The environment pass: the vertex's normal in the frame's space picks its texel of the environment
// (the frame's right axis points to the left of its view, so u runs against it); the coefficient sets
// how much of it is added.
void envPass(const Consts& c, u32 top, u32 passTag, u32 rows, u32 params) {
  f32 R[4], U[4], A[4], P[4];
  load(rows, R);
  load(rows + 1, U);
  load(rows + 2, A);
  load(params, P);
  const f32 k = A[3] * 128.0f < 255.0f ? (A[3] > 0.0f ? A[3] * 128.0f : 0.0f) : 255.0f;
  gPass.n = gBatch.n;
  for (u32 i = 0; i < gBatch.n; ++i) {
    CV v = gBatch.at(i);
    const f32 n[3] = {gRaw.nx[i], gRaw.ny[i], gRaw.nz[i]};
    const f32 nx = n[0] * R[0] + n[1] * U[0] + n[2] * A[0];
    const f32 ny = n[0] * R[1] + n[1] * U[1] + n[2] * A[1];
    v.u = P[2] - P[0] * P[2] * nx;
    v.v = P[3] - P[1] * P[3] * ny;
    v.r = v.g = v.b = k;
    v.a = 128.0f;
    gPass.set(i, v);
  }
  drawTriangles(passConsts(c, passTag), top, gPass);
}

// The bump's second pass: the texture slid along the surface toward the light (the bump frame's z
// axis), less with depth, added over the first pass.
void bumpPass(const Consts& c, u32 top, u32 head, u32 rows) {
  f32 H[4], R[4], U[4], A[4];
  load(head, H);
  load(rows, R);
  load(rows + 1, U);
  load(rows + 2, A);
  const f32 L[3] = {R[2], U[2], A[2]};
  Consts pc = c;
  pc.tagLo |= u64(0x40) << 47;
  gPass.n = gBatch.n;
  for (u32 i = 0; i < gBatch.n; ++i) {
    CV v = gBatch.at(i);
    const f32 n[3] = {gRaw.nx[i], gRaw.ny[i], gRaw.nz[i]};
    const f32 d = L[0] * n[0] + L[1] * n[1] + L[2] * n[2];
    f32 fade = (H[3] - v.z) * H[2];
    fade = fade < 0.0f ? 0.0f : fade > 1.0f ? 1.0f : fade;
    v.u += (L[0] - d * n[0]) * H[0] * fade;
    v.v -= (L[1] - d * n[1]) * H[0] * fade;
    gPass.set(i, v);
  }
  drawTriangles(pc, top, gPass);
}

f32 gUV2[kMaxVerts][2];

// The second coordinate set, read before the first pass's packets overwrite the batch.
void readUV2(u32 top, u32 n) {
  for (u32 i = 0; i < n && i < kMaxVerts; ++i) {
    f32 t[4];
    load(top + i * 4 + 1, t);
    gUV2[i][0] = t[2];
    gUV2[i][1] = t[3];
  }
}

// Texture coordinates through a 2 x 3 matrix whose columns are at words `x` and `x + 1` of three
// quadwords from `at`.
void transformUV(u32 at, int x, f32& u, f32& v) {
  f32 R[4], U[4], P[4];
  load(at, R);
  load(at + 1, U);
  load(at + 2, P);
  const f32 u0 = u, v0 = v;
  u = u0 * R[x] + v0 * U[x] + P[x];
  v = u0 * R[x + 1] + v0 * U[x + 1] + P[x + 1];
}

void dualPass(const Consts& c, u32 top, bool transform) {
  gPass.n = gBatch.n;
  for (u32 i = 0; i < gBatch.n; ++i) {
    CV v = gBatch.at(i);
    v.u = gUV2[i][0];
    v.v = gUV2[i][1];
    if (transform) transformUV(963, 2, v.u, v.v);
    gPass.set(i, v);
  }
  drawTriangles(passConsts(c, 956), top, gPass);
}

template <bool BF, bool ISO>
u32 progEmb(Vu1Run& run) {
  const Consts c = readConsts(BF, ISO);
  prepare(c, run.top, run.itop, 4, &gBatch, plain);
  vu1_xgkick(957);
  drawTriangles(c, run.top, gBatch);
  vu1_xgkick(960);
  bumpPass(c, run.top, 956, 963);
  return 0;
}

template <bool BF, bool ISO>
u32 progGem(Vu1Run& run) {
  const Consts c = readConsts(BF, ISO);
  prepare(c, run.top, run.itop, 4, &gBatch, plain);
  drawTriangles(c, run.top, gBatch);
  vu1_xgkick(956);
  envPass(c, run.top, 962, 963, 966);
  vu1_xgkick(959);
  return 0;
}

template <bool BF, bool ISO>
u32 progBem(Vu1Run& run) {
  const Consts c = readConsts(BF, ISO);
  prepare(c, run.top, run.itop, 4, &gBatch, plain);
  vu1_xgkick(957);
  drawTriangles(c, run.top, gBatch);
  vu1_xgkick(962);
  bumpPass(c, run.top, 956, 965);
  vu1_xgkick(968);
  envPass(c, run.top, 971, 972, 975);
  return 0;
}

template <bool BF, bool ISO, bool UVA>
u32 progDup(Vu1Run& run) {
  const Consts c = readConsts(BF, ISO);
  preparePlain(c, run.top, run.itop, &gBatch);
  readUV2(run.top, gBatch.n);
  if (UVA)
    for (u32 i = 0; i < gBatch.n; ++i) transformUV(963, 0, gBatch.u[i], gBatch.v[i]);
  drawTriangles(c, run.top, gBatch);
  vu1_xgkick(960);
  dualPass(c, run.top, UVA);
  vu1_xgkick(957);
  return 0;
}


}  // namespace

// ---------------------------------------------------------------- programs and tables

#define G3PROG(name, pairs) SkyVU1Program name = {#name, pairs, 0, 0}
G3PROG(G3_GenericPER, 900);
G3PROG(G3_BFGenericPER, 900);
G3PROG(G3_GenericISO, 900);
G3PROG(G3_BFGenericISO, 900);
G3PROG(G3_GenLinePER, 500);
G3PROG(G3_GenLineISO, 500);
G3PROG(G3_SkinGenericPER, 1100);
G3PROG(G3_SkinBFGenericPER, 1100);
G3PROG(G3_SkinGenericISO, 1100);
G3PROG(G3_SkinBFGenericISO, 1100);
G3PROG(G3_SkinGenLinePER, 700);
G3PROG(G3_SkinGenLineISO, 700);
G3PROG(G3_DMorphPER, 1000);
G3PROG(G3_BFDMorphPER, 1000);
G3PROG(G3_DMorphISO, 1000);
G3PROG(G3_BFDMorphISO, 1000);
G3PROG(G3_UvaPER, 950);
G3PROG(G3_BFUvaPER, 950);
G3PROG(G3_UvaISO, 950);
G3PROG(G3_BFUvaISO, 950);
G3PROG(G3_EmbGenericPER, 1000);
G3PROG(G3_EmbBFGenericPER, 1000);
G3PROG(G3_EmbGenericISO, 1000);
G3PROG(G3_EmbBFGenericISO, 1000);
G3PROG(G3_GemGenericPER, 1000);
G3PROG(G3_GemBFGenericPER, 1000);
G3PROG(G3_GemGenericISO, 1000);
G3PROG(G3_GemBFGenericISO, 1000);
G3PROG(G3_BemGenericPER, 1100);
G3PROG(G3_BemBFGenericPER, 1100);
G3PROG(G3_BemGenericISO, 1100);
G3PROG(G3_BemBFGenericISO, 1100);
G3PROG(G3_DupGenericPER, 1000);
G3PROG(G3_DupBFGenericPER, 1000);
G3PROG(G3_DupGenericISO, 1000);
G3PROG(G3_DupBFGenericISO, 1000);
G3PROG(G3_DupUvaPER, 1050);
G3PROG(G3_DupBFUvaPER, 1050);
G3PROG(G3_DupUvaISO, 1050);
G3PROG(G3_DupBFUvaISO, 1050);
G3PROG(nullTransform, 16);
G3PROG(G3x_ClonePER, 700);
G3PROG(G3x_BFClonePER, 700);
G3PROG(G3x_CloneISO, 700);
G3PROG(G3x_BFCloneISO, 700);
// Per-target routines load at 0x7C0, above every main program.
SkyVU1Program MTC_nullTransform = {"MTC_nullTransform", 8, 0, 0x7C0};
SkyVU1Program MTC_DMorphP = {"MTC_DMorphP", 40, 0, 0x7C0};
SkyVU1Program MTC_DMorphPN = {"MTC_DMorphPN", 48, 0, 0x7C0};
SkyVU1Program MTC_DMorphPUvN = {"MTC_DMorphPUvN", 56, 0, 0x7C0};
SkyVU1Program MTC_DMorphPUvCN = {"MTC_DMorphPUvCN", 60, 0, 0x7C0};
#undef G3PROG

SkyVU1Program* const skyVU1NullTransforms[32] = {
    &nullTransform, &nullTransform, &nullTransform, &nullTransform, &nullTransform, &nullTransform, &nullTransform,
    &nullTransform, &nullTransform, &nullTransform, &nullTransform, &nullTransform, &nullTransform, &nullTransform,
    &nullTransform, &nullTransform, &nullTransform, &nullTransform, &nullTransform, &nullTransform, &nullTransform,
    &nullTransform, &nullTransform, &nullTransform, &nullTransform, &nullTransform, &nullTransform, &nullTransform,
    &nullTransform, &nullTransform, &nullTransform, &nullTransform};

SkyVU1Program* const rwPDS_G3_Generic_VU1CodeArray[8] = {&G3_GenericPER, &G3_BFGenericPER, &G3_GenericISO,
                                                          &G3_BFGenericISO, &G3_GenLinePER, &G3_GenLinePER,
                                                          &G3_GenLineISO, &G3_GenLineISO};
SkyVU1Program* const rwPDS_G3_Skin_VU1CodeArray[8] = {&G3_SkinGenericPER, &G3_SkinBFGenericPER, &G3_SkinGenericISO,
                                                       &G3_SkinBFGenericISO, &G3_SkinGenLinePER, &G3_SkinGenLinePER,
                                                       &G3_SkinGenLineISO, &G3_SkinGenLineISO};
SkyVU1Program* const rwPDS_G3_DMorph_VU1CodeArray[4] = {&G3_DMorphPER, &G3_BFDMorphPER, &G3_DMorphISO,
                                                         &G3_BFDMorphISO};
// Groups of four per effect type.
SkyVU1Program* const rwPDS_G3_Matfx_VU1CodeArray[28] = {
    &G3_GenericPER,    &G3_BFGenericPER,    &G3_GenericISO,    &G3_BFGenericISO,     // none
    &G3_EmbGenericPER, &G3_EmbBFGenericPER, &G3_EmbGenericISO, &G3_EmbBFGenericISO,  // bump
    &G3_GemGenericPER, &G3_GemBFGenericPER, &G3_GemGenericISO, &G3_GemBFGenericISO,  // environment
    &G3_BemGenericPER, &G3_BemBFGenericPER, &G3_BemGenericISO, &G3_BemBFGenericISO,  // bump and environment
    &G3_DupGenericPER, &G3_DupBFGenericPER, &G3_DupGenericISO, &G3_DupBFGenericISO,  // dual pass
    &G3_UvaPER,        &G3_BFUvaPER,        &G3_UvaISO,        &G3_BFUvaISO,         // texture-coordinate transform
    &G3_DupUvaPER,     &G3_DupBFUvaPER,     &G3_DupUvaISO,     &G3_DupBFUvaISO};     // dual with transform

SkyVU1Program* const rwPDS_G3x_Clone_VU1CodeArray[4] = {&G3x_ClonePER, &G3x_BFClonePER, &G3x_CloneISO,
                                                        &G3x_BFCloneISO};

const RpPDSSkyVU1CodeDescriptor rwPDS_G3_Generic_VU1Code = {rwPDS_G3_Generic_VU1CodeArray, 8};
const RpPDSSkyVU1CodeDescriptor rwPDS_G3_Matfx_VU1Code = {rwPDS_G3_Matfx_VU1CodeArray, 28};
const RpPDSSkyVU1CodeDescriptor rwPDS_G3_Skin_VU1Code = {rwPDS_G3_Skin_VU1CodeArray, 8};
const RpPDSSkyVU1CodeDescriptor rwPDS_G3_DMorph_VU1Code = {rwPDS_G3_DMorph_VU1CodeArray, 4};

void skyG3SetScalarPath(bool on) { gLanes = on ? 1 : 16; }
void skyG3SetLanes(u32 lanes) { gLanes = lanes; }

void skyRegisterG3Programs() {
  vu1_register_program("G3_GenericPER", progGeneric<false, false>);
  vu1_register_program("G3_BFGenericPER", progGeneric<true, false>);
  vu1_register_program("G3_GenericISO", progGeneric<false, true>);
  vu1_register_program("G3_BFGenericISO", progGeneric<true, true>);
  vu1_register_program("G3_GenLinePER", progGenLine<false>);
  vu1_register_program("G3_GenLineISO", progGenLine<true>);
  vu1_register_program("G3_SkinGenericPER", progSkin<false, false>);
  vu1_register_program("G3_SkinBFGenericPER", progSkin<true, false>);
  vu1_register_program("G3_SkinGenericISO", progSkin<false, true>);
  vu1_register_program("G3_SkinBFGenericISO", progSkin<true, true>);
  vu1_register_program("G3_SkinGenLinePER", progSkinLine<false>);
  vu1_register_program("G3_SkinGenLineISO", progSkinLine<true>);
  vu1_register_program("G3_DMorphPER", progDMorph<false, false>);
  vu1_register_program("G3_BFDMorphPER", progDMorph<true, false>);
  vu1_register_program("G3_DMorphISO", progDMorph<false, true>);
  vu1_register_program("G3_BFDMorphISO", progDMorph<true, true>);
  vu1_register_program("G3_UvaPER", progUva<false, false>);
  vu1_register_program("G3_BFUvaPER", progUva<true, false>);
  vu1_register_program("G3_UvaISO", progUva<false, true>);
  vu1_register_program("G3_BFUvaISO", progUva<true, true>);
  vu1_register_program("G3_EmbGenericPER", progEmb<false, false>);
  vu1_register_program("G3_EmbBFGenericPER", progEmb<true, false>);
  vu1_register_program("G3_EmbGenericISO", progEmb<false, true>);
  vu1_register_program("G3_EmbBFGenericISO", progEmb<true, true>);
  vu1_register_program("G3_GemGenericPER", progGem<false, false>);
  vu1_register_program("G3_GemBFGenericPER", progGem<true, false>);
  vu1_register_program("G3_GemGenericISO", progGem<false, true>);
  vu1_register_program("G3_GemBFGenericISO", progGem<true, true>);
  vu1_register_program("G3_BemGenericPER", progBem<false, false>);
  vu1_register_program("G3_BemBFGenericPER", progBem<true, false>);
  vu1_register_program("G3_BemGenericISO", progBem<false, true>);
  vu1_register_program("G3_BemBFGenericISO", progBem<true, true>);
  vu1_register_program("G3_DupGenericPER", progDup<false, false, false>);
  vu1_register_program("G3_DupBFGenericPER", progDup<true, false, false>);
  vu1_register_program("G3_DupGenericISO", progDup<false, true, false>);
  vu1_register_program("G3_DupBFGenericISO", progDup<true, true, false>);
  vu1_register_program("G3_DupUvaPER", progDup<false, false, true>);
  vu1_register_program("G3_DupBFUvaPER", progDup<true, false, true>);
  vu1_register_program("G3_DupUvaISO", progDup<false, true, true>);
  vu1_register_program("G3_DupBFUvaISO", progDup<true, true, true>);
  vu1_register_program("nullTransform", progNull);
  vu1_register_program("G3x_ClonePER", progClone<false, false>);
  vu1_register_program("G3x_BFClonePER", progClone<true, false>);
  vu1_register_program("G3x_CloneISO", progClone<false, true>);
  vu1_register_program("G3x_BFCloneISO", progClone<true, true>);
  vu1_register_program("MTC_nullTransform", progNull);
  vu1_register_program("MTC_DMorphP", progMTC<false, false, false>);
  vu1_register_program("MTC_DMorphPN", progMTC<false, false, true>);
  vu1_register_program("MTC_DMorphPUvN", progMTC<true, false, true>);
  vu1_register_program("MTC_DMorphPUvCN", progMTC<true, true, true>);
}
