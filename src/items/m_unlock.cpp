// Lock opening ("M_UnlockDraw"): the player's mathematics against the lock's level decides the outcome
// and how long the gauge takes to fill; the panel shows the gauge, the percentage and the result.
#include "core/h_snd.h"
#include "core/hh_pad.h"
#include "core/memory.h"
#include "core/vosttask.h"
#include "items/h_shops.h"
#include "platform/text/sjis.h"
#include "state/vost_dat.h"
#include "ui2d/h_blbrd.h"
#include "ui2d/h_dbprt.h"
#include "ui2d/s_chrfnt.h"
#include "ui2d/s_numfont.h"

// Plays the opening of a lock as a process that steps through states 0 to 5: plan the outcome,
// wait for the billboard file, build the sprites, run the entrance, fill the gauge, run the exit,
// then hold. The outcome is settled in state 0 by M_UnlockPlan, before anything is drawn; the
// later states only show it. startM_UnlockDraw makes the UnlockWork that all states share, and the
// caller polls syncM_UnlockDraw, which hands over the result and kills the process once state 5 is
// reached. A small pad-driven test process uses the same start and sync pair.
const char* const strM_Unlock[3] = {"開錠中"_sj, "開錠成功"_sj, "開錠失敗"_sj};

// The lock opens when math is at least level. Math 20 against level 10 gives t 0.5 and a duration
// of 120 + 90 = 210 frames with the ratio held at 1. Math 10 against level 20 gives t 2.0, the
// capped 300 frames, a ratio of 0.5 and a failure.
UnlockPlan M_UnlockPlan(s32 math, s32 level) {
  UnlockPlan p{};
  // Both values rise together, so for inputs of 0 and up neither division below meets a zero: 0
  // against 5 becomes 1 against 6.
  if (math == 0 || level == 0) ++math, ++level;
  p.math = math, p.level = level;
  f32 ratio = f32(math) / f32(level);
  // The lower bound makes even a hopeless attempt fill a tenth of the gauge.
  p.ratio = ratio < 0.1f ? 0.1f : ratio > 1.0f ? 1.0f : ratio;
  p.t = f32(level) / f32(math);
  const f32 extra = 180.0f * p.t;
  p.duration = extra >= 180.0f ? 300 : 120 + s32(extra);
  p.step = p.ratio / f32(p.duration);
  p.opens = p.t <= 1.0f;
  return p;
}

