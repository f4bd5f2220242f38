// The GS register file: general registers of both contexts, vertex queue, transfers between the host
// and local memory, CLUT loads, and the privileged registers on the EE bus.
#include "platform/gs/gs.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/gs/gs_internal.h"
#include "platform/gs/gs_triangle.h"
#include "platform/kernel/kernel.h"

namespace gsi {

constinit thread_local State g;
bool reference_path = false;
u8* mem = nullptr;
constinit thread_local u64 mem_gen = 1;
constinit thread_local u64 page_gen[512] = {};
constinit thread_local u64 mem_gen_seen = 0;

void mark_rect(u32 psm, u32 bp, u32 bw, s32 x0, s32 y0, s32 x1, s32 y1) {
  if (x1 <= x0 || y1 <= y0) return;
  ++mem_gen;
  u32 pw, ph;
  gs_psm_page_size(psm, &pw, &ph);
  u32 ppr = (pw == 128) ? (bw >> 1) : bw;
  u32 px0 = u32(x0 < 0 ? 0 : x0) / pw, px1 = u32(x1 - 1 < 0 ? 0 : x1 - 1) / pw;
  u32 py0 = u32(y0 < 0 ? 0 : y0) / ph, py1 = u32(y1 - 1 < 0 ? 0 : y1 - 1) / ph;
  u32 extra = (bp & 31) ? 1 : 0;  // a base inside a page spills into the next one
  // A huge rectangle (or a zero width that folds all rows together) just marks everything.
  if ((py1 - py0 + 1) * (px1 - px0 + 1 + extra) > 512) {
    for (auto& p : page_gen) p = mem_gen;
    return;
  }
  for (u32 py = py0; py <= py1; ++py)
    for (u32 px = px0; px <= px1 + extra; ++px) page_gen[(bp / 32 + py * ppr + px) & 511] = mem_gen;
}

void mark_pages(u32 psm, u32 bp, u32 bw, s32 x0, s32 y0, s32 x1, s32 y1, u64* bits) {
  if (x1 <= x0 || y1 <= y0) return;
  u32 pw, ph;
  gs_psm_page_size(psm, &pw, &ph);
  const u32 ppr = (pw == 128) ? (bw >> 1) : bw;
  const u32 px0 = u32(std::max(x0, 0)) / pw, px1 = u32(std::max(x1 - 1, 0)) / pw;
  const u32 py0 = u32(std::max(y0, 0)) / ph, py1 = u32(std::max(y1 - 1, 0)) / ph;
  const u32 extra = (bp & 31) ? 1 : 0;
  // Past the 2048 pixels that the coordinates wrap at, or too many to list: every page.
  if (x1 > 2048 || y1 > 2048 || (py1 - py0 + 1) * (px1 - px0 + 1 + extra) > 512) {
    for (u32 i = 0; i < 8; ++i) bits[i] = ~u64(0);
    return;
  }
  for (u32 py = py0; py <= py1; ++py)
    for (u32 px = px0; px <= px1 + extra; ++px) {
      const u32 p = (bp / 32 + py * ppr + px) & 511;
      bits[p >> 6] |= u64(1) << (p & 63);
    }
}

static u32 expand16(u32 v, u64 texa) {
  u32 r = (v & 0x1F) << 3, gg = ((v >> 5) & 0x1F) << 3, b = ((v >> 10) & 0x1F) << 3;
  u32 a;
  if (v & 0x8000)
    a = bits(texa, 32, 8);
  else
    a = (bits(texa, 15, 1) && (v & 0x7FFF) == 0) ? 0 : bits(texa, 0, 8);
  return r | gg << 8 | b << 16 | a << 24;
}

u32 decode_texel(u32 psm, u32 raw, u64 tex0, u64 texa) {
  switch (psm) {
    case GS_PSMCT32: case GS_PSMZ32: return raw;
    case GS_PSMCT24: case GS_PSMZ24: {
      u32 rgb = raw & 0xFFFFFF;
      u32 a = (bits(texa, 15, 1) && rgb == 0) ? 0 : bits(texa, 0, 8);
      return rgb | a << 24;
    }
    case GS_PSMCT16: case GS_PSMCT16S: case GS_PSMZ16: case GS_PSMZ16S: return expand16(raw, texa);
    case GS_PSMT8: case GS_PSMT8H: case GS_PSMT4: case GS_PSMT4HL: case GS_PSMT4HH: {
      u32 cpsm = bits(tex0, 51, 4), csa = bits(tex0, 56, 5);
      if (cpsm == GS_PSMCT32 || cpsm == GS_PSMCT24) {
        u32 e = ((csa & 15) * 16 + raw) & 255;
        u32 c = u32(g.clut[e]) | u32(g.clut[256 + e]) << 16;
        if (cpsm == GS_PSMCT24) return decode_texel(GS_PSMCT24, c, tex0, texa);
        return c;
      }
      return expand16(g.clut[(csa * 16 + raw) & 511], texa);
    }
    default: return 0;
  }
}

static bool indexed_psm(u32 psm) {
  return psm == GS_PSMT8 || psm == GS_PSMT8H || psm == GS_PSMT4 || psm == GS_PSMT4HL || psm == GS_PSMT4HH;
}

void clut_load(u64 tex0) {
  u32 psm = bits(tex0, 20, 6);
  if (!indexed_psm(psm)) return;
  u32 cld = bits(tex0, 61, 3), cbp = bits(tex0, 37, 14);
  switch (cld) {
    case 1: break;
    case 2: g.cbp0 = cbp; break;
    case 3: g.cbp1 = cbp; break;
    case 4: if (cbp == g.cbp0) return; g.cbp0 = cbp; break;
    case 5: if (cbp == g.cbp1) return; g.cbp1 = cbp; break;
    default: return;
  }
  u32 cpsm = bits(tex0, 51, 4), csm = bits(tex0, 55, 1), csa = bits(tex0, 56, 5);
  bool t8 = psm == GS_PSMT8 || psm == GS_PSMT8H;
  u32 entries = t8 ? 256 : 16;
  bool c32 = cpsm == GS_PSMCT32 || cpsm == GS_PSMCT24;
  u32 cbw = csm ? bits(g.texclut, 0, 6) : 1;
  if (recording()) {
    // The palette is read here, from the driving thread: not while a queued primitive may write it.
    u64 pages[8] = {};
    if (csm)
      mark_pages(cpsm, cbp, cbw, s32(bits(g.texclut, 6, 6) * 16), s32(bits(g.texclut, 12, 10)),
                 s32(bits(g.texclut, 6, 6) * 16 + entries), s32(bits(g.texclut, 12, 10)) + 1, pages);
    else
      mark_pages(cpsm, cbp, cbw, 0, 0, 16, 16, pages);
    workers_touch(pages, false);
  }
  // Programs load the same palette again with every texture they bind: the generation moves only
  // when an entry changes, so the decoded-texture cache's CLUT key is not worked out again.
  bool changed = false;
  auto put = [&changed](u16& e, u16 v) {
    changed |= e != v;
    e = v;
  };
  for (u32 i = 0; i < entries; ++i) {
    u32 x, y;
    if (csm) {  // CSM2: one row of 16-bit colours at (COU * 16, COV)
      x = bits(g.texclut, 6, 6) * 16 + i;
      y = bits(g.texclut, 12, 10);
    } else if (t8) {
      // CSM1 keeps a 256-colour palette as 16 x 16 pixels in strips of 8 x 2: reading it row by row
      // gives the colours with index bits 3 and 4 exchanged.
      u32 j = (i & 0xE7) | ((i & 8) << 1) | ((i & 16) >> 1);
      x = j & 15;
      y = j >> 4;
    } else {
      x = i & 7;
      y = i >> 3;
    }
    u32 raw = gs_read_pixel(mem, cpsm, cbp, cbw, x, y);
    if (c32) {
      u32 e = ((csa & 15) * 16 + i) & 255;
      put(g.clut[e], u16(raw));
      put(g.clut[256 + e], u16(raw >> 16));
    } else {
      put(g.clut[(csa * 16 + i) & 511], u16(raw));
    }
  }
  if (changed) ++g.clut_gen;
}

}  // namespace gsi

