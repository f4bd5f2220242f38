// The item hand-over screen of scenes: a character asks for something of a kind (a kana row or a
// theme); the player picks the bag or the room, then one matching item, which is taken away and its
// id given back to the scene.
#include <cstdio>

#include "core/h_snd.h"
#include "core/hh_pad.h"
#include "core/memory.h"
#include "core/vosttask.h"
#include "items/h_item.h"
#include "platform/text/sjis.h"
#include "state/st_tbl.h"
#include "state/vost_dat.h"
#include "ui2d/h_blbrd.h"
#include "ui2d/s_chrfnt.h"
#include "ui2d/s_numfont.h"

namespace {

constexpr s32 ROWS = 5;
// Resting x of the panels, then the x from which a first page slides in and to which the panels
// slide on leaving.
constexpr f32 LIST_X = 256, LIST_IN_X = 656;
constexpr s32 KEYS = 64;

// Indexed by key - 1. The first 28 texts are distinct, and the remaining 36 repeat one text so
// that keys up to KEYS have an entry.
const char* const CatMsg[KEYS] = {
    "≪あ行≫で始まる物"_sj, "≪か行≫で始まる物"_sj, "≪さ行≫で始まる物"_sj, "≪た行≫で始まる物"_sj,
    "≪な行≫で始まる物"_sj, "≪は行≫で始まる物"_sj, "≪ま行≫で始まる物"_sj, "≪や行≫で始まる物"_sj,
    "≪ら行≫で始まる物"_sj, "≪わ行≫で始まる物"_sj, "【太陽】に関する物"_sj, "【月】に関する物"_sj,
    "【星】に関する物"_sj,   "【鳥】に関する物"_sj,   "【死者】に関する物"_sj, "【王】に関する物"_sj,
    "【蛇】に関する物"_sj,   "【神官】に関する物"_sj, "【蟲】に関する物"_sj,   "【黄金】に関する物"_sj,
    "【再生】に関する物"_sj, "【永遠】に関する物"_sj, "【生命】に関する物"_sj, "【愛】に関する物"_sj,
    "【男】に関する物"_sj,   "【女】に関する物"_sj,   "【野獣】に関する物"_sj, "【植物】に関する物"_sj,
    "星形のもの　　　"_sj, "星形のもの　　　"_sj, "星形のもの　　　"_sj, "星形のもの　　　"_sj,
    "星形のもの　　　"_sj, "星形のもの　　　"_sj, "星形のもの　　　"_sj, "星形のもの　　　"_sj,
    "星形のもの　　　"_sj, "星形のもの　　　"_sj, "星形のもの　　　"_sj, "星形のもの　　　"_sj,
    "星形のもの　　　"_sj, "星形のもの　　　"_sj, "星形のもの　　　"_sj, "星形のもの　　　"_sj,
    "星形のもの　　　"_sj, "星形のもの　　　"_sj, "星形のもの　　　"_sj, "星形のもの　　　"_sj,
    "星形のもの　　　"_sj, "星形のもの　　　"_sj, "星形のもの　　　"_sj, "星形のもの　　　"_sj,
    "星形のもの　　　"_sj, "星形のもの　　　"_sj, "星形のもの　　　"_sj, "星形のもの　　　"_sj,
    "星形のもの　　　"_sj, "星形のもの　　　"_sj, "星形のもの　　　"_sj, "星形のもの　　　"_sj,
    "星形のもの　　　"_sj, "星形のもの　　　"_sj, "星形のもの　　　"_sj, "星形のもの　　　"_sj,
};
const char* const Kosu = "個数"_sj;

// Allocated zeroed, so the process and sprite pointers start null and the clean-up helpers can run
// on a half-built screen.
struct ItemDropWork {
  // 0 request files, 1 wait and build the source tiles, 2 texts and cursor, 3 choose the source,
  // 4-5 fade the tiles, 6 build the list, 7-8 slide a page in, 9 choose an item, 11 slide out, 13
  // finished.
  s16 state;
  s16 source;  // 0 bag, 1 room
  s16 cur;
  s16 length;
  u64 mask;
  u64 key;
  u16 list[ITEM_LIST_MAX];
  // Runs parallel to list: the slot an entry came from, or 0xFFFF for a room entry, which is found
  // by its id alone.
  u16 slot[ITEM_LIST_MAX];
  BlbrdSprite* lay[20];
  ProcessRecord* panel[ROWS];
  // The incoming page. It exists beside panel while the old page glides out, until install() hands
  // it over.
  ProcessRecord* panelNew[ROWS];
  ProcessRecord* text[4];
  ProcessRecord* cursor;
  ProcessRecord* moving[2];
  // Meaningful once chosen is 1; H_SyncItermDropDraw gives back ST_NONE otherwise.
  u16 item;
  u32 chosen;
  s16 bagMatches;
  s16 roomMatches;
  u32 groups;
  s16 page;
  s16 timer;
};

// Set up in state 0, waited for in state 1 and released on destruction, so one table keeps the
// three steps in balance.
constexpr s32 GROUPS[4] = {0, 4, 6, 17};

// Takes the pointer by reference so that the owner's copy is cleared too. The existProcess test
// covers a process that has already ended by itself.
void end_proc(ProcessRecord*& p) {
  if (p && existProcess(p)) killProcess(p);
  p = nullptr;
}

// One shared bit is enough to match; an item without a table row matches nothing.
bool matches(u16 item, u64 mask) {
  const ItemTblRow* r = GetItemTblPtr(item);
  return r && (r->mask & mask) != 0;
}

// Counts places, not pieces: a stack in one slot adds one, and the same item in two slots adds
// two. The scan starts at slot 0, so equipped items are included.
void count(ItemDropWork* w) {
  w->bagMatches = w->roomMatches = 0;
  for (s32 s = 0; s < ST_ITEM_SLOTS; ++s)
    if (St_GetItemId(s) != ST_NONE && matches(St_GetItemId(s), w->mask)) ++w->bagMatches;
  for (u16 id = 0; id < ST_ROOM_ITEMS; ++id)
    if (St_GetRoomItemNum(id) && matches(id, w->mask)) ++w->roomMatches;
}

// The bag branch lists one entry per slot, so an item held twice appears twice and each entry
// remembers which slot to empty. In both branches slot is written before length advances, which
// keeps the two arrays in step.
void build_list(ItemDropWork* w) {
  w->length = 0;
  if (w->source == 0) {
    for (s32 s = 0; s < ST_ITEM_SLOTS; ++s)
      if (St_GetItemId(s) != ST_NONE && matches(St_GetItemId(s), w->mask))
        w->slot[w->length] = u16(s), w->list[w->length++] = St_GetItemId(s);
  } else {
    // The list has room for 120; more matching ids than that are not listed.
    for (u16 id = 0; id < ST_ROOM_ITEMS && w->length < ITEM_LIST_MAX; ++id)
      if (St_GetRoomItemNum(id) && matches(id, w->mask)) w->slot[w->length] = 0xFFFF, w->list[w->length++] = id;
  }
}

// Gives null past the end of the list, so a short last page simply has empty rows; the other
// helpers accept null panels.
ProcessRecord* make_panel(ProcessRecord* self, ItemDropWork* w, s32 i, f32 x, f32 y) {
  if (i >= w->length) return nullptr;
  ItemPanel t;
  H_InitItemPanel(&t);
  t.item = w->list[i];
  t.quantity = w->source == 0 ? St_GetItemNum(w->slot[i]) : St_GetRoomItemNum(w->list[i]);
  // A bag item shows the slot's own detail record. Room pieces have no slot, so the field keeps
  // what H_InitItemPanel put there.
  if (w->source == 0) t.detail = St_GetItemData(w->slot[i])->raw;
  t.depth = 190;  // behind the cursor (154) and the balloon (184)
  return startH_ItmPnl2Proc(self, x, y, &t);
}

// Builds the rows of w->page, which must be set beforehand. yOffset shifts the whole page from its
// resting rows (12, 90, 168 and so on), so that state 7 can slide it into place.
void build_page(ProcessRecord* self, ItemDropWork* w, f32 x, f32 yOffset) {
  for (s32 r = 0; r < ROWS; ++r) {
    end_proc(w->panelNew[r]);
    w->panelNew[r] = make_panel(self, w, w->page * ROWS + r, x, f32(12 + 78 * r) + yOffset);
  }
}

// Null rows count as resting, so a page with fewer than five entries does not hold the screen up.
bool rest(ProcessRecord* const* panels) {
  for (s32 r = 0; r < ROWS; ++r)
    if (!H_ItmPnl2Rest(panels[r])) return false;
  return true;
}

// Clearing panelNew matters: the next build_page() ends whatever it finds there, which would
// otherwise be the panels now shown.
void install(ItemDropWork* w) {
  for (s32 r = 0; r < ROWS; ++r) end_proc(w->panel[r]), w->panel[r] = w->panelNew[r], w->panelNew[r] = nullptr;
}

// A living cursor glides and keeps its depth; the depth argument counts only when a new one is
// started.
void place_cursor(ProcessRecord* self, ItemDropWork* w, f32 x, f32 y, f32 depth) {
  if (!w->cursor || !existProcess(w->cursor)) w->cursor = startH_ItemScn1CurDraw(self, x, y, depth);
  else H_ItemCursorGlide(w->cursor, x, y, 5);
}

// True once both tile processes have ended; a null entry counts as ended.
bool moved(ItemDropWork* w) { return !(w->moving[0] && existProcess(w->moving[0])) && !(w->moving[1] && existProcess(w->moving[1])); }

void H_ItemDropNumSub(ItemDropWork* w) {
  S_NumFontPrint(0, 0xFFFFFFFFu, "%02d", s32(w->bagMatches), 478.0f, 116.0f, 168.0f, 0.0f);
  S_NumFontPrint(0, 0xFFFFFFFFu, "%02d", s32(w->roomMatches), 478.0f, 247.0f, 168.0f, 0.0f);
}

void list_input(ProcessRecord* self, ItemDropWork* w) {
  const u16 rep = padinfo[0].repeat, prs = padinfo[0].pressed;
  // Input waits while the cursor glides, so a press cannot act on a row the cursor has not
  // reached.
  if (ItemCursorWork* c = H_ItemCursorWork(w->cursor); c && c->mode == 2) return;
  if (prs & PAD_CIRCLE) {
    ReqSe(1);
    const s32 i = w->cur;
    w->item = w->list[i];
    if (w->source == 0) {
      // The whole slot is emptied whatever its quantity, while the room branch takes a single
      // piece.
      St_SetItemId(w->slot[i], ST_NONE);
      St_SetItemNum(w->slot[i], 0);
    } else {
      St_SetRoomItemNum(w->item, St_GetRoomItemNum(w->item) - 1);
    }
    w->chosen = 1;
  } else if (prs & PAD_CROSS) {
    ReqSe(2);
  } else {
    const s16 prev = w->cur, last = s16(w->length - 1);
    // First and last index of the page: for cur 7 they are 5 and 9.
    const s16 end = s16((w->cur / ROWS) * ROWS + ROWS - 1), start = s16((w->cur / ROWS) * ROWS);
    if (rep & PAD_UP) ReqSe(0), w->cur = w->cur > 0 ? s16(w->cur - 1) : w->cur;
    else if (rep & PAD_DOWN) ReqSe(0), w->cur = w->cur < last ? s16(w->cur + 1) : w->cur;
    else if (rep & PAD_R2) ReqSe(0), w->cur = s16(w->cur < end ? end : w->cur + 1);
    else if (rep & PAD_L2) ReqSe(0), w->cur = s16(w->cur > start ? start : w->cur - 1);
    // R2 can aim past a short last page: with 7 entries and cur 5 the page end is 9, which is
    // brought back to 6. L2 at entry 0 gives -1, brought back to 0.
    if (w->cur > last) w->cur = last;
    if (w->cur < 0) w->cur = 0;
    // This return and those below keep the slide-out at the end of the function for the confirm
    // and cancel branches.
    if (w->cur == prev) return;
    const s16 page = s16(w->cur / ROWS);
    if (page != w->page) {
      // Going forward, the old page moves up by 488 (row 0 from 12 to -476) and the new one starts
      // 488 below (row 0 at 500); going back, both are mirrored. The delays let the row nearest
      // the exit leave first.
      const bool forward = page > w->page;
      for (s32 r = 0; r < ROWS; ++r)
        H_ItmPnl2Move(w->panel[r], LIST_X, f32((forward ? -476 : 500) + 78 * r), s16(3 * (forward ? r : ROWS - 1 - r)));
      w->page = page;
      build_page(self, w, LIST_X, forward ? 500 - 12 : -476 - 12);
      w->state = 7;
      return;
    }
    place_cursor(self, w, 250, f32(28 + 78 * (w->cur % ROWS)), 154);
    return;
  }
  // Handed over or backed out: the panels slide away and the cursor ends.
  for (s32 r = 0; r < ROWS; ++r) H_ItmPnl2Move(w->panel[r], LIST_IN_X, f32(12 + 78 * r), 0);
  end_proc(w->cursor);
  // State 11 reads chosen to tell a hand-over from backing out.
  w->state = 11;
}

// Runs one state per frame. Each waiting state returns without changing state until its condition
// holds.
ProcWord H_ItermDropDraw(ProcessRecord* self) {
  auto* w = static_cast<ItemDropWork*>(self->data);
  switch (w->state) {
    case 0:
      w->chosen = 0;
      for (s32 g : GROUPS) _H_SetupBlbrdFile(g, "h_itemdrop.c", __LINE__);
      // Tells the destructor that the files were requested and must be released.
      w->groups = 1;
      count(w);
      w->state = 1;
      break;
    case 1: {
      for (s32 g : GROUPS)
        if (H_ChkSetupEndBlbrd(g) != 1) return PROC_CONTINUE;
      // Counted again because backing out of the list returns to this state.
      count(w);
      w->lay[0] = H_CreateBlbrd(17, 2, 275 + 200, 11, BLBRD_PLAY_LOOP, 169);
      w->lay[1] = H_CreateBlbrd(17, 3, 275 + 400, 142, BLBRD_PLAY_LOOP, 169);
      // The two tiles are destroyed in state 5 and made anew here, but this sprite survives a
      // return from the list and must not be created twice.
      if (!w->lay[2]) w->lay[2] = H_CreateBlbrd(17, 0, 6, 406, BLBRD_PLAY_LOOP, 169);
      w->moving[0] = startH_MoveBlbrd(self, w->lay[0], 0, 275, 11, 10);
      w->moving[1] = startH_MoveBlbrd(self, w->lay[1], 0, 275, 142, 10);
      w->state = 2;
      break;
    }
    case 2: {
      if (!moved(w)) break;
      // Key 1 gives text 0 and key 64 gives text 63.
      const s32 k = s32((w->key - 1) & 63);
      w->text[0] = S_CHRFNT_SjisPrint(self, 0, 0xFFFFFFFFu, "%s", CatMsg[k], 281.0f, 114.0f, 0.0f, 168.0f, 1.0f);
      w->text[1] = S_CHRFNT_SjisPrint(self, 0, 0xFFFFFFFFu, "%s", CatMsg[k], 281.0f, 245.0f, 0.0f, 168.0f, 1.0f);
      w->text[2] = S_CHRFNT_SjisPrint(self, 0, 0xFFFFFFFFu, "%s", Kosu, 433.0f, 114.0f, 0.0f, 168.0f, 1.0f);
      w->text[3] = S_CHRFNT_SjisPrint(self, 0, 0xFFFFFFFFu, "%s", Kosu, 433.0f, 245.0f, 0.0f, 168.0f, 1.0f);
      end_proc(w->cursor);
      // The cursor's y is 65.5 for the bag and 197.5 for the room, so a return from the list finds
      // the source chosen before.
      w->cursor = startH_ItemScn1CurDraw(self, 259, 65.5f + 132 * w->source, 166);
      w->state = 3;
      break;
    }
    case 3: {
      H_ItemDropNumSub(w);
      const u16 rep = padinfo[0].repeat, prs = padinfo[0].pressed;
      if (ItemCursorWork* c = H_ItemCursorWork(w->cursor); c && c->mode == 2) break;
      const s16 before = w->source;
      if (rep & (PAD_UP | PAD_L2)) w->source = 0;
      else if (rep & (PAD_DOWN | PAD_R2)) w->source = 1;
      if (w->source != before) {
        ReqSe(0);
        H_ItemCursorGlide(w->cursor, 259, 65.5f + 132 * w->source, 5);
      } else if (prs & PAD_CIRCLE) {
        ReqSe(1);
        w->state = 4;
      } else if (prs & PAD_CROSS) {
        ReqSe(2);
        // chosen is still 0 here, so the scene receives ST_NONE.
        w->state = 13;
      }
      break;
    }
    case 4:
      for (auto& t : w->text) end_proc(t);
      end_proc(w->cursor);
      w->moving[0] = __startH_BlbrdFadeInDraw(self, w->lay[0], 1);
      w->moving[1] = __startH_BlbrdFadeInDraw(self, w->lay[1], 1);
      w->state = 5;
      break;
    case 5:
      if (!moved(w)) break;
      // The sprites go only after the fade processes working on them have ended.
      H_DestroyBlbrd(w->lay[0]);
      H_DestroyBlbrd(w->lay[1]);
      w->lay[0] = w->lay[1] = nullptr;
      w->cur = w->page = 0;
      w->state = 6;
      break;
    case 6:
      build_list(w);
      // Nothing matches in this source: state 1 builds the tiles again so that the player can pick
      // the other one or back out.
      if (w->length == 0) {
        w->state = 1;
        break;
      }
      build_page(self, w, LIST_IN_X, 0);
      w->state = 7;
      break;
    case 7:
      // Shared by the first page and by page turns; the starting place given to build_page()
      // decides the direction of the slide.
      for (s32 r = 0; r < ROWS; ++r) H_ItmPnl2Move(w->panelNew[r], LIST_X, f32(12 + 78 * r), s16(3 * r));
      place_cursor(self, w, 250, f32(28 + 78 * (w->cur % ROWS)), 154);
      w->state = 8;
      break;
    case 8:
      if (!rest(w->panelNew)) break;
      install(w);
      w->state = 9;
      break;
    case 9: list_input(self, w); break;
    case 11:
      if (!rest(w->panel)) break;
      for (auto& p : w->panel) end_proc(p);
      w->state = w->chosen ? 13 : 1;
      break;
    // State 13 rests here. The process must stay alive until H_SyncItermDropDraw has read the
    // result and killed it.
    default: break;
  }
  return PROC_CONTINUE;
}

// Frees what the work owns directly. Panels, texts and cursor are processes started with this one
// as parent and are not ended here. With a refused key state 0 never ran, so groups is 0 and no
// file is released.
void H_ItermDropDrawDell(ProcessRecord* self) {
  auto* w = static_cast<ItemDropWork*>(self->data);
  if (!w) return;
  for (auto& s : w->lay) H_DestroyBlbrd(s);
  if (w->groups)
    for (s32 g : GROUPS) _H_ReleaseBlbrdFile(g, "h_itemdrop.c", __LINE__);
  custom_free(w);
  self->data = nullptr;
}

}  // namespace

