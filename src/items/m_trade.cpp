// The trade shop ("M_TradeProc"): each offer gives an item for one piece of a required item, taken from
// home storage, the carried items or the equipment as the player chooses; the new item comes through
// the item get screen. Offers unlock with the number of trades done.
#include <cstdio>

#include "adventure/y_advmes.h"
#include "core/h_snd.h"
#include "core/hh_pad.h"
#include "core/memory.h"
#include "core/vost_assert.h"
#include "core/vosttask.h"
#include "items/h_item.h"
#include "items/h_shops.h"
#include "items/pending.h"
#include "platform/text/sjis.h"
#include "state/st_tbl.h"
#include "state/vost_dat.h"
#include "ui2d/h_blbrd.h"
#include "ui2d/h_msgdlg.h"
#include "ui2d/s_chrfnt.h"
#include "ui2d/s_numfont.h"

// Runs a barter screen as a process whose state number drives loading, building, browsing,
// confirming and handing over. M_TradeProc owns the list and shows each offer as an item panel
// beside a trade panel that counts the required item. Choosing an offer opens M_TradeCur2, a child
// process where the player picks the source of the piece; the two talk through the chooser's state
// field. A confirmed trade takes one piece, fills the get-item buffer, tears the screen down and
// builds it again once the item get screen ends.
const TradeOfferRow tradeshop_commodity_data[30] = {
    {334, 161, 0, 0, 0},  {335, 161, 0, 0, 0},  {336, 161, 0, 0, 0},  {337, 159, 0, 0, 0},  {344, 159, 0, 0, 0},
    {338, 152, 0, 0, 0},  {339, 39, 0, 0, 0},   {340, 158, 0, 0, 0},  {341, 158, 0, 0, 0},  {342, 158, 0, 0, 0},
    {343, 158, 0, 0, 0},  {66, 34, 0, 0, 0},    {67, 34, 0, 0, 0},    {68, 34, 0, 0, 0},    {298, 234, 0, 0, 0},
    {291, 205, 0, 0, 0},  {292, 195, 0, 0, 0},  {293, 212, 0, 0, 0},  {295, 211, 0, 0, 0},  {294, 203, 0, 0, 0},
    {304, 235, 1, 0, 0},  {300, 244, 2, 0, 0},  {308, 214, 4, 0, 0},  {309, 206, 6, 0, 0},  {310, 200, 10, 0, 0},
    {299, 390, 15, 0, 0}, {306, 237, 20, 0, 0}, {301, 62, 30, 0, 0},  {307, 61, 50, 0, 0},  {0, 0, 0, 0, 0},
};

// Both questions take the received item's name first and the required item's second. Entry 0
// serves carried and equipped pieces, entry 1 home storage, and entry 2 is the plain notice that
// the player has none.
const char* const strM_Trade_MsgDlg[3] = {
    "＠改行%s　と＠改行所持している　%s　を＠改行交換します。よろしいですか？"_sj,
    "＠改行%s　と＠改行自室の　%s　を＠改行交換します。よろしいですか？"_sj,
    "＠改行＠改行交換に必要なアイテムを＠改行＠改行持っていません。"_sj,
};
// Indexed by source: 0 home, 1 carried, 2 equipped. The same numbering is used by source_count and
// take_piece.
const f32 m_trdcur2_pos_x[3] = {67.5f, 97.0f, 118.0f};

// Writes table rows, not items, into list and returns how many. A row whose received and required
// items are equal ends the table. With 5 trades done, the 20 rows open from the start and those
// needing 1, 2 and 4 trades qualify on that count, giving 23.
s32 M_TradeListOffers(u32 trades, s32 day, s16* list, s32 max) {
  s32 n = 0;
  for (s32 r = 0; tradeshop_commodity_data[r].received != tradeshop_commodity_data[r].required && n < max; ++r) {
    const TradeOfferRow& o = tradeshop_commodity_data[r];
    if (s64(trades) >= o.trades && day >= o.firstDay) list[n++] = s16(r);
  }
  return n;
}

