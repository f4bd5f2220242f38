// The player's profile, party, experience and level, the body and academic parameters with their
// effective values, maximum AP and the step and turn regenerations.
#include <algorithm>
#include <cstring>

#include "adventure/pending.h"
#include "core/h_snd.h"
#include "core/pending.h"
#include "engine/plugins/pending.h"
#include "state/st_fields.h"
#include "state/st_tbl.h"
#include "state/vost_dat.h"

namespace {

// Serves the player's record and the buddies' fixed tables through the same calls: ST_PC_ID reads
// and writes the record behind pc(), while another id reads a table row or a default and has its
// writes dropped. Stored ("real") values and effective values are kept apart; the effective ones
// are summed afresh on each read from the record, the two party buddies and equipment, and are not
// written back. A rise in experience pays out bonus points that depend on effective values. The
// step and turn routine at the end uses effective skills and item codes to restore HP, armour,
// battery and emotions.
constexpr s32 EXP_MAX = 999999;
constexpr s32 BODY_CAP = 99;
constexpr s32 SKILL_CAP = 30;

// Buddy rows of the fixed tables: n = id & 0x7FFF, 1..26; other ids have no row.
s32 buddy_row(u16 id) {
  // Masking drops bit 15, so 0x8017 gives n = 23 and row 22. Ids 0 and 27 upward give -1, which
  // callers must test before indexing a table.
  s32 n = id & 0x7FFF;
  return n >= 1 && n <= 26 ? n - 1 : -1;
}

// Parameter tables serve buddy ids only (bit 15 set); other ids read 0.
s32 param_row(u16 id) { return (id & 0x8000) ? buddy_row(id) : -1; }

PcStatus& pc() { return StBuff.pc_status; }

}  // namespace

// ---- Profile ----

// The profile's plain fields (st_fields.h).
#define ST_FIELD_PROFILE(Get, Set, T, field)         \
  T Get(u16 id) {                                    \
    if (id == ST_PC_ID) return pc().field;           \
    s32 r = buddy_row(id);                           \
    return r < 0 ? T(0) : _BuddyProfileTbl[r].field; \
  }                                                  \
  void Set(u16 id, T v) {                            \
    if (id == ST_PC_ID) pc().field = v;              \
  }
// Empty definitions make the slot and map entries of the shared field list vanish here, so just
// the profile entries turn into functions.
#define ST_FIELD_SLOT(Get, Set, T, field)
#define ST_FIELD_MAP(Get, Set, T, field)
ST_PLAIN_FIELDS(ST_FIELD_OF_KIND)
#undef ST_FIELD_SLOT
#undef ST_FIELD_MAP
#undef ST_FIELD_PROFILE

u8 St_GetHeight(u16 id) {
  if (id == ST_PC_ID) return pc().height;
  s32 r = buddy_row(id);
  return r < 0 ? 0 : _BuddyProfileTbl[r].height;
}
// Returns 0 whether or not the height was stored, so the result carries no information.
s32 St_SetHeight(u16 id, u8 v) {
  if (id == ST_PC_ID) pc().height = v;
  return 0;
}

u8 St_GetLeftEye(u16 id) {
  if (id == ST_PC_ID) return pc().eye;
  s32 r = buddy_row(id);
  return r < 0 ? 0 : _BuddyProfileTbl[r].eye;
}
void St_SetLeftEye(u16 id, u8 v) {
  if (id == ST_PC_ID) pc().eye = v;
}
// There is one eye field, so this and St_SetLeftEye overwrite each other's value.
void St_SetReftEye(u16 id, u8 v) { St_SetLeftEye(id, v); }

// An id without a buddy row gives a null pointer, not an empty text.
const char* St_GetNote(u16 id) {
  if (id == ST_PC_ID) return GetPlayerSpMatter();
  s32 r = buddy_row(id);
  return r < 0 ? nullptr : _BuddyNoteTbl[r];
}

// ---- Party and points ----

u16 St_GetBuddy(u16 id, s32 slot) {
  // ST_NONE answers a bad id or slot as well as an empty slot, so a caller can't tell these apart.
  if (id != ST_PC_ID || slot < 0 || slot > 1) return ST_NONE;
  return pc().buddy[slot];
}
void St_SetBuddy(u16 id, s32 slot, u16 buddy) {
  if (id == ST_PC_ID && slot >= 0 && slot <= 1) pc().buddy[slot] = buddy;
}
s16 St_GetBuddySkillCount(u16 id, s32 slot) {
  if (id != ST_PC_ID || slot < 0 || slot > 1) return 0;
  return pc().buddySkillCount[slot];
}
void St_SetBuddySkillCount(u16 id, s32 slot, s16 count) {
  if (id == ST_PC_ID && slot >= 0 && slot <= 1) pc().buddySkillCount[slot] = count;
}

