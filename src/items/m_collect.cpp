// The music collection ("M_CollectDraw"): the twelve pieces on a board of two rows of six; a collected
// piece shows its icon, picture, name and lines, and CIRCLE plays its music; leaving restores the
// music of the place it was opened from.
#include "adventure/y_advmes.h"
#include "core/h_snd.h"
#include "core/hh_pad.h"
#include "core/memory.h"
#include "core/vosttask.h"
#include "items/h_shops.h"
#include "platform/text/sjis.h"
#include "state/vost_dat.h"
#include "ui2d/h_blbrd.h"
#include "ui2d/s_chrfnt.h"
#include "ui2d/s_numfont.h"

// Runs the viewer as one process: M_CollectDraw carries w->state through loading two sprite
// groups, building, entrance, input, exit and end. CollectWork, held in the process's data,
// carries what these steps share: sprites, text canvases, running alpha fades, the frame counter
// and the selected index from 0 to 11. That index ties the tables together, since a piece's name,
// lines, music, flag, icon and picture are all found from it. Entrance and exit are timelines
// keyed on the frame counter, so it must be 0 when either begins.
const char* const strCollectName[12] = {
    "Ｓｅｌｖａｒｎ"_sj, "Ｓｈａｄｏｗ"_sj, "Ｔｗｉｎ"_sj,     "Ｓｈｉｎｅ"_sj,       "Ｄａｙｄｒｅａｍ"_sj, "Ｃｈａｓｅ！"_sj,
    "Ｗａｒｎｉｎｇ"_sj, "アオキキヲク"_sj, "Ｂｕｔｔｅｆｌｙ"_sj, "Ｊａｄｅ"_sj, "Ｒｏｃｋｆｏｒｄ"_sj, "Ｌｏｖｅ．．．"_sj,
};

// SAMPLE CONTENT: the third line of each piece (what its music expresses).
const char* const strCollectDetail[48] = {
    "『Ｓｅｌｖａｒｎ』"_sj,     "音楽が記録されたオーパーツ。"_sj, "穏やかな朝の光を思わせる。"_sj,     "《　記録されている音楽を再生》"_sj,
    "『Ｓｈａｄｏｗ』"_sj,       "音楽が記録されたオーパーツ。"_sj, "忍び寄る影の気配を伝える。"_sj,     "《　記録されている音楽を再生》"_sj,
    "『Ｔｗｉｎ』"_sj,           "音楽が記録されたオーパーツ。"_sj, "二つの旋律が寄り添って響く。"_sj,   "《　記録されている音楽を再生》"_sj,
    "『Ｓｈｉｎｅ』"_sj,         "音楽が記録されたオーパーツ。"_sj, "晴れやかな輝きに満ちている。"_sj,   "《　記録されている音楽を再生》"_sj,
    "『Ｄａｙｄｒｅａｍ』"_sj,   "音楽が記録されたオーパーツ。"_sj, "まどろみの中の夢を描く。"_sj,       "《　記録されている音楽を再生》"_sj,
    "『Ｃｈａｓｅ！』"_sj,       "音楽が記録されたオーパーツ。"_sj, "追いつ追われつの高鳴りを刻む。"_sj, "《　記録されている音楽を再生》"_sj,
    "『Ｗａｒｎｉｎｇ』"_sj,     "音楽が記録されたオーパーツ。"_sj, "迫り来る危機を告げている。"_sj,     "《　記録されている音楽を再生》"_sj,
    "『アオキキヲク』"_sj,       "音楽が記録されたオーパーツ。"_sj, "遠い日の青い記憶を呼び覚ます。"_sj, "《　記録されている音楽を再生》"_sj,
    "『Ｂｕｔｔｅｆｌｙ』"_sj,   "音楽が記録されたオーパーツ。"_sj, "舞い上がる蝶の軽やかさを映す。"_sj, "《　記録されている音楽を再生》"_sj,
    "『Ｊａｄｅ』"_sj,           "音楽が記録されたオーパーツ。"_sj, "深い緑の静けさをたたえている。"_sj, "《　記録されている音楽を再生》"_sj,
    "『Ｒｏｃｋｆｏｒｄ』"_sj,   "音楽が記録されたオーパーツ。"_sj, "力強い鼓動が響き渡る。"_sj,         "《　記録されている音楽を再生》"_sj,
    "『Ｌｏｖｅ．．．』"_sj,     "音楽が記録されたオーパーツ。"_sj, "胸に秘めた想いを奏でる。"_sj,       "《　記録されている音楽を再生》"_sj,
};
// Numbers handed to ReqBgm, in the same piece order as strCollectName; reordering one table alone
// would play the wrong music.
const s16 arrCollectBgm[12] = {1, 10, 41, 51, 7, 16, 19, 49, 35, 36, 38, 8};

