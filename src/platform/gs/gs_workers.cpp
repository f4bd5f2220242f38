// The GS on several host threads. With more than one worker, the thread driving the GS no longer
// draws: it records what it is asked to draw (the primitives with their vertices, the drawing
// registers when they change, the CLUT buffer when it changes, the page marks of its own writes to
// local memory) into segments that the workers read in order. Each worker owns a band of rows of
// every frame and depth buffer (the scissor's rows cut to its band) and draws, in submission order,
// the primitives that touch its band, through its own copy of the rasteriser's state (register
// copies, set-ups, decoded textures, fill knowledge: all thread-local). Every pixel thus sees its
// primitives in the order one thread would draw them, and the memory ends the same bit for bit.
//
// What keeps the workers apart is worked out while recording, page by page of local memory: within
// an epoch (the time between two waits for the workers) a page a primitive may write (its frame and
// depth pages under its box and the scissor) belongs to one band, and a page a primitive reads its
// texture from is written by none. A primitive that breaks this waits for the workers first; one
// that breaks it on its own (it draws on its own texture, or one of its pages lies in two bands) is
// drawn whole by the first worker alone. Everything outside the drawing that reads or writes local
// memory (transfers, the CLUT load, the display, a copy handed to the host) waits first where the
// pages it touches are in use. At the end of an epoch each worker forgets what it knew of the pages
// others wrote.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <iterator>
#include <condition_variable>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <thread>
#include <type_traits>
#include <vector>

#include <sched.h>

#include "platform/gs/gs_internal.h"
#include "platform/gs/gs_pipeline.h"
#include "platform/gs/gs_regs.h"
#include "platform/gs/gs_triangle.h"

