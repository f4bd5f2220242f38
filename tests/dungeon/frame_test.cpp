// The player frame controller on hit maps built in code: the command queue and its decoding, the
// cell checks that refuse a step, move codes, key actions, jumps, knock-backs, falls and gravity.
#include <gtest/gtest.h>

#include "adventure/h_fade.h"

#include <cmath>
#include <vector>

#include "core/bare_game_fixture.h"
#include "battle/pending.h"
#include "core/vost.h"
#include "dungeon/hit2d_fixture.h"
#include "dungeon/k_area.h"
#include "dungeon/k_dffctl.h"
#include "dungeon/k_dngwk.h"
#include "dungeon/k_frame.h"
#include "dungeon/k_hit2d.h"
#include "dungeon/k_nego.h"
#include "dungeon/k_observer.h"
#include "dungeon/k_pad.h"
#include "engine/world_fixture.h"
#include "rwwrite/collwrite.h"
#include "state/vost_dat.h"

namespace {

// A special cell's kind is the top byte of its param, so a cell with param 0 is a plain wall,
// while 2u << 24 makes a gate and 3u << 24 a breakable wall.
constexpr u32 kFrameWall = HIT2D_SPECIAL;  // kind 0

// A test builds a map with use(), puts the player on it with place() and drives the controller
// with run() or single frames. Results are read from the status store through at() and from the
// controller's frame through pos(), so both records of the position are checked.
class FrameTest : public BareGameTest {
 protected:
  void SetUp() override {
    BareGameTest::SetUp();
    // Clearing comes first, because it would wipe the nego pointer stored next. Map 62 matters
    // later: the breakable wall's flag is 1000 plus this number, and the quests are placed on it.
    k_clearDngWkAll();
    wk()->nego = k_createNego3D(owner);
    k_negoSetActive(wk()->nego, NEGO_NORMAL);
    St_SetGlobalMapId(0, 62);
  }
  void TearDown() override {
    if (frame) killProcess(frame);
    if (wk()->nego) killProcess(wk()->nego);
    // Runs a frame after the kills and before the hit map is deleted, so the controller is ended
    // while its map still exists. The work is cleared last because the pointers are taken from it.
    Idle();
    k_deleteHit2D(wk()->hit2d);
    k_clearImpass();
    k_clearDngWkAll();
    if (world) {
      // The slot lets go of the collision world before the world is destroyed.
      setVostCollis_idx(nullptr, activeWorldIdx);
      RpWorldDestroy(world);
    }
    BareGameTest::TearDown();
  }
  static DngWk* wk() { return k_getDngWk(); }
  // An 8 x 8 floor at height 0 with a wall round it; `edit` changes cells before the map is made.
  static HitSrcLayer room(f32 height = 0.0f) {
    HitSrcLayer l;
    l.width = l.height = 8;
    // Sets the floor height of the whole layer; the wall ring leaves cells 1 to 6 walkable in both
    // directions.
    l.fill = height;
    for (u16 i = 0; i < 8; ++i) {
      l.at(i, 0).type = l.at(i, 7).type = l.at(0, i).type = l.at(7, i).type = kFrameWall;
    }
    return l;
  }
  // Encodes the layers and decodes them again, so the tests run on a map made by the real decoder.
  // A controller that already exists is handed the new map, since its old one has just been
  // deleted.
  void use(std::vector<HitSrcLayer> layers) {
    k_deleteHit2D(wk()->hit2d);
    const std::vector<u8> b = hit_bytes(std::move(layers));
    char why[96] = "";
    wk()->hit2d = k_decodeHit2D(b.data(), u32(b.size()), why, sizeof why);
    ASSERT_NE(wk()->hit2d, nullptr) << why;
    if (frame) k_frameSetHit2D(frame, wk()->hit2d);
  }
  // The player standing on the cell with the facing, under a new controller.
  void place(u16 l, u16 x, u16 y, u16 dir) {
    if (frame) killProcess(frame);
    // The cell goes into the status store before the controller is made and adjusted to it.
    St_SetLocalMapId(0, l);
    St_Set2D_X(0, x);
    St_Set2D_Y(0, y);
    // The 0.8 is the height the player's frame keeps above the floor: 0.8 on a floor at 0, and 2.3
    // on one at 1.5.
    frame = k_createFrameCtrl_(owner, 0, 0, 0.8f);
    ASSERT_NE(frame, nullptr);
    wk()->frameCtl = frame;
    k_frameSetLookat(frame, dir);
    k_frameAdjustV3d(frame);
    Idle();
  }
  FrameCtrl* f() { return k_frameGetCtrl(frame); }
  RwV3d pos() {
    RwV3d p{};
    k_frameGetTrans(frame, &p);
    return p;
  }
  // Queues the command and runs frames until the controller is idle with nothing queued.
  bool run(u32 kind, u32 arg, int limit = 200) {
    // Forced, so other queued commands do not block it. True only means that the controller came
    // to rest: a refused step also returns true, and callers have to check the cell themselves.
    if (!k_frameRegistCommand(frame, frameCommand(kind, arg), 1)) return false;
    for (int i = 0; i < limit; ++i) {
      Idle();
      // State 3 is the resting state; the queue has to be empty as well, since a queued command
      // could still start from it.
      if (f()->state == 3 && f()->commandNum == 0) return true;
    }
    return false;
  }
  struct Cell {
    u16 l, x, y, dir;
  };
  static Cell at() { return {St_GetLocalMapId(0), St_Get2D_X(0), St_Get2D_Y(0), St_GetDir(0)}; }

