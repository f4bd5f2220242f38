// The PDA's mail page.
#include "pda/m_pda_mail.h"

#include "core/hh_pad.h"
#include "core/memory.h"
#include "core/vost_assert.h"
#include "core/vosttask.h"
#include "pda/m_pda.h"
#include "pda/m_pda_cont.h"
#include "pda/m_pda_dat.h"
#include "pda/m_pda_str.h"
#include "pda/m_pda_util.h"
#include "platform/text/sjis.h"
#include "state/vost_dat.h"
#include "ui2d/h_blbrd.h"
#include "ui2d/h_msgdlg.h"
#include "ui2d/s_chrfnt.h"
#include "ui2d/s_numfont.h"

// Lists the received mail in a scrolling window and lets the player open or delete one, as a
// per-frame state machine. State 0 creates the sprites and text, 1 restarts the display, 2 plays
// it, 3 takes input, 4 runs a deletion, 5 waits for the viewer and 6 ends the page. Rows hold no
// mail of their own: top plus the row number is a position in the order list, which mail_at turns
// into an index of the mail table. The counts and dates are printed anew each frame, unlike the
// sprites and text rows, which keep what they were given.
const char* const m_pda_mail_empty_str = "受信メールがありません。"_sj;
// The top byte must stay 0, because colour() ORs the alpha into it.
const u32 m_pda_numfnt_col = 0x003ACC14u;

