// The dungeon item screen's rules, and what the item screens share: which slot takes which item,
// the layout billboards, the maps without discarding, the hidden HUD, the money line.
#include "core/vosttask.h"
#include "items/h_item.h"
#include "state/st_tbl.h"
#include "state/vost_dat.h"
#include "ui2d/h_blbrd.h"
#include "ui2d/s_numfont.h"

// Runs the dungeon item screen and holds the slot rules behind it: what a slot accepts, and
// whether two slots can be exchanged, used, mixed or reloaded. The screen process is a state
// machine. In state 5 the buttons choose an action on cursor A (source) and cursor B (target), a
// child process then changes the slots, and state 15 rebuilds the panels from them. The functions
// that exchange and reload don't test the rules, so a check must come first. In select mode the
// same screen only returns a slot, which the caller collects by polling.
s32 H_ChkSlotAccept(s32 slot, u16 item) {
  if (item == ST_NONE) return 1;
  // Bag slots are settled before the table lookup, so even an item without a table row can lie in
  // the bag. Below the bag, slots 0 to 2 take weapons, 3 takes armour and the rest take
  // accessories.
  if (slot >= ST_BAG_FIRST) return 1;
  const ItemTblRow* r = GetItemTblPtr(item);
  if (!r || slot < 0) return 0;
  if (slot <= 2) return r->cls == ITEM_CLASS_WEAPON;
  if (slot == 3) return r->cls == ITEM_CLASS_ARMOUR;
  return r->cls == ITEM_CLASS_ACCESSORY;
}

// Builds sprites until a row with a negative group or until max. out keeps the row's index, with
// null for skipped rows, so callers can address a sprite by its row number. skip is a list of row
// indices ended by a negative value, or null for none. Returns the number of sprites made.
s32 H_BuildItemLay(ProcessRecord* parent, const ItemLayRow* rows, BlbrdSprite** out, s32 max, const s32* skip) {
  s32 n = 0;
  for (s32 i = 0; i < max && rows[i].group >= 0; ++i) {
    bool left = false;
    for (const s32* k = skip; k && *k >= 0; ++k) left |= *k == i;
    out[i] = nullptr;
    if (left) continue;
    out[i] = H_CreateBlbrd(rows[i].group, rows[i].anim, rows[i].x, rows[i].y, BLBRD_PLAY_LOOP, rows[i].depth);
    if (out[i]) {
      __startH_BlbrdFadeInDraw(parent, out[i], 0);
      ++n;
    }
  }
  return n;
}

void H_FadeOutItemLay(ProcessRecord* parent, BlbrdSprite** lay, s32 max) {
  for (s32 i = 0; i < max; ++i)
    if (lay[i]) __startH_BlbrdFadeInDraw(parent, lay[i], 1);
}

// While this is 1 the screen leaves out layout rows 8 and 9 and ignores the triangle button.
s32 H_NoDiscardMap() {
  switch (St_GetGlobalMapId(0)) {
    case 62:
    case 63:
    case 64:
    case 65:
    case 111:
    case 134: return 1;
    default: return 0;
  }
}

// Calls come in pairs: the screen stops these processes in state 0 and its destructor lets them
// run again. One that isn't running is passed over.
void H_ItemScreenHud(s32 hide) {
  static const char* const hud[5] = {"H_RadarDraw", "H_BtlVitalDraw", "H_CmdIconDraw", "H_TalkBuddyTask", "H_VoiceDraw"};
  for (const char* name : hud) {
    ProcessRecord* p = searchProcessName(name);
    if (!p) continue;
    if (hide)
      setProcessFlag(p, PROC_FLAG_STOPPED, 0);
    else
      resetProcessFlag(p, PROC_FLAG_STOPPED, 0);
  }
}

void H_PrintItemMoney() {
  S_NumFontPrint(0, 0xFFFFFFFFu, "  %9d", St_GetPcMony(ST_PC_ID), 101.0f, 415.0f, 147.0f, 0.0f);
}

// ---- the dungeon item screen ----

#include <cstdio>
#include <cstring>

#include "adventure/y_advmes.h"
#include "battle/pending.h"
#include "core/h_snd.h"
#include "core/hh_pad.h"
#include "core/memory.h"
#include "dungeon/pending.h"
#include "items/pending.h"
#include "platform/text/sjis.h"
#include "ui2d/h_msgdlg.h"
#include "ui2d/s_chrfnt.h"

