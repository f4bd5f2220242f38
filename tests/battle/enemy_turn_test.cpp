// The enemy turn on boards built in code: the reach areas of enemy attacks against a model of the
// open field, corridors and blocked cells; the attack search and its scores; move targets of bodies
// of one and three cells; the traced walk's codes; and the turn process deciding on the job thread.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "battle/board_fixture.h"
#include "battle/d_bjctl.h"
#include "battle/d_btlact.h"
#include "battle/d_trnem.h"
#include "core/h_cdvd.h"
#include "engine/plugins/rprandom.h"
#include "ui2d/h_blbrd.h"

namespace {

using EmCell = std::tuple<s32, s32>;  // x, y on layer 0
struct EmGot {
  u8 bits;
  u8 distance;
  bool operator==(const EmGot& o) const { return bits == o.bits && distance == o.distance; }
};
std::ostream& operator<<(std::ostream& os, const EmGot& g) { return os << "{bits " << int(g.bits) << ", distance " << int(g.distance) << "}"; }

// What the shapes cover in an open field round T, by the geometry the attack tables rely on.
std::map<EmCell, EmGot> open_field(s32 shape, s32 min, s32 max, s32 tx, s32 ty, s32 w, s32 h) {
  std::map<EmCell, EmGot> out;
  for (s32 y = 0; y < h; ++y)
    for (s32 x = 0; x < w; ++x) {
      const s32 dx = x - tx, dy = y - ty;
      const s32 ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
      if (!dx && !dy) continue;
      u8 bits = 0;
      s32 dist = 0;
      // The facing g is usable when T does not lie behind: the offset along g is not positive.
      auto along = [&](s32 g) { return dx * BTL_DIR_X[g] + dy * BTL_DIR_Y[g]; };
      switch (shape) {
        case 0:
          if ((dx && dy) || ax + ay > max) continue;
          for (s32 g = 0; g < 4; ++g)
            if (along(g) < 0 && (BTL_DIR_X[g] ? !dy : !dx)) bits |= u8(1 << g);
          dist = ax + ay;
          break;
        case 1:
          for (s32 g = 0; g < 4; ++g) {
            const s32 fwd = -along(g), side = BTL_DIR_X[g] ? ay : ax;
            if (fwd >= 1 && fwd <= max && side <= 1) bits |= u8(1 << g), dist = dist ? (fwd < dist ? fwd : dist) : fwd;
          }
          if (!bits) continue;
          break;
        case 2:
        case 4:
          if (ax + ay > max) continue;
          dist = ax + ay;
          break;
        default:
          if (ax > max || ay > max) continue;
          dist = ax > ay ? ax : ay;
          break;
      }
      if (shape >= 2) {
        for (s32 g = 0; g < 4; ++g)
          if (shape >= 4 || along(g) <= 0) bits |= u8(1 << g);
      }
      if (dist < min) continue;
      out[{x, y}] = {bits, u8(dist)};
    }
  return out;
}

class EnemyArea : public BattleBoardTest {
 protected:
  std::map<EmCell, EmGot> area(s32 shape, s32 min, s32 max, s32 tx = 7, s32 ty = 7, s32* count_out = nullptr) {
    BtlEmAreaCell list[TRNEM_AREA_MAX + 4];
    for (auto& e : list) e = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    s32 count = -1;
    D_TRNEM_GetArea(list, 0, tx, ty, shape, min, max, &count);
    if (count_out) *count_out = count;
    EXPECT_LE(count, TRNEM_AREA_MAX);
    EXPECT_EQ(list[TRNEM_AREA_MAX].lmap, 0xEEu) << "the list is never written past its end";
    std::map<EmCell, EmGot> out;
    for (s32 i = 0; i < count && i < TRNEM_AREA_MAX; ++i) {
      EXPECT_EQ(list[i].bits & TRNEM_AREA_CHECKED, TRNEM_AREA_CHECKED) << "every entry is expanded";
      const EmCell c{s32(list[i].x), s32(list[i].y)};
      EXPECT_EQ(out.count(c), 0u) << "a cell is listed once";
      out[c] = {u8(list[i].bits & 15), list[i].distance};
    }
    return out;
  }
};

TEST_F(EnemyArea, ShapesInAnOpenFieldMatchTheirGeometry) {
  setMap({floor_layer(15, 15)});
  struct Case {
    s32 shape, min, max;
  };
  const Case cases[] = {{0, 1, 3}, {0, 0, 5}, {1, 1, 1}, {1, 1, 3}, {1, 2, 3}, {2, 1, 2}, {2, 2, 3},
                        {3, 1, 3}, {3, 3, 4}, {4, 1, 2}, {4, 0, 3}, {5, 1, 2}, {5, 2, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE("shape " + std::to_string(c.shape) + " min " + std::to_string(c.min) + " max " + std::to_string(c.max));
    EXPECT_EQ(area(c.shape, c.min, c.max), open_field(c.shape, c.min, c.max, 7, 7, 15, 15));
  }
  // Spot checks of the geometry itself: above T in the half diamond faces left, down and right;
  // diagonally above-left down and right; the band's corner next to T carries two facings.
  const auto half = area(2, 1, 2);
  EXPECT_EQ(half.at({7, 5}).bits, 0b1110);
  EXPECT_EQ(half.at({6, 6}).bits, 0b1100);
  EXPECT_EQ(area(1, 1, 2).at({6, 6}).bits, 0b1100);
  EXPECT_EQ(area(0, 1, 3).size(), 12u);
}

TEST_F(EnemyArea, EmptyAreas) {
  setMap({floor_layer(9, 9)});
  s32 count = -1;
  EXPECT_TRUE(area(2, 4, 3, 4, 4, &count).empty()) << "a minimum above the maximum";
  EXPECT_EQ(count, 0);
  for (s32 shape : {6, -1, 99}) {
    count = -1;
    EXPECT_TRUE(area(shape, 1, 3, 4, 4, &count).empty()) << shape;
    EXPECT_EQ(count, 0) << shape;
  }
}

TEST_F(EnemyArea, ACorridorKeepsTheFloodInsideIt) {
  HitSrcLayer l = floor_layer(15, 15);
  for (s32 y = 0; y < 15; ++y)
    for (s32 x = 0; x < 15; ++x)
      if (x != 7) l.at(u16(x), u16(y)).type = kWall;
  setMap({l});
  std::map<EmCell, EmGot> want;
  for (s32 d = 1; d <= 3; ++d) {
    want[{7, 7 - d}] = {0b1110, u8(d)};  // above: down, and across the corridor
    want[{7, 7 + d}] = {0b1011, u8(d)};  // below: up, and across
  }
  EXPECT_EQ(area(2, 1, 3), want);
}

TEST_F(EnemyArea, BlockedCellsHideWhatLiesBehindThemOnTheTargetsLines) {
  HitSrcLayer l = floor_layer(15, 15);
  l.at(7, 6).type = kWall;  // directly above T
  setMap({l});
  for (s32 shape = 2; shape <= 5; ++shape) {
    SCOPED_TRACE("shape " + std::to_string(shape));
    auto want = open_field(shape, 1, 3, 7, 7, 15, 15);
    for (s32 y = 0; y < 7; ++y) want.erase({7, y});
    EXPECT_EQ(area(shape, 1, 3), want);
  }
  // The wide line loses the pass that starts at the blocked cell, and the side passes lose the
  // cells whose way back to the hero's row crosses it.
  auto want = open_field(1, 1, 2, 7, 7, 15, 15);
  for (auto it = want.begin(); it != want.end();) {
    it->second.bits &= u8(~0b0100);
    it = it->second.bits ? std::next(it) : want.erase(it);
  }
  want.erase({6, 6});
  want.erase({8, 6});
  EXPECT_EQ(area(1, 1, 2), want);
  // A line ends before the wall; a cell holding a target is still listed.
  const auto line = area(0, 1, 3);
  EXPECT_EQ(line.count({7, 5}), 0u);
  EXPECT_EQ(line.count({7, 8}), 1u);
}

TEST_F(EnemyArea, BreakableWallsFollowTheAreaFlag) {
  HitSrcLayer l = floor_layer(9, 9);
  l.at(4, 3) = {kWall, 3u << 24};  // open once broken
  l.at(4, 5) = {kWall, 4u << 24};  // open until broken
  l.at(3, 4) = {kWall | HIT2D_EXIT, 3u << 24};
  setMap({l}, 62);
  ClrGameFlag(1062, "test", __LINE__);
  auto a = area(0, 1, 2, 4, 4);
  EXPECT_EQ(a.count({4, 3}), 0u);
  EXPECT_EQ(a.count({4, 5}), 1u);
  SetGameFlag(1062, "test", __LINE__);
  a = area(0, 1, 2, 4, 4);
  EXPECT_EQ(a.count({4, 3}), 1u);
  EXPECT_EQ(a.count({4, 2}), 1u);
  EXPECT_EQ(a.count({4, 5}), 0u);
  EXPECT_EQ(a.count({3, 4}), 0u) << "an exit is never searched";
  ClrGameFlag(1062, "test", __LINE__);
}

TEST_F(EnemyArea, ALineGoesOnThroughALinkIntoTheNextLayer) {
  // Layer 0 is a corridor along y = 2 whose cell x = 5 stands for the first cell of layer 1,
  // which lies right of it in the world and goes on to the right.
  HitSrcLayer a = floor_layer(6, 5);
  for (u16 y = 0; y < 5; ++y)
    for (u16 x = 0; x < 6; ++x)
      if (y != 2) a.at(x, y).type = kWall;
  a.at(5, 2) = {HIT2D_LINK, hit_ref(1, 0, 2)};
  HitSrcLayer b = floor_layer(6, 5, 0.0f, 5, 0);
  for (u16 y = 0; y < 5; ++y)
    for (u16 x = 0; x < 6; ++x)
      if (y != 2) b.at(x, y).type = kWall;
  setMap({a, b});
  testing::internal::CaptureStdout();
  run();  // the battle work keeps the table of cells that lead elsewhere
  testing::internal::GetCapturedStdout();
  BtlEmAreaCell list[TRNEM_AREA_MAX];
  s32 n = 0;
  D_TRNEM_GetArea(list, 0, 3, 2, 0, 1, 4, &n);
  std::map<std::tuple<u32, u32, u32>, EmGot> got;
  for (s32 i = 0; i < n; ++i) got[{list[i].lmap, list[i].x, list[i].y}] = {u8(list[i].bits & 15), list[i].distance};
  const std::map<std::tuple<u32, u32, u32>, EmGot> want = {
      {{0, 4, 2}, {0b0010, 1}}, {{1, 0, 2}, {0b0010, 2}}, {{1, 1, 2}, {0b0010, 3}}, {{1, 2, 2}, {0b0010, 4}},
      {{0, 2, 2}, {0b1000, 1}}, {{0, 1, 2}, {0b1000, 2}}, {{0, 0, 2}, {0b1000, 3}}};
  EXPECT_EQ(got, want);
}

TEST_F(EnemyArea, AFloodWithoutADistanceStopEndsAtTheListsSize) {
  setMap({floor_layer(40, 40)});
  s32 count = 0;
  const auto a = area(2, 0, 0, 20, 20, &count);
  EXPECT_EQ(count, TRNEM_AREA_MAX);
  EXPECT_EQ(a.size(), size_t(TRNEM_AREA_MAX));
}

TEST(EnemyAreaList, AddingAFacingReopensTheEntryAndKeepsItsDistance) {
  BtlEmAreaCell list[TRNEM_AREA_MAX];
  s32 n = 0;
  ASSERT_EQ(D_TRNEM_AddArea(list, &n, 0, 3, 4, 2, 1), 1);
  ASSERT_EQ(D_TRNEM_GetCheckArea(list, n), &list[0]);
  EXPECT_EQ(D_TRNEM_GetCheckArea(list, n), nullptr);
  D_TRNEM_AddArea(list, &n, 0, 3, 4, 5, 3);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(list[0].bits, 0b1010);
  EXPECT_EQ(list[0].distance, 2);
  for (s32 i = 1; i < TRNEM_AREA_MAX; ++i) D_TRNEM_AddArea(list, &n, 1, i & 0xFF, i >> 8, 1, 0);
  EXPECT_EQ(n, TRNEM_AREA_MAX);
  EXPECT_EQ(D_TRNEM_AddArea(list, &n, 2, 0, 0, 1, 0), 0) << "a full list takes no new cell";
  EXPECT_EQ(D_TRNEM_AddArea(list, &n, 0, 3, 4, 1, 0), 1) << "but a facing of a listed one";
  EXPECT_EQ(n, TRNEM_AREA_MAX);
}

TEST(EnemyAttackChances, EveryKindsLastAttackIsSure) {
  for (s32 k = 0; k < ENEMY_TBL_ROWS; ++k) {
    s32 n = 0;
    while (n < ENEMY_ATK_LIST && EnemyTbl[k].atk[n] != -1) ++n;
    ASSERT_GT(n, 0) << "kind " << k;
    EXPECT_GE(EnemyTbl[k].atkRate[n - 1], 100) << "kind " << k;
  }
}

// ---- decisions ----

class EnemyDecision : public BattleBoardTest {
 protected:
  void TearDown() override {
    if (BtlCtlWork* w = D_BTLCTL_GetCtlWork()) {
      for (BtlTargetNode* n = w->head->next; n != w->tail; n = n->next) n->target->flags &= ~BTLTRG_JOB;
      D_BTLACT_CanselAllAction(queue());
    }
    BattleBoardTest::TearDown();
  }
  static BtlActExec* queue() { return static_cast<BtlActExec*>(D_BTLCTL_GetCtlWork()->actQueue); }
  static void full(BtlTarget* t) {
    t->flags &= ~BTLTRG_RECALC;
    D_BTLWK_ResetTargetField(t);
    D_BTLWK_CalculateTargetField(u32(uintptr_t(t)));
  }
  // A board with the hero placed and its field computed.
  void board(std::vector<HitSrcLayer> layers, s32 hx, s32 hy, s32 hdir) {
    setMap(std::move(layers));
    testing::internal::CaptureStdout();
    run();
    place(hero(), 0, hx, hy, hdir);
    D_BTLTRG_InitBattle(hero());
    full(hero());
    testing::internal::GetCapturedStdout();
  }
  BtlTarget* foe(u8 id, s32 kind, s32 x, s32 y, s32 dir) {
    testing::internal::CaptureStdout();
    BtlTarget* e = enemy(id, kind, 0, x, y, dir);
    D_BTLTRG_InitBattle(e);
    full(e);
    testing::internal::GetCapturedStdout();
    return e;
  }
  // The queued actions in the order they play.
  static std::vector<s32> played() {
    std::vector<s32> out;
    const BtlActExec* q = queue();
    for (u16 i = q->head; i != q->tail; i = u16((i + 1) % q->capacity)) out.push_back(q->entries[i].action);
    return out;
  }
  static s32 kind_with(s32 size, s32 ap) {
    for (s32 k = 0; k < ENEMY_ROW_TRAP; ++k) {
      const EnemyAtkTblRow& a = EnemyAtkTbl[EnemyTbl[k].atk[0]];
      if (EnemyTbl[k].size == size && EnemyTbl[k].baseAp == ap && a.area[0] == 1 && a.area[2] == 1 && a.apCost == 20)
        return k;
    }
    return -1;
  }
};

TEST_F(EnemyDecision, TheAttackGoesToTheBestScoredReachablePlace) {
  const s32 kind = kind_with(1, 100);
  ASSERT_GE(kind, 0);
  board({floor_layer(15, 15)}, 7, 7, 0);
  // A blocker on the cell above the hero: the band's side cells are equally far for the enemy.
  BtlTarget* blocker = foe(9, kind, 7, 6, 0);
  BtlTarget* e = foe(1, kind, 7, 3, 2);
  BtlEmAreaCell list[TRNEM_AREA_MAX];
  s32 n = 0;
  D_TRNEM_GetAttackArea(list, &n, hero(), e, 0);
  ASSERT_GT(n, 0);
  for (s32 i = 0; i < n; ++i) {
    const u8 b = list[i].bits & 15;
    EXPECT_TRUE(b && !(b & (b - 1))) << "one facing kept at " << list[i].x << "," << list[i].y;
    EXPECT_FALSE(list[i].x == 7 && list[i].y == 6) << "the blocker's cell is out of the enemy's reach";
  }
  BtlEmAreaCell best{};
  ASSERT_EQ(D_TRNEM_GetNearlyAttackArea(&best, hero(), e, 0), 1);
  // (6,6) and (8,6) both leave 50 AP facing down; the earlier one in the area wins.
  EXPECT_EQ(best.x, 6u);
  EXPECT_EQ(best.y, 6u);
  EXPECT_EQ(best.bits & 15, 1 << 2);
  EXPECT_EQ(best.distance, 1);
  ASSERT_EQ(D_TRNEM_TryAttackEnemy(nullptr, e, hero()), 1);
  // Played from the enemy's cell, the walk ends there facing down at the field's price, and the
  // attack follows it.
  const std::vector<s32> p = played();
  ASSERT_FALSE(p.empty());
  EXPECT_EQ(p.back(), BTLACT_ATTACK);
  s32 x = 7, y = 3, f = 2, cost = 0;
  for (size_t i = 0; i + 1 < p.size(); ++i) {
    if (p[i] == BTLACT_FORWARD) x += BTL_DIR_X[f], y += BTL_DIR_Y[f], cost += 10;
    else if (p[i] == BTLACT_TURN_LEFT) f = (f + 1) & 3, cost += 5;
    else if (p[i] == BTLACT_TURN_RIGHT) f = (f + 3) & 3, cost += 5;
    else ADD_FAILURE() << "action " << p[i];
  }
  EXPECT_EQ(std::make_tuple(x, y, f), std::make_tuple(6, 6, 2));
  EXPECT_EQ(cost, 50);
  EXPECT_EQ(static_cast<BtlEnemyWork*>(e->typeWork)->atkDistance, 1);
  (void)blocker;
}

TEST_F(EnemyDecision, TooFewApForTheAttackAndItsTurnMeansNoAttack) {
  const s32 kind = kind_with(1, 100);
  board({floor_layer(15, 15)}, 7, 7, 0);
  BtlTarget* e = foe(1, kind, 7, 6, 1);  // next to the hero, facing sideways: one turn to strike
  struct Case {
    s32 ap;
    bool attacks;
  };
  for (const Case c : {Case{24, false}, Case{25, true}, Case{100, true}}) {
    SCOPED_TRACE("ap " + std::to_string(c.ap));
    D_BTLACT_CanselAllAction(queue());
    D_BTLTRG_SetAp(e, c.ap);
    testing::internal::CaptureStdout();
    const s32 r = D_TRNEM_TryAttackEnemy(nullptr, e, hero());
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(r, c.attacks ? 1 : 0);
    if (c.attacks) EXPECT_EQ(played(), (std::vector<s32>{BTLACT_TURN_LEFT, BTLACT_ATTACK}));
    else EXPECT_TRUE(played().empty());
  }
  // It stands on the best cell already: the walk is not queued either.
  D_BTLACT_CanselAllAction(queue());
  D_BTLTRG_SetAp(e, 24);
  EXPECT_EQ(D_TRNEM_SetMoveToEnemy(nullptr, e, hero()), 0);
  EXPECT_TRUE(played().empty());
}

TEST_F(EnemyDecision, MoveTargetsOfBodiesOfOneAndThreeCells) {
  const s32 small = kind_of_size(1), big = kind_of_size(3);
  ASSERT_GE(big, 0);
  board({floor_layer(15, 15)}, 8, 12, 0);
  struct Case {
    s32 kind, x, y, dir;
    BtlEmDest want;
  };
  const s32 smallAp = EnemyTbl[small].baseAp, bigAp = EnemyTbl[big].baseAp;
  ASSERT_EQ(smallAp, 60);
  ASSERT_EQ(bigAp, 90);
  const Case cases[] = {
      // Six steps down the column: beside the cell the hero's field prices highest.
      {small, 8, 0, 2, {0, 8, 6, 2}},
      // A 3 x 3 body eight steps down touches the hero's own cell with its lower side's corner.
      {big, 7, 1, 2, {0, 7, 10, 2}},
  };
  u8 id = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind));
    BtlTarget* e = foe(id++, c.kind, c.x, c.y, c.dir);
    BtlEmDest d{};
    ASSERT_EQ(D_TRNEM_GetNearlyArea2(&d, hero(), e), 1);
    EXPECT_EQ(std::make_tuple(d.lmap, d.x, d.y, d.dir), std::make_tuple(c.want.lmap, c.want.x, c.want.y, c.want.dir));
    e->flags |= BTLTRG_REMOVE;
    D_BTLCTL_RemoveTarget(e);
    D_BTLTRG_FinishBattle(nullptr, e);
    D_BTLTRG_Release(e);
    full(hero());
  }
}

