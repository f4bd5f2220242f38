// The event item screens: the 45 story items on a triangular palette with a window describing the
// item under the cursor; in get mode an item just found flies into its place, in selection mode the
// player chooses a held, unspent item (for a scene's hand-over, within a theme).
#include <cstdio>
#include <cstring>

#include "core/h_cdvd.h"
#include "core/h_rwwrap.h"
#include "core/h_snd.h"
#include "core/hh_pad.h"
#include "core/memory.h"
#include "core/vosttask.h"
#include "engine/core/rwtexture.h"
#include "engine/plugins/rprandom.h"
#include "items/h_item.h"
#include "items/pending.h"
#include "platform/text/sjis.h"
#include "state/st_tbl.h"
#include "state/vost_dat.h"
#include "ui2d/h_blbrd.h"
#include "ui2d/s_chrfnt.h"

// SAMPLE CONTENT: the palette order (position 0 holds item 21, position 1 item 39), the readings and
// the description lines of the 45 event items.
const s16 arrEvItemNo[EVITEM_COUNT] = {21, 39, 0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                       13, 14, 15, 16, 17, 18, 19, 20, 22, 23, 24, 25, 26, 27, 28,
                                       29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 40, 41, 42, 43, 44};

namespace {

// Shown where an item has no reading: one full-width space, so the reading's canvas still gets a
// printable text.
const char* const kNoRubi = "　"_sj;
const char* const kRubi0 = "がくふ"_sj;

// Three lines of up to 31 bytes plus terminator for each item. Callers reach them by one flat
// index, 3 * item + line.
struct EvTexts {
  char line[EVITEM_COUNT][3][32];
};
// Built on the first call and kept for the rest of the run, so pointers into it stay valid. The
// value-initialised v leaves every byte zero before the lines are printed.
const EvTexts& texts() {
  static const EvTexts t = [] {
    EvTexts v{};
    for (s32 n = 0; n < EVITEM_COUNT; ++n) {
      std::snprintf(v.line[n][0], 32, "STORY ITEM %02d", n);
      std::snprintf(v.line[n][1], 32, "KEPT FOR THE TALE");
      v.line[n][2][0] = 0;  // a line left blank
    }
    return v;
  }();
  return t;
}

}  // namespace

const char* strEvItemNameRubi(s32 n) { return n == 0 ? kRubi0 : kNoRubi; }
const char* strEvItemDetail(s32 i) {
  if (i < 0 || i >= EVITEM_COUNT * 3) return "";
  return texts().line[i / 3][i % 3];
}

// Held flags are 2001 to 2045. The range test comes first, so a bad number yields 0 without
// touching some other flag.
s32 M_EvItem_Held(s32 n) { return n >= 0 && n < EVITEM_COUNT && ChkGameFlag(u16(2001 + n), "m_evitem.c", __LINE__); }
// Spent flags are 2101 to 2145, a hundred above the held ones. A spent item keeps its held flag,
// so callers test both.
s32 M_EvItem_Spent(s32 n) { return n >= 0 && n < EVITEM_COUNT && ChkGameFlag(u16(2101 + n), "m_evitem.c", __LINE__); }

// Turns a position into column and row by peeling off rows of 9, 8, 7 and so on. Position 20:
// minus 9 is 11, minus 8 is 3, which fits the row of 7, so row 2, column 3. The loop stops at row
// 8, the single cell of position 44.
void M_EvItem_CalcNumWH(s32 p, s32* col, s32* row) {
  s32 r = 0;
  while (r < 8 && p >= 9 - r) p -= 9 - r, ++r;
  *row = r;
  *col = p;
}
// The inverse of M_EvItem_CalcNumWH: column 3, row 2 gives 9 + 8 + 3 = 20. The column is not
// checked, so the caller must keep it within 0 to 8 - row.
s32 M_EvItem_Position(s32 col, s32 row) {
  s32 p = 0;
  for (s32 i = 0; i < row; ++i) p += 9 - i;
  return p + col;
}
// Cells are 32 apart, and each row starts 16 further right than the one above, which makes the
// triangle. Position 20 (column 3, row 2) lands at x = 168 + 96 + 32 = 296, y = 69 + 64 = 133.
void M_EvItem_Place(s32 p, f32* x, f32* y) {
  s32 c, r;
  M_EvItem_CalcNumWH(p, &c, &r);
  *x = f32(168 + 32 * c + 16 * r);
  *y = f32(69 + 32 * r);
}
// Searches the palette order backwards from item number to position: item 0 is at position 2. A
// number outside the table gives -1.
s32 M_EvItem_PositionOf(s32 n) {
  for (s32 p = 0; p < EVITEM_COUNT; ++p)
    if (arrEvItemNo[p] == n) return p;
  return -1;
}

