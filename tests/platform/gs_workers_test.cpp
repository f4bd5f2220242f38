// The GS drawing on several threads against one: the same randomised scenes (triangles one by one and
// in packed lists, strips, fans, sprites, lines and points over a frame of many bands, textures
// uploaded while being drawn from, a target drawn into and then read as a texture, primitives drawing
// on their own texture, 16-bit buffers, local copies and reads back to the host in the middle) must
// leave local memory and every read-back the same, byte for byte, with any number of workers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include <sched.h>

#include "platform/gs/gs_triangle.h"
#include "platform/gs_util.h"

using namespace gst;

namespace {

struct Op {
  enum Kind { REG, PACKED, IMAGE, READ } kind = REG;
  u32 reg = 0;
  u64 v = 0;
  std::vector<u64> data;  // image words, or packed vertices' quadwords
  u32 count = 0;          // packed vertices
  u32 psm = 0, bp = 0, bw = 0, x = 0, y = 0, w = 0, h = 0;  // a read back
};

constexpr u32 kFrameW = 512, kFrameH = 448;
constexpr u32 kZbp = 128 * 32;     // depth at page 128
constexpr u32 kTarget = 300;       // a 128 x 128 target at page 300, also read as a texture
constexpr u32 kTex = 340 * 32;     // textures at page 340
constexpr u32 kClut = 420 * 32;    // CLUTs at page 420

// A vertex as PATH1 sends it (ST, RGBAQ, XYZF2) onto out, with a random colour and depth, and with
// fog_adc a random fog coefficient and now and then the ADC bit.
void packed_vertex(std::vector<u64>& out, Rng& r, f32 x, f32 y, f32 s, f32 t, f32 q, bool fog_adc) {
  u32 qw[12] = {};
  std::memcpy(&qw[0], &s, 4);
  std::memcpy(&qw[1], &t, 4);
  std::memcpy(&qw[2], &q, 4);
  for (u32 c = 0; c < 4; ++c) qw[4 + c] = r.below(256);
  const u64 p = xyz(x, y, 0);
  qw[8] = u32(p & 0xFFFF);
  qw[9] = u32(p >> 16 & 0xFFFF);
  qw[10] = r.below(1u << 24) << 4;
  if (fog_adc) qw[11] = (r.below(256) << 4) | (r.chance(5) ? 1u << 15 : 0u);
  for (u32 i = 0; i < 6; ++i) out.push_back(u64(qw[2 * i]) | u64(qw[2 * i + 1]) << 32);
}

struct Gen {
  Rng r;
  std::vector<Op> ops;
  void reg(u32 reg, u64 v) { ops.push_back(Op{Op::REG, reg, v, {}, 0}); }

  f32 coord(f32 range) { return f32(s32(r.below(u32(range * 16 + 640)))) / 16.0f - 20.0f; }

  void state(u32 ctx) {
    const bool target = ctx == 1;
    const u32 fpsm = target ? GS_PSMCT32 : r.pick({GS_PSMCT32, GS_PSMCT32, GS_PSMCT32, GS_PSMCT16S, GS_PSMCT24});
    const u32 zpsm = r.pick({GS_PSMZ24, GS_PSMZ24, GS_PSMZ32, GS_PSMZ16S});
    const u32 fbw = target ? 2 : kFrameW / 64;
    reg(gs_ctx_reg(GS_FRAME_1, ctx), gs_frame(target ? kTarget : 0, fbw, fpsm));
    // Depth now and then on top of the frame, a page or so off (rows of one band sharing pages with
    // rows of another).
    const u32 zbp = target ? 200 : r.chance(20) ? r.below(3) : kZbp / 32;
    reg(gs_ctx_reg(GS_ZBUF_1, ctx), gs_zbuf(zbp, zpsm, r.chance(15)));
    reg(gs_ctx_reg(GS_XYOFFSET_1, ctx), gs_xyoffset(2048 * 16, 2048 * 16));
    const u32 h = target ? 128 : kFrameH;
    const u32 sy0 = r.chance(70) ? 0 : r.below(h / 2);
    // The scissor now and then past the buffer's width, whose pixels lie in the next page row.
    const u32 sx1 = (target ? 128 : kFrameW) - 1 + (r.chance(20) ? r.below(64) : 0);
    reg(gs_ctx_reg(GS_SCISSOR_1, ctx), gs_scissor(0, sx1, sy0, sy0 + r.below(h - sy0)));
    reg(gs_ctx_reg(GS_TEST_1, ctx), gs_test(r.chance(30), r.below(8), r.below(256), r.below(4), r.chance(10), r.below(2),
                                            1, 1 + r.below(3)));
    reg(gs_ctx_reg(GS_ALPHA_1, ctx), r.chance(50) ? gs_alpha(0, 1, 0, 1) : gs_alpha(r.below(3), r.below(3), r.below(3), r.below(3), r.below(256)));
    reg(GS_DTHE, r.chance(20));
    reg(GS_DIMX, u64(r.next()) << 32 | r.next());
    reg(GS_PRMODECONT, 1);
    reg(GS_COLCLAMP, 1);
    reg(GS_TEXA, u64(r.below(256)) | u64(r.below(2)) << 15 | u64(r.below(256)) << 32);
    texture(ctx);
  }

