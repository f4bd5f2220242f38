// The dungeon map: a floor's cells converted into wall connection bits, the 9 x 5 view window turned to
// the player's facing, the first-person view drawn from strips, the map screen and its tiles, and the
// hit checks of the cells on and in front of the player.
#include <cstring>
#include <initializer_list>

#include "minigame/rf_dgp.h"
#include "minigame/rf_work.h"
#include "platform/text/sjis.h"

namespace {

using namespace rf_dgp;

// The mask ignores bit 0, the direction of the door's line, and bits 4 and 5, its family 0 to 3,
// so bit 1 is what tells a lock code from the same door without the lock.
bool is_lock_code(u32 c) { return (c & 0xFFCEu) == 0x0102u; }  // 0x0102/3, 0x0112/3, 0x0122/3, 0x0132/3
// A door (after the locked look is normalised away): its family 0-3 or 4 (plain), else -1.
s32 door_family(u32 c) {
  // Bit 1 must be clear here, so a lock code gives -1 unless the caller has removed that bit. The
  // family is the second hex digit from the right: 0x0110 gives 1 and 0x01A0 gives 4, while
  // 0x0140, a pit, gives -1.
  if ((c & 0xFF0Eu) != 0x0100u) return -1;
  u32 k = (c >> 4) & 0xF;
  if (k <= 3) return s32(k);
  if (k == 0xA) return 4;
  return -1;
}
// Both codes have bit 0 set and would pass a test of the wall bits, so drawing code has to rule
// them out by this check.
bool is_marker(u32 c) { return c == 0x0441 || c == 0x0481; }

bool counts_as_wall(u32 c) {
  // 0xFFFF also carries the 0x8000 bit, so it has to be ruled out before the next test.
  if (c == 0xFFFF) return false;
  if (c & 0x8000) return true;
  return c == 0x01A0 || c == 0x01A1 || is_lock_code(c);
}

// Reduces a wall value to what the view can draw: a lone pillar becomes a wall with all four arms,
// and a locked door takes the look of its unlocked one, 0x0112 becoming 0x0110.
u32 normalise(u32 c) {
  if (c == 0x200) return 15;
  if (is_lock_code(c)) return c - 2;
  return c;
}

// Lookup of the sheet positions, built once.
struct Pos {
  s16 x, y;
};
// Walls are indexed by place and part, side and front doors by family and then place, centre doors
// by family and then distance minus one, and objects by kind and then distance.
Pos g_front[18][2], g_side[18][2], g_sdoor[5][18], g_fdoor[5][18], g_cdoor[5][4], g_cframe, g_cright[4], g_cleft[4],
    g_cend[2], g_obj[O_COUNT][4];
bool g_built;

// Sends each strip through one Packer in the order for_each_strip gives them, so a position
// depends on the strips before it. A strip without width takes no room and keeps position 0,0,
// which strip() never uses because it skips such spans.
void build_positions() {
  if (g_built) return;
  Packer pk;
  for_each_strip([&](s32 k, s32 f, s32 a, s32 b, s32 w) {
    if (w <= 0) return;
    s32 x = 0, y = 0;
    pk.place(w, &x, &y);
    Pos p{s16(x), s16(y)};
    switch (k) {
      case FRONT_WALL: g_front[a][b] = p; break;
      case SIDE_WALL: g_side[a][b] = p; break;
      case SIDE_DOOR: g_sdoor[f][a] = p; break;
      case FRONT_DOOR: g_fdoor[f][a] = p; break;
      case C_DOOR: g_cdoor[f][a] = p; break;
      case C_FRAME: g_cframe = p; break;
      case C_RIGHT: g_cright[a] = p; break;
      case C_LEFT: g_cleft[a] = p; break;
      case C_END: g_cend[a] = p; break;
      case OBJECT: g_obj[a][b] = p; break;
    }
  });
  g_built = true;
}

// The span's x is used without the 26 that the full 128-pixel pictures add; only the window offset
// and the step offset move it.
void strip(const Span& s, Pos p) {
  if (s.w <= 0) return;
  rf_BltRect(10, s.x + rf->offX + rf->stepX, 25 + rf->offY + rf->stepY, p.x, p.y, s.w, kStripH);
}

// Gives -1 for a window cell that has no entry in kPlaces, and side_place then draws nothing for
// it.
s32 place_index(s32 c, s32 r) {
  for (s32 i = 0; i < 18; ++i)
    if (kPlaces[i].c == c && kPlaces[i].r == r) return i;
  return -1;
}

// Whether a door of line d (0 east-west, 1 north-south) runs across the line of sight.
bool door_across(u32 code, s32 dir) { return ((code & 1) == 0) == (dir == 0 || dir == 2); }

// Draws one cell beside the line of sight. Later strips cover earlier ones, so the walls across
// the view come first, then the walls along it, and the door last.
void side_place(s32 c, s32 r, s32 dir) {
  u32 code = rf->view[r * 9 + c];
  if (code == 0 || code == 0xFFFF) return;
  code = normalise(code);
  s32 i = place_index(c, r);
  if (i < 0) return;
  const Place& pl = kPlaces[i];
  // Wall bits are 1 north, 2 east, 4 south and 8 west. Facing north or south, the east and west
  // arms (2 + 8 = 10) lie across the view and the other two (5) run along it; facing east or west
  // the two swap.
  const u32 across = (dir == 0 || dir == 2) ? 10 : 5, along = 15 & ~across;
  if ((code & across) && !is_marker(code))
    for (s32 part = 0; part < 2; ++part) strip(pl.fw[part], g_front[i][part]);
  if ((code & along) && !is_marker(code))
    for (s32 part = 0; part < 2; ++part) strip(pl.sw[part], g_side[i][part]);
  s32 fam = door_family(code);
  if (fam >= 0) {
    if (!door_across(code, dir)) strip(pl.sd, g_sdoor[fam][i]);
    else strip(pl.fd, g_fdoor[fam][i]);
  }
}

// Picks the picture for a cell d steps ahead. The pit and the sphinx have none at d 0, the
// player's own cell, and stairs have one picture for each axis of view.
s32 object_of(u32 code, s32 dir, s32 d) {
  const bool ns = dir == 0 || dir == 2;
  switch (code) {
    case 0x0140: return d >= 1 ? O_PIT : -1;
    case 0x0150: return ns ? O_UP_NS : O_UP_EW;
    case 0x0160: return ns ? O_DOWN_NS : O_DOWN_EW;
    case 0x0180: return O_ANKH;
    case 0x0800: return d >= 1 ? O_SPHINX : -1;
    default: return -1;
  }
}

}  // namespace

