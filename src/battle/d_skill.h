// Buddy skill objects (D_SKILL): one firing of a buddy's skill, its presentation (sounds, the name
// banner, the command-icon flash, effects, the hero's dodge) and its game effect (damage, healing, AP,
// statuses). The buddy controller creates, loads, queues, steps and releases them.
#pragma once
#include "platform/types.h"

struct EffStkHandle;

enum : u32 {
  SKILL_LOADING = 0x1,
  SKILL_RUNNING = 0x2,
  SKILL_SIGNAL = 0x4,   // the effect's signal arrived
  SKILL_APPLIED = 0x8,  // the game effect has been applied
  SKILL_WAIT_SE = 0x20, // waiting for the opening sound
};
enum : s32 { SKILL_ACTIVE = 0, SKILL_PASSIVE = 1, SKILL_AP_DRAIN = 2, SKILL_STONE = 3 };

struct D_SKILL {
  u32 flags;
  s32 step;          // presentation 0: 0 waiting to start, 1 effect playing, 2 waiting for the rest
  s32 kind;
  s32 id;            // buddy 1-26 (12 for the AP drain), the outcome row 0-11 for kind 3
  s32 presentation;  // 0-5
  s16 sound[3];
  EffStkHandle* effect;    // presentations 2, 4 and 5
  s32 variant;             // presentation 3: the dodge 0-2
  EffStkHandle* main;      // presentation 0
  EffStkHandle* followUp;  // presentation 0 (0 none)
  D_SKILL* sub;            // buddy 7's mystery-stone outcome (0 none)
};

// Master data.
struct MysteryStoneRow {
  u32 act;
  u32 value;
  s16 sound;
  s16 effect;
};
extern const MysteryStoneRow g_mystery_stone_act_tbl[12];
extern const u8 g_mystery_stone_rnd_tbl[8];
extern const u16 g_skill_passive_se_tbl[27][3];
extern const u8 g_skill_passive_hutaki_rate_tbl[8];
extern const u8 g_skill_passive_sumiki_rate_tbl[8];
extern const u8 g_skill_passive_maikusa_rate_tbl[8];
extern const u8 g_skill_passive_maikusa_ap_tbl[8];
extern const u32 g_skill_passive_ruiri_stat_tbl[8];
extern const u8 g_skill_passive_yunagi_hp_tbl[8];
extern const u8 g_skill_passive_sara_hp_tbl[8];
extern const u8 g_skill_passive_hibiki_rate_tbl[8];

// The presentation of a passive skill of buddy 1-26 (-1 for one that has none).
s32 D_SKILL_PassivePresentation(s32 buddy);

D_SKILL* D_SKILL_CreateBuddyActive(s32 buddy);
D_SKILL* D_SKILL_CreateBuddyPassive(s32 buddy);
D_SKILL* D_SKILL_CreateManitouMagnetic();
D_SKILL* D_SKILL_CreateSubSkill(D_SKILL* object);
void D_SKILL_Load(D_SKILL* object);
s32 D_SKILL_SyncLoad(const D_SKILL* object);
void D_SKILL_Request(D_SKILL* object);
s32 D_SKILL_Sync(const D_SKILL* object);
void D_SKILL_Update(D_SKILL* object);
void D_SKILL_Work(D_SKILL* object);
void D_SKILL_GetEffectSignalCB(void* user);
void D_SKILL_Release(D_SKILL* object);
void D_SKILL_ResetHeroAp();
