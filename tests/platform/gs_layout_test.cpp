// Pixel storage formats: where the texels of each format land in local memory, checked against the
// published block and column arrangement, and how the formats see one another's data.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "platform/gs/gs.h"
#include "platform/gs/gs_memory.h"
#include "platform/gs_util.h"

using namespace gst;

namespace {

// The arrangements as printed in the hardware documentation: block numbers in a page, row by row.
const u8 kRefBlock32[4][8] = {{0, 1, 4, 5, 16, 17, 20, 21}, {2, 3, 6, 7, 18, 19, 22, 23},
                              {8, 9, 12, 13, 24, 25, 28, 29}, {10, 11, 14, 15, 26, 27, 30, 31}};
const u8 kRefBlockZ32[4][8] = {{24, 25, 28, 29, 8, 9, 12, 13}, {26, 27, 30, 31, 10, 11, 14, 15},
                               {16, 17, 20, 21, 0, 1, 4, 5}, {18, 19, 22, 23, 2, 3, 6, 7}};
const u8 kRefBlock16[8][4] = {{0, 2, 8, 10}, {1, 3, 9, 11}, {4, 6, 12, 14}, {5, 7, 13, 15},
                              {16, 18, 24, 26}, {17, 19, 25, 27}, {20, 22, 28, 30}, {21, 23, 29, 31}};
const u8 kRefBlock16S[8][4] = {{0, 2, 16, 18}, {1, 3, 17, 19}, {8, 10, 24, 26}, {9, 11, 25, 27},
                               {4, 6, 20, 22}, {5, 7, 21, 23}, {12, 14, 28, 30}, {13, 15, 29, 31}};
const u8 kRefBlockZ16[8][4] = {{24, 26, 16, 18}, {25, 27, 17, 19}, {28, 30, 20, 22}, {29, 31, 21, 23},
                               {8, 10, 0, 2}, {9, 11, 1, 3}, {12, 14, 4, 6}, {13, 15, 5, 7}};
const u8 kRefBlockZ16S[8][4] = {{24, 26, 8, 10}, {25, 27, 9, 11}, {16, 18, 0, 2}, {17, 19, 1, 3},
                                {28, 30, 12, 14}, {29, 31, 13, 15}, {20, 22, 4, 6}, {21, 23, 5, 7}};
// A 32-bit column (8 x 2 pixels): word of each pixel.
const u8 kRefCol32[2][8] = {{0, 1, 4, 5, 8, 9, 12, 13}, {2, 3, 6, 7, 10, 11, 14, 15}};
// A 16-bit column (16 x 2 pixels): 16-bit unit of each pixel.
const u8 kRefCol16[2][16] = {{0, 2, 8, 10, 16, 18, 24, 26, 1, 3, 9, 11, 17, 19, 25, 27},
                             {4, 6, 12, 14, 20, 22, 28, 30, 5, 7, 13, 15, 21, 23, 29, 31}};
// The first (even) 8-bit column (16 x 4 pixels): byte of each pixel.
const u8 kRefCol8[4][16] = {{0, 4, 16, 20, 32, 36, 48, 52, 2, 6, 18, 22, 34, 38, 50, 54},
                            {8, 12, 24, 28, 40, 44, 56, 60, 10, 14, 26, 30, 42, 46, 58, 62},
                            {33, 37, 49, 53, 1, 5, 17, 21, 35, 39, 51, 55, 3, 7, 19, 23},
                            {41, 45, 57, 61, 9, 13, 25, 29, 43, 47, 59, 63, 11, 15, 27, 31}};

u32 ref32(const u8 (*blk)[8], u32 bw, u32 x, u32 y) {
  u32 page = (y / 32) * bw + x / 64;
  u32 block = blk[(y % 32) / 8][(x % 64) / 8];
  return page * 2048 + block * 64 + ((y % 8) / 2) * 16 + kRefCol32[y % 2][x % 8];
}
u32 ref16(const u8 (*blk)[4], u32 bw, u32 x, u32 y) {
  u32 page = (y / 64) * bw + x / 64;
  u32 block = blk[(y % 64) / 8][(x % 64) / 16];
  return page * 4096 + block * 128 + ((y % 8) / 2) * 32 + kRefCol16[y % 2][x % 16];
}
// 8-bit: even columns as printed; in odd columns the two halves of every run of 8 pixels trade
// places (the mirrored diagram of the manual).
u32 ref8(u32 bw, u32 x, u32 y) {
  u32 page = (y / 64) * (bw / 2) + x / 128;
  u32 block = kRefBlock32[(y % 64) / 16][(x % 128) / 16];
  u32 col = (y % 16) / 4, bx = x % 16, by = y % 4;
  u32 b = col % 2 == 0 ? kRefCol8[by][bx] : kRefCol8[by][((bx + 4) & 7) | (bx & 8)];
  return page * 8192 + block * 256 + col * 64 + b;
}

TEST(GsLayout, ThirtyTwoAndSixteenBitFormatsFollowThePublishedArrangement) {
  struct Case {
    u32 psm;
    u32 (*addr)(u32, u32, u32, u32);
  };
  for (u32 bw : {1u, 4u, 10u}) {
    for (u32 y = 0; y < 130; ++y)
      for (u32 x = 0; x < bw * 64; ++x) {
        ASSERT_EQ(gs_addr_psmct32(0, bw, x, y), ref32(kRefBlock32, bw, x, y)) << x << "," << y;
        ASSERT_EQ(gs_addr_psmz32(0, bw, x, y), ref32(kRefBlockZ32, bw, x, y)) << x << "," << y;
        ASSERT_EQ(gs_addr_psmct16(0, bw, x, y), ref16(kRefBlock16, bw, x, y)) << x << "," << y;
        ASSERT_EQ(gs_addr_psmct16s(0, bw, x, y), ref16(kRefBlock16S, bw, x, y)) << x << "," << y;
        ASSERT_EQ(gs_addr_psmz16(0, bw, x, y), ref16(kRefBlockZ16, bw, x, y)) << x << "," << y;
        ASSERT_EQ(gs_addr_psmz16s(0, bw, x, y), ref16(kRefBlockZ16S, bw, x, y)) << x << "," << y;
      }
  }
  // A base pointer counts in blocks: block 5 starts 5 x 64 words further on.
  EXPECT_EQ(gs_addr_psmct32(5, 1, 0, 0), 5u * 64);
  EXPECT_EQ(gs_addr_psmct16(5, 1, 0, 0), 5u * 128);
  EXPECT_EQ(gs_addr_psmt8(5, 2, 0, 0), 5u * 256);
  EXPECT_EQ(gs_addr_psmt4(5, 2, 0, 0), 5u * 512);
}

TEST(GsLayout, EightBitColumnsFollowThePublishedArrangement) {
  for (u32 bw : {2u, 4u})
    for (u32 y = 0; y < 128; ++y)
      for (u32 x = 0; x < bw * 64; ++x) ASSERT_EQ(gs_addr_psmt8(0, bw, x, y), ref8(bw, x, y)) << x << "," << y;
}

// 8-bit texels sent as a 32-bit image of half the width and height: the well-known reorder that
// texture tools apply (byte (x, y) of the 8-bit image comes from 32-bit pixel (X, Y), byte k).
void t8_as_ct32(u32 x, u32 y, u32* X, u32* Y, u32* k) {
  u32 swap = ((y + 2) >> 2) & 1 ? 4 : 0;
  *X = (x & ~15u) / 2 + ((x + swap) & 7);
  *Y = (y & ~15u) / 2 + (((y & ~3u) >> 1) + (y & 1)) % 8;
  *k = ((y >> 1) & 1) + ((x >> 2) & 2);
}
// 4-bit texels sent as a 16-bit image of half the width and height.
void t4_as_ct16(u32 x, u32 y, u32* X, u32* Y, u32* k) {
  u32 swap = ((y + 2) >> 2) & 1 ? 4 : 0;
  *X = (x & ~31u) / 2 + ((x + swap) & 7) + 8 * ((x >> 4) & 1);
  *Y = (y & ~15u) / 2 + 2 * ((y & 15) >> 2) + (y & 1);
  *k = 2 * ((x >> 3) & 1) + ((y >> 1) & 1);  // nibble inside the 16-bit pixel
}

TEST(GsLayout, EightBitTexelsSeenThroughThirtyTwoBits) {
  gs_reset();
  const u32 W = 256, H = 128, bw = W / 64;
  std::vector<u8> img(W * H);
  std::mt19937 rng(7);
  for (auto& b : img) b = u8(rng());
  upload(GS_PSMT8, 64, bw, 0, 0, W, H, img.data(), img.size());
  // The same memory as a 32-bit image of half the size (its buffer width halves too).
  std::vector<u8> raw = download(GS_PSMCT32, 64, bw / 2, 0, 0, W / 2, H / 2);
  for (u32 y = 0; y < H; ++y)
    for (u32 x = 0; x < W; ++x) {
      u32 X, Y, k;
      t8_as_ct32(x, y, &X, &Y, &k);
      ASSERT_EQ(raw[(Y * (W / 2) + X) * 4 + k], img[y * W + x]) << x << "," << y;
    }
}

TEST(GsLayout, FourBitTexelsSeenThroughSixteenBits) {
  gs_reset();
  const u32 W = 256, H = 256, bw = W / 64;
  std::vector<u8> nib(W * H);
  std::mt19937 rng(9);
  for (auto& b : nib) b = u8(rng() & 15);
  std::vector<u8> packed(W * H / 2);
  for (u32 i = 0; i < W * H; i += 2) packed[i / 2] = u8(nib[i] | nib[i + 1] << 4);
  upload(GS_PSMT4, 128, bw, 0, 0, W, H, packed.data(), packed.size());
  std::vector<u8> raw = download(GS_PSMCT16, 128, bw / 2, 0, 0, W / 2, H / 2);
  for (u32 y = 0; y < H; ++y)
    for (u32 x = 0; x < W; ++x) {
      u32 X, Y, k;
      t4_as_ct16(x, y, &X, &Y, &k);
      u32 px = raw[(Y * (W / 2) + X) * 2] | raw[(Y * (W / 2) + X) * 2 + 1] << 8;
      ASSERT_EQ((px >> (4 * k)) & 15, nib[y * W + x]) << x << "," << y;
    }
}

TEST(GsLayout, UpperBitFormatsShareThirtyTwoBitWords) {
  gs_reset();
  const u32 W = 64, H = 32;
  std::vector<u32> base(W * H);
  for (u32 i = 0; i < W * H; ++i) base[i] = 0x00A0B0C0u + i;
  upload(GS_PSMCT24, 0, 1, 0, 0, W, H, nullptr, 0);  // started and left empty: must write nothing
  // 24-bit colours go in as 3 bytes per pixel and keep the upper byte of each word.
  upload(GS_PSMCT32, 0, 1, 0, 0, W, H, std::vector<u32>(W * H, 0x7F000000u).data(), W * H * 4);
  std::vector<u8> rgb(W * H * 3);
  for (u32 i = 0; i < W * H; ++i) std::memcpy(&rgb[i * 3], &base[i], 3);
  upload(GS_PSMCT24, 0, 1, 0, 0, W, H, rgb.data(), rgb.size());
  std::vector<u8> t8h(W * H), t4(W * H / 2);
  for (u32 i = 0; i < W * H; ++i) t8h[i] = u8(i * 7);
  upload(GS_PSMT8H, 0, 1, 0, 0, W, H, t8h.data(), t8h.size());
  for (u32 i = 0; i < W * H; i += 2) t4[i / 2] = u8((i % 15) | ((i + 1) % 15) << 4);
  upload(GS_PSMT4HL, 0, 1, 0, 0, W, H, t4.data(), t4.size());
  std::vector<u8> out = download(GS_PSMCT32, 0, 1, 0, 0, W, H);
  for (u32 i = 0; i < W * H; ++i) {
    u32 w;
    std::memcpy(&w, &out[i * 4], 4);
    ASSERT_EQ(w & 0xFFFFFF, base[i] & 0xFFFFFF) << i;
    ASSERT_EQ(w >> 28, u32(t8h[i] >> 4)) << i;
    ASSERT_EQ((w >> 24) & 15, i % 15) << i;
  }
  // T4HH replaces the top nibble only.
  std::vector<u8> hh(W * H / 2, 0x55);
  upload(GS_PSMT4HH, 0, 1, 0, 0, W, H, hh.data(), hh.size());
  out = download(GS_PSMCT32, 0, 1, 0, 0, W, H);
  for (u32 i = 0; i < W * H; ++i) {
    u32 w;
    std::memcpy(&w, &out[i * 4], 4);
    ASSERT_EQ(w >> 24, 0x50u | (i % 15)) << i;
  }
}

TEST(GsLayout, TransfersRoundTripInEveryFormat) {
  for (u32 psm : {GS_PSMCT32, GS_PSMCT24, GS_PSMCT16, GS_PSMCT16S, GS_PSMT8, GS_PSMT4, GS_PSMT8H, GS_PSMT4HL,
                  GS_PSMT4HH, GS_PSMZ32, GS_PSMZ24, GS_PSMZ16, GS_PSMZ16S}) {
    gs_reset();
    // An odd position and size so rows cross block and page edges.
    const u32 x = 37, y = 21, h = 45, bw = 4;
    const u32 w = gs_psm_bits(psm) >= 8 ? 71 : 72;  // odd widths put a row's end inside a 64-bit word
    size_t bytes = size_t(w) * h * gs_psm_bits(psm) / 8;
    std::vector<u8> img(bytes);
    std::mt19937 rng(psm);
    for (auto& b : img) b = u8(rng());
    upload(psm, 96, bw, x, y, w, h, img.data(), img.size());
    EXPECT_EQ(download(psm, 96, bw, x, y, w, h), img) << "psm " << psm;
  }
}

TEST(GsLayout, LocalToLocalCopiesAndOverlapDirection) {
  gs_reset();
  const u32 W = 64, H = 64;
  std::vector<u32> img(W * H);
  for (u32 i = 0; i < W * H; ++i) img[i] = i * 2654435761u;
  upload(GS_PSMCT32, 0, 1, 0, 0, W, H, img.data(), img.size() * 4);
  // Copy into another buffer.
  gs_write_reg(GS_BITBLTBUF, u64(0) | u64(1) << 16 | u64(GS_PSMCT32) << 24 | u64(320) << 32 | u64(1) << 48 |
                                 u64(GS_PSMCT32) << 56);
  gs_write_reg(GS_TRXPOS, 0);
  gs_write_reg(GS_TRXREG, u64(W) | u64(H) << 32);
  gs_write_reg(GS_TRXDIR, 2);
  std::vector<u8> got = download(GS_PSMCT32, 320, 1, 0, 0, W, H);
  ASSERT_EQ(std::memcmp(got.data(), img.data(), got.size()), 0);
  // Shift right by 3 inside the same buffer: only the right-to-left direction (DIR 2) keeps it intact.
  gs_write_reg(GS_BITBLTBUF, u64(0) | u64(1) << 16 | u64(0) << 32 | u64(1) << 48);
  gs_write_reg(GS_TRXPOS, u64(0) | u64(3) << 32 | u64(2) << 59);
  gs_write_reg(GS_TRXREG, u64(W - 3) | u64(H) << 32);
  gs_write_reg(GS_TRXDIR, 2);
  got = download(GS_PSMCT32, 0, 1, 0, 0, W, H);
  for (u32 y = 0; y < H; ++y)
    for (u32 x = 3; x < W; ++x) {
      u32 v;
      std::memcpy(&v, &got[(y * W + x) * 4], 4);
      ASSERT_EQ(v, img[y * W + x - 3]) << x << "," << y;
    }
}

// Local memory filled with noise, and the same memory as a copy for the expected result.
std::vector<u8> noise_memory(u32 seed) {
  u8* m = gs_local_memory();
  std::mt19937 rng(seed);
  for (u32 i = 0; i < GS_LOCAL_MEMORY_SIZE; i += 4) {
    const u32 v = rng();
    std::memcpy(m + i, &v, 4);
  }
  return local_memory_copy();
}

bool memory_is(const std::vector<u8>& want) { return std::memcmp(gs_local_memory(), want.data(), want.size()) == 0; }

TEST(GsLayout, ThirtyTwoBitCopiesAndUploadsMatchPixelByPixel) {
  // Copies go block by block where source and destination share their place in a block, and
  // uploads eight pixels at a time from a block's edge: both must leave memory as the pixel by
  // pixel order does, across block and page edges, into a buffer starting inside a page, and when
  // they fall back (misaligned, overlapping, a width past the buffer's).
  struct Copy {
    u32 sbp, sbw, sx, sy, dbp, dbw, dx, dy, w, h;
  };
  const Copy copies[] = {
      {0xE00, 8, 0, 0, 0x3200, 8, 0, 0, 512, 448}, {0, 4, 13, 5, 2048, 4, 21, 13, 150, 90},
      {40, 2, 3, 9, 1000, 3, 11, 1, 70, 33},  {0, 4, 5, 0, 2048, 4, 6, 0, 64, 16},
      {0, 4, 0, 0, 32, 4, 8, 8, 100, 60},     {0, 1, 0, 0, 2048, 1, 8, 0, 64, 8},
      {64, 2, 120, 60, 1024, 2, 0, 4, 8, 8},
  };
  for (const Copy& c : copies) {
    gs_reset();
    std::vector<u8> want = noise_memory(c.sbp + c.dx);
    for (u32 y = 0; y < c.h; ++y)
      for (u32 x = 0; x < c.w; ++x)
        gs_write_pixel(want.data(), GS_PSMCT32, c.dbp, c.dbw, (c.dx + x) & 2047, (c.dy + y) & 2047,
                       gs_read_pixel(want.data(), GS_PSMCT32, c.sbp, c.sbw, (c.sx + x) & 2047, (c.sy + y) & 2047));
    gs_write_reg(GS_BITBLTBUF, gs_bitbltbuf(c.sbp, c.sbw, GS_PSMCT32, c.dbp, c.dbw, GS_PSMCT32));
    gs_write_reg(GS_TRXPOS, gs_trxpos(c.sx, c.sy, c.dx, c.dy));
    gs_write_reg(GS_TRXREG, gs_trxreg(c.w, c.h));
    gs_write_reg(GS_TRXDIR, gs_trxdir(GS_XDIR_LOCAL_TO_LOCAL));
    EXPECT_TRUE(memory_is(want)) << "copy to " << c.dx << "," << c.dy << " of " << c.w << "x" << c.h;
  }
  struct Up {
    u32 bp, bw, x, y, w, h;
  };
  const Up ups[] = {{0, 8, 0, 0, 512, 40}, {96, 4, 2, 3, 150, 9}, {40, 2, 6, 1, 22, 5}, {0, 4, 8, 30, 64, 4}, {0, 2, 60, 0, 68, 3}};
  for (const Up& u : ups) {
    gs_reset();
    std::vector<u8> want = noise_memory(u.x * 7 + u.w);
    std::vector<u32> img(size_t(u.w) * u.h);
    std::mt19937 rng(u.w);
    for (auto& v : img) v = rng();
    for (u32 y = 0; y < u.h; ++y)
      for (u32 x = 0; x < u.w; ++x) gs_write_pixel(want.data(), GS_PSMCT32, u.bp, u.bw, u.x + x, u.y + y, img[y * u.w + x]);
    upload(GS_PSMCT32, u.bp, u.bw, u.x, u.y, u.w, u.h, img.data(), img.size() * 4);
    EXPECT_TRUE(memory_is(want)) << "upload to " << u.x << "," << u.y << " of " << u.w << "x" << u.h;
  }
}

// Draws a 16 x 16 sprite of an 8-bit texture whose texel (x, y) is index 16 y + x, decal, and
// returns the colours the frame buffer received, in index order.
std::vector<u32> draw_indices(u32 psm, u32 csm, u32 csa, u32 cpsm) {
  const u32 n = psm == GS_PSMT8 ? 16 : 4;
  std::vector<u8> idx(n * n);
  for (u32 i = 0; i < n * n; ++i) idx[i] = u8(i);
  if (psm == GS_PSMT8) {
    upload(GS_PSMT8, 1024, 2, 0, 0, 16, 16, idx.data(), idx.size());
  } else {
    std::vector<u8> p(8);
    for (u32 i = 0; i < 16; i += 2) p[i / 2] = u8(idx[i] | idx[i + 1] << 4);
    upload(GS_PSMT4, 1024, 2, 0, 0, 4, 4, p.data(), p.size());
  }
  gs_write_reg(GS_FRAME_1, gs_frame(0, 1, GS_PSMCT32));
  gs_write_reg(GS_SCISSOR_1, gs_scissor(0, 63, 0, 63));
  gs_write_reg(GS_TEST_1, gs_test(0, 1, 0, 0, 0, 0, 1, 1));
  gs_write_reg(GS_ZBUF_1, gs_zbuf(100, GS_PSMZ32, true));
  gs_write_reg(GS_XYOFFSET_1, gs_xyoffset(2048 * 16, 2048 * 16));
  u32 tw = psm == GS_PSMT8 ? 4 : 2;
  gs_write_reg(GS_TEX0_1, gs_tex0(1024, 2, psm, tw, tw, 1, 1, 2000, cpsm, csm, csa, 1));
  gs_write_reg(GS_TEX1_1, 0);
  gs_write_reg(GS_CLAMP_1, 1 | 1 << 2);
  gs_write_reg(GS_PRIM, GS_PRIM_SPRITE | GsPrim::tme | GsPrim::fst);
  gs_write_reg(GS_UV, uv(0, 0));
  gs_write_reg(GS_XYZ2, xyz(0, 0));
  gs_write_reg(GS_UV, uv(f32(n), f32(n)));
  gs_write_reg(GS_XYZ2, xyz(f32(n), f32(n)));
  std::vector<u8> fb = download(GS_PSMCT32, 0, 1, 0, 0, n, n);
  std::vector<u32> out(n * n);
  std::memcpy(out.data(), fb.data(), fb.size());
  return out;
}

TEST(GsClut, Csm1PaletteOfEightBitTexturesUndoesTheIndexBitSwap) {
  gs_reset();
  // A palette stored as a 16 x 16 image in plain order: position p holds colour p.
  std::vector<u32> pal(256);
  for (u32 p = 0; p < 256; ++p) pal[p] = 0x80000000u | p * 0x010203u;
  upload(GS_PSMCT32, 2000, 1, 0, 0, 16, 16, pal.data(), pal.size() * 4);
  std::vector<u32> got = draw_indices(GS_PSMT8, 0, 0, GS_PSMCT32);
  for (u32 i = 0; i < 256; ++i) {
    u32 p = (i & 0xE7) | ((i & 8) << 1) | ((i & 16) >> 1);
    ASSERT_EQ(got[i], pal[p]) << "index " << i;
  }
  // So a palette written with its entries exchanged (as the engine stores 8-bit palettes) shows
  // index i in colour i.
  std::vector<u32> swapped(256);
  for (u32 i = 0; i < 256; ++i) swapped[(i & 0xE7) | ((i & 8) << 1) | ((i & 16) >> 1)] = pal[i];
  upload(GS_PSMCT32, 2000, 1, 0, 0, 16, 16, swapped.data(), swapped.size() * 4);
  got = draw_indices(GS_PSMT8, 0, 0, GS_PSMCT32);
  for (u32 i = 0; i < 256; ++i) ASSERT_EQ(got[i], pal[i]) << "index " << i;
}

TEST(GsClut, FourBitPalettesWithOffsetAndSixteenBitEntries) {
  gs_reset();
  // Two 16-colour palettes of 16-bit colours (8 x 2 each) side by side in one 16 x 2 image... the
  // second one chosen by CSA through the CLUT buffer offset.
  std::vector<u16> pal(8 * 2);
  for (u32 i = 0; i < 16; ++i) pal[i] = u16(0x8000 | (i << 10) | (31 - i));
  upload(GS_PSMCT16, 2000, 1, 0, 0, 8, 2, pal.data(), pal.size() * 2);
  gs_write_reg(GS_TEXA, u64(0x40) | u64(0xFF) << 32);
  std::vector<u32> got = draw_indices(GS_PSMT4, 0, 3, GS_PSMCT16);
  for (u32 i = 0; i < 16; ++i) {
    u32 c = pal[i];
    u32 want = ((c & 31) << 3) | (((c >> 5) & 31) << 11) | (((c >> 10) & 31) << 19) | 0xFF000000u;
    ASSERT_EQ(got[i], want) << i;
  }
  // CSM2: a row of 16-bit colours at (COU x 16, COV) of a buffer CBW wide.
  std::vector<u16> row(64, 0);
  for (u32 i = 0; i < 16; ++i) row[32 + i] = u16(i << 5);  // green ramp, alpha bit clear
  upload(GS_PSMCT16, 2000, 1, 0, 5, 64, 1, row.data(), row.size() * 2);
  gs_write_reg(GS_TEXCLUT, u64(1) | u64(2) << 6 | u64(5) << 12);
  gs_write_reg(GS_TEXA, u64(0x40) | u64(1) << 15 | u64(0xFF) << 32);  // AEM: black is transparent
  got = draw_indices(GS_PSMT4, 1, 0, GS_PSMCT16);
  for (u32 i = 0; i < 16; ++i) ASSERT_EQ(got[i], (i << 11) | (i ? 0x40000000u : 0u)) << i;
}

}  // namespace

