// The PDA's content viewer.
#include "pda/m_pda_cont.h"

#include <cstdio>
#include <cstring>

#include "core/h_cdvd.h"
#include "core/h_rwwrap.h"
#include "core/hh_pad.h"
#include "core/memory.h"
#include "core/vost_assert.h"
#include "core/vosttask.h"
#include "engine/core/rwtexture.h"
#include "pda/m_pda.h"
#include "pda/m_pda_dat.h"
#include "pda/m_pda_str.h"
#include "pda/m_pda_util.h"
#include "platform/text/sjis.h"
#include "state/vost_dat.h"
#include "ui2d/h_blbrd.h"
#include "ui2d/h_msgdlg.h"
#include "ui2d/s_chrfnt.h"

// Shows one PDA entry as scrolling text with a title, scroll bars and any pictures its list names.
// startM_PDA_ContProc finds the entry, starts the process and marks the entry read; the process
// then requests pictures (state 0), waits for them (2), builds sprites and text (3), fades them in
// (4), takes input (5) and ends (6). Kind 3 loads texture files, while the other kinds go through
// sprite groups. Text is kept as line records with screen positions, and a pool of canvases shows
// those inside the window. On leaving, 0 or 1 goes to the caller's result.
PDAContRange M_PDA_Cont_Range(s32 lines, s32 memo, s32 memo_pages) {
  PDAContRange r{};
  // From eleven lines on the height follows the text; below that it equals the window, which makes
  // vrange 0.
  if (memo)
    r.height = 512.0f;
  else
    r.height = lines >= 11 ? f32(12 + PDA_CONT_LINE * lines) : f32(PDA_CONT_WINDOW);
  // Two pages lie side by side: the range is 640 - 368 = 272 and the start of 136 is its middle.
  // Otherwise the width of 0 gives -368, which is raised to 0.
  r.width = memo && memo_pages >= 2 ? 640.0f : 0.0f;
  r.hstart = memo && memo_pages >= 2 ? 136.0f : 0.0f;
  r.vrange = r.height - f32(PDA_CONT_WINDOW);
  if (r.vrange < 0.0f) r.vrange = 0.0f;
  r.hrange = r.width - 368.0f;
  if (r.hrange < 0.0f) r.hrange = 0.0f;
  return r;
}

namespace {

constexpr PDAContParam kEnd = {-1, -1, -1, -1};
const PDAContParam kNone[1] = {kEnd};

// Memo m shows page 0 (m 0), pages 2m - 1 and 2m (m 1-12) or page 25 (m 13); memo 4's pages 7 and 8
// also have their second pictures, 26 and 27.
const PDAContParam kMemo[PDA_MEMO_ENTRIES][5] = {
    {{0, 0, 24, 0}, kEnd},
    {{1, 0, 0, 0}, {2, 0, 320, 0}, kEnd},
    {{3, 0, 0, 0}, {4, 0, 320, 0}, kEnd},
    {{5, 0, 0, 0}, {6, 0, 320, 0}, kEnd},
    {{7, 0, 0, 0}, {8, 0, 320, 0}, {26, 0, 0, 0}, {27, 0, 320, 0}, kEnd},
    {{9, 0, 0, 0}, {10, 0, 320, 0}, kEnd},
    {{11, 0, 0, 0}, {12, 0, 320, 0}, kEnd},
    {{13, 0, 0, 0}, {14, 0, 320, 0}, kEnd},
    {{15, 0, 0, 0}, {16, 0, 320, 0}, kEnd},
    {{17, 0, 0, 0}, {18, 0, 320, 0}, kEnd},
    {{19, 0, 0, 0}, {20, 0, 320, 0}, kEnd},
    {{21, 0, 0, 0}, {22, 0, 320, 0}, kEnd},
    {{23, 0, 0, 0}, {24, 0, 320, 0}, kEnd},
    {{25, 0, 24, 0}, kEnd},
};

const s32 m_pda_title_strlen[5] = {5, 6, 3, 6, 5};

constexpr f32 LINE_X = 85.0f, LINE_Y = 131.0f, LINE_TOP = 89.0f, LINE_BOTTOM = 383.0f;

M_PDA_ContProcWork* work(ProcessRecord* p) { return static_cast<M_PDA_ContProcWork*>(getProcessData(p)); }

void add_line(M_PDA_ContProcWork* w, const char* text) {
  if (w->lines >= PDA_CONT_RECORDS) {
    VOST_ASSERT_FAIL();
    return;
  }
  M_PDA_ContLine& l = w->line[w->lines];
  l.x = LINE_X;
  l.y = LINE_Y + f32(PDA_CONT_LINE * w->lines);
  // A line of 64 bytes or more keeps its terminator: it is cut at a whole character.
  std::snprintf(l.text, sizeof l.text, "%s", text ? text : "");
  size_t n = std::strlen(l.text);
  if (text && std::strlen(text) > n) {
    // The copy was cut short, perhaps in the middle of a two-byte character. The walk steps over
    // whole characters only: 32 two-byte characters fill 64 bytes, the copy keeps 63, and the text
    // ends at 62.
    size_t k = 0, whole = 0;
    while (k < n) {
      const u8 c = u8(l.text[k]);
      const size_t len = ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) ? 2 : 1;
      if (k + len > n) break;
      k += len;
      whole = k;
    }
    l.text[whole] = 0;
  }
  ++w->lines;
}

