// Reporting and refusing accepted quests: the item taken from its source, trust, gift tiers, the
// reward, the slot emptied, and the once-only gift when every client trusts the player fully.
#include <gtest/gtest.h>

#include "core/vost_assert.h"
#include "core/vosttask.h"
#include "engine/plugins/rprandom.h"
#include "pda/m_qst.h"
#include "pda/m_qstsel.h"
#include "state/vost_dat.h"

namespace {

// Puts quests into slots, reports or refuses them without running the screen, and reads back what
// changed in the saved state. M_QstSel_ItemMl completes the quest in slot work.select with the
// item from work.source; M_QstSel_QstRfs_Done drops the selected quest. Both get their work
// through the process record, so the fixture's bare record must point at it before a call. Trust,
// gift tier, purse and received mail live in the shared buffers that Init_StBuff resets.
class QstSelRules : public ::testing::Test {
 protected:
  void SetUp() override {
    RpRandomSeed(12345);
    Init_StBuff();
    // Clears the assertion count, which the tests compare with exact values.
    vost_hooks_reset();
    proc.data = &work;
  }
  void accept(s32 slot, u16 kind, u16 client, u16 item, s32 reward, s16 no = 10) {
    QstWork q{};
    q.no = no;
    q.type = kind;
    q.client = client;
    q.item = item;
    q.reward = reward;
    // A failed ASSERT leaves just this helper, not the calling test.
    ASSERT_EQ(SetQstWork(slot, &q), 1);
  }
  const ReciveEntry& master(s32 i) const { return St_GetReciveBuffPtr()->master[i]; }
  ProcessRecord proc{};
  QstSelWork work{};
};

TEST_F(QstSelRules, CompletionFromHomeStorage) {
  St_SetPcMony(ST_PC_ID, 1000);
  St_SetRoomItemNum(120, 2);
  accept(0, 1, 4, 120, 25200);
  // The different number, 11, lets the test see this quest move from slot 1 down to slot 0 when
  // the first is reported.
  accept(1, 0, 2, 121, 5000, 11);
  work.source = 0;
  M_QstSel_ItemMl(&proc);
  EXPECT_EQ(St_GetRoomItemNum(120), 1);
  EXPECT_EQ(GetGldWork()->trust[4], 1);
  EXPECT_EQ(GetGldWork()->gift[4], 1);
  // Tier 0 of client 4: no item, gift number 32.
  EXPECT_EQ(master(0).used, 4);
  // 0xFFFF marks an item field with nothing in it.
  EXPECT_EQ(master(0).item[0], 0xFFFF);
  EXPECT_EQ(master(0).pack[0], 4);
  EXPECT_EQ(master(0).pack[2], 32);
  EXPECT_EQ(St_GetPcMony(ST_PC_ID), 26200);
  EXPECT_EQ(GetGldWork()->qstNum, 1);
  EXPECT_EQ(GetQstWork(0)->no, 11);
  EXPECT_EQ(work.select, 0);
  EXPECT_EQ(vost_assert_count(), 0u);
}

TEST_F(QstSelRules, TrustAndGiftTiers) {
  struct Case {
    const char* name;
    u16 kind;
    s16 trust, tier;
    s16 trust_after, tier_after;
    bool delivered;
  } cases[] = {
      {"kill quest at trust 0 pays tier 0", 0, 0, 0, 2, 1, true},
      {"the next kill quest pays tier 1", 0, 2, 1, 4, 2, true},
      {"kill quest at 19 stops at 20", 0, 19, 7, 20, 8, true},
      {"search quest at 20 stays at 20", 1, 20, 8, 20, 9, false},
      {"trust short of the tier", 1, 3, 2, 4, 2, false},
      {"every tier paid", 0, 20, 16, 20, 16, false},
  };
  // A kill quest adds 2 trust and a search quest 1, stopping at 20. The gift field is the next
  // tier to pay; one report pays at most one tier and moves it on. Trust 3 with tier 2 becomes 4
  // and pays nothing, while trust 2 with tier 1 becomes 4 and pays. After tier 15 the field stays
  // at 16.
  for (const Case& c : cases) {
    // A fresh buffer per case keeps mail entry 0 free, so its used field tells whether this case
    // delivered a gift.
    Init_StBuff();
    St_SetRoomItemNum(50, 1);
    accept(0, c.kind, 2, 50, 0);
    GetGldWork()->trust[2] = c.trust;
    GetGldWork()->gift[2] = c.tier;
    work.source = 0;
    M_QstSel_ItemMl(&proc);
    EXPECT_EQ(GetGldWork()->trust[2], c.trust_after) << c.name;
    EXPECT_EQ(GetGldWork()->gift[2], c.tier_after) << c.name;
    EXPECT_EQ(master(0).used != 0, c.delivered) << c.name;
  }
  // Tier 1 of client 2 brings three pieces of item 141.
  Init_StBuff();
  St_SetRoomItemNum(50, 1);
  accept(0, 0, 2, 50, 0);
  GetGldWork()->trust[2] = 2;
  GetGldWork()->gift[2] = 1;
  M_QstSel_ItemMl(&proc);
  EXPECT_EQ(master(0).used, 5);
  EXPECT_EQ(master(0).item[0], 141);
  EXPECT_EQ(master(0).item[2], 141);
  EXPECT_EQ(master(0).item[3], 0xFFFF);
  EXPECT_EQ(master(0).pack[2], 17);
}

TEST_F(QstSelRules, TheItemComesFromItsSource) {
  // Held only as equipment: source 1 takes the equipped piece.
  St_SetItemId(2, 60);
  St_SetItemNum(2, 1);
  accept(0, 1, 5, 60, 0);
  work.source = 1;
  M_QstSel_ItemMl(&proc);
  EXPECT_EQ(St_GetNumEquipItem(60), 0);
  EXPECT_EQ(vost_assert_count(), 0u);
  // Nothing at the source: reported, and the rest is still paid.
  St_SetPcMony(ST_PC_ID, 0);
  accept(0, 1, 5, 61, 700);
  work.source = 2;
  M_QstSel_ItemMl(&proc);
  EXPECT_EQ(vost_assert_count(), 1u);
  EXPECT_EQ(St_GetPcMony(ST_PC_ID), 700);
  EXPECT_EQ(GetGldWork()->qstNum, 0);
  // A reward from a damaged save does not wrap the purse.
  St_SetPcMony(ST_PC_ID, 999999000);
  accept(0, 1, 5, 61, 0x7FFFFFFF);
  M_QstSel_ItemMl(&proc);
  // The plain sum, 999999000 + 2147483647, does not fit in 32 signed bits; the purse stops at its
  // limit of 999999999.
  EXPECT_EQ(St_GetPcMony(ST_PC_ID), 999999999);
}

TEST_F(QstSelRules, FullTrustEverywhereGivesItemSixOnce) {
  for (s32 c = 0; c < 10; ++c) GetGldWork()->trust[c] = 20, GetGldWork()->gift[c] = 16;
  // Client 7 is one point short, so the first search quest's single point completes the set. The
  // second report finds full trust again, but flag 3330 is already set and no second guild entry
  // appears.
  GetGldWork()->trust[7] = 19;
  St_SetRoomItemNum(50, 2);
  accept(0, 1, 7, 50, 0);
  accept(1, 1, 7, 50, 0, 11);
  M_QstSel_ItemMl(&proc);
  EXPECT_EQ(ChkGameFlag(3330, "t", 0), 1);
  EXPECT_EQ(St_GetReciveBuffPtr()->gild[0].item[0], 6);
  M_QstSel_ItemMl(&proc);
  EXPECT_EQ(St_GetReciveBuffPtr()->gild[1].used, 0);
}

TEST_F(QstSelRules, RefusalLowersTrustNotBelowZero) {
  accept(0, 0, 3, 50, 0);
  accept(1, 0, 3, 51, 0, 11);
  GetGldWork()->trust[3] = 3;
  GetGldWork()->gift[3] = 2;
  work.select = 1;
  M_QstSel_QstRfs_Done(&proc);
  // Refusing costs 4 trust: 3 stops at 0, and 9 later becomes 5. Gift tiers already reached are
  // kept.
  EXPECT_EQ(GetGldWork()->trust[3], 0);
  EXPECT_EQ(GetGldWork()->gift[3], 2);
  EXPECT_EQ(GetGldWork()->qstNum, 1);
  EXPECT_EQ(GetQstWork(0)->no, 10);
  EXPECT_EQ(work.select, 0);
  GetGldWork()->trust[3] = 9;
  // The first refusal put select back to 0, so this call drops the quest left in slot 0.
  M_QstSel_QstRfs_Done(&proc);
  EXPECT_EQ(GetGldWork()->trust[3], 5);
  EXPECT_EQ(GetGldWork()->qstNum, 0);
}

}  // namespace
