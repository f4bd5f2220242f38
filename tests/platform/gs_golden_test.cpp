// Pictures drawn by hand-built register streams, compared pixel for pixel with golden PNGs.
#include <gtest/gtest.h>

#include <cmath>

#include "golden.h"
#include "platform/gs_util.h"
#include "platform/vmath.h"

using namespace gst;

namespace {

void tri(u32 r, u32 g, u32 b, f32 x0, f32 y0, f32 x1, f32 y1, f32 x2, f32 y2, u32 z = 0) {
  gs_write_reg(GS_RGBAQ, gs_rgbaq(r, g, b, 0x80));
  gs_write_reg(GS_XYZ2, xyz(x0, y0, z));
  gs_write_reg(GS_XYZ2, xyz(x1, y1, z));
  gs_write_reg(GS_XYZ2, xyz(x2, y2, z));
}

void vtx(u32 r, u32 g, u32 b, u32 a, f32 x, f32 y, u32 z = 0) {
  gs_write_reg(GS_RGBAQ, gs_rgbaq(r, g, b, a));
  gs_write_reg(GS_XYZ2, xyz(x, y, z));
}

void rect(u32 r, u32 g, u32 b, u32 a, f32 x0, f32 y0, f32 x1, f32 y1, u32 z = 0, u32 attr = 0) {
  gs_write_reg(GS_PRIM, GS_PRIM_SPRITE | attr);
  gs_write_reg(GS_RGBAQ, gs_rgbaq(r, g, b, a));
  gs_write_reg(GS_XYZ2, xyz(x0, y0, z));
  gs_write_reg(GS_XYZ2, xyz(x1, y1, z));
}

void check(const char* name) {
  GsPicture p = picture();
  ASSERT_EQ(p.width, kW);
  ASSERT_EQ(p.height, kH);
  EXPECT_GOLDEN("platform", name, p.width, p.height, p.rgba);
}

// A 32-bit texture: a checker of 8 x 8 cells in two colours with a coloured border.
std::vector<u32> checker(u32 n, u32 cell, u32 c0, u32 c1) {
  std::vector<u32> t(n * n);
  for (u32 y = 0; y < n; ++y)
    for (u32 x = 0; x < n; ++x) t[y * n + x] = ((x / cell + y / cell) & 1) ? c1 : c0;
  return t;
}

TEST(GsGolden, FlatTrianglesAndFillRule) {
  standard_setup();
  gs_write_reg(GS_PRIM, GS_PRIM_TRIANGLE);
  // Two triangles sharing an edge: no pixel twice, no gap (blending would show overlaps).
  gs_write_reg(GS_ALPHA_1, gs_alpha(0, 2, 2, 1, 0x40));  // Cs * 0.5 + Cd
  gs_write_reg(GS_PRIM, GS_PRIM_TRIANGLE | GsPrim::abe);
  tri(0x80, 0, 0, 10.5f, 10.25f, 120.0f, 20.0f, 30.0f, 90.75f);
  tri(0x80, 0, 0, 120.0f, 20.0f, 30.0f, 90.75f, 110.3f, 100.0f);
  gs_write_reg(GS_PRIM, GS_PRIM_TRIANGLE);
  // Opposite winding, subpixel corners, a thin sliver and a triangle partly off-screen.
  tri(0x30, 0xC0, 0x40, 200.0f, 10.0f, 140.0f, 60.0f, 250.0f, 80.0f);
  tri(0xF0, 0xE0, 0x20, 140.0625f, 120.5f, 250.9375f, 122.0f, 141.0f, 124.5f);
  tri(0x40, 0x60, 0xF0, -40.0f, 110.0f, 60.0f, 150.0f, 20.0f, 230.0f);
  // Integer corners exactly on pixel samples.
  tri(0xFF, 0xFF, 0xFF, 160.0f, 140.0f, 176.0f, 140.0f, 160.0f, 156.0f);
  tri(0xFF, 0x80, 0xFF, 176.0f, 140.0f, 176.0f, 156.0f, 160.0f, 156.0f);
  // Flat shading takes the last vertex's colour.
  gs_write_reg(GS_PRIM, GS_PRIM_TRIANGLE);
  vtx(0xFF, 0, 0, 0x80, 190, 130);
  vtx(0, 0xFF, 0, 0x80, 240, 140);
  vtx(0, 0x80, 0xFF, 0x80, 200, 185);
  check("gs_flat_triangles");
}

TEST(GsGolden, GouraudStripAndFan) {
  standard_setup();
  gs_write_reg(GS_PRIM, GS_PRIM_TRIANGLE | GsPrim::iip);
  vtx(0xFF, 0, 0, 0x80, 10, 10);
  vtx(0, 0xFF, 0, 0x80, 120, 30);
  vtx(0, 0, 0xFF, 0x80, 40, 100);
  // A strip of 8 vertices: a ribbon of 6 triangles.
  gs_write_reg(GS_PRIM, GS_PRIM_TRISTRIP | GsPrim::iip);
  for (int i = 0; i < 8; ++i) {
    f32 x = 130 + f32(i) * 16;
    u32 c = u32(i * 32);
    vtx(c, 0xFF - c, 0x80, 0x80, x, (i & 1) ? 60.0f : 20.0f);
  }
  // A fan: a hexagon around a white centre.
  gs_write_reg(GS_PRIM, GS_PRIM_TRIFAN | GsPrim::iip);
  vtx(0xFF, 0xFF, 0xFF, 0x80, 190, 135);
  for (int i = 0; i <= 6; ++i) {
    f32 a = f32(i) * 3.14159265f / 3;
    vtx(i & 1 ? 0xFF : 0, i & 2 ? 0xFF : 0, i & 4 ? 0xFF : 0x40, 0x80, 190 + 50 * vm_cosf(a), 135 + 45 * vm_sinf(a));
  }
  // Lines, a line strip and points.
  gs_write_reg(GS_PRIM, GS_PRIM_LINE | GsPrim::iip);
  vtx(0xFF, 0xFF, 0, 0x80, 10, 120);
  vtx(0, 0xFF, 0xFF, 0x80, 120, 135);
  vtx(0xFF, 0, 0xFF, 0x80, 20, 110);
  vtx(0xFF, 0xFF, 0xFF, 0x80, 35, 185);
  gs_write_reg(GS_PRIM, GS_PRIM_LINESTRIP);
  vtx(0xFF, 0x80, 0, 0x80, 50, 180);
  vtx(0xFF, 0x80, 0, 0x80, 80, 140);
  vtx(0xFF, 0x80, 0, 0x80, 110, 180);
  vtx(0xFF, 0x80, 0, 0x80, 130, 150);
  gs_write_reg(GS_PRIM, GS_PRIM_POINT);
  for (int i = 0; i < 10; ++i) vtx(0xFF, 0xFF, 0xFF, 0x80, 60 + f32(i) * 4, 105);
  check("gs_gouraud_strip_fan");
}

void upload_t8_texture() {
  // 64 x 64 8-bit texture: concentric index rings; palette of 256 colours stored in CSM1 order.
  std::vector<u8> tex(64 * 64);
  for (u32 y = 0; y < 64; ++y)
    for (u32 x = 0; x < 64; ++x) {
      s32 dx = s32(x) - 32, dy = s32(y) - 32;
      tex[y * 64 + x] = u8((dx * dx + dy * dy) / 8);
    }
  upload(GS_PSMT8, 2048, 2, 0, 0, 64, 64, tex.data(), tex.size());
  std::vector<u32> pal(256);
  for (u32 i = 0; i < 256; ++i) {
    u32 c = (i * 5) & 0xFF;
    u32 col = c | (0xFF - c) << 8 | ((i * 37) & 0xFF) << 16 | 0x80u << 24;
    pal[(i & 0xE7) | ((i & 8) << 1) | ((i & 16) >> 1)] = col;
  }
  upload(GS_PSMCT32, 2200, 1, 0, 0, 16, 16, pal.data(), pal.size() * 4);
}

TEST(GsGolden, PalettedSpritesEightAndFourBit) {
  standard_setup();
  upload_t8_texture();
  gs_write_reg(GS_TEX0_1, gs_tex0(2048, 2, GS_PSMT8, 6, 6, 1, 1, 2200, GS_PSMCT32, 0, 0, 1));
  gs_write_reg(GS_TEX1_1, 0);
  gs_write_reg(GS_CLAMP_1, 0);
  gs_write_reg(GS_PRIM, GS_PRIM_SPRITE | GsPrim::tme | GsPrim::fst);
  gs_write_reg(GS_UV, uv(0, 0));
  gs_write_reg(GS_XYZ2, xyz(8, 8));
  gs_write_reg(GS_UV, uv(64, 64));
  gs_write_reg(GS_XYZ2, xyz(136, 136));
  // 4-bit texture with two 16-colour palettes of 16-bit colours, the second chosen by CSA 1.
  std::vector<u8> t4(32 * 32 / 2);
  for (u32 y = 0; y < 32; ++y)
    for (u32 x = 0; x < 32; x += 2) {
      u32 a = ((x / 4) ^ (y / 4)) & 15, b = ((x / 4) ^ (y / 4) ^ (y & 1)) & 15;
      t4[(y * 32 + x) / 2] = u8(a | b << 4);
    }
  upload(GS_PSMT4, 2400, 2, 0, 0, 32, 32, t4.data(), t4.size());
  std::vector<u16> p16(32);
  for (u32 i = 0; i < 16; ++i) {
    p16[i] = u16(0x8000 | (i * 2) | (31 - i * 2) << 10);
    p16[16 + i] = u16(0x8000 | (i * 2) << 5 | 31);
  }
  upload(GS_PSMCT16, 2500, 1, 0, 0, 8, 4, p16.data(), p16.size() * 2);
  gs_write_reg(GS_TEXA, u64(0x80) | u64(0x80) << 32);
  gs_write_reg(GS_TEX0_1, gs_tex0(2400, 2, GS_PSMT4, 5, 5, 1, 0, 2500, GS_PSMCT16, 0, 0, 1));
  gs_write_reg(GS_PRIM, GS_PRIM_SPRITE | GsPrim::tme | GsPrim::fst);
  gs_write_reg(GS_RGBAQ, gs_rgbaq(0x80, 0x80, 0x80, 0x80));
  gs_write_reg(GS_UV, uv(0, 0));
  gs_write_reg(GS_XYZ2, xyz(150, 8));
  gs_write_reg(GS_UV, uv(32, 32));
  gs_write_reg(GS_XYZ2, xyz(214, 72));
  // CSA 1: the CLUT load of the same palette image's second half lands at entries 16-31.
  std::vector<u16> p2(p16.begin() + 16, p16.end());
  upload(GS_PSMCT16, 2600, 1, 0, 0, 8, 2, p2.data(), p2.size() * 2);
  gs_write_reg(GS_TEX0_1, gs_tex0(2400, 2, GS_PSMT4, 5, 5, 1, 0, 2600, GS_PSMCT16, 0, 1, 1));
  gs_write_reg(GS_UV, uv(0, 0));
  gs_write_reg(GS_XYZ2, xyz(150, 80));
  gs_write_reg(GS_UV, uv(32, 32));
  gs_write_reg(GS_XYZ2, xyz(246, 176));
  // Modulated by a grey vertex colour, repeating (UV beyond the texture).
  gs_write_reg(GS_TEX0_1, gs_tex0(2048, 2, GS_PSMT8, 6, 6, 1, 0, 2200, GS_PSMCT32, 0, 0, 1));
  gs_write_reg(GS_RGBAQ, gs_rgbaq(0x40, 0x80, 0x80, 0x80));
  gs_write_reg(GS_UV, uv(0, 0));
  gs_write_reg(GS_XYZ2, xyz(8, 140));
  gs_write_reg(GS_UV, uv(128, 32));
  gs_write_reg(GS_XYZ2, xyz(136, 172));
  check("gs_paletted_sprites");
}

TEST(GsGolden, BilinearAndPointFilters) {
  standard_setup();
  std::vector<u32> t = checker(8, 1, 0x80FFFFFFu, 0x80402000u);
  t[0] = 0x800000FFu;
  t[63] = 0x8000FF00u;
  upload(GS_PSMCT32, 2048, 1, 0, 0, 8, 8, t.data(), t.size() * 4);
  gs_write_reg(GS_TEX0_1, gs_tex0(2048, 1, GS_PSMCT32, 3, 3, 1, 1));
  gs_write_reg(GS_CLAMP_1, 1 | 1 << 2);
  gs_write_reg(GS_PRIM, GS_PRIM_SPRITE | GsPrim::tme | GsPrim::fst);
  for (int f = 0; f < 2; ++f) {
    gs_write_reg(GS_TEX1_1, f ? (1 << 5 | 1 << 6) : 0);
    gs_write_reg(GS_UV, uv(0, 0));
    gs_write_reg(GS_XYZ2, xyz(f32(4 + f * 126), 4));
    gs_write_reg(GS_UV, uv(8, 8));
    gs_write_reg(GS_XYZ2, xyz(f32(124 + f * 126), 124));
  }
  // A rotated, perspective-free textured triangle pair with bilinear filtering and repeat.
  gs_write_reg(GS_TEX1_1, 1 << 5 | 1 << 6);
  gs_write_reg(GS_CLAMP_1, 0);
  gs_write_reg(GS_PRIM, GS_PRIM_TRISTRIP | GsPrim::tme | GsPrim::fst);
  auto v = [](f32 u, f32 vv, f32 x, f32 y) {
    gs_write_reg(GS_UV, uv(u, vv));
    gs_write_reg(GS_XYZ2, xyz(x, y));
  };
  v(0, 0, 40, 130);
  v(16, 0, 120, 140);
  v(0, 4, 30, 180);
  v(16, 4, 110, 190);
  check("gs_filters");
}

TEST(GsGolden, AlphaBlendModes) {
  standard_setup();
  // Background: vertical stripes of four colours with different alpha.
  const u32 cols[4] = {0x00C0C0C0, 0x80202090, 0x40209020, 0xFF902020};
  for (int i = 0; i < 4; ++i)
    rect(cols[i] & 0xFF, (cols[i] >> 8) & 0xFF, (cols[i] >> 16) & 0xFF, cols[i] >> 24, f32(i * 64), 0, f32(i * 64 + 64), kH);
  struct Mode {
    u64 alpha;
    u32 r, g, b, a;
  } modes[] = {
      {gs_alpha(0, 1, 0, 1), 0xFF, 0x80, 0x00, 0x40},        // (Cs - Cd) As + Cd: ordinary
      {gs_alpha(0, 2, 2, 1, 0x80), 0x60, 0x60, 0x60, 0x80},  // Cs + Cd: additive
      {gs_alpha(1, 0, 2, 2, 0x80), 0x40, 0x40, 0x40, 0x80},  // Cd - Cs: subtractive
      {gs_alpha(0, 1, 1, 1), 0xFF, 0xFF, 0x00, 0x80},        // (Cs - Cd) Ad + Cd: by destination alpha
      {gs_alpha(1, 2, 0, 2), 0x00, 0x00, 0x00, 0xC0},        // Cd As: darkening with As above 1
  };
  for (int m = 0; m < 5; ++m) {
    gs_write_reg(GS_ALPHA_1, modes[m].alpha);
    rect(modes[m].r, modes[m].g, modes[m].b, modes[m].a, 8, f32(8 + m * 28), 248, f32(30 + m * 28), 0, GsPrim::abe);
  }
  // PABE: only pixels whose alpha has its top bit blend; COLCLAMP off wraps instead of clamping.
  gs_write_reg(GS_PABE, 1);
  gs_write_reg(GS_ALPHA_1, gs_alpha(0, 2, 2, 1, 0x80));
  gs_write_reg(GS_PRIM, GS_PRIM_SPRITE | GsPrim::abe | GsPrim::iip);
  rect(0x90, 0x90, 0x90, 0x7F, 8, 150, 120, 165, 0, GsPrim::abe);
  rect(0x90, 0x90, 0x90, 0x80, 136, 150, 248, 165, 0, GsPrim::abe);
  gs_write_reg(GS_PABE, 0);
  gs_write_reg(GS_COLCLAMP, 0);
  rect(0x90, 0x90, 0x90, 0x80, 8, 170, 248, 185, 0, GsPrim::abe);
  check("gs_alpha_blend");
}

TEST(GsGolden, AlphaTestFailModesAndDestinationAlphaTest) {
  standard_setup();
  // Gouraud alpha ramps from 0 to 0xFF across; the test passes where alpha >= 0x80.
  // Each band writes depth 0x1000 where it writes depth; a later band at depth 0x800 with GEQUAL then
  // shows where depth was written (it is hidden there).
  const char* dummy = nullptr;
  (void)dummy;
  for (u32 mode = 0; mode < 4; ++mode) {
    f32 y0 = 8 + f32(mode) * 36, y1 = y0 + 28;
    gs_write_reg(GS_TEST_1, gs_test(1, 5, 0x80, mode, 0, 0, 1, 1));
    gs_write_reg(GS_PRIM, GS_PRIM_TRISTRIP | GsPrim::iip);
    vtx(0xFF, 0x40, 0x40, 0x00, 8, y0, 0x1000);
    vtx(0xFF, 0x40, 0x40, 0xFF, 248, y0, 0x1000);
    vtx(0x40, 0x40, 0xFF, 0x00, 8, y1, 0x1000);
    vtx(0x40, 0x40, 0xFF, 0xFF, 248, y1, 0x1000);
    // Reveal depth writes: a green bar over the lower half of the band, depth test GEQUAL.
    gs_write_reg(GS_TEST_1, gs_test(0, 1, 0, 0, 0, 0, 1, 2));
    rect(0x20, 0xC0, 0x20, 0x80, 8, y0 + 18, 248, y1, 0x800);
  }
  // RGB_ONLY keeps the old alpha: make it visible with a destination-alpha blend on top.
  gs_write_reg(GS_TEST_1, gs_test(0, 1, 0, 0, 0, 0, 1, 1));
  // Destination alpha test: a frame with alpha 0 on the left half and 0x80 on the right; draw with
  // DATE/DATM 0 (only where the alpha top bit is clear).
  rect(0x10, 0x10, 0x10, 0x00, 8, 152, 128, 184);
  rect(0x10, 0x10, 0x10, 0x80, 128, 152, 248, 184);
  gs_write_reg(GS_TEST_1, gs_test(0, 1, 0, 0, 1, 0, 1, 1));
  gs_write_reg(GS_PRIM, GS_PRIM_TRIANGLE);
  tri(0xFF, 0xFF, 0x00, 20, 154, 236, 160, 120, 182);
  gs_write_reg(GS_TEST_1, gs_test(0, 1, 0, 0, 1, 1, 1, 1));
  tri(0x00, 0xFF, 0xFF, 60, 182, 236, 176, 200, 154);
  check("gs_alpha_test");
}

TEST(GsGolden, DepthTestAndMask) {
  for (u32 zpsm : {GS_PSMZ32, GS_PSMZ16S}) {
    standard_setup(GS_PSMCT32, zpsm);
    gs_write_reg(GS_TEST_1, gs_test(0, 1, 0, 0, 0, 0, 1, 2));  // GEQUAL
    gs_write_reg(GS_PRIM, GS_PRIM_TRIANGLE | GsPrim::iip);
    // Two interpenetrating triangles with depth gradients.
    gs_write_reg(GS_RGBAQ, gs_rgbaq(0xFF, 0x40, 0x40, 0x80));
    gs_write_reg(GS_XYZ2, xyz(20, 20, 0x1000));
    gs_write_reg(GS_XYZ2, xyz(230, 40, 0x9000));
    gs_write_reg(GS_XYZ2, xyz(60, 170, 0x1000));
    gs_write_reg(GS_RGBAQ, gs_rgbaq(0x40, 0x40, 0xFF, 0x80));
    gs_write_reg(GS_XYZ2, xyz(30, 60, 0x8000));
    gs_write_reg(GS_XYZ2, xyz(240, 20, 0x1000));
    gs_write_reg(GS_XYZ2, xyz(200, 180, 0x8000));
    // GREATER: an equal-depth sprite does not pass, GEQUAL would.
    gs_write_reg(GS_TEST_1, gs_test(0, 1, 0, 0, 0, 0, 1, 3));
    rect(0xFF, 0xFF, 0x00, 0x80, 100, 90, 140, 120, 0x4000);
    rect(0x00, 0xFF, 0x00, 0x80, 100, 90, 140, 120, 0x4000);
    // ZMSK: drawn but leaves depth alone; the next sprite at lower depth still fails where it passed.
    gs_write_reg(GS_ZBUF_1, gs_zbuf(32, zpsm, true));
    rect(0xFF, 0xFF, 0xFF, 0x80, 150, 130, 200, 160, 0xF000);
    gs_write_reg(GS_ZBUF_1, gs_zbuf(32, zpsm));
    gs_write_reg(GS_TEST_1, gs_test(0, 1, 0, 0, 0, 0, 1, 2));
    rect(0xFF, 0x00, 0xFF, 0x80, 160, 140, 220, 175, 0x5000);
    // NEVER draws nothing.
    gs_write_reg(GS_TEST_1, gs_test(0, 1, 0, 0, 0, 0, 1, 0));
    rect(0xFF, 0xFF, 0xFF, 0x80, 0, 0, 256, 192, 0xFFFF);
    check(zpsm == GS_PSMZ32 ? "gs_depth_z32" : "gs_depth_z16s");
  }
}

TEST(GsGolden, ScissorOffsetAndFrameMask) {
  standard_setup();
  gs_write_reg(GS_SCISSOR_1, gs_scissor(40, 199, 30, 149));
  gs_write_reg(GS_PRIM, GS_PRIM_TRIANGLE | GsPrim::iip);
  vtx(0xFF, 0, 0, 0x80, -20, 10);
  vtx(0, 0xFF, 0, 0x80, 280, 60);
  vtx(0, 0, 0xFF, 0x80, 100, 220);
  // A drawing offset moves everything: the same sprite 8 pixels right and down.
  gs_write_reg(GS_XYOFFSET_1, u64((2048 - 8) * 16) | u64((2048 - 8) * 16) << 32);
  rect(0xFF, 0xFF, 0xFF, 0x80, 180, 130, 230, 180);
  gs_write_reg(GS_XYOFFSET_1, gs_xyoffset(2048 * 16, 2048 * 16));
  gs_write_reg(GS_SCISSOR_1, gs_scissor(0, kW - 1, 0, kH - 1));
  // FBMSK: keep green, write only red and blue.
  gs_write_reg(GS_FRAME_1, gs_frame(0, kW / 64, GS_PSMCT32, 0x0000FF00u));
  rect(0xFF, 0x00, 0xFF, 0x80, 0, 160, 120, 192);
  gs_write_reg(GS_FRAME_1, gs_frame(0, kW / 64, GS_PSMCT32));
  // SCANMSK: every other line skipped.
  gs_write_reg(GS_SCANMSK, 2);
  rect(0xFF, 0xFF, 0x00, 0x80, 200, 0, 256, 60);
  gs_write_reg(GS_SCANMSK, 0);
  check("gs_scissor");
}

TEST(GsGolden, FogAndDithering) {
  standard_setup(GS_PSMCT16S);
  gs_write_reg(GS_FOGCOL, 0x40A0C0);
  gs_write_reg(GS_PRIM, GS_PRIM_TRISTRIP | GsPrim::iip | GsPrim::fge);
  auto vf = [](u32 r, u32 g, u32 b, f32 x, f32 y, u32 f) {
    gs_write_reg(GS_RGBAQ, gs_rgbaq(r, g, b, 0x80));
    gs_write_reg(GS_XYZF2, xyz(x, y) | u64(f) << 56);
  };
  vf(0xFF, 0x20, 0x20, 8, 8, 0xFF);
  vf(0xFF, 0x20, 0x20, 248, 8, 0x00);
  vf(0x20, 0xFF, 0x20, 8, 88, 0xFF);
  vf(0x20, 0xFF, 0x20, 248, 88, 0x00);
  // The fog coefficient of XYZ2 comes from the FOG register.
  gs_write_reg(GS_FOG, u64(0x60) << 56);
  gs_write_reg(GS_PRIM, GS_PRIM_SPRITE | GsPrim::fge);
  gs_write_reg(GS_RGBAQ, gs_rgbaq(0, 0, 0, 0x80));
  gs_write_reg(GS_XYZ2, xyz(8, 96));
  gs_write_reg(GS_XYZ2, xyz(120, 120));
  // A smooth ramp into the 16-bit frame with and without dithering.
  const u64 dimx = 0x4 | 0x0 << 4 | 0x5 << 8 | 0x1 << 12 | 0x2 << 16 | 0x6 << 20 | 0x3 << 24 | 0x7 << 28 |
                   u64(0x5) << 32 | u64(0x1) << 36 | u64(0x4) << 40 | u64(0x0) << 44 | u64(0x3) << 48 |
                   u64(0x7) << 52 | u64(0x2) << 56 | u64(0x6) << 60;
  gs_write_reg(GS_DIMX, dimx);
  for (int d = 0; d < 2; ++d) {
    gs_write_reg(GS_DTHE, u64(d));
    gs_write_reg(GS_PRIM, GS_PRIM_TRISTRIP | GsPrim::iip);
    f32 y0 = 128 + f32(d) * 32;
    vtx(0, 0, 0, 0x80, 8, y0);
    vtx(0x60, 0x40, 0x80, 0x80, 248, y0);
    vtx(0, 0, 0, 0x80, 8, y0 + 28);
    vtx(0x60, 0x40, 0x80, 0x80, 248, y0 + 28);
  }
  check("gs_fog_dither");
}

TEST(GsGolden, MipMappedPerspectiveTriangles) {
  standard_setup();
  // Seven levels of a 64 x 64 texture, each a checker in its own colour pair.
  const u32 tints[7][2] = {{0x80FFFFFF, 0x80404040}, {0x800000FF, 0x80000060}, {0x8000FF00, 0x80006000},
                           {0x80FF0000, 0x80600000}, {0x8000FFFF, 0x80006060}, {0x80FF00FF, 0x80600060},
                           {0x80FFFF00, 0x80606000}};
  u32 bp = 2048;
  u32 tbp[7];
  for (u32 l = 0; l < 7; ++l) {
    u32 n = 64 >> l;
    std::vector<u32> t = checker(n, std::max(1u, 8u >> l), tints[l][0], tints[l][1]);
    tbp[l] = bp;
    upload(GS_PSMCT32, bp, 1, 0, 0, n, n, t.data(), t.size() * 4);
    bp += 64;  // every level gets a page of its own
  }
  gs_write_reg(GS_TEX0_1, gs_tex0(tbp[0], 1, GS_PSMCT32, 6, 6, 1, 1));
  gs_write_reg(GS_MIPTBP1_1, u64(tbp[1]) | u64(1) << 14 | u64(tbp[2]) << 20 | u64(1) << 34 | u64(tbp[3]) << 40 |
                                 u64(1) << 54);
  gs_write_reg(GS_MIPTBP2_1, u64(tbp[4]) | u64(1) << 14 | u64(tbp[5]) << 20 | u64(1) << 34 | u64(tbp[6]) << 40 |
                                 u64(1) << 54);
  gs_write_reg(GS_CLAMP_1, 0);
  // A floor receding into the distance, the texture repeated twice; left half nearest-mip-nearest with
  // point sampling, right half trilinear. LOD = log2(1/Q) * 2^L + K.
  for (int half = 0; half < 2; ++half) {
    u32 mmin = half ? 5 : 2;
    gs_write_reg(GS_TEX1_1, u64(6) << 2 | u64(half) << 5 | u64(mmin) << 6 | u64(0) << 19 | u64(0) << 32);
    gs_write_reg(GS_PRIM, GS_PRIM_TRISTRIP | GsPrim::tme);
    f32 x0 = half ? 128.0f : 0.0f;
    struct V {
      f32 x, y, w, s, t;
    } vs[4] = {{x0 + 60, 20, 40, 0, 0}, {x0 + 68, 20, 40, 2, 0}, {x0 + 0, 190, 1, 0, 2}, {x0 + 128, 190, 1, 2, 2}};
    for (auto& v : vs) {
      f32 q = 1.0f / v.w;
      gs_write_reg(GS_RGBAQ, gs_rgbaq(0x80, 0x80, 0x80, 0x80, q));
      gs_write_reg(GS_ST, gs_st(v.s * q, v.t * q));
      gs_write_reg(GS_XYZ2, xyz(v.x, v.y));
    }
  }
  check("gs_mipmap");
}

TEST(GsGolden, TextureFunctionsAndTexa) {
  standard_setup();
  // A checker background so that alpha shows through the blend.
  std::vector<u32> bg = checker(16, 8, 0x80FFFFFFu, 0x80000000u);
  upload(GS_PSMCT32, 3000, 1, 0, 0, 16, 16, bg.data(), bg.size() * 4);
  gs_write_reg(GS_TEX0_1, gs_tex0(3000, 1, GS_PSMCT32, 4, 4, 1, 1));
  gs_write_reg(GS_TEX1_1, 0);
  gs_write_reg(GS_CLAMP_1, 0);
  gs_write_reg(GS_PRIM, GS_PRIM_SPRITE | GsPrim::tme | GsPrim::fst);
  gs_write_reg(GS_UV, uv(0, 0));
  gs_write_reg(GS_XYZ2, xyz(0, 0));
  gs_write_reg(GS_UV, uv(256, 192));
  gs_write_reg(GS_XYZ2, xyz(256, 192));
  // A 32 x 32 texture: hue across, alpha from 0 at the top to 0xF8 at the bottom.
  std::vector<u32> t(32 * 32);
  for (u32 y = 0; y < 32; ++y)
    for (u32 x = 0; x < 32; ++x) t[y * 32 + x] = (x * 8) | (0xFF - x * 8) << 8 | 0x60u << 16 | (y * 8) << 24;
  upload(GS_PSMCT32, 3100, 1, 0, 0, 32, 32, t.data(), t.size() * 4);
  gs_write_reg(GS_ALPHA_1, gs_alpha(0, 1, 0, 1));
  for (u32 tcc = 0; tcc < 2; ++tcc)
    for (u32 tfx = 0; tfx < 4; ++tfx) {
      gs_write_reg(GS_TEX0_1, gs_tex0(3100, 1, GS_PSMCT32, 5, 5, tcc, tfx));
      gs_write_reg(GS_PRIM, GS_PRIM_SPRITE | GsPrim::tme | GsPrim::fst | GsPrim::abe);
      gs_write_reg(GS_RGBAQ, gs_rgbaq(0x40, 0x80, 0xC0, 0x50));
      f32 x = 8 + f32(tfx) * 62, y = 8 + f32(tcc) * 62;
      gs_write_reg(GS_UV, uv(0, 0));
      gs_write_reg(GS_XYZ2, xyz(x, y));
      gs_write_reg(GS_UV, uv(32, 32));
      gs_write_reg(GS_XYZ2, xyz(x + 56, y + 56));
    }
  // 24- and 16-bit textures take their alpha from TEXA: TA0 for 24-bit and for 16-bit texels with
  // the top bit clear, TA1 with it set; AEM makes black transparent.
  std::vector<u8> t24(16 * 16 * 3);
  std::vector<u16> t16(16 * 16);
  for (u32 i = 0; i < 256; ++i) {
    u32 x = i % 16, y = i / 16;
    bool black = ((x / 4) + (y / 4)) % 2 == 0;
    t24[i * 3 + 0] = black ? 0 : u8(0xF0);
    t24[i * 3 + 1] = black ? 0 : u8(x * 16);
    t24[i * 3 + 2] = black ? 0 : u8(y * 16);
    t16[i] = black ? 0 : u16((x * 2) | (31 - y * 2) << 5 | 0x10 << 10 | (x < 8 ? 0x8000 : 0));
  }
  upload(GS_PSMCT24, 3200, 1, 0, 0, 16, 16, t24.data(), t24.size());
  upload(GS_PSMCT16, 3300, 1, 0, 0, 16, 16, t16.data(), t16.size() * 2);
  const u64 texas[2] = {u64(0x80) | u64(0x20) << 32, u64(0x40) | u64(1) << 15 | u64(0x80) << 32};
  for (u32 k = 0; k < 2; ++k) {
    gs_write_reg(GS_TEXA, texas[k]);
    for (u32 fmt = 0; fmt < 2; ++fmt) {
      gs_write_reg(GS_TEX0_1, fmt ? gs_tex0(3300, 1, GS_PSMCT16, 4, 4, 1, 1) : gs_tex0(3200, 1, GS_PSMCT24, 4, 4, 1, 1));
      gs_write_reg(GS_PRIM, GS_PRIM_SPRITE | GsPrim::tme | GsPrim::fst | GsPrim::abe);
      f32 x = 8 + f32(k * 2 + fmt) * 62, y = 136;
      gs_write_reg(GS_UV, uv(0, 0));
      gs_write_reg(GS_XYZ2, xyz(x, y));
      gs_write_reg(GS_UV, uv(16, 16));
      gs_write_reg(GS_XYZ2, xyz(x + 48, y + 48));
    }
  }
  check("gs_texture_functions");
}

TEST(GsGolden, ClampModes) {
  standard_setup();
  std::vector<u32> t(16 * 16);
  for (u32 y = 0; y < 16; ++y)
    for (u32 x = 0; x < 16; ++x) t[y * 16 + x] = 0x80000000u | (x * 16 + 8) | (y * 16 + 8) << 8 | ((x ^ y) & 1 ? 0xC0u : 0x20u) << 16;
  upload(GS_PSMCT32, 3000, 1, 0, 0, 16, 16, t.data(), t.size() * 4);
  gs_write_reg(GS_TEX0_1, gs_tex0(3000, 1, GS_PSMCT32, 4, 4, 1, 1));
  gs_write_reg(GS_TEX1_1, 0);
  // repeat; clamp; region clamp to 4..11 x 2..9; region repeat (mask 3, fix 8 in u; mask 7, fix 0 in v)
  const u64 clamps[4] = {0, 1 | 1 << 2,
                         2 | 2 << 2 | u64(4) << 4 | u64(11) << 14 | u64(2) << 24 | u64(9) << 34,
                         3 | 3 << 2 | u64(3) << 4 | u64(8) << 14 | u64(7) << 24 | u64(0) << 34};
  for (u32 m = 0; m < 4; ++m) {
    gs_write_reg(GS_CLAMP_1, clamps[m]);
    gs_write_reg(GS_PRIM, GS_PRIM_SPRITE | GsPrim::tme);
    f32 x = 8 + f32(m % 2) * 124, y = 8 + f32(m / 2) * 92;
    // S and T from -1 to 2: three texture widths over 120 pixels.
    gs_write_reg(GS_RGBAQ, gs_rgbaq(0x80, 0x80, 0x80, 0x80, 1.0f));
    gs_write_reg(GS_ST, gs_st(-1.0f, -1.0f));
    gs_write_reg(GS_XYZ2, xyz(x, y));
    gs_write_reg(GS_ST, gs_st(2.0f, 2.0f));
    gs_write_reg(GS_XYZ2, xyz(x + 120, y + 84));
  }
  check("gs_clamp_modes");
}

TEST(GsGolden, DisplayCircuitsMergeAndOffsets) {
  standard_setup();
  // One-line stripes, and a block of colour: the merge shows what each circuit reads.
  gs_write_reg(GS_PRIM, GS_PRIM_SPRITE);
  for (int y = 20; y < 100; ++y) rect(y & 1 ? 0xFF : 0, y & 1 ? 0xFF : 0, y & 1 ? 0xFF : 0, 0x80, 20, f32(y), 236, f32(y + 1));
  rect(0xFF, 0x40, 0x00, 0x80, 40, 110, 216, 170);
  rect(0x00, 0x40, 0xFF, 0x00, 60, 130, 196, 150);  // alpha 0 for the pixel-alpha merge
  // The device's anti-flicker mode: circuit 2 reads one line lower, the two blended half and half.
  gs_priv_write(GS_PMODE, 3 | 1 << 5 | 0x80 << 8);
  gs_priv_write(GS_DISPFB1, u64(kW / 64) << 9);
  gs_priv_write(GS_DISPFB2, u64(kW / 64) << 9 | u64(1) << 43);
  gs_priv_write(GS_DISPLAY1, u64(3) << 23 | u64(kW * 4 - 1) << 32 | u64(kH - 1) << 44);
  gs_priv_write(GS_DISPLAY2, u64(3) << 23 | u64(kW * 4 - 1) << 32 | u64(kH - 2) << 44);
  check("gs_display_antiflicker");
  // Circuit 1 reading from (32, 32) of the buffer, with its pixel alpha over the background
  // colour; its display area starts 16 pixels right of circuit 2's (a 4x magnified 64-clock offset).
  gs_priv_write(GS_PMODE, 3 | 1 << 7);
  gs_priv_write(GS_BGCOLOR, 0x602010);
  gs_priv_write(GS_DISPFB1, u64(kW / 64) << 9 | u64(32) << 32 | u64(32) << 43);
  gs_priv_write(GS_DISPLAY1, u64(64) | u64(3) << 23 | u64((kW - 16) * 4 - 1) << 32 | u64(kH - 1) << 44);
  gs_priv_write(GS_DISPLAY2, u64(3) << 23 | u64(kW * 4 - 1) << 32 | u64(kH - 1) << 44);
  check("gs_display_offset_background");
}

}  // namespace
