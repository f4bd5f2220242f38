// The Graphics Synthesizer of the virtual console: registers of both drawing contexts, 4 MB of local
// memory in the console's page/block/column layouts, transfers, a rasteriser and the display circuits.
//
// The GIF (src/platform/gif) turns GIF packets of all three paths into the calls below; the privileged
// registers are mapped on the EE bus at 0x12000000 (by gs_reset, which also hooks the vertical blank
// that toggles CSR's FIELD bit). The storage formats and their address functions are in
// platform/gs/gs_memory.h.
#pragma once
#include <vector>

#include "platform/types.h"

constexpr u32 GS_LOCAL_MEMORY_SIZE = 4u << 20;

// Privileged registers (EE bus addresses).
constexpr u32 GS_PMODE = 0x12000000u;
constexpr u32 GS_SMODE1 = 0x12000010u;
constexpr u32 GS_SMODE2 = 0x12000020u;
constexpr u32 GS_SRFSH = 0x12000030u;
constexpr u32 GS_SYNCH1 = 0x12000040u;
constexpr u32 GS_SYNCH2 = 0x12000050u;
constexpr u32 GS_SYNCV = 0x12000060u;
constexpr u32 GS_DISPFB1 = 0x12000070u;
constexpr u32 GS_DISPLAY1 = 0x12000080u;
constexpr u32 GS_DISPFB2 = 0x12000090u;
constexpr u32 GS_DISPLAY2 = 0x120000A0u;
constexpr u32 GS_EXTBUF = 0x120000B0u;
constexpr u32 GS_EXTDATA = 0x120000C0u;
constexpr u32 GS_EXTWRITE = 0x120000D0u;
constexpr u32 GS_BGCOLOR = 0x120000E0u;
constexpr u32 GS_CSR = 0x12001000u;
constexpr u32 GS_IMR = 0x12001010u;
constexpr u32 GS_BUSDIR = 0x12001040u;
constexpr u32 GS_SIGLBLID = 0x12001080u;

// General register addresses (as in A+D and REGLIST descriptors).
enum GsReg : u32 {
  GS_PRIM = 0x00, GS_RGBAQ = 0x01, GS_ST = 0x02, GS_UV = 0x03, GS_XYZF2 = 0x04, GS_XYZ2 = 0x05,
  GS_TEX0_1 = 0x06, GS_TEX0_2 = 0x07, GS_CLAMP_1 = 0x08, GS_CLAMP_2 = 0x09, GS_FOG = 0x0A,
  GS_XYZF3 = 0x0C, GS_XYZ3 = 0x0D, GS_TEX1_1 = 0x14, GS_TEX1_2 = 0x15, GS_TEX2_1 = 0x16,
  GS_TEX2_2 = 0x17, GS_XYOFFSET_1 = 0x18, GS_XYOFFSET_2 = 0x19, GS_PRMODECONT = 0x1A, GS_PRMODE = 0x1B,
  GS_TEXCLUT = 0x1C, GS_SCANMSK = 0x22, GS_MIPTBP1_1 = 0x34, GS_MIPTBP1_2 = 0x35, GS_MIPTBP2_1 = 0x36,
  GS_MIPTBP2_2 = 0x37, GS_TEXA = 0x3B, GS_FOGCOL = 0x3D, GS_TEXFLUSH = 0x3F, GS_SCISSOR_1 = 0x40,
  GS_SCISSOR_2 = 0x41, GS_ALPHA_1 = 0x42, GS_ALPHA_2 = 0x43, GS_DIMX = 0x44, GS_DTHE = 0x45,
  GS_COLCLAMP = 0x46, GS_TEST_1 = 0x47, GS_TEST_2 = 0x48, GS_PABE = 0x49, GS_FBA_1 = 0x4A,
  GS_FBA_2 = 0x4B, GS_FRAME_1 = 0x4C, GS_FRAME_2 = 0x4D, GS_ZBUF_1 = 0x4E, GS_ZBUF_2 = 0x4F,
  GS_BITBLTBUF = 0x50, GS_TRXPOS = 0x51, GS_TRXREG = 0x52, GS_TRXDIR = 0x53, GS_HWREG = 0x54,
  GS_SIGNAL = 0x60, GS_FINISH = 0x61, GS_LABEL = 0x62, GS_NOP = 0x7F,
};

