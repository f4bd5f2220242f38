// Examination: what a cell lists, levers, movable objects, locks and item use, as the examination
// record shows them.
#include <gtest/gtest.h>

#include <string>

#include "battle/d_btlctl.h"
#include "dngscript_fixture.h"
#include "dungeon/k_check.h"
#include "dungeon/k_dffctl.h"
#include "dungeon/k_dngobj.h"
#include "dungeon/pending.h"
#include "items/h_shops.h"
#include "items/pending.h"
#include "state/st_dngobj.h"
#include "state/vost_dat.h"

namespace {

class CheckupTest : public dngtest::DngScriptTest {
 protected:
  void SetUp() override {
    DngScriptTest::SetUp();
    // The player on (3, 4) facing north: the cell in front is (3, 3).
    St_SetLocalMapId(0, 0);
    St_Set2D_X(0, 3);
    St_Set2D_Y(0, 4);
    St_SetDir(0, 0);
  }
  // Places model n (user 1) on the cell facing dir, drawn; its status entity.
  u16 place(s32 n, u16 x, u16 y, s32 dir, s32 user = 1) {
    load("D_SET_OBJ " + std::to_string(n) + "," + std::to_string(user) + ",0," + std::to_string(x) + "," +
         std::to_string(y) + "," + std::to_string(dir) + "\nEND\n");
    run();
    DngObjEntry* e = k_searchDngObject(n, user, 0);
    if (!e) return 0;
    k_dffSetStatus(e->first, 0x8000);
    return u16(k_dffGetCBuffId(e->first));
  }
  // The examination opened on the cell in front, up to its detail screen.
  ProcessRecord* examine() {
    k_getDngWk()->event = CheckupEvent{};
    ProcessRecord* p = k_createCheckup(owner);
    for (int i = 0; i < 3; ++i) Idle();
    return p;
  }
  // Model n placed on (3, y) facing dir at the switch position and forced direction, examined and
  // grabbed: the detail screen showing its arrows, or null.
  ProcessRecord* grab(s32 n, u16 y, s32 dir, u16 from, s16 forced, u16* entity) {
    *entity = place(n, 3, y, dir);
    if (!*entity) return nullptr;
    St_SetSwitchPos(*entity, from);
    St_SetSwitchForceDir(*entity, forced);
    examine();
    if (!searchProcessName("checkup object")) return nullptr;
    press(PAD_CIRCLE);
    return searchProcessName("M_ObjDtlDraw");
  }
};

TEST_F(CheckupTest, ACellListsTheObjectsApproachedFromAnAllowedSide) {
  const u16 lever = place(11, 3, 3, 2);  // the lever takes only its front: facing the player
  ASSERT_NE(lever, 0);
  CheckupNode* n = createCheckupList(0, 3, 3);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->id, lever);
  EXPECT_EQ(n->next, n);
  deleteCheckupList(n);
  EXPECT_EQ(k_checkPutItem(), 1);
  St_SetDir(lever, 0);  // now its back is to the player
  EXPECT_EQ(createCheckupList(0, 3, 3), nullptr);
  EXPECT_EQ(k_checkPutItem(), 0);
  // The last entity of the object buffer is listed too.
  const u16 block = place(10, 3, 3, 0);
  St_SetExist(block, 0);
  St_SetExist(76, 1);
  St_SetObjectId(76, St_GetObjectId(block));
  St_SetLocalMapId(76, 0);
  St_Set2D_X(76, 3);
  St_Set2D_Y(76, 3);
  St_SetInfoId(76, 10);
  n = createCheckupList(0, 3, 3);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->id, 76u);
  deleteCheckupList(n);
  St_SetExist(76, 0);
}

TEST_F(CheckupTest, AnEmptyCellEndsTheExaminationAtOnce) {
  examine();
  EXPECT_EQ(searchProcessName("checkup object"), nullptr);
  EXPECT_EQ(k_getDngWk()->event.kind, 0);
}