namespace gsi {

u32 g_workers = 0;
constinit thread_local bool t_worker = false;
bool g_regs_dirty = true;

namespace {

constexpr u32 kMaxWorkers = 8;

enum Cmd : u8 { C_REGS, C_CLUT, C_MARK, C_EPOCH, C_RESET, C_FORGET_FILLS, C_FORGET_SETUPS, C_POINT, C_LINE,
                C_TRI, C_SPRITE, C_LIST, C_PACKED };

// A command's head; its payload follows, the whole a multiple of 8 bytes.
struct Head {
  u8 cmd;
  u8 serial;   // drawn whole by the first worker
  u8 bands;    // the workers it is for, a bit each
  u8 pad;
  u32 bytes;   // payload bytes
};
static_assert(sizeof(Head) == 8);

// The registers the rasteriser reads.
struct DrawRegs {
  Context ctx[2];
  u64 prim, prmode, prmodecont, texa, fogcol, dthe, dimx, colclamp, pabe, scanmsk;
};
static_assert(sizeof(DrawRegs) == 2 * sizeof(Context) + 10 * 8 && std::is_trivially_copyable_v<DrawRegs>,
              "DrawRegs has no padding: compared and copied as bytes");
struct ClutCmd {
  u16 clut[512];
  u64 gen;
};
struct MarkCmd {
  u32 psm, bp, bw, pad;
  s32 x0, y0, x1, y1;
};
struct EpochCmd {
  u8 writers[512];   // the bands that wrote each page in the epoch just ended, a bit each
  s32 edge[kMaxWorkers + 1];  // the bands of the new epoch: worker w draws rows edge[w] .. edge[w + 1] - 1
};

struct Segment {
  std::vector<u64> data;
  size_t used = 0;  // in u64
  std::atomic<u32> pending{0};
};

// A list command: its count, the u | v << 32 its vertices share, the XYOFFSET (x | y << 32) to take
// off, then its triangles, then each triangle's bands. A triangle is three vertices of kListVertex
// bytes (all of a vertex but u and v: C_LIST) or the PATH1 quadwords of its three vertices as they
// came, kPackedTriangle bytes (C_PACKED: each worker builds the vertices of its bands' triangles).
constexpr u32 kListMax = 256;
constexpr size_t kListVertex = offsetof(Vertex, u);
static_assert(kListVertex == 32 && offsetof(Vertex, v) == kListVertex + 4 && sizeof(Vertex) == kListVertex + 8 &&
              std::is_trivially_copyable_v<Vertex>);
constexpr size_t kPackedTriangle = 3 * 48;
constexpr size_t kListWords = 1 + (24 + size_t(kListMax) * kPackedTriangle + kListMax + 7) / 8;
u64* g_list_at = nullptr;  // the command's head in the segment, while one is open
u32 g_list_n = 0;
u8 g_list_bands[kListMax];
u8 g_list_all = 0;

constexpr size_t kSegmentWords = 8192;  // 64 KB: a few hundred primitives
constexpr size_t kMaxQueued = 256;      // segments handed over and not yet drawn by every worker

struct Pool {
  std::mutex m;
  std::condition_variable work, done;
  std::vector<Segment*> queue;  // handed over, oldest first
  u64 base = 0;                 // the number of queue[0]
  u64 submitted = 0;
  std::atomic<u64> submitted_seen{0};  // submitted, for the workers' look before they lock
  bool spin = false;            // every worker (and the driving thread) has a core of its own
  u64 woken = 0;                // submitted when the workers were last woken
  u64 next[kMaxWorkers] = {};   // the next segment each worker draws
  std::deque<Segment*> free;    // drawn by every worker, in the order they were drawn
  std::vector<std::thread> threads;
  u32 n = 0;
  bool quit = false;
  Segment* cur = nullptr;       // being recorded
  ~Pool() { stop(); }
  void stop();
};
Pool g_pool;

// ---- Recording state (the driving thread) ----------------------------------------------------

bool g_queued = false;       // something handed over or recorded since the last wait
bool g_epoch_open = false;
s32 g_edge[kMaxWorkers + 1] = {};
u8 g_band_of_row[2048 + 3];  // three bytes more for list_places_8's reads, four bytes a row
// The drawing cost seen in each 32 rows, recorded primitive by primitive (its box's area in the
// rows and a set-up's worth for each stretch it reaches), kept over the epochs with the older
// ones' share halved at each: where the next epoch's bands end, so that each worker has about as
// much to draw (a frame's floor fills its lower rows, a menu's panels its middle).
constexpr u32 kCostRows = kListCostRows, kCostUnits = 2048 / kCostRows;
constexpr u32 kWeightOne = 256, kWeightMin = 16, kWeightMax = 4096;
u64 g_cost[kCostUnits] = {};
// The same cost does not take every band the same time (a picture's rows kept filtered draw faster
// than rows filtered anew, a fill faster than either): each 16 rows' cost is weighed by how long the
// band holding them took in the epochs before, per 256 (see reweigh). Each worker adds up the time it
// spends drawing into its own clock.
u32 g_weight[kCostUnits];
struct alignas(64) WorkerClock {
  std::atomic<u64> ns{0};
};
WorkerClock g_clock[kMaxWorkers];
// The bands the clocks measure, and whether they measure an epoch (since it opened).
s32 g_clock_edge[kMaxWorkers + 1] = {};
u64 g_cost_open[kCostUnits] = {};  // g_cost when the epoch the clocks measure opened
bool g_clock_valid = false;
u64 g_submits = 0;  // hand-overs without a wait since the epoch opened or the clocks were last looked at
u64 g_check_at = 8;  // the hand-overs between two looks at the clocks (doubled at each look)
u32 g_epoch = 1;
// What each page holds of the epoch's writes: the bands that wrote it and how its rows lie (its key:
// the layout and the buffer row of the page's first row, or one of the keys below). Bands may share
// a page they write through the same key: each writes rows of its own, and the bytes of one row of a
// page lie in the columns of that row alone, whatever the format. Through different keys, the same
// bytes may be rows of two bands: such a page is written by one band alone in an epoch.
u32 g_owner_epoch[512] = {};
u8 g_writers[512];
u16 g_key[512];
constexpr u16 kKeyUnaligned = 0xFFFD;  // a buffer not starting on a page: two page rows in one page
constexpr u16 kKeyMixed = 0xFFFE;      // written through two keys (by one band)
constexpr u16 kKeySerial = 0xFFFF;     // written by a primitive drawn whole (any rows)
inline bool strict_key(u16 key) { return key >= kKeyUnaligned; }
inline bool one_band(u8 m) { return (m & (m - 1)) == 0; }
// Whether a page may take the writes of the bands m through key in the current epoch.
inline bool compatible(u32 p, u8 m, u16 key) {
  if (g_owner_epoch[p] != g_epoch) return true;
  return (g_key[p] == key && !strict_key(key)) || (g_writers[p] == m && one_band(m));
}
u64 g_write_mask[8] = {}, g_read_mask[8] = {};
u64 g_masks_gen = 1;         // moves whenever either mask gains a page, a page's key turns mixed or the epoch ends
u8 g_last_writers[512];      // the writers of the epoch being closed, for its EPOCH command
bool g_have_last = false;
DrawRegs g_sent_regs{};
bool g_sent_valid = false;
// What a primitive drawn with the registers last sent may touch (see reach_of_sent), while valid,
// and the texture pages' generation it was worked out at (its texture pages are those of
// g_tex_pages, which a look-up for other registers works out anew).
bool g_sent_reach_valid = false;
u64 g_sent_reach_gen = 0;
u64 g_sent_clut_gen = 0;
u64 g_serial = 1;            // moves with every primitive recorded and every wait
bool g_direct = false;       // the driving thread draws itself for a while (see draw_direct)
// The host-to-local transfer's pages and the serial number of its last mark.
u64 g_up_pages[8] = {};
bool g_up_on = false;
u64 g_up_marked = 0;
MarkCmd g_up_rect{};

Segment* take_segment() {
  std::unique_lock<std::mutex> lock(g_pool.m);
  while (!g_pool.queue.empty() && g_pool.queue.front()->pending.load(std::memory_order_acquire) == 0) {
    g_pool.free.push_back(g_pool.queue.front());
    g_pool.queue.erase(g_pool.queue.begin());
    ++g_pool.base;
  }
  Segment* s;
  // The segment the workers drew longest ago: its lines have had the time to leave their caches,
  // so that writing it asks no other core to give up its copies (writing the segment they drew last
  // stalls the recording's stores on line after line).
  if (!g_pool.free.empty()) {
    s = g_pool.free.front();
    g_pool.free.pop_front();
  } else {
    s = new Segment;
    s->data.resize(kSegmentWords);
  }
  s->used = 0;
  return s;
}

// Wakes the workers for what was handed over since they were last woken (with the pool locked).
void wake_locked() {
  if (g_pool.woken == g_pool.submitted) return;
  g_pool.woken = g_pool.submitted;
  g_pool.work.notify_all();
}

// Without cores of their own, the workers are woken for a few segments at once (or at a wait):
// each wake through the kernel costs the driving thread a few microseconds and, with a worker on its
// core, its place there for a while.
constexpr u64 kWakeBatch = 4;

// Hands the segment being recorded over; wake: wake the workers for it (else they are woken once
// enough is queued, unless they look for work themselves).
void submit(bool wake) {
  Segment* s = g_pool.cur;
  std::unique_lock<std::mutex> lock(g_pool.m);
  if (s && s->used) {
    // Far enough ahead: wait for the oldest to be drawn.
    if (g_pool.queue.size() >= kMaxQueued) wake_locked();
    g_pool.done.wait(lock, [] {
      return g_pool.queue.size() < kMaxQueued || g_pool.queue.front()->pending.load(std::memory_order_acquire) == 0;
    });
    s->pending.store(g_pool.n, std::memory_order_relaxed);
    g_pool.queue.push_back(s);
    ++g_pool.submitted;
    g_pool.submitted_seen.store(g_pool.submitted, std::memory_order_release);
  }
  if (wake || g_pool.spin || g_pool.submitted - g_pool.woken >= kWakeBatch) wake_locked();
  lock.unlock();
  if (s && s->used) g_pool.cur = take_segment();
}

u64* append_raw(Cmd c, u32 bytes, u8 bands, bool serial) {
  const size_t words = 1 + (size_t(bytes) + 7) / 8;
  Segment* s = g_pool.cur;
  if (s->used + words > s->data.size()) {
    submit(false);
    s = g_pool.cur;
    if (words > s->data.size()) s->data.resize(words);
  }
  u64* p = s->data.data() + s->used;
  const Head h{c, u8(serial), bands, 0, bytes};
  std::memcpy(p, &h, sizeof h);
  s->used += words;
  g_queued = true;
  return p + 1;
}

void flush_list();
bool list_open();

// A command after the triangles of lists gathered so far (which go first, as one command).
u64* append(Cmd c, u32 bytes, u8 bands = 0xFF, bool serial = false) {
  if (list_open()) flush_list();
  return append_raw(c, bytes, bands, serial);
}

template <typename T>
void append_record(Cmd c, const T& v) {
  std::memcpy(append(c, sizeof(T)), &v, sizeof(T));
}

// A triangle alone: its three vertices whole.
void append_triangle(const Vertex* v3, u8 bands, bool serial) {
  std::memcpy(append(C_TRI, 3 * sizeof(Vertex), bands, serial), v3, 3 * sizeof(Vertex));
}

// ---- Pages ---------------------------------------------------------------------------------------

inline bool any_common(const u64* a, const u64* b) {
  u64 d = 0;
  for (u32 i = 0; i < 8; ++i) d |= a[i] & b[i];
  return d != 0;
}
inline bool has_page(const u64* m, u32 p) { return m[p >> 6] >> (p & 63) & 1; }

// The pages a context's texture is read from (every level it may use), kept for the registers it
// was worked out from.
struct TexPages {
  u64 tex0 = ~u64(0), tex1 = 0, mip1 = 0, mip2 = 0;
  u64 pages[8] = {};
};
u64 g_tex_pages_gen = 1;  // moves whenever a context's texture pages are worked out again
TexPages g_tex_pages[2];

const u64* texture_pages(const Context& c, u32 ci) {
  TexPages& t = g_tex_pages[ci];
  const u64 tex0 = c.tex0 & ~GsTex0::CLD.mask();
  if (t.tex0 == tex0 && t.tex1 == c.tex1 && t.mip1 == c.miptbp1 && t.mip2 == c.miptbp2) return t.pages;
  ++g_tex_pages_gen;
  t.tex0 = tex0;
  t.tex1 = c.tex1;
  t.mip1 = c.miptbp1;
  t.mip2 = c.miptbp2;
  for (u64& w : t.pages) w = 0;
  const u32 psm = GsTex0::PSM.of(c.tex0);
  if (!gs_psm_valid(psm)) return t.pages;
  const u32 tw = std::min(GsTex0::TW.of(c.tex0), 10u), th = std::min(GsTex0::TH.of(c.tex0), 10u);
  u32 mxl = std::min(GsTex1::MXL.of(c.tex1), 6u);
  if (!(GsTex1::MMIN.of(c.tex1) >= 2 && mxl > 0)) mxl = 0;
  for (u32 l = 0; l <= mxl; ++l) {
    u32 tbp, tbw;
    if (l == 0) {
      tbp = GsTex0::TBP0.of(c.tex0);
      tbw = GsTex0::TBW.of(c.tex0);
    } else {
      const u64 m = l <= 3 ? c.miptbp1 : c.miptbp2;
      tbp = GsMiptbp::tbp((l - 1) % 3).of(m);
      tbw = GsMiptbp::tbw((l - 1) % 3).of(m);
    }
    const u32 w = std::max(1u, (1u << tw) >> l), h = std::max(1u, (1u << th) >> l);
    mark_pages(psm, tbp, tbw, 0, 0, s32(w), s32(h), t.pages);
  }
  return t.pages;
}

// ---- Epochs -----------------------------------------------------------------------------------

// After the workers drew an epoch (and nothing since): the rows of each band are weighed by the
// time the band took for each unit of its cost in the epoch, against the same for all bands (half
// the old weight, half the new, so that the edges settle rather than swing on a noisy clock), and
// the clocks start again. An epoch too short to tell (a wait for a transfer) changes nothing.
constexpr u64 kClockMinNs = 200000;  // the bands' time added up, at least
void reweigh() {
  const u32 n = g_pool.n;
  if (!n) return;
  u64 ns[kMaxWorkers], sum = 0;
  for (u32 w = 0; w < n; ++w) {
    ns[w] = g_clock[w].ns.load(std::memory_order_relaxed);
    sum += ns[w];
  }
  if (!g_clock_valid || sum < kClockMinNs) return;
  g_clock_valid = false;
  // The epoch's own cost of each unit: the closing halved what it found at the opening plus the
  // epoch's.
  // The units of cost band w's rows touch.
  auto first_unit = [](u32 w) { return u32(g_clock_edge[w]) / kCostRows; };
  auto end_unit = [](u32 w) { return std::min((u32(g_clock_edge[w + 1]) + kCostRows - 1) / kCostRows, kCostUnits); };
  double cost[kMaxWorkers] = {}, all = 0;
  for (u32 w = 0; w < n; ++w) {
    for (u32 u = first_unit(w); u < end_unit(w); ++u) cost[w] += double(2 * g_cost[u] - std::min(2 * g_cost[u], g_cost_open[u]));
    all += cost[w];
  }
  if (all <= 0) return;
  const double per = double(sum) / all;  // the time of a unit of cost, over all bands
  for (u32 w = 0; w < n; ++w) {
    if (cost[w] <= 0) continue;
    const double target = std::clamp(double(ns[w]) / cost[w] / per * kWeightOne, double(kWeightMin), double(kWeightMax));
    for (u32 u = first_unit(w); u < end_unit(w); ++u) g_weight[u] = u32((double(g_weight[u]) + target) / 2);
  }
}

// Whether the bands' clocks show them far enough apart, a while into a long epoch (the game hands
// over frame after frame without waiting), that the bands are worth drawing anew after a wait.
bool clocks_apart() {
  const u32 n = g_pool.n;
  if (++g_submits < g_check_at || !g_clock_valid || n < 2) return false;
  g_submits = 0;
  g_check_at = std::min<u64>(g_check_at * 2, 128);
  u64 sum = 0, most = 0;
  for (u32 w = 0; w < n; ++w) {
    const u64 t = g_clock[w].ns.load(std::memory_order_relaxed);
    sum += t;
    most = std::max(most, t);
  }
  return sum >= kClockMinNs && double(most) * double(n) > 1.1 * double(sum);
}

// The bands of a new epoch: the rows drawn, cut into bands of about equal cost on every 16th row
// (bands may share a page: see g_key). The rows drawn
// are those of the scissor of the context the epoch's first primitive draws with, but no more than
// the display shows where it is on (a scissor left at the whole 2048 rows would put every row of the
// screen into the first band).
void open_epoch() {
  if (g_epoch_open) return;
  g_epoch_open = true;
  const u32 n = g_pool.n;
  s32 rows = s32(GsScissor::SCAY1.of(g.ctx[GsPrim::CTXT.of(prim_attr())].scissor)) + 1;
  s32 shown = 0;
  for (u32 i = 0; i < 2; ++i)
    if (g.pmode >> i & 1) {
      const u64 d = g.display[i];
      const s32 h = s32((bits(d, 44, 11) + 1) / (bits(d, 27, 2) + 1)) + s32(bits(g.dispfb[i], 43, 11));
      shown = std::max(shown, h);
    }
  if (shown > 0) rows = std::min(rows, shown);
  rows = std::clamp(rows, 32, 2048);
  // Edges on even rows keep each column of a buffer (two rows) in one band.
  constexpr s32 unit = s32(kCostRows);
  static_assert(unit % 2 == 0);
  g_edge[0] = 0;
  // The cost of each unit of rows as its band's time weighs it; with none seen yet (or next to none),
  // equal bands.
  reweigh();
  const s32 units = (rows + unit - 1) / unit;
  u64 cost[kCostUnits];
  u64 total = 0, seen = 0;
  for (s32 u = 0; u < units; ++u) {
    seen += g_cost[u];
    cost[u] = g_cost[u] * g_weight[u] / kWeightOne;
    total += cost[u];
  }
  if (seen < 4096 * 2) {
    for (u32 w = 1; w < n; ++w) {
      const s32 e = (s32(w) * rows / s32(n) + unit / 2) / unit * unit;
      g_edge[w] = std::max(g_edge[w - 1], e);
    }
  } else {
    // Each edge at the unit boundary nearest its share of the cost.
    u64 below = 0;
    s32 u = 0;
    for (u32 w = 1; w < n; ++w) {
      const u64 want = total * w / n;
      while (u < units && below + cost[u] <= want) below += cost[u++];
      const bool past = u < units && want - below > below + cost[u] - want;
      const s32 e = std::min((u + (past ? 1 : 0)) * unit, units * unit);
      g_edge[w] = std::max(g_edge[w - 1], e);
    }
  }
  for (u32 w = n; w <= kMaxWorkers; ++w) g_edge[w] = 2048;
  for (u32 w = 0; w < n; ++w)
    for (s32 y = g_edge[w]; y < g_edge[w + 1]; ++y) g_band_of_row[y] = u8(w);
  EpochCmd* e = reinterpret_cast<EpochCmd*>(append(C_EPOCH, sizeof(EpochCmd)));
  if (g_have_last)
    std::memcpy(e->writers, g_last_writers, 512);
  else
    std::memset(e->writers, 0, 512);
  std::memcpy(e->edge, g_edge, sizeof g_edge);
  g_have_last = false;
  // The clocks measure this epoch's bands from here (an epoch too short to tell is not added to the
  // next: its cost is gone from g_cost's halves).
  for (WorkerClock& c : g_clock) c.ns.store(0, std::memory_order_relaxed);
  std::memcpy(g_clock_edge, g_edge, sizeof g_edge);
  g_clock_valid = true;
  std::memcpy(g_cost_open, g_cost, sizeof g_cost);
  g_submits = 0;
}

void close_epoch() {
  if (!g_epoch_open) return;
  g_epoch_open = false;
  for (u64& c : g_cost) c >>= 1;
  for (u32 p = 0; p < 512; ++p) g_last_writers[p] = g_owner_epoch[p] == g_epoch ? g_writers[p] : 0;
  g_have_last = true;
  ++g_epoch;
  ++g_masks_gen;
  for (u32 i = 0; i < 8; ++i) g_write_mask[i] = g_read_mask[i] = 0;
}

// ---- A primitive's claim -----------------------------------------------------------------------

// The box of a primitive (pixels [x0, x1) x [y0, y1)) cut to its context's scissor.
struct Box {
  s32 x0, y0, x1, y1;
};

// What a primitive may touch, worked out from the registers as its set-up reads them.
struct Reach {
  bool draws = false;        // false: it draws nothing whatever its shape
  const Context* c = nullptr;
  u32 fpsm = 0, fbp = 0, fbw = 0;
  bool depth = false;
  u32 zpsm = 0, zbp = 0;
  u32 fph = 5, zph = 5;      // the buffers' page heights as shifts, 32 or 64 rows (pages are 64 pixels wide)
  const u64* tex = nullptr;  // the texture's pages, when textured
};

Reach reach_now() {
  Reach r;
  const u64 attr = prim_attr();
  const u32 ci = GsPrim::CTXT.of(attr);
  const Context& c = g.ctx[ci];
  r.c = &c;
  r.fpsm = GsFrame::PSM.of(c.frame);
  switch (r.fpsm) {
    case GS_PSMCT32: case GS_PSMCT24: case GS_PSMCT16: case GS_PSMCT16S:
    case GS_PSMZ32: case GS_PSMZ24: case GS_PSMZ16: case GS_PSMZ16S: break;
    default: return r;
  }
  const u32 zte = GsTest::ZTE.of(c.test);
  const u32 ztst = zte ? GsTest::ZTST.of(c.test) : 1;
  if (ztst == 0) return r;
  r.draws = true;
  r.fbp = GsFrame::FBP.of(c.frame) * 32;
  r.fbw = GsFrame::FBW.of(c.frame);
  r.zpsm = 0x30 | GsZbuf::PSM.of(c.zbuf);
  r.zbp = GsZbuf::ZBP.of(c.zbuf) * 32;
  r.depth = gs_psm_valid(r.zpsm) && (ztst >= 2 || !GsZbuf::ZMSK.of(c.zbuf));
  r.fph = gs_psm_bits(r.fpsm) == 16 ? 6 : 5;
  r.zph = gs_psm_bits(r.zpsm) == 16 ? 6 : 5;
  if (GsPrim::TME.of(attr)) r.tex = texture_pages(c, ci);
  return r;
}

// The box cut to the scissor; false when nothing is left.
bool clip(const Context& c, Box* b) {
  b->x0 = std::max(b->x0, s32(GsScissor::SCAX0.of(c.scissor)));
  b->x1 = std::min(b->x1, s32(GsScissor::SCAX1.of(c.scissor)) + 1);
  b->y0 = std::max(b->y0, s32(GsScissor::SCAY0.of(c.scissor)));
  b->y1 = std::min(b->y1, s32(GsScissor::SCAY1.of(c.scissor)) + 1);
  return b->x0 < b->x1 && b->y0 < b->y1;
}

// The pixels n vertices may touch: a row or column past the last vertex's, for the points and lines
// that round to the nearest pixel.
Box box_of(const Vertex* const* v, u32 n) {
  s32 x0 = v[0]->x, x1 = v[0]->x, y0 = v[0]->y, y1 = v[0]->y;
  for (u32 i = 1; i < n; ++i) {
    x0 = std::min(x0, v[i]->x);
    x1 = std::max(x1, v[i]->x);
    y0 = std::min(y0, v[i]->y);
    y1 = std::max(y1, v[i]->y);
  }
  return Box{x0 >> 4, y0 >> 4, (x1 >> 4) + 2, (y1 >> 4) + 2};
}

// The pixels a triangle or sprite of n vertices may touch: the rows y and columns x with 16 y and
// 16 x in [min, max) of its corners, the rasteriser's own rule (a box past it would reach into the
// pages below a buffer, often another buffer's, and make the primitive wait or go to one worker).
Box box_filled(const Vertex* const* v, u32 n) {
  s32 x0 = v[0]->x, x1 = v[0]->x, y0 = v[0]->y, y1 = v[0]->y;
  for (u32 i = 1; i < n; ++i) {
    x0 = std::min(x0, v[i]->x);
    x1 = std::max(x1, v[i]->x);
    y0 = std::min(y0, v[i]->y);
    y1 = std::max(y1, v[i]->y);
  }
  auto cell = [](s32 q) { return (q + 15) >> 4; };  // the first pixel at or past q
  return Box{cell(x0), cell(y0), cell(x1), cell(y1)};
}

// The cost a primitive of box b (cut to the scissor) adds to the rows it reaches, in half pixels:
// its pixels (a triangle about half its box: shift 1, else 0) and a set-up's worth of 64 pixels for
// each stretch of rows it reaches.
inline void add_cost(const Box& b, u32 shift) {
  const u64 w = u64(b.x1 - b.x0) * 2 >> shift;
  for (s32 y = b.y0; y < b.y1;) {
    const s32 next = std::min(b.y1, (y / s32(kCostRows) + 1) * s32(kCostRows));
    g_cost[u32(y) / kCostRows] += u64(next - y) * w + 128;
    y = next;
  }
}

// The pages a claim takes, with the bands writing each and the key they write it through.
struct Claim {
  u32 n = 0;
  u16 page[1024];
  u8 bands_of[1024];
  u16 key[1024];
  bool self = false;      // the primitive on its own needs one thread
  bool conflict = false;  // it needs the workers to finish what is queued first
  bool conflict0 = false; // the same, were the first worker to draw it whole
  u8 bands = 0;
};
Claim g_claim;
u32 g_claim_stamp[512] = {};
u32 g_claim_at[512];  // the page's entry in the claim
u32 g_stamp = 0;

// The layouts of the drawing formats (those sharing one the same), from 1.
// The bands (one bit each) that rows [ya, yb) lie in.
inline u8 bands_of_rows(s32 ya, s32 yb) {
  const u32 b0 = g_band_of_row[ya], b1 = g_band_of_row[yb - 1];
  return u8(((2u << b1) - 1) & ~((1u << b0) - 1));
}

inline u16 layout_of_psm(u32 psm) {
  switch (psm) {
    case GS_PSMCT32: case GS_PSMCT24: return 1;
    case GS_PSMCT16: return 2;
    case GS_PSMCT16S: return 3;
    case GS_PSMZ32: case GS_PSMZ24: return 4;
    case GS_PSMZ16: return 5;
    default: return 6;  // GS_PSMZ16S
  }
}

void claim_buffer(Claim& k, const Reach& r, u32 psm, u32 phs, u32 bp, u32 bw, const Box& b) {
  const u32 py0 = u32(b.y0) >> phs, py1 = u32(b.y1 - 1) >> phs;
  const u32 px0 = u32(b.x0) / 64, px1 = u32(b.x1 - 1) / 64 + ((bp & 31) ? 1 : 0);
  const u16 layout = layout_of_psm(psm);
  for (u32 py = py0; py <= py1; ++py) {
    const s32 ya = std::max(b.y0, s32(py << phs)), yb = std::min(b.y1, s32((py + 1) << phs));
    const u8 m = bands_of_rows(ya, yb);
    const u16 key = (bp & 31) ? kKeyUnaligned : u16(layout << 11 | (py << phs));
    if (strict_key(key) && !one_band(m)) k.self = true;
    for (u32 px = px0; px <= px1; ++px) {
      const u32 p = (bp / 32 + py * bw + px) & 511;
      if (k.n == 1024) {
        k.self = true;  // a very large primitive: one thread, after the others
        return;
      }
      if (g_claim_stamp[p] == g_stamp) {
        // A page the primitive writes twice (a depth buffer on its frame, a buffer wrapping round).
        const u32 at = g_claim_at[p];
        if (!((k.key[at] == key && !strict_key(key)) || (k.bands_of[at] == m && one_band(m)))) k.self = true;
        if (!compatible(p, m, key)) k.conflict = true;
        k.key[at] = k.key[at] == key ? key : kKeyMixed;
        k.bands_of[at] |= m;
        continue;
      }
      g_claim_stamp[p] = g_stamp;
      g_claim_at[p] = k.n;
      if (r.tex && has_page(r.tex, p)) k.self = true;
      const bool read = has_page(g_read_mask, p);
      if (!compatible(p, m, key) || read) k.conflict = true;
      if (!compatible(p, 1, kKeySerial) || read) k.conflict0 = true;
      k.page[k.n] = u16(p);
      k.bands_of[k.n] = m;
      k.key[k.n++] = key;
    }
  }
}

// The span loops read and write back whole columns of a buffer around the pixels they draw, but only
// columns that hold some pixel of the row (or row pair) they draw: a column lies inside one page, so
// the pages of the box are all a primitive touches (and band edges fall on even rows, so a column
// lies in one band).
// Works out the claim of a primitive of box b (already cut to the scissor) in the current epoch.
void make_claim(Claim& k, const Reach& r, const Box& box) {
  k.n = 0;
  k.self = k.conflict = k.conflict0 = false;
  ++g_stamp;
  if (r.tex && any_common(r.tex, g_write_mask)) k.conflict = k.conflict0 = true;
  const Box& b = box;
  claim_buffer(k, r, r.fpsm, r.fph, r.fbp, r.fbw, b);
  if (r.depth) claim_buffer(k, r, r.zpsm, r.zph, r.zbp, r.fbw, b);
  k.bands = bands_of_rows(b.y0, b.y1);
}

// A page written by the bands m through key: its writers, its key and the write mask.
inline void give_page(u32 p, u8 m, u16 key) {
  if (g_owner_epoch[p] != g_epoch) {
    g_owner_epoch[p] = g_epoch;
    g_writers[p] = m;
    g_key[p] = key;
  } else {
    g_writers[p] |= m;
    if (g_key[p] != key && g_key[p] != kKeyMixed) {
      g_key[p] = kKeyMixed;
      ++g_masks_gen;  // a page held through its key no longer is (see LastHeld)
    }
  }
  u64& w = g_write_mask[p >> 6];
  const u64 bit = u64(1) << (p & 63);
  if (!(w & bit)) {
    w |= bit;
    ++g_masks_gen;
  }
}

// Texture pages read in the epoch, into the read mask.
void read_pages(const u64* tex) {
  u64 gained = 0;
  for (u32 i = 0; i < 8; ++i) {
    gained |= tex[i] & ~g_read_mask[i];
    g_read_mask[i] |= tex[i];
  }
  if (gained) ++g_masks_gen;
}

void apply_claim(const Claim& k, const Reach& r, bool serial) {
  for (u32 i = 0; i < k.n; ++i) give_page(k.page[i], serial ? 1 : k.bands_of[i], serial ? kKeySerial : k.key[i]);
  if (r.tex) read_pages(r.tex);
}

void wait_all();

inline DrawRegs regs_now() {
  return DrawRegs{{g.ctx[0], g.ctx[1]}, g.prim, g.prmode, g.prmodecont, g.texa, g.fogcol,
                  g.dthe, g.dimx, g.colclamp, g.pabe, g.scanmsk};
}

// The registers and the CLUT as the next primitive needs them.
void send_state() {
  if (g_regs_dirty) {
    g_regs_dirty = false;
    const DrawRegs r = regs_now();
    if (!g_sent_valid || std::memcmp(&r, &g_sent_regs, sizeof r) != 0) {
      append_record(C_REGS, r);
      g_sent_regs = r;
      g_sent_valid = true;
      g_sent_reach_valid = false;
    }
  }
  if (g.clut_gen != g_sent_clut_gen) {
    ClutCmd* c = reinterpret_cast<ClutCmd*>(append(C_CLUT, sizeof(ClutCmd)));
    std::memcpy(c->clut, g.clut, sizeof g.clut);
    c->gen = g.clut_gen;
    g_sent_clut_gen = g.clut_gen;
  }
}

// What a list's recording works out of the registers before its triangles: what they may touch,
// the scissor as a box of pixels [x0, x1) x [y0, y1), the buffers' layouts, the buffers as LastHeld
// and LastPlace tell them apart (their pages are 64 pixels wide), and the bits of a triangle's place
// (list_places) that are all set where it lies inside one page of each buffer and one band (never
// all where a buffer does not start on a page).
struct ListReach {
  Reach r;
  s32 scissor[4];
  u16 fl, zl;
  u64 buffers;
  u32 small;
};

ListReach list_reach(const Reach& r) {
  ListReach l;
  l.r = r;
  if (!r.draws) return l;
  const u64 sc = r.c->scissor;
  l.scissor[0] = s32(GsScissor::SCAX0.of(sc));
  l.scissor[1] = s32(GsScissor::SCAY0.of(sc));
  l.scissor[2] = s32(GsScissor::SCAX1.of(sc)) + 1;
  l.scissor[3] = s32(GsScissor::SCAY1.of(sc)) + 1;
  l.fl = layout_of_psm(r.fpsm);
  l.zl = layout_of_psm(r.zpsm);
  l.buffers = u64(r.fbp) | u64(r.zbp) << 14 | u64(r.fbw) << 28 | u64(l.fl) << 34 | u64(l.zl) << 37 | u64(r.fph) << 40 |
              u64(r.zph) << 43 | u64(r.depth) << 46;
  const bool aligned = !(r.fbp & 31) && (!r.depth || !(r.zbp & 31));
  l.small = !aligned ? ~0u : r.depth ? kPlaceSmall | kPlaceSmallDepth : kPlaceSmall;
  return l;
}

// reach_now, for lists: lists come in runs of a few triangles under registers written again with
// the same values (each batch of vertices sets its own), and what they may touch is worked out once
// for as long as the registers are those last sent. Registers found the same as those sent are
// taken as sent (as send_state would take them).
ListReach g_sent_reach;
ListReach g_list_reach_now;
const ListReach& reach_of_sent() {
  if (g_regs_dirty && g_sent_valid) {
    const DrawRegs r = regs_now();
    if (std::memcmp(&r, &g_sent_regs, sizeof r) == 0) g_regs_dirty = false;
  }
  if (g_regs_dirty || !g_sent_valid) {
    g_list_reach_now = list_reach(reach_now());
    return g_list_reach_now;
  }
  if (!g_sent_reach_valid || g_sent_reach_gen != g_tex_pages_gen) {
    g_sent_reach = list_reach(reach_now());
    g_sent_reach_gen = g_tex_pages_gen;
    g_sent_reach_valid = true;
  }
  return g_sent_reach;
}

// Leaves a stretch of drawing on the driving thread: the workers forget everything they knew of
// local memory, which it wrote meanwhile.
void leave_direct() {
  if (!g_direct) return;
  g_direct = false;
  append(C_RESET, 0);
}

// Where a primitive of box b goes: the bands it is for and whether the first worker draws it
// whole; false when it draws nothing. Waits for the workers where its pages are in use. A
// primitive alone (not in a list) reads the texture pages its own coordinates reach: a picture
// drawn from part of a large texture does not take the texture's other pages.
u64 g_prim_tex[8];
bool place(Reach r, Box b, const Vertex* v, int n, bool* serial, u8* bands) {
  if (!r.draws || !clip(*r.c, &b)) return false;
  if (r.tex) {
    for (u64& w : g_prim_tex) w = 0;
    const u64 attr = prim_attr();
    texture_reach_pages(*r.c, attr, v, n, n == 2 && GsPrim::PRIM.of(g.prim) == GS_PRIM_SPRITE, g_prim_tex);
    r.tex = g_prim_tex;
  }
  leave_direct();
  open_epoch();
  add_cost(b, n == 3 ? 1 : 0);
  Claim& k = g_claim;
  make_claim(k, r, b);
  if (k.conflict && !k.self) {
    wait_all();
    open_epoch();
    make_claim(k, r, b);
  }
  if (k.self) {
    if (k.conflict0) {
      wait_all();
      open_epoch();
      make_claim(k, r, b);
    }
    *serial = true;
    *bands = 1;
  } else {
    *serial = false;
    *bands = k.bands;
  }
  apply_claim(k, r, *serial);
  send_state();
  ++g_serial;
  return true;
}

// ---- Workers -----------------------------------------------------------------------------------

struct WorkerState {
  u32 me = 0;
  s32 y0 = 0, y1 = 2048;  // the band
  DrawRegs regs{};
  bool full = false;      // the registers are in g uncut (a primitive drawn whole)
};
thread_local WorkerState t_w;

// The registers into g, the scissors cut to the band (or whole).
void apply_regs(bool whole) {
  const DrawRegs& r = t_w.regs;
  for (u32 i = 0; i < 2; ++i) {
    g.ctx[i] = r.ctx[i];
    if (whole) continue;
    s32 sy0 = std::max(s32(GsScissor::SCAY0.of(r.ctx[i].scissor)), t_w.y0);
    s32 sy1 = std::min(s32(GsScissor::SCAY1.of(r.ctx[i].scissor)), t_w.y1 - 1);
    if (sy1 < sy0) sy0 = 1, sy1 = 0;  // a band the scissor misses: no rows (none is sent here)
    g.ctx[i].scissor = GsScissor::SCAY1.set(GsScissor::SCAY0.set(r.ctx[i].scissor, u64(sy0)), u64(sy1));
  }
  g.prim = r.prim;
  g.prmode = r.prmode;
  g.prmodecont = r.prmodecont;
  g.texa = r.texa;
  g.fogcol = r.fogcol;
  g.dthe = r.dthe;
  g.dimx = r.dimx;
  g.colclamp = r.colclamp;
  g.pabe = r.pabe;
  g.scanmsk = r.scanmsk;
  t_w.full = whole;
}

void mark_pages_of_others(const u8* writers) {
  const u8 others = u8(~(1u << t_w.me));
  bool any = false;
  for (u32 p = 0; p < 512; ++p) any |= (writers[p] & others) != 0;
  if (!any) return;
  flush_marks();
  ++mem_gen;
  for (u32 p = 0; p < 512; ++p)
    if (writers[p] & others) page_gen[p] = mem_gen;
}

void forget_everything() {
  flush_marks();
  raster_reset();
  ++mem_gen;
  for (u64& p : page_gen) p = mem_gen;
  forget_fills();
}

// Vertices kept in a segment (written there whole with memcpy, as trivially copyable records).
inline const Vertex* vertices(const u64* p) { return std::launder(reinterpret_cast<const Vertex*>(p)); }

thread_local std::vector<Vertex> t_list;
thread_local std::vector<u8> t_list_draw;
thread_local std::vector<u8> t_list_built;  // the draw flags the build gives (all set: only drawn triangles come)

// Makes the worker's list scratch whole: room for a list's vertices, with every draw flag set.
void list_scratch() {
  if (t_list_draw.size() < 3 * size_t(kListMax)) {
    t_list_draw.assign(3 * size_t(kListMax), 1);
    t_list.resize(3 * size_t(kListMax));
  }
}

void run_segment(const Segment& s) {
  const u8 bit = u8(1u << t_w.me);
  for (size_t i = 0; i < s.used;) {
    Head h;
    std::memcpy(&h, &s.data[i], sizeof h);
    const u64* p = &s.data[i + 1];
    i += 1 + (size_t(h.bytes) + 7) / 8;
    const bool mine = h.bands & bit;
    if (h.cmd >= C_POINT && !mine) continue;
    const bool whole = h.serial;
    if (h.cmd >= C_POINT && whole != t_w.full) apply_regs(whole);
    switch (h.cmd) {
      case C_REGS:
        std::memcpy(static_cast<void*>(&t_w.regs), p, sizeof(DrawRegs));
        apply_regs(false);
        break;
      case C_CLUT: {
        const ClutCmd* c = reinterpret_cast<const ClutCmd*>(p);
        std::memcpy(g.clut, c->clut, sizeof g.clut);
        g.clut_gen = c->gen;
        break;
      }
      case C_MARK: {
        MarkCmd m;
        std::memcpy(&m, p, sizeof m);
        flush_marks();
        mark_rect(m.psm, m.bp, m.bw, m.x0, m.y0, m.x1, m.y1);
        break;
      }
      case C_EPOCH: {
        const EpochCmd* e = reinterpret_cast<const EpochCmd*>(p);
        mark_pages_of_others(e->writers);
        t_w.y0 = e->edge[t_w.me];
        t_w.y1 = e->edge[t_w.me + 1];
        apply_regs(false);
        break;
      }
      case C_RESET: forget_everything(); break;
      case C_FORGET_FILLS: forget_fills(); break;
      case C_FORGET_SETUPS:
        flush_marks();
        raster_reset();
        break;
      case C_POINT: draw_point(vertices(p)[0]); break;
      case C_LINE: draw_line(vertices(p)[0], vertices(p)[1]); break;
      case C_TRI: draw_triangle(vertices(p)[0], vertices(p)[1], vertices(p)[2]); break;
      case C_SPRITE: draw_sprite(vertices(p)[0], vertices(p)[1]); break;
      case C_LIST: {
        u32 n;
        std::memcpy(&n, p, 4);
        const u8* const cv = reinterpret_cast<const u8*>(p + 3);
        const u8* const masks = cv + size_t(n) * 3 * kListVertex;
        list_scratch();
        static_assert(sizeof(bool) == 1);
        const bool* const draw = reinterpret_cast<const bool*>(t_list_draw.data());
        // The band's triangles, their vertices made whole again (u and v are the list's).
        u8* const out = reinterpret_cast<u8*>(t_list.data());
        u32 m = 0;
        for (u32 t = 0; t < n; ++t) {
          if (!(masks[t] & bit)) continue;
          for (u32 i = 0; i < 3; ++i) {
            u8* const d = out + (size_t(m) * 3 + i) * sizeof(Vertex);
            std::memcpy(d, cv + (size_t(t) * 3 + i) * kListVertex, kListVertex);
            std::memcpy(d + kListVertex, p + 1, 8);
          }
          ++m;
        }
        draw_triangles(t_list.data(), draw, m);
        break;
      }
      case C_PACKED: {
        u32 n;
        std::memcpy(&n, p, 4);
        u64 texel, off;
        std::memcpy(&texel, p + 1, 8);
        std::memcpy(&off, p + 2, 8);
        const s32 ox = s32(u32(off)), oy = s32(u32(off >> 32));
        const u8* const qws = reinterpret_cast<const u8*>(p + 3);
        const u8* const masks = qws + size_t(n) * kPackedTriangle;
        list_scratch();
        if (t_list_built.size() < 3 * size_t(kListMax)) t_list_built.resize(3 * size_t(kListMax));
        const bool* const draw = reinterpret_cast<const bool*>(t_list_draw.data());
        bool* const built = reinterpret_cast<bool*>(t_list_built.data());
        // The band's triangles built as the intake builds vertices, a run of them at a time.
#if GS_WIDE_SPANS
        const bool pairs = g_span_lanes >= 8 && cpu_has_avx2();
#else
        const bool pairs = false;
#endif
        u32 m = 0;
        for (u32 t = 0; t < n;) {
          if (!(masks[t] & bit)) {
            ++t;
            continue;
          }
          u32 e = t + 1;
          while (e < n && (masks[e] & bit)) ++e;
          const u8* const q = qws + size_t(t) * kPackedTriangle;
          Vertex* const out = t_list.data() + size_t(m) * 3;
          const u32 count = 3 * (e - t);
          u32 done = 0;
#if GS_WIDE_SPANS
          if (pairs) {
            build_packed_vertices8(q, count, ox, oy, texel, out, built);
            done = count & ~1u;
          }
#endif
          for (u32 i = done; i < count; ++i) build_packed_vertex(q + size_t(i) * 48, ox, oy, texel, out[i]);
          m += e - t;
          t = e;
        }
        draw_triangles(t_list.data(), draw, m);
        break;
      }
      default: break;
    }
  }
  if (t_w.full) apply_regs(false);
}

inline void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// The next segment a worker draws, as the worker itself last set it (only it writes it).
inline u64 g_pool_next_seen(u32 me) { return g_pool.next[me]; }

void worker_main(u32 me) {
  t_worker = true;
  t_w.me = me;
  for (;;) {
    Segment* s;
    // With a core to itself, a worker that has caught up looks for the next segment a while before
    // it sleeps: segments come every few tens of microseconds while a frame is recorded, and a wake
    // through the kernel costs the driving thread more than that.
    if (g_pool.spin)
      for (u32 i = 0; i < 4096 && g_pool.submitted_seen.load(std::memory_order_acquire) <= g_pool_next_seen(me); ++i)
        cpu_relax();
    {
      std::unique_lock<std::mutex> lock(g_pool.m);
      g_pool.work.wait(lock, [me] { return g_pool.quit || g_pool.next[me] < g_pool.submitted; });
      if (g_pool.next[me] >= g_pool.submitted) return;  // quitting with nothing left
      s = g_pool.queue[g_pool.next[me] - g_pool.base];
    }
    const auto t0 = std::chrono::steady_clock::now();
    run_segment(*s);
    g_clock[me].ns.fetch_add(u64(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0).count()),
                             std::memory_order_relaxed);
    bool last;
    {
      std::unique_lock<std::mutex> lock(g_pool.m);
      ++g_pool.next[me];
      last = s->pending.fetch_sub(1, std::memory_order_acq_rel) == 1;
    }
    if (last) g_pool.done.notify_all();
  }
}

void wait_all() {
  if (!g_pool.n) return;
  flush_list();
  close_epoch();
  ++g_serial;
  if (!g_queued) return;
  submit(true);
  {
    std::unique_lock<std::mutex> lock(g_pool.m);
    g_pool.done.wait(lock, [] {
      for (u32 w = 0; w < g_pool.n; ++w)
        if (g_pool.next[w] < g_pool.submitted) return false;
      return true;
    });
    for (Segment* s : g_pool.queue) g_pool.free.push_back(s);
    g_pool.base += g_pool.queue.size();
    g_pool.queue.clear();
  }
  g_queued = false;
}

void Pool::stop() {
  if (!n) return;
  {
    std::unique_lock<std::mutex> lock(m);
    quit = true;
  }
  work.notify_all();
  for (std::thread& t : threads) t.join();
  threads.clear();
  for (Segment* s : queue) delete s;
  for (Segment* s : free) delete s;
  delete cur;
  queue.clear();
  free.clear();
  cur = nullptr;
  base = submitted = woken = 0;
  submitted_seen.store(0, std::memory_order_relaxed);
  for (u64& x : next) x = 0;
  n = 0;
  quit = false;
}

// The cores the process may run on.
u32 affinity_cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  u32 n = 1;
  if (sched_getaffinity(0, sizeof set, &set) == 0) n = u32(CPU_COUNT(&set));
  return std::max(n, 1u);
}