  ProcessRecord* frame = nullptr;
  RpWorld* world = nullptr;
};

TEST_F(FrameTest, TheQueueTakesOneUnforcedCommandAndSixtyFourForced) {
  use({room()});
  place(0, 3, 3, 0);
  f()->state = 12;  // frozen: nothing is taken from the queue
  EXPECT_EQ(k_frameRegistCommand(frame, frameCommand(FCMD_TURN_LEFT, 10), 0), 1);
  // An unforced command is taken only while the queue is empty, which stops a held button from
  // piling up steps.
  EXPECT_EQ(k_frameRegistCommand(frame, frameCommand(FCMD_TURN_LEFT, 10), 0), 0) << "one is queued";
  // Starts at 1 because the unforced command above already fills the first place.
  for (int i = 1; i < FRAME_QUEUE_MAX; ++i) EXPECT_EQ(k_frameRegistCommand(frame, frameCommand(11, 10), 1), 1) << i;
  EXPECT_EQ(k_frameRegistCommand(frame, frameCommand(11, 10), 1), 0) << "the queue is full";
  EXPECT_EQ(f()->commandNum, FRAME_QUEUE_MAX);
}

// Facing 0 looks towards smaller y, 1 towards smaller x, 2 towards larger y and 3 towards larger
// x, so a left turn adds 1. Facing 2, a step to the left therefore goes from (3, 3) to (4, 3).
TEST_F(FrameTest, CommandsDecodeToStepsAndTurnsRelativeToTheFacing) {
  struct Case {
    u16 facing;
    u32 kind;
    u16 x, y, dir;
    // A side-step sets the bit 1 << facing, whichever way it goes: 1 for facing 0, 4 for facing 2
    // and 8 for facing 3.
    u32 key;
  } cases[] = {
      {0, FCMD_FORWARD, 3, 2, 0, 0},      {0, FCMD_LEFT, 2, 3, 0, 0},        {0, FCMD_BACK, 3, 4, 0, 0},
      {0, FCMD_RIGHT, 4, 3, 0, 0},        {1, FCMD_FORWARD, 2, 3, 1, 0},     {2, FCMD_LEFT, 4, 3, 2, 0},
      {0, FCMD_SIDE_FORWARD, 3, 2, 0, 1}, {2, FCMD_SIDE_BACK, 3, 2, 2, 4},   {3, FCMD_SIDE_RIGHT, 3, 4, 3, 8},
      {0, FCMD_FREE_FORWARD, 3, 2, 0, 0}, {0, FCMD_FREE_RIGHT, 4, 3, 0, 0},  {0, FCMD_TURN_LEFT, 3, 3, 1, 0},
      {0, FCMD_TURN_RIGHT, 3, 3, 3, 0},   {1, FCMD_TURN_AROUND, 3, 3, 3, 0}, {0, FCMD_SCRIPT_BACK, 3, 4, 0, 0},
  };
  use({room()});
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " facing " << c.facing);
    place(0, 3, 3, c.facing);
    ASSERT_TRUE(run(c.kind, 22));
    EXPECT_EQ(at().x, c.x);
    EXPECT_EQ(at().y, c.y);
    EXPECT_EQ(at().dir, c.dir);
    EXPECT_EQ(k_frameGetKeyAction(frame), c.key);
    const RwV3d p = pos();
    // A cell is 2 units wide, so cell 3 lies at 6.0.
    EXPECT_FLOAT_EQ(p.x, 2.0f * c.x);
    EXPECT_FLOAT_EQ(p.z, 2.0f * c.y);
    EXPECT_FLOAT_EQ(p.y, 0.8f);
  }
  EXPECT_EQ(wk()->skipScript, 1) << "a script's step skips the next script run";
}

