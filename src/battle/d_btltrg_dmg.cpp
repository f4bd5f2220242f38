// Damage and statuses of battle targets: every hit goes through one request, the rules weigh the
// hit's kind, its direction, the statuses, attributes against the enemy's defence class, the
// buddies' passive skills and the worn armour; a target whose HP runs out dies with its experience
// and drops. The knock-back that a hit carries, its lanes, flight and collision damage are here too.
#include <cmath>
#include <cstdio>

#include "adventure/y_advmes.h"
#include "battle/d_bdyctl.h"
#include "battle/d_btlctl.h"
#include "battle/d_btlhd.h"
#include "battle/d_btllog.h"
#include "battle/d_btltrg.h"
#include "battle/d_btlwk.h"
#include "battle/d_effdmg.h"
#include "battle/d_effhero.h"
#include "battle/d_emref.h"
#include "battle/d_trntr.h"
#include "battle/m_dvldat.h"
#include "battle/d_upstat.h"
#include "battle/pending.h"
#include "core/h_snd.h"
#include "core/hh_pad.h"
#include "core/memory.h"
#include "core/vost_assert.h"
#include "dungeon/k_dngwk.h"
#include "dungeon/k_frame.h"
#include "dungeon/k_hit2d.h"
#include "dungeon/k_madame.h"
#include "dungeon/k_nego.h"
#include "engine/plugins/rprandom.h"
#include "pda/m_pda_dat.h"
#include "pda/m_qstset.h"
#include "state/st_tbl.h"
#include "state/vost_dat.h"
#include "ui2d/h_dvlicon.h"


// Gives the percentage a hit is scaled by, where 100 leaves it as it is. An attribute or class
// outside the table also gives 100, so a hit whose attribute stayed at -1 passes through unscaled.
s32 D_BTLTRG_GetConversion(s32 defClass, s32 attr) {
  if (defClass < 0 || defClass >= ATK_DEF_CLASSES || attr < 0 || attr >= ATK_ATTRIBUTES) return 100;
  return AtkDefConvTbl[defClass][attr];
}

// Fills the request with "not given" marks, because zero is a real value for the kind, the
// direction, the ids and the sound. A direction left at 0xFFFFFFFF reads as 3 once it is masked
// with & 3, so a caller must set it wherever the side of the hit matters.
void D_BTLTRG_InitDamage(BtlDamageReq* r) {
  *r = {};
  r->kind = -1;
  r->flags = 0;
  r->dir = r->attacker = r->weaponClass = r->weaponRow = 0xFFFFFFFFu;
  r->knockBack = r->collisionDamage = -1;
  r->skillId = r->skillClass = r->skillLevel = r->statusBits = 0xFFFFFFFFu;
  r->sound = -1;
  r->effect = nullptr;
}

// Shorthand for simple hits. The meaning of arg depends on the kind: status bits for 9, collision
// damage for 2, an attacker id for 4; for other kinds it is ignored. The direction stays unset.
void D_BTLTRG_Damage(BtlTarget* t, s32 kind, u32 arg) {
  BtlDamageReq r;
  D_BTLTRG_InitDamage(&r);
  r.kind = kind;
  if (kind == 9) r.statusBits = arg;
  if (kind == 2) r.collisionDamage = s32(arg);
  if (kind == 4) r.attacker = arg;
  D_BTLTRG_Damage(t, &r);
}

