// The dungeon's object cursor ("M_DngObjCurDraw"): a pulsing highlight square and a grid over the target
// that the analysis window describes or the item-use display points at, and, when there is more than
// one target, the hint "ターゲットの変更" beside it.
#include "core/h_snd.h"
#include "core/memory.h"
#include "core/vost_assert.h"
#include "core/vosttask.h"
#include "items/h_shops.h"
#include "platform/text/sjis.h"
#include "ui2d/h_blbrd.h"
#include "ui2d/pending.h"
#include "ui2d/s_chrfnt.h"

namespace {

// Runs a marker over a rectangle as one process, in two stages: it loads and builds itself, then
// waits until dispM_DngObjCurDraw lets the entrance play. The public calls only set flags or read
// the state in DngObjCurWork; M_DngObjCurDraw acts on them when it next reaches the right state,
// so a request made early is kept. A caller polls rwaitM_DngObjCurDraw for built and
// waitM_DngObjCurDraw for entrance finished.
const char* const HintText = "ターゲットの変更"_sj;

void alpha(BlbrdSprite* s, s32 a) {
  if (!s) return;
  for (auto& c : s->fade) c.a = u8(a);
}
// With a label the hint sits 24 lower: a target at y 100 puts its sprites at 124 and its text at
// 116.
f32 hint_dy(const DngObjCurWork* w) { return w->label ? 24.0f : 0.0f; }

// The effect is asked to end, not killed, and the handle is dropped at once so that it is not
// asked twice.
void end_text(DngObjCurWork* w) {
  if (w->hintText && existProcess(w->hintText)) endM_EffStrDraw(w->hintText);
  w->hintText = nullptr;
}

ProcWord M_DngObjCurDraw(ProcessRecord* self) {
  auto* w = static_cast<DngObjCurWork*>(self->data);
  // While group 2 is still loading the end flag just waits; from state 2 on it leads to state 7,
  // which ends the process in the same tick.
  if (w->end && w->state >= 2 && w->state < 7) {
    // State 4 is the entrance, whose first frame starts this sound.
    if (w->state == 4) StopSe(133);
    w->state = 7;
  }
  switch (w->state) {
    case 0:
      _H_SetupBlbrdFile(2, "m_dngobjcur.c", __LINE__);
      w->groups = 1;
      w->state = 1;
      break;
    case 1:
      if (H_ChkSetupEndBlbrd(2) == 1) w->state = 2;
      break;
    case 2:
      // Holds back the build for as long as a process of that name exists.
      if (searchProcessName("M_ObjDtlTrgProc")) break;
      M_DngObjCur_Create(self);
      w->state = 3;
      break;
    case 3:
      // The counter is reset here because M_DngObjCur_Disp does its setup on frame 0.
      if (w->disp) w->state = 4, w->frame = 0;
      break;
    case 4:
      if (M_DngObjCur_Disp(self)) w->state = 5;
      break;
    case 5:
      if (w->toggle) {
        w->toggle = 0;
        // hintVisible starts at 1, so the first request hides the hint sprites.
        w->hintVisible ^= 1;
        for (auto* s : w->hint) alpha(s, w->hintVisible ? 255 : 0);
        end_text(w);
        M_CHRFNT_SetAlphaP(w->canvas, 0.0f);
      }
      break;
    case 7:
      return PROC_END;
    default: break;
  }
  // The hint sprites' fade-in of the entrance.
  if (w->fadeLeft > 0) {
    --w->fadeLeft;
    for (auto* s : w->hint) alpha(s, 255 - 255 * w->fadeLeft / 10);
  }
  return PROC_CONTINUE;
}

void M_DngObjCurDrawDel(ProcessRecord* self) {
  auto* w = static_cast<DngObjCurWork*>(self->data);
  if (!w) return;
  for (auto* s : w->hint) H_DestroyBlbrd(s);
  if (w->groups) _H_ReleaseBlbrdFile(2, "m_dngobjcur.c", __LINE__);
  custom_free(w);
  self->data = nullptr;
}

DngObjCurWork* work(ProcessRecord* p) {
  return p && existProcess(p) && p->proc == M_DngObjCurDraw ? static_cast<DngObjCurWork*>(p->data) : nullptr;
}

}  // namespace

DngObjCurWork* M_DngObjCurWork(ProcessRecord* cursor) { return work(cursor); }

