// The three shops: the mail-order shop's list, prices, cart, payment and delivery; the school shop's
// discount, quantities and hand-over; the trade shop's offers by trade count and a trade from the
// equipment through the source chooser.
#include <gtest/gtest.h>

#include "golden.h"
#include "items/h_item.h"
#include "items/h_shops.h"
#include "state/st_tbl.h"
#include "pad_steps.h"
#include "state/screen_fixture.h"
#include "state/vost_dat.h"
#include "ui2d/h_msgdlg.h"

namespace {

// Plays the three shops through with the controller and checks money, cart and handed-over goods
// in the stored state. Price and list rules are first checked as plain functions, and the shop
// tests then rely on the same numbers. Each shop test sets money, parameters, flags or items
// before it starts the shop, waits for the state in which the shop takes input, and presses
// buttons. Goods put in the cart, goods paid for and goods delivered are separate stages, and the
// checks between presses keep them apart.
ProcWord shops_owner(ProcessRecord*) { return PROC_CONTINUE; }
// Gives the dialog's work, or null when there is no dialog or its process has ended. The existence
// check has to come before the data is read, since a stored pointer can outlive its process.
MsgDialogWork* shops_dialog(ProcessRecord* p) {
  return p && existProcess(p) ? static_cast<MsgDialogWork*>(p->data) : nullptr;
}

s32 ZudiListed(s32 english) {
  s32 n = 0;
  // Counts the rows open at this English level. The field is compared as a signed 16-bit number,
  // so one holding 0xFFFF would count as -1 and be listed even at level 0.
  for (const ZudiStockRow& r : shopsite_commodity_data) n += english >= s16(r.english);
  return n;
}

TEST(ShopTables, PricesAndLists) {
  EXPECT_EQ(ZudiListed(0), 18);
  EXPECT_EQ(ZudiListed(10), 28);
  EXPECT_EQ(ZudiListed(30), 42);
  // Each point of the second argument takes one percent off: 280000 at 30 gives 196000, and 500 at
  // 7 gives 465.
  EXPECT_EQ(H_ZudiUnitPrice(280000, 30), 196000);
  EXPECT_EQ(H_ZudiUnitPrice(500, 7), 465);
  EXPECT_EQ(H_ZudiUnitPrice(2280000, 0), 2280000);
  struct School {
    s32 price, ne, unit;
  } school[] = {{70, 10, 63}, {320, 3, 310}, {3500000, 30, 2450000}, {70, 0, 70}, {1000, 30, 700}};
  // The school shop uses the same percentage and drops the fraction: 320 at 3 is 310.4, so 310 is
  // asked.
  for (const School& c : school) EXPECT_EQ(M_StoreUnitPrice(c.price, c.ne), c.unit) << c.price << " " << c.ne;
  s16 list[64];
  // The list starts with 20 offers and grows with the number of trades made, up to 29 at 50. The
  // largest unsigned count must still give 29; read as a signed number it would be -1 and open
  // nothing extra.
  EXPECT_EQ(M_TradeListOffers(0, 0, list, 64), 20);
  EXPECT_EQ(list[19], 19);
  EXPECT_EQ(M_TradeListOffers(1, 0, list, 64), 21);
  EXPECT_EQ(M_TradeListOffers(49, 0, list, 64), 28);
  EXPECT_EQ(M_TradeListOffers(50, 0, list, 64), 29);
  EXPECT_EQ(M_TradeListOffers(0xFFFFFFFFu, 0, list, 64), 29);
}

class ShopTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    if (HasFatalFailure()) return;
    PadSteps::HoldGameSequence();
    RunFrames(2);
    Init_StBuff();
    // The slots are emptied after the state is set up, so a test holds only the items it puts
    // there itself. The trade without the required item depends on this.
    for (s32 s = 0; s < ST_ITEM_SLOTS; ++s) St_SetItemId(s, ST_NONE), St_SetItemNum(s, 0);
    owner = regProcess__(nullptr, 2113, "test owner", shops_owner, nullptr, nullptr);
  }
  // Waits until the dialog takes input; the tests press a button only after that.
  bool DialogWaits(ProcessRecord* dialog) {
    return RunUntil([&] { return shops_dialog(dialog) && shops_dialog(dialog)->state == MSGDLG_ST_INPUT; }, 200);
  }
  ProcessRecord* owner = nullptr;
};

