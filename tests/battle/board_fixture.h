// A battle board built in code: a hit map made the dungeon's current one, the battle control with
// its hero, and a battle work that runs, without the rest of the game around them.
#pragma once
#include <gtest/gtest.h>

#include "battle/d_btlctl.h"
#include "battle/d_btltrg.h"
#include "battle/d_btlwk.h"
#include "battle/pending.h"
#include "core/h_cdvd.h"
#include "core/memory.h"
#include "core/vost_assert.h"
#include "core/vostharness.h"
#include "core/vosttask.h"
#include "dungeon/hit2d_fixture.h"
#include "dungeon/k_dngwk.h"
#include "dungeon/k_frame.h"
#include "platform/kernel/kernel.h"
#include "state/vost_dat.h"
#include "ui2d/h_blbrd.h"
#include "ui2d/h_dbprt.h"

// A layer of plain floor at a height.
inline HitSrcLayer floor_layer(u16 w, u16 h, f32 height = 0.0f, s16 xo = 0, s16 zo = 0) {
  HitSrcLayer l;
  l.width = w, l.height = h, l.xOrigin = xo, l.zOrigin = zo;
  l.fill = height;
  l.at(0, 0);
  return l;
}

constexpr u32 kWall = HIT2D_SPECIAL;  // a special cell of kind 0

class BattleBoardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The engine alone (the player's frame controller owns an engine frame), kept between tests.
    ASSERT_TRUE(vostHarnessKeepUp({.what = VOST_HARNESS_ENGINE}));
    ee_kernel_init();  // the job thread is a thread of the console's kernel
    Init_StBuff();
    k_clearDngWkAll();
    vost_hooks_reset();
    // The player's frame controller, as every visit has one: battle asks it whether the hero may
    // act. After its first frame it stands idle on its cell's floor (there is no collision world).
    DngWk* wk = k_getDngWk();
    wk->frameCtl = k_createFrameCtrl_(nullptr, 0, 0, 0.8f);
    ASSERT_NE(wk->frameCtl, nullptr);
    processMain();
    alloc_ = gnAllocSize;
  }
  void TearDown() override {
    down();
    k_clearImpass();
    setMap({});
    // (At most: an engine free list gives its first block back when its last entry goes, and the
    // shadows and damage numbers the control keeps may be the last of their frames and atomics.)
    EXPECT_LE(gnAllocSize, alloc_) << "the battle did not give all its memory back";
    DngWk* wk = k_getDngWk();
    if (wk->frameCtl) killProcess(wk->frameCtl);
    wk->frameCtl = nullptr;
    for (int i = 0; i < 3; ++i) processMain();
    k_clearDngWkAll();
  }
  void setMap(std::vector<HitSrcLayer> layers, u16 mapId = 62) {
    DngWk* wk = k_getDngWk();
    k_frameSetHit2D(wk->frameCtl, nullptr);
    k_deleteHit2D(wk->hit2d);
    wk->hit2d = nullptr;
    if (layers.empty()) return;
    const std::vector<u8> b = hit_bytes(std::move(layers), mapId);
    char why[96] = "";
    wk->hit2d = k_decodeHit2D(b.data(), u32(b.size()), why, sizeof why);
    ASSERT_NE(wk->hit2d, nullptr) << why;
    k_frameSetHit2D(wk->frameCtl, wk->hit2d);
  }
  Hit2DCell* cell(s32 l, s32 x, s32 y) { return k_hit2dGetHitCell(u16(l), u16(x), u16(y)); }
  // The control and its hero.
  void up() {
    ctl_ = D_BTLCTL_StartProc(nullptr);
    ASSERT_NE(ctl_, nullptr);
  }
  // A battle that runs on the current map: the turn process and the running bit.
  void run() {
    if (!ctl_) up();
    ProcessRecord* wk = D_BTLWK_StartProc(ctl_);
    ASSERT_NE(wk, nullptr);
    D_BTLCTL_GetCtlWork()->btlWk = wk;
    D_BTLCTL_GetCtlWork()->flags |= BTLCTL_RUNNING;
  }
  void down() {
    if (!ctl_) return;
    D_BTLCTL_GetCtlWork()->flags &= ~BTLCTL_RUNNING;
    killProcess(ctl_);
    for (int i = 0; i < 3; ++i) processMain();
    // The control's shadow and damage-number packs, let go while the disc queue had them, go at
    // the queue's next step.
    H_CDvdSeq();
    ctl_ = nullptr;
  }
  // The banners ask for billboard group 2, whose read stays pending on a board without a disc:
  // that request is made here, and what it holds is not the battle's.
  void keepBannerGroup() {
    const u32 before = gnAllocSize;
    _H_SetupBlbrdFile(2, "test", __LINE__);
    _H_ReleaseBlbrdFile(2, "test", __LINE__);
    alloc_ += gnAllocSize - before;
  }
  // A board whose battles show banners: the banner group kept, the map (a 12 x 12 floor unless
  // said otherwise), the control, and its hero on (5, 5) facing north.
  void boardUp(std::vector<HitSrcLayer> layers = {floor_layer(12, 12)}) {
    keepBannerGroup();
    setMap(std::move(layers));
    up();
    place(hero(), 0, 5, 5, 0);
  }
  BtlTarget* hero() { return D_BTLCTL_GetCtlWork()->hero; }
  static void place(BtlTarget* t, s32 l, s32 x, s32 y, s32 dir) {
    t->lmap = u8(l), t->x = u16(x), t->y = u16(y), t->dir = u8(dir);
  }
  BtlTarget* enemy(u8 id, s32 kind, s32 l, s32 x, s32 y, s32 dir = 0) {
    BtlTarget* t = D_BTLTRG_CreateEnemy(id, kind);
    if (!t) return nullptr;
    place(t, l, x, y, dir);
    D_BTLCTL_RegistTarget(t);
    return t;
  }
  // The first kind of the enemy table whose body has this side.
  static s32 kind_of_size(s32 n) {
    for (s32 k = 0; k < ENEMY_TBL_ROWS; ++k)
      if (EnemyTbl[k].size == n) return k;
    return -1;
  }

  ProcessRecord* ctl_ = nullptr;
  u32 alloc_ = 0;
};