namespace {

// Returns null for anything but an enemy, so a caller can use the result as its type test as well
// as its null test.
BtlEnemyWork* ework(const BtlTarget* t) {
  return t && t->type == BTLTRG_ENEMY ? static_cast<BtlEnemyWork*>(t->typeWork) : nullptr;
}

BtlTarget* hero_target() {
  BtlCtlWork* c = D_BTLCTL_GetCtlWork();
  return c ? c->hero : nullptr;
}

// Clamps the level to 0 to SKILL_LEVELS - 1, since callers use it directly as an index into the
// skill tables. A negative level counts as 0.
s32 level_of(s32 buddy) {
  const s32 lv = D_BDYCTL_GetPassiveLevel(buddy);
  return lv < 0 ? 0 : lv >= SKILL_LEVELS ? SKILL_LEVELS - 1 : lv;
}

// A buddy takes part when it is in the party.
bool present(s32 buddy) {
  for (s32 i = 0; i < D_BDYCTL_GetBuddyNum(); ++i)
    if (D_BDYCTL_GetBuddyId(i) == buddy) return true;
  return false;
}
// Gives 0 to 99, so the test "roll() < rate" succeeds in rate cases out of 100: a rate of 0 never
// passes and 100 always does.
s32 roll() { return s32(RpRandom() % 100); }
// The buddies' passive skills draw from the buddy control's own generator, apart from the RpRandom
// draws used for drops, voices and active skills.
s32 buddy_roll() { return s32(D_BDYCTL_Random() % 100); }


s32 kills_this_turn() {
  BtlWork* w = D_BTLCTL_GetBtlWork();
  return w ? w->kills : 0;
}

// Gun, sword and bomb rows are different types sharing the two field names read here. A null row
// leaves base and bits untouched, so the caller has to set them beforehand.
template <typename Row>
void weapon_of(const Row* row, s32* base, u32* bits) {
  if (row) *base = row->attack, *bits = row->badStatus;
}

// Trap turns: the trap target whose turn is played.
BtlTarget* current_actor() {
  BtlWork* w = D_BTLCTL_GetBtlWork();
  return w ? w->actor : nullptr;
}

// Puts a five-frame reaction at the head of the enemy's list. The new node's prev stays null from
// calloc, which is how D_BTLTRG_UpdateDamage recognises the head. The list owns the node until
// that function frees it.
void hit_reaction(BtlTarget* t, u32 dir) {
  BtlEnemyWork* ew = ework(t);
  auto* r = static_cast<BtlDamageReaction*>(
      custom_calloc(1, sizeof(BtlDamageReaction), MEM_CATEGORY_GAME, "d_btltrg", __LINE__));
  if (!ew || !r) {
    custom_free(r);
    return;
  }
  r->frames = 5;
  r->dir = u8(dir & 3);
  r->next = ew->reactions;
  if (ew->reactions) ew->reactions->prev = r;
  ew->reactions = r;
}

// Voices lie in pairs in a row, and one of the two is picked at random: first = 4 plays entry 4 or
// 5. A row outside the table plays nothing.
void play_enemy_voice(const BtlEnemyWork* ew, s32 row, s32 first) {
  (void)ew;
  if (row < 0 || row >= ENEMY_VOICE_TYPES) return;
  ReqSe(EnemyVoiceTbl[row][first + s32(RpRandom() & 1)]);
}

// ---- damage to an enemy ----

// What the hit's kind makes of a hit on an enemy: its base damage and attribute, the percentage of
// a weapon hit, and which parts of the rules apply.
struct EnemyHit {
  // The defaults describe a plain hit: no attribute, HP damage and a reaction. pct is filled by
  // weapon hits only; for the others take_enemy_hp works the percentage out itself, and dirBonus
  // matters only there.
  s32 attr = -1, base = 0, pct = 100;
  bool hpOn = true, dirBonus = true, reaction = true, instant = false;
};

// A status hit (kind 9): binding deals no HP and kills at once; burning and poison deal their
// attribute's damage. False for status bits of no known kind, which deal nothing.
bool status_hit(BtlDamageReq* req, EnemyHit* h) {
  h->dirBonus = false;
  req->knockBack = 0;
  // Binding is tested first, so it wins when several bits are set. The base of 50 still goes
  // through the percentages: poison or burning on an enemy already holding the same bit gets +50,
  // so 50 becomes 75 before the defence class is applied.
  if (req->statusBits & 0x100) {
    h->hpOn = false, h->reaction = false, h->instant = true;
  } else if (req->statusBits & 0x800) {
    h->attr = 3, h->base = 50;
  } else if (req->statusBits & 0x400) {
    h->attr = 2, h->base = 50;
  } else {
    VOST_ASSERT_FAIL();
    return false;
  }
  return true;
}

// A status skill's bits: no HP damage, and no reaction when nothing changed.
void status_skill(BtlTarget* t, BtlDamageReq* req, EnemyHit* h) {
  h->hpOn = false;
  u32 changed = 0;
  // changed is the difference of the status word before and after. It is 0 when the enemy resists
  // the bits or its status ends up the same, and the hit then plays no reaction.
  D_BTLTRG_AddStatus(t, req->statusBits, &changed);
  if (!changed) h->reaction = false;
}

// A buddy's passive skill that strikes (kind 3, class 1).
void passive_skill_hit(BtlTarget* t, BtlDamageReq* req, s32 lv, EnemyHit* h) {
  switch (req->skillId) {
    case 24:
      h->base = g_skill_passive_zudi_power_tbl[lv], h->attr = 3;
      // The table's knock-back has to be in the request before D_BTLTRG_KnockBack reads it. The
      // push is worked out here, before the HP is taken, and carries the base damage as its
      // collision damage.
      req->knockBack = g_skill_passive_zudi_knock_tbl[lv];
      D_BTLTRG_KnockBack(t, req, h->base);
      break;
    case 17: h->base = g_skill_passive_izawa_power_tbl[lv], h->attr = 3; break;
    case 3: h->base = g_skill_passive_yachiho_power_tbl[lv], h->attr = 0; break;
    case 15: status_skill(t, req, h); break;
    default: VOST_ASSERT_FAIL(); h->hpOn = false; break;
  }
}

// A buddy's active skill (kind 3, class 0): its damage or status, its knock-back, its bad status by
// chance, and what it gives back to its user (experience, HP).
void active_skill_hit(BtlTarget* t, const EnemyTblRow& row, BtlDamageReq* req, s32 lv, EnemyHit* h) {
  const SkillActiveRow& sk = g_skill_active_tbl[req->skillId];
  h->attr = sk.attr;
  // Type 5 only sets statuses. For the other types minRate and damage are read per level, and
  // minRate changes its meaning with the type: the lower bound for type 7, a percentage of
  // experience for type 2, a percentage of healing for type 1.
  if (sk.type == 5) {
    status_skill(t, req, h);
  } else {
    const s32 lo = sk.minRate[lv], hi = sk.damage[lv];
    // A range of one value has nothing to draw from.
    if (sk.type == 7) h->base = hi > lo ? s32(RpRandom() % u32(hi - lo)) + lo : lo;
    else h->base = hi;
    if (sk.knockBack[lv]) {
      req->knockBack = sk.knockBack[lv];
      D_BTLTRG_KnockBack(t, req, h->base);
    }
  }
  // This status is set before take_enemy_hp computes the percentages, so a hit already profits
  // from the weakness it has just inflicted.
  if (sk.badStatus && roll() < sk.statusChance[lv]) D_BTLTRG_AddStatus(t, sk.badStatus);
  BtlTarget* by = D_BTLCTL_SearchTarget(u8(req->attacker));
  if (sk.type == 2 && by && by->type == BTLTRG_HERO) {
    if (auto* hw = static_cast<BtlHeroWork*>(by->typeWork)) hw->exp += row.exp * sk.minRate[lv] / 100;
  }
  // The healing is a share of the base damage, before direction, statuses and defence class count:
  // a base of 80 at 25 percent gives 40 * 50 / 100 = 20 at minRate 50 with base 40, whatever the
  // enemy really loses.
  if (sk.type == 1 && by) D_BTLTRG_AddHp(by, h->base * sk.minRate[lv] / 100);
  D_BTLCTL_OutputBuffer();
}

// The hero's weapon (kind 0): the weapon row's attack and bad status, the percentage by direction
// and statuses, and the weapon's knock-back.
void weapon_hit(BtlTarget* t, const BtlEnemyWork* ew, BtlDamageReq* req, EnemyHit* h) {
  u32 bits = 0;
  if (req->weaponClass == 0) weapon_of(GetItemGunTblPtr(s32(req->weaponRow)), &h->base, &bits);
  else if (req->weaponClass == 1) weapon_of(GetItemSwordTblPtr(s32(req->weaponRow)), &h->base, &bits);
  else weapon_of(GetItemBombTblPtr(s32(req->weaponRow)), &h->base, &bits);
  if (req->weaponClass == 1) h_req_pad_act(10, 150, 10, 0);
  // The side the target is hit on, with 0 for the front: a target facing 1 hit in direction 3
  // gives (1 - 3 + 2) & 3 = 0, and one hit in its own facing direction gives 2, from behind.
  const s8 rel = s8((t->dir - req->dir + 2) & 3);
  // The percentage is taken from the statuses as they were before this hit adds its own below. The
  // call also writes the weapon's attribute into h->attr, which the defence conversion needs.
  h->pct = GetDmgPCtoEnemy(rel, u16(req->weaponClass), u16(req->weaponRow), ew->kind, t->status, St_GetBadStatus(0),
                           &h->attr);
  if (ChkBadStatusPCtoEnemy(rel, u16(req->weaponClass), u16(req->weaponRow), ew->kind)) D_BTLTRG_AddStatus(t, bits);
  // A target already being knocked back is not pushed again, as a second push would overwrite the
  // flight's direction, damage and struck targets.
  if (!(t->flags & BTLTRG_KNOCKBACK) && req->knockBack > 0) D_BTLTRG_KnockBack(t, req, h->base);
}

// The hit's kind turned into its damage rules; false when the hit does nothing at all.
bool enemy_hit_of(BtlTarget* t, const BtlEnemyWork* ew, const EnemyTblRow& row, BtlDamageReq* req, EnemyHit* h) {
  // Knock-backs and statuses are applied while the kind is being worked out, so the target's cell
  // and status may already have changed when the HP is taken. Kinds 1 and 4 to 8 are aimed at the
  // hero and end in the default case.
  switch (req->kind) {
    case 10:
      h->base = 100, h->attr = 1;
      req->knockBack = 2;
      D_BTLTRG_KnockBack(t, req, 100);
      return true;
    case 9: return status_hit(req, h);
    case 3: {
      // A level left at its unset mark is far above SKILL_LEVELS as an unsigned value and falls
      // back to level 0. The skill id is range-checked the same way for active skills.
      const s32 lv = req->skillLevel < SKILL_LEVELS ? s32(req->skillLevel) : 0;
      if (req->skillClass == 1) {
        passive_skill_hit(t, req, lv, h);
      } else if (req->skillId < u32(SKILL_ACTIVE_ROWS)) {
        active_skill_hit(t, row, req, lv, h);
      } else {
        VOST_ASSERT_FAIL();
        h->hpOn = false;
      }
      return true;
    }
    case 2:
      // An enemy takes half of the collision damage, so 90 becomes 45; the hero takes it in full
      // in hero_loss_of.
      h->base = req->collisionDamage >> 1, h->attr = 1;
      req->knockBack = 0;
      return true;
    case 0: weapon_hit(t, ew, req, h); return true;
    default: VOST_ASSERT_FAIL(); return false;
  }
}

// The percentage of a hit that is not the hero's weapon: from behind and the sides, and the
// statuses that make the enemy weaker to it.
s32 other_hit_percent(const BtlTarget* t, const BtlDamageReq* req, const EnemyHit& h) {
  s32 pct = 100;
  if (h.dirBonus) {
    // Directions say where the hit travels, so equal values mean a hit from behind (+40), a
    // difference of 1 or 3 a side (+20), and 2 the front, which adds nothing.
    const s32 r = (t->dir - s32(req->dir)) & 3;
    pct += r == 0 ? 40 : (r == 1 || r == 3) ? 20 : 0;
  }
  if (t->status & 0x1) pct += 10;
  if (t->status & 0x4) pct += 25;
  if (t->status & 0x8) pct += 10;
  // The matching status and attribute pairs are joined by "or", so they add 50 once at most.
  // Together with the bonuses above, a hit from behind on a target with bit 0x4 and a match
  // reaches 100 + 40 + 25 + 50 = 215 percent.
  if (((t->status & 0x400) && h.attr == 2) || ((t->status & 0x800) && h.attr == 3) ||
      ((t->status & 0x10000) && h.attr == 5) || ((t->status & 0x20000) && h.attr == 2) ||
      ((t->status & 0x40000) && h.attr == 4))
    pct += 50;
  return pct;
}

// The HP the hit takes: converted by the enemy's defence class, shown as a damage number, taken
// from the weak point or the body with their voices; the enemy dies when either runs out.
void take_enemy_hp(BtlTarget* t, BtlEnemyWork* ew, const EnemyTblRow& row, BtlDamageReq* req, s32 pdaType, EnemyHit* h) {
  const s32 pct = req->kind != 0 ? other_hit_percent(t, req, *h) : h->pct;
  // The percentage is applied first and raised to at least 1, then the defence class scales the
  // result: base 50 at 150 percent is 75, and a conversion of 150 makes it 112, shown in size
  // class 2.
  s32 dmg = pct > 0 ? h->base * pct / 100 : 1;
  if (dmg == 0) dmg = 1;
  const s32 conv = D_BTLTRG_GetConversion(row.defClass, h->attr);
  const s32 final = dmg * conv / 100;
  const s32 size = conv < 76 ? 0 : conv >= 150 ? 2 : 1;
  // Without a position from the caller the number appears at two thirds of the enemy's height over
  // its cell. A knock-back has already moved that cell, so the number shows where the enemy lands.
  if (!(req->flags & BTLDMG_POSITION)) {
    RwV3d p{};
    k_hit2d2V3d(&p, t->lmap, t->x, t->y);
    req->pos[0] = p.x, req->pos[1] = p.y + 2.0f * D_EMREF_GetHeight(ew->actor) / 3.0f, req->pos[2] = p.z;
  }
  D_BTLTRG_EnemyDamageHeap(t, final, size, req->pos);
  // Must be compared before any HP is taken, since D_BTLTRG_QuestWorkDie reports the flag as an
  // exact kill.
  if (final == t->hp) t->flags |= BTLTRG_EXACT_KILL;
  if ((req->flags & BTLDMG_WEAK_POINT) && row.whpMax > 0) {
    // Damage to the weak point also costs body HP in proportion to the two maxima: with 200 body
    // HP and 40 weak-point HP, a hit of 10 costs 50. The product is formed in 64 bits so that it
    // can't overflow.
    const s32 loss = s32(s64(final) * row.maxHp / row.whpMax);
    D_BTLTRG_SetHp(t, t->hp - loss < 0 ? 0 : t->hp - loss);
    t->whp = t->whp - final < 0 ? 0 : t->whp - final;
    if (ew->gauge && existProcess(ew->gauge)) M_DvlDat_DecDvlWHp(ew->gauge, final);
    ew->flags |= BTLEN_WEAK_HIT;
    // Bits 0x200, 0x100 and 0x80 each allow one voice and are cleared once it has been requested,
    // so repeated hits stay silent until the bit is set again.
    if (ew->flags & 0x200) {
      play_enemy_voice(ew, pdaType, 6);
      ew->flags &= ~0x200u;
    }
  } else {
    // A weak point without a weak-point HP of its own takes the hit on the body.
    D_BTLTRG_SetHp(t, t->hp - final < 0 ? 0 : t->hp - final);
    // Heavy means more than 40 percent of the maximum HP in one hit: with 50 HP, 20 is still light
    // and 21 is heavy.
    const bool heavy = final > row.maxHp * 40 / 100;
    const u32 bit = heavy ? 0x100u : 0x80u;
    if (ew->flags & bit) {
      play_enemy_voice(ew, pdaType, 4);
      ew->flags &= ~bit;
    }
  }
  // Both values have to be tested, because the body's share is rounded down: 100 body HP and 30
  // weak-point HP hit three times for 10 lose 33 each time, leaving 1 body HP with the weak point
  // at zero.
  if (t->whp == 0 || t->hp == 0) h->instant = true;
}

// Runs one hit on an enemy in a fixed order: the kind's rules, the HP, death, the reaction, the
// effect. It does nothing outside a running battle.
void damage_enemy(BtlTarget* t, BtlDamageReq* req) {
  BtlEnemyWork* ew = ework(t);
  if (!ew || !D_BTLCTL_RunningBattle()) return;
  // Death pays out experience and drops, so an enemy marked as dying must not be hit again, or it
  // would pay twice.
  if (t->flags & BTLTRG_DYING) {
    std::printf("btltrg: damage !! already dead target.\n");
    return;
  }
  const EnemyTblRow& row = EnemyTbl[ew->kind];
  s32 pdaType = 0, pdaLevel = 0;
  GetPDAEnmCnvId(ew->kind, &pdaType, &pdaLevel);
  // Any hit ends status 0x40, even one that goes on to deal no damage. D_BTLTRG_UpdateStatus then
  // brings the enemy's colour and gauge in line.
  if (t->status & 0x40) {
    D_BTLTRG_ExceptStatus(t, 0x40);
    D_BTLTRG_UpdateStatus(t);
  }
  EnemyHit h;
  if (!enemy_hit_of(t, ew, row, req, &h)) return;
  // Records whether the enemy was unhurt when the hit came, so it has to be set before the HP is
  // taken. The quest check reads it when this hit kills.
  t->flags &= ~BTLTRG_FULL_HP;
  if (t->hp == row.maxHp) t->flags |= BTLTRG_FULL_HP;
  if (h.hpOn) take_enemy_hp(t, ew, row, req, pdaType, &h);
  if (h.instant) D_BTLTRG_Die(t, req);
  if (h.reaction) hit_reaction(t, req->dir);
  D_BTLTRG_RequestEnemyEffect(t, req);
}

// ---- damage to the hero ----

struct Evader {
  s32 buddy;
  const char* name;
};

// The word for the log line: "return" when the skill's condition is not met, otherwise the result
// of the roll.
const char* level_word(bool applies, bool won) { return !applies ? "return" : won ? "valid" : "invalid"; }

// Where a hit on the hero comes from: the attacker, its enemy-table row and chosen attack (for a
// trap or a burner its row), the attack's values and the hit's side.
struct HeroHit {
  // rel and side both describe the hit's direction but count differently: from the front rel is 0
  // and side is 2, from behind rel is 2 and side is 0. The sides are 1 and 3 in both. -1 in erow,
  // trapClass and atkId means none found.
  s32 kind = 0;
  BtlTarget* attacker = nullptr;
  s32 erow = -1, chosen = 0, trapClass = -1;
  u32 atkStatus = 0, attackerStatus = 0;
  bool blade = false;
  s32 rel = 0, atkId = -1, enemyClass = 0, dmgRate = 100, side = 0;
};

// These kinds take their damage from an enemy-table row and its attack. Kinds 2 and 9 bring their
// own damage, and the rest never reach the hero's HP.
bool from_attack_row(s32 kind) { return kind == 1 || (kind >= 4 && kind <= 8); }

// The hit's source worked out; false when the hit does nothing (a bad kind or row, or a burner's
// flame against the armour that shields it).
bool hero_hit_of(const BtlTarget* hero, BtlDamageReq* req, HeroHit* h) {
  const s32 kind = h->kind = req->kind;
  if (kind == 0 || kind < 0 || kind > 10) {
    VOST_ASSERT_FAIL();
    return false;
  }
  h->attacker = D_BTLCTL_SearchTarget(u8(req->attacker));
  if (kind == 1) {
    // An attacker that is gone or is no enemy leaves erow at -1, and the range check further down
    // then rejects the hit.
    if (const BtlEnemyWork* aw = ework(h->attacker)) {
      h->erow = aw->kind, h->chosen = aw->chosenAtk < ENEMY_ATK_LIST ? aw->chosenAtk : 0;
      h->attackerStatus = h->attacker->status;
    }
  } else if (kind == 4) {
    if (h->attacker && h->attacker->type == BTLTRG_TRAP && h->attacker->typeWork) {
      const TrapTblRow& tr = TrapTbl[static_cast<BtlTrapWork*>(h->attacker->typeWork)->kind];
      h->erow = tr.enemyRow, h->trapClass = tr.trapClass;
    }
  } else if (kind >= 5 && kind <= 8) {
    // Kinds 5 to 8 stand for four consecutive rows starting at ENEMY_ROW_BURNER, so those rows
    // must keep their order in the table.
    h->erow = ENEMY_ROW_BURNER + (kind - 5);
  }
  h->blade = kind == 4 && h->trapClass == 3;
  if (from_attack_row(kind)) {
    if (h->erow < 0 || h->erow >= ENEMY_TBL_ROWS) {
      VOST_ASSERT_FAIL();
      return false;
    }
    // Poison, steam and blade hits have no useful direction of their own. They are turned against
    // the hero's facing and so always count as coming from the front: rel 0, side 2.
    if (kind >= 6 || h->blade) req->dir = u32((hero->dir + 2) & 3);
    h->rel = (hero->dir - s32(req->dir) + 2) & 3;
    const EnemyTblRow& row = EnemyTbl[h->erow];
    h->atkId = row.atk[h->chosen];
    // An attack id outside the table falls back to the row's first attack, or to attack 0 if that
    // is negative too.
    if (h->atkId < 0 || h->atkId >= ENEMY_ATK_TBL_ROWS) h->atkId = row.atk[0] >= 0 ? row.atk[0] : 0;
    h->enemyClass = row.type;
    h->atkStatus = EnemyAtkTbl[h->atkId].badStatus;
    h->dmgRate = EnemyAtkTbl[h->atkId].dmgRate;
    // The attack row decides the knock-back and replaces whatever the caller put in the request.
    req->knockBack = EnemyAtkTbl[h->atkId].knockBack;
    if ((kind == 6 || kind == 7) && CheckEquipItem_Action(44)) return false;
  }
  h->side = (s32(req->dir) - hero->dir) & 3;
  return true;
}

// Evasion by the buddies present, the first that succeeds (it shows its skill): true when the hit
// is evaded.
bool buddy_evades(const BtlCtlWork* c, const HeroHit& h) {
  // Only an enemy's attack (1) or a trap's (4) can be evaded; burner, poison, steam, collision and
  // status hits always go through.
  if (h.kind != 1 && h.kind != 4) return false;
  static const Evader evaders[] = {{1, "shiraki"}, {2, "zoruzuvo"}, {3, "yachiho"}, {12, "toto"}, {13, "kandori"}, {26, "zoruzuvo2"}};
  const s32 n = D_BDYCTL_GetBuddyNum();
  for (s32 i = 0; i < n; ++i) {
    const s32 b = D_BDYCTL_GetBuddyId(i);
    const Evader* ev = nullptr;
    for (const Evader& e : evaders)
      if (e.buddy == b) ev = &e;
    if (!ev) continue;
    const s32 lv = level_of(b);
    bool applies = false;
    s32 rate = 0;
    switch (b) {
      case 1: applies = (h.atkStatus & 0x80) != 0, rate = g_skill_passive_shiraki_rate_tbl[lv]; break;
      case 2:
        applies = h.side == 2 && !h.blade;
        rate = g_skill_passive_zoruzuvo_rate_tbl[lv];
        // While bit 0x2 is set, the active skill 2 adds its own rate to buddy 2's passive one, so
        // 20 and 30 would make it succeed on rolls 0 to 49.
        if (c->skillBits & 0x2) rate += g_skill_active_tbl[2].minRate[level_of(2)];
        break;
      case 3:
        applies = h.kind == 1 && h.atkId >= 0 && EnemyAtkTbl[h.atkId].evasion == 0;
        rate = g_skill_passive_yachiho_rate_tbl[lv];
        break;
      case 12: applies = true, rate = g_skill_passive_toto_rate_tbl[lv]; break;
      case 13: applies = h.enemyClass == 5, rate = g_skill_passive_kandori_rate_tbl[lv]; break;
      default: applies = h.side == 2 && !h.blade, rate = g_skill_passive_zoruzuvo2_rate_tbl[lv]; break;
    }
    // Nothing is drawn for a skill whose condition fails; the log then shows 0 as its roll.
    const s32 r = applies ? buddy_roll() : 0;
    const bool won = applies && r < rate;
    std::printf("btltrg: passive skill [%s]\n", ev->name);
    std::printf("btltrg: lv:%d rate:%3d rnd:%3d %s\n", lv, rate, r, level_word(applies, won));
    if (won) {
      // Buddies are asked in party order and the first success ends the search, so one hit
      // registers one evasion at most.
      D_BDYCTL_RegisterSkill(1, b);
      return true;
    }
  }
  return false;
}

// What an attack's hit does to the hero before its HP: the rate by direction and statuses, less
// amuro's and toride's shares, the attack's damage rate, the worn armour's absorption, and the
// attack's bad status.
struct HeroLoss {
  s32 rate = 100, final = 0;
  bool amuro = false, toride = false;
};

void attack_loss(BtlTarget* hero, const HeroHit& h, HeroLoss* l) {
  l->rate = GetDmgEnemytoPC(s8(h.rel), u16(h.atkId), h.attackerStatus, s16(h.enemyClass), hero->status);
  // amuro lowers the rate for hits from the sides, toride by chance for hits from behind. The two
  // flags are kept because damage_hero registers the skills later, once the HP has been taken.
  if ((h.kind == 1 || h.kind == 4) && !h.blade) {
    if (present(19) && (h.side == 1 || h.side == 3)) {
      l->rate -= g_skill_passive_amuro_subrate_tbl[level_of(19)];
      l->amuro = true;
    }
    if (present(4) && h.side == 0 && buddy_roll() < g_skill_passive_toride_rate_tbl[level_of(4)]) {
      l->rate -= g_skill_passive_toride_subrate_tbl[level_of(4)];
      l->toride = true;
    }
  }
  // The reductions may exceed the rate, and a negative rate would turn the hit into healing.
  if (l->rate < 0) l->rate = 0;
  l->final = s32(f32(l->rate) * f32(h.dmgRate) / 100.0f);
  // The armour absorbs its percentage of the damage but no more than its remaining points, and
  // loses what it absorbed: 60 damage at 30 percent would absorb 18, yet with 10 points left it
  // absorbs 10 and the hero loses 50.
  if (CheckEquipWare()) {
    const s32 absorbed = l->final * GetWareDefenceRate() / 100;
    const s32 points = GetWareDefencePoint();
    const s32 used = points < absorbed ? points : absorbed;
    SubWareDefencePoint(u16(used));
    l->final -= used;
  }
  if (h.atkStatus && ChkBadStatusEnemytoPC(s8(h.rel), u16(h.erow), u16(h.chosen))) {
    u32 bits = h.atkStatus;
    // Bit 0x80000 acts on the experience instead of being stored as a status. It is taken out
    // first, because D_BTLTRG_AddStatus handles bits 0 to 19 and would set it too.
    if (bits & 0x80000) {
      bits &= ~0x80000u;
      if (EnagyDrain()) St_SetExp(0x8000, s32(St_GetLvupExp(St_GetLv(0x8000))));
    }
    if (bits) D_BTLTRG_AddStatus(hero, bits);
  }
}

// The loss of the hit by its kind; false for kinds that never hit the hero (skills, items).
bool hero_loss_of(BtlTarget* hero, BtlDamageReq* req, const HeroHit& h, HeroLoss* l) {
  if (from_attack_row(h.kind)) {
    attack_loss(hero, h, l);
  } else if (h.kind == 2) {
    l->final = req->collisionDamage < 0 ? 0 : req->collisionDamage;
    req->knockBack = 0;
  } else if (h.kind == 9) {
    l->final = 50;
    req->knockBack = 0;
  } else {
    return false;
  }
  return true;
}

// The HP taken; amon may keep the hero at 1 HP from a strike that would kill it. True when amon did.
bool take_hero_hp(BtlTarget* hero, const HeroHit& h, s32 final) {
  // The hero's HP exists twice, in the battle target and in the store, and both must be written
  // together here and in the rescue below.
  const s32 hp = hero->hp - final < 0 ? 0 : hero->hp - final;
  D_BTLTRG_SetHp(hero, hp);
  St_SetHp(0, hp);
  if ((h.kind != 1 && h.kind != 4) || !present(21) || hero->hp != 0) return false;
  const s32 lv = level_of(21), r = buddy_roll(), rate = g_skill_passive_amon_rate_tbl[lv];
  const bool saved = r < rate;
  std::printf("PS AMON LV:%d %3d<%3d %3s\n", lv, r, rate, saved ? "YES" : "NO");
  if (saved) {
    D_BDYCTL_RegisterSkill(1, 21);
    D_BTLTRG_SetHp(hero, 1);
    St_SetHp(0, 1);
  }
  return saved;
}

// Izawa strikes back at an enemy that hit the hero from a neighbouring cell, by chance.
void izawa_counter(const BtlTarget* hero, const BtlTarget* attacker) {
  for (s32 d = 0; d < 4; ++d) {
    // The neighbouring cell is first brought to its regular position, then compared with the
    // attacker, so an attacker further away triggers nothing. Only the skill is registered here;
    // the strike's damage comes from a separate kind 3 hit.
    BtlCellPosition p{hero->lmap, hero->x + BTL_DIR_X[d], hero->y + BTL_DIR_Y[d]};
    if (!D_BTLCTL_GetRegularCellPosition(&p) || D_BTLCTL_SearchTargetPosition(p.lmap, p.x, p.y) != attacker) continue;
    if (buddy_roll() < g_skill_passive_izawa_rate_tbl[level_of(17)]) {
      std::printf("btltrg: passive skill [izawa]\n");
      D_BDYCTL_RegisterSkill(1, 17);
    }
  }
}

// What the hit shows and does after the HP: the HUD, the knock-back, the log line, the sound and
// effect, the pad; the hero's death, or its voice, flash and izawa's counter.
void after_hero_hit(BtlTarget* hero, BtlCtlWork* c, BtlDamageReq* req, const HeroHit& h, const HeroLoss& l) {
  if (auto* hw = static_cast<BtlHeroWork*>(hero->typeWork)) D_BTLHD_SetDamage(hw->hud, l.final, l.rate);
  // The knock-back is started before death is checked, so a killing hit can still push the hero. A
  // push already under way is not restarted.
  if (!(hero->flags & BTLTRG_KNOCKBACK) && req->knockBack > 0) D_BTLTRG_KnockBack(hero, req, l.final);
  dprintf_btl("H D:%3d K:%d R:%3d\n", l.final, req->knockBack < 0 ? 0 : req->knockBack, l.rate);
  if (req->sound != -1) ReqSe(req->sound);
  if (req->effect) D_EFFCTL_Request(req->effect, 0, c->cameraFrame, nullptr);
  h_req_pad_act(30, 180, 30, 0);
  if (hero->hp == 0) {
    if (h.kind <= 8) D_EFFHERO_DieStart();
    D_BTLTRG_Die(hero, req);
  } else {
    ReqVoiceNaviSe(24);
    if (h.kind <= 8 && !l.toride) D_EFFHERO_DamageStart(0);
    if (h.kind == 1 && present(17) && h.attacker) izawa_counter(hero, h.attacker);
  }
}

void damage_hero(BtlTarget* hero, BtlDamageReq* req) {
  BtlCtlWork* c = D_BTLCTL_GetCtlWork();
  if (!hero || !c) return;
  // Status 0x40 ends before evasion is tested, so even an evaded hit removes it.
  if (hero->status & 0x40) D_BTLTRG_ExceptStatus(hero, 0x40);
  HeroHit h;
  if (!hero_hit_of(hero, req, &h) || buddy_evades(c, h)) return;
  HeroLoss l;
  if (!hero_loss_of(hero, req, h, &l)) return;
  // When amon has saved the hero, the healing item is not checked, so it isn't used up by the same
  // hit, and amuro and toride are not registered either.
  if (!take_hero_hp(hero, h, l.final)) {
    D_BTLTRG_CheckItemWork_ChangeHp(hero);
    if (l.amuro) D_BDYCTL_RegisterSkill(1, 19);
    if (l.toride) D_BDYCTL_RegisterSkill(1, 4);
  }
  after_hero_hit(hero, c, req, h, l);
  D_CMDPNL_UpdatePanelStat();
  D_BTLCTL_OutputBuffer();
}

}  // namespace