namespace {

constexpr s32 ROWS = 4;

void end_proc(ProcessRecord*& p) {
  if (p && existProcess(p)) killProcess(p);
  p = nullptr;
}
bool alive(ProcessRecord* p) { return p && existProcess(p); }

// ---- the trade panel ----

void panel_counts(TradePanelWork* t) {
  t->carried = St_GetNumCarryItem(t->item);
  t->equipped = St_GetNumEquipItem(t->item);
  t->home = St_GetRoomItemNum(t->item);
}
void panel_name(ProcessRecord* self, TradePanelWork* t) {
  // The old text is a process of its own and would stay beside the new one if it were not ended
  // first.
  end_proc(t->name);
  const f32 y = f32(88 + 78 * t->row);
  // The colour follows carried plus home, the same sum that decides in list_control whether CIRCLE
  // opens the chooser.
  const u32 colour = t->carried + t->home > 0 ? 0xFF38A40Eu : 0xFF0000C0u;
  t->name = S_CHRFNT_SjisPrint(self, 0, colour, "%s", GetItemName(t->item), 336.0f, y, 0.0f, 130.0f, 1.0f);
}

// Sprites and texts are made once on the first run, while the counts are printed on every run. All
// heights add 78 per row, so row 2 sits 156 lower.
ProcWord M_TradePanelDraw(ProcessRecord* self) {
  auto* t = static_cast<TradePanelWork*>(self->data);
  const f32 dy = f32(78 * t->row);
  if (t->state == 0) {
    t->sprite[0] = H_CreateBlbrd(9, 2, 321, 69 + dy, BLBRD_PLAY_LOOP, 140);
    t->sprite[1] = H_CreateBlbrd(4, 34, 399, 113 + dy, BLBRD_PLAY_LOOP, 130);
    t->sprite[2] = H_CreateBlbrd(4, 35, 369, 113 + dy, BLBRD_PLAY_LOOP, 130);
    static const char* const yen = "￥"_sj;
    t->yen = S_CHRFNT_SjisPrint(self, 0, 0xFF66FF1Cu, "%s", yen, 321.0f, 88 + dy, 0.0f, 130.0f, 1.0f);
    panel_counts(t);
    panel_name(self, t);
    t->state = 1;
  }
  S_NumFontPrint(0, 0xFF38A40Eu, "%2d(%d)", s32(t->carried), s32(t->equipped), 410.0f, 112 + dy, 130.0f, 0.0f);
  S_NumFontPrint(0, 0xFF38A40Eu, "%2d", s32(t->home), 380.0f, 112 + dy, 130.0f, 0.0f);
  return PROC_CONTINUE;
}
void M_TradePanelDrawDell(ProcessRecord* self) {
  auto* t = static_cast<TradePanelWork*>(self->data);
  if (!t) return;
  for (auto* s : t->sprite) H_DestroyBlbrd(s);
  custom_free(t);
  self->data = nullptr;
}

// ---- the source chooser ----

u16 source_count(const TradeCur2Work* c, s32 s) { return s == 0 ? c->home : s == 1 ? c->carried : c->equipped; }
f32 source_x(s32 s) { return 321.0f + m_trdcur2_pos_x[s]; }

// Sprite 1 rises 18.5 from the pointer's height and sprites 2 and 3 rise 27.5. Only the last glide
// is kept for waiting on, as it goes as far as any of them.
void open_glides(ProcessRecord* self, TradeCur2Work* c) {
  const f32 dy = f32(78 * c->row);
  startM_MoveBlbrd(self, c->sprite[1], c->sprite[1] ? c->sprite[1]->x : 0, 91 + dy, 0.5f);
  startM_MoveBlbrd(self, c->sprite[2], c->sprite[2] ? c->sprite[2]->x : 0, 82 + dy, 0.5f);
  c->glide = startM_MoveBlbrd(self, c->sprite[3], c->sprite[3] ? c->sprite[3]->x : 0, 82 + dy, 0.5f);
}
// Gathers the three satellite sprites at the pointer's present x, hidden while the pointer is to
// travel or frozen in place when it has arrived.
void others_to_pointer(TradeCur2Work* c, bool show) {
  for (s32 k = 1; k < 4; ++k)
    if (BlbrdSprite* s = c->sprite[k]) {
      s->x = c->sprite[0] ? c->sprite[0]->x : s->x;
      s->y = 109.5f + f32(78 * c->row);
      s->playMode = show ? BLBRD_PLAY_FROZEN : BLBRD_PLAY_HIDDEN;
    }
}

// State 2 waits for the opening glides, 3 takes input, 4 means a source is chosen, and 5 to 7
// close the chooser. State 4 has no case here: the process idles until M_TradeProc sets it back to
// 3 or ends it.
ProcWord M_TradeCur2(ProcessRecord* self) {
  auto* c = static_cast<TradeCur2Work*>(self->data);
  const f32 dy = f32(78 * c->row);
  switch (c->state) {
    case 0: {
      // Starts on the first source that has stock: home 0 and carried 2 gives source 1.
      c->source = 0;
      while (c->source < 3 && source_count(c, c->source) == 0) ++c->source;
      // Reached when all three counts are zero. Source 3 would read past the x table, so 1 is used
      // instead.
      if (c->source == 3) {
        VOST_ASSERT_FAIL();
        c->source = 1;
      }
      static const s32 anims[4] = {4, 3, 0, 7};
      for (s32 k = 0; k < 4; ++k)
        c->sprite[k] = H_CreateBlbrd(9, anims[k], source_x(c->source), 109.5f + dy, BLBRD_PLAY_FROZEN, 120);
      open_glides(self, c);
      c->state = 2;
      break;
    }
    case 2:
      if (alive(c->glide)) break;
      for (s32 k = 1; k < 4; ++k)
        if (c->sprite[k]) c->sprite[k]->playMode = BLBRD_PLAY_LOOP;
      c->state = 3;
      break;
    case 3: {
      if (c->moving) {
        if (alive(c->move)) {
          // CIRCLE during the move accepts the source being moved to, because source was already
          // updated when the key was read. The pointer jumps to its goal.
          if (padinfo[0].pressed & PAD_CIRCLE) {
            end_proc(c->move);
            if (c->sprite[0]) c->sprite[0]->x = source_x(c->source);
            others_to_pointer(c, true);
            c->moving = 0;
            ReqSe(0);
            c->state = 4;
          }
          break;
        }
        // The pointer has arrived, so the satellites are gathered there and opened again, going
        // back through state 2.
        c->moving = 0;
        others_to_pointer(c, true);
        open_glides(self, c);
        c->state = 2;
        break;
      }
      const u16 prs = padinfo[0].pressed, rep = padinfo[0].repeat;
      if (prs & PAD_CIRCLE) {
        c->state = 4;
      } else if (prs & PAD_CROSS) {
        ReqSe(2);
        c->state = 5;
      } else if (rep & (PAD_LEFT | PAD_RIGHT)) {
        // A step of 2 modulo 3 goes one back: from 0 to 2, from 2 to 1. Empty sources are skipped,
        // and the third try comes back to the start, so with a single stocked source nothing
        // moves.
        const s32 step = (rep & PAD_LEFT) ? 2 : 1;
        s32 s = c->source;
        for (s32 i = 0; i < 3; ++i) {
          s = (s + step) % 3;
          if (source_count(c, s) > 0) break;
        }
        if (s != c->source) {
          c->previous = c->source;
          c->source = s;
          ReqSe(0);
          others_to_pointer(c, false);
          c->move = startM_MoveBlbrd(self, c->sprite[0], source_x(s), 109.5f + dy, 0.5f);
          c->moving = 1;
        }
      }
      break;
    }
    case 5:
      // On cancel the satellites glide back to the pointer while a fade runs on each; state 6
      // waits for the last glide before the process ends.
      for (s32 k = 1; k < 4; ++k)
        if (c->sprite[k]) {
          c->glide = startM_MoveBlbrd(self, c->sprite[k], c->sprite[0] ? c->sprite[0]->x : 0, 109.5f + dy, 0.5f);
          __startH_BlbrdFadeInDraw(self, c->sprite[k], 1);
        }
      c->state = 6;
      break;
    case 6:
      if (!alive(c->glide)) c->state = 7;
      break;
    case 7:
      return PROC_END;
    default: break;
  }
  return PROC_CONTINUE;
}
void M_TradeCur2Dell(ProcessRecord* self) {
  auto* c = static_cast<TradeCur2Work*>(self->data);
  if (!c) return;
  for (auto* s : c->sprite) H_DestroyBlbrd(s);
  custom_free(c);
  self->data = nullptr;
}

}  // namespace

