// A battle after its set-up: the phase machine of the player's and the enemies' turns, the command and
// target windows, AUTO, the death check, victory with EXP, levels and rewards, escape and defeat, and
// the enemy pictures.
#include <cstring>

#include "core/hh_pad.h"
#include "engine/plugins/pending.h"
#include "minigame/rf_work.h"
#include "platform/text/sjis.h"

namespace {

// Runs a battle as a phase machine held in rfbtl->phase, stepped by rf_BattleMode. Phases 0 and 1
// show the opening message, 2 to 22 are the player's side with the enemies' ailments, the removal
// of the beaten and the victory, 23 to 28 are the enemies' side, and 29 is a successful escape. A
// blow goes from the target choice through 6 (damage), 7 (display) and 9 (death check), then back
// to 2 while attacks are left or on to 12. Waits read rf->timer[9], which these functions only
// reset, so a phase that needs a fresh wait must be entered with it at zero.
s32 rnd(s32 m) { return m > 0 ? s32(RpRandom() % u32(m)) : 0; }
u32& T() { return rf->timer[9]; }
void reset_t() { rf->timer[9] = 0; }

// "A wait of n": the phase timer has reached n, or 31 and CIRCLE is newly pressed.
bool waited(u32 n) { return T() >= n || (T() >= 31 && (rf_pad_new() & PAD_CIRCLE)); }
// AUTO shortens the wait to 31, whatever n is.
bool waited_auto(u32 n) { return waited(rfbtl->autoOn ? 31 : n); }

s32 group_of(s32 slot) { return rf->bb->second >= 0 && slot >= rf->bb->second ? 1 : 0; }
// With group_end this gives a half-open slot range. Groups of 3 and 2 enemies cover slots 0 to 2
// and 3 to 4.
s32 group_start(s32 g) { return g == 0 ? 0 : rf->bb->gsize[0]; }
s32 group_end(s32 g) { return g == 0 ? rf->bb->gsize[0] : rf->bb->count; }

// An enemy's HP after a blow, taken in 32 bits and held at the bottom of the 16 bits: a blow of the
// files' largest power would otherwise wrap the HP round to a positive value.
s16 hp_after(s16 hp, s32 damage) {
  const s32 left = s32(hp) - damage;
  return s16(left < -32768 ? -32768 : left);
}

// EXP sums, held at the top of the 32 bits: the enemy file's EXP may be any 32-bit word.
u32 exp_held(u64 sum) { return sum > 0xFFFFFFFFu ? 0xFFFFFFFFu : u32(sum); }

bool attacks_left() { return rfbtl->atkAllowed - rfbtl->atkMade > 0; }

// The tick must restart at 0 before phase 12, which walks the enemy slots with it.
void to_next_action_or_enemies() {
  if (attacks_left()) {
    rf_SetMessage(20050);
    rf->timer[8] = 0;
    rfbtl->phase = 2;
  } else {
    rfbtl->tick = 0;
    rfbtl->phase = 12;
  }
}

void hit_sound(s32 result, bool enemy) {
  s32 se;
  // An enemy's result of 3 to 5 is an ailment blow and takes the last sound.
  if (enemy) se = result == 0 ? 8 : result == 1 ? 34 : result == 2 ? 31 : 28;
  else se = result == 0 ? 21 : (result == 2 || result == 12 || result == 22) ? 31 : 34;
  rfPLAY_SE(se, 0);
}

// Equal HP keeps the earlier slot: 8, 5, 5 gives the second one.
s32 weakest(s32 from, s32 to) {
  s32 best = from;
  for (s32 s = from; s < to; ++s)
    if (rf->bb->slot[s].hp < rf->bb->slot[best].hp) best = s;
  return best;
}

// Returns false while the window is still opening; _Turn_Darivere then holds the phase where it
// is.
bool command_window() {
  RfPlayerPara* p = rf->pl;
  RfBattleState* st = rfbtl;
  const s32 X = 151 + rf->offX, Y = 23 + rf->offY;
  const bool gun = p->equip[1] != 0;
  if (rf_WindowPut(X - 16, Y - 8, 14, gun ? 9 : 8, 1, s32(rf->timer[10]) + 1)) return false;
  const s32 bw = st->autoOn ? 84 : 59;
  rf_BltRect_NT(X - 2, Y - 11, bw, 5, 0, 0, 0, 255);
  rf_BltRect_NT(X - 2, Y - 6, bw, 5, 0, 0, 32, 255);
  const s32 left = st->atkAllowed - st->atkMade;
  if (st->autoOn) rf_FontBlt(X, Y - 11, 0, "ｱﾄ@z%2d@xｶｲ @xAUTO"_sj, left);
  else if (st->atkAllowed >= 10) rf_FontBlt(X, Y - 11, 0, "ｱﾄ%2dｶｲ"_sj, left);
  else rf_FontBlt(X, Y - 11, 0, "ｱﾄ@z%2d@xｶｲ"_sj, left);
  s32 row = 0;
  rf_FontBlt(X, Y + 12 * row++, 0, "@zAUTO");
  if (p->equip[0] != 0) rf_FontBlt(X, Y + 12 * row++, 0, "%-8s", rf_itm_name(p->equip[0]));
  else rf_FontBlt(X, Y + 12 * row++, 0, "@kﾊﾟﾝﾁ"_sj);
  if (gun) {
    rf_FontBlt(X, Y + 12 * row, 0, "%-8s", rf_itm_name(p->equip[1]));
    rf_FontBlt(X + 65, Y + 12 * row++, 0, "@zx@x%-2d", rf_itm_count(84));
  }
  rf_FontBlt(X, Y + 12 * row++, 0, "@kｱｲﾃﾑ"_sj);
  rf_FontBlt(X, Y + 12 * row++, 0, "ﾆｹﾞﾙ"_sj);
  // The list is one row shorter without a gun, so a cursor left on the fifth row is pulled back to
  // the last one.
  if (rf->btlCursor > row - 1) rf->btlCursor = row - 1;
  rf_CursorPut(X - 10, Y + 12 * rf->btlCursor + 1, st->phase == 2 ? 1 : 0);
  return true;
}

// Draws the group list with a cursor that shows the weapon's reach. Byte 40 is 1 for a whole
// group, 2 for all enemies.
bool target_window() {
  RfBattleBlock* bb = rf->bb;
  const s32 ox = rf->offX, oy = rf->offY;
  if (rf_WindowPut(ox + 135, oy + 84, 14, (bb->groups - 1) * 2 + 3, 1, s32(rf->timer[11]) + 1)) return false;
  if (bb->groups <= 1) {
    rf_FontBlt(ox + 151, oy + 90, 0, "%-8s", bb->slot[0].name);
    rf_FontBlt(ox + 221, oy + 90, 0, "@zx@x%1d", bb->gsize[0]);
  } else {
    for (s32 g = 0; g < 2; ++g) {
      rf_FontBlt(ox + 151, oy + 92 + 14 * g, 0, "%-8s", bb->slot[group_start(g)].name);
      rf_FontBlt(ox + 221, oy + 92 + 14 * g, 0, "@zx@x%1d", bb->gsize[g]);
    }
  }
  const s32 spread = rf_itm_s8(rf->pl->weapon, 40);
  const s32 base = bb->groups <= 1 ? 91 : 93;
  s32 sel = rf->tgtCursor;
  bool show = true;
  // The cursor flickers when the blow covers the whole selected group, and jumps between the two
  // rows when it covers both groups.
  if (spread == 1 || (spread == 2 && bb->groups <= 1)) show = rf->timer[1] & 1;
  else if (spread == 2) sel = s32(rf->timer[0] & 1);
  if (show) rf_CursorPut(ox + 141, oy + base + 14 * sel, 0);
  return true;
}

void act_check() {
  const u32 s = rf->pl->status;
  // -1 means that ailment bit 4 blocks the action, -2 that bit 2 spoils it, which happens on 2 of
  // 5 rolls, and 1 that it goes ahead.
  rfbtl->actCheck = (s & 4) ? -1 : ((s & 2) && rnd(5) >= 3) ? -2 : 1;
}

void phase2() {
  RfBattleState* st = rfbtl;
  RfPlayerPara* p = rf->pl;
  // Ailment bit 4 costs the whole turn: no command is read and play passes to the enemies'
  // ailments.
  if (p->status & 4) {
    rf_SetMessage(20100);
    st->tick = 0;
    st->phase = 12;
    return;
  }
  if (st->autoOn) {
    if (rf->timer[8] >= 16) {
      act_check();
      rfPLAY_SE(1, 0);
      rf->timer[8] = rf->timer[11] = 0;
      st->phase = 4;
      p->weapon = p->equip[0];
    }
    return;
  }
  const u16 neu = rf_pad_new(), rep = rf_pad_rep();
  const bool gun = p->equip[1] != 0;
  const s32 last = gun ? 4 : 3;
  if (rep & (PAD_UP | PAD_DOWN)) {
    rfPLAY_SE(0, 0);
    rf->timer[1] = 0;
    // Adding `last` is a step back by one in a ring of last + 1 rows: with five rows, UP from row
    // 0 gives 4.
    rf->btlCursor = (rf->btlCursor + ((rep & PAD_UP) ? last : 1)) % (last + 1);
    return;
  }
  if (!(neu & PAD_CIRCLE)) return;
  rfPLAY_SE(1, 0);
  rf->timer[11] = 0;
  // Rolled once when the command is confirmed; phases 4, 5 and 6 only read the outcome.
  act_check();
  s32 cmd = rf->btlCursor;
  if (!gun && cmd >= 2) ++cmd;  // without a gun the list is AUTO, weapon, item, escape
  switch (cmd) {
    case 0:
      st->autoOn = 1;
      // timer[8] paces the automatic choices, and cancel_auto waits on timer[7] before it accepts
      // a press.
      rf->timer[7] = rf->timer[8] = 0;
      p->weapon = p->equip[0];
      st->phase = 4;
      break;
    case 1:
      p->weapon = p->equip[0];
      st->phase = 4;
      break;
    case 2:
      // Without ammunition the phase stays at 2, so another command can be chosen and no attack is
      // spent.
      if (rf_itm_count(84) >= 1) {
        p->weapon = p->equip[1];
        st->phase = 4;
      } else {
        rf_SetMessage(20059);
      }
      break;
    case 3:
      rf->itemMsgTimer = 0;
      st->phase = 3;
      break;
    default:
      // Trying to escape uses up an attack, whether or not it succeeds.
      ++st->atkMade;
      // A scripted battle cannot be escaped; the roll is not even made.
      if (st->scripted || !_RunCheck()) {
        rf->msgShown = -1;
        rf_SetMessage(39990);
        reset_t();
        st->phase = 22;
      } else {
        reset_t();
        rf_SetMessage(rf->bb->count >= 2 ? 39991 : 39992);
        st->phase = 29;
      }
      break;
  }
}

void phase4() {
  RfBattleState* st = rfbtl;
  RfBattleBlock* bb = rf->bb;
  if (st->autoOn) {
    if (rf->timer[8] >= 16) {
      rfPLAY_SE(1, 0);
      // AUTO looks for the weakest enemy among all slots, not inside one group, and moves the
      // cursor to that enemy's group.
      bb->target = weakest(0, bb->count);
      rfPLAY_SE(0, 0);
      rf->timer[1] = 0;
      rf->tgtCursor = group_of(bb->target);
      rf->timer[8] = 0;
      st->phase = 5;
    }
    return;
  }
  const u16 neu = rf_pad_new(), rep = rf_pad_rep();
  if (rep & (PAD_UP | PAD_DOWN)) {
    rfPLAY_SE(0, 0);
    rf->timer[1] = 0;
    rf->tgtCursor = bb->groups <= 1 ? 0 : 1 - rf->tgtCursor;
  } else if (neu & PAD_CIRCLE) {
    rfPLAY_SE(1, 0);
    // The player picks a group; the slot inside it is chosen for them as its weakest member.
    bb->selGroup = rf->tgtCursor;
    st->phase = 6;
    ++st->atkMade;
    bb->target = weakest(group_start(bb->selGroup), group_end(bb->selGroup));
    // A spoiled action shows no effect and uses up neither item nor ammunition, since
    // _SoundEffect_Weapon does both.
    if (st->actCheck == 1) _SoundEffect_Weapon();
  } else if (neu & PAD_CROSS) {
    rfPLAY_SE(2, 0);
    rf_SetMessage(0);
    // Going back spends nothing, as atkMade only rises on a confirmed target.
    st->phase = 2;
  }
}

// Settles the damage and the message, but leaves the HP alone: that is subtracted in phase 9,
// after the blow has been shown.
void phase6() {
  RfBattleState* st = rfbtl;
  RfBattleBlock* bb = rf->bb;
  rf->msgShown = -1;
  if (st->actCheck == -2) {
    reset_t();
    rf_SetMessage(20150);
    // A spoiled action ends the player's side at once, even with attacks left.
    st->tick = 0;
    st->phase = 12;
    return;
  }
  bb->damage = 0;
  bb->spread = rf_itm_s8(rf->pl->weapon, 40);
  // _EmemyDeathCheck takes slotDamage from each living slot, so amounts left from an earlier blow
  // must be cleared.
  std::memset(bb->slotDamage, 0, sizeof bb->slotDamage);
  // One roll against the group's first slot serves for the whole group, whose members are of one
  // kind when there are two groups or fewer kinds.
  if (bb->spread == 1) {
    bb->target = group_start(bb->selGroup);
    st->result = _CalcDamege(0);
    for (s32 s = group_start(bb->selGroup); s < group_end(bb->selGroup); ++s) bb->slotDamage[s] = bb->damage;
  } else if (bb->spread == 2) {
    // The first group is settled here. The second gets its own roll in phase 7, because resistance
    // depends on the kind of enemy.
    bb->target = 0;
    st->result = _CalcDamege(0);
    for (s32 s = 0; s < group_end(0); ++s) bb->slotDamage[s] = bb->damage;
  } else {
    st->result = _CalcDamege(0);
  }
  // The result carries the range in its tens and the outcome in its units: a group blow without
  // damage is 12 and shows message 20012.
  rf_SetMessage(20000 + st->result);
  reset_t();
  st->phase = 7;
}

void phase7() {
  RfBattleState* st = rfbtl;
  RfBattleBlock* bb = rf->bb;
  if (T() == (st->autoOn ? 15u : 30u)) hit_sound(st->result, false);
  if (T() >= 16 && bb->damage > 0) {
    // In each stretch of 15 counts the picture is hidden for the first 8 and shown for the other
    // 7.
    const bool shown = T() % 15 >= 8;
    if (bb->spread == 2) rf->grpShown[0] = rf->grpShown[1] = shown;
    else rf->grpShown[group_of(bb->target)] = shown;
  }
  if (T() < 91) return;
  reset_t();
  st->phase = 9;
  // The blink can end on a hidden stretch, as it does at 91 (91 % 15 = 1), so both groups are
  // switched back on.
  rf->grpShown[0] = rf->grpShown[1] = 1;
  rf->grpOffX[0] = rf->grpOffX[1] = rf->grpOffY[0] = rf->grpOffY[1] = 0;
  if (bb->spread == 2 && bb->groups == 2) {
    bb->target = bb->second;
    bb->damage = 0;
    st->result = _CalcDamege(0);
    rf->msgShown = -1;
    rf_SetMessage(20010 + st->result);
    // Only the second group's entries are written; those of the first group still wait for the
    // death check.
    for (s32 s = bb->second; s < bb->count; ++s) bb->slotDamage[s] = bb->damage;
    st->phase = 8;
  }
}

// When a beaten first group is removed, the second one moves to index 0. Without full fades it
// would take over the vanished group's level.
void reset_fades() {
  RfBattleBlock* bb = rf->bb;
  bb->fade[0] = bb->fade[1] = 256;
  bb->fadeOut[0] = bb->fadeOut[1] = 0;
}

// The enemies' side of the turn (phases 23-28).
void _Turn_Enemy() {
  RfBattleState* st = rfbtl;
  RfBattleBlock* bb = rf->bb;
  RfPlayerPara* p = rf->pl;
  switch (st->phase) {
    case 23:
      st->phase = 24;
      for (s32 s = 0; s < 8; ++s) bb->slot[s].acted = 0;
      // The first enemy to act is drawn at random; phase 26 draws the others among those that have
      // not acted yet.
      bb->actor = rnd(bb->count);
      bb->slot[bb->actor].acted = 1;
      // Before this, in a battle without an ambush, _RunCheck lets the player go for certain; from
      // now on it succeeds on 29 of 100 rolls.
      st->initiativeLost = 1;
      break;
    case 24: {
      rf->msgShown = -1;
      const u32 ail = bb->ail[bb->actor].bits;
      bool acts = true;
      // Bit 4 stops the enemy outright, while bit 2 stops it on one roll in five.
      if (ail & 4) {
        acts = false;
        rf_SetMessage(30011);
      } else if ((ail & 2) && rnd(5) == 0) {
        acts = false;
        rf_SetMessage(30010);
      }
      if (acts) {
        st->result = _CalcDamege(1);
        _AtkEffSetting(bb->actor, -1, 1);
        rf_SetMessage(30000 + st->result);
        reset_t();
        st->phase = 25;
      } else {
        st->result = 0;
        reset_t();
        rf->offX = rf->offY = 0;
        // An enemy that cannot act skips phase 25, where the player's HP is reduced, so the
        // previous blow's damage is not taken again.
        st->phase = 26;
      }
      break;
    }
    case 25: {
      if (T() == (st->autoOn ? 15u : 30u)) hit_sound(st->result, true);
      const bool shakes = st->result == 0 || st->result == 1 || st->result == 3 || st->result == 4;
      // The screen shakes on odd counts only and returns to rest on the even ones, each offset
      // lying between -4 and 3.
      const bool on = (T() & 1) && (st->autoOn ? T() >= 16 : (T() >= 31 && T() <= 59));
      if (shakes && on) {
        rf->offX = rnd(8) - 4;
        rf->offY = rnd(8) - 4;
      } else {
        rf->offX = rf->offY = 0;
      }
      const bool go = (st->autoOn && T() >= 31) || T() >= 91 || (T() >= 31 && (rf_pad_new() & PAD_CIRCLE));
      if (!go) break;
      // The damage from phase 24 is taken only as the phase ends, so the HP falls after the blow
      // has been shown.
      p->hp = s16(p->hp - p->damage);
      rf->offX = rf->offY = 0;
      if (p->hp <= 0) {
        p->hp = 0;
        // Defeat leaves the phase as it is; the game-over flag takes over from here.
        rf_GameOverFlag(1);
        break;
      }
      reset_t();
      st->phase = 26;
      break;
    }
    case 26: {
      const bool go = (st->autoOn && T() >= 16) || T() >= 31 || (rf_pad_new() & PAD_CIRCLE);
      if (!go) break;
      bool pending = false;
      for (s32 s = 0; s < bb->count; ++s)
        if (!bb->slot[s].acted) pending = true;
      if (pending) {
        // The redraw ends because `pending` guarantees that at least one living enemy has not
        // acted.
        do bb->actor = rnd(bb->count);
        while (bb->slot[bb->actor].acted);
        bb->slot[bb->actor].acted = 1;
        st->phase = 24;
      } else {
        st->atkMade = 0;
        rf->timer[8] = rf->timer[10] = 0;
        st->phase = 27;
      }
      break;
    }
    case 27: {
      s32 ended = 0;
      if (p->status & 1) {
        // Each round takes 4 from an ailment's counter, so 12 lasts three rounds. Bit 1 also costs
        // 5 HP, and that can be fatal.
        p->cnt[0] = s8(p->cnt[0] - 4);
        p->hp = s16(p->hp - 5);
        if (p->hp <= 0) {
          p->hp = 0;
          rf_GameOverFlag(1);
          break;
        }
        if (p->cnt[0] <= 0) rf_MyStatusSub(1), ended |= 1;
      }
      if (p->status & 2) {
        p->cnt[1] = s8(p->cnt[1] - 4);
        if (p->cnt[1] <= 0) rf_MyStatusSub(2), ended |= 2;
      }
      if (p->status & 4) {
        p->cnt[2] = s8(p->cnt[2] - 4);
        if (p->cnt[2] <= 0) rf_MyStatusSub(4), ended |= 4;
      }
      // The ended ailments form a bit sum that picks the message: bits 1 and 2 ending together
      // give 20103.
      if (ended) rf_SetMessage(20100 + ended);
      reset_t();
      st->phase = 28;
      break;
    }
    case 28:
      if (T() >= 31 || (rf_pad_new() & PAD_CIRCLE)) {
        // A new round starts with no attacks made and with the command window opening afresh.
        st->atkMade = 0;
        rf->timer[8] = rf->timer[10] = 0;
        st->phase = 2;
      }
      break;
    default: break;
  }
}

// Counts a beaten enemy twice over: by the kind noted at set-up, for the whole battle, and by its
// present group in `local`, for the fade.
void mark_beaten(s32 s, s32 local[2]) {
  RfBattleState* st = rfbtl;
  const s32 g = group_of(s);
  for (s32 k = 0; k < 2; ++k)
    if (st->grpKind[k] == rf->bb->slot[s].kind) {
      ++st->grpBeaten[k];
      break;
    }
  ++local[g];
  st->beaten[s] = 1;
}

void fade_beaten_groups(const s32 local[2]) {
  RfBattleBlock* bb = rf->bb;
  // The size test keeps an empty second group from counting as beaten, since 0 >= 0 would hold.
  for (s32 g = 0; g < 2; ++g)
    if (bb->gsize[g] > 0 && local[g] >= bb->gsize[g]) bb->fadeOut[g] = 1;
}

// Handles one enemy slot on each call, so a death from an ailment can interrupt the walk for its
// message. After the last slot comes phase 14, then the enemies' turn.
void enemy_tick() {
  RfBattleState* st = rfbtl;
  RfBattleBlock* bb = rf->bb;
  if (st->tick >= bb->count) {
    if (bb->count > 0) {
      reset_t();
      st->phase = 14;
    }
    return;
  }
  const s32 s = st->tick;
  RfEnemyAil& a = bb->ail[s];
  if (a.bits & 2) {
    a.cnt[1] = s8(a.cnt[1] - 4);
    if (a.cnt[1] <= 0) rf_EnmStatusSub(s, 2);
  }
  if (a.bits & 4) {
    a.cnt[2] = s8(a.cnt[2] - 4);
    if (a.cnt[2] <= 0) rf_EnmStatusSub(s, 4);
  }
  if (a.bits & 1) {
    a.cnt[0] = s8(a.cnt[0] - 4);
    // The 5 HP are taken even on the call in which the counter runs out.
    bb->slot[s].hp = s16(bb->slot[s].hp - 5);
    if (a.cnt[0] <= 0) rf_EnmStatusSub(s, 1);
    if (bb->slot[s].hp <= 0) {
      bb->target = s;
      std::memset(st->beaten, 0, sizeof st->beaten);
      s32 local[2] = {0, 0};
      mark_beaten(s, local);
      fade_beaten_groups(local);
      _BeatEnemy(s, 1);
      reset_t();
      st->phase = 13;
      // The tick is not advanced: once phase 13 has removed the slot, the next enemy sits at the
      // same index. If slot 1 falls, the old slot 2 is handled as slot 1.
      return;
    }
  }
  ++st->tick;
}

}  // namespace

