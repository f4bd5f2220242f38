// VIF1 of the virtual console: decodes the VIF code stream that DMA channel 1 (or the VIF1 FIFO)
// brings, unpacks data into VU1 data memory, loads microprograms, starts VU1 and passes GS data on to
// the GIF (PATH2).
//
// VU1 and the GIF take everything at once here, so the waiting codes (FLUSH, FLUSHE, FLUSHA, MSCALF,
// DIRECTHL) never have anything to wait for and the stream never stalls. The interrupt bit of a code
// raises INTC_VIF1 (without stalling the stream).
//
// UNPACK filling (write cycle WL > CL): the vectors written without input data take, in each field the
// mask leaves to data, the field's ROW register, as in offset mode with a zero input.
// V2 formats write their x and y into z and w as well; V3 formats write 0 into w (the console leaves
// these fields undefined: a program that needs them kept masks them).
#pragma once
#include "platform/types.h"

constexpr u32 VIF0_BASE = 0x10003800u;
constexpr u32 VIF1_BASE = 0x10003C00u;
constexpr u32 VIF1_FIFO = 0x10005000u;
// Register offsets in a VIF register block.
constexpr u32 VIF_STAT = 0x00, VIF_FBRST = 0x10, VIF_ERR = 0x20, VIF_MARK = 0x30, VIF_CYCLE = 0x40,
              VIF_MODE = 0x50, VIF_NUM = 0x60, VIF_MASK = 0x70, VIF_CODE = 0x80, VIF_ITOPS = 0x90,
              VIF_BASE = 0xA0, VIF_OFST = 0xB0, VIF_TOPS = 0xC0, VIF_ITOP = 0xD0, VIF_TOP = 0xE0,
              VIF_R0 = 0x100, VIF_C0 = 0x140;

// VIF codes, for building streams.
enum VifCmd : u32 {
  VIF_NOP = 0x00, VIF_STCYCL = 0x01, VIF_OFFSET = 0x02, VIF_BASE_CMD = 0x03, VIF_ITOP_CMD = 0x04,
  VIF_STMOD = 0x05, VIF_MSKPATH3 = 0x06, VIF_MARK_CMD = 0x07, VIF_FLUSHE = 0x10, VIF_FLUSH = 0x11,
  VIF_FLUSHA = 0x13, VIF_MSCAL = 0x14, VIF_MSCALF = 0x15, VIF_MSCNT = 0x17, VIF_STMASK = 0x20,
  VIF_STROW = 0x30, VIF_STCOL = 0x31, VIF_MPG = 0x4A, VIF_DIRECT = 0x50, VIF_DIRECTHL = 0x51,
  VIF_UNPACK = 0x60,
};
constexpr u32 vif_code(u32 cmd, u32 num = 0, u32 imm = 0) {
  return (cmd & 0xFF) << 24 | (num & 0xFF) << 16 | (imm & 0xFFFF);
}
// UNPACK formats: vn (0 S, 1 V2, 2 V3, 3 V4) and vl (0 32, 1 16, 2 8, 3 5 bits).
constexpr u32 vif_unpack(u32 vn, u32 vl, u32 num, u32 addr, bool usn = false, bool flg = false, bool mask = false) {
  return vif_code(VIF_UNPACK | (mask ? 0x10 : 0) | (vn & 3) << 2 | (vl & 3), num,
                  (addr & 0x3FF) | (usn ? 0x4000 : 0) | (flg ? 0x8000 : 0));
}

void vif1_reset();
void vif_map_registers();

// One quadword from DMA channel 1. With `is_tag` it is a DMA tag sent by tag transfer: only its upper
// half is VIF data.
void vif1_feed_qw(const u32 qw[4], bool is_tag);
// Drops an unfinished code (and its DIRECT packet): its DMA transfer stopped for good.
void vif1_abort();
// Words of the VIF1 stream (the FIFO, tests).
void vif1_feed_words(const u32* words, u32 count);
// A block of `count` quadwords from DMA channel 1. `running` is asked after each code has run: once
// it says false (the channel was stopped meanwhile) the rest of that quadword is still taken and
// then no more. Returns the quadwords taken.
u32 vif1_feed_dma(const u32* qws, u32 count, bool (*running)());
// Every UNPACK through the general field-by-field loop (tests compare the shortcuts against it).
void vif1_set_reference_path(bool on);
// The vertex clusters' UNPACKs eight vectors at a time where the processor has AVX2 (on by default),
// or through the narrower loops (tests compare the two).
void vif1_set_wide_path(bool on);

// Register state, for tests and the device's reads.
struct Vif1State {
  u32 cl, wl, mode, mask, mark, base, ofst, tops, itops, itop, top, dbf, num, code;
  u32 row[4], col[4];
};
Vif1State vif1_state();