  // A texture: one of the uploaded ones, the target, or (now and then) the frame being drawn.
  void texture(u32 ctx) {
    const u32 pick = r.below(10);
    u64 tex0;
    if (pick < 6) {
      const u32 psm = r.pick({GS_PSMCT32, GS_PSMCT32, GS_PSMT8, GS_PSMT4, GS_PSMCT16});
      tex0 = gs_tex0(kTex, 2, psm, 4 + r.below(3), 4 + r.below(3), r.below(2), r.below(4), kClut, r.chance(50) ? GS_PSMCT32 : GS_PSMCT16,
                     0, 0, (psm == GS_PSMT8 || psm == GS_PSMT4) ? 1 + r.below(2) : 0);
    } else if (pick < 9) {
      tex0 = gs_tex0(kTarget * 32, 2, GS_PSMCT32, 7, 7, r.below(2), r.below(4));
    } else {
      tex0 = gs_tex0(0, kFrameW / 64, GS_PSMCT32, 9, 8, r.below(2), r.below(4));
    }
    reg(gs_ctx_reg(GS_TEX0_1, ctx), tex0);
    reg(gs_ctx_reg(GS_TEX1_1, ctx), u64(r.below(2)) << 5 | u64(r.below(2)) << 6);
    reg(gs_ctx_reg(GS_CLAMP_1, ctx), u64(r.below(2)) | u64(r.below(2)) << 2);
  }

  void vertex(u32 ctx, bool st) {
    const f32 w = ctx ? 128.0f : f32(kFrameW), h = ctx ? 128.0f : f32(kFrameH);
    const f32 q = 0.25f + f32(r.below(1000)) / 400.0f;
    reg(GS_RGBAQ, gs_rgbaq(r.below(256), r.below(256), r.below(256), r.below(256), q));
    if (st)
      reg(GS_ST, gs_st((f32(r.below(2000)) / 500.0f - 1.5f) * q, (f32(r.below(2000)) / 500.0f - 1.5f) * q));
    else
      reg(GS_UV, u64(r.below(256 * 16)) | u64(r.below(256 * 16)) << 16);
    reg(GS_XYZ2, xyz(coord(w), coord(h), r.below(1u << 24)));
  }

  u32 attr(u32 ctx) {
    u32 a = 0;
    if (r.chance(60)) a |= GsPrim::iip;
    if (r.chance(50)) a |= GsPrim::tme;
    if (r.chance(25)) a |= GsPrim::abe;
    if (r.chance(10)) a |= GsPrim::fge;
    if (ctx) a |= GsPrim::ctxt;
    return a;
  }

  void prims(u32 ctx, u32 count) {
    for (u32 i = 0; i < count; ++i) {
      const u32 type = r.pick({GS_PRIM_TRIANGLE, GS_PRIM_TRIANGLE, GS_PRIM_TRISTRIP, GS_PRIM_TRIFAN, GS_PRIM_SPRITE,
                               GS_PRIM_SPRITE, GS_PRIM_LINE, GS_PRIM_LINESTRIP, GS_PRIM_POINT});
      const bool st = r.chance(50);
      reg(GS_PRIM, type | attr(ctx) | (st ? 0 : GsPrim::fst));
      const u32 n = type == GS_PRIM_SPRITE || type == GS_PRIM_LINE ? 2 : type == GS_PRIM_POINT ? 1
                    : type == GS_PRIM_TRIANGLE ? 3 * (1 + r.below(3)) : 3 + r.below(6);
      for (u32 k = 0; k < n; ++k) vertex(ctx, st);
    }
  }

  // A list of small and large triangles as PATH1 sends them (ST, RGBAQ, XYZF2 a vertex); some of
  // the small ones are a pixel or less across and often cover no pixel at all.
  void packed(u32 ctx) {
    reg(GS_PRIM, GS_PRIM_TRIANGLE | attr(ctx));
    Op o{Op::PACKED};
    o.count = 3 * (4 + r.below(60));
    const f32 w = ctx ? 128.0f : f32(kFrameW), h = ctx ? 128.0f : f32(kFrameH);
    f32 cx = 0, cy = 0;
    for (u32 k = 0; k < o.count; ++k) {
      if (k % 3 == 0) cx = coord(w), cy = coord(h);
      const f32 size = r.chance(70) ? (r.chance(30) ? 1.0f : 6.0f) : 120.0f;
      const f32 x = cx + f32(r.below(u32(size * 16))) / 16.0f, y = cy + f32(r.below(u32(size * 16))) / 16.0f;
      const f32 q = 0.5f + f32(r.below(100)) / 100.0f;
      const f32 s = f32(r.below(1000)) / 1000.0f * q, t = f32(r.below(1000)) / 1000.0f * q;
      packed_vertex(o.data, r, x, y, s, t, q, true);
    }
    ops.push_back(std::move(o));
  }

  void transfer(u32 dir, u32 psm, u32 bp, u32 bw, u32 x, u32 y, u32 w, u32 h, u32 sx = 0, u32 sy = 0, u32 sbp = 0) {
    reg(GS_BITBLTBUF, dir == 1 ? gs_bitbltbuf(bp, bw, psm, 0, 0, 0) : gs_bitbltbuf(sbp, bw, psm, bp, bw, psm));
    reg(GS_TRXPOS, dir == 1 ? gs_trxpos(x, y, 0, 0) : gs_trxpos(sx, sy, x, y));
    reg(GS_TRXREG, gs_trxreg(w, h));
    reg(GS_TRXDIR, gs_trxdir(dir));
  }

