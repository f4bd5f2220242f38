// Event records: messages, item gifts, traps and scenes, the treasure pots, ladders and pits, the ankh
// that records the game into the save record, the game-over and closing pictures and the dungeon window.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/hh_pad.h"
#include "core/h_snd.h"
#include "engine/plugins/pending.h"
#include "minigame/rf_main.h"
#include "minigame/rf_work.h"
#include "platform/text/sjis.h"
#include "state/vost_dat.h"

// Events run as small state machines: an Init or Set function chooses the mode, requests a message
// and zeroes a timer, and the matching Proc function is called again until it returns a nonzero
// result. The event being played is remembered in _eventidx, which rf_EventAfterSetFlag reads when
// the event's flags are due, so the index must be stored before that. Ladders and pits share
// _pcode as their step number and cannot run at the same time. Recording goes through the bytes of
// rf_sa.raw at fixed offsets; writer and reader use the same numbers, so a change to one needs the
// same change in the other.
s32 _eventidx = -1;
s32 _pcode;
u8 rf_trapDeath;

namespace {

// The codes of the lock doors: 0x0102/3, 0x0112/3, 0x0122/3, 0x0132/3.
bool is_lock(u32 c) { return (c & 0xFFCEu) == 0x0102u; }

// An item count drawn from an event record's least and largest bytes. A negative draw gives one item, as
// a negative trap damage does one point: it would take items away and show the gain below 0.
s32 roll_count(s32 least, s32 largest) {
  // Both ends can be drawn: least 2 and largest 5 give a span of 4 and a count of 2 to 5. A
  // largest below the least gives a span of 0 or less, and the least is taken as it stands. A
  // count of 0 passes through, so callers must expect it.
  s32 n = least;
  if (least != largest) {
    s32 span = largest - least + 1;
    if (span > 0) n = least + s32(RpRandom() % u32(span));
  }
  return n < 0 ? 1 : n;
}

// The caller must have composed rf->text before this. rf_SetMessageStr copies it, so rf->text can
// be used again while the message is still up.
void start_message_mode(s32 e) {
  rf->mode = 1024;
  rf_SetMessageStr(rf->text);
  rf_InitPushAnyKey();
  rf->timer[9] = 0;
  _eventidx = e;
}

// Little-endian writes into the save record.
void put16(u32 off, u32 v) {
  // Only the low 16 bits are kept. A negative s16 survives the trip: -2 is stored as FE FF and
  // comes back through s16(get16()).
  rf_sa.raw[off] = u8(v);
  rf_sa.raw[off + 1] = u8(v >> 8);
}
void put32(u32 off, u32 v) {
  for (u32 i = 0; i < 4; ++i) rf_sa.raw[off + i] = u8(v >> (8 * i));
}
u32 get16(u32 off) { return u32(rf_sa.raw[off]) | u32(rf_sa.raw[off + 1]) << 8; }
u32 get32(u32 off) { return get16(off) | get16(off + 2) << 16; }

// The player block begins where the sphinx table ends: 904 + 30 entries of 6 bytes = 1084. The
// tables before it follow on in the same way: pits at 124 (20 x 4), treasures at 204 (50 x 6),
// locks at 504 (50 x 8).
constexpr u32 kPlayer = 1084;

void player_out(const RfPlayerPara& p) {
  u8* b = rf_sa.raw + kPlayer;
  std::memcpy(b, p.name, 32);
  // The order of these ten bytes is part of the record; player_in reads them back by index.
  const s8 bytes[10] = {p.floor, p.x, p.y, p.dir, p.pfloor, p.px, p.py, p.level, p.str, p.spd};
  std::memcpy(b + 32, bytes, 10);
  std::memcpy(b + 42, p.marks, 8);
  put16(kPlayer + 50, u16(p.hp));
  put16(kPlayer + 52, u16(p.showHp));
  put16(kPlayer + 54, u16(p.maxHp));
  b[56] = u8(p.btlItem);
  // The three pairs fill bytes 57-62. Byte 63 is not written, so exp starts at 64, a multiple of
  // 4.
  for (s32 i = 0; i < 3; ++i) {
    b[57 + 2 * i] = u8(p.gain[i][0]);
    b[58 + 2 * i] = u8(p.gain[i][1]);
  }
  put32(kPlayer + 64, p.exp);
  put32(kPlayer + 68, p.showExp);
  put32(kPlayer + 72, p.nextExp);
  put16(kPlayer + 76, u16(p.damage));
  put32(kPlayer + 80, p.btlExp);
  put32(kPlayer + 84, p.reserved);
  put32(kPlayer + 88, p.status);
  std::memcpy(b + 92, p.cnt, 4);
  put16(kPlayer + 96, u16(p.weapon));
  put16(kPlayer + 98, u16(p.equip[0]));
  put16(kPlayer + 100, u16(p.equip[1]));
}

void player_in(RfPlayerPara& p) {
  const u8* b = rf_sa.raw + kPlayer;
  std::memcpy(p.name, b, 32);
  // The 32 bytes from the record need not contain a terminator, and the name is printed with %s.
  p.name[31] = 0;
  s8 bytes[10];
  std::memcpy(bytes, b + 32, 10);
  p.floor = bytes[0], p.x = bytes[1], p.y = bytes[2], p.dir = bytes[3];
  p.pfloor = bytes[4], p.px = bytes[5], p.py = bytes[6];
  p.level = bytes[7], p.str = bytes[8], p.spd = bytes[9];
  std::memcpy(p.marks, b + 42, 8);
  p.hp = s16(get16(kPlayer + 50));
  p.showHp = s16(get16(kPlayer + 52));
  p.maxHp = s16(get16(kPlayer + 54));
  p.btlItem = s8(b[56]);
  for (s32 i = 0; i < 3; ++i) {
    p.gain[i][0] = s8(b[57 + 2 * i]);
    p.gain[i][1] = s8(b[58 + 2 * i]);
  }
  p.exp = get32(kPlayer + 64);
  p.showExp = get32(kPlayer + 68);
  p.nextExp = get32(kPlayer + 72);
  p.damage = s16(get16(kPlayer + 76));
  p.btlExp = get32(kPlayer + 80);
  p.reserved = get32(kPlayer + 84);
  p.status = get32(kPlayer + 88);
  std::memcpy(p.cnt, b + 92, 4);
  p.weapon = s16(get16(kPlayer + 96));
  p.equip[0] = s16(get16(kPlayer + 98));
  p.equip[1] = s16(get16(kPlayer + 100));
  // A record written by another build could hold anything: keep the position on the map.
  if (p.floor < 0 || p.floor >= RF_FLOORS) p.floor = 0;
  if (!rf_in_grid(p.x, p.y)) p.x = 23, p.y = 23;
  // Masking brings a value outside the four directions back to 0-3, for example -1 to 3.
  p.dir &= 3;
  // This must come before the maximum HP is checked, because level - 1 is the row read from the
  // table there.
  if (p.level < 1 || p.level > 100) p.level = 1;
  // The maximum HP outside the level table's 1-999 is the table's for the level, and the HP at most the
  // maximum: a potion would otherwise set the HP to the maximum, below it or at 0 or less.
  if (p.maxHp < 1 || p.maxHp > 999) p.maxHp = s16(rf_nExpHP_Data[p.level - 1][2]);
  if (p.hp > p.maxHp) p.hp = p.maxHp;
}

}  // namespace