using namespace gsi;

namespace {

// A transfer in progress between the host and local memory.
struct Transfer {
  bool active = false;
  u32 psm = 0, bp = 0, bw = 0;
  u32 x0 = 0, y0 = 0, w = 0, h = 0;
  u32 x = 0, y = 0;    // position inside the rectangle
  u8 pend[24] = {};     // bytes not yet forming a whole pixel
  u32 npend = 0;
  u64 marked = 0;       // mem_gen right after this transfer's rectangle was last marked
};
Transfer g_up, g_down;

void local_ensure() {
  if (!mem) {
    mem = static_cast<u8*>(::operator new(GS_LOCAL_MEMORY_SIZE, std::align_val_t(64)));
    std::memset(mem, 0, GS_LOCAL_MEMORY_SIZE);
  }
}

bool transfer_advance(Transfer& t) {
  if (++t.x >= t.w) {
    t.x = 0;
    if (++t.y >= t.h) {
      t.active = false;
      return false;
    }
  }
  return true;
}

void upload_pixel(Transfer& t, u32 v) {
  gs_write_pixel(mem, t.psm, t.bp, t.bw, (t.x0 + t.x) & 2047, (t.y0 + t.y) & 2047, v);
  transfer_advance(t);
}

// Bytes [lo, hi) of the 32-bit pages under a rectangle; false when they pass the end of memory.
bool pages32(u32 bp, u32 bw, u32 x0, u32 y0, u32 x1, u32 y1, u64* lo, u64* hi) {
  *lo = u64(bp) * 256 + (u64(y0 / 32) * bw + x0 / 64) * 8192;
  *hi = u64(bp) * 256 + (u64((y1 - 1) / 32) * bw + (x1 - 1) / 64 + 1) * 8192;
  return *hi <= GS_LOCAL_MEMORY_SIZE;
}

// One block's 256 bytes (a library call per block costs more than the copy).
inline void copy_block(u32* d, const u32* s) {
#if defined(__SSE2__)
  for (u32 i = 0; i < 64; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 4));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 8));
    const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 12));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), a);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i + 4), b);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i + 8), c);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i + 12), e);
  }
#else
  std::memcpy(d, s, 256);
#endif
}

// A local copy between 32-bit buffers whose rectangles sit at the same place inside their 8 x 8
// blocks: a block's 64 words are contiguous and laid out alike in both, so whole blocks go as one
// copy and only the border's go pixel by pixel. The order of the writes then differs from the
// pixel-by-pixel copy, which only matters when a word is read after being written or written twice:
// taken only when source and destination pages are apart and every pixel has its own word (no
// wrap of the coordinates, of the buffer width or of memory). False when the copy is not taken.
bool copy_blocks32(u32 sbp, u32 sbw, u32 sx, u32 sy, u32 dbp, u32 dbw, u32 dx, u32 dy, u32 w, u32 h) {
  if (reference_path || ((sx ^ dx) & 7) || ((sy ^ dy) & 7)) return false;
  if (!sbw || !dbw || sx + w > sbw * 64 || dx + w > dbw * 64 || sy + h > 2048 || dy + h > 2048) return false;
  u64 slo, shi, dlo, dhi;
  if (!pages32(sbp, sbw, sx, sy, sx + w, sy + h, &slo, &shi) || !pages32(dbp, dbw, dx, dy, dx + w, dy + h, &dlo, &dhi) ||
      (slo < dhi && dlo < shi))
    return false;
  u32* const m32 = reinterpret_cast<u32*>(mem);
  const u32 ox = sx - dx, oy = sy - dy;  // wrapping: added back to coordinates at least dx, dy
  // Whole pages first where the two rectangles sit alike in their pages too: a page row's
  // neighbouring pages are one run of memory in both buffers. The blocks below skip them.
  const u32 ix0 = (dx + 63) & ~63u, ix1 = (dx + w) & ~63u, iy0 = (dy + 31) & ~31u, iy1 = (dy + h) & ~31u;
  const bool inner = ((sx ^ dx) & 63) == 0 && ((sy ^ dy) & 31) == 0 && ix0 < ix1 && iy0 < iy1;
  if (inner)
    for (u32 py = iy0; py < iy1; py += 32)
      std::memcpy(m32 + gs_addr_psmct32(dbp, dbw, ix0, py), m32 + gs_addr_psmct32(sbp, sbw, ix0 + ox, py + oy),
                   size_t(ix1 - ix0) / 64 * 8192);
  for (u32 by = dy & ~7u; by < dy + h; by += 8) {
    const u32 ya = std::max(by, dy), yb = std::min(by + 8, dy + h);
    const bool inner_row = inner && by >= iy0 && by < iy1;
    for (u32 bx = dx & ~7u; bx < dx + w; bx += 8) {
      if (inner_row && bx >= ix0 && bx < ix1) {
        bx = ix1 - 8;  // on past the whole pages
        continue;
      }
      const u32 xa = std::max(bx, dx), xb = std::min(bx + 8, dx + w);
      if (xa == bx && xb == bx + 8 && ya == by && yb == by + 8) {
        copy_block(m32 + gs_addr_psmct32(dbp, dbw, bx, by), m32 + gs_addr_psmct32(sbp, sbw, bx + ox, by + oy));
        continue;
      }
      for (u32 y = ya; y < yb; ++y)
        for (u32 x = xa; x < xb; ++x)
          m32[gs_addr_psmct32(dbp, dbw, x, y)] = m32[gs_addr_psmct32(sbp, sbw, x + ox, y + oy)];
    }
  }
  return true;
}