// The workers a process may have by default: one fewer than the cores it may run on (the driving
// thread records on one of them while they draw; a worker more would take its core in turns with
// the driving thread, which then waits behind the kernel at every hand-over), at most eight. One
// or two cores give one thread: the driving thread draws itself.
u32 default_workers() { return std::clamp(affinity_cores() - 1, 1u, kMaxWorkers); }

bool g_threads_chosen = false;

}  // namespace

// ---- What the rest of the GS calls -------------------------------------------------------------

void workers_wait() { wait_all(); }

u64 workers_submitted() { return g_pool.n ? g_pool.submitted : 0; }

void workers_wait_drawn(u64 mark) {
  if (!g_pool.n) return;
  std::unique_lock<std::mutex> lock(g_pool.m);
  wake_locked();
  g_pool.done.wait(lock, [mark] {
    for (u32 w = 0; w < g_pool.n; ++w)
      if (g_pool.next[w] < mark) return false;
    return true;
  });
}

void workers_submit() {
  if (!g_pool.n) return;
  flush_list();
  if (!g_queued) return;
  if (clocks_apart()) {
    wait_all();  // the next primitive opens an epoch of bands weighed anew
    return;
  }
  submit(true);
}

bool workers_draw_direct() {
  if (!g_row_tap) return false;
  // Rows handed to a tap go to it in their order from the driving thread, as with one thread: this
  // thread draws them itself (after the workers, from a state that knows nothing of local memory).
  wait_all();
  if (!g_direct) {
    g_direct = true;
    forget_everything();
  }
  return true;
}

