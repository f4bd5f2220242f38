// Character status slots (battle slots 0..12, map slots 13..76), bad statuses, the player's names and
// the names by which buddies address the player.
#include <cstring>

#include "core/pending.h"
#include "core/vost_assert.h"
#include "dungeon/pending.h"
#include "engine/plugins/pending.h"
#include "state/st_fields.h"
#include "state/st_tbl.h"
#include "state/vost_dat.h"

namespace {

constexpr s32 MAP_SLOT_END = ST_MAP_SLOT_FIRST + ST_MAP_SLOTS;  // 77

// Slot ids come from event scripts and enemy placement; an id outside both tables selects nothing.
BattleStatusSlot* battle_slot(u16 id) { return id < ST_BATTLE_SLOTS ? &StBuff.CBuff[id] : nullptr; }
// Id 13 maps to TmpCBuff[0] and id 76 to TmpCBuff[63]. Battle ids give null here, so an id never
// selects a slot of both kinds.
MapStatusSlot* map_slot(u16 id) {
  return id >= ST_MAP_SLOT_FIRST && id < MAP_SLOT_END ? &StBuff.TmpCBuff[id - ST_MAP_SLOT_FIRST] : nullptr;
}

// Runs the fog switch of the player's map when status 0x20 of slot 0 changes.
void fog_switch(u16 id, u32 before, u32 after) {
  // Only slot 0 drives the fog, and a gmap of 0 means there is no map to switch.
  if (id != 0) return;
  u16 gmap = StBuff.CBuff[0].gmap;
  if (gmap == 0) return;
  // Only a change of the bit calls the fog code, so writing the same status again does nothing.
  // Setting the bit passes 0, clearing it passes 1.
  bool was = (before & 0x20u) != 0, now = (after & 0x20u) != 0;
  if (!was && now) k_fogSetStage(gmap, 0);
  if (was && !now) k_fogSetStage(gmap, 1);
}

// The status functions below store through here so that the fog follows bit 0x20. Assigning s->bad
// directly would leave the fog in its former state.
void write_status(u16 id, u32 status) {
  BattleStatusSlot* s = battle_slot(id);
  if (!s) return;
  u32 before = s->bad;
  s->bad = status;
  fog_switch(id, before, status);
}

// Gives the turn count for a newly set status. A bit that is not listed keeps the count already
// running.
s16 inflict_turns(u32 bit, s16 current) {
  switch (bit) {
    case 0x1: case 0x2: return 2;
    case 0x4: case 0x8: case 0x10: return 4;
    case 0x20: case 0x40: return 3;
    case 0x80: return 4;
    case 0x100: case 0x200: return 3;
    case 0x400: case 0x800: case 0x1000: return 4;
    case 0x2000: return 6;
    case 0x10000: case 0x20000: case 0x40000: return 3;
    default: return current;
  }
}

}  // namespace

// ---- Both slot kinds ----

// The plain fields of both slot kinds and of map slots alone (st_fields.h).
#define ST_FIELD_SLOT(Get, Set, T, field)                \
  T Get(u16 id) {                                        \
    if (BattleStatusSlot* b = battle_slot(id)) return T(b->field); \
    if (MapStatusSlot* m = map_slot(id)) return T(m->field);       \
    return 0;                                            \
  }                                                      \
  void Set(u16 id, T value) {                            \
    if (BattleStatusSlot* b = battle_slot(id)) b->field = decltype(b->field)(value); \
    else if (MapStatusSlot* m = map_slot(id)) m->field = decltype(m->field)(value);  \
  }

// Battle ids read as 0 and writes to them are dropped, because these fields exist in map slots
// alone.
#define ST_FIELD_MAP(Get, Set, T, field)                  \
  T Get(u16 id) {                                         \
    MapStatusSlot* m = map_slot(id);                      \
    return m ? T(m->field) : T(0);                        \
  }                                                       \
  void Set(u16 id, T value) {                             \
    if (MapStatusSlot* m = map_slot(id)) m->field = value; \
  }
// Empty so that profile entries of the shared field list create no functions here.
#define ST_FIELD_PROFILE(Get, Set, T, field)
ST_PLAIN_FIELDS(ST_FIELD_OF_KIND)
#undef ST_FIELD_SLOT
#undef ST_FIELD_MAP
#undef ST_FIELD_PROFILE

