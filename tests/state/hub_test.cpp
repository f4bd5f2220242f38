// The command hub, the room and the receive screen on the sample disc, played with the controller.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/hh_pad.h"
#include "items/h_item.h"
#include "items/pending.h"
#include "pda/m_pda.h"
#include "platform/kernel/kernel.h"
#include "platform/pad/pad_script.h"
#include "platform/text/sjis.h"
#include "state/h_cmdsum.h"
#include "state/h_gmseq.h"
#include "state/h_myroom.h"
#include "state/h_recive.h"
#include "state/st_tbl.h"
#include "state/vost_dat.h"
#include "ui2d/h_msgdlg.h"
#include "state/screen_fixture.h"

namespace {

ProcWord stay(ProcessRecord*) { return PROC_CONTINUE; }

class HubTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    WithoutTheTitle();
    Init_StBuff();
    owner = regProcess__(nullptr, 2113, "test owner", stay, nullptr, nullptr);
  }
  // Starts the hub in a context and runs until its menu waits for input.
  ProcessRecord* open(s32 context, ProcessRecord* parent = nullptr) {
    hub = start2H_CmdSumDraw(parent ? parent : owner, context);
    EXPECT_NE(hub, nullptr);
    EXPECT_TRUE(RunUntil([&] { return work()->state == 3; }, 120));
    return hub;
  }
  CmdSumWork* work() { return static_cast<CmdSumWork*>(hub->data); }
  // When the item get screen opens, sends everything it lists to the room in one go.
  void takeAllToTheRoom() {
    if (!RunUntil([] { return searchProcessName("H_ItemGetDraw") != nullptr; }, 60)) return;
    for (int i = 0; i < 40 && searchProcessName("H_ItemGetDraw"); ++i) {
      s16 level = 0;
      if (!RunUntil([&] { return H_ItemGetScreenState(searchProcessName("H_ItemGetDraw"), &level, nullptr) == 5; }, 120)) break;
      RunFrames(6);
      if (level == 0) {
        press(PAD_CIRCLE);
      } else {
        hold(PAD_L1);
        RunFrames(2);
        press(PAD_L1 | PAD_CIRCLE);
      }
    }
    EXPECT_TRUE(RunUntil([] { return searchProcessName("H_ItemGetDraw") == nullptr; }, 120));
  }
  std::vector<u16> commands() { return std::vector<u16>(work()->commands, work()->commands + CMDSUM_ROWS); }
  u16 result() {
    u16 c = 0;
    EXPECT_TRUE(RunUntil([&] { return work()->state == 20; }, 60));
    EXPECT_EQ(H_GetCmdSum(hub, &c), 1);
    RunFrames(3);
    return c;
  }
  ProcessRecord* owner = nullptr;
  ProcessRecord* hub = nullptr;
};

TEST_F(HubTest, EachContextLaysOutItsCommands) {
  struct Case {
    s32 context;
    std::vector<u16> flags;
    std::vector<u16> want;
    s16 last;
  } const cases[] = {
      {0, {}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 19}, 11},
      {1, {}, {13, 13, 13, 13, 5, 13, 0, 0, 0, 0, 0, 0}, 5},
      {1, {840, 847}, {1, 2, 3, 4, 5, 13, 0, 0, 0, 0, 0, 0}, 5},
      {1, {840}, {13, 2, 13, 13, 5, 13, 0, 0, 0, 0, 0, 0}, 5},
      {2, {840}, {1, 2, 3, 4, 5, 13, 0, 0, 0, 0, 0, 0}, 5},
      {2, {}, {13, 13, 3, 13, 5, 13, 0, 0, 0, 0, 0, 0}, 5},
      {3, {840}, {1, 2, 3, 4, 5, 17, 0, 0, 0, 0, 0, 0}, 5},
      {3, {}, {13, 13, 3, 13, 5, 13, 0, 0, 0, 0, 0, 0}, 5},
      {4, {840}, {1, 2, 3, 4, 5, 15, 0, 0, 0, 0, 0, 0}, 5},
      {4, {}, {13, 13, 3, 13, 5, 15, 0, 0, 0, 0, 0, 0}, 5},
      {5, {}, {1, 2, 3, 4, 5, 6, 0, 0, 0, 0, 0, 0}, 5},
      {6, {}, {13, 13, 13, 13, 13, 6, 14, 13, 13, 13, 13, 19}, 11},
      {7, {}, {1, 2, 3, 4, 5, 6, 16, 13, 13, 11, 13, 13}, 11},
  };
  for (const Case& c : cases) {
    Init_StBuff();
    for (u16 f : c.flags) SetGameFlag(f, "t", 0);
    open(c.context);
    EXPECT_EQ(commands(), c.want) << "context " << c.context;
    EXPECT_EQ(work()->last, c.last) << "context " << c.context;
    // The left column rests at x 20, the right one 32 pixels right of its table place.
    EXPECT_EQ(work()->icons[0] ? work()->icons[0]->x : -1.0f, 20.0f);
    if (c.last >= 7) {
      EXPECT_EQ(work()->icons[6]->x, 432.0f);
    }
    press(PAD_CROSS);
    EXPECT_EQ(result(), 0xFFFF) << "context " << c.context;
  }
}

