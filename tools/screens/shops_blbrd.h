// The status, profile and shop screens' billboard pictures: group 3 (the status panel, page frames,
// header, cursor, the profile form's field frames and selectors, the skill panel and the portraits;
// its other animations, the message dialog's among them, stay as they are), group 8 (the mail-order
// shop), group 9 (the trade shop), group 10 (the school shop) and group 15 (the music collection).
// Plain plates, frames, chips and marks of our own; nothing in them is a letter, a name or a mark.
#pragma once
#include <vector>

#include "screens/items_blbrd.h"
#include "screens/paint.h"

namespace shops_blbrd {

using items_blbrd::hue;
using items_blbrd::Packer;
using items_blbrd::Plate;
using paint::rgb;

// The picture of `anim` gets its pivot at its centre.
template <typename ScreenGroup>
void centre(ScreenGroup& g, int anim) {
  for (auto& [a, p] : g.pics)
    if (a == anim) p.px = p.w / 2, p.py = p.h / 2;
}

// The picture of `anim` keeps only its rim (2 pixels on the sheet): the inside is cleared.
template <typename ScreenGroup>
void hollow(ScreenGroup& g, int anim) {
  for (auto& [a, p] : g.pics)
    if (a == anim) {
      paint::Canvas& c = g.sheets[size_t(p.sheet)];
      for (int y = p.sy + 2; y < p.sy + p.sh - 2; ++y)
        for (int x = p.sx + 2; x < p.sx + p.sw - 2; ++x) c.at(x, y) = rgb(0, 0, 0, 0);
    }
}

// Group 3 over its generic pictures.
template <typename ScreenGroup, typename Pic>
ScreenGroup status_group() {
  ScreenGroup g{3, false, {}, {}};
  Packer<ScreenGroup, Pic> pk{&g};
  const paint::Rgba paper = rgb(228, 226, 214, 240), edge = rgb(70, 80, 110), ink = rgb(20, 20, 30);
  pk.add({5, 496, 436, 124, 109, paper, edge, 1});                            // the panel
  pk.add({34, 400, 180, 100, 45, rgb(236, 232, 220, 245), rgb(90, 70, 50), 1});  // the skill panel
  pk.add({1, 236, 66, 118, 33, rgb(0, 0, 0, 0), rgb(110, 120, 150), 1});      // the player's page frame
  pk.add({2, 236, 66, 118, 33, rgb(0, 0, 0, 0), rgb(150, 110, 120), 1});      // a buddy's page frame
  pk.add({4, 220, 26, 110, 13, rgb(60, 80, 140, 230), edge});                 // the header
  pk.add({3, 18, 18, 0, 0, hue(3, 2), ink, 2});                               // a decoration
  pk.add({0, 20, 16, 0, 0, rgb(255, 140, 60), ink, 3});                       // the cursor
  // The profile form: field frames (15-33) and the selectors (9-14).
  for (int a = 15; a <= 33; ++a) pk.add({a, a % 2 ? 60 : 44, a % 3 ? 22 : 14, 0, 0, rgb(200, 210, 230, 120), rgb(90, 100, 140), 1});
  for (int a = 9; a <= 14; ++a) pk.add({a, a >= 12 ? 80 : 34, 16, 0, 0, rgb(80, 140, 230, 150), rgb(40, 70, 160), 0});
  // Portraits: the player (35) and buddies 1-25 (36-60), a head and shoulders on a tinted plate.
  for (int n = 0; n < 26; ++n) pk.add({35 + n, 56, 64, 0, 0, hue(n, 4), rgb(60, 60, 70), 0});
  for (auto& [a, p] : g.pics)
    if (a >= 35 && a <= 60) {
      paint::Canvas& c = g.sheets[size_t(p.sheet)];
      c.disc(float(p.sx + 28), float(p.sy + 24), 12, hue(a, 1));
      c.rect(p.sx + 10, p.sy + 40, p.sx + 46, p.sy + 63, hue(a, 1));
    }
  hollow(g, 1);
  hollow(g, 2);
  centre(g, 5);
  centre(g, 34);
  return g;
}

// Group 8, the mail-order shop.
template <typename ScreenGroup, typename Pic>
ScreenGroup zudi_group() {
  ScreenGroup g{8, true, {}, {}};
  Packer<ScreenGroup, Pic> pk{&g};
  const paint::Rgba edge = rgb(150, 190, 160), ink = rgb(20, 20, 30);
  pk.add({0, 482, 428, 120, 107, rgb(14, 30, 26, 235), edge, 1});        // the frame of all pages
  pk.add({1, 330, 92, 110, 46, rgb(24, 60, 50, 230), edge, 1});          // the top page's board
  pk.add({2, 330, 20, 110, 10, rgb(24, 60, 50, 230), edge});             // the shop page's list heading
  pk.add({3, 90, 150, 45, 75, rgb(30, 50, 46, 230), edge, 1});           // the totals box
  for (int a : {4, 5, 6, 7}) pk.add({a, 200, 18, 0, 0, hue(a + 10, 2), ink});  // the bottom hints
  for (int a : {8, 9, 10}) pk.add({a, 70, 16, 0, 0, hue(a, 3), ink, 2});   // labels
  pk.add({11, 334, 76, 167, 38, rgb(0, 0, 0, 0), rgb(255, 230, 120), 1}); // the row frame
  pk.add({12, 100, 48, 50, 24, rgb(40, 70, 60, 230), edge, 1});           // the price plate
  pk.add({13, 20, 16, 0, 0, rgb(230, 240, 230), ink});                    // the count box
  pk.add({59, 10, 10, 0, 0, rgb(230, 200, 90), ink, 2});                  // the price mark
  pk.add({15, 44, 20, 0, 0, rgb(255, 200, 80), ink, 3});                  // the cursor's tail
  pk.add({16, 30, 30, 0, 0, rgb(255, 240, 160, 200), rgb(255, 200, 60), 4});  // the cursor's head
  pk.add({17, 14, 312, 7, 104, rgb(30, 60, 50, 200), edge, 1});           // the list's side piece
  pk.add({64, 250, 150, 125, 75, rgb(40, 60, 80, 220), rgb(160, 190, 220), 1});  // the help picture
  hollow(g, 11);
  return g;
}

// Group 9, the trade shop.
template <typename ScreenGroup, typename Pic>
ScreenGroup trade_group() {
  ScreenGroup g{9, true, {}, {}};
  Packer<ScreenGroup, Pic> pk{&g};
  const paint::Rgba edge = rgb(200, 170, 120), ink = rgb(20, 20, 30);
  pk.add({1, 420, 330, 105, 110, rgb(40, 28, 16, 225), edge, 1});        // the frame
  pk.add({2, 140, 70, 70, 35, rgb(70, 50, 30, 230), edge, 1});           // a trade panel
  pk.add({5, 60, 18, 0, 0, hue(5, 2), ink});                             // labels
  pk.add({6, 80, 18, 0, 0, hue(6, 2), ink});
  pk.add({9, 262, 72, 131, 36, rgb(0, 0, 0, 0), rgb(255, 230, 120), 1}); // the cursor
  pk.add({4, 14, 12, 0, 0, rgb(255, 220, 90), ink, 3});                  // the chooser's pointer
  pk.add({3, 30, 8, 0, 0, rgb(255, 230, 150), ink});                     // the chooser's bracket
  pk.add({0, 6, 20, 0, 0, rgb(255, 230, 150), ink});
  pk.add({7, 6, 20, 0, 0, rgb(255, 230, 150), ink});
  hollow(g, 9);
  return g;
}

// Group 10, the school shop.
template <typename ScreenGroup, typename Pic>
ScreenGroup store_group() {
  ScreenGroup g{10, true, {}, {}};
  Packer<ScreenGroup, Pic> pk{&g};
  const paint::Rgba edge = rgb(170, 170, 220), ink = rgb(20, 20, 30);
  pk.add({0, 470, 350, 118, 88, rgb(22, 24, 50, 230), edge, 1});         // the frame
  for (int a : {2, 3, 6, 7}) pk.add({a, 22, 18, 0, 0, hue(a + 3, 2), ink, 2});  // button hints
  pk.add({4, 334, 76, 167, 38, rgb(0, 0, 0, 0), rgb(255, 230, 120), 1}); // the cursor
  pk.add({8, 100, 44, 50, 22, rgb(40, 44, 90, 230), edge, 1});           // the price plate
  pk.add({9, 28, 18, 0, 0, rgb(230, 230, 245), ink});                    // the count box
  hollow(g, 4);
  return g;
}

// Group 15, the music collection.
template <typename ScreenGroup, typename Pic>
ScreenGroup collect_group() {
  ScreenGroup g{15, true, {}, {}};
  Packer<ScreenGroup, Pic> pk{&g};
  const paint::Rgba edge = rgb(200, 190, 150), ink = rgb(40, 40, 60);
  pk.add({2, 270, 180, 90, 60, rgb(240, 236, 220, 235), edge, 1});      // the board
  pk.add({0, 420, 120, 105, 30, rgb(240, 236, 220, 235), edge, 1});     // the text frame
  pk.add({1, 168, 200, 84, 100, rgb(240, 236, 220, 235), edge, 1});     // the picture frame
  pk.add({3, 512, 40, 128, 10, rgb(80, 70, 50, 230), edge});            // the header
  pk.add({4, 36, 36, 18, 18, rgb(0, 0, 0, 0), rgb(230, 120, 60), 1});   // the cursor
  for (int n = 0; n < 12; ++n) pk.add({5 + n, 28, 28, 0, 0, hue(n * 3, 2), ink, 2});  // icons
  for (int n = 0; n < 12; ++n) pk.add({17 + n, 160, 192, 40, 48, hue(n * 3, 4), ink});  // pictures
  for (auto& [a, p] : g.pics)
    if (a >= 17 && a <= 28) {
      paint::Canvas& c = g.sheets[size_t(p.sheet)];
      c.disc(float(p.sx + 20), float(p.sy + 20), 12, hue(a * 3, 0));
      c.rect(p.sx + 6, p.sy + 36, p.sx + 34, p.sy + 40, hue(a * 3, 0));
    }
  hollow(g, 4);
  return g;
}

// Group 2's pictures of the dungeon's object screens, after the shared 2D pictures: the target
// marker's strip (136), the analysis frame (145-147), the enemy picture (148), the lock panel, its
// label and gauge (149, 151, 152), the refusal mark (150), the label plate (156, 157) and the
// target-change hint (158, 159). Pivots put each where its screen expects it.
template <typename ScreenGroup, typename Pic>
void object_pics(ScreenGroup& g) {
  Packer<ScreenGroup, Pic> pk{&g};
  pk.sheet = int(g.sheets.size()) - 1;
  pk.y = 256;  // the next picture starts a sheet of its own
  const paint::Rgba edge = rgb(120, 220, 150), ink = rgb(20, 30, 24);
  pk.add({136, 512, 24, 128, 6, rgb(40, 200, 90, 200), edge});
  pk.add({145, 376, 150, 94, 75, rgb(10, 30, 20, 220), edge, 1});
  pk.add({146, 360, 4, 90, 2, rgb(80, 220, 130), edge});
  pk.add({147, 120, 16, 60, 8, rgb(30, 90, 60, 230), edge});
  pk.add({148, 100, 100, 50, 50, rgb(90, 40, 50, 230), rgb(220, 120, 120), 1});
  pk.add({149, 180, 56, 90, 28, rgb(10, 30, 20, 225), edge, 1});
  pk.add({151, 40, 14, 0, 0, rgb(60, 160, 100), ink});
  pk.add({152, 80, 8, 0, 0, rgb(120, 255, 150), rgb(40, 120, 60)});
  pk.add({150, 24, 24, 0, 0, rgb(230, 50, 50, 230), rgb(255, 220, 220), 2});
  pk.add({156, 160, 24, 80, 12, rgb(10, 40, 24, 200), edge});
  pk.add({157, 160, 4, 80, 2, rgb(120, 255, 150), edge});
  pk.add({158, 150, 22, 75, 11, rgb(10, 40, 24, 200), edge});
  pk.add({159, 150, 4, 75, 2, rgb(120, 255, 150), edge});
  for (auto& [a, p] : g.pics) {
    if (a == 145) p.px = 188, p.py = -40;
    if (a == 146) p.px = 180, p.py = -44;
    if (a == 147) p.px = 60, p.py = -50;
    if (a == 148) p.px = 50, p.py = 50;
    if (a == 149) p.px = 0, p.py = 90;
    if (a == 150) p.px = 12, p.py = 12;
    if (a == 156 || a == 157) p.px = -100, p.py = 12;
    if (a == 158 || a == 159) p.px = -108, p.py = 11;
  }
}

}  // namespace shops_blbrd
