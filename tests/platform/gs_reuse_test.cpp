// What the rasteriser carries from one primitive to the next: a set-up reused while the registers
// stay the same, and page marks of drawing kept back until a texture look-up. A register written
// between two primitives must reach the second one, and a texture drawn into must be seen anew.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/gs_util.h"

using namespace gst;

namespace {

using Stream = std::vector<std::pair<u32, u64>>;

std::vector<u8> run(const Stream& regs, bool reference) {
  gs_reset();
  gs_set_reference_path(reference);
  u8* m = gs_local_memory();
  // Something under the buffers for depth tests, blending and masks to act on.
  for (u32 i = 0; i < (1u << 20); ++i) m[i] = u8(i * 2654435761u >> 24);
  for (const auto& [reg, v] : regs) gs_write_reg(reg, v);
  gs_set_reference_path(false);
  return std::vector<u8>(m, m + (1u << 20));
}

struct Change {
  const char* name;
  u32 fpsm;   // frame format of the base state
  u32 attr;   // PRIM attributes of both triangles
  u32 reg;    // written between the triangles (PRIM: the second triangle's own)
  u64 value;
  u64 blend = gs_alpha(0, 1, 0, 1);  // ALPHA of the base state
};

// The base state: a 32- or 16-bit frame at page 0, a 24-bit depth buffer at page 32, depth test
// ALWAYS, blending (Cs - Cd) * As + Cd, the whole buffer in the scissor; context 2 draws elsewhere.
void base_state(Stream& s, u32 fpsm, u64 blend) {
  auto put = [&](u32 reg, u64 v) { s.emplace_back(reg, v); };
  for (u32 ctx = 0; ctx < 2; ++ctx) {
    put(GS_FRAME_1 + ctx, gs_frame(ctx * 16, 4, fpsm));
    put(GS_ZBUF_1 + ctx, gs_zbuf(32, GS_PSMZ24));
    put(GS_XYOFFSET_1 + ctx, gs_xyoffset(2048 * 16, 2048 * 16));
    put(GS_SCISSOR_1 + ctx, gs_scissor(0, 255, 0, 191));
    put(GS_TEST_1 + ctx, gs_test(0, 1, 0, 0, 0, 0, 1, 1));
    put(GS_ALPHA_1 + ctx, blend);
    put(GS_FBA_1 + ctx, 0);
  }
  put(GS_PRMODECONT, 1);
  put(GS_PRMODE, GsPrim::iip);
  put(GS_COLCLAMP, 1);
  put(GS_DTHE, 0);
  put(GS_DIMX, 0x7351624073516240ull);
  put(GS_PABE, 0);
  put(GS_FOGCOL, 0x30C020);
  put(GS_SCANMSK, 0);
}

void triangle(Stream& s, u32 attr, const f32 (&xy)[6], u32 seed) {
  s.emplace_back(GS_PRIM, GS_PRIM_TRIANGLE | attr);
  for (u32 k = 0; k < 3; ++k) {
    s.emplace_back(GS_RGBAQ, gs_rgbaq(200 - 60 * k, 40 + 70 * k + seed, 90 + seed * 30, 0x50 + 0x30 * k));
    s.emplace_back(GS_XYZF2, xyz(xy[2 * k], xy[2 * k + 1], 0x1000 * (k + 1) + seed) | u64(0x40) << 56);
  }
}

Stream two_triangles(const Change& c, bool change) {
  Stream s;
  base_state(s, c.fpsm, c.blend);
  triangle(s, c.attr, {10, 10, 100, 20, 40, 90}, 0);
  if (change && c.reg != GS_PRIM) s.emplace_back(c.reg, c.value);
  triangle(s, change && c.reg == GS_PRIM ? u32(c.value) & ~7u : c.attr, {30, 30, 120, 60, 20, 110}, 1);
  return s;
}

TEST(GsReuse, RegisterWrittenBetweenPrimitivesReachesTheNextOne) {
  const u32 shaded = GsPrim::iip | GsPrim::abe;
  const Change cases[] = {
      {"frame base", GS_PSMCT32, shaded, GS_FRAME_1, gs_frame(8, 4, GS_PSMCT32)},
      {"frame mask", GS_PSMCT32, shaded, GS_FRAME_1, gs_frame(0, 4, GS_PSMCT32, 0x00FF00FFu)},
      {"alpha test", GS_PSMCT32, shaded, GS_TEST_1, gs_test(1, 0, 0, 2, 0, 0, 1, 1)},
      {"depth test", GS_PSMCT32, shaded, GS_TEST_1, gs_test(0, 1, 0, 0, 0, 0, 1, 2)},
      {"depth buffer", GS_PSMCT32, shaded, GS_ZBUF_1, gs_zbuf(40, GS_PSMZ16, true)},
      {"blend", GS_PSMCT32, shaded, GS_ALPHA_1, gs_alpha(0, 2, 2, 1, 0x40)},
      {"fba", GS_PSMCT32, shaded, GS_FBA_1, 1},
      {"scissor", GS_PSMCT32, shaded, GS_SCISSOR_1, gs_scissor(40, 60, 40, 70)},
      {"pabe", GS_PSMCT32, shaded, GS_PABE, 1},
      {"fog colour", GS_PSMCT32, shaded | GsPrim::fge, GS_FOGCOL, 0x102030},
      {"dither on", GS_PSMCT16, shaded, GS_DTHE, 1},
      {"colour clamp", GS_PSMCT32, shaded, GS_COLCLAMP, 0, gs_alpha(0, 2, 0, 1)},
      {"scan mask", GS_PSMCT32, shaded, GS_SCANMSK, 2},
      {"primitive mode", GS_PSMCT32, shaded, GS_PRMODECONT, 0},
      {"flat colour", GS_PSMCT32, GsPrim::iip, GS_PRIM, GS_PRIM_TRIANGLE},
      {"context", GS_PSMCT32, shaded, GS_PRIM, GS_PRIM_TRIANGLE | shaded | GsPrim::ctxt},
  };
  for (const Change& c : cases) {
    const Stream with = two_triangles(c, true), without = two_triangles(c, false);
    const std::vector<u8> want = run(with, true);
    EXPECT_NE(want, run(without, true)) << c.name << ": the change must show";
    const std::vector<u8> got = run(with, false);
    const size_t at = first_difference(want, got);
    EXPECT_EQ(at, want.size()) << c.name << ": differs first at byte 0x" << std::hex << at;
  }
}

TEST(GsReuse, TextureDrawnIntoIsDecodedAgain) {
  // A 16 x 16 texture at page 64 is drawn once (decoded), then drawn into as a frame buffer, then
  // drawn again: the second copy must show what was drawn into it.
  standard_setup();
  std::vector<u32> red(16 * 16, 0x800000FFu);
  upload(GS_PSMCT32, 64 * 32, 1, 0, 0, 16, 16, red.data(), red.size() * 4);
  gs_write_reg(GS_TEX0_1, gs_tex0(64 * 32, 1, GS_PSMCT32, 4, 4, 1, 1));
  gs_write_reg(GS_TEX1_1, 0);
  gs_write_reg(GS_CLAMP_1, 1 | 1 << 2);
  auto copy_texture = [](f32 at) {
    gs_write_reg(GS_PRIM, GS_PRIM_SPRITE | GsPrim::tme | GsPrim::fst);
    gs_write_reg(GS_UV, uv(0, 0));
    gs_write_reg(GS_XYZ2, xyz(at, 0, 0));
    gs_write_reg(GS_UV, uv(16, 16));
    gs_write_reg(GS_XYZ2, xyz(at + 16, 16, 0));
  };
  copy_texture(0);
  gs_write_reg(GS_FRAME_1, gs_frame(64, 1, GS_PSMCT32));
  gs_write_reg(GS_PRIM, GS_PRIM_TRIANGLE);
  gs_write_reg(GS_RGBAQ, gs_rgbaq(0, 0xFF, 0, 0x80));
  gs_write_reg(GS_XYZ2, xyz(0, 0, 0));
  gs_write_reg(GS_XYZ2, xyz(16, 0, 0));
  gs_write_reg(GS_XYZ2, xyz(0, 16, 0));
  gs_write_reg(GS_FRAME_1, gs_frame(0, kW / 64, GS_PSMCT32));
  copy_texture(32);
  const u8* m = gs_local_memory();
  auto pixel = [&](u32 x, u32 y) {
    u32 v;
    std::memcpy(&v, m + gs_addr_psmct32(0, kW / 64, x, y) * 4, 4);
    return v & 0xFFFFFF;
  };
  EXPECT_EQ(pixel(2, 2), 0x0000FFu);    // the first copy: red
  EXPECT_EQ(pixel(34, 2), 0x00FF00u);   // the second: green where the triangle went
  EXPECT_EQ(pixel(46, 14), 0x0000FFu);  // and red outside it
}

}  // namespace