// Turns the entry's strings into line records. Mail gets its date put in, and in enemy data the
// strings at 5, 7 and 18 are replaced by text looked up by type, so the number of lines can differ
// from the number of strings.
void build_lines(M_PDA_ContProcWork* w) {
  const char* const* t = w->text;
  char buf[80];
  if (w->kind == 0 && M_PDA_ContLines(t) == 0) {
    // A mail that has a subject but no text: its date and subject.
    std::snprintf(buf, sizeof buf, "%s2004年%d月%d日"_sj, "受信日："_sj.c_str(), w->cont->month, w->cont->day);
    add_line(w, buf);
    std::snprintf(buf, sizeof buf, "%s%s", "件　名："_sj.c_str(), M_PDA_MailTitleStr(w->entry));
    add_line(w, buf);
    return;
  }
  const s32 type = w->kind == 2 ? GetPDAEnm_TypeNo(w->list, w->entry) : -1;
  if (w->kind == 2 && type < 0) VOST_ASSERT_FAIL();
  for (s32 i = 0; i < M_PDA_ContLines(t) && t[i]; ++i) {
    if (w->kind == 0 && i == 0) {
      std::snprintf(buf, sizeof buf, "%s2004年%d月%d日"_sj, t[i], w->cont->month, w->cont->day);
      add_line(w, buf);
    } else if (w->kind == 2 && type >= 0 && i == 5) {
      // One line per level up to the first null, so this string becomes zero to three lines and
      // the text after it shifts accordingly.
      for (s32 lv = 0; lv < 3; ++lv) {
        const char* s = StrPDAEnmHitPoint(type, lv);
        if (!s) break;
        add_line(w, s);
      }
    } else if (w->kind == 2 && type >= 0 && i == 7) {
      const char* s = StrPDAEnmWeakPoint(type);
      if (!s) VOST_ASSERT_FAIL();
      add_line(w, s ? s : "");
    } else if (w->kind == 2 && type >= 0 && i == 18) {
      for (s32 k = 0; k < 5; ++k) {
        const char* s = StrPDAEnmDropItem(type, k);
        if (!s) break;
        add_line(w, s);
      }
    } else {
      add_line(w, t[i]);
    }
  }
}

// Canvases are a pool, not tied to lines: each call blanks them all and hands them out, from the
// first, to the lines inside the window. Without the blanking, a canvas not needed this time would
// keep its old text. Call it after the line positions change, since they decide what is visible.
void place_lines(M_PDA_ContProcWork* w) {
  for (ProcessRecord* c : w->canvas)
    if (c) S_CHRFNT_SjisPrintf(c, "%s", "");
  s32 next = 0;
  for (s32 i = 0; i < w->lines; ++i) {
    const M_PDA_ContLine& l = w->line[i];
    if (!(l.y > LINE_TOP && l.y < LINE_BOTTOM)) continue;
    if (next >= PDA_CONT_CANVASES) {
      VOST_ASSERT_FAIL();
      break;
    }
    ProcessRecord* c = w->canvas[next++];
    if (!c) continue;
    S_CHRFNT_SetXy(c, l.x, l.y);
    S_CHRFNT_SjisPrintf(c, "%s", l.text);
  }
}

// Status of the page in param slot k; the end marker or a page outside the table counts as 0,
// which leaves it undrawn.
s16 memo_page(const M_PDA_ContProcWork* w, s32 k) {
  const s16 p = w->param[k].group;
  return p >= 0 && p < PDA_MEMOS ? St_GetPDAWork()->memoStat[p] : 0;
}