// Needs group 2 loaded. The canvas is made even without a hint, since the entrance positions it in
// either case.
void M_DngObjCur_Create(ProcessRecord* cursor) {
  DngObjCurWork* w = work(cursor);
  if (!w) return;
  const f32 dy = hint_dy(w);
  if (w->hintFlag) {
    w->hint[0] = H_CreateBlbrd(2, 158, w->x, w->y + dy, BLBRD_PLAY_LOOP, 120);
    w->hint[1] = H_CreateBlbrd(2, 159, w->x, w->y + dy, BLBRD_PLAY_LOOP, 121);
    for (auto* s : w->hint) alpha(s, 0);
  }
  w->canvas = S_CHRFNT_CreateCanvas(cursor, 0, 0, 0xFF3ACC13u, w->x + 120, w->y - 8 + dy, 512, 448, 0, 0, 119, 1, 1, 1, 0);
}

// Steps the entrance once per call and returns 1 when it is over, also when the cursor or its
// square is missing.
s32 M_DngObjCur_Disp(ProcessRecord* cursor) {
  DngObjCurWork* w = work(cursor);
  if (!w) {
    VOST_ASSERT_FAIL();
    return 1;
  }
  const s32 f = w->frame++;
  const f32 dy = hint_dy(w);
  if (f == 0) {
    // Fits the size to whole cells of 24 before the square and grid read it. A remainder of 5 or
    // more rounds up: 100 gives 96, 110 gives 120, and a size below 5 becomes 0.
    w->rect.w = s32(f32(w->rect.w) / 24.0f + 0.8f) * 24;
    w->rect.h = s32(f32(w->rect.h) / 24.0f + 0.8f) * 24;
    w->square = startM_ObjEffSquareDraw(cursor, 1, &w->rect);
    w->grid = startM_ObjEffGridProc(cursor, &w->rect);
    if (w->hintFlag) {
      for (auto* s : w->hint)
        if (s) s->x = w->x, s->y = w->y + dy;
      for (auto* s : w->hint) alpha(s, 0);
      w->fadeLeft = 10;
    }
    S_CHRFNT_SetXy(w->canvas, w->x + 120, w->y - 8 + dy);
    M_CHRFNT_SetAlphaP(w->canvas, 0.0f);
    end_text(w);
    ReqSe(133);
    return 0;
  }
  if (f == 10 && w->hintFlag) {
    M_CHRFNT_SetAlphaP(w->canvas, 1.0f);
    w->hintText = _startM_EffStrDraw(cursor, &w->canvas, HintText, 0, 0);
  }
  if (f < 11) return 0;
  if (!M_ObjEffSquareWork(w->square)) {
    VOST_ASSERT_FAIL();
    return 1;
  }
  // The entrance lasts at least up to frame 11 and then until the square reports done; only after
  // that is the grid told to end.
  if (!syncM_ObjEffSquareDraw(w->square)) return 0;
  if (M_ObjEffGridWork(w->grid)) endM_ObjEffGridProc(w->grid);
  return 1;
}

// Copies the rectangle and takes x and y from it once, so later changes by the caller do not move
// the cursor.
ProcessRecord* startM_DngObjCurDraw(ProcessRecord* parent, const ObjDtlRect* rect, s32 hint, s32 label) {
  auto* w = static_cast<DngObjCurWork*>(custom_calloc(1, sizeof(DngObjCurWork), MEM_CATEGORY_GAME, "m_dngobjcur.c", __LINE__));
  if (!w) return nullptr;
  if (rect) w->rect = *rect;
  w->x = f32(w->rect.x), w->y = f32(w->rect.y);
  w->hintFlag = hint;
  w->label = label;
  w->hintVisible = 1;
  ProcessRecord* p = regProcess__(parent, 2113, "M_DngObjCurDraw", M_DngObjCurDraw, M_DngObjCurDrawDel, w);
  if (!p) custom_free(w);
  return p;
}

s32 rwaitM_DngObjCurDraw(ProcessRecord* cursor) {
  DngObjCurWork* w = work(cursor);
  return w && w->state == 3 ? 1 : 0;
}
void dispM_DngObjCurDraw(ProcessRecord* cursor) {
  if (DngObjCurWork* w = work(cursor)) w->disp = 1;
}
s32 waitM_DngObjCurDraw(ProcessRecord* cursor) {
  DngObjCurWork* w = work(cursor);
  return w && w->state == 5 ? 1 : 0;
}
void dispselM_DngObjCurDraw(ProcessRecord* cursor) {
  DngObjCurWork* w = work(cursor);
  // Without a hint there is nothing to switch, so the request is dropped.
  if (w && w->hintFlag) w->toggle = 1;
}
void endM_DngObjCurDraw(ProcessRecord* cursor) {
  if (DngObjCurWork* w = work(cursor)) w->end = 1;
}
