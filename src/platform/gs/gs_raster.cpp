// The rasteriser: points, lines, triangles and sprites through the GS pixel pipeline (texture
// mapping, fog, alpha test, destination alpha test, depth test, alpha blending, dithering, colour
// clamp, frame and depth masks).
//
// Coordinates are 12.4 fixed point with the XYOFFSET taken off. Pixel (i, j) is sampled at (i, j)
// exactly; a triangle covers it when the sample lies inside, with a top-left rule (left and top edges
// inclusive, right and bottom edges exclusive), decided in exact integer arithmetic per row. Colours
// step in 16.16 fixed point, depth in doubles, texture coordinates in floats, all evaluated the same
// way every run, so a frame is reproducible bit for bit.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>  // the AVX2 loops, compiled for that target alone
#endif

#include "platform/gs/gs_internal.h"

namespace gsi {
namespace {

// ---------------------------------------------------------------------------------------------------
// Decoded textures: texels of a mip level turned into 32-bit colours (through the CLUT and TEXA) in a
// linear array, tile by tile as primitives need them. An entry stays valid until a write touches one
// of the pages it was decoded from.

constexpr u32 kTile = 32;

struct TexEntry {
  u32 tbp = 0, tbw = 0, psm = 0, w = 0, h = 0;
  u64 cl_key = 0;   // CLUT contents (hash) and CSA/CPSM, for indexed formats
  std::vector<u16> clut;  // the CLUT buffer the texels were decoded with (indexed formats)
  u64 texa = 0;     // for the 16- and 24-bit formats
  std::vector<u32> texels;
  std::vector<u8> tile_ok;
  u32 tiles_x = 0;
  std::vector<u16> pages;
  std::vector<u32> pal;  // indexed formats: the CLUT colours, decoded once
  u64 stamp = 0;
  u64 used = 0;
};

std::vector<TexEntry> g_tex;
u64 g_tex_clock = 0;
constexpr size_t kMaxTex = 48;
constexpr size_t kMaxTexTexels = size_t(16) << 20;  // 64 MB of decoded texels at most
size_t g_tex_texels = 0;

bool indexed(u32 psm) {
  return psm == GS_PSMT8 || psm == GS_PSMT8H || psm == GS_PSMT4 || psm == GS_PSMT4HL || psm == GS_PSMT4HH;
}

void entry_pages(TexEntry& e) {
  u32 pw, ph;
  gs_psm_page_size(e.psm, &pw, &ph);
  u32 ppr = (pw == 128) ? (e.tbw >> 1) : e.tbw;
  u32 nx = (e.w + pw - 1) / pw, ny = (e.h + ph - 1) / ph;
  u32 extra = (e.tbp & 31) ? 1 : 0;
  std::vector<u8> seen(512, 0);
  for (u32 py = 0; py < ny; ++py)
    for (u32 px = 0; px < nx + extra; ++px) {
      u32 p = (e.tbp / 32 + py * ppr + px) & 511;
      if (!seen[p]) {
        seen[p] = 1;
        e.pages.push_back(u16(p));
      }
    }
}

// Programs reload the CLUT with every texture they bind; decoded texels are kept by the CLUT's
// contents, so reloading the same colours does not decode the texture again.
u64 g_clut_hash = 0, g_clut_hash_gen = 0;

u64 clut_hash() {
  if (g_clut_hash_gen != g.clut_gen) {
    u64 h = 1469598103934665603ull;
    for (u16 c : g.clut) h = (h ^ c) * 1099511628211ull;
    g_clut_hash = h;
    g_clut_hash_gen = g.clut_gen;
  }
  return g_clut_hash;
}

// Page marks of drawn primitives wait here, one rectangle for the frame buffer and one for the depth
// buffer, each growing to cover the primitives drawn into it, until a texture look-up needs the page
// generations: a frame of small primitives then marks its buffers a few times instead of twice per
// primitive. Covering more pages than were written only costs a texture decode; every written page
// is still marked before any look-up.
struct LaterMark {
  bool on = false;
  u64 buffer = 0;  // psm | bp << 8 | bw << 32
  s32 x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
LaterMark g_later[2];  // frame, depth

void flush_mark(LaterMark& m) {
  if (!m.on) return;
  m.on = false;
  mark_rect(u32(m.buffer & 0xFF), u32(m.buffer >> 8) & 0xFFFFFF, u32(m.buffer >> 32), m.x0, m.y0, m.x1, m.y1);
}

inline void mark_later(LaterMark& m, u32 psm, u32 bp, u32 bw, s32 x0, s32 y0, s32 x1, s32 y1) {
  const u64 buffer = u64(psm) | u64(bp) << 8 | u64(bw) << 32;
  if (m.on && m.buffer == buffer) {
    m.x0 = std::min(m.x0, x0);
    m.y0 = std::min(m.y0, y0);
    m.x1 = std::max(m.x1, x1);
    m.y1 = std::max(m.y1, y1);
    return;
  }
  flush_mark(m);
  m = LaterMark{true, buffer, x0, y0, x1, y1};
}

TexEntry* tex_lookup(u32 tbp, u32 tbw, u32 psm, u32 w, u32 h, u64 tex0) {
  for (LaterMark& m : g_later) flush_mark(m);
  u64 cl_key = 0, texa = 0;
  bool ind = indexed(psm);
  if (ind) {
    u32 cpsm = bits(tex0, 51, 4);
    cl_key = (clut_hash() << 16) ^ ((u64(cpsm) << 8) | bits(tex0, 56, 5));
    if (cpsm != GS_PSMCT32) texa = g.texa & 0xFF000080FFull;
  } else if (psm != GS_PSMCT32 && psm != GS_PSMZ32) {
    texa = g.texa & 0xFF000080FFull;
  }
  ++g_tex_clock;
  TexEntry* hit = nullptr;
  for (auto& e : g_tex)
    if (e.tbp == tbp && e.tbw == tbw && e.psm == psm && e.w == w && e.h == h && e.cl_key == cl_key &&
        e.texa == texa && (!ind || std::memcmp(e.clut.data(), g.clut, sizeof g.clut) == 0)) {
      hit = &e;
      break;
    }
  if (!hit) {
    while (!g_tex.empty() && (g_tex.size() >= kMaxTex || g_tex_texels + size_t(w) * h > kMaxTexTexels)) {
      auto oldest = std::min_element(g_tex.begin(), g_tex.end(),
                                     [](const TexEntry& a, const TexEntry& b) { return a.used < b.used; });
      g_tex_texels -= oldest->texels.size();
      g_tex.erase(oldest);
    }
    g_tex.emplace_back();
    hit = &g_tex.back();
    hit->tbp = tbp;
    hit->tbw = tbw;
    hit->psm = psm;
    hit->w = w;
    hit->h = h;
    hit->cl_key = cl_key;
    hit->texa = texa;
    hit->texels.assign(size_t(w) * h, 0);
    g_tex_texels += hit->texels.size();
    if (ind) {
      hit->clut.assign(g.clut, g.clut + 512);
      u32 n = (psm == GS_PSMT8 || psm == GS_PSMT8H) ? 256 : 16;
      hit->pal.resize(n);
      for (u32 i = 0; i < n; ++i) hit->pal[i] = decode_texel(psm, i, tex0, g.texa);
    }
    hit->tiles_x = (w + kTile - 1) / kTile;
    hit->tile_ok.assign(size_t(hit->tiles_x) * ((h + kTile - 1) / kTile), 0);
    entry_pages(*hit);
    hit->stamp = mem_gen;
  }
  hit->used = g_tex_clock;
  if (hit->stamp != mem_gen) {
    for (u16 p : hit->pages)
      if (page_gen[p] > hit->stamp) {
        std::fill(hit->tile_ok.begin(), hit->tile_ok.end(), 0);
        break;
      }
    hit->stamp = mem_gen;
  }
  return hit;
}

void tex_decode_tile(TexEntry& e, u32 tx, u32 ty, u64 tex0) {
  u32 x0 = tx * kTile, y0 = ty * kTile;
  u32 x1 = std::min(e.w, x0 + kTile), y1 = std::min(e.h, y0 + kTile);
  const u32* m32 = reinterpret_cast<const u32*>(mem);
  const u32 bp = e.tbp, bw = e.tbw;
  const u32* pal = e.pal.data();
  for (u32 y = y0; y < y1; ++y) {
    u32* row = &e.texels[size_t(y) * e.w];
    switch (e.psm) {  // the common formats without a call per texel
      case GS_PSMCT32:
        for (u32 x = x0; x < x1; ++x) row[x] = m32[gs_addr_psmct32(bp, bw, x, y)];
        break;
      case GS_PSMT8:
        for (u32 x = x0; x < x1; ++x) row[x] = pal[mem[gs_addr_psmt8(bp, bw, x, y)]];
        break;
      case GS_PSMT4:
        for (u32 x = x0; x < x1; ++x) {
          u32 a = gs_addr_psmt4(bp, bw, x, y);
          row[x] = pal[(mem[a >> 1] >> ((a & 1) * 4)) & 15];
        }
        break;
      case GS_PSMT8H:
        for (u32 x = x0; x < x1; ++x) row[x] = pal[m32[gs_addr_psmct32(bp, bw, x, y)] >> 24];
        break;
      case GS_PSMT4HL:
        for (u32 x = x0; x < x1; ++x) row[x] = pal[(m32[gs_addr_psmct32(bp, bw, x, y)] >> 24) & 15];
        break;
      case GS_PSMT4HH:
        for (u32 x = x0; x < x1; ++x) row[x] = pal[m32[gs_addr_psmct32(bp, bw, x, y)] >> 28];
        break;
      default:
        for (u32 x = x0; x < x1; ++x)
          row[x] = decode_texel(e.psm, gs_read_pixel(mem, e.psm, bp, bw, x, y), tex0, g.texa);
        break;
    }
  }
  e.tile_ok[ty * e.tiles_x + tx] = 1;
}

void tex_ensure(TexEntry& e, s32 u0, s32 v0, s32 u1, s32 v1, u64 tex0) {
  u0 = std::max(u0, 0);
  v0 = std::max(v0, 0);
  u1 = std::min(u1, s32(e.w) - 1);
  v1 = std::min(v1, s32(e.h) - 1);
  if (u1 < u0 || v1 < v0) return;
  for (u32 ty = u32(v0) / kTile; ty <= u32(v1) / kTile; ++ty)
    for (u32 tx = u32(u0) / kTile; tx <= u32(u1) / kTile; ++tx)
      if (!e.tile_ok[ty * e.tiles_x + tx]) tex_decode_tile(e, tx, ty, tex0);
}

// ---------------------------------------------------------------------------------------------------
// Per-primitive set-up.

// Texel coordinate wrapping of one axis, either as a mask ((i & msk) | fix: repeat and region
// repeat) or as a clamp to [lo, hi] (clamp and region clamp).
struct Wrap {
  bool clamp = false;
  s32 msk = 0, fix = 0, lo = 0, hi = 0;
};

struct Level {
  const u32* tex = nullptr;
  u32 w = 1, h = 1;
  s32 minu = 0, maxu = 0, minv = 0, maxv = 0;
  Wrap wu, wv;
};

Wrap make_wrap(u32 mode, s32 size, s32 mn, s32 mx) {
  Wrap w;
  switch (mode) {
    case 0: w.msk = size - 1; break;
    case 1: w.clamp = true; w.lo = 0; w.hi = size - 1; break;
    case 2:
      w.clamp = true;
      w.lo = std::clamp(mn, 0, size - 1);
      w.hi = std::clamp(mx, w.lo, size - 1);
      break;
    default:
      w.msk = mn & (size - 1);
      w.fix = mx & (size - 1);
      break;
  }
  return w;
}

struct Attr;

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
  void (*fast)(const Setup&, s32, s32, s32, Attr, const Attr&) = nullptr;  // lean span loop, if any
  bool quad = false;  // the lean loop may take four pixels at once (frame and depth apart)
};

u64 prim_attr() { return (g.prmodecont & 1) ? g.prim : g.prmode; }

// Texel coordinate bounds of the vertices, for decoding only what a primitive can reach.
void tex_region(const Setup& s, const Vertex* v, int n, bool sprite, s32* u0, s32* v0, s32* u1, s32* v1) {
  f32 umin = 1e30f, umax = -1e30f, vmin = 1e30f, vmax = -1e30f;
  bool whole = false;
  for (int i = 0; i < n; ++i) {
    f32 uu, vv;
    if (s.fst) {
      uu = f32(v[i].u) / 16.0f;
      vv = f32(v[i].v) / 16.0f;
    } else {
      f32 q = sprite ? v[1].q : v[i].q;
      if (!(q > 0.0f) || !std::isfinite(q)) {
        whole = true;
        break;
      }
      uu = v[i].s / q * s.tw;
      vv = v[i].t / q * s.th;
      if (!std::isfinite(uu) || !std::isfinite(vv) || std::fabs(uu) > 1e6f || std::fabs(vv) > 1e6f) {
        whole = true;
        break;
      }
    }
    umin = std::min(umin, uu);
    umax = std::max(umax, uu);
    vmin = std::min(vmin, vv);
    vmax = std::max(vmax, vv);
  }
  if (whole) {
    *u0 = *v0 = -100000;
    *u1 = *v1 = 100000;
    return;
  }
  *u0 = s32(std::floor(umin)) - 1;
  *u1 = s32(std::floor(umax)) + 1;
  *v0 = s32(std::floor(vmin)) - 1;
  *v1 = s32(std::floor(vmax)) + 1;
}

void axis_range(u32 mode, s32 size, s32 mn, s32 mx, s32* a, s32* b) {
  switch (mode) {
    case 0:  // repeat
      if (*a < 0 || *b >= size) {
        *a = 0;
        *b = size - 1;
      }
      break;
    case 1:
      *a = std::clamp(*a, 0, size - 1);
      *b = std::clamp(*b, 0, size - 1);
      break;
    case 2:
      *a = std::clamp(*a, mn, mx);
      *b = std::clamp(*b, mn, mx);
      break;
    default:
      *a = 0;
      *b = size - 1;
      break;
  }
}

u32 span_key(const Setup& s);
using SpanFn = void (*)(const Setup&, s32, s32, s32, Attr, const Attr&);
SpanFn fast_span_for(const Setup& s);
bool frame_apart_from_depth(const Setup& s);

bool make_setup(Setup& s, const Vertex* v, int n, bool sprite = false) {
  u64 attr = prim_attr();
  const Context& c = g.ctx[bits(attr, 9, 1)];
  s.gouraud = bits(attr, 3, 1);
  // Frame.
  s.fpsm = bits(c.frame, 24, 6);
  s.fbp = bits(c.frame, 0, 9) * 32;
  s.fbw = bits(c.frame, 16, 6);
  s.fbmsk = u32(c.frame >> 32);
  switch (s.fpsm) {
    case GS_PSMCT32: case GS_PSMCT24: case GS_PSMCT16: case GS_PSMCT16S:
    case GS_PSMZ32: case GS_PSMZ24: case GS_PSMZ16: case GS_PSMZ16S: break;
    default: return false;
  }
  if (gs_psm_bits(s.fpsm) == 24) s.fbmsk |= 0xFF000000u;
  // Depth.
  u32 zte = bits(c.test, 16, 1);
  s.ztst = zte ? bits(c.test, 17, 2) : 1;
  if (s.ztst == 0) return false;  // NEVER: nothing passes
  s.zpsm = 0x30 | bits(c.zbuf, 24, 4);
  s.zbp = bits(c.zbuf, 0, 9) * 32;
  s.zbw = s.fbw;
  s.zread = s.ztst >= 2;
  s.zwrite = !bits(c.zbuf, 32, 1);
  if (!gs_psm_valid(s.zpsm)) s.zread = s.zwrite = false;
  s.zmax = gs_psm_bits(s.zpsm) == 32 ? 0xFFFFFFFFu : gs_psm_bits(s.zpsm) == 24 ? 0xFFFFFFu : 0xFFFFu;
  // Tests.
  s.ate = bits(c.test, 0, 1);
  s.atst = bits(c.test, 1, 3);
  s.aref = bits(c.test, 4, 8);
  s.afail = bits(c.test, 12, 2);
  if (s.ate && s.atst == 1) s.ate = false;
  s.date = bits(c.test, 14, 1);
  s.datm = bits(c.test, 15, 1);
  // Blending.
  s.abe = bits(attr, 6, 1);
  s.pabe = g.pabe & 1;
  s.ba = bits(c.alpha, 0, 2);
  s.bb = bits(c.alpha, 2, 2);
  s.bc = bits(c.alpha, 4, 2);
  s.bd = bits(c.alpha, 6, 2);
  s.fix = bits(c.alpha, 32, 8);
  s.fba = (c.fba & 1) ? 0x80 : 0;
  // Fog.
  s.fge = bits(attr, 5, 1);
  s.fcr = s32(bits(g.fogcol, 0, 8));
  s.fcg = s32(bits(g.fogcol, 8, 8));
  s.fcb = s32(bits(g.fogcol, 16, 8));
  // Output.
  s.dither = (g.dthe & 1) && gs_psm_bits(s.fpsm) == 16;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      u32 d = bits(g.dimx, u32(y * 16 + x * 4), 3);
      s.dm[y][x] = s8(d & 4 ? s32(d) - 8 : s32(d));
    }
  s.colclamp = g.colclamp & 1;
  s.sx0 = s32(bits(c.scissor, 0, 11));
  s.sx1 = s32(bits(c.scissor, 16, 11));
  s.sy0 = s32(bits(c.scissor, 32, 11));
  s.sy1 = s32(bits(c.scissor, 48, 11));
  s.scanmsk = bits(g.scanmsk, 0, 2);
  // Texture.
  s.tme = bits(attr, 4, 1);
  if (s.tme) {
    u64 t0 = c.tex0;
    s.fst = bits(attr, 8, 1);
    s.tcc = bits(t0, 34, 1);
    s.tfx = bits(t0, 35, 2);
    u32 psm = bits(t0, 20, 6);
    if (!gs_psm_valid(psm)) return false;
    u32 tw = std::min(bits(t0, 26, 4), 10u), th = std::min(bits(t0, 30, 4), 10u);
    s.tw = f32(1u << tw);
    s.th = f32(1u << th);
    s.wms = bits(c.clamp, 0, 2);
    s.wmt = bits(c.clamp, 2, 2);
    s32 minu = s32(bits(c.clamp, 4, 10)), maxu = s32(bits(c.clamp, 14, 10));
    s32 minv = s32(bits(c.clamp, 24, 10)), maxv = s32(bits(c.clamp, 34, 10));
    u64 t1 = c.tex1;
    s.mxl = std::min(bits(t1, 2, 3), 6u);
    s.mmag = bits(t1, 5, 1);
    s.mmin = bits(t1, 6, 3);
    u32 lcm = bits(t1, 0, 1);
    s32 k = s32(bits(t1, 32, 12));
    if (k & 0x800) k -= 0x1000;
    s.lod_k = f32(k) / 16.0f;
    s.lod_l = f32(1u << bits(t1, 19, 2));
    s.lod = s.lod_k;
    bool mip = s.mmin >= 2 && s.mxl > 0;
    if (!mip) s.mxl = 0;
    // Without mip levels the LOD only picks between the two filters; when they agree it is moot.
    s.lod_const = lcm || s.fst || (!mip && s.mmag == (s.mmin & 1));
    s.simple = s.lod_const && (!mip || s.lod <= 0.0f);
    s32 ru0, rv0, ru1, rv1;
    tex_region(s, v, n, sprite, &ru0, &rv0, &ru1, &rv1);
    for (u32 l = 0; l <= s.mxl; ++l) {
      u32 tbp, tbw;
      if (l == 0) {
        tbp = bits(t0, 0, 14);
        tbw = bits(t0, 14, 6);
      } else {
        u64 m = l <= 3 ? c.miptbp1 : c.miptbp2;
        u32 i = (l - 1) % 3;
        tbp = bits(m, i * 20, 14);
        tbw = bits(m, i * 20 + 14, 6);
      }
      Level& L = s.lv[l];
      L.w = std::max(1u, (1u << tw) >> l);
      L.h = std::max(1u, (1u << th) >> l);
      L.minu = minu >> l;
      L.maxu = maxu >> l;
      L.minv = minv >> l;
      L.maxv = maxv >> l;
      L.wu = make_wrap(s.wms, s32(L.w), L.minu, L.maxu);
      L.wv = make_wrap(s.wmt, s32(L.h), L.minv, L.maxv);
      TexEntry* e = tex_lookup(tbp, tbw, psm, L.w, L.h, t0);
      s32 a0 = ru0 >> l, a1 = (ru1 >> l) + 1, b0 = rv0 >> l, b1 = (rv1 >> l) + 1;
      axis_range(s.wms, s32(L.w), L.minu, L.maxu, &a0, &a1);
      axis_range(s.wmt, s32(L.h), L.minv, L.maxv, &b0, &b1);
      tex_ensure(*e, a0, b0, a1, b1, t0);
      L.tex = e->texels.data();
    }
  }
  s.key = span_key(s);
  s.fast = fast_span_for(s);
  s.quad = s.fast && frame_apart_from_depth(s);
  return true;
}

// The set-up of an untextured primitive depends on the registers alone, so a run of primitives under
// the same state (2D lists, clears, boxes) shares one: the registers it was made from are kept and
// compared. Textured primitives decode what their coordinates reach and always get a fresh one, and
// so does every primitive on the reference path, which the reuse is tested against.
struct SetupKey {
  u64 attr, frame, test, zbuf, alpha, fba, scissor, pabe, fogcol, dthe, dimx, colclamp, scanmsk;
};
struct SetupCache {
  bool valid = false, ok = false;
  SetupKey key{};
  Setup s;
};
SetupCache g_setup_cache;

bool same_key(const SetupKey& a, const SetupKey& b) {
  return a.attr == b.attr && a.frame == b.frame && a.test == b.test && a.zbuf == b.zbuf && a.alpha == b.alpha &&
         a.fba == b.fba && a.scissor == b.scissor && a.pabe == b.pabe && a.fogcol == b.fogcol && a.dthe == b.dthe &&
         a.dimx == b.dimx && a.colclamp == b.colclamp && a.scanmsk == b.scanmsk;
}

// The set-up for a triangle, or null when it draws nothing whatever its shape (a frame format the
// GS cannot draw into, depth test NEVER). Valid until the next call.
[[gnu::always_inline]] inline const Setup* setup_for_triangle(const Vertex& a, const Vertex& b, const Vertex& c) {
  const u64 attr = prim_attr();
  if (bits(attr, 4, 1) || reference_path) {
    static Setup fresh;
    fresh = Setup{};
    const Vertex v[3] = {a, b, c};
    return make_setup(fresh, v, 3) ? &fresh : nullptr;
  }
  const Context& x = g.ctx[bits(attr, 9, 1)];
  const SetupKey k{attr,   x.frame,  x.test, x.zbuf, x.alpha,    x.fba,    x.scissor,
                   g.pabe, g.fogcol, g.dthe, g.dimx, g.colclamp, g.scanmsk};
  SetupCache& cache = g_setup_cache;
  if (!cache.valid || !same_key(cache.key, k)) {
    const Vertex v[3] = {a, b, c};
    cache.s = Setup{};
    cache.ok = make_setup(cache.s, v, 3);
    cache.key = k;
    cache.valid = true;
  }
  return cache.ok ? &cache.s : nullptr;
}

// ---------------------------------------------------------------------------------------------------
// Texture sampling.

#define GS_INLINE inline __attribute__((always_inline))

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

// ---------------------------------------------------------------------------------------------------
// Frame and depth buffer access, one row at a time.

struct RowAddr {
  u32 base;         // element index of the page row
  const u16* tab;   // page-local offsets of the row
  u32 page;         // elements per page
  u32 mask;         // element index mask
};

inline RowAddr row_addr(u32 psm, u32 bp, u32 bw, u32 y) {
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

GS_INLINE u32 elem(const RowAddr& r, u32 x) { return (r.base + (x >> 6) * r.page + r.tab[x & 63]) & r.mask; }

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

// ---------------------------------------------------------------------------------------------------
// The span: pixels [x0, x1) of row y, attributes at x0 and their steps per pixel.

struct Attr {
  s32 r, g, b, a, f;  // 16.16
  s64 z;              // 16.16
  f32 s, t, q;        // ST/Q, or texel coordinates when FST
  s64 us, vs;         // FST texel coordinates in 32.32 fixed point
};

// a + d * k with wrapping arithmetic.
GS_INLINE s32 wmad(s32 a, s32 d, s32 k) { return s32(u32(a) + u32(d) * u32(k)); }
GS_INLINE s64 wmad(s64 a, s64 d, s32 k) { return s64(u64(a) + u64(d) * u64(s64(k))); }

GS_INLINE s32 clamp255(s32 v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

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

// Writes a depth value that passed: a 32-bit or 24-bit buffer keeps the bits above its range (zmax
// is the format's mask), a 16-bit buffer takes the low half.
[[gnu::always_inline]] inline void store_z(u32* m32, u16* m16, u32 zi, u32 z, bool z32b, u32 zmax) {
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

template <u32 K, u32 T>
void span(const Setup& sp, s32 y, s32 x0, s32 x1, Attr a, const Attr& dp) {
  // Local copies: the pixel stores below could otherwise alias every field read in the loop.
  const Setup s = sp;
  const Attr d = dp;
  constexpr bool TME = T != T_NONE, ZREAD = K & K_ZREAD, ZWRITE = K & K_ZWRITE, ABE = K & K_ABE,
                 EXTRA = K & K_EXTRA;
  constexpr bool UV = T == T_UV_POINT || T == T_UV_LINEAR, LIN = T == T_UV_LINEAR || T == T_ST_LINEAR;
  const bool FB16 = gs_psm_bits(s.fpsm) == 16;
  if (!clip_span(s, x0, x1, a, d)) return;
  const bool z32b = gs_psm_bits(s.zpsm) != 16;
  const bool fb24 = gs_psm_bits(s.fpsm) == 24;
  const u32 zmax = s.zmax;
  const s64 zmaxf = s64(zmax) << 16;
  const RowAddr fr = row_addr(s.fpsm, s.fbp, s.fbw, u32(y));
  RowAddr zr{};
  if (ZREAD || ZWRITE) zr = row_addr(s.zpsm, s.zbp, s.zbw, u32(y));
  u32* const m32 = reinterpret_cast<u32*>(mem);
  u16* const m16 = reinterpret_cast<u16*>(mem);
  const s8* dmrow = s.dm[y & 3];
  const f32 s0 = a.s, t0 = a.t, q0 = a.q;
  const u32 fbmsk = s.fbmsk;
  const u32 fbmsk16 = ((fbmsk >> 3) & 0x1F) | ((fbmsk >> 11) & 0x1F) << 5 | ((fbmsk >> 19) & 0x1F) << 10 |
                      ((fbmsk >> 31) & 1) << 15;
  const bool blend44 = s.ba == 0 && s.bb == 1 && s.bc == 0 && s.bd == 1;
  s32 r = a.r, gg = a.g, b = a.b, al = a.a, f = a.f;
  s64 zf = a.z;
  // UV coordinates are linear on the screen: they step in 32.32 fixed point.
  s64 us = a.us, vs = a.vs;
  const s64 dus = d.us, dvs = d.vs;
  // Steps wrap instead of overflowing: only degenerate primitives (gradients of more than the whole
  // range per pixel) can get there, and they stay harmless.
  for (s32 x = x0; x < x1; ++x, r = wmad(r, d.r, 1), gg = wmad(gg, d.g, 1), b = wmad(b, d.b, 1),
           al = wmad(al, d.a, 1), f = wmad(f, d.f, 1), zf = wmad(zf, d.z, 1), us = wmad(us, dus, 1),
           vs = wmad(vs, dvs, 1)) {
    const s32 k = x - x0;
    u32 z = zf <= 0 ? 0u : zf >= zmaxf ? zmax : u32(zf >> 16);
    u32 zi = 0;
    if constexpr (ZREAD || ZWRITE) zi = elem(zr, u32(x));
    if constexpr (ZREAD) {
      u32 zd = z32b ? (m32[zi] & zmax) : m16[zi];
      if (s.ztst == 2 ? z < zd : z <= zd) continue;
    }
    s32 cr = clamp255(r >> 16), cg = clamp255(gg >> 16), cb = clamp255(b >> 16), ca = clamp255(al >> 16);
    if constexpr (TME) {
      u32 tx;
      if constexpr (UV) {
        const s32 uf = s32(us >> 16), vf = s32(vs >> 16);
        tx = s.simple ? sample_level(s.lv[0], uf, vf, LIN, 0) : sample(s, uf, vf, s.lod);
      } else {
        f32 qq = q0 + d.q * f32(k);
        f32 iq = 1.0f / qq;
        s32 su = to_fixed((s0 + d.s * f32(k)) * iq * s.tw), sv = to_fixed((t0 + d.t * f32(k)) * iq * s.th);
        if (s.simple)
          tx = sample_level(s.lv[0], su, sv, LIN, 0);
        else
          tx = sample(s, su, sv, s.lod_const ? s.lod : -std::log2(std::fabs(qq)) * s.lod_l + s.lod_k);
      }
      s32 tr = s32(tx & 0xFF), tg = s32((tx >> 8) & 0xFF), tb = s32((tx >> 16) & 0xFF), ta = s32(tx >> 24);
      switch (s.tfx) {
        case 0:  // modulate
          cr = std::min((tr * cr) >> 7, 255); cg = std::min((tg * cg) >> 7, 255); cb = std::min((tb * cb) >> 7, 255);
          if (s.tcc) ca = std::min((ta * ca) >> 7, 255);
          break;
        case 1:  // decal
          cr = tr; cg = tg; cb = tb;
          if (s.tcc) ca = ta;
          break;
        case 2:  // highlight
          cr = std::min(((tr * cr) >> 7) + ca, 255); cg = std::min(((tg * cg) >> 7) + ca, 255);
          cb = std::min(((tb * cb) >> 7) + ca, 255);
          if (s.tcc) ca = std::min(ta + ca, 255);
          break;
        default:  // highlight 2
          cr = std::min(((tr * cr) >> 7) + ca, 255); cg = std::min(((tg * cg) >> 7) + ca, 255);
          cb = std::min(((tb * cb) >> 7) + ca, 255);
          if (s.tcc) ca = ta;
          break;
      }
    }
    bool fb_write = true, z_write = ZWRITE;
    u32 fmask = fbmsk;
    if constexpr (EXTRA) {
      if (s.fge) {
        s32 fc = clamp255(f >> 16);
        cr = (fc * cr + (255 - fc) * s.fcr) >> 8;
        cg = (fc * cg + (255 - fc) * s.fcg) >> 8;
        cb = (fc * cb + (255 - fc) * s.fcb) >> 8;
      }
      if (s.ate) {
        bool pass;
        s32 ar = s32(s.aref);
        switch (s.atst) {
          case 0: pass = false; break;
          case 2: pass = ca < ar; break;
          case 3: pass = ca <= ar; break;
          case 4: pass = ca == ar; break;
          case 5: pass = ca >= ar; break;
          case 6: pass = ca > ar; break;
          case 7: pass = ca != ar; break;
          default: pass = true; break;
        }
        if (!pass) {
          switch (s.afail) {
            case 0: continue;                                // KEEP
            case 1: z_write = false; break;                  // FB_ONLY
            case 2: fb_write = false; break;                 // ZB_ONLY
            default: fmask |= FB16 ? 0x80000000u : 0xFF000000u; z_write = false; break;  // RGB_ONLY
          }
        }
      }
    }
    if (fb_write) {
      const u32 fi = elem(fr, u32(x));
      u32 dst = 0;
      if constexpr (ABE || EXTRA) dst = FB16 ? m16[fi] : m32[fi];
      if constexpr (EXTRA) {
        if (s.date) {
          u32 msb = FB16 ? (dst >> 15) : fb24 ? 0 : (dst >> 31);
          if (msb != u32(s.datm)) continue;
        }
      }
      if constexpr (ABE) {
        if (!EXTRA || !(s.pabe && !(ca & 0x80))) {
          s32 dr, dg, db, da;
          if (FB16) {
            dr = s32((dst & 0x1F) << 3); dg = s32(((dst >> 5) & 0x1F) << 3); db = s32(((dst >> 10) & 0x1F) << 3);
            da = (dst & 0x8000) ? 0x80 : 0;
          } else {
            dr = s32(dst & 0xFF); dg = s32((dst >> 8) & 0xFF); db = s32((dst >> 16) & 0xFF);
            da = fb24 ? 0x80 : s32(dst >> 24);
          }
          if (blend44) {
            cr = (((cr - dr) * ca) >> 7) + dr;
            cg = (((cg - dg) * ca) >> 7) + dg;
            cb = (((cb - db) * ca) >> 7) + db;
          } else {
            s32 c = s.bc == 0 ? ca : s.bc == 1 ? da : s32(s.fix);
            s32 A0 = s.ba == 0 ? cr : s.ba == 1 ? dr : 0, B0 = s.bb == 0 ? cr : s.bb == 1 ? dr : 0;
            s32 D0 = s.bd == 0 ? cr : s.bd == 1 ? dr : 0;
            s32 A1 = s.ba == 0 ? cg : s.ba == 1 ? dg : 0, B1 = s.bb == 0 ? cg : s.bb == 1 ? dg : 0;
            s32 D1 = s.bd == 0 ? cg : s.bd == 1 ? dg : 0;
            s32 A2 = s.ba == 0 ? cb : s.ba == 1 ? db : 0, B2 = s.bb == 0 ? cb : s.bb == 1 ? db : 0;
            s32 D2 = s.bd == 0 ? cb : s.bd == 1 ? db : 0;
            cr = (((A0 - B0) * c) >> 7) + D0;
            cg = (((A1 - B1) * c) >> 7) + D1;
            cb = (((A2 - B2) * c) >> 7) + D2;
          }
          if (!EXTRA || s.colclamp) {
            cr = clamp255(cr); cg = clamp255(cg); cb = clamp255(cb);
          }
        }
      }
      if constexpr (EXTRA) {
        if (s.dither) {
          s32 dv = dmrow[x & 3];
          cr += dv; cg += dv; cb += dv;
        }
        if (s.colclamp) {
          cr = clamp255(cr); cg = clamp255(cg); cb = clamp255(cb);
        } else {
          cr &= 0xFF; cg &= 0xFF; cb &= 0xFF;
        }
      }
      u32 oa = u32(ca);
      if constexpr (EXTRA) oa |= s.fba;
      if (FB16) {
        u32 px = u32(cr >> 3) | u32(cg >> 3) << 5 | u32(cb >> 3) << 10 | ((oa & 0x80) ? 0x8000u : 0u);
        if constexpr (EXTRA || ABE) {
          u32 m = EXTRA ? (fmask == fbmsk ? fbmsk16
                                           : (fbmsk16 | 0x8000u))
                        : 0u;
          m16[fi] = u16((px & ~m) | (dst & m));
        } else {
          m16[fi] = u16(px);
        }
      } else {
        u32 px = u32(cr) | u32(cg) << 8 | u32(cb) << 16 | (oa & 0xFF) << 24;
        if constexpr (EXTRA) {
          m32[fi] = (px & ~fmask) | (dst & fmask);
        } else if (fb24) {
          m32[fi] = (m32[fi] & 0xFF000000u) | (px & 0xFFFFFFu);
        } else {
          m32[fi] = px;
        }
      }
    }
    if constexpr (ZWRITE) {
      if (z_write) store_z(m32, m16, zi, z, z32b, zmax);
    }
  }
}

template <u32 N>
constexpr SpanFn span_at() {
  return &span<N % 16, N / 16>;
}
template <u32... Ns>
constexpr std::array<SpanFn, sizeof...(Ns)> span_table(std::integer_sequence<u32, Ns...>) {
  return {span_at<Ns>()...};
}
constexpr auto kSpans = span_table(std::make_integer_sequence<u32, 16 * T_COUNT>{});

u32 span_key(const Setup& s) {
  u32 k = 0;
  if (s.zread) k |= K_ZREAD;
  if (s.zwrite) k |= K_ZWRITE;
  if (s.abe) k |= K_ABE;
  if (s.ate || s.fge || s.date || s.dither || !s.colclamp || s.pabe || s.fba ||
      (s.fbmsk & (gs_psm_bits(s.fpsm) == 24 ? 0x00FFFFFFu : 0xFFFFFFFFu)))
    k |= K_EXTRA;
  u32 t = T_NONE;
  if (s.tme) {
    // The filter of a constant LOD without mip levels; other cases take the general sampler.
    bool lin = s.lod_const && s.lod > 0.0f ? (s.mmin & 1) : s.mmag;
    t = s.fst ? (lin ? T_UV_LINEAR : T_UV_POINT) : (lin ? T_ST_LINEAR : T_ST_POINT);
  }
  return k + 16 * t;
}

// ---------------------------------------------------------------------------------------------------
// Lean span loops for the common state: a 32-bit frame without mask, fog, destination alpha test,
// dithering, PABE or FBA, and a texture read from one level with one filter. They give exactly the
// pixels of the span loop above (the same arithmetic in the same order), with the per-pixel work cut
// down: the set-up is read once into locals, and perspective texture coordinates are computed four
// pixels at a time.

enum : u32 { F_ZREAD = 1, F_ZWRITE = 2, F_ABE = 4, F_ATE = 8 };

// Texel coordinates (16.16) of pixels k0 .. k0 + n - 1 of an ST/Q span: the division and the
// products of the scalar loop, four lanes at a time.
void st_coords(f32 s0, f32 t0, f32 q0, f32 ds, f32 dt, f32 dq, f32 tw, f32 th, s32 k0, s32 n, s32* su, s32* sv) {
  s32 i = 0;
#if defined(__SSE2__)
  const __m128 vs0 = _mm_set1_ps(s0), vt0 = _mm_set1_ps(t0), vq0 = _mm_set1_ps(q0);
  const __m128 vds = _mm_set1_ps(ds), vdt = _mm_set1_ps(dt), vdq = _mm_set1_ps(dq);
  const __m128 vtw = _mm_set1_ps(tw), vth = _mm_set1_ps(th), one = _mm_set1_ps(1.0f);
  const __m128 scale = _mm_set1_ps(65536.0f), lo = _mm_set1_ps(-1.0e9f), hi = _mm_set1_ps(1.0e9f);
  auto fixed = [&](__m128 x) {  // to_fixed, lane by lane
    __m128 f = _mm_mul_ps(x, scale);
    f = _mm_max_ps(f, lo);  // f > lo ? f : lo (NaN gives lo)
    f = _mm_min_ps(f, hi);  // f < hi ? f : hi
    __m128i t = _mm_cvttps_epi32(f);
    __m128i fix = _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(t), f));
    return _mm_add_epi32(t, fix);  // one less where the truncation went up
  };
  for (; i + 4 <= n; i += 4) {
    const s32 k = k0 + i;
    const __m128 kf = _mm_cvtepi32_ps(_mm_setr_epi32(k, k + 1, k + 2, k + 3));
    const __m128 iq = _mm_div_ps(one, _mm_add_ps(vq0, _mm_mul_ps(vdq, kf)));
    const __m128 u = _mm_mul_ps(_mm_mul_ps(_mm_add_ps(vs0, _mm_mul_ps(vds, kf)), iq), vtw);
    const __m128 v = _mm_mul_ps(_mm_mul_ps(_mm_add_ps(vt0, _mm_mul_ps(vdt, kf)), iq), vth);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(su + i), fixed(u));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(sv + i), fixed(v));
  }
#endif
  for (; i < n; ++i) {
    const s32 k = k0 + i;
    f32 qq = q0 + dq * f32(k);
    f32 iq = 1.0f / qq;
    su[i] = to_fixed((s0 + ds * f32(k)) * iq * tw);
    sv[i] = to_fixed((t0 + dt * f32(k)) * iq * th);
  }
}

