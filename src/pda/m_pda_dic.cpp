// The PDA's glossary page.
//
// SAMPLE CONTENT: the word names are ours, made in this one place from a stock of syllables and
// things; every row keeps its count of named words, and the slots no word uses hold the row's
// placeholder names ("あ行　６３").
#include "pda/m_pda_dic.h"

#include <cstdio>

#include "core/hh_pad.h"
#include "platform/text/sjis.h"

// Builds the glossary's word names and runs a list page with tabs, which the glossary shares with
// other pages through a PDAListPageDef. The page process steps through w->state: 0 gathers the
// stored entries and creates sprites and canvases, 2 fades them in, 4 takes input, 5 waits for the
// content viewer, 3 shows the page again after it, and 6 ends. Each tab has its list of stored
// slots, and a PDAListWin says which ten at most are on screen. The lists are gathered once, in
// state 0, so an entry stored later appears when the page is next opened.
const s32 m_pda_dic_size[PDA_DIC_ROWS] = {64, 32, 32, 32, 16, 32, 32, 32, 16, 8};
const s32 m_pda_dic_named[PDA_DIC_ROWS] = {62, 30, 22, 25, 9, 28, 12, 13, 6, 1};
const char* const m_pda_dic_cate_str[PDA_DIC_ROWS] = {"あ"_sj, "か"_sj, "さ"_sj, "た"_sj, "な"_sj,
                                                      "は"_sj, "ま"_sj, "や"_sj, "ら"_sj, "わ"_sj};

namespace {

constexpr s32 kNameBytes = 32;
// The sum of m_pda_dic_size; names() fills one text for each slot, so the two have to change
// together.
constexpr s32 kSlots = 296;

// Each row's kana in full-width katakana, and the things a word can name.
const char* const kRowKana[PDA_DIC_ROWS][5] = {
    {"ア"_sj, "イ"_sj, "ウ"_sj, "エ"_sj, "オ"_sj}, {"カ"_sj, "キ"_sj, "ク"_sj, "ケ"_sj, "コ"_sj},
    {"サ"_sj, "シ"_sj, "ス"_sj, "セ"_sj, "ソ"_sj}, {"タ"_sj, "チ"_sj, "ツ"_sj, "テ"_sj, "ト"_sj},
    {"ナ"_sj, "ニ"_sj, "ヌ"_sj, "ネ"_sj, "ノ"_sj}, {"ハ"_sj, "ヒ"_sj, "フ"_sj, "ヘ"_sj, "ホ"_sj},
    {"マ"_sj, "ミ"_sj, "ム"_sj, "メ"_sj, "モ"_sj}, {"ヤ"_sj, "ユ"_sj, "ヨ"_sj, "ヤ"_sj, "ユ"_sj},
    {"ラ"_sj, "リ"_sj, "ル"_sj, "レ"_sj, "ロ"_sj}, {"ワ"_sj, "ワ"_sj, "ワ"_sj, "ワ"_sj, "ワ"_sj},
};
// Changes every five slots, after the row's five kana have each been used once.
const char* const kSecond[8] = {"ル"_sj, "ナ"_sj, "ト"_sj, "ミ"_sj, "カ"_sj, "ロ"_sj, "サ"_sj, "ノ"_sj};
const char* const kThing[12] = {"壺"_sj,   "石板"_sj, "神殿"_sj, "王朝"_sj, "文字"_sj, "神"_sj,
                                "遺跡"_sj, "仮面"_sj, "祭壇"_sj, "鉱石"_sj, "儀式"_sj, "地図"_sj};
const char* const kDigit[10] = {"０"_sj, "１"_sj, "２"_sj, "３"_sj, "４"_sj,
                                "５"_sj, "６"_sj, "７"_sj, "８"_sj, "９"_sj};

// All names lie in one block, with row pointing at each row's first name.
struct Names {
  char text[kSlots][kNameBytes];
  const char* row[PDA_DIC_ROWS];
};

// Fills the table on the first call and returns the same one afterwards, so pointers into it stay
// valid.
const Names& names() {
  static Names n{};
  static bool built = false;
  if (built) return n;
  s32 at = 0;
  for (s32 r = 0; r < PDA_DIC_ROWS; ++r) {
    n.row[r] = n.text[at];
    for (s32 s = 0; s < m_pda_dic_size[r]; ++s, ++at) {
      char* t = n.text[at];
      if (s < m_pda_dic_named[r]) {
        // Row 0, slot 7 takes kana 2, second syllable 1 and thing 7, which gives ウナ仮面. In a row of
        // five different kana the three parts together repeat only after 120 slots, more than any
        // row has.
        std::snprintf(t, kNameBytes, "%s%s%s", kRowKana[r][s % 5], kSecond[(s / 5) % 8], kThing[(s + r) % 12]);
      } else {
        s32 no = s + 1;
        std::snprintf(t, kNameBytes, "%s%s%s%s", m_pda_dic_cate_str[r], "行　"_sj.c_str(), no >= 10 ? kDigit[no / 10] : "",
                      kDigit[no % 10]);
      }
    }
  }
  built = true;
  return n;
}

}  // namespace