// ---- flags and events ---------------------------------------------------------------------------------

void rf_SetEventNo(s32 e) { _eventidx = e; }

// Applies what the current event leaves behind: it adds an amount to a hand-over value, sets one
// flag and clears another, each skipped when its number is negative. The amount is added only
// while game flag 2700 + f is still clear, and that flag is set further down, so repeating the
// event does not add it twice. For the same reason the addition must stay ahead of the SetGameFlag
// call. An event without a flag to set adds nothing.
void rf_EventAfterSetFlag() {
  const s32 e = _eventidx;
  if (e < 0 || e >= s32(RF_EVE_COUNT)) return;
  const s32 f = rf_eve_s8(e, 122), c = rf_eve_s8(e, 123), g = rf_eve_s16(e, 124), a = rf_eve_s16(e, 126);
  if (g >= 0 && g < 23 && f >= 0 && !ChkGameFlag(u16(2700 + f), "rf_event", __LINE__) &&
      !ChkGameFlag(2600, "rf_event", __LINE__)) {
    // The hand-over value keeps 16 bits: the sum of the events' amounts is held there, not wrapped round.
    const s32 sum = GetRF2VOSTpara(g) + a;
    // For example 32000 + 1000 is stored as 32767.
    SetRF2VOSTpara(g, sum > 32767 ? 32767 : sum < -32768 ? -32768 : sum);
  }
  if (f >= 0) {
    rf_SetEventFlag(f);
    SetGameFlag(u16(2700 + f), "rf_event", __LINE__);
  }
  if (c >= 0) rf_ClrEventFlag(c);
}