void start_transfer(u32 dir) {
  u64 bb = g.bitbltbuf;
  u32 w = bits(g.trxreg, 0, 12), h = bits(g.trxreg, 32, 12);
  g_up.active = g_down.active = false;
  if (dir == 0 || dir == 1) {
    // Host to local (0) writes the destination (the registers' high words), local to host (1)
    // reads the source (their low words).
    const u32 at = dir == 0 ? 32 : 0;
    Transfer& t = dir == 0 ? g_up : g_down;
    t = Transfer{};
    t.psm = bits(bb, at + 24, 6);
    t.bp = bits(bb, at, 14);
    t.bw = bits(bb, at + 16, 6);
    t.x0 = bits(g.trxpos, at, 11);
    t.y0 = bits(g.trxpos, at + 16, 11);
    t.w = w;
    t.h = h;
    t.active = w && h && gs_psm_valid(t.psm);
    if (t.active && dir == 0) workers_upload_start(t.psm, t.bp, t.bw, s32(t.x0), s32(t.y0), s32(t.x0 + w), s32(t.y0 + h));
    if (dir == 1) workers_wait();
  } else if (dir == 2) {
    // Local to local, carried out at once. DIR picks the corner the copy starts from, which matters
    // when source and destination overlap.
    u32 spsm = bits(bb, 24, 6), sbp = bits(bb, 0, 14), sbw = bits(bb, 16, 6);
    u32 dpsm = bits(bb, 56, 6), dbp = bits(bb, 32, 14), dbw = bits(bb, 48, 6);
    if (!gs_psm_valid(spsm) || !gs_psm_valid(dpsm) || !w || !h) return;
    workers_wait();
    u32 sx = bits(g.trxpos, 0, 11), sy = bits(g.trxpos, 16, 11);
    u32 dx = bits(g.trxpos, 32, 11), dy = bits(g.trxpos, 48, 11);
    workers_mark(dpsm, dbp, dbw, s32(dx), s32(dy), s32(dx + w), s32(dy + h));
    u32 dirb = bits(g.trxpos, 59, 2);
    bool up = dirb & 1, left = dirb & 2;
    u32* m32 = reinterpret_cast<u32*>(mem);
    const bool fast32 = spsm == GS_PSMCT32 && dpsm == GS_PSMCT32;  // the frame-buffer copies
    if (fast32 && copy_blocks32(sbp, sbw, sx, sy, dbp, dbw, dx, dy, w, h)) {
      mark_rect(dpsm, dbp, dbw, s32(dx), s32(dy), s32(dx + w), s32(dy + h));
      return;
    }
    for (u32 j = 0; j < h; ++j) {
      u32 yy = up ? h - 1 - j : j;
      u32 ys = (sy + yy) & 2047, yd = (dy + yy) & 2047;
      if (fast32) {
        for (u32 i = 0; i < w; ++i) {
          u32 xx = left ? w - 1 - i : i;
          m32[gs_addr_psmct32(dbp, dbw, (dx + xx) & 2047, yd)] = m32[gs_addr_psmct32(sbp, sbw, (sx + xx) & 2047, ys)];
        }
        continue;
      }
      for (u32 i = 0; i < w; ++i) {
        u32 xx = left ? w - 1 - i : i;
        u32 v = gs_read_pixel(mem, spsm, sbp, sbw, (sx + xx) & 2047, ys);
        gs_write_pixel(mem, dpsm, dbp, dbw, (dx + xx) & 2047, yd, v);
      }
    }
    mark_rect(dpsm, dbp, dbw, s32(dx), s32(dy), s32(dx + w), s32(dy + h));
  }
}

// Primitive assembly once a vertex has been built at g.vq[vcount - 1]: draws (when `draw`) and
// keeps in the queue what the primitive type `type` needs of it. `vcount` is vcount, or a copy of
// it kept while a run of vertices goes in (the drawing never looks at it).
inline void assemble(u32 type, bool draw, u32& vcount) {
  Vertex* q = g.vq;
  switch (type) {
    case 0:
      if (draw) draw_point(q[0]);
      vcount = 0;
      break;
    case 1:  // lines, and a line strip (2), which keeps the last vertex
    case 2:
      if (vcount == 2) {
        if (draw) draw_line(q[0], q[1]);
        if (type == 2) q[0] = q[1];
        vcount = type == 2 ? 1 : 0;
      }
      break;
    case 3:  // triangles; a strip (4) keeps the last two vertices, a fan (5) the first and the last
    case 4:
    case 5:
      if (vcount == 3) {
        if (draw) draw_triangle(q[0], q[1], q[2]);
        if (type == 4) q[0] = q[1];
        if (type != 3) q[1] = q[2];
        vcount = type == 3 ? 0 : 2;
      }
      break;
    case 6:
      if (vcount == 2) {
        if (draw) draw_sprite(q[0], q[1]);
        vcount = 0;
      }
      break;
    default:
      vcount = 0;
      break;
  }
}