namespace {

const char* const kHeader = "通（未読　　通）"_sj;
constexpr f32 ROW_Y = 124.0f, ROW_STEP = 21.0f;

M_PDA_MailProcWork* work(ProcessRecord* p) { return static_cast<M_PDA_MailProcWork*>(getProcessData(p)); }

PDAWork& pda() { return *St_GetPDAWork(); }

// The mail at an order-list position, or -1.
s32 mail_at(s32 pos) {
  // The count is checked before the order list is read, and an order value outside the mail table
  // also gives -1.
  if (pos < 0 || pos >= M_PDA_Mail_Count()) return -1;
  const u32 m = pda().mailOrder[pos];
  return m < u32(ST_MAIL_ENTRIES) ? s32(m) : -1;
}
// No mail reads as flags 0, so every flag test on it fails.
u32 flags_at(s32 pos) {
  const s32 m = mail_at(pos);
  return m >= 0 ? pda().mail[m].flags : 0;
}

// Clamped first, so a stray alpha cannot spill into other bits; alpha 128 gives 0x803ACC14.
u32 colour(s32 alpha) { return m_pda_numfnt_col | (u32(alpha < 0 ? 0 : alpha > 255 ? 255 : alpha) << 24); }

void print_counts(s32 alpha) {
  const u32 unread = pda().mailRecv;
  S_NumFontPrint(1, colour(alpha), "%03d", M_PDA_Mail_Count(), 164.0f, 93.0f, 16.0f, 0.0f);
  // Capped at 999 to keep the three-digit field.
  S_NumFontPrint(1, colour(alpha), "%03d", s32(unread > 999 ? 999 : unread), 260.0f, 93.0f, 16.0f, 0.0f);
}

void print_date(const M_PDA_MailProcWork* w, s32 i, s32 alpha) {
  const s32 m = mail_at(w->top + i);
  if (m < 0) return;
  const PDAContWork& e = pda().mail[m];
  // Only the month and day come from the mail; the year is fixed in the format.
  S_NumFontPrint(1, colour(alpha), "2004/%02d/%02d", s32(e.month), s32(e.day), 321.0f, 126.0f + ROW_STEP * f32(i), 20.0f, 0.0f);
}

// Dates of every visible row with one alpha, except `skip` (-1 none) with its own (negative: not
// printed).
void print_dates(const M_PDA_MailProcWork* w, s32 alpha, s32 skip = -1, s32 skipAlpha = 0) {
  for (s32 i = 0; i < w->visible; ++i) {
    if (i == skip) {
      // delete_step uses this to fade one date by itself and then leave it out.
      if (skipAlpha >= 0) print_date(w, i, skipAlpha);
    } else {
      print_date(w, i, alpha);
    }
  }
}

void set_bar(M_PDA_MailProcWork* w) {
  // There is a bar only if the list had at least 11 mails when the page was created. An empty list
  // is passed on as 1, never 0.
  if (!w->bar) return;
  *GetNowNumPtrH_ScrBarDraw(w->bar) = s16(w->top);
  *GetMaxNumPtrH_ScrBarDraw(w->bar) = s16(M_PDA_Mail_Count() < 1 ? 1 : M_PDA_Mail_Count());
  *GetNowWidthPtrH_ScrBarDraw(w->bar) = s16(w->visible < 1 ? 1 : w->visible);
}
void bar_alpha(M_PDA_MailProcWork* w, s32 a) {
  M_PDA_Alpha(w->barSprite, a);
  if (u8* p = w->bar ? GetAlphaPtrM_ScrBarDraw(w->bar) : nullptr) *p = u8(a);
}
void bar_gain(M_PDA_MailProcWork* w) {
  M_SetAlphaBLBRD(1, w->barSprite, 8);
  if (u8* p = w->bar ? GetAlphaPtrM_ScrBarDraw(w->bar) : nullptr) *p = u8(*p + 8 > 255 ? 255 : *p + 8);
}

// Leaves the header sprite showing. disp_return relies on that and fades in only the header text.
void hide_all(M_PDA_MailProcWork* w) {
  M_CHRFNT_SetAlphaP(w->headerText, 0.0f);
  M_PDA_Alpha(w->cursor, 0);
  for (s32 i = 0; i < PDA_MAIL_ROWS; ++i) {
    M_PDA_Alpha(w->envelope[i][0], 0);
    M_PDA_Alpha(w->envelope[i][1], 0);
    M_PDA_Alpha(w->mark[i], 0);
    M_CHRFNT_SetAlphaP(w->row[i], 0.0f);
  }
  bar_alpha(w, 0);
}

// The row's sprites as its mail stands: the read or the unread envelope, the new mark when new.
void row_sprites(M_PDA_MailProcWork* w, s32 i, s32 alpha) {
  const u32 f = flags_at(w->top + i);
  // The two envelopes lie on the same spot, so one must be at 0 whenever the other shows.
  M_PDA_Alpha(w->envelope[i][0], (f & 0x2u) ? 0 : alpha);
  M_PDA_Alpha(w->envelope[i][1], (f & 0x2u) ? alpha : 0);
  M_PDA_Alpha(w->mark[i], (f & 0x4u) ? alpha : 0);
}

void print_subject(M_PDA_MailProcWork* w, s32 i) {
  if (w->row[i]) S_CHRFNT_SjisPrintf(w->row[i], "%s", M_PDA_MailTitleStr(mail_at(w->top + i)));
}

// Refills every row from the current top after the cursor has moved. Dates are not touched, as
// state 3 prints them each frame.
void M_PDA_Mail_Update(M_PDA_MailProcWork* w) {
  const s32 n = M_PDA_Mail_Count();
  w->visible = n < PDA_MAIL_ROWS ? n : PDA_MAIL_ROWS;
  set_bar(w);
  for (s32 i = 0; i < PDA_MAIL_ROWS; ++i) {
    if (i < w->visible) {
      print_subject(w, i);
      M_CHRFNT_SetAlphaP(w->row[i], 1.0f);
      row_sprites(w, i, 255);
    } else {
      // Rows past the end are blanked so that no old subject stays behind.
      if (w->row[i]) S_CHRFNT_SjisPrintf(w->row[i], "%s", "");
      M_PDA_Alpha(w->envelope[i][0], 0);
      M_PDA_Alpha(w->envelope[i][1], 0);
      M_PDA_Alpha(w->mark[i], 0);
    }
  }
  if (n == 0) {
    if (w->row[4]) {
      S_CHRFNT_SjisPrintf(w->row[4], "%s", m_pda_mail_empty_str);
      M_CHRFNT_SetAlphaP(w->row[4], 1.0f);
    }
    M_PDA_Alpha(w->cursor, 0);
    M_PDA_Alpha(w->header, 0);
  }
}

// Puts the cursor back on the first mail once the list has changed, when the old position may no
// longer exist. Everything is hidden so the next display can fade in from nothing.
void reset_top(M_PDA_MailProcWork* w) {
  w->select = w->line = w->top = 0;
  const s32 n = M_PDA_Mail_Count();
  w->visible = n < PDA_MAIL_ROWS ? n : PDA_MAIL_ROWS;
  set_bar(w);
  w->cursorY = ROW_Y;
  if (w->cursor) w->cursor->y = ROW_Y;
  hide_all(w);
}

void create(ProcessRecord* p, M_PDA_MailProcWork* w) {
  w->cursorY = ROW_Y;
  w->cursor = H_CreateBlbrd(PDA_BLBRD, 34, 141, ROW_Y, BLBRD_PLAY_LOOP, 17);
  M_PDA_Alpha(w->cursor, 0);
  const s32 n = M_PDA_Mail_Count();
  for (s32 i = 0; i < PDA_MAIL_ROWS; ++i) {
    const f32 y = ROW_Y + ROW_STEP * f32(i);
    w->envelope[i][0] = H_CreateBlbrd(PDA_BLBRD, 24, 95, y, BLBRD_PLAY_LOOP, 22);
    w->envelope[i][1] = H_CreateBlbrd(PDA_BLBRD, 23, 95, y, BLBRD_PLAY_LOOP, 22);
    w->mark[i] = H_CreateBlbrd(PDA_BLBRD, 22, 115, y + 2.0f, BLBRD_PLAY_LOOP, 22);
    // Both envelopes and the mark are made for every row, hidden; flags only decide which are
    // shown, so scrolling creates no sprites.
    for (BlbrdSprite* s : {w->envelope[i][0], w->envelope[i][1], w->mark[i]}) M_PDA_Alpha(s, 0);
    w->row[i] = M_PDA_Canvas(p, 143, 126.0f + ROW_STEP * f32(i), 20, 0.0f);
    if (i < n) print_subject(w, i);
  }
  if (n == 0 && w->row[4]) S_CHRFNT_SjisPrintf(w->row[4], "%s", m_pda_mail_empty_str);
  w->header = H_CreateBlbrd(PDA_BLBRD, 30, 351, 91, BLBRD_PLAY_LOOP, 17);
  M_PDA_Alpha(w->header, 0);
  w->headerText = M_PDA_Canvas(p, 191, 93, 16, 0.0f);
  if (w->headerText) S_CHRFNT_SjisPrintf(w->headerText, "%s", kHeader);
  w->visible = n < PDA_MAIL_ROWS ? n : PDA_MAIL_ROWS;
  if (n >= 11) {
    ProcessRecord* self = p;
    M_PDA_ScrCreate(0, &self, &w->barSprite, &w->bar, s16(n), s16(w->visible));
  }
  w->title = startM_PDA_TitleDraw(p, 0);
}

// A 30-frame ramp from 0 to 255 starting at frame `from`: with from = 6, frame 21 gives 15 * 255 /
// 30 = 127.
s32 fade(s32 f, s32 from) { return f < from ? 0 : f - from >= 30 ? 255 : (f - from) * 255 / 30; }

// The displays; each returns true when done.
bool disp_no_mail(ProcessRecord* p, M_PDA_MailProcWork* w) {
  if (w->frame == 0) {
    // Full alpha means the header was already on show, as after the last mail is deleted. On a
    // first opening it is still 0 and needs no fade.
    if (w->header && w->header->colour[0].a == 255) __startH_BlbrdFadeInDraw(p, w->header, 1);
    startM_PDA_FadeInStr(p, &w->headerText, 30);
    if (w->row[4]) S_CHRFNT_SjisPrintf(w->row[4], "%s", m_pda_mail_empty_str);
    startM_PDA_FadeInStr(p, &w->row[4], 30);
  }
  print_counts(fade(w->frame, 0));
  return ++w->frame >= 30;
}

bool disp_first(ProcessRecord* p, M_PDA_MailProcWork* w) {
  const s32 f = w->frame;
  if (f == 0) {
    startM_PDA_FadeInStr(p, &w->headerText, 30);
    __startH_BlbrdFadeInDraw(p, w->header, 0);
  }
  for (s32 i = 0; i < w->visible; ++i) {
    // Row i starts on frame 6i, one after another down the list.
    if (f != 6 * i) continue;
    startM_PDA_FadeInStr(p, &w->row[i], 30);
    const u32 fl = flags_at(w->top + i);
    __startH_BlbrdFadeInDraw(p, w->envelope[i][(fl & 0x2u) ? 1 : 0], 0);
    if (fl & 0x4u) __startH_BlbrdFadeInDraw(p, w->mark[i], 0);
  }
  // Dates are printed, not faded by a process, so their alpha is worked out here with the same
  // delay as their row.
  for (s32 i = 0; i < w->visible; ++i) print_date(w, i, fade(f, 6 * i));
  print_counts(fade(f, 0));
  if (f < 30) bar_gain(w);
  // The last row starts at 6 * (visible - 1) and needs 30 frames more: ten rows finish on frame
  // 84. Only then does the cursor appear.
  if (f >= 6 * (w->visible - 1) + 30) {
    M_PDA_Alpha(w->cursor, 255);
    bar_alpha(w, 255);
    return true;
  }
  ++w->frame;
  return false;
}

// The shorter display after the viewer or a deletion: all rows fade in together. Subjects are
// printed again because the rows may now stand for other mails.
bool disp_return(ProcessRecord* p, M_PDA_MailProcWork* w) {
  const s32 f = w->frame;
  if (f == 0) {
    startM_PDA_FadeInStr(p, &w->headerText, 30);
    for (s32 i = 0; i < w->visible; ++i) {
      print_subject(w, i);
      startM_PDA_FadeInStr(p, &w->row[i], 30);
      const u32 fl = flags_at(w->top + i);
      __startH_BlbrdFadeInDraw(p, w->envelope[i][(fl & 0x2u) ? 1 : 0], 0);
      if (fl & 0x4u) __startH_BlbrdFadeInDraw(p, w->mark[i], 0);
    }
  }
  print_dates(w, fade(f, 0));
  print_counts(fade(f, 0));
  if (f >= 30) {
    M_PDA_Alpha(w->cursor, 255);
    bar_alpha(w, 255);
    return true;
  }
  ++w->frame;
  return false;
}

void ctrl(ProcessRecord* p, M_PDA_MailProcWork* w, const PadInfo& pad) {
  const s32 n = M_PDA_Mail_Count();
  if (n < 1) return;
  if (pad.pressed & PAD_CIRCLE) {
    const s32 m = mail_at(w->select);
    // A mail without bit 0 cannot be opened.
    if (m < 0 || !(pda().mail[m].flags & 0x1u)) return;
    startM_PDA_AccessRandomDraw(p);
    hide_all(w);
    // State 5 compares this with the new count to learn whether the list changed while the viewer
    // was open.
    w->countAtOpen = n;
    w->result = 0;
    w->viewer = startM_PDA_ContProc(p, w->keyLink, 0, 0, m, &w->result, nullptr, -1);
    w->state = 5;
    return;
  }
  // Deletion starts at once, without a question; leaving the page before its frame 20 is the only
  // way to stop it.
  if (pad.pressed & PAD_SELECT) {
    startM_PDA_AccessRandomDraw(p);
    w->frame = 0;
    w->state = 4;
    return;
  }
  if (n < 2) return;
  bool moved = false;
  if ((pad.pressed & PAD_UP) && w->select == 0) {
    w->select = n - 1;
    w->line = w->visible - 1;
    w->top = n - w->visible;
    moved = true;
  } else if ((pad.pressed & PAD_DOWN) && w->select == n - 1) {
    w->select = w->line = w->top = 0;
    moved = true;
  } else if ((pad.repeat & PAD_UP) && w->select > 0) {
    --w->select;
    // The cursor moves within the window first, and the window scrolls only at its edge. Either
    // way select stays equal to top + line.
    if (w->line > 0) --w->line;
    else --w->top;
    moved = true;
  } else if ((pad.repeat & PAD_DOWN) && w->select < n - 1) {
    ++w->select;
    if (w->line < w->visible - 1) ++w->line;
    else ++w->top;
    moved = true;
  }
  if (!moved) return;
  M_PDA_Mail_Update(w);
  w->cursorY = ROW_Y + ROW_STEP * f32(w->line);
  if (w->cursor) w->cursor->y = w->cursorY;
}

// Fades the chosen row over frames 0 to 9, leaves it empty for 10 more, and deletes the mail on
// frame 20. Until then the list is unchanged, so the other rows still find their mails.
void delete_step(ProcessRecord* p, M_PDA_MailProcWork* w) {
  const s32 f = w->frame, r = w->line;
  if (f == 0) {
    for (BlbrdSprite* s : {w->mark[r], w->envelope[r][0], w->envelope[r][1]})
      if (s && s->colour[0].a > 0) startM_ChgAlphaBlbrd(p, s, 10, 255, 0);
  }
  if (f < 10) M_CHRFNT_SetAlphaP(w->row[r], 1.0f - 0.1f * f32(f + 1));
  if (f < 20) {
    print_counts(255);
    // The date fades with the row: alpha 229 on frame 0, 0 on frame 9, then -1 so it is not
    // printed.
    print_dates(w, 255, r, f < 10 ? s32(255.0f - 25.5f * f32(f + 1)) : -1);
  }
  if (f >= 20) {
    // Must come before reset_top, which sets select to 0 and would make this delete the first mail
    // instead.
    M_PDA_Flag_DelMail(mail_at(w->select));
    reset_top(w);
    w->returning = 1;
    w->state = 1;
    return;
  }
  ++w->frame;
}

bool gone(ProcessRecord* p) { return !p || !existProcess(p) || getProcessStat(p) == PROC_STATE_ENDING; }

ProcWord M_PDA_MailProc(ProcessRecord* p) {
  M_PDA_MailProcWork* w = work(p);
  ProcessRecord* key = M_PDA_KeyOf(w->keyLink);
  const PadInfo* pad = M_PDA_PadInfo(key);
  const bool input = pad && !M_PDA_KeyInvalid(key);
  // Not taken while the viewer is open. In state 4 it ends the page before the mail is deleted.
  if (input && w->state != 5 && w->state != 6 && (pad->pressed & (PAD_TRIANGLE | PAD_CROSS))) {
    startM_PDA_AccessRandomDraw(p);
    w->state = 6;
  }
  switch (w->state) {
    case 0:
      create(p, w);
      w->state = 1;
      [[fallthrough]];
    case 1: {
      const s32 n = M_PDA_Mail_Count();
      w->visible = n < PDA_MAIL_ROWS ? n : PDA_MAIL_ROWS;
      w->frame = 0;
      w->state = 2;
      [[fallthrough]];
    }
    case 2: {
      // The empty list is tested first, so deleting the last mail leads to the message even with
      // returning set.
      const bool done = M_PDA_Mail_Count() == 0 ? disp_no_mail(p, w) : w->returning ? disp_return(p, w) : disp_first(p, w);
      if (done) {
        w->frame = 0;
        w->state = 3;
      }
      break;
    }
    case 3:
      // The displays no longer run here, so the numbers have to be printed by this state to stay
      // on screen.
      print_counts(255);
      print_dates(w, 255);
      if (input) ctrl(p, w, *pad);
      break;
    case 4:
      delete_step(p, w);
      break;
    case 5:
      if (!gone(w->viewer)) break;
      w->viewer = nullptr;
      if (w->result != 0) {
        w->state = 6;
        return PROC_END;
      }
      // With the same count the cursor stays on the mail that was opened.
      if (M_PDA_Mail_Count() != w->countAtOpen) reset_top(w);
      w->returning = 1;
      w->state = 1;
      break;
    default:
      return PROC_END;
  }
  return PROC_CONTINUE;
}

void M_PDA_MailProcDel(ProcessRecord* p) {
  M_PDA_MailProcWork* w = work(p);
  if (!w) return;
  H_DestroyBlbrd(w->cursor);
  for (s32 i = 0; i < PDA_MAIL_ROWS; ++i) {
    H_DestroyBlbrd(w->envelope[i][0]);
    H_DestroyBlbrd(w->envelope[i][1]);
    H_DestroyBlbrd(w->mark[i]);
  }
  H_DestroyBlbrd(w->barSprite);
  H_DestroyBlbrd(w->header);
  custom_free(w);
}

}  // namespace