TEST_F(ShopTest, ZudiBuysTwoBombsAndQueuesOneDeliveryOnLeaving) {
  St_SetParamEnglish(ST_PC_ID, 10);
  St_SetParamNE(ST_PC_ID, 7);
  St_SetPcMony(ST_PC_ID, 100000);
  ProcessRecord* shop = startH_ZudiDraw(owner);
  ASSERT_NE(shop, nullptr);
  auto ready = [&](u16 mode) {
    // The top page is ready only when the mode is reached, no zoom process is left and the cursor
    // reports that it is in place. The work is checked first because it may not exist in the early
    // frames.
    return RunUntil([&] { return H_ZudiWork(shop) && H_ZudiWork(shop)->mode == mode && !H_ZudiWork(shop)->zoom && H_SyncZudiCurDraw(H_ZudiWork(shop)->cursor); }, 200);
  };
  const bool up = ready(3);
  ZudiWork* w = H_ZudiWork(shop);
  // The result is kept in a variable so that a failure can print which of the three conditions was
  // not met.
  ASSERT_TRUE(up) << (w ? w->mode : 99) << " zoom " << (w && w->zoom ? getProcessStat(w->zoom) : -1) << " cur " << (w ? H_SyncZudiCurDraw(w->cursor) : -1);
  ASSERT_EQ(w->count, 28);
  s32 bomb = -1;
  // Finds the row of item 67 in the list as shown, since the cart and the bought counts go by row
  // and not by item number. The loop stops at the first match.
  for (s32 i = 0; i < w->count && bomb < 0; ++i)
    if (shopsite_commodity_data[w->list[i]].item == 67) bomb = i;
  ASSERT_GE(bomb, 0);
  press(PAD_CIRCLE);
  ASSERT_TRUE(RunUntil([&] { return w->mode == 5 && !w->zoom; }, 60));
  RunFrames(12);
  for (s32 i = 0; i < bomb; ++i) press(PAD_DOWN);
  EXPECT_EQ(w->top + w->row, bomb);
  press(PAD_RIGHT);
  press(PAD_RIGHT);
  EXPECT_EQ(w->cart[bomb], 2);
  RunFrames(12);
  GsPicture pic = Picture();
  EXPECT_GOLDEN("items", "zudi_cart", pic.width, pic.height, pic.rgba);
  press(PAD_START);
  // START pays for the whole cart: the price of 500 less 7 % is 465, and two of them make 930.
  EXPECT_EQ(St_GetPcMony(ST_PC_ID), 100000 - 930);
  EXPECT_EQ(w->bought[bomb], 2);
  // Back to the top page and out: the purchase is queued for delivery.
  press(PAD_CROSS);
  ASSERT_TRUE(ready(3));
  // Paid, but not yet queued: the delivery entry is written only when the shop is left, not on the
  // way back to the top page.
  EXPECT_EQ(St_GetReciveBuffPtr()->zudi[0].used, 0);
  press(PAD_CROSS);
  ASSERT_TRUE(RunUntil([] { return searchProcessName("H_ZudiDraw") == nullptr; }, 300));
  const ReciveEntry& e = St_GetReciveBuffPtr()->zudi[0];
  EXPECT_EQ(e.used, 1);
  EXPECT_EQ(e.item[0], 67);
  // Two pieces of one item share a single entry with a count of 2, so the second entry stays free.
  EXPECT_EQ(e.num[0], 2);
  EXPECT_EQ(St_GetReciveBuffPtr()->zudi[1].used, 0);
}