// Vertex kick: XYZ2/XYZF2 draw, XYZ3/XYZF3 only queue.
void vertex_kick(u64 v, bool with_f, bool draw) {
  u64 attr = (g.prmodecont & 1) ? g.prim : g.prmode;
  const Context& c = g.ctx[bits(attr, 9, 1)];
  // Built in its place in the queue (which always has room: every kick leaves at most two).
  Vertex& vx = g.vq[g.vcount++];
  vx.x = s32(bits(v, 0, 16)) - s32(bits(c.xyoffset, 0, 16));
  vx.y = s32(bits(v, 16, 16)) - s32(bits(c.xyoffset, 32, 16));
  if (with_f) {
    vx.z = bits(v, 32, 24);
    vx.f = u8(bits(v, 56, 8));
  } else {
    vx.z = u32(v >> 32);
    vx.f = u8(bits(g.fog, 56, 8));
  }
  vx.r = u8(g.rgbaq);
  vx.g = u8(g.rgbaq >> 8);
  vx.b = u8(g.rgbaq >> 16);
  vx.a = u8(g.rgbaq >> 24);
  vx.q = g.q;
  u32 s = u32(g.st), t = u32(g.st >> 32);
  std::memcpy(&vx.s, &s, 4);
  std::memcpy(&vx.t, &t, 4);
  vx.u = bits(g.uv, 0, 14);
  vx.v = bits(g.uv, 16, 14);
  assemble(bits(g.prim, 0, 3), draw, g.vcount);
}

void vblank_hook() {
  // The frame's drawing goes to the workers while the next one is prepared.
  workers_submit();
  // The hook may be registered more than once (each reset registers it); act once per blank.
  static u64 last = ~u64(0);
  u64 n = ee_vblank_count();
  if (n == last) return;
  last = n;
  g.csr ^= u64(1) << 13;  // FIELD: even and odd fields alternate
  g.csr |= 8;             // VSINT
  if (!(g.imr & 0x800)) ee_raise_intc(INTC_GS);
}

u32 bus_read32(u32 addr) {
  u64 v = gs_priv_read(addr & ~7u);
  return (addr & 4) ? u32(v >> 32) : u32(v);
}
void bus_write32(u32 addr, u32 value) {
  u32 reg = addr & ~7u;
  if (reg == GS_CSR) {
    if (!(addr & 4)) gs_priv_write(reg, value);
    return;
  }
  u64 old = gs_priv_read(reg);
  u64 v = (addr & 4) ? (old & 0xFFFFFFFFu) | (u64(value) << 32) : (old & ~u64(0xFFFFFFFFu)) | value;
  gs_priv_write(reg, v);
}
u64 bus_read64(u32 addr) { return gs_priv_read(addr & ~7u); }
void bus_write64(u32 addr, u64 value) { gs_priv_write(addr & ~7u, value); }

}  // namespace

void gs_reset() {
  workers_default();
  workers_wait();
  local_ensure();
  std::memset(mem, 0, GS_LOCAL_MEMORY_SIZE);
  g = State{};
  g_up = Transfer{};
  g_down = Transfer{};
  ++mem_gen;
  for (auto& p : page_gen) p = mem_gen;
  raster_reset();
  ee_add_vblank_hook(vblank_hook);
  ee_bus_map(0x12000000u, 0x2000, bus_read32, bus_write32, bus_read64, bus_write64);
  workers_command_reset();
}

void gs_set_reference_path(bool on) {
  workers_default();
  workers_wait();
  reference_path = on;
}

u8* gs_local_memory() {
  workers_default();
  workers_wait();
  local_ensure();
  forget_fills();
  workers_command_forget_fills();
  return mem;
}

u8* gsi::local_memory() {
  if (!t_worker) workers_wait();
  local_ensure();
  return mem;
}

namespace {
const GsTap* g_tap = nullptr;
}  // namespace

void gs_set_tap(const GsTap* tap) { g_tap = tap; }

void gs_write_reg(u32 reg, u64 v) {
  if (g_tap && reg != GS_HWREG) g_tap->reg(g_tap->user, reg, v);
  local_ensure();
  switch (reg) {  // the registers the rasteriser does not read
    case GS_RGBAQ: case GS_ST: case GS_UV: case GS_XYZF2: case GS_XYZ2: case GS_XYZF3: case GS_XYZ3: case GS_FOG:
    case GS_BITBLTBUF: case GS_TRXPOS: case GS_TRXREG: case GS_TRXDIR: case GS_HWREG: case GS_SIGNAL:
    case GS_FINISH: case GS_LABEL: case GS_TEXFLUSH: case GS_NOP:
      break;
    // Written again by every GIF tag that sets it, mostly to the value it holds.
    case GS_PRIM: g_regs_dirty |= v != g.prim; break;
    default: g_regs_dirty = true; break;
  }
  switch (reg) {
    case GS_PRIM:
      g.prim = v;
      g.vcount = 0;
      break;
    case GS_RGBAQ: {
      g.rgbaq = v;
      u32 qb = u32(v >> 32);
      std::memcpy(&g.q, &qb, 4);
      break;
    }
    case GS_ST: g.st = v; break;
    case GS_UV: g.uv = v; break;
    case GS_XYZF2: vertex_kick(v, true, true); break;
    case GS_XYZ2: vertex_kick(v, false, true); break;
    case GS_XYZF3: vertex_kick(v, true, false); break;
    case GS_XYZ3: vertex_kick(v, false, false); break;
    case GS_TEX0_1: case GS_TEX0_2:
      g.ctx[reg - GS_TEX0_1].tex0 = v;
      clut_load(v);
      break;
    case GS_TEX2_1: case GS_TEX2_2: {
      // TEX2 changes only the format and CLUT fields of TEX0.
      const u64 mask = (u64(0x3F) << 20) | (~u64(0) << 37);
      u64& t = g.ctx[reg - GS_TEX2_1].tex0;
      t = (t & ~mask) | (v & mask);
      clut_load(t);
      break;
    }
    case GS_CLAMP_1: case GS_CLAMP_2: g.ctx[reg - GS_CLAMP_1].clamp = v; break;
    case GS_FOG: g.fog = v; break;
    case GS_TEX1_1: case GS_TEX1_2: g.ctx[reg - GS_TEX1_1].tex1 = v; break;
    case GS_XYOFFSET_1: case GS_XYOFFSET_2: g.ctx[reg - GS_XYOFFSET_1].xyoffset = v; break;
    case GS_PRMODECONT: g.prmodecont = v; break;
    case GS_PRMODE: g.prmode = v; break;
    case GS_TEXCLUT: g.texclut = v; break;
    case GS_SCANMSK: g.scanmsk = v; break;
    case GS_MIPTBP1_1: case GS_MIPTBP1_2: g.ctx[reg - GS_MIPTBP1_1].miptbp1 = v; break;
    case GS_MIPTBP2_1: case GS_MIPTBP2_2: g.ctx[reg - GS_MIPTBP2_1].miptbp2 = v; break;
    case GS_TEXA: g.texa = v; break;
    case GS_FOGCOL: g.fogcol = v; break;
    case GS_TEXFLUSH: break;  // texture reads always see the latest writes here
    case GS_SCISSOR_1: case GS_SCISSOR_2: g.ctx[reg - GS_SCISSOR_1].scissor = v; break;
    case GS_ALPHA_1: case GS_ALPHA_2: g.ctx[reg - GS_ALPHA_1].alpha = v; break;
    case GS_DIMX: g.dimx = v; break;
    case GS_DTHE: g.dthe = v; break;
    case GS_COLCLAMP: g.colclamp = v; break;
    case GS_TEST_1: case GS_TEST_2: g.ctx[reg - GS_TEST_1].test = v; break;
    case GS_PABE: g.pabe = v; break;
    case GS_FBA_1: case GS_FBA_2: g.ctx[reg - GS_FBA_1].fba = v; break;
    case GS_FRAME_1: case GS_FRAME_2: g.ctx[reg - GS_FRAME_1].frame = v; break;
    case GS_ZBUF_1: case GS_ZBUF_2: g.ctx[reg - GS_ZBUF_1].zbuf = v; break;
    case GS_BITBLTBUF: g.bitbltbuf = v; break;
    case GS_TRXPOS: g.trxpos = v; break;
    case GS_TRXREG: g.trxreg = v; break;
    case GS_TRXDIR:
      g.trxdir = v;
      start_transfer(bits(v, 0, 2));
      break;
    case GS_HWREG: gs_write_image(&v, 1); break;
    case GS_SIGNAL: {
      u32 id = u32(v), msk = u32(v >> 32);
      u32 cur = u32(g.siglblid);
      g.siglblid = (g.siglblid & ~u64(0xFFFFFFFFu)) | ((cur & ~msk) | (id & msk));
      g.csr |= 1;
      if (!(g.imr & 0x100)) ee_raise_intc(INTC_GS);
      break;
    }
    case GS_FINISH:
      g.csr |= 2;
      if (!(g.imr & 0x200)) ee_raise_intc(INTC_GS);
      break;
    case GS_LABEL: {
      u32 id = u32(v), msk = u32(v >> 32);
      u32 cur = u32(g.siglblid >> 32);
      g.siglblid = (g.siglblid & 0xFFFFFFFFu) | (u64((cur & ~msk) | (id & msk)) << 32);
      break;
    }
    default: break;
  }
}

