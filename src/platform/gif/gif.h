// The GIF of the virtual console: the three paths into the Graphics Synthesizer.
//
// PATH1 is VU1's XGKICK (a GIF packet read from VU1 data memory), PATH2 is VIF1's DIRECT/DIRECTHL,
// PATH3 is the GIF DMA channel. Every path carries GIF packets (a tag and its data in PACKED,
// REGLIST or IMAGE mode) and the GIF turns them into gs_write_reg / gs_write_image calls.
//
// Arbitration and the PATH3 mask, the rule this model keeps (it is deterministic and never splits a
// packet):
//  - A GIF packet is the run of tags up to and including the first tag with EOP set, with their data.
//    A path that has begun a packet owns the GS until that packet has ended; nothing of another path
//    is interleaved with it.
//  - PATH1 and PATH2 data reach the GS at once, in the order VU1 and VIF1 produce them.
//  - PATH3 moves whenever its channel has data and the path is not masked, and then as far as it can
//    at once. The mask (VIF1 MSKPATH3, or GIF_MODE.M3R) is looked at only between packets: a mask set
//    while PATH3 is inside a packet takes effect at that packet's end. A PATH3 chain that reaches a
//    masked packet boundary stalls there (its DMA channel stays busy) and goes on when the mask is
//    lifted: a GIF chain on a masked PATH3 advances exactly as the VIF1 stream opens the mask.
//  - Intermittent mode (GIF_MODE.IMT) lets the console interleave PATH1/PATH2 into PATH3 IMAGE data
//    at 8-quadword slices. Since here PATH3 only ever runs while VIF1 has handed over control (between
//    two VIF codes), no other path is waiting at those slice boundaries: IMT is kept and reported in
//    GIF_MODE/GIF_STAT and changes nothing else.
#pragma once
#include "platform/types.h"

constexpr u32 GIF_CTRL = 0x10003000u;
constexpr u32 GIF_MODE = 0x10003010u;
constexpr u32 GIF_STAT = 0x10003020u;
constexpr u32 GIF_TAG0 = 0x10003040u;
constexpr u32 GIF_TAG1 = 0x10003050u;
constexpr u32 GIF_TAG2 = 0x10003060u;
constexpr u32 GIF_TAG3 = 0x10003070u;
constexpr u32 GIF_CNT = 0x10003080u;
constexpr u32 GIF_P3CNT = 0x10003090u;
constexpr u32 GIF_P3TAG = 0x100030A0u;

// GIF_STAT bits.
constexpr u32 GIF_STAT_M3R = 1u << 0;   // PATH3 masked by GIF_MODE
constexpr u32 GIF_STAT_M3P = 1u << 1;   // PATH3 masked by VIF1 MSKPATH3
constexpr u32 GIF_STAT_IMT = 1u << 2;
constexpr u32 GIF_STAT_P3Q = 1u << 6;   // PATH3 has data waiting
constexpr u32 GIF_STAT_OPH = 1u << 9;   // a packet is being output
constexpr u32 GIF_STAT_APATH_SHIFT = 10;

enum GifPath : int { GIF_PATH1 = 0, GIF_PATH2 = 1, GIF_PATH3 = 2 };

// Where the GIF's output (and the graphics library's direct GS accesses) go: the GS of gs.h unless a
// test installs its own.
struct GifSink {
  void (*write_reg)(u32 reg, u64 value);
  void (*write_image)(const u64* data, u32 count);
  u32 (*read_image)(u64* out, u32 count);
  u64 (*priv_read)(u32 addr);
  void (*priv_write)(u32 addr, u64 value);
  void (*reset)();
};
void gif_set_sink(const GifSink* sink);  // nullptr: back to the GS
// The GS as the sink gives it.
void gif_gs_write_reg(u32 reg, u64 value);
u32 gif_gs_read_image(u64* out, u32 count);
u64 gif_gs_priv_read(u32 addr);
void gif_gs_priv_write(u32 addr, u64 value);
void gif_gs_reset();

// Resets every path's packet state, the mask and the mode (GIF_CTRL RST).
void gif_reset();
void gif_map_registers();

// Feeds one quadword of a path's stream. Returns true while the path is inside a packet (a tag
// without EOP, or data still due), false once the quadword ended a packet.
bool gif_feed(int path, const u32 qw[4]);
// Feeds up to `count` quadwords of IMAGE data at once when the path is inside an IMAGE tag's data
// (as many as the tag still wants); returns the quadwords taken, 0 when the path expects anything
// else (the caller then goes on with gif_feed).
u32 gif_feed_image(int path, const u32* qws, u32 count);
// Feeds up to `count` quadwords of PACKED data at once when the path is inside a PACKED tag's data
// (as far as the tag reaches), as gif_feed would one by one; returns the quadwords taken, 0 when the
// path expects anything else.
u32 gif_feed_packed(int path, const u32* qws, u32 count);
// Drops a path's unfinished packet (its source stopped for good).
void gif_abort_path(int path);
// True when the path stands between packets.
bool gif_path_idle(int path);

// PATH3 gating. gif_path3_open() is true when PATH3 may start a new packet now.
bool gif_path3_open();
void gif_set_vif_mask(bool masked);  // VIF1 MSKPATH3
bool gif_vif_mask();
// Data waiting on PATH3 (the GIF DMA channel stalled with data): shown in GIF_STAT P3Q and FQC.
void gif_set_path3_waiting(bool waiting);

// PATH1: sends the GIF packet found in VU1 data memory at quadword address `qaddr` (wrapping at
// the end of the 16 KB). Stops after one packet (EOP), or with a diagnostic once it has read the
// 1,024 quadwords of data memory without one.
void gif_xgkick(const u8* vu_mem, u32 qaddr);

// Quadwords of PACKED/REGLIST/IMAGE data the GS has received since the reset (for tests and traces).
u64 gif_quadwords_out();
