// The battle's turns on a board built in code: the action queue, the turn state machine of every
// battle kind, the control's start and end of a battle, and the hero's step updates and AP.
#include <gtest/gtest.h>

#include "core/h_cdvd.h"
#include "ui2d/h_dbprt.h"

#include <algorithm>
#include <string>

#include "battle/board_fixture.h"
#include "battle/d_bjctl.h"
#include "battle/d_btlact.h"
#include "battle/d_btlhd.h"
#include "battle/d_btllog.h"
#include "battle/d_upstat.h"
#include "dungeon/pending.h"
#include "core/memory.h"
#include "state/vost_dat.h"
#include "ui2d/h_blbrd.h"

namespace {

// The array fills from its end towards the front: with 64 entries, three registrations land in 63,
// 62 and 61 and pull the head down with them. FinishAction moves the head up by one, and the queue
// is empty when the head meets the tail, which stays at 0.
TEST(ActionQueue, RegistersInFrontAndRunsLastRegisteredFirst) {
  BtlActExec* q = D_BTLACT_CreateExec(64);
  ASSERT_NE(q, nullptr);
  BtlTarget a{}, b{}, c{};
  a.id = 1, b.id = 2, c.id = 3;
  EXPECT_EQ(D_BTLACT_IsEmptyExec(q), 1);
  ASSERT_EQ(D_BTLACT_RegistAction(q, &a, BTLACT_ATTACK), 1);
  ASSERT_EQ(D_BTLACT_RegistAction(q, &b, BTLACT_FORWARD), 1);
  ASSERT_EQ(D_BTLACT_RegistAction(q, &c, BTLACT_FORWARD), 1);
  EXPECT_EQ(q->entries[63].target, 1);
  EXPECT_EQ(q->entries[62].target, 2);
  EXPECT_EQ(q->entries[61].target, 3);
  EXPECT_EQ(q->head, 61) << "entry 61's action runs first";
  EXPECT_EQ(q->tail, 0);
  D_BTLACT_FinishAction(q);
  D_BTLACT_FinishAction(q);
  EXPECT_EQ(q->head, 63);
  // 63 + 1 reaches the capacity of 64 and wraps to 0, where the head meets the tail.
  D_BTLACT_FinishAction(q);
  EXPECT_EQ(q->head, 0) << "the head wraps at the capacity";
  EXPECT_EQ(D_BTLACT_IsEmptyExec(q), 1);
  D_BTLACT_FinishAction(q);
  EXPECT_EQ(q->head, 0) << "finishing on an empty queue changes nothing";
  D_BTLACT_ReleaseExec(q);
}

// With a capacity of 4, three registrations take entries 3, 2 and 1. A fourth would bring the head
// to 0, equal to the tail, which is how an empty queue looks, so one entry stays unused and the
// caller has to heed the returned 0.
TEST(ActionQueue, AFullQueueRefusesInsteadOfLookingEmpty) {
  BtlActExec* q = D_BTLACT_CreateExec(4);
  BtlTarget a{};
  a.id = 7;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(D_BTLACT_RegistAction(q, &a, BTLACT_FORWARD), 1) << i;
  EXPECT_EQ(D_BTLACT_RegistAction(q, &a, BTLACT_FORWARD), 0) << "capacity - 1 actions may be pending";
  EXPECT_EQ(D_BTLACT_IsEmptyExec(q), 0);
  D_BTLACT_CanselAllAction(q);
  EXPECT_EQ(q->head, 0);
  EXPECT_EQ(D_BTLACT_IsEmptyExec(q), 1);
  D_BTLACT_ReleaseExec(q);
}

// Battles are stepped by hand here: begin() starts one, and next_hero_turn() plays from one hero
// turn to the next. The trap fire counters are not part of the board, so SetUp clears them before
// the board is built.
class TurnTest : public BattleTurnBoard {
 protected:
  void SetUp() override {
    BattleTurnBoard::SetUp();
    vostPendingTrapFiresReset();
    boardUp();
  }
  // A battle of the kind, begun at the control's next frame.
  void begin(s32 kind) {
    // The start is no more than a request until the next frame, so the kind can still be set after
    // it, but must be set before frame() acts on it.
    D_BTLCTL_StartBattle();
    D_BTLCTL_GetCtlWork()->kind = kind;
    frame();
    // A failed ASSERT leaves begin() only; the calling test runs on.
    ASSERT_EQ(D_BTLCTL_RunningBattle(), 1);
  }
  // Ends the hero's turn once it has begun and steps on until the next one, or the state.
  bool next_hero_turn(u32 stop = 7) {
    // Waits for the hero's turn first, so it may be called straight after begin() while the intro
    // is still running.
    if (!to_state(7)) return false;
    D_BTLCTL_FinishHeroTurn();
    // A frame is run before the state is looked at, so the state 7 of the turn just finished is
    // not taken for the next one.
    for (int i = 0; i < 300; ++i) {
      frame();
      // True also when the battle is gone or has stopped in the given state, so callers that care
      // must check where it ended.
      if (!bw() || state() == 7 || state() == stop) return true;
    }
    return false;
  }
};

TEST_F(TurnTest, AnOrdinaryBattleRunsItsTurnsAndEndsWithItsLastEnemy) {
  ASSERT_NE(enemy(3, 0, 0, 8, 5, 1), nullptr);
  // Shown, as the script's placement does: the enemy turn waits for its waiting pose.
  D_BTLTRG_Disp(D_BTLCTL_SearchTarget(3));
  // Banners from before this point are skipped: the battle's intro is expected at this index and
  // the hero phase right behind it.
  const s32 banners = vostPendingBannerCount();
  testing::internal::CaptureStdout();
  begin(0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("start battle.\n"), std::string::npos);
  EXPECT_NE(out.find("initialize battle.\n"), std::string::npos);
  // Flag 2000 and the existence of slot 0 go with the battle: both are set here and both must be
  // cleared at its end.
  EXPECT_EQ(ChkGameFlag(2000, "test", __LINE__), 1);
  EXPECT_EQ(St_GetExist(0), 1u);
  ASSERT_GE(vostPendingBannerCount(), banners + 1);
  EXPECT_EQ(vostPendingBanner(banners)->kind, 0);
  EXPECT_EQ(vostPendingBanner(banners)->index, 0) << "with an enemy";
  ASSERT_TRUE(to_state(7));
  EXPECT_EQ(D_BTLCTL_GetCtlWork()->phase, 2u);
  EXPECT_EQ(vostPendingBanner(banners + 1)->kind, 1);
  EXPECT_EQ(vostPendingBanner(banners + 1)->index, 0) << "the hero phase";
  EXPECT_EQ(hero()->ap, St_GetPcNowMaxAp());
  BtlTarget* e = D_BTLCTL_SearchTarget(3);
  // Emptied so that a full value after the enemy turn can only come from the refill.
  D_BTLTRG_SetAp(e, 0);
  ASSERT_TRUE(next_hero_turn()) << "state " << state();
  EXPECT_EQ(e->ap, D_BTLTRG_GetMaxAp(e)) << "the enemies' AP is full again after their turn";
  EXPECT_EQ(bw()->turnCount, 1);
  EXPECT_EQ(state(), 7u);
  // The last enemy leaves: the control's end check ends the battle without an enemy shift.
  e->flags |= BTLTRG_REMOVE;
  testing::internal::CaptureStdout();
  // One frame must do both: drop the flagged enemy and end the battle, after which there is no
  // battle work left to read.
  frame();
  const std::string end = testing::internal::GetCapturedStdout();
  EXPECT_NE(end.find("battle end.\n"), std::string::npos);
  EXPECT_EQ(D_BTLCTL_RunningBattle(), 0);
  EXPECT_EQ(ChkGameFlag(2000, "test", __LINE__), 0);
  EXPECT_EQ(St_GetExist(0), 0u);
  EXPECT_EQ(D_BTLCTL_GetBtlWork(), nullptr);
}

TEST_F(TurnTest, BattleKindsOneToEight) {
  struct Case {
    s32 kind;
    int shifts;    // enemy shifts to play
    u32 endState;  // where the room ends, 7 when it goes on
  };
  // Kind 1 counts 3 shifts and fires its room then; kind 2 six; kind 3 and kind 5 run out of
  // their counters at the fifth and third shift.
  const Case cases[] = {{1, 3, 23}, {2, 6, 23}, {3, 5, 23}, {5, 3, 23}, {4, 2, 7}, {6, 2, 7}, {7, 2, 7}, {8, 4, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind));
    vostPendingTrapFiresReset();
    // The rooms' steam and poisons hurt: a hero with HP to spare lives through every shift.
    St_SetHp(0, 30000);
    // Read back from the store, so the comparison below holds for whatever value the store kept.
    const s32 hp = St_GetHp(0);
    const s32 banners = vostPendingBannerCount();
    begin(c.kind);
    EXPECT_EQ(vostPendingBanner(banners)->index, 1) << "a room without enemies";
    testing::internal::CaptureStdout();
    // Each pass finishes one hero turn and plays the shift after it. The end state is passed on
    // because a room that ends stops in state 23 and never comes back to 7.
    for (int s = 0; s < c.shifts; ++s) ASSERT_TRUE(next_hero_turn(c.endState)) << "shift " << s;
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(state(), c.endState);
    if (c.kind == 4 || c.kind == 6 || c.kind == 7) {
      EXPECT_LT(St_GetHp(0), hp) << "the room's steam or poison hurts the hero at every shift";
    }
    if (c.kind == 1) {
      EXPECT_EQ(bw()->turnCount, 2) << "the first two shifts step to the next turn";
      EXPECT_EQ(vostPendingTrapFires(0), 2) << "at the intro and at the third shift";
    }
    if (c.kind == 2) {
      std::string want;
      for (int n = 5; n >= 0; --n) want += "trap_count: " + std::to_string(n) + "\n";
      std::string got;
      // Picks the counter lines out of the rest of the output. The + 1 in the copied length takes
      // the line break along, and searching on from at + 1 steps past the match just copied.
      for (size_t at = out.find("trap_count: "); at != std::string::npos; at = out.find("trap_count: ", at + 1))
        got += out.substr(at, out.find('\n', at) - at + 1);
      EXPECT_EQ(got, want);
      EXPECT_EQ(vostPendingTrapFires(9), 6);
    }
    if (c.kind == 3) {
      EXPECT_EQ(vostPendingTrapFires(6), 5);
    }
    if (c.kind == 8) {
      // Traps 4 and 17 fire at each of the four shifts; 13 and 15 alternate with 12 and 16, which
      // makes two fires for each of these.
      EXPECT_EQ(bw()->turnCount, 4);
      EXPECT_EQ(vostPendingTrapFires(4), 4);
      EXPECT_EQ(vostPendingTrapFires(17), 4);
      EXPECT_EQ(vostPendingTrapFires(13), 2) << "even counters: 13 and 15";
      EXPECT_EQ(vostPendingTrapFires(15), 2);
      EXPECT_EQ(vostPendingTrapFires(12), 2) << "odd counters: 12, 14 and 16";
      EXPECT_EQ(vostPendingTrapFires(16), 2);
    }
    if (c.kind == 4 || c.kind == 6 || c.kind == 7) {
      EXPECT_EQ(bw()->turnCount, 2) << "no enemy turn in a damage room";
      // Trap 10 belongs to kind 4, trap 3 to kind 6 and trap 19 to kind 7. A count of 1 after two
      // shifts shows that the damage goes on without the trap being started again.
      EXPECT_EQ(vostPendingTrapFires(c.kind == 4 ? 10 : c.kind == 6 ? 3 : 19), 1) << "started at the intro";
    }
    // The kinds share one board, and a start is refused while a battle runs, so this one is ended
    // and given a few frames before the next begin().
    D_BTLCTL_EndBattle();
    for (int i = 0; i < 3; ++i) frame();
  }
}