// Texels of level 0 for pixels 0 .. n - 1 at (su, sv) (16.16): the arithmetic of sample_level, four
// pixels at a time (a level's width is a power of two, so a row is a shift away).
template <bool LIN>
void sample_row(const Level& L, const s32* su, const s32* sv, s32 n, u32* out) {
  s32 i = 0;
#if defined(__SSE2__)
  const __m128i wshift = _mm_cvtsi32_si128(__builtin_ctz(L.w));
  struct VWrap {
    bool clamp;
    __m128i msk, fix, lo, hi;
  };
  auto vwrap = [](const Wrap& w) {
    return VWrap{w.clamp, _mm_set1_epi32(w.msk), _mm_set1_epi32(w.fix), _mm_set1_epi32(w.lo), _mm_set1_epi32(w.hi)};
  };
  const VWrap wu = vwrap(L.wu), wv = vwrap(L.wv);
  auto wrap4 = [](const VWrap& w, __m128i v) {
    if (!w.clamp) return _mm_or_si128(_mm_and_si128(v, w.msk), w.fix);
    __m128i below = _mm_cmplt_epi32(v, w.lo);
    v = _mm_or_si128(_mm_and_si128(below, w.lo), _mm_andnot_si128(below, v));
    __m128i above = _mm_cmpgt_epi32(v, w.hi);
    return _mm_or_si128(_mm_and_si128(above, w.hi), _mm_andnot_si128(above, v));
  };
  const __m128i one = _mm_set1_epi32(1);
  alignas(16) u32 ia[4], ib[4], ic[4], id[4];
  for (; i + 4 <= n; i += 4) {
    __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(su + i));
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sv + i));
    if constexpr (!LIN) {
      __m128i idx = _mm_add_epi32(_mm_sll_epi32(wrap4(wv, _mm_srai_epi32(v, 16)), wshift), wrap4(wu, _mm_srai_epi32(u, 16)));
      _mm_store_si128(reinterpret_cast<__m128i*>(ia), idx);
      for (int k = 0; k < 4; ++k) out[i + k] = L.tex[ia[k]];
    } else {
      const __m128i half = _mm_set1_epi32(0x8000);
      u = _mm_sub_epi32(u, half);
      v = _mm_sub_epi32(v, half);
      const __m128i iu = _mm_srai_epi32(u, 16), iv = _mm_srai_epi32(v, 16);
      const __m128i ff = _mm_set1_epi32(0xFF);
      const __m128i fu = _mm_and_si128(_mm_srai_epi32(u, 8), ff), fv = _mm_and_si128(_mm_srai_epi32(v, 8), ff);
      const __m128i x0 = wrap4(wu, iu), x1 = wrap4(wu, _mm_add_epi32(iu, one));
      const __m128i r0 = _mm_sll_epi32(wrap4(wv, iv), wshift), r1 = _mm_sll_epi32(wrap4(wv, _mm_add_epi32(iv, one)), wshift);
      _mm_store_si128(reinterpret_cast<__m128i*>(ia), _mm_add_epi32(r0, x0));
      _mm_store_si128(reinterpret_cast<__m128i*>(ib), _mm_add_epi32(r0, x1));
      _mm_store_si128(reinterpret_cast<__m128i*>(ic), _mm_add_epi32(r1, x0));
      _mm_store_si128(reinterpret_cast<__m128i*>(id), _mm_add_epi32(r1, x1));
      const u32* t = L.tex;
      const __m128i z = _mm_setzero_si128();
      // Texels of the four pixels, two pixels to a register in 16-bit lanes.
      const __m128i a = _mm_setr_epi32(s32(t[ia[0]]), s32(t[ia[1]]), s32(t[ia[2]]), s32(t[ia[3]]));
      const __m128i b = _mm_setr_epi32(s32(t[ib[0]]), s32(t[ib[1]]), s32(t[ib[2]]), s32(t[ib[3]]));
      const __m128i c = _mm_setr_epi32(s32(t[ic[0]]), s32(t[ic[1]]), s32(t[ic[2]]), s32(t[ic[3]]));
      const __m128i d = _mm_setr_epi32(s32(t[id[0]]), s32(t[id[1]]), s32(t[id[2]]), s32(t[id[3]]));
      // Weights: each pixel's value in its four lanes.
      const __m128i w16u = _mm_packs_epi32(fu, fu);             // fu0 fu1 fu2 fu3 fu0 fu1 fu2 fu3
      const __m128i w16v = _mm_packs_epi32(fv, fv);
      const __m128i fu01 = _mm_unpacklo_epi16(w16u, w16u);      // fu0 fu0 fu1 fu1 fu2 fu2 fu3 fu3
      const __m128i fv01 = _mm_unpacklo_epi16(w16v, w16v);
      const __m128i wlo_u = _mm_unpacklo_epi32(fu01, fu01), whi_u = _mm_unpackhi_epi32(fu01, fu01);
      const __m128i wlo_v = _mm_unpacklo_epi32(fv01, fv01), whi_v = _mm_unpackhi_epi32(fv01, fv01);
      const __m128i k256 = _mm_set1_epi16(256);
      auto lerp = [&](__m128i p, __m128i q, __m128i w) {
        return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(p, _mm_sub_epi16(k256, w)), _mm_mullo_epi16(q, w)), 8);
      };
      const __m128i top_lo = lerp(_mm_unpacklo_epi8(a, z), _mm_unpacklo_epi8(b, z), wlo_u);
      const __m128i top_hi = lerp(_mm_unpackhi_epi8(a, z), _mm_unpackhi_epi8(b, z), whi_u);
      const __m128i bot_lo = lerp(_mm_unpacklo_epi8(c, z), _mm_unpacklo_epi8(d, z), wlo_u);
      const __m128i bot_hi = lerp(_mm_unpackhi_epi8(c, z), _mm_unpackhi_epi8(d, z), whi_u);
      const __m128i res = _mm_packus_epi16(lerp(top_lo, bot_lo, wlo_v), lerp(top_hi, bot_hi, whi_v));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), res);
    }
  }
