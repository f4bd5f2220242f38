// A dungeon visit on the sample disc: the main process's states, the area reader, leaving and the
// teardown.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "adventure/h_fade.h"
#include "battle/d_btlctl.h"
#include "battle/d_btltrg.h"
#include "battle/d_btlwk.h"
#include "battle/pending.h"
#include "core/h_snd.h"
#include "core/memory.h"
#include "ui2d/h_blbrd.h"
#include "core/vost.h"
#include "core/hh_pad.h"
#include "engine/core/rwcamera.h"
#include "engine/core/rwframe.h"
#include "engine/plugins/rprandom.h"
#include "core/vostharness.h"
#include "dungeon/k_area.h"
#include "dungeon/k_dffctl.h"
#include "dungeon/k_dngmain.h"
#include "dungeon/k_dngobj.h"
#include "dungeon/k_dngwk.h"
#include "dungeon/k_fade3d.h"
#include "dungeon/k_frame.h"
#include "dungeon/k_spline.h"
#include "dungeon/k_hit2d.h"
#include "dungeon/k_nego.h"
#include "dungeon/pending.h"
#include "scripts/y_effscript.h"
#include "pad_steps.h"
#include "visit_fixture.h"
#include "state/h_gmseq.h"
#include "state/vost_dat.h"

namespace {

TEST_F(VisitTest, EntryLeaveAndTeardown) {
  const u32 before = gnAllocSize;
  ProcessRecord* main = k_createDungeonMain(nullptr, 62, 0, 3, 8, 0);
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(k_existDungeon(), 1);
  EXPECT_EQ(k_negoGetActive(wk()->nego), NEGO_FREEZE) << "the visit starts frozen";
  ASSERT_TRUE(ToState(main, 3)) << "state " << k_dungeonMainState(main) << " se " << H_SeReadCb[3].state << " blbrd "
                                << H_ChkSetupEndBlbrd(2) << " read " << k_getAreaReadStatus(wk()->areaCtl) << " area "
                                << k_areaReadState(wk()->areaCtl);
  EXPECT_EQ(St_GetGlobalMapId(0), 62);
  ASSERT_NE(wk()->hit2d, nullptr);
  EXPECT_EQ(wk()->hit2d->mapId, 62);
  EXPECT_NE(World[activeWorldIdx], nullptr);
  EXPECT_NE(Collision[activeWorldIdx], nullptr);
  EXPECT_EQ(wk()->fogLevel, 1);
  EXPECT_EQ(ChkGameFlag(2146 + 62, "test", __LINE__), 1);
  EXPECT_EQ(St_GetLocalMapId(0), 0);
  EXPECT_EQ(St_Get2D_X(0), 3);
  EXPECT_EQ(St_Get2D_Y(0), 8);
  EXPECT_EQ(D_BTLCTL_GetCtlWork()->hero->x, 3) << "the battle keeps the hero's cell";
  EXPECT_EQ(k_negoGetActive(wk()->nego), NEGO_FREEZE) << "one freeze is the main process's";
  ASSERT_TRUE(ToState(main, 8));
  EXPECT_EQ(k_negoGetActive(wk()->nego), NEGO_NORMAL);
  // The area's models: the scenery, the door to 63 and the block, each bound to an entity; the
  // set-up script's box, lever, second block and statue.
  const s32 slot = activeWorldIdx;
  EXPECT_EQ(wk()->packNum[slot], 1);
  EXPECT_EQ(wk()->doorNum[slot], 1);
  EXPECT_EQ(wk()->objectNum[slot], 5);
  for (auto [model, user] : {std::pair{104, 1}, {11, 1}, {10, 2}, {12, 1}}) {
    const DngObjEntry* o = k_searchDngObject(model, user, 0);
    ASSERT_NE(o, nullptr) << model;
    EXPECT_EQ(k_dffCheckReadEnd(o->first), 1) << model;
  }
  EXPECT_EQ(St_GetInfoId(u16(k_dffGetCBuffId(k_searchDngObject(104, 1, 0)->first))), 1000) << "locked";
  ASSERT_NE(wk()->door[slot][0].first, nullptr);
  EXPECT_NE(wk()->door[slot][0].second, nullptr) << "drh001 is in the pack";
  EXPECT_EQ(k_dffCheckReadEnd(wk()->object[slot][0].first), 1);
  EXPECT_EQ(k_searchDngObjectImpass(0, 3, 7, 0), 1) << "the block stands on its cell";
  EXPECT_EQ(k_searchDngObjectImpass(0, 3, 6, 0), 0);
  const s32 door = k_dffGetCBuffId(wk()->door[slot][0].first);
  ASSERT_GE(door, 13);
  EXPECT_EQ(St_GetObjectId(u16(door)), DNG_OBJID_DOOR);
  // A door's info (1003), held shut by the set-up's lock until area 62's lever opens it.
  EXPECT_EQ(St_GetInfoId(u16(door)), 1005);
  EXPECT_EQ(St_GetLockStat(u16(door)), 32u);
  EXPECT_EQ(St_Get2D_X(u16(door)), 6);
  EXPECT_EQ(St_Get2D_Y(u16(door)), 0);
  // The HUD pieces: hidden once the area is in, then shown 11 frames apart.
  std::vector<Watched> calls = watched;
  std::stable_sort(calls.begin(), calls.end(), [](const Watched& a, const Watched& b) { return a.frame < b.frame; });
  std::vector<std::pair<std::string, u32>> shown;
  s32 hidden = 0;
  for (const Watched& c : calls) {
    if (!c.value) ++hidden;
    else if (hidden) shown.push_back({c.piece, c.frame});  // the buddy panel's flag at its start comes first
  }
  EXPECT_EQ(hidden, 4) << "the voice meter starts hidden by itself";
  ASSERT_EQ(shown.size(), 5u);
  const char* order[] = {"H_RadarDraw", "H_BtlVitalDraw", "H_TalkBuddyTask", "H_VoiceDraw", "H_CmdIconDraw"};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(shown[i].first, order[i]);
    if (i) {
      EXPECT_EQ(shown[i].second - shown[i - 1].second, 11u) << order[i];
    }
  }

