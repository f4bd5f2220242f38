// The school shop ("M_StoreDraw"): a fixed range of goods four at a time, quantities set with LEFT and
// RIGHT, paid with START; everything paid for is handed over through the item get screen on leaving.
#include "adventure/y_advmes.h"
#include "core/h_snd.h"
#include "core/hh_pad.h"
#include "core/memory.h"
#include "core/vosttask.h"
#include "items/h_item.h"
#include "items/h_shops.h"
#include "items/pending.h"
#include "state/st_tbl.h"
#include "state/vost_dat.h"
#include "ui2d/h_blbrd.h"
#include "ui2d/h_msgdlg.h"
#include "ui2d/s_numfont.h"

// Runs a shop screen as a cooperative process: M_StoreDraw steps through a state number that
// filters the goods table, waits for sprite groups, builds the screen, takes input, delivers and
// ends. StoreWork is the shared state; its list holds table rows, and pending, bought and limit
// run parallel to it. Quantities gather in pending, a payment moves them to bought, and bought
// reaches the get-item buffer when the shop closes. Each visible row has an item panel and a price
// panel, which are child processes reused while scrolling.
const StoreOfferRow schoolshop_commodity_data[17] = {
    {165, 70, 0, -1},       {181, 80, 0, -1},       {180, 100, 0, -1}, {132, 120, 0, -1}, {93, 50, 0, -1},
    {255, 60, 0, -1},       {85, 80, 0, -1},        {89, 90, 0, -1},   {90, 100, 0, -1},  {88, 200, 0, -1},
    {94, 200, 0, -1},       {92, 320, 0, -1},       {91, 420, 0, -1},  {87, 1000, 0, -1}, {156, 3500000, 0, 850},
    {142, 4000000, 0, 850}, {0, -1, 99, -1},
};

// Takes ne percent off the price and truncates toward zero: price 70 with ne 5 gives 66.5, so 66.
// With ne 0 the price is unchanged.
s32 M_StoreUnitPrice(s32 price, s32 ne) { return s32(f32(price) - 0.01f * f32(price * ne)); }

namespace {

constexpr u16 PC = ST_PC_ID;
constexpr s32 ROWS = 4;

struct Lay {
  s32 group, anim;
  f32 depth, x, y;
};
const Lay store_shop_part[] = {{10, 0, 199, 19, 68},   {10, 2, 197, 305, 387}, {10, 6, 197, 328, 387},
                               {10, 3, 197, 385, 387}, {10, 7, 197, 409, 387}, {-1, 0, 0, 0, 0}};
const Lay store_kakaku_part[] = {{10, 8, 193, 2, 5}, {10, 9, 193, 25, 51}, {-1, 0, 0, 0, 0}};

void end_proc(ProcessRecord*& p) {
  if (p && existProcess(p)) killProcess(p);
  p = nullptr;
}

// Counts decimal digits so the price can be right-aligned; zero gives 1.
s32 digits(s32 v) {
  s32 d = 1;
  while (v >= 10) v /= 10, ++d;
  return d;
}

// The first run only creates the sprites. Later runs place them again from x and y and print the
// numbers, so the setters just write fields and the change shows at the next run.
ProcWord M_StoreKakakuPanel(ProcessRecord* self) {
  auto* k = static_cast<StoreKakakuWork*>(self->data);
  if (k->state == 0) {
    for (s32 i = 0; store_kakaku_part[i].group != -1; ++i)
      k->sprite[i] = H_CreateBlbrd(store_kakaku_part[i].group, store_kakaku_part[i].anim, k->x + store_kakaku_part[i].x,
                                   k->y + store_kakaku_part[i].y, BLBRD_PLAY_LOOP, store_kakaku_part[i].depth);
    k->state = 1;
    return PROC_CONTINUE;
  }
  for (s32 i = 0; store_kakaku_part[i].group != -1; ++i)
    if (k->sprite[i]) k->sprite[i]->x = k->x + store_kakaku_part[i].x, k->sprite[i]->y = k->y + store_kakaku_part[i].y;
  // Each digit shifts the start left by 8, keeping the right edge at x + 80: a price of 1000
  // starts at x + 48, a price of 70 at x + 64.
  S_NumFontPrint(0, 0xFFFFFFFFu, "%d", k->price, k->x + f32(80 - 8 * digits(k->price)), k->y + 29, 184.0f, 0.0f);
  S_NumFontPrint(0, k->unpaid ? 0xFF000000u : 0xFFFF0000u, "%2d", s32(k->count), k->x + 62, k->y + 56, 184.0f, 0.0f);
  return PROC_CONTINUE;
}
void M_StoreKakakuPanelDell(ProcessRecord* self) {
  auto* k = static_cast<StoreKakakuWork*>(self->data);
  if (!k) return;
  for (auto* s : k->sprite) H_DestroyBlbrd(s);
  custom_free(k);
  self->data = nullptr;
}

}  // namespace