#endif
  for (; i < n; ++i) out[i] = sample_level(L, su[i], sv[i], LIN, 0);
}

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

#if defined(__SSE2__)
// clamp255 of four 32-bit lanes: saturate to 16 bits, clamp there, widen again.
GS_INLINE __m128i clamp4(__m128i v) {
  __m128i h = _mm_packs_epi32(v, v);
  h = _mm_min_epi16(_mm_max_epi16(h, _mm_setzero_si128()), _mm_set1_epi16(255));
  return _mm_unpacklo_epi16(h, _mm_setzero_si128());
}
#endif

template <u32 K, u32 T>
void fast_span(const Setup& s, s32 y, s32 x0, s32 x1, Attr a, const Attr& d) {
  constexpr bool TME = T != T_NONE, ZREAD = K & F_ZREAD, ZWRITE = K & F_ZWRITE, ABE = K & F_ABE,
                 ATE = K & F_ATE;
  constexpr bool UV = T == T_UV_POINT || T == T_UV_LINEAR, LIN = T == T_UV_LINEAR || T == T_ST_LINEAR;
  if (!clip_span(s, x0, x1, a, d)) return;
  const bool z32b = gs_psm_bits(s.zpsm) != 16;
  const u32 zmax = s.zmax;
  const s64 zmaxf = s64(zmax) << 16;
  const bool zgreater = s.ztst == 2;
  const RowAddr fr = row_addr(s.fpsm, s.fbp, s.fbw, u32(y));
  RowAddr zr{};
  if (ZREAD || ZWRITE) zr = row_addr(s.zpsm, s.zbp, s.zbw, u32(y));
  u32* const m32 = reinterpret_cast<u32*>(mem);
  u16* const m16 = reinterpret_cast<u16*>(mem);
  const bool blend44 = s.ba == 0 && s.bb == 1 && s.bc == 0 && s.bd == 1;
  const u32 ba = s.ba, bb = s.bb, bc = s.bc, bd = s.bd;
  const s32 bfix = s32(s.fix);
  const u32 atst = s.atst, afail = s.afail;
  const s32 aref = s32(s.aref);
  const u32 tfx = s.tfx;
  const bool tcc = s.tcc;
  const Level lv = s.lv[0];
  const Attr dd = d;
#if defined(__SSE2__)
  auto steps4 = [](s32 dv) { return _mm_setr_epi32(0, dv, s32(u32(dv) * 2), s32(u32(dv) * 3)); };
  const __m128i dr4 = steps4(dd.r), dg4 = steps4(dd.g), db4 = steps4(dd.b), da4 = steps4(dd.a);
  const __m128i ff4 = _mm_set1_epi32(0xFF);
#endif
  s32 r = a.r, gg = a.g, b = a.b, al = a.a;
  s64 zf = a.z, us = a.us, vs = a.vs;
  constexpr s32 kChunk = 64;
  s32 su[kChunk], sv[kChunk];
  u32 texel[kChunk];
  for (s32 c0 = x0; c0 < x1; c0 += kChunk) {
    const s32 c1 = std::min(x1, c0 + kChunk);
    if constexpr (TME) {
      if constexpr (UV) {
        s64 u = us, v = vs;
        for (s32 i = 0; i < c1 - c0; ++i, u = wmad(u, dd.us, 1), v = wmad(v, dd.vs, 1)) {
          su[i] = s32(u >> 16);
          sv[i] = s32(v >> 16);
        }
      } else {
        st_coords(a.s, a.t, a.q, dd.s, dd.t, dd.q, s.tw, s.th, c0 - x0, c1 - c0, su, sv);
      }
      sample_row<LIN>(lv, su, sv, c1 - c0, texel);
    }
    for (s32 x = c0; x < c1; ++x, r = wmad(r, dd.r, 1), gg = wmad(gg, dd.g, 1), b = wmad(b, dd.b, 1),
             al = wmad(al, dd.a, 1), zf = wmad(zf, dd.z, 1), us = wmad(us, dd.us, 1), vs = wmad(vs, dd.vs, 1)) {
#if defined(__SSE2__)
      if (s.quad && c1 - x >= 4) {
        // Four pixels: depth tests first (scalar), colours four lanes at a time, then the writes in
        // pixel order. Reading ahead of the writes is safe: the four frame (and depth) elements of a
        // row differ, and frame and depth do not share memory (s.quad).
        u32 zq[4], ziq[4] = {}, fiq[4], live = 0;
        elem4(fr, u32(x), fiq);
        if constexpr (ZREAD || ZWRITE) elem4(zr, u32(x), ziq);
        s64 zk = zf;
        for (int k = 0; k < 4; ++k, zk = wmad(zk, dd.z, 1)) {
          const u32 z = zk <= 0 ? 0u : zk >= zmaxf ? zmax : u32(zk >> 16);
          zq[k] = z;
          if constexpr (ZREAD) {
            const u32 zd = z32b ? (m32[ziq[k]] & zmax) : m16[ziq[k]];
            if (zgreater ? z < zd : z <= zd) continue;
          }
          live |= 1u << k;
        }
        if (live) {
          __m128i cr = clamp4(_mm_srai_epi32(_mm_add_epi32(_mm_set1_epi32(r), dr4), 16));
          __m128i cg = clamp4(_mm_srai_epi32(_mm_add_epi32(_mm_set1_epi32(gg), dg4), 16));
          __m128i cb = clamp4(_mm_srai_epi32(_mm_add_epi32(_mm_set1_epi32(b), db4), 16));
          __m128i ca = clamp4(_mm_srai_epi32(_mm_add_epi32(_mm_set1_epi32(al), da4), 16));
          if constexpr (TME) {
            const __m128i tx = _mm_loadu_si128(reinterpret_cast<const __m128i*>(texel + (x - c0)));
            const __m128i tr = _mm_and_si128(tx, ff4), tg = _mm_and_si128(_mm_srli_epi32(tx, 8), ff4),
                          tb = _mm_and_si128(_mm_srli_epi32(tx, 16), ff4), ta = _mm_srli_epi32(tx, 24);
            auto modu = [](__m128i t, __m128i c) { return _mm_srai_epi32(_mm_madd_epi16(t, c), 7); };
            switch (tfx) {
              case 0:
                cr = _mm_min_epi16(modu(tr, cr), ff4); cg = _mm_min_epi16(modu(tg, cg), ff4);
                cb = _mm_min_epi16(modu(tb, cb), ff4);
                if (tcc) ca = _mm_min_epi16(modu(ta, ca), ff4);
                break;
              case 1:
                cr = tr; cg = tg; cb = tb;
                if (tcc) ca = ta;
                break;
              case 2:
                cr = _mm_min_epi16(_mm_add_epi32(modu(tr, cr), ca), ff4);
                cg = _mm_min_epi16(_mm_add_epi32(modu(tg, cg), ca), ff4);
                cb = _mm_min_epi16(_mm_add_epi32(modu(tb, cb), ca), ff4);
                if (tcc) ca = _mm_min_epi16(_mm_add_epi32(ta, ca), ff4);
                break;
              default:
                cr = _mm_min_epi16(_mm_add_epi32(modu(tr, cr), ca), ff4);
                cg = _mm_min_epi16(_mm_add_epi32(modu(tg, cg), ca), ff4);
                cb = _mm_min_epi16(_mm_add_epi32(modu(tb, cb), ca), ff4);
                if (tcc) ca = ta;
                break;
            }
          }
          alignas(16) u32 dstq[4] = {}, pxq[4], caq[4];
          if constexpr (ABE || ATE)
            for (int k = 0; k < 4; ++k) dstq[k] = m32[fiq[k]];
          if constexpr (ABE) {
            const __m128i dst = _mm_load_si128(reinterpret_cast<const __m128i*>(dstq));
            const __m128i dr = _mm_and_si128(dst, ff4), dg = _mm_and_si128(_mm_srli_epi32(dst, 8), ff4),
                          db = _mm_and_si128(_mm_srli_epi32(dst, 16), ff4);
            // (A - B) * C >> 7 + D; A - B fits 16 signed bits and C 8 bits, so madd multiplies exactly.
            auto blend = [](__m128i av, __m128i bv, __m128i cv, __m128i dv) {
              return clamp4(_mm_add_epi32(_mm_srai_epi32(_mm_madd_epi16(_mm_sub_epi32(av, bv), cv), 7), dv));
            };
            if (blend44) {
              cr = blend(cr, dr, ca, dr);
              cg = blend(cg, dg, ca, dg);
              cb = blend(cb, db, ca, db);
            } else {
              const __m128i zero = _mm_setzero_si128();
              const __m128i cc = bc == 0 ? ca : bc == 1 ? _mm_srli_epi32(dst, 24) : _mm_set1_epi32(bfix);
              auto pick = [&](u32 sel, __m128i src, __m128i dstc) { return sel == 0 ? src : sel == 1 ? dstc : zero; };
              const __m128i nr = blend(pick(ba, cr, dr), pick(bb, cr, dr), cc, pick(bd, cr, dr));
              const __m128i ng = blend(pick(ba, cg, dg), pick(bb, cg, dg), cc, pick(bd, cg, dg));
              const __m128i nb = blend(pick(ba, cb, db), pick(bb, cb, db), cc, pick(bd, cb, db));
              cr = nr; cg = ng; cb = nb;
            }
          }
          const __m128i px = _mm_or_si128(_mm_or_si128(cr, _mm_slli_epi32(cg, 8)),
                                          _mm_or_si128(_mm_slli_epi32(cb, 16), _mm_slli_epi32(ca, 24)));
          _mm_store_si128(reinterpret_cast<__m128i*>(pxq), px);
          if constexpr (ATE) _mm_store_si128(reinterpret_cast<__m128i*>(caq), ca);
          for (int k = 0; k < 4; ++k) {
            if (!(live >> k & 1)) continue;
            bool fb_write = true, z_write = ZWRITE;
            u32 keep = 0;
            if constexpr (ATE) {
              if (!alpha_pass(atst, s32(caq[k]), aref)) {
                if (afail == 0) continue;
                if (afail == 1) z_write = false;
                else if (afail == 2) fb_write = false;
                else { keep = 0xFF000000u; z_write = false; }
              }
            }
            if (fb_write) m32[fiq[k]] = (pxq[k] & ~keep) | (dstq[k] & keep);
            if constexpr (ZWRITE) {
              if (z_write) store_z(m32, m16, ziq[k], zq[k], z32b, zmax);
            }
          }
        }
        r = wmad(r, dd.r, 3); gg = wmad(gg, dd.g, 3); b = wmad(b, dd.b, 3); al = wmad(al, dd.a, 3);
        zf = wmad(zf, dd.z, 3); us = wmad(us, dd.us, 3); vs = wmad(vs, dd.vs, 3);
        x += 3;
        continue;
      }
#endif
      const u32 z = zf <= 0 ? 0u : zf >= zmaxf ? zmax : u32(zf >> 16);
      u32 zi = 0;
      if constexpr (ZREAD || ZWRITE) zi = elem(zr, u32(x));
      if constexpr (ZREAD) {
        const u32 zd = z32b ? (m32[zi] & zmax) : m16[zi];
        if (zgreater ? z < zd : z <= zd) continue;
      }
      s32 cr = clamp255(r >> 16), cg = clamp255(gg >> 16), cb = clamp255(b >> 16), ca = clamp255(al >> 16);
      if constexpr (TME) {
        const u32 tx = texel[x - c0];
        const s32 tr = s32(tx & 0xFF), tg = s32((tx >> 8) & 0xFF), tb = s32((tx >> 16) & 0xFF), ta = s32(tx >> 24);
        switch (tfx) {
          case 0:
            cr = std::min((tr * cr) >> 7, 255); cg = std::min((tg * cg) >> 7, 255); cb = std::min((tb * cb) >> 7, 255);
            if (tcc) ca = std::min((ta * ca) >> 7, 255);
            break;
          case 1:
            cr = tr; cg = tg; cb = tb;
            if (tcc) ca = ta;
            break;
          case 2:
            cr = std::min(((tr * cr) >> 7) + ca, 255); cg = std::min(((tg * cg) >> 7) + ca, 255);
            cb = std::min(((tb * cb) >> 7) + ca, 255);
            if (tcc) ca = std::min(ta + ca, 255);
            break;
          default:
            cr = std::min(((tr * cr) >> 7) + ca, 255); cg = std::min(((tg * cg) >> 7) + ca, 255);
            cb = std::min(((tb * cb) >> 7) + ca, 255);
            if (tcc) ca = ta;
            break;
        }
      }
      bool fb_write = true, z_write = ZWRITE;
      u32 keep = 0;
      if constexpr (ATE) {
        bool pass;
        switch (atst) {
          case 0: pass = false; break;
          case 2: pass = ca < aref; break;
          case 3: pass = ca <= aref; break;
          case 4: pass = ca == aref; break;
          case 5: pass = ca >= aref; break;
          case 6: pass = ca > aref; break;
          case 7: pass = ca != aref; break;
          default: pass = true; break;
        }
        if (!pass) {
          if (afail == 0) continue;
          if (afail == 1) z_write = false;
          else if (afail == 2) fb_write = false;
          else { keep = 0xFF000000u; z_write = false; }
        }
      }
      if (fb_write) {
        const u32 fi = elem(fr, u32(x));
        u32 dst = 0;
        if constexpr (ABE || ATE) dst = m32[fi];
        if constexpr (ABE) {
          const s32 dr = s32(dst & 0xFF), dg = s32((dst >> 8) & 0xFF), db = s32((dst >> 16) & 0xFF),
                    da = s32(dst >> 24);
          if (blend44) {
            cr = (((cr - dr) * ca) >> 7) + dr;
            cg = (((cg - dg) * ca) >> 7) + dg;
            cb = (((cb - db) * ca) >> 7) + db;
          } else {
            const s32 cc = bc == 0 ? ca : bc == 1 ? da : bfix;
            const s32 A0 = ba == 0 ? cr : ba == 1 ? dr : 0, B0 = bb == 0 ? cr : bb == 1 ? dr : 0;
            const s32 D0 = bd == 0 ? cr : bd == 1 ? dr : 0;
            const s32 A1 = ba == 0 ? cg : ba == 1 ? dg : 0, B1 = bb == 0 ? cg : bb == 1 ? dg : 0;
            const s32 D1 = bd == 0 ? cg : bd == 1 ? dg : 0;
            const s32 A2 = ba == 0 ? cb : ba == 1 ? db : 0, B2 = bb == 0 ? cb : bb == 1 ? db : 0;
            const s32 D2 = bd == 0 ? cb : bd == 1 ? db : 0;
            cr = (((A0 - B0) * cc) >> 7) + D0;
            cg = (((A1 - B1) * cc) >> 7) + D1;
            cb = (((A2 - B2) * cc) >> 7) + D2;
          }
          cr = clamp255(cr); cg = clamp255(cg); cb = clamp255(cb);
        }
        const u32 px = u32(cr) | u32(cg) << 8 | u32(cb) << 16 | (u32(ca) & 0xFF) << 24;
        m32[fi] = (px & ~keep) | (dst & keep);
      }
      if constexpr (ZWRITE) {
        if (z_write) store_z(m32, m16, zi, z, z32b, zmax);
      }
    }
  }
}

