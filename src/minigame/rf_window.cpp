// Tile-framed windows with their open and close sounds, the player block with its level table, and
// damage by a share of the maximum HP.
#include <cstring>

#include "core/memory.h"
#include "engine/plugins/pending.h"
#include "minigame/rf_work.h"

// Draws windows out of 8-pixel tiles and sets up, moves and harms the player. Drawing a fully open
// window adds one to rfWin[0]; rf_WindowSync compares that count with the previous one in
// rfWin[1], plays a sound if it changed and restarts the count, so it belongs after a frame's
// windows. The player half allocates the blocks behind rf, fills the player with level 1 values
// from the table and frees both blocks again.
s8* rfWin;

// Level L is row L - 1: total EXP, the level's cost, max HP, strength, speed. Sample values between the
// fixed rows (levels 1-6, 10, 20, 40, 68, 69, 98-100), with costs growing steadily.
const s32 rf_nExpHP_Data[100][5] = {
    {0, 0, 50, 5, 5}, {30, 30, 60, 6, 6}, {120, 90, 70, 7, 6}, {270, 150, 80, 7, 7},
    {480, 210, 90, 8, 8}, {760, 280, 100, 8, 9}, {1110, 350, 115, 9, 10}, {1540, 430, 130, 10, 10},
    {2050, 510, 145, 10, 11}, {2660, 610, 160, 11, 11}, {3360, 700, 175, 12, 12}, {4210, 850, 190, 12, 12},
    {5210, 1000, 200, 13, 13}, {6360, 1150, 215, 14, 13}, {7610, 1250, 230, 15, 14}, {8960, 1350, 245, 15, 15},
    {10410, 1450, 260, 16, 15}, {12060, 1650, 275, 17, 16}, {14050, 1990, 290, 17, 16}, {16160, 2110, 300, 18, 17},
    {18470, 2310, 315, 19, 18}, {20980, 2510, 330, 19, 18}, {23690, 2710, 345, 20, 19}, {26600, 2910, 360, 20, 20},
    {29710, 3110, 375, 21, 20}, {33020, 3310, 390, 22, 21}, {36530, 3510, 400, 22, 22}, {40240, 3710, 415, 23, 22},
    {44150, 3910, 430, 23, 23}, {48260, 4110, 445, 24, 24}, {52570, 4310, 460, 25, 24}, {57080, 4510, 475, 25, 25},
    {61790, 4710, 490, 26, 25}, {66700, 4910, 500, 26, 26}, {71810, 5110, 515, 27, 27}, {77120, 5310, 530, 28, 27},
    {82630, 5510, 545, 28, 28}, {88340, 5710, 560, 29, 29}, {94250, 5910, 575, 29, 29}, {100360, 6110, 590, 30, 30},
    {106691, 6331, 600, 31, 31}, {113249, 6558, 615, 31, 31}, {120036, 6787, 630, 32, 32}, {127056, 7020, 645, 33, 32},
    {134313, 7257, 660, 33, 33}, {141811, 7498, 675, 34, 34}, {149554, 7743, 690, 35, 34}, {157546, 7992, 700, 35, 35},
    {165790, 8244, 715, 36, 35}, {174291, 8501, 730, 36, 36}, {183053, 8762, 745, 37, 37}, {192080, 9027, 760, 38, 37},
    {201376, 9296, 775, 38, 38}, {210945, 9569, 790, 39, 39}, {220791, 9846, 800, 40, 39}, {230918, 10127, 815, 40, 40},
    {241330, 10412, 830, 41, 40}, {252031, 10701, 845, 42, 41}, {263025, 10994, 860, 42, 42}, {274316, 11291, 875, 43, 42},
    {285908, 11592, 890, 44, 43}, {297805, 11897, 900, 44, 43}, {310011, 12206, 915, 45, 44}, {322530, 12519, 930, 45, 45},
    {335366, 12836, 945, 46, 45}, {348523, 13157, 960, 47, 46}, {362005, 13482, 975, 47, 46}, {375815, 13810, 990, 48, 47},
    {389975, 14160, 999, 48, 48}, {404468, 14493, 999, 49, 49}, {419299, 14831, 999, 49, 49}, {434476, 15177, 999, 50, 50},
    {450006, 15530, 999, 50, 50}, {465896, 15890, 999, 51, 51}, {482152, 16256, 999, 52, 52}, {498782, 16630, 999, 52, 52},
    {515792, 17010, 999, 53, 53}, {533189, 17397, 999, 54, 54}, {550980, 17791, 999, 54, 54}, {569171, 18191, 999, 55, 55},
    {587770, 18599, 999, 55, 55}, {606783, 19013, 999, 56, 56}, {626217, 19434, 999, 57, 57}, {646078, 19861, 999, 57, 57},
    {666374, 20296, 999, 58, 58}, {687111, 20737, 999, 59, 59}, {708296, 21185, 999, 59, 59}, {729937, 21641, 999, 60, 60},
    {752040, 22103, 999, 60, 60}, {774612, 22572, 999, 61, 61}, {797659, 23047, 999, 62, 62}, {821188, 23529, 999, 62, 62},
    {845206, 24018, 999, 63, 63}, {869720, 24514, 999, 64, 64}, {894737, 25017, 999, 64, 64}, {920263, 25526, 999, 65, 65},
    {946305, 26042, 999, 65, 65}, {972870, 26565, 999, 66, 66}, {999999, 27129, 999, 68, 67}, {999999, 0, 999, 70, 70},};

