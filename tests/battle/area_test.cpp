// Area shapes grown over the board: the six shapes on an open floor for every facing, and how walls,
// blocked cells, links, drops and targets shape them.
#include <map>
#include <tuple>

#include "battle/board_fixture.h"

namespace {

// A cell as (cells ahead, cells towards side B) from the origin, with its step.
using Rel = std::map<std::pair<int, int>, int>;

// Every test starts on one flat 15 by 15 layer, and a test that needs walls or more room lays its
// own map over it. Cells are compared relative to the origin and facing, so one expected set
// serves all four facings.
class Areas : public BattleBoardTest {
 protected:
  void SetUp() override {
    BattleBoardTest::SetUp();
    setMap({floor_layer(15, 15)});
    up();
  }
  // The area in the origin's own terms.
  static Rel relative(const BtlAreaCell* cells, s32 n, s32 ox, s32 oy, s32 dir) {
    Rel out;
    // Side B is the facing one step back, wrapping round: facing 0 (y - 1) gives 3 (x + 1), so
    // from (7, 7) the cell (8, 6) becomes one ahead, one to side B.
    const s32 b = (dir + 3) & 3;
    for (s32 i = 0; i < n; ++i) {
      const s32 gx = cells[i].x - ox, gy = cells[i].y - oy;
      const s32 ahead = gx * BTL_DIR_X[dir] + gy * BTL_DIR_Y[dir];
      const s32 side = gx * BTL_DIR_X[b] + gy * BTL_DIR_Y[b];
      // emplace leaves an existing key alone and reports it, so a cell listed twice fails here
      // instead of vanishing in the map.
      EXPECT_TRUE(out.emplace(std::make_pair(ahead, side), cells[i].step).second) << "a cell twice";
    }
    return out;
  }
  static void put(Rel& r, std::initializer_list<std::pair<int, int>> cells, int step) {
    for (auto c : cells) r[c] = step;
  }
};

TEST_F(Areas, TheSixShapesOnAnOpenFloorWithRangeTwo) {
  std::vector<Rel> want(6);
  put(want[0], {{1, 0}}, 1), put(want[0], {{2, 0}}, 2);
  put(want[1], {{1, 0}, {1, -1}, {1, 1}}, 1), put(want[1], {{2, 0}, {2, -1}, {2, 1}}, 2);
  put(want[2], {{1, 0}, {0, -1}, {0, 1}}, 1), put(want[2], {{2, 0}, {1, -1}, {1, 1}, {0, -2}, {0, 2}}, 2);
  put(want[3], {{1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}}, 1);
  put(want[3], {{2, 0}, {2, 1}, {2, -1}, {2, 2}, {2, -2}, {1, 2}, {1, -2}, {0, 2}, {0, -2}}, 2);
  put(want[4], {{1, 0}, {0, -1}, {0, 1}, {-1, 0}}, 1);
  put(want[4], {{2, 0}, {-2, 0}, {0, 2}, {0, -2}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}}, 2);
  // Shape 5 is a full square counted in rings, without the origin: (2, 1) has step 2, and range
  // two gives 24 cells.
  for (int a = -2; a <= 2; ++a)
    for (int b = -2; b <= 2; ++b)
      if (a || b) want[5][{a, b}] = std::max(std::abs(a), std::abs(b));
  for (s32 dir = 0; dir < 4; ++dir)
    for (s32 shape = 0; shape < 6; ++shape) {
      // Starting from -1 shows that the call writes the count itself, even when the area is empty.
      s32 n = -1;
      const BtlAreaCell* cells = D_BTLCTL_GetArea(0, 7, 7, dir, shape, 2, &n);
      EXPECT_EQ(n, D_BTLCTL_GetCtlWork()->areaNum);
      EXPECT_EQ(relative(cells, n, 7, 7, dir), want[size_t(shape)]) << "shape " << shape << " facing " << dir;
    }
  s32 n = -1;
  D_BTLCTL_GetArea(0, 7, 7, 0, 6, 2, &n);
  EXPECT_EQ(n, 0) << "shape 6";
}