namespace {

struct Part {
  s32 anim;
  f32 depth, dx, dy;
};
const Part parts[3] = {{149, 130, 0, 0}, {151, 130, 76, -83}, {152, 120, 88, -74}};

// Sets the alpha of each fade entry, held to 0..255; a null sprite is skipped, so callers pass the
// sprites unchecked.
void alpha(BlbrdSprite* s, s32 a) {
  if (!s) return;
  for (auto& c : s->fade) c.a = u8(a < 0 ? 0 : a > 255 ? 255 : a);
}
// The horizontal scale of sprite 2 is the only record of the gauge's progress; the percentage is
// read back from it.
f32 gauge(const UnlockWork* w) { return w->sprite[2] ? w->sprite[2]->scaleX : 0.0f; }
void percent(const UnlockWork* w) {
  S_NumFontPrint(0, 0xFF3ACC13u, "%3d%%", s32(100.0f * gauge(w)), w->x + 128, w->y - 58, 110.0f, 0.0f);
}

// The entrance; true once it is over.
bool M_Unlock_Visible(UnlockWork* w) {
  const s32 f = w->sub++;
  BlbrdSprite* panel = w->sprite[0];
  if (f == 0) {
    alpha(panel, 255), alpha(w->sprite[2], 255);
    if (panel) panel->scaleX = 0;
    if (w->sprite[2]) w->sprite[2]->scaleX = 0;
  }
  if (f < 10 && panel) panel->scaleX += 0.1f;
  // The second sprite fades in over ten calls, from 25 at f 10 to 255 at f 19.
  if (f >= 10 && f < 20) alpha(w->sprite[1], 255 * (f - 9) / 10);
  if (f == 20) M_CHRFNT_SetAlphaP(w->canvas, 1.0f);
  return f >= 30;
}

// The exit after the hold; true once it is over.
bool M_Unlock_Invisible(UnlockWork* w) {
  const s32 hold = w->result ? 90 : 60;
  const s32 f = w->sub++;
  if (w->result && f == 20) ReqVoiceNaviSe(39);
  if (f < hold) return false;
  if (f < hold + 10) {
    // k runs from 1 to 10, so the alpha goes from 230 down to exactly 0.
    const s32 k = f - hold + 1;
    alpha(w->sprite[1], 255 - 255 * k / 10), alpha(w->sprite[2], 255 - 255 * k / 10);
    if (f == hold) M_CHRFNT_SetAlphaP(w->canvas, 0.0f);
    return false;
  }
  if (f < hold + 20) {
    // Ten steps of 0.1 undo the entrance's growth; the last one, at f 109 after a success or 79
    // after a failure, reports the end.
    if (w->sprite[0]) w->sprite[0]->scaleX -= 0.1f;
    return f == hold + 19;
  }
  return true;
}

ProcWord M_UnlockDraw(ProcessRecord* self) {
  auto* w = static_cast<UnlockWork*>(self->data);
  switch (w->state) {
    case 0: {
      const UnlockPlan p = M_UnlockPlan(St_GetParamMathematical(ST_PC_ID), w->level);
      w->math = s16(p.math), w->level = s16(p.level);
      w->t = p.t, w->step = p.step, w->duration = p.duration, w->ratio = p.ratio;
      w->result = p.opens;
      _H_SetupBlbrdFile(2, "m_unlock.c", __LINE__);
      // From state 1 on the billboard file has been requested, and M_UnlockDrawDel relies on that
      // to know whether to release it.
      w->state = 1;
      break;
    }
    case 1:
      if (H_ChkSetupEndBlbrd(2) != 1) break;
      for (s32 i = 0; i < 3; ++i) {
        w->sprite[i] = H_CreateBlbrd(2, parts[i].anim, w->x + parts[i].dx, w->y + parts[i].dy, BLBRD_PLAY_LOOP, parts[i].depth);
        // The sprites start invisible, and M_Unlock_Visible brings them in.
        alpha(w->sprite[i], 0);
      }
      w->canvas = S_CHRFNT_CreateCanvas(self, 0, 0, 0xFFFFFFFFu, w->x + 46, w->y - 57, 512, 448, 0, 0, 110, 0.797f, 0.227f,
                                        0.074f, 0.0f);
      S_CHRFNT_AddSjisPrint(w->canvas, "%s", strM_Unlock[0]);
      // The entrance and the exit both count their calls in sub, so it must be zero before each of
      // them.
      w->sub = 0;
      w->state = 2;
      break;
    case 2:
      if (M_Unlock_Visible(w)) w->state = 3, w->frame = 0;
      break;
    case 3:
      // Drawn ahead of the step, so the number shown is the gauge as the previous call left it.
      percent(w);
      if (w->frame == 0) ReqSe(121);
      if (w->frame < w->duration) {
        if (w->sprite[2]) w->sprite[2]->scaleX += w->step;
        ++w->frame;
        break;
      }
      StopSe(121);
      if (w->result) {
        ReqSe(336);
        // An opening lock has a ratio of exactly 1, so the full gauge agrees with the plan and any
        // rounding in the summed steps vanishes.
        if (w->sprite[2]) w->sprite[2]->scaleX = 1.0f;
        S_CHRFNT_SjisPrintf(w->canvas, "%s", strM_Unlock[1]);
      } else {
        ReqSe(135);
        // The sum of the steps falls a little short in single precision: the gauge shows the ratio.
        if (w->sprite[2]) w->sprite[2]->scaleX = w->ratio;
        S_CHRFNT_SetRgbaP(w->canvas, 0.8f, 0.2f, 0.2f, 1.0f);
        S_CHRFNT_SjisPrintf(w->canvas, "%s", strM_Unlock[2]);
      }
      w->sub = 0;
      w->state = 4;
      break;
    case 4:
      percent(w);
      if (M_Unlock_Invisible(w)) w->state = 5;
      break;
    // Nothing moves on from here: the work stays alive with its result until syncM_UnlockDraw
    // collects it.
    case 5:
      percent(w);
      break;
    default: break;
  }
  return PROC_CONTINUE;
}

void M_UnlockDrawDel(ProcessRecord* self) {
  auto* w = static_cast<UnlockWork*>(self->data);
  if (!w) return;
  for (auto* s : w->sprite) H_DestroyBlbrd(s);
  if (w->state > 0) _H_ReleaseBlbrdFile(2, "m_unlock.c", __LINE__);
  custom_free(w);
  self->data = nullptr;
}

// ---- the debug test ----

struct UnlockTestWork {
  s32 line;
  s32 math, level;
  ProcessRecord* lock;
  s32 last;
};

ProcWord M_UnlockDraw_test(ProcessRecord* self) {
  auto* t = static_cast<UnlockTestWork*>(self->data);
  // While a lock runs the menu is neither drawn nor read; the test only polls for the result.
  if (t->lock) {
    s32 r = 0;
    if (syncM_UnlockDraw(t->lock, &r)) t->lock = nullptr, t->last = r;
    return PROC_CONTINUE;
  }
  H_DbgPrint(4, 4, "Math Level %2d/90", t->math);
  H_DbgPrint(4, 5, "Lock Level %2d/30", t->level);
  H_DbgPrint(4, 7, "Trg (PAD RL) -> Start");
  H_DbgPrint(4, 8, "Trg (PAD RD) -> End");
  H_DbgPrint(2, f32(4 + t->line), ">");
  const u16 prs = padinfo[0].pressed, rep = padinfo[0].repeat;
  if (prs & PAD_CROSS) return PROC_END;
  if (rep & (PAD_UP | PAD_DOWN)) t->line ^= 1;
  s32 d = 0;
  if (rep & PAD_LEFT) d = -1;
  if (rep & PAD_RIGHT) d = 1;
  if (prs & PAD_L1) d = -10;
  if (prs & PAD_R1) d = 10;
  // The math may go down to 0, which exercises the zero case of M_UnlockPlan, while the level
  // stops at 1.
  if (t->line == 0) t->math = t->math + d < 0 ? 0 : t->math + d > 90 ? 90 : t->math + d;
  else t->level = t->level + d < 1 ? 1 : t->level + d > 30 ? 30 : t->level + d;
  if (prs & PAD_SQUARE) {
    St_SetParamMathematical(ST_PC_ID, t->math);
    t->lock = startM_UnlockDraw(self, t->level, 256, 256);
  }
  return PROC_CONTINUE;
}

void M_UnlockDraw_testDel(ProcessRecord* self) {
  custom_free(self->data);
  self->data = nullptr;
}

}  // namespace