s32 St_GetMaxHp(u16 id) {
  if (id == 0) {
    // Widened: the stored value is a full 32-bit word, and the bonuses must not overflow before the cap.
    s64 v = StBuff.CBuff[0].maxhp;
    // The bonuses compound, each cut to a whole number: a base of 1000 gives 1100 with code 31 and
    // 1320 with both. A base of 9000 with both gives 11880 and is returned as 9999.
    if (ChkEquipItemAddParam(31)) v += v * 10 / 100;
    if (ChkEquipItemAddParam(32)) v += v * 20 / 100;
    return v >= 10000 ? 9999 : s32(v);
  }
  if (BattleStatusSlot* b = battle_slot(id)) return s32(b->maxhp);
  if (MapStatusSlot* m = map_slot(id)) return s32(m->maxhp);
  return 0;
}

// Stores the base value without bonuses. Writing back what St_GetMaxHp returned for slot 0 would
// count them twice: 1000 with code 31 reads 1100, and once stored reads 1210.
void St_SetMaxHp(u16 id, s32 value) {
  if (BattleStatusSlot* b = battle_slot(id)) b->maxhp = u32(value);
  else if (MapStatusSlot* m = map_slot(id)) m->maxhp = u32(value);
}

// Battle slots keep this in bit 0 of flags, beside the active bit, while map slots have a whole
// word. Both are reported as 0 or 1.
s32 St_GetExist(u16 id) {
  if (BattleStatusSlot* b = battle_slot(id)) return b->flags & 1u;
  if (MapStatusSlot* m = map_slot(id)) return m->exist != 0 ? 1 : 0;
  return 0;
}

void St_SetExist(u16 id, u32 value) {
  if (BattleStatusSlot* b = battle_slot(id)) {
    // Only bit 0 may change here, since St_SetActive keeps its own state in bit 1 of the same
    // flags.
    if (value) b->flags |= 1u;
    else b->flags &= u16(~1u);
  } else if (MapStatusSlot* m = map_slot(id)) {
    m->exist = value;
  }
}

// An id outside both tables leaves pos untouched, so the caller should fill it beforehand if it
// cannot be sure of the id.
void St_GetPos(u16 id, f32* pos) {
  if (!pos) return;
  if (BattleStatusSlot* b = battle_slot(id)) std::memcpy(pos, b->pos, sizeof b->pos);
  else if (MapStatusSlot* m = map_slot(id)) std::memcpy(pos, m->pos, sizeof m->pos);
}

void St_SetPos(u16 id, const f32* pos) {
  if (!pos) return;
  if (BattleStatusSlot* b = battle_slot(id)) std::memcpy(b->pos, pos, sizeof b->pos);
  else if (MapStatusSlot* m = map_slot(id)) std::memcpy(m->pos, pos, sizeof m->pos);
}

// ---- Battle slots only ----

u32 St_GetBadStatus(u16 id) {
  // The word has two independent halves: the lower 16 bits run down with badcnt, the upper 16 with
  // badcnt2. Map slot ids read as 0.
  BattleStatusSlot* s = battle_slot(id);
  return s ? s->bad : 0;
}

// Replaces both halves at once, without the protection and priority checks of
// St_SetBadStatusOverWrite and without touching the turn counters.
void St_SetBadStatus(u16 id, u32 status) { write_status(id, status); }

s16 St_GetBadStatusCnt(u16 id) {
  BattleStatusSlot* s = battle_slot(id);
  return s ? s->badcnt : 0;
}
void St_SetBadStatusCnt(u16 id, s16 value) {
  if (BattleStatusSlot* s = battle_slot(id)) s->badcnt = value;
}
s16 St_GetBadStatusCnt2(u16 id) {
  BattleStatusSlot* s = battle_slot(id);
  return s ? s->badcnt2 : 0;
}
void St_SetBadStatusCnt2(u16 id, s16 value) {
  if (BattleStatusSlot* s = battle_slot(id)) s->badcnt2 = value;
}

// Returns the equipment code that blocks a status. Bit 0x100 has none, so the numbering closes up
// after it: 0x80 gives 8 and 0x200 gives 9. Code 14 is not returned, because callers test it as
// cover for 1 to 13.
s32 St_BadStatusProtectCode(u32 bit) {
  switch (bit) {
    case 0x1: return 1;
    case 0x2: return 2;
    case 0x4: return 3;
    case 0x8: return 4;
    case 0x10: return 5;
    case 0x20: return 6;
    case 0x40: return 7;
    case 0x80: return 8;
    case 0x200: return 9;
    case 0x400: return 10;
    case 0x800: return 11;
    case 0x1000: return 12;
    case 0x2000: return 13;
    case 0x80000: return 15;
    default: return 0;  // 0x100 and the statuses without a code
  }
}

