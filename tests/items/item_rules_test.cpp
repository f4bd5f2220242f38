// The item rules that need no screen: the sample item table's promises, alchemy and item use.
#include <gtest/gtest.h>

#include <set>

#include "battle/pending.h"
#include "dungeon/pending.h"
#include "items/dungeon_visit.h"
#include "items/h_item.h"
#include "platform/text/sjis.h"
#include "state/store_fixture.h"

namespace {

class ItemRulesTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    SetDungeonVisit(0);
    *D_BTLWK_PendingCalls() = {};
  }
  void TearDown() override { SetDungeonVisit(0); }
};

const item_data_fmt* rec(u16 id) { return H_GetItemDataFmt(id); }

// A consumable with the given effect code and a use class in [lo, hi] and a non-zero amount.
u16 find_consumable(u16 effect, u16 lo = 1, u16 hi = 8, bool amount = true) {
  for (u16 id = 0; id < ITEM_EVENT_FIRST; ++id) {
    const item_data_fmt* d = rec(id);
    if (d && d->effect == effect && d->useClass >= lo && d->useClass <= hi && (!amount || d->amount))
      return id;
  }
  return ST_NONE;
}

TEST_F(ItemRulesTest, SampleTableHoldsWhatTheScreensNeed) {
  struct Fixed {
    u16 id;
    u8 kind;
  } fixed[] = {{0, ITEM_KIND_GUN},    {28, ITEM_KIND_GUN},   {55, ITEM_KIND_SWORD},  {63, ITEM_KIND_BOMB},
               {66, ITEM_KIND_BOMB},  {67, ITEM_KIND_BOMB},  {68, ITEM_KIND_BOMB},   {113, ITEM_KIND_ARMOUR},
               {263, ITEM_KIND_ITEM}, {137, ITEM_KIND_ITEM}, {209, ITEM_KIND_ITEM}, {238, ITEM_KIND_ITEM}};
  for (const Fixed& f : fixed) EXPECT_EQ(GetItemTblPtr(f.id)->kind, f.kind) << f.id;
  for (u16 id = 334; id <= 345; ++id) EXPECT_EQ(GetItemTblPtr(id)->kind, ITEM_KIND_AMMO) << id;
  EXPECT_STREQ(GetItemName(137), "ダミ≒１３７"_sj);
  EXPECT_STREQ(GetItemName(209), "ダミ≒２０９"_sj);
  EXPECT_STREQ(GetItemName(238), "ダミ≒２３８"_sj);

  std::set<u16> classes, effects, quests;
  std::set<u8> categories;
  u64 keys = 0;
  s32 levelZero = 0;
  for (u16 id = 0; id < ITEM_EVENT_FIRST; ++id) {
    const ItemTblRow* r = GetItemTblPtr(id);
    categories.insert(r->category);
    keys |= r->mask;
    levelZero += r->level == 0;
    if (id != 137 && id != 209 && id != 238) {
      EXPECT_GT(GetItemPrice(id), 0u) << id;
    }
    if (const item_data_fmt* d = rec(id)) {
      classes.insert(d->useClass), effects.insert(d->effect);
      if (d->questCode >= 0) quests.insert(u16(d->questCode));
    }
  }
  EXPECT_EQ(classes.size(), 9u);
  EXPECT_EQ(effects.size(), 56u);
  EXPECT_EQ(quests, (std::set<u16>{16, 17, 18, 19}));
  EXPECT_EQ(categories.size(), 18u);
  EXPECT_EQ(*categories.rbegin(), 17);
  EXPECT_EQ(keys, (u64(1) << 28) - 1);
  EXPECT_GE(levelZero, 33);
}

