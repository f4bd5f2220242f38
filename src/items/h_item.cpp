// The item widgets: the detail panel and its sliding process, the cursor with its sparkles, the
// balloon help and the description window.
#include "items/h_item.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/h_cdvd.h"
#include "core/h_rwwrap.h"
#include "core/memory.h"
#include "engine/core/rwtexture.h"
#include "core/vosttask.h"
#include "engine/plugins/rprandom.h"
#include "engine/ps2/skyrender.h"
#include "platform/text/sjis.h"
#include "state/st_tbl.h"
#include "state/vost_dat.h"
#include "ui2d/h_blbrd.h"
#include "ui2d/s_chrfnt.h"
#include "ui2d/s_numfont.h"

namespace {

constexpr s32 GROUP = 4;
constexpr u32 WHITE = 0xFFFFFFFFu;

// Takes the handle by reference and nulls it, so calling it again is harmless. The existProcess
// test covers a text process that has already ended while its handle was still held.
void end_text(ProcessRecord*& t) {
  if (t && existProcess(t)) killProcess(t);
  t = nullptr;
}
// Nulling the caller's pointer matters: the draw code tests for null to decide whether a mark,
// badge or marker has to be made again.
void drop(BlbrdSprite*& s) {
  H_DestroyBlbrd(s);
  s = nullptr;
}
// Null is accepted because labels, icons and many layout slots are optional; callers place them
// all without testing.
void place(BlbrdSprite* s, f32 x, f32 y) {
  if (s) s->x = x, s->y = y;
}
BlbrdSprite* sprite(s32 anim, f32 x, f32 y, f32 depth) { return H_CreateBlbrd(GROUP, anim, x, y, BLBRD_PLAY_LOOP, depth); }

// ST_NONE is filtered out before the table lookup, so callers treat a null row as "nothing here".
const ItemTblRow* row_of(u16 item) { return item == ST_NONE ? nullptr : GetItemTblPtr(item); }

// The kind layouts read the record the owner gave (a slot's own copy, with its rounds loaded), or the
// table's record when none was given. Every field read lies inside the smallest record of its kind.
const void* detail_of(const ItemPanel* p, const ItemTblRow* row) { return p->detail ? p->detail : row->detail; }

}  // namespace

// The copy through memcpy makes the read independent of the record's type and alignment. A null
// record reads as 0, which lets callers pass slot data unchecked.
u16 H_GetItemDetailU16(const void* detail, u32 offset) {
  if (!detail) return 0;
  u16 v;
  std::memcpy(&v, static_cast<const u8*>(detail) + offset, 2);
  return v;
}

// Counts slots in the half-open range [first, end), not the quantity held in each. ST_NONE gives 0
// even though empty slots would match it.
u16 H_CountSlots(u16 item, s32 first, s32 end) {
  u16 n = 0;
  for (s32 s = first; s < end; ++s) n = u16(n + (St_GetItemId(s) == item && item != ST_NONE));
  return n;
}

// Returns 0 to 10 lit segments. The + 1 keeps at least one segment lit while any points remain: 1
// of 100 gives 0 + 1 = 1, 50 gives 6 and 99 gives 10. Only exactly 0 points empties the gauge, and
// a maximum of 0 counts as full.
s32 H_ItemPanelArmourGauge(u32 a, u32 m) {
  if (m == 0 || a == m) return 10;
  if (a == 0) return 0;
  const u32 n = a * 10 / m + 1;
  // Points above the maximum (a damaged save) fill the gauge, no further.
  return n > 10 ? 10 : s32(n);
}

