// Area 62 of the afternoon visit played by the pad: the box opened for the carved key, the lever
// stepped to its second position unlocking the door with a look at it, the block pushed a cell, the
// key used on the statue with its scene, and the door opened into area 63, whose script ends the
// visit once its enemy is gone. Each step is checked by the examination records the event observer
// read, the console lines, the sounds asked for, flags, counters and the bag.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "battle/d_btlctl.h"
#include "battle/d_btltrg.h"
#include "battle/d_cmdpnl.h"
#include "battle/d_upstat.h"
#include "core/h_snd.h"
#include "core/hh_pad.h"
#include "core/memory.h"
#include "dungeon/k_area.h"
#include "dungeon/k_camera.h"
#include "dungeon/k_check.h"
#include "dungeon/k_dffctl.h"
#include "dungeon/k_dngobj.h"
#include "dungeon/k_nego.h"
#include "engine/core/rwcamera.h"
#include "engine/core/rwframe.h"
#include "engine/plugins/rprandom.h"
#include "items/h_shops.h"
#include "scripts/y_effscript.h"
#include "state/h_gmseq.h"
#include "visit_fixture.h"

namespace {

using Words = std::array<s32, 9>;
Words words(const CheckupEvent& e) {
  return {e.kind, e.modelId, e.userNo, e.dirAfter, e.dirBefore, e.swNew, e.swOld, e.item, e.abort};
}

// Every examination record as the dungeon's event observer finds it at its frame: the observer's
// frame function is wrapped for the visit, and a record kept until it is read is taken once. The
// observer waits while an examination holds the player, so it reads the record the examination
// ended with (an "examined" record only when nothing else was done).
std::vector<Words> g_records;
ProcFunc g_observerProc = nullptr;
ProcWord observed(ProcessRecord* self) {
  const Words w = words(k_getDngWk()->event);
  if (w[0] != 0 && (g_records.empty() || g_records.back() != w)) g_records.push_back(w);
  return g_observerProc(self);
}

size_t count(const std::string& text, const std::string& line) {
  size_t n = 0;
  for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
  return n;
}

class Area62Visit : public VisitTest {
 protected:
  void TearDown() override {
    if (listening) Heard();
    g_records.clear();
    VisitTest::TearDown();
  }
  void WatchRecords() {
    ProcessRecord* o = wk()->observer;
    ASSERT_NE(o, nullptr);
    if (o->proc == observed) return;
    g_observerProc = o->proc;
    o->proc = observed;
    g_records.clear();
  }
  // The records read since the last call.
  static std::vector<Words> Records() { return std::exchange(g_records, {}); }
  // The console of a stretch of the visit: what the game printed, and the scripts' faults. A check
  // that fails meanwhile is told in the captured text, which is then shown.
  void Listen() {
    failedBefore = HasFailure();
    listening = true;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
  }
  void Heard() {
    out = testing::internal::GetCapturedStdout();
    err = testing::internal::GetCapturedStderr();
    listening = false;
    if (HasFailure() && !failedBefore) std::printf("%s%s", out.c_str(), err.c_str());
  }
  // The sound's voice record plays it.
  static bool Sounding(s32 n) {
    const SeVoice& v = H_SeVoice[SeTbl[size_t(n)].voice];
    return v.active && v.number == n;
  }
  // No record is left unread, and the scripts told of no fault.
  void Quiet() {
    EXPECT_EQ(words(wk()->event), Words{});
    EXPECT_EQ(err.find("vost: script:"), std::string::npos) << err;
  }
  std::string out, err;
  bool listening = false, failedBefore = false;
  // CIRCLE on the command page examines the cell in front, the command panel holding the player
  // still meanwhile; true once its window is up.
  bool Examine() {
    wk()->event = CheckupEvent{};
    Step(PAD_CIRCLE);
    if (D_CMDPNL_GetWork()->mode != CMDPNL_CMD_CHECK || !(D_CMDPNL_GetWork()->flags & CMDPNL_RUNNING)) return false;
    const bool up = Until([] { return searchProcessName("M_ObjDtlDraw") != nullptr; }, 60);
    // The window takes the pad once it has opened.
    for (int i = 0; i < 30; ++i) Step();
    return up;
  }
  // The examination's end, and the panel's hold let go the frame after.
  bool Closed() {
    const bool ended = Until([] { return searchProcessName("checkup object") == nullptr; }, 300);
    Step();
    return ended && !(D_CMDPNL_GetWork()->flags & CMDPNL_RUNNING);
  }
  void Walk(int n) {
    for (int i = 0; i < n; ++i) ASSERT_TRUE(Act(PAD_UP)) << i;
  }
  ProcessRecord* main = nullptr;
};

TEST_F(Area62Visit, BoxLeverBlockStatueAndDoor) {
  const u32 before = gnAllocSize;
  // The key neither held nor given, the statue's count at 0, whatever ran before in this process.
  for (u16 flag : {u16(1600 + 401), u16(2101)}) ClrGameFlag(flag, "test", __LINE__);
  SetGameCounter(10, 0);
  RpRandomSeed(7);
  H_SetNextGmSeq(GM_DUNGEON2);
  main = k_createDungeonMain(nullptr, St_GetGlobalMapId(0), s16(St_GetLocalMapId(0)), s16(St_Get2D_X(0)),
                             s16(St_Get2D_Y(0)), s16(St_GetDir(0)));
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(ToState(main, 8, 3000));
  WatchRecords();
  ASSERT_EQ(St_Get2D_X(0), 3);
  ASSERT_EQ(St_Get2D_Y(0), 8);
  // The set-up shows its four objects.
  for (auto [model, user] : {std::pair{104, 1}, {11, 1}, {10, 2}, {12, 1}}) {
    DngObjEntry* e = k_searchDngObject(model, user, 0);
    ASSERT_NE(e, nullptr) << model;
    EXPECT_NE(k_dffGetStatus(e->first) & 0x8000, 0u) << model;
  }
  // East along row 8 to the box at (10, 8), with room in the bag for what it holds besides the key.
  for (s32 slot = ST_BAG_FIRST; slot < ST_ITEM_SLOTS; ++slot) St_SetItemId(slot, ST_NONE);
  ASSERT_TRUE(Act(PAD_RIGHT));
  ASSERT_EQ(St_GetDir(0), 3);
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(Act(PAD_UP));
  ASSERT_EQ(St_Get2D_X(0), 9);
  Records();
  Listen();
  ASSERT_TRUE(Examine());
  Step(PAD_CIRCLE);
  Step();
  ASSERT_TRUE(Closed());
  // The box's event: the lid opens, and the item-get screen waits for it.
  ProcessRecord* box = k_searchDngObject(104, 1, 0)->first;
  ASSERT_TRUE(Until([&] { return k_dffGetAnimKeyFrame(box) >= 0.5f; }, 60));
  EXPECT_EQ(searchProcessName("H_ItemGetDraw"), nullptr) << "the key once the lid is open";
  // Then the carved key through the item-get screen, taken into the bag.
  ASSERT_TRUE(Until([] { return searchProcessName("H_ItemGetDraw") != nullptr; }, 60));
  int taps = 0;
  ASSERT_TRUE(Until([&] {
    Step(++taps % 8 == 0 ? PAD_CIRCLE : 0);
    return searchProcessName("H_ItemGetDraw") == nullptr;
  }, 600));
  Heard();
  EXPECT_EQ(ChkGameFlag(1600 + 401, "test", __LINE__), 1) << "the carved key is held";
  EXPECT_EQ(St_GetItemId(ST_BAG_FIRST), 0) << "the expedition's gun in the bag";
  EXPECT_EQ(St_GetItemId(ST_BAG_FIRST + 1), 334) << "and its rounds";
  EXPECT_EQ(ChkGameFlag(2101, "test", __LINE__), 0) << "and not given yet";
  for (s32 i = 0; i < 64; ++i) EXPECT_NE(GetPtrGetItemBuff2(i)->used, 1u) << "the bag's buffer emptied: " << i;
  EXPECT_EQ(Records(), (std::vector<Words>{{3, 104, 1}}));
  EXPECT_EQ(count(out, "*  major id = 104(dec)"), 1u) << out;
  EXPECT_EQ(count(out, "*  minor id = 1(dec)"), 1u);
  Quiet();
  // Back a cell and down to the statue at (7, 9), facing it from (8, 9).
  Face(1);
  ASSERT_TRUE(Act(PAD_UP));
  Face(2);
  Walk(1);
  Face(1);
  ASSERT_EQ(St_Get2D_X(0), 8);
  ASSERT_EQ(St_Get2D_Y(0), 9);
  Listen();
  ASSERT_TRUE(Examine());
  Step(PAD_CIRCLE);
  Step();
  ASSERT_TRUE(Until([] { return searchProcessName("M_DngItemUseDraw") != nullptr; }, 60));
  // The event items' palette opens on the second item; LEFT moves to the carved key, CIRCLE chooses
  // it and CIRCLE again gives it to the statue.
  ASSERT_TRUE(Until([] { return searchProcessName("M_EvItemWin") != nullptr; }, 120));
  for (int i = 0; i < 40; ++i) Step();
  Step(PAD_LEFT);
  for (int i = 0; i < 20; ++i) Step();
  Step(PAD_CIRCLE);
  ASSERT_TRUE(Until([] { return searchProcessName("M_DngItemUseDraw") == nullptr; }, 120));
  for (int i = 0; i < 30; ++i) Step();
  EXPECT_EQ(St_GetDir(0), 1) << "the player stands still while examining";
  Step(PAD_CIRCLE);
  ASSERT_TRUE(Closed());
  // The statue's event: a message answered, the memo of page 3 got (CROSS leaves its popup), the
  // visit counted.
  ASSERT_TRUE(Until([] { return Y_AdvEffectScriptStat() == 4 && searchProcessName("M_PDA_MemoGetProc") == nullptr; }, 30));
  for (int i = 0; i < 100 && !searchProcessName("M_PDA_MemoGetProc"); i += 10) {
    Step(PAD_CIRCLE);
    for (int k = 0; k < 9; ++k) Step();
  }
  ASSERT_NE(searchProcessName("M_PDA_MemoGetProc"), nullptr);
  for (int i = 0; i < 60; ++i) Step();
  Step(PAD_CIRCLE);
  for (int i = 0; i < 200; ++i) Step();
  Step(PAD_CROSS);
  ASSERT_TRUE(Until([] { return searchProcessName("M_PDA_MemoGetProc") == nullptr; }, 100));
  // Then the statue's own scene (adv/DG/DG62_00), read through with CIRCLE to its end.
  ASSERT_TRUE(Until([] { return searchProcessName("adv scenario proc") != nullptr; }, 100));
  EXPECT_EQ(GetGameCounter(10), 1);
  int pages = 0;
  ASSERT_TRUE(Until([&] {
    Step(++pages % 8 == 0 ? PAD_CIRCLE : 0);
    return searchProcessName("adv scenario proc") == nullptr;
  }, 900));
  ASSERT_TRUE(Until([] { return Y_AdvEffectScriptStat() != 4; }, 100));
  Heard();
  EXPECT_EQ(GetGameCounter(10), 1);
  EXPECT_EQ(Records(), (std::vector<Words>{{7, 12, 1, 0, 0, 0, 0, 0 | 0 << 16}}))
      << "the event item 0 (the carved key) used on the statue";
  EXPECT_EQ(ChkGameFlag(2101, "test", __LINE__), 1) << "the carved key given";
  EXPECT_EQ(count(out, "*  major id = 12(dec)"), 1u) << out;
  Quiet();
  // South and west to the block at (5, 6), pushed a cell north.
  Face(2);
  Walk(1);
  Face(1);
  Walk(3);
  Face(0);
  Walk(3);
  ASSERT_EQ(St_Get2D_X(0), 5);
  ASSERT_EQ(St_Get2D_Y(0), 7);
  const u16 block = u16(k_dffGetCBuffId(k_searchDngObject(10, 2, 0)->first));
  Listen();
  ASSERT_TRUE(Examine());
  Step(PAD_CIRCLE);
  Step();
  Step(PAD_UP);
  const bool pushSound = Sounding(150);
  for (int i = 0; i < 70; ++i) Step();
  EXPECT_EQ(St_Get2D_Y(block), 5) << "pushed a cell north";
  Step(PAD_CROSS);
  ASSERT_TRUE(Closed());
  Heard();
  EXPECT_TRUE(pushSound);
  EXPECT_EQ(Records(), (std::vector<Words>{{5, 10, 2, 0, 0}})) << "pushed from facing 0";
  EXPECT_EQ(count(out, "*  major id = 10(dec)"), 1u) << out;
  EXPECT_EQ(count(out, "*  minor id = 2(dec)"), 1u);
  EXPECT_LT(out.find("start move object.\n"), out.find("finish move object.\n"));
  EXPECT_EQ(count(out, "start move object.\n"), 1u);
  Quiet();
  // Along row 6 and up column 2 to the lever at (2, 2): two steps down unlock the door.
  Face(0);
  Walk(1);
  Face(1);
  Walk(3);
  Face(0);
  Walk(3);
  ASSERT_EQ(St_Get2D_X(0), 2);
  ASSERT_EQ(St_Get2D_Y(0), 3);
  const u16 lever = u16(k_dffGetCBuffId(k_searchDngObject(11, 1, 0)->first));
  // The area's doors are numbered from 1000 as it places them.
  DngObjEntry* doorEntry = k_searchDngObject(1, 1000, wk()->worldSlot);
  ASSERT_NE(doorEntry, nullptr) << "the door to area 63";
  ProcessRecord* doorModel = doorEntry->first;
  const u16 door = u16(k_dffGetCBuffId(doorModel));
  EXPECT_EQ(St_GetInfoId(door), 1005) << "held shut";
  EXPECT_EQ(St_GetLockStat(door), 32u);
  const s32 freeCamera[2] = {D_UPSTAT_FreeCameraCalls(0), D_UPSTAT_FreeCameraCalls(1)};
  Listen();
  ASSERT_TRUE(Examine());
  Step(PAD_CIRCLE);
  Step();
  // Each step waits for the handle's pull (half a second) to end.
  for (s32 k = 1; k <= 2; ++k) {
    Step(PAD_DOWN);
    EXPECT_TRUE(Sounding(125)) << k;
    for (int i = 0; i < 40; ++i) Step();
    EXPECT_EQ(St_GetSwitchPos(lever), k);
  }
  Step(PAD_CROSS);
  ASSERT_TRUE(Closed());
  EXPECT_EQ(St_GetInfoId(door), 1003) << "unlocked";
  EXPECT_EQ(St_GetLockStat(door), 0u);
  // The lever's second position: the door unlocked and looked at with the event camera, the free
  // camera held meanwhile, and back.
  // SET_CAMERA 1 takes the camera off the player, turned as event camera 1, and holds the
  // free-camera claim; MOV_CAMERA 2 carries it to event camera 2's place; SET_CAMERA 0 gives it back.
  RwFrame* cf = RwCameraGetFrame(CameraA);
  ASSERT_NE(cf, nullptr);
  bool onFirst = false, atSecond = false, heldWhileFree = true;
  ASSERT_TRUE(Until([&] {
    const RwMatrix* m = RwFrameGetMatrix(cf);
    if (!RwFrameGetParent(cf)) {
      heldWhileFree &= k_negoGetActiveCounter(wk()->nego, NEGO_CAMERA) >= 1 || !onFirst;
      const RwMatrix& c1 = dungeonEventCamera[1];
      if (m->at.x == c1.at.x && m->at.y == c1.at.y && m->at.z == c1.at.z && m->right.x == c1.right.x &&
          m->right.z == c1.right.z)
        onFirst = true;
      const RwV3d& c2 = dungeonEventCamera[2].pos;
      if (onFirst && std::fabs(m->pos.x - c2.x) < 1e-4f && std::fabs(m->pos.y - c2.y) < 1e-4f &&
          std::fabs(m->pos.z - c2.z) < 1e-4f)
        atSecond = true;
    }
    return Y_AdvEffectScriptStat() != 4;
  }, 400));
  EXPECT_TRUE(onFirst);
  EXPECT_TRUE(atSecond);
  EXPECT_TRUE(heldWhileFree) << "negotiator mode 2 claimed while the camera is off the player";
  EXPECT_EQ(RwFrameGetParent(cf), k_cameraGetSecondFrame(wk()->cameraCtl)) << "back on the player";
  Step();
  EXPECT_EQ(k_negoGetActiveCounter(wk()->nego, NEGO_CAMERA), 0);
  EXPECT_EQ(k_negoGetActive(wk()->nego), NEGO_NORMAL);
  Heard();
  EXPECT_EQ(Records(), (std::vector<Words>{{4, 11, 1, 0, 0, 1, 0}, {4, 11, 1, 0, 0, 2, 1}}));
  EXPECT_EQ(count(out, "position 1\n"), 1u) << out;
  EXPECT_EQ(count(out, "position 2\n"), 1u);
  EXPECT_LT(out.find("position 2\n"), out.find("start free camera.\n"));
  EXPECT_LT(out.find("start free camera.\n"), out.find("finish free camera.\n"));
  EXPECT_EQ(D_UPSTAT_FreeCameraCalls(0) - freeCamera[0], 1) << "one bracket around the look at the door";
  EXPECT_EQ(D_UPSTAT_FreeCameraCalls(1) - freeCamera[1], 1);
  Quiet();
  // Up column 3 and along row 1 to the door at (6, 0), opened into area 63.
  Face(3);
  Walk(1);
  Face(0);
  Walk(2);
  Face(3);
  Walk(3);
  Face(0);
  ASSERT_EQ(St_Get2D_X(0), 6);
  ASSERT_EQ(St_Get2D_Y(0), 1);
  Listen();
  ASSERT_TRUE(Examine());
  // Area 63 is not among the maps whose doors pause: the door opens the frame after the circle's.
  Step(PAD_CIRCLE);
  int frames = 1;
  for (; wk()->waitProc != doorModel && frames < 30; ++frames) Step();
  const s32 reading = k_getAreaReadStatus(wk()->areaCtl);
  ASSERT_TRUE(Closed());
  Heard();
  EXPECT_EQ(frames, 2);
  EXPECT_EQ(reading, 1) << "the area behind the door asked for with it";
  EXPECT_EQ(Records(), (std::vector<Words>{{2, 1, 1000}}));
  Quiet();
  ASSERT_TRUE(Until([&] { return k_getAreaReadStatus(wk()->areaCtl) == 1; }, 100));
  ASSERT_TRUE(Until([&] { return k_getAreaReadStatus(wk()->areaCtl) == 0; }, 900));
  EXPECT_EQ(St_GetGlobalMapId(0), 63);
  EXPECT_EQ(St_Get2D_X(0), 3) << "in front of area 63's door (3, 6)";
  EXPECT_EQ(St_Get2D_Y(0), 5);
  // Area 63's set-up starts its battle; SELECT ends three of the hero's turns and the battle is ended. The
  // enemy and the trap strike in their turns: the hero gets HP enough for them (the HUD keeps the
  // maximum at 10 x (HP parameter + level - 1)).
  St_SetParamHp(ST_PC_ID, 200);
  St_SetHp(0, 2000);
  ASSERT_TRUE(Until([] { return D_BTLCTL_RunningBattle() == 1; }, 300));
  const s32 turns = GetGameCounter(11);
  ASSERT_TRUE(EndTheBattleAfterTurns());
  EXPECT_GT(GetGameCounter(11), turns) << "area 63 counts the hero's turn ends";
  ASSERT_TRUE(Until([&] { return k_negoGetActive(wk()->nego) == NEGO_NORMAL; }, 300));
  // The enemy, defeated, goes with the targets' sweep, which runs the area's script once more: no
  // enemy left, so it says DNG_END 0 and the visit ends by itself.
  BtlTarget* enemy = D_BTLCTL_SearchTarget(1);
  ASSERT_NE(enemy, nullptr);
  EXPECT_EQ(k_dngeonGetStatus(), 0u);
  enemy->flags |= BTLTRG_REMOVE;
  ASSERT_TRUE(Until([&] { return k_dngeonGetStatus() != 0; }, 100));
  EXPECT_EQ(k_dngeonGetStatus(), u32(DNG_LEAVE_SCHOOL)) << "DNG_END 0 asks for leave bit 1";
  EXPECT_EQ(D_BTLCTL_ExistEnemy(), 0);
  ASSERT_TRUE(Until([&] { return !existProcess(main); }, 200));
  EXPECT_EQ(H_NEXT_GAME_MODE, 7) << "on map 63, not the episode's end room";
  for (int i = 0; i < 4; ++i) Step();
  EXPECT_EQ(k_existDungeon(), 0);
  EXPECT_LE(gnAllocSize, before) << "nothing of the visit is left";
}

}  // namespace
