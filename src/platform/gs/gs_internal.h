// State shared by the GS's register file, rasteriser and display circuits (not for other folders).
#pragma once
#include "platform/gs/gs.h"
#include "platform/gs/gs_memory.h"

namespace gsi {

inline u32 bits(u64 v, u32 lo, u32 n) { return u32((v >> lo) & ((u64(1) << n) - 1)); }

struct Context {
  u64 tex0 = 0, clamp = 0, tex1 = 0, xyoffset = 0, miptbp1 = 0, miptbp2 = 0, scissor = 0, alpha = 0,
      test = 0, fba = 0, frame = 0, zbuf = 0;
};

struct Vertex {
  s32 x = 0, y = 0;  // 12.4, the XYOFFSET already taken off
  u32 z = 0;
  u8 r = 0, g = 0, b = 0, a = 0;
  u8 f = 0;          // fog coefficient
  f32 s = 0, t = 0, q = 1.0f;
  u32 u = 0, v = 0;  // 10.4 texel coordinates
};

struct State {
  Context ctx[2];
  u64 prim = 0, prmode = 0, prmodecont = 1, rgbaq = 0, st = 0, uv = 0, fog = 0, texclut = 0, scanmsk = 0,
      texa = 0, fogcol = 0, dimx = 0, dthe = 0, colclamp = 0, pabe = 0, bitbltbuf = 0, trxpos = 0,
      trxreg = 0, trxdir = 0;
  f32 q = 1.0f;  // Q of the last RGBAQ
  // Privileged registers.
  u64 pmode = 0, smode1 = 0, smode2 = 0, srfsh = 0, synch1 = 0, synch2 = 0, syncv = 0, dispfb[2] = {},
      display[2] = {}, extbuf = 0, extdata = 0, extwrite = 0, bgcolor = 0, csr = 0, imr = 0xFF00,
      busdir = 0, siglblid = 0;
  // Vertex queue.
  Vertex vq[3];
  u32 vcount = 0;     // vertices in the queue
  u32 strip_n = 0;    // vertices seen since PRIM (for strips and fans)
  // CLUT buffer: 512 16-bit entries; a 32-bit entry i keeps its low half at i and its high half at
  // 256 + i, as the console's buffer does.
  u16 clut[512] = {};
  u32 cbp0 = 0, cbp1 = 0;
  u64 clut_gen = 1;
};

// Each thread drawing has its own copy of the registers and of the rasteriser's state (see
// gs_workers.cpp); the thread driving the GS keeps the register file.
extern constinit thread_local State g;
extern bool reference_path;  // see gs_set_reference_path
extern u8* mem;   // 4 MB local memory

// Write tracking for the decoded-texture cache: every write to local memory stamps the 8 KB pages
// it touches with a new generation.
extern constinit thread_local u64 mem_gen;
extern constinit thread_local u64 page_gen[512];
// The generation last handed to a cache entry as its stamp. While it is older than mem_gen, nothing
// has looked at the page generations since the last mark, so marking the same pages again would
// change no decision (a transfer arriving in many pieces marks its rectangle once).
extern constinit thread_local u64 mem_gen_seen;
// Marks the pages under the rectangle [x0, x1) x [y0, y1) of a buffer.
void mark_rect(u32 psm, u32 bp, u32 bw, s32 x0, s32 y0, s32 x1, s32 y1);
// Sets the bits of the pages under the rectangle in a 512-bit mask (every bit where the rectangle
// passes the 2048 pixels coordinates wrap at, or covers more than 512 pages' places).
void mark_pages(u32 psm, u32 bp, u32 bw, s32 x0, s32 y0, s32 x1, s32 y1, u64* bits);
// Drops what the fills know of the pages' contents (gs_fill.cpp): memory handed out through
// gs_local_memory may be written behind the marks' back.
void forget_fills();
// The local memory, allocated (for the GS's own readers).
u8* local_memory();

// Rasteriser entry points (gs_raster.cpp).
void draw_point(const Vertex& v);
void draw_line(const Vertex& a, const Vertex& b);
void draw_triangle(const Vertex& a, const Vertex& b, const Vertex& c);
void draw_sprite(const Vertex& a, const Vertex& b);
void raster_reset();

// The vertices of a run of PATH1 quadwords (ST, RGBAQ, XYZF2 each loop, 48 bytes a vertex), built two
// at a time in AVX2 as gs_write_packed_vertices builds them (gs_intake8.cpp, only where the processor
// has AVX2): vertices 0 to n - 1 rounded down to an even count into out, and whether each draws (no
// ADC bit) into draw. XYOFFSET's (ox, oy) is taken off x and y; texel is UV's u | v << 32.
void build_packed_vertices8(const u8* qws, u32 n, s32 ox, s32 oy, u64 texel, Vertex* out, bool* draw);

// The pixels each of n triangles of a list (at most 8; three vertices each at v, their draw flags
// in draw as draw_triangles reads them) may fill, cut to the scissor [sx0, sx1) x [sy0, sy1) of
// scissor: the columns x and rows y with 16 x and 16 y in [min, max) of its corners, then cut. Bit t
// of the result is set where triangle t is flagged, has area and keeps some pixel; its box is then
// box[t], box[8 + t], box[16 + t], box[24 + t] (x0, y0, x1, y1), and others' boxes are anything.
// Coordinates are those the intake builds (16-bit positions less a 16-bit offset).
u32 list_boxes(const Vertex* v, const bool* draw, u32 n, const s32* scissor, s32* box);
// The same in AVX2 (gs_intake8.cpp, only where the processor has it).
u32 list_boxes_8(const Vertex* v, const bool* draw, u32 n, const s32* scissor, s32* box);
// list_boxes for n triangles (at most 8) of PATH1 quadwords as the intake takes them (144 bytes a
// triangle), XYOFFSET's (ox, oy) taken off x and y, each flagged where its last vertex has no ADC bit.
u32 list_boxes_packed(const u8* qws, u32 n, s32 ox, s32 oy, const s32* scissor, s32* box);
u32 list_boxes_packed_8(const u8* qws, u32 n, s32 ox, s32 oy, const s32* scissor, s32* box);
// One vertex of PATH1 quadwords, as gs_write_packed_vertices builds it (gs.cpp).
void build_packed_vertex(const u8* q, s32 ox, s32 oy, u64 texel, Vertex& out);

// Where each of eight boxes (laid out as list_boxes leaves them) lies as the recording tells the
// triangles of a list apart, for buffers whose pages are 1 << fsh and 1 << zsh rows high (5 or 6)
// and the band of each row in band (2048 rows and three bytes more, read four at a time). where[t]:
// the page columns of the box's first and last pixel columns (bits 0-4, 5-9), the page rows of its
// first and last rows in pages of the lower height (10-15, 16-21), the bands of its first and last
// rows (22-24, 25-27), bit 28 where one page column, one frame page row and one band hold it, bit 29
// where one depth page row does. cost[t]: where one stretch of kListCostRows rows holds the box, its
// pixels plus 128 | the stretch << 16, else ~0u. A box of coordinates outside [0, 2048) gives
// anything (and reads nothing outside band).
constexpr u32 kListCostRows = 16;
constexpr u32 kPlaceSmall = 1u << 28, kPlaceSmallDepth = 1u << 29;
void list_places(const s32* box, u32 fsh, u32 zsh, const u8* band, u32* where, u32* cost);
// The same in AVX2 (gs_intake8.cpp, only where the processor has it).
void list_places_8(const s32* box, u32 fsh, u32 zsh, const u8* band, u32* where, u32* cost);

// Loads the CLUT buffer as TEX0's CLD field asks (gs.cpp).
void clut_load(u64 tex0);

// The decoded-texture cache (gs_texture.cpp) decodes a level in square tiles of this many texels a
// side: a look-up that needs any texel of a tile decodes all of it.
constexpr u32 kTexTile = 32;

// Drawing on several threads (gs_workers.cpp). With workers, the thread driving the GS records the
// primitives (record_*) and the workers draw them; t_worker is set on the workers.
extern u32 g_workers;  // 0, or the workers drawing (2 or more)
extern constinit thread_local bool t_worker;
extern bool g_regs_dirty;  // a register the rasteriser reads changed since the workers were told
inline bool recording() { return g_workers > 1 && !t_worker; }
void record_point(const Vertex& a);
void record_line(const Vertex& a, const Vertex& b);
void record_triangle(const Vertex& a, const Vertex& b, const Vertex& c);
void record_sprite(const Vertex& a, const Vertex& b);
void record_triangles(const Vertex* v, const bool* draw, u32 n);
// The same for n triangles of PATH1 quadwords (ST, RGBAQ, XYZF2 each vertex, 48 bytes), handed to
// the workers as they stand: XYOFFSET's (ox, oy) to be taken off x and y, texel UV's u | v << 32.
void record_packed_triangles(const u8* qws, u32 n, s32 ox, s32 oy, u64 texel);
// True when the driving thread is to draw the primitive itself (a row tap is looking): the workers
// have finished and it then draws from a state of its own.
bool workers_draw_direct();
// Waits until the workers have drawn everything recorded (nothing on a worker, or without workers).
void workers_wait();
// Hands what is recorded to the workers without waiting (a frame's end).
void workers_submit();
u64 workers_submitted();
void workers_wait_drawn(u64 mark);
// Before the driving thread reads (write false) or writes local memory pages of the 512-bit mask:
// waits for the workers where queued primitives use them; true when it waited.
bool workers_touch(const u64* pages, bool write);
// A write of the driving thread to local memory, marked for the workers' decoded textures and fills.
void workers_mark(u32 psm, u32 bp, u32 bw, s32 x0, s32 y0, s32 x1, s32 y1);
// A host-to-local transfer of the rectangle begins; its data is about to be written.
void workers_upload_start(u32 psm, u32 bp, u32 bw, s32 x0, s32 y0, s32 x1, s32 y1);
void workers_upload_data();
// After a wait: the workers reset their state as gs_reset resets it, forget what the fills know, or
// forget their set-ups (the span loops allowed changed).
void workers_command_reset();
void workers_command_forget_fills();
void workers_command_forget_setups();
// The workers VOST_GS_THREADS asks for, the first time the GS is used (unless gs_set_threads came
// first).
void workers_default();

// Decodes one texel of a texture (raw format value through CLUT and TEXA) into R | G << 8 | B << 16 |
// A << 24.
u32 decode_texel(u32 psm, u32 raw, u64 tex0, u64 texa);

}  // namespace gsi