s8* rf_WindowInit() {
  rfWin = static_cast<s8*>(custom_calloc(1, 2, MEM_CATEGORY_GAME, "rf_window", __LINE__));
  return rfWin;
}

void rf_WindowTerm() {
  custom_free(rfWin);
  rfWin = nullptr;
}

void rf_WindowSync() {
  if (!rfWin) return;
  // Only the counts are compared, so one window closing while another opens in the same frame
  // makes no sound.
  if (rfWin[0] != rfWin[1]) {
    rfPLAY_SE(rfWin[0] > rfWin[1] ? 4 : 5, 0);
    rfWin[1] = rfWin[0];
  }
  // Without this reset the count would keep growing, and each frame with an open window would
  // sound like an opening.
  rfWin[0] = 0;
}

// Sizes are in tiles, and opening counts steps of two rows, with 0 for fully open. With h 12,
// opening 5 draws 10 rows and returns 10; opening 6 reaches 12, draws the whole window and returns
// 0. The riddle screens hold back their contents while the result is not 0. Without rfWin nothing
// is drawn and the result is 0 as well.
s32 _WindowPutRGBA(s32 x, s32 y, s32 w, s32 h, s32 blue, s32 opening, s32 r, s32 g, s32 b, s32 a) {
  if (!rfWin) return 0;
  s32 n = 2 * opening, rows = h, result = 0;
  if (n == 0 || n >= h) {
    ++rfWin[0];
  } else {
    rows = n;
    result = n;
  }
  // The fill runs from the middle of the left border tiles to the middle of the right ones: w 30
  // gives 8 * 29 = 232 pixels from x + 4, inside a frame 240 wide.
  rf_BltRectR_NT(x + 4, y + 4, 8, 8, 0, 0, blue ? 32 : 0, 255, f32(w - 1), f32(rows - 1));
  for (s32 c = 0; c < w; ++c) {
    s32 sx = c == 0 ? 117 : c == w - 1 ? 135 : 126;
    rf_BltRectRGBA(98, x + 8 * c, y, sx, 209, 8, 8, r, g, b, a);
    rf_BltRectRGBA(98, x + 8 * c, y + 8 * (rows - 1), sx, 227, 8, 8, r, g, b, a);
  }
  // The corners were drawn with the top and bottom edges, so the sides leave out the first and
  // last row.
  for (s32 row = 1; row <= rows - 2; ++row) {
    rf_BltRectRGBA(98, x, y + 8 * row, 117, 218, 8, 8, r, g, b, a);
    rf_BltRectRGBA(98, x + 8 * (w - 1), y + 8 * row, 135, 218, 8, 8, r, g, b, a);
  }
  return result;
}