// Closes the gap left by a beaten enemy, moving each later slot together with its ailments. The
// count must already have been lowered by _BeatEnemy, because regrouping and the attack count both
// read it. Losing the fastest enemy can give the player more attacks.
void rf_RemoveSlot(s32 slot) {
  RfBattleBlock* bb = rf->bb;
  if (slot < 0 || slot >= 8) return;
  for (s32 s = slot; s < 7; ++s) {
    bb->slot[s] = bb->slot[s + 1];
    bb->ail[s] = bb->ail[s + 1];
  }
  bb->slot[7] = RfEnemySlot{};
  bb->ail[7] = RfEnemyAil{};
  _GetEnmChgIdx();
  _CalcAttackCount();
}

// Lowers the count and pools the EXP, but leaves the slot in place so that its picture can fade
// out; rf_RemoveSlot follows later. Returns 1 when no enemy is left. Calling it twice for one
// enemy would count it twice.
s32 _BeatEnemy(s32 slot, s32 poison) {
  RfBattleBlock* bb = rf->bb;
  --bb->count;
  rf->pl->btlExp = exp_held(u64(rf->pl->btlExp) + bb->slot[slot].exp);
  reset_t();
  if (bb->count > 0) {
    rf_SetMessage(poison ? 15013 : 15012);
    return 0;
  }
  rf_SetMessage(poison ? 15013 : (bb->first >= 2 ? 15010 : 15011));
  return 1;
}

