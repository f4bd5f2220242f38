// Combat rules: damage percentages, bad-status infliction, energy drain, armour and jump length.
#include <cstring>

#include "battle/pending.h"
#include "core/pending.h"
#include "core/vost_assert.h"
#include "engine/plugins/pending.h"
#include "state/st_tbl.h"
#include "state/vost_dat.h"

namespace {

// ChkEquipItemAddParam stops at the first match among the equipment slots and returns 1, so two
// items with the same code give its effect once.
bool has_code(s16 code) { return ChkEquipItemAddParam(code) != 0; }

bool in_party(u16 buddy) { return St_GetBuddy(ST_PC_ID, 0) == buddy || St_GetBuddy(ST_PC_ID, 1) == buddy; }

// Code 36 acts only with one of its three partner weapons in slots 0..2.
bool code36_active() {
  if (!has_code(36)) return false;
  for (s32 s = 0; s < 3; ++s) {
    u16 id = St_GetItemId(s);
    if (id == 57 || id == 84 || id == 332) return true;
  }
  return false;
}

// Added to the chance in both bad-status checks. The damage functions use their own larger steps,
// 20 and 40.
s32 dir_bonus(s8 dir) { return dir == 1 || dir == 3 ? 10 : dir == 2 ? 20 : 0; }

// Master-table indexes come from the battle's data: rows outside the tables count as absent.
const EnemyAtkTblRow* atk_row(s32 index) {
  if (index < 0 || index >= ENEMY_ATK_TBL_ROWS) {
    VOST_ASSERT_FAIL();
    return nullptr;
  }
  return &EnemyAtkTbl[index];
}

// Callers must cope with null: GetDmgPCtoEnemy falls back to type -1, ChkBadStatusPCtoEnemy to no
// resistance, and ChkBadStatusEnemytoPC returns 0.
const EnemyTblRow* enemy_row(s32 kind) {
  if (kind < 0 || kind >= ENEMY_TBL_ROWS) {
    VOST_ASSERT_FAIL();
    return nullptr;
  }
  return &EnemyTbl[kind];
}

// Holds the three fields that gun, sword and bomb rows have in common, so the rules below need not
// know which table a weapon came from.
struct WeaponStat {
  s16 attr;
  u32 bad;
  s16 chance;
};

// Picks the table by kind: 0 gun, 1 sword, 2 bomb. On false, out is left untouched, so callers
// pass a zeroed struct; GetDmgPCtoEnemy ignores the result and then works with attr 0.
bool weapon_stat(u16 kind, u16 record, WeaponStat* out) {
  if (kind == 2) {
    const bomb_data_fmt* b = GetItemBombTblPtr(record);
    if (!b) {
      VOST_ASSERT_FAIL();
      return false;
    }
    *out = {b->attr, b->badStatus, b->bsRate};
    return true;
  }
  const sword_data_fmt* sb = nullptr;
  if (kind == 0) {
    const gun_data_fmt* g = GetItemGunTblPtr(record);
    if (!g) return false;
    *out = {g->attr, g->badStatus, g->bsRate};
    return true;
  }
  if (kind == 1) sb = GetItemSwordTblPtr(record);
  if (!sb) {
    VOST_ASSERT_FAIL();
    return false;
  }
  *out = {sb->attr, sb->badStatus, sb->bsRate};
  return true;
}

bool roll(s32 chance) { return s32(RpRandom() % 100) <= chance; }

// Code 14 stands in for codes 1 to 13, while code 15 has to be worn itself. For example, bit 0x4
// maps to code 3, so wearing either 14 or 3 blocks it.
bool protected_against(u32 bit) {
  s32 code = St_BadStatusProtectCode(bit);
  if (code == 15) return has_code(15);
  if (code >= 1 && code <= 13) return has_code(14) || has_code(s16(code));
  return false;
}

}  // namespace