namespace {
inline void build_one(const u8* q, s32 ox, s32 oy, u64 texel, Vertex& vx) {
  // XYZF2 (XYZF3 with the ADC bit: queued, not drawn), with the colour of RGBAQ and the ST and Q of ST.
#if defined(__SSE2__)
  static_assert(offsetof(Vertex, z) == 8 && offsetof(Vertex, r) == 12 && offsetof(Vertex, a) == 15 &&
                offsetof(Vertex, f) == 16 && offsetof(Vertex, s) == 20 && offsetof(Vertex, q) == 28 &&
                offsetof(Vertex, u) == 32 && offsetof(Vertex, v) == 36 && sizeof(Vertex) == 40);
  const __m128i offset = _mm_setr_epi32(ox, oy, 0, 0);
  const __m128i xy = _mm_setr_epi32(0xFFFF, 0xFFFF, 0, 0), zf = _mm_setr_epi32(0, 0, 0xFFFFFF, 0xFF);
  const __m128i low = _mm_set1_epi32(0xFF);
  const __m128i st = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
  const __m128i col = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 16)), low);
  const __m128i pos = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 32));
  // x - OFX, y - OFY, z, (f); then the four colour bytes in the fourth word.
  const __m128i p = _mm_or_si128(_mm_sub_epi32(_mm_and_si128(pos, xy), offset), _mm_and_si128(_mm_srli_epi32(pos, 4), zf));
  const __m128i rgba = _mm_packus_epi16(_mm_packs_epi32(col, col), col);
  u8* const out = reinterpret_cast<u8*>(&vx);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                   _mm_or_si128(_mm_and_si128(p, _mm_setr_epi32(-1, -1, -1, 0)), _mm_slli_si128(rgba, 12)));
  // f (with the padding after it zero), S, T, Q.
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_or_si128(_mm_srli_si128(p, 12), _mm_slli_si128(st, 4)));
  std::memcpy(out + 32, &texel, 8);
#else
  u32 w[12];
  std::memcpy(w, q, 48);
  vx.x = s32(w[8] & 0xFFFF) - ox;
  vx.y = s32(w[9] & 0xFFFF) - oy;
  vx.z = (w[10] >> 4) & 0xFFFFFF;
  vx.f = u8(w[11] >> 4);
  vx.r = u8(w[4]);
  vx.g = u8(w[5]);
  vx.b = u8(w[6]);
  vx.a = u8(w[7]);
  std::memcpy(&vx.s, &w[0], 4);
  std::memcpy(&vx.t, &w[1], 4);
  std::memcpy(&vx.q, &w[2], 4);
  vx.u = u32(texel);
  vx.v = u32(texel >> 32);
#endif
}
}  // namespace

void gsi::build_packed_vertex(const u8* q, s32 ox, s32 oy, u64 texel, Vertex& vx) { build_one(q, ox, oy, texel, vx); }

