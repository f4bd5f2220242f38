/*
 * Runs the album as a process that does the work of one state per call. States 0 and 1 load the
 * billboard groups and build the sprites; state 2 reads the pad and branches to the status panel
 * (3), the confirmation (4-7) or the enlarged sticker (15-19), while a new buddy goes through 9-14
 * instead. The party is kept in the game state, so face and mark sprites are rebuilt from it after
 * a change. Choosing and showing come to rest in state 8, where the caller polls for the end,
 * reads the answer and has to end the process itself.
 */
#include "dungeon/h_badysel.h"

#include <cstdio>

#include "adventure/y_advmes.h"
#include "core/h_cdvd.h"
#include "core/h_rwwrap.h"
#include "core/h_snd.h"
#include "core/hh_pad.h"
#include "core/memory.h"
#include "core/vosttask.h"
#include "engine/core/rwtexture.h"
#include "items/h_shops.h"
#include "platform/text/sjis.h"
#include "state/vost_dat.h"
#include "ui2d/h_blbrd.h"
#include "ui2d/h_msgdlg.h"

// Rows are days, columns are party slots, and 0xFFFF forces nothing. Day 2 forces 0x8002 and
// 0x8003. Day 0 forces 0x8019, which is number 25 and outside the grid, so it gets no mark there.
const u16 default_buddy[BADY_DAYS][2] = {
    {0x8019, 0xFFFF}, {0xFFFF, 0xFFFF}, {0x8002, 0x8003}, {0xFFFF, 0xFFFF}, {0x8002, 0xFFFF},
    {0xFFFF, 0xFFFF}, {0xFFFF, 0xFFFF}, {0xFFFF, 0xFFFF}, {0xFFFF, 0xFFFF}, {0xFFFF, 0xFFFF},
    {0xFFFF, 0xFFFF}, {0xFFFF, 0xFFFF}, {0xFFFF, 0xFFFF}, {0x8002, 0xFFFF},
};
// The list stops at the first 0, and the extra column leaves room for that 0 even if a day barred
// all 24 buddies.
const u8 ng_buddy[BADY_DAYS][BADY_BUDDIES + 1] = {
    {}, {}, {}, {}, {}, {}, {2, 3, 4, 6, 7, 8, 9, 22, 0}, {}, {}, {}, {}, {}, {}, {},
};

