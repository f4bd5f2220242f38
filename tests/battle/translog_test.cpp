// The transfer log: cells taken and put while a battle runs, bodies of three by three cells, the
// targets' last seen entries and the trimming behind the slowest one.
#include <string>
#include <tuple>

#include "battle/board_fixture.h"

namespace {

class TransLog : public BattleBoardTest {
 protected:
  void SetUp() override {
    BattleBoardTest::SetUp();
    setMap({floor_layer(12, 12)});
    up();
  }
  static std::vector<std::tuple<int, int, int, int>> entries() {
    std::vector<std::tuple<int, int, int, int>> out;
    BtlWork* w = D_BTLCTL_GetBtlWork();
    for (BtlTransLog* e = w ? w->log : nullptr; e; e = e->next) out.emplace_back(e->type, e->lmap, e->x, e->y);
    return out;
  }
};

TEST_F(TransLog, NothingIsRecordedOutsideABattle) {
  testing::internal::CaptureStdout();
  D_BTLWK_RegisterTrans(1, 0, 3, 4, 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "btlwk: register trans [type: put][lmap: 0][x:  3][y:  4][s:  1]\n");
  EXPECT_EQ(D_BTLWK_RegisterTrans_(1, 0, 3, 4), 0);
  EXPECT_EQ(D_BTLCTL_GetBtlWork(), nullptr);
  EXPECT_EQ(D_BTLWK_EnebleHeroMove(), 1);
}

TEST_F(TransLog, ABodyOfThreeTakesAndPutsNineCells) {
  run();
  EXPECT_EQ(entries(), (std::vector<std::tuple<int, int, int, int>>{{2, 0, 0, 0}})) << "the start entry";
  BtlTarget* e = enemy(3, kind_of_size(3), 0, 5, 5);
  e->flags |= BTLTRG_ON_FIELD;
  testing::internal::CaptureStdout();
  D_BTLWK_MoveStart(e);
  e->x = 6;
  D_BTLWK_MoveEnd(e);
  testing::internal::GetCapturedStdout();
  const auto got = entries();
  // The enemy's own start (9 puts when it joined) is followed by 9 takes round (5, 5) and 9 puts
  // round (6, 5): the cell first, then each arm and its side.
  ASSERT_EQ(got.size(), 1u + 9 + 9 + 9);
  using Entries = std::vector<std::tuple<int, int, int, int>>;
  const Entries takes = {
      {0, 0, 5, 5}, {0, 0, 5, 4}, {0, 0, 4, 4}, {0, 0, 4, 5}, {0, 0, 4, 6},
      {0, 0, 5, 6}, {0, 0, 6, 6}, {0, 0, 6, 5}, {0, 0, 6, 4}};
  EXPECT_EQ(Entries(got.begin() + 10, got.begin() + 19), takes);
  EXPECT_EQ(got[19], std::make_tuple(1, 0, 6, 5));
  EXPECT_NE(e->flags & BTLTRG_RECALC, 0u) << "its own field is recomputed after the step";
  // The size of a body near the map's edge: cells off the map are not recorded.
  BtlTarget* corner = enemy(4, kind_of_size(3), 0, 0, 0);
  (void)corner;
  EXPECT_EQ(entries().size(), 1u + 9 + 9 + 9 + 4);
}

TEST_F(TransLog, TheLogIsTrimmedBehindTheSlowestTarget) {
  run();
  BtlTarget* a = enemy(1, kind_of_size(1), 0, 1, 1);
  BtlTarget* b = enemy(2, kind_of_size(1), 0, 3, 3);
  testing::internal::CaptureStdout();
  BtlWork* w = D_BTLCTL_GetBtlWork();
  hero()->lastTrans = a->lastTrans = b->lastTrans = w->log;
  D_BTLWK_RegisterTrans(1, 0, 7, 7, 1);
  D_BTLWK_RegisterTrans(0, 0, 7, 7, 1);
  const size_t all = entries().size();
  D_BTLWK_ReleaseTransLogs();
  EXPECT_EQ(entries().size(), all) << "a target at the head keeps every entry";
  a->lastTrans = b->lastTrans = hero()->lastTrans = D_BTLWK_GetLastTrans();
  b->lastTrans = w->log->next->next;
  D_BTLWK_ReleaseTransLogs();
  EXPECT_EQ(entries().size(), all - 2);
  EXPECT_EQ(w->log, b->lastTrans);
  EXPECT_EQ(D_BTLWK_EnebleHeroMove(), 1);
  D_BTLWK_RegisterTrans(1, 0, 8, 8, 1);
  EXPECT_EQ(D_BTLWK_EnebleHeroMove(), 0) << "the hero's field has not seen the last entry";
  D_BTLWK_Take(a);
  EXPECT_EQ(a->flags & (BTLTRG_ON_FIELD | BTLTRG_FOLLOW_LOG), 0u);
  EXPECT_EQ(a->lastTrans, D_BTLWK_GetLastTrans());
  testing::internal::GetCapturedStdout();
}

}  // namespace