// Rebuilds the whole wall grid of one floor from its map cells. The first pass only ORs wall bits
// in, so the order of the cells does not matter; the second puts doors, one-way walls and objects
// on top.
void rf_MapConvert(s32 floor) {
  std::memset(rf->wall, 0, sizeof rf->wall);
  auto at = [&](s32 x, s32 y) -> u32& { return rf->wall[29 * y + x]; };
  // Stopping at 1 and 27 keeps the neighbours at x - 1 and x + 1, and likewise in y, inside the 29
  // x 29 grid.
  for (s32 y = 1; y <= 27; ++y)
    for (s32 x = 1; x <= 27; ++x) {
      bool w[3][3];
      bool any = false;
      for (s32 dy = -1; dy <= 1; ++dy)
        for (s32 dx = -1; dx <= 1; ++dx) {
          w[dy + 1][dx + 1] = counts_as_wall(rf_map_cell(floor, x + dx, y + dy));
          any = any || w[dy + 1][dx + 1];
        }
      if (!any) continue;
      const bool N = w[0][1], W = w[1][0], M = w[1][1], E = w[1][2], S = w[2][1];
      // Only the first matching shape is applied, straight runs before corners before pairs, and
      // each shape also sets the facing bit of the neighbours it joins. Further arms come from the
      // neighbours' own turns: a wall with walls to the north, south and east gets 5 here, and if
      // the east cell is the middle of an east-west run, its turn adds 2 and makes 7.
      if (N && M && S) at(x, y - 1) |= 4, at(x, y) |= 5, at(x, y + 1) |= 1;
      else if (W && M && E) at(x - 1, y) |= 2, at(x, y) |= 10, at(x + 1, y) |= 8;
      else if (M && E && S) at(x + 1, y) |= 8, at(x, y) |= 6, at(x, y + 1) |= 1;
      else if (W && M && S) at(x - 1, y) |= 2, at(x, y) |= 12, at(x, y + 1) |= 1;
      else if (N && M && E) at(x, y - 1) |= 4, at(x, y) |= 3, at(x + 1, y) |= 8;
      else if (N && W && M) at(x, y - 1) |= 4, at(x, y) |= 9, at(x - 1, y) |= 2;
      else if (N && M) at(x, y - 1) |= 4, at(x, y) |= 1;
      else if (M && E) at(x, y) |= 2, at(x + 1, y) |= 8;
      else if (M && S) at(x, y) |= 4, at(x, y + 1) |= 1;
      else if (W && M) at(x - 1, y) |= 2, at(x, y) |= 8;
      else if (M && !w[0][0] && !w[0][2] && !w[2][0] && !w[2][2] && !N && !S && !E && !W) at(x, y) |= 0x200;
    }
  // This has to follow the wall pass, because it assigns the cell's value outright; a wall handled
  // later would otherwise OR its bits into a door code.
  for (s32 y = 1; y <= 27; ++y)
    for (s32 x = 1; x <= 27; ++x) {
      u32 c = rf_map_cell(floor, x, y);
      // Clearing bit 1 lets a locked door be recognised by the family of its unlocked code.
      const bool ewDoor = ((c & 0xFF0Fu) == 0x0100 || (c & 0xFF0Fu) == 0x0102) && door_family(c & ~2u) >= 0;
      const bool nsDoor = ((c & 0xFF0Fu) == 0x0101 || (c & 0xFF0Fu) == 0x0103) && door_family(c & ~2u) >= 0;
      // 0x01A2 passes the door test, since without bit 1 it reads as the plain door 0x01A0, so it
      // is excluded by name. The cells on either side get a bit towards the door so that their
      // walls meet it, and the cell keeps its raw code.
      if ((ewDoor && c != 0x01A2) || c == 0x8101 || c == 0x8102) {
        at(x - 1, y) |= 2, at(x + 1, y) |= 8, at(x, y) = c;
      } else if ((nsDoor && c != 0x01A3) || c == 0x8104 || c == 0x8108) {
        at(x, y - 1) |= 4, at(x, y + 1) |= 1, at(x, y) = c;
      } else if (c == 0x0140 || c == 0x0150 || c == 0x0160 || c == 0x0180 || c == 0x0400 || c == 0x0441 ||
                 c == 0x0481 || c == 0x0800) {
        at(x, y) = c;
      }
    }
}