void record_point(const Vertex& a) {
  u8 bands;
  bool serial;
  const Vertex* v[1] = {&a};
  if (!place(reach_now(), box_of(v, u32(std::size(v))), &a, 1, &serial, &bands)) return;
  std::memcpy(append(C_POINT, sizeof(Vertex), bands, serial), &a, sizeof(Vertex));
}

void record_line(const Vertex& a, const Vertex& b) {
  u8 bands;
  bool serial;
  const Vertex* v[2] = {&a, &b};
  const Vertex vv[2] = {a, b};
  if (!place(reach_now(), box_of(v, u32(std::size(v))), vv, 2, &serial, &bands)) return;
  u8* p = reinterpret_cast<u8*>(append(C_LINE, 2 * sizeof(Vertex), bands, serial));
  std::memcpy(p, &a, sizeof(Vertex));
  std::memcpy(p + sizeof(Vertex), &b, sizeof(Vertex));
}

void record_sprite(const Vertex& a, const Vertex& b) {
  u8 bands;
  bool serial;
  const Vertex* v[2] = {&a, &b};
  const Vertex vv[2] = {a, b};
  if (!place(reach_now(), box_filled(v, u32(std::size(v))), vv, 2, &serial, &bands)) return;
  u8* p = reinterpret_cast<u8*>(append(C_SPRITE, 2 * sizeof(Vertex), bands, serial));
  std::memcpy(p, &a, sizeof(Vertex));
  std::memcpy(p + sizeof(Vertex), &b, sizeof(Vertex));
}