TEST(EnemyStandFacing, TheFacingAtTheDestinationFollowsTheApLeft) {
  struct Case {
    std::vector<std::pair<s32, s32>> entries;  // facing, value
    s32 used, side, want;
  };
  const Case cases[] = {
      {{{0, 30}}, 0, 2, 2},             // 10 or more: face the hero's side
      {{{0, 7}}, 0, 2, 1},              // 5 to 9 facing away: one turn only, to facing + 1
      {{{1, 7}}, 0, 2, 2},              // 5 to 9 otherwise: face the side
      {{{2, 3}}, 0, 2, 2},              // below 5 already facing it
      {{{1, 3}}, 0, 2, 1},              // below 5: stays perpendicular
      {{{0, 3}, {3, 4}}, 0, 2, 3},      // a perpendicular entry beats an opposite one
      {{{0, 8}, {3, 12}}, 0, 2, 2},     // the search goes on past a priority 2 to a 3
      {{{0, 20}}, 15, 2, 1},            // AP used counted: 5 left facing away
      {{{2, 4}, {0, 17}}, 10, 2, 1},    // an entry below zero is skipped
  };
  for (const Case& c : cases) {
    BtlReachCell cell{};
    cell.flags = BTLFLD_STEP;
    for (const auto& [f, v] : c.entries) {
      cell.dir[cell.count] = s8(f);
      cell.value[cell.count] = s16(v);
      ++cell.count;
    }
    EXPECT_EQ(D_TRNEM_GetStandDir(&cell, c.used, c.side), c.want) << "first entry " << c.entries[0].first;
  }
}

