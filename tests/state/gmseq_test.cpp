// The game sequence driven frame by frame through the main loop's frame step on the sample disc,
// with the title left at once, the day's scenes read through, and the screens left with the sample
// story's choices. The draw passes run as in
// the game: the billboard groups that the sequence waits for are loaded by the 2D layer's pass.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "adventure/h_fade.h"
#include "adventure/y_advscript.h"
#include "core/hh_pad.h"
#include "core/vost.h"
#include "core/vostharness.h"
#include "core/vostroot.h"
#include "core/vosttask.h"
#include "dungeon/k_area.h"
#include "dungeon/k_dngmain.h"
#include "dungeon/k_dngwk.h"
#include "dungeon/k_nego.h"
#include "engine/core/rwengine.h"
#include "engine/plugins/pending.h"
#include "platform/disc/disc.h"
#include "platform/dma/dma.h"
#include "platform/kernel/kernel.h"
#include "platform/pad/pad.h"
#include "state/h_gmseq.h"
#include "state/h_memcrd_draw.h"
#include "state/h_myroom.h"
#include "state/st_tbl.h"
#include "state/vost_dat.h"

namespace {

struct Dispatch {
  s64 frame;
  s16 day;
  s16 daypart;
  u16 mode;
  s32 power;  // the player's stored Power when the mode started
};

class GameSeq : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string disc = std::string(VOST_BINARY_DIR) + "/disc";
    ASSERT_TRUE(vostHarnessUp({.root = false, .disc = disc.c_str()}));
    // The fixed draw passes, as the root process builds them.
    init3dDrawTask(nullptr);
    for (ProcessRecord* (*make)() :
         {initRCameraPostSwapDrawBeginTask, initRCameraPostSwapDrawEndTask, initMCameraBeginTask,
          initMCameraPreEndTask, initMCameraEndTask, init3on2CameraBeginTask, init3on2CameraEndTask,
          initEtcCameraBeginTask, initEtcCameraDrawTask, initEtcCameraEndTask, initShowRasterTask})
      ASSERT_NE(make(), nullptr);
    RpRandomSeed(7);
    H_NEXT_GAME_MODE = H_EXEC_GAME_MODE = 0;
    H_GAME_CLEAR_FLG = H_GAME_MIROTA_FLG = 0;
    Init_StBuff();
    GetGeneralGameDataPtr()->day = 0;
    GetGeneralGameDataPtr()->daypart = 0;
    seq = startH_GameSeqDraw(nullptr);
    ASSERT_NE(seq, nullptr);
  }
  void TearDown() override {
    vost_task_reset();
    deleteVostWorld_idx(activeWorldIdx);
    // The game never takes the engine down; each test brings it up afresh.
    vostHarnessDown();
  }

  GmSeqWork* work() { return static_cast<GmSeqWork*>(getProcessData(H_GAME_SEQ_ID)); }

  // One scheduler frame; notes each dispatch (the frame in which the sequence leaves state 25) with
  // the day and day part in which the mode was started (the placeholder screens end in that frame).
  void frame() {
    // The title waits for a player; here it is left at once, with the choice the test set (a new
    // game unless it says otherwise).
    if (ProcessRecord* t = searchProcessName("M_TitleProc"); t && getProcessStat(t) != PROC_STATE_ENDING)
      killProcess(t);
    // So is the name entry of the introduction.
    if (ProcessRecord* n = searchProcessName("M_NameEntryProc"); n && getProcessStat(n) != PROC_STATE_ENDING)
      killProcess(n);
    // Free movement is left as the sample story's player leaves it: in the morning for the afternoon
    // script on even days and for the dungeon at global map 1 on odd days, in the afternoon for the room.
    if (ProcessRecord* f = searchProcessName("H_FreeMoveDraw"); f && getProcessStat(f) != PROC_STATE_ENDING) {
      const GeneralGameData* g = GetGeneralGameDataPtr();
      Set_AdvRayout();
      if (g->daypart != 0) H_SetNextGmSeq(GM_MY_ROOM);
      else H_SetNextGmSeq(g->day % 2 == 0 ? GM_AFTERNOON : GM_DUNGEON);
      killProcess(f);
    }
    // The room is left as the sample story's player leaves it: the intermission to the next episode;
    // the room to the mini-game on the first visit, to the next episode once the mini-game is back
    // (after its gains are taken).
    if (ProcessRecord* r = searchProcessName("H_MyRoomDraw"); r && getProcessStat(r) != PROC_STATE_ENDING) {
      bool next = static_cast<MyRoomWork*>(r->data)->intermission != 0 ||
                  (log.size() >= 2 && log[log.size() - 2].mode == GM_MINIGAME);
      char text[256];
      for (s32 i = 0; i < ST_RF_PARAMS; ++i)
        if (GetRF2VOSTpara(i) != 0) {
          H_RoomGain(i, text, sizeof text);
          next = true;
        }
      if (next) {
        GeneralGameData* g = GetGeneralGameDataPtr();
        g->day = s16(g->day + 1);
        g->daypart = 0;
        H_SetNextGmSeq(GM_MORNING);
      } else {
        H_SetNextGmSeq(GM_MINIGAME);
      }
      killProcess(r);
    }
    // The day's scenes are read through as a player reads them: CIRCLE every other frame turns the
    // pages (the scenes with no text of their own end by themselves).
    const bool reading = searchProcessName("adv scenario proc") != nullptr;
    pad_host_set_state(0, reading && now % 2 == 0 ? u16(PAD_CIRCLE) : walkButton(), 128, 128, 128, 128);
    s16 before = work()->state;
    const GeneralGameData* g = GetGeneralGameDataPtr();
    s16 day = g->day, part = g->daypart;
    s32 power = St_GetRealParamPower(ST_PC_ID);
    Idle();
    ++now;
    if (before == 25 && work()->state != 25) log.push_back({now, day, part, H_EXEC_GAME_MODE, power});
  }
  // A dungeon visit is walked to its way out as the sample story's player walks it, a press of a
  // frame every 27 frames from the first frame the visit is in play: at global map 1 three steps
  // north, a turn east and two steps to the exit to the episode's end room; elsewhere (the afternoons'
  // hall of area 62) two turns round and the step onto the stair behind the start.
  u16 walkButton() {
    if (!k_existDungeon()) {
      walkFrom = -1;
      return 0;
    }
    DngWk* wk = k_getDngWk();
    if (walkFrom < 0) {
      if (wk->status || !wk->nego || k_negoGetActive(wk->nego) != NEGO_NORMAL || !wk->areaCtl ||
          k_getAreaReadStatus(wk->areaCtl))
        return 0;
      walkFrom = now;
      walkNight = St_GetGlobalMapId(0) == 1;
    }
    static constexpr u16 kNight[] = {PAD_UP, PAD_UP, PAD_UP, PAD_RIGHT, PAD_UP, PAD_UP};
    static constexpr u16 kStair[] = {PAD_RIGHT, PAD_RIGHT, PAD_UP};
    const s64 t = now - walkFrom;
    const size_t step = size_t(t / 27);
    if (t % 27 != 0) return 0;
    if (walkNight) return step < std::size(kNight) ? kNight[step] : 0;
    return step < std::size(kStair) ? kStair[step] : 0;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  // Runs until the sequence is in the state (at most the given frames); false when it never came.
  bool to_state(s16 state, int limit = 300) {
    for (int i = 0; i < limit && work()->state != state; ++i) frame();
    return work()->state == state;
  }
  // Runs until the next dispatch (at most the given frames); false when none came.
  bool to_dispatch(int limit = 100) {
    size_t n = log.size();
    for (int i = 0; i < limit && log.size() == n; ++i) frame();
    return log.size() > n;
  }

  ProcessRecord* seq = nullptr;
  s64 now = 0;
  s64 walkFrom = -1;  // the frame the dungeon visit came into play
  bool walkNight = false;
  std::vector<Dispatch> log;
};