void gs_write_packed_vertices(const u8* qws, u32 count) {
  if (g_tap) g_tap->vertices(g_tap->user, qws, count);
  local_ensure();
  if (!count) return;
  // What the vertex kicks of gs_write_reg look up for each vertex, looked up once: none of the
  // registers below changes between the vertices.
  const u64 attr = (g.prmodecont & 1) ? g.prim : g.prmode;
  const Context& c = g.ctx[bits(attr, 9, 1)];
  const s32 ox = s32(bits(c.xyoffset, 0, 16)), oy = s32(bits(c.xyoffset, 32, 16));
  const u32 type = bits(g.prim, 0, 3);
  const u32 tu = bits(g.uv, 0, 14), tv = bits(g.uv, 16, 14);
  const u64 texel = u64(tu) | u64(tv) << 32;
  auto build = [&](Vertex& vx, const u8* q) { build_one(q, ox, oy, texel, vx); };
  auto draws = [](const u8* q) {
    u32 w3;
    std::memcpy(&w3, q + 44, 4);
    return !(w3 >> 15 & 1);
  };
  const u8* const last = qws + size_t(count - 1) * 48;
  u32 vcount = g.vcount;
  if (type == 3 && recording() && !workers_draw_direct()) {
    // Recorded for the workers: the quadwords of the run's whole triangles go to them as they stand
    // (each worker builds the vertices of its bands' triangles); the queue is left as below.
    u32 i = 0;
    for (; i < count && vcount; ++i, qws += 48) {  // the triangle already begun in the queue
      build(g.vq[vcount++], qws);
      assemble(type, draws(qws), vcount);
    }
    const u32 whole = (count - i) / 3;
    if (whole) {
      record_packed_triangles(qws, whole, ox, oy, texel);
      i += 3 * whole;
      qws += size_t(whole) * 144;
      build(g.vq[0], qws - 144);
      build(g.vq[1], qws - 96);
      build(g.vq[2], qws - 48);
    }
    for (; i < count; ++i, qws += 48) {
      build(g.vq[vcount++], qws);
      assemble(type, draws(qws), vcount);
    }
  } else if (type == 3) {  // triangles
    // A list's vertices are built a piece of the run at a time before any is drawn (the loads of
    // the packet then do not wait behind the drawing), and its whole triangles drawn from there;
    // the queue is left holding what the kicks one by one would leave in it.
    constexpr u32 kPiece = 96;
    // Storage that every vertex is built into whole (so not cleared first).
    alignas(Vertex) unsigned char store[kPiece * sizeof(Vertex)];
    Vertex* const piece = std::launder(reinterpret_cast<Vertex*>(store));
    bool draw[kPiece];
    // Two vertices at a time where the processor has AVX2 (and the span loops may use it: tests
    // narrow them to hold the paths against each other).
#if GS_WIDE_SPANS
    const bool pairs = g_span_lanes >= 8 && cpu_has_avx2();
#else
    const bool pairs = false;
#endif
    while (count) {
      const u32 n = std::min(count, kPiece);
      u32 built = 0;
#if GS_WIDE_SPANS
      if (pairs) {
        build_packed_vertices8(qws, n, ox, oy, u64(tu) | u64(tv) << 32, piece, draw);
        built = n & ~1u;
        qws += size_t(built) * 48;
      }
#endif
      for (u32 i = built; i < n; ++i, qws += 48) {
        build(piece[i], qws);
        draw[i] = draws(qws);
      }
      count -= n;
      u32 i = 0;
      for (; i < n && vcount; ++i) {  // the triangle already begun in the queue
        g.vq[vcount++] = piece[i];
        assemble(type, draw[i], vcount);
      }
      const u32 whole = (n - i) / 3;
      draw_triangles(piece + i, draw + i, whole);
      i += 3 * whole;
      if (whole) {
        g.vq[0] = piece[i - 3];
        g.vq[1] = piece[i - 2];
        g.vq[2] = piece[i - 1];
      }
      for (; i < n; ++i) {
        g.vq[vcount++] = piece[i];
        assemble(type, draw[i], vcount);
      }
    }
  } else {
    for (u32 i = 0; i < count; ++i, qws += 48) {
      build(g.vq[vcount++], qws);
      assemble(type, draws(qws), vcount);
    }
  }
  // ST, RGBAQ and Q are written once, as the last vertex leaves them: the drawing does not read them.
  u32 w[12];
  std::memcpy(w, last, 48);
  g.vcount = vcount;
  g.st = u64(w[0]) | u64(w[1]) << 32;
  g.rgbaq = u64(w[4] & 0xFF) | u64(w[5] & 0xFF) << 8 | u64(w[6] & 0xFF) << 16 | u64(w[7] & 0xFF) << 24 |
            u64(w[2]) << 32;
  std::memcpy(&g.q, &w[2], 4);
}

namespace {

// The page-local offsets of row y & 63 (y & 31 for PSMCT32) of a format's pages.
template <u32 PSM>
inline const u16* layout_row(u32 yy) {
  const GsLayoutTables& lt = gs_layout;
  if constexpr (PSM == GS_PSMCT32) return lt.ct32[yy & 31];
  else if constexpr (PSM == GS_PSMT8) return lt.t8[yy & 63];
  else if constexpr (PSM == GS_PSMCT16) return lt.ct16[yy & 63];
  else if constexpr (PSM == GS_PSMCT16S) return lt.ct16s[yy & 63];
  else if constexpr (PSM == GS_PSMZ16) return lt.z16[yy & 63];
  else return lt.z16s[yy & 63];
}

#if defined(__SSE2__)
// Two whole rows of whole blocks from an even row of a 32- or 16-bit format, the data's pixels from
// index pi on: the 16 words of a column's row pair are one cache line, filled at once from 16 bytes
// of each row's data, two loads a row. A 32-bit column's words hold eight pixels of a row; a 16-bit
// column's word k holds pixels i and i + 8 of a row (low and high half) where a 32-bit column's word
// k holds pixel i, so pixels paired that way go in as the 32-bit ones do. The 16-bit formats differ
// in their blocks' order only. (Two pixels of a transfer never share a word within a row pair, so
// the order of the writes does not matter.)
template <u32 PSM, u32 BPP>
void upload_row_pair(const Transfer& t, const u64* data, u64 pi) {
  static_assert(BPP == 32 || BPP == 16);
  constexpr u32 bytes = BPP / 8, group = 256 / BPP;  // a column's row: eight pixels of 32 bits, sixteen of 16
  // A page's elements, and its rows: 2048 words of 32 rows, or 4096 halves of 64.
  constexpr u32 page = 65536 / BPP, pshift = BPP == 32 ? 5 : 6, emask = BPP == 32 ? 0xFFFFFu : 0x1FFFFFu;
  const u32 w = t.w, yy = (t.y0 + t.y) & 2047;
  const u16* const tab = layout_row<PSM>(yy);
  const u32 rowbase = t.bp * (page / 32) + (yy >> pshift) * t.bw * page;
  const u8* r0 = reinterpret_cast<const u8*>(data) + pi * bytes;
  const u8* r1 = r0 + size_t(w) * bytes;
  for (u32 x = t.x0; x < t.x0 + w; x += group, r0 += 32, r1 += 32) {
    __m128i* const p = reinterpret_cast<__m128i*>(mem + size_t((rowbase + (x >> 6) * page + tab[x & 63]) & emask) * bytes);
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r0));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + 16));
    __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r1));
    __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + 16));
    if constexpr (BPP == 16) {
      const __m128i e0 = a, e1 = b, o0 = c, o1 = d;
      a = _mm_unpacklo_epi16(e0, e1);
      b = _mm_unpackhi_epi16(e0, e1);
      c = _mm_unpacklo_epi16(o0, o1);
      d = _mm_unpackhi_epi16(o0, o1);
    }
    _mm_store_si128(p, _mm_unpacklo_epi64(a, c));
    _mm_store_si128(p + 1, _mm_unpackhi_epi64(a, c));
    _mm_store_si128(p + 2, _mm_unpacklo_epi64(b, d));
    _mm_store_si128(p + 3, _mm_unpackhi_epi64(b, d));
  }
}
#endif

