/*
 * Runs buddy skills as objects that tie a change in the game to its sounds and visual effects. An
 * object is created, loaded, advanced by D_SKILL_Update until loading ends, started by
 * D_SKILL_Request, advanced again until D_SKILL_Sync returns 0, and then released. Its kind picks
 * the game effect in D_SKILL_Work, and its presentation number picks when that effect happens. The
 * two meet in the object's flags: a visual effect's signal sets SKILL_SIGNAL, a later update
 * applies the skill, and SKILL_APPLIED holds it to one application per request.
 */
#include "battle/d_skill.h"

#include <initializer_list>


#include "battle/d_bdyctl.h"
#include "battle/d_btlctl.h"
#include "battle/d_btllog.h"
#include "battle/d_btltrg.h"
#include "battle/d_btlwk.h"
#include "battle/d_effctl.h"
#include "battle/pending.h"
#include "core/h_snd.h"
#include "core/memory.h"
#include "core/vost_assert.h"
#include "engine/plugins/rprandom.h"
#include "state/st_btltbl.h"
#include "state/vost_dat.h"

// Indexed by the outcome drawn in D_SKILL_CreateSubSkill; work_stone switches on the row's act.
const MysteryStoneRow g_mystery_stone_act_tbl[12] = {
    {1, 0x40, 137, 173}, {1, 0x80, 137, 174}, {1, 0x4, 137, 175}, {1, 0x100, 25, 176},
    {2, 0, 155, 177},    {0, 0x40, 153, 181}, {0, 0x80, 153, 185}, {0, 0x4, 153, 186},
    {6, 0, 25, 189},     {5, 0, 155, 191},    {3, 0, 25, 21},      {4, 0, 25, 192},
};
// How many outcomes can be drawn at each active level. Level 0 draws from the first 5 rows of the
// table above and level 7 from all 12, so the order of those rows decides which outcomes need a
// higher level.
const u8 g_mystery_stone_rnd_tbl[8] = {5, 6, 7, 8, 9, 10, 11, 12};
// SAMPLE CONTENT: three sounds per buddy (opening, second, closing) from the battle bank.
const u16 g_skill_passive_se_tbl[27][3] = {
    {0, 0, 0},       {137, 25, 25},   {150, 150, 150}, {153, 153, 25},  {150, 150, 150}, {25, 25, 25},
    {137, 137, 137}, {137, 137, 137}, {137, 137, 137}, {137, 137, 137}, {137, 137, 137}, {25, 25, 25},
    {137, 25, 25},   {137, 25, 25},   {137, 137, 137}, {153, 153, 25},  {155, 155, 25},  {153, 153, 25},
    {25, 25, 25},    {137, 25, 25},   {137, 137, 137}, {25, 25, 25},    {25, 25, 25},    {137, 137, 137},
    {153, 153, 25},  {25, 25, 25},    {150, 150, 150},
};
const u8 g_skill_passive_hutaki_rate_tbl[8] = {40, 43, 46, 49, 52, 55, 58, 64};
const u8 g_skill_passive_sumiki_rate_tbl[8] = {40, 45, 50, 55, 60, 65, 70, 75};
const u8 g_skill_passive_maikusa_rate_tbl[8] = {35, 37, 39, 41, 43, 45, 47, 50};
const u8 g_skill_passive_maikusa_ap_tbl[8] = {20, 25, 30, 35, 40, 45, 50, 55};
// Status bits that passive 18 removes, added up over the levels: level 2 clears 0x3 | 0x1C | 0x20
// = 0x3F.
const u32 g_skill_passive_ruiri_stat_tbl[8] = {0x3, 0x1C, 0x20, 0x40, 0x200, 0xC00, 0x1000, 0x2080};
// HP gained for every full ten AP that passive 5 converts.
const u8 g_skill_passive_yunagi_hp_tbl[8] = {4, 8, 12, 16, 20, 24, 28, 32};
const u8 g_skill_passive_sara_hp_tbl[8] = {50, 60, 70, 80, 90, 100, 110, 120};
// SAMPLE CONTENT: the share of an adjacent enemy's base AP that buddy 16's passive takes.
const u8 g_skill_passive_hibiki_rate_tbl[8] = {10, 12, 14, 16, 18, 20, 22, 25};

