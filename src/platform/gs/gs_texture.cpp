// The cache of decoded textures: texture levels turned into 32-bit colours once and kept until a
// write touches the pages they were decoded from, and the page marks of drawn primitives that its
// look-ups wait for.
#include <memory>
#include <vector>

#include "platform/gs/gs_pipeline.h"
#include "platform/gs/gs_regs.h"

namespace gsi {

// ---------------------------------------------------------------------------------------------------
// Decoded textures: texels of a mip level turned into 32-bit colours (through the CLUT and TEXA) in a
// linear array, tile by tile as primitives need them. A tile lies in one page of its format (two
// when the base is inside a page) and stays valid until a write touches that page: a texture whose
// rows wrap round memory onto a buffer being drawn loses only the tiles of the wrapped rows.

constexpr u32 kTile = kTexTile;

// Named in gs_pipeline.h, so outside the unnamed namespace.
struct TexEntry {
  u32 tbp = 0, tbw = 0, psm = 0, w = 0, h = 0;
  u64 cl_key = 0;   // CSA and CPSM, for indexed formats
  std::vector<u16> clut;  // the CLUT buffer the texels were decoded with (indexed formats)
  u64 texa = 0;     // for the 16- and 24-bit formats
  std::vector<u32> texels;
  std::vector<u8> tile_ok;
  u32 tiles_x = 0;
  std::vector<u16> pages;
  std::vector<u16> tile_page;  // the page of each tile (and the next one when the base is inside a page)
  std::vector<u32> pal;  // indexed formats: the CLUT colours, decoded once
  // 8- and 4-bit formats: the bytes of local memory each tile was last decoded from, block after
  // block (raw_ok marks the tiles whose bytes are there), so that a tile whose pages were written
  // with the bytes it already holds, as a picture uploaded again every frame, is not decoded again.
  std::vector<u8> raw;
  std::vector<u8> raw_ok;
  u64 stamp = 0;
  u64 used = 0;
  // A new number from g_tex_versions whenever texels are decoded into the entry (not when a tile is
  // found to hold the bytes it was decoded from); kept apart so that it stays where it is while the
  // entries move.
  std::unique_ptr<u64> version = std::make_unique<u64>(0);
};

namespace {

thread_local std::vector<TexEntry> g_tex;
thread_local u64 g_tex_clock = 0;
constexpr size_t kMaxTex = 48;
constexpr size_t kMaxTexTexels = size_t(16) << 20;  // 64 MB of decoded texels at most
thread_local size_t g_tex_texels = 0;
// Never reset: a version names one set of texels for the life of the thread, whose filter memos
// alone read them.
thread_local u64 g_tex_versions = 0;

bool indexed(u32 psm) {
  return psm == GS_PSMT8 || psm == GS_PSMT8H || psm == GS_PSMT4 || psm == GS_PSMT4HL || psm == GS_PSMT4HH;
}

void entry_pages(TexEntry& e) {
  u32 pw, ph;
  gs_psm_page_size(e.psm, &pw, &ph);
  u32 ppr = (pw == 128) ? (e.tbw >> 1) : e.tbw;
  const u32 tiles_y = (e.h + kTile - 1) / kTile;
  e.tile_page.resize(size_t(e.tiles_x) * tiles_y);
  for (u32 ty = 0; ty < tiles_y; ++ty)
    for (u32 tx = 0; tx < e.tiles_x; ++tx)
      e.tile_page[ty * e.tiles_x + tx] = u16((e.tbp / 32 + (ty * kTile / ph) * ppr + tx * kTile / pw) & 511);
  u32 nx = (e.w + pw - 1) / pw, ny = (e.h + ph - 1) / ph;
  u32 extra = (e.tbp & 31) ? 1 : 0;
  std::vector<u8> seen(512, 0);
  for (u32 py = 0; py < ny; ++py)
    for (u32 px = 0; px < nx + extra; ++px) {
      u32 p = (e.tbp / 32 + py * ppr + px) & 511;
      if (!seen[p]) {
        seen[p] = 1;
        e.pages.push_back(u16(p));
      }
    }
}

// Programs reload the CLUT with every texture they bind; decoded texels are kept by the CLUT's
// contents (compared whole: a hash of the buffer cost more than the comparison it saved, with
// palettes changing between most bindings), so reloading the same colours does not decode the
// texture again.

// Page marks of drawn primitives wait here, one rectangle for the frame buffer and one for the depth
// buffer, each growing to cover the primitives drawn into it, until a texture look-up needs the page
// generations: a frame of small primitives then marks its buffers a few times instead of twice per
// primitive. Covering more pages than were written only costs a texture decode; every written page
// is still marked before any look-up.
struct LaterMark {
  bool on = false;
  u64 buffer = 0;  // psm | bp << 8 | bw << 32
  s32 x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
thread_local LaterMark g_later[2];  // frame, depth

void flush_mark(LaterMark& m) {
  if (!m.on) return;
  m.on = false;
  mark_rect(u32(m.buffer & 0xFF), u32(m.buffer >> 8) & 0xFFFFFF, u32(m.buffer >> 32), m.x0, m.y0, m.x1, m.y1);
}

inline void mark_later(LaterMark& m, u32 psm, u32 bp, u32 bw, s32 x0, s32 y0, s32 x1, s32 y1) {
  const u64 buffer = u64(psm) | u64(bp) << 8 | u64(bw) << 32;
  if (m.on && m.buffer == buffer) {
    m.x0 = std::min(m.x0, x0);
    m.y0 = std::min(m.y0, y0);
    m.x1 = std::max(m.x1, x1);
    m.y1 = std::max(m.y1, y1);
    return;
  }
  flush_mark(m);
  m = LaterMark{true, buffer, x0, y0, x1, y1};
}

}  // namespace

TexEntry* tex_lookup(u32 tbp, u32 tbw, u32 psm, u32 w, u32 h, u64 tex0) {
  flush_marks();
  u64 cl_key = 0, texa = 0;
  bool ind = indexed(psm);
  if (ind) {
    u32 cpsm = GsTex0::CPSM.of(tex0);
    cl_key = (u64(cpsm) << 8) | GsTex0::CSA.of(tex0);
    if (cpsm != GS_PSMCT32) texa = g.texa & 0xFF000080FFull;
  } else if (psm != GS_PSMCT32 && psm != GS_PSMZ32) {
    texa = g.texa & 0xFF000080FFull;
  }
  ++g_tex_clock;
  TexEntry* hit = nullptr;
  for (auto& e : g_tex)
    if (e.tbp == tbp && e.tbw == tbw && e.psm == psm && e.w == w && e.h == h && e.cl_key == cl_key &&
        e.texa == texa && (!ind || std::memcmp(e.clut.data(), g.clut, sizeof g.clut) == 0)) {
      hit = &e;
      break;
    }
  if (!hit) {
    while (!g_tex.empty() && (g_tex.size() >= kMaxTex || g_tex_texels + size_t(w) * h > kMaxTexTexels)) {
      auto oldest = std::min_element(g_tex.begin(), g_tex.end(),
                                     [](const TexEntry& a, const TexEntry& b) { return a.used < b.used; });
      g_tex_texels -= oldest->texels.size();
      g_tex.erase(oldest);
    }
    g_tex.emplace_back();
    hit = &g_tex.back();
    hit->tbp = tbp;
    hit->tbw = tbw;
    hit->psm = psm;
    hit->w = w;
    hit->h = h;
    hit->cl_key = cl_key;
    hit->texa = texa;
    hit->texels.assign(size_t(w) * h, 0);
    g_tex_texels += hit->texels.size();
    if (ind) {
      hit->clut.assign(g.clut, g.clut + 512);
      u32 n = (psm == GS_PSMT8 || psm == GS_PSMT8H) ? 256 : 16;
      hit->pal.resize(n);
      for (u32 i = 0; i < n; ++i) hit->pal[i] = decode_texel(psm, i, tex0, g.texa);
    }
    hit->tiles_x = (w + kTile - 1) / kTile;
    hit->tile_ok.assign(size_t(hit->tiles_x) * ((h + kTile - 1) / kTile), 0);
    if (psm == GS_PSMT8 || psm == GS_PSMT4) hit->raw_ok.assign(hit->tile_ok.size(), 0);
    entry_pages(*hit);
    hit->stamp = mem_gen;
    *hit->version = ++g_tex_versions;
  }
  hit->used = g_tex_clock;
  mem_gen_seen = mem_gen;
  // The general path decodes what each primitive reads afresh, so the tests can hold the cache's
  // keeping and dropping of tiles against it.
  if (reference_path) std::fill(hit->tile_ok.begin(), hit->tile_ok.end(), 0);
  if (hit->stamp != mem_gen) {
    const u64 stamp = hit->stamp;
    for (u16 p : hit->pages)
      if (page_gen[p] > stamp) {
        const bool spill = hit->tbp & 31;
        for (size_t i = 0; i < hit->tile_ok.size(); ++i) {
          const u32 tp = hit->tile_page[i];
          if (page_gen[tp] > stamp || (spill && page_gen[(tp + 1) & 511] > stamp)) hit->tile_ok[i] = 0;
        }
        break;
      }
    hit->stamp = mem_gen;
  }
  return hit;
}

namespace {

// A tile made of whole blocks, block by block: a block is one run of memory (its first element a
// multiple of the block's size, so it never wraps round the end of memory) laid out alike wherever it
// lies, so only its start is worked out. False when the tile's size is not a whole number of blocks.
bool tex_decode_blocks(TexEntry& e, u32 x0, u32 y0, u32 x1, u32 y1) {
  const u32 bp = e.tbp, bw = e.tbw;
  u32* const out = e.texels.data();
  const size_t w = e.w;
  switch (e.psm) {
    case GS_PSMCT32: {
      // A column of a block is two rows of eight pixels in 16 words: the even row takes words 0-1,
      // 4-5, 8-9 and 12-13, the odd row the others.
      if ((x1 - x0) % 8 || (y1 - y0) % 8) return false;
      const u32* m32 = reinterpret_cast<const u32*>(mem);
      for (u32 by = y0; by < y1; by += 8)
        for (u32 bx = x0; bx < x1; bx += 8) {
          const u32* b = m32 + gs_addr_psmct32(bp, bw, bx, by);
          for (u32 c = 0; c < 4; ++c, b += 16) {
            u32* even = out + (by + 2 * c) * w + bx;
            u32* odd = even + w;
#if defined(__SSE2__)
            const __m128i A = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
            const __m128i B = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 4));
            const __m128i C = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 8));
            const __m128i D = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 12));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(even), _mm_unpacklo_epi64(A, B));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(even + 4), _mm_unpacklo_epi64(C, D));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(odd), _mm_unpackhi_epi64(A, B));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(odd + 4), _mm_unpackhi_epi64(C, D));