// Counts the items the trade screen would accept for this mask: held, unspent and sharing at least
// one bit with it. The conditions match the circle button's test in cursor_control, so change both
// together. A mask of 0 counts nothing.
s32 M_EvItem_HitSeaCatNum(u64 mask) {
  s32 n = 0;
  for (s32 i = 0; i < EVITEM_COUNT; ++i) {
    const ItemTblRow* r = GetItemTblPtr(u16(ITEM_EVENT_FIRST + i));
    if (M_EvItem_Held(i) && !M_EvItem_Spent(i) && r && (r->mask & mask)) ++n;
  }
  return n;
}

namespace {

// Distance by which the palette is pushed right when hidden. The frame rests at x = 111, so it
// parks at 512, the right edge, and the leftmost item goes from 168 to 569.
constexpr f32 HIDDEN_DX = 401;

// Accepts null, so callers need not check whether a sprite was created.
void set_alpha(BlbrdSprite* s, u8 a) {
  if (s)
    for (auto& c : s->fade) c.a = a;
}

// ---- the palette ----

struct EvItemPltWork {
  // Filled in by M_EvItemDraw after the palette process is registered, because the sparkles are
  // started with that process as argument.
  ProcessRecord* sparkles;
  BlbrdSprite* frame;
  // Indexed by item number, not by palette position. Entries of items not held stay null.
  BlbrdSprite* item[EVITEM_COUNT];
  // Four copies of the found item that fly in from the screen edges; used in get mode.
  BlbrdSprite* arrival[4];
  BlbrdSprite* cursor[2];
  BlbrdSprite* mark;
  f32 px[EVITEM_COUNT], py[EVITEM_COUNT];  // by event item number
  // Whether the palette is in view or sliding in; M_EvItemPlt_SetMove flips it to pick the slide's
  // direction.
  u32 shown;
  // Set by the screen and obeyed in state 8, so a slide in progress finishes first.
  u32 endRequest;
  // step counts frames within a state and is cleared by set_state. tick runs on through all
  // states, and its lowest bit thins out the sparkles.
  u16 state, step, tick;
  s16 mode, current;
  // Nonzero once sprite group 6 has been requested, which tells plt_dell that there is a request
  // to release.
  u32 group;
};

void move(ProcessRecord* self, BlbrdSprite* s, f32 x, f32 y, s32 frames) {
  if (s) startH_MoveBlbrd(self, s, 0, x, y, frames);
}

// Sends the whole palette to its resting places shifted by dx, in 10 frames: 0 brings it in,
// HIDDEN_DX takes it out. The arrival copies are left out, as they are transparent by the time it
// leaves.
void move_all(ProcessRecord* self, EvItemPltWork* w, f32 dx) {
  const s32 n = w->current;
  move(self, w->frame, 111 + dx, 55, 10);
  for (s32 i = 0; i < EVITEM_COUNT; ++i) move(self, w->item[i], w->px[i] + dx, w->py[i], 10);
  move(self, w->cursor[0], w->px[n] + dx, w->py[n], 10);
  move(self, w->cursor[1], w->px[n] + dx, w->py[n] + 29, 10);
  move(self, w->mark, w->px[n] + dx, w->py[n], 10);
}

// Clearing step makes the new state's step == 0 block run once on entry. Changing state without it
// would skip the start of a movement.
void set_state(EvItemPltWork* w, u16 s) {
  w->state = s;
  w->step = 0;
}

// States: 0 and 1 load the sprites, 2 creates them, 3 slides in, 4 plays the arrival in get mode
// or 5 shows the cursor in selection mode, then 8 rests. From rest, cursor_control sets 7 to move
// the cursor, and M_EvItemPlt_SetMove sets 6 to slide out or 3 to slide in.
ProcWord plt_proc(ProcessRecord* self) {
  auto* w = static_cast<EvItemPltWork*>(self->data);
  ++w->tick;
  const s32 n = w->current;
  switch (w->state) {
    case 0:
      _H_SetupBlbrdFile(6, "m_evitem.c", __LINE__);
      w->group = 1;
      set_state(w, 1);
      break;
    case 1:
      if (H_ChkSetupEndBlbrd(6) == 1) set_state(w, 2);
      break;
    case 2:
      w->frame = H_CreateBlbrd(6, 46, 512, 55, BLBRD_PLAY_LOOP, 140);
      for (s32 p = 0; p < EVITEM_COUNT; ++p) {
        const s32 i = arrEvItemNo[p];
        // Places are filled in for items not held too, since the cursor can stand on an empty cell
        // and reads px and py there.
        M_EvItem_Place(p, &w->px[i], &w->py[i]);
        if (!M_EvItem_Held(i)) continue;
        w->item[i] = H_CreateBlbrd(6, i, w->px[i] + HIDDEN_DX, w->py[i], BLBRD_PLAY_LOOP, 130);
        // The found item starts transparent; its own sprite is revealed when the four copies meet
        // on its cell.
        if (w->mode == 0 && i == n) set_alpha(w->item[i], 0);
        if (M_EvItem_Spent(i) && w->item[i])
          for (auto& c : w->item[i]->colour) c.r = c.g = c.b = 128;
      }
      if (w->mode == 0) {
        // Start points above, below, left and right, in line with the item's cell, so each copy
        // flies along one axis. For item 21 at (168, 69) these are (168, -32), (168, 448), (-32,
        // 69) and (512, 69).
        const f32 at[4][2] = {{w->px[n], -32}, {w->px[n], 448}, {-32, w->py[n]}, {512, w->py[n]}};
        for (s32 k = 0; k < 4; ++k) {
          w->arrival[k] = H_CreateBlbrd(6, n, at[k][0], at[k][1], BLBRD_PLAY_LOOP, 110);
          set_alpha(w->arrival[k], 128);
        }
      }
      w->cursor[0] = H_CreateBlbrd(6, 48, w->px[n] + HIDDEN_DX, w->py[n], BLBRD_PLAY_LOOP, 110);
      w->cursor[1] = H_CreateBlbrd(6, 55, w->px[n] + HIDDEN_DX, w->py[n] + 29, BLBRD_PLAY_LOOP, 109.9f);
      // Created frozen and transparent; state 4 sets it playing when the item lands, so it stays
      // unseen in selection mode.
      w->mark = H_CreateBlbrd(6, 54, w->px[n], w->py[n], BLBRD_PLAY_FROZEN, 110);
      for (BlbrdSprite* s : {w->cursor[0], w->cursor[1], w->mark}) set_alpha(s, 0);
      w->shown = 1;
      set_state(w, 3);
      break;
    case 3:
      if (w->step == 0) move_all(self, w, 0);
      // The state lasts 10 frames, the same length as the moves started by move_all, so the next
      // state finds everything in place.
      if (++w->step >= 10) set_state(w, w->mode == 0 ? 4 : 5);
      break;
    case 4:
      // Timeline of the arrival: copies start at step 0 and take 10 frames, the real item replaces
      // them at step 10, the cursor appears at step 20, and the palette goes to rest after step
      // 30.
      if (w->step == 0) {
        for (BlbrdSprite* s : w->arrival) move(self, s, w->px[n], w->py[n], 10);
        ReqSe(9);
      } else if (w->step == 10) {
        if (w->mark) w->mark->playMode = BLBRD_PLAY_END, set_alpha(w->mark, 255);
        set_alpha(w->item[n], 255);
        for (BlbrdSprite* s : w->arrival) set_alpha(s, 0);
        ReqVoiceNaviSe(14);
      } else if (w->step == 20) {
        set_alpha(w->cursor[0], 255);
        set_alpha(w->cursor[1], 255);
      }
      if (++w->step > 30) set_state(w, 8);
      break;
    case 5:
      if (w->step == 0) set_alpha(w->cursor[0], 255), set_alpha(w->cursor[1], 255);
      if (++w->step >= 10) set_state(w, 8);
      break;
    case 6:
      if (w->step == 0) move_all(self, w, HIDDEN_DX);
      if (++w->step >= 10) {
        w->shown = 0;
        set_state(w, 8);
      }
      break;
    case 7:
      // current was already changed by cursor_control, so n is the new cell. The state's 3 frames
      // match the length of the move.
      if (w->step == 0) {
        move(self, w->cursor[0], w->px[n], w->py[n], 3);
        move(self, w->cursor[1], w->px[n], w->py[n] + 29, 3);
      }
      if (++w->step >= 3) set_state(w, 8);
      break;
    case 8:
      // The screen calls M_EvItemPlt_SetMove before setting endRequest, so the palette passes
      // through state 6 and ends here once it is out of view.
      if (w->endRequest) {
        set_state(w, 9);
        return PROC_END;
      }
      break;
    default: return PROC_END;
  }
  // Sparkles under the cursor on odd ticks while it rests or moves.
  if ((w->state == 7 || w->state == 8) && (w->tick & 1) && !w->endRequest && H_ChkSetupEndBlbrd(0) == 1)
    startH_ItmScn1CurSubDraw(w->sparkles, w->px[n], w->py[n] + 29, 109);
  return PROC_CONTINUE;
}

// Destroys the sprites before giving back the group they came from, then frees the work. Clearing
// data makes a second call return at once.
void plt_dell(ProcessRecord* self) {
  auto* w = static_cast<EvItemPltWork*>(self->data);
  if (!w) return;
  H_DestroyBlbrd(w->frame);
  for (BlbrdSprite* s : w->item) H_DestroyBlbrd(s);
  for (BlbrdSprite* s : w->arrival) H_DestroyBlbrd(s);
  for (BlbrdSprite* s : w->cursor) H_DestroyBlbrd(s);
  H_DestroyBlbrd(w->mark);
  if (w->group) _H_ReleaseBlbrdFile(6, "m_evitem.c", __LINE__);
  custom_free(w);
  self->data = nullptr;
}

// ---- the window ----

struct EvItemWinWork {
  ProcessRecord* text[5];  // name, reading, three lines
  BlbrdSprite* frame;
  BlbrdSprite* picture;
  u16 state;
  s16 item;
  // The wanted visibility; a change takes effect when update is set and the window is in state 8.
  u32 visible;
  u32 update;
  char path[32];
  // The file request. It is held until the texture read has finished, not merely until the file
  // has arrived.
  CDvdReadReq* disc;
  RwWrapReq* read;
  // Owned by the window, not by the picture sprite: drop_picture destroys both.
  RwTexture* texture;
  u32 group;
  // One mark per item, so a picture that cannot be shown is logged once and not on every visit of
  // the cursor.
  u8 reported[EVITEM_COUNT];
};

// The frame follows visible in any case. For an item not held it stops there, as state 3 has
// already dropped the picture and emptied the texts.
void apply_visibility(EvItemWinWork* w) {
  const u8 a = w->visible ? 255 : 0;
  set_alpha(w->frame, a);
  if (!M_EvItem_Held(w->item)) return;
  set_alpha(w->picture, a);
  for (ProcessRecord* t : w->text)
    if (t && existProcess(t)) M_CHRFNT_SetAlphaP(t, w->visible ? 1.0f : 0.0f);
}

// The sprite goes before the texture it draws from. Both pointers are cleared, so calling this
// with nothing loaded, or twice, does no harm.
void drop_picture(EvItemWinWork* w) {
  H_DestroyBlbrd(w->picture);
  w->picture = nullptr;
  if (w->texture) RwTextureDestroy(w->texture);
  w->texture = nullptr;
}

void report(EvItemWinWork* w, const char* why) {
  if (w->item < 0 || w->item >= EVITEM_COUNT || w->reported[w->item]) return;
  w->reported[w->item] = 1;
  std::fprintf(stderr, "vost: items: %s: %s\n", w->path, why);
}

// States 0 to 2 load the group and create frame and texts once. State 3 starts an item: 4 waits
// for the file, 5 for the texture, 6 prints the texts, 8 rests. To show another item,
// cursor_control sets item and puts the window back to 3, reusing the canvases.
ProcWord win_proc(ProcessRecord* self) {
  auto* w = static_cast<EvItemWinWork*>(self->data);
  switch (w->state) {
    case 0:
      _H_SetupBlbrdFile(6, "m_evitem.c", __LINE__);
      w->group = 1;
      w->state = 1;
      break;
    case 1:
      if (H_ChkSetupEndBlbrd(6) == 1) w->state = 2;
      break;
    case 2: {
      w->frame = H_CreateBlbrd(6, 47, 8, 265, BLBRD_PLAY_LOOP, 139);
      set_alpha(w->frame, 0);
      // In the order of text[]: name, reading, three lines. The reading uses font 1 and sits 14
      // above the name.
      const struct {
        s32 font;
        f32 x, y;
      } at[5] = {{0, 112, 289}, {1, 113, 275}, {0, 112, 319}, {0, 112, 339}, {0, 112, 359}};
      for (s32 i = 0; i < 5; ++i)
        w->text[i] = S_CHRFNT_SjisPrint(self, at[i].font, 0xFFD1DAE2u, "%s", "", at[i].x, at[i].y, 0.0f, 120.0f, 1.0f);
      w->visible = 1;
      w->state = 3;
      break;
    }
    case 3:
      if (M_EvItem_Held(w->item)) {
        // Item 7 gives BLBRD/EVITEM/EVI007.TMX, 23 characters, well inside the 32 bytes of path.
        std::snprintf(w->path, sizeof w->path, "BLBRD/EVITEM/EVI0%02d.TMX", w->item);
        w->disc = H_ReqCDvdRead(w->path, 0);
        w->state = 4;
      } else {
        // An item not held leaves just the frame: the old picture is dropped and all five texts
        // are emptied without any read.
        drop_picture(w);
        for (ProcessRecord* t : w->text)
          if (t && existProcess(t)) S_CHRFNT_SjisPrintf(t, "%s", "");
        apply_visibility(w);
        w->state = 8;
      }
      break;
    case 4:
      // The previous item's picture and texts stay up while the file is being read; the picture
      // goes once the read is over.
      if (!H_ReqCdvdReadSync(w->disc)) break;
      drop_picture(w);
      if (w->disc->missing) {
        report(w, "not on the disc");
        H_CDvdFree(w->disc);
        w->disc = nullptr;
        w->state = 6;
        break;
      }
      w->read = __H_ReqRwWrapRead(0, w->path);
      w->state = 5;
      break;
    case 5: {
      // The returned pointer counts once done is set. Until then the state repeats, and texture
      // was cleared in state 4, so nothing is overwritten.
      s32 done = 0;
      w->texture = static_cast<RwTexture*>(__H_SyncRwWrap(w->read, &done, nullptr));
      if (!done) break;
      // Cleared so that win_dell does not wait on a read that has already been collected.
      w->read = nullptr;
      H_CDvdFree(w->disc);
      w->disc = nullptr;
      if (w->texture)
        w->picture = H_CreateBlbrdTex(w->texture, 8 + 13, 265 + 25, 128, 128, 0, 130);
      else
        report(w, "not a picture the texture reader accepts");
      w->state = 6;
      break;
    }
    case 6:
      // The texts come whether or not the picture did.
      if (w->text[0]) S_CHRFNT_SjisPrintf(w->text[0], "%s", GetItemName(u16(ITEM_EVENT_FIRST + w->item)));
      if (w->text[1]) S_CHRFNT_SjisPrintf(w->text[1], "%s", strEvItemNameRubi(w->item));
      for (s32 i = 0; i < 3; ++i)
        if (w->text[2 + i]) S_CHRFNT_SjisPrintf(w->text[2 + i], "%s", strEvItemDetail(3 * w->item + i));
      apply_visibility(w);
      w->state = 8;
      break;
    case 8:
      if (w->update) {
        w->update = 0;
        apply_visibility(w);
      }
      break;
    default: break;
  }
  return PROC_CONTINUE;
}

void win_dell(ProcessRecord* self) {
  auto* w = static_cast<EvItemWinWork*>(self->data);
  if (!w) return;
  if (w->read) {
    s32 done = 0;
    if (RwTexture* t = static_cast<RwTexture*>(__H_SyncRwWrap(w->read, &done, nullptr)); done && t) RwTextureDestroy(t);
  }
  // Still set if the window is killed during states 4 or 5. win_proc clears the pointer wherever
  // it frees the request, so it is not freed twice.
  if (w->disc) H_CDvdFree(w->disc);
  drop_picture(w);
  H_DestroyBlbrd(w->frame);
  if (w->group) _H_ReleaseBlbrdFile(6, "m_evitem.c", __LINE__);
  custom_free(w);
  self->data = nullptr;
}

// ---- the screen ----

struct EvItemDrawWork {
  ProcessRecord* palette;
  ProcessRecord* window;
  u16 state;
  // The cursor's cell, kept in step with current through arrEvItemNo.
  s32 col, row;
  // Otherwise an item number from 0 to 44, -1 for closed without a choice, or -2 for R1.
  s16 result;  // -3 while undecided
  s16 mode;    // 0 get, 1 selection
  s16 current;
  // moved: the palette has yet to hear of a cursor move. winUpdate: the window has yet to be given
  // the new item. They let input run ahead of the animations.
  u32 moved, winUpdate;
  u64 mask;
  // Kept apart from mask so that a themed screen with a mask of 0 accepts nothing, while an
  // unthemed one accepts any held, unspent item.
  u32 maskOn;
  u32 groups;
};

// Looks the process up anew each time and gives null once it has ended. Don't keep the result
// across frames.
EvItemPltWork* plt(EvItemDrawWork* w) {
  return w->palette && existProcess(w->palette) ? static_cast<EvItemPltWork*>(w->palette->data) : nullptr;
}
EvItemWinWork* win(EvItemDrawWork* w) {
  return w->window && existProcess(w->window) ? static_cast<EvItemWinWork*>(w->window->data) : nullptr;
}
// A palette that is gone counts as idle, otherwise the states waiting for it would hang.
bool plt_idle(EvItemDrawWork* w) {
  EvItemPltWork* p = plt(w);
  return !p || p->state == 8;
}
bool win_idle(EvItemDrawWork* w) {
  EvItemWinWork* p = win(w);
  return !p || p->state == 8;
}

// Ignored unless the palette is at rest, so callers wait for plt_idle first.
void M_EvItemPlt_SetMove(EvItemDrawWork* w) {
  EvItemPltWork* p = plt(w);
  if (!p || p->state != 8) return;
  p->shown = !p->shown;
  set_state(p, p->shown ? 3 : 6);
}
void M_EvItemWin_Invisible(EvItemDrawWork* w) {
  EvItemWinWork* p = win(w);
  if (!p || p->state != 8) return;
  p->visible = 0;
  p->update = 1;
}

// First moves the cell, then passes the move to the palette and later to the window as each falls
// idle, and last reads the buttons that decide the result.
void cursor_control(EvItemDrawWork* w) {
  const u16 rep = padinfo[0].repeat, prs = padinfo[0].pressed;
  s32 c = w->col, r = w->row;
  bool dir = true;
  // Rows are shifted by half a cell, so going straight up must zigzag: the column grows by one on
  // entering an even row. From row 3, column 2 (x 280) up to row 2, column 3 (x 296), then row 1,
  // column 3 (x 280).
  if (rep & PAD_UP) {
    if (--r < 0) r = 8, c = 0;
    else if (r % 2 == 0) ++c;
  } else if (rep & PAD_DOWN) {
    // Past the single bottom cell the cursor wraps to column 4 of the top row. Both are at x =
    // 296, so it stays in line.
    if (++r > 8) r = 0, c = 4;
    else {
      if (r % 2 == 0) --c;
      // Each row is one cell shorter than the one above, so the last column must be pulled in.
      if (c > 8 - r) c = 8 - r;
      if (c < 0) c = 0;
    }
  } else if (rep & PAD_LEFT) {
    // The bottom row has one cell, so left and right step up to the two cells of row 7 instead of
    // wrapping in place.
    if (r == 8) r = 7, c = 0;
    else if (--c < 0) c = 8 - r;
  } else if (rep & PAD_RIGHT) {
    if (r == 8) r = 7, c = 1;
    else if (++c > 8 - r) c = 0;
  } else {
    dir = false;
  }
  if (dir) {
    if (c > 8 - r) c = 8 - r;
    w->col = c, w->row = r;
    w->current = arrEvItemNo[M_EvItem_Position(c, r)];
    ReqSe(0);
    w->moved = 1;
  }
  // Moves made while the palette is still animating collapse into one: it goes straight to the
  // latest item.
  if (w->moved && plt_idle(w)) {
    w->moved = 0;
    if (EvItemPltWork* p = plt(w)) {
      p->current = w->current;
      set_state(p, 7);
    }
    w->winUpdate = 1;
  }
  // State 7 was just set, so this waits until the cursor has arrived. The window is then reloaded
  // once, not for every cell passed on the way.
  if (w->winUpdate && plt_idle(w) && win_idle(w)) {
    w->winUpdate = 0;
    if (EvItemWinWork* p = win(w); p && p->item != w->current) {
      p->item = w->current;
      p->state = 3;
    }
  }
  if (prs & PAD_CIRCLE) {
    const s32 n = w->current;
    const ItemTblRow* row = GetItemTblPtr(u16(ITEM_EVENT_FIRST + n));
    // An item not held, already spent or outside the theme makes the press do nothing, and the
    // screen stays open.
    if (M_EvItem_Held(n) && !M_EvItem_Spent(n) && (!w->maskOn || (row && (row->mask & w->mask)))) {
      w->result = s16(n);
      ReqSe(1);
    }
  } else if (prs & PAD_CROSS) {
    w->result = s16(-1);  // 65535
    ReqSe(2);
  } else if ((prs & PAD_R1) && w->mask == 0 && !w->maskOn) {
    // Available on the plain use screen alone; a themed screen has maskOn set.
    w->result = s16(-2);  // 65534
  } else if ((prs & PAD_SELECT) && win_idle(w)) {
    if (EvItemWinWork* p = win(w)) {
      p->visible = !p->visible;
      p->update = 1;
    }
  }
}

// States 0 and 1 load the groups, 2 starts the palette, 3 the window, 4 places the cursor, 5 takes
// input, 6 waits for the palette to leave. In state 7 the finished screen stays alive until sync
// collects the result.
ProcWord M_EvItemDraw(ProcessRecord* self) {
  auto* w = static_cast<EvItemDrawWork*>(self->data);
  switch (w->state) {
    case 0:
      _H_SetupBlbrdFile(0, "m_evitem.c", __LINE__);
      _H_SetupBlbrdFile(6, "m_evitem.c", __LINE__);
      w->groups = 1;
      w->state = 1;
      break;
    case 1:
      if (H_ChkSetupEndBlbrd(0) == 1 && H_ChkSetupEndBlbrd(6) == 1) w->state = 2;
      break;
    case 2: {
      // Must come before the palette is started, as the palette creates sprites just for held
      // items.
      if (w->mode == 0 && !M_EvItem_Held(w->current)) SetGameFlag(u16(2001 + w->current), "m_evitem.c", __LINE__);
      w->moved = w->winUpdate = 0;
      w->result = -3;
      auto* p = static_cast<EvItemPltWork*>(custom_calloc(1, sizeof(EvItemPltWork), MEM_CATEGORY_GAME, "m_evitem.c", __LINE__));
      // With no memory or no process the state is left as it is, so the start is tried again on
      // the next frame.
      if (!p) break;
      p->mode = w->mode, p->current = w->current;
      w->palette = regProcess__(self, 2113, "M_EvItemPlt", plt_proc, plt_dell, p);
      if (!w->palette) {
        custom_free(p);
        break;
      }
      p->sparkles = startH_ItmScn1CurSubDraw2(w->palette);
      w->state = 3;
      break;
    }
    case 3: {
      // The window waits for the palette to come to rest, so in get mode the description appears
      // after the item has landed.
      if (!plt_idle(w)) break;
      auto* p = static_cast<EvItemWinWork*>(custom_calloc(1, sizeof(EvItemWinWork), MEM_CATEGORY_GAME, "m_evitem.c", __LINE__));
      if (!p) break;
      p->item = w->current;
      w->window = regProcess__(self, 2113, "M_EvItemWin", win_proc, win_dell, p);
      if (!w->window) {
        custom_free(p);
        break;
      }
      w->state = 4;
      break;
    }
    case 4: {
      if (!win_idle(w)) break;
      s32 c = 0, r = 0;
      // Finds the starting cell from the item: item 1 is at position 3, so column 3, row 0.
      M_EvItem_CalcNumWH(M_EvItem_PositionOf(w->current), &c, &r);
      w->col = c, w->row = r;
      w->state = 5;
      break;
    }
    case 5:
      if (w->result != -3) {
        // The choice may be made while the cursor or window is still busy, and both closing calls
        // ignore a busy target, hence the wait.
        if (plt_idle(w) && win_idle(w)) {
          M_EvItemPlt_SetMove(w);
          M_EvItemWin_Invisible(w);
          if (EvItemPltWork* p = plt(w)) p->endRequest = 1;
          w->state = 6;
        }
        break;
      }
      if (w->mode == 0) {
        if ((padinfo[0].pressed & (PAD_CIRCLE | PAD_CROSS)) && plt_idle(w)) {
          M_EvItemPlt_SetMove(w);
          M_EvItemWin_Invisible(w);
          ReqSe(1);
          if (EvItemPltWork* p = plt(w)) p->endRequest = 1;
          w->result = -1;
          w->state = 6;
        }
        break;
      }
      cursor_control(w);
      break;
    case 6:
      // Both idle tests also hold for a process that is gone; the last condition is the one that
      // waits for the palette's end.
      if (plt_idle(w) && win_idle(w) && !plt(w)) w->state = 7;
      break;
    default: break;
  }
  return PROC_CONTINUE;
}

void M_EvItemDrawDell(ProcessRecord* self) {
  auto* w = static_cast<EvItemDrawWork*>(self->data);
  if (!w) return;
  if (w->groups) {
    _H_ReleaseBlbrdFile(0, "m_evitem.c", __LINE__);
    _H_ReleaseBlbrdFile(6, "m_evitem.c", __LINE__);
  }
  custom_free(w);
  self->data = nullptr;
}

// The work belongs to the process once it is registered and is freed by M_EvItemDrawDell; before
// that a failure must free it here. current is an item number, not an item id.
ProcessRecord* start_screen(ProcessRecord* parent, s16 mode, s16 current, u64 mask, u32 maskOn) {
  auto* w = static_cast<EvItemDrawWork*>(custom_calloc(1, sizeof(EvItemDrawWork), MEM_CATEGORY_GAME, "m_evitem.c", __LINE__));
  if (!w) return nullptr;
  w->mode = mode, w->current = current, w->mask = mask, w->maskOn = maskOn;
  w->result = -3;
  ProcessRecord* p = regProcess__(parent, 2113, "M_EvItemDraw", M_EvItemDraw, M_EvItemDrawDell, w);
  if (!p) custom_free(w);
  return p;
}

// To be polled each frame: 0 while the screen runs, 1 once it is over. That call also kills the
// screen, so the handle must be dropped. A screen already gone reports -1, the same as a cancel.
s32 sync(ProcessRecord* screen, s16* result) {
  if (!screen || !existProcess(screen)) {
    if (result) *result = -1;
    return 1;
  }
  auto* w = static_cast<EvItemDrawWork*>(screen->data);
  // A refused start is a screen without work that ends at its first frame.
  if (!w || w->state != 7) return 0;
  // Read before the kill, since the work is freed along with the process.
  if (result) *result = w->result;
  killProcess(screen);
  return 1;
}

// The wrapper of the dungeon's command: its only child is the get screen; it ends once that has.
struct ObjGetWork {
  ProcessRecord* screen;
};
ProcWord obj_get(ProcessRecord* self) {
  auto* w = static_cast<ObjGetWork*>(self->data);
  return syncM_DngEvItemGetScreen(w->screen) ? PROC_END : PROC_CONTINUE;
}
void obj_get_dell(ProcessRecord* self) {
  custom_free(self->data);
  self->data = nullptr;
}

}  // namespace