namespace {

// ---- kind layouts ----

// One element of a layout: a sprite in slot `idx` of the kind sprites; created or placed.
struct Layout {
  // One layout function serves both passes: with create set it makes the sprites and text,
  // otherwise it moves them to the panel's current position. Each sprite needs its own index
  // within a kind, as creating overwrites the slot without destroying what it held. Kind rows use
  // 0 to 13, count_row 20 to 22 and ammo_row 23 to 25, so a gun can combine them.
  ItemPanel* p;
  bool create;
  // A negative anim leaves the slot empty and the placing pass then skips it. After creation anim
  // is ignored, so a changed value does not swap the picture.
  void put(s32 idx, s32 anim, f32 ox, f32 oy) {
    if (idx < 0 || idx >= 30) return;
    if (create) {
      if (anim >= 0) p->kindSprite[idx] = sprite(anim, p->x + ox, p->y + oy, p->depth - 2.0f);
    } else {
      place(p->kindSprite[idx], p->x + ox, p->y + oy);
    }
  }
  // Numbers are printed in both passes, unlike sprites, so they follow the current values. The
  // values sit between the format and the position in the call, so fmt needs exactly one
  // conversion per value.
  template <typename... A>
  void num(const char* fmt, f32 ox, f32 oy, A... v) {
    S_NumFontPrint(0, WHITE, fmt, v..., p->x + ox, p->y + oy, p->depth - 2.0f, 0.0f);
  }
  // There is a single text slot, kindText[0], so a layout can hold one text. Its string is fixed
  // at creation; later passes only move it.
  void text(const char* s, f32 ox, f32 oy) {
    if (create) {
      p->kindText[0] = S_CHRFNT_SjisPrint(nullptr, 0, WHITE, "%s", s, p->x + ox, p->y + oy, 0.0f, p->depth - 2.0f, 1.0f);
    } else if (p->kindText[0] && existProcess(p->kindText[0])) {
      S_CHRFNT_SetXyz(p->kindText[0], p->x + ox, p->y + oy, p->depth - 2.0f);
    }
  }
};

// The home, carried and equipped counts of the item, at the panel's bottom (slots 20-25).
void count_row(Layout& l) {
  // The second number covers all slots, the first five included, so an item in slots 0 to 4
  // appears in both the second and the third count.
  const u16 item = l.p->item;
  l.put(20, 35, 165, 62);
  l.put(21, 34, 193, 62);
  l.put(22, 31, 219, 60);
  l.num("%2d", 176, 61, s32(St_GetRoomItemNum(item)));
  l.num("%2d", 204, 61, s32(H_CountSlots(item, 0, ST_ITEM_SLOTS)));
  l.num("%d", 223, 61, s32(H_CountSlots(item, 0, 5)));
}

// The rounds of ammunition type t at home and in the bag (slots 23-26). A type outside the eight of
// the icons (a damaged save) shows no icon but is still counted.
void ammo_row(Layout& l, u16 type) {
  l.put(23, type < 8 ? 37 + type : -1, 15, 58);
  l.put(24, 35, 86, 62);
  l.put(25, 34, 123, 62);
  s32 room = 0, bag = 0;
  // Several items may share one ammunition type, so the whole table is walked and the stock of
  // every match is added. The type comes from the table here, but from the slot's own data in the
  // bag loop below.
  for (u16 id = 0; id < ST_ROOM_ITEMS; ++id) {
    const ItemTblRow* r = GetItemTblPtr(id);
    if (r && r->cls == ITEM_CLASS_AMMO && r->detail && H_GetItemDetailU16(r->detail, TAMA_OFS_TYPE) == type)
      room += St_GetRoomItemNum(id);
  }
  // Adds the quantity in each slot, where count_row counts slots. Slots before ST_BAG_FIRST are
  // left out.
  for (s32 s = ST_BAG_FIRST; s < ST_ITEM_SLOTS; ++s) {
    const ItemTblRow* r = row_of(St_GetItemId(s));
    if (r && r->cls == ITEM_CLASS_AMMO && H_GetItemDetailU16(St_GetItemData(s), TAMA_OFS_TYPE) == type)
      bag += St_GetItemNum(s);
  }
  l.num("%3d", 97, 61, room);
  l.num("%3d", 134, 61, bag);
}

// Attack, range and AP cost of a weapon record (slots 1-3); the offsets differ by kind.
void weapon_rows(Layout& l, u16 attack, u16 range, u16 ap) {
  // Three values are passed in already read, because guns and blades keep them at different
  // offsets.
  l.put(0, 23, 217, 2);
  l.put(1, 24, 169, 18);
  l.put(2, 25, 169, 32);
  l.put(3, 26, 169, 46);
  l.num("%3d", 209, 18, s32(attack));
  l.num("%d", 225, 32, s32(range));
  l.num("%3d", 209, 46, s32(ap));
}

// The loaded rounds come from the record chosen by detail_of, so they are those of a particular
// gun only when the owner supplied its slot copy in detail.
void layout_gun(Layout& l, const void* d) {
  l.num("%2d/%2d", 169, 4, s32(H_GetItemDetailU16(d, GUN_OFS_TAMA_NOW)), s32(H_GetItemDetailU16(d, GUN_OFS_TAMA_MAX)));
  weapon_rows(l, H_GetItemDetailU16(d, offsetof(gun_data_fmt, attack)), H_GetItemDetailU16(d, offsetof(gun_data_fmt, range)),
              H_GetItemDetailU16(d, offsetof(gun_data_fmt, apCost)));
  ammo_row(l, H_GetItemDetailU16(d, GUN_OFS_TAMA_TYPE));
  count_row(l);
}
// Shared by swords and bombs, which are both read at the sword_data_fmt offsets. The fixed text in
// top stands where a gun shows its rounds.
void layout_blade(Layout& l, const void* d, const char* top) {
  S_NumFontPrintText(0, WHITE, top, l.p->x + 169, l.p->y + 4, l.p->depth - 2.0f, 0.0f);
  weapon_rows(l, H_GetItemDetailU16(d, offsetof(sword_data_fmt, attack)),
              H_GetItemDetailU16(d, offsetof(sword_data_fmt, range)), H_GetItemDetailU16(d, offsetof(sword_data_fmt, apCost)));
  count_row(l);
}
void layout_ware(Layout& l, const void* d) {
  const u16 max = H_GetItemDetailU16(d, WARE_OFS_MAX), now = H_GetItemDetailU16(d, WARE_OFS_POINT);
  l.put(0, 27, 169, 4);
  const s32 n = H_ItemPanelArmourGauge(now, max);
  for (s32 i = 0; i < 10; ++i) {
    // The gauge is made once; a later change of points does not add segments.
    if (l.create && i >= n) break;
    // Segments are 6 apart, from x offset 172 to 226. The placing pass visits all ten; those never
    // created are null and are skipped.
    l.put(4 + i, 32, f32(172 + 6 * i), 19);
  }
  l.num("%4d", 166, 31, s32(now));
  l.put(1, 88, 197, 30);
  l.num("%4d", 201, 31, s32(max));
  l.put(2, 28, 169, 46);
  l.num("%2d%%", 209, 46, s32(H_GetItemDetailU16(d, WARE_OFS_RATE)));
  count_row(l);
}
void layout_item(Layout& l, const void* d) {
  item_data_fmt r{};
  std::memcpy(&r, d, sizeof r);
  l.text(ItemEffectText(r.text), 169, 5);
  const u16 c = r.effect;
  // Effects 1 to 3 and 27 to 54 use sprite 29, and 4 to 10 use sprite 30. Others, such as 11, get
  // -1, which suppresses the amount as well as the label.
  const s32 label = (c >= 1 && c <= 3) || (c >= 27 && c <= 54) ? 29 : c >= 4 && c <= 10 ? 30 : -1;
  if (label >= 0) {
    l.put(0, label, 169, 44);
    l.num("%3d", 209, 44, s32(r.amount));
  }
  count_row(l);
}
// The quantity comes from the panel, not the record, and is shown as at most 50: a panel holding
// 60 prints 50/50.
void layout_tama(Layout& l, const void* d) {
  const u16 q = l.p->quantity;
  if (q >= 50)
    S_NumFontPrintText(0, WHITE, "50/50", l.p->x + 169, l.p->y + 33, l.p->depth - 2.0f, 0.0f);
  else
    l.num("%2d/50", 169, 33, s32(q));
  l.put(0, 23, 215, 33);
  ammo_row(l, H_GetItemDetailU16(d, TAMA_OFS_TYPE));
}
void layout_acce(Layout& l, const void* d) {
  acce_data_fmt r{};
  // Copies only the fields before screen; the rest of r stays zero, so nothing from screen onwards
  // may be used here.
  std::memcpy(&r, d, offsetof(acce_data_fmt, screen));
  l.text(ItemEffectText(r.text), 169, 5);
  // Codes 0 to 6 select sprites 81 to 87. A larger code leaves slot 0 empty, but the amount is
  // still printed.
  l.put(0, r.paramCode <= 6 ? 81 + r.paramCode : -1, 169, 44);
  // The sign is part of the format, so a negative amount is negated first: -5 prints as "- 5".
  // Zero takes the plus form.
  if (r.amount < 0)
    l.num("-%2d", 209, 44, -s32(r.amount));
  else
    l.num("+%2d", 209, 44, s32(r.amount));
  count_row(l);
}

// Must be given the same item and record kind in the placing pass as in the creating pass, since
// the slot numbers mean different things in each layout. An unknown row, record or kind does
// nothing.
void kind_layout(ItemPanel* p, bool create) {
  const ItemTblRow* row = row_of(p->item);
  if (!row) return;
  const void* d = detail_of(p, row);
  if (!d) return;
  Layout l{p, create};
  switch (row->kind) {
    case ITEM_KIND_GUN: layout_gun(l, d); break;
    case ITEM_KIND_SWORD: layout_blade(l, d, "--/--"); break;
    case ITEM_KIND_BOMB: layout_blade(l, d, " 1/ 1"); break;
    case ITEM_KIND_ARMOUR: layout_ware(l, d); break;
    case ITEM_KIND_ITEM: layout_item(l, d); break;
    case ITEM_KIND_AMMO: layout_tama(l, d); break;
    case ITEM_KIND_ACCESSORY: layout_acce(l, d); break;
    default: break;
  }
}

}  // namespace