// Kind 4 is over when the call returns, with no frame in between. Kind 2 goes to state 24 and is
// over a frame later, so a caller cannot rely on the battle being gone right after cancelling.
TEST_F(TurnTest, CancellingARoomEndsItAtOnceOrThroughItsReset) {
  begin(4);
  D_BTLCTL_CanselTrap();
  EXPECT_EQ(D_BTLCTL_RunningBattle(), 0) << "kind 4 ends at once";
  for (int i = 0; i < 3; ++i) frame();
  begin(2);
  ASSERT_TRUE(to_state(7));
  D_BTLCTL_CanselTrap();
  EXPECT_EQ(state(), 24u);
  frame();
  EXPECT_EQ(D_BTLCTL_RunningBattle(), 0) << "state 24 ends the battle once its effect is ready";
}

// A second request before the frame changes nothing, as it sets a flag that is set already. Once
// the battle runs, a request is answered with a warning and the running battle keeps its turn
// count.
TEST_F(TurnTest, ARequestWhileOneIsPendingOrRunning) {
  testing::internal::CaptureStdout();
  D_BTLCTL_StartBattle();
  D_BTLCTL_StartBattle();
  EXPECT_EQ(D_BTLCTL_GetCtlWork()->flags & BTLCTL_START_REQ, BTLCTL_START_REQ);
  ASSERT_NE(enemy(3, 0, 0, 8, 5, 1), nullptr);
  frame();
  D_BTLCTL_StartBattle();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("btlctl warnning : battle already run.\n"), std::string::npos);
  EXPECT_EQ(D_BTLCTL_GetBtlWork()->turnCount, 0);
}

