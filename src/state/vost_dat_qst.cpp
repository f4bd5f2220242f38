// Quest slots, guild and ranking work, trade and store counters.
#include <cstring>

#include "core/pending.h"
#include "core/vost_assert.h"
#include "engine/plugins/pending.h"
#include "pda/pda_calls.h"
#include "state/vost_dat.h"

namespace {

// Holds the quest slots and the guild ranking, both inside the general game data. Marking a
// quest's item as obtained raises a run counter; UpdateRankWork turns that counter and the run's
// points into a score and files it under the current buddy pair in a sorted table of ten.
// MakeRankData then merges that table with the day's rivals into the ranking shown by place.
// InitGldWork has to run before the tables are used, and SetRankWork clears a run.
constexpr s32 RUN_COUNT_MAX = 6;
// Indexed by runCount, so its length is tied to RUN_COUNT_MAX. A count of 1 gives 2000 and each
// further one doubles it, up to 64000 at 6.
const u32 kRunBonus[RUN_COUNT_MAX + 1] = {0, 2000, 4000, 8000, 16000, 32000, 64000};

GeneralGameData& gd() { return StBuff.general_game_data; }
GldWork& gld() { return StBuff.general_game_data.gld; }
bool valid_qst(s32 slot) { return slot >= 0 && slot < ST_QST_SLOTS; }

// A slot is in use when its no is above 0. Counting afresh stays right when a quest is replaced or
// an empty record is stored.
void count_held() {
  s16 n = 0;
  for (s32 i = 0; i < ST_QST_SLOTS; ++i)
    if (gd().qst[i].no > 0) ++n;
  gld().qstNum = n;
}

}  // namespace

QstWork* GetQstWork(s32 slot) { return valid_qst(slot) ? &gd().qst[slot] : nullptr; }
void InitQstWork() { std::memset(gd().qst, 0, sizeof gd().qst); }
s32 ChkSetQstWork(s32 slot) { return valid_qst(slot) && gd().qst[slot].no > 0 ? 1 : 0; }

s32 SetQstWork(s32 slot, const QstWork* record) {
  if (!valid_qst(slot) || !record) return 0;
  gd().qst[slot] = *record;
  count_held();
  return 1;
}

s32 DelQstWork(s32 position) {
  s32 held = gld().qstNum;
  if (held > ST_QST_SLOTS) held = ST_QST_SLOTS;
  if (position < 0 || position >= held) return 0;
  // Closes the gap so held quests stay packed from slot 0: with four held, deleting position 1
  // moves slots 2 and 3 down and clears slot 3. The position is only meaningful while the slots
  // are packed.
  for (s32 i = position + 1; i < held; ++i) gd().qst[i - 1] = gd().qst[i];
  --held;
  gld().qstNum = s16(held);
  std::memset(&gd().qst[held], 0, sizeof(QstWork));
  return 1;
}

void SetQstWork_Random() {
  for (s32 i = 0; i < ST_QST_SLOTS; ++i) {
    QstWork& q = gd().qst[i];
    q.type = 0;
    // With no at 0 the slots still count as empty, although their other fields are filled.
    q.no = 0;
    q.client = u16(RpRandom() % 10);
    for (auto& s : q.sentence) s = u16(RpRandom() & 15);
    q.value = u16(RpRandom() % 10);
    for (auto& w : q.word) w = u16(RpRandom() & 31);
    q.reward = s32(RpRandom() % 1000000);
  }
}

void SetGetItemQstWork(s32 slot) {
  if (!valid_qst(slot)) {
    VOST_ASSERT_FAIL();
    return;
  }
  gd().qst[slot].bits |= 0x1u;
  // The run counter rises only while gmap is 1..135; the quest's bit is set in any case.
  u16 gmap = StBuff.CBuff[0].gmap;
  // The run counter indexes the seven run bonuses; it stops at the last one.
  if (gmap >= 1 && gmap <= 135 && gld().runCount < RUN_COUNT_MAX) ++gld().runCount;
}

void ClrGetItemQstWork(s32 slot) {
  if (!valid_qst(slot)) {
    VOST_ASSERT_FAIL();
    return;
  }
  // Clears the mark alone; the run counter isn't lowered.
  gd().qst[slot].bits &= ~0x1u;
}

s32 ChkGetItemQstWork(s32 slot) {
  if (!valid_qst(slot)) {
    VOST_ASSERT_FAIL();
    return 0;
  }
  return gd().qst[slot].bits & 0x1u;
}

void SetGetWellQstWork(s32 slot) {
  if (!valid_qst(slot)) {
    VOST_ASSERT_FAIL();
    return;
  }
  gd().qst[slot].bits |= 0x2u;
}

s32 ChkGetWellQstWork(s32 slot) {
  if (!valid_qst(slot)) {
    VOST_ASSERT_FAIL();
    return 0;
  }
  // Shifted down so the answer is 0 or 1, not 2.
  return (gd().qst[slot].bits >> 1) & 1u;
}

GldWork* GetGldWork() { return &gld(); }
// The ranking lives in the guild record, so these getters return the same pointer.
GldWork* GetRankWork() { return &gld(); }
GldWork* GetRankPWork() { return &gld(); }
RankEntry* GetRankTotalWork(s32 place) { return place >= 0 && place < 10 ? &gld().total[place] : nullptr; }

void InitGldWork() {
  GldWork& g = gld();
  std::memset(&g, 0, sizeof g);
  // One past the last place, 9, so the first appearance in the ranking counts as an improvement.
  g.bestPlace = 10;
  // Zero isn't the mark for an empty buddy slot, so ST_NONE must be written after the clearing.
  g.now.buddy[0] = g.now.buddy[1] = ST_NONE;
  for (s32 i = 0; i < 10; ++i) {
    g.team[i].buddy[0] = g.team[i].buddy[1] = ST_NONE;
    g.total[i].buddy[0] = g.total[i].buddy[1] = ST_NONE;
  }
}

