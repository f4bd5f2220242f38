// Local memory of the Graphics Synthesizer: the pixel storage formats and their page, block and column
// arrangement. Addresses are element indices in the format's own unit (32-bit words for the 32- and
// 24-bit formats, 16-bit halves, bytes, nibbles), already wrapped to the 4 MB memory.
//
// bp is a base pointer in 64-word blocks (TBP0, DBP, CBP; a FRAME/ZBUF page number times 32), bw a
// buffer width in 64-pixel units (TBW, FBW, DBW).
#pragma once
#include "platform/types.h"

enum GsPsm : u32 {
  GS_PSMCT32 = 0x00,
  GS_PSMCT24 = 0x01,
  GS_PSMCT16 = 0x02,
  GS_PSMCT16S = 0x0A,
  GS_PSMT8 = 0x13,
  GS_PSMT4 = 0x14,
  GS_PSMT8H = 0x1B,
  GS_PSMT4HL = 0x24,
  GS_PSMT4HH = 0x2C,
  GS_PSMZ32 = 0x30,
  GS_PSMZ24 = 0x31,
  GS_PSMZ16 = 0x32,
  GS_PSMZ16S = 0x3A,
};

// Page-local offset tables (computed at compile time from the published arrangement).
struct GsLayoutTables {
  u16 ct32[32][64];    // word offset in a 2048-word page
  u16 z32[32][64];
  u16 ct16[64][64];    // 16-bit offset in a page
  u16 ct16s[64][64];
  u16 z16[64][64];
  u16 z16s[64][64];
  u16 t8[64][128];     // byte offset
  u16 t4[128][128];    // nibble offset
};
extern const GsLayoutTables gs_layout;

inline u32 gs_addr_psmct32(u32 bp, u32 bw, u32 x, u32 y) {
  return (bp * 64u + ((y >> 5) * bw + (x >> 6)) * 2048u + gs_layout.ct32[y & 31][x & 63]) & 0xFFFFFu;
}
inline u32 gs_addr_psmz32(u32 bp, u32 bw, u32 x, u32 y) {
  return (bp * 64u + ((y >> 5) * bw + (x >> 6)) * 2048u + gs_layout.z32[y & 31][x & 63]) & 0xFFFFFu;
}
inline u32 gs_addr_psmct16(u32 bp, u32 bw, u32 x, u32 y) {
  return (bp * 128u + ((y >> 6) * bw + (x >> 6)) * 4096u + gs_layout.ct16[y & 63][x & 63]) & 0x1FFFFFu;
}
inline u32 gs_addr_psmct16s(u32 bp, u32 bw, u32 x, u32 y) {
  return (bp * 128u + ((y >> 6) * bw + (x >> 6)) * 4096u + gs_layout.ct16s[y & 63][x & 63]) & 0x1FFFFFu;
}
inline u32 gs_addr_psmz16(u32 bp, u32 bw, u32 x, u32 y) {
  return (bp * 128u + ((y >> 6) * bw + (x >> 6)) * 4096u + gs_layout.z16[y & 63][x & 63]) & 0x1FFFFFu;
}
inline u32 gs_addr_psmz16s(u32 bp, u32 bw, u32 x, u32 y) {
  return (bp * 128u + ((y >> 6) * bw + (x >> 6)) * 4096u + gs_layout.z16s[y & 63][x & 63]) & 0x1FFFFFu;
}
inline u32 gs_addr_psmt8(u32 bp, u32 bw, u32 x, u32 y) {
  return (bp * 256u + ((y >> 6) * (bw >> 1) + (x >> 7)) * 8192u + gs_layout.t8[y & 63][x & 127]) & 0x3FFFFFu;
}
inline u32 gs_addr_psmt4(u32 bp, u32 bw, u32 x, u32 y) {
  return (bp * 512u + ((y >> 7) * (bw >> 1) + (x >> 7)) * 16384u + gs_layout.t4[y & 127][x & 127]) & 0x7FFFFFu;
}

