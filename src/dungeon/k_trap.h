// The trap effect processes ("trap effect00 control" ... "trap effect19 control"): one small process
// per trap that loads its pack "3D/trap/pack/trapNN.bin", builds its models or its particle effect,
// plays the effect when battle fires it and applies the damage itself. Kinds 03, 10 and 19 are
// one-shot particles, 04 and 12-17 burners, 01, 02, 05 and 11 stand on a cell of an ordinary battle,
// and 00, 06, 08 and 09 are the trap rooms that close in one level per turn.
//
// A trap whose pack lacks a member, or whose member cannot be read, says so on a "vost: battle:" line
// naming both; its model stays in its failure state, the trap still becomes ready (so that the battle
// never waits for it) and every firing of it is refused: it hits nothing.
#pragma once
#include "engine/core/rwcore.h"
#include "platform/types.h"

struct ProcessRecord;
struct CDvdReadReq;
struct BlbrdSprite;

constexpr s32 TRAP_KINDS = 20;

// The data of a trap process (zeroed at creation). The common words come first; the others belong
// to the kinds that use them.
struct TrapEffectCtl {
  s32 kind;
  u32 state;   // 0 pack, 1 assets, 2 ready, 3 running, then per kind
  u32 phase;   // phase counter (1 ready to fire), armed flag (cell traps) or level (trap rooms)
  s32 frames;  // frame counter, or the frames left of the current move
  s32 hit;
  s32 broken;  // an asset is missing or damaged: firings are refused
  CDvdReadReq* pack;
  ProcessRecord* model[2];
  ProcessRecord* particle;
  ProcessRecord* rumble;
  ProcessRecord* endShake;
  // Cell traps: the cell and facing, the model's place, its target and its home.
  u16 lmap, x, y, dir;
  RwV3d pos, target, home;
  RwV3d stop;  // kind 05: the stop cell's world position
  BlbrdSprite* stopBurst;
  BlbrdSprite* playerBurst;
  u32 colour, savedColour;  // kind 11: a | b | g | r from the high byte down
  // Trap rooms.
  s32 death;
  s32 resetting;
  s32 counter2;      // kind 00: the second counter
  s32 cells;         // kind 00: cells left to roll
  u16 bx;            // kind 00: the boulder's cell x (local map 0, y 3)
  u16 escaped;       // kind 00
  s32 entity;        // kind 00: its status entity, -1 when none could be had
  f32 wallX[2];      // kind 08: the walls' x (left, right), their targets below
  f32 wallTarget[2];
};

// Creation (0 when the record cannot be had), readiness (the phase word while the trap is ready, else
// 0), firing (1 when the player was hit; one-shots: 1 when they fired; kind 00: 1 when he escaped).
#define VOST_TRAP_EFFECT_DECL(nn)                       \
  ProcessRecord* k_createTrapEffect##nn(ProcessRecord*); \
  s32 k_trapEffect##nn##_sync(ProcessRecord*);           \
  s32 k_trapEffect##nn(ProcessRecord*);
VOST_TRAP_EFFECT_DECL(00)
VOST_TRAP_EFFECT_DECL(03)
VOST_TRAP_EFFECT_DECL(04)
VOST_TRAP_EFFECT_DECL(06)
VOST_TRAP_EFFECT_DECL(08)
VOST_TRAP_EFFECT_DECL(09)
VOST_TRAP_EFFECT_DECL(10)
VOST_TRAP_EFFECT_DECL(12)
VOST_TRAP_EFFECT_DECL(13)
VOST_TRAP_EFFECT_DECL(14)
VOST_TRAP_EFFECT_DECL(15)
VOST_TRAP_EFFECT_DECL(16)
VOST_TRAP_EFFECT_DECL(17)
VOST_TRAP_EFFECT_DECL(19)
#undef VOST_TRAP_EFFECT_DECL
// The cell traps stand on a cell of local map lmap and face dir (the way they travel).
ProcessRecord* k_createTrapEffect01(ProcessRecord* parent, s32 lmap, s32 x, s32 y, s32 dir);
ProcessRecord* k_createTrapEffect02(ProcessRecord* parent, s32 lmap, s32 x, s32 y, s32 dir);
ProcessRecord* k_createTrapEffect05(ProcessRecord* parent, s32 lmap, s32 x, s32 y, s32 dir);
ProcessRecord* k_createTrapEffect11(ProcessRecord* parent, s32 lmap, s32 x, s32 y, s32 dir);
s32 k_trapEffect01_sync(ProcessRecord*);
s32 k_trapEffect02_sync(ProcessRecord*);
s32 k_trapEffect05_sync(ProcessRecord*);
s32 k_trapEffect11_sync(ProcessRecord*);
s32 k_trapEffect01(ProcessRecord*);
s32 k_trapEffect02(ProcessRecord*);
s32 k_trapEffect05(ProcessRecord*);
s32 k_trapEffect11(ProcessRecord*);
// The rooms that can be cancelled move back over 360 frames (from level 2 on); the sync value.
s32 k_trapEffect06_reset(ProcessRecord*);
s32 k_trapEffect08_reset(ProcessRecord*);
s32 k_trapEffect09_reset(ProcessRecord*);

// The record of a trap process, or 0.
TrapEffectCtl* k_trapEffectGetCtl(ProcessRecord* trap);
// Calls of the firing functions of kind 0-19 since start (or the last reset), accepted or not.
s32 vostPendingTrapFires(s32 kind);
void vostPendingTrapFiresReset();

// The burners' lines of cells on local map 0 of the trap room, and their durations.
struct TrapBurnerLine {
  s32 kind;
  u16 x0, x1, y0, y1;
  s32 frames;
};
extern const TrapBurnerLine k_trapBurnerLines[7];
// 1 when the burner of that kind covers the cell (x, y) of local map 0.
s32 k_trapBurnerCovers(s32 kind, s32 x, s32 y);