TEST_F(CheckupTest, InfoIdsOutsideTheTablesGiveAnEntryWithNothingToExamine) {
  for (u32 info : {380u, 999u, 1140u, 4095u, 0xFFFFu}) {
    const DngObjectInfo* e = k_dngObjectInfo(info);
    EXPECT_EQ(e->kind, 0) << info;
    EXPECT_EQ(e->dirs, 0) << info;
  }
  EXPECT_EQ(k_dngObjectInfo(1000)->kind, 5);
  EXPECT_EQ(k_dngObjectInfo(12)->item[0], 401);
  for (s32 model : {-1, 31, 4095}) EXPECT_EQ(k_dngModelCursor(model, true), k_defaultCursorBox) << model;
  for (s32 model : {-1, 380, 4095}) EXPECT_EQ(k_dngModelCursor(model, false), k_defaultCursorBox) << model;
}

TEST_F(CheckupTest, LeversStepWithinTheirPositionsAndWrapWhenTheyCycle) {
  struct Case {
    s32 model;  // 19: positions 0-3; 18: the cycle of 0-3
    u16 from;
    s16 forced;
    u16 button;
    s32 to;      // -1 unchanged
    s32 arrows;  // shown once the grab began
  } cases[] = {
      {19, 3, 0, PAD_DOWN, -1, 1},     {19, 3, 0, PAD_UP, 2, 1},       {19, 0, 0, PAD_DOWN, 1, 2},
      {18, 3, 0, PAD_DOWN, 0, 3},      {18, 0, 0, PAD_UP, 3, 3},       {19, 1, 1, PAD_DOWN, -1, 1},
      {19, 1, 1, PAD_UP, 0, 1},        {19, 1, 2, PAD_UP, -1, 2},      {19, 1, 2, PAD_DOWN, 2, 2},
  };
  for (const Case& c : cases) {
    k_destroyDngDffAll(0);
    Idle();
    u16 e = 0;
    ProcessRecord* window = grab(c.model, 3, 2, c.from, c.forced, &e);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(M_ObjDtlWork(window)->grabMask, c.arrows) << c.model << " from " << c.from << " forced " << c.forced;
    press(c.button);
    // The sample has no lever animation: its end comes at once.
    k_dffResetStatus(k_searchDngObject(c.model, 1, 0)->first, 0x800);
    for (int i = 0; i < 3; ++i) Idle();
    const CheckupEvent ev = k_getDngWk()->event;
    if (c.to < 0) {
      EXPECT_EQ(St_GetSwitchPos(e), c.from) << c.model << " from " << c.from;
      EXPECT_NE(ev.kind, 4);
    } else {
      EXPECT_EQ(St_GetSwitchPos(e), c.to) << c.model << " from " << c.from;
      EXPECT_EQ(ev.kind, 4);
      EXPECT_EQ(ev.modelId, c.model);
      EXPECT_EQ(ev.userNo, 1);
      EXPECT_EQ(ev.swNew, c.to);
      EXPECT_EQ(ev.swOld, c.from);
    }
    press(PAD_CROSS);
    for (int i = 0; i < 3; ++i) Idle();
    EXPECT_EQ(searchProcessName("checkup object"), nullptr);
  }
}

TEST_F(CheckupTest, TheScriptsCancelEndsAGrab) {
  const u16 e = place(19, 3, 3, 2);
  examine();
  press(PAD_CIRCLE);
  ASSERT_NE(searchProcessName("checkup object"), nullptr);
  k_getDngWk()->event.abort = 1;
  for (int i = 0; i < 3; ++i) Idle();
  EXPECT_EQ(searchProcessName("checkup object"), nullptr);
  EXPECT_EQ(k_getDngWk()->event.abort, 0);
  EXPECT_EQ(St_GetSwitchPos(e), 0);
}

TEST_F(CheckupTest, ABlockIsPushedOneCellButNotIntoAWallOrAnImpassableCell) {
  // North of the block (3, 3) is (3, 2); the wall row is y = 0.
  struct Case {
    u16 blockY;
    bool impass;
    bool moves;
  } cases[] = {{3, false, true}, {1, false, false}, {3, true, false}};
  for (const Case& c : cases) {
    k_destroyDngDffAll(0);
    k_clearImpass();
    Idle();
    St_Set2D_Y(0, u16(c.blockY + 1));
    const u16 e = place(10, 3, c.blockY, 0);
    ASSERT_NE(e, 0);
    if (c.impass) k_AddImpass(0, 3, u16(c.blockY - 1), 0);
    examine();
    ASSERT_NE(searchProcessName("checkup object"), nullptr);
    press(PAD_CIRCLE);
    press(PAD_UP);
    for (int i = 0; i < 70; ++i) Idle();
    EXPECT_EQ(St_Get2D_Y(e), c.moves ? c.blockY - 1 : c.blockY) << c.blockY << " " << c.impass;
    if (c.moves) {
      EXPECT_EQ(k_getDngWk()->event.kind, 5);
      EXPECT_EQ(k_getDngWk()->event.dirBefore, 0);
    } else {
      EXPECT_NE(k_getDngWk()->event.kind, 5);
    }
    press(PAD_CROSS);
    Idle();
    EXPECT_EQ(searchProcessName("checkup object"), nullptr);
  }
  k_clearImpass();
}