// Bits per pixel of a storage format as transfers see it (24 for PSMCT24/PSMZ24, 8 and 4 for the
// formats kept in the upper bits of 32-bit words); 0 for a value that is no storage format.
u32 gs_psm_bits(u32 psm);
bool gs_psm_valid(u32 psm);
// Page size of a format in pixels.
void gs_psm_page_size(u32 psm, u32* w, u32* h);

// Writes one pixel's raw value in a format known at compile time (gs_write_pixel picks one of these).
template <u32 PSM>
inline void gs_put_pixel(u8* mem, u32 bp, u32 bw, u32 x, u32 y, u32 v) {
  auto w32 = [mem](u32 i) { return reinterpret_cast<u32*>(mem) + i; };
  auto w16 = [mem](u32 i) { return reinterpret_cast<u16*>(mem) + i; };
  if constexpr (PSM == GS_PSMCT32) {
    *w32(gs_addr_psmct32(bp, bw, x, y)) = v;
  } else if constexpr (PSM == GS_PSMCT24) {
    u32* p = w32(gs_addr_psmct32(bp, bw, x, y));
    *p = (*p & 0xFF000000u) | (v & 0xFFFFFF);
  } else if constexpr (PSM == GS_PSMZ32) {
    *w32(gs_addr_psmz32(bp, bw, x, y)) = v;
  } else if constexpr (PSM == GS_PSMZ24) {
    u32* p = w32(gs_addr_psmz32(bp, bw, x, y));
    *p = (*p & 0xFF000000u) | (v & 0xFFFFFF);
  } else if constexpr (PSM == GS_PSMCT16) {
    *w16(gs_addr_psmct16(bp, bw, x, y)) = u16(v);
  } else if constexpr (PSM == GS_PSMCT16S) {
    *w16(gs_addr_psmct16s(bp, bw, x, y)) = u16(v);
  } else if constexpr (PSM == GS_PSMZ16) {
    *w16(gs_addr_psmz16(bp, bw, x, y)) = u16(v);
  } else if constexpr (PSM == GS_PSMZ16S) {
    *w16(gs_addr_psmz16s(bp, bw, x, y)) = u16(v);
  } else if constexpr (PSM == GS_PSMT8) {
    mem[gs_addr_psmt8(bp, bw, x, y)] = u8(v);
  } else if constexpr (PSM == GS_PSMT4) {
    const u32 a = gs_addr_psmt4(bp, bw, x, y);
    u8* p = &mem[a >> 1];
    *p = (a & 1) ? u8((*p & 0x0F) | (v << 4)) : u8((*p & 0xF0) | (v & 15));
  } else if constexpr (PSM == GS_PSMT8H) {
    u32* p = w32(gs_addr_psmct32(bp, bw, x, y));
    *p = (*p & 0x00FFFFFFu) | (v << 24);
  } else if constexpr (PSM == GS_PSMT4HL) {
    u32* p = w32(gs_addr_psmct32(bp, bw, x, y));
    *p = (*p & 0xF0FFFFFFu) | ((v & 15) << 24);
  } else if constexpr (PSM == GS_PSMT4HH) {
    u32* p = w32(gs_addr_psmct32(bp, bw, x, y));
    *p = (*p & 0x0FFFFFFFu) | ((v & 15) << 28);
  }
}

// Reads and writes one pixel's raw value (its own bits only; 24-bit formats keep the upper byte of the
// word, PSMT8H/PSMT4HL/PSMT4HH live in bits 24-31, 24-27, 28-31 of a 32-bit word).
u32 gs_read_pixel(const u8* mem, u32 psm, u32 bp, u32 bw, u32 x, u32 y);
void gs_write_pixel(u8* mem, u32 psm, u32 bp, u32 bw, u32 x, u32 y, u32 value);