// Clears everything, so it has to come before the owner sets position, depth, emptyKind or detail.
// It is also what gives the event picture fields their first null values, which H_ItemPanelCreate
// leaves alone.
void H_InitItemPanel(ItemPanel* p) {
  std::memset(p, 0, sizeof *p);
  p->item = ST_NONE;
  p->pictureEntry = -1;
}

// The owner sets x, y, depth, emptyKind and detail beforehand. Old sprite and text pointers are
// nulled, not destroyed, so a panel in use must go through H_ItemPanelDestroy first.
void H_ItemPanelCreate(ItemPanel* p, u16 item, u16 quantity) {
  for (auto& t : p->kindText) t = nullptr;
  for (auto& s : p->kindSprite) s = nullptr;
  p->pictureSprite = nullptr;
  p->badgeSprite = nullptr;
  p->mark = nullptr;
  p->state = 0;
  p->pictureStep = 0;
  p->pictureEntry = -1;
  p->frame = sprite(p->emptyKind ? 167 : 61, p->x, p->y, p->depth);
  p->item = item;
  p->quantity = quantity;
  // Maps emptyKind 1 to 5 to a label sprite. The order is not straight: 2 gives sprite 2 while 3
  // gives sprite 1. Zero or anything above 5 gives no label.
  static const s32 labels[6] = {-1, 0, 2, 1, 3, 4};
  p->label = p->emptyKind >= 1 && p->emptyKind <= 5 ? sprite(labels[p->emptyKind], p->x + 1, p->y + 1, p->depth - 2.0f) : nullptr;
  const ItemTblRow* row = row_of(item);
  // Eighteen icons follow sprite 147, so icon 17 is sprite 164; a larger number shows none.
  p->icon = row && row->icon < 18 ? sprite(147 + row->icon, p->x + 19, p->y + 6, p->depth - 2.0f) : nullptr;
  p->name = S_CHRFNT_SjisPrint(nullptr, 0, WHITE, "%s", GetItemName(item), p->x + 36, p->y + 3, 0.0f, p->depth - 2.0f, 1.0f);
  if (row) kind_layout(p, true);
}