// Item 0 counts as no item here, whereas rf_OpenTreasure takes 0 as a valid item.
bool rf_GiftItemKnown(s32 item) { return item > 0 && item < s32(RF_ITM_COUNT); }

// Same steps as start_message_mode, but with the text handed in by the caller.
void rf_InitMessageEvent(const char* text, s32 e) {
  rf->mode = 1024;
  rf_SetMessageStr(text);
  rf_InitPushAnyKey();
  rf->timer[9] = 0;
  _eventidx = e;
}

// Returns 1 on the press that closes the message and 0 until then. The flags are applied at that
// moment, not when the message opens. If both buttons are new, circle decides the sound.
s32 rf_ProcMessageEvent() {
  const u16 neu = rf_pad_new();
  if (!(neu & (PAD_CIRCLE | PAD_CROSS))) return 0;
  rfPLAY_SE((neu & PAD_CIRCLE) ? 1 : 2, 0);
  rf->pushKey = 0;
  rf_EventAfterSetFlag();
  return 1;
}

void rf_InitItemGetEvent(s8 item, s8 least, s8 largest, s32 e) {
  // No item, or one the item file does not hold: nothing is given and no message starts.
  if (!rf_GiftItemKnown(item)) return;
  // When the item was refused above, _eventidx and the mode keep their former values, so the
  // caller cannot count on a message being up.
  s32 n = roll_count(least, largest);
  rf_GetItem(item, n);
  // A single item is worded without a number; other counts are shown in wide digits between @z and
  // @x.
  if (n == 1) std::snprintf(rf->text, sizeof rf->text, "%s ﾊ\n%s ｦ ﾃﾆｲﾚﾀ"_sj, rf->pl->name, rf_itm_name(item));
  else std::snprintf(rf->text, sizeof rf->text, "%s ﾊ\n%s ｦ @z%d@xｺ ﾃﾆｲﾚﾀ"_sj, rf->pl->name, rf_itm_name(item), n);
  start_message_mode(e);
}

// Several parts can take effect in one trap. Each part that does writes rf->text anew, so the
// message shows the last one, damage coming after the ailments, while the effects add up. Flags
// 81, 82 and 83 each ward off one ailment; damage has no such ward.
void rf_InitDamageEvent(s8 poison, s8 para, s8 sleep, s8 damage, s8 limit, s8 amount, s32 e) {
  RfPlayerPara* p = rf->pl;
  const char* trap = "@kﾄﾗｯﾌﾟ@h ﾀﾞ!!@w@w@w@w@w@w@w\n%s ﾊ\n%s ﾆ ｶｶｯﾀ!"_sj;
  // A trap whose parts all stay without effect shows an empty message.
  rf->text[0] = 0;
  if (poison && !rf_ChkEventFlag(81)) {
    rf_MyStatusAdd(1, 20);
    std::snprintf(rf->text, sizeof rf->text, trap, p->name, static_cast<const char*>("ﾄﾞｸ"_sj));
    rfPLAY_SE(28, 0);
  }
  if (para && !rf_ChkEventFlag(82)) {
    rf_MyStatusAdd(2, 20);
    std::snprintf(rf->text, sizeof rf->text, trap, p->name, static_cast<const char*>("ﾏﾋ"_sj));
    rfPLAY_SE(28, 0);
  }
  if (sleep && !rf_ChkEventFlag(83)) {
    rf_MyStatusAdd(4, 16);
    std::snprintf(rf->text, sizeof rf->text, "@kﾄﾗｯﾌﾟ@h ﾀﾞ!!@w@w@w@w@w@w@w\n%s ﾊ\nﾈﾑｯﾃ ｼﾏｯﾀ!"_sj, p->name);
    rfPLAY_SE(28, 0);
  }
  // The damage argument only switches this part on; the points come from amount. With limit set,
  // an amount of 120 becomes 100, and from 80 HP that leaves -20, which is stored as 0.
  if (damage) {
    s32 amt = amount;
    if (amt < 0) amt = 1;
    if (limit && amt > 100) amt = 100;
    s32 hp = p->hp - amt;
    std::snprintf(rf->text, sizeof rf->text, "@kﾄﾗｯﾌﾟ@h ﾀﾞ!!@w@w@w@w@w@w@w\n%s ﾊ\n@z%d@x ﾉ @kﾀﾒｰｼﾞ@hｦ ｳｹﾀ!"_sj,
                  p->name, amt);
    rfPLAY_SE(8, 0);
    if (hp <= 0) {
      hp = 0;
      // The trap's message still has to be shown, so the death is only marked here.
      rf_trapDeath = 1;
    }
    p->hp = s16(hp);
  }
  start_message_mode(e);
}

