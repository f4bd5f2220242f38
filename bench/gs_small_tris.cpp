// Small triangles through the GS, one thread: 20,000 triangles of 0.5 to 4 pixels across (a far
// dungeon floor's, or a particle cloud's), under the engine's common 3D state as the dungeon's floor
// is drawn (shaded, fogged, textured through S, T and Q with bilinear filtering and modulation,
// blended by the source alpha, alpha tested with the frame alone kept where it fails, depth tested
// against a 24-bit buffer), handed over as the GIF hands a PACKED vertex loop. Many cover no pixel
// centre at all, the rest a few pixels each, so the figure is the cost a triangle pays around its
// pixels: intake, rejection, set-up and the rows. In ns a triangle.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "gs_texture.h"
#include "platform/gs/gs.h"
#include "platform/gs/gs_memory.h"
#include "platform/gs/gs_regs.h"

namespace {

constexpr u32 W = 512, H = 448, kTris = 20000;

// A PACKED loop's vertex: ST (Q in the third word), RGBAQ, XYZF2.
struct PackedVertex {
  u32 w[12];
};

u32 f32bits(f32 f) {
  u32 u;
  std::memcpy(&u, &f, 4);
  return u;
}

// The list's vertices: the triangles in the order a mesh's would come, cell after cell of a grid of
// 160 x 125 cells of 3.2 x 3.584 pixels over the frame, row after row; each triangle a random corner
// in its cell and two more within `size` pixels of it, its size drawn from 0.5 .. 4 pixels, all at
// one depth (so every frame passes the depth test as the first did).
std::vector<PackedVertex> scene() {
  std::vector<PackedVertex> v(3 * kTris);
  u32 seed = 7;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;  // 24 bits
  };
  for (u32 t = 0; t < kTris; ++t) {
    const f32 size = 0.5f + 3.5f * f32(next() & 0xFFFF) / 65535.0f;
    const f32 cw = f32(W) / 160.0f, ch = f32(H) / 125.0f;
    const f32 x0 = cw * (f32(t % 160) + f32(next() & 0xFF) / 256.0f), y0 = ch * (f32(t / 160) + f32(next() & 0xFF) / 256.0f);
    const f32 xs[3] = {x0, x0 + size * f32(next() & 0xFF) / 255.0f, x0 + size * f32(next() & 0xFF) / 255.0f};
    const f32 ys[3] = {y0, y0 + size * f32(next() & 0xFF) / 255.0f, y0 + size};
    for (u32 k = 0; k < 3; ++k) {
      PackedVertex& p = v[3 * t + k];
      const f32 q = 1.0f / (1.0f + f32(next() & 0xFF) / 256.0f);
      p.w[0] = f32bits(xs[k] / f32(W) * q);
      p.w[1] = f32bits(ys[k] / f32(H) * q);
      p.w[2] = f32bits(q);
      p.w[3] = 0;
      p.w[4] = next() & 0xFF, p.w[5] = next() & 0xFF, p.w[6] = next() & 0xFF, p.w[7] = 0x80;
      p.w[8] = u32((xs[k] + 2048.0f) * 16.0f);
      p.w[9] = u32((ys[k] + 2048.0f) * 16.0f);
      p.w[10] = 0x1000u << 4;
      p.w[11] = (next() & 0xFF) << 4;  // fog
    }
  }
  return v;
}

void setup() {
  gs_reset();
  gs_write_reg(GS_FRAME_1, gs_frame(0, W / 64, GS_PSMCT32));
  gs_write_reg(GS_ZBUF_1, gs_zbuf(112, GS_PSMZ24));
  gs_write_reg(GS_XYOFFSET_1, gs_xyoffset(2048 * 16, 2048 * 16));
  gs_write_reg(GS_SCISSOR_1, gs_scissor(0, W - 1, 0, H - 1));
  gs_write_reg(GS_TEST_1, gs_test(1, GS_ATST_GEQUAL, 0x10, GS_AFAIL_FB_ONLY, 0, 0, 1, GS_ZTST_GEQUAL));
  gs_write_reg(GS_ALPHA_1, gs_alpha(GS_BLEND_CS, GS_BLEND_CD, GS_BLEND_AS, GS_BLEND_CD));
  gs_write_reg(GS_PRMODECONT, gs_prmodecont(1));
  gs_write_reg(GS_COLCLAMP, gs_colclamp(1));
  // A 256 x 256 32-bit texture of noise.
  std::vector<u32> tex(256 * 256);
  u32 seed = 1;
  for (u32& t : tex) {
    seed = seed * 1664525u + 1013904223u;
    t = (seed >> 8) | 0x80000000u;  // opaque texels
  }
  benchBindTexture256(tex, GS_LINEAR);
  gs_write_reg(GS_FOGCOL, gs_fogcol(0x40, 0x48, 0x60));
  gs_write_reg(GS_PRIM, gs_prim(GS_PRIM_TRIANGLE, 1, 1, 1, 1));
}

void BM_SmallTriangles(benchmark::State& state) {
  gs_set_threads(1);
  setup();
  std::vector<PackedVertex> v = scene();
  for (auto _ : state) {
    gs_write_packed_vertices(reinterpret_cast<const u8*>(v.data()), u32(v.size()));
    gs_finish();
    benchmark::ClobberMemory();
  }
  state.counters["ns_per_triangle"] =
      benchmark::Counter(double(state.iterations()) * kTris * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SmallTriangles)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