TEST_F(TurnTest, LoadingResourcesOnceAndReleasingThem) {
  testing::internal::CaptureStdout();
  D_BTLCTL_LoadResourcesExtra(7);
  EXPECT_EQ(D_BTLCTL_SystemSync(), 1);
  // The group's packs are read over a few frames (battle 7's are not on the disc: its members fail).
  for (int f = 0; f < 120 && D_BTLCTL_SystemSync(); ++f) frame();
  EXPECT_EQ(D_BTLCTL_SystemSync(), 0);
  // Set although battle 7's members could not be read: the flag tells that the reading is over,
  // not that each pack arrived.
  EXPECT_NE(D_BTLCTL_GetCtlWork()->flags & BTLCTL_RES_LOADED, 0u);
  D_BTLCTL_LoadResourcesExtra(7);
  std::string out = testing::internal::GetCapturedStdout();
  size_t n = 0;
  // The first search wants number 007, the later ones take any load line, so a load of another
  // number would raise the count too.
  for (size_t at = out.find("load resources btl007"); at != std::string::npos; at = out.find("load resources", at + 1)) ++n;
  EXPECT_EQ(n, 1u) << "the number loaded already is not asked again";
  // A different number is read again and takes the place of the old set.
  D_BTLCTL_LoadResourcesExtra(8);
  for (int f = 0; f < 120 && D_BTLCTL_SystemSync(); ++f) frame();
  ASSERT_NE(D_BTLCTL_GetCtlWork()->res, nullptr);
  EXPECT_EQ(static_cast<BtlResourceSet*>(D_BTLCTL_GetCtlWork()->res)->number, 8);
  D_BTLCTL_ReleaseResources();
  EXPECT_EQ(D_BTLCTL_GetCtlWork()->flags & (BTLCTL_RES_LOADED | BTLCTL_RES_REQ), 0u);
}

TEST_F(TurnTest, TrapRoomKindsComeFromTheGlobalMap) {
  const s32 maps[][2] = {{36, 1}, {48, 2}, {26, 3}, {103, 4}, {53, 5}, {76, 6}, {79, 7}, {38, 8}, {62, 0}};
  for (const auto& m : maps) {
    St_SetGlobalMapId(0, u16(m[0]));
    D_BTLCTL_StartTrap();
    EXPECT_EQ(D_BTLCTL_GetCtlWork()->kind, m[1]) << "map " << m[0];
    // StartTrap also asks for a battle. No frame is run here to start it, so the request is taken
    // back before the next map.
    D_BTLCTL_GetCtlWork()->flags &= ~BTLCTL_START_REQ;
  }
}

}  // namespace