namespace {

// Decoded textures are kept between primitives; they must follow every write to the texels and every
// CLUT load, and a CLD of 0 keeps the CLUT buffer as it was.
TEST(GsClut, TexturesFollowMemoryWritesAndClutLoads) {
  gs_reset();
  auto pal_of = [](u32 base) {
    std::vector<u32> p(256);
    for (u32 i = 0; i < 256; ++i) p[i] = 0x80000000u | (base + i * 0x10101u);
    return p;
  };
  auto load_pal = [](const std::vector<u32>& p) {
    std::vector<u32> sw(256);
    for (u32 i = 0; i < 256; ++i) sw[(i & 0xE7) | ((i & 8) << 1) | ((i & 16) >> 1)] = p[i];
    upload(GS_PSMCT32, 2000, 1, 0, 0, 16, 16, sw.data(), sw.size() * 4);
  };
  std::vector<u32> a = pal_of(0x000010), b = pal_of(0x300000);
  load_pal(a);
  std::vector<u32> got = draw_indices(GS_PSMT8, 0, 0, GS_PSMCT32);  // texel i = index i
  EXPECT_EQ(got[37], a[37]);
  load_pal(b);
  got = draw_indices(GS_PSMT8, 0, 0, GS_PSMCT32);
  EXPECT_EQ(got[37], b[37]);
  load_pal(a);
  got = draw_indices(GS_PSMT8, 0, 0, GS_PSMCT32);
  EXPECT_EQ(got[37], a[37]);
  // Samples texel 37 through the current CLUT buffer (CLD 0).
  auto texel37 = []() {
    gs_write_reg(GS_FRAME_1, gs_frame(0, 1, GS_PSMCT32));
    gs_write_reg(GS_TEX0_1, gs_tex0(1024, 2, GS_PSMT8, 4, 4, 1, 1, 2000, GS_PSMCT32, 0, 0, 0));
    gs_write_reg(GS_PRIM, GS_PRIM_SPRITE | GsPrim::tme | GsPrim::fst);
    gs_write_reg(GS_UV, uv(0, 0));
    gs_write_reg(GS_XYZ2, xyz(0, 0));
    gs_write_reg(GS_UV, uv(16, 16));
    gs_write_reg(GS_XYZ2, xyz(16, 16));
    std::vector<u8> fb = download(GS_PSMCT32, 0, 1, 0, 0, 16, 16);
    u32 px;
    std::memcpy(&px, &fb[37 * 4], 4);
    return px;
  };
  // CLD 0: palette memory changes, the CLUT buffer does not.
  load_pal(b);
  EXPECT_EQ(texel37(), a[37]);
  // The texels change under the decoded copy: by a transfer, then by drawing into them.
  std::vector<u8> idx(256, 5);
  upload(GS_PSMT8, 1024, 2, 0, 0, 16, 16, idx.data(), idx.size());
  EXPECT_EQ(texel37(), a[5]);
  gs_write_reg(GS_FRAME_1, gs_frame(1024 / 32, 1, GS_PSMCT32));  // the texture's page as a 32-bit frame
  gs_write_reg(GS_PRIM, GS_PRIM_SPRITE);
  gs_write_reg(GS_RGBAQ, gs_rgbaq(9, 9, 9, 9));
  gs_write_reg(GS_XYZ2, xyz(0, 0));
  gs_write_reg(GS_XYZ2, xyz(64, 32));
  EXPECT_EQ(texel37(), a[9]);
}

}  // namespace