namespace {

constexpr s32 ROWS = 5;
// Panels rest at PANEL_X. They enter from PANEL_IN_X, which is also where an action slides them
// away to, and leave for PANEL_OUT_X when the screen closes or gives way to the other item screen.
constexpr f32 PANEL_X = 256, PANEL_IN_X = 656, PANEL_OUT_X = 512;
constexpr s32 SUB_EXCHANGE = 0, SUB_DISCARD = 1, SUB_USE = 2;

// Row positions matter: 8 and 9 are skipped where discarding is barred, and fade_lay is called
// from row 4 on, so rows 0 to 3 stay visible during that fade. The negative group ends the list.
const ItemLayRow h_dng_item_lay[] = {
    {4, 10, 149, 4, 405},   {4, 7, 148, 50, 408},  {4, 12, 148, 219, 407}, {0, 5, 148, 201, 411},
    {4, 14, 148, 304, 407}, {0, 3, 148, 288, 411}, {4, 15, 148, 425, 407}, {0, 0, 148, 409, 411},
    {4, 16, 148, 361, 408}, {0, 2, 148, 345, 411}, {4, 18, 149, 494, 20},  {-1, 0, 0, 0, 0},
};
const ItemLayRow h_dng_item_sel_lay[] = {{4, 18, 149, 494, 20}, {-1, 0, 0, 0, 0}};

const char* const ChgNGMsg = "＠改行＠改行その箇所には装備できません。"_sj;

// Working state of one screen. It is allocated zeroed, so state 0 and null pointers are the valid
// start.
struct DngWork {
  BlbrdSprite* lay[20];
  BlbrdSprite* numSprite[20];
  ProcessRecord* numText[20];
  ProcessRecord* panel[ROWS];
  ProcessRecord* panelNew[ROWS];
  ProcessRecord* cursor;
  ProcessRecord* balloon;
  ProcessRecord* dialog;
  ProcessRecord* evScreen;
  // The cursor B slot the balloon was built for; 0xFFFF matches no slot and forces a rebuild.
  u16 balloonPos;
  // Slot indices over all pages. While discarding, curB holds the number of pieces to drop
  // instead, and is set back to 0 afterwards.
  s16 curA, curB;
  // 0 while cursor A moves, 1 while cursor B picks the target.
  s16 active;
  s16 state;
  s16 sub;
  s16 timer;
  s16 selMode;
  ProcessRecord* anim;
  ProcessRecord* bar;
  ProcessRecord* setumei;
  // Select mode only: the chosen slot, -1 when cancelled, -2 when left with R1. It is valid once
  // state 16 is reached.
  s16 result;
  u32 setumeiWanted;
  u32 handOver;
  // Passed to the parent when handOver is set: kind 1 carries a slot index, kind 0 the number
  // returned by the event item screen.
  u16 handKind, handValue;
  // Set once the two billboard files have been requested, so the destructor releases them only
  // then.
  u32 groups;
  s16 page;
  // Set when paging back, so that the new panels come in bottom row first.
  s16 fromAbove;
  ProcessRecord* parent;
};

DngWork* dng_of(ProcessRecord* p) { return p && existProcess(p) ? static_cast<DngWork*>(p->data) : nullptr; }

void end_proc(ProcessRecord*& p) {
  if (p && existProcess(p)) killProcess(p);
  p = nullptr;
}

const ItemTblRow* row_of(u16 item) { return item == ST_NONE ? nullptr : GetItemTblPtr(item); }
bool kind_is(u16 item, u8 kind) {
  const ItemTblRow* r = row_of(item);
  return r && r->kind == kind;
}
bool battle() { return St_GetExist(0) != 0; }
s16 cur_slot(const DngWork* w) { return w->active ? w->curB : w->curA; }

void empty_slot(s32 s) {
  St_SetItemId(s, ST_NONE);
  St_SetItemNum(s, 0);
}
// Taking the last piece also clears the id: 3 becomes 2 and keeps the item, 1 becomes 0 and
// empties the slot.
void take_piece(s32 s) {
  const u16 n = St_GetItemNum(s);
  St_SetItemNum(s, u16(n ? n - 1 : 0));
  if (St_GetItemNum(s) == 0) empty_slot(s);
}

}  // namespace

// Each slot must accept what the other one holds. An empty slot counts as acceptable anywhere, so
// a weapon in slot 0 can go to an empty bag slot, but not trade places with a bag item of another
// class.
s32 H_CheckChgSlots(s32 a, s32 b) {
  if (a >= ST_BAG_FIRST && b >= ST_BAG_FIRST) return 1;
  const u16 ia = St_GetItemId(a), ib = St_GetItemId(b);
  if (ia == ST_NONE && ib == ST_NONE) return 1;
  return H_ChkSlotAccept(a, ib) && H_ChkSlotAccept(b, ia);
}

// Returns 0 for nothing possible, 1 for using the item alone, 2 for alchemy and 3 for a reload. a
// is the ingredient or ammunition, b the target.
s32 H_CheckUseSlots(s32 a, s32 b) {
  const u16 f = St_GetItemId(a), s = St_GetItemId(b);
  if (f == ST_NONE || s == ST_NONE) return 0;
  if (a == b) {
    const item_data_fmt* d = H_GetItemDataFmt(f);
    return d && d->useClass != 0 ? 1 : 0;
  }
  // Order counts here: the ammunition must be in a and the gun in b. A full gun or another
  // ammunition type ends with 0, without trying alchemy.
  if (kind_is(s, ITEM_KIND_GUN) && kind_is(f, ITEM_KIND_AMMO)) {
    const ItemData* g = St_GetItemData(b);
    if (H_GetItemDetailU16(g, GUN_OFS_TAMA_NOW) >= H_GetItemDetailU16(g, GUN_OFS_TAMA_MAX)) return 0;
    if (H_GetItemDetailU16(g, GUN_OFS_TAMA_TYPE) != H_GetItemDetailU16(St_GetItemData(a), TAMA_OFS_TYPE)) return 0;
    return 3;
  }
  return _H_AnsAlchemy(f, s, nullptr) != ST_NONE ? 2 : 0;
}

s32 H_CheckChgDngItemScreen(ProcessRecord* screen) {
  DngWork* w = dng_of(screen);
  return w ? H_CheckChgSlots(w->curA, w->curB) : 0;
}
s32 H_CheckUseDngItemScreen(ProcessRecord* screen) {
  DngWork* w = dng_of(screen);
  return w ? H_CheckUseSlots(w->curA, w->curB) : 0;
}