// Starting with eventWord at 1 makes rf_ADV_Event go straight to rf_ScriptProc without
// rf_ScriptEntry. timer[2] starts the fade that rf_ProcADVEvent draws, and it is the same timer
// rf_ProcFade uses.
void rf_InitADVEvent(s32 call, s32 scene, s32 e) {
  rf->mode = 1040;
  rf->eventWord = 1;
  rf->sceneCall[0] = call;
  rf->sceneCall[1] = scene;
  _eventidx = e;
  rf->timer[2] = 0;
}

// Fades the whole screen in eight steps of 32 over 64 ticks and returns 1 once done. At tick 20
// the step is 2, so closing draws black at 64 and opening at 255 - 64 = 191. Closing keeps drawing
// full black if it is called after the end.
s32 rf_ProcADVEvent(s32 closing) {
  u32 t = rf->timer[2];
  if (closing) {
    if (t < 64) {
      rf_BltRect_NT(0, 0, 256, 256, 0, 0, 0, 32 * s32(t / 8));
      return 0;
    }
    rf_BltRect_NT(0, 0, 256, 256, 0, 0, 0, 255);
    return 1;
  }
  if (t < 64) {
    rf_BltRect_NT(0, 0, 256, 256, 0, 0, 0, 255 - 32 * s32(t / 8));
    return 0;
  }
  rf_BltRect_NT(0, 0, 256, 256, 0, 0, 0, 0);
  return 1;
}

// The first call after rf_SetEventCell_Entry runs the entry and reports 0; the script itself
// advances from the next call on. A call number other than 0 does nothing.
s32 rf_ADV_Event(s32 call) {
  if (call != 0) return 0;
  if (rf->eventWord == 0) {
    rf_ScriptEntry();
    rf->eventWord = 1;
    return 0;
  }
  return rf_ScriptProc();
}

void rf_SetEventCell_Entry() { rf->eventWord = 0; }
void rf_SetEventCell_Continue() { rf->eventWord = 1; }

// ---- treasure ---------------------------------------------------------------------------------------

void rf_SetTreasure() { rf->timer[11] = 0; }

// rf_WindowPut returns nonzero while the window is still opening, and the pot is not drawn until
// it has finished. State 2 selects the opened pot; without a treasure at hand the closed one is
// drawn.
void rf_ProcTreasure() {
  s32 t = rf_HitCheckTreasureInfo();
  const s32 ox = rf->offX, oy = rf->offY;
  if (rf_WindowPut(ox + 50, oy + 34, 10, 9, 0, s32(rf->timer[11]) + 1)) return;
  if (t >= 0 && rf->tre[t].state == 2) rf_BltRect(96, ox + 52, oy + 49, 56, 0, 72, 44);
  else rf_BltRect(96, ox + 63, oy + 49, 0, 0, 56, 44);
}

