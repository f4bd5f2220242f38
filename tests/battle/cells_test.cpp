// The board's cells: normal forms by links, drops and climbs, what a cell holds, the filter areas
// grow by, global positions, the targets covering cells and the facing towards a cell.
#include "battle/board_fixture.h"

namespace {

using Cells = BattleBoardTest;

// Every case runs on a copy, since the call writes the normal form back through the pointer. Both
// the return value and the resulting position are checked, so a position that cannot be resolved
// has to come back untouched.
TEST_F(Cells, LinksAreFollowedToTheirEndButNotFromClimbingCells) {
  HitSrcLayer l = floor_layer(8, 8);
  l.at(1, 1) = {HIT2D_LINK, hit_ref(0, 3, 3)};
  l.at(3, 3) = {HIT2D_LINK, hit_ref(0, 5, 6)};
  // The reference points at (7, 7), which is on the map, so a link followed by mistake would show
  // as a changed position.
  l.at(2, 2) = {HIT2D_LINK | HIT2D_CLIMB, hit_ref(0, 7, 7) | (1u << 27)};
  l.at(4, 4) = {HIT2D_LINK, hit_ref(0, 4, 5)};  // a ring of two links
  l.at(4, 5) = {HIT2D_LINK, hit_ref(0, 4, 4)};
  setMap({l});
  struct Case {
    const char* name;
    BtlCellPosition in, want;
    s32 on;
  } cases[] = {
      {"a plain cell", {0, 6, 1}, {0, 6, 1}, 1},
      {"two links", {0, 1, 1}, {0, 5, 6}, 1},
      {"a climbing link", {0, 2, 2}, {0, 2, 2}, 1},
      {"off the layer", {0, 8, 0}, {0, 8, 0}, 0},
      {"before the layer", {0, -1, 3}, {0, -1, 3}, 0},
      {"a layer beyond the map", {1, 0, 0}, {1, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    BtlCellPosition p = c.in;
    EXPECT_EQ(D_BTLCTL_GetRegularCellPosition(&p), c.on) << c.name;
    EXPECT_EQ(p.lmap, c.want.lmap) << c.name;
    EXPECT_EQ(p.x, c.want.x) << c.name;
    EXPECT_EQ(p.y, c.want.y) << c.name;
  }
  // From (4, 4) the links lead to (4, 5) and back. The call has to give up and return 0 instead of
  // looping; the position it leaves behind is not checked.
  BtlCellPosition ring{0, 4, 4};
  EXPECT_EQ(D_BTLCTL_GetRegularCellPosition(&ring), 0) << "a ring of links ends nowhere";
  // An empty layer list takes the floor away, so even (1, 1), resolved above, has no cell now.
  setMap({});
  BtlCellPosition none{0, 1, 1};
  EXPECT_EQ(D_BTLCTL_GetRegularCellPosition(&none), 0);
  EXPECT_EQ(none.x, 1) << "without a map the position stays";
}

TEST_F(Cells, DropsLandAtTheSourceHeightAndClimbsTakeTheirOtherEnd) {
  HitSrcLayer low = floor_layer(6, 6, 0.0f);
  HitSrcLayer high = floor_layer(6, 6, 4.0f);
  high.at(2, 2).type = HIT2D_DROP;
  high.at(4, 4).type = HIT2D_DROP;  // over a wall below: nothing to land on
  low.at(4, 4).type = kWall;
  // A climbing cell that leads down facing 0 to the low layer, and one that leads up from itself.
  high.at(3, 1) = {HIT2D_CLIMB, hit_ref(0, 3, 1) | (1u << 28)};
  high.at(1, 3) = {HIT2D_CLIMB, hit_ref(0, 1, 3) | (1u << 27) | (1u << 29)};
  // The order in the list gives the layer numbers used below: low is 0 and high is 1, so a drop or
  // a climb down shows as lmap going from 1 to 0.
  setMap({low, high});
  struct Case {
    const char* name;
    BtlCellPosition in;
    BtlCellRequest req;
    s32 on;
    BtlCellPosition want;
    u32 flags;
  } cases[] = {
      {"a drop from the cell above it", {1, 2, 2}, {0, 1, 2, 1, 2}, 1, {0, 2, 2}, BTLREQ_DROPPED},
      {"a drop with nothing below", {1, 4, 4}, {0, 1, 4, 3, 2}, 0, {1, 4, 4}, 0},
      {"a climb taken facing across it", {1, 3, 1}, {0, 1, 3, 2, 2}, 1, {0, 3, 1}, BTLREQ_CLIMBED},
      {"a climb facing its own way stays", {1, 3, 1}, {0, 1, 3, 2, 0}, 1, {1, 3, 1}, 0},
      {"no climb asked for", {1, 3, 1}, {BTLREQ_NO_CLIMB, 1, 3, 2, 2}, 1, {1, 3, 1}, BTLREQ_NO_CLIMB},
      {"an upward climb stays", {1, 1, 3}, {0, 1, 1, 2, 1}, 1, {1, 1, 3}, 0},
      {"plain floor", {1, 5, 5}, {0, 1, 5, 4, 2}, 1, {1, 5, 5}, 0},
  };
  for (const Case& c : cases) {
    BtlCellPosition p = c.in;
    BtlCellRequest r = c.req;
    // The request is both input and output: BTLREQ_NO_CLIMB goes in, while BTLREQ_DROPPED or
    // BTLREQ_CLIMBED comes out. The two climb cases at (3, 1) differ in the request's last value
    // alone: 2 moves to layer 0, 0 stays.
    EXPECT_EQ(D_BTLCTL_GetRegularCellPosition_Drop(&p, &r), c.on) << c.name;
    if (c.on) {
      EXPECT_EQ(p.lmap, c.want.lmap) << c.name;
      EXPECT_EQ(p.x, c.want.x) << c.name;
      EXPECT_EQ(p.y, c.want.y) << c.name;
    }
    // The whole flag word is compared, also for failed cases, so a drop that finds no landing must
    // not leave BTLREQ_DROPPED set.
    EXPECT_EQ(r.flags, c.flags) << c.name;
  }
}

TEST_F(Cells, TheSearchFilterFollowsKindsAndTheBrokenWallFlag) {
  HitSrcLayer l = floor_layer(8, 1);
  l.at(1, 0).type = HIT2D_DOOR | HIT2D_DOOR_MODEL;
  l.at(2, 0).type = HIT2D_DROP;
  l.at(3, 0) = {HIT2D_SPECIAL, 3u << 24};                // breakable wall
  l.at(4, 0) = {HIT2D_SPECIAL, 4u << 24};                // breakable floor
  l.at(5, 0) = {HIT2D_SPECIAL | HIT2D_EXIT, 3u << 24};   // an exit is never searched
  l.at(6, 0) = {HIT2D_SPECIAL, 0};
  setMap({l}, 62);
  // The cell at x 7 keeps its plain floor type; this block alone makes both tables below expect 0
  // there.
  k_AddImpass(0, 7, 0, 0);
  auto enabled = [](s32 x) {
    BtlCellInfo i{0, 0, x, 0, nullptr, nullptr};
    // The info starts with a null cell and has to be filled in before the filter can judge it.
    D_BTLCTL_GetCellInfo(&i, nullptr);
    return D_BTLCTL_IsEnableSearchCell(&i);
  };
  // The tables differ at x 3 and x 4 alone: with the flag set the breakable wall opens to the
  // search and the breakable floor closes.
  const s32 before[8] = {1, 0, 0, 0, 1, 0, 0, 0};
  const s32 after[8] = {1, 0, 0, 1, 0, 0, 0, 0};
  for (s32 x = 0; x < 8; ++x) EXPECT_EQ(enabled(x), before[x]) << "flag clear, x " << x;
  SetGameFlag(1062, "test", 0);
  for (s32 x = 0; x < 8; ++x) EXPECT_EQ(enabled(x), after[x]) << "flag set, x " << x;
  BtlCellInfo off{0, 0, 9, 0, nullptr, nullptr};
  D_BTLCTL_GetCellInfo(&off, nullptr);
  EXPECT_EQ(off.cell, nullptr);
  EXPECT_EQ(off.flags, u32(BTLCELL_IMPASS)) << "off the map is a blocked cell";
  EXPECT_EQ(D_BTLCTL_IsEnableSearchCell(&off), 0);
}

TEST_F(Cells, TargetsCoverTheirSquaresAndAreFoundByCell) {
  // The last two arguments, 3 and -2, are the layer's offset, which the global position at the end
  // of the test adds.
  setMap({floor_layer(12, 12, 0.0f, 3, -2)});
  up();
  const s32 big = kind_of_size(3);
  ASSERT_GE(big, 0);
  // A body of size 3 centred on (5, 5) covers x and y from 4 to 6. That makes (4, 6) a covered
  // corner and (7, 5) the first cell outside.
  BtlTarget* e = enemy(4, big, 0, 5, 5, 1);
  ASSERT_NE(e, nullptr);
  place(hero(), 0, 9, 9, 0);
  EXPECT_EQ(D_BTLCTL_SearchTargetPosition(0, 4, 6), e);
  EXPECT_EQ(D_BTLCTL_SearchTargetPosition(0, 7, 5), nullptr);
  EXPECT_EQ(D_BTLCTL_SearchTargetPosition(0, 9, 9), hero());
  BtlCellInfo i{0, 0, 6, 4, nullptr, nullptr};
  D_BTLCTL_GetCellInfo(&i, nullptr);
  EXPECT_EQ(i.flags, u32(BTLCELL_TARGET));
  EXPECT_EQ(i.target, e);
  BtlCellPos list[9];
  // The count starts at a value the call cannot give, so a count left unwritten would fail the
  // check.
  s32 n = -1;
  D_BTLCTL_GetEnemyPositionList(e->slot, list, &n);
  ASSERT_EQ(n, 9);
  EXPECT_EQ(list[0].x, 4);
  EXPECT_EQ(list[0].y, 4);
  // Entry 5 is row 1, column 2, as 5 = 1 * 3 + 2, which gives x 4 + 2 and y 4 + 1. With columns
  // outer it would be (5, 6).
  EXPECT_EQ(list[5].x, 6);
  EXPECT_EQ(list[5].y, 5) << "rows outer, columns inner";
  // The count still holds 9 from the call before, so an empty slot has to write 0 itself.
  D_BTLCTL_GetEnemyPositionList(9, list, &n);
  EXPECT_EQ(n, 0) << "a slot without an enemy";
  s32 gx = 0, gy = 0;
  // Local (4, 6) plus the offset (3, -2) gives (7, 4).
  D_BTLCTL_GetGlobalPos(&gx, &gy, 0, 4, 6);
  EXPECT_EQ(gx, 7);
  EXPECT_EQ(gy, 4);
}

TEST_F(Cells, EnemyKindsBeyondTheirTablesAreRefused) {
  setMap({floor_layer(4, 4)});
  up();
  testing::internal::CaptureStdout();
  // Rows run from 0, so the row count itself is the first kind past the end; -1 covers the other
  // side.
  EXPECT_EQ(D_BTLTRG_CreateEnemy(1, ENEMY_TBL_ROWS), nullptr);
  EXPECT_EQ(D_BTLTRG_CreateEnemy(1, -1), nullptr);
  EXPECT_EQ(D_BTLTRG_CreateTrap(2, TRAP_TBL_ROWS), nullptr);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("btltrg: enemy kind 108 is not in the enemy table."), std::string::npos) << out;
  EXPECT_NE(out.find("btltrg: trap kind 16 is not in the trap table."), std::string::npos) << out;
  EXPECT_EQ(D_BTLCTL_ExistEnemy(), 0);
}

TEST_F(Cells, TheListKeepsIdsInOrderAndSlotsRunOut) {
  setMap({floor_layer(16, 16)});
  up();
  // The ids go in out of order, so the sorted list below cannot come from the order of insertion.
  for (u8 id : {3, 1, 2}) ASSERT_NE(enemy(id, 0, 0, id, 0), nullptr);
  std::vector<u8> ids;
  BtlCtlWork* w = D_BTLCTL_GetCtlWork();
  // Head and tail are end markers without a target to read, hence the start at head->next and the
  // stop before tail.
  for (BtlTargetNode* n = w->head->next; n != w->tail; n = n->next) ids.push_back(n->target->id);
  EXPECT_EQ(ids, (std::vector<u8>{1, 2, 3, 255}));
  // Ids 10 to 18 add nine enemies to the three above. The twelfth, id 18, gets no slot but stays
  // on the list and is still counted.
  for (u8 id = 10; id < 19; ++id) enemy(id, 0, 0, id - 10, 5);
  BtlTarget* twelfth = D_BTLCTL_SearchTarget(18);
  ASSERT_NE(twelfth, nullptr);
  EXPECT_EQ(twelfth->slot, BTLTRG_NO_SLOT);
  EXPECT_EQ(D_BTLCTL_ExistEnemy(), 12);
  const u32 asserts = vost_assert_count();
  BtlTarget* dup = D_BTLTRG_CreateEnemy(3, 0);
  // Registering an id already on the list raises one assert and leaves the list as it was. The
  // list never took the duplicate, so the test releases it itself at the end.
  D_BTLCTL_RegistTarget(dup);
  EXPECT_EQ(vost_assert_count(), asserts + 1) << "a second id 3";
  EXPECT_EQ(D_BTLCTL_ExistEnemy(), 12);
  D_BTLTRG_Release(dup);
}

// Facing 0 is -y, 1 is -x, 2 is +y and 3 is +x. The longer axis decides; on a diagonal the facing
// is kept if it points towards the cell, otherwise the other axis is taken. Facing 3 with offset
// (-1, 1) therefore gives 2, and a zero offset keeps the facing.
TEST_F(Cells, TheFacingTowardsACell) {
  setMap({floor_layer(10, 10)});
  up();
  BtlTarget* h = hero();
  struct Case {
    s32 facing, dx, dy, want;
  } cases[] = {
      {0, 3, 1, 3}, {0, -3, 1, 1}, {1, 1, 2, 2}, {1, 0, -2, 0},
      {3, -1, 1, 2},  // behind on a diagonal: a quarter turn towards it
      {3, 1, 1, 3}, {0, 0, 0, 0}, {0, 1, 1, 3}, {2, -1, -1, 1},
  };
  for (const Case& c : cases) {
    place(h, 0, 5, 5, c.facing);
    EXPECT_EQ(D_BTLCTL_GetAttackDir(h, 0, 5 + c.dx, 5 + c.dy), c.want)
        << "facing " << c.facing << " offset " << c.dx << "," << c.dy;
  }
}

}  // namespace