TEST_F(EnemyDecision, TheTracedWalkTurnsWhereTheFieldTurned) {
  const s32 kind = kind_with(1, 100);
  board({floor_layer(15, 15)}, 12, 12, 0);
  struct Case {
    s32 dir;        // the enemy's facing at (7,3)
    BtlEmDest dest;
    std::vector<s32> codes;  // in queue order: the final turn, then from the destination back
  };
  const Case cases[] = {
      {2, {0, 7, 6, 2}, {0, 0, 0}},
      {0, {0, 7, 6, 2}, {0, 0, 0, 4, 4}},
      {3, {0, 7, 6, 1}, {5, 0, 0, 0, 5}},
      {2, {0, 7, 3, 3}, {4}},
      {2, {0, 7, 3, 2}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("facing " + std::to_string(c.dir) + " to " + std::to_string(c.dest.x) + "," + std::to_string(c.dest.y));
    BtlTarget* e = foe(1, kind, 7, 3, c.dir);
    u8 codes[TRNEM_TRACE_MAX + 2];
    const s32 n = D_TRNEM_TraceMove(codes, e, &c.dest);
    EXPECT_EQ(std::vector<s32>(codes, codes + (n < 0 ? 0 : n)), c.codes);
    D_BTLCTL_RemoveTarget(e);
    D_BTLTRG_FinishBattle(nullptr, e);
    D_BTLTRG_Release(e);
  }
}

TEST_F(EnemyDecision, AWalkLongerThanTheQueuesRoomIsCutToItsStart) {
  const s32 kind = kind_with(1, 100);
  board({floor_layer(15, 15)}, 12, 12, 0);
  BtlTarget* e = foe(1, kind, 7, 3, 0);
  // 60 actions pending: three more fit the 64-entry ring.
  for (int i = 0; i < 60; ++i) ASSERT_EQ(D_BTLACT_RegistAction(queue(), hero(), BTLACT_WAIT_FRAME), 1);
  testing::internal::CaptureStdout();
  const BtlEmDest dest{0, 7, 6, 2};
  EXPECT_EQ(D_TRNEM_SetMoveAction(e, &dest), 3);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("trnem: walk of 5 actions cut to 3"), std::string::npos) << out;
  // The start of the walk plays first: both turns, then one step.
  const std::vector<s32> p = played();
  ASSERT_EQ(p.size(), 63u);
  EXPECT_EQ(std::vector<s32>(p.begin(), p.begin() + 3), (std::vector<s32>{BTLACT_TURN_LEFT, BTLACT_TURN_LEFT, BTLACT_FORWARD}));
  // An attack whose walk does not fit: only the walk's start goes, and no attack from a cell the
  // enemy never reaches.
  D_BTLACT_CanselAllAction(queue());
  for (int i = 0; i < 62; ++i) ASSERT_EQ(D_BTLACT_RegistAction(queue(), hero(), BTLACT_WAIT_FRAME), 1);
  place(e, 0, 12, 9, 2);
  full(e);
  testing::internal::CaptureStdout();
  EXPECT_EQ(D_TRNEM_TryAttackEnemy(nullptr, e, hero()), 1);
  testing::internal::GetCapturedStdout();
  const std::vector<s32> q = played();
  ASSERT_EQ(q.size(), 63u);
  EXPECT_EQ(q[0], BTLACT_FORWARD);
  for (s32 a : q) EXPECT_NE(a, BTLACT_ATTACK);
  // A full ring takes nothing: no action is reported.
  ASSERT_EQ(D_BTLACT_RegistAction(queue(), hero(), BTLACT_WAIT_FRAME), 0);
  testing::internal::CaptureStdout();
  EXPECT_EQ(D_TRNEM_TryAttackEnemy(nullptr, e, hero()), 0);
  testing::internal::GetCapturedStdout();
}

}  // namespace

