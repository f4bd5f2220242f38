// What a battle shows and plays around an attack: the weapon effect over the hit group, the shaking
// sound-word letterings, the use of the weapon in use, and the battle music.
#include "core/h_snd.h"
#include "minigame/rf_work.h"

namespace {

// Keeps two overlays in the shared battle state, one for the player's weapon and one for an
// enemy's blow, and advances them by draw calls. _SoundEffect_Weapon pays for the player's attack,
// plays its sound and picks the effect kind; _AtkEffSetting turns a kind and a slot into positions
// and a lettering; _AtkEffIndicate draws the current step and switches each overlay off when it
// has played through. A position or step of -1 means that nothing is to be drawn. The battle music
// is guarded by rf->music, so repeated calls request it once.
struct Step {
  u16 cell, frames;
};
// Only the first `steps` entries of s count. Each gives a cell of _texrc and the number of draws
// it stays up: _rfEff_Thunder lasts 1 + 1 + 2 + 2 = 6 draws.
struct Anim {
  u16 steps, loop;
  Step s[11];
};
const Anim _rfEff_Fire = {11, 0, {{0, 3}, {1, 3}, {2, 3}, {3, 3}, {4, 3}, {3, 3}, {4, 3}, {3, 3}, {2, 3}, {1, 3}, {0, 3}}};
const Anim _rfEff_Thunder = {4, 0, {{5, 1}, {6, 1}, {7, 2}, {8, 2}}};
const Anim _rfEff_Gun = {4, 0, {{9, 2}, {10, 2}, {11, 2}, {12, 2}}};
const Anim _rfEff_Water = {11, 0, {{14, 3}, {15, 3}, {16, 3}, {17, 3}, {18, 3}, {17, 3}, {18, 3}, {17, 3}, {16, 3}, {15, 3}, {14, 3}}};
const Anim _rfEff_Whip = {5, 0, {{19, 3}, {20, 3}, {21, 3}, {22, 3}, {23, 3}}};
const Anim _rfEff_Explosion = {8, 0, {{24, 3}, {25, 3}, {26, 3}, {27, 3}, {28, 3}, {29, 3}, {30, 3}, {31, 3}}};
const Anim _rfEff_Impact = {3, 0, {{32, 3}, {33, 3}, {34, 3}}};
// Indexed by effKind, so the order must match the kinds that _SoundEffect_Weapon assigns.
const Anim* const _EffTbl[7] = {&_rfEff_Fire, &_rfEff_Thunder, &_rfEff_Gun, &_rfEff_Water, &_rfEff_Whip, &_rfEff_Explosion, &_rfEff_Impact};

// The top left corner of each 64 by 64 effect cell in the texture.
s16 _texrc[35][2];
bool texrc_built;
void build_texrc() {
  if (texrc_built) return;
  for (s32 i = 0; i < 5; ++i) _texrc[i][0] = s16(64 * i), _texrc[i][1] = 0;
  for (s32 i = 0; i < 8; ++i) _texrc[5 + i][0] = s16(64 * i), _texrc[5 + i][1] = 64;
  _texrc[13][0] = _texrc[13][1] = 0;
  for (s32 i = 0; i < 5; ++i) _texrc[14 + i][0] = s16(64 * i), _texrc[14 + i][1] = 128;
  for (s32 i = 0; i < 5; ++i) _texrc[19 + i][0] = s16(64 * i), _texrc[19 + i][1] = 192;
  for (s32 i = 0; i < 8; ++i) _texrc[24 + i][0] = s16(64 * i), _texrc[24 + i][1] = 256;
  // These three cells share the row at y 128 with cells 14 to 18, which end at x 320.
  for (s32 i = 0; i < 3; ++i) _texrc[32 + i][0] = s16(320 + 64 * i), _texrc[32 + i][1] = 128;
  texrc_built = true;
}

// Each step gives a source corner and its draws. The corners differ by a few pixels, which makes
// the lettering shake; three one-draw steps repeated 6 times last 18 draws.
struct Str {
  u16 steps, repeat;
  u16 s[3][3];  // x, y, frames
};
// Two entries for each effect kind: the even one is the lettering over a single group, the odd one
// the wider lettering for a blow on everyone.
const Str _EffstrTbl[14] = {
    {3, 6, {{8, 90, 1}, {8, 88, 1}, {8, 88, 1}}},       {3, 6, {{80, 88, 2}, {78, 90, 2}, {82, 90, 2}}},
    {3, 6, {{8, 168, 1}, {8, 170, 1}, {8, 166, 1}}},    {3, 6, {{82, 170, 2}, {80, 172, 2}, {84, 172, 2}}},
    {3, 6, {{4, 48, 1}, {4, 50, 1}, {4, 46, 1}}},       {3, 6, {{80, 48, 2}, {78, 50, 2}, {80, 50, 2}}},
    {3, 6, {{8, 130, 1}, {8, 132, 1}, {8, 128, 1}}},    {3, 6, {{82, 128, 2}, {80, 130, 2}, {84, 130, 2}}},
    {3, 6, {{8, 8, 1}, {8, 10, 1}, {8, 6, 1}}},         {3, 6, {{82, 6, 2}, {80, 8, 2}, {84, 10, 2}}},
    {3, 6, {{8, 208, 1}, {8, 210, 1}, {8, 206, 1}}},    {3, 6, {{82, 208, 2}, {80, 210, 2}, {84, 210, 2}}},
    {3, 6, {{8, 248, 1}, {8, 250, 1}, {8, 246, 1}}},    {3, 6, {{82, 250, 2}, {80, 252, 2}, {84, 252, 2}}},
};
// Kinds from 10 up use the right column, and the last digit picks the row: kind 12 reads x 288, y
// 86. A negative kind reads as 0.
Str enemy_str(s32 kind) {
  static const u16 kB[10] = {6, 48, 86, 128, 168, 208, 248, 288, 328, 368};
  u16 x = kind >= 10 ? 288 : 216, b = kB[(kind < 0 ? 0 : kind) % 10];
  return Str{3, 6, {{x, b, 2}, {x, u16(b + 2), 2}, {x, u16(b - 2), 2}}};
}

}  // namespace