  // A direct area change: at least 5 + 7 idle frames between its start and its end.
  ASSERT_EQ(k_reqAreaRead_(wk()->areaCtl, 63, 0, 1, 3, 1), 1);
  EXPECT_EQ(k_reqAreaRead_(wk()->areaCtl, 63, 0, 1, 3, 1), 0) << "a read is pending";
  u16 m = 0, l = 0, x = 0, y = 0;
  k_getAreaReadRequest(wk()->areaCtl, &m, &l, &x, &y);
  EXPECT_EQ(m, 63);
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, 3);
  int frames = 0;
  ASSERT_TRUE(Until([&] { return ++frames, k_getAreaReadStatus(wk()->areaCtl) == 0; }, 600)) << "area state " << k_areaReadState(wk()->areaCtl) << " stat " << int(Y_AdvEffectScriptStat()) << " sys " << D_BTLCTL_SystemSync() << " run " << D_BTLCTL_RunningBattle() << " at [" << (EffType && EffType->stmtStart ? std::string(EffType->stmtStart).substr(0, 40) : std::string("-")) << "] num " << (EffType ? EffType->number : -1);
  EXPECT_GE(frames, 12);
  k_getAreaReadRequest(wk()->areaCtl, &m, &l, &x, &y);
  EXPECT_EQ(m, 0xFFFF);
  EXPECT_EQ(St_GetGlobalMapId(0), 63);
  EXPECT_EQ(wk()->hit2d->mapId, 63);
  EXPECT_EQ(ChkGameFlag(2146 + 63, "test", __LINE__), 1);
  EXPECT_EQ(wk()->ambientSe, 163);
  EXPECT_EQ(wk()->wallNum[activeWorldIdx], 2) << "the breakable wall's two models";
  EXPECT_EQ(wk()->doorNum[activeWorldIdx], 1);
  // Its set-up placed the enemy and the trap and asked for the battle, which begins now.
  ASSERT_TRUE(Until([] { return D_BTLCTL_RunningBattle() == 1; }, 300));
  EXPECT_EQ(k_negoGetActive(wk()->nego), NEGO_BATTLE);
  EXPECT_EQ(ChkGameFlag(2000, "test", __LINE__), 1);
  ASSERT_NE(D_BTLCTL_SearchTarget(1), nullptr);
  EXPECT_EQ(D_BTLCTL_SearchTarget(1)->type, BTLTRG_ENEMY);
  ASSERT_NE(D_BTLCTL_SearchTarget(2), nullptr);
  EXPECT_EQ(D_BTLCTL_SearchTarget(2)->type, BTLTRG_TRAP);
  D_BTLCTL_EndBattle();
  ASSERT_TRUE(Until([&] { return k_negoGetActive(wk()->nego) == NEGO_NORMAL; }, 300));
  EXPECT_EQ(ChkGameFlag(2000, "test", __LINE__), 0);

  SetGameFlag(760, "test", __LINE__);
  SetGameFlag(4000, "test", __LINE__);
  k_dngeonSetStatus(DNG_LEAVE_SCHOOL);
  ASSERT_TRUE(Until([&] { return !existProcess(main); }, 200));
  EXPECT_EQ(H_NEXT_GAME_MODE, 7);
  for (int i = 0; i < 4; ++i) Step();
  EXPECT_EQ(k_existDungeon(), 0);
  EXPECT_EQ(searchProcessName("dungeon area CTL"), nullptr);
  EXPECT_EQ(searchProcessName("frame controler"), nullptr);
  EXPECT_EQ(ChkGameFlag(760, "test", __LINE__), 0);
  EXPECT_EQ(ChkGameFlag(4000, "test", __LINE__), 0);
  EXPECT_EQ(St_GetGlobalMapId(0), 0);
  const DngWk zero{};
  EXPECT_EQ(std::memcmp(static_cast<const void*>(wk()), static_cast<const void*>(&zero), sizeof zero), 0);
  EXPECT_LE(gnAllocSize, before) << "nothing of the visit is left";
}