template <u32 N>
constexpr SpanFn fast_span_at() {
  return &fast_span<N % 16, N / 16>;
}
template <u32... Ns>
constexpr std::array<SpanFn, sizeof...(Ns)> fast_span_table(std::integer_sequence<u32, Ns...>) {
  return {fast_span_at<Ns>()...};
}
constexpr auto kFastSpans = fast_span_table(std::make_integer_sequence<u32, 16 * T_COUNT>{});

// ---------------------------------------------------------------------------------------------------
// Eight-pixel span loops (AVX2, chosen at run time where the processor has it) for the same state
// as the lean loops; a row whose frame and depth pages share memory goes to the lean loop. They work on
// whole 8 x 2 columns of the 32-bit layouts: a column's 16 words hold pixels 2k and 2k + 1 of its
// even row at words 4k and 4k + 1 and those of its odd row at 4k + 2 and 4k + 3, so the eight
// pixels of a row that an aligned group covers come from two 32-byte loads and go back with two
// stores, the other row's words written back as they were read. Colours live in 16-bit lanes, four
// channels of two pixels to a 128-bit half; every step gives the lean loops' integers and floats.

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define GS_WIDE_SPANS 1
#define GS_AVX2 __attribute__((target("avx2")))
#define GS_AVX2_INLINE inline __attribute__((always_inline, target("avx2")))