namespace {

constexpr u32 kCategory = 0x40000;
constexpr s32 kParts8 = 8;

BtlCtlWork* ctl() { return D_BTLCTL_GetCtlWork(); }
BtlTarget* hero() { return ctl() ? ctl()->hero : nullptr; }
bool in_battle() { return D_BTLCTL_RunningBattle() != 0; }
// Keeps a level inside the eight-entry tables, which are indexed without a further check. A buddy
// that does not exist counts as level 0 in the two functions below.
s32 clamp_level(s32 l) { return l < 0 ? 0 : l > 7 ? 7 : l; }
s32 active_level(s32 buddy) { return clamp_level(D_BDYCTL_IsExist(buddy) ? D_BDYCTL_GetActiveLevel(buddy) : 0); }
s32 passive_level(s32 buddy) { return clamp_level(D_BDYCTL_IsExist(buddy) ? D_BDYCTL_GetPassiveLevel(buddy) : 0); }
// An index outside the table falls back to row 0, so callers always get a valid reference.
const SkillActiveRow& row(s32 buddy) { return g_skill_active_tbl[buddy >= 0 && buddy < SKILL_ACTIVE_ROWS ? buddy : 0]; }

void se(s32 n) {
  if (n > 0) ReqSe(n);
}
// A sound number of 0 or less means no sound and counts as finished, so that a silent skill does
// not hold up its presentation.
bool se_done(s32 n) { return n <= 0 || ChkSe(n) != 0; }

D_SKILL* make(s32 kind, s32 id, s32 presentation) {
  auto* o = static_cast<D_SKILL*>(custom_calloc(1, sizeof(D_SKILL), kCategory, "d_skill.cpp", __LINE__));
  if (!o) return nullptr;
  o->kind = kind;
  o->id = id;
  o->presentation = presentation;
  return o;
}

// Every instance (parts) of a handle's effect has finished playing.
bool effect_done(EffStkHandle* h, s32 parts) {
  if (!h) return true;
  void* inst = D_EFFSTK_GetInstance(h);
  for (s32 i = 0; i < parts; ++i)
    if (D_EFFCTL_Sync(inst, i)) return false;
  return true;
}
bool ready(EffStkHandle* h) { return !h || D_EFFSTK_ReadyInstance(h); }
void play(EffStkHandle* h, s32 part) {
  if (h) D_EFFCTL_Request(D_EFFSTK_GetInstance(h), part, D_BTLCTL_CameraFrontFrame(), nullptr);
}

// A skill's damage request on a target: kind 3 by the hero, from his side of the target.
void skill_hit(BtlTarget* t, s32 buddy, s32 passive, s32 level, u32 status, EffStkHandle* effect, s32 part) {
  if (!t) return;
  BtlTarget* h = hero();
  const s32 dir = h ? D_BTLCTL_GetAttackDir(h, t->lmap, t->x, t->y) : 0;
  BtlDamageReq r;
  D_BTLTRG_InitDamage(&r);
  r.kind = 3;
  r.dir = u32(dir);
  r.skillId = u32(buddy);
  r.skillClass = passive ? 1u : 0u;
  r.skillLevel = u32(level);
  r.statusBits = status;
  D_BTLTRG_Damage(t, &r);
  if (effect) play(effect, part);
}

template <typename Fn>
void each_enemy(Fn fn) {
  BtlCtlWork* c = ctl();
  if (!c || !c->head) return;
  for (BtlTargetNode* n = c->head->next; n && n != c->tail;) {
    BtlTargetNode* next = n->next;
    if (n->target && n->target->type == BTLTRG_ENEMY) fn(n->target);
    n = next;
  }
}

s32 base_ap(const BtlTarget* t) { return EnemyTbl[D_BTLTRG_GetEnemyKind(t)].baseAp; }

// HP is kept both in the battle target and in the saved state, and both get the same capped value.
// With 90 of 100 HP, healing 40 reports 90 before and 100 after.
void heal_hero(s32 amount, s32* before, s32* after) {
  const s32 max = St_GetMaxHp(0);
  const s32 hp = St_GetHp(0);
  s32 now = hp + amount;
  if (now > max) now = max;
  if (BtlTarget* h = hero()) D_BTLTRG_SetHp(h, now);
  St_SetHp(0, now);
  if (before) *before = hp;
  if (after) *after = now;
}

void set_hero_hp(s32 hp) {
  if (BtlTarget* h = hero()) D_BTLTRG_SetHp(h, hp);
  St_SetHp(0, hp);
}

// ---- the game effects ----

void work_active(D_SKILL* o) {
  // Runs before the skill's own change, so that the hero's field and used AP are up to date when
  // it is applied.
  D_SKILL_ResetHeroAp();
  const SkillActiveRow& r = row(o->id);
  const s32 level = active_level(o->id);
  switch (r.type) {
    case 0: case 1: case 2: case 7: {
      BtlTarget* h = hero();
      if (!h) break;
      s32 count = 0;
      BtlAreaCell* area = D_BTLCTL_GetArea(h->lmap, h->x, h->y, h->dir, r.shape[level], r.distance[level], &count);
      BtlTarget* hit[BTL_AREA_MAX];
      s32 hits = 0;
      // An enemy covering several cells of the area turns up once per cell; the hit list makes
      // sure it takes damage only once. Targets beyond the eighth share the last effect part,
      // since only eight are registered.
      for (s32 i = count - 1; area && i >= 0; --i) {
        BtlTarget* t = D_BTLCTL_SearchTargetPosition(area[i].lmap, area[i].x, area[i].y);
        if (!t || t == h || t->type != BTLTRG_ENEMY) continue;
        bool seen = false;
        for (s32 k = 0; k < hits && !seen; ++k) seen = hit[k] == t;
        if (seen || hits >= BTL_AREA_MAX) continue;
        hit[hits++] = t;
        skill_hit(t, o->id, 0, level, 0, o->followUp, hits - 1 < kParts8 ? hits - 1 : kParts8 - 1);
      }
      break;
    }
    case 3:
      // The share is taken from maximum HP and rounded down: 30 percent of 155 heals 46.
      heal_hero(s32(u16(St_GetMaxHp(0) * r.percent[level] / 100)), nullptr, nullptr);
      break;
    case 4:
      if (in_battle()) {
        ctl()->skillBits |= 2;
        dprintf_btl("skill: utouto rate add +%d\n", r.percent[level]);
      } else {
        dprintf_btl("skill: aroma is battle skill !!\n");
      }
      break;
    case 5:
      // The outcome is an object of its own. Present() delays this call until it has loaded,
      // because D_SKILL_Request refuses an object that is still loading.
      if (o->sub) D_SKILL_Request(o->sub);
      break;
    case 6:
      // This only marks the battle and logs; the enemies' AP is lowered in work_drain.
      if (in_battle()) {
        ctl()->skillBits |= 1;
        dprintf_btl("skill: manitou magnetic ap -%d\n", r.percent[level]);
      } else {
        dprintf_btl("skill: manitou magnetic is battle skill !!\n");
      }
      break;
    default:
      break;
  }
  // Types 5 and 6 are left out because work_stone and work_drain play their own sounds.
  if (r.type <= 4 || r.type == 7) se(r.sound[2]);
  D_BTLCTL_OutputBuffer();
}

void work_drain(D_SKILL* o) {
  const SkillActiveRow& r = row(12);
  const s32 level = active_level(12);
  s32 part = 0;
  each_enemy([&](BtlTarget* t) {
    const s32 before = D_BTLTRG_GetAp(t);
    // The loss is a share of the enemy's base AP, not of what it has left. At 50 percent, an enemy
    // with base AP 60 and 20 AP left loses 30 and is held at 0.
    s32 after = before - base_ap(t) * r.percent[level] / 100;
    if (after < 0) after = 0;
    D_BTLTRG_SetAp(t, after);
    dprintf_btl("btlwk: trg[%d] manitou magnetic %d -> %d\n", t->id, before, after);
  });
  if (!in_battle()) return;
  se(r.sound[2]);
  if (r.effect2 != -1) each_enemy([&](BtlTarget*) { play(o->effect, part < kParts8 ? part++ : kParts8 - 1); });
  se(r.sound[2]);
}

void work_stone(D_SKILL* o) {
  const s32 index = o->id >= 0 && o->id < 12 ? o->id : 0;
  const MysteryStoneRow& m = g_mystery_stone_act_tbl[index];
  const s32 level = active_level(7);
  dprintf_btl("skill: mistery stone act:%d\n", s32(m.act));
  s32 part = 0;
  // Hands out effect parts 0 to 7 in turn; further enemies reuse part 7.
  auto next_part = [&] { return part < kParts8 ? part++ : kParts8 - 1; };
  switch (m.act) {
    case 0:
      if (!in_battle()) break;
      each_enemy([&](BtlTarget* t) {
        se(m.sound);
        skill_hit(t, 7, 0, level, m.value, m.effect > 0 ? o->effect : nullptr, next_part());
      });
      break;
    case 1:
      se(m.sound);
      // Without a battle target for the hero, the status goes straight into the saved state.
      if (BtlTarget* h = hero()) D_BTLTRG_AddStatus(h, m.value, nullptr);
      else St_SetBadStatus(0, St_GetBadStatus(0) | m.value);
      play(o->effect, 0);
      break;
    case 2: {
      s32 hp = St_GetHp(0) / 2;
      // Halving rounds down, so 1 HP would become 0; the floor of 1 keeps this outcome from
      // killing the hero. Act 5 has the same floor for enemies.
      set_hero_hp(hp < 1 ? 1 : hp);
      se(m.sound);
      play(o->effect, 0);
      D_BTLTRG_CheckItemWork_ChangeHp(hero());
      break;
    }
    case 3:
      set_hero_hp(St_GetMaxHp(0));
      se(m.sound);
      play(o->effect, 0);
      break;
    case 4:
      // Adds exactly the AP missing from the maximum.
      if (in_battle() && hero()) D_BTLWK_HeroAddAp(D_BTLTRG_GetMaxAp(hero()) - D_BTLTRG_GetAp(hero()));
      break;
    case 5: case 6:
      if (!in_battle()) break;
      each_enemy([&](BtlTarget* t) {
        // Act 5 halves each enemy's HP, while act 6 restores it to the maximum.
        s32 hp = m.act == 5 ? D_BTLTRG_GetHp(t) / 2 : D_BTLTRG_GetMaxHp(t);
        D_BTLTRG_SetHp(t, hp < 1 ? 1 : hp);
        se(m.sound);
        if (m.effect > 0) play(o->effect, next_part());
      });
      break;
    default:
      break;
  }
}

void work_passive(D_SKILL* o) {
  const s32 level = passive_level(o->id);
  BtlTarget* h = hero();
  BtlWork* bw = D_BTLCTL_GetBtlWork();
  // Set only while an enemy is the actor. Passives 3 and 17 strike it and do nothing when it is
  // null; 17 also needs it next to the hero.
  BtlTarget* acting = bw && bw->actor && bw->actor->type == BTLTRG_ENEMY ? bw->actor : nullptr;
  BtlTarget* around[4] = {};
  const s32 n = D_BDYCTL_EnemiesAround(around);
  auto adjacent = [&](const BtlTarget* t) {
    for (s32 i = 0; i < n; ++i)
      if (around[i] == t) return true;
    return false;
  };
  switch (o->id) {
    case 3:
      skill_hit(acting, 3, 1, level, 0, o->followUp, 0);
      break;
    case 5: {
      if (!h) break;
      const s32 ap = D_BTLTRG_GetAp(h);
      // Only full tens are converted and the rest stays. With 57 AP at level 1, 5 * 8 = 40 HP are
      // gained and 7 AP remain.
      const s32 add = ap / 10 * g_skill_passive_yunagi_hp_tbl[level];
      D_BTLTRG_SetAp(h, ap % 10);
      s32 before = 0, after = 0;
      heal_hero(add, &before, &after);
      dprintf_btl("btlwk: passive skill [yunagi]\n");
      dprintf_btl("btlwk: level:%d (+%d) ap/10:%d add:%d hero hp: %d -> %d\n", level, g_skill_passive_yunagi_hp_tbl[level],
                  ap / 10, add, before, after);
      break;
    }
    case 15:
      for (s32 i = 0; i < n; ++i) skill_hit(around[i], 15, 1, level, 0x200, o->followUp, i);
      break;
    case 16:
      for (s32 i = 0; i < n; ++i) {
        // As in work_drain, the share is of base AP: at level 0, an enemy with base AP 50 loses 5.
        // The result is held at 0 or more.
        s32 ap = D_BTLTRG_GetAp(around[i]) - base_ap(around[i]) * g_skill_passive_hibiki_rate_tbl[level] / 100;
        D_BTLTRG_SetAp(around[i], ap < 0 ? 0 : ap);
        play(o->followUp, i);
      }
      break;
    case 17:
      if (acting && adjacent(acting)) skill_hit(acting, 17, 1, level, 0, o->followUp, 0);
      break;
    case 18: {
      u32 bits = 0;
      for (s32 i = 0; i <= level; ++i) bits |= g_skill_passive_ruiri_stat_tbl[i];
      const u32 before = St_GetBadStatus(0);
      if (h) D_BTLTRG_ExceptStatus(h, bits, 0);
      // The saved status is worked out from the value read before D_BTLTRG_ExceptStatus, so the
      // same bits end up cleared whatever that call does to it.
      St_SetBadStatus(0, before & ~bits);
      dprintf_btl("btlwk: passive skill [ruiri]\n");
      dprintf_btl("btlwk: level:%d (%08x) hero stat: %d -> %d\n", level, bits, s32(before), s32(St_GetBadStatus(0)));
      break;
    }
    case 22: {
      const s32 before = h ? D_BTLTRG_GetAp(h) : 0;
      D_BTLWK_HeroAddAp(g_skill_passive_maikusa_ap_tbl[level]);
      dprintf_btl("btlwk: passive skill [maikusa]\n");
      dprintf_btl("btlwk: level:%d add:%d hero ap: %d -> %d\n", level, g_skill_passive_maikusa_ap_tbl[level], before,
                  h ? D_BTLTRG_GetAp(h) : 0);
      break;
    }
    case 24:
      D_BTLCTL_ClearArea();
      for (s32 i = 0; i < n; ++i) skill_hit(around[i], 24, 1, level, 0, o->followUp, i);
      break;
    case 25: {
      s32 before = 0, after = 0;
      heal_hero(g_skill_passive_sara_hp_tbl[level], &before, &after);
      dprintf_btl("btlwk: passive skill [sara]\n");
      dprintf_btl("btlwk: level:%d (+%d) add:%d hero hp: %d -> %d\n", level, g_skill_passive_sara_hp_tbl[level],
                  g_skill_passive_sara_hp_tbl[level], before, after);
      break;
    }
    default:
      dprintf_btl("skill: work???\n");
      break;
  }
}

// ---- presentation ----

bool banner_gone(const D_SKILL* o) { return o->kind != SKILL_PASSIVE || !D_BDYCTL_SyncSkillMessage(); }

// The opening sound, waited for under SKILL_WAIT_SE.
bool opening_done(D_SKILL* o) {
  // Once the sound has ended the flag stays clear until the next request, so a later use of the
  // same sound cannot hold this presentation up again.
  if ((o->flags & SKILL_WAIT_SE) && se_done(o->sound[0])) o->flags &= ~SKILL_WAIT_SE;
  return !(o->flags & SKILL_WAIT_SE);
}

namespace {
// The effect's signals reach the skill object that asked for them.
void skill_signal(u16, u16, void* data) { D_SKILL_GetEffectSignalCB(data); }
}  // namespace

// One frame of a running presentation; true when it has finished.
bool present(D_SKILL* o) {
  switch (o->presentation) {
    case 0: {
      // The stone's outcome is created on request and loads while the main effect plays, so it has
      // to be advanced here from the first step on.
      if (o->sub) D_SKILL_Update(o->sub);
      const bool subLoading = o->sub && (o->sub->flags & SKILL_LOADING);
      if (o->step == 0) {
        if (!se_done(o->sound[0]) || D_BTLWK_SyncEnemy()) return false;
        play(o->main, 0);
        if (o->main) D_EFFCTL_SetSignalCB(D_EFFSTK_GetInstance(o->main), 0, skill_signal, o);
        se(o->sound[1]);
        o->step = 1;
        return false;
      }
      if (o->step == 1) {
        // The signal lets the skill take effect in the middle of the animation. If none came by
        // the time the main effect ends, the call further down applies it, so a missing signal
        // cannot lose the skill.
        if ((o->flags & SKILL_SIGNAL) && !(o->flags & SKILL_APPLIED) && !subLoading) D_SKILL_Work(o);
        if (!effect_done(o->main, 1) || subLoading) return false;
        if (!(o->flags & SKILL_APPLIED)) D_SKILL_Work(o);
        o->step = 2;
      }
      // The last step waits for the follow-up parts, the message and the outcome together. The
      // outcome is then released and cleared, so that a repeated request creates a new one.
      if (!effect_done(o->followUp, kParts8) || !banner_gone(o) || (o->sub && D_SKILL_Sync(o->sub))) return false;
      if (o->sub) D_SKILL_Release(o->sub);
      o->sub = nullptr;
      return true;
    }
    case 1:
      // The skill was already applied in D_SKILL_Request; only the sound and the message are
      // waited for.
      return opening_done(o) && banner_gone(o);
    case 2:
      if ((o->flags & SKILL_SIGNAL) && !(o->flags & SKILL_APPLIED)) D_SKILL_Work(o);
      if (!opening_done(o) || !effect_done(o->effect, 1)) return false;
      if (!(o->flags & SKILL_APPLIED)) D_SKILL_Work(o);
      return banner_gone(o);
    case 3:
      // Mode 3 + variant is the hero effect that the request started, for example 5 for variant 2;
      // the presentation lasts until the hero leaves it.
      return opening_done(o) && D_EFFHERO_GetMode() != u32(3 + o->variant) && banner_gone(o);
    default:
      // Presentation 4 was registered with eight parts, one per enemy, and 5 with a single one.
      return effect_done(o->effect, o->presentation == 4 ? kParts8 : 1) && banner_gone(o);
  }
}

}  // namespace

