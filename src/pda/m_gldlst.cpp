// The guild's quest list.
#include "pda/m_gldlst.h"

#include "core/vosttask.h"
#include "pda/m_qst.h"
#include "state/vost_dat.h"

// Sells looks at quests from a paged list: the fee is worked out and charged here, and the rest is
// the screen around it. M_GldLstProc generates the quests, loads two sprite files, builds the
// sprites and then calls one handler a frame from m_gldlst_func, chosen by the work's sub. The
// handlers time themselves with the shared frame and phase, while M_GldLst_Ctrl reads the keys and
// picks the next sub. A paid quest leads to the detail process; once that is over the list is
// refilled and built again, or closed with a message if the quest slots are full.
s32 M_GldLst_Fee(s32 reward) { return s32(f32(reward) * 0.05f); }

// The slots are checked before the money, so full slots give -1 even to a player who could not
// pay. A reward of 1990 costs 99 (99.5 cut off), and holding exactly 99 is enough and leaves 0.
s32 M_GldLst_Charge(s32 reward) {
  if (GetGldWork()->qstNum >= ST_QST_SLOTS) return -1;
  s32 fee = M_GldLst_Fee(reward), money = St_GetPcMony(ST_PC_ID);
  if (money < fee) return 0;
  St_SetPcMony(ST_PC_ID, money - fee);
  return 1;
}

void M_GldLst_Refill(ProcessRecord* p) {
  QstGenWork* w = static_cast<QstGenWork*>(getProcessData(p));
  if (!w) return;
  s32 before = w->qstNum;
  M_QuestGeneration_sort(p);
  M_QuestGeneration_init(p);
  // The count from before the sort tells whether the list shrank. With 6 before and 6 after,
  // generation runs for index 5, the last entry; a changed or zero count skips it.
  if (w->qstNum == before && before > 0) M_QuestGeneration_main(p, before - 1);
}

// ---- the screen ----

#include <cstring>

#include "core/h_snd.h"
#include "core/hh_pad.h"
#include "core/memory.h"
#include "pda/m_gldtop.h"
#include "pda/m_qstdtl.h"
#include "pda/m_qstsel.h"
#include "ui2d/h_blbrd.h"
#include "ui2d/h_msgdlg.h"
#include "ui2d/s_numfont.h"

