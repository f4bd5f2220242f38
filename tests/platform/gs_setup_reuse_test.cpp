// A textured set-up kept for a run of primitives under the same registers: each primitive must see
// what a fresh set-up would give it, the texels its own coordinates reach decoded, whatever was
// written between (uploads into the texture or its palette, the texture drawn on, other primitives,
// copies) and whatever the registers say (formats, mip levels, wrap modes). Randomised register
// streams are drawn on the reference path (a fresh set-up for every primitive) and on the fast one,
// over the same random memory, and the whole local memory must come out identical.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/gs_util.h"

using namespace gst;

namespace {

constexpr u32 kImage = 0xFFFF;  // an op carrying image data rather than a register
struct Op {
  u32 reg;
  u64 v;
  std::vector<u64> image;
};
using Stream = std::vector<Op>;

// Memory plan (pages of 8 KB): frame 0.., depth 32.., level 0 of the texture 64.., its mip levels 96,
// 104, 108, the CLUT 120, spare 200.
constexpr u32 kTexPage = 64, kMipPages[3] = {96, 104, 108}, kClutPage = 120, kSparePage = 200;

struct Gen {
  Rng r;
  Stream s;
  u32 tpsm = GS_PSMCT32, tw = 6, th = 6;
  u64 tex0 = 0;
  bool fst = true;

  void put(u32 reg, u64 v) { s.push_back({reg, v, {}}); }
  void upload(u32 psm, u32 bp, u32 bw, u32 x, u32 y, u32 w, u32 h) {
    put(GS_BITBLTBUF, gs_bitbltbuf(0, 0, 0, bp, bw, psm));
    put(GS_TRXPOS, gs_trxpos(0, 0, x, y));
    put(GS_TRXREG, gs_trxreg(w, h));
    put(GS_TRXDIR, gs_trxdir(GS_XDIR_HOST_TO_LOCAL));
    std::vector<u64> q((size_t(w) * h * gs_psm_bits(psm) / 8 + 7) / 8);
    for (u64& x64 : q) x64 = u64(r.next()) << 32 | r.next();
    s.push_back({kImage, 0, std::move(q)});
  }

  void state() {
    const u32 fpsm = r.chance(75) ? GS_PSMCT32 : GS_PSMCT16;
    // The frame well away from the texture, just below it (the scissor decides whether it reaches
    // it) or right on it.
    const u32 where = r.below(10);
    const u32 fbp = where < 6 ? 0 : where < 9 ? 48 + r.below(12) : kTexPage + r.below(4);
    put(GS_FRAME_1, gs_frame(fbp, 4, fpsm));
    put(GS_ZBUF_1, gs_zbuf(r.chance(90) ? 32 : kTexPage + r.below(8), r.chance(70) ? GS_PSMZ24 : GS_PSMZ16, r.chance(20)));
    put(GS_XYOFFSET_1, gs_xyoffset(2048 * 16, 2048 * 16));
    const u32 sx0 = r.chance(70) ? 0 : r.below(60), sy0 = r.chance(70) ? 0 : r.below(60);
    put(GS_SCISSOR_1, gs_scissor(sx0, sx0 + 20 + r.below(236), sy0, sy0 + 20 + r.below(172)));
    put(GS_TEST_1, gs_test(r.chance(30), 5, r.below(256), 1, 0, 0, 1, 1 + r.below(3)));
    put(GS_ALPHA_1, gs_alpha(0, 1, 0, 1));
    put(GS_PRMODECONT, 1);
    put(GS_COLCLAMP, 1);
    put(GS_FOGCOL, r.next() & 0xFFFFFF);
    put(GS_TEXA, gs_texa(r.below(256), r.below(2), r.below(256)));
    const u32 psms[] = {GS_PSMCT32, GS_PSMCT32, GS_PSMCT24, GS_PSMCT16, GS_PSMT8, GS_PSMT4};
    tpsm = psms[r.below(6)];
    tw = 3 + r.below(6);
    th = 3 + r.below(6);
    const u32 cpsm = r.chance(50) ? GS_PSMCT32 : GS_PSMCT16;
    const bool indexed = tpsm == GS_PSMT8 || tpsm == GS_PSMT4;
    tex0 = gs_tex0(kTexPage * 32, 4, tpsm, tw, th, r.below(2), r.below(4), kClutPage * 32, cpsm, 0, 0, indexed ? 1 : 0);
    put(GS_TEX0_1, tex0);
    const u32 mxl = r.chance(50) ? 0 : 1 + r.below(3);
    const u32 mmin = r.below(6), mmag = r.below(2);
    put(GS_TEX1_1, gs_tex1(r.below(2), mxl, mmag, mmin, 0, r.below(4), r.below(4096)));
    put(GS_MIPTBP1_1, gs_miptbp(kMipPages[0] * 32, 2, kMipPages[1] * 32, 1, kMipPages[2] * 32, 1));
    const u32 wms = r.below(4), wmt = r.below(4);
    put(GS_CLAMP_1, gs_clamp(wms, wmt, r.below(1u << tw), r.below(1u << tw), r.below(1u << th), r.below(1u << th)));
    fst = r.chance(50);
  }

