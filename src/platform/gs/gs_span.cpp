// The general span loop: every state of the pixel pipeline (texture mapping through the mip levels,
// fog, alpha test, destination alpha test, depth test, alpha blending, dithering, colour clamp,
// frame and depth masks), one pixel at a time. The variants of the template carry no tests for
// what their state does not use; every other loop is measured against this one.
#include <utility>

#include "platform/gs/gs_pipeline.h"
#include "platform/vmath.h"

namespace gsi {
namespace {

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
          tx = sample(s, su, sv, s.lod_const ? s.lod : -vm_log2f(std::fabs(qq)) * s.lod_l + s.lod_k);
      }
      texture_function(s.tfx, s.tcc, tx, cr, cg, cb, ca);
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
        if (!alpha_pass(s.atst, ca, s32(s.aref))) {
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
          blend_colour(blend44, s.ba, s.bb, s.bc, s.bd, s32(s.fix), ca, da, dr, dg, db, cr, cg, cb);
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

// A primitive whose source alpha is 0 at every pixel, under a state alpha_zero_state accepts: its
// pixels that pass the depth test keep the frame's colour and take FBA as their alpha (under the
// frame mask), and nothing else is written (the alpha test fails with the frame alone written). No
// texel is read. Pixel by pixel in order, so the frame and the depth buffer may share memory.
template <u32 Z>
void alpha_zero_rows(const Setup& s, const Row* rows, u32 nrows, const Attr& d) {
  constexpr bool ZREAD = Z & Z_READ, z16 = Z & Z_16;
  u32* const m32 = reinterpret_cast<u32*>(mem);
  const u16* const m16 = reinterpret_cast<const u16*>(mem);
  const u32 keep = s.fbmsk | 0x00FFFFFFu, val = (s.fba << 24) & ~s.fbmsk;
  const u32 zmax = s.zmax;
  const s64 zmaxf = s64(zmax) << 16, dz = d.z;
  const bool zgequal = s.ztst == 2;
  for (u32 i = 0; i < nrows; ++i) {
    s32 x0 = rows[i].x0, x1 = rows[i].x1;
    Attr a = rows[i].a;
    if (!clip_span(s, x0, x1, a, d)) continue;
    const RowAddr fr = row_addr(s.fpsm, s.fbp, s.fbw, u32(rows[i].y));
    RowAddr zr{};
    if (ZREAD) zr = row_addr(s.zpsm, s.zbp, s.zbw, u32(rows[i].y));
    s64 zf = a.z;
    for (s32 x = x0; x < x1; ++x, zf = wmad(zf, dz, 1)) {
      if constexpr (ZREAD) {
        const u32 z = zf <= 0 ? 0u : zf >= zmaxf ? zmax : u32(zf >> 16);
        const u32 zi = elem(zr, u32(x));
        const u32 zd = z16 ? m16[zi] : (m32[zi] & zmax);
        if (zgequal ? z < zd : z <= zd) continue;
      }
      const u32 fi = elem(fr, u32(x));
      m32[fi] = (m32[fi] & keep) | val;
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
}  // namespace

constinit const std::array<SpanFn, 16 * T_COUNT> kSpans = span_table(std::make_integer_sequence<u32, 16 * T_COUNT>{});
constinit const std::array<RowsFn, Z_COUNT> kAlphaZeroRows = {&alpha_zero_rows<0>, &alpha_zero_rows<1>,
                                                              &alpha_zero_rows<2>, &alpha_zero_rows<3>};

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

}  // namespace gsi
