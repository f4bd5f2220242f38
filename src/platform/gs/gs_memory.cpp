#include "platform/gs/gs_memory.h"

namespace {

// Block numbers inside a page, row by row, as the console arranges them.
constexpr u8 kBlockCT32[4][8] = {{0, 1, 4, 5, 16, 17, 20, 21},
                                 {2, 3, 6, 7, 18, 19, 22, 23},
                                 {8, 9, 12, 13, 24, 25, 28, 29},
                                 {10, 11, 14, 15, 26, 27, 30, 31}};
constexpr u8 kBlockCT16[8][4] = {{0, 2, 8, 10},   {1, 3, 9, 11},   {4, 6, 12, 14},  {5, 7, 13, 15},
                                 {16, 18, 24, 26}, {17, 19, 25, 27}, {20, 22, 28, 30}, {21, 23, 29, 31}};
constexpr u8 kBlockCT16S[8][4] = {{0, 2, 16, 18},  {1, 3, 17, 19},  {8, 10, 24, 26}, {9, 11, 25, 27},
                                  {4, 6, 20, 22},  {5, 7, 21, 23},  {12, 14, 28, 30}, {13, 15, 29, 31}};
// Word order of a 32-bit column (8 x 2 pixels, 16 words). The other formats' columns are built on it.
constexpr u8 kColumn32[2][8] = {{0, 1, 4, 5, 8, 9, 12, 13}, {2, 3, 6, 7, 10, 11, 14, 15}};

// The 8- and 4-bit formats: a column holds 4 rows. Rows 0 and 2 of a column share the words of the
// 32-bit column's first row (rows 1 and 3 its second row), the even-numbered ones taking the lower
// byte/nibble of each pair; in every other pair of rows the words are taken half a column (4 words)
// further on, which is the swap between even and odd columns of the published diagram.
constexpr u32 low_bit_word(u32 x, u32 y) {
  u32 swap = ((y + 2) >> 2) & 1 ? 4 : 0;
  u32 cy = ((y >> 2) << 1) | (y & 1);  // row of the 8 x 8 32-bit block
  u32 cx = (x + swap) & 7;
  return (cy >> 1) * 16 + kColumn32[cy & 1][cx];
}

constexpr GsLayoutTables build() {
  GsLayoutTables t{};
  for (u32 y = 0; y < 32; ++y)
    for (u32 x = 0; x < 64; ++x) {
      u32 block = kBlockCT32[y >> 3][x >> 3];
      u32 in = ((y & 7) >> 1) * 16 + kColumn32[y & 1][x & 7];
      t.ct32[y][x] = u16(block * 64 + in);
      // The depth formats use the same page with the block numbers turned around (block ^ 24).
      t.z32[y][x] = u16((block ^ 24) * 64 + in);
    }
  for (u32 y = 0; y < 64; ++y)
    for (u32 x = 0; x < 64; ++x) {
      u32 in = ((y & 7) >> 1) * 32 + 2 * kColumn32[y & 1][x & 7] + ((x >> 3) & 1);
      u32 b16 = kBlockCT16[y >> 3][x >> 4], b16s = kBlockCT16S[y >> 3][x >> 4];
      t.ct16[y][x] = u16(b16 * 128 + in);
      t.ct16s[y][x] = u16(b16s * 128 + in);
      t.z16[y][x] = u16((b16 ^ 24) * 128 + in);
      t.z16s[y][x] = u16((b16s ^ 24) * 128 + in);
    }
  for (u32 y = 0; y < 64; ++y)
    for (u32 x = 0; x < 128; ++x) {
      u32 block = kBlockCT32[y >> 4][x >> 4];
      u32 bx = x & 15, by = y & 15;
      u32 byte = ((bx >> 3) & 1) * 2 + ((by >> 1) & 1);
      t.t8[y][x] = u16(block * 256 + low_bit_word(bx, by) * 4 + byte);
    }
  for (u32 y = 0; y < 128; ++y)
    for (u32 x = 0; x < 128; ++x) {
      u32 block = kBlockCT16[y >> 4][x >> 5];
      u32 bx = x & 31, by = y & 15;
      u32 nib = ((bx >> 3) & 3) * 2 + ((by >> 1) & 1);
      t.t4[y][x] = u16(block * 512 + low_bit_word(bx & 7, by) * 8 + nib);
    }
  return t;
}

}  // namespace

constexpr GsLayoutTables kLayout = build();
const GsLayoutTables gs_layout = kLayout;

u32 gs_psm_bits(u32 psm) {
  switch (psm) {
    case GS_PSMCT32: case GS_PSMZ32: return 32;
    case GS_PSMCT24: case GS_PSMZ24: return 24;
    case GS_PSMCT16: case GS_PSMCT16S: case GS_PSMZ16: case GS_PSMZ16S: return 16;
    case GS_PSMT8: case GS_PSMT8H: return 8;
    case GS_PSMT4: case GS_PSMT4HL: case GS_PSMT4HH: return 4;
    default: return 0;
  }
}

