// SAMPLE CONTENT: the battle's master tables, generated here in one place. They keep every count
// and rule the system states: 108 enemy rows with kind 0 the sample enemy of one cell and large
// bodies of three by three cells among the ordinary kinds, rows 88-103 the trap kinds' attackers and
// 104-107 the burner, the poisons and the steam; the passive values by level are the system's own.
#include "state/st_btltbl.h"

namespace {

struct Tables {
  EnemyTblRow enemy[ENEMY_TBL_ROWS];
  EnemyAtkTblRow atk[ENEMY_ATK_TBL_ROWS];
};

Tables build() {
  static const u32 kBits[18] = {0x1,   0x2,   0x4,    0x8,     0x10,    0x20,    0x40,    0x80,    0x100,
                                0x200, 0x400, 0x800,  0x1000,  0x2000,  0x10000, 0x20000, 0x40000, 0x80000};
  Tables t{};
  for (int k = 0; k < ENEMY_TBL_ROWS; ++k) {
    EnemyTblRow& e = t.enemy[k];
    e.atk[0] = s16(k);
    e.atk[1] = s16((k + 1) % ENEMY_ATK_TBL_ROWS);
    e.atk[2] = -1;
    e.atkRate[0] = s16(40 + (k % 4) * 10), e.atkRate[1] = 100, e.atkRate[2] = 0;
    e.type = s16(k % 8);
    e.baseAp = s16(60 + (k % 5) * 10);
    // Kind 0 is the sample enemy of one cell; every seventh kind from 3 on, below the trap
    // attackers, is a large body of three by three cells.
    e.size = s16(k < ENEMY_ROW_TRAP && k % 7 == 3 ? 3 : 1);
    e.resist = k % 3 == 0 ? 0x3u : 0;
    e.maxHp = 40 + 17 * k;
    e.whpMax = 10 + 4 * k;
    // What the PDA learns of an enemy: every seventh kind drops nothing, the others one to five items.
    for (int d = 0; d < ENEMY_DROP_LIST; ++d) {
      e.drop[d] = k % 7 != 0 && d <= k % 5 ? u16(150 + (k * 5 + d * 37) % 250) : u16(0xFFFF);
      e.dropRate[d] = e.drop[d] == 0xFFFF ? 0 : s16(40 - d * 8);
    }
    e.defClass = s16(k % 7);
    e.exp = s16(5 + 3 * k);
    e.shadowScale = e.size == 3 ? 3.0f : 1.0f;
  }
  for (int i = 0; i < ENEMY_ATK_TBL_ROWS; ++i) {
    EnemyAtkTblRow& a = t.atk[i];
    a.attr = s16(i % 10);
    a.power = s16(10 + i);
    a.badStatus = i % 3 == 0 ? kBits[(i / 3) % 18] : 0;
    a.chance = s16(20 + i % 40);
    a.apCost = u16(20 + (i % 4) * 5);
    // Melee attacks reach the cell in front; every fourth attack is a shot of shape 0 to range 4.
    const bool shot = i % 4 == 2;
    a.area[0] = s16(shot ? 0 : 1), a.area[1] = 1, a.area[2] = s16(shot ? 4 : 1);
    a.evasion = s16(i % 5 == 0 ? 1 : 0);
    a.dmgRate = s16(80 + (i % 6) * 10);
    a.knockBack = s16(i % 6 == 1 ? 1 : 0);
    a.projectile = s16(shot ? 1 : 0);
    a.shotEffect = s16(shot ? i % 3 : -1);
    a.atkEffect = s16(i % 2 == 0 ? 100 + i % 20 : -1);
    a.hitSound = s16(i % 3 == 1 ? 600 + i % 10 : -1);
  }
  // The sample enemy's two attacks and the first trap kind's strike are light: a new hero's HP
  // lasts a few turns of them, time enough to win the sample battle with the lent gun.
  t.atk[t.enemy[0].atk[0]].dmgRate = 12;
  t.atk[t.enemy[0].atk[1]].dmgRate = 16;
  t.atk[t.enemy[ENEMY_ROW_TRAP].atk[0]].dmgRate = 12;
  return t;
}

const Tables g_tables = build();

}  // namespace

const EnemyTblRow* const EnemyTbl = g_tables.enemy;
const EnemyAtkTblRow* const EnemyAtkTbl = g_tables.atk;

