// Where the first-person view's strips stand on the screen and where their pictures lie in the view
// sheet ("image/dunparts"). The screen spans are the view's own; the sheet's layout is ours and is
// shared with the tool that paints the sheet, so both place every strip the same way.
#pragma once
#include "platform/types.h"

namespace rf_dgp {

struct Span {
  s16 x, w;  // view x (the view's left edge is 26) and width; w 0: none
};

// Side places: column, row, front wall (two parts), side wall (two parts), side door, front door.
struct Place {
  s8 c, r;
  Span fw[2], sw[2], sd, fd;
};
inline constexpr Place kPlaces[18] = {
    {1, 1, {{0, 0}, {0, 0}}, {{26, 28}, {0, 0}}, {26, 28}, {0, 0}},
    {1, 0, {{26, 28}, {0, 0}}, {{54, 20}, {0, 0}}, {54, 20}, {0, 0}},
    {2, 2, {{0, 0}, {0, 0}}, {{26, 28}, {0, 0}}, {26, 28}, {0, 0}},
    {2, 1, {{26, 28}, {0, 0}}, {{54, 16}, {0, 0}}, {54, 16}, {26, 28}},
    {2, 0, {{54, 16}, {0, 0}}, {{70, 11}, {0, 0}}, {70, 11}, {54, 16}},
    {3, 3, {{26, 28}, {0, 0}}, {{26, 28}, {0, 0}}, {26, 28}, {0, 0}},
    {3, 2, {{54, 16}, {26, 28}}, {{26, 28}, {54, 16}}, {54, 16}, {26, 28}},
    {3, 1, {{54, 26}, {0, 0}}, {{54, 16}, {70, 11}}, {70, 11}, {26, 56}},
    {3, 0, {{70, 11}, {0, 0}}, {{70, 11}, {81, 9}}, {81, 9}, {70, 12}},
    {5, 3, {{126, 28}, {0, 0}}, {{126, 28}, {0, 0}}, {126, 28}, {0, 0}},
    {5, 2, {{110, 16}, {126, 28}}, {{126, 28}, {110, 16}}, {110, 16}, {126, 28}},
    {5, 1, {{99, 11}, {110, 16}}, {{110, 16}, {99, 11}}, {99, 11}, {98, 56}},
    {5, 0, {{99, 11}, {0, 0}}, {{99, 11}, {90, 9}}, {90, 9}, {99, 12}},
    {6, 2, {{0, 0}, {0, 0}}, {{126, 28}, {0, 0}}, {126, 28}, {0, 0}},
    {6, 1, {{126, 28}, {0, 0}}, {{110, 16}, {0, 0}}, {110, 16}, {126, 28}},
    {6, 0, {{110, 16}, {0, 0}}, {{99, 11}, {0, 0}}, {99, 11}, {110, 16}},
    {7, 1, {{0, 0}, {0, 0}}, {{126, 28}, {0, 0}}, {126, 28}, {0, 0}},
    {7, 0, {{126, 28}, {0, 0}}, {{106, 20}, {0, 0}}, {106, 20}, {0, 0}},
};

// Centre strips by distance 1-4 (index d - 1): door, right part, left part, wall end (distances 1, 2).
inline constexpr Span kCentreDoor[4] = {{26, 128}, {54, 72}, {78, 24}, {81, 18}};
inline constexpr Span kCentreFrame3 = {70, 40};
inline constexpr Span kCentreRight[4] = {{46, 108}, {73, 53}, {82, 28}, {87, 12}};
inline constexpr Span kCentreLeft[4] = {{26, 108}, {54, 53}, {70, 28}, {81, 12}};
inline constexpr Span kCentreEnd[2] = {{36, 108}, {64, 52}};

// Strip kinds of the sheet. Door strips come once per door family: 0-3 the lock families, 4 plain.
enum Kind : s32 {
  FRONT_WALL, SIDE_WALL, SIDE_DOOR, FRONT_DOOR, C_DOOR, C_FRAME, C_RIGHT, C_LEFT, C_END, OBJECT,
};
// Objects: pit (distances 1-3), ladder up and down seen facing north or south and facing east or
// west (0-3), ankh (0-3), sphinx (1-3); one 128-wide picture each.
enum Obj : s32 { O_PIT, O_UP_NS, O_UP_EW, O_DOWN_NS, O_DOWN_EW, O_ANKH, O_SPHINX, O_COUNT };

constexpr s32 kSheetW = 1024, kSheetH = 1024, kStripH = 89, kShelf = 90;

struct Strip {
  s32 kind, fam, a, b;  // a: place or distance or object; b: part or distance
  s32 w;
  s32 sx, sy;
};

// Visits every strip of the sheet in its fixed order with its width.
template <class F>
constexpr void for_each_strip(F f) {
  for (s32 p = 0; p < 18; ++p)
    for (s32 part = 0; part < 2; ++part) f(FRONT_WALL, 0, p, part, kPlaces[p].fw[part].w);
  for (s32 p = 0; p < 18; ++p)
    for (s32 part = 0; part < 2; ++part) f(SIDE_WALL, 0, p, part, kPlaces[p].sw[part].w);
  for (s32 fam = 0; fam < 5; ++fam)
    for (s32 p = 0; p < 18; ++p) f(SIDE_DOOR, fam, p, 0, kPlaces[p].sd.w);
  for (s32 fam = 0; fam < 5; ++fam)
    for (s32 p = 0; p < 18; ++p) f(FRONT_DOOR, fam, p, 0, kPlaces[p].fd.w);
  for (s32 fam = 0; fam < 5; ++fam)
    for (s32 d = 0; d < 4; ++d) f(C_DOOR, fam, d, 0, kCentreDoor[d].w);
  f(C_FRAME, 0, 2, 0, kCentreFrame3.w);
  for (s32 d = 0; d < 4; ++d) f(C_RIGHT, 0, d, 0, kCentreRight[d].w);
  for (s32 d = 0; d < 4; ++d) f(C_LEFT, 0, d, 0, kCentreLeft[d].w);
  for (s32 d = 0; d < 2; ++d) f(C_END, 0, d, 0, kCentreEnd[d].w);
  for (s32 o = 0; o < O_COUNT; ++o)
    for (s32 d = 0; d < 4; ++d) f(OBJECT, 0, o, d, 128);
}

// Shelf packing: shelves 90 pixels apart; shelf 0 keeps the corridor background at x 0-127 and shelf
// 4 (y 360) keeps the doorway frame and the two neighbouring-floor strips at x 0-511.
struct Packer {
  s32 x = 128, y = 0;
  constexpr void place(s32 w, s32* sx, s32* sy) {
    if (x + w > kSheetW) {
      y += kShelf;
      x = y == 360 ? 512 : 0;
    }
    *sx = x;
    *sy = y;
    x += w;
  }
};

// The sheet position of one strip: its x and y in the sheet; (-1, -1) for a strip without picture.
constexpr void strip_pos(s32 kind, s32 fam, s32 a, s32 b, s32* sx, s32* sy) {
  Packer pk;
  *sx = *sy = -1;
  bool found = false;
  for_each_strip([&](s32 k, s32 f, s32 aa, s32 bb, s32 w) {
    if (w <= 0 || found) return;
    s32 x, y;
    pk.place(w, &x, &y);
    if (k == kind && f == fam && aa == a && bb == b) {
      *sx = x;
      *sy = y;
      found = true;
    }
  });
}

}  // namespace rf_dgp
