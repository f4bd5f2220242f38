// Character emotions, relations between characters and the free-move layout of the school grounds.
#include <cstring>

#include "core/pending.h"
#include "core/vost_assert.h"
#include "engine/plugins/pending.h"
#include "state/st_tbl.h"
#include "state/vost_dat.h"

namespace {

constexpr s32 KANJO_MAX = 9999;
const s32 kLevelThresholds[8] = {0, 1050, 1100, 1200, 1300, 1500, 1700, 2000};

// Row of character n; character 26 shares the row of character 2.
EtcCharRow* kanjo_row(u16 id) {
  s32 n = id & 0x7FFF;
  if (n == 26) n = 2;
  if (n >= ST_EMOTION_ROWS) {
    VOST_ASSERT_FAIL();
    return nullptr;
  }
  return &StBuff._EtcChar[n];
}

// The index of the larger of emotions 0 and 1 (the first of equal values).
s32 strongest(s32 character) {
  EtcCharRow* r = kanjo_row(u16(ST_PC_ID | character));
  if (!r) return 0;
  return r->kanjo[1] > r->kanjo[0] ? 1 : 0;
}

bool chk_flag(s32 flag) { return ChkGameFlag(u16(flag), "vost_dat", __LINE__) != 0; }

}  // namespace

s16 St_GetEtcCharKanjo(u16 id, s32 emotion) {
  EtcCharRow* r = kanjo_row(id);
  if (!r || emotion < 0 || emotion >= ST_EMOTIONS) return 0;
  return r->kanjo[emotion];
}

void St_SetEtcCharKanjo(u16 id, s32 emotion, s32 value) {
  EtcCharRow* r = kanjo_row(id);
  if (!r || emotion < 0 || emotion >= ST_EMOTIONS) return;
  if (value > KANJO_MAX) value = KANJO_MAX;
  if (value < -32768) value = -32768;  // the field is 16 bits; no floor otherwise
  r->kanjo[emotion] = s16(value);
}

s32 St_KanjoLevel(s32 value) {
  s32 level = 0;
  for (s32 t : kLevelThresholds)
    if (value >= t) ++level;
  return level;
}

s32 St_GetBuddySkillLv(u16 id, s32 emotion) { return St_KanjoLevel(St_GetEtcCharKanjo(id, emotion)); }

s32 St_GetEtcCharAisho(u16 a, u16 b) {
  s32 ca = s32(a & 0x7FFF) - 1, cb = s32(b & 0x7FFF) - 1;
  if (ca < 0 || ca >= 30 || cb < 0 || cb >= 30) {
    VOST_ASSERT_FAIL();
    return 0;
  }
  return Kankei_Tbl[ca][cb].rec[strongest(cb)][strongest(ca)].aisho;
}

const char* St_GetEtcCharAishoMsg(u16 a, u16 b) {
  s32 ca = a & 0x7FFF;
  if (ca >= 30) {
    VOST_ASSERT_FAIL();
    return nullptr;
  }
  s32 ea = strongest(ca);
  u8 msg;
  if (b == ST_PC_ID) {
    s32 v = St_GetEtcCharKanjo(u16(ST_PC_ID | ca), ea);
    const PcKankeiRow& row = PC_Kankei_Tbl[ca];
    if (v >= row.rec[0][ea].threshold) msg = row.rec[0][ea].msg;
    else if (v < row.rec[1][ea].threshold) msg = row.rec[2][ea].msg;
    else msg = row.rec[1][ea].msg;
  } else {
    s32 cb = b & 0x7FFF;
    if (cb >= 30) {
      VOST_ASSERT_FAIL();
      return nullptr;
    }
    msg = Kankei_Tbl[ca][cb].rec[strongest(cb)][ea].msg;
  }
  return Kankei_Msg[msg];
}

// ---- Free-move layout ----