// The names of a row lie kNameBytes apart, so the slot is a plain step from the row's start.
// Outside the table the result is an empty string, not null.
const char* M_PDA_DicMenuStr(s32 row, s32 slot) {
  if (row < 0 || row >= PDA_DIC_ROWS || slot < 0 || slot >= m_pda_dic_size[row]) return "";
  return names().row[row] + slot * kNameBytes;
}

// Starts a list at its top. A list of fewer than ten shows all its entries and never scrolls; a
// negative count is taken as empty.
void M_PDA_ListWin_Set(PDAListWin* w, s32 count) {
  if (!w) return;
  w->count = count < 0 ? 0 : count;
  w->visible = w->count < 10 ? w->count : 10;
  w->index = w->line = w->top = 0;
}

// Keeps index equal to top plus line. A fresh press at either end jumps to the other end, while a
// held direction stops there. Returns 1 when the caller should redraw, which includes a repeat
// that found no room to move.
s32 M_PDA_ListWin_Move(PDAListWin* w, u16 pressed, u16 repeat) {
  if (!w || w->count <= 0) return 0;
  const s32 count = w->count, visible = w->visible;
  if ((pressed & PAD_UP) && w->index == 0) {
    w->index = count - 1;
    w->line = visible - 1;
    w->top = count - visible;
    return 1;
  }
  if (!(pressed & PAD_UP) && (pressed & PAD_DOWN) && w->index == count - 1) {
    w->index = w->line = w->top = 0;
    return 1;
  }
  if (repeat & PAD_UP) {
    if (--w->index < 0) {
      w->index = w->line = w->top = 0;
    } else {
      // On the first line of a full window the list scrolls and the cursor stays; anywhere else
      // the cursor moves and the list stays.
      if (w->line == 0 && visible == 10 && --w->top < 0) w->top = count - 1;
      if (--w->line < 0) w->line = visible == 10 ? 0 : visible - 1;
    }
    return 1;
  }
  if (repeat & PAD_DOWN) {
    if (++w->index >= count) {
      w->index = count - 1;
      w->line = visible - 1;
      w->top = count - visible;
    } else {
      // The mirror of the case above: on the tenth line top advances and line stays at 9.
      if (w->line == 9 && visible == 10 && ++w->top >= count) w->top = 0;
      if (++w->line >= visible) w->line = visible == 10 ? 9 : 0;
    }
    return 1;
  }
  return 0;
}

// The modulo keeps the result inside the list, and an empty list gives 0 instead of a division by
// zero.
s32 M_PDA_ListWin_Entry(const PDAListWin* w, s32 k) { return w && w->count > 0 ? (w->top + k) % w->count : 0; }

