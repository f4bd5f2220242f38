// The dungeon HUD's pictures in billboard group 2, on two sheets of their own after the group's
// others: the command ring's plates (front and back, normal and red, with their rims), the command
// symbols, the pad button marks, the ammunition marks, the double-weapon mark, the ring's base, the
// voice meter's frame and loudness icons, the buddy faces' frames, the speech balloon, the effect
// text's spark, the digits and the buddy skill caption's pieces. Symbols, marks and digits are drawn
// white, so that the HUD's tint gives them their colour.
#pragma once
#include <utility>
#include <vector>

#include "screens/paint.h"

namespace hud_blbrd {

using paint::Canvas;
using paint::rgb;

template <typename ScreenGroup, typename Pic>
void hud_pics(ScreenGroup& g) {
  const int sheet = int(g.sheets.size());
  Canvas c(256, 256);
  const paint::Rgba white = rgb(255, 255, 255), green = rgb(40, 210, 90), dark = rgb(8, 28, 16, 220);
  // Plates 48 x 100: the front ones filled, the back ones darker; red ones for a command not usable.
  auto plate = [&](int x, int y, paint::Rgba fill, paint::Rgba edge) {
    c.rect(x, y, x + 48, y + 100, edge);
    c.rect(x + 2, y + 2, x + 46, y + 98, fill);
    c.rect(x + 6, y + 30, x + 42, y + 52, rgb(0, 0, 0, 150));  // the label's window
  };
  plate(0, 0, rgb(12, 60, 30, 215), green);
  plate(48, 0, rgb(70, 14, 18, 215), rgb(230, 60, 60));
  plate(96, 0, rgb(6, 30, 16, 200), rgb(30, 120, 60));
  plate(144, 0, rgb(40, 8, 10, 200), rgb(150, 40, 40));
  // Rims: an outline with corner ticks (front bright, back dim).
  auto rim = [&](int x, int y, paint::Rgba col) {
    c.rect(x, y, x + 48, y + 2, col);
    c.rect(x, y + 98, x + 48, y + 100, col);
    c.rect(x, y, x + 2, y + 100, col);
    c.rect(x + 46, y, x + 48, y + 100, col);
    c.rect(x, y, x + 10, y + 4, col);
    c.rect(x + 38, y + 96, x + 48, y + 100, col);
  };
  rim(192, 0, rgb(170, 255, 190));
  rim(0, 100, rgb(60, 140, 80));
  c.rect(48, 100, 96, 200, rgb(255, 255, 255, 90));  // flicker overlay
  // Symbols 24 x 24: examine (a magnifier), item (a bag), jump (an arc with an arrow).
  c.ring(106, 110, 6, 9, white);
  c.line(112, 116, 118, 122, 3, white);
  c.rect(122, 106, 142, 122, white);
  c.rect(126, 102, 138, 106, white);
  c.rect(124, 108, 140, 120, rgb(0, 0, 0, 0));
  c.rect(126, 110, 138, 118, white);
  c.line(146, 122, 152, 106, 2.5f, white);
  c.line(152, 106, 162, 122, 2.5f, white);
  c.poly({158, 116, 166, 118, 162, 124}, white);
  // Pad button marks 16 x 16: square, triangle, circle.
  c.rect(170, 102, 182, 114, white);
  c.rect(173, 105, 179, 111, rgb(0, 0, 0, 0));
  c.poly({192, 102, 199, 114, 185, 114}, white);
  c.poly({192, 106, 196, 112, 188, 112}, rgb(0, 0, 0, 0));
  c.ring(208, 108, 3.5f, 6.5f, white);
  // Ammunition marks (the reserve mark and the separator), the double-weapon mark.
  c.rect(216, 101, 223, 108, white);
  c.line(226, 108, 230, 100, 1.5f, white);
  c.line(234, 102, 240, 110, 2, white);
  c.line(240, 102, 234, 110, 2, white);
  c.rect(242, 102, 244, 110, white);
  c.rect(246, 102, 248, 110, white);
  // Loudness icons 16 x 16: a speaker with one, two and three waves.
  for (int k = 0; k < 3; ++k) {
    const int x = 96 + 16 * k, y = 128;
    c.rect(x + 1, y + 5, x + 5, y + 11, white);
    c.poly({float(x + 5), float(y + 5), float(x + 9), float(y + 1), float(x + 9), float(y + 15), float(x + 5), float(y + 11)}, white);
    for (int r = 0; r <= k; ++r) c.ring(float(x + 9), float(y + 8), float(3 + 2 * r), float(4 + 2 * r), white);
  }
  // The voice meter's frame (100 x 60 on the sheet, drawn 120 wide) and its centre line.
  c.rect(96, 146, 196, 206, rgb(10, 40, 20, 170));
  c.rect(96, 146, 196, 148, green);
  c.rect(96, 204, 196, 206, green);
  c.rect(96, 146, 98, 206, green);
  c.rect(194, 146, 196, 206, green);
  c.rect(204, 140, 208, 186, rgb(120, 255, 160, 200));  // inside the face frame's open middle
  // The ring's base 48 x 48.
  c.ring(24, 224, 18, 23, rgb(40, 150, 70, 200));
  c.disc(24, 224, 8, rgb(40, 150, 70, 120));
  // Face frames 60 x 60 (normal and lit) and the face overlay (corner marks).
  auto frame = [&](int x, int y, paint::Rgba col) {
    c.rect(x, y, x + 60, y + 3, col);
    c.rect(x, y + 57, x + 60, y + 60, col);
    c.rect(x, y, x + 3, y + 60, col);
    c.rect(x + 57, y, x + 60, y + 60, col);
  };
  frame(196, 130, green);
  frame(136, 196, rgb(200, 255, 210));
  c.rect(196, 196, 206, 199, white);
  c.rect(196, 196, 199, 206, white);
  c.rect(246, 253, 256, 256, white);
  c.rect(253, 246, 256, 256, white);
  // The speech balloon: two pointers (to the left and the right face) and the body.
  c.poly({50, 204, 62, 204, 52, 216}, rgb(235, 250, 235));
  c.poly({66, 204, 78, 204, 76, 216}, rgb(235, 250, 235));
  c.rect(50, 218, 134, 252, rgb(235, 250, 235));
  c.rect(52, 220, 132, 250, dark);
  g.sheets.push_back(c);
  auto pic = [&](int anim, int sx, int sy, int sw, int sh, float w, float h, float px, float py) {
    g.pics.push_back({anim, Pic{sheet, sx, sy, sw, sh, w, h, px, py}});
  };
  pic(32, 0, 0, 48, 100, 48, 100, 0, 0);
  pic(33, 48, 0, 48, 100, 48, 100, 0, 0);
  pic(35, 96, 0, 48, 100, 48, 100, 0, 0);
  pic(36, 144, 0, 48, 100, 48, 100, 0, 0);
  pic(75, 192, 0, 48, 100, 48, 100, 0, 0);
  pic(76, 0, 100, 48, 100, 48, 100, 0, 0);
  pic(34, 48, 100, 48, 100, 48, 100, 0, 0);
  pic(44, 96, 100, 24, 24, 24, 24, 12, 12);
  pic(43, 120, 100, 24, 24, 24, 24, 12, 12);
  pic(42, 144, 100, 24, 24, 24, 24, 12, 12);
  pic(37, 168, 100, 16, 16, 16, 16, 0, 0);
  pic(38, 184, 100, 16, 16, 16, 16, 0, 0);
  pic(39, 200, 100, 16, 16, 16, 16, 0, 0);
  pic(46, 216, 100, 8, 10, 8, 10, 0, 0);
  pic(70, 224, 100, 8, 10, 8, 10, 0, 0);
  pic(77, 232, 100, 18, 12, 18, 12, 0, 0);
  pic(117, 96, 128, 16, 16, 16, 16, 8, 8);
  pic(118, 112, 128, 16, 16, 16, 16, 8, 8);
  pic(119, 128, 128, 16, 16, 16, 16, 8, 8);
  pic(71, 96, 146, 100, 60, 120, 60, 0, 0);
  pic(72, 204, 140, 4, 46, 4, 52, -58, -4);
  pic(80, 0, 200, 48, 48, 96, 96, 48, 48);
  pic(30, 196, 130, 60, 60, 60, 60, 30, 30);
  pic(31, 136, 196, 60, 60, 60, 60, 30, 30);
  pic(73, 196, 196, 60, 60, 60, 60, 30, 30);
  pic(104, 50, 204, 12, 12, 12, 12, 6, -20);
  pic(105, 66, 204, 12, 12, 12, 12, 6, -20);
  pic(106, 50, 218, 84, 34, 168, 52, 84, 72);
  // The item icons (122 + the item's icon byte) stand on the same tile: a white box with a dot.
  pic(122, 216, 100, 8, 10, 20, 20, 10, 10);
  // A second sheet: the effect text's spark, a four-pointed star shrinking over four cells, played
  // once; the digits; the buddy skill caption's pieces.
  Canvas sp(256, 256);
  for (int k = 0; k < 4; ++k) {
    const float cx = 10.0f + 20.0f * float(k), cy = 10.0f, r = 9.0f - 2.0f * float(k), q = r / 3.0f;
    sp.poly({cx, cy - r, cx + q, cy - q, cx + r, cy, cx + q, cy + q, cx, cy + r, cx - q, cy + q, cx - r, cy, cx - q, cy - q},
            rgb(255, 250, 200, 255 - 50 * k));
  }
  // Digits 0-9 (60-69) of 6 x 10 in seven segments two pixels thick, white for the caller's tint:
  // the vitals' HP and level figures (7 pixels apart) and the buddies' skill counts.
  static const char* const kSegments[10] = {"abcdef", "bc", "abdeg", "abcdg", "bcfg", "acdfg", "acdefg", "abc", "abcdefg", "abcdfg"};
  for (int d = 0; d < 10; ++d) {
    const int x = 8 * d, y = 24;
    for (const char* k = kSegments[d]; *k; ++k) switch (*k) {
        case 'a': sp.rect(x, y, x + 6, y + 2, white); break;
        case 'b': sp.rect(x + 4, y, x + 6, y + 6, white); break;
        case 'c': sp.rect(x + 4, y + 4, x + 6, y + 10, white); break;
        case 'd': sp.rect(x, y + 8, x + 6, y + 10, white); break;
        case 'e': sp.rect(x, y + 4, x + 2, y + 10, white); break;
        case 'f': sp.rect(x, y, x + 2, y + 6, white); break;
        case 'g': sp.rect(x, y + 4, x + 6, y + 6, white); break;
      }
  }
  // The skill caption: the chosen face's bright frame with corner brackets (121, round the face's
  // centre), the caption's plate (24) reaching right from above the face, holding the CIRCLE mark
  // and the skill's name, and the plate's rim drawn over it (120).
  const paint::Rgba lit = rgb(150, 255, 170);
  sp.rect(0, 40, 60, 100, rgb(150, 255, 170, 60));
  for (const auto& [bx, by] : {std::pair{0, 40}, std::pair{46, 40}, std::pair{0, 86}, std::pair{46, 86}}) {
    const int hx = bx == 0 ? bx : bx + 11, vy = by == 40 ? by : by + 11;
    sp.rect(bx, vy, bx + 14, vy + 3, lit);
    sp.rect(hx, by, hx + 3, by + 14, lit);
  }
  sp.rect(0, 104, 180, 130, rgb(6, 34, 16, 255));
  sp.rect(0, 104, 4, 130, rgb(40, 210, 90));
  sp.rect(0, 134, 180, 136, lit);
  sp.rect(0, 158, 180, 160, lit);
  sp.rect(177, 134, 180, 160, lit);
  sp.rect(0, 134, 14, 137, white);
  sp.rect(166, 157, 180, 160, white);
  g.sheets.push_back(sp);
  Pic spark{sheet + 1, 0, 0, 20, 20, 20, 20, 10, 10};
  spark.frames = 4;
  g.pics.push_back({140, spark});
  for (int d = 0; d < 10; ++d) g.pics.push_back({60 + d, Pic{sheet + 1, 8 * d, 24, 6, 10, 6, 10, 0, 0}});
  g.pics.push_back({121, Pic{sheet + 1, 0, 40, 60, 60, 60, 60, 30, 30}});
  g.pics.push_back({24, Pic{sheet + 1, 0, 104, 180, 26, 180, 26, 0, 0}});
  g.pics.push_back({120, Pic{sheet + 1, 0, 134, 180, 26, 180, 26, 0, 0}});
}

}  // namespace hud_blbrd