// Returns a percentage that starts at 100. Modifiers add points instead of multiplying: dir 2 with
// target bit 0x1 gives 100 + 40 + 20 = 160. No lower limit is applied, so the result can fall
// below zero.
s16 GetDmgEnemytoPC(s8 dir, u16 attack, u32 attackerStatus, s16 enemyType, u32 targetStatus) {
  const EnemyAtkTblRow* a = atk_row(attack);
  s32 attr = a ? a->attr : 0;
  s16 p = 100;
  auto add = [&p](s32 v) { p = s16(p + v); };
  if (dir == 1 || dir == 3) add(20);
  else if (dir == 2) add(40);
  if (enemyType == 5) add(-St_GetParamTheory(ST_PC_ID));
  if (in_party(0x8009)) add(-4 * St_GetBuddySkillLv(0x8009, 1));
  if ((targetStatus & 0x400) && (attr == 2 || attr == 5)) add(50);
  if ((targetStatus & 0x800) && attr == 3) add(50);
  if (attr == 6) add(-St_GetParamMusic(ST_PC_ID));
  if (targetStatus & 0x8) add(10);
  if (attackerStatus & 0x8) add(-10);
  if (attackerStatus & 0x10) add(-25);
  if ((attr == 5 && (targetStatus & 0x10000)) || (attr == 2 && (targetStatus & 0x20000)) ||
      (attr == 4 && (targetStatus & 0x40000)))
    add(50);
  if (attackerStatus & 0x80) add(-50);
  if (code36_active()) add(-20);
  if (has_code(37) && attr >= 2 && attr <= 6) add(-30);
  if (has_code(47) && attr == 0) add(-50);
  if (targetStatus & 0x1) add(20);
  return p;
}

// Takes targetStatus before attackerStatus, the reverse of GetDmgEnemytoPC. Both are u32, so
// swapped arguments would still compile. attrOut may be null.
s16 GetDmgPCtoEnemy(s8 dir, u16 weaponKind, u16 record, u16 enemyKind, u32 targetStatus, u32 attackerStatus,
                    s32* attrOut) {
  s16 p = 100;
  auto add = [&p](s32 v) { p = s16(p + v); };
  WeaponStat w{};
  weapon_stat(weaponKind, record, &w);
  s32 attr = w.attr;
  s32 intuition = St_GetParamIntuition(ST_PC_ID);
  if (weaponKind == 0) add(St_GetParamInsight(ST_PC_ID) + intuition / 2);
  else if (weaponKind == 1) add(St_GetParamPower(ST_PC_ID) + intuition / 2);
  else if (weaponKind == 2) add(4 * St_GetParamPhysical(ST_PC_ID) + intuition);
  // Replaces the weapon's own attribute before the attribute bonuses are added. A weapon with attr
  // 5 then loses the Chemistry bonus and is matched against target bit 0x40000, and attrOut
  // reports 4.
  if (has_code(49)) attr = 4;
  const EnemyTblRow* e = enemy_row(enemyKind);
  // Without a table row the type is -1, which matches none of the type bonuses below.
  s32 type = e ? e->type : -1;
  if (type == 2 || type == 3) add(4 * St_GetParamBiology(ST_PC_ID));
  if (attr == 5) add(4 * St_GetParamChemistry(ST_PC_ID));
  if (attr == 6) add(8 * St_GetParamMusic(ST_PC_ID));
  if (type == 5) add(4 * St_GetParamTheory(ST_PC_ID));
  if (type == 4) add(2 * St_GetParamTheory(ST_PC_ID));
  // Enemy kind 34 loses 200 points from dir 0, 1 and 3, so 100 becomes -100 before the other
  // modifiers. From dir 2 it is treated like any other enemy and gains 40.
  if (dir == 0) {
    if (enemyKind == 34) add(-200);
  } else if (dir == 1 || dir == 3) {
    add(enemyKind == 34 ? -200 : 20);
  } else if (dir == 2) {
    add(40);
  }
  if (in_party(0x8006) && attr == 5) add(15 * St_GetBuddySkillLv(0x8006, 1));
  if (in_party(0x800A) && weaponKind == 1) add(15 * St_GetBuddySkillLv(0x800A, 1));
  if (targetStatus & 0x4) add(25);
  if (targetStatus & 0x8) add(10);
  if (attackerStatus & 0x8) add(-10);
  if ((targetStatus & 0x400) && (attr == 5 || attr == 2)) add(50);
  if ((targetStatus & 0x800) && attr == 3) add(50);
  if ((attr == 4 && (targetStatus & 0x40000)) || (attr == 2 && (targetStatus & 0x20000)) ||
      (attr == 5 && (targetStatus & 0x10000)))
    add(50);
  if (has_code(19)) {
    if (weaponKind == 1 && record == 13) add(200);
    if (weaponKind == 2 && record == 15) add(400);
  }
  if (has_code(22)) add(30);
  if (has_code(23)) add(-30);
  if (has_code(35) && weaponKind == 1) add(50);
  if (code36_active()) add(40);
  if (targetStatus & 0x1) add(20);
  if (attrOut) *attrOut = attr;
  return p;
}

