// Compiled-in master tables read by the status store and the combat rules.
#pragma once
#include <cstddef>

#include "platform/types.h"

constexpr s32 ITEM_TBL_ROWS = 446;
constexpr u16 ITEM_EVENT_FIRST = 401;
constexpr s32 GUN_RECORDS = 37;
constexpr s32 SWORD_RECORDS = 45;
constexpr s32 BOMB_RECORDS = 30;
constexpr s32 TAMA_RECORDS = 13;
constexpr s32 ITEM_SETUMEI_ROWS = 394;  // descriptions of ids 0..393

enum ItemClass : u8 { ITEM_CLASS_WEAPON = 0, ITEM_CLASS_ITEM = 1, ITEM_CLASS_ARMOUR = 2, ITEM_CLASS_ACCESSORY = 3,
                      ITEM_CLASS_AMMO = 4 };
enum ItemKind : u8 { ITEM_KIND_GUN = 0, ITEM_KIND_SWORD = 1, ITEM_KIND_BOMB = 2, ITEM_KIND_ARMOUR = 3,
                     ITEM_KIND_ITEM = 4, ITEM_KIND_AMMO = 5, ITEM_KIND_ACCESSORY = 6 };

// SAMPLE CONTENT: the effects and sound-bank sets the sample weapons name. The effects are the
// sample disc's: the muzzle flash, the spark of an impact (also shown where a hit does damage), the
// swing that signals 0 half way, the ball that flies until it is told it has landed (bombs and
// shells) and the burst.
constexpr s16 ARMS_EFFECT_MUZZLE = 200, ARMS_EFFECT_IMPACT = 201, ARMS_EFFECT_DAMAGE = 201, ARMS_EFFECT_SWING = 202,
              ARMS_EFFECT_BOMB = 203, ARMS_EFFECT_BURST = 204, ARMS_EFFECT_SHELL = 203;
constexpr u8 ARMS_SE_SET_GUN = 8, ARMS_SE_SET_SWORD = 9, ARMS_SE_SET_BOMB = 10;

// Detail records. The fields the store reads sit at fixed offsets, since an item slot keeps a byte
// copy of the record and the rules read it there; the bytes in between belong to the item screens.
// The arms read the rest: each record carries its own row number in the spare word after the
// attribute, and the weapon's flight, effects and sounds follow the fields the store reads.
struct gun_data_fmt {
  s16 attr;
  u16 record;  // the row's own index
  u32 badStatus;  // the bad-status bits a hit may add
  s16 bsRate;
  u16 tamaType;  // row of the ammunition table
  u16 tamaMax;
  u16 tamaNow;
  u16 attack;  // base damage of a hit, as the item screens show it
  u16 range;   // n: the gun reaches 1 + 2n units
  u16 apCost;  // AP of one shot
  u16 pad1;
  u32 price;  // one piece, as the house screen buys it back
  u8 screen[18];
  s16 qstKill;   // the quest-kill category of a kill by it, -1 none
  u16 material;  // material class
  s16 addParam[3];
  u8 attackType;  // 0 bullet, 1 bursting shell, 2 beam
  u8 emitPoint;   // row of d_emit_position
  u8 wallBreak;   // breaks walls when not 0
  u8 seSet;       // sound-bank set
  f32 burstRadius;
  u16 knockBack;
  u16 reloadAp;
  s16 repeat;  // frames between repeated shots, -1 a single shot
  u16 dual;    // dual-wieldable when not 0
  f32 muzzleSpeed;  // units per second
  s16 muzzleEffect, muzzle2Effect, impactEffect, damageEffect;  // -1 none
  s16 life;  // projectile life in frames
  u16 pad2;
  f32 gravity;  // units per second squared
};
static_assert(offsetof(gun_data_fmt, price) == 24);
static_assert(offsetof(gun_data_fmt, addParam) == 50 && sizeof(gun_data_fmt) == 92);