void D_BTLTRG_Damage(BtlTarget* t, BtlDamageReq* req) {
  if (!t || !req) return;
  if (t->type == BTLTRG_ENEMY) damage_enemy(t, req);
  else if (t->type == BTLTRG_HERO) damage_hero(t, req);
  // Traps take no damage.
}

// ---- death ----

namespace {

void drops(BtlTarget* t, const EnemyTblRow& row, u32* mask) {
  // Mode 0 stops at the first item won, mode 1 goes on through all slots, and mode 2 gives
  // nothing; the game flag comes before the equipped item.
  const s32 mode = ChkGameFlag(1501, "d_btltrg", __LINE__) ? 2 : CheckEquipItem_Action(48) ? 1 : 0;
  static const char* const word[3] = {"only one", "all", "none"};
  std::printf("btltrg: drop item check [type:%s]\n", word[mode]);
  if (mode == 2) return;
  bool got = false;
  for (s32 slot = 0; slot < ENEMY_DROP_LIST; ++slot) {
    const u16 item = row.drop[slot];
    if (item == 0xFFFF) continue;
    const s32 r = roll();
    s32 bonus = St_GetParamFineArt(0x8000) * 2;
    if (present(7)) bonus += g_skill_passive_kurozuka_rate_tbl[level_of(7)];
    if (CheckEquipItem_Action(28)) bonus += 25;
    if (CheckEquipItem_Action(29)) bonus += 50;
    const ItemTblRow* it = GetItemTblPtr(item);
    if (CheckEquipItem_Action(30) && it && it->cls == 12) bonus += 200;
    // The bonus raises the slot's own rate in proportion rather than being added to it: a bonus of
    // 20 on a rate of 25 gives 120 * 25 / 100 = 30. An empty slot has no effect on the rolls, as
    // it is skipped before drawing.
    const s32 chance = (bonus + 100) * row.dropRate[slot] / 100;
    const bool get = r < chance;
    std::printf("item[%d]:[id:%3d][itm:%3d][adj:%3d][rate:%3d/100][rnd:%3d][act:%s]\n", slot, t->id, item, bonus,
                chance, r, get ? "get" : "pass");
    if (!get) continue;
    SetGetItemBuff2(item, 1);
    *mask |= 1u << slot;
    got = true;
    if (mode == 0) break;
  }
  if (got) ReqSe(1583);
}

// Settles an enemy's death: experience, rank points, then either the quest's fulfilment or the
// drops, and last the records. The caller must have made sure that the enemy's work exists.
void enemy_dies(BtlTarget* t, BtlDamageReq* req) {
  BtlEnemyWork* ew = ework(t);
  BtlTarget* hero = hero_target();
  BtlWork* bw = D_BTLCTL_GetBtlWork();
  const EnemyTblRow& row = EnemyTbl[ew->kind];
  if (ew->gauge && existProcess(ew->gauge)) M_DvlDat_End(ew->gauge);
  ew->gauge = nullptr;
  // Reads the kills before this one, since the counter goes up only at the end: the first kill of
  // the turn brings no bonus and each later one 10 percent more.
  const s32 kills = kills_this_turn();
  s32 rate = kills * 10 + St_GetParamInteli(0x8000) / 3;
  if (present(14)) {
    const s32 lv = level_of(14);
    rate += g_skill_passive_nanase_rate_tbl[lv];
    std::printf("PS NANASE LV:%d ADD RATE:%d\n", lv, g_skill_passive_nanase_rate_tbl[lv]);
  }
  if (CheckEquipItem_Action(17)) rate += 25;
  if (CheckEquipItem_Action(18)) rate += 50;
  if (hero && (hero->status & 0x100)) rate += 100;
  // With 2 earlier kills and a parameter of 30 the rate is 20 + 10 = 30, so a row worth 50
  // experience yields 65. The rank points below use the kill bonus alone.
  if (auto* hw = hero ? static_cast<BtlHeroWork*>(hero->typeWork) : nullptr) hw->exp += row.exp * (rate + 100) / 100;
  if (GldWork* g = GetRankWork()) g->now.point += u32(row.exp * (kills * 10 + 100) / 100);
  D_BTLCTL_OutputBuffer();
  ReqSe(131);
  if (t->flags & BTLTRG_ON_FIELD) D_BTLWK_Take(t);
  u32 mask = 0;
  // A kill that fulfils the quest gives no drops, so mask stays 0 for the record below.
  if ((t->flags & BTLTRG_QUEST) && D_BTLTRG_QuestWorkDie(t, req)) {
    ProcessRecord* quest = bw ? bw->questEffect : nullptr;
    if (!quest) VOST_ASSERT_FAIL();
    if (quest && hero) k_questEffectStart2(quest, hero->lmap, hero->x, hero->y);
    t->flags |= BTLTRG_QUEST_KILL;
    ReqSe(1583);
  } else {
    drops(t, row, &mask);
  }
  SetPlayerSpMatter(34);
  M_PDA_Flag_KillEnemy(ew->kind, (ew->flags & BTLEN_WEAK_HIT) ? 1 : 0, mask);
  D_BTLWK_RefreshEnemyGauge();
  if (bw) ++bw->kills;
  D_BDYCTL_IncAffect();
  D_ARMCTL_SetEnemyDieFlag();
}

void hero_dies(BtlTarget* hero) {
  const s32 n = D_BDYCTL_GetBuddyNum();
  if (n > 0) {
    const s32 b = D_BDYCTL_GetBuddyId(s32(RpRandom() % u32(n)));
    if (b >= 0 && b < BUDDY_IDS && g_buddy_damage_voice[b] >= 0) ReqSe(g_buddy_damage_voice[b]);
  }
  ReqBgm(44);
  k_negoSetActive(k_getDngWk()->nego, 0);
  D_BTLTRG_RequestAction(hero, BTLACT_EFFECT, nullptr, 0);
}

}  // namespace