s16 St_GetBonus(u16 id) { return id == ST_PC_ID ? pc().bonus : 0; }
void St_SetBonus(u16 id, s16 v) {
  if (id == ST_PC_ID) pc().bonus = v;
}
s16 St_GetSkillBonus(u16 id) { return id == ST_PC_ID ? pc().skillBonus : 0; }
void St_SetSkillBonus(u16 id, s16 v) {
  if (id == ST_PC_ID) pc().skillBonus = v;
}

// ---- Experience and level ----

s32 St_GetExp(u16 id) { return id == ST_PC_ID ? pc().exp : 0; }

// Entry i of LVUP_TABLE is the total at which level i + 2 begins, so the first entry above exp
// gives the level. A total equal to entry 0 is already level 2, and one that reaches all 98
// entries is level 99. The table must ascend, and a negative total counts as level 1.
s32 St_GetLv2(s32 exp) {
  for (s32 i = 0; i < 98; ++i)
    if (u32(exp) < LVUP_TABLE[i] && exp >= 0) return i + 1;
  return exp < 0 ? 1 : 99;
}

s32 St_GetLv(u16 id) { return id == ST_PC_ID ? St_GetLv2(pc().exp) : 1; }

// The inverse of St_GetLv2: the total at which a level begins. Level 2 reads entry 0 and level 99
// reads entry 97; higher levels are held to 99 to stay inside the table.
u32 St_GetLvupExp(s32 level) {
  if (level < 2) return 0;
  if (level > 99) level = 99;
  return LVUP_TABLE[level - 2];
}

namespace {
// Compares whole ids, so the caller must pass the buddy with bit 15 set, as in 0x8017.
bool in_party(u16 buddy) { return pc().buddy[0] == buddy || pc().buddy[1] == buddy; }
}  // namespace

void St_SetExp(u16 id, s32 exp) {
  if (id != ST_PC_ID) return;
  s32 old = St_GetLv(id);
  // Seen as unsigned, a total that has gone negative is also past the limit and becomes 999999
  // instead of dropping the player to level 1.
  pc().exp = u32(exp) >= 1000000u ? EXP_MAX : exp;
  s32 now = St_GetLv(id);
  // Bonuses are paid for levels gained by this one store; a lower or equal level takes nothing
  // back.
  if (now <= old) return;
  s32 gained = now - old;
  pc().bonus = s16(pc().bonus + 5 * gained);
  // Uses the effective value, so party buddies and the accessory count. With 50 the rate is 4 per
  // level; buddy 0x8017 at skill level 5 adds 2, and a gain of three levels then pays 18.
  s32 inteli = St_GetParamInteli(ST_PC_ID);
  s32 per = inteli < 33 ? 3 : inteli < 66 ? 4 : inteli < 99 ? 5 : 6;
  if (in_party(0x8017)) {
    s32 lv = St_GetBuddySkillLv(0x8000 | 23, 1);
    per += lv <= 4 ? 1 : lv <= 7 ? 2 : 3;
  }
  pc().skillBonus = s16(pc().skillBonus + per * gained);
  Y_LavelIconAppearCom();
}

// ---- Parameters ----