  // Texels into a texture being drawn from, in two pieces with drawing between them now and then.
  void upload(u32 ctx) {
    const u32 psm = r.pick({GS_PSMCT32, GS_PSMT8, GS_PSMCT16});
    const u32 w = 8 << r.below(3), h = 8 << r.below(3);
    transfer(0, psm, kTex, 2, r.below(8) * 8, r.below(8) * 8, w, h);
    const u32 words = w * h * gs_psm_bits(psm) / 64;
    Op o{Op::IMAGE};
    for (u32 i = 0; i < words; ++i) o.data.push_back(u64(r.next()) << 32 | r.next());
    Op second{Op::IMAGE};
    if (r.chance(50)) second.data.assign(o.data.begin() + words / 2, o.data.end()), o.data.resize(words / 2);
    ops.push_back(std::move(o));
    if (!second.data.empty()) {
      prims(ctx, 1);
      ops.push_back(std::move(second));
    }
  }

  void read_back() {
    Op o{Op::READ};
    o.psm = r.pick({GS_PSMCT32, GS_PSMCT16S, GS_PSMZ24});
    o.bp = o.psm == GS_PSMZ24 ? kZbp : 0;
    o.bw = kFrameW / 64;
    o.x = r.below(8) * 32;
    o.y = r.below(kFrameH - 64);
    o.w = 16 + r.below(4) * 16;
    o.h = 1 + r.below(64);
    ops.push_back(o);
  }
};

std::vector<Op> make_scene(u32 seed) {
  Gen gen{Rng{seed * 2654435761u + 77u}};
  // A CLUT and textures to start from; the frame cleared.
  std::vector<u32> clut(256);
  for (u32& c : clut) c = gen.r.next();
  gen.transfer(0, GS_PSMCT32, kClut, 1, 0, 0, 16, 16);
  Op c{Op::IMAGE};
  for (u32 i = 0; i < 128; ++i) c.data.push_back(u64(clut[2 * i]) | u64(clut[2 * i + 1]) << 32);
  gen.ops.push_back(std::move(c));
  for (u32 part = 0; part < 10; ++part) {
    const u32 ctx = gen.r.chance(30) ? 1 : 0;
    gen.state(ctx);
    const u32 what = gen.r.below(12);
    if (what < 4) gen.prims(ctx, 4 + gen.r.below(8));
    else if (what < 7) gen.packed(ctx);
    else if (what < 9) gen.upload(ctx);
    else if (what < 10) gen.read_back();
    else if (what < 11) gen.transfer(2, GS_PSMCT32, kTarget * 32, 2, gen.r.below(64), gen.r.below(64), 32 + gen.r.below(32),
                                     32 + gen.r.below(32), gen.r.below(256), gen.r.below(256), 0);
    else gen.texture(ctx), gen.prims(ctx, 2);
  }
  return gen.ops;
}

struct Result {
  std::vector<u8> memory;
  std::vector<std::vector<u8>> reads;
};

Result paint(const std::vector<Op>& ops, u32 seed, u32 threads) {
  gs_set_threads(threads);
  gs_reset();
  u8* m = gs_local_memory();
  Rng r{seed ^ 0x51ED270Bu};
  for (u32 i = 0; i < GS_LOCAL_MEMORY_SIZE / 4; ++i) {
    const u32 v = r.next();
    std::memcpy(m + i * 4, &v, 4);
  }
  Result out;
  for (const Op& o : ops) {
    switch (o.kind) {
      case Op::REG: gs_write_reg(o.reg, o.v); break;
      case Op::PACKED: gs_write_packed_vertices(reinterpret_cast<const u8*>(o.data.data()), o.count); break;
      case Op::IMAGE: gs_write_image(o.data.data(), u32(o.data.size())); break;
      case Op::READ: out.reads.push_back(download(o.psm, o.bp, o.bw, o.x, o.y, o.w, o.h)); break;
    }
  }
  out.memory = local_memory_copy();
  return out;
}

TEST(GsWorkers, RandomisedScenesGiveTheSameMemoryOnAnyNumberOfThreads) {
  for (u32 seed = 1; seed <= 24; ++seed) {
    const std::vector<Op> ops = make_scene(seed);
    const Result one = paint(ops, seed, 1);
    for (u32 n : {2u, 3u, 4u, 8u}) {
      const Result many = paint(ops, seed, n);
      ASSERT_EQ(gs_threads(), n);
      const size_t at = first_difference(one.memory, many.memory);
      ASSERT_EQ(at, one.memory.size()) << "seed " << seed << ", " << n << " threads: first difference at byte " << at
                                       << " (page " << at / 8192 << ")";
      ASSERT_EQ(one.reads, many.reads) << "seed " << seed << ", " << n << " threads";
    }
  }
  gs_set_threads(1);
}

// Local memory as drawn on n threads: kept in first on one thread, else the same as first.
void expect_as_on_one_thread(std::vector<u8>& first, u32 n, const char* what) {
  const std::vector<u8> memory = local_memory_copy();
  if (n == 1) {
    first = memory;
    return;
  }
  const size_t at = first_difference(first, memory);
  EXPECT_EQ(at, first.size()) << what << n << " threads: first difference at byte " << at << " (page " << at / 8192 << ")";
}

// A 64 x 64 texture of random texels, drawn from through the first context onto the whole 32-bit
// frame over a 24-bit depth buffer.
void textured_frame(Rng& r) {
  std::vector<u32> texels(64 * 64);
  for (u32& t : texels) t = r.next() | 0xFF000000u;
  upload(GS_PSMCT32, kTex, 1, 0, 0, 64, 64, texels.data(), texels.size() * 4);
  gs_write_reg(GS_FRAME_1, gs_frame(0, kFrameW / 64, GS_PSMCT32));
  gs_write_reg(GS_ZBUF_1, gs_zbuf(kZbp / 32, GS_PSMZ24));
  gs_write_reg(GS_XYOFFSET_1, gs_xyoffset(2048 * 16, 2048 * 16));
  gs_write_reg(GS_SCISSOR_1, gs_scissor(0, kFrameW - 1, 0, kFrameH - 1));
  gs_write_reg(GS_TEX0_1, gs_tex0(kTex, 1, GS_PSMCT32, 6, 6, 0, 0));
}

// The GS reset on n threads and set up for lists of textured triangles over the textured frame,
// every pixel passing the depth test.
void textured_lists(u32 n, Rng& r) {
  gs_set_threads(n);
  gs_reset();
  textured_frame(r);
  gs_write_reg(GS_TEST_1, gs_test(0, 1, 0, 0, 0, 0, 1, 1));
  gs_write_reg(GS_PRMODECONT, 1);
}

// The packed vertices of small triangles (count vertices), each within 24 pixels of its corner
// placed at random in the frame.
std::vector<u64> small_triangles(Rng& r, u32 count) {
  std::vector<u64> q;
  f32 cx = 0, cy = 0;
  for (u32 k = 0; k < count; ++k) {
    if (k % 3 == 0) cx = f32(r.below(kFrameW - 24)), cy = f32(r.below(kFrameH - 24));
    packed_vertex(q, r, cx + f32(r.below(24 * 16)) / 16.0f, cy + f32(r.below(24 * 16)) / 16.0f, 0, 0, 1, false);
  }
  return q;
}

// Lists of small triangles and other primitives drawn frame after frame over a clear, the picture
// read through the display circuits (which wait for the workers): the same on one thread and four.
TEST(GsWorkers, FramesReadThroughTheDisplayAreTheSameOnAnyNumberOfThreads) {
  std::vector<std::vector<u32>> pictures;
  for (u32 n : {1u, 4u}) {
    gs_set_threads(n);
    standard_setup();
    Gen gen{Rng{99}};
    for (u32 i = 0; i < 6; ++i) {
      gen.state(0);
      gen.reg(GS_SCISSOR_1, gs_scissor(0, kW - 1, 0, kH - 1));
      gen.packed(0);
      gen.prims(0, 6);
    }
    for (u32 frame = 0; frame < 3; ++frame)
      for (const Op& o : gen.ops) {
        if (o.kind == Op::REG) gs_write_reg(o.reg, o.v);
        if (o.kind == Op::PACKED) gs_write_packed_vertices(reinterpret_cast<const u8*>(o.data.data()), o.count);
      }
    pictures.push_back(picture().rgba);
  }
  ASSERT_FALSE(pictures[0].empty());
  EXPECT_EQ(pictures[0], pictures[1]);
  gs_set_threads(1);
}

// Frames finished one by one (each waited for, as the benches and a frame's end do), their
// triangles heaviest in the lower rows so that the band there lags behind the others: the driving
// thread draws part of the lagging band at each wait, and each frame's clear then finds none of
// what a worker knew of its band's pages from the frame before. The same bytes on one thread as on
// two, three and four.
TEST(GsWorkers, FramesWaitedForOneByOneAreTheSameOnAnyNumberOfThreads) {
  std::vector<u8> first;
  for (u32 n : {1u, 2u, 3u, 4u}) {
    gs_set_threads(n);
    gs_reset();
    Rng r{7};
    textured_frame(r);
    gs_write_reg(GS_TEX1_1, u64(1) << 5 | u64(1) << 6);  // bilinear
    gs_write_reg(GS_PRMODECONT, 1);
    gs_write_reg(GS_COLCLAMP, 1);
    for (u32 frame = 0; frame < 4; ++frame) {
      gs_write_reg(GS_TEST_1, gs_test(0, 1, 0, 0, 0, 0, 1, 1));  // depth always
      gs_write_reg(GS_PRIM, GS_PRIM_SPRITE);
      gs_write_reg(GS_RGBAQ, gs_rgbaq(0x20, 0x20, 0x30, 0x80));
      gs_write_reg(GS_XYZ2, xyz(0, 0, 0));
      gs_write_reg(GS_XYZ2, xyz(kFrameW, kFrameH, 0));
      gs_write_reg(GS_TEST_1, gs_test(0, 1, 0, 0, 0, 0, 1, 2));  // depth greater or equal
      gs_write_reg(GS_PRIM, GS_PRIM_TRIANGLE | GsPrim::iip | GsPrim::tme);
      for (u32 list = 0; list < 24; ++list) {
        std::vector<u64> q;
        const u32 count = 3 * 100;
        f32 cx = 0, cy = 0;
        for (u32 k = 0; k < count; ++k) {
          // Three in four triangles in the lowest quarter of the rows.
          if (k % 3 == 0) {
            cx = f32(r.below(kFrameW - 32));
            cy = r.below(4) ? f32(kFrameH * 3 / 4 + r.below(kFrameH / 4 - 32)) : f32(r.below(kFrameH - 32));
          }
          const f32 x = cx + f32(r.below(32 * 16)) / 16.0f, y = cy + f32(r.below(32 * 16)) / 16.0f;
          const f32 s = f32(r.below(1000)) / 1000.0f, t = f32(r.below(1000)) / 1000.0f;
          packed_vertex(q, r, x, y, s, t, 1.0f, false);
        }
        gs_write_packed_vertices(reinterpret_cast<const u8*>(q.data()), count);
      }
      gs_finish();
    }
    expect_as_on_one_thread(first, n, "");
  }
  gs_set_threads(1);
}

// Lists of triangles textured by UV, where a list's vertices share u and v: runs of lists under new
// UV values with no other register between them, and (straight into the rasteriser, as nothing from
// the host makes one) lists where every other triangle has other u and v at each corner. The same
// bytes on one thread as on three.
TEST(GsWorkers, ListsUnderChangingTexelCoordinatesAreTheSameOnAnyNumberOfThreads) {
  enum Way { RUNS_UNDER_NEW_UV, CORNERS_APART };
  for (const Way way : {RUNS_UNDER_NEW_UV, CORNERS_APART}) {
    std::vector<u8> first;
    for (u32 n : {1u, 3u}) {
      Rng r{11};
      textured_lists(n, r);
      gs_write_reg(GS_PRIM, GS_PRIM_TRIANGLE | GsPrim::tme | GsPrim::fst);
      for (u32 list = 0; list < 12; ++list) {
        const u64 uv = u64(r.below(64 * 16)) | u64(r.below(64 * 16)) << 16;
        const u32 count = 3 * 40;
        const std::vector<u64> q = small_triangles(r, count);
        if (way == RUNS_UNDER_NEW_UV) {
          gs_write_reg(GS_UV, uv);
          gs_write_packed_vertices(reinterpret_cast<const u8*>(q.data()), count);
          continue;
        }
        // The same triangles as vertices of the rasteriser, u and v apart at the corners of every
        // other triangle.
        std::vector<gsi::Vertex> v(count);
        std::vector<u8> draw(count, 1);
        for (u32 k = 0; k < count; ++k) {
          u32 w[12];
          std::memcpy(w, &q[6 * k], 48);
          v[k].x = s32(w[8] & 0xFFFF) - 2048 * 16;
          v[k].y = s32(w[9] & 0xFFFF) - 2048 * 16;
          v[k].z = w[10] >> 4;
          v[k].r = u8(w[4]), v[k].g = u8(w[5]), v[k].b = u8(w[6]), v[k].a = u8(w[7]);
          v[k].u = u32(uv & 0xFFFF) + (k / 3 % 2 ? 0 : (k % 3) * 80);
          v[k].v = u32(uv >> 16) + (k / 3 % 2 ? 0 : (k % 3) * 48);
        }
        gsi::draw_triangles(v.data(), reinterpret_cast<const bool*>(draw.data()), count / 3);
      }
      gs_finish();
      expect_as_on_one_thread(first, n, way == CORNERS_APART ? "corners apart, " : "runs under new UV, ");
    }
  }
  gs_set_threads(1);
}

// A list drawn from a texture, then (in a new epoch) a sprite from another texture that draws
// nothing, then the same registers and texture again: the second list reads the first texture (a
// part of it not yet decoded), so new texels loaded into it while the list is queued come after
// the list's drawing.
TEST(GsWorkers, AListAfterAPrimitiveOfAnotherTextureWaitsForLoadsIntoItsOwn) {
  std::vector<u8> first;
  for (u32 n : {1u, 3u}) {
    Rng r{5};
    textured_lists(n, r);
    const u64 own = gs_tex0(kTex, 1, GS_PSMCT32, 6, 6, 0, 0), other = gs_tex0(kTex + 8 * 32, 1, GS_PSMCT32, 6, 6, 0, 0);
    auto list = [&](u32 texel) {
      gs_write_reg(GS_PRIM, GS_PRIM_TRIANGLE | GsPrim::tme | GsPrim::fst);
      gs_write_reg(GS_UV, gs_uv(texel * 16, texel * 16));
      const u32 count = 3 * 40;
      const std::vector<u64> q = small_triangles(r, count);
      gs_write_packed_vertices(reinterpret_cast<const u8*>(q.data()), count);
    };
    list(3);
    gs_finish();
    gs_write_reg(GS_TEX0_1, other);
    gs_write_reg(GS_PRIM, GS_PRIM_SPRITE | GsPrim::tme | GsPrim::fst);
    gs_write_reg(GS_UV, gs_uv(0, 0));
    gs_write_reg(GS_XYZ2, gs_xyz((2048 + 600) * 16, 2048 * 16, 0));  // right of the scissor
    gs_write_reg(GS_UV, gs_uv(256, 256));
    gs_write_reg(GS_XYZ2, gs_xyz((2048 + 616) * 16, 2048 * 16 + 256, 0));
    gs_write_reg(GS_TEX0_1, own);
    list(40);
    std::vector<u32> texels(64 * 64);
    for (u32& t : texels) t = r.next() | 0xFF000000u;
    upload(GS_PSMCT32, kTex, 1, 0, 0, 64, 64, texels.data(), texels.size() * 4);
    gs_finish();
    expect_as_on_one_thread(first, n, "");
  }
  gs_set_threads(1);
}

// A triangle of a list in the same page and band as the last of a list before a wait, with much
// for that band to draw first, then a sprite of another band drawn from that page as a texture: the
// new epoch knows nothing of the old one's pages, so the triangle claims its page again and the
// sprite waits for it, as one thread draws them in turn.
TEST(GsWorkers, AListInThePagesOfOneBeforeAWaitClaimsThemAgain) {
  std::vector<u8> first;
  for (u32 n : {1u, 4u}) {
    Rng r{21};
    textured_lists(n, r);
    auto triangle = [&](f32 x, f32 y) {
      gs_write_reg(GS_PRIM, GS_PRIM_TRIANGLE);
      std::vector<u64> q;
      const f32 corners[3][2] = {{x, y}, {x + 36, y}, {x, y + 20}};
      for (const auto& c : corners) packed_vertex(q, r, c[0], c[1], 0, 0, 1, false);
      gs_write_packed_vertices(reinterpret_cast<const u8*>(q.data()), 3);
    };
    triangle(4, 4);  // in the first page of the frame (rows 0-31, columns 0-63), the first band
    gs_finish();
    // Sprites over the rest of the first band's rows.
    gs_write_reg(GS_PRIM, GS_PRIM_SPRITE);
    for (u32 i = 0; i < 40; ++i) {
      gs_write_reg(GS_RGBAQ, gs_rgbaq(r.below(256), r.below(256), r.below(256), 0x80));
      gs_write_reg(GS_XYZ2, xyz(64, 32, 0));
      gs_write_reg(GS_XYZ2, xyz(kFrameW, 100, 0));
    }
    triangle(8, 8);
    // The first page as a texture, onto rows of the last band.
    gs_write_reg(GS_TEX0_1, gs_tex0(0, kFrameW / 64, GS_PSMCT32, 6, 5, 0, 1));
    gs_write_reg(GS_PRIM, GS_PRIM_SPRITE | GsPrim::tme | GsPrim::fst);
    gs_write_reg(GS_UV, gs_uv(0, 0));
    gs_write_reg(GS_XYZ2, xyz(0, 400, 0));
    gs_write_reg(GS_UV, gs_uv(64 * 16, 32 * 16));
    gs_write_reg(GS_XYZ2, xyz(64, 432, 0));
    gs_finish();
    expect_as_on_one_thread(first, n, "");
  }
  gs_set_threads(1);
}

// The default count leaves the driving thread a core of its own: one worker fewer than the cores the
// process may use (so one or two cores draw on one thread), at most eight.
TEST(GsWorkers, DefaultThreadsLeaveTheDrivingThreadACore) {
  cpu_set_t all;
  CPU_ZERO(&all);
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  std::vector<int> cpus;
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &all)) cpus.push_back(c);
  ASSERT_FALSE(cpus.empty());
  for (size_t k = 1; k <= cpus.size() && k <= 10; ++k) {
    cpu_set_t some;
    CPU_ZERO(&some);
    for (size_t i = 0; i < k; ++i) CPU_SET(cpus[i], &some);
    ASSERT_EQ(sched_setaffinity(0, sizeof some, &some), 0);
    const u32 want = k <= 2 ? 1 : k - 1 > 8 ? 8 : u32(k - 1);
    EXPECT_EQ(gs_default_threads(), want) << k << " cores";
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
  gs_set_threads(1);
}

}  // namespace

