// Name conversion: the candidates of a typed reading from the name dictionary, the scrolling list of
// ten rows with its preview, and the list keys.
#include <cstdio>
#include <cstring>

#include "core/hh_pad.h"
#include "core/memory.h"
#include "core/pending.h"
#include "core/vost_assert.h"
#include "core/vosttask.h"
#include "state/m_name.h"
#include "state/screen_proc.h"
#include "ui2d/h_blbrd.h"
#include "ui2d/h_msgdlg.h"
#include "ui2d/s_chrfnt.h"
#include "ui2d/s_numfont.h"

namespace {

// Builds the name candidates for a typed reading and shows them as a paged list. The list process
// is a state machine: state 2 takes the reading from the entry's work, makes the candidates and
// draws the first page, 3 redraws and 4 hides, and each of these falls back to the idle state 1.
// The key handler changes the selection fields in the entry's work and then orders a redraw, so
// the drawing itself stays in the process. Both sides keep selected equal to firstShown plus
// listRow. State 0 creates the canvases and sprites, so it has to run before an order can be
// drawn.
bool lead_byte(u8 b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// Copies at most `limit` bytes of a Shift-JIS text, never splitting a character; terminated.
void copy_cut(char* dst, const char* src, u32 limit) {
  u32 i = 0;
  while (i < limit && src[i]) {
    // A lead byte right before the terminator counts as one byte, so the copy does not step over
    // the end of src.
    const u32 n = lead_byte(u8(src[i])) && src[i + 1] ? 2 : 1;
    // With a limit of 15, seven two-byte characters take 14 bytes and an eighth would need 16, so
    // the copy stops at 14. dst needs limit + 1 bytes because of the terminator.
    if (i + n > limit) break;
    for (u32 k = 0; k < n; ++k) dst[i + k] = src[i + k];
    i += n;
  }
  dst[i] = 0;
}

// Counts two bytes per character, so it is exact only for texts made of two-byte characters.
u32 chars(const char* s) { return u32(std::strlen(s) / 2); }

}  // namespace

char* M_CFILE_gets(char* buf, u32 limit, NameCfile* cur) {
  u32 n = 0;
  buf[0] = 0;
  while (cur->pos < cur->size) {
    const u8 b = cur->data[cur->pos];
    // CR ends a line only together with LF; a lone CR is stored like other bytes. The bound keeps
    // the look-ahead inside the data.
    if (b == 0x0D && cur->pos + 1 < cur->size && cur->data[cur->pos + 1] == 0x0A) {
      cur->pos += 2;
      buf[n] = 0;
      return buf;
    }
    // Tested after the CR LF check, so a line of exactly limit bytes still succeeds. The byte that
    // did not fit is not consumed, and the next call continues with it.
    if (n == limit) {
      buf[n] = 0;
      return nullptr;
    }
    buf[n++] = char(b);
    ++cur->pos;
  }
  buf[n] = 0;
  return nullptr;
}

char* M_Char_CnvHtoK(char* dst, const char* src) {
  for (u32 i = 0; src[i]; i += 2) {
    const u8 a = u8(src[i]), b = u8(src[i + 1]);
    if (a == 0x82 && b >= 0x9F && b <= 0xF1) {
      dst[i] = char(0x83);
      // Katakana trail bytes leave out 0x7F: 0xDD becomes 0x7E and 0xDE becomes 0x80, hence the
      // smaller difference from 0xDE on.
      dst[i + 1] = char(b < 0xDE ? b - 0x5F : b - 0x5E);
    } else {
      dst[i] = char(a);
      dst[i + 1] = char(b);
    }
    // In a text of odd length the second byte is the terminator, and another step of two would
    // read past it.
    if (!b) break;
  }
  return dst;
}

s32 M_Char_ChkHira(const char* text) {
  u32 hira = 0, other = 0;
  for (u32 i = 0; text[i]; i += 2) {
    const u8 a = u8(text[i]), b = u8(text[i + 1]);
    // The long-vowel mark 0x81 0x5B counts as hiragana here, so a reading that contains it can
    // still reach the dictionary search.
    if ((a == 0x82 && b >= 0x9F && b <= 0xF1) || (a == 0x81 && b == 0x5B)) ++hira;
    else ++other;
    if (!b) break;
  }
  if (!hira) return 2;
  return other ? 1 : 0;
}

// The kind of the reading decides how far this goes: 2 gives the typed text alone, 1 adds the
// katakana form, and 0 goes on to the dictionary. Entry 0 is written even for an empty reading, so
// the count is at least 1. The whole table is cleared first, so cand must really have
// NAME_CAND_MAX entries.
s32 M_Name_MakeCandidates(const char* reading, const u8* dic, u32 size, char (*cand)[NAME_CAND_SIZE]) {
  std::memset(cand, 0, sizeof(char[NAME_CAND_SIZE]) * NAME_CAND_MAX);
  s32 count = 0;
  copy_cut(cand[count++], reading, NAME_CAND_SIZE - 1);
  const s32 kind = M_Char_ChkHira(reading);
  if (kind != 2) {
    char kata[NAME_CAND_SIZE] = {};
    M_Char_CnvHtoK(kata, cand[0]);
    copy_cut(cand[count++], kata, NAME_CAND_SIZE - 1);
  }
  if (kind != 0 || !dic || !size) return count;
  NameCfile cur{dic, 0, size};
  bool found = false;
  char head[NAME_HEAD_SIZE];
  while (cur.pos < cur.size && !found) {
    // The bytes 0x81 0x97 mark a group head; the reading follows them and runs up to CR LF.
    if (cur.pos + 1 < cur.size && dic[cur.pos] == 0x81 && dic[cur.pos + 1] == 0x97) {
      cur.pos += 2;
      std::memset(head, 0, sizeof head);
      // The whole head must equal the reading, so a longer reading that merely starts the same is
      // no match. A head over 31 bytes makes the read return null and is passed over.
      if (M_CFILE_gets(head, NAME_HEAD_SIZE - 1, &cur) && std::strcmp(head, reading) == 0) {
        found = true;
        break;
      }
    }
    ++cur.pos;
  }
  if (!found) return count;
  char line[64];
  while (cur.pos < cur.size) {
    const u8 b = dic[cur.pos];
    // The cursor stands at the start of a line here, as each read leaves it behind CR LF. The next
    // head, or a line starting with '1', closes the group.
    if (b == '1' || (b == 0x81 && cur.pos + 1 < cur.size && dic[cur.pos + 1] == 0x97)) break;
    if (count >= NAME_CAND_MAX) {
      std::printf("m_name : the group of this reading has more than %d candidates; the rest are left out\n",
                  NAME_CAND_MAX);
      break;
    }
    // Kept for the message below, because reading the line moves the cursor.
    const u32 start = cur.pos;
    if (!M_CFILE_gets(line, sizeof line - 1, &cur)) {
      // A line longer than a candidate can hold: keep its first characters, skip to its end.
      NameCfile skip{dic, cur.pos, size};
      char rest[64];
      // Reads on in pieces of up to 63 bytes and drops them, until one ends with CR LF or the data
      // runs out. line keeps the bytes already read.
      while (skip.pos < skip.size && !M_CFILE_gets(rest, sizeof rest - 1, &skip)) {}
      cur.pos = skip.pos;
    }
    if (std::strlen(line) > NAME_CAND_SIZE - 1)
      std::printf("m_name : dictionary line at byte %u is longer than %u bytes; it is cut\n", start,
                  NAME_CAND_SIZE - 1);
    copy_cut(cand[count++], line, NAME_CAND_SIZE - 1);
  }
  return count;
}

// ---- the list process ----

namespace {

NameEntryWork* entry_of(ProcessRecord* p) { return static_cast<NameEntryWork*>(p->data); }
// Null as long as the entry has no list process.
NameConvWork* conv_of(NameEntryWork* e) { return e->conv ? static_cast<NameConvWork*>(e->conv->data) : nullptr; }

void set_colour(ProcessRecord* canvas, s32 glyph, s32 set) {
  const f32* c = m_name_rgba_p[set];
  S_CHRFNT_SetRgbaPN(canvas, glyph, c[0], c[1], c[2], c[3]);
}

ProcessRecord* canvas_at(ProcessRecord* parent, f32 x, f32 y, s32 set, f32 depth) {
  const f32* c = m_name_rgba_p[set];
  return S_CHRFNT_CreateCanvas(parent, 0, 0, 0xFFFFFFFFu, x, y, 512.0f, 448.0f, 0.0f, 0.0f, depth, c[0], c[1], c[2], c[3]);
}

// Left edge of a name slot: two groups of three, 16 apart, so slot 4 gives 280 + 16 = 296.
f32 field_x(s32 pos) { return (pos < 3 ? 196.0f : 280.0f) + 16.0f * f32(pos % 3); }

void draw_list(NameEntryWork* e, NameConvWork* w) {
  // Slots left in the current group of three: at slot 1 there are 2, and a candidate can fill no
  // more than these.
  const s32 room = 3 - e->pos % 3;
  for (s32 r = 0; r < NAME_LIST_ROWS; ++r) {
    if (r >= e->visible) {
      M_CHRFNT_SetAlphaP(w->rows[r], 0.0f);
      continue;
    }
    // The last page can reach past the list (a group that fills it ends two rows into its page):
    // rows without a candidate show nothing.
    const s32 at = e->firstShown + r;
    const char* text = at < e->candCount ? w->cand[at] : "";
    S_CHRFNT_SjisPrintf(w->rows[r], "%s", text);
    M_CHRFNT_SetAlphaP(w->rows[r], 1.0f);
    // Characters beyond the free slots take set 3, even in the selected row, which otherwise shows
    // set 1.
    for (s32 k = 0; k < s32(chars(text)); ++k) set_colour(w->rows[r], k, k >= room ? 3 : r == e->listRow ? 1 : 0);
  }
  const char* sel = w->cand[e->firstShown + e->listRow];
  // chosen gets just the part that fits, cut at two bytes per free slot. Clearing it first
  // supplies the terminator that memcpy leaves out.
  copy_cut(w->scratch, sel, u32(room) * 2);
  std::memset(e->chosen, 0, sizeof e->chosen);
  std::memcpy(e->chosen, w->scratch, std::strlen(w->scratch));
  const f32 x = field_x(e->pos);
  S_CHRFNT_SjisPrintf(w->preview, "%s", w->scratch);
  S_CHRFNT_SetXy(w->preview, x, 214.0f);
  M_CHRFNT_SetAlphaP(w->preview, 1.0f);
  M_CHRFNT_SetAlphaP(e->compCanvas, 0.0f);
  if (w->previewBar) {
    w->previewBar->x = x;
    w->previewBar->scaleX = f32(chars(w->scratch));
  }
  if (w->cursorBar) {
    // This bar is as wide as the typed reading, not as the candidate it marks.
    w->cursorBar->scaleX = f32(chars(w->reading));
    w->cursorBar->y = 46.0f + 18.0f * f32(e->listRow);
  }
  M_SetAlphaBLBRD(0, w->window, 255);
  M_SetAlphaBLBRD(0, w->previewBar, 255);
  M_SetAlphaBLBRD(0, w->cursorBar, 255);
  M_SetAlphaBLBRD(0, e->compBar, 0);
  // The page index, counted from 0: selection 23 is on page 2.
  if (s16* now = GetNowNumPtrH_ScrBarDraw(w->scrollBar)) *now = s16(e->selected / NAME_LIST_ROWS);
}

void hide_list(NameEntryWork* e, NameConvWork* w) {
  for (ProcessRecord* r : w->rows) M_CHRFNT_SetAlphaP(r, 0.0f);
  std::memset(w->scratch, 0, sizeof w->scratch);
  M_CHRFNT_SetAlphaP(e->compCanvas, 1.0f);
  M_CHRFNT_SetAlphaP(w->preview, 0.0f);
  M_SetAlphaBLBRD(0, e->compBar, e->compLen ? 255 : 0);
  M_SetAlphaBLBRD(0, w->window, 0);
  M_SetAlphaBLBRD(0, w->previewBar, 0);
  M_SetAlphaBLBRD(0, w->cursorBar, 0);
  if (u8* a = GetAlphaPtrM_ScrBarDraw(w->scrollBar)) *a = 0;
  // A candCount of 0 also stops the counter that state 1 prints.
  e->selected = e->firstShown = e->listRow = e->candCount = e->visible = 0;
}

ProcWord cnv_proc(ProcessRecord* self) {
  auto* w = static_cast<NameConvWork*>(self->data);
  NameEntryWork* e = entry_of(self->parent);
  switch (w->state) {
    case 0:
      for (ProcessRecord*& r : w->rows) {
        if (r) killProcess(r);
        r = nullptr;
      }
      if (w->preview) killProcess(w->preview);
      w->preview = canvas_at(self, 196.0f, 214.0f, 1, 110.0f);
      M_CHRFNT_SetAlphaP(w->preview, 0.0f);
      for (s32 r = 0; r < NAME_LIST_ROWS; ++r) {
        w->rows[r] = canvas_at(self, 22.0f, 46.0f + 18.0f * f32(r), 0, 115.0f);
        M_CHRFNT_SetAlphaP(w->rows[r], 0.0f);
      }
      w->window = H_CreateBlbrd(19, 29, 15.0f, 40.0f, BLBRD_PLAY_FROZEN, 118.0f);
      w->previewBar = H_CreateBlbrd(2, 138, 196.0f, 214.0f, BLBRD_PLAY_FROZEN, 112.0f);
      w->cursorBar = H_CreateBlbrd(2, 138, 22.0f, 46.0f, BLBRD_PLAY_FROZEN, 116.0f);
      for (BlbrdSprite* s : {w->window, w->previewBar, w->cursorBar}) M_SetAlphaBLBRD(0, s, 0);
      w->scrollBar = startH_ScrBarDraw(self, 122.5f, 43.0f, 0xFFFFFFFFu, 1, 0, 1, 180, 0, 116.0f);
      if (u8* a = GetAlphaPtrM_ScrBarDraw(w->scrollBar)) *a = 0;
      w->state = 1;
      break;
    case 1:
      if (e->candCount >= 1)
        S_NumFontPrint(0, 0xFF00FF00u, "%3d/%3d", e->selected + 1, e->candCount, 20.0f, 20.0f, 111.0f, 0.0f);
      break;
    case 2:
      std::memset(w->reading, 0, sizeof w->reading);
      std::memset(w->scratch, 0, sizeof w->scratch);
      copy_cut(w->reading, e->comp, sizeof w->reading - 1);
      e->candCount = M_Name_MakeCandidates(w->reading, e->dic, e->dicSize, w->cand);
      e->visible = e->candCount < NAME_LIST_ROWS ? e->candCount : NAME_LIST_ROWS;
      if (u8* a = GetAlphaPtrM_ScrBarDraw(w->scrollBar)) *a = 255;
      if (s16* width = GetNowWidthPtrH_ScrBarDraw(w->scrollBar)) *width = 1;
      // Pages rounded up: 23 candidates give (23 + 9) / 10 = 3.
      if (s16* max = GetMaxNumPtrH_ScrBarDraw(w->scrollBar)) *max = s16((e->candCount + 9) / NAME_LIST_ROWS);
      e->selected = e->firstShown = e->listRow = 0;
      draw_list(e, w);
      w->state = 1;
      break;
    case 3:
      draw_list(e, w);
      w->state = 1;
      break;
    case 4:
      hide_list(e, w);
      w->state = 1;
      break;
    case 5: return PROC_END;
    default: break;
  }
  return PROC_CONTINUE;
}

// Frees the sprites and the work. The canvases and the scroll bar are not touched, as they were
// started as children of this process.
void cnv_dell(ProcessRecord* self) {
  auto* w = static_cast<NameConvWork*>(self->data);
  if (!w) return;
  for (BlbrdSprite* s : {w->window, w->previewBar, w->cursorBar}) H_DestroyBlbrd(s);
  custom_free(w);
  self->data = nullptr;
}

// Leaves one order for the process's next run; a second order before that replaces the first.
// Without a list process it does nothing.
void order(NameEntryWork* e, u16 state) {
  if (NameConvWork* w = conv_of(e)) w->state = state;
}

}  // namespace

ProcessRecord* startM_Name_CnvDraw(ProcessRecord* entry) {
  ProcessRecord* p =
      startScreenProcess<NameConvWork>(entry, 2113, "M_Name_CnvDraw", cnv_proc, cnv_dell, "m_name", __LINE__);
  if (!p) vostAssertFunc_("m_name", __LINE__);
  return p;
}

// Accepting a candidate: the name entry's part, in m_name.cpp.
void M_Name_Accept(ProcessRecord* entry);

// Up and down come first, then the page keys, then accept and cancel, so one call handles one
// action. It expects at least one candidate, which state 2 guarantees.
void M_Name_CnvKeys(ProcessRecord* entry) {
  NameEntryWork* e = entry_of(entry);
  NameConvWork* w = conv_of(e);
  if (!w) return;
  const u16 rep = padinfo[0].repeat, trg = padinfo[0].pressed;
  const bool up = rep & PAD_UP, down = rep & PAD_DOWN;
  if (!up && !down) {
    if ((rep & (PAD_L2 | PAD_R2)) && e->candCount >= NAME_LIST_ROWS) {
      e->listRow = 0;
      if (rep & PAD_L2) {
        e->selected = (e->selected / NAME_LIST_ROWS - 1) * NAME_LIST_ROWS;
        if (e->selected < 0) {
          // Going back from the first page wraps to the last: 23 candidates give 20. With 20 the
          // result equals the count, an empty page, so one page is taken off and it becomes 10.
          e->selected = e->candCount - e->candCount % NAME_LIST_ROWS;
          if (e->selected == e->candCount) e->selected -= NAME_LIST_ROWS;
        }
      } else {
        e->selected = (e->selected / NAME_LIST_ROWS + 1) * NAME_LIST_ROWS;
        if (e->selected >= e->candCount) e->selected = 0;
      }
      e->firstShown = e->selected;
      order(e, 3);
      return;
    }
    if (trg & PAD_CIRCLE) {
      M_Name_Accept(entry);
      return;
    }
    if (trg & PAD_CROSS) {
      // Cancelling hides the list and returns the entry to typing, with the composition untouched.
      order(e, 4);
      e->sub = 0;
      ReqSe(41);
    }
    return;
  }
  if (up) {
    --e->selected;
    --e->listRow;
    if (e->selected < 0) {
      e->selected = e->candCount - 1;
      if (e->candCount < NAME_LIST_ROWS) {
        e->firstShown = 0;
        e->listRow = e->visible - 1;
      } else if (e->candCount % NAME_LIST_ROWS == 0) {
        e->firstShown = e->candCount - NAME_LIST_ROWS;
        e->listRow = NAME_LIST_ROWS - 1;
      } else {
        e->firstShown = e->candCount - e->candCount % NAME_LIST_ROWS;
        e->listRow = e->candCount % NAME_LIST_ROWS - 1;
      }
    } else if (e->listRow < 0) {
      e->firstShown -= NAME_LIST_ROWS;
      if (e->firstShown < 0) {
        e->firstShown = 0;
        e->listRow = e->selected;
      } else {
        e->listRow = NAME_LIST_ROWS - 1;
      }
    }
  } else {
    ++e->selected;
    ++e->listRow;
    if (e->selected >= e->candCount) {
      e->selected = e->firstShown = e->listRow = 0;
    } else if (e->listRow >= e->visible) {
      e->firstShown = e->selected;
      e->listRow = 0;
    }
  }
  order(e, 3);
}