TEST_F(ItemRulesTest, RecipeTableKeepsItsRules) {
  std::set<std::pair<u16, u16>> pairs;
  s32 better[31] = {};
  s32 guns = 0, ammo = 0;
  s32 n = 0;
  for (; Alchemy_Tbl[n].first != ST_NONE; ++n) {
    const AlchemyRow& r = Alchemy_Tbl[n];
    ASSERT_NE(r.first, r.second) << n;
    EXPECT_TRUE(pairs.insert({std::min(r.first, r.second), std::max(r.first, r.second)}).second) << n;
    for (u16 ing : {r.first, r.second}) {
      const u8 k = GetItemTblPtr(ing)->kind;
      EXPECT_TRUE(k != ITEM_KIND_GUN && k != ITEM_KIND_AMMO && ing < ITEM_EVENT_FIRST) << n;
    }
    guns += GetItemTblPtr(r.result)->kind == ITEM_KIND_GUN;
    ammo += GetItemTblPtr(r.result)->kind == ITEM_KIND_AMMO;
    if (r.better != ST_NONE) {
      EXPECT_EQ(r.tag, 12);
      ASSERT_TRUE(r.preparation >= 0 && r.preparation <= 30);
      ++better[r.preparation];
    } else {
      EXPECT_EQ(r.tag, ST_NONE);
      EXPECT_EQ(r.preparation, -1);
    }
  }
  EXPECT_EQ(n, ALCHEMY_RECIPES);
  EXPECT_EQ(Alchemy_Tbl[n].result, ST_NONE);
  EXPECT_EQ(better[15], 2);
  EXPECT_EQ(better[20], 4);
  EXPECT_EQ(better[25], 2);
  EXPECT_EQ(better[30], 4);
  EXPECT_EQ(guns, 4);
  EXPECT_EQ(ammo, 1);
}

// The example recipes, both ways round, at the Preparation each needs and one point below.
TEST_F(ItemRulesTest, AlchemyFollowsPreparation) {
  struct Case {
    u16 a, b;
    s32 prep;
    u16 want;
    u32 hint;
  } cases[] = {
      {128, 130, 0, 131, 0},  {130, 128, 30, 131, 0}, {150, 251, 20, 170, 0}, {251, 150, 19, 199, 1},
      {170, 148, 30, 200, 0}, {148, 170, 29, 199, 1}, {146, 129, 15, 214, 0}, {129, 146, 14, 169, 1},
      {163, 150, 25, 205, 0}, {150, 163, 24, 179, 1}, {128, 129, 30, 0xFFFF, 0},
  };
  for (const Case& c : cases) {
    Init_StBuff();
    St_SetParamPreparation(ST_PC_ID, c.prep);
    ASSERT_EQ(St_GetParamPreparation(ST_PC_ID), c.prep);
    u32 hint = 7;
    EXPECT_EQ(_H_AnsAlchemy(c.a, c.b, &hint), c.want) << c.a << "+" << c.b << " at " << c.prep;
    EXPECT_EQ(hint, c.hint) << c.a << "+" << c.b << " at " << c.prep;
    EXPECT_EQ(_H_AnsAlchemy(c.a, c.b, nullptr), c.want);
  }
  u32 hint = 7;
  EXPECT_EQ(_H_AnsAlchemy(ST_NONE, 130, &hint), ST_NONE);
  EXPECT_EQ(hint, 7u);  // an empty slot answers before the flag is touched
  EXPECT_EQ(_H_AnsAlchemy(500, 130, &hint), ST_NONE);
  // A curse takes Preparation away, so the ordinary result comes out.
  St_SetParamPreparation(ST_PC_ID, 30);
  St_SetBadStatus(0, 0x80);
  EXPECT_EQ(_H_AnsAlchemy(150, 251, &hint), 199);
  EXPECT_EQ(hint, 1u);
}