ProcessRecord* startM_StoreKakakuPanel(ProcessRecord* parent, f32 x, f32 y, s32 price, s32 count) {
  auto* k = static_cast<StoreKakakuWork*>(custom_calloc(1, sizeof(StoreKakakuWork), MEM_CATEGORY_GAME, "m_store.c", __LINE__));
  if (!k) return nullptr;
  k->x = x, k->y = y, k->price = price, k->count = s16(count);
  ProcessRecord* p = regProcess__(parent, 2113, "M_StoreKakakuPanel", M_StoreKakakuPanel, M_StoreKakakuPanelDell, k);
  // Without a process no delete handler will run for this work, so it is freed here.
  if (!p) custom_free(k);
  return p;
}
// Comparing the proc pointer proves that data really is a StoreKakakuWork. A null, ended or
// foreign process yields null, which makes both setters below do nothing.
StoreKakakuWork* M_StoreKakakuWork(ProcessRecord* panel) {
  return panel && existProcess(panel) && panel->proc == M_StoreKakakuPanel ? static_cast<StoreKakakuWork*>(panel->data)
                                                                           : nullptr;
}
void H_SetNumStoreKakakuPanel(ProcessRecord* panel, s32 count, u32 unpaid) {
  if (StoreKakakuWork* k = M_StoreKakakuWork(panel)) k->count = s16(count), k->unpaid = unpaid;
}
void H_SetPosStoreKakakuPanel(ProcessRecord* panel, f32 x, f32 y) {
  if (StoreKakakuWork* k = M_StoreKakakuWork(panel)) k->x = x, k->y = y;
}