// Held to the size of the mail table, so positions below this count stay within its range.
s32 M_PDA_Mail_Count() {
  const u32 n = pda().mailNum;
  return s32(n > u32(ST_MAIL_ENTRIES) ? u32(ST_MAIL_ENTRIES) : n);
}

ProcessRecord* startM_PDA_MailProc(ProcessRecord* pda, void* keyLink) {
  // Zeroed memory starts the page in state 0 with returning clear, which selects the first
  // display.
  auto* w = static_cast<M_PDA_MailProcWork*>(custom_calloc(1, sizeof(M_PDA_MailProcWork), MEM_CATEGORY_GAME, "m_pda_mail", __LINE__));
  if (!w) {
    VOST_ASSERT_FAIL();
    return nullptr;
  }
  w->keyLink = keyLink;
  ProcessRecord* p = regProcess__(pda, 2113, "M_PDA_MailProc", M_PDA_MailProc, M_PDA_MailProcDel, w);
  // Without a process nothing else would free the work, so it is done here and null is returned.
  if (!p) {
    VOST_ASSERT_FAIL();
    custom_free(w);
  }
  return p;
}

// 1 only while the list takes input; displays, a deletion and the open viewer all give 0.
s32 M_PDA_Mail_SyncWait(ProcessRecord* page) {
  if (!page || !existProcess(page)) return 0;
  M_PDA_MailProcWork* w = work(page);
  return w && w->state == 3 ? 1 : 0;
}