bool gs_psm_valid(u32 psm) { return gs_psm_bits(psm) != 0; }

void gs_psm_page_size(u32 psm, u32* w, u32* h) {
  switch (psm) {
    case GS_PSMCT16: case GS_PSMCT16S: case GS_PSMZ16: case GS_PSMZ16S: *w = 64; *h = 64; return;
    case GS_PSMT8: *w = 128; *h = 64; return;
    case GS_PSMT4: *w = 128; *h = 128; return;
    case GS_PSMCT32: case GS_PSMCT24: case GS_PSMZ32: case GS_PSMZ24:
    case GS_PSMT8H: case GS_PSMT4HL: case GS_PSMT4HH: *w = 64; *h = 32; return;
    default: *w = 64; *h = 64; return;
  }
}

static inline u32* w32(u8* mem, u32 i) { return reinterpret_cast<u32*>(mem) + i; }
static inline u16* w16(u8* mem, u32 i) { return reinterpret_cast<u16*>(mem) + i; }

u32 gs_read_pixel(const u8* cmem, u32 psm, u32 bp, u32 bw, u32 x, u32 y) {
  u8* mem = const_cast<u8*>(cmem);
  switch (psm) {
    case GS_PSMCT32: return *w32(mem, gs_addr_psmct32(bp, bw, x, y));
    case GS_PSMCT24: return *w32(mem, gs_addr_psmct32(bp, bw, x, y)) & 0xFFFFFF;
    case GS_PSMZ32: return *w32(mem, gs_addr_psmz32(bp, bw, x, y));
    case GS_PSMZ24: return *w32(mem, gs_addr_psmz32(bp, bw, x, y)) & 0xFFFFFF;
    case GS_PSMCT16: return *w16(mem, gs_addr_psmct16(bp, bw, x, y));
    case GS_PSMCT16S: return *w16(mem, gs_addr_psmct16s(bp, bw, x, y));
    case GS_PSMZ16: return *w16(mem, gs_addr_psmz16(bp, bw, x, y));
    case GS_PSMZ16S: return *w16(mem, gs_addr_psmz16s(bp, bw, x, y));
    case GS_PSMT8: return mem[gs_addr_psmt8(bp, bw, x, y)];
    case GS_PSMT4: {
      u32 a = gs_addr_psmt4(bp, bw, x, y);
      return (mem[a >> 1] >> ((a & 1) * 4)) & 15;
    }
    case GS_PSMT8H: return *w32(mem, gs_addr_psmct32(bp, bw, x, y)) >> 24;
    case GS_PSMT4HL: return (*w32(mem, gs_addr_psmct32(bp, bw, x, y)) >> 24) & 15;
    case GS_PSMT4HH: return *w32(mem, gs_addr_psmct32(bp, bw, x, y)) >> 28;
    default: return 0;
  }
}

void gs_write_pixel(u8* mem, u32 psm, u32 bp, u32 bw, u32 x, u32 y, u32 v) {
  switch (psm) {
    case GS_PSMCT32: return gs_put_pixel<GS_PSMCT32>(mem, bp, bw, x, y, v);
    case GS_PSMCT24: return gs_put_pixel<GS_PSMCT24>(mem, bp, bw, x, y, v);
    case GS_PSMZ32: return gs_put_pixel<GS_PSMZ32>(mem, bp, bw, x, y, v);
    case GS_PSMZ24: return gs_put_pixel<GS_PSMZ24>(mem, bp, bw, x, y, v);
    case GS_PSMCT16: return gs_put_pixel<GS_PSMCT16>(mem, bp, bw, x, y, v);
    case GS_PSMCT16S: return gs_put_pixel<GS_PSMCT16S>(mem, bp, bw, x, y, v);
    case GS_PSMZ16: return gs_put_pixel<GS_PSMZ16>(mem, bp, bw, x, y, v);
    case GS_PSMZ16S: return gs_put_pixel<GS_PSMZ16S>(mem, bp, bw, x, y, v);
    case GS_PSMT8: return gs_put_pixel<GS_PSMT8>(mem, bp, bw, x, y, v);
    case GS_PSMT4: return gs_put_pixel<GS_PSMT4>(mem, bp, bw, x, y, v);
    case GS_PSMT8H: return gs_put_pixel<GS_PSMT8H>(mem, bp, bw, x, y, v);
    case GS_PSMT4HL: return gs_put_pixel<GS_PSMT4HL>(mem, bp, bw, x, y, v);
    case GS_PSMT4HH: return gs_put_pixel<GS_PSMT4HH>(mem, bp, bw, x, y, v);
    default: return;
  }
}
