// The scene's 2D background task "adv normal bg disp": reads a 2D background into the slot the
// display command picked, applies the opening display effect and the tint, and fades and cross-fades
// 2D backgrounds; the panorama task fades its own side of a change between the two kinds.
#include "adventure/y_advnbg.h"

#include <cstdio>

#include "adventure/h_2dbg.h"
#include "adventure/y_advchara.h"
#include "adventure/y_advqtvr.h"
#include "adventure/y_advscript.h"
#include "core/memory.h"
#include "core/vosttask.h"

// Runs a small state machine that owns up to two 2D pictures, one per background slot, plus a
// third that is fading out. Commands only change the state in NormalBgWork, and
// Y_AdvNormalBgDispProc does the work on later steps, so a caller polls Y_AdvNormalBgCommandSearch
// until it returns 0. Progress is published in AdvBgDat->slotState, which the panorama task writes
// too. Y_AdvNormalBgInit must run before Y_AdvNormalBgDisp, or the new task is not recorded in
// AdvNBg and the free functions cannot find it.
AdvNBgRecord* AdvNBg;

namespace {

constexpr const char* kSrc = "y_advnbg.c";

// The handle is cleared even when its process has already ended, so a second call on it does
// nothing.
void kill_if(void*& p) {
  auto* pr = static_cast<ProcessRecord*>(p);
  if (pr && existProcess(pr)) killProcess(pr);
  p = nullptr;
}

bool alive(ProcessRecord* p) { return p && existProcess(p); }

// ---------------------------------------------------------------------------------------------
// 2D task

enum : u8 {
  // The command function computes 4 + kind, so N_FADE_OUT must stay 5 (kind 1) and N_OUT_UNDER_VR
  // must stay 7 (kind 3).
  N_NEW = 0,
  N_IDLE = 1,
  N_READ = 2,
  N_SHOW_WAIT = 3,
  N_FADE_OUT = 5,
  N_CROSS = 6,
  N_OUT_UNDER_VR = 7,
  N_OUT_WAIT = 9,
  N_OTHER_OUT_WAIT = 11,
};

struct NormalBgWork {
  u8 state;
  // Indexed by slot, with the same index as AdvBgDat->slotState and slotKind.
  ProcessRecord* bg[2];
  ProcessRecord* outgoing;  // the background fading out under a new one
};

NormalBgWork* n_work(ProcessRecord* task) {
  return alive(task) ? static_cast<NormalBgWork*>(task->data) : nullptr;
}

// At least 1, also when the script gives 0 or a negative count or the shared record is absent.
s32 fade_frames() { return AdvBgDat && AdvBgDat->fadeFrames > 0 ? AdvBgDat->fadeFrames : 1; }

void kill_bg_effects() {
  if (Y_ASWORK* w = Y_ASWork) {
    kill_if(w->bgShakeTask);
    kill_if(w->bgEffectTask);
  }
}

// The list row of a 2D background number, or -1 for a number that names none.
s32 bg_row(s32 number) {
  // The two ranges share rows at the top of the list: 4002 and 6202 both give row 202.
  if (number >= 4000 && number <= 4004) return number - 3800;
  if (number >= 6000 && number <= 6204) return number - 6000;
  return -1;
}

// An effect number and the same number plus 100 start the same effect; numbers without a case
// start nothing. Y_ASWork is not tested here, so the caller must have done so.
void start_effect(ProcessRecord* bg, s32 effect) {
  const Y_ASWORK* w = Y_ASWork;
  switch (effect) {
    case 11: case 111: startH_Rot2DDraw(bg, w->effS, f32(w->effW)); break;
    case 10: case 110: startH_Zoom2DDraw(bg, w->effS, f32(w->effW), f32(w->effH)); break;
    case 9: case 109: startH_Boke2DDraw(bg, f32(w->effW), f32(w->effS)); break;
    case 7: case 107: H_SetHRaster2DBG(bg, f32(w->effH), f32(w->effS)); break;
    case 6: case 106: H_SetWRaster2DBG(bg, f32(w->effW), f32(w->effS)); break;
    case 5: case 105: startH_Scroll2DDraw(bg, f32(w->effW), f32(w->effH), w->effS); break;
    case 3: case 103: startH_Shake2DDraw(bg, w->effW, w->effH); break;
    default: break;
  }
}

ProcWord Y_AdvNormalBgDispProc(ProcessRecord* self) {
  auto* n = static_cast<NormalBgWork*>(self->data);
  AdvBgDatRecord* d = AdvBgDat;
  Y_ASWORK* w = Y_ASWork;
  // Until both shared records exist no state advances, and a pending command is kept.
  if (!d || !w) return PROC_CONTINUE;
  // The mask keeps the index at 0 or 1, and the exclusive or gives the opposite slot.
  const s32 cur = d->curSlot & 1, other = cur ^ 1;
  switch (n->state) {
    // A command sent before this first step is ignored, because commands are taken only in N_IDLE.
    case N_NEW: n->state = N_IDLE; break;
    case N_READ: {
      d->slotKind[cur] = ADV_BG_2D;
      const s32 row = bg_row(d->bgNumber);
      ProcessRecord* bg = row >= 0 ? startH_2DBgDraw(self, row, fade_frames()) : nullptr;
      if (!bg) {
        // A number outside the 2D list shows nothing; the slot stays free and the command goes on.
        std::printf("adv normal bg : no background %d\n", d->bgNumber);
        d->slotState[cur] = ADV_BG_EMPTY;
        n->state = N_IDLE;
        break;
      }
      // Only 4000 to 4004 get here with a number below 6000, since bg_row turned the others away.
      if (d->bgNumber < 6000) startH_Scroll2DDraw(bg, f32(w->effX), f32(w->effY), 1);
      n->bg[cur] = bg;
      d->slotState[cur] = ADV_BG_READ;
      w->backdropTarget = 255;
      start_effect(bg, d->effect);
      // Effects 50 to 89 choose their own tint; any other effect asks for tint 0.
      const u8* tint = Y_AdvEffectTint(d->effect >= 50 && d->effect <= 89 ? d->effect : 0);
      // Each component goes into a pair of rows of this slot's column: k = 1 fills colour[2][cur]
      // and colour[3][cur].
      if (AdvChBg)
        for (s32 k = 0; k < 3; ++k) AdvChBg->colour[2 * k][cur] = AdvChBg->colour[2 * k + 1][cur] = tint[k];
      H_Set2DBgRGBA(bg, tint[0], tint[1], tint[2], 0);
      // Only a shown 2D picture is cross-faded here. A panorama in the other slot is left alone
      // and the new picture is simply waited for.
      if (d->slotState[other] == ADV_BG_SHOWN && d->slotKind[other] == ADV_BG_2D) {
        // The old picture moves to outgoing so that bg[other] is free, while slotState[other]
        // stays ADV_BG_SHOWN until N_CROSS finishes.
        n->outgoing = n->bg[other];
        H_FadeOut2DBgDrawl(n->outgoing, fade_frames());
        n->bg[other] = nullptr;
        n->state = N_CROSS;
      } else {
        n->state = N_SHOW_WAIT;
      }
      break;
    }
    case N_SHOW_WAIT:
      if (H_Sync2DBgDraw(n->bg[cur])) {
        d->slotState[cur] = ADV_BG_SHOWN;
        n->state = N_IDLE;
      } else if (!alive(n->bg[cur])) {
        // The picture ended before it was ever shown. Freeing the slot and going idle keeps
        // callers from waiting on it for good.
        d->slotState[cur] = ADV_BG_EMPTY;
        n->bg[cur] = nullptr;
        n->state = N_IDLE;
      }
      break;
    case N_FADE_OUT:
      if (alive(n->bg[cur])) {
        H_FadeOut2DBgDrawl(n->bg[cur], fade_frames());
        kill_bg_effects();
        n->state = N_OUT_WAIT;
      } else {
        // There is nothing to fade, so the slot is emptied at once without passing through
        // N_OUT_WAIT.
        n->bg[cur] = nullptr;
        d->slotState[cur] = ADV_BG_EMPTY;
        n->state = N_IDLE;
      }
      break;
    case N_CROSS:
      // The new background shown and the old one gone: the change is complete.
      if ((H_Sync2DBgDraw(n->bg[cur]) || !alive(n->bg[cur])) && !alive(n->outgoing)) {
        n->outgoing = nullptr;
        w->backdropTarget = 255;
        d->slotState[other] = ADV_BG_EMPTY;
        // The wait also ends when the new picture has died, so the slot's state is taken from
        // whether it is still alive.
        d->slotState[cur] = alive(n->bg[cur]) ? ADV_BG_SHOWN : ADV_BG_EMPTY;
        kill_bg_effects();
        n->state = N_IDLE;
      }
      break;
    case N_OUT_UNDER_VR:
      // Here the 2D picture sits in the slot opposite curSlot, so both this state and the next
      // work on other.
      H_FadeOut2DBgDrawl(n->bg[other], fade_frames());
      n->state = N_OTHER_OUT_WAIT;
      break;
    case N_OUT_WAIT:
      if (!alive(n->bg[cur])) {
        n->bg[cur] = nullptr;
        d->slotState[cur] = ADV_BG_EMPTY;
        n->state = N_IDLE;
      }
      break;
    case N_OTHER_OUT_WAIT:
      if (!alive(n->bg[other])) {
        n->bg[other] = nullptr;
        d->slotState[other] = ADV_BG_EMPTY;
        n->state = N_IDLE;
      }
      break;
    default: break;
  }
  return PROC_CONTINUE;
}

// The pictures are killed first because the pointers to them live in the work, which is freed
// last.
void Y_AdvNormalBgDispProcDell(ProcessRecord* self) {
  auto* n = static_cast<NormalBgWork*>(self->data);
  for (ProcessRecord*& bg : n->bg) {
    if (alive(bg)) killProcess(bg);
    bg = nullptr;
  }
  if (alive(n->outgoing)) killProcess(n->outgoing);
  custom_free(n);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// 2D side

void Y_AdvNormalBgInit() {
  if (!AdvNBg) AdvNBg = static_cast<AdvNBgRecord*>(custom_calloc(1, sizeof(AdvNBgRecord), MEM_CATEGORY_GAME, kSrc, __LINE__));
  // A record kept from an earlier call is reset as well, which drops its task pointer and its
  // created mark.
  if (AdvNBg) *AdvNBg = AdvNBgRecord{};
}

void Y_AdvNormalBgFree() {
  if (!AdvNBg) return;
  if (alive(AdvNBg->task)) killProcess(AdvNBg->task);
  custom_free(AdvNBg);
  AdvNBg = nullptr;
}

// Once registered, the process owns the work and its delete callback frees it; if registration
// fails it is freed here.
ProcessRecord* Y_AdvNormalBgDisp(ProcessRecord* parent) {
  auto* n = static_cast<NormalBgWork*>(custom_calloc(1, sizeof(NormalBgWork), MEM_CATEGORY_GAME, kSrc, __LINE__));
  if (!n) return nullptr;
  ProcessRecord* p =
      regProcess__(parent, 2113, "adv normal bg disp", Y_AdvNormalBgDispProc, Y_AdvNormalBgDispProcDell, n);
  if (!p) {
    custom_free(n);
    return nullptr;
  }
  if (AdvNBg) {
    AdvNBg->task = p;
    AdvNBg->created = 1;
  }
  return p;
}

// A read asked for while the task is busy is dropped, not queued.
void Y_AdvNormaBgReadCom(ProcessRecord* task) {
  NormalBgWork* n = n_work(task);
  if (n && n->state == N_IDLE) n->state = N_READ;
}

void Y_AdvNormalBgFadeCommand(ProcessRecord* task, s32 kind) {
  NormalBgWork* n = n_work(task);
  if (!n || n->state != N_IDLE || (kind != 1 && kind != 3)) return;
  n->state = u8(4 + kind);
}

// Returns 0 when idle and 1 when busy; a task that no longer exists also gives 1.
s32 Y_AdvNormalBgCommandSearch(ProcessRecord* task) {
  NormalBgWork* n = n_work(task);
  return n && n->state == N_IDLE ? 0 : 1;
}

ProcessRecord* Y_ReAdvBgTask(ProcessRecord* task) {
  NormalBgWork* n = n_work(task);
  if (!n || !AdvBgDat) return nullptr;
  ProcessRecord* bg = n->bg[AdvBgDat->curSlot & 1];
  return alive(bg) ? bg : nullptr;
}

// Uses a fade of 0 frames and forgets the pictures. Clearing created makes a second call do
// nothing, while the task itself stays for Y_AdvNormalBgFree.
void Y_NormalBgComplusionFree() {
  if (!AdvNBg || AdvNBg->created != 1) return;
  if (NormalBgWork* n = n_work(AdvNBg->task)) {
    for (ProcessRecord*& bg : n->bg) {
      if (alive(bg)) H_FadeOut2DBgDrawl(bg, 0);
      bg = nullptr;
    }
  }
  AdvNBg->created = 0;
}

s32 Y_AdvNormalBgTaskState(ProcessRecord* task) {
  NormalBgWork* n = n_work(task);
  return n ? n->state : -1;
}
