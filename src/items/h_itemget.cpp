// The item get screen: every pending get entry is taken into the screen's list at once, and the
// player sends each to the room or into the bag, one by one or all together; what is left when the
// player leaves is discarded after a question.
#include <cstring>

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
#include "ui2d/s_numfont.h"

namespace {

constexpr s32 ROWS = 4;
// Resting x of the panels, then the x on the left where they enter and to which they leave.
constexpr f32 LIST_X = 6, LIST_IN_X = -394;
constexpr u16 COLLECTION_ITEM = 21;
constexpr u16 COLLECTION_FLAG = 3310;
// Rounds in one ammunition box. A get entry's num counts boxes for ammunition and pieces for other
// items, while the room stores rounds.
constexpr s32 BOX = 50;

// The order is relied on elsewhere: rows 1 and 2 become the room and bag tiles that tiles()
// shades, row 4 is the hint that hint_row() replaces, and rows 8 and 9 are left out where
// discarding is not allowed.
const ItemLayRow h_item_get_lay[] = {
    {4, 174, 149, 15, 17},  {4, 172, 148, 272, 13}, {4, 173, 148, 272, 206}, {4, 10, 148, 4, 405},
    {4, 175, 147, 68, 405}, {0, 0, 146, 50, 411},   {4, 178, 146, 222, 405}, {0, 0, 146, 201, 412},
    {4, 179, 146, 294, 405}, {0, 1, 146, 276, 412}, {4, 180, 146, 342, 405}, {0, 9, 145, 346, 412},
    {0, 0, 145, 384, 412},  {4, 169, 149, 243, 98}, {-1, 0, 0, 0, 0},
};

const char* const TrashMsg = "＠改行残りのアイテムを破棄します。＠改行＠改行よろしいですか？"_sj;
const char* const CollectMsg = "＠改行コレクション品　＠改行＠改行『Ｊａｄｅ』＠改行＠改行を入手しました。"_sj;

struct ItemGetWork {
  BlbrdSprite* lay[20];
  BlbrdSprite* flying;
  ProcessRecord* panel[ROWS];
  ProcessRecord* panelNew[ROWS];
  ProcessRecord* cursor;
  ProcessRecord* dialog;
  ProcessRecord* bar;
  // 0 request files, 1 build and take in entries, 2-3 slide a page in, 4 refresh, 5 input, 6 send
  // one, 7 settle, 8 send many, 10-11 discard question, 12 rebuild, 13-14 leave, 15-16 collection
  // message.
  s16 state;
  s16 count;
  s16 page;
  s16 cur;
  s16 dest;   // 0 room, 1 bag
  s16 level;  // 0 choosing the destination, 1 choosing entries
  s16 timer;
  // 1 locks the destination to the bag; any other value passed at the start is stored as 0.
  s16 mode;
  // Set when the entries are taken in and acted on at the very end, after the layout has faded.
  u32 collection;
  // As long as the pending buffer, so taking in every pending entry cannot overflow it.
  GetItemEntry list[ST_GETITEM_ENTRIES];
  u32 groups;
  u32 frames;
  // Reverses the row delays of the next slide in state 2, so that a page coming from above starts
  // with its bottom row.
  s16 fromAbove;
};

ItemGetWork* work_of(ProcessRecord* p) { return p && existProcess(p) ? static_cast<ItemGetWork*>(p->data) : nullptr; }

void end_proc(ProcessRecord*& p) {
  if (p && existProcess(p)) killProcess(p);
  p = nullptr;
}

bool is_ammo(u16 item) {
  const ItemTblRow* r = GetItemTblPtr(item);
  return r && r->cls == ITEM_CLASS_AMMO;
}

// Starts at ST_BAG_FIRST, so empty equipment slots do not count as room.
s32 free_bag_slots() {
  s32 n = 0;
  for (s32 s = ST_BAG_FIRST; s < ST_ITEM_SLOTS; ++s) n += St_GetItemId(s) == ST_NONE;
  return n;
}

ProcessRecord* make_panel(ProcessRecord* self, ItemGetWork* w, s32 index, f32 x, f32 y) {
  if (index >= w->count) return nullptr;
  const GetItemEntry& e = w->list[index];
  ItemPanel t;
  H_InitItemPanel(&t);
  t.item = e.item;
  // For ammunition the panel shows the contents of one box, and the badge set below shows how many
  // boxes there are.
  t.quantity = is_ammo(e.item) ? BOX : e.num;
  t.depth = 189;
  ProcessRecord* p = startH_ItmPnl2Proc(self, x, y, &t);
  // The badge is written to the running process's panel, the same place badges() later updates. A
  // null panel is passed over.
  if (ItemPnl2Work* pw = H_GetItemPnlPtrItmPnlDraw2(p)) pw->panel.badge = s16(e.num);
  return p;
}

// w->page must already name the page wanted. yOffset displaces the rows from their resting heights
// of 90, 168, 246 and 324.
void build_page(ProcessRecord* self, ItemGetWork* w, f32 x, f32 yOffset) {
  for (s32 r = 0; r < ROWS; ++r) {
    end_proc(w->panelNew[r]);
    w->panelNew[r] = make_panel(self, w, w->page * ROWS + r, x, f32(90 + 78 * r) + yOffset);
  }
}

// Nulling panelNew stops the next build_page() from ending the panels just installed, and clearing
// fromAbove returns later slides to top-first order.
void install(ItemGetWork* w) {
  for (s32 r = 0; r < ROWS; ++r) end_proc(w->panel[r]), w->panel[r] = w->panelNew[r], w->panelNew[r] = nullptr;
  w->fromAbove = 0;
}

bool rest(ProcessRecord* const* panels) {
  for (s32 r = 0; r < ROWS; ++r)
    if (!H_ItmPnl2Rest(panels[r])) return false;
  return true;
}

// Badges follow the entries' counts.
void badges(ItemGetWork* w) {
  for (s32 r = 0; r < ROWS; ++r) {
    ItemPnl2Work* pw = H_GetItemPnlPtrItmPnlDraw2(w->panel[r]);
    const s32 i = w->page * ROWS + r;
    if (pw && i < w->count) pw->panel.badge = s16(w->list[i].num);
  }
}

// With 6 entries on page 1 the bar gets position 4, maximum 6 and width 2. An empty list still
// gives a maximum of 1 and the full width.
void bar_update(ItemGetWork* w) {
  if (s16* now = GetNowNumPtrH_ScrBarDraw(w->bar)) *now = s16(w->page * ROWS);
  if (s16* max = GetMaxNumPtrH_ScrBarDraw(w->bar)) *max = s16(w->count ? w->count : 1);
  if (s16* span = GetNowWidthPtrH_ScrBarDraw(w->bar)) {
    const s16 left = s16(w->count - w->page * ROWS);
    *span = left > 0 && left < ROWS ? left : ROWS;
  }
}

// The destination tiles: the chosen one pulses while it is being chosen.
void tiles(ItemGetWork* w) {
  for (s32 k = 0; k < 2; ++k) {
    BlbrdSprite* s = w->lay[1 + k];
    if (!s) continue;
    u8 v;
    // In bag-only mode the room tile stays dim at 80, as does whichever tile is not chosen.
    if (w->mode == 1 && k == 0) v = 80;
    else if (k != w->dest) v = 80;
    else if (w->level == 1) v = 255;
    else {
      // A 60-frame pulse: 255 at frame 0, 205 at 15, 155 at 30, then up again to 251 at 59.
      const s32 t = s32(w->frames % 60);
      v = u8(t < 30 ? 155 + (30 - t) * 100 / 30 : 155 + (t - 30) * 100 / 30);
    }
    for (auto& c : s->colour) c.r = c.g = c.b = v;
  }
}

// Replaces the hint sprite: 175 while the destination is chosen, then 176 for the room or 177 for
// the bag.
void hint_row(ItemGetWork* w) {
  H_DestroyBlbrd(w->lay[4]);
  const s32 anim = w->level == 0 ? 175 : w->dest == 0 ? 176 : 177;
  w->lay[4] = H_CreateBlbrd(4, anim, 68, 405, BLBRD_PLAY_LOOP, 147);
}

void H_ItemGetScreenCurSetup(ProcessRecord* self, ItemGetWork* w) {
  hint_row(w);
  // The entry cursor exists only while entries are being chosen.
  if (w->level == 0) {
    end_proc(w->cursor);
    return;
  }
  const f32 x = 0, y = f32(106 + 78 * (w->cur % ROWS));
  // The glide is skipped when the cursor is already in place, since input() ignores the pad for as
  // long as a glide lasts.
  if (!w->cursor || !existProcess(w->cursor)) w->cursor = startH_ItemScn1CurDraw(self, x, y, 184);
  else if (ItemCursorWork* c = H_ItemCursorWork(w->cursor); c && (c->x != x || c->y != y)) H_ItemCursorGlide(w->cursor, x, y, 5);
}

// The caller sets w->page first, because build_page() reads it. Old and new rows are 488 apart
// from the resting place: going forward, row 0 leaves from 90 to -398 while its successor starts
// at 578.
void turn_page(ProcessRecord* self, ItemGetWork* w, bool forward) {
  for (s32 r = 0; r < ROWS; ++r) {
    const s32 k = forward ? r : ROWS - 1 - r;
    H_ItmPnl2Move(w->panel[r], LIST_X, f32((forward ? -398 : 578) + 78 * r), s16(3 * k));
  }
  w->fromAbove = forward ? 0 : 1;
  build_page(self, w, LIST_X, forward ? 578 - 90 : -398 - 90);
  w->state = 2;
}

// prev is needed only for the direction of a page turn. On the same page just the hint and cursor
// are brought up to date.
void H_ItemGetScreenCurControl(ProcessRecord* self, ItemGetWork* w, s16 prev) {
  const s16 page = s16(w->cur / ROWS);
  if (page != w->page) {
    w->page = page;
    turn_page(self, w, w->cur > prev);
    return;
  }
  H_ItemGetScreenCurSetup(self, w);
}

// One entry to the destination; returns true when the entry is used up.
bool send(GetItemEntry& e, s16 dest, bool allToBag) {
  const bool ammo = is_ammo(e.item);
  // Ids from ST_ROOM_ITEMS up have no room count, so they fall through to the bag path even with
  // the room chosen.
  if (dest == 0 && e.item < ST_ROOM_ITEMS) {
    const s32 room = St_GetRoomItemNum(e.item);
    if (ammo) {
      // Only whole boxes go in: the rounds of a box that does not fit stay in the box, none lost.
      const s32 fit = (999 - room) / BOX;
      // With 930 rounds in the room there is space for one box (69 / 50): of two boxes one goes
      // in, making 980, and one remains in the entry.
      const s32 boxes = e.num < fit ? e.num : fit;
      St_SetRoomItemNum(e.item, room + BOX * boxes);
      e.num = u16(e.num - boxes);
    } else {
      const s32 total = room + e.num;
      // The room holds 99 of an item: 95 there and 7 sent give 102, so 99 are stored and 3 stay in
      // the entry. Unlike the bag path, the room takes as many as fit in one call, whatever
      // allToBag says.
      if (total >= 100) {
        St_SetRoomItemNum(e.item, 99);
        e.num = u16(total - 99);
      } else {
        St_SetRoomItemNum(e.item, total);
        e.num = 0;
      }
    }
    return e.num == 0;
  }
  // The bag, and an event item sent anywhere: the bag keeps it (an event item by its flag).
  do {
    // Event items skip the slot test because they take no bag slot.
    if (e.item < ST_ROOM_ITEMS && free_bag_slots() == 0) break;
    if (!H_SetItemToBag(e.item, ammo ? BOX : 1)) break;
    // Lowered only after the bag has accepted the piece, so a refusal leaves the count intact. It
    // cannot wrap, since entries with a count of 0 are never listed.
    e.num = u16(e.num - 1);
  } while (allToBag && e.num > 0);
  return e.num == 0;
}

// Closes the gap in order, so the entries' indices stay those of their rows. The list must not be
// empty.
void remove_entry(ItemGetWork* w, s32 i) {
  for (s32 k = i; k + 1 < w->count; ++k) w->list[k] = w->list[k + 1];
  w->list[w->count - 1] = GetItemEntry{};
  --w->count;
}

void take_one(ProcessRecord* self, ItemGetWork* w) {
  const s32 i = w->cur;
  // Something of the entry remains, either because more pieces are left or because the destination
  // is full. It keeps its row, and the badge shows the new count.
  if (!send(w->list[i], w->dest, false)) {
    badges(w);
    w->state = 4;
    return;
  }
  remove_entry(w, i);
  if (w->count == 0) {
    w->state = 13;
    return;
  }
  const s16 prev = w->cur;
  // Taking the last entry moves the cursor up one. With 5 entries and cur 4 that gives cur 3,
  // which lies on page 0, so the screen turns back a page.
  if (w->cur > w->count - 1) --w->cur;
  if (w->cur / ROWS != w->page) {
    w->page = s16(w->cur / ROWS);
    turn_page(self, w, false);
    (void)prev;
    return;
  }
  // On the same page: the removed panel goes, those below glide up a row, and the entry now in the
  // page's last row comes up from below the list.
  const s32 row = i % ROWS;
  end_proc(w->panel[row]);
  // The living panels are handed up one row instead of being rebuilt. This leaves the last pointer
  // a duplicate, so it is overwritten below without ending its process.
  for (s32 r = row; r + 1 < ROWS; ++r) {
    w->panel[r] = w->panel[r + 1];
    H_ItmPnl2Move(w->panel[r], LIST_X, f32(90 + 78 * r), 1);
  }
  // 402 is one row below the last resting row (90 + 78 * 4). Without a next entry this is null and
  // the row stays empty.
  w->panel[ROWS - 1] = make_panel(self, w, w->page * ROWS + ROWS - 1, LIST_X, 402);
  H_ItmPnl2Move(w->panel[ROWS - 1], LIST_X, f32(90 + 78 * (ROWS - 1)), 1);
  badges(w);
  w->state = 7;
}

// Works on the whole list, not just the visible page. What did not fit is packed to the front in
// its old order, and the cursor returns to the first entry, since the former positions no longer
// apply.
void take_all(ItemGetWork* w) {
  for (s32 i = 0; i < w->count; ++i) send(w->list[i], w->dest, true);
  s32 n = 0;
  for (s32 i = 0; i < w->count; ++i)
    if (w->list[i].num) w->list[n++] = w->list[i];
  for (s32 i = n; i < w->count; ++i) w->list[i] = GetItemEntry{};
  w->count = s16(n);
  w->cur = w->page = 0;
  // State 12 rebuilds the panels from the remaining entries; with none left the screen closes.
  w->state = n ? 12 : 13;
}

// The item flies from its row into the destination's tile.
void fly(ProcessRecord* self, ItemGetWork* w) {
  // Only one flying sprite is kept, so the previous one is destroyed before it is replaced.
  H_DestroyBlbrd(w->flying);
  w->flying = nullptr;
  const s32 row = w->cur % ROWS;
  const f32 x = LIST_X + 20, y = f32(90 + 78 * row + 28);
  if (w->dest == 0) w->flying = H_CreateBlbrd(4, 107 + row, x, y, BLBRD_PLAY_LOOP, 146);
  else if (free_bag_slots()) w->flying = H_CreateBlbrd(4, 111 + row, x, y, BLBRD_PLAY_LOOP, 146);
  if (w->flying) startH_MoveBlbrd(self, w->flying, 0, 375, w->dest == 0 ? 95 : 288, 12);
}

// Whether any entry left can still go somewhere the screen offers: the bag with a slot free (an
// event item always, by its flag), or, outside the bag-only mode, the room below its cap.
bool something_placeable(const ItemGetWork* w) {
  // Taken once for the whole loop, because nothing is moved here.
  const bool bagFree = free_bag_slots() > 0;
  for (s32 i = 0; i < w->count; ++i) {
    const GetItemEntry& e = w->list[i];
    if (!e.num) continue;
    if (e.item >= ST_ROOM_ITEMS || bagFree) return true;
    if (w->mode == 1) continue;
    const s32 room = St_GetRoomItemNum(e.item);
    // A whole box must fit: 949 rounds in the room still take one, 950 do not.
    if (is_ammo(e.item) ? room + BOX <= 999 : room < 99) return true;
  }
  return false;
}

// Leaves without discarding: what is left goes back to the pending entries, which the next item get
// screen takes in again.
void leave_keeping(ItemGetWork* w) {
  for (s32 i = 0; i < w->count; ++i)
    if (w->list[i].num) SetGetItemBuff(w->list[i].item, w->list[i].num);
  for (s32 i = 0; i < w->count; ++i) w->list[i] = GetItemEntry{};
  w->count = 0;
  w->state = 13;
}

void input(ProcessRecord* self, ItemGetWork* w) {
  const u16 prs = padinfo[0].pressed, rep = padinfo[0].repeat, held = padinfo[0].held;
  // Without an entry cursor, as while the destination is chosen, there is no glide to wait for.
  if (ItemCursorWork* c = H_ItemCursorWork(w->cursor); c && c->mode == 2) return;
  if (w->level == 0) {
    if (prs & PAD_CROSS) {
      // Where nothing may be discarded the list must be emptied first; once nothing left has a
      // place (a full bag in the bag-only mode, say), the player would be held for good, so the
      // screen leaves and keeps the rest pending.
      if (H_NoDiscardMap()) {
        // The press is ignored without a sound while something can still be placed.
        if (something_placeable(w)) return;
        ReqSe(2);
        leave_keeping(w);
        return;
      }
      ReqSe(2);
      w->state = 10;
    } else if (prs & PAD_CIRCLE) {
      ReqSe(1);
      w->level = 1;
      // State 4 creates the entry cursor and changes the hint before input resumes.
      w->state = 4;
    } else if ((rep & PAD_UP) && w->mode != 1) {
      ReqSe(0);
      w->dest = 0;
      hint_row(w);
    } else if ((rep & PAD_DOWN) && w->mode != 1) {
      ReqSe(0);
      w->dest = 1;
      hint_row(w);
    }
    return;
  }
  if (prs & PAD_CROSS) {
    ReqSe(2);
    w->level = 0;
    w->state = 4;
  } else if (prs & PAD_CIRCLE) {
    ReqSe(w->dest == 0 ? 24 : 23);
    // Must come before the state that removes the entry, because it reads the row from cur.
    fly(self, w);
    // With L1 held the whole list is sent, otherwise one piece or, to the room, as much of the
    // entry as fits.
    w->state = (held & PAD_L1) ? 8 : 6;
  } else if (rep & (PAD_UP | PAD_DOWN)) {
    ReqSe(0);
    const s16 prev = w->cur;
    if ((rep & PAD_UP) && w->cur > 0) --w->cur;
    if ((rep & PAD_DOWN) && w->cur < w->count - 1) ++w->cur;
    if (w->cur != prev) H_ItemGetScreenCurControl(self, w, prev);
  }
}

// Runs one state per frame. Returning PROC_END closes the screen; the other paths keep it alive.
ProcWord H_ItemGetDraw(ProcessRecord* self) {
  auto* w = static_cast<ItemGetWork*>(self->data);
  ++w->frames;
  switch (w->state) {
    case 0:
      _H_SetupBlbrdFile(0, "h_itemget.c", __LINE__);
      _H_SetupBlbrdFile(4, "h_itemget.c", __LINE__);
      w->groups = 1;
      w->state = 1;
      break;
    case 1: {
      if (H_ChkSetupEndBlbrd(0) != 1 || H_ChkSetupEndBlbrd(4) != 1) break;
      static const s32 noDiscard[] = {8, 9, -1};
      H_BuildItemLay(self, h_item_get_lay, w->lay, 20, H_NoDiscardMap() ? noDiscard : nullptr);
      // Each entry is moved out of the pending buffer, so from here on the list is its only
      // holder. Leaving without discarding therefore has to put the rest back.
      for (s32 i = 0; i < ST_GETITEM_ENTRIES; ++i) {
        GetItemEntry* e = GetPtrGetItemBuff(i);
        if (!e->used) continue;
        // Tested before the entry is filtered or cleared, and only while the flag is unset, so the
        // message is not repeated on later visits.
        if (e->item == COLLECTION_ITEM && !ChkGameFlag(COLLECTION_FLAG, "h_itemget.c", __LINE__)) w->collection = 1;
        // Entries of nothing (an empty count, or an id outside the table) are let go.
        if (e->num && GetItemTblPtr(e->item)) w->list[w->count++] = *e;
        *e = GetItemEntry{};
      }
      w->bar = startH_ScrBarDraw(self, 243, 100, 0xFFFFFFFFu, 9, 0, 4, 300, 0, 146);
      bar_update(w);
      // Every used entry may have been dropped by the test above; then the screen closes without
      // showing a page.
      if (w->count == 0) {
        w->state = 13;
        break;
      }
      build_page(self, w, LIST_IN_X, 0);
      w->state = 2;
      break;
    }
    case 2:
      for (s32 k = 0; k < ROWS; ++k) {
        // The leading row starts first: row 0 for a page coming from below, row 3 for one coming
        // from above.
        const s32 r = w->fromAbove ? ROWS - 1 - k : k;
        H_ItmPnl2Move(w->panelNew[r], LIST_X, f32(90 + 78 * r), s16(3 * k));
      }
      w->state = 3;
      break;
    case 3:
      if (!rest(w->panelNew)) break;
      install(w);
      w->state = 4;
      break;
    case 4:
      // Set before the hint is drawn, so that bag-only mode shows the bag's hint from the start.
      if (w->mode == 1) w->dest = 1;
      H_ItemGetScreenCurSetup(self, w);
      bar_update(w);
      w->state = 5;
      break;
    case 5: input(self, w); break;
    case 6: take_one(self, w); break;
    case 7:
      // Returning through state 4 moves the cursor and scroll bar to match the shortened list.
      if (rest(w->panel)) w->state = 4;
      break;
    case 8: take_all(w); break;
    case 10:
      w->dialog = startH_MsgDialogDraw(self, 0, MSGDLG_KIND_YESNO, TrashMsg, 119);
      w->state = 11;
      break;
    case 11:
      if (!H_SyncMsgDialog(w->dialog)) break;
      // Answer 0 confirms: the list is dropped by zeroing its count. Any other answer returns to
      // input with the entries untouched.
      if (H_GetCurMsgDialog(w->dialog) == 0) {
        H_FrameOutMsgDialog(w->dialog);
        w->dialog = nullptr;
        w->count = 0;
        w->state = 13;
      } else {
        H_FrameOutMsgDialog(w->dialog);
        w->dialog = nullptr;
        w->state = 5;
      }
      break;
    case 12:
      // Sending many leaves the old panels standing, so they are ended here before the first page
      // slides in again.
      for (auto& p : w->panel) end_proc(p);
      build_page(self, w, LIST_IN_X, 0);
      w->state = 2;
      break;
    case 13:
      H_FadeOutItemLay(self, w->lay, 20);
      for (s32 r = 0; r < ROWS; ++r) H_ItmPnl2Move(w->panel[r], LIST_IN_X, f32(90 + 78 * r), s16(3 * r));
      // Mode 3 makes the cursor begin its own fade-out.
      if (ItemCursorWork* c = H_ItemCursorWork(w->cursor)) c->mode = 3;
      w->timer = 30;
      w->state = 14;
      break;
    case 14:
      if (w->timer > 0) --w->timer;
      // The bar's alpha follows the 30-frame timer: 246 at 29, 127 at 15, 0 at the end.
      if (u8* a = GetAlphaPtrM_ScrBarDraw(w->bar)) *a = u8(w->timer * 255 / 30);
      if (w->timer) break;
      if (!w->collection) return PROC_END;
      w->state = 15;
      break;
    case 15:
      w->dialog = startH_MsgDialogDraw(self, 0, MSGDLG_KIND_PLAIN, CollectMsg, 119);
      // Set as the message opens, which keeps state 1 from asking for it again.
      SetGameFlag(COLLECTION_FLAG, "h_itemget.c", __LINE__);
      w->state = 16;
      break;
    case 16:
      if (!H_SyncMsgDialog(w->dialog)) break;
      H_FrameOutMsgDialog(w->dialog);
      return PROC_END;
    default: break;
  }
  // Limited to the states in which the layout stands complete; from 13 on it is fading, and
  // tiles() would keep overwriting its colours.
  if (w->state >= 5 && w->state < 13) {
    tiles(w);
    s32 used = 0;
    for (s32 s = ST_BAG_FIRST; s < ST_ITEM_SLOTS; ++s) used += St_GetItemId(s) != ST_NONE;
    const BlbrdSprite* two = w->lay[2];
    // Packs the bag tile's colour with red in the lowest byte and full alpha, so the slot count
    // dims and pulses with the tile: a shade of 80 gives 0xFF505050.
    const u32 colour = two ? 0xFF000000u | u32(two->colour[0].r) | u32(two->colour[0].g) << 8 | u32(two->colour[0].b) << 16
                           : 0xFFFFFFFFu;
    // The total of 15 is part of the text, not derived from the slot constants used for the count.
    S_NumFontPrint(0, colour, "%2d/15", used, 300.0f, 240.0f, 145.0f, 0.0f);
  }
  return PROC_CONTINUE;
}

// groups is 0 if the process is destroyed before its first step, and then no file is released.
void H_ItemGetDrawDell(ProcessRecord* self) {
  auto* w = static_cast<ItemGetWork*>(self->data);
  if (!w) return;
  for (auto& s : w->lay) H_DestroyBlbrd(s);
  H_DestroyBlbrd(w->flying);
  if (w->groups) {
    _H_ReleaseBlbrdFile(0, "h_itemget.c", __LINE__);
    _H_ReleaseBlbrdFile(4, "h_itemget.c", __LINE__);
  }
  custom_free(w);
  self->data = nullptr;
}

}  // namespace