namespace {

// A transfer may arrive in many pieces with primitives drawn between them (its packet split by the
// paths): a texture sampled between two pieces must see the texels of the later piece afterwards,
// also in pages the earlier pieces already touched.
TEST(GsClut, TexturesFollowATransferArrivingInPieces) {
  gs_reset();
  std::vector<u32> pal(256);
  for (u32 i = 0; i < 256; ++i) pal[i] = 0x80000000u | (i * 0x10203u);
  std::vector<u32> sw(256);
  for (u32 i = 0; i < 256; ++i) sw[(i & 0xE7) | ((i & 8) << 1) | ((i & 16) >> 1)] = pal[i];
  upload(GS_PSMCT32, 2000, 1, 0, 0, 16, 16, sw.data(), sw.size() * 4);
  // Texel (x, y) of the 16 x 16 texture at block 1024 is sampled at pixel (x, y) of the frame.
  auto texel = [](u32 x, u32 y) {
    gs_write_reg(GS_FRAME_1, gs_frame(0, 1, GS_PSMCT32));
    gs_write_reg(GS_SCISSOR_1, gs_scissor(0, 63, 0, 63));
    gs_write_reg(GS_TEST_1, gs_test(0, 1, 0, 0, 0, 0, 1, 1));
    gs_write_reg(GS_XYOFFSET_1, gs_xyoffset(2048 * 16, 2048 * 16));
    gs_write_reg(GS_TEX0_1, gs_tex0(1024, 2, GS_PSMT8, 4, 4, 1, 1, 2000, GS_PSMCT32, 0, 0, 1));
    gs_write_reg(GS_TEX1_1, 0);
    gs_write_reg(GS_PRIM, GS_PRIM_SPRITE | GsPrim::tme | GsPrim::fst);
    gs_write_reg(GS_UV, uv(0, 0));
    gs_write_reg(GS_XYZ2, xyz(0, 0));
    gs_write_reg(GS_UV, uv(16, 16));
    gs_write_reg(GS_XYZ2, xyz(16, 16));
    // Read in place: a transfer back to the host would end the one in progress.
    return gs_read_pixel(gs_local_memory(), GS_PSMCT32, 0, 1, x, y);
  };
  std::vector<u8> idx(256, 7);
  upload(GS_PSMT8, 1024, 2, 0, 0, 16, 16, idx.data(), idx.size());
  EXPECT_EQ(texel(3, 12), pal[7]);
  // The same rectangle again, two rows (4 words) at a time, sampled after every piece.
  gs_write_reg(GS_BITBLTBUF, gs_bitbltbuf(0, 0, 0, 1024, 2, GS_PSMT8));
  gs_write_reg(GS_TRXPOS, gs_trxpos(0, 0, 0, 0));
  gs_write_reg(GS_TRXREG, gs_trxreg(16, 16));
  gs_write_reg(GS_TRXDIR, gs_trxdir(GS_XDIR_HOST_TO_LOCAL));
  for (u32 row = 0; row < 16; row += 2) {
    std::vector<u64> piece(4);
    for (u32 i = 0; i < 4; ++i) piece[i] = 0x0101010101010101ull * (row + 20);
    EXPECT_EQ(texel(5, row), pal[7]) << row;
    gs_write_image(piece.data(), u32(piece.size()));
    EXPECT_EQ(texel(5, row), pal[row + 20]) << row;
    EXPECT_EQ(texel(5, row + 1), pal[row + 20]) << row;
    if (row + 2 < 16) {
      EXPECT_EQ(texel(5, row + 2), pal[7]) << row;
    }
  }
}

}  // namespace
