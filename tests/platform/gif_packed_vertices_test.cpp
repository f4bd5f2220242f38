// The vertices of a PATH1 packet (PACKED ST, RGBAQ, XYZF2 each loop) handed to the GS in runs must do
// what the same packet does register by register: a sink that forwards every register write to the
// GS gets the packet the long way. Each case draws the packet (and then two more vertices written
// one at a time, which draw with whatever the packet left in the queue and in ST, RGBAQ and Q) over
// the same random memory both ways; the whole local memory must come out identical.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/gif/gif.h"
#include "platform/gs_util.h"
#include "platform/vu1/vu1.h"

using namespace gst;

namespace {

void forward_reg(u32 reg, u64 v) { gs_write_reg(reg, v); }
const GifSink kForward = {forward_reg, gs_write_image, gs_read_image, gs_priv_read, gs_priv_write, gs_reset};

struct Case {
  u32 type;      // primitive type (7 is none)
  u32 qaddr;     // where the packet starts in data memory
  u32 loops;     // vertices
  u32 adc;       // percent of the vertices with the ADC bit (queued, not drawn)
  bool pre;      // PRIM from the tag rather than a register write
  bool prmode;   // PRMODECONT 0: the context from PRMODE
};

struct Drawn {
  std::vector<u8> mem;
  u64 quadwords;
  size_t drawn;  // bytes the packet and the two vertices after it changed
};

u32 bits_of(f32 f) {
  u32 u;
  std::memcpy(&u, &f, 4);
  return u;
}

Drawn draw(const Case& k, u32 seed, bool forward) {
  Rng r{seed};
  gs_reset();
  gif_reset();
  u8* const m = gs_local_memory();
  for (u32 i = 0; i < GS_LOCAL_MEMORY_SIZE; i += 4) {
    const u32 v = r.next();
    std::memcpy(m + i, &v, 4);
  }
  const std::vector<u8> start = local_memory_copy();
  for (u32 c = 0; c < 2; ++c) {
    gs_write_reg(gs_ctx_reg(GS_FRAME_1, c), gs_frame(c * 40, 4, GS_PSMCT32));
    gs_write_reg(gs_ctx_reg(GS_ZBUF_1, c), gs_zbuf(80 + c * 40, GS_PSMZ24));
    gs_write_reg(gs_ctx_reg(GS_XYOFFSET_1, c), gs_xyoffset((2048 - c * 37) * 16 + r.below(16), (2048 - c * 21) * 16));
    gs_write_reg(gs_ctx_reg(GS_SCISSOR_1, c), gs_scissor(0, 255, 0, 191));
    gs_write_reg(gs_ctx_reg(GS_TEST_1, c), gs_test(0, 0, 0, 0, 0, 0, 1, 2 + c));
    gs_write_reg(gs_ctx_reg(GS_ALPHA_1, c), gs_alpha(0, 1, 0, 1));
    gs_write_reg(gs_ctx_reg(GS_TEX0_1, c), gs_tex0(200 * 32, 1, GS_PSMCT32, 6, 6, 1, c));
    gs_write_reg(gs_ctx_reg(GS_TEX1_1, c), gs_tex1(0, 0, c, c, 0, 0, 0));
  }
  gs_write_reg(GS_FOGCOL, gs_fogcol(10, 200, 90));
  gs_write_reg(GS_FOG, gs_fog(77));
  gs_write_reg(GS_UV, gs_uv(r.below(1024), r.below(1024)));
  gs_write_reg(GS_PRMODECONT, k.prmode ? 0 : 1);
  gs_write_reg(GS_PRMODE, u64(1) << 9 | u64(1) << 3 | u64(1) << 4 | u64(1) << 5);
  const u64 prim = gs_prim(k.type, r.below(2), 1, r.below(2), r.below(2), 0, r.below(2), r.below(2));
  // The queue left by what was drawn before the packet (a PRIM write empties it; PRE writes PRIM too).
  gs_write_reg(GS_PRIM, prim);

  u8* const vm = vu1_data_mem();
  std::memset(vm, 0, VU1_MEM_SIZE);
  auto qw = [&](u32 a, u32 w0, u32 w1, u32 w2, u32 w3) {
    const u32 w[4] = {w0, w1, w2, w3};
    std::memcpy(vm + (a & 0x3FF) * 16, w, 16);
  };
  const u64 lo = u64(k.loops) | u64(1) << 15 | u64(k.pre ? 1 : 0) << 46 | (k.pre ? prim & 0x7FF : 0) << 47 | u64(3) << 60;
  qw(k.qaddr, u32(lo), u32(lo >> 32), 0x412, 0);
  auto vertex = [&](u32 a) {
    const f32 q = 0.25f + r.unit() * 2.0f;
    qw(a, bits_of(r.unit() * 2.0f * q), bits_of(r.unit() * 2.0f * q), bits_of(q), r.next());
    qw(a + 1, r.below(256) | 0x100u * r.below(2), r.below(256), r.below(256), r.below(256));
    const u32 x = (2048 - 20 + r.below(300)) * 16 + r.below(16), y = (2048 - 20 + r.below(230)) * 16 + r.below(16);
    qw(a + 2, x | r.next() << 16, y | r.next() << 16, r.next(), (r.below(2048) << 4) | (r.below(100) < k.adc ? 0x8000u : 0) | (r.next() & 0xFFFF0000u));
  };
  for (u32 i = 0; i < k.loops; ++i) vertex(k.qaddr + 1 + 3 * i);

  gif_set_sink(forward ? &kForward : nullptr);
  const u64 before = gif_quadwords_out();
  gif_xgkick(vm, k.qaddr);
  const u64 quadwords = gif_quadwords_out() - before;
  gif_set_sink(nullptr);
  EXPECT_TRUE(gif_path_idle(GIF_PATH1));
  // Two vertices more, one register at a time, with the packet's last ST, RGBAQ and Q.
  gs_write_reg(GS_XYZF2, gs_xyzf((2048 + 100) * 16, (2048 + 150) * 16, 1000, 30));
  gs_write_reg(GS_XYZ2, gs_xyz((2048 + 200) * 16, (2048 + 20) * 16, 2000));
  gs_finish();  // m is read directly: the drawing done first
  size_t drawn = 0;
  for (u32 i = 0; i < GS_LOCAL_MEMORY_SIZE; ++i) drawn += m[i] != start[i];
  return {local_memory_copy(), quadwords, drawn};
}

TEST(GifPackedVertices, RunsGiveTheMemoryOfRegisterWrites) {
  const Case cases[] = {
      {3, 0x010, 30, 0, false, false},    // a triangle list
      {3, 0x010, 31, 0, true, false},     // a vertex left in the queue
      {3, 0x3E0, 40, 0, false, false},    // across the end of data memory (a vertex split by it)
      {3, 0x3E0, 40, 30, true, false},    // some of them only queued
      {3, 0x3F1, 20, 0, true, false},     // the run ending right at it
      {3, 0x3FE, 12, 0, false, true},     // the first vertex split; the context from PRMODE
      {4, 0x100, 25, 20, false, false},   // a strip, some vertices only queued
      {4, 0x3EF, 25, 0, true, true},
      {5, 0x050, 17, 30, false, false},   // a fan
      {2, 0x200, 15, 10, false, false},   // a line strip
      {1, 0x200, 15, 0, true, false},     // lines
      {0, 0x3FC, 9, 40, false, false},    // points
      {6, 0x020, 10, 0, false, true},     // sprites
      {6, 0x020, 11, 50, true, false},
      {7, 0x020, 6, 0, false, false},     // no primitive
      {3, 0x080, 1, 0, false, false},
      {3, 0x080, 60, 100, false, false},  // nothing drawn
  };
  size_t drawn = 0;
  // With the span loops narrowed to four lanes the runs' vertices are built one at a time, with the
  // wide ones two at a time where the processor has AVX2.
  for (u32 lanes : {4u, 16u})
    for (const Case& k : cases)
      for (u32 seed : {3u, 101u}) {
        SCOPED_TRACE(testing::Message() << "type " << k.type << " at 0x" << std::hex << k.qaddr << std::dec
                                        << " loops " << k.loops << " seed " << seed << " lanes " << lanes);
        gs_set_span_lanes(lanes);
        const Drawn slow = draw(k, seed, true), fast = draw(k, seed, false);
        EXPECT_EQ(fast.quadwords, slow.quadwords);
        EXPECT_EQ(fast.quadwords, 3u * k.loops);
        EXPECT_EQ(first_difference(slow.mem, fast.mem), slow.mem.size()) << "the first byte that differs";
        drawn += fast.drawn;
      }
  gs_set_span_lanes(16);
  EXPECT_GT(drawn, 200000u);
}

// A texture read, then a list drawn over its pages, then the texture read again by a list that
// reaches a little more of it with each triangle and by a sprite: what is read must be what the
// first list drew (its pages marked as written, the texels decoded anew as far as each triangle
// reaches), the lists' vertices handed over at once as when they come one register at a time.
TEST(GifPackedVertices, ListsMarkTheirPagesAndReachTheirTexels) {
  constexpr u32 kTexPage = 100;  // the 256 x 256 texture's first page (as a frame: its base pointer)
  struct V {
    u32 x, y, r, g, b;
    f32 s, t;
  };
  auto put = [](const std::vector<V>& vs, bool packed) {
    if (packed) {
      std::vector<u32> w;
      for (const V& v : vs) {
        const f32 q = 1.0f;
        u32 st[3];
        std::memcpy(&st[0], &v.s, 4), std::memcpy(&st[1], &v.t, 4), std::memcpy(&st[2], &q, 4);
        w.insert(w.end(), {st[0], st[1], st[2], 0, v.r, v.g, v.b, 0x80, v.x * 16, v.y * 16, 0, 0});
      }
      gs_write_packed_vertices(reinterpret_cast<const u8*>(w.data()), u32(vs.size()));
    } else {
      for (const V& v : vs) {
        gs_write_reg(GS_ST, gs_st(v.s, v.t));
        gs_write_reg(GS_RGBAQ, gs_rgbaq(v.r, v.g, v.b, 0x80, 1.0f));
        gs_write_reg(GS_XYZF2, gs_xyzf(v.x * 16, v.y * 16, 0, 0));
      }
    }
  };
  auto run = [&](bool packed) {
    gs_reset();
    Rng r{77};
    u8* const m = gs_local_memory();
    for (u32 i = 0; i < GS_LOCAL_MEMORY_SIZE; i += 4) {
      const u32 v = r.next();
      std::memcpy(m + i, &v, 4);
    }
    gs_write_reg(GS_XYOFFSET_1, gs_xyoffset(0, 0));
    gs_write_reg(GS_SCISSOR_1, gs_scissor(0, 255, 0, 255));  // clear of the texture's pages from page 0
    gs_write_reg(GS_ZBUF_1, gs_zbuf(300, GS_PSMZ32, 1));
    gs_write_reg(GS_TEST_1, gs_test(0, 0, 0, 0, 0, 0, 1, 1));
    gs_write_reg(GS_TEX0_1, gs_tex0(kTexPage * 32, 4, GS_PSMCT32, 8, 8, 1, 1));
    gs_write_reg(GS_TEX1_1, gs_tex1(0, 0, 0, 0, 0, 0, 0));
    gs_write_reg(GS_CLAMP_1, 0);
    gs_write_reg(GS_PRMODECONT, 1);
    auto sprite = [](u32 x) {  // the whole texture, decal, at (x, 10) in the frame at page 0
      gs_write_reg(GS_FRAME_1, gs_frame(0, 4, GS_PSMCT32));
      gs_write_reg(GS_PRIM, gs_prim(GS_PRIM_SPRITE, 0, 1, 0, 0, 0, 1));
      gs_write_reg(GS_UV, gs_uv(0, 0));
      gs_write_reg(GS_XYZ2, gs_xyz(x * 16, 10 * 16, 0));
      gs_write_reg(GS_UV, gs_uv(256 * 16, 256 * 16));
      gs_write_reg(GS_XYZ2, gs_xyz((x + 64) * 16, 74 * 16, 0));
    };
    sprite(10);
    // Shaded triangles over the texture's page.
    gs_write_reg(GS_FRAME_1, gs_frame(kTexPage, 4, GS_PSMCT32));
    gs_write_reg(GS_PRIM, gs_prim(GS_PRIM_TRIANGLE, 1));
    put({{0, 0, 255, 0, 0, 0, 0}, {256, 0, 0, 255, 0, 0, 0}, {0, 256, 0, 0, 255, 0, 0},
         {256, 0, 9, 99, 199, 0, 0}, {256, 256, 200, 100, 0, 0, 0}, {0, 256, 50, 150, 250, 0, 0},
         {5, 7, 1, 2, 3, 0, 0}, {40, 20, 250, 250, 0, 0, 0}, {20, 50, 0, 250, 250, 0, 0}},
        packed);
    // Textured triangles (ST/Q) from the texture's first rows down to its last, one after the
    // other, into the frame.
    gs_write_reg(GS_FRAME_1, gs_frame(0, 4, GS_PSMCT32));
    gs_write_reg(GS_PRIM, gs_prim(GS_PRIM_TRIANGLE, 1, 1, 0, 0, 0, 0));
    std::vector<V> tris;
    for (u32 k = 0; k < 8; ++k) {
      const f32 t0 = f32(k) / 8.0f, t1 = f32(k + 1) / 8.0f;
      const u32 y = 100 + 9 * k;
      tris.insert(tris.end(), {{10, y, 128, 128, 128, 0.0f, t0}, {90, y, 128, 128, 128, 1.0f, t0},
                               {30, y + 9, 128, 128, 128, 0.5f, t1}});
    }
    put(tris, packed);
    sprite(100);
    return local_memory_copy();
  };
  const std::vector<u8> one = run(false), all = run(true);
  ASSERT_EQ(one.size(), all.size());
  EXPECT_EQ(first_difference(one, all), one.size()) << "the first byte that differs";
  // The second sprite shows what the triangles drew (a pixel of their first one), not the texels
  // of the first.
  u32 px;
  std::memcpy(&px, all.data() + gs_addr_psmct32(0, 4, 100 + 1, 10 + 1) * 4, 4);
  u32 drawn;
  std::memcpy(&drawn, all.data() + gs_addr_psmct32(kTexPage * 32, 4, 4, 4) * 4, 4);
  EXPECT_EQ(px & 0xFFFFFF, drawn & 0xFFFFFF);
}

}  // namespace
