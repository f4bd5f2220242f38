// Small helpers that drive the GS the way the GIF would: register writes and image data.
#pragma once
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/gs/gs.h"
#include "platform/gs/gs_memory.h"
#include "platform/gs/gs_regs.h"

namespace gst {

// The random numbers of the randomised GS tests (xorshift: the same streams on every run).
struct Rng {
  u32 s;
  u32 next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
  }
  u32 below(u32 n) { return next() % n; }
  bool chance(u32 percent) { return below(100) < percent; }
  template <size_t N>
  u32 pick(const u32 (&v)[N]) {
    return v[below(N)];
  }
  f32 unit() { return f32(below(1u << 16)) / 65536.0f; }  // in [0, 1)
};

// A copy of the GS's local memory, taken with memcpy: a sanitizer build copies a range given to
// std::copy (memmove) a byte at a time.
inline std::vector<u8> local_memory_copy() {
  std::vector<u8> out(GS_LOCAL_MEMORY_SIZE);
  std::memcpy(out.data(), gs_local_memory(), out.size());
  return out;
}

// The first byte where two images of local memory of n bytes differ, or n where they do not.
// Blocks are compared with memcmp first: a byte loop over 4 MB is slow in a debug build.
inline size_t first_difference(const u8* a, const u8* b, size_t n) {
  constexpr size_t kBlock = 4096;
  size_t i = 0;
  while (i < n && std::memcmp(a + i, b + i, std::min(kBlock, n - i)) == 0) i += kBlock;
  for (; i < n; ++i)
    if (a[i] != b[i]) return i;
  return n;
}
inline size_t first_difference(const std::vector<u8>& a, const std::vector<u8>& b) {
  return first_difference(a.data(), b.data(), std::min(a.size(), b.size()));
}

inline void upload(u32 psm, u32 bp, u32 bw, u32 x, u32 y, u32 w, u32 h, const void* data, size_t bytes) {
  gs_write_reg(GS_BITBLTBUF, gs_bitbltbuf(0, 0, 0, bp, bw, psm));
  gs_write_reg(GS_TRXPOS, gs_trxpos(0, 0, x, y));
  gs_write_reg(GS_TRXREG, gs_trxreg(w, h));
  gs_write_reg(GS_TRXDIR, gs_trxdir(GS_XDIR_HOST_TO_LOCAL));
  std::vector<u64> q((bytes + 7) / 8, 0);
  if (bytes) std::memcpy(q.data(), data, bytes);
  gs_write_image(q.data(), u32(q.size()));
}

inline std::vector<u8> download(u32 psm, u32 bp, u32 bw, u32 x, u32 y, u32 w, u32 h) {
  gs_write_reg(GS_BITBLTBUF, gs_bitbltbuf(bp, bw, psm, 0, 0, 0));
  gs_write_reg(GS_TRXPOS, gs_trxpos(x, y, 0, 0));
  gs_write_reg(GS_TRXREG, gs_trxreg(w, h));
  gs_write_reg(GS_TRXDIR, gs_trxdir(GS_XDIR_LOCAL_TO_HOST));
  size_t bytes = (size_t(w) * h * gs_psm_bits(psm) + 7) / 8;
  std::vector<u64> q((bytes + 7) / 8, 0);
  u32 got = gs_read_image(q.data(), u32(q.size()));
  std::vector<u8> out(bytes);
  std::memcpy(out.data(), q.data(), std::min<size_t>(bytes, size_t(got) * 8));
  return out;
}

// Texel coordinates in texels and screen positions in pixels, with the 2048-pixel drawing offset most
// programs use.
inline u64 uv(f32 u, f32 v) { return gs_uv(u32(u * 16), u32(v * 16)); }
inline u64 xyz(f32 x, f32 y, u32 z = 0) {
  return gs_xyz(u32((x + 2048.0f) * 16.0f + 0.5f), u32((y + 2048.0f) * 16.0f + 0.5f), z);
}

// A 256 x 192 32-bit frame at page 0, a depth buffer at page 32, shown through read circuit 1.
constexpr u32 kW = 256, kH = 192;
inline void standard_setup(u32 fpsm = GS_PSMCT32, u32 zpsm = GS_PSMZ32) {
  gs_reset();
  gs_write_reg(GS_FRAME_1, gs_frame(0, kW / 64, fpsm));
  gs_write_reg(GS_ZBUF_1, gs_zbuf(32, zpsm));
  gs_write_reg(GS_XYOFFSET_1, gs_xyoffset(2048 * 16, 2048 * 16));
  gs_write_reg(GS_SCISSOR_1, gs_scissor(0, kW - 1, 0, kH - 1));
  gs_write_reg(GS_TEST_1, gs_test(0, 1, 0, 0, 0, 0, 1, 1));
  gs_write_reg(GS_PRMODECONT, 1);
  gs_write_reg(GS_COLCLAMP, 1);
  // Clear colour and depth.
  gs_write_reg(GS_PRIM, GS_PRIM_SPRITE);
  gs_write_reg(GS_RGBAQ, gs_rgbaq(0x20, 0x20, 0x30, 0x80));
  gs_write_reg(GS_XYZ2, xyz(0, 0, 0));
  gs_write_reg(GS_XYZ2, xyz(kW, kH, 0));
  gs_priv_write(GS_PMODE, 1 | 1 << 5 | 0xFF << 8);
  gs_priv_write(GS_DISPFB1, u64(0) | u64(kW / 64) << 9 | u64(fpsm == GS_PSMCT16S || fpsm == GS_PSMCT16 ? fpsm : 0) << 15);
  gs_priv_write(GS_DISPLAY1, u64(3) << 23 | u64(kW * 4 - 1) << 32 | u64(kH - 1) << 44);
}

inline GsPicture picture() {
  GsPicture p;
  gs_display_picture(&p);
  return p;
}

}  // namespace gst