// Chooses how a passive is shown: 0 is a main effect with an optional follow-up, 1 is sound only,
// 2 is a single effect and 3 is an effect on the hero. Buddies without a passive give -1, which
// D_SKILL_CreateBuddyPassive refuses.
s32 D_SKILL_PassivePresentation(s32 b) {
  switch (b) {
    case 3: case 15: case 16: case 17: case 24: case 5: case 18: case 22: case 25: return 0;
    case 6: case 7: case 8: case 9: case 10: case 11: case 14: case 20: case 23: return 1;
    case 1: case 12: case 13: case 19: case 21: return 2;
    case 2: case 26: case 4: return 3;
    default: return -1;
  }
}

D_SKILL* D_SKILL_CreateBuddyActive(s32 buddy) {
  if (buddy < 1 || buddy >= SKILL_ACTIVE_ROWS) {
    VOST_ASSERT_FAIL();
    return nullptr;
  }
  D_SKILL* o = make(SKILL_ACTIVE, buddy, 0);
  if (!o) return nullptr;
  const SkillActiveRow& r = row(buddy);
  // The effect is picked by the level at creation, whereas work_active reads the level again when
  // the skill is applied.
  o->main = D_EFFSTK_Register(r.effect[active_level(buddy)], 1);
  if (r.effect2 != -1) o->followUp = D_EFFSTK_Register(r.effect2, kParts8);
  for (s32 i = 0; i < 3; ++i) o->sound[i] = r.sound[i];
  return o;
}