struct sword_data_fmt {
  s16 attr;
  u16 record;
  u32 badStatus;
  s16 bsRate;
  u16 attack;   // base damage
  u16 range;    // size of the struck area
  u16 apCost;   // AP of a strike
  u32 price;
  u8 screen[14];
  s16 qstKill;   // the quest-kill category of a kill by it, -1 none
  u16 material;  // material class
  s16 addParam[3];
  u16 areaShape;  // shape of the struck area
  u16 knockBack;
  s16 swingEffect, damageEffect;
  u8 wallBreak;
  u8 seSet;
};
static_assert(offsetof(sword_data_fmt, price) == 16);
static_assert(offsetof(sword_data_fmt, addParam) == 38 && sizeof(sword_data_fmt) == 56);

// Bombs lie like swords up to the additional parameters.
struct bomb_data_fmt {
  s16 attr;
  u16 record;
  u32 badStatus;
  s16 bsRate;
  u16 attack;
  u16 range;   // n: a throw reaches 1 + 2n units
  u16 apCost;  // AP of a throw
  u32 price;
  u8 screen[14];
  s16 qstKill;
  u16 material;
  s16 addParam[3];
  u8 burstKind;   // 0 single target, 1 area
  u8 frameType;   // 1: the projectile model keeps level
  u8 impactMode;  // 0 along the surface normal, 1 against the flight, 2 at the hero
  u8 emitPoint;
  f32 burstRadius;
  u16 knockBack;
  u16 prjRadius;  // radius x 100
  f32 throwSpeed;
  s16 prjEffect, impactEffect, damageEffect;
  s16 life;
  u8 wallBreak;
  u8 seSet;
  u16 pad0;
  f32 gravity;
};
static_assert(offsetof(bomb_data_fmt, price) == 16 && offsetof(bomb_data_fmt, addParam) == 38);
static_assert(offsetof(bomb_data_fmt, badStatus) == offsetof(sword_data_fmt, badStatus));
static_assert(sizeof(bomb_data_fmt) == 76);

struct ware_data_fmt {
  u16 maxPoint;
  u16 defenceRate;
  u16 point;
  u16 pad0;
  u32 price;
  u8 screen[6];
  s16 addParam[3];
};
static_assert(offsetof(ware_data_fmt, price) == 8);
static_assert(offsetof(ware_data_fmt, addParam) == 18 && sizeof(ware_data_fmt) == 24);

struct acce_data_fmt {
  u16 paramCode;  // 0..6: the body parameter it raises
  s16 amount;
  u32 price;
  u16 text;  // ItemEffectText entry shown on the panel
  u8 screen[44];
  s16 addParam[3];
};
static_assert(offsetof(acce_data_fmt, price) == 4);
static_assert(offsetof(acce_data_fmt, addParam) == 54 && sizeof(acce_data_fmt) == 60);

struct tama_data_fmt {
  u16 tamaType;
  u16 prjRadius;  // radius x 100, 0 a thin ray
  u32 price;  // one round
  s16 prjEffect;  // -1 none
  u16 pad0;
};

// Consumables (kind 4): how the item is taken, what it does and by how much.
struct item_data_fmt {
  u16 useClass;  // 0 never usable; 1..5 not while nauseous; 6..8 always
  u16 effect;    // effect code 0..55
  u16 amount;
  s16 questCode;  // 16..19: what a quest task done by using an item asks; -1 none
  u32 price;
  u16 text;  // ItemEffectText entry shown on the panel
  u16 pad0;
};
static_assert(sizeof(item_data_fmt) == 16);

// Offsets of the fields in an item slot's record.
constexpr u32 GUN_OFS_TAMA_TYPE = offsetof(gun_data_fmt, tamaType);
constexpr u32 GUN_OFS_TAMA_MAX = offsetof(gun_data_fmt, tamaMax);
constexpr u32 GUN_OFS_TAMA_NOW = offsetof(gun_data_fmt, tamaNow);
constexpr u32 WARE_OFS_MAX = offsetof(ware_data_fmt, maxPoint);
constexpr u32 WARE_OFS_RATE = offsetof(ware_data_fmt, defenceRate);
constexpr u32 WARE_OFS_POINT = offsetof(ware_data_fmt, point);
constexpr u32 ACCE_OFS_CODE = offsetof(acce_data_fmt, paramCode);
constexpr u32 ACCE_OFS_AMOUNT = offsetof(acce_data_fmt, amount);
constexpr u32 TAMA_OFS_TYPE = offsetof(tama_data_fmt, tamaType);

