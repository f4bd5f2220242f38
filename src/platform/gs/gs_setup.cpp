// The set-up of a primitive: the registers read once into the record the span loops take, the
// texture levels it reads decoded through the cache of decoded textures, and the span loop chosen
// for its state.
#include "platform/gs/gs_pipeline.h"
#include "platform/gs/gs_regs.h"

namespace gsi {
namespace {

// ---------------------------------------------------------------------------------------------------
// Per-primitive set-up.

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

// The texels of one axis a primitive can read, [a, b] reaching past the level's ends as they may: the
// ranges of texels they wrap or clamp to, one or two (a repeated range that crosses the end of the
// texture goes on at its start); the count.
u32 axis_ranges(u32 mode, s32 size, s32 mn, s32 mx, s32 a, s32 b, s32 (*out)[2]) {
  switch (mode) {
    case 0: {  // repeat: the size is a power of two
      if (s64(b) - a + 1 >= size) break;
      const s32 a1 = a & (size - 1), b1 = a1 + (b - a);
      if (b1 < size) {
        out[0][0] = a1; out[0][1] = b1;
        return 1;
      }
      out[0][0] = a1; out[0][1] = size - 1;
      out[1][0] = 0; out[1][1] = b1 - size;
      return 2;
    }
    case 1:
      out[0][0] = std::clamp(a, 0, size - 1);
      out[0][1] = std::clamp(b, 0, size - 1);
      return 1;
    case 2: {  // the region as make_wrap bounds it (MINU past MAXU reads MINU alone)
      const s32 lo = std::clamp(mn, 0, size - 1), hi = std::clamp(mx, lo, size - 1);
      out[0][0] = std::clamp(a, lo, hi);
      out[0][1] = std::clamp(b, lo, hi);
      return 1;
    }
    default: break;
  }
  out[0][0] = 0;
  out[0][1] = size - 1;
  return 1;
}

// The buffer of texture level l.
void level_buffer(const Context& c, u32 l, u32* tbp, u32* tbw) {
  if (l == 0) {
    *tbp = GsTex0::TBP0.of(c.tex0);
    *tbw = GsTex0::TBW.of(c.tex0);
    return;
  }
  const u64 m = l <= 3 ? c.miptbp1 : c.miptbp2;
  const u32 i = (l - 1) % 3;
  *tbp = GsMiptbp::tbp(i).of(m);
  *tbw = GsMiptbp::tbw(i).of(m);
}

// The rectangles of texels [r0, r2] x [r1, r3] of level l that a primitive whose coordinates reach
// the region (level 0 texels) can read under the wrap modes, inside the level (up to four: a
// repeated axis wraps round); the count, 0 when none.
u32 level_rects(const Setup& s, u32 l, s32 ru0, s32 rv0, s32 ru1, s32 rv1, s32 (*r)[4]) {
  const Level& L = s.lv[l];
  s32 ua[2][2], va[2][2];
  const u32 nu = axis_ranges(s.wms, s32(L.w), L.minu, L.maxu, ru0 >> l, (ru1 >> l) + 1, ua);
  const u32 nv = axis_ranges(s.wmt, s32(L.h), L.minv, L.maxv, rv0 >> l, (rv1 >> l) + 1, va);
  u32 n = 0;
  for (u32 j = 0; j < nv; ++j)
    for (u32 i = 0; i < nu; ++i) {
      s32* q = r[n];
      q[0] = std::max(ua[i][0], 0);
      q[1] = std::max(va[j][0], 0);
      q[2] = std::min(ua[i][1], s32(L.w) - 1);
      q[3] = std::min(va[j][1], s32(L.h) - 1);
      if (q[0] <= q[2] && q[1] <= q[3]) ++n;
    }
  return n;
}

// A level's 16 x 16 reach cells: cell i of an axis of n texels holds texels [i c, (i + 1) c) with
// c = ceil(n / 16).
inline u32 cell_size(u32 n) { return (n + 15) / 16; }
inline u32 cell_mask(s32 lo, s32 hi) { return lo > hi ? 0u : ((2u << hi) - 1) & ~((1u << lo) - 1); }

// The texels tex_ensure decodes for a rectangle of a level's texels: the whole tiles it touches,
// inside the level. Cells set by these fill a small texture's reach with its first few primitives,
// where the rectangles the primitives asked for would leave cells between them unset for many more.
void tile_rect(const Level& L, const s32* r, s32* out) {
  constexpr s32 t = s32(kTexTile);
  out[0] = r[0] / t * t;
  out[1] = r[1] / t * t;
  out[2] = std::min((r[2] / t + 1) * t, s32(L.w)) - 1;
  out[3] = std::min((r[3] / t + 1) * t, s32(L.h)) - 1;
}

// Sets the cells of level l lying wholly inside a rectangle of its texels that was just decoded.
void add_cells(const Level& L, const s32* r, TexReach& reach, u32 l) {
  u16* cells = reach.cells[l];
  const s32 cw = s32(cell_size(L.w)), ch = s32(cell_size(L.h));
  const s32 x0 = (r[0] + cw - 1) / cw, x1 = r[2] == s32(L.w) - 1 ? (r[2]) / cw : (r[2] + 1) / cw - 1;
  const s32 y0 = (r[1] + ch - 1) / ch, y1 = r[3] == s32(L.h) - 1 ? (r[3]) / ch : (r[3] + 1) / ch - 1;
  const u32 m = cell_mask(x0, x1);
  for (s32 y = y0; y <= y1; ++y) cells[y] = u16(cells[y] | m);
  std::memcpy(reach.recent[l][reach.next[l]], r, 4 * sizeof(s32));
  reach.next[l] = (reach.next[l] + 1) % TexReach::kRecent;
  const u32 all = cell_mask(0, s32(L.w - 1) / cw);
  for (s32 y = 0; y <= s32(L.h - 1) / ch; ++y)
    if (cells[y] != all) return;
  reach.whole |= 1u << l;
}

// Whether a rectangle of level l's texels lies inside one decoded lately or every cell it touches is
// set.
bool has_cells(const Level& L, const s32* r, const TexReach& reach, u32 l) {
  for (const s32* d : reach.recent[l])
    if (r[0] >= d[0] && r[1] >= d[1] && r[2] <= d[2] && r[3] <= d[3]) return true;
  const u16* cells = reach.cells[l];
  const s32 cw = s32(cell_size(L.w)), ch = s32(cell_size(L.h));
  const u32 m = cell_mask(r[0] / cw, r[2] / cw);
  for (s32 y = r[1] / ch; y <= r[3] / ch; ++y)
    if ((cells[y] & m) != m) return false;
  return true;
}

// The pages mark_rect marks for the rectangle [x0, x1) x [y0, y1) of a buffer, as bits.
void page_bits(u32 psm, u32 bp, u32 bw, s32 x0, s32 y0, s32 x1, s32 y1, u64* bits) {
  if (x1 <= x0 || y1 <= y0) return;
  u32 pw, ph;
  gs_psm_page_size(psm, &pw, &ph);
  const u32 ppr = (pw == 128) ? (bw >> 1) : bw;
  const u32 px0 = u32(x0 < 0 ? 0 : x0) / pw, px1 = u32(x1 - 1 < 0 ? 0 : x1 - 1) / pw;
  const u32 py0 = u32(y0 < 0 ? 0 : y0) / ph, py1 = u32(y1 - 1 < 0 ? 0 : y1 - 1) / ph;
  const u32 extra = (bp & 31) ? 1 : 0;
  if ((py1 - py0 + 1) * (px1 - px0 + 1 + extra) > 512) {
    for (u32 i = 0; i < 8; ++i) bits[i] = ~u64(0);
    return;
  }
  for (u32 py = py0; py <= py1; ++py)
    for (u32 px = px0; px <= px1 + extra; ++px) {
      const u32 p = (bp / 32 + py * ppr + px) & 511;
      bits[p >> 6] |= u64(1) << (p & 63);
    }
}

// The lean loop for a primitive's state, or null when it needs the general one; rows gets the same
// loop taking a primitive's rows at once, and pairs the one taking small triangles' row pairs, where
// there are such (null otherwise).
SpanFn fast_span_for(const Setup& s, RowsFn* rows, PairsFn* pairs) {
  *rows = nullptr;
  *pairs = nullptr;
  if (reference_path || s.fpsm != GS_PSMCT32 || s.fbmsk || s.date || s.dither || !s.colclamp ||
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
    const bool std_state = (!s.tme || (s.tfx == 0 && s.tcc)) && s.ba == 0 && s.bb == 1 && s.bc == 0 && s.bd == 1 &&
                           s.atst == 5 && s.afail == 1;
    const bool x = g_span_lanes >= 16 && cpu_has_avx512();
    if (k == (F_ZREAD | F_ZWRITE | F_ABE | F_ATE) && std_state) {
      const u32 i = (s.key / 16) * W_COUNT + m;
      *rows = x ? kWideStdRowsX[i] : kWideStdRows[i];
      *pairs = x ? kWideStdPairsX[i] : kWideStdPairs[i];
      return x ? kWideStdSpansX[i] : kWideStdSpans[i];
    }
    *rows = x ? kWideRowsX[at * W_COUNT + m] : kWideRows[at * W_COUNT + m];
    return x ? kWideSpansX[at * W_COUNT + m] : kWideSpans[at * W_COUNT + m];
  }
#endif
  return kFastSpans[at];
}

// Whether a primitive of this state whose source alpha is 0 at every pixel leaves the frame's colour
// as it is and writes FBA into its alpha alone: the texture function keeps the alpha at 0 (the
// texel's alpha modulated, or the vertices' taken as it is); the blend gives the destination's
// colour back ((A - B) C of 0, C being the source alpha, a FIX of 0, or A the same as B; D the
// destination), with PABE off (it would leave such a pixel unblended); the alpha test fails for 0
// with the frame alone written, so the depth buffer is never written; a 32-bit frame (a 16-bit one
// dithers the colour, a 24-bit one has no alpha) and no destination alpha test. Fog changes the
// colour alone, the colour clamp and its wrap leave the destination's colour as it is, and the frame
// mask applies to the alpha as in the general loop.
bool alpha_zero_state(const Setup& s) {
  return s.fpsm == GS_PSMCT32 && (!s.tme || !s.tcc || s.tfx == 0) && s.abe && !s.pabe && s.bd == 1 &&
         (s.bc == 0 || (s.bc == 2 && s.fix == 0) || s.ba == s.bb) && s.ate && s.afail == 1 &&
         !alpha_pass(s.atst, 0, s32(s.aref)) && !s.date;
}

}  // namespace

u32 g_span_lanes = 16;  // the widest span loop allowed (gs_set_span_lanes)

namespace {

// Texture level l of a primitive's texture (2^tw x 2^th texels at level 0, of format psm) into
// s.lv[l]: its size and wrapping, and its texels decoded over the primitive's reach (ru0, rv0) ..
// (ru1, rv1) of level 0, the reach's cells and pages recorded in reach.
void level_setup(Setup& s, const Context& c, u32 l, u32 tw, u32 th, u32 psm, s32 ru0, s32 rv0, s32 ru1, s32 rv1,
                 TexReach* reach) {
  u32 tbp, tbw;
  level_buffer(c, l, &tbp, &tbw);
  Level& L = s.lv[l];
  L.w = std::max(1u, (1u << tw) >> l);
  L.h = std::max(1u, (1u << th) >> l);
  L.minu = s32(GsClamp::MINU.of(c.clamp)) >> l;
  L.maxu = s32(GsClamp::MAXU.of(c.clamp)) >> l;
  L.minv = s32(GsClamp::MINV.of(c.clamp)) >> l;
  L.maxv = s32(GsClamp::MAXV.of(c.clamp)) >> l;
  L.wu = make_wrap(s.wms, s32(L.w), L.minu, L.maxu);
  L.wv = make_wrap(s.wmt, s32(L.h), L.minv, L.maxv);
  TexEntry* e = tex_lookup(tbp, tbw, psm, L.w, L.h, c.tex0);
  s32 r[4][4];
  u32 nr = level_rects(s, l, ru0, rv0, ru1, rv1, r);
  // The general path decodes the whole level for every primitive, so that the tests hold the
  // reach worked out here against every texel the primitive could read.
  if (reference_path) {
    nr = 1;
    r[0][0] = r[0][1] = 0;
    r[0][2] = s32(L.w) - 1;
    r[0][3] = s32(L.h) - 1;
  }
  for (u32 i = 0; i < nr; ++i) tex_ensure(*e, r[i][0], r[i][1], r[i][2], r[i][3], c.tex0);
  L.tex = tex_texels(*e);
  L.version = tex_version(*e);
  if (reach) {
    for (u32 i = 0; i < nr; ++i) {
      s32 t[4];
      tile_rect(L, r[i], t);
      add_cells(L, t, *reach, l);
    }
    page_bits(psm, tbp, tbw, 0, 0, s32(L.w), s32(L.h), reach->pages);
  }
}

// The texture state of a primitive of the vertices v (a sprite's two, else a triangle's or
// line's): its function, size, wrapping, filters and levels; false when the texture's format is
// not one.
bool texture_setup(Setup& s, const Context& c, u64 attr, const Vertex* v, int n, bool sprite, TexReach* reach) {
  u64 t0 = c.tex0;
  s.fst = GsPrim::FST.of(attr);
  s.tcc = GsTex0::TCC.of(t0);
  s.tfx = GsTex0::TFX.of(t0);
  u32 psm = GsTex0::PSM.of(t0);
  if (!gs_psm_valid(psm)) return false;
  u32 tw = std::min(GsTex0::TW.of(t0), 10u), th = std::min(GsTex0::TH.of(t0), 10u);
  s.tw = f32(1u << tw);
  s.th = f32(1u << th);
  s.wms = GsClamp::WMS.of(c.clamp);
  s.wmt = GsClamp::WMT.of(c.clamp);
  u64 t1 = c.tex1;
  s.mxl = std::min(GsTex1::MXL.of(t1), 6u);
  s.mmag = GsTex1::MMAG.of(t1);
  s.mmin = GsTex1::MMIN.of(t1);
  u32 lcm = GsTex1::LCM.of(t1);
  s32 k = s32(GsTex1::K.of(t1));
  if (k & 0x800) k -= 0x1000;
  s.lod_k = f32(k) / 16.0f;
  s.lod_l = f32(1u << GsTex1::L.of(t1));
  s.lod = s.lod_k;
  bool mip = s.mmin >= 2 && s.mxl > 0;
  if (!mip) s.mxl = 0;
  // Without mip levels the LOD only picks between the two filters; when they agree it is moot.
  s.lod_const = lcm || s.fst || (!mip && s.mmag == (s.mmin & 1));
  s.simple = s.lod_const && (!mip || s.lod <= 0.0f);
  s32 ru0, rv0, ru1, rv1;
  tex_region(s, v, n, sprite, &ru0, &rv0, &ru1, &rv1);
  if (reach) reach->levels = s.mxl + 1;
  for (u32 l = 0; l <= s.mxl; ++l) level_setup(s, c, l, tw, th, psm, ru0, rv0, ru1, rv1, reach);
  return true;
}

}  // namespace

bool make_setup(Setup& s, const Vertex* v, int n, bool sprite, TexReach* reach) {
  u64 attr = prim_attr();
  const Context& c = g.ctx[GsPrim::CTXT.of(attr)];
  s.gouraud = GsPrim::IIP.of(attr);
  // Frame.
  s.fpsm = GsFrame::PSM.of(c.frame);
  s.fbp = GsFrame::FBP.of(c.frame) * 32;
  s.fbw = GsFrame::FBW.of(c.frame);
  s.fbmsk = GsFrame::FBMSK.of(c.frame);
  switch (s.fpsm) {
    case GS_PSMCT32: case GS_PSMCT24: case GS_PSMCT16: case GS_PSMCT16S:
    case GS_PSMZ32: case GS_PSMZ24: case GS_PSMZ16: case GS_PSMZ16S: break;
    default: return false;
  }
  if (gs_psm_bits(s.fpsm) == 24) s.fbmsk |= 0xFF000000u;
  // Depth.
  u32 zte = GsTest::ZTE.of(c.test);
  s.ztst = zte ? GsTest::ZTST.of(c.test) : 1;
  if (s.ztst == 0) return false;  // NEVER: nothing passes
  s.zpsm = 0x30 | GsZbuf::PSM.of(c.zbuf);
  s.zbp = GsZbuf::ZBP.of(c.zbuf) * 32;
  s.zbw = s.fbw;
  s.zread = s.ztst >= 2;
  s.zwrite = !GsZbuf::ZMSK.of(c.zbuf);
  if (!gs_psm_valid(s.zpsm)) s.zread = s.zwrite = false;
  s.zmax = gs_psm_bits(s.zpsm) == 32 ? 0xFFFFFFFFu : gs_psm_bits(s.zpsm) == 24 ? 0xFFFFFFu : 0xFFFFu;
  // Tests.
  s.ate = GsTest::ATE.of(c.test);
  s.atst = GsTest::ATST.of(c.test);
  s.aref = GsTest::AREF.of(c.test);
  s.afail = GsTest::AFAIL.of(c.test);
  if (s.ate && s.atst == 1) s.ate = false;
  // A failing pixel that still writes the frame, where no depth is written, is drawn as a passing
  // one: the test changes nothing (the reference path keeps it).
  if (!reference_path && s.ate && s.afail == 1 && !s.zwrite) s.ate = false;
  s.date = GsTest::DATE.of(c.test);
  s.datm = GsTest::DATM.of(c.test);
  // Blending.
  s.abe = GsPrim::ABE.of(attr);
  s.pabe = g.pabe & 1;
  s.ba = GsAlpha::A.of(c.alpha);
  s.bb = GsAlpha::B.of(c.alpha);
  s.bc = GsAlpha::C.of(c.alpha);
  s.bd = GsAlpha::D.of(c.alpha);
  s.fix = GsAlpha::FIX.of(c.alpha);
  s.fba = (c.fba & 1) ? 0x80 : 0;
  // A blend whose (A - B) C is always 0 (A and B the same, or C a FIX of 0) and whose D is the
  // source colour gives the source colour (already in 0..255) back: drawn as no blend at all (the
  // reference path keeps it).
  if (!reference_path && s.abe && s.bd == 0 && (s.ba == s.bb || (s.bc == 2 && s.fix == 0))) s.abe = false;
  // Fog.
  s.fge = GsPrim::FGE.of(attr);
  s.fcr = s32(GsFogcol::FCR.of(g.fogcol));
  s.fcg = s32(GsFogcol::FCG.of(g.fogcol));
  s.fcb = s32(GsFogcol::FCB.of(g.fogcol));
  // Output.
  s.dither = (g.dthe & 1) && gs_psm_bits(s.fpsm) == 16;
  if (s.dither)  // read by the span loops only when dithering
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) {
        u32 d = bits(g.dimx, u32(y * 16 + x * 4), 3);
        s.dm[y][x] = s8(d & 4 ? s32(d) - 8 : s32(d));
      }
  s.colclamp = g.colclamp & 1;
  s.sx0 = s32(GsScissor::SCAX0.of(c.scissor));
  s.sx1 = s32(GsScissor::SCAX1.of(c.scissor));
  s.sy0 = s32(GsScissor::SCAY0.of(c.scissor));
  s.sy1 = s32(GsScissor::SCAY1.of(c.scissor));
  s.scanmsk = bits(g.scanmsk, 0, 2);
  // Texture.
  s.tme = GsPrim::TME.of(attr);
  if (s.tme && !texture_setup(s, c, attr, v, n, sprite, reach)) return false;
  s.key = span_key(s);
  s.fast = fast_span_for(s, &s.rows, &s.pairs);
  s.apart = frame_apart_from_depth(s);
  s.quad = s.fast && s.apart;
  if (!s.quad) s.pairs = nullptr;  // the pairs' loop reads and writes the frame and depth apart
  if (!reference_path && alpha_zero_state(s)) {
    const u32 z = (s.zread ? u32(Z_READ) : 0u) | (s.zmax == 0xFFFFu ? u32(Z_16) : 0u);
    s.a0_rows = kAlphaZeroRows[z];
#if GS_WIDE_SPANS
    if (g_span_lanes >= 8 && cpu_has_avx2())
      s.a0_rows = g_span_lanes >= 16 && cpu_has_avx512() ? kAlphaZeroRowsWideX[z] : kAlphaZeroRowsWide[z];
#endif
  }
  return true;
}