TEST_F(VisitTest, OddDayEntryWalksToTheEpisodesEndRoom) {
  ProcessRecord* main = k_createDungeonMain(nullptr, 1, 2, 16, 5, 0);
  ASSERT_TRUE(ToState(main, 8, 3000));
  ASSERT_EQ(St_GetGlobalMapId(0), 1);
  EXPECT_EQ(St_GetLocalMapId(0), 2);
  EXPECT_EQ(St_Get2D_X(0), 16);
  EXPECT_EQ(St_Get2D_Y(0), 5);
  // The exit is at (18, 2): three cells north, two east.
  Face(0);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(Act(PAD_UP));
  EXPECT_EQ(St_Get2D_Y(0), 2);
  ASSERT_TRUE(Act(PAD_RIGHT));
  EXPECT_EQ(St_GetDir(0), 3);
  ASSERT_TRUE(Act(PAD_UP));
  Step(PAD_UP);
  ASSERT_TRUE(Until([&] { return St_GetGlobalMapId(0) == 65 && !k_getAreaReadStatus(wk()->areaCtl); }, 600));
  EXPECT_EQ(ChkGameFlag(2146 + 65, "test", __LINE__), 1);
  // The end room's event script ends the visit on arrival (DNG_END 0).
  ASSERT_TRUE(Until([&] { return !existProcess(main); }, 300));
  EXPECT_EQ(H_NEXT_GAME_MODE, 11);
}

TEST(DungeonRooms, EnemyFreeRooms) {
  EXPECT_EQ(searchEnemyFreeRoom(15, 14), 1);
  EXPECT_EQ(searchEnemyFreeRoom(14, 15), 0);
  EXPECT_EQ(searchEnemyFreeRoom(3, 1), 1) << "any map to map 1";
  EXPECT_EQ(searchEnemyFreeRoom(127, 128), 1) << "the last pair names map 128";
  EXPECT_EQ(searchEnemyFreeRoom(-1, -1), 0);
}

}  // namespace