namespace {

constexpr u16 kParty = 0x8000;
constexpr u16 kEmpty = 0xFFFF;
constexpr u16 kStandIn = 0x801A;  // stands in for buddy 2 once game flag 844 is set
constexpr s32 kPages = 3;

struct Part {
  s32 group, anim;
  f32 depth, x, y;
};
// Group -1 ends the table. choosing_row names rows by their position, so inserting or moving a row
// means changing it too; the rows must also fit in frame[20].
constexpr Part kParts[] = {
    {7, 5, 199, 15, 4},     {7, 0, 198, 35, 12},    {7, 1, 198, 454, 12},  {7, 2, 199, 4, 405},
    {7, 60, 198, 215, 407}, {0, 0, 198, 200, 411},  {7, 61, 198, 270, 407}, {0, 2, 198, 255, 411},
    {7, 62, 198, 323, 407}, {0, 3, 198, 307, 411},  {7, 64, 198, 377, 407}, {0, 4, 198, 361, 411},
    {-1, 0, 0, 0, 0},
};
constexpr Part kHeaderNew = {7, 75, 198, 15, 4};
// The rows of the choosing controls, left out when the album is only shown.
bool choosing_row(s32 i) { return i == 4 || i == 5 || i == 6 || i == 7 || i == 10 || i == 11; }

const char* confirm_text() { return "＠改行＠改行地下遺跡に入りますか？"_sj; }

// Declared ahead because work_of compares against H_BadyChoiceDraw, which itself calls work_of.
BadyChoiceWork* work_of(ProcessRecord* p);

// Gives -1 for a day outside the tables, so callers can test the sign before indexing them.
s32 day() {
  const s32 d = GetGeneralGameDataPtr()->day;
  return d >= 0 && d < BADY_DAYS ? d : -1;
}
// Buddy n has joined when game flag 500 + n is set, so flags 501-524 cover the album. State 14
// sets the same flag for a new buddy.
bool joined(s32 n) { return n >= 1 && n <= BADY_BUDDIES && ChkGameFlag(u16(500 + n), "h_badysel.c", __LINE__); }
// The buddy number a party id shows on the grid (0x801A shows as buddy 2), or 0.
s32 grid_number(u16 id) {
  // Must come before the range check: 0x801A without its top bit is 26, which would count as no
  // buddy.
  if (id == kStandIn) return 2;
  const s32 n = id == kEmpty ? 0 : id & 0x7FFF;
  return n >= 1 && n <= BADY_BUDDIES ? n : 0;
}
// The reverse of grid_number: 5 becomes 0x8005, and 2 becomes 0x8002 or, with flag 844 set,
// 0x801A.
u16 party_id(s32 n) {
  return n == 2 && ChkGameFlag(844, "h_badysel.c", __LINE__) ? kStandIn : u16(kParty | n);
}
// Once flag 1312 is set no slot is forced. Since kEmpty also means "nothing forced", callers test
// for an empty slot before comparing with this.
u16 forced(s32 slot) {
  const s32 d = day();
  if (d < 0 || ChkGameFlag(1312, "h_badysel.c", __LINE__)) return kEmpty;
  return default_buddy[d][slot];
}
// The cursor runs down the columns: 6 is column 1, row 2, so its cell starts at x 234, y 148.
s32 cell_x(s32 cursor) { return 234 * (cursor / 4); }
s32 cell_y(s32 cursor) { return 74 * (cursor % 4); }
// Page 1 with cursor 3 gives buddy 12.
s32 under_cursor(const BadyChoiceWork* w) { return w->page * 8 + w->cursor + 1; }

void drop(BlbrdSprite*& s) {
  H_DestroyBlbrd(s);
  s = nullptr;
}
void fade_in(ProcessRecord* self, BlbrdSprite* s) {
  if (s) __startH_BlbrdFadeInDraw(self, s, 0);
}

// An empty slot also gets a sprite, since n is then 0 and animation 32 is used. For a buddy, 32 +
// n is the animation the grid uses as its name.
void make_faces(ProcessRecord* self, BadyChoiceWork* w) {
  static constexpr f32 kFace[2][2] = {{45, 379}, {123, 379}};
  for (s32 i = 0; i < 2; ++i) {
    drop(w->face[i]);
    const s32 n = grid_number(St_GetBuddy(kParty, i));
    w->face[i] = H_CreateBlbrd(7, 32 + n, kFace[i][0], kFace[i][1], BLBRD_PLAY_LOOP, 198);
    fade_in(self, w->face[i]);
  }
}

// Marks a party member only when its cell is on the current page, with animation 3 for slot 0 and
// 4 for slot 1. Buddy 12 is on page 1, cell 3. Call it again after a change of page or party.
void make_marks(BadyChoiceWork* w) {
  for (s32 i = 0; i < 2; ++i) {
    drop(w->mark[i]);
    const s32 n = grid_number(St_GetBuddy(kParty, i));
    if (n == 0 || (n - 1) / 8 != w->page) continue;
    const s32 c = (n - 1) % 8;
    w->mark[i] = H_CreateBlbrd(7, 3 + i, f32(cell_x(c) + 60), f32(cell_y(c) + 49), BLBRD_PLAY_LOOP, 194);
  }
}

void move_cursor(BadyChoiceWork* w) {
  if (w->cursorSprite)
    w->cursorSprite->x = f32(cell_x(w->cursor) + 31), w->cursorSprite->y = f32(cell_y(w->cursor) + 37);
}

void start_sticker_read(BadyChoiceWork* w, s32 n) {
  char path[40];
  std::snprintf(path, sizeof path, "BLBRD/PURIKURA/PRI%03d.TMX", n);
  w->disc = H_ReqCDvdRead(path, 0);
}
void release_disc(BadyChoiceWork* w) {
  if (w->disc) H_CDvdFree(w->disc);
  w->disc = nullptr;
}
void drop_texture(BadyChoiceWork* w) {
  if (w->texture) RwTextureDestroy(w->texture);
  w->texture = nullptr;
}

// The sticker file of buddy n read and its texture asked for: 1 once the texture is in (or the file
// or its picture was refused, which is said), 0 while waiting.
s32 sticker_ready(BadyChoiceWork* w, s32 n) {
  // A null read means the disc phase is still on. The call that sees the file arrive only places
  // the texture request; later calls poll that request.
  if (!w->read) {
    if (w->disc && !H_ReqCdvdReadSync(w->disc)) return 0;
    if (!w->disc || w->disc->missing) {
      std::fprintf(stderr, "vost: dungeon: BLBRD/PURIKURA/PRI%03d.TMX: not on the disc; the sticker is left out\n", n);
      release_disc(w);
      return 1;
    }
    char name[40];
    std::snprintf(name, sizeof name, "BLBRD/PURIKURA/PRI%03d", n);
    w->read = __H_ReqRwWrapRead(RWWRAP_TEXTURE, name);
    return 0;
  }
  s32 done = 0;
  auto* t = static_cast<RwTexture*>(__H_SyncRwWrap(w->read, &done, nullptr));
  if (!done) return 0;
  // Cleared so that neither a later call nor the delete callback syncs the finished request again.
  // From here the texture belongs to w->texture.
  w->read = nullptr;
  w->texture = t;
  if (!t) std::fprintf(stderr, "vost: dungeon: BLBRD/PURIKURA/PRI%03d.TMX: not a picture the texture reader accepts; the sticker is left out\n", n);
  release_disc(w);
  return 1;
}

// Moves and scales the sticker linearly between (0, -32) and its cell, with t from 0 to 1. Flying
// into cell 0 at t = 0.5 it is at about (81.7, -2.3) with scale 0.58. Without a sticker nothing
// happens, so the states still run their course.
void place_sticker(BadyChoiceWork* w, f32 t, f32 scaleFrom, f32 scaleTo, s32 cell, bool outwards) {
  if (!w->sticker) return;
  const f32 px = f32(cell_x(cell)) + 163.333f, py = f32(cell_y(cell)) + 27.333f;
  const f32 fx = outwards ? px : 0.0f, fy = outwards ? py : -32.0f, tx = outwards ? 0.0f : px,
            ty = outwards ? -32.0f : py;
  w->sticker->scaleX = w->sticker->scaleY = scaleFrom + (scaleTo - scaleFrom) * t;
  w->sticker->x = fx + (tx - fx) * t;
  w->sticker->y = fy + (ty - fy) * t;
}

// Keeps the party id rather than the number; status_follow turns it back with grid_number to find
// the neighbour.
void open_status(ProcessRecord* self, BadyChoiceWork* w, s32 n) {
  w->statusBuddy = party_id(n);
  w->status = start_H_PcStuDraw(self, w->statusBuddy);
}

// A buddy into the party by CIRCLE.
void choose(BadyChoiceWork* w, s32 n) {
  const u16 id = party_id(n);
  const u16 a = St_GetBuddy(kParty, 0), b = St_GetBuddy(kParty, 1);
  // Slot 0 is filled first, unless the buddy is already in slot 1, which would double it. With
  // slot 0 taken, the choice overwrites slot 1: a party of 3 and 5 becomes 3 and 7 when 7 is
  // chosen. A forced buddy in slot 1 is not replaced.
  if (a == kEmpty) {
    if (b != id) St_SetBuddy(kParty, 0, id);
  } else if (!(b != kEmpty && b == forced(1)) && a != id) {
    St_SetBuddy(kParty, 1, id);
  }
}

// TRIANGLE: slot 1 leaves first, then slot 0; the day's forced buddies stay.
void unchoose() {
  const u16 a = St_GetBuddy(kParty, 0), b = St_GetBuddy(kParty, 1);
  // When slot 1 is empty or forced, slot 0 is tried. It can therefore become empty while slot 1 is
  // still filled, and choose fills that gap first.
  if (b != kEmpty && b != forced(1)) St_SetBuddy(kParty, 1, kEmpty);
  else if (a != kEmpty && a != forced(0)) St_SetBuddy(kParty, 0, kEmpty);
}

// Sets up the visit after a yes. An HP parameter of 12 at level 3 gives 120 + 20 = 140 maximum HP,
// and HP is filled up to it. Each buddy's skill count becomes the level of its skill 0 plus one.
void confirm() {
  St_SetMaxHp(0, 10 * St_GetParamHp(kParty) + 10 * (St_GetLv(kParty) - 1));
  St_SetHp(0, St_GetMaxHp(0));
  bool any = false;
  for (s32 i = 0; i < 2; ++i) {
    const u16 id = St_GetBuddy(kParty, i);
    if (id == kEmpty) continue;
    any = true;
    St_SetBuddySkillCount(kParty, i, s16(St_GetBuddySkillLv(id, 0) + 1));
  }
  // One empty item slot is enough to make this false.
  bool full = true;
  for (s32 s = 0; s < ST_ITEM_SLOTS; ++s) full = full && St_GetItemId(s) != ST_NONE;
  if (full) SetPlayerSpMatter(32);
  if (!any) SetPlayerSpMatter(33);
}

// Walks the 24 numbers as a ring. Adding 48 keeps the dividend positive, so stepping back from 1
// gives (0 - 1 + 48) % 24 + 1 = 24. The last step lands on the start again, so a lone joined buddy
// finds itself.
s32 next_joined(s32 from, s32 step) {
  for (s32 k = 1; k <= BADY_BUDDIES; ++k) {
    const s32 n = (from - 1 + step * k + 2 * BADY_BUDDIES) % BADY_BUDDIES + 1;
    if (joined(n)) return n;
  }
  return from;
}

// Handles one action per frame, the earlier tests winning. SELECT, START and CROSS react to a
// fresh press only; the other keys also repeat while held.
void controls(ProcessRecord* self, BadyChoiceWork* w) {
  const u16 pressed = padinfo[0].pressed, keys = u16(padinfo[0].pressed | padinfo[0].repeat);
  const bool choosing = w->mode == BADY_CHOOSE;
  const s32 n = under_cursor(w);
  if (pressed & PAD_SELECT) {
    if (!joined(n)) return;
    ReqSe(1);
    w->state = 15;
  } else if ((pressed & PAD_START) && choosing) {
    ReqSe(1);
    w->state = 4;
  } else if (pressed & PAD_CROSS) {
    ReqSe(2);
    // With answer 0 the caller learns that the choice was left without confirming.
    w->answer = 0;
    w->state = 8;
  } else if (keys & PAD_SQUARE) {
    if (!joined(n)) return;
    ReqSe(1);
    open_status(self, w, n);
    w->state = 3;
  } else if ((keys & PAD_CIRCLE) && choosing) {
    if (!joined(n) || !w->selectable[n]) return;
    ReqSe(1);
    choose(w, n);
    make_faces(self, w);
    make_marks(w);
  } else if ((keys & PAD_TRIANGLE) && choosing) {
    ReqSe(2);
    unchoose();
    make_faces(self, w);
    make_marks(w);
  } else if ((keys & (PAD_R1 | PAD_L1))) {
    const s32 to = w->page + ((keys & PAD_R1) ? 1 : -1);
    // Pages do not wrap around; at either end the key does nothing.
    if (to < 0 || to >= kPages) return;
    ReqSe(0);
    w->page = s16(to);
    H_SetBadyChoiceBlbrd(self);
    make_marks(w);
  } else {
    s32 c = w->cursor;
    // The cursor stops at the edges of the 4 by 2 grid. A direction blocked by an edge falls
    // through to the next test, so UP with RIGHT on the top row moves right.
    if ((keys & PAD_UP) && c % 4 > 0) --c;
    else if ((keys & PAD_DOWN) && c % 4 < 3) ++c;
    else if ((keys & PAD_LEFT) && c >= 4) c -= 4;
    else if ((keys & PAD_RIGHT) && c < 4) c += 4;
    if (c == w->cursor) return;
    ReqSe(0);
    w->cursor = s16(c);
    move_cursor(w);
  }
}

void status_follow(ProcessRecord* self, BadyChoiceWork* w) {
  // The panel closes by itself; its process being gone is the sign to return to the album.
  if (!w->status || !existProcess(w->status)) {
    w->status = nullptr;
    w->state = 2;
    return;
  }
  const u16 keys = u16(padinfo[0].pressed | padinfo[0].repeat);
  if (!(keys & (PAD_LEFT | PAD_RIGHT))) return;
  const s32 n = next_joined(grid_number(w->statusBuddy), (keys & PAD_RIGHT) ? 1 : -1);
  ReqSe(36);
  // The old panel is ended before open_status overwrites the only handle to it.
  killProcess(w->status);
  open_status(self, w, n);
  w->cursor = s16((n - 1) % 8);
  move_cursor(w);
  // Going from buddy 8 to 9 sets cursor 0 and turns to page 1, which needs new cells and marks;
  // within a page the cells can stay.
  if ((n - 1) / 8 != w->page) {
    w->page = s16((n - 1) / 8);
    H_SetBadyChoiceBlbrd(self);
    make_marks(w);
  }
}

ProcWord H_BadyChoiceDraw(ProcessRecord* self) {
  BadyChoiceWork* w = work_of(self);
  if (!w) return PROC_END;
  switch (w->state) {
    case 0: {
      for (s32 g : {24, 7, 0}) _H_SetupBlbrdFile(g, "h_badysel.c", __LINE__);
      // Tells the delete callback that the groups have to be released.
      w->groups = 1;
      if (w->mode == BADY_CHOOSE) {
        // Forced buddies are written over whatever the slots held; a slot without one keeps its
        // buddy.
        for (s32 i = 0; i < 2; ++i)
          if (forced(i) != kEmpty) St_SetBuddy(kParty, i, forced(i));
        for (s32 n = 1; n <= BADY_BUDDIES; ++n) w->selectable[n] = 1;
        if (const s32 d = day(); d >= 0)
          for (s32 k = 0; k < BADY_BUDDIES && ng_buddy[d][k]; ++k)
            if (ng_buddy[d][k] <= BADY_BUDDIES) w->selectable[ng_buddy[d][k]] = 0;
      }
      w->state = 1;
      break;
    }
    case 1:
      // No sprite is made until all three groups report that they are set up.
      if (H_ChkSetupEndBlbrd(24) != 1 || H_ChkSetupEndBlbrd(7) != 1 || H_ChkSetupEndBlbrd(0) != 1) break;
      if (w->mode == BADY_NEW) {
        const s32 n = grid_number(w->newBuddy);
        // Opens the page the new buddy belongs to: number 12 gives page 1.
        w->page = s16(n >= 1 ? (n - 1) / 8 : 0);
        H_SetBadyChoiceBlbrd(self);
        w->frame[0] = H_CreateBlbrd(kParts[0].group, kParts[0].anim, kParts[0].x, kParts[0].y, BLBRD_PLAY_LOOP, kParts[0].depth);
        w->frame[1] = H_CreateBlbrd(kHeaderNew.group, kHeaderNew.anim, kHeaderNew.x, kHeaderNew.y, BLBRD_PLAY_LOOP, kHeaderNew.depth);
        fade_in(self, w->frame[0]);
        fade_in(self, w->frame[1]);
        w->state = 9;
        break;
      }
      H_SetBadyChoiceBlbrd(self);
      for (s32 i = 0; kParts[i].group >= 0; ++i) {
        if (w->mode == BADY_SHOW && choosing_row(i)) continue;
        w->frame[i] = H_CreateBlbrd(kParts[i].group, kParts[i].anim, kParts[i].x, kParts[i].y, BLBRD_PLAY_LOOP, kParts[i].depth);
        fade_in(self, w->frame[i]);
      }
      w->cursorSprite = H_CreateBlbrd(7, 59, 0, 0, BLBRD_PLAY_LOOP, 196);
      move_cursor(w);
      if (w->mode == BADY_CHOOSE) make_faces(self, w);
      else make_marks(w);
      w->state = 2;
      break;
    case 2: controls(self, w); break;
    case 3: status_follow(self, w); break;
    case 4:
      w->dialog = startH_MsgDialogDraw(self, 0, 1, confirm_text(), 149.0f);
      w->state = 5;
      break;
    case 5:
      if (!H_SyncMsgDialog(w->dialog)) break;
      // Option 0 of the dialog confirms; another choice returns to the album with the party as it
      // stands.
      if (H_GetCurMsgDialog(w->dialog) == 0) {
        confirm();
        w->state = 6;
      } else {
        w->state = 2;
      }
      H_FrameOutMsgDialog(w->dialog);
      w->dialog = nullptr;
      break;
    case 6: w->state = 7; break;
    case 7:
      // The answer is set before state 8 shows the end, so a caller that sees the end also gets
      // the right answer.
      w->answer = 1;
      w->state = 8;
      break;
    // The process stays alive here so that the answer can still be read.
    case 8: break;
    case 9:
      start_sticker_read(w, grid_number(w->newBuddy));
      w->counter = 30;
      w->state = 10;
      break;
    case 10:
      // Waits out 30 frames first, even when the file arrives sooner.
      if (w->counter > 0) {
        --w->counter;
        break;
      }
      if (!sticker_ready(w, grid_number(w->newBuddy))) break;
      // A missing sticker does not stop the sequence; the photo still appears and the buddy still
      // joins.
      if (w->texture) {
        w->sticker = H_CreateBlbrdTex(w->texture, 0, -32, 512, 512, 0, 195.0f);
        fade_in(self, w->sticker);
      }
      w->counter = 60;
      w->state = 11;
      break;
    case 11:
      if (--w->counter > 0) break;
      w->counter = 60;
      ReqSe(9);
      w->state = 12;
      break;
    case 12:
      --w->counter;
      // The counter falls from 60 to 0, so t rises from 1/60 to 1 and the scale shrinks from 1 to
      // 0.1667.
      place_sticker(w, f32(60 - w->counter) / 60.0f, 1.0f, 1.0f - 0.8333f, (grid_number(w->newBuddy) - 1) % 8, false);
      if (w->counter <= 0) w->state = 13;
      break;
    case 13: {
      const s32 n = grid_number(w->newBuddy), c = (n - 1) % 8;
      // The buddy's flag is not set yet, so the grid may have left this cell empty. Animation n +
      // 5 is the grid's own photo: 17 for buddy 12.
      w->newPhoto = H_CreateBlbrd(7, n - 1 + 6, f32(cell_x(c) + 36), f32(cell_y(c) + 39), BLBRD_PLAY_LOOP, 198);
      fade_in(self, w->newPhoto);
      ReqSe(35);
      w->state = 14;
      break;
    }
    case 14:
      if (!(padinfo[0].pressed & PAD_CIRCLE)) break;
      // The buddy joins only on this press; ending the process earlier leaves the flag as it was.
      SetGameFlag(u16(500 + grid_number(w->newBuddy)), "h_badysel.c", __LINE__);
      return PROC_END;
    case 15:
      start_sticker_read(w, under_cursor(w));
      w->state = 16;
      break;
    case 16:
    case 17:
      if (!sticker_ready(w, under_cursor(w))) break;
      // Without a picture there is nothing to enlarge, so control returns to the album.
      if (!w->texture) {
        w->state = 2;
        break;
      }
      w->sticker = H_CreateBlbrdTex(w->texture, f32(cell_x(w->cursor)) + 163.333f, f32(cell_y(w->cursor)) + 27.333f, 512,
                                    512, 0, 193.0f);
      if (w->sticker) w->sticker->scaleX = w->sticker->scaleY = 0.166f;
      w->counter = 20;
      w->state = 18;
      break;
    case 18:
      --w->counter;
      place_sticker(w, f32(20 - w->counter) / 20.0f, 0.1667f, 1.0f, w->cursor, true);
      if (w->counter <= 0) w->state = 19;
      break;
    case 19:
      if (!(padinfo[0].pressed & (PAD_SELECT | PAD_CIRCLE | PAD_CROSS))) break;
      // The sprite goes before the texture it was made from.
      drop(w->sticker);
      drop_texture(w);
      w->state = 2;
      break;
    default: break;
  }
  return PROC_CONTINUE;
}

void H_BadyChoiceDrawDell(ProcessRecord* self) {
  // The process is on its way out: its record no longer counts as existing.
  auto* w = static_cast<BadyChoiceWork*>(self->data);
  if (!w) return;
  for (BlbrdSprite*& s : w->frame) drop(s);
  for (BlbrdSprite*& s : w->name) drop(s);
  for (BlbrdSprite*& s : w->photo) drop(s);
  for (BlbrdSprite*& s : w->face) drop(s);
  for (BlbrdSprite*& s : w->mark) drop(s);
  for (BlbrdSprite*& s : w->ng) drop(s);
  drop(w->cursorSprite);
  drop(w->sticker);
  drop(w->newPhoto);
  // A read still under way is synced once more, because a texture that has just finished is not in
  // w->texture yet and would be missed below.
  if (w->read) {
    s32 done = 0;
    if (auto* t = static_cast<RwTexture*>(__H_SyncRwWrap(w->read, &done, nullptr)); done && t) RwTextureDestroy(t);
    w->read = nullptr;
  }
  release_disc(w);
  drop_texture(w);
  if (w->groups)
    for (s32 g : {24, 7, 0}) _H_ReleaseBlbrdFile(g, "h_badysel.c", __LINE__);
  custom_free(w);
  self->data = nullptr;
}

BadyChoiceWork* work_of(ProcessRecord* p) {
  // Checking the process function as well keeps a handle that now belongs to another process from
  // being read as this screen's work.
  return p && existProcess(p) && p->proc == H_BadyChoiceDraw ? static_cast<BadyChoiceWork*>(p->data) : nullptr;
}

ProcessRecord* start(ProcessRecord* parent, s16 mode, u16 buddy) {
  // The zeroed block gives state 0 and null pointers, which the first step and the delete callback
  // rely on. Once registered, the process owns it.
  auto* w = static_cast<BadyChoiceWork*>(custom_calloc(1, sizeof(BadyChoiceWork), MEM_CATEGORY_GAME, "h_badysel.c", __LINE__));
  if (!w) return nullptr;
  w->mode = mode;
  w->newBuddy = buddy;
  ProcessRecord* p = regProcess__(parent, 2113, "H_BadyChoiceDraw", H_BadyChoiceDraw, H_BadyChoiceDrawDell, w);
  if (!p) custom_free(w);
  return p;
}

}  // namespace