#else
            for (u32 k = 0; k < 4; ++k) {
              std::memcpy(even + 2 * k, b + 4 * k, 8);
              std::memcpy(odd + 2 * k, b + 4 * k + 2, 8);
            }
#endif
          }
        }
      return true;
    }
    case GS_PSMT8: {
      // 16 x 16 pixels in 256 bytes; the first block's offsets in the layout table are every
      // block's.
      if ((x1 - x0) % 16 || (y1 - y0) % 16) return false;
      const u32* pal = e.pal.data();
      for (u32 by = y0; by < y1; by += 16)
        for (u32 bx = x0; bx < x1; bx += 16) {
          const u8* b = mem + gs_addr_psmt8(bp, bw, bx, by);
          for (u32 y = 0; y < 16; ++y) {
            const u16* off = gs_layout.t8[y];
            u32* row = out + (by + y) * w + bx;
            for (u32 x = 0; x < 16; ++x) row[x] = pal[b[off[x]]];
          }
        }
      return true;
    }
    case GS_PSMT4: {
      // 32 x 16 pixels in 512 nibbles, the even nibble of a byte in its low half.
      if ((x1 - x0) % 32 || (y1 - y0) % 16) return false;
      const u32* pal = e.pal.data();
      for (u32 by = y0; by < y1; by += 16)
        for (u32 bx = x0; bx < x1; bx += 32) {
          const u8* b = mem + gs_addr_psmt4(bp, bw, bx, by) / 2;
          for (u32 y = 0; y < 16; ++y) {
            const u16* off = gs_layout.t4[y];
            u32* row = out + (by + y) * w + bx;
            for (u32 x = 0; x < 32; ++x) row[x] = pal[(b[off[x] >> 1] >> ((off[x] & 1) * 4)) & 15];
          }
        }
      return true;
    }
    default: return false;
  }
}