s32 rf_WindowPut(s32 x, s32 y, s32 w, s32 h, s32 blue, s32 opening) {
  return _WindowPutRGBA(x, y, w, h, blue, opening, 255, 255, 255, 255);
}
s32 rf_WindowPutRGBA(s32 x, s32 y, s32 w, s32 h, s32 blue, s32 opening, s32 r, s32 g, s32 b, s32 a) {
  return _WindowPutRGBA(x, y, w, h, blue, opening, r, g, b, a);
}

void rf_ParaInitialize() {
  // Blocks that already exist are kept, so a second call resets the player without a leak; the
  // contents of rf->bb are left as they were.
  if (!rf->pl) rf->pl = static_cast<RfPlayerPara*>(SAVE_NEW_func(sizeof(RfPlayerPara)));
  if (!rf->bb) rf->bb = static_cast<RfBattleBlock*>(SAVE_NEW_func(sizeof(RfBattleBlock)));
  if (rf->pl) rf_ParaInitialValueSet();
}

void rf_ParaInitialValueSet() {
  RfPlayerPara* p = rf->pl;
  // This has to come before the position and the level values, which are written into the same
  // block.
  std::memset(p, 0, sizeof *p);
  std::strcpy(p->name, "@kruvadado@h");
  rf_MoveMyPosition(0, 23, 23, 0);
  rf_MyStatusClear(1);
  p->level = 1;
  p->hp = p->maxHp = s16(rf_nExpHP_Data[0][2]);
  p->str = s8(rf_nExpHP_Data[0][3]);
  p->spd = s8(rf_nExpHP_Data[0][4]);
  p->exp = p->showExp = u32(rf_nExpHP_Data[0][0]);
  // nextExp is a total, not a remainder: row 1 gives 30, the EXP at which level 2 begins.
  p->nextExp = u32(rf_nExpHP_Data[1][0]);
  p->showHp = 0;
  p->btlItem = -1;
  for (auto& g : p->gain) {
    g[0] = -1;
    g[1] = 0;
  }
  // Item counts and equipped marks are reached through the item calls, not through the player
  // block, so they are reset one by one.
  for (s32 i = 0; i < s32(RF_ITM_COUNT); ++i) {
    rf_itm_set_count(i, 0);
    rf_itm_set_equipped(i, false);
  }
  std::memset(p->marks, 1, sizeof p->marks);
  p->reserved = 0;
  p->equip[0] = 1;
  p->equip[1] = 2;
  std::memset(rf->eflag, 0, sizeof rf->eflag);
}

void rf_MoveMyPosition(s8 floor, s8 x, s8 y, s8 dir) {
  rf->pl->floor = floor;
  rf->pl->x = x;
  rf->pl->y = y;
  rf->pl->dir = dir;
}

void rf_ParaTerminate() {
  if (!rf) return;
  SAFE_DELETE_func(rf->pl);
  SAFE_DELETE_func(rf->bb);
  // SAFE_DELETE_func gets the pointers by value and cannot clear them here. Left set, they would
  // make rf_ParaInitialize skip the allocation and write to freed memory.
  rf->pl = nullptr;
  rf->bb = nullptr;
}

void setDebugPara() {
  rf_itm_set_count(1, 1);
  rf_itm_set_count(2, 1);
  rf_itm_set_count(26, 2);
  rf_itm_set_count(84, 30);
  rf_itm_set_equipped(rf->pl->equip[0], true);
  rf_itm_set_equipped(rf->pl->equip[1], true);
}

// Takes between m and M percent of the maximum HP, both ends included, and stops at 0 HP. With 10
// and 20, k is 11 and r is 0 to 10; at 15 percent of 50 HP the loss is 750 / 100 = 7, rounded
// down. If M is below m, the loss is m percent.
void rfDamageHPMAX(s32 m, s32 M) {
  RfPlayerPara* p = rf->pl;
  s32 k = M - m + 1;
  s32 r = k > 0 ? s32(RpRandom() % u32(k)) : 0;
  s32 hp = p->hp - (p->maxHp * (m + r)) / 100;
  p->hp = s16(hp <= 0 ? 0 : hp);
  rfPLAY_SE(8, 0);
}