// Takes the blow's damage from the HP and picks the next phase: 15 when all are beaten, 10 or 11
// to remove one or several, otherwise the next action or the enemies.
void _EmemyDeathCheck() {
  RfBattleState* st = rfbtl;
  RfBattleBlock* bb = rf->bb;
  std::memset(st->beaten, 0, sizeof st->beaten);
  s32 local[2] = {0, 0};
  if (bb->spread == 1 || bb->spread == 2) {
    bool last = false;
    s32 n = 0, first = -1;
    // Copied first because _BeatEnemy lowers the count inside the loop. With five enemies, beating
    // slot 0 would otherwise cut slot 4 out of the walk.
    const s32 alive = bb->count;
    for (s32 s = 0; s < 8 && s < alive; ++s) {
      if (bb->slotDamage[s] < 1) continue;
      bb->slot[s].hp = hp_after(bb->slot[s].hp, bb->slotDamage[s]);
      if (bb->slot[s].hp <= 0) {
        mark_beaten(s, local);
        if (_BeatEnemy(s, 0)) last = true;
        if (first < 0) first = s;
        ++n;
      }
    }
    st->beatenNow = u8(n);
    if (last) st->phase = 15;
    else if (n == 0) to_next_action_or_enemies();
    else if (n == 1) bb->target = first, st->phase = 10;
    else rf_SetMessage(15014), st->phase = 11;
  } else {
    RfEnemySlot& t = bb->slot[bb->target];
    t.hp = hp_after(t.hp, bb->damage);
    if (t.hp > 0) {
      to_next_action_or_enemies();
    } else {
      mark_beaten(bb->target, local);
      st->phase = _BeatEnemy(bb->target, 0) ? 15 : 10;
    }
  }
  // Must come before any rf_RemoveSlot, which recomputes the group sizes compared here.
  fade_beaten_groups(local);
}