// The blocks of a tile of an 8- or 4-bit texture, one after the other, as the tile's raw bytes;
// false when the tile is not made of whole blocks.
template <class F>
bool tile_blocks(const TexEntry& e, u32 x0, u32 y0, u32 x1, u32 y1, F f) {
  const bool t8 = e.psm == GS_PSMT8;
  const u32 bw = t8 ? 16 : 32;
  if ((x1 - x0) % bw || (y1 - y0) % 16) return false;
  u32 i = 0;
  for (u32 by = y0; by < y1; by += 16)
    for (u32 bx = x0; bx < x1; bx += bw, ++i)
      f(i, mem + (t8 ? gs_addr_psmt8(e.tbp, e.tbw, bx, by) : gs_addr_psmt4(e.tbp, e.tbw, bx, by) / 2));
  return true;
}

constexpr u32 kBlockBytes = 256, kRawTile = 4 * kBlockBytes;  // 2 x 2 blocks of 8 bits, 1 x 2 of 4

void tex_decode_tile(TexEntry& e, u32 tx, u32 ty, u64 tex0) {
  u32 x0 = tx * kTile, y0 = ty * kTile;
  u32 x1 = std::min(e.w, x0 + kTile), y1 = std::min(e.h, y0 + kTile);
  const size_t tile = size_t(ty) * e.tiles_x + tx;
  if (!reference_path && !e.raw_ok.empty()) {
    if (e.raw_ok[tile]) {
      // Decoded from these very bytes already: the texels stand (the palette is the entry's own).
      const u8* const kept = e.raw.data() + tile * kRawTile;
      bool same = true;
      if (tile_blocks(e, x0, y0, x1, y1, [&](u32 i, const u8* b) {
            same = same && std::memcmp(b, kept + i * kBlockBytes, kBlockBytes) == 0;
          }) &&
          same) {
        e.tile_ok[tile] = 1;
        return;
      }
    }
    if (e.raw.empty()) e.raw.resize(e.raw_ok.size() * kRawTile);
    u8* const keep = e.raw.data() + tile * kRawTile;
    e.raw_ok[tile] = tile_blocks(e, x0, y0, x1, y1, [&](u32 i, const u8* b) {
      std::memcpy(keep + i * kBlockBytes, b, kBlockBytes);
    });
  }
  *e.version = ++g_tex_versions;
  if (!reference_path && tex_decode_blocks(e, x0, y0, x1, y1)) {
    e.tile_ok[tile] = 1;
    return;
  }
  if (!e.raw_ok.empty()) e.raw_ok[tile] = 0;  // decoded another way: no bytes kept
  const u32* m32 = reinterpret_cast<const u32*>(mem);
  const u32 bp = e.tbp, bw = e.tbw;
  const u32* pal = e.pal.data();
  for (u32 y = y0; y < y1; ++y) {
    u32* row = &e.texels[size_t(y) * e.w];
    switch (e.psm) {  // the common formats without a call per texel
      case GS_PSMCT32: {
        // Texels 2i and 2i + 1 of a column's row are neighbouring words (x0 is even), and the eight
        // texels of a block's row the pairs at words 0, 4, 8 and 12 from its first (x0 is a
        // multiple of 8).
        u32 x = x0;
        for (; x + 8 <= x1; x += 8) {
          const u32* p = &m32[gs_addr_psmct32(bp, bw, x, y)];
          std::memcpy(&row[x], p, 8);
          std::memcpy(&row[x + 2], p + 4, 8);
          std::memcpy(&row[x + 4], p + 8, 8);
          std::memcpy(&row[x + 6], p + 12, 8);
        }
        for (; x + 2 <= x1; x += 2) std::memcpy(&row[x], &m32[gs_addr_psmct32(bp, bw, x, y)], 8);
        for (; x < x1; ++x) row[x] = m32[gs_addr_psmct32(bp, bw, x, y)];
        break;
      }
      case GS_PSMT8:
        for (u32 x = x0; x < x1; ++x) row[x] = pal[mem[gs_addr_psmt8(bp, bw, x, y)]];
        break;
      case GS_PSMT4:
        for (u32 x = x0; x < x1; ++x) {
          u32 a = gs_addr_psmt4(bp, bw, x, y);
          row[x] = pal[(mem[a >> 1] >> ((a & 1) * 4)) & 15];
        }
        break;
      case GS_PSMT8H:
        for (u32 x = x0; x < x1; ++x) row[x] = pal[m32[gs_addr_psmct32(bp, bw, x, y)] >> 24];
        break;
      case GS_PSMT4HL:
        for (u32 x = x0; x < x1; ++x) row[x] = pal[(m32[gs_addr_psmct32(bp, bw, x, y)] >> 24) & 15];
        break;
      case GS_PSMT4HH:
        for (u32 x = x0; x < x1; ++x) row[x] = pal[m32[gs_addr_psmct32(bp, bw, x, y)] >> 28];
        break;
      default:
        for (u32 x = x0; x < x1; ++x)
          row[x] = decode_texel(e.psm, gs_read_pixel(mem, e.psm, bp, bw, x, y), tex0, g.texa);
        break;
    }
  }
  e.tile_ok[ty * e.tiles_x + tx] = 1;
}

}  // namespace

