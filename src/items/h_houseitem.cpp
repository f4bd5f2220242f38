// The house item screen: the bag on the right, the room storage of one category on the left. Items
// move between them, are stored whole, sold, used on the player and combined by alchemy.
#include <cstring>

#include "battle/pending.h"
#include "core/h_snd.h"
#include "core/hh_pad.h"
#include "core/memory.h"
#include "core/vosttask.h"
#include "items/h_item.h"
#include "platform/text/sjis.h"
#include "state/st_tbl.h"
#include "state/vost_dat.h"
#include "ui2d/h_blbrd.h"
#include "ui2d/h_msgdlg.h"
#include "ui2d/s_chrfnt.h"
#include "ui2d/s_numfont.h"
#include "adventure/y_advmes.h"

namespace {

// Runs the house item screen as one process whose state number drives it: load the graphics, slide
// the panels in, take input, then branch into page turns, category changes, selling, an animated
// action or leaving. An action needs two positions. The first is frozen with a copy of the room
// list, the second follows the cursor, and the check and exec functions read both from the shared
// HouseWork. Animations run in a child process that performs the action at the right moment. When
// it ends, the screen rebuilds the list and both columns from the item state.
constexpr s32 BAG_ROWS = 5, ROOM_ROWS = 4;
// Three x positions per column: at rest, 400 further out (where panels enter and where acted-on
// panels go), and 256 further out for leaving the screen.
constexpr f32 BAG_X = 256, BAG_IN_X = 656, BAG_OUT_X = 512;
constexpr f32 ROOM_X = 6, ROOM_IN_X = -394, ROOM_OUT_X = -250;
constexpr s32 COL_BAG = 0, COL_ROOM = 1;
constexpr s32 SUB_EXCHANGE = 0, SUB_SALE = 1, SUB_USE = 2;

// The row starting with -1 ends the table. The twelve rows before it have to fit in the 20 entries
// of HouseWork::lay.
const ItemLayRow h_house_item_lay[] = {
    {4, 10, 149, 4, 405},   {4, 7, 148, 50, 408},   {4, 12, 148, 219, 407}, {0, 5, 148, 201, 411},
    {4, 14, 148, 292, 407}, {0, 3, 148, 276, 411},  {4, 15, 148, 425, 407}, {0, 0, 148, 409, 411},
    {4, 17, 148, 349, 407}, {0, 2, 148, 333, 411},  {4, 18, 149, 494, 20},  {4, 18, 189, 243, 20},
    {-1, 0, 0, 0, 0},
};

// Allocated zeroed, so the screen begins in state 0 with null handles. The process owns it and
// H_HouseItemScreenDrawDell frees it.
struct HouseWork {
  BlbrdSprite* lay[20];
  BlbrdSprite* numSprite[20];
  ProcessRecord* numText[20];
  // Panels on show, one per row of the current page. Replacements are built in bagNew and roomNew
  // and take over in install_new, so old and new panels can be on screen together during a page
  // turn.
  ProcessRecord* bag[BAG_ROWS];
  ProcessRecord* room[ROOM_ROWS];
  ProcessRecord* bagNew[BAG_ROWS];
  ProcessRecord* roomNew[ROOM_ROWS];
  ProcessRecord* cat;
  ProcessRecord* cursor;
  ProcessRecord* balloon;
  ProcessRecord* anim;
  // Nonzero from the choice of the first position until it is cancelled or the action's animation
  // is over.
  u32 second;
  // Key of the position the balloon was made for. Setting it to -1 forces a new balloon, which is
  // needed whenever the list changes under an unmoved cursor.
  s16 balloonPos;
  // pos counts through the whole column, not the page. Bag position 7 is row 2 of page 1, room
  // position 7 is row 3 of page 1.
  s16 col, pos;
  s16 roomPage, bagPage;
  u16 list[ITEM_LIST_MAX];
  s16 firstCol, firstCat, firstPos;
  // The room list as it was when the first position was chosen. firstPos indexes this copy,
  // because list may be rebuilt for another category before the second choice.
  u16 savedList[ITEM_LIST_MAX];
  s16 state, sub;
  u16 rebuild;  // 1 bag column, 2 room column
  s16 listLen;
  ProcessRecord* bagBar;
  ProcessRecord* roomBar;
  ProcessRecord* setumei;
  u32 setumeiWanted;
  s16 count;      // the sale count
  s16 timer;      // leaving
  u32 groups;     // the billboard groups were asked for
  s16 fromAbove;  // the new page comes in from above
};

// Returns null once the process is gone, so callers can hold a stale screen pointer. It does not
// check the kind of process: p must be a house item screen.
HouseWork* work_of(ProcessRecord* p) { return p && existProcess(p) ? static_cast<HouseWork*>(p->data) : nullptr; }

// Clears the caller's handle as well, so ending the same handle twice does nothing the second
// time.
void end_proc(ProcessRecord*& p) {
  if (p && existProcess(p)) killProcess(p);
  p = nullptr;
}

s16 bag_row(s16 pos) { return s16(pos % BAG_ROWS); }
s16 room_row(s16 pos) { return s16(pos % ROOM_ROWS); }

// ---- positions ----

struct Pos {
  s16 col, idx;
};

// Bag positions read the live slot for both choices. Room positions go through a list, the saved
// one for the first choice, and an index outside the array gives ST_NONE.
u16 item_at(const HouseWork* w, Pos p, bool first) {
  if (p.col == COL_BAG) return St_GetItemId(p.idx);
  const u16* list = first ? w->savedList : w->list;
  return p.idx >= 0 && p.idx < ITEM_LIST_MAX ? list[p.idx] : ST_NONE;
}

Pos first_pos(const HouseWork* w) { return {w->firstCol, w->firstPos}; }
Pos second_pos(const HouseWork* w) { return {w->col, w->pos}; }

s32 room_cap(u16 item) {
  const ItemTblRow* r = GetItemTblPtr(item);
  return r && r->cls == ITEM_CLASS_AMMO ? 999 : 99;
}
bool roomable(u16 item) { return item < ST_ROOM_ITEMS && GetItemTblPtr(item); }
bool is_kind(u16 item, u8 kind) {
  const ItemTblRow* r = GetItemTblPtr(item);
  return r && r->kind == kind;
}

// The ammunition type of what lies at a position: a bag slot's own record, the table's in the room.
u16 ammo_type(Pos p, u16 item) {
  if (p.col == COL_BAG) return H_GetItemDetailU16(St_GetItemData(p.idx), TAMA_OFS_TYPE);
  const ItemTblRow* r = GetItemTblPtr(item);
  return r && r->detail ? H_GetItemDetailU16(r->detail, TAMA_OFS_TYPE) : 0xFFFF;
}

// Copies bytes because the count lies at a byte offset inside the raw record, which need not be
// aligned for a u16.
void set_gun_rounds(s32 slot, u16 rounds) { std::memcpy(St_GetItemData(slot)->raw + GUN_OFS_TAMA_NOW, &rounds, 2); }

}  // namespace

