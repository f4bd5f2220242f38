// The mini-game's title menu, the new-game set-up with its four object lists built from the map, and
// the continue from the save record.
#include <cstring>

#include "core/hh_pad.h"
#include "core/vost_assert.h"
#include "minigame/rf_main.h"
#include "minigame/rf_work.h"
#include "platform/text/sjis.h"

namespace {

// The mask clears bits 0, 4 and 5, so eight codes match, from 0x0102 to 0x0133. Taking 2 from a
// match clears bit 1, so the result, 0x0120 for 0x0122, no longer matches.
bool is_lock_code(u32 c) { return (c & 0xFFCEu) == 0x0102u; }

// The last event record of a kind on a cell (0xFFFF when none).
u16 event_on(s32 f, s32 x, s32 y, s32 kind) {
  u16 found = 0xFFFF;
  // Records count floor, x and y from 1, so floor 0 is stored as 1.
  for (s32 e = 0; e < s32(RF_EVE_COUNT); ++e)
    if (rf_eve_s8(e, 0) == f + 1 && rf_eve_s8(e, 1) == x + 1 && rf_eve_s8(e, 2) == y + 1 && rf_eve_s8(e, 56) == kind)
      found = u16(e);
  return found;
}

// Whether a list holds an object at the cell.
template <class T, size_t N>
bool listed(const T (&list)[N], s32 f, s32 x, s32 y) {
  for (const T& e : list)
    if (e.floor >= 0 && e.floor == f && e.x == x && e.y == y) return true;
  return false;
}

// An object its list had no room for is out of play: it is taken off the map as well, so that nothing
// is drawn that does not act. A lock leaves its door as a listed one looks before it is tried.
void drop_unlisted_objects() {
  for (s32 f = 0; f < RF_FLOORS; ++f)
    for (s32 y = 0; y < RF_W; ++y)
      for (s32 x = 0; x < RF_W; ++x) {
        const u32 c = rf_map_cell(f, x, y);
        if ((c == 0x0140 && !listed(rf->pit, f, x, y)) || (c == 0x0400 && !listed(rf->tre, f, x, y)) ||
            (c == 0x0800 && !listed(rf->sph, f, x, y)))
          rf_map_set(f, x, y, 0);
        else if (is_lock_code(c) && !listed(rf->lock, f, x, y))
          rf_map_set(f, x, y, c - 2);
      }
}

void restore_map() { std::memcpy(rf->map, rf->map0, sizeof rf->map); }

void start_play_timers() {
  std::memset(rf->timer, 0, sizeof rf->timer);
  rfPLAY_SE(1, 0);
}

}  // namespace

// Runs the menu for one frame and returns the given state until a row is confirmed: 5 for either
// start, 6 for the last row. A refused continue also keeps the state.
s32 _title_loop(s32 state) {
  const u16 rep = rf_pad_rep(), neu = rf_pad_new();
  rf_CursorKeys(rep, &rf->titleCursor, 3);
  const s32 ox = rf->offX, oy = rf->offY;
  rf_BltRect(0, ox, oy + 21, 0, 0, 256, 128);
  rf_FontBlt(ox + 102, oy + 165, 0, "ﾊｼﾞﾒｶﾗ"_sj);
  rf_FontBlt(ox + 102, oy + 176, 0, "ﾂﾂﾞｷｶﾗ"_sj);
  rf_FontBlt(ox + 102, oy + 187, 0, "ﾔﾒﾙ"_sj);
  rf_CursorPut(ox + 90, oy + 165 + 11 * rf->titleCursor, 1);
  if (rf->timer[4] >= 2401) {
    rf->music = -1;
    rfTitleBGMcall();
  }
  if (!(neu & PAD_CIRCLE)) return state;
  rf->timer[2] = rf->timer[17] = 0;
  s32 next = state;
  switch (rf->titleCursor) {
    case 0:
      restore_map();
      rfTitleBGMstop();
      start_play_timers();
      rf_ParaInitialValueSet();
      _Setting_NewGame();
      rf_SetEventCell_Entry();
      rf->mode = 0;
      next = 5;
      break;
    case 1: {
      restore_map();
      rf_ParaInitialValueSet();
      // The save count is read straight from the record, low byte first: bytes 3, 0, 0, 0 give 3.
      // At zero or below there is nothing to continue, so the menu stays and its music is not
      // stopped.
      s32 saved = s32(u32(rf_sa.raw[120]) | u32(rf_sa.raw[121]) << 8 | u32(rf_sa.raw[122]) << 16 |
                      u32(rf_sa.raw[123]) << 24);
      if (saved <= 0) {
        rfPLAY_SE(2, 0);
        break;
      }
      _Setting_Continue();
      rfTitleBGMstop();
      start_play_timers();
      // resumeScene counts from 1, so 1 picks entry 0. A value outside 1 to 72, or an empty entry,
      // leads to mode 1041 instead of a scene.
      const s32 slot = rf->resumeScene - 1;
      if (rf->resumeScene >= 0 && slot >= 0 && slot < 72 && _SN01_call_scene[slot]) {
        rf_SetEventCell_Continue();
        rf->sceneCall[0] = 0;
        rf->sceneCall[1] = rf->resumeScene - 1;
        rf_ScriptEntry_CallScene(0, rf->resumeScene - 1);
        ScriptSaveCommandRemove();
        rf->mode = 0;
      } else {
        rf->mode = 1041;
      }
      next = 5;
      break;
    }
    default:
      rfTitleBGMstop();
      next = 6;
      break;
  }
  rf_ClearMessage();
  return next;
}