// Fills the view window. Row 0 is four cells ahead and row 4 is the player's own row; column 4 is
// straight ahead and higher columns lie to the player's right. Facing east, row 0 column 4 is the
// cell at x + 4.
void rf_ScreenPartsGet() {
  const RfPlayerPara* p = rf->pl;
  for (s32 r = 0; r < 5; ++r)
    for (s32 c = 0; c < 9; ++c) {
      s32 d = 4 - r, s = c - 4, mx, my;
      switch (p->dir & 3) {
        case 0: mx = p->x + s, my = p->y - d; break;
        case 1: mx = p->x + d, my = p->y + s; break;
        case 2: mx = p->x - s, my = p->y + d; break;
        default: mx = p->x - d, my = p->y - s; break;
      }
      // Cells outside the grid stay 0xFFFF, which the drawing code skips just as it skips 0.
      u32 v = 0xFFFF;
      if (rf_in_grid(mx, my)) {
        v = rf->wall[29 * my + mx];
        const s32 f = p->dir & 3;
        auto door_or = [&](bool door, u32 dcode, u32 wall) { return door ? dcode : wall; };
        switch (v) {
          case 0x8101:
            // A one-way wall looks like a door from one face and a plain wall from the other.
            // 0x8101 shows its door on the north face, so facing south sees the door and facing
            // north sees the wall. Looking along it, the column decides: facing east, columns from
            // 4 up lie level with or south of the player, so their north face is seen.
            v = f == 0 ? 10 : f == 2 ? 0x01A0 : f == 1 ? door_or(c >= 4, 0x01A0, 10) : door_or(c <= 4, 0x01A0, 10);
            break;
          case 0x8102:
            v = f == 0 ? 0x01A0 : f == 2 ? 10 : f == 1 ? door_or(c <= 4, 0x01A0, 10) : door_or(c >= 4, 0x01A0, 10);
            break;
          case 0x8104:
            // 0x8104 shows its door on the east face and 0x8108, below, on the west face, with the
            // same column rule when looking along the wall.
            v = f == 0 ? door_or(c <= 4, 0x01A1, 5) : f == 2 ? door_or(c >= 4, 0x01A1, 5) : f == 1 ? 5 : 0x01A1;
            break;
          case 0x8108:
            v = f == 0 ? door_or(c >= 4, 0x01A1, 5) : f == 2 ? door_or(c <= 4, 0x01A1, 5) : f == 1 ? 0x01A1 : 5;
            break;
          default: break;
        }
      }
      rf->view[r * 9 + c] = v;
    }
}

