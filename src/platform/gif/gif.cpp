// GIF packet parsing for the three paths. See gif.h for the arbitration rule.
#include "platform/gif/gif.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/dma/dma.h"
#include "platform/gs/gs.h"
#include "platform/kernel/kernel.h"

namespace {

enum : u32 { FLG_PACKED = 0, FLG_REGLIST = 1, FLG_IMAGE = 2 };

struct PathState {
  bool in_tag = false;   // a tag's data is still due
  bool in_packet = false;  // a tag without EOP was seen; the packet goes on
  u32 nloop = 0;         // loops left
  u32 nreg = 0;
  u64 regs = 0;
  u32 flg = 0;
  bool eop = false;
  u32 reg_index = 0;     // descriptor within the loop
  u32 q = 0x3F800000u;   // Q saved from the last ST (1.0 at every tag)
  u64 tag[2] = {};
};

PathState g_path[3];
u32 g_mode = 0;        // GIF_MODE: bit 0 M3R, bit 2 IMT
bool g_vif_mask = false;
bool g_path3_waiting = false;
int g_active_path = -1;  // the path that owns the GS inside a packet
u64 g_qw_out = 0;
const GifSink* g_sink = nullptr;

void out_reg(u32 reg, u64 v) {
  if (g_sink)
    g_sink->write_reg(reg, v);
  else
    gs_write_reg(reg, v);
}

void out_image(const u64* d, u32 n) {
  if (g_sink)
    g_sink->write_image(d, n);
  else
    gs_write_image(d, n);
}

u64 lo64(const u32 qw[4]) { return u64(qw[0]) | u64(qw[1]) << 32; }
u64 hi64(const u32 qw[4]) { return u64(qw[2]) | u64(qw[3]) << 32; }

u32 reg_desc(const PathState& p) { return u32(p.regs >> (4 * p.reg_index)) & 0xF; }

void packed_write(PathState& p, u32 desc, const u32 qw[4]) {
  switch (desc) {
    case 0x0:  // PRIM
      out_reg(GS_PRIM, lo64(qw) & 0x7FF);
      break;
    case 0x1: {  // RGBAQ, Q from the last ST
      u64 v = u64(qw[0] & 0xFF) | u64(qw[1] & 0xFF) << 8 | u64(qw[2] & 0xFF) << 16 | u64(qw[3] & 0xFF) << 24 |
              u64(p.q) << 32;
      out_reg(GS_RGBAQ, v);
      break;
    }
    case 0x2:  // ST; Q is kept for the next RGBAQ
      p.q = qw[2];
      out_reg(GS_ST, lo64(qw));
      break;
    case 0x3:  // UV
      out_reg(GS_UV, u64(qw[0] & 0x3FFF) | u64(qw[1] & 0x3FFF) << 16);
      break;
    case 0x4: {  // XYZF2 (XYZF3 with ADC)
      u64 v = u64(qw[0] & 0xFFFF) | u64(qw[1] & 0xFFFF) << 16 | u64((qw[2] >> 4) & 0xFFFFFF) << 32 |
              u64((qw[3] >> 4) & 0xFF) << 56;
      out_reg((qw[3] >> 15 & 1) ? GS_XYZF3 : GS_XYZF2, v);
      break;
    }
    case 0x5: {  // XYZ2 (XYZ3 with ADC)
      u64 v = u64(qw[0] & 0xFFFF) | u64(qw[1] & 0xFFFF) << 16 | u64(qw[2]) << 32;
      out_reg((qw[3] >> 15 & 1) ? GS_XYZ3 : GS_XYZ2, v);
      break;
    }
    case 0xA:  // FOG
      out_reg(GS_FOG, u64((qw[3] >> 4) & 0xFF) << 56);
      break;
    case 0xE:  // A+D
      out_reg(qw[2] & 0xFF, lo64(qw));
      break;
    case 0xF:  // NOP
      break;
    default:  // TEX0_1..CLAMP_2, XYZF3, XYZ3 and the reserved 0xB: the low 64 bits as they are
      out_reg(desc, lo64(qw));
      break;
  }
}

void reglist_write(PathState& p, u64 v) {
  u32 desc = reg_desc(p);
  // A+D has no meaning in a register list; it and NOP write nothing.
  if (desc < 0xE) out_reg(desc, v);
  if (++p.reg_index == p.nreg) {
    p.reg_index = 0;
    --p.nloop;
  }
}

void end_of_tag(int path, PathState& p) {
  p.in_tag = false;
  if (p.eop) {
    p.in_packet = false;
    if (g_active_path == path) g_active_path = -1;
  }
}

void start_tag(int path, PathState& p, const u32 qw[4]) {
  p.tag[0] = lo64(qw);
  p.tag[1] = hi64(qw);
  p.nloop = qw[0] & 0x7FFF;
  p.eop = (qw[0] >> 15) & 1;
  p.flg = (qw[1] >> 26) & 3;
  if (p.flg == 3) p.flg = FLG_IMAGE;  // both IMAGE encodings
  p.nreg = (qw[1] >> 28) & 0xF;
  if (p.nreg == 0) p.nreg = 16;
  p.regs = hi64(qw);
  p.reg_index = 0;
  p.q = 0x3F800000u;
  p.in_packet = true;
  g_active_path = path;
  if (p.flg == FLG_PACKED && (qw[1] >> 14 & 1)) out_reg(GS_PRIM, (qw[1] >> 15) & 0x7FF);
  p.in_tag = p.nloop != 0;
  if (!p.in_tag) end_of_tag(path, p);
}

}  // namespace