// Id, quantity and detail data must travel together, since a gun's loaded rounds live in the
// detail data. Slot a's data is copied by value first because the next steps overwrite it.
void H_ExecChgSlots(s32 a, s32 b) {
  const u16 ia = St_GetItemId(a), na = St_GetItemNum(a);
  const ItemData da = *St_GetItemData(a);
  St_SetItemId(a, St_GetItemId(b));
  St_SetItemNum(a, St_GetItemNum(b));
  *St_GetItemData(a) = *St_GetItemData(b);
  St_SetItemId(b, ia);
  St_SetItemNum(b, na);
  *St_GetItemData(b) = da;
}

void H_ExecChgDngItemScreen(ProcessRecord* screen) {
  if (DngWork* w = dng_of(screen)) H_ExecChgSlots(w->curA, w->curB);
}

// Uses the item of a slot on the player; 1 when it was used (or the slot is empty), 0 when refused.
s32 H_ExecUseSlot(s32 slot) {
  const u16 item = St_GetItemId(slot);
  if (item == ST_NONE) return 1;
  // A refused item stays in its slot, and the 0 keeps the battle charge from being made.
  if (!H_UseItem(item)) return 0;
  // A quest task done by using an item where the quest places it.
  const item_data_fmt* d = H_GetItemDataFmt(item);
  // -1 stands for no quest code and makes the loop below end before its first pass.
  const s16 code = d ? d->questCode : -1;
  for (s32 q = 0; q < 6 && code >= 0; ++q) {
    if (!ChkSetQstWork(q)) continue;
    const QstWork* qw = GetQstWork(q);
    if (!qw || qw->type == 0) continue;
    // The item must be used on the quest's own global map, local map and 2D position; one
    // difference skips the quest.
    if (qw->gmap != s16(St_GetGlobalMapId(0)) || qw->lmap != s16(St_GetLocalMapId(0)) || qw->x != s16(St_Get2D_X(0)) ||
        qw->y != s16(St_Get2D_Y(0)))
      continue;
    const u16 task = qw->sentence[2];
    // Code 19 answers to two task numbers, 16 and 17; other codes must equal the task.
    const bool match = code == 19 ? (task == 16 || task == 17) : task == u16(code);
    if (match) SetGameFlag(u16(1159 + q), "h_dngitem.c", __LINE__);
  }
  empty_slot(slot);
  return 1;
}

s32 H_ExecUseDngItemScreen(ProcessRecord* screen) {
  DngWork* w = dng_of(screen);
  return w ? H_ExecUseSlot(w->curA) : 0;
}

// Alchemy of slots f and s: one piece of each taken, the result looked up again and put in s when s
// takes it, else in f, else in the first empty bag slot. A slot takes it only when it is empty once
// its ingredient is gone and its class fits (an equipment slot of another class never gets it). When
// nothing can take it, the ingredients are given back and 0 is returned; else the result.
u16 H_AlchemySlots(s32 f, s32 s) {
  // Ids and quantities are saved for every slot, but detail data only for the two ingredients, as
  // the steps before a rollback touch no other slot.
  ItemSlot saved[ST_ITEM_SLOTS];
  ItemData savedData[2] = {*St_GetItemData(f), *St_GetItemData(s)};
  for (s32 i = 0; i < ST_ITEM_SLOTS; ++i) saved[i] = {St_GetItemId(i), St_GetItemNum(i)};
  // The ids are read before the pieces are taken, because take_piece clears the id along with the
  // last piece.
  const u16 a = St_GetItemId(f), b = St_GetItemId(s);
  take_piece(f);
  take_piece(s);
  const u16 result = _H_AnsAlchemy(a, b, nullptr);
  s32 to = -1;
  if (result != ST_NONE) {
    // An ingredient slot with pieces left is not empty and is passed over: mixing from a stack of
    // 3 leaves 2 there, and the result has to go elsewhere.
    auto takes = [&](s32 slot) { return St_GetItemId(slot) == ST_NONE && H_ChkSlotAccept(slot, result); };
    if (takes(s)) to = s;
    else if (takes(f)) to = f;
    else
      for (s32 k = ST_BAG_FIRST; k < ST_ITEM_SLOTS && to < 0; ++k)
        if (St_GetItemId(k) == ST_NONE) to = k;
  }
  if (to < 0) {
    for (s32 i = 0; i < ST_ITEM_SLOTS; ++i) St_SetItemId(i, saved[i].id), St_SetItemNum(i, saved[i].num);
    *St_GetItemData(f) = savedData[0];
    *St_GetItemData(s) = savedData[1];
    return ST_NONE;
  }
  St_SetItemId(to, result);
  St_SetItemNum(to, 1);
  // The slot may still hold the ingredient's detail data, so it is replaced by the data that
  // belongs to the result.
  St_CopyItemData(to, result);
  return result;
}