namespace {

// Body parameter i (0..6): the player's stored value and a buddy's modifier.
s32 pc_body(s32 i) {
  // The numbering 0..6 is shared with set_pc_body, buddy_body, the ST_BODY list and an accessory's
  // paramCode; a change to one must be made in all.
  switch (i) {
    case 0: return pc().power;
    case 1: return pc().inteli;
    case 2: return pc().hp;
    case 3: return pc().mp;
    case 4: return pc().insight;
    case 5: return pc().intuition;
    default: return pc().quick;
  }
}
void set_pc_body(s32 i, s32 v) {
  switch (i) {
    case 0: pc().power = s16(v); break;
    case 1: pc().inteli = s16(v); break;
    // HP is stored without the 16-bit cut the other parameters get.
    case 2: pc().hp = v; break;
    case 3: pc().mp = s16(v); break;
    case 4: pc().insight = s16(v); break;
    case 5: pc().intuition = s16(v); break;
    default: pc().quick = s16(v); break;
  }
}
s32 buddy_body(s32 row, s32 i) {
  const BuddyParam& b = _BuddyDataTbl[row];
  switch (i) {
    case 0: return b.power;
    case 1: return b.inteli;
    case 2: return b.hp;
    case 3: return b.mp;
    case 4: return b.insight;
    case 5: return b.intuition;
    default: return b.quick;
  }
}

s32 real_body(u16 id, s32 i) {
  if (id == ST_PC_ID) return pc_body(i);
  s32 r = param_row(id);
  return r < 0 ? 0 : buddy_body(r, i);
}

// Sums the modifiers of both buddy slots. It goes through buddy_row, not param_row, so a party id
// counts even without bit 15.
s32 party_body(s32 i) {
  s32 sum = 0;
  for (s32 k = 0; k < 2; ++k) {
    s32 r = pc().buddy[k] == ST_NONE ? -1 : buddy_row(pc().buddy[k]);
    if (r >= 0) sum += buddy_body(r, i);
  }
  return sum;
}

s32 eff_body(u16 id, s32 i) {
  if (id != ST_PC_ID) return real_body(id, i);
  // In 64 bits: a save record's HP may lie at either end of the integers; the sum is held to them.
  s64 v = s64(pc_body(i)) + party_body(i);
  // Slot 4 is the accessory. Its kind is checked before the cast because detail is read as
  // acce_data_fmt for that kind alone.
  u16 acce = St_GetItemId(4);
  const ItemTblRow* row = acce != ST_NONE ? GetItemTblPtr(acce) : nullptr;
  if (row && row->kind == ITEM_KIND_ACCESSORY && row->detail) {
    const acce_data_fmt* a = static_cast<const acce_data_fmt*>(row->detail);
    if (a->paramCode == i) v += a->amount;
  }
  // The floor comes last, so a negative modifier can cancel others first: 40 with +5 and -50 reads
  // 0. BODY_CAP isn't applied here, so a stored 95 with +10 reads 105.
  return v < 0 ? 0 : s32(std::min<s64>(v, 0x7FFFFFFF));
}

// The cap of 99 limits what is stored, HP included. Negative values are kept, and eff_body raises
// them to 0 after adding the modifiers.
void set_body(u16 id, s32 i, s32 v) {
  if (id != ST_PC_ID) return;
  set_pc_body(i, v > BODY_CAP ? BODY_CAP : v);
}

// Academic parameter j (0..15).
s32 real_skill(u16 id, s32 j) {
  if (id == ST_PC_ID) return pc().skill[j];
  s32 r = param_row(id);
  return r < 0 ? 0 : _BuddyDataTbl[r].skill[j];
}

// The order matters: buddies and the item bonus are added first, then the sum is held to 0..30,
// then status bits may zero it. A stored 25 with buddies of 4 and 6 makes 35 and reads 30.
s32 eff_skill(u16 id, s32 j) {
  if (id != ST_PC_ID) return real_skill(id, j);
  s32 v = pc().skill[j];
  for (s32 k = 0; k < 2; ++k) {
    s32 r = pc().buddy[k] == ST_NONE ? -1 : buddy_row(pc().buddy[k]);
    if (r >= 0) v += _BuddyDataTbl[r].skill[j];
  }
  if (j == 12 && ChkEquipItemAddParam(16)) v += 10;
  if (v > SKILL_CAP) v = SKILL_CAP;
  if (v < 0) v = 0;
  u32 bad = StBuff.CBuff[0].bad;
  // Bit 0x80 zeroes all sixteen skills, whereas 0x4 below zeroes the five listed. Coming after the
  // additions, neither can be offset by a buddy or item.
  if (bad & 0x80u) return 0;
  // Mathematical, Physical, Earth, Biology, Chemistry
  if ((bad & 0x4u) && (j == 1 || j == 2 || j == 4 || j == 6 || j == 7)) return 0;
  return v;
}

// Apart from the two skills floored below, a negative value stays stored and offsets buddy
// modifiers: -5 with a buddy's +8 reads 3.
void set_skill(u16 id, s32 j, s32 v) {
  if (id != ST_PC_ID) return;
  if (v > SKILL_CAP) v = SKILL_CAP;
  if ((j == 13 || j == 15) && v < 0) v = 0;  // Music, Theory
  pc().skill[j] = s8(v);
}

}  // namespace