namespace {

// ---- the turn process ----

class EnemyTurn : public BattleTurnBoard {
 protected:
  void SetUp() override {
    BattleTurnBoard::SetUp();
    boardUp();
  }
  BtlTarget* shown(u8 id, s32 kind, s32 x, s32 y, s32 dir) {
    BtlTarget* e = enemy(id, kind, 0, x, y, dir);
    if (e) D_BTLTRG_Disp(e);
    return e;
  }
  // The hero's turn ended, then frames until the next hero turn: what the enemies' decisions
  // queued (by the queue's trace) and the job names seen on the acting enemy.
  struct Phase {
    std::string out;
    std::vector<std::string> jobs;
    bool back = false;
  };
  Phase enemy_phase() {
    Phase p;
    if (!to_state(7)) return p;
    testing::internal::CaptureStdout();
    D_BTLCTL_FinishHeroTurn();
    frame();
    for (int i = 0; i < 2000 && state() != 7; ++i) {
      if (BtlTarget* a = bw() ? bw()->actor : nullptr; a && a->job && (p.jobs.empty() || p.jobs.back() != a->job->name))
        p.jobs.push_back(a->job->name);
      frame();
    }
    p.out = testing::internal::GetCapturedStdout();
    p.back = state() == 7;
    return p;
  }
  static int count(const std::string& s, const std::string& what) {
    int n = 0;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
    return n;
  }
};

TEST_F(EnemyTurn, AnEnemyWalksStrikesAndDecidesAgainWithTheApLeft) {
  const s32 kind = 4;  // one cell, 100 AP, a melee attack of 20 AP in front of it
  ASSERT_EQ(EnemyTbl[kind].baseAp, 100);
  ASSERT_EQ(EnemyAtkTbl[EnemyTbl[kind].atk[0]].apCost, 20);
  BtlTarget* e = shown(3, kind, 5, 11, 0);
  ASSERT_NE(e, nullptr);
  D_BTLCTL_StartBattle();
  frame();
  ASSERT_EQ(D_BTLCTL_RunningBattle(), 1);
  const Phase p = enemy_phase();
  ASSERT_TRUE(p.back) << p.out;
  ASSERT_FALSE(p.jobs.empty());
  EXPECT_EQ(p.jobs[0], "ACTSET") << "the decision runs on the job thread";
  // Five steps to the cell in front of the hero and a strike (100 - 50 - 20), then a second
  // strike with the 30 left; with 10 left it stays.
  EXPECT_EQ(std::make_tuple(s32(e->x), s32(e->y), s32(e->dir)), std::make_tuple(5, 6, 0));
  EXPECT_EQ(count(p.out, "btlact: regist head [type:9]"), 2) << p.out;
  EXPECT_EQ(count(p.out, "btlact: regist head [type:0]"), 5);
  EXPECT_EQ(count(p.out, "btlact: regist head [type:4]") + count(p.out, "btlact: regist head [type:5]"), 0);
  EXPECT_EQ(e->flags & (BTLTRG_NOT_ACTED | BTLTRG_ACTIVE), 0u) << "its action is over";
  EXPECT_EQ(e->ap, D_BTLTRG_GetMaxAp(e)) << "and its AP are full again for the next turn";
}

TEST_F(EnemyTurn, StatusesThatStopAnEnemy) {
  struct Case {
    u32 status;
    bool moves, attacks;
  };
  const Case cases[] = {{0x20, false, false}, {0x40, false, false}, {0x200, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE("status " + std::to_string(c.status));
    BtlTarget* e = shown(3, 4, 5, 8, 0);
    ASSERT_NE(e, nullptr);
    D_BTLCTL_StartBattle();
    frame();
    e->status = c.status;
    const Phase p = enemy_phase();
    ASSERT_TRUE(p.back);
    EXPECT_EQ(count(p.out, "btlact: regist head [type:0]") > 0, c.moves);
    EXPECT_EQ(count(p.out, "btlact: regist head [type:9]") > 0, c.attacks);
    if (c.moves) {
      // Next to the hero: the first cell in map order touching the hero's own cell.
      EXPECT_EQ(std::make_tuple(s32(e->x), s32(e->y)), std::make_tuple(5, 4));
    } else {
      EXPECT_EQ(std::make_tuple(s32(e->x), s32(e->y)), std::make_tuple(5, 8));
    }
    D_BTLCTL_EndBattle();
    for (int i = 0; i < 3; ++i) frame();
    D_BTLCTL_RemoveTarget(e);
    D_BTLTRG_Release(e);
  }
}


TEST_F(EnemyTurn, StatusDamageEndsTheActionAndADyingEnemyIsSkipped) {
  // Bound (0x20) and burning (0x800): it does not act, but the burn hurts it at the end.
  BtlTarget* a = shown(3, 4, 5, 8, 0);
  // Poisoned (0x400) with 1 HP: it walks and strikes, then the poison kills it and it leaves.
  BtlTarget* b = shown(4, 4, 9, 9, 0);
  ASSERT_TRUE(a && b);
  D_BTLCTL_StartBattle();
  frame();
  a->status = 0x20 | 0x800;
  a->hp = 1000;
  b->status = 0x400;
  b->hp = 1;
  const Phase p = enemy_phase();
  ASSERT_TRUE(p.back) << p.out.substr(p.out.size() > 3000 ? p.out.size() - 3000 : 0) << "\nstate " << state();
  EXPECT_LT(a->hp, 1000) << "status damage at the end of its action";
  EXPECT_EQ(std::make_tuple(s32(a->x), s32(a->y)), std::make_tuple(5, 8));
  EXPECT_EQ(count(p.out, "btlact: regist head [type:9]"), 1) << "only the poisoned one strikes";
  EXPECT_EQ(D_BTLCTL_SearchTarget(4), nullptr) << "the poisoned enemy died and left the battle";
  EXPECT_NE(p.out.find("btltrg: drop item check"), std::string::npos);
}

}  // namespace