namespace {

// The hero's steps in a running battle, reported as the player controller reports them.
class StepTest : public TurnTest {
 protected:
  // Calls the base board's SetUp and not TurnTest's, because the steps need a map of their own
  // instead of the one boardUp() builds.
  void SetUp() override {
    BattleTurnBoard::SetUp();
    keepBannerGroup();
    vostPendingTrapFiresReset();
    HitSrcLayer l = floor_layer(12, 12);
    l.at(5, 3).type = HIT2D_DOOR_MODEL;                                     // steps onto it cost nothing
    // Leads to cell (9, 9) of layer 0 on map 62.
    l.at(2, 2) = {HIT2D_EXIT, hit_ref(0, 9, 9, 62)};                         // an exit
    l.at(8, 8) = {HIT2D_CLIMB, hit_ref(1, 1, 1) | 1u << 27 | 1u << 28};      // a ladder up to layer 1
    // The second layer has to hold (1, 1), the cell the ladder leads to.
    std::vector<HitSrcLayer> layers{l, floor_layer(4, 4, 4.0f)};
    setMap(layers);
    up();
    D_UPSTAT_SetHeroPosition(0, 5, 5, 0);
    // An ordinary battle ends without an enemy, so one is needed; at (10, 10) it is out of the way
    // of most steps.
    ASSERT_NE(enemy(3, 0, 0, 10, 10, 1), nullptr);
    begin(0);
    ASSERT_TRUE(to_state(7));
    // The turn starts once the hero's field is computed.
    for (int i = 0; i < 50 && !(bw()->flags & BTLWK_TURN_STARTED); ++i) frame();
    // Steps are priced from the hero's field, so the tests must not begin before that field has
    // caught up with the log.
    for (int i = 0; i < 50 && !D_BTLWK_EnebleHeroMove(); ++i) frame();
    ASSERT_TRUE(bw()->flags & BTLWK_TURN_STARTED);
    ASSERT_EQ(D_BTLWK_EnebleHeroMove(), 1);
    // The prices depend on the hero's parameters, so the tests reckon with these values and not
    // with fixed numbers.
    max_ = St_GetPcNowMaxAp();
    move_ = hero()->moveAp;
    turn_ = hero()->turnAp;
    ASSERT_GT(move_, 0);
  }
  // A step has two halves: Start applies it to the target, then the position report lands it.
  // Until the report the step stays pending, so tests that look at the state in between call the
  // two themselves.
  void step(s32 kind, s32 arg = 0) {
    D_UPSTAT_Start(kind, arg);
    BtlTarget* h = hero();
    D_UPSTAT_SetHeroPosition(h->lmap, h->x, h->y, h->dir);
  }
  s32 max_ = 0, move_ = 0, turn_ = 0;
};

// AP is looked up in the field as the cheapest way from the start cell to the present cell and
// facing, not added up step by step. Forward, left and right therefore end at max_ - move_, with
// the price of both turns given back.
TEST_F(StepTest, StepsAndTurnsArePricedByTheField) {
  step(UPSTAT_FORWARD);
  EXPECT_EQ(hero()->y, 4);
  EXPECT_EQ(hero()->ap, max_ - move_);
  step(UPSTAT_TURN_LEFT);
  EXPECT_EQ(hero()->dir, 1);
  EXPECT_EQ(hero()->ap, max_ - move_ - turn_);
  step(UPSTAT_TURN_RIGHT);
  EXPECT_EQ(hero()->ap, max_ - move_) << "turning back to a facing the field reached cheaper";
  // Moves onto (5, 3), the door cell laid in SetUp.
  step(UPSTAT_FORWARD);
  EXPECT_EQ(hero()->y, 3);
  EXPECT_EQ(D_BTLCTL_GetCtlWork()->upstatBits & UPSTAT_FREE_AP, UPSTAT_FREE_AP);
  EXPECT_EQ(hero()->ap, max_ - move_) << "a cell of type 0x80 costs no AP";
  step(UPSTAT_BACK);
  EXPECT_EQ(hero()->y, 4);
  EXPECT_EQ(hero()->ap, max_ - move_) << "back on the cell reached for one step";
  // Back at (5, 5) with the first facing the field would give max_ again; the unchanged AP shows
  // that the update was left out.
  D_UPSTAT_StopApUpdate();
  step(UPSTAT_BACK);
  EXPECT_EQ(hero()->ap, max_ - move_) << "AP updates stopped";
  D_UPSTAT_RegainApUpdate();
}

// The hero walks to (5, 4), turns to face x - 1 and lands two cells on at (3, 4). The walk so far
// is charged together with the jump, since the field is then rebuilt from the landing cell and no
// longer knows about it.
TEST_F(StepTest, AJumpCommitsTheWalkAndCosts60) {
  step(UPSTAT_FORWARD);
  step(UPSTAT_TURN_LEFT);  // facing x - 1
  testing::internal::CaptureStdout();
  D_UPSTAT_Start(UPSTAT_JUMP, 2);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("upstat: jump. [cell_num:2]\n"), std::string::npos);
  EXPECT_EQ(hero()->x, 3);
  EXPECT_EQ(hero()->y, 4);
  EXPECT_EQ(bw()->apUsed, move_ + turn_ + 60);
  EXPECT_EQ(hero()->ap, std::max(0, max_ - move_ - turn_ - 60));
  // heroStart holds layer, x and y of the cell from which the field is counted.
  EXPECT_EQ(bw()->heroStart[0], 0u);
  EXPECT_EQ(bw()->heroStart[1], 3u);
  EXPECT_EQ(bw()->heroStart[2], 4u);
  D_UPSTAT_SetHeroPosition(0, 3, 4, 1);
  for (int i = 0; i < 50 && !D_BTLWK_EnebleHeroMove(); ++i) frame();
  // The field itself always starts from the full maximum; what was spent before is kept apart in
  // apUsed, so the landing cell reads max_ although the jump has been paid.
  EXPECT_EQ(D_BTLTRG_GetApFromField(hero(), 0, 3, 4, 1), max_) << "the new field starts at the landing cell";
  EXPECT_EQ(D_BTLTRG_GetApFromField(hero(), 0, 2, 4, 1), max_ - move_);
}

