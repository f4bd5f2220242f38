// The game on the sample disc with the item screens' billboard groups loaded, and helpers that find
// sample items by the rules they must obey.
#pragma once
#include <gtest/gtest.h>

#include "battle/pending.h"
#include "core/hh_pad.h"
#include "dungeon/pending.h"
#include "items/dungeon_visit.h"
#include "items/h_item.h"
#include "platform/pad/pad.h"
#include "state/st_tbl.h"
#include "state/vost_dat.h"
#include "ui2d/ui2d_game_fixture.h"

class ItemsGameTest : public Ui2dGameTest {
 protected:
  void SetUp() override {
    Ui2dGameTest::SetUp();
    if (HasFatalFailure()) return;
    RunUntilBlank(3);
    Init_StBuff();
    SetDungeonVisit(0);
    *D_BTLWK_PendingCalls() = {};
    ASSERT_TRUE(LoadGroup(0));
    ASSERT_TRUE(LoadGroup(4));
  }
  void TearDown() override {
    pad_host_reset();
    SetDungeonVisit(0);
    Ui2dGameTest::TearDown();
  }
  // Puts an item into a slot with a fresh record.
  static void Slot(s32 slot, u16 item, u16 num = 1) {
    St_SetItemId(slot, item);
    St_SetItemNum(slot, num);
    St_CopyItemData(slot, item);
  }
  // Every sprite of the pool in use with this group and animation.
  static s32 Sprites(s32 group, s32 anim) {
    s32 n = 0;
    for (const BlbrdSprite& s : blbrd_block)
      if (s.inUse && s.state < BLBRD_ST_DESTROY && s.group == group && s.anim == anim) ++n;
    return n;
  }
  static const BlbrdSprite* FindSprite(s32 group, s32 anim) {
    for (const BlbrdSprite& s : blbrd_block)
      if (s.inUse && s.state < BLBRD_ST_DESTROY && s.group == group && s.anim == anim) return &s;
    return nullptr;
  }
};

// The first item of a kind (and, for consumables, of an effect code) in the sample table.
inline u16 FirstOfKind(u8 kind, s32 effect = -1) {
  for (u16 id = 0; id < ITEM_EVENT_FIRST; ++id) {
    const ItemTblRow* r = GetItemTblPtr(id);
    if (!r || r->kind != kind || id == 137 || id == 209 || id == 238) continue;
    if (effect >= 0 && (!H_GetItemDataFmt(id) || H_GetItemDataFmt(id)->effect != effect)) continue;
    return id;
  }
  return ST_NONE;
}