// Draws the view from rf->view, which rf_ScreenPartsGet must have filled for the present position
// and facing. Painting runs from back to front: background, side cells, the centre wall or door,
// objects, and last the doorway the player stands in.
void rf_ScreenPartsPut() {
  build_positions();
  const s32 dir = rf->pl->dir & 3;
  const s32 ox = rf->offX + rf->stepX, oy = rf->offY + rf->stepY;
  // In this mode a vertical step offset slides the view, and a second 89-pixel picture is joined
  // to the edge that would be left uncovered, below for a negative offset and above for a positive
  // one.
  if (rf->mode == 416) {
    if (rf->stepY < 0) rf_BltRect(10, 26 + ox, 25 + oy + 89, 384, 360, 128, 89);
    else if (rf->stepY > 0) rf_BltRect(10, 26 + ox, 25 + oy - 89, 256, 360, 128, 89);
  }
  rf_BltRect(10, 26 + ox, 25 + oy, 0, 0, 128, 89);
  // Rows go from far to near and columns from the outside inwards, so nearer strips cover farther
  // ones. The right side mirrors this with 7, 6, 5.
  for (s32 r = 0; r < 4; ++r)
    for (s32 c : {1, 2, 3}) side_place(c, r, dir);
  for (s32 r = 0; r < 4; ++r)
    for (s32 c : {7, 6, 5}) side_place(c, r, dir);
  const u32 across = (dir == 0 || dir == 2) ? 10 : 5, along = 15 & ~across;
  // The wall bit on the player's right and left for each facing: facing north, the right is east,
  // bit 2, and the left is west, bit 8.
  static const u32 kRight[4] = {2, 4, 8, 1}, kLeft[4] = {8, 1, 2, 4};
  s32 limit = 4;
  for (s32 d = 1; d <= 4; ++d) {
    u32 code = rf->view[(4 - d) * 9 + 4];
    if (code == 0 || code == 0xFFFF) continue;
    code = normalise(code);
    const s32 fam = door_family(code);
    const bool door = fam >= 0 && door_across(code, dir);
    // limit becomes the nearest distance with a wall or a door across the view, and objects at
    // that distance or beyond are not drawn. It stays 4 when nothing blocks, which lets distances
    // 0 to 3 through.
    if (limit == 4 && d <= 3 && (door || (code < 0x100 && (code & 15)))) limit = d;
    bool flagDoor = false, flagEnd = false, right = false, left = false;
    if (door) {
      flagDoor = true;
    } else if (code < 0x100 && (code & ~along) == 0) {
      // The wall only has arms along the line of sight, so it is seen end-on. The test on d also
      // keeps d - 1 inside the two entries of g_cend.
      flagEnd = d <= 2;
    } else if (!is_marker(code) && code < 0x100) {
      right = (code & kRight[dir]) != 0;
      left = (code & kLeft[dir]) != 0;
      // At this distance an arm is dropped when the cell it points to holds a door. The side pass
      // has already drawn that door, and the centre strip would be painted after it.
      if (d == 3) {
        if (right && door_family(normalise(rf->view[9 + 5])) >= 0) right = false;
        if (left && door_family(normalise(rf->view[9 + 3])) >= 0) left = false;
      }
    }
    // A cell that draws nothing lets the search go on to the next distance; the first one that
    // draws ends it, as it stands in front of the rest.
    if (!(flagDoor || flagEnd || right || left)) continue;
    if (flagDoor) {
      if (d == 3) strip(kCentreFrame3, g_cframe);
      strip(kCentreDoor[d - 1], g_cdoor[fam][d - 1]);
    } else if (flagEnd) {
      strip(kCentreEnd[d - 1], g_cend[d - 1]);
    } else {
      if (right) strip(kCentreRight[d - 1], g_cright[d - 1]);
      if (left) strip(kCentreLeft[d - 1], g_cleft[d - 1]);
    }
    break;
  }
  // Far to near, so that a nearer object covers a farther one. Distance 0 is the player's own
  // cell, where stairs and the ankh can still show.
  for (s32 d = 3; d >= 0; --d) {
    if (d >= limit) continue;
    s32 o = object_of(rf->view[(4 - d) * 9 + 4], dir, d);
    if (o >= 0) rf_BltRect(10, 26 + ox, 25 + oy, g_obj[o][d].x, g_obj[o][d].y, 128, 89);
  }
  // Standing in a doorway and looking along the door's line lays one more full-window picture over
  // the view.
  u32 own = normalise(rf->view[4 * 9 + 4]);
  if (door_family(own) >= 0 && !door_across(own, dir)) rf_BltRect(10, 26 + ox, 25 + oy, 128, 360, 128, 89);
}