// The eight words of one row of a column, in pixel order.
GS_AVX2_INLINE __m256i column_row(__m256i lo, __m256i hi, bool odd) {
  const __m256i q = odd ? _mm256_unpackhi_epi64(lo, hi) : _mm256_unpacklo_epi64(lo, hi);  // 01 45 | 23 67
  return _mm256_permute4x64_epi64(q, 0xD8);
}

// Writes the row back into a column whose two halves were read as lo and hi.
GS_AVX2_INLINE void column_store(u32* col, __m256i lo, __m256i hi, __m256i row, bool odd) {
  const __m256i q = _mm256_permute4x64_epi64(row, 0xD8);  // 01 45 | 23 67
  if (odd) {
    lo = _mm256_blend_epi32(lo, _mm256_unpacklo_epi64(q, q), 0xCC);
    hi = _mm256_blend_epi32(hi, _mm256_unpackhi_epi64(q, q), 0xCC);
  } else {
    lo = _mm256_blend_epi32(lo, q, 0x33);
    hi = _mm256_blend_epi32(hi, _mm256_unpackhi_epi64(q, q), 0x33);
  }
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(col), lo);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(col + 8), hi);
}

// The low words of two registers of four 64-bit lanes holding pixels (0, 1, 4, 5) and (2, 3, 6, 7),
// in pixel order.
GS_AVX2_INLINE __m256i low_words(__m256i a, __m256i b) {
  return _mm256_castps_si256(_mm256_shuffle_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b), 0x88));
}

// The alpha lane of each pixel (16-bit lanes, RGBA) in all four of its lanes.
GS_AVX2_INLINE __m256i alpha16(__m256i c) { return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(c, 0xFF), 0xFF); }

GS_AVX2_INLINE __m256i wrap8(__m256i v, bool clamp, __m256i msk, __m256i fix, __m256i lo, __m256i hi) {
  if (!clamp) return _mm256_or_si256(_mm256_and_si256(v, msk), fix);
  return _mm256_min_epi32(_mm256_max_epi32(v, lo), hi);
}

// to_fixed, lane by lane.
GS_AVX2_INLINE __m256i fixed8(__m256 x) {
  __m256 f = _mm256_mul_ps(x, _mm256_set1_ps(65536.0f));
  f = _mm256_max_ps(f, _mm256_set1_ps(-1.0e9f));  // f > lo ? f : lo (NaN gives lo)
  f = _mm256_min_ps(f, _mm256_set1_ps(1.0e9f));
  const __m256i t = _mm256_cvttps_epi32(f);
  return _mm256_add_epi32(t, _mm256_castps_si256(_mm256_cmp_ps(_mm256_cvtepi32_ps(t), f, _CMP_GT_OQ)));
}

// Texels at eight indices. Plain loads: they beat the gather instructions here. The indices are
// never negative (wrapped or clamped into the level), so they are read unsigned: a lane moved to a
// 32-bit register is then already the 64-bit offset, with no sign extension.
GS_AVX2_INLINE __m256i fetch8(const s32* tex, __m256i idx) {
  alignas(32) u32 ix[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(ix), idx);
  return _mm256_setr_epi32(tex[ix[0]], tex[ix[1]], tex[ix[2]], tex[ix[3]], tex[ix[4]], tex[ix[5]], tex[ix[6]], tex[ix[7]]);
}

// (p (256 - w) + q w) >> 8 in 16-bit lanes; no lane passes 255 x 256.
GS_AVX2_INLINE __m256i lerp16(__m256i p, __m256i q, __m256i w) {
  return _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(p, _mm256_sub_epi16(_mm256_set1_epi16(256), w)),
                                            _mm256_mullo_epi16(q, w)), 8);
}

// Alpha test of eight 32-bit lanes.
GS_AVX2_INLINE __m256i alpha_pass8(u32 atst, __m256i a, __m256i ref) {
  const __m256i ones = _mm256_set1_epi32(-1);
  switch (atst) {
    case 0: return _mm256_setzero_si256();
    case 2: return _mm256_cmpgt_epi32(ref, a);
    case 3: return _mm256_xor_si256(_mm256_cmpgt_epi32(a, ref), ones);
    case 4: return _mm256_cmpeq_epi32(a, ref);
    case 5: return _mm256_xor_si256(_mm256_cmpgt_epi32(ref, a), ones);
    case 6: return _mm256_cmpgt_epi32(a, ref);
    case 7: return _mm256_xor_si256(_mm256_cmpeq_epi32(a, ref), ones);
    default: return ones;
  }
}

// True when pixels [x0, x1) of two rows (elements of fsize and zsize bytes) lie in pages that do not
// share memory.
inline bool rows_apart(const RowAddr& f, u32 fsize, const RowAddr& z, u32 zsize, s32 x0, s32 x1) {
  const u32 pages = u32((x1 - 1) >> 6) - u32(x0 >> 6) + 1;
  const u64 flo = u64((f.base + u32(x0 >> 6) * f.page) & f.mask) * fsize, fhi = flo + u64(pages) * f.page * fsize;
  const u64 zlo = u64((z.base + u32(x0 >> 6) * z.page) & z.mask) * zsize, zhi = zlo + u64(pages) * z.page * zsize;
  return fhi <= GS_LOCAL_MEMORY_SIZE && zhi <= GS_LOCAL_MEMORY_SIZE && (fhi <= zlo || zhi <= flo);
}