TEST_F(CheckupTest, MovableObjectsArePulledAndTurnedWithinTheirPositions) {
  // The block (10) only moves; the turning statue (17) moves up and down in a cycle and turns
  // through positions 0-3. The object stands north of the player, facing north.
  struct Case {
    s32 model;
    u16 objY;
    u16 from;
    s16 forced;
    u16 button;
    s32 toY;     // where the object ends
    s32 toDir;   // its facing then
    s32 toPos;   // its position then
    s32 arrows;  // shown once the grab began
  } cases[] = {
      {10, 3, 0, 0, PAD_DOWN, 4, 0, 0, 2},      // pulled a cell toward the player
      {10, 5, 0, 0, PAD_DOWN, 5, 0, 0, 2},      // the wall behind the player: not pulled
      {17, 3, 0, 0, PAD_RIGHT, 3, 1, 1, 0xB},   // turned right, a position on
      {17, 3, 3, 0, PAD_RIGHT, 3, 0, 3, 0x7},   // at its last position
      {17, 3, 0, 0, PAD_LEFT, 3, 0, 0, 0xB},    // at its first
      {17, 3, 2, 0, PAD_LEFT, 3, 3, 1, 0xF},    // turned left, a position back
      {17, 3, 1, 1, PAD_RIGHT, 3, 0, 1, 0x5},   // only back: no turn right
      {17, 3, 1, 1, PAD_DOWN, 3, 0, 1, 0x5},    // nor a pull
      {17, 3, 1, 2, PAD_LEFT, 3, 0, 1, 0xA},    // only forward: no turn left
      {17, 3, 1, 2, PAD_UP, 3, 0, 1, 0xA},      // nor a push
  };
  for (const Case& c : cases) {
    k_destroyDngDffAll(0);
    for (u16 e = 13; e <= 76; ++e) St_SetExist(e, 0);
    Idle();
    St_Set2D_Y(0, u16(c.objY + 1));
    u16 e = 0;
    ProcessRecord* window = grab(c.model, c.objY, 0, c.from, c.forced, &e);
    ASSERT_NE(window, nullptr);
    const std::string at = std::to_string(c.model) + " from " + std::to_string(c.from) + " forced " +
                           std::to_string(c.forced) + " button " + std::to_string(c.button);
    EXPECT_EQ(M_ObjDtlWork(window)->grabMask, c.arrows) << at;
    press(c.button);
    for (int i = 0; i < 70; ++i) Idle();
    EXPECT_EQ(St_Get2D_Y(e), c.toY) << at;
    EXPECT_EQ(St_GetDir(e), c.toDir) << at;
    EXPECT_EQ(St_GetSwitchPos(e), c.toPos) << at;
    const CheckupEvent ev = k_getDngWk()->event;
    const bool acted = c.toY != c.objY || c.toDir != 0;
    EXPECT_EQ(ev.kind == 5, acted) << at;
    if (acted) {
      EXPECT_EQ(ev.modelId, c.model);
      EXPECT_EQ(ev.dirBefore, 0) << at;
      if (c.toDir != 0) {
        EXPECT_EQ(ev.dirAfter, c.toDir) << at;
      }
    }
    press(PAD_CROSS);
    for (int i = 0; i < 3; ++i) Idle();
    EXPECT_EQ(searchProcessName("checkup object"), nullptr) << at;
    // The entity keeps these for the next object placed on it.
    St_SetSwitchForceDir(e, 0);
    St_SetSwitchPos(e, 0);
  }
}

