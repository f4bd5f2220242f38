// The house item screen played from the room's command hub: storing, taking, swapping, selling,
// alchemy and use. Each step checks the whole of the bag, the room and the money against what it
// should change, the sounds it played and what was printed, with frames of the screen.
#include <gtest/gtest.h>

#include <algorithm>

#include "golden.h"
#include "items/store_steps.h"
#include "pad_steps.h"
#include "items/h_item.h"
#include "state/h_cmdsum.h"
#include "state/screen_fixture.h"
#include "state/st_tbl.h"
#include "state/vost_dat.h"

namespace {

ProcWord stay(ProcessRecord*) {
  StoreSteps::Listen();
  return PROC_CONTINUE;
}

// Sample items chosen by what the steps need of them.
struct Picks {
  u16 store = ST_NONE, swapIn = ST_NONE, swapOut = ST_NONE, sale = ST_NONE, param = ST_NONE;
  u16 alcBag = ST_NONE, alcRoom = ST_NONE, alcResult = ST_NONE;
  // A second recipe, whose result the room holds at its cap.
  u16 fullBag = ST_NONE, fullRoom = ST_NONE, fullResult = ST_NONE;
  u16 ammo = 334;
};

Picks pick() {
  Picks p;
  auto consumable = [](u16 id) { return GetItemTblPtr(id)->kind == ITEM_KIND_ITEM && H_GetItemDataFmt(id) && id != 137 && id != 209 && id != 238; };
  // Alchemy: two consumables making a consumable of another category than theirs.
  for (const AlchemyRow* r = Alchemy_Tbl; r->first != ST_NONE && p.alcBag == ST_NONE; ++r)
    if (consumable(r->first) && consumable(r->second) && consumable(r->result) && r->better == ST_NONE && r->result != 376)
      p.alcBag = r->first, p.alcRoom = r->second, p.alcResult = r->result;
  for (u16 id = 200; id < 330; ++id) {
    if (!consumable(id) || id == p.alcBag || id == p.alcRoom || id == p.alcResult) continue;
    const item_data_fmt* d = H_GetItemDataFmt(id);
    const u8 cat = GetItemTblPtr(id)->category;
    if (p.sale == ST_NONE && d->price == 40 && cat != GetItemTblPtr(p.alcRoom)->category) p.sale = id;
    else if (p.param == ST_NONE && d->effect >= 4 && d->effect <= 10 && d->useClass && d->amount) p.param = id;
    else if (p.store == ST_NONE) p.store = id;
    else if (p.swapIn == ST_NONE && cat != GetItemTblPtr(p.store)->category) p.swapIn = id;
    else if (p.swapOut == ST_NONE) p.swapOut = id;
  }
  auto free = [&](u16 id) {
    for (u16 q : {p.store, p.swapIn, p.swapOut, p.sale, p.param, p.alcBag, p.alcRoom, p.alcResult})
      if (q == id) return false;
    return consumable(id);
  };
  for (const AlchemyRow* r = Alchemy_Tbl; r->first != ST_NONE && p.fullBag == ST_NONE; ++r)
    if (free(r->first) && free(r->second) && free(r->result) && r->better == ST_NONE && r->result != 376)
      p.fullBag = r->first, p.fullRoom = r->second, p.fullResult = r->result;
  return p;
}

class HouseTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    if (HasFatalFailure()) return;
    PadSteps::HoldGameSequence();
    RunFrames(2);
    Init_StBuff();
    for (s32 s = 0; s < ST_ITEM_SLOTS; ++s) St_SetItemId(s, ST_NONE), St_SetItemNum(s, 0);
    owner = regProcess__(nullptr, 2113, "test owner", stay, nullptr, nullptr);
    p = pick();
  }
  void Put(s32 slot, u16 item, u16 num) {
    St_SetItemId(slot, item);
    St_SetItemNum(slot, num);
    St_CopyItemData(slot, item);
  }
  // A step that stopped half-way gives back what it captured, its failure among it.
  void TearDown() override {
    steps.Release();
    ScreenTest::TearDown();
  }
  ProcessRecord* Screen() { return searchProcessName("H_HouseItemScreenDraw"); }
  s16 State() { return H_HouseItemScreenState(Screen()); }
  // The screen takes input: state 5 with its cursor at rest.
  bool Ready() {
    return RunUntil(
        [&] {
          const ItemCursorWork* c = H_ItemCursorWork(searchProcessName("H_ItemScn1CurDraw"));
          return State() == 5 && c && c->mode == 1;
        },
        200);
  }
  // Presses a button and waits until the screen takes input again.
  void Do(u16 button) {
    press(button);
    ASSERT_TRUE(Ready()) << "state " << State();
  }
  s8 Category() {
    ProcessRecord* cat = searchProcessName("H_CatItemScn1");
    return GetChoiceH_CatItemScn1(cat);
  }
  // Steps the category up with R1; past 17 the search list opens, where R1 goes on to category 0.
  void GoCategory(s8 c) {
    for (int i = 0; i < 20 && Category() != c; ++i) {
      press(PAD_R1);
      CatItemScn1Work* cat = H_CatItemScn1Work(searchProcessName("H_CatItemScn1"));
      if (RunUntil([&] { return cat->state == 3; }, 10)) press(PAD_R1);
      ASSERT_TRUE(Ready()) << "state " << State();
    }
    ASSERT_EQ(Category(), c);
  }
  // The room list position of an item in the current category.
  s16 RoomIndex(u16 item) {
    const u16* list = H_HouseItemScreenList(Screen());
    for (s16 i = 0; i < ITEM_LIST_MAX && list[i] != ST_NONE; ++i)
      if (list[i] == item) return i;
    return -1;
  }
  void ToRoom(u16 item) {
    s16 col = 0;
    H_HouseItemScreenCursor(Screen(), &col);
    if (col == 0) Do(PAD_LEFT);
    const s16 want = RoomIndex(item);
    ASSERT_GE(want, 0);
    for (int i = 0; i < 130 && H_HouseItemScreenCursor(Screen(), nullptr) != want; ++i)
      Do(H_HouseItemScreenCursor(Screen(), nullptr) < want ? PAD_DOWN : PAD_UP);
  }
  void ToBag(s16 slot) {
    s16 col = 0;
    H_HouseItemScreenCursor(Screen(), &col);
    if (col == 1) Do(PAD_RIGHT);
    for (int i = 0; i < 30 && H_HouseItemScreenCursor(Screen(), nullptr) != slot; ++i)
      Do(H_HouseItemScreenCursor(Screen(), nullptr) < slot ? PAD_DOWN : PAD_UP);
    ASSERT_EQ(H_HouseItemScreenCursor(Screen(), nullptr), slot);
  }
  // Alchemy of a bag slot (chosen first) with an item of the room, until the dialog shows.
  void AlchemyWithTheRoom(s16 slot, u16 item) {
    GoCategory(s8(GetItemTblPtr(item)->category));
    ToBag(slot);
    Do(PAD_SQUARE);
    ToRoom(item);
    press(PAD_SQUARE);
    ASSERT_TRUE(RunUntil([] { return searchProcessName("H_AlcDlgDisp") != nullptr; }, 120));
  }
  void Begin() { steps.Begin(); }
  void End(const char* step, std::initializer_list<s32> sounds) { steps.End(step, sounds); }
  void Golden(const char* name) {
    RunFrames(40);
    GsPicture pic = Picture();
    EXPECT_GOLDEN("items", name, pic.width, pic.height, pic.rgba);
  }
  ProcessRecord* owner = nullptr;
  Picks p;
  StoreSteps steps;
  StoreDump& want = steps.want;
};

