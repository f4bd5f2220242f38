// Item slots, equipment codes, home storage, battery and ammunition.
#include <cstring>

#include "core/pending.h"
#include "state/st_tbl.h"
#include "state/vost_dat.h"

namespace {

PcStatus& pc() { return StBuff.pc_status; }
bool valid_slot(s32 slot) { return slot >= 0 && slot < ST_ITEM_SLOTS; }

// Item data is raw bytes, so memcpy reads the field without relying on alignment. The offset must
// leave two bytes inside raw.
u16 rd16(const ItemData* d, u32 ofs) {
  u16 v;
  std::memcpy(&v, d->raw + ofs, 2);
  return v;
}

}  // namespace

// Item ids come from scripts, shops and saved slots: an id outside the table has no row.
const ItemTblRow* GetItemTblPtr(u16 item) { return item < ITEM_TBL_ROWS ? &h_item_tbl()[item] : nullptr; }

const char* GetItemName(u16 item) {
  // Row 0 is the text for no item and the rest are shifted by one: item 5 uses row 6. Ids past the
  // table also fall back to row 0.
  if (item == ST_NONE) return ItemNameList()[0];
  return item < ITEM_TBL_ROWS ? ItemNameList()[item + 1] : ItemNameList()[0];
}

const char* GetItemSetumei(u16 item) {
  if (item == ST_NONE) return ItemSetumeiList()[0];
  // The descriptions have their own row limit, separate from the one for names.
  return item < ITEM_SETUMEI_ROWS ? ItemSetumeiList()[item + 1] : ItemSetumeiList()[0];
}

// The row's kind decides which struct detail is cast to, so the two must agree in the table. Other
// kinds, unknown items and numbers outside 0 to 2 give 0.
s16 GetItemAddParam(u16 item, s32 number) {
  const ItemTblRow* row = GetItemTblPtr(item);
  if (!row || !row->detail || number < 0 || number > 2) return 0;
  switch (row->kind) {
    case ITEM_KIND_GUN: return static_cast<const gun_data_fmt*>(row->detail)->addParam[number];
    case ITEM_KIND_SWORD: return static_cast<const sword_data_fmt*>(row->detail)->addParam[number];
    case ITEM_KIND_BOMB: return static_cast<const bomb_data_fmt*>(row->detail)->addParam[number];
    case ITEM_KIND_ARMOUR: return static_cast<const ware_data_fmt*>(row->detail)->addParam[number];
    case ITEM_KIND_ACCESSORY: return static_cast<const acce_data_fmt*>(row->detail)->addParam[number];
    default: return 0;
  }
}

// Only slots 0 to 4 count; the same item in the bag has no effect. Ask for nonzero codes, since 0
// is also what GetItemAddParam returns when there is nothing to report.
s32 ChkEquipItemAddParam(s16 code) {
  for (s32 slot = 0; slot < 5; ++slot)
    for (s32 k = 0; k < 3; ++k)
      if (GetItemAddParam(pc().item[slot].id, k) == code) return 1;
  return 0;
}

u16 St_GetItemId(s32 slot) { return valid_slot(slot) ? pc().item[slot].id : ST_NONE; }
// Changes the id alone. The count and the slot's item data stay as they were and have to be set
// separately, as H_SetItemToBag does.
void St_SetItemId(s32 slot, u16 item) {
  if (valid_slot(slot)) pc().item[slot].id = item;
}
u16 St_GetItemNum(s32 slot) {
  if (!valid_slot(slot) || pc().item[slot].id == ST_NONE) return 0;
  return pc().item[slot].num;
}
void St_SetItemNum(s32 slot, u16 num) {
  if (valid_slot(slot)) pc().item[slot].num = num;
}
ItemData* St_GetItemData(s32 slot) { return valid_slot(slot) ? &pc().itemData[slot] : nullptr; }

void St_CopyItemData(s32 slot, u16 item) {
  if (!valid_slot(slot)) return;
  ItemData& d = pc().itemData[slot];
  // Cleared first, so an item without a fitting detail record leaves zeros instead of the previous
  // item's bytes. The copy gives each slot its own values to change, such as rounds or armour
  // points.
  std::memset(d.raw, 0, sizeof d.raw);
  const ItemTblRow* row = GetItemTblPtr(item);
  if (row && row->detail && row->detailSize <= sizeof d.raw) std::memcpy(d.raw, row->detail, row->detailSize);
}

// Sums the counts of matching slots from first up to but not including end, with the range clamped
// to the real slots.
u16 St_GetNumItem(u16 item, s32 first, s32 end) {
  u16 sum = 0;
  if (first < 0) first = 0;
  if (end > ST_ITEM_SLOTS) end = ST_ITEM_SLOTS;
  for (s32 s = first; s < end; ++s)
    if (pc().item[s].id == item) sum = u16(sum + pc().item[s].num);
  return sum;
}
u16 St_GetNumCarryItem(u16 item) { return St_GetNumItem(item, 0, ST_ITEM_SLOTS); }
u16 St_GetNumEquipItem(u16 item) { return St_GetNumItem(item, 0, 5); }