namespace {

TEST_F(VisitTest, AnAreaWithoutAHitMapEndsTheVisit) {
  testing::internal::CaptureStderr();
  ProcessRecord* main = k_createDungeonMain(nullptr, 99, 0, 1, 1, 0);
  ASSERT_TRUE(Until([&] { return !existProcess(main); }, 1500));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("vost: dungeon: 3D/DUNGEON/PACK/DNG099.BIN: DHIT099.BIN: not in the pack"), std::string::npos);
  EXPECT_EQ(H_NEXT_GAME_MODE, 7) << "as a leave back to the school";
  for (int i = 0; i < 4; ++i) Step();
  EXPECT_EQ(k_existDungeon(), 0);
  EXPECT_EQ(k_getDngWk()->hit2d, nullptr);
}

}  // namespace

namespace {

// The afternoon's visit of day 0 started by the game sequence from a new game, walked by the pad:
// the entry ride, the HUD brought in and the 3D fade, turns, steps, a drop into the cellar and the
// ladder back up, the link to the east wing, its passage, the exit to area 63 and back, and the end of
// the visit back to the sequence.
TEST_F(SequenceVisitTest, TheAfternoonVisitWalkedByThePad) {
  RpRandomSeed(7);
  ASSERT_TRUE(NewGameTo(GM_DUNGEON2, 0));
  const u32 before = gnAllocSize;
  ProcessRecord* main = Dispatched();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(H_EXEC_GAME_MODE, GM_DUNGEON2);
  EXPECT_EQ(main->parent, H_GAME_SEQ_ID);
  EXPECT_EQ(seq()->mode, main);
  // The entry, frame by frame: the negotiator's mode, the 3D fade, the ride along the path and the
  // HUD pieces with the sound after them.
  std::vector<s32> modes;
  std::vector<s32> alphas;
  std::vector<f32> ride;  // per frame of the run: the 120ths of the path where the frame stands, -1 for none
  u32 runFrom = 0, sound148 = 0;
  ASSERT_TRUE(Until(
      [&] {
        Watch();
        const u32 frame = u32(vostGameTickCount) - 1;
        const s32 mode = wk()->nego ? s32(k_negoGetActive(wk()->nego)) : -1;
        if (mode >= 0 && (modes.empty() || modes.back() != mode)) modes.push_back(mode);
        if (ProcessRecord* fade = searchProcessName("fade draw")) alphas.push_back(fade3dLevel(fade));
        for (const SeVoice& v : H_SeVoice)
          if (!sound148 && v.active && v.number == 148) sound148 = frame;
        if (ProcessRecord* s = wk()->splineCtl; s && k_splineCheckReadEnd(s) == 1) {
          const bool run = k_splineGetStatus(s) & SPLINE_ST_RUN;
          if (run && !runFrom) runFrom = frame;
          if (runFrom && ride.size() < 125) {
            const RwV3d p = RwFrameGetMatrix(k_splineGetWork(s)->pathFrame)->pos;
            f32 match = -1.0f;
            for (int k = 0; k <= 120 && match < 0; ++k) {
              RwV3d want{};
              k_splineGetPointV3d(&want, s, f32(k) / 120.0f);
              if (want.x == p.x && want.y == p.y && want.z == p.z) match = f32(k);
            }
            ride.push_back(match);
          }
        }
        return existProcess(main) && k_dungeonMainState(main) >= 8;
      },
      3000));
  EXPECT_EQ(k_negoGetActive(wk()->nego), NEGO_NORMAL);
  EXPECT_EQ(modes, (std::vector<s32>{NEGO_FREEZE, NEGO_NORMAL})) << "frozen, then normal";
  // The ride: 120 frames, frame k of the run at (k - 2) / 120 of the path.
  ASSERT_GE(ride.size(), 121u);
  for (size_t k = 1; k <= 121; ++k) {
    const f32 want = k <= 2 ? 0.0f : k == 121 ? 120.0f : f32(k - 2);
    EXPECT_EQ(ride[k - 1], want) << "ride frame " << k;
  }
  // The HUD pieces shown 11 frames apart, sound 148 a frame after the last.
  std::vector<Watched> calls = watched;
  std::stable_sort(calls.begin(), calls.end(), [](const Watched& a, const Watched& b) { return a.frame < b.frame; });
  std::vector<std::pair<std::string, u32>> shown;
  s32 hidden = 0;
  for (const Watched& c : calls) {
    if (!c.value) ++hidden;
    else if (hidden) shown.push_back({c.piece, c.frame});
  }
  ASSERT_EQ(shown.size(), 5u);
  const char* order[] = {"H_RadarDraw", "H_BtlVitalDraw", "H_TalkBuddyTask", "H_VoiceDraw", "H_CmdIconDraw"};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(shown[i].first, order[i]);
    if (i) {
      EXPECT_EQ(shown[i].second - shown[i - 1].second, 11u) << order[i];
    }
  }
  EXPECT_EQ(sound148, shown[4].second + 1);
  // The 3D fade: black from the visit's second frame, then clear over 120 frames, by equal shares.
  ASSERT_GT(alphas.size(), 2u);
  EXPECT_EQ(alphas[1], 255);
  EXPECT_EQ(alphas.back(), 0);
  const auto first = std::find_if(alphas.begin() + 1, alphas.end(), [](s32 a) { return a < 255; });
  const size_t from = size_t(first - alphas.begin());
  const size_t to = size_t(std::find(alphas.begin() + 1, alphas.end(), 0) - alphas.begin());
  EXPECT_EQ(to - from + 1, 120u) << "frames of the fade in";
  for (size_t i = from; i <= to && i < alphas.size(); ++i)
    EXPECT_NEAR(alphas[i], 255.0 * f64(to - i) / 120.0, 1.0) << i;
  EXPECT_EQ(St_Get2D_X(0), 3);
  EXPECT_EQ(St_Get2D_Y(0), 8);
  EXPECT_EQ(St_GetDir(0), 0) << "the ride ends facing north";
  const s32 hp = St_GetHp(0);
  FrameCtrl* f = k_frameGetCtrl(wk()->frameCtl);
  ASSERT_NE(f, nullptr);
  auto pos = [&] {
    RwV3d p{};
    k_frameGetTrans(wk()->frameCtl, &p);
    return p;
  };

