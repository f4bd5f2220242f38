// The radar ("H_RadarDraw"): the square map window at the upper left of the dungeon screen. It shows
// the 15 x 15 cells around the player from the map's radar file, with floor shades, unvisited and
// hidden cells, the file's markers, the battle's enemies and reach field, the weapon range, and during
// the jump command the jump targets picked on it.
#pragma once
#include "platform/types.h"

struct ProcessRecord;
struct BlbrdSprite;
struct CDvdReadReq;

// The radar file: 54 rows of 54 cells of two little-endian words A and B.
constexpr s32 RADAR_FILE_SIDE = 54;
constexpr u32 RADAR_FILE_BYTES = RADAR_FILE_SIDE * RADAR_FILE_SIDE * 8;  // 23,328
constexpr s32 RADAR_WINDOW = 15;
constexpr s32 RADAR_SPRITES = 100;
constexpr s32 RADAR_JUMPS = 10;

// Cell types of the window besides the file's own.
enum : u8 {
  RADAR_TYPE_UNVISITED = 252,
  RADAR_TYPE_NONE = 253,
};

struct RadarCell {
  u8 type;
  u8 flag;    // highlighted (A bit 31)
  u8 marker;  // 0 none, 1-11
  u8 r, g, b, a;  // the battle-area colour
};

struct RadarSlot {
  s32 shown, active;
  u16 row, col, dir, kind;
};

struct RadarWork {
  u16 state;  // 0-12
  RadarCell grid[RADAR_WINDOW][RADAR_WINDOW];  // [row][column]
  f32 x, y;
  s32 jumpSquare;
  u16 jumpCol, jumpRow;
  BlbrdSprite* sprite[RADAR_SPRITES];
  s32 spriteNum;
  RadarSlot slot[13];  // 1-12
  s32 slide;           // 1 in, 0 out
  BlbrdSprite* jumpMark[RADAR_JUMPS];
  BlbrdSprite* arrow;
  s32 jumpTbl[RADAR_JUMPS];
  s32 ropeTbl[RADAR_JUMPS];
  BlbrdSprite* ropeTarget;
  s16 ropeRange, jumpLength, searchBound, selected;
  u16 playerRow, playerCol;
  s32 visible;
  u16 gmap, lmap;
  CDvdReadReq* req;
  const u8* file;  // the accepted file of the request, or null
  s16 eyeDepth, weaponRange;
  s32 valid, reread;
};

// The radar file's cells, read at their offsets; a cell outside the file reads as 0.
struct RadarFileView {
  const u8* data;
  u32 size;
};
// Null when the bytes are a radar file, else why not.
const char* H_RadarFileCheck(const u8* data, u32 size);
bool H_RadarFileCell(RadarFileView f, s32 row, s32 col, u32* a, u32* b);
// The key a cell shows (word A without its top four bits), and a map position's key.
constexpr u32 H_RadarCellKey(u32 a) { return a & 0x0FFFFFFFu; }
constexpr u32 H_RadarPosKey(u32 gmap, u32 lmap, u32 x, u32 y) {
  return (gmap & 255) << 20 | (lmap & 15) << 16 | (y & 255) << 8 | (x & 255);
}

// What the marker rules look at besides the cell.
struct RadarSeen {
  u32 gmap, lmap;  // the player's
  bool revealed;   // flag 1000 + map, or an equipped item with code 46
  bool lens;       // an equipped item with code 46
  bool mapFlag;    // game flag 1000 + the player's global map id
};
// A window cell from file words A and B: type, highlight flag and marker. `visited` tells whether a
// global map's visited flag is set, `flag` a game flag.
RadarCell H_RadarMakeCell(u32 a, u32 b, const RadarSeen& seen, bool (*visited)(u32 gmap), bool (*flag)(u32 n));
// The colour index (0-13) a window cell is drawn in; `inEye` tells whether it lies in the eye window.
s32 H_RadarCellColour(const RadarCell& c, bool inEye);
// The eye window's first and last row or column for an eye depth.
void H_RadarEyeWindow(s32 depth, s32* lo, s32* hi);
// The colour table (RGBA).
extern const u8 H_RADER_COLOR[14][4];
// The start angle of the weapon's quarter circle by facing, in screen degrees (y down).
s32 H_RadarWeaponStartAngle(s32 facing);

ProcessRecord* startH_RadarDraw(ProcessRecord* parent);
// The radar's work, or null when the process is no radar (any more).
RadarWork* H_RadarWork(ProcessRecord* radar);
void H_RadarRead(ProcessRecord* radar);
void H_PopRadar(ProcessRecord* radar, s32 in);
void H_SetVisibleRadarDraw(ProcessRecord* radar, s32 on);
void H_SetEyeDepthRadarDraw(ProcessRecord* radar, s32 depth);
// The depth last asked for of any radar (-1 before the first).
s32 H_lastEyeDepthRadarDraw();
void H_SetWeaponRangeRadarDraw(ProcessRecord* radar, s32 range);
// Colours one window cell (column, row as floats, truncated); cells outside the window are left.
void H_SetColorRadar(ProcessRecord* radar, f32 x, f32 y, u32 rgba);
// The battle-area colour of a window cell of the dungeon's radar (0 outside or without a radar).
u32 vostPendingRadarColour(s32 x, s32 y);
s32 H_RadarSync(ProcessRecord* radar);
s32 H_RadarJumpSet(ProcessRecord* radar);
// Builds the window from the loaded file and the status store (the per-frame build).
void H_RadarDataMake(RadarWork* w);