void D_BTLTRG_Die(BtlTarget* t, BtlDamageReq* req) {
  if (!t) return;
  // The mark is set before anything else so that whatever follows sees the target as dying;
  // damage_enemy refuses further hits by it.
  t->flags |= BTLTRG_DYING;
  if (t->flags & BTLTRG_ACTIVE) D_BTLTRG_Passive(t);
  if (t->type == BTLTRG_ENEMY && ework(t)) enemy_dies(t, req);
  else if (t->type == BTLTRG_HERO) hero_dies(t);
}

s32 D_BTLTRG_QuestWorkDie(BtlTarget* t, const BtlDamageReq* req) {
  const BtlEnemyWork* ew = ework(t);
  if (!ew || !req) return 0;
  // Bit 1 marks a last hit that took exactly the remaining HP, bit 0 an enemy that was unhurt
  // before it. Both together, 3, mean one exact blow from full HP.
  const u32 mark = ((t->flags & BTLTRG_EXACT_KILL) ? 2u : 0u) | ((t->flags & BTLTRG_FULL_HP) ? 1u : 0u);
  const s32 rel = s32((req->dir + 2 - t->dir) & 3);
  // Values the hit's kind has nothing to say about stay at -1. side is 0 for the front and 2 for
  // behind; status kills reset it to -1, having no direction.
  s32 wclass = -1, wrow = -1, side = rel, v1 = -1, v2 = -1, attr = -1;
  switch (req->kind) {
    case 0: wclass = s32(req->weaponClass), wrow = s32(req->weaponRow); break;
    case 2:
    case 10: attr = 1; break;
    case 3:
      if (req->skillClass == 1) {
        if (req->skillId == 24) attr = 3;
        else if (req->skillId == 17) attr = 3, v1 = 10;
        else if (req->skillId == 3) attr = 4, v2 = 0;
      } else if (req->skillId < u32(SKILL_ACTIVE_ROWS)) {
        const SkillActiveRow& sk = g_skill_active_tbl[req->skillId];
        attr = sk.attr, v1 = sk.quest[0], v2 = sk.quest[1];
      }
      break;
    case 9:
      side = -1;
      attr = (req->statusBits & 0x100) ? 7 : (req->statusBits & 0x800) ? 3 : (req->statusBits & 0x400) ? 2 : -1;
      break;
    default: VOST_ASSERT_FAIL(); return 0;
  }
  // The quest knows its target by the id it placed it under (200 and up), not by its kind: asked by
  // kind, no kill would ever fulfil a quest.
  return M_QstSet_ChkEnemy(t->id, mark, wclass, wrow, side, v1, v2, attr);
}