// Variants of the eight-pixel loops for state fixed per primitive: W_REPEAT when both texture axes
// wrap by a mask (no clamp lanes to keep live), W_Z16 for the 16-bit depth formats (a depth word
// holds two pixels, so its half is picked by a shift).
enum : u32 { W_REPEAT = 1, W_Z16 = 2, W_COUNT = 4 };

template <u32 K, u32 T, u32 M>
GS_AVX2 void wide_span(const Setup& s, s32 y, s32 x0, s32 x1, Attr a, const Attr& d) {
  constexpr bool TME = T != T_NONE, ZREAD = K & F_ZREAD, ZWRITE = K & F_ZWRITE, ABE = K & F_ABE,
                 ATE = K & F_ATE;
  constexpr bool UV = T == T_UV_POINT || T == T_UV_LINEAR, LIN = T == T_UV_LINEAR || T == T_ST_LINEAR;
  if (!clip_span(s, x0, x1, a, d)) return;
  const bool odd = y & 1;
  const RowAddr fr = row_addr(s.fpsm, s.fbp, s.fbw, u32(y));
  RowAddr zr{};
  constexpr bool z16 = M & W_Z16;
  if (ZREAD || ZWRITE) {
    zr = row_addr(s.zpsm, s.zbp, s.zbw, u32(y));
    // Frame and depth columns are read and written whole, a group at a time: where the two rows
    // may share memory, the pixel-by-pixel loop keeps the order of the writes.
    if (!s.quad && !rows_apart(fr, 4, zr, z16 ? 2 : 4, x0, x1)) return fast_span<K, T>(s, y, x0, x1, a, d);
  }
  u32* const m32 = reinterpret_cast<u32*>(mem);
  const s32 gx0 = x0 & ~7;
  // Pixel offsets from x0 of the first group's lanes; the lanes outside [x0, x1) are computed and
  // dropped.
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  __m256i kv = _mm256_add_epi32(lane, _mm256_set1_epi32(gx0 - x0));
  const __m256i span_end = _mm256_set1_epi32(x1 - x0);
  const __m256i eight = _mm256_set1_epi32(8);
  const s32 k0 = gx0 - x0;
  // Colours: pixel j and j + 4 of the group in register j, RGBA in 32-bit lanes (16.16).
  __m256i col[4];
  const __m256i dcol = _mm256_setr_epi32(d.r, d.g, d.b, d.a, d.r, d.g, d.b, d.a);
  const __m256i acol = _mm256_setr_epi32(a.r, a.g, a.b, a.a, a.r, a.g, a.b, a.a);
  for (int j = 0; j < 4; ++j)  // a + d k, wrapping like wmad
    col[j] = _mm256_add_epi32(acol, _mm256_mullo_epi32(dcol, _mm256_setr_epi32(k0 + j, k0 + j, k0 + j, k0 + j, k0 + j + 4,
                                                                               k0 + j + 4, k0 + j + 4, k0 + j + 4)));
  const __m256i dcol8 = _mm256_slli_epi32(dcol, 3);
  // 64-bit attributes (depth, UV): pixels (0, 1, 4, 5) and (2, 3, 6, 7) of the group.
  auto pair64 = [&](s64 v, s64 dv, __m256i* lo, __m256i* hi) GS_AVX2 {
    *lo = _mm256_setr_epi64x(wmad(v, dv, k0), wmad(v, dv, k0 + 1), wmad(v, dv, k0 + 4), wmad(v, dv, k0 + 5));
    *hi = _mm256_setr_epi64x(wmad(v, dv, k0 + 2), wmad(v, dv, k0 + 3), wmad(v, dv, k0 + 6), wmad(v, dv, k0 + 7));
  };
  __m256i za = _mm256_setzero_si256(), zb = za, ua = za, ub = za, va = za, vb = za;
  if (ZREAD || ZWRITE) pair64(a.z, d.z, &za, &zb);
  if (UV) {
    pair64(a.us, d.us, &ua, &ub);
    pair64(a.vs, d.vs, &va, &vb);
  }
  const __m256i dz8 = _mm256_set1_epi64x(s64(u64(d.z) * 8)), du8 = _mm256_set1_epi64x(s64(u64(d.us) * 8)),
                dv8 = _mm256_set1_epi64x(s64(u64(d.vs) * 8));
  const __m256i zmax = _mm256_set1_epi32(s32(s.zmax)), zmaxf = _mm256_set1_epi64x(s64(s.zmax) << 16);
  const __m256i sign = _mm256_set1_epi32(s32(0x80000000u));
  const bool zgreater = s.ztst == 2;
  // Depth steps linearly from one end of the span to the other when no step can wrap: with both
  // ends inside the format's range, no live pixel needs the clamp.
  bool zclamp = true;
  if (ZREAD || ZWRITE) {
    const s64 zlast = wmad(a.z, d.z, x1 - x0 - 1), top = s64(s.zmax) << 16, big = s64(1) << 48;
    zclamp = !(a.z >= 0 && a.z <= top && zlast >= 0 && zlast <= top && d.z > -big && d.z < big);
  }
  // Texture.
  const Level& L = s.lv[0];
  const s32* const tex = reinterpret_cast<const s32*>(L.tex);
  const __m128i wshift = _mm_cvtsi32_si128(__builtin_ctz(L.w));
  const bool uclamp = (M & W_REPEAT) ? false : L.wu.clamp, vclamp = (M & W_REPEAT) ? false : L.wv.clamp;
  const __m256i umsk = _mm256_set1_epi32(L.wu.msk), ufix = _mm256_set1_epi32(L.wu.fix), ulo = _mm256_set1_epi32(L.wu.lo),
                uhi = _mm256_set1_epi32(L.wu.hi);
  const __m256i vmsk = _mm256_set1_epi32(L.wv.msk), vfix = _mm256_set1_epi32(L.wv.fix), vlo = _mm256_set1_epi32(L.wv.lo),
                vhi = _mm256_set1_epi32(L.wv.hi);
  const __m256 s0 = _mm256_set1_ps(a.s), t0 = _mm256_set1_ps(a.t), q0 = _mm256_set1_ps(a.q);
  const __m256 ds = _mm256_set1_ps(d.s), dt = _mm256_set1_ps(d.t), dq = _mm256_set1_ps(d.q);
  const __m256 tw = _mm256_set1_ps(s.tw), th = _mm256_set1_ps(s.th);
  const u32 tfx = s.tfx;
  const bool tcc = s.tcc;
  // Blending and the alpha test.
  const u32 ba = s.ba, bb = s.bb, bc = s.bc, bd = s.bd;
  const __m256i bfix = _mm256_set1_epi16(s16(s.fix << 6));
  const u32 atst = s.atst, afail = s.afail;
  const __m256i aref = _mm256_set1_epi32(s32(s.aref));
  const __m256i c255 = _mm256_set1_epi16(255), zero = _mm256_setzero_si256();

  for (s32 gx = gx0; gx < x1; gx += 8, kv = _mm256_add_epi32(kv, eight)) {
    __m256i live = _mm256_andnot_si256(_mm256_cmpgt_epi32(zero, kv), _mm256_cmpgt_epi32(span_end, kv));
    // Depth.
    __m256i z = zero, zlo = zero, zhi = zero, zrow = zero;
    u32* zcol = nullptr;
    __m128i zsh = _mm_setzero_si128();
    if constexpr (ZREAD || ZWRITE) {
      __m256i p = za, q = zb;
      if (zclamp) {
        p = _mm256_andnot_si256(_mm256_cmpgt_epi64(zero, p), p);
        q = _mm256_andnot_si256(_mm256_cmpgt_epi64(zero, q), q);
        p = _mm256_blendv_epi8(p, zmaxf, _mm256_cmpgt_epi64(p, zmaxf));
        q = _mm256_blendv_epi8(q, zmaxf, _mm256_cmpgt_epi64(q, zmaxf));
      }
      z = low_words(_mm256_srli_epi64(p, 16), _mm256_srli_epi64(q, 16));
      za = _mm256_add_epi64(za, dz8);
      zb = _mm256_add_epi64(zb, dz8);
      // A 16-bit depth column is laid out as a 32-bit one whose words hold pixels x and x + 8 in
      // their low and high halves.
      const u32 ze = elem(zr, u32(gx));
      zcol = m32 + ((z16 ? ze >> 1 : ze) & ~15u);
      zsh = _mm_cvtsi32_si128(z16 ? s32(ze & 1) * 16 : 0);
      zlo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(zcol));
      zhi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(zcol + 8));
      zrow = column_row(zlo, zhi, odd);
      if constexpr (ZREAD) {
        const __m256i zs = _mm256_xor_si256(z, sign), zd = _mm256_xor_si256(_mm256_and_si256(z16 ? _mm256_srl_epi32(zrow, zsh) : zrow, zmax), sign);
        const __m256i fail = zgreater ? _mm256_cmpgt_epi32(zd, zs) : _mm256_xor_si256(_mm256_cmpgt_epi32(zs, zd), _mm256_set1_epi32(-1));
        live = _mm256_andnot_si256(fail, live);
      }
    }
    // Texel coordinates of the eight pixels, then their texels.
    __m256i tx0 = zero, tx1 = zero;
    if constexpr (TME) {
      __m256i su, sv;
      if constexpr (UV) {
        su = low_words(_mm256_srli_epi64(ua, 16), _mm256_srli_epi64(ub, 16));
        sv = low_words(_mm256_srli_epi64(va, 16), _mm256_srli_epi64(vb, 16));
        ua = _mm256_add_epi64(ua, du8); ub = _mm256_add_epi64(ub, du8);
        va = _mm256_add_epi64(va, dv8); vb = _mm256_add_epi64(vb, dv8);
      } else {
        const __m256 kf = _mm256_cvtepi32_ps(kv);
        const __m256 iq = _mm256_div_ps(_mm256_set1_ps(1.0f), _mm256_add_ps(q0, _mm256_mul_ps(dq, kf)));
        su = fixed8(_mm256_mul_ps(_mm256_mul_ps(_mm256_add_ps(s0, _mm256_mul_ps(ds, kf)), iq), tw));
        sv = fixed8(_mm256_mul_ps(_mm256_mul_ps(_mm256_add_ps(t0, _mm256_mul_ps(dt, kf)), iq), th));
      }
      if constexpr (!LIN) {
        const __m256i iu = wrap8(_mm256_srai_epi32(su, 16), uclamp, umsk, ufix, ulo, uhi);
        const __m256i iv = wrap8(_mm256_srai_epi32(sv, 16), vclamp, vmsk, vfix, vlo, vhi);
        const __m256i t = fetch8(tex, _mm256_add_epi32(_mm256_sll_epi32(iv, wshift), iu));
        tx0 = _mm256_unpacklo_epi8(t, zero);
        tx1 = _mm256_unpackhi_epi8(t, zero);
      } else {
        const __m256i half = _mm256_set1_epi32(0x8000), one = _mm256_set1_epi32(1), ff = _mm256_set1_epi32(0xFF);
        su = _mm256_sub_epi32(su, half);
        sv = _mm256_sub_epi32(sv, half);
        const __m256i iu = _mm256_srai_epi32(su, 16), iv = _mm256_srai_epi32(sv, 16);
        const __m256i fu = _mm256_and_si256(_mm256_srai_epi32(su, 8), ff), fv = _mm256_and_si256(_mm256_srai_epi32(sv, 8), ff);
        const __m256i xa = wrap8(iu, uclamp, umsk, ufix, ulo, uhi), xb = wrap8(_mm256_add_epi32(iu, one), uclamp, umsk, ufix, ulo, uhi);
        const __m256i ra = _mm256_sll_epi32(wrap8(iv, vclamp, vmsk, vfix, vlo, vhi), wshift);
        const __m256i rb = _mm256_sll_epi32(wrap8(_mm256_add_epi32(iv, one), vclamp, vmsk, vfix, vlo, vhi), wshift);
        // Texels (x0, row) and (x1, row) of pixels (0, 1, 4, 5) and (2, 3, 6, 7) in 16-bit lanes.
        __m256i a0, b0, a1, b1, c0, d0, c1, d1;
        const __m256i ia = _mm256_add_epi32(ra, xa), ic = _mm256_add_epi32(rb, xa);
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(xb, _mm256_add_epi32(xa, one))) == -1) {
          // No pixel wraps between its two columns: each pair is one 64-bit word of the row.
          auto pairs = [&](__m256i idx, __m256i* p0, __m256i* q0, __m256i* p1, __m256i* q1) GS_AVX2 {
            alignas(32) u32 ix[8];  // never negative, as in fetch8
            _mm256_store_si256(reinterpret_cast<__m256i*>(ix), idx);
            auto ld = [&](int i) {
              s64 v;
              std::memcpy(&v, tex + ix[i], 8);
              return v;
            };
            const __m256i x = _mm256_shuffle_epi32(_mm256_setr_epi64x(ld(0), ld(1), ld(4), ld(5)), 0xD8);  // 0 1 | 4 5
            const __m256i y = _mm256_shuffle_epi32(_mm256_setr_epi64x(ld(2), ld(3), ld(6), ld(7)), 0xD8);  // 2 3 | 6 7
            *p0 = _mm256_unpacklo_epi8(x, zero);
            *q0 = _mm256_unpackhi_epi8(x, zero);
            *p1 = _mm256_unpacklo_epi8(y, zero);
            *q1 = _mm256_unpackhi_epi8(y, zero);
          };
          pairs(ia, &a0, &b0, &a1, &b1);
          pairs(ic, &c0, &d0, &c1, &d1);
        } else {
          const __m256i ta = fetch8(tex, ia), tb = fetch8(tex, _mm256_add_epi32(ra, xb));
          const __m256i tc = fetch8(tex, ic), td = fetch8(tex, _mm256_add_epi32(rb, xb));
          a0 = _mm256_unpacklo_epi8(ta, zero); a1 = _mm256_unpackhi_epi8(ta, zero);
          b0 = _mm256_unpacklo_epi8(tb, zero); b1 = _mm256_unpackhi_epi8(tb, zero);
          c0 = _mm256_unpacklo_epi8(tc, zero); c1 = _mm256_unpackhi_epi8(tc, zero);
          d0 = _mm256_unpacklo_epi8(td, zero); d1 = _mm256_unpackhi_epi8(td, zero);
        }
        // Each pixel's weight in its four lanes.
        const __m256i wu = _mm256_or_si256(fu, _mm256_slli_epi32(fu, 16)), wv = _mm256_or_si256(fv, _mm256_slli_epi32(fv, 16));
        const __m256i wu0 = _mm256_unpacklo_epi32(wu, wu), wu1 = _mm256_unpackhi_epi32(wu, wu);
        const __m256i wv0 = _mm256_unpacklo_epi32(wv, wv), wv1 = _mm256_unpackhi_epi32(wv, wv);
        const __m256i top0 = lerp16(a0, b0, wu0), top1 = lerp16(a1, b1, wu1);
        const __m256i bot0 = lerp16(c0, d0, wu0), bot1 = lerp16(c1, d1, wu1);
        tx0 = lerp16(top0, bot0, wv0);
        tx1 = lerp16(top1, bot1, wv1);
      }
    }
    // Colours of pixels (0, 1, 4, 5) and (2, 3, 6, 7), RGBA in 16-bit lanes, clamped to 0..255.
    __m256i c0 = _mm256_min_epu16(_mm256_packus_epi32(_mm256_srai_epi32(col[0], 16), _mm256_srai_epi32(col[1], 16)), c255);
    __m256i c1 = _mm256_min_epu16(_mm256_packus_epi32(_mm256_srai_epi32(col[2], 16), _mm256_srai_epi32(col[3], 16)), c255);
    for (int j = 0; j < 4; ++j) col[j] = _mm256_add_epi32(col[j], dcol8);
    if constexpr (TME) {
      auto tfunc = [&](__m256i t, __m256i c) GS_AVX2 {
        const __m256i prod = _mm256_srli_epi16(_mm256_mullo_epi16(t, c), 7);
        switch (tfx) {
          case 0: {
            const __m256i m = _mm256_min_epu16(prod, c255);
            return tcc ? m : _mm256_blend_epi16(m, c, 0x88);
          }
          case 1: return tcc ? t : _mm256_blend_epi16(t, c, 0x88);
          case 2: {
            const __m256i h = _mm256_min_epu16(_mm256_add_epi16(prod, alpha16(c)), c255);
            return _mm256_blend_epi16(h, tcc ? _mm256_min_epu16(_mm256_add_epi16(t, c), c255) : c, 0x88);
          }
          default: {
            const __m256i h = _mm256_min_epu16(_mm256_add_epi16(prod, alpha16(c)), c255);
            return _mm256_blend_epi16(h, tcc ? t : c, 0x88);
          }
        }
      };
      c0 = tfunc(tx0, c0);
      c1 = tfunc(tx1, c1);
    }
    u32* const fcol = m32 + (elem(fr, u32(gx)) & ~15u);
    const __m256i flo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(fcol));
    const __m256i fhi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(fcol + 8));
    const __m256i frow = column_row(flo, fhi, odd);
    if constexpr (ABE) {
      // (A - B) C >> 7 + D: the high half of (A - B) 8 x C 64 is exactly the shifted product.
      const __m256i d0 = _mm256_unpacklo_epi8(frow, zero), d1 = _mm256_unpackhi_epi8(frow, zero);
      auto blend = [&](__m256i c, __m256i dc) GS_AVX2 {
        auto pick = [&](u32 sel) GS_AVX2 { return sel == 0 ? c : sel == 1 ? dc : zero; };
        const __m256i cc = bc == 0 ? _mm256_slli_epi16(alpha16(c), 6) : bc == 1 ? _mm256_slli_epi16(alpha16(dc), 6) : bfix;
        const __m256i v = _mm256_add_epi16(
            _mm256_mulhi_epi16(_mm256_slli_epi16(_mm256_sub_epi16(pick(ba), pick(bb)), 3), cc), pick(bd));
        return _mm256_blend_epi16(v, c, 0x88);  // the source alpha is written
      };
      c0 = blend(c0, d0);
      c1 = blend(c1, d1);
    }
    // Clamped to 0..255 by the pack, in pixel order.
    __m256i px = _mm256_packus_epi16(c0, c1);
    __m256i fmask = live, zmask = live;
    if constexpr (ATE) {
      const __m256i pass = alpha_pass8(atst, _mm256_srli_epi32(px, 24), aref);
      switch (afail) {
        case 0: fmask = zmask = _mm256_and_si256(live, pass); break;
        case 1: zmask = _mm256_and_si256(live, pass); break;
        case 2: fmask = _mm256_and_si256(live, pass); break;
        default:
          zmask = _mm256_and_si256(live, pass);
          // The alpha of failing pixels is kept.
          px = _mm256_blendv_epi8(px, frow, _mm256_andnot_si256(pass, _mm256_set1_epi32(s32(0xFF000000u))));
          break;
      }
    }
    if (!_mm256_testz_si256(fmask, fmask)) column_store(fcol, flo, fhi, _mm256_blendv_epi8(frow, px, fmask), odd);
    if constexpr (ZWRITE) {
      if (!_mm256_testz_si256(zmask, zmask)) {
        const __m256i zv = z16 ? _mm256_or_si256(_mm256_andnot_si256(_mm256_sll_epi32(zmax, zsh), zrow), _mm256_sll_epi32(z, zsh))
                               : _mm256_or_si256(_mm256_andnot_si256(zmax, zrow), z);
        column_store(zcol, zlo, zhi, _mm256_blendv_epi8(zrow, zv, zmask), odd);
      }
    }
  }
}