// Draws a block of the converted floor as 8 x 8 tiles from image 98, starting at column col0 and
// row row0. Cells outside the grid use the tile of value 0.
void rf_MapPutSub(s32 x, s32 y, s32 col0, s32 row0, s32 cols, s32 rows) {
  for (s32 r = 0; r < rows; ++r)
    for (s32 c = 0; c < cols; ++c) {
      s32 mx = col0 + c, my = row0 + r;
      u32 code = rf_in_grid(mx, my) ? rf->wall[29 * my + mx] : 0;
      s32 sx = 90, sy = 218;
      // Indexed by the four wall bits: 5, a north-south run, takes the tile at 0,209.
      static const s16 kBits[16][2] = {{90, 218}, {0, 227},  {9, 227},  {0, 218},  {63, 227}, {0, 209},
                                       {0, 200},  {18, 227}, {72, 227}, {18, 218}, {9, 200},  {36, 227},
                                       {18, 200}, {27, 227}, {45, 227}, {54, 227}};
      if (code < 16) {
        sx = kBits[code][0], sy = kBits[code][1];
      } else {
        switch (code) {
          case 0x8101: sx = 27, sy = 209; break;
          case 0x8102: sx = 36, sy = 209; break;
          case 0x8104: sx = 45, sy = 209; break;
          case 0x8108: sx = 54, sy = 209; break;
          case 0x0140: sx = 99, sy = 200; break;
          case 0x0150: sx = 90, sy = 200; break;
          case 0x0160: sx = 72, sy = 200; break;
          case 0x0180: sx = 81, sy = 200; break;
          case 0x0200: sx = 81, sy = 227; break;
          case 0x0441: sx = 72, sy = 218; break;
          case 0x0481: sx = 63, sy = 218; break;
          case 0x0800: sx = 108, sy = 227; break;
          case 0x0400: {
            // A treasure cell draws nothing unless the first record at this spot on the player's
            // floor has state 1 or 2.
            sx = -1;
            for (const RfTreasure& t : rf->tre)
              if (t.floor == rf->pl->floor && t.x == mx && t.y == my) {
                if (t.state == 1) sx = 90, sy = 227;
                else if (t.state == 2) sx = 99, sy = 227;
                break;
              }
            break;
          }
          default:
            if (door_family(code & ~2u) >= 0) {
              // Bit 1, the lock, picks the pair of tiles and bit 0 the direction within it; the
              // family makes no difference on the map. 0x0113 takes the tile at x 54.
              sx = (code & 2) ? ((code & 1) ? 54 : 45) : ((code & 1) ? 36 : 27);
              sy = 218;
            }
            break;
        }
      }
      if (sx >= 0) rf_BltRect(98, x + 8 * c, y + 8 * r, sx, sy, 8, 8);
    }
}

// x and y stand for column 1 and row 1, unlike the top-left cell given to rf_MapPutSub. In
// rf_MapPut, column 4 gives 19 + 8 * 3 = 43, the x where the map begins.
void rf_MyAlwPutSub(s32 x, s32 y, s32 col, s32 row) {
  static const s16 kArrow[4] = {63, 90, 72, 81};
  rf_BltRect(98, x + 8 * (col - 1), y + 8 * (row - 1), kArrow[rf->pl->dir & 3], 209, 8, 8);
}