// Called when a reaction action has ended. A dying enemy goes on to its death effect; otherwise
// the action is requested again, with this function as its callback, for as long as reactions
// remain.
void D_BTLTRG_DamageCallBack(BtlTarget* t, u32) {
  const BtlEnemyWork* ew = ework(t);
  if (!ew) return;
  if (t->flags & BTLTRG_DYING) {
    if (!ew->reactions) std::printf("btltrg : die damage no exist.\n");
    D_BTLTRG_RequestAction(t, BTLACT_EFFECT, D_BTLTRG_DieCallBack, 0);
    return;
  }
  if (ew->reactions) D_BTLTRG_RequestAction(t, BTLACT_DAMAGE, D_BTLTRG_DamageCallBack, 0);
}

// Ends the chain of actions: the death effect requests nothing after itself.
void D_BTLTRG_DieCallBack(BtlTarget*, u32) {}

void D_BTLTRG_UpdateDamage(BtlTarget* t) {
  BtlEnemyWork* ew = ework(t);
  if (!ew) return;
  // A hit plays its reaction once the enemy stands waiting; a dying one its death.
  if ((ew->flags & BTLEN_WAIT) && ew->reactions && !(t->flags & BTLTRG_ACTION_REQ)) {
    if (t->flags & BTLTRG_DYING) D_BTLTRG_RequestAction(t, BTLACT_EFFECT, D_BTLTRG_DieCallBack, 0);
    else D_BTLTRG_RequestAction(t, BTLACT_DAMAGE, D_BTLTRG_DamageCallBack, 0);
  }
  for (BtlDamageReaction* r = ew->reactions; r;) {
    // next is saved first because the node may be freed in this pass. A new reaction of 5 frames
    // is counted down and removed on the fifth update.
    BtlDamageReaction* next = r->next;
    if (r->frames > 0) --r->frames;
    if (r->frames == 0) {
      if (r->prev) r->prev->next = r->next;
      else ew->reactions = r->next;
      if (r->next) r->next->prev = r->prev;
      custom_free(r);
    }
    r = next;
  }
  if (ew->dmgPending) {
    // Every new hit sets the age back to 0, so the summed number appears once 24 updates have
    // passed without another hit.
    if (ew->dmgAge < 24) ++ew->dmgAge;
    if (ew->dmgAge >= 24) D_BTLTRG_EnemyDamagePrint(t);
  }
}