// Memo layout and which pictures it shows (a page's state 2 only where the memo has a second
// picture for it).
void memo_layout(M_PDA_ContProcWork* w) {
  if (w->entry == 0 || w->entry == PDA_MEMO_ENTRIES - 1) {
    w->memoLayout = 0;
    w->alt = 0xFFFF;
    w->memoPages = 1;
    return;
  }
  const s16 s1 = memo_page(w, 0), s2 = memo_page(w, 1);
  const bool hasAlt = w->param[2].group >= 0 && w->param[3].group >= 0;
  if (s1 > 0 && s2 > 0)
    w->memoLayout = 2;
  else if (s1 > 0)
    w->memoLayout = 0;
  else
    w->memoLayout = 1;
  const bool a1 = hasAlt && s1 == 2, a2 = hasAlt && s2 == 2;
  // Which pages show their second picture: 0 the first, 1 the second, 2 both, 0xFFFF neither.
  // prepare adds 1 to it to choose a row of kPick.
  w->alt = a1 && a2 ? 2 : a1 ? 0 : a2 ? 1 : 0xFFFF;
  w->memoPages = 2;
}

void prepare(M_PDA_ContProcWork* w) {
  if (w->kind == 3) memo_layout(w);
  else w->memoLayout = w->alt = 0xFFFF;
  for (s16& g : w->load) g = -1;
  // Lists each group once for loading, while items counts every picture. For kinds other than 3
  // the list is empty, so both stay 0 and loaded passes at once.
  for (s32 i = 0; i < PDA_CONT_PICTURES && w->param[i].group >= 0; ++i) {
    ++w->items;
    bool have = false;
    for (s32 k = 0; k < w->loadCount; ++k) have = have || w->load[k] == w->param[i].group;
    if (!have) w->load[w->loadCount++] = w->param[i].group;
  }
  if (w->kind == 3) {
    // The two param slots to load, by row: no second picture, the first page's, the second page's,
    // both. Memo 4 with page states 1 and 2 has alt 1, so row 2 picks slots 0 and 3, pages 7 and
    // 27.
    static const s32 kPick[4][2] = {{0, 1}, {2, 1}, {0, 3}, {2, 3}};
    const s32 sel = w->alt == 0xFFFF ? 0 : w->alt + 1;
    const s32 n = w->memoPages < w->loadCount ? w->memoPages : w->loadCount;
    w->loadCount = n;
    w->items = w->items < 2 ? w->items : 2;
    for (s32 i = 0; i < n; ++i) {
      const s16 page = w->param[kPick[sel][i]].group;
      std::snprintf(w->memoPath[i], sizeof w->memoPath[i], "BLBRD/MEMO/MEMO_%03d.TMX", page);
      w->disc[i] = H_ReqCDvdRead(w->memoPath[i], 0);
    }
  } else {
    for (s32 k = 0; k < w->loadCount; ++k) _H_SetupBlbrdFile(w->load[k], "m_pda_cont", __LINE__);
    w->groupsRequested = 1;
  }
}

bool loaded(M_PDA_ContProcWork* w) {
  bool all = true;
  for (s32 k = 0; k < w->loadCount; ++k) {
    if (!w->loadReady[k])
      w->loadReady[k] = w->kind == 3 ? H_ReqCdvdReadSync(w->disc[k]) : H_ChkSetupEndBlbrd(w->load[k]) == 1;
    all = all && w->loadReady[k];
  }
  return all;
}

bool textures(M_PDA_ContProcWork* w) {
  bool all = true;
  for (s32 i = 0; i < w->loadCount; ++i) {
    if (w->texDone[i]) continue;
    w->texture[i] = static_cast<RwTexture*>(__H_SyncRwWrap(w->read[i], &w->texDone[i], nullptr));
    if (w->texDone[i]) {
      // Cleared so that M_PDA_ContProcDel does not reap a read that has ended. A null texture
      // still counts as done, so a bad picture does not hold up the page.
      w->read[i] = nullptr;
      // A missing or damaged picture: the memo shows without it.
      if (!w->texture[i]) std::fprintf(stderr, "vost: pda: %s: not a picture the texture reader accepts\n", w->memoPath[i]);
    }
    all = all && w->texDone[i];
  }
  return all;
}