  // Four left turns in a row.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(Act(PAD_LEFT));
  EXPECT_EQ(k_frameGetKeyAction(wk()->frameCtl), 128u);
  EXPECT_EQ(St_GetDir(0), 0);
  // A side-step to the right with R2.
  ASSERT_TRUE(Act(PAD_R2 | PAD_RIGHT));
  EXPECT_EQ(St_Get2D_X(0), 4);
  EXPECT_EQ(k_frameGetKeyAction(wk()->frameCtl), 1u) << "a side-step while facing 0";
  // Three steps north, 22 frames and 2.0 units each.
  for (int i = 0; i < 3; ++i) {
    const RwV3d from = pos();
    f32 last = from.z;
    int frames = 0;
    Step(PAD_UP);
    ASSERT_TRUE(Until(
        [&] {
          if (pos().z != last) ++frames;
          last = pos().z;
          return f->state == 3 && f->commandNum == 0;
        },
        200));
    EXPECT_EQ(frames, 22) << "step " << i;
    EXPECT_NEAR(from.z - pos().z, 2.0f, 1e-3f);
    EXPECT_NEAR(pos().x, from.x, 1e-3f);
  }
  EXPECT_EQ(St_Get2D_Y(0), 5);
  // A fast step with CROSS held, east.
  ASSERT_TRUE(Act(PAD_RIGHT));
  EXPECT_EQ(St_GetDir(0), 3);
  {
    const RwV3d from = pos();
    f32 last = from.x;
    int frames = 0;
    Step(PAD_CROSS | PAD_UP);
    ASSERT_TRUE(Until(
        [&] {
          if (pos().x != last) ++frames;
          last = pos().x;
          return f->state == 3 && f->commandNum == 0;
        },
        200));
    EXPECT_EQ(frames, 11) << "a fast step";
    EXPECT_NEAR(pos().x - from.x, 2.0f, 1e-3f);
  }
  EXPECT_EQ(St_Get2D_X(0), 5);
  EXPECT_EQ(k_frameGetKeyAction(wk()->frameCtl), 16u);
  // Up to the drop cell at (8, 4), and down into the cellar: a fall of 2.0 does no damage.
  Face(0);
  ASSERT_TRUE(Act(PAD_UP));
  ASSERT_TRUE(Act(PAD_RIGHT));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(Act(PAD_UP));
  ASSERT_TRUE(Until([&] { return St_GetLocalMapId(0) == 1 && !(f->status & FRAME_FALL_EXPECTED); }, 300));
  EXPECT_EQ(St_Get2D_X(0), 3);
  EXPECT_EQ(St_Get2D_Y(0), 2);
  EXPECT_NEAR(pos().y, -2.0f + 0.8f, 0.02f);
  EXPECT_EQ(St_GetHp(0), hp) << "no damage below 5";
  ASSERT_TRUE(Until([&] { return f->state == 3; }, 100));
  // The ladder at (0, 1) leads back up to the hall's (5, 3).
  Face(0);
  ASSERT_TRUE(Act(PAD_UP));
  Face(1);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(Act(PAD_UP));
  EXPECT_EQ(St_Get2D_X(0), 0);
  ASSERT_TRUE(Act(PAD_UP));  // mounts: a climb up is queued in its place
  ASSERT_TRUE(Until([&] { return f->state == 3 && f->commandNum == 0; }, 200));
  EXPECT_EQ(St_GetLocalMapId(0), 0) << "at the top of the ladder";
  EXPECT_EQ(St_Get2D_X(0), 5);
  EXPECT_EQ(St_Get2D_Y(0), 3);
  EXPECT_NEAR(pos().y, 0.8f, 0.02f);
  EXPECT_EQ(f->status & FRAME_CLIMBING, 0u);
  ASSERT_TRUE(Act(PAD_UP));  // off the ladder, west
  EXPECT_EQ(St_Get2D_X(0), 4);
  EXPECT_NE(f->status & FRAME_GRAVITY, 0u);
  // Back onto its head facing east: the climb down follows by itself, then up again.
  ASSERT_TRUE(Act(PAD_DOWN));
  EXPECT_EQ(St_GetDir(0), 3);
  ASSERT_TRUE(Act(PAD_UP));
  ASSERT_TRUE(Until([&] { return f->state == 3 && f->commandNum == 0; }, 200));
  EXPECT_EQ(St_GetLocalMapId(0), 1) << "at the ladder's foot";
  EXPECT_EQ(St_Get2D_X(0), 0);
  EXPECT_EQ(St_Get2D_Y(0), 1);
  EXPECT_NEAR(pos().y, -2.0f + 0.8f, 0.02f);
  ASSERT_TRUE(Act(PAD_DOWN));
  ASSERT_TRUE(Act(PAD_UP));
  ASSERT_TRUE(Until([&] { return f->state == 3 && f->commandNum == 0; }, 200));
  EXPECT_EQ(St_GetLocalMapId(0), 0);
  EXPECT_EQ(St_Get2D_X(0), 5);
  ASSERT_TRUE(Act(PAD_UP));
  EXPECT_EQ(St_Get2D_X(0), 4);
  // South to row 5, then east over the link into the east wing.
  ASSERT_TRUE(Act(PAD_LEFT));
  ASSERT_TRUE(Act(PAD_UP));
  ASSERT_TRUE(Act(PAD_UP));
  ASSERT_TRUE(Act(PAD_LEFT));
  EXPECT_EQ(St_GetDir(0), 3);
  for (int i = 0; i < 7; ++i) ASSERT_TRUE(Act(PAD_UP));
  EXPECT_EQ(St_GetLocalMapId(0), 2) << "the link cell stands for the wing's first cell";
  EXPECT_EQ(St_Get2D_X(0), 0);
  EXPECT_EQ(St_Get2D_Y(0), 3);
  // Into the passage: the camera goes down to -1.3 over 15 frames before the step.
  RwFrame* camera = RwCameraGetFrame(CameraA);
  ASSERT_NE(camera, nullptr);
  Step(PAD_UP);
  int frames = 0;
  ASSERT_TRUE(Until([&] { return ++frames, RwFrameGetMatrix(camera)->pos.y <= -1.3f + 1e-4f; }, 60));
  EXPECT_EQ(frames, 16) << "the press, then down on the turn-down's 15th frame";
  ASSERT_TRUE(Until([&] { return f->state == 3 && f->commandNum == 0; }, 200));
  EXPECT_EQ(St_Get2D_X(0), 1);
  ASSERT_TRUE(Act(PAD_LEFT));
  EXPECT_EQ(St_GetDir(0), 3) << "no turn inside a passage";
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(Act(PAD_UP));
  EXPECT_EQ(St_Get2D_X(0), 5);
  EXPECT_NEAR(RwFrameGetMatrix(camera)->pos.y, 0.0f, 1e-4f) << "back up after the passage";
  // The exit to area 63.
  Step(PAD_UP);
  ASSERT_TRUE(Until([&] { return k_getAreaReadStatus(wk()->areaCtl) == 1; }, 100));
  int idle = 0;
  ASSERT_TRUE(Until([&] { return ++idle, k_getAreaReadStatus(wk()->areaCtl) == 0; }, 900));
  EXPECT_GE(idle, 12);
  EXPECT_EQ(St_GetGlobalMapId(0), 63);
  EXPECT_EQ(St_Get2D_X(0), 1);
  EXPECT_EQ(St_Get2D_Y(0), 3);
  EXPECT_EQ(ChkGameFlag(2146 + 63, "test", __LINE__), 1);
  // Area 63 lies in the ruins' second area, whose music (22) plays on from area 62's.
  EXPECT_TRUE(H_SeVoice[0].active);
  EXPECT_EQ(H_SeVoice[0].number, 22);
  // The set-up's battle: SELECT ends three of the hero's turns, and the battle is ended.
  ASSERT_TRUE(Until([] { return D_BTLCTL_RunningBattle() == 1; }, 300));
  EXPECT_EQ(k_negoGetActive(wk()->nego), NEGO_BATTLE);
  SetGameCounter(11, 0);
  GiveTheHeroHp();
  ASSERT_TRUE(EndTheBattleAfterTurns());
  EXPECT_EQ(GetGameCounter(11), 3) << "three hero turns ended";
  ASSERT_TRUE(Until([&] { return k_negoGetActive(wk()->nego) == NEGO_NORMAL; }, 300));
  EXPECT_EQ(ChkGameFlag(2000, "test", __LINE__), 0);
  // And back through 63's exit at (0, 3).
  Face(1);
  Step(PAD_UP);
  ASSERT_TRUE(Until([&] { return St_GetGlobalMapId(0) == 62 && !k_getAreaReadStatus(wk()->areaCtl); }, 900));
  EXPECT_EQ(St_GetLocalMapId(0), 2);
  EXPECT_EQ(St_Get2D_X(0), 5);
  ASSERT_TRUE(Until([&] { return k_negoGetActive(wk()->nego) == NEGO_NORMAL; }, 300));