ProcessRecord* startM_DngEvItemGetScreen(ProcessRecord* parent, u16 item) {
  if (item < ITEM_EVENT_FIRST || item >= ITEM_EVENT_FIRST + EVITEM_COUNT) {
    // No event item has this id: no flag is set and the screen is over at once.
    std::printf("m_evitem : %u is no event item\n", unsigned(item));
    return vostClosedScreen(parent, "M_EvItemDraw");
  }
  return start_screen(parent, 0, s16(item - ITEM_EVENT_FIRST), 0, 0);
}
// Starts on item 1 with no theme, so R1 can leave with -2.
ProcessRecord* startM_DngEvItemUseScreen(ProcessRecord* parent) { return start_screen(parent, 1, 1, 0, 0); }
// With the theme switched on, an item must share a bit with mask to be chosen, and R1 is ignored.
ProcessRecord* startM_EvItemTradeDraw(ProcessRecord* parent, u64 mask) { return start_screen(parent, 1, 1, mask, 1); }
s32 syncM_EvItemDraw(ProcessRecord* screen, s16* result) { return sync(screen, result); }
s32 syncM_DngEvItemUseScreen(ProcessRecord* screen, s16* result) { return sync(screen, result); }
s32 syncM_DngEvItemGetScreen(ProcessRecord* screen) { return sync(screen, nullptr); }

