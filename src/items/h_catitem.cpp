// The category item list beside the house item screen's room column, and the two category filters
// behind its counts.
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
#include "ui2d/s_chrfnt.h"
#include "ui2d/s_numfont.h"

// Draws the category panel and decides which item ids belong to the chosen category, with counts
// for the room and the bag. The process runs as a state machine: state 1 prints both counts,
// states 2 and 3 open and run the search-key list, and state 4 starts the fade-out. Callers steer
// it through the choice setter, which redraws the heading and sends choice 18 to state 2. The
// getters give the choice and key bit that the two filters take, and both filters share one match
// rule. All screen state lives in the work attached to the process.
const char* const h_msg_cat_list[20] = {
    "%s　を調合！！＠改行%s＠改行に格納しました。"_sj,
    "【アサルトベスト】"_sj, "【マシンガン】"_sj,   "【ハンドガン】"_sj,   "【ショットガン・ランチャー】"_sj,
    "【アサルトライフル】"_sj, "【オーバーツ】"_sj, "【刀剣】"_sj,        "【爆薬】"_sj,
    "【スポーツ用品】"_sj,   "【文具・書籍】"_sj,   "【大工・園芸用品】"_sj, "【衣料品】"_sj,
    "【飲料】"_sj,           "【食料品】"_sj,       "【調味料】"_sj,       "【台所・家庭用品】"_sj,
    "【医薬品】"_sj,         "【宝飾品】"_sj,       "【弾薬】"_sj,
};

// The index is the bit number tested in an item row's mask, so the order must not change. The list
// shows 11 of the 28 names at a time, with the first one running from 0 to 17.
const char* const h_sea_key_name[28] = {
    "《あ行》"_sj, "《か行》"_sj, "《さ行》"_sj, "《た行》"_sj, "《な行》"_sj, "《は行》"_sj, "《ま行》"_sj,
    "《や行》"_sj, "《ら行》"_sj, "《わ行》"_sj, "【太陽】"_sj, "【月】  "_sj, "【星】  "_sj, "【鳥】  "_sj,
    "【死者】"_sj, "【王】  "_sj, "【蛇】  "_sj, "【神官】"_sj, "【蟲】  "_sj, "【黄金】"_sj, "【再生】"_sj,
    "【永遠】"_sj, "【生命】"_sj, "【愛】  "_sj, "【男】  "_sj, "【女】  "_sj, "【野獣】"_sj, "【植物】"_sj,
};

namespace {

// Tells both filters to do nothing; it is not a mask that matches all keys.
constexpr u64 MASK_NONE = 0xFFFF;
// The last stop of the choice ring 0 to 18: from here L1 leads to 17 and R1 wraps to 0.
constexpr s8 CHOICE_SEARCH = 18;

// Choice 18 selects by key, and one bit shared by the row's mask and the wanted mask is enough.
// Other choices compare the category number and ignore the mask. An id without a table row matches
// nothing.
bool matches(u16 item, u8 category, u64 mask) {
  const ItemTblRow* r = GetItemTblPtr(item);
  if (!r) return false;
  return category == CHOICE_SEARCH ? (r->mask & mask) != 0 : r->category == category;
}

void drop(BlbrdSprite*& s) {
  H_DestroyBlbrd(s);
  s = nullptr;
}
void end_text(ProcessRecord*& t) {
  if (t && existProcess(t)) killProcess(t);
  t = nullptr;
}

// Keys run from 0 to 27, so each has its own bit; key 10 gives 0x400. A single bit can't equal
// MASK_NONE.
u64 key_bit(s32 key) { return u64(1) << (key & 31); }

}  // namespace

s32 H_ItemListLength(const u16* list) {
  s32 n = 0;
  while (n < ITEM_LIST_MAX && list[n] != ST_NONE) ++n;
  return n;
}