namespace {

const StoreOfferRow& offer(const StoreWork* w, s32 i) { return schoolshop_commodity_data[w->list[i]]; }
// Computed anew at each call. LEFT subtracts what RIGHT added only while the PC's NE parameter
// stays the same, so it must not change while something is pending.
s32 unit(const StoreWork* w, s32 i) { return M_StoreUnitPrice(offer(w, i).price, St_GetRealParamNE(PC)); }

ProcessRecord* item_panel(ProcessRecord* self, StoreWork* w, s32 i, s32 slot) {
  // An index outside the list leaves the slot null, so callers may ask for a row past the end.
  if (i < 0 || i >= w->count) return nullptr;
  const u16 item = u16(offer(w, i).item);
  const ItemTblRow* row = GetItemTblPtr(item);
  ItemPanel t;
  H_InitItemPanel(&t);
  t.item = item;
  t.quantity = 1;
  t.detail = row ? row->detail : nullptr;
  t.depth = 179;
  return startH_ItmPnl2Proc(self, 115, f32(68 + 78 * slot), &t);
}
ProcessRecord* price_panel(ProcessRecord* self, StoreWork* w, s32 i, s32 slot) {
  if (i < 0 || i >= w->count) return nullptr;
  ProcessRecord* p = startM_StoreKakakuPanel(self, 351, f32(68 + 78 * slot), unit(w, i), w->pending[i] + w->bought[i]);
  // The start function takes no unpaid flag, so it is set here; without this a pending row
  // scrolled back into view would print in the paid colour.
  H_SetNumStoreKakakuPanel(p, w->pending[i] + w->bought[i], w->pending[i] != 0);
  return p;
}

// Entries of the get-item buffer still free.
s32 free_get_entries() {
  s32 n = 0;
  for (s32 i = 0; i < ST_GETITEM_ENTRIES; ++i) n += GetPtrGetItemBuff(i)->used == 0;
  return n;
}

void pay(StoreWork* w) {
  if (w->total <= 0) return;
  // Each line bought takes one entry of the get-item buffer on leaving: a payment whose lines would
  // not all find one is refused before any money is taken.
  s32 lines = 0;
  // Lines paid for earlier in this visit count too, because they are still waiting for delivery:
  // three bought lines plus two new ones need five free entries. A line both bought and pending
  // counts once.
  for (s32 i = 0; i < w->count; ++i) lines += (w->pending[i] + w->bought[i]) != 0;
  if (lines > free_get_entries()) {
    ReqSe(1124);
    return;
  }
  ReqSe(59);
  // Pending must be folded into bought before the panels are refreshed below, since they print
  // bought alone.
  for (s32 i = 0; i < w->count; ++i) w->bought[i] = s16(w->bought[i] + w->pending[i]), w->pending[i] = 0;
  for (s32 k = 0; k < ROWS; ++k) {
    const s32 i = w->top + k;
    if (i < w->count) H_SetNumStoreKakakuPanel(w->pricePanel[k], w->bought[i], 0);
  }
  // Money is not compared with the total here; the payment relies on RIGHT having refused any unit
  // that would push the total past it.
  St_SetPcMony(PC, St_GetPcMony(PC) - w->total);
  w->total = 0;
  ReqSe(1108);
}

// One branch runs per call, START first, then CROSS. Directions use the repeat bits, so holding a
// key keeps stepping, while paying and leaving need a fresh press.
void input(ProcessRecord* self, StoreWork* w) {
  const u16 prs = padinfo[0].pressed, rep = padinfo[0].repeat;
  const s16 top = w->top, row = w->row;
  if (prs & PAD_START) {
    pay(w);
  } else if (prs & PAD_CROSS) {
    ReqSe(2);
    end_proc(w->bar);
    // The pointers are cleared because M_StoreDrawDell destroys the same sprites again later.
    // Pending goods are simply dropped, as no money was taken for them.
    for (auto& s : w->lay) H_DestroyBlbrd(s), s = nullptr;
    for (auto& p : w->itemPanel) end_proc(p);
    for (auto& p : w->pricePanel) end_proc(p);
    H_DestroyBlbrd(w->cursor);
    w->cursor = nullptr;
    w->state = 4;
    return;
  } else if (rep & PAD_UP) {
    ReqSe(0);
    if (w->row > 0) --w->row;
    else if (w->top > 0) --w->top;
  } else if (rep & PAD_DOWN) {
    ReqSe(0);
    // The last window starts at count - ROWS: with 16 offers top stops at 12, and row 3 is then
    // offer 15. The 14 table rows without a flag keep the list longer than one window.
    if (w->row < ROWS - 1) ++w->row;
    else if (w->top != w->count - ROWS) ++w->top;
  } else if (rep & PAD_LEFT) {
    const s32 i = w->top + w->row;
    // Only unpaid units can be put back; bought ones stay.
    if (w->pending[i] > 0) {
      --w->pending[i];
      w->total -= unit(w, i);
      H_SetNumStoreKakakuPanel(w->pricePanel[w->row], w->pending[i] + w->bought[i], w->pending[i] != 0);
      ReqSe(0);
    }
  } else if (rep & PAD_RIGHT) {
    const s32 i = w->top + w->row;
    // Money is tested before the limit, and having exactly enough is accepted. The sum is made in
    // 64 bits so it cannot wrap.
    if (s64(St_GetPcMony(PC)) < s64(w->total) + unit(w, i)) {
      ReqSe(1124);
    } else if (w->pending[i] + w->bought[i] < w->limit[i]) {
      ++w->pending[i];
      w->total += unit(w, i);
      H_SetNumStoreKakakuPanel(w->pricePanel[w->row], w->pending[i] + w->bought[i], 1);
      ReqSe(0);
    }
  }
  if (w->top != top) {
    // Scrolling up ends the bottom pair, shifts the other pointers one slot down and creates a new
    // pair for slot 0. Copying runs from the bottom so that no pointer is overwritten before it is
    // moved.
    if (w->top < top) {
      end_proc(w->itemPanel[ROWS - 1]), end_proc(w->pricePanel[ROWS - 1]);
      for (s32 k = ROWS - 1; k > 0; --k) w->itemPanel[k] = w->itemPanel[k - 1], w->pricePanel[k] = w->pricePanel[k - 1];
      w->itemPanel[0] = item_panel(self, w, w->top, 0);
      w->pricePanel[0] = price_panel(self, w, w->top, 0);
    } else {
      end_proc(w->itemPanel[0]), end_proc(w->pricePanel[0]);
      for (s32 k = 0; k < ROWS - 1; ++k) w->itemPanel[k] = w->itemPanel[k + 1], w->pricePanel[k] = w->pricePanel[k + 1];
      w->itemPanel[ROWS - 1] = item_panel(self, w, w->top + ROWS - 1, ROWS - 1);
      w->pricePanel[ROWS - 1] = price_panel(self, w, w->top + ROWS - 1, ROWS - 1);
    }
    // The shift changed only which slot holds which panel, so each one still has to be moved to
    // its slot's height, 68 + 78 per slot.
    for (s32 k = 0; k < ROWS; ++k) {
      H_ItmPnl2Move(w->itemPanel[k], 115, f32(68 + 78 * k), 0);
      H_SetPosStoreKakakuPanel(w->pricePanel[k], 351, f32(68 + 78 * k));
    }
    if (s16* now = GetNowNumPtrH_ScrBarDraw(w->bar)) *now = w->top;
  } else if (w->row != row && w->cursor) {
    startH_MoveBlbrd(self, w->cursor, 0, 115, f32(68 + 78 * w->row), 10);
  }
}

// What was paid for goes to the get-item buffer once; true when anything did.
bool deliver(StoreWork* w) {
  // Both state 4 and the delete handler call this; the flag keeps the goods from being handed over
  // twice.
  if (w->delivered) return false;
  w->delivered = 1;
  bool any = false;
  for (s32 i = 0; i < w->count; ++i)
    if (w->bought[i] > 0) SetGetItemBuff(u16(offer(w, i).item), u16(w->bought[i])), any = true;
  return any;
}

ProcWord M_StoreDraw(ProcessRecord* self) {
  auto* w = static_cast<StoreWork*>(self->data);
  switch (w->state) {
    case 0: {
      const s16 day = GetGeneralGameDataPtr()->day;
      w->count = 0;
      // A negative price ends the table. Rows that are too early or whose flag is unset are
      // skipped, so list positions and table rows can differ.
      for (s32 r = 0; schoolshop_commodity_data[r].price >= 0 && w->count < 64; ++r) {
        const StoreOfferRow& o = schoolshop_commodity_data[r];
        if (day < o.firstDay) continue;
        if (o.flag != -1 && !ChkGameFlag(u16(o.flag), "m_store.c", __LINE__)) continue;
        w->list[w->count] = s16(r);
        w->pending[w->count] = w->bought[w->count] = 0;
        // Home stock is read once, on opening: 30 at home leaves 69 to buy. Pending and bought
        // together are held to this limit.
        w->limit[w->count] = s16(99 - St_GetRoomItemNum(u16(o.item)));
        ++w->count;
      }
      for (s32 g : {0, 4, 10}) _H_SetupBlbrdFile(g, "m_store.c", __LINE__);
      w->groups = 1;
      w->state = 1;
      break;
    }
    case 1:
      // Sprites are created only after all three groups report ready.
      if (H_ChkSetupEndBlbrd(0) == 1 && H_ChkSetupEndBlbrd(4) == 1 && H_ChkSetupEndBlbrd(10) == 1) w->state = 2;
      break;
    case 2:
      for (s32 i = 0; i < 20 && store_shop_part[i].group != -1; ++i)
        w->lay[i] = H_CreateBlbrd(store_shop_part[i].group, store_shop_part[i].anim, store_shop_part[i].x,
                                  store_shop_part[i].y, BLBRD_PLAY_LOOP, store_shop_part[i].depth);
      for (s32 k = 0; k < ROWS; ++k) {
        w->itemPanel[k] = item_panel(self, w, w->top + k, k);
        w->pricePanel[k] = price_panel(self, w, w->top + k, k);
      }
      w->cursor = H_CreateBlbrd(10, 4, 115, f32(68 + 78 * w->row), BLBRD_PLAY_LOOP, 174);
      w->bar = startH_ScrBarDraw(self, 457, 81, 0xFFFFFFFFu, w->count, w->top, ROWS, 283, 1, 195);
      w->state = 3;
      break;
    case 3:
      input(self, w);
      // CROSS may have torn the screen down inside input, in which case the totals must not be
      // printed.
      if (w->state == 3) {
        S_NumFontPrint(0, 0xFF000000u, "%9d", w->total, 36.0f, 282.0f, 184.0f, 0.0f);
        S_NumFontPrint(0, 0xFF000000u, "%9d", St_GetPcMony(PC), 36.0f, 322.0f, 184.0f, 0.0f);
      }
      break;
    case 4: {
      const bool any = deliver(w);
      if (any) {
        w->itemGet = _startH_ItemGetDraw(self, 0);
        // The visit counts as a purchase only when something was handed over.
        AddStoreNum();
        w->state = 5;
      } else {
        w->state = 6;
      }
      break;
    }
    case 5:
      if (w->itemGet && existProcess(w->itemGet)) break;
      w->itemGet = nullptr;
      w->state = 6;
      break;
    case 6:
      return PROC_END;
    default: break;
  }
  return PROC_CONTINUE;
}

void M_StoreDrawDell(ProcessRecord* self) {
  auto* w = static_cast<StoreWork*>(self->data);
  if (!w) return;
  // A shop ended from outside still hands over what was paid for, at the next item get screen.
  deliver(w);
  for (auto& s : w->lay) H_DestroyBlbrd(s);
  H_DestroyBlbrd(w->cursor);
  // Groups are released only if state 0 requested them; a shop ended before its first run has none
  // to give back.
  if (w->groups)
    for (s32 g : {0, 4, 10}) _H_ReleaseBlbrdFile(g, "m_store.c", __LINE__);
  custom_free(w);
  self->data = nullptr;
}

}  // namespace

StoreWork* M_StoreWork(ProcessRecord* shop) {
  return shop && existProcess(shop) && shop->proc == M_StoreDraw ? static_cast<StoreWork*>(shop->data) : nullptr;
}

ProcessRecord* startM_StoreDraw(ProcessRecord* parent) {
  auto* w = static_cast<StoreWork*>(custom_calloc(1, sizeof(StoreWork), MEM_CATEGORY_GAME, "m_store.c", __LINE__));
  if (!w) return nullptr;
  ProcessRecord* p = regProcess__(parent, 2113, "M_StoreDraw", M_StoreDraw, M_StoreDrawDell, w);
  if (!p) {
    custom_free(w);
    return nullptr;
  }
  // Reached only once the process is registered, so a failed start leaves this setting alone.
  SetPlayerSpMatter(27);
  return p;
}
