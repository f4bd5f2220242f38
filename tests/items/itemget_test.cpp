// The item get screen on the sample disc: the evening delivery opens it; entries go to the room (held
// at the cap), all at once into the bag (as far as it has room), and the rest is discarded after the
// question. The delivery's steps check the whole of the bag, the room and the money, their sounds
// and what was printed.
#include <gtest/gtest.h>

#include "golden.h"
#include "items/h_item.h"
#include "items/pending.h"
#include "items/store_steps.h"
#include "pad_steps.h"
#include "platform/text/sjis.h"
#include "state/h_recive.h"
#include "state/screen_fixture.h"
#include "state/st_tbl.h"
#include "state/vost_dat.h"
#include "ui2d/h_msgdlg.h"

namespace {

ProcWord get_owner(ProcessRecord*) {
  StoreSteps::Listen();
  return PROC_CONTINUE;
}

class ItemGetTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    if (HasFatalFailure()) return;
    PadSteps::HoldGameSequence();
    RunFrames(2);
    Init_StBuff();
    for (s32 s = 0; s < ST_ITEM_SLOTS; ++s) St_SetItemId(s, ST_NONE), St_SetItemNum(s, 0);
    owner = regProcess__(nullptr, 2113, "test owner", get_owner, nullptr, nullptr);
  }
  void TearDown() override {
    steps.Release();
    ScreenTest::TearDown();
  }
  static ProcessRecord* Screen() { return searchProcessName("H_ItemGetDraw"); }
  static s16 State(s16* level = nullptr, s16* count = nullptr) { return H_ItemGetScreenState(Screen(), level, count); }
  bool Ready() {
    return RunUntil(
        [&] {
          const ItemCursorWork* c = H_ItemCursorWork(searchProcessName("H_ItemScn1CurDraw"));
          return State() == 5 && (!c || c->mode == 1);
        },
        300);
  }
  static s32 Pending() {
    s32 n = 0;
    for (s32 i = 0; i < ST_GETITEM_ENTRIES; ++i) n += GetPtrGetItemBuff(i)->used != 0;
    return n;
  }
  static u16 Plain(s32 n) {
    for (u16 id = 200; id < 330; ++id)
      if (GetItemTblPtr(id)->kind == ITEM_KIND_ITEM && id != 209 && id != 238 && n-- == 0) return id;
    return ST_NONE;
  }
  ProcessRecord* owner = nullptr;
  StoreSteps steps;
};

TEST_F(ItemGetTest, TheEveningDeliveryToTheRoomAtTheCapThenAllToTheBagThenDiscard) {
  const u16 a = Plain(0), b = Plain(1), filler = Plain(2);
  St_SetRoomItemNum(a, 98);
  St_SetZUDIReciveItem(a, 5);
  St_SetZUDIReciveItem(b, 3);
  // Two free bag slots.
  for (s32 s = ST_BAG_FIRST; s < ST_ITEM_SLOTS - 2; ++s) St_SetItemId(s, filler), St_SetItemNum(s, 1);
  StoreDump& want = steps.want;

  // The delivery opens the screen, with its sound and the navigator's word.
  steps.Begin();
  ProcessRecord* recive = startH_MyHouseRecive(owner);
  ASSERT_TRUE(RunUntil([&] { return static_cast<ReciveWork*>(recive->data)->state == 2; }, 60));
  press(PAD_CIRCLE);
  ASSERT_TRUE(RunUntil([] { return Screen() != nullptr; }, 120)) << "the delivery opens the item get screen";
  ASSERT_TRUE(Ready());
  s16 count = 0;
  State(nullptr, &count);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(Pending(), 0);  // the screen holds them now
  steps.End("opening", {8, 2761 + 13});

  // To the room: 98 + 5 makes 99, and 4 stay listed.
  steps.Begin();
  press(PAD_CIRCLE);  // choose entries
  ASSERT_TRUE(Ready());
  hold(PAD_CIRCLE);
  RunFrames(8);
  hold(0);
  GsPicture pic = Picture();
  EXPECT_GOLDEN("items", "itemget_flight", pic.width, pic.height, pic.rgba);
  ASSERT_TRUE(Ready());
  want.room[a] = 99;
  steps.End("to the room", {1, 24});
  EXPECT_EQ(H_ItemGetScreenList(Screen())[0].num, 4);

  // All to the bag with two free slots: they fill, the rest stays listed.
  steps.Begin();
  press(PAD_CROSS);
  ASSERT_TRUE(Ready());
  press(PAD_DOWN);  // the bag
  press(PAD_CIRCLE);
  ASSERT_TRUE(Ready());
  hold(PAD_L1);
  RunFrames(2);
  hold(PAD_L1 | PAD_CIRCLE);
  RunFrames(2);
  hold(0);
  RunFrames(2);
  ASSERT_TRUE(Ready());
  want.Slot(18, a, 1);
  want.Slot(19, a, 1);
  steps.End("all to the bag", {0, 23});
  State(nullptr, &count);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(H_ItemGetScreenList(Screen())[0].num, 2);
  EXPECT_EQ(H_ItemGetScreenList(Screen())[1].num, 3);

  // Leaving with entries left asks first; yes discards them.
  steps.Begin();
  press(PAD_CROSS);
  ASSERT_TRUE(Ready());
  press(PAD_CROSS);
  ASSERT_TRUE(RunUntil([] { return State() == 11; }, 60));
  ProcessRecord* dialog = nullptr;
  ASSERT_TRUE(RunUntil([&] { return (dialog = searchProcessName("H MSG DIALOG Draw")) != nullptr; }, 60));
  const auto* question = static_cast<const MsgDialogWork*>(dialog->data);
  EXPECT_EQ(question->kind, MSGDLG_KIND_YESNO);
  EXPECT_STREQ(question->text, "＠改行残りのアイテムを破棄します。＠改行＠改行よろしいですか？"_sj);
  RunFrames(40);
  press(PAD_CIRCLE);
  ASSERT_TRUE(RunUntil([] { return Screen() == nullptr; }, 200));
  steps.End("discard", {2});
  EXPECT_EQ(Pending(), 0);
}