// The pot is marked open first and set back to state 1 if the player cannot take the item, so it
// can be opened again later. An empty pot stays open and sets no flags.
void rf_OpenTreasure() {
  s32 t = rf_HitCheckTreasureInfo();
  if (t < 0) return;
  RfTreasure& tr = rf->tre[t];
  tr.state = 2;
  rfPLAY_SE(11, 0);
  RfPlayerPara* p = rf->pl;
  // Old gains must go, because the message for a taken item lists every filled entry.
  for (auto& g : p->gain) g[0] = -1, g[1] = 0;
  s32 r = tr.event == 0xFFFF ? -1 : tr.event;
  s8 item = r >= 0 ? rf_eve_s8(r, 58) : -1;
  if (r < 0 || item < 0 || item >= s32(RF_ITM_COUNT)) {
    rf_SetMessage(41004);
    return;
  }
  s8 a = rf_eve_s8(r, 59), b = rf_eve_s8(r, 60);
  s32 n = roll_count(a, b);
  // Messages 41003, 41005 and 41006 read the item from here when they are composed, so it has to
  // be stored even when the item is then refused.
  p->gain[0][0] = item;
  p->gain[0][1] = s8(n);
  if (n == 0) {
    rf_SetMessage(41004);
    return;
  }
  switch (rf_GetItem(item, n)) {
    case 0:
      rf_SetMessage(41003);
      // The flags are applied at once, without waiting for a key as message events do. A refused
      // item skips this, which leaves the event open for the next try.
      _eventidx = r;
      rf_EventAfterSetFlag();
      rfPLAY_SE(13, 0);
      break;
    case 1: rf_SetMessage(41005); tr.state = 1; break;
    default: rf_SetMessage(41006); tr.state = 1; break;
  }
}

void rf_InitPushAnyKey_Treasure() { rf_InitPushAnyKey(); }
s32 rf_ProcPushAnyKey_Treasure() {
  rf_ProcTreasure();
  return rf_ProcPushAnyKey();
}
void rf_TresurePlatePut() {}

// ---- ladders, pits, the view fade -----------------------------------------------------------------------

void rf_SetFade(s32 kind) {
  // Can be called before the work area exists; the request is then dropped.
  if (!rf) return;
  rf->fade = kind;
  rf->timer[2] = 0;
}

// Fade 1 uncovers the view, 2 covers it, 3 holds it black and 0 is idle. For 1 and 2 the result is
// 1 when the fade has finished. For 3 it is 1 from the first call although rf->fade stays 3 up to
// tick 256, so callers that wait for an end also test rf->fade for 0.
s32 rf_ProcFade() {
  const s32 k = rf->fade;
  u32 t = rf->timer[2] > 256 ? 256 : rf->timer[2];
  const s32 ox = rf->offX + rf->stepX, oy = rf->offY + rf->stepY;
  if (k == 0) return 1;
  if (k == 3) {
    rf_BltRect_NT(26 + rf->offX, 25 + rf->offY, 128, 90, 0, 0, 0, 255);
    if (t >= 256) rf->fade = 0;
    return 1;
  }
  if (k == 1 || k == 2) {
    // Each 4 x 4 group of squares holds the ranks 0-15 once, wound from the centre outwards. At
    // tick 20 L is 5: covering draws ranks 0-5, uncovering still draws ranks 0-11.
    static const s32 P[4][4] = {{6, 7, 8, 9}, {5, 0, 1, 10}, {4, 3, 2, 11}, {15, 14, 13, 12}};
    s32 L = s32(4 * t / 16);
    for (s32 y = 0; y <= 88; y += 4)
      for (s32 x = 0; x <= 124; x += 4) {
        s32 pv = P[(y / 4) % 4][(x / 4) % 4];
        bool draw = k == 2 ? L >= pv : 16 - L >= pv;
        if (draw) rf_BltRect_NT(26 + x + ox, 25 + y + oy, 4, 4, 0, 0, 0, 255);
      }
    // The fade is over at tick 64.
    if (4 * t < 256) return 0;
    rf->fade = 0;
    return 1;
  }
  return 1;
}

void rf_SetLadder(s32 up) {
  rf->mode = 336;
  rf_ClearMessage();
  // The fade's squares are shifted by the step offsets, so an offset left over would put them
  // beside the view.
  rf->stepX = rf->stepY = 0;
  rfPLAY_SE(19, 0);
  _pcode = up ? 0 : 3;
  rf_SetFade(2);
}