TEST_F(StepTest, ExitsLaddersAndTheRope) {
  BtlCtlWork* c = D_BTLCTL_GetCtlWork();
  // Onto the exit: the step's end leaves through it, and the next report lands.
  hero()->x = 2, hero()->y = 3, hero()->dir = 0;
  // Moves from (2, 3) onto the exit at (2, 2). Two reports are needed: the first puts the hero on
  // (9, 9) in drop mode, the second clears the mode, and SyncGlobalJump stays 1 until then.
  D_UPSTAT_Start(UPSTAT_FORWARD, 0);
  EXPECT_EQ(c->upstatBits & UPSTAT_EXIT, UPSTAT_EXIT);
  EXPECT_EQ(D_UPSTAT_SyncGlobalJump(), 1);
  D_UPSTAT_SetHeroPosition(0, 2, 2, 0);
  EXPECT_EQ(c->upstatMode, UPSTAT_DROP);
  EXPECT_EQ(hero()->x, 9);
  EXPECT_EQ(hero()->y, 9);
  EXPECT_EQ(D_UPSTAT_SyncGlobalJump(), 1);
  D_UPSTAT_SetHeroPosition(0, 9, 9, 0);
  EXPECT_EQ(c->upstatMode, 0);
  EXPECT_EQ(D_UPSTAT_SyncGlobalJump(), 0);
  // A ladder that leads up: down leaves the cell, up climbs.
  hero()->x = 8, hero()->y = 8;
  D_UPSTAT_Start(UPSTAT_LADDER_DOWN, 0);
  EXPECT_EQ(hero()->lmap, 0);
  EXPECT_EQ(c->upstatMode, UPSTAT_LADDER_DOWN) << "still the pending step";
  D_UPSTAT_SetHeroPosition(0, 8, 8, 0);
  // Possible only now that the report has ended the pending step down. It leads to (1, 1) on layer
  // 1, the cell named in the ladder's reference.
  D_UPSTAT_Start(UPSTAT_LADDER_UP, 0);
  EXPECT_EQ(hero()->lmap, 1);
  EXPECT_EQ(hero()->x, 1);
  D_UPSTAT_SetHeroPosition(1, 1, 1, 0);
  // The rope: a step to a post lands on it; one that reaches no post leaves the rope mode.
  DngRopeState& rope = k_getDngWk()->rope;
  // The rope runs along x = 6 between the posts at y = 6 and y = 1.
  rope.startPost = hit_ref(0, 6, 6, 62);
  rope.endPost = hit_ref(0, 6, 1, 62);
  hero()->lmap = 0, hero()->x = 6, hero()->y = 2, hero()->dir = 0;
  D_UPSTAT_Start(UPSTAT_ROPE_STEP, 0);
  EXPECT_EQ(hero()->y, 1);
  EXPECT_EQ(c->upstatBits & UPSTAT_ROPE, 0u);
  D_UPSTAT_SetHeroPosition(0, 6, 1, 0);
  hero()->y = 5;
  testing::internal::CaptureStdout();
  // From (6, 5) the step leads to (6, 4), which is neither post; that is the cell reported below.
  D_UPSTAT_Start(UPSTAT_ROPE_STEP, 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("upstat: rope step reaches no post.\n"), std::string::npos);
  EXPECT_EQ(c->upstatBits & UPSTAT_ROPE, 0u) << "the next steps are ordinary ones";
  D_UPSTAT_SetHeroPosition(0, 6, 4, 0);
  rope = {};
}

TEST_F(StepTest, MovesBeyondTheAPAreRefused) {
  BtlTarget* h = hero();
  EXPECT_EQ(D_BTLTRG_PossibleAction(h, BTLACT_FORWARD), 1);
  // What is left is the field's value less apUsed, so even the start cell, worth max_, leaves
  // nothing for a step or a turn.
  bw()->apUsed = max_;  // everything spent
  testing::internal::CaptureStdout();
  EXPECT_EQ(D_BTLTRG_PossibleAction(h, BTLACT_FORWARD), 0);
  EXPECT_EQ(D_BTLTRG_PossibleAction(h, BTLACT_TURN_LEFT), 0);
  testing::internal::GetCapturedStdout();
  bw()->apUsed = 0;
  // Into the enemy's cell and off the map.
  h->x = 9, h->y = 10, h->dir = 3;
  EXPECT_EQ(D_BTLTRG_PossibleAction(h, BTLACT_FORWARD), 0) << "the enemy stands there";
  h->x = 0, h->y = 0, h->dir = 0;
  EXPECT_EQ(D_BTLTRG_PossibleAction(h, BTLACT_FORWARD), 0) << "off the map";
  // The cell and facing from which the step was allowed at the top, so a refusal can only come
  // from the dying flag.
  h->x = 5, h->y = 5;
  h->flags |= BTLTRG_DYING;
  EXPECT_EQ(D_BTLTRG_PossibleAction(h, BTLACT_FORWARD), 0) << "while a target is dying";
  h->flags &= ~BTLTRG_DYING;
}