void record_triangle(const Vertex& a, const Vertex& b, const Vertex& c) {
  u8 bands;
  bool serial;
  const Vertex* v[3] = {&a, &b, &c};
  const Vertex vv[3] = {a, b, c};
  if (!place(reach_now(), box_filled(v, u32(std::size(v))), vv, 3, &serial, &bands)) return;
  append_triangle(vv, bands, serial);
}

namespace {
// The triangles of lists being gathered under the same registers and the same u and v (any other
// command sends them first, as one command), their vertices written straight into the segment
// without u and v (kept once, for the whole list), and the bands of each.
u64 g_list_uv = 0;   // u | v << 32 of every vertex of the open list
u64 g_list_off = 0;  // its XYOFFSET, x | y << 32 (C_PACKED)
Cmd g_list_cmd = C_LIST;
size_t g_list_triangle = 3 * kListVertex;  // the bytes of a triangle in the open list
bool list_open() { return g_list_at != nullptr; }
// Whether the open list takes triangles of the command c under uv and off.
inline bool list_takes(Cmd c, u64 uv, u64 off) {
  return g_list_at && g_list_cmd == c && g_list_uv == uv && g_list_off == off;
}

u8* list_vertices() { return reinterpret_cast<u8*>(g_list_at + 4); }

void open_list(Cmd c, u64 uv, u64 off) {
  Segment* s = g_pool.cur;
  if (s->used + kListWords > s->data.size()) {
    submit(false);
    s = g_pool.cur;
  }
  g_list_at = s->data.data() + s->used;
  g_list_n = 0;
  g_list_all = 0;
  g_list_cmd = c;
  g_list_uv = uv;
  g_list_off = off;
  g_list_triangle = c == C_PACKED ? kPackedTriangle : 3 * kListVertex;
}

void flush_list() {
  if (!g_list_at) return;
  const u32 n = g_list_n;
  const size_t vb = size_t(n) * g_list_triangle;
  const Head h{g_list_cmd, 0, g_list_all, 0, u32(24 + vb + n)};
  std::memcpy(g_list_at, &h, sizeof h);
  const u64 count = n;
  std::memcpy(g_list_at + 1, &count, 8);
  std::memcpy(g_list_at + 2, &g_list_uv, 8);
  std::memcpy(g_list_at + 3, &g_list_off, 8);
  std::memcpy(list_vertices() + vb, g_list_bands, n);
  g_pool.cur->used += 1 + (size_t(h.bytes) + 7) / 8;
  g_queued = true;
  g_list_at = nullptr;
}

// Asks for a line to be written soon. PREFETCHW lies in the opcode space that processors without it
// take as a no-op (on those with it, the line comes owned: no second request when it is written).
// The address is worked out as a number: it may lie past the segment's end, where nothing is read.
inline void prefetch_write(const void* from, uintptr_t ahead) {
  const char* const p = reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(from) + ahead);
#if defined(__x86_64__)
  asm volatile("prefetchw %0" : : "m"(*p));
#else
  __builtin_prefetch(p, 1);
#endif
}