// A board whose battles run their turns: frames as the main loop runs them, with each banner ended
// in the frame it starts (the board has no disc, so the banners' billboard group never loads), and
// the turn work's state.
class BattleTurnBoard : public BattleBoardTest {
 protected:
  void TearDown() override {
    if (D_BTLCTL_RunningBattle()) D_BTLCTL_EndBattle();
    // A banner ended in the last frame is given back in the next one.
    for (int i = 0; i < 3 || (searchProcessName("M_BtlEffDraw") && i < 10); ++i) frame();
    BattleBoardTest::TearDown();
  }
  // One frame: the processes, the disc queue (reads asked for, the sound of a hit or the trap
  // rooms' effects, are answered and go), the debug print's lines cleared as a drawn frame clears
  // them (a model that failed to load prints one per frame) and the vertical sync. A banner is
  // ended after its kind and index are in the banner log.
  static void frame() {
    end_banner();
    processMain();
    H_CDvdSeq();
    H_DbgPrtCls();
    ee_wait_vsync();
    end_banner();
  }
  static BtlWork* bw() { return D_BTLCTL_GetBtlWork(); }
  static u32 state() { return bw() ? bw()->state : 0xFFFFFFFFu; }
  // Frames until the state is reached; false after the limit.
  static bool to_state(u32 s, int limit = 300) {
    for (int i = 0; i < limit && state() != s; ++i) frame();
    return state() == s;
  }

 private:
  static void end_banner() {
    if (ProcessRecord* b = searchProcessName("M_BtlEffDraw"); b && getProcessStat(b) != 3) killProcess(b);
  }
};
