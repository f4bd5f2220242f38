// The display side: the two read circuits and the merge circuit (PMODE), giving the picture the
// host shows or writes out.
//
// How an interlaced frame-mode picture is shown here: a CRT would show the even lines of the frame
// buffer in one field and the odd lines in the next. The virtual console shows the whole frame at
// once, every line of it, at the circuit's full height (448 lines for the game's mode), as a
// deinterlacing display would. When both circuits read the same buffer with the second one a line
// lower and the merge alpha at about a half (the device's anti-flicker mode), each output line is
// the average of a frame line and the line below it; that blended picture is what the player sees,
// and it is exactly what gs_display_picture returns.
#include <algorithm>

#include "platform/gs/gs_internal.h"

using namespace gsi;

namespace {

struct Circuit {
  bool on = false;
  u32 fbp = 0, fbw = 0, psm = 0, dbx = 0, dby = 0;
  s32 ox = 0, oy = 0, w = 0, h = 0;
};

Circuit read_circuit(int i) {
  Circuit c;
  c.on = (g.pmode >> i) & 1;
  u64 fb = g.dispfb[i], d = g.display[i];
  c.fbp = bits(fb, 0, 9) * 32;
  c.fbw = bits(fb, 9, 6);
  c.psm = bits(fb, 15, 5);
  c.dbx = bits(fb, 32, 11);
  c.dby = bits(fb, 43, 11);
  u32 magh = bits(d, 23, 4) + 1, magv = bits(d, 27, 2) + 1;
  c.ox = s32(bits(d, 0, 12) / magh);
  c.oy = s32(bits(d, 12, 11) / magv);
  c.w = s32(std::min((bits(d, 32, 12) + 1) / magh, 2048u));
  c.h = s32(std::min((bits(d, 44, 11) + 1) / magv, 2048u));
  if (c.w <= 0 || c.h <= 0) c.on = false;
  return c;
}

// Colour of a circuit's pixel as R | G << 8 | B << 16 | A << 24 (16-bit colours widened by 3 bits,
// their alpha bit giving 0x80).
u32 circuit_pixel(const Circuit& c, s32 x, s32 y) {
  u32 fx = (c.dbx + u32(x - c.ox)) & 2047, fy = (c.dby + u32(y - c.oy)) & 2047;
  switch (c.psm) {
    case GS_PSMCT16: case GS_PSMCT16S: {
      u32 v = gs_read_pixel(mem, c.psm, c.fbp, c.fbw, fx, fy);
      return ((v & 0x1F) << 3) | (((v >> 5) & 0x1F) << 11) | (((v >> 10) & 0x1F) << 19) | (v & 0x8000 ? 0x80000000u : 0);
    }
    case GS_PSMCT24: return gs_read_pixel(mem, GS_PSMCT24, c.fbp, c.fbw, fx, fy) | 0x80000000u;
    default: return gs_read_pixel(mem, GS_PSMCT32, c.fbp, c.fbw, fx, fy);
  }
}

bool inside(const Circuit& c, s32 x, s32 y) {
  return c.on && x >= c.ox && y >= c.oy && x < c.ox + c.w && y < c.oy + c.h;
}

}  // namespace

bool gs_display_picture(GsPicture* out) {
  local_memory();
  Circuit c1 = read_circuit(0), c2 = read_circuit(1);
  out->width = out->height = 0;
  out->rgba.clear();
  if (!c1.on && !c2.on) return false;
  s32 x0 = 1 << 30, y0 = 1 << 30, x1 = -(1 << 30), y1 = -(1 << 30);
  for (const Circuit* c : {&c1, &c2})
    if (c->on) {
      x0 = std::min(x0, c->ox);
      y0 = std::min(y0, c->oy);
      x1 = std::max(x1, c->ox + c->w);
      y1 = std::max(y1, c->oy + c->h);
    }
  x1 = std::min(x1, x0 + 2048);
  y1 = std::min(y1, y0 + 2048);
  out->width = u32(x1 - x0);
  out->height = u32(y1 - y0);
  out->rgba.resize(size_t(out->width) * out->height);
  bool mmod = bits(g.pmode, 5, 1), slbg = bits(g.pmode, 7, 1);
  u32 alp = bits(g.pmode, 8, 8);
  u32 bg = u32(g.bgcolor & 0xFFFFFF);
  for (s32 y = y0; y < y1; ++y)
    for (s32 x = x0; x < x1; ++x) {
      // Circuit 2 (or the background colour) lies under circuit 1; circuit 1 is merged over it with
      // PMODE's fixed alpha or its own pixel alpha (0x80 meaning opaque, as in drawing).
      u32 under = slbg ? bg : inside(c2, x, y) ? circuit_pixel(c2, x, y) : 0;
      u32 px = under;
      if (inside(c1, x, y)) {
        u32 top = circuit_pixel(c1, x, y);
        u32 a = mmod ? alp : std::min(255u, (top >> 24) * 2);
        px = 0;
        for (int k = 0; k < 3; ++k) {
          u32 t = (top >> (8 * k)) & 0xFF, u = (under >> (8 * k)) & 0xFF;
          px |= ((t * a + u * (255 - a) + 127) / 255) << (8 * k);
        }
      }
      out->rgba[size_t(y - y0) * out->width + u32(x - x0)] = (px & 0xFFFFFF) | 0xFF000000u;
    }
  return true;
}