// The boxes the recording works out for a list's triangles, eight at a time in AVX2 and one at a
// time, against cases whose answer is known: a triangle cut to the scissor, one with nothing left
// inside it, one of no area, one between two pixel columns, one not flagged, and one whose area
// (2^32 units) vanishes in 32-bit products. Then both ways against each other over random lists,
// and the same lists as the packet's quadwords the intake hands on.
TEST(GsWorkers, ListBoxesKeepTheTrianglesThatMayFillAPixel) {
  struct Case {
    s32 x[3], y[3];
    bool flagged;
    bool kept;
    s32 box[4];  // x0, y0, x1, y1, where kept
  };
  const s32 scissor[4] = {0, 0, 512, 448};
  const Case cases[] = {
      {{-160, 640, 160}, {16, 8, 9000}, true, true, {0, 1, 40, 448}},  // cut to the scissor
      {{8200, 8300, 8400}, {16, 32, 400}, true, false, {}},           // right of the scissor
      {{16, 160, 304}, {16, 160, 304}, true, false, {}},              // on a line
      {{17, 20, 31}, {16, 160, 64}, true, false, {}},                 // between two pixel columns
      {{16, 160, 40}, {16, 40, 160}, false, false, {}},               // not flagged
      {{-32768, 32768, -32768}, {-32768, -32768, 32768}, true, true, {0, 0, 512, 448}},
      {{1, 33, 17}, {1, 1, 33}, true, true, {1, 1, 3, 3}},
  };
  constexpr u32 n = std::size(cases);
  static_assert(n <= 8);
  gsi::Vertex v[3 * n];
  bool draw[3 * n] = {};
  for (u32 t = 0; t < n; ++t) {
    for (u32 k = 0; k < 3; ++k) v[3 * t + k].x = cases[t].x[k], v[3 * t + k].y = cases[t].y[k];
    draw[3 * t + 2] = cases[t].flagged;
  }
  auto check = [&](u32 kept, const s32* box, const char* how) {
    for (u32 t = 0; t < n; ++t) {
      ASSERT_EQ(kept >> t & 1, u32(cases[t].kept)) << how << ", case " << t;
      if (!cases[t].kept) continue;
      for (u32 e = 0; e < 4; ++e) EXPECT_EQ(box[8 * e + t], cases[t].box[e]) << how << ", case " << t << ", edge " << e;
    }
    EXPECT_EQ(kept >> n, 0u) << how;
  };
  s32 box[32];
  check(gsi::list_boxes(v, draw, n, scissor, box), box, "one at a time");
#if GS_WIDE_SPANS
  if (!gsi::cpu_has_avx2()) return;
  check(gsi::list_boxes_8(v, draw, n, scissor, box), box, "eight at a time");
  // Random lists: small triangles about pixel edges, large ones, flat ones, and lists shorter
  // than eight.
  Rng r{12345};
  for (u32 list = 0; list < 4000; ++list) {
    const u32 m = 1 + r.below(8);
    gsi::Vertex w[24];
    bool flags[24] = {};
    const s32 reach = r.pick({48, 400, 16000, 131070});
    for (u32 t = 0; t < m; ++t) {
      const s32 cx = s32(r.below(9000)) - 500, cy = s32(r.below(8000)) - 500;
      for (u32 k = 0; k < 3; ++k) {
        w[3 * t + k].x = std::clamp(cx + s32(r.below(u32(reach))) - reach / 2, -65535, 65535);
        w[3 * t + k].y = std::clamp(cy + s32(r.below(u32(reach))) - reach / 2, -65535, 65535);
      }
      if (r.chance(15)) {  // the third corner on the line through the first two
        const s32 k = s32(r.below(5)) - 2;
        w[3 * t + 2].x = w[3 * t].x + k * (w[3 * t + 1].x - w[3 * t].x);
        w[3 * t + 2].y = w[3 * t].y + k * (w[3 * t + 1].y - w[3 * t].y);
      }
      flags[3 * t + 2] = !r.chance(10);
    }
    const s32 sc[4] = {s32(r.below(300)), s32(r.below(300)), 200 + s32(r.below(400)), 200 + s32(r.below(400))};
    s32 one[32], eight[32];
    const u32 a = gsi::list_boxes(w, flags, m, sc, one), b = gsi::list_boxes_8(w, flags, m, sc, eight);
    ASSERT_EQ(a, b) << "list " << list;
    for (u32 t = 0; t < m; ++t) {
      if (!(a >> t & 1)) continue;
      for (u32 e = 0; e < 4; ++e) ASSERT_EQ(one[8 * e + t], eight[8 * e + t]) << "list " << list << ", triangle " << t;
    }
    // The same triangles as PATH1 quadwords (16-bit positions less an offset, junk in the words'
    // upper halves, the ADC bit where not flagged), one at a time and eight at a time.
    const s32 ox = s32(r.below(65536)), oy = s32(r.below(65536));
    u32 q[8][3][12] = {};
    for (u32 t = 0; t < m; ++t)
      for (u32 k = 0; k < 3; ++k) {
        gsi::Vertex& c = w[3 * t + k];
        c.x = std::clamp(c.x, -ox, 65535 - ox);
        c.y = std::clamp(c.y, -oy, 65535 - oy);
        q[t][k][8] = u32(c.x + ox) | r.next() << 16;
        q[t][k][9] = u32(c.y + oy) | r.next() << 16;
        q[t][k][11] = (k < 2 || flags[3 * t + k]) && !r.chance(20) ? r.next() & ~0x8000u : r.next() | 0x8000u;
        if (k == 2) flags[3 * t + k] = !(q[t][k][11] & 0x8000u);
      }
    const u8* const qws = reinterpret_cast<const u8*>(q);
    const u32 c = gsi::list_boxes(w, flags, m, sc, one);
    s32 packed[32];
    ASSERT_EQ(gsi::list_boxes_packed(qws, m, ox, oy, sc, packed), c) << "list " << list;
    for (u32 t = 0; t < m; ++t)
      for (u32 e = 0; e < 4 && (c >> t & 1); ++e) ASSERT_EQ(packed[8 * e + t], one[8 * e + t]) << "list " << list;
    ASSERT_EQ(gsi::list_boxes_packed_8(qws, m, ox, oy, sc, packed), c) << "list " << list;
    for (u32 t = 0; t < m; ++t)
      for (u32 e = 0; e < 4 && (c >> t & 1); ++e) ASSERT_EQ(packed[8 * e + t], one[8 * e + t]) << "list " << list;
  }
#endif
}