void gs_reset();
// A general register write (vertex kicks, transfers and everything else happen here).
void gs_write_reg(u32 reg, u64 value);
// `count` vertices of a PACKED GIF loop of ST, RGBAQ and XYZF2 (XYZF3 where a vertex's ADC bit is set),
// three quadwords each from `qws`: the same registers, queue and drawing as the GIF's three
// gs_write_reg calls per vertex (RGBAQ taking its Q from the vertex's ST).
void gs_write_packed_vertices(const u8* qws, u32 count);
// Host-to-local transfer data (GIF IMAGE mode or HWREG writes), 64 bits at a time.
void gs_write_image(const u64* data, u32 count);
// Local-to-host transfer data for a TRXDIR of 1: fills up to `count` words; returns how many.
u32 gs_read_image(u64* out, u32 count);

// What the GS is handed, seen as it comes in, before it acts on it (a bench records a frame of a
// screen this way and hands it over again to the GS alone): register writes (HWREG's as transfer
// data), packed vertices, host-to-local transfer data and local-to-host reads. Null (the default)
// sees nothing. Set and cleared on the thread that writes to the GS.
struct GsTap {
  void (*reg)(void* user, u32 reg, u64 value);
  void (*vertices)(void* user, const u8* qws, u32 count);
  void (*image)(void* user, const u64* data, u32 count);
  void (*read)(void* user, u32 count);
  void* user;
};
void gs_set_tap(const GsTap* tap);

u64 gs_priv_read(u32 addr);
void gs_priv_write(u32 addr, u64 value);

u8* gs_local_memory();

// Draws every pixel through the general pixel pipeline, bypassing the specialised fills and span
// loops (which must give the same memory bit for bit). Off by default; tests turn it on to compare.
void gs_set_reference_path(bool on);

// The widest span loops the rasteriser may use: 16 (the default) lets in the eight-pixel loops built
// for AVX-512 where the processor has it, 8 those built for AVX2 (where it has that), 4 the SSE2
// ones; from 8 the vertices of packed vertex runs (gs_write_packed_vertices) are built in AVX2 too.
// Every width gives the same memory bit for bit; tests narrow it to compare the loops of each width
// with the general pipeline.
void gs_set_span_lanes(u32 lanes);

// The host threads that draw (1: the caller's thread draws, as it always did; 0: one fewer than the
// cores the process may use, at least 1 and at most 8, the caller's thread recording on the core left). With several, the drawing of a frame is split by bands of rows, each
// drawn by one thread in submission order, and local memory ends the same bit for bit; anything
// that reads or writes local memory outside the drawing waits for them first. Without a call, the
// environment variable VOST_GS_THREADS (a number, 0 for the cores) chooses when the GS is first
// reset, else 1.
void gs_set_threads(u32 n);
u32 gs_threads();
// The threads gs_set_threads(0) gives.
u32 gs_default_threads();
// Waits until every primitive given so far has been drawn into local memory.
void gs_finish();
// Hands what has been recorded to the drawing threads without waiting, as a vertical blank does, and
// returns a mark of it; gs_wait_drawn(mark) waits until everything handed over up to the mark is drawn
// (a frame kept one ahead of the drawing, as double buffering does). With one thread both do nothing.
u64 gs_submit();
void gs_wait_drawn(u64 mark);

// The picture the display circuits give for the current register state (PMODE, DISPFB1/2, DISPLAY1/2,
// BGCOLOR), as 8-bit RGBA rows, top to bottom, alpha 255: one picture pixel per DISPLAY magnification
// step; an interlaced frame is shown whole (see gs_display.cpp). False, with an empty picture, when
// neither read circuit is enabled.
struct GsPicture {
  u32 width = 0;
  u32 height = 0;
  std::vector<u32> rgba;  // R in the low byte
};
bool gs_display_picture(GsPicture* out);