D_SKILL* D_SKILL_CreateBuddyPassive(s32 buddy) {
  const s32 p = D_SKILL_PassivePresentation(buddy);
  if (p < 0) {
    VOST_ASSERT_FAIL();
    return nullptr;
  }
  D_SKILL* o = make(SKILL_PASSIVE, buddy, p);
  if (!o) return nullptr;
  for (s32 i = 0; i < 3; ++i) o->sound[i] = s16(g_skill_passive_se_tbl[buddy][i]);
  struct Pair {
    s32 buddy, main, follow, parts;
  };
  // Each row holds the buddy, the main effect, the follow-up effect (-1 for none) and the
  // follow-up's parts. Eight parts go to the passives that reach the enemies around the hero, one
  // to those that strike only the acting enemy.
  static const Pair kMain[] = {{3, 159, 134, 1},  {15, 238, 239, 8}, {16, 244, 216, 8}, {17, 249, 134, 1},
                               {24, 305, 58, 8},  {5, 169, -1, 0},   {18, 255, -1, 0},  {22, 311, -1, 0},
                               {25, 254, -1, 0}};
  static const Pair kOne[] = {{1, 22, -1, 0}, {13, 22, -1, 0}, {12, 23, -1, 0}, {19, 280, -1, 0}, {21, 289, -1, 0}};
  if (p == 0)
    for (const Pair& m : kMain)
      if (m.buddy == buddy) {
        o->main = D_EFFSTK_Register(m.main, 1);
        if (m.follow >= 0) o->followUp = D_EFFSTK_Register(m.follow, m.parts);
      }
  if (p == 2)
    for (const Pair& m : kOne)
      if (m.buddy == buddy) o->effect = D_EFFSTK_Register(m.main, 1);
  // The variant must agree with the start call in D_SKILL_Request and with the mode tested in
  // present(): buddy 2 gives 0, buddy 26 gives 1 and buddy 4 gives 2.
  if (p == 3) o->variant = buddy == 2 ? 0 : buddy == 26 ? 1 : 2;
  return o;
}