// The proc comparison guards the cast, so a null, ended or different process gives null.
TradePanelWork* M_TradePanelWork(ProcessRecord* panel) {
  return alive(panel) && panel->proc == M_TradePanelDraw ? static_cast<TradePanelWork*>(panel->data) : nullptr;
}
TradeCur2Work* M_TradeCur2Work(ProcessRecord* chooser) {
  return alive(chooser) && chooser->proc == M_TradeCur2 ? static_cast<TradeCur2Work*>(chooser->data) : nullptr;
}

ProcessRecord* startM_TradePanelDraw(ProcessRecord* parent, s32 row, u16 required) {
  auto* t = static_cast<TradePanelWork*>(custom_calloc(1, sizeof(TradePanelWork), MEM_CATEGORY_GAME, "m_trade.c", __LINE__));
  if (!t) return nullptr;
  // Only row and item are filled in here; counts, sprites and name follow on the panel's first
  // run.
  t->row = row;
  t->item = required;
  ProcessRecord* p = regProcess__(parent, 2113, "M_TradePanelDraw", M_TradePanelDraw, M_TradePanelDrawDell, t);
  if (!p) custom_free(t);
  return p;
}

void M_TradePanel_SetItem(ProcessRecord* panel, u16 required) {
  TradePanelWork* t = M_TradePanelWork(panel);
  if (!t) return;
  t->item = required;
  panel_counts(t);
  // A panel that has not run yet is left alone, since its first run prints the name from the new
  // item anyway.
  if (t->state) panel_name(panel, t);
}