// Numbers 1..7 stand for indexes 0..6, and others read 0. The result is cut to 16 bits, which
// St_GetParamHp doesn't do.
s32 St_GetParam(u16 id, s32 number) {
  return number >= 1 && number <= 7 ? s32(s16(eff_body(id, number - 1))) : 0;
}
s32 St_GetRealParam(u16 id, s32 number) {
  return number >= 1 && number <= 7 ? s32(s16(real_body(id, number - 1))) : 0;
}
// The value is cut to 16 bits before set_body applies the cap.
void St_SetParam(u16 id, s32 number, s32 value) {
  if (number >= 1 && number <= 7) set_body(id, number - 1, s16(value));
}
s32 St_GetSkillParam(u16 id, s32 number) { return number >= 1 && number <= 16 ? eff_skill(id, number - 1) : 0; }
s32 St_GetRealSkillParam(u16 id, s32 number) {
  return number >= 1 && number <= 16 ? real_skill(id, number - 1) : 0;
}
void St_SetSkillParam(u16 id, s32 number, s32 value) {
  if (number >= 1 && number <= 16) set_skill(id, number - 1, value);
}

// Makes the stored getter, the effective getter and the capped setter for one parameter; the
// number given must be its index in pc_body.
#define ST_BODY(Name, i)                                                     \
  s32 St_GetRealParam##Name(u16 id) { return real_body(id, i); }             \
  s32 St_GetParam##Name(u16 id) { return eff_body(id, i); }                  \
  void St_SetParam##Name(u16 id, s32 value) { set_body(id, i, value); }
ST_BODY(Power, 0)
ST_BODY(Inteli, 1)
ST_BODY(Hp, 2)
ST_BODY(Mp, 3)
ST_BODY(Insight, 4)
ST_BODY(Intuition, 5)
ST_BODY(Quick, 6)
#undef ST_BODY

#define ST_SKILL(Name, j)                                                    \
  s32 St_GetRealParam##Name(u16 id) { return real_skill(id, j); }            \
  s32 St_GetParam##Name(u16 id) { return eff_skill(id, j); }                 \
  void St_SetParam##Name(u16 id, s32 value) { set_skill(id, j, value); }
ST_SKILL(Japanese, 0)
ST_SKILL(Mathematical, 1)
ST_SKILL(Physical, 2)
ST_SKILL(History, 3)
ST_SKILL(Earth, 4)
ST_SKILL(NE, 5)
ST_SKILL(Biology, 6)
ST_SKILL(Chemistry, 7)
ST_SKILL(English, 8)
ST_SKILL(Gymnastics, 9)
ST_SKILL(Insurance, 10)
ST_SKILL(Technology, 11)
ST_SKILL(Preparation, 12)
ST_SKILL(Music, 13)
ST_SKILL(FineArt, 14)
ST_SKILL(Theory, 15)
#undef ST_SKILL

// ---- Maximum AP ----

s32 St_GetPcNowMaxAp() {
  // Each step works on the running total and truncates, so the order changes the result. Quick 40
  // gives 100, item code 33 makes it 110, code 34 makes it 132, bit 0x1000 halves that to 66 and
  // bit 0x2000 leaves 13.
  s32 ap = St_GetParamQuick(ST_PC_ID) + 60;
  if (ChkEquipItemAddParam(33)) ap += ap * 10 / 100;
  if (ChkEquipItemAddParam(34)) ap += ap * 20 / 100;
  u32 bad = StBuff.CBuff[0].bad;
  if (bad & 0x1000u) ap = ap / 2;
  if (bad & 0x2000u) ap = ap * 20 / 100;
  return ap;
}

// ---- Step and turn regeneration ----