// Use classes, nausea and the place: who may take what.
TEST_F(ItemRulesTest, UseClassesNauseaAndPlace) {
  const u16 param = find_consumable(4, 1, 5);  // a Power item of a class nausea forbids
  const u16 paramAlways = find_consumable(7, 6, 8);
  const u16 hp = find_consumable(1);
  u16 never = ST_NONE;  // a parameter item that is never usable
  for (u16 code = 4; code <= 10 && never == ST_NONE; ++code) never = find_consumable(code, 0, 0);
  ASSERT_NE(param, ST_NONE);
  ASSERT_NE(paramAlways, ST_NONE);
  ASSERT_NE(hp, ST_NONE);
  ASSERT_NE(never, ST_NONE);
  struct Case {
    const char* name;
    u16 item;
    bool dungeon, nausea;
    s32 want;
  } cases[] = {
      {"parameter at home", param, false, false, 1},
      {"parameter in the dungeon", param, true, false, 1},
      {"parameter while nauseous", param, false, true, 0},
      {"always-class parameter while nauseous", paramAlways, false, true, 1},
      {"hp at home", hp, false, false, 0},
      {"hp in the dungeon", hp, true, false, 1},
      {"use class 0", never, true, false, 0},
      {"a gun", 0, true, false, 0},
      {"armour", 113, true, false, 0},
      {"ammunition", 334, true, false, 0},
      {"an event item", 401, true, false, 0},
      {"no item", ST_NONE, true, false, 0},
      {"past the table", 900, true, false, 0},
  };
  for (const Case& c : cases) {
    Init_StBuff();
    SetDungeonVisit(c.dungeon);
    if (c.nausea) St_SetBadStatus(0, 0x8);
    const s32 power = St_GetRealParamPower(ST_PC_ID), mp = St_GetRealParamMp(ST_PC_ID);
    EXPECT_EQ(H_UseItem(c.item), c.want) << c.name;
    if (!c.want) {
      EXPECT_EQ(St_GetRealParamPower(ST_PC_ID), power) << c.name;
      EXPECT_EQ(St_GetRealParamMp(ST_PC_ID), mp) << c.name;
    }
  }
}

// Every effect code in the dungeon, and each again at home.
TEST_F(ItemRulesTest, EveryEffectCode) {
  for (u16 code = 0; code <= 55; ++code) {
    const u16 id = find_consumable(code, 1, 8, false);
    ASSERT_NE(id, ST_NONE) << code;
    const u16 amount = rec(id)->amount;
    for (bool dungeon : {true, false}) {
      Init_StBuff();
      *D_BTLWK_PendingCalls() = {};
      SetDungeonVisit(dungeon);
      St_SetMaxHp(0, 500);
      St_SetHp(0, 100);
      St_SetBatteryMax(ST_PC_ID, 300);
      St_SetBattery(ST_PC_ID, 10);
      const u32 before = 0x2000 | 0x8 | 0x1 | 0x40;
      St_SetBadStatus(0, before);
      const s32 quick = St_GetRealParamQuick(ST_PC_ID);
      const bool restores = code == 1 || code == 2 || code == 3 || (code >= 13 && code <= 54);
      const s32 want = code == 0 ? 0 : restores && !dungeon ? 0 : 1;
      // Nausea is on; an item of a forbidden class is refused before its code counts.
      const bool nauseaBlocks = rec(id)->useClass < 6;
      const s32 got = H_UseItem(id);
      EXPECT_EQ(got, nauseaBlocks ? 0 : want) << "code " << code << (dungeon ? " dungeon" : " home");
      if (nauseaBlocks) {
        // Once more without nausea, to see the code itself.
        St_SetBadStatus(0, before & ~0x8u);
        EXPECT_EQ(H_UseItem(id), want) << "code " << code << (dungeon ? " dungeon" : " home");
      }
      if (!want) {
        EXPECT_EQ(St_GetHp(0), 100);
        continue;
      }
      const u32 bs = St_GetBadStatus(0);
      const s32 run = code >= 13 && code <= 54 ? (code - 13) / 14 : -1;
      const s32 place = (code - 13) % 14;
      EXPECT_EQ(St_GetHp(0), code == 1 || run == 1 ? std::min(100 + amount, 500) : 100) << code;
      if (code == 2 || run == 2) {
        EXPECT_EQ(D_BTLWK_PendingCalls()->apCure, 1) << code;
        EXPECT_EQ(D_BTLWK_PendingCalls()->lastApCure, amount) << code;
      } else {
        EXPECT_EQ(D_BTLWK_PendingCalls()->apCure, 0) << code;
      }
      if (code == 3) {
        EXPECT_EQ(St_GetBattery(ST_PC_ID), std::min(10 + amount, 300));
      }
      if (code == 10) {
        EXPECT_EQ(St_GetRealParamQuick(ST_PC_ID), std::min(quick + amount, 99));
      }
      if (run >= 0) {
        static const u32 bits[14] = {0x1, 0x2, 0x4, 0x8, 0x10, 0x20, 0x80, 0x200, 0x400, 0x800, 0x1000, 0x2000, 0, 0x100};
        const u32 start = nauseaBlocks ? before & ~0x8u : before;
        if (place == 12) {
          EXPECT_EQ(bs, 0u) << code;  // no protection to keep
        } else if (place == 13) {
          EXPECT_TRUE(bs == 0x100 || bs == start) << code;
        } else {
          EXPECT_EQ(bs, start & ~bits[place]) << code;
        }
      }
    }
  }
}