TEST_F(GameSeq, NewGameThenTheIntroductionTwelveFramesLater) {
  EXPECT_EQ(H_GAME_SEQ_ID, seq);
  s64 chosen = -1;
  for (int i = 0; i < 20 && chosen < 0; ++i) {
    s16 before = work()->state;
    frame();
    if (before == 4 && work()->state == 15) chosen = now;
  }
  ASSERT_GE(chosen, 0);
  EXPECT_EQ(H_NEXT_GAME_MODE, GM_INTRO);
  EXPECT_EQ(H_EXEC_GAME_MODE, GM_INTRO);
  const GeneralGameData* g = GetGeneralGameDataPtr();
  EXPECT_EQ(g->day, 0);
  EXPECT_EQ(g->daypart, 0);
  EXPECT_EQ(g->layoutDay, -1);
  EXPECT_EQ(St_GetBuddy(ST_PC_ID, 0), 0x8019);
  EXPECT_EQ(St_GetBuddy(ST_PC_ID, 1), ST_NONE);
  EXPECT_EQ(St_GetBuddySkillCount(ST_PC_ID, 0), 2);
  EXPECT_EQ(St_GetBattery(ST_PC_ID), 100);
  EXPECT_EQ(St_GetBatteryMax(ST_PC_ID), 100);
  EXPECT_EQ(St_GetItemId(0), 0);
  EXPECT_GT(St_GetMaxTamaNumBag(0), 0);
  EXPECT_EQ(St_GetNowTamaNumBag(0), St_GetMaxTamaNumBag(0));
  EXPECT_EQ(St_GetItemId(1), 55);
  EXPECT_EQ(St_GetItemId(2), 68);
  EXPECT_EQ(St_GetItemId(3), 113);
  EXPECT_EQ(CheckEquipWare(), 1) << "the armour is worn";
  for (s32 s : {7, 8, 9}) {
    EXPECT_EQ(St_GetItemId(s), 334);
    EXPECT_EQ(St_GetItemNum(s), 50);
  }
  EXPECT_EQ(St_GetItemId(10), 68);
  EXPECT_EQ(St_GetItemId(11), 68);
  EXPECT_EQ(St_GetItemId(12), ST_NONE);
  EXPECT_EQ(St_GetAllTamaNumBag(0), 150);  // the ammunition fits the starting gun
  EXPECT_EQ(St_GetAllTamaNumBag(2), 2);
  EXPECT_EQ(St_GetPcMony(ST_PC_ID), 30000);

  ASSERT_TRUE(to_dispatch(2000));
  EXPECT_EQ(log[0].frame - chosen, 12);
  EXPECT_EQ(log[0].mode, GM_INTRO);
  ProcessRecord* launcher = searchProcessName("H_DmyProc");
  ASSERT_NE(launcher, nullptr);
  EXPECT_EQ(work()->mode, launcher);
  EXPECT_EQ(launcher->parent, seq);
  EXPECT_EQ(launcher->priority, 2114u);
  EXPECT_NE(getVostWorld_idx(activeWorldIdx), nullptr);
}