  for (u16 flag : {750, 775, 799, 3900, 4000, 4199}) SetGameFlag(flag, "test", __LINE__);
  k_dngeonSetStatus(DNG_LEAVE_SCHOOL);
  ASSERT_TRUE(Until([&] { return !existProcess(main); }, 200));
  EXPECT_EQ(H_NEXT_GAME_MODE, GM_DUNGEON_BACK);
  for (int i = 0; i < 4; ++i) Step();
  EXPECT_EQ(k_existDungeon(), 0);
  for (const char* name : {"frame controler", "dungeon pad proc", "dungeon event observer", "dungeon area CTL",
                           "camera controler", "DFF CTL", "3d negotiater", "spline CTL", "fade draw", "node",
                           "check camera free", "M_ObjDtlTrgProc"})
    EXPECT_EQ(searchProcessName(name), nullptr) << name;
  for (u16 flag = 750; flag <= 799; ++flag) ASSERT_EQ(ChkGameFlag(flag, "test", __LINE__), 0) << flag;
  for (u16 flag = 3900; flag <= 4199; ++flag) ASSERT_EQ(ChkGameFlag(flag, "test", __LINE__), 0) << flag;
  const DngWk zero{};
  EXPECT_EQ(std::memcmp(static_cast<const void*>(wk()), static_cast<const void*>(&zero), sizeof zero), 0);
  EXPECT_LE(gnAllocSize, before) << "nothing of the visit is left";
  // The sequence goes on to the way back from the dungeon.
  ASSERT_TRUE(Until([] { return H_EXEC_GAME_MODE == GM_DUNGEON_BACK; }, 60));
}

}  // namespace