// Gives the name whether or not the piece is collected, and null outside 0 to 11, so a caller must
// check the result.
const char* GetCollectName(s32 n) { return n >= 0 && n < 12 ? strCollectName[n] : nullptr; }
// The pieces use flags 3301 to 3312 in order. The range test comes first, so a bad index answers 0
// without reading some other flag.
s32 M_CollectHave(s32 n) { return n >= 0 && n < 12 && ChkGameFlag(u16(3301 + n), "m_collect.c", __LINE__) == 1; }

namespace {

struct Lay {
  s32 group, anim;
  f32 depth, x, y;
};
// These values index both blb_param and w->lay, so their order must match the rows below.
enum { BOARD, CURSOR, HEADER, PICFRAME, TEXTFRAME, PLAYMARK };
// The positions are where the parts rest. The entrance and exit work out their offsets from them,
// so moving a part here moves its animation too.
const Lay blb_param[6] = {{15, 2, 140, 224, 40}, {15, 4, 110, 232, 74}, {15, 3, 130, 0, 11},
                          {15, 1, 131, 50, 85},  {15, 0, 132, 54, 291}, {0, 0, 110, 110, 372}};
constexpr u32 INK = 0xFF293244u;

void end_proc(ProcessRecord*& p) {
  if (p && existProcess(p)) killProcess(p);
  p = nullptr;
}

void set_alpha(BlbrdSprite* s, s32 a) {
  if (!s) return;
  for (auto& c : s->fade) c.a = u8(a);
}
// Reading the first entry is enough, because set_alpha gives all of them the same value.
s32 alpha_of(const BlbrdSprite* s) { return s ? s->fade[0].a : 0; }

// A 10-frame alpha ramp of a sprite, stepped by the screen.
void fade(CollectWork* w, BlbrdSprite* s, s32 to) {
  if (!s) return;
  for (auto& f : w->fades)
    if (!f.s || f.s == s) {
      // The ramp starts from the sprite's present alpha, so a fade that begins half way shows no
      // jump.
      f = CollectFade{s, s16(alpha_of(s)), s16(to), 0};
      return;
    }
}
// Must run once per tick: the ramp is counted in calls, not in time.
void step_fades(CollectWork* w) {
  for (auto& f : w->fades) {
    if (!f.s) continue;
    ++f.t;
    // From 0 to 255 the first step gives 25, the fifth 127 and the tenth exactly 255, so the
    // integer division leaves no remainder at the end.
    set_alpha(f.s, f.from + (f.to - f.from) * f.t / 10);
    // Emptying the slot makes it free for the next fade and stops this one from holding the
    // sprite's alpha.
    if (f.t >= 10) f = CollectFade{};
  }
}
void glide(ProcessRecord* self, BlbrdSprite* s, f32 x, f32 y) {
  if (s) startH_MoveBlbrd(self, s, 0, x, y, 10);
}

// Rebuilds the picture and texts for w->selected, so the caller must store the new index first.
// Without withFade the new picture stays at alpha 0 and the entrance fades it in later.
void M_Collect_Update(ProcessRecord* self, CollectWork* w, bool withFade) {
  H_DestroyBlbrd(w->picture);
  w->picture = nullptr;
  const s32 n = w->selected;
  if (M_CollectHave(n)) {
    w->picture = H_CreateBlbrd(15, 17 + n, 50, 85, BLBRD_PLAY_LOOP, 129);
    set_alpha(w->picture, 0);
    if (withFade) fade(w, w->picture, 255);
    S_CHRFNT_SjisPrintf(w->name, "%s", strCollectName[n]);
    for (s32 i = 0; i < 4; ++i) S_CHRFNT_SjisPrintf(w->line[i], "%s", strCollectDetail[4 * n + i]);
    set_alpha(w->lay[PLAYMARK], 255);
  } else {
    // A piece not yet collected blanks the texts, or those of the previous piece would stay on the
    // board.
    S_CHRFNT_SjisPrintf(w->name, "%s", "");
    for (auto* l : w->line) S_CHRFNT_SjisPrintf(l, "%s", "");
    set_alpha(w->lay[PLAYMARK], 0);
  }
  (void)self;
}

// Needs groups 0 and 15 loaded. The six layout sprites and the icons are made at alpha 0 and left
// for M_Collect_Visible to reveal.
void M_Collect_Create(ProcessRecord* self, CollectWork* w) {
  for (s32 i = 0; i < 6; ++i) {
    w->lay[i] = H_CreateBlbrd(blb_param[i].group, blb_param[i].anim, blb_param[i].x, blb_param[i].y, BLBRD_PLAY_LOOP,
                              blb_param[i].depth);
    set_alpha(w->lay[i], 0);
  }
  for (s32 n = 0; n < 12; ++n) {
    if (!M_CollectHave(n)) continue;
    // Icon slots of missing pieces stay null, which fade and set_alpha skip. Piece 7 lands in
    // column 1 of row 1, at x 272 and y 158.
    w->icon[n] = H_CreateBlbrd(15, 5 + n, f32(232 + 40 * (n % 6)), f32(78 + 80 * (n / 6)), BLBRD_PLAY_LOOP, 139);
    set_alpha(w->icon[n], 0);
  }
  w->name = S_CHRFNT_CreateCanvas(self, 0, 0, INK, 28, 57, 512, 448, 0, 0, 120, 1, 1, 1, 0);
  for (s32 i = 0; i < 4; ++i)
    w->line[i] = S_CHRFNT_CreateCanvas(self, 0, 0, INK, 96, f32(313 + 20 * i), 512, 448, 0, 0, 120, 1, 1, 1, 0);
  M_Collect_Update(self, w, false);
  // The update above shows the play mark when piece 0 is held; it is hidden again until the end of
  // the entrance.
  set_alpha(w->lay[PLAYMARK], 0);
}

// Plays one step of the entrance per call and returns true on the step for frame 60. The stages
// are board, icons with cursor, header, picture, text frame and then the lines.
bool M_Collect_Visible(ProcessRecord* self, CollectWork* w) {
  const s32 f = w->frame++;
  switch (f) {
    case 0:
      // The board is put at x 512 before the glide starts, so that it travels in from there; the
      // other three parts are only shifted by 20 and wait at alpha 0.
      if (BlbrdSprite* b = w->lay[BOARD]) b->x = 512, set_alpha(b, 255), glide(self, b, blb_param[BOARD].x, blb_param[BOARD].y);
      if (BlbrdSprite* h = w->lay[HEADER]) h->x += 20;
      if (BlbrdSprite* p = w->lay[PICFRAME]) p->y -= 20;
      if (BlbrdSprite* t = w->lay[TEXTFRAME]) t->y -= 20;
      break;
    case 20:
      for (auto* i : w->icon) fade(w, i, 255);
      set_alpha(w->lay[CURSOR], 255);
      break;
    case 30:
      glide(self, w->lay[HEADER], blb_param[HEADER].x, blb_param[HEADER].y);
      fade(w, w->lay[HEADER], 255);
      break;
    case 40:
      M_CHRFNT_SetAlphaP(w->name, 1.0f);
      fade(w, w->picture, 255);
      glide(self, w->lay[PICFRAME], blb_param[PICFRAME].x, blb_param[PICFRAME].y);
      fade(w, w->lay[PICFRAME], 255);
      break;
    case 50:
      glide(self, w->lay[TEXTFRAME], blb_param[TEXTFRAME].x, blb_param[TEXTFRAME].y);
      fade(w, w->lay[TEXTFRAME], 255);
      break;
    case 60:
      for (auto* l : w->line) M_CHRFNT_SetAlphaP(l, 1.0f);
      // The play mark has no fade of its own, so its alpha is set at once, and only for a held
      // piece.
      if (M_CollectHave(w->selected)) set_alpha(w->lay[PLAYMARK], 255);
      return true;
    default: break;
  }
  return false;
}

// Undoes the entrance in reverse order, with the board leaving last. Each part glides back to the
// offset it came in from, and true comes on the step for frame 60.
bool M_Collect_Invisible(ProcessRecord* self, CollectWork* w) {
  const s32 f = w->frame++;
  switch (f) {
    case 0:
      for (auto* l : w->line) M_CHRFNT_SetAlphaP(l, 0.0f);
      set_alpha(w->lay[PLAYMARK], 0);
      glide(self, w->lay[TEXTFRAME], blb_param[TEXTFRAME].x, blb_param[TEXTFRAME].y - 20);
      fade(w, w->lay[TEXTFRAME], 0);
      fade(w, w->picture, 0);
      break;
    case 10:
      glide(self, w->lay[PICFRAME], blb_param[PICFRAME].x, blb_param[PICFRAME].y - 20);
      fade(w, w->lay[PICFRAME], 0);
      break;
    case 20:
      M_CHRFNT_SetAlphaP(w->name, 0.0f);
      glide(self, w->lay[HEADER], blb_param[HEADER].x + 20, blb_param[HEADER].y);
      fade(w, w->lay[HEADER], 0);
      break;
    case 30:
      set_alpha(w->lay[CURSOR], 0);
      for (auto* i : w->icon) fade(w, i, 0);
      break;
    case 40:
      glide(self, w->lay[BOARD], 512, blb_param[BOARD].y);
      break;
    case 60:
      return true;
    default: break;
  }
  return false;
}

ProcWord M_CollectDraw(ProcessRecord* self) {
  auto* w = static_cast<CollectWork*>(self->data);
  // Fades are stepped before the state runs, so one requested in this tick takes its first step in
  // the next.
  step_fades(w);
  switch (w->state) {
    case 0:
      _H_SetupBlbrdFile(0, "m_collect.c", __LINE__);
      _H_SetupBlbrdFile(15, "m_collect.c", __LINE__);
      // Tells M_CollectDrawDell that both groups were requested and have to be released.
      w->groups = 1;
      w->state = 1;
      [[fallthrough]];
    case 1:
      if (H_ChkSetupEndBlbrd(0) == 1 && H_ChkSetupEndBlbrd(15) == 1) w->state = 2;
      break;
    case 2:
      w->selected = 0, w->column = 0, w->row = 0, w->played = 0;
      M_Collect_Create(self, w);
      w->frame = 0;
      w->state = 4;
      break;
    case 4:
      if (M_Collect_Visible(self, w)) w->state = 5;
      break;
    case 5: {
      const u16 prs = padinfo[0].pressed, rep = padinfo[0].repeat;
      if (prs & PAD_CROSS) {
        // If no piece was played, the music was not changed here and no new request is made.
        if (w->played) ReqBgm(w->restore);
        ReqSe(38);
        w->frame = 0;
        w->state = 6;
        break;
      }
      // CIRCLE uses up the tick even on a missing piece, so a direction held with it does not move
      // the cursor.
      if (prs & PAD_CIRCLE) {
        if (M_CollectHave(w->selected)) {
          w->played = 1;
          ReqBgm(arrCollectBgm[w->selected]);
        }
        break;
      }
      if (w->move && existProcess(w->move)) {
        // A move still running is finished at once.
        end_proc(w->move);
        // A killed move can leave the cursor between cells, so it is set on the cell of the
        // present column and row. Its y starts at 74, 4 above the icons' 78.
        if (BlbrdSprite* c = w->lay[CURSOR]) c->x = f32(232 + 40 * w->column), c->y = f32(74 + 80 * w->row);
      }
      w->move = nullptr;
      s32 col = w->column, row = w->row;
      // With two rows, up and down both mean the other row.
      if (rep & PAD_UP) row = (row + 1) % 2;
      else if (rep & PAD_DOWN) row = (row + 1) % 2;
      else if (rep & PAD_LEFT) col = (col + 5) % 6;
      else if (rep & PAD_RIGHT) col = (col + 1) % 6;
      else break;
      w->column = s16(col), w->row = s16(row);
      // Column 3 of row 1 gives piece 9.
      w->selected = col + 6 * row;
      if (w->lay[CURSOR]) w->move = startH_MoveBlbrd(self, w->lay[CURSOR], 0, f32(232 + 40 * col), f32(74 + 80 * row), 3);
      M_Collect_Update(self, w, true);
      ReqSe(36);
      break;
    }
    case 6:
      if (M_Collect_Invisible(self, w)) w->state = 7;
      break;
    case 7:
      return PROC_END;
    default: break;
  }
  // The number has no fade, so it is drawn only while the header is fully opaque. On screen it
  // counts from 1.
  if (w->state >= 4 && alpha_of(w->lay[HEADER]) == 255)
    S_NumFontPrint(0, INK, "%2d", w->selected + 1, 138.0f, 36.5f, 120.0f, 0.0f);
  return PROC_CONTINUE;
}

// Sprites go before the groups they were made from are released, and the work is freed last.
void M_CollectDrawDell(ProcessRecord* self) {
  auto* w = static_cast<CollectWork*>(self->data);
  if (!w) return;
  for (auto* s : w->lay) H_DestroyBlbrd(s);
  for (auto* s : w->icon) H_DestroyBlbrd(s);
  H_DestroyBlbrd(w->picture);
  if (w->groups) {
    _H_ReleaseBlbrdFile(0, "m_collect.c", __LINE__);
    _H_ReleaseBlbrdFile(15, "m_collect.c", __LINE__);
  }
  custom_free(w);
  self->data = nullptr;
}

}  // namespace

