// Reach buffers, the seed stacks and the reach fields: every field against a brute-force search
// over seeded random boards, and the update from the transfer log against a full computation.
#include <cstring>
#include <string>

#include "battle/field_fixture.h"

namespace {

using fieldtest::Cell;
using fieldtest::Dice;

// Only the type and the turn price are set, all else is zero: the buffer rules tested with it
// weigh turns, not moves.
BtlTarget turner(s32 turnAp) {
  BtlTarget t{};
  t.type = BTLTRG_ENEMY;
  t.turnAp = turnAp;
  return t;
}

// StepBuffer returns 1 when the entry changed the cell and 0 when it was turned away. An entry is
// worth its own value at its facing, one turnAp less at the two neighbours and two less at the
// opposite facing.
TEST(ReachBuffer, AnEntryStaysWhileItIsTheBestForSomeFacing) {
  const BtlTarget t = turner(5);
  BtlReachCell c{};
  EXPECT_EQ(D_BTLFLD_StepBuffer(&t, &c, 20, 0), 1);
  EXPECT_EQ(D_BTLFLD_StepBuffer(&t, &c, 12, 2), 1) << "12 facing 2 beats 20 - 2 x 5";
  EXPECT_EQ(c.count, 2);
  // The held 20 facing 0 already serves facing 1 at 20 - 5 = 15. Turned on to facing 2, the 14
  // would be worth 9, under the 12 held there.
  EXPECT_EQ(D_BTLFLD_StepBuffer(&t, &c, 14, 1), 0) << "best for no facing";
  EXPECT_EQ(c.count, 2);
  EXPECT_EQ(D_BTLFLD_StepBuffer(&t, &c, 19, 0), 0) << "smaller for a facing it holds";
  EXPECT_EQ(D_BTLFLD_StepBuffer(&t, &c, 20, 0), 0) << "an equal price is no change";
  EXPECT_EQ(D_BTLFLD_StepBuffer(&t, &c, 25, 0), 1);
  s32 v[4], d[4];
  ASSERT_EQ(D_BTLFLD_GetBuffer(&c, v, d), 1) << "25 facing 0 serves facing 2 at 15, over 12";
  EXPECT_EQ(v[0], 25);
  // Three facings that each need their own entry all stay: dropping one would price that facing
  // by a turn it need not make.
  BtlReachCell three{};
  D_BTLFLD_StepBuffer(&t, &three, 20, 0);
  D_BTLFLD_StepBuffer(&t, &three, 20, 1);
  EXPECT_EQ(D_BTLFLD_StepBuffer(&t, &three, 20, 3), 1);
  EXPECT_EQ(three.count, 3);
  // OffStep removes the entry of one facing and closes the gap: facings 0, 1, 3 become 0, 3, so
  // facing 3 moves to index 1.
  D_BTLFLD_OffStep(&three, 1);
  EXPECT_EQ(three.count, 2);
  EXPECT_EQ(three.dir[1], 3);
  D_BTLFLD_OffStep(&three, 0);
  D_BTLFLD_OffStep(&three, 3);
  EXPECT_EQ(D_BTLFLD_ChkStep(&three), 0u);
}

// ExamineBuffer works in place and writes the surviving count back to n. Here 30 facing 3 is worth
// 25 at facings 0 and 2 and 20 at facing 1, more than the 10, 4 and 1 held there, so it alone
// remains and moves to the front.
TEST(ReachBuffer, TheDominanceRuleKeepsTheEarliestOfEqualEntries) {
  const BtlTarget t = turner(5);
  s32 dirs[5] = {0, 0, 2, 3, 1}, values[5] = {10, 10, 4, 30, 1};
  s32 n = 5;
  D_BTLFLD_ExamineBuffer(&t, dirs, values, &n);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(dirs[0], 3);
  // Two identical entries dominate each other; the rule must drop one of them and not both.
  s32 d2[2] = {1, 1}, v2[2] = {8, 8};
  n = 2;
  D_BTLFLD_ExamineBuffer(&t, d2, v2, &n);
  EXPECT_EQ(n, 1);
}

// The tests here call the field functions directly instead of waiting for the worker. They turn a
// whole field into a flat list of prices and compare it with a list from another source. Comparing
// prices and not buffer entries lets two fields hold different entries and still count as equal.
class Fields : public BattleBoardTest {
 protected:
  void TearDown() override {
    if (BtlCtlWork* w = D_BTLCTL_GetCtlWork())
      for (BtlTargetNode* n = w->head->next; n != w->tail; n = n->next) n->target->flags &= ~BTLTRG_JOB;
    BattleBoardTest::TearDown();
  }
  static u32 arg(BtlTarget* t) { return u32(uintptr_t(t)); }
  // As the frame's job step does it: the request is taken, the field reset and computed.
  static void full(BtlTarget* t) {
    // Cleared before the computation, so that a request raised while computing would still be
    // standing afterwards.
    t->flags &= ~BTLTRG_RECALC;
    D_BTLWK_ResetTargetField(t);
    D_BTLWK_CalculateTargetField(arg(t));
  }
  // The owner's field, every cell and facing, as GetApFromField prices them.
  static std::vector<s32> prices(const BtlTarget* t) {
    // The order is layer, y, x, facing, and both overloads must keep it because the lists are
    // compared by index. On a first layer 8 wide, the cell x 2, y 1 with facing 3 is entry (1 * 8
    // + 2) * 4 + 3 = 43.
    std::vector<s32> out;
    const Hit2DMap* map = k_getDngWk()->hit2d;
    for (s32 l = 0; l < map->layerNum; ++l)
      for (s32 y = 0; y < map->layer[l].height; ++y)
        for (s32 x = 0; x < map->layer[l].width; ++x)
          for (s32 f = 0; f < 4; ++f) out.push_back(D_BTLTRG_GetApFromField(t, l, x, y, f));
    return out;
  }
  static std::vector<s32> prices(const fieldtest::Prices& p) {
    std::vector<s32> out;
    const Hit2DMap* map = k_getDngWk()->hit2d;
    for (s32 l = 0; l < map->layerNum; ++l)
      for (s32 y = 0; y < map->layer[l].height; ++y)
        for (s32 x = 0; x < map->layer[l].width; ++x)
          for (s32 f = 0; f < 4; ++f) out.push_back(p.at(l, x, y, f));
    return out;
  }
  // The cells others hold: other targets' bodies and the impassable list.
  static std::set<Cell> occupied(const BtlTarget* owner) {
    std::set<Cell> out;
    BtlCtlWork* w = D_BTLCTL_GetCtlWork();
    for (BtlTargetNode* n = w->head->next; n != w->tail; n = n->next) {
      // The owner is left out because its body moves along with it and does not block its own
      // steps. A target that is not on the field holds no cells.
      if (n->target == owner || !(n->target->flags & BTLTRG_ON_FIELD)) continue;
      BtlCellPosition cells[9];
      const s32 k = D_BTLCTL_GetTargetCells(n->target, cells, 9);
      for (s32 i = 0; i < k; ++i) out.insert({cells[i].lmap, cells[i].x, cells[i].y});
    }
    for (s32 i = 0; i < k_getImpassNum(); ++i) out.insert({k_searchImpass2(i)->lmap, k_searchImpass2(i)->x, k_searchImpass2(i)->y});
    return out;
  }
  // The AP a full computation is expected to start from. brute_force takes it as an argument, so
  // the expected prices do not lean on the field being tested.
  static s32 start_ap(const BtlTarget* t) {
    return t->type == BTLTRG_HERO ? St_GetPcNowMaxAp() : EnemyTbl[D_BTLTRG_GetEnemyKind(t)].baseAp;
  }
  // A plain floor cell where a body of the side fits, or false.
  bool free_spot(Dice& dice, s32 side, const std::set<Cell>& taken, BtlCellPosition* out) {
    const Hit2DMap* map = k_getDngWk()->hit2d;
    const s32 h = side / 2;
    // Crowded boards may have no fitting spot, so the search gives up after 200 random cells. On
    // false, out is left unwritten and the caller must not use it.
    for (int tries = 0; tries < 200; ++tries) {
      const s32 l = s32(dice.below(map->layerNum));
      const s32 x = s32(dice.below(map->layer[l].width)), y = s32(dice.below(map->layer[l].height));
      bool ok = true;
      for (s32 j = -h; j <= h && ok; ++j)
        for (s32 i = -h; i <= h && ok; ++i) {
          const Hit2DCell* c = cell(l, x + i, y + j);
          // Every cell under the body has to pass, and the first failure ends both loops. anyCell_
          // lifts only the demand for plain floor: the cell must still exist and must not be in
          // taken.
          ok = x + i >= 0 && y + j >= 0 && c && (anyCell_ || c->type == 0) && !taken.count({l, x + i, y + j});
        }
      if (ok) {
        *out = {l, x, y};
        return true;
      }
    }
    return false;
  }
  static std::set<Cell> body(const BtlCellPosition& p, s32 side) {
    std::set<Cell> out;
    // Integer division rounds towards zero, so a side of 1 gives only offset 0 and a side of 3
    // gives -1 to 1.
    for (s32 j = -side / 2; j <= side / 2; ++j)
      for (s32 i = -side / 2; i <= side / 2; ++i) out.insert({p.lmap, p.x + i, p.y + j});
    return out;
  }
  bool anyCell_ = false;  // bodies may stand on walls, links and drops too
  // Googletest allows one stdout capture at a time, so the two calls must alternate, also on the
  // paths that leave a loop body early.
  void quiet() { testing::internal::CaptureStdout(); }  // the register lines; failures are reported after loud()
  void loud() { testing::internal::GetCapturedStdout(); }
};

TEST_F(Fields, ACorridorPricesTheHeroBeyondItsApAndNeverAnEnemyBelowZero) {
  HitSrcLayer l = floor_layer(30, 3);
  // Walls along rows 0 and 2 leave row 1 as the only way, which makes each price a plain count of
  // steps.
  for (s32 x = 0; x < 30; ++x) l.at(u16(x), 0).type = l.at(u16(x), 2).type = kWall;
  setMap({l});
  quiet();
  run();
  BtlTarget* h = hero();
  // Facing 3 is the direction of growing x, so the walk to the far end needs no turn. The opposite
  // facing, 1, costs two turns on arrival.
  place(h, 0, 0, 1, 3);
  D_BTLTRG_InitBattle(h);
  full(h);
  loud();
  const s32 max = St_GetPcNowMaxAp();
  EXPECT_EQ(D_BTLTRG_GetApFromField(h, 0, 0, 1, 3), max);
  EXPECT_EQ(D_BTLTRG_GetApFromField(h, 0, 1, 1, 3), max - h->moveAp);
  EXPECT_EQ(D_BTLTRG_GetApFromField(h, 0, 29, 1, 3), max - 29 * h->moveAp) << "a price below zero";
  EXPECT_LT(D_BTLTRG_GetApFromField(h, 0, 29, 1, 3), 0);
  EXPECT_EQ(D_BTLTRG_GetApFromField(h, 0, 1, 1, 1), max - h->moveAp - 2 * h->turnAp);
  // below(1) can only give 0, so the kind is simply kind_of_size(1).
  BtlTarget* e = enemy(1, fieldtest::Dice(0).below(1) + kind_of_size(1), 0, 20, 1, 1);
  quiet();
  D_BTLTRG_InitBattle(e);
  full(e);
  loud();
  s32 entries = 0;
  for (s32 x = 0; x < 30; ++x) {
    s32 v[4], d[4];
    const s32 n = D_BTLFLD_GetBuffer(D_BTLFLD_GetCell(e->field, 0, x, 1), v, d);
    for (s32 i = 0; i < n; ++i, ++entries) EXPECT_GE(v[i], 0) << "x " << x;
  }
  EXPECT_GT(entries, 5);
  EXPECT_EQ(D_BTLTRG_GetApFromField(e, 0, 0, 1, 1), BTLTRG_AP_NONE) << "beyond the enemy's AP";
  // A body of three fits no corridor one cell wide.
  BtlTarget* big = enemy(2, kind_of_size(3), 0, 25, 1, 1);
  quiet();
  D_BTLTRG_InitBattle(big);
  full(big);
  loud();
  s32 reached = 0;
  // The body already overlaps the walls where it is placed. Its own cell is priced all the same,
  // because the start is not tested for entry, while any step would need three open cells side by
  // side.
  for (s32 x = 0; x < 30; ++x) reached += D_BTLTRG_GetApFromField(big, 0, x, 1, 1) != BTLTRG_AP_NONE;
  EXPECT_EQ(reached, 1) << "only where it stands";
}

// The first stack grows up from index 0 and the second down from the last index of the same array.
// high1 and low2 are the next free index of each, and a push is refused once only one free slot is
// left between them.
TEST_F(Fields, SeedStacksMeetAndRefuse) {
  setMap({floor_layer(1, 1)});
  BtlSeedControl s{};
  testing::internal::CaptureStdout();
  ASSERT_EQ(D_BTLFLD_PrepareSeedControl(&s), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "init seeds\n");
  // A single cell gives six slots, of which five can be filled.
  ASSERT_EQ(s.capacity, 6);
  BtlSeed seed{0, 1, 2, 3, 4, 0};
  for (u32 i = 0; i < 5; ++i) {
    seed.x = i;
    EXPECT_EQ(D_BTLFLD_PushSeed(&s, &seed), 1) << i;
  }
  EXPECT_EQ(D_BTLFLD_PushSeed(&s, &seed), 0) << "the stacks have met";
  EXPECT_EQ(D_BTLFLD_PushSeed2(&s, &seed), 0);
  // The refused pushes must not have moved the index.
  EXPECT_EQ(s.high1, 5);
  BtlSeed out{};
  D_BTLFLD_PopSeed(&out, &s);
  EXPECT_EQ(out.x, 4u);
  seed.x = 77;
  EXPECT_EQ(D_BTLFLD_PushSeed2(&s, &seed), 1) << "the second stack takes the last index";
  EXPECT_EQ(s.low2, 4);
  // The first stack holds indices 0 to 3 and the second holds 5. Index 4 is free but may not be
  // taken.
  EXPECT_EQ(D_BTLFLD_PushSeed(&s, &seed), 0) << "one slot stays free between them";
  EXPECT_EQ(D_BTLFLD_Seed2IsEmpty(&s), 0);
  D_BTLFLD_PopSeed2(&out, &s);
  EXPECT_EQ(out.x, 77u);
  EXPECT_EQ(D_BTLFLD_Seed2IsEmpty(&s), 1);
  // Four seeds are still on the first stack here, so the check after it shows that clearing really
  // emptied it.
  D_BTLFLD_ClearSeed(&s);
  EXPECT_EQ(D_BTLFLD_SeedIsEmpty(&s), 1);
  D_BTLFLD_SweepSeedControl(&s);
}

// Every field on random boards of one to three layers, for the hero and for bodies of one and of
// three cells, with the broken-wall flag set and clear, equals the brute-force prices.
TEST_F(Fields, EveryFieldEqualsTheBruteForceSearch) {
  s32 boards = 0, reachedCells = 0;
  for (u32 seed = 1; seed <= 60; ++seed) {
    Dice dice(seed);
    // The initialisers in braces are evaluated from left to right, which fixes the order of the
    // draws: one to three layers, each side 5 to 10 cells, and the flag half of the time.
    fieldtest::BoardLayout layout{s32(1 + dice.below(3)), s32(5 + dice.below(6)), s32(5 + dice.below(6)), dice.chance(50)};
    setMap(fieldtest::random_layers(dice, layout), 62);
    // The game code gets the state from this flag and the brute force from layout.broken, so the
    // two must agree. It is cleared explicitly because an earlier seed may have set it.
    if (layout.broken) SetGameFlag(1062, "test", 0);
    else ClrGameFlag(1062, "test", 0);
    quiet();
    run();
    std::set<Cell> taken;
    BtlCellPosition at;
    BtlTarget* owner = nullptr;
    const s32 who = s32(dice.below(3));  // the hero, a body of one, a body of three
    const s32 side = who == 2 ? 3 : 1;
    // A board without room for the owner is skipped and not counted; the limit at the end lets at
    // most ten of the sixty go this way.
    if (!free_spot(dice, side, taken, &at)) {
      loud();
      down();
      continue;
    }
    taken = body(at, side);
    if (who == 0) {
      owner = hero();
      place(owner, at.lmap, at.x, at.y, s32(dice.below(4)));
    } else {
      owner = enemy(1, kind_of_size(side), at.lmap, at.x, at.y, s32(dice.below(4)));
    }
    D_BTLTRG_InitBattle(owner);
    // Another body and an impassable cell in the way.
    BtlCellPosition o;
    if (free_spot(dice, 1, taken, &o)) {
      BtlTarget* other = enemy(2, kind_of_size(1), o.lmap, o.x, o.y);
      D_BTLTRG_InitBattle(other);
      taken.insert({o.lmap, o.x, o.y});
    }
    // taken already holds the owner and the other body, so the impassable cell blocks a cell that
    // neither of them covers.
    if (free_spot(dice, 1, taken, &o)) k_AddImpass(u16(o.lmap), u16(o.x), u16(o.y), 0);
    full(owner);
    loud();
    const fieldtest::Prices want = fieldtest::brute_force(owner, start_ap(owner), occupied(owner), layout.broken);
    ASSERT_EQ(prices(owner), prices(want)) << "seed " << seed << " owner " << who;
    // This adds arrival states, not cells: a cell reached with two facings counts twice, and the
    // start counts as well.
    reachedCells += s32(want.arrive.size());
    ++boards;
    k_clearImpass();
    down();
  }
  EXPECT_GE(boards, 50);
  EXPECT_GT(reachedCells, 2000) << "the boards must let the targets go somewhere";
}

// After random steps of other bodies and changes of the impassable list, the field kept up from
// the log equals the field computed afresh.
TEST_F(Fields, TheUpdateFromTheLogEqualsAFullComputation) {
  s32 checks = 0;
  for (u32 seed = 100; seed < 130; ++seed) {
    Dice dice(seed);
    fieldtest::BoardLayout layout{s32(1 + dice.below(3)), s32(7 + dice.below(5)), s32(7 + dice.below(5)), dice.chance(50)};
    setMap(fieldtest::random_layers(dice, layout), 62);
    if (layout.broken) SetGameFlag(1062, "test", 0);
    else ClrGameFlag(1062, "test", 0);
    quiet();
    run();
    // Even seeds keep all bodies on plain floor; odd ones also let them cover walls, links and
    // drops, where a change of occupancy meets cells with rules of their own.
    anyCell_ = seed % 2 == 1;
    const s32 who = s32(dice.below(3));
    const s32 side = who == 2 ? 3 : 1;
    BtlCellPosition at;
    if (!free_spot(dice, side, {}, &at)) {
      loud();
      down();
      continue;
    }
    BtlTarget* owner = who == 0 ? hero() : enemy(1, kind_of_size(side), at.lmap, at.x, at.y, s32(dice.below(4)));
    if (who == 0) place(owner, at.lmap, at.x, at.y, s32(dice.below(4)));
    D_BTLTRG_InitBattle(owner);
    // The owner stays in place for all rounds, so its cells are fixed and are kept clear of every
    // later move and blocked cell.
    std::set<Cell> ownCells = body(at, side);
    // Two others, of one and of three cells.
    std::vector<BtlTarget*> others;
    for (s32 k = 0; k < 2; ++k) {
      BtlCellPosition o;
      const s32 oside = k == 0 ? 1 : 3;
      std::set<Cell> taken = ownCells;
      for (BtlTarget* t : others) {
        const auto b = body({t->lmap, t->x, t->y}, D_BTLTRG_GetSize(t));
        taken.insert(b.begin(), b.end());
      }
      // others may end up with two, one or no bodies; with none, every round changes the
      // impassable list instead.
      if (!free_spot(dice, oside, taken, &o)) continue;
      BtlTarget* t = enemy(u8(2 + k), kind_of_size(oside), o.lmap, o.x, o.y);
      D_BTLTRG_InitBattle(t);
      others.push_back(t);
    }
    full(owner);
    // The full field already accounts for where the bodies stand now. Starting from the newest log
    // entry keeps the first update from applying the transfers made during setup.
    owner->lastTrans = D_BTLWK_GetLastTrans();
    for (s32 round = 0; round < 12; ++round) {
      const u32 what = dice.below(3);
      if (what < 2 && !others.empty()) {
        BtlTarget* t = others[dice.below(u32(others.size()))];
        std::set<Cell> taken = ownCells;
        // The moving body is left out of taken, so its new place may overlap its old one, and some
        // cells are then given up and taken again in one move.
        for (BtlTarget* u : others)
          if (u != t) {
            const auto b = body({u->lmap, u->x, u->y}, D_BTLTRG_GetSize(u));
            taken.insert(b.begin(), b.end());
          }
        BtlCellPosition to;
        const bool any = anyCell_;
        // On odd seeds about half of the moves still ask for plain floor. The setting is put back
        // right after the search, before the early continue.
        anyCell_ = any && dice.chance(50);
        const bool found = free_spot(dice, D_BTLTRG_GetSize(t), taken, &to);
        anyCell_ = any;
        if (!found) continue;
        // MoveStart must run while the body still stands on its old cells and MoveEnd once it
        // stands on the new ones, so place() belongs between them.
        D_BTLWK_MoveStart(t);
        place(t, to.lmap, to.x, to.y, t->dir);
        D_BTLWK_MoveEnd(t);
      } else {
        BtlCellPosition c;
        if (k_getImpassNum() && dice.chance(50)) {
          const Impass* r = k_searchImpass2(s32(dice.below(u32(k_getImpassNum()))));
          k_deleteImpass(r->lmap, r->x, r->y);
        } else if (free_spot(dice, 1, ownCells, &c)) {
          // Only the owner's cells are avoided, so a blocked cell may lie under another body. When
          // one of the two holders goes, the cell must stay closed because of the other.
          k_AddImpass(u16(c.lmap), u16(c.x), u16(c.y), 0);
        }
      }
      D_BTLWK_UpdateTargetField(arg(owner));
      // Both results are read before full(), which clears the RECALC bit. They show that the
      // update reached the end of the log and did not fall back on asking for a new computation.
      const bool seenAll = owner->lastTrans == D_BTLWK_GetLastTrans();
      const bool refused = owner->flags & BTLTRG_RECALC;
      const std::vector<s32> kept = prices(owner);
      // Compare with a fresh computation, then go on from the kept field.
      BtlReachBuffer* f = owner->field;
      std::vector<std::vector<BtlReachCell>> saved;
      for (s32 l = 0; l < f->layerNum; ++l)
        saved.emplace_back(f->layers[l], f->layers[l] + u32(f->width[l]) * f->height[l]);
      full(owner);
      const std::vector<s32> fresh = prices(owner);
      loud();
      ASSERT_TRUE(seenAll) << "seed " << seed << " round " << round;
      ASSERT_FALSE(refused) << "no seed was refused";
      ASSERT_EQ(kept, fresh) << "seed " << seed << " round " << round << " owner " << who;
      quiet();
      // Puts the updated field back over the fresh one. Without it every round would start from a
      // full computation, and an error that builds up over several updates could not show.
      for (s32 l = 0; l < f->layerNum; ++l) std::memcpy(f->layers[l], saved[size_t(l)].data(), saved[size_t(l)].size() * sizeof(BtlReachCell));
      ++checks;
    }
    loud();
    k_clearImpass();
    down();
  }
  // Rounds in which no new place was found are left out, so fewer than the possible 30 * 12 = 360
  // checks are asked for.
  EXPECT_GE(checks, 250);
}

}  // namespace
