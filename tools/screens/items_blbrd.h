// The item screens' billboard pictures: group 4 (item panels, cursors, balloons, the layouts of the
// item screens, the category headings and icons, the flying items), group 6 (the event item palette
// and window) and group 17 (the hand-over screen's source boxes). Plain plates, bars, chips and marks
// of our own; nothing in them is a letter, a name or a mark of anyone.
//
// Every picture is a plate cut from a sheet by a simple packer and shown at its own size, or
// stretched from a small plate for the large frames. Pivots are the top-left corner, where the
// screens place their sprites.
#pragma once
#include <vector>

#include "screens/paint.h"

namespace items_blbrd {

using paint::Canvas;
using paint::rgb;

struct Plate {
  int anim;
  int w, h;            // on screen
  int sw = 0, sh = 0;  // on the sheet (0: as on screen)
  paint::Rgba fill, edge;
  int style = 0;  // 0 plate, 1 hollow frame, 2 chip with a dot, 3 arrow, 4 soft dot, 5 bar of cells
};

template <typename ScreenGroup, typename Pic>
struct Packer {
  ScreenGroup* g;
  int sheet = -1, x = 0, y = 0, rowH = 0;
  void next_sheet() {
    g->sheets.push_back(Canvas(256, 256));
    ++sheet;
    x = y = rowH = 0;
  }
  void add(const Plate& p) {
    const int sw = p.sw ? p.sw : p.w, sh = p.sh ? p.sh : p.h;
    if (sheet < 0) next_sheet();
    if (x + sw > 256) x = 0, y += rowH + 1, rowH = 0;
    if (y + sh > 256) next_sheet();
    Canvas& c = g->sheets[size_t(sheet)];
    draw(c, x, y, sw, sh, p);
    g->pics.push_back({p.anim, Pic{sheet, x, y, sw, sh, float(p.w), float(p.h), 0, 0}});
    x += sw + 1;
    rowH = std::max(rowH, sh);
  }
  static void draw(Canvas& c, int x, int y, int w, int h, const Plate& p) {
    switch (p.style) {
      case 1:  // a hollow frame
        c.rect(x, y, x + w, y + h, p.edge);
        c.rect(x + 2, y + 2, x + w - 2, y + h - 2, p.fill);
        break;
      case 2:  // a chip with a dot
        c.rect(x, y, x + w, y + h, p.edge);
        c.rect(x + 1, y + 1, x + w - 1, y + h - 1, p.fill);
        c.rect(x + w / 2 - 1, y + h / 2 - 1, x + w / 2 + 1, y + h / 2 + 1, p.edge);
        break;
      case 3:  // an arrow pointing right
        for (int k = 0; k < h / 2; ++k) c.rect(x + k, y + k, x + k + 2 + (w - h / 2) / 2, y + h - k, p.fill);
        c.rect(x, y + h / 2 - 1, x + w, y + h / 2 + 1, p.edge);
        break;
      case 4:  // a soft dot
        c.rect(x + 1, y, x + w - 1, y + h, p.fill);
        c.rect(x, y + 1, x + w, y + h - 1, p.fill);
        c.rect(x + w / 2 - 1, y + h / 2 - 1, x + w / 2 + 1, y + h / 2 + 1, p.edge);
        break;
      case 5:  // a bar of cells
        c.rect(x, y, x + w, y + h, p.edge);
        for (int cx = x + 2; cx + 4 < x + w; cx += 6) c.rect(cx, y + 2, cx + 4, y + h - 2, p.fill);
        break;
      default:  // a plate with a lighter top edge
        c.rect(x, y, x + w, y + h, p.edge);
        c.rect(x + 1, y + 1, x + w - 1, y + h - 1, p.fill);
        c.rect(x + 1, y + 1, x + w - 1, y + 2, paint::mix(p.fill, rgb(255, 255, 255), 0.4f));
        break;
    }
  }
};

inline paint::Rgba hue(int n, int light = 0) {
  static const int c[18][3] = {{90, 110, 150}, {110, 130, 170}, {130, 100, 150}, {80, 120, 120}, {150, 90, 90},
                               {190, 195, 205}, {200, 70, 60},  {90, 170, 90},   {200, 190, 110}, {150, 120, 80},
                               {80, 150, 90},  {80, 160, 210}, {230, 150, 60},  {210, 120, 150}, {170, 170, 120},
                               {110, 200, 190}, {160, 100, 190}, {220, 200, 70}};
  const int* k = c[n % 18];
  return paint::mix(rgb(k[0], k[1], k[2]), rgb(255, 255, 255), float(light) / 10.0f);
}

// Group 4.
template <typename ScreenGroup, typename Pic>
ScreenGroup panel_group() {
  ScreenGroup g{4, true, {}, {}};
  Packer<ScreenGroup, Pic> pk{&g};
  const paint::Rgba dark = rgb(16, 20, 40, 230), edge = rgb(150, 170, 220), ink = rgb(20, 20, 30);
  // Large frames first, drawn small and stretched.
  pk.add({61, 240, 80, 120, 40, rgb(24, 34, 70, 220), edge, 1});         // item panel frame
  pk.add({167, 240, 80, 120, 40, rgb(24, 24, 30, 160), rgb(90, 90, 110), 1});  // empty slot frame
  pk.add({11, 268, 400, 67, 100, rgb(12, 16, 36, 235), edge, 1});        // description window
  pk.add({126, 238, 86, 119, 43, rgb(16, 30, 50, 230), edge, 1});        // category selector
  pk.add({127, 300, 84, 100, 28, rgb(236, 230, 210, 240), rgb(90, 80, 60), 1});  // alchemy dialog
  pk.add({93, 230, 40, 115, 20, rgb(20, 26, 54, 220), rgb(100, 120, 170), 1});    // recipe row
  pk.add({8, 236, 24, 118, 12, rgb(30, 40, 80, 220), rgb(120, 140, 200), 1});     // search row
  pk.add({10, 504, 40, 126, 10, dark, edge});                            // the bottom bar
  pk.add({18, 14, 380, 7, 95, rgb(40, 50, 90, 200), edge, 1});           // scroll bar well
  pk.add({169, 250, 312, 63, 78, rgb(14, 20, 44, 220), edge, 1});        // item get list box
  pk.add({172, 230, 185, 58, 46, rgb(50, 90, 140, 230), rgb(200, 220, 255), 1});  // room tile
  pk.add({173, 230, 185, 58, 46, rgb(140, 90, 50, 230), rgb(255, 220, 200), 1});  // bag tile
  pk.add({174, 230, 60, 115, 30, rgb(30, 60, 50, 230), rgb(140, 220, 180)});      // item get heading
  // Layout pieces of the bottom bar (button hints and their plates).
  for (int a : {7, 12, 14, 15, 16, 17}) pk.add({a, 60, 20, 0, 0, hue(a, 2), ink});
  for (int a = 175; a <= 180; ++a) pk.add({a, a <= 177 ? 150 : 44, 22, 0, 0, hue(a, 3), ink});
  // Panel pieces.
  pk.add({166, 20, 16, 0, 0, rgb(230, 80, 60), rgb(255, 230, 220)});    // badge
  pk.add({171, 12, 12, 0, 0, rgb(255, 220, 60), ink, 3});              // chosen mark
  pk.add({6, 22, 20, 0, 0, rgb(255, 255, 255), rgb(120, 160, 255), 3});  // cursor
  pk.add({104, 22, 20, 0, 0, rgb(255, 200, 90), rgb(200, 120, 40), 3});  // marker
  pk.add({105, 6, 6, 0, 0, rgb(255, 255, 220), rgb(255, 255, 255), 4});  // sparkle
  pk.add({94, 100, 28, 0, 0, rgb(250, 250, 235), rgb(80, 80, 80)});      // balloon
  pk.add({95, 150, 28, 0, 0, rgb(250, 250, 235), rgb(80, 80, 80)});      // wide balloon
  // Slot labels (gun, bomb, sword, armour, accessory) and the stat labels.
  for (int a = 0; a <= 4; ++a) pk.add({a, 34, 12, 0, 0, hue(a * 3, 1), ink, 2});
  for (int a : {23, 24, 25, 26, 27, 28, 29, 30, 31, 34, 35, 88}) pk.add({a, 12, 10, 0, 0, hue(a, 4), ink, 2});
  pk.add({32, 5, 8, 0, 0, rgb(120, 220, 140), rgb(40, 90, 50)});  // armour gauge segment
  for (int t = 0; t < 8; ++t) pk.add({37 + t, 14, 12, 0, 0, hue(17, t), ink, 2});     // ammunition types
  for (int c = 0; c < 7; ++c) pk.add({81 + c, 28, 10, 0, 0, hue(c * 2 + 1, 3), ink, 2});  // parameters
  for (int i = 0; i < 18; ++i) pk.add({147 + i, 14, 14, 0, 0, hue(i), ink, 2});       // category icons
  for (int i = 0; i < 19; ++i) pk.add({62 + i, 120, 20, 0, 0, hue(i, 2), ink, 5});      // category titles
  for (int i = 0; i < 19; ++i) pk.add({128 + i, 70, 16, 0, 0, hue(i, 1), ink});         // category labels
  for (int i = 0; i < 8; ++i) pk.add({107 + i, 24, 24, 0, 0, hue(12, i % 4), ink, 2});  // flying items
  for (auto& [a, pic] : g.pics) {
    if (a == 105) pic.blend = 2;     // the sparkles glow
    if (a == 18) pic.alpha = 0.5f;   // the scroll bar's well shows what lies under it
  }
  return g;
}

// Group 6: the event item palette's items (0-44), frame (46), window (47), cursors (48, 55) and the
// arrival mark (54).
template <typename ScreenGroup, typename Pic>
ScreenGroup evitem_group() {
  ScreenGroup g{6, true, {}, {}};
  Packer<ScreenGroup, Pic> pk{&g};
  const paint::Rgba ink = rgb(20, 20, 30);
  pk.add({46, 300, 300, 75, 75, rgb(14, 24, 40, 220), rgb(150, 200, 230), 1});
  pk.add({47, 496, 170, 124, 42, rgb(14, 18, 34, 230), rgb(150, 170, 220), 1});
  for (int n = 0; n < 45; ++n) pk.add({n, 30, 30, 0, 0, hue(n, n % 3), ink, 2});
  pk.add({48, 32, 32, 0, 0, rgb(0, 0, 0, 0), rgb(255, 240, 120), 1});
  pk.add({54, 32, 32, 0, 0, rgb(255, 255, 255, 90), rgb(255, 255, 255), 1});
  pk.add({55, 16, 12, 0, 0, rgb(255, 240, 120), ink, 3});
  return g;
}

// Group 17: the hand-over screen's hint (0) and source boxes (2 the bag, 3 the room).
template <typename ScreenGroup, typename Pic>
ScreenGroup handover_group() {
  ScreenGroup g{17, true, {}, {}};
  Packer<ScreenGroup, Pic> pk{&g};
  const paint::Rgba edge = rgb(150, 170, 220);
  pk.add({0, 500, 36, 125, 9, rgb(16, 20, 40, 230), edge});
  pk.add({1, 16, 16, 0, 0, rgb(16, 20, 40, 230), edge});
  pk.add({2, 230, 122, 115, 61, rgb(140, 90, 50, 230), rgb(255, 220, 200), 1});
  pk.add({3, 230, 122, 115, 61, rgb(50, 90, 140, 230), rgb(200, 220, 255), 1});
  return g;
}

}  // namespace items_blbrd
