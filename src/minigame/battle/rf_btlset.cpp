// A battle's set-up: the random draw from the floor's encounter entry or the scripted enemies, the
// enemy slots with their letters and groups, and the ambush roll.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/plugins/pending.h"
#include "minigame/rf_work.h"

namespace {
s32 rnd(s32 m) { return m > 0 ? s32(RpRandom() % u32(m)) : 0; }
bool kind_ok(s32 k) { return k >= 0 && k < s32(RF_ENM_COUNT); }
// Draws of the second kind of a mixed group give up after this many rolls (a floor entry without a
// kind of type 1 would otherwise roll for ever).
constexpr s32 kMixTries = 1000;
}  // namespace

void _GetEnmChgIdx() {
  RfBattleBlock* bb = rf->bb;
  bb->second = -1;
  bb->groups = bb->count > 0 ? 1 : 0;
  bb->gsize[0] = bb->count > 0 ? 1 : 0;
  bb->gsize[1] = 0;
  for (s32 s = 1; s < bb->count && s < 8; ++s) {
    if (bb->slot[s].kind != bb->slot[s - 1].kind && bb->groups < 2) {
      bb->second = s;
      bb->groups = 2;
    }
    ++bb->gsize[bb->groups - 1];
  }
}

void _Battle_Encount(s32 scripted, s32 ev, s32 k1, s32 c1, s32 k2, s32 c2, s32 item, s32 least, s32 largest,
                     s32 ambush) {
  RfBattleState* st = rfbtl;
  RfBattleBlock* bb = rf->bb;
  RfPlayerPara* p = rf->pl;
  st->afterEvent = s8(ev);
  p->btlExp = 0;
  for (s32 s = 0; s < 8; ++s) rf_EnmStatusClear(s);
  _AtkEffClear();
  rf_RandTableUpdate();
  for (s32 g = 0; g < 2; ++g) {
    bb->fade[g] = 0;
    bb->fadeOut[g] = 0;
    rf->grpShown[g] = 1;
  }
  st->scripted = s8(scripted);
  st->rewItem = -1;
  st->rewLeast = st->rewLargest = 0;
  s32 kinds[8];
  s32 n = 1;
  if (!scripted) {
    rf->mode = 256;
    const u32 fo = 8 + 8 * u32(p->floor >= 0 && p->floor < RF_FLOORS ? p->floor : 0);
    s32 largestN = rf_s8(rf->map, fo + 6);
    if (largestN > 8) largestN = 8;
    n = largestN > 0 ? 1 + rnd(largestN) : 1;
    s32 used = 0, kk[3], share[3];
    for (s32 i = 0; i < 3; ++i) {
      s8 k = rf_s8(rf->map, fo + u32(i));
      if (k < 0 || !kind_ok(k)) break;
      kk[used] = k;
      share[used] = rf_s8(rf->map, fo + 3 + u32(i));
      ++used;
    }
    if (used == 0) kk[used] = 0, share[used++] = 100;
    s32 r = rnd(100), sum = 0, first = kk[0];
    for (s32 i = 0; i < used; ++i) {
      sum += share[i];
      if (sum >= r) {
        first = kk[i];
        break;
      }
    }
    for (s32 s = 0; s < n; ++s) kinds[s] = first;
    const s32 d = rf_s8(rf->map, fo + 7);
    if (rf_enm_s8(first, 33) != 2 && d > 0 && rnd(1024) < 1024 / d && n >= 2) {
      s32 m = 1 + rnd(n);
      if (m < n) {
        s32 second = -1;
        for (s32 tries = 0; tries < kMixTries && second < 0; ++tries) {
          s32 rr = rnd(100), acc = 0;
          for (s32 i = 0; i < used; ++i) {
            acc += share[i];
            if (acc > rr && rf_enm_s8(kk[i], 33) == 1) {
              second = kk[i];
              break;
            }
          }
        }
        for (s32 s = m; s < n; ++s) kinds[s] = second >= 0 ? second : first;
      }
    }
  } else {
    if (!kind_ok(k1)) k1 = 0;
    if (c1 < 1) c1 = 1;
    n = c2 >= 0 ? c1 + c2 : c1;
    if (n > 8) n = 8;
    for (s32 s = 0; s < n; ++s) kinds[s] = s < c1 || !kind_ok(k2) ? k1 : k2;
    if (rf_enm_s8(k1, 33) == 2)
      for (s32 s = 0; s < n; ++s) kinds[s] = k1;
    st->rewItem = s8(item);
    st->rewLeast = s8(least);
    st->rewLargest = s8(largest);
  }
  bb->count = bb->first = n;
  std::memset(bb->slot, 0, sizeof bb->slot);
  for (s32 s = 0; s < n; ++s) bb->slot[s].kind = s8(kinds[s]);
  // Letters: a run of one kind numbers its members; a run of one has none.
  for (s32 s = 0; s < n;) {
    s32 e = s;
    while (e < n && bb->slot[e].kind == bb->slot[s].kind) ++e;
    for (s32 i = s; i < e; ++i) bb->slot[i].letter = e - s == 1 ? -1 : s8(i - s);
    s = e;
  }
  _GetEnmChgIdx();
  st->grpKind[0] = bb->slot[0].kind;
  st->grpKind[1] = bb->second >= 0 ? bb->slot[bb->second].kind : -1;
  st->grpBeaten[0] = st->grpBeaten[1] = 0;
  for (s32 s = 0; s < n; ++s) {
    RfEnemySlot& e = bb->slot[s];
    const s32 k = e.kind;
    std::snprintf(e.name, sizeof e.name, "%s", rf_enm_name(k));  // a field without its end reads as ""
    e.type = rf_enm_s8(k, 33);
    e.atk = rf_enm_s8(k, 38);
    e.spd = rf_enm_s8(k, 39);
    for (u32 i = 0; i < 10; ++i) e.res[i] = rf_enm_s8(k, 40 + i);
    e.ailChance = rf_enm_s8(k, 50);
    e.ailKind = rf_enm_s8(k, 51);
    e.ailElem = rf_enm_s8(k, 52);
    for (u32 i = 0; i < 5; ++i)
      for (u32 j = 0; j < 4; ++j) e.reward[i][j] = u8(rf_enm_s8(k, 54 + 4 * i + j));
    e.exp = rf_enm_u32(k, 76);
    // A base below 0 reads as 0: the enemy starts with 1 HP, as at 0, never already beaten.
    const s32 b = std::max<s32>(rf_enm_s16(k, 36), 0);
    e.hp = s16(b * 2 / 3 + rnd(b / 3) + 1);
    e.acted = 0;
  }
  rf->timer[9] = 0;
  const bool rolled = !rf_ChkEventFlag(84) && rnd(5) == 0;
  const bool ambushed = rolled || ambush == 1;
  if (ambushed) {
    st->phase = 1;
    rf_SetMessage(n == 1 ? 11000 : 11001);
    st->initiativeLost = 1;
  } else {
    st->phase = 0;
    rf_SetMessage(n == 1 ? 10000 : 10001);
    st->initiativeLost = 0;
  }
  _CalcAttackCount();
  st->autoOn = 0;
  st->atkMade = 0;
  rf->timer[7] = 0;
}