void _AtkEffClear() {
  RfBattleState* st = rfbtl;
  st->effOn = st->enmStrOn = 0;
  st->effX[0] = st->effX[1] = st->effY[0] = st->effY[1] = -1;
  st->strX = st->enmStrX = -1;
  st->strStep = -1;
}

// For a player's blow, slot is the target, or -1 for all enemies. For an enemy's blow, slot is the
// attacker and only its lettering is set; kind is not used.
void _AtkEffSetting(s32 slot, s32 kind, s32 enemy) {
  RfBattleState* st = rfbtl;
  RfBattleBlock* bb = rf->bb;
  // With a single group second is -1, and each slot counts as the first group.
  const bool inFirst = bb->second < 0 || slot < bb->second;
  if (enemy) {
    st->enmStrOn = 1;
    st->enmStrX = bb->groups <= 1 ? 37 : inFirst ? 6 : 73;
    st->enmStrY = 14;
    st->enmStrKind = slot >= 0 && slot < 8 ? bb->slot[slot].kind : 0;
    st->enmStrTimer = st->enmStrStep = st->enmStrRepeat = 0;
    st->enmStrWTimer = 0;
    return;
  }
  st->effOn = 1;
  st->effX[1] = st->effY[1] = -1;
  st->strTable = 2 * kind;
  const bool boss = rf_enm_s8(bb->slot[0].kind, 33) == 2;
  if (bb->groups <= 1) {
    st->effX[0] = boss ? 37 : 36;
    st->effY[0] = boss ? 45 : 49;
  } else if (slot == -1) {
    st->effX[0] = 68, st->effY[0] = 49, st->effX[1] = 4, st->effY[1] = 49;
  } else if (inFirst) {
    st->effX[0] = 4, st->effY[0] = 49;
  } else {
    st->effX[0] = 68, st->effY[0] = 49;
  }
  if (slot == -1) {
    st->strX = 5, st->strY = 64, st->strW = 128, st->strH = 32;
    st->strTable = 2 * kind + 1;
  } else if (bb->groups <= 1) {
    st->strX = 37, st->strY = 64, st->strW = 64, st->strH = 32;
  } else if (inFirst) {
    st->strX = 6, st->strY = 64, st->strW = 64, st->strH = 32;
  } else {
    st->strX = 73, st->strY = 64, st->strW = 64, st->strH = 32;
  }
  s32 dy = kind == 1 ? -20 : ((kind == 0 || kind == 3) && boss) ? 20 : 0;
  // Only positions in use are shifted, so the -1 of an idle second position keeps its meaning.
  for (s32 i = 0; i < 2; ++i)
    if (st->effY[i] >= 0) st->effY[i] += dy;
  st->effKind = kind;
  st->effTimer = st->effStep = 0;
  st->strWTimer = st->strTimer = st->strStep = st->strRepeat = 0;
}