  // Something written or drawn between two primitives of a run.
  void event() {
    switch (r.below(9)) {
      case 0:  // into the texture's level 0
        upload(tpsm, kTexPage * 32, 4, r.below(1u << tw), r.below(1u << th), 1 + r.below(16), 1 + r.below(16));
        break;
      case 1:  // into a mip level
        upload(tpsm, kMipPages[r.below(3)] * 32, 2, r.below(32), r.below(32), 1 + r.below(8), 1 + r.below(8));
        break;
      case 2:  // elsewhere
        upload(GS_PSMCT32, kSparePage * 32, 2, 0, 0, 8, 8);
        break;
      case 3:  // new colours in the palette, loaded again
        upload(GS_PSMCT32, kClutPage * 32, 1, r.below(16), r.below(16), 1 + r.below(4), 1 + r.below(4));
        put(GS_TEX0_1, tex0);
        break;
      case 4:  // the same registers written again
        put(GS_TEX0_1, tex0);
        put(GS_TEXFLUSH, 0);
        break;
      case 5:
        put(GS_TEXA, gs_texa(r.below(256), r.below(2), r.below(256)));
        break;
      case 6: {  // an untextured sprite drawn on the texture, then the frame put back
        const auto frame = std::find_if(s.rbegin(), s.rend(), [](const Op& o) { return o.reg == GS_FRAME_1; })->v;
        put(GS_FRAME_1, gs_frame(kTexPage + r.below(4), 4, GS_PSMCT32));
        put(GS_PRIM, GS_PRIM_SPRITE);
        put(GS_RGBAQ, gs_rgbaq(r.below(256), r.below(256), r.below(256), 0x80));
        const f32 x = f32(r.below(200)), y = f32(r.below(150));
        put(GS_XYZ2, xyz(x, y, 0));
        put(GS_XYZ2, xyz(x + 1 + f32(r.below(40)), y + 1 + f32(r.below(40)), 0));
        put(GS_FRAME_1, frame);
        break;
      }
      case 7:  // a line, which takes a set-up of its own
        put(GS_PRIM, GS_PRIM_LINE | GsPrim::tme | (fst ? GsPrim::fst : 0));
        vertex(f32(r.below(200)), f32(r.below(150)), 0.5f, 0.5f, 1.0f);
        vertex(f32(r.below(200)), f32(r.below(150)), 0.2f, 0.7f, 1.0f);
        break;
      default:  // a local copy into the texture
        put(GS_BITBLTBUF, gs_bitbltbuf(kSparePage * 32, 2, tpsm, kTexPage * 32, 4, tpsm));
        put(GS_TRXPOS, gs_trxpos(0, 0, r.below(1u << tw), r.below(1u << th)));
        put(GS_TRXREG, gs_trxreg(1 + r.below(8), 1 + r.below(8)));
        put(GS_TRXDIR, gs_trxdir(GS_XDIR_LOCAL_TO_LOCAL));
        break;
    }
  }

  // A vertex at (x, y) with texture coordinates (u, v) in units of the texture's size.
  void vertex(f32 x, f32 y, f32 u, f32 v, f32 q) {
    put(GS_RGBAQ, gs_rgbaq(r.below(256), r.below(256), r.below(256), r.below(256), q));
    if (fst)
      put(GS_UV, gs_uv(u32(std::max(0.0f, u * f32(16u << tw))) & 0x3FFF, u32(std::max(0.0f, v * f32(16u << th))) & 0x3FFF));
    else
      put(GS_ST, gs_st(u * q, v * q));
    put(GS_FOG, gs_fog(r.below(256)));
    put(GS_XYZF2, xyz(x, y, r.below(1u << 24)) & ~(u64(0xFF) << 56));
  }

