/*
 * Keeps two things for working out which cells a battle unit can reach: a buffer with one record
 * per hit map cell, and a store of seeds still to be expanded. Each record holds flags and a short
 * list of facing and value pairs, where a higher value is better. D_BTLFLD_StepBuffer offers a
 * pair to a cell and reports whether it improved anything, using D_BTLFLD_ExamineBuffer to drop
 * pairs that turning from another makes pointless. The seed store is one array used from both
 * ends, stack 1 growing up and stack 2 growing down, and must be prepared before any push.
 */
#include "battle/d_btlfld.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "battle/d_btltrg.h"
#include "battle/d_btllog.h"
#include "core/memory.h"
#include "dungeon/k_dngwk.h"

// ---- reach buffers ----

BtlReachBuffer* D_BTLFLD_Create() {
  const Hit2DMap* map = k_getDngWk()->hit2d;
  if (!map) return nullptr;
  auto* b = static_cast<BtlReachBuffer*>(custom_calloc(1, sizeof(BtlReachBuffer), MEM_CATEGORY_GAME, "d_btlfld", __LINE__));
  if (!b) return nullptr;
  const s32 n = map->layerNum < HIT2D_LAYER_MAX ? map->layerNum : HIT2D_LAYER_MAX;
  // Asks for at least one pointer, so a map with no layers doesn't make a zero-size request whose
  // null result would look like a failure.
  b->layers = static_cast<BtlReachCell**>(custom_calloc(u32(n ? n : 1), sizeof(BtlReachCell*), MEM_CATEGORY_GAME, "d_btlfld", __LINE__));
  if (!b->layers) {
    custom_free(b);
    return nullptr;
  }
  b->layerNum = n;
  for (s32 i = 0; i < n; ++i) {
    b->width[i] = map->layer[i].width;
    b->height[i] = map->layer[i].height;
    b->layers[i] = static_cast<BtlReachCell*>(
        custom_calloc(u32(b->width[i]) * b->height[i], sizeof(BtlReachCell), MEM_CATEGORY_GAME, "d_btlfld", __LINE__));
    if (!b->layers[i]) {
      // Release can take a half-built buffer: layerNum is already set and the zeroed pointer array
      // leaves null for layers not yet allocated.
      D_BTLFLD_Release(b);
      return nullptr;
    }
  }
  return b;
}

void D_BTLFLD_Release(BtlReachBuffer* b) {
  if (!b) return;
  for (s32 i = 0; i < b->layerNum; ++i)
    if (b->layers[i]) custom_free(b->layers[i]);
  custom_free(b->layers);
  custom_free(b);
}

// Only flags and count are reset. Old dir and value entries stay behind but aren't read, since
// readers stop at count.
void D_BTLFLD_Clear(BtlReachBuffer* b) {
  if (!b) return;
  for (s32 i = 0; i < b->layerNum; ++i) {
    const u32 n = u32(b->width[i]) * b->height[i];
    for (u32 c = 0; c < n; ++c) {
      b->layers[i][c].flags = 0;
      b->layers[i][c].count = 0;
    }
  }
}

// Returns null off the map, so a neighbour can be looked up before its bounds are known. The flag
// helpers below don't test for null.
BtlReachCell* D_BTLFLD_GetCell(BtlReachBuffer* b, s32 lmap, s32 x, s32 y) {
  if (!b || lmap < 0 || lmap >= b->layerNum || x < 0 || y < 0 || x >= b->width[lmap] || y >= b->height[lmap])
    return nullptr;
  return &b->layers[lmap][y * b->width[lmap] + x];
}

void D_BTLFLD_OnImpas(BtlReachCell* c) { c->flags |= BTLFLD_IMPAS; }
void D_BTLFLD_OffImpas(BtlReachCell* c) { c->flags &= ~BTLFLD_IMPAS; }
u32 D_BTLFLD_ChkImpas(const BtlReachCell* c) { return c->flags & BTLFLD_IMPAS; }
u32 D_BTLFLD_ChkDrop(const BtlReachCell* c) { return c->flags & BTLFLD_DROP; }
u32 D_BTLFLD_ChkStep(const BtlReachCell* c) { return c->flags & BTLFLD_STEP; }

s32 D_BTLFLD_GetBuffer(const BtlReachCell* c, s32* values, s32* dirs) {
  for (s32 i = 0; i < c->count; ++i) {
    values[i] = c->value[i];
    dirs[i] = c->dir[i];
  }
  return c->count;
}