// Gathers quick hits into one number: 30 and 20 of the same size class show as 50 at the place of
// the later hit. A hit of another size class first prints what has been gathered.
void D_BTLTRG_EnemyDamageHeap(BtlTarget* t, s32 damage, s32 sizeClass, const f32* pos) {
  BtlEnemyWork* ew = ework(t);
  if (!ew) return;
  if (ew->dmgPending && ew->dmgSize != sizeClass) D_BTLTRG_EnemyDamagePrint(t);
  ew->dmgAge = 0;
  for (s32 i = 0; i < 3; ++i) ew->dmgPos[i] = pos ? pos[i] : 0.0f;
  if (!ew->dmgPending) {
    ew->dmgPending = 1;
    ew->flags |= BTLEN_DMG_NUMBER;
    ew->dmgSize = sizeClass;
    ew->dmgSum = damage;
  } else {
    ew->dmgSum += damage;
  }
}

void D_BTLTRG_EnemyDamagePrint(BtlTarget* t) {
  BtlEnemyWork* ew = ework(t);
  if (!ew || !ew->dmgPending) return;
  BtlCtlWork* c = D_BTLCTL_GetCtlWork();
  const RwV3d at{ew->dmgPos[0], ew->dmgPos[1], ew->dmgPos[2]};
  D_EFFDMG_Request(c ? c->effDmg : nullptr, &at, ew->dmgSum, ew->dmgSize);
  ew->dmgPending = 0;
  ew->flags &= ~BTLEN_DMG_NUMBER;
}

void D_BTLTRG_CheckItemWork_ChangeHp(BtlTarget* t) {
  // Heals the hero fully when the HP is above zero and at most a quarter of the maximum, rounded
  // down: with 90, that is 22 or less. The item is then emptied from its slot, id and count both.
  if (t && t->type == BTLTRG_HERO && CheckEquipItem_Action(50)) {
    const s32 max = St_GetMaxHp(0);
    if (t->hp > 0 && t->hp <= max * 25 / 100) {
      D_BTLTRG_SetHp(t, max);
      St_SetHp(0, max);
      const s32 slot = GetEquipItemIndex_CureHpItem0();
      if (slot >= 0) {
        St_SetItemId(slot, 0xFFFF);
        St_SetItemNum(slot, 0);
      }
      ReqSe(22);
    }
  }
  D_BTLCTL_OutputBuffer();
}

// ---- statuses ----

u32 D_BTLTRG_GetStatus(const BtlTarget* t) {
  if (!t) return 0;
  if (t->type == BTLTRG_ENEMY) return t->status;
  // The store's character slot 0 is the authority for the hero; t->status is only a copy that the
  // functions below refresh after each change.
  if (t->type == BTLTRG_HERO) return St_GetBadStatus(0);
  VOST_ASSERT_FAIL();
  return 0;
}

namespace {

// An enemy borrows the store's character slot 1 to have the store's rules applied to it.
void enemy_to_slot(const BtlTarget* t) {
  const BtlEnemyWork* ew = ework(t);
  // Slot 1 is shared by all enemies, so its contents hold only until enemy_from_slot copies them
  // back, and the two calls must stay paired around the store's work. Both rely on the enemy's
  // work being present.
  St_SetBadStatusCnt(1, ew->statusCnt1);
  St_SetBadStatusCnt2(1, ew->statusCnt2);
  St_SetBadStatus(1, t->status);
}
void enemy_from_slot(BtlTarget* t) {
  BtlEnemyWork* ew = ework(t);
  t->status = St_GetBadStatus(1);
  ew->statusCnt1 = St_GetBadStatusCnt(1);
  ew->statusCnt2 = St_GetBadStatusCnt2(1);
}

}  // namespace

void D_BTLTRG_AddStatus(BtlTarget* t, u32 bits, u32* changed) {
  if (!t || (t->type != BTLTRG_ENEMY && t->type != BTLTRG_HERO)) return;
  const u32 before = D_BTLTRG_GetStatus(t);
  if (t->type == BTLTRG_ENEMY) {
    enemy_to_slot(t);
    const u32 resist = EnemyTbl[ework(t)->kind].resist;
    // The bits are given to the store one by one, so its rule for replacing a status applies to
    // each. Bits the enemy's row resists are left out.
    for (s32 b = 0; b < 20; ++b)
      if ((bits & (1u << b)) && !(resist & (1u << b))) St_SetBadStatusOverWrite(1, 1u << b);
    enemy_from_slot(t);
  } else {
    for (s32 b = 0; b < 20; ++b)
      if (bits & (1u << b)) St_SetBadStatusOverWrite(0, 1u << b);
    t->status = St_GetBadStatus(0);
  }
  // The difference covers statuses gained and those lost by replacement: 0x4 turning into 0x400
  // would give 0x404. D_BTLTRG_StatusWork tells them apart by the current status.
  const u32 diff = before ^ D_BTLTRG_GetStatus(t);
  if (changed) *changed = diff;
  D_BTLTRG_StatusWork(t, diff);
}

void D_BTLTRG_ExceptStatus(BtlTarget* t, u32 bits, u32* changed) {
  if (!t) return;
  const u32 before = t->type == BTLTRG_HERO ? St_GetBadStatus(0) : t->status;
  if (t->type == BTLTRG_ENEMY) t->status &= ~bits;
  else if (t->type == BTLTRG_HERO) St_SetBadStatus(0, before & ~bits), t->status = before & ~bits;
  else return;
  // Holds only the bits that were really set: removing 0x40 from 0x44 gives 0x40, and removing it
  // from 0x4 gives 0, for which no follow-up work is done.
  const u32 diff = before ^ (before & ~bits);
  if (changed) *changed = diff;
  D_BTLTRG_StatusWork(t, diff);
}

// Advances the statuses by one step of the store's loop. Unlike adding and removing, it doesn't
// call D_BTLTRG_StatusWork, so the caller has to act on changed itself.
void D_BTLTRG_UpdateTargetStatus(BtlTarget* t, u32* changed) {
  if (!t) return;
  const u32 before = D_BTLTRG_GetStatus(t);
  if (t->type == BTLTRG_ENEMY) {
    BtlEnemyWork* ew = ework(t);
    // Each counter serves one half of the status word. When its half has no bit set it is passed
    // as 0, so an old count isn't carried into the loop.
    St_SetBadStatusCnt(1, (t->status & 0xFFFF) ? ew->statusCnt1 : 0);
    St_SetBadStatusCnt2(1, t->status > 0xFFFF ? ew->statusCnt2 : 0);
    St_SetBadStatus(1, t->status);
    St_BadStatusLoop(1);
    enemy_from_slot(t);
  } else if (t->type == BTLTRG_HERO) {
    St_BadStatusLoop(0);
    St_dng_walk_skill(1);
    t->status = St_GetBadStatus(0);
  } else {
    return;
  }
  if (changed) *changed = before ^ D_BTLTRG_GetStatus(t);
}