TEST_F(HubTest, TheCursorStaysInTheLayout) {
  open(0);
  struct Step {
    u16 button;
    s16 want;
  } const room[] = {{PAD_DOWN, 1}, {PAD_DOWN, 2}, {PAD_DOWN, 3}, {PAD_RIGHT, 9}, {PAD_LEFT, 3},
                    {PAD_RIGHT, 9}, {PAD_UP, 8}, {PAD_UP, 7}, {PAD_UP, 6}, {PAD_UP, 6}};
  for (const Step& s : room) {
    press(s.button);
    EXPECT_EQ(work()->current, s.want);
  }
  press(PAD_LEFT);
  for (int i = 0; i < 6; ++i) press(PAD_DOWN);
  EXPECT_EQ(work()->current, 5);  // down stops at the column's end
  press(PAD_CROSS);
  result();
  // Free movement has one column: right and left do nothing, down stops at row 5.
  open(5);
  press(PAD_RIGHT);
  EXPECT_EQ(work()->current, 0);
  for (int i = 0; i < 7; ++i) press(PAD_DOWN);
  EXPECT_EQ(work()->current, 5);
  press(PAD_LEFT);
  EXPECT_EQ(work()->current, 5);
  press(PAD_CIRCLE);  // save and load
  EXPECT_EQ(work()->state, 4);
}

TEST_F(HubTest, CommandsEndTheHubOrComeBackFromTheirScreens) {
  // An empty slot cannot be chosen: in a locked scene only the PDA can.
  open(1);
  press(PAD_CIRCLE);
  EXPECT_EQ(work()->state, 3);
  for (int i = 0; i < 4; ++i) press(PAD_DOWN);
  press(PAD_CIRCLE);  // the PDA opens; CROSS in its menu closes it and the hub's menu comes back
  ASSERT_TRUE(RunUntil([&] { return work()->state == 5; }, 60));
  ASSERT_TRUE(RunUntil([] { return M_PDA_SyncWait(searchProcessName("M_PDAProc")) == 1; }, 400));
  press(PAD_CROSS);
  ASSERT_TRUE(RunUntil([&] { return work()->state == 3; }, 200));
  EXPECT_EQ(work()->current, 4);
  press(PAD_CROSS);
  EXPECT_EQ(result(), 0xFFFF);
  // The intermission's next episode goes back to the opener.
  open(6);
  press(PAD_RIGHT);
  press(PAD_CIRCLE);
  EXPECT_EQ(result(), CMD_NEXT);
  // In the dungeon's battle every screen ends the hub; in its search the items do.
  SetGameFlag(840, "t", 0);
  open(4);
  press(PAD_DOWN);
  press(PAD_CIRCLE);  // the report card: the status screen, ended here
  ASSERT_TRUE(RunUntil([] { return searchProcessName("H_StatusDraw") != nullptr; }, 60));
  killProcess(searchProcessName("H_StatusDraw"));
  EXPECT_EQ(result(), CMD_REPORT);
  open(3);
  press(PAD_DOWN);
  press(PAD_DOWN);
  press(PAD_CIRCLE);  // items: the dungeon's item use, its item screen left with cross
  EXPECT_TRUE(RunUntil([] { return searchProcessName("use item") != nullptr; }, 60));
  for (int i = 0; i < 10 && searchProcessName("use item"); ++i) {
    RunFrames(10);
    press(PAD_CROSS);
  }
  EXPECT_EQ(searchProcessName("use item"), nullptr);
  EXPECT_EQ(result(), CMD_ITEMS);
}

TEST_F(HubTest, AScreenThatCannotStartCountsAsEndedAndTheMenuComesBack) {
  // The PDA's screen fails to start: the hub says so and slides its menu in again instead of waiting
  // for a screen that never comes.
  struct Restore {
    CmdSumScreenStart pda = h_cmdsum_screen[13];
    ~Restore() { h_cmdsum_screen[13] = pda; }
  } restore;
  h_cmdsum_screen[13] = [](ProcessRecord*, s16, u16) -> ProcessRecord* { return nullptr; };
  open(1);
  for (int i = 0; i < 4; ++i) press(PAD_DOWN);
  testing::internal::CaptureStdout();
  press(PAD_CIRCLE);
  const bool back = RunUntil([&] { return work()->state == 3; }, 60);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(back);
  EXPECT_NE(out.find("h_cmdsum : the screen of command 5 did not start"), std::string::npos) << out;
  EXPECT_EQ(work()->child, nullptr);
  EXPECT_EQ(work()->current, 4);
  press(PAD_CROSS);
  EXPECT_EQ(result(), 0xFFFF);
}