// Inflicts one status and returns 1 if it was written, 0 if it was blocked or outranked. The other
// half of the word is kept.
s32 St_SetBadStatusOverWrite(u16 id, u32 bit) {
  BattleStatusSlot* s = battle_slot(id);
  if (!s) return 0;
  // Equipment protects the player's slot alone; other slots go straight to the priority test.
  if (id == 0) {
    s32 code = St_BadStatusProtectCode(bit);
    if (code == 15 && ChkEquipItemAddParam(15)) return 0;
    if (code >= 1 && code <= 13 && (ChkEquipItemAddParam(14) || ChkEquipItemAddParam(s16(code)))) return 0;
  }
  if (bit >= 0x10000) {
    // The numerically higher bit wins within a half: 0x20000 cannot replace 0x40000, but 0x40000
    // replaces 0x20000. An equal bit passes and restarts its count.
    if (bit < (s->bad & 0xFFFF0000u)) return 0;
    write_status(id, (s->bad & 0xFFFFu) | (bit & 0xFFFF0000u));
    if (bit == 0x10000 || bit == 0x20000 || bit == 0x40000) s->badcnt2 = 3;
    return 1;
  }
  if (bit < (s->bad & 0xFFFFu)) return 0;
  // A second 0x1000 on top of the first becomes 0x2000, which lasts 6 turns instead of 4. The test
  // above lets it through because equal bits are not refused.
  if (bit == 0x1000 && (s->bad & 0xFFFFu) == 0x1000) bit = 0x2000;
  write_status(id, (s->bad & 0xFFFF0000u) | bit);
  s->badcnt = inflict_turns(bit, s->badcnt);
  return 1;
}

// Counts both halves down by one step per call. A status set with 3 turns is cleared on the third
// call.
void St_BadStatusLoop(u16 id) {
  BattleStatusSlot* s = battle_slot(id);
  if (!s) return;
  // Kept from before the clearing, because the test for 0x2 below needs the status that has just
  // ended.
  u32 lower = s->bad & 0xFFFFu;
  if (lower) {
    s->badcnt = s16(s->badcnt - 1);
    if (s->badcnt <= 0) {
      s->badcnt = 0;
      // Cleared before any follow-up is inflicted, so if equipment blocks the follow-up the lower
      // half stays empty.
      write_status(id, s->bad & 0xFFFF0000u);
      if (lower == 0x2) {
        static const u32 kNext[3] = {0x4, 0x8, 0x10};
        // When 0x2 runs out it turns into 0x4, 0x8 or 0x10 at random, with a fresh count of 4.
        // Going through the normal infliction lets codes 3, 4, 5 and 14 still protect the player.
        St_SetBadStatusOverWrite(id, kNext[RpRandom() % 3]);
      }
    }
  }
  if (s->bad & 0xFFFF0000u) {
    s->badcnt2 = s16(s->badcnt2 - 1);
    if (s->badcnt2 <= 0) {
      s->badcnt2 = 0;
      write_status(id, s->bad & 0xFFFFu);
    }
  }
}

u16 StGetNowAP(u16 id) {
  BattleStatusSlot* s = battle_slot(id);
  return s ? s->ap : 0;
}
void StSetNowAP(u16 id, u16 value) {
  if (BattleStatusSlot* s = battle_slot(id)) s->ap = value;
}

s32 St_GetActive(u16 id) {
  BattleStatusSlot* s = battle_slot(id);
  return s ? (s->flags >> 1) & 1 : 0;
}
void St_SetActive(u16 id, s32 on) {
  BattleStatusSlot* s = battle_slot(id);
  if (!s) return;
  if (on) s->flags |= 2u;
  else s->flags &= u16(~2u);
}

// ---- Map slots only ----

u16 St_GetSwitchPos(u16 id) {
  // The low 12 bits of sw hold the position and the top 4 the forced direction, so each setter
  // must keep the other's bits.
  MapStatusSlot* m = map_slot(id);
  return m ? u16(m->sw & 0x0FFFu) : 0;
}
void St_SetSwitchPos(u16 id, u16 pos) {
  if (MapStatusSlot* m = map_slot(id)) m->sw = u16((m->sw & 0xF000u) | (pos & 0x0FFFu));
}
s16 St_GetSwitchForceDir(u16 id) {
  MapStatusSlot* m = map_slot(id);
  // The signed shift restores negative directions: 0xF000 reads as -1. The range is -8 to 7.
  return m ? s16(s16(m->sw) >> 12) : 0;
}
void St_SetSwitchForceDir(u16 id, s16 dir) {
  // Multiplying as unsigned keeps negative values well defined: -1 becomes 0xFFFFF000, masked to
  // 0xF000. A value outside -8 to 7 wraps, so 9 reads back as -7.
  if (MapStatusSlot* m = map_slot(id)) m->sw = u16((m->sw & 0x0FFFu) | (u32(dir) * 4096u & 0xF000u));
}
void St_ClearTmpCbuf(u16 id) {
  if (MapStatusSlot* m = map_slot(id)) std::memset(m, 0, sizeof *m);
}