void D_BTLFLD_OffStep(BtlReachCell* c, s32 dir) {
  for (s32 i = 0; i < c->count; ++i) {
    if (c->dir[i] != dir) continue;
    for (s32 j = i + 1; j < c->count; ++j) {
      c->dir[j - 1] = c->dir[j];
      c->value[j - 1] = c->value[j];
    }
    // The step flag goes with the last entry, so a flagged cell has at least one facing to read.
    if (--c->count == 0) c->flags &= ~BTLFLD_STEP;
    return;
  }
}

namespace {

// Quarter turns from facing `from` to facing `to`: 0, 1, 2, 1.
s32 quarter_turns(s32 from, s32 to) {
  // The mask wraps negative differences: from 3 to 0 gives -3 & 3 = 1.
  const s32 t = (to - from) & 3;
  return t == 3 ? 1 : t;
}

// Values are kept in 16 bits: a hero far beyond its AP keeps a price that still compares below
// every reachable one.
s32 clamp16(s32 v) { return v < -0x8000 ? -0x8000 : v > 0x7FFF ? 0x7FFF : v; }

}  // namespace

// For each final facing, finds the entry that leaves most after paying for the turns, and keeps
// only entries that win at least one facing. With turnAp 2, facing 0 at 10 and facing 1 at 7, the
// first is still worth 8 after turning to 1, so the second is dropped. On a tie the earlier entry
// wins.
void D_BTLFLD_ExamineBuffer(const BtlTarget* t, s32* dirs, s32* values, s32* count) {
  bool best[BTLFLD_ENTRY_MAX + 1] = {};
  for (s32 f = 0; f < 4; ++f) {
    s32 top = INT_MIN, at = -1;
    for (s32 i = 0; i < *count; ++i) {
      const s32 v = values[i] - quarter_turns(dirs[i], f) * t->turnAp;
      if (v > top) top = v, at = i;
    }
    if (at >= 0) best[at] = true;
  }
  // Runs from the end so that entries sliding down into a gap have already been checked.
  for (s32 i = *count - 1; i >= 0; --i) {
    if (best[i]) continue;
    for (s32 j = i + 1; j < *count; ++j) {
      dirs[j - 1] = dirs[j];
      values[j - 1] = values[j];
      best[j - 1] = best[j];
    }
    --*count;
  }
}

s32 D_BTLFLD_StepBuffer(const BtlTarget* t, BtlReachCell* c, s32 value, s32 dir) {
  value = clamp16(value);
  dir &= 3;
  if (!(c->flags & BTLFLD_STEP) || c->count == 0) {
    c->dir[0] = s8(dir);
    c->value[0] = s16(value);
    c->count = 1;
    c->flags |= BTLFLD_STEP;
    return 1;
  }
  // One spare place holds the new facing until pruning.
  s32 dirs[BTLFLD_ENTRY_MAX + 1], values[BTLFLD_ENTRY_MAX + 1];
  s32 n = D_BTLFLD_GetBuffer(c, values, dirs);
  s32 i = 0;
  while (i < n && dirs[i] != dir) ++i;
  if (i < n) {
    // An equal value brings nothing new: counting it as a change would expand the same prices again
    // and again wherever two paths cost the same.
    if (value <= values[i]) return 0;
    values[i] = value;
  } else {
    dirs[n] = dir;
    values[n] = value;
    ++n;
  }
  D_BTLFLD_ExamineBuffer(t, dirs, values, &n);
  i = 0;
  while (i < n && dirs[i] != dir) ++i;
  // The new entry was pruned, so the stored cell is left untouched and the caller sees no change.
  if (i == n) return 0;
  for (s32 k = 0; k < n; ++k) {
    c->dir[k] = s8(dirs[k]);
    c->value[k] = s16(values[k]);
  }
  c->count = u8(n);
  return 1;
}

// ---- seed stacks ----

s32 D_BTLFLD_PrepareSeedControl(BtlSeedControl* s) {
  *s = {};
  const Hit2DMap* map = k_getDngWk()->hit2d;
  if (!map) return 0;
  // Summed in 64 bits so the size check below sees the true total before it is narrowed.
  u64 cells = 0;
  for (s32 i = 0; i < map->layerNum && i < HIT2D_LAYER_MAX; ++i) cells += u64(map->layer[i].width) * map->layer[i].height;
  const u64 capacity = 6 * cells;
  // The indices are 32-bit; the buffer is bounded by what the allocator can give, not by them.
  if (capacity == 0 || capacity * sizeof(BtlSeed) > 0x7FFFFFFFu) return 0;
  s->buffer = static_cast<BtlSeed*>(custom_malloc(u32(capacity * sizeof(BtlSeed)), MEM_CATEGORY_GAME, "d_btlfld", __LINE__));
  if (!s->buffer) return 0;
  s->capacity = s32(capacity);
  s->top1 = s->high1 = 0;
  // top1 and top2 both name the next free slot of their stack, so stack 2 is empty at capacity -
  // 1. With 100 cells, capacity is 600 and top2 starts at 599.
  s->top2 = s->low2 = s->capacity - 1;
  for (s32 i = 0; i < s->capacity; ++i) s->buffer[i].drop = 0;
  dprintf_btl("init seeds\n");
  return 1;
}

