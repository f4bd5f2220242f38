/*
 * Exercises the item table and the slots, storage and flags built on it. An item id picks a table
 * row, and the row's kind decides which detail record applies and how the item counts as
 * ammunition or stock. Carried items sit in one run of slots, with equipment first and the bag
 * from slot 5, so the slot number decides which calls see an item. The tests place items directly
 * with equip or through H_SetItemToBag, then read the results back.
 */
#include <cstring>

#include "state/store_fixture.h"

TEST_F(StoreTest, SampleItemTableKeepsTheRules) {
  EXPECT_EQ(GetItemTblPtr(0)->kind, ITEM_KIND_GUN);
  EXPECT_EQ(GetItemTblPtr(55)->kind, ITEM_KIND_SWORD);
  EXPECT_EQ(GetItemTblPtr(68)->kind, ITEM_KIND_BOMB);
  EXPECT_EQ(GetItemTblPtr(334)->cls, ITEM_CLASS_AMMO);
  for (u16 id : {57, 84, 332}) EXPECT_EQ(GetItemTblPtr(id)->cls, ITEM_CLASS_WEAPON) << id;
  for (u16 id : {351, 352, 353}) EXPECT_EQ(GetItemTblPtr(id)->kind, ITEM_KIND_ACCESSORY) << id;
  s32 guns = 0, swords = 0, bombs = 0;
  for (u16 id = 0; id < ITEM_TBL_ROWS; ++id) {
    u8 k = GetItemTblPtr(id)->kind;
    guns += k == ITEM_KIND_GUN;
    swords += k == ITEM_KIND_SWORD;
    bombs += k == ITEM_KIND_BOMB;
  }
  EXPECT_EQ(guns, GUN_RECORDS);
  EXPECT_EQ(swords, SWORD_RECORDS);
  EXPECT_EQ(bombs, BOMB_RECORDS);
  // Each effect code from 1 to 56 must sit in one of the three parameter positions of some item
  // below the event items, so no code is unreachable.
  for (s16 code = 1; code <= 56; ++code) {
    bool carried = false;
    for (u16 id = 0; id < ITEM_EVENT_FIRST && !carried; ++id)
      for (s32 k = 0; k < 3; ++k) carried |= GetItemAddParam(id, k) == code;
    EXPECT_TRUE(carried) << code;
  }
  EXPECT_EQ(GetItemTblPtr(446), nullptr);
  // Both text lists keep entry 0 for "no item", so id n reads entry n + 1: id 12 gives entry 13.
  EXPECT_STREQ(GetItemName(ST_NONE), ItemNameList()[0]);
  EXPECT_STREQ(GetItemName(12), ItemNameList()[13]);
  EXPECT_STREQ(GetItemSetumei(393), ItemSetumeiList()[394]);
  EXPECT_STREQ(GetItemSetumei(394), ItemSetumeiList()[0]);  // outside the descriptions
}

TEST_F(StoreTest, AddParamByKind) {
  EXPECT_EQ(GetItemAddParam(ST_NONE, 0), 0);
  u16 acce = find_item(ITEM_KIND_ACCESSORY, 7);
  EXPECT_EQ(GetItemAddParam(acce, 0), 7);
  // Positions run from 0 to 2, so 3 reads as no effect.
  EXPECT_EQ(GetItemAddParam(acce, 3), 0);
  EXPECT_EQ(GetItemAddParam(334, 0), 0);  // ammunition carries none
  EXPECT_EQ(ChkEquipItemAddParam(7), 0);
  equip(6, acce);  // the bag is not equipment
  EXPECT_EQ(ChkEquipItemAddParam(7), 0);
  equip(2, acce);
  EXPECT_EQ(ChkEquipItemAddParam(7), 1);
}

TEST_F(StoreTest, BagAndEventItems) {
  for (s32 s = ST_BAG_FIRST; s < ST_ITEM_SLOTS; ++s) ASSERT_EQ(H_SetItemToBag(u16(200 + s), 1), 1);
  EXPECT_EQ(St_GetItemId(5), 205);
  // A full bag refuses the item with 0 and leaves its slots unchanged.
  EXPECT_EQ(H_SetItemToBag(250, 3), 0);
  for (s32 s = ST_BAG_FIRST; s < ST_ITEM_SLOTS; ++s) EXPECT_NE(St_GetItemId(s), 250);
  // Event items become game flags at id + 1600 (401 sets 2001, 445 sets 2045), so they succeed
  // even while the bag is full.
  EXPECT_EQ(H_SetItemToBag(401, 1), 1);
  EXPECT_EQ(ChkGameFlag(2001, "t", 0), 1);
  EXPECT_EQ(H_SetItemToBag(445, 1), 1);
  EXPECT_EQ(ChkGameFlag(2045, "t", 0), 1);

  Init_StBuff();
  ASSERT_EQ(H_SetItemToBag(0, 1), 1);  // a gun: its record travels with the slot
  EXPECT_EQ(St_GetMaxTamaNumBag(5), GetItemGunTblPtr(0)->tamaMax);
  EXPECT_EQ(St_GetNowTamaNumBag(5), 0);
  EXPECT_EQ(St_GetMaxTamaNumBag(6), 0);  // empty
  H_SetItemToBag(200, 1);
  EXPECT_EQ(St_GetMaxTamaNumBag(6), 1);  // not a gun
  EXPECT_EQ(St_GetNowTamaNumBag(6), 1);
}