void extend_reach(Setup& s, TexReach& reach, const Vertex* v, int n, bool sprite) {
  if (reach.whole == (1u << reach.levels) - 1) return;  // every texel decoded
  s32 ru0, rv0, ru1, rv1;
  tex_region(s, v, n, sprite, &ru0, &rv0, &ru1, &rv1);
  const Context& c = g.ctx[GsPrim::CTXT.of(prim_attr())];
  for (u32 l = 0; l < reach.levels; ++l) {
    Level& L = s.lv[l];
    if (reach.whole >> l & 1) continue;
    s32 r[4][4];
    const u32 nr = level_rects(s, l, ru0, rv0, ru1, rv1, r);
    bool have = true;
    for (u32 i = 0; i < nr && have; ++i) have = has_cells(L, r[i], reach, l);
    if (have) continue;
    // The look-up and decoding a set-up made for these vertices would do: the entry is the one the
    // set-up holds, its pages untouched since.
    u32 tbp, tbw;
    level_buffer(c, l, &tbp, &tbw);
    TexEntry* e = tex_lookup(tbp, tbw, GsTex0::PSM.of(c.tex0), L.w, L.h, c.tex0);
    for (u32 i = 0; i < nr; ++i) tex_ensure(*e, r[i][0], r[i][1], r[i][2], r[i][3], c.tex0);
    L.tex = tex_texels(*e);
    L.version = tex_version(*e);
    for (u32 i = 0; i < nr; ++i) {
      s32 t[4];
      tile_rect(L, r[i], t);
      add_cells(L, t, reach, l);
    }
  }
}

