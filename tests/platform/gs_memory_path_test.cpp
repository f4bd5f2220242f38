// Local memory's fast paths (textures decoded block by block and their tiles kept or dropped page by
// page, uploads, local copies and fills in a buffer's own layout) against the general path, which
// goes pixel by pixel through the per-pixel address functions: the same register and image stream run
// both ways over the same random memory must leave local memory identical, bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/gs_util.h"

using namespace gst;

namespace {

using Steps = std::function<void(Rng&)>;

// Runs steps over random memory (the same for both paths), the general path when reference is set.
std::vector<u8> run(u32 seed, bool reference, const Steps& steps) {
  gs_reset();
  gs_set_reference_path(reference);
  u8* m = gs_local_memory();
  Rng r{seed * 2654435761u + 7u};
  for (u32 i = 0; i < GS_LOCAL_MEMORY_SIZE; i += 4) {
    const u32 v = r.next();
    std::memcpy(m + i, &v, 4);
  }
  Rng sr{seed + 99u};
  steps(sr);
  gs_set_reference_path(false);
  return local_memory_copy();
}

::testing::AssertionResult same_both_ways(u32 seed, const Steps& steps) {
  const std::vector<u8> want = run(seed, true, steps), got = run(seed, false, steps);
  const size_t at = first_difference(want, got);
  if (at == want.size()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "local memory differs first at byte 0x" << std::hex << at;
}

// Random image data for a rectangle of a format (whole 64-bit words).
void random_upload(Rng& r, u32 psm, u32 bp, u32 bw, u32 x, u32 y, u32 w, u32 h) {
  std::vector<u8> data((size_t(w) * h * gs_psm_bits(psm) + 63) / 64 * 8);
  for (u8& b : data) b = u8(r.next());
  upload(psm, bp, bw, x, y, w, h, data.data(), data.size());
}

// A 256 x 192 32-bit frame at page fbp with the usual drawing offset, no depth.
void frame_setup(u32 fbp) {
  gs_write_reg(GS_FRAME_1, gs_frame(fbp, 4, GS_PSMCT32));
  gs_write_reg(GS_ZBUF_1, gs_zbuf(200, GS_PSMZ32, 1));
  gs_write_reg(GS_XYOFFSET_1, gs_xyoffset(2048 * 16, 2048 * 16));
  gs_write_reg(GS_SCISSOR_1, gs_scissor(0, kW - 1, 0, kH - 1));
  gs_write_reg(GS_TEST_1, gs_test(0, 1, 0, 0, 0, 0, 1, 1));
  gs_write_reg(GS_PRMODECONT, 1);
  gs_write_reg(GS_COLCLAMP, 1);
  gs_write_reg(GS_TEXA, gs_texa(0x40, 1, 0xC0));
}

// The frame covered by a decal sprite of the texture's texels from (u0, v0) on, repeating.
void draw_texture(u64 tex0, u32 u0, u32 v0) {
  gs_write_reg(GS_TEX0_1, tex0);
  gs_write_reg(GS_TEX1_1, 1);
  gs_write_reg(GS_CLAMP_1, gs_clamp(0, 0, 0, 0, 0, 0));
  gs_write_reg(GS_PRIM, GS_PRIM_SPRITE | GsPrim::tme | GsPrim::fst);
  gs_write_reg(GS_RGBAQ, gs_rgbaq(0x80, 0x80, 0x80, 0x80));
  gs_write_reg(GS_UV, uv(f32(u0), f32(v0)));
  gs_write_reg(GS_XYZ2, xyz(0, 0));
  gs_write_reg(GS_UV, uv(f32(u0 + kW), f32(v0 + kH)));
  gs_write_reg(GS_XYZ2, xyz(kW, kH));
}

void flat_sprite(u32 colour, f32 x0, f32 y0, f32 x1, f32 y1) {
  gs_write_reg(GS_PRIM, GS_PRIM_SPRITE);
  gs_write_reg(GS_RGBAQ, gs_rgbaq(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF, colour >> 24));
  gs_write_reg(GS_XYZ2, xyz(x0, y0));
  gs_write_reg(GS_XYZ2, xyz(x1, y1));
}

TEST(GsMemoryPath, TexturesDecodeAndFollowWritesLikeTheGeneralPath) {
  // Formats, sizes (whole blocks, part blocks, smaller than a block), bases inside a page, buffer
  // widths narrower than the texture, and a texture whose last rows wrap round the end of memory
  // onto the frame being drawn (only the wrapped tiles change under the drawing).
  struct Case {
    u32 psm, tw, th, tbp, tbw, fbp;
  };
  const Case cases[] = {
      {GS_PSMCT32, 9, 9, 12800, 8, 0},     {GS_PSMCT32, 6, 6, 2048 + 5, 1, 0}, {GS_PSMCT32, 6, 5, 2048, 3, 0},
      {GS_PSMCT32, 3, 2, 2048 + 31, 1, 0}, {GS_PSMCT32, 4, 4, 4000, 1, 0},     {GS_PSMT8, 7, 7, 4096, 2, 0},
      {GS_PSMT8, 4, 4, 4096 + 7, 2, 0},    {GS_PSMT8, 3, 3, 4096, 2, 0},       {GS_PSMT8, 8, 6, 4096 + 32, 4, 0},
      {GS_PSMT8, 6, 6, 4096, 1, 0},        {GS_PSMT8, 10, 10, 15000, 16, 8},   {GS_PSMT4, 7, 7, 4096, 2, 0},
      {GS_PSMT4, 5, 4, 4096 + 3, 2, 0},    {GS_PSMT4, 4, 4, 4096, 2, 0},       {GS_PSMT4, 6, 7, 4096 + 64, 1, 0},
      {GS_PSMCT16, 6, 6, 4096 + 9, 2, 0},  {GS_PSMT8H, 6, 6, 4096, 1, 0},
  };
  for (const Case& c : cases) {
    const bool indexed = c.psm == GS_PSMT8 || c.psm == GS_PSMT4 || c.psm == GS_PSMT8H;
    const u64 tex0 = gs_tex0(c.tbp, c.tbw, c.psm, c.tw, c.th, 1, 1, 3000, GS_PSMCT32, 0, 0, indexed ? 1 : 0);
    const u32 w = 1u << c.tw, h = 1u << c.th;
    const Steps steps = [&](Rng& r) {
      frame_setup(c.fbp);
      draw_texture(tex0, 0, 0);
      for (int step = 0; step < 9; ++step) {
        // A write somewhere in the texture (or beside it), then the texture drawn again.
        const u32 uw = 1 + r.below(std::min(w, 40u)), uh = 1 + r.below(std::min(h, 40u));
        const u32 ux = r.below(w), uy = r.below(h);
        if (step % 3 == 2)
          flat_sprite(r.next(), f32(r.below(kW)), f32(r.below(kH)), f32(r.below(kW) + 1), f32(r.below(kH) + 1));
        else if (step % 3 == 1)  // the first blocks of a page after the texture's first, where a
                                 // base inside a page spills
          random_upload(r, GS_PSMCT32, (c.tbp / 32 + 1 + r.below(2)) * 32, 1, 8 * r.below(3), 8 * r.below(2), 8, 8);
        else
          random_upload(r, c.psm, c.tbp, c.tbw, ux, uy, uw, uh);
        draw_texture(tex0, r.below(w), r.below(h));
      }
    };
    EXPECT_TRUE(same_both_ways(c.tbp + c.tw * 31 + c.psm, steps))
        << "format 0x" << std::hex << c.psm << std::dec << ", " << w << "x" << h << " at block " << c.tbp;
  }
}

TEST(GsMemoryPath, TexturesUploadedAgainLikeTheGeneralPath) {
  // 8- and 4-bit pictures uploaded again and again and drawn after each upload: the same bytes,
  // the same bytes but for one texel (anywhere, so in any block of a tile), two pictures taking
  // turns in the same memory under two palettes, the palette changed under the same bytes, and a
  // 32-bit upload over part of the picture. The cache keeps a tile's texels when its bytes come
  // back unchanged and must decode it again for any other.
  struct Case {
    u32 psm, tw, th, tbp, tbw;
  };
  const Case cases[] = {{GS_PSMT8, 7, 7, 4096, 2},      {GS_PSMT8, 8, 6, 4096 + 32, 4}, {GS_PSMT8, 6, 6, 4096 + 7, 1},
                        {GS_PSMT8, 5, 4, 4096, 2},      {GS_PSMT4, 7, 7, 4096, 2},      {GS_PSMT4, 6, 7, 4096 + 64, 1},
                        {GS_PSMT4, 7, 5, 4096 + 3, 2},  {GS_PSMT4, 4, 4, 4096, 2}};
  for (const Case& c : cases) {
    const u32 w = 1u << c.tw, h = 1u << c.th;
    const u64 tex_a = gs_tex0(c.tbp, c.tbw, c.psm, c.tw, c.th, 1, 1, 3000, GS_PSMCT32, 0, 0, 1);
    const u64 tex_b = gs_tex0(c.tbp, c.tbw, c.psm, c.tw, c.th, 1, 1, 3100, GS_PSMCT32, 0, 0, 1);
    const Steps steps = [&](Rng& r) {
      frame_setup(0);
      std::vector<u8> a((size_t(w) * h * gs_psm_bits(c.psm) + 7) / 8), b(a.size());
      for (u8& v : a) v = u8(r.next());
      for (u8& v : b) v = u8(r.next());
      upload(c.psm, c.tbp, c.tbw, 0, 0, w, h, a.data(), a.size());
      draw_texture(tex_a, 0, 0);
      bool showing_b = false;
      for (int step = 0; step < 24; ++step) {
        const u32 kind = r.below(10);
        if (kind < 3) {  // the same bytes
        } else if (kind < 6) {  // one texel changed
          (showing_b ? b : a)[r.below(u32(a.size()))] ^= u8(1u << r.below(8));
        } else if (kind < 8) {  // the other picture
          showing_b = !showing_b;
        } else if (kind < 9) {  // the palette of the picture shown changed
          random_upload(r, GS_PSMCT32, showing_b ? 3100 : 3000, 1, r.below(16), r.below(16), 1, 1);
        } else {  // part of the picture's memory written as 32-bit words
          random_upload(r, GS_PSMCT32, c.tbp, std::max(c.tbw, 1u), 8 * r.below(4), 2 * r.below(8), 8, 2);
          draw_texture(showing_b ? tex_b : tex_a, r.below(w), r.below(h));
          continue;
        }
        const std::vector<u8>& pic = showing_b ? b : a;
        upload(c.psm, c.tbp, c.tbw, 0, 0, w, h, pic.data(), pic.size());
        draw_texture(showing_b ? tex_b : tex_a, r.below(w), r.below(h));
      }
    };
    EXPECT_TRUE(same_both_ways(c.tbp + c.tw * 17 + c.psm, steps))
        << "format 0x" << std::hex << c.psm << std::dec << ", " << w << "x" << h << " at block " << c.tbp;
  }
}

TEST(GsMemoryPath, FillsLikeTheGeneralPath) {
  // Flat sprites drawn as fills: the camera clear's strips, whole pages, odd rectangles, each
  // frame and depth format, a frame mask that keeps bits, 24-bit depth keeping its upper byte,
  // bases inside a page, and a buffer whose last pages run past the end of memory.
  struct Case {
    u32 fbp, fbw, fpsm, fmask, zbp, zpsm, zmsk;
  };
  const Case cases[] = {
      {0, 8, GS_PSMCT32, 0, 224, GS_PSMZ16S, 0},  {0, 8, GS_PSMCT32, 0xFFFFFFFFu, 224, GS_PSMZ24, 0},
      {5, 4, GS_PSMCT24, 0, 300, GS_PSMZ32, 0},   {0, 6, GS_PSMCT16, 0x80F8F8F8u, 260, GS_PSMZ16, 0},
      {10, 3, GS_PSMCT16S, 0, 140, GS_PSMZ24, 1}, {500, 8, GS_PSMCT32, 0x00FF00FFu, 100, GS_PSMZ16S, 0},
      {0, 5, GS_PSMZ32, 0, 300, GS_PSMZ16, 0},
  };
  for (const Case& c : cases) {
    const Steps steps = [&](Rng& r) {
      gs_write_reg(GS_FRAME_1, gs_frame(c.fbp, c.fbw, c.fpsm, c.fmask));
      gs_write_reg(GS_ZBUF_1, gs_zbuf(c.zbp, c.zpsm, c.zmsk));
      gs_write_reg(GS_XYOFFSET_1, gs_xyoffset(2048 * 16, 2048 * 16));
      gs_write_reg(GS_SCISSOR_1, gs_scissor(0, c.fbw * 64 - 1, 0, 447));
      gs_write_reg(GS_TEST_1, gs_test(0, 1, 0, 0, 0, 0, 1, 1));
      gs_write_reg(GS_PRMODECONT, 1);
      gs_write_reg(GS_COLCLAMP, 1);
      for (u32 x = 0; x < c.fbw * 64; x += 32) flat_sprite(r.next(), f32(x), 0, f32(x + 32), 448);
      for (int i = 0; i < 12; ++i) {
        const u32 x = r.below(c.fbw * 64), y = r.below(448);
        const u32 w = i % 3 ? 1 + r.below(140) : 64 * (1 + r.below(3)),
                  h = i % 3 ? 1 + r.below(90) : 32 * (1 + r.below(3));
        gs_write_reg(GS_PRIM, GS_PRIM_SPRITE);
        gs_write_reg(GS_RGBAQ, gs_rgbaq(r.below(256), r.below(256), r.below(256), r.below(256)));
        gs_write_reg(GS_XYZ2, xyz(f32(i % 3 ? x : x & ~63u), f32(i % 3 ? y : y & ~31u), r.next()));
        gs_write_reg(GS_XYZ2, xyz(f32((i % 3 ? x : x & ~63u) + w), f32((i % 3 ? y : y & ~31u) + h), r.next()));
      }
    };
    EXPECT_TRUE(same_both_ways(c.fbp * 3 + c.zbp, steps))
        << "frame 0x" << std::hex << c.fpsm << " at page " << std::dec << c.fbp << ", depth 0x" << std::hex << c.zpsm;
  }
}

TEST(GsMemoryPath, RepeatedClearsLikeTheGeneralPath) {
  // A frame and depth buffer cleared again and again (a clear finds pages still holding its value
  // and leaves them), with every kind of write between two clears: primitives drawn over part of
  // them, uploads (one arriving in pieces around a clear), local copies, a clear of the same memory
  // in another format or with another value, a clear that does not cover whole pages, and memory
  // written through the pointer the GS hands out.
  struct Case {
    u32 fbp, fpsm, zbp, zpsm;
  };
  const Case cases[] = {{0, GS_PSMCT32, 224, GS_PSMZ16S},
                        {0, GS_PSMCT16, 224, GS_PSMZ32},
                        {3, GS_PSMCT32, 227, GS_PSMZ16},
                        {96, GS_PSMCT16S, 300, GS_PSMZ24}};
  for (const Case& c : cases) {
    const Steps steps = [&](Rng& r) {
      gs_write_reg(GS_FRAME_1, gs_frame(c.fbp, 4, c.fpsm));
      gs_write_reg(GS_ZBUF_1, gs_zbuf(c.zbp, c.zpsm, 0));
      gs_write_reg(GS_XYOFFSET_1, gs_xyoffset(2048 * 16, 2048 * 16));
      gs_write_reg(GS_SCISSOR_1, gs_scissor(0, 255, 0, 191));
      gs_write_reg(GS_PRMODECONT, 1);
      gs_write_reg(GS_COLCLAMP, 1);
      // Mostly the same values, as a program clears: a page written between two clears and left
      // as it was would stay wrong to the end.
      auto colour = [&] { return r.chance(85) ? 0u : r.chance(50) ? 0x80000000u : 0x00204060u; };
      auto depth = [&] { return r.chance(85) ? 0u : 0x1234u; };
      auto clear = [&](u32 colour, u32 depth) {
        gs_write_reg(GS_TEST_1, gs_test(0, 1, 0, 0, 0, 0, 1, 1));
        gs_write_reg(GS_PRIM, GS_PRIM_SPRITE);
        gs_write_reg(GS_RGBAQ, gs_rgbaq(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF, colour >> 24));
        for (u32 x = 0; x < 256; x += 32) {
          gs_write_reg(GS_XYZ2, xyz(f32(x), 0, depth));
          gs_write_reg(GS_XYZ2, xyz(f32(x + 32), 192, depth));
        }
      };
      std::vector<u64> piece;
      for (int round = 0; round < 40; ++round) {
        clear(colour(), depth());
        switch (r.below(9)) {
          case 0: {  // a triangle drawn with a depth test, over part of the buffers
            gs_write_reg(GS_TEST_1, gs_test(0, 1, 0, 0, 0, 0, 1, 2));
            gs_write_reg(GS_PRIM, GS_PRIM_TRIANGLE);
            gs_write_reg(GS_RGBAQ, gs_rgbaq(r.below(256), r.below(256), r.below(256), 0x80));
            for (int k = 0; k < 3; ++k) gs_write_reg(GS_XYZ2, xyz(f32(r.below(256)), f32(r.below(192)), 0x8000 + r.below(256)));
            break;
          }
          case 1:  // a small sprite
            flat_sprite(r.next(), f32(r.below(250)), f32(r.below(190)), f32(r.below(250) + 2), f32(r.below(190) + 2));
            break;
          case 2:  // an upload into the frame or the depth buffer
            if (r.chance(50))
              random_upload(r, c.fpsm, c.fbp * 32, 4, r.below(200), r.below(150), 1 + r.below(50), 1 + r.below(40));
            else
              random_upload(r, c.zpsm, c.zbp * 32, 4, r.below(200), r.below(150), 1 + r.below(50), 1 + r.below(40));
            break;
          case 3: {  // an upload into the depth buffer arriving in two pieces with a clear between
            gs_write_reg(GS_BITBLTBUF, gs_bitbltbuf(0, 0, 0, c.zbp * 32, 4, GS_PSMCT32));
            gs_write_reg(GS_TRXPOS, gs_trxpos(0, 0, 0, 0));
            gs_write_reg(GS_TRXREG, gs_trxreg(256, 96));
            gs_write_reg(GS_TRXDIR, gs_trxdir(GS_XDIR_HOST_TO_LOCAL));
            piece.assign(256 * 96 / 2, 0);
            for (u64& d : piece) d = u64(r.next()) << 32 | r.next();
            const u32 half = u32(piece.size() / 2) - 40;
            gs_write_image(piece.data(), half);
            clear(colour(), depth());
            gs_write_image(piece.data() + half, u32(piece.size()) - half);
            break;
          }
          case 4: {  // a local copy into the frame
            gs_write_reg(GS_BITBLTBUF, gs_bitbltbuf(4000, 2, GS_PSMCT32, c.fbp * 32, 4, GS_PSMCT32));
            gs_write_reg(GS_TRXPOS, gs_trxpos(0, 0, 8 * r.below(20), 8 * r.below(20)));
            gs_write_reg(GS_TRXREG, gs_trxreg(8 + 8 * r.below(8), 8 + 8 * r.below(8)));
            gs_write_reg(GS_TRXDIR, gs_trxdir(GS_XDIR_LOCAL_TO_LOCAL));
            break;
          }
          case 5: {  // the depth buffer's memory cleared as a frame of another format and value
            gs_write_reg(GS_FRAME_1, gs_frame(c.zbp, 4, r.chance(50) ? GS_PSMCT32 : GS_PSMCT16));
            gs_write_reg(GS_ZBUF_1, gs_zbuf(c.zbp, c.zpsm, 1));
            clear(r.chance(50) ? 0 : 0x00000101u, 0);
            gs_write_reg(GS_FRAME_1, gs_frame(c.fbp, 4, c.fpsm));
            gs_write_reg(GS_ZBUF_1, gs_zbuf(c.zbp, c.zpsm, 0));
            break;
          }
          case 6:  // a clear of part of the frame, not whole pages
            gs_write_reg(GS_TEST_1, gs_test(0, 1, 0, 0, 0, 0, 1, 1));
            flat_sprite(0, f32(r.below(64)), f32(r.below(32)), f32(100 + r.below(100)), f32(60 + r.below(100)));
            break;
          case 7: {  // memory written behind the GS's back
            u8* m = gs_local_memory();
            const u32 at = (c.zbp + r.below(4)) * 8192 + r.below(8192 - 64);
            for (u32 i = 0; i < 64; ++i) m[at + i] = u8(r.next());
            break;
          }
          default: break;  // nothing: the next clear finds every page as it left it
        }
      }
      clear(0, 0);
    };
    EXPECT_TRUE(same_both_ways(c.fbp * 7 + c.zbp, steps))
        << "frame 0x" << std::hex << c.fpsm << " at page " << std::dec << c.fbp << ", depth 0x" << std::hex << c.zpsm;
  }
}

TEST(GsMemoryPath, UploadsLikeTheGeneralPath) {
  // Every format, odd sizes and offsets, a base inside a page, rows wrapping at x 2048, a half
  // buffer width for the 8-bit formats, rows wider than the buffer, and the data arriving in pieces
  // of odd lengths, some of them many rows long.
  const u32 formats[] = {GS_PSMCT32, GS_PSMCT24, GS_PSMCT16, GS_PSMCT16S, GS_PSMZ32, GS_PSMZ16,
                         GS_PSMZ16S, GS_PSMT8,   GS_PSMT8H,  GS_PSMT4,    GS_PSMT4HH};
  struct Rect {
    u32 bp, bw, x, y, w, h;
  };
  const Rect rects[] = {{0, 8, 0, 0, 512, 64},       {4096 + 7, 3, 5, 3, 133, 37}, {2048, 2, 1, 62, 16, 9},
                        {8192, 4, 2040, 100, 20, 3}, {31, 1, 0, 0, 64, 70},        {6000, 5, 17, 1, 1, 40},
                        {40, 2, 8, 5, 120, 12},      {50, 1, 0, 31, 256, 9}};
  for (u32 psm : formats)
    for (const Rect& q : rects) {
      const Steps steps = [&](Rng& r) {
        gs_write_reg(GS_BITBLTBUF, gs_bitbltbuf(0, 0, 0, q.bp, q.bw, psm));
        gs_write_reg(GS_TRXPOS, gs_trxpos(0, 0, q.x, q.y));
        gs_write_reg(GS_TRXREG, gs_trxreg(q.w, q.h));
        gs_write_reg(GS_TRXDIR, gs_trxdir(GS_XDIR_HOST_TO_LOCAL));
        std::vector<u64> data((size_t(q.w) * q.h * gs_psm_bits(psm) + 63) / 64);
        for (u64& d : data) d = u64(r.next()) << 32 | r.next();
        for (size_t at = 0; at < data.size();) {
          const size_t n = std::min<size_t>(data.size() - at, 1 + r.below(r.below(2) ? 300 : 5000));
          gs_write_image(data.data() + at, u32(n));
          at += n;
        }
      };
      EXPECT_TRUE(same_both_ways(psm * 31 + q.x, steps))
          << "format 0x" << std::hex << psm << std::dec << ", " << q.w << "x" << q.h << " at " << q.x << "," << q.y;
    }
}

TEST(GsMemoryPath, LocalCopiesLikeTheGeneralPath) {
  // Whole pages (a whole buffer width, part of one, a base inside a page), blocks around them,
  // rectangles that sit alike in their blocks but not in their pages, odd sizes and offsets, formats
  // that go pixel by pixel, and overlapping rectangles in each direction.
  struct Case {
    u32 spsm, sbp, sbw, sx, sy, dpsm, dbp, dbw, dx, dy, w, h, dir;
  };
  const Case cases[] = {
      {GS_PSMCT32, 0, 8, 0, 0, GS_PSMCT32, 12800, 8, 0, 0, 512, 448, 0},
      {GS_PSMCT32, 3584, 8, 0, 0, GS_PSMCT32, 12800, 8, 0, 0, 512, 448, 0},
      {GS_PSMCT32, 0, 8, 40, 20, GS_PSMCT32, 6000, 7, 104, 52, 300, 170, 0},
      {GS_PSMCT32, 5, 4, 64, 32, GS_PSMCT32, 4096 + 9, 5, 0, 0, 192, 96, 0},
      {GS_PSMCT32, 0, 4, 8, 8, GS_PSMCT32, 4096, 4, 16, 40, 200, 100, 0},
      {GS_PSMCT32, 0, 4, 3, 1, GS_PSMCT32, 4096, 4, 11, 9, 129, 67, 0},
      {GS_PSMCT32, 0, 4, 0, 0, GS_PSMCT32, 32, 4, 0, 0, 256, 64, 0},
      {GS_PSMCT32, 0, 4, 0, 0, GS_PSMCT32, 0, 4, 8, 8, 128, 64, 3},
      {GS_PSMCT16, 0, 4, 5, 3, GS_PSMCT16S, 4096, 2, 7, 1, 99, 45, 0},
      {GS_PSMT8, 0, 4, 16, 16, GS_PSMT8, 4096, 4, 32, 0, 130, 70, 0},
      {GS_PSMT4, 0, 4, 0, 0, GS_PSMT4, 4096, 2, 32, 16, 128, 64, 0},
      {GS_PSMZ16S, 0, 8, 0, 0, GS_PSMZ16S, 7168, 8, 0, 0, 512, 448, 0},
  };
  for (const Case& c : cases) {
    const Steps steps = [&](Rng&) {
      gs_write_reg(GS_BITBLTBUF, gs_bitbltbuf(c.sbp, c.sbw, c.spsm, c.dbp, c.dbw, c.dpsm));
      gs_write_reg(GS_TRXPOS, gs_trxpos(c.sx, c.sy, c.dx, c.dy, c.dir));
      gs_write_reg(GS_TRXREG, gs_trxreg(c.w, c.h));
      gs_write_reg(GS_TRXDIR, gs_trxdir(GS_XDIR_LOCAL_TO_LOCAL));
    };
    EXPECT_TRUE(same_both_ways(c.dbp + c.dx, steps))
        << "copy of " << c.w << "x" << c.h << " to block " << c.dbp << " at " << c.dx << "," << c.dy;
  }
}

}  // namespace