TEST_F(FrameTest, RefusedStepsAreRemovedInTheSameFrame) {
  struct Case {
    const char* what;
    // For special cells the top byte of param is the kind and, for a gate, the low part is its
    // flag number. For directional cells bit 28 + d allows entry moving in direction d, so 1u <<
    // 30 refuses a step in direction 0.
    u32 type, param;
    u32 kind;
    bool ok;
  } cases[] = {
      {"a wall", kFrameWall, 0, FCMD_FORWARD, false},
      {"a special exit", HIT2D_SPECIAL | HIT2D_EXIT, 5u << 24, FCMD_FORWARD, false},
      {"a closed cell", HIT2D_CLOSED, 0, FCMD_FORWARD, false},
      {"a gate whose flag is clear", HIT2D_SPECIAL, 2u << 24 | 1600, FCMD_FORWARD, false},
      {"a breakable wall still standing", HIT2D_SPECIAL, 3u << 24, FCMD_FORWARD, false},
      {"the second breakable kind", HIT2D_SPECIAL, 4u << 24, FCMD_FORWARD, true},
      {"another special kind", HIT2D_SPECIAL, 7u << 24, FCMD_FORWARD, true},
      {"a passage, straight", HIT2D_PASSAGE, 0, FCMD_FORWARD, true},
      {"a passage, side-stepped forward", HIT2D_PASSAGE, 0, FCMD_SIDE_FORWARD, true},
      {"a passage from the side", HIT2D_PASSAGE, 0, FCMD_FREE_FORWARD + 100, false},
      {"a ledge entered against it", HIT2D_DIRECTIONAL, 1u << 30, FCMD_FORWARD, false},
      {"a ledge entered its way", HIT2D_DIRECTIONAL, 1u << 28, FCMD_FORWARD, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HitSrcLayer l = room();
    // A kind above 100 is only a marker in this table; the command really sent is then FCMD_LEFT,
    // which enters the passage from its side.
    const bool side = c.kind > 100;
    // The target is ahead (3, 2), or to the left (2, 3) for the sideways case.
    l.at(side ? 2 : 3, side ? 3 : 2) = HitSrcCell{c.type, c.param, 0, 0.0f};
    use({l});
    place(0, 3, 3, 0);
    ASSERT_EQ(k_frameRegistCommand(frame, frameCommand(side ? FCMD_LEFT : c.kind, 22), 1), 1);
    Idle();
    if (c.ok) {
      EXPECT_EQ(f()->state, 6);
      // An accepted command stays at the head of the queue while it runs and is not removed when
      // it starts.
      EXPECT_EQ(f()->commandNum, 1);
    } else {
      EXPECT_EQ(f()->commandNum, 0) << "removed at once";
      // The kind is the upper half of the command word. A refused command is recorded as the last
      // one too.
      EXPECT_EQ(f()->lastCommand >> 16, side ? FCMD_LEFT : c.kind);
      EXPECT_NE(f()->status & FRAME_MOVING, FRAME_MOVING);
      EXPECT_EQ(at().y, 3);
    }
  }
}

// Walks one player through the same cells before and after their flags are set, so the answer must
// come from the current flags and not from the time the map was made.
TEST_F(FrameTest, FlagsAndImpassableCellsDecideTheirCells) {
  HitSrcLayer l = room();
  l.at(3, 2) = HitSrcCell{HIT2D_SPECIAL, 2u << 24 | 1600, 0, 0.0f};
  l.at(4, 3) = HitSrcCell{HIT2D_SPECIAL, 3u << 24, 0, 0.0f};
  use({l});
  place(0, 3, 3, 0);
  SetGameFlag(1600, "test", __LINE__);
  ASSERT_TRUE(run(FCMD_FORWARD, 22));
  EXPECT_EQ(at().y, 2) << "the gate's flag is set";
  ASSERT_TRUE(run(FCMD_BACK, 22));
  ASSERT_TRUE(run(FCMD_RIGHT, 22));
  EXPECT_EQ(at().x, 3) << "the wall stands";
  // The breakable wall looks at flag 1000 plus the global map number, here 1062 for map 62.
  SetGameFlag(1000 + 62, "test", __LINE__);
  ASSERT_TRUE(run(FCMD_RIGHT, 22));
  EXPECT_EQ(at().x, 4) << "the area's wall is broken";
  ASSERT_EQ(k_AddImpass(0, 5, 3, 1), 1);
  ASSERT_TRUE(run(FCMD_RIGHT, 22));
  EXPECT_EQ(at().x, 4) << "an impassable cell, even a temporary one";
  ASSERT_TRUE(run(FCMD_FREE_RIGHT, 22));
  EXPECT_EQ(at().x, 5) << "an unchecked move goes anywhere";
  // Game flags are not part of the dungeon work that the teardown clears, so they are cleared by
  // hand.
  ClrGameFlag(1600, "test", __LINE__);
  ClrGameFlag(1000 + 62, "test", __LINE__);
}

TEST_F(FrameTest, AStepMovesInEqualPartsAndAFastOneIsAKeyAction) {
  use({room()});
  place(0, 3, 5, 0);
  ASSERT_EQ(k_frameRegistCommand(frame, frameCommand(FCMD_FORWARD, 22), 0), 1);
  std::vector<f32> z;
  for (int i = 0; i < 22; ++i) {
    Idle();
    z.push_back(pos().z);
    // While moving, the code is the move direction, here 0. On the last frame it becomes 211, the
    // code the next test expects for state 0 after a forward command.
    EXPECT_EQ(k_frameGetMoveStat(frame), i < 21 ? 0 : 211) << "frame " << i;
  }
  // The first difference is taken from the starting point, row 5 at z = 10; the others from the
  // frame before. Equal parts of 2 / 22 end at exactly 8.
  for (int i = 0; i < 22; ++i) EXPECT_NEAR((i ? z[i - 1] : 10.0f) - z[i], 2.0f / 22.0f, 1e-4f) << i;
  EXPECT_FLOAT_EQ(z.back(), 8.0f);
  EXPECT_EQ(at().y, 4);
  EXPECT_EQ(k_frameGetKeyAction(frame), 0u);
  ASSERT_TRUE(run(FCMD_FORWARD, 11));
  EXPECT_EQ(k_frameGetKeyAction(frame), u32(KEY_FAST_STEP));
  ASSERT_TRUE(run(FCMD_SIDE_RIGHT, 11));
  // The lowest bit is the side-step bit for facing 0, so three key actions are reported together.
  EXPECT_EQ(k_frameGetKeyAction(frame), u32(KEY_FAST_STEP | KEY_FAST_SIDE_STEP | 1));
  EXPECT_EQ(k_frameGetWalkCount(frame), 3);
}

// Writes the controller's fields directly and runs no frame in between, so each code depends only
// on the values in its row. In state 7 the sign of the turn angle picks between 6 and 7.
TEST_F(FrameTest, MoveCodesFollowTheStateAndTheLastCommand) {
  use({room()});
  place(0, 3, 3, 0);
  struct Case {
    s32 state;
    u32 last;
    f32 angle;
    u16 dir;
    s32 code;
  } cases[] = {
      {0, FCMD_TURN_LEFT, 0, 0, 210}, {1, FCMD_JUMP, 0, 0, 112},  {2, 24, 0, 0, 13},  {0, FCMD_FORWARD, 0, 0, 211},
      {3, FCMD_JUMP, 0, 0, 14},       {6, 0, 0, 5, 5},            {4, 0, 0, 2, 2},    {7, 0, -90, 0, 7},
      {7, 0, 90, 0, 6},               {8, 0, 0, 0, 8},            {9, 0, 0, 0, 8},    {10, 0, 0, 0, 9},
      {11, 0, 0, 0, -1},
  };
  for (const Case& c : cases) {
    f()->state = c.state;
    f()->lastCommand = frameCommand(c.last, 22);
    f()->turnAngle = c.angle;
    f()->moveDir = c.dir;
    EXPECT_EQ(k_frameGetMoveStat(frame), c.code) << "state " << c.state << " last " << c.last;
  }
  // The rope flag is looked at before the state: the last row left state 11, which alone gives -1,
  // yet the code is now 8.
  f()->status |= FRAME_ON_ROPE;
  EXPECT_EQ(k_frameGetMoveStat(frame), 8);
  f()->status &= ~FRAME_ON_ROPE;
  // Back to the resting state, so the frame run by the teardown does not act on state 11.
  f()->state = 3;
}

// The right turn in third place breaks the first run of lefts, so 128 comes only with the fourth
// left after it. The next left gives 0, because the count has started again. Two turns around in a
// row give 256.
TEST_F(FrameTest, FourLeftTurnsInARowAreAKeyAction) {
  use({room()});
  place(0, 3, 3, 0);
  const struct {
    u32 kind;
    u32 key;
  } turns[] = {
      {FCMD_TURN_LEFT, 0},   {FCMD_TURN_LEFT, 0},   {FCMD_TURN_RIGHT, 0},  {FCMD_TURN_LEFT, 0},
      {FCMD_TURN_LEFT, 0},   {FCMD_TURN_LEFT, 0},   {FCMD_TURN_LEFT, 128}, {FCMD_TURN_LEFT, 0},
      {FCMD_TURN_AROUND, 0}, {FCMD_TURN_AROUND, 256}, {FCMD_TURN_RIGHT, 0},
  };
  u16 dir = 0;
  for (const auto& t : turns) {
    ASSERT_TRUE(run(t.kind, 8));
    // Left adds 1, right adds 3 and a turn around adds 2, all modulo 4; from 0 the whole list ends
    // at facing 1.
    dir = u16((dir + (t.kind == FCMD_TURN_LEFT ? 1 : t.kind == FCMD_TURN_RIGHT ? 3 : 2)) % 4);
    EXPECT_EQ(k_frameGetKeyAction(frame), t.key) << "turn " << (&t - turns);
    EXPECT_EQ(at().dir, dir);
  }
  // The frame stands in the grid orientation of the facing.
  const RwMatrix* m = RwFrameGetMatrix(k_frameGetRwFrame(frame));
  EXPECT_NEAR(m->at.x, k_dirMatrix[dir].at.x, 1e-6f);
  EXPECT_NEAR(m->at.z, k_dirMatrix[dir].at.z, 1e-6f);
}

TEST_F(FrameTest, APassageTurnsTheCameraDownAndAllowsNoTurn) {
  HitSrcLayer l = room();
  l.at(3, 3).type = l.at(3, 2).type = HIT2D_PASSAGE;
  use({l});
  place(0, 3, 4, 0);
  ASSERT_TRUE(run(FCMD_FORWARD, 22));  // the remembered cell is set by a checked step
  ASSERT_TRUE(run(FCMD_BACK, 22));
  ASSERT_EQ(k_frameRegistCommand(frame, frameCommand(FCMD_FORWARD, 22), 1), 1);
  Idle();
  EXPECT_EQ(f()->state, 5) << "waits for the turn-down camera";
  EXPECT_NE(f()->side, nullptr);
  for (int i = 0; i < 200 && !(f()->state == 3 && f()->commandNum == 0); ++i) Idle();
  EXPECT_EQ(at().y, 3);
  // The refused turn still brings the controller back to rest, so only the facing shows that
  // nothing happened.
  ASSERT_TRUE(run(FCMD_TURN_LEFT, 8));
  EXPECT_EQ(at().dir, 0) << "no turn inside a passage";
  ASSERT_TRUE(run(FCMD_FORWARD, 22));
  EXPECT_EQ(at().y, 2);
  ASSERT_TRUE(run(FCMD_FORWARD, 22));
  EXPECT_EQ(at().y, 1);
}

// The cells are entered one per frame in the first three frames, while the frame itself travels
// for all 22. The status store is thus far ahead of the visible position during most of the jump.
TEST_F(FrameTest, AJumpEntersACellInEachOfItsFirstFramesAndLands) {
  use({room()});
  place(0, 3, 6, 0);
  EXPECT_EQ(k_frameCheckJump(frame, 0, 3), 1);
  // Six cells from row 6 would end on row 0, which is wall.
  EXPECT_EQ(k_frameCheckJump(frame, 0, 6), 0) << "the wall";
  // A jump's argument holds the frames in its second byte and the number of cells in its lowest.
  ASSERT_EQ(k_frameRegistCommand(frame, frameCommand(FCMD_JUMP, 22 << 8 | 3), 0), 1);
  std::vector<u16> ys;
  bool landing = false;
  for (int i = 0; i < 22; ++i) {
    Idle();
    ys.push_back(at().y);
    if (f()->framesLeft == 10) landing = f()->landing != nullptr;
  }
  EXPECT_EQ(ys[0], 5);
  EXPECT_EQ(ys[1], 4);
  EXPECT_EQ(ys[2], 3);
  EXPECT_EQ(ys[21], 3);
  EXPECT_TRUE(landing) << "the landing effect starts with 10 frames left";
  EXPECT_FLOAT_EQ(pos().z, 6.0f);
  EXPECT_NEAR(pos().y, 0.8f, 1e-5f);
  EXPECT_EQ(k_frameGetKeyAction(frame), u32(KEY_JUMP));
  // The controller needs some frames after touching down; only then are the jumping flag gone and
  // gravity back on.
  for (int i = 0; i < 100 && f()->state != 3; ++i) Idle();
  EXPECT_EQ(f()->commandNum, 0);
  EXPECT_EQ(f()->status & FRAME_JUMPING, 0u);
  EXPECT_NE(f()->status & FRAME_GRAVITY, 0u);
}

TEST_F(FrameTest, JumpChecksRefuseTheirCells) {
  struct Case {
    const char* what;
    // A jump of 2 from column 3 passes over column 4 and lands on column 5, so this column decides
    // whether the cell is crossed or landed on. A closed cell refuses only the landing.
    u16 x;  // the cell ahead on row 3, x from 4 on (facing 3)
    u32 type, param;
    s32 cells;
    bool ok;
  } cases[] = {
      {"open floor", 4, 0, 0, 2, true},
      {"over a no-jump cell", 4, HIT2D_NO_JUMP, 0, 2, false},
      {"onto a closed cell", 5, HIT2D_CLOSED, 0, 2, false},
      {"over a closed cell", 4, HIT2D_CLOSED, 0, 2, true},
      {"over a passage", 4, HIT2D_PASSAGE, 0, 2, false},
      {"over a ledge the other way", 4, HIT2D_DIRECTIONAL, 1u << 29, 2, false},
      {"over a gate", 4, HIT2D_SPECIAL, 2u << 24 | 1600, 2, true},
      {"over a standing wall", 4, HIT2D_SPECIAL, 3u << 24, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HitSrcLayer l = room();
    l.at(c.x, 3) = HitSrcCell{c.type, c.param, 0, 0.0f};
    use({l});
    place(0, 3, 3, 3);
    EXPECT_EQ(k_frameCheckJump(frame, 3, c.cells), c.ok ? 1 : 0);
  }
  use({room()});
  place(0, 3, 3, 3);
  ASSERT_EQ(k_AddImpass(0, 4, 3, 1), 1);
  // The same blocked cell is crossed by the jump of 2 but is the landing place of the jump of 1.
  EXPECT_EQ(k_frameCheckJump(frame, 3, 2), 1) << "a temporary cell counts only on the last cell";
  EXPECT_EQ(k_frameCheckJump(frame, 3, 1), 0);
  f()->status |= FRAME_CLIMBING;
  EXPECT_EQ(k_frameCheckJump(frame, 3, 2), 0) << "not while climbing";
}

// The direction is added to the command kind, so the plain kind pushes towards row 0 and + 2
// pushes towards larger y. The argument is the number of cells.
TEST_F(FrameTest, AKnockBackIntoAWallEndsAtOnce) {
  use({room()});
  place(0, 3, 1, 0);
  ASSERT_EQ(k_frameRegistCommand(frame, frameCommand(FCMD_KNOCK_BACK, 3), 0), 1);
  Idle();
  // The wall is on the very next row, so there is no distance to travel and the command must
  // finish without waiting for frames that never come.
  EXPECT_EQ(f()->framesTotal, 0) << "no cell entered";
  EXPECT_EQ(f()->state, 0) << "ended in the frame it began";
  EXPECT_EQ(f()->commandNum, 0);
  EXPECT_EQ(at().y, 1);
  // Back the other way, three cells in thirty frames.
  ASSERT_TRUE(run(FCMD_KNOCK_BACK + 2, 3));
  EXPECT_EQ(at().y, 4);
  EXPECT_FLOAT_EQ(pos().z, 8.0f);
  EXPECT_NEAR(pos().y, 0.8f, 1e-5f);
}

// The height is rounded before it is compared with five: 4.8 counts as 5 and hurts, while 4.5 does
// not reach it. With 3 HP a fall of 6 would give -3, but 1 is left.
TEST_F(FrameTest, FallDamageCountsFromFiveAndLeavesOneHp) {
  EXPECT_EQ(frame_detail::fall_damage(6.0f, 0.0f), 6);
  EXPECT_EQ(frame_detail::fall_damage(4.5f, 0.0f), 0);
  EXPECT_EQ(frame_detail::fall_damage(4.8f, 0.0f), 5);
  struct Case {
    f32 below;
    s32 hp, after;
  } cases[] = {{-6.0f, 20, 14}, {-4.5f, 20, 20}, {-6.0f, 3, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.below);
    HitSrcLayer top = room();
    top.at(3, 2) = HitSrcCell{HIT2D_DROP, 0, 0, c.below};  // a drop cell stands at the floor it drops to
    HitSrcLayer low = room(c.below);
    low.floor = -3;
    use({top, low});
    place(0, 3, 3, 0);
    St_SetHp(0, c.hp);
    ASSERT_TRUE(run(FCMD_FORWARD, 22));
    // The fall goes on after the step has ended, so a few more frames are given before the layer
    // and HP are read.
    for (int i = 0; i < 10; ++i) Idle();
    EXPECT_EQ(at().l, 1) << "fell to the layer below";
    EXPECT_EQ(at().y, 2);
    EXPECT_EQ(St_GetHp(0), c.after);
    EXPECT_EQ(f()->status & FRAME_FALL_EXPECTED, 0u);
    EXPECT_NEAR(pos().y, c.below + 0.8f, 1e-5f);
  }
}

TEST_F(FrameTest, GravityFallsFasterEachFrame) {
  // A floor far below in the collision world.
  world = readWorld(rwwrite::worldFile(rwwrite::collisionWorld(
      {-100, -50, -100, -100, -50, 100, 100, -50, -100, 100, -50, -100, -100, -50, 100, 100, -50, 100}, 1)));
  ASSERT_NE(world, nullptr);
  setVostCollis_idx(world, activeWorldIdx);
  use({room()});
  place(0, 3, 3, 0);  // stood at 0.8 and fell for one frame
  const f32 want[] = {0.20f, 0.22f, 0.24f, 0.26f};
  f32 prev = 0.8f;
  for (f32 w : want) {
    // The first fall of 0.20 already happened in the frame that place() runs, so no new frame is
    // run for it. Each later frame adds 0.02, giving heights of 0.6, 0.38, 0.14 and -0.12.
    if (w > 0.2f) Idle();
    EXPECT_NEAR(prev - pos().y, w, 1e-4f);
    prev = pos().y;
  }
  EXPECT_EQ(f()->floorContact, 0);
  f32 s[3];
  St_GetPos(0, s);
  EXPECT_FLOAT_EQ(s[1], pos().y) << "the status store follows the frame";
}

// A descent of 1.0 is a drop and one of 0.5 a small step; at 0 there is neither, and the camera
// mode is not claimed.
TEST_F(FrameTest, StepsOffALedgeDropOrStepDownByTheirHeight) {
  struct Case {
    f32 ledge;
    u32 during;
  } cases[] = {{1.0f, FRAME_LEDGE_DROP}, {0.5f, FRAME_SMALL_STEP}, {0.0f, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ledge);
    HitSrcLayer l = room();
    l.at(3, 3) = HitSrcCell{HIT2D_DIRECTIONAL, 1u << 28, 0, c.ledge};  // entered moving north
    use({l});
    place(0, 3, 4, 0);
    ASSERT_TRUE(run(FCMD_FORWARD, 22));
    EXPECT_NEAR(pos().y, c.ledge + 0.8f, 1e-5f) << "up on the ledge";
    ASSERT_EQ(k_frameRegistCommand(frame, frameCommand(FCMD_FORWARD, 22), 0), 1);
    Idle();
    EXPECT_EQ(f()->status & (FRAME_LEDGE_DROP | FRAME_SMALL_STEP), c.during);
    EXPECT_EQ(k_negoGetActive(wk()->nego), c.during ? NEGO_CAMERA : NEGO_NORMAL);
    if (c.during == FRAME_LEDGE_DROP) {
      // The target is at 1.8 for a ledge of 1.0, so the player first moves out level and comes
      // down afterwards.
      EXPECT_NEAR(f()->targetPos.y, c.ledge + 0.8f, 1e-5f) << "the drop keeps its height";
    }
    for (int i = 0; i < 100 && !(f()->state == 3 && f()->commandNum == 0); ++i) Idle();
    EXPECT_EQ(at().y, 2);
    EXPECT_NEAR(pos().y, 0.8f, 1e-5f) << "on the floor below";
    EXPECT_EQ(f()->status & (FRAME_LEDGE_DROP | FRAME_SMALL_STEP | FRAME_LANDING_SHAKE), 0u);
    // The camera mode has to be given back after the descent, otherwise the dungeon would stay in
    // it.
    EXPECT_EQ(k_negoGetActive(wk()->nego), NEGO_NORMAL);
  }
}

// With no collision world set, the height comes from the cell itself: 1.5 plus 0.8 is 2.3, and
// gravity must not pull the player through.
TEST_F(FrameTest, WithoutACollisionWorldThePlayerStandsOnItsCell) {
  HitSrcLayer l = room(1.5f);
  use({l});
  place(0, 3, 3, 0);
  for (int i = 0; i < 5; ++i) Idle();
  EXPECT_NEAR(pos().y, 2.3f, 1e-5f);
  EXPECT_EQ(f()->floorContact, 1);
  ASSERT_TRUE(run(FCMD_FORWARD, 22)) << "steps are not refused";
  EXPECT_EQ(at().y, 2);
}

TEST_F(FrameTest, ThePanelWordKeepsOneOfEachPair) {
  k_commandPanelAction(2);
  k_commandPanelAction(16);
  // Bits 2 and 16 exclude each other, so the later one replaces the earlier. 4 and 1 are then
  // added beside it, which makes 21, and a 0 clears the whole word.
  EXPECT_EQ(wk()->panelAction, 16);
  k_commandPanelAction(4);
  k_commandPanelAction(1);
  EXPECT_EQ(wk()->panelAction, 16 | 4 | 1);
  k_commandPanelAction(0);
  EXPECT_EQ(wk()->panelAction, 0);
}

}  // namespace

namespace {

// Adds an event observer to the frame tests. It is made after the base setup, which clears the
// work it is stored in, and killed before the base teardown clears that work again. Quest slots
// and the script switch are reset because they outlast a test.
class ObserverTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    InitQstWork();
    observer = k_createDungeonEventObserver(owner);
    ASSERT_NE(observer, nullptr);
    wk()->observer = observer;
  }
  void TearDown() override {
    killProcess(observer);
    InitQstWork();
    talven_event_debug_sw = 1;
    H_FadeReset();  // an exit fades the screen out
    FrameTest::TearDown();
  }
  // Fills one quest slot for layer 0 of map 62. The kind of action that completes it goes into
  // word[2], and the item it gives into value.
  static void quest(s32 slot, u16 x, u16 y, u16 kind, u16 item = 0) {
    QstWork* q = GetQstWork(slot);
    *q = QstWork{};
    q->type = 1;
    q->no = 1;
    q->gmap = 62;
    q->lmap = 0;
    q->x = s16(x);
    q->y = s16(y);
    q->word[2] = kind;
    q->value = item;
  }
  ProcessRecord* observer = nullptr;
};

