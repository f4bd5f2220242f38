// The DMA controller of the virtual console: channels 1 (VIF1), 2 (GIF), 8 (fromSPR) and 9 (toSPR),
// with the console's register addresses on the EE bus.
//
// A transfer is carried out at once when its channel is started (STR written to CHCR), as far as the
// hardware would let it run: a VIF1 chain runs to its end (VIF1 and VU1 never stall here); a GIF chain
// stops at a packet boundary while PATH3 is masked and goes on as soon as the mask is lifted (see
// gif.h). At the end of a transfer the channel's STR bit clears, its D_STAT bit is set and its DMAC
// interrupt is raised (ee_raise_dmac); the kernel delivers it at the next interrupt point, and every
// register read is one, so a busy-wait on CHCR.STR always finishes.
//
// Addresses in MADR, TADR and tags may lie in the RAM window (any mirror) or in the scratch pad
// (0x70000000, or bit 31 of the register / bit 63 of a tag). A malformed chain (unknown tag ID, a call
// with the address stack full, an address outside memory, more tags or data than any real transfer
// has) stops the channel with a one-line "vost: dma: ..." message on stderr; the channel then ends as
// if the transfer had finished, so nothing waits for it forever.
#pragma once
#include "platform/types.h"

// Channel register blocks.
constexpr u32 DMA_VIF1_BASE = 0x10009000u;
constexpr u32 DMA_GIF_BASE = 0x1000A000u;
constexpr u32 DMA_FROMSPR_BASE = 0x1000D000u;
constexpr u32 DMA_TOSPR_BASE = 0x1000D400u;
// Offsets inside a channel block.
constexpr u32 DMA_CHCR = 0x00, DMA_MADR = 0x10, DMA_QWC = 0x20, DMA_TADR = 0x30, DMA_ASR0 = 0x40,
              DMA_ASR1 = 0x50, DMA_SADR = 0x80;
// Controller registers.
constexpr u32 D_CTRL = 0x1000E000u;
constexpr u32 D_STAT = 0x1000E010u;
constexpr u32 D_PCR = 0x1000E020u;
constexpr u32 D_SQWC = 0x1000E030u;
constexpr u32 D_RBSR = 0x1000E040u;
constexpr u32 D_RBOR = 0x1000E050u;
constexpr u32 D_STADR = 0x1000E060u;
constexpr u32 D_ENABLER = 0x1000F520u;
constexpr u32 D_ENABLEW = 0x1000F590u;

// CHCR fields.
constexpr u32 CHCR_DIR = 1u << 0;       // 1: from memory
constexpr u32 CHCR_MOD_SHIFT = 2;       // 0 normal, 1 chain, 2 interleave
constexpr u32 CHCR_ASP_SHIFT = 4;
constexpr u32 CHCR_TTE = 1u << 6;
constexpr u32 CHCR_TIE = 1u << 7;
constexpr u32 CHCR_STR = 1u << 8;

enum DmaChannelId : int { DMA_CH_VIF1 = 1, DMA_CH_GIF = 2, DMA_CH_FROMSPR = 8, DMA_CH_TOSPR = 9 };

// DMA tag IDs.
enum DmaTagId : u32 {
  DMA_TAG_REFE = 0, DMA_TAG_CNT = 1, DMA_TAG_NEXT = 2, DMA_TAG_REF = 3, DMA_TAG_REFS = 4,
  DMA_TAG_CALL = 5, DMA_TAG_RET = 6, DMA_TAG_END = 7,
};
// The low 64 bits of a DMA tag.
constexpr u64 dma_tag(u32 id, u32 qwc, u32 addr, bool irq = false) {
  return u64(qwc & 0xFFFF) | u64(id & 7) << 28 | u64(irq ? 1 : 0) << 31 | u64(addr) << 32;
}

// Maps the DMAC, VIF0/VIF1, GIF registers and the VIF1 FIFO on the EE bus and resets the graphics
// data paths (DMAC, VIF1, VU1, GIF). The kernel forgets bus mappings in ee_kernel_init, so call this
// after it.
void ee_gfx_init();
// ee_gfx_init unless the registers are mapped since the last kernel start. The graphics library's
// reset calls use it, so a program that starts the graphics through them needs no other set-up
// (register writes made before the first of them are lost, which only ever concerns resets).
void ee_gfx_ensure();

// Resets the DMA controller: every channel stopped, D_STAT cleared, D_CTRL = 1 (enabled).
void dma_reset();

// Bounds for one transfer: a chain that reads more tags or quadwords than these is taken for a loop.
// Tests may lower them; 0 restores the defaults.
void dma_set_limits(u32 max_tags, u64 max_quadwords);

// Restricts the RAM the DMA may touch to [lo, hi) (cached addresses); 0, 0 lifts the restriction.
// Outside it a transfer stops as for an address outside memory. For tests and fuzzing: under
// AddressSanitizer a transfer that reads memory no live allocation covers is reported anyway (on
// purpose: that is DMA reading data its owner has freed).
void dma_set_address_window(u32 lo, u32 hi);

// Called by the GIF when PATH3 is opened: a stalled GIF transfer goes on.
void dma_gif_resume();
// True while a channel is started (CHCR.STR).
bool dma_channel_busy(int channel);
