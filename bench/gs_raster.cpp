// Rasteriser cost per pixel, one thread: full-screen quads (two triangles or one sprite) into a
// 512 x 448 32-bit frame with a 24-bit depth buffer.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/gs/gs.h"
#include "platform/gs/gs_memory.h"

namespace {

constexpr u32 W = 512, H = 448;

u64 xyz(f32 x, f32 y, u32 z) {
  return u64(u32((x + 2048) * 16) & 0xFFFF) | u64(u32((y + 2048) * 16) & 0xFFFF) << 16 | u64(z) << 32;
}
u64 rgbaq(u32 r, u32 g, u32 b, u32 a, f32 q = 1.0f) {
  u32 qb;
  std::memcpy(&qb, &q, 4);
  return u64(r) | u64(g) << 8 | u64(b) << 16 | u64(a) << 24 | u64(qb) << 32;
}
u64 st(f32 s, f32 t) {
  u32 a, b;
  std::memcpy(&a, &s, 4);
  std::memcpy(&b, &t, 4);
  return u64(a) | u64(b) << 32;
}

// NARROW keeps the rasteriser to its four-pixel (SSE2) loops, for comparison with the widest.
enum Flags : u32 { TEX = 1, GOURAUD = 2, ZTEST = 4, BLEND = 8, BILINEAR = 16, SPRITE = 32, PERSP = 64, NARROW = 128 };

void setup(u32 flags) {
  gs_reset();
  gs_set_span_lanes((flags & NARROW) ? 4 : 8);
  gs_write_reg(GS_FRAME_1, u64(0) | u64(W / 64) << 16 | u64(GS_PSMCT32) << 24);
  gs_write_reg(GS_ZBUF_1, u64(112) | u64(GS_PSMZ24 & 15) << 24);
  gs_write_reg(GS_XYOFFSET_1, u64(2048 * 16) | u64(2048 * 16) << 32);
  gs_write_reg(GS_SCISSOR_1, u64(0) | u64(W - 1) << 16 | u64(0) << 32 | u64(H - 1) << 48);
  gs_write_reg(GS_TEST_1, (flags & ZTEST) ? (1u << 16 | 2u << 17) : (1u << 16 | 1u << 17));
  gs_write_reg(GS_ALPHA_1, 0x44);
  gs_write_reg(GS_PRMODECONT, 1);
  gs_write_reg(GS_COLCLAMP, 1);
  // A 256 x 256 32-bit texture of noise.
  std::vector<u32> tex(256 * 256);
  u32 seed = 1;
  for (auto& t : tex) {
    seed = seed * 1664525u + 1013904223u;
    t = (seed >> 8) | 0x80000000u;
  }
  gs_write_reg(GS_BITBLTBUF, u64(7168) << 32 | u64(4) << 48 | u64(GS_PSMCT32) << 56);
  gs_write_reg(GS_TRXPOS, 0);
  gs_write_reg(GS_TRXREG, u64(256) | u64(256) << 32);
  gs_write_reg(GS_TRXDIR, 0);
  gs_write_image(reinterpret_cast<const u64*>(tex.data()), 256 * 256 / 2);
  gs_write_reg(GS_TEX0_1, u64(7168) | u64(4) << 14 | u64(GS_PSMCT32) << 20 | u64(8) << 26 | u64(8) << 30 |
                              u64(1) << 34);
  gs_write_reg(GS_TEX1_1, (flags & BILINEAR) ? (1u << 5 | 1u << 6) : 0);
  gs_write_reg(GS_CLAMP_1, 0);
}

void draw(u32 flags, u32 frame) {
  u32 z0 = 0x1000 + frame * 16;
  u64 attr = ((flags & TEX) ? 1u << 4 : 0) | ((flags & GOURAUD) ? 1u << 3 : 0) | ((flags & BLEND) ? 1u << 6 : 0);
  if (flags & SPRITE) {
    gs_write_reg(GS_PRIM, 6 | attr | 1u << 8);
    gs_write_reg(GS_RGBAQ, rgbaq(0x80, 0x70, 0x60, 0x60));
    gs_write_reg(GS_UV, 0);
    gs_write_reg(GS_XYZ2, xyz(0, 0, z0));
    gs_write_reg(GS_UV, u64(512 * 16) | u64(448 * 16) << 16);
    gs_write_reg(GS_XYZ2, xyz(W, H, z0));
    return;
  }
  gs_write_reg(GS_PRIM, 4 | attr);
  struct V {
    f32 x, y, w;
    u32 c;
  } v[4] = {{0, 0, 1, 0xFF}, {W, 0, (flags & PERSP) ? 3.0f : 1.0f, 0x40}, {0, H, 1, 0x80},
            {W, H, (flags & PERSP) ? 3.0f : 1.0f, 0xC0}};
  for (int i = 0; i < 4; ++i) {
    f32 q = 1.0f / v[i].w;
    gs_write_reg(GS_RGBAQ, rgbaq(v[i].c, 0xFF - v[i].c, 0x80, 0x60, q));
    gs_write_reg(GS_ST, st((i & 1) * 2.0f * q, (i >> 1) * 2.0f * q));
    gs_write_reg(GS_XYZ2, xyz(v[i].x, v[i].y, z0 + u32(i) * 0x100));
  }
}

void run(benchmark::State& state, u32 flags) {
  setup(flags);
  u32 frame = 0;
  for (auto _ : state) {
    draw(flags, frame++);
    benchmark::ClobberMemory();
  }
  double px = double(state.iterations()) * W * H;
  state.counters["ns_per_pixel"] = benchmark::Counter(px * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK_CAPTURE(run, textured_tri_bilinear_persp_ztest, TEX | GOURAUD | BILINEAR | PERSP | ZTEST);
BENCHMARK_CAPTURE(run, textured_tri_point_persp_ztest, TEX | GOURAUD | PERSP | ZTEST);
BENCHMARK_CAPTURE(run, textured_tri_bilinear_blend, TEX | GOURAUD | BILINEAR | PERSP | BLEND);
BENCHMARK_CAPTURE(run, gouraud_tri, GOURAUD);
BENCHMARK_CAPTURE(run, gouraud_tri_ztest, GOURAUD | ZTEST);
BENCHMARK_CAPTURE(run, gouraud_tri_ztest_blend, GOURAUD | ZTEST | BLEND);
BENCHMARK_CAPTURE(run, sprite_flat, SPRITE);
BENCHMARK_CAPTURE(run, sprite_textured_point, SPRITE | TEX);
BENCHMARK_CAPTURE(run, sprite_textured_bilinear_blend, SPRITE | TEX | BILINEAR | BLEND);
BENCHMARK_CAPTURE(run, textured_tri_bilinear_persp_ztest_sse2, TEX | GOURAUD | BILINEAR | PERSP | ZTEST | NARROW);
BENCHMARK_CAPTURE(run, gouraud_tri_ztest_blend_sse2, GOURAUD | ZTEST | BLEND | NARROW);