namespace {

void add_hp(s32 amount) {
  // In 64 bits: a save record's HP may lie at the top of the integers; the maximum holds the sum.
  const s64 hp = std::min<s64>(s64(StBuff.CBuff[0].hp) + amount, St_GetMaxHp(0));
  // Writes only a gain, so HP already above the maximum isn't pulled down and a negative amount
  // does nothing.
  if (hp > StBuff.CBuff[0].hp) StBuff.CBuff[0].hp = s32(hp);
}

// Armour points live in the armour slot's record, with its maximum beside them.
void add_ware(s32 amount) {
  // Without armour there is no record to update.
  if (St_GetItemId(3) == ST_NONE) return;
  u8* rec = St_GetItemData(3)->raw;
  u16 max, now;
  std::memcpy(&max, rec + WARE_OFS_MAX, 2);
  std::memcpy(&now, rec + WARE_OFS_POINT, 2);
  s32 v = now + amount;
  if (v > max) v = max;
  // As with HP, only a gain is written back.
  if (v > now) {
    now = u16(v);
    std::memcpy(rec + WARE_OFS_POINT, &now, 2);
  }
}

void add_battery(s32 amount) {
  s32 v = pc().battery + amount;
  if (v > pc().batteryMax) v = pc().batteryMax;
  if (v > pc().battery) pc().battery = s16(v);
}

void add_buddy_kanjo(s32 amount) {
  for (s32 k = 0; k < 2; ++k) {
    u16 b = pc().buddy[k];
    if (b == ST_NONE) continue;
    for (s32 e = 1; e >= 0; --e) {
      s32 v = St_GetEtcCharKanjo(b, e) + amount;
      // The setter has no floor at zero, so it is kept here: 4 with -10 becomes 0. The upper limit
      // of 9999 is left to the setter.
      if (v < 0) v = 0;
      St_SetEtcCharKanjo(b, e, v);
    }
  }
}

}  // namespace

// Mode 0 is one step, paid out through counters; any other mode is a larger restore paid at once
// that also clears the counters. Flag bit 0 stops the step mode entirely, so the counters don't
// move either.
void St_dng_walk_skill(s32 mode) {
  if (mode == 0 && (StBuff.CBuff[0].flags & 1u)) return;
  s32 insurance = St_GetParamInsurance(ST_PC_ID);
  s32 technology = St_GetParamTechnology(ST_PC_ID);
  if (mode == 0) {
    pc().hpStep = s16(pc().hpStep + 1);
    pc().wareStep = s16(pc().wareStep + 1);
    // Skill shortens the wait and raises the gain: 0 gives 1 HP every 31 steps, 15 gives 2 every
    // 16, and 30 gives 3 on every step. The effective skill's limit of 30 keeps the threshold at 1
    // or more.
    if (pc().hpStep >= 31 - insurance) {
      add_hp(insurance / 15 + 1);
      pc().hpStep = 0;
    }
    // Holding the counter at 0 without armour means a newly worn piece starts its wait from the
    // beginning.
    if (St_GetItemId(3) == ST_NONE) {
      pc().wareStep = 0;
    } else if (pc().wareStep >= 31 - technology) {
      // Technology 15 gives (1 + 2) * 4 = 12 points every 16 steps.
      add_ware((technology / 15 + 2) * 4);
      pc().wareStep = 0;
    }
  } else {
    add_hp(insurance);
    add_ware(4 * technology);
    pc().hpStep = 0;
    pc().wareStep = 0;
  }
  for (s32 slot = 0; slot < 5; ++slot) {
    u16 item = St_GetItemId(slot);
    for (s32 k = 0; k < 3; ++k) {
      // Five slots with three parameters each make 15 pairs, 0..14, and each has its own counter
      // for each of codes 41, 42 and 43.
      s32 pair = slot * 3 + k;
      // All three counters advance first; the loop below then clears those whose code isn't on
      // this pair, so a counter starts from zero when its item is put on.
      for (s32 c = 0; c < 3; ++c) pc().addStep[c][pair] = s16(pc().addStep[c][pair] + 1);
      s16 code = GetItemAddParam(item, k);
      // Codes 38 to 40 need no counter and pay on every call, so the same code on several pairs
      // adds up.
      if (code == 38) add_hp(mode == 0 ? 1 : 10);
      if (code == 39) add_ware(mode == 0 ? 4 : 40);
      if (code == 40) add_battery(mode == 0 ? 10 : 100);
      for (s32 c = 0; c < 3; ++c) {
        s16& step = pc().addStep[c][pair];
        if (mode != 0 || code != 41 + c) {
          step = 0;
          continue;
        }
        if (c == 2) {
          if (step >= 300) {
            // In 64 bits: a save record's money may lie at the top of the integers; the store caps it.
            const s64 mony = s64(pc().mony) + 100 + s32(RpRandom() % 2901);
            St_SetPcMony(ST_PC_ID, s32(std::min<s64>(mony, 0x7FFFFFFF)));
            ReqSe(21);
            step = 0;
          }
        } else if (step >= 10) {
          // Code 41 raises both emotions of each party buddy by 10 every ten steps; code 42 lowers
          // them by 10.
          add_buddy_kanjo(c == 0 ? 10 : -10);
          step = 0;
        }
      }
    }
  }
}