// ShotWork moves the price of the walk from the field into apUsed and makes the present cell the
// new start. From there the walk costs nothing in the field, so it is not charged twice.
TEST_F(StepTest, ShotWorkCommitsTheWalkOnce) {
  D_BTLWK_ShotWork();
  EXPECT_EQ(bw()->apUsed, 0) << "on the start cell with its facing nothing is charged";
  step(UPSTAT_FORWARD);
  D_BTLWK_ShotWork();
  EXPECT_EQ(bw()->apUsed, move_);
  EXPECT_EQ(bw()->heroStart[2], 4u);
  D_BTLWK_HeroMinusAp(10);
  EXPECT_EQ(bw()->apUsed, move_ + 10);
  EXPECT_EQ(hero()->ap, max_ - move_ - 10);
  // Both sides are held to their limits: ap stops at the maximum and apUsed at 0, not at a
  // negative value.
  D_BTLWK_HeroAddAp(1000);
  EXPECT_EQ(hero()->ap, max_) << "never above the maximum";
  EXPECT_EQ(bw()->apUsed, 0);
}

void append(LogRecord* r, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  D_RECORD_VariablePrintFormat(r, fmt, args);
  va_end(args);
}

TEST(BattleLog, RecordsTrimAndNeverOverrun) {
  char buf[64] = "";
  // A width of 8 and 3 rows. Eight characters fill a row, so they count as a line although no
  // break was written.
  LogRecord r{0, 8, 3, buf, sizeof buf};
  append(&r, "%s", "12345678");
  EXPECT_STREQ(buf, "12345678") << "a full-width message counts as one wrapped line";
  EXPECT_EQ(r.flags & RECORD_ADDED, RECORD_ADDED);
  append(&r, "ab\n");
  append(&r, "cd\n");
  EXPECT_STREQ(buf, "12345678ab\ncd\n") << "rows - 1 lines are kept before a line is added";
  append(&r, "ef");
  EXPECT_STREQ(buf, "12345678ab\ncd\nef") << "no break: nothing is trimmed, even when full";
  // The line dropped is the wrapped 12345678, which has no break of its own, so ab moves up to the
  // front.
  append(&r, "gh\n");
  EXPECT_STREQ(buf, "ab\ncd\nefgh\n") << "the oldest line goes once the rows are reached";
  const std::string longer(300, 'x');
  char small[16] = "";
  // 300 characters make three rows of 100, far from the 100 allowed, so nothing is trimmed and the
  // 16-byte buffer alone sets the limit: 15 characters and the terminator.
  LogRecord s{0, 100, 100, small, sizeof small};
  append(&s, "%s", longer.c_str());
  EXPECT_EQ(std::string(small), std::string(15, 'x')) << "cut at the buffer";
}

}  // namespace

namespace {

// The item's 10 comes off the uncapped sum. With 20 AP missing, a cure of 40 shows m, and the item
// still leaves m because m - 20 + 40 - 10 is above it. A cure of 15 gives m - 5 and then m - 15.
TEST_F(StepTest, ItemUseAfterAnApCureAndAnItemChange) {
  const s32 m = max_;
  for (s32 cure : {40, 15}) {
    SCOPED_TRACE("cure " + std::to_string(cure));
    const s32 before = m - 20;
    D_BTLTRG_SetAp(hero(), before);
    // Kept in step with the AP set above: on the start cell the two must add up to the maximum.
    bw()->apUsed = m - before;
    D_BTLWK_StartItemWork();
    D_BTLWK_StartApCure(cure);
    EXPECT_EQ(hero()->ap, std::min(m, before + cure));
    D_BTLWK_UseItem();
    EXPECT_EQ(hero()->ap, std::min(m, before + cure - 10)) << "the cure less the item's 10, never above the maximum";
    D_BTLWK_FinishItemWork();
    EXPECT_EQ(bw()->apUsed, m - hero()->ap) << "what the item step changed moves into AP used";
  }
  D_BTLTRG_SetAp(hero(), m);
  bw()->apUsed = 0;
  D_BTLWK_StartItemWork();
  D_BTLWK_UseItem();
  D_BTLWK_FinishItemWork();
  EXPECT_EQ(hero()->ap, m - 10) << "without a cure an item costs 10";
  // An item change costs 30 and commits the walk.
  step(UPSTAT_FORWARD);
  // The step just made is in the field but not yet in apUsed; MoveItem adds its price along with
  // the 30.
  const s32 used = bw()->apUsed;
  D_BTLWK_MoveItem();
  EXPECT_EQ(bw()->apUsed, used + 30 + move_);
  EXPECT_EQ(bw()->heroStart[2], 4u);
}

}  // namespace