// Index N is (T x 16 + K) x W_COUNT + M; a variant bit the state does not use names the same loop.
template <u32 N>
constexpr SpanFn wide_span_at() {
  constexpr u32 K = (N / W_COUNT) % 16, T = N / W_COUNT / 16;
  constexpr u32 used = (T != T_NONE ? u32(W_REPEAT) : 0u) | ((K & (F_ZREAD | F_ZWRITE)) ? u32(W_Z16) : 0u);
  constexpr u32 M = (N % W_COUNT) & used;
  return &wide_span<K, T, M>;
}
template <u32... Ns>
constexpr std::array<SpanFn, sizeof...(Ns)> wide_span_table(std::integer_sequence<u32, Ns...>) {
  return {wide_span_at<Ns>()...};
}
constexpr auto kWideSpans = wide_span_table(std::make_integer_sequence<u32, 16 * T_COUNT * W_COUNT>{});

bool cpu_has_avx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

u32 g_span_lanes = 8;  // the widest span loop allowed (gs_set_span_lanes)

// The lean loop for a primitive's state, or null when it needs the general one.
SpanFn fast_span_for(const Setup& s) {
  if (reference_path || s.fpsm != GS_PSMCT32 || s.fbmsk || s.fge || s.date || s.dither || !s.colclamp ||
      s.pabe || s.fba)
    return nullptr;
  if (s.tme && !s.simple) return nullptr;
  u32 k = 0;
  if (s.zread) k |= F_ZREAD;
  if (s.zwrite) k |= F_ZWRITE;
  if (s.abe) k |= F_ABE;
  if (s.ate) k |= F_ATE;
  const u32 at = k + 16 * (s.key / 16);
#if GS_WIDE_SPANS
  if (g_span_lanes >= 8 && cpu_has_avx2()) {
    u32 m = s.zmax == 0xFFFFu ? u32(W_Z16) : 0u;
    if (s.tme && !s.lv[0].wu.clamp && !s.lv[0].wv.clamp) m |= W_REPEAT;
    return kWideSpans[at * W_COUNT + m];
  }
#endif
  return kFastSpans[at];
}

void draw_span(const Setup& s, s32 y, s32 x0, s32 x1, const Attr& a, const Attr& d) {
  if (y < s.sy0 || y > s.sy1) return;
  if (s.scanmsk == 2 && !(y & 1)) return;
  if (s.scanmsk == 3 && (y & 1)) return;
  (s.fast ? s.fast : kSpans[s.key])(s, y, x0, x1, a, d);
}

// Marks the frame and depth pages a primitive may write.
inline void mark_written(const Setup& s, s32 x0, s32 y0, s32 x1, s32 y1) {
  x0 = std::max(x0, s.sx0);
  y0 = std::max(y0, s.sy0);
  x1 = std::min(x1, s.sx1 + 1);
  y1 = std::min(y1, s.sy1 + 1);
  if (x1 <= x0 || y1 <= y0) return;
  mark_later(g_later[0], s.fpsm, s.fbp, s.fbw, x0, y0, x1, y1);
  if (s.zwrite) mark_later(g_later[1], s.zpsm, s.zbp, s.zbw, x0, y0, x1, y1);
}

// ---------------------------------------------------------------------------------------------------
// Rectangle fills: a flat, untextured, unblended sprite (the camera clears, backgrounds, boxes) gives
// every pixel the same frame value and the same depth value, so it is written block by block in the
// buffer's own layout: a block fully inside the rectangle is one run of contiguous elements, and only
// the blocks on the rectangle's border go pixel by pixel.

struct Layout {
  bool half = false;         // 16-bit elements (else 32-bit words)
  u32 pw = 64, ph = 32;      // page size in pixels
  u32 bw = 8, bh = 8;        // block size in pixels
  u32 page = 2048, block = 64;  // elements per page and per block
  u32 mask = 0xFFFFF;
  const u16 (*tab)[64] = nullptr;  // page-local offsets, 64 per row
};

Layout layout_of(u32 psm) {
  const GsLayoutTables& t = gs_layout;
  Layout l;
  switch (psm) {
    case GS_PSMCT32: case GS_PSMCT24: l.tab = t.ct32; return l;
    case GS_PSMZ32: case GS_PSMZ24: l.tab = t.z32; return l;
    default: break;
  }
  l.half = true;
  l.ph = 64;
  l.bw = 16;
  l.page = 4096;
  l.block = 128;
  l.mask = 0x1FFFFF;
  l.tab = psm == GS_PSMCT16 ? t.ct16 : psm == GS_PSMCT16S ? t.ct16s : psm == GS_PSMZ16 ? t.z16 : t.z16s;
  return l;
}

// Bytes [lo, hi) of the pages a buffer's rectangle [x0, x1) x [y0, y1) lies in, or false when the
// range passes the end of memory.
bool buffer_span(u32 psm, u32 bp, u32 bw, s32 x0, s32 y0, s32 x1, s32 y1, u64* lo, u64* hi) {
  const Layout l = layout_of(psm);
  const u64 bytes = u64(l.page) * (l.half ? 2 : 4);
  *lo = u64(bp) * 256 + (u64(u32(y0) / l.ph) * bw + u32(x0) / l.pw) * bytes;
  *hi = u64(bp) * 256 + (u64(u32(y1 - 1) / l.ph) * bw + u32(x1 - 1) / l.pw + 1) * bytes;
  return *hi <= GS_LOCAL_MEMORY_SIZE;
}

// Stores value into the pixels of [x0, x1) x [y0, y1), keeping the bits set in keep.
template <typename E>
void fill_rect_t(const Layout& l, u32 bp, u32 bw, s32 x0, s32 y0, s32 x1, s32 y1, E value, E keep) {
  E* const m = reinterpret_cast<E*>(mem);
  const u32 base0 = bp * (l.half ? 128u : 64u);
  auto put = [&](u32 i) { m[i] = E((m[i] & keep) | value); };
  for (s32 by = y0 - s32(u32(y0) % l.bh); by < y1; by += s32(l.bh)) {
    const u32 py = u32(by) / l.ph, ry = u32(by) % l.ph;
    const s32 ya = std::max(by, y0), yb = std::min(by + s32(l.bh), y1);
    for (s32 bx = x0 - s32(u32(x0) % l.bw); bx < x1; bx += s32(l.bw)) {
      const u32 pbase = base0 + (py * bw + u32(bx) / l.pw) * l.page;
      const u32 rx = u32(bx) % l.pw;
      const s32 xa = std::max(bx, x0), xb = std::min(bx + s32(l.bw), x1);
      if (xa == bx && xb == bx + s32(l.bw) && ya == by && yb == by + s32(l.bh)) {
        E* p = m + ((pbase + l.tab[ry][rx]) & l.mask);
        if (keep == 0)
          std::fill(p, p + l.block, value);
        else
          for (u32 i = 0; i < l.block; ++i) p[i] = E((p[i] & keep) | value);
        continue;
      }
      for (s32 y = ya; y < yb; ++y) {
        const u16* row = l.tab[u32(y) % l.ph];
        for (s32 x = xa; x < xb; ++x) put((pbase + row[u32(x) % l.pw]) & l.mask);
      }
    }
  }
}

void fill_rect(u32 psm, u32 bp, u32 bw, s32 x0, s32 y0, s32 x1, s32 y1, u32 value, u32 keep) {
  const Layout l = layout_of(psm);
  if (l.half)
    fill_rect_t<u16>(l, bp, bw, x0, y0, x1, y1, u16(value), u16(keep));
  else
    fill_rect_t<u32>(l, bp, bw, x0, y0, x1, y1, value, keep);
}