// ---- Names ----
// A name field holds 31 bytes and a terminator, since every reader takes it as a C string.

namespace {

s32 set_name(char* field, u16 id, const char* text) {
  if (id != ST_PC_ID || !text) return 0;
  // Clearing all 32 bytes supplies the terminator, which strncpy leaves out when the text fills
  // the 31 bytes. The text must not point into the same field, as it would be erased before the
  // copy.
  std::memset(field, 0, 32);
  std::strncpy(field, text, 31);
  return 1;
}

}  // namespace

// These getters return the stored field itself, not a copy, so a later set changes what the caller
// sees. Ids other than the player's give null.
char* St_Get1StName(u16 id) { return id == ST_PC_ID ? StBuff.pc_status.firstName : nullptr; }
char* St_GetName(u16 id) { return id == ST_PC_ID ? StBuff.pc_status.name : nullptr; }
char* St_GetRubi1StName(u16 id) { return id == ST_PC_ID ? StBuff.pc_status.rubiFirstName : nullptr; }
char* St_GetRubiName(u16 id) { return id == ST_PC_ID ? StBuff.pc_status.rubiName : nullptr; }
s32 St_Set1StName(u16 id, const char* text) { return set_name(StBuff.pc_status.firstName, id, text); }
s32 St_SetName(u16 id, const char* text) { return set_name(StBuff.pc_status.name, id, text); }
s32 St_SetRubi1StName(u16 id, const char* text) { return set_name(StBuff.pc_status.rubiFirstName, id, text); }
s32 St_SetRubiName(u16 id, const char* text) { return set_name(StBuff.pc_status.rubiName, id, text); }
char* GetPlayer1StName() { return StBuff.pc_status.firstName; }
char* GetPlayerName() { return StBuff.pc_status.name; }

// ---- Call names ----

namespace {

// Buddy ids carry bit 0x8000 and count from 1, so 0x8001 selects row 0 and 0x801E row 29.
const CallNameRow* call_row(u16 buddy, s32 table) {
  u16 n = buddy & 0x7FFF;
  if (!(buddy & 0x8000) || n < 1 || n > 30 || table < 0 || table > 2) {
    VOST_ASSERT_FAIL();
    return nullptr;
  }
  const CallNameRow* t = table == 0 ? _CallnameDataTbl : table == 1 ? _ShiosakaDataTbl : _SumaDataTbl;
  return &t[n - 1];
}

}  // namespace

s32 ReCallPcNameRank(u16 buddy, s32 table) {
  const CallNameRow* r = call_row(buddy, table);
  if (!r) return 0;
  // With thresholdB 30 and thresholdA 60, values 20, 40 and 40 average 33 and give rank 1; 50, 60
  // and 80 average 63 and give rank 2. Reaching a threshold exactly counts as passing it.
  s32 avg = (St_GetEtcCharKanjo(buddy, 0) + St_GetEtcCharKanjo(buddy, 1) + St_GetEtcCharKanjo(buddy, 2)) / 3;
  if (avg < s32(r->thresholdB)) return 0;
  if (avg < s32(r->thresholdA)) return 1;
  return 2;
}

// Ranks other than 0 and 1 fall through to the last name, so a rank is not range-checked.
const char* St_AppointNumCallPcName(u16 buddy, s32 rank, s32 table) {
  const CallNameRow* r = call_row(buddy, table);
  if (!r) return nullptr;
  if (rank == 0) return r->least;
  if (rank == 1) return r->middle;
  return r->most;
}

const char* St_GetCallPcName(u16 buddy, s32 table) {
  // Tested first because ReCallPcNameRank answers 0 for a bad id, the same as a real lowest rank.
  // It also keeps the assert from firing again in the two calls below.
  if (!call_row(buddy, table)) return nullptr;
  return St_AppointNumCallPcName(buddy, ReCallPcNameRank(buddy, table), table);
}