void gif_set_sink(const GifSink* sink) { g_sink = sink; }
void gif_gs_write_reg(u32 reg, u64 value) { out_reg(reg, value); }
u32 gif_gs_read_image(u64* out, u32 count) {
  if (g_sink) return g_sink->read_image(out, count);
  return gs_read_image(out, count);
}
u64 gif_gs_priv_read(u32 addr) {
  if (g_sink) return g_sink->priv_read(addr);
  return gs_priv_read(addr);
}
void gif_gs_priv_write(u32 addr, u64 value) {
  if (g_sink)
    g_sink->priv_write(addr, value);
  else
    gs_priv_write(addr, value);
}
void gif_gs_reset() {
  if (g_sink) {
    if (g_sink->reset) g_sink->reset();
  } else {
    gs_reset();
  }
}

bool gif_feed(int path, const u32 qw[4]) {
  if (path < 0 || path > 2) return false;
  PathState& p = g_path[path];
  if (!p.in_tag) {
    start_tag(path, p, qw);
    return p.in_packet;
  }
  ++g_qw_out;
  switch (p.flg) {
    case FLG_PACKED:
      packed_write(p, reg_desc(p), qw);
      if (++p.reg_index == p.nreg) {
        p.reg_index = 0;
        --p.nloop;
      }
      break;
    case FLG_REGLIST:
      reglist_write(p, lo64(qw));
      // An odd number of register words leaves the last quadword's upper half as padding.
      if (p.nloop) reglist_write(p, hi64(qw));
      break;
    default: {
      u64 d[2] = {lo64(qw), hi64(qw)};
      out_image(d, 2);
      --p.nloop;
      break;
    }
  }
  if (p.nloop == 0) end_of_tag(path, p);
  return p.in_packet;
}

u32 gif_feed_image(int path, const u32* qws, u32 count) {
  if (path < 0 || path > 2) return 0;
  PathState& p = g_path[path];
  if (!p.in_tag || p.flg != FLG_IMAGE) return 0;
  const u32 n = std::min(count, p.nloop);
  if ((reinterpret_cast<uintptr_t>(qws) & 7) == 0) {
    out_image(reinterpret_cast<const u64*>(qws), 2 * n);  // DMA data: quadword aligned
  } else {
    // Handed on in pieces through a buffer of whole words.
    u64 d[128];
    for (u32 done = 0; done < n;) {
      const u32 k = std::min<u32>(n - done, 64);
      std::memcpy(d, qws + size_t(done) * 4, size_t(k) * 16);
      out_image(d, 2 * k);
      done += k;
    }
  }
  g_qw_out += n;
  p.nloop -= n;
  if (p.nloop == 0) end_of_tag(path, p);
  return n;
}