// Floors from 1 up are written as a glyph followed by the number, while floor 0 is written as 1
// followed by the other glyph. Two slots start at 119 and three at 115, so both are centred on
// 127: floor 10 puts its glyph at 115, the 1 at 123 and the 0 at 131.
void rf_MapDirectionPut(s32 floor) {
  s32 ox = rf->offX, oy = rf->offY;
  rf_BltRect(98, ox + 119, oy + 21, 27, 200, 8, 8);
  rf_BltRect(98, ox + 127, oy + 21, 63, 200, 8, 8);
  s32 v = floor >= 1 ? floor : (floor == 0 ? 1 : -floor);
  s32 digits[3], n = 0;
  if (v >= 10) digits[n++] = (v / 10) % 10;
  digits[n++] = v % 10;
  // The floor glyphs and the digits share one row: one slot before or after the digits.
  s32 total = n + 1;
  const s32 xs1[2] = {119, 127}, xs2[3] = {115, 123, 131};
  const s32* xs = total == 2 ? xs1 : xs2;
  s32 k = 0;
  if (floor >= 1) rf_BltRect(98, xs[k++], 194, 108, 200, 8, 8);
  for (s32 i = 0; i < n && k < 3; ++i) rf_BltRect(98, xs[k++], 194, 9 * digits[i], 236, 8, 8);
  if (floor <= 0 && k < 3) rf_BltRect(98, xs[k++], 194, 117, 200, 8, 8);
}

void rf_MapPut() {
  s32 ox = rf->offX, oy = rf->offY;
  rf_WindowPut(ox + 32, oy + 16, 24, 24, 0, 0);
  rf_MapDirectionPut(rf->pl->floor);
  // The map of a floor is drawn only while the player holds item 90 plus the floor number;
  // otherwise a message takes its place.
  if (rf_itm_count(90 + rf->pl->floor) > 0) {
    rf_MapPutSub(ox + 43, oy + 28, 4, 4, 21, 21);
    rf_MyAlwPutSub(ox + 19, oy + 4, rf->pl->x, rf->pl->y);
  } else {
    rf_FontBlt(ox + 45, oy + 104, 0, "ｺﾉ@kﾌﾛｱ@hﾉ@kﾏｯﾌﾟ@hﾊﾓｯﾃｲﾏｾﾝ"_sj);
  }
}

// ---- hit checks ---------------------------------------------------------------------------------------

static void ahead(s32* x, s32* y) {
  // Facing runs clockwise from 0, north, and y grows southwards.
  static const s32 kDx[4] = {0, 1, 0, -1}, kDy[4] = {-1, 0, 1, 0};
  *x = rf->pl->x + kDx[rf->pl->dir & 3];
  *y = rf->pl->y + kDy[rf->pl->dir & 3];
}

// Looks at the cell the player stands on, while the lock door and sphinx checks look at the cell
// in front. All three give the first matching index or -1, and a record with a negative floor
// never matches.
s32 rf_HitCheckTreasureInfo() {
  for (s32 i = 0; i < 50; ++i) {
    const RfTreasure& t = rf->tre[i];
    if (t.floor >= 0 && t.floor == rf->pl->floor && t.x == rf->pl->x && t.y == rf->pl->y) return i;
  }
  return -1;
}

s32 rf_HitCheckLockdoorInfo() {
  s32 x, y;
  ahead(&x, &y);
  for (s32 i = 0; i < 50; ++i) {
    const RfLockDoor& t = rf->lock[i];
    if (t.floor >= 0 && t.floor == rf->pl->floor && t.x == x && t.y == y) return i;
  }
  return -1;
}

s32 rf_HitCheckSphinxInfo() {
  s32 x, y;
  ahead(&x, &y);
  for (s32 i = 0; i < 30; ++i) {
    const RfSphinx& t = rf->sph[i];
    if (t.floor >= 0 && t.floor == rf->pl->floor && t.x == x && t.y == y) return i;
  }
  return -1;
}