void tex_ensure(TexEntry& e, s32 u0, s32 v0, s32 u1, s32 v1, u64 tex0) {
  u0 = std::max(u0, 0);
  v0 = std::max(v0, 0);
  u1 = std::min(u1, s32(e.w) - 1);
  v1 = std::min(v1, s32(e.h) - 1);
  if (u1 < u0 || v1 < v0) return;
  for (u32 ty = u32(v0) / kTile; ty <= u32(v1) / kTile; ++ty)
    for (u32 tx = u32(u0) / kTile; tx <= u32(u1) / kTile; ++tx)
      if (!e.tile_ok[ty * e.tiles_x + tx]) tex_decode_tile(e, tx, ty, tex0);
}

const u32* tex_texels(const TexEntry& e) { return e.texels.data(); }
const u64* tex_version(const TexEntry& e) { return e.version.get(); }

// Marks the frame and depth pages a primitive may write.
void mark_written(const Setup& s, s32 x0, s32 y0, s32 x1, s32 y1) {
  x0 = std::max(x0, s.sx0);
  y0 = std::max(y0, s.sy0);
  x1 = std::min(x1, s.sx1 + 1);
  y1 = std::min(y1, s.sy1 + 1);
  if (x1 <= x0 || y1 <= y0) return;
  mark_later(g_later[0], s.fpsm, s.fbp, s.fbw, x0, y0, x1, y1);
  if (s.zwrite) mark_later(g_later[1], s.zpsm, s.zbp, s.zbw, x0, y0, x1, y1);
}

void flush_marks() {
  for (LaterMark& m : g_later) flush_mark(m);
}

void texture_cache_reset() {
  g_later[0].on = g_later[1].on = false;  // every page was just marked
  g_tex.clear();
  g_tex_texels = 0;
  g_tex_clock = 0;
}


}  // namespace gsi