TEST_F(HouseTest, FromTheHubThroughEveryAction) {
  ASSERT_NE(p.sale, ST_NONE);
  ASSERT_NE(p.param, ST_NONE);
  ASSERT_NE(p.alcBag, ST_NONE);
  ASSERT_NE(p.swapOut, ST_NONE);
  ASSERT_NE(p.fullBag, ST_NONE);
  // An accessory and a sword that make a consumable, which neither of their slots may hold.
  const u16 ring = 158, sword = 80, made = _H_AnsAlchemy(ring, sword, nullptr);
  ASSERT_NE(made, ST_NONE);
  ASSERT_EQ(GetItemTblPtr(made)->kind, ITEM_KIND_ITEM);
  Put(1, sword, 1);
  Put(4, ring, 1);
  Put(5, p.store, 5);
  St_SetRoomItemNum(p.store, 98);
  St_SetRoomItemNum(p.ammo, 120);
  St_SetRoomItemNum(p.swapIn, 1);
  Put(6, p.swapOut, 1);
  St_SetRoomItemNum(p.sale, 5);
  Put(7, p.alcBag, 1);
  St_SetRoomItemNum(p.alcRoom, 2);
  Put(8, p.param, 1);
  Put(10, p.fullBag, 1);
  St_SetRoomItemNum(p.fullRoom, 1);
  St_SetRoomItemNum(p.fullResult, 99);
  St_SetPcMony(ST_PC_ID, 1000);

  // The hub of the room: items is the third command.
  Begin();
  ProcessRecord* hub = start2H_CmdSumDraw(owner, 0);
  ASSERT_TRUE(RunUntil([&] { return static_cast<CmdSumWork*>(hub->data)->state == 3; }, 120));
  press(PAD_DOWN);
  press(PAD_DOWN);
  press(PAD_CIRCLE);
  ASSERT_TRUE(RunUntil([&] { return Screen() != nullptr; }, 60)) << "the items command opens the house item screen";
  ASSERT_TRUE(Ready());
  GoCategory(s8(GetItemTblPtr(p.store)->category));
  End("opening", {});
  Golden("house_open");

  // Store a filled slot: 98 + 5 makes 99 at home and 4 stay in the slot.
  Begin();
  ToBag(5);
  Do(PAD_CIRCLE);
  Do(PAD_CIRCLE);
  want.room[p.store] = 99;
  want.Slot(5, p.store, 4);
  End("store", {1, 1593, 24});
  Golden("house_stored");

  // Take ammunition from a room of 120: a stack of 50 into the empty slot 9, 70 stay.
  Begin();
  GoCategory(17);
  ToRoom(p.ammo);
  Do(PAD_CIRCLE);
  ToBag(9);
  Do(PAD_CIRCLE);
  want.room[p.ammo] = 70;
  want.Slot(9, p.ammo, 50);
  End("ammunition", {1593, 23});

  // Take a consumable into an occupied slot: the two swap.
  Begin();
  GoCategory(s8(GetItemTblPtr(p.swapIn)->category));
  ToRoom(p.swapIn);
  Do(PAD_CIRCLE);
  ToBag(6);
  Do(PAD_CIRCLE);
  want.room[p.swapIn] = 0;
  want.room[p.swapOut] = 1;
  want.Slot(6, p.swapIn, 1);
  End("swap", {1593, 23});

  // Sell 3 at 40: 120 more money, 2 stay.
  Begin();
  GoCategory(s8(GetItemTblPtr(p.sale)->category));
  ToRoom(p.sale);
  press(PAD_TRIANGLE);
  press(PAD_UP);
  press(PAD_UP);
  RunFrames(10);
  Golden("house_sale_count");
  Do(PAD_CIRCLE);
  want.money = 1120;
  want.room[p.sale] = 2;
  End("sale", {21, 1586});

  // Alchemy of a bag item with a room item: the result goes to the room, and the dialog says where.
  Begin();
  AlchemyWithTheRoom(7, p.alcRoom);
  want.Slot(7, ST_NONE, 0);
  want.room[p.alcRoom] = 1;
  ++want.room[p.alcResult];
  End("alchemy", {1587, 22});
  Golden("house_alchemy_dialog");
  press(PAD_CIRCLE);
  ASSERT_TRUE(Ready());

  // Alchemy of a bag item with a room item whose result the room holds at its cap: the result goes to
  // the bag slot the first ingredient left, and the room's count is not raised past the cap.
  Begin();
  AlchemyWithTheRoom(10, p.fullRoom);
  want.Slot(10, p.fullResult, 1);
  want.room[p.fullRoom] = 0;
  End("alchemy into a full room", {1587, 22});
  press(PAD_CIRCLE);
  ASSERT_TRUE(Ready());

  // Alchemy of two equipped items whose result neither slot may hold: it goes to the first empty bag
  // slot (7, emptied by the alchemy before), and the dialog names the bag.
  Begin();
  ToBag(4);
  Do(PAD_SQUARE);
  ToBag(1);
  press(PAD_SQUARE);
  ASSERT_TRUE(RunUntil([] { return searchProcessName("H_AlcDlgDisp") != nullptr; }, 120));
  want.Slot(1, ST_NONE, 0);
  want.Slot(4, ST_NONE, 0);
  want.Slot(7, made, 1);
  End("alchemy of equipment", {1587, 22});
  press(PAD_CIRCLE);
  ASSERT_TRUE(Ready());

  // Use a parameter item on the player.
  Begin();
  const s32 before = St_GetRealParam(ST_PC_ID, H_GetItemDataFmt(p.param)->effect - 3);
  ToBag(8);
  Do(PAD_SQUARE);
  Do(PAD_SQUARE);
  want.Slot(8, ST_NONE, 0);
  End("use", {18});
  EXPECT_EQ(St_GetRealParam(ST_PC_ID, H_GetItemDataFmt(p.param)->effect - 3),
            std::min(99, before + H_GetItemDataFmt(p.param)->amount));

  // The search list.
  Begin();
  GoCategory(17);
  press(PAD_R1);
  ASSERT_TRUE(RunUntil([] { return H_CatItemScn1Work(searchProcessName("H_CatItemScn1"))->state == 3; }, 60));
  press(PAD_DOWN);
  Golden("house_search_list");
  press(PAD_CIRCLE);
  ASSERT_TRUE(Ready());

  // Leaving ends the screen, and the hub's menu comes back.
  press(PAD_CROSS);
  ASSERT_TRUE(RunUntil([&] { return Screen() == nullptr; }, 120));
  End("search list and leaving", {});
}

}  // namespace