TEST_F(GameSeq, DayLoopRunsThroughTheModesAndDays) {
  frames(9000);
  // The sample story (tools/disc/data/story.md), as this fixture's player leaves its screens: day 0
  // through the afternoon dungeon and the room with the mini-game, day 1 through the dungeon at global
  // map 1 to the episode's end, day 2 through the afternoon dungeon, the fourth script and the
  // intermission; the morning of day 3 is the closing scene, which returns to the title.
  std::vector<std::pair<s16, u16>> want;
  auto add = [&](s16 d, std::initializer_list<u16> modes) {
    for (u16 m : modes) want.push_back({d, m});
  };
  add(0, {12, 2, 6, 10, 7, 3, 9, 3});
  add(1, {5, 2, 1, 11});
  add(2, {5, 2, 6, 10, 7, 13, 8});
  add(3, {5, 0});
  add(0, {12, 2});  // a new game from the title again
  ASSERT_GE(log.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(log[i].day, want[i].first) << "dispatch " << i;
    EXPECT_EQ(log[i].mode, want[i].second) << "dispatch " << i << " day " << log[i].day;
  }
  // Frames between dispatches: a screen left in the frame it was started ends; its end is seen in the
  // next frame, and the dispatch follows 16 frames later after states 11, 12 after states 12, 13 and
  // 14. The modes that play a day's scene take the scene's reading and its fade on top.
  for (size_t i = 1; i < want.size(); ++i) {
    u16 prev = log[i - 1].mode;
    s64 gap = log[i].frame - log[i - 1].frame;
    if (prev == GM_TITLE) continue;  // the title state adds its own frames
    s64 expect = prev == GM_EPISODE_END ? 13 : 17;
    // A visit on the sample disc reads its area and scripts (the radar its map's file and the radar
    // cursor its two marker models), brings the HUD in, marks its start-up targets, fades the scene in
    // over its 120 frames, runs area 62's set-up script (a frame of its own) and, once it is in play,
    // is walked to its way out: the afternoons' two turns and the step onto the stair, whose climb to
    // area 64 ends the visit, and the odd days' five steps and a turn to the exit to the end room,
    // whose script ends it. Reading the ruins' music and the battle's sound banks adds frames to the
    // visits of days 0 and 1, and the buddy panel's reading of day 0's buddy's face to that day's; the
    // first visit reads the weapons' three banks as well. Every visit's battle control reads the
    // targets' shadow and the damage numbers' digits.
    if (prev == GM_DUNGEON2) expect = log[i - 1].day == 0 ? 563 : 545;
    if (prev == GM_DUNGEON) expect = 628;
    const bool scene = prev == GM_INTRO || prev == GM_MORNING || prev == GM_AFTERNOON || prev == GM_DUNGEON_BACK ||
                       prev == GM_EPISODE_END || prev == GM_FOURTH;
    if (scene)
      EXPECT_GT(gap, expect) << "after mode " << prev << " on day " << log[i - 1].day;
    else
      EXPECT_EQ(gap, expect) << "after mode " << prev << " on day " << log[i - 1].day;
  }
  // Day parts as the scripts and the room set them.
  for (const Dispatch& d : log) {
    if (d.mode == GM_MY_ROOM) {
      EXPECT_EQ(d.daypart, 1);
    }
    if (d.mode == GM_MORNING) {
      EXPECT_EQ(d.daypart, 0);
    }
  }
  // The mini-game, started here without the room's start controller, plays nothing and hands back no
  // gain: Power stays as it was.
  for (size_t i = 0; i < want.size(); ++i) {
    if (log[i].mode != GM_MORNING) continue;
    EXPECT_EQ(log[i].power, 10) << "day " << log[i].day;
  }
}