void texture_reach_pages(const Context& c, u64 attr, const Vertex* v, int n, bool sprite, u64* bits) {
  Setup s;
  const u64 t0 = c.tex0;
  const u32 psm = GsTex0::PSM.of(t0);
  if (!gs_psm_valid(psm)) return;
  s.fst = GsPrim::FST.of(attr);
  const u32 tw = std::min(GsTex0::TW.of(t0), 10u), th = std::min(GsTex0::TH.of(t0), 10u);
  s.tw = f32(1u << tw);
  s.th = f32(1u << th);
  s.wms = GsClamp::WMS.of(c.clamp);
  s.wmt = GsClamp::WMT.of(c.clamp);
  u32 mxl = std::min(GsTex1::MXL.of(c.tex1), 6u);
  if (!(GsTex1::MMIN.of(c.tex1) >= 2 && mxl > 0)) mxl = 0;
  s32 ru0, rv0, ru1, rv1;
  tex_region(s, v, n, sprite, &ru0, &rv0, &ru1, &rv1);
  for (u32 l = 0; l <= mxl; ++l) {
    u32 tbp, tbw;
    level_buffer(c, l, &tbp, &tbw);
    Level& L = s.lv[l];
    L.w = std::max(1u, (1u << tw) >> l);
    L.h = std::max(1u, (1u << th) >> l);
    L.minu = s32(GsClamp::MINU.of(c.clamp)) >> l;
    L.maxu = s32(GsClamp::MAXU.of(c.clamp)) >> l;
    L.minv = s32(GsClamp::MINV.of(c.clamp)) >> l;
    L.maxv = s32(GsClamp::MAXV.of(c.clamp)) >> l;
    s32 r[4][4];
    u32 nr = level_rects(s, l, ru0, rv0, ru1, rv1, r);
    if (reference_path) {  // which decodes whole levels
      nr = 1;
      r[0][0] = r[0][1] = 0;
      r[0][2] = s32(L.w) - 1;
      r[0][3] = s32(L.h) - 1;
    }
    for (u32 i = 0; i < nr; ++i) {
      s32 t[4];
      tile_rect(L, r[i], t);
      page_bits(psm, tbp, tbw, t[0], t[1], t[2] + 1, t[3] + 1, bits);
    }
  }
}

bool draws_on_texture(const Setup& s, const TexReach& reach) {
  u64 w[8] = {};
  page_bits(s.fpsm, s.fbp, s.fbw, s.sx0, s.sy0, s.sx1 + 1, s.sy1 + 1, w);
  if (s.zwrite) page_bits(s.zpsm, s.zbp, s.zbw, s.sx0, s.sy0, s.sx1 + 1, s.sy1 + 1, w);
  for (u32 i = 0; i < 8; ++i)
    if (w[i] & reach.pages[i]) return true;
  return false;
}

#if GS_WIDE_SPANS
bool cpu_has_avx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

bool cpu_has_avx512() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
           __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("bmi2");
  }();
  return has;
}
#endif

}  // namespace gsi
