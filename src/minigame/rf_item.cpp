// Items: getting them (stacks, unique items, relics), using them, and the item menu window.
#include "core/hh_pad.h"
#include "minigame/rf_work.h"
#include "state/vost_dat.h"

// Keeps the player's items in the records of rf->itm, reached through the rf_itm accessors, where
// a count byte above 0 means the item is held. rf_GetItem raises that count. Each call of
// rf_ItemMenu lists the held items, draws them, moves the cursor and, on circle, hands the chosen
// one to rf_UseItem. The code that comes back picks the message and the menu's own result, and
// use_up is the step that takes one from the stack.
const char* rf_item_desc(s32 item) {
  return item >= 0 && item < s32(RF_ITM_COUNT) ? rf_text(rf->itm, rf_itm_off(item) + 42, 56) : "";
}

// Adds to an item's count, held to 0-99; in 64 bits, as a script's count may be any integer.
static void add_count(s32 item, s32 count) {
  const s64 n = s64(rf_itm_count(item)) + count;
  // Only the upper limit is applied here; a negative sum is stored as 0 by rf_itm_set_count. With
  // 5 held and a count of -8, the sum is -3 and the item ends at 0.
  rf_itm_set_count(item, n > 99 ? 99 : s32(n));
}

// Returns 0 when the item was taken, 1 for a bad number or a full stack, and 2 for a unique item
// already held.
s32 rf_GetItem(s32 item, s32 count) {
  if (item < 0 || item >= s32(RF_ITM_COUNT)) return 1;
  if ((item >= 90 && item <= 99) || (item >= 1 && item <= 10)) {
    if (rf_itm_count(item) >= 1) return 2;
    rf_itm_set_count(item, 1);
    return 0;
  }
  // Handled before the full-stack test, so this item plays its sound and returns 0 even at 99.
  if (item == 49) {
    rfPLAY_SE(14, 0);
    add_count(item, count);
    return 0;
  }
  if (item >= 50 && item <= 54) {
    static const s32 kFlag[5] = {84, 75, 73, 83, 72};
    // Item 52 gives kFlag[2] = 73, so event flag 73 and game flag 2773 are both set.
    s32 f = kFlag[item - 50];
    rf_SetEventFlag(f);
    SetGameFlag(u16(2700 + f), "rf_item", __LINE__);
    rf_itm_set_count(item, 1);
    return 0;
  }
  if (rf_itm_count(item) >= 99) {
    rf_itm_set_count(item, 99);
    return 1;
  }
  add_count(item, count);
  return 0;
}

// A non-zero byte 34 marks an item that is not consumed: the count stays and 0 comes back. A
// negative byte 98 means no sound.
static s32 use_up(s32 item) {
  if (rf_itm_s8(item, 34) != 0) return 0;
  s8 se = rf_itm_s8(item, 98);
  if (se >= 0) rfPLAY_SE(se, 0);
  rf_itm_set_count(item, rf_itm_count(item) - 1);
  return 1;
}

// Returns 0 when nothing was used up, 1 when one was, 2 or 4 when only the choice is reported, 3
// for equipment and 5 for a refusal.
s32 rf_UseItem(s32 item, s32 mode, s32 lock) {
  RfPlayerPara* p = rf->pl;
  if (item == 84) return 5;
  if (item >= 80 && item <= 83) return lock ? use_up(item) : 5;
  if (item >= 35 && item <= 39) return use_up(item);
  if (item == 28 || item == 29) {
    // The status is compared before and after, so an item that changes nothing is refused and not
    // spent.
    u32 before = p->status;
    rf_MyStatusSub(item == 28 ? 1 : 2);
    if (p->status == before) return 5;
    return use_up(item);
  }
  if (item == 27) {
    if (mode == 1) return 5;
    rf_MyStatusAdd(8, 80);
    return use_up(item);
  }
  if (item == 26 || item == 30 || item == 31) {
    // Added in 32 bits and capped before narrowing: 90 HP plus a power of 50 with a maximum of 120
    // gives 120.
    s32 hp = p->hp + rf_itm_power(item);
    p->hp = s16(hp > p->maxHp ? p->maxHp : hp);
    return use_up(item);
  }
  if ((item >= 11 && item <= 25) || (item >= 32 && item <= 34)) return mode == 1 ? 4 : 2;
  if (item >= 1 && item <= 10) {
    s32 cls = rf_itm_s8(item, 35);
    if (cls != 0 && cls != 1) return 3;
    // The slot holds an item number, 0 when empty. Choosing the item already worn takes it off;
    // another one first clears the old item's mark, so a slot never leaves two items marked.
    s16& field = p->equip[cls];
    if (field == item && rf_itm_equipped(item)) {
      rf_itm_set_equipped(item, false);
      field = 0;
    } else {
      rf_itm_set_equipped(field, false);
      rf_itm_set_equipped(item, true);
      field = s16(item);
    }
    return 3;
  }
  return use_up(item);
}