// Draws first and advances afterwards, so timing runs in calls, and each step gets its full count
// of draws.
void _AtkEffIndicate(s32 enemy) {
  RfBattleState* st = rfbtl;
  const s32 gx = rf->grpOffX[0], gy = rf->grpOffY[0];
  if (enemy) {
    if (!st->enmStrOn) return;
    Str t = enemy_str(st->enmStrKind);
    const auto& s = t.s[st->enmStrStep % 3];
    // The lettering is wiped in from the left over 12 draws: nothing on the first, 16 pixels on
    // the fourth, all 64 from the thirteenth.
    s32 w = st->enmStrWTimer < 12 ? 64 * st->enmStrWTimer / 12 : 64;
    if (w > 0) rf_BltRect(6, st->enmStrX + gx + rf->offX, st->enmStrY + gy + rf->offY, s[0], s[1], w, 32);
    ++st->enmStrWTimer;
    if (++st->enmStrTimer >= s[2]) {
      st->enmStrTimer = 0;
      if (++st->enmStrStep >= t.steps) {
        st->enmStrStep = 0;
        if (++st->enmStrRepeat >= t.repeat) {
          st->enmStrOn = 0;
          st->enmStrX = -1;
        }
      }
    }
    return;
  }
  build_texrc();
  if (st->effOn && st->effKind >= 0 && st->effKind < 7) {
    const Anim* a = _EffTbl[st->effKind];
    const Step& s = a->s[st->effStep];
    for (s32 i = 0; i < 2; ++i)
      if (st->effX[i] >= 0)
        rf_BltRect(7, st->effX[i] + gx + rf->offX, st->effY[i] + gy + rf->offY, _texrc[s.cell][0], _texrc[s.cell][1], 64, 64);
    if (++st->effTimer >= s.frames) {
      st->effTimer = 0;
      if (++st->effStep >= a->steps) {
        if (a->loop) {
          st->effStep = 0;
        } else {
          st->effOn = 0;
          st->effStep = 0;
          st->effX[0] = st->effX[1] = -1;
        }
      }
    }
  }
  // The lettering runs on its own counters and may outlast the picture: for kind 1 it takes 18
  // draws against the effect's 6.
  if (st->strStep >= 0 && st->strTable >= 0 && st->strTable < 14) {
    const Str& t = _EffstrTbl[st->strTable];
    const auto& s = t.s[st->strStep];
    s32 w = st->strWTimer < 10 ? st->strW * st->strWTimer / 10 : st->strW;
    if (w > 0) rf_BltRect(6, st->strX + gx + rf->offX, st->strY + gy + rf->offY, s[0], s[1], w, st->strH);
    ++st->strWTimer;
    if (++st->strTimer >= s[2]) {
      st->strTimer = 0;
      if (++st->strStep >= t.steps) {
        if (++st->strRepeat < t.repeat) {
          st->strStep = 0;
        } else {
          st->strStep = -1;
          st->strX = -1;
        }
      }
    }
  }
}

// Must run once for each attack, since it also uses up the item or the ammunition.
void _SoundEffect_Weapon() {
  RfPlayerPara* p = rf->pl;
  const s32 W = p->weapon;
  if (rf_itm_s8(W, 35) == 2 && rf_itm_s8(W, 34) == 0 && W != 0) rf_itm_set_count(W, rf_itm_count(W) - 1);
  const s8 se = rf_itm_s8(W, 98);
  if (se >= 0) rfPLAY_SE(se, 0);
  // Byte 40 equal to 2 marks a weapon that strikes both groups, which _AtkEffSetting expects as
  // slot -1.
  const s32 target = rf_itm_s8(W, 40) == 2 ? -1 : rf->bb->target;
  s32 kind = -1;
  if (W == 0) {
    kind = 6;
  } else if (W == p->equip[1] && rf_itm_s8(W, 35) == 1) {
    // The gun spends one of item 84, the count shown beside it in the command window.
    rf_itm_set_count(84, rf_itm_count(84) - 1);
    kind = 2;
  } else {
    switch (rf_itm_s8(W, 38)) {
      case 0: case 5: kind = 4; break;
      case 1: kind = 0; break;
      case 2: kind = 1; break;
      case 3: kind = 2; break;
      case 4: kind = 3; break;
      case 6: kind = 5; break;
      case 7: kind = 6; break;
      default: break;
    }
  }
  // An effect byte without a case leaves kind at -1: the attack then has its sound but no picture.
  if (kind >= 0) _AtkEffSetting(target, kind, 0);
}

void _battle_bgm_play() {
  // 2 means playing and 3 means stopped at the battle's end. The 3 matters because rf_BattleMode
  // calls this on each pass, also after the victory has stopped the music.
  if (rf->music != 2 && rf->music != 3) {
    ReqBgm(59);
    rf->music = 2;
  }
}
void _battle_bgm_stop() {
  if (rf->music == 2) {
    StopBgm();
    rf->music = 3;
  }
}