D_SKILL* D_SKILL_CreateManitouMagnetic() {
  D_SKILL* o = make(SKILL_AP_DRAIN, 12, 4);
  if (o && row(12).effect2 != -1) o->effect = D_EFFSTK_Register(row(12).effect2, kParts8);
  return o;
}

D_SKILL* D_SKILL_CreateSubSkill(D_SKILL* parent) {
  // Only the active skill of buddy 7 has outcomes. The new object starts loading at once, and the
  // caller has to advance it.
  if (!parent || parent->id != 7 || parent->kind != SKILL_ACTIVE) return nullptr;
  const s32 outcome = s32(RpRandom() % g_mystery_stone_rnd_tbl[active_level(7)]);
  // Outcomes on every enemy play eight instances, those on the hero one.
  const bool all = outcome == 0 || (outcome >= 5 && outcome <= 9);
  D_SKILL* o = make(SKILL_STONE, outcome, all ? 4 : 5);
  if (!o) return nullptr;
  o->effect = D_EFFSTK_Register(g_mystery_stone_act_tbl[outcome].effect, all ? kParts8 : 1);
  o->sound[0] = g_mystery_stone_act_tbl[outcome].sound;
  D_SKILL_Load(o);
  return o;
}

void D_SKILL_Load(D_SKILL* o) {
  // Presentations 1 and 3 register no effects, so they can be requested without loading.
  if (!o || o->presentation == 1 || o->presentation == 3) return;
  for (EffStkHandle* h : {o->main, o->followUp, o->effect})
    if (h) D_EFFSTK_RequestInstance(h);
  // Set even when no handle exists; the next update then finds everything ready and clears it.
  o->flags |= SKILL_LOADING;
}