u32 gif_feed_packed(int path, const u32* qws, u32 count) {
  if (path < 0 || path > 2) return 0;
  PathState& p = g_path[path];
  if (!p.in_tag || p.flg != FLG_PACKED || count == 0) return 0;
  // Register by register as gif_feed writes them, with the loop counters in registers meanwhile.
  u32 index = p.reg_index, loops = p.nloop, k = 0;
  const u32 nreg = p.nreg;
  u64 descs = p.regs >> (4 * index);
  for (;;) {
    packed_write(p, u32(descs) & 0xF, qws + size_t(k) * 4);
    ++k;
    descs >>= 4;
    if (++index == nreg) {
      index = 0;
      descs = p.regs;
      if (--loops == 0) break;
    }
    if (k == count) break;
  }
  g_qw_out += k;
  p.reg_index = index;
  p.nloop = loops;
  if (p.nloop == 0) end_of_tag(path, p);
  return k;
}

void gif_abort_path(int path) {
  if (path < 0 || path > 2) return;
  g_path[path] = PathState{};
  if (g_active_path == path) g_active_path = -1;
}

bool gif_path_idle(int path) { return path >= 0 && path <= 2 && !g_path[path].in_packet; }

bool gif_path3_open() { return !g_vif_mask && !(g_mode & 1); }

void gif_set_vif_mask(bool masked) {
  bool was_open = gif_path3_open();
  g_vif_mask = masked;
  if (!was_open && gif_path3_open()) dma_gif_resume();
}

bool gif_vif_mask() { return g_vif_mask; }

void gif_set_path3_waiting(bool waiting) { g_path3_waiting = waiting; }

void gif_xgkick(const u8* vu_mem, u32 qaddr) {
  // A packet can be no longer than VU1 memory holds (1,024 quadwords, its tags among them): past
  // that the addresses wrap and it would read its own start again. One whose tags want more, or that
  // never shows EOP, is cut there.
  constexpr u32 kLimit = 1024;
  PathState& p = g_path[GIF_PATH1];
  u32 n = 0;
  while (n < kLimit) {
    u32 qw[4];
    std::memcpy(qw, vu_mem + ((qaddr + n++) & 0x3FF) * 16, 16);
    if (p.in_tag && p.flg == FLG_PACKED && p.reg_index == 0 && p.nreg == 3 && (p.regs & 0xFFF) == 0x412 &&
        n - 1 + 3 * p.nloop <= kLimit) {
      // The vertices of the 3D programs: ST, RGBAQ, XYZF2 (or XYZF3) each loop, as packed_write
      // writes them. The GS takes runs of them at once (a vertex across the end of data memory
      // alone); another sink gets them register by register.
      u32 at = (qaddr + n - 1) & 0x3FF;  // the first vertex's ST
      if (!g_sink) {
        for (u32 loops = p.nloop; loops;) {
          u32 k = std::min(loops, (0x400 - at) / 3);
          if (k) {
            gs_write_packed_vertices(vu_mem + at * 16, k);
          } else {
            u8 v[48];
            for (u32 j = 0; j < 3; ++j) std::memcpy(v + j * 16, vu_mem + ((at + j) & 0x3FF) * 16, 16);
            gs_write_packed_vertices(v, 1);
            k = 1;
          }
          at = (at + 3 * k) & 0x3FF;
          loops -= k;
        }
        std::memcpy(&p.q, vu_mem + ((at - 3) & 0x3FF) * 16 + 8, 4);
        n += 3 * p.nloop;
        g_qw_out += 3 * u64(p.nloop);
      } else {
        for (u32 loops = p.nloop;; --loops) {
          const u8* st = vu_mem + at * 16;
          const u8* col = vu_mem + ((at + 1) & 0x3FF) * 16;
          const u8* xyz = vu_mem + ((at + 2) & 0x3FF) * 16;
          at = (at + 3) & 0x3FF;
          n += 3;
          u32 c[4], x[4];
          u64 stv;
          std::memcpy(&stv, st, 8);
          std::memcpy(&p.q, st + 8, 4);
          std::memcpy(c, col, 16);
          std::memcpy(x, xyz, 16);
          out_reg(GS_ST, stv);
          out_reg(GS_RGBAQ, u64(c[0] & 0xFF) | u64(c[1] & 0xFF) << 8 | u64(c[2] & 0xFF) << 16 |
                                u64(c[3] & 0xFF) << 24 | u64(p.q) << 32);
          out_reg((x[3] >> 15 & 1) ? GS_XYZF3 : GS_XYZF2, u64(x[0] & 0xFFFF) | u64(x[1] & 0xFFFF) << 16 |
                                                              u64((x[2] >> 4) & 0xFFFFFF) << 32 |
                                                              u64((x[3] >> 4) & 0xFF) << 56);
          g_qw_out += 3;
          if (loops == 1) break;
        }
      }
      --n;  // the next quadword is read at the loop's head
      p.nloop = 0;
      end_of_tag(GIF_PATH1, p);
    } else if (p.in_tag && p.flg == FLG_PACKED) {
      // A PACKED tag's data (what the programs nearly always send) register by register, without
      // going through gif_feed for each quadword; the loop counters live in registers meanwhile.
      u32 index = p.reg_index, loops = p.nloop;
      const u32 nreg = p.nreg;
      u64 descs = p.regs >> (4 * index);
      for (;;) {
        ++g_qw_out;
        packed_write(p, u32(descs) & 0xF, qw);
        descs >>= 4;
        if (++index == nreg) {
          index = 0;
          descs = p.regs;
          if (--loops == 0) break;
        }
        if (n >= kLimit) break;
        std::memcpy(qw, vu_mem + ((qaddr + n++) & 0x3FF) * 16, 16);
      }
      p.reg_index = index;
      p.nloop = loops;
      if (p.nloop == 0) end_of_tag(GIF_PATH1, p);
    } else {
      gif_feed(GIF_PATH1, qw);
    }
    if (!p.in_packet && !p.in_tag) return;
  }
  std::fprintf(stderr, "vost: gif: PATH1 packet at VU1 address 0x%X has no end; cut\n", qaddr);
  p = PathState{};
  if (g_active_path == GIF_PATH1) g_active_path = -1;
}