namespace {

TEST_F(TurnTest, ADeadEnemyWaitsForItsRunningJobAndTheStoreFollowsTheList) {
  BtlTarget* a = enemy(2, 0, 0, 8, 5, 1);
  BtlTarget* b = enemy(3, 0, 0, 9, 9, 2);
  ASSERT_NE(b, nullptr);
  D_BTLCTL_OutputBuffer();
  EXPECT_EQ(St_GetExist(a->slot), 1u);
  EXPECT_EQ(St_Get2D_X(b->slot), 9);
  EXPECT_EQ(St_GetDir(b->slot), 2);
  EXPECT_EQ(St_GetECharId(b->slot), 3);
  // Removal requested while the worker still writes the first one's field: both wait.
  BtlJob running{};
  running.state = BTLJOB_RUNNING;
  // The job lives on the stack, so the pointer must be cleared before the test ends.
  a->job = &running;
  a->flags |= BTLTRG_REMOVE;
  b->flags |= BTLTRG_REMOVE;
  D_BTLCTL_UpdateTargets(nullptr);
  // Only a was given a running job, but b waits as well because the sweep goes no further than a.
  EXPECT_EQ(D_BTLCTL_ExistEnemy(), 2) << "the job runs: the sweep stops at it";
  // Cleared so that the flag found below can only have been set by ReleaseTarget.
  a->flags &= ~BTLTRG_REMOVE;
  D_BTLCTL_ReleaseTarget(a);
  EXPECT_EQ(D_BTLCTL_SearchTarget(2), a) << "a script's release waits for the running job too";
  EXPECT_EQ(a->flags & BTLTRG_REMOVE, BTLTRG_REMOVE);
  a->job = nullptr;
  testing::internal::CaptureStdout();
  // Both targets leave the list here, so neither pointer is used afterwards.
  D_BTLCTL_UpdateTargets(nullptr);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(D_BTLCTL_ExistEnemy(), 0);
  D_BTLCTL_OutputBuffer();
  // Writing the list out must also clear the slots whose targets have gone. Slot 0 is the hero's
  // and is left out.
  for (u16 s = 1; s < 12; ++s) EXPECT_EQ(St_GetExist(s), 0u) << s;
}

TEST_F(TurnTest, PlacementRefusesKindsAndIdsItCannotHold) {
  testing::internal::CaptureStdout();
  // The row count is the first index past the table. The next calls try id 255, which the hero
  // holds, a trap kind past its table, and id 5 twice; the x of 3 shows that the first id 5 was
  // not overwritten.
  D_BTLCTL_SetEnemy(5, ENEMY_TBL_ROWS, 0, 3, 3, 0);
  D_BTLCTL_SetEnemy(255, 0, 0, 3, 3, 0);
  D_BTLCTL_SetTrap(6, TRAP_TBL_ROWS, 0, 4, 4, 0);
  D_BTLCTL_SetEnemy(5, 0, 0, 3, 3, 0);
  D_BTLCTL_SetEnemy(5, 0, 0, 4, 3, 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("enemy kind 108 is not in the enemy table"), std::string::npos);
  EXPECT_NE(out.find("trap kind 16 is not in the trap table"), std::string::npos);
  EXPECT_EQ(D_BTLCTL_ExistEnemy(), 1) << "the first id 5 stays, the second is refused";
  EXPECT_EQ(D_BTLCTL_SearchTarget(5)->x, 3);
  EXPECT_EQ(D_BTLCTL_ExistTrap(), 0);
  // Id 6 again, now with a kind from the table: the refused call must not have used the id up.
  D_BTLCTL_SetTrap(6, 2, 0, 4, 4, 0);
  EXPECT_EQ(D_BTLCTL_ExistTrap(), 1);
  D_BTLCTL_ExitBattle();
  EXPECT_EQ(D_BTLCTL_ExistEnemy() + D_BTLCTL_ExistTrap(), 0) << "the area's targets go, the hero stays";
  EXPECT_NE(D_BTLCTL_SearchTarget(255), nullptr);
}

}  // namespace