void D_BTLTRG_UpdateStatus(BtlTarget* t) {
  BtlEnemyWork* ew = ework(t);
  if (!ew) return;
  // White with full alpha, used when no status bit has a colour.
  u32 colour = 0xFFFFFFFFu;
  // Bits above the colour table keep the colour of the highest bit that has one.
  for (s32 b = 0; b < ENEMY_STAT_COLORS; ++b)
    if (t->status & (1u << b)) colour = EnemyStatColor[b];
  // The table's colours are red, green, blue and alpha from the lowest byte up.
  const u8 rgba[4] = {u8(colour), u8(colour >> 8), u8(colour >> 16), u8(colour >> 24)};
  D_EMREF_SetColor(ew->actor, rgba);
  if (ew->gauge && existProcess(ew->gauge)) M_DvlDat_ChgStatus(ew->gauge, s32(t->status));
}

// Carries a status change over to the AP, the sounds and the movement field. changed may hold
// gained and lost bits together, so each is compared with the current status.
void D_BTLTRG_StatusWork(BtlTarget* t, u32 changed) {
  if (!t || !changed) return;
  if (t->type == BTLTRG_ENEMY) {
    for (const u32 bit : {0x2000u, 0x1000u}) {
      if (!(t->status & bit) || !(changed & bit)) continue;
      const s32 max = D_BTLTRG_GetMaxAp(t);
      // A newly set bit 0x1000 or 0x2000 can lower the maximum AP, so AP above it is cut, and the
      // icon and gauge are told the value.
      if (t->ap > max) D_BTLTRG_SetAp(t, max < 0 ? 0 : max);
      if (BtlEnemyWork* ew = ework(t)) {
        if (ew->icon && existProcess(ew->icon)) H_ChgApDevilIcon(ew->icon, t->ap);
        if (ew->gauge && existProcess(ew->gauge)) M_DvlDat_ChgAp(ew->gauge, t->ap);
      }
    }
    return;
  }
  if (t->type != BTLTRG_HERO) return;
  const u32 now = St_GetBadStatus(0);
  t->status = now;
  // Sounds only for statuses gained, with one of its own for 0x100; losing a status is silent.
  if (changed & now) ReqSe((changed & now & 0x100) ? 43 : 137);
  BtlWork* w = D_BTLCTL_GetBtlWork();
  const bool battle = D_BTLCTL_RunningBattle() && w;
  for (const u32 bit : {0x2000u, 0x1000u, 0x80u, 0x4u}) {
    if (!(now & bit) || !(changed & bit)) continue;
    const s32 max = D_BTLTRG_GetMaxAp(t);
    if (t->ap > max) {
      D_BTLTRG_SetAp(t, max);
      StSetNowAP(0, max);
    }
    if (battle) {
      // Used AP is kept as the distance to the current maximum: after a cut from 12 to a maximum
      // of 8 it is 0. When the status ends and the maximum is 12 again, the loop below makes it 4.
      // The field is then recalculated for the new reach.
      w->apUsed = max - t->ap;
      D_BTLTRG_ReCalculateField(t);
    }
  }
  for (const u32 bit : {0x2000u, 0x1000u, 0x80u, 0x4u}) {
    if ((now & bit) || !(changed & bit)) continue;
    if (battle) {
      w->apUsed = D_BTLTRG_GetMaxAp(t) - t->ap;
      D_BTLTRG_ReCalculateField(t);
    }
  }
}

// ---- trap damage to the hero ----

namespace {
void trap_hit(s32 kind, u32 attacker, s32 dir) {
  BtlTarget* hero = hero_target();
  if (!hero) return;
  BtlDamageReq r;
  D_BTLTRG_InitDamage(&r);
  r.kind = kind;
  // Values not passed keep their "not given" marks. For kinds 6 to 8 that is enough, since
  // hero_hit_of sets their direction; a burner has to bring its own.
  if (attacker != 0xFFFFFFFFu) r.attacker = attacker;
  if (dir >= 0) r.dir = u32(dir);
  D_BTLTRG_Damage(hero, &r);
}
}  // namespace

namespace {
// Counts the requests of trap targets and burners; poison and steam are not counted. The direction
// is that of the last burner, -1 before the first.
s32 g_trap_requests;
s32 g_trap_burner_dir = -1;
}  // namespace

s32 vostTrapDamageRequests(s32* lastBurnerDir) {
  if (lastBurnerDir) *lastBurnerDir = g_trap_burner_dir;
  return g_trap_requests;
}
void vostTrapDamageRequestsReset() {
  g_trap_requests = 0;
  g_trap_burner_dir = -1;
}

void D_BTLTRG_TrapDamage() {
  ++g_trap_requests;
  const BtlTarget* trap = current_actor();
  if (!trap || trap->type != BTLTRG_TRAP) {
    VOST_ASSERT_FAIL();
    return;
  }
  trap_hit(4, trap->id, trap->dir & 3);
}
void D_BTLTRG_TrapDamage_Burner(s32 index) {
  if (index < 0 || index >= TRAP_BURNERS) {
    VOST_ASSERT_FAIL();
    return;
  }
  ++g_trap_requests;
  g_trap_burner_dir = TrapBurnerDir[index];
  trap_hit(5, 65535, TrapBurnerDir[index]);
}
void D_BTLTRG_TrapDamage_Poison() { trap_hit(6, 0xFFFFFFFFu, -1); }
void D_BTLTRG_TrapDamage_Poison2() { trap_hit(7, 0xFFFFFFFFu, -1); }
void D_BTLTRG_TrapDamage_Steam() { trap_hit(8, 0xFFFFFFFFu, -1); }

// ---- hit directions and knock-back ----

s32 D_BTLTRG_GetDamageDir(const BtlTarget* a, s32 lmap, s32 x, s32 y) {
  // Gives the direction from the target to a cell. Both are turned into global positions first, as
  // they may lie on different local maps. The longer axis decides: dx = 3, dy = -1 gives 3, and dx
  // = 1, dy = -4 gives 0.
  if (!a) return 0;
  s32 ax = 0, ay = 0, tx = 0, ty = 0;
  D_BTLCTL_GetGlobalPos(&ax, &ay, a->lmap, a->x, a->y);
  D_BTLCTL_GetGlobalPos(&tx, &ty, lmap, x, y);
  const s32 dx = tx - ax, dy = ty - ay;
  const s32 adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  if (adx != ady) {
    if (adx > ady) return dx < 1 ? 1 : 3;
    return dy < 1 ? 0 : 2;
  }
  // On a diagonal the facing wins if the cell isn't behind it, otherwise the one of the two side
  // directions that points towards the cell. The target's own cell gives its facing.
  const s32 f = a->dir & 3, l = (f + 1) & 3;
  if (dx * BTL_DIR_X[f] + dy * BTL_DIR_Y[f] >= 0) return f;
  return dx * BTL_DIR_X[l] + dy * BTL_DIR_Y[l] > 0 ? l : (f + 3) & 3;
}

namespace {

// A cell a knock-back may not fly into, for the target that flies.
bool stops_lane(const BtlTarget* t, const BtlCellInfo& info, s32 dir) {
  if (info.flags & BTLCELL_IMPASS) return true;
  const Hit2DCell* c = info.cell;
  if (!c) return true;
  if (c->type & (HIT2D_PASSAGE | HIT2D_CLOSED | HIT2D_DROP | HIT2D_EXIT)) return true;
  if (c->type & HIT2D_SPECIAL) {
    // Gate 3 lets a flight through once the wall is broken. Gate 4 is the reverse and for the hero
    // alone: open while the wall stands, closed to enemies at all times. Other gates stop
    // everyone.
    const u32 gate = (c->param >> 24) & 0xF;
    const bool broken = D_BTLCTL_WallBroken() != 0;
    if (gate == 3) return !broken;
    if (gate == 4) return t->type == BTLTRG_ENEMY || broken;
    return true;
  }
  if ((c->type & HIT2D_CLIMB) && !((c->param >> 27) & 1u)) return true;
  if ((c->type & HIT2D_DIRECTIONAL) && !k_diffDir(c->param, dir)) return true;
  return false;
}

BtlCellPosition step_cell(const BtlCellPosition& p, s32 dir, BtlCellInfo* info) {
  // The same info is reused from step to step, so the cell, flags and target of the previous one
  // must be cleared. The position is returned from info, as the lookup may have changed it.
  info->flags = 0;
  info->lmap = p.lmap, info->x = p.x + BTL_DIR_X[dir], info->y = p.y + BTL_DIR_Y[dir];
  info->cell = nullptr;
  info->target = nullptr;
  D_BTLCTL_GetCellInfo(info, nullptr);
  return {info->lmap, info->x, info->y};
}

}  // namespace

s32 D_BTLTRG_KnockBackFrames(s32 requested, s32 distance) {
  if (distance <= 0 || requested <= 0) return 0;
  // Single precision as the flight runs; a free flight lands after b / a exactly, which rounding
  // the square root's argument would otherwise cut a frame short of.
  const f32 D = 2.0f * f32(requested), d = 2.0f * f32(distance);
  // The flight slows evenly from speed b to rest in 0.43333334 seconds, whose square is
  // 0.18777778, and covers D in that time, counting 2 units per cell. A full flight therefore
  // takes 26 frames whatever its length.
  const f32 a = 2.0f * D / 0.18777778f, b = 0.43333334f * a;
  if (distance >= requested) return s32(60.0f * 0.43333334f);
  const f32 disc = b * b - 2.0f * a * d;
  // The earlier solution of b * t - a * t * t / 2 = d, the moment the slowing flight passes the
  // shorter distance. Asked for 2 cells and stopped after 1, it takes about 0.127 seconds, which
  // makes 7 frames.
  const f32 t = (b - std::sqrt(disc > 0.0f ? disc : 0.0f)) / a;
  return s32(60.0f * t);
}

