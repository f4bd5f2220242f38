// DMA controller: normal and source-chain transfers for VIF1 and GIF, normal transfers between the
// scratch pad and memory.
#include "platform/dma/dma.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/ee/memory.h"
#include "platform/gif/gif.h"
#include "platform/kernel/kernel.h"
#include "platform/vif/vif.h"
#include "platform/vu1/vu1.h"

namespace {

constexpr u32 kDefaultMaxTags = 1u << 20;
// An unused word of the DMAC's register block that reads as this value while our registers are
// mapped: how ee_gfx_ensure tells whether the kernel was restarted since the mapping.
constexpr u32 kProbeAddr = 0x1000E070u;
constexpr u32 kProbeValue = 0x53544F56u;
constexpr u64 kDefaultMaxQw = u64(1) << 24;  // 256 MB: more than the RAM window

struct Channel {
  int id = 0;
  u32 base = 0;
  u32 chcr = 0, madr = 0, qwc = 0, tadr = 0, asr[2] = {0, 0}, sadr = 0;
  // Progress of a chain: after the current tag's data, what comes next.
  bool have_tag = false;   // a tag has been read and its data is being sent
  bool end_after = false;  // the transfer ends after the current data
  u32 tags = 0;
  u64 qws = 0;
  bool running = false;    // inside the step loop (no re-entry)
};

Channel g_ch[10];
u32 g_ctrl = 1, g_stat = 0, g_pcr = 0, g_sqwc = 0, g_rbsr = 0, g_rbor = 0, g_stadr = 0;
u32 g_enable = 0;  // D_ENABLEW: bit 16 holds every channel
u32 g_win_lo = 0, g_win_hi = 0;
u32 g_max_tags = kDefaultMaxTags;
u64 g_max_qw = kDefaultMaxQw;

const char* chan_name(int id) {
  switch (id) {
    case DMA_CH_VIF1: return "VIF1";
    case DMA_CH_GIF: return "GIF";
    case DMA_CH_FROMSPR: return "fromSPR";
    case DMA_CH_TOSPR: return "toSPR";
    default: return "?";
  }
}

// The host address of a quadword the DMA reads or writes; null when it lies outside memory.
u8* dma_mem(u32 addr, bool spr) {
  if (spr || (addr & 0xF0000000u) == EE_SPR_BASE) return ee_scratchpad() + (addr & (EE_SPR_SIZE - 16));
  u32 a = ee_phys(addr & 0x7FFFFFFFu) & ~15u;
  if (!ee_in_ram(a, 16)) return nullptr;
  if (g_win_hi && (a < g_win_lo || a >= g_win_hi)) return nullptr;
  return ee_ptr<u8>(a);
}

u8* dma_mem(u32 addr) { return dma_mem(addr & 0x7FFFFFFFu, (addr >> 31) != 0); }

// The host address of up to `want` quadwords from `addr` on (bit 31 the scratch-pad flag) that the
// DMA can move in one go, and in *got how many: memory is checked once for the whole run, which
// ends where the scratch pad wraps or where RAM (or the address window) ends. Null when the first
// quadword lies outside memory.
u8* dma_run(u32 addr, u32 want, u32* got) {
  addr &= ~15u;
  if ((addr >> 31) || (addr & 0xF0000000u) == EE_SPR_BASE) {
    u32 off = addr & (EE_SPR_SIZE - 16);
    *got = std::min(want, (EE_SPR_SIZE - off) / 16);
    return ee_scratchpad() + off;
  }
  u32 a = ee_phys(addr & 0x7FFFFFFFu);
  if (!ee_in_ram(a, 16)) return nullptr;
  u32 end = EE_RAM_BASE + EE_RAM_SIZE;
  if (g_win_hi) {
    if (a < g_win_lo || a >= g_win_hi) return nullptr;
    end = std::min(end, g_win_hi);
  }
  *got = std::min(want, (end - a) / 16);
  return ee_ptr<u8>(a);
}

bool vif1_running() { return (g_ch[DMA_CH_VIF1].chcr & CHCR_STR) != 0; }

void finish(Channel& c) {
  c.chcr &= ~CHCR_STR;
  c.have_tag = false;
  c.end_after = false;
  c.running = false;
  if (c.id == DMA_CH_GIF) gif_set_path3_waiting(false);
  g_stat |= 1u << c.id;
  ee_raise_dmac(c.id);
}

void fail(Channel& c, const char* what, u32 addr) {
  std::fprintf(stderr, "vost: dma: %s channel stopped: %s (address 0x%08X)\n", chan_name(c.id), what, addr);
  // What the device received of an unfinished code or packet will never be completed: drop it, so
  // that the paths report idle again and the program's waits for them end.
  if (c.id == DMA_CH_VIF1) vif1_abort();
  if (c.id == DMA_CH_GIF) gif_abort_path(GIF_PATH3);
  finish(c);
}

// Sends one quadword to the channel's device.
void deliver(Channel& c, const u32 qw[4], bool is_tag) {
  if (c.id == DMA_CH_VIF1)
    vif1_feed_qw(qw, is_tag);
  else if (c.id == DMA_CH_GIF)
    gif_feed(GIF_PATH3, qw);
}

// The GIF may take a quadword now: inside a packet always, between packets only while PATH3 is open.
bool gif_can_take() { return !gif_path_idle(GIF_PATH3) || gif_path3_open(); }

bool device_ready(const Channel& c) { return c.id != DMA_CH_GIF || gif_can_take(); }

// Sends the current data block (MADR, QWC). Returns false when stalled or failed.
bool send_data(Channel& c) {
  while (c.qwc > 0) {
    if (!device_ready(c)) return false;
    if (c.qws >= g_max_qw) {
      fail(c, "transfer too long (a loop?)", c.madr);
      return false;
    }
    u32 n = 0;
    const u8* p = dma_run(c.madr, c.qwc, &n);
    if (!p) {
      fail(c, "data address outside memory", c.madr);
      return false;
    }
    n = u32(std::min<u64>(n, g_max_qw - c.qws));
    if (c.id == DMA_CH_VIF1) {
      // VIF1 takes the whole run; it stops early only when a code it ran stopped the channel.
      u32 took = vif1_feed_dma(reinterpret_cast<const u32*>(p), n, vif1_running);
      c.qws += took;
      c.madr += took * 16;
      c.qwc -= took;
      if (!(c.chcr & CHCR_STR)) return false;
      continue;
    }
    for (u32 k = 0; k < n;) {
      // The GIF may refuse a quadword that would start a packet on a masked PATH3.
      if (k && !device_ready(c)) return false;
      const u32* q = reinterpret_cast<const u32*>(p + size_t(k) * 16);
      // IMAGE data inside a packet goes on in one piece.
      if (c.id == DMA_CH_GIF) {
        if (const u32 took = gif_feed_image(GIF_PATH3, q, n - k)) {
          c.qws += took;
          c.madr += took * 16;
          c.qwc -= took;
          k += took;
          continue;
        }
      }
      ++c.qws;
      c.madr += 16;
      --c.qwc;
      ++k;
      deliver(c, q, false);
      if (!(c.chcr & CHCR_STR)) return false;  // the device reset the channel
    }
  }
  return true;
}

// Reads the tag at TADR and sets MADR/QWC/TADR for its data. Returns false on a fatal error.
bool read_tag(Channel& c) {
  if (++c.tags > g_max_tags) {
    fail(c, "too many tags (a loop?)", c.tadr);
    return false;
  }
  const u8* p = dma_mem(c.tadr);
  if (!p) {
    fail(c, "tag address outside memory", c.tadr);
    return false;
  }
  u32 qw[4];
  std::memcpy(qw, p, 16);
  u32 qwc = qw[0] & 0xFFFF;
  u32 id = (qw[0] >> 28) & 7;
  bool irq = (qw[0] >> 31) & 1;
  u32 addr = qw[1];  // bit 31 of this word is the SPR flag
  c.chcr = (c.chcr & 0xFFFFu) | (qw[0] & 0xFFFF0000u);
  u32 asp = (c.chcr >> CHCR_ASP_SHIFT) & 3;
  u32 here = c.tadr;
  u32 after_tag = c.tadr + 16;
  switch (id) {
    case DMA_TAG_REFE:
      c.madr = addr;
      c.tadr = after_tag;
      c.end_after = true;
      break;
    case DMA_TAG_CNT:
      c.madr = after_tag;
      c.tadr = after_tag + qwc * 16;
      break;
    case DMA_TAG_NEXT:
      c.madr = after_tag;
      c.tadr = addr;
      break;
    case DMA_TAG_REF:
    case DMA_TAG_REFS:
      c.madr = addr;
      c.tadr = after_tag;
      break;
    case DMA_TAG_CALL:
      if (asp >= 2) {
        fail(c, "call with the address stack full", here);
        return false;
      }
      c.madr = after_tag;
      c.asr[asp] = after_tag + qwc * 16;
      c.chcr = (c.chcr & ~(3u << CHCR_ASP_SHIFT)) | (asp + 1) << CHCR_ASP_SHIFT;
      c.tadr = addr;
      break;
    case DMA_TAG_RET:
      c.madr = after_tag;
      if (asp == 0) {
        c.end_after = true;
        c.tadr = after_tag + qwc * 16;
      } else {
        --asp;
        c.tadr = c.asr[asp];
        c.chcr = (c.chcr & ~(3u << CHCR_ASP_SHIFT)) | asp << CHCR_ASP_SHIFT;
      }
      break;
    case DMA_TAG_END:
      c.madr = after_tag;
      c.end_after = true;
      break;
    default:
      break;
  }
  c.qwc = qwc;
  if (irq && (c.chcr & CHCR_TIE)) c.end_after = true;
  c.have_tag = true;
  // Tag transfer: VIF1 receives the tag quadword; its upper half holds VIF codes.
  if (c.id == DMA_CH_VIF1 && (c.chcr & CHCR_TTE)) deliver(c, qw, true);
  return (c.chcr & CHCR_STR) != 0;
}

void step(Channel& c) {
  if (c.running || !(c.chcr & CHCR_STR)) return;
  if (!(g_ctrl & 1) || (g_enable & 0x10000)) return;  // the controller is off or held
  c.running = true;
  u32 mode = (c.chcr >> CHCR_MOD_SHIFT) & 3;
  if (c.id == DMA_CH_FROMSPR || c.id == DMA_CH_TOSPR) {
    if (mode != 0) {
      fail(c, "only normal transfers are supported on the scratch-pad channels", c.madr);
      return;
    }
    while (c.qwc > 0) {
      u32 n = 0;
      u8* ram = dma_run(c.madr, c.qwc, &n);
      if (!ram) {
        fail(c, "memory address outside memory", c.madr);
        return;
      }
      // Quadword by quadword in the console's order, cut where the scratch pad wraps; a run with
      // both ends in the scratch pad may overlap itself.
      u32 off = c.sadr & (EE_SPR_SIZE - 16);
      n = std::min(n, (EE_SPR_SIZE - off) / 16);
      u8* spr = ee_scratchpad() + off;
      u8* to = c.id == DMA_CH_FROMSPR ? ram : spr;
      const u8* from = c.id == DMA_CH_FROMSPR ? spr : ram;
      if (to + size_t(n) * 16 <= from || from + size_t(n) * 16 <= to || to <= from) {
        std::memmove(to, from, size_t(n) * 16);
      } else {
        for (u32 k = 0; k < n; ++k) std::memmove(to + k * 16, from + k * 16, 16);
      }
      c.madr += n * 16;
      c.sadr = (c.sadr + n * 16) & (EE_SPR_SIZE - 1);
      c.qwc -= n;
    }
    finish(c);
    return;
  }
  if (mode == 0) {
    if (!send_data(c)) {
      if (c.chcr & CHCR_STR) {
        c.running = false;
        gif_set_path3_waiting(c.id == DMA_CH_GIF);
      }
      return;
    }
    finish(c);
    return;
  }
  if (mode != 1) {
    fail(c, "interleave mode is not supported on this channel", c.madr);
    return;
  }
  for (;;) {
    if (c.have_tag) {
      if (!send_data(c)) {
        if (c.chcr & CHCR_STR) {
          c.running = false;
          if (c.id == DMA_CH_GIF) gif_set_path3_waiting(true);
        }
        return;
      }
      c.have_tag = false;
      if (c.end_after) {
        finish(c);
        return;
      }
    }
    // The next tag: a GIF chain does not read on past a packet boundary while PATH3 is masked.
    if (!device_ready(c)) {
      c.running = false;
      gif_set_path3_waiting(true);
      return;
    }
    if (!read_tag(c)) return;
    if (c.id == DMA_CH_GIF) gif_set_path3_waiting(false);
  }
}

Channel* chan_at(u32 addr) {
  if (addr >= DMA_VIF1_BASE && addr < DMA_VIF1_BASE + 0x100) return &g_ch[DMA_CH_VIF1];
  if (addr >= DMA_GIF_BASE && addr < DMA_GIF_BASE + 0x100) return &g_ch[DMA_CH_GIF];
  if (addr >= DMA_FROMSPR_BASE && addr < DMA_FROMSPR_BASE + 0x100) return &g_ch[DMA_CH_FROMSPR];
  if (addr >= DMA_TOSPR_BASE && addr < DMA_TOSPR_BASE + 0x100) return &g_ch[DMA_CH_TOSPR];
  return nullptr;
}

u32 chan_read(u32 addr) {
  Channel* c = chan_at(addr);
  if (!c) return 0;
  switch (addr - c->base) {
    case DMA_CHCR: return c->chcr;
    case DMA_MADR: return c->madr;
    case DMA_QWC: return c->qwc;
    case DMA_TADR: return c->tadr;
    case DMA_ASR0: return c->asr[0];
    case DMA_ASR1: return c->asr[1];
    case DMA_SADR: return c->sadr;
    default: return 0;
  }
}

void chan_write(u32 addr, u32 v) {
  Channel* c = chan_at(addr);
  if (!c) return;
  switch (addr - c->base) {
    case DMA_CHCR: {
      bool start = !(c->chcr & CHCR_STR) && (v & CHCR_STR);
      if (c->chcr & CHCR_STR) {
        // A running channel only takes a stop; the console ignores other changes meanwhile.
        if (!(v & CHCR_STR)) {
          c->chcr &= ~CHCR_STR;
          c->have_tag = false;
          if (c->id == DMA_CH_GIF) gif_set_path3_waiting(false);
        }
        return;
      }
      c->chcr = (c->chcr & 0xFFFF0000u) | (v & 0xFFFFu);
      if (start) {
        c->have_tag = false;
        c->end_after = false;
        c->tags = 0;
        c->qws = 0;
        // A chain started with QWC > 0 first sends that block, then reads the tag at TADR.
        u32 mode = (c->chcr >> CHCR_MOD_SHIFT) & 3;
        if (mode == 1 && c->qwc > 0) c->have_tag = true;
        step(*c);
      }
      break;
    }
    case DMA_MADR: c->madr = v & ~15u; break;
    case DMA_QWC: c->qwc = v & 0xFFFF; break;
    case DMA_TADR: c->tadr = v & ~15u; break;
    case DMA_ASR0: c->asr[0] = v & ~15u; break;
    case DMA_ASR1: c->asr[1] = v & ~15u; break;
    case DMA_SADR: c->sadr = v & 0x3FF0u; break;
    default: break;
  }
}

u32 ctrl_read(u32 addr) {
  switch (addr) {
    case D_CTRL: return g_ctrl;
    case D_STAT: return g_stat;
    case D_PCR: return g_pcr;
    case D_SQWC: return g_sqwc;
    case D_RBSR: return g_rbsr;
    case D_RBOR: return g_rbor;
    case D_STADR: return g_stadr;
    case kProbeAddr: return kProbeValue;
    default: return 0;
  }
}

void resume_all() {
  for (int id : {DMA_CH_VIF1, DMA_CH_GIF, DMA_CH_FROMSPR, DMA_CH_TOSPR}) step(g_ch[id]);
}

void ctrl_write(u32 addr, u32 v) {
  switch (addr) {
    case D_CTRL:
      g_ctrl = v;
      resume_all();
      break;
    case D_STAT:
      // Status bits clear and mask bits toggle where a 1 is written.
      g_stat = (g_stat & ~(v & 0xE3FFu)) ^ (v & 0x63FF0000u);
      break;
    case D_PCR: g_pcr = v; break;
    case D_SQWC: g_sqwc = v; break;
    case D_RBSR: g_rbsr = v; break;
    case D_RBOR: g_rbor = v; break;
    case D_STADR: g_stadr = v; break;
    default: break;
  }
}

u32 enable_read(u32) { return g_enable; }
void enable_write(u32, u32 v) {
  g_enable = v;
  resume_all();
}

}  // namespace