ProcessRecord* startH_BuddyChoiceDraw(ProcessRecord* parent) { return start(parent, BADY_CHOOSE, 0); }
ProcessRecord* startH_DispBuddyDraw(ProcessRecord* parent) { return start(parent, BADY_SHOW, 0); }
ProcessRecord* startH_GetBuddyDraw(ProcessRecord* parent, u16 buddy) {
  // Only buddies 1-24 have a place in the album.
  if (grid_number(buddy) == 0 || buddy == kStandIn) {
    std::fprintf(stderr, "vost: dungeon: buddy 0x%04X has no place in the album; it is not shown\n", buddy);
    return nullptr;
  }
  return start(parent, BADY_NEW, buddy);
}

// A screen that no longer exists also counts as finished, so a waiting caller is not held up.
s32 syncH_BuddyChoiceDraw(ProcessRecord* screen) {
  const BadyChoiceWork* w = work_of(screen);
  return !w || w->state == 8 ? 1 : 0;
}
// Read the answer while the process still exists; afterwards this gives 0, the same as a cancel.
s32 ansH_BuddyChoiceDraw(ProcessRecord* screen) {
  const BadyChoiceWork* w = work_of(screen);
  return w ? w->answer : 0;
}
BadyChoiceWork* H_BadyChoiceWork(ProcessRecord* screen) { return work_of(screen); }

