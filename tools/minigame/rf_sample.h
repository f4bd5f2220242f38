// The retro mini-game's sample data files: a ten-floor dungeon map, 20 enemies, 100 items, the event
// records of a short quest and the riddle words, in the files' little-endian layouts. Sample content:
// our own names and numbers; every size and field place is the files' own. The disc tool writes them,
// and tests and fuzzers build them in memory.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/text/sjis.h"

namespace rf_sample {

using Bytes = std::vector<std::uint8_t>;

inline void put8(Bytes& b, size_t at, int v) { b[at] = std::uint8_t(v); }
inline void put16(Bytes& b, size_t at, int v) {
  b[at] = std::uint8_t(v);
  b[at + 1] = std::uint8_t(unsigned(v) >> 8);
}
inline void put32(Bytes& b, size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = std::uint8_t(v >> (8 * i));
}
inline void text(Bytes& b, size_t at, size_t cap, const char* s) {
  size_t n = std::strlen(s);
  if (n >= cap) n = cap - 1;
  std::memcpy(b.data() + at, s, n);
}

// ---- enemies ------------------------------------------------------------------------------------------

struct Enemy {
  const char* name;
  int type, hp, atk, spd, ailChance, ailKind;
  std::uint32_t exp;
  int rewardChance;
  int rewItem, rewShare, rewMax;
};

inline const Enemy* enemies() {
  static const Enemy e[20] = {
      {"ｻｿﾘ"_sj, 0, 12, 3, 3, 10, 1, 6, 30, 26, 60, 1},       {"ｵｵｺｳﾓﾘ"_sj, 1, 10, 3, 6, 0, 0, 5, 20, 26, 50, 1},
      {"ﾐｲﾗ"_sj, 0, 22, 5, 3, 10, 2, 12, 30, 28, 60, 1},      {"ｽﾅﾍﾋﾞ"_sj, 1, 16, 4, 5, 15, 1, 10, 30, 26, 50, 2},
      {"ﾎﾈｿﾞｳ"_sj, 0, 30, 6, 4, 0, 0, 18, 30, 84, 70, 5},     {"ﾔﾐｶﾞﾗｽ"_sj, 1, 24, 6, 7, 10, 3, 16, 30, 29, 50, 1},
      {"ｲﾜｶﾞﾆ"_sj, 0, 40, 7, 3, 0, 0, 24, 30, 30, 60, 1},     {"ﾋﾄｸｲﾊﾞﾅ"_sj, 0, 36, 8, 4, 20, 3, 26, 30, 31, 50, 1},
      {"ｽﾅﾑｼ"_sj, 1, 10, 2, 4, 0, 0, 14, 30, 26, 50, 2},      {"ｶｹﾞﾈｽﾞﾐ"_sj, 1, 9, 2, 4, 0, 0, 9, 40, 26, 60, 1},
      {"ﾊｶﾓﾘ"_sj, 0, 70, 10, 6, 0, 0, 60, 30, 31, 60, 1},     {"ｼﾞｬｯｶﾙ"_sj, 0, 60, 11, 8, 0, 0, 55, 30, 30, 50, 1},
      {"ﾍﾋﾞﾂｶｲ"_sj, 0, 55, 10, 6, 25, 1, 50, 30, 28, 60, 1},  {"ｲｼﾉﾍｲｼ"_sj, 0, 90, 13, 5, 0, 0, 80, 30, 31, 60, 2},
      {"ﾉﾛｲﾉﾂﾎﾞ"_sj, 0, 45, 9, 9, 30, 2, 70, 40, 84, 60, 9}, {"ｷﾝﾉﾑｼ"_sj, 1, 50, 12, 10, 0, 0, 90, 30, 31, 50, 2},
      {"ｱｸﾏﾉｲﾇ"_sj, 0, 100, 15, 9, 0, 0, 120, 30, 31, 60, 2}, {"ｽﾌｨﾝｸｽﾓﾄﾞｷ"_sj, 2, 260, 18, 8, 20, 3, 500, 0, -1, 0, 0},
      {"ｵｳﾉﾐｲﾗ"_sj, 2, 180, 16, 7, 20, 1, 300, 0, -1, 0, 0},  {"ﾔﾐﾉｵｳ"_sj, 2, 400, 22, 10, 25, 2, 900, 0, -1, 0, 0},
  };
  return e;
}

inline Bytes enm() {
  Bytes b(8 + 20 * 84, 0);
  text(b, 0, 8, "RFENM01");
  for (int k = 0; k < 20; ++k) {
    const Enemy& e = enemies()[k];
    size_t o = 8 + 84 * size_t(k);
    text(b, o, 30, e.name);
    put8(b, o + 33, e.type);
    put16(b, o + 36, e.hp);
    put8(b, o + 38, e.atk);
    put8(b, o + 39, e.spd);
    // Resistances 1-10: sample values; the later kinds shrug off poison and paralysis more.
    for (int el = 1; el <= 10; ++el) put8(b, o + 39 + size_t(el), (el == 8 || el == 9) ? (k >= 10 ? 40 : 0) : (k + el) % 5 == 0 ? 50 : 0);
    put8(b, o + 50, e.ailChance);
    put8(b, o + 51, e.ailKind);
    put8(b, o + 52, 0);
    if (e.rewItem > 0) {
      put16(b, o + 54, e.rewItem);
      put8(b, o + 56, e.rewShare);
      put8(b, o + 57, e.rewMax);
      put16(b, o + 58, 26);
      put8(b, o + 60, 100 - e.rewShare);
      put8(b, o + 61, 1);
    }
    put32(b, o + 76, e.exp);
    put8(b, o + 80, e.rewardChance);
  }
  return b;
}

// ---- items --------------------------------------------------------------------------------------------

struct Item {
  int id;
  const char* name;
  int eff, unlimited, cls, power, elem, rate, range, se, least, largest;
  const char* desc;
};

inline Bytes itm() {
  static const Item items[] = {
      {0, "ｽﾃﾞ"_sj, 0, 1, 2, 50, 0, 0, 0, -1, 1, 2, "ﾅﾆﾓ ﾓﾀﾅｲ ﾃ"_sj},
      {1, "ﾀﾝｹﾝ"_sj, 6, 1, 0, 100, 0, 0, 0, 21, 1, 4, "ﾁｲｻﾅ ｹﾝ｡ ｶﾙｸﾃ ﾂｶｲﾔｽｲ"_sj},
      {2, "ｽﾘﾝｸﾞ"_sj, 0, 1, 1, 100, 3, 0, 0, 22, 2, 5, "ｲｼｦ ﾄﾊﾞｽ ﾄﾞｳｸﾞ"_sj},
      {3, "ﾑﾁ"_sj, 0, 1, 0, 120, 5, 30, 1, 21, 2, 5, "ﾑﾚｦ ﾅｷﾞﾊﾗｳ"_sj},
      {4, "ｼｬﾑｼｰﾙ"_sj, 6, 1, 0, 160, 0, 0, 0, 21, 3, 7, "ﾏｶﾞｯﾀ ｹﾝ"_sj},
      {5, "ﾄﾞｸﾉﾔﾘ"_sj, 4, 1, 0, 150, 0, 40, 0, 21, 3, 6, "ﾄﾞｸｦ ﾇｯﾀ ﾔﾘ"_sj},
      {6, "ﾕﾐ"_sj, 0, 1, 1, 150, 3, 0, 0, 22, 3, 8, "ﾔｦ ｲﾙ"_sj},
      {7, "ﾀｲﾖｳﾉｹﾝ"_sj, 6, 1, 0, 250, 1, 0, 0, 21, 5, 10, "ﾋｶﾘｦ ﾔﾄﾞｽ ｹﾝ"_sj},
      {8, "ﾗｲﾌﾙ"_sj, 0, 1, 1, 200, 3, 0, 0, 22, 5, 9, "ﾁｶﾗﾂﾞﾖｲ ﾃｯﾎﾟｳ"_sj},
      {9, "ｵﾉ"_sj, 0, 1, 0, 200, 7, 0, 1, 21, 4, 9, "ｵﾓｲ ｵﾉ"_sj},
      {10, "ｾｲﾅﾙﾂｴ"_sj, 8, 1, 0, 180, 4, 30, 2, 21, 3, 6, "ﾐｽﾞﾉ ﾁｶﾗｦ ﾂｶｳ"_sj},
      {11, "ﾋﾉﾀﾏ"_sj, 0, 0, 2, 0, 1, 0, 1, 23, 10, 16, "ﾅｹﾞﾙﾄ ﾓｴｱｶﾞﾙ"_sj},
      {12, "ｲｶﾂﾞﾁ"_sj, 0, 0, 2, 0, 2, 0, 2, 23, 8, 14, "ｶﾐﾅﾘｶﾞ ｵﾁﾙ"_sj},
      {13, "ﾊﾞｸﾀﾞﾝ"_sj, 0, 0, 2, 0, 6, 0, 2, 23, 14, 20, "ﾊﾃﾞﾆ ﾊﾞｸﾊﾂ"_sj},
      {14, "ﾈﾑﾘｺﾞﾅ"_sj, 8, 0, 2, 0, 0, 60, 1, 23, 1, 2, "ﾈﾑﾗｾﾙ ｺﾅ"_sj},
      {26, "ｸｽﾘ"_sj, 0, 0, 3, 30, 0, 0, 0, 24, 0, 0, "@zHP@xｦ @z30@x ｶｲﾌｸ"_sj},
      {27, "ﾏﾖｹﾉｽﾅ"_sj, 0, 0, 3, 0, 0, 0, 0, 24, 0, 0, "ﾏﾓﾉｶﾞ ﾁｶﾖﾗﾅｲ"_sj},
      {28, "ｹﾞﾄﾞｸｿｳ"_sj, 0, 0, 3, 0, 0, 0, 0, 24, 0, 0, "ﾄﾞｸｦ ｹｽ"_sj},
      {29, "ﾏﾋﾅｵｼ"_sj, 0, 0, 3, 0, 0, 0, 0, 24, 0, 0, "ﾏﾋｦ ﾄｸ"_sj},
      {30, "ｲｲｸｽﾘ"_sj, 0, 0, 3, 80, 0, 0, 0, 24, 0, 0, "@zHP@xｦ @z80@x ｶｲﾌｸ"_sj},
      {31, "ｾｲｽｲ"_sj, 0, 0, 3, 999, 0, 0, 0, 24, 0, 0, "@zHP@xｦ ｾﾞﾝｶｲﾌｸ"_sj},
      {49, "ｷﾝｶ"_sj, 0, 0, 3, 0, 0, 0, 0, -1, 0, 0, "ﾋｶﾙ ｺｲﾝ"_sj},
      {50, "ﾏﾓﾘﾉｱﾝｸ"_sj, 0, 0, 3, 0, 0, 0, 0, -1, 0, 0, "ﾌｲｳﾁｦ ｳｹﾅｲ"_sj},
      {51, "ﾀｶﾉﾒ"_sj, 0, 0, 3, 0, 0, 0, 0, -1, 0, 0, "ｷｭｳｼｮｦ ﾐﾇｸ"_sj},
      {52, "ﾊﾔﾃﾉｸﾂ"_sj, 0, 0, 3, 0, 0, 0, 0, -1, 0, 0, "ｺｳｹﾞｷｶﾞ ﾌｴﾙ"_sj},
      {53, "ﾒｻﾞﾒﾉｽｽﾞ"_sj, 0, 0, 3, 0, 0, 0, 0, -1, 0, 0, "ﾈﾑﾗﾅｸﾅﾙ"_sj},
      {54, "ﾁｶﾗﾉﾕﾋﾞﾜ"_sj, 0, 0, 3, 0, 0, 0, 0, -1, 0, 0, "ﾁｶﾗｶﾞ ﾏｽ"_sj},
      {80, "ﾄﾞｳﾉｶｷﾞ"_sj, 0, 0, 3, 0, 0, 0, 0, 25, 0, 0, "ﾄﾞｳﾉ ﾄﾋﾞﾗｦ ｱｹﾙ"_sj},
      {81, "ｷﾞﾝﾉｶｷﾞ"_sj, 0, 0, 3, 0, 0, 0, 0, 25, 0, 0, "ｷﾞﾝﾉ ﾄﾋﾞﾗｦ ｱｹﾙ"_sj},
      {82, "ｷﾝﾉｶｷﾞ"_sj, 0, 0, 3, 0, 0, 0, 0, 25, 0, 0, "ｷﾝﾉ ﾄﾋﾞﾗｦ ｱｹﾙ"_sj},
      {83, "ﾔﾐﾉｶｷﾞ"_sj, 0, 0, 3, 0, 0, 0, 0, 25, 0, 0, "ﾔﾐﾉ ﾄﾋﾞﾗｦ ｱｹﾙ"_sj},
      {84, "ﾀﾏ"_sj, 0, 0, 3, 0, 0, 0, 0, -1, 0, 0, "ｽﾘﾝｸﾞﾄ ﾃｯﾎﾟｳﾉ ﾀﾏ"_sj},
  };
  Bytes b(8 + 100 * 106, 0);
  text(b, 0, 8, "RFITM01");
  for (int i = 0; i < 100; ++i) {
    size_t o = 8 + 106 * size_t(i);
    const Item* it = nullptr;
    for (const Item& c : items)
      if (c.id == i) it = &c;
    std::string nm, ds;
    Item plain{i, nullptr, 0, 0, 3, 0, 0, 0, 0, -1, 0, 0, nullptr};
    if (!it) {
      it = &plain;
      if (i >= 90) nm = std::string("@z") + char('0' + (i - 90)) + "F@x" + std::string("ﾉﾁｽﾞ"_sj), ds = "ﾌﾛｱﾉ ﾁｽﾞ"_sj;
      else if (i >= 15 && i <= 25) nm = std::string("ﾏﾎｳﾉｲｼ"_sj) + char('0' + i % 10), ds = "ﾅｹﾞﾙ ｲｼ"_sj;
      else nm = std::string("ｶﾞﾗｸﾀ"_sj) + char('0' + i % 10), ds = "ﾅﾝﾀﾞﾛｳ"_sj;
    }
    text(b, o, 30, it->name ? it->name : nm.c_str());
    put8(b, o + 33, it->eff);
    put8(b, o + 34, it->unlimited);
    put8(b, o + 35, (i >= 15 && i <= 25 && !it->name) ? 2 : it->cls);
    put16(b, o + 36, it->power);
    put8(b, o + 38, it->elem);
    put8(b, o + 39, it->rate);
    put8(b, o + 40, it->range);
    text(b, o + 42, 56, it->desc ? it->desc : ds.c_str());
    put8(b, o + 98, it->se);
    put16(b, o + 100, (i >= 15 && i <= 25 && !it->name) ? 6 : it->least);
    put16(b, o + 102, (i >= 15 && i <= 25 && !it->name) ? 12 : it->largest);
  }
  return b;
}

// ---- the map ------------------------------------------------------------------------------------------

constexpr std::uint32_t WALL = 0x8000, OUT = 0xFFFF;

struct Floor {
  std::uint32_t c[29][29];  // [y][x]
};

// A deterministic generator of our own for the mazes.
struct Lcg {
  std::uint32_t s;
  std::uint32_t next() {
    s = s * 1103515245u + 12345u;
    return (s >> 16) & 0x7FFF;
  }
};

// Room cells stand on odd coordinates 5-23; the cells between two rooms are open or wall; pillars on
// even-even cells. A perfect maze, then a few extra openings so that the floor has loops.
inline Floor maze(std::uint32_t seed) {
  Floor f;
  for (int y = 0; y < 29; ++y)
    for (int x = 0; x < 29; ++x) f.c[y][x] = (x >= 4 && x <= 24 && y >= 4 && y <= 24) ? WALL : OUT;
  Lcg r{seed};
  bool seen[10][10] = {};
  int stack[100][2], sp = 0;
  stack[sp][0] = 9, stack[sp][1] = 9, ++sp;
  seen[9][9] = true;
  f.c[23][23] = 0;
  while (sp) {
    int cx = stack[sp - 1][0], cy = stack[sp - 1][1];
    int opts[4][2], n = 0;
    const int d[4][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
    for (auto& dd : d) {
      int nx = cx + dd[0], ny = cy + dd[1];
      if (nx >= 0 && nx < 10 && ny >= 0 && ny < 10 && !seen[ny][nx]) opts[n][0] = nx, opts[n][1] = ny, ++n;
    }
    if (!n) {
      --sp;
      continue;
    }
    int k = int(r.next() % unsigned(n));
    int nx = opts[k][0], ny = opts[k][1];
    seen[ny][nx] = true;
    f.c[5 + 2 * ny][5 + 2 * nx] = 0;
    f.c[5 + cy + ny][5 + cx + nx] = 0;
    stack[sp][0] = nx, stack[sp][1] = ny, ++sp;
  }
  for (int i = 0; i < 14; ++i) {
    int x = 5 + 2 * int(r.next() % 10), y = 5 + 2 * int(r.next() % 10);
    if (r.next() & 1) {
      if (x < 23) f.c[y][x + 1] = 0;
    } else if (y < 23) {
      f.c[y + 1][x] = 0;
    }
  }
  return f;
}

// Opens a straight corridor of room and edge cells between two room cells on one row or column.
inline void corridor(Floor& f, int x0, int y0, int x1, int y1) {
  if (x0 == x1)
    for (int y = std::min(y0, y1); y <= std::max(y0, y1); ++y) f.c[y][x0] = 0;
  else
    for (int x = std::min(x0, x1); x <= std::max(x0, x1); ++x) f.c[y0][x] = 0;
}

// Door codes for an edge cell: in a north-south wall line (x even) d = 1, in an east-west line d = 0.
inline std::uint32_t door(int x, int y, int family /* 0-3 lock families, 10 plain */, bool locked) {
  (void)y;
  std::uint32_t d = (x % 2 == 0) ? 1 : 0;
  return 0x0100 + 0x10 * std::uint32_t(family) + d + (locked ? 2 : 0);
}

inline std::vector<Floor> floors() {
  std::vector<Floor> fl;
  for (int f = 0; f < 10; ++f) fl.push_back(maze(0x5EED0000u + std::uint32_t(f) * 7919u));
  // Floor 0: the way north from the start with the first message, the ankh, a hidden pit and pots.
  Floor& f0 = fl[0];
  corridor(f0, 23, 23, 23, 5);
  f0.c[19][22] = 0x0180;               // ankh, seen from (23, 19) facing west
  f0.c[17][23] = 0x0140;               // hidden pit
  f0.c[23][21] = 0x0400;               // pot west of the start
  f0.c[23][22] = 0;
  f0.c[13][23] = 0x0160;               // ladder down
  f0.c[5][23] = 0x0400;                // pot at the far end
  f0.c[9][22] = door(22, 9, 10, false);
  f0.c[11][22] = door(22, 11, 0, true);  // locked door (family 0), key in the first pot
  // Floor 1: under the pit, a ladder back up two cells north.
  Floor& f1 = fl[1];
  corridor(f1, 23, 23, 23, 11);
  f1.c[15][23] = 0x0150;               // ladder up
  f1.c[13][23] = 0x0160;               // ladder down (under floor 0's ladder down)
  f1.c[19][24 - 2] = 0x8104;           // a one-way wall: passable facing west
  f1.c[21][22] = 0x8108;               // and one passable facing east
  // Floors 2-9: the ladders go on down one column; sphinxes, pots and doors on the way.
  for (int f = 2; f < 10; ++f) {
    corridor(fl[f], 23, 13, 23, 19);
    fl[f].c[13][23] = f < 9 ? 0x0160 : 0;  // down
    fl[f].c[19][23] = 0x0150;              // up
  }
  // Ladders between floors: the down ladder of floor f at (23, 13) lands on floor f + 1 at (23, 13):
  // that cell of floor f + 1 is open, the up ladder two cells south takes the player back.
  for (int f = 1; f < 10; ++f)
    if (fl[f].c[13][23] != 0x0160) fl[f].c[13][23] = 0;
  fl[2].c[6][21] = 0x0800;  // sphinx on floor 2, seen from (21, 7) facing north
  fl[2].c[5][20] = 0;       // where the scenes of floor 2 put the player back
  fl[3].c[15][22] = door(22, 15, 1, true);     // silver door
  fl[3].c[21][5] = 0x0400;
  fl[4].c[9][23] = 0x0400;
  fl[5].c[23][9] = 0, fl[5].c[21][9] = 0, fl[5].c[19][9] = 0, fl[5].c[17][9] = 0;
  for (int y : {23, 21, 19, 17}) fl[5].c[y][8] = 0x0800;  // the order riddle's statues
  corridor(fl[5], 9, 17, 9, 23);
  fl[6].c[7][23] = 0x0400;
  fl[7].c[11][22] = door(22, 11, 2, true);
  fl[8].c[5][5] = 0x0400;
  fl[9].c[9][23] = 0x0441;
  fl[9].c[7][23] = 0x0481;
  return fl;
}

inline Bytes map() {
  Bytes b(33728, 0);
  text(b, 0, 8, "RFMAP01");
  // Floor table: three kinds, their shares (accumulated), largest group, mixing divisor.
  const int table[10][8] = {{9, 0, 1, 60, 30, 10, 2, 3},    {0, 1, 3, 40, 40, 20, 3, 3},   {2, 3, 8, 40, 40, 20, 3, 2},
                            {3, 4, 5, 40, 30, 30, 3, 2},    {4, 5, 6, 40, 30, 30, 4, 2},   {6, 7, 8, 40, 40, 20, 4, 2},
                            {7, 8, 10, 40, 40, 20, 4, 3},   {10, 11, 15, 40, 30, 30, 4, 2}, {12, 13, 15, 40, 30, 30, 5, 2},
                            {13, 15, 16, 40, 30, 30, 5, 2}};
  for (int f = 0; f < 10; ++f)
    for (int i = 0; i < 8; ++i) put8(b, 8 + 8 * size_t(f) + size_t(i), table[f][i]);
  const std::vector<Floor> fl = floors();
  for (int f = 0; f < 10; ++f)
    for (int y = 0; y < 29; ++y)
      for (int x = 0; x < 29; ++x) put32(b, 88 + 3364 * size_t(f) + 4 * size_t(29 * y + x), fl[size_t(f)].c[y][x]);
  return b;
}

// ---- events -------------------------------------------------------------------------------------------

struct Event {
  int floor, x, y, facing, search, cond;
  int a[3][2], bgrp[3][2];
  int kind;
  int prm[8];
  const char* msg;
  int setFlag, clrFlag, gain, amount;
};

inline Bytes eve() {
  Bytes b(8 + 100 * 138, 0);
  text(b, 0, 8, "RFEVE01");
  auto rec = [&](int i, const Event& e) {
    size_t o = 8 + 138 * size_t(i);
    put8(b, o + 0, e.floor + 1);
    put8(b, o + 1, e.x + 1);
    put8(b, o + 2, e.y + 1);
    put8(b, o + 4, e.facing);
    put8(b, o + 40, e.search);
    put8(b, o + 43, e.cond);
    for (int t = 0; t < 3; ++t) {
      put8(b, o + 44 + 2 * size_t(t), e.a[t][0]);
      put8(b, o + 45 + 2 * size_t(t), e.a[t][1]);
      put8(b, o + 50 + 2 * size_t(t), e.bgrp[t][0]);
      put8(b, o + 51 + 2 * size_t(t), e.bgrp[t][1]);
    }
    put8(b, o + 56, e.kind);
    if (e.msg) text(b, o + 58, 64, e.msg);
    else
      for (int k = 0; k < 8; ++k) put8(b, o + 58 + size_t(k), e.prm[k]);
    put8(b, o + 122, e.setFlag);
    put8(b, o + 123, e.clrFlag);
    put16(b, o + 124, e.gain);
    put16(b, o + 126, e.amount);
  };
  // Records without a place: floor -1 never matches the player.
  for (int i = 0; i < 100; ++i) rec(i, Event{-1, 0, 0, 0, 0, 0, {{0, -1}, {0, -1}, {0, -1}}, {{0, -1}, {0, -1}, {0, -1}}, 99, {}, nullptr, -1, -1, -1, 0});
  const int none[3][2] = {{0, -1}, {0, -1}, {0, -1}};
  auto once = [&](int flag) {
    Event e{};
    e.cond = 1;
    e.a[0][0] = 1, e.a[0][1] = flag;
    e.a[1][0] = 0, e.a[1][1] = -1;
    e.a[2][0] = 0, e.a[2][1] = -1;
    std::memcpy(e.bgrp, none, sizeof none);
    e.setFlag = flag;
    e.clrFlag = -1;
    e.gain = -1;
    return e;
  };
  auto place = [](Event e, int f, int x, int y) {
    e.floor = f, e.x = x, e.y = y;
    return e;
  };
  // 0: the first message on floor 0 pays a gain of 1 to body parameter 1 once.
  Event e = place(once(10), 0, 23, 21);
  e.kind = 2;
  e.msg = "ｶﾍﾞﾆ ﾓｼﾞｶﾞ ｱﾙ｡\n@z[@xｷﾀﾍ ｽｽﾒ@z]@x"_sj;
  e.gain = 0, e.amount = 1;
  rec(0, e);
  // 1: the content of the pot west of the start: the copper key.
  e = place(once(11), 0, 21, 23);
  e.kind = 0, e.msg = nullptr, e.prm[0] = 80, e.prm[1] = 1, e.prm[2] = 1;
  e.gain = 7, e.amount = 1;
  rec(1, e);
  // 2: the pot at the far end of floor 0: medicine.
  e = place(once(12), 0, 23, 5);
  e.kind = 0, e.prm[0] = 26, e.prm[1] = 1, e.prm[2] = 3, e.gain = -1;
  rec(2, e);
  // 3: a trap on floor 1.
  e = place(once(13), 1, 23, 19);
  e.kind = 9, e.prm[0] = 1, e.prm[1] = 0, e.prm[2] = 0, e.prm[3] = 1, e.prm[4] = 1, e.prm[5] = 5;
  rec(3, e);
  // 4: an item gift on floor 1.
  e = place(once(14), 1, 23, 11);
  e.kind = 7, e.prm[0] = 84, e.prm[1] = 5, e.prm[2] = 10, e.gain = 8, e.amount = 1;
  rec(4, e);
  // 5: a scene on floor 2 (slot 22, scene 023), then flag 22 keeps it from starting again.
  e = place(once(22), 2, 23, 15);
  e.kind = 8, e.prm[0] = 22, e.gain = 1, e.amount = 2;
  rec(5, e);
  // 6: the sphinx's riddle on floor 2 (word 0), reward the silver key.
  e = place(once(15), 2, 21, 6);
  e.kind = 10, e.prm[0] = 0, e.prm[1] = 0, e.prm[2] = 0, e.prm[3] = 0, e.prm[4] = 0, e.prm[5] = 81, e.prm[6] = 1,
  e.prm[7] = 1;
  e.gain = 9, e.amount = 1;
  rec(6, e);
  // 7: a fixed battle on floor 3 with a reward.
  e = place(once(16), 3, 23, 15);
  e.kind = 4, e.prm[0] = 6, e.prm[1] = 2, e.prm[2] = -1, e.prm[3] = -1, e.prm[4] = 30, e.prm[5] = 1, e.prm[6] = 2;
  e.gain = 2, e.amount = 1;
  rec(7, e);
  // 8-11: pots on floors 3, 4, 6, 8.
  const int pots[4][4] = {{3, 5, 21, 82}, {4, 23, 9, 52}, {6, 23, 7, 54}, {8, 5, 5, 83}};
  for (int i = 0; i < 4; ++i) {
    e = place(once(17 + i), pots[i][0], pots[i][1], pots[i][2]);
    e.kind = 0, e.prm[0] = pots[i][3], e.prm[1] = 1, e.prm[2] = 1, e.gain = -1;
    rec(8 + i, e);
  }
  // 12-15: the order riddle's statues on floor 5 (words 1-4), each setting flag 40-43.
  for (int k = 0; k < 4; ++k) {
    e = place(once(40 + k), 5, 8, 23 - 2 * k);
    e.kind = 10, e.prm[2] = 1 + k, e.prm[5] = 0;
    e.gain = 10 + k, e.amount = 1;
    rec(12 + k, e);
  }
  // 16-19: short scenes started by searching (scenes 024, 032, 045, 046).
  const int scenes[4][4] = {{4, 23, 15, 23}, {6, 23, 15, 31}, {7, 23, 17, 44}, {8, 23, 17, 45}};
  for (int i = 0; i < 4; ++i) {
    e = place(once(24 + i), scenes[i][0], scenes[i][1], scenes[i][2]);
    e.kind = 8, e.search = 1, e.prm[0] = scenes[i][3], e.gain = 14 + i, e.amount = 1;
    rec(16 + i, e);
  }
  // 20: the last fight on floor 9 (scene 030), which leads to the ending.
  e = place(once(30), 9, 23, 15);
  e.kind = 8, e.prm[0] = 29, e.gain = 3, e.amount = 3;
  rec(20, e);
  // 22-25: on floor 5 each statue's place tells its turn once; then the statue asks its riddle.
  for (int k = 0; k < 4; ++k) {
    e = place(once(40 + k), 5, 9, 23 - 2 * k);
    e.kind = 2, e.msg = "ｿﾞｳｶﾞ ﾒｦ ｻﾏｼﾀ"_sj, e.gain = -1;
    rec(22 + k, e);
  }
  // 21: a message that can be read by searching, again and again.
  e = place(once(31), 0, 23, 9);
  e.cond = 0, e.setFlag = -1, e.kind = 2, e.search = 1, e.msg = "ﾄﾋﾞﾗﾉ ﾑｺｳﾆ ﾅﾆｶ ｱﾙ"_sj, e.gain = -1;
  rec(21, e);
  return b;
}

// ---- riddle words -------------------------------------------------------------------------------------

inline Bytes wrd() {
  Bytes b(8 + 40 * 169, 0);
  text(b, 0, 8, "RFWRD01");
  struct Word {
    const char* q;
    const char* a;
    int mask;
    const char* caption;
  };
  const Word words[5] = {
      {"ｱｻﾊ ﾖﾝﾎﾝ､ﾋﾙﾊ ﾆﾎﾝ､ﾖﾙﾊ ｻﾝﾎﾞﾝ｡ ｿﾚﾊ ﾅﾆｶ@z?@x"_sj, "ﾆﾝｹﾞﾝ"_sj, 0xA0, "ｽﾌｨﾝｸｽﾉ ﾄｲ"_sj},
      {"ﾊｼﾞﾒﾉ ｿﾞｳﾊ ﾀｲﾖｳｦ ｱｶﾞﾒﾙ"_sj, "ﾀｲﾖｳ"_sj, 0x40, "ﾋﾄﾂﾒﾉ ｿﾞｳ"_sj},
      {"ﾌﾀﾂﾒﾉ ｿﾞｳﾊ ﾂｷｦ ｱｶﾞﾒﾙ"_sj, "ﾂｷ"_sj, 0x80, "ﾌﾀﾂﾒﾉ ｿﾞｳ"_sj},
      {"ﾐｯﾂﾒﾉ ｿﾞｳﾊ ﾎｼｦ ｱｶﾞﾒﾙ"_sj, "ﾎｼ"_sj, 0x40, "ﾐｯﾂﾒﾉ ｿﾞｳ"_sj},
      {"ｻｲｺﾞﾉ ｿﾞｳﾊ ｽﾅｦ ｱｶﾞﾒﾙ"_sj, "ｽﾅ"_sj, 0x80, "ｻｲｺﾞﾉ ｿﾞｳ"_sj},
  };
  for (int i = 0; i < 5; ++i) {
    size_t o = 8 + 169 * size_t(i);
    text(b, o + 1, 100, words[i].q);
    text(b, o + 101, 13, words[i].a);
    put8(b, o + 114, words[i].mask);
    text(b, o + 116, 48, words[i].caption);
  }
  return b;
}

}  // namespace rf_sample
