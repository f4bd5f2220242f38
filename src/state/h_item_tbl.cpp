// The item master table: 446 rows with their detail records, names and descriptions.
//
// SAMPLE CONTENT. The real rows are not written yet; this table is generated in this one place and
// keeps to every rule the status store relies on: ids 0..400 are ordinary items and 401..445 event
// items; the starting equipment (gun 0, sword 55, bomb 68, ammunition 334 fitting gun 0) and the
// items that the rules single out (57, 84 and 332 are weapons, 351..353 accessories) have the right
// kinds; there are 37 gun, 45 sword and 30 bomb records; and every additional-parameter code 1..56
// is carried by at least one accessory or armour, so that every equipment rule can be exercised.
#include <cstdio>
#include <cstring>

#include "state/st_tbl.h"

namespace {

struct ItemTables {
  ItemTblRow rows[ITEM_TBL_ROWS];
  gun_data_fmt gun[GUN_RECORDS];
  sword_data_fmt sword[SWORD_RECORDS];
  bomb_data_fmt bomb[BOMB_RECORDS];
  ware_data_fmt ware[40];
  acce_data_fmt acce[54];
  tama_data_fmt tama[8];
  char names[ITEM_TBL_ROWS + 1][24];
  const char* namep[ITEM_TBL_ROWS + 1];
  char setumei[ITEM_SETUMEI_ROWS + 1][32];
  const char* setumeip[ITEM_SETUMEI_ROWS + 1];
};

// Sample id ranges by kind.
bool in(int id, int lo, int hi) { return id >= lo && id <= hi; }

ItemTables* build() {
  static ItemTables t{};
  int ngun = 0, nsword = 0, nbomb = 0, nware = 0, nacce = 0;
  for (int r = 0; r < GUN_RECORDS; ++r) {
    gun_data_fmt& g = t.gun[r];
    g.attr = s16(r % 10);
    g.badStatus = r % 4 == 1 ? (1u << (r % 14)) : 0;
    g.bsRate = s16(10 + r % 30);
    g.tamaType = u16((r + 1) % 8);
    g.tamaMax = u16(6 + r % 10);
  }
  for (int r = 0; r < SWORD_RECORDS; ++r) {
    sword_data_fmt& s = t.sword[r];
    s.attr = s16((r + 3) % 10);
    s.badStatus = r % 3 == 2 ? (1u << (r % 14)) : 0;
    s.bsRate = s16(5 + r % 25);
  }
  for (int r = 0; r < BOMB_RECORDS; ++r) {
    bomb_data_fmt& b = t.bomb[r];
    b.attr = s16((r + 5) % 10);
    b.badStatus = r % 2 == 0 ? (1u << (r % 14)) : 0;
    b.bsRate = s16(15 + r % 20);
  }
  for (int r = 0; r < 40; ++r) {
    ware_data_fmt& w = t.ware[r];
    w.maxPoint = u16(100 + 20 * r);
    w.defenceRate = u16(10 + (r * 3) % 60);
    w.point = w.maxPoint;
    if (r < 5) w.addParam[0] = s16(52 + r);  // codes 52..56
  }
  for (int r = 0; r < 54; ++r) {
    acce_data_fmt& a = t.acce[r];
    a.paramCode = u16(r % 7);
    a.amount = s16(r % 3 == 2 ? -(10 + r % 25) : 5 + r % 10);
    if (r < 51) a.addParam[0] = s16(r + 1);  // codes 1..51, one per accessory
  }
  for (int r = 0; r < 8; ++r) t.tama[r].tamaType = u16(r);

  for (int id = 0; id < ITEM_TBL_ROWS; ++id) {
    ItemTblRow& row = t.rows[id];
    const char* kind = "ITEM";
    if (in(id, 0, 33) || in(id, 330, 332)) {
      row.cls = ITEM_CLASS_WEAPON, row.kind = ITEM_KIND_GUN;
      row.detail = &t.gun[ngun++], row.detailSize = sizeof(gun_data_fmt), kind = "GUN";
    } else if (in(id, 34, 66) || in(id, 69, 80)) {
      row.cls = ITEM_CLASS_WEAPON, row.kind = ITEM_KIND_SWORD;
      row.detail = &t.sword[nsword++], row.detailSize = sizeof(sword_data_fmt), kind = "SWORD";
    } else if (in(id, 67, 68) || in(id, 81, 108)) {
      row.cls = ITEM_CLASS_WEAPON, row.kind = ITEM_KIND_BOMB;
      row.detail = &t.bomb[nbomb++], row.detailSize = sizeof(bomb_data_fmt), kind = "BOMB";
    } else if (in(id, 109, 148)) {
      row.cls = ITEM_CLASS_ARMOUR, row.kind = ITEM_KIND_ARMOUR;
      row.detail = &t.ware[nware++], row.detailSize = sizeof(ware_data_fmt), kind = "ARMOUR";
    } else if (in(id, 149, 199) || in(id, 351, 353)) {
      row.cls = ITEM_CLASS_ACCESSORY, row.kind = ITEM_KIND_ACCESSORY;
      row.detail = &t.acce[nacce++], row.detailSize = sizeof(acce_data_fmt), kind = "ACCESSORY";
    } else if (in(id, 333, 340)) {
      row.cls = ITEM_CLASS_AMMO, row.kind = ITEM_KIND_AMMO;
      row.detail = &t.tama[id - 333], row.detailSize = sizeof(tama_data_fmt), kind = "AMMO";
    } else {
      row.cls = ITEM_CLASS_ITEM, row.kind = ITEM_KIND_ITEM;
      if (id >= ITEM_EVENT_FIRST) kind = "EVENT";
    }
    row.category = u8(id % 16);
    row.price = u32(100 + (id % 50) * 100);
    std::snprintf(t.names[id + 1], sizeof t.names[id + 1], "%s %03d", kind, id);
  }
  std::snprintf(t.names[0], sizeof t.names[0], "-");
  for (int i = 0; i <= ITEM_TBL_ROWS; ++i) t.namep[i] = t.names[i];
  std::snprintf(t.setumei[0], sizeof t.setumei[0], "-");
  for (int id = 0; id < ITEM_SETUMEI_ROWS; ++id)
    std::snprintf(t.setumei[id + 1], sizeof t.setumei[id + 1], "ABOUT ITEM %03d", id);
  for (int i = 0; i <= ITEM_SETUMEI_ROWS; ++i) t.setumeip[i] = t.setumei[i];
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
