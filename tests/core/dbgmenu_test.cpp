// The debug menu as the root opens it when R1 is held at start-up, driven by the pad: its tree, its
// option entries, its test entries (each started, run and come back from), the sprite viewer and EXIT.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/bare_game_fixture.h"
#include "core/d_sysm.h"
#include "core/dbgmenu.h"
#include "core/h_bltst.h"
#include "dungeon/k_dngmain.h"
#include "dungeon/k_hit2d.h"
#include "dungeon/pending.h"
#include "state/vost_dat.h"
#include "golden.h"
#include "platform/kernel/kernel.h"
#include "ui2d/h_blbrd.h"
#include "ui2d/h_dbprt.h"

namespace {

class DebugMenuTest : public BareGameTest {
 protected:
  DebugMenuTest() { debugMenu = true; }
  void SetUp() override {
    BareGameTest::SetUp();
    ASSERT_TRUE(menu_back());
  }
  // Presses for one frame and lets go for one: one step of a menu's repeat word.
  void tap(u16 buttons, int times = 1) {
    for (int i = 0; i < times; ++i) {
      hold(buttons);
      Idle();
      hold(0);
      Idle();
    }
  }
  static DebugMenuWork* debug() {
    ProcessRecord* p = searchProcessName("debugMenu proc");
    return p ? static_cast<DebugMenuWork*>(p->data) : nullptr;
  }
  static SysmWork* top() { return debug() ? D_SYSM_Work(debug()->menu) : nullptr; }
  // Waits until the debug menu stands again with its top menu running.
  static bool menu_back(int limit = 400) {
    for (int i = 0; i < limit; ++i) {
      if (top() && top()->mode == 1) return true;
      Idle();
    }
    return false;
  }
  static ProcessRecord* root_child() { return static_cast<RootWork*>(rootProcessId->data)->child; }
  // CIRCLE on a test entry: in that frame the debug menu hands its place under the root to the
  // entry's process (or to none); true when it did.
  bool choose_entry(ProcessRecord** started = nullptr) {
    ProcessRecord* menu = root_child();
    hold(PAD_CIRCLE);
    bool handed = false;
    for (int i = 0; i < 3 && !handed; ++i) {
      Idle();
      handed = root_child() != menu && debug() && debug()->state == 2;
    }
    if (started) *started = handed ? root_child() : nullptr;
    hold(0);
    Idle();
    return handed;
  }
  static bool gone(ProcessRecord* p) {
    for (int i = 0; i < 10 && existProcess(p); ++i) Idle();
    return !existProcess(p);
  }
  GsPicture shot() {
    Idle();
    return picture();
  }
};

TEST_F(DebugMenuTest, TheTopMenuShowsTheTestSubMenuBesideIt) {
  SysmWork* w = top();
  ASSERT_NE(w, nullptr);
  EXPECT_STREQ(w->title, "DEBUG");
  EXPECT_EQ(w->count, 6);
  EXPECT_EQ(w->draw->x, 20.0f);
  EXPECT_EQ(w->draw->y, 40.0f);
  SysmWork* sub = D_SYSM_Work(w->runProc);
  ASSERT_NE(sub, nullptr);
  EXPECT_STREQ(sub->title, "TEST PRG");
  EXPECT_EQ(sub->mode, 0);
  const GsPicture p = shot();
  EXPECT_GOLDEN("core", "dbgmenu_chained", p.width, p.height, p.rgba);
}

TEST_F(DebugMenuTest, TheDungeonViewerIsANumberItem) {
  tap(PAD_DOWN);
  tap(PAD_RIGHT);
  SysmWork* sub = D_SYSM_Work(top()->runProc);
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->mode, 1);
  tap(PAD_R1, 2);
  tap(PAD_RIGHT);
  EXPECT_EQ(D_SYSMITM_HD_GetData(&sub->items[0]), 31);
  const GsPicture p = shot();
  EXPECT_GOLDEN("core", "dbgmenu_number", p.width, p.height, p.rgba);
}

TEST_F(DebugMenuTest, TheDungeonViewerVisitsTheChosenMapFromARandomStartInTheMenusPlace) {
  tap(PAD_DOWN);
  tap(PAD_RIGHT);
  SysmWork* sub = D_SYSM_Work(top()->runProc);
  ASSERT_NE(sub, nullptr);
  sub->items[0].data = 62;
  ProcessRecord* visit = nullptr;
  ASSERT_TRUE(choose_entry(&visit));
  ASSERT_NE(visit, nullptr);
  EXPECT_STREQ(visit->name, "dungeon main proc");
  for (int i = 0; i < 2000 && k_dungeonMainState(visit) < 8; ++i) Idle();
  ASSERT_GE(k_dungeonMainState(visit), 8) << "the area is read and walked";
  EXPECT_EQ(St_GetGlobalMapId(0), 62);
  const Hit2DCell* c = k_hit2dGetHitCell(St_GetLocalMapId(0), St_Get2D_X(0), St_Get2D_Y(0));
  ASSERT_NE(c, nullptr) << "the random start is a cell of the map";
  killProcess(visit);
  EXPECT_TRUE(menu_back(600));
}

TEST_F(DebugMenuTest, UnlinkThenLinkSwitchesBattlesWithAWarningAndTheMenuStays) {
  tap(PAD_DOWN, 2);
  tap(PAD_RIGHT);
  tap(PAD_DOWN);
  tap(PAD_CIRCLE);
  Idle();
  EXPECT_EQ(vostBattle_debug, 1);
  EXPECT_STREQ(k_lastWarningText(), "BATTLE UNLINKED.");
  tap(PAD_UP);
  tap(PAD_CIRCLE);
  Idle();
  EXPECT_EQ(vostBattle_debug, 0);
  EXPECT_STREQ(k_lastWarningText(), "BATTLE LINKED.");
  ASSERT_NE(top(), nullptr);
  EXPECT_EQ(top()->mode, 1);
}