// Comparing proc makes the cast valid: data holds a CollectWork only for a process that runs
// M_CollectDraw.
CollectWork* M_CollectWork(ProcessRecord* screen) {
  return screen && existProcess(screen) && screen->proc == M_CollectDraw ? static_cast<CollectWork*>(screen->data) : nullptr;
}

void M_Collect_Intermission(ProcessRecord* screen) {
  // Replaces the default that startM_CollectDraw stores, so it takes effect only after the start
  // and before CROSS is pressed.
  if (CollectWork* w = M_CollectWork(screen)) w->restore = 34;
}

ProcessRecord* startM_CollectDraw(ProcessRecord* parent) {
  // The zeroed block matters: state 0, null sprites and empty fade slots are all relied on.
  auto* w = static_cast<CollectWork*>(custom_calloc(1, sizeof(CollectWork), MEM_CATEGORY_GAME, "m_collect.c", __LINE__));
  if (!w) return nullptr;
  w->restore = 5;
  ProcessRecord* p = regProcess__(parent, 2113, "M_CollectDraw", M_CollectDraw, M_CollectDrawDell, w);
  if (!p) {
    // No process took over the block, so it is freed here; otherwise M_CollectDrawDell frees it.
    custom_free(w);
    return nullptr;
  }
  SetPlayerSpMatter(31);
  return p;
}