// Ammunition comes in boxes of 50: only whole boxes go into the room, and none is lost at the cap.
TEST_F(ItemGetTest, AmmunitionBoxesToTheRoom) {
  struct Case {
    u16 room, boxes;
    u16 wantRoom, wantLeft;
  } cases[] = {{0, 3, 150, 0}, {990, 1, 990, 1}, {900, 3, 950, 2}, {120, 2, 220, 0}};
  for (const Case& c : cases) {
    Init_StBuff();
    St_SetRoomItemNum(334, c.room);
    SetGetItemBuff(334, c.boxes);
    ProcessRecord* s = _startH_ItemGetDraw(owner, 0);
    ASSERT_TRUE(Ready());
    press(PAD_CIRCLE);
    ASSERT_TRUE(Ready());
    press(PAD_CIRCLE);
    RunFrames(20);
    EXPECT_EQ(St_GetRoomItemNum(334), c.wantRoom) << c.room << "+" << c.boxes;
    if (c.wantLeft) {
      ASSERT_TRUE(Ready());
      EXPECT_EQ(H_ItemGetScreenList(s)[0].num, c.wantLeft) << c.room << "+" << c.boxes;
      killProcess(s);
    }
    ASSERT_TRUE(RunUntil([] { return Screen() == nullptr; }, 200));
  }
}

// The bag-only mode: the room cannot be chosen, and each confirmation puts one piece in a slot.
TEST_F(ItemGetTest, BagOnlyModeFillsOneSlotAPress) {
  const u16 a = Plain(0);
  SetGetItemBuff(a, 3);
  _startH_ItemGetDraw(owner, 1);
  ASSERT_TRUE(Ready());
  press(PAD_UP);  // nothing: the room is not offered
  press(PAD_CIRCLE);
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(Ready());
    press(PAD_CIRCLE);
  }
  ASSERT_TRUE(RunUntil([] { return Screen() == nullptr; }, 200));
  for (s32 s = 5; s < 8; ++s) EXPECT_EQ(St_GetItemId(s), a) << s;
  EXPECT_EQ(St_GetRoomItemNum(a), 0);
}