namespace {

s32 dec_item(u16 item, s32 first, s32 end) {
  for (s32 s = first; s < end; ++s) {
    ItemSlot& slot = pc().item[s];
    // ST_NONE is refused because it would otherwise match an empty slot and report success.
    if (slot.id != item || item == ST_NONE) continue;
    if (slot.num > 0) slot.num = u16(slot.num - 1);
    // Using the last unit frees the slot: a count of 1 drops to 0 and the id becomes ST_NONE. Only
    // the first matching slot is touched.
    if (slot.num == 0) slot.id = ST_NONE;
    return 1;
  }
  return 0;
}

}  // namespace

s32 St_DecCarryItem(u16 item) { return dec_item(item, ST_BAG_FIRST, ST_ITEM_SLOTS); }
s32 St_DecEquipItem(u16 item) { return dec_item(item, 0, 5); }

s32 H_SetItemToBag(u16 item, u16 num) {
  // Event items take no bag slot: item n sets game flag n + 1600 and num is ignored. Ids past the
  // table return 0.
  if (item >= ITEM_EVENT_FIRST) {
    if (item < ITEM_TBL_ROWS) SetGameFlag(u16(item + 1600), "vost_dat", __LINE__);
    return item < ITEM_TBL_ROWS ? 1 : 0;
  }
  for (s32 s = ST_BAG_FIRST; s < ST_ITEM_SLOTS; ++s) {
    // Items are not stacked onto a slot that already holds the same id; each call needs a free
    // slot, and a full bag returns 0.
    if (pc().item[s].id != ST_NONE) continue;
    pc().item[s].id = item;
    pc().item[s].num = num;
    St_CopyItemData(s, item);
    return 1;
  }
  return 0;
}

u16 St_GetRoomItemNum(u16 item) { return item < ST_ROOM_ITEMS ? pc().roomItem[item] : 0; }

const ItemTblRow* St_SetRoomItemNum(u16 item, s32 num) {
  const ItemTblRow* row = GetItemTblPtr(item);
  // The row is returned even when the item has no home storage and nothing was stored, so a
  // non-null result does not prove a change.
  if (item >= ST_ROOM_ITEMS || !row) return row;
  s32 limit = row->cls == ITEM_CLASS_AMMO ? 999 : 99;
  // Clamped while still 32 bits wide, before narrowing to u16: 1200 rounds of ammunition become
  // 999, and -5 becomes 0.
  if (num > limit) num = limit;
  if (num < 0) num = 0;
  pc().roomItem[item] = u16(num);
  return row;
}

s16 St_GetBatteryMax(u16 id) { return id == ST_PC_ID ? pc().batteryMax : 0; }
void St_SetBatteryMax(u16 id, s16 v) {
  if (id == ST_PC_ID) pc().batteryMax = v;
}
s16 St_GetBattery(u16 id) { return id == ST_PC_ID ? pc().battery : 0; }
void St_SetBattery(u16 id, s16 v) {
  if (id == ST_PC_ID) pc().battery = v;
}

namespace {
u8 slot_kind(s32 slot) {
  const ItemTblRow* row = GetItemTblPtr(pc().item[slot].id);
  return row ? row->kind : 0xFF;
}
}  // namespace

// A gun reports the capacity held in its slot's data; any other item counts as 1 and an empty slot
// as 0.
s32 St_GetMaxTamaNumBag(s32 slot) {
  if (!valid_slot(slot) || pc().item[slot].id == ST_NONE) return 0;
  if (slot_kind(slot) != ITEM_KIND_GUN) return 1;
  return rd16(&pc().itemData[slot], GUN_OFS_TAMA_MAX);
}

s32 St_GetNowTamaNumBag(s32 slot) {
  if (!valid_slot(slot) || pc().item[slot].id == ST_NONE) return 0;
  if (slot_kind(slot) != ITEM_KIND_GUN) return 1;
  return rd16(&pc().itemData[slot], GUN_OFS_TAMA_NOW);
}

// For a gun this adds up the matching ammunition in the bag, so stacks of 30 and 12 give 42;
// rounds already loaded are not included.
s32 St_GetAllTamaNumBag(s32 slot) {
  if (!valid_slot(slot) || pc().item[slot].id == ST_NONE) return 0;
  u8 kind = slot_kind(slot);
  s32 sum = 0;
  if (kind == ITEM_KIND_GUN) {
    u16 type = rd16(&pc().itemData[slot], GUN_OFS_TAMA_TYPE);
    for (s32 s = ST_BAG_FIRST; s < ST_ITEM_SLOTS; ++s)
      if (pc().item[s].id != ST_NONE && slot_kind(s) == ITEM_KIND_AMMO &&
          rd16(&pc().itemData[s], TAMA_OFS_TYPE) == type)
        sum += pc().item[s].num;
  } else if (kind == ITEM_KIND_BOMB) {
    // For a bomb, bag slots with the same id are counted, not their quantities: three slots give 3
    // whatever their num.
    for (s32 s = ST_BAG_FIRST; s < ST_ITEM_SLOTS; ++s)
      if (pc().item[s].id == pc().item[slot].id) ++sum;
  }
  return sum;
}