ProcessRecord* _startH_ItemGetDraw(ProcessRecord* parent, s32 mode) {
  // With nothing pending there is nothing to show: the screen ends at its first frame.
  bool any = false;
  for (s32 i = 0; i < ST_GETITEM_ENTRIES && !any; ++i) any = GetPtrGetItemBuff(i)->used != 0;
  if (!any) return vostClosedScreen(parent, "H_ItemGetDraw");
  auto* w = static_cast<ItemGetWork*>(custom_calloc(1, sizeof(ItemGetWork), MEM_CATEGORY_GAME, "h_itemget.c", __LINE__));
  if (!w) return nullptr;
  w->mode = s16(mode == 1 ? 1 : 0);
  ProcessRecord* p = regProcess__(parent, 2113, "H_ItemGetDraw", H_ItemGetDraw, H_ItemGetDrawDell, w);
  // Without a process nobody else would free the work. The opening sounds come after this test, so
  // a failed start stays silent.
  if (!p) {
    custom_free(w);
    return nullptr;
  }
  ReqSe(8);
  ReqVoiceNaviSe(13);
  return p;
}

// Returns -1 for a screen that is gone, and then leaves level and count unwritten.
s16 H_ItemGetScreenState(ProcessRecord* p, s16* level, s16* count) {
  ItemGetWork* w = work_of(p);
  if (!w) return -1;
  if (level) *level = w->level;
  if (count) *count = w->count;
  return w->state;
}
// Points into the screen's own work: it is valid while the process lives, and its contents shift
// as entries are sent.
const GetItemEntry* H_ItemGetScreenList(ProcessRecord* p) {
  ItemGetWork* w = work_of(p);
  return w ? w->list : nullptr;
}
