// The guild site's top page and the hunter ranking's rival table.
//
// SAMPLE CONTENT: the rivals' names other than the first and the two placeholders.
#include "pda/m_gldtop.h"

#include <array>

#include "platform/text/sjis.h"

namespace {

// Each rival joins on a day of its own and keeps its pair from then on; before that it stands at
// 100 points. Rivals 22 and 23 never join.
struct Ranker {
  s16 first;  // -1 never
  s32 base;
  s32 range;
};
// The position in this table is the ranker id. m_ranker_name and the rows that make_day builds use
// the same index, so an entry cannot be moved here alone.
constexpr Ranker kRankers[GLD_RANKERS] = {
    {0, 101318, 0},  {12, 85000, 195}, {12, 84000, 661}, {11, 81000, 25},  {11, 77000, 242}, {10, 77000, 354},
    {10, 74000, 387}, {9, 71000, 953},  {8, 69000, 888},  {7, 68000, 622},  {6, 67000, 247},  {5, 66000, 487},
    {4, 65000, 623},  {0, 73000, 89},   {0, 70000, 729},  {0, 69000, 282},  {0, 66000, 842},  {0, 64900, 90},
    {0, 64000, 441},  {0, 32000, 211},  {0, 8000, 366},   {0, 4000, 166},   {-1, 100, 0},     {-1, 100, 0},
};

using RankDay = std::array<GldRankRec, GLD_RANKERS>;

// Builds one day's row at compile time. Ranker 5 is {10, 77000, 354}, so day 9 gives it {100, 0}
// and day 10 gives it {77000, 354}.
constexpr RankDay make_day(s32 day) {
  RankDay d{};
  for (s32 r = 0; r < GLD_RANKERS; ++r) {
    const Ranker& k = kRankers[r];
    d[size_t(r)] = k.first >= 0 && day >= k.first ? GldRankRec{k.base, k.range} : GldRankRec{100, 0};
  }
  return d;
}

// The latest joining day in kRankers is 12, so day 13 holds the same values as day 12.
constexpr RankDay m_gld_rank_00 = make_day(0), m_gld_rank_01 = make_day(1), m_gld_rank_02 = make_day(2),
                  m_gld_rank_03 = make_day(3), m_gld_rank_04 = make_day(4), m_gld_rank_05 = make_day(5),
                  m_gld_rank_06 = make_day(6), m_gld_rank_07 = make_day(7), m_gld_rank_08 = make_day(8),
                  m_gld_rank_09 = make_day(9), m_gld_rank_10 = make_day(10), m_gld_rank_11 = make_day(11),
                  m_gld_rank_12 = make_day(12), m_gld_rank_13 = make_day(13);

constexpr s32 GLD_RANK_LAST_DAY = 13;

// The day is clamped but the ranker is rejected: day -2 reads day 0, day 20 reads day 13, and
// ranker 24 gives null. The clamp keeps the lookup off the null rows of m_gld_rank.
const GldRankRec* rank_rec(s16 day, s32 ranker) {
  if (ranker < 0 || ranker >= GLD_RANKERS) return nullptr;
  s32 d = day < 0 ? 0 : day > GLD_RANK_LAST_DAY ? GLD_RANK_LAST_DAY : day;
  return &m_gld_rank[d][ranker];
}

}  // namespace

// The rows for days 14 to 23 are null, so code that indexes this table directly must clamp the day
// as rank_rec does or test the row first.
const GldRankRec* const m_gld_rank[GLD_RANK_DAYS] = {
    m_gld_rank_00.data(), m_gld_rank_01.data(), m_gld_rank_02.data(), m_gld_rank_03.data(), m_gld_rank_04.data(),
    m_gld_rank_05.data(), m_gld_rank_06.data(), m_gld_rank_07.data(), m_gld_rank_08.data(), m_gld_rank_09.data(),
    m_gld_rank_10.data(), m_gld_rank_11.data(), m_gld_rank_12.data(), m_gld_rank_13.data(), nullptr,
    nullptr,              nullptr,              nullptr,              nullptr,              nullptr,
    nullptr,              nullptr,              nullptr,              nullptr,
};