// True when no frame element under the scissor rectangle shares memory with a depth element (or
// the depth buffer is not used).
bool frame_apart_from_depth(const Setup& s) {
  if (!s.zread && !s.zwrite) return true;
  u64 flo, fhi, zlo, zhi;
  return buffer_span(s.fpsm, s.fbp, s.fbw, s.sx0, s.sy0, s.sx1 + 1, s.sy1 + 1, &flo, &fhi) &&
         buffer_span(s.zpsm, s.zbp, s.zbw, s.sx0, s.sy0, s.sx1 + 1, s.sy1 + 1, &zlo, &zhi) &&
         !(flo < zhi && zlo < fhi);
}

// Fills the rectangle when the pixel pipeline gives every pixel of it the same result; false when
// the primitive needs the span loop. (r, g, b, a) is the flat colour, z the primitive's depth.
bool try_fill(const Setup& s, s32 x0, s32 y0, s32 x1, s32 y1, u32 r, u32 gg, u32 b, u32 a, u32 zv) {
  if (reference_path || s.tme || s.abe || s.fge || s.date || s.dither || s.scanmsk >= 2 || s.zread) return false;
  bool fb_write = true, z_write = s.zwrite;
  const bool fb16 = gs_psm_bits(s.fpsm) == 16;
  u32 fmask = s.fbmsk;
  if (s.ate) {
    const s32 ca = s32(a), ar = s32(s.aref);
    bool pass;
    switch (s.atst) {
      case 0: pass = false; break;
      case 2: pass = ca < ar; break;
      case 3: pass = ca <= ar; break;
      case 4: pass = ca == ar; break;
      case 5: pass = ca >= ar; break;
      case 6: pass = ca > ar; break;
      case 7: pass = ca != ar; break;
      default: pass = true; break;
    }
    if (!pass) {
      switch (s.afail) {
        case 0: return true;
        case 1: z_write = false; break;
        case 2: fb_write = false; break;
        default: fmask |= fb16 ? 0x80000000u : 0xFF000000u; z_write = false; break;
      }
    }
  }
  // The frame and depth writes of each pixel are interleaved in the span loop; done as two fills
  // they must not share memory.
  if (fb_write && z_write) {
    u64 flo, fhi, zlo, zhi;
    if (!buffer_span(s.fpsm, s.fbp, s.fbw, x0, y0, x1, y1, &flo, &fhi) ||
        !buffer_span(s.zpsm, s.zbp, s.zbw, x0, y0, x1, y1, &zlo, &zhi) || (flo < zhi && zlo < fhi))
      return false;
  }
  if (fb_write) {
    const u32 oa = a | s.fba;
    if (fb16) {
      const u32 fbmsk = s.fbmsk;
      const u32 m16 = ((fbmsk >> 3) & 0x1F) | ((fbmsk >> 11) & 0x1F) << 5 | ((fbmsk >> 19) & 0x1F) << 10 |
                      ((fbmsk >> 31) & 1) << 15;
      const u32 keep = fmask == fbmsk ? m16 : (m16 | 0x8000u);
      const u32 px = (r >> 3) | (gg >> 3) << 5 | (b >> 3) << 10 | ((oa & 0x80) ? 0x8000u : 0u);
      if (keep != 0xFFFF) fill_rect(s.fpsm, s.fbp, s.fbw, x0, y0, x1, y1, px & ~keep, keep);
    } else {
      const u32 px = r | gg << 8 | b << 16 | (oa & 0xFF) << 24;
      if (fmask != 0xFFFFFFFFu) fill_rect(s.fpsm, s.fbp, s.fbw, x0, y0, x1, y1, px & ~fmask, fmask);
    }
  }
  if (z_write) {
    const u32 z = std::min(zv, s.zmax);
    if (gs_psm_bits(s.zpsm) == 16)
      fill_rect(s.zpsm, s.zbp, s.zbw, x0, y0, x1, y1, z, 0);
    else
      fill_rect(s.zpsm, s.zbp, s.zbw, x0, y0, x1, y1, z, ~s.zmax);
  }
  return true;
}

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
// loop will read (the lean loops read no fog, and colour only when shaded); the others stay 0.
enum : u32 { NEED_COLOUR = 1, NEED_FOG = 2, NEED_Z = 4, NEED_STQ = 8, NEED_UV = 16, NEED_ALL = 31 };

u32 attr_need(const Setup& s) {
  if (!s.fast) return NEED_ALL;
  u32 n = 0;
  if (s.gouraud) n |= NEED_COLOUR;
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

// N, when not 0, is the need known at compile time (the row loop of a triangle is built for the
// common needs so the tests below and the zeroing of the record fold away); 0 takes need.
template <u32 N = 0>
Attr attr_at(const double* v0, const double* dx, const double* dy, double px, double py, u32 need) {
  if constexpr (N != 0) need = N;
  double at[kAttrs];
  if (need == NEED_ALL) {
    for (int k = 0; k < kAttrs; ++k) at[k] = v0[k] + dx[k] * px + dy[k] * py;
    return make_attr(at);
  }
  auto at_k = [&](int k) { return v0[k] + dx[k] * px + dy[k] * py; };
  Attr a{};
  if (need & NEED_COLOUR) {
#if defined(__SSE2__)
    // Two colour components a step, each lane computed and rounded exactly as the scalar lines below.
    const __m128d px2 = _mm_set1_pd(px), py2 = _mm_set1_pd(py);
    auto two = [&](int k) {
      __m128d v = _mm_add_pd(_mm_add_pd(_mm_loadu_pd(v0 + k), _mm_mul_pd(_mm_loadu_pd(dx + k), px2)),
                             _mm_mul_pd(_mm_loadu_pd(dy + k), py2));
      v = _mm_mul_pd(v, _mm_set1_pd(65536.0));
      // sat: pinned to +-2e9, not-a-number to 0.
      const __m128d ordered = _mm_cmpord_pd(v, v);
      v = _mm_and_pd(_mm_min_pd(_mm_max_pd(v, _mm_set1_pd(-2.0e9)), _mm_set1_pd(2.0e9)), ordered);
      // floor: truncated, one less where truncation went up.
      const __m128i t = _mm_cvttpd_epi32(v);
      const __m128i up = _mm_castpd_si128(_mm_cmpgt_pd(_mm_cvtepi32_pd(t), v));
      return _mm_add_epi32(t, _mm_shuffle_epi32(up, _MM_SHUFFLE(3, 1, 2, 0)));
    };
    const __m128i rgba = _mm_unpacklo_epi64(two(0), two(2));
    std::memcpy(&a.r, &rgba, 16);
#else
    a.r = s32(floor_int(sat(at_k(0) * 65536.0, 2.0e9)));
    a.g = s32(floor_int(sat(at_k(1) * 65536.0, 2.0e9)));
    a.b = s32(floor_int(sat(at_k(2) * 65536.0, 2.0e9)));
    a.a = s32(floor_int(sat(at_k(3) * 65536.0, 2.0e9)));
#endif
  }
  if (need & NEED_Z) a.z = floor_int(sat(at_k(5) * 65536.0, 9.0e18));
  if (need & NEED_STQ) {
    a.s = f32(sat(at_k(6), 1e30));
    a.t = f32(sat(at_k(7), 1e30));
    a.q = f32(sat(at_k(8), 1e30));
  }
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

// make_step for the attributes a need takes; the others stay 0.
Attr make_step_for(const double* v, u32 need) {
  if (need == NEED_ALL) return make_step(v);
  Attr a{};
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
  if (need & NEED_UV) {
    a.us = fixed32(v[6], false);
    a.vs = fixed32(v[7], false);
  }
  return a;
}

}  // namespace

void raster_reset() {
  g_setup_cache.valid = false;
  g_later[0].on = g_later[1].on = false;  // every page was just marked
  g_tex.clear();
  g_tex_texels = 0;
  g_tex_clock = 0;
}

void draw_triangle(const Vertex& a, const Vertex& b, const Vertex& c) {
  // By y, vertices of equal y keeping their order.
  const Vertex* v[3] = {&a, &b, &c};
  if (v[1]->y < v[0]->y) std::swap(v[0], v[1]);
  if (v[2]->y < v[1]->y) {
    std::swap(v[1], v[2]);
    if (v[1]->y < v[0]->y) std::swap(v[0], v[1]);
  }
  s64 x0 = v[0]->x, y0 = v[0]->y, x1 = v[1]->x, y1 = v[1]->y, x2 = v[2]->x, y2 = v[2]->y;
  s64 area = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
  if (area == 0) return;
  const Setup* sp = setup_for_triangle(a, b, c);
  if (!sp) return;
  const Setup& s = *sp;
  // Rows whose sample line lies in [y0, y2).
  s32 ry0 = s32(ceil_div(y0, 16)), ry1 = s32(ceil_div(y2, 16));
  ry0 = std::max(ry0, s.sy0);
  ry1 = std::min(ry1, s.sy1 + 1);
  if (ry0 >= ry1) return;
  s32 bx0 = s32(std::min({x0, x1, x2}) >> 4), bx1 = s32((std::max({x0, x1, x2}) >> 4) + 2);
  mark_written(s, bx0, ry0, bx1, ry1);

  // Plane equations of the attributes, per pixel (coordinates in pixels): only those the span loop
  // reads (the others stay 0, as attr_at leaves their values).
  const u32 need = attr_need(s);
  const u32 planes = plane_mask(need);
  double va[3][kAttrs];  // the entries of the planes not taken are never read
  if (planes == (1u << kAttrs) - 1) {
    for (int i = 0; i < 3; ++i) attr_of(s, *v[i], va[i]);
  } else {
    for (int i = 0; i < 3; ++i) {
      if (planes & 0xF) {
        va[i][0] = v[i]->r; va[i][1] = v[i]->g; va[i][2] = v[i]->b; va[i][3] = v[i]->a;
      }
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
  if (!s.gouraud)  // flat: the colour of the last vertex
    for (int i = 0; i < 3; ++i) {
      va[i][0] = c.r; va[i][1] = c.g; va[i][2] = c.b; va[i][3] = c.a;
    }
  double fx0 = double(x0) / 16, fy0 = double(y0) / 16;
  double e1x = double(x1 - x0) / 16, e1y = double(y1 - y0) / 16;
  double e2x = double(x2 - x0) / 16, e2y = double(y2 - y0) / 16;
  double det = e1x * e2y - e2x * e1y;
  double ddx[kAttrs] = {}, ddy[kAttrs] = {};
  for (int k = 0; k < kAttrs; ++k) {
    if (!(planes >> k & 1)) continue;
    double d1 = va[1][k] - va[0][k], d2 = va[2][k] - va[0][k];
#if defined(__SSE2__)
    // Both divisions in one instruction: each lane rounds exactly as a single division does.
    const __m128d q = _mm_div_pd(_mm_set_pd(d2 * e1x - d1 * e2x, d1 * e2y - d2 * e1y), _mm_set1_pd(det));
    ddx[k] = _mm_cvtsd_f64(q);
    ddy[k] = _mm_cvtsd_f64(_mm_unpackhi_pd(q, q));
#else
    ddx[k] = (d1 * e2y - d2 * e1y) / det;
    ddy[k] = (d2 * e1x - d1 * e2x) / det;
#endif
  }
  Attr step = make_step_for(ddx, need);
  if (!s.gouraud) step.r = step.g = step.b = step.a = 0;

  const bool long_left = area > 0;  // the long edge v0-v2 is on the left when v1 lies right of it
  // The rows, built for the common needs known at compile time (0: any need), so the row's start
  // attributes take no tests on the need.
  auto rows = [&](auto need_c) [[gnu::always_inline]] {
    constexpr u32 N = decltype(need_c)::value;
    // A fast set-up takes colour only when shaded, so then the flat colour is never put in.
    constexpr bool shaded = (N & NEED_COLOUR) && N != NEED_ALL;
    // The edges' first pixels, ceil(n / d) of an exact numerator that grows by a fixed step a row:
    // walked without a division per row (the reference path divides every row).
    EdgeWalk lw, sw;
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
      draw_span(s, y, xs, xe, whole(st), step);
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
    case NEED_ALL: return rows(std::integral_constant<u32, NEED_ALL>{});
    default: return rows(std::integral_constant<u32, 0>{});
  }
}

void draw_sprite(const Vertex& a, const Vertex& b) {
  Vertex vv[2] = {a, b};
  Setup s;
  if (!make_setup(s, vv, 2, true)) return;
  s.gouraud = false;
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
  mark_written(s, px0, py0, px1, py1);
  if (try_fill(s, px0, py0, px1, py1, b.r, b.g, b.b, b.a, b.z)) return;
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
  for (s32 y = py0; y < py1; ++y) {
    base[7] = ua[7] + dvdy * (double(y) - double(ya) / 16);
    Attr st = make_attr(base);
    if (s.fst) {
      st.us = s64(floor_div((i128(ua0) * dx + (i128(16) * px0 - xa) * (ub0 - ua0)) * (i128(1) << 28), dx));
      st.vs = s64(floor_div((i128(va0) * dy + (i128(16) * y - ya) * (vb0 - va0)) * (i128(1) << 28), dy));
    }
    draw_span(s, y, px0, px1, st, d);
  }
}

void draw_line(const Vertex& a, const Vertex& b) {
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
  gsi::g_span_lanes = lanes;
  gsi::g_setup_cache.valid = false;  // a kept set-up holds the loop it chose
}