// With MASK_NONE the list is left exactly as the caller passed it. Otherwise it is filled with
// ST_NONE first, so a short result ends itself for H_ItemListLength.
void H_SortItemScreenL(u8 category, u64 mask, u16* list) {
  if (mask == MASK_NONE) return;
  for (s32 i = 0; i < ITEM_LIST_MAX; ++i) list[i] = ST_NONE;
  s32 n = 0;
  // More matches than the list holds: the lowest ids are kept.
  for (u16 id = 0; id < ST_ROOM_ITEMS && n < ITEM_LIST_MAX; ++id)
    if (St_GetRoomItemNum(id) && matches(id, category, mask)) list[n++] = id;
}

// Counts different ids, not pieces or slots: a slot is skipped when an earlier slot holds the same
// id, so ids 5, 5, 9 count as 2 if they match.
s16 H_CatNumBagItem(u8 category, u64 mask) {
  if (mask == MASK_NONE) return 0;
  s16 n = 0;
  for (s32 s = 0; s < ST_ITEM_SLOTS; ++s) {
    const u16 id = St_GetItemId(s);
    if (id == ST_NONE) continue;
    bool seen = false;
    for (s32 k = 0; k < s && !seen; ++k) seen = St_GetItemId(k) == id;
    if (!seen && matches(id, category, mask)) ++n;
  }
  return n;
}

CatItemScn1Work* H_CatItemScn1Work(ProcessRecord* p) {
  return p && existProcess(p) ? static_cast<CatItemScn1Work*>(p->data) : nullptr;
}

// The old heading sprites are destroyed before new ones are made, so repeated calls don't pile
// them up. Choice c picks animations 62 + c and 128 + c; a choice outside 0 to 18 is drawn as 0.
void SetH_CatItemScn1Sub(ProcessRecord* p) {
  CatItemScn1Work* w = H_CatItemScn1Work(p);
  if (!w) return;
  drop(w->heading[0]);
  drop(w->heading[1]);
  const s32 c = w->choice >= 0 && w->choice <= CHOICE_SEARCH ? w->choice : 0;
  w->heading[0] = H_CreateBlbrd(4, 62 + c, 130, 58, BLBRD_PLAY_LOOP, 157);
  w->heading[1] = H_CreateBlbrd(4, 128 + c, 6, 12, BLBRD_PLAY_LOOP, 157);
}

s8 GetChoiceH_CatItemScn1(ProcessRecord* p) {
  CatItemScn1Work* w = H_CatItemScn1Work(p);
  return w ? w->choice : 0;
}

// The key is the row on screen plus the first visible key: row 3 with top 5 is key 8, bit 0x100.
// Outside the search choice the result is 0, which the category filters don't use.
u64 GetSeaChoiceH_CatItemScn1(ProcessRecord* p) {
  CatItemScn1Work* w = H_CatItemScn1Work(p);
  if (!w || w->choice != CHOICE_SEARCH) return 0;
  return key_bit(w->row + w->top);
}

void SetChoiceH_CatItemScn1(ProcessRecord* p, s8 choice) {
  CatItemScn1Work* w = H_CatItemScn1Work(p);
  if (!w) return;
  w->choice = choice;
  SetH_CatItemScn1Sub(p);
  if (choice == CHOICE_SEARCH) w->state = 2;
}