// With the delivery list full a cart is not paid for, so nothing paid is lost; a shop ended from
// outside still queues what was paid.
TEST_F(ShopTest, ZudiPaysOnlyForWhatCanBeDelivered) {
  St_SetPcMony(ST_PC_ID, 5000);
  // Fills every delivery entry, so there is no room for a purchase.
  for (s32 i = 0; i < ST_RECIVE_ENTRIES; ++i) St_SetZUDIReciveItem(120, 1);
  ProcessRecord* shop = startH_ZudiDraw(owner);
  ASSERT_TRUE(RunUntil([&] { return H_ZudiWork(shop) && H_ZudiWork(shop)->mode == 3 && !H_ZudiWork(shop)->zoom && H_SyncZudiCurDraw(H_ZudiWork(shop)->cursor); }, 200));
  ZudiWork* w = H_ZudiWork(shop);
  press(PAD_CIRCLE);
  ASSERT_TRUE(RunUntil([&] { return w->mode == 5 && !w->zoom; }, 60));
  s32 ammo = -1;  // a cheap row: the first ammunition
  for (s32 i = 0; i < w->count && ammo < 0; ++i)
    if (shopsite_commodity_data[w->list[i]].item == 334) ammo = i;
  for (s32 i = 0; i < ammo; ++i) press(PAD_DOWN);
  press(PAD_RIGHT);
  press(PAD_START);
  // The refused payment changes neither the money nor the bought count, and the cart keeps its
  // piece.
  EXPECT_EQ(St_GetPcMony(ST_PC_ID), 5000);
  EXPECT_EQ(w->bought[ammo], 0);
  // One delivery entry comes free: now it is paid, and the ended shop queues it.
  St_GetReciveBuffPtr()->zudi[5].used = 0;
  // No piece is added again before this START, so it pays for the one still in the cart.
  press(PAD_START);
  EXPECT_EQ(St_GetPcMony(ST_PC_ID), 4000);
  // Ended from outside instead of with CROSS. The paid piece must still reach the queue, in entry
  // 5, the only one that was freed.
  killProcess(shop);
  RunFrames(3);
  EXPECT_EQ(St_GetReciveBuffPtr()->zudi[5].item[0], 334);
  EXPECT_EQ(St_GetReciveBuffPtr()->zudi[5].num[0], 1);
}

TEST_F(ShopTest, SchoolShopSellsThreePiecesAndHandsThemOverOnLeaving) {
  St_SetParamNE(ST_PC_ID, 10);
  St_SetPcMony(ST_PC_ID, 1000);
  ProcessRecord* shop = startM_StoreDraw(owner);
  ASSERT_NE(shop, nullptr);
  ASSERT_TRUE(RunUntil([&] { return M_StoreWork(shop) && M_StoreWork(shop)->state == 3; }, 200));
  StoreWork* w = M_StoreWork(shop);
  EXPECT_EQ(w->count, 14);  // flag 850 is not set
  EXPECT_EQ(schoolshop_commodity_data[w->list[0]].item, 165u);
  for (int i = 0; i < 3; ++i) press(PAD_RIGHT);
  EXPECT_EQ(w->pending[0], 3);
  // One piece costs 70 less 10 %, which is 63, and three make 189. The money stays untouched until
  // START, which moves the pieces from pending to bought and clears the total.
  EXPECT_EQ(w->total, 189);
  RunFrames(12);
  GsPicture pic = Picture();
  EXPECT_GOLDEN("items", "store_page", pic.width, pic.height, pic.rgba);
  press(PAD_START);
  EXPECT_EQ(St_GetPcMony(ST_PC_ID), 1000 - 189);
  EXPECT_EQ(w->bought[0], 3);
  EXPECT_EQ(w->total, 0);
  // More than the money holds is refused.
  St_SetPcMony(ST_PC_ID, 62);
  // Money of 62 is one short of the price of 63, so the piece is refused; with exactly 63 it is
  // accepted.
  press(PAD_RIGHT);
  EXPECT_EQ(w->pending[0], 0);
  St_SetPcMony(ST_PC_ID, 63);
  press(PAD_RIGHT);
  EXPECT_EQ(w->pending[0], 1);
  press(PAD_CROSS);  // the unpaid piece is dropped
  ASSERT_TRUE(RunUntil([] { return searchProcessName("H_ItemGetDraw") != nullptr; }, 30));
  s16 count = 0;
  RunFrames(2);
  H_ItemGetScreenState(searchProcessName("H_ItemGetDraw"), nullptr, &count);
  // Only the three paid pieces are handed over, as one row with a count of 3. The fourth was
  // pending when the shop was left, so it is neither given nor charged.
  ASSERT_EQ(count, 1);
  EXPECT_EQ(H_ItemGetScreenList(searchProcessName("H_ItemGetDraw"))[0].item, 165);
  EXPECT_EQ(H_ItemGetScreenList(searchProcessName("H_ItemGetDraw"))[0].num, 3);
  EXPECT_EQ(St_GetPcMony(ST_PC_ID), 63);
}