namespace {

bool place_eligible(s32 q, s16 part) {
  if (part == 0) return q < 20;
  return q >= 20 || chk_flag(749);
}

bool place_open(s32 q) { return chk_flag(700 + q); }

s32 free_slot(const RayoutPlace& p) {
  for (s32 s = 0; s < 3; ++s)
    if (p.chr[s] == 0xFF) return s;
  return -1;
}

constexpr s32 kLayoutCharacters = 30;

// Raises the flags of the free-move areas open on a day's part.
void open_areas(s16 day, s16 part) {
  const s16* list = _FreeMoveAreaFlgPTr[day * 2 + part];
  for (s32 i = 0; list && i < 999 && list[i] != -1; ++i) SetGameFlag(u16(list[i]), "vost_dat", __LINE__);
}

// Each character's partner: the one it gets on with best (ties taken at random), -1 for none.
void choose_partners(s32* partner) {
  for (s32 i = 0; i < kLayoutCharacters; ++i) {
    s32 best = 0;
    partner[i] = -1;
    for (s32 j = 0; j < kLayoutCharacters; ++j) {
      if (j == i) continue;
      s32 a = St_GetEtcCharAisho(u16(i + 1), u16(j + 1));
      if (a > best) {
        best = a;
        partner[i] = j;
      } else if (a == best && RpRandom() % 100 >= 71) {
        partner[i] = j;
      }
    }
  }
}

// The characters the day's table puts at a place go there while it has room; those it leaves free
// (-1) or whose place is full wait, in character order.
void place_from_table(const s8* pop, RayoutPlace* places, bool* placed, s32* waiting, s32* nwait) {
  for (s32 c = 0; c < kLayoutCharacters; ++c) {
    s32 p = pop[c];
    if (p >= 0 && p < ST_LAYOUT_PLACES) {
      s32 s = free_slot(places[p]);
      if (s >= 0) {
        places[p].chr[s] = u8(c);
        placed[c] = true;
      } else {
        waiting[(*nwait)++] = c;
      }
    } else if (p == -1) {
      waiting[(*nwait)++] = c;
    }
  }
}

// Character c joins its partner pt at the first open place where pt stands first or second and
// there is room after it.
bool place_with_partner(s32 c, s32 pt, s16 part, RayoutPlace* places) {
  for (s32 q = 0; q < ST_LAYOUT_PLACES; ++q) {
    if (!place_open(q) || !place_eligible(q, part)) continue;
    RayoutPlace& pl = places[q];
    if (pl.chr[0] == pt) {
      for (s32 s = 1; s < 3; ++s)
        if (pl.chr[s] == 0xFF) {
          pl.chr[s] = u8(c);
          return true;
        }
      return false;
    }
    if (pl.chr[1] == pt) {
      if (pl.chr[2] != 0xFF) return false;
      pl.chr[2] = u8(c);
      return true;
    }
  }
  return false;
}

// Character c goes to the place it likes best (its priority table, 0 counting as 1, the first of
// equals) that is open for the part and has room.
bool place_by_liking(s32 c, s16 part, RayoutPlace* places) {
  s32 pri[ST_LAYOUT_PLACES];
  for (s32 q = 0; q < ST_LAYOUT_PLACES; ++q) pri[q] = _CharPopPriTbl[c][q] == 0 ? 1 : _CharPopPriTbl[c][q];
  for (s32 n = 0; n < ST_LAYOUT_PLACES; ++n) {
    s32 best = 0;
    for (s32 q = 1; q < ST_LAYOUT_PLACES; ++q)
      if (pri[q] > pri[best]) best = q;
    pri[best] = 0;
    if (place_eligible(best, part) && place_open(best)) {
      s32 s = free_slot(places[best]);
      if (s >= 0) {
        places[best].chr[s] = u8(c);
        return true;
      }
    }
  }
  return false;
}

}  // namespace

void Set_AdvRayout() {
  GeneralGameData& g = StBuff.general_game_data;
  s16 day = g.day, part = g.daypart;
  if (day == g.layoutDay && part == g.layoutPart) return;
  // The tables cover days 0..13 and parts 0..1; any other day gets an empty layout.
  bool in_table = day >= 0 && day < 14 && part >= 0 && part < 2;
  if (in_table) open_areas(day, part);
  g.layoutDay = day;
  g.layoutPart = part;
  RayoutPlace* places = StBuff._RayoutTbl;
  for (s32 q = 0; q < ST_LAYOUT_PLACES; ++q) std::memset(places[q].chr, 0xFF, 3);
  if (!in_table) return;

  s32 partner[kLayoutCharacters];
  choose_partners(partner);
  const s8* pop = _CharPopTbl[day][part];
  if (chk_flag(845))
    for (s32 c = 0; c < kLayoutCharacters; ++c)
      if (pop[c] == -3) places[39].chr[0] = u8(c);
  bool placed[kLayoutCharacters] = {};
  s32 waiting[kLayoutCharacters];
  s32 nwait = 0;
  place_from_table(pop, places, placed, waiting, &nwait);

  // The waiting characters in random order, each beside its partner if the partner is placed, else
  // where it likes best.
  while (nwait > 0) {
    s32 r = s32(RpRandom() % u32(nwait));
    s32 c = waiting[r];
    for (s32 k = r + 1; k < nwait; ++k) waiting[k - 1] = waiting[k];
    --nwait;
    const s32 pt = partner[c];
    const bool done = pt >= 0 && placed[pt] && place_with_partner(c, pt, part, places);
    if (!done) place_by_liking(c, part, places);
    placed[c] = true;
  }
}

void St_GetAdvPosChar(s32 place, u8* out) {
  if (!out) return;
  if (place < 0 || place >= ST_LAYOUT_PLACES) {
    std::memset(out, 0xFF, 3);
    return;
  }
  std::memcpy(out, StBuff._RayoutTbl[place].chr, 3);
}

// A place carries three message bytes; the caller's nine bytes get them, then zeros, rather than
// the next place's characters (or, for the last place, whatever follows the table).
void St_GetAdvPosMsg(s32 place, u8* out) {
  if (!out) return;
  std::memset(out, 0, 9);
  if (place < 0 || place >= ST_LAYOUT_PLACES) return;
  std::memcpy(out, StBuff._RayoutTbl[place].msg, 3);
}
