// Lean span loops for the common state: a 32-bit frame without mask, destination alpha test,
// dithering, PABE or FBA, and a texture read from one level with one filter, fogged or not. They
// give exactly the pixels of the general span loop (the same arithmetic in the same order), with the
// per-pixel work cut down: the set-up is read once into locals, and perspective texture coordinates
// are computed four pixels at a time.
#include <utility>

#include "platform/gs/gs_pipeline.h"

namespace gsi {
namespace {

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

#if defined(__SSE2__)
// clamp255 of four 32-bit lanes: saturate to 16 bits, clamp there, widen again.
GS_INLINE __m128i clamp4(__m128i v) {
  __m128i h = _mm_packs_epi32(v, v);
  h = _mm_min_epi16(_mm_max_epi16(h, _mm_setzero_si128()), _mm_set1_epi16(255));
  return _mm_unpacklo_epi16(h, _mm_setzero_si128());
}

// texture_function on four pixels: their texels tx, their colours in cr, cg, cb and ca (a channel
// of each pixel in each 32-bit lane, 0..255).
GS_INLINE void texture4(u32 tfx, bool tcc, __m128i tx, __m128i& cr, __m128i& cg, __m128i& cb, __m128i& ca) {
  const __m128i ff4 = _mm_set1_epi32(0xFF);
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

// Fog on four pixels of fog coefficients fc: (F c + (255 - F) fog colour) >> 8; both factors of
// each product fit 16 bits.
GS_INLINE void fog4(__m128i fc, __m128i fcr4, __m128i fcg4, __m128i fcb4, __m128i& cr, __m128i& cg, __m128i& cb) {
  const __m128i rest = _mm_sub_epi32(_mm_set1_epi32(0xFF), fc);
  cr = _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(fc, cr), _mm_madd_epi16(rest, fcr4)), 8);
  cg = _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(fc, cg), _mm_madd_epi16(rest, fcg4)), 8);
  cb = _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(fc, cb), _mm_madd_epi16(rest, fcb4)), 8);
}

// Blending of four pixels' colours with the frame's words dst (blend_colour, then clamped).
GS_INLINE void blend4(bool blend44, u32 ba, u32 bb, u32 bc, u32 bd, s32 bfix, __m128i dst, __m128i ca, __m128i& cr,
                      __m128i& cg, __m128i& cb) {
  const __m128i ff4 = _mm_set1_epi32(0xFF);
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

// The writes of four pixels in pixel order: those of live whose alpha test lets them write their
// frame word fiq[k] (pxq[k], keeping the alpha of dstq[k] where the test keeps it) and their depth
// word ziq[k] (zq[k]).
template <bool ZWRITE, bool ATE>
GS_INLINE void write4(u32 live, u32 atst, s32 aref, u32 afail, const u32* pxq, const u32* caq, const u32* dstq,
                      const u32* fiq, const u32* ziq, const u32* zq, u32* m32, u16* m16, bool z32b, u32 zmax) {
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
  const bool fog = s.fge;
  const s32 fcr = s.fcr, fcg = s.fcg, fcb = s.fcb;
#if defined(__SSE2__)
  auto steps4 = [](s32 dv) { return _mm_setr_epi32(0, dv, s32(u32(dv) * 2), s32(u32(dv) * 3)); };
  const __m128i dr4 = steps4(dd.r), dg4 = steps4(dd.g), db4 = steps4(dd.b), da4 = steps4(dd.a);
  const __m128i df4 = steps4(dd.f);
  const __m128i fcr4 = _mm_set1_epi32(fcr), fcg4 = _mm_set1_epi32(fcg), fcb4 = _mm_set1_epi32(fcb);
#endif
  s32 r = a.r, gg = a.g, b = a.b, al = a.a, f = a.f;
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
             al = wmad(al, dd.a, 1), f = wmad(f, dd.f, 1), zf = wmad(zf, dd.z, 1), us = wmad(us, dd.us, 1),
             vs = wmad(vs, dd.vs, 1)) {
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
          if constexpr (TME) texture4(tfx, tcc, _mm_loadu_si128(reinterpret_cast<const __m128i*>(texel + (x - c0))), cr, cg, cb, ca);
          if (fog) fog4(clamp4(_mm_srai_epi32(_mm_add_epi32(_mm_set1_epi32(f), df4), 16)), fcr4, fcg4, fcb4, cr, cg, cb);
          alignas(16) u32 dstq[4] = {}, pxq[4], caq[4];
          if constexpr (ABE || ATE)
            for (int k = 0; k < 4; ++k) dstq[k] = m32[fiq[k]];
          if constexpr (ABE)
            blend4(blend44, ba, bb, bc, bd, bfix, _mm_load_si128(reinterpret_cast<const __m128i*>(dstq)), ca, cr, cg, cb);
          const __m128i px = _mm_or_si128(_mm_or_si128(cr, _mm_slli_epi32(cg, 8)),
                                          _mm_or_si128(_mm_slli_epi32(cb, 16), _mm_slli_epi32(ca, 24)));
          _mm_store_si128(reinterpret_cast<__m128i*>(pxq), px);
          if constexpr (ATE) _mm_store_si128(reinterpret_cast<__m128i*>(caq), ca);
          write4<ZWRITE, ATE>(live, atst, aref, afail, pxq, caq, dstq, fiq, ziq, zq, m32, m16, z32b, zmax);
        }
        r = wmad(r, dd.r, 3); gg = wmad(gg, dd.g, 3); b = wmad(b, dd.b, 3); al = wmad(al, dd.a, 3);
        f = wmad(f, dd.f, 3); zf = wmad(zf, dd.z, 3); us = wmad(us, dd.us, 3); vs = wmad(vs, dd.vs, 3);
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
        texture_function(tfx, tcc, texel[x - c0], cr, cg, cb, ca);
      }
      if (fog) {
        const s32 fc = clamp255(f >> 16);
        cr = (fc * cr + (255 - fc) * fcr) >> 8;
        cg = (fc * cg + (255 - fc) * fcg) >> 8;
        cb = (fc * cb + (255 - fc) * fcb) >> 8;
      }
      bool fb_write = true, z_write = ZWRITE;
      u32 keep = 0;
      if constexpr (ATE) {
        if (!alpha_pass(atst, ca, aref)) {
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
          blend_colour(blend44, ba, bb, bc, bd, bfix, ca, da, dr, dg, db, cr, cg, cb);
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
}  // namespace

constinit const std::array<SpanFn, 16 * T_COUNT> kFastSpans = fast_span_table(std::make_integer_sequence<u32, 16 * T_COUNT>{});

SpanFn lean_span(u32 variant) { return kFastSpans[variant]; }

}  // namespace gsi