const char* const m_ranker_name[GLD_RANKERS] = {
    "zadazad",        "銀の旋風"_sj,   "カナリア"_sj,   "鉄腕ゴロー"_sj, "ミスト"_sj,       "夜明けの鐘"_sj,
    "ハヤブサ"_sj,    "赤い手袋"_sj,   "ノクターン"_sj, "砂漠の狐"_sj,   "ポンコツ探検隊"_sj, "月読"_sj,
    "三毛猫団"_sj,    "グレイ"_sj,     "風来坊"_sj,     "ラピス"_sj,     "たんぽぽ"_sj,     "黒曜石"_sj,
    "モグラ兄弟"_sj,  "見習いケン"_sj, "ひよこ組"_sj,   "迷子のタロ"_sj, "２３"_sj,         "２４"_sj,
};

// Days past the table (the game's last day and beyond) rank as its last day.
s32 GetRankerBase(s16 day, s32 ranker) {
  // A ranker outside the table gets base 0, the value that GldRankRec sets aside for a ranker who
  // is left out.
  const GldRankRec* r = rank_rec(day, ranker);
  return r ? r->base : 0;
}

s32 GetRankerRand(s16 day, s32 ranker) {
  const GldRankRec* r = rank_rec(day, ranker);
  return r ? r->range : 0;
}

const char* M_GldRankerName(s32 ranker) {
  return ranker >= 0 && ranker < GLD_RANKERS ? m_ranker_name[ranker] : "";
}

// ---- the top page ----

#include <cstdio>

#include "core/h_snd.h"
#include "core/hh_pad.h"
#include "core/memory.h"
#include "core/vost_assert.h"
#include "core/vosttask.h"
#include "pda/m_gldtips.h"
#include "pda/m_gldtop_child.h"
#include "state/vost_dat.h"
#include "ui2d/h_blbrd.h"
#include "ui2d/h_msgdlg.h"
#include "ui2d/s_chrfnt.h"
#include "ui2d/s_numfont.h"

const char* const strM_Gld_Dialog[3] = {
    "＠改行＠改行同時に受けることができる＠改行＠改行依頼は最大６つまでです。"_sj,
    "＠改行＠改行受けている依頼はありません。"_sj,
    "＠改行＠改行所持金が足りません。"_sj,
};