TEST_F(HubTest, InTheRoomAPendingDeliveryOpensTheReceiveScreenBeforeTheMenu) {
  ProcessRecord* room = regProcess__(owner, 2113, "H_MyRoomDraw", stay, nullptr, nullptr);
  open(0, room);
  St_SetZUDIReciveItem(120, 2);
  ASSERT_EQ(H_GetNumRevice(), 1);
  // The shop (right column, second row) opens and is left; the receive screen follows.
  press(PAD_RIGHT);
  press(PAD_DOWN);
  ASSERT_EQ(work()->commands[work()->current], CMD_SHOP);
  press(PAD_CIRCLE);
  ASSERT_TRUE(RunUntil([] { return searchProcessName("H_ZudiDraw") != nullptr; }, 60));
  killProcess(searchProcessName("H_ZudiDraw"));
  ASSERT_TRUE(RunUntil([&] { return searchProcessName("H_MyHouseRecive") != nullptr; }, 80));
  EXPECT_EQ(work()->state, 18);
  // Opening its one row hands the purchase over to the item get screen; both end and the menu slides
  // in again.
  ASSERT_TRUE(RunUntil([] { return static_cast<ReciveWork*>(searchProcessName("H_MyHouseRecive")->data)->state == 2; }, 60));
  press(PAD_CIRCLE);
  takeAllToTheRoom();
  ASSERT_TRUE(RunUntil([&] { return work()->state == 3; }, 120));
  EXPECT_EQ(H_GetNumRevice(), 0);
  EXPECT_EQ(St_GetReciveBuffPtr()->zudi[0].used, 0);
  EXPECT_EQ(work()->commands[work()->current], CMD_SHOP);
}

TEST_F(HubTest, ARowWhoseFlagWordHasBitsOfNoMeaningIsNoLongerPendingOnceOpened) {
  // A loaded save can hold any flag word. Only bit 0 (items) and bit 2 (letter) mean something; a
  // row with other bits too is opened like any other, its items handed over, and the screen ends.
  struct Case {
    s16 source;  // -1 shop list, -2 school-store list, -3 guild list, 0-5 master entry
    u16 used;
    u16 item;  // 0xFFFF none
  } const cases[] = {
      {0, 0x0002, 0xFFFF}, {3, 0x0009, 120}, {5, 0x8000, 0xFFFF},
      {-1, 0x0002, 120},   {-2, 0x0010, 0xFFFF}, {-3, 0x0003, 55},
  };
  for (const Case& c : cases) {
    Init_StBuff();
    ReciveData* d = St_GetReciveBuffPtr();
    ReciveEntry& e = c.source == -1 ? d->zudi[0] : c.source == -2 ? d->list2[0] : c.source == -3 ? d->gild[0]
                                                                                                 : d->master[c.source];
    e.used = c.used;
    e.item[0] = c.item;
    e.num[0] = 1;
    e.pack[0] = 2;
    ASSERT_EQ(H_GetNumRevice(), 1);
    ProcessRecord* screen = startH_MyHouseRecive(owner);
    ASSERT_NE(screen, nullptr);
    auto* w = static_cast<ReciveWork*>(screen->data);
    ASSERT_TRUE(RunUntil([&] { return w->state == 2; }, 60)) << c.source;
    ASSERT_EQ(w->count, 1);
    press(PAD_CIRCLE);
    if (c.used & 1 && c.item != 0xFFFF) takeAllToTheRoom();
    EXPECT_TRUE(RunUntil([&] { return getProcessStat(screen) != PROC_STATE_RUNNING; }, 60))
        << "source " << c.source << " word " << c.used;
    EXPECT_EQ(H_GetNumRevice(), 0) << c.source;
    // Items behind bit 0 are handed over, and the item-get screen takes them into the room; without
    // it they stay where they were.
    EXPECT_FALSE(GetPtrGetItemBuff(0)->used) << c.source;
    if (c.item != 0xFFFF) {
      EXPECT_EQ(St_GetRoomItemNum(c.item), (c.used & 1) ? 1 : 0) << c.source;
    }
    if (getProcessStat(screen) == PROC_STATE_RUNNING) killProcess(screen);
    RunFrames(3);
  }
}