// Builds the lists in one map pass per object kind, so entries are ordered by floor, row and
// column. Objects are recognised by cell code alone and hidden as they are listed, so restore_map
// must have run first.
void _Setting_NewGame() {
  rf->saveCount = 0;
  for (s32 i = 90; i <= 99; ++i) rf_itm_set_count(i, 0);
  for (RfPitfall& e : rf->pit) e = RfPitfall{-1, 0, 0, 0};
  for (RfTreasure& e : rf->tre) e = RfTreasure{-1, 0, 0, 0, 0xFFFF};
  for (RfLockDoor& e : rf->lock) e = RfLockDoor{-1, 0, 0, 0, 0};
  for (RfSphinx& e : rf->sph) e = RfSphinx{-1, 0, 0, 0, 0xFFFF};
  s32 np = 0, nt = 0, nl = 0, ns = 0;
  for (s32 pass = 0; pass < 4; ++pass)
    for (s32 f = 0; f < RF_FLOORS; ++f)
      for (s32 y = 0; y < RF_W; ++y)
        for (s32 x = 0; x < RF_W; ++x) {
          u32 c = rf_map_cell(f, x, y);
          const s8 F = s8(f), X = s8(x), Y = s8(y);
          if (pass == 0 && c == 0x0140) {
            // A full list leaves the code on the map, which is how drop_unlisted_objects finds the
            // cell afterwards. The limit must not exceed the length of rf->pit.
            if (np >= 20) { vostAbortFunc_("pitfall list full", "rf_title", __LINE__); continue; }
            rf->pit[np++] = RfPitfall{F, X, Y, 0};
            rf_map_set(f, x, y, 0);
          } else if (pass == 1 && c == 0x0400) {
            if (nt >= 50) { vostAbortFunc_("treasure list full", "rf_title", __LINE__); continue; }
            rf->tre[nt++] = RfTreasure{F, X, Y, 0, event_on(f, x, y, 0)};
            rf_map_set(f, x, y, 0);
          } else if (pass == 2 && is_lock_code(c)) {
            if (nl >= 50) { vostAbortFunc_("lock-door list full", "rf_title", __LINE__); continue; }
            // The entry keeps the original code, since the map now holds code - 2 and the old one
            // is needed to reveal the door and pick its key.
            rf->lock[nl++] = RfLockDoor{F, X, Y, 0, c};
            rf_map_set(f, x, y, c - 2);
          } else if (pass == 3 && c == 0x0800) {
            if (ns >= 30) { vostAbortFunc_("sphinx list full", "rf_title", __LINE__); continue; }
            // Unlike the other kinds, a sphinx stays on the map, where _CheckNowPlace looks for
            // 0x0800 in the cell ahead.
            rf->sph[ns++] = RfSphinx{F, X, Y, 0, event_on(f, x, y, 10)};
          }
        }
  drop_unlisted_objects();
  rf_MapConvert(rf->pl->floor);
  rf_ScreenPartsGet();
  setDebugPara();
}

void _Setting_Continue() {
  rf_fromDataSaveStructSet();
  if (rf->saveCount <= 0) return;
  if (rf->gainsFlag) RF_CpyLoadRF2VOSTpara();
  else RF_ClrRF2VOSTpara();
  // The map is back to its original codes here, so objects not yet found (state 0) are hidden
  // again; a pit already sprung keeps 0x0140.
  for (const RfPitfall& e : rf->pit)
    if (e.floor >= 0 && e.state == 0) rf_map_set(e.floor, e.x, e.y, 0);
  for (const RfTreasure& e : rf->tre)
    if (e.floor >= 0 && e.state == 0) rf_map_set(e.floor, e.x, e.y, 0);
  // State 1, a door found but still locked, keeps its code. An untouched or an opened door takes
  // code - 2, so 0x0112 becomes 0x0110.
  for (const RfLockDoor& e : rf->lock)
    if (e.floor >= 0 && (e.state == 0 || e.state == 2)) rf_map_set(e.floor, e.x, e.y, e.code - 2);
  drop_unlisted_objects();
  rf_MapConvert(rf->pl->floor);
  rf_ScreenPartsGet();
  rf_itm_set_equipped(rf->pl->equip[0], true);
  rf_itm_set_equipped(rf->pl->equip[1], true);
}