// Reload of the gun in s from the ammunition in f.
void H_ReloadSlots(s32 f, s32 s) {
  ItemData* g = St_GetItemData(s);
  const u16 now = H_GetItemDetailU16(g, GUN_OFS_TAMA_NOW), max = H_GetItemDetailU16(g, GUN_OFS_TAMA_MAX);
  // Example with max 30 and now 22, so space 8: with 20 rounds in f the gun gets 30 and 12 stay;
  // with 5 it gets 27 and f is emptied. Exactly 8 also empties f.
  const u16 space = max > now ? u16(max - now) : 0;
  const u16 have = St_GetItemNum(f);
  u16 loaded;
  if (space < have) {
    loaded = max;
    St_SetItemNum(f, u16(have - space));
  } else {
    loaded = u16(now + have);
    empty_slot(f);
  }
  std::memcpy(g->raw + GUN_OFS_TAMA_NOW, &loaded, 2);
  ReqVoiceNaviSe(18);
}

namespace {

// ---- panels and cursor ----

ProcessRecord* make_panel(ProcessRecord* self, s32 slot, s32 page, f32 x, f32 y) {
  ItemPanel t;
  H_InitItemPanel(&t);
  t.item = St_GetItemId(slot);
  t.quantity = St_GetItemNum(slot);
  t.detail = St_GetItemData(slot)->raw;
  // Only the first page gives a kind, 1 to 5 by slot, so its empty panels can differ from those of
  // the later pages, which pass 0.
  t.emptyKind = page == 0 ? s16(slot + 1) : 0;
  t.depth = 190;  // behind the cursor (154) and the balloon (184)
  return startH_ItmPnl2Proc(self, x, y, &t);
}

// Fills panelNew only, so the old panels can still slide out. install makes the new set current
// once it has come to rest.
void build_page(ProcessRecord* self, DngWork* w, f32 x, f32 yOffset) {
  for (s32 r = 0; r < ROWS; ++r) {
    end_proc(w->panelNew[r]);
    w->panelNew[r] = make_panel(self, w->page * ROWS + r, w->page, x, f32(12 + 78 * r) + yOffset);
  }
}

bool rest(ProcessRecord* const* panels) {
  for (s32 r = 0; r < ROWS; ++r)
    if (!H_ItmPnl2Rest(panels[r])) return false;
  return true;
}

void install(DngWork* w) {
  // panelNew is cleared after the hand-over; otherwise the next build_page would end the panels
  // now on screen.
  for (s32 r = 0; r < ROWS; ++r) end_proc(w->panel[r]), w->panel[r] = w->panelNew[r], w->panelNew[r] = nullptr;
  w->fromAbove = 0;
}

// Rows are 78 apart, so slot 7 is row 2 and the cursor stands at y 184. A glide starts only when
// the position differs, so calling this again does no harm.
void H_DngItemScreenCurSetup(ProcessRecord* self, DngWork* w) {
  const s16 slot = cur_slot(w);
  const f32 x = 250, y = f32(28 + 78 * (slot % ROWS));
  if (!w->cursor || !existProcess(w->cursor)) w->cursor = startH_ItemScn1CurDraw(self, x, y, 154);
  else if (ItemCursorWork* c = H_ItemCursorWork(w->cursor); c && (c->x != x || c->y != y)) H_ItemCursorGlide(w->cursor, x, y, 5);
  // While B is being chosen, the panel under A is marked, provided A is on the page shown.
  for (s32 r = 0; r < ROWS; ++r)
    if (ItemPnl2Work* pw = H_GetItemPnlPtrItmPnlDraw2(w->panel[r]))
      pw->panel.markFlag = w->active && w->curA / ROWS == w->page && w->curA % ROWS == r;
}

void H_DngItemScreenCurControl(ProcessRecord* self, DngWork* w, s16 prev) {
  const s16 slot = cur_slot(w);
  const s16 page = s16(slot / ROWS);
  // Leaving the page sends the old panels off by 488, up when going forward and down when going
  // back. The new ones are built 488 away on the opposite side, and state 2 brings them in.
  if (page != w->page) {
    const bool forward = slot > prev;
    for (s32 r = 0; r < ROWS; ++r)
      H_ItmPnl2Move(w->panel[r], PANEL_X, f32((forward ? -476 : 500) + 78 * r), s16(3 * (forward ? r : ROWS - 1 - r)));
    w->page = page;
    w->fromAbove = forward ? 0 : 1;
    build_page(self, w, PANEL_X, forward ? 500 - 12 : -476 - 12);
    end_proc(w->balloon);
    w->balloonPos = 0xFFFF;
    w->state = 2;
    return;
  }
  H_DngItemScreenCurSetup(self, w);
}

void H_BaloonDngItemScreen(ProcessRecord* self, DngWork* w) {
  if (!w->active) {
    end_proc(w->balloon);
    w->balloonPos = 0xFFFF;
    return;
  }
  // Nothing that decides the message changes while B stays put, so the balloon is kept.
  if (w->balloonPos == u16(w->curB) && w->balloon) return;
  w->balloonPos = u16(w->curB);
  end_proc(w->balloon);
  u32 msg;
  if (w->sub == SUB_USE) {
    const s32 rule = H_CheckUseSlots(w->curA, w->curB);
    // Message 1 means not usable, 3 alchemy and 4 reload. For an item used alone the number comes
    // from its use class plus 5.
    msg = u32(rule + 1);
    if (rule == 1)
      if (const item_data_fmt* d = H_GetItemDataFmt(St_GetItemId(w->curA))) msg = d->useClass + 5u;
  } else {
    const bool same = w->curA == w->curB && St_GetItemId(w->curA) != ST_NONE;
    // 15 is shown when B is on A's own filled slot, where confirming hands the item over instead
    // of exchanging it.
    msg = same ? 15 : H_CheckChgSlots(w->curA, w->curB) ? 0 : 1;
  }
  w->balloon = startH_BaloonMsg1Draw(self, 250, f32(28 + 78 * (w->curB % ROWS)), 184, msg);
}

void setumei_update(ProcessRecord* self, DngWork* w) {
  if (!w->setumeiWanted) {
    end_proc(w->setumei);
    return;
  }
  const s16 slot = cur_slot(w);
  const u16 item = St_GetItemId(slot);
  const f32 y = f32(12 + 78 * (slot % ROWS));
  if (!w->setumei || !existProcess(w->setumei)) {
    w->setumei = startH_ItemSetumeiDraw(self, 256, y, 139, item);
    return;
  }
  auto* sw = static_cast<ItemSetumeiWork*>(w->setumei->data);
  // The window is kept and only refilled when the item under the cursor has changed.
  if (sw->item != item) H_ItemSetumeiShow(w->setumei, 256, y, item);
}

// ---- animations ----

struct DngEfcWork {
  ProcessRecord* screen;
  s16 state;
  // Kinds 1 to 3 carry the same numbers as the results of H_CheckUseSlots.
  s16 kind;  // 0 exchange, 1 use, 2 alchemy, 3 reload
  s16 f, s;
  // Whether the action took effect; a refused use or a failed alchemy sets it to 0, and then no
  // item use is charged in battle.
  u32 charge;
  u16 made;
};

void slide(DngWork* w, s16 slot, f32 x, s16 delay) {
  // The screen holds panels for the current page alone, so a slot on another page has nothing to
  // move.
  if (slot / ROWS != w->page) return;
  H_ItmPnl2Move(w->panel[slot % ROWS], x, f32(12 + 78 * (slot % ROWS)), delay);
}

ProcWord dng_efc(ProcessRecord* self) {
  auto* e = static_cast<DngEfcWork*>(self->data);
  DngWork* w = dng_of(e->screen);
  if (!w) return PROC_END;
  switch (e->state) {
    case 0:
      // Use, alchemy and reload change the slots at once, before the panels slide away. The
      // exchange waits until the panels are at rest.
      e->charge = 1;
      if (e->kind == 1) e->charge = u32(H_ExecUseSlot(e->f));
      if (e->kind == 2) {
        e->made = H_AlchemySlots(e->f, e->s);
        if (e->made == ST_NONE) {
          // Nothing could hold the result: nothing was taken.
          ReqVoiceNaviSe(26);
          e->charge = 0;
        }
      }
      if (e->kind == 3) H_ReloadSlots(e->f, e->s);
      slide(w, e->s, PANEL_IN_X, 0);
      slide(w, e->f, PANEL_IN_X, 10);
      e->state = 2;
      break;
    case 2:
      if (!rest(w->panel)) break;
      if (e->kind == 0) H_ExecChgSlots(e->f, e->s);
      if (e->kind == 2 && e->made != ST_NONE) {
        ReqSe(22);
        SetPlayerSpMatter(22);
      }
      return PROC_END;
    default: return PROC_END;
  }
  return PROC_CONTINUE;
}

void dng_efc_dell(ProcessRecord* self) {
  auto* e = static_cast<DngEfcWork*>(self->data);
  if (!e) return;
  // The battle cost is booked as the process ends: an exchange as a move, the other kinds as an
  // item use if charge is set.
  if (battle()) {
    if (e->kind == 0) D_BTLWK_MoveItem();
    else if (e->charge) D_BTLWK_UseItem();
  }
  custom_free(e);
  self->data = nullptr;
}

ProcessRecord* start_efc(ProcessRecord* screen, s16 kind, s16 f, s16 s) {
  auto* e = static_cast<DngEfcWork*>(custom_calloc(1, sizeof(DngEfcWork), MEM_CATEGORY_GAME, "h_dngitem.c", __LINE__));
  if (!e) return nullptr;
  e->screen = screen, e->kind = kind, e->f = f, e->s = s;
  ProcessRecord* p = regProcess__(screen, 2113, kind == 0 ? "H_ChgDngItemEfcDraw" : "H_UseDngItemEfcDraw", dng_efc,
                                  dng_efc_dell, e);
  if (!p) custom_free(e);
  return p;
}

// Starts an animation on F (cursor A) and S (cursor B); the cursors swap so that A stands where B
// stood when the screen takes input again.
void animate(ProcessRecord* self, DngWork* w, s16 kind) {
  const s16 f = w->curA, s = w->curB;
  w->curA = s, w->curB = f;
  end_proc(w->balloon);
  w->anim = start_efc(self, kind, f, s);
  w->state = 14;
}

// ---- input ----

void move_cursor(ProcessRecord* self, DngWork* w) {
  const u16 rep = padinfo[0].repeat;
  s16& c = w->active ? w->curB : w->curA;
  const s16 prev = c;
  if (rep & PAD_UP) ReqSe(0), c = c > 0 ? s16(c - 1) : c;
  else if (rep & PAD_DOWN) ReqSe(0), c = c < ST_ITEM_SLOTS - 1 ? s16(c + 1) : c;
  else if (rep & PAD_R2) {
    ReqSe(0);
    // R2 jumps to the last slot of the page, and from there to the next page: 6 goes to 9, then 9
    // to 10. L2 mirrors it: 7 goes to 5, then 5 to 4. Both stop at the ends of the slot range.
    const s16 end = s16((c / ROWS) * ROWS + ROWS - 1);
    c = c < end ? end : s16(c + 1);
    if (c > ST_ITEM_SLOTS - 1) c = ST_ITEM_SLOTS - 1;
  } else if (rep & PAD_L2) {
    ReqSe(0);
    const s16 start = s16((c / ROWS) * ROWS);
    c = c > start ? start : s16(c - 1);
    if (c < 0) c = 0;
  } else {
    return;
  }
  if (c != prev) H_DngItemScreenCurControl(self, w, prev);
}

void close_setumei(DngWork* w) {
  w->setumeiWanted = 0;
  end_proc(w->setumei);
}

void input(ProcessRecord* self, DngWork* w) {
  const u16 prs = padinfo[0].pressed;
  if (ItemCursorWork* c = H_ItemCursorWork(w->cursor); c && c->mode == 2) return;
  if (prs & PAD_SELECT) {
    ReqSe(2);
    w->setumeiWanted = !w->setumeiWanted;
    return;
  }
  if (!w->active) {
    if (prs & PAD_CROSS) {
      ReqSe(2);
      close_setumei(w);
      if (w->selMode) w->result = -1;
      w->state = 11;
      return;
    }
    if (prs & PAD_CIRCLE) {
      ReqSe(1);
      // Select mode ends here with a filled slot; on an empty one the button does nothing further.
      if (w->selMode) {
        if (St_GetItemId(w->curA) != ST_NONE) w->result = w->curA, w->state = 11;
        return;
      }
      // B starts on A's slot. State 4 places the cursor again and lets the balloon be built.
      w->sub = SUB_EXCHANGE, w->curB = w->curA, w->active = 1, w->state = 4;
      return;
    }
    if ((prs & PAD_TRIANGLE) && !w->selMode) {
      if (H_NoDiscardMap()) return;
      ReqSe(1);
      if (St_GetItemId(w->curA) != ST_NONE) {
        ReqSe(1595);
        w->sub = SUB_DISCARD;
        w->state = 9;
      }
      return;
    }
    if (prs & PAD_SQUARE) {
      ReqSe(1);
      w->sub = SUB_USE, w->curB = w->curA, w->active = 1, w->state = 4;
      return;
    }
    if (prs & PAD_R1) {
      close_setumei(w);
      if (w->selMode) {
        w->result = -2;
        w->state = 11;
      } else {
        w->state = 19;
      }
      return;
    }
  } else {
    if (prs & PAD_CROSS) {
      ReqSe(2);
      // State 15 rebuilds the panels, and state 4 after it brings the cursor back to slot A.
      w->sub = SUB_EXCHANGE, w->active = 0, w->state = 15;
      return;
    }
    if ((prs & PAD_CIRCLE) && w->sub == SUB_EXCHANGE && !w->selMode) {
      if (w->curA == w->curB && St_GetItemId(w->curA) != ST_NONE) {
        // Confirming on the same slot is the hand-over; the screen closes first and the parent
        // gets the slot in state 13.
        if (k_checkPutItem()) {
          ReqSe(1);
          w->handOver = 1, w->handKind = 1, w->handValue = u16(w->curA);
          close_setumei(w);
          w->state = 11;
        } else {
          ReqSe(2);
        }
        return;
      }
      ReqSe(1);
      if (!H_CheckChgSlots(w->curA, w->curB)) {
        ReqSe(2);
        w->dialog = startH_MsgDialogDraw(self, 0, MSGDLG_KIND_PLAIN, ChgNGMsg, 119);
        w->state = 8;
        return;
      }
      // In battle an exchange needs at least 30 AP and a use at least 10; with less, nothing
      // starts and B stays active.
      if (battle() && StGetNowAP(0) < 30) {
        ReqVoiceNaviSe(29);
        return;
      }
      const bool equip = w->curA < ST_BAG_FIRST || w->curB < ST_BAG_FIRST;
      ReqSe(equip ? 19 : 23);
      ReqSe(equip ? 1594 : 1593);
      animate(self, w, 0);
      return;
    }
    if ((prs & PAD_SQUARE) && w->sub == SUB_USE) {
      if (battle() && StGetNowAP(0) < 10) {
        ReqVoiceNaviSe(29);
        return;
      }
      const s32 rule = H_CheckUseSlots(w->curA, w->curB);
      if (rule == 0) {
        ReqVoiceNaviSe(26);
        return;
      }
      if (rule == 2) ReqSe(1587);
      animate(self, w, s16(rule == 1 ? 1 : rule == 2 ? 2 : 3));
      return;
    }
  }
  move_cursor(self, w);
}

void discard_input(DngWork* w) {
  const u16 rep = padinfo[0].repeat, prs = padinfo[0].pressed;
  // The amount in curB stays between 1 and what the slot holds. Dropping 2 of 5 leaves 3; dropping
  // all 5 clears the id as well.
  const s16 max = s16(St_GetItemNum(w->curA));
  if ((rep & PAD_UP) && w->curB < max) ++w->curB, ReqSe(0);
  else if ((rep & PAD_DOWN) && w->curB > 1) --w->curB, ReqSe(0);
  const f32 y = f32(22 + 78 * (w->curA % ROWS));
  S_NumFontPrint(0, 0xFFFFFFFFu, "%03d", s32(w->curB), 300.0f, y, 120.0f, 0.0f);
  if (prs & (PAD_CIRCLE | PAD_TRIANGLE)) {
    ReqSe(20);
    const u16 left = u16(max - w->curB);
    St_SetItemNum(w->curA, left);
    if (!left) St_SetItemId(w->curA, ST_NONE);
    SetPlayerSpMatter(24);
    if (battle()) D_BTLWK_DropItem();
    for (auto& t : w->numText) end_proc(t);
    w->curB = 0;
    // State 7 rebuilds the page from the changed slot, while cancelling goes straight back to
    // input because nothing changed.
    w->state = 7;
  } else if (prs & PAD_CROSS) {
    ReqSe(2);
    for (auto& t : w->numText) end_proc(t);
    w->curB = 0;
    w->state = 5;
  }
}

void fade_lay(DngWork* w, u8 a, s32 from) {
  for (s32 i = from; i < 20; ++i)
    if (w->lay[i])
      for (auto& c : w->lay[i]->fade) c.a = a;
  if (u8* p = GetAlphaPtrM_ScrBarDraw(w->bar)) *p = a;
}

ProcWord H_DngItemScreenDraw(ProcessRecord* self) {
  auto* w = static_cast<DngWork*>(self->data);
  // Taken before the switch, so the money line follows the state the frame began with, not the one
  // it ends in.
  const s16 st = w->state;
  if (!w->selMode && st >= 2 && st != 11 && st != 12 && st != 13 && st != 16) H_PrintItemMoney();
  switch (w->state) {
    case 0:
      if (!w->selMode) H_ItemScreenHud(1);
      _H_SetupBlbrdFile(0, "h_dngitem.c", __LINE__);
      _H_SetupBlbrdFile(4, "h_dngitem.c", __LINE__);
      w->groups = 1;
      w->state = 1;
      break;
    case 1: {
      // Sprites and panels are built only after both billboard files have finished loading.
      if (H_ChkSetupEndBlbrd(0) != 1 || H_ChkSetupEndBlbrd(4) != 1) break;
      static const s32 noDiscard[] = {8, 9, -1};
      if (w->selMode) {
        // The choice starts at the top of the second page, since 5 / ROWS is 1.
        w->curA = 5;
        H_BuildItemLay(self, h_dng_item_sel_lay, w->lay, 20, nullptr);
      } else {
        H_BuildItemLay(self, h_dng_item_lay, w->lay, 20, H_NoDiscardMap() ? noDiscard : nullptr);
      }
      w->bar = startH_ScrBarDraw(self, 494, 22, 0xFFFFFFFFu, 20, 0, 5, 376, 0, 148);
      w->page = s16(w->curA / ROWS);
      build_page(self, w, PANEL_IN_X, 0);
      w->state = 2;
      break;
    }
    case 2:
      for (s32 k = 0; k < ROWS; ++k) {
        // Panels start 3 apart in delay, so k = 0 to 4 gives 0, 3, 6, 9 and 12. The order is
        // reversed after paging back.
        const s32 r = w->fromAbove ? ROWS - 1 - k : k;
        H_ItmPnl2Move(w->panelNew[r], PANEL_X, f32(12 + 78 * r), s16(3 * k));
      }
      w->state = 3;
      break;
    case 3:
      if (!rest(w->panelNew)) break;
      install(w);
      w->state = 4;
      break;
    case 4:
      // The bar takes the first slot of the page, so page 2 sets it to 10.
      if (s16* now = GetNowNumPtrH_ScrBarDraw(w->bar)) *now = s16(w->page * ROWS);
      H_DngItemScreenCurSetup(self, w);
      w->balloonPos = 0xFFFF;
      w->state = 5;
      break;
    case 5: input(self, w); break;
    case 7:
      end_proc(w->cursor);
      end_proc(w->balloon);
      for (auto& p : w->panel) end_proc(p);
      w->page = s16(w->curA / ROWS);
      build_page(self, w, PANEL_IN_X, 0);
      w->state = 2;
      break;
    case 8:
      if (!H_SyncMsgDialog(w->dialog)) break;
      ReqSe(1);
      H_FrameOutMsgDialog(w->dialog);
      w->dialog = nullptr;
      w->state = 5;
      break;
    case 9:
      w->curB = 1;
      for (auto& t : w->numText) end_proc(t);
      static const char* const drop = "個 破棄"_sj;
      w->numText[0] = S_CHRFNT_SjisPrint(self, 0, 0xFFFFFFFFu, "%s", drop, 340.0f, f32(20 + 78 * (w->curA % ROWS)), 0.0f,
                                         120.0f, 1.0f);
      w->state = 10;
      break;
    case 10: discard_input(w); break;
    case 11:
      end_proc(w->balloon);
      if (ItemCursorWork* c = H_ItemCursorWork(w->cursor)) c->mode = 3;
      for (s32 r = 0; r < ROWS; ++r) H_ItmPnl2Move(w->panel[r], PANEL_OUT_X, f32(12 + 78 * r), 0);
      H_FadeOutItemLay(self, w->lay, 20);
      w->timer = 30;
      w->state = 12;
      break;
    case 12:
      if (w->timer > 0) --w->timer;
      // Falls from 255 to 0 with the 30-step timer; at 15 it is 127.
      if (u8* a = GetAlphaPtrM_ScrBarDraw(w->bar)) *a = u8(w->timer * 255 / 30);
      if (w->timer == 0) {
        D_ARMCTL_ChangeArms();
        w->state = 13;
      }
      break;
    case 13:
      // A nonzero return means the arms are still loading, so the screen stays alive until that is
      // done.
      if (D_ARMCTL_LoadResourceSync()) break;
      if (w->selMode) {
        // The process waits in state 16 so that SyncH_DngItemUseScreen can still read the result;
        // that call then kills it.
        w->state = 16;
        break;
      }
      if (w->handOver) k_itemSetSelectedItem(w->parent, w->handKind, w->handValue);
      return PROC_END;
    case 14:
      // A child that failed to start is null and counts as finished, so the screen can't hang
      // here.
      if (w->anim && existProcess(w->anim) && getProcessStat(w->anim) != PROC_STATE_ENDING) break;
      w->anim = nullptr;
      w->active = 0;
      w->state = 15;
      break;
    case 15:
      for (s32 r = 0; r < ROWS; ++r) {
        // The panels are made again in place, without a slide, so that they show the slots as the
        // action left them.
        end_proc(w->panel[r]);
        w->panel[r] = make_panel(self, w->page * ROWS + r, w->page, PANEL_X, f32(12 + 78 * r));
      }
      w->state = 4;
      break;
    case 19:
      if (ItemCursorWork* c = H_ItemCursorWork(w->cursor)) c->mode = 3;
      end_proc(w->balloon);
      for (s32 r = 0; r < ROWS; ++r) H_ItmPnl2Move(w->panel[r], PANEL_OUT_X, f32(12 + 78 * r), 0);
      w->timer = 30;
      w->state = 20;
      break;
    case 20:
      if (w->timer > 0) --w->timer;
      fade_lay(w, u8(w->timer * 255 / 30), 4);
      if (w->timer) break;
      end_proc(w->cursor);
      for (auto& p : w->panel) end_proc(p);
      w->evScreen = startM_DngEvItemUseScreen(self);
      w->state = 21;
      break;
    case 21: {
      s16 r = 0;
      if (!syncM_DngEvItemUseScreen(w->evScreen, &r)) break;
      w->evScreen = nullptr;
      // Only 0 to 44 is a choice to hand over; any other value fades this screen back in at the
      // first page.
      if (r < 0 || r > 44) {
        w->timer = 0;
        w->state = 22;
      } else {
        w->handOver = 1, w->handKind = 0, w->handValue = u16(r);
        w->state = 11;
      }
      break;
    }
    case 22:
      if (w->timer < 30) ++w->timer;
      fade_lay(w, u8(w->timer * 255 / 30), 4);
      if (w->timer < 30) break;
      w->curA = w->curB = 0;
      w->page = 0;
      build_page(self, w, PANEL_IN_X, 0);
      w->state = 2;
      break;
    default: break;
  }
  // Tested after the switch, so the balloon and description appear on the very frame that reaches
  // state 5 and aren't rebuilt on the frame that leaves it.
  if (w->state == 5) {
    setumei_update(self, w);
    H_BaloonDngItemScreen(self, w);
  }
  return PROC_CONTINUE;
}

void H_DngItemScreenDrawDell(ProcessRecord* self) {
  auto* w = static_cast<DngWork*>(self->data);
  if (!w) return;
  for (auto& s : w->lay) H_DestroyBlbrd(s);
  for (auto& s : w->numSprite) H_DestroyBlbrd(s);
  if (w->groups) {
    _H_ReleaseBlbrdFile(0, "h_dngitem.c", __LINE__);
    _H_ReleaseBlbrdFile(4, "h_dngitem.c", __LINE__);
  }
  // Select mode did not stop the HUD, so it must not release it either.
  if (!w->selMode) H_ItemScreenHud(0);
  custom_free(w);
  self->data = nullptr;
}

ProcessRecord* start_screen(ProcessRecord* parent, s16 selMode) {
  auto* w = static_cast<DngWork*>(custom_calloc(1, sizeof(DngWork), MEM_CATEGORY_GAME, "h_dngitem.c", __LINE__));
  if (!w) return nullptr;
  w->selMode = selMode;
  w->parent = parent;
  w->balloonPos = 0xFFFF;
  ProcessRecord* p = regProcess__(parent, 2113, "H_DngItemScreenDraw", H_DngItemScreenDraw, H_DngItemScreenDrawDell, w);
  if (!p) custom_free(w);
  return p;
}

}  // namespace

ProcessRecord* startH_DmgItemScreen(ProcessRecord* parent) { return start_screen(parent, 0); }
ProcessRecord* startH_DngItemUseScreen(ProcessRecord* parent) { return start_screen(parent, 1); }

// Poll until it returns 1. It gives 0 while the screen runs, then stores the result and kills the
// process. A screen that no longer exists reports 1 with -1, so a later call reads as a cancel.
s32 SyncH_DngItemUseScreen(ProcessRecord* screen, s16* result) {
  DngWork* w = dng_of(screen);
  if (!w) {
    if (result) *result = -1;
    return 1;
  }
  if (w->state != 16) return 0;
  if (result) *result = w->result;
  killProcess(screen);
  return 1;
}

// Returns -1 for a dead screen and then leaves the outputs untouched. Outputs the caller doesn't
// need may be null.
s16 H_DngItemScreenState(ProcessRecord* p, s16* curA, s16* curB, s16* active) {
  DngWork* w = dng_of(p);
  if (!w) return -1;
  if (curA) *curA = w->curA;
  if (curB) *curB = w->curB;
  if (active) *active = w->active;
  return w->state;
}