// Rebuilds the eight cells of the current page. Old sprites are dropped before the joined test, so
// a cell without a joined buddy ends up empty. Marks are not touched; callers that turn the page
// follow with make_marks.
void H_SetBadyChoiceBlbrd(ProcessRecord* screen) {
  BadyChoiceWork* w = work_of(screen);
  if (!w) return;
  for (s32 c = 0; c < 8; ++c) {
    drop(w->photo[c]);
    drop(w->name[c]);
    drop(w->ng[c]);
    const s32 n = w->page * 8 + c + 1;
    if (!joined(n)) continue;
    w->photo[c] = H_CreateBlbrd(7, w->page * 8 + 6 + c, f32(cell_x(c) + 36), f32(cell_y(c) + 39), BLBRD_PLAY_LOOP, 198);
    w->name[c] = H_CreateBlbrd(7, w->page * 8 + 33 + c, f32(cell_x(c) + 170), f32(cell_y(c) + 44), BLBRD_PLAY_LOOP, 198);
    // selectable is filled in choosing mode only, so the test of the mode has to come first.
    if (w->mode == BADY_CHOOSE && !w->selectable[n])
      w->ng[c] = H_CreateBlbrd(7, 74, f32(cell_x(c) + 150), f32(cell_y(c) + 34), BLBRD_PLAY_LOOP, 194);
  }
}