namespace {

// The player's side of the turn (phases 2-22): the command window, then the phase's step once the
// window is open.
void _Turn_Darivere() {
  RfBattleState* st = rfbtl;
  RfBattleBlock* bb = rf->bb;
  RfPlayerPara* p = rf->pl;
  const s32 ph = st->phase;
  // The window is drawn in each of the player's phases, and none of them advances until it is
  // open.
  if (!command_window()) return;
  switch (ph) {
    case 2: phase2(); break;
    case 3: {
      // 3 means an item to be aimed like a weapon, 2 an item already used, which costs an attack,
      // and 1 a return to the commands. Other values keep the menu up.
      s32 r = rf_ItemMenu(1);
      if (r == 3) p->weapon = p->btlItem, st->phase = 4;
      else if (r == 2) ++st->atkMade, reset_t(), st->phase = 21;
      else if (r == 1) rf_SetMessage(0), st->phase = 2;
      break;
    }
    case 4:
      if (target_window()) phase4();
      break;
    case 5:
      // Drawn only to keep the automatic choice in view for the 8 counts before the blow; its
      // return value is not needed.
      target_window();
      if (rf->timer[8] >= 8) {
        if (st->actCheck == 1) _SoundEffect_Weapon();
        rf->timer[1] = 0;
        ++st->atkMade;
        st->phase = 6;
      }
      break;
    case 6: phase6(); break;
    case 7: phase7(); break;
    case 8:
      if (waited(91)) reset_t(), st->phase = 9;
      break;
    case 9: _EmemyDeathCheck(); break;
    case 10:
    case 11:
      if (waited_auto(61)) {
        if (ph == 10) {
          rf_RemoveSlot(bb->target);
        } else {
          // Removed from the top down, since each removal shifts the later slots. With 1 and 3
          // beaten, taking 1 first would move 3 to 2.
          for (s32 s = 7; s >= 0; --s)
            if (st->beaten[s]) rf_RemoveSlot(s);
        }
        // Asked after the removals, because they may have changed the number of attacks allowed.
        to_next_action_or_enemies();
        reset_fades();
      }
      break;
    case 12: enemy_tick(); break;
    case 13:
      if (waited_auto(61)) {
        if (bb->count == 0) {
          // not needed
          st->tick = -99;
          reset_t();
          st->phase = 15;
          rf_SetMessage(bb->first >= 2 ? 15010 : 15011);
        } else {
          rf_RemoveSlot(bb->target);
          reset_fades();
          st->phase = 12;
        }
      }
      break;
    case 14:
      if (waited_auto(61)) st->phase = 23;
      break;
    case 15:
      if (waited(61)) {
        _battle_bgm_stop();
        rfPLAY_SE(41, 0);
        if (rf_ChkEventFlag(74)) p->btlExp = exp_held(p->btlExp + u64(p->btlExp) * 120 / 100);
        reset_t();
        rf_SetMessage(15020);
        p->exp = exp_held(u64(p->exp) + p->btlExp);
        // From level 98 on the EXP is held at the next threshold. At 98 that still meets the test
        // in phase 16, so level 99 can be reached.
        if (p->exp > p->nextExp && p->level >= 98) p->exp = p->nextExp;
        st->phase = 16;
      }
      break;
    case 16:
      // One level is gained on each pass through 16, 17 and 18, until the EXP is below the new
      // threshold or level 99 is reached.
      if (p->exp >= p->nextExp && p->level < 99) {
        if (waited(61)) {
          rfPLAY_SE(12, 0);
          ++p->level;
          const s32 L = p->level;
          // Row L - 1 holds the new level's values and row L the next threshold: reaching level 12
          // reads rows 11 and 12. Only the maximum HP changes here, not the current HP.
          p->maxHp = s16(rf_nExpHP_Data[L - 1][2]);
          p->str = s8(rf_nExpHP_Data[L - 1][3]);
          p->spd = s8(rf_nExpHP_Data[L - 1][4]);
          p->nextExp = u32(rf_nExpHP_Data[L < 100 ? L : 99][0]);
          rf_SetMessage(15000);
          reset_t();
          st->phase = 17;
        }
      } else {
        st->phase = 19;
      }
      break;
    case 17:
      if (waited(121)) rf_SetMessage(15001), reset_t(), st->phase = 18;
      break;
    case 18:
      if (waited(121)) st->phase = 16;
      break;
    case 19:
      if (waited(121)) {
        // Rolled once, as the phase moves on either way. Only a reward resets the timer; without
        // one, a full wait of 121 already satisfies the next phase.
        if (_GetItemFromEnemy() >= 1) {
          rf_SetMessage(15030);
          rfPLAY_SE(13, 0);
          reset_t();
        }
        st->phase = 20;
      }
      break;
    case 20:
      if (waited(61)) {
        // A scripted battle can name an event whose flags are set after the victory; a negative
        // number means none.
        if (st->scripted && st->afterEvent >= 0) {
          rf_SetEventNo(st->afterEvent);
          rf_EventAfterSetFlag();
        }
        rf_ClearMessage();
        rf->offX = rf->offY = 0;
        rf->grpOffX[0] = rf->grpOffX[1] = rf->grpOffY[0] = rf->grpOffY[1] = 0;
        rf->mode = 1;
        _battle_bgm_stop();
        // Replaces the stopped mark 3, which would keep _battle_bgm_play from starting the music
        // again.
        if (st->scripted) rf->music = -1;
      }
      break;
    case 21:
      // An item was used: the player's side goes on only if attacks are left, otherwise the
      // enemies' ailments follow.
      if (attacks_left()) {
        if (waited(61)) rf_SetMessage(20050), rf->timer[8] = 0, st->phase = 2;
      } else {
        st->tick = 0;
        st->phase = 12;
      }
      break;
    case 22:
      if (waited(61)) to_next_action_or_enemies();
      break;
    default: break;
  }
}

// Under AUTO, CIRCLE or CROSS hands the turn back to the player once the window has been up a while.
void cancel_auto() {
  RfBattleState* st = rfbtl;
  if (rf->timer[7] >= 31 && st->autoOn && (rf_pad_new() & (PAD_CIRCLE | PAD_CROSS))) {
    // Only the flag changes. A blow under way carries on from its present phase with the longer
    // manual waits.
    st->autoOn = 0;
    rfPLAY_SE(1, 0);
  }
}

}  // namespace