struct ItemTblRow {
  u8 cls;
  u8 kind;
  u8 category;  // 0..17, the house screen's storage categories
  u8 icon;      // category icon: billboard group 4 animation 147 + icon
  u8 level;     // how hard the item is to come by (quests ask by it)
  u8 sub[3];
  u64 mask;     // bit k: search key k (0..9 the kana row of the name, 10..27 themes)
  const void* detail;
  u32 detailSize;
  u32 price;
};

// The item table (ITEM_TBL_ROWS rows), names (entry 0 for item 0xFFFF, id + 1 for item id) and
// descriptions laid out the same way.
const ItemTblRow* h_item_tbl();
const char* const* ItemNameList();      // 447 texts
const char* const* ItemSetumeiList();   // 395 texts
const gun_data_fmt* GetItemGunTblPtr(s32 record);
const sword_data_fmt* GetItemSwordTblPtr(s32 record);
const bomb_data_fmt* GetItemBombTblPtr(s32 record);
const tama_data_fmt* GetItemTamaTblPtr(s32 record);
// The effect texts the panels show for consumables and accessories; an entry outside the table
// gives the empty text.
const char* ItemEffectText(u16 text);
// The price of one piece from the item's detail record (0 for an item without one).
u32 GetItemPrice(u16 item);

// Alchemy recipes: {first, second, result, better result, 12 or 0xFFFF, Preparation needed or -1},
// ended by a row of 0xFFFF.
struct AlchemyRow {
  u16 first, second, result, better, tag;
  s16 preparation;
};
constexpr s32 ALCHEMY_RECIPES = 139;
extern const AlchemyRow Alchemy_Tbl[ALCHEMY_RECIPES + 1];

// Buddy parameter modifiers, laid out like the player's parameter block.
struct BuddyParam {
  s16 power;
  s16 inteli;
  s32 hp;
  s16 mp;
  s16 insight;
  s16 intuition;
  s16 quick;
  s8 skill[16];
};
extern const BuddyParam _BuddyDataTbl[26];

struct BuddyProfile {
  u8 barthMonth, barthDay, sex, dominics, height, weight, blood, eye;
  u16 tokui, bukatu;
};
extern const BuddyProfile _BuddyProfileTbl[26];
extern const char* const _BuddyNoteTbl[26];

extern const u32 LVUP_TABLE[98];
extern const s16 _InitKanjoTbl[30][5];

struct CallNameRow {
  char most[32];
  u32 thresholdA;
  char middle[32];
  u32 thresholdB;
  char least[32];
};
// Three tables of 30 rows, row n - 1 for buddy 0x8000 + n.
extern const CallNameRow* const _CallnameDataTbl;
extern const CallNameRow* const _ShiosakaDataTbl;
extern const CallNameRow* const _SumaDataTbl;

struct KankeiRec {
  u8 msg;
  u8 aisho;
};
struct KankeiBlock {
  KankeiRec rec[2][2];  // [eb][ea]
};
extern const KankeiBlock (*const Kankei_Tbl)[30];  // [a][b]

struct PcKankeiRec {
  u8 msg;
  u16 threshold;
};
struct PcKankeiRow {
  PcKankeiRec rec[3][2];  // [level: highest, middle, lowest][ea]
};
extern const PcKankeiRow* const PC_Kankei_Tbl;  // 30 rows
extern const char* const* const Kankei_Msg;  // 256 texts

extern const s8 _CharPopTbl[14][2][30];
extern const u8 (*const _CharPopPriTbl)[44];     // 30 rows
extern const s16* const _FreeMoveAreaFlgPTr[28];  // lists ended by -1