// Gives null when memory or a process cannot be had; H_SyncItermDropDraw treats null as a finished
// screen without an item. The mask has the single bit key - 1, so key 3 gives 4; for key 32 the
// sign extension also sets the upper 32 bits.
ProcessRecord* startH_ItermDropDraw(ProcessRecord* parent, s32 key) {
  auto* w = static_cast<ItemDropWork*>(custom_calloc(1, sizeof(ItemDropWork), MEM_CATEGORY_GAME, "h_itemdrop.c", __LINE__));
  if (!w) return nullptr;
  w->key = u64(s64(key));
  // The shift rule of the keys, widened with its sign.
  w->mask = u64(s64(s32(u32(1) << ((key - 1) & 31))));
  w->item = ST_NONE;
  if (key < 1 || key > KEYS) {
    // The key names an entry of the 64 texts; outside them there is nothing to ask for.
    std::printf("h_itemdrop : no search key %d\n", key);
    // Starting in the finished state makes the first sync return 1 with ST_NONE.
    w->state = 13;
  }
  ProcessRecord* p = regProcess__(parent, 2113, "H_ItermDropDraw", H_ItermDropDraw, H_ItermDropDrawDell, w);
  if (!p) custom_free(w);
  return p;
}

// Poll until it returns 1; item is left untouched while it returns 0. Finishing kills the screen,
// so the caller must not use the pointer afterwards.
s32 H_SyncItermDropDraw(ProcessRecord* screen, u16* item) {
  if (!screen || !existProcess(screen)) {
    if (item) *item = ST_NONE;
    return 1;
  }
  auto* w = static_cast<ItemDropWork*>(screen->data);
  if (w->state != 13) return 0;
  if (item) *item = w->chosen ? w->item : ST_NONE;
  killProcess(screen);
  return 1;
}

// Returns -1 for a screen that is gone, and then leaves length unwritten.
s16 H_ItermDropState(ProcessRecord* p, s16* length) {
  if (!p || !existProcess(p)) return -1;
  auto* w = static_cast<ItemDropWork*>(p->data);
  if (length) *length = w->length;
  return w->state;
}

void H_ItermDropCounts(ProcessRecord* p, s16* bag, s16* room) {
  const bool on = p && existProcess(p);
  const auto* w = on ? static_cast<const ItemDropWork*>(p->data) : nullptr;
  if (bag) *bag = w ? w->bagMatches : 0;
  if (room) *room = w ? w->roomMatches : 0;
}