// Where the recording places a list's triangles (their page columns, page rows and end bands, and
// whether one page of each buffer and one band hold them) and the cost each adds to its rows, one at
// a time and eight at a time, against cases whose answer is known: boxes inside one page, across a
// page column, across a band edge, across a page row of the taller depth pages but not of the frame's,
// across two stretches of cost rows, and on the last row. Then both ways against each other over
// random boxes.
TEST(GsWorkers, ListPlacesTellTrianglesOfTheSamePagesAndBands) {
  // Bands: rows 0-99, 100-199, then the rest; the table's three bytes past its rows as the
  // recording's.
  u8 band[2048 + 3] = {};
  for (u32 y = 0; y < 2048; ++y) band[y] = y < 100 ? 0 : y < 200 ? 1 : 2;
  struct Case {
    u32 fsh, zsh;
    s32 box[4];  // x0, y0, x1, y1
    u32 cols[2], rows[2], bands[2];
    bool small, small_depth;
    u32 cost;  // pixels + 128 | stretch << 16, or ~0u
  };
  const Case cases[] = {
      {5, 5, {0, 0, 64, 32}, {0, 0}, {0, 0}, {0, 0}, true, true, ~0u},                 // two stretches of rows
      {5, 5, {10, 16, 20, 32}, {0, 0}, {0, 0}, {0, 0}, true, true, (16 * 10 + 128) | 1u << 16},
      {5, 5, {60, 8, 70, 12}, {0, 1}, {0, 0}, {0, 0}, false, true, 4 * 10 + 128},        // two page columns
      {5, 5, {0, 96, 8, 104}, {0, 0}, {3, 3}, {0, 1}, false, true, (8 * 8 + 128) | 6u << 16},  // a band edge
      {6, 5, {0, 40, 8, 60}, {0, 0}, {1, 1}, {0, 0}, true, true, ~0u},                  // 64-row frame pages
      {6, 5, {0, 24, 8, 40}, {0, 0}, {0, 1}, {0, 0}, true, false, ~0u},                 // a depth page row crossed
      {5, 6, {0, 24, 8, 40}, {0, 0}, {0, 1}, {0, 0}, false, true, ~0u},                 // a frame page row crossed
      {5, 5, {2000, 2047, 2048, 2048}, {31, 31}, {63, 63}, {2, 2}, true, true, (48 + 128) | 127u << 16},
  };
  for (const Case& c : cases) {
    s32 box[32] = {};
    for (u32 e = 0; e < 4; ++e) box[8 * e] = c.box[e];
    const u32 want = c.cols[0] | c.cols[1] << 5 | c.rows[0] << 10 | c.rows[1] << 16 | c.bands[0] << 22 |
                     c.bands[1] << 25 | (c.small ? gsi::kPlaceSmall : 0) | (c.small_depth ? gsi::kPlaceSmallDepth : 0);
    u32 where[8], cost[8];
    gsi::list_places(box, c.fsh, c.zsh, band, where, cost);
    EXPECT_EQ(where[0], want) << "box " << c.box[0] << ", " << c.box[1] << ", one at a time";
    EXPECT_EQ(cost[0], c.cost) << "box " << c.box[0] << ", " << c.box[1] << ", one at a time";
#if GS_WIDE_SPANS
    if (!gsi::cpu_has_avx2()) continue;
    gsi::list_places_8(box, c.fsh, c.zsh, band, where, cost);
    EXPECT_EQ(where[0], want) << "box " << c.box[0] << ", " << c.box[1] << ", eight at a time";
    EXPECT_EQ(cost[0], c.cost) << "box " << c.box[0] << ", " << c.box[1] << ", eight at a time";
#endif
  }
#if GS_WIDE_SPANS
  if (!gsi::cpu_has_avx2()) return;
  Rng r{777};
  for (u32 y = 0; y < 2048; ++y) band[y] = u8(std::min(7u, y / 181));
  for (u32 round = 0; round < 4000; ++round) {
    s32 box[32];
    for (u32 t = 0; t < 8; ++t) {
      const s32 x0 = s32(r.below(2048)), y0 = s32(r.below(2048));
      const s32 reach = s32(r.pick({2, 20, 80, 600}));
      box[t] = x0;
      box[8 + t] = y0;
      box[16 + t] = std::min(2048, x0 + 1 + s32(r.below(u32(reach))));
      box[24 + t] = std::min(2048, y0 + 1 + s32(r.below(u32(reach))));
    }
    const u32 fsh = 5 + r.below(2), zsh = 5 + r.below(2);
    u32 w1[8], c1[8], w8[8], c8[8];
    gsi::list_places(box, fsh, zsh, band, w1, c1);
    gsi::list_places_8(box, fsh, zsh, band, w8, c8);
    for (u32 t = 0; t < 8; ++t) {
      ASSERT_EQ(w1[t], w8[t]) << "round " << round << ", box " << t;
      ASSERT_EQ(c1[t], c8[t]) << "round " << round << ", box " << t;
    }
  }
#endif
}