TEST_F(ObserverTest, ASideStepFacingEastCompletesItsQuestOnlyRightAfterTheStep) {
  use({room()});
  place(0, 3, 3, 3);
  quest(2, 4, 3, 19, 77);
  ASSERT_TRUE(run(FCMD_SIDE_FORWARD, 22));
  // Facing 3 gives the side-step bit 8, the one that quest kind 19 is matched with here.
  EXPECT_EQ(k_frameGetKeyAction(frame), 8u);
  // The quest effect is read from its pack and plays (about a second) before the item is given.
  for (int i = 0; i < 300 && !(ChkGetItemQstWork(2) && k_negoGetActive(wk()->nego) == NEGO_NORMAL); ++i) Idle();
  EXPECT_EQ(ChkGetItemQstWork(2), 1u) << "the quest's item is obtained";
  EXPECT_EQ(k_negoGetActive(wk()->nego), NEGO_NORMAL) << "the event mode is released";
  // Standing on a quest's cell with the key action still set does not count later.
  quest(3, 4, 3, 19, 78);
  for (int i = 0; i < 10; ++i) Idle();
  EXPECT_EQ(ChkGetItemQstWork(3), 0u);
  // The direct call still finds slot 3, so the cell and key action do match. What kept the quest
  // from completing in those ten frames is that no action had just ended.
  EXPECT_EQ(checkKeyActionQuest(0), 3) << "it counts only right after an action";
  EXPECT_EQ(checkKeyActionQuest(1), -1);
}