// ---- the rules ----

s32 H_CheckChgHouseItemScreen(ProcessRecord* screen) {
  HouseWork* w = work_of(screen);
  if (!w) return 0;
  const Pos f = first_pos(w), s = second_pos(w);
  if (f.col == COL_ROOM && s.col == COL_ROOM) return 0;
  const u16 a = item_at(w, f, true), b = item_at(w, s, false);
  auto fits = [](Pos into, u16 item) { return into.col == COL_ROOM ? (item == ST_NONE || roomable(item)) : H_ChkSlotAccept(into.idx, item) != 0; };
  if (f.col == COL_BAG && s.col == COL_BAG && f.idx == s.idx) return a != ST_NONE && roomable(a);
  return fits(s, a) && fits(f, b);
}

s32 H_CheckUseHouseItemScreen(ProcessRecord* screen) {
  HouseWork* w = work_of(screen);
  if (!w) return 0;
  const Pos f = first_pos(w), s = second_pos(w);
  const u16 a = item_at(w, f, true), b = item_at(w, s, false);
  if (a == ST_NONE || b == ST_NONE) return 0;
  // The items are compared as well as the positions. After a category change the same room index
  // can name a different item, and that pair has to go on to the alchemy test.
  if (f.col == s.col && f.idx == s.idx && a == b) {
    const item_data_fmt* d = H_GetItemDataFmt(a);
    return d && d->amount != 0 ? 1 : 0;
  }
  // Reloading works in one direction: ammunition first, then a gun in a bag slot. A full gun or a
  // wrong ammunition type returns 0 at once and does not fall through to alchemy.
  if (s.col == COL_BAG && is_kind(b, ITEM_KIND_GUN) && is_kind(a, ITEM_KIND_AMMO)) {
    const ItemData* g = St_GetItemData(s.idx);
    const u16 now = H_GetItemDetailU16(g, GUN_OFS_TAMA_NOW), max = H_GetItemDetailU16(g, GUN_OFS_TAMA_MAX);
    if (now >= max || H_GetItemDetailU16(g, GUN_OFS_TAMA_TYPE) != ammo_type(f, a)) return 0;
    return 3;
  }
  return _H_AnsAlchemy(a, b, nullptr) != ST_NONE ? 2 : 0;
}

namespace {

// What a room position gives: one piece, or up to 50 rounds of ammunition.
u16 room_gives(u16 item) {
  const u16 have = St_GetRoomItemNum(item);
  const u16 n = is_kind(item, ITEM_KIND_AMMO) ? 50 : 1;
  return have < n ? have : n;
}

}  // namespace

// Exchanges F and S. Returns 1 when something moved.
s32 H_ExecChgHouseItemScreen(ProcessRecord* screen) {
  HouseWork* w = work_of(screen);
  if (!w) return 0;
  Pos f = first_pos(w), s = second_pos(w);
  if (f.col == COL_BAG && s.col == COL_BAG && f.idx == s.idx) {
    const u16 item = St_GetItemId(f.idx), num = St_GetItemNum(f.idx);
    if (item == ST_NONE || !roomable(item)) return 0;
    ReqSe(24);
    // Storing the whole slot fills the room to its cap and leaves the rest in the slot. With 95 in
    // the room, 10 in the slot and a cap of 99, the total of 105 becomes 99 in the room and 6 in
    // the slot.
    const s32 total = St_GetRoomItemNum(item) + num, cap = room_cap(item);
    if (total > cap) {
      St_SetRoomItemNum(item, cap);
      St_SetItemNum(f.idx, u16(total - cap));
    } else {
      St_SetRoomItemNum(item, total);
      St_SetItemId(f.idx, ST_NONE);
      St_SetItemNum(f.idx, 0);
    }
    return 1;
  }
  ReqSe((f.col == COL_BAG && f.idx < ST_BAG_FIRST) || (s.col == COL_BAG && s.idx < ST_BAG_FIRST) ? 19 : 23);
  if (f.col == COL_BAG && s.col == COL_BAG) {
    // F's id, count and record are held in locals, since F is overwritten before its contents go
    // to S. The record has to travel with the id because a gun's loaded rounds are kept in it.
    const u16 ia = St_GetItemId(f.idx), na = St_GetItemNum(f.idx);
    ItemData da = *St_GetItemData(f.idx);
    St_SetItemId(f.idx, St_GetItemId(s.idx));
    St_SetItemNum(f.idx, St_GetItemNum(s.idx));
    *St_GetItemData(f.idx) = *St_GetItemData(s.idx);
    St_SetItemId(s.idx, ia);
    St_SetItemNum(s.idx, na);
    *St_GetItemData(s.idx) = da;
    return 1;
  }
  // One side in the room: the bag slot gives its whole slot, the room one piece (or a stack).
  const Pos bag = f.col == COL_BAG ? f : s;
  // The room side may be the first or the second choice, and only the first is looked up in the
  // saved list.
  const u16 roomItem = f.col == COL_ROOM ? item_at(w, f, true) : item_at(w, s, false);
  const u16 bagItem = St_GetItemId(bag.idx), bagNum = St_GetItemNum(bag.idx);
  const u16 gives = roomItem == ST_NONE ? 0 : room_gives(roomItem);
  // Every refusal comes before the first write, so returning 0 leaves both sides as they were.
  // When both sides hold the same item, what the room gives is subtracted first: 980 in the room,
  // 30 in the slot and 50 given make 960, which is within 999.
  if (bagItem != ST_NONE) {
    if (!roomable(bagItem)) return 0;
    const s32 after = St_GetRoomItemNum(bagItem) + bagNum - (bagItem == roomItem ? gives : 0);
    if (after > room_cap(bagItem)) return 0;
  }
  // Each line reads the count afresh, so the two changes add up when both sides hold the same
  // item: 980 becomes 930, then 960.
  if (roomItem != ST_NONE) St_SetRoomItemNum(roomItem, St_GetRoomItemNum(roomItem) - gives);
  if (bagItem != ST_NONE) St_SetRoomItemNum(bagItem, St_GetRoomItemNum(bagItem) + bagNum);
  if (roomItem != ST_NONE && gives) {
    St_SetItemId(bag.idx, roomItem);
    St_SetItemNum(bag.idx, gives);
    St_CopyItemData(bag.idx, roomItem);
  } else {
    St_SetItemId(bag.idx, ST_NONE);
    St_SetItemNum(bag.idx, 0);
  }
  return 1;
}