TEST(RoomGains, HandOverValuesAreShownAndAppliedWithinTheDigits) {
  Init_StBuff();
  struct Case {
    s32 index;
    s32 value;
    s32 applied;
    const char* text;
  } const cases[] = {
      {0, 3, 3, "\n\n【身体】　が　３　上昇しました。"_sj},
      {8, 12, 9, "\n\n【数学】　が　９　上昇しました。"_sj},
      {5, -4, 0, "\n\n【直感】　が　０　上昇しました。"_sj},
      {22, 9, 9, "\n\n【倫理】　が　９　上昇しました。"_sj},
  };
  for (const Case& c : cases) {
    const bool body = c.index < 7;
    const s32 before = body ? St_GetRealParam(ST_PC_ID, c.index + 1) : St_GetRealSkillParam(ST_PC_ID, c.index - 6);
    SetRF2VOSTpara(c.index, c.value);
    EXPECT_EQ(H_ChkRfParamUp(), 1);
    char text[256];
    EXPECT_EQ(H_RoomGain(c.index, text, sizeof text), c.applied);
    EXPECT_STREQ(text, c.text);
    const s32 after = body ? St_GetRealParam(ST_PC_ID, c.index + 1) : St_GetRealSkillParam(ST_PC_ID, c.index - 6);
    EXPECT_EQ(after - before, std::min(c.applied, (body ? 99 : 30) - before)) << c.index;
    EXPECT_EQ(GetRF2VOSTpara(c.index), 0);
    EXPECT_EQ(H_ChkRfParamUp(), 0);
  }
}

TEST_F(HubTest, TheRoomReportsTheMiniGameGainsInOrderBeforeItsHub) {
  SetRF2VOSTpara(0, 3);
  SetRF2VOSTpara(8, 12);
  const s32 body = St_GetRealParam(ST_PC_ID, 1), maths = St_GetRealSkillParam(ST_PC_ID, 2);
  ProcessRecord* room = startH_MyRoomDraw(owner);
  ASSERT_NE(room, nullptr);
  auto* w = static_cast<MyRoomWork*>(room->data);
  for (const char* want : {"【身体】"_sj, "【数学】"_sj}) {
    ASSERT_TRUE(RunUntil([&] { return w->state == 14 && w->dialog; }, 120));
    EXPECT_NE(std::strstr(w->message, want), nullptr);
    ASSERT_TRUE(RunUntil([&] { return static_cast<MsgDialogWork*>(w->dialog->data)->state == MSGDLG_ST_INPUT; }, 120));
    press(PAD_CIRCLE);
  }
  ASSERT_TRUE(RunUntil([&] { return w->state == 3; }, 120));
  EXPECT_EQ(St_GetRealParam(ST_PC_ID, 1), body + 3);
  EXPECT_EQ(St_GetRealSkillParam(ST_PC_ID, 2), maths + 9);
  EXPECT_EQ(GetRF2VOSTpara(0), 0);
  EXPECT_EQ(GetRF2VOSTpara(8), 0);
  EXPECT_EQ(ChkGameFlag(847, "t", 0), 1);
  // Cancelling the hub leaves the room waiting for a press; leaving the room chooses free movement.
  hub = w->hub;
  ASSERT_TRUE(RunUntil([&] { return work()->state == 3; }, 120));
  press(PAD_CROSS);
  ASSERT_TRUE(RunUntil([&] { return w->state == 4; }, 60));
  press(PAD_CIRCLE);
  ASSERT_EQ(w->state, 3);
  hub = w->hub;
  ASSERT_TRUE(RunUntil([&] { return work()->state == 3; }, 120));
  press(PAD_RIGHT);
  press(PAD_CIRCLE);
  H_NEXT_GAME_MODE = GM_TITLE;
  ASSERT_TRUE(RunUntil([&] { return getProcessStat(room) != PROC_STATE_RUNNING; }, 200));
  EXPECT_EQ(H_NEXT_GAME_MODE, GM_FREE_MOVE);
}

}  // namespace

TEST_F(HubTest, TheQuestCommandOpensTheAcceptedQuestsAndTheGuildCommandItsSite) {
  ProcessRecord* quests = h_cmdsum_screen[8](rootProcessId, 0, CMD_QUESTS);
  ASSERT_NE(quests, nullptr);
  EXPECT_STREQ(quests->name, "M_QstSelProc");
  ProcessRecord* site = h_cmdsum_screen[8](rootProcessId, 0, CMD_GUILD);
  ASSERT_NE(site, nullptr);
  EXPECT_STREQ(site->name, "M_GldTopProc");
  RunFrames(3);
}
