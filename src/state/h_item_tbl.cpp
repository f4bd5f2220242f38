// The item master table: 446 rows with their detail records, names and descriptions, and the
// alchemy recipes.
//
// SAMPLE CONTENT. The real rows are not written yet; this table is generated in this one place and
// keeps to every rule the status store and the item screens rely on: ids 0..400 are ordinary items
// and 401..445 event items; the starting equipment (gun 0, sword 55, bomb 68, armour 113, ammunition 334
// fitting gun 0), the shop's goods (guns 0..28, sword 55, armour 113, bombs 63, 66, 67, 68, consumable 263,
// ammunition 334..345) and the items that the rules single out (57, 84 and 332 are weapons,
// 351..353 accessories) have the right kinds; rows 137, 209 and 238 are the placeholder rows whose
// pictures stand for empty equipment slots; there are 37 gun, 45 sword and 30 bomb records; every
// additional-parameter code 1..56 is carried by at least one accessory or armour; the consumables
// cover every use class 0..8 and effect code 0..55 (and the quest use codes 16..19); every storage
// category 0..17 and search key 0..27 holds items; level 0 alone holds 34 items, so that any level
// range a quest asks for offers enough of them; and every detail record carries a price.
#include <cstdio>
#include <cstring>

#include "platform/text/sjis.h"
#include "state/st_tbl.h"

