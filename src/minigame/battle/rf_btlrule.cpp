// The numbers of a battle: attacks per turn, damage, hits and critical hits, resistances, escape odds,
// ailments with their counters, and the reward roll after a victory.
#include "engine/plugins/pending.h"
#include "minigame/rf_work.h"

namespace {
s32 rnd(s32 m) { return m > 0 ? s32(RpRandom() % u32(m)) : 0; }
s32 roll(s32 least, s32 largest) { return largest < least ? least : least + rnd(largest - least + 1); }
s32 cnt_index(u32 bit) { return bit == 1 ? 0 : bit == 2 ? 1 : bit == 4 ? 2 : 3; }
}  // namespace

void _CalcAttackCount() {
  RfBattleBlock* bb = rf->bb;
  s32 f = 0;
  for (s32 s = 0; s < bb->count && s < 8; ++s)
    if (bb->slot[s].spd > f) f = bb->slot[s].spd;
  s32 n = f > 0 ? rf->pl->spd / f : rf->pl->spd;
  if (n < 1) n = 1;
  if (n >= 10) n = 9;
  if (rf_ChkEventFlag(73)) ++n;
  rfbtl->atkAllowed = n;
}

s32 rf_CalcEnmTolerance(s32 kind, s32 element) {
  if (element < 1 || element > 9) return 100;
  s32 tol = 100 - rf_enm_s8(kind, 39 + u32(element));
  // A resistance above 100 must not turn a hit into healing.
  return tol < 0 ? 0 : tol;
}

s32 _CalcDamege_DarivereToEnemy(s32 slot, s32* critical) {
  const RfPlayerPara* p = rf->pl;
  const s32 W = p->weapon, S = p->str, P = p->spd;
  const s32 eff = rf_itm_s8(W, 33), cls = rf_itm_s8(W, 35), elem = rf_itm_s8(W, 38);
  const s32 least = rf_itm_s16(W, 100), largest = rf_itm_s16(W, 102);
  s32 dmg;
  bool crit = false;
  if (eff == 6 && cls != 2) {
    crit = rnd(20) == 0;
    if (!crit && rf_ChkEventFlag(75)) crit = rnd(5) == 0;
  }
  if (crit) {
    s32 r = roll(least, largest);
    dmg = (cls == 0 || cls == 1) ? (S + r) * 2 : (S + r) * 150 / 100;
    *critical = 1;
  } else {
    const s32 r = roll(least, largest);
    if (cls == 1 || cls == 0) {
      s32 q = cls == 1 ? rnd(P + 2) : rnd(P);
      if (q != 0) {
        dmg = S + r;
      } else {
        s32 T = cls == 1 ? S + (P + P / 2) * 2 : S + 2 * P;
        dmg = (T <= 0 || rnd(T) == 0) ? 0 : S + r;
      }
    } else if (cls == 2) {
      dmg = W == 0 ? S * 9 / 10 + rnd(S / 10) + 1 : r;
    } else {
      dmg = S + rnd(S);
    }
  }
  if (rf_ChkEventFlag(72)) dmg += dmg * 20 / 100;
  if (cls != 2 && dmg >= 1) {
    dmg = (rf_itm_power(W) / 50) * dmg;
    if (dmg == 0) dmg = 1;
  }
  const s32 kind = slot >= 0 && slot < 8 ? rf->bb->slot[slot].kind : 0;
  // The product in 64 bits: the files' largest power and lowest resistance take it past 32; the quotient fits.
  if (dmg >= 1 && elem >= 1 && elem <= 7) dmg = s32(s64(dmg) * (rf_CalcEnmTolerance(kind, elem) * 100) / 10000);
  // The item file's damage range may lie below 0: such a blow does nothing, as it does to a group.
  return dmg < 0 ? 0 : dmg;
}

s32 _CalcDamege(s32 side) {
  RfBattleBlock* bb = rf->bb;
  RfPlayerPara* p = rf->pl;
  if (side == 0) {
    s32 crit = 0;
    bb->damage = _CalcDamege_DarivereToEnemy(bb->target, &crit);
    s32 range = rf_itm_s8(p->weapon, 40), base = range == 1 ? 10 : range == 2 ? 20 : 0;
    return base + (bb->damage == 0 ? 2 : crit ? 1 : 0);
  }
  const RfEnemySlot& a = bb->slot[bb->actor >= 0 && bb->actor < 8 ? bb->actor : 0];
  p->damage = 0;
  if (a.ailChance > 0 && a.ailKind != 0 && rnd(100) < a.ailChance) return a.ailKind == 3 ? 5 : a.ailKind == 2 ? 4 : 3;
  s32 d = p->spd - a.spd, ad = d < 0 ? -d : d, result = 0, dmg = 0;
  if (rnd((ad + 2) * 2) > 0) {
    if (rnd(15) == 0) {
      dmg = a.atk * 2 + rnd(a.atk);
      result = 1;
    } else {
      dmg = a.atk + rnd(a.atk);
    }
  }
  // The enemy file's attack may lie below 0: such a blow does nothing, as an attack of 0 does.
  if (dmg < 0) dmg = 0;
  // The element guard: the slot's attack element comes from byte 52 of its enemy record.
  if (dmg > 0 && a.ailElem >= 1 && a.ailElem <= 5 && rf_ChkEventFlag(75 + a.ailElem)) dmg = dmg * 75 / 100;
  p->damage = s16(dmg);
  return dmg == 0 ? 2 : result;
}