// The data is cast only after the process is found to exist and to run M_UnlockDraw, so a handle
// to another kind of process gives null.
UnlockWork* M_UnlockWork(ProcessRecord* lock) {
  return lock && existProcess(lock) && lock->proc == M_UnlockDraw ? static_cast<UnlockWork*>(lock->data) : nullptr;
}

ProcessRecord* startM_UnlockDraw(ProcessRecord* parent, s32 level, f32 x, f32 y) {
  auto* w = static_cast<UnlockWork*>(custom_calloc(1, sizeof(UnlockWork), MEM_CATEGORY_GAME, "m_unlock.c", __LINE__));
  if (!w) return nullptr;
  w->level = s16(level);
  w->x = x, w->y = y;
  // Once registered, the work belongs to the process and M_UnlockDrawDel frees it; if registration
  // fails it must be freed here.
  ProcessRecord* p = regProcess__(parent, 2113, "M_UnlockDraw", M_UnlockDraw, M_UnlockDrawDel, w);
  if (!p) custom_free(w);
  return p;
}

s32 syncM_UnlockDraw(ProcessRecord* lock, s32* result) {
  UnlockWork* w = M_UnlockWork(lock);
  if (!w || w->state != 5) return 0;
  // The result is copied before the kill, because the process's delete handler frees the work that
  // holds it.
  if (result) *result = w->result;
  killProcess(lock);
  return 1;
}

ProcessRecord* startM_UnlockDraw_test(ProcessRecord* parent) {
  auto* t = static_cast<UnlockTestWork*>(custom_calloc(1, sizeof(UnlockTestWork), MEM_CATEGORY_GAME, "m_unlock.c", __LINE__));
  if (!t) return nullptr;
  t->math = 10, t->level = 10;
  ProcessRecord* p = regProcess__(parent, 2113, "M_UnlockDraw_test", M_UnlockDraw_test, M_UnlockDraw_testDel, t);
  if (!p) custom_free(t);
  return p;
}