// Use (rule 1) or reload (rule 3). Returns 1 when something changed.
s32 H_ExecUseHouseItemScreen(ProcessRecord* screen) {
  HouseWork* w = work_of(screen);
  if (!w) return 0;
  const Pos f = first_pos(w), s = second_pos(w);
  const s32 rule = H_CheckUseHouseItemScreen(screen);
  const u16 a = item_at(w, f, true);
  if (rule == 1) {
    // When H_UseItem returns 0 the piece is kept.
    if (!H_UseItem(a)) return 0;
    if (f.col == COL_BAG) {
      const u16 n = St_GetItemNum(f.idx);
      St_SetItemNum(f.idx, u16(n ? n - 1 : 0));
      // A slot whose count reaches zero must also lose its id, because emptiness is tested by
      // ST_NONE and not by the count.
      if (St_GetItemNum(f.idx) == 0) St_SetItemId(f.idx, ST_NONE);
    } else {
      St_SetRoomItemNum(a, St_GetRoomItemNum(a) - 1);
    }
    return 1;
  }
  if (rule == 3) {
    const ItemData* g = St_GetItemData(s.idx);
    const u16 now = H_GetItemDetailU16(g, GUN_OFS_TAMA_NOW), max = H_GetItemDetailU16(g, GUN_OFS_TAMA_MAX);
    // Moves as many rounds as fit or as there are. A gun at 4 of 15 has space for 11: from 50
    // rounds it takes 11 and leaves 39, from 5 it takes all 5 and the slot is emptied. The
    // subtraction cannot wrap because rule 3 requires now to be below max.
    const u16 space = u16(max - now);
    const u16 have = f.col == COL_BAG ? St_GetItemNum(f.idx) : St_GetRoomItemNum(a);
    const u16 moved = have > space ? space : have;
    set_gun_rounds(s.idx, u16(now + moved));
    if (f.col == COL_BAG) {
      St_SetItemNum(f.idx, u16(have - moved));
      if (have == moved) St_SetItemId(f.idx, ST_NONE);
    } else {
      St_SetRoomItemNum(a, have - moved);
    }
    ReqVoiceNaviSe(18);
    return 1;
  }
  return 0;
}

namespace {

// ---- alchemy ----

// Where the result goes: S when it takes it, else F, else the first empty bag slot; -1 when nothing
// can take it (a room count at its cap, equipment slots of other classes, a full bag). A bag
// position takes it only when it is empty once its ingredient is gone, so no piece is written over.
struct Place {
  s16 col, idx;
};
// A bag slot is judged by its present contents, so the ingredients have to be taken before this is
// asked.
bool takes(Pos p, u16 item) {
  if (p.col == COL_ROOM) return roomable(item) && St_GetRoomItemNum(item) < room_cap(item);
  return St_GetItemId(p.idx) == ST_NONE && H_ChkSlotAccept(p.idx, item);
}

// Takes one piece and empties the slot with the last one. Calling it twice for the same slot takes
// two.
void take_piece(HouseWork* w, Pos p, u16 item) {
  if (p.col == COL_ROOM) {
    St_SetRoomItemNum(item, St_GetRoomItemNum(item) - 1);
    return;
  }
  const u16 n = St_GetItemNum(p.idx);
  St_SetItemNum(p.idx, u16(n ? n - 1 : 0));
  if (St_GetItemNum(p.idx) == 0) St_SetItemId(p.idx, ST_NONE);
}

// Holds the id and count of each slot and the room counts of the two ingredients, which is what
// H_AlchemyHouseItemScreen writes back when the result has no place.
struct Saved {
  ItemSlot slot[ST_ITEM_SLOTS];
  u16 room[2];
};

}  // namespace

// Alchemy of F and S: the ingredients are taken, the result looked up again and placed. Returns the
// place's h_msg_cat_list entry (1 the bag, category + 2 the room), or 0 when the result has nowhere
// to go, in which case nothing has changed.
s32 H_AlchemyHouseItemScreen(ProcessRecord* screen, u16* made) {
  HouseWork* w = work_of(screen);
  if (!w) return 0;
  const Pos f = first_pos(w), s = second_pos(w);
  const u16 a = item_at(w, f, true), b = item_at(w, s, false);
  Saved saved;
  // Saved before either ingredient is taken. If both are the same room item, both entries hold the
  // full count, so writing it back twice is harmless.
  for (s32 i = 0; i < ST_ITEM_SLOTS; ++i) saved.slot[i] = {St_GetItemId(i), St_GetItemNum(i)};
  saved.room[0] = St_GetRoomItemNum(a), saved.room[1] = St_GetRoomItemNum(b);
  take_piece(w, f, a);
  take_piece(w, s, b);
  const u16 result = _H_AnsAlchemy(a, b, nullptr);
  Pos to{-1, -1};
  if (result != ST_NONE) {
    // A slot that held one piece is now empty and can take the result. One that held three still
    // has two and is passed over. The last resort starts at ST_BAG_FIRST, so a result does not
    // land in an equipment slot by that path.
    if (takes(s, result)) to = s;
    else if (takes(f, result)) to = f;
    else
      for (s16 k = ST_BAG_FIRST; k < ST_ITEM_SLOTS && to.col < 0; ++k)
        if (St_GetItemId(k) == ST_NONE) to = {COL_BAG, k};
  }
  // Also reached when the lookup gave ST_NONE, since to is then still -1.
  if (to.col < 0) {
    for (s32 i = 0; i < ST_ITEM_SLOTS; ++i) St_SetItemId(i, saved.slot[i].id), St_SetItemNum(i, saved.slot[i].num);
    St_SetRoomItemNum(a, saved.room[0]);
    St_SetRoomItemNum(b, saved.room[1]);
    return 0;
  }
  ReqSe(22);
  SetPlayerSpMatter(22);
  if (made) *made = result;
  if (to.col == COL_ROOM) {
    St_SetRoomItemNum(result, St_GetRoomItemNum(result) + 1);
    return GetItemTblPtr(result)->category + 2;
  }
  St_SetItemId(to.idx, result);
  St_SetItemNum(to.idx, 1);
  St_CopyItemData(to.idx, result);
  return 1;
}