// The examination with the battle control up, so that enemies stand on the map.
class CheckupEnemyTest : public CheckupTest {
 protected:
  void SetUp() override {
    CheckupTest::SetUp();
    vostBattle_debug = 0;
    ctl = D_BTLCTL_StartProc(owner);
    ASSERT_NE(ctl, nullptr);
  }
  void TearDown() override {
    if (ctl) killProcess(ctl);
    for (int i = 0; i < 3; ++i) Idle();
    CheckupTest::TearDown();
  }
  ProcessRecord* ctl = nullptr;
};

TEST_F(CheckupEnemyTest, ABlockIsNotPushedOntoACellAnEnemyCovers) {
  // The block on (3, 3) pushed north onto (3, 2). Kind 3 has a body of three by three cells.
  struct Case {
    s32 kind;
    u16 x, y;
    bool moves;
  } cases[] = {{0, 3, 2, false}, {3, 4, 1, false}, {0, 5, 2, true}, {3, 6, 2, true}};
  u8 id = 1;
  for (const Case& c : cases) {
    k_destroyDngDffAll(0);
    for (u16 e = 13; e <= 76; ++e) St_SetExist(e, 0);  // the block of the case before
    Idle();
    ASSERT_EQ(searchEnemyArea(0, 3, 2), 0) << "the enemy of the case before is gone";
    St_Set2D_Y(0, 4);
    const u16 e = place(10, 3, 3, 0);
    ASSERT_NE(e, 0);
    load("D_LOAD_EMRES 1\nD_LSYNC_EMRES\nD_SET_ENEMY " + std::to_string(c.kind) + "," + std::to_string(id) +
         ",0," + std::to_string(c.x) + "," + std::to_string(c.y) + ",1\nEND\n");
    run(60);
    BtlTarget* enemy = D_BTLCTL_SearchTarget(id);
    ASSERT_NE(enemy, nullptr) << c.kind;
    examine();
    ASSERT_NE(searchProcessName("checkup object"), nullptr);
    press(PAD_CIRCLE);
    press(PAD_UP);
    for (int i = 0; i < 70; ++i) Idle();
    EXPECT_EQ(St_Get2D_Y(e), c.moves ? 2 : 3) << "enemy " << c.kind << " on (" << c.x << ", " << c.y << ")";
    EXPECT_EQ(k_getDngWk()->event.kind == 5, c.moves);
    press(PAD_CROSS);
    Idle();
    EXPECT_EQ(searchProcessName("checkup object"), nullptr);
    D_BTLCTL_ReleaseTarget(enemy);
    for (int i = 0; i < 3; ++i) Idle();
    ++id;
  }
}

TEST_F(CheckupTest, ADoorToAListedMapPausesSevenFramesBeforeItOpens) {
  // The frames from the circle to the examination's end, by the map behind the door.
  auto frames = [&](u32 map) {
    layers[0].at(3, 3).type = 0x80;
    layers[0].at(3, 3).param = map << 20 | 1 << 8 | 1;
    useMap();
    k_destroyDngDffAll(0);
    Idle();
    const u16 e = place(10, 3, 3, 0);
    St_SetInfoId(e, 1);  // an open door
    examine();
    if (!searchProcessName("checkup object")) return -1;
    hold(PAD_CIRCLE);
    int n = 0;
    while (searchProcessName("checkup object") && n < 60) {
      Idle();
      ++n;
    }
    hold(0);
    Idle();
    EXPECT_EQ(k_getDngWk()->event.kind, 2) << map;
    EXPECT_EQ(k_getDngWk()->event.modelId, 10) << map;
    return n;
  };
  const int open = frames(16);
  ASSERT_GT(open, 0);
  for (u32 map : {113u, 109u, 100u, 89u, 115u, 70u, 61u, 50u, 41u, 35u, 92u, 15u})
    EXPECT_EQ(frames(map), open + 7) << map;
  for (u32 map : {0u, 14u, 63u, 114u, 255u}) EXPECT_EQ(frames(map), open) << map;
}

