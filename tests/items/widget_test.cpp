// The item widgets in real frames: the panel's layouts by kind, its slide, the armour gauge, the
// cursor's glide and sparkles, the balloon and the description window's recipes.
#include <gtest/gtest.h>

#include "core/vosttask.h"
#include "items_fixture.h"
#include "platform/text/sjis.h"

namespace {

// Starts single item widgets under the root process, runs real frames and reads the widgets' own
// work records to see which sprites they hold and where. Sprites and pictures appear over frames,
// so a test runs some before it looks, and waits for the picture step to reach 2 where the picture
// matters. Most checks are on animation numbers and sprite slots, as these tell one layout from
// another. Panels also share a picture cache with counted references, so a killed panel must leave
// its count at zero.
class WidgetTest : public ItemsGameTest {
 protected:
  // An item of ST_NONE with an emptyKind asks for an empty slot's layout. The detail is the raw
  // record of a store slot; left null, the panel has just the item id and quantity to go by.
  ProcessRecord* Panel(u16 item, u16 quantity, f32 x, f32 y, s16 emptyKind = 0, const void* detail = nullptr) {
    ItemPanel t;
    H_InitItemPanel(&t);
    t.item = item;
    t.quantity = quantity;
    t.emptyKind = emptyKind;
    t.depth = 150;
    t.detail = detail;
    return startH_ItmPnl2Proc(rootProcessId, x, y, &t);
  }
};

TEST_F(WidgetTest, ArmourGauge) {
  struct Case {
    u32 a, m;
    s32 n;
  } cases[] = {{400, 400, 10}, {1, 400, 1}, {0, 400, 0}, {0, 0, 10}, {57, 0, 10}, {399, 400, 10}, {200, 400, 6},
               {39, 400, 1},   {40, 400, 2}, {900, 400, 10}};
  // The result is a * 10 / m + 1, held to 10: 200 of 400 gives 5 + 1 = 6, 39 gives 0 + 1 = 1 and
  // 40 gives 2. No points give 0, so one point still shows a segment. A maximum of zero gives 10
  // even with no points, so it has to be tested first, before the division.
  for (const Case& c : cases) EXPECT_EQ(H_ItemPanelArmourGauge(c.a, c.m), c.n) << c.a << "/" << c.m;
}

TEST_F(WidgetTest, EmptyArmourSlotShowsItsLabelAndPicture) {
  ProcessRecord* p = Panel(ST_NONE, 0, 256, 12, 4);
  ASSERT_TRUE(p);
  RunFrames(3);
  ItemPanel* pn = &H_GetItemPnlPtrItmPnlDraw2(p)->panel;
  ASSERT_NE(pn->frame, nullptr);
  EXPECT_EQ(pn->frame->anim, 167);
  ASSERT_NE(pn->label, nullptr);
  EXPECT_EQ(pn->label->anim, 3);
  EXPECT_EQ(pn->icon, nullptr);
  EXPECT_EQ(pn->pictureEntry, 210);
  for (BlbrdSprite* s : pn->kindSprite) EXPECT_EQ(s, nullptr);
  // The picture arrives some frames after the panel; the limit of thirty turns a picture that
  // never comes into a failure instead of an endless loop.
  for (int i = 0; i < 30 && pn->pictureStep != 2; ++i) RunFrames(1);
  EXPECT_EQ(pn->pictureStep, 2);
  ASSERT_NE(pn->pictureSprite, nullptr);
  // The picture sits 16 to the right of the panel's own x of 256.
  EXPECT_EQ(pn->pictureSprite->x, 272.0f);
  killProcess(p);
  RunFrames(2);
  // The panel held a reference on entry 210 while it lived; ending it must give that back.
  EXPECT_EQ(H_ITEM_PANEL_TEXTURE_CASH[210].ref, 0);
}

// What each kind lays out: the kind sprites' animations in slot order (0 none).
TEST_F(WidgetTest, KindLayouts) {
  const u16 gun = FirstOfKind(ITEM_KIND_GUN), sword = FirstOfKind(ITEM_KIND_SWORD), bomb = FirstOfKind(ITEM_KIND_BOMB);
  const u16 ware = FirstOfKind(ITEM_KIND_ARMOUR), ammo = FirstOfKind(ITEM_KIND_AMMO);
  const u16 acce = FirstOfKind(ITEM_KIND_ACCESSORY), hp = FirstOfKind(ITEM_KIND_ITEM, 1);
  const u16 quiet = FirstOfKind(ITEM_KIND_ITEM, 15);
  // The icon in slot 23 is animation 37 plus the ammunition type. The type is read from row 0 of
  // the gun table, so the first gun found must be the one that row describes.
  const u16 gunType = GetItemGunTblPtr(0)->tamaType;
  struct Case {
    const char* name;
    u16 item;
    std::vector<std::pair<s32, s32>> sprites;  // (slot, animation)
    bool text;
  } cases[] = {
      {"gun", gun, {{0, 23}, {1, 24}, {2, 25}, {3, 26}, {20, 35}, {21, 34}, {22, 31}, {23, 37 + gunType}, {24, 35}, {25, 34}}, false},
      {"sword", sword, {{0, 23}, {1, 24}, {2, 25}, {3, 26}, {20, 35}, {21, 34}, {22, 31}}, false},
      {"bomb", bomb, {{0, 23}, {1, 24}, {2, 25}, {3, 26}, {20, 35}, {21, 34}, {22, 31}}, false},
      {"armour at full points", ware,
       {{0, 27}, {1, 88}, {2, 28}, {4, 32}, {5, 32}, {6, 32}, {7, 32}, {8, 32}, {9, 32}, {10, 32}, {11, 32}, {12, 32},
        {13, 32}, {20, 35}, {21, 34}, {22, 31}}, false},
      {"ammunition", ammo, {{0, 23}, {23, 37 + 1}, {24, 35}, {25, 34}}, false},
      {"accessory", acce, {{0, 81 + static_cast<const acce_data_fmt*>(GetItemTblPtr(acce)->detail)->paramCode}, {20, 35}, {21, 34}, {22, 31}}, true},
      {"hp consumable", hp, {{0, 29}, {20, 35}, {21, 34}, {22, 31}}, true},
      {"consumable of code 15", quiet, {{20, 35}, {21, 34}, {22, 31}}, true},
  };
  for (const Case& c : cases) {
    ASSERT_NE(c.item, ST_NONE) << c.name;
    ProcessRecord* p = Panel(c.item, 50, 256, 12);
    RunFrames(2);
    const ItemPanel* pn = &H_GetItemPnlPtrItmPnlDraw2(p)->panel;
    std::vector<std::pair<s32, s32>> got;
    // Gathered in slot order, so one comparison catches a missing sprite, an extra one and a wrong
    // animation. The armour has no slot record here and shows its full gauge, the ten segments in
    // slots 4 to 13.
    for (s32 i = 0; i < 30; ++i)
      if (pn->kindSprite[i]) got.push_back({i, pn->kindSprite[i]->anim});
    EXPECT_EQ(got, c.sprites) << c.name;
    EXPECT_EQ(pn->kindText[0] != nullptr, c.text) << c.name;
    ASSERT_NE(pn->icon, nullptr);
    EXPECT_EQ(pn->icon->anim, 147 + GetItemTblPtr(c.item)->icon) << c.name;
    EXPECT_EQ(pn->frame->anim, 61);
    killProcess(p);
    RunFrames(1);
  }
}

// A slot record of a damaged save: an ammunition type past the icons and armour points past the
// maximum are shown without reading outside a table.
TEST_F(WidgetTest, OddRecordsOfASave) {
  const u16 ammo = FirstOfKind(ITEM_KIND_AMMO), ware = FirstOfKind(ITEM_KIND_ARMOUR);
  Slot(5, ammo, 20);
  u16 odd = 9000;
  // The record is raw bytes, so the value is copied in at its offset rather than written through a
  // u16 pointer, which might not be aligned.
  std::memcpy(St_GetItemData(5)->raw + TAMA_OFS_TYPE, &odd, 2);
  Slot(6, ware);
  u16 pts = 60000;
  std::memcpy(St_GetItemData(6)->raw + WARE_OFS_POINT, &pts, 2);
  ProcessRecord* a = Panel(ammo, 20, 256, 12, 0, St_GetItemData(5)->raw);
  ProcessRecord* w = Panel(ware, 1, 256, 90, 0, St_GetItemData(6)->raw);
  ProcessRecord* far = Panel(9000, 1, 256, 168);
  RunFrames(3);
  // Type 9000 would ask for animation 9037; the panel leaves the slot empty instead.
  EXPECT_EQ(H_GetItemPnlPtrItmPnlDraw2(a)->panel.kindSprite[23], nullptr);
  s32 segments = 0;
  // The null test comes first because unused slots hold no sprite; each true adds one. 60000
  // points still give ten segments.
  for (BlbrdSprite* s : H_GetItemPnlPtrItmPnlDraw2(w)->panel.kindSprite) segments += s && s->anim == 32;
  EXPECT_EQ(segments, 10);
  EXPECT_EQ(H_GetItemPnlPtrItmPnlDraw2(far)->panel.icon, nullptr);
  EXPECT_EQ(H_GetItemPnlPtrItmPnlDraw2(far)->panel.pictureEntry, -1);
  for (ProcessRecord* p : {a, w, far}) killProcess(p);
  RunFrames(1);
}

// An event item reaches a panel through the item get screen: no cache entry (the cache ends at id
// 400), its own event item picture instead; destroyed mid-read, the read is finished by the cache.
TEST_F(WidgetTest, EventItemPanelShowsTheEventItemPicture) {
  ProcessRecord* p = Panel(405, 1, 256, 12);
  for (int i = 0; i < 60 && H_GetItemPnlPtrItmPnlDraw2(p)->panel.pictureStep != 2; ++i) RunFrames(1);
  const ItemPanel& pn = H_GetItemPnlPtrItmPnlDraw2(p)->panel;
  EXPECT_EQ(pn.pictureEntry, -1);
  ASSERT_EQ(pn.pictureStep, 2);
  ASSERT_NE(pn.pictureSprite, nullptr);
  // The sprite takes 64 texels of a raster 128 wide, so the two widths are checked apart.
  EXPECT_EQ(pn.pictureSprite->texW, 64);
  EXPECT_EQ(pn.picture->raster->width, 128);
  killProcess(p);
  ProcessRecord* q = Panel(406, 1, 256, 12);
  RunFrames(2);
  killProcess(q);
  RunFrames(30);
  for (const ItemPanelTextureCash& e : H_ITEM_PANEL_TEXTURE_CASH) EXPECT_EQ(e.ref, 0);
}

TEST_F(WidgetTest, PanelSlidesFasterEachFrameAndStopsOnTheTarget) {
  ProcessRecord* p = Panel(0, 1, 85, 302);
  RunFrames(1);  // created
  H_ItmPnl2Move(p, 85, 68, 0);
  std::vector<f32> ys;
  // Forty frames bound the loop in case the panel never comes to rest.
  while (!H_ItmPnl2Rest(p) && ys.size() < 40) {
    RunFrames(1);
    ys.push_back(H_GetItemPnlPtrItmPnlDraw2(p)->panel.y);
  }
  ASSERT_GE(ys.size(), 4u);
  // Each step is 1.5 longer than the last: 302 - 1.5 = 300.5, then - 3 = 297.5, then - 4.5 = 293.
  // At that rate seventeen steps cover 229.5 of the 234, and the eighteenth would overshoot, so
  // the last one must be cut to land on 68.
  EXPECT_EQ(ys[0], 300.5f);
  EXPECT_EQ(ys[1], 297.5f);
  EXPECT_EQ(ys[2], 293.0f);
  EXPECT_EQ(ys.back(), 68.0f);
  // Written as i + 1 < size because size() - 1 would wrap round on an empty list. A strict fall
  // also shows that no frame is spent standing still before rest is reported.
  for (size_t i = 0; i + 1 < ys.size(); ++i) EXPECT_GT(ys[i], ys[i + 1]);
  EXPECT_EQ(H_GetItemPnlPtrItmPnlDraw2(p)->panel.x, 85.0f);
  // A start delay holds it.
  H_ItmPnl2Move(p, 85, 100, 3);
  RunFrames(3);
  EXPECT_EQ(H_GetItemPnlPtrItmPnlDraw2(p)->panel.y, 68.0f);
  RunFrames(1);
  // Three frames of delay leave it at 68, and the fourth moves it by 1.5: the speed starts afresh
  // with each move and works downwards too.
  EXPECT_EQ(H_GetItemPnlPtrItmPnlDraw2(p)->panel.y, 69.5f);
  killProcess(p);
  RunFrames(1);
}

TEST_F(WidgetTest, CursorGlidesAndSheds) {
  ProcessRecord* c = startH_ItemScn1CurDraw(rootProcessId, 4, 99, 148);
  ASSERT_TRUE(c);
  RunFrames(2);
  ItemCursorWork* w = H_ItemCursorWork(c);
  ASSERT_EQ(w->mode, 1);
  w->markerWanted = 1;
  H_ItemCursorGlide(c, 4, 125, 5);
  RunFrames(1);
  // One fifth of the 26 to go. The expected value is the same float expression, as 5.2 has no
  // exact binary form and the comparison is exact.
  EXPECT_EQ(w->y, 99.0f + 26.0f / 5.0f);
  RunFrames(4);
  // Five frames in all, and the cursor must stand on the target itself, with no rounding left over
  // from the steps.
  EXPECT_EQ(w->y, 125.0f);
  EXPECT_EQ(w->mode, 1);
  ASSERT_NE(w->marker, nullptr);
  EXPECT_EQ(w->marker->anim, 104);
  // Sideways: the marker goes until the glide ends.
  H_ItemCursorGlide(c, 40, 125, 4);
  RunFrames(1);
  EXPECT_EQ(w->marker, nullptr);
  RunFrames(3);
  EXPECT_NE(w->marker, nullptr);
  EXPECT_GT(Sprites(4, 105), 0);
  // Sparkles never pass thirty.
  RunFrames(120);
  EXPECT_LE(Sprites(4, 105), 30);
  // Setting the mode by hand starts the fade-out; after 31 frames the cursor is at mode 5 with
  // alpha 0, but its process still has to be killed.
  w->mode = 3;
  RunFrames(31);
  EXPECT_EQ(w->mode, 5);
  EXPECT_EQ(w->cursor->fade[0].a, 0);
  killProcess(c);
  RunFrames(1);
}

TEST_F(WidgetTest, BalloonIsNarrowWithoutABattle) {
  for (bool battle : {false, true}) {
    // Set before the balloon is started, since this flag alone differs between the two passes and
    // picks animation 94 or 95.
    St_SetExist(0, battle);
    ProcessRecord* b = startH_BaloonMsg1Draw(rootProcessId, 250, 28, 184, 14);
    RunFrames(20);
    auto* w = static_cast<BaloonMsg1Work*>(b->data);
    EXPECT_EQ(w->balloon->anim, battle ? 95 : 94);
    EXPECT_EQ(w->alpha, 255);
    killProcess(b);
    RunFrames(1);
  }
  EXPECT_EQ(h_baloon_ap[15], 0);
  EXPECT_EQ(h_baloon_ap[14], 30);
  EXPECT_STREQ(h_baloon_msg[15], "置く"_sj);
}

TEST_F(WidgetTest, DescriptionWindowRecipes) {
  // 150 is in three of the example recipes.
  u16 partner = 0, result = 0;
  u32 hint = 0;
  // An index of -1 asks for the count, and the three outputs may then be null. An index from 0 up
  // fills them with that recipe's partner, result and hint.
  const s32 n = H_ItemSetumeiRecipes(150, -1, nullptr, nullptr, nullptr);
  EXPECT_GE(n, 2);
  H_ItemSetumeiRecipes(150, 0, &partner, &result, &hint);
  EXPECT_EQ(partner, 251);
  EXPECT_EQ(result, 199);
  EXPECT_EQ(hint, 1u);
  // The recipe making 376 is neither counted nor listed.
  for (const AlchemyRow* r = Alchemy_Tbl; r->first != ST_NONE; ++r)
    if (r->result == 376) {
      const s32 with = H_ItemSetumeiRecipes(r->first, -1, nullptr, nullptr, nullptr);
      s32 all = 0;
      for (const AlchemyRow* q = Alchemy_Tbl; q->first != ST_NONE; ++q) all += q->first == r->first || q->second == r->first;
      // The plain count takes each row with the item on either side, once even if it is on both;
      // the row making 376 is the one that must be absent from the widget's count.
      EXPECT_EQ(with, all - 1);
    }
  // ST_NONE is also the end mark of the table, so it must match no recipe.
  EXPECT_EQ(H_ItemSetumeiRecipes(ST_NONE, -1, nullptr, nullptr, nullptr), 0);
  // Placed on the side away from the column.
  for (auto [x, want] : {std::pair{256.0f, 5.0f}, std::pair{85.0f, 239.0f}}) {
    ProcessRecord* d = startH_ItemSetumeiDraw(rootProcessId, x, 12, 139, 150);
    RunFrames(2);
    auto* w = static_cast<ItemSetumeiWork*>(d->data);
    EXPECT_EQ(w->x, want);
    EXPECT_EQ(w->y, 3.0f);
    EXPECT_EQ(w->recipes, n);
    s32 rows = 0;
    for (BlbrdSprite* s : w->sprite) rows += s && s->anim == 93;
    EXPECT_EQ(rows, 7);
    // State 2 makes the window end itself, so there is no kill here and the process must be gone
    // two frames later.
    w->state = 2;
    RunFrames(2);
    EXPECT_FALSE(existProcess(d));
  }
}

}  // namespace
