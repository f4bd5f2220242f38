// Rectangle fills: a flat, untextured, unblended sprite (the camera clears, backgrounds, boxes) gives
// every pixel the same frame value and the same depth value, so it is written block by block in the
// buffer's own layout: a block fully inside the rectangle is one run of contiguous elements, and only
// the blocks on the rectangle's border go pixel by pixel.
#include "platform/gs/gs_pipeline.h"

namespace gsi {
namespace {

struct Layout {
  bool half = false;         // 16-bit elements (else 32-bit words)
  u32 pw = 64, ph = 32;      // page size in pixels
  u32 bw = 8, bh = 8;        // block size in pixels
  u32 page = 2048, block = 64;  // elements per page and per block
  u32 mask = 0xFFFFF;
  const u16 (*tab)[64] = nullptr;  // page-local offsets, 64 per row
};

Layout layout_of(u32 psm) {
  const GsLayoutTables& t = gs_layout;
  Layout l;
  switch (psm) {
    case GS_PSMCT32: case GS_PSMCT24: l.tab = t.ct32; return l;
    case GS_PSMZ32: case GS_PSMZ24: l.tab = t.z32; return l;
    default: break;
  }
  l.half = true;
  l.ph = 64;
  l.bw = 16;
  l.page = 4096;
  l.block = 128;
  l.mask = 0x1FFFFF;
  l.tab = psm == GS_PSMCT16 ? t.ct16 : psm == GS_PSMCT16S ? t.ct16s : psm == GS_PSMZ16 ? t.z16 : t.z16s;
  return l;
}

// Bytes [lo, hi) of the pages a buffer's rectangle [x0, x1) x [y0, y1) lies in, or false when the
// range passes the end of memory.
bool buffer_span(u32 psm, u32 bp, u32 bw, s32 x0, s32 y0, s32 x1, s32 y1, u64* lo, u64* hi) {
  const Layout l = layout_of(psm);
  const u64 bytes = u64(l.page) * (l.half ? 2 : 4);
  *lo = u64(bp) * 256 + (u64(u32(y0) / l.ph) * bw + u32(x0) / l.pw) * bytes;
  *hi = u64(bp) * 256 + (u64(u32(y1 - 1) / l.ph) * bw + u32(x1 - 1) / l.pw + 1) * bytes;
  return *hi <= GS_LOCAL_MEMORY_SIZE;
}

// What the fills know of the blocks they left: per page, the blocks holding one 32-bit pattern in
// every word, valid while the page has not been marked since (gen no older than the page's
// generation). A fill marks the pages it touches itself and carries over what it did not change, so
// a buffer cleared again and again (a depth buffer cleared before each pass, in strips of half a
// page) is written only where something was drawn in between.
struct PagePattern {
  u64 gen = 0;    // 0: nothing known
  u32 word = 0;
  u32 blocks = 0;  // by block number
};
thread_local PagePattern g_filled[512];

// What a fill learns, page by page, until its writes are marked.
struct Filled {
  u32 word = 0;
  u32 n = 0;
  u16 page[512];
  u32 blocks[512];
};

// Stores value into the pixels of [x0, x1) x [y0, y1), keeping the bits set in keep. Page by page:
// the blocks of a page wholly inside the rectangle are gathered by their number, and each run of
// neighbouring numbers is one run of memory (a camera clear's 32-pixel strip covers half a page
// whose blocks are numbered in a row); only the blocks on the rectangle's border go pixel by pixel.
template <typename E>
void fill_rect_t(const Layout& l, u32 bp, u32 bw, s32 x0, s32 y0, s32 x1, s32 y1, E value, E keep, Filled* filled) {
  if (x1 <= x0 || y1 <= y0) return;
  E* const m = reinterpret_cast<E*>(mem);
  const u32 base0 = bp * (l.half ? 128u : 64u);
  auto put = [&](u32 i) { m[i] = E((m[i] & keep) | value); };
  // A value of one repeated byte (the clears' 0) goes to the library's fill of bytes, which writes
  // whole cache lines without reading them first.
  const bool bytes = keep == 0 && value == E(u8(value) * (E(~E(0)) / 0xFF));
  auto run = [&](u32 start, u32 n) {
    E* const p = m + start;
    if (bytes)
      std::memset(p, u8(value), size_t(n) * sizeof(E));
    else if (keep == 0)
      std::fill(p, p + n, value);
    else
      for (u32 i = 0; i < n; ++i) p[i] = E((p[i] & keep) | value);
  };
  const u32 ux0 = u32(x0), uy0 = u32(y0), ux1 = u32(x1), uy1 = u32(y1);
  for (u32 py = uy0 / l.ph; py <= (uy1 - 1) / l.ph; ++py) {
    const u32 pya = std::max(uy0, py * l.ph), pyb = std::min(uy1, (py + 1) * l.ph);
    for (u32 px = ux0 / l.pw; px <= (ux1 - 1) / l.pw; ++px) {
      const u32 pxa = std::max(ux0, px * l.pw), pxb = std::min(ux1, (px + 1) * l.pw);
      const u32 pbase = base0 + (py * bw + px) * l.page;
      u32 full = 0;  // blocks wholly inside, by number
      if (pxa == px * l.pw && pxb == (px + 1) * l.pw && pya == py * l.ph && pyb == (py + 1) * l.ph) {
        full = 0xFFFFFFFFu;
      } else {
        for (u32 by = pya - pya % l.bh; by < pyb; by += l.bh) {
          const u32 ya = std::max(by, pya), yb = std::min(by + l.bh, pyb);
          for (u32 bx = pxa - pxa % l.bw; bx < pxb; bx += l.bw) {
            const u32 xa = std::max(bx, pxa), xb = std::min(bx + l.bw, pxb);
            if (xa == bx && xb == bx + l.bw && ya == by && yb == by + l.bh) {
              full |= 1u << (l.tab[by % l.ph][bx % l.pw] / l.block);
              continue;
            }
            for (u32 y = ya; y < yb; ++y) {
              const u16* row = l.tab[y % l.ph];
              for (u32 x = xa; x < xb; ++x) put((pbase + row[x % l.pw]) & l.mask);
            }
          }
        }
      }
      if (filled && filled->n < 512) {
        // Whole blocks still holding the pattern are left as they are. The page then holds it in
        // those it held it in before (the pixels written here get the same value) and the whole
        // blocks written, or, for another pattern, in the whole blocks written alone.
        const u32 pg = (pbase / l.page) & 511;
        const PagePattern& k = g_filled[pg];
        const bool same = k.gen != 0 && k.gen >= page_gen[pg] && k.word == filled->word;
        filled->page[filled->n] = u16(pg);
        filled->blocks[filled->n++] = same ? k.blocks | full : full;
        if (same) full &= ~k.blocks;
      }
      // A page running past the end of memory goes on at its start: its blocks one by one.
      const bool wraps = (pbase & l.mask) + l.page > l.mask + 1;
      while (full) {
        const u32 b = u32(__builtin_ctz(full));
        const u32 n = full >> b == 0xFFFFFFFFu >> b ? 32 - b : u32(__builtin_ctz(~(full >> b)));
        if (!wraps) {
          run((pbase + b * l.block) & l.mask, n * l.block);
        } else {
          for (u32 k = b; k < b + n; ++k) run((pbase + k * l.block) & l.mask, l.block);
        }
        full = n + b >= 32 ? 0 : full & ~(((1u << n) - 1) << b);
      }
    }
  }
}

void fill_rect(u32 psm, u32 bp, u32 bw, s32 x0, s32 y0, s32 x1, s32 y1, u32 value, u32 keep, Filled* filled) {
  const Layout l = layout_of(psm);
  // Only a value written whole into a buffer that starts on a page gives whole pages a pattern.
  if (keep != 0 || (bp & 31)) filled = nullptr;
  if (filled) {
    filled->word = l.half ? (value & 0xFFFF) * 0x10001u : value;
    filled->n = 0;
  }
  if (l.half)
    fill_rect_t<u16>(l, bp, bw, x0, y0, x1, y1, u16(value), u16(keep), filled);
  else
    fill_rect_t<u32>(l, bp, bw, x0, y0, x1, y1, value, keep, filled);
}

// Puts down what a fill learnt, once its writes are marked: from here on a page's blocks keep their
// pattern until a write marks the page again. (A page it touched without learning, as when more
// than 512 of them are, is left with a generation that no longer holds.)
void record_filled(const Filled& f) {
  for (u32 i = 0; i < f.n; ++i) g_filled[f.page[i]] = {mem_gen, f.word, f.blocks[i]};
}

}  // namespace

void forget_fills() {
  for (PagePattern& p : g_filled) p = PagePattern{};
}

// True when no frame element under the scissor rectangle shares memory with a depth element (or
// the depth buffer is not used).
bool frame_apart_from_depth(const Setup& s) {
  if (!s.zread && !s.zwrite) return true;
  u64 flo, fhi, zlo, zhi;
  return buffer_span(s.fpsm, s.fbp, s.fbw, s.sx0, s.sy0, s.sx1 + 1, s.sy1 + 1, &flo, &fhi) &&
         buffer_span(s.zpsm, s.zbp, s.zbw, s.sx0, s.sy0, s.sx1 + 1, s.sy1 + 1, &zlo, &zhi) &&
         !(flo < zhi && zlo < fhi);
}

// Fills the rectangle when the pixel pipeline gives every pixel of it the same result; false when
// the primitive needs the span loop. (r, g, b, a) is the flat colour, z the primitive's depth.
bool try_fill(const Setup& s, s32 x0, s32 y0, s32 x1, s32 y1, u32 r, u32 gg, u32 b, u32 a, u32 zv) {
  if (reference_path || s.tme || s.abe || s.fge || s.date || s.dither || s.scanmsk >= 2 || s.zread) return false;
  bool fb_write = true, z_write = s.zwrite;
  const bool fb16 = gs_psm_bits(s.fpsm) == 16;
  u32 fmask = s.fbmsk;
  if (s.ate) {
    if (!alpha_pass(s.atst, s32(a), s32(s.aref))) {
      switch (s.afail) {
        case 0: return true;
        case 1: z_write = false; break;
        case 2: fb_write = false; break;
        default: fmask |= fb16 ? 0x80000000u : 0xFF000000u; z_write = false; break;
      }
    }
  }
  // The frame and depth writes of each pixel are interleaved in the span loop; done as two fills
  // they must not share memory.
  if (fb_write && z_write) {
    u64 flo, fhi, zlo, zhi;
    if (!buffer_span(s.fpsm, s.fbp, s.fbw, x0, y0, x1, y1, &flo, &fhi) ||
        !buffer_span(s.zpsm, s.zbp, s.zbw, x0, y0, x1, y1, &zlo, &zhi) || (flo < zhi && zlo < fhi))
      return false;
  }
  // The writes are marked at once (a page found to hold its pattern is checked against the marks of
  // everything drawn before this fill, not those of the fill itself).
  flush_marks();
  static thread_local Filled ff, fz;  // large: kept between calls
  ff.n = fz.n = 0;
  if (fb_write) {
    const u32 oa = a | s.fba;
    if (fb16) {
      const u32 fbmsk = s.fbmsk;
      const u32 m16 = ((fbmsk >> 3) & 0x1F) | ((fbmsk >> 11) & 0x1F) << 5 | ((fbmsk >> 19) & 0x1F) << 10 |
                      ((fbmsk >> 31) & 1) << 15;
      const u32 keep = fmask == fbmsk ? m16 : (m16 | 0x8000u);
      const u32 px = (r >> 3) | (gg >> 3) << 5 | (b >> 3) << 10 | ((oa & 0x80) ? 0x8000u : 0u);
      if (keep != 0xFFFF) fill_rect(s.fpsm, s.fbp, s.fbw, x0, y0, x1, y1, px & ~keep, keep, &ff);
    } else {
      const u32 px = r | gg << 8 | b << 16 | (oa & 0xFF) << 24;
      if (fmask != 0xFFFFFFFFu) fill_rect(s.fpsm, s.fbp, s.fbw, x0, y0, x1, y1, px & ~fmask, fmask, &ff);
    }
  }
  if (z_write) {
    const u32 z = std::min(zv, s.zmax);
    if (gs_psm_bits(s.zpsm) == 16)
      fill_rect(s.zpsm, s.zbp, s.zbw, x0, y0, x1, y1, z, 0, &fz);
    else
      fill_rect(s.zpsm, s.zbp, s.zbw, x0, y0, x1, y1, z, ~s.zmax, &fz);
  }
  mark_written(s, x0, y0, x1, y1);
  flush_marks();
  record_filled(ff);
  record_filled(fz);
  return true;
}

}  // namespace gsi