// Going up runs through steps 0, 2, 1 and going down through 3, 5, 4: cover the view, change the
// floor, hold black, uncover. The floor changes only once the view is fully covered, so the swap
// cannot be seen.
s32 rf_ProcLadder() {
  RfPlayerPara* p = rf->pl;
  switch (_pcode) {
    case 0:
    case 3:
      if (rf_ProcFade() && rf->fade == 0) {
        s32 f = p->floor + (_pcode == 0 ? -1 : 1);
        // The floor is held to 0-9; going up from floor 0 loads floor 0 again.
        p->floor = s8(f < 0 ? 0 : f > 9 ? 9 : f);
        rf_MapConvert(p->floor);
        rf_ScreenPartsGet();
        rf_SetFade(3);
        rf->timer[9] = 0;
        _pcode = _pcode == 0 ? 2 : 5;
      }
      return 0;
    case 2:
    case 5:
      // The result is ignored because fade 3 reports 1 at once; timer[9] measures the 16 ticks.
      // The black lasts up to 256 ticks, so it cannot run out before the uncovering starts.
      rf_ProcFade();
      if (rf->timer[9] >= 16) {
        rfPLAY_SE(19, 0);
        rf_SetFade(1);
        _pcode = _pcode == 2 ? 1 : 4;
      }
      return 0;
    case 1:
    case 4:
      return rf_ProcFade() && rf->fade == 0 ? 1 : 0;
    default: return 0;
  }
}

void rf_SetPitfall() {
  rf->mode = 416;
  rf_ClearMessage();
  rf->stepX = rf->stepY = 0;
  rfPLAY_SE(17, 0);
  _pcode = 1;
  rf_SetMessage(41010);
  rf->timer[9] = 0;
}

// The view slides out at the top, the floor changes while it is away, then the view comes in from
// below, shakes and waits for a key.
s32 rf_ProcPitfall() {
  const bool odd = rf->timer[0] & 1;
  RfPlayerPara* p = rf->pl;
  switch (_pcode) {
    case 0:
      if (rf->timer[9] >= 31) _pcode = 1;
      return 0;
    case 1:
      // Moving on odd ticks only halves the speed. Twelve moves of 16 take the view from 0 to
      // -192, past -180, and it is then put at 180 below.
      if (odd) {
        rf->stepY -= 16;
        if (rf->stepY < -180) {
          rf->stepY = 180;
          rf->timer[9] = 0;
          _pcode = 2;
        }
      }
      return 0;
    case 2:
      if (rf->timer[9] >= 31) {
        p->floor = s8(p->floor + 1 > 9 ? 9 : p->floor + 1);
        rf_MapConvert(p->floor);
        rf_ScreenPartsGet();
        _pcode = 3;
      }
      return 0;
    case 3:
      if (odd) {
        rf->stepY -= 16;
        if (rf->stepY < 0) {
          rf->stepY = 0;
          rf->timer[9] = 0;
          rfPLAY_SE(18, 0);
          _pcode = 4;
        }
      }
      return 0;
    case 4:
      // The shake moves the whole window by -4 to 3. The offset must be zeroed at the end, or
      // everything drawn with offY would stay displaced.
      if (odd) rf->offY = s32(RpRandom() % 8) - 4;
      if (rf->timer[9] >= 31) {
        rfSTOP_SE(18);
        rf_SetMessage(41011);
        rf->offX = rf->offY = 0;
        rf_InitPushAnyKey();
        _pcode = 5;
      }
      return 0;
    case 5: return rf_ProcPushAnyKey();
    default: return 0;
  }
}

// ---- recording --------------------------------------------------------------------------------------

void rf_SetSavePoint() {
  rf->mode = 0x803F;
  rf_SetMessage(40501);
  rf->timer[8] = 0;
}

// The sound runs from tick 10 to 89, a key is accepted from tick 121 and tick 181 ends the wait by
// itself. The two sound ticks are tested for equality, so this must be called on each tick. The
// record is built only at the end, after the message has had its time.
s32 rf_ProcSavePoint() {
  u32 t = rf->timer[8];
  if (t == 10) rfPLAY_SE(33, 0);
  if (t == 89) rfSTOP_SE(33);
  bool end = t >= 181;
  if (!end && t >= 121) {
    u16 neu = rf_pad_new();
    if (neu & PAD_CIRCLE) rfPLAY_SE(1, 0), end = true;
    else if (neu & PAD_CROSS) rfPLAY_SE(2, 0), end = true;
  }
  if (!end) return 0;
  rf_toDataSaveStructSet();
  RF_CpySaveRF2VOSTpara();
  rfSTOP_SE(33);
  rfPLAY_SE(30, 0);
  return 1;
}