// The day-part launcher plays scene 0, 1, 2 or 3 of the day's chapter by the mode's kind.
TEST_F(GameSeq, TheLauncherPlaysTheDaysScene) {
  const struct {
    u16 mode;
    s16 day;
    const char* scene;
  } kCases[] = {
      {GM_EPISODE_END, 4, "adv/ms/MS04_02.MTX"}, {GM_MORNING, 3, "adv/ms/MS03_00.MTX"},
      {GM_AFTERNOON, 5, "adv/ms/MS05_01.MTX"},   {GM_DUNGEON_BACK, 2, "adv/ms/MS02_02.MTX"},
      {GM_FOURTH, 6, "adv/ms/MS06_03.MTX"},
  };
  ASSERT_TRUE(to_dispatch(2000));  // the introduction
  for (const auto& c : kCases) {
    ASSERT_TRUE(to_state(25, 3000)) << c.scene;
    GetGeneralGameDataPtr()->day = c.day;
    H_NEXT_GAME_MODE = c.mode;
    ASSERT_TRUE(to_dispatch(2000)) << c.scene;
    ASSERT_EQ(log.back().mode, c.mode);
    ASSERT_NE(searchProcessName("H_DmyProc"), nullptr) << c.scene;
    std::string read;
    for (int i = 0; i < 10 && read.empty(); ++i) {
      if (Y_ASWork) read = Y_ASWork->mtxName;
      if (read.empty()) frame();
    }
    EXPECT_EQ(read, c.scene);
  }
  EXPECT_EQ(H_DmyProcScene(1), -1);  // the sequence passes no other kind
}