namespace {

constexpr s32 WARE_RECORDS = 40;
constexpr s32 ACCE_RECORDS = 54;
constexpr s32 ITEM_RECORDS = 200;

struct ItemTables {
  ItemTblRow rows[ITEM_TBL_ROWS];
  gun_data_fmt gun[GUN_RECORDS];
  sword_data_fmt sword[SWORD_RECORDS];
  bomb_data_fmt bomb[BOMB_RECORDS];
  ware_data_fmt ware[WARE_RECORDS];
  acce_data_fmt acce[ACCE_RECORDS];
  tama_data_fmt tama[TAMA_RECORDS];
  item_data_fmt item[ITEM_RECORDS];
  char names[ITEM_TBL_ROWS + 1][24];
  const char* namep[ITEM_TBL_ROWS + 1];
  char setumei[ITEM_SETUMEI_ROWS + 1][32];
  const char* setumeip[ITEM_SETUMEI_ROWS + 1];
};

// Panel texts: by consumable effect family, then the accessories' parameters.
const char* const effect_texts[] = {
    "",               "ＨＰ回復"_sj,     "ＡＰ回復"_sj,     "バッテリー充電"_sj, "能力上昇"_sj,
    "効果なし"_sj,    "状態回復"_sj,     "回復＋ＨＰ"_sj,   "回復＋ＡＰ"_sj,     "加護を得る"_sj,
    "記念品"_sj,      "腕力補正"_sj,     "知力補正"_sj,     "体力補正"_sj,       "精神補正"_sj,
    "洞察補正"_sj,    "直感補正"_sj,     "敏捷補正"_sj,
};
constexpr u16 EFFECT_TEXTS = sizeof effect_texts / sizeof effect_texts[0];

u16 effect_text(u16 code) {
  if (code == 0) return 0;
  if (code <= 3) return code;
  if (code <= 10) return 4;
  if (code <= 12) return 5;
  if (code <= 25) return 6;
  if (code == 26 || code == 40 || code == 54) return 9;
  if (code <= 39) return 7;
  if (code <= 53) return 8;
  return 10;
}

bool in(int id, int lo, int hi) { return id >= lo && id <= hi; }
bool is_dummy(int id) { return id == 137 || id == 209 || id == 238; }
// The consumable rows whose effects the use rules are checked against.
constexpr u8 consumable_categories[8] = {11, 12, 15, 13, 14, 7, 8, 9};

void fill_consumable(item_data_fmt& d, int k) {
  d.effect = u16(k % 56);
  d.useClass = u16(k % 9);
  switch (d.effect) {
    case 1: case 27: case 28: case 29: case 30: case 31: case 32: case 33: case 34: case 35: case 36:
    case 37: case 38: case 39: case 40: d.amount = u16(30 + (k * 13) % 170); break;
    case 2: case 41: case 42: case 43: case 44: case 45: case 46: case 47: case 48: case 49: case 50:
    case 51: case 52: case 53: case 54: d.amount = u16(10 + (k * 7) % 40); break;
    case 3: d.amount = u16(20 + (k * 11) % 60); break;
    default: d.amount = u16(1 + k % 3); break;
  }
  if (k % 11 == 10) d.amount = 0;
  d.questCode = k % 17 == 3 ? s16(16 + (k / 17) % 4) : s16(-1);
  d.price = u32(10 * (1 + k % 20));
  d.text = effect_text(d.effect);
}

// The price sits at a different place in the records of each kind.
u32 price_of(const ItemTblRow& row) {
  if (!row.detail) return 0;
  switch (row.kind) {
    case ITEM_KIND_GUN: return static_cast<const gun_data_fmt*>(row.detail)->price;
    case ITEM_KIND_SWORD: return static_cast<const sword_data_fmt*>(row.detail)->price;
    case ITEM_KIND_BOMB: return static_cast<const bomb_data_fmt*>(row.detail)->price;
    case ITEM_KIND_ARMOUR: return static_cast<const ware_data_fmt*>(row.detail)->price;
    case ITEM_KIND_ITEM: return static_cast<const item_data_fmt*>(row.detail)->price;
    case ITEM_KIND_AMMO: return static_cast<const tama_data_fmt*>(row.detail)->price;
    case ITEM_KIND_ACCESSORY: return static_cast<const acce_data_fmt*>(row.detail)->price;
    default: return 0;
  }
}

void fill_guns(ItemTables& t) {
  for (int r = 0; r < GUN_RECORDS; ++r) {
    gun_data_fmt& g = t.gun[r];
    g.attr = s16(r % 10);
    g.badStatus = r % 4 == 1 ? (1u << (r % 14)) : 0;
    g.bsRate = s16(10 + r % 30);
    g.tamaType = u16((r + 1) % 8);
    g.tamaMax = u16(6 + r % 10);
    g.attack = u16(40 + 17 * r % 200);
    g.range = u16(3 + r % 6);
    g.apCost = u16(20 + 5 * (r % 8));
    g.price = u32(20000 + 5000 * r);
    // Quests judge kills by these: every eighth gun shoots arrows, guns are steel but for the bows.
    g.qstKill = r % 8 == 7 ? s16(11) : s16(-1);
    g.material = r % 8 == 7 ? u16(8) : u16(7);
    // The arms: most guns fire bullets (300 units a second, 5 frames, gravity 9.8); every eighth
    // from the sixth fires bursting shells that fly slowly and break walls; the last is the beam gun.
    g.record = u16(r);
    // gun 0 takes type 1; gun 3 fires spread rounds (type 4); shells are type 6.
    g.attackType = r == GUN_RECORDS - 1 ? u8(2) : r % 8 == 5 ? u8(1) : u8(0);
    g.burstRadius = g.attackType == 1 ? 2.0f + f32(r % 3) : 0.0f;
    // Every fifth from the fifth knocks its target a cell back, and so does the starting gun.
    g.knockBack = r % 5 == 4 || r == 0 ? u16(1) : u16(0);
    g.reloadAp = u16(10 + 5 * (r % 4));
    g.repeat = r % 8 == 6 ? s16(6) : s16(-1);
    g.dual = r % 4 == 2 ? u16(1) : u16(0);
    g.muzzleSpeed = g.attackType == 1 ? 16.0f + f32(r % 15) : 300.0f;
    g.muzzleEffect = s16(ARMS_EFFECT_MUZZLE);
    g.muzzle2Effect = g.dual ? s16(ARMS_EFFECT_MUZZLE) : s16(-1);
    g.impactEffect = g.attackType == 1 ? s16(ARMS_EFFECT_BURST) : s16(ARMS_EFFECT_IMPACT);
    g.damageEffect = s16(ARMS_EFFECT_DAMAGE);
    g.life = g.attackType == 2 ? s16(600) : g.attackType == 1 ? s16(300) : s16(5);
    g.emitPoint = u8(r % 4 == 2 ? 1 : 0);
    g.wallBreak = g.attackType == 1 ? u8(1) : u8(0);
    g.seSet = u8(ARMS_SE_SET_GUN);
    g.gravity = 9.8f;
  }
}

void fill_swords(ItemTables& t) {
  for (int r = 0; r < SWORD_RECORDS; ++r) {
    sword_data_fmt& s = t.sword[r];
    s.attr = s16((r + 3) % 10);
    s.badStatus = r % 3 == 2 ? (1u << (r % 14)) : 0;
    s.bsRate = s16(5 + r % 25);
    s.attack = u16(60 + 23 * r % 240);
    s.range = 1;
    s.apCost = u16(20 + 5 * (r % 6));
    s.price = u32(4000 + 1000 * r);
    // Blades, paper fans, stationery and fists, of steel, wood or neither.
    static const s16 kKill[5] = {0, 7, 9, 10, 0};
    s.qstKill = kKill[r % 5];
    s.material = r % 3 == 0 ? u16(7) : r % 3 == 1 ? u16(8) : u16(0);
    // Strikes: the cell in front (shape 0), or a wider arc for every fourth sword.
    s.record = u16(r);
    s.areaShape = r % 4 == 3 ? u16(1) : u16(0);
    s.range = r % 4 == 3 ? u16(2) : u16(1);
    s.knockBack = r % 6 == 5 ? u16(1) : u16(0);
    s.swingEffect = s16(ARMS_EFFECT_SWING);
    s.damageEffect = s16(ARMS_EFFECT_DAMAGE);
    s.wallBreak = r % 9 == 8 ? u8(1) : u8(0);
    s.seSet = u8(ARMS_SE_SET_SWORD);
  }
}

void fill_bombs(ItemTables& t) {
  for (int r = 0; r < BOMB_RECORDS; ++r) {
    bomb_data_fmt& b = t.bomb[r];
    b.attr = s16((r + 5) % 10);
    b.badStatus = r % 2 == 0 ? (1u << (r % 14)) : 0;
    b.bsRate = s16(15 + r % 20);
    b.attack = u16(100 + 31 * r % 400);
    b.range = u16(2 + r % 4);
    b.apCost = u16(30 + 5 * (r % 5));
    b.price = u32(250 + 250 * r);
    b.qstKill = -1;
    b.material = 0;
    // Thrown at 10 to 30 units a second with a life of 600; most burst over 2.0 to 8.0 units.
    b.record = u16(r);
    b.burstKind = r % 5 == 4 ? u8(0) : u8(1);
    b.burstRadius = b.burstKind ? 2.0f + f32(r % 7) : 0.0f;
    b.knockBack = r % 3 == 0 ? u16(1) : u16(0);
    b.throwSpeed = 10.0f + f32((r * 7) % 21);
    b.prjRadius = 20;
    b.prjEffect = s16(ARMS_EFFECT_BOMB);
    b.frameType = r % 2 == 1 ? u8(1) : u8(0);
    b.impactEffect = s16(ARMS_EFFECT_BURST);
    b.damageEffect = s16(ARMS_EFFECT_DAMAGE);
    b.life = 600;
    b.impactMode = u8(r % 3);
    b.emitPoint = 2;
    b.wallBreak = r % 4 == 1 ? u8(1) : u8(0);
    b.seSet = u8(ARMS_SE_SET_BOMB);
    b.gravity = 9.8f;
  }
}

// Armour, accessories and ammunition.
void fill_gear(ItemTables& t) {
  for (int r = 0; r < WARE_RECORDS; ++r) {
    ware_data_fmt& w = t.ware[r];
    w.maxPoint = u16(100 + 20 * r);
    w.defenceRate = u16(10 + (r * 3) % 60);
    w.point = w.maxPoint;
    w.price = u32(3000 + 700 * r);
    if (r < 5) w.addParam[0] = s16(52 + r);  // codes 52..56
  }
  for (int r = 0; r < ACCE_RECORDS; ++r) {
    acce_data_fmt& a = t.acce[r];
    a.paramCode = u16(r % 7);
    a.amount = s16(r % 3 == 2 ? -(10 + r % 25) : 5 + r % 10);
    a.price = u32(800 + 150 * r);
    a.text = u16(11 + a.paramCode);
    if (r < 51) a.addParam[0] = s16(r + 1);  // codes 1..51, one per accessory
  }
  for (int r = 0; r < TAMA_RECORDS; ++r) {
    // Ammunition items 334..345 are rows 1..12, of types 1..7, 0..4 (334 is type 1, the ammunition
    // of gun 0); row 0 has no item. A gun's ammunition type names the row of its projectile:
    // shells (type 6) are balls with a trail, the rest thin rays.
    t.tama[r].tamaType = u16(r % 8);
    t.tama[r].price = u32(1 + r);
    t.tama[r].prjRadius = r == 6 ? u16(30) : u16(0);
    t.tama[r].prjEffect = r == 6 ? s16(ARMS_EFFECT_SHELL) : s16(-1);
  }
}

// The rows, each with its kind, category and detail record (taken in order from each kind's
// records), icon, level, search keys, price and name.
void fill_rows(ItemTables& t) {
  int ngun = 0, nsword = 0, nbomb = 0, nware = 0, nacce = 0, ntama = 0, nitem = 0;
  for (int id = 0; id < ITEM_TBL_ROWS; ++id) {
    ItemTblRow& row = t.rows[id];
    const char* kind = "道具"_sj;
    if (in(id, 0, 33) || in(id, 330, 332)) {
      row.cls = ITEM_CLASS_WEAPON, row.kind = ITEM_KIND_GUN, row.category = u8(id % 5);
      row.detail = &t.gun[ngun++], row.detailSize = sizeof(gun_data_fmt), kind = "銃"_sj;
    } else if (in(id, 34, 62) || in(id, 64, 65) || in(id, 69, 80) || in(id, 107, 108)) {
      row.cls = ITEM_CLASS_WEAPON, row.kind = ITEM_KIND_SWORD, row.category = 5;
      row.detail = &t.sword[nsword++], row.detailSize = sizeof(sword_data_fmt), kind = "剣"_sj;
    } else if (id == 63 || in(id, 66, 68) || in(id, 81, 106)) {
      row.cls = ITEM_CLASS_WEAPON, row.kind = ITEM_KIND_BOMB, row.category = 6;
      row.detail = &t.bomb[nbomb++], row.detailSize = sizeof(bomb_data_fmt), kind = "ボム"_sj;
    } else if (in(id, 109, 148) && !is_dummy(id)) {
      row.cls = ITEM_CLASS_ARMOUR, row.kind = ITEM_KIND_ARMOUR, row.category = 10;
      row.detail = &t.ware[nware++], row.detailSize = sizeof(ware_data_fmt), kind = "防具"_sj;
    } else if (in(id, 149, 199) || in(id, 351, 353)) {
      row.cls = ITEM_CLASS_ACCESSORY, row.kind = ITEM_KIND_ACCESSORY, row.category = 16;
      row.detail = &t.acce[nacce++], row.detailSize = sizeof(acce_data_fmt), kind = "装飾品"_sj;
    } else if (in(id, 334, 345)) {
      row.cls = ITEM_CLASS_AMMO, row.kind = ITEM_KIND_AMMO, row.category = 17;
      row.detail = &t.tama[1 + ntama++], row.detailSize = sizeof(tama_data_fmt), kind = "弾"_sj;
    } else if (id < ITEM_EVENT_FIRST) {
      // Consumables, and the placeholder rows as consumables that are never usable.
      row.cls = ITEM_CLASS_ITEM, row.kind = ITEM_KIND_ITEM;
      item_data_fmt& d = t.item[nitem];
      if (is_dummy(id)) {
        d = item_data_fmt{0, 0, 0, -1, 0, 0, 0};
        row.category = 7;
      } else {
        fill_consumable(d, nitem);
        row.category = consumable_categories[nitem % 8];
      }
      ++nitem;
      row.detail = &d, row.detailSize = sizeof(item_data_fmt);
    } else {
      // Event items are held by their flags and have no record.
      row.cls = ITEM_CLASS_ITEM, row.kind = ITEM_KIND_ITEM, row.category = 7, kind = "貴重品"_sj;
    }
    row.icon = row.category;
    // Quests ask for items by level ranges that start at 0, 40 or 60 and reach up to 140: a quarter
    // of the ordinary items sit at level 0 and the rest spread over 0..100. The placeholder rows are
    // never asked for.
    if (is_dummy(id)) row.level = 255;
    else if (id < ITEM_EVENT_FIRST) row.level = id % 4 == 0 ? u8(0) : u8(id % 101);
    else row.level = u8((id % 12) * 2);
    row.mask = (u64(1) << (id % 10)) | (u64(1) << (10 + (id * 7) % 18));
    if (id % 3 == 0) row.mask |= u64(1) << (10 + (id * 11 + 5) % 18);
    row.price = price_of(row);
    std::snprintf(t.names[id + 1], sizeof t.names[id + 1], "%s %03d", kind, id);
  }
}

// The placeholder rows' names, the empty name and description, and the descriptions.
void fill_texts(ItemTables& t) {
  static const char* const dummy_names[3] = {"ダミ≒１３７"_sj, "ダミ≒２０９"_sj, "ダミ≒２３８"_sj};
  std::snprintf(t.names[137 + 1], sizeof t.names[0], "%s", dummy_names[0]);
  std::snprintf(t.names[209 + 1], sizeof t.names[0], "%s", dummy_names[1]);
  std::snprintf(t.names[238 + 1], sizeof t.names[0], "%s", dummy_names[2]);
  std::snprintf(t.names[0], sizeof t.names[0], "-");
  for (int i = 0; i <= ITEM_TBL_ROWS; ++i) t.namep[i] = t.names[i];
  std::snprintf(t.setumei[0], sizeof t.setumei[0], "-");
  for (int id = 0; id < ITEM_SETUMEI_ROWS; ++id)
    std::snprintf(t.setumei[id + 1], sizeof t.setumei[id + 1], "%s%03d%s", "品物"_sj.c_str(), id, "の説明"_sj.c_str());
  for (int i = 0; i <= ITEM_SETUMEI_ROWS; ++i) t.setumeip[i] = t.setumei[i];
}

ItemTables* build() {
  static ItemTables t{};
  fill_guns(t);
  fill_swords(t);
  fill_bombs(t);
  fill_gear(t);
  fill_rows(t);
  fill_texts(t);
  return &t;
}

ItemTables& tables() {
  static ItemTables* t = build();
  return *t;
}

}  // namespace