TEST_F(ObserverTest, TheHigherOfTwoQualifyingSlotsWins) {
  use({room()});
  place(0, 3, 3, 0);
  quest(1, 3, 3, 31);
  quest(4, 3, 3, 31);
  // The highest slot of the three, but on the cell next to the player's, so it must not win over
  // slot 4.
  quest(5, 3, 4, 31);
  EXPECT_EQ(checkKeyActionQuest(1), -1) << "no panel action yet";
  k_commandPanelAction(1);
  EXPECT_EQ(checkKeyActionQuest(1), 4);
  // Marks a battle as running; it is cleared again right after the check.
  St_SetExist(0, 1);
  EXPECT_EQ(checkKeyActionQuest(1), -1) << "none in battle";
  St_SetExist(0, 0);
}

// The walk count is put in directly instead of walking. Below 200 the check leaves it alone; at
// 200 it starts again from 0 whether or not an item could be given.
TEST_F(ObserverTest, TheFindingBuddyFillsAnEmptyBagSlotEveryTwoHundredSteps) {
  use({room()});
  place(0, 3, 3, 0);
  St_SetBuddy(0x8000, 1, 0x8014);
  // Fills slots 5 to 19, so that there is no room for a found item.
  for (s32 s = 5; s <= 19; ++s) {
    St_SetItemId(s, 120);
    St_SetItemNum(s, 1);
  }
  k_frameSetWalkCount(frame, 199);
  EXPECT_EQ(checkSkill(), 0);
  EXPECT_EQ(k_frameGetWalkCount(frame), 199);
  k_frameSetWalkCount(frame, 200);
  EXPECT_EQ(checkSkill(), 0) << "the bag is full";
  EXPECT_EQ(k_frameGetWalkCount(frame), 0) << "the count starts again anyway";
  St_SetItemId(12, 0xFFFF);
  St_SetItemNum(12, 0);
  // The full bag used up the last 200 steps, so the count has to be set again.
  k_frameSetWalkCount(frame, 200);
  EXPECT_EQ(checkSkill(), 1);
  bool found = false;
  for (s32 s = 0; s < 20; ++s)
    for (s32 i = 0; i < 2; ++i)  // level 1 draws from the first two items
      if (St_GetItemId(s) == g_skill_passive_gendo_item_tbl[i]) found = true;
  EXPECT_TRUE(found);
  St_SetBuddy(0x8000, 1, 0xFFFF);
}

