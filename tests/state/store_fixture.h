// Shared fixture of the status-store tests: a fresh new game and helpers that find sample items by
// the rules they must obey, never by their invented ids.
#pragma once
#include <gtest/gtest.h>

#include "engine/plugins/pending.h"
#include "state/st_tbl.h"
#include "state/vost_dat.h"

inline u16 find_item(u8 kind, s16 code = 0) {
  for (u16 id = 0; id < ITEM_EVENT_FIRST; ++id) {
    const ItemTblRow* r = GetItemTblPtr(id);
    if (!r || r->kind != kind) continue;
    if (code == 0) return id;
    for (s32 k = 0; k < 3; ++k)
      if (GetItemAddParam(id, k) == code) return id;
  }
  ADD_FAILURE() << "no sample item of kind " << int(kind) << " with code " << code;
  return ST_NONE;
}

// An accessory raising body parameter `param` (0..6) with an amount of the given sign and no code
// that the tests look at.
inline u16 find_accessory(u16 param, bool negative) {
  for (u16 id = 0; id < ITEM_EVENT_FIRST; ++id) {
    const ItemTblRow* r = GetItemTblPtr(id);
    if (!r || r->kind != ITEM_KIND_ACCESSORY) continue;
    auto* a = static_cast<const acce_data_fmt*>(r->detail);
    if (a->paramCode == param && (a->amount < 0) == negative) return id;
  }
  ADD_FAILURE() << "no accessory for parameter " << param;
  return ST_NONE;
}

inline void equip(s32 slot, u16 item, u16 num = 1) {
  St_SetItemId(slot, item);
  St_SetItemNum(slot, num);
  St_CopyItemData(slot, item);
}

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RpRandomSeed(12345);
    Init_StBuff();
  }
};