// Byte 43 at zero means no condition. Otherwise the event holds if either of two groups holds,
// each made of three pairs of a negate byte and a flag number. Every used pair in a group must
// agree: 0,5, 1,7, 0,-1 holds when flag 5 is set and flag 7 is clear.
bool rf_EventConditionOk(s32 e) {
  if (rf_eve_s8(e, 43) == 0) return true;
  auto group = [&](u32 base) {
    for (s32 t = 0; t < 3; ++t) {
      s8 neg = rf_eve_s8(e, base + 2 * u32(t)), f = rf_eve_s8(e, base + 2 * u32(t) + 1);
      if (f == -1) {
        // A group whose first pair is empty fails instead of passing, so an unused second group
        // cannot make the event true.
        if (t == 0) return false;
        continue;
      }
      bool set = rf_ChkEventFlag(f);
      if (!(set ? neg == 0 : neg != 0)) return false;
    }
    return true;
  };
  return group(44) || group(50);
}

// Returns the first event record on the player's cell that passes every test and has the wanted
// kind. A record of another kind does not end the search, so several events can share a cell.
s32 rf_HitCheckEventInfo(s32 kind) {
  const RfPlayerPara* p = rf->pl;
  for (s32 e = 0; e < s32(RF_EVE_COUNT); ++e) {
    // The record counts floor, column and row from 1, so a zeroed record matches no position on
    // the grid.
    if (rf_eve_s8(e, 0) != p->floor + 1 || rf_eve_s8(e, 1) != p->x + 1 || rf_eve_s8(e, 2) != p->y + 1) continue;
    if (rf_eve_s8(e, 40) == 0 || rf_eve_s8(e, 41) != 0) continue;
    // 0 accepts every facing; 1 to 4 stand for directions 0 to 3.
    s32 face = u8(rf_eve_s8(e, 4));
    if (face != 0 && face != (p->dir & 3) + 1) continue;
    if (!rf_EventConditionOk(e)) continue;
    if (rf_eve_s8(e, 56) == kind) return e;
  }
  return -1;
}

u32 rf_GetFrontMapParts() {
  s32 x, y;
  ahead(&x, &y);
  return rf_map_cell(rf->pl->floor, x, y);
}

// Changes the raw map cell and converts the floor again, because the cell's neighbours hold wall
// bits that depend on it. rf->view is not refilled here.
void rf_SetFrontMapParts(u32 code) {
  s32 x, y;
  ahead(&x, &y);
  rf_map_set(rf->pl->floor, x, y, code);
  rf_MapConvert(rf->pl->floor);
}

void rf_Battle_Encount() { _Battle_Encount(0, -1, -1, -1, -1, -1, -1, -1, -1, 0); }
void rf_Battle_Encount_EventScene(s32 ev, s32 k1, s32 c1, s32 k2, s32 c2, s32 item, s32 least, s32 largest,
                                  s32 ambush) {
  _Battle_Encount(1, ev, k1, c1, k2, c2, item, least, largest, ambush);
}

// Cells in columns and rows 4 to 24 are passed over. A player kept inside them sees at most four
// cells ahead or aside, and 24 + 4 = 28 is the last index of the 29-wide grid. On failure *why
// gets the reason; on success it is left alone.
bool rf_MapValid(const u8* map, const char** why) {
  for (s32 f = 0; f < RF_FLOORS; ++f)
    for (s32 y = 0; y < RF_W; ++y)
      for (s32 x = 0; x < RF_W; ++x) {
        if (x >= 4 && x <= 24 && y >= 4 && y <= 24) continue;
        u32 off = rf_cell_off(f, x, y);
        u32 c = u32(map[off]) | u32(map[off + 1]) << 8 | u32(map[off + 2]) << 16 | u32(map[off + 3]) << 24;
        // Outside the square the view reaches, only walls (which cannot be entered) may stand.
        if (c != 0xFFFF && !(c & 0x8000)) {
          *why = "a walkable cell lies outside columns and rows 4-24";
          return false;
        }
        // One-way walls carry the 0x8000 bit and so pass the test above, which is why they need a
        // test of their own.
        if (c == 0x8101 || c == 0x8102 || c == 0x8104 || c == 0x8108) {
          *why = "a one-way wall lies outside columns and rows 4-24";
          return false;
        }
      }
  return true;
}