TEST_F(StoreTest, DecrementAndCounts) {
  equip(0, 200, 2);
  equip(7, 200, 1);
  equip(9, 200, 4);
  EXPECT_EQ(St_GetNumCarryItem(200), 7);
  EXPECT_EQ(St_GetNumEquipItem(200), 2);
  // The search starts at slot 8, so it skips the one in slot 7 and finds the four in slot 9.
  EXPECT_EQ(St_GetNumItem(200, 8, 20), 4);
  // Taking the last one also resets the slot's id to ST_NONE, not just its count.
  EXPECT_EQ(St_DecCarryItem(200), 1);  // the first bag slot holding it
  EXPECT_EQ(St_GetItemId(7), ST_NONE);
  EXPECT_EQ(St_GetItemNum(7), 0);
  EXPECT_EQ(St_GetItemNum(0), 2);  // equipment is not searched
  EXPECT_EQ(St_DecCarryItem(201), 0);
  EXPECT_EQ(St_DecEquipItem(200), 1);
  EXPECT_EQ(St_GetItemNum(0), 1);
  EXPECT_EQ(St_GetItemData(20), nullptr);
  EXPECT_EQ(St_GetItemId(20), ST_NONE);
}

TEST_F(StoreTest, StorageCaps) {
  u16 ammo = find_item(ITEM_KIND_AMMO);
  u16 plain = find_item(ITEM_KIND_ITEM);
  // Room storage clamps instead of refusing: ammunition stops at 999, a plain item at 99.
  EXPECT_EQ(St_SetRoomItemNum(ammo, 1500), GetItemTblPtr(ammo));
  EXPECT_EQ(St_GetRoomItemNum(ammo), 999);
  St_SetRoomItemNum(plain, 1500);
  EXPECT_EQ(St_GetRoomItemNum(plain), 99);
  St_SetRoomItemNum(plain, 42);
  EXPECT_EQ(St_GetRoomItemNum(plain), 42);
  St_SetRoomItemNum(401, 5);  // past the storage table
  EXPECT_EQ(St_GetRoomItemNum(401), 0);
}

TEST_F(StoreTest, AmmunitionReserve) {
  equip(0, 0);
  u16 type = GetItemGunTblPtr(0)->tamaType;
  u16 match = ST_NONE, other = ST_NONE;
  for (u16 id = 0; id < ITEM_EVENT_FIRST; ++id) {
    const ItemTblRow* r = GetItemTblPtr(id);
    // The detail pointer may be read as tama_data_fmt only for ammunition rows, so other kinds are
    // skipped before the cast.
    if (r->kind != ITEM_KIND_AMMO) continue;
    u16 t = static_cast<const tama_data_fmt*>(r->detail)->tamaType;
    if (t == type && match == ST_NONE) match = id;
    if (t != type && other == ST_NONE) other = id;
  }
  ASSERT_NE(match, ST_NONE);
  ASSERT_NE(other, ST_NONE);
  equip(6, match, 30);
  equip(9, match, 20);
  equip(10, other, 40);
  // Matching rounds are summed over the bag, 30 + 20; the 40 of another type stay out.
  EXPECT_EQ(St_GetAllTamaNumBag(0), 50);
  u16 bomb = 68;
  equip(2, bomb);
  equip(11, bomb);
  equip(12, bomb);
  equip(13, bomb);
  // A bomb is its own ammunition: the three in the bag count, the equipped one does not.
  EXPECT_EQ(St_GetAllTamaNumBag(2), 3);
  EXPECT_EQ(St_GetAllTamaNumBag(3), 0);
  equip(1, 55);
  EXPECT_EQ(St_GetAllTamaNumBag(1), 0);
}

TEST_F(StoreTest, BatteryIsPlayerOnly) {
  St_SetBatteryMax(ST_PC_ID, 100);
  St_SetBattery(ST_PC_ID, 80);
  // A write under another character's id must neither reach the player's battery nor be stored.
  St_SetBattery(0x8001, 5);
  EXPECT_EQ(St_GetBattery(ST_PC_ID), 80);
  EXPECT_EQ(St_GetBattery(0x8001), 0);
  EXPECT_EQ(St_GetBatteryMax(ST_PC_ID), 100);
}