// Shots: the first and last leave a ring behind them (the enemy's attack effect), the second none.
const ShotEfcRow shot_efc_tbl[SHOT_EFC_ROWS] = {{100, 0, 0}, {-1, 1, 1}, {100, 1, 2}};
const ShotLineRow shot_line_data[SHOT_LINE_ROWS] = {
    {0, {9.8f, 12.0f, 16.0f, 20.0f, 24.0f, 28.0f, 32.0f, 36.0f}},
    {1, {9.8f, 20.0f, 30.0f, 35.0f, 40.0f, 45.0f, 50.0f, 55.0f}},
    {0, {4.9f, 8.0f, 10.0f, 12.0f, 14.0f, 16.0f, 18.0f, 20.0f}},
};

// Each trap kind's class (0 spikes, 1 darts, 2 the pit, 3 the blade) and its attacker's row.
const TrapTblRow TrapTbl[TRAP_TBL_ROWS] = {
    {0, 88}, {1, 89}, {2, 90},  {3, 91},  {0, 92},  {1, 93},  {2, 94},  {3, 95},
    {0, 96}, {1, 97}, {2, 98}, {3, 99}, {0, 100}, {1, 101}, {2, 102}, {3, 103},
};

// Damage percentages by defence class (rows) and attribute (columns); class 0 takes everything
// as it comes.
const s16 AtkDefConvTbl[ATK_DEF_CLASSES][ATK_ATTRIBUTES] = {
    {100, 100, 100, 100, 100, 100, 100, 100, 100, 100},
    {100, 150, 50, 100, 100, 100, 75, 100, 125, 100},
    {75, 50, 150, 100, 100, 100, 100, 125, 100, 100},
    {100, 100, 100, 50, 150, 100, 100, 100, 75, 125},
    {125, 100, 100, 150, 50, 100, 100, 75, 100, 100},
    {100, 100, 100, 100, 100, 50, 150, 100, 100, 75},
    {50, 75, 75, 75, 75, 75, 75, 200, 75, 0},
};

const u32 EnemyStatColor[ENEMY_STAT_COLORS] = {
    0xFF60FF60u, 0xFF40C0FFu, 0xFFFFFF40u, 0xFFC080FFu, 0xFF8080FFu, 0xFF404040u, 0xFFFF8040u,
    0xFFFFC0C0u, 0xFF40FF40u, 0xFFC0C0C0u, 0xFF8040FFu, 0xFF4080FFu, 0xFFFF4040u, 0xFF804040u,
    0xFFFFFFC0u, 0xFFC0FFFFu, 0xFFFFC0FFu, 0xFF80FF80u, 0xFF8080C0u,
};

namespace {

struct Voices {
  u16 row[ENEMY_VOICE_TYPES][8];
};
Voices voices() {
  Voices v{};
  // Turn, turn, two unused, damage, damage, weak point, weak point: from the enemy voice bank.
  for (int t = 0; t < ENEMY_VOICE_TYPES; ++t)
    for (int i = 0; i < 8; ++i) v.row[t][i] = u16(2400 + (t % 22) * 8 + i);
  return v;
}
const Voices g_voices = voices();

}  // namespace

const u16 (&EnemyVoiceTbl)[ENEMY_VOICE_TYPES][8] = g_voices.row;

const s16 g_buddy_damage_voice[BUDDY_IDS] = {-1,   1601, 1602, 1603, 1604, 1605, 1606, 1607, 1608,
                                             1609, 1610, 1611, 1612, 1613, 1614, 1615, 1616, 1617,
                                             1618, 1619, 1620, 1621, 1622, 1623, 1624, 1625, 1626};

