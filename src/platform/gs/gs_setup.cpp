// The set-up of a primitive: the registers read once into the record the span loops take, the
// texture levels it reads decoded through the cache of decoded textures, and the span loop chosen
// for its state.
#include <vector>

#include "platform/gs/gs_pipeline.h"
#include "platform/gs/gs_regs.h"

namespace gsi {
namespace {

// ---------------------------------------------------------------------------------------------------
// Decoded textures: texels of a mip level turned into 32-bit colours (through the CLUT and TEXA) in a
// linear array, tile by tile as primitives need them. An entry stays valid until a write touches one
// of the pages it was decoded from.

constexpr u32 kTile = 32;

struct TexEntry {
  u32 tbp = 0, tbw = 0, psm = 0, w = 0, h = 0;
  u64 cl_key = 0;   // CSA and CPSM, for indexed formats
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
// contents (compared whole: a hash of the buffer cost more than the comparison it saved, with
// palettes changing between most bindings), so reloading the same colours does not decode the
// texture again.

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
    u32 cpsm = GsTex0::CPSM.of(tex0);
    cl_key = (u64(cpsm) << 8) | GsTex0::CSA.of(tex0);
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
  mem_gen_seen = mem_gen;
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
      case GS_PSMCT32: {
        // Texels 2i and 2i + 1 of a column's row are neighbouring words (x0 is even), and the eight
        // texels of a block's row the pairs at words 0, 4, 8 and 12 from its first (x0 is a
        // multiple of 8).
        u32 x = x0;
        for (; x + 8 <= x1; x += 8) {
          const u32* p = &m32[gs_addr_psmct32(bp, bw, x, y)];
          std::memcpy(&row[x], p, 8);
          std::memcpy(&row[x + 2], p + 4, 8);
          std::memcpy(&row[x + 4], p + 8, 8);
          std::memcpy(&row[x + 6], p + 12, 8);
        }
        for (; x + 2 <= x1; x += 2) std::memcpy(&row[x], &m32[gs_addr_psmct32(bp, bw, x, y)], 8);
        for (; x < x1; ++x) row[x] = m32[gs_addr_psmct32(bp, bw, x, y)];
        break;
      }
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

#if GS_WIDE_SPANS
bool cpu_has_avx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

// The lean loop for a primitive's state, or null when it needs the general one; rows, when not null,
// gets the same loop taking a primitive's rows at once where there is one.
SpanFn fast_span_for(const Setup& s, RowsFn* rows) {
  *rows = nullptr;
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
    if (k == (F_ZREAD | F_ZWRITE | F_ABE | F_ATE) && std_state) {
      *rows = kWideStdRows[(s.key / 16) * W_COUNT + m];
      return kWideStdSpans[(s.key / 16) * W_COUNT + m];
    }
    *rows = kWideRows[at * W_COUNT + m];
    return kWideSpans[at * W_COUNT + m];
  }
#endif
  return kFastSpans[at];
}

}  // namespace

u32 g_span_lanes = 8;  // the widest span loop allowed (gs_set_span_lanes)

bool make_setup(Setup& s, const Vertex* v, int n, bool sprite) {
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
  if (s.tme) {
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
    s32 minu = s32(GsClamp::MINU.of(c.clamp)), maxu = s32(GsClamp::MAXU.of(c.clamp));
    s32 minv = s32(GsClamp::MINV.of(c.clamp)), maxv = s32(GsClamp::MAXV.of(c.clamp));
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
    for (u32 l = 0; l <= s.mxl; ++l) {
      u32 tbp, tbw;
      if (l == 0) {
        tbp = GsTex0::TBP0.of(t0);
        tbw = GsTex0::TBW.of(t0);
      } else {
        u64 m = l <= 3 ? c.miptbp1 : c.miptbp2;
        u32 i = (l - 1) % 3;
        tbp = GsMiptbp::tbp(i).of(m);
        tbw = GsMiptbp::tbw(i).of(m);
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
  s.fast = fast_span_for(s, &s.rows);
  s.quad = s.fast && frame_apart_from_depth(s);
  return true;
}

// Marks the frame and depth pages a primitive may write.
void mark_written(const Setup& s, s32 x0, s32 y0, s32 x1, s32 y1) {
  x0 = std::max(x0, s.sx0);
  y0 = std::max(y0, s.sy0);
  x1 = std::min(x1, s.sx1 + 1);
  y1 = std::min(y1, s.sy1 + 1);
  if (x1 <= x0 || y1 <= y0) return;
  mark_later(g_later[0], s.fpsm, s.fbp, s.fbw, x0, y0, x1, y1);
  if (s.zwrite) mark_later(g_later[1], s.zpsm, s.zbp, s.zbw, x0, y0, x1, y1);
}

void texture_cache_reset() {
  g_later[0].on = g_later[1].on = false;  // every page was just marked
  g_tex.clear();
  g_tex_texels = 0;
  g_tex_clock = 0;
}

}  // namespace gsi
