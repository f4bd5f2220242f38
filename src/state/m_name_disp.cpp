// The name entry's displays: the keyboard panel, the key cursor, the position cursor, the slot
// frames, the field canvases and the prompt and confirmation box. Each follows the name entry's work
// record, which it reads through its parent, and runs after the name entry in the frame.
#include <cstring>

#include "core/hh_pad.h"
#include "core/memory.h"
#include "core/pending.h"
#include "core/vosttask.h"
#include "state/m_name.h"
#include "state/screen_proc.h"
#include "ui2d/h_blbrd.h"
#include "ui2d/pending.h"
#include "ui2d/s_chrfnt.h"

namespace {

// Draws the parts of the name entry screen and keeps them in step with it. Each process reads
// state, slot position, key position and composition length from its parent's work on each pass,
// so the entry steers them mainly by changing its own fields. In entry state 8 the name is typed,
// and in state 10 the reading. The prompt also reports back: it leaves its answer in its own work
// and rests in state 3 until it is told to end. The field canvases are no process of this kind;
// they are killed and created anew whenever their text is drawn.
NameEntryWork* entry_of(ProcessRecord* self) { return static_cast<NameEntryWork*>(self->parent->data); }

template <typename W>
ProcessRecord* start(ProcessRecord* entry, const char* name, ProcFunc proc, DellFunc dell, W** out = nullptr) {
  // out hands the new work record to the caller, which can then fill in a field before the process
  // first reads it.
  return startScreenProcess(entry, 2113, name, proc, dell, "m_name", __LINE__, out);
}

void free_work(ProcessRecord* self) {
  custom_free(self->data);
  self->data = nullptr;
}

void set_colour(ProcessRecord* canvas, s32 glyph, s32 set) {
  const f32* c = m_name_rgba_p[set];
  S_CHRFNT_SetRgbaPN(canvas, glyph, c[0], c[1], c[2], c[3]);
}

// The two entry states in which the on-screen keyboard takes input; outside them the panel and the
// key cursor are hidden.
bool entering(const NameEntryWork* e) { return e->state == 8 || e->state == 10; }

// ---- keyboard panel ----

struct Button {
  f32 x, y;
  // Sprite animations for the button when it cannot be used, when it can, and for the flash when
  // it is pressed.
  s32 anim[3];
  u16 pad;
};
// The index in this table is the button number that usable() and the panel's loops test, so the
// order must stay as it is.
const Button kButtons[7] = {
    {437, 338, {2, 8, 14}, PAD_R1},    {437, 379, {3, 9, 15}, PAD_L1},      {437, 297, {4, 10, 16}, PAD_CIRCLE},
    {437, 256, {5, 11, 17}, PAD_CROSS}, {373, 391, {6, 12, 18}, PAD_START}, {128, 391, {7, 13, 19}, PAD_SQUARE},
    {30, 391, {32, 33, 34}, PAD_SELECT},
};

// The glyph of key column c in row r on its row canvas (spaces are no glyphs), -1 for a blank key.
s32 key_glyph(s32 r, s32 c) {
  const char* row = m_name_keychar[r];
  // The row text has one separator after each five keys: column 7 is character 8, at byte 16. If
  // that separator is the only blank before it, the glyph number is 7 again.
  const s32 at = c + c / 5;
  if (row[2 * at] == char(0x81) && row[2 * at + 1] == char(0x40)) return -1;
  s32 g = 0;
  for (s32 i = 0; i < at; ++i)
    if (!(row[2 * i] == char(0x81) && row[2 * i + 1] == char(0x40))) ++g;
  return g;
}

bool usable(const NameEntryWork* e, s32 b) {
  // While a reading is typed, SQUARE (5) is the one button out of use. In the other states R1, L1
  // and START need an empty composition, SQUARE needs a filled one, and SELECT is out of use.
  if (e->state == 10) return b != 5;
  switch (b) {
    case 0:
    case 1:
    case 4: return e->compLen == 0;
    case 5: return e->compLen != 0;
    case 6: return false;
    default: return true;
  }
}

// States 0 to 3 are the opening: the panel plays, the buttons appear, then the rows are written
// one after another. State 4 is the working state and stays until 5 ends the process.
ProcWord keyboard_proc(ProcessRecord* self) {
  auto* w = static_cast<NameKeyboardWork*>(self->data);
  NameEntryWork* e = entry_of(self);
  switch (w->state) {
    case 0:
      w->back = H_CreateBlbrd(19, 30, 258.0f, 338.0f, BLBRD_PLAY_FROZEN, 118.0f);
      ReqSe(43);
      for (s32 b = 0; b < 7; ++b)
        for (s32 k = 0; k < 3; ++k) {
          w->button[b][k] = H_CreateBlbrd(19, kButtons[b].anim[k], kButtons[b].x, kButtons[b].y, BLBRD_PLAY_FROZEN, 117.0f);
          M_SetAlphaBLBRD(0, w->button[b][k], 0);
        }
      w->counter = 0;
      w->state = 1;
      break;
    case 1:
      if (w->counter == 0 && w->back) w->back->playMode = BLBRD_PLAY_HOLD;
      if (w->counter >= 26 && w->counter <= 35)
        for (s32 b = 0; b < 7; ++b) M_SetAlphaBLBRD(1, w->button[b][b < 5 ? 1 : 0], 25);
      if (w->counter == 36) {
        for (s32 r = 0; r < 7; ++r)
          w->rows[r] = S_CHRFNT_CreateCanvas(self, 0, 0, 0xFFFFFFFFu, 32.0f, 255.0f + 19.0f * f32(r), 512.0f, 448.0f, 0.0f, 0.0f,
                                             111.0f, m_name_rgba_p[0][0], m_name_rgba_p[0][1], m_name_rgba_p[0][2],
                                             m_name_rgba_p[0][3]);
        w->counter = 0;
        w->shown = 1;
        w->state = 2;
        break;
      }
      ++w->counter;
      break;
    case 2: {
      // Starts one row on each fourth pass: row 0 at counter 0, row 6 at counter 24. Leaving at
      // row 6 keeps the index inside the seven rows.
      if (w->counter % 4 == 0) {
        const s32 r = w->counter / 4;
        w->reveal[r] = _startM_EffStrDraw(self, &w->rows[r], m_name_keychar[r], 1, 4);
        if (r == 6) {
          w->counter = 0;
          w->state = 3;
          break;
        }
      }
      ++w->counter;
      break;
    }
    case 3:
      // Only the last row is waited for, as it was started last. If its reveal could not be
      // started, the wait is skipped.
      if (!w->reveal[6] || syncM_EffStrDraw(w->reveal[6])) {
        for (ProcessRecord*& r : w->reveal) {
          // The reveals are ended before state 4 begins to colour the glyphs on the same canvases.
          if (r) endM_EffStrDraw(r);
          r = nullptr;
        }
        w->state = 4;
      }
      break;
    case 4:
      if (entering(e)) {
        // Entry state 10 narrows the keyboard: columns from 15 on, and in the last two rows
        // columns from 5 on, are drawn in set 2. That test comes second, so it wins over the
        // cursor colour.
        const bool reading = e->state == 10;
        for (s32 r = 0; r < 7; ++r) {
          M_CHRFNT_SetAlphaP(w->rows[r], 1.0f);
          for (s32 c = 0; c < 20; ++c) {
            const s32 g = key_glyph(r, c);
            // A blank key has no glyph to colour.
            if (g < 0) continue;
            s32 set = r == e->keyRow && c == e->keyCol ? 1 : 0;
            if (reading && (c >= 15 || (r >= 5 && c >= 5))) set = 2;
            set_colour(w->rows[r], g, set);
          }
        }
        if (!w->shown) {
          M_SetAlphaBLBRD(0, w->back, 255);
          w->shown = 1;
        }
        const u16 trg = padinfo[0].pressed;
        for (s32 b = 0; b < 7; ++b) {
          const bool on = usable(e, b);
          BlbrdSprite* const* s = w->button[b];
          M_SetAlphaBLBRD(0, s[0], on ? 0 : 255);
          M_SetAlphaBLBRD(0, s[1], on ? 255 : 0);
          // The flash needs a fresh press of a usable button. For a reading it is limited to the
          // first four: R1, L1, CIRCLE and CROSS.
          if (on && (trg & kButtons[b].pad) && (!reading || b < 4) && s[2]) {
            s[2]->playMode = BLBRD_PLAY_END;
            // Rewinds the sprite, so a second press plays the flash from its start.
            H_Set1StFrameBlbrd(s[2]);
            M_SetAlphaBLBRD(0, s[2], 255);
          }
        }
      } else {
        for (ProcessRecord* r : w->rows) M_CHRFNT_SetAlphaP(r, 0.0f);
        M_SetAlphaBLBRD(0, w->back, 0);
        for (auto& b : w->button)
          for (BlbrdSprite* s : b) M_SetAlphaBLBRD(0, s, 0);
        // Remembers that the panel is hidden, so its background is brought back once when typing
        // resumes.
        w->shown = 0;
      }
      break;
    case 5: return PROC_END;
    default: break;
  }
  return PROC_CONTINUE;
}

void keyboard_dell(ProcessRecord* self) {
  auto* w = static_cast<NameKeyboardWork*>(self->data);
  if (!w) return;
  H_DestroyBlbrd(w->back);
  for (auto& b : w->button)
    for (BlbrdSprite* s : b) H_DestroyBlbrd(s);
  free_work(self);
}

// ---- cursors ----

ProcWord keycur_proc(ProcessRecord* self) {
  auto* w = static_cast<NameCurWork*>(self->data);
  NameEntryWork* e = entry_of(self);
  if (w->state == 0) {
    w->sprite = H_CreateBlbrd(2, 138, 32.0f, 255.0f, BLBRD_PLAY_FROZEN, 116.0f);
    M_SetAlphaBLBRD(0, w->sprite, 0);
    w->state = 1;
  }
  // State 0 runs on into the rest of this pass, so the new cursor is placed and shown or hidden at
  // once.
  if (w->state == 2) return PROC_END;
  if (BlbrdSprite* s = w->sprite) {
    // One extra key width after each five columns matches the separators in the row texts: column
    // 7 gives 33 + 119 + 17 = 169.
    s->x = 33.0f + 17.0f * f32(e->keyCol) + 17.0f * f32(e->keyCol / 5);
    s->y = 255.0f + 19.0f * f32(e->keyRow);
  }
  M_SetAlphaBLBRD(0, w->sprite, entering(e) ? 255 : 0);
  return PROC_CONTINUE;
}

ProcWord poscur_proc(ProcessRecord* self) {
  auto* w = static_cast<NameCurWork*>(self->data);
  NameEntryWork* e = entry_of(self);
  if (w->state == 0) {
    // kind is read once here to choose the sprite, so it must be set before the first pass.
    w->sprite = w->kind == 0 ? H_CreateBlbrd(2, 142, 197.0f, 238.0f, BLBRD_PLAY_LOOP, 116.0f)
                             : H_CreateBlbrd(2, 144, 196.0f, 202.0f, BLBRD_PLAY_LOOP, 116.0f);
    w->state = 1;
  }
  // The cursor ends by itself when the entry goes to state 9 or 11, or when a reading cursor finds
  // the entry back at the name.
  if (e->state == 9 || e->state == 11 || (e->state == 8 && w->kind == 1) || w->state == 2) return PROC_END;
  if (BlbrdSprite* s = w->sprite) {
    // Name slots come in two groups of three, 16 apart, and reading slots in two groups of six, 12
    // apart. Name slot 4 gives 280 + 1 + 16 = 297, and reading slot 7 gives 280 + 12 = 292.
    if (w->kind == 0) s->x = (e->pos < 3 ? 196.0f : 280.0f) + 1.0f + 16.0f * f32(e->pos % 3);
    else s->x = (e->pos < 6 ? 196.0f : 280.0f) + 12.0f * f32(e->pos % 6);
  }
  return PROC_CONTINUE;
}

// Shared by both cursors. The key cursor is not the one stored in posCur, so its end leaves that
// field alone.
void cur_dell(ProcessRecord* self) {
  auto* w = static_cast<NameCurWork*>(self->data);
  if (w) H_DestroyBlbrd(w->sprite);
  // The name entry forgets a position cursor that ended by itself (unless it is ending itself).
  if (auto* e = static_cast<NameEntryWork*>(self->parent ? self->parent->data : nullptr); e && e->posCur == self)
    e->posCur = nullptr;
  free_work(self);
}

// ---- slot frames ----

ProcWord frames_proc(ProcessRecord* self) {
  auto* w = static_cast<NameFrameWork*>(self->data);
  NameEntryWork* e = entry_of(self);
  switch (w->state) {
    case 0:
      for (s32 i = 0; i < 6; ++i)
        w->name[i] = H_CreateBlbrd(2, 141, i < 3 ? 197.0f : 281.0f, 238.0f, BLBRD_PLAY_FROZEN, 117.0f);
      for (s32 i = 0; i < 12; ++i) {
        w->reading[i] = H_CreateBlbrd(2, 143, (i < 6 ? 196.0f : 280.0f) + 12.0f * f32(i % 6), 202.0f,
                                      BLBRD_PLAY_FROZEN, 117.0f);
        M_SetAlphaBLBRD(0, w->reading[i], 0);
      }
      w->state = 1;
      break;
    case 1:
      for (s32 i = 0; i < 6; ++i)
        if (i % 3)
          startM_MoveBlbrd(self, w->name[i], (i < 3 ? 197.0f : 281.0f) + 16.0f * f32(i % 3), 238.0f, 0.5f);
      ReqSe(41);
      w->state = 2;
      break;
    case 2:
      // The reading frames exist from the start and are visible only in entry state 10.
      for (BlbrdSprite* s : w->reading) M_SetAlphaBLBRD(0, s, e->state == 10 ? 255 : 0);
      break;
    case 3: return PROC_END;
    default: break;
  }
  return PROC_CONTINUE;
}

void frames_dell(ProcessRecord* self) {
  auto* w = static_cast<NameFrameWork*>(self->data);
  if (w) {
    for (BlbrdSprite* s : w->name) H_DestroyBlbrd(s);
    for (BlbrdSprite* s : w->reading) H_DestroyBlbrd(s);
  }
  free_work(self);
}

// ---- prompt and confirmation box ----

void end_reveals(NamePromptWork* w) {
  // Clearing the pointers makes a repeated call harmless, and a null reveal counts as finished in
  // the waits of prompt_proc.
  for (ProcessRecord** r : {&w->revealA, &w->revealB}) {
    if (*r) endM_EffStrDraw(*r);
    *r = nullptr;
  }
}

// State 1 writes the text for the mode and state 2 waits on keys or time. State 3 has no case of
// its own: the process idles there with its answer until something sets 4. Going back to state 1
// rewrites the text.
ProcWord prompt_proc(ProcessRecord* self) {
  auto* w = static_cast<NamePromptWork*>(self->data);
  NameEntryWork* e = entry_of(self);
  const f32* c0 = m_name_rgba_p[0];
  switch (w->state) {
    case 0:
      w->canvasA = S_CHRFNT_CreateCanvas(self, 0, 0, 0xFFFFFFFFu, 172.0f, 128.0f, 512.0f, 448.0f, 0.0f, 0.0f, 111.0f, c0[0], c0[1],
                                         c0[2], c0[3]);
      w->canvasB = S_CHRFNT_CreateCanvas(self, 0, 0, 0xFFFFFFFFu, 208.0f, 152.0f, 512.0f, 448.0f, 0.0f, 0.0f, 111.0f, c0[0], c0[1],
                                         c0[2], c0[3]);
      w->bar = H_CreateBlbrd(2, 138, 272.0f, 152.0f, BLBRD_PLAY_FROZEN, 116.0f);
      if (w->bar) w->bar->scaleX = 3.0f;
      M_SetAlphaBLBRD(0, w->bar, 0);
      w->answer = 0;
      w->state = 1;
      [[fallthrough]];
    case 1:
      // The old reveals must end before the canvases are emptied and given to new ones.
      end_reveals(w);
      M_SetAlphaBLBRD(0, w->bar, 0);
      S_CHRFNT_SjisPrintf(w->canvasA, "%s", "");
      S_CHRFNT_SjisPrintf(w->canvasB, "%s", "");
      switch (w->mode) {
        case 0:
          S_CHRFNT_SetXy(w->canvasA, 172.0f, 128.0f);
          w->revealA = _startM_EffStrDraw(self, &w->canvasA, m_name_msg[e->pos < 3 ? 0 : 1], 0, 4);
          break;
        case 1:
          S_CHRFNT_SetXy(w->canvasA, 132.0f, 128.0f);
          w->revealA = _startM_EffStrDraw(self, &w->canvasA, m_name_msg[e->pos < 6 ? 2 : 3], 0, 4);
          break;
        case 2:
          S_CHRFNT_SetXy(w->canvasA, 164.0f, 128.0f);
          S_CHRFNT_SetXy(w->canvasB, 208.0f, 152.0f);
          w->revealA = _startM_EffStrDraw(self, &w->canvasA, m_name_msg[4], 0, 4);
          w->revealB = _startM_EffStrDraw(self, &w->canvasB, m_name_msg[5], 1, 4);
          // The question opens on "no", so pressing CIRCLE at once does not confirm.
          w->cursor = 1;
          break;
        default:
          S_CHRFNT_SetXy(w->canvasA, 140.0f, 128.0f);
          w->revealA = _startM_EffStrDraw(self, &w->canvasA, m_name_msg[6], 1, 4);
          w->answer = 0;
          break;
      }
      M_CHRFNT_SetAlphaP(w->canvasA, 1.0f);
      M_CHRFNT_SetAlphaP(w->canvasB, 1.0f);
      w->counter = 0;
      w->state = 2;
      break;
    case 2: {
      const u16 trg = padinfo[0].pressed, rep = padinfo[0].repeat;
      switch (w->mode) {
        case 0:
          // The message depends on which group of three the slot is in, so it is rewritten only
          // around the border between slots 2 and 3. L1 and R1 count only with an empty
          // composition, as in usable().
          if (e->compLen == 0 && (((trg & PAD_L1) && e->pos == 2) || ((trg & PAD_R1) && e->pos == 3))) w->state = 1;
          break;
        case 1:
          // The same for readings, whose border lies between slots 5 and 6. CIRCLE can also lead
          // across it.
          if (((trg & PAD_L1) && e->pos == 5) || ((trg & (PAD_R1 | PAD_CIRCLE)) && e->pos == 6)) w->state = 1;
          break;
        case 2:
          // Keys are ignored until the first line of the question is fully written.
          if (w->revealA && !syncM_EffStrDraw(w->revealA)) break;
          M_SetAlphaBLBRD(0, w->bar, 255);
          if (trg & PAD_CIRCLE) {
            // Cursor 0 is "yes" but answer 1 is "yes", so the value is turned round. CROSS gives 0
            // wherever the cursor stands.
            w->answer = w->cursor == 0 ? 1 : 0;
            w->state = 3;
            ReqSe(40);
          } else if (trg & PAD_CROSS) {
            w->answer = 0;
            w->state = 3;
            ReqSe(41);
          } else if (rep & PAD_LEFT) {
            w->cursor = 0;
          } else if (rep & PAD_RIGHT) {
            w->cursor = 1;
          }
          if (w->bar) w->bar->x = w->cursor == 0 ? 208.0f : 272.0f;
          // The first two glyphs are one choice and the next four the other. With the cursor on 0,
          // glyphs 0 and 1 take set 1; with it on 1, glyphs 2 to 5 do.
          for (s32 g = 0; g < 6; ++g) set_colour(w->canvasB, g, (w->cursor == 0) == (g < 2) ? 1 : 0);
          break;
        default:
          // Here answer serves as the step: 0 while the first message shows, 1 for the second. It
          // turns 1 before the second message is done, so the end is marked by state 3.
          if (w->answer == 0) {
            if (w->revealA && !syncM_EffStrDraw(w->revealA)) break;
            // Counting starts once the text is fully written: 180 passes for the first message and
            // 120 for the second.
            if (++w->counter < 180) break;
            M_CHRFNT_SetAlphaP(w->canvasA, 0.0f);
            end_reveals(w);
            S_CHRFNT_SetXy(w->canvasB, 156.0f, 128.0f);
            w->revealB = _startM_EffStrDraw(self, &w->canvasB, m_name_msg[7], 1, 4);
            w->answer = 1;
            w->counter = 0;
          } else {
            if (w->revealB && !syncM_EffStrDraw(w->revealB)) break;
            if (++w->counter < 120) break;
            end_reveals(w);
            w->state = 3;
          }
          break;
      }
      break;
    }
    case 4: return PROC_END;
    default: break;
  }
  return PROC_CONTINUE;
}

// Destroys only the bar by hand; the canvases and reveals were started with this process as their
// parent.
void prompt_dell(ProcessRecord* self) {
  auto* w = static_cast<NamePromptWork*>(self->data);
  if (w) H_DestroyBlbrd(w->bar);
  free_work(self);
}

struct CanvasRow {
  f32 x, y;
  s32 font, set;
  f32 depth;
};
// Indexed by the kind given to M_Name_DrawCanvas: 0 and 1 are the two name groups, 2 and 3 their
// readings in the other font, and 4 the composition, with its own colour set and depth.
const CanvasRow kCanvas[5] = {
    {196, 214, 0, 0, 115}, {280, 214, 0, 0, 115}, {196, 184, 1, 0, 115}, {280, 184, 1, 0, 115}, {196, 214, 0, 1, 113},
};

}  // namespace