// Fills the record in memory only. Clearing it first leaves the bytes between the fields at 0.
void rf_toDataSaveStructSet() {
  std::memset(rf_sa.raw, 0, sizeof rf_sa.raw);
  // A record read back may hold the last integer: the count stays there.
  if (rf->saveCount < 0x7FFFFFFF) ++rf->saveCount;
  put32(120, u32(rf->saveCount));
  rf_sa.raw[0] = rf->resume;
  rf_sa.raw[1] = u8(rf->resumeScene);
  // Items take bytes 2-101; the flag words start at 104.
  for (s32 i = 0; i < 100; ++i) rf_sa.raw[2 + i] = rf_itm_count(i);
  for (s32 w = 0; w < 4; ++w) put32(104 + 4 * u32(w), rf->eflag[w]);
  for (s32 i = 0; i < 20; ++i) {
    const RfPitfall& e = rf->pit[i];
    const u8 b[4] = {u8(e.floor), u8(e.x), u8(e.y), u8(e.state)};
    std::memcpy(rf_sa.raw + 124 + 4 * i, b, 4);
  }
  for (s32 i = 0; i < 50; ++i) {
    // Each entry takes 6 bytes, the last two for the event: entry 2 lies at 216 and its event at
    // 220.
    const RfTreasure& e = rf->tre[i];
    const u8 b[4] = {u8(e.floor), u8(e.x), u8(e.y), u8(e.state)};
    std::memcpy(rf_sa.raw + 204 + 6 * i, b, 4);
    put16(204 + 6 * u32(i) + 4, e.event);
  }
  for (s32 i = 0; i < 50; ++i) {
    const RfLockDoor& e = rf->lock[i];
    const u8 b[4] = {u8(e.floor), u8(e.x), u8(e.y), u8(e.state)};
    std::memcpy(rf_sa.raw + 504 + 8 * i, b, 4);
    put32(504 + 8 * u32(i) + 4, e.code);
  }
  for (s32 i = 0; i < 30; ++i) {
    const RfSphinx& e = rf->sph[i];
    const u8 b[4] = {u8(e.floor), u8(e.x), u8(e.y), u8(e.state)};
    std::memcpy(rf_sa.raw + 904 + 6 * i, b, 4);
    put16(904 + 6 * u32(i) + 4, e.event);
  }
  player_out(*rf->pl);
}

// Mirror of rf_toDataSaveStructSet. rf->map0 must already hold the starting map, because lock
// codes are checked against it.
void rf_fromDataSaveStructSet() {
  rf->saveCount = s32(get32(120));
  rf->resume = rf_sa.raw[0];
  rf->resumeScene = s8(rf_sa.raw[1]);
  // Play holds an item's count to 99, the two digits its count is shown in; a record's 100-255 is 99.
  for (s32 i = 0; i < 100; ++i) rf_itm_set_count(i, std::min<s32>(rf_sa.raw[2 + i], 99));
  for (s32 w = 0; w < 4; ++w) rf->eflag[w] = get32(104 + 4 * u32(w));
  // A negative floor marks an empty entry; the other bytes are kept as read.
  auto cell = [](s8* f, s8* x, s8* y, s8* st, const u8* b) {
    *f = s8(b[0]), *x = s8(b[1]), *y = s8(b[2]), *st = s8(b[3]);
    // Entries off the map are treated as empty, so no later write can leave the grid.
    if (*f >= RF_FLOORS || !rf_in_grid(*x, *y)) *f = -1;
  };
  for (s32 i = 0; i < 20; ++i) {
    RfPitfall& e = rf->pit[i];
    cell(&e.floor, &e.x, &e.y, &e.state, rf_sa.raw + 124 + 4 * i);
  }
  for (s32 i = 0; i < 50; ++i) {
    RfTreasure& e = rf->tre[i];
    cell(&e.floor, &e.x, &e.y, &e.state, rf_sa.raw + 204 + 6 * i);
    e.event = u16(get16(204 + 6 * u32(i) + 4));
  }
  for (s32 i = 0; i < 50; ++i) {
    RfLockDoor& e = rf->lock[i];
    cell(&e.floor, &e.x, &e.y, &e.state, rf_sa.raw + 504 + 8 * i);
    e.code = get32(504 + 8 * u32(i) + 4);
    // A code that is no lock's, which the continue would write to the map as code - 2, is taken from
    // the map the game starts from; an entry whose cell holds no lock there is treated as empty.
    if (e.floor >= 0 && !is_lock(e.code)) {
      // The cell offset is valid because cell() has already emptied entries off the map. is_lock
      // ignores bits 0x31, so 0x0113 masks to 0x0102 and passes.
      const u32 c = rf_u32(rf->map0, rf_cell_off(e.floor, e.x, e.y));
      if (is_lock(c)) e.code = c;
      else e.floor = -1;
    }
  }
  for (s32 i = 0; i < 30; ++i) {
    RfSphinx& e = rf->sph[i];
    cell(&e.floor, &e.x, &e.y, &e.state, rf_sa.raw + 904 + 6 * i);
    e.event = u16(get16(904 + 6 * u32(i) + 4));
  }
  player_in(*rf->pl);
}