void create_memo_pictures(M_PDA_ContProcWork* w) {
  if (w->memoPages == 1) {
    if (w->texture[0])
      w->picture[0] = H_CreateBlbrdTex(w->texture[0], 89, 119.0f + f32(w->param[0].y), 512, 512, 0, 22);
    return;
  }
  const s16 st[2] = {memo_page(w, 0), memo_page(w, 1)};
  for (s32 i = 0; i < 2 && i < w->loadCount; ++i) {
    if (st[i] == 0 || !w->texture[i]) continue;
    const PDAContParam& it = w->param[i];
    // A page drawn alone sits at 89. With both, the 136 taken off matches the starting hpos: the
    // pages land at 73 + 0 - 136 = -63 and 73 + 320 - 136 = 257.
    const f32 x = st[1 - i] == 0 ? 89.0f : 73.0f + f32(it.x) - 136.0f;
    w->picture[i] = H_CreateBlbrdTex(w->texture[i], x, 119.0f + f32(it.y), 512, 512, 0, 22);
  }
}

void build(ProcessRecord* p, M_PDA_ContProcWork* w) {
  if (w->kind == 3) {
    create_memo_pictures(w);
  } else {
    for (s32 i = 0; i < w->items; ++i) {
      const PDAContParam& it = w->param[i];
      w->picture[i] = H_CreateBlbrd(it.group, it.anim, 73.0f + f32(it.x), 119.0f + f32(it.y), BLBRD_PLAY_LOOP, 97.0f - f32(i));
    }
  }
  for (BlbrdSprite* s : w->picture) M_PDA_Alpha(s, 0);
  // Kind 0 gives 83 + 16 * 5 = 163, and its title text starts 18 further on, at 181.
  const f32 iconX = 83.0f + 16.0f * f32(m_pda_title_strlen[w->kind]);
  if (w->iconAnim >= 0) {
    w->icon = H_CreateBlbrd(PDA_BLBRD, w->iconAnim, iconX, 91, BLBRD_PLAY_LOOP, 17);
    M_PDA_Alpha(w->icon, 0);
  }
  build_lines(w);
  const s32 canvases = w->lines < PDA_CONT_CANVASES ? w->lines : PDA_CONT_CANVASES;
  for (s32 i = 0; i < canvases; ++i) w->canvas[i] = M_PDA_Canvas(p, LINE_X, LINE_Y, 20, 0.0f);
  if (w->titleText) {
    w->title = M_PDA_Canvas(p, iconX + 18.0f, 93, 16, 0.0f);
    if (w->title) S_CHRFNT_SjisPrintf(w->title, "%s", w->titleText);
  }
  // Has to follow build_lines, which settles the line count. Only layout 2 passes two pages, so a
  // memo with a single page drawn does not scroll sideways.
  const PDAContRange r = M_PDA_Cont_Range(w->lines, w->kind == 3, w->memoLayout == 2 ? 2 : 1);
  w->height = r.height, w->width = r.width, w->vrange = r.vrange, w->hrange = r.hrange;
  w->vpos = 0.0f;
  w->hpos = r.hstart;
  ProcessRecord* self = p;
  M_PDA_ScrCreate(0, &self, &w->vbarSprite, &w->vbar, s16(w->height), s16(PDA_CONT_WINDOW));
  if (w->memoLayout == 2) M_PDA_ScrCreate(1, &self, &w->hbarSprite, &w->hbar, s16(w->width), 368);
}

void bar_alpha(ProcessRecord* bar, s32 add) {
  if (u8* a = bar ? GetAlphaPtrM_ScrBarDraw(bar) : nullptr) *a = u8(*a + add > 255 ? 255 : *a + add);
}

void disp(M_PDA_ContProcWork* w) {
  for (BlbrdSprite* s : w->picture) M_SetAlphaBLBRD(1, s, 8);
  M_SetAlphaBLBRD(1, w->icon, 8);
  M_SetAlphaBLBRD(1, w->vbarSprite, 8);
  M_SetAlphaBLBRD(1, w->hbarSprite, 8);
  bar_alpha(w->vbar, 8);
  bar_alpha(w->hbar, 8);
  const f32 a = f32(w->fade + 1) / 30.0f;
  for (ProcessRecord* c : w->canvas) M_CHRFNT_SetAlphaP(c, a);
  M_CHRFNT_SetAlphaP(w->title, a);
  place_lines(w);
  // Thirty steps of 8 add only 240 to a bar's alpha, so the last call sets the full value
  // outright.
  if (++w->fade < 30) return;
  // The fade ends at full opacity.
  for (BlbrdSprite* s : w->picture) M_PDA_Alpha(s, 255);
  M_PDA_Alpha(w->icon, 255);
  M_PDA_Alpha(w->vbarSprite, 255);
  M_PDA_Alpha(w->hbarSprite, 255);
  bar_alpha(w->vbar, 255);
  bar_alpha(w->hbar, 255);
  w->fade = 0;
  w->state = 5;
}

