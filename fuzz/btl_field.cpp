// Random boards and random steps from the input through the battle's reach fields: the bytes give
// the hit map (one to three layers of walls, links, drops, one-way, climbing, breakable and closed
// cells), the owner of the field and its size, other bodies and a sequence of their steps and of
// impassable cells added and removed. After every step the field kept up from the transfer log
// must equal a field computed afresh, and an enemy's field holds no price below zero.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "battle/d_btlctl.h"
#include "battle/d_btltrg.h"
#include "battle/d_btlwk.h"
#include "battle/pending.h"
#include "core/vosttask.h"
#include "dungeon/k_dngwk.h"
#include "dungeon/k_hit2d.h"
#include "platform/ee/memory.h"
#include "platform/kernel/kernel.h"
#include "state/vost_dat.h"

namespace {

struct Bytes {
  const uint8_t* p;
  size_t n, at = 0;
  u32 next() { return at < n ? p[at++] : 0; }
  bool more() const { return at < n; }
};

void put16(std::vector<u8>& b, u32 v) { b.push_back(u8(v)), b.push_back(u8(v >> 8)); }
void put32(std::vector<u8>& b, u32 v) {
  for (int i = 0; i < 4; ++i) b.push_back(u8(v >> (8 * i)));
}

u32 cell_type(Bytes& in, u32 layers, u32 w, u32 h, u32* param) {
  const u32 roll = in.next();
  const u32 ref = (in.next() % layers) << 16 | (in.next() % h) << 8 | (in.next() % w);
  *param = 0;
  switch (roll % 24) {
    case 0: case 1: case 2: return HIT2D_SPECIAL;
    case 3: *param = ref; return HIT2D_LINK;
    case 4: return HIT2D_DROP;
    case 5: *param = (roll & 0xF0u) << 24; return HIT2D_DIRECTIONAL;
    case 6: *param = ref | (roll & 1u) << 27 | (roll & 0xF0u) << 24; return HIT2D_CLIMB;
    case 7: *param = 3u << 24; return HIT2D_SPECIAL;
    case 8: *param = 4u << 24; return HIT2D_SPECIAL;
    case 9: return HIT2D_PASSAGE;
    case 10: return HIT2D_CLOSED;
    case 11: *param = ref; return HIT2D_LINK | HIT2D_DROP;
    default: return 0;
  }
}

Hit2DMap* board(Bytes& in) {
  const u32 layers = 1 + in.next() % 3, w = 3 + in.next() % 10, h = 3 + in.next() % 10;
  std::vector<u8> b;
  put16(b, 0), put16(b, HIT2D_VERSION), put16(b, 62), put16(b, layers);
  for (u32 l = 0; l < layers; ++l) put32(b, 0), put16(b, w), put16(b, h), put16(b, 0), put16(b, 0), put16(b, 0), put16(b, 0);
  for (u32 l = 0; l < layers; ++l)
    for (u32 c = 0; c < w * h; ++c) {
      u32 param = 0;
      const u32 type = cell_type(in, layers, w, h, &param);
      put32(b, type), put32(b, param), put32(b, 0);
      const f32 height = 4.0f * f32(l);
      u32 hb;
      static_assert(sizeof hb == sizeof height);
      __builtin_memcpy(&hb, &height, 4);
      put32(b, hb);
    }
  char why[96];
  return k_decodeHit2D(b.data(), u32(b.size()), why, sizeof why);
}

std::vector<s32> prices(const BtlTarget* t) {
  std::vector<s32> out;
  const Hit2DMap* map = k_getDngWk()->hit2d;
  for (s32 l = 0; l < map->layerNum; ++l)
    for (s32 y = 0; y < map->layer[l].height; ++y)
      for (s32 x = 0; x < map->layer[l].width; ++x)
        for (s32 f = 0; f < 4; ++f) out.push_back(D_BTLTRG_GetApFromField(t, l, x, y, f));
  return out;
}

void full(BtlTarget* t) {
  t->flags &= ~BTLTRG_RECALC;
  D_BTLWK_ResetTargetField(t);
  D_BTLWK_CalculateTargetField(u32(uintptr_t(t)));
}

void check_enemy(const BtlTarget* t) {
  if (t->type != BTLTRG_ENEMY) return;
  const BtlReachBuffer* b = t->field;
  for (s32 l = 0; l < b->layerNum; ++l)
    for (u32 c = 0; c < u32(b->width[l]) * b->height[l]; ++c)
      for (s32 i = 0; i < b->layers[l][c].count; ++i)
        if (b->layers[l][c].value[i] < 0) std::abort();
}

s32 kind_of_size(s32 n) {
  for (s32 k = 0; k < ENEMY_TBL_ROWS; ++k)
    if (EnemyTbl[k].size == n) return k;
  return 0;
}

void place(BtlTarget* t, Bytes& in) {
  const Hit2DMap* map = k_getDngWk()->hit2d;
  const u32 l = in.next() % map->layerNum;
  t->lmap = u8(l);
  t->x = u16(in.next() % map->layer[l].width);
  t->y = u16(in.next() % map->layer[l].height);
  t->dir = u8(in.next() & 3);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  static bool ready = [] {
    ee_memory_init();
    ee_kernel_init();  // the battle's job thread is a thread of the console's kernel
    // The transfer log says every cell it is told; the fuzzer has no use for the lines.
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
    return true;
  }();
  (void)ready;
  if (size > 4096) return 0;
  Init_StBuff();
  k_clearDngWkAll();
  Bytes in{bytes, size};
  Hit2DMap* map = board(in);
  if (!map) return 0;
  k_getDngWk()->hit2d = map;
  if (in.next() & 1) SetGameFlag(1062, "fuzz", 0);
  ProcessRecord* ctl = D_BTLCTL_StartProc(nullptr);
  ProcessRecord* wk = ctl ? D_BTLWK_StartProc(ctl) : nullptr;
  if (wk) {
    BtlCtlWork* cw = D_BTLCTL_GetCtlWork();
    cw->btlWk = wk;
    cw->flags |= BTLCTL_RUNNING;
    const u32 who = in.next() % 3;
    BtlTarget* owner = cw->hero;
    if (who) {
      owner = D_BTLTRG_CreateEnemy(1, kind_of_size(who == 2 ? 3 : 1));
      D_BTLCTL_RegistTarget(owner);
    }
    place(owner, in);
    std::vector<BtlTarget*> others;
    for (u8 id = 2; id < 4; ++id) {
      BtlTarget* t = D_BTLTRG_CreateEnemy(id, kind_of_size(in.next() & 1 ? 3 : 1));
      place(t, in);
      D_BTLCTL_RegistTarget(t);
      others.push_back(t);
    }
    for (BtlTarget* t : others) D_BTLTRG_InitBattle(t);
    D_BTLTRG_InitBattle(owner);
    full(owner);
    check_enemy(owner);
    owner->lastTrans = D_BTLWK_GetLastTrans();
    for (int round = 0; round < 16 && in.more(); ++round) {
      const u32 what = in.next();
      if (what & 1) {
        BtlTarget* t = others[(what >> 1) & 1];
        D_BTLWK_MoveStart(t);
        place(t, in);
        D_BTLWK_MoveEnd(t);
      } else {
        const u32 l = in.next() % map->layerNum;
        const u16 x = u16(in.next() % map->layer[l].width), y = u16(in.next() % map->layer[l].height);
        if (!k_deleteImpass(u16(l), x, y)) k_AddImpass(u16(l), x, y, 0);
      }
      D_BTLWK_UpdateTargetField(u32(uintptr_t(owner)));
      if (owner->lastTrans != D_BTLWK_GetLastTrans()) std::abort();
      const bool refused = owner->flags & BTLTRG_RECALC;
      const std::vector<s32> kept = prices(owner);
      check_enemy(owner);
      std::vector<std::vector<BtlReachCell>> saved;
      BtlReachBuffer* f = owner->field;
      for (s32 l = 0; l < f->layerNum; ++l) saved.emplace_back(f->layers[l], f->layers[l] + u32(f->width[l]) * f->height[l]);
      full(owner);
      // A refused seed asks for a fresh field instead of a wrong one.
      if (!refused && kept != prices(owner)) std::abort();
      for (s32 l = 0; l < f->layerNum; ++l)
        __builtin_memcpy(f->layers[l], saved[size_t(l)].data(), saved[size_t(l)].size() * sizeof(BtlReachCell));
    }
    cw->flags &= ~BTLCTL_RUNNING;
  }
  if (ctl) killProcess(ctl);
  for (int i = 0; i < 3; ++i) processMain();
  k_clearImpass();
  k_deleteHit2D(k_getDngWk()->hit2d);
  k_getDngWk()->hit2d = nullptr;
  return 0;
}