// Called once per frame by the owner. It moves the parts to the panel's position and advances the
// picture load a step at a time, so a slow read never blocks the screen. After destruction the
// state 0xFFFF makes it return at once.
void H_ItemPanelDraw(ItemPanel* p) {
  if (p->state == 0xFFFF) return;
  _rwSkySetRenderState(rwRENDERSTATEZTESTENABLE, reinterpret_cast<void*>(1));
  _rwSkySetRenderState(rwRENDERSTATESHADEMODE, reinterpret_cast<void*>(2));
  _rwSkySetRenderState(rwRENDERSTATEZWRITEENABLE, reinterpret_cast<void*>(1));
  _rwSkySetRenderState(rwRENDERSTATESRCBLEND, reinterpret_cast<void*>(5));
  _rwSkySetRenderState(rwRENDERSTATEDESTBLEND, reinterpret_cast<void*>(6));
  _rwSkySetRenderState(rwRENDERSTATETEXTUREFILTER, reinterpret_cast<void*>(2));
  _rwSkySetRenderState(rwRENDERSTATEVERTEXALPHAENABLE, reinterpret_cast<void*>(1));
  if (p->frame) p->frame->depth = p->depth;
  // The first draw only advances the state. The creating pass has already placed the parts and
  // printed the numbers, and pnl2_proc creates and draws in the same run, so a layout here would
  // print them twice.
  if (p->state == 0) {
    p->state = 1;
  } else if (p->state == 1) {
    // The mark exists only while the flag is set: made on the first draw that sees it, moved on
    // later ones, dropped when it clears. The badge below works the same way.
    if (p->markFlag) {
      if (!p->mark) p->mark = sprite(171, p->x - 6, p->y + 16, p->depth - 5.0f);
      place(p->mark, p->x - 6, p->y + 16);
    } else {
      drop(p->mark);
    }
    place(p->frame, p->x, p->y);
    place(p->label, p->x + 1, p->y + 1);
    place(p->icon, p->x + 19, p->y + 6);
    if (p->name && existProcess(p->name)) S_CHRFNT_SetXyz(p->name, p->x + 36, p->y + 3, p->depth - 2.0f);
    if (p->badge) {
      if (!p->badgeSprite) p->badgeSprite = sprite(166, p->x, p->y, p->depth - 3.0f);
      place(p->badgeSprite, p->x, p->y);
      S_NumFontPrint(0, WHITE, "%02d", s32(p->badge), p->x + 1, p->y + 3, p->depth - 4.0f, 0.0f);
    } else {
      drop(p->badgeSprite);
    }
    if (row_of(p->item)) kind_layout(p, false);
  }
  // Picture steps: 0 requests, 1 waits for a texture, 2 shows it. The tests follow one another
  // without else, so a picture that is ready at once passes through all three in one call.
  if (p->pictureStep == 0) {
    p->pictureEntry = H_ItemPanelTexEntry(p->item, p->emptyKind);
    H_AcquireItemPanelTexture(p->pictureEntry);
    // An event item's picture is not in the cache (it has 402 entries, for ids up to 400): the panel
    // reads the event item picture itself.
    if (p->pictureEntry < 0 && p->item >= ITEM_EVENT_FIRST && p->item < ITEM_TBL_ROWS) {
      char path[32];
      // The file number counts from ITEM_EVENT_FIRST in two digits: the eighth event item, offset
      // 7, reads EVI007.TMX.
      std::snprintf(path, sizeof path, "BLBRD/EVITEM/EVI0%02d.TMX", p->item - ITEM_EVENT_FIRST);
      p->evDisc = H_ReqCDvdRead(path, 0);
    }
    // From here on H_ItemPanelDestroy owes a release for this entry.
    p->pictureStep = 1;
  }
  if (p->pictureStep == 1) {
    if (p->pictureEntry >= 0) {
      p->picture = H_GetItemPanelTexture(p->pictureEntry);
    } else if (p->evDisc && !p->evRead) {
      // The plain disc read goes first because its result tells whether the file is missing. Only
      // after it succeeds is the texture read started, to be polled on later draws.
      if (!H_ReqCdvdReadSync(p->evDisc)) return;
      // Both event handles are now null, so later draws stop at the picture test below and the
      // panel carries on without one.
      if (p->evDisc->missing) {
        H_CDvdFree(p->evDisc);
        p->evDisc = nullptr;
        return;
      }
      char path[32];
      std::snprintf(path, sizeof path, "BLBRD/EVITEM/EVI0%02d.TMX", p->item - ITEM_EVENT_FIRST);
      p->evRead = __H_ReqRwWrapRead(0, path);
      return;
    } else if (p->evRead) {
      s32 done = 0;
      p->evTexture = static_cast<RwTexture*>(__H_SyncRwWrap(p->evRead, &done, nullptr));
      // Until the texture read is done both handles stay set, so that destroying the panel
      // meanwhile can pass them on together.
      if (!done) return;
      p->evRead = nullptr;
      H_CDvdFree(p->evDisc);
      p->evDisc = nullptr;
      // picture is only a view: here of evTexture, which the panel owns and destroys, otherwise of
      // a cache texture, which it merely releases.
      p->picture = p->evTexture;
    }
    if (!p->picture) return;
    p->pictureStep = 2;
  }
  if (p->pictureStep == 2) {
    if (!p->pictureSprite) {
      // The event item pictures are square: shown at the panel picture's height.
      const bool ev = p->pictureEntry < 0;
      p->pictureSprite = H_CreateBlbrdTex(p->picture, p->x + 16, p->y + 8, ev ? 64 : 256, 64, 0, p->depth - 1.0f);
    }
    place(p->pictureSprite, p->x + 16, p->y + 8);
  }
}