// The place (see list_places) of the last triangle of a list that found its pages its bands' or
// took them, and its bands: a triangle of the same place under the same buffers needs no look at
// its pages while nothing else changed (pages only gain writers in an epoch; a key turning mixed or
// a mask gaining a page moves g_masks_gen).
struct LastPlace {
  u32 epoch = 0;
  u64 masks_gen = 0, tex_gen = 0;
  const u64* tex = nullptr;
  u64 buffers = ~u64(0);
  u32 where = ~0u;
  u8 bands = 0;
};
LastPlace g_last;

// The claim of a triangle inside one page of its frame (and one of its depth buffer, not the same)
// and one band, worked out and taken at once: true when taken, false when it needs the whole
// claim (the page is another band's or read as a texture, or the texture is being written).
// tex_written: whether the texture's pages held a write when g_masks_gen last had this value.
struct SmallClaim {
  u64 masks_gen = 0;
  bool tex_written = false;
  u32 read_epoch = 0;  // the epoch the texture's pages were put in the read mask
};
inline bool take_page(u32 p, u8 m, u16 key, const u64* tex) {
  return !has_page(g_read_mask, p) && !(tex && has_page(tex, p)) && compatible(p, m, key);
}
// Whether the primitive's texture pages hold a write of the epoch.
inline bool tex_written(SmallClaim& sc, const Reach& r) {
  if (!r.tex) return false;
  if (sc.masks_gen != g_masks_gen) {
    sc.tex_written = any_common(r.tex, g_write_mask);
    sc.masks_gen = g_masks_gen;
  }
  return sc.tex_written;
}
bool small_claim(SmallClaim& sc, const Reach& r, u32 fp, u16 fkey, u32 zp, u16 zkey, u8 m) {
  if (fp == zp || tex_written(sc, r)) return false;
  if (!take_page(fp, m, fkey, r.tex) || (zp < 512 && !take_page(zp, m, zkey, r.tex))) return false;
  give_page(fp, m, fkey);
  if (zp < 512) give_page(zp, m, zkey);
  if (r.tex && sc.read_epoch != g_epoch) {
    sc.read_epoch = g_epoch;
    read_pages(r.tex);
  }
  return true;
}

// Whether every page of a (page-aligned) buffer of layout l under the box b is held in this epoch
// through its page row's key by (at least) the bands whose rows of it the box reaches, and is
// neither read as a texture in the epoch nor one of the primitive's texture pages: then the claim
// would change nothing and find no conflict. Boxes of more than a few pages are left to the claim.
bool held_buffer(u32 phs, u32 bp, u32 bw, u16 l, const Box& b, const u64* tex, u8* bands) {
  const u32 py0 = u32(b.y0) >> phs, py1 = u32(b.y1 - 1) >> phs;
  const u32 px0 = u32(b.x0) / 64, px1 = u32(b.x1 - 1) / 64;
  if ((py1 - py0 + 1) * (px1 - px0 + 1) > 8) return false;
  u8 all = 0;
  for (u32 py = py0; py <= py1; ++py) {
    const s32 ya = std::max(b.y0, s32(py << phs)), yb = std::min(b.y1, s32((py + 1) << phs));
    const u8 m = bands_of_rows(ya, yb);
    const u16 key = u16(l << 11 | (py << phs));
    all |= m;
    for (u32 px = px0; px <= px1; ++px) {
      const u32 p = (bp / 32 + py * bw + px) & 511;
      if (g_owner_epoch[p] != g_epoch || g_key[p] != key || (g_writers[p] & m) != m || has_page(g_read_mask, p) ||
          (tex && has_page(tex, p)))
        return false;
    }
  }
  *bands = all;
  return true;
}

// Triangles found (by held_buffer) to need no claim, one for each of a few places: a triangle of the
// same page columns, page rows and end bands under the same buffers needs none either while nothing
// else changed (pages only gain writers in an epoch; a key turning mixed or a mask gaining a page
// moves g_masks_gen). A frame's triangles cross page and band edges at a few hundred places, which
// share 64 slots (16 lost a quarter of the look-ups to places sharing one).
struct LastHeld {
  u32 epoch = 0;
  u64 masks_gen = 0, tex_gen = 0;
  const u64* tex = nullptr;
  u64 buffers = ~u64(0);
  u32 where = ~0u;
  u8 bands = 0;
};
constexpr u32 kHeldShift = 6, kHeldPlaces = 1u << kHeldShift;
LastHeld g_held[kHeldPlaces];
inline LastHeld& held_place(u32 where) { return g_held[(u64(where) * 0x9E3779B97F4A7C15u) >> (64 - kHeldShift)]; }

