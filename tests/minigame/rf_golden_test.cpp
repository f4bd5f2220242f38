// Golden frames of the mini-game's screens, taken from the running game on the sample disc.
#include "golden.h"
#include "minigame/rf_fixture.h"

namespace {

class RfGolden : public RfGameTest {
 protected:
  void Shot(const char* name) {
    GsPicture p = Picture();
    EXPECT_GOLDEN("minigame", name, p.width, p.height, p.rgba);
  }
  void ToWalking() {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(ToTitle());
    NewGameAtScene(69);
    for (int i = 0; i < 400 && !(rf->mode == 1 && rf->timer[0] > 61); ++i) Idle();
    ASSERT_EQ(rf->mode, 1);
    rf->btl.encount = 0;
  }
};

// The computer switching on: the title warming up line by line, half-way.
TEST_F(RfGolden, PowerOnEffect) {
  ctl = rf_CreateDarivereStart_Controler(nullptr);
  for (int i = 0; i < 100 && rf_tsk_GetDarivereStartStatus(ctl) == 0; ++i) Press(PAD_CIRCLE, 9);
  ASSERT_EQ(rf_tsk_GetDarivereStartStatus(ctl), 1);
  game = rf_initDariVereProc(nullptr);
  killProcess(ctl);
  ctl = nullptr;
  Frames(52 + 32);
  ASSERT_EQ(rf_top_code, 2);
  Shot("power_on");
}

// The first-person corridor north of the start, the dungeon window, compass, mini-map and status line;
// then the full map of the floor.
TEST_F(RfGolden, CorridorViewAndMap) {
  ToWalking();
  Frames(2);
  Shot("corridor");
  rf_itm_set_count(90, 1);
  Press(PAD_TRIANGLE, 12);
  for (int i = 0; i < 5 && rf->cmdCursor != 3; ++i) Press(PAD_DOWN, 2);
  Press(PAD_CIRCLE, 6);
  ASSERT_EQ(rf->mode, 96);
  Shot("map");
}

// A battle of two groups (three of kind 0, one of kind 1) at the player's command.
TEST_F(RfGolden, BattleWithTwoGroupsAndTheCommandWindow) {
  ToWalking();
  rf_SetEventFlag(84);  // no ambush roll
  rf_Battle_Encount_EventScene(-1, 0, 3, 1, 1, -1, 0, 0, 0);
  rf->mode = 256;
  for (int i = 0; i < 200 && rfbtl->phase != 2; ++i) Idle();
  Frames(12);
  ASSERT_EQ(rfbtl->phase, 2);
  Shot("battle");
}

// The sphinx's riddle: the question, the answer with its hidden letters and the kana grid.
TEST_F(RfGolden, RiddleEntryGrid) {
  ToWalking();
  rf_SetWordInput(1, 6);
  Frames(90);
  Press(PAD_RIGHT, 2);
  Press(PAD_DOWN, 12);
  ASSERT_EQ(rf->mode, 768);
  Shot("riddle");
}

// The staff roll with its first lines between the bars (the roll stepped on without drawing).
TEST_F(RfGolden, StaffRoll) {
  ToWalking();
  rf->mode = 2048;
  Frames(1);
  rf->mode = 2050;
  for (int i = 0; i < 1500; ++i) {
    rf_ProcStaffroll();
    bs->queued = 0;
  }
  Frames(2);
  Shot("staff_roll");
}

}  // namespace