namespace {

// The odd day's visit started by the game sequence: west from the entry over the raised step and
// down its ledge (a drop of 1.0 does no harm), then into the pit six units deep (the fall hurts, but
// leaves at least 1 HP), and out through the pit's exit to the episode's end room, whose script ends
// the visit: the sequence goes on to the episode's end.
TEST_F(SequenceVisitTest, TheOddDayVisitDropsOffALedgeAndIntoAPit) {
  RpRandomSeed(7);
  ASSERT_TRUE(NewGameTo(GM_DUNGEON, 1));
  ProcessRecord* main = Dispatched();
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(ToState(main, 8, 3000));
  ASSERT_EQ(St_GetGlobalMapId(0), 1);
  EXPECT_EQ(St_GetLocalMapId(0), 2);
  EXPECT_EQ(St_Get2D_X(0), 16);
  EXPECT_EQ(St_Get2D_Y(0), 5);
  FrameCtrl* f = k_frameGetCtrl(wk()->frameCtl);
  ASSERT_NE(f, nullptr);
  auto y = [&] {
    RwV3d p{};
    k_frameGetTrans(wk()->frameCtl, &p);
    return p.y;
  };
  const s32 hp = St_GetHp(0);
  ASSERT_GT(hp, 3);
  Face(1);
  ASSERT_TRUE(Act(PAD_UP));
  ASSERT_TRUE(Act(PAD_UP));
  EXPECT_EQ(St_Get2D_X(0), 14);
  EXPECT_NEAR(y(), 1.0f + 0.8f, 0.02f) << "up on the step";
  // Off the ledge: the drop keeps the frame's height until it is over.
  bool ledge = false;
  Step(PAD_UP);
  ASSERT_TRUE(Until(
      [&] {
        ledge |= (f->status & FRAME_LEDGE_DROP) != 0;
        return St_Get2D_X(0) == 13 && f->state == 3 && f->commandNum == 0;
      },
      300));
  EXPECT_TRUE(ledge);
  EXPECT_EQ(St_Get2D_X(0), 13);
  EXPECT_NEAR(y(), 0.8f, 0.02f);
  EXPECT_EQ(St_GetHp(0), hp) << "a drop below 5 does no harm";
  // Into the pit at (10, 5) with 3 HP left: 6 damage, and the hero keeps 1.
  ASSERT_TRUE(Act(PAD_UP));
  ASSERT_TRUE(Act(PAD_UP));
  EXPECT_EQ(St_Get2D_X(0), 11);
  St_SetHp(0, 3);
  Step(PAD_UP);
  ASSERT_TRUE(Until([&] { return St_GetLocalMapId(0) == 3 && !(f->status & FRAME_FALL_EXPECTED); }, 600));
  EXPECT_EQ(St_Get2D_X(0), 2);
  EXPECT_EQ(St_Get2D_Y(0), 1);
  EXPECT_NEAR(y(), -6.0f + 0.8f, 0.02f);
  EXPECT_EQ(St_GetHp(0), 1) << "never below 1";
  ASSERT_TRUE(Until([&] { return f->state == 3 && f->commandNum == 0; }, 100));
  // East along the pit to its exit.
  Face(3);
  ASSERT_TRUE(Act(PAD_UP));
  Step(PAD_UP);
  ASSERT_TRUE(Until([&] { return St_GetGlobalMapId(0) == 65 && !k_getAreaReadStatus(wk()->areaCtl); }, 900));
  EXPECT_EQ(ChkGameFlag(2146 + 65, "test", __LINE__), 1);
  ASSERT_TRUE(Until([&] { return !existProcess(main); }, 300));
  EXPECT_EQ(H_NEXT_GAME_MODE, GM_EPISODE_END);
  ASSERT_TRUE(Until([] { return H_EXEC_GAME_MODE == GM_EPISODE_END; }, 60));
}

}  // namespace