// kind must be 0 to 4, since the others besides 4 index the entry's four fields directly.
void M_Name_DrawCanvas(ProcessRecord* entry, s32 kind, const char* text) {
  auto* e = static_cast<NameEntryWork*>(entry->data);
  // A reference, so the new canvas replaces the old pointer in the entry's work.
  ProcessRecord*& canvas = kind == 4 ? e->compCanvas : e->field[kind];
  // The stored pointer may belong to a canvas that has already ended, so it is checked before the
  // kill.
  if (canvas && existProcess(canvas)) killProcess(canvas);
  const CanvasRow& r = kCanvas[kind];
  const f32* c = m_name_rgba_p[r.set];
  canvas = S_CHRFNT_CreateCanvas(entry, r.font, 0, 0xFFFFFFFFu, r.x, r.y, 512.0f, 448.0f, 0.0f, 0.0f, r.depth, c[0], c[1], c[2], c[3]);
  // The text goes in as an argument, so a percent sign in it is not taken as a format.
  S_CHRFNT_SjisPrintf(canvas, "%s", text);
}

ProcessRecord* startM_Name_KeyBoardDraw(ProcessRecord* entry) {
  return start<NameKeyboardWork>(entry, "M_Name_KeyBoardDraw", keyboard_proc, keyboard_dell);
}
ProcessRecord* startM_Name_KeyCurDraw(ProcessRecord* entry) {
  return start<NameCurWork>(entry, "M_Name_KeyCurDraw", keycur_proc, cur_dell);
}
ProcessRecord* startM_Name_PosCurDraw(ProcessRecord* entry, u16 kind) {
  NameCurWork* w = nullptr;
  ProcessRecord* p = start<NameCurWork>(entry, "M_Name_PosCurDraw", poscur_proc, cur_dell, &w);
  // w stays null if no work record came back, and then there is nothing to set.
  if (w) w->kind = kind;
  return p;
}
ProcessRecord* startM_Name_CurFrmDraw(ProcessRecord* entry) {
  return start<NameFrameWork>(entry, "M_Name_CurFrmDraw", frames_proc, frames_dell);
}
ProcessRecord* startM_Name_ChkProc(ProcessRecord* entry, u16 mode) {
  NamePromptWork* w = nullptr;
  ProcessRecord* p = start<NamePromptWork>(entry, "M_Name_ChkProc", prompt_proc, prompt_dell, &w);
  // The first pass already picks its message by mode, so mode is set right after the start.
  if (w) w->mode = mode;
  return p;
}