// The picture sprite is dropped before its texture is released or destroyed, since it draws from
// it. Texts are ended here explicitly because they were created with no parent process.
void H_ItemPanelDestroy(ItemPanel* p) {
  drop(p->frame);
  drop(p->label);
  drop(p->icon);
  p->state = 0xFFFF;
  for (auto& t : p->kindText) end_text(t);
  for (auto& s : p->kindSprite) drop(s);
  drop(p->mark);
  drop(p->badgeSprite);
  drop(p->pictureSprite);
  // Step 0 means nothing was acquired yet, so releasing would unbalance the cache. Resetting the
  // step afterwards stops a second call from releasing again.
  if (p->pictureStep >= 1) H_ReleaseItemPanelTexture(p->pictureEntry);
  // The panel's own event item picture: destroyed, or its read handed to the cache to finish.
  H_ItemPanelTextureAbandon(p->evDisc, p->evRead);
  p->evDisc = nullptr;
  p->evRead = nullptr;
  if (p->evTexture) RwTextureDestroy(p->evTexture);
  p->evTexture = nullptr;
  p->pictureStep = 0;
  p->pictureEntry = -1;
  end_text(p->name);
}

// ---- the panel process ----

namespace {

// States: 0 not yet created, 2 waiting or moving, 1 at rest. Creation goes on to 2 rather than 1,
// so a target set before the first run is still travelled to.
ProcWord pnl2_proc(ProcessRecord* self) {
  auto* w = static_cast<ItemPnl2Work*>(self->data);
  ItemPanel* p = &w->panel;
  if (w->state == 0) {
    p->x = w->curX, p->y = w->curY;
    H_ItemPanelCreate(p, p->item, p->quantity);
    w->state = 2;
  } else if (w->state == 2) {
    // A delay of 3 holds the panel still for three runs; speed does not build up meanwhile.
    if (w->delay > 0) {
      --w->delay;
    } else {
      w->speed += 1.5f;
      // Moves one axis by the current speed and lands exactly on the target, which the equality
      // test below relies on. With 1.5 added per run, a move from 0 to 10 passes 1.5, 4.5 and 9,
      // then stops at 10. Both axes use the same speed, so the shorter one arrives first.
      auto step = [&](f32& cur, f32 target) {
        if (cur < target) cur = cur + w->speed >= target ? target : cur + w->speed;
        else if (cur > target) cur = cur - w->speed <= target ? target : cur - w->speed;
      };
      step(w->curX, w->targetX);
      step(w->curY, w->targetY);
      p->x = w->curX, p->y = w->curY;
      if (w->curX == w->targetX && w->curY == w->targetY) w->state = 1;
    }
  }
  H_ItemPanelDraw(p);
  return PROC_CONTINUE;
}

void pnl2_dell(ProcessRecord* self) {
  auto* w = static_cast<ItemPnl2Work*>(self->data);
  if (!w) return;
  // In state 0 the panel is still a copy of the template, and its pointers may belong to the
  // template's owner, so they must not be destroyed.
  if (w->state != 0) H_ItemPanelDestroy(&w->panel);
  custom_free(w);
  self->data = nullptr;
}

}  // namespace

ProcessRecord* startH_ItmPnl2Proc(ProcessRecord* parent, f32 x, f32 y, const ItemPanel* templ) {
  auto* w = static_cast<ItemPnl2Work*>(custom_calloc(1, sizeof(ItemPnl2Work), MEM_CATEGORY_GAME, "h_item.c", __LINE__));
  if (!w) return nullptr;
  ProcessRecord* p = regProcess__(parent, 2113, "H_ItemPnlDraw2", pnl2_proc, pnl2_dell, w);
  if (!p) {
    custom_free(w);
    return nullptr;
  }
  // A shallow copy: detail still points at the caller's record, which has to outlive this process.
  // The badge is cleared, so the moving copy shows none.
  w->panel = *templ;
  w->panel.badge = 0;
  w->curX = w->targetX = w->startX = x;
  w->curY = w->targetY = w->startY = y;
  w->speed = 0;
  return p;
}

// Returns null once the process has ended, so a caller may keep an old handle and ask again.
ItemPnl2Work* H_GetItemPnlPtrItmPnlDraw2(ProcessRecord* p) {
  return p && existProcess(p) ? static_cast<ItemPnl2Work*>(p->data) : nullptr;
}

void H_ItmPnl2Move(ProcessRecord* p, f32 x, f32 y, s16 delay) {
  ItemPnl2Work* w = H_GetItemPnlPtrItmPnlDraw2(p);
  if (!w) return;
  w->targetX = x, w->targetY = y;
  // A move given during another one starts from wherever the panel is now, with its speed back at
  // 0.
  w->startX = w->curX, w->startY = w->curY;
  w->delay = delay;
  w->speed = 0;
  // State 0 is kept, otherwise the panel would never be created.
  if (w->state != 0) w->state = 2;
}

s32 H_ItmPnl2Rest(ProcessRecord* p) {
  ItemPnl2Work* w = H_GetItemPnlPtrItmPnlDraw2(p);
  // An ended process counts as at rest, so a caller waiting for the move does not wait forever.
  if (!w) return 1;
  if (w->state == 0) return w->curX == w->targetX && w->curY == w->targetY;
  return w->state == 1;
}

// ---- cursor and sparkles ----