u64 gif_quadwords_out() { return g_qw_out; }

void gif_reset() {
  for (auto& p : g_path) p = PathState{};
  g_mode = 0;
  g_vif_mask = false;
  g_path3_waiting = false;
  g_active_path = -1;
}

namespace {

u32 gif_stat() {
  u32 s = 0;
  if (g_mode & 1) s |= GIF_STAT_M3R;
  if (g_vif_mask) s |= GIF_STAT_M3P;
  if (g_mode & 4) s |= GIF_STAT_IMT;
  if (g_path3_waiting) s |= GIF_STAT_P3Q | (16u << 24);  // the FIFO holds what DMA brought
  if (g_active_path >= 0) s |= GIF_STAT_OPH | u32(g_active_path + 1) << GIF_STAT_APATH_SHIFT;
  return s;
}

u32 gif_read(u32 addr) {
  const PathState& p3 = g_path[GIF_PATH3];
  switch (addr) {
    case GIF_MODE: return g_mode;
    case GIF_STAT: return gif_stat();
    case GIF_TAG0: return u32(p3.tag[0]);
    case GIF_TAG1: return u32(p3.tag[0] >> 32);
    case GIF_TAG2: return u32(p3.tag[1]);
    case GIF_TAG3: return u32(p3.tag[1] >> 32);
    case GIF_CNT: return p3.nloop;
    default: return 0;
  }
}

void gif_write(u32 addr, u32 v) {
  if (addr == GIF_CTRL) {
    if (v & 1) gif_reset();
    return;
  }
  if (addr == GIF_MODE) {
    bool was_open = gif_path3_open();
    g_mode = v & 5;
    if (!was_open && gif_path3_open()) dma_gif_resume();
  }
}

}  // namespace

void gif_map_registers() { ee_bus_map(0x10003000u, 0x100, gif_read, gif_write); }