namespace {

constexpr s32 G_GUILD = 14, G_QUEST = 11;
// OX and OY shift the table positions below onto the screen and COLUMN is the distance between two
// quests: the panel of column 2 stands at x 6 + 236 + 15 = 257.
constexpr f32 OX = 15.0f, OY = 10.0f, COLUMN = 118.0f;

struct BlbrdParam {
  s32 group, anim;
  f32 depth, x, y;
};
// Row 0 is the quest panel, whose anim has the client number added to it, rows 4 and 5 are the
// tens and units marks of the trust, and the other seven go to the page array through kPageRow.
const BlbrdParam m_gldlst_blbrd_param[10] = {
    {14, 11, 106, 6, 96},  {14, 4, 105, 13, 309},  {14, 6, 104, 9, 96},   {14, 47, 105, 365, 333},
    {14, 9, 105, 13, 269}, {14, 10, 105, 13, 256}, {14, 53, 105, 335, 397}, {14, 50, 105, 401, 399},
    {14, 55, 105, 110, 78}, {14, 56, 105, 453, 78},
};
// The table rows of the page sprites, in the work's order.
constexpr s32 kPageRow[GLDLST_PAGE_SPRITES] = {1, 3, 2, 6, 7, 8, 9};
// Indices into the page array, not rows of the table: LEFT 5 and RIGHT 6 lead through kPageRow to
// rows 8 and 9. Reordering kPageRow means changing these as well.
constexpr s32 BAR = 0, FRAME = 2, LEFT = 5, RIGHT = 6;

struct NumParam {
  s32 font, colour;
  f32 x, y;
};
// In order the fee, the money, the quest number and the reward. The second value of an entry
// indexes m_gld_numfnt_col.
const NumParam m_gldlst_numfnt_param[4] = {{0, 3, 258, 368}, {0, 3, 380, 352}, {0, 0, 63, 100}, {0, 0, 58, 290}};
const u32 m_gld_numfnt_col[4] = {0xFFFFFFFFu, 0xFFC0C0C0u, 0xFF808080u, 0xFF050D14u};

GldLstWork* work(ProcessRecord* p) { return static_cast<GldLstWork*>(getProcessData(p)); }
// Clamps the count to 0 to QST_LIST_MAX; shown and selected check their indices against this
// value, not the raw count.
s32 quests(const GldLstWork* w) { return w->gen.qstNum < 0 ? 0 : w->gen.qstNum > QST_LIST_MAX ? QST_LIST_MAX : w->gen.qstNum; }
const QstWork* shown(const GldLstWork* w, s32 c) {
  const s32 i = w->table[c];
  return i >= 0 && i < quests(w) ? &w->gen.qst[i] : nullptr;
}
const QstWork* selected(const GldLstWork* w) {
  return w->gen.sel >= 0 && w->gen.sel < quests(w) ? &w->gen.qst[w->gen.sel] : nullptr;
}
// A client number outside the trust table counts as no trust instead of being used as an index.
s32 trust_of(const QstWork* q) {
  if (!q || q->client >= QST_CLIENTS) return 0;
  const s32 t = GetGldWork()->trust[q->client];
  return t < 0 ? 0 : t > QST_TRUST_MAX ? QST_TRUST_MAX : t;
}

// The clamp comes before the cast, since 256 cast straight to u8 would turn into 0.
void set_alpha(BlbrdSprite* s, s32 v) { M_SetAlphaBLBRD(0, s, u8(v < 0 ? 0 : v > 255 ? 255 : v)); }
// A fade out never shows a sprite that was hidden.
void lower_alpha(BlbrdSprite* s, s32 v) {
  if (s && s->fade[0].a > v) set_alpha(s, v);
}
template <typename F>
void each_sprite(GldLstWork* w, F f) {
  // Empty slots reach f as null too, so what is passed in has to allow for that.
  for (BlbrdSprite* s : w->page) f(s);
  for (s32 c = 0; c < GLDLST_COLUMNS; ++c) {
    f(w->panel[c]);
    for (s32 k = 0; k < GLDLST_MARKS; ++k) f(w->tens[c][k]), f(w->units[c][k]);
  }
}

void M_GldLst_ClearImg(GldLstWork* w) {
  each_sprite(w, [](BlbrdSprite* s) { H_DestroyBlbrd(s); });
  // The pointers are zeroed because this runs again on the next build and in M_GldLstProcDel,
  // which would otherwise destroy the same sprites twice.
  std::memset(w->page, 0, sizeof w->page);
  std::memset(w->panel, 0, sizeof w->panel);
  std::memset(w->tens, 0, sizeof w->tens);
  std::memset(w->units, 0, sizeof w->units);
}

BlbrdSprite* make(s32 row, f32 dx) {
  const BlbrdParam& b = m_gldlst_blbrd_param[row];
  return H_CreateBlbrd(b.group, b.anim, b.x + dx + OX, b.y + OY, BLBRD_PLAY_LOOP, b.depth);
}
f32 frame_x(s32 column) { return m_gldlst_blbrd_param[2].x + COLUMN * f32(column) + OX; }
f32 panel_x(s32 column) { return m_gldlst_blbrd_param[0].x + COLUMN * f32(column) + OX; }

// Builds the whole page anew from table, column and visible, so those have to be right before the
// call. Paging shows the result at once, while the opening hides it with make_invisible first.
void M_GldLst_SetBlbrd(GldLstWork* w) {
  M_GldLst_ClearImg(w);
  for (s32 i = 0; i < GLDLST_PAGE_SPRITES; ++i)
    w->page[i] = make(kPageRow[i], kPageRow[i] == 2 ? COLUMN * f32(w->column) : 0.0f);
  for (s32 c = 0; c < w->visible; ++c) {
    const QstWork* q = shown(w, c);
    if (!q) continue;
    const BlbrdParam& b = m_gldlst_blbrd_param[0];
    w->panel[c] = H_CreateBlbrd(b.group, b.anim + (q->client < QST_CLIENTS ? s32(q->client) : 0), panel_x(c),
                                b.y + OY, BLBRD_PLAY_LOOP, b.depth);
    const s32 t = trust_of(q);
    // A trust of 37 becomes three tens marks 12 pixels apart and seven units marks 11 pixels
    // apart.
    for (s32 k = 0; k < t / 10; ++k) w->tens[c][k] = make(4, COLUMN * f32(c) + 12.0f * f32(k));
    for (s32 k = 0; k < t % 10; ++k) w->units[c][k] = make(5, COLUMN * f32(c) + 11.0f * f32(k));
  }
}

// Everything but the panels and the bottom bar (the sprites the opening grows).
template <typename F>
void each_faded(GldLstWork* w, F f) {
  // Starts at 1 to leave out the bar, which like the panels comes and goes by its width and not by
  // alpha.
  for (s32 i = 1; i < GLDLST_PAGE_SPRITES; ++i) f(w->page[i]);
  for (s32 c = 0; c < GLDLST_COLUMNS; ++c)
    for (s32 k = 0; k < GLDLST_MARKS; ++k) f(w->tens[c][k]), f(w->units[c][k]);
}

void make_invisible(GldLstWork* w) {
  if (w->page[BAR]) w->page[BAR]->scaleX = 0.0f;
  for (BlbrdSprite* s : w->panel)
    if (s) s->scaleX = 0.0f;
  each_faded(w, [](BlbrdSprite* s) { set_alpha(s, 0); });
}

u32 with_alpha(u32 colour, s32 alpha) {
  if (alpha < 0) return colour;
  // The shift binds tighter than the or, so alpha 128 turns 0xFF050D14 into 0x80050D14.
  return (colour & 0x00FFFFFFu) | u32(alpha > 255 ? 255 : alpha) << 24;
}

// The numbers of a frame: the fee and the money with alpha `purse`, the columns' numbers and rewards
// with alpha `columns` (-1: the table colour; below -1: not printed).
void print_numbers(const GldLstWork* w, s32 purse, s32 columns) {
  const NumParam* n = m_gldlst_numfnt_param;
  const QstWork* s = selected(w);
  S_NumFontPrint(n[0].font, with_alpha(m_gld_numfnt_col[n[0].colour], purse), "%6d", s ? M_GldLst_Fee(s->reward) : 0,
                 n[0].x + OX, n[0].y + OY, 102.0f, 0.0f);
  S_NumFontPrint(n[1].font, with_alpha(m_gld_numfnt_col[n[1].colour], purse), "%9d", s32(St_GetPcMony(ST_PC_ID)),
                 n[1].x + OX, n[1].y + OY, 102.0f, 0.0f);
  if (columns < -1) return;
  for (s32 c = 0; c < w->visible; ++c) {
    const QstWork* q = shown(w, c);
    if (!q) continue;
    const f32 dx = COLUMN * f32(c) + OX;
    const u32 col = with_alpha(m_gld_numfnt_col[n[2].colour], columns), shadow = with_alpha(0xFF000000u, columns);
    S_NumFontPrint(n[2].font, col, "%03d", s32(q->no), n[2].x + dx, n[2].y + OY, 102.0f, 0.0f);
    // The same number again in black, one pixel further in x and y and at depth 103 instead of
    // 102.
    S_NumFontPrint(n[2].font, shadow, "%03d", s32(q->no), n[2].x + dx + 1.0f, n[2].y + OY + 1.0f, 103.0f, 0.0f);
    S_NumFontPrint(n[3].font, col, "%7d", q->reward, n[3].x + dx, n[3].y + OY, 102.0f, 0.0f);
    S_NumFontPrint(n[3].font, shadow, "%7d", q->reward, n[3].x + dx + 1.0f, n[3].y + OY + 1.0f, 103.0f, 0.0f);
  }
}

void fill_table(GldLstWork* w, s32 first) {
  // Columns past the end get -1, which shown turns into null: two quests from 0 give 0, 1, -1, -1.
  for (s32 c = 0; c < GLDLST_COLUMNS; ++c) w->table[c] = first + c < quests(w) ? first + c : -1;
}

// The page arrows at alpha `a` where there is a page to turn to, else hidden.
void arrows(GldLstWork* w, s32 a = 255) {
  const s32 n = quests(w);
  // With six quests and the table at 0 to 3 only the right arrow shows, as 3 is below 5. Fewer
  // than five quests fit on one page, so both stay hidden.
  set_alpha(w->page[LEFT], n >= 5 && w->table[0] > 0 ? a : 0);
  set_alpha(w->page[RIGHT], n >= 5 && w->table[3] < n - 1 ? a : 0);
}

// Zeroes both counters because the opening, closing and detail handlers time their phases from 0.
void to_sub(GldLstWork* w, s16 sub) {
  w->sub = sub;
  w->frame = 0;
  w->phase = 0;
}

// Grows (or shrinks) a scale by a share of what is left to `to`, snapping within `snap`; true when there.
bool ease(f32& v, f32 to, f32 share, f32 snap) {
  v += (to - v) * share;
  if (to - v < snap && v - to < snap) {
    v = to;
    return true;
  }
  return false;
}

void M_GldLst_Wait(ProcessRecord* p, GldLstWork* w) {
  // Printing comes before the keys, so the frame that charges a fee still shows the money from
  // before it.
  print_numbers(w, -1, -1);
  M_GldLst_Ctrl(p);
}

// Phase 0 widens the panels, column c starting on frame 3 * c. Phase 1 widens the bar on frames 0
// to 9 and fades in the rest on frames 10 to 19.
void M_GldLst_WaitFirst(ProcessRecord*, GldLstWork* w) {
  const s32 f = w->frame++;
  if (w->phase == 0) {
    bool all = true;
    for (s32 c = 0; c < w->visible; ++c) {
      BlbrdSprite* s = w->panel[c];
      if (!s || s->scaleX >= 1.0f) continue;
      if (f >= 3 * c) ease(s->scaleX, 1.0f, 0.4f, 0.01f);
      // A column still waiting for its start has width 0 and so holds the phase back too.
      all = all && s->scaleX >= 1.0f;
    }
    if (all) w->phase = 1, w->frame = 0;
    return;
  }
  if (f < 10) {
    // The tenth step sets 1.0 outright, as ten additions of 0.1f may not add up to it.
    if (w->page[BAR]) w->page[BAR]->scaleX = f == 9 ? 1.0f : w->page[BAR]->scaleX + 0.1f;
    return;
  }
  const s32 a = (f - 9) * 255 / 10;
  each_faded(w, [a](BlbrdSprite* s) { set_alpha(s, a); });
  // Has to follow the fade, which has just given both arrows the alpha even where there is no page
  // to turn to.
  arrows(w, a);
  print_numbers(w, a, a);
  if (f >= 19) to_sub(w, 0);
}

void M_GldLst_WaitEnd(ProcessRecord*, GldLstWork* w) {
  const s32 f = w->frame++;
  if (w->phase == 0) {
    const s32 a = 255 - (f + 1) * 255 / 10;
    each_faded(w, [a](BlbrdSprite* s) { lower_alpha(s, a); });
    print_numbers(w, a, a);
    if (f >= 9) w->phase = 1, w->frame = 0;
    return;
  }
  // The bar and the panels, the last column first.
  bool done = true;
  if (w->page[BAR] && !ease(w->page[BAR]->scaleX, 0.0f, 0.4f, 0.01f)) done = false;
  for (s32 c = w->visible - 1; c >= 0; --c) {
    BlbrdSprite* s = w->panel[c];
    if (!s || s->scaleX <= 0.0f) continue;
    // With four columns, column 3 starts at once and column 0 on frame 9. A panel that has yet to
    // start falls through to done = false, so the screen does not close early.
    if (f >= 3 * (w->visible - 1 - c) && ease(s->scaleX, 0.0f, 0.4f, 0.01f)) continue;
    done = false;
  }
  if (done) w->state = 6;
}

void M_GldLst_WaitDetail(ProcessRecord* p, GldLstWork* w) {
  const s32 f = w->frame++;
  // The table holds consecutive quests, so the distance from its first entry is the selected
  // column. Outside 0 to 3 there is no chosen panel, and the handler runs through without one.
  const s32 sel = w->gen.sel - w->table[0];
  BlbrdSprite* chosen = sel >= 0 && sel < GLDLST_COLUMNS ? w->panel[sel] : nullptr;
  switch (w->phase) {
    case 0: {
      const s32 a = 255 - (f + 1) * 255 / 5;
      each_faded(w, [a](BlbrdSprite* s) { lower_alpha(s, a); });
      for (s32 c = 0; c < GLDLST_COLUMNS; ++c)
        if (c != sel) lower_alpha(w->panel[c], a);
      lower_alpha(w->page[BAR], a);
      print_numbers(w, -1, a);
      if (f >= 4) w->phase = 1, w->frame = 0;
      break;
    }
    case 1:
      for (s32 c = 0; c < GLDLST_COLUMNS; ++c) {
        BlbrdSprite* s = w->panel[c];
        if (!s || c == sel) continue;
        // Five halvings take a full width to 0.03, below the 0.05 limit, so the other panels are
        // at 0 when the phase ends.
        s->scaleX *= 0.5f;
        if (s->scaleX < 0.05f) s->scaleX = 0.0f;
      }
      print_numbers(w, -1, -2);
      if (f >= 4) {
        set_alpha(w->page[FRAME], 0);
        w->phase = 2, w->frame = 0;
      }
      break;
    default: {
      const s32 a = 255 - (f + 1) * 255 / 10;
      if (chosen) {
        // Ten equal steps from where the panel stood to the board's panel.
        const f32 x0 = panel_x(sel), y0 = m_gldlst_blbrd_param[0].y + OY;
        // From column 0 this moves x from 21 to 369 in steps of 34.8 and y from 106 to 246 in
        // steps of 14. Counting from f + 1 makes the tenth frame land on the goal.
        chosen->x = x0 + (369.0f - x0) * f32(f + 1) / 10.0f;
        chosen->y = y0 + (246.0f - y0) * f32(f + 1) / 10.0f;
        chosen->scaleX = chosen->scaleX - 0.1f < 0.0f ? 0.0f : chosen->scaleX - 0.1f;
        chosen->scaleY = chosen->scaleY - 0.1f < 0.0f ? 0.0f : chosen->scaleY - 0.1f;
      }
      print_numbers(w, a, -2);
      if (f < 9) break;
      M_GldLst_ClearImg(w);
      QstWork* q = w->gen.sel >= 0 && w->gen.sel < quests(w) ? &w->gen.qst[w->gen.sel] : nullptr;
      // The detail process gets a pointer into gen.qst, so the list has to stay as it is until
      // state 5 has seen that process end. With no quest, detail is null and state 5 moves on at
      // once.
      w->detail = q ? startM_QstDtlProc(p, 1, 1, q) : nullptr;
      w->state = 5;
      break;
    }
  }
}

void M_GldLst_MoveSel(ProcessRecord* p, GldLstWork* w) {
  BlbrdSprite* s = w->page[FRAME];
  const f32 to = frame_x(w->column);
  if (s) {
    s->x += (to - s->x) * 0.5f;
    // The cast cuts towards zero, so less than a pixel on either side counts as there: one column
    // of 118 pixels takes seven frames.
    if (s32(to - s->x) == 0) s->x = to;
  }
  // Set before M_GldLst_Ctrl runs, so the arrow keys already count on the frame of arrival.
  if (!s || s->x == to) w->sub = 0;
  print_numbers(w, -1, -1);
  M_GldLst_Ctrl(p);
}

void open_dialog(ProcessRecord* p, GldLstWork* w, s32 text) {
  w->dialog = startH_MsgDialogDraw(p, 1, 0, strM_Gld_Dialog[text], 100.0f);
  // Steps on to the waiting handler, which therefore has to stand right after its opener in
  // m_gldlst_func.
  ++w->sub;
}
bool dialog_answered(GldLstWork* w) {
  // A dialog that could not be started counts as answered, so the screen does not wait for it
  // forever.
  if (w->dialog && !H_SyncMsgDialog(w->dialog)) return false;
  if (w->dialog) H_FrameOutMsgDialog(w->dialog);
  w->dialog = nullptr;
  return true;
}

void M_GldLst_ErrLst(ProcessRecord* p, GldLstWork* w) {
  print_numbers(w, -1, -1);
  open_dialog(p, w, 0);
}
void M_GldLst_ErrLst_Wait(ProcessRecord*, GldLstWork* w) {
  print_numbers(w, -1, -1);
  if (dialog_answered(w)) w->sub = 0;
}
// Used after a detail view, when the sprites are already gone: no numbers are printed, and the
// answer closes the screen instead of returning to the list.
void M_GldLst_ErrLst2(ProcessRecord* p, GldLstWork* w) { open_dialog(p, w, 0); }
void M_GldLst_ErrLst2_Wait(ProcessRecord*, GldLstWork* w) {
  if (dialog_answered(w)) w->state = 6;
}
void M_GldLst_ChkMony(ProcessRecord* p, GldLstWork* w) {
  print_numbers(w, -1, -1);
  open_dialog(p, w, 2);
}
void M_GldLst_ChkMony_Wait(ProcessRecord*, GldLstWork* w) {
  print_numbers(w, -1, -1);
  if (dialog_answered(w)) w->sub = 0;
}

using GldLstFunc = void (*)(ProcessRecord*, GldLstWork*);
// The order is fixed by the bare numbers given to to_sub: 1 opens, 2 closes, 3 leads to the
// detail, 4 glides the frame, and 5, 7 and 9 open dialogs.
const GldLstFunc m_gldlst_func[11] = {
    M_GldLst_Wait,        M_GldLst_WaitFirst,    M_GldLst_WaitEnd,  M_GldLst_WaitDetail,
    M_GldLst_MoveSel,     M_GldLst_ErrLst,       M_GldLst_ErrLst_Wait, M_GldLst_ErrLst2,
    M_GldLst_ErrLst2_Wait, M_GldLst_ChkMony,     M_GldLst_ChkMony_Wait,
};

void first_open(GldLstWork* w) {
  w->phase = 0;
  w->gen.sel = 0;
  w->column = 0;
  w->frame = 0;
  w->spare0 = 0;
  w->spare1 = 0;
  w->gen.rankLimit = s16(GetRankWork()->bestPlace + 1);
  std::memset(w->gen.qst, 0, sizeof w->gen.qst);
  // The generation takes a process record, so a temporary one carries the work. This relies on gen
  // being the first member of GldLstWork.
  ProcessRecord self{};
  self.data = w;
  M_QuestGeneration_init(&self);
  M_QuestGeneration(&self);
  w->visible = quests(w) < GLDLST_COLUMNS ? quests(w) : GLDLST_COLUMNS;
  fill_table(w, 0);
}

ProcWord M_GldLstProc(ProcessRecord* p) {
  GldLstWork* w = work(p);
  switch (w->state) {
    case 0:
      first_open(w);
      w->state = 1;
      [[fallthrough]];
    case 1:
      _H_SetupBlbrdFile(G_GUILD, "m_gldlst", __LINE__);
      _H_SetupBlbrdFile(G_QUEST, "m_gldlst", __LINE__);
      w->state = 2;
      break;
    case 2:
      if (H_ChkSetupEndBlbrd(G_GUILD) == 1 && H_ChkSetupEndBlbrd(G_QUEST) == 1) w->state = 3;
      break;
    case 3:
      to_sub(w, 1);
      M_GldLst_SetBlbrd(w);
      // Hidden in the same call that builds them, so the sprites are not left at full size before
      // the opening begins.
      make_invisible(w);
      w->state = 4;
      break;
    case 4:
      if (w->sub >= 0 && w->sub < 11) m_gldlst_func[w->sub](p, w);
      break;
    case 5: {
      if (w->detail && existProcess(w->detail) && getProcessStat(w->detail) != PROC_STATE_ENDING) break;
      if (w->detail && existProcess(w->detail)) killProcess(w->detail);
      w->detail = nullptr;
      // The slots may have filled up during the detail view; the list is then not refilled, and
      // sub 7 tells the player and ends the screen.
      if (GetGldWork()->qstNum >= ST_QST_SLOTS) {
        to_sub(w, 7);
        w->state = 4;
        break;
      }
      const s32 before = quests(w);
      M_GldLst_Refill(p);
      w->visible = quests(w) < GLDLST_COLUMNS ? quests(w) : GLDLST_COLUMNS;
      // An unchanged count keeps the cursor and page where the player left them. A changed one
      // could leave the table pointing past the end, so it starts over at the first quest.
      if (quests(w) != before) {
        w->gen.sel = 0;
        w->column = 0;
        fill_table(w, 0);
      }
      w->state = 3;
      break;
    }
    default:
      return PROC_END;
  }
  return PROC_CONTINUE;
}

void M_GldLstProcDel(ProcessRecord* p) {
  GldLstWork* w = work(p);
  if (!w) return;
  M_GldLst_ClearImg(w);
  // The first call of M_GldLstProc requests both files and leaves state 0, so state 0 means there
  // is nothing to release.
  if (w->state > 0) {
    _H_ReleaseBlbrdFile(G_GUILD, "m_gldlst", __LINE__);
    _H_ReleaseBlbrdFile(G_QUEST, "m_gldlst", __LINE__);
  }
  custom_free(w);
}

}  // namespace

