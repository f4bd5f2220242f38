// The battle's master tables: enemies and their attacks, traps, attribute conversion, status
// colours, voices and the buddies' skill values.
#pragma once
#include "platform/types.h"

constexpr s32 ENEMY_TBL_ROWS = 108;
constexpr s32 ENEMY_ATK_TBL_ROWS = 108;
constexpr s32 ENEMY_ATK_LIST = 3;
constexpr s32 ENEMY_DROP_LIST = 5;
// Rows of the trap kinds' attackers, then the burner, the two poisons and the steam.
constexpr s32 ENEMY_ROW_TRAP = 88;
constexpr s32 ENEMY_ROW_BURNER = 104;
constexpr s32 ENEMY_ROW_POISON = 105;
constexpr s32 ENEMY_ROW_POISON2 = 106;
constexpr s32 ENEMY_ROW_STEAM = 107;

struct EnemyTblRow {
  s16 baseAp;
  s32 maxHp;
  s32 whpMax;               // weak-point maximum HP
  s16 atk[ENEMY_ATK_LIST];  // rows of EnemyAtkTbl; -1 ends the list
  s16 atkRate[ENEMY_ATK_LIST];  // percent chance of each attack slot; the last one is 100
  s16 defClass;             // row of AtkDefConvTbl
  u16 drop[ENEMY_DROP_LIST];  // drop items, 0xFFFF none; the first none ends the list
  s16 dropRate[ENEMY_DROP_LIST];
  s16 type;                 // enemy class 0..7
  s16 exp;
  s16 size;                 // side of the body's square of cells: 1 or 3
  u32 resist;               // bad-status resistance mask
  f32 shadowScale;
};

struct EnemyAtkTblRow {
  u16 apCost;
  s16 area[3];     // shape, first and last distance of the attack's area
  s16 evasion;     // 0 lets buddy 3 evade it
  s16 dmgRate;     // percent
  u32 badStatus;   // one bit or 0
  s16 knockBack;   // cells
  s16 projectile;  // 0 melee, 1 projectile
  s16 shotEffect;  // row of shot_efc_tbl, -1 none
  s16 atkEffect;   // -1 none
  s16 hitSound;    // -1 none
  // What the combat rules weigh: its attribute, power and the status chance in percent.
  s16 attr;
  s16 power;
  s16 chance;
};

// The enemies' shots: the projectile's effect (-1 none), how it faces (0 along its velocity laid flat,
// 1 along its whole velocity) and its line of shot_line_data.
constexpr s32 SHOT_EFC_ROWS = 3;
struct ShotEfcRow {
  s16 effect;
  s16 dirMode;
  s16 line;
};
extern const ShotEfcRow shot_efc_tbl[SHOT_EFC_ROWS];
// A shot's line: its solver (0 by speed, 1 by elevation) and eight values, the first the gravity; the
// enemy's projectile speed index picks one of the eight as the solver's speed or elevation.
constexpr s32 SHOT_LINE_ROWS = 3;
struct ShotLineRow {
  s16 solver;
  f32 value[8];
};
extern const ShotLineRow shot_line_data[SHOT_LINE_ROWS];

constexpr s32 TRAP_TBL_ROWS = 16;
struct TrapTblRow {
  u16 trapClass;  // 0..3
  u16 enemyRow;   // the trap's attacker in EnemyTbl
};

constexpr s32 ATK_DEF_CLASSES = 7;
constexpr s32 ATK_ATTRIBUTES = 10;
constexpr s32 ENEMY_STAT_COLORS = 19;
constexpr s32 ENEMY_VOICE_TYPES = 88;
constexpr s32 BUDDY_IDS = 27;
constexpr s32 SKILL_ACTIVE_ROWS = 27;
constexpr s32 SKILL_LEVELS = 8;

struct SkillActiveRow {
  u8 type;  // 0, 1, 2, 7 area attacks; 3 heal; 4 rate bonus; 5 mystery stone; 6 AP drain
  u8 attr;
  u32 badStatus;
  u16 damage[SKILL_LEVELS];
  u8 knockBack[SKILL_LEVELS];
  u8 statusChance[SKILL_LEVELS];
  u8 minRate[SKILL_LEVELS];  // minimum damage, or a rate
  s8 quest[2];
  u8 shape[SKILL_LEVELS];
  u8 distance[SKILL_LEVELS];
  u8 percent[SKILL_LEVELS];
  s16 effect[SKILL_LEVELS];
  s16 sound[3];
  s16 effect2;  // -1 none
};

extern const EnemyTblRow* const EnemyTbl;
extern const EnemyAtkTblRow* const EnemyAtkTbl;
extern const TrapTblRow TrapTbl[TRAP_TBL_ROWS];
extern const s16 AtkDefConvTbl[ATK_DEF_CLASSES][ATK_ATTRIBUTES];
extern const u32 EnemyStatColor[ENEMY_STAT_COLORS];
extern const u16 (&EnemyVoiceTbl)[ENEMY_VOICE_TYPES][8];
extern const s16 g_buddy_damage_voice[BUDDY_IDS];
extern const SkillActiveRow (&g_skill_active_tbl)[SKILL_ACTIVE_ROWS];

// Passive skill values by level.
extern const u8 g_skill_passive_shiraki_rate_tbl[SKILL_LEVELS];
extern const u8 g_skill_passive_zoruzuvo_rate_tbl[SKILL_LEVELS];
extern const u8 g_skill_passive_sudou_rate_tbl[SKILL_LEVELS];
extern const u8 g_skill_passive_toto_rate_tbl[SKILL_LEVELS];
extern const u8 g_skill_passive_kandori_rate_tbl[SKILL_LEVELS];
extern const u8 g_skill_passive_nanase_rate_tbl[SKILL_LEVELS];
extern const u8 g_skill_passive_amon_rate_tbl[SKILL_LEVELS];
extern const u8 g_skill_passive_izawa_rate_tbl[SKILL_LEVELS];
extern const u8 g_skill_passive_zudi_knock_tbl[SKILL_LEVELS];
extern const u8 g_skill_passive_zoruzuvo2_rate_tbl[SKILL_LEVELS];
extern const u16 g_skill_passive_yachiho_rate_tbl[SKILL_LEVELS];
extern const u16 g_skill_passive_yachiho_power_tbl[SKILL_LEVELS];
extern const u16 g_skill_passive_izawa_power_tbl[SKILL_LEVELS];
extern const u16 g_skill_passive_zudi_power_tbl[SKILL_LEVELS];
extern const u16 g_skill_passive_kurozuka_rate_tbl[SKILL_LEVELS];
extern const u16 g_skill_passive_amuro_subrate_tbl[SKILL_LEVELS];
extern const u16 g_skill_passive_toride_rate_tbl[SKILL_LEVELS];
extern const u16 g_skill_passive_toride_subrate_tbl[SKILL_LEVELS];