namespace {

// Rebuilds the 11 visible names and recounts their items. Needed whenever top changes; moving the
// cursor within the window leaves these counts valid.
void sea_draw_sub(ProcessRecord* self, CatItemScn1Work* w) {
  for (s32 r = 0; r < 11; ++r) {
    end_text(w->rowText[r]);
    const s32 key = w->top + r;
    w->rowText[r] = S_CHRFNT_SjisPrint(self, 0, 0xFFFFFFFFu, "%s", h_sea_key_name[key], 32.0f, f32(102 + 26 * r), 0.0f,
                                       148.0f, 1.0f);
    const u64 bit = key_bit(key);
    u16 room = 0, bag = 0;
    for (u16 id = 0; id < ST_ROOM_ITEMS; ++id) room = u16(room + (St_GetRoomItemNum(id) && matches(id, CHOICE_SEARCH, bit)));
    // Slots with a nonzero quantity are counted here, so the same id in two slots counts twice.
    for (s32 s = 0; s < ST_ITEM_SLOTS; ++s)
      bag = u16(bag + (St_GetItemNum(s) && matches(St_GetItemId(s), CHOICE_SEARCH, bit)));
    w->room[r] = room;
    w->bag[r] = bag;
  }
}

void sea_draw_num(CatItemScn1Work* w) {
  for (s32 r = 0; r < 11; ++r) {
    S_NumFontPrint(0, 0xFFFFFFFFu, "%2d", s32(w->bag[r]), 213.0f, f32(105 + 26 * r), 148.0f, 0.0f);
    S_NumFontPrint(0, 0xFFFFFFFFu, "%3d", s32(w->room[r]), 170.0f, f32(105 + 26 * r), 148.0f, 0.0f);
  }
}

// Leaves choice, row and top alone, so after a plain confirm state 1 goes on counting for the key
// that was picked.
void close_search(CatItemScn1Work* w) {
  for (s32 r = 0; r < 11; ++r) {
    drop(w->rowFrame[r]);
    drop(w->rowA[r]);
    drop(w->rowB[r]);
    end_text(w->rowText[r]);
  }
  end_text(w->cursor);
  w->state = 1;
}

ProcWord cat_proc(ProcessRecord* self) {
  auto* w = static_cast<CatItemScn1Work*>(self->data);
  switch (w->state) {
    case 0: {
      w->x = 6, w->y = 12;
      const struct {
        s32 anim;
        f32 dx, dy, depth;
      } frames[3] = {{126, 0, 0, 158}, {35, 83, 60, 157}, {34, 132, 60, 157}};
      for (s32 i = 0; i < 3; ++i) {
        w->frame[i] = H_CreateBlbrd(4, frames[i].anim, w->x + frames[i].dx, w->y + frames[i].dy, BLBRD_PLAY_LOOP, frames[i].depth);
        if (w->frame[i]) __startH_BlbrdFadeInDraw(self, w->frame[i], 0);
      }
      SetH_CatItemScn1Sub(self);
      w->state = 1;
      break;
    }
    case 1: {
      u16 list[ITEM_LIST_MAX];
      const u64 mask = GetSeaChoiceH_CatItemScn1(self);
      H_SortItemScreenL(u8(w->choice), mask, list);
      S_NumFontPrint(0, 0xFF000000u, "%3d", H_ItemListLength(list), 105.0f, 71.0f, 148.0f, 0.0f);
      S_NumFontPrint(0, 0xFF000000u, "%3d", s32(H_CatNumBagItem(u8(w->choice), mask)), 150.0f, 71.0f, 148.0f, 0.0f);
      break;
    }
    case 2:
      w->row = 0, w->top = 0;
      for (s32 r = 0; r < 11; ++r) {
        w->rowFrame[r] = H_CreateBlbrd(4, 8, 6, f32(99 + 26 * r), BLBRD_PLAY_LOOP, 149);
        w->rowA[r] = H_CreateBlbrd(4, 35, 161, f32(106 + 26 * r), BLBRD_PLAY_LOOP, 148);
        w->rowB[r] = H_CreateBlbrd(4, 34, 205, f32(106 + 26 * r), BLBRD_PLAY_LOOP, 148);
      }
      sea_draw_sub(self, w);
      sea_draw_num(w);
      w->cursor = startH_ItemScn1CurDraw(self, 4, 99, 148);
      if (ItemCursorWork* c = H_ItemCursorWork(w->cursor)) {
        c->markerWanted = 1;
        c->marker = H_CreateBlbrd(4, 104, c->x, c->y, BLBRD_PLAY_LOOP, c->depth - 1.0f);
      }
      w->state = 3;
      break;
    case 3: {
      const u16 pressed = padinfo[0].pressed, repeat = padinfo[0].repeat;
      if (pressed & (PAD_CIRCLE | PAD_CROSS)) {
        ReqSe(1);
        close_search(w);
      } else if (repeat & PAD_L1) {
        ReqSe(0);
        // The new choice is set before the list closes; neither 17 nor 0 touches the state, so
        // close_search settles it at 1.
        SetChoiceH_CatItemScn1(self, s8(CHOICE_SEARCH - 1));
        close_search(w);
      } else if (repeat & PAD_R1) {
        ReqSe(0);
        SetChoiceH_CatItemScn1(self, 0);
        close_search(w);
      } else if (repeat & PAD_UP) {
        ReqSe(0);
        if (w->row > 0) {
          --w->row;
          H_ItemCursorGlide(w->cursor, 4, f32(99 + 26 * w->row), 5);
        } else if (w->top > 0) {
          --w->top;
          sea_draw_sub(self, w);
        }
      } else if (repeat & PAD_DOWN) {
        ReqSe(0);
        if (w->row < 10) {
          ++w->row;
          H_ItemCursorGlide(w->cursor, 4, f32(99 + 26 * w->row), 5);
        } else if (w->top + 10 < 27) {
          ++w->top;
          sea_draw_sub(self, w);
        }
      }
      sea_draw_num(w);
      // Closing the list above has already dropped the row frames, so the highlight is skipped on
      // that frame.
      if (w->state == 3) {
        for (BlbrdSprite* s : w->rowFrame)
          if (s)
            for (auto& c : s->colour) c.r = c.g = c.b = 255;
        // A triangle wave over 40 frames: v climbs from 0 to 20 and falls again. Blink 0 gives
        // brightness 128, 10 gives 191, 20 gives 255 and 30 gives 191 again.
        const s32 v = w->blink <= 20 ? w->blink : 40 - w->blink;
        const u8 b = u8(v * 127 / 20 + 128);
        if (BlbrdSprite* s = w->rowFrame[w->row])
          for (auto& c : s->colour) c.r = c.g = c.b = b;
        w->blink = s16(w->blink + 1 >= 40 ? 0 : w->blink + 1);
      }
      break;
    }
    // Starts the fades once and moves on to state 5, which has no case and so just idles.
    case 4:
      for (BlbrdSprite* s : w->frame)
        if (s) __startH_BlbrdFadeInDraw(self, s, 1);
      for (BlbrdSprite* s : w->heading)
        if (s) __startH_BlbrdFadeInDraw(self, s, 1);
      w->state = 5;
      break;
    default: break;
  }
  return PROC_CONTINUE;
}

void cat_dell(ProcessRecord* self) {
  auto* w = static_cast<CatItemScn1Work*>(self->data);
  if (!w) return;
  for (auto& s : w->frame) drop(s);
  for (auto& s : w->heading) drop(s);
  for (s32 r = 0; r < 11; ++r) drop(w->rowFrame[r]), drop(w->rowA[r]), drop(w->rowB[r]);
  custom_free(w);
  self->data = nullptr;
}

}  // namespace

ProcessRecord* startH_CatItemScn1(ProcessRecord* parent) {
  auto* w = static_cast<CatItemScn1Work*>(custom_calloc(1, sizeof(CatItemScn1Work), MEM_CATEGORY_GAME, "h_catitem.c", __LINE__));
  if (!w) return nullptr;
  ProcessRecord* p = regProcess__(parent, 2113, "H_CatItemScn1", cat_proc, cat_dell, w);
  // Once registration succeeds the work belongs to the process and cat_dell frees it; on failure
  // it must be freed here.
  if (!p) custom_free(w);
  return p;
}