void M_GldLst_Ctrl(ProcessRecord* p) {
  GldLstWork* w = work(p);
  if (!w) return;
  const PadInfo& pad = padinfo[0];
  const s32 n = quests(w);
  if (pad.pressed & PAD_CIRCLE) {
    // Confirming is allowed while the frame still glides, so it is put on its column first.
    if (w->page[FRAME]) w->page[FRAME]->x = frame_x(w->column);
    const QstWork* q = selected(w);
    if (!q) return;
    const s32 charged = M_GldLst_Charge(q->reward);
    if (charged == 1) {
      to_sub(w, 3);
      ReqSe(37);
    } else {
      to_sub(w, charged == 0 ? 9 : 5);
    }
    return;
  }
  if (pad.pressed & PAD_CROSS) {
    to_sub(w, 2);
    ReqSe(38);
    return;
  }
  // During a glide only confirm and cancel count; moving on has to wait until the frame has
  // arrived.
  if (w->sub != 0) return;
  const s32 was = w->gen.sel, column = w->column;
  if (pad.repeat & PAD_LEFT) {
    if (w->gen.sel > 0) --w->gen.sel;
    if (--w->column < 0) {
      w->column = 0;
      // At the left edge the window slides instead of the cursor: table 2 to 5 with quest 2
      // selected becomes 1 to 4 with quest 1. If the selection could not move, the table stays,
      // which keeps it from running below 0.
      if (w->visible == GLDLST_COLUMNS && w->gen.sel != was)
        for (s32& t : w->table) --t;
    }
  } else if (pad.repeat & PAD_RIGHT) {
    if (w->gen.sel < n - 1) ++w->gen.sel;
    if (++w->column >= w->visible) {
      // With no quests visible the column stays 0 instead of becoming -1.
      w->column = w->visible > 0 ? w->visible - 1 : 0;
      if (w->visible == GLDLST_COLUMNS && w->gen.sel != was)
        for (s32& t : w->table) ++t;
    }
  }
  // A new column only needs the frame to glide; a selection that moved under a fixed column means
  // the window slid, so the page is built again.
  if (w->column != column) {
    to_sub(w, 4);
    ReqSe(36);
  } else if (w->gen.sel != was) {
    M_GldLst_SetBlbrd(w);
    ReqSe(36);
  }
  if (w->sub == 0 && n >= 5) {
    const s32 before = w->gen.sel;
    if (pad.repeat & PAD_L1) {
      // Less than a full page to the left goes to the first page, the cursor keeping its column:
      // table 2 to 5 with column 1 becomes 0 to 3 with quest 1.
      if (w->table[0] - 4 < 0) {
        w->gen.sel = w->column;
        fill_table(w, 0);
      } else {
        w->gen.sel -= 4;
        for (s32& t : w->table) t -= 4;
      }
    } else if (pad.repeat & PAD_R1) {
      // With ten quests, table 0 to 3 moves on to 4 to 7, but from there 7 + 4 is past the end, so
      // the last page is 6 to 9 and overlaps the one before.
      if (w->table[3] + 4 < n) {
        w->gen.sel += 4;
        for (s32& t : w->table) t += 4;
      } else {
        w->gen.sel = w->column + n - 4;
        fill_table(w, n - 4);
      }
    }
    if (w->gen.sel != before) {
      M_GldLst_SetBlbrd(w);
      ReqSe(36);
    }
  }
  // Comes after any rebuild, since new arrow sprites need their alpha set for the new page.
  arrows(w);
}

ProcessRecord* startM_GldLstProc(ProcessRecord* parent) {
  auto* w = static_cast<GldLstWork*>(custom_calloc(1, sizeof(GldLstWork), MEM_CATEGORY_GAME, "m_gldlst", __LINE__));
  if (!w) return nullptr;
  ProcessRecord* p = regProcess__(parent, 2113, "M_GldLstProc", M_GldLstProc, M_GldLstProcDel, w);
  if (!p) custom_free(w);
  return p;
}