const ItemTblRow* h_item_tbl() { return tables().rows; }
const char* const* ItemNameList() { return tables().namep; }
const char* const* ItemSetumeiList() { return tables().setumeip; }

const gun_data_fmt* GetItemGunTblPtr(s32 record) {
  return record >= 0 && record < GUN_RECORDS ? &tables().gun[record] : nullptr;
}
const sword_data_fmt* GetItemSwordTblPtr(s32 record) {
  return record >= 0 && record < SWORD_RECORDS ? &tables().sword[record] : nullptr;
}
const bomb_data_fmt* GetItemBombTblPtr(s32 record) {
  return record >= 0 && record < BOMB_RECORDS ? &tables().bomb[record] : nullptr;
}

const tama_data_fmt* GetItemTamaTblPtr(s32 record) {
  return record >= 0 && record < TAMA_RECORDS ? &tables().tama[record] : nullptr;
}

const char* ItemEffectText(u16 text) { return text < EFFECT_TEXTS ? effect_texts[text] : effect_texts[0]; }

u32 GetItemPrice(u16 item) { return item < ITEM_TBL_ROWS ? price_of(tables().rows[item]) : 0; }

// SAMPLE CONTENT: 139 recipes and the end row. The first five rows are the recipes the rules are
// stated with; twelve rows offer a better result (Preparation 15 twice, 20 four times, 25 twice, 30
// four times); no gun or ammunition is an ingredient; four recipes make a gun (5, 11, 20, 27) and
// one ammunition (336); one makes item 376, which the description window leaves out; no pair of
// ingredients occurs twice in either order.
const AlchemyRow Alchemy_Tbl[ALCHEMY_RECIPES + 1] = {
    {128, 130, 131, 0xFFFF, 0xFFFF, -1},
    {150, 251, 199, 170, 12, 20},
    {170, 148, 199, 200, 12, 30},
    {146, 129, 169, 214, 12, 15},
    {163, 150, 179, 205, 12, 25},
    {200, 111, 5, 0xFFFF, 0xFFFF, -1},
    {239, 385, 11, 0xFFFF, 0xFFFF, -1},
    {58, 71, 20, 0xFFFF, 0xFFFF, -1},
    {311, 82, 27, 0xFFFF, 0xFFFF, -1},
    {223, 350, 336, 0xFFFF, 0xFFFF, -1},
    {63, 296, 376, 0xFFFF, 0xFFFF, -1},
    {144, 53, 78, 0xFFFF, 0xFFFF, -1},
    {259, 251, 69, 0xFFFF, 0xFFFF, -1},
    {158, 80, 319, 0xFFFF, 0xFFFF, -1},
    {254, 64, 326, 0xFFFF, 0xFFFF, -1},
    {97, 149, 374, 373, 12, 15},
    {350, 65, 347, 351, 12, 20},
    {240, 59, 148, 57, 12, 20},
    {322, 102, 183, 251, 12, 20},
    {107, 313, 94, 329, 12, 25},
    {192, 323, 126, 86, 12, 30},
    {349, 329, 380, 130, 12, 30},
    {226, 83, 317, 66, 12, 30},
    {325, 64, 368, 0xFFFF, 0xFFFF, -1},
    {140, 291, 309, 0xFFFF, 0xFFFF, -1},
    {255, 195, 275, 0xFFFF, 0xFFFF, -1},
    {351, 269, 221, 0xFFFF, 0xFFFF, -1},
    {188, 162, 126, 0xFFFF, 0xFFFF, -1},
    {159, 75, 346, 0xFFFF, 0xFFFF, -1},
    {188, 305, 290, 0xFFFF, 0xFFFF, -1},
    {211, 266, 182, 0xFFFF, 0xFFFF, -1},
    {363, 71, 94, 0xFFFF, 0xFFFF, -1},
    {299, 251, 118, 0xFFFF, 0xFFFF, -1},
    {211, 111, 287, 0xFFFF, 0xFFFF, -1},
    {252, 54, 395, 0xFFFF, 0xFFFF, -1},
    {73, 322, 333, 0xFFFF, 0xFFFF, -1},
    {195, 210, 215, 0xFFFF, 0xFFFF, -1},
    {356, 291, 348, 0xFFFF, 0xFFFF, -1},
    {270, 69, 81, 0xFFFF, 0xFFFF, -1},
    {173, 279, 393, 0xFFFF, 0xFFFF, -1},
    {67, 65, 193, 0xFFFF, 0xFFFF, -1},
    {383, 347, 265, 0xFFFF, 0xFFFF, -1},
    {180, 233, 395, 0xFFFF, 0xFFFF, -1},
    {213, 45, 273, 0xFFFF, 0xFFFF, -1},
    {217, 120, 364, 0xFFFF, 0xFFFF, -1},
    {93, 289, 64, 0xFFFF, 0xFFFF, -1},
    {146, 182, 100, 0xFFFF, 0xFFFF, -1},
    {161, 240, 236, 0xFFFF, 0xFFFF, -1},
    {291, 75, 119, 0xFFFF, 0xFFFF, -1},
    {266, 242, 318, 0xFFFF, 0xFFFF, -1},
    {177, 104, 257, 0xFFFF, 0xFFFF, -1},
    {318, 177, 249, 0xFFFF, 0xFFFF, -1},
    {219, 230, 153, 0xFFFF, 0xFFFF, -1},
    {111, 76, 124, 0xFFFF, 0xFFFF, -1},
    {111, 153, 390, 0xFFFF, 0xFFFF, -1},
    {154, 40, 285, 0xFFFF, 0xFFFF, -1},
    {353, 127, 169, 0xFFFF, 0xFFFF, -1},
    {179, 36, 108, 0xFFFF, 0xFFFF, -1},
    {251, 310, 225, 0xFFFF, 0xFFFF, -1},
    {364, 326, 198, 0xFFFF, 0xFFFF, -1},
    {98, 300, 368, 0xFFFF, 0xFFFF, -1},
    {387, 398, 61, 0xFFFF, 0xFFFF, -1},
    {270, 400, 323, 0xFFFF, 0xFFFF, -1},
    {236, 240, 241, 0xFFFF, 0xFFFF, -1},
    {237, 87, 283, 0xFFFF, 0xFFFF, -1},
    {376, 242, 65, 0xFFFF, 0xFFFF, -1},
    {131, 68, 141, 0xFFFF, 0xFFFF, -1},
    {262, 117, 90, 0xFFFF, 0xFFFF, -1},
    {210, 359, 60, 0xFFFF, 0xFFFF, -1},
    {86, 34, 327, 0xFFFF, 0xFFFF, -1},
    {111, 311, 85, 0xFFFF, 0xFFFF, -1},
    {222, 366, 47, 0xFFFF, 0xFFFF, -1},
    {70, 141, 366, 0xFFFF, 0xFFFF, -1},
    {228, 110, 377, 0xFFFF, 0xFFFF, -1},
    {164, 213, 360, 0xFFFF, 0xFFFF, -1},
    {222, 279, 96, 0xFFFF, 0xFFFF, -1},
    {93, 286, 275, 0xFFFF, 0xFFFF, -1},
    {282, 284, 194, 0xFFFF, 0xFFFF, -1},
    {77, 107, 86, 0xFFFF, 0xFFFF, -1},
    {211, 170, 282, 0xFFFF, 0xFFFF, -1},
    {116, 301, 45, 0xFFFF, 0xFFFF, -1},
    {140, 307, 221, 0xFFFF, 0xFFFF, -1},
    {109, 315, 47, 0xFFFF, 0xFFFF, -1},
    {307, 187, 382, 0xFFFF, 0xFFFF, -1},
    {80, 168, 302, 0xFFFF, 0xFFFF, -1},
    {223, 119, 218, 0xFFFF, 0xFFFF, -1},
    {149, 309, 314, 0xFFFF, 0xFFFF, -1},
    {294, 203, 378, 0xFFFF, 0xFFFF, -1},
    {149, 365, 133, 0xFFFF, 0xFFFF, -1},
    {157, 242, 151, 0xFFFF, 0xFFFF, -1},
    {136, 302, 289, 0xFFFF, 0xFFFF, -1},
    {218, 48, 48, 0xFFFF, 0xFFFF, -1},
    {178, 278, 167, 0xFFFF, 0xFFFF, -1},
    {133, 361, 212, 0xFFFF, 0xFFFF, -1},
    {265, 214, 222, 0xFFFF, 0xFFFF, -1},
    {75, 147, 86, 0xFFFF, 0xFFFF, -1},
    {151, 277, 134, 0xFFFF, 0xFFFF, -1},
    {207, 139, 284, 0xFFFF, 0xFFFF, -1},
    {371, 364, 34, 0xFFFF, 0xFFFF, -1},
    {282, 386, 212, 0xFFFF, 0xFFFF, -1},
    {381, 77, 391, 0xFFFF, 0xFFFF, -1},
    {95, 234, 136, 0xFFFF, 0xFFFF, -1},
    {281, 125, 259, 0xFFFF, 0xFFFF, -1},
    {377, 205, 78, 0xFFFF, 0xFFFF, -1},
    {239, 274, 242, 0xFFFF, 0xFFFF, -1},
    {77, 115, 121, 0xFFFF, 0xFFFF, -1},
    {99, 48, 111, 0xFFFF, 0xFFFF, -1},
    {354, 275, 388, 0xFFFF, 0xFFFF, -1},
    {108, 365, 357, 0xFFFF, 0xFFFF, -1},
    {279, 388, 215, 0xFFFF, 0xFFFF, -1},
    {113, 317, 317, 0xFFFF, 0xFFFF, -1},
    {101, 44, 41, 0xFFFF, 0xFFFF, -1},
    {384, 86, 306, 0xFFFF, 0xFFFF, -1},
    {105, 259, 133, 0xFFFF, 0xFFFF, -1},
    {143, 48, 163, 0xFFFF, 0xFFFF, -1},
    {143, 184, 293, 0xFFFF, 0xFFFF, -1},
    {158, 352, 201, 0xFFFF, 0xFFFF, -1},
    {167, 315, 251, 0xFFFF, 0xFFFF, -1},
    {101, 65, 217, 0xFFFF, 0xFFFF, -1},
    {271, 391, 350, 0xFFFF, 0xFFFF, -1},
    {301, 252, 293, 0xFFFF, 0xFFFF, -1},
    {100, 309, 111, 0xFFFF, 0xFFFF, -1},
    {305, 298, 43, 0xFFFF, 0xFFFF, -1},
    {262, 127, 363, 0xFFFF, 0xFFFF, -1},
    {36, 110, 122, 0xFFFF, 0xFFFF, -1},
    {106, 279, 368, 0xFFFF, 0xFFFF, -1},
    {95, 321, 65, 0xFFFF, 0xFFFF, -1},
    {201, 302, 308, 0xFFFF, 0xFFFF, -1},
    {321, 284, 88, 0xFFFF, 0xFFFF, -1},
    {323, 63, 162, 0xFFFF, 0xFFFF, -1},
    {131, 176, 55, 0xFFFF, 0xFFFF, -1},
    {84, 296, 268, 0xFFFF, 0xFFFF, -1},
    {324, 48, 66, 0xFFFF, 0xFFFF, -1},
    {263, 201, 365, 0xFFFF, 0xFFFF, -1},
    {295, 362, 299, 0xFFFF, 0xFFFF, -1},
    {136, 176, 268, 0xFFFF, 0xFFFF, -1},
    {297, 310, 281, 0xFFFF, 0xFFFF, -1},
    {296, 161, 304, 0xFFFF, 0xFFFF, -1},
    {167, 323, 138, 0xFFFF, 0xFFFF, -1},

    {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, -1},
};
