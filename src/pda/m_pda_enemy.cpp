// The PDA's enemy data page.
#include "pda/m_pda_enemy.h"

#include "core/h_snd.h"
#include "core/hh_pad.h"
#include "core/memory.h"
#include "core/vost_assert.h"
#include "core/vosttask.h"
#include "pda/m_pda.h"
#include "pda/m_pda_cont.h"
#include "pda/m_pda_util.h"
#include "platform/text/sjis.h"
#include "state/vost_dat.h"
#include "ui2d/h_blbrd.h"
#include "ui2d/h_msgdlg.h"
#include "ui2d/s_chrfnt.h"

// Shows one category of pictures at a time as a scrolling grid, driven by a per-frame state
// machine. State 0 builds the parts shared by all categories, 1 and 2 load the category's picture
// group, 3 builds its sprites, 4 brings them in and 5 takes input. From 5 the page goes to 6 while
// the content viewer is open and then back to 4, or to 7, which drops the category and returns to
// 1; 8 ends the process. The tables are indexed by category, and style picks the entrance state 4
// plays.
const s32 arrM_PDA_Enm_Max[3] = {19, 15, 16};
const s32 arrM_PDA_Enm_DispMaxX[3] = {4, 2, 2};
// Rows per category: the picture count divided by the columns, rounded up (19 / 4 gives 5, 15 / 2
// gives 8). It must change together with the two tables above.
const s32 arrM_PDA_Enm_LineMax[3] = {5, 8, 8};
const s32 arrM_PDA_Enm_DispMaxY[3] = {2, 1, 1};
// Pictures visible at once, columns times visible rows: 4 * 2 = 8, 2 * 1 = 2.
const s32 arrM_PDA_Enm_DispMax[3] = {8, 2, 2};
// Row pitch in pixels. It must equal the row step in pic_y, or scrolled pictures and the cursor
// miss their rows.
const s32 arrM_PDA_Enm_DispLenY[3] = {110, 220, 220};
const s32 arrM_PDA_Enm_BlbrdGrp[3] = {54, 55, 56};
const char* const m_pda_enm_cate[3] = {"小型"_sj, "大型"_sj, "人物"_sj};