void D_BTLFLD_SweepSeedControl(BtlSeedControl* s) {
  if (s->buffer) custom_free(s->buffer);
  *s = {};
}

s32 D_BTLFLD_PushSeed(BtlSeedControl* s, const BtlSeed* seed) {
  // Both stacks share this limit. A push is refused once the tops meet, which leaves one slot
  // unused, and refused counts the seeds lost.
  if (!s->buffer || s->top1 >= s->top2) {
    ++s->refused;
    return 0;
  }
  s->buffer[s->top1++] = *seed;
  if (s->top1 > s->high1) s->high1 = s->top1;
  return 1;
}

void D_BTLFLD_PopSeed(BtlSeed* seed, BtlSeedControl* s) {
  if (s->top1 <= 0) return;  // callers test for emptiness first; an empty pop leaves the seed as it was
  *seed = s->buffer[--s->top1];
}

s32 D_BTLFLD_SeedIsEmpty(const BtlSeedControl* s) { return s->top1 == 0 ? 1 : 0; }
// high1 is kept, so it records the peak across clears.
void D_BTLFLD_ClearSeed(BtlSeedControl* s) {
  s->top1 = 0;
  s->refused = 0;
}

s32 D_BTLFLD_PushSeed2(BtlSeedControl* s, const BtlSeed* seed) {
  if (!s->buffer || s->top1 >= s->top2) {
    ++s->refused;
    return 0;
  }
  s->buffer[s->top2--] = *seed;
  if (s->top2 < s->low2) s->low2 = s->top2;
  return 1;
}

void D_BTLFLD_PopSeed2(BtlSeed* seed, BtlSeedControl* s) {
  if (s->top2 >= s->capacity - 1) return;
  *seed = s->buffer[++s->top2];
}

s32 D_BTLFLD_Seed2IsEmpty(const BtlSeedControl* s) { return s->top2 == s->capacity - 1 ? 1 : 0; }
void D_BTLFLD_ClearSeed2(BtlSeedControl* s) { s->top2 = s->capacity - 1; }

// The flood takes its seeds best first: a seed is expanded once its price is final, so no cell is
// expanded again for every cheaper way that reached it first. The seeds stay in stack 1's part of
// the buffer, kept as a heap by AP.
s32 D_BTLFLD_PushSeedBest(BtlSeedControl* s, const BtlSeed* seed) {
  if (!s->buffer || s->top1 >= s->top2) {
    ++s->refused;
    return 0;
  }
  s32 i = s->top1++;
  if (s->top1 > s->high1) s->high1 = s->top1;
  // Parents with less AP move down until the seed's place is found. Pushing 12 onto 9, 5 starts at
  // index 2, moves 9 there and puts 12 at the root.
  while (i > 0) {
    const s32 up = (i - 1) / 2;
    if (s->buffer[up].ap >= seed->ap) break;
    s->buffer[i] = s->buffer[up];
    i = up;
  }
  s->buffer[i] = *seed;
  return 1;
}

// Takes the root, then sinks the last seed from the top, lifting the better child at each level.
// From 9, 5, 7 it returns 9 and leaves 7, 5. This relies on heap order, so seeds added by
// D_BTLFLD_PushSeed mustn't be mixed in.
void D_BTLFLD_PopSeedBest(BtlSeed* seed, BtlSeedControl* s) {
  if (s->top1 <= 0) return;
  *seed = s->buffer[0];
  const BtlSeed last = s->buffer[--s->top1];
  const s32 n = s->top1;
  s32 i = 0;
  for (;;) {
    s32 c = 2 * i + 1;
    if (c >= n) break;
    if (c + 1 < n && s->buffer[c + 1].ap > s->buffer[c].ap) ++c;
    if (s->buffer[c].ap <= last.ap) break;
    s->buffer[i] = s->buffer[c];
    i = c;
  }
  // When the popped seed was the only one, there is nothing to put back.
  if (n > 0) s->buffer[i] = last;
}