TEST_F(CheckupTest, AnItemTheStatueAcceptsIsUsedOnItAndOneItRefusesIsNot) {
  const u16 e = place(12, 3, 3, 2);
  ASSERT_NE(e, 0);
  for (s16 index : {s16(5), s16(0)}) {  // 406 is refused, 401 accepted
    examine();
    press(PAD_CIRCLE);
    for (int i = 0; i < 3; ++i) Idle();
    // The chooser opens on the event items; its answer is put on its work as its lists give it.
    ProcessRecord* chooser = searchProcessName("M_DngItemUseDraw");
    ASSERT_NE(chooser, nullptr);
    DngItemUseWork* cw = M_DngItemUseWork(chooser);
    EXPECT_EQ(cw->firstKind, 0);
    cw->kind = 0;
    cw->index = index;
    cw->state = 4;
    for (int i = 0; i < 3; ++i) Idle();
    press(PAD_CIRCLE);
    const CheckupEvent ev = k_getDngWk()->event;
    if (index == 0) {
      EXPECT_EQ(ev.kind, 7);
      EXPECT_EQ(ev.modelId, 12);
      EXPECT_EQ(ev.item, 0 | 0 << 16);
    } else {
      EXPECT_NE(ev.kind, 7);
      press(PAD_CROSS);
    }
    for (int i = 0; i < 3; ++i) Idle();
    EXPECT_EQ(searchProcessName("checkup object"), nullptr);
  }
}

TEST_F(CheckupTest, ALockOfLevelThirtyOneOpensTheLockScreenAtLevelZeroAndZeroDoesNothing) {
  load("D_SET_BOX 104,1,0,3,3,2\nD_LOCK_OBJ 104,1,31\nEND\n");
  run();
  ProcessRecord* box = k_searchDngObject(104, 1, 0)->first;
  k_dffSetStatus(box, 0x8000);
  St_SetParamMathematical(ST_PC_ID, 30);
  examine();
  press(PAD_CIRCLE);
  Idle();
  ProcessRecord* lock = searchProcessName("M_UnlockDraw");
  ASSERT_NE(lock, nullptr);
  // Level 0 (not 31) was asked for: a 0 raises math and level by one.
  EXPECT_EQ(M_UnlockWork(lock)->level, 1);
  EXPECT_EQ(M_UnlockWork(lock)->math, 31);
  for (int i = 0; i < 600 && searchProcessName("M_UnlockDraw"); ++i) Idle();
  Idle();
  EXPECT_EQ(k_getDngWk()->event.kind, 3);
  EXPECT_EQ(k_getDngWk()->event.modelId, 104);
  EXPECT_EQ(searchProcessName("checkup object"), nullptr);
}

TEST_F(CheckupTest, UsingAnItemFromTheItemScreenRecordsEventSeven) {
  place(12, 3, 3, 2);
  ProcessRecord* p = k_createUseEventItem(owner);
  ASSERT_NE(p, nullptr);
  auto gone = [] { return searchProcessName("use item") == nullptr; };
  Idle();
  Idle();
  ProcessRecord* screen = p->child;
  k_itemSetSelectedItem(p, 0, 1);  // 402
  if (screen) killProcess(screen);
  for (int i = 0; i < 3; ++i) Idle();
  press(PAD_R1);  // a single object: nothing to cycle
  press(PAD_CIRCLE);
  for (int i = 0; i < 3; ++i) Idle();
  EXPECT_TRUE(gone());
  EXPECT_EQ(k_getDngWk()->event.kind, 7);
  EXPECT_EQ(k_getDngWk()->event.item, 0 | 1 << 16);
}

}  // namespace

// An object lost by the script frees its entity with its words as they were; the next object placed
// takes the entity again without the last one's forced direction.
TEST_F(CheckupTest, AnObjectPlacedInALostObjectsEntityIsNotForced) {
  const u16 first = place(10, 3, 3, 2);
  ASSERT_NE(first, 0);
  St_SetSwitchForceDir(first, -1);
  load("D_LOST_OBJ 10,1\nEND\n");
  run();
  ASSERT_EQ(St_GetExist(first), 0);
  load("D_SET_OBJ 12,1,0,3,2,2\nEND\n");
  run();
  DngObjEntry* o = k_searchDngObject(12, 1, 0);
  ASSERT_NE(o, nullptr);
  const u16 again = u16(k_dffGetCBuffId(o->first));
  ASSERT_EQ(again, first) << "the freed entity is taken again";
  EXPECT_EQ(St_GetSwitchForceDir(again), 0);
}