const u8 g_skill_passive_shiraki_rate_tbl[SKILL_LEVELS] = {60, 62, 64, 66, 68, 70, 72, 75};
const u8 g_skill_passive_zoruzuvo_rate_tbl[SKILL_LEVELS] = {15, 16, 17, 18, 19, 20, 21, 22};
const u8 g_skill_passive_sudou_rate_tbl[SKILL_LEVELS] = {10, 14, 18, 22, 26, 30, 34, 38};
const u8 g_skill_passive_toto_rate_tbl[SKILL_LEVELS] = {3, 6, 9, 12, 15, 18, 21, 24};
const u8 g_skill_passive_kandori_rate_tbl[SKILL_LEVELS] = {40, 45, 50, 55, 60, 65, 70, 75};
const u8 g_skill_passive_nanase_rate_tbl[SKILL_LEVELS] = {10, 12, 14, 16, 18, 20, 22, 24};
const u8 g_skill_passive_amon_rate_tbl[SKILL_LEVELS] = {40, 42, 44, 46, 48, 50, 52, 55};
const u8 g_skill_passive_izawa_rate_tbl[SKILL_LEVELS] = {46, 50, 54, 58, 62, 66, 70, 75};
const u8 g_skill_passive_zudi_knock_tbl[SKILL_LEVELS] = {2, 2, 2, 2, 3, 3, 3, 4};
const u8 g_skill_passive_zoruzuvo2_rate_tbl[SKILL_LEVELS] = {55, 56, 57, 58, 59, 60, 61, 62};
const u16 g_skill_passive_yachiho_rate_tbl[SKILL_LEVELS] = {24, 26, 28, 30, 32, 34, 36, 38};
const u16 g_skill_passive_yachiho_power_tbl[SKILL_LEVELS] = {50, 100, 150, 200, 250, 300, 350, 400};
const u16 g_skill_passive_izawa_power_tbl[SKILL_LEVELS] = {200, 320, 440, 560, 680, 800, 920, 1040};
const u16 g_skill_passive_zudi_power_tbl[SKILL_LEVELS] = {50, 60, 70, 80, 90, 100, 110, 120};
const u16 g_skill_passive_kurozuka_rate_tbl[SKILL_LEVELS] = {10, 20, 30, 40, 50, 60, 70, 80};
const u16 g_skill_passive_amuro_subrate_tbl[SKILL_LEVELS] = {20, 24, 28, 32, 36, 40, 44, 48};
const u16 g_skill_passive_toride_rate_tbl[SKILL_LEVELS] = {65, 70, 75, 80, 85, 90, 95, 100};
const u16 g_skill_passive_toride_subrate_tbl[SKILL_LEVELS] = {30, 35, 40, 45, 50, 55, 60, 65};

namespace {

struct ActiveRows {
  SkillActiveRow row[SKILL_ACTIVE_ROWS];
};
ActiveRows active_rows() {
  ActiveRows r{};
  for (int b = 0; b < SKILL_ACTIVE_ROWS; ++b) {
    SkillActiveRow& s = r.row[b];
    // The buddies whose skills are not attacks; every other buddy's skill is an attack of type 0.
    s.type = b == 1 ? 3 : b == 2 ? 4 : b == 4 ? 1 : b == 7 ? 5 : b == 9 ? 2 : b == 12 ? 6 : b == 19 ? 7 : 0;
    s.attr = u8(b % 10);
    s.badStatus = b % 5 == 3 ? 0x40u : 0;
    for (int l = 0; l < SKILL_LEVELS; ++l) {
      s.damage[l] = u16(40 + 20 * l + 5 * (b % 4));
      s.knockBack[l] = u8(b % 6 == 0 ? 1 + l / 4 : 0);
      s.statusChance[l] = u8(s.badStatus ? 30 + 5 * l : 0);
      s.minRate[l] = u8(s.type == 7 ? 20 + 10 * l : 10 + 2 * l);
      s.shape[l] = u8(b % 6);
      s.distance[l] = u8(2 + l / 2);
      s.percent[l] = 0;
      s.effect[l] = s16(200 + b);
    }
    s.quest[0] = s8(b % 4), s.quest[1] = s8(-1);
    for (int i = 0; i < 3; ++i) s.sound[i] = s16(700 + b * 3 + i);
    s.effect2 = b % 3 == 0 ? s16(230 + b) : s16(-1);
  }
  // The values the system gives: the heal's percent, the aroma's rates and the AP drain's percent.
  static const u8 heal[SKILL_LEVELS] = {30, 40, 50, 60, 70, 80, 90, 100};
  static const u8 aroma[SKILL_LEVELS] = {15, 17, 19, 21, 23, 25, 27, 30};
  static const u8 drain[SKILL_LEVELS] = {10, 12, 14, 16, 18, 20, 22, 25};
  for (int l = 0; l < SKILL_LEVELS; ++l) {
    r.row[1].percent[l] = heal[l];
    r.row[2].minRate[l] = aroma[l];
    r.row[12].percent[l] = drain[l];
  }
  return r;
}
const ActiveRows g_active = active_rows();

}  // namespace

const SkillActiveRow (&g_skill_active_tbl)[SKILL_ACTIVE_ROWS] = g_active.row;
