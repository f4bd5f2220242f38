// The rasteriser's specialised fills and span loops against its general pixel pipeline: the same
// randomised register streams are drawn both ways over the same random memory, and the whole local
// memory must come out identical, bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>
#include <utility>
#include <vector>

#include "platform/gs_util.h"

using namespace gst;

namespace {

using Stream = std::vector<std::pair<u32, u64>>;

// What a stream is drawn over: the frame and depth buffers somewhere in the first megabyte, a
// texture and its CLUT in random memory elsewhere.
struct Scene {
  u32 seed = 0;
  Stream regs;
};

constexpr u32 kFramePsm[] = {GS_PSMCT32, GS_PSMCT32, GS_PSMCT32, GS_PSMCT24, GS_PSMCT16, GS_PSMCT16S, GS_PSMZ32};
constexpr u32 kZPsm[] = {GS_PSMZ32, GS_PSMZ24, GS_PSMZ24, GS_PSMZ16, GS_PSMZ16S};
// Every depth format, for the tests that draw under each.
constexpr u32 kDepthFormats[] = {GS_PSMZ32, GS_PSMZ24, GS_PSMZ16, GS_PSMZ16S};
constexpr u32 kTexPsm[] = {GS_PSMCT32, GS_PSMCT32, GS_PSMCT32, GS_PSMCT24, GS_PSMCT16, GS_PSMT8, GS_PSMT4};

// A register state that stays on the common paths (32-bit frame, depth and alpha tests, blending, fog,
// no other extras), or that turns on any of the pipeline's other stages now and then.
void random_state(Rng& r, Stream& s, bool common) {
  auto put = [&](u32 reg, u64 v) { s.emplace_back(reg, v); };
  const u32 fpsm = common ? GS_PSMCT32 : r.pick(kFramePsm);
  const u32 zpsm = r.pick(kZPsm);
  const u32 fbw = 4 + r.below(2);
  u32 fmask = 0;
  if (!common && r.chance(25)) fmask = r.chance(40) ? 0xFFFFFFFFu : r.pick({0xFF000000u, 0x00FF00FFu, 0x80000000u, r.next()});
  put(GS_FRAME_1, gs_frame(r.below(4), fbw, fpsm, fmask));
  // Depth mostly clear of the frame, sometimes right on top of it.
  put(GS_ZBUF_1, gs_zbuf(r.chance(10) ? r.below(8) : 32 + r.below(8), zpsm, r.chance(15)));
  put(GS_XYOFFSET_1, gs_xyoffset(2048 * 16, 2048 * 16));
  u32 sx0 = r.chance(70) ? 0 : r.below(60), sy0 = r.chance(70) ? 0 : r.below(60);
  put(GS_SCISSOR_1, gs_scissor(sx0, sx0 + 40 + r.below(216), sy0, sy0 + 40 + r.below(152)));
  const bool extras = !common && r.chance(60);
  put(GS_TEST_1, gs_test((common || extras) && r.chance(40), r.below(8), r.below(256), r.below(4), extras && r.chance(20),
                      r.below(2), r.chance(85), common ? 1 + r.below(3) : r.below(4)));
  put(GS_ALPHA_1, r.chance(50) ? gs_alpha(0, 1, 0, 1) : gs_alpha(r.below(3), r.below(3), r.below(3), r.below(3), r.chance(20) ? 0 : r.below(256)));
  put(GS_PABE, extras && r.chance(20));
  put(GS_FBA_1, extras && r.chance(20));
  put(GS_DTHE, extras && r.chance(30));
  put(GS_DIMX, u64(r.next()) << 32 | r.next());
  put(GS_COLCLAMP, !(extras && r.chance(20)));
  put(GS_SCANMSK, extras && r.chance(20) ? 2 + r.below(2) : 0);
  put(GS_FOGCOL, r.next() & 0xFFFFFF);
  put(GS_PRMODECONT, 1);
  put(GS_TEXA, u64(r.below(256)) | u64(r.below(2)) << 15 | u64(r.below(256)) << 32);
  // Texture: up to 64 x 64 texels at block 2048 (page 64), its CLUT at page 96.
  const u32 tpsm = common ? GS_PSMCT32 : r.pick(kTexPsm);
  const u32 tw = 2 + r.below(5), th = 2 + r.below(5);
  const u32 cpsm = r.chance(50) ? GS_PSMCT32 : GS_PSMCT16;
  put(GS_TEX0_1, gs_tex0(2048, 2, tpsm, tw, th, r.below(2), r.below(4), 96 * 32, cpsm, 0, 0,
                      (tpsm == GS_PSMT8 || tpsm == GS_PSMT4) ? 1 : 0));
  const u32 mmag = r.below(2), mmin = r.below(2);
  put(GS_TEX1_1, u64(1) | u64(mmag) << 5 | u64(mmin) << 6);
  // The two axes share a mode in the common state; in the mixed one they may differ.
  const u32 wm = common ? r.below(2) : r.below(4), wmt = common ? wm : r.below(4);
  put(GS_CLAMP_1, u64(wm) | u64(wmt) << 2 | u64(r.below(16)) << 4 | u64(8 + r.below(40)) << 14 |
                      u64(r.below(16)) << 24 | u64(8 + r.below(40)) << 34);
}

f32 coord(Rng& r, f32 range) { return f32(s32(r.below(u32(range * 16 + 320)))) / 16.0f - 10.0f; }

// flat_q, when not 0, is the Q of every vertex of the primitive (a flat quad's perspective).
void random_vertex(Rng& r, Stream& s, bool st, f32 flat_q) {
  auto put = [&](u32 reg, u64 v) { s.emplace_back(reg, v); };
  const f32 q = flat_q != 0.0f ? flat_q : 0.25f + f32(r.below(1000)) / 400.0f;
  put(GS_RGBAQ, gs_rgbaq(r.below(256), r.below(256), r.below(256), r.below(256), q));
  if (st)
    put(GS_ST, gs_st((f32(r.below(2000)) / 500.0f - 1.5f) * q, (f32(r.below(2000)) / 500.0f - 1.5f) * q));
  else
    put(GS_UV, u64(r.below(64 * 16 + 64)) | u64(r.below(64 * 16 + 64)) << 16);
  put(GS_FOG, u64(r.below(256)) << 56);
  const u32 z = r.chance(30) ? r.next() : r.below(1u << 24);
  put(r.chance(50) ? GS_XYZF2 : GS_XYZ2, xyz(coord(r, f32(kW)), coord(r, f32(kH)), z) & ~(u64(0xFF) << 56));
}

// Primitives, sprites first among them: the fills take flat sprites.
void random_prims(Rng& r, Stream& s, bool common, u32 count) {
  for (u32 i = 0; i < count; ++i) {
    u32 prim = r.chance(35) ? GS_PRIM_SPRITE : r.pick({GS_PRIM_TRIANGLE, GS_PRIM_TRIANGLE, GS_PRIM_TRISTRIP, GS_PRIM_TRIFAN, GS_PRIM_LINE, GS_PRIM_POINT, GS_PRIM_SPRITE});
    u32 attr = 0;
    if (r.chance(60)) attr |= GsPrim::iip;
    if (r.chance(common ? 60 : 40)) attr |= GsPrim::tme;
    if (r.chance(common ? 30 : 20)) attr |= GsPrim::abe;
    if (r.chance(15)) attr |= GsPrim::fge;
    const bool st = r.chance(60);
    if (!st) attr |= GsPrim::fst;
    s.emplace_back(GS_PRIM, prim | attr);
    const u32 n = prim == GS_PRIM_SPRITE || prim == GS_PRIM_LINE ? 2 : prim == GS_PRIM_POINT ? 1 : prim == GS_PRIM_TRIANGLE ? 3 : 3 + r.below(4);
    const f32 flat_q = r.chance(30) ? (r.chance(50) ? 1.0f : 0.25f + f32(r.below(1000)) / 400.0f) : 0.0f;
    for (u32 k = 0; k < n; ++k) random_vertex(r, s, st, flat_q);
    if (prim == GS_PRIM_SPRITE && r.chance(50)) {  // a clear-like sprite: flat, whole scissor
      s.emplace_back(GS_PRIM, GS_PRIM_SPRITE);
      s.emplace_back(GS_RGBAQ, gs_rgbaq(r.below(256), r.below(256), r.below(256), r.below(256)));
      s.emplace_back(GS_XYZ2, xyz(-4, -4, r.next()));
      s.emplace_back(GS_XYZ2, xyz(f32(kW + 4), f32(kH + 4), r.next()));
    }
  }
}

Scene make_scene(u32 seed, bool common) {
  Scene sc;
  sc.seed = seed;
  Rng r{seed * 2654435761u + 12345u};
  for (int part = 0; part < 3; ++part) {
    random_state(r, sc.regs, common);
    random_prims(r, sc.regs, common, 12);
  }
  return sc;
}

// The scene drawn into the GS's local memory. lanes: the widest span loop allowed (16 takes the
// loops built for AVX-512 where the processor has it, 8 the AVX2 ones, 4 the SSE2 ones).
void paint(const Scene& sc, bool reference, u32 lanes = 16) {
  gs_reset();
  gs_set_reference_path(reference);
  gs_set_span_lanes(lanes);
  // Random memory under everything: depth tests, destination alpha, blending and textures all see
  // arbitrary values.
  u8* m = gs_local_memory();
  Rng r{sc.seed ^ 0x9E3779B9u};
  for (u32 i = 0; i < GS_LOCAL_MEMORY_SIZE / 4 / 4; ++i) {  // the first megabyte
    u32 v = r.next();
    std::memcpy(m + i * 4, &v, 4);
  }
  for (u32 mb = 1; mb < 4; ++mb) std::memcpy(m + mb * (1u << 20), m, 1u << 20);
  for (const auto& [reg, v] : sc.regs) gs_write_reg(reg, v);
  gs_set_reference_path(false);
  gs_set_span_lanes(16);
}

// The local memory the scene leaves.
std::vector<u8> draw(const Scene& sc, bool reference, u32 lanes = 16) {
  paint(sc, reference, lanes);
  return local_memory_copy();
}

// The scene drawn by the loops of every width against the general pipeline: the first width whose
// local memory differs, and the first byte where it does.
::testing::AssertionResult every_width_matches(const Scene& sc) {
  const std::vector<u8> want = draw(sc, true);
  for (u32 lanes : {16u, 8u, 4u}) {
    paint(sc, false, lanes);
    const size_t at = first_difference(want.data(), gs_local_memory(), want.size());
    if (at != want.size()) {
      std::ostringstream where;
      where << lanes << " lanes: local memory differs first at byte 0x" << std::hex << at;
      return ::testing::AssertionFailure() << where.str();
    }
  }
  return ::testing::AssertionSuccess();
}

// A table case's state: the frame at page 0 and depth at page zbp (on the frame when that is 0),
// the alpha and depth tests, blending (A, B, C, D selections and FIX), the texture function of a
// 64 x 64 texture at block 2048 tbw pages wide, FBA, PABE and the colour clamp.
struct CaseState {
  const char* name;
  u32 fpsm = GS_PSMCT32, fmask = 0, fba = 0;
  u32 zpsm = GS_PSMZ24, ztst = GS_ZTST_GEQUAL, zbp = 32;
  u32 a = 0, b = 1, c = 0, d = 1, fix = 0;
  u32 atst = GS_ATST_GEQUAL, aref = 64, afail = GS_AFAIL_FB_ONLY, date = 0;
  u32 tme = 1, tcc = 1, tfx = GS_TFX_MODULATE, tbw = 2;
  u32 pabe = 0, colclamp = 1, fog = 0;
};

// A case like c with f applied.
template <typename F>
CaseState with(CaseState c, F f) {
  f(c);
  return c;
}

// The registers of a case's state, with a scissor cut anywhere in the frame, a random destination
// alpha test mode, fog colour and dither matrix (dithering on: it acts on a 16-bit frame alone).
void put_case_state(Rng& r, Stream& s, const CaseState& k) {
  auto put = [&](u32 reg, u64 v) { s.emplace_back(reg, v); };
  put(GS_FRAME_1, gs_frame(0, 4, k.fpsm, k.fmask));
  put(GS_ZBUF_1, gs_zbuf(k.zbp, k.zpsm));
  put(GS_XYOFFSET_1, gs_xyoffset(2048 * 16, 2048 * 16));
  const u32 sx0 = r.chance(50) ? 0 : r.below(40);
  put(GS_SCISSOR_1, gs_scissor(sx0, sx0 + 100 + r.below(150), r.below(20), 191));
  put(GS_TEST_1, gs_test(1, k.atst, k.aref, k.afail, k.date, r.below(2), 1, k.ztst));
  put(GS_ALPHA_1, gs_alpha(k.a, k.b, k.c, k.d, k.fix));
  put(GS_PABE, k.pabe);
  put(GS_FBA_1, k.fba);
  put(GS_DTHE, 1);
  put(GS_DIMX, u64(r.next()) << 32 | r.next());
  put(GS_COLCLAMP, k.colclamp);
  put(GS_FOGCOL, r.next() & 0xFFFFFF);
  put(GS_PRMODECONT, 1);
  put(GS_TEX0_1, gs_tex0(2048, k.tbw, GS_PSMCT32, 6, 6, k.tcc, k.tfx));
}

TEST(GsFastPath, RandomisedStreamsMatchTheGeneralPipeline) {
  // Two families: the common state (32-bit frame, depth tested, textured, blended or not, fogged or
  // not) that the specialised loops serve, and every other stage mixed in; each drawn with the loops
  // of every width.
  for (bool common : {true, false})
    for (u32 seed = 1; seed <= 60; ++seed) {
      Scene sc = make_scene(seed, common);
      ASSERT_TRUE(every_width_matches(sc)) << "seed " << seed << (common ? " (common state)" : " (mixed state)");
    }
}

TEST(GsFastPath, RowsOfOneTexelRowMatchTheGeneralPipeline) {
  // Sprites and axis-aligned quads (Q flat): every row reads one texel row (two when filtered), so
  // the wide loops take its texels from windows of that row where the columns lie close together.
  // Steps of a quarter to two and a half texels a pixel, either way along the row, spans of one
  // pixel to wider than the scissor, columns wrapping, clamped or near the texture's last texel,
  // 16-, 24- and 32-bit depth.
  const f32 kSteps[] = {0.25f, 0.5f, 0.501f, 0.8f, 1.0f, 1.01f, 1.5f, 1.9f, 2.5f, -0.5f, -1.0f, -1.9f};
  const u32 kWidths[] = {1, 2, 3, 5, 8, 13, 17, 33, 64, 150};
  for (u32 seed = 1; seed <= 48; ++seed) {
    Rng r{seed * 747796405u + 1u};
    Scene sc;
    sc.seed = seed;
    auto put = [&](u32 reg, u64 v) { sc.regs.emplace_back(reg, v); };
    put(GS_FRAME_1, gs_frame(0, 4, GS_PSMCT32));
    put(GS_ZBUF_1, gs_zbuf(32, r.pick(kDepthFormats)));
    put(GS_XYOFFSET_1, gs_xyoffset(2048 * 16, 2048 * 16));
    const u32 sx0 = r.chance(50) ? 0 : r.below(40);
    put(GS_SCISSOR_1, gs_scissor(sx0, sx0 + 100 + r.below(150), 0, 191));
    put(GS_TEST_1, gs_test(r.chance(70), r.chance(70) ? GS_ATST_GEQUAL : r.below(8), r.below(256),
                           r.chance(70) ? GS_AFAIL_FB_ONLY : r.below(4), 0, 0, 1, 1 + r.below(3)));
    put(GS_ALPHA_1, r.chance(70) ? gs_alpha(0, 1, 0, 1) : gs_alpha(r.below(3), r.below(3), r.below(3), r.below(3), r.below(256)));
    put(GS_PRMODECONT, 1);
    put(GS_COLCLAMP, 1);
    const u32 tw = 3 + r.below(5), th = 3 + r.below(5);
    put(GS_TEX0_1, gs_tex0(2048, 2, GS_PSMCT32, tw, th, r.chance(80), r.chance(80) ? 0 : r.below(4)));
    const u32 filter = r.below(2);
    put(GS_TEX1_1, gs_tex1(0, 0, filter, filter, 0, 0, 0));
    const u32 wm = r.chance(60) ? 0 : r.below(4);
    put(GS_CLAMP_1, u64(wm) | u64(wm) << 2 | u64(r.below(8)) << 4 | u64(8 + r.below(100)) << 14 | u64(r.below(8)) << 24 |
                        u64(8 + r.below(100)) << 34);
    const bool fst = r.chance(40);
    const f32 texw = f32(1u << tw), texh = f32(1u << th);
    for (u32 i = 0; i < 24; ++i) {
      const f32 step = kSteps[r.below(std::size(kSteps))];
      const u32 w = r.pick(kWidths), h = 1 + r.below(5);
      const f32 x0 = f32(s32(r.below(260)) - 5) + (r.chance(30) ? 0.5f : 0.0f), y0 = f32(r.below(180));
      // Texel coordinates of the left edge: anywhere over two repeats, or the texture's last texels.
      f32 u0 = r.chance(25) ? texw - 1.0f - f32(r.below(4)) : f32(r.below(u32(texw) * 2)) + f32(r.below(16)) / 16.0f;
      f32 v0 = r.chance(25) ? texh - 1.0f : f32(r.below(u32(texh) * 2)) + f32(r.below(16)) / 16.0f;
      if (step < 0) u0 += -step * f32(w);  // mirrored: U falls along the row, staying positive
      const f32 u1 = u0 + step * f32(w), v1 = v0 + f32(h) * (r.chance(50) ? 1.0f : 0.5f);
      const f32 q = r.pick({1u, 1u, 2u, 5u}) * 0.5f;
      const u32 z = r.chance(50) ? r.below(1u << 16) : r.next();
      const u32 attr = GsPrim::tme | (r.chance(70) ? GsPrim::abe : 0u) | (fst ? GsPrim::fst : 0u) | (r.chance(30) ? GsPrim::iip : 0u);
      auto vertex = [&](f32 x, f32 y, f32 u, f32 v, u32 c) {
        put(GS_RGBAQ, gs_rgbaq(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF, c >> 24, q));
        if (fst)
          put(GS_UV, uv(u, v));
        else
          put(GS_ST, gs_st(u / texw * q, v / texh * q));
        put(GS_XYZ2, xyz(x, y, z) & ~(u64(0xFF) << 56));
      };
      const u32 c = r.next();
      if (r.chance(70)) {
        put(GS_PRIM, GS_PRIM_SPRITE | attr);
        vertex(x0, y0, u0, v0, c);
        vertex(x0 + f32(w), y0 + f32(h), u1, v1, c);
      } else {  // the same rectangle as two triangles: T changes down it only, Q nowhere
        put(GS_PRIM, GS_PRIM_TRISTRIP | attr);
        vertex(x0, y0, u0, v0, c);
        vertex(x0 + f32(w), y0, u1, v0, c);
        vertex(x0, y0 + f32(h), u0, v1, c);
        vertex(x0 + f32(w), y0 + f32(h), u1, v1, c);
      }
    }
    ASSERT_TRUE(every_width_matches(sc)) << "seed " << seed;
  }
}

TEST(GsFastPath, PrimitivesOfSourceAlphaZeroMatchTheGeneralPipeline) {
  // Sprites and triangles whose vertices' alphas are all 0 (a flat triangle's last one), drawn among
  // others of the same registers with other alphas: under the states that make such a pixel the
  // frame's alpha alone (and under their near neighbours that do not), over depth of every format,
  // depth tests, frame masks and FBA, a depth buffer on top of the frame.
  using Case = CaseState;
  const Case base{"standard blend, bilinear"};
  const Case cases[] = {
      base,
      with(base, [](Case& c) { c.name = "additive"; c.a = 0; c.b = 2; c.c = 0; c.d = 1; c.zpsm = GS_PSMZ32; }),
      with(base, [](Case& c) { c.name = "FBA, alpha mask"; c.fba = 1; c.fmask = 0x80000000u; c.zpsm = GS_PSMZ16; }),
      with(base, [](Case& c) { c.name = "mask on colour and alpha"; c.fba = 1; c.fmask = 0x12345678u; c.zpsm = GS_PSMZ16S; c.ztst = GS_ZTST_GREATER; }),
      with(base, [](Case& c) { c.name = "whole alpha masked"; c.fmask = 0xFF000000u; }),
      with(base, [](Case& c) { c.name = "depth always"; c.ztst = GS_ZTST_ALWAYS; c.fba = 1; }),
      with(base, [](Case& c) { c.name = "depth on the frame"; c.zbp = 0; c.zpsm = GS_PSMZ32; }),
      with(base, [](Case& c) { c.name = "16-bit depth inside the frame"; c.zbp = 1; c.zpsm = GS_PSMZ16; }),
      with(base, [](Case& c) { c.name = "FIX of 0"; c.c = 2; c.fix = 0; c.tme = 0; }),
      with(base, [](Case& c) { c.name = "A as B, fog, no clamp"; c.a = c.b = c.c = 1; c.fog = 1; c.colclamp = 0; }),
      with(base, [](Case& c) { c.name = "decal, vertex alpha"; c.tcc = 0; c.tfx = GS_TFX_DECAL; }),
      with(base, [](Case& c) { c.name = "highlight, vertex alpha"; c.tcc = 0; c.tfx = GS_TFX_HIGHLIGHT; c.ztst = GS_ZTST_GREATER; }),
      with(base, [](Case& c) { c.name = "greater than 0"; c.atst = GS_ATST_GREATER; c.aref = 0; }),
      with(base, [](Case& c) { c.name = "less than 0"; c.atst = GS_ATST_LESS; c.aref = 0; }),
      with(base, [](Case& c) { c.name = "never"; c.atst = GS_ATST_NEVER; }),
      with(base, [](Case& c) { c.name = "equal 5"; c.atst = GS_ATST_EQUAL; c.aref = 5; }),
      with(base, [](Case& c) { c.name = "not equal 0"; c.atst = GS_ATST_NOTEQUAL; c.aref = 0; }),
      // Near neighbours whose pixels are more than the frame's alpha.
      with(base, [](Case& c) { c.name = "0 passes GEQUAL 0"; c.aref = 0; }),
      with(base, [](Case& c) { c.name = "0 passes LEQUAL"; c.atst = GS_ATST_LEQUAL; }),
      with(base, [](Case& c) { c.name = "0 passes LESS 1"; c.atst = GS_ATST_LESS; c.aref = 1; }),
      with(base, [](Case& c) { c.name = "keep"; c.afail = GS_AFAIL_KEEP; }),
      with(base, [](Case& c) { c.name = "depth only"; c.afail = GS_AFAIL_ZB_ONLY; }),
      with(base, [](Case& c) { c.name = "colour only"; c.afail = GS_AFAIL_RGB_ONLY; }),
      with(base, [](Case& c) { c.name = "PABE"; c.pabe = 1; }),
      with(base, [](Case& c) { c.name = "destination alpha test"; c.date = 1; }),
      with(base, [](Case& c) { c.name = "decal of the texel's alpha"; c.tfx = GS_TFX_DECAL; }),
      with(base, [](Case& c) { c.name = "D the source"; c.d = 0; }),
      with(base, [](Case& c) { c.name = "FIX of 1"; c.c = 2; c.fix = 1; }),
      with(base, [](Case& c) { c.name = "C the destination alpha"; c.c = 1; }),
      with(base, [](Case& c) { c.name = "16-bit frame, dithered"; c.fpsm = GS_PSMCT16; }),
      with(base, [](Case& c) { c.name = "24-bit frame"; c.fpsm = GS_PSMCT24; c.fba = 1; }),
  };
  for (const Case& k : cases)
    for (u32 seed = 1; seed <= 2; ++seed) {
      Rng r{seed * 2891336453u + u32(k.name[0]) * 7919u + u32(std::strlen(k.name))};
      Scene sc;
      sc.seed = seed;
      auto put = [&](u32 reg, u64 v) { sc.regs.emplace_back(reg, v); };
      put_case_state(r, sc.regs, k);
      const u32 filter = r.below(2);
      put(GS_TEX1_1, gs_tex1(0, 0, filter, filter, 0, 0, 0));
      put(GS_CLAMP_1, 0);
      for (u32 i = 0; i < 32; ++i) {
        // Mostly of source alpha 0; now and then under the same registers another alpha, at one
        // vertex or all.
        const bool zero = r.chance(75);
        auto alpha = [&](u32 nonzero_percent) { return zero && !r.chance(nonzero_percent) ? 0u : 1 + r.below(255); };
        auto any_alpha = [&] { return r.chance(50) ? 0u : 1 + r.below(255); };
        const u32 attr = (k.tme ? GsPrim::tme : 0u) | GsPrim::abe | (k.fog ? GsPrim::fge : 0u) |
                         (r.chance(50) ? GsPrim::fst : 0u) | (r.chance(60) ? GsPrim::iip : 0u);
        const bool fst = attr & GsPrim::fst;
        auto vertex = [&](f32 x, f32 y, u32 a) {
          const f32 q = 0.5f + f32(r.below(4)) * 0.25f;
          put(GS_RGBAQ, gs_rgbaq(r.below(256), r.below(256), r.below(256), a, q));
          if (fst)
            put(GS_UV, uv(f32(r.below(128 * 16)) / 16.0f, f32(r.below(128 * 16)) / 16.0f));
          else
            put(GS_ST, gs_st(f32(r.below(2000)) / 1000.0f * q, f32(r.below(2000)) / 1000.0f * q));
          put(GS_FOG, u64(r.below(256)) << 56);
          const u32 z = r.chance(50) ? r.below(1u << 16) : r.next();
          put(GS_XYZ2, xyz(x, y, z) & ~(u64(0xFF) << 56));
        };
        const f32 x0 = f32(s32(r.below(280)) - 12) + f32(r.below(16)) / 16.0f, y0 = f32(s32(r.below(200)) - 8);
        const f32 w = f32(1 + r.below(r.chance(30) ? 8 : 120)), h = f32(1 + r.below(40));
        if (r.chance(40)) {
          put(GS_PRIM, GS_PRIM_SPRITE | attr);
          vertex(x0, y0, any_alpha());  // a sprite takes the second vertex's colour
          vertex(x0 + w, y0 + h, alpha(0));
        } else {
          // A flat triangle takes its last vertex's colour: the others' alphas do not count.
          const bool flat = !(attr & GsPrim::iip);
          put(GS_PRIM, GS_PRIM_TRIANGLE | attr);
          vertex(x0, y0, flat ? any_alpha() : alpha(15));
          vertex(x0 + w, y0 + f32(r.below(40)), flat ? any_alpha() : alpha(15));
          vertex(x0 + f32(s32(r.below(60)) - 30), y0 + h, alpha(flat ? 0 : 15));
        }
      }
      ASSERT_TRUE(every_width_matches(sc)) << k.name << ", seed " << seed;
    }
}

TEST(GsFastPath, PrimitivesOfSourceAlphaZeroAndFlatDepthMatchTheGeneralPipeline) {
  // The faded full-screen layers' shape: sprites and triangles of source alpha 0 whose depth does not
  // change along their rows (three equal depths, or two equal at the ends of a level edge, so that it
  // changes from row to row alone), tall and wide, partly off the scissor, whose rows the loops may
  // take two at a time. Over depth of every format and the tests that read it, frame masks, a first
  // row odd or even, rows masked by SCANMSK, a depth buffer inside the frame; now and then a primitive
  // of another alpha writes the depth buffer in between.
  struct Case {
    CaseState st;
    u32 scanmsk = 0;
  };
  const CaseState base{"32-bit depth, GEQUAL"};
  auto state = [&](auto f) { return with(base, f); };
  const Case cases[] = {
      {base},
      {state([](CaseState& c) { c.name = "24-bit depth, GREATER"; c.zpsm = GS_PSMZ24; c.ztst = GS_ZTST_GREATER; })},
      {state([](CaseState& c) { c.name = "16-bit depth, GEQUAL"; c.zpsm = GS_PSMZ16; })},
      {state([](CaseState& c) { c.name = "16-bit depth S, GREATER, FBA"; c.zpsm = GS_PSMZ16S; c.ztst = GS_ZTST_GREATER; c.fba = 1; })},
      {state([](CaseState& c) { c.name = "alpha bit masked"; c.zpsm = GS_PSMZ16S; c.fmask = 0x80000000u; c.fba = 1; })},
      {state([](CaseState& c) { c.name = "mask on colour and alpha"; c.zpsm = GS_PSMZ32; c.fmask = 0x0F00FF0Fu; })},
      {state([](CaseState& c) { c.name = "depth always"; c.zpsm = GS_PSMZ16; c.ztst = GS_ZTST_ALWAYS; })},
      {state([](CaseState& c) { c.name = "odd rows masked"; c.zpsm = GS_PSMZ16S; }), 2},
      {state([](CaseState& c) { c.name = "even rows masked"; c.zpsm = GS_PSMZ32; c.ztst = GS_ZTST_GREATER; }), 3},
      {state([](CaseState& c) { c.name = "16-bit depth inside the frame"; c.zbp = 1; c.zpsm = GS_PSMZ16; })},
  };
  for (const Case& k : cases)
    for (u32 seed = 1; seed <= 4; ++seed) {
      Rng r{seed * 2246822519u + u32(k.st.name[0]) * 131u + u32(std::strlen(k.st.name))};
      Scene sc;
      sc.seed = seed;
      auto put = [&](u32 reg, u64 v) { sc.regs.emplace_back(reg, v); };
      put_case_state(r, sc.regs, k.st);
      put(GS_SCANMSK, k.scanmsk);
      put(GS_TEX1_1, gs_tex1(0, 0, 1, 1, 0, 0, 0));
      put(GS_CLAMP_1, 0);
      // Depths about the buffer's own values, above its range now and then, and often one of two
      // that bands across the buffer hold first (equal depths tell GEQUAL from GREATER).
      const u32 zbits = k.st.zpsm == GS_PSMZ32 ? 32 : k.st.zpsm == GS_PSMZ24 ? 24 : 16;
      auto any_depth = [&] { return r.chance(10) ? r.next() | 0x80000000u : zbits == 32 ? r.next() : r.below(1u << zbits); };
      const u32 pool[2] = {any_depth(), any_depth()};
      auto depth = [&] { return r.chance(50) ? pool[r.below(2)] : any_depth(); };
      put(GS_TEST_1, gs_test(0, 0, 0, 0, 0, 0, 1, GS_ZTST_ALWAYS));
      for (u32 b = 0; b < 4; ++b) {
        const f32 x = f32(r.below(220));
        put(GS_PRIM, GS_PRIM_SPRITE);
        put(GS_RGBAQ, gs_rgbaq(r.below(256), r.below(256), r.below(256), r.below(256)));
        put(GS_XYZ2, xyz(x, -4, pool[b & 1]));
        put(GS_XYZ2, xyz(x + f32(8 + r.below(100)), 200, pool[b & 1]));
      }
      put(GS_TEST_1, gs_test(1, k.st.atst, k.st.aref, k.st.afail, k.st.date, 0, 1, k.st.ztst));
      for (u32 i = 0; i < 12; ++i) {
        const u32 alpha = r.chance(70) ? 0 : 1 + r.below(255);
        const u32 attr = GsPrim::tme | GsPrim::abe | (r.chance(50) ? GsPrim::iip : 0u);
        const u32 za = depth(), zb = r.chance(50) ? za : depth();
        auto vertex = [&](f32 x, f32 y, u32 z) {
          put(GS_RGBAQ, gs_rgbaq(r.below(256), r.below(256), r.below(256), alpha, 1.0f));
          put(GS_ST, gs_st(f32(r.below(1000)) / 1000.0f, f32(r.below(1000)) / 1000.0f));
          put(GS_XYZ2, xyz(x, y, z));
        };
        const f32 x0 = f32(s32(r.below(240)) - 12), y0 = f32(s32(r.below(120)) - 8) + (r.chance(50) ? 0.5f : 0.0f);
        const f32 w = f32(1 + r.below(r.chance(50) ? 300 : 40)), h = f32(1 + r.below(r.chance(50) ? 200 : 12));
        if (r.chance(30)) {
          put(GS_PRIM, GS_PRIM_SPRITE | attr);
          vertex(x0, y0, za);
          vertex(x0 + w, y0 + h, za);
        } else {
          // A level edge at one end (its two vertices of depth za) and the third vertex of zb.
          put(GS_PRIM, GS_PRIM_TRIANGLE | attr);
          const f32 ye = r.chance(50) ? y0 : y0 + h, yc = ye == y0 ? y0 + h : y0;
          vertex(x0, ye, za);
          vertex(x0 + w, ye, za);
          vertex(x0 + f32(s32(r.below(u32(w) + 60)) - 30), yc, zb);
        }
      }
      std::vector<u8> want = draw(sc, true);
      for (u32 lanes : {16u, 8u}) {
        std::vector<u8> got = draw(sc, false, lanes);
        size_t at = first_difference(want, got);
        ASSERT_EQ(at, want.size()) << k.st.name << ", seed " << seed << ", " << lanes
                                   << " lanes: local memory differs first at byte 0x" << std::hex << at;
      }
    }
}

TEST(GsFastPath, TexturesPutDownWholeMatchTheGeneralPipeline) {
  // A picture drawn over the frame with no depth, blending or alpha test that matters (the 2x
  // screen's shape: two triangles of one texel row per pixel row, 2x and other magnifications),
  // where the loops put each texel down as it is when the texture function gives its colour back
  // whole: decal, or modulation by 0x80 in the colour channels, with the texel's alpha, the colour's,
  // or the texel's modulated by the colour's (halved, as the 2x screen has it, scaled up and
  // clamped, cleared). Around that, the states that must not: a colour a step off 0x80 in one
  // channel, highlight, fog, an alpha test that keeps failing pixels, a depth buffer written.
  struct Case {
    u32 colour, tfx, tcc, fog, ate, afail, zmsk;
  };
  const Case cases[] = {
      {0x80808080u, GS_TFX_MODULATE, 1, 0, 0, 0, 1}, {0x80808080u, GS_TFX_MODULATE, 1, 0, 1, GS_AFAIL_FB_ONLY, 1},
      {0x12345678u, GS_TFX_DECAL, 1, 0, 0, 0, 1},    {0x81808080u, GS_TFX_MODULATE, 1, 0, 0, 0, 1},
      {0x80807F80u, GS_TFX_MODULATE, 1, 0, 0, 0, 1}, {0x7F808080u, GS_TFX_MODULATE, 1, 0, 0, 0, 1},
      {0x80808080u, GS_TFX_MODULATE, 0, 0, 0, 0, 1}, {0x80808080u, GS_TFX_DECAL, 0, 0, 0, 0, 1},
      {0x80808080u, GS_TFX_HIGHLIGHT, 1, 0, 0, 0, 1}, {0x80808080u, GS_TFX_MODULATE, 1, 1, 0, 0, 1},
      {0x80808080u, GS_TFX_MODULATE, 1, 0, 1, GS_AFAIL_KEEP, 1}, {0x80808080u, GS_TFX_MODULATE, 1, 0, 1, GS_AFAIL_FB_ONLY, 0},
      {0x40808080u, GS_TFX_MODULATE, 1, 0, 0, 0, 1}, {0xFF808080u, GS_TFX_MODULATE, 1, 0, 0, 0, 1},
      {0x00808080u, GS_TFX_MODULATE, 1, 0, 0, 0, 1}, {0x40808080u, GS_TFX_MODULATE, 0, 0, 0, 0, 1},
      {0x40808080u, GS_TFX_DECAL, 0, 0, 0, 0, 1},    {0x40808081u, GS_TFX_MODULATE, 1, 0, 0, 0, 1},
  };
  u32 seed = 0;
  for (const Case& c : cases)
    for (u32 shape = 0; shape < 6; ++shape) {
      Rng r{++seed * 2246822519u + 3u};
      Scene sc;
      sc.seed = seed;
      auto put = [&](u32 reg, u64 v) { sc.regs.emplace_back(reg, v); };
      put(GS_FRAME_1, gs_frame(0, 4, GS_PSMCT32));
      put(GS_ZBUF_1, gs_zbuf(32, GS_PSMZ16S, c.zmsk));
      put(GS_XYOFFSET_1, gs_xyoffset(2048 * 16, 2048 * 16));
      put(GS_SCISSOR_1, gs_scissor(0, 255, 0, 191));
      put(GS_TEST_1, gs_test(c.ate, GS_ATST_GEQUAL, 0x40, c.afail, 0, 0, 1, 1));
      put(GS_PRMODECONT, 1);
      put(GS_COLCLAMP, 1);
      put(GS_FOGCOL, r.next() & 0xFFFFFF);
      const u32 tw = 6 + r.below(2), th = 6;
      put(GS_TEX0_1, gs_tex0(2048, 2, GS_PSMCT32, tw, th, c.tcc, c.tfx));
      put(GS_TEX1_1, gs_tex1(0, 0, 0, 0, 0, 0, 0));
      put(GS_CLAMP_1, shape % 3 == 2 ? gs_clamp(GS_CLAMP, GS_CLAMP, 0, 0, 0, 0) : 0);
      const bool st = shape % 2 == 0;
      const f32 texw = f32(1u << tw), texh = f32(1u << th);
      const f32 q = shape < 4 ? 1.0f : 0.4f;
      const f32 mag = shape < 2 ? 2.0f : shape < 4 ? 1.0f : 2.0f + f32(r.below(8)) / 8.0f;
      const u32 attr = GsPrim::tme | (st ? 0u : GsPrim::fst) | (c.fog ? GsPrim::fge : 0u);
      auto vertex = [&](f32 x, f32 y, f32 u, f32 v) {
        put(GS_RGBAQ, gs_rgbaq(c.colour & 0xFF, (c.colour >> 8) & 0xFF, (c.colour >> 16) & 0xFF, c.colour >> 24, q));
        if (st)
          put(GS_ST, gs_st(u / texw * q, v / texh * q));
        else
          put(GS_UV, uv(u, v));
        put(GS_FOG, gs_fog(r.below(256)));
        put(GS_XYZ2, xyz(x, y, 0));
      };
      // A picture of the texture's top-left corner over the frame, then smaller ones anywhere.
      for (u32 i = 0; i < 6; ++i) {
        const f32 x0 = i ? f32(r.below(200)) : 0, y0 = i ? f32(r.below(150)) : 0;
        const f32 w = i ? f32(16 + r.below(100)) : 256, h = i ? f32(1 + r.below(40)) : 192;
        const f32 u0 = i ? f32(r.below(u32(texw))) : 0, v0 = i ? f32(r.below(u32(texh))) : 0;
        put(GS_PRIM, GS_PRIM_TRISTRIP | attr);
        vertex(x0, y0, u0, v0);
        vertex(x0, y0 + h, u0, v0 + h / mag);
        vertex(x0 + w, y0, u0 + w / mag, v0);
        vertex(x0 + w, y0 + h, u0 + w / mag, v0 + h / mag);
      }
      ASSERT_TRUE(every_width_matches(sc)) << "colour " << std::hex << c.colour << " tfx " << c.tfx << " shape " << std::dec << shape;
    }
}

// A square 32-bit texture of n x n texels sent up as part of the stream (at block 2048, as the other
// tests' textures).
void put_square_texture(Stream& regs, const std::vector<u32>& texels, u32 n) {
  regs.emplace_back(GS_BITBLTBUF, gs_bitbltbuf(0, 0, 0, 2048, 1, GS_PSMCT32));
  regs.emplace_back(GS_TRXPOS, gs_trxpos(0, 0, 0, 0));
  regs.emplace_back(GS_TRXREG, gs_trxreg(n, n));
  regs.emplace_back(GS_TRXDIR, gs_trxdir(GS_XDIR_HOST_TO_LOCAL));
  for (u32 i = 0; i < n * n; i += 2) regs.emplace_back(GS_HWREG, u64(texels[i]) | u64(texels[i + 1]) << 32);
}

// An n x n texture of alpha 0x40 (the standard blend's half) but in a band of three rows and lone
// texels of alpha 0, and a band of two columns (and, with rows_of_any, one of two rows) and lone
// texels of any alpha; the colours random.
std::vector<u32> half_alpha_texels(Rng& r, u32 n, bool rows_of_any) {
  std::vector<u32> texels(n * n);
  const u32 band_v = r.below(n), band_u = r.below(n), band_w = rows_of_any ? r.below(n) : n;
  for (u32 v = 0; v < n; ++v)
    for (u32 u = 0; u < n; ++u) {
      u32 a = 0x40;
      if ((v >= band_v && v < band_v + 3) || r.chance(1)) a = 0;
      if ((u >= band_u && u < band_u + 2) || (v >= band_w && v < band_w + 2) || r.chance(1)) a = r.below(256);
      texels[v * n + u] = (r.next() & 0xFFFFFF) | a << 24;
    }
  return texels;
}

// A vertex's texture coordinates (texels with FST, else S and T over a square texture of n texels),
// fog and position, after its colour.
template <typename Put>
void put_textured_point(Put& put, bool fst, u32 n, u32 fog, u32 z, f32 x, f32 y, f32 u, f32 v) {
  if (fst)
    put(GS_UV, uv(u, v));
  else
    put(GS_ST, gs_st(u / f32(n), v / f32(n)));
  put(GS_FOG, u64(fog) << 56);
  put(GS_XYZ2, xyz(x, y, z) & ~(u64(0xFF) << 56));
}

// An upright rectangle of texture coordinates (u0, v0) - (u1, v1): a sprite, or a strip of two
// triangles.
template <typename Put, typename Vertex>
void put_rect(Put& put, Vertex& vertex, bool sprite, u32 attr, f32 x0, f32 y0, f32 w, f32 h, f32 u0, f32 v0, f32 u1,
              f32 v1) {
  if (sprite) {
    put(GS_PRIM, GS_PRIM_SPRITE | attr);
    vertex(x0, y0, u0, v0);
    vertex(x0 + w, y0 + h, u1, v1);
  } else {
    put(GS_PRIM, GS_PRIM_TRISTRIP | attr);
    vertex(x0, y0, u0, v0);
    vertex(x0 + w, y0, u1, v0);
    vertex(x0, y0 + h, u0, v1);
    vertex(x0 + w, y0 + h, u1, v1);
  }
}

TEST(GsFastPath, TexturesWithClearAreasMatchTheGeneralPipeline) {
  // A 64 x 64 texture whose alpha is 0 but in bands and lone texels, drawn by rows of one texel row
  // (sprites and axis-aligned quads) under the states where a source alpha of 0 leaves the frame's
  // colour and writes its alpha alone, and under near neighbours where it does not: the loops skip the
  // filtering and blending of a group whose texels all have alpha 0 only where that is exact.
  using Case = CaseState;
  const Case base = with(Case{"standard, 16-bit depth"}, [](Case& c) { c.zpsm = GS_PSMZ16; c.tbw = 1; });
  const Case cases[] = {
      base,
      with(base, [](Case& c) { c.name = "standard, 24-bit depth"; c.zpsm = GS_PSMZ24; }),
      with(base, [](Case& c) { c.name = "standard, 32-bit depth, greater"; c.aref = 1; c.zpsm = GS_PSMZ32; c.ztst = GS_ZTST_GREATER; }),
      with(base, [](Case& c) { c.name = "standard, depth always, fogged"; c.zpsm = GS_PSMZ16S; c.ztst = GS_ZTST_ALWAYS; c.fog = 1; }),
      with(base, [](Case& c) { c.name = "additive"; c.b = 2; }),
      with(base, [](Case& c) { c.name = "0 passes the test"; c.aref = 0; }),
      with(base, [](Case& c) { c.name = "failures keep the frame"; c.afail = GS_AFAIL_KEEP; }),
      with(base, [](Case& c) { c.name = "failures write the colour alone"; c.afail = GS_AFAIL_RGB_ONLY; }),
      with(base, [](Case& c) { c.name = "the vertices' alpha"; c.tcc = 0; }),
      with(base, [](Case& c) { c.name = "highlight"; c.tfx = GS_TFX_HIGHLIGHT; }),
  };
  constexpr u32 kTex = 64;
  for (const Case& k : cases)
    for (u32 seed = 1; seed <= 4; ++seed) {
      Rng r{seed * 2246822519u + u32(std::strlen(k.name)) * 97u};
      // Texels: alpha 0 but in a band of rows, a band of columns and a few lone texels.
      std::vector<u32> texels(kTex * kTex);
      const u32 band_v = r.below(kTex), band_u = r.below(kTex);
      for (u32 v = 0; v < kTex; ++v)
        for (u32 u = 0; u < kTex; ++u) {
          const bool solid = (v >= band_v && v < band_v + 3) || (u >= band_u && u < band_u + 2) || r.chance(1);
          texels[v * kTex + u] = (r.next() & 0xFFFFFF) | (solid ? (1 + r.below(255)) << 24 : 0u);
        }
      Scene sc;
      sc.seed = seed;
      auto put = [&](u32 reg, u64 v) { sc.regs.emplace_back(reg, v); };
      put_square_texture(sc.regs, texels, kTex);
      put_case_state(r, sc.regs, k);
      put(GS_CLAMP_1, r.below(2) | r.below(2) << 2);
      for (u32 i = 0; i < 24; ++i) {
        const u32 filter = r.below(2);
        put(GS_TEX1_1, gs_tex1(0, 0, filter, filter, 0, 0, 0));
        const bool fst = r.chance(40);
        const u32 w = 1 + r.below(r.chance(30) ? 20 : 240), h = 1 + r.below(12);
        const f32 x0 = f32(s32(r.below(240)) - 8) + (r.chance(30) ? 0.5f : 0.0f), y0 = f32(r.below(180));
        // About a texel a pixel (the title's layers), or anything from a quarter to two.
        const f32 step = r.chance(50) ? 1.0f + f32(s32(r.below(9)) - 4) / 512.0f : 0.25f + f32(r.below(8)) / 4.0f;
        const f32 u0 = f32(r.below(kTex * 2)) + f32(r.below(16)) / 16.0f, v0 = f32(r.below(kTex * 2)) + f32(r.below(16)) / 16.0f;
        const f32 u1 = u0 + step * f32(w), v1 = v0 + f32(h) * (r.chance(50) ? 1.0f : 0.5f);
        const u32 attr = GsPrim::tme | GsPrim::abe | (fst ? GsPrim::fst : 0u) | (r.chance(30) ? GsPrim::iip : 0u) |
                         (k.fog ? GsPrim::fge : 0u);
        const u32 z = r.chance(50) ? r.below(1u << 16) : r.next();
        auto vertex = [&](f32 x, f32 y, f32 u, f32 v) {
          put(GS_RGBAQ, gs_rgbaq(r.below(256), r.below(256), r.below(256), r.chance(50) ? 128 : r.below(256), 1.0f));
          put_textured_point(put, fst, kTex, r.below(256), z, x, y, u, v);
        };
        put_rect(put, vertex, r.chance(60), attr, x0, y0, f32(w), f32(h), u0, v0, u1, v1);
      }
      ASSERT_TRUE(every_width_matches(sc)) << k.name << ", seed " << seed;
    }
}

TEST(GsFastPath, TexturesOfHalfAlphaMatchTheGeneralPipeline) {
  // A 64 x 64 texture of alpha 0x40 but in bands (alpha 0, or any) and lone texels, drawn by
  // sprites and axis-aligned quads under a flat colour of alpha 0x80 (the standard blend of half the
  // source over half the frame, which the loops take as the mean of their bytes), and under near
  // neighbours where that does not hold: a flat alpha a step off 0x80, a reference above 0x40, fog,
  // colours stepped along the rows, another blend.
  struct Case {
    CaseState st;
    u32 alpha;        // the flat colour's alpha (0: random)
    bool rgb80, iip;  // colour channels of 0x80; colours stepped across the primitive
  };
  const CaseState base = with(CaseState{"standard, 16-bit depth"}, [](CaseState& c) { c.zpsm = GS_PSMZ16; c.tbw = 1; });
  const Case cases[] = {
      {base, 0x80, true, false},
      {with(base, [](CaseState& c) { c.name = "any flat colour, 24-bit depth"; c.zpsm = GS_PSMZ24; }), 0x80, false, false},
      {with(base, [](CaseState& c) { c.name = "reference 0"; c.aref = 0; }), 0x80, false, false},
      {with(base, [](CaseState& c) { c.name = "reference above 0x40"; c.aref = 0x41; }), 0x80, true, false},
      {with(base, [](CaseState& c) { c.name = "flat alpha 0x7F"; }), 0x7F, true, false},
      {with(base, [](CaseState& c) { c.name = "flat alpha 0x81"; }), 0x81, true, false},
      {with(base, [](CaseState& c) { c.name = "any flat alpha"; }), 0, false, false},
      {with(base, [](CaseState& c) { c.name = "fogged"; c.fog = 1; }), 0x80, true, false},
      {with(base, [](CaseState& c) { c.name = "stepped colours"; }), 0x80, false, true},
      {with(base, [](CaseState& c) { c.name = "additive"; c.b = 2; }), 0x80, true, false},
      {with(base, [](CaseState& c) { c.name = "failures keep the frame"; c.afail = GS_AFAIL_KEEP; }), 0x80, true, false},
  };
  constexpr u32 kTex = 64;
  for (const Case& k : cases)
    for (u32 seed = 1; seed <= 3; ++seed) {
      Rng r{seed * 3266489917u + u32(std::strlen(k.st.name)) * 101u};
      const std::vector<u32> texels = half_alpha_texels(r, kTex, true);
      Scene sc;
      sc.seed = seed;
      auto put = [&](u32 reg, u64 v) { sc.regs.emplace_back(reg, v); };
      put_square_texture(sc.regs, texels, kTex);
      put_case_state(r, sc.regs, k.st);
      put(GS_CLAMP_1, r.below(2) | r.below(2) << 2);
      for (u32 i = 0; i < 16; ++i) {
        const u32 filter = r.chance(75);
        put(GS_TEX1_1, gs_tex1(0, 0, filter, filter, 0, 0, 0));
        const bool fst = r.chance(40);
        const u32 w = 16 + r.below(200), h = 1 + r.below(24);
        const f32 x0 = f32(s32(r.below(240)) - 8) + (r.chance(30) ? 0.5f : 0.0f), y0 = f32(r.below(180));
        // Magnified twice (the title's layers), about a texel a pixel, or anything from a quarter to two.
        const u32 kind = r.below(3);
        const f32 step = kind == 0 ? 0.5f : kind == 1 ? 1.0f : 0.25f + f32(r.below(8)) / 4.0f;
        const f32 u0 = f32(r.below(kTex * 2)) + f32(r.below(16)) / 16.0f, v0 = f32(r.below(kTex * 2)) + f32(r.below(16)) / 16.0f;
        const f32 u1 = u0 + step * f32(w), v1 = v0 + f32(h) * step;
        const u32 attr = GsPrim::tme | GsPrim::abe | (fst ? GsPrim::fst : 0u) | (k.iip ? GsPrim::iip : 0u) |
                         (k.st.fog ? GsPrim::fge : 0u);
        const u32 z = r.chance(50) ? r.below(1u << 16) : r.next();
        const u32 c[3] = {k.rgb80 ? 0x80 : r.below(256), k.rgb80 ? 0x80 : r.below(256), k.rgb80 ? 0x80 : r.below(256)};
        const u32 a = k.alpha ? k.alpha : r.below(256);
        auto vertex = [&](f32 x, f32 y, f32 u, f32 v) {
          // Stepped colours differ at each vertex; flat ones are the last vertex's, the same for all.
          if (k.iip)
            put(GS_RGBAQ, gs_rgbaq(r.below(256), r.below(256), r.below(256), r.chance(50) ? 0x80 : r.below(256), 1.0f));
          else
            put(GS_RGBAQ, gs_rgbaq(c[0], c[1], c[2], a, 1.0f));
          put_textured_point(put, fst, kTex, r.below(256), z, x, y, u, v);
        };
        put_rect(put, vertex, r.chance(50), attr, x0, y0, f32(w), f32(h), u0, v0, u1, v1);
      }
      ASSERT_TRUE(every_width_matches(sc)) << k.st.name << ", seed " << seed;
    }
}

TEST(GsFastPath, FlatPanelsMatchTheGeneralPipeline) {
  // Untextured panels of one colour at one depth (a 2D screen's backdrops and frames): sprites,
  // upright quads of two triangles and slanted triangles, blended or not, whose rows of sixteen
  // pixels and more the loops take two at a time. 16-, 24- and 32-bit depth tested either way or
  // always, written or masked, the alpha test on or off, a scissor cut anywhere, and now and then the
  // depth buffer on the frame's own pages; a few panels with colours stepped across them.
  const u32 kZTest[] = {GS_ZTST_ALWAYS, GS_ZTST_GEQUAL, GS_ZTST_GEQUAL, GS_ZTST_GREATER};
  for (u32 seed = 1; seed <= 24; ++seed) {
    Rng r{seed * 2654435761u + 777u};
    Scene sc;
    sc.seed = seed;
    auto put = [&](u32 reg, u64 v) { sc.regs.emplace_back(reg, v); };
    put(GS_FRAME_1, gs_frame(0, 4, GS_PSMCT32));
    put(GS_ZBUF_1, gs_zbuf(r.chance(15) ? 0 : 32, r.pick(kDepthFormats), r.chance(20)));
    put(GS_XYOFFSET_1, gs_xyoffset(2048 * 16, 2048 * 16));
    const u32 sx0 = r.chance(50) ? 0 : r.below(40);
    put(GS_SCISSOR_1, gs_scissor(sx0, sx0 + 100 + r.below(150), r.below(20), 191));
    put(GS_TEST_1, gs_test(r.chance(30), GS_ATST_GEQUAL, r.below(256), GS_AFAIL_FB_ONLY, 0, 0, 1, r.pick(kZTest)));
    put(GS_ALPHA_1, r.chance(60) ? gs_alpha(0, 1, 0, 1) : gs_alpha(r.below(3), r.below(3), r.below(3), r.below(3), r.below(256)));
    put(GS_PRMODECONT, 1);
    put(GS_COLCLAMP, 1);
    for (u32 i = 0; i < 20; ++i) {
      const u32 attr = (r.chance(70) ? GsPrim::abe : 0u) | (r.chance(40) ? GsPrim::iip : 0u);
      const bool stepped = r.chance(15);
      const u32 c = r.next(), z = r.chance(50) ? r.below(1u << 16) : r.next();
      const f32 w = f32(16 + r.below(230)) + (r.chance(30) ? 0.5f : 0.0f), h = f32(1 + r.below(30));
      const f32 x0 = f32(s32(r.below(240)) - 8) + (r.chance(30) ? 0.5f : 0.0f), y0 = f32(r.below(180));
      auto vertex = [&](f32 x, f32 y) {
        const u32 k = stepped ? r.next() : c;
        put(GS_RGBAQ, gs_rgbaq(k & 0xFF, (k >> 8) & 0xFF, (k >> 16) & 0xFF, k >> 24));
        put(GS_XYZ2, xyz(x, y, z) & ~(u64(0xFF) << 56));
      };
      switch (r.below(3)) {
        case 0:
          put(GS_PRIM, GS_PRIM_SPRITE | attr);
          vertex(x0, y0);
          vertex(x0 + w, y0 + h);
          break;
        case 1:
          put(GS_PRIM, GS_PRIM_TRISTRIP | attr);
          vertex(x0, y0);
          vertex(x0 + w, y0);
          vertex(x0, y0 + h);
          vertex(x0 + w, y0 + h);
          break;
        default:
          put(GS_PRIM, GS_PRIM_TRIANGLE | attr);
          vertex(x0, y0);
          vertex(x0 + w, y0 + h / 3.0f);
          vertex(x0 + w / 3.0f, y0 + h * 2.0f);
          break;
      }
    }
    ASSERT_TRUE(every_width_matches(sc)) << "seed " << seed;
  }
}

TEST(GsFastPath, FlatPanelsThatKeepTheFrameColourMatchTheGeneralPipeline) {
  // Untextured panels of one colour whose blend gives the frame's colour back, (A - B) C >> 7 being 0
  // in every colour channel (A and B the same, or both 0 or black; C a source alpha or FIX of 0) and
  // D the frame: the loops write the panel's alpha alone. And near neighbours where that does not
  // hold: a colour a step off black in one channel, a source alpha or FIX of 1, D the source or 0, an
  // alpha test that fails. Sprites and upright quads over random memory, each depth format.
  struct Case {
    const char* name;
    u32 rgba;  // the panels' colour, R in the low byte
    u32 a, b, c, d, fix;
    u32 atst, aref;  // the alpha test (GS_ATST_ALWAYS: none)
  };
  const Case cases[] = {
      {"black of alpha 0, weighted by its alpha", 0x00000000u, 0, 2, 0, 1, 0, GS_ATST_ALWAYS, 0},
      {"black of alpha 0x80 less 0", 0x80000000u, 0, 2, 0, 1, 0, GS_ATST_ALWAYS, 0},
      {"0 less black, weighted by the frame's alpha", 0x40000000u, 2, 0, 1, 1, 0, GS_ATST_ALWAYS, 0},
      {"the frame less the frame", 0x80336699u, 1, 1, 0, 1, 0, GS_ATST_ALWAYS, 0},
      {"any colour of alpha 0", 0x00336699u, 0, 1, 0, 1, 0, GS_ATST_ALWAYS, 0},
      {"any colour, FIX of 0", 0x80336699u, 0, 1, 2, 1, 0, GS_ATST_ALWAYS, 0},
      {"black of alpha 0, alpha test passed", 0x00000000u, 0, 2, 0, 1, 0, GS_ATST_GEQUAL, 0},
      {"blue of 1 less 0", 0x80010000u, 0, 2, 0, 1, 0, GS_ATST_ALWAYS, 0},
      {"green of 1 less 0", 0x80000100u, 0, 2, 0, 1, 0, GS_ATST_ALWAYS, 0},
      {"any colour of alpha 1", 0x01336699u, 0, 1, 0, 1, 0, GS_ATST_ALWAYS, 0},
      {"any colour, FIX of 1", 0x80336699u, 0, 1, 2, 1, 1, GS_ATST_ALWAYS, 0},
      {"black of alpha 0 onto itself", 0x00000000u, 0, 2, 0, 0, 0, GS_ATST_ALWAYS, 0},
      {"black of alpha 0 onto 0", 0x00000000u, 0, 2, 0, 2, 0, GS_ATST_ALWAYS, 0},
      {"black of alpha 0, alpha test failed", 0x00000000u, 0, 2, 0, 1, 0, GS_ATST_GEQUAL, 0x40},
  };
  const u32 kZTest[] = {GS_ZTST_ALWAYS, GS_ZTST_GEQUAL, GS_ZTST_GREATER};
  for (const Case& k : cases)
    for (u32 seed = 1; seed <= 4; ++seed) {
      Rng r{seed * 2246822519u + u32(std::strlen(k.name)) * 131u};
      Scene sc;
      sc.seed = seed;
      auto put = [&](u32 reg, u64 v) { sc.regs.emplace_back(reg, v); };
      put(GS_FRAME_1, gs_frame(0, 4, GS_PSMCT32));
      put(GS_ZBUF_1, gs_zbuf(32, kDepthFormats[seed % 4], r.chance(20)));
      put(GS_XYOFFSET_1, gs_xyoffset(2048 * 16, 2048 * 16));
      const u32 sx0 = r.chance(50) ? 0 : r.below(40);
      put(GS_SCISSOR_1, gs_scissor(sx0, sx0 + 100 + r.below(150), r.below(20), 191));
      put(GS_TEST_1, gs_test(k.atst != GS_ATST_ALWAYS, k.atst, k.aref, r.below(4), 0, 0, 1, r.pick(kZTest)));
      put(GS_ALPHA_1, gs_alpha(k.a, k.b, k.c, k.d, k.fix));
      put(GS_PRMODECONT, 1);
      put(GS_COLCLAMP, 1);
      for (u32 i = 0; i < 12; ++i) {
        const u32 z = r.chance(50) ? r.below(1u << 16) : r.next();
        const f32 w = f32(16 + r.below(230)) + (r.chance(30) ? 0.5f : 0.0f), h = f32(1 + r.below(30));
        const f32 x0 = f32(s32(r.below(240)) - 8) + (r.chance(30) ? 0.5f : 0.0f), y0 = f32(r.below(180));
        auto vertex = [&](f32 x, f32 y) {
          put(GS_RGBAQ, gs_rgbaq(k.rgba & 0xFF, (k.rgba >> 8) & 0xFF, (k.rgba >> 16) & 0xFF, k.rgba >> 24));
          put(GS_XYZ2, xyz(x, y, z) & ~(u64(0xFF) << 56));
        };
        const bool quad = r.chance(50);
        put(GS_PRIM, (quad ? GS_PRIM_TRISTRIP : GS_PRIM_SPRITE) | GsPrim::abe | (r.chance(40) ? GsPrim::iip : 0u));
        vertex(x0, y0);
        if (quad) {
          vertex(x0 + w, y0);
          vertex(x0, y0 + h);
        }
        vertex(x0 + w, y0 + h);
      }
      EXPECT_TRUE(every_width_matches(sc)) << k.name << ", seed " << seed;
    }
}

TEST(GsFastPath, RowsAlikeAlongXMatchTheGeneralPipeline) {
  // Bilinear rows that start at the same pixel with the same texel coordinates (a sprite's rows, a
  // flat quad's triangle with an upright left edge, whose right edge runs either way) share the
  // filtering along each texel row. Magnified and minified both ways, texel rows read upwards and
  // downwards, wrapping and clamped, ST and UV, 16-, 24- and 32-bit depth, over a texture of alpha
  // 0 but in bands (the groups whose texels all have alpha 0 skip the filtering).
  enum Shape : u32 { SPRITE, QUAD, WIDENING, NARROWING };
  struct Case {
    const char* name;
    Shape shape;
    f32 magx, magy;  // pixels a texel
    bool fst, clamp;
    u32 zpsm;
  };
  const Case cases[] = {
      {"sprite, 1:1", SPRITE, 1.0f, 1.0f, false, false, GS_PSMZ16},
      {"sprite, 2x, UV", SPRITE, 2.0f, 2.0f, true, false, GS_PSMZ24},
      {"sprite, upside down", SPRITE, 1.0f, -1.5f, false, true, GS_PSMZ32},
      {"sprite, minified", SPRITE, 0.5f, 0.4f, true, true, GS_PSMZ16S},
      {"quad, 2x", QUAD, 2.0f, 2.0f, false, false, GS_PSMZ16},
      {"quad, 1.01 x 0.99, UV", QUAD, 1.01f, 0.99f, true, false, GS_PSMZ24},
      {"quad, mirrored along x", QUAD, -1.0f, 2.0f, false, true, GS_PSMZ16},
      {"widening triangle", WIDENING, 2.0f, 2.0f, false, false, GS_PSMZ16},
      {"widening triangle, UV, upside down", WIDENING, 1.5f, -3.0f, true, false, GS_PSMZ32},
      {"narrowing triangle", NARROWING, 1.0f, 0.75f, false, true, GS_PSMZ24},
  };
  constexpr u32 kTex = 64;
  u32 seed = 0;
  for (const Case& k : cases) {
    ++seed;
    Rng r{seed * 2654435761u + u32(std::strlen(k.name)) * 131u};
    Scene sc;
    sc.seed = seed;
    auto put = [&](u32 reg, u64 v) { sc.regs.emplace_back(reg, v); };
    const u32 band_u = r.below(kTex), band_v = r.below(kTex);
    put(GS_BITBLTBUF, gs_bitbltbuf(0, 0, 0, 2048, 1, GS_PSMCT32));
    put(GS_TRXPOS, gs_trxpos(0, 0, 0, 0));
    put(GS_TRXREG, gs_trxreg(kTex, kTex));
    put(GS_TRXDIR, gs_trxdir(GS_XDIR_HOST_TO_LOCAL));
    for (u32 i = 0; i < kTex * kTex; i += 2) {
      u32 t[2];
      for (u32 j = 0; j < 2; ++j) {
        const u32 u = (i + j) % kTex, v = (i + j) / kTex;
        const bool solid = (u >= band_u && u < band_u + 6) || (v >= band_v && v < band_v + 4) || r.chance(2);
        t[j] = (r.next() & 0xFFFFFF) | (solid ? (1 + r.below(255)) << 24 : 0u);
      }
      put(GS_HWREG, u64(t[0]) | u64(t[1]) << 32);
    }
    put_case_state(r, sc.regs, with(CaseState{k.name}, [&](CaseState& c) { c.zpsm = k.zpsm; c.tbw = 1; }));
    put(GS_TEX1_1, gs_tex1(0, 0, 1, 1, 0, 0, 0));
    put(GS_CLAMP_1, k.clamp ? gs_clamp(GS_CLAMP, GS_CLAMP, 0, 0, 0, 0) : 0);
    for (u32 i = 0; i < 10; ++i) {
      const f32 w = f32(8 + r.below(200)), h = f32(2 + r.below(60));
      const f32 x0 = f32(s32(r.below(240)) - 20) + (r.chance(30) ? 0.5f : 0.0f), y0 = f32(s32(r.below(170)) - 10);
      // Texel coordinates at the left (top) edge; mirrored, they fall from the right (bottom) one.
      const f32 du = w / k.magx, dv = h / k.magy;
      const f32 u0 = f32(r.below(kTex)) + f32(r.below(16)) / 16.0f + (du < 0 ? -du : 0.0f);
      const f32 v0 = f32(r.below(kTex)) + f32(r.below(16)) / 16.0f + (dv < 0 ? -dv : 0.0f);
      const u32 attr = GsPrim::tme | GsPrim::abe | (k.fst ? GsPrim::fst : 0u) | (r.chance(30) ? GsPrim::iip : 0u);
      const u32 z = r.chance(50) ? r.below(1u << 16) : r.next();
      auto vertex = [&](f32 x, f32 y, f32 u, f32 v) {
        put(GS_RGBAQ, gs_rgbaq(r.below(256), r.below(256), r.below(256), r.chance(50) ? 128 : r.below(256), 1.0f));
        if (k.fst)
          put(GS_UV, uv(u, v));
        else
          put(GS_ST, gs_st(u / f32(kTex), v / f32(kTex)));
        put(GS_XYZ2, xyz(x, y, z) & ~(u64(0xFF) << 56));
      };
      switch (k.shape) {
        case SPRITE:
          put(GS_PRIM, GS_PRIM_SPRITE | attr);
          vertex(x0, y0, u0, v0);
          vertex(x0 + w, y0 + h, u0 + du, v0 + dv);
          break;
        case QUAD:
          put(GS_PRIM, GS_PRIM_TRISTRIP | attr);
          vertex(x0, y0, u0, v0);
          vertex(x0 + w, y0, u0 + du, v0);
          vertex(x0, y0 + h, u0, v0 + dv);
          vertex(x0 + w, y0 + h, u0 + du, v0 + dv);
          break;
        case WIDENING:  // upright left edge, the right one leaning out downwards
          put(GS_PRIM, GS_PRIM_TRIANGLE | attr);
          vertex(x0, y0, u0, v0);
          vertex(x0 + 4, y0, u0 + 4 / k.magx, v0);
          vertex(x0, y0 + h, u0, v0 + dv);
          put(GS_PRIM, GS_PRIM_TRIANGLE | attr);
          vertex(x0, y0, u0, v0);
          vertex(x0, y0 + h, u0, v0 + dv);
          vertex(x0 + w, y0 + h, u0 + du, v0 + dv);
          break;
        case NARROWING:
          put(GS_PRIM, GS_PRIM_TRIANGLE | attr);
          vertex(x0, y0, u0, v0);
          vertex(x0 + w, y0, u0 + du, v0);
          vertex(x0, y0 + h, u0, v0 + dv);
          break;
      }
    }
    ASSERT_TRUE(every_width_matches(sc)) << k.name;
  }
}

// A scene's start for bilinear rows over a 64 x 64 texture of half_alpha_texels: the texture
// uploaded, the case's state and bilinear filtering.
Scene bilinear_scene(Rng& r, u32 seed, bool rows_of_any, const CaseState& st) {
  Scene sc;
  sc.seed = seed;
  put_square_texture(sc.regs, half_alpha_texels(r, 64, rows_of_any), 64);
  put_case_state(r, sc.regs, st);
  sc.regs.emplace_back(GS_TEX1_1, gs_tex1(0, 0, 1, 1, 0, 0, 0));
  return sc;
}

TEST(GsFastPath, RowsStartingAlongADiagonalMatchTheGeneralPipeline) {
  // Bilinear rows that each start at another pixel (a quad's triangle beyond its diagonal) are not
  // alike along x: each filters its own texels, and none takes the lerps that rows alike share (see
  // RowsAlikeAlongXMatchTheGeneralPipeline), whose texel columns and weights can differ from its own
  // in the last bit. Quads split along either diagonal, magnified twice (the title's layers, with their
  // flat Q of 2.5), about a texel a pixel, at odd scales and minified, through Qs that make the
  // texel coordinates of rows starting elsewhere differ in their last bit, wrapping at the texture's
  // edge and clamped, in ST and in UV, over a texture of alpha 0x40 (the standard blend's half)
  // but in bands of alpha 0 and of any alpha.
  struct Case {
    const char* name;
    f32 magx, magy, q;  // pixels a texel; the flat Q (0: UV)
    bool rising, clamp;  // split along the diagonal from the top left (else from the top right)
  };
  const Case cases[] = {
      {"2x, Q 2.5", 2.0f, 2.0f, 2.5f, false, false},
      {"2x, Q 2.5, other diagonal", 2.0f, 2.0f, 2.5f, true, false},
      {"1:1, Q 3", 1.0f, 1.0f, 3.0f, false, false},
      {"1.37 x 0.8, Q 0.7", 1.37f, 0.8f, 0.7f, true, false},
      {"minified, Q 1.3", 0.6f, 0.45f, 1.3f, false, true},
      {"2x, Q 2.5, clamped", 2.0f, 2.0f, 2.5f, true, true},
      {"3.1 x 2, Q 1, clamped", 3.1f, 2.0f, 1.0f, false, true},
      {"2x, UV", 2.0f, 2.0f, 0.0f, false, false},
      {"1.13 x 1.7, UV, other diagonal", 1.13f, 1.7f, 0.0f, true, false},
  };
  constexpr u32 kTex = 64;
  u32 seed = 0;
  for (const Case& k : cases) {
    ++seed;
    Rng r{seed * 2246822519u + u32(std::strlen(k.name)) * 97u};
    Scene sc = bilinear_scene(r, seed, false, with(CaseState{k.name}, [](CaseState& c) { c.zpsm = GS_PSMZ16; c.tbw = 1; }));
    auto put = [&](u32 reg, u64 v) { sc.regs.emplace_back(reg, v); };
    put(GS_CLAMP_1, k.clamp ? gs_clamp(GS_CLAMP, GS_CLAMP, 0, 0, 0, 0) : 0);
    const bool fst = k.q == 0.0f;
    for (u32 i = 0; i < 8; ++i) {
      const f32 w = f32(40 + r.below(200)) + f32(r.below(16)) / 16.0f, h = f32(20 + r.below(150)) + f32(r.below(16)) / 16.0f;
      const f32 x0 = f32(s32(r.below(60)) - 10) + f32(r.below(16)) / 16.0f, y0 = f32(s32(r.below(60)) - 10);
      // Texel coordinates at the top left corner: anywhere (near the texture's edge one time in
      // three, to wrap or clamp inside the quad).
      const f32 u0 = r.chance(33) ? f32(kTex) - f32(r.below(8)) : f32(r.below(kTex)) + f32(r.below(16)) / 16.0f;
      const f32 v0 = f32(r.below(kTex)) + f32(r.below(16)) / 16.0f;
      const u32 attr = GsPrim::tme | GsPrim::abe | (fst ? GsPrim::fst : 0u);
      const u32 z = r.chance(50) ? r.below(1u << 16) : r.next();
      const u32 alpha = r.chance(75) ? 0x80 : r.below(256);
      auto vertex = [&](f32 x, f32 y, f32 u, f32 v) {
        put(GS_RGBAQ, gs_rgbaq(0x80, 0x80, 0x80, alpha, fst ? 1.0f : k.q));
        if (fst)
          put(GS_UV, uv(u, v));
        else
          put(GS_ST, gs_st(u / f32(kTex) * k.q, v / f32(kTex) * k.q));
        put(GS_XYZ2, xyz(x, y, z) & ~(u64(0xFF) << 56));
      };
      // Corners 0 .. 3: top left, top right, bottom left, bottom right; a strip of 0, 1, 2, 3 splits
      // along 1 - 2, one of 1, 0, 3, 2 along 0 - 3.
      const f32 cx[4] = {x0, x0 + w, x0, x0 + w}, cy[4] = {y0, y0, y0 + h, y0 + h};
      const f32 cu[4] = {u0, u0 + w / k.magx, u0, u0 + w / k.magx}, cv[4] = {v0, v0, v0 + h / k.magy, v0 + h / k.magy};
      put(GS_PRIM, GS_PRIM_TRISTRIP | attr);
      constexpr int kOrder[2][4] = {{0, 1, 2, 3}, {1, 0, 3, 2}};
      for (const int c : kOrder[k.rising])
        vertex(cx[c], cy[c], cu[c], cv[c]);
    }
    ASSERT_TRUE(every_width_matches(sc)) << k.name;
  }
}

TEST(GsFastPath, ShortBilinearRowsMatchTheGeneralPipeline) {
  // A 2D list's glyphs: upright quads of two triangles, 1 to 17 pixels wide and a few rows high,
  // starting on even and odd columns and rows and at sub-pixel positions, filtered bilinear at about a
  // texel a pixel, magnified, minified and mirrored (U falling along the row), their texel windows
  // at the texture's edges (wrapping or clamped, the whole texture or a region of it), through a Q
  // that differs a little at each vertex (so T and Q step along the rows) or in UV; blended as the
  // standard half, additively or not at all, over random memory in each depth format.
  struct Case {
    const char* name;
    u64 clamp;  // the CLAMP register
    u32 zpsm, a, b, abe;
    bool fst;
  };
  const Case cases[] = {
      {"repeat, 16-bit depth, ST", 0, GS_PSMZ16, 0, 1, 1, false},
      {"clamped, 24-bit depth, UV", gs_clamp(GS_CLAMP, GS_CLAMP, 0, 0, 0, 0), GS_PSMZ24, 0, 1, 1, true},
      {"region clamp, 32-bit depth, additive, ST", gs_clamp(GS_REGION_CLAMP, GS_REGION_CLAMP, 3, 40, 5, 50), GS_PSMZ32, 0, 2, 1,
       false},
      {"region repeat, 16-bit depth, unblended, UV", gs_clamp(GS_REGION_REPEAT, GS_REGION_REPEAT, 31, 16, 15, 32), GS_PSMZ16S, 0,
       1, 0, true},
  };
  constexpr u32 kTex = 64;
  u32 seed = 0;
  for (const Case& k : cases) {
    ++seed;
    Rng r{seed * 2654435761u + u32(std::strlen(k.name)) * 131u};
    const u32 aref = r.below(0x50);
    Scene sc = bilinear_scene(r, seed, true, with(CaseState{k.name}, [&](CaseState& c) {
                                c.zpsm = k.zpsm;
                                c.tbw = 1;
                                c.a = k.a;
                                c.b = k.b;
                                c.aref = aref;
                              }));
    auto put = [&](u32 reg, u64 v) { sc.regs.emplace_back(reg, v); };
    put(GS_CLAMP_1, k.clamp);
    for (s32 w = 1; w <= 17; ++w)
      for (u32 i = 0; i < 4; ++i) {
        // Each quad in a cell of its own, on an even or odd column and row, a sub-pixel off now and then.
        const f32 x0 = f32(24 * (w - 1) % 240 + s32(i & 1)) + (r.chance(30) ? f32(r.below(16)) / 16.0f : 0.0f);
        const f32 y0 = f32(10 * s32(i) + 48 * ((w - 1) / 10) + s32(i >> 1 & 1)) + (r.chance(30) ? 0.5f : 0.0f);
        const f32 h = f32(2 + r.below(7));
        // Texels a pixel: about one, magnified, minified, or mirrored.
        const u32 kind = r.below(4);
        const f32 step = kind == 0 ? 1.0f : kind == 1 ? 0.5f : kind == 2 ? 1.75f : -1.0f;
        // Texel coordinates at the top left: across the texture's left or right edge, or anywhere.
        const u32 at = r.below(3);
        const f32 u0 = (at == 0 ? f32(r.below(4)) - 2.0f : at == 1 ? f32(kTex) - f32(r.below(8)) : f32(r.below(kTex))) +
                       f32(r.below(16)) / 16.0f;
        const f32 v0 = (r.chance(30) ? f32(kTex) - 2.0f : f32(r.below(kTex))) + f32(r.below(16)) / 16.0f;
        const u32 z = r.next();
        const u32 alpha = r.chance(75) ? 0x80 : r.below(256);
        const f32 q = 1.0f + f32(r.below(8)) / 8.0f;
        auto vertex = [&](f32 x, f32 y, f32 u, f32 v) {
          // A Q a little off the quad's at each vertex (as a 2D list's is), or exact.
          const f32 vq = r.chance(50) ? q : q * (1.0f + f32(s32(r.below(9)) - 4) / 65536.0f);
          put(GS_RGBAQ, gs_rgbaq(0x80, 0x80, 0x80, alpha, k.fst ? 1.0f : vq));
          if (k.fst)
            put(GS_UV, uv(std::max(u, 0.0f), v));
          else
            put(GS_ST, gs_st(u / f32(kTex) * vq, v / f32(kTex) * vq));
          put(GS_XYZ2, xyz(x, y, z) & ~(u64(0xFF) << 56));
        };
        put_rect(put, vertex, false, GsPrim::tme | (k.abe ? GsPrim::abe : 0u) | (k.fst ? GsPrim::fst : 0u), x0, y0, f32(w), h,
                 u0, v0, u0 + step * f32(w), v0 + h * std::fabs(step));
      }
    ASSERT_TRUE(every_width_matches(sc)) << k.name;
  }
}

TEST(GsFastPath, PointSampledPanelsMatchTheGeneralPipeline) {
  // A 2D screen's overlays: point-sampled sprites, flat quads and triangles of one colour at one
  // depth, which the loops take two rows at a time. Rows that start at the same pixel with the same
  // texel coordinates (a sprite's, an upright left edge's) share their texel columns, within a pair
  // and from one pair to the next: magnified (the texel row shared by the pair too), minified,
  // mirrored and upside down, through a flat Q off 1, wrapping, clamped and in regions, against
  // rows that do not (a leaning left edge, Q stepping down the rows). Over a texture of alpha 0x40
  // but in bands, so that groups of the frame's alpha alone, of the half blend and of the whole
  // colour stage all come.
  enum Shape : u32 { SPRITE, QUAD, UPRIGHT, LEANING };
  struct Case {
    const char* name;
    Shape shape;
    f32 magx, magy, q;  // pixels a texel; the flat Q (ST), or 0 for UV, or below 0 for one stepping down the rows
    u64 clamp;          // the CLAMP register
    u32 zpsm;
  };
  const Case cases[] = {
      {"sprite, 1:1", SPRITE, 1.0f, 1.0f, 1.0f, 0, GS_PSMZ16},
      {"sprite, magnified by Q", SPRITE, 2.5f, 2.5f, 2.5f, 0, GS_PSMZ16},
      {"sprite, rows magnified twice, UV", SPRITE, 1.0f, 2.0f, 0.0f, 0, GS_PSMZ24},
      {"sprite, minified, clamped", SPRITE, 0.4f, 0.7f, 1.5f, gs_clamp(GS_CLAMP, GS_CLAMP, 0, 0, 0, 0), GS_PSMZ16S},
      {"sprite, upside down, region repeat", SPRITE, 1.0f, -1.5f, 1.0f, gs_clamp(GS_REGION_REPEAT, GS_REGION_REPEAT, 31, 16, 15, 32),
       GS_PSMZ32},
      {"sprite, mirrored, region clamp, UV", SPRITE, -1.25f, 1.0f, 0.0f, gs_clamp(GS_REGION_CLAMP, GS_REGION_CLAMP, 3, 40, 5, 50),
       GS_PSMZ16},
      {"quad, 2x", QUAD, 2.0f, 2.0f, 1.0f, 0, GS_PSMZ16},
      {"quad, Q stepping down the rows", QUAD, 1.0f, 1.0f, -1.0f, 0, GS_PSMZ24},
      {"triangle, upright left edge", UPRIGHT, 1.5f, 1.0f, 2.5f, 0, GS_PSMZ16},
      {"triangle, leaning left edge, UV", LEANING, 1.0f, 0.5f, 0.0f, 0, GS_PSMZ16},
  };
  constexpr u32 kTex = 64;
  u32 seed = 0;
  for (const Case& k : cases) {
    ++seed;
    Rng r{seed * 2246822519u + u32(std::strlen(k.name)) * 113u};
    Scene sc;
    sc.seed = seed;
    auto put = [&](u32 reg, u64 v) { sc.regs.emplace_back(reg, v); };
    put_square_texture(sc.regs, half_alpha_texels(r, kTex, true), kTex);
    put_case_state(r, sc.regs, with(CaseState{k.name}, [&](CaseState& c) { c.zpsm = k.zpsm; c.tbw = 1; }));
    put(GS_TEX1_1, gs_tex1(0, 0, 0, 0, 0, 0, 0));
    put(GS_CLAMP_1, k.clamp);
    const bool fst = k.q == 0.0f;
    for (u32 i = 0; i < 12; ++i) {
      const f32 w = f32(8 + r.below(230)), h = f32(2 + r.below(60));
      const f32 x0 = f32(s32(r.below(200)) - 20) + (r.chance(30) ? 0.5f : 0.0f), y0 = f32(s32(r.below(150)) - 10);
      const f32 du = w / k.magx, dv = h / k.magy;
      const f32 u0 = f32(r.below(kTex)) + f32(r.below(16)) / 16.0f + (du < 0 ? -du : 0.0f);
      const f32 v0 = f32(r.below(kTex)) + f32(r.below(16)) / 16.0f + (dv < 0 ? -dv : 0.0f);
      const u32 z = r.next();
      // The standard half (colour channels of 0x80 and alpha 0x80), or any flat colour.
      const bool half = r.chance(70);
      const u32 c[4] = {half ? 0x80 : r.below(256), half ? 0x80 : r.below(256), half ? 0x80 : r.below(256), half ? 0x80 : r.below(256)};
      auto vertex = [&](f32 x, f32 y, f32 u, f32 v) {
        const f32 q = k.q > 0.0f ? k.q : 1.0f + (y - y0) / 64.0f;
        put(GS_RGBAQ, gs_rgbaq(c[0], c[1], c[2], c[3], fst ? 1.0f : q));
        if (fst)
          put(GS_UV, uv(u, v));
        else
          put(GS_ST, gs_st(u / f32(kTex) * q, v / f32(kTex) * q));
        put(GS_XYZ2, xyz(x, y, z) & ~(u64(0xFF) << 56));
      };
      const u32 attr = GsPrim::tme | GsPrim::abe | (fst ? GsPrim::fst : 0u);
      switch (k.shape) {
        case SPRITE:
        case QUAD:
          put_rect(put, vertex, k.shape == SPRITE, attr, x0, y0, w, h, u0, v0, u0 + du, v0 + dv);
          break;
        case UPRIGHT:
          put(GS_PRIM, GS_PRIM_TRIANGLE | attr);
          vertex(x0, y0, u0, v0);
          vertex(x0 + w, y0, u0 + du, v0);
          vertex(x0, y0 + h, u0, v0 + dv);
          break;
        case LEANING:
          put(GS_PRIM, GS_PRIM_TRIANGLE | attr);
          vertex(x0 + w / 2, y0, u0 + du / 2, v0);
          vertex(x0 + w, y0 + h, u0 + du, v0 + dv);
          vertex(x0, y0 + h, u0, v0 + dv);
          break;
      }
    }
    ASSERT_TRUE(every_width_matches(sc)) << k.name;
  }
}

TEST(GsFastPath, PicturesDrawnFrameAfterFrameMatchTheGeneralPipeline) {
  // Large bilinear pictures drawn again frame after frame, as a title's layers are, take the
  // texels they filtered the frames before: the same pictures for three frames, then frames that
  // change one thing and go back: a depth in front of part of the pictures for a frame (groups whose
  // texels all have alpha 0 where they are seen come to show other pixels, and the other way),
  // texels sent up again with a few of them changed (and later as they were), the scissor narrowed
  // along x, another flat colour (no longer the 0x80 that gives the texels back), and a picture
  // half a pixel along. ST and UV, wrapping and clamped, magnified twice (the title's) or at
  // odd scales, under the standard state on 16-bit and 32-bit depth and under an additive one.
  struct Case {
    const char* name;
    f32 mag, q;  // pixels a texel; the flat Q (0: UV)
    bool clamp, additive, z32;
  };
  const Case cases[] = {
      {"2x, Q 2.5", 2.0f, 2.5f, false, false, false},
      {"2x, UV, clamped", 2.0f, 0.0f, true, false, false},
      {"1.37x, Q 0.7, 32-bit depth", 1.37f, 0.7f, false, false, true},
      {"1.37x, Q 0.7, additive", 1.37f, 0.7f, false, true, true},
      {"0.8x, UV, clamped, additive", 0.8f, 0.0f, true, true, true},
  };
  constexpr u32 kTex = 64, kFrames = 14;
  u32 seed = 0;
  for (const Case& k : cases) {
    ++seed;
    Rng r{seed * 2654435761u + u32(std::strlen(k.name)) * 131u};
    std::vector<u32> texels = half_alpha_texels(r, kTex, true);
    std::vector<u32> changed = texels;
    for (u32 i = 0; i < 6; ++i) changed[r.below(kTex * kTex)] ^= 0x00FF00FFu;
    Scene sc;
    sc.seed = seed;
    auto put = [&](u32 reg, u64 v) { sc.regs.emplace_back(reg, v); };
    put_square_texture(sc.regs, texels, kTex);
    const CaseState st = with(CaseState{k.name}, [&](CaseState& c) {
      c.zpsm = k.z32 ? GS_PSMZ32 : GS_PSMZ16;
      c.b = k.additive ? 2 : 1;
      c.tbw = 1;
    });
    const size_t state_at = sc.regs.size();
    put_case_state(r, sc.regs, st);
    // The scissor and tests the state has; the depth cleared to 0 first, so that the pictures are seen.
    u64 scissor = 0, test = 0;
    for (size_t i = state_at; i < sc.regs.size(); ++i) {
      if (sc.regs[i].first == GS_SCISSOR_1) scissor = sc.regs[i].second;
      if (sc.regs[i].first == GS_TEST_1) test = sc.regs[i].second;
    }
    // An untextured rectangle of depth z over pixels [0, w) x [0, 192), whatever depth is there.
    auto put_depth = [&](u32 w, u32 z) {
      put(GS_TEST_1, gs_test(0, 0, 0, 0, 0, 0, 1, GS_ZTST_ALWAYS));
      put(GS_PRIM, GS_PRIM_SPRITE);
      put(GS_RGBAQ, gs_rgbaq(40, 50, 60, 0x80, 1.0f));
      put(GS_XYZ2, xyz(0, 0, z) & ~(u64(0xFF) << 56));
      put(GS_XYZ2, xyz(f32(w), 192, z) & ~(u64(0xFF) << 56));
      put(GS_TEST_1, test);
    };
    put_depth(256, 0);
    put(GS_TEX1_1, gs_tex1(0, 0, 1, 1, 0, 0, 0));
    put(GS_CLAMP_1, k.clamp ? gs_clamp(GS_CLAMP, GS_CLAMP, 0, 0, 0, 0) : 0);
    const bool fst = k.q == 0.0f;
    // Three pictures, each two triangles or a sprite, flat in depth.
    struct Picture {
      f32 x0, y0, w, h, u0, v0;
      u32 z;
      bool sprite;
    } pics[3];
    for (Picture& p : pics)
      p = {f32(r.below(40)) + f32(r.below(16)) / 16.0f, f32(r.below(30)), f32(100 + r.below(140)), f32(60 + r.below(120)),
           f32(r.below(kTex)) + f32(r.below(16)) / 16.0f, f32(r.below(kTex)), 0x4000 + r.below(0x100), r.chance(50)};
    for (u32 f = 0; f < kFrames; ++f) {
      // Each frame in a frame buffer of its own (clear of the depth and the texture), so that what
      // one frame drew wrongly is not blended away by the frames after it.
      put(GS_FRAME_1, gs_frame(80 + 24 * f, 4, GS_PSMCT32, 0));
      if (f == 3) put_square_texture(sc.regs, changed, kTex);
      if (f == 5) put_square_texture(sc.regs, texels, kTex);
      // Rows cut shorter at both ends (the same rows handed over, starting and ending elsewhere).
      const u64 narrowed = (scissor & ~0x07FF07FFull) | ((scissor & 0x7FF) + 7) | (((scissor >> 16 & 0x7FF) - 9) << 16);
      put(GS_SCISSOR_1, f == 7 ? narrowed : scissor);
      // A depth in front of the pictures' left half for a frame (the frame their texels are first
      // kept, and a later one), cleared again the frame after.
      if (f == 1 || f == 10) put_depth(120, 0xFFFF);
      if (f == 2 || f == 11) put_depth(256, 0);
      const u32 grey = f == 9 ? 0x60 : 0x80;
      for (u32 i = 0; i < 3; ++i) {
        const Picture& p = pics[i];
        const f32 x0 = p.x0 + (f == 12 && i == 1 ? 0.5f : 0.0f);
        const u32 attr = GsPrim::tme | GsPrim::abe | (fst ? GsPrim::fst : 0u);
        auto vertex = [&](f32 x, f32 y, f32 u, f32 v) {
          put(GS_RGBAQ, gs_rgbaq(grey, grey, grey, 0x80, fst ? 1.0f : k.q));
          if (fst)
            put(GS_UV, uv(u, v));
          else
            put(GS_ST, gs_st(u / f32(kTex) * k.q, v / f32(kTex) * k.q));
          put(GS_XYZ2, xyz(x, y, p.z) & ~(u64(0xFF) << 56));
        };
        put_rect(put, vertex, p.sprite, attr, x0, p.y0, p.w, p.h, p.u0, p.v0, p.u0 + p.w / k.mag, p.v0 + p.h / k.mag);
      }
    }
    ASSERT_TRUE(every_width_matches(sc)) << k.name;
  }
}

TEST(GsFastPath, ClearStripsMatchTheGeneralPipeline) {
  // The camera clear's shape: 32-pixel strips over a 512 x 448 frame with a 24-bit depth buffer,
  // colour and depth, depth only (frame fully masked), with the alpha test's fail modes, and a
  // frame that starts inside a page.
  struct Case {
    u32 fbp, fpsm, fmask, zpsm, ztest;
    u32 afail;  // 4: no alpha test
    u32 x0, w;
  };
  const Case cases[] = {
      {0, GS_PSMCT32, 0, GS_PSMZ24, 1, 4, 0, 512},          {0, GS_PSMCT32, 0xFFFFFFFFu, GS_PSMZ24, 1, 4, 0, 512},
      {0, GS_PSMCT16S, 0, GS_PSMZ16S, 1, 4, 16, 64},        {0, GS_PSMCT24, 0x00FF0000u, GS_PSMZ32, 1, 4, 5, 300},
      {0, GS_PSMCT32, 0, GS_PSMZ32, 1, 0, 0, 512},          {0, GS_PSMCT32, 0, GS_PSMZ32, 1, 1, 0, 512},
      {0, GS_PSMCT32, 0, GS_PSMZ32, 1, 2, 0, 512},          {0, GS_PSMCT16, 0, GS_PSMZ16, 1, 3, 0, 512},
      {0, GS_PSMCT32, 0x12345678u, GS_PSMZ24, 2, 4, 3, 97},
  };
  for (const Case& c : cases) {
    Scene sc;
    sc.seed = c.fbp + c.x0 * 7 + c.w;
    auto put = [&](u32 reg, u64 v) { sc.regs.emplace_back(reg, v); };
    put(GS_FRAME_1, gs_frame(c.fbp, 8, c.fpsm, c.fmask));
    put(GS_ZBUF_1, gs_zbuf(224, c.zpsm));
    put(GS_TEST_1, gs_test(c.afail < 4, 2, 0x40, c.afail & 3, 0, 0, 1, c.ztest));
    put(GS_XYOFFSET_1, 0);
    put(GS_SCISSOR_1, 0x7FFF00007FFF0000ull);
    put(GS_PRIM, GS_PRIM_SPRITE);
    for (u32 left = c.x0; left < c.x0 + c.w; left = (left + 32) & ~31u) {
      u32 right = std::min((left + 32) & ~31u, c.x0 + c.w);
      put(GS_XYZ2, u64(left << 4) | u64(7 << 4) << 16 | u64(0x123456) << 32);
      put(GS_RGBAQ, gs_rgbaq(0x11, 0x22, 0x33, 0x80));
      put(GS_XYZ2, u64(right << 4) | u64(455 << 4) << 16 | u64(0x123456) << 32);
    }
    std::vector<u8> want = draw(sc, true), got = draw(sc, false);
    size_t at = first_difference(want, got);
    EXPECT_EQ(at, want.size()) << "psm " << c.fpsm << " mask " << std::hex << c.fmask << " x0 " << c.x0
                               << ": local memory differs first at byte 0x" << at;
  }
}

TEST(GsFastPath, SmallTrianglesMatchTheGeneralPipeline) {
  // A mesh's triangles of a few pixels a row, as a distant textured floor has: strips and fans of
  // shared edges at sub-pixel positions, lit (Gouraud) or flat, textured through perspective S/T/Q,
  // UV or not at all, point or bilinear, repeating or clamped; fogged or not; depth tested and
  // written in 16-, 24- and 32-bit formats; the alpha test's modes; a scissor whose edges cut rows
  // and pairs of rows anywhere, and now and then every other row masked.
  const u32 kZ[] = {GS_PSMZ32, GS_PSMZ24, GS_PSMZ16, GS_PSMZ16S, GS_PSMZ16};
  for (u32 seed = 1; seed <= 40; ++seed) {
    Rng r{seed * 2891336453u + 7u};
    Scene sc;
    sc.seed = seed;
    auto put = [&](u32 reg, u64 v) { sc.regs.emplace_back(reg, v); };
    for (int part = 0; part < 4; ++part) {
      put(GS_FRAME_1, gs_frame(0, 4, GS_PSMCT32));
      put(GS_ZBUF_1, gs_zbuf(32, r.pick(kZ), r.chance(15)));
      put(GS_XYOFFSET_1, gs_xyoffset(2048 * 16, 2048 * 16));
      const u32 sx0 = r.chance(50) ? 0 : r.below(50), sy0 = r.chance(50) ? 0 : r.below(50);
      put(GS_SCISSOR_1, gs_scissor(sx0, sx0 + 20 + r.below(236 - sx0), sy0, sy0 + 20 + r.below(172 - sy0)));
      const bool std_state = r.chance(60);
      put(GS_TEST_1, std_state ? gs_test(1, GS_ATST_GEQUAL, r.below(256), GS_AFAIL_FB_ONLY, 0, 0, 1, 2 + r.below(2))
                               : gs_test(r.chance(60), r.below(8), r.below(256), r.below(4), 0, 0, 1, 1 + r.below(3)));
      put(GS_ALPHA_1, std_state || r.chance(50) ? gs_alpha(0, 1, 0, 1) : gs_alpha(r.below(3), r.below(3), r.below(3), r.below(3), r.below(256)));
      put(GS_PRMODECONT, 1);
      put(GS_COLCLAMP, 1);
      put(GS_SCANMSK, r.chance(10) ? 2 + r.below(2) : 0);
      put(GS_FOGCOL, r.next() & 0xFFFFFF);
      const u32 tw = 2 + r.below(6), th = 2 + r.below(6);
      put(GS_TEX0_1, gs_tex0(2048, 2, GS_PSMCT32, tw, th, std_state || r.chance(50), std_state ? 0 : r.below(4)));
      const u32 filter = r.chance(70) ? 1 : 0;
      put(GS_TEX1_1, gs_tex1(0, 0, filter, filter, 0, 0, 0));
      const u32 wm = r.chance(70) ? 0 : r.below(4), wmt = r.chance(80) ? wm : r.below(4);
      put(GS_CLAMP_1, u64(wm) | u64(wmt) << 2 | u64(r.below(8)) << 4 | u64(8 + r.below(40)) << 14 | u64(r.below(8)) << 24 |
                          u64(8 + r.below(40)) << 34);
      const f32 texw = f32(1u << tw), texh = f32(1u << th);
      for (u32 m = 0; m < 10; ++m) {
        const u32 kind = r.below(10);  // 0..5 ST/Q, 6..7 UV, 8..9 untextured
        u32 attr = (r.chance(80) ? GsPrim::iip : 0u) | (r.chance(70) ? GsPrim::abe : 0u) | (r.chance(60) ? GsPrim::fge : 0u);
        if (kind < 8) attr |= GsPrim::tme;
        if (kind == 6 || kind == 7) attr |= GsPrim::fst;
        put(GS_PRIM, (r.chance(70) ? GS_PRIM_TRISTRIP : r.chance(50) ? GS_PRIM_TRIFAN : GS_PRIM_TRIANGLE) | attr);
        // A strip's vertices a few pixels apart, at sixteenths of a pixel, around a point that may
        // lie outside the scissor or the frame.
        f32 x = f32(s32(r.below(kW + 24)) - 12) + f32(r.below(16)) / 16.0f;
        f32 y = f32(s32(r.below(kH + 24)) - 12) + f32(r.below(16)) / 16.0f;
        const u32 size = r.chance(80) ? 6 : 24;
        const u32 n = 3 + r.below(8);
        for (u32 k = 0; k < n; ++k) {
          const f32 vx = x + f32(s32(r.below(size * 16)) - s32(size * 8)) / 16.0f;
          const f32 vy = y + f32(s32(r.below(size * 16)) - s32(size * 8)) / 16.0f;
          const f32 q = r.chance(10) ? 1.0f : 0.05f + f32(r.below(1000)) / 250.0f;
          const u32 c = r.next();
          put(GS_RGBAQ, gs_rgbaq(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF, r.chance(70) ? 0x80 : c >> 24, q));
          const f32 u = f32(r.below(u32(texw) * 3 * 16)) / 16.0f, v = f32(r.below(u32(texh) * 3 * 16)) / 16.0f;
          if (kind == 6 || kind == 7)
            put(GS_UV, uv(u, v));
          else
            put(GS_ST, gs_st(u / texw * q, v / texh * q));
          put(GS_FOG, u64(r.below(256)) << 56);
          const u32 z = r.chance(50) ? r.below(1u << 16) : r.chance(50) ? r.below(1u << 24) : r.next();
          put(GS_XYZ2, xyz(vx, vy, z) & ~(u64(0xFF) << 56));
          if (r.chance(20)) {  // the strip moves on
            x = vx;
            y = vy;
          }
        }
      }
    }
    ASSERT_TRUE(every_width_matches(sc)) << "seed " << seed;
  }
}

TEST(GsFastPath, NarrowRowPairsAtEveryColumnOffsetMatchTheGeneralPipeline) {
  // Slanted quads of two triangles, a pixel to nine pixels wide and a few rows high, whose rows start
  // at every offset into a column and reach into the next column or not; the pair's two rows shifted
  // apart by the slant. Drawn over random memory (so the depth test passes and fails anywhere) in
  // each depth format, the 16-bit ones holding two columns of pixels in the halves of one column's
  // words; textured through perspective S/T/Q, bilinear, fogged, lit or flat, blended and alpha tested.
  struct Case {
    const char* name;
    u32 zpsm, ztst;
  };
  const Case kCases[] = {
      {"32-bit depth", GS_PSMZ32, GS_ZTST_GEQUAL},   {"24-bit depth", GS_PSMZ24, GS_ZTST_GREATER},
      {"16-bit depth", GS_PSMZ16, GS_ZTST_GEQUAL},   {"16-bit depth, other layout", GS_PSMZ16S, GS_ZTST_GEQUAL},
      {"16-bit depth, always", GS_PSMZ16, GS_ZTST_ALWAYS},
  };
  for (const Case& c : kCases) {
    Rng r{c.zpsm * 7919u + c.ztst};
    Scene sc;
    sc.seed = c.zpsm + c.ztst;
    auto put = [&](u32 reg, u64 v) { sc.regs.emplace_back(reg, v); };
    put(GS_FRAME_1, gs_frame(0, 4, GS_PSMCT32));
    put(GS_ZBUF_1, gs_zbuf(32, c.zpsm));
    put(GS_XYOFFSET_1, gs_xyoffset(2048 * 16, 2048 * 16));
    put(GS_SCISSOR_1, gs_scissor(0, kW - 1, 0, kH - 1));
    put(GS_TEST_1, gs_test(1, GS_ATST_GEQUAL, 0x40, GS_AFAIL_FB_ONLY, 0, 0, 1, c.ztst));
    put(GS_ALPHA_1, gs_alpha(0, 1, 0, 1));
    put(GS_PRMODECONT, 1);
    put(GS_COLCLAMP, 1);
    put(GS_FOGCOL, r.next() & 0xFFFFFF);
    put(GS_TEX0_1, gs_tex0(2048, 2, GS_PSMCT32, 5, 5, 1, GS_TFX_MODULATE));
    put(GS_TEX1_1, gs_tex1(0, 0, 1, 1, 0, 0, 0));
    put(GS_CLAMP_1, 0);
    for (s32 off = 0; off < 16; ++off)
      for (s32 w = 1; w <= 9; ++w) {
        // Each quad in a cell of its own: 16 columns and 6 rows apart, starting on an even or odd row.
        const f32 x = f32(off + 16 * ((w - 1) % 3) + 48 * (off % 4)), y = f32(6 * (w - 1) + 60 * (off / 4 % 3) + (off & 1));
        const f32 h = f32(2 + r.below(3)), slant = f32(s32(r.below(7)) - 3) / 2.0f;
        put(GS_PRIM, GS_PRIM_TRISTRIP | GsPrim::tme | GsPrim::abe | GsPrim::fge | (r.chance(50) ? GsPrim::iip : 0u));
        const f32 vx[4] = {x, x + f32(w), x + slant, x + f32(w) + slant}, vy[4] = {y, y, y + h, y + h};
        for (u32 k = 0; k < 4; ++k) {
          const f32 q = 0.25f + f32(r.below(1000)) / 300.0f;
          const u32 col = r.next();
          put(GS_RGBAQ, gs_rgbaq(col & 0xFF, (col >> 8) & 0xFF, (col >> 16) & 0xFF, 0x40 + (col >> 24) % 0x60, q));
          put(GS_ST, gs_st(f32(r.below(96)) / 32.0f * q, f32(r.below(96)) / 32.0f * q));
          put(GS_FOG, u64(r.below(256)) << 56);
          put(GS_XYZ2, xyz(vx[k], vy[k], r.next()) & ~(u64(0xFF) << 56));
        }
      }
    ASSERT_TRUE(every_width_matches(sc)) << c.name;
  }
}

}  // namespace