namespace {

const f32 arrM_PDA_Enm_ScrRate[3] = {0.5f, 0.5f, 0.5f};
const s32 kBossAnim[15] = {15, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};

M_PDA_EnemyProcWork* work(ProcessRecord* p) { return static_cast<M_PDA_EnemyProcWork*>(getProcessData(p)); }

// Category 1 shows animation 15 in slot 0 and animation i in slot i; the others use i + 1.
// Animation 0 is left for entries not yet obtained.
s32 anim_of(s32 cat, s32 i) { return cat == 1 ? kBossAnim[i] : i + 1; }

// Unscrolled place of slot i; callers subtract the scroll. Slot 5 of category 0 is column 1, row
// 1, so x = 165 and y = 237.
f32 pic_x(s32 cat, s32 i) { return cat == 0 ? 83.0f + 82.0f * f32(i % 4) : 83.0f + 170.0f * f32(i % 2); }
f32 pic_y(s32 cat, s32 i) { return cat == 0 ? 127.0f + 110.0f * f32(i / 4) : 129.0f + 220.0f * f32(i / 2); }
f32 mark_dy(s32 cat) { return cat == 0 ? 74.0f : 182.0f; }

const PDAContWork* entry_of(s32 cat, s32 i) { return AddrPDAContWork(2, cat, i); }
bool obtained(s32 cat, s32 i) {
  const PDAContWork* e = entry_of(cat, i);
  return e && (e->flags & 0x1u);
}
// Needs bit 0 and bit 2 together, so an entry that is not obtained never counts as new.
bool is_new(s32 cat, s32 i) {
  const PDAContWork* e = entry_of(cat, i);
  return e && (e->flags & 0x5u) == 0x5u;
}

// A process that is still ending already counts as gone, so waiting states move on without its
// final removal.
bool gone(ProcessRecord* p) { return !p || !existProcess(p) || getProcessStat(p) == PROC_STATE_ENDING; }
void kill(ProcessRecord*& p) {
  if (p && existProcess(p) && getProcessStat(p) != PROC_STATE_ENDING) killProcess(p);
  p = nullptr;
}

// With add, the bar's alpha byte is raised and held at 255, since 250 + 8 would otherwise wrap to
// 2 in a u8.
void bar_alpha(M_PDA_EnemyProcWork* w, s32 a, bool add) {
  if (add) M_SetAlphaBLBRD(1, w->barSprite, u8(a));
  else M_PDA_Alpha(w->barSprite, a);
  if (u8* p = w->bar ? GetAlphaPtrM_ScrBarDraw(w->bar) : nullptr) *p = u8(add ? (*p + a > 255 ? 255 : *p + a) : a);
}

void set_bar(M_PDA_EnemyProcWork* w) {
  if (!w->bar) return;
  const s32 c = w->category;
  *GetNowNumPtrH_ScrBarDraw(w->bar) = s16(w->top);
  *GetMaxNumPtrH_ScrBarDraw(w->bar) = s16(arrM_PDA_Enm_LineMax[c]);
  *GetNowWidthPtrH_ScrBarDraw(w->bar) = s16(arrM_PDA_Enm_DispMaxY[c]);
}

// Builds what survives a category change, so it runs once, from state 0. Everything starts at
// alpha 0 for disp to fade in.
void common_create(ProcessRecord* p, M_PDA_EnemyProcWork* w) {
  w->style = 0;
  w->category = 0;
  w->l1 = H_CreateBlbrd(PDA_BLBRD, 63, 260, 91, BLBRD_PLAY_LOOP, 17);
  w->r1 = H_CreateBlbrd(PDA_BLBRD, 62, 407, 91, BLBRD_PLAY_LOOP, 17);
  M_PDA_Alpha(w->l1, 0);
  M_PDA_Alpha(w->r1, 0);
  for (s32 k = 0; k < 3; ++k) {
    w->name[k] = M_PDA_Canvas(p, 292.0f + 40.0f * f32(k), 93, 16, 0.0f);
    if (w->name[k]) S_CHRFNT_SjisPrintf(w->name[k], "%s", m_pda_enm_cate[k]);
  }
  ProcessRecord* self = p;
  M_PDA_ScrCreate(0, &self, &w->barSprite, &w->bar, s16(arrM_PDA_Enm_LineMax[0]), s16(arrM_PDA_Enm_DispMaxY[0]));
}

// Kills the links before destroying the sprites they were given. The pointers are cleared because
// category_create and the delete handler call this again after state 7 has already run it.
void release_category(M_PDA_EnemyProcWork* w) {
  for (ProcessRecord*& l : w->link) kill(l);
  for (s32 i = 0; i < PDA_ENM_SLOTS; ++i) {
    H_DestroyBlbrd(w->picture[i]);
    H_DestroyBlbrd(w->mark[i]);
    w->picture[i] = w->mark[i] = nullptr;
  }
  H_DestroyBlbrd(w->cursor);
  H_DestroyBlbrd(w->tab);
  w->cursor = w->tab = nullptr;
}

void category_create(ProcessRecord* p, M_PDA_EnemyProcWork* w) {
  const s32 c = w->category;
  release_category(w);
  w->cursor = H_CreateBlbrd(PDA_BLBRD, c == 0 ? 14 : 64, 83, c == 0 ? 127.0f : 129.0f, BLBRD_PLAY_LOOP, 17);
  w->tab = H_CreateBlbrd(PDA_BLBRD, 65, 288.0f + 40.0f * f32(c), 91, BLBRD_PLAY_LOOP, 17);
  M_PDA_Alpha(w->cursor, 0);
  M_PDA_Alpha(w->tab, 0);
  const s32 g = arrM_PDA_Enm_BlbrdGrp[c];
  for (s32 i = 0; i < arrM_PDA_Enm_Max[c]; ++i) {
    const bool have = obtained(c, i);
    w->picture[i] = H_CreateBlbrd(g, have ? anim_of(c, i) : 0, pic_x(c, i), pic_y(c, i), BLBRD_PLAY_LOOP, 22);
    M_PDA_Alpha(w->picture[i], 0);
    // Only new entries get a mark; the other slots stay null, which disp tests before fading one
    // in.
    if (have && is_new(c, i)) {
      w->mark[i] = H_CreateBlbrd(PDA_BLBRD, 22, pic_x(c, i) + 5.0f, pic_y(c, i) + mark_dy(c), BLBRD_PLAY_LOOP, 21);
      M_PDA_Alpha(w->mark[i], 0);
      // ctrl moves only the pictures when it scrolls, so the mark depends on this link, which gets
      // the same offset the mark was created with.
      w->link[i] = startM_LinkBlbrd2Blbrd(p, w->picture[i], w->mark[i], 5.0f, mark_dy(c), 0);
    }
  }
  // A category change sets style 1 before coming back here, so the title is started only once.
  if (w->style == 0) w->title = startM_PDA_TitleDraw(p, 2);
}

// Hides the page behind the viewer but keeps its sprites, so style 2 can fade them back without a
// reload.
void clear_page(M_PDA_EnemyProcWork* w) {
  for (BlbrdSprite* s : w->picture) M_PDA_Alpha(s, 0);
  for (BlbrdSprite* s : w->mark) M_PDA_Alpha(s, 0);
  for (BlbrdSprite* s : {w->cursor, w->tab, w->l1, w->r1}) M_PDA_Alpha(s, 0);
  for (ProcessRecord* c : w->name) M_CHRFNT_SetAlphaP(c, 0.0f);
  bar_alpha(w, 0, false);
}

bool disp(ProcessRecord* p, M_PDA_EnemyProcWork* w) {
  const s32 c = w->category, f = w->frame;
  switch (w->style) {
    case 0:
      if (f == 0) {
        for (s32 k = 0; k < 3; ++k) startM_PDA_FadeInStr(p, &w->name[k], 30);
        __startH_BlbrdFadeInDraw(p, w->l1, 0);
        __startH_BlbrdFadeInDraw(p, w->r1, 0);
      }
      // Picture k starts on frame 6k. The eight of category 0 start on frames 0 to 42, and the
      // 72-frame total leaves 30 frames after the last start.
      if (f % 6 == 0 && f / 6 < arrM_PDA_Enm_DispMax[c] && f / 6 < arrM_PDA_Enm_Max[c]) {
        __startH_BlbrdFadeInDraw(p, w->picture[f / 6], 0);
        if (w->mark[f / 6]) __startH_BlbrdFadeInDraw(p, w->mark[f / 6], 0);
      }
      // Thirty steps of 8 reach 240; the closing bar_alpha call sets the full 255.
      if (f < 30) bar_alpha(w, 8, true);
      if (++w->frame < 72) return false;
      break;
    // No fade: the final values below are applied in the same frame.
    case 1:
      break;
    default:
      if (f == 0) {
        for (BlbrdSprite* s : {w->cursor, w->tab, w->l1, w->r1}) __startH_BlbrdFadeInDraw(p, s, 0);
        for (s32 i = 0; i < arrM_PDA_Enm_Max[c]; ++i) {
          __startH_BlbrdFadeInDraw(p, w->picture[i], 0);
          if (w->mark[i] && is_new(c, i)) __startH_BlbrdFadeInDraw(p, w->mark[i], 0);
        }
        for (s32 k = 0; k < 3; ++k) startM_PDA_FadeInStr(p, &w->name[k], 30);
      }
      bar_alpha(w, 8, true);
      if (++w->frame <= 30) return false;
      break;
  }
  // Sets the end values whatever the fades have reached. In style 0 this is also what first shows
  // the pictures of the rows below the window.
  for (s32 i = 0; i < arrM_PDA_Enm_Max[c]; ++i) {
    M_PDA_Alpha(w->picture[i], 255);
    M_PDA_Alpha(w->mark[i], w->mark[i] && is_new(c, i) ? 255 : 0);
  }
  for (BlbrdSprite* s : {w->cursor, w->tab, w->l1, w->r1}) M_PDA_Alpha(s, 255);
  // After a category change the names are still at full alpha from the earlier display.
  if (w->style != 1)
    for (ProcessRecord* n : w->name) M_CHRFNT_SetAlphaP(n, 1.0f);
  bar_alpha(w, 255, false);
  return true;
}

void ctrl(ProcessRecord* p, M_PDA_EnemyProcWork* w, const PadInfo& pad) {
  const s32 c = w->category, cols = arrM_PDA_Enm_DispMaxX[c], rows = arrM_PDA_Enm_LineMax[c],
            vis = arrM_PDA_Enm_DispMaxY[c], n = arrM_PDA_Enm_Max[c];
  // On an entry not yet obtained the button does nothing, and the other keys are still read.
  if ((pad.pressed & PAD_CIRCLE) && obtained(c, w->select)) {
    startM_PDA_AccessRandomDraw(p);
    clear_page(w);
    // Must be 0 before the viewer starts, because state 6 takes any other value as an order to end
    // this page too.
    w->result = 0;
    w->viewer = startM_PDA_ContProc(p, w->keyLink, 2, c, w->select, &w->result, nullptr, -1);
    w->state = 6;
    return;
  }
  // Tests held, not pressed, so keeping the button down steps on each time state 5 is reached. The
  // categories wrap round, and L1 wins when both are down.
  if (pad.held & (PAD_L1 | PAD_R1)) {
    w->category = u16((pad.held & PAD_L1) ? (c == 0 ? 2 : c - 1) : (c == 2 ? 0 : c + 1));
    w->select = w->column = w->screenRow = w->row = w->top = 0;
    if (w->bar) {
      *GetNowNumPtrH_ScrBarDraw(w->bar) = 0;
      *GetMaxNumPtrH_ScrBarDraw(w->bar) = s16(arrM_PDA_Enm_LineMax[w->category]);
      *GetNowWidthPtrH_ScrBarDraw(w->bar) = s16(arrM_PDA_Enm_DispMaxY[w->category]);
    }
    startM_PDA_AccessDraw(p, 0);
    w->style = 1;
    ReqSe(0);
    w->state = 7;
    return;
  }
  const u16 r = pad.repeat;
  if (!(r & (PAD_UP | PAD_RIGHT | PAD_DOWN | PAD_LEFT))) return;
  w->scroll = 0;
  if (r & PAD_LEFT) {
    w->column = w->column == 0 ? cols - 1 : w->column - 1;
  } else if (r & PAD_RIGHT) {
    // The last row may be short: 19 entries in 4 columns leave 3 there, so moving right from
    // column 2 wraps to column 0.
    w->column = w->column == cols - 1 ? 0 : w->column + 1;
    if (w->row == rows - 1 && n % cols != 0 && w->column >= n % cols) w->column = 0;
  }
  // Rows stop at the ends instead of wrapping. Through every branch row stays equal to top +
  // screenRow.
  if (r & PAD_UP) {
    --w->row;
    --w->screenRow;
    if (w->row < 0) {
      w->row = w->screenRow = w->top = 0;
    } else if (w->screenRow < 0) {
      w->screenRow = 0;
      --w->top;
      w->scroll = 2;
    }
  } else if (r & PAD_DOWN) {
    ++w->row;
    ++w->screenRow;
    // Past the end, everything is pinned to the last window: with 5 rows and 2 visible, row 4,
    // screenRow 1, top 3.
    if (w->row > rows - 1) {
      w->row = rows - 1;
      w->screenRow = vis - 1;
      w->top = rows - vis;
    } else if (w->screenRow > vis - 1) {
      w->screenRow = vis - 1;
      ++w->top;
      w->scroll = 1;
    }
  }
  w->select = w->column + cols * w->row;
  // Catches the gap in a short last row: left from column 0 of row 4 gives 3 + 16 = 19, which
  // becomes entry 18 in column 2.
  if (w->select >= n) {
    w->select = n - 1;
    w->column = w->select % cols;
  }
  // Targets are worked out from top, not from the current position, so repeated scrolls cannot
  // drift. The cursor keeps its y, as its screen row has not changed.
  if (w->scroll) {
    for (s32 i = 0; i < n; ++i) {
      BlbrdSprite* s = w->picture[i];
      if (!s) continue;
      ProcessRecord* m = startM_MoveBlbrd(p, s, s->x, pic_y(c, i) - f32(arrM_PDA_Enm_DispLenY[c] * w->top), arrM_PDA_Enm_ScrRate[c]);
      // The last picture's move stands for all of them; state 5 takes no input until it has gone.
      if (i == n - 1) w->scrollMove = m;
    }
    if (w->cursor) w->cursor->x = pic_x(c, w->select);
  } else if (w->cursor) {
    w->cursor->x = pic_x(c, w->select);
    w->cursor->y = pic_y(c, w->select) - f32(arrM_PDA_Enm_DispLenY[c] * w->top);
  }
  if (w->bar) *GetNowNumPtrH_ScrBarDraw(w->bar) = s16(w->top);
}

ProcWord M_PDA_EnemyProc(ProcessRecord* p) {
  M_PDA_EnemyProcWork* w = work(p);
  ProcessRecord* key = M_PDA_KeyOf(w->keyLink);
  const PadInfo* pad = M_PDA_PadInfo(key);
  const bool input = pad && !M_PDA_KeyInvalid(key);
  // Latched, so a press while the pictures load is kept and acts once state 4 is reached. During
  // state 6 these buttons are left alone.
  if (input && w->state < 6 && (pad->pressed & (PAD_TRIANGLE | PAD_CROSS))) w->close = 1;
  if (w->close && w->state >= 4 && w->state != 6 && w->state != 8) {
    startM_PDA_AccessRandomDraw(p);
    w->state = 8;
  }
  switch (w->state) {
    case 0:
      common_create(p, w);
      w->state = 1;
      [[fallthrough]];
    case 1:
      w->group = u16(arrM_PDA_Enm_BlbrdGrp[w->category]);
      _H_SetupBlbrdFile(w->group, "m_pda_enemy", __LINE__);
      w->state = 2;
      break;
    case 2:
      // category_create makes sprites from this group, so state 3 must wait for the load to
      // finish.
      if (H_ChkSetupEndBlbrd(w->group) == 1) w->state = 3;
      break;
    case 3:
      category_create(p, w);
      set_bar(w);
      w->frame = 0;
      w->state = 4;
      [[fallthrough]];
    case 4:
      if (disp(p, w)) {
        w->frame = 0;
        w->state = 5;
      }
      break;
    case 5:
      if (w->scrollMove && gone(w->scrollMove)) w->scrollMove = nullptr;
      if (input && !w->scrollMove) ctrl(p, w, *pad);
      break;
    case 6:
      if (!gone(w->viewer)) break;
      w->viewer = nullptr;
      // The viewer asked for the whole page to close.
      if (w->result != 0) return PROC_END;
      // The entry just viewed is no longer new: its mark goes.
      if (w->link[w->select]) kill(w->link[w->select]);
      // The link was given this sprite, so it is killed first.
      H_DestroyBlbrd(w->mark[w->select]);
      w->mark[w->select] = nullptr;
      w->style = 2;
      w->frame = 0;
      w->state = 4;
      break;
    case 7:
      // Sprites go before the group they were made from. Clearing group keeps the delete handler
      // from releasing it a second time.
      release_category(w);
      if (w->group) _H_ReleaseBlbrdFile(w->group, "m_pda_enemy", __LINE__);
      w->group = 0;
      w->state = 1;
      break;
    default:
      return PROC_END;
  }
  return PROC_CONTINUE;
}

void M_PDA_EnemyProcDel(ProcessRecord* p) {
  M_PDA_EnemyProcWork* w = work(p);
  if (!w) return;
  H_DestroyBlbrd(w->l1);
  H_DestroyBlbrd(w->r1);
  H_DestroyBlbrd(w->barSprite);
  release_category(w);
  if (w->group) _H_ReleaseBlbrdFile(w->group, "m_pda_enemy", __LINE__);
  custom_free(w);
}

}  // namespace