TEST_F(GameSeq, ModeSevenEmptiesItemsOnlyOnDayZero) {
  while (log.empty() || log.back().mode != GM_DUNGEON_BACK) ASSERT_TRUE(to_dispatch(2000));
  EXPECT_EQ(log.back().day, 0);
  for (s32 s = 0; s < ST_ITEM_SLOTS; ++s) EXPECT_EQ(St_GetItemId(s), ST_NONE);
  EXPECT_EQ(St_GetBuddy(ST_PC_ID, 0), ST_NONE);

  St_SetItemId(3, 120);
  St_SetItemNum(3, 1);
  St_SetBuddy(ST_PC_ID, 0, 0x8002);
  while (log.back().mode != GM_DUNGEON_BACK || log.back().day == 0) ASSERT_TRUE(to_dispatch(2000));
  EXPECT_EQ(log.back().day, 2);
  EXPECT_EQ(St_GetItemId(3), 120);
  EXPECT_EQ(St_GetBuddy(ST_PC_ID, 0), ST_NONE);
}

TEST_F(GameSeq, EpisodeEndAdvancesTheDay) {
  while (log.empty() || log.back().mode != GM_EPISODE_END) ASSERT_TRUE(to_dispatch(2000));
  EXPECT_EQ(log.back().day, 1);
  EXPECT_EQ(St_GetGlobalMapId(0), 0);  // the visit left the map
  ASSERT_TRUE(to_dispatch(2000));
  EXPECT_EQ(log.back().mode, GM_MORNING);
  EXPECT_EQ(log.back().day, 2);
  EXPECT_EQ(log.back().daypart, 0);
}

TEST_F(GameSeq, FirstDayDeliveriesOnce) {
  ASSERT_TRUE(to_dispatch(2000));  // the introduction
  GeneralGameData* g = GetGeneralGameDataPtr();
  SetGameFlag(842, "t", 0);
  // Steer the next dispatch into the room on day 1 in the afternoon.
  auto room_now = [&] {
    ASSERT_TRUE(to_state(25, 3000));  // after the introduction's pages, or at once
    g->day = 1;
    g->daypart = 1;
    H_NEXT_GAME_MODE = GM_MY_ROOM;
    ASSERT_TRUE(to_dispatch(2000));
    ASSERT_EQ(log.back().mode, GM_MY_ROOM);
  };
  room_now();
  const ReciveData* r = St_GetReciveBuffPtr();
  const u16 want[] = {0, 55, 68, 68, 68, 334, 334, 156, 180, 356};
  for (s32 i = 0; i < 10; ++i) {
    EXPECT_EQ(r->gild[i].item[0], want[i]) << i;
    EXPECT_EQ(r->gild[i].num[0], 1);
  }
  EXPECT_EQ(r->gild[10].used, 0);
  EXPECT_EQ(St_GetBonus(ST_PC_ID), 50);
  EXPECT_EQ(St_GetSkillBonus(ST_PC_ID), 50);
  EXPECT_EQ(ChkGameFlag(841, "t", 0), 1);
  EXPECT_EQ(ChkGameFlag(847, "t", 0), 1);  // the room has been visited
  room_now();
  EXPECT_EQ(r->gild[10].used, 0);  // nothing more the same afternoon
}

TEST_F(GameSeq, ContinueWithoutLoadingReturnsToTheTitle) {
  s32 titles = 0;
  for (int i = 0; i < 60; ++i) {
    if (work()->state == 3) {
      // The title has made its choice; make it "continue".
      H_SetParamGameSeq(seq, 1, 0);
    }
    // The player leaves the load screen without loading.
    if (work()->state == 21 && work()->mode && getProcessStat(work()->mode) != 3) killProcess(work()->mode);
    s16 before = work()->state;
    frame();
    if (before == 2) ++titles;
    if (titles == 2) break;
  }
  EXPECT_EQ(titles, 2);
  EXPECT_EQ(work()->logos, 1u);
  EXPECT_EQ(H_EXEC_GAME_MODE, 0);
  EXPECT_TRUE(log.size() == 1 && log[0].mode == GM_TITLE);
}

