// Reach buffers (for every cell of the area, with how many AP a target arrives there and facing
// which way) and the two-ended seed stack their flood runs on.
#pragma once
#include "platform/types.h"
#include "dungeon/k_hit2d.h"

struct BtlTarget;

enum : u32 { BTLFLD_STEP = 0x1, BTLFLD_IMPAS = 0x2, BTLFLD_DROP = 0x4 };

// Dominance keeps one entry per arrival facing at most: an entry survives only while it is the best
// way to stand on the cell facing some way, and every facing may need its own.
constexpr s32 BTLFLD_ENTRY_MAX = 4;

struct BtlReachCell {
  u32 flags;
  s8 dir[BTLFLD_ENTRY_MAX];
  s16 value[BTLFLD_ENTRY_MAX];
  u8 count;
};

struct BtlReachBuffer {
  BtlReachCell** layers;
  s32 layerNum;
  u16 width[HIT2D_LAYER_MAX];
  u16 height[HIT2D_LAYER_MAX];
};

BtlReachBuffer* D_BTLFLD_Create();
void D_BTLFLD_Release(BtlReachBuffer* buffer);
void D_BTLFLD_Clear(BtlReachBuffer* buffer);
// The cell of the buffer, or 0 outside it.
BtlReachCell* D_BTLFLD_GetCell(BtlReachBuffer* buffer, s32 lmap, s32 x, s32 y);

void D_BTLFLD_OnImpas(BtlReachCell* cell);
void D_BTLFLD_OffImpas(BtlReachCell* cell);
u32 D_BTLFLD_ChkImpas(const BtlReachCell* cell);
u32 D_BTLFLD_ChkDrop(const BtlReachCell* cell);
u32 D_BTLFLD_ChkStep(const BtlReachCell* cell);
s32 D_BTLFLD_GetBuffer(const BtlReachCell* cell, s32* values, s32* dirs);
void D_BTLFLD_OffStep(BtlReachCell* cell, s32 dir);
s32 D_BTLFLD_StepBuffer(const BtlTarget* target, BtlReachCell* cell, s32 value, s32 dir);
// Drops from the list (up to BTLFLD_ENTRY_MAX + 1 entries) every entry that is the best for no
// facing.
void D_BTLFLD_ExamineBuffer(const BtlTarget* target, s32* dirs, s32* values, s32* count);

// A seed: a cell still to expand.
struct BtlSeed {
  u32 drop;  // 1 when its path went through a drop
  u32 x, y;
  u32 dir;
  s32 ap;
  u32 lmap;
};

struct BtlSeedControl {
  BtlSeed* buffer;
  s32 capacity;
  s32 top1, top2;
  s32 high1, low2;
  s32 refused;  // pushes refused since the stacks were last cleared
};

// Six seeds per cell of the current hit map; 0 when the map has no cells or too many.
s32 D_BTLFLD_PrepareSeedControl(BtlSeedControl* control);
void D_BTLFLD_SweepSeedControl(BtlSeedControl* control);
s32 D_BTLFLD_PushSeed(BtlSeedControl* control, const BtlSeed* seed);
void D_BTLFLD_PopSeed(BtlSeed* seed, BtlSeedControl* control);
s32 D_BTLFLD_SeedIsEmpty(const BtlSeedControl* control);
void D_BTLFLD_ClearSeed(BtlSeedControl* control);
s32 D_BTLFLD_PushSeed2(BtlSeedControl* control, const BtlSeed* seed);
void D_BTLFLD_PopSeed2(BtlSeed* seed, BtlSeedControl* control);
s32 D_BTLFLD_Seed2IsEmpty(const BtlSeedControl* control);
void D_BTLFLD_ClearSeed2(BtlSeedControl* control);
// Stack 1 as the flood uses it: the seed with the most AP comes out first.
s32 D_BTLFLD_PushSeedBest(BtlSeedControl* control, const BtlSeed* seed);
void D_BTLFLD_PopSeedBest(BtlSeed* seed, BtlSeedControl* control);