TEST_F(ShopTest, SchoolShopListsTheLastTwoOffersWithTheirFlag) {
  SetGameFlag(850, "t", 0);
  ProcessRecord* shop = startM_StoreDraw(owner);
  ASSERT_TRUE(RunUntil([&] { return M_StoreWork(shop) && M_StoreWork(shop)->state == 3; }, 200));
  // The flag is set before the shop starts and adds two offers to the usual 14.
  EXPECT_EQ(M_StoreWork(shop)->count, 16);
  // Leaving without paying shows no item get screen.
  press(PAD_CROSS);
  ASSERT_TRUE(RunUntil([] { return searchProcessName("M_StoreDraw") == nullptr; }, 30));
  EXPECT_EQ(searchProcessName("H_ItemGetDraw"), nullptr);
}

TEST_F(ShopTest, TradesAPieceFromTheEquipment) {
  // The test depends on this table row: the first offer must ask for item 161, which is then put
  // in slot 0.
  ASSERT_EQ(tradeshop_commodity_data[0].required, 161);
  St_SetItemId(0, 161);
  St_SetItemNum(0, 1);
  ProcessRecord* shop = startM_TradeProc(owner);
  ASSERT_NE(shop, nullptr);
  ASSERT_TRUE(RunUntil([&] { return M_TradeWork(shop) && M_TradeWork(shop)->state == 4; }, 200));
  TradeWork* w = M_TradeWork(shop);
  EXPECT_EQ(w->count, 20);
  RunFrames(10);
  press(PAD_CIRCLE);
  ASSERT_TRUE(RunUntil([&] { TradeCur2Work* c = M_TradeCur2Work(w->chooser); return c && c->state == 3; }, 60));
  EXPECT_EQ(M_TradeCur2Work(w->chooser)->source, 1);  // the carried count holds the equipment
  RunFrames(4);
  GsPicture pic = Picture();
  EXPECT_GOLDEN("items", "trade_chooser", pic.width, pic.height, pic.rgba);
  press(PAD_RIGHT);  // the equipment
  // The chooser is in state 3 before the press too, so the wait also asks that its cursor has
  // stopped moving.
  ASSERT_TRUE(RunUntil([&] { TradeCur2Work* c = M_TradeCur2Work(w->chooser); return c && c->state == 3 && !c->moving; }, 60));
  EXPECT_EQ(M_TradeCur2Work(w->chooser)->source, 2);
  press(PAD_CIRCLE);
  ASSERT_TRUE(RunUntil([&] { return w->state == 7; }, 30));
  ASSERT_TRUE(DialogWaits(w->dialog));
  press(PAD_CIRCLE);
  ASSERT_TRUE(RunUntil([&] { return w->state == 10; }, 60));
  // The slot held a single piece, so giving it away empties the slot. The trade count rises to 1,
  // the count at which the list grows from 20 to 21 offers.
  EXPECT_EQ(St_GetItemId(0), ST_NONE);
  EXPECT_EQ(GetTradeNum(), 1u);
  RunFrames(2);
  ProcessRecord* get = searchProcessName("H_ItemGetDraw");
  ASSERT_NE(get, nullptr);
  EXPECT_EQ(H_ItemGetScreenList(get)[0].item, 334);
  EXPECT_EQ(H_ItemGetScreenList(get)[0].num, 1);
}

TEST_F(ShopTest, TradeWithoutTheRequiredItemSaysSo) {
  ProcessRecord* shop = startM_TradeProc(owner);
  ASSERT_TRUE(RunUntil([&] { return M_TradeWork(shop) && M_TradeWork(shop)->state == 4; }, 200));
  TradeWork* w = M_TradeWork(shop);
  press(PAD_UP);  // at the first offer: nothing moves
  EXPECT_EQ(w->index, 0);
  press(PAD_CIRCLE);
  // State 9 is the refusal: its dialog has to be answered before the shop returns to the list in
  // state 4, and the trade count stays at 0.
  ASSERT_TRUE(RunUntil([&] { return w->state == 9; }, 10));
  ASSERT_TRUE(DialogWaits(w->dialog));
  press(PAD_CIRCLE);
  ASSERT_TRUE(RunUntil([&] { return w->state == 4; }, 60));
  EXPECT_EQ(GetTradeNum(), 0u);
  press(PAD_CROSS);
  ASSERT_TRUE(RunUntil([] { return searchProcessName("M_TradeProc") == nullptr; }, 30));
}

}  // namespace