namespace {

// ---- panels ----

void build_bag(ProcessRecord* self, HouseWork* w, f32 x, f32 yOffset) {
  for (s32 r = 0; r < BAG_ROWS; ++r) {
    const s32 slot = w->bagPage * BAG_ROWS + r;
    ItemPanel t;
    H_InitItemPanel(&t);
    t.item = St_GetItemId(slot);
    t.quantity = St_GetItemNum(slot);
    t.detail = St_GetItemData(slot)->raw;
    // The first page numbers its slots 1 to 5 here, the other pages pass 0.
    t.emptyKind = w->bagPage == 0 ? s16(slot + 1) : 0;
    t.depth = 190;  // behind the cursor (154) and the balloon (184)
    end_proc(w->bagNew[r]);
    w->bagNew[r] = startH_ItmPnl2Proc(self, x, f32(12 + 78 * r) + yOffset, &t);
  }
  w->rebuild |= 1;
}

void build_room(ProcessRecord* self, HouseWork* w, f32 x, f32 yOffset) {
  for (s32 r = 0; r < ROOM_ROWS; ++r) {
    end_proc(w->roomNew[r]);
    const s32 i = w->roomPage * ROOM_ROWS + r;
    // Rows past the end of the list get no panel, and their roomNew entry stays null after
    // end_proc.
    if (i >= w->listLen) continue;
    ItemPanel t;
    H_InitItemPanel(&t);
    t.item = w->list[i];
    t.quantity = St_GetRoomItemNum(t.item);
    t.depth = 190;  // behind the cursor (154) and the balloon (184)
    w->roomNew[r] = startH_ItmPnl2Proc(self, x, f32(90 + 78 * r) + yOffset, &t);
  }
  w->rebuild |= 2;
}

// listLen must change together with list, since cursor limits, page limits and the scroll bar are
// worked out from it.
void rebuild_list(HouseWork* w) {
  H_SortItemScreenL(u8(GetChoiceH_CatItemScn1(w->cat)), GetSeaChoiceH_CatItemScn1(w->cat), w->list);
  w->listLen = s16(H_ItemListLength(w->list));
}

// Sends the staged panels to their resting places, the last argument growing by 3 from panel to
// panel. A page coming from above starts with its bottom row. Only columns flagged in rebuild are
// moved.
void send_new(HouseWork* w) {
  for (s32 k = 0; k < BAG_ROWS; ++k) {
    const s32 r = w->fromAbove ? BAG_ROWS - 1 - k : k;
    if (w->rebuild & 1) H_ItmPnl2Move(w->bagNew[r], BAG_X, f32(12 + 78 * r), s16(3 * k));
  }
  for (s32 k = 0; k < ROOM_ROWS; ++k) {
    const s32 r = w->fromAbove ? ROOM_ROWS - 1 - k : k;
    if (w->rebuild & 2) H_ItmPnl2Move(w->roomNew[r], ROOM_X, f32(90 + 78 * r), s16(3 * k));
  }
}

bool new_arrived(HouseWork* w) {
  for (ProcessRecord* p : w->bagNew)
    if (!H_ItmPnl2Rest(p)) return false;
  for (ProcessRecord* p : w->roomNew)
    if (!H_ItmPnl2Rest(p)) return false;
  return true;
}

// Ends the old panels, makes the staged ones current and clears the staged handles, so each panel
// has one owner. A column not flagged in rebuild keeps its panels.
void install_new(HouseWork* w) {
  if (w->rebuild & 1)
    for (s32 r = 0; r < BAG_ROWS; ++r) end_proc(w->bag[r]), w->bag[r] = w->bagNew[r], w->bagNew[r] = nullptr;
  if (w->rebuild & 2)
    for (s32 r = 0; r < ROOM_ROWS; ++r) end_proc(w->room[r]), w->room[r] = w->roomNew[r], w->roomNew[r] = nullptr;
  w->rebuild = 0;
  w->fromAbove = 0;
}

// Both columns built again where they stand.
void rebuild_in_place(ProcessRecord* self, HouseWork* w) {
  build_bag(self, w, BAG_X, 0);
  build_room(self, w, ROOM_X, 0);
  install_new(w);
}

// ---- cursor, balloon, description ----

void cursor_place(const HouseWork* w, f32* x, f32* y) {
  if (w->col == COL_BAG) *x = 250, *y = f32(28 + 78 * bag_row(w->pos));
  else *x = 0, *y = f32(106 + 78 * room_row(w->pos));
}

// Marks the first choice. A bag choice is found by position and only when its page is showing. A
// room choice is found by item id, because its old index means nothing in the list of another
// category.
void panel_marks(HouseWork* w) {
  for (ProcessRecord* p : w->bag)
    if (ItemPnl2Work* pw = H_GetItemPnlPtrItmPnlDraw2(p)) pw->panel.markFlag = 0;
  for (ProcessRecord* p : w->room)
    if (ItemPnl2Work* pw = H_GetItemPnlPtrItmPnlDraw2(p)) pw->panel.markFlag = 0;
  if (!w->second) return;
  if (w->firstCol == COL_BAG) {
    if (w->firstPos / BAG_ROWS == w->bagPage)
      if (ItemPnl2Work* pw = H_GetItemPnlPtrItmPnlDraw2(w->bag[bag_row(w->firstPos)])) pw->panel.markFlag = 1;
  } else {
    const u16 item = item_at(w, first_pos(w), true);
    for (ProcessRecord* p : w->room)
      if (ItemPnl2Work* pw = H_GetItemPnlPtrItmPnlDraw2(p); pw && pw->panel.item == item) pw->panel.markFlag = 1;
  }
}

void H_HouseItemScreenCurSetup(ProcessRecord* self, HouseWork* w) {
  f32 x, y;
  cursor_place(w, &x, &y);
  // The glide starts only in mode 1 and only towards a new place, so calling this again for an
  // unmoved cursor does not restart it.
  if (!w->cursor || !existProcess(w->cursor)) w->cursor = startH_ItemScn1CurDraw(self, x, y, 154);
  else if (ItemCursorWork* c = H_ItemCursorWork(w->cursor); c && c->mode == 1 && (c->x != x || c->y != y))
    H_ItemCursorGlide(w->cursor, x, y, 5);
  panel_marks(w);
}

void setumei_update(ProcessRecord* self, HouseWork* w) {
  if (!w->setumeiWanted) {
    end_proc(w->setumei);
    return;
  }
  const u16 item = w->col == COL_BAG ? St_GetItemId(w->pos) : (w->pos < w->listLen ? w->list[w->pos] : ST_NONE);
  const f32 x = w->col == COL_BAG ? 256 : 6;
  const f32 y = w->col == COL_BAG ? f32(12 + 78 * bag_row(w->pos)) : f32(90 + 78 * room_row(w->pos));
  if (!w->setumei || !existProcess(w->setumei)) {
    w->setumei = startH_ItemSetumeiDraw(self, x, y, 139, item);
    return;
  }
  auto* sw = static_cast<ItemSetumeiWork*>(w->setumei->data);
  // An existing window is updated only when the item differs, as this runs on every frame of
  // states 4 and 5.
  if (sw->item != item) H_ItemSetumeiShow(w->setumei, x, y, item);
}

void H_BaloonHouseItemScreen(ProcessRecord* self, HouseWork* w) {
  if (!w->second) {
    end_proc(w->balloon);
    w->balloonPos = -1;
    return;
  }
  // Bag position 7 gives 7, room position 7 gives 107. While the key stays the same the balloon is
  // kept, which saves checking the rules on each frame.
  const s16 key = s16(w->col * 100 + w->pos);
  if (w->balloonPos == key && w->balloon) return;
  w->balloonPos = key;
  end_proc(w->balloon);
  u32 msg;
  // Rules 0, 2 and 3 give messages 1, 3 and 4. Rule 1 gives the item's useClass + 5. For an
  // exchange, 14 means storing the slot whole, 0 possible and 1 not possible.
  if (w->sub == SUB_USE) {
    const s32 rule = H_CheckUseHouseItemScreen(self);
    msg = u32(rule + 1);
    if (rule == 1)
      if (const item_data_fmt* d = H_GetItemDataFmt(item_at(w, first_pos(w), true))) msg = d->useClass + 5u;
  } else {
    const bool same = w->firstCol == COL_BAG && w->col == COL_BAG && w->firstPos == w->pos && St_GetItemId(w->pos) != ST_NONE;
    msg = same ? 14 : H_CheckChgHouseItemScreen(self) ? 0 : 1;
  }
  f32 x, y;
  cursor_place(w, &x, &y);
  w->balloon = startH_BaloonMsg1Draw(self, x, y, 184, msg);
}

// The room bar's width is the number of entries on the page. Ten entries on page 2 start at 8 and
// leave a width of 2. An empty list uses 1 for both maximum and width.
void scroll_bars(HouseWork* w) {
  if (s16* now = GetNowNumPtrH_ScrBarDraw(w->bagBar)) *now = s16(w->bagPage * BAG_ROWS);
  const s16 len = w->listLen;
  if (s16* max = GetMaxNumPtrH_ScrBarDraw(w->roomBar)) *max = len ? len : 1;
  if (s16* span = GetNowWidthPtrH_ScrBarDraw(w->roomBar)) {
    const s16 left = s16(len - w->roomPage * ROOM_ROWS);
    *span = len ? (left < ROOM_ROWS ? left : ROOM_ROWS) : 1;
  }
  if (s16* now = GetNowNumPtrH_ScrBarDraw(w->roomBar)) *now = s16(w->roomPage * ROOM_ROWS);
}

// ---- page turns ----

// A page change slides the column's panels off and brings the new page in from the other side.
void turn_page(ProcessRecord* self, HouseWork* w, s32 col, bool forward) {
  w->fromAbove = forward ? 0 : 1;
  if (col == COL_BAG) {
    for (s32 r = 0; r < BAG_ROWS; ++r) {
      const s32 k = forward ? r : BAG_ROWS - 1 - r;
      H_ItmPnl2Move(w->bag[r], BAG_X, f32((forward ? -476 : 500) + 78 * r), s16(3 * k));
    }
    // The builder adds the row's resting y, so that is taken off again: 12 + 488 puts row 0 at
    // 500, where the old panels go when paging back.
    build_bag(self, w, BAG_X, forward ? 500 - 12 : -476 - 12);
  } else {
    for (s32 r = 0; r < ROOM_ROWS; ++r) {
      const s32 k = forward ? r : ROOM_ROWS - 1 - r;
      H_ItmPnl2Move(w->room[r], ROOM_X, f32((forward ? -398 : 578) + 78 * r), s16(3 * k));
    }
    build_room(self, w, ROOM_X, forward ? 578 - 90 : -398 - 90);
  }
  end_proc(w->balloon);
  w->balloonPos = -1;
  w->state = 2;
}

// prev is the position before the move and gives the direction of a page turn. During a turn the
// cursor is not placed here but in state 4, after the panels have arrived. A column change never
// turns a page.
void H_HouseItemScreenCurControl(ProcessRecord* self, HouseWork* w, s32 colChanged, s16 prev) {
  if (colChanged) {
    H_HouseItemScreenCurSetup(self, w);
    return;
  }
  if (w->col == COL_BAG) {
    const s16 page = s16(w->pos / BAG_ROWS);
    if (page != w->bagPage) {
      w->bagPage = page;
      turn_page(self, w, COL_BAG, w->pos > prev);
      return;
    }
  } else {
    const s16 page = s16(w->pos / ROOM_ROWS);
    if (page != w->roomPage) {
      w->roomPage = page;
      turn_page(self, w, COL_ROOM, w->pos > prev);
      return;
    }
  }
  H_HouseItemScreenCurSetup(self, w);
}

// ---- the animations ----

struct HouseEfcWork {
  ProcessRecord* screen;
  s16 state;
  s16 kind;  // 0 exchange, 1 use or reload, 2 alchemy
  u16 made;
  s16 place;
  ProcessRecord* dialog;
};

// The panels of F and S that are on screen slide out.
void slide_out(HouseWork* w) {
  auto out = [&](Pos p, bool first) {
    if (p.col == COL_BAG) {
      if (p.idx / BAG_ROWS == w->bagPage) H_ItmPnl2Move(w->bag[bag_row(p.idx)], BAG_IN_X, f32(12 + 78 * bag_row(p.idx)), first ? 10 : 0);
    } else {
      const u16 item = item_at(w, p, first);
      for (s32 r = 0; r < ROOM_ROWS; ++r)
        if (ItemPnl2Work* pw = H_GetItemPnlPtrItmPnlDraw2(w->room[r]); pw && pw->panel.item == item)
          H_ItmPnl2Move(w->room[r], ROOM_IN_X, f32(90 + 78 * r), first ? 10 : 0);
    }
  };
  out(second_pos(w), false);
  out(first_pos(w), true);
}

bool panels_rest(HouseWork* w) {
  for (ProcessRecord* p : w->bag)
    if (!H_ItmPnl2Rest(p)) return false;
  for (ProcessRecord* p : w->room)
    if (!H_ItmPnl2Rest(p)) return false;
  return true;
}

// Kind 1 acts before the panels slide out, kinds 0 and 2 only once they are at rest. Successful
// alchemy also waits for its dialog. The screen stays in state 13 until this process ends.
ProcWord house_efc(ProcessRecord* self) {
  auto* e = static_cast<HouseEfcWork*>(self->data);
  HouseWork* w = work_of(e->screen);
  if (!w) return PROC_END;
  switch (e->state) {
    case 0:
      if (e->kind == 1) H_ExecUseHouseItemScreen(e->screen);
      slide_out(w);
      e->state = 2;
      break;
    case 2:
      if (!panels_rest(w)) break;
      if (e->kind == 0) {
        H_ExecChgHouseItemScreen(e->screen);
        return PROC_END;
      }
      if (e->kind == 2) {
        e->place = s16(H_AlchemyHouseItemScreen(e->screen, &e->made));
        if (!e->place) {
          ReqVoiceNaviSe(26);
          return PROC_END;
        }
        rebuild_list(w);
        // The dialog is started without a parent, so house_efc_dell has to end it if the animation
        // is killed early.
        e->dialog = startH_AlcDlgDisp(nullptr, e->place, e->made);
        e->state = 6;
        break;
      }
      return PROC_END;
    case 6:
      if (e->dialog && existProcess(e->dialog)) break;
      return PROC_END;
    default: return PROC_END;
  }
  return PROC_CONTINUE;
}

void house_efc_dell(ProcessRecord* self) {
  auto* e = static_cast<HouseEfcWork*>(self->data);
  if (!e) return;
  if (e->dialog && existProcess(e->dialog)) killProcess(e->dialog);
  custom_free(e);
  self->data = nullptr;
}

// On failure nothing is left allocated and null is returned. State 13 takes a null handle as
// finished and goes on to the refresh.
ProcessRecord* start_efc(ProcessRecord* screen, const char* name, s16 kind) {
  auto* e = static_cast<HouseEfcWork*>(custom_calloc(1, sizeof(HouseEfcWork), MEM_CATEGORY_GAME, "h_houseitem.c", __LINE__));
  if (!e) return nullptr;
  e->screen = screen;
  e->kind = kind;
  ProcessRecord* p = regProcess__(screen, 2113, name, house_efc, house_efc_dell, e);
  if (!p) custom_free(e);
  return p;
}

// ---- sale ----

u16 sale_max(const HouseWork* w) {
  if (w->col == COL_BAG) return St_GetItemNum(w->pos);
  return w->pos < w->listLen ? St_GetRoomItemNum(w->list[w->pos]) : 0;
}

// Prints the fixed text once when a sale begins. The digits change with the count, so sale_numbers
// prints them on each frame of state 10.
void sale_display(ProcessRecord* self, HouseWork* w) {
  for (auto& t : w->numText) end_proc(t);
  f32 x, y;
  if (w->col == COL_BAG) x = 286, y = f32(22 + 78 * bag_row(w->pos));
  else x = 36, y = f32(100 + 78 * room_row(w->pos));
  static const char* const yen = "個　　　　　円"_sj;
  w->numText[0] = S_CHRFNT_SjisPrint(self, 0, 0xFFFFFFFFu, "%s", yen, x + 40, y, 0.0f, 120.0f, 1.0f);
}

void sale_numbers(const HouseWork* w) {
  f32 x, y;
  if (w->col == COL_BAG) x = 286, y = f32(22 + 78 * bag_row(w->pos));
  else x = 36, y = f32(100 + 78 * room_row(w->pos));
  const u16 item = w->col == COL_BAG ? St_GetItemId(w->pos) : w->list[w->pos];
  S_NumFontPrint(0, 0xFFFFFFFFu, "%03d", s32(w->count), x, y + 2, 120.0f, 0.0f);
  S_NumFontPrint(0, 0xFFFFFFFFu, "%9d", s32(GetItemPrice(item) * u32(w->count)), x + 64, y + 2, 120.0f, 0.0f);
}

void sell(HouseWork* w) {
  const u16 item = w->col == COL_BAG ? St_GetItemId(w->pos) : w->list[w->pos];
  if (w->count < 1) return;
  ReqSe(1586);
  // Added in 64 bits, because price times count on top of the purse can exceed 32. The result
  // stops at 999999999: 999999000 plus 3 pieces at 500 would be 1000000500 and becomes 999999999.
  const u64 money = u64(u32(St_GetPcMony(ST_PC_ID))) + u64(GetItemPrice(item)) * u64(w->count);
  St_SetPcMony(ST_PC_ID, money > 999999999u ? 999999999 : s32(money));
  SetPlayerSpMatter(23);
  if (w->col == COL_BAG) {
    const u16 left = u16(St_GetItemNum(w->pos) - w->count);
    St_SetItemNum(w->pos, left);
    if (!left) St_SetItemId(w->pos, ST_NONE);
  } else {
    St_SetRoomItemNum(item, St_GetRoomItemNum(item) - w->count);
  }
}

// ---- input ----

void start_second(HouseWork* w, s16 sub) {
  w->sub = sub;
  w->second = 1;
  w->firstCol = w->col, w->firstPos = w->pos;
  w->firstCat = GetChoiceH_CatItemScn1(w->cat);
  std::memcpy(w->savedList, w->list, sizeof w->list);
  w->balloonPos = -1;
  w->state = 4;
}

// Returns the cursor to the first choice. If that was in the room, its category and list come back
// from the saved copies. A choice made in the bag leaves the room on whatever category is showing.
void cancel_second(ProcessRecord* self, HouseWork* w) {
  w->col = w->firstCol, w->pos = w->firstPos;
  if (w->firstCol == COL_ROOM) {
    SetChoiceH_CatItemScn1(w->cat, s8(w->firstCat));
    if (CatItemScn1Work* c = H_CatItemScn1Work(w->cat); c && c->state == 2) c->state = 1;
    std::memcpy(w->list, w->savedList, sizeof w->list);
    w->listLen = s16(H_ItemListLength(w->list));
  }
  w->bagPage = w->col == COL_BAG ? s16(w->pos / BAG_ROWS) : w->bagPage;
  w->roomPage = w->col == COL_ROOM ? s16(w->pos / ROOM_ROWS) : w->roomPage;
  w->second = 0;
  rebuild_in_place(self, w);
  w->state = 4;
}

void move_cursor(ProcessRecord* self, HouseWork* w) {
  const u16 rep = padinfo[0].repeat, prs = padinfo[0].pressed;
  const s16 prev = w->pos;
  s32 colChanged = 0;
  const s16 last = w->col == COL_BAG ? s16(ST_ITEM_SLOTS - 1) : s16(w->listLen - 1);
  const s16 rows = w->col == COL_BAG ? BAG_ROWS : ROOM_ROWS;
  if (rep & (PAD_R1 | PAD_L1)) {
    ReqSe(0);
    s32 c = GetChoiceH_CatItemScn1(w->cat) + ((rep & PAD_R1) ? 1 : -1);
    // The category wraps at both ends: 18 goes on to 0, and 0 goes back to 18.
    c = c > 18 ? 0 : c < 0 ? 18 : c;
    w->setumeiWanted = 0;
    SetChoiceH_CatItemScn1(w->cat, s8(c));
    // The room's panels make way while the list of another category is made (and the search list
    // is open); they are built again in place once it is.
    for (s32 r = 0; r < ROOM_ROWS; ++r) H_ItmPnl2Move(w->room[r], ROOM_IN_X, f32(90 + 78 * r), 0);
    end_proc(w->balloon);
    w->balloonPos = -1;
    w->state = 6;
    return;
  }
  if (rep & PAD_UP) {
    ReqSe(0);
    if (w->pos > 0) --w->pos;
  } else if (rep & PAD_DOWN) {
    ReqSe(0);
    if (w->pos < last) ++w->pos;
  } else if (rep & PAD_R2) {
    ReqSe(0);
    // Jumps to the last row of the page, or from there to the first row of the next. In the bag 6
    // goes to 9 and 9 to 10. L2 mirrors this: 7 goes to 5 and 5 to 4.
    const s16 end = s16((w->pos / rows) * rows + rows - 1);
    w->pos = w->pos < end ? end : s16(w->pos + 1);
    if (w->pos > last) w->pos = last;
  } else if (rep & PAD_L2) {
    ReqSe(0);
    const s16 start = s16((w->pos / rows) * rows);
    w->pos = w->pos > start ? start : s16(w->pos - 1);
    if (w->pos < 0) w->pos = 0;
  } else if ((prs & PAD_LEFT) && w->col == COL_BAG && w->listLen > 0) {
    ReqSe(0);
    // The room's rows begin one row lower than the bag's (90 against 12), so a step to the left
    // takes one off the row to stay level, and a step to the right adds one. Bag row 3 on room
    // page 1 leads to entry 6, or to the last entry of a shorter list.
    s16 r = s16(bag_row(w->pos) - 1);
    if (r < 0) r = 0;
    s16 to = s16(w->roomPage * ROOM_ROWS + r);
    if (to > w->listLen - 1) to = s16(w->listLen - 1);
    w->col = COL_ROOM, w->pos = to;
    w->roomPage = s16(to / ROOM_ROWS);
    colChanged = 1;
  } else if ((prs & PAD_RIGHT) && w->col == COL_ROOM) {
    ReqSe(0);
    w->col = COL_BAG;
    w->pos = s16(w->bagPage * BAG_ROWS + room_row(w->pos) + 1);
    if (w->pos > ST_ITEM_SLOTS - 1) w->pos = ST_ITEM_SLOTS - 1;
    colChanged = 1;
  } else {
    return;
  }
  if (w->pos == prev && !colChanged) return;
  H_HouseItemScreenCurControl(self, w, colChanged, prev);
}

void input(ProcessRecord* self, HouseWork* w) {
  const u16 prs = padinfo[0].pressed;
  // Input is ignored while the cursor is in mode 2.
  if (ItemCursorWork* c = H_ItemCursorWork(w->cursor); c && c->mode == 2) return;
  if (prs & PAD_SELECT) {
    ReqSe(2);
    w->setumeiWanted = !w->setumeiWanted;
    return;
  }
  if (!w->second) {
    if (prs & PAD_CROSS) {
      ReqSe(2);
      w->state = 11;
      return;
    }
    // An empty bag slot may be chosen, since an exchange can fill it. In the room there must be an
    // entry under the cursor.
    const bool here = w->col == COL_BAG || w->pos < w->listLen;
    if ((prs & PAD_CIRCLE) && here) {
      ReqSe(1);
      start_second(w, SUB_EXCHANGE);
      return;
    }
    if ((prs & PAD_TRIANGLE) && here) {
      ReqSe(1);
      if (w->col == COL_BAG && St_GetItemId(w->pos) == ST_NONE) return;
      w->sub = SUB_SALE;
      w->state = 9;
      return;
    }
    if ((prs & PAD_SQUARE) && here) {
      ReqSe(1);
      start_second(w, SUB_USE);
      return;
    }
  } else {
    if (prs & PAD_CROSS) {
      ReqSe(2);
      cancel_second(self, w);
      return;
    }
    // The second choice must use the button that made the first: circle for an exchange, square
    // for use. The other button falls through to move_cursor.
    if ((prs & PAD_CIRCLE) && w->sub == SUB_EXCHANGE) {
      ReqSe(1);
      if (!H_CheckChgHouseItemScreen(self)) {
        ReqSe(2);
        return;
      }
      const bool equip = (w->firstCol == COL_BAG && w->firstPos < ST_BAG_FIRST) || (w->col == COL_BAG && w->pos < ST_BAG_FIRST);
      ReqSe(equip ? 1594 : 1593);
      w->anim = start_efc(self, "H_ChgHouseItemEfcDraw", 0);
      end_proc(w->balloon);
      w->state = 13;
      return;
    }
    if ((prs & PAD_SQUARE) && w->sub == SUB_USE) {
      ReqSe(1);
      const s32 rule = H_CheckUseHouseItemScreen(self);
      if (rule == 0) {
        ReqVoiceNaviSe(26);
        return;
      }
      if (rule == 2) ReqSe(1587);
      w->anim = start_efc(self, "H_UseHouseItemEfcDraw", rule == 2 ? 2 : 1);
      end_proc(w->balloon);
      w->state = 13;
      return;
    }
  }
  move_cursor(self, w);
}

// After an action or a category change: the list again, the cursor within it.
void refresh(ProcessRecord* self, HouseWork* w) {
  rebuild_list(w);
  if (w->col == COL_ROOM) {
    if (w->listLen == 0) {
      w->col = COL_BAG;
      w->pos = s16(w->bagPage * BAG_ROWS);
    } else if (w->pos > w->listLen - 1) {
      w->pos = s16(w->listLen - 1);
    }
  }
  const s16 lastPage = w->listLen ? s16((w->listLen - 1) / ROOM_ROWS) : 0;
  if (w->roomPage > lastPage) w->roomPage = lastPage;
  if (w->col == COL_ROOM) w->roomPage = s16(w->pos / ROOM_ROWS);
  rebuild_in_place(self, w);
  if (w->cursor) H_HouseItemScreenCurSetup(self, w);
  w->balloonPos = -1;
}

// Runs one state per frame. Selling and actions go through 7 and 8 to rebuild the panels, then
// through 4 back to input in 5.
ProcWord H_HouseItemScreenDraw(ProcessRecord* self) {
  auto* w = static_cast<HouseWork*>(self->data);
  if (w->state >= 2 && w->state != 11 && w->state != 12) H_PrintItemMoney();
  switch (w->state) {
    case 0:
      H_ItemScreenHud(1);
      _H_SetupBlbrdFile(0, "h_houseitem.c", __LINE__);
      _H_SetupBlbrdFile(4, "h_houseitem.c", __LINE__);
      w->groups = 1;
      w->state = 1;
      break;
    case 1:
      // Nothing is built until both billboard groups are ready.
      if (H_ChkSetupEndBlbrd(0) != 1 || H_ChkSetupEndBlbrd(4) != 1) break;
      if (!w->cat || !existProcess(w->cat)) w->cat = startH_CatItemScn1(self);
      H_BuildItemLay(self, h_house_item_lay, w->lay, 20, nullptr);
      w->bagBar = startH_ScrBarDraw(self, 494, 22, 0xFFFFFFFFu, 20, 0, 5, 377, 0, 148);
      w->roomBar = startH_ScrBarDraw(self, 243, 92, 0xFFFFFFFFu, 1, 0, 1, 307, 0, 148);
      w->bagPage = w->roomPage = w->col = w->pos = 0;
      rebuild_list(w);
      build_bag(self, w, BAG_IN_X, 0);
      build_room(self, w, ROOM_IN_X, 0);
      w->state = 2;
      break;
    case 2:
      send_new(w);
      w->state = 3;
      break;
    case 3:
      if (!new_arrived(w)) break;
      install_new(w);
      w->state = 4;
      break;
    case 4:
      H_HouseItemScreenCurSetup(self, w);
      scroll_bars(w);
      w->state = 5;
      break;
    case 5:
      input(self, w);
      break;
    case 6:
      // Waits for the category panel to reach state 1, as the list is made from its choice and
      // search setting.
      if (CatItemScn1Work* c = H_CatItemScn1Work(w->cat); c && c->state != 1) break;
      rebuild_list(w);
      // A room position has no meaning in the new list, so the cursor goes to the bag. A first
      // choice survives in savedList.
      if (w->col == COL_ROOM) w->col = COL_BAG, w->pos = s16(w->bagPage * BAG_ROWS);
      w->roomPage = 0;
      w->balloonPos = -1;
      w->state = 8;
      break;
    case 7:
      w->state = 8;
      break;
    case 8:
      refresh(self, w);
      w->state = 4;
      break;
    case 9:
      w->count = 1;
      sale_display(self, w);
      w->state = 10;
      break;
    case 10: {
      const u16 rep = padinfo[0].repeat, prs = padinfo[0].pressed;
      // The count stays between 1 and what the position holds.
      const u16 max = sale_max(w);
      if (rep & PAD_UP) {
        if (w->count < max) ++w->count, ReqSe(0);
      } else if (rep & PAD_DOWN) {
        if (w->count > 1) --w->count, ReqSe(0);
      }
      sale_numbers(w);
      if (prs & (PAD_TRIANGLE | PAD_CIRCLE)) {
        ReqSe(21);
        sell(w);
        for (auto& t : w->numText) end_proc(t);
        w->state = 7;
      } else if (prs & PAD_CROSS) {
        ReqSe(1);
        for (auto& t : w->numText) end_proc(t);
        // Nothing was sold, so input resumes without a rebuild.
        w->state = 5;
      }
      break;
    }
    case 11:
      if (ItemCursorWork* c = H_ItemCursorWork(w->cursor)) c->mode = 3;
      end_proc(w->balloon);
      end_proc(w->setumei);
      for (s32 r = 0; r < ROOM_ROWS; ++r) H_ItmPnl2Move(w->room[r], ROOM_OUT_X, f32(90 + 78 * r), 0);
      for (s32 r = 0; r < BAG_ROWS; ++r) H_ItmPnl2Move(w->bag[r], BAG_OUT_X, f32(12 + 78 * r), 0);
      if (CatItemScn1Work* c = H_CatItemScn1Work(w->cat)) c->state = 4;
      H_FadeOutItemLay(self, w->lay, 20);
      w->timer = 30;
      if (St_GetGlobalMapId(0) != 0) D_ARMCTL_ChangeArms();
      w->state = 12;
      break;
    case 12:
      // The bars fade over 30 frames; at timer 15 alpha is 127. When the map id is not 0, the
      // screen stays on after the fade until D_ARMCTL_LoadResourceSync returns 0.
      if (w->timer > 0) --w->timer;
      for (ProcessRecord* bar : {w->bagBar, w->roomBar})
        if (u8* a = GetAlphaPtrM_ScrBarDraw(bar)) *a = u8(w->timer * 255 / 30);
      if (w->timer == 0 && (St_GetGlobalMapId(0) == 0 || !D_ARMCTL_LoadResourceSync())) return PROC_END;
      break;
    case 13:
      // An animation that is already ending counts as finished.
      if (w->anim && existProcess(w->anim) && getProcessStat(w->anim) != PROC_STATE_ENDING) break;
      w->anim = nullptr;
      w->second = 0;
      w->state = 7;
      break;
    default: break;
  }
  // Description and balloon are updated only around input, so they are not created again during
  // slides, sales or animations.
  if (w->state == 5 || w->state == 4) {
    setumei_update(self, w);
    H_BaloonHouseItemScreen(self, w);
  }
  return PROC_CONTINUE;
}

void H_HouseItemScreenDrawDell(ProcessRecord* self) {
  auto* w = static_cast<HouseWork*>(self->data);
  if (!w) return;
  for (auto& s : w->lay) H_DestroyBlbrd(s);
  for (auto& s : w->numSprite) H_DestroyBlbrd(s);
  // The groups are released only if state 0 asked for them, since the process may be killed before
  // its first run.
  if (w->groups) {
    _H_ReleaseBlbrdFile(0, "h_houseitem.c", __LINE__);
    _H_ReleaseBlbrdFile(4, "h_houseitem.c", __LINE__);
  }
  H_ItemScreenHud(0);
  custom_free(w);
  self->data = nullptr;
}

}  // namespace

