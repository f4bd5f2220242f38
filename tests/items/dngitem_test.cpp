// The dungeon item screen with the battle's placeholders: the slot rules as tables, and the screen
// played with the controller (use in a battle, discarding, paging, the selection mode), with frames.
#include <gtest/gtest.h>

#include "battle/pending.h"
#include "dungeon/pending.h"
#include "items/dungeon_visit.h"
#include "golden.h"
#include "items/h_item.h"
#include "pad_steps.h"
#include "state/screen_fixture.h"
#include "state/st_tbl.h"
#include "state/vost_dat.h"

namespace {

class DngSlotsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Init_StBuff();
    for (s32 s = 0; s < ST_ITEM_SLOTS; ++s) St_SetItemId(s, ST_NONE), St_SetItemNum(s, 0);
  }
  static void Put(s32 slot, u16 item, u16 num = 1) {
    St_SetItemId(slot, item);
    St_SetItemNum(slot, num);
    St_CopyItemData(slot, item);
  }
  static u16 First(u8 kind, s32 effect = -1) {
    for (u16 id = 0; id < ITEM_EVENT_FIRST; ++id) {
      const ItemTblRow* r = GetItemTblPtr(id);
      if (r->kind != kind || id == 137 || id == 209 || id == 238) continue;
      if (effect >= 0 && H_GetItemDataFmt(id)->effect != effect) continue;
      if (kind == ITEM_KIND_ITEM && H_GetItemDataFmt(id)->useClass == 0) continue;
      return id;
    }
    return ST_NONE;
  }
};

TEST_F(DngSlotsTest, ExchangeRuleOverSlotClasses) {
  const u16 sword = 55, gun = 0, ware = 113, acce = 156, item = First(ITEM_KIND_ITEM);
  struct Case {
    const char* name;
    s32 a, b;
    u16 ia, ib;
    s32 want;
  } cases[] = {
      {"two bag slots", 5, 9, item, ware, 1},
      {"both empty", 0, 4, ST_NONE, ST_NONE, 1},
      {"a sword from the bag into the gun slot", 7, 0, sword, gun, 1},
      {"a sword into an empty gun slot", 7, 0, sword, ST_NONE, 1},
      {"armour into the accessory slot", 6, 4, ware, ST_NONE, 0},
      {"armour into the armour slot", 6, 3, ware, ST_NONE, 1},
      {"the equipped armour into an empty bag slot", 3, 12, ware, ST_NONE, 1},
      {"a consumable into a weapon slot", 8, 2, item, ST_NONE, 0},
      {"an accessory swapped with a gun", 4, 1, acce, gun, 0},
      {"an accessory into its slot", 9, 4, acce, ST_NONE, 1},
      {"a consumable for the accessory", 4, 9, acce, item, 0},
  };
  for (const Case& c : cases) {
    SetUp();
    if (c.ia != ST_NONE) Put(c.a, c.ia);
    if (c.ib != ST_NONE) Put(c.b, c.ib);
    EXPECT_EQ(H_CheckChgSlots(c.a, c.b), c.want) << c.name;
    EXPECT_EQ(H_CheckChgSlots(c.b, c.a), c.want) << c.name << " (turned round)";
  }
}

TEST_F(DngSlotsTest, UseRuleReloadAndItsRefusals) {
  const u16 gun = 0, ammo = 334;  // gun 0 takes type 1, which 334 is
  Put(1, gun);
  Put(5, ammo, 50);
  Put(6, 335, 50);  // another type
  const u16 max = GetItemGunTblPtr(0)->tamaMax;
  u16 now = 2;
  std::memcpy(St_GetItemData(1)->raw + GUN_OFS_TAMA_NOW, &now, 2);
  EXPECT_EQ(H_CheckUseSlots(5, 1), 3);
  EXPECT_EQ(H_CheckUseSlots(6, 1), 0);  // another type of ammunition
  H_ReloadSlots(5, 1);
  EXPECT_EQ(H_GetItemDetailU16(St_GetItemData(1), GUN_OFS_TAMA_NOW), max);
  EXPECT_EQ(St_GetItemNum(5), 50 - (max - 2));
  EXPECT_EQ(H_CheckUseSlots(5, 1), 0);  // full now
  // The last rounds all go in, and the stack is gone.
  now = 0;
  std::memcpy(St_GetItemData(1)->raw + GUN_OFS_TAMA_NOW, &now, 2);
  St_SetItemNum(5, 3);
  H_ReloadSlots(5, 1);
  EXPECT_EQ(H_GetItemDetailU16(St_GetItemData(1), GUN_OFS_TAMA_NOW), 3);
  EXPECT_EQ(St_GetItemId(5), ST_NONE);
  // A consumable on itself; one of class 0 is refused; an empty slot allows nothing.
  const u16 usable = First(ITEM_KIND_ITEM);
  Put(7, usable);
  EXPECT_EQ(H_CheckUseSlots(7, 7), 1);
  for (u16 id = 0; id < ITEM_EVENT_FIRST; ++id)
    if (const item_data_fmt* d = H_GetItemDataFmt(id); d && d->useClass == 0 && id != 137) {
      Put(8, id);
      break;
    }
  EXPECT_EQ(H_CheckUseSlots(8, 8), 0);
  EXPECT_EQ(H_CheckUseSlots(9, 9), 0);
  EXPECT_EQ(H_CheckUseSlots(7, 9), 0);
}