s32 rf_ItemMenu(s32 mode) {
  const s32 ox = rf->offX, oy = rf->offY;
  if (rf_WindowPut(ox + 8, oy + 10, 30, 15, 1, s32(rf->timer[11]) + 1)) return 0;
  s32 list[100], n = 0;
  for (s32 i = 0; i < s32(RF_ITM_COUNT); ++i)
    if (rf_itm_count(i) > 0) list[n++] = i;
  // 18 entries fit, in 9 rows of two. The cursor is a place in this list, not an item number, so
  // it must be pulled back when a used-up item shortens the list.
  if (n < 19) rf->itemScroll = 0;
  if (n > 0 && rf->itemCursor >= n) rf->itemCursor = n - 1;
  for (s32 i = 0; i < n; ++i) {
    // Scrolling counts rows: with itemScroll 1, entry 5 becomes j = 3, the right column of the
    // second row.
    s32 j = i - 2 * rf->itemScroll;
    if (j < 0 || j >= 18) continue;
    s32 x = ox + 25 + 116 * (j % 2), y = oy + 16 + 12 * (j / 2);
    s32 it = list[i];
    rf_FontBlt(x, y, 0, rf_itm_equipped(it) ? "E%-6s" : " %-6s", rf_itm_name(it));
    if (rf_itm_s8(it, 35) == 2 && rf_itm_s8(it, 34) == 0) rf_FontBlt(x + 73, y, 0, " @zx@x%2d", rf_itm_count(it));
  }
  if (rf->itemMsgTimer == 0 && n > 0) rf_SetMessage2(2000 + list[rf->itemCursor]);
  rf_MessagePut();
  if (n > 0) {
    s32 j = rf->itemCursor - 2 * rf->itemScroll;
    rf_CursorPut(ox + 15 + 116 * (j % 2), oy + 16 + 12 * (j / 2), 1);
  }
  if (rf->itemScroll > 0) rf_BltRect(98, ox + 123, oy + 10, 229, 0, 10, 10);
  if (n - 2 * rf->itemScroll >= 19) rf_BltRect(98, ox + 123, oy + 119, 229, 11, 10, 10);
  const u16 neu = rf_pad_new(), rep = rf_pad_rep();
  const s32 oldCursor = rf->itemCursor, oldScroll = rf->itemScroll;
  s32& c = rf->itemCursor;
  const s32 last = n - 1;
  if (rep & PAD_UP) {
    if (c - 2 >= 0) c -= 2;
    rf->timer[1] = 0;
  } else if (rep & PAD_DOWN) {
    // With no entry two places on, an odd cursor goes to the last entry: of 5 items, 3 moves to 4.
    if (c + 2 <= last) c += 2;
    else if ((c + 2) % 2 == 1 && last >= 0) c = last;
    rf->timer[1] = 0;
  } else if (rep & PAD_LEFT) {
    --c;
    rf->timer[1] = 0;
  } else if (rep & PAD_RIGHT) {
    if (c + 1 <= last) ++c;
    rf->timer[1] = 0;
  } else if (neu & PAD_R1) {
    c -= 10;
    rf->timer[1] = 0;
  } else if (neu & PAD_R2) {
    c += 10;
    if (c > last) c = last;
    rf->timer[1] = 0;
  }
  if (c < 0) c = 0;
  if (c != oldCursor || (rf->itemScroll > 0 && n < 18)) {
    rf->itemMsgTimer = 0;
    s32 j = c - 2 * rf->itemScroll;
    // Scrolls just far enough to show the cursor: j = 18 adds one row, j = 27 adds five and leaves
    // the cursor at 17.
    if (j >= 18) rf->itemScroll += (j - 16) / 2;
    else if (j < 0) rf->itemScroll -= (-j + 1) / 2;
    if (n < 19) rf->itemScroll = 0;
  }
  if (c != oldCursor || rf->itemScroll != oldScroll) rfPLAY_SE(0, 0);
  s32 result = 0;
  if (neu & PAD_CIRCLE) {
    rfPLAY_SE(1, 0);
    if (n > 0 && rf_itm_count(list[c]) > 0) {
      s32 it = list[c];
      switch (rf_UseItem(it, mode, 0)) {
        // While itemMsgTimer runs, the description request above is held back, so this message
        // stays up. Results 2 and 3 go to the caller; 0 keeps the menu going.
        case 5: rf->pl->btlItem = s8(it); rf_SetMessage(39801); rf->itemMsgTimer = 120; result = 2; break;
        case 4: rf->pl->btlItem = s8(it); rf_SetMessage(39803); rf->itemMsgTimer = 120; result = 3; break;
        case 3: break;
        case 2: rf->pl->btlItem = s8(it); rf_SetMessage(39810); rf->itemMsgTimer = 120; break;
        case 1: rf->pl->btlItem = s8(it); rf_SetMessage(39800); rf->itemMsgTimer = 120; result = 2; break;
        default: break;
      }
    }
  } else if (neu & PAD_CROSS) {
    rfPLAY_SE(2, 0);
    result = 1;
  }
  if (rf->itemMsgTimer > 0) --rf->itemMsgTimer;
  return result;
}