namespace {

constexpr s32 GLD_BLBRD = 14, GLD_COMMON_BLBRD = 0;
constexpr f32 OX = 15.0f, OY = 10.0f;

struct BlbrdParam {
  s32 group, anim;
  f32 depth, x, y;
};
// The index is the slot in GldTopWork::page. For slots 2 and 3, y is the place for cursor row 0,
// and row_y moves them down from there.
const BlbrdParam m_gldtop_blbrd_param[GLDTOP_PAGE_SPRITES] = {
    {14, 0, 199, 0, 0},    {14, 3, 106, 4, 80},    {14, 8, 105, 6, 109},   {14, 5, 104, 85, 98},
    {14, 1, 106, 115, 79}, {14, 53, 105, 335, 397}, {14, 50, 105, 401, 399},
};
const BlbrdParam m_gldmail_blbrd_param = {14, 57, 105, 170, 207};
const f32 m_gld_nmlfnt_col[4] = {0.75f, 0.75f, 0.75f, 1.0f};
// The top byte is the alpha and must stay 0 here, because print_points ORs the wanted alpha into
// it.
constexpr u32 RANK_NUM_COLOUR = 0x00C0C0C0u;

GldTopWork* work(ProcessRecord* p) { return static_cast<GldTopWork*>(getProcessData(p)); }

// The sign picks the mode and the size goes in as a u8, so -25 becomes mode 2 with 25.
void add_alpha(BlbrdSprite* s, s32 v) { M_SetAlphaBLBRD(v >= 0 ? 1 : 2, s, u8(v >= 0 ? v : -v)); }
// Clamped before the cast, since 256 would otherwise wrap to 0 and hide the sprite.
void set_alpha(BlbrdSprite* s, s32 v) { M_SetAlphaBLBRD(0, s, u8(v < 0 ? 0 : v > 255 ? 255 : v)); }

// Rows are 32 pixels apart. Slot 3 has y 98, so cursor row 2 gives 98 + 64 + 10 = 172.
f32 row_y(const BlbrdParam& p, s32 cursor) { return p.y + 32.0f * f32(cursor) + OY; }

// Each slot is cleared after its sprite is destroyed, so create_page and M_GldTopProcDel can both
// call this without destroying a sprite twice.
void destroy_page(GldTopWork* w) {
  for (BlbrdSprite*& s : w->page) {
    H_DestroyBlbrd(s);
    s = nullptr;
  }
}
void destroy_content(GldTopWork* w) {
  for (BlbrdSprite*& s : w->content) {
    H_DestroyBlbrd(s);
    s = nullptr;
  }
  for (ProcessRecord*& c : w->name) {
    // A name canvas is a process of its own and may already have ended, so it is killed only while
    // it exists and is not ending. The slot is cleared in either case.
    if (c && existProcess(c) && getProcessStat(c) != PROC_STATE_ENDING) killProcess(c);
    c = nullptr;
  }
}

void create_page(GldTopWork* w) {
  // State 3 comes here again after each child page, so the sprites of the previous visit have to
  // go first.
  destroy_page(w);
  for (s32 i = 0; i < GLDTOP_PAGE_SPRITES; ++i) {
    const BlbrdParam& b = m_gldtop_blbrd_param[i];
    const f32 y = i == 2 || i == 3 ? row_y(b, w->cursor) : b.y + OY;
    w->page[i] = H_CreateBlbrd(b.group, b.anim, b.x + OX, y, BLBRD_PLAY_LOOP, b.depth);
    // Slots 2 to 6 start invisible, and M_GldTop_WaitFirst brings them in.
    if (i >= 2) set_alpha(w->page[i], 0);
  }
  // The start scales must match the steps in M_GldTop_WaitFirst: variant 1 grows slots 0 and 1,
  // variant 2 grows only slot 1, and variant 3 finds both at full size.
  if (w->variant == 1 && w->page[0]) w->page[0]->scaleX = w->page[0]->scaleY = 0.0f;
  if (w->variant != 3 && w->page[1]) w->page[1]->scaleX = 0.0f;
}

// ---- the ranking ----

const RankEntry* rank_entry(s32 row) { return row < 10 ? GetRankTotalWork(row) : &GetRankPWork()->now; }

// Row 10 sits 2 pixels lower than the even spacing. With base 104 it lands at 10 + 104 + 260 + 2 =
// 376.
f32 rank_y(s32 row, f32 base) { return OY + base + 26.0f * f32(row) + (row == 10 ? 2.0f : 0.0f); }

void print_points(s32 row, s32 alpha) {
  const RankEntry* e = rank_entry(row);
  if (!e) return;
  // The clamped alpha goes into the top byte, so alpha 128 gives 0x80C0C0C0.
  const u32 c = RANK_NUM_COLOUR | (u32(alpha < 0 ? 0 : alpha > 255 ? 255 : alpha) << 24);
  S_NumFontPrint(2, c, "%10d", s32(e->point), OX + 370.0f, rank_y(row, 104.0f), 102.0f, 0.0f);
}

void print_all_points(s32 alpha) {
  for (s32 r = 0; r < GLDTOP_RANK_ROWS; ++r) print_points(r, alpha);
}

// The top bit is dropped before the lookup, so 0x8005 gives animation 25. Number 26 shares
// animation 22 with number 2.
s32 buddy_anim(u16 buddy) {
  const s32 n = buddy & 0x7FFF;
  return n == 26 ? 22 : 20 + n;
}

void create_ranking(GldTopWork* w) {
  w->content[0] = H_CreateBlbrd(GLD_BLBRD, 2, 124 + OX, 87 + OY, BLBRD_PLAY_LOOP, 106);
  for (s32 row = 0; row < GLDTOP_RANK_ROWS; ++row) {
    const RankEntry* e = rank_entry(row);
    // Of the ten places, only those with id 0x8000 get icons. That is the id for which
    // M_GldTop_RankName prints the player's name.
    if (!e || (row < 10 && e->id != 0x8000)) continue;
    for (s32 k = 0; k < 2; ++k) {
      if (e->buddy[k] == 0xFFFF) continue;
      // Slot 0 is the board, 1 and 2 belong to row 10, and 3 to 22 to rows 0 to 9. Row 9 with k =
      // 1 gives 18 + 3 + 1 = 22, the last of the 23 slots.
      const s32 slot = row == 10 ? 1 + k : 2 * row + 3 + k;
      const f32 y = row == 10 ? 373.0f : 111.0f + 26.0f * f32(row);
      w->content[slot] = H_CreateBlbrd(GLD_BLBRD, buddy_anim(e->buddy[k]), 295.0f + 34.0f * f32(k) + OX, y + OY,
                                       BLBRD_PLAY_LOOP, 105);
      set_alpha(w->content[slot], 0);
    }
  }
}

// The slot numbers must follow the layout in create_ranking, or a row would fade in another row's
// icons.
void rank_row_icons(GldTopWork* w, s32 row, s32 add) {
  if (row == 10) {
    add_alpha(w->content[1], add);
    add_alpha(w->content[2], add);
  } else {
    add_alpha(w->content[2 * row + 3], add);
    add_alpha(w->content[2 * row + 4], add);
  }
}

ProcessRecord* rank_canvas(ProcessRecord* p, s32 row) {
  const f32* c = m_gld_nmlfnt_col;
  ProcessRecord* cv = S_CHRFNT_CreateCanvas(p, 0, 0, 0xFFFFFFFFu, OX + 164.0f, rank_y(row, 105.0f), 512.0f, 448.0f, 0.0f,
                                            0.0f, 102.0f, c[0], c[1], c[2], 0.0f);
  // The name goes in through "%s" so that a percent sign in it is not read as a format.
  if (cv) S_CHRFNT_SjisPrintf(cv, "%s", M_GldTop_RankName(row));
  return cv;
}

// ---- input ----

void M_GldTop_Ctrl(GldTopWork* w) {
  const PadInfo& pad = padinfo[0];
  // The cursor moves only in sub-state 0. M_GldTop_Rank, M_GldTop_Mail and M_GldTop_MoveCur call
  // this after they may have set sub to 0, so a held direction can act in that same pass.
  if (w->sub == 0 && (pad.repeat & (PAD_UP | PAD_DOWN))) {
    w->cursor = s16((pad.repeat & PAD_UP) ? (w->cursor == 0 ? 4 : w->cursor - 1) : (w->cursor == 4 ? 0 : w->cursor + 1));
    w->sub = 7;
    w->frame = 0;
    ReqSe(36);
    return;
  }
  if (pad.pressed & PAD_CIRCLE) {
    // Rows 2 to 4 ignore a second press while their content is open.
    if (w->cursor >= 2 && w->cursor == w->open) return;
    // Circle also works while M_GldTop_MoveCur is still gliding, so both sprites are snapped to
    // the chosen row before that sub-state is left.
    if (w->page[2]) w->page[2]->y = row_y(m_gldtop_blbrd_param[2], w->cursor);
    if (w->page[3]) w->page[3]->y = row_y(m_gldtop_blbrd_param[3], w->cursor);
    w->open = w->cursor;
    const s16 accepted = GetGldWork()->qstNum;
    s16 next = 3;
    // Row 1 needs at least one accepted quest and row 0 a free slot. Otherwise the matching dialog
    // opens and the content on show is not faded out.
    if (w->open == 1 && accepted <= 0) next = 10;
    if (w->open == 0 && accepted >= ST_QST_SLOTS) next = 8;
    w->sub = next;
    if (next == 3) {
      ReqSe(37);
      w->pointsShown = 0;
    }
    w->frame = 0;
    return;
  }
  if (pad.pressed & PAD_CROSS) {
    // With nothing open, cross closes the whole page. Otherwise open becomes -1 before the fade,
    // which makes M_GldTop_ShiftContents take its default branch back to the bare page.
    if (w->open < 0) {
      w->sub = 2;
    } else {
      w->open = -1;
      w->sub = 3;
    }
    w->pointsShown = 0;
    w->frame = 0;
    ReqSe(38);
  }
}

// ---- the sub-states ----

void M_GldTop_Wait(ProcessRecord*, GldTopWork* w) { M_GldTop_Ctrl(w); }

void M_GldTop_WaitFirst(ProcessRecord*, GldTopWork* w) {
  const s32 f = w->frame;
  BlbrdSprite** s = w->page;
  auto grow = [](BlbrdSprite* b, bool both) {
    if (!b) return;
    b->scaleX += 0.1f;
    if (both) b->scaleY += 0.1f;
  };
  bool done = false;
  // Variant 1 takes 30 passes: slot 0 grows, then slot 1 widens while slot 4 fades in, then the
  // rest follow. Variant 2 starts at the second of these phases, and variant 3 only fades, in 10
  // passes.
  switch (w->variant) {
    case 1:
      if (f < 10) grow(s[0], true);
      else if (f < 20) grow(s[1], false), add_alpha(s[4], 25);
      else if (f < 30) add_alpha(s[3], 25), add_alpha(s[5], 25), add_alpha(s[6], 25);
      done = f >= 29;
      break;
    case 2:
      if (f < 10) grow(s[1], false), add_alpha(s[4], 25);
      else if (f < 20) add_alpha(s[3], 25), add_alpha(s[5], 25), add_alpha(s[6], 25);
      done = f >= 19;
      break;
    default:
      if (f == 0) set_alpha(s[2], 255), set_alpha(s[3], 255);
      if (f < 10) add_alpha(s[4], 25), add_alpha(s[5], 25), add_alpha(s[6], 25);
      done = f >= 9;
      break;
  }
  ++w->frame;
  if (!done) return;
  // The growth steps end exactly at full size.
  if (s[0]) s[0]->scaleX = s[0]->scaleY = 1.0f;
  if (s[1]) s[1]->scaleX = 1.0f;
  // Ten steps of 25 come to 250, so the last pass sets full alpha.
  for (s32 i = 3; i < GLDTOP_PAGE_SPRITES; ++i) set_alpha(s[i], 255);
  set_alpha(s[2], 255);
  w->frame = 0;
  w->sub = 0;
}

void M_GldTop_WaitEnd(ProcessRecord*, GldTopWork* w) {
  // On the first pass everything but slot 0 is hidden at once, and the ten passes then shrink slot
  // 0 alone.
  if (w->frame == 0) {
    ReqSe(1602);
    for (s32 i = 1; i < GLDTOP_PAGE_SPRITES; ++i) set_alpha(w->page[i], 0);
    for (BlbrdSprite* c : w->content) set_alpha(c, 0);
    for (ProcessRecord* c : w->name) M_CHRFNT_SetAlphaP(c, 0.0f);
    w->pointsShown = 0;
  }
  if (w->frame < 10 && w->page[0]) {
    w->page[0]->scaleX -= 0.1f;
    w->page[0]->scaleY -= 0.1f;
  }
  // State 6 has no case in M_GldTopProc, so its default branch ends the process on the next pass.
  if (++w->frame >= 10) w->state = 6;
}

void M_GldTop_FadeContents(ProcessRecord*, GldTopWork* w) {
  const s32 f = w->frame;
  // Rows 0 and 1 lead to child pages, so slot 1 is folded away too. For the other rows it stays.
  if (w->open == 0 || w->open == 1) {
    if (f == 0) set_alpha(w->page[2], 0), set_alpha(w->page[3], 0);
    if (w->page[1]) w->page[1]->scaleX -= 0.1f;
  }
  for (s32 i = 4; i < GLDTOP_PAGE_SPRITES; ++i) add_alpha(w->page[i], -25);
  for (BlbrdSprite* c : w->content) add_alpha(c, -25);
  for (ProcessRecord* c : w->name)
    if (c) M_CHRFNT_SetAlphaP(c, M_CHRFNT_GetAlphaP(c) - 0.1f);
  ++w->frame;
  if (f < 9) return;
  destroy_content(w);
  // Ten float steps of 0.1 need not end exactly on zero, so the width is set outright.
  if (w->page[1] && (w->open == 0 || w->open == 1)) w->page[1]->scaleX = 0.0f;
  w->frame = 0;
  w->sub = 4;
}

void M_GldTop_ShiftContents(ProcessRecord* p, GldTopWork* w) {
  // Needed by what follows: sub-states 1, 5 and 6 do their setup at frame 0, and state 5 counts
  // its passes for the tips from here.
  w->frame = 0;
  switch (w->open) {
    case 0:
    case 1:
      // The variant is chosen now for the way back, when state 3 calls create_page and replays the
      // opening.
      w->variant = 2;
      w->child = w->open == 0 ? startM_GldLstProc(p) : startM_GldRfsProc(p);
      w->state = 5;
      break;
    case 2:
      w->variant = 3;
      w->child = startM_GldTipsProc(p, w->page[3], m_gldtips_str, 0);
      w->state = 5;
      break;
    case 3:
      w->variant = 3;
      w->sub = 5;
      break;
    case 4:
      w->variant = 3;
      w->sub = 6;
      break;
    default:
      w->variant = 3;
      w->sub = 1;
      break;
  }
}

void M_GldTop_Rank(ProcessRecord* p, GldTopWork* w) {
  const s32 f = w->frame;
  if (f == 0) {
    create_ranking(w);
    set_alpha(w->page[6], 0);
  }
  if (f < 55) {
    // Rows appear from the bottom up, five passes each. At f = 12, r is 8 and k is 2, so its
    // points are printed with alpha 255 * 3 / 5 = 153.
    const s32 r = 10 - f / 5, k = f % 5;
    if (k == 0) w->name[r] = rank_canvas(p, r);
    M_CHRFNT_SetAlphaP(w->name[r], f32(k + 1) / 5.0f);
    print_points(r, 255 * (k + 1) / 5);
    // The points are printed text, not sprites, so rows already revealed must be printed again on
    // each pass.
    for (s32 below = r + 1; below < GLDTOP_RANK_ROWS; ++below) print_points(below, 255);
    rank_row_icons(w, r, 51);
  } else if (f < 65) {
    print_all_points(255);
    add_alpha(w->page[6], 25);
    // From here M_GldTopProc prints the points once sub leaves 5, so pass 65, which prints nothing
    // here, leaves no gap.
    w->pointsShown = 1;
  }
  ++w->frame;
  if (f >= 65) {
    w->frame = 0;
    w->sub = 0;
  }
  // Called last because it resets frame when it starts a new sub-state. An increment after it
  // would make that sub-state miss its frame 0 work. Cross can therefore cut the reveal short, and
  // the names not yet made are still null.
  M_GldTop_Ctrl(w);
}

void M_GldTop_Mail(ProcessRecord*, GldTopWork* w) {
  const s32 f = w->frame;
  const BlbrdParam& m = m_gldmail_blbrd_param;
  if (f == 0) {
    w->content[0] = H_CreateBlbrd(m.group, m.anim, m.x + OX, m.y + OY, BLBRD_PLAY_LOOP, m.depth);
    set_alpha(w->content[0], 0);
    set_alpha(w->page[6], 0);
  }
  if (f < 10) add_alpha(w->content[0], 25);
  else if (f < 20) add_alpha(w->page[6], 25);
  ++w->frame;
  if (f >= 19) {
    set_alpha(w->content[0], 255);
    set_alpha(w->page[6], 255);
    w->frame = 0;
    w->sub = 0;
  }
  M_GldTop_Ctrl(w);
}

void M_GldTop_MoveCur(ProcessRecord*, GldTopWork* w) {
  BlbrdSprite* cur = w->page[3];
  BlbrdSprite* hl = w->page[2];
  if (!cur) {
    w->sub = 0;
    return;
  }
  const f32 target = row_y(m_gldtop_blbrd_param[3], w->cursor);
  const bool up = target < cur->y;
  // Each pass covers half the remaining way, and less than one pixel counts as arrived. One row of
  // 32 leaves 16, 8, 4, 2, 1 and then 0.5, so it takes six passes.
  cur->y += (target - cur->y) * 0.5f;
  const bool arrived = s32(target - cur->y) == 0;
  if (arrived) cur->y = target;
  // Moving down, slot 2 jumps when the cursor arrives. Moving up, it jumps as soon as the cursor
  // is less than one row away.
  if (hl && (arrived || (up && cur->y - target < 32.0f))) hl->y = row_y(m_gldtop_blbrd_param[2], w->cursor);
  if (arrived) w->sub = 0;
  M_GldTop_Ctrl(w);
}

void open_dialog(ProcessRecord* p, GldTopWork* w, s32 text) {
  w->dialog = startH_MsgDialogDraw(p, 1, 0, strM_Gld_Dialog[text], 100.0f);
  // Steps from 8 to 9 or from 10 to 11, so in m_gldtop_func each wait function must directly
  // follow its opener.
  ++w->sub;
}
void wait_dialog(GldTopWork* w) {
  // A dialog that failed to start is null and falls through, so the page cannot hang here.
  if (w->dialog && !H_SyncMsgDialog(w->dialog)) return;
  if (w->dialog) H_FrameOutMsgDialog(w->dialog);
  w->dialog = nullptr;
  w->open = -1;
  w->sub = 0;
}

void M_GldTop_ErrLst(ProcessRecord* p, GldTopWork* w) { open_dialog(p, w, 0); }
void M_GldTop_ErrLst_Wait(ProcessRecord*, GldTopWork* w) { wait_dialog(w); }
void M_GldTop_ErrRfs(ProcessRecord* p, GldTopWork* w) { open_dialog(p, w, 1); }
void M_GldTop_ErrRfs_Wait(ProcessRecord*, GldTopWork* w) { wait_dialog(w); }

using GldTopFunc = void (*)(ProcessRecord*, GldTopWork*);
// The order is fixed by the numbers written to sub throughout this code, such as 3 for the fade
// and 7 for the cursor.
const GldTopFunc m_gldtop_func[12] = {
    M_GldTop_Wait,        M_GldTop_WaitFirst, M_GldTop_WaitEnd, M_GldTop_FadeContents,
    M_GldTop_ShiftContents, M_GldTop_Rank,     M_GldTop_Mail,    M_GldTop_MoveCur,
    M_GldTop_ErrLst,      M_GldTop_ErrLst_Wait, M_GldTop_ErrRfs, M_GldTop_ErrRfs_Wait,
};

ProcWord M_GldTopProc(ProcessRecord* p) {
  GldTopWork* w = work(p);
  switch (w->state) {
    case 0:
      // Set only in state 0, so the cursor keeps its row when a child page returns through state
      // 3.
      w->cursor = 0;
      w->open = -1;
      w->variant = 1;
      ReqSe(1601);
      w->state = 1;
      [[fallthrough]];
    case 1:
      _H_SetupBlbrdFile(GLD_COMMON_BLBRD, "m_gldtop", __LINE__);
      _H_SetupBlbrdFile(GLD_BLBRD, "m_gldtop", __LINE__);
      w->state = 2;
      break;
    case 2:
      if (H_ChkSetupEndBlbrd(GLD_COMMON_BLBRD) == 1 && H_ChkSetupEndBlbrd(GLD_BLBRD) == 1) w->state = 3;
      break;
    case 3:
      w->sub = 1;
      w->frame = 0;
      w->pointsShown = 0;
      create_page(w);
      destroy_content(w);
      ReqBgm(37);
      w->state = 4;
      break;
    case 4:
      if (w->sub >= 0 && w->sub < 12) m_gldtop_func[w->sub](p, w);
      // Sub-state 5 is left out because M_GldTop_Rank prints the points itself, with its own alpha
      // for the row being revealed.
      if (w->pointsShown && w->sub != 3 && w->sub != 5) print_all_points(255);
      if (w->sub == 3 && w->pointsShown) print_all_points(255 - w->frame * 255 / 10);
      break;
    case 5:
      // The count runs only for the tips. Slot 2 is hidden on the twelfth pass of the wait.
      if (w->open == 2 && w->frame++ == 11) set_alpha(w->page[2], 0);
      // A child that did not start counts as ended.
      if (w->child && existProcess(w->child) && getProcessStat(w->child) != PROC_STATE_ENDING) break;
      w->child = nullptr;
      w->open = -1;
      w->pointsShown = 0;
      w->state = 3;
      break;
    default:
      return PROC_END;
  }
  return PROC_CONTINUE;
}

void M_GldTopProcDel(ProcessRecord* p) {
  GldTopWork* w = work(p);
  if (!w) return;
  destroy_page(w);
  for (BlbrdSprite* s : w->content) H_DestroyBlbrd(s);
  // State 0 falls through to the setup calls in its first pass, so a state above 0 means that both
  // files were requested and must be released.
  if (w->state > 0) {
    _H_ReleaseBlbrdFile(GLD_COMMON_BLBRD, "m_gldtop", __LINE__);
    _H_ReleaseBlbrdFile(GLD_BLBRD, "m_gldtop", __LINE__);
  }
  ReqBgm(5);
  custom_free(w);
}

}  // namespace

const char* M_GldTop_RankName(s32 row) {
  // The player's name is built in this shared buffer, so that text lasts only until the next call
  // that builds it. Names too long for 64 bytes are cut.
  static char buf[64];
  const RankEntry* e = row >= 0 && row < GLDTOP_RANK_ROWS ? rank_entry(row) : nullptr;
  if (!e) return "";
  if (row == 10 || e->id == 0x8000) {
    std::snprintf(buf, sizeof buf, "%s%s", St_GetName(ST_PC_ID), St_Get1StName(ST_PC_ID));
    return buf;
  }
  // A ranker id from a damaged save names no one.
  return M_GldRankerName(e->id);
}

ProcessRecord* startM_GldTopProc(ProcessRecord* parent) {
  auto* w = static_cast<GldTopWork*>(custom_calloc(1, sizeof(GldTopWork), MEM_CATEGORY_GAME, "m_gldtop", __LINE__));
  if (!w) return nullptr;
  ProcessRecord* p = regProcess__(parent, 2113, "M_GldTopProc", M_GldTopProc, M_GldTopProcDel, w);
  // Without a process the delete function will not run, so the work is freed here. Otherwise
  // M_GldTopProcDel owns it.
  if (!p) custom_free(w);
  return p;
}