ProcessRecord* startM_PDA_EnemyProc(ProcessRecord* pda, void* keyLink) {
  if (H_ChkSetupEndBlbrd(PDA_BLBRD) != 1) VOST_ASSERT_FAIL();
  // The zeroed block matters: it gives state 0 and the null pointers the code tests.
  auto* w = static_cast<M_PDA_EnemyProcWork*>(custom_calloc(1, sizeof(M_PDA_EnemyProcWork), MEM_CATEGORY_GAME, "m_pda_enemy", __LINE__));
  if (!w) {
    VOST_ASSERT_FAIL();
    return nullptr;
  }
  w->keyLink = keyLink;
  ProcessRecord* p = regProcess__(pda, 2113, "M_PDA_EnemyProc", M_PDA_EnemyProc, M_PDA_EnemyProcDel, w);
  // No process took over the work, so it is freed here and the caller gets null.
  if (!p) {
    VOST_ASSERT_FAIL();
    custom_free(w);
  }
  return p;
}

// 1 only in state 5, which includes the time a scroll is still moving; 0 for a missing page.
s32 M_PDA_Enemy_SyncWait(ProcessRecord* page) {
  if (!page || !existProcess(page)) return 0;
  M_PDA_EnemyProcWork* w = work(page);
  return w && w->state == 5 ? 1 : 0;
}