void dma_reset() {
  for (int i = 0; i < 10; ++i) {
    Channel& c = g_ch[i];
    u32 base = c.base;
    c = Channel{};
    c.id = i;
    c.base = base;
  }
  g_ch[DMA_CH_VIF1].base = DMA_VIF1_BASE;
  g_ch[DMA_CH_GIF].base = DMA_GIF_BASE;
  g_ch[DMA_CH_FROMSPR].base = DMA_FROMSPR_BASE;
  g_ch[DMA_CH_TOSPR].base = DMA_TOSPR_BASE;
  g_ctrl = 1;
  g_stat = g_pcr = g_sqwc = g_rbsr = g_rbor = g_stadr = 0;
  g_enable = 0;
  gif_set_path3_waiting(false);
}

void dma_set_limits(u32 max_tags, u64 max_quadwords) {
  g_max_tags = max_tags ? max_tags : kDefaultMaxTags;
  g_max_qw = max_quadwords ? max_quadwords : kDefaultMaxQw;
}

void dma_set_address_window(u32 lo, u32 hi) {
  g_win_lo = ee_phys(lo);
  g_win_hi = hi ? ee_phys(hi) : 0;
}

void dma_gif_resume() { step(g_ch[DMA_CH_GIF]); }

bool dma_channel_busy(int channel) {
  return channel >= 0 && channel < 10 && (g_ch[channel].chcr & CHCR_STR) != 0;
}

void ee_gfx_init() {
  ee_memory_init();
  dma_reset();
  gif_reset();
  vif1_reset();
  vu1_reset();
  ee_bus_map(DMA_VIF1_BASE, 0x100, chan_read, chan_write);
  ee_bus_map(DMA_GIF_BASE, 0x100, chan_read, chan_write);
  ee_bus_map(DMA_FROMSPR_BASE, 0x100, chan_read, chan_write);
  ee_bus_map(DMA_TOSPR_BASE, 0x100, chan_read, chan_write);
  ee_bus_map(D_CTRL, 0x80, ctrl_read, ctrl_write);
  ee_bus_map(D_ENABLER, 4, enable_read, nullptr);
  ee_bus_map(D_ENABLEW, 4, nullptr, enable_write);
  gif_map_registers();
  vif_map_registers();
}

void ee_gfx_ensure() {
  if (ee_reg_read32(kProbeAddr) != kProbeValue) ee_gfx_init();
}
