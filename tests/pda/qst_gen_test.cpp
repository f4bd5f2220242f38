// Quest tables and generation: eligibility, numbering, rewards, the list's refill, and a seeded list
// worked out here step by step from the rules.
#include <gtest/gtest.h>

#include <vector>

#include "core/vost_assert.h"
#include "core/vosttask.h"
#include "engine/plugins/rprandom.h"
#include "pda/m_qst.h"
#include "platform/text/sjis.h"
#include "state/st_tbl.h"
#include "state/vost_dat.h"

namespace {

// Calls the generator's functions directly on a ProcessRecord of its own, with no scheduler
// running. They reach their state through proc.data, which points at work, so a test can set
// inputs there and read the list back.
class QstGen : public ::testing::Test {
 protected:
  // The state buffer is set up before rankLimit is taken from it, since rankLimit must be
  // bestPlace + 1. A test that changes bestPlace has to set rankLimit again by hand.
  void SetUp() override {
    RpRandomSeed(12345);
    Init_StBuff();
    vost_hooks_reset();
    proc.data = &work;
    work.rankLimit = s16(GetGldWork()->bestPlace + 1);
  }
  void day(s16 d) { GetGeneralGameDataPtr()->day = d; }
  // Builds a whole list from empty entries, so a loop over seeds or cases does not carry quests
  // over from the previous round. The day, the Japanese level and the held quests must be set
  // before the call.
  void open() {
    for (QstWork& q : work.qst) q = QstWork{};
    M_QuestGeneration_init(&proc);
    M_QuestGeneration(&proc);
  }
  // Only the first wordNum[cls] entries of word[cls] count, so M_QuestGeneration_init must have
  // filled them first.
  std::vector<s32> words(s32 cls) const { return {work.word[cls], work.word[cls] + work.wordNum[cls]}; }