  // A run of small primitives marching across the screen and the texture, as a mesh's are.
  void run() {
    const u32 kinds[] = {GS_PRIM_TRIANGLE, GS_PRIM_TRISTRIP, GS_PRIM_SPRITE};
    const u32 prim = kinds[r.below(3)];
    u32 attr = GsPrim::tme | (fst ? GsPrim::fst : 0);
    if (r.chance(70)) attr |= GsPrim::iip;
    if (r.chance(30)) attr |= GsPrim::abe;
    if (r.chance(30)) attr |= GsPrim::fge;
    f32 x = f32(r.below(240)) - 10, y = f32(r.below(170)) - 10, u = r.unit() * 3 - 1, v = r.unit() * 3 - 1;
    const f32 dx = f32(s32(r.below(13)) - 6), dy = f32(s32(r.below(9)) - 4);
    const f32 du = (r.unit() - 0.5f) * 0.3f, dv = (r.unit() - 0.5f) * 0.3f;
    const f32 size = 1 + f32(r.below(12)), tsize = 0.02f + r.unit() * 0.4f;
    const bool flat_q = r.chance(40);
    const u32 count = 5 + r.below(30);
    put(GS_PRIM, prim | attr);
    for (u32 i = 0; i < count; ++i) {
      if (r.chance(8)) {
        event();
        put(GS_PRIM, prim | attr);
      }
      const u32 nv = prim == GS_PRIM_SPRITE ? 2 : prim == GS_PRIM_TRIANGLE ? 3 : (i == 0 ? 3 : 1);
      for (u32 k = 0; k < nv; ++k) {
        const f32 q = flat_q ? 1.0f : 0.5f + r.unit();
        vertex(x + r.unit() * size, y + r.unit() * size, u + r.unit() * tsize, v + r.unit() * tsize, q);
      }
      x += dx * r.unit();
      y += dy * r.unit();
      u += du;
      v += dv;
    }
  }
};

Stream make_stream(u32 seed) {
  Gen g{Rng{seed * 2654435761u + 977u}, {}};
  for (int part = 0; part < 4; ++part) {
    g.state();
    // The texture and palette written once at the start of a state, so it is decoded as written.
    g.upload(g.tpsm, kTexPage * 32, 4, 0, 0, 1u << g.tw, 1u << g.th);
    for (u32 m = 0; m < 3; ++m) g.upload(g.tpsm, kMipPages[m] * 32, m == 0 ? 2 : 1, 0, 0, 32, 32);
    g.upload(GS_PSMCT32, kClutPage * 32, 1, 0, 0, 16, 16);
    g.put(GS_TEX0_1, g.tex0);
    for (u32 k = 2 + g.r.below(4); k > 0; --k) {
      g.run();
      if (g.r.chance(30)) g.event();
    }
  }
  return g.s;
}

std::vector<u8> draw(const Stream& s, u32 seed, bool reference, u32 lanes) {
  gs_reset();
  gs_set_reference_path(reference);
  gs_set_span_lanes(lanes);
  u8* m = gs_local_memory();
  Rng r{seed ^ 0x9E3779B9u};
  for (u32 i = 0; i < GS_LOCAL_MEMORY_SIZE / 4; ++i) {
    const u32 v = r.next();
    std::memcpy(m + i * 4, &v, 4);
  }
  for (const Op& o : s) {
    if (o.reg == kImage)
      gs_write_image(o.image.data(), u32(o.image.size()));
    else
      gs_write_reg(o.reg, o.v);
  }
  gs_set_reference_path(false);
  gs_set_span_lanes(8);
  return local_memory_copy();
}

TEST(GsSetupReuse, RunsOfTexturedPrimitivesMatchFreshSetUps) {
  for (u32 seed = 1; seed <= 40; ++seed) {
    const Stream s = make_stream(seed);
    const std::vector<u8> want = draw(s, seed, true, 8);
    for (u32 lanes : {8u, 4u}) {
      const std::vector<u8> got = draw(s, seed, false, lanes);
      const size_t at = first_difference(want, got);
      ASSERT_EQ(at, want.size()) << "seed " << seed << ", " << lanes << " lanes: local memory differs first at byte 0x"
                                 << std::hex << at;
    }
  }
}

// Directed cases, each a way a kept set-up's texels go stale without its registers changing: the
// texture decoded whole by a first triangle, then something, then a second triangle under the same
// registers sampling what changed.
struct Staleness {
  const char* name;
  void (*between)(Gen&);
  u32 fbp = 0;                       // frame of the two textured triangles
  u64 scissor = gs_scissor(0, 255, 0, 191);
};

void whole_texture_triangle(Gen& g, f32 y) {
  g.put(GS_PRIM, GS_PRIM_TRIANGLE | GsPrim::tme | GsPrim::fst);
  g.vertex(10, y, -0.1f, -0.1f, 1);
  g.vertex(200, y + 5, 1.1f, -0.1f, 1);
  g.vertex(30, y + 60, -0.1f, 1.1f, 1);
}

std::vector<u8> staleness(const Staleness& c, bool reference) {
  Gen g{Rng{77}, {}};
  g.fst = true;
  g.tw = g.th = 6;
  g.put(GS_FRAME_1, gs_frame(c.fbp, 4, GS_PSMCT32));
  g.put(GS_ZBUF_1, gs_zbuf(32, GS_PSMZ24, 1));
  g.put(GS_XYOFFSET_1, gs_xyoffset(2048 * 16, 2048 * 16));
  g.put(GS_SCISSOR_1, c.scissor);
  g.put(GS_TEST_1, gs_test(0, 0, 0, 0, 0, 0, 1, 1));
  g.put(GS_PRMODECONT, 1);
  g.put(GS_COLCLAMP, 1);
  g.put(GS_TEX1_1, 0);
  g.put(GS_CLAMP_1, gs_clamp(GS_CLAMP, GS_CLAMP, 0, 0, 0, 0));
  g.put(GS_TEXA, gs_texa(0x80, 0, 0x80));
  // Two palettes, at the CLUT page and the spare one.
  g.upload(GS_PSMCT32, kClutPage * 32, 1, 0, 0, 16, 16);
  g.upload(GS_PSMCT32, kSparePage * 32, 1, 0, 0, 16, 16);
  g.tpsm = GS_PSMT8;
  g.upload(GS_PSMT8, kTexPage * 32, 2, 0, 0, 64, 64);
  g.tex0 = gs_tex0(kTexPage * 32, 2, GS_PSMT8, 6, 6, 1, GS_TFX_DECAL, kClutPage * 32, GS_PSMCT32, 0, 0, 0);
  g.put(GS_TEX0_1, g.tex0 | GsTex0::CLD(1));  // loads the first palette
  g.put(GS_TEX0_1, g.tex0);
  whole_texture_triangle(g, 10);
  c.between(g);
  whole_texture_triangle(g, 100);
  std::vector<u8> m = draw(g.s, 5, reference, 8);
  return m;
}

TEST(GsSetupReuse, TexelsChangedUnderTheSameRegistersAreSeen) {
  const Staleness cases[] = {
      {"another palette loaded and the registers put back",
       [](Gen& g) {
         g.put(GS_TEX0_1, gs_tex0(kTexPage * 32, 2, GS_PSMT8, 6, 6, 1, 0, kSparePage * 32, GS_PSMCT32, 0, 0, 1));
         g.put(GS_TEX0_1, g.tex0);
       }},
      {"an untextured sprite under a taller scissor drawing on the texture",
       [](Gen& g) {
         g.put(GS_SCISSOR_1, gs_scissor(0, 255, 0, 1023));
         g.put(GS_PRIM, GS_PRIM_SPRITE);
         g.put(GS_RGBAQ, gs_rgbaq(0xFF, 0, 0xFF, 0x80));
         g.put(GS_XYZ2, xyz(0, 512, 0));
         g.put(GS_XYZ2, xyz(200, 600, 0));
         g.put(GS_SCISSOR_1, gs_scissor(0, 255, 0, 191));
       }},
      {"the first triangle drawing on its own texture", [](Gen&) {}, kTexPage - 4,
       gs_scissor(0, 255, 0, 191)},
  };
  for (const Staleness& c : cases) {
    const std::vector<u8> want = staleness(c, true), got = staleness(c, false);
    const size_t at = first_difference(want, got);
    EXPECT_EQ(at, want.size()) << c.name << ": local memory differs first at byte 0x" << std::hex << at;
  }
}

}  // namespace