// Upload data of a format whose pixels fill the 64-bit words exactly (32, 16, 8 and 4 bits), a row
// run at a time, the format's addressing inlined. A transfer that ends inside a word drops the rest.
template <u32 PSM, u32 BPP>
void upload_words(Transfer& t, const u64* data, u32 count) {
  constexpr u32 per = 64 / BPP;
  constexpr u64 mask = BPP == 32 ? 0xFFFFFFFFull : (u64(1) << BPP) - 1;
  u8* const m = mem;
  const u32 bp = t.bp, bw = t.bw;
  u64 avail = u64(count) * per;  // pixels left in the data
  u64 pi = 0;                    // pixel index into the data
  const bool fast = !reference_path;
  // Whole columns' rows: eight pixels of 32 bits, sixteen of 16.
  constexpr u32 group = BPP == 16 ? 16 : 8;
  [[maybe_unused]] const bool pairs =
      fast && t.x0 % group == 0 && t.w % group == 0 && t.x0 + t.w <= 2048;
  [[maybe_unused]] auto row_pair_done = [&](u32 w) {
    pi += 2ull * w;
    avail -= 2ull * w;
    t.y += 2;
    if (t.y >= t.h) t.active = false;
  };
  while (avail && t.active) {
#if defined(__SSE2__)
    if constexpr (PSM == GS_PSMCT32 || BPP == 16) {
      // Whole rows of whole blocks two at a time from an even row.
      if (pairs && t.x == 0 && ((t.y0 + t.y) & 1) == 0 && t.y + 1 < t.h && avail >= 2ull * t.w) {
        upload_row_pair<PSM, BPP>(t, data, pi);
        row_pair_done(t.w);
        continue;
      }
    }
#endif
    const u32 run = u32(std::min<u64>(avail, t.w - t.x));
    const u32 yy = (t.y0 + t.y) & 2047;
    const u32 xs = t.x0 + t.x;
    u32 k = 0;
    if constexpr (PSM == GS_PSMCT32) {
      // Pixels 2i and 2i + 1 of a row of a 32-bit column are neighbouring words: a word of data whose
      // pixels start at an even column goes in whole.
      // The eight pixels of a block's row are the pairs at words 0, 4, 8 and 12 from its first.
      if ((xs & 1) == 0 && (pi & 1) == 0 && xs + run <= 2048 && fast) {
        for (; k + 2 <= run && ((xs + k) & 7); k += 2, pi += 2)
          std::memcpy(m + size_t(gs_addr_psmct32(bp, bw, xs + k, yy)) * 4, &data[pi / 2], 8);
        const u16* const tab = layout_row<PSM>(yy);
        const u32 rowbase = bp * 64u + (yy >> 5) * bw * 2048u;
        for (; k + 8 <= run; k += 8, pi += 8) {
          const u32 x = xs + k;
          u8* const p = m + size_t((rowbase + (x >> 6) * 2048u + tab[x & 63]) & 0xFFFFFu) * 4;
          std::memcpy(p, &data[pi / 2], 8);
          std::memcpy(p + 16, &data[pi / 2 + 1], 8);
          std::memcpy(p + 32, &data[pi / 2 + 2], 8);
          std::memcpy(p + 48, &data[pi / 2 + 3], 8);
        }
        for (; k + 2 <= run; k += 2, pi += 2)
          std::memcpy(m + size_t(gs_addr_psmct32(bp, bw, xs + k, yy)) * 4, &data[pi / 2], 8);
      }
    }
    if constexpr (BPP == 16 || PSM == GS_PSMT8) {
      // A row's page-local offsets looked up once: each pixel is then a table read and a store.
      constexpr bool t8 = BPP == 8;
      constexpr u32 pshift = t8 ? 7 : 6, page = t8 ? 8192 : 4096, emask = t8 ? 0x3FFFFF : 0x1FFFFF;
      const u16* const tab = layout_row<PSM>(yy);
      const u32 rowbase = t8 ? bp * 256u + (yy >> 6) * (bw >> 1) * page : bp * 128u + (yy >> 6) * bw * page;
      const u8* const src = reinterpret_cast<const u8*>(data);
      for (; k < run && fast; ++k, ++pi) {
        const u32 x = (xs + k) & 2047;
        const u32 e = (rowbase + (x >> pshift) * page + tab[x & ((1u << pshift) - 1)]) & emask;
        if constexpr (t8) {
          m[e] = src[pi];
        } else {
          std::memcpy(m + size_t(e) * 2, src + pi * 2, 2);
        }
      }
    }
    for (; k < run; ++k, ++pi) {
      const u32 v = u32((data[pi / per] >> ((pi % per) * BPP)) & mask);
      gs_put_pixel<PSM>(m, bp, bw, (xs + k) & 2047, yy, v);
    }
    avail -= run;
    t.x += run;
    if (t.x >= t.w) {
      t.x = 0;
      if (++t.y >= t.h) t.active = false;
    }
  }
}

}  // namespace