TEST_F(Areas, OrderOfTheStartingCellsAndTheMinimumForm) {
  s32 n = 0;
  const BtlAreaCell* c = D_BTLCTL_GetArea(0, 7, 7, 3, 4, 1, &n);
  ASSERT_EQ(n, 4);
  // Facing +x: ahead (8, 7), side A (facing 0: y - 1), side B (y + 1), back.
  const std::vector<std::tuple<int, int, int>> want = {{8, 7, 1}, {7, 6, 1}, {7, 8, 1}, {6, 7, 1}};
  // Compared by index, because the map made by relative() would lose the order.
  for (s32 i = 0; i < n; ++i) EXPECT_EQ(std::make_tuple(int(c[i].x), int(c[i].y), int(c[i].step)), want[size_t(i)]);
  D_BTLCTL_GetArea2(0, 7, 7, 0, 5, 1, 3, &n);
  EXPECT_EQ(n, 4) << "shape 5 from 1 to 3 keeps only the neighbours";
  c = D_BTLCTL_GetArea2(0, 7, 7, 0, 0, 2, 4, &n);
  EXPECT_EQ(relative(c, n, 7, 7, 0), (Rel{{{1, 0}, 1}})) << "a line whose first step is below the minimum";
  c = D_BTLCTL_GetArea2(0, 7, 7, 0, 0, 1, 4, &n);
  EXPECT_EQ(n, 4);
  // The minimum of 9 lies above the maximum of 1, yet the five cells of step 1 still come back.
  c = D_BTLCTL_GetArea2(0, 7, 7, 0, 3, 9, 1, &n);
  EXPECT_EQ(n, 5) << "shape 3 bounded by the maximum only";
  D_BTLCTL_ClearArea();
  EXPECT_EQ(D_BTLCTL_GetCtlWork()->areaNum, 0);
}

TEST_F(Areas, WallsLinksDropsAndTargetsShapeTheArea) {
  HitSrcLayer low = floor_layer(15, 15, 0.0f);
  HitSrcLayer l = floor_layer(15, 15, 4.0f);
  l.at(7, 5).type = kWall;                         // two ahead of (7, 7) facing 0
  l.at(3, 6) = {HIT2D_LINK, hit_ref(1, 3, 2)};     // ahead of (3, 7): leads to (3, 2)
  l.at(11, 6).type = HIT2D_DROP;                   // ahead of (11, 7): falls to the low layer
  // The order gives the layer numbers: low is 0 and l is 1, the layer each case starts on.
  setMap({low, l});
  struct Case {
    const char* name;
    s32 x, y, shape, range;
    std::vector<std::tuple<int, int, int, int>> want;  // layer, x, y, step
  } cases[] = {
      {"a wall at two", 7, 7, 0, 3, {{1, 7, 6, 1}}},
      {"the centre lane blocked at two", 7, 7, 1, 3,
       {{1, 7, 6, 1}, {1, 6, 6, 1}, {1, 8, 6, 1}, {1, 6, 5, 2}, {1, 8, 5, 2}, {1, 6, 4, 3}, {1, 8, 4, 3}}},
      {"a link carries the line on from where it leads", 3, 7, 0, 3, {{1, 3, 2, 1}, {1, 3, 1, 2}, {1, 3, 0, 3}}},
      {"a drop lands on the layer below", 11, 7, 0, 2, {{0, 11, 6, 1}, {0, 11, 5, 2}}},
  };
  for (const Case& c : cases) {
    s32 n = 0;
    const BtlAreaCell* a = D_BTLCTL_GetArea(1, c.x, c.y, 0, c.shape, c.range, &n);
    std::vector<std::tuple<int, int, int, int>> got;
    for (s32 i = 0; i < n; ++i) got.emplace_back(a[i].lmap, a[i].x, a[i].y, a[i].step);
    EXPECT_EQ(got, c.want) << c.name;
  }
  // An enemy in the way is in the area; an impassable cell is not, and grows nothing.
  const s32 kind = kind_of_size(1);
  enemy(1, kind, 1, 12, 3);
  // Range 4 from (12, 4) would reach y 0, but the line stops before the blocked cell at y 1.
  k_AddImpass(1, 12, 1, 0);
  s32 n = 0;
  const BtlAreaCell* a = D_BTLCTL_GetArea(1, 12, 4, 0, 0, 4, &n);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(a[0].y, 3);
  EXPECT_EQ(a[1].y, 2);
}

TEST_F(Areas, TheListHoldsAtMostItsRoom) {
  // Range 19 from (20, 20) spans 1 to 39, so the board's edge does not cut the 1520 cells of the
  // full square.
  setMap({floor_layer(40, 40)});
  s32 n = 0;
  D_BTLCTL_GetArea(0, 20, 20, 0, 5, 19, &n);
  EXPECT_EQ(n, BTL_AREA_MAX);
  BtlAreaCell list[2] = {};
  s32 count = 0;
  D_BTLCTL_AddArea(list, &count, 0, 1, 1, 1);
  // The same cell with the same step is dropped silently; with another step, below, it raises an
  // assert and the first step stays.
  D_BTLCTL_AddArea(list, &count, 0, 1, 1, 1);
  EXPECT_EQ(count, 1);
  const u32 asserts = vost_assert_count();
  D_BTLCTL_AddArea(list, &count, 0, 1, 1, 2);
  EXPECT_EQ(vost_assert_count(), asserts + 1);
  EXPECT_EQ(list[0].step, 1);
}

}  // namespace
