// Rasteriser cost per pixel, one thread: full-screen quads (two triangles or one sprite) into a
// 512 x 448 32-bit frame with a 24-bit depth buffer.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "gs_texture.h"
#include "platform/gs/gs.h"
#include "platform/gs/gs_memory.h"
#include "platform/gs/gs_regs.h"

namespace {

constexpr u32 W = 512, H = 448;

u64 xyz(f32 x, f32 y, u32 z) { return gs_xyz(u32((x + 2048) * 16), u32((y + 2048) * 16), z); }

// NARROW keeps the rasteriser to its four-pixel (SSE2) loops, for comparison with the widest.
// FADED draws a layer faded out: vertex alpha 0, flat depth tested against a 16-bit buffer, the alpha
// test failing with the frame alone written (the pixels that pass the depth test take the frame's
// alpha alone). LAYER draws a textured full-screen layer in that state with a flat colour (the
// title's): the texture magnified twice through a flat Q and of alpha 0 in half of its squares of
// 32 x 32 texels (the groups of pixels there write the frame's alpha alone). HALF gives the layer's
// texels alpha 0x40 everywhere instead (as the title's are almost everywhere: every pixel blends half
// of its source over half of the frame). UPPER and LOWER draw one triangle of the layer alone, split
// along the diagonal from (W, 0) to (0, H): the upper-left one's rows all start at x = 0 with the same
// S, the lower-right one's each at another x (on the diagonal); ns_per_pixel then counts the
// triangle's half of the screen. Sprites and layers move a fraction of a texel from one frame to the
// next, so that they are filtered afresh every frame, but with KEPT: a layer that stays where it is
// takes the texels it filtered the frame before.
enum Flags : u32 {
  TEX = 1, GOURAUD = 2, ZTEST = 4, BLEND = 8, BILINEAR = 16, SPRITE = 32, PERSP = 64, NARROW = 128, FADED = 256, LAYER = 512,
  HALF = 1024, UPPER = 2048, LOWER = 4096, KEPT = 8192
};

void setup(u32 flags) {
  gs_reset();
  gs_set_span_lanes((flags & NARROW) ? 4 : 16);
  gs_write_reg(GS_FRAME_1, gs_frame(0, W / 64, GS_PSMCT32));
  gs_write_reg(GS_ZBUF_1, gs_zbuf(112, (flags & (FADED | LAYER)) ? GS_PSMZ16S : GS_PSMZ24));
  gs_write_reg(GS_XYOFFSET_1, gs_xyoffset(2048 * 16, 2048 * 16));
  gs_write_reg(GS_SCISSOR_1, gs_scissor(0, W - 1, 0, H - 1));
  const u32 ztst = (flags & ZTEST) ? GS_ZTST_GEQUAL : GS_ZTST_ALWAYS;
  gs_write_reg(GS_TEST_1, (flags & (FADED | LAYER)) ? gs_test(1, GS_ATST_GEQUAL, 0x40, GS_AFAIL_FB_ONLY, 0, 0, 1, ztst)
                                          : gs_test(0, 0, 0, 0, 0, 0, 1, ztst));
  gs_write_reg(GS_ALPHA_1, gs_alpha(GS_BLEND_CS, GS_BLEND_CD, GS_BLEND_AS, GS_BLEND_CD));
  gs_write_reg(GS_PRMODECONT, gs_prmodecont(1));
  gs_write_reg(GS_COLCLAMP, gs_colclamp(1));
  // A 256 x 256 32-bit texture of noise.
  std::vector<u32> tex(256 * 256);
  u32 seed = 1;
  for (u32 i = 0; i < 256 * 256; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const bool clear = (flags & LAYER) && ((i % 256 / 32 + i / 256 / 32) & 1);
    tex[i] = (flags & HALF) ? (seed >> 8) | 0x40000000u : clear ? (seed >> 8) : (seed >> 8) | 0x80000000u;
  }
  benchBindTexture256(tex, (flags & BILINEAR) ? GS_LINEAR : GS_NEAREST);
}

void draw(u32 flags, u32 frame) {
  u32 z0 = 0x1000 + frame * 16;
  const u32 tme = (flags & TEX) ? 1 : 0, iip = (flags & GOURAUD) ? 1 : 0, abe = (flags & BLEND) ? 1 : 0;
  const u32 along = (flags & KEPT) ? 0 : frame % 16;  // sixteenths of a texel
  if (flags & SPRITE) {
    gs_write_reg(GS_PRIM, gs_prim(GS_PRIM_SPRITE, iip, tme, 0, abe, 0, 1));
    gs_write_reg(GS_RGBAQ, gs_rgbaq(0x80, 0x70, 0x60, 0x60));
    gs_write_reg(GS_UV, gs_uv(along, 0));
    gs_write_reg(GS_XYZ2, xyz(0, 0, z0));
    gs_write_reg(GS_UV, gs_uv(512 * 16 + along, 448 * 16));
    gs_write_reg(GS_XYZ2, xyz(W, H, z0));
    return;
  }
  const bool one = flags & (UPPER | LOWER);
  gs_write_reg(GS_PRIM, gs_prim(one ? GS_PRIM_TRIANGLE : GS_PRIM_TRISTRIP, iip, tme, 0, abe));
  if (flags & LAYER) {
    // Corners 0 .. 3: (0, 0), (W, 0), (0, H), (W, H); the strip's triangles are corners 0, 1, 2 and
    // 1, 2, 3.
    const f32 q = 2.5f;
    const int first = (flags & LOWER) ? 1 : 0, last = one ? first + 2 : 3;
    for (int i = first; i <= last; ++i) {
      gs_write_reg(GS_RGBAQ, gs_rgbaq(0x80, 0x80, 0x80, 0x80, q));
      gs_write_reg(GS_ST, gs_st(((i & 1) * 1.0f + f32(along) / 4096.0f) * q, (i >> 1) * 0.875f * q));
      gs_write_reg(GS_XYZ2, xyz((i & 1) * f32(W), (i >> 1) * f32(H), z0));
    }
    return;
  }
  struct V {
    f32 x, y, w;
    u32 c;
  } v[4] = {{0, 0, 1, 0xFF}, {W, 0, (flags & PERSP) ? 3.0f : 1.0f, 0x40}, {0, H, 1, 0x80},
            {W, H, (flags & PERSP) ? 3.0f : 1.0f, 0xC0}};
  for (int i = 0; i < 4; ++i) {
    f32 q = 1.0f / v[i].w;
    gs_write_reg(GS_RGBAQ, gs_rgbaq(v[i].c, 0xFF - v[i].c, 0x80, (flags & FADED) ? 0 : 0x60, q));
    gs_write_reg(GS_ST, gs_st((i & 1) * 2.0f * q, (i >> 1) * 2.0f * q));
    gs_write_reg(GS_XYZ2, xyz(v[i].x, v[i].y, (flags & FADED) ? z0 : z0 + u32(i) * 0x100));
  }
}

void run(benchmark::State& state, u32 flags) {
  setup(flags);
  u32 frame = 0;
  for (auto _ : state) {
    draw(flags, frame++);
    benchmark::ClobberMemory();
  }
  const double px = double(state.iterations()) * W * H / ((flags & (UPPER | LOWER)) ? 2 : 1);
  state.counters["ns_per_pixel"] = benchmark::Counter(px * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// 32-bit pictures of the 2x screen's size (512 x 448) uploaded in turn to two places, as whole rows
// of whole blocks from the host's memory: a working set past the core's own caches, as a frame's.
// Arg 1: each place gets the same picture every time (a picture uploaded again, as most frames do).
void BM_Upload32(benchmark::State& state) {
  gs_reset();
  std::vector<u64> pic[2];
  u64 seed = 1;
  for (auto& p : pic) {
    p.resize(size_t(W) * H / 2);
    for (u64& d : p) d = seed = seed * 6364136223846793005ull + 1442695040888963407ull;
  }
  u32 n = 0;
  for (auto _ : state) {
    const u32 i = n & 1, at = (state.range(0) ? n : n >> 1) & 1;
    ++n;
    gs_write_reg(GS_BITBLTBUF, gs_bitbltbuf(0, 0, 0, at ? 12800 : 3584, W / 64, GS_PSMCT32));
    gs_write_reg(GS_TRXPOS, gs_trxpos(0, 0, 0, 0));
    gs_write_reg(GS_TRXREG, gs_trxreg(W, H));
    gs_write_reg(GS_TRXDIR, gs_trxdir(GS_XDIR_HOST_TO_LOCAL));
    // In pieces of a DMA transfer's size.
    for (size_t at = 0; at < pic[i].size(); at += 8192)
      gs_write_image(pic[i].data() + at, u32(std::min<size_t>(8192, pic[i].size() - at)));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * W * H * 4);
}
BENCHMARK(BM_Upload32)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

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
BENCHMARK_CAPTURE(run, faded_textured_tri_bilinear_blend_z16, TEX | BILINEAR | BLEND | ZTEST | FADED);
BENCHMARK_CAPTURE(run, layer_textured_tri_bilinear_blend_z16, TEX | BILINEAR | BLEND | ZTEST | LAYER);
BENCHMARK_CAPTURE(run, half_layer, TEX | BILINEAR | BLEND | ZTEST | LAYER | HALF);
BENCHMARK_CAPTURE(run, half_layer_kept, TEX | BILINEAR | BLEND | ZTEST | LAYER | HALF | KEPT);
BENCHMARK_CAPTURE(run, half_layer_upper, TEX | BILINEAR | BLEND | ZTEST | LAYER | HALF | UPPER);
BENCHMARK_CAPTURE(run, half_layer_lower, TEX | BILINEAR | BLEND | ZTEST | LAYER | HALF | LOWER);
BENCHMARK_CAPTURE(run, textured_tri_bilinear_persp_ztest_sse2, TEX | GOURAUD | BILINEAR | PERSP | ZTEST | NARROW);
BENCHMARK_CAPTURE(run, gouraud_tri_ztest_blend_sse2, GOURAUD | ZTEST | BLEND | NARROW);