namespace {

void alpha4(BlbrdSprite* s, u8 a) {
  if (!s) return;
  for (auto& c : s->fade) c.a = a;
}

// Each sparkle goes through create, fade and fall, then destroy, one step per run. The slots are a
// fixed pool refilled by startH_ItmScn1CurSubDraw, which adds nothing until the first run here has
// set state 1.
ProcWord spark_proc(ProcessRecord* self) {
  auto* w = static_cast<ItemCursorSparkWork*>(self->data);
  if (w->state == 0) {
    for (ItemCursorSpark& s : w->spark) s.active = 0, s.sprite = nullptr;
    w->state = 1;
    return PROC_CONTINUE;
  }
  for (ItemCursorSpark& s : w->spark) {
    if (!s.active) continue;
    switch (s.step) {
      case 0:
        s.sprite = sprite(105, s.x, s.y, s.depth);
        s.step = 1;
        break;
      case 1:
        if (s.sprite) {
          // Alpha is clamped because it is unsigned and would wrap. The sparkle ends once one more
          // step would reach zero: alpha 10 with fade 8 leaves 2, which is below 9, so the next
          // run drops it.
          for (auto& c : s.sprite->fade) c.a = c.a > s.fade ? u8(c.a - s.fade) : 0;
          if (s.sprite->fade[0].a < s.fade + 1) s.step = 2;
          s.y += s.fall;
          s.sprite->y = s.y;
        } else {
          s.step = 2;
        }
        break;
      default:
        drop(s.sprite);
        s.active = 0;
        break;
    }
  }
  return PROC_CONTINUE;
}

void spark_dell(ProcessRecord* self) {
  auto* w = static_cast<ItemCursorSparkWork*>(self->data);
  if (!w) return;
  for (ItemCursorSpark& s : w->spark) drop(s.sprite);
  custom_free(w);
  self->data = nullptr;
}

// Modes: 0 sets up, 1 rests, 2 glides, 3 begins a fade, 4 fades and 5 is faded out. Modes 1 and 5
// do nothing in the switch.
ProcWord cursor_proc(ProcessRecord* self) {
  auto* w = static_cast<ItemCursorWork*>(self->data);
  ++w->frames;
  switch (w->mode) {
    case 0:
      w->sparkles = startH_ItmScn1CurSubDraw2(self);
      w->cursor = sprite(6, w->x, w->y, w->depth);
      w->mode = 1;
      break;
    case 2: {
      // A glide of no frames (not set up by the screens) ends where it is asked to.
      if (w->length == 0) w->left = 0, w->length = 1;
      if (w->left > 0) --w->left;
      // left counts down before use, so a glide of 4 frames gives 0.25, 0.5, 0.75 and 1, and the
      // last one is the target.
      const f32 k = f32(w->length - w->left) / f32(w->length);
      w->x = w->startX + (w->targetX - w->startX) * k;
      w->y = w->startY + (w->targetY - w->startY) * k;
      place(w->cursor, w->x, w->y);
      place(w->marker, w->x, w->y);
      // A glide that changes x loses the marker at once; a purely vertical one carries it along.
      if (w->targetX != w->startX) drop(w->marker);
      if (w->left == 0) {
        if (w->markerWanted && !w->marker) w->marker = sprite(104, w->x, w->y, w->depth - 1.0f);
        drop(w->cursor);
        // The cursor gets a new sprite on arrival, so alpha lowered on the old one by a fade is
        // not carried over.
        w->cursor = sprite(6, w->x, w->y, w->depth);
        w->mode = 1;
      }
      break;
    }
    case 3:
      w->left = 30;
      w->mode = 4;
      break;
    case 4:
      if (w->left > 0) --w->left;
      // Linear over 30 runs: with 15 left, alpha is 15 * 255 / 30 = 127.
      alpha4(w->cursor, u8(w->left * 255 / 30));
      alpha4(w->marker, u8(w->left * 255 / 30));
      if (w->left == 0) w->mode = 5;
      break;
    default: break;
  }
  // One sparkle every second run, and none once a fade has begun.
  if (w->mode <= 2 && (w->frames & 1)) startH_ItmScn1CurSubDraw(w->sparkles, w->x, w->y, w->depth - 1.0f);
  return PROC_CONTINUE;
}

void cursor_dell(ProcessRecord* self) {
  auto* w = static_cast<ItemCursorWork*>(self->data);
  if (!w) return;
  drop(w->cursor);
  drop(w->marker);
  custom_free(w);
  self->data = nullptr;
}

}  // namespace

ProcessRecord* startH_ItmScn1CurSubDraw2(ProcessRecord* parent) {
  auto* w = static_cast<ItemCursorSparkWork*>(
      custom_calloc(1, sizeof(ItemCursorSparkWork), MEM_CATEGORY_GAME, "h_item.c", __LINE__));
  if (!w) return nullptr;
  ProcessRecord* p = regProcess__(parent, 2113, "H_ItemScn1CurSubDraw", spark_proc, spark_dell, w);
  if (!p) custom_free(w);
  return p;
}

// Takes the first free slot; when all are active the request is simply dropped.
void startH_ItmScn1CurSubDraw(ProcessRecord* sparkles, f32 x, f32 y, f32 depth) {
  if (!sparkles || !existProcess(sparkles)) return;
  auto* w = static_cast<ItemCursorSparkWork*>(sparkles->data);
  if (!w || w->state == 0) return;
  for (ItemCursorSpark& s : w->spark) {
    if (s.active) continue;
    // The start points form a peak: x runs from 8 to 23 past the cursor, while the extra y is 0 at
    // r = 0, 8 at r = 8 and 1 at r = 15. Fall is 1 or 2 per run and fade 2 to 8.
    const s32 r = s32(RpRandom() & 15);
    s.x = x + 8 + f32(r);
    s.y = y + 12 + f32(8 - std::abs(r - 8));
    s.fall = f32((RpRandom() & 1) + 1);
    s.fade = u8(RpRandom() % 7 + 2);
    s.depth = depth;
    s.step = 0;
    s.sprite = nullptr;
    s.active = 1;
    return;
  }
}