void rf_SetEndCheck() {
  rf->mode = 0x8040;
  rf_SetMessage(40510);
}

// The answer's sign is turned round: 1 from rf_YesNoPut returns -1, and -1 returns 1. Until an
// answer comes the result is 0 and the question stays up.
s32 rf_ProcEndCheck() {
  s32 r = rf_YesNoPut();
  if (r == 1) {
    rf_ClearMessage();
    return -1;
  }
  if (r == -1) {
    rf_ClearMessage();
    return 1;
  }
  return 0;
}

// ---- push any key, game over, ending, the dungeon window --------------------------------------------

void rf_InitPushAnyKey() {
  rf->timer[3] = 0;
  rf_PushAnyKeyFlagSet();
}

// Closes the prompt on a new circle or cross press but, unlike rf_ProcMessageEvent, applies no
// event flags.
s32 rf_ProcPushAnyKey() {
  const u16 neu = rf_pad_new();
  if (neu & PAD_CIRCLE) rfPLAY_SE(1, 0);
  else if (neu & PAD_CROSS) rfPLAY_SE(2, 0);
  else return 0;
  rf->pushKey = 0;
  return 1;
}

void rf_GameOverFlag(s32 kind) {
  StopBgm();
  rf->music = -1;
  rf->explain = 0;
  rf_SetMessage(20200);
  rf->timer[9] = 0;
  rf->mode = kind == 1 ? 257 : 2;
}

void rf_SetGameover() {
  rf->timer[9] = 0;
  rf->mode = 4094;
}

// The picture gains 2 per tick, 200 at tick 100, and is drawn plainly from tick 127. Circle works
// from tick 121, and tick 901 ends it without a key.
s32 rf_ProcGameover() {
  u32 t = rf->timer[9];
  rf_BltRect_NT(0, 0, 256, 224, 0, 0, 0, 255);
  if (t < 127) rf_BltRectEff66(2, 0, 80, 0, 0, 256, 64, s32(2 * t));
  else rf_BltRect(2, 0, 80, 0, 0, 256, 64);
  return (t >= 901 || (t >= 121 && (rf_pad_new() & PAD_CIRCLE))) ? 1 : 0;
}

void rf_SetEnding() { rf->timer[9] = 0; }

// The strength is the tick itself, so this fade-in takes twice as long as the game-over one.
// Nothing is returned; the caller decides when the ending is over.
void rf_ProcEnding() {
  u32 t = rf->timer[9];
  if (t <= 254) rf_BltRectEff66(3, 150, 180, 0, 0, 110, 34, s32(t));
  else rf_BltRect(3, 150, 180, 0, 0, 110, 34);
}

// Must run after the view is drawn: the two black bars hide what a falling or shaking view leaves
// outside its 90 rows, and the frame and texts go on top. The lower bar ends at y 224 whatever the
// offset: 115 + offY + 109 - offY.
void rf_DungeonWindowPut() {
  rf_BltRect_NT(0, 0, 512, 25 + rf->offY, 0, 0, 0, 255);
  rf_BltRect_NT(0, 115 + rf->offY, 512, 109 - rf->offY, 0, 0, 0, 255);
  rf_BltRect(8, 10 + rf->offX, 9 + rf->offY, 0, 0, 160, 121);
  rf_MessagePut();
  rf_StatusPut();
}