  ProcessRecord proc{};
  QstGenWork work{};
};

// Both ends are included: range(0, 5) gives six values.
std::vector<s32> range(s32 a, s32 b) {
  std::vector<s32> v;
  for (s32 i = a; i <= b; ++i) v.push_back(i);
  return v;
}

TEST_F(QstGen, TablesKeepTheirTellingRecords) {
  EXPECT_EQ(GetQstClnt(1)->rate, 150);
  EXPECT_EQ(GetQstClnt(10), nullptr);
  EXPECT_STREQ(GetQstWord_word(0, 0), "五対の土偶"_sj);
  EXPECT_STREQ(GetQstWord_word(2, 31), "心入れ替えん"_sj);
  EXPECT_EQ(GetQstWord_word(3, 0), nullptr);
  EXPECT_EQ(GetQstWord(1, 32), nullptr);
  EXPECT_EQ(GetQstWord(2, 15)->reward, 400000);
  EXPECT_STREQ(GetQstSent(0, 0, 0), "この命より大切な"_sj);
  EXPECT_STREQ(GetQstSent(0, 3, 0), "探してくれたまえ。"_sj);
  EXPECT_EQ(GetQstSent(9, 4, 0), nullptr);
  EXPECT_EQ(GetQstSent(10, 0, 0), nullptr);
  EXPECT_EQ(GetQstSent(0, 0, 16), nullptr);
  for (s32 c = 0; c < QST_CLIENTS; ++c)
    for (s32 k = 0; k < QST_SENT_KINDS; ++k)
      for (s32 v = 0; v < QST_SENT_VARIANTS; ++v) ASSERT_NE(GetQstSent(c, k, v), nullptr);

  const QstChkRec* r0 = AddrQstChkWork(0);
  EXPECT_EQ((std::vector<s16>{r0->place, r0->word, r0->gmap, r0->lmap, r0->x, r0->y, r0->dir, r0->enemy}),
            (std::vector<s16>{1, 0, 13, 0, 1, 2, 3, 11}));
  const QstChkRec* r58 = AddrQstChkWork(58);
  EXPECT_EQ((std::vector<s16>{r58->place, r58->word, r58->gmap, r58->lmap, r58->x, r58->y, r58->dir, r58->enemy}),
            (std::vector<s16>{0, 16, 3, 0, 17, 6, 0, 0}));
  // Every pair once, kill records by place, then search records by place and direction.
  s32 n = 0;
  // The table ends at the first record with a negative place, and by_hand relies on the same end
  // mark.
  for (; AddrQstChkWork(n)->place >= 0; ++n) {
    const QstChkRec* r = AddrQstChkWork(n);
    // Words 0-15 belong to kill records and 16-31 to search records; the split falls at record 58.
    EXPECT_EQ(r->word < 16, n < 58) << n;
    for (s32 m = 0; m < n; ++m)
      EXPECT_FALSE(AddrQstChkWork(m)->place == r->place && AddrQstChkWork(m)->word == r->word) << n;
    // Record 58 is left out because the order starts over there: kill records begin at place 1,
    // while the first search record is back at place 0.
    if (n > 0 && n != 58) {
      const QstChkRec* q = AddrQstChkWork(n - 1);
      EXPECT_TRUE(q->place < r->place || (q->place == r->place && q->word < r->word)) << n;
    }
    EXPECT_EQ(r->pad[0] | r->pad[1], 0);
  }
  // 58 kill records and 115 search records.
  EXPECT_EQ(n, 173);

  QstWork q{};
  // Starts non-zero so that the check below proves the copy clears target.
  q.target = 7;
  CopyQstDataWork(&q, 0);
  EXPECT_EQ(q.gmap, 13);
  EXPECT_EQ(q.enemy, 11);
  EXPECT_EQ(q.target, 0u);
  // A null quest must be reported through the hook and not written to.
  CopyQstDataWork(nullptr, 0);
  EXPECT_STREQ(vost_last_hook_file(), "m_qst_ngchk");
}

// Each client has eight real tiers and a closing row, tier 8, whose trust and gift are -1. Gifts
// are numbered through all clients, so client 4 at tier 7 has gift 8 * 4 + 7 = 39. Unused item
// slots are negative and skipped.
TEST_F(QstGen, GiftTiers) {
  struct Case {
    s32 client, tier;
    std::vector<s16> items;
  } cases[] = {
      {0, 0, {}}, {0, 1, {37}}, {0, 5, {170, 205}}, {2, 1, {141, 141, 141}}, {4, 7, {150, 154, 142, 156}},
      {7, 7, {348, 372}}, {9, 6, {}}, {9, 8, {}},
  };
  const s16 trust[8] = {1, 3, 5, 7, 10, 13, 16, 20};
  for (const Case& c : cases) {
    const QstGiftRec& g = m_qst_gift[c.client][c.tier];
    std::vector<s16> items;
    for (s16 i : g.item)
      if (i >= 0) items.push_back(i);
    EXPECT_EQ(items, c.items) << c.client << " " << c.tier;
    EXPECT_EQ(g.trust, c.tier < 8 ? trust[c.tier] : -1);
    EXPECT_EQ(g.gift, c.tier < 8 ? 8 * c.client + c.tier : -1);
  }
}

// In each row the quest count is the smaller of the client and place word counts: 4 clients and 6
// places give 4, 10 clients and 6 places give 6. The rows share one state buffer, so each sets
// day, Japanese and rank itself.
TEST_F(QstGen, EligibilityByDayJapaneseAndRank) {
  struct Case {
    const char* name;
    s16 day;
    s32 japanese;
    s16 best;
    std::vector<s32> clients;
    s32 places, kills, n;
  } cases[] = {
      {"new game", 0, 0, 10, {2, 4, 5, 6}, 6, 13, 4},
      {"day 1, second place", 1, 0, 1, range(0, 9), 6, 13, 6},
      {"day 5, fifth place", 5, 0, 4, {0, 2, 4, 5, 6, 7, 8}, 16, 27, 7},
      {"day 12, first place", 12, 20, 0, range(0, 9), 32, 32, 10},
  };
  for (const Case& c : cases) {
    day(c.day);
    St_SetParamJapanese(ST_PC_ID, c.japanese);
    GetGldWork()->bestPlace = c.best;
    work.rankLimit = s16(c.best + 1);
    M_QuestGeneration_init(&proc);
    EXPECT_EQ(std::vector<s32>(work.clnt, work.clnt + work.clntNum), c.clients) << c.name;
    EXPECT_EQ(work.wordNum[0], c.places) << c.name;
    EXPECT_EQ(work.wordNum[1], 32) << c.name;
    EXPECT_EQ(work.wordNum[2], c.kills) << c.name;
    EXPECT_EQ(work.qstNum, c.n) << c.name;
    EXPECT_EQ(work.column, std::min(c.n, 4)) << c.name;
  }
  // Only the day goes back; rank and Japanese stay as the last row left them. The 13 kill words
  // are the same number as in the day 1 row.
  day(1);
  M_QuestGeneration_init(&proc);
  std::vector<s32> kills = {0, 1, 3, 4, 5, 6};
  for (s32 k = 25; k <= 31; ++k) kills.push_back(k);
  EXPECT_EQ(words(2), kills);
  EXPECT_EQ(words(0), range(0, 5));

  // A place word held by an accepted quest is not offered.
  QstWork held{};
  held.no = 5;
  held.word[0] = 3;
  SetQstWork(0, &held);
  M_QuestGeneration_init(&proc);
  EXPECT_EQ(words(0), (std::vector<s32>{0, 1, 2, 4, 5}));
  EXPECT_EQ(vost_assert_count(), 0u);
}

// The list for a seed, worked out here from the rules with the same random numbers.
struct Expect {
  s32 client, kind, place, enemy, kill, no, reward;
  u16 item;
  u16 sent[4];
};

// Repeats the generator's draws in the same order: client, place, kind, enemy, kill, item, then
// four sentences. A duplicate client or place is drawn again and uses up a random number, so one
// draw more or less shifts everything after it. The word lists are fixed to an early day at the
// starting rank.
std::vector<Expect> by_hand(u32 seed, s32 n, s32 japanese) {
  RpRandomSeed(seed);
  const s32 clients[] = {2, 4, 5, 6};
  const s32 places[] = {0, 1, 2, 3, 4, 5};
  const s32 kills0[] = {0, 1, 3, 4, 5, 6};
  const s32 kills1[] = {25, 26, 27, 28, 29, 30, 31};
  std::vector<Expect> out;
  for (s32 i = 0; i < n; ++i) {
    Expect e{};
    bool again;
    do {
      e.client = clients[RpRandom() % 4];
      again = false;
      for (const Expect& o : out) again |= o.client == e.client;
    } while (again);
    do {
      e.place = places[RpRandom() % 6];
      again = false;
      for (const Expect& o : out) again |= o.place == e.place;
    } while (again);
    std::vector<s32> g[2];
    // Going through the words in the outer loop puts each group in ascending word order, which
    // matters because the draw below picks by index.
    for (s32 w = 0; w < 32; ++w)
      for (s32 r = 0; AddrQstChkWork(r)->place >= 0; ++r)
        if (AddrQstChkWork(r)->place == e.place && AddrQstChkWork(r)->word == w) g[w < 16 ? 0 : 1].push_back(w);
    // A place without kill records, such as place 0, takes kind 1 without using a random number.
    e.kind = g[0].empty() ? 1 : s32(RpRandom() & 1);
    e.enemy = g[e.kind][RpRandom() % g[e.kind].size()];
    e.kill = e.kind == 0 ? kills0[RpRandom() % 6] : kills1[RpRandom() % 7];
    e.no = i + 1;
    s32 share = GetQstWord(0, e.place)->reward + GetQstWord(1, e.enemy)->reward + GetQstWord(2, e.kill)->reward;
    // The order of the integer divisions matters: a share of 25050 becomes 250 first and loses its
    // 50, then rate 150 gives 375, and Japanese 0 gives 37500.
    e.reward = ((share / 100) * GetQstClnt(e.client)->rate / 100) * (japanese + 100);
    // levelRange is itself the upper level, not a width added to levelLow; Japanese raises only
    // this upper end.
    s32 low = GetQstWord(2, e.kill)->levelLow, high = GetQstWord(2, e.kill)->levelRange + japanese;
    std::vector<u16> cand;
    for (u16 id = 0; id <= 400; ++id) {
      bool taken = false;
      for (const Expect& o : out) taken |= o.item == id;
      if (!taken && GetItemTblPtr(id)->level >= low && GetItemTblPtr(id)->level <= high) cand.push_back(id);
    }
    // Candidates are in ascending id order with items of earlier quests left out, so the same draw
    // can pick another item later in the list.
    e.item = cand[RpRandom() % cand.size()];
    // The mask gives 0-15, one of the 16 variants; unlike clients and places, repeats are allowed.
    for (u16& s : e.sent) s = u16(RpRandom() & 15);
    out.push_back(e);
  }
  return out;
}

TEST_F(QstGen, SeededDayOneListFollowsTheRules) {
  day(1);
  std::vector<Expect> want = by_hand(12345, 4, 0);
  // by_hand has used up random numbers, so the seed is set again before the generator runs.
  RpRandomSeed(12345);
  open();
  ASSERT_EQ(work.qstNum, 4);
  for (s32 i = 0; i < 4; ++i) {
    const QstWork& q = work.qst[i];
    const Expect& e = want[size_t(i)];
    EXPECT_EQ(q.client, e.client) << i;
    EXPECT_EQ(q.type, e.kind) << i;
    EXPECT_EQ(q.word[0], e.place) << i;
    EXPECT_EQ(q.word[1], e.enemy) << i;
    EXPECT_EQ(q.word[2], e.kill) << i;
    EXPECT_EQ(q.no, e.no) << i;
    EXPECT_EQ(q.reward, e.reward) << i;
    EXPECT_EQ(q.item, e.item) << i;
    for (s32 k = 0; k < 4; ++k) EXPECT_EQ(q.sentence[k], e.sent[k]) << i;
    // The search has no end check: the pair must exist, because the enemy word was drawn from this
    // place's own records.
    s32 rec = 0;
    while (!(AddrQstChkWork(rec)->place == e.place && AddrQstChkWork(rec)->word == e.enemy)) ++rec;
    EXPECT_EQ(q.gmap, AddrQstChkWork(rec)->gmap);
    EXPECT_EQ(q.x, AddrQstChkWork(rec)->x);
    EXPECT_EQ(q.enemy, AddrQstChkWork(rec)->enemy);
  }
  EXPECT_EQ(GetGldWork()->qstCounter, 4);
  EXPECT_EQ(vost_assert_count(), 0u);
}

TEST_F(QstGen, SeveralSeedsAndJapanese) {
  for (u32 seed : {1u, 77u, 4242u, 99999u}) {
    // Comes before the day and Japanese are set, as it would reset them.
    Init_StBuff();
    day(2);
    St_SetParamJapanese(ST_PC_ID, 12);
    std::vector<Expect> want = by_hand(seed, 4, 12);
    RpRandomSeed(seed);
    open();
    for (s32 i = 0; i < 4; ++i) {
      EXPECT_EQ(work.qst[i].reward, want[size_t(i)].reward) << seed << " " << i;
      EXPECT_EQ(work.qst[i].item, want[size_t(i)].item) << seed << " " << i;
    }
  }
}

// Numbers count on from qstCounter, go from 999 to 1, and pass over those of accepted quests. With
// 2, 3 and 6 held and the counter at 0, the list gets 1, 4, 5 and 7, and the counter ends at the
// last number given.
TEST_F(QstGen, NumbersRoundAndSkipHeldOnes) {
  struct Case {
    const char* name;
    s16 last;
    std::vector<s16> slots;
    std::vector<s16> want;
  } cases[] = {
      {"new game", 0, {}, {1, 2, 3, 4}},
      {"after 999", 998, {}, {999, 1, 2, 3}},
      {"held by slots", 0, {2, 3, 6}, {1, 4, 5, 7}},
      {"held at the round", 999, {1, 999}, {2, 3, 4, 5}},
  };
  day(1);
  for (const Case& c : cases) {
    Init_StBuff();
    GetGldWork()->qstCounter = c.last;
    for (size_t s = 0; s < c.slots.size(); ++s) {
      QstWork q{};
      q.no = c.slots[s];
      q.word[0] = 31;  // no day-1 place word is held
      // A zeroed item would read as id 0, which by_hand counts as a real item.
      q.item = QST_ITEM_NONE;
      SetQstWork(s32(s), &q);
    }
    open();
    ASSERT_EQ(work.qstNum, 4) << c.name;
    for (s32 i = 0; i < 4; ++i) EXPECT_EQ(work.qst[i].no, c.want[size_t(i)]) << c.name << " " << i;
    EXPECT_EQ(GetGldWork()->qstCounter, c.want.back()) << c.name;
  }
}

TEST_F(QstGen, RewardAndItemLevels) {
  // Shares 10000, 5000 and 10000 at rate 90 with J = 12: 25200.
  EXPECT_EQ(((25000 / 100) * 90 / 100) * (12 + 100), 25200);
  day(8);
  St_SetParamJapanese(ST_PC_ID, 12);
  // Makes sure kill word 15 comes up for at least one seed; otherwise its level check could pass
  // without ever running.
  bool saw_top = false;
  for (u32 seed = 1; seed < 60; ++seed) {
    RpRandomSeed(seed);
    open();
    for (s32 i = 0; i < work.qstNum; ++i) {
      const QstWork& q = work.qst[i];
      s32 share = 0, low = 0, high = 0;
      for (s32 c = 0; c < 3; ++c) {
        share += GetQstWord(c, q.word[c])->reward;
        low += GetQstWord(c, q.word[c])->levelLow;
        high += GetQstWord(c, q.word[c])->levelRange;
      }
      EXPECT_EQ(q.reward, ((share / 100) * GetQstClnt(q.client)->rate / 100) * 112);
      ASSERT_NE(q.item, QST_ITEM_NONE);
      EXPECT_GE(GetItemTblPtr(q.item)->level, low);
      EXPECT_LE(GetItemTblPtr(q.item)->level, high + 12);
      if (q.word[2] == 15) {
        saw_top = true;
        EXPECT_GE(GetItemTblPtr(q.item)->level, 60);
      }
      // The kind follows the word group; place 0's quests have only search placements.
      EXPECT_EQ(q.type, q.word[1] < 16 ? 0 : 1);
      // The kill word must come from the same half of its table as the enemy word.
      EXPECT_EQ(q.word[2] < 16, q.word[1] < 16);
      if (q.word[0] == 0) {
        EXPECT_EQ(q.type, 1);
      }
    }
    // No two quests of one list may share a client, a place word or an item.
    for (s32 i = 0; i < work.qstNum; ++i)
      for (s32 j = 0; j < i; ++j) {
        EXPECT_NE(work.qst[i].client, work.qst[j].client);
        EXPECT_NE(work.qst[i].word[0], work.qst[j].word[0]);
        EXPECT_NE(work.qst[i].item, work.qst[j].item);
      }
  }
  EXPECT_TRUE(saw_top);
  EXPECT_EQ(vost_assert_count(), 0u);
}

TEST_F(QstGen, ViewedQuestLeavesAndTheListRefills) {
  day(1);
  open();
  ASSERT_EQ(work.qstNum, 4);
  s16 second = work.qst[2].no, third = work.qst[3].no;
  // Viewed and refused: entry 1 goes, the rest move up, a new quest joins at the end.
  work.sel = 1;
  s32 before = work.qstNum;
  // Removes the entry at sel and leaves a free last entry with number 0.
  M_QuestGeneration_sort(&proc);
  EXPECT_EQ(work.qst[3].no, 0);
  M_QuestGeneration_init(&proc);
  ASSERT_EQ(work.qstNum, before);
  // Fills just the last entry, so the quests that moved up keep their numbers. The counter stood
  // at 4 after the first list, which makes the new one number 5.
  M_QuestGeneration_main(&proc, work.qstNum - 1);
  EXPECT_EQ(work.qst[1].no, second);
  EXPECT_EQ(work.qst[2].no, third);
  EXPECT_EQ(work.qst[3].no, 5);

  // Accepted, on a day where places are the fewest: once five of six place words are held, the list
  // holds only one quest.
  GetGldWork()->bestPlace = 0;
  work.rankLimit = 1;
  // Holds place words 0-4 in five slots, which leaves word 5 as the only one on offer and so caps
  // the list at one quest, however many clients are eligible.
  for (s32 s = 0; s < 5; ++s) {
    QstWork q{};
    q.no = s16(100 + s);
    q.word[0] = u16(s);
    q.item = QST_ITEM_NONE;
    SetQstWork(s, &q);
  }
  M_QuestGeneration_init(&proc);
  EXPECT_EQ(work.qstNum, 1);
  EXPECT_EQ(words(0), (std::vector<s32>{5}));
}

}  // namespace