// Every pending entry is taken when the screen starts, so the 64 entries are free again for the next
// gifts; all of them sent at once, what does not fit discarded after the question.
TEST_F(ItemGetTest, EveryPendingEntryIsTakenAndSentOrDiscarded) {
  const u16 plain = Plain(0);
  const u16 ammo = 334;
  auto bagged = [](u16 item) {
    s32 n = 0;
    for (s32 s = ST_BAG_FIRST; s < ST_ITEM_SLOTS; ++s) n += St_GetItemId(s) == item;
    return n;
  };
  // Sends everything to the destination in one go, then leaves, discarding what is left.
  auto show = [&](s32 mode, bool bag) {
    ProcessRecord* screen = _startH_ItemGetDraw(owner, mode);
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(Ready());
    EXPECT_EQ(Pending(), 0);
    if (bag && mode == 0) press(PAD_DOWN);
    press(PAD_CIRCLE);
    ASSERT_TRUE(Ready());
    hold(PAD_L1);
    RunFrames(2);
    press(PAD_L1 | PAD_CIRCLE);
    if (RunUntil([] { return Screen() == nullptr; }, 60)) return;
    ASSERT_TRUE(Ready());
    press(PAD_CROSS);
    ASSERT_TRUE(Ready());
    press(PAD_CROSS);
    ASSERT_TRUE(RunUntil([] { return searchProcessName("H MSG DIALOG Draw") != nullptr; }, 60));
    RunFrames(40);
    press(PAD_CIRCLE);
    ASSERT_TRUE(RunUntil([] { return Screen() == nullptr; }, 200));
  };
  struct Case {
    const char* what;
    s32 mode;
    u16 room;     // the plain item's count in the room beforehand
    s32 gifts;    // entries of one plain item each, over two screens
    u16 ammoBoxes;
    u16 wantRoom, wantAmmoRoom;
    s32 wantBag;  // plain items in the bag
  } const cases[] = {
      {"room", 0, 0, 3, 0, 3, 0, 0},
      {"past the 64 entries", 0, 0, 80, 0, 80, 0, 0},
      {"room held to 99", 0, 90, 20, 0, 99, 0, 0},
      {"ammunition by the box", 0, 0, 0, 3, 0, 150, 0},
      {"bag only", 1, 0, 4, 0, 0, 0, 4},
      {"bag only, the bag full", 1, 0, 30, 0, 0, 0, ST_ITEM_SLOTS - ST_BAG_FIRST},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Init_StBuff();
    for (s32 s = 0; s < ST_ITEM_SLOTS; ++s) St_SetItemId(s, ST_NONE), St_SetItemNum(s, 0);
    St_SetRoomItemNum(plain, c.room);
    const s32 firstPart = c.gifts < 40 ? c.gifts : 40;
    for (s32 i = 0; i < firstPart; ++i) SetGetItemBuff(plain, 1);
    if (c.ammoBoxes) SetGetItemBuff(ammo, c.ammoBoxes);
    show(c.mode, c.mode == 1);
    EXPECT_EQ(Pending(), 0);
    if (c.gifts > firstPart) {
      for (s32 i = firstPart; i < c.gifts; ++i) SetGetItemBuff(plain, 1);
      show(c.mode, c.mode == 1);
    }
    EXPECT_EQ(Pending(), 0);
    EXPECT_EQ(St_GetRoomItemNum(plain), c.wantRoom);
    EXPECT_EQ(St_GetRoomItemNum(ammo), c.wantAmmoRoom);
    EXPECT_EQ(bagged(plain), c.wantBag);
  }
  // An event item has no place in the room: it is kept as the bag keeps it, by its flag.
  Init_StBuff();
  SetGetItemBuff(ITEM_EVENT_FIRST, 1);
  show(0, false);
  EXPECT_EQ(Pending(), 0);
  EXPECT_EQ(ChkGameFlag(u16(ITEM_EVENT_FIRST + 1600), "test", 0), 1);
}

// On the maps where nothing may be discarded, CROSS is refused while something left still has a place;
// once nothing has (the bag full in the bag-only mode, or the room's count at its cap as well), the
// screen leaves and what is left stays pending for the next screen instead of holding the player.
TEST_F(ItemGetTest, WhereNothingMayBeDiscardedWhatHasNoPlaceStaysPending) {
  const u16 plain = Plain(0), other = Plain(1);
  struct Case {
    const char* what;
    u16 map;
    s32 mode;
    bool bagFull;
    u16 room;  // the plain item's count in the room
    bool leaves;
  } const cases[] = {
      {"bag only, the bag full", 62, 1, true, 0, true},
      {"bag only, a slot free", 63, 1, false, 0, false},
      {"room offered below its cap", 111, 0, true, 98, false},
      {"room at its cap, the bag full", 134, 0, true, 99, true},
      {"elsewhere CROSS asks to discard", 10, 1, true, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Init_StBuff();
    St_SetGlobalMapId(0, c.map);
    for (s32 s = 0; s < ST_ITEM_SLOTS; ++s) {
      const bool fill = c.bagFull && s >= ST_BAG_FIRST;
      St_SetItemId(s, fill ? other : ST_NONE);
      St_SetItemNum(s, fill ? 1 : 0);
    }
    St_SetRoomItemNum(plain, c.room);
    SetGetItemBuff(plain, 2);
    ASSERT_NE(_startH_ItemGetDraw(owner, c.mode), nullptr);
    ASSERT_TRUE(Ready());
    EXPECT_EQ(Pending(), 0);
    press(PAD_CROSS);
    RunFrames(3);
    const bool dialog = searchProcessName("H MSG DIALOG Draw") != nullptr;
    if (c.leaves) {
      ASSERT_TRUE(RunUntil([] { return Screen() == nullptr; }, 200));
      ASSERT_EQ(Pending(), 1);
      EXPECT_EQ(GetPtrGetItemBuff(0)->item, plain);
      EXPECT_EQ(GetPtrGetItemBuff(0)->num, 2);
    } else {
      EXPECT_NE(Screen(), nullptr);
      EXPECT_EQ(dialog, c.map == 10) << "the discard question only where discarding is allowed";
      EXPECT_EQ(Pending(), 0);
      killProcess(Screen());
      ASSERT_TRUE(RunUntil([] { return Screen() == nullptr; }, 200));
      if (ProcessRecord* d = searchProcessName("H MSG DIALOG Draw")) killProcess(d);
      RunFrames(2);
    }
    EXPECT_EQ(St_GetRoomItemNum(plain), c.room);
  }
  St_SetGlobalMapId(0, 0);
}

}  // namespace