// Two different ways of not running a script: the switch leaves the request waiting, while a skip
// is used up by the one call that it suppresses.
TEST_F(ObserverTest, WithTheDebugSwitchOffTheRequestStays) {
  wk()->event.kind = 2;
  talven_event_debug_sw = 0;
  EXPECT_EQ(k_eventRunCurrentScript(observer), 0);
  EXPECT_EQ(wk()->event.kind, 2);
  talven_event_debug_sw = 1;
  wk()->skipScript = 1;
  EXPECT_EQ(k_eventRunCurrentScript(observer), 0);
  EXPECT_EQ(wk()->skipScript, 0) << "a skip is used up";
  // Withdraws the request, since the switch is on again and a later frame would otherwise act on
  // it.
  wk()->event.kind = 0;
}

TEST_F(ObserverTest, AnExitCellAsksForItsArea) {
  HitSrcLayer l = room();
  // The reference names layer 0, cell (1, 3) and map 63, the values read back from the request
  // below.
  l.at(3, 2) = HitSrcCell{HIT2D_EXIT, hit_ref(0, 1, 3, 63), 0, 0.0f};
  use({l});
  place(0, 3, 3, 0);
  wk()->areaCtl = k_createDungeonAreaReadCTL(owner);
  setProcessFlag(wk()->areaCtl, PROC_FLAG_STOPPED, 0);  // the request is only looked at
  ASSERT_TRUE(run(FCMD_FORWARD, 22));
  u16 m = 0, ll = 0, x = 0, y = 0;
  k_getAreaReadRequest(wk()->areaCtl, &m, &ll, &x, &y);
  EXPECT_EQ(m, 63);
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, 3);
  // Gravity is off and the mode is frozen while the new area is asked for, so the player neither
  // falls nor acts on the exit cell.
  EXPECT_EQ(k_frameGetStatus(frame) & FRAME_GRAVITY, 0u);
  EXPECT_EQ(k_negoGetActive(wk()->nego), NEGO_FREEZE);
  killProcess(wk()->areaCtl);
  wk()->areaCtl = nullptr;
}

}  // namespace