void gs_write_image(const u64* data, u32 count) {
  if (g_tap) g_tap->image(g_tap->user, data, count);
  local_ensure();
  Transfer& t = g_up;
  if (!t.active) return;
  workers_upload_data();
  u32 bpp = gs_psm_bits(t.psm);
  // The rectangle is marked again only when a texture look-up has taken a stamp since it was last
  // marked, or another write marked pages meanwhile.
  if (t.marked != mem_gen || mem_gen_seen == mem_gen) {
    mark_rect(t.psm, t.bp, t.bw, s32(t.x0), s32(t.y0), s32(t.x0 + t.w), s32(t.y0 + t.h));
    t.marked = mem_gen;
  }
  if (t.npend == 0) {
    switch (t.psm) {
      case GS_PSMCT32: upload_words<GS_PSMCT32, 32>(t, data, count); return;
      case GS_PSMZ32: upload_words<GS_PSMZ32, 32>(t, data, count); return;
      case GS_PSMCT16: upload_words<GS_PSMCT16, 16>(t, data, count); return;
      case GS_PSMCT16S: upload_words<GS_PSMCT16S, 16>(t, data, count); return;
      case GS_PSMZ16: upload_words<GS_PSMZ16, 16>(t, data, count); return;
      case GS_PSMZ16S: upload_words<GS_PSMZ16S, 16>(t, data, count); return;
      case GS_PSMT8: upload_words<GS_PSMT8, 8>(t, data, count); return;
      case GS_PSMT8H: upload_words<GS_PSMT8H, 8>(t, data, count); return;
      case GS_PSMT4: upload_words<GS_PSMT4, 4>(t, data, count); return;
      case GS_PSMT4HL: upload_words<GS_PSMT4HL, 4>(t, data, count); return;
      case GS_PSMT4HH: upload_words<GS_PSMT4HH, 4>(t, data, count); return;
      default: break;
    }
  }
  // 24-bit pixels straddle the words: bytes wait in pend until a whole pixel is there.
  for (u32 n = 0; n < count && t.active; ++n) {
    u64 d = data[n];
    std::memcpy(t.pend + t.npend, &d, 8);
    t.npend += 8;
    u32 i = 0;
    const u32 bytes = bpp / 8;
    while (t.active && i + bytes <= t.npend) {
      u32 v = 0;
      std::memcpy(&v, t.pend + i, bytes);
      i += bytes;
      upload_pixel(t, v);
    }
    std::memmove(t.pend, t.pend + i, t.npend - i);
    t.npend -= i;
  }
  if (!t.active) t.npend = 0;
}

u32 gs_read_image(u64* out, u32 count) {
  if (g_tap) g_tap->read(g_tap->user, count);
  workers_wait();
  local_ensure();
  Transfer& t = g_down;
  u32 bpp = gs_psm_bits(t.psm);
  u32 n = 0;
  while (n < count && (t.active || t.npend)) {
    while (t.active && t.npend < 8) {
      u32 v = gs_read_pixel(mem, t.psm, t.bp, t.bw, (t.x0 + t.x) & 2047, (t.y0 + t.y) & 2047);
      if (bpp == 4) {
        transfer_advance(t);
        u32 v2 = t.active ? gs_read_pixel(mem, t.psm, t.bp, t.bw, (t.x0 + t.x) & 2047, (t.y0 + t.y) & 2047) : 0;
        if (t.active) transfer_advance(t);
        t.pend[t.npend++] = u8(v | v2 << 4);
      } else {
        std::memcpy(t.pend + t.npend, &v, bpp / 8);
        t.npend += bpp / 8;
        transfer_advance(t);
      }
    }
    u64 d = 0;
    u32 take = t.npend < 8 ? t.npend : 8;
    std::memcpy(&d, t.pend, take);
    std::memmove(t.pend, t.pend + take, t.npend - take);
    t.npend -= take;
    out[n++] = d;
  }
  return n;
}

u64 gs_priv_read(u32 addr) {
  switch (addr) {
    case GS_PMODE: return g.pmode;
    case GS_SMODE1: return g.smode1;
    case GS_SMODE2: return g.smode2;
    case GS_SRFSH: return g.srfsh;
    case GS_SYNCH1: return g.synch1;
    case GS_SYNCH2: return g.synch2;
    case GS_SYNCV: return g.syncv;
    case GS_DISPFB1: return g.dispfb[0];
    case GS_DISPLAY1: return g.display[0];
    case GS_DISPFB2: return g.dispfb[1];
    case GS_DISPLAY2: return g.display[1];
    case GS_EXTBUF: return g.extbuf;
    case GS_EXTDATA: return g.extdata;
    case GS_EXTWRITE: return g.extwrite;
    case GS_BGCOLOR: return g.bgcolor;
    // CSR: the FIFO always reads empty (bit 14); revision 0x1B, id 0x55 as the console reports.
    case GS_CSR: return (g.csr & 0x330F) | (u64(1) << 14) | (u64(0x1B) << 16) | (u64(0x55) << 24);
    case GS_IMR: return g.imr;
    case GS_BUSDIR: return g.busdir;
    case GS_SIGLBLID: return g.siglblid;
    default: return 0;
  }
}

void gs_priv_write(u32 addr, u64 v) {
  switch (addr) {
    case GS_PMODE: g.pmode = v; break;
    case GS_SMODE1: g.smode1 = v; break;
    case GS_SMODE2: g.smode2 = v; break;
    case GS_SRFSH: g.srfsh = v; break;
    case GS_SYNCH1: g.synch1 = v; break;
    case GS_SYNCH2: g.synch2 = v; break;
    case GS_SYNCV: g.syncv = v; break;
    case GS_DISPFB1: g.dispfb[0] = v; break;
    case GS_DISPLAY1: g.display[0] = v; break;
    case GS_DISPFB2: g.dispfb[1] = v; break;
    case GS_DISPLAY2: g.display[1] = v; break;
    case GS_EXTBUF: g.extbuf = v; break;
    case GS_EXTDATA: g.extdata = v; break;
    case GS_EXTWRITE: g.extwrite = v; break;
    case GS_BGCOLOR: g.bgcolor = v; break;
    case GS_CSR:
      // Writing 1 clears the event flags (SIGNAL, FINISH, HSINT, VSINT, EDWINT). RESET brings the
      // drawing side back to its start; local memory and the display registers are kept.
      g.csr &= ~(v & 0x1F);
      if (v & 0x200) {
        g.vcount = 0;
        g_up.active = g_down.active = false;
        g.csr &= ~u64(0x1F);
      }
      break;
    case GS_IMR: g.imr = v & 0x7F00; break;
    case GS_BUSDIR: g.busdir = v; break;
    case GS_SIGLBLID: g.siglblid = v; break;
    default: break;
  }
}