// Whether a triangle of box b (crossing a page or band edge) needs no claim, every page it may write
// being held by the bands it reaches (its bands then into bands); its texture pages are then read.
// buffers: the buffers as LastHeld tells them apart; where: the box's place (see list_places).
bool held_by_bands(SmallClaim& sc, const Reach& r, u64 buffers, u16 fl, u16 zl, const Box& b, u32 where, u8* bands) {
  if ((r.fbp & 31) || (r.depth && (r.zbp & 31))) return false;
  LastHeld& h = held_place(where);
  if (h.where == where && h.masks_gen == g_masks_gen && h.epoch == g_epoch && h.tex == r.tex &&
      h.tex_gen == g_tex_pages_gen && h.buffers == buffers) {
    *bands = h.bands;
  } else {
    if (tex_written(sc, r) || !held_buffer(r.fph, r.fbp, r.fbw, fl, b, r.tex, bands) ||
        (r.depth && !held_buffer(r.zph, r.zbp, r.fbw, zl, b, r.tex, bands)))
      return false;
    h = LastHeld{g_epoch, 0, g_tex_pages_gen, r.tex, buffers, where, *bands};
  }
  if (r.tex && sc.read_epoch != g_epoch) {
    sc.read_epoch = g_epoch;
    read_pages(r.tex);
  }
  h.masks_gen = g_masks_gen;  // the texture's pages read do not touch the held ones
  return true;
}

// The key of the page row of a box inside one page of a (page-aligned) buffer of layout l.
inline u16 page_key(u16 l, u32 phs, const Box& b) { return u16(l << 11 | (u32(b.y0) >> phs << phs)); }

}  // namespace

namespace {
// Whether a triangle of corners (x, y) may fill a pixel inside the scissor; its box then into box[t],
// box[8 + t], box[16 + t], box[24 + t].
inline bool box_of_corners(const s32* x, const s32* y, const s32* scissor, s32* box, u32 t) {
  // The pixels it may fill (as box_filled gives them). A triangle the rasteriser draws no pixel of,
  // whatever the registers (no pixel row, rows y with y0 <= 16 y < y2, or no pixel column, 16 x in
  // [x min, x max), between its corners, or no area), is neither recorded nor claimed.
  const s32 cx0 = (std::min({x[0], x[1], x[2]}) + 15) >> 4, cx1 = (std::max({x[0], x[1], x[2]}) + 15) >> 4;
  const s32 cy0 = (std::min({y[0], y[1], y[2]}) + 15) >> 4, cy1 = (std::max({y[0], y[1], y[2]}) + 15) >> 4;
  if (cx0 >= cx1 || cy0 >= cy1) return false;
  if ((s64(x[1]) - x[0]) * (s64(y[2]) - y[0]) == (s64(x[2]) - x[0]) * (s64(y[1]) - y[0])) return false;
  const s32 x0 = std::max(cx0, scissor[0]), y0 = std::max(cy0, scissor[1]);
  const s32 x1 = std::min(cx1, scissor[2]), y1 = std::min(cy1, scissor[3]);
  if (x0 >= x1 || y0 >= y1) return false;
  box[t] = x0;
  box[8 + t] = y0;
  box[16 + t] = x1;
  box[24 + t] = y1;
  return true;
}
}  // namespace

u32 list_boxes(const Vertex* v, const bool* draw, u32 n, const s32* scissor, s32* box) {
  u32 kept = 0;
  for (u32 t = 0; t < n; ++t, v += 3) {
    if (!draw[3 * t + 2]) continue;
    const s32 x[3] = {v[0].x, v[1].x, v[2].x}, y[3] = {v[0].y, v[1].y, v[2].y};
    if (box_of_corners(x, y, scissor, box, t)) kept |= 1u << t;
  }
  return kept;
}

u32 list_boxes_packed(const u8* qws, u32 n, s32 ox, s32 oy, const s32* scissor, s32* box) {
  u32 kept = 0;
  for (u32 t = 0; t < n; ++t, qws += kPackedTriangle) {
    u32 w[3][12];
    std::memcpy(w, qws, sizeof w);
    if (w[2][11] >> 15 & 1) continue;  // the last vertex's ADC bit: it draws nothing
    s32 x[3], y[3];
    for (u32 k = 0; k < 3; ++k) x[k] = s32(w[k][8] & 0xFFFF) - ox, y[k] = s32(w[k][9] & 0xFFFF) - oy;
    if (box_of_corners(x, y, scissor, box, t)) kept |= 1u << t;
  }
  return kept;
}

void list_places(const s32* box, u32 fsh, u32 zsh, const u8* band, u32* where, u32* cost) {
  const u32 low = std::min(fsh, zsh);
  for (u32 t = 0; t < 8; ++t) {
    const u32 x0 = u32(box[t]), y0 = u32(box[8 + t]), x1 = u32(box[16 + t]) - 1, y1 = u32(box[24 + t]) - 1;
    const u32 b0 = band[std::min(y0, 2047u)] & 7u, b1 = band[std::min(y1, 2047u)] & 7u;
    u32 w = (x0 >> 6 & 31) | (x1 >> 6 & 31) << 5 | (y0 >> low & 63) << 10 | (y1 >> low & 63) << 16 | b0 << 22 | b1 << 25;
    if (x0 >> 6 == x1 >> 6 && b0 == b1 && y0 >> fsh == y1 >> fsh) w |= kPlaceSmall;
    if (y0 >> zsh == y1 >> zsh) w |= kPlaceSmallDepth;
    where[t] = w;
    cost[t] = y0 / kListCostRows == y1 / kListCostRows ? ((y1 - y0 + 1) * (x1 - x0 + 1) + 128) | (y0 / kListCostRows) << 16
                                                       : ~0u;
  }
}

