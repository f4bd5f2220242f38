// The area's 2D hit map: cell grids in layers that say where entities may stand, walk, jump, climb,
// fall, leave the area or meet a door; positions are (layer, x, y) and a cell is 2.0 units square.
#pragma once
#include "platform/types.h"

struct ProcessRecord;
struct RwV3d;

constexpr u16 HIT2D_VERSION = 257;
constexpr u16 HIT2D_LAYER_MAX = 16;
constexpr u32 HIT2D_HEADER_SIZE = 8;
constexpr u32 HIT2D_LAYER_SIZE = 16;
constexpr u32 HIT2D_CELL_SIZE = 16;

// Cell type bits.
enum : u32 {
  HIT2D_SPECIAL = 0x1,       // kind in parameter bits 24-27 (0 solid, 2 flag gate, 3 and 4 breakable)
  HIT2D_DIRECTIONAL = 0x2,   // entered only in the directions of parameter bits 28-31
  HIT2D_EXIT = 0x8,          // leaves the area for the packed target (area in bits 20-27)
  HIT2D_LINK = 0x10,         // without HIT2D_CLIMB: the cell stands for the packed target cell
  HIT2D_DOOR = 0x20,         // a door or object: model number in door-word bits 16-27
  HIT2D_DOOR_MODEL = 0x80,   // on a door cell: the model is a door ("dr"), else an object ("cm")
  HIT2D_CLIMB = 0x100,       // climbing cell: direction in parameter bits 28-31, bit 27 up
  HIT2D_PASSAGE = 0x200,     // straight steps only
  HIT2D_ROPE_POST = 0x800,   // the parameter locates the post's anchor cell
  HIT2D_DROP = 0x2000,       // drops the entity to the layer below
  HIT2D_CLOSED = 0x4000,     // nothing enters it
  HIT2D_NO_JUMP = 0x10000,   // no jump passes over or lands on it
};

struct Hit2DLayer {
  u32 head;     // not interpreted
  u16 width;
  u16 height;
  s16 xOrigin;  // in cells
  s16 floor;    // floor level in 2.0-unit steps
  s16 zOrigin;  // in cells
  u16 tail;     // not interpreted
};

struct Hit2DCell {
  u32 type;
  u32 param;   // link or exit target, wall kind, directions
  u32 door;    // model number in bits 16-27, facing bits 28-31, corner bits 12-15
  f32 height;  // floor height (world y)
};

struct Hit2DMap {
  u16 head;  // not interpreted
  u16 version;
  u16 mapId;
  u16 layerNum;  // 1-16
  Hit2DLayer layer[HIT2D_LAYER_MAX];
  Hit2DCell* cell[HIT2D_LAYER_MAX];  // width x height cells, row by row; null past the layer count
};

// Builds a map from the bytes of a hit-map file, or 0 with the reason in `why` (nothing is left
// allocated). The map owns its layers; k_deleteHit2D frees them.
Hit2DMap* k_decodeHit2D(const u8* data, u32 size, char* why, u32 whySize);
// Reads the member of the loaded packs; a missing or refused member is said on a "vost: dungeon:"
// line naming `pack` (the area pack it should have come from) and the member, and gives 0.
Hit2DMap* k_loadHit2D(const char* path, const char* pack);
void k_deleteHit2D(Hit2DMap* map);

// The cell operations read the current map of the dungeon work; without one they give 0.
Hit2DCell* k_hit2dGetHitCell(u16 layer, u16 x, u16 y);
// The cell's world position (its centre at its floor height); 0 for a cell outside its layer.
s32 k_hit2d2V3d(RwV3d* out, u16 layer, u16 x, u16 y);
// The cell of another layer than *layer under a world position (where a fall or a jump lands); the
// position is snapped to the cell's centre. 0, with layer, x and y 0, when there is none.
s32 k_v3d2Hit2d(RwV3d* pos, u16* layer, u16* x, u16* y);
// Steps `count` cells in a direction 0-3, following links; stops at the first cell off the grid.
void k_hit2dGetRelativePos(s32 dir, s32 count, u16* layer, u16* x, u16* y);
// 1 when the direction's bit of bits 28-31 of the word is set.
s32 k_diffDir(u32 word, s32 dir);
// A floor cell next to (x, y): left, right, behind, else the one in front whatever it is.
Hit2DCell* k_hit2dGetAroundCell(u16 layer, u16 x, u16 y);

// The search for cells of a type: a process "search cellType" under the parent; each
// k_hit2dSearch gives 1 for the next cell whose type has a bit of the mask, in layer, y, x order,
// and 0 (the search has then ended itself) when there is none left.
ProcessRecord* k_hit2dSearchHitTypeCell(ProcessRecord* parent, u32 mask);
s32 k_hit2dSearch(ProcessRecord* search);
u16 k_hit2dSearchResLmap(ProcessRecord* search);
u16 k_hit2dSearchResX(ProcessRecord* search);
u16 k_hit2dSearchResY(ProcessRecord* search);
void k_hit2dSearchResV3d(RwV3d* out, ProcessRecord* search);
Hit2DCell* k_hit2dSearchResCell(ProcessRecord* search);

// Packs a cell with its map id as the rope posts are kept and says which post it is: 1 the rope's
// start, 2 its end, else 0.
s32 k_hit2dSearchRopePost(u16 mapId, u16 layer, u16 x, u16 y);