void rf_BattleMode() {
  RfBattleState* st = rfbtl;
  RfBattleBlock* bb = rf->bb;
  _battle_bgm_play();
  for (s32 s = 0; s < 8; ++s) {
    const RfEnemyAil& a = bb->ail[s];
    rfDBGD(0, s + 4, "[%2d][%2d][%2d][%s][%c%c%c]", s, bb->slot[s].kind, bb->slot[s].hp, bb->slot[s].acted ? "o" : "x",
           (a.bits & 1) ? 'D' : '-', (a.bits & 2) ? 'M' : '-', (a.bits & 4) ? 'S' : '-');
  }
  if (rf->explain) {
    if (rf_pad_new() & PAD_SELECT) rfPLAY_SE(1, 0), rf->explain = 0;
    // Runs ahead of the phase code, which reads the pad later in this same call.
    rf_pad_drop();
  } else if (rf_pad_new() & PAD_SELECT) {
    rfPLAY_SE(1, 0);
    rf->explain = 1;
  }
  // The phase at entry picks one branch, so a phase set during this call is first handled on the
  // next one.
  const s32 ph = st->phase;
  if (ph == 0) {
    // Zeroing timer[10] starts the command window's opening from the beginning.
    if (T() >= 61 || (rf_pad_new() & PAD_CIRCLE)) rf->timer[10] = 0, st->phase = 2;
  } else if (ph == 1) {
    // After an ambush the enemies act first, and the player's phases come only after their round.
    if (T() >= 61 || (rf_pad_new() & PAD_CIRCLE)) st->phase = 23;
  } else if (ph == 29) {
    if ((rf_pad_new() & PAD_CIRCLE) || T() >= 181) {
      rf_ClearMessage();
      rf->offX = rf->offY = 0;
      rf->grpOffX[0] = rf->grpOffX[1] = rf->grpOffY[0] = rf->grpOffY[1] = 0;
      rf->mode = 1;
      _battle_bgm_stop();
    }
  } else if (ph >= 2 && ph <= 22) {
    _Turn_Darivere();
    cancel_auto();
  } else if (ph >= 23 && ph <= 28) {
    _Turn_Enemy();
    cancel_auto();
  }
  _AtkEffIndicate(0);
}