namespace {
// Where a list's triangles come from: vertices (list, their draw flags in draw; u and v may differ
// from triangle to triangle), or PATH1 quadwords (packed, 144 bytes a triangle, texel the u | v << 32
// of every vertex, XYOFFSET's (ox, oy) to take off).
struct ListFrom {
  const Vertex* list = nullptr;
  const bool* draw = nullptr;
  const u8* packed = nullptr;
  u64 texel = 0;
  s32 ox = 0, oy = 0;
};

// Triangle t of a list as three vertices (built into built where it comes as quadwords).
template <bool PACKED>
const Vertex* list_triangle(const ListFrom& from, u32 t, Vertex* built) {
  if constexpr (PACKED) {
    for (u32 k = 0; k < 3; ++k)
      build_packed_vertex(from.packed + size_t(t) * kPackedTriangle + 48 * k, from.ox, from.oy, from.texel, built[k]);
    return built;
  } else {
    return from.list + 3 * size_t(t);
  }
}

// Triangle t of a list into the open list command (opened anew where it takes other triangles), or,
// from vertices whose u and v differ between corners, a triangle command of its own; bands: its bands.
// off: the list's XYOFFSET as x | y << 32.
template <bool PACKED>
void list_append(const ListFrom& from, u32 t, u64 off, u8 bands) {
  if constexpr (PACKED) {
    if (!list_takes(C_PACKED, from.texel, off)) {
      flush_list();
      open_list(C_PACKED, from.texel, off);
    }
    const u8* const q = from.packed + size_t(t) * kPackedTriangle;
    u8* const at = list_vertices() + size_t(g_list_n) * kPackedTriangle;
    prefetch_write(at, 2048);
    prefetch_write(at, 2112);
    prefetch_write(at, 2176);
    std::memcpy(at, q, kPackedTriangle);
  } else {
    const Vertex* const v = from.list + 3 * size_t(t);
    const Vertex &va = v[0], &vb = v[1], &vc = v[2];
    u64 c[3];
    std::memcpy(&c[0], reinterpret_cast<const u8*>(&va) + kListVertex, 8);
    std::memcpy(&c[1], reinterpret_cast<const u8*>(&vb) + kListVertex, 8);
    std::memcpy(&c[2], reinterpret_cast<const u8*>(&vc) + kListVertex, 8);
    const u64 corners = (c[0] ^ c[1]) | (c[0] ^ c[2]);
    if (corners || !list_takes(C_LIST, c[0], 0)) {
      if (corners) {  // u and v not the same at every corner: a triangle alone
        append_triangle(v, bands, false);
        return;
      }
      flush_list();
      open_list(C_LIST, c[0], 0);
    }
    u8* const at = list_vertices() + size_t(g_list_n) * 3 * kListVertex;
    // The segment was last read by the workers, on other cores: its lines are asked for some
    // triangles ahead, to be written (stores waiting for their lines stall the recording).
    prefetch_write(at, 2048);
    prefetch_write(at, 2112);
    std::memcpy(at, &va, kListVertex);
    std::memcpy(at + kListVertex, &vb, kListVertex);
    std::memcpy(at + 2 * kListVertex, &vc, kListVertex);
  }
  g_list_bands[g_list_n++] = bands;
  g_list_all |= bands;
  if (g_list_n == kListMax) flush_list();
}

// The triangles of a list, for buffers of pages FPH and ZPH rows high as shifts (r.fph, r.zph),
// from vertices or (PACKED) from PATH1 quadwords.
template <u32 FPH, u32 ZPH, bool PACKED>
void record_list(const ListReach& lr, const ListFrom& from, u32 n) {
  const Reach& r = lr.r;
  const Vertex* const list = from.list;
  const bool* const draw = from.draw;
  const u8* const packed = from.packed;
  const u64 off = u64(u32(from.ox)) | u64(u32(from.oy)) << 32;
#if GS_WIDE_SPANS
  const bool wide = g_span_lanes >= 8 && cpu_has_avx2();
#else
  const bool wide = false;
#endif
  SmallClaim sc;
  bool ready = false;
  // The last place found held or taken (see LastPlace), kept from the list before while nothing
  // it was taken under changed: a triangle of the same place takes its bands as they are.
  u32 last = ~0u;
  u8 last_bands = 0;
  if (g_last.epoch == g_epoch && g_last.masks_gen == g_masks_gen && g_last.tex == r.tex &&
      g_last.tex_gen == g_tex_pages_gen && g_last.buffers == lr.buffers) {
    last = g_last.where;
    last_bands = g_last.bands;
  }
  bool recorded = false;
  // Eight triangles' boxes and places at a time, then the triangles that keep a pixel one by one.
  for (u32 t0 = 0; t0 < n; t0 += 8) {
    alignas(32) s32 boxes[32];
    alignas(32) u32 where[8], cost[8];
    const u32 m = std::min(n - t0, 8u);
    u32 kept;
    if constexpr (PACKED) {
      const u8* const q = packed + size_t(t0) * kPackedTriangle;
      kept = wide ? list_boxes_packed_8(q, m, from.ox, from.oy, lr.scissor, boxes)
                  : list_boxes_packed(q, m, from.ox, from.oy, lr.scissor, boxes);
    } else {
      const Vertex* const lv = list + 3 * size_t(t0);
      const bool* const ld = draw + 3 * size_t(t0);
      kept = wide ? list_boxes_8(lv, ld, m, lr.scissor, boxes) : list_boxes(lv, ld, m, lr.scissor, boxes);
    }
    if (!kept) continue;
    if (!ready) {  // the first triangle recorded: nothing of these changes through the list
      leave_direct();
      open_epoch();
      send_state();
      ready = true;
    }
    // The places as the bands now lie (and again after a wait, which may move them).
    u32 epoch = g_epoch;
    auto places = [&] {
      wide ? list_places_8(boxes, FPH, ZPH, g_band_of_row, where, cost) : list_places(boxes, FPH, ZPH, g_band_of_row, where, cost);
    };
    places();
    recorded = true;
    for (; kept; kept &= kept - 1) {
      const u32 t = u32(__builtin_ctz(kept));
      if (cost[t] != ~0u)
        g_cost[cost[t] >> 16] += cost[t] & 0xFFFF;
      else
        add_cost(Box{boxes[t], boxes[8 + t], boxes[16 + t], boxes[24 + t]}, 1);
      u8 bands = last_bands;
      if (where[t] != last) {
        const Box b{boxes[t], boxes[8 + t], boxes[16 + t], boxes[24 + t]};
        const u32 w = where[t];
        // Inside one page of each (page-aligned) buffer and one band (most triangles): the claim at
        // once. fp and zp: the pages, or ~0u; zp is ~0u - 1 without depth.
        const bool small = (w & lr.small) == lr.small;
        const u32 band = w >> 22 & 7;
        bands = u8(1u << band);
        last = ~0u;
        if (small) {
          const u32 col = u32(b.x0) >> 6;
          const u32 fp = (r.fbp / 32 + (u32(b.y0) >> FPH) * r.fbw + col) & 511;
          const u32 zp = r.depth ? (r.zbp / 32 + (u32(b.y0) >> ZPH) * r.fbw + col) & 511 : ~0u - 1;
          if (small_claim(sc, r, fp, page_key(lr.fl, FPH, b), zp, page_key(lr.zl, ZPH, b), bands)) last = w;
        } else if (held_by_bands(sc, r, lr.buffers, lr.fl, lr.zl, b, w, &bands)) {
          // Every page already held by the bands it reaches (the triangle crosses a page or band edge
          // that others before it crossed): nothing to claim.
          last = w;
        }
        if (last == ~0u) {
          Claim& k = g_claim;
          make_claim(k, r, b);
          if (k.conflict || k.self) {
            if (k.self ? k.conflict0 : k.conflict) {
              wait_all();
              open_epoch();
              make_claim(k, r, b);
            }
            if (k.self) {
              apply_claim(k, r, true);
              ++g_serial;
              Vertex built[3];
              append_triangle(list_triangle<PACKED>(from, t0 + t, built), 1, true);
              if (g_epoch != epoch) {
                epoch = g_epoch;
                places();
              }
              continue;
            }
          }
          apply_claim(k, r, false);
          // Kept for the next triangle only when the claim gave it its own band alone.
          if (small && k.bands == bands && g_epoch == epoch) last = w;
          bands = k.bands;
          if (g_epoch != epoch) {
            epoch = g_epoch;
            places();
          }
        }
        last_bands = bands;
      }
      list_append<PACKED>(from, t0 + t, off, bands);
    }
  }
  if (!recorded) return;
  ++g_serial;
  g_last = LastPlace{g_epoch, g_masks_gen, g_tex_pages_gen, r.tex, lr.buffers, last, last_bands};
}

template <bool PACKED>
void record_list_of(const ListFrom& from, u32 n) {
  if (!n) return;
  const ListReach& lr = reach_of_sent();
  const Reach& r = lr.r;
  if (!r.draws) return;
  if (r.fph == 5)
    r.zph == 5 ? record_list<5, 5, PACKED>(lr, from, n) : record_list<5, 6, PACKED>(lr, from, n);
  else
    r.zph == 5 ? record_list<6, 5, PACKED>(lr, from, n) : record_list<6, 6, PACKED>(lr, from, n);
}
}  // namespace

void record_triangles(const Vertex* v, const bool* draw, u32 n) {
  ListFrom from;
  from.list = v;
  from.draw = draw;
  record_list_of<false>(from, n);
}

void record_packed_triangles(const u8* qws, u32 n, s32 ox, s32 oy, u64 texel) {
  ListFrom from;
  from.packed = qws;
  from.texel = texel;
  from.ox = ox;
  from.oy = oy;
  record_list_of<true>(from, n);
}

// A write of the driving thread to local memory: waits for the workers where the pages are in use
// and hands the workers the marks they need.
bool workers_touch(const u64* pages, bool write) {
  if (!g_pool.n) return false;
  if (any_common(pages, g_write_mask) || (write && any_common(pages, g_read_mask))) {
    wait_all();
    return true;
  }
  return false;
}

void workers_mark(u32 psm, u32 bp, u32 bw, s32 x0, s32 y0, s32 x1, s32 y1) {
  if (!g_pool.n || x1 <= x0 || y1 <= y0) return;
  append_record(C_MARK, MarkCmd{psm, bp, bw, 0, x0, y0, x1, y1});
}

void workers_upload_start(u32 psm, u32 bp, u32 bw, s32 x0, s32 y0, s32 x1, s32 y1) {
  if (!g_pool.n) return;
  for (u64& w : g_up_pages) w = 0;
  mark_pages(psm, bp, bw, x0, y0, x1, y1, g_up_pages);
  g_up_rect = MarkCmd{psm, bp, bw, 0, x0, y0, x1, y1};
  g_up_on = true;
  g_up_marked = 0;
}

void workers_upload_data() {
  if (!g_pool.n || !g_up_on) return;
  if (any_common(g_up_pages, g_write_mask) || any_common(g_up_pages, g_read_mask)) wait_all();
  // The transfer's rectangle is marked for the workers again only where a primitive was recorded
  // (or the workers waited for) since its last mark: no decoding can have looked at it meanwhile.
  if (g_up_marked != g_serial) {
    append_record(C_MARK, g_up_rect);
    g_up_marked = g_serial;
  }
}

void workers_command_reset() {
  if (!g_pool.n) return;
  wait_all();
  append(C_RESET, 0);
  g_regs_dirty = true;
  g_sent_valid = false;
  g_sent_reach_valid = false;
  g_sent_clut_gen = 0;
  g_direct = false;
  for (TexPages& t : g_tex_pages) t = TexPages{};
}

void workers_command_forget_fills() {
  if (!g_pool.n) return;
  wait_all();
  append(C_FORGET_FILLS, 0);
}

void workers_command_forget_setups() {
  if (!g_pool.n) return;
  wait_all();
  append(C_FORGET_SETUPS, 0);
}

void set_workers(u32 n) {
  n = std::min(n, kMaxWorkers);
  if (n <= 1) n = 0;
  g_threads_chosen = true;
  if (n == g_pool.n) return;
  wait_all();
  g_pool.stop();
  // The driving thread's own state knew nothing of what the workers drew.
  forget_everything();
  g_workers = n;
  for (u32& w : g_weight) w = kWeightOne;
  for (WorkerClock& c : g_clock) c.ns.store(0, std::memory_order_relaxed);
  g_clock_valid = false;
  g_check_at = 8;
  if (!n) return;
  g_pool.n = n;
  g_pool.cur = take_segment();
  g_epoch_open = false;
  g_have_last = false;
  ++g_epoch;
  for (u32 i = 0; i < 8; ++i) g_write_mask[i] = g_read_mask[i] = 0;
  g_regs_dirty = true;
  g_sent_valid = false;
  g_sent_reach_valid = false;
  g_sent_clut_gen = 0;
  g_direct = false;
  g_queued = false;
  for (TexPages& t : g_tex_pages) t = TexPages{};
  g_pool.spin = n + 1 <= affinity_cores();
  for (u32 w = 0; w < n; ++w) g_pool.threads.emplace_back(worker_main, w);
}

void workers_default() {
  if (g_threads_chosen) return;
  g_threads_chosen = true;
  const char* e = std::getenv("VOST_GS_THREADS");
  if (!e || !*e) return;
  char* end = nullptr;
  const unsigned long v = std::strtoul(e, &end, 10);
  if (*end == 0) set_workers(v == 0 ? default_workers() : u32(std::min<unsigned long>(v, kMaxWorkers)));
}

}  // namespace gsi

void gs_set_threads(u32 n) { gsi::set_workers(n == 0 ? gsi::default_workers() : n); }

u32 gs_threads() { return gsi::g_workers ? gsi::g_workers : 1; }

u32 gs_default_threads() { return gsi::default_workers(); }

void gs_finish() {
  gsi::workers_default();
  gsi::workers_wait();
}

u64 gs_submit() {
  gsi::workers_default();
  gsi::workers_submit();
  return gsi::workers_submitted();
}

void gs_wait_drawn(u64 mark) {
  gsi::workers_default();
  gsi::workers_wait_drawn(mark);
}