ProcessRecord* startM_ObjGetDraw(ProcessRecord* parent, u16 item) {
  auto* w = static_cast<ObjGetWork*>(custom_calloc(1, sizeof(ObjGetWork), MEM_CATEGORY_GAME, "m_evitem.c", __LINE__));
  if (!w) return nullptr;
  // Registered first because the get screen needs it as parent. If that screen cannot be started,
  // its null handle counts as over and the wrapper ends on its first run.
  ProcessRecord* p = regProcess__(parent, 2113, "M_ObjGetDraw", obj_get, obj_get_dell, w);
  if (!p) {
    custom_free(w);
    return nullptr;
  }
  w->screen = startM_DngEvItemGetScreen(p, item);
  return p;
}
ProcessRecord* startM_ObjGetDraw_test(ProcessRecord* parent) { return startM_ObjGetDraw(parent, 429); }

// Sets all 45 held flags in the game state and leaves them set. With the theme on and a mask of 0,
// circle accepts nothing, so cross is the way out.
ProcessRecord* startM_EvItemDraw_test(ProcessRecord* parent) {
  for (s32 n = 0; n < EVITEM_COUNT; ++n) SetGameFlag(u16(2001 + n), "m_evitem.c", __LINE__);
  return start_screen(parent, 1, 1, 0, 1);
}

// For looking in from outside: -1 if the process or its work is gone. The handle must come from
// start_screen, as the type of its work is not checked.
s16 M_EvItemDrawState(ProcessRecord* p, s32* col, s32* row, s16* current) {
  if (!p || !existProcess(p) || !p->data) return -1;
  auto* w = static_cast<EvItemDrawWork*>(p->data);
  if (col) *col = w->col;
  if (row) *row = w->row;
  if (current) *current = w->current;
  return s16(w->state);
}
s16 M_EvItemPaletteState(ProcessRecord* p) {
  if (!p || !existProcess(p) || !p->data) return -1;
  auto* w = static_cast<EvItemDrawWork*>(p->data);
  EvItemPltWork* q = plt(w);
  return q ? s16(q->state) : -1;
}