void D_BTLTRG_KnockBack(BtlTarget* t, BtlDamageReq* req, s32 damage) {
  if (!t || !req || (t->type != BTLTRG_ENEMY && t->type != BTLTRG_HERO)) return;
  const s32 dir = s32(req->dir & 3);
  const s32 want = req->knockBack < 0 ? 0 : req->knockBack;
  t->kbDir = u32(dir);
  const s32 n = D_BTLTRG_GetSize(t), h = n / 2;
  BtlTarget* struck[3] = {};
  s32 laneDist[3] = {};
  s32 dist = want;
  for (s32 lane = 0; lane < n && lane < 3; ++lane) {
    BtlCellInfo info{};
    BtlCellPosition p{t->lmap, t->x, t->y};
    // Each lane starts at the front edge of the body: half the size forward, half to one side,
    // then lane steps back across. For size 3 that gives the three front cells, for size 1 the
    // target's own cell.
    for (s32 k = 0; k < h; ++k) p = step_cell(p, dir, &info);
    for (s32 k = 0; k < h; ++k) p = step_cell(p, (dir + 1) & 3, &info);
    for (s32 k = 0; k < lane; ++k) p = step_cell(p, (dir + 3) & 3, &info);
    s32 free = 0;
    while (free < want) {
      const BtlCellPosition q = step_cell(p, dir, &info);
      if (stops_lane(t, info, dir)) break;
      if ((info.flags & BTLCELL_TARGET) && info.target != t) {
        struck[lane] = info.target;
        break;
      }
      p = q;
      ++free;
    }
    laneDist[lane] = free;
    // The body moves as a whole, so the shortest lane sets the distance.
    if (free < dist) dist = free;
  }
  for (BtlTarget*& s : t->hitTarget) s = nullptr;
  if (dist < want) {
    t->flags |= BTLTRG_KB_SHORT;
    t->kbDamage = damage;
  }
  for (s32 lane = 0; lane < n && lane < 3; ++lane) {
    if (!struck[lane]) continue;
    t->kbDamage = damage;
    // Only targets in the lanes that stopped the body are struck: with 2, 1 and 2 free cells the
    // body moves 1, and a target at the end of a longer lane isn't reached.
    if (laneDist[lane] == dist) {
      t->hitTarget[lane] = struck[lane];
      t->flags |= BTLTRG_KB_STRUCK;
    }
  }
  // Set before the return for a distance of 0, so an enemy that can't move at all still passes
  // D_BTLTRG_KnockBackLanding and takes its collision damage.
  if (t->type == BTLTRG_ENEMY) t->flags |= BTLTRG_KNOCKBACK;
  if (dist == 0) return;
  // The target has to be taken off its old cells before its position changes, and put on the new
  // ones after it. The logical position jumps at once; the visible flight follows.
  D_BTLTRG_RegisterTrans(t, BTLTRANS_TAKE);
  BtlCellPosition p{t->lmap, t->x, t->y};
  for (s32 k = 0; k < dist; ++k) {
    BtlCellInfo info{};
    p = step_cell(p, dir, &info);
  }
  t->lmap = u8(p.lmap), t->x = u16(p.x), t->y = u16(p.y);
  D_BTLTRG_RegisterTrans(t, BTLTRANS_PUT);
  D_BTLTRG_ReCalculateField(t);
  if (t->type == BTLTRG_HERO) {
    static const u32 kinds[4] = {23, 24, 25, 26};
    // The command depends on the push relative to the hero's facing, with the distance in the low
    // 16 bits: facing 1 and pushed in direction 3 picks index 2, command 25.
    k_frameRegistCommand(k_getDngWk()->frameCtl, kinds[(dir - t->dir) & 3] << 16 | u32(dist), 0);
    D_UPSTAT_Start(13, 0);
  } else if (BtlEnemyWork* ew = ework(t)) {
    // Speed and slowing come from the wanted distance, not the reached one, so a blocked enemy
    // hits the obstacle still moving. Dividing by 60 and 3600 turns them into values per frame.
    const f32 D = 2.0f * f32(want);
    const f32 a = 2.0f * D / 0.18777778f, b = 0.43333334f * a;
    const f32 ux = f32(BTL_DIR_X[dir]), uz = f32(BTL_DIR_Y[dir]);
    if (ew->actor) {
      const RwV3d v{ux * b / 60.0f, 0.0f, uz * b / 60.0f};
      const RwV3d acc{-ux * a / 3600.0f, -0.0027222224f, -uz * a / 3600.0f};
      D_EMREF_SetFrameVelocity(ew->actor, &v);
      D_EMREF_SetFrameAcceleration(ew->actor, &acc);
      D_EMREF_TransFrame(ew->actor, D_BTLTRG_KnockBackFrames(want, dist));
    }
    D_BTLTRG_UpdateReflectPosition(t);
  }
  D_BTLCTL_SetFocusAreaEnemys();
}

void D_BTLTRG_KnockBackLanding(BtlTarget* t) {
  if (!t || !(t->flags & BTLTRG_KNOCKBACK)) return;
  const s32 n = D_BTLTRG_GetSize(t);
  if (t->flags & BTLTRG_KB_STRUCK) {
    // The flag and each entry are cleared before the damage goes out. A struck target is looked up
    // by its id again, as it may have left the battle during the flight.
    t->flags &= ~BTLTRG_KB_STRUCK;
    for (s32 i = 0; i < n && i < 3; ++i) {
      BtlTarget* s = t->hitTarget[i];
      t->hitTarget[i] = nullptr;
      if (!s || !D_BTLCTL_SearchTarget(s->id)) continue;
      BtlDamageReq r;
      D_BTLTRG_InitDamage(&r);
      r.kind = 2;
      r.collisionDamage = t->kbDamage;
      r.dir = t->kbDir & 3;
      r.attacker = t->id;
      D_BTLTRG_Damage(s, &r);
    }
  }
  if (t->flags & BTLTRG_KB_SHORT) {
    t->flags &= ~BTLTRG_KB_SHORT;
    BtlDamageReq r;
    D_BTLTRG_InitDamage(&r);
    r.kind = 2;
    r.collisionDamage = t->kbDamage;
    // The flier is hit from the opposite direction, as if the obstacle struck back. This covers
    // walls and struck targets alike, since both shorten the flight.
    r.dir = (t->kbDir + 2) & 3;
    D_BTLTRG_Damage(t, &r);
  }
  D_BTLTRG_UpdateReflectPosition(t);
  t->flags &= ~BTLTRG_KNOCKBACK;
}

// ---- enemy attack impacts ----

void D_BTLTRG_ImpactCallback(EmRefActor*, const f32* at, BtlTarget* enemy) {
  BtlEnemyWork* ew = ework(enemy);
  BtlTarget* hero = hero_target();
  if (!ew || !hero) return;
  D_BTLCTL_ClearRadarArea();
  const EnemyTblRow& row = EnemyTbl[ew->kind];
  const s32 slot = ew->chosenAtk < ENEMY_ATK_LIST ? ew->chosenAtk : 0;
  // An attack id outside the table ends the impact with no damage, before the tables are read with
  // it.
  const s32 atk = row.atk[slot] >= 0 && row.atk[slot] < ENEMY_ATK_TBL_ROWS ? row.atk[slot] : -1;
  if (atk < 0) return;
  const EnemyAtkTblRow& a = EnemyAtkTbl[atk];
  BtlDamageReq r;
  D_BTLTRG_InitDamage(&r);
  r.kind = 1;
  r.flags = 0;
  r.dir = u32(D_BTLTRG_GetDamageDir(enemy, hero->lmap, hero->x, hero->y));
  r.attacker = enemy->id;
  r.knockBack = a.knockBack;
  r.sound = a.hitSound;
  if (a.atkEffect >= 0) r.effect = D_BTLTRG_AttackEffect(enemy);
  if (a.projectile == 0) {
    // The target is looked up by id at the moment of impact; if it is gone, the countdown still
    // starts and the attack can end.
    if (BtlTarget* target = D_BTLCTL_SearchTarget(ew->atkTarget)) D_BTLTRG_Damage(target, &r);
    ew->atkCountdown = 60;
    return;
  }
  // A shot flies to its target first; the attack action steps its flight and its strike.
  if (D_BTLTRG_LaunchShot(enemy, at)) return;
  // Without a line to fly along it strikes at once.
  r.flags = BTLDMG_PROJECTILE;
  r.dir = enemy->dir & 3;
  if (BtlTarget* target = D_BTLCTL_SearchTarget(ew->atkTarget)) D_BTLTRG_Damage(target, &r);
  ew->atkCountdown = 60;
}