s32 _RunCheck() { return rfbtl->initiativeLost == 0 ? 1 : rnd(100) >= 71 ? 1 : 0; }

void rf_MyStatusClear(s32 all) {
  RfPlayerPara* p = rf->pl;
  if (all) {
    p->status = 0;
    for (s8& c : p->cnt) c = 0;
  } else {
    p->status &= 8;
    p->cnt[0] = p->cnt[1] = p->cnt[2] = 0;
  }
}
void rf_MyStatusAdd(u32 bit, s32 counter) {
  rf->pl->status |= bit;
  rf->pl->cnt[cnt_index(bit)] = s8(counter);
}
void rf_MyStatusSub(u32 bit) {
  rf->pl->status &= ~bit;
  rf->pl->cnt[cnt_index(bit)] = 0;
}
void rf_EnmStatusClear(s32 slot) {
  if (slot < 0 || slot >= 8) return;
  rf->bb->ail[slot] = RfEnemyAil{};
}
void rf_EnmStatusAdd(s32 slot, u32 bit, s32 counter) {
  if (slot < 0 || slot >= 8 || bit > 4) return;
  rf->bb->ail[slot].bits |= bit;
  rf->bb->ail[slot].cnt[cnt_index(bit)] = s8(counter);
}
void rf_EnmStatusSub(s32 slot, u32 bit) {
  if (slot < 0 || slot >= 8 || bit > 4) return;
  rf->bb->ail[slot].bits &= ~bit;
  rf->bb->ail[slot].cnt[cnt_index(bit)] = 0;
}

s32 _GetItemFromEnemy() {
  RfBattleState* st = rfbtl;
  RfPlayerPara* p = rf->pl;
  if (st->scripted == 1) {
    for (auto& g : p->gain) g[0] = -1, g[1] = 0;
    if (st->rewItem < 0) return 0;
    // A negative draw from the event's count bytes gives one item, as the event reader's own gifts do.
    s32 n = roll(st->rewLeast, st->rewLargest);
    if (n < 0) n = 1;
    p->gain[0][0] = st->rewItem;
    p->gain[0][1] = s8(n);
    rf_GetItem(st->rewItem, n);
    return 1;
  }
  for (s32 g = 0; g < 2; ++g) {
    st->rewardItem[g] = -1;
    const s32 k = st->grpKind[g];
    if (k < 0) continue;
    s32 n = 0;
    while (n < 5 && rf_enm_s16(k, 54 + 4 * u32(n)) > 0) ++n;
    s32 r = rnd(100), acc = 0, drawn = -1;
    for (s32 i = 0; i < n; ++i) {
      acc += rf_enm_s8(k, 54 + 4 * u32(i) + 2) & 0xFF;
      if (acc > r) {
        drawn = i;
        break;
      }
    }
    if (drawn < 0) continue;
    const s32 chance = rf_enm_s8(k, 80);
    const bool won = rf_ChkEventFlag(85) ? rnd(150) < chance : rnd(100) < chance;
    if (!won) continue;
    st->rewardItem[g] = rf_enm_s16(k, 54 + 4 * u32(drawn));
    st->rewardShare[g] = u8(rf_enm_s8(k, 54 + 4 * u32(drawn) + 2));
    st->rewardLargest[g] = rf_enm_s8(k, 54 + 4 * u32(drawn) + 3);
  }
  for (auto& gg : p->gain) gg[0] = -1, gg[1] = 0;
  s32 have[2], nh = 0;
  for (s32 g = 0; g < 2; ++g)
    if (st->rewardItem[g] != -1) have[nh++] = g;
  if (nh == 0) return 0;
  // An item the item file does not hold gives nothing, as a negative one: the gain entry keeps 8 bits.
  for (s32 i = 0; i < nh; ++i)
    if (st->rewardItem[have[i]] < 0 || st->rewardItem[have[i]] >= s32(RF_ITM_COUNT)) return 0;
  auto count_of = [&](s32 g) { return st->rewardLargest[g] <= 0 ? 1 : 1 + rnd(st->rewardLargest[g]); };
  for (s32 i = 0; i < nh; ++i) {
    p->gain[i][0] = s8(st->rewardItem[have[i]]);
    p->gain[i][1] = s8(count_of(have[i]));
  }
  for (s32 i = 0; i < nh; ++i) rf_GetItem(p->gain[i][0], p->gain[i][1]);
  if (nh == 2 && p->gain[0][0] == p->gain[1][0]) {
    // Each count is up to the file's 127: the sum is held there.
    const s32 sum = p->gain[0][1] + p->gain[1][1];
    p->gain[0][1] = s8(sum > 127 ? 127 : sum);
    p->gain[1][0] = -1;
    p->gain[1][1] = 0;
  }
  return nh;
}