ProcessRecord* startH_ItemScn1CurDraw(ProcessRecord* parent, f32 x, f32 y, f32 depth) {
  auto* w = static_cast<ItemCursorWork*>(custom_calloc(1, sizeof(ItemCursorWork), MEM_CATEGORY_GAME, "h_item.c", __LINE__));
  if (!w) return nullptr;
  w->x = x, w->y = y, w->depth = depth;
  ProcessRecord* p = regProcess__(parent, 2113, "H_ItemScn1CurDraw", cursor_proc, cursor_dell, w);
  if (!p) custom_free(w);
  return p;
}

ItemCursorWork* H_ItemCursorWork(ProcessRecord* cursor) {
  return cursor && existProcess(cursor) ? static_cast<ItemCursorWork*>(cursor->data) : nullptr;
}

// Starts from the present position, even in mid-glide, and setting mode 2 also cancels a fade. The
// cursor process should have run once before, because only mode 0 starts the sparkles.
void H_ItemCursorGlide(ProcessRecord* cursor, f32 x, f32 y, u16 frames) {
  ItemCursorWork* w = H_ItemCursorWork(cursor);
  if (!w) return;
  w->targetX = x, w->targetY = y;
  w->startX = w->x, w->startY = w->y;
  w->left = w->length = frames;
  w->mode = 2;
}

// ---- balloon help ----

const char* const h_baloon_msg[BALOON_MESSAGES] = {
    "交換"_sj, "禁止"_sj,   "使う"_sj,   "調合"_sj,     "リロード"_sj, "使用不可"_sj, "飲む"_sj, "飲む！"_sj,
    "食べる"_sj, "食べる！"_sj, "なめる"_sj, "充電"_sj, "治療"_sj,     "使用"_sj,     "自室収納"_sj, "置く"_sj,
};
// Indexed like h_baloon_msg, so both tables must keep the same order: entry 0 shows 30, entry 3
// shows 10.
const s32 h_baloon_ap[BALOON_MESSAGES] = {30, 0, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 30, 0};

namespace {

ProcWord baloon_proc(ProcessRecord* self) {
  auto* w = static_cast<BaloonMsg1Work*>(self->data);
  // An index outside the tables falls back to entry 1.
  const u32 msg = w->message < BALOON_MESSAGES ? w->message : 1;
  if (w->state == 0) {
    w->alpha = 0;
    // The balloon's shape is chosen once here, while the AP figure below repeats the St_GetExist
    // test on every run.
    w->balloon = sprite(St_GetExist(0) ? 95 : 94, w->x, w->y, w->depth);
    alpha4(w->balloon, 0);
    w->text = S_CHRFNT_SjisPrint(self, 0, 0x00FFFFFFu, "%s", h_baloon_msg[msg], w->x + 51, w->y + 6, 0.0f, w->depth - 1.0f, 1.0f);
    w->state = 1;
  } else if (w->state == 1) {
    // Steps of 15 reach 255 in exactly 17 runs; balloon, text and number share this alpha.
    if (w->alpha != 255) w->alpha = u8(w->alpha + 15 > 255 ? 255 : w->alpha + 15);
    alpha4(w->balloon, w->alpha);
    if (w->text && existProcess(w->text)) S_CHRFNT_SetRgba(w->text, 0, 0, 0, w->alpha);
    if (St_GetExist(0))
      S_NumFontPrint(0, u32(w->alpha) * 0x1000000u, "AP%2d", h_baloon_ap[msg], w->x + 119, w->y + 10, w->depth - 1.0f, 0.0f);
  }
  return PROC_CONTINUE;
}

void baloon_dell(ProcessRecord* self) {
  auto* w = static_cast<BaloonMsg1Work*>(self->data);
  if (!w) return;
  drop(w->balloon);
  drop(w->second);
  custom_free(w);
  self->data = nullptr;
}

}  // namespace

ProcessRecord* startH_BaloonMsg1Draw(ProcessRecord* parent, f32 x, f32 y, f32 depth, u32 message) {
  auto* w = static_cast<BaloonMsg1Work*>(custom_calloc(1, sizeof(BaloonMsg1Work), MEM_CATEGORY_GAME, "h_item.c", __LINE__));
  if (!w) return nullptr;
  w->x = x, w->y = y, w->depth = depth, w->message = message;
  ProcessRecord* p = regProcess__(parent, 2113, "H_BaloonMsg1Draw", baloon_proc, baloon_dell, w);
  if (!p) custom_free(w);
  return p;
}

// ---- description window ----

namespace {
constexpr s32 ALCHEMY_SCAN_MAX = 999;
// Recipes with this result are skipped before counting, so they take no row in the window.
constexpr u16 ITEM_NOT_LISTED = 376;
}  // namespace

// Returns the number of recipes using the item, whatever which is, and fills the outputs for the
// one at index which. The window calls it first with -1 and null outputs to count, then once per
// row. When partner is given, result must be too.
s32 H_ItemSetumeiRecipes(u16 item, s32 which, u16* partner, u16* result, u32* hint) {
  if (item == ST_NONE) return 0;
  s32 n = 0;
  for (s32 i = 0; i < ALCHEMY_SCAN_MAX && i <= ALCHEMY_RECIPES; ++i) {
    const AlchemyRow& r = Alchemy_Tbl[i];
    if (r.first == ST_NONE) break;
    if (r.result == ITEM_NOT_LISTED) continue;
    // Both ingredients are tested, so a recipe combining the item with itself counts twice.
    for (s32 side = 0; side < 2; ++side) {
      if ((side == 0 ? r.first : r.second) != item) continue;
      // The result is asked of _H_AnsAlchemy rather than taken from the row, since that call also
      // fills hint.
      if (n == which && partner) {
        *partner = side == 0 ? r.second : r.first;
        *result = _H_AnsAlchemy(r.first, r.second, hint);
      }
      ++n;
    }
  }
  return n;
}