TEST_F(DngSlotsTest, AlchemyPlacesTheResultWhereItFits) {
  // Bag 254 with the sword 64 in a weapon slot makes a consumable: it goes to the first slot.
  Put(1, 64);
  Put(7, 254);
  ASSERT_EQ(H_CheckUseSlots(7, 1), 2);
  const u16 r = H_AlchemySlots(7, 1);
  EXPECT_EQ(r, _H_AnsAlchemy(254, 64, nullptr));
  EXPECT_EQ(St_GetItemId(7), r);
  EXPECT_EQ(St_GetItemId(1), ST_NONE);
  // Both equipped (an accessory and a sword making a consumable): neither slot may hold it, so it
  // goes to the first empty bag slot.
  SetUp();
  Put(4, 158);
  Put(1, 80);
  Put(5, 200);
  const u16 r2 = H_AlchemySlots(4, 1);
  ASSERT_NE(r2, ST_NONE);
  EXPECT_EQ(GetItemTblPtr(r2)->kind, ITEM_KIND_ITEM);
  EXPECT_EQ(St_GetItemId(6), r2);
  EXPECT_EQ(St_GetItemId(4), ST_NONE);
  EXPECT_EQ(St_GetItemId(1), ST_NONE);
  // ... and with the bag full nothing is taken.
  SetUp();
  Put(4, 158);
  Put(1, 80);
  for (s32 s = ST_BAG_FIRST; s < ST_ITEM_SLOTS; ++s) Put(s, 200);
  EXPECT_EQ(H_AlchemySlots(4, 1), ST_NONE);
  EXPECT_EQ(St_GetItemId(4), 158);
  EXPECT_EQ(St_GetItemId(1), 80);
}

// ---- the screen ----

ProcWord dng_owner(ProcessRecord*) { return PROC_CONTINUE; }

class DngScreenTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    if (HasFatalFailure()) return;
    PadSteps::HoldGameSequence();
    RunFrames(2);
    Init_StBuff();
    SetDungeonVisit(1);
    *D_BTLWK_PendingCalls() = {};
    owner = regProcess__(nullptr, 2113, "test owner", dng_owner, nullptr, nullptr);
  }
  void TearDown() override {
    SetDungeonVisit(0);
    St_SetExist(0, 0);
    ScreenTest::TearDown();
  }
  static void Put(s32 slot, u16 item, u16 num = 1) {
    St_SetItemId(slot, item);
    St_SetItemNum(slot, num);
    St_CopyItemData(slot, item);
  }
  s16 State(s16* a = nullptr, s16* b = nullptr) { return H_DngItemScreenState(screen, a, b, nullptr); }
  bool Ready() {
    return RunUntil(
        [&] {
          const ItemCursorWork* c = H_ItemCursorWork(searchProcessName("H_ItemScn1CurDraw"));
          return State() == 5 && c && c->mode == 1;
        },
        300);
  }
  void Do(u16 b) {
    press(b);
    ASSERT_TRUE(Ready()) << "state " << State();
  }
  s16 A() {
    s16 a = 0;
    State(&a);
    return a;
  }
  void Shot(const char* name) {
    RunFrames(30);
    GsPicture pic = Picture();
    EXPECT_GOLDEN("items", name, pic.width, pic.height, pic.rgba);
  }
  ProcessRecord* owner = nullptr;
  ProcessRecord* screen = nullptr;
};