// Advances the group fades and draws one picture for each group, not for each enemy. Set-up leaves
// the fades at 0, so the enemies appear gradually: steps of 4 take 64 calls to reach 256.
void rf_EnemyDraw() {
  RfBattleBlock* bb = rf->bb;
  _AtkEffIndicate(1);
  for (s32 g = 0; g < 2; ++g) {
    if (bb->fadeOut[g]) bb->fade[g] = bb->fade[g] - 4 < 0 ? 0 : bb->fade[g] - 4;
    else bb->fade[g] = bb->fade[g] + 4 > 256 ? 256 : bb->fade[g] + 4;
  }
  auto draw = [&](s32 g, s32 kind, s32 x, s32 y, s32 w, s32 h) {
    const s32 slot = 50 + kind, lv = bb->fade[g];
    x += rf->grpOffX[g] + rf->offX;
    y += rf->grpOffY[g] + rf->offY;
    // The blink through grpShown applies only at full level; a group that is still fading is drawn
    // blended, and one at level 0 is not drawn.
    if (lv >= 256 && rf->grpShown[g]) rf_BltRect(slot, x, y, 0, 0, w, h);
    else if (lv > 0 && lv < 256) rf_BltRectEff33(slot, x, y, 0, 0, w, h, lv);
  };
  // With no enemy left the drawing goes on until both fades reach 0. The last slot is still filled
  // then, as the victory phases do not remove it.
  if (bb->count <= 0 && bb->fade[0] == 0 && bb->fade[1] == 0) return;
  const s32 k0 = bb->slot[0].kind;
  if (bb->groups >= 2) {
    draw(0, k0, 8, 28, 56, 107);
    draw(1, bb->slot[bb->second].kind, 72, 28, 56, 107);
  } else {
    if (rf_enm_s8(k0, 33) == 2) draw(0, k0, 16, 24, 107, 107);
    else draw(0, k0, 40, 28, 56, 107);
    // Once the second group is gone the cursor must return to 0, or the next choice would point at
    // an empty group.
    rf->tgtCursor = 0;
  }
}
