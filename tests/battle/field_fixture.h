// Random boards for the reach fields and a search that prices every (cell, facing) by brute force:
// the same moves and turns and the same rules for entering cells, without the flood, the seed
// stacks or the dominance of the reach buffers.
#pragma once
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <tuple>

#include "battle/board_fixture.h"
#include "battle/d_btlfld.h"

namespace fieldtest {

// Plain bits of a generator, the same on every standard library.
struct Dice {
  explicit Dice(u32 seed) : g(seed) {}
  // A bound of 0 returns 0 without a draw, which keeps the modulo away from zero; any other bound
  // costs one draw and gives 0 to n - 1. The boards depend on the count and order of draws, so an
  // added call changes everything that follows it for the same seed.
  u32 below(u32 n) { return n ? u32(g() % n) : 0; }
  bool chance(u32 percent) { return below(100) < percent; }
  std::mt19937 g;
};

// random_layers reads only the sizes. broken does not shape the board: it is handed on to
// may_enter through brute_force, and a test that compares the two must put the game into the same
// state.
struct BoardLayout {
  s32 layers = 1;
  s32 w = 8, h = 8;
  bool broken = false;
};

// Walls, links, drops, one-way cells, climbs, breakable walls and floors, passages and exits.
inline std::vector<HitSrcLayer> random_layers(Dice& dice, const BoardLayout& s) {
  std::vector<HitSrcLayer> out;
  for (s32 l = 0; l < s.layers; ++l) out.push_back(floor_layer(u16(s.w), u16(s.h), 4.0f * f32(l)));
  for (s32 l = 0; l < s.layers; ++l)
    for (s32 y = 0; y < s.h; ++y)
      for (s32 x = 0; x < s.w; ++x) {
        HitSrcCell& c = out[size_t(l)].at(u16(x), u16(y));
        const u32 roll = dice.below(100);
        // Drawn for every cell, whether or not the roll uses it. The reference may name any cell
        // of the board, the cell itself included.
        const u32 anywhere = hit_ref(dice.below(u32(s.layers)), dice.below(u32(s.w)), dice.below(u32(s.h)));
        // The limits are cumulative, so 12 to 15 makes a link and 38 to 99 leaves the plain floor.
        // On layer 0 a roll of 16 to 19 fails the drop test and falls through to the one-way case,
        // which there covers 16 to 24. The one-way mask is 1 to 15, so at least one direction
        // stays open.
        if (roll < 12) c.type = kWall;
        else if (roll < 16) c = {HIT2D_LINK, anywhere};
        else if (roll < 20 && l > 0) c.type = HIT2D_DROP;
        else if (roll < 25) c = {HIT2D_DIRECTIONAL, (dice.below(15) + 1) << 28};
        else if (roll < 28) c = {HIT2D_CLIMB, anywhere | (dice.chance(50) ? 1u << 27 : 0) | ((dice.below(15) + 1) << 28)};
        else if (roll < 30) c = {HIT2D_SPECIAL, 3u << 24};
        else if (roll < 32) c = {HIT2D_SPECIAL, 4u << 24};
        else if (roll < 33) c = {HIT2D_SPECIAL | HIT2D_CLIMB, (4u << 24) | anywhere | (1u << 28)};
        else if (roll < 34) c.type = HIT2D_PASSAGE;
        else if (roll < 35) c.type = HIT2D_CLOSED;
        else if (roll < 36) c = {HIT2D_SPECIAL | HIT2D_EXIT, 3u << 24};
        else if (roll < 38) c.type = HIT2D_DOOR | HIT2D_DOOR_MODEL;
      }
  return out;
}

using State = std::tuple<s32, s32, s32, s32>;  // layer, x, y, arrival facing
using Cell = std::tuple<s32, s32, s32>;

// The order of the tests matters because the bits of param change meaning with the type. Bits 24
// to 27 are a kind in a special cell, while bit 27 alone is the permission in a climb cell. A cell
// that is both special and climb, with kind 4, is thus decided by its kind: the hero enters while
// broken is false.
inline bool may_enter(const Hit2DCell* c, s32 dir, bool hero, bool broken) {
  if (!c) return false;
  if (c->type & HIT2D_SPECIAL) {
    if (c->type & HIT2D_EXIT) return false;
    const u32 kind = (c->param >> 24) & 0xF;
    return kind == 3 ? broken : kind == 4 ? hero && !broken : false;
  }
  if (!(c->type & HIT2D_DIRECTIONAL)) {
    if (c->type & HIT2D_CLIMB) return (c->param >> 27) & 1u;
    return !(c->type & (HIT2D_PASSAGE | HIT2D_CLOSED));
  }
  // One bit for each direction of travel, from bit 28 up: a param of 1 << 29 lets in a step in
  // direction 1 and no other.
  return (c->param >> (28 + dir)) & 1u;
}

// The prices of every (cell, facing) the target can stand on, or none.
struct Prices {
  std::map<State, s32> arrive;
  s32 turnAp = 0;
  // Takes the best arrival after turning in place to f. With turnAp 5 and a single arrival of 20
  // facing 0, facing 3 is worth 15 and facing 2 is worth 10. A cell without arrivals gives
  // BTLTRG_AP_NONE unchanged.
  s32 at(s32 l, s32 x, s32 y, s32 f) const {
    s32 best = BTLTRG_AP_NONE;
    for (s32 g = 0; g < 4; ++g) {
      auto it = arrive.find({l, x, y, g});
      if (it == arrive.end()) continue;
      const s32 t = (f - g) & 3;
      const s32 v = it->second - (t == 0 ? 0 : t == 2 ? 2 * turnAp : turnAp);
      if (v > best) best = v;
    }
    return best;
  }
};

// Repeats whole passes over the known states until one pass improves nothing. This ends only if
// moves and turns never give AP back. occupied must leave out the owner's own cells, or the body
// would be barred from ground it already holds.
inline Prices brute_force(const BtlTarget* t, s32 startAp, const std::set<Cell>& occupied, bool broken) {
  const bool hero = t->type == BTLTRG_HERO;
  const s32 h = D_BTLTRG_GetSize(t) / 2;
  const Hit2DMap* map = k_getDngWk()->hit2d;
  auto on_map = [map](const BtlCellPosition& p) {
    return p.lmap >= 0 && p.lmap < map->layerNum && p.x >= 0 && p.y >= 0 && p.x < map->layer[p.lmap].width &&
           p.y < map->layer[p.lmap].height;
  };
  // Tests only the row of cells just ahead of the body, as wide as the body. For a size of 3, h is
  // 1, so the row lies two cells from the centre with k from -1 to 1. One refused lane refuses the
  // whole step.
  auto step = [&](const BtlCellPosition& c, s32 d, BtlCellPosition* n) {
    const s32 s = (d + 1) & 3;
    for (s32 k = -h; k <= h; ++k) {
      BtlCellPosition lane{c.lmap, c.x + (h + 1) * BTL_DIR_X[d] + k * BTL_DIR_X[s], c.y + (h + 1) * BTL_DIR_Y[d] + k * BTL_DIR_Y[s]};
      BtlCellRequest r{BTLREQ_NO_CLIMB, c.lmap, lane.x - BTL_DIR_X[d], lane.y - BTL_DIR_Y[d], d};
      if (!D_BTLCTL_GetRegularCellPosition_Drop(&lane, &r) || !on_map(lane)) return false;
      if (!may_enter(k_hit2dGetHitCell(u16(lane.lmap), u16(lane.x), u16(lane.y)), d, hero, broken)) return false;
      if (occupied.count({lane.lmap, lane.x, lane.y})) return false;
    }
    *n = {c.lmap, c.x + BTL_DIR_X[d], c.y + BTL_DIR_Y[d]};
    // The centre is resolved by itself, with flags 0 instead of BTLREQ_NO_CLIMB, and its result is
    // the cell and layer the body ends on.
    BtlCellRequest r{0, c.lmap, c.x, c.y, d};
    return D_BTLCTL_GetRegularCellPosition_Drop(n, &r) && on_map(*n);
  };
  Prices p;
  p.turnAp = t->turnAp;
  p.arrive[{t->lmap, t->x, t->y, t->dir & 3}] = startAp;
  for (bool changed = true; changed;) {
    changed = false;
    // The pass reads a copy, so prices written during it do not alter the state being expanded.
    const std::map<State, s32> now = p.arrive;
    for (const auto& [st, ap] : now) {
      const auto [l, x, y, g] = st;
      for (s32 d = 0; d < 4; ++d) {
        BtlCellPosition n;
        if (!step({l, x, y}, d, &n)) continue;
        const s32 q = (d - g) & 3;
        // The turn is paid before the step, and the target arrives facing d. From 40 AP facing 0,
        // with moveAp 10 and turnAp 5, a step in direction 2 leaves 40 - 10 - 10 = 20.
        const s32 v = ap - t->moveAp - (q == 0 ? 0 : q == 2 ? 2 : 1) * t->turnAp;
        // An enemy may arrive with exactly 0 AP. The hero's prices run on below zero, down to
        // -0x7FFF.
        if ((!hero && v < 0) || v < -0x7FFF) continue;
        auto it = p.arrive.find({n.lmap, n.x, n.y, d});
        if (it != p.arrive.end() && it->second >= v) continue;
        p.arrive[{n.lmap, n.x, n.y, d}] = v;
        changed = true;
      }
    }
  }
  return p;
}

}  // namespace fieldtest