TEST_F(DngScreenTest, PagesAndAUseInABattle) {
  const u16 hp = [] {
    for (u16 id = 200; id < 330; ++id)
      if (const item_data_fmt* d = H_GetItemDataFmt(id); d && d->effect == 1 && d->useClass >= 1 && d->amount) return id;
    return u16(ST_NONE);
  }();
  ASSERT_NE(hp, ST_NONE);
  Put(0, 0);
  Put(3, 113);
  Put(5, hp);
  Put(6, 334, 50);
  Put(8, 150);
  Put(9, 251);
  St_SetExist(0, 1);
  StSetNowAP(0, 100);
  St_SetMaxHp(0, 500);
  St_SetHp(0, 499);
  screen = startH_DmgItemScreen(owner);
  ASSERT_TRUE(Ready());
  Shot("dngitem_page0");
  // R2 runs down the page and then on, L2 back.
  for (s32 want : {4, 5, 9, 10, 14, 15, 19, 19}) {
    Do(PAD_R2);
    EXPECT_EQ(A(), want);
  }
  Do(PAD_L2);
  EXPECT_EQ(A(), 15);
  Do(PAD_L2);
  EXPECT_EQ(A(), 14);
  for (int i = 0; i < 3; ++i) Do(PAD_L2);
  EXPECT_EQ(A(), 5);
  Do(PAD_L2);
  EXPECT_EQ(A(), 4);  // back on the equipment page
  Do(PAD_DOWN);
  EXPECT_EQ(A(), 5);
  // Use the HP item at HP max - 1: HP reaches the maximum and the battle is charged.
  Do(PAD_SQUARE);
  Do(PAD_SELECT);  // the description window
  Do(PAD_DOWN);
  Do(PAD_DOWN);
  Do(PAD_DOWN);
  Shot("dngitem_page1_balloon");
  Do(PAD_UP);
  Do(PAD_UP);
  Do(PAD_UP);
  press(PAD_SQUARE);
  ASSERT_TRUE(Ready());
  EXPECT_EQ(St_GetHp(0), 500);
  EXPECT_EQ(St_GetItemId(5), ST_NONE);
  EXPECT_EQ(D_BTLWK_PendingCalls()->useItem, 1);
  // Too few action points: nothing happens but the navigator's word.
  StSetNowAP(0, 5);
  Do(PAD_SQUARE);
  Do(PAD_DOWN);
  press(PAD_SQUARE);
  EXPECT_EQ(D_BTLWK_PendingCalls()->useItem, 1);
  Do(PAD_CROSS);
  // Leaving.
  press(PAD_CROSS);
  ASSERT_TRUE(RunUntil([&] { return !existProcess(screen); }, 200));
  EXPECT_EQ(D_BTLWK_PendingCalls()->changeArms, 1);
}

TEST_F(DngScreenTest, DiscardCountStaysWithinTheStack) {
  Put(6, 334, 3);
  screen = startH_DmgItemScreen(owner);
  ASSERT_TRUE(Ready());
  Do(PAD_R2);
  Do(PAD_DOWN);
  Do(PAD_DOWN);
  ASSERT_EQ(A(), 6);
  press(PAD_TRIANGLE);
  ASSERT_TRUE(RunUntil([&] { return State() == 10; }, 30));
  for (int i = 0; i < 5; ++i) press(PAD_UP);
  s16 b = 0;
  State(nullptr, &b);
  EXPECT_EQ(b, 3);
  for (int i = 0; i < 5; ++i) press(PAD_DOWN);
  State(nullptr, &b);
  EXPECT_EQ(b, 1);
  press(PAD_UP);
  press(PAD_CIRCLE);
  ASSERT_TRUE(Ready());
  EXPECT_EQ(St_GetItemNum(6), 1);
  // All the rest: the slot empties.
  press(PAD_TRIANGLE);
  ASSERT_TRUE(RunUntil([&] { return State() == 10; }, 30));
  press(PAD_CIRCLE);
  ASSERT_TRUE(Ready());
  EXPECT_EQ(St_GetItemId(6), ST_NONE);
}

TEST_F(DngScreenTest, SelectionModeResults) {
  Put(5, 200);
  struct Case {
    u16 button;
    s16 want;
  } cases[] = {{PAD_CROSS, -1}, {PAD_R1, -2}, {PAD_CIRCLE, 5}};
  for (const Case& c : cases) {
    screen = startH_DngItemUseScreen(owner);
    ASSERT_TRUE(Ready());
    EXPECT_EQ(A(), 5);
    press(c.button);
    s16 r = 99;
    ASSERT_TRUE(RunUntil([&] { return SyncH_DngItemUseScreen(screen, &r) == 1; }, 200));
    EXPECT_EQ(r, c.want);
    RunFrames(2);
  }
  // CIRCLE on an empty slot only plays its sound.
  screen = startH_DngItemUseScreen(owner);
  ASSERT_TRUE(Ready());
  Do(PAD_DOWN);
  press(PAD_CIRCLE);
  RunFrames(5);
  EXPECT_EQ(State(), 5);
  killProcess(screen);
}

}  // namespace
