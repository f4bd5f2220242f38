// A primitive's rows on their way to its span loop, shared by gs_raster.cpp and the AVX-512 and AVX2
// builds of a triangle's planes and rows (gs_tri16.cpp, gs_tri8.cpp); internal to the GS.
#pragma once
#include <type_traits>

#include "platform/gs/gs_pipeline.h"

namespace gsi {

// When set, sees every batch of rows a triangle or sprite hands to its span loop, and each row a
// loop without a batch form gets (then as a batch of one), before they are drawn: the tests compare
// the rows and start attributes of the paths through it.
extern RowsFn g_row_tap;

// The attributes a primitive's span loop reads (see attr_need in gs_raster.cpp), and the need of a
// row maker built for any need (where it is not known at compile time).
enum : u32 { NEED_COLOUR = 1, NEED_FOG = 2, NEED_Z = 4, NEED_STQ = 8, NEED_UV = 16, NEED_ALL = 31 };
constexpr u32 kAnyNeed = ~0u;

// The rows the scan mask leaves of eight from row yb, one bit a row.
inline u32 scan_rows(const Setup& s, s32 yb) {
  const bool odd = yb & 1;
  return s.scanmsk == 2 ? (odd ? 0x55 : 0xAA) : s.scanmsk == 3 ? (odd ? 0xAA : 0x55) : 0xFF;
}

// A triangle's vertices by y (equal y in their order) and what draw_triangle decided of it.
struct TriangleIn {
  const Vertex* v[3];
  const Vertex* last;  // the last vertex as given: a flat triangle's colour
  s32 ry0, ry1;        // the rows drawn, inside the scissor's
  bool long_left;      // the edge v0-v2 is the left one
  bool alpha_zero;     // the primitive goes to the set-up's loop for a source alpha of 0
  u32 need;            // the attributes the loop reads (see attr_need; never every one)
};

// gs_raster.cpp: n triangles of a list, their vertices in v in threes, the registers the same
// throughout: each drawn when the draw flag of its last vertex is set, as draw_triangle draws it.
void draw_triangles(const Vertex* v, const bool* draw, u32 n);

// A triangle's rows made and not yet handed to its loop (one taking rows at once): at most 24.
struct MadeRows {
  const Setup* s = nullptr;
  RowsFn fn = nullptr;
  u32 n = 0;
  alignas(16) Attr step;
  alignas(64) Row rows[24];
  // The rows to the loop (and the tap), if any.
  void hand_over() {
    if (!n) return;
    if (g_row_tap) g_row_tap(*s, rows, n, step);
    fn(*s, rows, n, step);
    n = 0;
  }
};

// Small triangles' row pairs for their set-up's pair loop (Setup::pairs), queued in order and drawn
// together, with the steps of the triangles they come from: all under one set-up.
struct PairQueue {
  static constexpr u32 kPairs = 64;
  static constexpr u32 kRoom = 5;  // the pairs a triangle of at most eight rows may take
  const Setup* s = nullptr;
  u32 n = 0, nt = 0;
  alignas(64) Attr steps[kPairs];
  alignas(64) RowPair pairs[kPairs];
  void flush() {
    if (n) s->pairs(*s, pairs, n);
    n = nt = 0;
  }
  // Room for a triangle's pairs under set-up s: the queue drawn first when full or under another.
  void make_room(const Setup& set_up) {
    if (n + kRoom > kPairs || (n && s != &set_up)) flush();
    s = &set_up;
  }
};

// A small triangle's row maker by its need (gs_tri16.cpp, gs_tri8.cpp): make(N, UV) with the common
// needs known at compile time (shaded, without FST coordinates), any other as kAnyNeed with whether it
// takes the FST coordinates, each an integral_constant.
template <typename Make>
GS_INLINE auto by_need(u32 need, Make make) {
  using std::false_type;
  using std::integral_constant;
  switch (need) {
    case NEED_COLOUR | NEED_FOG | NEED_Z | NEED_STQ:
      return make(integral_constant<u32, NEED_COLOUR | NEED_FOG | NEED_Z | NEED_STQ>{}, false_type{});
    case NEED_COLOUR | NEED_Z | NEED_STQ: return make(integral_constant<u32, NEED_COLOUR | NEED_Z | NEED_STQ>{}, false_type{});
    case NEED_COLOUR | NEED_FOG | NEED_Z: return make(integral_constant<u32, NEED_COLOUR | NEED_FOG | NEED_Z>{}, false_type{});
    default:
      if (need & NEED_UV) return make(integral_constant<u32, kAnyNeed>{}, std::true_type{});
      return make(integral_constant<u32, kAnyNeed>{}, false_type{});
  }
}

// gs_tri16.cpp: the triangle's planes, steps and rows as draw_triangle makes them, bit for bit,
// several rows at once in AVX-512. Only where the processor has it.
void draw_triangle_x(const Setup& s, const TriangleIn& t);
// The same for a triangle of at most 24 rows whose loop takes rows at once: its rows made into
// out (which holds the set-up's address: it must outlive the hand-over), none handed over, and true;
// otherwise false and nothing done.
bool make_rows_x(const Setup& s, const TriangleIn& t, MadeRows* out);
// Whether make_pairs_x (make_pairs_8) takes the triangle: a set-up with a pair loop, a triangle of at
// most eight rows whose loop is the set-up's (not the alpha-0 one), and no tap looking at rows.
inline bool takes_pairs(const Setup& s, const TriangleIn& t) {
  return s.pairs && !t.alpha_zero && !g_row_tap && t.ry1 - t.ry0 <= 8;
}
// The same rows as make_rows_x makes, as pairs queued into q (q drawn first when full or under
// another set-up), for a triangle takes_pairs takes.
void make_pairs_x(const Setup& s, const TriangleIn& t, PairQueue* q);

// Of the n triangles (at most 16) of a list at v, their draw flags in draw as draw_triangles reads
// them, a bit each: 0 where the triangle surely draws nothing (its flag unset, or no pixel's sample
// point inside it, the scissor and scan mask aside), 1 where it may draw. Within three pixel columns
// and three rows (nearly every triangle drawing nothing) the answer is exact.
u32 lit_triangles_x(const Vertex* v, const bool* draw, u32 n);
// What lit_triangles_8 works out of each triangle of its list on the way, as draw_triangles orders and
// bounds a triangle (by_y, gs_raster.cpp): its vertices by y, equal y in their order (their places in
// the triangle, 0 .. 2, in bytes 0, 1 and 2 of order), twice its signed area, the rows whose sample
// line lies in [y0, y2), the columns its pages are marked over, and (a bit each) whether no pixel
// column lies between its corners. Only for the triangles picked.
struct ListOrder {
  alignas(32) s64 area[16];
  alignas(32) s32 order[16], ry0[16], ry1[16], bx0[16], bx1[16];
  u32 no_column = 0;
};
// gs_intake8.cpp: the same in AVX2, and what it works out of the triangles into o. Only where the
// processor has it.
u32 lit_triangles_8(const Vertex* v, const bool* draw, u32 n, ListOrder* o);

// gs_tri8.cpp: make_rows_x in AVX2, for a triangle of at most eight rows whose loop takes rows at
// once and whose rows' values it converts exactly; otherwise false and nothing handed over (its
// rows and step in out may have been written). Only where the processor has AVX2.
bool make_rows_8(const Setup& s, const TriangleIn& t, MadeRows* out);
// make_pairs_x in AVX2, for a triangle takes_pairs takes and whose rows' values it converts exactly:
// its pairs queued into q (q drawn first when full or under another set-up), or, where its texel row
// is the same all along each of its rows, its rows made into out as make_rows_8 makes them (for the
// eight-pixel loop, which reads such texels faster); otherwise nothing queued or handed over.
enum Made : u8 { MADE_NONE, MADE_ROWS, MADE_PAIRS };
Made make_pairs_8(const Setup& s, const TriangleIn& t, PairQueue* q, MadeRows* out);

namespace {

// One row through the primitive's span loop, inside the scissor's rows and the scan mask.
inline void draw_span(const Setup& s, s32 y, s32 x0, s32 x1, const Attr& a, const Attr& d) {
  if (y < s.sy0 || y > s.sy1) return;
  if (s.scanmsk == 2 && !(y & 1)) return;
  if (s.scanmsk == 3 && (y & 1)) return;
  if (g_row_tap) {
    const Row r{y, x0, x1, a};
    g_row_tap(s, &r, 1, d);
  }
  (s.fast ? s.fast : kSpans[s.key])(s, y, x0, x1, a, d);
}

// A primitive's rows for a loop that takes them at once (the state and the steps are then read once
// for all of them), drawn in their order; other loops get each row as it comes.
class RowBatch {
 public:
  // rows: the loop taking them (the set-up's, or the one it has for another case of the primitive).
  RowBatch(const Setup& s, const Attr& d, RowsFn rows) : s_(s), d_(d), fn_(rows) {}
  ~RowBatch() { flush(); }
  GS_INLINE void add(s32 y, s32 x0, s32 x1, const Attr& a) {
    if (Row* r = open(y)) {
      r->x0 = x0;
      r->x1 = x1;
      r->a = a;
      done();
    }
  }
  // The record row y is to be written to (its y set; its pixels and attributes left to the caller,
  // who then calls done), or null when the row is not drawn.
  GS_INLINE Row* open(s32 y) {
    if (y < s_.sy0 || y > s_.sy1) return nullptr;
    if (s_.scanmsk == 2 && !(y & 1)) return nullptr;
    if (s_.scanmsk == 3 && (y & 1)) return nullptr;
    return open_drawn(y);
  }
  // open for a row known to lie inside the scissor's rows and the scan mask.
  GS_INLINE Row* open_drawn(s32 y) {
    Row* r = fn_ ? &rows_[n_] : &rows_[0];
    r->y = y;
    return r;
  }
  // Whether the rows go to a loop taking them at once (else each to draw_span as it comes).
  GS_INLINE bool batched() const { return fn_ != nullptr; }
  // For a batched loop: the record the next row is written to whole (its y too), kept by keep(1)
  // and overwritten by the next row after keep(0), so that whether a row is drawn need not be
  // known before its record is made; room(k) first makes room for k such rows.
  GS_INLINE Row* next() { return &rows_[n_]; }
  GS_INLINE void keep(u32 drawn) { n_ += drawn; }
  GS_INLINE void room(u32 k) {
    if (n_ + k > kRows) flush();
  }
  GS_INLINE void done() {
    if (!fn_) {
      const Row& r = rows_[0];
      return draw_span(s_, r.y, r.x0, r.x1, r.a, d_);
    }
    if (++n_ == kRows) flush();
  }
  void flush() {
    if (!n_) return;
    if (g_row_tap) g_row_tap(s_, rows_, n_, d_);
    fn_(s_, rows_, n_, d_);
    n_ = 0;
  }

 private:
  static constexpr u32 kRows = 32;
  const Setup& s_;
  const Attr& d_;
  const RowsFn fn_;
  alignas(64) Row rows_[kRows];
  u32 n_ = 0;
};

}  // namespace
}  // namespace gsi
