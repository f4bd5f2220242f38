// The PDA's billboard pictures, group 20: the device's body with its screen, bezel and lamps, the
// main menu's six page icons with the cursor and the unread badge, the title underline, the scroll
// wells, the enemy pages' cursors and hints. Plain plates and frames of our own; nothing in them is
// a name or a mark, and the only letters are the guild site's menu labels, in our own words.
// Animations the pages do not name are an empty picture.
#pragma once
#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#ifdef VOST_FONT_DIR
#include "font/fontsets.h"
#endif
#include "screens/items_blbrd.h"
#include "screens/paint.h"

namespace pda_blbrd {

using paint::Canvas;
using paint::rgb;

// Text drawn into a picture with the system font as tools/font/mkfont built it for the disc (16 x 18
// cells, in VOST_FONT_DIR); false, with nothing drawn, where that font is not at hand.
inline bool print(Canvas& c, int x, int y, const std::string& text, paint::Rgba ink) {
#ifdef VOST_FONT_DIR
  static const std::vector<std::uint8_t> font = [] {
    std::ifstream in(std::string(VOST_FONT_DIR) + "/SysFontAll.fnt", std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
  }();
  static const std::vector<std::uint16_t> codes = fontsets::system_font().codes;
  auto rd32 = [&](size_t at) {
    return std::uint32_t(font[at]) | std::uint32_t(font[at + 1]) << 8 | std::uint32_t(font[at + 2]) << 16 |
           std::uint32_t(font[at + 3]) << 24;
  };
  constexpr int cw = 16, ch = 18;
  if (font.size() < 20 || rd32(0) != 0x0131A366u || rd32(8) != cw * ch / 2) return false;
  const std::uint32_t count = rd32(4), first = rd32(16);
  std::vector<size_t> glyphs;
  for (std::uint32_t cp : fontsets::utf8(text)) {
    const std::uint16_t code = fontsets::code_of(cp);
    const auto it = std::lower_bound(codes.begin(), codes.end(), code);
    const size_t g = size_t(it - codes.begin());
    if (it == codes.end() || *it != code || g >= count || first + (g + 1) * (cw * ch / 2) > font.size()) return false;
    glyphs.push_back(g);
  }
  for (size_t g : glyphs) {
    const std::uint8_t* cell = font.data() + first + g * (cw * ch / 2);
    for (int i = 0; i < cw * ch; ++i) {
      const int v = (cell[i / 2] >> (i % 2 ? 4 : 0)) & 15;
      if (v) c.blend(x + i % cw, y + i / cw, ink, float(v) / 15.0f);
    }
    x += cw;
  }
  return true;
#else
  (void)c, (void)x, (void)y, (void)text, (void)ink;
  return false;
#endif
}

// The body at half size (shown at 470 x 430 from (21, 6)): a dark shell with the screen's well,
// the direction pad and the four face buttons under their lamps. The screen shows through its
// window: the body lies in front of everything the pages draw.
inline Canvas body_sheet() {
  Canvas c(256, 256);
  c.rect(0, 0, 235, 215, rgb(22, 24, 32));
  c.rect(2, 2, 233, 213, rgb(58, 64, 80));
  c.rect(2, 2, 233, 6, rgb(96, 104, 124));
  c.rect(22, 32, 213, 172, rgb(24, 26, 34));
  for (int y = 35; y < 169; ++y)  // the window the screen shows through
    for (int x = 25; x < 210; ++x) c.at(x, y) = {0, 0, 0, 0};
  auto pad = [&](int sx, int sy) {  // a button under a lamp at screen (sx, sy), 20 x 20
    const float cx = float(sx + 10 - 21) / 2.0f, cy = float(sy + 10 - 6) / 2.0f;
    c.disc(cx, cy, 7, rgb(20, 22, 28));
    c.disc(cx, cy, 5.5f, rgb(84, 90, 108));
  };
  c.rect(45, 181, 55, 209, rgb(20, 22, 28));  // the direction pad's cross
  c.rect(36, 190, 64, 200, rgb(20, 22, 28));
  for (int k : {0, 1, 2, 3}) {
    static const int at[4][2] = {{108, 361}, {129, 385}, {86, 384}, {108, 409}};
    pad(at[k][0], at[k][1]);
  }
  for (int k : {0, 1, 2, 3}) {
    static const int at[4][2] = {{381, 362}, {359, 385}, {381, 410}, {402, 385}};
    pad(at[k][0], at[k][1]);
  }
  // The memo list at half width and a seventh of its height: fourteen ruled rows 15 pixels apart
  // from y 52 of the list (shown from (71, 76)), a box for the page marks at the right.
  c.rect(0, 220, 185, 256, rgb(14, 30, 22));
  for (int r = 0; r < 14; ++r) {
    const int y = 220 + (52 + 15 * r) * 36 / 264;
    c.rect(10, y, 150, y + 1, rgb(40, 110, 70));
  }
  c.rect(152, 220, 154, 256, rgb(60, 150, 90));
  return c;
}

template <typename ScreenGroup, typename Pic>
ScreenGroup pda_group() {
  ScreenGroup g{20, true, {}, {}};
  items_blbrd::Packer<ScreenGroup, Pic> pk{&g};
  const paint::Rgba none = rgb(0, 0, 0, 0), green = rgb(60, 210, 100), ink = rgb(20, 20, 30);
  pk.add({0, 4, 4, 0, 0, none, none});
  pk.add({36, 370, 264, 92, 66, rgb(16, 34, 26), rgb(16, 34, 26)});            // the screen
  pk.add({61, 370, 264, 185, 132, none, rgb(120, 128, 146), 1});               // its bezel
  pk.add({59, 370, 14, 185, 7, rgb(30, 80, 50, 200), rgb(30, 80, 50, 200)});   // its header strip
  pk.add({11, 230, 30, 115, 15, rgb(34, 38, 48), rgb(70, 76, 92), 5});         // the grille
  pk.add({51, 16, 12, 0, 0, rgb(90, 255, 120), rgb(230, 255, 230), 4});        // the power lamp
  for (int a = 3; a <= 10; ++a) pk.add({a, 20, 20, 0, 0, rgb(255, 240, 130, 220), rgb(255, 255, 235), 4});
  for (int n = 0; n < 6; ++n) pk.add({16 + n, 64, 56, 0, 0, items_blbrd::hue(n * 3 + 1, 2), ink, 2});
  pk.add({35, 64, 56, 0, 0, none, rgb(255, 230, 90), 1});                      // the menu cursor
  pk.add({22, 14, 14, 0, 0, rgb(230, 60, 50), rgb(255, 220, 210), 4});         // the unread badge
  pk.add({31, 364, 2, 0, 0, green, green});                                    // the title underline
  pk.add({32, 10, 214, 5, 107, none, rgb(60, 150, 90), 1});                    // scroll wells
  pk.add({47, 318, 10, 159, 5, none, rgb(60, 150, 90), 1});
  for (int a = 52; a <= 54; ++a) pk.add({a, 24, 16, 0, 0, rgb(120, 255, 160, 200), rgb(220, 255, 230), 4});
  pk.add({14, 80, 108, 40, 54, none, rgb(255, 230, 90), 1});                   // the enemy pages' cursors
  pk.add({64, 168, 218, 84, 109, none, rgb(255, 230, 90), 1});
  pk.add({62, 28, 14, 0, 0, rgb(50, 120, 80), green});                         // R1 and L1 hints
  pk.add({63, 28, 14, 0, 0, rgb(50, 120, 80), green});
  pk.add({65, 40, 18, 0, 0, none, green, 1});                                  // the category tab
  // The configuration page: the row cursor and its two arrows, the gauges, the message icons and
  // the header plate.
  pk.add({34, 190, 19, 95, 19, rgb(40, 130, 80, 110), rgb(40, 130, 80, 110)});
  pk.add({37, 8, 12, 0, 0, green, green, 3});
  pk.add({38, 8, 12, 0, 0, green, green, 3});
  pk.add({39, 88, 16, 0, 0, none, rgb(60, 150, 90), 1});
  for (int j = 0; j < 7; ++j) pk.add({40 + j, 10, 10, 0, 0, paint::mix(rgb(60, 210, 100), rgb(230, 250, 120), float(j) / 6.0f), ink});
  for (int i = 0; i < 3; ++i) pk.add({55 + i, 20, 16, 0, 0, items_blbrd::hue(i * 5 + 2, 2), ink, 2});
  pk.add({58, 160, 18, 0, 0, rgb(30, 80, 50, 220), green});
  // The mail page: the read and unread envelopes and the header plate.
  pk.add({23, 16, 12, 0, 0, rgb(70, 110, 90), rgb(150, 200, 170), 1});
  pk.add({24, 16, 12, 0, 0, rgb(240, 230, 140), rgb(255, 255, 220), 0});
  pk.add({30, 120, 18, 0, 0, rgb(30, 80, 50, 220), green});
  // The glossary's and the help page's tab cursors, the word kind icons (25-27, 29) and the help
  // topics' icon (28).
  pk.add({33, 18, 18, 0, 0, none, rgb(255, 230, 90), 1});
  pk.add({50, 62, 18, 0, 0, none, rgb(255, 230, 90), 1});
  for (int a = 25; a <= 29; ++a) pk.add({a, 14, 14, 0, 0, items_blbrd::hue(a * 2, 1), ink, 2});
  // The memo page: the list of fourteen memo rows (2, drawn on the body's sheet below), its cursor
  // (13) and the unread and read page marks (66, 67).
  pk.add({13, 12, 12, 0, 0, rgb(255, 230, 90), ink, 3});
  pk.add({66, 12, 10, 0, 0, rgb(240, 230, 140), rgb(255, 255, 220)});
  pk.add({67, 12, 10, 0, 0, rgb(70, 110, 90), rgb(150, 200, 170), 1});
  // A frame's clear inside: the packer blends its fill over the edge colour, which a fill of alpha 0
  // leaves as it was.
  for (const auto& [a, pic] : g.pics)
    if (a == 61 || a == 39 || a == 33 || a == 50 || a == 35 || a == 32 || a == 47 || a == 14 || a == 64 || a == 65)
      for (int y = pic.sy + 2; y < pic.sy + pic.sh - 2; ++y)
        for (int x = pic.sx + 2; x < pic.sx + pic.sw - 2; ++x) g.sheets[size_t(pic.sheet)].at(x, y) = {0, 0, 0, 0};
  const int bodySheet = int(g.sheets.size());
  g.sheets.push_back(body_sheet());
  g.pics.push_back({1, Pic{bodySheet, 0, 0, 235, 215, 470.0f, 430.0f, 0, 0}});
  g.pics.push_back({2, Pic{bodySheet, 0, 220, 185, 36, 370.0f, 264.0f, 0, 0}});
  for (auto& [a, pic] : g.pics)
    if (a == 31) pic.px = pic.w;  // the underline grows leftwards from its right end
  return g;
}

// Group 53, the guild's access animation over the name entry: the guild's emblem that spins (0, its
// pivot in its middle), the two signal bars that light in turn (1, 2) and the steady bar (3).
template <typename ScreenGroup, typename Pic>
ScreenGroup guild_access_group() {
  ScreenGroup g{53, true, {}, {}};
  Canvas c(256, 256);
  c.disc(24, 24, 22, rgb(30, 40, 60));
  c.ring(24, 24, 16, 21, rgb(90, 200, 220));
  c.poly({24, 10, 36, 30, 12, 30}, rgb(240, 220, 120));
  for (int k = 0; k < 3; ++k) {
    const paint::Rgba on = k == 2 ? rgb(120, 240, 160) : rgb(90, 200, 220), off = rgb(30, 50, 60);
    const int y = 60 + 16 * k;
    c.rect(0, y, 120, y + 12, rgb(20, 24, 34));
    for (int b = 0; b < 10; ++b) c.rect(3 + 12 * b, y + 3, 12 + 12 * b, y + 9, b < 4 + 3 * k ? on : off);
  }
  g.sheets = {c};
  g.pics.push_back({0, Pic{0, 0, 0, 48, 48, 48, 48, 24, 24}});
  g.pics.push_back({1, Pic{0, 0, 60, 120, 12, 120, 12, 0, 0}});
  g.pics.push_back({2, Pic{0, 0, 76, 120, 12, 120, 12, 0, 0}});
  g.pics.push_back({3, Pic{0, 0, 92, 120, 12, 120, 12, 0, 0}});
  return g;
}

// Group 14, the guild site: the backdrop (0), the header plates (1, 2), the menu panel with a sign
// and a label on each of its five rows (3), the cursor (5) and the row highlight (8), the buddy icons (20-26),
// the client panels (11-19), the list's bottom bar (4), selection frame (6), trust marks (9, 10) and
// arrows (55, 56), the ornaments (47, 50, 53) and the mail picture (57).
template <typename ScreenGroup, typename Pic>
ScreenGroup guild_group() {
  ScreenGroup g{14, true, {}, {}};
  items_blbrd::Packer<ScreenGroup, Pic> pk{&g};
  const paint::Rgba none = rgb(0, 0, 0, 0), edge = rgb(150, 180, 220), ink = rgb(20, 20, 30);
  pk.add({0, 482, 428, 241, 214, rgb(14, 20, 40, 235), edge, 1});
  pk.add({1, 300, 24, 150, 12, rgb(40, 60, 110), edge});
  pk.add({2, 320, 16, 160, 8, rgb(40, 60, 110), edge});
  pk.add({4, 460, 84, 115, 21, rgb(196, 204, 220, 235), edge, 1});  // light: the fee and the purse print dark on it
  pk.add({5, 12, 12, 0, 0, rgb(255, 230, 90), ink, 3});
  pk.add({6, 112, 196, 56, 98, none, rgb(255, 230, 90), 1});
  pk.add({8, 140, 24, 70, 12, rgb(80, 130, 220, 120), rgb(80, 130, 220, 120)});
  pk.add({9, 10, 10, 0, 0, rgb(255, 200, 80), ink, 4});
  pk.add({10, 8, 8, 0, 0, rgb(240, 240, 200), ink, 4});
  for (int c = 0; c < 9; ++c) pk.add({11 + c, 106, 190, 53, 95, items_blbrd::hue(c * 2, 1), ink, 1});
  for (int b = 20; b <= 26; ++b) pk.add({b, 24, 24, 0, 0, items_blbrd::hue(b, 2), ink, 2});
  pk.add({47, 80, 20, 0, 0, rgb(40, 60, 110), edge, 5});
  pk.add({50, 60, 20, 0, 0, rgb(40, 60, 110), edge, 5});
  pk.add({53, 60, 20, 0, 0, rgb(40, 60, 110), edge, 5});
  pk.add({55, 12, 16, 0, 0, rgb(255, 230, 90), ink, 3});
  pk.add({56, 12, 16, 0, 0, rgb(255, 230, 90), ink, 3});
  for (const auto& [a, pic] : g.pics)
    if (a == 6)
      for (int y = pic.sy + 2; y < pic.sy + pic.sh - 2; ++y)
        for (int x = pic.sx + 2; x < pic.sx + pic.sw - 2; ++x) g.sheets[size_t(pic.sheet)].at(x, y) = {0, 0, 0, 0};
  // The menu panel (shown at 150 x 170 from (19, 90)) and the mail picture, drawn on a sheet of
  // their own.
  Canvas c(256, 256);
  c.rect(0, 0, 150, 170, edge);
  c.rect(2, 2, 148, 168, rgb(20, 30, 60, 235));
  for (int r = 0; r < 5; ++r) {
    const float cy = float(41 + 32 * r), cx = 20;
    const paint::Rgba sign = items_blbrd::hue(r * 3 + 2, 3);
    switch (r) {
      case 0: c.rect(int(cx) - 7, int(cy) - 8, int(cx) + 7, int(cy) + 8, sign); break;        // the list: a sheet
      case 1: c.poly({cx - 8, cy, cx - 2, cy + 7, cx + 9, cy - 7}, sign); break;               // the report: a tick
      case 2: c.disc(cx, cy, 8, sign); c.disc(cx, cy, 4, rgb(20, 30, 60)); break;              // the tips: a ring
      case 3: for (int k = 0; k < 3; ++k) c.rect(int(cx) - 8 + 6 * k, int(cy) + 6 - 5 * k, int(cx) - 4 + 6 * k, int(cy) + 8, sign); break;
      default: c.rect(int(cx) - 9, int(cy) - 6, int(cx) + 9, int(cy) + 6, sign); c.line(cx - 9, cy - 6, cx, cy + 1, 1.5f, ink); c.line(cx, cy + 1, cx + 9, cy - 6, 1.5f, ink); break;
    }
    // The row's label; a rule where the font is not at hand.
    static const char* const kLabels[5] = {"依頼一覧", "依頼報告", "情報", "ランキング", "メール"};
    if (!print(c, 38, int(cy) - 9, kLabels[r], rgb(200, 210, 235))) c.rect(36, int(cy) - 1, 136, int(cy) + 1, rgb(90, 110, 160));
  }
  c.rect(0, 180, 200, 256, rgb(236, 230, 210));  // the mail picture: an envelope, 200 x 76 of it shown
  c.poly({0, 180, 100, 230, 200, 180}, rgb(200, 190, 160));
  c.rect(150, 190, 186, 214, rgb(190, 60, 50));
  const int sheet = int(g.sheets.size());
  g.sheets.push_back(c);
  g.pics.push_back({3, Pic{sheet, 0, 0, 150, 170, 150.0f, 170.0f, 0, 0}});
  g.pics.push_back({57, Pic{sheet, 0, 180, 200, 76, 200.0f, 120.0f, 0, 0}});
  return g;
}

// Group 11, the accepted quests: the row plate (3) with the number's well and the count box, the
// cursor (33), the refuse page's three hints (34, 36, 38), the send pointer's base, stem and head
// (12, 13, 11) and the help bar's plates (28-31); the detail board's portrait panel (0) and item panel
// (2), both drawn at twice their sheet size and centred on their place, its trust marks (14, 15), the
// completion stamps (25, 26 over the item panel, 27 at the screen's centre), the footer's plate (32)
// and the hints (35, 37).
template <typename ScreenGroup, typename Pic>
ScreenGroup quest_group() {
  ScreenGroup g{11, true, {}, {}};
  items_blbrd::Packer<ScreenGroup, Pic> pk{&g};
  const paint::Rgba edge = rgb(150, 180, 220), ink = rgb(20, 20, 30), gold = rgb(255, 230, 90);
  pk.add({3, 392, 46, 196, 23, rgb(20, 34, 70, 220), edge, 1});
  pk.add({33, 24, 24, 12, 12, gold, ink, 3});
  pk.add({34, 60, 20, 0, 0, rgb(40, 60, 110), edge, 2});
  pk.add({36, 56, 18, 0, 0, rgb(40, 60, 110), edge, 2});
  pk.add({38, 60, 20, 0, 0, rgb(40, 60, 110), edge, 2});
  pk.add({12, 14, 10, 0, 0, gold, ink, 4});
  pk.add({13, 4, 14, 0, 0, gold, gold});
  pk.add({11, 20, 12, 0, 0, gold, ink, 2});
  pk.add({28, 36, 36, 18, 18, rgb(40, 60, 110), edge, 1});
  pk.add({29, 170, 36, 85, 18, rgb(24, 34, 70, 230), edge, 1});
  pk.add({30, 116, 36, 58, 18, rgb(24, 34, 70, 230), edge, 1});
  pk.add({31, 170, 36, 85, 18, rgb(24, 34, 70, 230), edge, 1});
  const paint::Rgba red = rgb(200, 50, 40);
  pk.add({0, 232, 300, 116, 150, rgb(18, 28, 56, 235), edge, 1});
  pk.add({2, 232, 280, 116, 140, rgb(18, 28, 56, 235), edge, 1});
  pk.add({14, 10, 10, 0, 0, rgb(255, 200, 80), ink, 4});
  pk.add({15, 8, 8, 0, 0, rgb(240, 240, 200), ink, 4});
  pk.add({25, 70, 70, 0, 0, rgb(0, 0, 0, 0), red, 1});
  pk.add({26, 50, 50, 0, 0, rgb(250, 120, 90, 160), red, 4});
  pk.add({27, 200, 80, 100, 40, rgb(250, 240, 220, 220), red, 1});
  pk.add({32, 60, 20, 0, 0, rgb(40, 60, 110), edge, 2});
  pk.add({35, 40, 18, 0, 0, rgb(40, 60, 110), edge, 2});
  pk.add({37, 60, 18, 0, 0, rgb(40, 60, 110), edge, 2});
  for (auto& [a, pic] : g.pics)
    if (a == 0 || a == 2 || a == 27) pic.px = pic.w / 2.0f, pic.py = pic.h / 2.0f;
  return g;
}

// Group 59, the memo-get popup: the result stamp (0, centred on its place), the prompt before and
// after confirming (2, 3) and the sweep bar (4).
template <typename ScreenGroup, typename Pic>
ScreenGroup memo_get_group() {
  ScreenGroup g{59, true, {}, {}};
  items_blbrd::Packer<ScreenGroup, Pic> pk{&g};
  const paint::Rgba edge = rgb(150, 180, 220), gold = rgb(255, 230, 90), red = rgb(200, 50, 40);
  pk.add({0, 160, 64, 80, 32, rgb(250, 240, 220, 230), red, 1});
  pk.add({2, 90, 24, 0, 0, rgb(40, 60, 110), edge, 2});
  pk.add({3, 90, 24, 0, 0, rgb(60, 110, 60), gold, 2});
  pk.add({4, 532, 6, 133, 3, rgb(120, 220, 255, 200), rgb(120, 220, 255, 200)});
  for (auto& [a, pic] : g.pics)
    if (a == 0) pic.px = 80, pic.py = 32;
  return g;
}

// Groups 54, 55 and 56, the enemy data page's portraits: animation 0 the blank picture, then one
// figure of blocks per enemy (normal 80 x 108, bosses and people 168 x 218, drawn at half size).
template <typename ScreenGroup, typename Pic>
ScreenGroup enemy_group(int group) {
  ScreenGroup g{group, true, {}, {}};
  const bool small = group == 54;
  const int w = small ? 80 : 84, h = small ? 108 : 109, count = group == 54 ? 19 : group == 55 ? 15 : 16;
  const float sw = small ? 80.0f : 168.0f, sh = small ? 108.0f : 218.0f;
  const int perRow = 256 / (w + 1), perSheet = perRow * (256 / (h + 1));
  for (int a = 0; a <= count; ++a) {
    const int k = a % perSheet, sheet = a / perSheet;
    if (sheet >= int(g.sheets.size())) g.sheets.push_back(Canvas(256, 256));
    Canvas& c = g.sheets[size_t(sheet)];
    const int x = (k % perRow) * (w + 1), y = (k / perRow) * (h + 1);
    c.rect(x, y, x + w, y + h, rgb(60, 150, 90));
    c.rect(x + 2, y + 2, x + w - 2, y + h - 2, rgb(10, 24, 18));
    if (a > 0) {
      const paint::Rgba body = items_blbrd::hue(a * 5 + group, 1);
      const int cx = x + w / 2, top = y + 12 + (a * 7) % 14;
      c.rect(cx - 14 - a % 5, top + 22, cx + 14 + a % 5, y + h - 14, body);
      c.rect(cx - 10, top, cx + 10, top + 20, paint::mix(body, rgb(255, 255, 255), 0.3f));
      c.rect(cx - 6, top + 7, cx - 2, top + 11, rgb(250, 60, 40));
      c.rect(cx + 2, top + 7, cx + 6, top + 11, rgb(250, 60, 40));
    }
    g.pics.push_back({a, Pic{sheet, x, y, w, h, sw, sh, 0, 0}});
  }
  return g;
}

}  // namespace pda_blbrd