void SetRankWork() {
  gld().runPoint = 0;
  gld().runCount = 0;
}

void UpdateRankWork() {
  GldWork& g = gld();
  s32 run = g.runCount;
  // The count indexes kRunBonus, so it is brought into range before use.
  if (run < 0 || run > RUN_COUNT_MAX) {
    VOST_ASSERT_FAIL();
    run = run < 0 ? 0 : RUN_COUNT_MAX;
  }
  g.now.id = ST_PC_ID;
  // For example, 5000 points with a count of 3 score 5000 + 8000 = 13000.
  g.now.point = g.runPoint + kRunBonus[run];
  g.now.buddy[0] = St_GetBuddy(ST_PC_ID, 0);
  g.now.buddy[1] = St_GetBuddy(ST_PC_ID, 1);
  // Cleared before the early returns below, so a run is used up even when it doesn't enter the
  // table.
  g.runPoint = 0;
  g.runCount = 0;

  s32 used = g.teamNum;
  if (used > 10) {
    VOST_ASSERT_FAIL();
    used = 10;
    g.teamNum = 10;
  }
  if (used < 0) used = g.teamNum = 0;
  // Equal sums plus one shared member mean the same two buddies in either order, so (A, B) matches
  // (B, A). The sum is 32 bits wide and can't wrap.
  u32 sum = u32(g.now.buddy[0]) + g.now.buddy[1];
  s32 found = -1;
  for (s32 i = 0; i < used; ++i) {
    RankEntry& e = g.team[i];
    if (u32(e.buddy[0]) + e.buddy[1] == sum && (e.buddy[0] == g.now.buddy[0] || e.buddy[1] == g.now.buddy[0])) {
      found = i;
      break;
    }
  }
  if (found >= 0) {
    // Each pair keeps only its best score; if it isn't beaten, the ranking isn't rebuilt.
    if (g.team[found].point >= g.now.point) return;
    g.team[found].point = g.now.point;
  } else if (used < 10) {
    g.team[used] = g.now;
    // used grows too, so that the sort below takes in the new entry.
    g.teamNum = s16(++used);
  } else {
    bool beats = false;
    for (s32 i = 0; i < used; ++i)
      if (g.team[i].point <= g.now.point) beats = true;
    if (!beats) return;
    // The table was left in descending order, so index 9 is the lowest.
    g.team[9] = g.now;
  }
  // Each pass carries higher scores towards index 0; MakeRankData relies on this descending order.
  for (s32 pass = 0; pass < used - 1; ++pass)
    for (s32 i = used - 1; i > 0; --i)
      if (g.team[i].point >= g.team[i - 1].point) {
        RankEntry t = g.team[i];
        g.team[i] = g.team[i - 1];
        g.team[i - 1] = t;
      }
  MakeRankData();
}

void MakeRankData() {
  GldWork& g = gld();
  struct Rival {
    u16 no;
    u32 point;
  } rivals[24];
  s32 nr = 0;
  s16 day = gd().day;
  for (s32 r = 0; r < 24; ++r) {
    s32 base = GetRankerBase(day, r);
    // A base of 0 means the rival is absent that day. Otherwise a base of 3000 with range 500
    // gives 3000..3499, drawn anew on every call.
    if (base == 0) continue;
    s32 range = GetRankerRand(day, r);
    u32 pts = u32(base);
    if (range > 0) pts += RpRandom() % u32(range);
    rivals[nr++] = {u16(r), pts};
  }
  for (s32 pass = 0; pass < nr - 1; ++pass)
    for (s32 i = nr - 1; i > 0; --i)
      if (rivals[i].point > rivals[i - 1].point) {
        Rival t = rivals[i];
        rivals[i] = rivals[i - 1];
        rivals[i - 1] = t;
      }
  s32 used = g.teamNum < 0 ? 0 : g.teamNum > 10 ? 10 : g.teamNum;
  s32 ti = 0, ri = 0;
  // Merges two descending lists, a tie going to the team. Teams of 9000 and 4000 against rivals of
  // 9000 and 5000 come out as team, rival, rival, team.
  for (s32 place = 0; place < 10; ++place) {
    RankEntry& out = g.total[place];
    bool team_left = ti < used, rival_left = ri < nr;
    // With too few rivals the remaining places go to team entries, then stay empty.
    if (team_left && (!rival_left || g.team[ti].point >= rivals[ri].point)) {
      out = g.team[ti];
      // Only the best team entry can improve bestPlace. Once that is 0 no place is lower, so the
      // reward for first place isn't given again until InitGldWork resets it.
      if (ti == 0 && place < g.bestPlace) {
        bool first_top = place == 0;
        g.bestPlace = s16(place);
        if (first_top) {
          St_SetGildReciveItem(393, 1);
          St_SetGildReciveItem(393, 1);
        }
      }
      ++ti;
    } else if (rival_left) {
      out.id = rivals[ri].no;
      out.buddy[0] = out.buddy[1] = ST_NONE;
      out.point = rivals[ri].point;
      ++ri;
    } else {
      // Unfilled places are overwritten so that nothing from an earlier ranking remains.
      out.id = ST_NONE;
      out.buddy[0] = out.buddy[1] = ST_NONE;
      out.point = 0;
    }
  }
}

void InitTrdWork() { gd().tradeNum = 0; }
u32 GetTradeNum() { return gd().tradeNum; }
void AddTradeNum() { ++gd().tradeNum; }
void InitStoWork() { gd().storeNum = 0; }
void AddStoreNum() { ++gd().storeNum; }
