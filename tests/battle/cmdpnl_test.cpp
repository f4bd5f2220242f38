// The command panel in a visit of area 62 played by the pad: L2 hides the HUD and blocks the
// commands while held, R1 turns the ring to the weapon page and back, CIRCLE examines, SELECT opens
// the command hub, L1 opens the buddy skill selection; in area 63's battle the AP rules of examine
// and jump and SELECT's end of the hero's turn.
#include <gtest/gtest.h>

#include <string>

#include "battle/d_armctl.h"
#include "battle/d_bdyctl.h"
#include "battle/d_btlctl.h"
#include "battle/d_btltrg.h"
#include "battle/d_btlwk.h"
#include "battle/d_cmdpnl.h"
#include "core/hh_pad.h"
#include "dungeon/h_cmdicon.h"
#include "dungeon/h_radar.h"
#include "dungeon/k_area.h"
#include "dungeon/k_nego.h"
#include "dungeon/visit_fixture.h"
#include "state/h_gmseq.h"

namespace {

class CmdPnlVisit : public VisitTest {
 protected:
  static CmdPnlWork* pnl() { return D_CMDPNL_GetWork(); }
  static bool open() {
    constexpr u32 both = CMDPNL_EXTERNAL | CMDPNL_BATTLE;
    return pnl() && (pnl()->flags & both) == both && !(pnl()->flags & CMDPNL_RUNNING) && !D_CMDPNL_PanelMoveing() &&
           D_CMDPNL_EnableCommand();
  }
  // The visit started in area 62 and stepped until the panel takes input.
  bool Enter() {
    H_SetNextGmSeq(GM_DUNGEON2);
    main = k_createDungeonMain(nullptr, 62, 0, 3, 8, 0);
    return main && ToState(main, 8, 3000) && Until(open, 600);
  }
  // A battle in area 63 up to the hero's move phase.
  bool Battle() {
    if (k_reqAreaRead_(wk()->areaCtl, 63, 0, 2, 3, 1) != 1) return false;
    if (!Until([] { return D_BTLCTL_SearchTarget(2) != nullptr; }, 600)) return false;
    D_BTLCTL_StartBattle();
    if (!Until([] { return D_BTLCTL_RunningBattle() == 1; }, 600)) return false;
    GiveTheHeroHp();
    return HeroTurn();
  }
  static bool HeroTurn() {
    return Until([] {
      const BtlWork* b = D_BTLCTL_GetBtlWork();
      return b && b->state == 7 && D_BTLWK_EnebleHeroMove() && (b->flags & 0x2) && open();
    }, 900);
  }
  // The frames' console output while the buttons are tapped.
  static std::string Tapped(u16 buttons, int after = 1) {
    testing::internal::CaptureStdout();
    Step(buttons);
    for (int i = 0; i < after; ++i) Step();
    return testing::internal::GetCapturedStdout();
  }
  static const RadarWork* radar() { return H_RadarWork(wk()->radar); }
  static const CmdIconWork* icons() { return H_CmdIconWork(wk()->cmdIcon); }
  ProcessRecord* main = nullptr;
};

TEST_F(CmdPnlVisit, L2HidesTheHudAndBlocksCommandsWhileHeld) {
  ASSERT_TRUE(Enter());
  Step(PAD_L2);
  EXPECT_EQ(D_CMDPNL_IsInvisible(), 1);
  EXPECT_EQ(radar()->visible, 0);
  EXPECT_EQ(icons()->visible, 0);
  for (u16 b : {PAD_CIRCLE, PAD_SELECT, PAD_R1, PAD_SQUARE}) {
    Step(PAD_L2);
    const std::string out = Tapped(PAD_L2 | b, 0);
    EXPECT_EQ(out.find("cmdpnl :"), std::string::npos) << b;
    EXPECT_EQ(pnl()->flags & (CMDPNL_RUNNING | CMDPNL_PAGE_SWITCH), 0u) << b;
    EXPECT_EQ(searchProcessName("checkup object"), nullptr) << b;
    EXPECT_EQ(D_CMDPNL_IsInvisible(), 1) << b;
  }
  // Released: shown again, and CIRCLE in the same frame examines the cell in front.
  testing::internal::CaptureStdout();
  Step(PAD_CIRCLE);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(D_CMDPNL_IsInvisible(), 0);
  EXPECT_EQ(radar()->visible, 1);
  EXPECT_EQ(icons()->visible, 1);
  EXPECT_NE(out.find("cmdpnl : check command start.\n"), std::string::npos);
  EXPECT_EQ(pnl()->mode, CMDPNL_CMD_CHECK);
  EXPECT_EQ(k_negoGetActive(wk()->nego), NEGO_CMDPANEL) << "the player held while it runs";
  testing::internal::CaptureStdout();
  const bool ended = Until([] { return !(pnl()->flags & CMDPNL_RUNNING); }, 600, PAD_CROSS);
  out = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(ended);
  EXPECT_NE(out.find("cmdpnl : check command finish.\n"), std::string::npos);
  EXPECT_TRUE(Until([] { return k_negoGetActive(wk()->nego) == NEGO_NORMAL; }, 10));
}

TEST_F(CmdPnlVisit, R1TurnsTheRingAndTheWeaponPageTakesNoFaceButtons) {
  ASSERT_TRUE(Enter());
  ASSERT_EQ(D_CMDPNL_GetMode(), 0);
  wk()->panelAction = 0;
  Step(PAD_R1);
  EXPECT_EQ(wk()->panelAction & 1, 1) << "the panel action";
  EXPECT_NE(pnl()->flags & CMDPNL_PAGE_SWITCH, 0u);
  EXPECT_EQ(D_CMDPNL_PanelMoveing(), 1);
  // R1 while the ring turns is not taken.
  Step(PAD_R1);
  ASSERT_TRUE(Until([] { return !D_CMDPNL_PanelMoveing(); }, 60));
  EXPECT_EQ(D_CMDPNL_GetMode(), 1);
  Step();
  EXPECT_EQ(pnl()->flags & CMDPNL_PAGE_SWITCH, 0u) << "settled on the weapon page";
  EXPECT_EQ(D_CMDPNL_GetReadyItem(), 1);
  for (u16 b : {PAD_CIRCLE, PAD_SQUARE, PAD_TRIANGLE}) {
    EXPECT_EQ(Tapped(b).find("cmdpnl :"), std::string::npos) << b;
    EXPECT_EQ(pnl()->flags & CMDPNL_RUNNING, 0u) << b;
  }
  // Those buttons are the arms' here: what they readied is put away before the ring turns back.
  for (int i = 0; i < 60 && D_ARMCTL_IsEquipArms(); ++i) Step(PAD_CROSS), Step();
  ASSERT_FALSE(D_ARMCTL_IsEquipArms());
  // Back to the command page, where CIRCLE examines again.
  Step(PAD_R1);
  ASSERT_TRUE(Until([] { return !D_CMDPNL_PanelMoveing(); }, 60));
  EXPECT_EQ(D_CMDPNL_GetMode(), 0);
  Step();
  EXPECT_NE(Tapped(PAD_CIRCLE, 0).find("cmdpnl : check command start.\n"), std::string::npos);
}

TEST_F(CmdPnlVisit, SelectOpensTheCommandHubAndItsEndReleasesThePlayer) {
  ASSERT_TRUE(Enter());
  Step(PAD_SELECT);
  EXPECT_EQ(pnl()->mode, CMDPNL_CMD_HUB);
  ASSERT_NE(pnl()->command, nullptr);
  EXPECT_NE(searchProcessName("H_CmdSumDraw"), nullptr);
  EXPECT_EQ(k_negoGetActive(wk()->nego), NEGO_CMDPANEL);
  // CROSS leaves the hub without a command.
  testing::internal::CaptureStdout();
  for (int i = 0; i < 60; ++i) Step();
  const bool ended = Until([] { return !(pnl()->flags & CMDPNL_RUNNING); }, 600, PAD_CROSS);
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(ended);
  EXPECT_NE(out.find("cmdpnl : thumbnail command finish.\n"), std::string::npos);
  EXPECT_EQ(k_dngeonGetStatus(), 0u) << "no leave asked";
  Step();
  EXPECT_EQ(searchProcessName("H_CmdSumDraw"), nullptr);
  EXPECT_EQ(k_negoGetActive(wk()->nego), NEGO_NORMAL);
}

TEST_F(CmdPnlVisit, L1FocusesTheFirstBuddyWithUsesLeft) {
  St_SetBuddy(0x8000, 0, 0x8002);
  St_SetBuddy(0x8000, 1, 0x8003);
  St_SetBuddySkillCount(0x8000, 0, 0);
  St_SetBuddySkillCount(0x8000, 1, 2);
  ASSERT_TRUE(Enter());
  ASSERT_EQ(D_BDYCTL_GetBuddyNum(), 2);
  Step(PAD_L1);
  EXPECT_EQ(pnl()->mode, CMDPNL_CMD_BUDDY);
  EXPECT_NE(pnl()->flags & CMDPNL_SKILL_SELECT, 0u);
  EXPECT_EQ(pnl()->buddy, 1) << "slot 0 has no uses left";
  EXPECT_EQ(D_BDYCTL_GetWork()->focused, 1);
  // L1 again: no slot after slot 1 has uses left, so the selection ends.
  ASSERT_TRUE(Until([] { return !D_BDYCTL_SyncLoad(); }, 300));
  testing::internal::CaptureStdout();
  Step(PAD_L1);
  Step();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(pnl()->flags & (CMDPNL_SKILL_SELECT | CMDPNL_RUNNING), 0u);
  EXPECT_NE(out.find("cmdpnl : buddy command finish.\n"), std::string::npos);
  EXPECT_EQ(D_BDYCTL_GetWork()->focused, D_BDYCTL_GetWork()->count) << "the focus is gone";
  // Opened again and closed silently, as an event script does.
  ASSERT_TRUE(Until(open, 60));
  Step(PAD_L1);
  ASSERT_NE(pnl()->flags & CMDPNL_SKILL_SELECT, 0u);
  ASSERT_TRUE(Until([] { return !D_BDYCTL_SyncLoad(); }, 300));
  testing::internal::CaptureStdout();
  D_CMDPNL_SetSilentMode(wk()->cmdPanel);
  out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(pnl()->flags & (CMDPNL_SKILL_SELECT | CMDPNL_RUNNING), 0u);
  EXPECT_NE(out.find("cmdpnl : buddy command finish.\n"), std::string::npos);
  EXPECT_EQ(St_GetBuddySkillCount(0x8000, 1), 2) << "nothing spent";
}

TEST_F(CmdPnlVisit, InBattleTheApRulesHoldAndSelectEndsTheHerosTurn) {
  ASSERT_TRUE(Enter());
  ASSERT_TRUE(Battle());
  BtlTarget* hero = D_BTLCTL_GetCtlWork()->hero;
  // 59 AP: the jump icon is grey and SQUARE does not start jump picking.
  D_BTLTRG_SetAp(hero, 59);
  D_CMDPNL_UpdatePanelStat();
  EXPECT_EQ(H_lastCmdIconColour(3), 1);
  std::string out = Tapped(PAD_SQUARE);
  EXPECT_EQ(out.find("cmdpnl : jump command start"), std::string::npos);
  EXPECT_EQ(radar()->state, 5) << "the radar stays idle";
  // 9 AP: CIRCLE does not examine.
  D_BTLTRG_SetAp(hero, 9);
  out = Tapped(PAD_CIRCLE);
  EXPECT_EQ(out.find("cmdpnl : check"), std::string::npos);
  EXPECT_EQ(searchProcessName("checkup object"), nullptr);
  // SELECT while a buddy skill is still queued does nothing; with the queue empty it ends the turn.
  D_BDYCTL_GetWork()->queued = 1;
  Tapped(PAD_SELECT);
  EXPECT_EQ(D_BTLCTL_GetBtlWork()->state, 7u) << "still the hero's move";
  D_BDYCTL_GetWork()->queued = 0;
  const s32 turn = D_BTLCTL_GetBtlWork()->turnCount;
  Tapped(PAD_SELECT);
  EXPECT_EQ(pnl()->flags & CMDPNL_BATTLE, 0u) << "the enemy's phase takes the panel away";
  ASSERT_TRUE(HeroTurn());
  EXPECT_EQ(D_BTLCTL_GetBtlWork()->turnCount, turn + 1);
}

}  // namespace