TEST_F(DebugMenuTest, AdvQtvrTestStartsUnderTheRootAndTheMenuComesBack) {
  tap(PAD_RIGHT);    // TEST PRG takes the focus
  tap(PAD_DOWN, 2);  // QUIB
  tap(PAD_RIGHT);
  tap(PAD_DOWN);     // ADV QTVR TEST
  ProcessRecord* menu = debug()->menu;
  ASSERT_TRUE(choose_entry());
  ProcessRecord* started = root_child();
  ASSERT_NE(started, nullptr);
  EXPECT_STREQ(started->name, "bg test proc");
  EXPECT_EQ(started->parent, rootProcessId);
  EXPECT_TRUE(gone(menu));
  // CIRCLE on the first file opens the host file chooser (no host folder here, so it lists nothing) and
  // CROSS cancels it; the viewer then shows its panorama; CROSS closes the view, and the viewer's root
  // is ended as a developer would.
  ProcessRecord* view = searchProcessName("Y_BgTestRootDraw");
  ASSERT_NE(view, nullptr);
  tap(PAD_CIRCLE);
  for (int i = 0; i < 4; ++i) Idle();
  tap(PAD_CROSS);
  for (int i = 0; i < 20; ++i) Idle();
  tap(PAD_CROSS);
  EXPECT_TRUE(gone(view));
  killProcess(started);
  EXPECT_TRUE(menu_back());
}

TEST_F(DebugMenuTest, TheSpriteViewerShowsAMovedAndScaledAnimation) {
  tap(PAD_RIGHT);    // TEST PRG
  tap(PAD_RIGHT);    // WEXLINA
  tap(PAD_DOWN, 4);  // BLBRD
  tap(PAD_CIRCLE);
  ProcessRecord* viewer = searchProcessName("blbrd_test_proc");
  ASSERT_NE(viewer, nullptr);
  auto* w = static_cast<BlbrdTestWork*>(viewer->data);
  Idle();
  tap(PAD_RIGHT, 4);
  tap(PAD_CIRCLE);
  for (int i = 0; i < 200 && w->state != 1; ++i) Idle();
  ASSERT_EQ(w->group, 4);
  tap(PAD_DOWN);
  tap(PAD_RIGHT, 6);
  tap(PAD_CIRCLE);
  Idle();
  ASSERT_NE(w->sprite, nullptr);
  EXPECT_EQ(w->sprite->group, 4);
  EXPECT_EQ(w->sprite->anim, 6);
  // The stick moves it (the menu does not see the stick), R2 shrinks it.
  script.events.push_back({ee_vblank_count() + 1, 0, true, 0, 0, 255, 128, 128});
  pad_host_play_script(&script);
  for (int i = 0; i < 20; ++i) Idle();
  hold(PAD_R2);
  for (int i = 0; i < 40; ++i) Idle();
  hold(0);
  Idle();
  EXPECT_LT(w->sprite->x, 200.0f);
  EXPECT_GT(w->sprite->y, 200.0f);
  EXPECT_LT(w->sprite->scaleX, 1.0f);
  EXPECT_EQ(w->sprite->scaleX, w->sprite->scaleY);
  const GsPicture p = shot();
  EXPECT_GOLDEN("core", "dbgmenu_sprite_viewer", p.width, p.height, p.rgba);
}

TEST_F(DebugMenuTest, ExitEndsTheRunWithStatusOne) {
  tap(PAD_UP);  // from the first entry to the last: EXIT
  hold(PAD_CIRCLE);
  int code = -1;
  try {
    for (int i = 0; i < 5; ++i) Idle();
  } catch (const EeExit& e) {
    code = e.code;
  }
  EXPECT_EQ(code, 1);
}

// Every test entry of the tree, chosen by the pad: its process runs (three frames) or closes, and the
// debug menu comes back when it ends.
TEST_F(DebugMenuTest, EveryEntryRunsOrClosesAndTheMenuComesBack) {
  const SysmWord* groups[] = {debugMenuData_Wexlina, debugMenuData_Talven,   debugMenuData_Quib,
                              debugMenuData_Orbin,   debugMenuData_Doravesk, debugMenuData_Peliquar};
  int entries = 0;
  for (int g = 0; g < 6; ++g) {
    int count = 0;
    for (int i = 0; groups[g][i] != D_SYSM_TAG_END; i += groups[g][i] == D_SYSM_TAG_ITEM ? 6 : 2) {
      if (groups[g][i] == D_SYSM_TAG_ITEM) ++count;
    }
    for (int e = 0; e < count; ++e) {
      SCOPED_TRACE("group " + std::to_string(g) + " entry " + std::to_string(e));
      tap(PAD_RIGHT);
      tap(PAD_DOWN, g);
      tap(PAD_RIGHT);
      tap(PAD_DOWN, e);
      ASSERT_NE(top(), nullptr);
      ProcessRecord* started = nullptr;
      ASSERT_TRUE(choose_entry(&started));
      ++entries;
      for (int i = 0; i < 3; ++i) Idle();
      if (started && existProcess(started)) killProcess(started);
      ASSERT_TRUE(menu_back());
    }
  }
  EXPECT_EQ(entries, 8 + 2 + 4 + 1 + 20 + 3);
  // The dungeon viewer, the number item of its own menu.
  tap(PAD_DOWN);
  tap(PAD_RIGHT);
  EXPECT_TRUE(choose_entry());
  EXPECT_TRUE(menu_back());
}

}  // namespace