namespace {

// State 0 builds the window, 1 prints the counts each run and 2 ends the process.
// H_ItemSetumeiShow returns it to 0 for another item, which is why the build first drops whatever
// the last one left.
ProcWord setumei_proc(ProcessRecord* self) {
  auto* w = static_cast<ItemSetumeiWork*>(self->data);
  const f32 d = w->depth;
  if (w->state == 2) return PROC_END;
  if (w->state == 0) {
    for (auto& s : w->sprite) drop(s);
    end_text(w->text);
    for (auto& t : w->partnerName) end_text(t);
    for (auto& t : w->resultName) end_text(t);
    // The x handed in only picks a side: 100 or less puts the window at 239, anything greater at
    // 5.
    w->x = w->x <= 100 ? 239 : 5;
    w->y = 3;
    const f32 x = w->x, y = w->y;
    const s32 all = H_ItemSetumeiRecipes(w->item, -1, nullptr, nullptr, nullptr);
    w->recipes = s16(all);
    w->sprite[0] = sprite(11, x, y, d - 1);
    if (w->item != ST_NONE)
      w->text = S_CHRFNT_SjisPrint(self, 0, WHITE, "%s", GetItemSetumei(w->item), x + 26, y + 16, 0.0f, d - 10, 1.0f);
    for (s32 k = 0; k < 7; ++k) {
      const f32 ry = y + 76 + 42 * k;
      // Each row has ten sprite slots after the window's own: row 0 starts at 1 and row 6 at 61.
      // The row's back is first, then the partner's icon and the result's.
      BlbrdSprite** slot = &w->sprite[1 + 10 * k];
      slot[0] = sprite(93, x, ry, d - 2 - 3 * k);
      // All seven row backs are drawn, but rows past the last recipe stay blank.
      if (k >= all) continue;
      u32 hint = 0;
      H_ItemSetumeiRecipes(w->item, k, &w->partner[k], &w->result[k], &hint);
      const u16 ids[2] = {w->partner[k], w->result[k]};
      for (s32 j = 0; j < 2; ++j) {
        const ItemTblRow* r = row_of(ids[j]);
        const f32 iy = y + (j ? 110 : 92) + 42 * k;
        if (r && r->icon < 18) slot[1 + j] = sprite(147 + r->icon, x + 21, iy, j ? d - 24 : d - 3 - 3 * k);
        // Only the result's name changes colour when the recipe returned a hint; the partner's
        // stays white.
        const u32 colour = j && hint ? 0xFF40A8D8u : WHITE;
        ProcessRecord*& name = j ? w->resultName[k] : w->partnerName[k];
        name = S_CHRFNT_SjisPrint(self, 0, colour, "%s", GetItemName(ids[j]), x + 39, iy - 1, 0.0f, d - 24, 1.0f);
        // Counts are taken once at build time, partner in 0 to 2 and result in 3 to 5. A change in
        // stock shows only after the window is rebuilt.
        w->counts[k][3 * j + 0] = s16(St_GetRoomItemNum(ids[j]));
        w->counts[k][3 * j + 1] = s16(H_CountSlots(ids[j], 0, ST_ITEM_SLOTS));
        w->counts[k][3 * j + 2] = s16(H_CountSlots(ids[j], 0, 5));
      }
    }
    w->state = 1;
    return PROC_CONTINUE;
  }
  // recipes holds the full count and may exceed the seven rows that were filled.
  const s32 shown = w->recipes < 7 ? w->recipes : 7;
  for (s32 k = 0; k < shown; ++k)
    for (s32 j = 0; j < 2; ++j) {
      const f32 ny = w->y + (j ? 113 : 95) + 42 * k;
      S_NumFontPrint(0, WHITE, "%2d", s32(w->counts[k][3 * j]), w->x + 177, ny, d - 24, 0.0f);
      S_NumFontPrint(0, WHITE, "%2d", s32(w->counts[k][3 * j + 1]), w->x + 205, ny, d - 24, 0.0f);
      S_NumFontPrint(0, WHITE, "%1d", s32(w->counts[k][3 * j + 2]), w->x + 224, ny, d - 24, 0.0f);
    }
  return PROC_CONTINUE;
}

void setumei_dell(ProcessRecord* self) {
  auto* w = static_cast<ItemSetumeiWork*>(self->data);
  if (!w) return;
  for (auto& s : w->sprite) drop(s);
  custom_free(w);
  self->data = nullptr;
}

}  // namespace

ProcessRecord* startH_ItemSetumeiDraw(ProcessRecord* parent, f32 x, f32 y, f32 depth, u16 item) {
  auto* w = static_cast<ItemSetumeiWork*>(custom_calloc(1, sizeof(ItemSetumeiWork), MEM_CATEGORY_GAME, "h_item.c", __LINE__));
  if (!w) return nullptr;
  w->x = x, w->y = y, w->depth = depth, w->item = item;
  ProcessRecord* p = regProcess__(parent, 2113, "H_SetumeiDraw", setumei_proc, setumei_dell, w);
  if (!p) custom_free(w);
  return p;
}

// Only stores the request; the rebuild happens on the window's next run, even when the item is the
// same.
void H_ItemSetumeiShow(ProcessRecord* window, f32 x, f32 y, u16 item) {
  if (!window || !existProcess(window)) return;
  auto* w = static_cast<ItemSetumeiWork*>(window->data);
  w->x = x, w->y = y, w->item = item;
  w->state = 0;
}
