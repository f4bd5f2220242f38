// Small helpers that drive the GS the way the GIF would: register writes and image data.
#pragma once
#include <cstring>
#include <vector>

#include "platform/gs/gs.h"
#include "platform/gs/gs_memory.h"

namespace gst {

inline void upload(u32 psm, u32 bp, u32 bw, u32 x, u32 y, u32 w, u32 h, const void* data, size_t bytes) {
  gs_write_reg(GS_BITBLTBUF, u64(bp) << 32 | u64(bw) << 48 | u64(psm) << 56);
  gs_write_reg(GS_TRXPOS, u64(x) << 32 | u64(y) << 48);
  gs_write_reg(GS_TRXREG, u64(w) | u64(h) << 32);
  gs_write_reg(GS_TRXDIR, 0);
  std::vector<u64> q((bytes + 7) / 8, 0);
  if (bytes) std::memcpy(q.data(), data, bytes);
  gs_write_image(q.data(), u32(q.size()));
}

inline std::vector<u8> download(u32 psm, u32 bp, u32 bw, u32 x, u32 y, u32 w, u32 h) {
  gs_write_reg(GS_BITBLTBUF, u64(bp) | u64(bw) << 16 | u64(psm) << 24);
  gs_write_reg(GS_TRXPOS, u64(x) | u64(y) << 16);
  gs_write_reg(GS_TRXREG, u64(w) | u64(h) << 32);
  gs_write_reg(GS_TRXDIR, 1);
  size_t bytes = (size_t(w) * h * gs_psm_bits(psm) + 7) / 8;
  std::vector<u64> q((bytes + 7) / 8, 0);
  u32 got = gs_read_image(q.data(), u32(q.size()));
  std::vector<u8> out(bytes);
  std::memcpy(out.data(), q.data(), std::min<size_t>(bytes, size_t(got) * 8));
  return out;
}

inline u64 frame(u32 fbp, u32 fbw, u32 psm, u32 mask = 0) {
  return u64(fbp) | u64(fbw) << 16 | u64(psm) << 24 | u64(mask) << 32;
}
inline u64 zbuf(u32 zbp, u32 psm, bool mask = false) { return u64(zbp) | u64(psm & 15) << 24 | u64(mask) << 32; }
inline u64 scissor(u32 x0, u32 x1, u32 y0, u32 y1) { return u64(x0) | u64(x1) << 16 | u64(y0) << 32 | u64(y1) << 48; }
inline u64 rgbaq(u32 r, u32 g, u32 b, u32 a, f32 q = 1.0f) {
  u32 qb;
  std::memcpy(&qb, &q, 4);
  return u64(r) | u64(g) << 8 | u64(b) << 16 | u64(a) << 24 | u64(qb) << 32;
}
inline u64 st(f32 s, f32 t) {
  u32 a, b;
  std::memcpy(&a, &s, 4);
  std::memcpy(&b, &t, 4);
  return u64(a) | u64(b) << 32;
}
inline u64 uv(f32 u, f32 v) { return u64(u32(u * 16)) | u64(u32(v * 16)) << 16; }
// Screen position in pixels with the 2048-pixel drawing offset most programs use.
inline u64 xyz(f32 x, f32 y, u32 z = 0) {
  return u64(u32((x + 2048.0f) * 16.0f + 0.5f) & 0xFFFF) | u64(u32((y + 2048.0f) * 16.0f + 0.5f) & 0xFFFF) << 16 |
         u64(z) << 32;
}
inline u64 tex0(u32 tbp, u32 tbw, u32 psm, u32 tw, u32 th, u32 tcc, u32 tfx, u32 cbp = 0, u32 cpsm = 0,
                u32 csm = 0, u32 csa = 0, u32 cld = 0) {
  return u64(tbp) | u64(tbw) << 14 | u64(psm) << 20 | u64(tw) << 26 | u64(th) << 30 | u64(tcc) << 34 |
         u64(tfx) << 35 | u64(cbp) << 37 | u64(cpsm) << 51 | u64(csm) << 55 | u64(csa) << 56 | u64(cld) << 61;
}
inline u64 alpha(u32 a, u32 b, u32 c, u32 d, u32 fix = 0) {
  return u64(a) | u64(b) << 2 | u64(c) << 4 | u64(d) << 6 | u64(fix) << 32;
}
inline u64 test(u32 ate, u32 atst, u32 aref, u32 afail, u32 date, u32 datm, u32 zte, u32 ztst) {
  return u64(ate) | u64(atst) << 1 | u64(aref) << 4 | u64(afail) << 12 | u64(date) << 14 | u64(datm) << 15 |
         u64(zte) << 16 | u64(ztst) << 17;
}

constexpr u32 P_POINT = 0, P_LINE = 1, P_LINESTRIP = 2, P_TRI = 3, P_STRIP = 4, P_FAN = 5, P_SPRITE = 6;
constexpr u32 A_IIP = 1 << 3, A_TME = 1 << 4, A_FGE = 1 << 5, A_ABE = 1 << 6, A_FST = 1 << 8, A_CTXT = 1 << 9;

// A 256 x 192 32-bit frame at page 0, a depth buffer at page 32, shown through read circuit 1.
constexpr u32 kW = 256, kH = 192;
inline void standard_setup(u32 fpsm = GS_PSMCT32, u32 zpsm = GS_PSMZ32) {
  gs_reset();
  gs_write_reg(GS_FRAME_1, frame(0, kW / 64, fpsm));
  gs_write_reg(GS_ZBUF_1, zbuf(32, zpsm));
  gs_write_reg(GS_XYOFFSET_1, u64(2048 * 16) | u64(2048 * 16) << 32);
  gs_write_reg(GS_SCISSOR_1, scissor(0, kW - 1, 0, kH - 1));
  gs_write_reg(GS_TEST_1, test(0, 1, 0, 0, 0, 0, 1, 1));
  gs_write_reg(GS_PRMODECONT, 1);
  gs_write_reg(GS_COLCLAMP, 1);
  // Clear colour and depth.
  gs_write_reg(GS_PRIM, P_SPRITE);
  gs_write_reg(GS_RGBAQ, rgbaq(0x20, 0x20, 0x30, 0x80));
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