// ---- the list page (the glossary's, and the help page's with its own data) ----

#include "core/h_snd.h"
#include "core/memory.h"
#include "core/vost_assert.h"
#include "core/vosttask.h"
#include "pda/m_pda.h"
#include "pda/m_pda_cont.h"
#include "pda/m_pda_dat.h"
#include "pda/m_pda_util.h"
#include "state/vost_dat.h"
#include "ui2d/h_blbrd.h"
#include "ui2d/h_msgdlg.h"
#include "ui2d/s_chrfnt.h"

// The headings stand 18 apart, from 225 to 387, one for each of the ten rows.
const PDAListPageDef m_pda_dic_def = {
    1,
    1,
    PDA_DIC_ROWS,
    m_pda_dic_size,
    m_pda_dic_cate_str,
    {225, 243, 261, 279, 297, 315, 333, 351, 369, 387},
    33,
    223,
    18,
    195,
    407,
    -1,
    M_PDA_DicMenuStr,
    "データがありません。"_sj,
};

namespace {

constexpr f32 LINE_Y = 124.0f, LINE_STEP = 21.0f;

PDAListPageWork* lwork(ProcessRecord* p) { return static_cast<PDAListPageWork*>(getProcessData(p)); }

PDAContWork* entry_of(const PDAListPageWork* w, s32 tab, s32 slot) { return AddrPDAContWork(w->def->kind, tab, slot); }

s32 slot_at(const PDAListPageWork* w, s32 k) {
  const s32 n = w->count[w->tab];
  return n > 0 ? w->list[w->tab][M_PDA_ListWin_Entry(&w->win, k)] : 0;
}

bool is_new(const PDAListPageWork* w, s32 slot) {
  const PDAContWork* e = entry_of(w, w->tab, slot);
  return e && (e->flags & 0x4u);
}

// The glossary icons are animations 25 to 29, so icon 4 plays 29. An icon of -1 is treated as 0; a
// page with a fixed icon skips the lookup.
s32 icon_anim(const PDAListPageWork* w, s32 slot) {
  if (w->def->fixedIcon >= 0) return w->def->fixedIcon;
  const s32 icon = M_PDA_Cont_GetDicIcnNum(w->tab, slot);
  return 25 + (icon < 0 ? 0 : icon);
}

// The animation depends on the word, so the line's sprite is replaced as a whole, and the old one
// has to go first or it would be lost.
void make_icon(PDAListPageWork* w, s32 k, s32 slot, s32 alpha) {
  H_DestroyBlbrd(w->icon[k]);
  w->icon[k] = H_CreateBlbrd(PDA_BLBRD, icon_anim(w, slot), 95, LINE_Y + LINE_STEP * f32(k), BLBRD_PLAY_LOOP, 22);
  if (!w->icon[k]) VOST_ASSERT_FAIL();
  M_PDA_Alpha(w->icon[k], alpha);
}

// Ten lines fit the window, so the bar is needed from the eleventh entry on.
bool has_bar(const PDAListPageWork* w) { return w->count[w->tab] >= 11; }

// The bar has two parts, a sprite and a drawn bar with its own alpha byte, and both are changed
// here. When adding, the byte stops at 255; 250 plus 8 would otherwise wrap to 2.
void bar_alpha(PDAListPageWork* w, s32 a, bool add) {
  if (add)
    M_SetAlphaBLBRD(1, w->barSprite, u8(a));
  else
    M_PDA_Alpha(w->barSprite, a);
  if (u8* p = w->bar ? GetAlphaPtrM_ScrBarDraw(w->bar) : nullptr) *p = u8(add ? (*p + a > 255 ? 255 : *p + a) : a);
}

// A list that fits gets position 0 of 1 with width 1, so nothing from a longer tab remains in the
// bar.
void set_bar(PDAListPageWork* w) {
  if (!w->bar) return;
  const bool big = has_bar(w);
  *GetNowNumPtrH_ScrBarDraw(w->bar) = s16(big ? w->win.top : 0);
  *GetMaxNumPtrH_ScrBarDraw(w->bar) = s16(big ? w->count[w->tab] : 1);
  *GetNowWidthPtrH_ScrBarDraw(w->bar) = s16(big ? w->win.visible : 1);
}

void build_lists(PDAListPageWork* w) {
  for (s32 t = 0; t < w->def->tabs; ++t) {
    w->count[t] = 0;
    // Takes slots in ascending order, which leaves each tab's list sorted. At most 255 slots of a
    // tab are looked at.
    for (s32 s = 0; s < w->def->size[t] && s < 255; ++s) {
      const PDAContWork* e = entry_of(w, t, s);
      if (e && (e->flags & 0x1u)) w->list[t][w->count[t]++] = s16(s);
    }
  }
}

void print_line(PDAListPageWork* w, s32 k, s32 slot) {
  if (w->line[k]) S_CHRFNT_SjisPrintf(w->line[k], "%s", w->def->name(w->tab, slot));
}

// Creates everything at alpha 0, for ten lines even if the tab has fewer, because another tab may
// need them. Lines past the end get the icon of slot 0, which stays hidden until change_tab
// replaces or shows it.
void create(ProcessRecord* p, PDAListPageWork* w) {
  const PDAListPageDef& d = *w->def;
  w->rowCursor = H_CreateBlbrd(PDA_BLBRD, 34, 141, LINE_Y, BLBRD_PLAY_LOOP, 17);
  w->tabCursor = H_CreateBlbrd(PDA_BLBRD, d.tabCursorAnim, d.tabCursorX, 91, BLBRD_PLAY_LOOP, 17);
  w->left = H_CreateBlbrd(PDA_BLBRD, 63, d.leftX, 91, BLBRD_PLAY_LOOP, 17);
  w->right = H_CreateBlbrd(PDA_BLBRD, 62, d.rightX, 91, BLBRD_PLAY_LOOP, 17);
  for (BlbrdSprite* s : {w->rowCursor, w->tabCursor, w->left, w->right}) M_PDA_Alpha(s, 0);
  const s32 n = w->count[w->tab];
  for (s32 k = 0; k < PDA_LIST_LINES; ++k) {
    const f32 y = LINE_Y + LINE_STEP * f32(k);
    make_icon(w, k, k < n ? w->list[w->tab][k] : 0, 0);
    w->mark[k] = H_CreateBlbrd(PDA_BLBRD, 22, 115, y + 2.0f, BLBRD_PLAY_LOOP, 22);
    M_PDA_Alpha(w->mark[k], 0);
    w->line[k] = M_PDA_Canvas(p, 143, y + 2.0f, 20, 0.0f);
    if (k < n) print_line(w, k, w->list[w->tab][k]);
  }
  // The fifth line doubles as the place for the empty text, here, in the fades and in change_tab.
  if (n == 0 && w->line[4]) S_CHRFNT_SjisPrintf(w->line[4], "%s", d.empty);
  for (s32 t = 0; t < d.tabs; ++t) {
    w->heading[t] = M_PDA_Canvas(p, d.headingX[t], 93, 16, 0.0f);
    if (w->heading[t]) S_CHRFNT_SjisPrintf(w->heading[t], "%s", d.heading[t]);
  }
  ProcessRecord* self = p;
  M_PDA_ScrCreate(0, &self, &w->barSprite, &w->bar, s16(n), s16(w->win.visible));
  set_bar(w);
}

// Clears the screen for the viewer without destroying anything, so disp2 can fade the same objects
// back in.
void hide_all(PDAListPageWork* w) {
  for (s32 k = 0; k < PDA_LIST_LINES; ++k) {
    M_CHRFNT_SetAlphaP(w->line[k], 0.0f);
    M_PDA_Alpha(w->icon[k], 0);
    M_PDA_Alpha(w->mark[k], 0);
  }
  for (BlbrdSprite* s : {w->rowCursor, w->tabCursor, w->left, w->right}) M_PDA_Alpha(s, 0);
  for (ProcessRecord* c : w->heading) M_CHRFNT_SetAlphaP(c, 0.0f);
  bar_alpha(w, 0, false);
}

// The lines of the window as it stands, shown.
void update(PDAListPageWork* w) {
  set_bar(w);
  for (s32 k = 0; k < w->win.visible; ++k) {
    const s32 slot = slot_at(w, k);
    print_line(w, k, slot);
    // A fixed icon is the same for each word, so it needs no replacement when the list scrolls.
    if (w->def->fixedIcon < 0) make_icon(w, k, slot, 255);
    M_PDA_Alpha(w->mark[k], is_new(w, slot) ? 255 : 0);
  }
}

// Fades in the lines shown and the page's frame (headings, arrows), as the opening or the re-show.
void fade_line(ProcessRecord* p, PDAListPageWork* w, s32 k) {
  const s32 slot = slot_at(w, k);
  startM_PDA_FadeInStr(p, &w->line[k], 30);
  __startH_BlbrdFadeInDraw(p, w->icon[k], 0);
  if (is_new(w, slot)) __startH_BlbrdFadeInDraw(p, w->mark[k], 0);
}

void fade_frame(ProcessRecord* p, PDAListPageWork* w) {
  for (s32 t = 0; t < w->def->tabs; ++t) startM_PDA_FadeInStr(p, &w->heading[t], 30);
  __startH_BlbrdFadeInDraw(p, w->left, 0);
  __startH_BlbrdFadeInDraw(p, w->right, 0);
}

// The opening: a new line starts every 6 frames and takes 30 to appear. Returns true when all are
// done and the cursors are shown.
bool disp(ProcessRecord* p, PDAListPageWork* w) {
  const s32 f = w->frame, v = w->win.visible;
  if (f == 0) fade_frame(p, w);
  if (w->count[w->tab] == 0) {
    if (f == 0) startM_PDA_FadeInStr(p, &w->line[4], 30);
    if (f >= 30) {
      M_PDA_Alpha(w->tabCursor, 255);
      return true;
    }
    ++w->frame;
    return false;
  }
  if (f % 6 == 0 && f / 6 < v) fade_line(p, w, f / 6);
  // 30 frames of 8 reach 240; the set to 255 at the end supplies the rest.
  if (f < 30 && has_bar(w)) bar_alpha(w, 8, true);
  // The last line starts at frame 6 * (v - 1): ten lines finish at frame 84, a single one at 30.
  if (f >= 6 * (v - 1) + 30) {
    M_PDA_Alpha(w->rowCursor, 255);
    M_PDA_Alpha(w->tabCursor, 255);
    if (has_bar(w)) bar_alpha(w, 255, false);
    return true;
  }
  ++w->frame;
  return false;
}

// The return from the viewer: all lines and cursors fade in together, so it takes 30 frames
// however long the list is.
bool disp2(ProcessRecord* p, PDAListPageWork* w) {
  const s32 f = w->frame;
  if (f == 0) {
    for (s32 k = 0; k < w->win.visible; ++k) fade_line(p, w, k);
    if (w->count[w->tab] > 0) __startH_BlbrdFadeInDraw(p, w->rowCursor, 0);
    else startM_PDA_FadeInStr(p, &w->line[4], 30);
    __startH_BlbrdFadeInDraw(p, w->tabCursor, 0);
    fade_frame(p, w);
  }
  if (f < 30 && has_bar(w)) bar_alpha(w, 8, true);
  if (f >= 30) {
    if (has_bar(w)) bar_alpha(w, 255, false);
    return true;
  }
  ++w->frame;
  return false;
}

void change_tab(PDAListPageWork* w, s32 dir) {
  const s32 tabs = w->def->tabs;
  // Adding tabs first keeps the remainder positive: left from tab 0 of 10 gives 9.
  w->tab = (w->tab + dir + tabs) % tabs;
  M_PDA_ListWin_Set(&w->win, w->count[w->tab]);
  set_bar(w);
  bar_alpha(w, has_bar(w) ? 255 : 0, false);
  // All ten lines are hidden first, or a shorter tab would leave the previous tab's last lines on
  // screen.
  for (s32 k = 0; k < PDA_LIST_LINES; ++k) {
    M_CHRFNT_SetAlphaP(w->line[k], 0.0f);
    M_PDA_Alpha(w->icon[k], 0);
    M_PDA_Alpha(w->mark[k], 0);
  }
  if (w->count[w->tab] == 0) {
    M_PDA_Alpha(w->rowCursor, 0);
    if (w->line[4]) {
      S_CHRFNT_SjisPrintf(w->line[4], "%s", w->def->empty);
      M_CHRFNT_SetAlphaP(w->line[4], 1.0f);
    }
  } else {
    for (s32 k = 0; k < w->win.visible; ++k) {
      const s32 slot = w->list[w->tab][k];
      print_line(w, k, slot);
      M_CHRFNT_SetAlphaP(w->line[k], 1.0f);
      if (w->def->fixedIcon < 0) make_icon(w, k, slot, 255);
      else M_PDA_Alpha(w->icon[k], 255);
      M_PDA_Alpha(w->mark[k], is_new(w, slot) ? 255 : 0);
    }
    M_PDA_Alpha(w->rowCursor, 255);
  }
  ReqSe(0);
}

// Circle opens the word under the cursor and ends the step, even on an empty tab. Otherwise the
// move comes first, and L1 wins if L1 and R1 are pressed together.
void ctrl(ProcessRecord* p, PDAListPageWork* w, const PadInfo& pad) {
  const s32 n = w->count[w->tab];
  if (pad.pressed & PAD_CIRCLE) {
    if (n == 0) return;
    // index counts within the tab's list, so it has to be turned into a slot before the entry can
    // be found.
    const s32 slot = w->list[w->tab][w->win.index];
    const PDAContWork* e = entry_of(w, w->tab, slot);
    if (!e || !(e->flags & 0x1u)) return;
    startM_PDA_AccessRandomDraw(p);
    hide_all(w);
    // Preset to 0, so the page comes back unless the viewer writes something else.
    w->result = 0;
    const s32 icon = w->def->fixedIcon >= 0 ? w->def->fixedIcon : icon_anim(w, slot);
    w->viewer = startM_PDA_ContProc(p, w->keyLink, w->def->kind, w->tab, slot, &w->result, w->def->name(w->tab, slot), icon);
    w->state = 5;
    return;
  }
  if (M_PDA_ListWin_Move(&w->win, pad.pressed, pad.repeat)) update(w);
  if (pad.pressed & PAD_L1)
    change_tab(w, -1);
  else if (pad.pressed & PAD_R1)
    change_tab(w, 1);
}

void place_cursors(PDAListPageWork* w) {
  if (w->rowCursor) w->rowCursor->y = LINE_Y + LINE_STEP * f32(w->win.line);
  if (w->tabCursor) w->tabCursor->x = w->def->tabCursorX + w->def->tabCursorStep * f32(w->tab);
}

// A viewer that failed to start is null and counts as gone, so the page reappears instead of
// waiting forever.
bool gone(ProcessRecord* p) { return !p || !existProcess(p) || getProcessStat(p) == PROC_STATE_ENDING; }

// One step per frame. Input is ignored while the key process is marked invalid, but fades and
// cursor placement go on.
ProcWord M_PDA_ListPage(ProcessRecord* p) {
  PDAListPageWork* w = lwork(p);
  ProcessRecord* key = M_PDA_KeyOf(w->keyLink);
  const PadInfo* pad = M_PDA_PadInfo(key);
  const bool input = pad && !M_PDA_KeyInvalid(key);
  // Cross or triangle closes the page in any state but 5, where the viewer has the keys. State 6
  // has no case of its own, so the page ends in this same frame.
  if (input && w->state != 5 && (pad->pressed & (PAD_CROSS | PAD_TRIANGLE))) {
    startM_PDA_AccessRandomDraw(p);
    w->state = 6;
  }
  switch (w->state) {
    case 0:
      build_lists(w);
      M_PDA_ListWin_Set(&w->win, w->count[w->tab]);
      create(p, w);
      w->title = startM_PDA_TitleDraw(p, w->def->page);
      w->frame = 0;
      w->state = 2;
      break;
    case 2:
      if (disp(p, w)) w->frame = 0, w->state = 4;
      break;
    case 3:
      if (disp2(p, w)) w->frame = 0, w->state = 4;
      break;
    case 4:
      if (input) ctrl(p, w, *pad);
      // Runs after ctrl, so the cursors follow a move or tab change in the frame it happens.
      place_cursors(w);
      break;
    case 5:
      if (!gone(w->viewer)) break;
      w->viewer = nullptr;
      // A nonzero result means the viewer was closed together with the page.
      if (w->result != 0) return PROC_END;
      w->frame = 0;
      w->state = 3;
      break;
    default:
      return PROC_END;
  }
  return PROC_CONTINUE;
}

// Destroys the sprites and then the record that holds their pointers; the order matters because
// the loop reads them from w.
void M_PDA_ListPageDel(ProcessRecord* p) {
  PDAListPageWork* w = lwork(p);
  if (!w) return;
  for (BlbrdSprite* s : {w->rowCursor, w->tabCursor, w->left, w->right, w->barSprite}) H_DestroyBlbrd(s);
  for (s32 k = 0; k < PDA_LIST_LINES; ++k) {
    H_DestroyBlbrd(w->icon[k]);
    H_DestroyBlbrd(w->mark[k]);
  }
  custom_free(w);
}

}  // namespace