s32 ChkBadStatusPCtoEnemy(s8 dir, u16 weaponKind, u16 record, u16 enemyKind) {
  WeaponStat w{};
  if (!weapon_stat(weaponKind, record, &w) || w.bad == 0) return 0;
  const EnemyTblRow* e = enemy_row(enemyKind);
  u32 resist = e ? e->resist : 0;
  // Fails only when the enemy resists all of the weapon's status bits: bad 0x4 against resist 0xC
  // leaves nothing, while bad 0x6 against 0x4 still leaves 0x2.
  if ((w.bad & ~resist) == 0) return 0;
  // With attr 0, Mp 50, dir 2 and a weapon chance of 10, this is 0 + 10 + 20 + 10 = 40. The
  // function only reports the outcome; it does not write the status.
  s32 chance = (w.attr == 6 ? St_GetParamMusic(ST_PC_ID) : 0) + St_GetParamMp(ST_PC_ID) / 5 + dir_bonus(dir) + w.chance;
  return roll(chance) ? 1 : 0;
}

s32 ChkBadStatusEnemytoPC(s8 dir, u16 enemyKind, u16 attackNo) {
  const EnemyTblRow* e = enemy_row(enemyKind);
  // attackNo is checked before it indexes the enemy's own attack list. The entry found there is
  // itself an index, which atk_row checks again.
  if (!e || attackNo >= ENEMY_ATK_LIST) return 0;
  const EnemyAtkTblRow* a = atk_row(e->atk[attackNo]);
  if (!a) return 0;
  if (protected_against(a->badStatus)) return 0;
  s32 chance = a->chance + dir_bonus(dir) - St_GetParamMp(ST_PC_ID);
  // roll(0) still succeeds when the remainder is 0, so a chance that Mp has used up must be
  // stopped before the roll.
  if (chance <= 0) return 0;
  return roll(chance) ? 1 : 0;
}

s32 EnagyDrain() { return has_code(15) ? 0 : 1; }
s32 CheckEquipItem_Action(s16 code) { return ChkEquipItemAddParam(code); }

// Expects code 50 to be worn: if no equipment slot has it, the assert fires and -1 comes back,
// which is not a usable slot. With several, the lowest slot wins.
s32 GetEquipItemIndex_CureHpItem0() {
  for (s32 slot = 0; slot < 5; ++slot)
    for (s32 k = 0; k < 3; ++k)
      if (GetItemAddParam(St_GetItemId(slot), k) == 50) return slot;
  VOST_ASSERT_FAIL();
  return -1;
}

s32 CheckEquipWare() { return St_GetItemId(3) != ST_NONE ? 1 : 0; }

namespace {
// Reads from the slot's own copy of the item data, so wear on the armour is seen here and the item
// table stays as it was. An empty slot 3 reads as 0.
u16 ware_field(u32 ofs) {
  if (!CheckEquipWare()) return 0;
  u16 v;
  std::memcpy(&v, St_GetItemData(3)->raw + ofs, 2);
  return v;
}
}  // namespace

u16 GetWareDefenceRate() { return ware_field(WARE_OFS_RATE); }
u16 GetWareDefencePoint() { return ware_field(WARE_OFS_POINT); }

// The points stop at 0: a larger amount must not wrap them round to a full armour.
void SubWareDefencePoint(u16 amount) {
  if (!CheckEquipWare()) return;
  u16 v = ware_field(WARE_OFS_POINT);
  // With 30 points left and an amount of 50 the result is 0, where a plain u16 subtraction would
  // give 65516.
  v = amount >= v ? 0 : u16(v - amount);
  std::memcpy(St_GetItemData(3)->raw + WARE_OFS_POINT, &v, 2);
}

s32 St_GetJumpLength() {
  // The length is cut to a whole number before the code 20 bonus. Gymnastics 20 gives 6.07, so 6,
  // or 7 with the code; 30 gives 7.6, so 7, and the code's extra step is capped back to 7.
  f32 len = 3.0f + f32(St_GetParamGymnastics(ST_PC_ID)) / 6.5f;
  s32 n = s32(len);
  if (has_code(20)) {
    ++n;
    if (n > 7) n = 7;
  }
  return n;
}