s32 D_SKILL_SyncLoad(const D_SKILL* o) { return o && (o->flags & SKILL_LOADING) ? 1 : 0; }

void D_SKILL_Request(D_SKILL* o) {
  if (!o) return;
  // Playing an effect needs its instance, so a request made during loading is refused and the
  // object is left as it was.
  if (o->flags & SKILL_LOADING) {
    VOST_ASSERT_FAIL();
    return;
  }
  if (o->kind == SKILL_PASSIVE) {
    D_BDYCTL_RequestSkillMessage(o->id);
    const s32 slot = D_BDYCTL_IsExist(o->id) ? D_BDYCTL_GetBuddyIndex(o->id) : 0;
    D_CMDICO_StartProc(D_BTLCTL_GetProcess(), slot == 0 ? 1 : 2);
  }
  // Clearing the marks of the last run lets the same object be requested again.
  o->flags &= ~(SKILL_SIGNAL | SKILL_APPLIED | SKILL_WAIT_SE);
  switch (o->presentation) {
    case 0:
      se(o->sound[0]);
      o->step = 0;
      // The outcome is drawn now rather than at creation, so each request can give a different
      // one.
      if (o->kind == SKILL_ACTIVE && o->id == 7 && !o->sub) o->sub = D_SKILL_CreateSubSkill(o);
      break;
    case 1:
      se(o->sound[0]);
      D_SKILL_Work(o);
      break;
    case 2:
      se(o->sound[0]);
      play(o->effect, 0);
      if (o->effect) D_EFFCTL_SetSignalCB(D_EFFSTK_GetInstance(o->effect), 0, skill_signal, o);
      break;
    case 3:
      se(o->sound[0]);
      if (o->variant == 0) D_EFFHERO_DuckStart();
      else if (o->variant == 1) D_EFFHERO_Duck2Start();
      else D_EFFHERO_Duck3Start();
      D_SKILL_Work(o);
      break;
    default:
      D_SKILL_Work(o);
      break;
  }
  // Presentation 0 checks its opening sound in its own first step, and 4 and 5 do not wait for
  // one.
  if (o->presentation >= 1 && o->presentation <= 3) o->flags |= SKILL_WAIT_SE;
  o->flags |= SKILL_RUNNING;
}