// The record starts zeroed, which gives state 0, tab 0 and null pointers. def is kept as a pointer
// and must outlive the page. A del passed in replaces M_PDA_ListPageDel entirely, so it has to
// release the sprites and the record itself or call on something that does.
ProcessRecord* startM_PDA_ListPage(ProcessRecord* pda, void* keyLink, const PDAListPageDef* def, const char* name,
                                   void (*del)(ProcessRecord*)) {
  auto* w = static_cast<PDAListPageWork*>(custom_calloc(1, sizeof(PDAListPageWork), MEM_CATEGORY_GAME, "m_pda_dic", __LINE__));
  if (!w) {
    VOST_ASSERT_FAIL();
    return nullptr;
  }
  w->def = def;
  w->keyLink = keyLink;
  ProcessRecord* p = regProcess__(pda, 2113, name, M_PDA_ListPage, del ? del : M_PDA_ListPageDel, w);
  if (!p) {
    VOST_ASSERT_FAIL();
    custom_free(w);
  }
  return p;
}

ProcessRecord* startM_PDA_DicProc(ProcessRecord* pda, void* keyLink) {
  return startM_PDA_ListPage(pda, keyLink, &m_pda_dic_def, "M_PDA_DicProc", nullptr);
}

// 1 only while the page takes input; 0 during the fades, under the viewer and once the page is
// gone.
s32 M_PDA_ListPage_SyncWait(ProcessRecord* page) {
  if (!page || !existProcess(page)) return 0;
  PDAListPageWork* w = lwork(page);
  return w && w->state == 4 ? 1 : 0;
}

s32 M_PDA_Dic_SyncWait(ProcessRecord* page) { return M_PDA_ListPage_SyncWait(page); }