// Returns null if memory or the process cannot be had. If registration fails the block is freed
// here, otherwise the process's delete function does it.
ProcessRecord* startH_HouseItemScreen(ProcessRecord* parent) {
  auto* w = static_cast<HouseWork*>(custom_calloc(1, sizeof(HouseWork), MEM_CATEGORY_GAME, "h_houseitem.c", __LINE__));
  if (!w) return nullptr;
  w->balloonPos = -1;
  for (auto& v : w->list) v = ST_NONE;
  ProcessRecord* p = regProcess__(parent, 2113, "H_HouseItemScreenDraw", H_HouseItemScreenDraw, H_HouseItemScreenDrawDell, w);
  if (!p) custom_free(w);
  return p;
}

// Tests and the fuzz target read the screen's position through these.
s16 H_HouseItemScreenState(ProcessRecord* p) {
  HouseWork* w = work_of(p);
  return w ? w->state : -1;
}
s16 H_HouseItemScreenCursor(ProcessRecord* p, s16* col) {
  HouseWork* w = work_of(p);
  if (!w) return -1;
  if (col) *col = w->col;
  return w->pos;
}
// The pointer leads into the screen's own memory: it is valid only while the screen lives, and its
// contents change with the category.
const u16* H_HouseItemScreenList(ProcessRecord* p) {
  HouseWork* w = work_of(p);
  return w ? w->list : nullptr;
}