TEST_F(GameSeq, ALoadResumesAtTheSavedMode) {
  H_GAME_CLEAR_FLG = 1;
  ASSERT_TRUE(to_state(3));
  H_SetParamGameSeq(seq, 1, 0);
  ASSERT_TRUE(to_state(21));
  EXPECT_EQ(H_GAME_CLEAR_FLG, 0u);
  ASSERT_NE(work()->mode, nullptr);
  EXPECT_STREQ(work()->mode->name, "H_MemcrdDraw");
  H_EXEC_GAME_MODE = GM_MY_ROOM;  // what a successful load restores
  killProcess(work()->mode);       // the player leaves the screen
  ASSERT_TRUE(to_dispatch(2000));
  EXPECT_EQ(log.back().mode, GM_MY_ROOM);
}

TEST_F(GameSeq, ANewGameFromTheClearedTitleSetsFlag842) {
  ASSERT_TRUE(to_state(4));
  H_GAME_MIROTA_FLG = 1;  // set by the title's cleared-game variant
  frame();
  EXPECT_EQ(ChkGameFlag(842, "t", 0), 1);
  EXPECT_EQ(H_EXEC_GAME_MODE, GM_INTRO);
}

TEST_F(GameSeq, AModeThatDoesNotStartIsPassedOver) {
  ASSERT_TRUE(to_dispatch(2000));
  ASSERT_TRUE(to_state(25, 3000));  // after the introduction's pages
  H_NEXT_GAME_MODE = 20;  // no such mode: nothing is started
  ASSERT_TRUE(to_dispatch(2000));
  EXPECT_EQ(log.back().mode, 20);
  EXPECT_EQ(work()->mode, nullptr);
  EXPECT_EQ(work()->state, 11);
  H_NEXT_GAME_MODE = GM_MORNING;
  ASSERT_TRUE(to_dispatch(30));  // it does not hang
  EXPECT_EQ(log.back().mode, GM_MORNING);
  EXPECT_EQ(log.back().frame - log[log.size() - 2].frame, 17);
}

ProcWord stay_proc(ProcessRecord*) { return PROC_CONTINUE; }

TEST_F(GameSeq, MailArrivesOnlyWhileAllowed) {
  ASSERT_TRUE(to_dispatch(2000));
  // The introduction's scene and its fade hold the mail back; the test's own mode stands in for it.
  killProcess(searchProcessName("H_DmyProc"));
  for (int i = 0; i < 100 && H_ChkFadeActive(); ++i) frame();
  // A mode that stays: the sequence waits in state 11 while it runs.
  ProcessRecord* mode = regProcess__(seq, 2113, "test mode", stay_proc, nullptr, nullptr);
  H_SetCallProcGameSeq(seq, mode);
  frames(2);
  ASSERT_EQ(work()->state, 11);
  MailDatWork* m = AddrMailDatWork(0);
  *m = {12, 3};
  SetGameFlag(2500, "t", 0);  // the loading display of free movement
  frames(5);
  EXPECT_EQ(m->frames, 3);
  ClrGameFlag(2500, "t", 0);
  ProcessRecord* pda = startProcess("M_PDAProc", 3000, nullptr, nullptr, nullptr);
  frames(5);
  EXPECT_EQ(m->frames, 3);
  killProcess(pda);
  frames(2);  // the PDA is still found while it ends
  EXPECT_EQ(m->frames, 3);
  St_SetGlobalMapId(0, 40);  // on a dungeon map without a battle the mail still comes
  frames(2);
  EXPECT_EQ(m->frames, 1);
  EXPECT_EQ(m->no, 12);
  frame();
  EXPECT_EQ(m->no, -1);
  frames(12);  // the arrival task rings before it stores the mail
  EXPECT_TRUE(AddrPDAContWork(0, 0, 12)->flags & 0x1u);
  killProcess(mode);
  frames(2);
  EXPECT_EQ(work()->state, 17);
}