namespace {

TEST_F(TurnTest, EnemyActionsPlayTheirLabelsAndPayTheirAp) {
  BtlTarget* e = enemy(4, 0, 0, 5, 2, 2);  // in front of the hero, facing it
  ASSERT_NE(e, nullptr);
  D_BTLTRG_Disp(e);
  auto* ew = static_cast<BtlEnemyWork*>(e->typeWork);
  EXPECT_EQ(D_EMREF_CurrentEntry(ew->actor), 1) << "seen from the front, facing the hero: wait entry 1";
  EXPECT_EQ(ew->flags & BTLEN_WAIT, BTLEN_WAIT);
  // Set by hand so that the AP can be followed: 40 - 10 = 30 after the step, 30 - 5 = 25 after the
  // turn.
  e->moveAp = 10, e->turnAp = 5;
  D_BTLTRG_SetAp(e, 40);
  // The argument is a 32-bit word: the callback counts in a static.
  static s32 done;
  done = 0;
  // The callback gets the 1 passed here, so done counts its calls.
  D_BTLTRG_RequestAction(e, BTLACT_FORWARD, [](BtlTarget*, u32 n) { done += s32(n); }, 1);
  EXPECT_EQ(D_BTLTRG_SyncAction(e), 1);
  D_BTLTRG_Update(e);  // the wait loop breaks: the step's label
  EXPECT_EQ(D_EMREF_CurrentEntry(ew->actor), 5) << "move_forward, seen facing the hero";
  // The request alone moves nothing; by the end of the label the cell, the AP and the callback
  // must all have followed.
  D_BTLTRG_Update(e);  // the label ends
  EXPECT_EQ(done, 1);
  EXPECT_EQ(e->y, 3);
  EXPECT_EQ(e->ap, 30);
  EXPECT_EQ(D_BTLTRG_SyncAction(e), 0);
  EXPECT_EQ(D_EMREF_CurrentEntry(ew->actor), 1) << "the wait loop restarts towards the viewer";
  D_BTLTRG_RequestAction(e, BTLACT_TURN_LEFT, nullptr, 0);
  // One update is enough for a turn, where the step took two. Left counts the direction up, from 2
  // to 3, and right counts it down.
  D_BTLTRG_Update(e);
  EXPECT_EQ(e->dir, 3);
  EXPECT_EQ(e->ap, 25);
  // 3 is less than the turn's price of 5: the request is not refused, the turn is played and the
  // AP stops at 0.
  D_BTLTRG_SetAp(e, 3);
  D_BTLTRG_RequestAction(e, BTLACT_TURN_RIGHT, nullptr, 0);
  D_BTLTRG_Update(e);
  EXPECT_EQ(e->dir, 2);
  EXPECT_EQ(e->ap, 0) << "never below 0";
  // Relativity from the side and behind the hero.
  s32 q = 0, f = 0;
  e->x = 2, e->y = 5;
  D_BTLTRG_GetRelativity(e, &q, &f);
  EXPECT_EQ(q, 1) << "to the hero's left (x - 1 while it faces y - 1)";
  e->x = 5, e->y = 8;
  D_BTLTRG_GetRelativity(e, &q, &f);
  EXPECT_EQ(q, 2) << "behind";
}

}  // namespace

namespace {

TEST_F(TurnTest, TheAreaOnTheRadarAndTheFocusOfEnemiesInIt) {
  setMap({floor_layer(24, 24)});
  place(hero(), 0, 10, 10, 0);
  BtlCtlWork* w = D_BTLCTL_GetCtlWork();
  D_BTLCTL_ClearArea();
  // One column too far for the radar, which has the hero at (10, 10) in its middle cell (7, 7): 18
  // - 10 + 7 = 15, while the last column is 14. The next area cell, (17, 3), falls on (14, 0).
  D_BTLCTL_AddArea(w->area, &w->areaNum, 0, 18, 3, 1);
  D_BTLCTL_AddArea(w->area, &w->areaNum, 0, 17, 3, 1);
  // The colours go to the dungeon's radar.
  ProcessRecord* const keptRadar = k_getDngWk()->radar;
  k_getDngWk()->radar = startH_RadarDraw(nullptr);
  ASSERT_NE(k_getDngWk()->radar, nullptr);
  D_BTLCTL_SetRadarArea();
  EXPECT_EQ(vostPendingRadarColour(14, 0), 200u | 64u << 16 | 96u << 24) << "(17, 3) is marked";
  for (s32 y = 0; y < 15; ++y)
    for (s32 x = 0; x < 14; ++x) EXPECT_EQ(vostPendingRadarColour(x, y), 0u) << x << "," << y;
  // Wipes the colours and leaves the area itself alone; the focus check below still needs it.
  D_BTLCTL_ClearRadarArea();
  EXPECT_EQ(vostPendingRadarColour(14, 0), 0u);
  killProcess(k_getDngWk()->radar);
  // The dungeon's work would otherwise keep pointing at the radar just killed.
  k_getDngWk()->radar = keptRadar;
  // A 3 x 3 body one cell beside the area is focused by its edge cells.
  const s32 big = kind_of_size(3);
  ASSERT_GE(big, 0);
  // Centred on (19, 4), the body covers x 18 to 20 and y 3 to 5, so its corner (18, 3) lies in the
  // area while its centre does not.
  BtlTarget* e = enemy(9, big, 0, 19, 4);
  ASSERT_NE(e, nullptr);
  D_BTLCTL_SetFocusAreaEnemys();
  EXPECT_EQ(e->flags & BTLTRG_FOCUS, BTLTRG_FOCUS);
  D_BTLCTL_ClearArea();
  // With the area empty the call has to take the focus away again, not merely leave it unset on
  // others.
  D_BTLCTL_SetFocusAreaEnemys();
  EXPECT_EQ(e->flags & BTLTRG_FOCUS, 0u);
}

}  // namespace

namespace {

TEST_F(TurnTest, TheDamageLineShowsTheLastHitFor90Frames) {
  ProcessRecord* hud = D_BTLHD_StartProc(ctl_);
  ASSERT_NE(hud, nullptr);
  auto* w = static_cast<BtlHdWork*>(hud->data);
  D_BTLHD_SetDamage(hud, 12, 40);
  for (int i = 0; i < 50; ++i) frame();
  // Starts the count afresh. Had the first hit's 90 frames gone on, the line would vanish 40
  // frames from here, long before the check after 89.
  D_BTLHD_SetDamage(hud, 30, 90);
  for (int i = 0; i < 89; ++i) frame();
  EXPECT_EQ(w->flags & BTLHD_SHOWN, BTLHD_SHOWN) << "90 frames from the second hit";
  EXPECT_EQ(w->damage, 30);
  frame();
  EXPECT_EQ(w->flags & BTLHD_SHOWN, 0u);
  killProcess(hud);
}

}  // namespace