// Moves the position by 5 within its range; the content follows the position exactly.
bool scroll(f32* pos, f32 range, f32 dir, f32* moved) {
  // Clamped before the distance is taken: with range 12, position 10 and dir 1, 15 becomes 12 and
  // moved is 2. At either end moved is 0, and ctrl leaves the screen alone.
  f32 np = *pos + 5.0f * dir;
  if (np < 0.0f) np = 0.0f;
  if (np > range) np = range;
  *moved = np - *pos;
  *pos = np;
  return *moved != 0.0f;
}

void ctrl(ProcessRecord* p, M_PDA_ContProcWork* w, const PadInfo& pad) {
  if (w->kind == 0 && (pad.pressed & PAD_SELECT)) {
    startM_PDA_AccessRandomDraw(p);
    M_PDA_Flag_DelMail(w->entry);
    if (w->result) *w->result = 0;
    w->state = 6;
    return;
  }
  f32 moved = 0.0f;
  // UP wins over DOWN. Pictures and lines shift by the distance really moved, against the scroll,
  // so they stay in step with vpos at the ends too.
  if ((pad.held & (PAD_UP | PAD_DOWN)) && scroll(&w->vpos, w->vrange, (pad.held & PAD_UP) ? -1.0f : 1.0f, &moved)) {
    for (BlbrdSprite* s : w->picture)
      if (s) s->y -= moved;
    for (s32 i = 0; i < w->lines; ++i) w->line[i].y -= moved;
    if (s16* now = GetNowNumPtrH_ScrBarDraw(w->vbar)) *now = s16(w->vpos);
    place_lines(w);
  }
  if (w->memoLayout == 2 && (pad.held & (PAD_LEFT | PAD_RIGHT)) &&
      scroll(&w->hpos, w->hrange, (pad.held & PAD_LEFT) ? -1.0f : 1.0f, &moved)) {
    for (BlbrdSprite* s : w->picture)
      if (s) s->x -= moved;
    for (s32 i = 0; i < w->lines; ++i) w->line[i].x -= moved;
    if (s16* now = GetNowNumPtrH_ScrBarDraw(w->hbar)) *now = s16(w->hpos);
    place_lines(w);
  }
}

ProcWord M_PDA_ContProc(ProcessRecord* p) {
  M_PDA_ContProcWork* w = work(p);
  ProcessRecord* key = M_PDA_KeyOf(w->keyLink);
  const PadInfo* pad = M_PDA_PadInfo(key);
  const bool input = pad && !M_PDA_KeyInvalid(key);
  // The choice is latched: a press while pictures are loading is kept and acted on once state 4 is
  // reached, and the first key pressed decides the result.
  if (!w->close && input) {
    if (pad->pressed & PAD_CROSS)
      w->close = 1;
    else if (pad->pressed & PAD_TRIANGLE)
      w->close = 2;
  }
  if (w->close && (w->state == 4 || w->state == 5)) {
    startM_PDA_AccessRandomDraw(p);
    if (w->result) *w->result = w->close == 1 ? 0 : 1;
    w->state = 6;
  }
  switch (w->state) {
    case 0:
      prepare(w);
      w->state = 2;
      [[fallthrough]];
    case 2:
      if (!loaded(w)) break;
      if (w->kind == 3)
        for (s32 i = 0; i < w->loadCount; ++i) w->read[i] = __H_ReqRwWrapRead(RWWRAP_TEXTURE, w->memoPath[i]);
      w->state = 3;
      break;
    case 3:
      if (w->kind == 3) {
        if (!textures(w)) break;
        // The disc requests are held until every texture is done, then nulled so that
        // M_PDA_ContProcDel does not free them again.
        for (CDvdReadReq*& d : w->disc) {
          if (d) H_CDvdFree(d);
          d = nullptr;
        }
      }
      build(p, w);
      w->fade = 0;
      w->state = 4;
      break;
    case 4:
      disp(w);
      break;
    case 5:
      if (input) ctrl(p, w, *pad);
      break;
    default:
      return PROC_END;
  }
  return PROC_CONTINUE;
}