ProcessRecord* startM_TradeCur2(ProcessRecord* parent, ProcessRecord* panel) {
  TradePanelWork* t = M_TradePanelWork(panel);
  if (!t) {
    VOST_ASSERT_FAIL();
    return nullptr;
  }
  auto* c = static_cast<TradeCur2Work*>(custom_calloc(1, sizeof(TradeCur2Work), MEM_CATEGORY_GAME, "m_trade.c", __LINE__));
  if (!c) return nullptr;
  // Counts are refreshed before being copied, so the chooser starts from present stock. It keeps
  // this copy for its whole life.
  panel_counts(t);
  c->row = t->row;
  c->home = t->home, c->carried = t->carried, c->equipped = t->equipped;
  ProcessRecord* p = regProcess__(parent, 2113, "M_TradeCur2", M_TradeCur2, M_TradeCur2Dell, c);
  if (!p) custom_free(c);
  return p;
}

// ---- the shop ----

namespace {

const TradeOfferRow& offer(const TradeWork* w, s32 i) { return tradeshop_commodity_data[w->list[i]]; }

ProcessRecord* item_panel(ProcessRecord* self, TradeWork* w, s32 i, s32 slot) {
  if (i < 0 || i >= w->count) return nullptr;
  const u16 item = offer(w, i).received;
  const ItemTblRow* row = GetItemTblPtr(item);
  ItemPanel t;
  H_InitItemPanel(&t);
  t.item = item;
  // Ammunition is shown as a lot of 50; other goods, and items without a table row, show 1.
  t.quantity = row && row->cls == ITEM_CLASS_AMMO ? 50 : 1;
  t.detail = row ? row->detail : nullptr;
  t.depth = 140;
  return startH_ItmPnl2Proc(self, 85, f32(68 + 78 * slot), &t);
}

void M_TradeProcDel_Blbrd(TradeWork* w) {
  // Pointers are cleared because this runs after each trade and again from the delete handler.
  for (auto& s : w->lay) H_DestroyBlbrd(s), s = nullptr;
  H_DestroyBlbrd(w->cursor);
  w->cursor = nullptr;
}
// Also ends the child processes, leaving the slots null so that build_screen can fill them afresh.
void M_TradeProcDel_Reset(TradeWork* w) {
  M_TradeProcDel_Blbrd(w);
  end_proc(w->bar);
  end_proc(w->move);
  end_proc(w->chooser);
  for (auto& p : w->itemPanel) end_proc(p);
  for (auto& p : w->tradePanel) end_proc(p);
}

void build_screen(ProcessRecord* self, TradeWork* w) {
  w->index = w->row = w->top = 0;
  w->prevIndex = w->prevRow = w->prevTop = 0;
  // Number of possible window starts: 20 offers give 17, so top runs from 0 to 16. The list itself
  // is not rebuilt here, so an offer unlocked by a trade shows up the next time the shop is
  // opened.
  w->positions = s16(w->count - 3);
  w->lay[0] = H_CreateBlbrd(9, 1, 73, 56, BLBRD_PLAY_HOLD, 150);
  w->lay[1] = H_CreateBlbrd(9, 5, 327, 385, BLBRD_PLAY_LOOP, 129);
  w->lay[2] = H_CreateBlbrd(9, 6, 397, 387, BLBRD_PLAY_LOOP, 129);
  for (s32 k = 0; k < ROWS; ++k) {
    w->itemPanel[k] = item_panel(self, w, k, k);
    w->tradePanel[k] = k < w->count ? startM_TradePanelDraw(self, k, offer(w, k).required) : nullptr;
  }
  w->cursor = H_CreateBlbrd(9, 9, 85, 68, BLBRD_PLAY_LOOP, 130);
  w->bar = startH_ScrBarDraw(self, 476.5f, 84, 0xFFFFFFFFu, w->count, 0, ROWS, 280, 1, 130);
}

// The list's cursor and scrolling; returns true when the list scrolled.
bool list_control(ProcessRecord* self, TradeWork* w) {
  if (!alive(w->move)) w->move = nullptr;
  if (w->chooser && !alive(w->chooser)) w->chooser = nullptr;
  if (w->chooser) {
    if (TradeCur2Work* c = M_TradeCur2Work(w->chooser); c && c->state == 4) w->state = 6;
    return false;
  }
  const u16 prs = padinfo[0].pressed, rep = padinfo[0].repeat;
  if (prs & PAD_CIRCLE) {
    end_proc(w->move);
    // The cursor may still be gliding; ending the move would leave it between rows, so it is set
    // straight to its row.
    if (w->cursor) w->cursor->y = f32(68 + 78 * w->row);
    const u16 item = offer(w, w->index).required;
    if (St_GetNumCarryItem(item) + St_GetRoomItemNum(item) > 0) {
      w->chooser = startM_TradeCur2(self, w->tradePanel[w->row]);
      ReqSe(1);
    } else {
      w->state = 8;
    }
    return false;
  }
  if (prs & PAD_CROSS) {
    ReqSe(2);
    w->state = 11;
    return false;
  }
  // Directions wait until the cursor's glide has ended, whereas CIRCLE and CROSS above work during
  // it.
  if (w->move) return false;
  w->prevIndex = w->index, w->prevRow = w->row, w->prevTop = w->top;
  const s16 last = s16(w->count - 1), lastTop = s16(w->positions - 1);
  if (rep & PAD_UP) {
    --w->index, --w->row;
    // Stepping above the first offer restores zero without a sound. With index 5, row 0 and top 5,
    // UP instead keeps row 0 and scrolls to top 4, index 4.
    if (w->index < 0) {
      w->index = w->row = w->top = 0;
    } else if (w->row < 0) {
      w->row = 0;
      if (w->top > 0) --w->top, ReqSe(0);
    } else {
      ReqSe(0);
    }
  } else if (rep & PAD_DOWN) {
    ++w->index, ++w->row;
    if (w->index > last) {
      // Puts back the last position: with 20 offers that is index 19, row 3, top 16.
      w->index = last, w->row = ROWS - 1, w->top = lastTop;
    } else if (w->row >= ROWS) {
      w->row = ROWS - 1;
      if (w->top < lastTop) ++w->top, ReqSe(0);
    } else {
      ReqSe(0);
    }
  }
  // 1 means the window moved down the list, 2 up; states 4 and 5 use this to tell which slot
  // leaves.
  w->scroll = s16(w->top > w->prevTop ? 1 : w->top < w->prevTop ? 2 : 0);
  if (w->row != w->prevRow && w->cursor) w->move = startH_MoveBlbrd(self, w->cursor, 0, 85, f32(68 + 78 * w->row), 10);
  return w->scroll != 0;
}

// Removes one piece and reports whether it could. The zero test for home storage keeps the count
// from going below zero, and a carried source falls back to an equipped piece.
bool take_piece(u16 item, s32 source) {
  switch (source) {
    case 0: {
      const u16 n = St_GetRoomItemNum(item);
      if (!n) return false;
      St_SetRoomItemNum(item, n - 1);
      return true;
    }
    case 1: return St_DecCarryItem(item) || St_DecEquipItem(item);
    default: return St_DecEquipItem(item) != 0;
  }
}

bool get_entry_free() {
  for (s32 i = 0; i < ST_GETITEM_ENTRIES; ++i)
    if (!GetPtrGetItemBuff(i)->used) return true;
  return false;
}

ProcWord M_TradeProc(ProcessRecord* self) {
  auto* w = static_cast<TradeWork*>(self->data);
  switch (w->state) {
    case 0:
      // Built once per opening, so trade count and day are read only here.
      w->count = M_TradeListOffers(GetTradeNum(), GetGeneralGameDataPtr()->day, w->list, 64);
      for (s32 g : {0, 4, 9}) _H_SetupBlbrdFile(g, "m_trade.c", __LINE__);
      w->groups = 1;
      w->state = 2;
      break;
    case 2:
      if (H_ChkSetupEndBlbrd(0) == 1 && H_ChkSetupEndBlbrd(4) == 1 && H_ChkSetupEndBlbrd(9) == 1) w->state = 3;
      break;
    case 3:
      build_screen(self, w);
      w->state = 4;
      break;
    case 4:
      if (list_control(self, w)) {
        // Moving down drops slot 0, moving up drops slot 3. The panel is ended here, and the rest
        // are shifted on the next run in state 5.
        const s32 leaving = w->scroll == 1 ? 0 : ROWS - 1;
        end_proc(w->itemPanel[leaving]);
        w->state = 5;
      }
      break;
    case 5: {
      // Trade panels stay in their rows and are given new items, unlike the item panels, which
      // move with their offers.
      for (s32 k = 0; k < ROWS; ++k) M_TradePanel_SetItem(w->tradePanel[k], offer(w, w->top + k).required);
      if (w->scroll == 1) {
        for (s32 k = 0; k < ROWS - 1; ++k) w->itemPanel[k] = w->itemPanel[k + 1];
        w->itemPanel[ROWS - 1] = item_panel(self, w, w->top + ROWS - 1, ROWS - 1);
      } else {
        for (s32 k = ROWS - 1; k > 0; --k) w->itemPanel[k] = w->itemPanel[k - 1];
        w->itemPanel[0] = item_panel(self, w, w->top, 0);
      }
      for (s32 k = 0; k < ROWS; ++k) H_ItmPnl2Move(w->itemPanel[k], 85, f32(68 + 78 * k), 0);
      if (s16* now = GetNowNumPtrH_ScrBarDraw(w->bar)) *now = w->top;
      w->state = 4;
      break;
    }
    case 6: {
      TradeCur2Work* c = M_TradeCur2Work(w->chooser);
      // If the chooser has gone, the carried source is assumed.
      w->source = c ? c->source : 1;
      const TradeOfferRow& o = offer(w, w->index);
      std::snprintf(w->msg, sizeof w->msg, strM_Trade_MsgDlg[w->source == 0 ? 1 : 0], GetItemName(o.received),
                    GetItemName(o.required));
      w->dialog = startH_MsgDialogDraw(self, 1, MSGDLG_KIND_YESNO, w->msg, 110);
      w->state = 7;
      break;
    }
    case 7: {
      // The answer is read once, before the dialog is sent away. The flag lets later runs wait for
      // its process to end without asking it again.
      if (!w->answered) {
        if (!H_SyncMsgDialog(w->dialog)) break;
        w->answer = H_GetCurMsgDialog(w->dialog);
        H_FrameOutMsgDialog(w->dialog);
        w->answered = 1;
      }
      if (alive(w->dialog)) break;
      w->dialog = nullptr;
      w->answered = 0;
      const TradeOfferRow& o = offer(w, w->index);
      // The new item needs a place in the get-item buffer before the required piece is given up.
      if (w->answer != 0 || !get_entry_free()) {
        // Answer 0 is yes, so this sound marks a trade agreed to but refused because the get-item
        // buffer is full. Either way the chooser goes back to taking input and nothing is taken.
        if (w->answer == 0) ReqSe(36);
        if (TradeCur2Work* c = M_TradeCur2Work(w->chooser)) c->state = 3;
        w->state = 4;
        break;
      }
      if (!take_piece(o.required, w->source)) VOST_ASSERT_FAIL();
      SetGetItemBuff(o.received, 1);
      w->itemGet = _startH_ItemGetDraw(self, 0);
      // Ends the chooser and panels as well, so their old counts cannot outlive the trade. The
      // item get process is not among those ended.
      M_TradeProcDel_Reset(w);
      AddTradeNum();
      ReqSe(1367);
      w->state = 10;
      break;
    }
    case 8:
      w->dialog = startH_MsgDialogDraw(self, 1, MSGDLG_KIND_PLAIN, strM_Trade_MsgDlg[2], 110);
      w->state = 9;
      break;
    case 9:
      // The notice has no answer to read; once it is done the list takes input again with its
      // position unchanged.
      if (!H_SyncMsgDialog(w->dialog)) break;
      H_FrameOutMsgDialog(w->dialog);
      w->dialog = nullptr;
      w->state = 4;
      break;
    case 10:
      if (alive(w->itemGet)) break;
      w->itemGet = nullptr;
      end_proc(w->dialog);
      // Going back to state 3 rebuilds the screen with fresh counts and the cursor on the first
      // offer.
      w->state = 3;
      break;
    case 11:
      return PROC_END;
    default: break;
  }
  return PROC_CONTINUE;
}

void M_TradeProcDell(ProcessRecord* self) {
  auto* w = static_cast<TradeWork*>(self->data);
  if (!w) return;
  M_TradeProcDel_Blbrd(w);
  // Matches the request in state 0; if that never ran there is nothing to release.
  if (w->groups)
    for (s32 g : {0, 4, 9}) _H_ReleaseBlbrdFile(g, "m_trade.c", __LINE__);
  custom_free(w);
  self->data = nullptr;
}

}  // namespace

TradeWork* M_TradeWork(ProcessRecord* shop) {
  return alive(shop) && shop->proc == M_TradeProc ? static_cast<TradeWork*>(shop->data) : nullptr;
}

ProcessRecord* startM_TradeProc(ProcessRecord* parent) {
  auto* w = static_cast<TradeWork*>(custom_calloc(1, sizeof(TradeWork), MEM_CATEGORY_GAME, "m_trade.c", __LINE__));
  if (!w) return nullptr;
  ProcessRecord* p = regProcess__(parent, 2113, "M_TradeProc", M_TradeProc, M_TradeProcDell, w);
  // The work has no owner when registration fails, so it is freed here and the player setting
  // below is not touched.
  if (!p) {
    custom_free(w);
    return nullptr;
  }
  SetPlayerSpMatter(28);
  return p;
}