s32 D_SKILL_Sync(const D_SKILL* o) { return o && (o->flags & SKILL_RUNNING) ? 1 : 0; }

void D_SKILL_Update(D_SKILL* o) {
  if (!o) return;
  if (o->flags & SKILL_LOADING) {
    if (ready(o->main) && ready(o->followUp) && ready(o->effect)) o->flags &= ~SKILL_LOADING;
    // The update that sees loading finish does nothing more; a request can follow from then on.
    return;
  }
  if (!(o->flags & SKILL_RUNNING) || !present(o)) return;
  // Passive 21 has its HP-dependent item check made at the end, once the presentation is over.
  if (o->kind == SKILL_PASSIVE && o->id == 21) D_BTLTRG_CheckItemWork_ChangeHp(hero());
  o->flags &= ~SKILL_RUNNING;
}

void D_SKILL_Work(D_SKILL* o) {
  if (!o || (o->flags & SKILL_APPLIED)) return;
  // Set before the work starts, so neither the signal path nor the end-of-effect path can apply
  // the skill twice.
  o->flags |= SKILL_APPLIED;
  switch (o->kind) {
    case SKILL_ACTIVE: work_active(o); break;
    case SKILL_PASSIVE: work_passive(o); break;
    case SKILL_AP_DRAIN: work_drain(o); break;
    default: work_stone(o); break;
  }
}

void D_SKILL_GetEffectSignalCB(void* user) {
  if (auto* o = static_cast<D_SKILL*>(user)) o->flags |= SKILL_SIGNAL;
}

void D_SKILL_Release(D_SKILL* o) {
  if (!o) return;
  for (EffStkHandle* h : {o->main, o->followUp, o->effect})
    if (h) D_EFFSTK_Remove(h);
  // An outcome is still attached here only if the presentation did not run to its end. It has no
  // outcome of its own, so this goes one level deep.
  if (o->sub) D_SKILL_Release(o->sub);
  custom_free(o);
}

void D_SKILL_ResetHeroAp() {
  BtlTarget* h = hero();
  BtlWork* bw = D_BTLCTL_GetBtlWork();
  if (!in_battle() || !h || !bw) return;
  D_BTLTRG_ReCalculateField(h);
  // Used AP is derived from the recalculated field, so the order of these two lines matters: a
  // maximum of 100 with 70 left gives 30 used.
  bw->apUsed = D_BTLTRG_GetMaxAp(h) - D_BTLTRG_GetAp(h);
}