void M_PDA_ContProcDel(ProcessRecord* p) {
  M_PDA_ContProcWork* w = work(p);
  if (!w) return;
  for (BlbrdSprite* s : w->picture) H_DestroyBlbrd(s);
  H_DestroyBlbrd(w->vbarSprite);
  H_DestroyBlbrd(w->hbarSprite);
  H_DestroyBlbrd(w->icon);
  if (w->kind != 3 && w->groupsRequested)
    for (s32 k = 0; k < w->loadCount; ++k) _H_ReleaseBlbrdFile(w->load[k], "m_pda_cont", __LINE__);
  // Textures go after the sprites made from them.
  for (RwTexture* t : w->texture)
    if (t) RwTextureDestroy(t);
  // The process may be deleted while still loading. An open texture read is reaped together with
  // its disc request, and the else branch frees a request that has no such read.
  for (s32 i = 0; i < 2; ++i) {
    if (w->read[i]) {
      M_PDA_ReapRead(w->read[i], w->disc[i]);
      w->disc[i] = nullptr;
    } else if (w->disc[i]) {
      H_CDvdFree(w->disc[i]);
    }
  }
  custom_free(w);
}

PDAContWork* entry_of(s32 kind, s32 list, s32 entry) {
  if (kind < 0 || kind > 4) return nullptr;
  return AddrPDAContWork(kind, list, entry);
}

// Bit 0x2 records that the entry has already been taken off its kind's unread counter, so opening
// it again only clears bit 0x4. Memos leave their counting to M_PDA_Flag_ReadMemo.
void mark_read(M_PDA_ContProcWork* w) {
  PDAContWork* e = w->cont;
  if (!(e->flags & 0x1u)) VOST_ASSERT_FAIL();
  e->flags &= ~0x4u;
  if (w->kind == 3) {
    M_PDA_Flag_ReadMemo(w->entry);
    return;
  }
  if (e->flags & 0x2u) return;
  e->flags |= 0x2u;
  PDAWork* pda = St_GetPDAWork();
  u32* unread = w->kind == 0 ? &pda->mailRecv : w->kind == 1 ? &pda->dicCnt[1] : w->kind == 2 ? &pda->enemyCnt[1] : &pda->helpCnt[1];
  // The counter is unsigned: lowering it from 0 would wrap to a huge number.
  if (*unread > 0) --*unread;
}

}  // namespace

// Never null: whatever is not a valid memo gets a list with just the end marker, so callers can
// read slot 0 unchecked.
const PDAContParam* AddrM_PDA_ContParam(s32 kind, s32 list, s32 entry) {
  if (kind == 3 && list == 0 && entry >= 0 && entry < PDA_MEMO_ENTRIES) return kMemo[entry];
  return kNone;
}

// Title and result are kept as pointers and must outlive this call: build prints the title after
// loading, and closing writes the result. Either may be null. Returns null when the entry is not
// found or when the record or process cannot be created.
ProcessRecord* startM_PDA_ContProc(ProcessRecord* parent, void* keyLink, s32 kind, s32 list, s32 entry, s32* result,
                                   const char* title, s32 icon) {
  PDAContWork* cont = entry_of(kind, list, entry);
  if (!cont) {
    VOST_ASSERT_FAIL();
    return nullptr;
  }
  auto* w = static_cast<M_PDA_ContProcWork*>(custom_calloc(1, sizeof(M_PDA_ContProcWork), MEM_CATEGORY_GAME, "m_pda_cont", __LINE__));
  if (!w) return nullptr;
  ProcessRecord* p = regProcess__(parent, 2113, "M_PDA_ContProc", M_PDA_ContProc, M_PDA_ContProcDel, w);
  if (!p) {
    custom_free(w);
    return nullptr;
  }
  w->keyLink = keyLink;
  w->kind = kind, w->list = list, w->entry = entry;
  w->result = result;
  w->titleText = title;
  w->iconAnim = icon;
  w->cont = cont;
  w->param = AddrM_PDA_ContParam(kind, list, entry);
  w->text = AddrM_PDA_ContString(kind, list, entry);
  mark_read(w);
  return p;
}