// The delivery queue comes back from a save record as it was written, any delay the reader takes:
// a mail that is due (a delay of 1 or less, down to the smallest integer) comes in the next count.
TEST_F(GameSeq, SavedMailArrivesWhateverItsDelay) {
  ASSERT_TRUE(to_dispatch(2000));
  killProcess(searchProcessName("H_DmyProc"));  // as above: the introduction's scene holds mail back
  for (int i = 0; i < 100 && H_ChkFadeActive(); ++i) frame();
  ProcessRecord* mode = regProcess__(seq, 2113, "test mode", stay_proc, nullptr, nullptr);
  H_SetCallProcGameSeq(seq, mode);
  frames(2);
  ASSERT_EQ(work()->state, 11);
  const struct {
    s32 no, delay, frames;  // frames until it comes
  } kCases[] = {{12, INT32_MIN, 1}, {13, -1, 1}, {14, 0, 1}, {15, 1, 1}, {16, 2, 2}};
  for (const auto& c : kCases) {
    MailDatWork* m = AddrMailDatWork(0);
    *m = {c.no, c.delay};
    std::vector<u8> record(H_SaveRecordSize());
    H_MakeSaveRecord(record.data());
    *m = {-1, -1};
    ASSERT_EQ(H_ReadSaveRecord(record.data(), u32(record.size()), true), SAVE_RECORD_OK) << c.delay;
    ASSERT_EQ(m->frames, c.delay);
    frames(c.frames - 1);
    EXPECT_EQ(m->no, c.no) << c.delay;
    frame();
    EXPECT_EQ(m->no, -1) << c.delay;
    frames(12);  // the arrival task rings before it stores the mail
    EXPECT_TRUE(AddrPDAContWork(0, 0, c.no)->flags & 0x1u) << c.delay;
  }
  killProcess(mode);
}

TEST_F(GameSeq, DungeonEntriesPlaceThePlayer) {
  GldWork* g = GetGldWork();
  g->runPoint = 500;
  g->runCount = 2;
  H_SetNextGmSeq(GM_DUNGEON2);
  EXPECT_EQ(H_NEXT_GAME_MODE, GM_DUNGEON2);
  EXPECT_EQ(St_GetGlobalMapId(0), 62);
  EXPECT_EQ(St_GetLocalMapId(0), 0);
  EXPECT_EQ(St_Get2D_X(0), 3);
  EXPECT_EQ(St_Get2D_Y(0), 8);
  EXPECT_EQ(g->runPoint, 0u);
  EXPECT_EQ(g->runCount, 0);
  St_SetDir(0, 3);
  H_SetNextGmSeq(GM_DUNGEON);
  EXPECT_EQ(St_GetGlobalMapId(0), 1);
  EXPECT_EQ(St_GetLocalMapId(0), 2);
  EXPECT_EQ(St_Get2D_X(0), 16);
  EXPECT_EQ(St_Get2D_Y(0), 5);
  EXPECT_EQ(St_GetDir(0), 0);
  H_SetNextGmSeq(GM_FREE_MOVE);
  EXPECT_EQ(St_GetGlobalMapId(0), 1);  // other modes only store
}

TEST_F(GameSeq, PlayTimeCountsEveryFrameAndTheDeleteClearsTheId) {
  ASSERT_TRUE(to_dispatch(2000));  // after the new game's reset
  u32 before = GetGeneralGameDataPtr()->playTime;
  frames(7);
  EXPECT_EQ(GetGeneralGameDataPtr()->playTime, before + 7);
  killProcess(seq);
  processMain();
  EXPECT_EQ(H_GAME_SEQ_ID, seq);
  processMain();
  EXPECT_EQ(H_GAME_SEQ_ID, nullptr);
}

}  // namespace