TEST_F(ItemRulesTest, HpStopsAtTheMaximumAndFullCureKeepsProtection) {
  SetDungeonVisit(1);
  const u16 hp = find_consumable(1);
  St_SetMaxHp(0, 400);
  for (s32 start : {399, 400}) {
    St_SetHp(0, start);
    EXPECT_EQ(H_UseItem(hp), 1);
    EXPECT_EQ(St_GetHp(0), 400);
  }
  St_SetBadStatus(0, 0x100 | 0x2000);
  EXPECT_EQ(H_UseItem(find_consumable(25)), 1);
  EXPECT_EQ(St_GetBadStatus(0), 0x100u);
  // An AP item outside a battle is used and does nothing else.
  EXPECT_EQ(H_UseItem(find_consumable(2)), 1);
}

}  // namespace

namespace {

// The storage list of a category and the count of distinct carried items, with search keys.
TEST_F(ItemRulesTest, CategoryFiltersAndKeyMasks) {
  u16 list[ITEM_LIST_MAX];
  // An empty room: every entry 0xFFFF, every count 0.
  H_SortItemScreenL(12, 0, list);
  for (u16 v : list) ASSERT_EQ(v, ST_NONE);
  EXPECT_EQ(H_CatNumBagItem(12, 0), 0);
  // A mask of 0xFFFF leaves the list as it was and counts nothing.
  list[0] = 7;
  H_SortItemScreenL(18, 0xFFFF, list);
  EXPECT_EQ(list[0], 7);
  EXPECT_EQ(H_CatNumBagItem(18, 0xFFFF), 0);

  // Items of category 12 at home, ascending.
  std::vector<u16> cat12;
  for (u16 id = 0; id < ST_ROOM_ITEMS && cat12.size() < 4; ++id)
    if (GetItemTblPtr(id)->category == 12) cat12.push_back(id);
  ASSERT_EQ(cat12.size(), 4u);
  for (auto it = cat12.rbegin(); it != cat12.rend(); ++it) St_SetRoomItemNum(*it, 1);
  H_SortItemScreenL(12, 0, list);
  EXPECT_EQ(std::vector<u16>(list, list + 4), cat12);
  EXPECT_EQ(list[4], ST_NONE);
  EXPECT_EQ(H_ItemListLength(list), 4);

  // A carried item twice (equipment counts as carried) is one distinct item.
  St_SetItemId(5, cat12[0]), St_SetItemNum(5, 1);
  St_SetItemId(9, cat12[0]), St_SetItemNum(9, 1);
  St_SetItemId(7, cat12[1]), St_SetItemNum(7, 1);
  EXPECT_EQ(H_CatNumBagItem(12, 0), 2);
  St_SetItemId(0, 0), St_SetItemNum(0, 1);  // gun 0, category 0
  EXPECT_EQ(H_CatNumBagItem(0, 0), 1);

  // Search keys: the key's bit against the items' masks.
  struct Case {
    s32 key;
  } keys[] = {{0}, {9}, {10}, {11}, {27}};
  for (const Case& k : keys) {
    const u64 bit = u64(1) << k.key;
    H_SortItemScreenL(18, bit, list);
    for (s32 i = 0; i < H_ItemListLength(list); ++i) EXPECT_NE(GetItemTblPtr(list[i])->mask & bit, 0u) << k.key;
  }
  // More than 120 matches: the lowest 120 ids.
  for (u16 id = 0; id < ST_ROOM_ITEMS; ++id) St_SetRoomItemNum(id, 1);
  const u64 many = (u64(1) << 28) - 1;
  H_SortItemScreenL(18, many, list);
  EXPECT_EQ(H_ItemListLength(list), ITEM_LIST_MAX);
  EXPECT_EQ(list[0], 0);
  EXPECT_EQ(list[ITEM_LIST_MAX - 1], ITEM_LIST_MAX - 1);
}

}  // namespace