namespace {

// The pad under a frozen controller: what it queues stays at the head.
TEST_F(FrameTest, ThePadQueuesOneCommandForTheFirstHeldDirection) {
  // The controller is held in state 12, so it never takes a command and the pad's choice can be
  // read from the queue.
  use({room()});
  place(0, 3, 3, 0);
  ProcessRecord* pad = k_createDungeonPad(frame);
  ASSERT_NE(pad, nullptr);
  f()->state = 12;
  struct Case {
    // Of UP and LEFT held together, UP wins. CROSS halves the step from 22 frames to 11, and R2
    // turns a direction into a side-step. While climbing, UP and DOWN climb and R2 with LEFT
    // queues nothing.
    u16 held;
    bool climbing;
    u32 command;  // 0: nothing queued
  } cases[] = {
      {PAD_UP | PAD_LEFT, false, frameCommand(FCMD_FORWARD, 22)},
      {PAD_CROSS | PAD_UP, false, frameCommand(FCMD_FORWARD, 11)},
      {PAD_R2 | PAD_UP, false, frameCommand(FCMD_SIDE_FORWARD, 22)},
      {PAD_DOWN, false, frameCommand(FCMD_TURN_AROUND, 22)},
      {PAD_R2 | PAD_DOWN, false, frameCommand(FCMD_SIDE_BACK, 22)},
      {PAD_LEFT, false, frameCommand(FCMD_TURN_LEFT, 22)},
      {PAD_R2 | PAD_RIGHT, false, frameCommand(FCMD_SIDE_RIGHT, 22)},
      {PAD_UP, true, frameCommand(FCMD_UP, 22)},
      {PAD_DOWN, true, frameCommand(FCMD_DOWN, 22)},
      {PAD_R2 | PAD_LEFT, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.held << (c.climbing ? " climbing" : ""));
    // The frozen controller removes nothing itself, so the last row's command is dropped by hand;
    // left there, it would block the pad's unforced one.
    f()->commandNum = 0;
    if (c.climbing) f()->status |= FRAME_CLIMBING;
    else f()->status &= ~FRAME_CLIMBING;
    hold(c.held);
    Idle();
    Idle();
    // A frame with nothing held separates the rows, so each one begins as a new press.
    hold(0);
    Idle();
    if (c.command) {
      ASSERT_EQ(f()->commandNum, 1) << "held over frames, one command: the queue was not empty";
      EXPECT_EQ(f()->queue[0], c.command);
    } else {
      EXPECT_EQ(f()->commandNum, 0);
    }
  }
  EXPECT_GE(k_negoGetActiveCounter(wk()->nego, NEGO_PANEL_MOVE), 1) << "climbing down claims mode 6";
  // The queue is emptied before the controller is set free, or its next frame would carry out a
  // leftover command.
  f()->commandNum = 0;
  f()->status &= ~FRAME_CLIMBING;
  f()->state = 3;
  killProcess(pad);
}

}  // namespace
