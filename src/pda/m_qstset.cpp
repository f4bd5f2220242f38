// Kill-quest targets in the dungeon.
#include "pda/m_qstset.h"

#include "battle/pending.h"
#include "core/vost_assert.h"
#include "engine/plugins/rprandom.h"
#include "state/st_tbl.h"
#include "state/vost_dat.h"

namespace {

constexpr u16 QST_TARGET_FLAG = 1500;

// Both functions below rely on this test, so once a quest's item is marked obtained it gets no new
// target and its old number matches no death.
bool open_kill_quest(s32 slot) {
  return ChkSetQstWork(slot) && GetQstWork(slot)->type == 0 && !ChkGetItemQstWork(slot);
}

struct WeaponValues {
  s16 category;
  u16 material;
  u16 attribute;
};

// A null record gives values that equal none of the numbers in kill_counts, so weapon conditions
// fail while those on side or flags can still hold.
template <class R>
WeaponValues of(const R* r) {
  return r ? WeaponValues{r->qstKill, r->material, u16(r->attr)} : WeaponValues{-1, 0xFFFF, 0xFFFF};
}

// Only class -1 uses v1 to v3; classes 0 to 2 look the values up by `record`.
WeaponValues weapon(s32 wclass, s32 record, s32 v1, s32 v2, s32 v3) {
  switch (wclass) {
    case -1:
      return {s16(v1), u16(v2), u16(v3)};
    case 0:
      return of(GetItemGunTblPtr(record));
    case 1:
      return of(GetItemSwordTblPtr(record));
    case 2:
      return of(GetItemBombTblPtr(record));
    default:
      return {-1, 0xFFFF, 0xFFFF};
  }
}

// `word` picks the single condition tested: 4 needs side 2 whatever the weapon, while flags 3
// meets both 14 and 15.
bool kill_counts(s32 word, const WeaponValues& v, s32 side, u32 flags) {
  switch (word) {
    case 0: return v.category == 0;
    case 1: return v.attribute == 0;
    case 2: return v.attribute == 2;
    case 3: return v.attribute == 5;
    case 4: return side == 2;
    case 5: return side == 3;
    case 6: return side == 1;
    case 7: return v.category == 7;
    case 8: return v.attribute == 8;
    case 9: return v.category == 9;
    case 10: return v.category == 10;
    case 11: return v.category == 11;
    case 12: return v.material == 7;
    case 13: return v.material == 8;
    case 14: return (flags & 0x1u) != 0;
    case 15: return (flags & 0x2u) != 0;
    default: return false;
  }
}

}  // namespace

void M_QstSet_SetEnemy(s32 gmap) {
  // Clears every slot first, because the loop below returns after one placement and would leave
  // old numbers in later slots.
  for (s32 s = 0; s < ST_QST_SLOTS; ++s) GetQstWork(s)->target = 0;
  for (s32 s = 0; s < ST_QST_SLOTS; ++s) {
    if (!open_kill_quest(s) || GetQstWork(s)->gmap != gmap) continue;
    QstWork* q = GetQstWork(s);
    // Slot 2 gives 202, kept in the slot and handed to the enemy, so M_QstSet_ChkEnemy can find
    // the quest again.
    q->target = QST_TARGET_BASE + u32(s);
    s32 dir = s32(RpRandom() & 3);
    D_BTLCTL_SetQuestEnemy(s32(q->target), q->enemy, q->lmap, q->x, q->y, dir);
    SetGameFlag(QST_TARGET_FLAG, "m_qstset", __LINE__);
    return;
  }
}

s32 M_QstSet_ChkEnemy(u32 target, u32 flags, s32 wclass, s32 record, s32 side, s32 v1, s32 v2, s32 v3) {
  if (target < QST_TARGET_BASE) return 0;
  s32 slot = -1;
  for (s32 s = 0; s < ST_QST_SLOTS && slot < 0; ++s)
    if (open_kill_quest(s) && GetQstWork(s)->target == target) slot = s;
  if (slot < 0) {
    // A target that no open quest placed (its quest was reported meanwhile): no quest is fulfilled.
    vostAssertFunc_("m_qstset", __LINE__);
    return 0;
  }
  QstWork* q = GetQstWork(slot);
  if (q->word[2] >= 16) return 0;
  if (!kill_counts(q->word[2], weapon(wclass, record, v1, v2, v3), side, flags)) return 0;
  // Reached only when the condition holds; a kill that fails it changes nothing here.
  SetGetItemBuffQuest(q->item, 1);
  SetGetItemQstWork(slot);
  return 1;
}
